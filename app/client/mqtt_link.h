#pragma once
// The MQTT library connection under TMQTTClientBase (folder-internal): MQTT 5 over plain TCP
// with paho, one paho client per connection attempt (a client identifier is fixed for the life of
// a paho client, and every connect needs a new one). A worker thread of the link creates,
// connects, disconnects and frees the paho clients and issues the requests, in the order they were
// asked for, so no caller ever waits on paho and nothing calls paho from inside a paho callback.
// Paho's callbacks run on paho's threads and only hand their event to the sink. The link keeps no
// timers: watchdog and write time-out belong to the owner. Operations are safe from any thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace client_detail {

struct MqttLinkSettings {
  std::string Host;
  uint16_t Port = 0;
  std::string ClientId;
  std::string UserName;
  std::string Password;
  int ConnectTimeoutMs = 0;
  int KeepAliveSec = 0;
};

// Called on paho's threads or the link's worker; `id` is the attempt of Connect.
class MqttLinkSink {
 public:
  virtual ~MqttLinkSink() = default;
  // The broker's connect acknowledgement: reason code 0 is a connection; any other code is a
  // refusal, and the attempt is over.
  virtual void OnLinkConnAck(uint64_t id, int reasonCode, std::string reasonName) = 0;
  // The attempt ended without an acknowledgement (no listener, no answer in time).
  virtual void OnLinkFailed(uint64_t id, std::string error) = 0;
  virtual void OnLinkMessage(uint64_t id, std::string topic, std::string payload) = 0;
  // An acknowledged connection ended: the broker's DISCONNECT (its reason), the loss of the
  // connection, or the owner's Disconnect (reason code 0).
  virtual void OnLinkClosed(uint64_t id, int reasonCode, std::string reasonName) = 0;
  // The library raised while the link worked for attempt `id`.
  virtual void OnLinkException(uint64_t id, std::string message) = 0;
};

class MqttLink {
 public:
  static constexpr int kConnectionLostCode = 0;
  static constexpr char kConnectionLost[] = "Connection lost";
  static constexpr char kNormalDisconnection[] = "Normal disconnection";

  explicit MqttLink(std::shared_ptr<MqttLinkSink> sink);
  // Disconnects, frees the paho client and joins the worker; the sink is not called after it.
  ~MqttLink();
  MqttLink(const MqttLink&) = delete;
  MqttLink& operator=(const MqttLink&) = delete;

  // Drops the connection or attempt there is, then connects anew; returns the attempt's id
  // (never 0).
  uint64_t Connect(const MqttLinkSettings& settings);
  // Ends connection or attempt `id`; an acknowledged connection reports OnLinkClosed.
  void Disconnect(uint64_t id);
  // Requests on connection `id` at QoS 0; dropped when it is not the acknowledged connection.
  void Subscribe(uint64_t id, std::string topic);
  void Unsubscribe(uint64_t id, std::string topic);
  // No retain, no properties. A dropped publish counts as done.
  void Publish(uint64_t id, std::string topic, std::string payload);

  // Publishes handed to Publish, and those written to the connection or dropped since; the
  // owner's write time-out compares them.
  uint64_t WritesQueued() const { return writes_queued_.load(std::memory_order_acquire); }
  uint64_t WritesDone() const;

 private:
  struct Shared;
  struct Connection;

  void Queue(std::function<void()> job);
  void Run();
  // Worker only.
  void DoConnect(uint64_t id, const MqttLinkSettings& settings);
  void StartAttempt(uint64_t id, const MqttLinkSettings& settings);
  void DropCurrent();
  Connection* Acknowledged(uint64_t id) const;

  std::shared_ptr<Shared> shared_;
  std::atomic<uint64_t> next_id_{1};
  std::atomic<uint64_t> writes_queued_{0};

  std::mutex mutex_;  // guards jobs_ and stopping_
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;

  std::unique_ptr<Connection> current_;  // worker only
  std::thread worker_;
};

}  // namespace client_detail
