// The program's entry with stand-in windows (real Qt dialogs and widgets under the offscreen
// platform) against the loopback update service: the ends before the login window, the login's
// result, the main window's loop, the login ended by a login on another device or by a
// termination signal, and the ordered shut-down. The platform loop runs on the virtual clock
// inside Qt's event loop.
#include "app/client/ui/program_entry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/client/client_core.h"
#include "app/client/client_messages.h"
#include "app/client/proto_client.h"
#include "app/client/server_settings.h"
#include "app/client/ui/main_dm.h"
#include "app/client/tests/client_core_test_support.h"
#include "app/client/update_client.h"
#include "app/foundation/my_log.h"
#include "app/foundation/ui/dialog_texts.h"
#include "platform/dialogs.h"
#include "platform/message_subscriptions.h"
#include "platform/qt/loop_driver.h"
#include "platform/shutdown.h"
#include "platform/singletons.h"
#include "testing/peers/loopback_http_server.h"
#include "testing/qt_app.h"

TAVU_QT_TEST_APP();

namespace {

using tavu_testing::LoopbackHttpServer;
using TEnd = TProgramEntry::TEnd;

constexpr char kTimestampPath[] = "/_TAVU/timestamp";
constexpr char kCheckPath[] = "/_TAVU/UpdateHttpService.CheckUpdate2";
constexpr char kNoUpdate[] = R"({"result":[false,"","","{}"]})";

class ProgramEntryTest : public client_core_test::ClientCoreTestBase {
 protected:
  void SetUp() override {
    ClientCoreTestBase::SetUp();
    ASSERT_TRUE(http_.IsRunning());
    TServerSettings& server = ServerSettings();
    server.Host = "127.0.0.1";
    server.HttpPort = static_cast<uint16_t>(http_.Port());
    TUpdateClient::Instance().SetTimeoutMs(2000);
    TUpdateClient::Instance().SetShowUpdateForm(
        [this](const std::string&, const std::string&, const std::string&, int64_t) {
          ++update_forms_;
        });
    Serve(kTimestampPath, "135791357913");
    Serve(kCheckPath, kNoUpdate);
  }

  void Serve(const std::string& path, std::string body, int status = 200) {
    LoopbackHttpServer::TReply reply;
    reply.Status = status;
    reply.Body = std::move(body);
    reply.ContentType = "application/json; charset=UTF-8";
    http_.SetReply(path, reply);
  }

  // A login window that, once it shows, runs `whileShowing` and then closes with `result` unless
  // it has closed already.
  TEntryWindows Windows(int result, std::function<void()> whileShowing = {}) {
    TEntryWindows windows;
    windows.LoginForm = [this, result, whileShowing]() -> QDialog* {
      ++login_forms_;
      login_ = std::make_unique<QDialog>();
      QTimer::singleShot(0, login_.get(), [this, result, whileShowing] {
        if (whileShowing) whileShowing();
        if (login_->isVisible()) login_->done(result);
      });
      return login_.get();
    };
    windows.MainForm = [this]() -> QWidget* {
      ++main_forms_;
      main_ = new QWidget();
      QTimer::singleShot(0, main_.data(), [this] {
        main_shown_ = main_->isVisible();
        if (main_action_) main_action_();
      });
      return main_.data();
    };
    return windows;
  }

  platform::qt::LoopDriver driver_{vloop_.Loop()};
  LoopbackHttpServer http_;
  std::unique_ptr<QDialog> login_;
  QPointer<QWidget> main_;  // freed by the entry
  std::function<void()> main_action_;
  bool main_shown_ = false;
  int update_forms_ = 0;
  int login_forms_ = 0;
  int main_forms_ = 0;
};

// ----- Before the login window -----

TEST_F(ProgramEntryTest, AFailedUpdateCheckEndsWithTheMessageOfTheConnection) {
  struct Case {
    bool connected;
    const char* text;
  };
  const Case kCases[] = {{false, "인터넷 연결을 확인할 수 없어서 프로그램을 종료합니다."},
                         {true, "업데이트를 확인할 수 없어서 프로그램을 종료합니다."}};
  Serve(kCheckPath, R"({"errorCode":500,"errorText":"down"})");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const size_t before = dialogs_->Messages().size();
    TProgramEntry entry(Windows(mrOk));
    entry.SetConnectionTest([&] { return c.connected; });
    EXPECT_EQ(entry.Run(), TEnd::UpdateCheckFailed);
    const auto boxes = dialogs_->Messages();
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_EQ(boxes.back().text, c.text);
    EXPECT_EQ(boxes.back().caption, "알림");
    EXPECT_EQ(boxes.back().timeoutMs, 2147483647);
    EXPECT_TRUE(Logged(std::string("ERROR:") + c.text));
  }
  EXPECT_EQ(login_forms_, 0);
  EXPECT_FALSE(platform::Singleton<TMainDM>::Exists());
}

