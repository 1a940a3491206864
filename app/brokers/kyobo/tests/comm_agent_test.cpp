// The control wrapper against the stand-in control, loaded from the "Kyobo" folder of a temporary
// program folder, on the virtual clock: log-in and the default registrations, the connection
// check, the broker software's windows, real-time records and requests through the control.

#include "app/brokers/kyobo/custom_comm_agent.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/brokers/kyobo/data_chekyeol.h"
#include "app/brokers/kyobo/real_data_man.h"
#include "app/brokers/kyobo/request_custom.h"
#include "app/brokers/kyobo/tests/kyobo_sim_fixture.h"
#include "platform/files.h"
#include "platform/message_windows.h"
#include "platform/modules.h"
#include "platform/text.h"

namespace {

using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;
using kyobo_testing::KyoboCommAgentTest;
using OpenApi::Libs::Kyobo::CustomCommAgent::TCustomCommAgent;
using OpenApi::Libs::Kyobo::CustomCommAgent::TFidRows;
using OpenApi::Libs::Kyobo::Data::Chekyeol::TChekyeol;
using OpenApi::Libs::Kyobo::RealData::Man::RealDataMan;
using OpenApi::Libs::Kyobo::Request::RequestMan;
using OpenApi::Libs::Kyobo::Request::Custom::TCustomRequest;
using OpenApi::Libs::Kyobo::Request::Custom::TCustomTRRequest;
using OpenApi::Libs::Types::TMarketStatusEx;

// Log-in is what drives the rest here: the update check counts as running before it and as ended
// after it, and the default feeds are registered in the course of it.
TEST_F(KyoboCommAgentTest, LogInReadsTheUserAndRegistersTheDefaultFeeds) {
  EXPECT_TRUE(Agent().IsCheckingOpenApiUpdate());
  LogIn();
  EXPECT_EQ(logIns_, std::vector<int>{1});
  EXPECT_EQ(Agent().UserId(), "kyobouser");
  EXPECT_EQ(Agent().UserName(), "김교보");
  EXPECT_FALSE(Agent().IsCheckingOpenApiUpdate());
  std::vector<std::string> broads;
  for (const auto& call : sim_.CallsNamed("CommSetBroad")) {
    EXPECT_TRUE(call["window"].get<bool>());  // on the control's own window
    broads.push_back(call["code"].get<std::string>() + "/" + std::to_string(call["realType"].get<int>()));
  }
  // The comparison covers order as well as content, so moving a default registration breaks it.
  // The first three feeds are keyed by the user id the control reports, so they cannot be
  // registered before log-in has delivered it; the last two use the fixed codes 3 and 0.
  EXPECT_EQ(broads, (std::vector<std::string>{"kyobouser/160", "kyobouser/162", "kyobouser/163",
                                              "3/151", "0/44"}));
  EXPECT_TRUE(Logged("Login|result:1"));

  std::vector<std::string> accounts;
  Agent().GetAccountList(accounts);
  EXPECT_EQ(accounts, (std::vector<std::string>{"12345678901", "12345678902"}));
  EXPECT_EQ(Agent().GetAcctName("12345678901"), "김교보 위탁");
  EXPECT_EQ(Agent().GetMarketGB("005930"), "J");
}

TEST_F(KyoboCommAgentTest, AScenarioFileInTheControlFolderReplacesTheBuiltInOne) {
  ASSERT_TRUE(platform::WriteTextFile(platform::ProgramFolder() / "Kyobo" / "scenario.json",
                                      R"({"user": {"id": "fileuser", "name": "파일"}})"));
  // The file has to be on disk before the reset, since the log-in that follows must already see
  // its user.
  sim_.Reset();
  LogIn();
  EXPECT_EQ(Agent().UserId(), "fileuser");
  // The scenario file names no accounts. Seeding the list with an entry shows that GetAccountList
  // empties what it is given instead of appending to it.
  std::vector<std::string> accounts{"x"};
  Agent().GetAccountList(accounts);
  EXPECT_TRUE(accounts.empty());
}

// A failed log-in still reports its result, 0, through the log-in event. It registers no feed and
// leaves the update check running, so a prompt can still be noticed afterwards.
TEST_F(KyoboCommAgentTest, AFailedLogInStartsNothing) {
  sim_.ScriptLogin(R"({"result": 0})");
  Agent().Login();
  loop_.RunPending();
  EXPECT_EQ(logIns_, std::vector<int>{0});
  EXPECT_FALSE(Agent().IsLoggedIn());
  EXPECT_TRUE(sim_.CallsNamed("CommSetBroad").empty());
  EXPECT_TRUE(Agent().IsCheckingOpenApiUpdate());
}

TEST_F(KyoboCommAgentTest, RefusedRegistrationsAreLogged) {
  // The control is created on first use, so this line is setup as well as a check. Without a
  // control SetBroad also returns 0, which would hide whether the 0 below is the control's own
  // refusal.
  ASSERT_NE(Agent().CommAgent(), nullptr);
  EXPECT_EQ(Agent().SetBroad("", 20), 0);
  EXPECT_TRUE(Logged("TCustomCommAgent.SetBroad|Code:|RealType:20|Result:0"));
  // The refusal above already logged a SetBroad line; it must go before the check that a
  // successful registration logs none.
  log_.clear();
  EXPECT_EQ(Agent().SetBroad("005930", 20), 1);
  EXPECT_FALSE(Logged("SetBroad"));
}

TEST_F(KyoboCommAgentTest, TheOneSecondCheckFollowsTheConnectionState) {
  std::vector<std::string> changes;
  Agent().SetOnConnect([&] { changes.push_back("connect"); });
  Agent().SetOnDisconnect([&] { changes.push_back("disconnect"); });
  EXPECT_FALSE(Agent().IsCommAgentConnected());  // no control yet
  ASSERT_NE(Agent().CommAgent(), nullptr);

  // The two queries answer differently for state 2: IsConnected turns false while
  // IsCommAgentConnected stays true. For state 1 both are true, for state 0 both are false.
  struct Step {
    int state;
    bool checked;  // what the one-second check sees
    bool connected;
  };
  const Step kSteps[] = {{1, true, true}, {2, false, true}, {1, true, true}, {0, false, false}};
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.state);
    // The state is set before the clock moves, so the check that falls due within the next second
    // (999 ms + 1 ms) reads the new value.
    sim_.SetConnectState(step.state);
    loop_.Advance(999ms);
    loop_.Advance(1ms);
    EXPECT_EQ(Agent().IsConnected(), step.checked);
    EXPECT_EQ(Agent().IsCommAgentConnected(), step.connected);
  }
  // The events follow the checked value, not the raw state: 1, 2, 1, 0 is seen as true, false,
  // true, false and gives four alternating events. The step to state 2 therefore already counts as
  // a disconnect.
  EXPECT_EQ(changes,
            (std::vector<std::string>{"connect", "disconnect", "connect", "disconnect"}));
}

