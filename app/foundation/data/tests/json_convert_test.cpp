/*
 * Checks how loosely typed JSON values become text, integers, booleans, floats and dates. One
 * table runs the same value through three conversions, with Try turning a raised EJsonConvertError
 * into a "!" that can be compared like a result. A second test covers wide integers, decimal text
 * and dates.
 */
#include "app/foundation/data/json_convert.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// "!" in an expectation means the conversion raises.
struct Case {
  const char* json;
  const char* text;
  const char* integer;
  const char* boolean;
};

// Catches EJsonConvertError alone, so an exception of another type still fails the test instead of
// passing as "!".
std::string Try(const std::function<std::string()>& convert) {
  try {
    return convert();
  } catch (const EJsonConvertError&) {
    return "!";
  }
}

TEST(JsonConvertTest, ScalarsConvertArraysObjectsAndNonNumbersRaise) {
  // Fractions are cut towards zero, so "-3.9" gives -3. Empty text is false as a boolean but
  // raises as an integer, and "TRUE" counts in capitals too. 4294967297 is 2^32 + 1, so its low 32
  // bits are 1.
  const Case kCases[] = {
      {"null", "", "0", "0"},           {R"("abc")", "abc", "!", "!"},
      {R"("")", "", "!", "0"},          {R"("12")", "12", "12", "1"},
      {R"("-3.9")", "-3.9", "-3", "1"}, {R"("TRUE")", "TRUE", "!", "1"},
      {"true", "true", "1", "1"},       {"false", "false", "0", "0"},
      {"42", "42", "42", "1"},          {"-7.8", "-7.8", "-7", "1"},
      {"0.0", "0", "0", "0"},           {"4294967297", "4294967297", "1", "1"},  // the low 32 bits
      {"[1]", "!", "!", "!"},           {R"({"a":1})", "!", "!", "!"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.json);
    const TJsonBaseObject value = TJsonBaseObject::parse(c.json);
    EXPECT_EQ(Try([&] { return JsonToText(value); }), c.text);
    EXPECT_EQ(Try([&] { return std::to_string(JsonToInt(value)); }), c.integer);
    EXPECT_EQ(Try([&] { return std::to_string(JsonToBool(value)); }), c.boolean);
  }
}

TEST(JsonConvertTest, WideAndDateValues) {
  EXPECT_EQ(JsonToInt64(TJsonBaseObject::parse("4294967297")), 4294967297LL);
  // This value does not fit a signed 64-bit integer and a double would round it, so number and
  // text must both be read as unsigned.
  EXPECT_EQ(JsonToUInt64(TJsonBaseObject::parse("18446744073709551615")), UINT64_MAX);
  EXPECT_EQ(JsonToUInt64(TJsonBaseObject::parse(R"("18446744073709551615")")), UINT64_MAX);
  EXPECT_DOUBLE_EQ(JsonToFloat(TJsonBaseObject::parse(R"("1.5")")), 1.5);
  EXPECT_THROW(JsonToFloat(TJsonBaseObject::parse(R"("1,5")")), EJsonConvertError);
  EXPECT_DOUBLE_EQ(JsonToDateTime(TJsonBaseObject::parse("46027.5")), 46027.5);
  EXPECT_DOUBLE_EQ(JsonToDateTime(TJsonBaseObject::parse(R"("2026-01-05T12:00:00")")), 46027.5);
  EXPECT_THROW(JsonToDateTime(TJsonBaseObject::parse(R"("yesterday")")), EJsonConvertError);
  // Unlike 4294967297, which is cut to its low 32 bits, a number this large raises.
  EXPECT_THROW(JsonToInt(TJsonBaseObject::parse("1e300")), EJsonConvertError);
}

}  // namespace
