/*
 * Checks how the MQTT client base connects, retries, keeps its subscriptions and counts the users
 * of a channel, against a broker that the tests stop and start. A recording subclass counts
 * callbacks and keeps the messages that arrive, while log lines bear witness to the timer ticks.
 * Whether the broker itself holds a subscription, and not just the client's table, is found by
 * publishing on the topic and seeing what comes back ahead of a marker. Retries hang on the
 * virtual clock, so a test sees the disconnect first, then advances five seconds and waits for the
 * connection.
 */
#include "app/client/mqtt_client_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/client/tests/mqtt_test_support.h"

namespace {

using namespace std::chrono_literals;

// Records the library events it sees, then lets the base handle them.
class RecordingClient : public TMQTTClientBase {
 public:
  // The callbacks are set here, so nothing is missed from the first activation on. OnPublish tells
  // of messages that arrive and OnAfterPublish of messages the client has sent, which is why they
  // fill different lists.
  explicit RecordingClient(platform::MessageLoop* loop) : TMQTTClientBase(loop) {
    SetName("TestMQ");
    SetOnPublish([this](const std::string& topic, const std::string& text) {
      received.emplace_back(topic, text);
    });
    SetOnConnect([this](TMQTTClientBase&) { ++connects; });
    SetOnDisconnect([this](TMQTTClientBase&) { ++disconnects; });
    SetOnAfterPublish([this](TMQTTClientBase&, const std::string& topic, const std::string&) {
      published.push_back(topic);
    });
  }

  // Looks for the exact pair anywhere in the list; neither its position nor a repeat matters.
  bool Received(const std::string& topic, const std::string& text) const {
    return std::find(received.begin(), received.end(), std::make_pair(topic, text)) !=
           received.end();
  }

  std::vector<int> connAcks;  // reason codes, in order
  // Counts accepted connections only: a refused attempt adds to connAcks and leaves this as it is.
  int connects = 0;
  int disconnects = 0;
  std::vector<std::pair<std::string, std::string>> received;
  std::vector<std::string> published;

 protected:
  // Refusals come through here as well, with a code other than 0, so connAcks grows by one for
  // each acknowledgement.
  void DoMQTTConnect(int reasonCode, const std::string& reasonName) override {
    connAcks.push_back(reasonCode);
    TMQTTClientBase::DoMQTTConnect(reasonCode, reasonName);
  }
};

class MqttClientBaseTest : public mqtt_test::MqttTest {
 protected:
  void SetUp() override {
    MqttTest::SetUp();
    client_ = MakeClient<RecordingClient>();
  }
  // The client goes first, before the base fixture tears down what it runs on.
  void TearDown() override {
    client_.reset();
    MqttTest::TearDown();
  }

  bool Connect() {
    client_->SetActive(true);
    return WaitConnected(*client_);
  }

  // The topics of `topics` on which the broker delivers to the client now: a probe is published
  // on each, then a marker; the broker keeps the order, so what has not come with the marker is
  // not subscribed.
  std::set<std::string> Delivering(const std::vector<std::string>& topics) {
    // The running number makes the texts of each call unique, so a late probe of an earlier call
    // is not taken for an answer to this one.
    const std::string marker = "marker " + std::to_string(++probes_);
    // This puts the marker topic into the client's table too, so a test that looks at
    // SubscribedTopics() does so before calling this.
    client_->Subscribe(kMarkerTopic);
    const size_t from = client_->received.size();
    for (const std::string& topic : topics) client_->Publish(topic, "probe " + marker);
    client_->Publish(kMarkerTopic, marker);
    EXPECT_TRUE(WaitFor([&] { return client_->Received(kMarkerTopic, marker); }));
    std::set<std::string> delivering;
    // Scans only what came in since the call began. The marker's own text does not start with
    // "probe " and is passed over, and a probe delivered twice counts once in the set.
    for (size_t i = from; i < client_->received.size(); ++i) {
      if (client_->received[i].second == "probe " + marker) {
        delivering.insert(client_->received[i].first);
      }
    }
    return delivering;
  }

  // The broker goes away and the client notices.
  void LoseBroker() {
    broker_.Stop();
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(WaitDisconnected(*client_));
  }