TEST_F(KyoboCommAgentTest, TheUpdatePromptEndsInTheTerminateHook) {
  // A notice with the same caption but another text is not the prompt.
  platform::HWND decoy = platform::AllocateHWnd([](platform::WindowMessage&) {}, "#32770", "알림");
  // Three seconds cover several of the one-second periods within which the real prompt is found
  // below, so the decoy has had its chance to be mistaken for it.
  loop_.Advance(3s);
  EXPECT_EQ(terminated_, 0);
  ASSERT_EQ(sim_.ShowUpdatePrompt(), 1);
  loop_.Advance(1s);
  EXPECT_EQ(terminated_, 1);
  EXPECT_TRUE(Logged("OpenApi 업데이트"));
  EXPECT_TRUE(Logged("OpenApi 업데이트 창 감지 후 프로그램 종료"));
  EXPECT_FALSE(Agent().IsCheckingOpenApiUpdate());
  // The prompt ends the update check, so further time must not call the terminate hook a second
  // time.
  loop_.Advance(5s);
  EXPECT_EQ(terminated_, 1);
  platform::DeallocateHWnd(decoy);
}

TEST_F(KyoboCommAgentTest, TheUpdatePromptQuitsTheLoopByDefault) {
  // An empty hook replaces the fixture's counting one, which leaves the agent to its default of
  // asking the message loop to quit.
  Agent().SetOnTerminate({});
  sim_.ShowUpdatePrompt();
  loop_.Advance(1s);
  EXPECT_TRUE(loop_.Loop().QuitRequested());
}

TEST_F(KyoboCommAgentTest, TheNoticeWindowIsClosedWithinItsLimit) {
  // The closer is started before any notice exists and has to keep looking; the window appears
  // five seconds later and is still closed.
  Agent().CloseOpenApiNoticeWindow();
  loop_.Advance(5s);
  sim_.ShowNotice();
  EXPECT_EQ(sim_.IsWindowShown("공지사항"), 1);
  loop_.Advance(1s);
  // Runs what the closer may have left queued, so that the window's state is read after the close
  // has been handled.
  loop_.RunPending();
  EXPECT_EQ(sim_.IsWindowShown("공지사항"), 0);

  // A closer gives up after 180 s.
  Agent().CloseOpenApiNoticeWindow();
  loop_.Advance(181s);
  sim_.ShowNotice();
  // One second was enough for a live closer above, so a window still shown after three means that
  // none is looking any more.
  loop_.Advance(3s);
  EXPECT_EQ(sim_.IsWindowShown("공지사항"), 1);
}

