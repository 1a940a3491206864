/*
 * Checks how flow, finance, score and blacklist records read JSON arrays, write them back, compare
 * themselves and work out derived values. The ReadCase tables pair an input array with the JSON
 * expected once it is read into a prepared seed, or with kRaises where the read must throw. The
 * seed holds odd values, so the result shows which fields a short array leaves alone and which are
 * cleared. Dates are day numbers with the time as a fraction, 46027.5 being noon on 2026-01-05.
 * Tests that depend on today or on the time zone create a LocalClock or LocalTimeZone first and
 * keep it to their end. The finance tests build their input with FinanceJA.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/tests/records_test_support.h"
#include "app/foundation/my_log.h"
#include "platform/date_time.h"
#include "testing/temp_folder.h"

namespace {

using namespace Data::Types;
using records_test::CheckReads;
using records_test::JA;
using records_test::kRaises;
using records_test::LocalClock;
using records_test::ReadCase;

// The fields that neither form of TSPData writes.
std::string SPDataTail(const TSPData& d) {
  // Dumping the ten fields as one array lets a single string comparison cover them all, and a
  // mismatch prints every value.
  TJsonArray ja = {d.FI, d.IR, d.IT, d.BK, d.FD, d.ET, d.PR, d.C, d.CH, d.CR};
  return ja.dump();
}

// Captures the lines logged under one tag while it lives; the log files go to a temporary program
// folder when the logger is first made here.
class LogCapture {
 public:
  // The callback holds `this`, so a capture must stay at its address while the hook is set. Lines
  // under other tags are dropped, which keeps unrelated logging out of the counts.
  explicit LogCapture(std::string tag) : tag_(std::move(tag)) {
    MyLogEx().SetOnDebug([this](TMyLog*, std::string_view message, std::string_view tag) {
      if (tag == tag_) lines_.emplace_back(message);
    });
  }
  ~LogCapture() {
    // The hook goes first, because it writes into lines_, which dies right after this body. The
    // flush then runs while folder_ still exists, as members are destroyed only after the body
    // ends.
    MyLogEx().SetOnDebug(nullptr);
    MyLogEx().Flush();
  }
  // The reference is good only as long as the capture lives.
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  // Declared first so that the folder exists before the constructor body calls MyLogEx(), and is
  // destroyed last, after the destructor has flushed.
  tavu_testing::TempProgramFolder folder_;
  std::string tag_;
  std::vector<std::string> lines_;
};

// ----- TSPData -----

TEST(SPDataTest, FullFormCarriesTheSumAndTheDateOnly) {
  // FI and CR are not part of the full form; they are set here so that the tail check below would
  // notice a read that clears them.
  TSPData seed;
  seed.Clear("OLD");
  seed.FI = 7;
  seed.CR = 1.5;
  // The third element written is the sum of the two after it, as in 3000000000 + -4000000000 =
  // -1000000000. Amounts lose their fraction toward zero: 10.9 and -20.9 become 10 and -20, which
  // gives -10. Six elements are the least that is read; with five the record stays as it was.
  const ReadCase kCases[] = {
      {R"(["005930",46027.0,30.0,10.0,20.0,-5.0,3.0])",
       R"(["005930",46027.0,30.0,10.0,20.0,-5.0,3.0])"},
      // Element 2 is derived and never read, whatever it holds; T keeps its time when read.
      {R"(["005930",46027.6,"x",10,20,-5,3,99])", R"(["005930",46027.0,30.0,10.0,20.0,-5.0,3.0])"},
      {R"(["005930",46027,0,10,20,-5])",
       R"(["005930",46027.0,30.0,10.0,20.0,-5.0,0.0])"},                      // R kept
      {R"(["005930",46027,0,10,20])", R"(["OLD",0.0,0.0,0.0,0.0,0.0,0.0])"},  // untouched
      // Amounts beyond 32 bits come back whole.
      {R"(["005930",46027,0,3000000000.0,-4000000000,0,0])",
       R"(["005930",46027.0,-1000000000.0,3000000000.0,-4000000000.0,0.0,0.0])"},
      {R"(["005930",46027,0,10.9,-20.9,0,0])", R"(["005930",46027.0,-10.0,10.0,-20.0,0.0,0.0])"},
      {R"(["005930",46027,0,{},20,-5])", kRaises},
  };
  CheckReads(seed, kCases);
  for (const auto& c : kCases) {
    // A raising input would throw out of the plain FromJA call below and end the test.
    if (c.expected == kRaises) continue;
    TSPData read = seed;
    read.FromJA(JA(c.input));
    EXPECT_EQ(SPDataTail(read), SPDataTail(seed)) << c.input;  // no clear
  }
  TSPData withTime = seed;
  // The JSON form shows only the date, so the time has to be checked on the field itself. The 0 in
  // the sum's place is ignored: FK() is worked out from the flows as 1 + 2 = 3.
  withTime.FromJA(JA(R"(["005930",46027.6,0,1,2,3])"));
  EXPECT_EQ(withTime.T, 46027.6);
  EXPECT_EQ(withTime.FK(), 3);
  EXPECT_EQ(withTime.A(), 3);
}

TEST(SPDataTest, SimpleFormReadsTheFullTailFromSixteenElements) {
  // The case given as UTC text depends on the zone. Midnight UTC is nine in the morning here,
  // 46027.375, which is written as 46027.0.
  records_test::LocalTimeZone zone;
  TSPData seed;
  seed.Clear("OLD");
  // R gets a value different from the tail's 7, so that a field read into the wrong place shows
  // up.
  seed.R = 4;
  seed.FI = seed.IR = seed.IT = seed.BK = seed.FD = seed.ET = seed.PR = 7;
  seed.C = 7;
  seed.CH = 7;
  seed.CR = 7.5;
  struct Case {
    const char* input;
    const char* simple;
    const char* tail;
  };
  // Five elements are enough for the code, the time and three flows, and four change nothing. The
  // ten tail fields are taken all together from sixteen elements on, never in part.
  const Case kCases[] = {
      {R"(["005930",46027.5,1,2,3,4,5,6,7,8,9,10,11,12,13,14.5])",
       R"(["005930",46027.0,1.0,2.0,3.0,4.0])", "[5.0,6.0,7.0,8.0,9.0,10.0,11.0,12,13,14.5]"},
      {R"(["005930",46027.5,1,2,3,4,5,6,7,8,9,10,11,12,13])",
       R"(["005930",46027.0,1.0,2.0,3.0,4.0])",
       "[7.0,7.0,7.0,7.0,7.0,7.0,7.0,7,7,7.5]"},  // 15 elements: the tail stays
      {R"(["005930","2026-01-05T00:00:00Z",1,2,3])", R"(["005930",46027.0,1.0,2.0,3.0,4.0])",
       "[7.0,7.0,7.0,7.0,7.0,7.0,7.0,7,7,7.5]"},  // R stays
      {R"(["005930",46027.5,1,2])", R"(["OLD",0.0,0.0,0.0,0.0,4.0])",
       "[7.0,7.0,7.0,7.0,7.0,7.0,7.0,7,7,7.5]"},  // untouched
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    TSPData read = seed;
    read.FromSimpleJA(JA(c.input));
    EXPECT_EQ(read.ToSimpleJson(), c.simple);
    EXPECT_EQ(SPDataTail(read), c.tail);
  }
  // An array standing where a flow is expected raises, although the array is long enough to be
  // read.
  TSPData read = seed;
  EXPECT_THROW(read.FromSimpleJA(JA(R"(["005930",46027.5,1,2,[]])")), EJsonConvertError);
}

TEST(SPDataTest, SameComparesTheFlowsWithinTheDefaultTolerance) {
  TSPData a;
  a.Clear("005930");
  // Doubles near 1e15 lie 0.125 apart, so adding 0.5 gives a truly different value and the
  // comparison below tests the tolerance, not rounding.
  a.F = 1e15;
  a.K = 100;
  TSPData b = a;
  b.T = 46027;
  b.C = 5;
  b.CH = 5;
  b.CR = 5;
  EXPECT_TRUE(a.IsSame(b));  // T, C, CH, CR are not compared
  b.F = 1e15 + 0.5;          // within 1e-12 relative
  EXPECT_TRUE(a.IsSame(b));
  // One millionth on 100 is 1e-8 relative, ten thousand times the tolerance.
  b.K = 100.000001;
  EXPECT_FALSE(a.IsSame(b));
  EXPECT_TRUE(a.IsChanged(b));
  b = a;
  b.PR = 1;
  EXPECT_FALSE(a.IsSame(b));
  b = a;
  b.S = "000660";
  EXPECT_FALSE(a.IsSame(b));
}

TEST(SPDataTest, TodayValidNeedsTodaysTimeAndACode) {
  LocalClock clock;
  TSPData data;
  data.Clear("005930");
  // A time late in the day still counts as today, because the date decides and not the distance
  // from now.
  data.T = platform::EncodeDateTime(2026, 1, 5, 23, 59, 0, 0);
  EXPECT_TRUE(data.IsTodayValid());
  data.T = platform::EncodeDateTime(2026, 1, 4, 15, 30, 0, 0);
  EXPECT_FALSE(data.IsTodayValid());
  // The time is made valid again so that the missing code alone causes the refusal.
  data.T = platform::Now();
  data.S.clear();
  EXPECT_FALSE(data.IsTodayValid());
}

// ----- TSPSimple, TSPDetail, TJisuSPData -----

TEST(SPSimpleTest, ReadsFourOrFiveElementsWithoutClearing) {
  // R = 9 shows through when an array has only four elements, and T = 1 shows through when it is
  // too short to be read at all.
  TSPSimple seed;
  seed.T = 1;
  seed.R = 9;
  const ReadCase kCases[] = {
      {"[46027.5,1,2,3,4]", "[46027.0,1.0,2.0,3.0,4.0]"},
      {"[46027.5,1,2,3,4,5]", "[46027.0,1.0,2.0,3.0,4.0]"},
      {"[46027.5,1,2,3]", "[46027.0,1.0,2.0,3.0,9.0]"},
      {"[46027.5,1,2]", "[1.0,0.0,0.0,0.0,9.0]"},
      {"[46027.5,5000000000,2,3]", "[46027.0,5000000000.0,2.0,3.0,9.0]"},
      {R"([46027.5,1,"x",3])", kRaises},
  };
  CheckReads(seed, kCases);

  TSPData spData;
  spData.Clear("005930");
  // F, M and K get 1, 2 and 3, yet the array below reads 1, 3, 2: K is written before M. Swapping
  // the two in the record or in this test would break the expected text.
  spData.T = 46027.5;
  spData.F = 1;
  spData.M = 2;
  spData.K = 3;
  spData.R = 4;
  TSPSimple simple = seed;
  simple.FromSPData(spData);
  EXPECT_EQ(simple.T, 46027.5);  // with its time
  EXPECT_EQ(simple.ToJson(), "[46027.0,1.0,3.0,2.0,4.0]");
  EXPECT_TRUE(simple.IsValid());
  // The array carries 46027.0 while `simple` still holds 46027.5. T takes part in the comparison,
  // so the two match only after the time is cut off by hand.
  TSPSimple read;
  read.FromJA(simple.ToJA());
  EXPECT_FALSE(read.IsSame(simple));  // the time part is not carried
  simple.T = 46027;
  EXPECT_TRUE(read.IsSame(simple));
  EXPECT_FALSE(TSPSimple().IsValid());
}

TEST(SPDetailTest, ReadsTiersAfterClearing) {
  TSPDetail seed;
  seed.T = 1;
  seed.FN = 9;
  seed.V = 9;
  const char* const kFull =
      "[46027.0,1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0,9.0,10.0,11.0,12.0,13.0,14.0,15.0,16.0,17,18,19.5,"
      "20]";
  // The record is cleared first, so whatever an array does not reach ends as 0 and never as the
  // seed's 9. With 19 elements only the first five are taken, with 20 everything but V, and with
  // 21 V as well; further elements are ignored. Three elements leave a fully cleared record.
  const ReadCase kCases[] = {
      {"[46027.5,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19.5,20]", kFull},
      {"[46027.5,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19.5,20,21]", kFull},
      {"[46027.5,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19.5]",
       "[46027.0,1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0,9.0,10.0,11.0,12.0,13.0,14.0,15.0,16.0,17,18,19.5,"
       "0]"},
      {"[46027.5,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18]",
       "[46027.0,1.0,2.0,3.0,4.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0,0,0.0,0]"},
      {"[46027.5,1,2,3]",
       "[46027.0,1.0,2.0,3.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0,0,0.0,0]"},
      {"[46027.5,1,2]",
       "[0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0,0,0.0,0]"},
      {"[46027.5,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19.5,[]]", kRaises},
  };
  CheckReads(seed, kCases);

  TSPDetail a;
  a.FromJA(JA("[46027.5,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19.5,20]"));
  EXPECT_EQ(a.A(), 3);
  TSPDetail b = a;
  b.C = b.CH = 0;
  b.CR = 0;
  b.V = 0;
  EXPECT_TRUE(a.IsSame(b));  // C, CH, CR, V are not compared
  b.FN = 0;
  EXPECT_TRUE(a.IsChanged(b));
}

// The nine group figures, elements 4 to 12, are read but written as zeros, so a record does not
// survive a round trip. They are still converted on reading, which is why a text among them
// raises. The five figures behind them need all 18 elements; with 17 they stay cleared.
TEST(JisuSPDataTest, GroupFiguresAreNotCarriedBack) {
  TJisuSPData seed;
  seed.UpdateTimeF = 5;
  const ReadCase kCases[] = {
      {"[46027.5,1,2,3,4,5,6,7,8,9,10,11,12,2500.5,-12.5,-0.5,1000,2000]",
       "[46027.0,1.0,2.0,3.0,0,0,0,0,0,0,0,0,0,2500.5,-12.5,-0.5,1000.0,2000.0]"},
      {"[46027.5,1,2,3,4,5,6,7,8,9,10,11,12,2500.5,-12.5,-0.5,1000]",
       "[46027.0,1.0,2.0,3.0,0,0,0,0,0,0,0,0,0,0.0,0.0,0.0,0.0,0.0]"},
      {"[46027.5,1,2]", "[0.0,0.0,0.0,0.0,0,0,0,0,0,0,0,0,0,0.0,0.0,0.0,0.0,0.0]"},
      {R"([46027.5,1,2,3,4,5,6,7,8,"x",10,11,12,2500.5,-12.5,-0.5,1000,2000])", kRaises},
  };
  CheckReads(seed, kCases);

  TJisuSPData sent;
  sent.FromJA(JA("[46027.5,1,2,3,4,5,6,7,8,9,10,11,12,2500.5,-12.5,-0.5,1000,2000]"));
  EXPECT_EQ(sent.etcsun, 12);
  EXPECT_EQ(sent.UpdateTimeF, 0);  // cleared by the read
  TJisuSPData back;
  back.FromJA(sent.ToJA());
  EXPECT_EQ(back.secsun, 0);
  // The group figures are part of the comparison, so losing them makes the two records differ.
  EXPECT_FALSE(back.IsSame(sent));
  EXPECT_TRUE(sent.IsValid());
  sent.T = 1;
  EXPECT_FALSE(sent.IsValid());
}

TEST(JisuSPDataTest, UpdateTimesFollowChangesOfTheHundred) {
  LocalClock clock;
  struct Case {
    double before, after;
    bool stamped;
  };
  // Values are compared in whole hundreds cut toward zero. 1234 and 1299 both give 12, while 1300
  // gives 13 and is stamped. -150 gives -1 and -99 gives 0, which is a change too.
  const Case kCases[] = {
      {1234, 1299, false}, {1299, 1300, true},
      {1300, 1300, false}, {-50, 50, false},  // both cut to 0
      {-150, -99, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.before << " -> " << c.after);
    TJisuSPData old;
    old.F = old.K = old.R = c.before;
    TJisuSPData now = old;
    // 3 is a marker no real stamp would equal. Only F is changed afterwards, so the other two
    // times must still hold it.
    now.UpdateTimeF = now.UpdateTimeK = now.UpdateTimeR = 3;
    now.F = c.after;
    now.ProcessUpdateTime(old);
    // The exact comparison needs a clock that stands still between the stamping and this call.
    EXPECT_EQ(now.UpdateTimeF, c.stamped ? platform::Now() : 3);
    EXPECT_EQ(now.UpdateTimeK, 3);
    EXPECT_EQ(now.UpdateTimeR, 3);
  }
}

// ----- TFinanceDataDetail -----

class FinanceTest : public ::testing::Test {
 protected:
  // The expectations on this year, last year and BetweenYears() are written for 2026 and would go
  // wrong with the real date.
  LocalClock clock_;  // 2026-01-05
};

TEST_F(FinanceTest, DetailReadsMoreThanFourElementsAndRecomputesItsMargins) {
  TFinanceDataDetail seed;
  seed.Idx = 9;
  seed.DateText = "old";
  seed.BizProfitCR = 7;
  seed.IsForecast = true;
  // The operating margin is worked out from the figures, 150 / 1000 = 15 percent, so the 99 given
  // in its place is ignored. The change and the forecast flag keep the seed's 7 and true when the
  // array ends before them. Zero sales give a margin of 0 instead of a division by zero.
  const ReadCase kCases[] = {
      {R"([1,"2025/12",1000,150,-30,99,12.5,1])",
       R"([1,"2025/12",1000.0,150.0,-30.0,15.0,12.5,1])"},
      {R"([1,"2025/12",1000,150,-30,99,12.5,0,"extra"])",
       R"([1,"2025/12",1000.0,150.0,-30.0,15.0,12.5,0])"},
      {R"([1,"2025/12",1000,150,-30,99,12.5])", R"([1,"2025/12",1000.0,150.0,-30.0,15.0,12.5,1])"},
      {R"([1,"2025/12",1000,150,-30,99])", R"([1,"2025/12",1000.0,150.0,-30.0,15.0,7.0,1])"},
      {R"([1,"2025/12",0,150,-30])", R"([1,"2025/12",0.0,150.0,-30.0,0.0,7.0,1])"},  // no sales
      {R"([1,"2025/12",1000,150])", R"([9,"old",0.0,0.0,0.0,0.0,7.0,1])"},           // untouched
      {R"([1,"2025/12",1000,"x",-30])", kRaises},
  };
  CheckReads(seed, kCases);

  TFinanceDataDetail detail;
  // Margins are cut to two decimals, not rounded: 2000 / 3000 is 66.666... percent and gives
  // 66.66, where rounding would give 66.67.
  detail.FromJA(JA(R"([0,"2025/12",3000,-1000,2000])"));
  EXPECT_DOUBLE_EQ(detail.BizProfitPercnt, -33.33);
  EXPECT_DOUBLE_EQ(detail.NetProfitPercnt, 66.66);
}

TEST_F(FinanceTest, DetailPropertiesFollowThePeriodText) {
  struct Case {
    const char* dateText;
    bool forecast;
    bool thisYear, lastYear;
    int qtIdx;
    const char* dateTextFull;
    const char* yearTextFull;
    int betweenYears;
  };
  // Months 03, 06, 09 and 12 give quarters 0 to 3, and any other month text, "12E" included, gives
  // -1. The "(E)" is added for the forecast flag, not for an E in the text, so "2026/12E" ends
  // with both. BetweenYears() counts back from 2026, so 2022 gives 4, and it returns -1 for a year
  // that is not a number.
  const Case kCases[] = {
      {"2026/03", false, true, false, 0, "2026/03", "2026", 0},
      {"2025/06", false, false, true, 1, "2025/06", "2025", 1},
      {"2025/09", true, false, true, 2, "2025/09(E)", "2025(E)", 1},
      {"2022/12", false, false, false, 3, "2022/12", "2022", 4},
      {"2026/12E", true, true, false, -1, "2026/12E(E)", "2026(E)", 0},  // marked month
      {"2026/11", false, true, false, -1, "2026/11", "2026", 0},
      {"2026", false, true, false, -1, "2026", "2026", 0},
      {"2026E/12", false, false, false, 3, "2026E/12", "2026E", -1},  // no numeric year
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.dateText);
    TFinanceDataDetail detail;
    detail.DateText = c.dateText;
    detail.IsForecast = c.forecast;
    detail.UpdateProps();
    EXPECT_EQ(detail.IsThisYear, c.thisYear);
    EXPECT_EQ(detail.IsLastYear, c.lastYear);
    EXPECT_EQ(detail.QtIdx, c.qtIdx);
    // The four flags must agree with QtIdx; at -1 none of them may be set.
    const bool quarters[] = {detail.IsQt1, detail.IsQt2, detail.IsQt3, detail.IsQt4};
    for (int q = 0; q < 4; ++q) EXPECT_EQ(quarters[q], q == c.qtIdx) << q;
    EXPECT_EQ(detail.DateTextFull, c.dateTextFull);
    EXPECT_EQ(detail.YearTextFull, c.yearTextFull);
    EXPECT_EQ(detail.DataDate, 0);  // a year alone is no date
    EXPECT_EQ(detail.BetweenYears(), c.betweenYears);
  }

  std::string yr, qt;
  // Starts as true to prove that the failing call resets it.
  bool estimated = true;
  TFinanceDataDetail detail;
  EXPECT_FALSE(detail.GetDateText(yr, qt, estimated));
  EXPECT_FALSE(estimated);
  EXPECT_EQ(detail.BetweenYears(), -1);
  // The estimate is recognised from the E in the month text, without IsForecast having been set.
  detail.DateText = "2026/12E";
  ASSERT_TRUE(detail.GetDateText(yr, qt, estimated));
  EXPECT_EQ(yr, "2026");
  EXPECT_EQ(qt, "12E");
  EXPECT_TRUE(estimated);

  detail.QtIdx = 2;
  detail.IsQt3 = true;
  detail.DateTextFull = "kept";
  detail.DateText.clear();
  detail.UpdateProps();  // no period: flags reset, texts kept
  EXPECT_EQ(detail.QtIdx, -1);
  EXPECT_FALSE(detail.IsQt3);
  EXPECT_EQ(detail.DateTextFull, "kept");
}

// ----- TFinanceData -----

// A TFinanceData array of details given as (period, sales, operating profit, forecast).
struct Period {
  const char* text;
  double sales, profit;
  bool forecast = false;
};

// Each detail gets a net profit of 1, so even a period with no sales and no operating profit
// counts as valid. The margin and the change are given as 0, so other values found after a read
// were worked out by the read.
TJsonArray FinanceJA(int periodType, std::initializer_list<Period> periods) {
  TJsonArray details = TJsonArray::array();
  int idx = 0;
  for (const Period& p : periods) {
    details.push_back({idx++, p.text, p.sales, p.profit, 1.0, 0.0, 0.0, p.forecast ? 1 : 0});
  }
  return TJsonArray{periodType, details};
}

// The limit applies to the order of the array, before sorting. The twelve periods come oldest
// first, so the two newest are the ones dropped.
TEST_F(FinanceTest, ReadsAtMostTenDetailsNewestFirst) {
  TJsonArray ja = FinanceJA(1, {{"2015/12", 1, 1},
                                {"2016/12", 1, 1},
                                {"2017/12", 1, 1},
                                {"2018/12", 1, 1},
                                {"2019/12", 1, 1},
                                {"2020/12", 1, 1},
                                {"2021/12", 1, 1},
                                {"2022/12", 1, 1},
                                {"2023/12", 1, 1},
                                {"2024/12", 1, 1},
                                {"2025/12", 1, 1},
                                {"2026/12", 1, 1}});
  TFinanceData data;
  data.FromJA(ja);
  EXPECT_EQ(data.PeriodType, TFinanceDataPeriodType::ftYear);
  EXPECT_EQ(data.GetDataCount(), 10);
  EXPECT_EQ(data.Values[0].DateText, "2024/12");  // the last two were not read
  EXPECT_EQ(data.Values[9].DateText, "2015/12");
  EXPECT_EQ(data.Values[0].Idx, 9);  // sorting keeps the read positions

  TFinanceData kept = data;
  kept.FromJA(JA("[1]"));
  EXPECT_EQ(kept.GetDataCount(), 10);  // too short: untouched
  EXPECT_THROW(kept.FromJA(JA(R"(["x",[]])")), EJsonConvertError);
  // A details element that is no array raises, whereas a bad detail inside the array is only
  // logged.
  EXPECT_THROW(data.FromJA(JA(R"([0,"details"])")), EJsonConvertError);
}

TEST_F(FinanceTest, WritesAllTenDetailsAndReadsThemBack) {
  TFinanceData data;
  data.FromJA(FinanceJA(0, {{"2025/09", 300, 30}, {"2025/06", 200, -20}}));
  const TJsonArray ja = data.ToJA();
  ASSERT_EQ(ja.size(), 2u);
  EXPECT_EQ(ja[0], 0);
  ASSERT_EQ(ja[1].size(), 10u);
  // The slots behind the two periods are written as blank details, and reading them back must not
  // raise the count.
  EXPECT_EQ(ja[1][9].dump(), R"([0,"",0.0,0.0,0.0,0.0,0.0,0])");
  TFinanceData back;
  back.FromJA(ja);
  EXPECT_EQ(back.ToJson(), data.ToJson());
  EXPECT_TRUE(back.IsSame(data));
  // The first array gave 0 for this change. The marker comes from the step from -20 in 2025/06 to
  // 30 in 2025/09.
  EXPECT_EQ(back.Values[0].BizProfitCR, TFinanceDataDetail::kTurnedToProfit);
}

TEST_F(FinanceTest, ADetailThatFailsIsLoggedAndEndsTheReading) {
  LogCapture log("Exception");
  TJsonArray ja = FinanceJA(0, {{"2025/09", 300, 30}, {"2025/06", 200, 20}});
  // The bad entry stands between good ones: the two before it are kept, and the valid one after it
  // is never reached.
  ja[1].push_back("not a detail");
  ja[1].push_back(JA(R"([3,"2024/12",100,10,1])"));
  TFinanceData data;
  data.FromJA(ja);
  EXPECT_EQ(data.GetDataCount(), 2);
  ASSERT_EQ(log.Lines().size(), 1u);
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // exception's own text open.
  EXPECT_EQ(log.Lines()[0].rfind("TFinanceData.FromJA|Exception=", 0), 0u) << log.Lines()[0];
}

TEST_F(FinanceTest, OperatingProfitChangeAgainstThePreviousPeriod) {
  struct Case {
    double previous, current;
    double change;
  };
  // The change is measured against the size of the earlier profit, so going from -100 to -150 is
  // -50 percent and not +50. It is cut to two decimals, -66.666... becoming -66.66. A change of
  // sign gives a marker instead of a percentage, and an earlier profit of 0 gives 0.
  const Case kCases[] = {
      {-50, 30, TFinanceDataDetail::kTurnedToProfit},
      {100, 150, 50},
      {100, -20, TFinanceDataDetail::kTurnedToLoss},
      {0, 30, 0},
      {-100, -150, -50},
      {300, 100, -66.66},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.previous << " -> " << c.current);
    TFinanceData data;
    data.FromJA(FinanceJA(0, {{"2025/09", 1000, c.current}, {"2025/06", 1000, c.previous}}));
    EXPECT_DOUBLE_EQ(data.Values[0].BizProfitCR, c.change);
    EXPECT_EQ(data.Values[1].BizProfitCR, 0);  // nothing valid before it
  }
  // A period without any figure is not valid: no change against it.
  TFinanceData data;
  data.FromJA(FinanceJA(0, {{"2025/09", 1000, 30}, {"2025/06", 0, 0}}));
  // FinanceJA gave this period a net profit of 1, so it has to be emptied by hand. ExecCalc must
  // then run again, because FromJA has already worked out the changes.
  data.Values[1].NetProfit = 0;
  data.ExecCalc();
  EXPECT_EQ(data.Values[0].BizProfitCR, 0);
}

TEST_F(FinanceTest, ConsecutiveLossNeedsFourCountedLosingPeriods) {
  TFinanceData three;
  three.FromJA(FinanceJA(1, {{"2025/12", 1, -1}, {"2024/12", 1, -1}, {"2023/12", 1, 0}}));
  EXPECT_FALSE(three.IsConsecutiveLoss(4));
  // The operating profit of 0 in 2023 does not break the run. Asking for four fails only because
  // there are three periods.
  EXPECT_TRUE(three.IsConsecutiveLoss(3));
  EXPECT_FALSE(three.IsIsConsecutiveLoss());

  TFinanceData four;
  four.FromJA(FinanceJA(
      1, {{"2025/12", 1, -1}, {"2024/12", 1, -1}, {"2023/12", 1, -1}, {"2022/12", 1, -1}}));
  EXPECT_TRUE(four.IsIsConsecutiveLoss());

  // The null period ends the count.
  TFinanceData gap = four;
  // The fourth period still holds its data, but counting stops at the first null period, so only
  // two are left.
  gap.Values[2].DateText = "0000/00";
  EXPECT_EQ(gap.GetDataCount(), 2);
  EXPECT_FALSE(gap.IsConsecutiveLoss(4));
  // The copy was made from data already judged to be losing, so the check has to run again after
  // the edit.
  gap.CheckConsecutiveLoss();
  EXPECT_FALSE(gap.IsIsConsecutiveLoss());
}

TEST_F(FinanceTest, SameNeedsTheSameCountAndEnds) {
  TFinanceData three;
  three.FromJA(FinanceJA(0, {{"2025/09", 1, 1}, {"2025/06", 2, 2}, {"2025/03", 3, 3}}));
  TFinanceData four;
  four.FromJA(
      FinanceJA(0, {{"2025/09", 1, 1}, {"2025/06", 2, 2}, {"2025/03", 3, 3}, {"2024/12", 4, 4}}));
  // The third value is -25 percent against 2024/12 in `four` and has nothing before it in `three`,
  // yet the two are the same: the change is not compared. That leaves the differing count to set
  // the arrays apart.
  EXPECT_TRUE(three.Values[2].IsSame(four.Values[2]));
  EXPECT_FALSE(three.IsSame(four));
  TFinanceData other = three;
  EXPECT_TRUE(three.IsSame(other));
  other.PeriodType = TFinanceDataPeriodType::ftYear;
  EXPECT_FALSE(three.IsSame(other));
  other = three;
  other.Values[1].SalesAmt = 99;  // only the ends are compared
  EXPECT_TRUE(three.IsSame(other));
  other.Values[2].SalesAmt = 99;
  EXPECT_TRUE(three.IsChanged(other));
  EXPECT_FALSE(TFinanceData().IsSame(TFinanceData()));  // invalid data is never the same
}

TEST_F(FinanceTest, UpdateAndInsertRenumberAndSort) {
  TFinanceDataDetail a, b, c;
  a.DateText = "2025/03";
  b.DateText = "2025/09";
  b.IsForecast = true;
  c.DateText = "2025/06";
  TFinanceData data;
  // Positions are given in the order of the list, a = 0, b = 1, c = 2, and the sort by period
  // comes afterwards. That is why the newest, b, stands first with Idx 1.
  data.UpdateArrays({a, b, c});
  EXPECT_EQ(data.GetDataCount(), 3);
  EXPECT_EQ(data.Values[0].DateText, "2025/09");
  EXPECT_EQ(data.Values[0].Idx, 1);
  EXPECT_EQ(data.Values[2].Idx, 0);
  EXPECT_EQ(data.Values[3].Idx, 3);
  EXPECT_EQ(data.GetLastestValue().DateText, "2025/09");
  // The newest period is a forecast, so the latest issued one is the period behind it.
  EXPECT_EQ(data.GetLastestIssuedValue().DateText, "2025/06");

  TFinanceDataDetail d;
  d.DateText = "2025/12";
  d.Idx = 42;
  // Unlike UpdateArrays, inserting leaves the positions in sorted order; the 42 brought along is
  // overwritten.
  data.InsertArrays(d);
  EXPECT_EQ(data.Values[0].DateText, "2025/12");
  EXPECT_EQ(data.Values[0].Idx, 0);
  EXPECT_EQ(data.Values[1].Idx, 1);
  EXPECT_EQ(data.GetDataCount(), 4);

  // With no periods left both getters still return a blank detail, so callers have to look at its
  // DateText.
  data.Clear();
  EXPECT_EQ(data.GetLastestValue().DateText, "");
  EXPECT_EQ(data.GetLastestIssuedValue().DateText, "");
}

// ----- TStockFinanceData, TStockScoreData, TBlackListData -----

TEST(StockFinanceDataTest, SaleAddIsCutToTwoDecimalsBothWays) {
  TStockFinanceData seed;
  seed.LoanVol = 9;
  seed.ROA = 9;
  // Eleven elements are needed. With ten nothing is read and the seed's two 9s remain. The last
  // figure is cut toward zero on either side, 1.239 to 1.23 and -1.239 to -1.23.
  const ReadCase kCases[] = {
      {"[1,2,3,4,5,6,7,8,9,10,1.239]", "[1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0,9.0,10,1.23]"},
      {"[1,2,3,4,5,6,7,8,9,10,-1.239,0]", "[1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0,9.0,10,-1.23]"},
      {"[1,2,3,4,5,6,7,8,9,10]", "[0.0,0.0,0.0,0.0,0.0,9.0,0.0,0.0,0.0,9,0.0]"},
      {R"([1,2,3,4,5,6,7,8,9,"x",1])", kRaises},
  };
  CheckReads(seed, kCases);
  TStockFinanceData data;
  // Set directly, so the cut seen here is made by the writing and not by an earlier read.
  data.SaleAdd = 2.567;
  EXPECT_EQ(data.ToJA()[10], 2.56);

  // The simple form has ROE before PBR and leaves the rest alone.
  TStockFinanceData simple = seed;
  simple.FromSimpleJA(JA("[1,2,3,4,5,6]"));
  EXPECT_EQ(simple.ROE, 4);
  EXPECT_EQ(simple.PBR, 5);
  EXPECT_EQ(simple.ROA, 9);
  EXPECT_EQ(simple.ToSimpleJson(), "[1.0,2.0,3.0,4.0,5.0,6.0]");
  // Five elements are one too few, so none of the 9s may arrive.
  simple.FromSimpleJA(JA("[9,9,9,9,9]"));
  EXPECT_EQ(simple.SPLS, 1);

  TStockFinanceData other = simple;
  // A relative difference of 1e-13 lies within the comparison's tolerance.
  other.PER = 3 * (1 + 1e-13);
  EXPECT_TRUE(simple.IsSame(other));
  other.LoanVol = 1;
  EXPECT_TRUE(simple.IsChanged(other));
}

TEST(StockScoreDataTest, ReadsTiersAndDerivesTotals) {
  TStockScoreData seed;
  seed.ScoreDate = 9;
  seed.ScoreChange = 9;
  // Nothing is cleared, so the 9s stay wherever an array does not reach. Four elements give only
  // the two scores; the date and the standard score wait for the fifth element, and the change for
  // the sixth.
  const ReadCase kCases[] = {
      {"[71.37,58.2,46027,60,46000,1.5]", "[71.37,58.2,46027.0,60.0,46000.0,1.5]"},
      {"[71.37,58.2,46027,60,46000]", "[71.37,58.2,46027.0,60.0,46000.0,9.0]"},
      {"[71.37,58.2,46027,60]", "[71.37,58.2,9.0,0.0,0.0,9.0]"},
      {"[71.37]", "[0.0,0.0,9.0,0.0,0.0,9.0]"},
      {R"([71.37,[]])", kRaises},
  };
  CheckReads(seed, kCases);

  struct Case {
    double chart, sp, std;
    double total, change;
  };
  // The total is the mean of the two scores cut to one decimal: (71.37 + 58.2) / 2 = 64.785 gives
  // 64.7, which is 4.7 above the standard 60. The change is 0 unless both the total and the
  // standard score are positive.
  const Case kTotals[] = {
      {71.37, 58.2, 60, 64.7, 4.7},  // 64.785 cut, not rounded
      {71.37, 58.2, 0, 64.7, 0},     // no standard score
      {-10, 5, 60, -2.5, 0},         // no positive total
      {50, 50, 60.05, 50, -10.0},    // -10.05 cut toward zero
  };
  for (const auto& c : kTotals) {
    SCOPED_TRACE(testing::Message() << c.chart << " " << c.sp << " " << c.std);
    TStockScoreData data;
    data.ChartScore = c.chart;
    data.SPScore = c.sp;
    data.StdScore = c.std;
    EXPECT_DOUBLE_EQ(data.TotalScore(), c.total);
    EXPECT_DOUBLE_EQ(data.ScoreChangeCalc(), c.change);
  }
}

TEST(BlackListDataTest, ReadsThreeOrFourElements) {
  // Needed for the case given as UTC text: 03:00 UTC is noon in this zone, hence 46027.5.
  records_test::LocalTimeZone zone;
  TBlackListData seed;
  seed.StockCode = "OLD";
  seed.StockName = "kept";
  // The name is optional and keeps its earlier value when absent. Two elements leave the whole
  // record unchanged.
  const ReadCase kCases[] = {
      {R"(["005930","사유",46027.5,"삼성전자"])", R"(["005930","사유",46027.5,"삼성전자"])"},
      {R"(["005930","사유",46027.5])", R"(["005930","사유",46027.5,"kept"])"},
      {R"(["005930","사유","2026-01-05T03:00:00.000Z"])", R"(["005930","사유",46027.5,"kept"])"},
      {R"(["005930","사유"])", R"(["OLD","",0.0,"kept"])"},
      {R"(["005930","사유",{}])", kRaises},
  };
  CheckReads(seed, kCases);
}

TEST(FlowEnumsTest, TopBuyingListDataIds) {
  EXPECT_EQ(TTopSPTypeHelper::ToDataId(TTopSPType::tsFK), 30);
  EXPECT_EQ(TTopSPTypeHelper::ToDataId(TTopSPType::tsF), 32);
  EXPECT_EQ(TTopSPTypeHelper::ToDataId(TTopSPType::tsK), 34);
  // A value outside the three above yields 0 instead of raising, so callers can test for it.
  EXPECT_EQ(TTopSPTypeHelper::ToDataId(static_cast<TTopSPType>(3)), 0);
}

}  // namespace
