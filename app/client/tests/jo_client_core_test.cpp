/*
 * Drives TJOClientCore over a real connection to a loopback member server and checks both
 * directions of the traffic. Requests enter as direct calls, bus events or sent messages and are
 * compared as frames on the server's side; answers come back as frames and show up as bus events,
 * messages, kept responses and changes to shared lists. Handling happens while the loop is pumped,
 * so a test first waits for a condition, for a marker frame behind the server's frames, or for a
 * ping behind the client's. Connect comes before any exchange, and Login before tests that depend
 * on the signed-in user.
 */
#include "app/client/jo_client_core.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/client/client_messages.h"
#include "app/client/member_websocket_client.h"
#include "app/client/server_settings.h"
#include "app/client/tests/member_test_support.h"
#include "app/foundation/data/global_data.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/shared_lists.h"
#include "app/foundation/data/user_info.h"
#include "app/foundation/data/watch_stock_items.h"
#include "app/foundation/event_bus_ex.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "app/foundation/my_settings.h"
#include "platform/dialogs.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/peers/appserver/member_answers.h"

namespace Protocols {
namespace {

using namespace std::chrono_literals;
using tavu_testing::LoopbackAppServer;
namespace Items = Shared::Data::Items;
namespace fixture = tavu_testing::member_fixture;

// A frame code that nothing handles: the server sends it after a step and the test waits for it,
// so everything sent before it has been handled.
constexpr int kMarker = 9000;

std::string Frame(int code, std::string_view text, std::string_view data = {}) {
  return LoopbackAppServer::MemberFrame(code, text, data);
}

// The member-service client on a virtual-clock loop against the loopback member listener.
class JOClientCoreTest : public member_test::MemberTest {
 protected:
  // The dialogs, the highlight interval and the server settings live outside the fixture, so they
  // are set anew for each test. Host and port are written before the core is created, so that it
  // cannot start with another address.
  void SetUp() override {
    MemberTest::SetUp();
    dialogs_ = std::make_shared<platform::HeadlessDialogs>();
    platform::SetDialogs(dialogs_);
    SetPriceHighlightIntervalMs(kDefaultPriceHighlightIntervalMs);
    ServerSettings().Host = "127.0.0.1";
    ServerSettings().MemberWebSocketPort = server_.MemberPort();
    core_ = std::make_unique<TJOClientCore>(&vloop_.Loop());
    core_->SetOnActive([this](bool active) { actives_.push_back(active); });
    // Registering the marker code on the client's own command table makes the marker travel the
    // same path as the frames under test, which is what gives its arrival a meaning.
    core_->WebSocketClient().AddCmdProc(
        kMarker, [this](const TWSConnection&, const TJsonObject&, const TMyWebSocketProtocol&) {
          ++markers_;
        });
    // Recorded from the start because Login measures its progress by the size of this list.
    logins_ = Record<TLoginResp>();
  }

  // The core goes first, so that it publishes nothing while the listeners are being removed. The
  // subscriptions must go too: their handlers hold references to local variables of the finished
  // test, while the bus and the message manager live on into the next one.
  void TearDown() override {
    core_.reset();
    EventBusEx().Unregister(this);
    for (const auto& [type, id] : subscriptions_) {
      platform::TMessageManager::DefaultManager().Unsubscribe(type, id);
    }
    platform::SetDialogs(nullptr);
    MemberTest::TearDown();
  }

  // The events of T posted on the bus from now on.
  template <class T>
  std::shared_ptr<std::vector<T>> Record(std::function<void(const T&)> also = {}) {
    // Shared between the handler and the caller, so a test may drop the returned pointer and use
    // only `also`; the handler keeps the list alive.
    auto out = std::make_shared<std::vector<T>>();
    EventBusEx().Subscribe<T>(this, [out, also](const TEventBusEx<T>& event) {
      // Runs before the event is stored. A test that waits for the list to grow therefore knows
      // that `also` has already run for that event, and `also` sees the core as it is during
      // publication.
      if (also) also(event.Data());
      out->push_back(event.Data());
    });
    return out;
  }
  // How often the message M was sent from now on; `also` sees each.
  template <class M>
  std::shared_ptr<int> Count(std::function<void(const M&)> also = {}) {
    auto count = std::make_shared<int>(0);
    const auto id = platform::TMessageManager::DefaultManager().Subscribe<M>(
        [count, also](const void*, const M& message) {
          ++*count;
          if (also) also(message);
        });
    // The type is stored with the id because Unsubscribe needs both.
    subscriptions_.emplace_back(typeid(M), id);
    return count;
  }

