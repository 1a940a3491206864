#include "app/hts/quorel_lib.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <thread>

#include "app/hts/accounts.h"
#include "app/hts/master_file.h"
#include "app/hts/stocks.h"
#include "app/hts/tests/hts_lib_fixture.h"
#include "platform/date_time.h"
#include "platform/singletons.h"

namespace {

namespace Lib = Hts::Quorel::Lib;
using hts_test::LoginMsg;
using hts_test::MasterLine;
using Hts::Quorel::Lib::TQuorelLib;
using Hts::Stocks::Stocks;

class HtsLibTest : public hts_test::HtsLibFixture {
 protected:
  std::vector<std::string> AutoIds() const { return sim_.AutoIds(); }
};

TEST_F(HtsLibTest, ALoginInitialisesTheLibraryAndLoadsAccountsStocksAndFeeds) {
  // One stock for each of the two divisions that are read, "01" and "11", each with one warning
  // flag, so that both log entries further down can be told apart.
  MasterLine managed, suspended;
  managed.code = "111110";
  managed.name = "한빛전자";
  managed.stdPrice = "71000";
  managed.ulPrice = "92300";
  managed.dlPrice = "49700";
  managed.managed = "Y";
  suspended.gubun = "11";
  suspended.code = "211110";
  suspended.name = "가람바이오";
  suspended.suspended = "Y";
  WriteMaster({managed.Bytes(), suspended.Bytes()});

  ASSERT_TRUE(lib_->Login("demo01", "demo1234", "cert5678", false, false));
  // Accepted but not yet signed in: the library has already been set up at this point, which the
  // state checks below rely on.
  EXPECT_FALSE(lib_->IsLoggedin());
  const nlohmann::json state = sim_.State();
  EXPECT_EQ(state["url"], kRealUrl);
  // Appending an empty part gives the path a trailing separator, and the library is handed the
  // folder in that form.
  EXPECT_EQ(state["path"], (ApiFolder() / "").string());
  EXPECT_EQ(state["unicode"], 1);
  EXPECT_EQ(state["timeoutMs"], 20000);
  EXPECT_EQ(state["config"]["510"], 221);
  EXPECT_EQ(state["config"]["419"], 1);

  Run();
  ASSERT_TRUE(lib_->IsLoggedin());
  EXPECT_TRUE(lib_->IsHtsConnected());
  EXPECT_TRUE(lib_->LoginResult().LoginSuccess);
  EXPECT_EQ(loginMsgs_, (std::vector<LoginMsg>{{true, false, ""}}));
  EXPECT_EQ(Hts::Quorel::Accounts::MyAccounts().Count(), 2);
  EXPECT_EQ(Hts::Quorel::Accounts::MyAccounts().DefaultAccId(), "201234567801");
  EXPECT_EQ(lib_->HtsUserId(), "demo01");
  EXPECT_EQ(AutoIds(), (std::vector<std::string>{"19|0001", "19|1001", "78|"}));

  // The ETF, the ELW (division "2") and the division "16" stock stay out.
  std::vector<std::string> codes;
  Stocks().Iterate([&](Hts::Stocks::TStock& stock) { codes.push_back(stock.StockCode()); });
  // The scenario's own stocks are there, and the rest of the demo universe.
  for (const char* code : {"111110", "211110", "111120", "111130", "211120"}) {
    // A count of exactly 1 also rules out a stock being loaded twice.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), code), 1) << code;
  }
  EXPECT_GT(codes.size(), 2000u);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "411110"), 0);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "005930"), 1);
  const auto hanbit = Stocks().Find("111110");
  EXPECT_EQ(hanbit->StockStdCode(), "KR7111110003");
  // The prices are written as text in the master line and must come back as numbers.
  EXPECT_EQ(hanbit->StdPrice(), 71000);
  EXPECT_EQ(hanbit->UPrice(), 92300);
  EXPECT_EQ(hanbit->DPrice(), 49700);
  EXPECT_TRUE(hanbit->IsManaged());
  EXPECT_TRUE(hanbit->IsKospi());
  const auto garam = Stocks().Find("211110");
  EXPECT_TRUE(garam->IsStopped());
  EXPECT_TRUE(garam->IsKosdaq());
  // Division "11" maps to market code 2. The code 000000 gives 1, the same value a stock of
  // division "01" has.
  EXPECT_EQ(lib_->GetJangCode("211110"), 2);
  EXPECT_EQ(lib_->GetJangCode("000000"), 1);
  EXPECT_EQ(lib_->GetJang("211110"), "11");
  EXPECT_TRUE(LoggedWith("이상종목_관리종목", "관리종목|한빛전자|111110"));
  EXPECT_TRUE(LoggedWith("이상종목_거래정지", "거래정지|가람바이오|211110"));
  EXPECT_TRUE(lib_->IsValidAccount("201234567801", "0000"));
  EXPECT_FALSE(lib_->IsValidAccount("201234567801", "9999"));
  // Neither password may reach the log, whatever the login writes there.
  EXPECT_FALSE(AnyLogContains("demo1234"));
  EXPECT_FALSE(AnyLogContains("cert5678"));
}

