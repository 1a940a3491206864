// The client core against the loopback application server (data and member websockets, the data
// files) and a real mosquitto: the login road, the first session, the staged requests, pushes on
// the broker, and the timers and schedules on the virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/client/client_core.h"
#include "app/client/client_messages.h"
#include "app/client/jo_client_core.h"
#include "app/client/member_protocols.h"
#include "app/client/mqtt_client.h"
#include "app/client/proto_client.h"
#include "app/client/server_settings.h"
#include "app/client/tests/client_core_test_support.h"
#include "app/broker/open_api_types.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/shared_lists.h"
#include "app/foundation/data/sp_items.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/user_info.h"
#include "app/foundation/event_bus_ex.h"
#include "app/foundation/my_settings.h"
#include "platform/files.h"
#include "testing/mosquitto_broker.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/peers/appserver/member_answers.h"
#include "testing/peers/loopback_http_server.h"
#include "testing/run_until.h"

namespace {

using namespace std::chrono_literals;
using namespace client_core_test;
using tavu_testing::LoopbackAppServer;
namespace SDI = Shared::Data::Items;

constexpr char kUserId[] = "user1";
// The password the data server repeats in its login answer; never to be logged.
constexpr char kServerEchoedPwd[] = "srv-pw-55";
// A command that nothing handles: once the server has it, everything sent before it is there.
constexpr int kMarker = 1000;

// Builds one stock row as JSON text with the same price in every price slot, so a test can tell
// later which push changed it. Code and name are pasted in unescaped, so neither may hold a quote
// or a backslash.
std::string FullStock(const std::string& code, const std::string& name, int sp) {
  const std::string p = std::to_string(sp);
  return "[\"" + code + "\",\"" + name + "\",[0," + p + "," + p + "," + p + "," + p + ",1,1],1," +
         p + "," + p + ",0,0,0,0,0,0,0]";
}
// Wraps each stock in an array of its own, as the answers with command 27 carry them here; the
// rows that the keyword test passes with command 22 have no such wrapper. An empty list of codes
// gives "[]".
std::string SimpleMaster(std::initializer_list<const char*> codes) {
  std::string master = "[";
  for (const char* code : codes) {
    // The text starts as a lone "[", so a length above 1 means a row is already there and a comma
    // is due.
    if (master.size() > 1) master += ',';
    master += "[" + FullStock(code, std::string("종목") + code, 1000) + "]";
  }
  return master + "]";
}

// Gives each test its own data and member server, HTTP server and broker. Frames are checked in
// windows: MarkFrames opens one, and FramesToNextMarker closes it and opens the next. Waiting runs
// the loop for real socket traffic, while timers are moved with vloop_.Advance, which lets tests
// check a deadline to the millisecond.
class ClientCorePeerTest : public ClientCoreTestBase {
 protected:
  // The broker is built from the account's name and password, so account_ has to stay declared
  // before broker_. SubscribedTopics depends on "log_type subscribe": without it the broker's log
  // would hold no subscriptions. The default start at 10:00 lies well away from the 08:30 and
  // midnight schedules that the derived fixtures test.
  explicit ClientCorePeerTest(platform::SystemTime start = LocalTime(2026, 1, 5, 10, 0, 0))
      : ClientCoreTestBase(start),
        account_(TMQTTAccountSettings::Defaults()),
        broker_(account_.UserName, account_.Password,
                "log_type subscribe\nlog_type error\nlog_type warning\n") {}

  void SetUp() override {
    ClientCoreTestBase::SetUp();
    ASSERT_TRUE(server_.IsRunning());
    ASSERT_TRUE(http_.IsRunning());
    ASSERT_TRUE(broker_.Start()) << broker_.Error();
    // The ports are known only once the peers run, so the settings are filled in here, after the
    // checks above and before a test makes its core.
    TServerSettings& settings = ServerSettings();
    settings.Host = "127.0.0.1";
    settings.DataWebSocketPort = server_.Port();
    settings.MemberWebSocketPort = server_.MemberPort();
    settings.MQTTPort = broker_.Port();
    settings.HttpPort = static_cast<uint16_t>(http_.Port());
  }

