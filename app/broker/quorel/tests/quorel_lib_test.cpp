/*
 * Checks the life of a session against a simulated library: signing in, choosing the server,
 * registering feeds, reacting to system notices, and looking up accounts and stocks. A call such
 * as Login or RegisterAuto11 goes to the simulator, which records it and queues its answers; Run()
 * then lets the session handle them. Run with a number also moves the time forward by that many
 * milliseconds, which the retry and restart tests rely on. Unlike a call's return value, the
 * result of a sign-in reaches OnLogin only after the loop has run.
 */
#include "app/broker/quorel/quorel_lib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "app/broker/quorel/engine/quorel_api.h"
#include "app/broker/quorel/requests.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "testing/quorel/quorel_test_support.h"

namespace {

namespace fs = std::filesystem;

using OpenApi::Libs::Quorel::Dll::Api::QuorelApi;
using OpenApi::Libs::Quorel::Lib::QuorelLib;
using OpenApi::Libs::Quorel::Lib::TMarketStatus;
using OpenApi::Libs::Quorel::Lib::TQuorelLib;
using OpenApi::Libs::Quorel::Lib::TSendErrType;
namespace Lib = OpenApi::Libs::Quorel::Lib;
using quorel_test::fs::path;

constexpr const char* kRealUrl = "real.test";
constexpr const char* kSimulUrl = "simul.test";

// The arguments of one OnLogin call. The defaulted comparison lets whole lists of outcomes be
// checked at once.
struct LoginOutcome {
  bool success, timeout;
  std::string text;
  bool operator==(const LoginOutcome&) const = default;
};

// Does not sign in by itself, because many tests are about the sign-in; the others call SignIn()
// first.
class QuorelLibTest : public quorel_test::QuorelFixture {
 protected:
  void SetUp() override {
    QuorelFixture::SetUp();
    lib_ = &QuorelLib();
    // Servers and company code are set before Login, which passes them to the library. The first
    // test finds 221 again under "510" in the simulator's configuration.
    lib_->SetRealServerUrl(kRealUrl);
    lib_->SetSimulServerUrl(kSimulUrl);
    lib_->InitLibCompCode(221);
    lib_->SetOnTerminate([this] { ++terminates_; });
    // Replaces the real program start. It records the path and arguments and reports success, so
    // the restart test launches nothing.
    QuorelApi().SetProgramStarter(
        [this](const path& program, const std::vector<std::string>& args, std::string*) {
          started_.emplace_back(program, args);
          return true;
        });
    lib_->OnLogin = [this](bool success, bool timeout, const std::string& text) {
      logins_.push_back({success, timeout, text});
    };
    lib_->OnSystemMessage = [this](const std::string& text) { systemTexts_.push_back(text); };
    lib_->OnErrorMessage = [this](int code, const std::string& text) {
      errors_.emplace_back(code, text);
    };
    lib_->OnConnnected = [this] { ++connects_; };
    lib_->OnDisconnected = [this] { ++disconnects_; };
  }

  // True only if the library accepted the request and the outcome was a success. It can be called
  // again on a session that is already signed in.
  bool SignIn() {
    const bool accepted = lib_->Login("demo01", "demo1234", "cert5678", false, false);
    Run();
    return accepted && lib_->IsLoggedin();
  }

  std::vector<std::string> AutoIds() const { return sim_.AutoIds(); }