TEST_F(HtsLibTest, TheServerFollowsTheCertificatePasswordAndTheSimulationChoice) {
  struct Case {
    const char* certPwd;
    bool simul, certLogin;
    const char* url;
    bool realServer;
  };
  // The real server needs a certificate password and no simulation choice. A certificate login
  // overrides both conditions: the last case has no password and asks for simulation, yet goes to
  // the real server.
  const Case kCases[] = {
      {"cert5678", false, false, kRealUrl, true},
      {"cert5678", true, false, kSimulUrl, false},
      {"", false, false, kSimulUrl, false},  // no certificate password: simulation only
      {"", true, true, kRealUrl, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.url + std::string(c.certPwd));
    ASSERT_TRUE(lib_->Login("demo01", "demo1234", c.certPwd, c.simul, c.certLogin));
    // Checked before Run, because the address is chosen within Login and does not wait for the
    // outcome.
    EXPECT_EQ(sim_.State()["url"], c.url);
    EXPECT_EQ(lib_->IsHtsRealServer(), c.realServer);
    EXPECT_EQ(lib_->UserInfo().IsSimul, !c.realServer);
    Run();
  }
}

// The sentinel user id stands in for a real one, with four blanks as the user password and eight
// as the certificate password.
TEST_F(HtsLibTest, ACertificateLoginUsesTheSentinelAndBlankPasswords) {
  ASSERT_TRUE(lib_->LoginByCert());
  EXPECT_EQ(lib_->UserInfo().UserId, "ZEN_BADGE_MODE");
  EXPECT_EQ(lib_->UserInfo().UserPwd, "    ");
  EXPECT_EQ(lib_->UserInfo().CertPwd, "        ");
  EXPECT_FALSE(lib_->UserInfo().IsSimul);
  Run();
  EXPECT_TRUE(lib_->IsLoggedin());
  EXPECT_EQ(sim_.State()["url"], kRealUrl);
}

TEST_F(HtsLibTest, ASecondLoginUnloadsTheFirstSession) {
  ASSERT_TRUE(SignIn());
  // Counted after the first sign-in, so the difference of one belongs to the second login alone.
  const int uninitials = sim_.Calls("QZA_UnInitial");
  ASSERT_TRUE(lib_->Login("demo01", "demo1234", "", true, false));
  EXPECT_EQ(sim_.Calls("QZA_UnInitial"), uninitials + 1);
  // The old session ends as soon as the new login is accepted, so there is a gap without a
  // signed-in session until the loop runs.
  EXPECT_FALSE(lib_->IsLoggedin());
  // The new credentials replace the old ones completely: the empty password is stored, which also
  // leads to the simulation server below.
  EXPECT_EQ(lib_->UserInfo().CertPwd, "");
  Run();
  EXPECT_TRUE(lib_->IsLoggedin());
  EXPECT_EQ(sim_.State()["url"], kSimulUrl);
}

TEST_F(HtsLibTest, ARelogInSignsInAgainWithTheStoredCredentialsWithoutWaiting) {
  ASSERT_TRUE(SignIn());
  // Drops the message of the first login, so the one found at the end must come from the repeated
  // login.
  loginMsgs_.clear();
  const int logins = sim_.Calls("QZA_Login");
  lib_->ExecRelogin();
  EXPECT_EQ(sim_.Calls("QZA_Login"), logins + 1);
  EXPECT_FALSE(lib_->IsLoggedin());  // the outcome comes later, as for every login
  EXPECT_TRUE(AnyLogContains("====> Login|Result=1|Msg="));
  Run();
  EXPECT_TRUE(lib_->IsLoggedin());
  EXPECT_EQ(loginMsgs_, (std::vector<LoginMsg>{{true, false, ""}}));
  EXPECT_EQ(lib_->UserInfo().UserId, "demo01");
}