  static constexpr char kMarkerTopic[] = "test/marker";
  std::unique_ptr<RecordingClient> client_;
  int probes_ = 0;
};

TEST(MQTTClientBaseRules, ConnAckSucceedsWithCodeZeroOrTheNameSuccessInAnyCase) {
  struct Case {
    int code;
    const char* name;
    bool success;
  };
  // Either condition is enough: code 0 wins whatever the name says, and the name wins even over
  // code 135. The name has to match as a whole, so "Successful" and "Success " with its trailing
  // blank do not count.
  const Case kCases[] = {
      {0, "", true},          {0, "Not authorized", true}, {0, "SUCCESS", true},
      {135, "Success", true}, {2, "sUcCeSs", true},        {135, "Not authorized", false},
      {134, "", false},       {1, "Successful", false},    {-1, "Success ", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + c.name);
    EXPECT_EQ(TMQTTClientBase::IsConnAckSuccess(c.code, c.name), c.success);
  }
}

TEST(MQTTClientBaseRules, ClientIdIsTwentyThreeUpperCaseHexDigitsNewEachTime) {
  const std::string first = TMQTTClientBase::NewClientId();
  const std::string second = TMQTTClientBase::NewClientId();
  for (const std::string& id : {first, second}) {
    SCOPED_TRACE(id);
    // 23 characters is a length that every MQTT 3.1.1 broker has to accept.
    ASSERT_EQ(id.size(), 23u);
    // The cast is needed because isdigit is undefined for a negative char. Lower-case hex digits
    // fail the check.
    EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) {
      return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F');
    }));
  }
  EXPECT_NE(first, second);
}

TEST(MQTTClientBaseRules, TheAccountDefaultsToTheBrokerPortUserAndAnEightCharacterPassword) {
  const TMQTTAccountSettings account = TMQTTAccountSettings::Defaults();
  EXPECT_EQ(account.ServerPort, 8082);
  EXPECT_EQ(account.UserName, "tavu");
  EXPECT_EQ(account.Password.size(), 8u);
}

TEST_F(MqttClientBaseTest, ConnectsWithTheAccountOnceAndLogsTheSuccess) {
  client_->SetActive(true);
  // Activating an active client must change nothing: one acknowledgement and one connect are
  // expected below.
  client_->SetActive(true);
  ASSERT_TRUE(WaitConnected(*client_));
  EXPECT_EQ(client_->connAcks, std::vector<int>{0});
  EXPECT_EQ(client_->connects, 1);
  EXPECT_FALSE(client_->WatchDogEnabled());
  EXPECT_EQ(LogCount("MQ_EX:[TMQTTClientBase][TestMQ] ======>Connect|Success|ServerHost=127.0.0.1|"
                     "ServerPort=" +
                     std::to_string(broker_.Port()) + "|ReasonCode=0|"),
            1u);
}

TEST_F(MqttClientBaseTest, AWrongPasswordIsRefusedClearlyAndRetriedEveryFiveSeconds) {
  client_->SetPassword("wrong-pw");
  client_->SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return client_->connAcks.size() == 1; }));
  EXPECT_EQ(client_->connAcks[0], 135);  // not authorized
  EXPECT_FALSE(client_->IsConnected());
  EXPECT_EQ(client_->connects, 0);
  // A refusal switches the watchdog on, and its ticks bring the next attempts.
  EXPECT_TRUE(client_->WatchDogEnabled());
  EXPECT_TRUE(WaitLogged("Connect|Refused|ServerHost=127.0.0.1"));
  EXPECT_EQ(LogCount("ReasonCode=135|ReasonName=Not authorized"), 1u);

  // A tick logs one line with Active=False and one with Active=True. At 4999 ms the first must
  // still be absent; at 5000 ms the second must be there.
  Advance(4999ms);
  EXPECT_EQ(LogCount("WatchDogTimer|Active=False|IsConnected=0"), 0u);
  Advance(1ms);
  EXPECT_EQ(LogCount("WatchDogTimer|Active=True|IsConnected=0"), 1u);
  ASSERT_TRUE(WaitFor([&] { return client_->connAcks.size() == 2; }));
  EXPECT_EQ(client_->connAcks[1], 135);

  // The account is taken at activation: with the right password the client gets in.
  client_->SetPassword(account_.Password);
  // Switched off first, since SetActive(true) on a client that is already active starts nothing
  // new.
  client_->SetActive(false);
  client_->SetActive(true);
  ASSERT_TRUE(WaitConnected(*client_));
  EXPECT_EQ(client_->connAcks.back(), 0);
}

TEST_F(MqttClientBaseTest, PublishReachesSubscribersAndAnEmptyTopicSendsNothing) {
  ASSERT_TRUE(Connect());
  client_->Subscribe("t/a");
  EXPECT_TRUE(client_->IsSubscribed("t/a"));
  // Comes before the real publish, so had it been sent or reported, it would show up in the lists
  // by the time "hello" is back.
  client_->Publish("", "lost");
  client_->Publish("t/a", "hello");
  ASSERT_TRUE(WaitFor([&] { return client_->Received("t/a", "hello"); }));
  EXPECT_EQ(client_->published, std::vector<std::string>{"t/a"});
  EXPECT_EQ(client_->received.size(), 1u);
}