  TQuorelLib* lib_ = nullptr;
  int terminates_ = 0, connects_ = 0, disconnects_ = 0;
  std::vector<std::pair<path, std::vector<std::string>>> started_;
  std::vector<LoginOutcome> logins_;
  std::vector<std::string> systemTexts_;
  std::vector<std::pair<int, std::string>> errors_;
};

TEST_F(QuorelLibTest, LoginByUserIdInitialisesSignsInAndRegistersTheAccountFeeds) {
  ASSERT_TRUE(lib_->Login("demo01", "demo1234", "cert5678", false, false));
  EXPECT_FALSE(lib_->IsLoggedin());  // the outcome comes later, as a notice
  nlohmann::json state = sim_.State();
  EXPECT_EQ(state["url"], kRealUrl);
  // Appending "" to a path adds a trailing separator, and the library is given the folder in that
  // form.
  EXPECT_EQ(state["path"], (ApiFolder() / "").string());
  EXPECT_EQ(state["timeoutMs"], 20000);
  EXPECT_EQ(state["config"]["510"], 221);
  // The library gets the session's window at initialisation, since its notices are messages to
  // that window.
  EXPECT_EQ(state["window"], reinterpret_cast<uintptr_t>(lib_->Handle()));

  Run();
  EXPECT_TRUE(lib_->IsLoggedin());
  EXPECT_TRUE(lib_->IsHtsConnected());
  EXPECT_EQ(connects_, 1);
  EXPECT_EQ(logins_, (std::vector<LoginOutcome>{{true, false, ""}}));
  EXPECT_TRUE(lib_->LoginResult().LoginSuccess);
  EXPECT_EQ(lib_->UserIdByHTS(), "demo01");
  // Entries have the form id|key. The account-wide feeds have no key, so nothing follows the bar.
  EXPECT_EQ(AutoIds(), (std::vector<std::string>{"1b|", "70|", "74|", "78|"}));
  EXPECT_EQ(systemTexts_.front(), "로그인을 시작합니다.");
  EXPECT_EQ(systemTexts_.back(), "파일 다운로드가 완료되었습니다.");
  EXPECT_EQ(Logged("쿠오렐").front(), "[ProcessApiMsgSystemMessage] 로그인을 시작합니다.");
  EXPECT_TRUE(errors_.empty());
  // The password must not turn up in the logs.
  EXPECT_FALSE(AnyLogContains("demo1234"));
}

TEST_F(QuorelLibTest, TheServerFollowsTheCertificateAndTheSimulationChoice) {
  struct Case {
    const char* certPwd;
    bool simul, certLogin;
    const char* url;
  };
  // A certificate login wins over the other two settings: the last row asks for simulation and has
  // no certificate password, yet goes to the real server.
  const Case kCases[] = {
      {"cert5678", false, false, kRealUrl},
      {"cert5678", true, false, kSimulUrl},
      {"", false, false, kSimulUrl},  // no certificate password: the simulation server only
      {"", true, true, kRealUrl},
  };
  // The cases share one session and go to the real, simulation, simulation and real server in
  // turn. A further login must therefore pick its server anew and not keep the earlier one.
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.certPwd) + (c.simul ? " simul" : " real") +
                 (c.certLogin ? " cert" : ""));
    ASSERT_TRUE(lib_->Login("demo01", "demo1234", c.certPwd, c.simul, c.certLogin));
    Run();
    EXPECT_EQ(sim_.State()["url"], c.url);
    EXPECT_EQ(lib_->UserInfo().IsSimul, std::string(c.url) == kSimulUrl);
    EXPECT_TRUE(lib_->IsLoggedin());
  }
}

// With a certificate login the given user and password are dropped. The library is handed a fixed
// user name and blank passwords instead.
TEST_F(QuorelLibTest, CertificateLoginSignsInWithTheSentinelUser) {
  ASSERT_TRUE(lib_->Login("ignored", "ignored", "", false, true));
  Run();
  EXPECT_TRUE(lib_->IsLoggedin());
  EXPECT_EQ(lib_->UserInfo().UserId, "ZEN_BADGE_MODE");
  EXPECT_EQ(lib_->UserInfo().UserPwd, "    ");
  EXPECT_EQ(lib_->UserInfo().CertPwd, "        ");
  EXPECT_FALSE(lib_->UserInfo().IsSimul);
  EXPECT_TRUE(sim_.State()["certLogin"]);
  EXPECT_EQ(lib_->UserIdByHTS(), "demo01");  // learned from the accounts
}

