/*
 * Compares the calling thread with the one the QCoreApplication lives in and hands a mismatch to
 * ThreadCheckFailed with the caller's source location.
 */
#include "platform/qt/gui_thread_check.h"

#include <QCoreApplication>
#include <QThread>

namespace platform::thread_check_internal {

void CheckGuiThread(const SourceLocation& where) {
  const QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() != app->thread()) {
    ThreadCheckFailed("called off the GUI thread", where);
  }
}

}  // namespace platform::thread_check_internal
