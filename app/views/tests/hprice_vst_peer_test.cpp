// The new-high lists against the loopback application server and a real MQTT broker: each list
// asks for its two collections when it is created and again whenever the data MQTT client
// connects.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/client/client_core.h"
#include "app/client/mqtt_client.h"
#include "app/client/proto_client.h"
#include "app/views/designs/rank_list_designs.h"
#include "app/views/hprice_vst.h"
#include "app/views/tests/rank_lists_test_support.h"
#include "testing/mosquitto_broker.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/run_until.h"

namespace {

using namespace std::chrono_literals;
using Data::Items::THPricePeriodType;
using platform::qt::TVirtualStringTree;

// The data server's request of a whole list: [190, [DataId, MaxCount]].
std::string RequestOf(int dataId) { return "[190,[" + std::to_string(dataId) + ",0]]"; }

// Brings up both connections before a test body runs. A list asks again when the MQTT client
// connects, so a list created earlier would send a second request and break the exact counts.
class HPriceVSTPeerTest : public rank_lists_test::RankListsTest {
 protected:
  // The broker gets the same credentials the client signs in with. They are read from account_,
  // which must therefore be declared before broker_.
  HPriceVSTPeerTest()
      : account_(TMQTTAccountSettings::Defaults()), broker_(account_.UserName, account_.Password) {}

  void SetUp() override {
    ASSERT_TRUE(server_.IsRunning());
    ASSERT_TRUE(broker_.Start()) << broker_.Error();
    TWSClient& ws = ProtoClient().WSClient();
    ws.SetServerHost("127.0.0.1");
    ws.SetServerPort(server_.Port());
    ws.SetURLParameterText(TClientCore::kURLParameterText);
    ProtoClient().SetActive(true);
    ASSERT_TRUE(WaitFor([] { return ProtoClient().IsConnected(); }));
    TMQTTClient& mqtt = MQTTClient();
    mqtt.SetServerHost("127.0.0.1");
    mqtt.SetServerPort(broker_.Port());
    mqtt.SetUserName(account_.UserName);
    mqtt.SetPassword(account_.Password);
    mqtt.SetActive(true);
    ASSERT_TRUE(WaitFor([&] { return mqtt.IsConnected(); }));
  }

  // Both clients are reached through free functions and outlive the fixture, so they are switched
  // off before the server and the broker are destroyed.
  void TearDown() override {
    MQTTClient().SetActive(false);
    ProtoClient().SetActive(false);
  }

  template <class Condition>
  bool WaitFor(Condition&& condition) {
    return tavu_testing::RunUntil(loop_.Loop(), std::forward<Condition>(condition));
  }
  // Compares whole frames as text, for example [190,[116,0]], so a request with another count
  // would not be found.
  size_t Requests(int dataId) const {
    const std::vector<std::string> frames = server_.Frames();
    return static_cast<size_t>(std::count(frames.begin(), frames.end(), RequestOf(dataId)));
  }
  // Waits for at least this many requests; the exact comparison after it catches duplicates.
  bool WaitRequests(const std::vector<int>& dataIds, size_t count) {
    return WaitFor([&] {
      return std::all_of(dataIds.begin(), dataIds.end(),
                         [&](int dataId) { return Requests(dataId) >= count; });
    });
  }

  TMQTTAccountSettings account_;
  tavu_testing::LoopbackAppServer server_;
  tavu_testing::MosquittoBroker broker_;
};

TEST_F(HPriceVSTPeerTest, EveryListAsksForItsCollectionsAtCreationAndAfterEachBrokerConnection) {
  // Three lists with two collections make six ids.
  const std::vector<int> kDataIds = {116, 117, 114, 115, 110, 111};
  // Declared before the lists, which hold pointers to the trees and must be destroyed first.
  TVirtualStringTree trees[3];
  std::vector<std::unique_ptr<THPriceVST>> lists;
  const THPricePeriodType kPeriods[] = {THPricePeriodType::hpW260, THPricePeriodType::hpW52,
                                        THPricePeriodType::hpW26};
  for (int i = 0; i < 3; ++i) {
    DesignHPriceVST(trees[i]);
    lists.push_back(std::make_unique<THPriceVST>(&trees[i], kPeriods[i]));
  }
  ASSERT_TRUE(WaitRequests(kDataIds, 1));
  for (int dataId : kDataIds) EXPECT_EQ(Requests(dataId), 1u) << dataId;

  broker_.Stop();
  ASSERT_TRUE(WaitFor([] { return !MQTTClient().IsConnected(); }));
  // The client's port is not set again, so the reconnection relies on the broker coming back on
  // the same one.
  ASSERT_TRUE(broker_.Start()) << broker_.Error();
  // The retry depends on the test clock, so time is moved on in steps of 5 s, up to 50 s. The
  // result of the inner wait is ignored because the loop condition checks the connection again.
  for (int i = 0; i < 10 && !MQTTClient().IsConnected(); ++i) {
    Advance(5s);
    WaitFor([] { return MQTTClient().IsConnected(); });
  }
  ASSERT_TRUE(MQTTClient().IsConnected());
  // Two in total: one from creation and one from the reconnection.
  ASSERT_TRUE(WaitRequests(kDataIds, 2));
  for (int dataId : kDataIds) EXPECT_EQ(Requests(dataId), 2u) << dataId;
}

}  // namespace