// In both cases Login returns true, and the failure follows through OnLogin. The timeout flag is
// what separates a wrong password from a server that did not answer.
TEST_F(QuorelLibTest, LoginFailuresCarryTheLibrarysTextAndTheTimeOut) {
  ASSERT_TRUE(lib_->Login("demo01", "wrong", "cert5678", false, false));
  Run();
  sim_.ScriptLogin(R"({"result": "timeout"})");
  ASSERT_TRUE(lib_->Login("demo01", "demo1234", "cert5678", false, false));
  Run();
  EXPECT_EQ(logins_, (std::vector<LoginOutcome>{{false, false, "비밀번호가 일치하지 않습니다."},
                                                {false, true, "응답 시간이 초과되었습니다."}}));
  EXPECT_FALSE(lib_->IsLoggedin());
  EXPECT_TRUE(lib_->LoginResult().LoginFailTimeOut);
  EXPECT_EQ(connects_, 0);
}

// Here the library refuses the call itself. Login returns false, code and text arrive through
// OnErrorMessage, and no OnLogin follows.
TEST_F(QuorelLibTest, ALoginRefusedByTheLibraryReturnsFalseWithItsText) {
  sim_.ScriptLogin(R"({"result": "refuse", "code": 11})");
  EXPECT_FALSE(lib_->Login("demo01", "demo1234", "cert5678", false, false));
  EXPECT_EQ(errors_, (std::vector<std::pair<int, std::string>>{{11, "등록되지 않은 사용자입니다."}}));
  Run();
  EXPECT_TRUE(logins_.empty());
}

// The attempt must end before the library's sign-in function is called, so the call count stays 0.
TEST_F(QuorelLibTest, WithoutTheLibraryLoginFailsBeforeSigningIn) {
  tavu_testing::TempProgramFolder empty;  // a program folder without "Quorel/"
  EXPECT_FALSE(lib_->Login("demo01", "demo1234", "cert5678", false, false));
  EXPECT_FALSE(lib_->IsInitialized());
  EXPECT_EQ(sim_.Calls("QZA_Login"), 0);
}

// The library forgets its registrations when it is released; a second login must register the
// order and fill notices and the stock feeds again, or fills would never arrive.
TEST_F(QuorelLibTest, ASecondLoginRegistersEveryFeedAgain) {
  ASSERT_TRUE(SignIn());
  ASSERT_TRUE(lib_->RegisterAuto11("111110"));
  ASSERT_TRUE(SignIn());
  // Only the second login had something to release, hence one call.
  EXPECT_EQ(sim_.Calls("QZA_UnInitial"), 1);
  // The stock feed may come back through the 500 ms retry, so the check waits for one round of it.
  // After that the list of pending registrations must be empty.
  Run(500);
  EXPECT_EQ(AutoIds(), (std::vector<std::string>{"11|111110", "1b|", "70|", "74|", "78|"}));
  EXPECT_TRUE(lib_->AutoRegDic().empty());
}

// A second request for the same feed and key returns true without another library call. Removing
// the registration makes the next request go to the library again. That gives one call, then two,
// on top of those made by signing in.
TEST_F(QuorelLibTest, ARegistrationIsMadeOnceAndAgainAfterItsRemoval) {
  ASSERT_TRUE(SignIn());
  const int before = sim_.Calls("QZA_RegistAuto");
  EXPECT_TRUE(lib_->RegisterAuto12("111110"));
  EXPECT_TRUE(lib_->RegisterAuto12("111110"));
  EXPECT_EQ(sim_.Calls("QZA_RegistAuto"), before + 1);
  lib_->UnRegisterAuto12("111110");
  EXPECT_EQ(AutoIds(), (std::vector<std::string>{"1b|", "70|", "74|", "78|"}));
  EXPECT_TRUE(lib_->RegisterAuto12("111110"));
  EXPECT_EQ(sim_.Calls("QZA_RegistAuto"), before + 2);
}

