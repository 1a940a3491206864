/*
 * Drives the messenger client against an application server and an HTTP server on the loopback
 * address. The fixture turns the client's in-process messages into vectors and counters, and the
 * tests compare these with the frames the server recorded. Time runs on a virtual loop, so
 * reconnects are reached by advancing the clock. ServerSends follows a frame with a marker frame,
 * so a test can tell when the frame has been handled, even if its only effect is that nothing
 * changes.
 */
#include "app/client/messenger/messenger_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/client/member_websocket_client.h"
#include "app/client/messenger/messenger_messages.h"
#include "app/client/messenger/messenger_msg_items_core.h"
#include "app/client/server_settings.h"
#include "app/client/tests/member_test_support.h"
#include "app/foundation/data/shared_data_items.h"
#include "platform/dialogs.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/peers/loopback_http_server.h"

namespace Items = Shared::Data::Items;

namespace {

using OpenApi::Types::TOpenApiType;
using Protocols::TLoginReq;
using Protocols::TLoginResp;
using tavu_testing::LoopbackAppServer;

// Used by every login here and distinctive enough for TearDown to find it anywhere in the log.
constexpr char kSecretPwd[] = "msg-pw-5521";
// A code nothing handles: sent after a frame, it shows that the frame was handled.
constexpr int kMessengerMarker = 9001;

class MessengerClientTest : public member_test::MemberTest {
 protected:
  void SetUp() override {
    MemberTest::SetUp();
    dialogs_ = std::make_shared<platform::HeadlessDialogs>();
    platform::SetDialogs(dialogs_);
    // The settings point at the loopback servers before the client is built, so it does not matter
    // whether it reads them at construction or at connect.
    ServerSettings().Host = "127.0.0.1";
    ServerSettings().MemberWebSocketPort = server_.MemberPort();
    ServerSettings().HttpPort = static_cast<uint16_t>(http_.Port());
    client_ = std::make_unique<TMessengerClient>(&vloop_.Loop());
    client_->AddCmdProc(kMessengerMarker,
                        [this](const TWSConnection&, const TJsonObject&,
                               const Protocols::TMyWebSocketProtocol&) { ++markers_; });
    Listen<TMsgMessengerConnected>(
        [this](const TMsgMessengerConnected& m) { connects_.push_back(m.Value()); });
    Listen<TMsgMessengerDisconnected>([this](const TMsgMessengerDisconnected&) { ++disconnects_; });
    // Value2 is the login answer; the tests compare the number of answers to see that a new login
    // has finished.
    Listen<TMsgLogin>([this](const TMsgLogin& m) { logins_.push_back(m.Value2); });
    Listen<TMsgMessengerMsgListReceived>([this](const TMsgMessengerMsgListReceived& m) {
      lists_.push_back(m.Value1 + "/" + m.Value2);
    });
  }

  void TearDown() override {
    // The client goes first, while the listeners and the vectors they write to still exist. The
    // subscriptions must follow, because the default message manager outlives the fixture and the
    // listeners capture this.
    client_.reset();
    for (const auto& [type, id] : subscriptions_) {
      platform::TMessageManager::DefaultManager().Unsubscribe(type, id);
    }
    // The login answer repeats the password: no log line may.
    for (const std::string& line : LogLines()) {
      EXPECT_EQ(line.find(kSecretPwd), std::string::npos) << line;
    }
    platform::SetDialogs(nullptr);
    MemberTest::TearDown();
  }

  // Keeps the type beside the subscription id, because Unsubscribe needs both.
  template <class M>
  void Listen(std::function<void(const M&)> listener) {
    const auto id = platform::TMessageManager::DefaultManager().Subscribe<M>(
        [listener](const void*, const M& message) { listener(message); });
    subscriptions_.emplace_back(typeid(M), id);
  }

  // Active, logging in on every connect as the main window sets it up.
  bool ConnectAndLogin(const std::string& userId = "u1") {
    // The handler stays installed after this call, so a reconnect logs in again without help from
    // the test. It holds userId by value for the same reason.
    client_->SetOnConnect([userId](TMessengerClientBase& client) {
      client.SendLogin(TLoginReq::Create(userId, kSecretPwd, false, TOpenApiType::oatKiwoom));
    });
    // Counting from the present size makes the wait end on a new login answer, not on an earlier
    // one.
    const size_t before = logins_.size();
    client_->SetActive(true);
    return WaitFor([&] { return logins_.size() > before; });
  }

