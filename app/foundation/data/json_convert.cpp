/*
 * Converts JSON values and positional views to text, whole numbers, floats, Booleans and
 * date-times under one set of rules. Each public reader first reduces its input to a Scalar, then
 * one ScalarTo function for the target type decides by the Scalar's kind, so a document and a view
 * holding the same value convert alike. Null gives the target's empty value: zero, false or empty
 * text. Arrays, objects and text that does not parse for the target raise EJsonConvertError, which
 * names the source type and the target.
 */
#include "app/foundation/data/json_convert.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>

#include "app/foundation/data/flat_element.h"
#include "app/foundation/data/frame_value.h"
#include "app/foundation/data/stock_master_file.h"
#include "platform/format.h"
#include "platform/text.h"

namespace {

using Data::Types::TFlatKind;
using Data::Types::TFlatValue;
using value_t = nlohmann::ordered_json::value_t;

// One value of either form the readers take, a JSON document or a flat element's view, as the
// conversions see it.
struct Scalar : Data::Types::TFlatScalar {
  // Serves the message of CastFailed alone; the conversions decide by kind.
  const char* type_name = "null";
};

Scalar ScalarOf(const TJsonBaseObject& value) {
  Scalar s;
  s.type_name = value.type_name();
  // The library's parser stores a whole number without a minus sign as unsigned and a negative one
  // as integer, so 5 and -5 arrive here by different cases.
  switch (value.type()) {
    case value_t::null: s.kind = TFlatKind::Null; break;
    case value_t::boolean:
      s.kind = TFlatKind::Boolean;
      s.boolean = value.get<bool>();
      break;
    case value_t::number_integer:
      s.kind = TFlatKind::Integer;
      s.integer = value.get<int64_t>();
      break;
    case value_t::number_unsigned:
      s.kind = TFlatKind::Unsigned;
      s.unsigned_ = value.get<uint64_t>();
      break;
    case value_t::number_float:
      s.kind = TFlatKind::Float;
      s.real = value.get<double>();
      break;
    case value_t::string:
      s.kind = TFlatKind::String;
      // get_ref reaches the string inside the document without building a temporary copy.
      s.text = value.get_ref<const std::string&>();
      break;
    case value_t::array: s.kind = TFlatKind::Array; break;
    // Such a value fails every conversion, yet the error still gives its real type, since
    // type_name was taken from the value itself.
    default: s.kind = TFlatKind::Object; break;  // objects, and what no positional form holds
  }
  return s;
}

Scalar ScalarOf(const Data::Types::TFrameValue& value) {
  Scalar s;
  // The frame value hands over its whole scalar at once. Assigning through the base reference
  // fills just that part, so type_name is set separately from the kind.
  static_cast<Data::Types::TFlatScalar&>(s) = value.Scalar();
  s.type_name = Data::Types::FlatKindName(s.kind);
  return s;
}

// The views that answer each kind's value on its own.
template <class V>
Scalar ScalarOfParts(const V& value) {
  Scalar s;
  s.kind = value.Kind();
  s.type_name = value.type_name();
  // Asks the view only for the value that matches its kind. Null, arrays and objects carry nothing
  // beyond the kind.
  switch (s.kind) {
    case TFlatKind::Boolean: s.boolean = value.Boolean(); break;
    case TFlatKind::Integer: s.integer = value.Integer(); break;
    case TFlatKind::Unsigned: s.unsigned_ = value.Unsigned(); break;
    case TFlatKind::Float: s.real = value.Float(); break;
    case TFlatKind::String: s.text = value.Text(); break;
    default: break;
  }
  return s;
}

Scalar ScalarOf(const TFlatValue& value) { return ScalarOfParts(value); }
Scalar ScalarOf(const Data::Types::TMasterValue& value) { return ScalarOfParts(value); }

// Being noreturn, it can end the default branch of a conversion that must otherwise return a
// value.
[[noreturn]] void CastFailed(const Scalar& value, std::string_view to) {
  throw EJsonConvertError("Invalid JSON cast of " + std::string(value.type_name) + " to " +
                          std::string(to));
}

// The caller must have checked that the kind is numeric, because other kinds fall through to real.
// Whole numbers beyond 2^53 may lose their lowest digits in a double.
double NumberOf(const Scalar& value) {
  switch (value.kind) {
    case TFlatKind::Integer: return static_cast<double>(value.integer);
    case TFlatKind::Unsigned: return static_cast<double>(value.unsigned_);
    default: return value.real;
  }
}

// Whole numbers of a text: the strict integer form first, then a float cut toward zero.
bool TextToInt64(std::string_view text, int64_t& out) {
  // Going first keeps large numbers exact: "9007199254740993" would not survive the way through a
  // double. Text such as "-12.7" fails here and ends as -12 below.
  if (platform::TryStrToInt64(text, out)) return true;
  double f = 0;
  if (!platform::TryStrToFloat(text, f)) return false;
  // Must precede the cast, since converting a NaN, an infinity or a number too large for int64_t
  // is undefined in C++. Returning false leaves the error to the caller, which still has the
  // source value.
  if (!std::isfinite(f) || std::fabs(f) >= json_convert_detail::kWholeRange) return false;
  out = static_cast<int64_t>(std::trunc(f));
  return true;
}

// Applies the same bound and cut toward zero as the text path, so 3.9 gives 3 and -3.9 gives -3.
// The Scalar is passed along just for the error message.
int64_t FloatToInt64(const Scalar& value, double f) {
  if (!std::isfinite(f) || std::fabs(f) >= json_convert_detail::kWholeRange) {
    CastFailed(value, "integer");
  }
  return static_cast<int64_t>(std::trunc(f));
}

std::string ScalarToText(const Scalar& value) {
  switch (value.kind) {
    case TFlatKind::Null: return {};
    case TFlatKind::String: return std::string(value.text);
    // ScalarToBool accepts both words, so a Boolean written as text reads back unchanged.
    case TFlatKind::Boolean: return value.boolean ? "true" : "false";
    case TFlatKind::Integer: return std::to_string(value.integer);
    case TFlatKind::Unsigned: return std::to_string(value.unsigned_);
    case TFlatKind::Float: return platform::FloatToStr(value.real);
    default: CastFailed(value, "text");
  }
}

int64_t ScalarToInt64(const Scalar& value) {
  switch (value.kind) {
    case TFlatKind::Null: return 0;
    case TFlatKind::Boolean: return value.boolean ? 1 : 0;
    case TFlatKind::Integer: return value.integer;
    // A value above INT64_MAX turns negative here; ScalarToUInt64 returns unsigned values before
    // it would reach this case.
    case TFlatKind::Unsigned: return static_cast<int64_t>(value.unsigned_);
    case TFlatKind::Float: return FloatToInt64(value, value.real);
    case TFlatKind::String: {
      int64_t out = 0;
      if (!TextToInt64(value.text, out)) CastFailed(value, "integer");
      return out;
    }
    default: CastFailed(value, "integer");
  }
}

uint64_t ScalarToUInt64(const Scalar& value) {
  if (value.kind == TFlatKind::Unsigned) return value.unsigned_;
  if (value.kind == TFlatKind::String) {
    // The unsigned range above INT64_MAX arrives only as plain digits.
    const std::string_view text = value.text;
    // from_chars stops at the first character that is no digit, so the end must be checked too.
    // For "1e3" it stops after the 1; the text then goes to ScalarToInt64, whose float step gives
    // 1000.
    uint64_t out = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (error == std::errc() && end == text.data() + text.size()) return out;
  }
  // The remaining kinds follow the signed rules, errors included. A negative result wraps: -1
  // becomes 18446744073709551615.
  return static_cast<uint64_t>(ScalarToInt64(value));
}

double ScalarToFloat(const Scalar& value) {
  switch (value.kind) {
    case TFlatKind::Null: return 0;
    case TFlatKind::Boolean: return value.boolean ? 1 : 0;
    case TFlatKind::Integer:
    case TFlatKind::Unsigned:
    case TFlatKind::Float: return NumberOf(value);
    case TFlatKind::String: {
      double out = 0;
      // Unlike the whole-number path, this sets no range limit of its own on the parsed value.
      if (!platform::TryStrToFloat(value.text, out)) CastFailed(value, "float");
      return out;
    }
    default: CastFailed(value, "float");
  }
}

bool ScalarToBool(const Scalar& value) {
  switch (value.kind) {
    case TFlatKind::Null: return false;
    case TFlatKind::Boolean: return value.boolean;
    case TFlatKind::Integer:
    case TFlatKind::Unsigned:
    case TFlatKind::Float: return NumberOf(value) != 0;
    case TFlatKind::String: {
      const std::string_view text = value.text;
      // Empty text counts as false instead of failing. The words are compared without regard to
      // case and before the number parse, which would reject them. After that "0.0" is false, "2"
      // is true and "yes" raises the error.
      if (text.empty() || platform::SameText(text, "false")) return false;
      if (platform::SameText(text, "true")) return true;
      double out = 0;
      if (!platform::TryStrToFloat(text, out)) CastFailed(value, "Boolean");
      return out != 0;
    }
    default: CastFailed(value, "Boolean");
  }
}

platform::TDateTime ScalarToDateTime(const Scalar& value) {
  switch (value.kind) {
    case TFlatKind::Null: return 0;
    case TFlatKind::Boolean: return value.boolean ? 1 : 0;
    case TFlatKind::Integer:
    case TFlatKind::Unsigned:
    // A number is taken as the date-time's own numeric value, without any parsing; only text has
    // to be in ISO 8601 form.
    case TFlatKind::Float: return NumberOf(value);
    case TFlatKind::String: {
      platform::TDateTime out = 0;
      // With returnUTC false the parsed moment is asked for in local time instead of UTC.
      if (!platform::TryISO8601ToDate(value.text, out, /*returnUTC*/ false)) {
        CastFailed(value, "date-time");
      }
      return out;
    }
    default: CastFailed(value, "date-time");
  }
}

}  // namespace