TEST_F(HtsLibTest, AFailedLoginCarriesTheLibrarysTextAndItsTimeOut) {
  struct Case {
    const char* script;
    int code;
    bool timeout;
  };
  // The script names the result and code is the error number whose text is expected. A time-out is
  // reported with the text of 104 and sets its own flag.
  const Case kCases[] = {{R"({"result": "fail", "code": 12})", 12, false},
                         {R"({"result": "timeout"})", 104, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.script);
    loginMsgs_.clear();
    sim_.ScriptLogin(c.script);
    ASSERT_TRUE(lib_->Login("demo01", "demo1234", "cert5678", false, false));
    Run();
    // The expected text is asked from the library interface itself. It must not be empty, or the
    // comparisons below would pass even if no text were carried over.
    const std::string text = Hts::Quorel::QuorelApi().GetErrorMessage(c.code);
    ASSERT_FALSE(text.empty());
    EXPECT_FALSE(lib_->IsLoggedin());
    EXPECT_FALSE(lib_->IsHtsConnected());
    EXPECT_EQ(lib_->LoginResult().LoginFailTimeOut, c.timeout);
    EXPECT_EQ(lib_->LoginResult().LoginFailMsg, text);
    EXPECT_EQ(loginMsgs_, (std::vector<LoginMsg>{{false, c.timeout, text}}));
  }
}

// There is no Run here: a refusal is known inside Login, so its message has to be there when the
// call returns.
TEST_F(HtsLibTest, ARefusedLoginSendsTheLibrarysTextAtOnce) {
  sim_.ScriptLogin(R"({"result": "refuse"})");
  EXPECT_FALSE(lib_->Login("demo01", "demo1234", "cert5678", false, false));
  ASSERT_EQ(loginMsgs_.size(), 1u);
  EXPECT_FALSE(loginMsgs_[0].success);
  EXPECT_FALSE(loginMsgs_[0].text.empty());
}

TEST_F(HtsLibTest, SystemNoticesAreAnnouncedAndActedOn) {
  ASSERT_TRUE(SignIn());
  int disconnects = 0;
  lib_->OnDisconnected = [&] { ++disconnects; };
  msgs_.clear();
  struct Case {
    int code;
    const char* text;
    bool connected;
  };
  // The order matters, because the connection state carries over from case to case: 34 clears it
  // and 35 restores it. The last case, 33, has no text and must announce nothing while the
  // connection stays up.
  const Case kCases[] = {
      {27, "로그인을 시작합니다.", true},         {28, "사용자 정보를 요청합니다.", true},
      {29, "사용자 정보를 수신했습니다.", true},   {30, "파일 다운로드를 시작합니다.", true},
      {31, "파일 다운로드가 완료되었습니다.", true},
      {34, "소켓 종료 감지, 재연결 시도중입니다.", false},
      {35, "재연결되었습니다.", true},             {33, "", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    msgs_.clear();
    sim_.PostNotice(2, c.code, 0);
    Run();
    // An empty text stands for no message at all, not for a message with empty text.
    EXPECT_EQ(msgs_, c.text[0] ? std::vector<std::string>{c.text} : std::vector<std::string>{});
    EXPECT_EQ(lib_->IsHtsConnected(), c.connected);
    if (c.text[0]) {
      EXPECT_TRUE(LoggedWith("", std::string("[ProcessApiMsgSystemMessage] ") + c.text));
    }
  }
  // Only the lost socket, 34, calls the handler. The login itself survives the loss, so IsLoggedin
  // stays true.
  EXPECT_EQ(disconnects, 1);
  EXPECT_TRUE(lib_->IsLoggedin());
  EXPECT_TRUE(terminates_.empty());

  // Notice 25 ends the program, so it comes after the check that none of the others did.
  sim_.PostNotice(2, 25, 0);
  Run();
  EXPECT_EQ(terminates_, (std::vector<std::string>{"종료"}));
  EXPECT_TRUE(LoggedWith("", "ProcessApiMsgSystemMessage|종료"));
}

TEST_F(HtsLibTest, TheModuleUpdateNoticeRestartsThroughTheSyncProgram) {
  ASSERT_TRUE(SignIn());
  sim_.PostSystemNotice(26);
  Run();
  EXPECT_TRUE(lib_->IsRestarting());
  EXPECT_EQ(msgs_.back(), "모듈 변경에 따른 재시작 필요");
  // The restart is delayed by 1000 ms: nothing has started after 999 ms, and the one millisecond
  // that follows triggers it.
  Run(999);
  EXPECT_TRUE(started_.empty());
  Run(1);
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].first, ApiFolder() / "QZASync");
  // The sync program is told which program to start again: the path of the running executable,
  // between "/exe=" and a semicolon.
  EXPECT_EQ(started_[0].second,
            (std::vector<std::string>{"/exe=" + platform::ExecutablePath().string() + ";"}));
  EXPECT_TRUE(Hts::Quorel::QuorelApi().IsRestartReserved());
  // The program ends with the reason for a restart, which differs from the one for a plain
  // shutdown.
  EXPECT_EQ(terminates_, (std::vector<std::string>{"재시작"}));
  EXPECT_TRUE(LoggedWith("", "ApiWndProc|WMU_MY_CLOSE|Msg:3024|WParam:0|LParam:0"));
  EXPECT_TRUE(AnyLogContains("QZASync 실행"));
}

