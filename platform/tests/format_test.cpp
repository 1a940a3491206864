/*
 * Pins down the exact texts produced by the formatting functions for integers, strings, floats and
 * dates, and the values read back from date texts. Most tests build a list of produced and
 * expected texts and pass it to ExpectCases; errors, tolerant comparison and date parsing need
 * checks of their own. Floats are first taken to 15 significant digits and then rounded half away
 * from zero, a rule that recurs throughout the float tests. Expected texts include Korean day
 * names and the won sign, so they depend on fixed locale settings and not on the machine.
 */
#include "platform/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

namespace platform {
namespace {

// A call that must not compile cannot be written as a test case, so the missing implicit
// conversion is checked instead.
static_assert(!std::is_convertible_v<bool, FormatArg>, "Booleans are refused at compile time");

// Owns the produced text, because the functions return temporaries. The calls run while the list
// is being built, so an exception from one row ends the test before any row is compared.
struct Case {
  std::string got;
  const char* expected;
};

// The expected text labels the row in a failure message, and the loop goes on after a mismatch.
void ExpectCases(std::initializer_list<Case> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.got, c.expected);
  }
}

// Precision is a minimum count of digits without the sign: -5 with .3 gives "-005". Negative
// values under %u and %x wrap at the size of the argument's type, so an int -1 prints 8 hex digits
// and an int64_t -1 prints 16. A pointer is padded to 16 digits.
TEST(FormatTest, IntegersWidthsAndPrecision) {
  ExpectCases({
      {Format("%d", 42), "42"},
      {Format("%5d|", 42), "   42|"},
      {Format("%-5d|", 42), "42   |"},
      {Format("%05d", 42), "   42"},  // no zero flag: 05 is a width
      {Format("%.3d", 5), "005"},
      {Format("%.3d", -5), "-005"},
      {Format("%.2d", 7), "07"},
      {Format("%d", int64_t{-9000000000}), "-9000000000"},
      {Format("%d", std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {Format("%d", std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
      {Format("%u", -1), "4294967295"},
      {Format("%x", 255), "FF"},
      {Format("%.4X", 255), "00FF"},
      {Format("%x", -1), "FFFFFFFF"},
      {Format("%x", int64_t{-1}), "FFFFFFFFFFFFFFFF"},
      {Format("%d:%.2d:%.2d", 1, 2, 5), "1:02:05"},
      {Format("%d분%.2d초", 2, 5), "2분05초"},
      {Format("%p", static_cast<const void*>(nullptr)), "0000000000000000"},
  });
}

// The Korean name has 4 characters in 12 bytes of UTF-8. Width 6 therefore adds two blanks, where
// counting bytes would add none, and precision 2 keeps two whole characters instead of cutting one
// apart. A null text pointer prints as empty.
TEST(FormatTest, TextsCountCharactersNotBytes) {
  const std::string name = "삼성전자";
  ExpectCases({
      {Format("%s|%s", "a", std::string("b")), "a|b"},
      {Format("%5s|", "ab"), "   ab|"},
      {Format("%-5s|", "ab"), "ab   |"},
      {Format("%.2s", "abcdef"), "ab"},
      {Format("%.2s", name), "삼성"},
      {Format("%6s|", name), "  삼성전자|"},
      {Format("%s", std::string_view("view")), "view"},
      {Format("%s%s", 'x', static_cast<const char*>(nullptr)), "x"},
      {Format("100%%"), "100%"},
      {Format("%s (%.1n%%)", "A", 12.34), "A (12.3%)"},
  });
}

// Indexes start at 0, and an index also moves the running position: after "%1:s" a plain "%s"
// takes argument 2, hence "b c". A star takes its number from the arguments ahead of the value, so
// "%*.*f" reads width 8, precision 3 and then 3.14159.
TEST(FormatTest, IndexesAndStarArguments) {
  ExpectCases({
      {Format("%1:s %0:s", "a", "b"), "b a"},
      {Format("%0:s %s", "a", "b"), "a b"},
      {Format("%1:s %s", "a", "b", "c"), "b c"},
      {Format("%0:s%0:s", "ab"), "abab"},
      {Format("%*d|", 5, 42), "   42|"},
      {Format("%-*d|", 4, 7), "7   |"},
      {Format("%.*f", 1, 2.25), "2.3"},
      {Format("%*.*f", 8, 3, 3.14159), "   3.142"},
  });
}

// The double nearest to 1.005 lies slightly below it, but its 15 digits read 1.00500000000000, so
// two decimals give "1.01". The sign is decided after rounding: -0.001 becomes zero and loses its
// minus. NAN and INF ignore the precision.
TEST(FormatTest, FloatsRoundHalfAwayFromZeroOnFifteenDigits) {
  ExpectCases({
      {Format("%f", 1.5), "1.50"},  // two decimals by default
      {Format("%f", 3), "3.00"},    // integers are taken for floats
      {Format("%.0f", 2.5), "3"},
      {Format("%.0f", -2.5), "-3"},
      {Format("%.2f", 0.125), "0.13"},
      {Format("%.2f", 2.675), "2.68"},  // binary 2.67499999..., shown as its 15 digits
      {Format("%.2f", 1.005), "1.01"},
      {Format("%.2f", -1.005), "-1.01"},
      {Format("%.2f", -0.001), "0.00"},  // never "-0.00"
      {Format("%.1f", 0.05), "0.1"},
      {Format("%.3f", 1e-10), "0.000"},
      {Format("%.2f", 123456789.125), "123456789.13"},
      {Format("%f", std::nan("")), "NAN"},
      {Format("%.2f", -std::numeric_limits<double>::infinity()), "-INF"},
      {Format("%s|%d|%f", "005930", 1, 46027.0), "005930|1|46027.00"},
  });
}

// Rounding comes before grouping: 999.95 with one decimal becomes 1000.0 and so gains a comma.
// Without a precision %n writes two decimals and %m none. For %e the precision counts all
// significant digits, so .3 gives "1.23". %g turns to an exponent when the integer digits exceed
// the precision, as 1234.5 does with .3, or when the value is as small as 0.00001.
TEST(FormatTest, NumberCurrencyExponentAndGeneral) {
  ExpectCases({
      {Format("%n", 1234567.891), "1,234,567.89"},
      {Format("%.0n", 1234567), "1,234,567"},
      {Format("%.0n", -1234.5), "-1,235"},
      {Format("%.1n", 999.95), "1,000.0"},
      {Format("%n", 0.0), "0.00"},
      {Format("%.0n", 100), "100"},
      {Format("%m", 1234.5), "₩1,235"},
      {Format("%m", -1234.5), "-₩1,235"},
      {Format("%.2m", 1234.5), "₩1,234.50"},
      {Format("%8m|", 1234), "  ₩1,234|"},
      {Format("%e", 1234.5), "1.23450000000000E+003"},
      {Format("%.3e", 0.00012345), "1.23E-004"},
      {Format("%.3e", 0.0), "0.00E+000"},
      {Format("%g", 1234.5), "1234.5"},
      {Format("%g", 1e20), "1E020"},
      {Format("%g", 0.00001), "1E-005"},
      {Format("%g", 0.0001), "0.0001"},
      {Format("%.3g", 1234.5), "1.23E003"},
  });
}

// Integers are taken for %f, but no other crossing of types in these rows is. With two arguments
// the valid indexes are 0 and 1, so "%2:d" is out of range. A star needs an integer, and a
// specifier cut off before its letter is an error, not literal text.
TEST(FormatTest, MismatchesThrowFormatError) {
  EXPECT_THROW(Format("%d", "abc"), FormatError);
  EXPECT_THROW(Format("%d", 1.5), FormatError);
  EXPECT_THROW(Format("%x", 1.5), FormatError);
  EXPECT_THROW(Format("%s", 5), FormatError);
  EXPECT_THROW(Format("%f", "1.5"), FormatError);
  EXPECT_THROW(Format("%p", 5), FormatError);
  EXPECT_THROW(Format("%d %d", 1), FormatError);
  EXPECT_THROW(Format("%2:d", 1, 2), FormatError);
  EXPECT_THROW(Format("%*d", "x", 1), FormatError);
  EXPECT_THROW(Format("abc %"), FormatError);
  EXPECT_THROW(Format("%5.2"), FormatError);
  EXPECT_THROW(Format("%k", 1), FormatError);
  try {
    // The first specifier matches and the second does not, as 2 is no text; the message must quote
    // the whole format, not the failing part.
    Format("%d|%s", 1, 2);
    FAIL() << "no error";
  } catch (const FormatError& e) {
    EXPECT_STREQ(e.what(), "Format '%d|%s' invalid or incompatible with argument");
  }
}

// Fifteen significant digits hide the binary remainder of 0.1 + 0.2. A number with 15 integer
// digits is written out, while 1e15 has 16 and changes to an exponent. That exponent has no
// padding: "1E-5" here, against "1E-005" from %g.
TEST(FormatFloatTest, FloatToStrUsesTheGeneralForm) {
  ExpectCases({
      {FloatToStr(0), "0"},
      {FloatToStr(-0.0), "0"},
      {FloatToStr(0.1), "0.1"},
      {FloatToStr(0.1 + 0.2), "0.3"},
      {FloatToStr(1.0 / 3), "0.333333333333333"},
      {FloatToStr(-2.5), "-2.5"},
      {FloatToStr(100), "100"},
      {FloatToStr(123456789012345.0), "123456789012345"},
      {FloatToStr(1e15), "1E15"},
      {FloatToStr(1e20), "1E20"},
      {FloatToStr(1.23456789012345678e17), "1.23456789012346E17"},
      {FloatToStr(0.0001), "0.0001"},
      {FloatToStr(0.00001), "1E-5"},
      {FloatToStr(-1.5e-7), "-1.5E-7"},
      {FloatToStr(std::nan("")), "NAN"},
      {FloatToStr(std::numeric_limits<double>::infinity()), "INF"},
  });
}

// The third argument is the number of significant digits and is applied before the decimals:
// 123.456 with 4 becomes 123.5 and then prints as "123.50". For ffExponent the last argument sets
// the exponent's digits instead. 1e20 has more integer digits than the 15 allowed, so ffFixed
// falls back to the general form.
TEST(FormatFloatTest, FloatToStrFForms) {
  ExpectCases({
      {FloatToStrF(1234.5, TFloatFormat::ffFixed, 15, 2), "1234.50"},
      {FloatToStrF(1234.5, TFloatFormat::ffNumber, 15, 2), "1,234.50"},
      {FloatToStrF(1234.5, TFloatFormat::ffCurrency, 15, 2), "₩1,234.50"},
      {FloatToStrF(123.456, TFloatFormat::ffFixed, 4, 2), "123.50"},  // four significant digits
      {FloatToStrF(1234.5678, TFloatFormat::ffGeneral, 6, 0), "1234.57"},
      {FloatToStrF(1234.5, TFloatFormat::ffExponent, 4, 2), "1.235E+03"},
      {FloatToStrF(1e20, TFloatFormat::ffFixed, 15, 2), "1E20"},
  });
}

// Sections stand for positive, negative and zero, and the zero section is chosen after rounding,
// so 0.001 at two decimals gives "zero". A negative section supplies its own sign, here the
// brackets. Digits fill the placeholders from the right and the first one takes the surplus: 1234
// in "0-0" puts 4 last and 123 in front. "0" forces a digit, "#" leaves out an unneeded zero. An
// empty pattern gives the general form.
TEST(FormatFloatTest, PicturePatterns) {
  ExpectCases({
      {FormatFloat("0.00", 0.125), "0.13"},
      {FormatFloat("0.00", 2.675), "2.68"},
      {FormatFloat("#,##0", 1234567), "1,234,567"},
      {FormatFloat("#,##0", 999.5), "1,000"},
      {FormatFloat("#,##0", 0), "0"},
      {FormatFloat("#,##0.00", -1234.5), "-1,234.50"},
      {FormatFloat("#,##0.00", -0.001), "0.00"},
      {FormatFloat("#,##0.00;(#,##0.00);zero", -1234.5), "(1,234.50)"},
      {FormatFloat("#,##0.00;(#,##0.00);zero", 0), "zero"},
      {FormatFloat("#,##0.00;(#,##0.00);zero", 0.001), "zero"},  // rounds to zero
      {FormatFloat("#,##0.00;;zero", -2), "-2.00"},                // empty section: the first
      {FormatFloat("0", 2.5), "3"},
      {FormatFloat("0", -2.5), "-3"},
      {FormatFloat("000", 7), "007"},
      {FormatFloat("#", 0), ""},
      {FormatFloat("#.##", 0.5), ".5"},
      {FormatFloat("0.###", 1.5), "1.5"},
      {FormatFloat("0.0##", 1), "1.0"},
      {FormatFloat("0.##", 1), "1"},
      {FormatFloat(".00", 12.5), "12.50"},
      {FormatFloat("00-00", 1234), "12-34"},
      {FormatFloat("0-0", 1234), "123-4"},
      {FormatFloat("'₩'#,##0", 1234), "₩1,234"},
      {FormatFloat("0.0\"%\"", 12.34), "12.3%"},
      {FormatFloat("0.00", 1e20), "100000000000000000000.00"},
      {FormatFloat("", 1.5), "1.5"},
  });
}

// The digit count is a minimum and does not shorten a result. Negative values show the full width
// of their type, 8 digits for int and 16 for int64_t.
TEST(FormatFloatTest, IntegerTexts) {
  ExpectCases({
      {IntToStr(-5), "-5"},
      {IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {IntToStr(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
      {IntToHex(255, 4), "00FF"},
      {IntToHex(0x1A, 0), "1A"},
      {IntToHex(-1, 1), "FFFFFFFF"},
      {IntToHex(int64_t{-1}, 1), "FFFFFFFFFFFFFFFF"},
      {IntToHex(uint8_t{0xAB}, 1), "AB"},
  });
}

TEST(FormatFloatTest, SameValueUsesTheFuzzyEpsilon) {
  struct DoubleCase {
    // An epsilon of 0 asks for the default tolerance, which grows with the values: around 1e6 it
    // is 1e6 * 1e-12 = 1e-6, so a gap of 1e-7 passes and 1e-5 does not. Near zero it stays at
    // 1e-12. A given epsilon is an absolute gap. NaN equals nothing, itself included.
    double a, b, epsilon;
    bool same;
  };
  const DoubleCase kDoubles[] = {
      {1.0, 1.0 + 1e-13, 0, true},  {1.0, 1.0 + 1e-11, 0, false}, {1e6, 1e6 + 1e-7, 0, true},
      {1e6, 1e6 + 1e-5, 0, false},  {0, 1e-12, 0, true},          {0, 2e-12, 0, false},
      {-3, -3 - 1e-12, 0, true},    {1.0, 1.05, 0.1, true},       {1.0, 1.2, 0.1, false},
      {std::nan(""), std::nan(""), 0, false},
  };
  for (const auto& c : kDoubles) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.epsilon);
    EXPECT_EQ(SameValue(c.a, c.b, c.epsilon), c.same);
  }
  // Float arguments get a coarser default of 1e-4: a gap of 0.00005 passes here but would fail
  // between doubles.
  EXPECT_TRUE(SameValue(1.0f, 1.00005f));
  EXPECT_FALSE(SameValue(1.0f, 1.0002f));
  EXPECT_TRUE(SameValue(1000.0f, 1000.05f));  // 1000 * 1e-4 = 0.1
  EXPECT_TRUE(IsZero(1e-13));
  EXPECT_FALSE(IsZero(1e-11));
  EXPECT_TRUE(IsZero(0.05, 0.1));
  EXPECT_TRUE(IsZero(1e-5f));
  EXPECT_FALSE(IsZero(1e-3f));
}

TEST(FormatDateTimeTest, Specifiers) {
  // Month, day, minute and second have one digit and the milliseconds two, so padded and unpadded
  // specifiers give different texts.
  const TDateTime v = EncodeDateTime(2026, 1, 5, 14, 7, 9, 45);  // a Monday
  // Letter case makes no difference to these specifiers, and the length sets the padding: "z"
  // writes 45 and "zzz" writes 045. "c" leaves out the time when it is midnight, as the plain date
  // shows.
  ExpectCases({
      {FormatDateTime("yyyy-mm-dd hh:nn:ss", v), "2026-01-05 14:07:09"},
      {FormatDateTime("YYYY-MM-DD HH:NN:SS:ZZZ", v), "2026-01-05 14:07:09:045"},
      {FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", v), "2026-01-05 14:07:09.045"},
      {FormatDateTime("YYYYMMDD", v), "20260105"},
      {FormatDateTime("yy.m.d", v), "26.1.5"},
      {FormatDateTime("h:n:s.z", v), "14:7:9.45"},
      {FormatDateTime("mm/dd/yy", v), "01-05-26"},  // "/" writes the date separator
      {FormatDateTime("ddd dddd", v), "월 월요일"},
      {FormatDateTime("mmm mmmm", v), "1월 1월"},
      {FormatDateTime("ddddd", v), "2026-01-05"},
      {FormatDateTime("dddddd", v), "2026년 1월 5일 월요일"},
      {FormatDateTime("c", v), "2026-01-05 14:07:09"},
      {FormatDateTime("c", EncodeDate(2026, 1, 5)), "2026-01-05"},
      {FormatDateTime("t|tt", v), "14:07|14:07:09"},
      {FormatDateTime("aaa aaaa", v), "월 월요일"},
  });
}

// "m" means minutes when the specifier before it was an hour, so one pattern can use "mm" for
// month 01 and again for minute 07. Quoted text in between does not break that link. Quoted
// letters are copied as they are, and an unclosed quote runs to the end of the pattern.
TEST(FormatDateTimeTest, MinutesAfterHoursAndLiterals) {
  const TDateTime v = EncodeDateTime(2026, 1, 5, 14, 7, 9, 45);
  ExpectCases({
      {FormatDateTime("hh:mm", v), "14:07"},
      {FormatDateTime("h:m", v), "14:7"},
      {FormatDateTime("yyyy-mm-dd hh:mm:ss", v), "2026-01-05 14:07:09"},
      {FormatDateTime("hh'시' mm'분'", v), "14시 07분"},
      {FormatDateTime("ss mm", v), "09 01"},  // after seconds, m is the month again
      {FormatDateTime("'yyyy' yyyy", v), "yyyy 2026"},
      {FormatDateTime("\"hh:mm\" hh", v), "hh:mm 14"},
      {FormatDateTime("'unclosed", v), "unclosed"},
      {FormatDateTime("x#", v), "x#"},
  });
}

// A marker switches the whole pattern to the 12-hour clock, including hours written before it:
// "h:nn am/pm" gives 2 for 14. Hour 0 and hour 12 both show as 12. The marker's letter case
// carries over to the output.
TEST(FormatDateTimeTest, TwelveHourClock) {
  const TDateTime afternoon = EncodeDateTime(2026, 1, 5, 14, 7, 0, 0);
  const TDateTime pastMidnight = EncodeDateTime(2026, 1, 5, 0, 30, 0, 0);
  const TDateTime noon = EncodeDateTime(2026, 1, 5, 12, 0, 0, 0);
  ExpectCases({
      {FormatDateTime("h:nn am/pm", afternoon), "2:07 pm"},
      {FormatDateTime("hh:nn AM/PM", afternoon), "02:07 PM"},
      {FormatDateTime("h:nn am/pm", pastMidnight), "12:30 am"},
      {FormatDateTime("h:nn am/pm", noon), "12:00 pm"},
      {FormatDateTime("h a/p", afternoon), "2 p"},
      {FormatDateTime("h A/P", pastMidnight), "12 A"},
      {FormatDateTime("ampm h:nn", afternoon), "오후 2:07"},
      {FormatDateTime("ampm h:nn", pastMidnight), "오전 12:30"},
      {FormatDateTime("hh 'am/pm'", afternoon), "14 am/pm"},  // quoted: stays a 24-hour clock
  });
}

TEST(StrToDateTimeTest, ReadsTheFixedDateAndTimeFormsOnly) {
  // Texts without a century or without a year are completed from the current date, so the expected
  // values are computed from it. Integer division keeps the century: 2031 / 100 * 100 is 2000, and
  // "26" becomes 2026.
  const int year = YearOf(Date());
  struct DateCase {
    const char* text;
    // The marker is unambiguous because the accepted rows expect values of zero or more.
    double expected;  // -1: refused
  };
  const DateCase kCases[] = {
      {"2026-12-16 09:05:00", EncodeDateTime(2026, 12, 16, 9, 5, 0, 0)},
      {"  2026-1-2  9:05  ", EncodeDateTime(2026, 1, 2, 9, 5, 0, 0)},
      {"2026-12-16", EncodeDate(2026, 12, 16)},
      {"26-12-16", EncodeDate(year / 100 * 100 + 26, 12, 16)},
      {"12-16", EncodeDate(year, 12, 16)},
      {"09:05:07.250", EncodeTime(9, 5, 7, 250)},
      {"2026-12-16T09:05:00.000Z", -1},
      {"2026/12/16", -1},
      {"2026-02-30", -1},
      {"24:00", -1},
      {"", -1},
      {"abc", -1},
      {"2026-12-16 x", -1},
  };
  for (const DateCase& c : kCases) {
    SCOPED_TRACE(c.text);
    // Starts from a value that no accepted row expects, to prove that a refused text leaves the
    // output unchanged.
    TDateTime value = 42;
    EXPECT_EQ(TryStrToDateTime(c.text, value), c.expected >= 0);
    EXPECT_DOUBLE_EQ(value, c.expected >= 0 ? c.expected : 42);
  }
}

}  // namespace
}  // namespace platform
