/*
 * Checks the two MQTT accounts built on the common base: how each reads the JSON array frames that
 * arrive, which topics its subscribe calls stand for and what it sends. The first number of a
 * frame decides its way, with 3 for a channel publish and other numbers for commands. A client
 * subscribes to a topic and publishes on it itself, and its handlers write what they were given
 * into one event list. A marker command sent last shows that everything before it has been
 * handled, so a dropped frame shows as a gap in that list.
 */
#include "app/client/mqtt_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/client/mqtt_cmd_client.h"
#include "app/client/tests/mqtt_test_support.h"
#include "app/foundation/data/login_push_types.h"
#include "platform/message_manager.h"

namespace {

using namespace std::chrono_literals;

// A client under test that publishes to itself (the broker delivers a client's own publishes to
// its subscriptions): one connection a test keeps the library's threads quick to connect.
class MqttClientsTest : public mqtt_test::MqttTest {
 protected:
  // One test switches the fast channel on. Putting it back here keeps that choice from reaching
  // the next test, even when the test ended early.
  void TearDown() override {
    SetFastChannel(false);
    MqttTest::TearDown();
  }

  template <class Client>
  std::unique_ptr<Client> Connected() {
    auto client = MakeClient<Client>();
    client->SetActive(true);
    // ASSERT cannot be used in a function that returns a value, so the caller gets the client even
    // when the wait has failed.
    EXPECT_TRUE(WaitConnected(*client));
    return client;
  }

  // Publishes the payloads, then a marker command; waits until the marker came through.
  void PublishAll(TMQTTClientBase& client, const std::string& topic,
                  const std::vector<std::string>& payloads) {
    // The topic must be subscribed already, and the test's command handler must write "cmd 999 []"
    // for the marker, or the wait runs out.
    for (const std::string& payload : payloads) client.Publish(topic, payload);
    client.Publish(topic, "[999,[]]");
    EXPECT_TRUE(WaitFor([&] { return !events_.empty() && events_.back() == "cmd 999 []"; }));
    // Takes the marker off again, so that tests compare only the events of their own payloads.
    events_.pop_back();
  }

