/*
 * Checks the JSON helpers from plain text to files: quick looks at what a text might be, lenient
 * parsing, reading and changing members of a document, records turned into JSON and back, dates
 * and saving. Several tests run a table of inputs through more than one helper, so that
 * differences between them show in one place. A text that does not parse is reported in different
 * ways, as a discarded document, an empty text, false or an EJsonError, depending on the function
 * called.
 */
#include "app/foundation/json_util.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/date_time.h"
#include "platform/files.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct TOrderLine {
  std::string StockName;
  int Qty = 0;
  double Price = 0;
  std::vector<int64_t> Fills;
};
TAVU_JSON_RECORD(TOrderLine, StockName, Qty, Price, Fills)

TEST(JsonText, IsJsonLooksOnlyAtTheTrimmedEnds) {
  struct Case {
    const char* text;
    bool json, array, object, arrayText;
  };
  // The first character decides between array and object, and the last only has to be some closing
  // bracket, so "{ not json ]" counts as an object. A lone "{" fails because one character cannot
  // be both ends.
  const Case kCases[] = {
      {"[1,2]", true, true, false, true},
      {" \t{\"a\":1}\r\n", true, false, true, false},
      {"[}", true, true, false, true},  // any pairing
      {"{ not json ]", true, false, true, false},
      {"  [1]", true, true, false, false},  // IsJsonArrayText does not trim
      {"   ", false, false, false, false},
      {"", false, false, false, false},
      {"{", false, false, false, false},
      {"abc", false, false, false, false},
      {"\"[1]\"", false, false, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TJsonUtil::IsJson(c.text), c.json);
    EXPECT_EQ(IsJsonText(c.text), c.json);
    EXPECT_EQ(TJsonUtil::IsJsonArray(c.text), c.array);
    EXPECT_EQ(TJsonUtil::IsJsonObject(c.text), c.object);
    EXPECT_EQ(IsJsonArrayText(c.text), c.arrayText);
  }
}

TEST(JsonText, DecodeIsLenientAndWritesCompactWithoutEscapes) {
  struct Case {
    const char* text;
    const char* decoded;
  };
  // Comments, trailing commas, single quotes and bare keys are accepted and come out as strict
  // JSON. A member without a value makes the whole result empty.
  const Case kCases[] = {
      {R"({ "a" : "\uAC00\uB098", "b" : [ 1, 2.5 ] })", R"({"a":"가나","b":[1,2.5]})"},
      {"{\"a\":\"line\\nnext \\\" /\"}", R"({"a":"line\nnext \" /"})"},
      {"[1, /* two */ 2, // three\n 3]", "[1,2,3]"},
      {"{\"a\":1,\"b\":[1,2,],}", R"({"a":1,"b":[1,2]})"},
      {"{'a':'say \"x\"', b: true}", R"({"a":"say \"x\"","b":true})"},
      {"{key_1: null}", R"({"key_1":null})"},
      {"{\"a\":}", ""},
      {"abc", ""},
      {"{bad", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TJsonUtil::DecodeJsonText(c.text), c.decoded);
  }
}

// Brackets inside texts and comments are no nesting; one level past the limit makes the document
// one that does not parse.
TEST(JsonText, DocumentsNestedPastTheLimitDoNotParse) {
  // The object counts as one level, so depth - 1 brackets go round it: nested(3) is [[{"a":1}]],
  // three deep.
  const auto nested = [](int depth) {
    return std::string(depth - 1, '[') + "{\"a\":1}" + std::string(depth - 1, ']');
  };
  EXPECT_TRUE(ParseJsonText(nested(kMaxJsonDepth)).is_array());
  EXPECT_TRUE(ParseJsonText(nested(kMaxJsonDepth + 1)).is_discarded());
  EXPECT_THROW(ParseJsonTextOrThrow(nested(kMaxJsonDepth + 1)), EJsonError);
  // Even a text this deep must end in an EJsonError and not in a recursion that uses up the stack.
  EXPECT_THROW(JsonToRecord<TOrderLine>(nested(100000)), EJsonError);
  EXPECT_EQ(TJsonUtil::DecodeJsonText(nested(kMaxJsonDepth + 1)), "");

  // The escaped quote stands before the last brace: a depth count that took it for the end of the
  // text would see that brace as nesting.
  const std::string deepText = "[\"" + std::string(500, '[') + "\\\"{\"]";
  EXPECT_TRUE(ParseJsonText(deepText).is_array());
  const std::string deepComment = "[1, /* " + std::string(500, '{') + " */ 2 // [[[[\n]";
  EXPECT_TRUE(ParseJsonText(deepComment, /*ignoreComments=*/true).is_array());
  // The limit itself is allowed: three levels fit in 3 but not in 2.
  EXPECT_TRUE(IsJsonDepthWithin("[[[]]]", 3));
  EXPECT_FALSE(IsJsonDepthWithin("[[[]]]", 2));
}