TEST_F(MqttClientBaseTest, NothingIsRecordedOrSentWhileNotConnected) {
  // A plain subscription asked for while offline is dropped. A channel count taken offline, tested
  // further down, is kept and served at the connect.
  client_->Subscribe("t/early");
  client_->Publish("t/early", "early");
  EXPECT_FALSE(client_->IsSubscribed("t/early"));
  EXPECT_TRUE(client_->published.empty());

  ASSERT_TRUE(Connect());
  EXPECT_TRUE(client_->SubscribedTopics().empty());
  EXPECT_TRUE(Delivering({"t/early"}).empty());
}

TEST_F(MqttClientBaseTest, UnsubscribeForgetsTheTopicAndStopsItsDelivery) {
  ASSERT_TRUE(Connect());
  client_->Subscribe("t/a");
  client_->Subscribe("t/b");
  client_->UnSubscribe("t/a");
  EXPECT_FALSE(client_->IsSubscribed("t/a"));
  // t/b proves that the connection still delivers, so the absence of t/a is due to the
  // unsubscribe.
  EXPECT_EQ(Delivering({"t/a", "t/b"}), std::set<std::string>{"t/b"});
}

TEST_F(MqttClientBaseTest, ABurstOfPublishesIsWrittenInTimeAndKeepsTheConnection) {
  ASSERT_TRUE(Connect());
  std::string failures;
  // Both kinds of failure go into one string, so a single comparison with "" covers them.
  client_->SetOnError([&](TMQTTClientBase&, const std::string& error) { failures += error; });
  client_->SetOnException(
      [&](TMQTTClientBase&, const std::string& message) { failures += message; });
  client_->Subscribe("t/burst");
  constexpr int kBurst = 2000;
  for (int i = 0; i < kBurst; ++i) client_->Publish("t/burst", std::to_string(i));
  ASSERT_TRUE(WaitFor([&] { return client_->received.size() == size_t{kBurst}; }));
  // With 2000 messages received, the last one has to be "1999", which would not hold if the end of
  // the burst had been reordered.
  EXPECT_EQ(client_->received.back().second, std::to_string(kBurst - 1));
  // Written long before the time-out: the check finds nothing outstanding.
  Advance(10000ms);
  EXPECT_EQ(failures, "");
  EXPECT_TRUE(client_->IsConnected());
}

TEST_F(MqttClientBaseTest, AChannelStaysSubscribedUntilItsLastSubscriberLeaves) {
  ASSERT_TRUE(Connect());
  client_->AddChannelRefCount("ch/1");
  client_->AddChannelRefCount("ch/1");
  // Two adds and one removal leave a count of 1, so the broker goes on delivering. The next
  // removal reaches 0 and unsubscribes.
  client_->RemoveChannelRefCount("ch/1");
  EXPECT_EQ(client_->ChannelRefCount("ch/1"), 1);
  EXPECT_EQ(Delivering({"ch/1"}), std::set<std::string>{"ch/1"});

  client_->RemoveChannelRefCount("ch/1");
  EXPECT_FALSE(client_->IsSubscribed("ch/1"));
  EXPECT_TRUE(Delivering({"ch/1"}).empty());

  // One removal too many must leave the count at 0. At -1 the next add would only bring it back to
  // 0 and the new user would go without the channel.
  client_->RemoveChannelRefCount("ch/1");
  EXPECT_EQ(client_->ChannelRefCount("ch/1"), 0);
}

TEST_F(MqttClientBaseTest, TableAndCountsAreTakenAgainAfterABrokerRestart) {
  ASSERT_TRUE(Connect());
  client_->Subscribe("t/table");
  client_->AddChannelRefCount("ch/held");  // two windows hold the channel
  client_->AddChannelRefCount("ch/held");

  ASSERT_TRUE(broker_.Restart()) << broker_.Error();
  ASSERT_TRUE(WaitDisconnected(*client_));
  EXPECT_EQ(client_->disconnects, 1);
  // The counts belong to the client and outlive the connection.
  EXPECT_EQ(client_->ChannelRefCount("ch/held"), 2);
  Advance(5000ms);
  ASSERT_TRUE(WaitConnected(*client_));
  EXPECT_EQ(client_->connects, 2);
  EXPECT_EQ(Delivering({"t/table", "ch/held"}), (std::set<std::string>{"t/table", "ch/held"}));

  // One window lets go: the other still holds the channel.
  client_->RemoveChannelRefCount("ch/held");
  EXPECT_EQ(Delivering({"ch/held"}), std::set<std::string>{"ch/held"});
  client_->RemoveChannelRefCount("ch/held");
  EXPECT_TRUE(Delivering({"ch/held"}).empty());
}

// The count is taken at once, while the subscription waits for the connection.
TEST_F(MqttClientBaseTest, AChannelCountedBeforeTheConnectionIsSubscribedAtConnect) {
  client_->AddChannelRefCount("ch/early");
  EXPECT_FALSE(client_->IsSubscribed("ch/early"));
  ASSERT_TRUE(Connect());
  EXPECT_TRUE(client_->IsSubscribed("ch/early"));
  EXPECT_EQ(Delivering({"ch/early"}), std::set<std::string>{"ch/early"});
}

