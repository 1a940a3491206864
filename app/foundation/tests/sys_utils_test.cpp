/*
 * Checks small helper functions, partly with tables of values and partly by their effects. The
 * delayed calls run on a virtual loop, which must exist before the call and runs a procedure only
 * when the test moves it. The log and the web opener are process-wide, so the tests that use them
 * clear them again before they end.
 */
#include "app/foundation/sys_utils.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/foundation/my_log.h"
#include "platform/date_time.h"
#include "platform/singletons.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The number is split into groups of four decimal digits, and minUnit says how many of the lowest
// groups are dropped, without rounding. 123456789 splits into 1, 2345 and 6789: with 2 only the
// first group is left, with 1 the first two. INT64_MIN is included because its magnitude does not
// fit a positive int64_t.
TEST(KorUnitNumber, GroupsOfFourDigitsWithUnitWords) {
  struct Case {
    int64_t value;
    int minUnit;
    bool thousands;
    const char* suffix;
    const char* text;
  };
  const Case kCases[] = {
      {123456789, 2, true, "", "1억"},
      {123456789, 1, true, "", "1억2,345만"},
      {123456789, 0, true, "", "1억2,345만6,789"},
      {123456789, 0, false, "", "1억2345만6789"},
      {100000000, 0, true, "", "1억"},  // zero groups are left out
      {0, 0, true, "원", ""},            // no suffix on an empty result
      {9999, 1, true, "원", ""},
      {-250000000, 2, true, "원", "-2억원"},
      {-5000, 1, true, "", ""},  // no lone minus
      {1234567890123456789, 0, true, "",
       "123경4,567조8,901억2,345만6,789"},
      {INT64_MIN, 4, false, "", "-922경"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FormatKorUnitNumberSigned(c.value, c.minUnit, c.thousands, c.suffix), c.text);
  }
  // The largest value splits into 1844, 6744, 0737, 0955 and 1615; the leading zeros of a group
  // are not printed.
  EXPECT_EQ(FormatKorUnitNumber(UINT64_MAX, 0, true, ""),
            "1,844경6,744조737억955만1,615");
}

// 0.29 times 100 is slightly below 29 in binary, so a bare cut after scaling would give 0.28 where
// 0.29 is expected. A negative digit count cuts to the left of the point: 123.456 with -1 gives
// 120. 1e300 is far beyond any 64-bit integer and must come back unchanged.
TEST(TruncToDigits, CutsTowardZero) {
  struct Case {
    double value;
    int digits;
    double expected;
  };
  const Case kCases[] = {
      {1.239, 2, 1.23},   {-1.239, 2, -1.23}, {1.5, 0, 1},        {-1.5, 0, -1},
      {0.29, 2, 0.29},    {1.005, 2, 1.0},    {2.675, 2, 2.67},   {123.456, -1, 120},
      {1e300, 2, 1e300},  {0, 3, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.value << " to " << c.digits);
    EXPECT_DOUBLE_EQ(TruncToDigits(c.value, c.digits), c.expected);
  }
  // NaN is not equal even to itself, so it cannot be a row of the table.
  EXPECT_TRUE(std::isnan(TruncToDigits(std::nan(""), 2)));
}

TEST(AsyncCallEx, RunsOnTheLoopLaterNeverInsideTheCall) {
  tavu_testing::VirtualLoop loop;
  std::vector<std::string> order;
  ASSERT_TRUE(AsyncCallEx(0, [&] { order.push_back("zero"); }));
  ASSERT_TRUE(AsyncCallEx(100, [&] { order.push_back("hundred"); }));
  loop.Loop().Post([&] { order.push_back("posted"); });
  // Even the call with no delay has only been queued so far. It then runs in turn with posted
  // work, ahead of what was posted after it.
  EXPECT_TRUE(order.empty());

  loop.RunPending();
  EXPECT_EQ(order, (std::vector<std::string>{"zero", "posted"}));
  loop.Advance(99ms);
  EXPECT_EQ(order.size(), 2u);
  loop.Advance(1ms);
  EXPECT_EQ(order.back(), "hundred");

  // An empty procedure is refused at the call, not when its time comes.
  EXPECT_FALSE(AsyncCallEx(0, {}));
}

