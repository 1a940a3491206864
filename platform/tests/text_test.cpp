/*
 * Checks the text library with tables of inputs and expected results: conversions between UTF-8,
 * CP949 and UTF-16, character indexing, ASCII-only case handling, splitting, and parsing and
 * formatting of numbers. Most weight lies on malformed and borderline input, where the result is a
 * fixed rule and not an error. SCOPED_TRACE names the row at hand, so a failure inside a loop can
 * be traced to its input.
 */
#include "platform/text.h"

#include "platform/format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace {

// U+FFFD, the replacement character, spelled as its three UTF-8 bytes.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(TextTest, Cp949RoundTripsHangul) {
  struct Case {
    const char* utf8;
    const char* cp949;
  };
  const Case kCases[] = {
      {"", ""},
      {"KOSPI 200", "KOSPI 200"},
      {"가나다", "\xB0\xA1\xB3\xAA\xB4\xD9"},
      {"삼성전자", "\xBB\xEF\xBC\xBA\xC0\xFC\xC0\xDA"},
      {"005930 삼성전자우", "005930 \xBB\xEF\xBC\xBA\xC0\xFC\xC0\xDA\xBF\xEC"},
      {"￦", "\xA3\xDC"},
  };
  // Each row runs in both directions, directly and by way of UTF-16, so a row may only hold text
  // that survives the round trip.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToCp949(c.utf8), c.cp949);
    EXPECT_EQ(Cp949ToUtf8(c.cp949), c.utf8);
    EXPECT_EQ(Cp949ToUtf16(c.cp949), Utf8ToUtf16(c.utf8));
    EXPECT_EQ(Utf16ToCp949(Utf8ToUtf16(c.utf8)), c.cp949);
  }
}

TEST(TextTest, InvalidCp949BytesBecomeOneReplacementEach) {
  struct Case {
    const char* name;
    std::string cp949;
    std::string utf8;
  };
  // Literals such as "\xFF" "b" are split because a hex escape swallows every hex digit after it;
  // joined, the b would become part of the number.
  const Case kCases[] = {
      {"lead byte cut at the end", "\xB0\xA1\xB0", "가" + kFffd},
      {"invalid byte in the middle", "\xB0\xA1\xFF\xB3\xAA", "가" + kFffd + "나"},
      {"two invalid bytes", "a\x80\xFF" "b", "a" + kFffd + kFffd + "b"},
      // A lead byte with a trail that cannot follow it: only the lead is replaced.
      {"bad trail byte", "\xB0 x", kFffd + " x"},
      {"only a lead byte", "\xC0", kFffd},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Cp949ToUtf8(c.cp949), c.utf8);
  }
}

TEST(TextTest, CharactersCp949CannotHoldBecomeQuestionMarks) {
  // The emoji takes four bytes in UTF-8 but is one character, so it leaves one question mark.
  EXPECT_EQ(Utf8ToCp949("가😀나"), "\xB0\xA1?\xB3\xAA");
  EXPECT_EQ(Utf8ToCp949("₩1,000"), "?1,000");  // U+20A9 is not in CP949
  // Invalid UTF-8 is U+FFFD first, which CP949 cannot hold either.
  EXPECT_EQ(Utf8ToCp949("a\xFF" "b"), "a?b");
  // Two bytes of a three-byte sequence: neither forms a character, so each is replaced on its own.
  EXPECT_EQ(Utf8ToCp949("\xEA\xB0"), "??");
  // The lone surrogate turns into U+FFFD on the way through UTF-8, and that into a question mark.
  EXPECT_EQ(Utf16ToCp949(u"가\xD800"), "\xB0\xA1?");
}

