// The login window as a real widget: its settings at start, the broker choice and the mended
// login press, the timers on the virtual clock, and the login road against the simulated broker
// and the loopback application server (member and data websockets).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/broker/open_api_core_factory.h"
#include "app/broker/open_api_events.h"
#include "app/broker/open_api_events_types.h"
#include "app/broker/quorel/open_api_quorel.h"
#include "app/client/jo_client_core.h"
#include "app/client/member_protocols.h"
#include "app/client/proto_client.h"
#include "app/client/server_settings.h"
#include "app/forms/form_accessor.h"
#include "app/forms/login_form_ex.h"
#include "app/forms/tests/forms_test_app.h"
#include "app/foundation/event_bus_ex.h"
#include "app/foundation/my_settings.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/singletons.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/peers/appserver/member_answers.h"
#include "testing/qt_app.h"
#include "testing/quorel/quorel_test_support.h"
#include "testing/run_until.h"

namespace {

using OpenApi::Core::Factory::CurrentOpenApiCore;
using OpenApi::Core::Factory::RegisterOpenApiCoreCreator;
using OpenApi::Core::Factory::TOpenApiCoreMan;
using OpenApi::Types::TOpenApiType;

// The fixture does not write this id into the simulator's scenario, as it does with the two
// passwords below. The login-road test repeats it as a literal in the frame prefix it looks for,
// so a change here has to be made there too.
constexpr char kUserId[] = "demo01";
// The destructor searches the recorded log lines for this and for the certificate password, so
// both must be strings that ordinary log text does not contain. A common word here would fail
// tests that logged no password.
constexpr char kUserPwd[] = "Lpw-2291";
constexpr char kCertPwd[] = "Lcp-6620";

// Surrounds the real window with a simulated broker, a loopback application server, headless
// dialogs and a log recorder. The window reads its settings while it is being made, so a test
// first writes them and then calls Form(). Answers from the peers are awaited with WaitFor; the
// window's timers move with AdvanceMs.
class LoginFormTest : public forms_test::FormsTest {
 protected:
  LoginFormTest() {
    dialogs_ = std::make_shared<platform::HeadlessDialogs>();
    platform::SetDialogs(dialogs_);
    // server_ is a member, so it is already constructed and its ports are known when this body
    // runs.
    PointAtPeers();
    std::filesystem::create_directories(program_.Path() / "Quorel");
    // The folder must exist before the link can be made. This overload throws when the link is
    // already there, so a test needs a program folder that does not hold one yet.
    std::filesystem::create_symlink(TAVU_QUORELAPI, program_.Path() / "Quorel/libQuorelAPI.so");
    EXPECT_TRUE(sim_.Bind(program_.Path() / "Quorel/libQuorelAPI.so"));
    // Tests compare call counts with plain numbers, such as one QZA_Login, so nothing counted in
    // an earlier test of the same process may remain.
    sim_.Reset();
    nlohmann::json scenario = nlohmann::json::parse(ReadScenario());
    // The scenario is changed in memory and handed over as text, so the simulator expects the
    // passwords the tests type while the file on disk stays as it is.
    scenario["user"]["password"] = kUserPwd;
    scenario["user"]["certPassword"] = kCertPwd;
    EXPECT_EQ(sim_.LoadScenario(scenario.dump().c_str()), QZASIM_OK);
    // Has to come before the first Form(): the window creates the stored broker's core during its
    // own construction and needs a registered creator for it.
    OpenApi::Core::Libs::Quorel::RegisterQuorelCore();
  }
  // The order matters: the log is checked first, then the window goes while the singletons it uses
  // still exist, and then the singletons are reset. EXPECT is used since ASSERT cannot return from
  // a destructor.
  ~LoginFormTest() override {
    for (const std::string& line : log_.Lines()) {
      EXPECT_EQ(line.find(kUserPwd), std::string::npos) << line;
      EXPECT_EQ(line.find(kCertPwd), std::string::npos) << line;
    }
    // There may be no window left here, as after the test in which the hour closes it, so the
    // existing one is looked up instead of calling LoginFormEx(), which would make a new one.
    if (TLoginFormEx* form = ExistingForm<TLoginFormEx>()) delete form;
    platform::ResetForTesting();
    sim_.Reset();
    platform::SetDialogs(nullptr);
  }