std::string JsonToText(const TJsonBaseObject& value) { return ScalarToText(ScalarOf(value)); }
int64_t JsonToInt64(const TJsonBaseObject& value) { return ScalarToInt64(ScalarOf(value)); }
// The value must fit 32 bits, because the narrowing keeps just the low 32 bits.
int32_t JsonToInt(const TJsonBaseObject& value) { return static_cast<int32_t>(JsonToInt64(value)); }
uint64_t JsonToUInt64(const TJsonBaseObject& value) { return ScalarToUInt64(ScalarOf(value)); }
double JsonToFloat(const TJsonBaseObject& value) { return ScalarToFloat(ScalarOf(value)); }
bool JsonToBool(const TJsonBaseObject& value) { return ScalarToBool(ScalarOf(value)); }
platform::TDateTime JsonToDateTime(const TJsonBaseObject& value) {
  return ScalarToDateTime(ScalarOf(value));
}

namespace json_convert_detail {

// ScalarOf is chosen by overload on the view type, so the templates here need no knowledge of how
// a view stores its value.
template <JsonValueView V>
std::string ViewToText(const V& value) {
  return ScalarToText(ScalarOf(value));
}
template <JsonValueView V>
int64_t ViewToInt64(const V& value) {
  return ScalarToInt64(ScalarOf(value));
}
template <JsonValueView V>
uint64_t ViewToUInt64(const V& value) {
  return ScalarToUInt64(ScalarOf(value));
}
template <JsonValueView V>
double ViewToFloat(const V& value) {
  return ScalarToFloat(ScalarOf(value));
}
template <JsonValueView V>
bool ViewToBool(const V& value) {
  return ScalarToBool(ScalarOf(value));
}
template <JsonValueView V>
platform::TDateTime ViewToDateTime(const V& value) {
  return ScalarToDateTime(ScalarOf(value));
}

// The views read alike.
#define TAVU_JSON_VIEW_READS(V)                                  \
  template std::string ViewToText(const V& value);              \
  template int64_t ViewToInt64(const V& value);                 \
  template uint64_t ViewToUInt64(const V& value);               \
  template double ViewToFloat(const V& value);                  \
  template bool ViewToBool(const V& value);                     \
  template platform::TDateTime ViewToDateTime(const V& value);
// The template bodies are defined in this source file, so these instantiations, placed after them,
// are what callers elsewhere link to. A further view type needs a ScalarOf overload and a line
// here.
TAVU_JSON_VIEW_READS(Data::Types::TFlatValue)
TAVU_JSON_VIEW_READS(Data::Types::TFrameValue)
TAVU_JSON_VIEW_READS(Data::Types::TMasterValue)
#undef TAVU_JSON_VIEW_READS

}  // namespace json_convert_detail