// Signing in makes four calls and the refused attempt is the fifth. The count is still 5 after 499
// ms. The sixth call, at 500 ms, fails as the second scripted failure, and the seventh, at 1000
// ms, is accepted. Until then RegisterAuto11 has returned false, but the entry waits in
// AutoRegDic.
TEST_F(QuorelLibTest, AFailedRegistrationIsRetriedEvery500MsUntilAccepted) {
  ASSERT_TRUE(SignIn());
  sim_.FailRegistAuto("11", 2);
  EXPECT_FALSE(lib_->RegisterAuto11("211110"));
  EXPECT_EQ(lib_->AutoRegDic().count("11|211110"), 1u);
  Run(499);
  EXPECT_EQ(sim_.Calls("QZA_RegistAuto"), 5);
  Run(1);  // second failure
  EXPECT_FALSE(lib_->AutoRegDic().empty());
  Run(500);  // accepted
  EXPECT_TRUE(lib_->AutoRegDic().empty());
  EXPECT_EQ(lib_->AutoList().back(), "11|211110");
  EXPECT_EQ(sim_.Calls("QZA_RegistAuto"), 7);
}

TEST_F(QuorelLibTest, ARestartNoticeStartsTheSyncProgramASecondLaterAndEndsTheProgram) {
  ASSERT_TRUE(SignIn());
  sim_.PostSystemNotice(26);
  Run();
  EXPECT_EQ(systemTexts_.back(), "모듈 변경에 따른 재시작 필요");
  EXPECT_TRUE(started_.empty());
  // Run() without a number did not use up any of the second, so 999 + 1 ms reaches it exactly.
  Run(999);
  EXPECT_TRUE(started_.empty());
  Run(1);
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].first, ApiFolder() / "QZASync");
  EXPECT_EQ(started_[0].second,
            std::vector<std::string>{"/exe=" + platform::ExecutablePath().string() + ";"});
  EXPECT_EQ(terminates_, 1);  // WMU_MY_CLOSE reached the session's window
  EXPECT_FALSE(sim_.State()["initialized"]);
  // The start happens once: five more seconds must not bring a second one.
  Run(5000);
  EXPECT_EQ(started_.size(), 1u);
}

// Notice 34 marks the connection as lost and 35 as restored. connects_ reaches 2 because signing
// in counted the first connection. The session stays signed in throughout.
TEST_F(QuorelLibTest, ConnectionNoticesMoveTheConnectionState) {
  ASSERT_TRUE(SignIn());
  sim_.PostSystemNotice(34);
  Run();
  EXPECT_FALSE(lib_->IsHtsConnected());
  EXPECT_EQ(disconnects_, 1);
  EXPECT_EQ(systemTexts_.back(), "소켓 종료 감지, 재연결 시도중입니다.");
  sim_.PostSystemNotice(35);
  Run();
  EXPECT_TRUE(lib_->IsHtsConnected());
  EXPECT_EQ(connects_, 2);
  const size_t texts = systemTexts_.size();
  sim_.PostSystemNotice(40);  // no text, no action
  sim_.PostNotice(4, 0, 0);   // the logout notice changes nothing either
  Run();
  EXPECT_EQ(systemTexts_.size(), texts);
  EXPECT_TRUE(lib_->IsLoggedin());
  EXPECT_TRUE(lib_->IsHtsConnected());
}

TEST_F(QuorelLibTest, ARealDataNoticeNamesItsFeed) {
  ASSERT_TRUE(SignIn());
  std::vector<std::string> feeds;
  // The field is read inside the callback, since the data belongs to the notice being handled.
  lib_->OnRealData = [&](const std::string& autoId) {
    feeds.push_back(autoId);
    // The feed's data is current while the notice is handled.
    feeds.push_back(lib_->GetTRFieldStringEx(autoId, "OutBlock1", "msg", 64));
  };
  ASSERT_TRUE(lib_->RegisterAuto11("111110"));
  EXPECT_EQ(sim_.PushAuto("78", "", R"({"OutBlock1": {"msg": "정규장 장시작"}})"), 1);
  EXPECT_EQ(sim_.PushAuto("11", "211110", R"({"OutBlock1": {"msg": "x"}})"), 0);  // not registered
  Run();
  EXPECT_EQ(feeds, (std::vector<std::string>{"78", "정규장 장시작"}));
}

