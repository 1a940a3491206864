#pragma once
// Reading and writing helpers of the positional arrays, shared by the record sources of this
// folder only (it includes the JSON library; never include it from a public header).

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "app/foundation/data/flat_element.h"
#include "app/foundation/data/json_convert.h"
#include "app/foundation/json_types.h"
#include "app/foundation/json_util.h"
#include "platform/date_time.h"

namespace Data::Types::positional {

// Elements of an array; 0 for a value that is no array.
inline size_t Count(const TJsonArray& ja) { return ja.is_array() ? ja.size() : 0; }

// A writer's target: null becomes an empty array; false for anything else that is no array.
inline bool ArrayTarget(TJsonArray& ja) {
  if (ja.is_null()) ja = TJsonArray::array();
  return ja.is_array();
}

inline std::string Text(const TJsonArray& ja, size_t i) { return JsonToText(ja[i]); }
inline int32_t Int(const TJsonArray& ja, size_t i) { return JsonToInt(ja[i]); }
// A whole number for a 64-bit or floating field.
inline int64_t Whole(const TJsonArray& ja, size_t i) { return JsonToInt64(ja[i]); }
inline uint64_t UInt64(const TJsonArray& ja, size_t i) { return JsonToUInt64(ja[i]); }
inline double Float(const TJsonArray& ja, size_t i) { return JsonToFloat(ja[i]); }
inline platform::TDateTime DateTime(const TJsonArray& ja, size_t i) {
  return JsonToDateTime(ja[i]);
}
inline bool Bool(const TJsonArray& ja, size_t i) { return JsonToBool(ja[i]); }
// Day seconds are unsigned 32-bit; the low 32 bits of the number carry them.
inline uint32_t DayU(const TJsonArray& ja, size_t i) {
  return static_cast<uint32_t>(JsonToInt(ja[i]));
}

// A nested positional array: the element itself when it is an array or null (null reads as no
// array); anything else raises.
inline const TJsonArray& Nested(const TJsonArray& ja, size_t i) {
  const TJsonArray& element = ja[i];
  if (!element.is_array() && !element.is_null()) {
    throw EJsonConvertError("Invalid JSON cast of " + std::string(element.type_name()) +
                            " to array");
  }
  return element;
}

// The same reads of an element streamed from a list file (flat_element.h).
inline size_t Count(const TFlatValue& ja) { return ja.size(); }
inline std::string Text(const TFlatValue& ja, size_t i) { return JsonToText(ja[i]); }
inline int32_t Int(const TFlatValue& ja, size_t i) { return JsonToInt(ja[i]); }
inline int64_t Whole(const TFlatValue& ja, size_t i) { return JsonToInt64(ja[i]); }
inline uint64_t UInt64(const TFlatValue& ja, size_t i) { return JsonToUInt64(ja[i]); }
inline double Float(const TFlatValue& ja, size_t i) { return JsonToFloat(ja[i]); }
inline platform::TDateTime DateTime(const TFlatValue& ja, size_t i) {
  return JsonToDateTime(ja[i]);
}
inline bool Bool(const TFlatValue& ja, size_t i) { return JsonToBool(ja[i]); }
inline uint32_t DayU(const TFlatValue& ja, size_t i) {
  return static_cast<uint32_t>(JsonToInt(ja[i]));
}
inline TFlatValue Nested(const TFlatValue& ja, size_t i) {
  const TFlatValue element = ja[i];
  if (!element.is_array() && !element.is_null()) {
    throw EJsonConvertError("Invalid JSON cast of " + std::string(element.type_name()) +
                            " to array");
  }
  return element;
}

inline int BoolToInt(bool value) { return value ? 1 : 0; }

inline std::string Compact(const TJsonArray& ja) { return TJsonUtil::ToText(ja); }

}  // namespace Data::Types::positional
