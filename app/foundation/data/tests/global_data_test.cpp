/*
 * Pins down the time-of-day rules of TGlobalData and the market state it holds. The fixture puts a
 * settable local clock beside a fresh TGlobalData; the table tests move the clock and ask the rule
 * again after each move, so the answer has to follow the clock at the time of the call. Other
 * tests store status, market type, hours and server time and read them back. The last test works
 * on the shared object behind GlobalData() and resets the platform around its use.
 */
#include "app/foundation/data/global_data.h"

#include <gtest/gtest.h>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/tests/records_test_support.h"
#include "platform/date_time.h"
#include "platform/singletons.h"

namespace {

using Data::Types::TMarketStatus;
using Data::Types::TMarketStatusData;
using Data::Types::TMarketTimeData;
using Data::Types::TMarketTimeType;
using records_test::LocalClock;

struct ClockCase {
  int hour, minute, second, millisecond;
  bool expected;
};

class GlobalDataTest : public ::testing::Test {
 protected:
  // Sets the local time of day of 2026-01-05.
  void At(const ClockCase& c) { clock_.SetLocal(c.hour, c.minute, c.second, c.millisecond); }

  // Declared before data_, so the clock is constructed first and destroyed last.
  LocalClock clock_;
  TGlobalData data_;
};

TEST_F(GlobalDataTest, SPRequestsPauseFrom1519To1535BothIncluded) {
  // The pause ends with the instant 15:35:00.000: one millisecond later requests are allowed
  // again, so the rule compares full times, not minutes.
  const ClockCase kCases[] = {
      {0, 0, 0, 0, true},      {15, 18, 59, 999, true}, {15, 19, 0, 0, false},
      {15, 27, 0, 0, false},   {15, 35, 0, 0, false},   {15, 35, 0, 1, true},
      {23, 59, 59, 999, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.hour << ":" << c.minute << ":" << c.second << "." << c.millisecond);
    At(c);
    EXPECT_EQ(data_.CanRequestSPTR(), c.expected);
  }
}

TEST_F(GlobalDataTest, DailyRequestsPauseWhileTheHourIsFiveOrSix) {
  // Here the whole hour counts: 06:59:59.999 still pauses, 07:00:00.000 does not. The 17:00 case
  // shows that 5 means the morning hour only.
  const ClockCase kCases[] = {
      {0, 0, 0, 0, true},    {4, 59, 59, 0, true},    {4, 59, 59, 999, true}, {5, 0, 0, 0, false},
      {6, 59, 59, 0, false}, {6, 59, 59, 999, false}, {7, 0, 0, 0, true},     {17, 0, 0, 0, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.hour << ":" << c.minute << ":" << c.second << "." << c.millisecond);
    At(c);
    EXPECT_EQ(data_.CanRequestDailyTR(), c.expected);
    EXPECT_EQ(TGlobalData::CanRequestTRByLocalTime(), c.expected);
  }
}

TEST_F(GlobalDataTest, BeforeMarketOpenUntil0900) {
  const ClockCase kCases[] = {
      {0, 0, 0, 0, true}, {8, 59, 59, 999, true}, {9, 0, 0, 0, false}, {15, 30, 0, 0, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.hour << ":" << c.minute << ":" << c.second << "." << c.millisecond);
    At(c);
    EXPECT_EQ(data_.IsBeforeMarketOpen(), c.expected);
  }
}

TEST_F(GlobalDataTest, RulesReadTheLocalClockNotTheHeldTimetable) {
  TMarketTimeData hours;
  hours.OpenTime = platform::EncodeTime(10, 0, 0, 0);
  hours.CloseTime = platform::EncodeTime(16, 30, 0, 0);
  data_.SetMarketTimeData(hours);
  data_.SetMarketTimeType(TMarketTimeType::mtPreOpen10);
  // 09:30 lies between the fixed limit of 09:00 and the held opening time of 10:00, so the two
  // would give different answers; false shows that the fixed limit decides.
  clock_.SetLocal(9, 30, 0, 0);
  EXPECT_FALSE(data_.IsBeforeMarketOpen());

  // Another zone moves the local time of the same instant.
  records_test::LocalTimeZone utc("UTC0");
  EXPECT_TRUE(data_.IsBeforeMarketOpen());  // 00:30 in UTC
}

TEST_F(GlobalDataTest, HoldsWhatTheServerAnnounced) {
  EXPECT_EQ(data_.MarketStatusData().MarketStatus(), TMarketStatus::msNone);
  EXPECT_FALSE(data_.MarketStatusData().IsChanged());
  EXPECT_EQ(data_.MarketTimeType(), TMarketTimeType::mtUndefined);
  EXPECT_EQ(data_.MarketTimeServerTime(), 0);
  EXPECT_EQ(data_.MarketTimeData().OpenTime, 0);

  TMarketStatusData status;
  status.Update(TMarketStatus::msDongsiHoga, 3, true, 0.6);
  data_.SetMarketStatusData(status);
  status.Update(TMarketStatus::msClose, 0, false, 0);  // the holder keeps its own copy
  EXPECT_EQ(data_.MarketStatusData().MarketStatus(), TMarketStatus::msDongsiHoga);
  EXPECT_EQ(data_.MarketStatusData().Delta(), 3);
  EXPECT_TRUE(data_.MarketStatusData().IsRealtime());

  data_.SetMarketTimeType(TMarketTimeType::mtAfterDH);
  // Day 46027 is 2026-01-05 and 0.6 of a day is 14:24. The value comes back unchanged, so the
  // exact comparison of doubles below holds.
  data_.SetMarketTimeServerTime(46027.6);
  TMarketTimeData hours;
  hours.SetDefault();
  data_.SetMarketTimeData(hours);
  EXPECT_EQ(data_.MarketTimeType(), TMarketTimeType::mtAfterDH);
  EXPECT_EQ(data_.MarketTimeServerTime(), 46027.6);
  EXPECT_TRUE(data_.MarketTimeData().IsValid());
}

TEST(GlobalDataAccessorTest, OneObjectUntilTheProgramEnds) {
  platform::ResetForTesting();
  TGlobalData& first = GlobalData();
  first.SetMarketTimeType(TMarketTimeType::mtOpen);
  EXPECT_EQ(&GlobalData(), &first);
  EXPECT_EQ(GlobalData().MarketTimeType(), TMarketTimeType::mtOpen);
  platform::ResetForTesting();  // the finalization frees it; a later use starts cleared
  // The reference first is dangling after the reset, so the value is read through a new call of
  // GlobalData().
  EXPECT_EQ(GlobalData().MarketTimeType(), TMarketTimeType::mtUndefined);
  platform::ResetForTesting();
}

}  // namespace