  // Must run before a window is made, and again after platform::ResetForTesting(), which drops the
  // server settings together with the other singletons.
  void PointAtPeers() {
    TServerSettings& settings = ServerSettings();
    settings.Host = "127.0.0.1";
    settings.DataWebSocketPort = server_.Port();
    settings.MemberWebSocketPort = server_.MemberPort();
  }
  static std::string ReadScenario() {
    std::string text;
    // A failed read is recorded as a failure but does not stop here. The empty text then makes the
    // constructor's json parse throw, so the test ends before a window exists.
    EXPECT_TRUE(platform::ReadTextFile(TAVU_QUORELAPI_SCENARIO, text));
    return text;
  }

  TLoginFormEx& Form() {
    TLoginFormEx& form = LoginFormEx();
    // The window is also the context object, so the connection ends with it. The lambda writes
    // into the fixture, which is why the destructor body deletes the window while the members are
    // still alive.
    QObject::connect(&form, &QDialog::finished, &form, [this](int result) { result_ = result; });
    return form;
  }
  template <class Condition>
  bool WaitFor(Condition&& condition) {
    // Gives false when the condition has not come true by the time RunUntil stops, so callers wrap
    // it in ASSERT_TRUE and do not go on with a half-finished login.
    return tavu_testing::RunUntil(loop_.Loop(), std::forward<Condition>(condition));
  }
  // Unpacks the frames the member server received. A frame is an object whose "c" is the code and
  // whose "t" is a string that itself holds JSON: {"c":101,"t":"{\"UserId\":\"demo01\"}"} asked
  // for with 101 gives the record {"UserId":"demo01"}.
  std::vector<nlohmann::json> MemberRecords(int code) const {
    std::vector<nlohmann::json> records;
    for (const std::string& frame : server_.MemberFrames()) {
      const auto parsed = nlohmann::json::parse(frame, nullptr, false);
      // With exceptions off, a frame that is not JSON parses to a discarded value, which is no
      // object and is skipped. A missing "c" counts as 0 and so matches none of the codes the
      // tests ask for.
      if (!parsed.is_object() || parsed.value("c", 0) != code) continue;
      // Text in "t" that does not parse is still added, as a discarded value, so the number of
      // records stays the number of matching frames.
      records.push_back(nlohmann::json::parse(parsed.value("t", "{}"), nullptr, false));
    }
    return records;
  }
  // Types the credentials and presses the user-id login, with the data server answering its
  // login, until the window closes with Ok.
  void LogInByUserId(TLoginFormEx& form) {
    // The answer must be in place before the press. It echoes the id from the request:
    // [290,["demo01",...]] is answered by [292,["demo01","None",1,0]]. The id is pasted in
    // unescaped, so it may not contain a quote or a backslash.
    server_.SetDataAnswer(290, [](const std::string& request) {
      const auto login = nlohmann::json::parse(request)[1];
      return std::vector<std::string>{"[292,[\"" + login[0].get<std::string>() +
                                      "\",\"None\",1,0]]"};
    });
    form.show();
    form.UserIdEdit()->setText(kUserId);
    form.UserPwdEdit()->setText(kUserPwd);
    form.CertPwdEdit()->setText(kCertPwd);
    // Both servers' connections are up, as they are by the time a user has typed.
    ASSERT_TRUE(
        WaitFor([] { return JOClientCore().IsConnected() && ProtoClient().IsConnected(); }));
    form.findChild<QPushButton*>("UserIdLoginButton")->click();
    // result_ is set by the finished signal, so this waits for the whole road: broker, member
    // server, data server and the closing of the window.
    ASSERT_TRUE(WaitFor([&] { return result_ == QDialog::Accepted; }));
  }
  static std::string Text(const QLabel* label) { return label->text().toStdString(); }
  static bool IsRed(const QLabel* label) {
    // Looks for the hex colour anywhere in the style sheet, in either letter case. A sheet that
    // said "red" or used rgb() would not be recognised.
    return label->styleSheet().contains("#FF0000", Qt::CaseInsensitive);
  }