  std::vector<std::string> events_;
};

TEST_F(MqttClientsTest, DataAccountHandsChannelPublishesAndCommandsOnAndDropsTheRest) {
  auto client = Connected<TMQTTClient>();
  EXPECT_EQ(client->Name(), "MainMQ");
  client->SetOnProcessCmd([&](const std::string& topic, const std::string&, const TJsonArray& data,
                              int cmd, const TJsonArray& frame) {
    // The handlers are given an empty topic, although the frames came in on "CS".
    EXPECT_EQ(topic, "");
    // data is the second element of the frame: [2,[5]] gives command 2 and [5].
    EXPECT_EQ(frame[1], data);
    events_.push_back("cmd " + std::to_string(cmd) + " " + data.dump());
  });
  client->SetOnProcessChannelPublish([&](const std::string& topic, const std::string& text,
                                         const TJsonArray& data, int dataCmd,
                                         const std::string& channelId, const TJsonArray& frame) {
    EXPECT_EQ(topic, "");
    EXPECT_EQ(TJsonArray::parse(text), frame);
    events_.push_back("publish " + channelId + " " + std::to_string(dataCmd) + " " + data.dump());
  });
  client->SendChannelSubscribe("CS");
  ASSERT_TRUE(client->IsSubscribed("CS"));

  // Nine payloads lead to three events. A 0 in front is not handed on as a command, and one blank
  // before the bracket is enough for a frame to be passed over.
  PublishAll(*client, "CS", {
                       R"([3,"CS",24,[0,"005930",[1]]])",
                       R"([330,[]])",
                       R"([1,"CS",0,[]])",     // command 1 whose data is no array
                       R"( [330,[]])",         // blank before the bracket
                       R"([3,"CS",24])",       // a publish needs four elements
                       R"({"c":1})",           // no array
                       R"([330,])",            // does not parse
                       R"([2,[5]])",           // 1 and 2 are commands here
                       R"([0,[]])",
                   });
  EXPECT_EQ(events_, (std::vector<std::string>{"publish CS 24 [0,\"005930\",[1]]", "cmd 330 []",
                                               "cmd 2 [5]"}));
  // Each of these patterns is found once although six frames were dropped, so a dropped frame does
  // not always leave such a line.
  EXPECT_EQ(LogCount("Exception:TMQTTClient.ProcessProtocolJA|"), 1u);
  EXPECT_EQ(LogCount("Exception:TMQTTClient.DoMessage|Outer|"), 1u);
}

TEST_F(MqttClientsTest, DataAccountAnnouncesEveryAcknowledgementAndDisconnect) {
  int connected = 0;
  int disconnected = 0;
  auto& manager = platform::TMessageManager::DefaultManager();
  const auto onConnected = manager.Subscribe<TMsgPubSubClientConnected>(
      [&](const void*, const TMsgPubSubClientConnected&) { ++connected; });
  const auto onDisconnected = manager.Subscribe<TMsgPubSubClientDisconnected>(
      [&](const void*, const TMsgPubSubClientDisconnected&) { ++disconnected; });

  auto refused = MakeClient<TMQTTClient>();
  refused->SetPassword("wrong-pw");
  refused->SetActive(true);
  // The refusal counts too: the message says that an acknowledgement came, not that the client is
  // connected.
  EXPECT_TRUE(WaitFor([&] { return connected == 1; }));
  EXPECT_FALSE(refused->IsConnected());
  // Destroyed here so that the counts from now on come from the second client alone.
  refused.reset();

  auto client = Connected<TMQTTClient>();
  EXPECT_EQ(connected, 2);
  client->SetActive(false);
  EXPECT_TRUE(WaitFor([&] { return disconnected == 1; }));

  // The handlers hold references to the local counters and must be gone before the function
  // returns. The checks above are EXPECTs, so a failure still gets here.
  manager.Unsubscribe<TMsgPubSubClientConnected>(onConnected);
  manager.Unsubscribe<TMsgPubSubClientDisconnected>(onDisconnected);
}

TEST_F(MqttClientsTest, ChannelRequestsWhileInactiveOrDisconnectedAreNotRemembered) {
  auto client = MakeClient<TMQTTClient>();
  client->SendChannelSubscribe("CS");
  client->SendChannelSubscribeRealtimeStock("005930");
  client->SetActive(true);
  ASSERT_TRUE(WaitConnected(*client));
  // Neither request may turn up once the connection is there; the caller has to ask again after
  // connecting.
  EXPECT_TRUE(client->SubscribedTopics().empty());
}

TEST_F(MqttClientsTest, ChannelOperationsSubscribeTheChannelIdsOfTheStock) {
  auto client = Connected<TMQTTClient>();
  // Pairs the two operations, as pointers to member functions, with the topic both must use. A
  // null unsubscribe means that only the subscribe is checked.
  struct Case {
    void (TMQTTClient::*subscribe)(std::string_view);
    void (TMQTTClient::*unsubscribe)(std::string_view);
    const char* topic;
  };
  // The separator is part of the topic and differs by kind: a bar in "RS|005930", a slash in
  // "SP/005930". A mix-up would subscribe to a topic of another name without an error.
  const Case kCases[] = {
      {&TMQTTClient::SendChannelSubscribeRealtimeStock,
       &TMQTTClient::SendChannelUnSubscribeRealtimeStock, "RS|005930"},
      {&TMQTTClient::SendChannelSubscribeCheDataFast,
       &TMQTTClient::SendChannelUnSubscribeCheDataFast, "FC|005930"},
      {&TMQTTClient::SendChannelSubscribeCheDataSlow, nullptr, "SC|005930"},
      {&TMQTTClient::SendChannelSubscribeDayMAItemChange,
       &TMQTTClient::SendChannelUnSubscribeDayMAItemChange, "DA|005930"},
      {&TMQTTClient::SendChannelSubscribeNewHighPriceData,
       &TMQTTClient::SendChannelUnSubscribeNewHighPriceData, "NH|005930"},
      {&TMQTTClient::SendChannelSubscribePrevDayCandle,
       &TMQTTClient::SendChannelUnSubscribePrevDayCandle, "PC|005930"},
      {&TMQTTClient::SendChannelSubscribeSPDetail, &TMQTTClient::SendChannelUnSubscribeSPDetail,
       "SP/005930"},
      {&TMQTTClient::SendChannelSubscribeDailySP, &TMQTTClient::SendChannelUnSubscribeDailySP,
       "SD/005930"},
      {&TMQTTClient::SendChannelSubscribeExtChart, &TMQTTClient::SendChannelUnSubscribeExtChart,
       "ECH/005930"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.topic);
    (client.get()->*c.subscribe)("005930");
    EXPECT_TRUE(client->IsSubscribed(c.topic));
    if (c.unsubscribe == nullptr) continue;
    (client.get()->*c.unsubscribe)("005930");
    EXPECT_FALSE(client->IsSubscribed(c.topic));
  }

  client->SendChannelSubscribeUserId("u01", "PC");
  client->SendChannelSubscribeTimeAlarm();
  // The topic joins the user id and the second argument with an underscore: "u01" and "PC" give
  // "UID|u01_PC".
  EXPECT_TRUE(client->IsSubscribed("UID|u01_PC"));
  EXPECT_TRUE(client->IsSubscribed("/time/alarm/"));
  client->SendChannelUnSubscribeTimeAlarm();
  EXPECT_FALSE(client->IsSubscribed("/time/alarm/"));

  client->SubscribeSimpleSise();
  client->SubscribeSimpleRealtimeStock();
  client->SubscribeSimpleNewHighPriceData();
  client->SubscribeSimplePrevDayCandle();
  client->SubscribeSimpleDayMA();
  for (const char* topic : {"smpl/sise", "smpl/rs", "smpl/nh", "smpl/pc", "smpl/da"}) {
    EXPECT_TRUE(client->IsSubscribed(topic)) << topic;
  }
}

TEST_F(MqttClientsTest, FastChannelChoosesTheTickChannels) {
  struct Case {
    bool fast;
    const char* stockTicks;
    const char* allTicks;
    const char* sise;
  };
  const Case kCases[] = {{false, "SC|005930", "SC", "/sise/slow/"},
                         {true, "FC|005930", "FC", "/sise/fast/"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fast);
    auto client = Connected<TMQTTClient>();
    // Set only after the connection is up: the choice is made when a subscribe is called. In the
    // second round the client connects while the setting is still false and must use the fast
    // topics all the same.
    SetFastChannel(c.fast);
    client->SendChannelSubscribeCheData("005930");
    client->SendChannelSubscribeCheDataAll();
    client->SendChannelSubscribeRealtimeSise();
    // The expected order is that of the text and not of the calls: "/sise/slow/", then "SC", then
    // "SC|005930".
    EXPECT_EQ(client->SubscribedTopics(),
              (std::vector<std::string>{c.sise, c.allTicks, c.stockTicks}));
    client->SendChannelUnSubscribeRealtimeSise();
    EXPECT_FALSE(client->IsSubscribed(c.sise));
  }
}

TEST_F(MqttClientsTest, CommandAccountReadsExtendedFramesAndDropsFiveOrSixElements) {
  auto client = Connected<TMQTTCmdClient>();
  EXPECT_EQ(client->Name(), "MessengerMQ");
  // Here the data is the last argument, after cmd, while the data account's handler gets it before
  // cmd. Both arrays have the same type, so the compiler does not notice a mix-up.
  client->SetOnProcessCmd([&](const std::string& topic, const std::string&, const TJsonArray&,
                              int cmd, const TJsonArray& data) {
    EXPECT_EQ(topic, "");
    events_.push_back("cmd " + std::to_string(cmd) + " " + data.dump());
  });
  // The channel id comes before dataCmd here, the other way round from the data account's handler.
  client->SetOnProcessChannelPublish([&](const std::string& topic, const std::string&,
                                         const TJsonArray&, const std::string& channelId,
                                         int dataCmd, const TJsonArray& data) {
    EXPECT_EQ(topic, "");
    events_.push_back("publish " + channelId + " " + std::to_string(dataCmd) + " " + data.dump());
  });
  client->SetOnChannelPublishEx([&](const std::string& topic, const std::string&,
                                    const TJsonArray&, const std::string& channelId, int dataCmd,
                                    const TJsonArray& data, int wParam, int lParam,
                                    const std::string& paramText) {
    EXPECT_EQ(topic, "");
    events_.push_back("ex " + channelId + " " + std::to_string(dataCmd) + " " + data.dump() + " " +
                      std::to_string(wParam) + " " + std::to_string(lParam) + " " + paramText);
  });
  client->Subscribe("msg/ch");

  // The number of elements decides: four make a plain publish, seven or more an extended one, and
  // five or six are dropped. The eighth element "extra" is ignored. Of the eight frames five lead
  // to events.
  PublishAll(*client, "msg/ch", {
                           R"([3,"CH",5,[1],7,8,"p"])",
                           R"([3,"CH",5,[1]])",
                           R"([3,"CH",5,[1],7])",
                           R"([3,"CH",5,[1],7,8])",
                           R"([3,"CH",5,[1],7,8,"q","extra"])",
                           R"([2001,[1]])",
                           R"([1,[2]])",
                           R"([2001,"x"])",  // data that is no array
                       });
  EXPECT_EQ(events_, (std::vector<std::string>{
                         "ex CH 5 [1] 7 8 p", "publish CH 5 [1]", "ex CH 5 [1] 7 8 q",
                         "cmd 2001 [1]", "cmd 1 [2]"}));
  EXPECT_EQ(LogCount("Exception:TMQTTCmdClient.ProcessProtocolJA|"), 1u);
}

TEST_F(MqttClientsTest, CommandAccountSendsFramesOnTheTopicOrItsDefaultTopic) {
  // Not made with Connected(), since the first send has to happen while the client is offline.
  auto client = MakeClient<TMQTTCmdClient>();
  client->SetUserId("u1");
  client->SetDefaultTopic("msg/default");
  std::vector<std::string> sent;
  // Records the text as it was sent, so nothing has to be subscribed or waited for before the
  // comparison.
  client->SetOnAfterPublish([&](TMQTTClientBase&, const std::string& topic,
                                const std::string& text) { sent.push_back(topic + " " + text); });
  client->SendCmd(2001, nullptr);  // not connected: dropped
  client->SetActive(true);
  ASSERT_TRUE(WaitConnected(*client));

  const TJsonArray data = TJsonArray::parse(R"([1,"a"])");
  client->SendCmd(2001, &data);
  // Missing data is sent as [], the user id follows as third element, and the topic given here
  // takes the place of the default one.
  client->SendCmd(2002, nullptr, "msg/other");
  // A finished text goes out unchanged, without the user id.
  client->SendCmd(R"([2003,[]])");
  // A default-built TJsonArray is null and not an empty array, unlike the [] sent for missing
  // data.
  const TJsonArray none;
  client->SendCmd(&none);  // a null frame sends nothing
  // "msg/ch" is used twice: as the topic and as the channel id inside the frame.
  client->SendChannelPublishEx("msg/ch", 5, &data, 7, 8, "p");
  EXPECT_EQ(sent, (std::vector<std::string>{
                      R"(msg/default [2001,[1,"a"],"u1"])",
                      R"(msg/other [2002,[],"u1"])",
                      R"(msg/default [2003,[]])",
                      R"(msg/ch [3,"msg/ch",5,[1,"a"],7,8,"p"])",
                  }));
}

TEST_F(MqttClientsTest, CommandAccountTellsConnectAndDisconnectWithTheReason) {
  auto client = MakeClient<TMQTTCmdClient>();
  client->SetOnClientConnect([&](TMQTTCmdClient&, int code, const std::string& name) {
    events_.push_back("connect " + std::to_string(code) + " " + name);
  });
  client->SetOnClientDisconnect([&](TMQTTCmdClient&, int code, const std::string& name) {
    events_.push_back("disconnect " + std::to_string(code) + " " + name);
  });
  client->SetActive(true);
  ASSERT_TRUE(WaitConnected(*client));
  client->SetActive(false);
  // The list is compared only after the disconnect has been waited for, as its event may come
  // later than the call that asked for it.
  ASSERT_TRUE(WaitDisconnected(*client));
  // The code is 0 both times, so only the name tells the two reasons apart.
  EXPECT_EQ(events_,
            (std::vector<std::string>{"connect 0 SUCCESS", "disconnect 0 Normal disconnection"}));
}

}  // namespace