  void TearDown() override {
    // Runs after every test of this fixture and its derived ones, so no path they cover may write
    // the broker password to the log.
    ExpectNoLineContains(account_.Password);
    // The publisher was given the address of the loop, so it goes before the base class takes its
    // own things down.
    publisher_.reset();
    ClientCoreTestBase::TearDown();
  }

  template <class Condition>
  bool WaitFor(Condition&& condition) {
    return tavu_testing::RunUntil(vloop_.Loop(), std::forward<Condition>(condition));
  }
  bool WaitWSConnected() {
    return WaitFor([] { return ProtoClient().IsConnected(); });
  }
  // Steps the clock by the websocket's watchdog interval until it connected again.
  bool ReconnectWS() {
    // At most ten steps of 10 s, so a call can use up to 100 s of virtual time. Tests with a
    // countdown running have to leave room for that. After each step the loop gets up to a second
    // to finish the handshake before the clock moves on.
    for (int i = 0; i < 10; ++i) {
      vloop_.Advance(10s);
      if (tavu_testing::RunUntil(
              vloop_.Loop(), [] { return ProtoClient().IsConnected(); }, 1000ms)) {
        return true;
      }
    }
    return false;
  }
  // The data frames received from now on are those after a marker the client sends now.
  void MarkFrames() {
    // The marker's index is remembered before sending. With no earlier marker it is the largest
    // size_t, which also differs from the index of the first one to arrive.
    const size_t marked = LastMarker();
    ProtoClient().SendCmd(kMarker);
    ASSERT_TRUE(WaitFor([&] { return LastMarker() != marked; }));
  }
  // The frames after the last marker, up to the next one the client sends now.
  std::vector<std::string> FramesToNextMarker() {
    // The marker sent here ends the current window and starts the next, so calls can follow each
    // other without MarkFrames between them. This rests on the frames of one connection arriving
    // in the order they were sent; an empty result therefore proves that nothing was sent, without
    // waiting for a timeout.
    const size_t marked = LastMarker();
    ProtoClient().SendCmd(kMarker);
    if (!WaitFor([&] { return LastMarker() != marked; })) {
      ADD_FAILURE() << "the marker never reached the server";
      return {};
    }
    const std::vector<std::string> all = server_.Frames();
    // With markers at 4 and 7 this returns frames 5 and 6. Without an earlier marker, marked + 1
    // wraps round to 0 and the range starts at the first frame.
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(marked + 1),
                                    all.begin() + static_cast<std::ptrdiff_t>(LastMarker()));
  }
  size_t LastMarker() {
    const std::vector<std::string> all = server_.Frames();
    const std::string marker = "[" + std::to_string(kMarker) + ",[]]";
    // The index is tested before it is decremented, so the loop reaches frame 0, stops there
    // without wrapping, and does nothing on an empty list.
    for (size_t i = all.size(); i-- > 0;) {
      if (all[i] == marker) return i;
    }
    return static_cast<size_t>(-1);
  }
  // Searches every member frame since the server started, so it shows that a request was made at
  // some time, not when or how often.
  bool MemberAsked(int code) {
    for (const std::string& frame : server_.MemberFrames()) {
      // With exceptions switched off, text that is not JSON gives a discarded value, which is no
      // object and is passed over. An object without "c" counts as code 0.
      const auto parsed = nlohmann::json::parse(frame, nullptr, false);
      if (parsed.is_object() && parsed.value("c", 0) == code) return true;
    }
    return false;
  }