  bool ServerSends(const std::string& frame) {
    // Taken before sending, so a marker that arrives quickly is not missed: with markers_ at 2 the
    // wait is for 3. Both frames go out in order, so the marker's arrival means the tested frame
    // has been processed.
    const int expected = markers_ + 1;
    server_.SendMemberText(frame);
    server_.SendMemberText(LoopbackAppServer::MemberFrame(kMessengerMarker));
    return WaitFor([&] { return markers_ >= expected; });
  }

  // The command codes of the frames the client sent, in order, read from each frame's "c" member.
  // A successful ConnectAndLogin leaves a 101 at the front.
  std::vector<int> SentCodes() {
    std::vector<int> codes;
    for (const std::string& frame : server_.MemberFrames()) {
      codes.push_back(TJsonObject::parse(frame)["c"].get<int>());
    }
    return codes;
  }

  tavu_testing::LoopbackHttpServer http_;
  std::shared_ptr<platform::HeadlessDialogs> dialogs_;
  std::unique_ptr<TMessengerClient> client_;
  int markers_ = 0;
  std::vector<bool> connects_;
  int disconnects_ = 0;
  std::vector<TLoginResp> logins_;
  std::vector<std::string> lists_;
  std::vector<std::pair<std::type_index, platform::TMessageManager::SubscriptionId>> subscriptions_;
};

TEST_F(MessengerClientTest, EveryConnectLogsInAgainAndSaysWhetherItIsAReconnect) {
  ASSERT_TRUE(ConnectAndLogin());
  EXPECT_EQ(server_.MemberHandshakes()[0].Target, "/_TAVUAdmin_");
  // The value is false for a first connect and true for a reconnect.
  EXPECT_EQ(connects_, std::vector<bool>{false});
  EXPECT_TRUE(logins_.back().IsLoginSuccess());
  EXPECT_EQ(client_->UserId(), "u1");
  EXPECT_EQ(client_->LoginReq().UserId, "u1");
  EXPECT_EQ(client_->MyCpId(), "CP1");
  EXPECT_TRUE(Logged("DEBUG:"));

  server_.CloseMemberConnections();
  ASSERT_TRUE(WaitFor([&] { return disconnects_ == 1; }));
  // Moves the virtual clock by the whole reconnect interval, so the test does not wait for it in
  // real time.
  vloop_.Advance(std::chrono::milliseconds(Protocols::TMyWebSocketClient::kReconnectIntervalMs));
  ASSERT_TRUE(WaitFor([&] { return logins_.size() == 2; }));
  EXPECT_EQ(connects_, (std::vector<bool>{false, true}));
  EXPECT_EQ(server_.MemberFrames(1).size(), 1u);
  // Two logins and nothing else: the reconnect repeated the 101 and added no other frame.
  EXPECT_EQ(SentCodes(), (std::vector<int>{101, 101}));
}

TEST_F(MessengerClientTest, CompanyAndExpertListsFillTheirCollections) {
  // Request 216 is answered with the company list as 217; below, request 212 is answered with the
  // expert list as 213.
  server_.SetMemberAnswer(216, [](const std::string&) {
    const TJsonObject list = {{"result", true},
                              {"+", {{{"ID", "CP1"}, {"NAME", "테스트증권"}},
                                     {{"ID", "CP2"}, {"NAME", "둘째"}}}}};
    return std::vector<std::string>{LoopbackAppServer::MemberFrame(217, list.dump())};
  });
  server_.SetMemberAnswer(212, [](const std::string&) {
    const TJsonObject list = {
        {"result", true},
        {"+", {{{"CP_ID", "CP1"}, {"EXP_ID", "E1"}, {"EXP_NM", "김전문"}, {"CP_NM", "테스트증권"},
                {"EXP_HOMEURL", "https://example.com/e1"}}}}};
    return std::vector<std::string>{LoopbackAppServer::MemberFrame(213, list.dump())};
  });
  // The lists are requested from the login handler, so they go out only after a successful login
  // on the same connection.
  client_->SetOnLogin([this](const TLoginReq&, const TLoginResp& resp) {
    if (!resp.IsLoginSuccess()) return;
    client_->SendReqCompanyList();
    client_->SendReqExpertList();
  });
  ASSERT_TRUE(ConnectAndLogin());
  // The experts are requested last, so the test takes their loaded collection as the sign that the
  // companies have arrived too.
  ASSERT_TRUE(WaitFor([] { return Items::ExpertExItems().IsLoaded(); }));

  EXPECT_EQ(Items::CompanyItems().Count(), 2);
  EXPECT_EQ(Items::CompanyItems().NameById("CP2"), "둘째");
  // The server's record holds no icon address: the client builds it from the HTTP server's address
  // and the id, so "CP1" gives cp-CP1.png.
  EXPECT_EQ(Items::CompanyItems().Item("CP1")->Data().IconLink,
            http_.Url("/TAVU/msg/icons/cp-CP1.png"));
  const Items::TCPExpertData expert = Items::CPExpertItems().Item(Items::TCPExpertData::Key("CP1", "E1"))->Data();
  EXPECT_EQ(expert.ExpName, "김전문");
  EXPECT_EQ(expert.ExpHomeUrl, "https://example.com/e1");
  EXPECT_EQ(Items::ExpertExItems().Item("E1")->Data().IconLink, http_.Url("/TAVU/msg/icons/xp-E1.png"));

  // The message type decides the lookup: a market message finds the company without an expert id,
  // an expert message finds the expert, and mtNone gives an invalid record even for ids that
  // exist.
  const Items::TCPExpertData company =
      client_->GetCPExperData("CP1", "", TMessengerMsgType::mtMarketConditions);
  EXPECT_EQ(company.CpName, "테스트증권");
  EXPECT_EQ(client_->GetCPExperData("CP1", "E1", TMessengerMsgType::mtExpert).ExpName, "김전문");
  EXPECT_FALSE(client_->GetCPExperData("CP1", "E1", TMessengerMsgType::mtNone).IsValid());

  // A refused list leaves the collection as it was and still announces it.
  ASSERT_TRUE(ServerSends(LoopbackAppServer::MemberFrame(217, R"({"result":false,"+":[]})")));
  EXPECT_EQ(Items::CompanyItems().Count(), 2);
  // A text that is no JSON must do no harm either: the marker sent after it still gets through and
  // both companies remain.
  ASSERT_TRUE(ServerSends(LoopbackAppServer::MemberFrame(217, "not json")));
  EXPECT_EQ(Items::CompanyItems().Count(), 2);
}

TEST_F(MessengerClientTest, AMessageListIsStoredAndAnnouncedAlsoWhenEmpty) {
  ASSERT_TRUE(ConnectAndLogin());
  client_->SendReqMsgList("CP1", "E1");
  // The login was the first frame, so the list request is the second.
  ASSERT_TRUE(WaitFor([&] { return SentCodes().size() == 2; }));
  const TJsonObject request = TJsonObject::parse(server_.MemberFrames().back());
  EXPECT_EQ(request["c"], 2102);
  EXPECT_EQ(request["d"]["+"][0], "CP1");
  EXPECT_EQ(request["d"]["+"][1], "E1");

  // Four nested arrays are enough for a message; the fifth, PDFData, is left out. The two empty
  // arrays leave the link preview and the image cleared.
  const std::string msg =
      R"([[7,"2026-12-16T01:02:03.000Z","CP1","E1",1],["제목",0,"","본문"],[],[]])";
  const struct {
    const char* data;
    const char* announced;
  } kCases[] = {
      {R"({"cp_id":"CP1","ch_id":"E1","+":[]})", "CP1/E1"},
      {R"({"cp_id":"CP1","ch_id":"E1","+":"x"})", "CP1/E1"},
      {R"({"cp_id":"CP2","ch_id":""})", "CP2/"},
  };
  // An empty list, a "+" that is no array and a missing "+" must each be announced exactly once,
  // so that a window waiting for the channel learns that the request has ended. The last case also
  // has an empty channel id.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.data);
    lists_.clear();
    ASSERT_TRUE(ServerSends(LoopbackAppServer::MemberFrame(2104, "", c.data)));
    EXPECT_EQ(lists_, std::vector<std::string>{c.announced});
  }
  ASSERT_TRUE(ServerSends(LoopbackAppServer::MemberFrame(
      2104, "", R"({"cp_id":"CP1","ch_id":"E1","+":[)" + msg + "]}")));
  const auto stored = MessengerMsgItemsCore().GetMsgArray("CP1", "E1", true);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].InfoData.MsgId, 7);
  EXPECT_EQ(stored[0].MsgData.Title, "제목");

  // 2 to the power of 33 is 8589934592, beyond 32 bits; an id cut to 32 bits would arrive as 0.
  // The shift is done on int64_t because it would overflow an int.
  client_->SendReqMsgDelete("CP1", "E1", int64_t{1} << 33);
  ASSERT_TRUE(WaitFor([&] { return SentCodes().size() == 3; }));
  EXPECT_EQ(TJsonObject::parse(server_.MemberFrames().back())["d"]["+"],
            TJsonArray::parse(R"(["CP1","E1",8589934592])"));
}

