#pragma once
// Typed reads of single JSON values with the rules the records' positional forms were written for:
// any scalar converts (a number read as a whole number is cut toward zero, a numeric text is
// parsed, null reads as 0 or empty); an array, an object or a text that is no number raises
// EJsonConvertError. The records' readers let it reach their callers, who catch it.

#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <string>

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
template <JsonValueView V>
std::string JsonToText(const V& value);
template <JsonValueView V>
int32_t JsonToInt(const V& value);
template <JsonValueView V>
int64_t JsonToInt64(const V& value);
template <JsonValueView V>
uint64_t JsonToUInt64(const V& value);
template <JsonValueView V>
double JsonToFloat(const V& value);
template <JsonValueView V>
bool JsonToBool(const V& value);
template <JsonValueView V>
platform::TDateTime JsonToDateTime(const V& value);