TEST(AsyncCallEx, AnExceptionOfTheProcedureIsLoggedAndGoesNoFurther) {
  platform::ResetForTesting();
  tavu_testing::TempProgramFolder program;
  tavu_testing::VirtualLoop loop;
  MyLogEx().SetModuleName("Tavu");
  MyLogEx().Reset();
  bool after = false;

  ASSERT_TRUE(AsyncCallEx(0, [] { throw std::runtime_error("bad index"); }));
  // Queued behind the throwing call to show that the loop goes on to the next one.
  ASSERT_TRUE(AsyncCallEx(0, [&] { after = true; }));
  loop.RunPending();
  EXPECT_TRUE(after);

  // The lines have to be written out before the file is read below.
  ASSERT_TRUE(MyLogEx().Flush());
  std::ifstream in(program.Path() / "logs" / "Tavu.00.Exception.log");
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(content.find("] AsyncCallEx|Exception=bad index\n"), std::string::npos) << content;
  // Resets the shared objects while the temporary folder still exists, since the locals are
  // destroyed only after this line.
  platform::ResetForTesting();
}

// Only http and https pass, in upper or lower case, and the address reaches the opener unchanged.
// The refused texts, among them a scheme with no host, never get that far, as the list of opened
// addresses shows.
TEST(RunProgram, OpensOnlyWebAddresses) {
  std::vector<std::string> opened;
  SetWebOpener([&](std::string_view url) {
    opened.emplace_back(url);
    return true;
  });
  EXPECT_TRUE(RunProgram("https://example.com/notice?id=1"));
  EXPECT_TRUE(RunProgram("HTTP://example.com"));
  for (const char* refused : {"/usr/bin/xterm", "QZASync", "file:///etc/passwd",
                              "javascript:alert(1)", "ftp://example.com", "", "https://"}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(RunProgram(refused));
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/notice?id=1",
                                              "HTTP://example.com"}));
  // Also drops the function that refers to the local list.
  SetWebOpener({});
  EXPECT_FALSE(RunProgram("https://example.com"));  // headless: nothing to open with
}

TEST(SmallTexts, GuidDateTimeAndByteLength) {
  // Braces, upper-case hex digits, the version digit 4 and a variant digit of 8, 9, A or B, as a
  // random GUID has them.
  const std::regex guid(R"(^\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\}$)");
  const std::string a = NewGuidText();
  EXPECT_TRUE(std::regex_match(a, guid)) << a;
  EXPECT_NE(a, NewGuidText());

  const platform::TDateTime at = platform::EncodeDateTime(2024, 3, 5, 14, 30, 15, 7);
  EXPECT_EQ(DateTimeToText(at, true), "2024-03-05 14:30:15.007");
  EXPECT_EQ(DateTimeToText(at, false), "2024-03-05 14:30:15");

  // The length counts two bytes for each UTF-16 unit, not the UTF-8 bytes held: abc gives 6, and
  // the two Korean syllables give 4 although they take six bytes in UTF-8.
  EXPECT_EQ(TStrUtil::ByteLength("abc"), 6);
  EXPECT_EQ(TStrUtil::ByteLength("삼성"), 4);
  EXPECT_EQ(TStrUtil::ByteLength("\xF0\x9F\x98\x80"), 4);  // one character, two UTF-16 units
  std::string bytes = "keep";
  // A length of 0 leaves the text alone, while any other length tested here replaces it with zeros
  // instead of keeping a prefix.
  TStrUtil::SetLengthEx(bytes, 0);
  EXPECT_EQ(bytes, "keep");
  TStrUtil::SetLengthEx(bytes, 3);
  EXPECT_EQ(bytes, std::string(3, '\0'));
  std::u16string wide = u"x";
  TStrUtil::SetLengthEx(wide, 2);
  EXPECT_EQ(wide, std::u16string(2, u'\0'));
}

// The answers depend on the machine, so only their form and range can be checked.
TEST(SystemProbes, AnswerWithoutFailing) {
  const std::string ip = TSystemUtils::GetLocalIP();
  EXPECT_TRUE(std::regex_match(ip, std::regex(R"(^\d+\.\d+\.\d+\.\d+$)"))) << ip;
  const int usage = TSystemUtils::GetCPURUsage();
  EXPECT_GE(usage, 0);
  EXPECT_LE(usage, 100);
  EXPECT_FALSE(ForceForegroundWindow(nullptr));  // no window layer installed
}

}  // namespace
