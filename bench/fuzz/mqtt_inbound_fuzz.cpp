// Feeds arbitrary bytes as a broker's stream to the MQTT link's inbound guard, cut into reads
// where the first byte says, and everything the guard passes to the MQTT library's own parser,
// in the state the link hands it over: a library client whose socket is one end of a local pair.
// Nothing the guard passes may stop the process.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <mosquitto.h>

#include "app/client/mqtt_inbound_guard.h"

namespace {

constexpr size_t kMaxMessageBytes = size_t{1} << 20;

// A listener the library's connect reaches at once; what it accepts is closed again.
struct Listener {
  Listener() {
    mosquitto_lib_init();
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(fd, 64);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  int fd = -1;
  uint16_t port = 0;
};

size_t Waiting(int fd) {
  int count = 0;
  return ::ioctl(fd, FIONREAD, &count) == 0 && count > 0 ? static_cast<size_t>(count) : 0;
}

void Drain(int fd) {
  char buffer[4096];
  while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
  }
}

void OnMessage(mosquitto*, void*, const mosquitto_message*, const mosquitto_property*) {}
void OnConnect(mosquitto*, void*, int, int, const mosquitto_property*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Listener listener;
  if (size == 0) return 0;
  // The guard, over reads of the size the first byte gives.
  const size_t chunk = 1 + data[0] % 64;
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  client_detail::MqttInboundGuard guard(kMaxMessageBytes);
  std::string passed;
  for (size_t at = 0; at < stream.size(); at += chunk) {
    if (!guard.Take(stream.substr(at, chunk), passed)) break;
  }

  mosquitto* client = mosquitto_new("fuzz", true, nullptr);
  if (client == nullptr) return 0;
  mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
  mosquitto_connect_v5_callback_set(client, &OnConnect);
  mosquitto_message_v5_callback_set(client, &OnMessage);
  int pair[2] = {-1, -1};
  if (mosquitto_connect_bind_async(client, "127.0.0.1", listener.port, 300, nullptr) ==
          MOSQ_ERR_SUCCESS &&
      ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) == 0) {
    const int accepted = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted >= 0) ::close(accepted);
    // As the link does: the library's socket becomes its end of the pair.
    const int lib = mosquitto_socket(client);
    ::dup3(pair[0], lib, O_CLOEXEC);
    ::close(pair[0]);
    mosquitto_loop_write(client, 1);
    Drain(pair[1]);
    int rc = MOSQ_ERR_SUCCESS;
    for (size_t at = 0; at < passed.size() && rc == MOSQ_ERR_SUCCESS;) {
      const ssize_t n = ::send(pair[1], passed.data() + at, passed.size() - at, MSG_NOSIGNAL);
      if (n > 0) at += static_cast<size_t>(n);
      // Bounded: a library that read nothing would be asked for ever.
      for (int reads = 0; rc == MOSQ_ERR_SUCCESS && Waiting(lib) > 0 && reads < 100000; ++reads) {
        rc = mosquitto_loop_read(client, 1);
      }
      mosquitto_loop_write(client, 1);
      Drain(pair[1]);
      if (n <= 0 && Waiting(lib) == 0) break;
    }
  }
  if (pair[1] >= 0) ::close(pair[1]);
  mosquitto_destroy(client);
  return 0;
}
