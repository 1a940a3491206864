/*
 * Keeps the registered main window in one unowned pointer, with GUI-thread checks in place of a
 * lock.
 */
#include "app/forms/main_window.h"

#include "platform/qt/gui_thread_check.h"

namespace {

IMainWindow* gMainWindow = nullptr;

}  // namespace

IMainWindow* ExistingMainWindow() {
  TAVU_DCHECK_GUI_THREAD();
  return gMainWindow;
}

void SetExistingMainWindow(IMainWindow* window) {
  TAVU_DCHECK_GUI_THREAD();
  gMainWindow = window;
}