TEST(JsonDocument, GetJAReplacesNullAndGetJOAddsAMissingObject) {
  TJsonObject jo = TJsonObject::parse(R"({"list":null,"text":"x","child":{"n":1}})");

  TJsonArray* list = TJsonUtil::GetJA(&jo, "list");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->is_array());
  // The returned pointer leads into the document itself, so this 1 appears in the text compared at
  // the end.
  list->push_back(1);

  TJsonObject* added = TJsonUtil::GetJO(&jo, "added");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(TJsonUtil::GetJO(&jo, "child")->at("n"), 1);
  // A member of another kind is neither returned nor overwritten.
  EXPECT_EQ(TJsonUtil::GetJO(&jo, "text"), nullptr);
  EXPECT_EQ(TJsonUtil::GetJA(&jo, "child"), nullptr);
  EXPECT_EQ(TJsonUtil::GetJO(nullptr, "x"), nullptr);
  EXPECT_EQ(TJsonUtil::GetJA(nullptr, "x"), nullptr);

  // The added key is saved with the document.
  EXPECT_EQ(TJsonUtil::ToText(jo), R"({"list":[1],"text":"x","child":{"n":1},"added":{}})");
}

TEST(JsonDocument, SetJOStoresUnderTextOrDecimalKeys) {
  TJsonObject jo;
  TJsonUtil::SetJO(&jo, "s", "가");
  TJsonUtil::SetJO(&jo, "i", 7);
  TJsonUtil::SetJO(&jo, "l", int64_t{5000000000});
  TJsonUtil::SetJO(&jo, "f", 1.5);
  // An integer key becomes its decimal text, so this value is stored under "3".
  TJsonUtil::SetJO(&jo, 3, "three");
  TJsonUtil::SetJO(&jo, 4, 4.25);
  const TJsonObject value = TJsonObject::parse(R"({"x":1})");
  TJsonObject* child = TJsonUtil::SetJO(&jo, "o", &value);
  ASSERT_NE(child, nullptr);
  TJsonUtil::SetJO(nullptr, "ignored", 1);

  EXPECT_EQ(TJsonUtil::ToText(jo),
            R"({"s":"가","i":7,"l":5000000000,"f":1.5,"3":"three","4":4.25,"o":{"x":1}})");
}

TEST(JsonDocument, GetJsonObjectFollowsADottedPathWithoutCreating) {
  TJsonObject jo = TJsonObject::parse(R"({"a":{"b":{"c":{"v":1}},"s":"x"}})");
  EXPECT_EQ(TJsonUtil::GetJsonObject(&jo, ""), &jo);
  ASSERT_NE(TJsonUtil::GetJsonObject(&jo, "a.b.c"), nullptr);
  EXPECT_EQ(TJsonUtil::GetJsonObject(&jo, "a.b.c")->at("v"), 1);
  // A step that is missing, or a path that ends on something other than an object, such as the
  // text at a.s, gives null and adds nothing.
  EXPECT_EQ(TJsonUtil::GetJsonObject(&jo, "a.missing"), nullptr);
  EXPECT_EQ(TJsonUtil::GetJsonObject(&jo, "a.s"), nullptr);
  EXPECT_EQ(TJsonUtil::GetJsonObject(nullptr, "a"), nullptr);
  EXPECT_EQ(TJsonUtil::ToText(jo), R"({"a":{"b":{"c":{"v":1}},"s":"x"}})");
}

