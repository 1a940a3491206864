#include "app/client/mqtt_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <utility>

#include <mosquitto.h>

#include "app/client/mqtt_inbound_guard.h"

namespace client_detail {

namespace {

using LinkClock = std::chrono::steady_clock;

// The library's keep-alive and retry work wants a call about once a second.
constexpr std::chrono::milliseconds kHousekeeping{1000};
// Reads without a poll in between while packets keep coming; then the thread looks at its jobs.
constexpr int kReadBurst = 64;
// What the relay reads at once, and how much it keeps on either side before it reads no more:
// the library's own socket buffers hold the rest, and the broker is held back by TCP.
constexpr size_t kRelayChunk = size_t{64} << 10;

enum class LinkState { kConnecting, kConnected, kClosed };

// The names callers have always seen: the acknowledgement of a connection is "SUCCESS".
std::string MqttReasonName(int reasonCode) {
  if (reasonCode == 0) return "SUCCESS";
  return mosquitto_reason_string(reasonCode);
}

std::string MqttErrorText(int rc) {
  std::string text = "rc=" + std::to_string(rc) + "|";
  if (rc == MOSQ_ERR_ERRNO) {
    char buffer[128];
    text += strerror_r(errno, buffer, sizeof buffer);
  } else {
    text += mosquitto_strerror(rc);
  }
  return text;
}

void InitMqttLibraryOnce() {
  static const int initialized = mosquitto_lib_init();
  (void)initialized;
}

}  // namespace

// One attempt and, once acknowledged, its connection: the library client and what the link
// knows of it. The library's callbacks get it as their user data.
struct MqttLink::Connection {
  Connection(uint64_t connectionId, MqttLink& owner, size_t maxMessageBytes)
      : id(connectionId), link(owner), guard(maxMessageBytes) {}
  // Publishes handed to the library and never written count as done: they are dropped.
  ~Connection() {
    if (client != nullptr) mosquitto_destroy(client);
    if (net >= 0) ::close(net);
    if (relay >= 0) ::close(relay);
    link.writes_done_.fetch_add(published - written, std::memory_order_acq_rel);
    link.in_packet_.store(false, std::memory_order_release);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  MqttLinkSink& Sink() const { return *link.sink_; }

  // The connection ended on the library's side: a failed attempt or a lost connection, once.
  void Ended(int rc) {
    const LinkState was = std::exchange(state, LinkState::kClosed);
    if (was == LinkState::kConnecting) {
      Sink().OnLinkFailed(id, "Connect failed|" + MqttErrorText(rc));
    } else if (was == LinkState::kConnected) {
      // A broker's DISCONNECT carries a reason of 128 and above; the library's own errors (the
      // socket closed or failed) are small numbers.
      if (rc >= 128) {
        Sink().OnLinkClosed(id, rc, MqttReasonName(rc));
      } else {
        Sink().OnLinkClosed(id, kConnectionLostCode, kConnectionLost);
      }
    }
  }

  // The guard refused what the broker sent: the attempt fails, or the connection ends, naming
  // what was wrong.
  void EndRefused() {
    const LinkState was = std::exchange(state, LinkState::kClosed);
    if (was == LinkState::kConnecting) {
      Sink().OnLinkFailed(id, guard.Fault());
    } else if (was == LinkState::kConnected) {
      Sink().OnLinkClosed(id, guard.FaultReasonCode(), guard.Fault());
    }
  }

  static Connection& Of(void* self) { return *static_cast<Connection*>(self); }

  static void OnConnect(mosquitto*, void* self, int rc, int, const mosquitto_property*) {
    Connection& c = Of(self);
    if (c.state != LinkState::kConnecting) return;
    c.state = rc == 0 ? LinkState::kConnected : LinkState::kClosed;
    c.Sink().OnLinkConnAck(c.id, rc, MqttReasonName(rc));
  }
  static void OnDisconnect(mosquitto*, void* self, int rc, const mosquitto_property*) {
    Of(self).Ended(rc);
  }
  static void OnPublish(mosquitto*, void* self, int, int, const mosquitto_property*) {
    Connection& c = Of(self);
    ++c.written;
    c.link.writes_done_.fetch_add(1, std::memory_order_acq_rel);
  }
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* message,
                        const mosquitto_property*) {
    Connection& c = Of(self);
    ++c.messages;
    c.link.messages_received_.fetch_add(1, std::memory_order_acq_rel);
    if (c.state != LinkState::kConnected) return;
    std::string payload;
    if (message->payloadlen > 0) {
      payload.assign(static_cast<const char*>(message->payload),
                     static_cast<size_t>(message->payloadlen));
    }
    c.Sink().OnLinkMessage(c.id, message->topic != nullptr ? message->topic : "",
                           std::move(payload));
  }

