// The MQTT client against brokers that send what no broker should: malformed packets, messages
// over the limit, packets that stop half way and floods of tiny messages. Each connection is
// dropped with one log line naming the fault, the process goes on, and the watchdog connects
// again to a broker that behaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/client/mqtt_client_base.h"
#include "app/foundation/my_log.h"
#include "testing/peers/scripted_mqtt_broker.h"
#include "testing/run_until.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace {

using namespace std::chrono_literals;
using tavu_testing::ScriptedMqttBroker;

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int v : values) bytes += static_cast<char>(v);
  return bytes;
}

class MessageRecorder : public TMQTTClientBase {
 public:
  using TMQTTClientBase::TMQTTClientBase;
  std::vector<std::string> topics;  // of the messages received, in order
  std::vector<std::string> payloads;

 protected:
  void DoMQTTPublish(const std::string& topic, const std::string& text) override {
    topics.push_back(topic);
    payloads.push_back(text);
  }
};

class MqttHostileBrokerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(broker_.IsRunning());
    MyDebug().SetOnLog([this](TMyLog*, int, std::string_view message, std::string_view tag) {
      std::scoped_lock lock(log_mutex_);
      log_.push_back(std::string(tag) + ":" + std::string(message));
    });
    client_ = MakeClient(broker_);
  }
  void TearDown() override {
    client_.reset();
    MyDebug().SetOnLog({});
  }

  std::unique_ptr<MessageRecorder> MakeClient(const ScriptedMqttBroker& broker) {
    auto client = std::make_unique<MessageRecorder>(&vloop_.Loop());
    client->SetServerHost("127.0.0.1");
    client->SetServerPort(broker.Port());
    return client;
  }
  template <class Condition>
  bool WaitFor(Condition&& condition, std::chrono::milliseconds limit = 10s) {
    return tavu_testing::RunUntil(vloop_.Loop(), std::forward<Condition>(condition), limit);
  }
  size_t LogCount(std::string_view part) {
    std::scoped_lock lock(log_mutex_);
    size_t n = 0;
    for (const std::string& line : log_) n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
  std::string Log() {
    std::scoped_lock lock(log_mutex_);
    std::string all;
    for (const std::string& line : log_) all += line + "\n";
    return all;
  }
  // The watchdog's next tick connects again and a later connection is served. A tick that came
  // while the test still advanced the clock may have begun an attempt that this tick gives up,
  // so the broker may count more than two connections.
  void ExpectReconnected(const ScriptedMqttBroker& broker) {
    vloop_.Advance(5000ms);
    ASSERT_TRUE(WaitFor([&] { return client_->IsConnected() && broker.Connects() >= 2; }))
        << Log();
  }
  void ExpectReconnected() { ExpectReconnected(broker_); }

  tavu_testing::TempProgramFolder program_;
  tavu_testing::VirtualLoop vloop_;
  ScriptedMqttBroker broker_;
  std::unique_ptr<MessageRecorder> client_;
  std::mutex log_mutex_;  // guards log_
  std::vector<std::string> log_;
};

// Packets the library's parser would stop the process on, and garbage after a good CONNACK.
TEST_F(MqttHostileBrokerTest, AMalformedPacketDropsTheConnectionWithOneLineAndTheWatchdogReturns) {
  std::mt19937 random(67);
  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>(random() & 0xFF);
  struct Case {
    const char* name;
    std::string bytes;
    const char* fault;
  };
  const std::string connAck = ScriptedMqttBroker::GoodConnAck();
  const Case kCases[] = {
      {"CONNACK with an unknown property", Bytes({0x20, 0x04, 0x00, 0x00, 0x01, 0x00}),
       "Malformed packet|unknown property 0x00 in CONNACK"},
      {"PUBLISH with an unknown property",
       connAck + Bytes({0x30, 0x06, 0x00, 0x01, 't', 0x01, 0x00, 'x'}),
       "Malformed packet|unknown property 0x00 in PUBLISH"},
      {"garbage after the CONNACK", connAck + garbage, nullptr},
      {"a second CONNACK", connAck + connAck, "Malformed packet|unexpected CONNACK"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScriptedMqttBroker broker;
    client_ = MakeClient(broker);
    {
      std::scoped_lock lock(log_mutex_);
      log_.clear();
    }
    broker.AddScript({c.bytes, {}, 0, ScriptedMqttBroker::After::kHold});
    client_->SetActive(true);
    const auto faults = [&] { return LogCount("Malformed packet|") + LogCount("Packet too large|"); };
    ASSERT_TRUE(WaitFor([&] { return faults() > 0; })) << Log();
    EXPECT_EQ(faults(), 1u) << Log();
    if (c.fault != nullptr) {
      EXPECT_EQ(LogCount(c.fault), 1u) << Log();
    }
    ASSERT_TRUE(WaitFor([&] { return client_->WatchDogEnabled() && !client_->IsConnected(); }));
    ExpectReconnected(broker);
    EXPECT_TRUE(client_->topics.empty());
    client_.reset();
  }
}

// A message over the limit ends the connection on its header, before its bytes are read; one
// within it arrives.
TEST_F(MqttHostileBrokerTest, AMessageOverTheLimitIsRefusedBeforeItIsRead) {
  client_->SetMaxMessageBytes(1024);
  std::string header = Bytes({0x30});
  // 200 MB announced, of which only the topic ever comes.
  for (const int byte : {0x80, 0x84, 0xAF, 0x5F}) header += static_cast<char>(byte);
  header += Bytes({0x00, 0x01, 't', 0x00});
  broker_.AddScript({ScriptedMqttBroker::GoodConnAck() +
                         ScriptedMqttBroker::Publish("t", std::string(1000, 'a')) + header,
                     {}, 0, ScriptedMqttBroker::After::kHold});
  client_->SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return LogCount("Packet too large|") > 0; })) << Log();
  EXPECT_EQ(LogCount("ReasonCode=149|ReasonName=Packet too large|PUBLISH of 200000000 bytes over "
                     "the limit of 1024"),
            1u)
      << Log();
  ASSERT_EQ(client_->payloads.size(), 1u);
  EXPECT_EQ(client_->payloads[0], std::string(1000, 'a'));
  ExpectReconnected();
}

