// The client core against the loopback application server's demo mode and a real mosquitto: any
// user logs in, the generated master arrives whole, and ticks, stock changes and pushes come over
// the broker. The demo's data come from its seed.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "app/client/client_core.h"
#include "app/client/client_messages.h"
#include "app/client/mqtt_client.h"
#include "app/client/mqtt_client_base.h"
#include "app/client/server_settings.h"
#include "app/client/tests/client_core_test_support.h"
#include "app/foundation/data/stock_items.h"
#include "testing/mosquitto_broker.h"
#include "testing/peers/appserver/demo_server.h"
#include "testing/run_until.h"

namespace {

using client_core_test::ClientCoreTestBase;
using client_core_test::LoginWindowPart;

class DemoServerTest : public ClientCoreTestBase {
 protected:
  DemoServerTest()
      : account_(TMQTTAccountSettings::Defaults()), broker_(account_.UserName, account_.Password) {}

  void SetUp() override {
    ClientCoreTestBase::SetUp();
    ASSERT_TRUE(broker_.Start()) << broker_.Error();
    tavu_testing::DemoServerOptions options;
    options.MQTTPort = broker_.Port();
    options.MQTTUserName = account_.UserName;
    options.MQTTPassword = account_.Password;
    options.TickIntervalMs = 20;
    options.TicksPerStockChange = 2;
    options.TicksPerPush = 5;
    demo_ = std::make_unique<tavu_testing::DemoAppServer>(options);
    ASSERT_TRUE(demo_->Start()) << demo_->Error();
    TServerSettings& settings = ServerSettings();
    settings.Host = "127.0.0.1";
    settings.DataWebSocketPort = demo_->DataPort();
    settings.MemberWebSocketPort = demo_->MemberPort();
    settings.MQTTPort = broker_.Port();
    settings.HttpPort = demo_->HttpPort();
  }

  void TearDown() override {
    ExpectNoLineContains(account_.Password);
    ClientCoreTestBase::TearDown();
    demo_.reset();
  }

  template <class Condition>
  bool WaitFor(Condition&& condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return tavu_testing::RunUntil(vloop_.Loop(), std::forward<Condition>(condition), limit);
  }

  TMQTTAccountSettings account_;
  tavu_testing::MosquittoBroker broker_;
  std::unique_ptr<tavu_testing::DemoAppServer> demo_;
};

TEST_F(DemoServerTest, AnyUserLogsInAndReceivesTheMasterTicksAndPushes) {
  std::set<std::string> ticked;
  OnMessage<TMsgCheDataRemote>([&](const TMsgCheDataRemote& m) { ticked.insert(m.Value().SC); });
  const auto pushes = Count<TMsgPush>();
  TClientCore& core = MakeCore();
  LoginWindowPart login(core);
  ASSERT_TRUE(WaitFor([] { return JOClientCore().IsConnected(); }));
  login.PostLogin("demo-user-7");
  ASSERT_TRUE(WaitFor([&] {
    return login.Closed && StockItems().Count() == tavu_testing::DemoAppServer::kStockCount &&
           MQTTClient().IsConnected();
  }));
  EXPECT_EQ(core.UserId(), "demo-user-7");

  const TStockItemPtr kospi = StockItems().Find("000010");
  const TStockItemPtr kosdaq = StockItems().Find("200010");
  ASSERT_TRUE(kospi && kosdaq);
  EXPECT_EQ(kospi->StockData().MT, Data::Types::TMarketType::mtKOSPI);
  EXPECT_EQ(kosdaq->StockData().MT, Data::Types::TMarketType::mtKOSDAQ);
  EXPECT_FALSE(kospi->StockName().empty());
  EXPECT_GT(kospi->StockData().SP, 0);

  ASSERT_TRUE(WaitFor([&] { return ticked.size() >= 10 && *pushes > 0; }));
  for (const std::string& code : ticked) EXPECT_TRUE(StockItems().Find(code)) << code;
}

TEST(DemoServerData, TheSameSeedGivesTheSameMaster) {
  using tavu_testing::DemoAppServer;
  const std::string first = DemoAppServer::StockMasterFrame(7);
  EXPECT_EQ(first, DemoAppServer::StockMasterFrame(7));
  EXPECT_NE(first, DemoAppServer::StockMasterFrame(8));
  // Korean names.
  EXPECT_NE(first.find("전자"), std::string::npos);
}

}  // namespace
