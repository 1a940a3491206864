#pragma once
// The log lines of the Kiwoom back end: a text under the tag that selects its log file, or into
// the untagged file and the debug output.

#include <string_view>

#include "app/foundation/my_log.h"

namespace OpenApi::Libs::KH {

inline void Log(std::string_view text, std::string_view tag) {
  MyDebug().DebugOutput(text, false, true, tag);
}

// The untagged log and the debug output.
inline void LogUntagged(std::string_view text) { MyDebug().DebugOutput(text, true); }

// The debug output only, never a file.
inline void Debug(std::string_view text) { MyDebug().DebugOutput(text, false); }

}  // namespace OpenApi::Libs::KH