  // SetActive only starts the connection; it is made while WaitFor pumps the loop. False means
  // that the wait ended without a connection.
  bool Connect() {
    core_->SetActive(true);
    return WaitFor([&] { return core_->IsConnected(); });
  }
  // Signs in as `userId` through the login request of the login window.
  bool Login(const std::string& userId) {
    // Waits for one more answer of any kind, so a refused login also returns true. Callers that
    // need a success must look at logins_->back() or at the core's user id.
    const size_t before = logins_->size();
    TEventBusEx<>::Post(TLoginReq::Create(userId, "None", false, TOpenApiType::oatKiwoom));
    return WaitFor([&] { return logins_->size() > before; });
  }
  // The server's frame, then the marker: true once both were handled.
  bool ServerSends(const std::string& frame) {
    // Works because frames on one connection are handled in the order sent: with markers_ at 2,
    // reaching 3 means that the frame before this marker is done. Effects that the client puts off
    // until later may still be pending.
    const int expected = markers_ + 1;
    server_.SendMemberText(frame);
    server_.SendMemberText(Frame(kMarker, ""));
    return WaitFor([&] { return markers_ >= expected; });
  }
  // What the client sent since the last call, up to the ping that marks the end.
  std::vector<std::string> SentFrames() {
    // The same idea as the marker, in the other direction: the ping is sent last, so once it is
    // the newest frame on the server, everything sent earlier is there too.
    core_->WebSocketClient().SendPing();
    // Compared as exact text, so a change in the order of the frame's keys would make every call
    // run into the failed wait.
    const std::string ping = R"({"c":3,"s":0,"w":0,"l":0,"t":"","u":"","g":""})";
    if (!WaitFor([&] {
          const auto frames = server_.MemberFrames();
          return !frames.empty() && frames.back() == ping;
        })) {
      return {"(no ping)"};
    }
    std::vector<std::string> frames = server_.MemberFrames();
    frames.pop_back();
    // Leaves the server's list empty for the next call. A login frame sent before the first call
    // is still included unless the test clears it.
    server_.ClearMemberFrames();
    return frames;
  }
  // A login answer with the given result and highlight interval.
  void AnswerLoginWith(int siseHLIntMs) {
    server_.SetMemberAnswer(101, [siseHLIntMs](const std::string& request) {
      // Two parses are needed: the frame is JSON, and its "t" member is a string that holds the
      // login record as JSON text of its own. The record is sent back inside the answer, with its
      // UserId repeated at the top level.
      auto record = TJsonObject::parse(TJsonObject::parse(request)["t"].get<std::string>());
      const TJsonObject resp = {{"LoginRequest", record},
                                {"LoginResult", "lrSuccess"},
                                {"UserId", record["UserId"]},
                                {"UserLevel", "ulMaster"},
                                {"SiseHLIntMs", siseHLIntMs}};
      return std::vector<std::string>{Frame(101, resp.dump())};
    });
  }

  std::shared_ptr<platform::HeadlessDialogs> dialogs_;
  std::unique_ptr<TJOClientCore> core_;
  // Login answers in order of arrival, refused ones included; it only grows during a test.
  std::shared_ptr<std::vector<TLoginResp>> logins_;
  // Each value that the core passed to its OnActive callback, in order, so repeated or missing
  // changes show up.
  std::vector<bool> actives_;
  int markers_ = 0;
  std::vector<std::pair<std::type_index, platform::TMessageManager::SubscriptionId>> subscriptions_;
};

TEST_F(JOClientCoreTest, TheLoginRequestGoesOutAsTheLoginWindowPostedIt) {
  ASSERT_TRUE(Connect());
  EXPECT_EQ(server_.MemberHandshakes()[0].Target, "/_TAVUAdmin_");
  EXPECT_EQ(actives_, std::vector<bool>{true});
  ASSERT_TRUE(Login("u1"));
  // One frame in total: neither connecting nor the successful login sends anything by itself.
  ASSERT_EQ(server_.MemberFrames().size(), 1u);
  // The record sits inside "t" as a string, hence the escaped quotes. Comparing the whole text
  // also fixes the order of the members and the enum written by its name.
  EXPECT_EQ(
      server_.MemberFrames()[0],
      R"({"c":101,"s":0,"w":0,"l":0,)"
      R"("t":"{\"UserId\":\"u1\",\"UserPwd\":\"None\",\"ForceLogin\":false,\"OpenApiType\":\"oatKiwoom\"}",)"
      R"("u":"","g":""})");
  EXPECT_EQ(core_->LoginReq().UserId, "u1");
}

TEST_F(JOClientCoreTest, ASuccessfulLoginIsKeptAndSetsTheLevelAndTheHighlightInterval) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(Login("u1"));
  EXPECT_TRUE(logins_->back().IsLoginSuccess());
  EXPECT_EQ(core_->UserId(), "u1");
  EXPECT_EQ(core_->MyCpId(), fixture::kCpId);
  EXPECT_EQ(core_->LoginResp().LoginRequest.UserId, "u1");
  EXPECT_EQ(MySettings().UserLevel(), static_cast<int>(TUserLevel::ulExpert));
  // The server's default login answer leads to 1500 here, which differs from the value set in
  // SetUp, so the change is seen to come from the login.
  EXPECT_EQ(PriceHighlightIntervalMs(), 1500);

