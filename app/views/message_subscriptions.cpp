#include "app/views/message_subscriptions.h"

#include <exception>

#include "app/foundation/my_log.h"

void TMessageSubscriptions::Clear() {
  auto& manager = platform::TMessageManager::DefaultManager();
  for (const auto& [type, id] : entries_) manager.Unsubscribe(type, id);
  entries_.clear();
}

void TMessageSubscriptions::LogFailure(const std::string& where, std::exception_ptr error) noexcept {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    MyDebug().DebugOutput("%s|Exception=%s", {where, e.what()}, false, true, "Exception");
  } catch (...) {
    MyDebug().DebugOutput("%s|Exception=%s", {where, "unknown exception"}, false, true, "Exception");
  }
}
