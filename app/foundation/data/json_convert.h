#pragma once
// Typed reads of single JSON values with the rules the records' positional forms were written for:
// any scalar converts (a number read as a whole number is cut toward zero, a numeric text is
// parsed, null reads as 0 or empty); an array, an object or a text that is no number raises
// EJsonConvertError. The records' readers let it reach their callers, who catch it.

#include <cmath>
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

// The same reads of a value of a streamed list file's element (flat_element.h), of a received
// frame (frame_value.h) or of a stock of the master file (stock_master_file.h).
namespace Data::Types {
class TFrameValue;
class TMasterValue;
}
template <class V>
concept JsonValueView = std::same_as<V, Data::Types::TFlatValue> ||
                        std::same_as<V, Data::Types::TFrameValue> ||
                        std::same_as<V, Data::Types::TMasterValue>;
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

// The floating values that read as whole numbers; others (and NaN) raise.
inline constexpr double kWholeRange = 9.2e18;

// A view's kind and its number or text, read once (where the view can, at one look).
using TViewScalar = Data::Types::TFlatScalar;
template <JsonValueView V>
[[gnu::always_inline]] inline TViewScalar ScalarOfView(const V& value) {
  if constexpr (requires { value.Scalar(); }) {
    return value.Scalar();
  } else {
    return {value.Kind(), value.Boolean(), value.Integer(), value.Unsigned(), value.Float(),
            value.Text()};
  }
}

}  // namespace json_convert_detail

// The views' common kinds are read in place, inline: the positional readers convert every field
// so.
template <JsonValueView V>
[[gnu::always_inline]] inline std::string JsonToText(const V& value) {
  const json_convert_detail::TViewScalar s = json_convert_detail::ScalarOfView(value);
  if (s.kind == Data::Types::TFlatKind::String) return std::string(s.text);
  return json_convert_detail::ViewToText(value);
}
template <JsonValueView V>
[[gnu::always_inline]] inline int64_t JsonToInt64(const V& value) {
  const json_convert_detail::TViewScalar s = json_convert_detail::ScalarOfView(value);
  switch (s.kind) {
    case Data::Types::TFlatKind::Integer: return s.integer;
    case Data::Types::TFlatKind::Unsigned: return static_cast<int64_t>(s.unsigned_);
    case Data::Types::TFlatKind::Float:
      // Cut toward zero; out of range the reading out of line raises.
      if (std::fabs(s.real) < json_convert_detail::kWholeRange) {
        return static_cast<int64_t>(std::trunc(s.real));
      }
      return json_convert_detail::ViewToInt64(value);
    default: return json_convert_detail::ViewToInt64(value);
  }
}
template <JsonValueView V>
[[gnu::always_inline]] inline int32_t JsonToInt(const V& value) {
  return static_cast<int32_t>(JsonToInt64(value));
}
template <JsonValueView V>
[[gnu::always_inline]] inline uint64_t JsonToUInt64(const V& value) {
  const json_convert_detail::TViewScalar s = json_convert_detail::ScalarOfView(value);
  switch (s.kind) {
    case Data::Types::TFlatKind::Integer: return static_cast<uint64_t>(s.integer);
    case Data::Types::TFlatKind::Unsigned: return s.unsigned_;
    default: return json_convert_detail::ViewToUInt64(value);
  }
}
template <JsonValueView V>
[[gnu::always_inline]] inline double JsonToFloat(const V& value) {
  const json_convert_detail::TViewScalar s = json_convert_detail::ScalarOfView(value);
  switch (s.kind) {
    case Data::Types::TFlatKind::Integer: return static_cast<double>(s.integer);
    case Data::Types::TFlatKind::Unsigned: return static_cast<double>(s.unsigned_);
    case Data::Types::TFlatKind::Float: return s.real;
    default: return json_convert_detail::ViewToFloat(value);
  }
}
template <JsonValueView V>
[[gnu::always_inline]] inline bool JsonToBool(const V& value) {
  const json_convert_detail::TViewScalar s = json_convert_detail::ScalarOfView(value);
  switch (s.kind) {
    case Data::Types::TFlatKind::Boolean: return s.boolean;
    case Data::Types::TFlatKind::Integer: return s.integer != 0;
    case Data::Types::TFlatKind::Unsigned: return s.unsigned_ != 0;
    case Data::Types::TFlatKind::Float: return s.real != 0;
    default: return json_convert_detail::ViewToBool(value);
  }
}
template <JsonValueView V>
[[gnu::always_inline]] inline platform::TDateTime JsonToDateTime(const V& value) {
  const json_convert_detail::TViewScalar s = json_convert_detail::ScalarOfView(value);
  switch (s.kind) {
    case Data::Types::TFlatKind::Integer: return static_cast<double>(s.integer);
    case Data::Types::TFlatKind::Unsigned: return static_cast<double>(s.unsigned_);
    case Data::Types::TFlatKind::Float: return s.real;
    default: return json_convert_detail::ViewToDateTime(value);
  }
}
