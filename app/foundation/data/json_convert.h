#pragma once
// Typed reads of single JSON values with the rules the records' positional forms were written for:
// any scalar converts (a number read as a whole number is cut toward zero, a numeric text is
// parsed, null reads as 0 or empty); an array, an object or a text that is no number raises
// EJsonConvertError. The records' readers let it reach their callers, who catch it.

#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/foundation/data/flat_element.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"

class EJsonConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text as written; a number in its shortest decimal form; a Boolean as "true" or "false".
std::string JsonToText(const TJsonBaseObject& value);
// A whole number; wider values keep their low 32 bits.
int32_t JsonToInt(const TJsonBaseObject& value);
int64_t JsonToInt64(const TJsonBaseObject& value);
uint64_t JsonToUInt64(const TJsonBaseObject& value);
double JsonToFloat(const TJsonBaseObject& value);
// A Boolean; a number or numeric text is true when non-zero; the texts "true" and "false" in any
// case; an empty text is false.
bool JsonToBool(const TJsonBaseObject& value);
// A number is the date-time value itself; a text is ISO 8601, a time with a zone designator
// converted to local time.
platform::TDateTime JsonToDateTime(const TJsonBaseObject& value);

// The same reads of a value of a streamed list file's element (flat_element.h) or of a received
// frame (frame_value.h).
namespace Data::Types {
class TFrameValue;
}
template <class V>
concept JsonValueView =
    std::same_as<V, Data::Types::TFlatValue> || std::same_as<V, Data::Types::TFrameValue>;
namespace json_convert_detail {

// Every kind, out of line.
template <JsonValueView V>
std::string ViewToText(const V& value);
template <JsonValueView V>
int64_t ViewToInt64(const V& value);
template <JsonValueView V>
uint64_t ViewToUInt64(const V& value);
template <JsonValueView V>
double ViewToFloat(const V& value);
template <JsonValueView V>
bool ViewToBool(const V& value);
template <JsonValueView V>
platform::TDateTime ViewToDateTime(const V& value);

}  // namespace json_convert_detail

// The views' common kinds are read in place: the positional readers convert every field so.
template <JsonValueView V>
std::string JsonToText(const V& value) {
  if (value.Kind() == Data::Types::TFlatKind::String) return std::string(value.Text());
  return json_convert_detail::ViewToText(value);
}
template <JsonValueView V>
int64_t JsonToInt64(const V& value) {
  switch (value.Kind()) {
    case Data::Types::TFlatKind::Integer: return value.Integer();
    case Data::Types::TFlatKind::Unsigned: return static_cast<int64_t>(value.Unsigned());
    default: return json_convert_detail::ViewToInt64(value);
  }
}
template <JsonValueView V>
int32_t JsonToInt(const V& value) {
  return static_cast<int32_t>(JsonToInt64(value));
}
template <JsonValueView V>
uint64_t JsonToUInt64(const V& value) {
  switch (value.Kind()) {
    case Data::Types::TFlatKind::Integer: return static_cast<uint64_t>(value.Integer());
    case Data::Types::TFlatKind::Unsigned: return value.Unsigned();
    default: return json_convert_detail::ViewToUInt64(value);
  }
}
template <JsonValueView V>
double JsonToFloat(const V& value) {
  switch (value.Kind()) {
    case Data::Types::TFlatKind::Integer: return static_cast<double>(value.Integer());
    case Data::Types::TFlatKind::Unsigned: return static_cast<double>(value.Unsigned());
    case Data::Types::TFlatKind::Float: return value.Float();
    default: return json_convert_detail::ViewToFloat(value);
  }
}
template <JsonValueView V>
bool JsonToBool(const V& value) {
  return json_convert_detail::ViewToBool(value);
}
template <JsonValueView V>
platform::TDateTime JsonToDateTime(const V& value) {
  switch (value.Kind()) {
    case Data::Types::TFlatKind::Integer: return static_cast<double>(value.Integer());
    case Data::Types::TFlatKind::Unsigned: return static_cast<double>(value.Unsigned());
    case Data::Types::TFlatKind::Float: return value.Float();
    default: return json_convert_detail::ViewToDateTime(value);
  }
}