  // Changes both values at once: the level goes from ulExpert to ulMaster, and the interval
  // offered is 300.
  AnswerLoginWith(300);
  ASSERT_TRUE(Login("u2"));
  EXPECT_EQ(core_->UserId(), "u2");
  EXPECT_EQ(MySettings().UserLevel(), static_cast<int>(TUserLevel::ulMaster));
  // The 300 from the answer is not taken as it stands; the interval in force becomes 1000.
  EXPECT_EQ(PriceHighlightIntervalMs(), 1000);
}

TEST_F(JOClientCoreTest, AFailedLoginIsPublishedButNothingIsKept) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(Login("u1"));
  // The login above changed the interval. Putting the default back lets the loop notice if a
  // refused login touches it.
  SetPriceHighlightIntervalMs(kDefaultPriceHighlightIntervalMs);
  for (const char* result : {"lrInvalidUserPw", "lrAlreadyExists", "lrNotApprove"}) {
    SCOPED_TRACE(result);
    // The user id doubles as the instruction to the server: signing in as "lrNotApprove", for
    // example, is answered with that result.
    ASSERT_TRUE(Login(result));
    // Builds the expected enum value by reading the name through the same record conversion, so
    // the test needs no table from names to values.
    EXPECT_EQ(
        logins_->back().LoginResult,
        JsonToRecord<TLoginResp>(std::string(R"({"LoginResult":")") + result + "\"}").LoginResult);
    EXPECT_FALSE(logins_->back().IsLoginSuccess());
    EXPECT_EQ(core_->UserId(), "u1");
    // The request is kept even when it is refused, while UserId stays with the last success: after
    // these attempts the two differ.
    EXPECT_EQ(core_->LoginReq().UserId, result);
    EXPECT_EQ(PriceHighlightIntervalMs(), kDefaultPriceHighlightIntervalMs);
  }
  // The login window's forced retry of an existing login.
  TEventBusEx<>::Post(TLoginReq::Create("lrAlreadyExists", "None", true, TOpenApiType::oatQuorel));
  // The last recorded answer is still a refusal at this point, so the condition can become true
  // only through the answer to the forced login. The same user id was refused in the loop above;
  // only the force flag makes the difference.
  ASSERT_TRUE(WaitFor([&] { return logins_->back().IsLoginSuccess(); }));
  EXPECT_EQ(core_->UserId(), "lrAlreadyExists");
}

TEST_F(JOClientCoreTest, EveryRequestSendsItsFrameAndNothingWhileDisconnected) {
  const std::string row = R"([1,"005930",0,"삼성전자",0,0,""])";
  // One row shared by reference among the insert, replace and remove cases, so a request that
  // moved it out or changed it would spoil the cases after it.
  const TJsonArray rowJA = TJsonArray::parse(row);
  struct Case {
    const char* name;
    std::function<void(TJOClientCore&)> request;
    std::vector<std::string> frames;
  };
  const auto frame = [](int code, std::string_view text, std::string_view data = {}) {
    return Frame(code, text, data);
  };
  // Each case lists the exact frames in sending order; RequestPrimaryData gives two, the expert
  // list before the account. In the watch list requests gid follows from the list id as 5100 minus
  // did: 5100 gives 0, 5101 gives -1 and 5102 gives -2. Enums and flags go as numbers there, so
  // prtPay becomes 1 and true becomes 1. An empty search text sends nothing.
  const std::vector<Case> kCases = {
      {"RequestUserInfoData",
       [](TJOClientCore& c) { c.RequestUserInfoData("u1"); },
       {frame(125, R"({"UserId":"u1"})")}},
      {"RequestExpertList",
       [](TJOClientCore& c) { c.RequestExpertList(); },
       {frame(140, R"({"UserLevel":""})")}},
      {"RequestPrimaryData",
       [](TJOClientCore& c) { c.RequestPrimaryData("u1"); },
       {frame(140, R"({"UserLevel":""})"), frame(125, R"({"UserId":"u1"})")}},
      {"TRecvPushListReq",
       [](TJOClientCore&) { TEventBusEx<>::Post(TRecvPushListReq{"u1"}); },
       {frame(159, R"({"UserId":"u1"})")}},
      {"SendSearchStock",
       [](TJOClientCore& c) { c.SendSearchStock("u1", "F1", "반도체"); },
       {frame(200, R"({"UserId":"u1","FormId":"F1","SearchText":"반도체"})")}},
      {"SendSearchStock empty", [](TJOClientCore& c) { c.SendSearchStock("u1", "F1", ""); }, {}},
      {"SendCmdPointHistory",
       [](TJOClientCore& c) { c.SendCmdPointHistory("u1", 0, 20); },
       {frame(222, "", R"({"+":["u1",0,20]})")}},
      {"SendCmdPointUse",
       [](TJOClientCore& c) { c.SendCmdPointUse("u1", TPointReqType::prtPay, 500, 1200); },
       {frame(224, "", R"({"+":["u1",1,500,1200]})")}},
      {"SendReqStockCompExItems",
       [](TJOClientCore& c) { c.SendReqStockCompExItems(""); },
       {frame(2140, "")}},
      {"SendReqTopPicksExItems",
       [](TJOClientCore& c) { c.SendReqTopPicksExItems(); },
       {frame(2145, "")}},
      {"SendReqPushExItems", [](TJOClientCore& c) { c.SendReqPushExItems(); }, {frame(2150, "")}},
      {"SendReqLiveStreamItem",
       [](TJOClientCore& c) {
         // The ids are joined with commas into one text, so E1 and E2 travel as "E1,E2" in a
         // single frame.
         c.SendReqLiveStreamItem({"E1", "E2"});
       },
       {frame(2155, "E1,E2")}},
      {"SendWatchStocksItems",
       [](TJOClientCore& c) { c.SendWatchStocksItems("u1", 5100); },
       {frame(2001, "", R"({"uid":"u1","did":5100})")}},
      {"SendWatchStocksInsert",
       [&](TJOClientCore& c) { c.SendWatchStocksInsert("u1", 5101, rowJA); },
       {frame(2002, "", R"({"uid":"u1","did":5101,"gid":-1,"+":)" + row + "}")}},
      {"SendWatchStocksReplace",
       [&](TJOClientCore& c) { c.SendWatchStocksReplace("u1", 5100, rowJA); },
       {frame(2003, "", R"({"uid":"u1","did":5100,"gid":0,"+":)" + row + "}")}},
      {"SendWatchStocksRemove",
       [&](TJOClientCore& c) { c.SendWatchStocksRemove("u1", 5102, rowJA); },
       {frame(2004, "", R"({"uid":"u1","did":5102,"gid":-2,"+":)" + row + "}")}},
      {"SendWatchStocksMove",
       [](TJOClientCore& c) { c.SendWatchStocksMove("u1", 5100, 1, 3); },
       {frame(2005, "", R"({"uid":"u1","did":5100,"gid":0,"sc_idx":1,"tg_idx":3})")}},
      {"SendWatchStocksHighlighted",
       [](TJOClientCore& c) { c.SendWatchStocksHighlighted("u1", 5101, 2, true, "005930"); },
       {frame(2006, "", R"({"uid":"u1","did":5101,"gid":-1,"idx":2,"hl":1,"sc":"005930"})")}},
      {"SendWatchStocksAvgPrice",
       [](TJOClientCore& c) { c.SendWatchStocksAvgPrice("u1", 5100, 2, 70000, "005930"); },
       {frame(2007, "", R"({"uid":"u1","did":5100,"gid":0,"idx":2,"ap":70000,"sc":"005930"})")}},
  };

  // Includes the case that posts on the bus, so requests made by event are covered as well as
  // direct calls.
  for (const Case& c : kCases) c.request(*core_);  // not active: all dropped
  ASSERT_TRUE(Connect());
  // Checked after connecting, which also shows that the early requests were not queued and sent
  // late.
  EXPECT_EQ(SentFrames(), std::vector<std::string>{});

  // The answers would change the lists and the collections; here only the requests count.
  for (int code : {125, 140, 159, 200, 222, 224, 2001, 2002, 2003, 2004, 2005, 2006, 2007, 2140,
                   2145, 2150, 2155}) {
    server_.SetMemberAnswer(code, {});
  }
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    c.request(*core_);
    // SentFrames empties the server's list, so each case is compared with its own frames alone.
    EXPECT_EQ(SentFrames(), c.frames);
  }
  EXPECT_EQ(rowJA.size(), 7u);  // the caller's row stays the caller's
}