TEST_F(MqttClientBaseTest, AChannelReleasedWhileDisconnectedIsNotTakenAgain) {
  ASSERT_TRUE(Connect());
  client_->AddChannelRefCount("ch/gone");
  client_->Subscribe("t/plain");
  LoseBroker();
  // Offline the two calls differ. Releasing the last use of a channel removes it from the table at
  // once, so the next connect takes up t/plain but not ch/gone.
  client_->RemoveChannelRefCount("ch/gone");
  client_->UnSubscribe("t/plain");  // not connected: stays in the table
  EXPECT_FALSE(client_->IsSubscribed("ch/gone"));
  EXPECT_TRUE(client_->IsSubscribed("t/plain"));

  ASSERT_TRUE(broker_.Start()) << broker_.Error();
  Advance(5000ms);
  ASSERT_TRUE(WaitConnected(*client_));
  EXPECT_EQ(Delivering({"ch/gone", "t/plain"}), std::set<std::string>{"t/plain"});
}

TEST_F(MqttClientBaseTest, TheWatchdogRetriesEveryFiveSecondsUntilTheBrokerIsBack) {
  ASSERT_TRUE(Connect());
  LoseBroker();
  EXPECT_TRUE(client_->WatchDogEnabled());
  EXPECT_EQ(LogCount("======>Disconnect|ServerHost=127.0.0.1|ServerPort=" +
                     std::to_string(broker_.Port()) + "|WatchDogTimer.Enabled"),
            1u);

  // Each tick restarts the connection; with the broker away the attempt fails.
  for (size_t tick = 1; tick <= 2; ++tick) {
    SCOPED_TRACE(tick);
    Advance(5000ms);
    EXPECT_EQ(LogCount("[TestMQ] WatchDogTimer|Active=False|IsConnected=0"), tick);
    EXPECT_EQ(LogCount("[TestMQ] WatchDogTimer|Active=True|IsConnected=0"), tick);
    EXPECT_TRUE(WaitLogged("]======>Error|ServerHost=127.0.0.1", tick));
    EXPECT_FALSE(client_->IsConnected());
  }

  ASSERT_TRUE(broker_.Start()) << broker_.Error();
  Advance(5000ms);
  ASSERT_TRUE(WaitConnected(*client_));
  // The next tick finds the client connected and stops the watchdog.
  Advance(5000ms);
  EXPECT_FALSE(client_->WatchDogEnabled());
  Advance(20000ms);
  // Three ticks restarted the connection: two in vain and the third with the broker back. The
  // fourth only switched the watchdog off, and nothing followed in the next 20 s.
  EXPECT_EQ(LogCount("WatchDogTimer|Active=False"), 3u);
}

TEST_F(MqttClientBaseTest, DeactivationDisconnectsAndStopsTheRetries) {
  ASSERT_TRUE(Connect());
  client_->SetActive(false);
  ASSERT_TRUE(WaitDisconnected(*client_));
  EXPECT_EQ(client_->disconnects, 1);
  EXPECT_FALSE(client_->WatchDogEnabled());
  // Code 0 with this name marks a wanted stop; the watchdog must stay off after it.
  EXPECT_EQ(LogCount("ReasonCode=0|ReasonName=Normal disconnection"), 1u);
  // Enough time for six ticks, had the watchdog been left running.
  Advance(30000ms);
  EXPECT_EQ(LogCount("WatchDogTimer"), 0u);
  EXPECT_FALSE(client_->IsConnected());
}

TEST_F(MqttClientBaseTest, ReconnectStopsAndStartsAgainAfterTheDelay) {
  ASSERT_TRUE(Connect());
  client_->Subscribe("t/kept");
  client_->Reconnect(1000);
  // This log line is written before the stop (중지전) and its counterpart after the start (시작후). The
  // second must appear exactly when the delay of 1000 ms is over.
  EXPECT_EQ(LogCount("Reconnect|ServerHost=127.0.0.1|ServerPort=" +
                     std::to_string(broker_.Port()) + "|중지전"),
            1u);
  ASSERT_TRUE(WaitDisconnected(*client_));
  Advance(999ms);
  EXPECT_EQ(LogCount("|시작후"), 0u);
  Advance(1ms);
  EXPECT_EQ(LogCount("|시작후"), 1u);
  ASSERT_TRUE(WaitConnected(*client_));
  EXPECT_EQ(client_->connects, 2);
  // The table survives a wanted stop as well, so the topic is subscribed again without a new call.
  EXPECT_EQ(Delivering({"t/kept"}), std::set<std::string>{"t/kept"});
}

}  // namespace
