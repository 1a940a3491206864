/*
 * Formats the time stamps as UTF-8 with fmt and converts them to UTF-16 at the end. The line's
 * text is appended after the formatting, so braces in it stay as they are.
 */
#include "tools/datlux/core/log_line.h"

#include <fmt/format.h>

#include "platform/text.h"

namespace datlux {

std::u16string FormatLogLine(int kind, const std::u16string& text,
                             const platform::DateTimeParts& at) {
  // A kind other than these two gets no prefix, so an unknown one looks like a plain line.
  const char* prefix = kind == kLogSystemNotice ? "시스템 메시지:" : kind == kLogError ? "오류 메시지:" : "";
  const std::string stamp = fmt::format("[{}{}-{:02}-{:02} {:02}:{:02}:{:02}] ", prefix, at.year,
                                        at.month, at.day, at.hour, at.minute, at.second);
  return platform::Utf8ToUtf16(stamp) + text;
}

std::u16string FormatLogLine(int kind, const std::u16string& text) {
  return FormatLogLine(kind, text, platform::DecodeDateTime(platform::Now()));
}

std::u16string FormatSessionTime(const platform::DateTimeParts& at) {
  return platform::Utf8ToUtf16(fmt::format("{:02}월 {:02}일 {:02}:{:02}:{:02}", at.month, at.day,
                                           at.hour, at.minute, at.second));
}

}  // namespace datlux
