#include "app/client/mqtt_link.h"

#include <chrono>
#include <exception>
#include <utility>

#include <mqtt/async_client.h>

namespace client_detail {

namespace {

// Our own DISCONNECT waits this long for paho to send it before the client is freed anyway.
constexpr std::chrono::milliseconds kDisconnectWait{1000};
// Paho refuses a publish while this many wait to be written (its default is 100, which a burst
// of frames exceeds); the owner's write time-out watches a connection that does not drain.
constexpr int kMaxQueuedPublishes = 1 << 16;

enum ConnectionState : int { kConnecting, kConnected, kClosed };

std::string ReasonName(int reasonCode) { return mqtt::exception::reason_code_str(reasonCode); }

}  // namespace

struct MqttLink::Shared {
  explicit Shared(std::shared_ptr<MqttLinkSink> s) : sink(std::move(s)) {}
  std::shared_ptr<MqttLinkSink> sink;
  std::atomic<uint64_t> writes_done{0};
};

// Completion of a request: only publishes are counted, when written or failed.
class WriteListener final : public mqtt::iaction_listener {
 public:
  explicit WriteListener(std::atomic<uint64_t>& done) : done_(done) {}
  void on_success(const mqtt::token&) override { done_.fetch_add(1, std::memory_order_acq_rel); }
  void on_failure(const mqtt::token&) override { done_.fetch_add(1, std::memory_order_acq_rel); }

 private:
  std::atomic<uint64_t>& done_;
};

// The subscribe and unsubscribe answers need no action of ours.
class IgnoreListener final : public mqtt::iaction_listener {
 public:
  void on_success(const mqtt::token&) override {}
  void on_failure(const mqtt::token&) override {}
};

// One attempt and, once acknowledged, its connection. The listeners are declared before the
// paho client: paho's tokens point at them, so they must outlive it.
struct MqttLink::Connection final : public mqtt::iaction_listener {
  Connection(uint64_t connectionId, std::shared_ptr<Shared> s)
      : id(connectionId), shared(std::move(s)), writeListener(shared->writes_done) {}

  // The connect request's outcome, on a paho thread.
  void on_success(const mqtt::token&) override {
    int expected = kConnecting;
    if (!state.compare_exchange_strong(expected, kConnected)) return;
    shared->sink->OnLinkConnAck(id, 0, ReasonName(0));
  }
  void on_failure(const mqtt::token& token) override {
    if (state.exchange(kClosed) != kConnecting) return;
    // Paho gives a refusing acknowledgement's reason (128 and above in MQTT 5) as the return
    // code; its own failures are negative.
    const int code = token.get_return_code();
    if (code > 0) {
      shared->sink->OnLinkConnAck(id, code, ReasonName(code));
      return;
    }
    std::string error = "Connect failed|rc=" + std::to_string(code);
    shared->sink->OnLinkFailed(id, std::move(error));
  }

  // Reports the end of an acknowledged connection once, whoever sees it first.
  void Closed(int reasonCode, std::string reasonName) {
    if (state.exchange(kClosed) != kConnected) return;
    shared->sink->OnLinkClosed(id, reasonCode, std::move(reasonName));
  }