  // Declared first among the fixture's own members, so it is recording before the peers and the
  // constructor body start and is destroyed after them.
  forms_test::LogRecorder log_;
  std::shared_ptr<platform::HeadlessDialogs> dialogs_;
  tavu_testing::LoopbackAppServer server_;
  quorel_test::SimControl sim_;
  // -1 means not finished yet. It differs from both QDialog::Rejected (0) and QDialog::Accepted
  // (1), so a wait cannot be met by the starting value.
  int result_ = -1;
};

// Runs the rows in one test by tearing everything down and registering it again at the end of each
// turn, so that each window is made from its row's setting and not from what the previous row
// left.
TEST_F(LoginFormTest, StoredSettingsChooseTheBrokerThePageAndTheCore) {
  struct Case {
    int openApiType;
    int comboIndex;
    int page;
    TOpenApiType core;  // oatNone: no core
  };
  // A Kiwoom core that records its creation; the other brokers' cores are not needed here.
  RegisterOpenApiCoreCreator(TOpenApiType::oatKiwoom, [](OpenApi::Types::TOpenApiServerType st) {
    // The factory is asked for its oatNone core, so the core does not report Kiwoom as its type.
    // That is why the checks below ask whether a core exists and not which one it is.
    return OpenApi::Core::Factory::TOpenApiCoreFactory::NewOpenApiCore(TOpenApiType::oatNone, st);
  });
  // A known type sits one above its combo index and page: type 2 gives index 1 and page 1. Type 0,
  // no choice yet, and type 7, out of range, both fall back to the first broker on screen but
  // create no core.
  const Case kCases[] = {{1, 0, 0, TOpenApiType::oatQuorel},
                         {2, 1, 1, TOpenApiType::oatKiwoom},
                         {0, 0, 0, TOpenApiType::oatNone},
                         {7, 0, 0, TOpenApiType::oatNone}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.openApiType);
    MySettings().SetOpenApiType(c.openApiType);
    TLoginFormEx& form = Form();
    EXPECT_EQ(form.SecCompComboBox()->currentIndex(), c.comboIndex);
    EXPECT_EQ(form.SecCompComboBox()->count(), 3);
    EXPECT_EQ(form.LoginPageControl()->currentIndex(), c.page);
    EXPECT_EQ(form.windowTitle().toStdString(), "TAVU  로그인");
    TOpenApiCoreMan& man = TOpenApiCoreMan::Instance();
    if (c.core == TOpenApiType::oatNone) {
      EXPECT_EQ(man.Count(), 0);
      EXPECT_EQ(CurrentOpenApiCore(), nullptr);
    } else {
      ASSERT_NE(CurrentOpenApiCore(), nullptr);
      EXPECT_EQ(man.Count(), 1);
    }
    delete &form;
    // The window is deleted before this reset. The reset takes the server settings and the
    // registered creators with it, so the ports and both creators are set again before the next
    // turn makes its window.
    platform::ResetForTesting();
    PointAtPeers();
    OpenApi::Core::Libs::Quorel::RegisterQuorelCore();
    RegisterOpenApiCoreCreator(TOpenApiType::oatKiwoom, [](OpenApi::Types::TOpenApiServerType st) {
      return OpenApi::Core::Factory::TOpenApiCoreFactory::NewOpenApiCore(TOpenApiType::oatNone,
                                                                         st);
    });
  }
}

