/*
 * Puts separators into digit texts and leaves it to the platform parser to decide whether the date
 * or time exists; a failed parse ends in a fallback value, not in an error.
 */
#include "app/broker/broker_dates.h"

#include <string>

#include "platform/format.h"

namespace OpenApi::Types {

platform::TDateTime LoanDateFromText(std::string_view text) {
  if (text.size() != 8) return 0;
  // "20240315" becomes "2024-03-15".
  const std::string date = std::string(text.substr(0, 4)) + "-" + std::string(text.substr(4, 2)) +
                           "-" + std::string(text.substr(6, 2));
  platform::TDateTime value = 0;
  return platform::TryStrToDateTime(date, value) ? value : 0;
}

platform::TDateTime TimeFromText(std::string_view source) {
  std::string text(source);
  // "93015" becomes "093015" and is then read as 09:30:15.
  if (text.size() == 5) text = "0" + text;
  platform::TDateTime value = 0;
  if (text.size() >= 6) {
    const std::string time = text.substr(0, 2) + ":" + text.substr(2, 2) + ":" + text.substr(4, 2);
    if (platform::TryStrToDateTime(time, value)) return platform::Date() + platform::TimeOf(value);
  }
  return platform::Date() + platform::TimeOf(platform::Now());
}

}  // namespace OpenApi::Types
