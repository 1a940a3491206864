// Received messages per second on the data account's MQTT connection: 200-byte frames from a
// local publisher through mosquitto and the link's network thread to the loop, once to the base
// client's publish event and once through parsing and classification to the data client's
// channel-publish event. The publisher writes ready-made MQTT packets on a socket of its own, so
// it is never the slowest part. Two references beside them: a subscriber of the same kind,
// reading bytes only, shows what the broker itself delivers on this machine, and a bare peer in
// the broker's place shows what the link and the hand-over to the loop sustain on their own.
// The baseline of the client's link is a bare libmosquitto subscriber in the same program: the
// library's own network thread with only a counter in its message callback. From a bare peer,
// the link alone (a counter in its sink on the network thread) against the link with the
// hand-over to the loop, batch by batch in one run, gives the cost of the hand-over as a ratio.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <mosquitto.h>
#include <nlohmann/json.hpp>

#include "app/client/mqtt_client.h"
#include "app/client/mqtt_client_base.h"
#include "app/client/mqtt_link.h"
#include "platform/clock.h"
#include "platform/message_loop.h"
#include "testing/mosquitto_broker.h"
#include "testing/temp_folder.h"

namespace {

constexpr size_t kFrameBytes = 200;
constexpr size_t kBatch = 20000;
constexpr char kTopic[] = "CS";
// A batch that has not arrived by then counts as lost.
constexpr std::chrono::seconds kBatchLimit{30};
// A subscriber that falls behind must not lose frames to the broker's queue limit.
constexpr char kBrokerConfig[] = "max_queued_messages 0";

// A stock-master change on CS, padded to 200 bytes.
std::string Frame() {
  std::string frame = R"([3,"CS",24,[0,"005930",["005930","삼성전자",71500,")";
  const std::string tail = R"("]]])";
  frame.append(kFrameBytes - frame.size() - tail.size(), 'x');
  frame += tail;
  return frame;
}

// ----- A bare MQTT 5 connection on a socket: ready-made packets, no library -----

std::string VarInt(size_t n) {
  std::string out;
  do {
    uint8_t byte = n % 128;
    n /= 128;
    if (n > 0) byte |= 0x80;
    out += static_cast<char>(byte);
  } while (n > 0);
  return out;
}

std::string Text(std::string_view text) {
  std::string out;
  out += static_cast<char>(text.size() >> 8);
  out += static_cast<char>(text.size() & 0xFF);
  out += text;
  return out;
}

std::string Packet(uint8_t type, const std::string& body) {
  return static_cast<char>(type) + VarInt(body.size()) + body;
}

std::string PublishPacket(std::string_view topic, std::string_view payload) {
  // QoS 0: topic, no properties, payload.
  return Packet(0x30, Text(topic) + '\0' + std::string(payload));
}

// Writes all of `bytes`; false when the connection ended.
bool SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// `kBatch` copies of one packet.
std::string BatchOf(const std::string& one) {
  std::string packets;
  packets.reserve(one.size() * kBatch);
  for (size_t i = 0; i < kBatch; ++i) packets += one;
  return packets;
}

// A count of the messages a network thread takes, with a wake-up only when a batch is complete.
class BatchCounter {
 public:
  // On the network thread: one more message.
  void Count() {
    const size_t now = received_.fetch_add(1, std::memory_order_relaxed) + 1;
    if (now == target_.load(std::memory_order_relaxed)) Signal([] {});
  }
  // Waits until `count` more messages have come.
  bool Receive(size_t count) {
    const size_t target = target_.load() + count;
    target_ = target;
    return WaitFor([&] { return received_.load() >= target; });
  }
  size_t Received() const { return received_.load(); }

  // Changes what the waiter waits for under the lock, and wakes it.
  template <class Fn>
  void Signal(Fn change) {
    std::scoped_lock lock(mutex_);
    change();
    changed_.notify_all();
  }
  template <class Pred>
  bool WaitFor(Pred done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kBatchLimit, done);
  }

 private:
  std::mutex mutex_;  // guards what Signal changes, and orders the wake-ups
  std::condition_variable changed_;
  std::atomic<size_t> received_{0};
  std::atomic<size_t> target_{0};
};