TEST_F(LoginFormTest, KyoboPageShowsBeforeItsCoreAndTheCursorComesBackWhenCreationFails) {
  int pageAtCreation = -1;
  bool waitCursorAtCreation = false;
  // The creator below captures this variable by reference and dereferences it, so it has to be
  // filled before the creator runs. That works because the stored type is not 3 here: making the
  // window does not call the creator, SelectOpenApi does.
  TLoginFormEx* form = nullptr;
  RegisterOpenApiCoreCreator(TOpenApiType::oatKyobo,
                             [&](OpenApi::Types::TOpenApiServerType) -> OpenApi::Core::TOpenApiCorePtr<> {
                               // Both values are sampled inside the creator, in the middle of
                               // SelectOpenApi. Looking after the call could not tell whether the
                               // page changed before or after the core was attempted.
                               pageAtCreation = form->LoginPageControl()->currentIndex();
                               waitCursorAtCreation = QApplication::overrideCursor() != nullptr;
                               throw std::runtime_error("no control");
                             });
  form = &Form();
  // The creator's exception must end inside this call; if it got out, the test would fail here.
  // Type 3 stands on page 2, one below its number as with the other brokers.
  form->SelectOpenApi(3);
  EXPECT_EQ(pageAtCreation, 2);
  EXPECT_TRUE(waitCursorAtCreation);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The choice is stored even though no core could be made for it.
  EXPECT_EQ(MySettings().OpenApiType(), 3);
}

TEST_F(LoginFormTest, UncheckedSaveBoxShowsEmptyEditsAndKeepsTheStoredCredentials) {
  MySettings().SetQuorelUserId("stored-id");
  MySettings().SetQuorelUserPwd("stored-pw");
  MySettings().SetAutoSaveUserInfo(false);
  MySettings().SetIsQuorelUserIdLogin(true);
  TLoginFormEx& form = Form();
  EXPECT_FALSE(form.AutoSaveCheckBox()->isChecked());
  EXPECT_TRUE(form.UserIdEdit()->text().isEmpty());
  EXPECT_TRUE(form.UserPwdEdit()->text().isEmpty());

  // Empty edits: a box, nothing sent.
  form.LoginByUserId();
  ASSERT_EQ(dialogs_->Messages().size(), 1u);
  EXPECT_EQ(dialogs_->Messages()[0].text, "쿠오렐증권 아이디를 입력하십시오.");
  form.UserIdEdit()->setText(kUserId);
  // The id is asked for before the password, so with the id filled in the next complaint is about
  // the password. An empty certificate password is no obstacle: another test here logs in without
  // one.
  form.LoginByUserId();
  EXPECT_EQ(dialogs_->Messages().back().text, "쿠오렐증권 비밀번호를 입력하십시오.");
  // A refused press does not start the five-second lock, so the user can correct the entry and
  // press again at once.
  EXPECT_TRUE(form.LoginActionsEnabled());

  form.UserPwdEdit()->setText(kUserPwd);
  form.CertPwdEdit()->setText(kCertPwd);
  form.LoginByUserId();
  EXPECT_FALSE(form.LoginActionsEnabled());
  // A new settings object reads what was stored, so a value held just in the MySettings()
  // singleton would not pass. The typed credentials must not have replaced the stored ones.
  TMySettings reread;
  EXPECT_EQ(reread.QuorelUserId(), "stored-id");
  EXPECT_EQ(reread.QuorelUserPwd(), "stored-pw");
  EXPECT_FALSE(reread.AutoSaveUserInfo());
  EXPECT_TRUE(reread.IsQuorelUserIdLogin());
}

