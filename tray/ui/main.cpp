// QZATray: the tray companion of the programs that use the broker API.
#include <QApplication>

#include <cstdio>
#include <string>

#include "platform/message_loop.h"
#include "platform/qt/loop_driver.h"
#include "tray/ui/tray_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The window is hidden while the icon stands for it; only the tray itself ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
  platform::MessageLoop loop;
  platform::qt::LoopDriver driver(loop);
  tray::ui::TrayMainWindow window(loop, [] { QCoreApplication::quit(); });
  std::string error;
  if (!window.Start(&error)) {
    std::fprintf(stderr, "QZATray: %s\n", error.c_str());
    return 1;
  }
  return app.exec();
}