class RawConnection {
 public:
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }

  // CONNECT with clean start and the account; true on a successful CONNACK.
  bool Connect(uint16_t port, std::string_view clientId, std::string_view user,
               std::string_view password) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    const std::string header = Text("MQTT") + '\x05' + '\xC2' + '\x01' + '\x2C' + '\0';
    const std::string body = header + Text(clientId) + Text(user) + Text(password);
    return Send(Packet(0x10, body)) && Answered(0x20, 3);
  }

  // SUBSCRIBE of one topic at QoS 0; true on its SUBACK.
  bool Subscribe(std::string_view topic) {
    const std::string body = std::string("\0\x01", 2) + '\0' + Text(topic) + '\0';
    return Send(Packet(0x82, body)) && Answered(0x90, 5);
  }

  bool Send(const std::string& bytes) { return SendAll(fd_, bytes); }

  // Reads until `count` bytes have come.
  bool ReadBytes(size_t count) {
    std::string buffer(1 << 20, '\0');
    while (count > 0) {
      const ssize_t n = ::recv(fd_, buffer.data(), std::min(buffer.size(), count), 0);
      if (n <= 0) return false;
      count -= static_cast<size_t>(n);
    }
    return true;
  }

 private:
  // A short answer packet of `type` with reason code 0 at `reasonAt`.
  bool Answered(uint8_t type, ssize_t reasonAt) {
    char answer[64];
    const ssize_t n = ::recv(fd_, answer, sizeof answer, 0);
    return n > reasonAt && static_cast<uint8_t>(answer[0]) == type && answer[reasonAt] == 0;
  }

  int fd_ = -1;
};

// Reads one whole packet; its first byte in `type`. False when the connection ended.
bool ReadPacket(int fd, uint8_t& type, std::string& body) {
  const auto readExactly = [fd](char* out, size_t count) {
    while (count > 0) {
      const ssize_t n = ::recv(fd, out, count, 0);
      if (n <= 0) return false;
      out += n;
      count -= static_cast<size_t>(n);
    }
    return true;
  };
  char byte;
  if (!readExactly(&byte, 1)) return false;
  type = static_cast<uint8_t>(byte);
  size_t length = 0;
  for (int shift = 0;; shift += 7) {
    if (!readExactly(&byte, 1)) return false;
    length |= static_cast<size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  body.resize(length);
  return readExactly(body.data(), length);
}

// Where the frames come from: a publisher through the broker, or a bare peer in its place.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual bool Start() = 0;
  virtual uint16_t Port() const = 0;
  virtual bool Send(const std::string& bytes) = 0;
};

// mosquitto with the account; the publisher writes ready-made packets on a connection of its own.
class BrokerSource final : public FrameSource {
 public:
  BrokerSource()
      : account_(TMQTTAccountSettings::Defaults()),
        broker_(account_.UserName, account_.Password, kBrokerConfig) {}

  bool Start() override {
    return broker_.Start() &&
           publisher_.Connect(broker_.Port(), "BENCHPUB", account_.UserName, account_.Password);
  }
  uint16_t Port() const override { return broker_.Port(); }
  bool Send(const std::string& bytes) override { return publisher_.Send(bytes); }
  const TMQTTAccountSettings& Account() const { return account_; }

 private:
  TMQTTAccountSettings account_;
  tavu_testing::MosquittoBroker broker_;
  RawConnection publisher_;
};

// A bare MQTT peer in the broker's place: it accepts one client, acknowledges its connect and
// subscriptions, drops whatever else comes and writes the frames it is given. It shows what
// the link and the hand-over to the loop sustain when the broker does not set the pace.
class BareSource final : public FrameSource {
 public:
  ~BareSource() override {
    if (listen_fd_ >= 0) ::shutdown(listen_fd_, SHUT_RDWR);
    if (client_fd_ >= 0) ::shutdown(client_fd_, SHUT_RDWR);
    if (server_.joinable()) server_.join();
    if (client_fd_ >= 0) ::close(client_fd_);
    if (listen_fd_ >= 0) ::close(listen_fd_);
  }

  bool Start() override {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listen_fd_, 1) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return false;
    }
    port_ = ntohs(address.sin_port);
    server_ = std::thread([this] { Serve(); });
    return true;
  }
  uint16_t Port() const override { return port_; }
  bool Send(const std::string& bytes) override {
    const int fd = client_fd_.load();
    return fd >= 0 && SendAll(fd, bytes);
  }

 private:
  void Serve() {
    const int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) return;
    client_fd_ = fd;
    uint8_t type = 0;
    std::string body;
    while (ReadPacket(fd, type, body)) {
      switch (type >> 4) {
        case 1:  // CONNECT: accepted, no properties
          Send(std::string("\x20\x03\x00\x00\x00", 5));
          break;
        case 8:  // SUBSCRIBE: granted at QoS 0 under its packet id
          Send(std::string("\x90\x04", 2) + body.substr(0, 2) + std::string("\x00\x00", 2));
          break;
        case 12:  // PINGREQ
          Send(std::string("\xD0\x00", 2));
          break;
        case 14:  // DISCONNECT
          return;
        default:
          break;
      }
    }
  }

  int listen_fd_ = -1;
  std::atomic<int> client_fd_{-1};
  uint16_t port_ = 0;
  std::thread server_;
};