  // A second broker client that publishes frames as the data server does.
  TMQTTClientBase& Publisher() {
    // Connected on first use and then kept, so later calls reuse the same connection and their
    // pushes leave in the order of the calls.
    if (!publisher_) {
      publisher_ = std::make_unique<TMQTTClientBase>(&vloop_.Loop());
      publisher_->SetServerHost("127.0.0.1");
      publisher_->SetServerPort(broker_.Port());
      publisher_->SetActive(true);
      EXPECT_TRUE(WaitFor([&] { return publisher_->IsConnected(); }));
    }
    return *publisher_;
  }
  std::string BrokerLog() {
    std::ifstream in(broker_.LogFile());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The topics the broker took from a subscribe, in order.
  std::vector<std::string> SubscribedTopics() {
    std::vector<std::string> topics;
    std::istringstream lines(BrokerLog());
    for (std::string line; std::getline(lines, line);) {
      // A subscription is logged as client id, QoS and topic, so the topic is what follows the
      // last " 0 ". Other log lines may contain that text too, which is why callers look only for
      // topics they know.
      const size_t qos = line.rfind(" 0 ");
      if (qos != std::string::npos) topics.push_back(line.substr(qos + 3));
    }
    return topics;
  }

  TMQTTAccountSettings account_;
  tavu_testing::LoopbackAppServer server_;
  tavu_testing::LoopbackHttpServer http_;
  tavu_testing::MosquittoBroker broker_;
  std::unique_ptr<TMQTTClientBase> publisher_;
};

// ----- The login road and the first session -----

TEST_F(ClientCorePeerTest, LoginRoadBeginsTheSessionAndPushesReachTheCollections) {
  // Stored with blanks around it, while the login frame and the topics checked below carry the id
  // without them.
  MySettings().SetQuorelUserId(" user1 ");
  // Sends the requested user id back under command 292, together with the password that the log
  // check at the end looks for.
  server_.SetDataAnswer(290, [](const std::string& request) {
    const auto login = nlohmann::json::parse(request)[1];
    return std::vector<std::string>{"[292,[\"" + login[0].get<std::string>() + "\",\"" +
                                    kServerEchoedPwd + "\",1,0]]"};
  });
  server_.SetDataAnswer(26, [](const std::string&) {
    return std::vector<std::string>{"[27," + SimpleMaster({"005930", "000660"}) + "]"};
  });
  std::vector<bool> connectionStates;
  // Registered before the core exists, so that the first connection's message is not missed.
  OnMessage<TMsgWebSocketConnected>(
      [&](const TMsgWebSocketConnected& m) { connectionStates.push_back(m.Value()); });
  TClientCore& core = MakeCore();
  LoginWindowPart login(core);
  ASSERT_TRUE(WaitFor([] { return JOClientCore().IsConnected() && ProtoClient().IsConnected(); }));
  // The server's time, asked twice on the first connection.
  ASSERT_TRUE(WaitFor([&] { return server_.FrameCount() >= 2; }));
  for (const std::string& frame : server_.Frames()) EXPECT_EQ(frame.rfind("[330,[\"2026-01-05T", 0), 0u);

  login.PostLogin(kUserId);
  // These results come over different connections (data websocket, broker and member websocket)
  // and in no fixed order, so all of them are awaited together.
  ASSERT_TRUE(WaitFor([&] {
    return login.Closed && StockItems().Count() == 2 && MQTTClient().IsConnected() &&
           MemberAsked(140);
  }));
  EXPECT_TRUE(core.WasLoggedIn());
  EXPECT_EQ(core.UserId(), kUserId);
  EXPECT_TRUE(MemberAsked(103));  // the PC login record
  EXPECT_TRUE(MemberAsked(125));
  EXPECT_TRUE(core.IsAllServerConnnected());
  ASSERT_FALSE(connectionStates.empty());
  EXPECT_TRUE(connectionStates.back());

  // The data-server login and the master's request.
  std::vector<std::string> frames = server_.Frames();
  ASSERT_GE(frames.size(), 4u);
  const auto loginFrame = nlohmann::json::parse(frames[2]);
  EXPECT_EQ(loginFrame[0], 290);
  EXPECT_EQ(loginFrame[1][0], kUserId);
  EXPECT_EQ(loginFrame[1][1], "None");
  EXPECT_EQ(loginFrame[1][2], false);
  EXPECT_EQ(loginFrame[1][3], core.ClientGuid());
  EXPECT_EQ(loginFrame[1][4], "1.14.11.0");
  EXPECT_EQ(loginFrame[1][5], 1);
  EXPECT_EQ(frames[3], "[26,[]]");
  EXPECT_TRUE(platform::FileExists(program_.Path() / "data/StockItems.JA.Json"));

  // The staged first requests: five ticks of 250 ms, then the timer stops.
  ASSERT_TRUE(core.IsReqSequenceRunning());
  // Opens the window after the login's own frames, so that only the staged requests fall into it.
  MarkFrames();
  // The fifth tick falls at 1250 ms and leaves the timer running; the sixth, at 1500 ms, stops it.
  vloop_.Advance(1250ms);
  EXPECT_TRUE(core.IsReqSequenceRunning());
  vloop_.Advance(250ms);
  EXPECT_FALSE(core.IsReqSequenceRunning());
  std::vector<std::string> expected = {"[150,[]]", "[160,[]]", "[200,[]]", "[210,[]]",
                                       "[215,[]]", "[190,[90,0]]", "[190,[80,400]]",
                                       "[190,[82,400]]"};
  // The ids stand in the order they are sent, not sorted. The whole list is compared, so a
  // missing, extra or moved request fails the test.
  for (int dataId : {22, 24, 26, 28, 60, 108, 136, 140, 150, 152, 154, 156, 160, 162, 164, 200,
                     202, 204, 30, 32, 34, 226, 228, 230, 232, 234}) {
    expected.push_back("[190,[" + std::to_string(dataId) + ",0]]");
  }
  EXPECT_EQ(FramesToNextMarker(), expected);

  // A second master writes its file again and restarts the requests at step 0.
  server_.SendCommand(27, SimpleMaster({"005930", "000660", "035720"}));
  ASSERT_TRUE(WaitFor([] { return StockItems().Count() == 3; }));
  std::string saved;
  ASSERT_TRUE(platform::ReadTextFile(program_.Path() / "data/StockItems.JA.Json", saved));
  EXPECT_NE(saved.find("035720"), std::string::npos);
  EXPECT_EQ(core.ReqSequence(), 0);
  vloop_.Advance(250ms);
  EXPECT_EQ(FramesToNextMarker(), (std::vector<std::string>{"[150,[]]", "[160,[]]"}));

  // The topics in the order of the data account's list.
  const std::vector<std::string> kOrder = {
      "UID|user1_PC", "CS", "LSP", "LVP", "LCR", "ST", "DC", "CD", "SCR", "SYS", "XP", "TC",
      "/push/alluser", "/push/user1", "/time/alarm/", "/markettime/", "LVL", "SKWD", "TDS",
      "XCS", "MSH", "PGL", "TSP", "TBP", "RVI", "TMC", "TPI/0001", "TPI/1001",
      "/StockIndexData/", "/scx/", "/tpx/", "/psx/", "/TPU/", "/CMK/", "/CMQ/", "TVN", "CMIS",
      "ISS", "ndv/#", "ci", "smpl/sise", "smpl/rs", "smpl/nh"};
  // "smpl/nh" is the last topic of the list. Once the broker has logged it, the ones subscribed
  // before it are in the log as well.
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<std::string> topics = SubscribedTopics();
    return std::find(topics.begin(), topics.end(), "smpl/nh") != topics.end();
  }));
  std::vector<std::string> subscribed;
  // Drops what is not in the list but keeps repeats, so a topic subscribed twice would still fail
  // the comparison.
  for (const std::string& topic : SubscribedTopics()) {
    if (std::find(kOrder.begin(), kOrder.end(), topic) != kOrder.end()) subscribed.push_back(topic);
  }
  EXPECT_EQ(subscribed, kOrder);

  // Pushes of the data server on the broker.
  std::vector<std::string> ticks;
  OnMessage<TMsgCheDataRemote>([&](const TMsgCheDataRemote& m) { ticks.push_back(m.Value().SC); });
  std::vector<std::string> pushes;
  OnMessage<TMsgPush>([&](const TMsgPush& m) { pushes.push_back(m.Title + "|" + m.BodyText); });
  std::vector<Data::Types::TMarketTimeType> marketTimes;
  OnMessage<TMsgMarketTimeType>(
      [&](const TMsgMarketTimeType& m) { marketTimes.push_back(m.MarketTimeType); });
  TMQTTClientBase& publisher = Publisher();
  // The close is the fifth value of the inner array: 1050 replaces the master's 1000 and is
  // checked below as Candle().C.
  publisher.Publish("smpl/sise",
                    R"([3,"/sise/fast/",40,["005930",[46027.4,1000,1100,990,1050,120,126000]]])");
  // The master named this stock "종목035720", so the new name shows that the push replaced the
  // stored one.
  publisher.Publish("CS", "[3,\"CS\",24,[1,\"035720\"," + FullStock("035720", "카카오", 500) + "]]");
  publisher.Publish("CS", R"([3,"CP",34,[0,"005930",["005930",46027,0,10,20,30,40]]])");
  // 09:30 is published before 09:00, yet the item at index 0 must be 09:00: the list is ordered by
  // time, not by arrival.
  publisher.Publish("CD", R"([3,"CD",196,[512,"0930",0,["0930",850.5]]])");
  publisher.Publish("CD", R"([3,"CD",196,[512,"0900",0,["0900",849.5]]])");
  publisher.Publish("/push/alluser", R"([3,"/push/alluser",300,[" 공지 ","본문 "]])");
  publisher.Publish("/markettime/",
                    R"([3,"SYS",340,[4,"2026-01-05T01:00:00.000Z",["2026-01-05T00:00:00.000Z","2026-01-05T00:00:00.000Z","2026-01-05T06:30:00.000Z"]]])");
  // The market time is published last, so its arrival stands for all the pushes before it, and the
  // checks below need no waits of their own.
  ASSERT_TRUE(WaitFor([&] { return !marketTimes.empty(); }));
  EXPECT_EQ(ticks, std::vector<std::string>{"005930"});
  EXPECT_EQ(StockItems().Find("005930")->Candle().C, 1050);
  EXPECT_EQ(StockItems().Find("035720")->StockName(), "카카오");
  EXPECT_EQ(SPItems().Item("005930")->Data().F, 10);
  ASSERT_EQ(SDI::MChartDataItemsKosdaq().Count(), 2);
  EXPECT_EQ(SDI::MChartDataItemsKosdaq().Items(0)->Data().T, "0900");
  EXPECT_EQ(pushes, std::vector<std::string>{"공지|본문"});
  EXPECT_EQ(marketTimes, std::vector<Data::Types::TMarketTimeType>{Data::Types::TMarketTimeType::mtOpen});

  // Checked at the end, when the answers holding both passwords have been handled.
  ExpectNoLineContains(kServerEchoedPwd);
  ExpectNoLineContains(tavu_testing::member_fixture::kAccountPassword);
}

