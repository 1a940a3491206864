#pragma once
// The compiled-in TR tables as constant rows; the library builds its mutable records from them at
// load. Texts are UTF-16 literals with static storage, so records may point at them for good.

#include <cstdint>
#include <span>

namespace codemng {

struct TRRow {
  const char16_t* code;
  const char16_t* group;
  const char16_t* name;
  int32_t shortLimit;
  int32_t minuteLimit;
  int32_t hourLimit;
};

std::span<const TRRow> MainTRRows();             // 315 rows
std::span<const TRRow> OverseasFuturesTRRows();  // 37 rows, served by the global servers only
std::span<const TRRow> GlobalTRRows();           // 4 rows

}  // namespace codemng
