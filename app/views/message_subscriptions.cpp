/*
 * Ends the recorded subscriptions as a group and writes the log line for a handler that threw.
 */
#include "app/views/message_subscriptions.h"

#include <exception>

#include "app/foundation/my_log.h"
#include "platform/exceptions.h"
#include "platform/qt/gui_thread_check.h"

void TMessageSubscriptions::Clear() {
  TAVU_DCHECK_GUI_THREAD();
  auto& manager = platform::TMessageManager::DefaultManager();
  for (const auto& [type, id] : entries_) manager.Unsubscribe(type, id);
  // Emptying the list lets Clear run twice: the destructor's call then finds nothing to
  // unsubscribe.
  entries_.clear();
}

void TMessageSubscriptions::LogFailure(const std::string& where,
                                       std::exception_ptr error) noexcept {
  MyDebug().DebugOutput("%s|Exception=%s", {where, platform::DescribeException(error)}, false, true,
                        "Exception");
}
