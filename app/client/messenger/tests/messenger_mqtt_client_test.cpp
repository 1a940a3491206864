/*
 * Exercises the messenger's MQTT client against a real broker, with the client as both publisher
 * and receiver. Published frames come back through its own subscriptions, change the message store
 * or the push items, and are announced as in-process messages, which the fixture records as text
 * in one list. PublishAll ends each batch with a marker frame, so a test can check the results,
 * including ignored frames, once the marker has returned.
 */
#include "app/client/messenger/messenger_mqtt_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/client/messenger/messenger_messages.h"
#include "app/client/messenger/messenger_msg_items_core.h"
#include "app/client/mqtt_cmd_client.h"
#include "app/client/server_settings.h"
#include "app/client/tests/mqtt_test_support.h"
#include "app/foundation/data/shared_data_items.h"
#include "platform/singletons.h"

namespace Items = Shared::Data::Items;

namespace {

// The messenger's MQTT client against a real broker; it publishes to its own subscriptions.
class MessengerMQTTClientTest : public mqtt_test::MqttTest {
 protected:
  void SetUp() override {
    // Comes before anything is built and again as the last step of TearDown, so that shared
    // objects filled by one test are not found by the next.
    platform::ResetForTesting();
    MqttTest::SetUp();
    client_ = std::make_unique<TMessengerMQTTClient>(&vloop_.Loop());
    // The client takes its broker address from the server settings when it is built, so the test
    // broker's address has to be set afterwards and before connecting.
    client_->MQTTClient().SetServerHost("127.0.0.1");
    client_->MQTTClient().SetServerPort(broker_.Port());
    // All three kinds of message go into one list, so the tests check the order across kinds as
    // well.
    Listen<TMsgMessengerMsgAdded>([this](const TMsgMessengerMsgAdded& m) {
      events_.push_back("added " + m.Value1 + " " + std::to_string(m.Value2.InfoData.MsgId));
    });
    Listen<TMsgMessengerMsgDelete>([this](const TMsgMessengerMsgDelete& m) {
      events_.push_back("deleted " + std::to_string(m.Value().MsgId));
    });
    Listen<TMsgMessengerClearCache>(
        [this](const TMsgMessengerClearCache&) { events_.push_back("clear cache"); });
  }
  void TearDown() override {
    // The client ends before its listeners are removed; these capture this and must not stay in
    // the default manager.
    client_.reset();
    for (const auto& [type, id] : subscriptions_) {
      platform::TMessageManager::DefaultManager().Unsubscribe(type, id);
    }
    MqttTest::TearDown();
    platform::ResetForTesting();
  }

  template <class M>
  void Listen(std::function<void(const M&)> listener) {
    const auto id = platform::TMessageManager::DefaultManager().Subscribe<M>(
        [listener](const void*, const M& message) { listener(message); });
    subscriptions_.emplace_back(typeid(M), id);
  }

  bool Connect() {
    client_->SetActive(true);
    return WaitFor([&] { return client_->IsConnected(); });
  }
  // Publishes the frames on the topic, then a 2114 marker; true once the marker came back.
  bool PublishAll(const std::string& topic, const std::vector<std::string>& frames) {
    // The frames and the marker use the same topic on one connection, so the marker comes back
    // last. It shows up as "clear cache", which is removed again to leave only the events of the
    // given frames. With no frames the call just proves that the topic delivers.
    for (const std::string& frame : frames) client_->MQTTClient().Publish(topic, frame);
    client_->MQTTClient().Publish(topic, R"([3,"mark",2114,[]])");
    const bool arrived =
        WaitFor([&] { return !events_.empty() && events_.back() == "clear cache"; });
    if (arrived) events_.pop_back();
    return arrived;
  }