TEST(JsonDocument, TypedGettersConvertLeniently) {
  const TJsonObject jo = TJsonObject::parse(R"({
    "0": "12", "1": 3.7, "2": null, "3": true, "4": "abc", "5": -2.9, "6": " 42 ",
    "7": "2.5", "8": 9999999999, "9": "2026-01-05T00:00:00.000", "10": [1], "11": "FALSE",
    "12": 45296.5})");
  struct Case {
    int index;
    std::string s;
    int i;
    int64_t l;
    double f;
    bool b;
  };
  // After the index come text, int, int64, double and bool. Fractions are cut towards zero, 3.7 to
  // 3 and -2.9 to -2; 9999999999 is held at 2147483647 as an int but survives as int64. The spaces
  // of " 42 " stay in the text form and are ignored by the numbers. What is no number, like "abc",
  // [1] or null, reads as 0 and false.
  const Case kCases[] = {
      {0, "12", 12, 12, 12, true},          {1, "3.7", 3, 3, 3.7, true},
      {2, "", 0, 0, 0, false},              {3, "true", 1, 1, 1, true},
      {4, "abc", 0, 0, 0, false},           {5, "-2.9", -2, -2, -2.9, true},
      {6, " 42 ", 42, 42, 42, true},        {7, "2.5", 2, 2, 2.5, true},
      {8, "9999999999", 2147483647, 9999999999, 9999999999.0, true},
      {10, "[1]", 0, 0, 0, false},          {11, "FALSE", 0, 0, 0, false},
      {99, "", 0, 0, 0, false},  // missing
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(TJsonUtil::GetJO_S(&jo, c.index), c.s);
    EXPECT_EQ(TJsonUtil::GetJO_I(&jo, c.index), c.i);
    EXPECT_EQ(TJsonUtil::GetJO_L(&jo, c.index), c.l);
    EXPECT_DOUBLE_EQ(TJsonUtil::GetJO_F(&jo, c.index), c.f);
    EXPECT_EQ(TJsonUtil::GetJO_B(&jo, c.index), c.b);
  }
  // A date member may be ISO text, converted to a date value, or a plain number, taken as it is.
  EXPECT_DOUBLE_EQ(TJsonUtil::GetJO_D(&jo, 9), platform::EncodeDate(2026, 1, 5));
  EXPECT_DOUBLE_EQ(TJsonUtil::GetJO_D(&jo, 12), 45296.5);
  EXPECT_EQ(TJsonUtil::GetJOText(&jo, "1"), "3.7");
  EXPECT_EQ(TJsonUtil::GetJO_S(nullptr, 0), "");
  EXPECT_EQ(TJsonUtil::GetJO_I(nullptr, 0), 0);
  EXPECT_FALSE(TJsonUtil::GetJO_B(nullptr, 0));
}

TEST(JsonRecord, RecordToJsonIsCompactWithNonAsciiAsItself) {
  const TOrderLine line{"삼성전자", 10, 71500.5, {1, 5000000000}};
  EXPECT_EQ(RecordToJson(line),
            R"({"StockName":"삼성전자","Qty":10,"Price":71500.5,"Fills":[1,5000000000]})");
  // Position 0 is the opening brace, so a match at 1 proves that a line break and two spaces
  // follow it directly.
  EXPECT_EQ(RecordToJson(line, /*pretty=*/true).find("\n  \"StockName\": \"삼성전자\""), 1u);

  TJsonBaseObject jb;
  RecordToJson(line, jb);
  EXPECT_EQ(jb.at("Qty"), 10);
}

TEST(JsonRecord, JsonToRecordReadsBackAndRaisesOnWhatIsNotJson) {
  const TOrderLine read =
      JsonToRecord<TOrderLine>(R"({"StockName":"카카오","Qty":3,"Fills":[7]})");
  EXPECT_EQ(read.StockName, "카카오");
  EXPECT_EQ(read.Qty, 3);
  EXPECT_EQ(read.Price, 0);  // a missing member keeps its default
  EXPECT_EQ(read.Fills, std::vector<int64_t>{7});

  try {
    JsonToRecord<TOrderLine>("not json");
    FAIL() << "no exception";
  } catch (const EJsonError& e) {
    EXPECT_STREQ(e.what(), "Error parsing JSON string");
  }
  EXPECT_THROW(JsonToRecord<TOrderLine>(R"({"Qty":"three"})"), EJsonError);
  EXPECT_THROW(JsonToRecord<TOrderLine>("[1,2]"), EJsonError);
}