// No sign-in comes first: the session's window handles notices before any login. The message
// without a block must be ignored and not reported as an empty id.
TEST_F(QuorelLibTest, AnAutoIdWithTrailingBlanksIsTrimmed) {
  std::vector<std::string> feeds;
  lib_->OnRealData = [&](const std::string& autoId) { feeds.push_back(autoId); };
  unsigned char block[64] = {};
  const std::u16string id = u"11  ";
  std::memcpy(block + 12, id.data(), id.size() * sizeof(char16_t));
  platform::SendMessage(lib_->Handle(), Lib::WMU_RECEIVE_REAL_DATA, 0,
                        reinterpret_cast<platform::LPARAM>(block));
  platform::SendMessage(lib_->Handle(), Lib::WMU_RECEIVE_REAL_DATA, 0, 0);  // no block
  EXPECT_EQ(feeds, std::vector<std::string>{"11"});
}

// The sender waits in SendMessage until the loop thread has handled the notice, and only then ends
// the loop. The loop must therefore run before join(); the other way round, both threads would
// wait for each other. handledOn is written and read on the loop thread, so it needs no lock.
TEST_F(QuorelLibTest, ANoticeFromAnotherThreadIsHandledOnTheLoopThread) {
  const std::thread::id loopThread = std::this_thread::get_id();
  std::thread::id handledOn;
  lib_->OnSystemMessage = [&](const std::string&) { handledOn = std::this_thread::get_id(); };
  std::thread sender([&] {
    platform::SendMessage(lib_->Handle(), Lib::WMU_RECEIVE_SYSTEM_MESSAGE, 27, 0);
    loop_.Loop().Quit();
  });
  loop_.Loop().Run();
  sender.join();
  EXPECT_EQ(handledOn, loopThread);
}

// Two notices are queued but not handled when the platform is reset. The session is gone after
// that, so the test must not use lib_ again and checks only its own counter.
TEST_F(QuorelLibTest, NoticesPendingAtDestructionAreDropped) {
  ASSERT_TRUE(SignIn());
  sim_.PostSystemNotice(34);
  sim_.PushAuto("70", "", R"({"OutBlock1": {"ordno": 1}})");
  platform::ResetForTesting();
  Run();  // nothing left to reach a freed session
  EXPECT_EQ(disconnects_, 0);
}

TEST_F(QuorelLibTest, AccountsAndStocksComeFromTheLibrary) {
  ASSERT_TRUE(SignIn());
  std::vector<std::string> accounts;
  lib_->LoadAccounts([&](const std::string& no, const std::string& name, const std::string& nick) {
    accounts.push_back(no + "|" + name + "|" + nick);
  });
  EXPECT_EQ(accounts, (std::vector<std::string>{"201234567801|홍길동|종합",
                                                "201234567802|홍길동|신용"}));
  std::vector<std::string> stocks;
  lib_->LoadStocks([&](const std::string& code, const std::string& name, const std::string& std,
                       const std::string& cls) { stocks.push_back(code + "|" + std + "|" + cls); });
  // The ELW (class "2") is skipped; KOSPI, KOSDAQ and KONEX stay. The scenario's own stocks come
  // first, then the demo universe's that the built-in scenario adds.
  const std::vector<std::string> own = {
      "111110|KR7111110003|1", "111120|KR7111120002|1", "111130|KR7111130001|1",
      "411110|KR7411110000|1", "211110|KR7211110002|11", "211120|KR7211120001|11",
      "311110|KR7311110001|16"};
  ASSERT_GT(stocks.size(), own.size());
  for (const std::string& stock : own) {
    EXPECT_NE(std::find(stocks.begin(), stocks.end(), stock), stocks.end()) << stock;
  }
  // The class follows the last bar, so comparing the final two characters with "|2" finds class 2
  // alone and would not match a longer class that ends in 2.
  for (const std::string& stock : stocks) EXPECT_NE(stock.substr(stock.size() - 2), "|2") << stock;
  EXPECT_EQ(lib_->GetStockName("211120"), "별빛게임즈");
  EXPECT_EQ(lib_->GetJang("311110"), "16");
  EXPECT_EQ(lib_->GetJang("511110"), "");
  EXPECT_TRUE(lib_->IsETF("411110"));
  EXPECT_FALSE(lib_->IsETF("111110"));
  EXPECT_TRUE(lib_->IsValidAccount("201234567801", "0000"));
  EXPECT_FALSE(lib_->IsValidAccount("201234567801", "1111"));
  // The code is what stands before the slash, without the blank next to it.
  EXPECT_EQ(lib_->GetStockCode("111110 / 한빛전자"), "111110");
}