TEST(TextTest, Utf16ConversionsAndTheirReplacements) {
  EXPECT_EQ(Utf8ToUtf16("가a"), u"가a");
  EXPECT_EQ(Utf8ToUtf16("😀"), std::u16string(u"\xD83D\xDE00"));
  EXPECT_EQ(Utf16ToUtf8(u"\xD83D\xDE00"), "😀");
  EXPECT_EQ(Utf16ToUtf8(u"삼성"), "삼성");

  struct Case {
    const char* name;
    std::u16string utf16;
    std::string utf8;
  };
  // In "two highs" the first surrogate has no partner and is replaced, while the second still
  // pairs with the low one after it.
  const Case kLoneSurrogates[] = {
      {"lone high", std::u16string(u"\xD83Dx"), kFffd + "x"},
      {"lone low", std::u16string(u"x\xDE00"), "x" + kFffd},
      {"high at the end", std::u16string(u"x\xD83D"), "x" + kFffd},
      {"two highs", std::u16string(u"\xD83D\xD83D\xDE00"), kFffd + "😀"},
  };
  for (const auto& c : kLoneSurrogates) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
  }

  struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  };
  // The count of U+FFFD equals the count of bad bytes. ED A0 80 gives three: ED does not accept A0
  // as its second byte, and A0 and 80 cannot start a character.
  const Utf8Case kInvalidUtf8[] = {
      {"stray continuation", "a\x80" "b", u"a\xFFFD" "b"},
      {"cut sequence", "\xEA\xB0", u"\xFFFD\xFFFD"},
      {"overlong", "\xC0\xAF", u"\xFFFD\xFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
  };
  for (const auto& c : kInvalidUtf8) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_FALSE(IsValidUtf8(c.utf8));
  }
  // The last two sit right at the borders: F4 8F BF BF is U+10FFFF, the highest code point, and ED
  // 9F BF is U+D7FF, the last one before the surrogates.
  for (const std::string valid : {"", "a", "가a", "😀", "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF"}) {
    EXPECT_TRUE(IsValidUtf8(valid)) << valid;
  }
}

TEST(TextTest, CodePointsOfKoreanText) {
  const std::string s = "삼성전자";
  EXPECT_EQ(Utf8Length(s), 4);
  EXPECT_EQ(Utf8Length(""), 0);
  EXPECT_EQ(Utf8Length("a\xFF" "b"), 3);  // an invalid byte is one character
  EXPECT_EQ(Utf8Length("😀"), 1);

  struct CopyCase {
    int index, count;
    const char* expected;
  };
  // Positions start at 1. An index below 1 is raised to 1 without shortening the count, so {0, 2}
  // gives two characters; a count past the end stops at the end.
  const CopyCase kCopies[] = {
      {1, 2, "삼성"}, {2, 2, "성전"}, {0, 2, "삼성"},   {-5, 1, "삼"}, {4, 10, "자"},
      {5, 1, ""},     {2, 0, ""},     {2, -1, ""},      {1, 4, "삼성전자"},
  };
  for (const auto& c : kCopies) {
    SCOPED_TRACE(testing::Message() << c.index << "," << c.count);
    EXPECT_EQ(Utf8Copy(s, c.index, c.count), c.expected);
  }

  EXPECT_EQ(Utf8Pos("전자", s), 3);
  EXPECT_EQ(Utf8Pos("삼", s), 1);
  EXPECT_EQ(Utf8Pos("x", s), 0);
  // An empty search text is not found, so the answer is 0 and not 1.
  EXPECT_EQ(Utf8Pos("", s), 0);
  EXPECT_EQ(Utf8Pos("a", "가a"), 2);
  // A byte match inside a character is not a match: "가" is EA B0 80.
  EXPECT_EQ(Utf8Pos("\xB0\x80", "가"), 0);

  EXPECT_EQ(Utf8LeftStr(s, 2), "삼성");
  EXPECT_EQ(Utf8LeftStr(s, 0), "");
  EXPECT_EQ(Utf8RightStr(s, 2), "전자");
  EXPECT_EQ(Utf8RightStr(s, 10), s);
  EXPECT_EQ(Utf8RightStr(s, -1), "");

  std::string d = s;
  Utf8Delete(d, 2, 2);
  EXPECT_EQ(d, "삼자");
  // Both calls leave the text alone: 5 is past the end, and an index of 0 is refused here,
  // although Utf8Copy would raise it to 1.
  Utf8Delete(d, 5, 1);
  Utf8Delete(d, 0, 1);
  EXPECT_EQ(d, "삼자");
  Utf8Delete(d, 2, 10);
  EXPECT_EQ(d, "삼");
}

TEST(TextTest, AsciiOnlyCase) {
  EXPECT_TRUE(SameText("abc", "ABC"));
  EXPECT_TRUE(SameText("가a", "가A"));
  EXPECT_FALSE(SameText("abc", "abcd"));
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_GT(CompareText("b", "A"), 0);
  // Equal up to the end of the shorter text, so the shorter one sorts first.
  EXPECT_LT(CompareText("ab", "ABC"), 0);
  EXPECT_GT(CompareText("_", "a"), 0);  // compared upper-cased: '_' is above 'A'
  // The first byte of "가" is EA, which compares as 234 and so lies above every ASCII letter; as a
  // signed char it would be negative and sort below.
  EXPECT_GT(CompareText("가", "z"), 0);
  EXPECT_EQ(CompareText("Kospi", "KOSPI"), 0);
  EXPECT_EQ(UpperCase("abc가z"), "ABC가Z");
  EXPECT_EQ(LowerCase("ABC가Z"), "abc가z");
  EXPECT_TRUE(SameText(u"abc가", u"ABC가"));
  EXPECT_LT(CompareText(u"a", u"B"), 0);
  EXPECT_EQ(UpperCase(u"abc가"), u"ABC가");
  EXPECT_EQ(LowerCase(u"ÀBC"), u"Àbc");  // non-ASCII stays
  EXPECT_TRUE(StartsText("ab", "ABC"));
  EXPECT_FALSE(StartsText("abcd", "ABC"));
  EXPECT_TRUE(EndsText("BC", "abc"));
  EXPECT_TRUE(EndsText("", "abc"));
  EXPECT_TRUE(ContainsText("Hello World", "WORLD"));
  EXPECT_FALSE(ContainsText("Hello", "World"));
}