// ----- Connections -----

TEST_F(ClientCorePeerTest, TimeIsAskedOnTheFirstWebSocketConnectionOnly) {
  TClientCore& core = MakeCore();
  core.SetActive(true);
  ASSERT_TRUE(WaitWSConnected());
  ASSERT_TRUE(WaitFor([&] { return server_.FrameCount() >= 2; }));
  MarkFrames();

  server_.DropConnections();
  // The loss has to be seen first; otherwise the old connection could pass for the new one in
  // ReconnectWS.
  ASSERT_TRUE(WaitFor([] { return !ProtoClient().IsConnected(); }));
  ASSERT_TRUE(ReconnectWS());
  // An empty window means that the second connection did not ask for the time again.
  EXPECT_EQ(FramesToNextMarker(), std::vector<std::string>{});
  EXPECT_TRUE(Logged(":====================> 소켓 연결 끊김"));
}

TEST_F(ClientCorePeerTest, LostWebSocketEndsTheProgramUnlessItComesBack) {
  TClientCore& core = MakeCore();
  core.SetActive(true);
  ASSERT_TRUE(WaitWSConnected());

  // Lost and back within the countdown: it stops, the program goes on.
  server_.SetRefuseNew(true);
  server_.DropConnections();
  ASSERT_TRUE(WaitFor([] { return !ProtoClient().IsConnected(); }));
  EXPECT_TRUE(core.IsTerminateCountdownRunning());
  // The countdown lasts 300 s. After 190 s, ReconnectWS may use up to 100 s more, which ends at
  // 290 s at the latest and so still in time.
  vloop_.Advance(190s);
  server_.SetRefuseNew(false);
  ASSERT_TRUE(ReconnectWS());
  EXPECT_FALSE(core.IsTerminateCountdownRunning());
  // A full countdown's length again, so one that had only been hidden and not stopped would end
  // the program here.
  vloop_.Advance(300s);
  EXPECT_FALSE(QuitRequested());

  // Lost twice without a connection between: the first loss's countdown goes on to its end.
  server_.SetRefuseNew(true);
  server_.DropConnections();
  ASSERT_TRUE(WaitFor([] { return !ProtoClient().IsConnected(); }));
  vloop_.Advance(200s);
  // Reports a second loss 200 s into the countdown. The program must still end at 200 + 99 + 1 =
  // 300 s after the first loss; a restarted countdown would run until 500 s.
  core.DoWSDisconnect();
  vloop_.Advance(99s);
  EXPECT_FALSE(QuitRequested());
  vloop_.Advance(1s);
  EXPECT_TRUE(QuitRequested());
  // This ending shows no message box, unlike the one by the date check.
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ClientCorePeerTest, StockMasterIsAskedAgainOnlyOnLaterBrokerConnections) {
  TClientCore& core = MakeCore();
  core.SetActive(true);
  ASSERT_TRUE(WaitWSConnected());
  ASSERT_TRUE(WaitFor([&] { return server_.FrameCount() >= 2; }));
  MarkFrames();
  MQTTClient().SetActive(true);
  ASSERT_TRUE(WaitFor([] { return MQTTClient().IsConnected(); }));
  // The first broker connection asks for nothing. The marker sent here also opens the window for
  // the reconnection below.
  EXPECT_TRUE(FramesToNextMarker().empty());
  EXPECT_TRUE(Logged("MQ_EX:========>MainMQ|연결|서버=127.0.0.1|포트="));

  broker_.Stop();
  ASSERT_TRUE(WaitFor([] { return !MQTTClient().IsConnected(); }));
  EXPECT_TRUE(Logged("MQ_EX:========>MainMQ|연결끊김|서버=127.0.0.1|포트="));
  // MQTTPort is not set again, so the client depends on the broker returning on the port it had
  // before.
  ASSERT_TRUE(broker_.Start()) << broker_.Error();
  for (int i = 0; i < 10 && !MQTTClient().IsConnected(); ++i) {
    vloop_.Advance(5s);
    // The result is ignored because a single try may fail; the assertion after the loop decides.
    WaitFor([] { return MQTTClient().IsConnected(); });
  }
  ASSERT_TRUE(MQTTClient().IsConnected());
  EXPECT_EQ(FramesToNextMarker(), std::vector<std::string>{"[26,[]]"});
}

