#pragma once
// The lines of the output pane: the text stamped with the local date and time of the default
// clock, by line kind.

#include <string>

#include "platform/date_time.h"

namespace datlux {

enum LogLineKind : int { kLogPlain = 0, kLogSystemNotice = 1, kLogError = 2 };

// "[2026-12-16 09:05:07] text", "[시스템 메시지:...] text" or "[오류 메시지:...] text".
std::u16string FormatLogLine(int kind, const std::u16string& text,
                             const platform::DateTimeParts& at);
// The same, stamped now.
std::u16string FormatLogLine(int kind, const std::u16string& text);

// "%02d월 %02d일 %02d:%02d:%02d" of the exit dialog's start and end times.
std::u16string FormatSessionTime(const platform::DateTimeParts& at);

}  // namespace datlux