  std::unique_ptr<TMessengerMQTTClient> client_;
  std::vector<std::string> events_;
  std::vector<std::pair<std::type_index, platform::TMessageManager::SubscriptionId>> subscriptions_;
};

TEST_F(MessengerMQTTClientTest, EveryConnectSubscribesTheFiveTopics) {
  ASSERT_TRUE(Connect());
  EXPECT_EQ(client_->MQTTClient().Name(), "MessengerMQ");
  const std::vector<std::string> topics = {"/msg/root/#", "/scx/", "/tpx/", "/psx/", "ls/#"};
  for (const std::string& topic : topics) EXPECT_TRUE(client_->MQTTClient().IsSubscribed(topic));

  // The restart drops the connection. The watchdog interval then passes on the virtual clock, and
  // the client has to reconnect and subscribe anew by itself.
  broker_.Restart();
  ASSERT_TRUE(WaitDisconnected(client_->MQTTClient()));
  Advance(std::chrono::milliseconds(TMQTTClientBase::kWatchDogIntervalMs));
  ASSERT_TRUE(WaitFor([&] { return client_->IsConnected(); }));
  EXPECT_TRUE(PublishAll("ls/E1", {}));  // a wildcard topic of the new connection delivers
  for (const std::string& topic : topics) EXPECT_TRUE(client_->MQTTClient().IsSubscribed(topic));
}

TEST_F(MessengerMQTTClientTest, PushedMessagesAndDeletionsReachTheStoreAndAreAnnounced) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(PublishAll(
      "/msg/root/CP1",
      {
          R"([3,"CH-E1",2101,[[5,"2026-12-16T01:02:03.000Z","CP1","E1",1],["t",0,"","b"],[],[]]])",
          R"([3,"CH-E1",2101,[[6,"2026-12-16T01:02:04.000Z","CP1","E1",1],["u",0,"","c"],[],[]]])",
          R"([3,"CH-E1",2112,["CP1","E1",5]])",
          R"([3,"CH-E1",2101])",           // no data array: ignored
          R"([3,"CH-E1",2101,"text"])",    // data that is no array: ignored
      }));
  // Five frames give three events: the two without a usable data array leave no trace. The
  // announced name is the frame's second element, not the channel id in the data.
  EXPECT_EQ(events_, (std::vector<std::string>{"added CH-E1 5", "added CH-E1 6", "deleted 5"}));
  const auto stored = MessengerMsgItemsCore().GetMsgArray("CP1", "E1", true);
  // Message 5 was added and then deleted, so only 6 remains in the store.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].InfoData.MsgId, 6);
  EXPECT_EQ(LogCount("ProcessMsgDeleteResp|[\"CP1\",\"E1\",5]"), 1u);
}

TEST_F(MessengerMQTTClientTest, ExtendedPublishesAddUpdateOrRemoveByLParam) {
  ASSERT_TRUE(Connect());
  // Builds a 2152 frame whose next-to-last element is the lParam under test. The 7 that ends the
  // data array becomes the item's key "7".
  const auto push = [](int lParam, const char* title) {
    return std::string(R"([3,"/psx/",2152,[46000.5,"G1","그룹",")") + title +
           R"(","본문",7],0,)" + std::to_string(lParam) + R"(,""])";
  };
  // An lParam of 1 adds the item, 0 updates it and 2 removes it. The 3 in between must change
  // nothing, so the title stays as the update left it.
  ASSERT_TRUE(PublishAll("/psx/", {push(1, "첫째")}));
  ASSERT_NE(Items::PushExItems().Item("7"), nullptr);
  EXPECT_EQ(Items::PushExItems().Item("7")->Data().Title, "첫째");

  ASSERT_TRUE(PublishAll("/psx/", {push(0, "둘째")}));
  EXPECT_EQ(Items::PushExItems().Item("7")->Data().Title, "둘째");
  ASSERT_TRUE(PublishAll("/psx/", {push(3, "셋째")}));
  EXPECT_EQ(Items::PushExItems().Item("7")->Data().Title, "둘째");
  ASSERT_TRUE(PublishAll("/psx/", {push(2, "둘째")}));
  EXPECT_EQ(Items::PushExItems().Item("7"), nullptr);
  // These frames touch only the push items; no message, deletion or cache event may come of them.
  EXPECT_TRUE(events_.empty());
}

// The messenger's broker is the one of the settings' "Server" object, not a built-in port.
TEST_F(MessengerMQTTClientTest, ConnectsToTheBrokerOfTheServerSettings) {
  const TServerSettings saved = ServerSettings();
  ServerSettings().Host = "127.0.0.1";
  ServerSettings().MQTTPort = broker_.Port();
  TMessengerMQTTClient client(&vloop_.Loop());
  // The settings are restored before the checks, so these pass only if the client copied host and
  // port when it was built.
  ServerSettings() = saved;
  EXPECT_EQ(client.MQTTClient().ServerHost(), "127.0.0.1");
  EXPECT_EQ(client.MQTTClient().ServerPort(), broker_.Port());
  client.SetActive(true);
  EXPECT_TRUE(WaitFor([&] { return client.IsConnected(); }));
  client.SetActive(false);
}

TEST_F(MessengerMQTTClientTest, SubscriptionsOfTheCallersNeedAConnection) {
  // Without a connection the call leaves the topic unsubscribed, so the caller subscribes again
  // once connected.
  client_->Subscribe("ls/E9");
  EXPECT_FALSE(client_->MQTTClient().IsSubscribed("ls/E9"));
  ASSERT_TRUE(Connect());
  client_->Subscribe("ls/E9");
  EXPECT_TRUE(client_->MQTTClient().IsSubscribed("ls/E9"));
  client_->Unsubscribe("ls/E9");
  EXPECT_FALSE(client_->MQTTClient().IsSubscribed("ls/E9"));
  client_->SetActive(false);
  EXPECT_FALSE(client_->Active());
}

}  // namespace
