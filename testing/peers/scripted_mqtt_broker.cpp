/*
 * Plays an MQTT 5 broker on a loopback socket, with one thread accepting connections and one more
 * serving each of them. A connection takes the front script from the queue only after its CONNECT
 * has been read, so a test should call AddScript before its client connects. Sockets stay listed
 * in fds_ until the destructor, which shuts them down to wake blocked threads, joins the threads
 * and only then closes the descriptors.
 */
#include "testing/peers/scripted_mqtt_broker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tavu_testing {

namespace {

// Seven bits per byte, lowest first, with the high bit set while more follow: 200 becomes C8 01.
// Zero still yields one byte, which is why the test is at the end of the loop.
std::string Varint(size_t value) {
  std::string bytes;
  do {
    auto byte = static_cast<char>(value % 128);
    value /= 128;
    if (value > 0) byte = static_cast<char>(byte | 0x80);
    bytes += byte;
  } while (value > 0);
  return bytes;
}

bool SendAll(int fd, const std::string& data) {
  size_t at = 0;
  while (at < data.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test process. A short write continues from where it stopped.
    const ssize_t n = ::send(fd, data.data() + at, data.size() - at, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

bool ReadExactly(int fd, char* data, size_t size) {
  size_t at = 0;
  while (at < size) {
    const ssize_t n = ::recv(fd, data + at, size - at, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

// One packet of the client: its first byte and its body. False at the end of the connection.
bool ReadPacket(int fd, uint8_t& first, std::string& body) {
  char byte = 0;
  if (!ReadExactly(fd, &byte, 1)) return false;
  first = static_cast<uint8_t>(byte);
  size_t length = 0;
  size_t multiplier = 1;
  // Reverses Varint: C8 01 gives 72 + 1 * 128 = 200. The length field has at most four bytes.
  for (int i = 0; i < 4; ++i) {
    if (!ReadExactly(fd, &byte, 1)) return false;
    length += (static_cast<uint8_t>(byte) & 0x7Fu) * multiplier;
    multiplier *= 128;
    if ((static_cast<uint8_t>(byte) & 0x80u) == 0) break;
  }
  body.resize(length);
  return length == 0 || ReadExactly(fd, body.data(), length);
}

}  // namespace

// The explicit size is needed because the packet contains zero bytes, which would end a plain C
// string.
std::string ScriptedMqttBroker::GoodConnAck() { return std::string("\x20\x03\x00\x00\x00", 5); }

std::string ScriptedMqttBroker::Publish(const std::string& topic, const std::string& payload) {
  std::string body;
  // The topic length goes out as two bytes, high byte first, so a topic may have at most 65535
  // bytes.
  body += static_cast<char>(topic.size() >> 8);
  body += static_cast<char>(topic.size() & 0xFF);
  body += topic;
  body += '\0';  // no properties
  body += payload;
  return "\x30" + Varint(body.size()) + body;
}

ScriptedMqttBroker::ScriptedMqttBroker() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port in address is still 0, so the system picks one, and getsockname reads it back. On
  // failure port_ stays 0 and no thread starts.
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listen_fd_, 16) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  accept_thread_ = std::thread([this] { Accept(); });
}

ScriptedMqttBroker::~ScriptedMqttBroker() {
  stopping_ = true;
  if (listen_fd_ >= 0) ::shutdown(listen_fd_, SHUT_RDWR);
  // Once the accept thread has ended, fds_ and threads_ can no longer grow.
  if (accept_thread_.joinable()) accept_thread_.join();
  std::vector<std::thread> threads;
  {
    std::scoped_lock lock(mutex_);
    for (const int fd : fds_) ::shutdown(fd, SHUT_RDWR);
    threads.swap(threads_);
  }
  // Joined without the mutex, since Serve may need it to fetch its script. Closing waits until
  // after the joins, so no thread can use a descriptor number that has been reused.
  for (std::thread& thread : threads) thread.join();
  for (const int fd : fds_) ::close(fd);
  if (listen_fd_ >= 0) ::close(listen_fd_);
}

void ScriptedMqttBroker::AddScript(Script script) {
  std::scoped_lock lock(mutex_);
  scripts_.push_back(std::move(script));
}

void ScriptedMqttBroker::Accept() {
  while (!stopping_) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // An interrupted call or a client that gave up early is no reason to stop. Other errors,
      // including the one caused by the destructor's shutdown, end the loop.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    std::scoped_lock lock(mutex_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    fds_.push_back(fd);
    threads_.emplace_back([this, fd] { Serve(fd); });
  }
}

void ScriptedMqttBroker::Serve(int fd) {
  uint8_t first = 0;
  std::string body;
  if (!ReadPacket(fd, first, body) || (first >> 4) != 1) return;  // not a CONNECT
  ++connects_;
  // Used when the queue is empty: accept the connection, send no flood and serve it.
  Script script{GoodConnAck(), {}, 0, After::kServe};
  {
    std::scoped_lock lock(mutex_);
    if (!scripts_.empty()) {
      script = std::move(scripts_.front());
      scripts_.pop_front();
    }
  }
  if (!SendAll(fd, script.bytes)) return;
  if (script.floodCount > 0) {
    // Written in batches: a client that stops reading holds the broker back here.
    constexpr size_t kBatch = 4096;
    std::string batch;
    for (size_t i = 0; i < kBatch; ++i) batch += script.floodPacket;
    for (size_t sent = 0; sent < script.floodCount && !stopping_;) {
      const size_t count = std::min(kBatch, script.floodCount - sent);
      // A floodCount of 10000 goes out as 4096, 4096 and 1808 packets, with the last part cut from
      // the same batch.
      const std::string part =
          count == kBatch ? batch : batch.substr(0, count * script.floodPacket.size());
      if (!SendAll(fd, part)) return;
      sent += count;
      // Counted only after the whole part was sent, so the total stands still while the client
      // does not read.
      flood_bytes_ += part.size();
    }
  }
  // Shut down but not closed, because the destructor closes every descriptor in fds_.
  if (script.after == After::kClose) {
    ::shutdown(fd, SHUT_RDWR);
    return;
  }
  // Reading goes on under kHold too, so that the client's own writes do not block.
  while (!stopping_ && ReadPacket(fd, first, body)) {
    if (script.after != After::kServe) continue;
    const uint8_t type = first >> 4;
    if (type == 8 && body.size() >= 2) {  // SUBSCRIBE: granted at QoS 0
      // The first two bytes of the body are the packet identifier, which the SUBACK must repeat.
      // An empty property length and one reason code follow.
      const std::string subAck = std::string("\x90\x04", 2) + body.substr(0, 2) +
                                 std::string("\x00\x00", 2);
      if (!SendAll(fd, subAck)) return;
    } else if (type == 12) {  // PINGREQ
      if (!SendAll(fd, std::string("\xD0\x00", 2))) return;
    } else if (type == 14) {  // DISCONNECT
      return;
    }
  }
}

}  // namespace tavu_testing