TEST_F(JOClientCoreTest, TheLoginInformationNamesThisPC) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(Login("u1"));
  // Removes the login frame, so that the next call to SentFrames returns only what
  // SendLoginInfoSavePC sent.
  server_.ClearMemberFrames();
  core_->SendLoginInfoSavePC();
  const std::vector<std::string> frames = SentFrames();
  ASSERT_EQ(frames.size(), 1u);
  const TJsonObject sent = TJsonObject::parse(frames[0]);
  EXPECT_EQ(sent["c"], 103);
  const auto info = JsonToRecord<TLoginInfoSave>(sent["t"].get<std::string>());
  EXPECT_EQ(info.UserId, "u1");
  EXPECT_EQ(info.UserStatus, "1");
  EXPECT_EQ(info.LoginIp, "");
  EXPECT_EQ(info.ServerIp, "127.0.0.1");
  // This value depends on the machine running the test, so it is only required to be present;
  // below, it is compared with the record the core kept.
  EXPECT_FALSE(info.UserSystem.empty());
  EXPECT_EQ(info.LoginDevice, "PC");
  EXPECT_EQ(info.Version, "1.14.11.0");
  EXPECT_EQ(core_->LoginInfoSave().UserSystem, info.UserSystem);
  EXPECT_TRUE(Logged("TJOClientCore.SendLoginInfoSave|로그인 정보 저장|UserId=u1|끝"));
}

TEST_F(JOClientCoreTest, AccountDataFillsTheUserInformationAndIsAnnouncedLoadedOnce) {
  const auto userInfo = Count<TMsgUserInfoData>();
  const auto loaded = Count<TMsgUserInfoDataLoaded>();
  std::vector<std::string> listData;
  // Read inside the handler because the core offers this object only while the answer is being
  // published; the check further down finds a null pointer once that is over.
  const auto resps = Record<TSelectUserInfoResp>([&](const TSelectUserInfoResp&) {
    listData.push_back(core_->SelectUserInfoJO() != nullptr ? core_->SelectUserInfoJO()->dump()
                                                            : "null");
  });
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(Login("u1"));
  core_->RequestUserInfoData("u1");
  ASSERT_TRUE(WaitFor([&] { return resps->size() == 1; }));
  EXPECT_EQ(ExtraDataCore().UserInfoData().UserId, "u1");
  EXPECT_EQ(ExtraDataCore().UserInfoData().ExpId, fixture::kExpIds);
  EXPECT_EQ(ExtraDataCore().UserInfoData().UserLevel, TUserLevel::ulExpert);
  EXPECT_EQ(*userInfo, 1);
  // Two separate messages: one accompanies account data each time, the other marks the first load.
  // Both stand at 1 here, and they part with the next request.
  EXPECT_EQ(*loaded, 1);
  EXPECT_EQ(core_->SelectUserInfoResp().SelectUserInfoRequest.UserId, "u1");
  ASSERT_EQ(listData.size(), 1u);
  EXPECT_NE(listData[0].find(R"("ui":"u1")"), std::string::npos);
  EXPECT_EQ(core_->SelectUserInfoJO(), nullptr);

  // Another way to ask for the account data. The message carries no user id, so the core has to
  // use the one it is signed in with.
  platform::TMessageManager::DefaultManager().SendMessage(nullptr, TMsgJORequestUserinfo());
  ASSERT_TRUE(WaitFor([&] { return resps->size() == 2; }));
  EXPECT_EQ(*userInfo, 2);
  EXPECT_EQ(*loaded, 1);

  // Another member's account data is published but replaces nothing.
  core_->RequestUserInfoData("u9");
  ASSERT_TRUE(WaitFor([&] { return resps->size() == 3; }));
  // The answer for u9 was published, since a third event arrived, yet the shared record still
  // belongs to u1.
  EXPECT_EQ(ExtraDataCore().UserInfoData().UserId, "u1");
  EXPECT_EQ(*loaded, 1);

  // Without account data nothing is published.
  ASSERT_TRUE(ServerSends(Frame(125, R"({"SelectUserInfoResult":"suiSuccess"})", R"({"+":[]})")));
  EXPECT_EQ(resps->size(), 3u);
  // Three answers with account data, three messages: u1 twice and u9 once. The last frame, with
  // its empty row list, adds none.
  EXPECT_EQ(*userInfo, 3);
}

