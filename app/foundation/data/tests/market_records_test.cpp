/*
 * Checks the market records: candles, day candles, stock data, highs and crosses, market status
 * and hours, and the texts of their enumerations. Most read tests give CheckReads a filled seed
 * and a table of input and expected output, so that cleared, untouched and partly read records can
 * be told apart. The records differ on purpose in the tables: some raise on a wrong element,
 * others swallow the failure, and some clear first while others keep old values. Tests that depend
 * on time use a LocalClock, which moves only when advanced, or a LocalTimeZone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/tests/records_test_support.h"
#include "platform/date_time.h"
#include "platform/format.h"

namespace {

using namespace Data::Types;
using records_test::CheckReads;
using records_test::JA;
using records_test::kRaises;
using records_test::LocalClock;
using records_test::ReadCase;

// ----- TCandle -----

class CandleTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so each one starts with its own clock and no
  // advance carries over.
  LocalClock clock_;
};

// Six elements are enough and the seventh, M, falls back to 0 when absent, not to the seed's 9.
// Below six the record keeps its old values without raising. The UTC midnight text becomes
// 46027.375, which is 09:00 local, nine hours or 0.375 of a day later. Volumes and amounts above
// 32 bits must pass whole.
TEST_F(CandleTest, ReadsSixOrSevenElementsAndRaisesOnWrongKinds) {
  const TCandle seed = TCandle::Create(46000.5, 9, 9, 9, 9, 9, 9);
  const ReadCase kCases[] = {
      {"[46027.375,1000,1100,900,1050,500,7]", "[46027.375,1000,1100,900,1050,500,7]"},
      {"[46027.375,1000,1100,900,1050,500]", "[46027.375,1000,1100,900,1050,500,0]"},  // M 0
      {"[46027.375,1000,1100,900,1050,500,7,99]", "[46027.375,1000,1100,900,1050,500,7]"},
      {"[46027.375,1000,1100,900,1050]", "[46000.5,9,9,9,9,9,9]"},  // too short: untouched
      {"[]", "[46000.5,9,9,9,9,9,9]"},
      {"{}", "[46000.5,9,9,9,9,9,9]"},  // no array
      {"null", "[46000.5,9,9,9,9,9,9]"},
      // An ISO text in UTC is the local time; numbers from texts; a fraction is cut.
      {R"(["2026-01-05T00:00:00.000Z","1000",1100.9,900,1050,"500"])",
       "[46027.375,1000,1100,900,1050,500,0]"},
      {"[46027,1000,1100,900,1050,5000000000,9000000000000]",
       "[46027.0,1000,1100,900,1050,5000000000,9000000000000]"},
      {R"([46027,"abc",1100,900,1050,500])", kRaises},
      {"[46027,1000,1100,900,1050,[]]", kRaises},
      {"[{},1000,1100,900,1050,500]", kRaises},
      {R"(["not a date",1000,1100,900,1050,500])", kRaises},
  };
  CheckReads(seed, kCases);
}

// The writer adds its seven values as one nested array to what is already there...
TEST_F(CandleTest, WritersAppendToArraysOnly) {
  const TCandle candle = TCandle::Create(46027.5, 1, 2, 1, 2, 3, 4);
  TJsonArray existing = JA(R"(["x"])");
  candle.ToJA(existing);
  EXPECT_EQ(existing.dump(), R"(["x",46027.5,1,2,1,2,3,4])");
  TJsonArray null;
  candle.ToJA(null);
  EXPECT_EQ(null.dump(), "[46027.5,1,2,1,2,3,4]");
  TJsonArray object = JA("{}");
  candle.ToJA(object);
  EXPECT_EQ(object.dump(), "{}");
}

// A read stamps V or C with the current time when the new value differs from a held nonzero one,
// and sets the stamp to 0 when it does not. The close going from 105 to 106 and the volume from 50
// to 51 stamp both. A first read into an empty candle stamps neither.
TEST_F(CandleTest, ReadStampsChangesOfAHeldVolumeOrClose) {
  // One reading taken up front can be compared exactly with later stamps, because the clock stands
  // still through this test.
  const platform::TDateTime now = platform::Now();
  TCandle candle;  // V and C are 0: nothing to stamp
  candle.FromJA(JA("[46027,100,110,90,105,50]"));
  EXPECT_EQ(candle.VChangeTimeStamp, 0);
  EXPECT_EQ(candle.CChangeTimeStamp, 0);

  candle.FromJA(JA("[46027,100,110,90,106,51]"));
  EXPECT_EQ(candle.VChangeTimeStamp, now);
  EXPECT_EQ(candle.CChangeTimeStamp, now);

  candle.FromJA(JA("[46027,100,110,90,106,52]"));  // only the volume moved
  EXPECT_EQ(candle.VChangeTimeStamp, now);
  EXPECT_EQ(candle.CChangeTimeStamp, 0);

  candle.FromJA(JA("[46027,100,110,90,106,52]"));  // the same again clears both
  EXPECT_EQ(candle.VChangeTimeStamp, 0);
  EXPECT_EQ(candle.CChangeTimeStamp, 0);

  // The 5 is a marker: a read that is refused for length must return before it touches the stamps,
  // not only before the prices.
  candle.VChangeTimeStamp = candle.CChangeTimeStamp = 5;
  candle.FromJA(JA("[46027,1,1,1,1]"));  // too short: the stamps stay too
  EXPECT_EQ(candle.VChangeTimeStamp, 5);
  EXPECT_EQ(candle.CChangeTimeStamp, 5);
  EXPECT_EQ(candle.C, 106);
}

// IsValid needs a time, a volume and an open, high and low that fit together; IsValidWithM also
// needs an amount. IsValidForCompositeIndex does without both volume and amount but keeps the
// checks on time and prices.
TEST_F(CandleTest, ValidityAndPositionAgainstAValue) {
  struct Case {
    const char* name;
    TCandle candle;
    bool valid, validWithM, validForIndex;
  };
  const Case kCases[] = {
      {"proper", TCandle::Create(46027, 100, 120, 90, 110, 5, 7), true, true, true},
      {"close below low", TCandle::Create(46027, 100, 120, 90, 80, 5, 7), true, true, true},
      {"no volume", TCandle::Create(46027, 100, 120, 90, 110, 0, 7), false, false, true},
      {"no amount", TCandle::Create(46027, 100, 120, 90, 110, 5, 0), true, false, true},
      {"no time", TCandle::Create(0, 100, 120, 90, 110, 5, 7), false, false, false},
      {"close above high", TCandle::Create(46027, 100, 120, 90, 121, 5, 7), false, false, false},
      {"open below low", TCandle::Create(46027, 89, 120, 90, 110, 5, 7), false, false, false},
      {"zero low", TCandle::Create(46027, 100, 120, 0, 110, 5, 7), false, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.candle.IsValid(), c.valid);
    EXPECT_EQ(c.candle.IsValidWithM(), c.validWithM);
    EXPECT_EQ(c.candle.IsValidForCompositeIndex(), c.validForIndex);
  }

  // The type tells where the candle lies relative to the value, not the reverse: at 89 the whole
  // candle of 90 to 120 is greater, at 120.5 it is less. Both ends of the range count as inside,
  // and a value of zero or below has no position.
  const TCandle up = TCandle::Create(46027, 100, 120, 90, 110, 5, 7);
  struct ValueCase {
    double value;
    TCandleValueType type;
    // The body runs from 100 to 110 with both ends included, whereas aboveTop needs a value
    // strictly over the body's top, so 110 is in the body and not above it.
    bool inBody, aboveTop;
  };
  const ValueCase kValues[] = {
      {0, TCandleValueType::cvNone, false, false},
      {-5, TCandleValueType::cvNone, false, false},
      {89, TCandleValueType::cvGreat, false, false},
      {90, TCandleValueType::cvInCandle, false, false},
      {100, TCandleValueType::cvInCandle, true, false},
      {110, TCandleValueType::cvInCandle, true, false},
      {110.5, TCandleValueType::cvInCandle, false, true},
      {120, TCandleValueType::cvInCandle, false, true},
      {120.5, TCandleValueType::cvLess, false, true},
  };
  for (const auto& v : kValues) {
    SCOPED_TRACE(v.value);
    EXPECT_EQ(up.GetCandleValueType(v.value), v.type);
    EXPECT_EQ(up.IsInCandleBody(v.value), v.inBody);
    EXPECT_EQ(up.IsBoyTopGreat(v.value), v.aboveTop);
  }
  // In a falling candle the open is the upper end of the body, so the limits must come from the
  // larger and smaller of open and close. With 110 down to 100 the answers at 110 and 110.5 match
  // those of the rising candle.
  const TCandle down = TCandle::Create(46027, 110, 120, 90, 100, 5, 7);
  EXPECT_FALSE(down.IsUp());
  EXPECT_TRUE(down.IsInCandleBody(105));
  EXPECT_FALSE(down.IsBoyTopGreat(110));
  EXPECT_TRUE(down.IsBoyTopGreat(110.5));
}

// Two candles with the same prices, volume and amount count as unchanged even if their times or
// stamps differ.
TEST_F(CandleTest, ChangeIgnoresTimeAndStampsAndUnixTimeTakesLocalAsUTC) {
  TCandle a = TCandle::Create(46027, 100, 120, 90, 110, 5, 7);
  TCandle b = a;
  b.T = 46028;
  b.VChangeTimeStamp = 1;
  EXPECT_FALSE(a.IsChanged(b));
  b.M = 8;
  EXPECT_TRUE(a.IsChanged(b));

  a.T = platform::EncodeDateTime(2026, 1, 5, 9, 0, 0, 0);
  EXPECT_EQ(a.UT(), 1767603600);  // 2026-01-05 09:00:00 read as UTC
  // Milliseconds are rounded, not cut: 700 ms moves the result up by one whole second.
  a.T = platform::EncodeDateTime(2026, 1, 5, 9, 0, 0, 700);
  EXPECT_EQ(a.UT(), 1767603601);
  // Clear puts its argument into all four prices and zeroes the time, volume and amount.
  a.Clear(500);
  EXPECT_EQ(a.ToJson(), "[0.0,500,500,500,500,0,0]");
}

// ----- TDayCandle -----

class DayCandleTest : public ::testing::Test {
 protected:
  LocalClock clock_;
};

// The chart form carries day seconds and drops the time of day: 1767619200 is 48000 seconds, or
// 13:20, past 1767571200 and is stored as the latter. Six elements keep the seed's M of 9, unlike
// TCandle, which sets M to 0. A volume of 3000000000 would not fit a signed 32-bit integer.
TEST_F(DayCandleTest, ChartFormReadsDaysAndKeepsWideVolumes) {
  TDayCandle seed;
  seed.Update(platform::EncodeDate(2025, 12, 1), 9, 9, 9, 9, 9, 9);
  const ReadCase kCases[] = {
      // 2026-01-05 13:20 as day seconds: stored as the day's 00:00.
      {"[1767619200,100,110,90,105,50,70]", "[1767571200,100,110,90,105,50,70]"},
      {"[1767571200,100,110,90,105,50]", "[1767571200,100,110,90,105,50,9]"},  // M kept
      {"[1767571200,100,110,90,105,50,70,1]", "[1767571200,100,110,90,105,50,70]"},
      {"[1767571200,100,110,90,105,3000000000,5]", "[1767571200,100,110,90,105,3000000000,5]"},
      {"[1767571200,100,110,90,105]", "[1764547200,9,9,9,9,9,9]"},  // too short: untouched
      {"null", "[1764547200,9,9,9,9,9,9]"},
      {R"([1767571200,100,"x",90,105,50])", kRaises},
  };
  // The two lambdas send the table through the chart form for both reading and writing, so each
  // expected text is also in day seconds.
  CheckReads(
      seed, kCases, std::size(kCases),
      [](TDayCandle& r, const TJsonArray& ja) { r.FromChartJA(ja); },
      [](const TDayCandle& r) { return r.ToChartJA().dump(); });
}

// Four elements are too few, and the time stamp stays 0. A successful read sets it to the current
// time, but the flags for price changes belong to Update alone.
TEST_F(DayCandleTest, ChartReadStampsTheTimeOnlyWhenItRead) {
  TDayCandle candle;
  candle.FromChartJA(JA("[1767571200,1,1,1]"));
  EXPECT_EQ(candle.TimeStamp(), 0);
  candle.FromChartJA(JA("[1767619200,100,110,90,105,50]"));
  EXPECT_EQ(candle.TimeStamp(), platform::Now());
  EXPECT_EQ(candle.DT(), platform::EncodeDate(2026, 1, 5));
  EXPECT_TRUE(candle.IsValid());
  EXPECT_FALSE(candle.IsPriceChanged());  // reading leaves the change flags alone
}

// Each Update compares with the values held before it and replaces the flags. Raising the high
// from 110 to 111 is a price change but no close change. StdPrice and the time stamp are set from
// outside and must survive the call.
TEST_F(DayCandleTest, UpdateFlagsChangesAndStoresTheDay) {
  TDayCandle candle;
  candle.SetStdPrice(77);
  candle.SetTimeStamp(3);
  candle.Update(platform::EncodeDateTime(2026, 1, 5, 15, 30, 0, 0), 100, 110, 90, 105, 50, 70);
  EXPECT_EQ(candle.T(), 1767571200u);
  EXPECT_TRUE(candle.IsPriceChanged());
  EXPECT_TRUE(candle.IsCloseChanged());
  EXPECT_EQ(candle.StdPrice(), 77);
  EXPECT_EQ(candle.TimeStamp(), 3);

  candle.Update(TCandle::Create(platform::EncodeDate(2026, 1, 5), 100, 111, 90, 105, 60, 80));
  EXPECT_TRUE(candle.IsPriceChanged());
  EXPECT_FALSE(candle.IsCloseChanged());
  candle.Update(TCandle::Create(platform::EncodeDate(2026, 1, 5), 100, 111, 90, 105, 61, 81));
  EXPECT_FALSE(candle.IsPriceChanged());  // volume and amount are no price change
  EXPECT_EQ(candle.V, 61u);

  candle.Update(0, 100, 111, 90, 105, 61, 81);  // 1899 has no day seconds
  EXPECT_EQ(candle.T(), 0u);
  EXPECT_FALSE(candle.IsValid());

  candle.SetT(1767619200);
  EXPECT_EQ(candle.T(), 1767571200u);
  EXPECT_EQ(candle.DT(), platform::EncodeDate(2026, 1, 5));
}

// Assign takes over the day, prices, volume and amount, while StdPrice, P and the time stamp stay
// with the target. A null source leaves the target as it was. IsSame is narrower still, since it
// passes over volume and amount, and it answers false for null.
TEST_F(DayCandleTest, AssignCopiesDayAndValuesButNotTheOwnersFields) {
  TDayCandle source;
  source.Update(platform::EncodeDate(2026, 1, 5), 100, 110, 90, 105, 50, 70);
  source.SetStdPrice(99);
  source.P = 5;
  source.SetTimeStamp(8);
  TDayCandle target;
  target.Assign(nullptr);
  EXPECT_EQ(target.T(), 0u);
  target.Assign(&source);
  EXPECT_TRUE(target.IsSame(&source));
  EXPECT_EQ(target.M, 70u);
  EXPECT_EQ(target.StdPrice(), 0);
  EXPECT_EQ(target.P, 0);
  EXPECT_EQ(target.TimeStamp(), 0);

  target.V = 1;  // volume and amount are not compared
  target.M = 1;
  EXPECT_TRUE(target.IsSame(&source));
  target.H = 111;
  EXPECT_FALSE(target.IsSame(&source));
  EXPECT_FALSE(target.IsSame(nullptr));
}

// OpenCR is the change from open to close in percent, cut to two decimals: (4 - 3) / 3 gives
// 33.33. AvgAmt is the mean of the four prices times the volume in millions, also cut, so 1000
// times 0.999999 gives 999. The mean must keep its fraction, because 3 instead of 3.5 in the first
// row would give 7, not 8.
TEST_F(DayCandleTest, DerivedValues) {
  struct Case {
    int o, h, l, c;
    uint64_t v;
    double openCR;
    int64_t avgAmt;
    int top, bottom;
  };
  const Case kCases[] = {
      {3, 5, 2, 4, 2500000, 33.33, 8, 4, 3},   // 33.333 cut; (14 / 4) * 2.5 = 8.75 cut
      {3, 5, 1, 2, 1000000, -33.33, 2, 3, 2},  // cut toward zero
      {0, 5, 1, 2, 1000000, 0, 2, 2, 0},       // no open: no rate
      {1000, 1000, 1000, 1000, 999999, 0, 999, 1000, 1000},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.o << " " << c.c);
    TDayCandle candle;
    candle.Update(platform::EncodeDate(2026, 1, 5), c.o, c.h, c.l, c.c, c.v, 0);
    EXPECT_DOUBLE_EQ(candle.OpenCR(), c.openCR);
    EXPECT_EQ(candle.AvgAmt(), c.avgAmt);
    EXPECT_EQ(candle.BodyTop(), c.top);
    EXPECT_EQ(candle.BodyBottom(), c.bottom);
  }
}

// ----- TNetCheData -----

TEST(NetCheDataTest, ReadClearsAndSwallowsAFailedRead) {
  records_test::LocalTimeZone zone;
  const TNetCheData seed = TNetCheData::Create("OLD", 46000, 9, 9, 9, 9, 9, 9);
  const ReadCase kCases[] = {
      {R"(["005930",[46027.4,100,110,90,105,50,70]])",
       R"(["005930",[46027.4,100,110,90,105,50,70]])"},
      {R"(["005930",[46027.4,100,110,90,105,50,70],"extra"])",
       R"(["005930",[46027.4,100,110,90,105,50,70]])"},
      {R"(["005930",[46027.4,100]])", R"(["005930",[0.0,0,0,0,0,0,0]])"},  // short candle
      {R"(["005930",null])", R"(["005930",[0.0,0,0,0,0,0,0]])"},
      {R"(["005930"])", R"(["",[0.0,0,0,0,0,0,0]])"},  // cleared
      {"[]", R"(["",[0.0,0,0,0,0,0,0]])"},
      {"null", R"(["OLD",[46000.0,9,9,9,9,9,9]])"},             // untouched
      {R"(["005930","candle"])", R"(["",[0.0,0,0,0,0,0,0]])"},  // cleared again
      {R"(["005930",[46027.4,100,"x",90,105,50]])", R"(["",[0.0,0,0,0,0,0,0]])"},
      {R"([{},[46027.4,100,110,90,105,50]])", R"(["",[0.0,0,0,0,0,0,0]])"},
  };
  CheckReads(seed, kCases);
}

// Leading blanks do not hide an array, and object text clears the record. Only failures in the
// elements are swallowed: text that starts as an array but does not parse still raises.
TEST(NetCheDataTest, FromJsonReadsArrayTextsOnly) {
  TNetCheData data = TNetCheData::Create("OLD", 46000, 9, 9, 9, 9, 9, 9);
  data.FromJson(R"( ["005930",[46027.4,100,110,90,105,50,70]] )");
  EXPECT_EQ(data.SC, "005930");
  EXPECT_TRUE(data.IsValid());
  data.FromJson(R"({"SC":"005930"})");
  EXPECT_EQ(data.SC, "");
  EXPECT_FALSE(data.IsValid());
  EXPECT_THROW(data.FromJson("[1,}"), EJsonConvertError);
}

// ----- TStockData -----

class StockDataTest : public ::testing::Test {
 protected:
  LocalClock clock_;
};

// Thirteen elements are the minimum: eight for code, name, candle and prices, then five flags
// written as 0 or 1. Shorter input and null both clear the record. Unlike TNetCheData, a failure
// midway keeps the earlier elements, so a bad sixth element leaves the first five and zeroes from
// there on.
TEST_F(StockDataTest, ReadsThirteenElementsClearingFirstAndSwallowingFailures) {
  TStockData seed;
  seed.S = "OLD";
  seed.N = "old";
  seed.SP = 9;
  seed.IE = true;
  const ReadCase kCases[] = {
      {R"(["005930","삼성전자",[46027.4,100,110,90,105,50,70],1,101,100,131,71,0,1,0,1,0])",
       R"(["005930","삼성전자",[46027.4,100,110,90,105,50,70],1,101,100,131,71,0,1,0,1,0])"},
      {R"(["005930","삼성전자",[46027.4,100,110,90,105,50,70],1,101,100,131,71,true,false,1,"0",0,"x"])",
       R"(["005930","삼성전자",[46027.4,100,110,90,105,50,70],1,101,100,131,71,1,0,1,0,0])"},
      {R"(["005930","삼성전자",[46027.4,100,110,90,105,50,70],1,101,100,131,71,0,1,0,1])",
       R"(["","",[0.0,0,0,0,0,0,0],0,0,0,0,0,0,0,0,0,0])"},  // 12 elements: cleared
      {"null", R"(["","",[0.0,0,0,0,0,0,0],0,0,0,0,0,0,0,0,0,0])"},
      // A failure keeps what was read before it.
      {R"(["005930","삼성전자",[46027.4,100,110,90,105,50,70],2,101,{},131,71,1,1,1,1,1])",
       R"(["005930","삼성전자",[46027.4,100,110,90,105,50,70],2,101,0,0,0,0,0,0,0,0])"},
      {R"(["005930","삼성전자","candle",2,101,100,131,71,1,1,1,1,1])",
       R"(["005930","삼성전자",[0.0,0,0,0,0,0,0],0,0,0,0,0,0,0,0,0,0])"},
  };
  CheckReads(seed, kCases);
}

// The compact form holds just the code, and reading it clears the other fields, which is why the
// name "x" disappears. A nested array in place of the code is swallowed and leaves the code empty.
TEST_F(StockDataTest, CompactFormIsTheCodeAlone) {
  TStockData data;
  data.S = "005930";
  data.N = "삼성전자";
  EXPECT_EQ(data.ToCompactJson(), R"(["005930"])");
  EXPECT_EQ(data.ToSimpleJson(), data.ToJson());
  TStockData read;
  read.N = "x";
  read.FromCompactJA(JA(R"(["000660","ignored"])"));
  EXPECT_EQ(read.S, "000660");
  EXPECT_EQ(read.N, "");
  read.FromCompactJA(JA("[]"));
  EXPECT_EQ(read.S, "");
  read.FromCompactJA(JA("[[1]]"));  // swallowed
  EXPECT_EQ(read.S, "");
}

// A candle with a close but no open is made flat at the close: 0, 1100, 900, 1000 becomes 1000
// four times, with volume and amount 0. The last valid date is judged by the candle passed in and
// only moves forward, so an older day or one without volume leaves it at 46027.5.
TEST_F(StockDataTest, UpdateCandleFlattensACloseWithoutCandleAndTracksTheLastValidDay) {
  TStockData data;
  data.UpdateCandle(TCandle::Create(46027.4, 0, 1100, 900, 1000, 50, 70));
  EXPECT_EQ(data.Candle().ToJson(), "[46027.4,1000,1000,1000,1000,0,0]");
  EXPECT_EQ(data.LastValidCandleDate(), 0);  // the argument was no valid candle

  data.SetCandle(TCandle::Create(46027.5, 1000, 1100, 900, 1050, 50, 70));
  EXPECT_EQ(data.LastValidCandleDate(), 46027.5);
  data.UpdateCandle(TCandle::Create(46026.5, 1000, 1100, 900, 1050, 50, 70));
  EXPECT_EQ(data.LastValidCandleDate(), 46027.5);  // never moves back
  data.UpdateCandle(TCandle::Create(46028.5, 1000, 1100, 900, 1050, 0, 70));
  EXPECT_EQ(data.LastValidCandleDate(), 46027.5);  // no volume: not valid
}

// SP is the source for everything here: it replaces PC and all four prices, and the candle loses
// its time, volume and amount. Close and base price are then equal, so the change is 0.
TEST_F(StockDataTest, InitPricesStartsTheDayFlatAtTheBasePrice) {
  TStockData data;
  data.SP = 1000;
  data.PC = 5;
  data.UpdateCandle(TCandle::Create(46027.5, 900, 1100, 900, 1050, 50, 70));
  data.InitPrices();
  EXPECT_EQ(data.PC, 1000);
  EXPECT_EQ(data.Candle().ToJson(), "[0.0,1000,1000,1000,1000,0,0]");
  EXPECT_EQ(data.Change(), 0);
}

// The change is the close minus SP, and the rate is that change in percent of SP, so 300 on 1000
// gives 30. Without a close or a base price both are 0, which also avoids a division by zero. The
// rate is not cut to two decimals as OpenCR is.
TEST_F(StockDataTest, PriceAnswers) {
  struct Case {
    int sp, c, up, dp;
    int change;
    double rate;
    bool ul, dl;
  };
  const Case kCases[] = {
      {1000, 1300, 1300, 700, 300, 30, true, false}, {1000, 700, 1300, 700, -300, -30, false, true},
      {1000, 0, 1300, 0, 0, 0, false, false},  // no close: no change, not at the lower limit
      {0, 1000, 0, 0, 0, 0, false, false},     // no base price
      {3, 4, 0, 0, 1, 100.0 / 3, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.sp << " " << c.c);
    TStockData data;
    data.SP = c.sp;
    data.UP = c.up;
    data.DP = c.dp;
    data.UpdateCandle(TCandle::Create(46027, c.c, c.c, c.c, c.c, 1, 1));
    EXPECT_EQ(data.Change(), c.change);
    EXPECT_DOUBLE_EQ(data.ChangeRate(), c.rate);
    EXPECT_EQ(data.IsULPrice(), c.ul);
    EXPECT_EQ(data.IsDLPrice(), c.dl);
  }
  // IE alone leaves a stock normal, while each of the four flags in the loop is enough to rule it
  // out.
  TStockData etf;
  etf.IE = true;
  EXPECT_TRUE(etf.IsNormalStock());
  // Pointers to members let one loop set a single flag at a time, each on a new record so that no
  // earlier flag can affect the answer.
  for (bool TStockData::*flag :
       {&TStockData::IM, &TStockData::IH, &TStockData::IP, &TStockData::IC}) {
    TStockData data;
    data.*flag = true;
    EXPECT_FALSE(data.IsNormalStock());
  }
}

// The first argument is the longest age in milliseconds and the second the shortest, both
// inclusive: (500, 2) is false at 1 ms and true at 2, and (1000, 0) holds at 1000 and ends at
// 1001. An age of 0 never counts. Unlike a TCandle read, UpdateCandle stamps even the first
// values.
TEST_F(StockDataTest, RecentChangesCountFromTheStampOnTheClock) {
  TStockData data;
  data.UpdateCandle(TCandle::Create(46027, 100, 100, 100, 100, 10, 1));
  // At E = 0 nothing counts yet.
  EXPECT_FALSE(data.IsCloseChanged(1000, 0));
  clock_.AdvanceMs(1);
  EXPECT_TRUE(data.IsCloseChanged(1000, 0));
  EXPECT_TRUE(data.IsVolChanged(1000, 0));
  EXPECT_FALSE(data.IsVolChanged(500, 2));
  clock_.AdvanceMs(1);
  EXPECT_TRUE(data.IsVolChanged(500, 2));
  clock_.AdvanceMs(998);  // E = 1000
  EXPECT_TRUE(data.IsCloseChanged(1000, 0));
  clock_.AdvanceMs(1);
  EXPECT_FALSE(data.IsCloseChanged(1000, 0));

  // A tick that keeps the close clears its stamp.
  data.UpdateCandle(TCandle::Create(46027, 100, 100, 100, 100, 11, 1));
  // The first tick is now 1011 ms old and outside the window, so the volume answer can only come
  // from the second tick's stamp.
  clock_.AdvanceMs(10);
  EXPECT_FALSE(data.IsCloseChanged(1000, 0));
  EXPECT_TRUE(data.IsVolChanged(1000, 0));
}

// ----- TStockExtra -----

TEST(StockExtraTest, FullFormReadsInTiersAndSwallowsFailures) {
  TStockExtra seed;
  seed.CS = 9;
  seed.UN = "old";
  seed.SS = 9;
  const char* const kCleared = R"([0,0,"",0,0.0,0.0,0.0,0,0])";
  const ReadCase kCases[] = {
      {R"([5969783,7,"반도체",400000000000000,1.5,2.5,3.5,2,1])",
       R"([5969783,7,"",400000000000000,1.5,2.5,3.5,2,1])"},  // the industry is never written
      {R"([5969783,7,"반도체",4,1.5,2.5,3.5,2,1,"extra"])", R"([5969783,7,"",4,1.5,2.5,3.5,2,1])"},
      {R"([5969783,7,"반도체",4,1.5,2.5,3.5,2])", R"([5969783,7,"",4,1.5,2.5,3.5,2,0])"},
      {R"([5969783,7,"반도체",4,1.5,2.5,3.5])", R"([5969783,7,"",4,1.5,2.5,3.5,0,0])"},
      {R"([5969783,7,"반도체",4,1.5,2.5])", R"([5969783,7,"",4,1.5,2.5,0.0,0,0])"},
      {R"([5969783,7,"반도체",4,1.5])", R"([5969783,7,"",0,0.0,0.0,0.0,0,0])"},
      {"[5969783,7]", R"([5969783,7,"",0,0.0,0.0,0.0,0,0])"},
      {"[5969783]", kCleared},
      {"null", kCleared},
      {R"([5969783,7,"반도체",4,"x",2.5,3.5,2,1])", R"([5969783,7,"",4,0.0,0.0,0.0,0,0])"},
  };
  CheckReads(seed, kCases);

  // The writer always puts an empty text in the third place, so the table above cannot show
  // whether UN was read; it is checked on the field itself.
  TStockExtra extra;
  extra.FromJA(JA(R"([1,2,"반도체",4,5,6,7,8,9])"));
  EXPECT_EQ(extra.UN, "반도체");
  EXPECT_TRUE(extra.IsWarnStock());
  EXPECT_TRUE(extra.IsETP());
  TStockExtra back;
  back.FromJA(extra.ToJA());
  EXPECT_EQ(back.UN, "");  // a round trip through the full form empties the industry
}

// This form has no tiers: each element present is read in turn and the rest stay cleared. The two
// rates are read as whole numbers, cut toward zero, so -3.5 becomes -3, though they are written as
// 3.0 would be. A bad third element is swallowed and the first two stay.
TEST(StockExtraTest, SimpleFormReadsEachElementItReachesAsWholeNumbers) {
  TStockExtra seed;
  seed.UN = "kept?";
  const ReadCase kCases[] = {
      {"[5969783,7,400000000000000,2,3,1,1]", "[5969783,7,400000000000000,2.0,3.0,1,1]"},
      {"[5969783,7,4,2.75,-3.5,1,1,99]", "[5969783,7,4,2.0,-3.0,1,1]"},  // CDS, PSP cut
      {"[5969783,7,4]", "[5969783,7,4,0.0,0.0,0,0]"},
      {"[5969783]", "[5969783,0,0,0.0,0.0,0,0]"},
      {"[]", "[0,0,0,0.0,0.0,0,0]"},
      {R"([5969783,7,[],2,3,1,1])", "[5969783,7,0,0.0,0.0,0,0]"},
  };
  CheckReads(
      seed, kCases, std::size(kCases),
      [](TStockExtra& r, const TJsonArray& ja) { r.FromSimpleJA(ja); },
      [](const TStockExtra& r) { return r.ToSimpleJson(); });
  // UN has no place in the simple form, so its clearing has to be checked on the field and not in
  // the written text.
  TStockExtra read = seed;
  read.FromSimpleJA(JA("[1]"));
  EXPECT_EQ(read.UN, "");  // cleared first
}

// ----- TNewHighPriceData -----

TEST(NewHighPriceDataTest, ReadsTiersWithoutClearing) {
  TNewHighPriceData seed;
  // These markers put at least one -1 into each tier, so the output shows which tiers were read
  // and which were left alone.
  seed.W26 = seed.W52 = seed.W26Low = seed.D22 = seed.D7Low = seed.W260 = -1;
  seed.W260DateU = 1;
  const ReadCase kCases[] = {
      {"[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18]",
       "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18]"},
      {"[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19]",
       "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18]"},
      {"[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17]",
       "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,-1,1]"},
      {"[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]", "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,-1,1]"},
      {"[1,2,3,4,5,6,7,8,9,10]", "[1,2,3,4,5,6,7,8,-1,0,0,0,0,0,-1,0,-1,1]"},
      {"[1,2,3,4,5,6,7,8]", "[1,2,3,4,5,6,7,8,-1,0,0,0,0,0,-1,0,-1,1]"},
      {"[1,2,3,4,5,6,7]", "[1,2,3,4,-1,0,0,0,-1,0,0,0,0,0,-1,0,-1,1]"},
      {"[1,2,3,4]", "[1,2,3,4,-1,0,0,0,-1,0,0,0,0,0,-1,0,-1,1]"},
      {"[1,2,3]", "[-1,0,-1,0,-1,0,0,0,-1,0,0,0,0,0,-1,0,-1,1]"},
      // Day seconds past 2038 fill the unsigned 32 bits.
      {"[1,3000000000,3,4]", "[1,3000000000,3,4,-1,0,0,0,-1,0,0,0,0,0,-1,0,-1,1]"},
      {R"([1,"x",3,4])", kRaises},
  };
  CheckReads(
      seed, kCases, std::size(kCases),
      [](TNewHighPriceData& r, const TJsonArray& ja) { r.FromJA(ja); },
      [](const TNewHighPriceData& r) { return r.ToJA().dump(); });
}

// W260 and W260DateU may differ without the records counting as different, while a change in
// D7LowDateU does count.
TEST(NewHighPriceDataTest, SameIgnoresThe260WeekPair) {
  TNewHighPriceData a;
  a.FromJA(JA("[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18]"));
  TNewHighPriceData b = a;
  b.W260 = 0;
  b.W260DateU = 0;
  EXPECT_TRUE(a.IsSame(b));
  b.D7LowDateU = 0;
  EXPECT_FALSE(a.IsSame(b));
}

// Elements after the second are ignored, and a single element leaves the earlier values in place.
// The date comes from day seconds: 1767571200 / 86400 is 20458 days after 1970, which is
// 2026-01-05.
TEST(CrossDataTest, ReadsTwoElements) {
  TGoldenCrossData golden;
  golden.FromJA(JA("[1767571200,1050,7]"));
  EXPECT_EQ(golden.ToJA().dump(), "[1767571200,1050]");
  EXPECT_EQ(golden.MA5x20Date(), platform::EncodeDate(2026, 1, 5));
  golden.FromJA(JA("[1]"));
  EXPECT_EQ(golden.MA5x20C, 1050);
  TDeadCrossData dead;
  dead.FromJA(JA("[1767571200,990]"));
  EXPECT_EQ(dead.ToJA().dump(), "[1767571200,990]");
  EXPECT_THROW(dead.FromJA(JA(R"([1767571200,{}])")), EJsonConvertError);
}

// ----- TMarketStatusData -----

TEST(MarketStatusDataTest, ReadsTwoToFourElementsThroughUpdate) {
  TMarketStatusData seed;
  seed.Update(TMarketStatus::msClose, 9, true, 0.5);
  const ReadCase kCases[] = {
      {"[2,1,30,0.375]", "[2,1,30,0.375]"},
      {"[2,1,30,0.375,1]", "[2,1,30,0.375]"},
      {"[2,0,30]", "[2,0,30,0.0]"},
      {"[2,5]", "[2,1,0,0.0]"},
      {"[2]", "[4,1,9,0.5]"},
      {R"([2,1,"x"])", kRaises},
  };
  CheckReads(seed, kCases);
}

// The flag describes the latest Update only, so it goes back to false when just the base time
// moves, even though the new time is stored. IsSame ignores the base time in the same way, and
// reading from an array sets the flag too.
TEST(MarketStatusDataTest, ABaseTimeAloneIsNoChange) {
  TMarketStatusData data;
  data.Update(TMarketStatus::msOpen, 5, true, 0.4);
  EXPECT_TRUE(data.IsChanged());
  data.Update(TMarketStatus::msOpen, 5, true, 0.6);
  EXPECT_FALSE(data.IsChanged());
  EXPECT_EQ(data.BaseTime(), 0.6);
  data.Update(TMarketStatus::msOpen, 6, true, 0.6);
  EXPECT_TRUE(data.IsChanged());
  TMarketStatusData other;
  other.FromJA(JA("[2,1,6,0.1]"));
  EXPECT_TRUE(data.IsSame(other));
  other.FromJA(JA("[2,0,6,0.1]"));
  EXPECT_FALSE(data.IsSame(other));
  EXPECT_TRUE(other.IsChanged());
}

// ----- TMarketTimeData -----

TEST(MarketTimeDataTest, WritesUTCTextsThatReadBackToTheLocalValues) {
  // The written text depends on the zone, so only the closing Z and the round trip are checked
  // here. The times of day lie on 1899-12-30, where a named zone need not have the nine hours that
  // KST-9 gives, and both directions must use the same offset.
  for (const char* zone : {"KST-9", "Asia/Seoul", "UTC0"}) {
    SCOPED_TRACE(zone);
    records_test::LocalTimeZone tz(zone);
    TMarketTimeData data;
    data.Date = platform::EncodeDate(2026, 1, 5);
    data.OpenTime = platform::EncodeTime(10, 0, 0, 0);
    data.CloseTime = platform::EncodeTime(16, 30, 0, 0);
    const TJsonArray ja = data.ToJA();
    ASSERT_EQ(ja.size(), 3u);
    EXPECT_EQ(ja[0].get<std::string>().back(), 'Z');
    TMarketTimeData read;
    read.FromJA(ja);
    EXPECT_EQ(read.Date, data.Date);
    EXPECT_NEAR(read.OpenTime, data.OpenTime, 1e-9);
    EXPECT_NEAR(read.CloseTime, data.CloseTime, 1e-9);
    EXPECT_TRUE(read.IsValid());
  }
  // With the zone nine hours ahead, local midnight of 2026-01-05 is 15:00Z on the day before. An
  // unset time is day number 0, midnight of 1899-12-30, and so comes out as 15:00Z on 1899-12-29.
  records_test::LocalTimeZone tz;
  TMarketTimeData data;
  data.Date = platform::EncodeDate(2026, 1, 5);
  EXPECT_EQ(
      data.ToJsonText(true),
      R"(["2026-01-04T15:00:00.000Z","1899-12-29T15:00:00.000Z","1899-12-29T15:00:00.000Z"])");
  EXPECT_NE(data.ToJsonText(false).find('\n'), std::string::npos);

  // The server's form of a day's hours: the times of day as 1899-12-30 in UTC.
  TMarketTimeData sent;
  sent.FromJA(JA(R"(["2026-01-04T15:00:00.000Z","1899-12-30T00:00:00.000Z",)"
                 R"("1899-12-30T06:30:00.000Z"])"));
  EXPECT_EQ(sent.Date, platform::EncodeDate(2026, 1, 5));
  EXPECT_EQ(platform::FormatDateTime("hh:nn:ss", sent.OpenTime), "09:00:00");
  EXPECT_EQ(platform::FormatDateTime("hh:nn:ss", sent.CloseTime), "15:30:00");
  EXPECT_TRUE(sent.IsValid());

  // This is the text of the seed record, expected wherever the input is too short or no array. In
  // the day number row, 0.6458333 of a day is 15:30 local and is written as 06:30Z.
  const char* const kSeed =
      R"(["2026-01-04T15:00:00.000Z","1899-12-29T15:00:00.000Z","1899-12-29T15:00:00.000Z"])";
  const ReadCase kCases[] = {
      {R"(["2026-01-05T15:00:00Z","2026-01-06T00:00:00Z","2026-01-06T06:30:00.5Z",1])",
       R"(["2026-01-05T15:00:00.000Z","2026-01-06T00:00:00.000Z","2026-01-06T06:30:00.500Z"])"},
      {"[46028,46028.375,0.6458333333333334]",  // day numbers are read too
       R"(["2026-01-05T15:00:00.000Z","2026-01-06T00:00:00.000Z","1899-12-30T06:30:00.000Z"])"},
      {R"(["2026-01-06T00:00:00Z","2026-01-06T00:00:00Z"])", kSeed},  // too short: untouched
      {"null", kSeed},
      {R"(["2026-01-06","09:00","x"])", kRaises},
      {R"(["2026-01-06",[],"2026-01-06"])", kRaises},
  };
  CheckReads(
      data, kCases, std::size(kCases),
      [](TMarketTimeData& r, const TJsonArray& ja) { r.FromJA(ja); },
      [](const TMarketTimeData& r) { return r.ToJsonText(true); });
}

// Hours are valid when the open is 09:00 or later and the close is not before the open; equal
// times pass. The marks before opening count back from the open, so a 09:00 open gives 08:00 and
// 08:40. Cleared hours fail because an open of 0 is before 09:00.
TEST(MarketTimeDataTest, ValidHoursAndTheirMarks) {
  struct Case {
    int openH, openM, closeH, closeM;
    bool valid;
  };
  const Case kCases[] = {
      {8, 59, 15, 30, false}, {9, 0, 15, 30, true},  {10, 0, 16, 30, true},
      {10, 0, 10, 0, true},   {10, 0, 9, 59, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.openH << ":" << c.openM);
    TMarketTimeData data;
    data.OpenTime = platform::EncodeTime(c.openH, c.openM, 0, 0);
    data.CloseTime = platform::EncodeTime(c.closeH, c.closeM, 0, 0);
    EXPECT_EQ(data.IsValid(), c.valid);
  }
  LocalClock clock;
  TMarketTimeData data;
  data.SetDefault();
  EXPECT_EQ(data.Date, platform::EncodeDate(2026, 1, 5));
  EXPECT_TRUE(data.IsValid());
  EXPECT_EQ(platform::FormatDateTime("hh:nn:ss", data.GetPreOpen60()), "08:00:00");
  EXPECT_EQ(platform::FormatDateTime("hh:nn:ss", data.GetPreOpen20()), "08:40:00");
  EXPECT_EQ(platform::FormatDateTime("hh:nn:ss", data.GetAfterDH()), "15:20:00");
  data.Clear();
  EXPECT_FALSE(data.IsValid());
}

// ----- Enumeration texts -----

TEST(MarketEnumTextsTest, MapOrdinalsThroughTheirTables) {
  EXPECT_EQ(TMarketTypeHelper::ToKorName(TMarketType::mtKOSPI), "코스피");
  EXPECT_EQ(TMarketTypeHelper::ToKorText(TMarketType::mtKOSDAQ), "코스닥");
  EXPECT_EQ(TMarketTypeHelper::ToEngName(TMarketType::mtKOSDAQ), "KOSDAQ");
  EXPECT_EQ(TMarketTypeHelper::ToEngName(TMarketType::mtNone), "");
  EXPECT_EQ(TMarketTypeHelper::ToEngName(static_cast<TMarketType>(7)), "");  // from the wire
  EXPECT_EQ(TCandleValueTypeHelper::ToMark(TCandleValueType::cvLess), "▼");
  EXPECT_EQ(TCandleValueTypeHelper::ToMark(TCandleValueType::cvInCandle), "▣");
  EXPECT_EQ(TCandleValueTypeHelper::ToMark(TCandleValueType::cvGreat), "▲");
  EXPECT_EQ(TStockStateHelper::ToText(TStockState::ssWarning), "경고/위험종목");
  EXPECT_EQ(TStockStateHelper::ToText(TStockState::ssAttention), "투자유의");
  EXPECT_EQ(TStockStateHelper::ToText(static_cast<TStockState>(-1)), "");
  EXPECT_TRUE(TStockStateHelper::IsNone(TStockState::ssNone));
  EXPECT_TRUE(TStockStateHelper::IsSet(TStockState::ssCleanUp));
  EXPECT_EQ(TMarketTimeTypeHelper::ToText(TMarketTimeType::mtPreOpen05), "개장 5분 전");
  EXPECT_EQ(TMarketTimeTypeHelper::ToText(TMarketTimeType::mtClose), "장마감");
  EXPECT_EQ(TMarketTimeTypeHelper::ToText(TMarketTimeType::mtEtc4), "");
}

}  // namespace