TEST_F(ClientCorePeerTest, LiveStreamsAreSubscribedOnceTheUserAndTheExpertsAreKnown) {
  TClientCore& core = MakeCore();
  core.SetActive(true);
  JOClientCore().SetActive(true);
  MQTTClient().SetActive(true);
  ASSERT_TRUE(WaitFor([] { return MQTTClient().IsConnected() && JOClientCore().IsConnected(); }));

  // Only E1 is in the experts' list, and the user is not known yet, so nothing may be subscribed
  // at this point.
  SDI::ExpertExItems().FromJA(nlohmann::ordered_json::parse(R"([["E1","전문가1","","CP1","",""]])"));
  EXPECT_FALSE(MQTTClient().IsSubscribed("ls/E1"));

  TUserInfoData user;
  user.UserId = kUserId;
  user.ExpId = "E1,E2";
  ExtraDataCore().SetUserInfoData(user);
  platform::TMessageManager::DefaultManager().SendMessage(nullptr, TMsgUserInfoDataLoaded());
  // Checked without a wait, as the message is handled within SendMessage. E2 is subscribed
  // although the experts' list lacks it: the ids come from the user's comma-separated ExpId.
  EXPECT_TRUE(MQTTClient().IsSubscribed("ls/E1"));
  EXPECT_TRUE(MQTTClient().IsSubscribed("ls/E2"));
  // The experts' lists of the user are asked for.
  EXPECT_TRUE(WaitFor([&] { return MemberAsked(2140) && MemberAsked(2145) && MemberAsked(2150); }));

  // Gives a second occasion to subscribe. The broker's log must still show each stream once, since
  // streams already subscribed are not sent again.
  platform::TMessageManager::DefaultManager().SendMessage(nullptr, TMsgCustomItemsLoaded(240));
  ASSERT_TRUE(WaitFor([&] {
    const auto topics = SubscribedTopics();
    return std::count(topics.begin(), topics.end(), "ls/E2") == 1;
  }));
  const auto topics = SubscribedTopics();
  EXPECT_EQ(std::count(topics.begin(), topics.end(), "ls/E1"), 1);
}