TEST_F(ProgramEntryTest, APageEngineThatCannotStartIsAMessageNamingTheCause) {
  const char* variable = "QTWEBENGINEPROCESS_PATH";
  const QByteArray old = qgetenv(variable);
  qputenv(variable, "/nonexistent/QtWebEngineProcess");
  TProgramEntry entry(Windows(mrOk));
  const TEnd end = entry.Run();
  if (old.isEmpty()) {
    qunsetenv(variable);
  } else {
    qputenv(variable, old);
  }
  EXPECT_EQ(end, TEnd::BrowserFailed);
  const auto boxes = dialogs_->Messages();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text,
            "화면을 그리는 페이지 엔진을 시작할 수 없어서 프로그램을 종료합니다.\n"
            "페이지 엔진의 보조 프로그램(QtWebEngineProcess)이 설치되어 있지 않습니다.");
  EXPECT_EQ(login_forms_, 0);
}

TEST_F(ProgramEntryTest, AnUnreachableServiceFailsTheCheck) {
  TServerSettings& server = ServerSettings();
  {
    // A port that nothing listens on any more.
    LoopbackHttpServer gone;
    server.HttpPort = static_cast<uint16_t>(gone.Port());
  }
  TProgramEntry entry(Windows(mrOk));
  entry.SetConnectionTest([] { return true; });
  EXPECT_EQ(entry.Run(), TEnd::UpdateCheckFailed);
  ASSERT_EQ(dialogs_->Messages().size(), 1u);
  EXPECT_EQ(dialogs_->Messages()[0].text, "업데이트를 확인할 수 없어서 프로그램을 종료합니다.");
  EXPECT_EQ(login_forms_, 0);
}

TEST_F(ProgramEntryTest, AReportedUpdateEndsBeforeTheDataModuleAndTheLoginWindow) {
  Serve(kCheckPath, R"({"result":[true,"http://127.0.0.1:1/setup.exe","","{\"UpdateFileSize\":0}"]})");
  TProgramEntry entry(Windows(mrOk));
  EXPECT_EQ(entry.Run(), TEnd::UpdateNeeded);
  EXPECT_EQ(update_forms_, 1);
  EXPECT_FALSE(platform::Singleton<TMainDM>::Exists());
  EXPECT_EQ(login_forms_, 0);
  EXPECT_TRUE(dialogs_->Messages().empty());
}

TEST_F(ProgramEntryTest, WithoutALoginWindowTheEntryLogsAndEnds) {
  TProgramEntry entry(TEntryWindows{});
  EXPECT_EQ(entry.Run(), TEnd::NoLoginWindow);
  EXPECT_TRUE(Logged("ERROR:TProgramEntry.Run|no login window"));
  EXPECT_TRUE(platform::Singleton<TMainDM>::Exists());
  EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString(), "TAVU ");
}

// ----- The login window and the main window -----

TEST_F(ProgramEntryTest, ALoginClosedWithoutOkNeverCreatesTheMainWindow) {
  for (int result : {mrCancel, mrNone, mrAbort}) {
    SCOPED_TRACE(result);
    TProgramEntry entry(Windows(result));
    EXPECT_EQ(entry.Run(), TEnd::LoginNotOk);
  }
  EXPECT_EQ(login_forms_, 3);
  EXPECT_EQ(main_forms_, 0);
}

TEST_F(ProgramEntryTest, TheMainWindowRunsTheLoopUntilItClosesOrTheProgramEnds) {
  bool dataModuleBeforeLogin = false;
  TEntryWindows windows = Windows(mrOk);
  auto login = windows.LoginForm;
  windows.LoginForm = [&, login] {
    dataModuleBeforeLogin = platform::Singleton<TMainDM>::Exists();
    return login();
  };
  main_action_ = [this] { main_->close(); };
  TProgramEntry entry(windows);
  EXPECT_EQ(entry.Run(), TEnd::MainFormClosed);
  EXPECT_TRUE(dataModuleBeforeLogin);
  EXPECT_TRUE(main_shown_);
  EXPECT_TRUE(main_.isNull());

  // The client core ends the program through the platform loop's Quit: the window left showing
  // is freed before Run returns, so that it goes before everything Halt frees.
  main_action_ = [this] { vloop_.Loop().Quit(); };
  TProgramEntry second(Windows(mrOk));
  EXPECT_EQ(second.Run(), TEnd::MainFormClosed);
  EXPECT_EQ(main_forms_, 2);
  EXPECT_TRUE(main_.isNull());
}

