#pragma once
// The MQTT library connection under TMQTTClientBase (folder-internal): MQTT 5 over plain TCP
// with libmosquitto, one library client per connection attempt (a client identifier is fixed for
// the life of a library client, and every connect needs a new one). One thread of the link owns
// the library clients: it creates, connects, disconnects and frees them, issues the requests in
// the order they were asked for and does the network work, waiting in poll on the connection's
// sockets and a wake-up of its own. The network socket is the link's: the library reads and
// writes a local socket pair in its place, and reads there only what MqttInboundGuard passed,
// so no broker's bytes reach its parser unchecked and a refused stream ends the connection. No caller ever waits on the library, and the library's
// callbacks, which run on that thread, only record their event and hand it to the sink; nothing
// calls the library from inside them. The link keeps no timers of the owner's clock: the
// watchdog and the write time-out belong to the owner; only the attempt's connect time-out is
// the link's own. Operations are safe from any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace client_detail {

struct MqttLinkSettings {
  std::string Host;
  uint16_t Port = 0;
  std::string ClientId;
  std::string UserName;
  std::string Password;
  int ConnectTimeoutMs = 0;
  int KeepAliveSec = 0;
  // The largest PUBLISH the connection takes (its remaining length); a larger one ends it.
  size_t MaxMessageBytes = 0;
};

// Called on the link's thread; `id` is the attempt of Connect. A sink may make the thread wait
// (to hold the network back); the link's callers never wait for it.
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
  // connection, the owner's Disconnect (reason code 0), or a packet the link refused (0x81
  // malformed, 0x95 too large; the name says what was wrong).
  virtual void OnLinkClosed(uint64_t id, int reasonCode, std::string reasonName) = 0;
  // The library refused a request, or raised, while the link worked for attempt `id`.
  virtual void OnLinkException(uint64_t id, std::string message) = 0;
  // The thread is about to wait for the network: the events since the last call were one read
  // burst (up to a read burst of packets) or the work of requests. A sink that holds events back
  // hands them over here.
  virtual void OnLinkBurstEnd() {}
};

class MqttLink {
 public:
  static constexpr int kConnectionLostCode = 0;
  static constexpr char kConnectionLost[] = "Connection lost";
  static constexpr char kNormalDisconnection[] = "Normal disconnection";

  explicit MqttLink(std::shared_ptr<MqttLinkSink> sink);
  // Does what was asked before, disconnects, frees the library client and joins the thread; the
  // sink is not called after it. A sink that holds the thread back must let it go first.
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
  uint64_t WritesDone() const { return writes_done_.load(std::memory_order_acquire); }
  // Bytes read from the broker so far, and whether the packet they are in has not ended: the
  // owner gives up a packet that stops coming.
  uint64_t BytesReceived() const { return bytes_received_.load(std::memory_order_acquire); }
  bool InPacket() const { return in_packet_.load(std::memory_order_acquire); }
  // PUBLISH packets handed to the library.
  uint64_t MessagesReceived() const { return messages_received_.load(std::memory_order_acquire); }

 private:
  struct Connection;
  using Job = std::function<void()>;

  void Queue(Job job);
  void Wake();
  // The link's thread only, from here on.
  void Run();
  void RunJob(Job& job);
  // Waits for the socket, a wake-up or the next time of the connection, and does the network
  // work that is due.
  void Service();
  void DoConnect(uint64_t id, const MqttLinkSettings& settings);
  void DropCurrent();
  Connection* Acknowledged(uint64_t id) const;
  void Refused(uint64_t id, const char* request, int rc);
  // The relay between the network socket and the library's socket pair.
  void Relay(Connection& c, short netEvents, short relayEvents);
  void FeedLibrary(Connection& c);

  std::shared_ptr<MqttLinkSink> sink_;
  std::atomic<uint64_t> next_id_{1};
  std::atomic<uint64_t> writes_queued_{0};
  std::atomic<uint64_t> writes_done_{0};
  std::atomic<uint64_t> bytes_received_{0};
  std::atomic<uint64_t> messages_received_{0};
  std::atomic<bool> in_packet_{false};
  int wake_fd_ = -1;  // an eventfd: jobs have come, or the link stops

  std::mutex mutex_;  // guards jobs_ and stopping_
  std::vector<Job> jobs_;
  bool stopping_ = false;

  std::unique_ptr<Connection> current_;  // the link's thread only
  std::thread thread_;
};

}  // namespace client_detail