// ----- Timers and schedules -----

class ClientCoreNightTest : public ClientCorePeerTest {
 protected:
  ClientCoreNightTest() : ClientCorePeerTest(LocalTime(2026, 1, 5, 23, 59, 55)) {}
};

TEST_F(ClientCoreNightTest, MidnightEndsTheProgramAndTheDateCheckCatchesAMissedMidnight) {
  // The core is not activated, so the midnight and date checks run from its creation and need no
  // connection.
  MakeCore();
  vloop_.Advance(4999ms);
  EXPECT_FALSE(QuitRequested());
  // The clock started at 23:59:55, so 4999 ms and 1 ms more reach midnight exactly.
  vloop_.Advance(1ms);
  EXPECT_TRUE(QuitRequested());

  // Were the program still running, the date check would end it with its message.
  ClearQuit();
  const size_t boxes = Boxes().size();
  vloop_.Advance(9999ms);
  EXPECT_FALSE(QuitRequested());
  // Altogether 15 s after the start, at 00:00:10.
  vloop_.Advance(1ms);
  EXPECT_TRUE(QuitRequested());
  ASSERT_EQ(Boxes().size(), boxes + 1);
  EXPECT_EQ(Boxes().back().text,
            "날짜가 변경되어 종료합니다.\r\n잠시 후 프로그램을 다시 실행하십시오.");
  EXPECT_EQ(Boxes().back().caption, "알림");
  EXPECT_EQ(Boxes().back().timeoutMs, 5000);
}