// A top-level window that, like the fill notices, leaves its close to its own code: it refuses the
// close requests of the window system and of the application.
class RefusesToClose final : public QWidget {
 protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// The program's end does not ask the other windows: a notice showing when the main window closes,
// or when the program ends itself, must not keep the program running without its main window.
TEST_F(ProgramEntryTest, TheProgramEndsThoughAnotherWindowRefusesToClose) {
  struct TCase {
    const char* name;
    std::function<void()> end;
  };
  const TCase cases[] = {
      {"the user closes the main window", [this] { main_->close(); }},
      {"the program ends itself", [this] { vloop_.Loop().Quit(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    RefusesToClose notice;
    notice.show();
    bool gaveUp = false;
    // Should the loop go on, the test fails instead of hanging.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [&] {
      gaveUp = true;
      QCoreApplication::exit(0);
    });
    main_action_ = [&c, &giveUp] {
      giveUp.start(5000);
      c.end();
    };
    TProgramEntry entry(Windows(mrOk));
    EXPECT_EQ(entry.Run(), TEnd::MainFormClosed);
    EXPECT_FALSE(gaveUp);
    EXPECT_TRUE(main_.isNull());
  }
}

// A main window that closes once it has been painted.
class ClosesOncePainted final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QTimer::singleShot(0, this, [this] { close(); });
  }
};

TEST_F(ProgramEntryTest, TheStartUpStepsAreLoggedAsTheWindowsAppearAndTheWarmUpRunsDuringTheLogin) {
  bool loginShowedDuringWarmUp = false;
  TEntryWindows windows;
  windows.LoginForm = [this] {
    login_ = std::make_unique<QDialog>();
    // A window that is never painted fails the test instead of holding it.
    QTimer::singleShot(20000, login_.get(), [this] { login_->done(mrCancel); });
    return login_.get();
  };
  windows.WarmUp = [&] {
    loginShowedDuringWarmUp = login_->isVisible();
    login_->done(mrOk);
  };
  windows.MainForm = [this] {
    main_ = new ClosesOncePainted();
    return main_.data();
  };
  TProgramEntry entry(windows);
  EXPECT_EQ(entry.Run(), TEnd::MainFormClosed);
  EXPECT_TRUE(loginShowedDuringWarmUp);

  std::vector<std::string> steps;
  int processAgeMs = -1;
  const std::string prefix = "StartUp:TProgramEntry.Run|";
  for (const std::string& line : LogLines()) {
    if (line.rfind(prefix, 0) != 0) continue;
    const std::string rest = line.substr(prefix.size());
    steps.push_back(rest.substr(0, rest.find('|')));
    if (steps.back() == "ProcessStart") processAgeMs = std::stoi(rest.substr(rest.find('|') + 1));
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"ProcessStart", "CheckUpdate", "PrepareWebEngine",
                                             "MainDM", "ShowLogin", "WarmUp", "Login",
                                             "ShowMainForm"}));
  // The test program ran before the entry: its age is counted.
  EXPECT_GT(processAgeMs, 0);
}

TEST_F(ProgramEntryTest, ALoginOnAnotherDeviceEndsTheLoginWindow) {
  // The data server's 294 arrives while the login window shows; the core switches itself off.
  TProgramEntry entry(Windows(mrOk, [] { ClientCore().ProcessCmd(294, TJsonArray::array()); }));
  EXPECT_EQ(entry.Run(), TEnd::LoginNotOk);
  EXPECT_EQ(login_->result(), mrCancel);
  EXPECT_FALSE(ClientCore().Active());
  EXPECT_EQ(main_forms_, 0);
  ASSERT_FALSE(dialogs_->Messages().empty());
}

// A main window that, as the program's, closes on TMsgTerminateApp and counts its close events.
class ClosesOnTerminate final : public QWidget {
 public:
  explicit ClosesOnTerminate(int& closes) : FCloses(closes) {
    FSubscription.Add<TMsgTerminateApp>([this](const TMsgTerminateApp&) { close(); });
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    ++FCloses;
    QWidget::closeEvent(event);
  }

 private:
  int& FCloses;
  platform::TMessageSubscriptions FSubscription;
};