TEST_F(KyoboCommAgentTest, TheFillerTypesTheLogInIntoTheDialog) {
  Agent().AutoLoginByUI("kyobouser", "pw12", "cert!pass");
  ASSERT_NE(Agent().CommAgent(), nullptr);
  Agent().Login();  // the dialog is not there yet: the control shows it
  loop_.Advance(2s);
  EXPECT_EQ(logIns_.size(), 1u);  // the stand-in logged in without a dialog
  // Drops the direct log-in's result, so that the single 1 expected at the end can come only from
  // the submitted dialog.
  logIns_.clear();

  sim_.ShowLoginDialog();
  Agent().AutoLoginByUI("kyobouser", "pw12", "cert!pass");
  loop_.Advance(10s);
  const auto dialog = sim_.Calls()["dialog"];
  EXPECT_TRUE(dialog["idLogin"].get<bool>());
  EXPECT_EQ(dialog["userId"], "kyobouser");
  EXPECT_EQ(dialog["password"], "pw12");
  EXPECT_EQ(dialog["certPassword"], "cert!pass");
  EXPECT_TRUE(dialog["submitted"].get<bool>());
  EXPECT_EQ(logIns_, std::vector<int>{1});
  // Neither password may appear in any log line, whichever step of the filling wrote it.
  for (const auto& line : log_) {
    EXPECT_EQ(line.find("pw12"), std::string::npos) << line;
    EXPECT_EQ(line.find("cert!pass"), std::string::npos) << line;
  }
}

TEST_F(KyoboCommAgentTest, TheFillerGivesUpAfterItsLimit) {
  Agent().AutoLoginByUI("kyobouser", "pw12", "cert!pass");
  loop_.Advance(181s);
  sim_.ShowLoginDialog();
  loop_.Advance(10s);
  EXPECT_FALSE(sim_.Calls()["dialog"].contains("submitted"));
  EXPECT_TRUE(logIns_.empty());
}

TEST_F(KyoboCommAgentTest, RealTimeRecordsReachTheManagerAsCodePage949Bytes) {
  LogIn();
  std::optional<TChekyeol> che;
  std::vector<TMarketStatusEx> statuses;
  std::u16string hooked;
  RealDataMan().SetOnRealDataChekyeol(
      [&](const std::string&, const TChekyeol& execution) { che = execution; });
  RealDataMan().SetOnMarketStatusChanged([&](TMarketStatusEx status) { statuses.push_back(status); });
  Agent().SetOnReceiveRealData(
      [&](const std::string&, int, std::u16string_view data) { hooked = data; });

  // The return value tells whether the record found a registration: the same code and type give 0
  // here and 1 once the stock is registered.
  EXPECT_EQ(sim_.PushRecord("005930", 20, R"({"price": 71000, "priceclr": "+"})"), 0);
  Agent().RegisterStockS00_Chekyeol("005930");
  ASSERT_EQ(sim_.PushRecord("005930", 20,
                            R"({"price": 71000, "priceclr": "+", "chetime": "093015",
                                "cgubun": "5", "volume": 1234})"),
            1);
  loop_.RunPending();
  ASSERT_TRUE(che);
  EXPECT_EQ(che->FPrice.FValueI, 71000);
  EXPECT_EQ(che->FVolume, 1234);
  EXPECT_EQ(hooked.size(), 242u);

  // A Korean notice: the wide text holds fewer characters than the record has bytes.
  const std::string notice = "A00" + platform::Utf8ToCp949("장시작 되었습니다.");
  ASSERT_EQ(sim_.PushRaw("3", 151, notice.data(), static_cast<int32_t>(notice.size())), 1);
  loop_.RunPending();
  EXPECT_EQ(statuses, std::vector<TMarketStatusEx>{TMarketStatusEx::msOpen});
  // In code page 949 each Hangul syllable takes two bytes: "A00" is 3 and the notice text 18 (8
  // syllables, a space and a full stop), 21 bytes in all, against 13 characters as wide text.
  // Record offsets count bytes, so the fields must be cut from the converted bytes and not from
  // the wide text.
  EXPECT_LT(hooked.size(), notice.size());

  // An unconvertible byte gets the one replacement and the rest of the record stays in place.
  const std::string broken = "A00\xFF" + platform::Utf8ToCp949("장마감");
  sim_.PushRaw("3", 151, broken.data(), static_cast<int32_t>(broken.size()));
  loop_.RunPending();
  // The bad byte becomes exactly one question mark, so the title still starts at its place and the
  // Korean text after it is not shifted.
  EXPECT_TRUE(Logged("Title=?장마감"));
}

