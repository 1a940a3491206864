// Datlux: the developer tool of the broker API.
#include <QApplication>

#include "tools/datlux/ui/datlux_app.h"

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  return datlux::CDatluxApp::Run(QApplication::arguments());
}