TEST_F(HtsLibTest, TheWatchdogEndsTheProgramWhenNoLoginArrivesIn120Seconds) {
  // The outcome is delayed by 130 seconds, past the limit of 120, so the watchdog has to act
  // first.
  sim_.ScriptLogin(R"({"result": "success", "delayMs": 130000})");
  ASSERT_TRUE(lib_->Login("demo01", "demo1234", "cert5678", false, false));
  Run(119999);
  EXPECT_TRUE(terminates_.empty());
  // The loop stood at 119999 ms, so this single millisecond reaches the limit exactly.
  Run(1);
  EXPECT_EQ(terminates_, (std::vector<std::string>{"로그인지연"}));
  EXPECT_TRUE(LoggedWith("", "종료|사유=로그인지연"));
  // The same line is logged twice, once without a tag and once under its own tag.
  EXPECT_TRUE(LoggedWith("종료", "종료|사유=로그인지연"));

  terminates_.clear();
  ASSERT_TRUE(SignIn());
  // After a successful login the same span passes without an end, so signing in must stop the
  // watchdog.
  Run(130000);
  EXPECT_TRUE(terminates_.empty());
}

// Message handlers may touch session state without locks only if they run on the loop's thread,
// which is what this test checks by comparing thread ids.
TEST_F(HtsLibTest, ANoticeFromAnotherThreadIsHandledOnTheLoopThread) {
  const std::thread::id loopThread = std::this_thread::get_id();
  std::thread::id handledOn;
  const int sub = platform::TMessageManager::DefaultManager().Subscribe<Lib::TMsgQuorelMsg>(
      [&](const void*, const Lib::TMsgQuorelMsg&) { handledOn = std::this_thread::get_id(); });
  std::thread sender([&] {
    platform::SendMessage(lib_->Handle(), Lib::WMU_RECEIVE_SYSTEM_MESSAGE, 27, 0);
    // Quit follows SendMessage in the same thread, so the loop is not told to stop before the
    // notice has been sent.
    loop_.Loop().Quit();
  });
  loop_.Loop().Run();
  // The thread has to be joined before its object is destroyed, otherwise the program would be
  // terminated.
  sender.join();
  // The handler captures a local variable by reference and must be removed before the test
  // returns.
  platform::TMessageManager::DefaultManager().Unsubscribe<Lib::TMsgQuorelMsg>(sub);
  EXPECT_EQ(handledOn, loopThread);
  EXPECT_EQ(msgs_, std::vector<std::string>{"로그인을 시작합니다."});
}

TEST_F(HtsLibTest, NoticesForADestroyedSessionAreDropped) {
  ASSERT_TRUE(SignIn());
  msgs_.clear();
  sim_.PostSystemNotice(34);
  sim_.PostSystemNotice(25);
  // Both notices are already posted when the session is freed, and the loop has not run yet. From
  // here on lib_ dangles and must not be used.
  platform::Singleton<TQuorelLib>::Free();
  Run();
  EXPECT_TRUE(msgs_.empty());
  EXPECT_TRUE(terminates_.empty());
}