TEST_F(JOClientCoreTest, LogLinesOfTheAccountDataCarryNoPasswordOrPersonalData) {
  const auto resps = Record<TSelectUserInfoResp>();
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(Login("u1"));
  core_->RequestUserInfoData("u1");
  ASSERT_TRUE(WaitFor([&] { return resps->size() == 1; }));
  // A login answer that is no record is reported without its text.
  ASSERT_TRUE(ServerSends(Frame(101, R"({"LoginRequest":{"UserPwd":"pw-99"},"UserId":5})")));

  const std::string main = LogFile("");
  EXPECT_NE(main.find("ProcessSelectUserInfo|before compare|UserId=u1|UserId=u1|"),
            std::string::npos)
      << main;
  const size_t line = main.find("ProcessSelectUserInfo|UserInfoData|");
  ASSERT_NE(line, std::string::npos) << main;
  // Cuts out the single log line, so that the masks are looked for in the account data and cannot
  // be matched by another line.
  const std::string account = main.substr(line, main.find('\n', line) - line);
  // The password is replaced as a whole, whatever its length, while the telephone number and the
  // mail address keep their first three characters.
  EXPECT_NE(account.find(R"("up":"***")"), std::string::npos) << account;
  EXPECT_NE(account.find(R"("tp":"010**********")"), std::string::npos) << account;
  EXPECT_NE(account.find(R"("em":"hon*************")"), std::string::npos) << account;
  // These are searched for in the whole main log and not just in the account line, since any other
  // line could carry them as well.
  for (std::string_view secret :
       {fixture::kAccountPassword, std::string_view("1234-5678"), std::string_view("pw-99")}) {
    EXPECT_EQ(main.find(secret), std::string::npos) << secret;
  }
  const std::string exceptions = LogFile("Exception");
  // The failure has to be reported, just without the text that caused it; an empty exception log
  // would not pass.
  EXPECT_NE(exceptions.find("[TMyWebSocketClient] ProcessCmd|"), std::string::npos) << exceptions;
  EXPECT_EQ(exceptions.find("pw-99"), std::string::npos) << exceptions;
}

TEST_F(JOClientCoreTest, AnswersThatAreNoRecordTextPublishNothing) {
  ASSERT_TRUE(Connect());
  // A bare word, an empty text and an object without its closing brace. The marker inside
  // ServerSends also shows that the client goes on handling frames after each of them.
  for (const char* text : {"lrSuccess", "", "{\"LoginResult\":\"lrSuccess\""}) {
    ASSERT_TRUE(ServerSends(Frame(101, text)));
  }
  // This text has both braces but lacks a value, and the log check below expects the parse error
  // to be recorded.
  ASSERT_TRUE(ServerSends(Frame(101, R"({"LoginResult":})")));
  EXPECT_TRUE(logins_->empty());
  EXPECT_TRUE(Logged("Exception:[TMyWebSocketClient] ProcessCmd|Error parsing JSON string"));
}

TEST_F(JOClientCoreTest, AFoundPasswordIsClearedBeforeItIsKeptOrPublished) {
  const auto resps = Record<TSearchPWResp>();
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(ServerSends(Frame(
      128,
      R"({"SearchPWRequest":{"UserId":"u1"},"SearchPWResult":"swSuccess","UserPw":"clear-pw"})")));
  ASSERT_EQ(resps->size(), 1u);
  // Only the password is blanked. The rest of the record, such as the user id in the request part,
  // survives in both the published and the kept copy.
  EXPECT_EQ(resps->at(0).UserPw, "");
  EXPECT_EQ(resps->at(0).SearchPWRequest.UserId, "u1");
  EXPECT_EQ(core_->SearchPWResp().UserPw, "");
  EXPECT_EQ(core_->SearchPWResp().SearchPWRequest.UserId, "u1");
}