// Frame 102 arrives unasked. The client must call the terminate handler, become inactive, show one
// notice with a timeout of 5000 ms and ask the loop to quit.
TEST_F(MessengerClientTest, ALoginElsewhereStopsTheClientAndEndsTheProgram) {
  bool terminated = false;
  client_->SetOnAppTerminate([&](TMessengerClientBase&) { terminated = true; });
  ASSERT_TRUE(ConnectAndLogin());
  server_.SendMemberText(LoopbackAppServer::MemberFrame(102));
  // The quit request serves as the end signal; the other effects are checked only after it.
  ASSERT_TRUE(WaitFor([&] { return vloop_.Loop().QuitRequested(); }));
  EXPECT_TRUE(terminated);
  EXPECT_FALSE(client_->Active());
  ASSERT_EQ(dialogs_->Messages().size(), 1u);
  EXPECT_EQ(dialogs_->Messages()[0].text, "다른 장치에서 로그인하였습니다.");
  EXPECT_EQ(dialogs_->Messages()[0].caption, "알림");
  EXPECT_EQ(dialogs_->Messages()[0].timeoutMs, 5000);
}

TEST_F(MessengerClientTest, ExpertIdsAreComparedWhole) {
  // Answers a login with its own user id as the expert list, so each case below chooses its list
  // simply by logging in under that name. The level is always master.
  server_.SetMemberAnswer(101, [](const std::string& request) {
    // Parsed twice because the login record travels as JSON text inside the frame's "t" member.
    auto record = TJsonObject::parse(TJsonObject::parse(request)["t"].get<std::string>());
    const TJsonObject resp = {{"LoginRequest", record}, {"LoginResult", "lrSuccess"},
                              {"UserId", record["UserId"]}, {"UserLevel", "ulMaster"},
                              {"CpId", "CP9"},  {"ExpId", record["UserId"]}};
    return std::vector<std::string>{LoopbackAppServer::MemberFrame(101, resp.dump())};
  });
  // "E10" and "AE1" both contain "E1", so a plain substring search would wrongly report a
  // subscription. The list is split at commas and whole ids are compared; an empty id matches
  // nothing.
  const struct {
    const char* expIds;
    const char* expId;
    bool subscribed;
  } kCases[] = {
      {"E10,E1", "E1", true}, {"E10", "E1", false}, {"AE1", "E1", false},
      {"E1", "E1", true},     {"E1,E2", "E2", true}, {"E1", "", false},
  };
  ASSERT_TRUE(ConnectAndLogin("E10,E1"));
  EXPECT_TRUE(client_->IsMaster());
  EXPECT_EQ(client_->MyCpId(), "CP9");
  EXPECT_EQ(client_->MyCpIdEx(), "");
  // The answer's "ulMaster" comes back from the client as the number 7.
  EXPECT_EQ(client_->UserLevel(), 7);
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.expIds) + " / " + c.expId);
    client_->SendLogin(TLoginReq::Create(c.expIds, kSecretPwd, false, TOpenApiType::oatKiwoom));
    // Waits until the answer of this case has replaced the previous one. The first case repeats
    // the id of the opening login, so its wait may end at once with the same list.
    ASSERT_TRUE(WaitFor([&] { return client_->LoginResp().ExpId == c.expIds; }));
    EXPECT_EQ(client_->IsSubscribedExpId(c.expId), c.subscribed);
  }
}