  const uint64_t id;
  MqttLink& link;
  mosquitto* client = nullptr;
  int net = -1;    // the TCP connection to the broker, the link's own
  int relay = -1;  // the link's end of the pair whose other end the library took for its socket
  int lib = -1;    // the library's end (its socket)
  bool tcpUp = false;    // the TCP connect completed
  bool netEnded = false;  // the broker closed, or the socket failed
  int netError = 0;       // errno of the failure
  MqttInboundGuard guard;
  std::string toLibrary;  // passed by the guard, not yet written to the pair
  std::string toNetwork;  // written by the library, not yet sent to the broker
  LinkState state = LinkState::kConnecting;
  LinkClock::time_point deadline;        // of the acknowledgement
  LinkClock::time_point housekeeping;    // the library's next keep-alive work
  uint64_t published = 0;  // publishes the library took
  uint64_t written = 0;    // of them, written to the connection
  uint64_t messages = 0;   // received, for the read bursts
};

MqttLink::MqttLink(std::shared_ptr<MqttLinkSink> sink)
    : sink_(std::move(sink)), wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  InitMqttLibraryOnce();
  thread_ = std::thread([this] { Run(); });
}

MqttLink::~MqttLink() {
  {
    std::scoped_lock lock(mutex_);
    stopping_ = true;
  }
  Wake();
  thread_.join();
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

void MqttLink::Wake() {
  const uint64_t one = 1;
  // A full counter is a wake-up already waiting.
  [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
}

void MqttLink::Queue(Job job) {
  bool wasEmpty = false;
  {
    std::scoped_lock lock(mutex_);
    wasEmpty = jobs_.empty();
    jobs_.push_back(std::move(job));
  }
  // The thread takes every job that waits at once: only the first one of a batch wakes it.
  if (wasEmpty) Wake();
}

void MqttLink::Run() {
  std::vector<Job> jobs;
  for (;;) {
    bool stopping = false;
    {
      std::scoped_lock lock(mutex_);
      jobs.swap(jobs_);
      stopping = stopping_;
    }
    for (Job& job : jobs) RunJob(job);
    jobs.clear();
    if (stopping) {
      DropCurrent();
      sink_->OnLinkBurstEnd();
      return;
    }
    // The events of the last read burst and of the jobs go over before the thread waits.
    sink_->OnLinkBurstEnd();
    Service();
  }
}

void MqttLink::RunJob(Job& job) {
  const uint64_t id = current_ != nullptr ? current_->id : 0;
  try {
    job();
  } catch (const std::exception& e) {
    sink_->OnLinkException(id, e.what());
  } catch (...) {
    sink_->OnLinkException(id, "unknown exception");
  }
}

namespace {

size_t BytesWaiting(int fd) {
  int count = 0;
  if (::ioctl(fd, FIONREAD, &count) != 0 || count < 0) return 0;
  return static_cast<size_t>(count);
}

// Writes what it can of `data` to a non-blocking socket and drops that much; false on a
// failure other than a full buffer.
bool WriteSome(int fd, std::string& data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n > 0) {
      data.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

}  // namespace

void MqttLink::Service() {
  pollfd fds[4] = {{wake_fd_, POLLIN, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}};
  int timeoutMs = -1;
  Connection* c = current_.get();
  if (c != nullptr) {
    if (mosquitto_socket(c->client) != c->lib) {
      // The library closed its socket while it worked on a request.
      c->Ended(MOSQ_ERR_CONN_LOST);
      current_.reset();
      return;
    }
    // The network: its connect, what the library wrote, room for what the broker sends.
    if (!c->tcpUp) {
      fds[1].events = POLLOUT;
    } else if (!c->netEnded) {
      if (!c->guard.Refused() && c->toLibrary.size() < kRelayChunk) fds[1].events |= POLLIN;
      if (!c->toNetwork.empty()) fds[1].events |= POLLOUT;
    }
    // A socket that is waited for in nothing would still report its hang-up, at every poll.
    if (fds[1].events != 0) fds[1].fd = c->net;
    fds[2].fd = c->relay;
    if (c->toNetwork.size() < kRelayChunk) fds[2].events |= POLLIN;
    if (!c->toLibrary.empty()) fds[2].events |= POLLOUT;
    fds[3].fd = c->lib;
    fds[3].events = static_cast<short>(POLLIN | (mosquitto_want_write(c->client) ? POLLOUT : 0));
    LinkClock::time_point next = c->housekeeping;
    if (c->state == LinkState::kConnecting) next = std::min(next, c->deadline);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - LinkClock::now());
    timeoutMs = static_cast<int>(std::max<int64_t>(0, wait.count()));
  }
  const int ready = ::poll(fds, c != nullptr ? 4 : 1, timeoutMs);
  if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &count, sizeof count);
  }
  if (c == nullptr) return;

  int rc = MOSQ_ERR_SUCCESS;
  if (ready > 0) {
    Relay(*c, fds[1].revents, fds[2].revents);
    if (c->state != LinkState::kClosed && (fds[3].revents & POLLOUT) != 0) {
      rc = mosquitto_loop_write(c->client, 1);
    }
  }
  if (rc == MOSQ_ERR_SUCCESS && c->state != LinkState::kClosed) FeedLibrary(*c);
  const LinkClock::time_point now = LinkClock::now();
  if (rc == MOSQ_ERR_SUCCESS && c->state != LinkState::kClosed && now >= c->housekeeping) {
    rc = mosquitto_loop_misc(c->client);
    c->housekeeping = now + kHousekeeping;
  }
  if (rc != MOSQ_ERR_SUCCESS) c->Ended(rc);
  // What passed before a refusal or the broker's end is read by the library first.
  const bool drained = c->toLibrary.empty() && BytesWaiting(c->lib) == 0;
  if (c->state != LinkState::kClosed && drained && c->guard.Refused()) c->EndRefused();
  if (c->state != LinkState::kClosed && drained && c->netEnded) {
    errno = c->netError;
    c->Ended(c->netError != 0 ? MOSQ_ERR_ERRNO : MOSQ_ERR_CONN_LOST);
  }
  if (c->state == LinkState::kConnecting && now >= c->deadline) {
    c->state = LinkState::kClosed;
    sink_->OnLinkFailed(c->id, "Connect timed out");
  }
  in_packet_.store(c->guard.InPacket(), std::memory_order_release);
  if (c->state == LinkState::kClosed) current_.reset();
}

