#pragma once
// CDatluxApp: the tool's start-up. The login dialog first; a restart announced during the login
// restarts through the sync program; otherwise the main window opens with one document (the file
// named on the command line, or the help page) and runs until it is closed.

#include <QString>
#include <QStringList>
#include <functional>

#include "com/binding/quorel_api_dll.h"

namespace datlux {

class CDatluxApp {
 public:
  // Runs the tool inside the running QApplication; the result is the program's exit code.
  static int Run(const QStringList& arguments);
  // After a restart notice during the login: tells the user, then uninitialises the API and
  // starts the sync program for this program (through `starter` when given).
  static void Restart(const quorelcom::ProgramStarter& starter = {});
};

}  // namespace datlux
