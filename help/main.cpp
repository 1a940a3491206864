// QZAHelp: the local help page of the broker API in a window of its own.
#include <QApplication>
#include <QMessageBox>

#include "help/help_dialog.h"
#include "platform/files.h"
#include "platform/qt/web_view.h"

int main(int argc, char** argv) {
  // The page engine shares OpenGL contexts with the windows; it must be set before the app.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  if (const std::string problem = platform::qt::PrepareWebEngine(); !problem.empty()) {
    QMessageBox::critical(nullptr, QStringLiteral("QZAHelp"), QString::fromStdString(problem));
    return 1;
  }
  qzahelp::CQZAHelpDlg window(platform::ProgramFolder());
  window.show();
  return app.exec();
}
