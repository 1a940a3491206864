#pragma once
// The log lines of the Quorel back end, shared by the files of the library binding and of the
// broker core: a text under the tag that selects its log file.

#include <string_view>

#include "app/foundation/my_log.h"

namespace OpenApi::Libs::Quorel::Lib {

inline constexpr std::string_view kTagQuorel = "쿠오렐";

inline void Log(std::string_view tag, std::string_view text) {
  MyDebug().DebugOutput(text, false, true, tag);
}

}  // namespace OpenApi::Libs::Quorel::Lib

namespace OpenApi::Core::Libs::Quorel {

inline void Log(std::string_view text, std::string_view tag) {
  MyDebug().DebugOutput(text, false, true, tag);
}

inline void Debug(std::string_view text) { MyDebug().DebugOutput(text, false); }

}  // namespace OpenApi::Core::Libs::Quorel
