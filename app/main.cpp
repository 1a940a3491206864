// The program Tavu: the application object first, then the platform loop inside its event loop,
// the log, the settings and the window layer's services, then the entry. The exit code is 0 when
// the program ended as the user or the server asked, 1 when it could not start (no update check,
// no login or main window).
#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/brokers/open_api_brokers.h"
#include "app/client/ui/program_entry.h"
#include "app/client/ui/update_form.h"
#include "app/client/update_client.h"
#include "app/forms/chart_page/chart_page_protocol.h"
#include "app/forms/forms_entry.h"
#include "app/forms/login_form_ex.h"
#include "app/forms/main_form.h"
#include "app/forms/tavu_application.h"
#include "app/foundation/my_log.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/sys_utils.h"
#include "app/foundation/ui/my_message_dlg.h"
#include "app/hts/hts_engine.h"
#include "platform/dialogs.h"
#include "platform/message_loop.h"
#include "platform/qt/browser.h"
#include "platform/qt/loop_driver.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/web_view.h"

namespace {

int ExitCode(TProgramEntry::TEnd end) {
  switch (end) {
    case TProgramEntry::TEnd::UpdateNeeded:
    case TProgramEntry::TEnd::LoginNotOk:
    case TProgramEntry::TEnd::MainFormClosed:
      return 0;
    case TProgramEntry::TEnd::UpdateCheckFailed:
    case TProgramEntry::TEnd::BrowserFailed:
    case TProgramEntry::TEnd::NoLoginWindow:
    case TProgramEntry::TEnd::NoMainWindow:
      break;
  }
  return 1;
}

void InstallServices(platform::MessageLoop& loop, std::vector<std::string> params) {
  InstallExceptionLogging();
  MyLogEx();
  MySettings();
  SetMainLoop(&loop);
  OpenApi::Brokers::RegisterBrokerCores();
  Hts::StartEngine(std::move(params));
  InstallKoreanDialogTexts();
  platform::SetDialogs(std::make_shared<platform::qt::QtDialogs>());
  SetWebOpener([](std::string_view url) { return platform::qt::OpenInBrowser(url); });
  TUpdateClient::Instance().SetShowUpdateForm(
      [](const std::string& productName, const std::string& downUrl, const std::string& noticeUrl,
         int64_t updateFileSize) {
        UpdateForm().ShowForm(productName, downUrl, noticeUrl, updateFileSize);
      });
}

// The window layer's login window and main window.
TEntryWindows EntryWindows() {
  TEntryWindows windows;
  windows.LoginForm = [] { return static_cast<QDialog*>(&LoginFormEx()); };
  windows.MainForm = [] {
    ShowMainForm();
    return static_cast<QWidget*>(ExistingMainForm());
  };
  // The order window's chart, made with the main window, is the first page.
  windows.WarmUp = [] { platform::qt::StartWebEngine(); };
  return windows;
}

}  // namespace

int main(int argc, char** argv) {
  // The page engine shares OpenGL contexts with the windows; it must be set before the app.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  TTavuApplication app(argc, argv);
  // An address as the first argument replaces the stock chart pages.
  if (argc > 1) ChartPage::SetCommandLineChartURL(argv[1]);
  int exitCode = 1;
  {
    platform::MessageLoop loop;
    platform::qt::LoopDriver driver(loop);
    InstallServices(loop, std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    TProgramEntry entry(EntryWindows());
    exitCode = ExitCode(entry.Run());
    entry.Halt();
    SetMainLoop(nullptr);
    platform::SetDialogs(nullptr);
  }
  return exitCode;
}