TEST(JsonDates, ConversionsTakeNoTimeZoneShift) {
  constexpr int64_t k20240305 = 1709596800;  // 2024-03-05 00:00:00 UTC
  const platform::TDateTime afternoon = platform::EncodeDateTime(2024, 3, 5, 14, 30, 0, 0);

  EXPECT_DOUBLE_EQ(UnixSecToDateTime(k20240305), platform::EncodeDate(2024, 3, 5));
  EXPECT_EQ(DateToUnixSec(afternoon), k20240305);
  // NaN and a value far outside the calendar both give 0.
  EXPECT_EQ(DateToUnixSec(std::nan("")), 0);
  EXPECT_EQ(DateToUnixSec(1e12), 0);
  // 86399 is the last second of the day and falls back to its start; one second more is already
  // the start of the next.
  EXPECT_EQ(UnixSecDayStart(k20240305 + 86399), k20240305);  // 23:59:59
  EXPECT_EQ(UnixSecDayStart(k20240305 + 86400), k20240305 + 86400);
  EXPECT_DOUBLE_EQ(SafeDateOf(afternoon), platform::EncodeDate(2024, 3, 5));
  EXPECT_TRUE(std::isnan(SafeDateOf(std::nan(""))));
  EXPECT_EQ(DateToText(afternoon, true), "2024-03-05");
  EXPECT_EQ(DateToText(afternoon, false), "20240305");
  EXPECT_TRUE(IsDateOnOrAfter(afternoon, platform::EncodeDate(2024, 3, 5)));
  // Only the days are compared: 0.999 past midnight is still 4 March, which is before the 5th.
  EXPECT_FALSE(IsDateOnOrAfter(platform::EncodeDate(2024, 3, 4) + 0.999, afternoon));
}

TEST(JsonDates, IsTodayOrBeforeUsesTheClocksDate) {
  tavu_testing::VirtualLoop loop(platform::VirtualClock::DefaultStart() + 12h);
  const platform::TDateTime today = platform::Date();
  EXPECT_TRUE(IsTodayOrBefore(today + platform::EncodeTime(23, 59, 0, 0)));
  EXPECT_TRUE(IsTodayOrBefore(today - 1));
  EXPECT_FALSE(IsTodayOrBefore(today + 1));

  // Moving the clock on by a day turns the former tomorrow into today, so the date has to be read
  // at each call and not kept.
  loop.Clock().SetSystemTime(loop.Clock().SystemNow() + 24h);
  EXPECT_TRUE(IsTodayOrBefore(today + 1));
}

TEST(JsonFiles, SaveToFileWritesUtf8WithoutBomCompactOrIndented) {
  tavu_testing::TempFolder folder;
  // The test creates neither data nor sub, so SaveToFile has to make the folders on the way.
  const fs::path file = folder.Path() / "data" / "sub" / "10.json";
  const TJsonObject jo = TJsonObject::parse(R"({"name":"삼성","v":[1,2]})");

  ASSERT_TRUE(TJsonUtil::SaveToFile(&jo, file, /*compact=*/true));
  std::string bytes;
  ASSERT_TRUE(platform::ReadFileBytes(file, bytes));
  EXPECT_EQ(bytes, R"({"name":"삼성","v":[1,2]})");

  ASSERT_TRUE(TJsonUtil::SaveToFile(&jo, file, /*compact=*/false));
  ASSERT_TRUE(platform::ReadFileBytes(file, bytes));
  EXPECT_EQ(bytes, "{\n  \"name\": \"삼성\",\n  \"v\": [\n    1,\n    2\n  ]\n}");

  // Text that does not parse leaves the file as it was.
  EXPECT_FALSE(TJsonUtil::SaveToFile(std::string_view("{\"a\":}"), file, true));
  // Text is parsed and written out afresh, so its spaces go; the longer content from before must
  // be gone entirely as well.
  EXPECT_TRUE(TJsonUtil::SaveToFile(std::string_view(" [1, 2] "), file, true));
  ASSERT_TRUE(platform::ReadFileBytes(file, bytes));
  EXPECT_EQ(bytes, "[1,2]");
  EXPECT_FALSE(TJsonUtil::SaveToFile(static_cast<const TJsonBaseObject*>(nullptr), file, true));
}

}  // namespace
