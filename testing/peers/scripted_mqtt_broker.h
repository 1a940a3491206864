#pragma once
// An MQTT broker for tests that says what the test scripted: on 127.0.0.1 at an ephemeral port,
// started by the constructor and stopped by the destructor. Each connection reads the client's
// CONNECT and then gets the next script: its bytes as they stand, then as many copies of a
// flood packet as asked, then either the end of the connection, or silence (the connection held
// open, what the client sends read and dropped), or service. A connection without a script is
// served: a good CONNACK, a SUBACK for every SUBSCRIBE, a PINGRESP for every PINGREQ. One
// thread per connection; every wait ends when the broker stops.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavu_testing {

class ScriptedMqttBroker {
 public:
  enum class After { kClose, kHold, kServe };
  struct Script {
    std::string bytes;
    std::string floodPacket;
    size_t floodCount = 0;
    After after = After::kHold;
  };

  // The CONNACK of an accepted connection, without properties.
  static std::string GoodConnAck();
  // A PUBLISH at QoS 0 without properties.
  static std::string Publish(const std::string& topic, const std::string& payload);

  ScriptedMqttBroker();
  ~ScriptedMqttBroker();
  ScriptedMqttBroker(const ScriptedMqttBroker&) = delete;
  ScriptedMqttBroker& operator=(const ScriptedMqttBroker&) = delete;

  bool IsRunning() const { return port_ != 0; }
  uint16_t Port() const { return port_; }
  // For the next connection that has none yet, in order.
  void AddScript(Script script);
  // Connections whose CONNECT was read so far.
  int Connects() const { return connects_.load(); }
  // Bytes of flood packets written so far.
  size_t FloodBytesSent() const { return flood_bytes_.load(); }

 private:
  void Accept();
  void Serve(int fd);

  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connects_{0};
  std::atomic<size_t> flood_bytes_{0};
  std::mutex mutex_;  // guards scripts_, fds_ and threads_
  std::deque<Script> scripts_;
  std::vector<int> fds_;
  std::vector<std::thread> threads_;
  std::thread accept_thread_;
};

}  // namespace tavu_testing
