#include "app/client/mqtt_link.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <utility>

#include <mosquitto.h>

namespace client_detail {

namespace {

using LinkClock = std::chrono::steady_clock;

// The library's keep-alive and retry work wants a call about once a second.
constexpr std::chrono::milliseconds kHousekeeping{1000};
// Reads without a poll in between while packets keep coming; then the thread looks at its jobs.
constexpr int kReadBurst = 64;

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
  Connection(uint64_t connectionId, MqttLink& owner) : id(connectionId), link(owner) {}
  // Publishes handed to the library and never written count as done: they are dropped.
  ~Connection() {
    if (client != nullptr) mosquitto_destroy(client);
    link.writes_done_.fetch_add(published - written, std::memory_order_acq_rel);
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
      return;
    }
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

void MqttLink::Service() {
  pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {-1, 0, 0}};
  int timeoutMs = -1;
  Connection* c = current_.get();
  if (c != nullptr) {
    fds[1].fd = mosquitto_socket(c->client);
    if (fds[1].fd < 0) {
      // The library closed the connection while it worked on a request.
      c->Ended(MOSQ_ERR_CONN_LOST);
      current_.reset();
      return;
    }
    fds[1].events = static_cast<short>(POLLIN | (mosquitto_want_write(c->client) ? POLLOUT : 0));
    LinkClock::time_point next = c->housekeeping;
    if (c->state == LinkState::kConnecting) next = std::min(next, c->deadline);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - LinkClock::now());
    timeoutMs = static_cast<int>(std::max<int64_t>(0, wait.count()));
  }
  const int ready = ::poll(fds, c != nullptr ? 2 : 1, timeoutMs);
  if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &count, sizeof count);
  }
  if (c == nullptr) return;

  int rc = MOSQ_ERR_SUCCESS;
  const short events = ready > 0 ? fds[1].revents : 0;
  if ((events & (POLLIN | POLLERR | POLLHUP)) != 0) {
    for (int i = 0; i < kReadBurst; ++i) {
      const uint64_t before = c->messages;
      rc = mosquitto_loop_read(c->client, 1);
      if (rc != MOSQ_ERR_SUCCESS || c->state == LinkState::kClosed) break;
      if (c->messages == before) break;  // nothing more waits
    }
  }
  if (rc == MOSQ_ERR_SUCCESS && c->state != LinkState::kClosed && (events & POLLOUT) != 0) {
    rc = mosquitto_loop_write(c->client, 1);
  }
  const LinkClock::time_point now = LinkClock::now();
  if (rc == MOSQ_ERR_SUCCESS && c->state != LinkState::kClosed && now >= c->housekeeping) {
    rc = mosquitto_loop_misc(c->client);
    c->housekeeping = now + kHousekeeping;
  }
  if (rc != MOSQ_ERR_SUCCESS) c->Ended(rc);
  if (c->state == LinkState::kConnecting && now >= c->deadline) {
    c->state = LinkState::kClosed;
    sink_->OnLinkFailed(c->id, "Connect timed out");
  }
  if (c->state == LinkState::kClosed) current_.reset();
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
  auto connection = std::make_unique<Connection>(id, *this);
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
  current_ = std::move(connection);
}

void MqttLink::DropCurrent() {
  if (current_ == nullptr) return;
  Connection& c = *current_;
  if (c.state == LinkState::kConnected) {
    c.state = LinkState::kClosed;
    // Written at once when nothing waits before it; a connection that does not drain is closed
    // without it.
    mosquitto_disconnect_v5(c.client, 0, nullptr);
    sink_->OnLinkClosed(c.id, 0, kNormalDisconnection);
  }
  // An attempt still under way ends with the library client; its outcome is not reported.
  c.state = LinkState::kClosed;
  current_.reset();
}

}  // namespace client_detail