// The loop and the frames of one benchmark run.
class Setup {
 public:
  explicit Setup(std::unique_ptr<FrameSource> source)
      : source_(std::move(source)),
        one_(PublishPacket(kTopic, Frame())),
        batch_(BatchOf(one_)) {}

  bool Start() { return source_->Start(); }

  template <class Client>
  std::unique_ptr<Client> Connect() {
    auto client = std::make_unique<Client>(&loop_);
    client->SetServerHost("127.0.0.1");
    client->SetServerPort(source_->Port());
    client->SetOnConnect([this](TMQTTClientBase&) { loop_.Quit(); });
    client->SetActive(true);
    Run();
    return client;
  }

  // Sends a batch from a thread of its own while the loop receives.
  std::thread PublishBatch() {
    return std::thread([this] { source_->Send(batch_); });
  }
  void PublishOne() { source_->Send(one_); }

  // Runs the loop until a handler quits it, or the limit passes.
  void Run(std::chrono::milliseconds limit = kBatchLimit) {
    auto pending = std::make_shared<bool>(true);
    loop_.PostDelayed([this, pending] { if (*pending) loop_.Quit(); },
                      std::chrono::duration_cast<platform::Duration>(limit));
    loop_.Run();
    *pending = false;
  }

  FrameSource& Source() { return *source_; }
  platform::MessageLoop& Loop() { return loop_; }

 private:
  tavu_testing::TempProgramFolder program_;
  std::unique_ptr<FrameSource> source_;
  platform::RealClock clock_;
  platform::MessageLoop loop_{clock_};
  const std::string one_;
  const std::string batch_;
};

// The events counted on the loop; the loop quits when the count reaches the target.
struct LoopCount {
  size_t received = 0;
  size_t target = 1;
};

std::function<void()> CountOnLoop(Setup& setup, LoopCount& count) {
  return [&setup, &count] {
    if (++count.received == count.target) setup.Loop().Quit();
  };
}

// Subscribes and waits until a first frame comes back; then lets the probes sent before it was
// back arrive, and starts the count from zero. False when the subscription did not take.
template <class Client>
bool SubscribeAndSettle(Setup& setup, Client& client, LoopCount& count) {
  client.Subscribe(kTopic);
  for (int attempt = 0; attempt < 50 && count.received == 0; ++attempt) {
    setup.PublishOne();
    setup.Run(std::chrono::milliseconds(100));
  }
  if (count.received == 0) return false;
  count.target = SIZE_MAX;
  setup.Run(std::chrono::milliseconds(200));
  count.received = 0;
  count.target = 0;
  return true;
}