// A phase starts at its first second: 15:19:59 is still msOpened and 15:20:00 is already
// msSHogaTime. The table checks both sides of the three boundaries at 9:00, 15:20 and 15:30.
TEST_F(QuorelLibTest, TheMarketPhaseFollowsTheLocalTimeOfDay) {
  struct Case {
    int hour, minute, second;
    TMarketStatus status;
  };
  const Case kCases[] = {
      {8, 59, 59, TMarketStatus::msNone},    {9, 0, 0, TMarketStatus::msOpened},
      {15, 19, 59, TMarketStatus::msOpened}, {15, 20, 0, TMarketStatus::msSHogaTime},
      {15, 29, 59, TMarketStatus::msSHogaTime}, {15, 30, 0, TMarketStatus::msClosed},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.hour * 10000 + c.minute * 100 + c.second);
    loop_.Clock().SetSystemTime(platform::DateTimeToSystemTime(
        platform::EncodeDateTime(2026, 1, 5, c.hour, c.minute, c.second, 0)));
    EXPECT_EQ(TQuorelLib::MarketStatusByLocalTime(), c.status);
  }
  std::vector<std::pair<TMarketStatus, TMarketStatus>> changes;
  lib_->OnMarketStatusChanged = [&](TMarketStatus now, TMarketStatus old) {
    changes.emplace_back(now, old);
  };
  lib_->SetMarketStatus(TMarketStatus::msClosed);
  // Setting the current phase again must not raise the callback, so one change is recorded for two
  // calls.
  lib_->SetMarketStatus(TMarketStatus::msClosed);
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(QuorelLibTest, ARefusalForTheRequestCountIsReportedAsTheLimit) {
  ASSERT_TRUE(SignIn());
  // The smallest request that can be sent: it has an id for the simulator's scripts to match, and
  // its two steps do nothing.
  struct Probe : OpenApi::Libs::Quorel::Requests::TRequest {
    Probe() { FDSOId = "300001"; }
    void PrepareRequest() override {}
    void ProcessResponse() override {}
  };
  Probe probe;
  TSendErrType type = TSendErrType::setUnknown;
  sim_.Script("300001", R"({"result": "limit"})");
  EXPECT_FALSE(lib_->SendRequest(&probe, -1, type));
  EXPECT_EQ(type, TSendErrType::setLimit);
  // type still holds setLimit from the first attempt, so this also shows that a plain refusal sets
  // it back to setUnknown.
  sim_.Script("300001", R"({"result": "refuse"})");
  EXPECT_FALSE(lib_->SendRequest(&probe, -1, type));
  EXPECT_EQ(type, TSendErrType::setUnknown);
  // A script serves one request. With both used up, the same request is accepted and gets its
  // number.
  EXPECT_TRUE(lib_->SendRequest(&probe, -1, type));
  EXPECT_GT(probe.ReqId(), 1000);
}

}  // namespace