TEST(TextTest, TrimSplitReplace) {
  EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
  // Control characters are trimmed like spaces: the limit is the space itself, and 01 and 1F lie
  // below it.
  EXPECT_EQ(Trim("\x01x\x1f"), "x");
  EXPECT_EQ(Trim(" 삼성 "), "삼성");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");

  struct SplitCase {
    const char* s;
    const char* delimiters;
    std::vector<std::string> parts;
  };
  // Empty text gives no parts at all, while a delimiter at the end gives an empty last part.
  // Several delimiter characters each split on their own, as ";," shows.
  const SplitCase kSplits[] = {
      {"a,b,,c", ",", {"a", "b", "", "c"}},
      {"", ",", {}},
      {"a,", ",", {"a", ""}},
      {"abc", ",", {"abc"}},
      {"a;b,c", ";,", {"a", "b", "c"}},
      {"삼성|전자", "|", {"삼성", "전자"}},
      {"가·나·다", "·", {"가", "나", "다"}},
      // A delimiter character is matched whole, never by a byte it shares with another.
      {"가나", "\xB0", {"가나"}},
  };
  for (const auto& c : kSplits) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(SplitString(c.s, c.delimiters), c.parts);
  }

  EXPECT_EQ(StringReplace("aXbxc", "x", "-", true, true), "a-b-c");
  EXPECT_EQ(StringReplace("aXbxc", "x", "-", true, false), "aXb-c");
  EXPECT_EQ(StringReplace("axbxc", "x", "-", false, false), "a-bxc");
  // Matches do not overlap: the first "aa" is used up, and the single "a" left is too short to
  // match.
  EXPECT_EQ(StringReplace("aaa", "aa", "b", true, false), "ba");
  // An empty search text leaves the input as it is.
  EXPECT_EQ(StringReplace("abc", "", "z", true, false), "abc");
  EXPECT_EQ(StringReplace("data\\stocks.json", "\\", "/", true, false), "data/stocks.json");
}

TEST(TextTest, AtoiAndAtofClampInsteadOfOverflowing) {
  struct IntCase {
    const char* s;
    int64_t asInt;
    int64_t asInt64;
  };
  // Reading stops at the first character that is not a digit, so "0x10" gives 0 and "- 5" finds no
  // digit after its sign. 2147483648 is one too many for int and clamps there, but fits in 64
  // bits.
  const IntCase kInts[] = {
      {"42", 42, 42},
      {"  -12abc", -12, -12},
      {" \t\n+7", 7, 7},
      {"", 0, 0},
      {"abc", 0, 0},
      {"- 5", 0, 0},
      {"0x10", 0, 0},
      {"2147483647", INT_MAX, 2147483647},
      {"2147483648", INT_MAX, 2147483648},
      {"-2147483648", INT_MIN, -2147483648LL},
      {"-2147483649", INT_MIN, -2147483649LL},
      {"99999999999999999999", INT_MAX, INT64_MAX},
      {"-99999999999999999999", INT_MIN, INT64_MIN},
  };
  for (const auto& c : kInts) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(Atoi(c.s), c.asInt);
    EXPECT_EQ(Atoi64(c.s), c.asInt64);
  }

  struct FloatCase {
    const char* s;
    double value;
  };
  // An exponent without digits is ignored, so "1e+" is 1. Overflow clamps to the largest double of
  // that sign, underflow gives 0, and a mantissa of zero stays 0 whatever its exponent.
  const FloatCase kFloats[] = {
      {"3.25xyz", 3.25}, {"  -2.5e3", -2500}, {".5", 0.5},       {"5.", 5},
      {"1e", 1},         {"1e+", 1},          {"1,5", 1},        {"", 0},
      {"nan", 0},        {"inf", 0},          {"0x1p3", 0},      {"1e400", DBL_MAX},
      {"-1e400", -DBL_MAX}, {"1e-400", 0},    {"0.0000e999", 0}, {"123456789012345678901234567890e-30", 123456789012345678901234567890e-30},
  };
  for (const auto& c : kFloats) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(Atof(c.s), c.value);
  }
}