TEST_F(MessengerClientTest, IconAddressesAreCheckedOffTheLoopAndOnlyAnswersAreKept) {
  // Only these two addresses have an icon. The stalled one keeps a check open throughout the test,
  // and the others get the server's 404.
  tavu_testing::LoopbackHttpServer::TReply found;
  found.ContentType = "image/png";
  http_.SetReply("/TAVU/msg/icons/xp-E1.png", found);
  http_.SetReply("/TAVU/msg/icons/cp-CP1.png", found);
  tavu_testing::LoopbackHttpServer::TReply stalled;
  stalled.Stall = true;
  http_.SetReply("/TAVU/msg/icons/xp-SLOW.png", stalled);
  const std::string defaultExpert = http_.Url("/TAVU/msg/icons/xp.png");
  const std::string defaultCompany = http_.Url("/TAVU/msg/icons/cp.png");
  // Shared with the listener because the subscription lasts until TearDown, when the locals of
  // this test are gone.
  auto finds = std::make_shared<std::vector<std::string>>();  // the announced addresses
  Listen<TMsgMessengerIconFound>(
      [finds](const TMsgMessengerIconFound& m) { finds->push_back(m.Value()); });

  // A server that never answers costs the caller nothing: the default stands in meanwhile.
  EXPECT_EQ(client_->GetExpertIconLinkFinal("SLOW"), defaultExpert);
  // This check never finishes here, so further down a count of 1 means that every other check is
  // done.
  EXPECT_EQ(client_->PendingIconCheckCount(), 1u);

  EXPECT_EQ(client_->GetExpertIconLinkFinal("E1"), defaultExpert);
  // The form with a company and an expert id also falls back to the expert default, and its check
  // settles the answer for "E2" that is read below.
  EXPECT_EQ(client_->GetExpertIconLinkFinal("CP1", "E2"), defaultExpert);
  EXPECT_EQ(client_->GetCpIconLinkFinal("CP1"), defaultCompany);
  EXPECT_EQ(client_->GetCpIconLinkNormalized(""), defaultCompany);
  ASSERT_TRUE(WaitFor([&] { return client_->PendingIconCheckCount() == 1; }));
  EXPECT_EQ(client_->GetExpertIconLinkFinal("E1"), http_.Url("/TAVU/msg/icons/xp-E1.png"));
  EXPECT_EQ(client_->GetExpertIconLinkFinal("E2"), defaultExpert);  // 404, kept
  EXPECT_EQ(client_->GetCpIconLinkFinal("CP1"), http_.Url("/TAVU/msg/icons/cp-CP1.png"));
  EXPECT_EQ(client_->PendingIconCheckCount(), 1u);  // answers are asked once

  // No server: not kept, asked again next time.
  const std::string nowhere = "http://127.0.0.1:1/TAVU/msg/icons/xp-E3.png";
  EXPECT_EQ(client_->GetExpertIconLinkNormalized(nowhere), defaultExpert);
  ASSERT_TRUE(WaitFor([&] { return client_->PendingIconCheckCount() == 1; }));
  EXPECT_EQ(client_->GetExpertIconLinkNormalized(nowhere), defaultExpert);
  // The stalled check plus a new one: the failed connection was not remembered as an answer,
  // unlike the 404 for "E2".
  EXPECT_EQ(client_->PendingIconCheckCount(), 2u);
  // The checks may finish in any order, so the addresses are sorted before comparing. Only found
  // icons are announced; the 404 and the failed connection are not.
  std::sort(finds->begin(), finds->end());
  EXPECT_EQ(*finds, (std::vector<std::string>{http_.Url("/TAVU/msg/icons/cp-CP1.png"),
                                              http_.Url("/TAVU/msg/icons/xp-E1.png")}));
}

TEST_F(MessengerClientTest, EndingTheClientDuringAnIconCheckJoinsItAndDropsItsAnswer) {
  tavu_testing::LoopbackHttpServer::TReply stalled;
  stalled.Stall = true;
  http_.SetReply("/TAVU/msg/icons/xp-SLOW.png", stalled);
  client_->GetExpertIconLinkFinal("SLOW");
  // Waits until the server has received the HEAD request, so that the client is ended while the
  // check is really under way and not before it began.
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& request : http_.Requests()) {
      if (request.Method == "HEAD" && request.Path == "/TAVU/msg/icons/xp-SLOW.png") return true;
    }
    return false;
  }));
  ASSERT_EQ(client_->PendingIconCheckCount(), 1u);

  // The server still holds the answer: the client's end stops the check and waits for it.
  client_.reset();
  // Whatever the stopped check posted reaches no client (the sanitizer sees any use).
  vloop_.RunPending();
}

}  // namespace