// Batch by batch from a publishing thread of its own while `receive` takes the batch here; a
// false from `receive` ends the run as lost frames.
template <class Receive>
void RunBatches(benchmark::State& state, Setup& setup, Receive receive) {
  for (auto _ : state) {
    std::thread publishing = setup.PublishBatch();
    const bool complete = receive();
    publishing.join();
    if (!complete) {
      state.SkipWithError("frames were lost");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}

template <class Client, class Install>
void RunReceive(benchmark::State& state, std::unique_ptr<FrameSource> source, Install install) {
  Setup setup(std::move(source));
  if (!setup.Start()) {
    state.SkipWithError("the frame source did not start");
    return;
  }
  auto receiver = setup.Connect<Client>();
  if (!receiver->IsConnected()) {
    state.SkipWithError("no connection to the frame source");
    return;
  }

  LoopCount count;
  install(*receiver, CountOnLoop(setup, count));
  if (!SubscribeAndSettle(setup, *receiver, count)) {
    state.SkipWithError("the subscription did not take");
    return;
  }

  for (auto _ : state) {
    count.target += kBatch;
    std::thread publishing = setup.PublishBatch();
    setup.Run();
    publishing.join();
    if (count.received != count.target) {
      state.SkipWithError("frames were lost");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(count.received));
  state.SetBytesProcessed(static_cast<int64_t>(count.received * kFrameBytes));
}

void CountPublishEvents(TMQTTClientBase& client, std::function<void()> count) {
  client.SetOnPublish([count](const std::string&, const std::string& text) {
    benchmark::DoNotOptimize(text.size());
    count();
  });
}

void CountChannelPublishEvents(TMQTTClient& client, std::function<void()> count) {
  client.SetOnProcessChannelPublish([count](const std::string&, const std::string&,
                                            const TJsonArray& data, int, const std::string&,
                                            const TJsonArray&) {
    benchmark::DoNotOptimize(data.size());
    count();
  });
}

// The broker's own pace: a subscriber that only reads the bytes of the packets.
void BM_MqttBrokerToRawSocket(benchmark::State& state) {
  auto source = std::make_unique<BrokerSource>();
  BrokerSource& broker = *source;
  Setup setup(std::move(source));
  RawConnection subscriber;
  if (!setup.Start() ||
      !subscriber.Connect(broker.Port(), "BENCHSUB", broker.Account().UserName,
                          broker.Account().Password) ||
      !subscriber.Subscribe(kTopic)) {
    state.SkipWithError("mosquitto did not start");
    return;
  }
  const size_t packetBytes = PublishPacket(kTopic, Frame()).size();
  RunBatches(state, setup, [&] { return subscriber.ReadBytes(kBatch * packetBytes); });
}
BENCHMARK(BM_MqttBrokerToRawSocket)->Unit(benchmark::kMillisecond)->UseRealTime();

// A bare libmosquitto subscriber: MQTT 5, the library's network thread, a counter in the message
// callback and a wake-up only when a batch is complete.
class BareLibrarySubscriber {
 public:
  BareLibrarySubscriber() {
    mosquitto_lib_init();
    client_ = mosquitto_new("BENCHLIB", true, this);
    mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_connect_v5_callback_set(
        client_, [](mosquitto*, void* self, int rc, int, const mosquitto_property*) {
          auto& me = *static_cast<BareLibrarySubscriber*>(self);
          me.counter_.Signal([&] { me.connected_ = rc == 0; });
        });
    mosquitto_subscribe_v5_callback_set(
        client_, [](mosquitto*, void* self, int, int, const int*, const mosquitto_property*) {
          auto& me = *static_cast<BareLibrarySubscriber*>(self);
          me.counter_.Signal([&] { me.subscribed_ = true; });
        });
    mosquitto_message_v5_callback_set(
        client_, [](mosquitto*, void* self, const mosquitto_message* message,
                    const mosquitto_property*) {
          auto& me = *static_cast<BareLibrarySubscriber*>(self);
          benchmark::DoNotOptimize(message->payloadlen);
          me.counter_.Count();
        });
  }
  ~BareLibrarySubscriber() {
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
    mosquitto_lib_cleanup();
  }

  bool Start(uint16_t port, const std::string& user, const std::string& password) {
    mosquitto_username_pw_set(client_, user.c_str(), password.c_str());
    if (mosquitto_connect_bind_v5(client_, "127.0.0.1", port, 300, nullptr, nullptr) !=
            MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(client_) != MOSQ_ERR_SUCCESS) {
      return false;
    }
    if (!counter_.WaitFor([this] { return connected_; })) return false;
    mosquitto_subscribe_v5(client_, nullptr, kTopic, 0, 0, nullptr);
    return counter_.WaitFor([this] { return subscribed_; });
  }

  // Waits until `count` more messages have come.
  bool Receive(size_t count) { return counter_.Receive(count); }

 private:
  mosquitto* client_ = nullptr;
  BatchCounter counter_;
  // Changed under counter_'s lock.
  bool connected_ = false;
  bool subscribed_ = false;
};

void BM_MqttBrokerToBareLibrary(benchmark::State& state) {
  auto source = std::make_unique<BrokerSource>();
  BrokerSource& broker = *source;
  Setup setup(std::move(source));
  BareLibrarySubscriber subscriber;
  if (!setup.Start() ||
      !subscriber.Start(broker.Port(), broker.Account().UserName, broker.Account().Password)) {
    state.SkipWithError("mosquitto did not start");
    return;
  }
  RunBatches(state, setup, [&] { return subscriber.Receive(kBatch); });
}
BENCHMARK(BM_MqttBrokerToBareLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MqttBrokerToPublishEvent(benchmark::State& state) {
  RunReceive<TMQTTClientBase>(state, std::make_unique<BrokerSource>(), CountPublishEvents);
}
BENCHMARK(BM_MqttBrokerToPublishEvent)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MqttBrokerToChannelPublishEvent(benchmark::State& state) {
  RunReceive<TMQTTClient>(state, std::make_unique<BrokerSource>(), CountChannelPublishEvents);
}
BENCHMARK(BM_MqttBrokerToChannelPublishEvent)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MqttBarePeerToPublishEvent(benchmark::State& state) {
  RunReceive<TMQTTClientBase>(state, std::make_unique<BareSource>(), CountPublishEvents);
}
BENCHMARK(BM_MqttBarePeerToPublishEvent)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MqttBarePeerToChannelPublishEvent(benchmark::State& state) {
  RunReceive<TMQTTClient>(state, std::make_unique<BareSource>(), CountChannelPublishEvents);
}
BENCHMARK(BM_MqttBarePeerToChannelPublishEvent)->Unit(benchmark::kMillisecond)->UseRealTime();

// ----- The hand-over's share: the link alone against the link with the loop -----

// The link with a counter for a sink, on its own network thread.
class LinkAlone final : public client_detail::MqttLinkSink {
 public:
  void OnLinkConnAck(uint64_t, int reasonCode, std::string) override {
    counter_.Signal([&] { connected_ = reasonCode == 0; });
  }
  void OnLinkFailed(uint64_t, std::string) override {}
  void OnLinkMessage(uint64_t, std::string, std::string payload) override {
    benchmark::DoNotOptimize(payload.size());
    counter_.Count();
  }
  void OnLinkClosed(uint64_t, int, std::string) override {}
  void OnLinkException(uint64_t, std::string) override {}

  bool Connected() {
    return counter_.WaitFor([this] { return connected_; });
  }
  // Waits until `count` more messages have come.
  bool Receive(size_t count) { return counter_.Receive(count); }
  size_t Received() const { return counter_.Received(); }

 private:
  BatchCounter counter_;
  bool connected_ = false;  // changed under counter_'s lock
};

int64_t ContextSwitches() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw + usage.ru_nivcsw;
}

// Batch by batch, the same frames from a bare peer to the link alone and to the base client's
// publish event on the loop; the ratio of their rates is the hand-over's share.
void BM_MqttBarePeerHandOverRatio(benchmark::State& state) {
  // The link alone.
  BareSource linkSource;
  auto sink = std::make_shared<LinkAlone>();
  auto link = std::make_unique<client_detail::MqttLink>(sink);
  if (!linkSource.Start()) {
    state.SkipWithError("the bare peer did not start");
    return;
  }
  const TMQTTAccountSettings account = TMQTTAccountSettings::Defaults();
  client_detail::MqttLinkSettings settings{"127.0.0.1", linkSource.Port(), "BENCHLINK",
                                           account.UserName, account.Password, 5000, 60,
                                           size_t{1} << 20};
  const uint64_t id = link->Connect(settings);
  if (!sink->Connected()) {
    state.SkipWithError("no connection to the bare peer");
    return;
  }
  link->Subscribe(id, kTopic);
  const std::string batch = BatchOf(PublishPacket(kTopic, Frame()));

  // The client on the loop.
  Setup setup(std::make_unique<BareSource>());
  if (!setup.Start()) {
    state.SkipWithError("the bare peer did not start");
    return;
  }
  auto client = setup.Connect<TMQTTClientBase>();
  LoopCount count;
  CountPublishEvents(*client, CountOnLoop(setup, count));
  if (!SubscribeAndSettle(setup, *client, count)) {
    state.SkipWithError("the subscription did not take");
    return;
  }

  using Clock = std::chrono::steady_clock;
  Clock::duration linkTime{};
  Clock::duration loopTime{};
  int64_t loopSwitches = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    std::thread toLink([&] { linkSource.Send(batch); });
    const bool linkComplete = sink->Receive(kBatch);
    toLink.join();
    linkTime += Clock::now() - start;

    count.target += kBatch;
    const int64_t switches = ContextSwitches();
    start = Clock::now();
    std::thread toLoop = setup.PublishBatch();
    setup.Run();
    toLoop.join();
    loopTime += Clock::now() - start;
    loopSwitches += ContextSwitches() - switches;
    if (!linkComplete || count.received != count.target) {
      state.SkipWithError("frames were lost");
      break;
    }
  }
  const double frames = static_cast<double>(state.iterations() * kBatch);
  const auto perSecond = [frames](Clock::duration time) {
    return frames / std::chrono::duration<double>(time).count();
  };
  state.SetItemsProcessed(static_cast<int64_t>(frames));
  state.counters["link_per_s"] = perSecond(linkTime);
  state.counters["loop_per_s"] = perSecond(loopTime);
  state.counters["loop_to_link"] = perSecond(loopTime) / perSecond(linkTime);
  state.counters["switches_per_msg"] = static_cast<double>(loopSwitches) / frames;
  client.reset();
  link.reset();
}
BENCHMARK(BM_MqttBarePeerHandOverRatio)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
