#pragma once
// The dates and times the broker controls give as texts, read the same way by every back end.
// Plain functions; any thread.

#include <string_view>

#include "platform/date_time.h"

namespace OpenApi::Types {

// "YYYYMMDD" as a date; 0 for any other length or an unreadable text.
platform::TDateTime LoanDateFromText(std::string_view text);
// Today plus "HHMMSS" (five digits get a leading "0", characters after the sixth are ignored);
// plus the current time when unreadable.
platform::TDateTime TimeFromText(std::string_view text);

}  // namespace OpenApi::Types
