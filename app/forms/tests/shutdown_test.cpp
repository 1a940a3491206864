// The program's own ends, each from its real trigger, through the entry with the real main
// window against the loopback application server: the main window goes first (its position and
// the settings saved, the logout sent on the live connection), and nothing is created again
// once the shut-down has begun.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/broker/quorel/engine/quorel_api.h"
#include "app/broker/quorel/quorel_lib.h"
#include "app/brokers/kiwoom/kh_lib.h"
#include "app/client/client_core.h"
#include "app/client/proto_client.h"
#include "app/client/server_settings.h"
#include "app/client/ui/program_entry.h"
#include "app/client/update_client.h"
#include "app/forms/forms_entry.h"
#include "app/forms/main_form.h"
#include "app/forms/tests/forms_test_app.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/ui/dialog_texts.h"
#include "platform/date_time.h"
#include "platform/dialogs.h"
#include "platform/message_windows.h"
#include "platform/qt/loop_driver.h"
#include "platform/shutdown.h"
#include "platform/singletons.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/peers/loopback_http_server.h"
#include "testing/run_until.h"

namespace {

using namespace std::chrono_literals;
using tavu_testing::LoopbackAppServer;
using tavu_testing::LoopbackHttpServer;

constexpr char kLogoutPrefix[] = "[354,";
// The broker control's update prompt, as its updater shows it.
constexpr char kKiwoomUpdateNotice[] =
    "버전처리를 받으시려면 현재 실행 중인\nOpenAPI OCX를 탑재한 프로그램을 종료하신 후 \n"
    "확인버튼을 눌러주시기 바랍니다.\n그대로 진행시 버전처리가 정상적으로 실행되지 않습니다.";

class ShutdownTest : public forms_test::FormsTest {
 public:
  using forms_test::FormsTest::loop_;

  ShutdownTest() {
    dialogs_ = std::make_shared<platform::HeadlessDialogs>();
    platform::SetDialogs(dialogs_);
    Serve("/_TAVU/timestamp", "135791357913");
    Serve("/_TAVU/UpdateHttpService.CheckUpdate2", R"({"result":[false,"","","{}"]})");
  }
  ~ShutdownTest() override { platform::SetDialogs(nullptr); }

  // Every run starts without process-wide objects: the servers are set again each time.
  void Configure() {
    TServerSettings& settings = ServerSettings();
    settings.Host = "127.0.0.1";
    settings.HttpPort = static_cast<uint16_t>(http_.Port());
    settings.DataWebSocketPort = server_.Port();
    settings.MemberWebSocketPort = server_.MemberPort();
    TUpdateClient::Instance().SetTimeoutMs(2000);
  }

  // Schedules notice a jump of the wall clock at their next wake-up, not at once.
  void AdvanceUntilTheEnd(std::chrono::seconds limit) {
    for (std::chrono::seconds waited{0}; waited < limit && !loop_.Loop().QuitRequested();
         waited += 1s) {
      loop_.Advance(1s);
    }
  }

  void Serve(const std::string& path, std::string body) {
    LoopbackHttpServer::TReply reply;
    reply.Body = std::move(body);
    reply.ContentType = "application/json; charset=UTF-8";
    http_.SetReply(path, reply);
  }

  bool LoggedOut() const {
    for (const std::string& frame : server_.Frames()) {
      if (frame.rfind(kLogoutPrefix, 0) == 0) return true;
    }
    return false;
  }

  // The entry with a login window that says OK and the real main window; `end` runs once the
  // main window shows and the data websocket is connected, and ends the program its own way.
  void RunUntilTheProgramEndsItself(const std::function<void()>& end) {
    TEntryWindows windows;
    windows.LoginForm = [this]() -> QDialog* {
      login_ = new QDialog();
      QTimer::singleShot(0, login_.data(), [this] { login_->done(mrOk); });
      return login_.data();
    };
    windows.MainForm = [this, end]() -> QWidget* {
      ShowMainForm();
      QTimer::singleShot(0, ExistingMainForm(), [this, end] {
        connected_ = tavu_testing::RunUntil(loop_.Loop(), [] { return ProtoClient().IsConnected(); });
        if (connected_) end();
        // A program that did not end by itself is closed, so that the test ends.
        if (!loop_.Loop().QuitRequested()) ExistingMainForm()->close();
      });
      return ExistingMainForm();
    };
    TProgramEntry entry(windows);
    EXPECT_EQ(entry.Run(), TProgramEntry::TEnd::MainFormClosed);
    ASSERT_TRUE(connected_);
    ended_itself_ = loop_.Loop().QuitRequested();
    main_form_gone_before_halt_ = ExistingMainForm() == nullptr;
    delete login_.data();
    entry.Halt();
  }