TEST_F(JOClientCoreTest, TheLastSuccessfulAnswerOfEachKindIsKept) {
  std::vector<std::string> listData;
  const auto traders = Record<TSelectTraderListResp>([&](const TSelectTraderListResp&) {
    listData.push_back(core_->SelectTraderListJO() ? core_->SelectTraderListJO()->dump() : "null");
  });
  ASSERT_TRUE(Connect());
  core_->RequestExpertList();
  ASSERT_TRUE(WaitFor([&] { return traders->size() == 1; }));
  // Exact text of the list as seen during publication. Afterwards the object is gone, while the
  // answer record itself stays available.
  EXPECT_EQ(listData, std::vector<std::string>{R"({"+":[{"EXP_ID":"E1","EXP_NM":"전문가1"}]})"});
  EXPECT_EQ(core_->SelectTraderListJO(), nullptr);
  EXPECT_TRUE(core_->SelectTraderListResp().IsSelectTraderListSuccess());

  ASSERT_TRUE(ServerSends(
      Frame(131, R"({"AddThemeRequest":{"ThemeName":"first"},"AddThemeResult":"atSuccess"})")));
  // The second answer arrives in good order but reports atAlreadyExists, so it must not push out
  // the kept success; the theme name tells the two apart.
  ASSERT_TRUE(ServerSends(Frame(
      131, R"({"AddThemeRequest":{"ThemeName":"second"},"AddThemeResult":"atAlreadyExists"})")));
  EXPECT_EQ(core_->AddThemeResp().AddThemeRequest.ThemeName, "first");
}

TEST_F(JOClientCoreTest, AStockSearchAnswerIsPublishedAndRecordedAsKeywordHistory) {
  const auto resps = Record<TSearchStockResp>();
  std::vector<Data::Items::Shared::TSearchKeywordHistoryData> history;
  // A keyword history entry travels as a sent message and not as a bus event, so it needs Count
  // where the answer needs Record.
  const auto count = Count<Data::Items::Shared::TMsgLocalSearchKeywordHistoryDataReceived>(
      [&](const auto& message) { history.push_back(message.Value()); });
  ASSERT_TRUE(Connect());
  core_->SendSearchStock("u1", "F1", "반도체");
  ASSERT_TRUE(WaitFor([&] { return resps->size() == 1; }));
  EXPECT_EQ(resps->at(0).Req.FormId, "F1");
  // There is no separate wait for the history entry: it has to be out by the time the wait for the
  // published answer returns.
  ASSERT_EQ(*count, 1);
  EXPECT_EQ(history[0].Keyword, "반도체");
  EXPECT_EQ(history[0].UserId, "u1");
  // The count agrees with the two stock codes listed in the same entry.
  EXPECT_EQ(history[0].ResultCount, 2);
  EXPECT_EQ(history[0].ResultArrays, (std::vector<std::string>{"005930", "000660"}));
  EXPECT_GT(history[0].TimeStamp, 0);

  // A search that finds nothing is still published, which makes two answers, but it leaves no
  // history entry, so the count stays at 1.
  ASSERT_TRUE(ServerSends(Frame(202, R"({"Req":{"SearchText":"x"},"StockCodes":[]})")));
  EXPECT_EQ(resps->size(), 2u);
  EXPECT_EQ(*count, 1);
}

TEST_F(JOClientCoreTest, PointAnswersArePublishedAndAChangeShowsItsBoxWhenAsked) {
  const auto updates = Record<TPointUpdateRespData>();
  const auto histories = Record<TPointHistoryRespData>();
  const auto uses = Record<TPointUseRespData>();
  ASSERT_TRUE(Connect());
  // The last member of the inner array asks for a message box, and the value after that array is
  // the result. The three frames are asked with success, asked with failure, and not asked with
  // success: three published updates, but only two boxes.
  ASSERT_TRUE(
      ServerSends(Frame(221, "", R"({"+":[["u1",1300,100,100,"op",3,"d",true],true,""]})")));
  ASSERT_TRUE(
      ServerSends(Frame(221, "", R"({"+":[["u1",1300,100,100,"op",3,"d",true],false,"e"]})")));
  ASSERT_TRUE(
      ServerSends(Frame(221, "", R"({"+":[["u1",1300,100,100,"op",3,"d",false],true,""]})")));
  ASSERT_EQ(updates->size(), 3u);
  EXPECT_EQ(updates->at(0).Req.NewPoint, 1300);
  const auto boxes = dialogs_->Messages();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "포인트 변경이 성공하였습니다.");
  EXPECT_EQ(boxes[1].text, "포인트 변경이 실패하였습니다.");
  for (const auto& box : boxes) {
    EXPECT_EQ(box.caption, "알림");
    EXPECT_EQ(box.timeoutMs, 2000);
  }
  // Point changes have a log file of their own, and the line holds the data as it was received.
  EXPECT_NE(LogFile("포인트").find("PointUpdateResp|{\"+\":[[\"u1\",1300"), std::string::npos);

  core_->SendCmdPointHistory("u1", 0, 20);
  core_->SendCmdPointUse("u1", TPointReqType::prtWithdraw, 500, 1200);
  // Two requests are under way, so the wait covers both answers and does not depend on which one
  // comes first.
  ASSERT_TRUE(WaitFor([&] { return histories->size() == 1 && uses->size() == 1; }));
  EXPECT_EQ(histories->at(0).Req.Count, 20);
  ASSERT_EQ(histories->at(0).Items.Count(), 1);
  EXPECT_EQ(histories->at(0).Items.Items[0].OpName, "적립");
  // The request is echoed in the answer, which shows that the type survives the way out as a
  // number and the way back into an enum.
  EXPECT_EQ(uses->at(0).Req.ReqType, TPointReqType::prtWithdraw);
  EXPECT_TRUE(uses->at(0).ExecResult);
  EXPECT_NE(LogFile("포인트_내역").find("ProcessPointHistoryResp|"), std::string::npos);
}

