/*
 * Tests the pump of TRealtimeCore, which queues stock codes and registers them in batches from a
 * timer. CheckAdd queues a code the first time it is asked for; a tick takes codes from the front,
 * registers them and puts each back once for a second registration. Most tests replace the
 * connection and the registration with a recorder and step a virtual clock, and the last one uses
 * a real MQTT client to see which topics are subscribed.
 */
#include "app/client/realtime_core.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/client/mqtt_client.h"
#include "app/client/tests/mqtt_test_support.h"
#include "app/foundation/data/stock_item.h"
#include "app/foundation/data/stock_items.h"
#include "platform/singletons.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace {

using namespace std::chrono_literals;

// The pump against a connection that the test switches, recording each registration.
class RecordingRealtimeCore : public TRealtimeCore {
 public:
  explicit RecordingRealtimeCore(platform::MessageLoop* loop) : TRealtimeCore(loop) {}

  // Switched by the tests. While false, the pump keeps running but leaves the queue alone.
  bool connected = true;
  std::vector<std::string> registered;

 protected:
  bool IsMQTTConnected() const override { return connected; }
  void RegisterStockRealtime(const std::string& stockCode) override {
    registered.push_back(stockCode);
  }
};

// Pads with zeros to six digits, so 7 becomes "000007". The number must not have more than six
// digits, or the subtraction wraps around.
std::string Code(int n) {
  std::string code = std::to_string(n);
  return std::string(6 - code.size(), '0') + code;
}

void AddStocks(int count) {
  for (int n = 1; n <= count; ++n) {
    auto item = std::make_shared<TStockItem>(Code(n), &StockItems());
    item->SetStockName("종목" + std::to_string(n));
    StockItems().Add(item);
  }
}

class RealtimeCoreTest : public ::testing::Test {
 protected:
  // Stocks 000001 to 000200 exist in each test, as the pump registers only codes that the stock
  // list holds.
  void SetUp() override { AddStocks(200); }
  void TearDown() override {
    core_.reset();
    platform::ResetForTesting();
  }

  // Two milliseconds are enough for one run of the pump, which the counts in the tests rely on.
  void Tick() { vloop_.Advance(2ms); }

  tavu_testing::TempProgramFolder program_;
  tavu_testing::VirtualLoop vloop_;
  std::unique_ptr<RecordingRealtimeCore> core_ =
      std::make_unique<RecordingRealtimeCore>(&vloop_.Loop());
};

TEST_F(RealtimeCoreTest, ACodeAskedForThreeTimesIsQueuedOnce) {
  for (int i = 0; i < 3; ++i) core_->CheckAdd("000001");
  EXPECT_EQ(core_->ReqList(), std::deque<std::string>{"000001"});
  // RegCount counts distinct codes, not calls.
  EXPECT_EQ(core_->RegCount(), 1);
  EXPECT_TRUE(core_->PumpRunning());
}

TEST_F(RealtimeCoreTest, EveryCodeIsRegisteredTwiceFiftyATickFirstInFirstOut) {
  std::vector<std::string> codes;
  for (int n = 1; n <= 120; ++n) {
    codes.push_back(Code(n));
    core_->CheckAdd(Code(n));
  }
  Tick();
  // The first fifty are taken and queued once more behind the rest.
  ASSERT_EQ(core_->registered.size(), 50u);
  EXPECT_EQ(core_->ReqList().size(), 120u);
  EXPECT_EQ(core_->ReqList().front(), Code(51));
  EXPECT_EQ(core_->ReqList().back(), Code(50));
  EXPECT_EQ(core_->FirstCount(), 50);

  // The queue is now 51 to 120 followed by 1 to 50. The next ticks take 51 to 100, then 101 to 120
  // with 1 to 30, then 31 to 80, then the last 40. That makes 240 registrations for 120 codes, and
  // the final tick adds none.
  const size_t kExpectedAfterTick[] = {100, 150, 200, 240, 240};
  for (size_t expected : kExpectedAfterTick) {
    Tick();
    EXPECT_EQ(core_->registered.size(), expected);
  }
  std::vector<std::string> twice = codes;
  twice.insert(twice.end(), codes.begin(), codes.end());
  EXPECT_EQ(core_->registered, twice);
  // FirstCount counts only a code's first registration, so it ends at 120 and not at 240.
  EXPECT_EQ(core_->FirstCount(), 120);
  EXPECT_TRUE(core_->ReqList().empty());
  EXPECT_FALSE(core_->PumpRunning());

  // Known codes queue nothing more.
  core_->CheckAdd(Code(1));
  EXPECT_TRUE(core_->ReqList().empty());
}