class ClientCoreMorningTest : public ClientCorePeerTest {
 protected:
  ClientCoreMorningTest() : ClientCorePeerTest(LocalTime(2026, 1, 5, 8, 29, 50)) {}
};

TEST_F(ClientCoreMorningTest, StockMasterIsAskedAfterTheDrawnDelayPastHalfPastEight) {
  TClientCore& core = MakeCore();
  // The delay is drawn when the core is made, so the test reads it and works out the due time from
  // it.
  const int delaySec = core.LoadStockItemsDelaySec();
  ASSERT_GE(delaySec, 0);
  ASSERT_LT(delaySec, 600);
  core.SetActive(true);
  ASSERT_TRUE(WaitWSConnected());
  ASSERT_TRUE(WaitFor([&] { return server_.FrameCount() >= 2; }));
  MarkFrames();

  // 08:30:00 starts the delay; the request goes when it has passed, once.
  vloop_.Advance(std::chrono::seconds(10 + delaySec) - 1ms);
  EXPECT_TRUE(FramesToNextMarker().empty());
  vloop_.Advance(1ms);
  EXPECT_EQ(FramesToNextMarker(), std::vector<std::string>{"[26,[]]"});
  // Longer than any delay the test accepts, so a request repeated after the same delay would show
  // up.
  vloop_.Advance(600s);
  EXPECT_TRUE(FramesToNextMarker().empty());
}

TEST_F(ClientCorePeerTest, AdvertisementsAreFetchedAfterTenSecondsThenHourly) {
  http_.ServeDataFile("PcAD.ini", "[AD1]\nImgUrl=http://img/1.png\nLink=http://ad/1\n");
  const auto loaded = Count<TMsgPcAdItemsLoaded>();
  MakeCore();
  const auto fetches = [&] { return http_.Requests().size(); };
  vloop_.Advance(9999ms);
  EXPECT_EQ(fetches(), 0u);
  vloop_.Advance(1ms);
  ASSERT_TRUE(WaitFor([&] { return *loaded == 1; }));
  ASSERT_EQ(fetches(), 1u);
  EXPECT_EQ(http_.Requests()[0].Path, "/TAVU/DataFiles/PcAD.ini");

  // One millisecond short of an hour after the first fetch; the next step completes the hour.
  vloop_.Advance(3599999ms);
  EXPECT_EQ(*loaded, 1);
  vloop_.Advance(1ms);
  ASSERT_TRUE(WaitFor([&] { return *loaded == 2; }));
  EXPECT_EQ(fetches(), 2u);
}