TEST_F(JOClientCoreTest, TheManagerListIsPublishedWhole) {
  std::vector<std::string> seen;
  // The object is turned into text inside the handler, so the check does not depend on how long
  // DataJO stays valid after the event.
  Record<TSelectMgrListResp>([&](const TSelectMgrListResp& resp) {
    seen.push_back(resp.DataJO != nullptr ? resp.DataJO->dump() : "null");
  });
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(ServerSends(Frame(211, R"({"result":true,"+":[{"MGR_ID":"M1"}]})")));
  // Neither a plain word nor an array is an object, so these two frames publish nothing and `seen`
  // keeps its single entry.
  ASSERT_TRUE(ServerSends(Frame(211, "managers")));
  ASSERT_TRUE(ServerSends(Frame(211, "[1]")));
  EXPECT_EQ(seen, std::vector<std::string>{R"({"result":true,"+":[{"MGR_ID":"M1"}]})"});
}

TEST_F(JOClientCoreTest, WatchListsChangeOnlyWhenTheServerConfirmsTheSignedInUsersChange) {
  // A reference to the shared list itself, so each check sees the live state and not a copy.
  auto& list = *Items::WatchStockItemsCore().Items(5100);
  std::vector<std::string> inserted;
  Count<Items::TMsgWatchStockAfterInsert>([&](const Items::TMsgWatchStockAfterInsert& m) {
    inserted.push_back(std::to_string(m.DataId) + ":" + std::to_string(m.Idx));
  });
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(Login("u1"));
  core_->SendWatchStocksItems("u1", 5100);  // the default answer holds one row
  ASSERT_TRUE(WaitFor([&] { return list.Count() == 1; }));

  // Builds a confirmation with the request echoed under ">>". The extra members are spliced in
  // behind "gid":0, so `request` has to begin with a comma: ,"idx":1 gives
  // {"uid":"u1","did":5100,"gid":0,"idx":1}.
  const auto answer = [](int code, bool result, const std::string& uid, std::string request) {
    return Frame(code, "",
                 std::string(R"({"result":)") + (result ? "true" : "false") + R"(,">>":{"uid":")" +
                     uid + R"(","did":5100,"gid":0)" + request + "}}");
  };
  const auto row = [&](int idx) { return list.Item(Items::TWatchStockItems::Key(idx)); };
  // Lists the codes in index order, each followed by a space. An index without an item shows as
  // "?", so a gap left by a move or a removal is visible.
  const auto codes = [&] {
    std::string text;
    for (int i = 0; i < list.Count(); ++i) text += (row(i) ? row(i)->Data().StockCode : "?") + " ";
    return text;
  };
  struct Step {
    const char* name;
    std::string frame;
    std::function<void()> check;
  };
  // The steps build on one another and cannot be reordered: 005930 alone, 000660 inserted at index
  // 1, replaced by 035720, moved from 1 to 0, then index 0 removed, which leaves 005930 until the
  // reload empties the list. Values of the wrong kind count as 0: the index "1" does not reach row
  // 1, the list id "5100" does not reach this list, and the price "7000" turns 5000 into 0.
  const std::vector<Step> kSteps = {
      {"insert refused", answer(2002, false, "u1", R"(,"+":[1,"000660",0,"",0,0,""])"),
       [&] { EXPECT_EQ(codes(), "005930 "); }},
      {"insert", answer(2002, true, "u1", R"(,"+":[1,"000660",0,"",0,0,""])"),
       [&] {
         EXPECT_EQ(codes(), "005930 000660 ");
         // One entry only, from list 5100 at index 1: the refused insert before it announced
         // nothing.
         EXPECT_EQ(inserted, std::vector<std::string>{"5100:1"});
         // The list must not be left in batch mode once the insert is finished.
         EXPECT_FALSE(list.IsBatch());
       }},
      {"another user's insert", answer(2002, true, "u9", R"(,"+":[0,"035420",0,"",0,0,""])"),
       [&] {
         EXPECT_EQ(codes(), "005930 000660 ");
         // An answer for another user is ignored but leaves a trace in the log.
         EXPECT_TRUE(Logged("ProcessCmdWatchStocks|Cmd=2002|"));
       }},
      {"replace", answer(2003, true, "u1", R"(,"+":[1,"035720",0,"",0,0,""])"),
       [&] { EXPECT_EQ(codes(), "005930 035720 "); }},
      // Members of another JSON kind read as 0: no numeric texts.
      {"highlight given as text", answer(2006, true, "u1", R"(,"idx":1,"hl":"1","sc":"035720")"),
       [&] { EXPECT_FALSE(row(1)->Data().IsHighlighted); }},
      {"highlight of an index given as text",
       answer(2006, true, "u1", R"(,"idx":"1","hl":1,"sc":"035720")"),
       [&] { EXPECT_FALSE(row(1)->Data().IsHighlighted); }},
      {"insert into a list given as text",
       Frame(2002, "",
             R"({"result":true,">>":{"uid":"u1","did":"5100","gid":0,"+":[2,"000001",0,"",0,0,""]}})"),
       [&] { EXPECT_EQ(codes(), "005930 035720 "); }},
      {"highlight", answer(2006, true, "u1", R"(,"idx":1,"hl":1,"sc":"035720")"),
       [&] { EXPECT_TRUE(row(1)->Data().IsHighlighted); }},
      {"average price of another stock",
       answer(2007, true, "u1", R"(,"idx":1,"ap":5000,"sc":"000000")"),
       [&] { EXPECT_EQ(row(1)->Data().AvgPrice, 0); }},
      {"average price", answer(2007, true, "u1", R"(,"idx":1,"ap":5000,"sc":"035720")"),
       [&] { EXPECT_EQ(row(1)->Data().AvgPrice, 5000); }},
      {"average price refused", answer(2007, false, "u1", R"(,"idx":1,"ap":7000,"sc":"035720")"),
       [&] { EXPECT_EQ(row(1)->Data().AvgPrice, 5000); }},
      {"average price given as text", answer(2007, true, "u1", R"(,"idx":1,"ap":"7000","sc":"035720")"),
       [&] { EXPECT_EQ(row(1)->Data().AvgPrice, 0); }},
      {"move", answer(2005, true, "u1", R"(,"sc_idx":1,"tg_idx":0)"),
       [&] { EXPECT_TRUE(WaitFor([&] { return codes() == "035720 005930 "; })) << codes(); }},
      {"remove", answer(2004, true, "u1", R"(,"+":[0,"",0,"",0,0,""])"),
       [&] { EXPECT_EQ(codes(), "005930 "); }},
      {"another user's reload", Frame(2001, "", R"({">>":{"uid":"u9","did":5100},"+":[]})"),
       [&] { EXPECT_EQ(list.Count(), 1); }},
      {"reload without rows", Frame(2001, "", R"({">>":{"uid":"u1","did":5100}})"),
       [&] { EXPECT_EQ(list.Count(), 0); }},
  };
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(ServerSends(step.frame));
    // The marker has been handled by now, so the checks can look at once. The move check waits by
    // itself, since its effect need not be complete when the marker arrives.
    step.check();
  }

  // The program's own requests go in the one-row form the server echoes back.
  core_->SendWatchStocksInsert("u1", 5100, TJsonArray::parse(R"([0,"000660",0,"",0,0,""])"));
  // The list was emptied by the last step, so it grows from 0 to 1 only when the server's echo is
  // applied; sending the request does not change it.
  ASSERT_TRUE(WaitFor([&] { return list.Count() == 1; }));
  EXPECT_EQ(codes(), "000660 ");
  core_->SendWatchStocksReplace("u1", 5100, TJsonArray::parse(R"([0,"035720",0,"",0,0,""])"));
  // Each request works on the row that the one before it left at index 0, so the next is sent only
  // after this one's effect is visible.
  ASSERT_TRUE(WaitFor([&] { return codes() == "035720 "; })) << codes();
  core_->SendWatchStocksRemove("u1", 5100, TJsonArray::parse(R"([0,"035720",0,"",0,0,""])"));
  ASSERT_TRUE(WaitFor([&] { return list.Count() == 0; }));
}