TEST_F(LoginFormTest, SecondPressWithinFiveSecondsIsIgnoredAndTheHourClosesTheWindow) {
  MySettings().SetIsQuorelUserIdLogin(true);
  TLoginFormEx& form = Form();
  form.show();
  form.UserIdEdit()->setText(kUserId);
  form.UserPwdEdit()->setText("wrong");
  form.findChild<QPushButton*>("UserIdLoginButton")->click();
  // The broker's refusal arrives through the loop. This wait must not move the virtual clock, or
  // the 4999 ms below would no longer end one millisecond before the lock does.
  ASSERT_TRUE(WaitFor([&] { return IsRed(form.MsgLabel()) && !Text(form.MsgLabel()).empty(); }));
  const int logins = sim_.Calls("QZA_Login");
  EXPECT_EQ(logins, 1);
  // The lock runs for 5000 ms from the press: at 4999 another press reaches no broker, and at 5000
  // the actions are enabled and the next press counts as the second login.
  AdvanceMs(4999);
  form.LoginByUserId();
  EXPECT_EQ(sim_.Calls("QZA_Login"), logins);
  AdvanceMs(1);
  EXPECT_TRUE(form.LoginActionsEnabled());
  form.LoginByUserId();
  EXPECT_EQ(sim_.Calls("QZA_Login"), logins + 1);

  EXPECT_TRUE(form.IsTerminateTimerRunning());
  // 4999 + 1 + (kTerminateIntervalMs - 5000) is exactly kTerminateIntervalMs. The presses in
  // between must therefore not restart the terminate timer.
  AdvanceMs(TLoginFormEx::kTerminateIntervalMs - 5000);
  EXPECT_EQ(result_, QDialog::Rejected);
  EXPECT_FALSE(form.isVisible());
  // The closed window is deleted through the event loop, so it still exists until the deferred
  // deletes have run.
  RunDeferredDeletes();
  EXPECT_EQ(ExistingForm<TLoginFormEx>(), nullptr);
}

TEST_F(LoginFormTest, LoginPressWithoutACoreSelectsTheShownBroker) {
  MySettings().SetOpenApiType(0);
  MySettings().SetIsQuorelUserIdLogin(true);
  TLoginFormEx& form = Form();
  ASSERT_EQ(CurrentOpenApiCore(), nullptr);
  form.UserIdEdit()->setText(kUserId);
  form.UserPwdEdit()->setText(kUserPwd);
  // One press does both steps: with no core it selects the broker shown in the combo box, index 0
  // and so type 1, and then logs in. The loop is not run before the checks, so all of this happens
  // inside the call.
  form.LoginByUserId();
  ASSERT_NE(CurrentOpenApiCore(), nullptr);
  EXPECT_EQ(CurrentOpenApiCore()->OpenApiType(), TOpenApiType::oatQuorel);
  EXPECT_EQ(MySettings().OpenApiType(), 1);
  EXPECT_EQ(sim_.Calls("QZA_Login"), 1);
}

TEST_F(LoginFormTest, LoginRoadSignsInAtTheBrokerTheMemberAndTheDataServerAndClosesWithOk) {
  MySettings().SetIsQuorelUserIdLogin(true);
  TLoginFormEx& form = Form();
  // An ASSERT inside the helper leaves just the helper. This macro makes such a failure end the
  // test as well.
  ASSERT_NO_FATAL_FAILURE(LogInByUserId(form));

  const auto logins = MemberRecords(101);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].value("UserId", ""), kUserId);
  EXPECT_EQ(logins[0].value("UserPwd", ""), "None");
  // The default is true, so a record without the field fails the check too.
  EXPECT_FALSE(logins[0].value("ForceLogin", true));
  EXPECT_FALSE(MemberRecords(125).empty());  // asked by the data-server login
  bool dataLogin = false;
  for (const std::string& frame : server_.Frames()) {
    // rfind with position 0 is a starts-with test. The prefix fixes the id, "None" in place of the
    // password, and false; what follows is left open.
    dataLogin = dataLogin || frame.rfind("[290,[\"demo01\",\"None\",false,", 0) == 0;
  }
  EXPECT_TRUE(dataLogin);
  EXPECT_EQ(MySettings().HtsUserIdEx(), kUserId);
  TMySettings reread;
  EXPECT_EQ(reread.QuorelUserPwd(), kUserPwd);
  EXPECT_EQ(reread.QuorelCertPwd(), kCertPwd);
}

