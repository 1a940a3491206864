#pragma once
// The thread check of windows and list views: their operations belong to the thread of the
// QApplication. Like platform/thread_check.h, empty in a release build.

#include "platform/thread_check.h"

namespace platform::thread_check_internal {
// Passes when no QCoreApplication exists: there is no GUI thread to compare with.
void CheckGuiThread(const SourceLocation& where);
}  // namespace platform::thread_check_internal

#if TAVU_THREAD_CHECKS
#define TAVU_DCHECK_GUI_THREAD() \
  ::platform::thread_check_internal::CheckGuiThread(::platform::SourceLocation::current())
#else
#define TAVU_DCHECK_GUI_THREAD() static_cast<void>(0)
#endif
