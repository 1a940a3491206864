#pragma once
// Reading and writing helpers of the positional arrays, shared by the record sources of this
// folder only (it includes the JSON library; never include it from a public header).

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/foundation/data/flat_element.h"
#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/stock_master_file.h"
#include "app/foundation/json_types.h"
#include "app/foundation/json_util.h"
#include "platform/date_time.h"

namespace Data::Types::positional {

// Elements of an array; 0 for a value that is no array.
template <class JA>
[[gnu::always_inline]] inline size_t Count(const JA& ja) {
  return ja.is_array() ? ja.size() : 0;
}

// A writer's target: null becomes an empty array; false for anything else that is no array.
inline bool ArrayTarget(TJsonArray& ja) {
  if (ja.is_null()) ja = TJsonArray::array();
  return ja.is_array();
}

// The element reads, inline: every field of a record is read through one. Each takes a
// document's array, an element streamed from a list file (flat_element.h) or a stock of the
// master file (stock_master_file.h), as Count and Nested do.
template <class JA>
[[gnu::always_inline]] inline std::string Text(const JA& ja, size_t i) {
  return JsonToText(ja[i]);
}
// A text of a view goes into the member's own buffer: a record read again and again (the frame
// road's) keeps its capacity.
template <class V>
void AssignText(std::string& member, const V& value) {
  if constexpr (requires(std::string_view text) { value.TryText(text); }) {
    if (std::string_view text; value.TryText(text)) {
      member.clear();
      member.append(text);
      return;
    }
  } else if constexpr (JsonValueView<V>) {
    if (value.Kind() == TFlatKind::String) {
      member.clear();
      member.append(value.Text());
      return;
    }
  }
  member = JsonToText(value);
}
// Text(ja, i) into `to`, in the room it has.
template <class JA>
[[gnu::always_inline]] inline void ReadText(std::string& to, const JA& ja, size_t i) {
  AssignText(to, ja[i]);
}
template <class JA>
[[gnu::always_inline]] inline int32_t Int(const JA& ja, size_t i) {
  return JsonToInt(ja[i]);
}
// A whole number for a 64-bit or floating field.
template <class JA>
[[gnu::always_inline]] inline int64_t Whole(const JA& ja, size_t i) {
  return JsonToInt64(ja[i]);
}
template <class JA>
[[gnu::always_inline]] inline uint64_t UInt64(const JA& ja, size_t i) {
  return JsonToUInt64(ja[i]);
}
template <class JA>
[[gnu::always_inline]] inline double Float(const JA& ja, size_t i) {
  return JsonToFloat(ja[i]);
}
template <class JA>
[[gnu::always_inline]] inline platform::TDateTime DateTime(const JA& ja, size_t i) {
  return JsonToDateTime(ja[i]);
}
template <class JA>
[[gnu::always_inline]] inline bool Bool(const JA& ja, size_t i) {
  return JsonToBool(ja[i]);
}
// Day seconds are unsigned 32-bit; the low 32 bits of the number carry them.
template <class JA>
[[gnu::always_inline]] inline uint32_t DayU(const JA& ja, size_t i) {
  return static_cast<uint32_t>(JsonToInt(ja[i]));
}

// A nested positional array: the element itself when it is an array or null (null reads as no
// array); anything else raises. A reference into a document, a view of a streamed element.
template <class JA>
[[gnu::always_inline]] inline auto Nested(const JA& ja, size_t i) -> decltype(ja[i]) {
  decltype(ja[i]) element = ja[i];
  if (!element.is_array() && !element.is_null()) {
    throw EJsonConvertError("Invalid JSON cast of " + std::string(element.type_name()) +
                            " to array");
  }
  return element;
}

inline int BoolToInt(bool value) { return value ? 1 : 0; }

inline std::string Compact(const TJsonArray& ja) { return TJsonUtil::ToText(ja); }

}  // namespace Data::Types::positional