  LoopbackHttpServer http_;
  LoopbackAppServer server_;
  platform::qt::LoopDriver driver_{loop_.Loop()};
  std::shared_ptr<platform::HeadlessDialogs> dialogs_;
  QPointer<QDialog> login_;
  bool connected_ = false;
  bool ended_itself_ = false;
  bool main_form_gone_before_halt_ = false;
};

TEST_F(ShutdownTest, EveryEndOfTheProgramsOwnGoesTheWayOfTheUsersClose) {
  struct Case {
    const char* name;
    std::function<void(ShutdownTest&)> end;
    bool logoutReachesTheServer;  // false: the data websocket is gone
  };
  const std::vector<Case> kCases = {
      {"midnight",
       [](ShutdownTest& t) {
         t.loop_.Clock().SetSystemTime(platform::DateTimeToSystemTime(platform::Date() + 1) - 2s);
         t.AdvanceUntilTheEnd(120s);
       },
       true},
      {"the date changed",
       [](ShutdownTest& t) {
         // Back by a day: no midnight passes, but the day is no longer the core's.
         t.loop_.Clock().SetSystemTime(t.loop_.Clock().SystemNow() - 24h);
         t.AdvanceUntilTheEnd(120s);
       },
       true},
      {"300 s without the data websocket",
       [](ShutdownTest& t) {
         t.server_.SetRefuseNew(true);
         t.server_.DropConnections();
         ASSERT_TRUE(tavu_testing::RunUntil(t.loop_.Loop(),
                                            [] { return !ProtoClient().IsConnected(); }));
         t.loop_.Advance(300s);
       },
       false},
      {"the server's terminate",
       [](ShutdownTest& t) {
         t.server_.SendPublish("SYS", 260, R"(["서버 점검으로 종료합니다."])");
         ASSERT_TRUE(tavu_testing::RunUntil(t.loop_.Loop(),
                                            [&] { return t.loop_.Loop().QuitRequested(); }));
       },
       true},
      {"the broker's restart",
       [](ShutdownTest&) {
         // The last step of the broker's restart: its library closes the session's window.
         platform::SendMessage(OpenApi::Libs::Quorel::Lib::QuorelLib().Handle(),
                               OpenApi::Libs::Quorel::Dll::Api::WMU_MY_CLOSE, 0, 0);
       },
       true},
      {"the broker's update prompt",
       [](ShutdownTest& t) {
         using OpenApi::Libs::KH::Lib::TKHOpenApiLib;
         TKHOpenApiLib::Instance();
         platform::HWND prompt = platform::AllocateHWnd(
             [](platform::WindowMessage&) {}, TKHOpenApiLib::kUpdateDialogClass,
             TKHOpenApiLib::kUpdateDialogCaption);
         platform::HWND notice =
             platform::AllocateHWnd([](platform::WindowMessage&) {}, "Static", kKiwoomUpdateNotice);
         platform::SetParent(notice, prompt);
         t.loop_.Advance(std::chrono::milliseconds(TKHOpenApiLib::kUpdateCheckMs));
         t.loop_.RunPending();
         platform::DeallocateHWnd(notice);
         platform::DeallocateHWnd(prompt);
       },
       true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server_.SetRefuseNew(false);
    server_.ClearFrames();
    connected_ = ended_itself_ = main_form_gone_before_halt_ = false;
    Configure();

    RunUntilTheProgramEndsItself([&] { c.end(*this); });
    EXPECT_TRUE(ended_itself_);
    EXPECT_TRUE(main_form_gone_before_halt_);
    EXPECT_EQ(platform::CreatedDuringShutdown(), std::vector<std::string>{});
    if (c.logoutReachesTheServer) {
      EXPECT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [this] { return LoggedOut(); }));
    }
    TMySettings reread;
    EXPECT_TRUE(reread.FormsJO()->contains(TMainForm::kFormName));
    platform::ResetForTesting();
  }
}

}  // namespace