TEST_F(JOClientCoreTest, ExpertContentAnswersReloadTheirCollections) {
  ASSERT_TRUE(Connect());
  core_->SendReqStockCompExItems("");
  core_->SendReqTopPicksExItems();
  core_->SendReqPushExItems();
  core_->SendReqLiveStreamItem({"E1"});
  // The answers fill four separate collections, so the wait asks for one row in each and does not
  // assume an order between them.
  ASSERT_TRUE(WaitFor([&] {
    return Items::StockCompExItems().Count() == 1 && Items::TopPicksExItems().Count() == 1 &&
           Items::PushExItems().Count() == 1 && Items::LiveStreamItems().Count() == 1;
  }));
  EXPECT_EQ(Items::TopPicksExItems().Items(0)->Data().StopLossPrice, 70000);

  // A reload without rows empties the collection.
  ASSERT_TRUE(ServerSends(Frame(2146, "")));
  // It held one row before, so the answer cleared it although it carried no list at all.
  EXPECT_EQ(Items::TopPicksExItems().Count(), 0);
}

TEST_F(JOClientCoreTest, LoginOnAnotherDeviceClosesTheConnectionAndTellsTheUser) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(Login("u1"));
  // Sent without the usual marker: this frame makes the client close the connection, so a marker
  // behind it might never be handled.
  server_.SendMemberText(Frame(102, ""));
  ASSERT_TRUE(WaitFor([&] { return !core_->Active(); }));
  // Exactly one change to active and one back, so the closing is reported once.
  EXPECT_EQ(actives_, (std::vector<bool>{true, false}));
  EXPECT_FALSE(core_->WebSocketClient().Active());
  // Both ends have seen the connection end.
  ASSERT_TRUE(WaitFor(
      [&] { return server_.OpenMemberConnectionCount() == 0 && !core_->IsConnected(); }));
  const auto boxes = dialogs_->Messages();
  // A single box, even though the connection ends as well: the closing adds no message of its own.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "다른 장치에서 로그인하였습니다.");
  EXPECT_EQ(boxes[0].caption, "알림");
  EXPECT_EQ(boxes[0].timeoutMs, 5000);

  // The client stays off, and the program goes on: it can sign in again.
  vloop_.Advance(30s);
  // Thirty seconds of virtual time passed without a second handshake, so no timer reconnects the
  // client after this kind of end. Only the explicit Connect below brings it back.
  EXPECT_EQ(server_.MemberHandshakeCount(), 1u);
  ASSERT_TRUE(Connect());
  EXPECT_TRUE(Login("u1"));
}

}  // namespace
}  // namespace Protocols
