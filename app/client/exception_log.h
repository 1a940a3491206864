#pragma once
// The exception log lines of the connection clients (folder-internal).

#include <string>
#include <string_view>

#include "app/foundation/my_log.h"

namespace client_detail {

inline constexpr char kExceptionTag[] = "Exception";

// A parse error's message quotes the text it read ("...; last read: '...'"), and a frame may
// carry a password: the quote is cut off.
inline std::string WithoutQuotedInput(std::string_view message) {
  return std::string(message.substr(0, message.find("; last read:")));
}

// "<class>.<where>|<what>" under the tag "Exception", the quote of a parse error cut off.
inline void LogClientException(std::string_view className, std::string_view where,
                               std::string_view what) {
  std::string line(className);
  line += '.';
  line += where;
  line += '|';
  line += WithoutQuotedInput(what);
  MyDebug().DebugOutput(line, false, true, kExceptionTag);
}

}  // namespace client_detail
