#include "app/foundation/data/json_convert.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/format.h"
#include "platform/text.h"

namespace {

using value_t = nlohmann::ordered_json::value_t;

[[noreturn]] void CastFailed(const TJsonBaseObject& value, std::string_view to) {
  throw EJsonConvertError("Invalid JSON cast of " + std::string(value.type_name()) + " to " +
                          std::string(to));
}

// Whole numbers of a text: the strict integer form first, then a float cut toward zero.
bool TextToInt64(const std::string& text, int64_t& out) {
  if (platform::TryStrToInt64(text, out)) return true;
  double f = 0;
  if (!platform::TryStrToFloat(text, f)) return false;
  if (!std::isfinite(f) || std::fabs(f) >= 9.2e18) return false;
  out = static_cast<int64_t>(std::trunc(f));
  return true;
}

int64_t FloatToInt64(const TJsonBaseObject& value, double f) {
  if (!std::isfinite(f) || std::fabs(f) >= 9.2e18) CastFailed(value, "integer");
  return static_cast<int64_t>(std::trunc(f));
}

}  // namespace

std::string JsonToText(const TJsonBaseObject& value) {
  switch (value.type()) {
    case value_t::null:
      return {};
    case value_t::string:
      return value.get_ref<const std::string&>();
    case value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case value_t::number_integer:
      return std::to_string(value.get<int64_t>());
    case value_t::number_unsigned:
      return std::to_string(value.get<uint64_t>());
    case value_t::number_float:
      return platform::FloatToStr(value.get<double>());
    default:
      CastFailed(value, "text");
  }
}

int64_t JsonToInt64(const TJsonBaseObject& value) {
  switch (value.type()) {
    case value_t::null:
      return 0;
    case value_t::boolean:
      return value.get<bool>() ? 1 : 0;
    case value_t::number_integer:
      return value.get<int64_t>();
    case value_t::number_unsigned:
      return static_cast<int64_t>(value.get<uint64_t>());
    case value_t::number_float:
      return FloatToInt64(value, value.get<double>());
    case value_t::string: {
      int64_t out = 0;
      if (!TextToInt64(value.get_ref<const std::string&>(), out)) CastFailed(value, "integer");
      return out;
    }
    default:
      CastFailed(value, "integer");
  }
}

int32_t JsonToInt(const TJsonBaseObject& value) { return static_cast<int32_t>(JsonToInt64(value)); }

uint64_t JsonToUInt64(const TJsonBaseObject& value) {
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_string()) {
    // The unsigned range above INT64_MAX arrives only as plain digits.
    const std::string& text = value.get_ref<const std::string&>();
    uint64_t out = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (error == std::errc() && end == text.data() + text.size()) return out;
  }
  return static_cast<uint64_t>(JsonToInt64(value));
}

double JsonToFloat(const TJsonBaseObject& value) {
  switch (value.type()) {
    case value_t::null:
      return 0;
    case value_t::boolean:
      return value.get<bool>() ? 1 : 0;
    case value_t::number_integer:
    case value_t::number_unsigned:
    case value_t::number_float:
      return value.get<double>();
    case value_t::string: {
      double out = 0;
      if (!platform::TryStrToFloat(value.get_ref<const std::string&>(), out)) {
        CastFailed(value, "float");
      }
      return out;
    }
    default:
      CastFailed(value, "float");
  }
}

bool JsonToBool(const TJsonBaseObject& value) {
  switch (value.type()) {
    case value_t::null:
      return false;
    case value_t::boolean:
      return value.get<bool>();
    case value_t::number_integer:
    case value_t::number_unsigned:
    case value_t::number_float:
      return value.get<double>() != 0;
    case value_t::string: {
      const std::string& text = value.get_ref<const std::string&>();
      if (text.empty() || platform::SameText(text, "false")) return false;
      if (platform::SameText(text, "true")) return true;
      double out = 0;
      if (!platform::TryStrToFloat(text, out)) CastFailed(value, "Boolean");
      return out != 0;
    }
    default:
      CastFailed(value, "Boolean");
  }
}

platform::TDateTime JsonToDateTime(const TJsonBaseObject& value) {
  switch (value.type()) {
    case value_t::null:
      return 0;
    case value_t::boolean:
      return value.get<bool>() ? 1 : 0;
    case value_t::number_integer:
    case value_t::number_unsigned:
    case value_t::number_float:
      return value.get<double>();
    case value_t::string: {
      platform::TDateTime out = 0;
      if (!platform::TryISO8601ToDate(value.get_ref<const std::string&>(), out,
                                      /*returnUTC*/ false)) {
        CastFailed(value, "date-time");
      }
      return out;
    }
    default:
      CastFailed(value, "date-time");
  }
}