void MqttLink::Relay(Connection& c, short netEvents, short relayEvents) {
  if (!c.tcpUp && (netEvents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(c.net, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0) {
      errno = error;
      c.Ended(MOSQ_ERR_ERRNO);
      return;
    }
    c.tcpUp = true;
  }
  // The library's bytes to the broker.
  if ((relayEvents & POLLIN) != 0 && c.toNetwork.size() < kRelayChunk) {
    char buffer[kRelayChunk];
    const ssize_t n = ::recv(c.relay, buffer, sizeof buffer, 0);
    if (n > 0) c.toNetwork.append(buffer, static_cast<size_t>(n));
  }
  if (c.tcpUp && !c.netEnded && !c.toNetwork.empty() && !WriteSome(c.net, c.toNetwork)) {
    c.netEnded = true;
    c.netError = errno;
  }
  // The broker's bytes, through the guard, to the library.
  if (c.tcpUp && !c.netEnded && !c.guard.Refused() && (netEvents & (POLLIN | POLLERR | POLLHUP)) != 0 &&
      c.toLibrary.size() < kRelayChunk) {
    char buffer[kRelayChunk];
    const ssize_t n = ::recv(c.net, buffer, sizeof buffer, 0);
    if (n > 0) {
      bytes_received_.fetch_add(static_cast<uint64_t>(n), std::memory_order_acq_rel);
      c.guard.Take(std::string_view(buffer, static_cast<size_t>(n)), c.toLibrary);
    } else if (n == 0) {
      c.netEnded = true;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      c.netEnded = true;
      c.netError = errno;
    }
  }
  if (!c.toLibrary.empty() && !WriteSome(c.relay, c.toLibrary)) {
    c.Ended(MOSQ_ERR_ERRNO);
  }
}

void MqttLink::FeedLibrary(Connection& c) {
  int rc = MOSQ_ERR_SUCCESS;
  for (int i = 0; i < kReadBurst && BytesWaiting(c.lib) > 0; ++i) {
    rc = mosquitto_loop_read(c.client, 1);
    if (rc != MOSQ_ERR_SUCCESS || c.state == LinkState::kClosed) break;
  }
  if (rc != MOSQ_ERR_SUCCESS) c.Ended(rc);
}

uint64_t MqttLink::Connect(const MqttLinkSettings& settings) {
  const uint64_t id = next_id_.fetch_add(1, std::memory_order_relaxed);
  Queue([this, id, settings] { DoConnect(id, settings); });
  return id;
}

void MqttLink::Disconnect(uint64_t id) {
  Queue([this, id] {
    if (current_ != nullptr && current_->id == id) DropCurrent();
  });
}

void MqttLink::Subscribe(uint64_t id, std::string topic) {
  Queue([this, id, topic = std::move(topic)] {
    Connection* c = Acknowledged(id);
    if (c == nullptr) return;
    const int rc = mosquitto_subscribe_v5(c->client, nullptr, topic.c_str(), 0, 0, nullptr);
    if (rc != MOSQ_ERR_SUCCESS) Refused(id, "Subscribe", rc);
  });
}

void MqttLink::Unsubscribe(uint64_t id, std::string topic) {
  Queue([this, id, topic = std::move(topic)] {
    Connection* c = Acknowledged(id);
    if (c == nullptr) return;
    const int rc = mosquitto_unsubscribe_v5(c->client, nullptr, topic.c_str(), nullptr);
    if (rc != MOSQ_ERR_SUCCESS) Refused(id, "Unsubscribe", rc);
  });
}

void MqttLink::Publish(uint64_t id, std::string topic, std::string payload) {
  writes_queued_.fetch_add(1, std::memory_order_acq_rel);
  Queue([this, id, topic = std::move(topic), payload = std::move(payload)] {
    Connection* c = Acknowledged(id);
    if (c == nullptr) {
      writes_done_.fetch_add(1, std::memory_order_acq_rel);
      return;
    }
    // Counted before the call: the library may write it, and say so, before it returns.
    ++c->published;
    const int rc = mosquitto_publish_v5(c->client, nullptr, topic.c_str(),
                                        static_cast<int>(payload.size()), payload.data(), 0,
                                        false, nullptr);
    if (rc == MOSQ_ERR_SUCCESS) return;
    --c->published;
    writes_done_.fetch_add(1, std::memory_order_acq_rel);
    Refused(id, "Publish", rc);
  });
}

void MqttLink::Refused(uint64_t id, const char* request, int rc) {
  sink_->OnLinkException(id, std::string(request) + " refused|" + MqttErrorText(rc));
}

MqttLink::Connection* MqttLink::Acknowledged(uint64_t id) const {
  if (current_ == nullptr || current_->id != id || current_->state != LinkState::kConnected) {
    return nullptr;
  }
  return current_.get();
}

void MqttLink::DoConnect(uint64_t id, const MqttLinkSettings& settings) {
  DropCurrent();
  auto connection = std::make_unique<Connection>(id, *this, settings.MaxMessageBytes);
  Connection& c = *connection;
  // A clean start: the broker keeps nothing of an earlier session of this identifier.
  c.client = mosquitto_new(settings.ClientId.c_str(), true, &c);
  if (c.client == nullptr) {
    sink_->OnLinkException(id, "Out of memory for a new connection");
    return;
  }
  mosquitto_int_option(c.client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
  mosquitto_connect_v5_callback_set(c.client, &Connection::OnConnect);
  mosquitto_disconnect_v5_callback_set(c.client, &Connection::OnDisconnect);
  mosquitto_publish_v5_callback_set(c.client, &Connection::OnPublish);
  mosquitto_message_v5_callback_set(c.client, &Connection::OnMessage);
  int rc = MOSQ_ERR_SUCCESS;
  if (!settings.UserName.empty() || !settings.Password.empty()) {
    rc = mosquitto_username_pw_set(c.client, settings.UserName.c_str(), settings.Password.c_str());
  }
  const LinkClock::time_point now = LinkClock::now();
  c.deadline = now + std::chrono::milliseconds(settings.ConnectTimeoutMs);
  c.housekeeping = now + kHousekeeping;
  // Neither waits for the connection: the thread's poll sees it come up, or fail.
  if (rc == MOSQ_ERR_SUCCESS) {
    rc = mosquitto_connect_bind_async(c.client, settings.Host.c_str(), settings.Port,
                                      settings.KeepAliveSec, nullptr);
  }
  if (rc != MOSQ_ERR_SUCCESS) {
    c.Ended(rc);
    return;
  }
  // The connection being made becomes the link's; the library's socket number is given one
  // end of a local pair, which is connected at once, and the link relays between the two.
  c.lib = mosquitto_socket(c.client);
  int pair[2] = {-1, -1};
  if (c.lib < 0 || (c.net = ::fcntl(c.lib, F_DUPFD_CLOEXEC, 0)) < 0 ||
      ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0 ||
      ::dup3(pair[0], c.lib, O_CLOEXEC) < 0) {
    const int error = errno;
    if (pair[0] >= 0) ::close(pair[0]);
    if (pair[1] >= 0) ::close(pair[1]);
    errno = error;
    c.Ended(MOSQ_ERR_ERRNO);
    return;
  }
  ::close(pair[0]);
  c.relay = pair[1];
  current_ = std::move(connection);
}

void MqttLink::DropCurrent() {
  if (current_ == nullptr) return;
  Connection& c = *current_;
  if (c.state == LinkState::kConnected) {
    c.state = LinkState::kClosed;
    // Sent at once when nothing waits before it; a connection that does not drain is closed
    // without it.
    mosquitto_disconnect_v5(c.client, 0, nullptr);
    char buffer[kRelayChunk];
    const ssize_t n = ::recv(c.relay, buffer, sizeof buffer, 0);
    if (n > 0) c.toNetwork.append(buffer, static_cast<size_t>(n));
    if (c.tcpUp && !c.netEnded) WriteSome(c.net, c.toNetwork);
    sink_->OnLinkClosed(c.id, 0, kNormalDisconnection);
  }
  // An attempt still under way ends with the library client; its outcome is not reported.
  c.state = LinkState::kClosed;
  current_.reset();
}

}  // namespace client_detail
