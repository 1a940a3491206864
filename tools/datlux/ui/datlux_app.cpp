/*
 * Starts the tool: it sets up the message loop and the dialogs, shows the login, and then either
 * restarts the program or opens the main window and enters the Qt event loop. The order matters,
 * as the message boxes go through the dialogs set at the beginning and the main window takes the
 * server flags from the finished login.
 */
#include "tools/datlux/ui/datlux_app.h"

#include <QApplication>
#include <QDialog>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_loop.h"
#include "platform/qt/loop_driver.h"
#include "platform/qt/web_view.h"
#include "platform/qt/qt_dialogs.h"
#include "tools/datlux/core/settings.h"
#include "tools/datlux/ui/api.h"
#include "tools/datlux/ui/login_dlg.h"
#include "tools/datlux/ui/main_frame.h"

namespace datlux {

void CDatluxApp::Restart(const quorelcom::ProgramStarter& starter) {
  platform::MessageBoxRequest request;
  request.text = "재실행이 필요한 파일이 업데이트되어 닷럭스(Datlux)를 재실행합니다.";
  request.caption = "Datlux";
  platform::Dialogs().ShowMessage(request);
  TheApiDll().ReStart(starter);
}

int CDatluxApp::Run(const QStringList& arguments) {
  QCoreApplication::setOrganizationName("Quorel");
  QCoreApplication::setApplicationName("Datlux");
  // Both are locals that live until exec returns; the driver refers to the loop, so it is declared
  // after it and destroyed before it.
  platform::MessageLoop loop;
  platform::qt::LoopDriver driver(loop);
  platform::SetDialogs(std::make_shared<platform::qt::QtDialogs>());

  // The help pages need the page engine: a reason it cannot start is told before anything else.
  if (const std::string problem = platform::qt::PrepareWebEngine(); !problem.empty()) {
    platform::MessageBoxRequest request;
    request.text = problem;
    request.caption = "Datlux";
    platform::Dialogs().ShowMessage(request);
    return 1;
  }
  const std::filesystem::path folder = platform::ProgramFolder();
  CLoginDlg login(LoadSettings(folder / kSettingsFile));
  // A dismissed login is a normal end with code 0, unlike the page engine failure above.
  if (login.exec() != QDialog::Accepted) return 0;
  if (login.RestartMark()) {
    Restart();
    return 0;
  }

  CMainFrame frame(QString::fromStdString(folder.string()), login.ServerFlags());
  if (arguments.size() > 1) {
    frame.OpenDocumentFile(arguments.at(1));
  } else {
    frame.OnFileNew();
  }
  frame.showMaximized();
  return QApplication::exec();
}

}  // namespace datlux