// kill, the desktop session's end or Ctrl+C in the terminal: the program ends as the server's end
// ends it, not cut off by the signal (which would end this test program).
TEST_F(ProgramEntryTest, ATerminationSignalCancelsTheLoginOrClosesTheMainWindowAsTheUserWould) {
  TEntryWindows atLogin;
  atLogin.LoginForm = [this] {
    login_ = std::make_unique<QDialog>();
    QTimer::singleShot(0, login_.get(), [] { raise(SIGTERM); });
    return login_.get();
  };
  {
    TProgramEntry entry(atLogin);
    EXPECT_EQ(entry.Run(), TEnd::LoginNotOk);
  }
  EXPECT_EQ(login_->result(), mrCancel);
  EXPECT_EQ(LogCount("StartUp:TProgramEntry.Run|SIGTERM|the program ends"), 1);

  int closes = 0;
  TEntryWindows atMain = Windows(mrOk);
  atMain.MainForm = [this, &closes] {
    main_ = new ClosesOnTerminate(closes);
    QTimer::singleShot(0, main_.data(), [] { raise(SIGINT); });
    return main_.data();
  };
  {
    TProgramEntry entry(atMain);
    EXPECT_EQ(entry.Run(), TEnd::MainFormClosed);
  }
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(main_.isNull());
  EXPECT_EQ(LogCount("StartUp:TProgramEntry.Run|SIGINT|the program ends"), 1);
}

// ----- Shut-down -----

// A destructor that raises, as a unit's finalization may meet one.
struct ThrowingOnDestruction {
  ~ThrowingOnDestruction() noexcept(false) { throw std::runtime_error("boom"); }
};

TEST_F(ProgramEntryTest, HaltFreesInOrderAndGoesOnAfterAThrowingDestructor) {
  std::vector<std::string> freed;
  platform::Singleton<ThrowingOnDestruction>::Instance();
  TProgramEntry entry(TEntryWindows{});
  entry.SetFinalizeSteps({
      {"A", [&] { freed.push_back("A"); }},
      {"B", [] { platform::Singleton<ThrowingOnDestruction>::Free(); }},
      {"C", [&] { freed.push_back("C"); }},
  });
  bool registryRan = false;
  platform::RegisterFinalizer("last", [&] { registryRan = true; });
  entry.Halt();
  EXPECT_EQ(freed, (std::vector<std::string>{"A", "C"}));
  EXPECT_FALSE(platform::Singleton<ThrowingOnDestruction>::Exists());
  EXPECT_TRUE(Logged("Exception:TProgramEntry.Halt|B|boom"));
  EXPECT_TRUE(registryRan);
}

TEST_F(ProgramEntryTest, AnObjectCreatedDuringHaltIsAFaultThatIsLogged) {
  TProgramEntry entry(TEntryWindows{});
  entry.SetFinalizeSteps({
      {"free", [] { platform::Singleton<TMainDM>::Free(); }},
      {"use after free", [] { MainDM(); }},
  });
  MainDM();
  entry.Halt();
  ASSERT_EQ(platform::CreatedDuringShutdown().size(), 1u);
  EXPECT_TRUE(Logged("ERROR:TProgramEntry.Halt|created during shut-down|"));
}

TEST_F(ProgramEntryTest, HaltFreesTheClientObjectsInTheirOrder) {
  std::vector<std::string> names;
  for (const auto& step : TProgramEntry::DefaultFinalizeSteps()) names.push_back(step.Name);
  const std::vector<std::string> kOrder = {
      "TUpdateClient",     "TUpdateForm",      "TProdDM",
      "TMsgFormCore",      "TMessengerClient", "TPcAdCore",
      "TTradingCore",      "TMessengerMQTTClient", "TClientCore",
      "TJOClientCore",     "TRealtimeCore",    "TMainDM",
      "TClientCoreShared", "TMessengerMsgItemsCore", "TPubSubMsgManEx",
      "TCEFApplicationEx", "TChromiumExList",  "TMQTTClient",
      "TProtoClient"};
  EXPECT_EQ(names, kOrder);

  // A run that reached the login window leaves the core, its transports and the data module.
  TProgramEntry entry(Windows(mrCancel, [] { ClientCore(); }));
  EXPECT_EQ(entry.Run(), TEnd::LoginNotOk);
  ASSERT_TRUE(platform::Singleton<TClientCore>::Exists());
  ASSERT_TRUE(platform::Singleton<TProtoClient>::Exists());
  entry.Halt();
  EXPECT_FALSE(platform::Singleton<TClientCore>::Exists());
  EXPECT_FALSE(platform::Singleton<TProtoClient>::Exists());
  EXPECT_FALSE(platform::Singleton<TMainDM>::Exists());
  EXPECT_FALSE(platform::Singleton<TUpdateClient>::Exists());
  for (const std::string& line : LogLines()) EXPECT_EQ(line.find("Exception:"), std::string::npos) << line;
  EXPECT_TRUE(platform::CreatedDuringShutdown().empty());
}

}  // namespace
