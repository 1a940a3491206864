// Tablepeek: reads the TR definitions below ./qry and writes their documents and request classes
// into ./_dev.
#include <memory>

#include <QApplication>

#include "platform/qt/qt_dialogs.h"
#include "platform/singletons.h"
#include "tools/tablepeek/ui/main_form.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  platform::SetDialogs(std::make_shared<platform::qt::QtDialogs>());
  int result = 0;
  {
    Tablepeek::Forms::Main::TForm1 form;
    form.show();
    result = QApplication::exec();
  }
  platform::FinalizeSingletons();
  platform::SetDialogs(nullptr);
  return result;
}