// A TR built the way the requests build theirs, answered by the stand-in.
class PasswordCheck final : public TCustomTRRequest {
 public:
  // The callback writes through the answer pointer, so the string must outlive the request, which
  // the request manager owns once it is added.
  PasswordCheck(const std::string& accNo, const std::string& token, std::string* answer)
      : TCustomTRRequest(&RequestMan(), "SAAA000Q7", "1", "",
                         [answer](TCustomRequest& request) {
                           *answer = request.FRespErrorCode + "|" + request.FRespMessage;
                         }) {
    // The fields sit back to back: the flag at 0, the account at 1 to 11 and the token at 12 to
    // 43. The last 8 of the 52 bytes are not written here.
    SetInputSize(52);
    WriteField(0, 1, "1");
    WriteField(1, 11, accNo);
    WriteField(12, 32, token);
  }
  // Both reply fields must be filled before DoResponseEvent, because the callback reads them from
  // the request. The first byte of the data is the verdict and is kept apart from the padded rest,
  // which is trimmed. The data needs at least one byte, as substr(1) throws on an empty string.
  void ProcessResponse(int, const std::string&, const std::string& data, int dataLength,
                       const std::string&, const std::string& errorCode, const std::string&,
                       const std::string&) override {
    FRespErrorCode = errorCode;
    FRespMessage = data.substr(0, 1) + platform::Trim(data.substr(1));
    DoResponseEvent();
  }
};

TEST_F(KyoboCommAgentTest, RequestsGoThroughTheControl) {
  LogIn();
  auto* control = Agent().CommAgent();
  const std::string token = control->Encrypt(1, "1234");
  // The token must exactly fill the 32-byte field that PasswordCheck writes at offset 12.
  EXPECT_EQ(token.size(), 32u);
  EXPECT_EQ(control->Encrypt(1, "1234"), token);
  EXPECT_NE(control->Encrypt(1, "1235"), token);

  std::string answer;
  RequestMan().Add(std::make_unique<PasswordCheck>("12345678901", token, &answer));
  loop_.RunPending();
  EXPECT_EQ(answer, "0000|Y0000000000");
  RequestMan().Add(std::make_unique<PasswordCheck>("12345678901", control->Encrypt(1, "0000"),
                                                   &answer));
  loop_.RunPending();
  // A wrong password is not a failed request: the error code stays 0000 and the verdict is in the
  // data, N in place of Y.
  EXPECT_EQ(answer, "0000|N0000000001");

  sim_.ScriptRequest(R"({"result": "refuse"})");
  RequestMan().Add(std::make_unique<PasswordCheck>("12345678901", token, &answer));
  loop_.RunPending();
  // A refused send reaches the same callback, with -1 as its code, so the caller is not left
  // waiting for a reply.
  EXPECT_EQ(answer, "-1|전송 실패");
  EXPECT_EQ(sim_.CallsNamed("CommRqData").back()["length"], 52);

  // A quote query: a simple query of the key parts in order.
  TFidRows rows;
  RequestMan().Add(std::make_unique<kyobo_testing::RowsQuery>(
      "1000", "", std::vector<std::pair<std::string, std::string>>{{"9030", "005930"}, {"9100", "J"}},
      std::vector<std::string>{"1", "2", "4"}, &rows));
  loop_.RunPending();
  EXPECT_EQ(rows, (TFidRows{{"005930", "삼성전자", "70000"}}));
  // The key parts keep the order they were given in, the query's id 1000 follows as GID, and the
  // output FIDs come last. Their order, 1, 2, 4, is also the column order of the row above.
  EXPECT_EQ(sim_.CallsNamed("CommFidData").back()["query"], "S|9030=005930;9100=J;GID=1000;|1,2,4");
}

// No control library is put into the temporary program folder, so each call has to cope with a
// null control: it returns 0 or false, and the account list is emptied.
TEST(KyoboCommAgentWithoutControl, NoLibraryMeansNoControl) {
  tavu_testing::TempProgramFolder program;
  tavu_testing::VirtualLoop loop;
  {
    TCustomCommAgent agent;
    EXPECT_EQ(agent.CommAgent(), nullptr);
    EXPECT_EQ(agent.Login(), 0);
    EXPECT_EQ(agent.SetBroad("005930", 20), 0);
    EXPECT_FALSE(agent.IsCommAgentConnected());
    std::vector<std::string> accounts{"x"};
    agent.GetAccountList(accounts);
    EXPECT_TRUE(accounts.empty());
  }
  // The inner block has already destroyed the agent, so nothing of it is left when the platform
  // state is reset.
  platform::ResetForTesting();
}

}  // namespace