TEST_F(LoginFormTest, TheLoginFreesTheCoresOfTheBrokersPickedBeforeIt) {
  // The stored broker's core is made with the window; the user then picks another and logs in.
  // The first core, never logged in, would go on answering the bus's account events.
  RegisterOpenApiCoreCreator(TOpenApiType::oatKiwoom, [](OpenApi::Types::TOpenApiServerType st) {
    return OpenApi::Core::Factory::TOpenApiCoreFactory::NewOpenApiCore(TOpenApiType::oatNone, st);
  });
  MySettings().SetOpenApiType(2);
  MySettings().SetIsQuorelUserIdLogin(true);
  TLoginFormEx& form = Form();
  // Picking another broker adds its core and keeps the first one, hence the count of 2 until a
  // login succeeds.
  form.SelectOpenApi(1);
  TOpenApiCoreMan& man = TOpenApiCoreMan::Instance();
  ASSERT_EQ(man.Count(), 2);
  ASSERT_NO_FATAL_FAILURE(LogInByUserId(form));
  EXPECT_EQ(man.Count(), 1);
  ASSERT_NE(CurrentOpenApiCore(), nullptr);
  EXPECT_EQ(CurrentOpenApiCore()->OpenApiType(), TOpenApiType::oatQuorel);
  EXPECT_EQ(man.Find(TOpenApiType::oatQuorel), CurrentOpenApiCore());
}

// The user id names the result the peer is to give, so one table covers the member server's
// answers. PostLoginReq starts at the member login, without a broker login before it.
TEST_F(LoginFormTest, MemberAnswersShowTheirMessagesAndAlreadyLoggedInAsksToForce) {
  struct Case {
    const char* userId;
    const char* text;
    platform::DialogResult answer;  // to the question, when one is asked
    size_t logins;                  // member logins sent in all
  };
  server_.SetMemberAnswer(101, [](const std::string& request) {
    auto frames = tavu_testing::DefaultMemberAnswers().at(101)(request);
    // Requests with other ids keep the default answer. The id can be searched for in the raw
    // request because it stands there unescaped, inside the nested JSON text.
    if (request.find("lrNone") == std::string::npos) return frames;
    auto reply = nlohmann::json::parse(frames[0]);
    // The record is JSON text inside a JSON string, so it is parsed twice, changed, and dumped
    // back in the reverse order.
    auto record = nlohmann::json::parse(reply["t"].get<std::string>());
    record["LoginResult"] = "lrNone";
    reply["t"] = record.dump();
    return std::vector<std::string>{reply.dump()};
  });
  const Case kCases[] = {
      {"lrFail", "로그인 실패하였습니다.", platform::DialogResult::None, 1},
      {"lrNone", "로그인 실패하였습니다.", platform::DialogResult::None, 1},
      {"lrInvalidUserid", "로그인 실패하였습니다.\r\n가입되지 않은 아이디입니다.",
       platform::DialogResult::None, 1},
      {"lrInvalidUserPw", "로그인 실패하였습니다.\r\n비밀번호가 맞지 않습니다.",
       platform::DialogResult::None, 1},
      {"lrNotApprove", "로그인 실패하였습니다.\r\n가입 승인 진행 중입니다.",
       platform::DialogResult::None, 1},
      {"lrAlreadyExists", "이미 로그인 중입니다.", platform::DialogResult::No, 1},
  };
  TLoginFormEx& form = Form();
  ASSERT_TRUE(WaitFor([] { return JOClientCore().IsConnected() && ProtoClient().IsConnected(); }));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.userId);
    server_.ClearMemberFrames();
    // The label still shows the previous row's message, and without this the wait below would be
    // over at once.
    form.MsgLabel()->clear();
    // An answer is queued just for the row that asks a question; one left in the queue would
    // answer a later question.
    if (c.answer != platform::DialogResult::None) dialogs_->QueueMessageAnswer(c.answer);
    form.PostLoginReq(c.userId, false, 1);
    ASSERT_TRUE(WaitFor([&] { return !Text(form.MsgLabel()).empty(); }));
    // A condition that stays false makes the loop run for the full 100 ms, so that an unwanted
    // second login has time to arrive before the count.
    tavu_testing::RunUntil(loop_.Loop(), [] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(Text(form.MsgLabel()), c.text);
    EXPECT_TRUE(IsRed(form.MsgLabel()));
    EXPECT_EQ(MemberRecords(101).size(), c.logins);
  }
  EXPECT_EQ(dialogs_->Messages().back().text, "이미 접속중입니다. 기존 접속을 해제하시겠습니까?");

  // Yes sends the login again, forced; its success goes on to the data server.
  MySettings().SetHtsUserIdEx("lrAlreadyExists");
  server_.ClearMemberFrames();
  dialogs_->QueueMessageAnswer(platform::DialogResult::Yes);
  form.PostLoginReq("lrAlreadyExists", false, 1);
  ASSERT_TRUE(WaitFor([&] { return MemberRecords(101).size() == 2; }));
  EXPECT_TRUE(MemberRecords(101)[1].value("ForceLogin", false));
  ASSERT_TRUE(WaitFor([&] {
    for (const std::string& frame : server_.Frames()) {
      if (frame.rfind("[290,[\"lrAlreadyExists\"", 0) == 0) return true;
    }
    return false;
  }));
}