TEST(MqttMessageLimit, TheDefaultIsThatOfTheWebsockets) {
  tavu_testing::TempProgramFolder program;
  tavu_testing::VirtualLoop vloop;
  TMQTTClientBase client(&vloop.Loop());
  EXPECT_EQ(client.MaxMessageBytes(), size_t{64} << 20);
}

// A packet whose bytes stop coming is given up, as a silent websocket peer is.
TEST_F(MqttHostileBrokerTest, APacketThatStopsHalfWayGivesTheConnectionUp) {
  // A PUBLISH of 1 MB announced; 16 bytes of it come.
  const std::string stalled = Bytes({0x30, 0x80, 0x80, 0x40, 0x00, 0x01, 't', 0x00}) +
                              std::string(16, 'x');
  broker_.AddScript({ScriptedMqttBroker::GoodConnAck() + stalled, {}, 0,
                     ScriptedMqttBroker::After::kHold});
  client_->SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return client_->IsConnected(); }));
  vloop_.Advance(30s);
  vloop_.Advance(29s);
  EXPECT_TRUE(client_->IsConnected());
  // The broker also gets some real seconds before the packet counts as stalled.
  ASSERT_TRUE(WaitFor([&] {
    vloop_.Advance(1s);
    return !client_->IsConnected();
  }, 15s)) << Log();
  EXPECT_EQ(LogCount("Error=Packet stalled"), 1u) << Log();
  ExpectReconnected();
}

// Tiny messages while the loop is held: what waits is bounded by its whole cost, and every
// message arrives once the loop runs again.
TEST_F(MqttHostileBrokerTest, AFloodOfTinyMessagesIsHeldBackAndNothingIsLost) {
  constexpr size_t kLimit = 64u << 10;
  constexpr size_t kMessages = 50000;
  // What a waiting message costs at the least: the records of its topic and payload.
  constexpr size_t kLeastMessageBytes = 2 * sizeof(std::string);
  client_->SetMaxWaitingBytes(kLimit);
  broker_.AddScript({ScriptedMqttBroker::GoodConnAck(), ScriptedMqttBroker::Publish("t", ""),
                     kMessages, ScriptedMqttBroker::After::kServe});
  client_->SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return client_->IsConnected(); }));
  // The loop does not run now.
  const auto spin = [](auto condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      std::this_thread::yield();
    }
    return false;
  };
  ASSERT_TRUE(spin([&] { return client_->WaitingBytes() + 256 >= kLimit; }, 5000ms))
      << client_->WaitingBytes();
  EXPECT_FALSE(spin([&] {
    return client_->MessagesReceived() * kLeastMessageBytes > kLimit + 256 ||
           client_->WaitingBytes() > kLimit + 256;
  }, 500ms)) << client_->MessagesReceived();

  size_t most = 0;
  ASSERT_TRUE(WaitFor([&] {
    const size_t held = client_->MessagesReceived() - client_->payloads.size();
    most = std::max(most, held);
    return client_->payloads.size() == kMessages;
  }, 30s)) << client_->payloads.size();
  EXPECT_LE(most * kLeastMessageBytes, kLimit + 256);
  EXPECT_TRUE(client_->IsConnected());
  EXPECT_EQ(client_->WaitingBytes(), 0u);
}

}  // namespace