TEST_F(ClientCorePeerTest, ThemeCalculationErrorsAreLoggedAndTheTimerGoesOn) {
  // The exception comes from a message handler and passes through the timer's own code, which must
  // log it and stay alive for the next tick.
  OnMessage<TMsgStockThemesCalculated>(
      [](const TMsgStockThemesCalculated&) { throw std::runtime_error("계산 실패"); });
  MakeCore();
  vloop_.Advance(10s);
  EXPECT_EQ(LogCount("오류찾기:TClientCore.DoCalcStockThemesTimer|계산 실패"), 1u);
  vloop_.Advance(10s);
  EXPECT_EQ(LogCount("오류찾기:TClientCore.DoCalcStockThemesTimer|계산 실패"), 2u);
}

TEST_F(ClientCorePeerTest, KeywordHistoryAveragesTheTenBestChangeRates) {
  MakeCore();
  std::string master = "[";
  std::vector<std::string> codes;
  for (int i = 0; i < 25; ++i) {
    const std::string code = std::to_string(100000 + i);
    // With i = 24 the code is 100024 and the close 1240, which is 24 percent above the base of
    // 1000.
    codes.push_back(code);
    // Base price 1000, close 1000 + 10 i: a change rate of i percent.
    const std::string close = std::to_string(1000 + 10 * i);
    if (i > 0) master += ',';
    master += "[\"" + code + "\",\"종목" + code + "\",[46027," + close + "," + close + "," + close +
              "," + close + ",1,1],1,1000,1000,0,0,0,0,0,0,0]";
  }
  // Hands the master straight to the core, so this test needs no server answer and no login.
  core_->ProcessCmd(22, Json(master + "]"));
  ASSERT_EQ(StockItems().Count(), 25);

  Data::Items::Shared::TSearchKeywordHistoryData found;
  found.Keyword = "반도체";
  found.ResultArrays = codes;
  found.ResultArrays.push_back("999999");  // not in the master
  Data::Items::Shared::TSearchKeywordHistoryData none;
  none.Keyword = "없음";
  none.ResultArrays = {"999998", "999999"};
  auto& history = Data::Items::Shared::SearchKeywordHistoryItems();
  history.AddOrUpdate(found);
  history.AddOrUpdate(none);
  // The averages are worked out by a timer, so they are ready only after the clock has moved.
  vloop_.Advance(2s);
  // The ten best are 24 .. 15 percent.
  EXPECT_DOUBLE_EQ(history.Item(history.ItemKey(found))->Data().TopAvg(), 19.5);
  // With none of its codes in the master there is nothing to average, and the result is 0.
  EXPECT_DOUBLE_EQ(history.Item(history.ItemKey(none))->Data().TopAvg(), 0);
}

TEST_F(ClientCorePeerTest, LocalKeywordSearchGoesToTheDataServer) {
  TClientCore& core = MakeCore();
  core.SetActive(true);
  ASSERT_TRUE(WaitWSConnected());
  ASSERT_TRUE(WaitFor([&] { return server_.FrameCount() >= 2; }));
  MarkFrames();
  Data::Items::Shared::TSearchKeywordHistoryData search;
  search.Keyword = "반도체";
  search.ResultArrays = {"005930"};
  // The request goes out while the message is handled, so no timer step is needed before the
  // window is read.
  platform::TMessageManager::DefaultManager().SendMessage(
      nullptr, Data::Items::Shared::TMsgLocalSearchKeywordHistoryDataReceived(search));
  const std::vector<std::string> frames = FramesToNextMarker();
  ASSERT_EQ(frames.size(), 1u);
  const auto frame = nlohmann::json::parse(frames[0]);
  EXPECT_EQ(frame[0], 196);
  EXPECT_EQ(frame[1][0], 136);
  EXPECT_EQ(frame[1][1], "");
  EXPECT_EQ(frame[1][2], 0);
  // Both sides are compared as parsed JSON, so spacing and key order do not matter.
  EXPECT_EQ(frame[1][3],
            nlohmann::json::parse(Data::Items::Shared::TSearchKeywordHistoryItems::ItemToJson(search)));
}

}  // namespace