TEST(TextTest, StrictIntegerParsing) {
  struct Case {
    const char* s;
    bool ok;
    int value;
  };
  // Hexadecimal spells a bit pattern: $FFFFFFFF fills all 32 bits and reads as -1, while
  // $100000000 needs a 33rd bit and fails. The sign stands before the prefix, as in "-$10".
  const Case kCases[] = {
      {"12", true, 12},
      {" 12", true, 12},
      {"12 ", false, 0},  // trailing spaces are refused, as the original does
      {"+12", true, 12},
      {"-12", true, -12},
      {"$1F", true, 31},
      {"0x1f", true, 31},
      {"x1F", true, 31},
      {"-$10", true, -16},
      {"$FFFFFFFF", true, -1},
      {"$100000000", false, 0},
      {"2147483647", true, INT_MAX},
      {"2147483648", false, 0},
      {"-2147483648", true, INT_MIN},
      {"", false, 0},
      {" ", false, 0},
      {"+", false, 0},
      {"$", false, 0},
      {"$G", false, 0},
      {"1.0", false, 0},
      {"12a", false, 0},
      {"\t12", false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.s);
    int value = -777;
    EXPECT_EQ(TryStrToInt(c.s, value), c.ok);
    // The -777 set beforehand shows that a failed parse leaves the output untouched.
    EXPECT_EQ(value, c.ok ? c.value : -777);
    EXPECT_EQ(StrToIntDef(c.s, -777), c.ok ? c.value : -777);
  }

  int64_t big = 0;
  EXPECT_TRUE(TryStrToInt64("9223372036854775807", big));
  EXPECT_EQ(big, INT64_MAX);
  EXPECT_FALSE(TryStrToInt64("9223372036854775808", big));
  // The full 64-bit pattern is accepted in the same way and reads as -1.
  EXPECT_TRUE(TryStrToInt64("$FFFFFFFFFFFFFFFF", big));
  EXPECT_EQ(big, -1);
  EXPECT_EQ(StrToInt64Def("12 ", 5), 5);

  EXPECT_EQ(StrToInt(" 12"), 12);
  try {
    StrToInt("abc");
    FAIL() << "no error";
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
  }
}

TEST(TextTest, StrictFloatParsing) {
  struct Case {
    const char* s;
    bool ok;
    double value;
  };
  // Spaces are allowed on both sides here, whereas the integer parser refuses them at the end. Too
  // large a number is an error, but one too small to represent is accepted as 0.
  const Case kCases[] = {
      {"1.5", true, 1.5},   {" 1.5 ", true, 1.5}, {"-0.25", true, -0.25}, {"+3", true, 3},
      {"1e3", true, 1000},  {"1E-2", true, 0.01}, {".5", true, 0.5},      {"5.", true, 5},
      {"1,5", false, 0},    {"abc", false, 0},    {"", false, 0},         {" ", false, 0},
      {"1e", false, 0},     {"1e400", false, 0},  {"nan", false, 0},      {"inf", false, 0},
      {"1.5x", false, 0},   {"- 1", false, 0},    {"1e-400", true, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.s);
    double value = -777;
    EXPECT_EQ(TryStrToFloat(c.s, value), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : -777);
    EXPECT_EQ(StrToFloatDef(c.s, -777), c.ok ? c.value : -777);
  }
}

TEST(TextTest, GroupingOfThousands) {
  struct Case {
    int64_t value;
    const char* expected;
  };
  // The magnitude of INT64_MIN is one more than INT64_MAX, so this row fails if the value is
  // simply negated as a signed number.
  const Case kCases[] = {
      {0, "0"},           {999, "999"},           {1000, "1,000"},
      {-1234, "-1,234"},  {1234567, "1,234,567"}, {-100000, "-100,000"},
      {INT64_MIN, "-9,223,372,036,854,775,808"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(GroupThousands(c.value), c.expected);
  }
  EXPECT_EQ(FormatNumber(1234.5, 2), "1,234.50");
  // Rounds to the nearest and does not cut: 0.005 becomes 0.01, and below -1234.567 without
  // decimals becomes -1,235.
  EXPECT_EQ(FormatNumber(0.005, 2), "0.01");
  EXPECT_EQ(FormatNumber(-1234.567, 0), "-1,235");
}

}  // namespace
}  // namespace platform