TEST_F(HtsLibTest, MasterOnlyStocksAreReadAtTheRecordsOffsets) {
  MasterLine line;
  line.code = "999990";
  line.name = "가나다라마바사아자차카타파하";  // 28 bytes: cut at 27 it would lose a letter
  line.managed = "Y";
  std::string bytes = line.Bytes();
  // Byte 118 lies between the suspension flag at 116 and the state at 119. A "Y" here must not
  // mark the stock as stopped.
  bytes[118] = 'Y';  // where the old reading looked for the stop flag
  MasterLine kodex;
  kodex.code = "999980";
  kodex.name = "KODEX 200";
  // Division "12" is neither "01" nor "11", so the line is left out although its code is unique.
  MasterLine kosdaq;
  kosdaq.gubun = "12";
  kosdaq.code = "999970";
  WriteMaster({bytes, kodex.Bytes(), kosdaq.Bytes()});
  ASSERT_TRUE(SignIn());
  const auto stock = Stocks().Find("999990");
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(stock->StockName(), "가나다라마바사아자차카타파하");
  EXPECT_TRUE(stock->IsManaged());
  EXPECT_FALSE(stock->IsStopped());
  EXPECT_FALSE(stock->IsPriorStock());
  EXPECT_FALSE(Stocks().Exists("999980"));  // excluded by its name
  EXPECT_FALSE(Stocks().Exists("999970"));  // only lines of "01" and "11"
}

// The table comes in near pairs: "KODEX 200" is excluded, but without the blank or in lower case
// it is not, so the name match is exact about both.
TEST_F(HtsLibTest, ExcludedStocksAreFundsAndSpacsByNameOrEtfsByCode) {
  MasterLine etf;
  etf.code = "999960";
  etf.etp = "8";
  WriteMaster({etf.Bytes()});
  // Loads the file without a login, so the answers in the loop come from the names and the master
  // file alone.
  Hts::Quorel::MasterFile::QuoralMaster().Load(ApiFolder());
  struct Case {
    const char* code;
    const char* name;
    bool excluded;
  };
  const Case kCases[] = {
      {"000001", "KODEX 200", true},    {"000001", "KODEX200", false},
      {"000001", "kodex 200", false},   {"000001", "삼성 레버리지", true},
      {"000001", "삼성전자", false},    {"000001", "미래에셋 TOP10", true},
      {"000001", "가나스팩1호", true},  {"000001", "DB마이티 채권", true},
      {"999960", "한빛전자", true},     {"000001", "한빛전자", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lib_->IsExcludedStock(c.code, c.name), c.excluded);
  }
  // With the library signed in its own answer counts first.
  ASSERT_TRUE(SignIn());
  // This code is not in the master file written above, so the answer has to come from the library.
  EXPECT_TRUE(lib_->IsETF("411110"));
  EXPECT_FALSE(lib_->IsETF("111110"));
}

TEST_F(HtsLibTest, TimeTextsReadInTheirKnownForms) {
  const platform::TDateTime today = platform::Date();
  const auto at = [](int h, int m, int s) { return platform::EncodeTime(h, m, s, 0); };
  struct Case {
    const char* text;
    platform::TDateTime time;  // 0: does not read
  };
  // A missing leading zero is accepted, "91502" reading as 9:15:02, and digits beyond the seconds
  // are ignored. An hour of 25 does not read. Midnight, "000000", gives 0 and so looks the same as
  // a text that does not read.
  const Case kCases[] = {
      {"091502", at(9, 15, 2)},   {"09:15:02", at(9, 15, 2)}, {"09150299", at(9, 15, 2)},
      {"91502", at(9, 15, 2)},    {"9:15", at(9, 15, 0)},     {"", 0},
      {"abcdef", 0},              {"000000", 0},              {"25:00:00", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(TQuorelLib::GetCheTime(c.text, false), c.time);
    // The day is added only to a time that was read. A text that does not read stays 0 and does
    // not turn into today's midnight.
    EXPECT_DOUBLE_EQ(TQuorelLib::GetCheTime(c.text, true), c.time > 0 ? today + c.time : 0);
    EXPECT_DOUBLE_EQ(TQuorelLib::GetIndexChartTime(c.text), c.time > 0 ? today + c.time : 0);
  }
  EXPECT_DOUBLE_EQ(TQuorelLib::GetChartDayDate("20260105"), platform::EncodeDate(2026, 1, 5));
  // Month 13 has the right length but is no date, while the next text is one digit short. Both
  // give 0, and the short one is also logged with its text.
  EXPECT_DOUBLE_EQ(TQuorelLib::GetChartDayDate("20261305"), 0);
  EXPECT_DOUBLE_EQ(TQuorelLib::GetChartDayDate("2026015"), 0);
  EXPECT_TRUE(LoggedWith("차트 데이터 날짜 오류", "차트 데이터 날짜 오류|2026015"));
}

}  // namespace