  const uint64_t id;
  std::shared_ptr<Shared> shared;
  std::atomic<int> state{kConnecting};
  WriteListener writeListener;
  IgnoreListener ignoreListener;
  std::unique_ptr<mqtt::async_client> client;
};

MqttLink::MqttLink(std::shared_ptr<MqttLinkSink> sink)
    : shared_(std::make_shared<Shared>(std::move(sink))), worker_([this] { Run(); }) {}

MqttLink::~MqttLink() {
  Queue([this] { DropCurrent(); });
  {
    std::scoped_lock lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

uint64_t MqttLink::WritesDone() const {
  return shared_->writes_done.load(std::memory_order_acquire);
}

void MqttLink::Queue(std::function<void()> job) {
  {
    std::scoped_lock lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void MqttLink::Run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and everything asked for is done
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    const uint64_t id = current_ != nullptr ? current_->id : 0;
    try {
      job();
    } catch (const std::exception& e) {
      shared_->sink->OnLinkException(id, e.what());
    } catch (...) {
      shared_->sink->OnLinkException(id, "unknown exception");
    }
  }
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
    if (Connection* c = Acknowledged(id)) c->client->subscribe(topic, 0, nullptr, c->ignoreListener);
  });
}

void MqttLink::Unsubscribe(uint64_t id, std::string topic) {
  Queue([this, id, topic = std::move(topic)] {
    if (Connection* c = Acknowledged(id)) c->client->unsubscribe(topic, nullptr, c->ignoreListener);
  });
}

void MqttLink::Publish(uint64_t id, std::string topic, std::string payload) {
  writes_queued_.fetch_add(1, std::memory_order_acq_rel);
  Queue([this, id, topic = std::move(topic), payload = std::move(payload)]() mutable {
    Connection* c = Acknowledged(id);
    if (c == nullptr) {
      shared_->writes_done.fetch_add(1, std::memory_order_acq_rel);
      return;
    }
    auto message = mqtt::make_message(std::move(topic), std::move(payload), 0, false);
    try {
      c->client->publish(std::move(message), nullptr, c->writeListener);
    } catch (...) {
      shared_->writes_done.fetch_add(1, std::memory_order_acq_rel);
      throw;
    }
  });
}

MqttLink::Connection* MqttLink::Acknowledged(uint64_t id) const {
  if (current_ == nullptr || current_->id != id || current_->state.load() != kConnected) {
    return nullptr;
  }
  return current_.get();
}

void MqttLink::DoConnect(uint64_t id, const MqttLinkSettings& settings) {
  DropCurrent();
  try {
    StartAttempt(id, settings);
  } catch (const std::exception& e) {
    shared_->sink->OnLinkException(id, e.what());
  }
}

void MqttLink::StartAttempt(uint64_t id, const MqttLinkSettings& settings) {
  auto connection = std::make_unique<Connection>(id, shared_);
  Connection* c = connection.get();
  const std::string uri = "tcp://" + settings.Host + ":" + std::to_string(settings.Port);
  connection->client = std::make_unique<mqtt::async_client>(
      uri, settings.ClientId, mqtt::create_options(MQTTVERSION_5, kMaxQueuedPublishes), nullptr);
  current_ = std::move(connection);

  // The handlers live in the paho client, which goes before its connection object.
  c->client->set_message_callback([c](mqtt::const_message_ptr message) {
    c->shared->sink->OnLinkMessage(c->id, message->get_topic(), message->to_string());
  });
  c->client->set_connection_lost_handler(
      [c](const std::string&) { c->Closed(kConnectionLostCode, kConnectionLost); });
  c->client->set_disconnected_handler([c](const mqtt::properties&, mqtt::ReasonCode reason) {
    c->Closed(static_cast<int>(reason), ReasonName(static_cast<int>(reason)));
  });

  auto options = mqtt::connect_options_builder()
                     .mqtt_version(MQTTVERSION_5)
                     .clean_start(true)
                     .keep_alive_interval(std::chrono::seconds(settings.KeepAliveSec))
                     .connect_timeout(std::chrono::milliseconds(settings.ConnectTimeoutMs))
                     .user_name(settings.UserName)
                     .password(settings.Password)
                     .automatic_reconnect(false)
                     .finalize();
  try {
    c->client->connect(std::move(options), nullptr, *c);
  } catch (const mqtt::exception& e) {
    // Refused before anything went out (no connection could be started).
    if (c->state.exchange(kClosed) == kConnecting) shared_->sink->OnLinkFailed(id, e.what());
  }
}

void MqttLink::DropCurrent() {
  if (current_ == nullptr) return;
  Connection& c = *current_;
  if (c.state.load() == kConnected) {
    try {
      c.client->disconnect(0)->wait_for(kDisconnectWait);
    } catch (const std::exception&) {
      // Already gone: nothing more to tell the broker.
    }
  }
  c.Closed(0, kNormalDisconnection);
  // An attempt still under way ends with the paho client; its outcome is not reported.
  c.state.store(kClosed);
  current_.reset();
}

}  // namespace client_detail