TEST_F(RealtimeCoreTest, ACodeTheStockMasterDoesNotHoldIsDropped) {
  core_->CheckAdd("999999");
  core_->CheckAdd("000002");
  Tick();
  // The known code comes round again within the same tick.
  EXPECT_EQ(core_->registered, (std::vector<std::string>{"000002", "000002"}));
  EXPECT_TRUE(core_->ReqList().empty());
  EXPECT_EQ(core_->FirstCount(), 1);
  // The dropped code still counts as asked for, while FirstCount leaves it out.
  EXPECT_EQ(core_->RegCount(), 2);
}

TEST_F(RealtimeCoreTest, CodesWaitWhileDisconnectedAndClearEmptiesTheQueue) {
  core_->connected = false;
  core_->CheckAdd("000001");
  core_->CheckAdd("000002");
  for (int i = 0; i < 10; ++i) Tick();
  EXPECT_TRUE(core_->registered.empty());
  EXPECT_EQ(core_->ReqList().size(), 2u);
  EXPECT_TRUE(core_->PumpRunning());

  core_->Clear();
  EXPECT_EQ(core_->RegCount(), 0);
  // Clear empties the queue at once, but the pump stops only when its next tick finds nothing to
  // do. The later CheckAdd therefore has to start it again.
  Tick();
  EXPECT_FALSE(core_->PumpRunning());
  core_->connected = true;
  // After a clear, a code counts as new again.
  core_->CheckAdd("000001");
  Tick();
  EXPECT_EQ(core_->registered, (std::vector<std::string>{"000001", "000001"}));
}

// Outside the simple mode the registration subscribes the stock's channels on the data client.
class RealtimeCoreMqttTest : public mqtt_test::MqttTest {
 protected:
  void TearDown() override {
    // The singletons are reset before the base class takes down its own part.
    platform::ResetForTesting();
    MqttTest::TearDown();
  }
};

TEST_F(RealtimeCoreMqttTest, RegistrationSubscribesTickRealtimeAndNewHighChannels) {
  AddStocks(2);
  auto client = MakeClient<TMQTTClient>();
  client->SetActive(true);
  ASSERT_TRUE(WaitConnected(*client));

  // The core gets a plain pointer to the client. Being declared after it, the core is destroyed
  // first.
  TRealtimeCore core(&vloop_.Loop(), client.get(), /*simpleRealtimeMode=*/false);
  core.CheckAdd("000001");
  core.CheckAdd("000002");
  Advance(2ms);
  // Three topics per code give six for two codes. Each code is registered twice, yet a topic is
  // listed once.
  EXPECT_EQ(client->SubscribedTopics(),
            (std::vector<std::string>{"NH|000001", "NH|000002", "RS|000001", "RS|000002",
                                      "SC|000001", "SC|000002"}));

  // Simple mode is the default here: the code is counted as registered, but the topic list stays
  // at six.
  TRealtimeCore simple(&vloop_.Loop(), client.get());
  simple.CheckAdd("000001");
  Advance(2ms);
  EXPECT_EQ(simple.FirstCount(), 1);
  EXPECT_EQ(client->SubscribedTopics().size(), 6u);
}

}  // namespace