TEST_F(LoginFormTest, BrokerSuccessWithoutAUserIdNeverReachesTheMemberServer) {
  TLoginFormEx& form = Form();
  ASSERT_TRUE(WaitFor([] { return JOClientCore().IsConnected(); }));
  OpenApi::Events::Types::TLoginRespHTS resp;
  resp.IsSuccess = true;
  resp.LoginReq.OpenApiType = TOpenApiType::oatQuorel;
  // The label is checked without running the loop, so the window has to handle the event within
  // this call.
  OpenApi::Events::OpenApiEvents().Post<OpenApi::Events::Types::TLoginRespHTS>(this, resp);
  EXPECT_EQ(Text(form.MsgLabel()), "\"쿠오렐\" 사용자 아이디를 확인할 수 없습니다.");
  EXPECT_TRUE(IsRed(form.MsgLabel()));
  tavu_testing::RunUntil(loop_.Loop(), [] { return false; }, std::chrono::milliseconds(200));
  EXPECT_TRUE(MemberRecords(101).empty());
  EXPECT_TRUE(MySettings().HtsUserIdEx().empty());
}

TEST_F(LoginFormTest, SelectedModeTabIsRedWithWhiteText) {
  MySettings().SetIsQuorelUserIdLogin(true);
  TLoginFormEx& form = Form();
  form.show();
  const QImage selected = form.UserIdLoginPanel()->grab().toImage();
  const QImage other = form.CertLoginPanel()->grab().toImage();
  EXPECT_TRUE(tavu_testing::PixelIs(selected, {4, 4}, QColor(0xE2, 0x1E, 0x28), "selected"));
  EXPECT_TRUE(tavu_testing::PixelIs(other, {4, 4}, Qt::white, "other"));
  bool whiteText = false;
  bool darkText = false;
  // Both images are read at the same coordinates, with the selected panel's size as the bound, so
  // the two panels must be equally large. On the red panel a pure white pixel can come from the
  // text; on the white one a dark pixel can.
  for (int y = 0; y < selected.height(); ++y) {
    for (int x = 0; x < selected.width(); ++x) {
      whiteText = whiteText || selected.pixelColor(x, y) == Qt::white;
      darkText = darkText || other.pixelColor(x, y).lightness() < 60;
    }
  }
  EXPECT_TRUE(whiteText);
  EXPECT_TRUE(darkText);
  EXPECT_EQ(form.QuorelPageControl()->currentIndex(), 1);
}

}  // namespace
