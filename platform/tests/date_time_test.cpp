/*
 * Checks TDateTime, a double counting days from 1899-12-30 with the time of day as its fraction,
 * through encoding, arithmetic, Unix time, zone shifts and ISO 8601 texts. Many results are
 * compared as text through DecodeDateTime and Text, so a failure reads as a date. Tests that
 * expect a certain offset set TZ through ScopedTimeZone, directly or by the Seoul fixture. The
 * zone and the default clock are process-wide, so a test that replaces one has to put it back.
 */
#include "platform/date_time.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

using std::chrono::milliseconds;

// Runs a test under a given time zone and restores the process's zone afterwards.
class ScopedTimeZone {
 public:
  // The old value is copied into a string because setenv may invalidate the pointer getenv gave.
  // tzset makes the C library read the new TZ.
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    // An empty optional means TZ was not set at all, which differs from TZ set to an empty text,
    // so the variable is removed instead.
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

class DateTimeSeoulTest : public ::testing::Test {
 protected:
  // As a member it is set before the test body runs and restored after it, also when an assertion
  // ends the test early.
  ScopedTimeZone zone_{"Asia/Seoul"};
};

std::string Text(const DateTimeParts& p) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month,
                p.day, p.hour, p.minute, p.second, p.millisecond);
  return buffer;
}

TEST(DateTimeTest, EncodeAndDecodeRoundTripAtBoundaries) {
  // The dates sit where an error of one day would show: the zero day and the day before it, the
  // leap day of 2024, and the ends of February 1900 and 2100, which have no leap day. The times
  // ending in .999 would tip into the next second if decoding rounded too coarsely.
  const DateTimeParts kCases[] = {
      {1899, 12, 30, 0, 0, 0, 0},    {1899, 12, 29, 6, 0, 0, 0},     {1900, 1, 1, 0, 0, 0, 0},
      {1900, 2, 28, 23, 59, 59, 999}, {1970, 1, 1, 0, 0, 0, 1},      {2024, 2, 29, 0, 0, 0, 0},
      {2024, 2, 29, 23, 59, 59, 999}, {2026, 1, 5, 9, 0, 0, 0},      {2026, 12, 31, 12, 34, 56, 789},
      {2100, 2, 28, 23, 59, 59, 999}, {2100, 12, 31, 23, 59, 59, 999},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Text(c));
    const TDateTime value =
        EncodeDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond);
    EXPECT_EQ(Text(DecodeDateTime(value)), Text(c));
    // The expected value has no millisecond term: 23:59:59.999 must still give 86399.
    EXPECT_EQ(SecondOfTheDay(value), (c.hour * 60 + c.minute) * 60 + c.second);
  }
}

TEST(DateTimeTest, KnownDayNumbersAndNegativeValues) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1970, 1, 1), kUnixDateDelta);
  EXPECT_EQ(EncodeDate(2026, 1, 5), 46027.0);
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  // Before the zero day the time of day counts away from zero.
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  // The whole part -1 names the 29th and the fraction .25 is read without its sign, as 06:00.
  EXPECT_EQ(Text(DecodeDateTime(-1.25)), "1899-12-29 06:00:00.000");
  // Adding hours across the zero day cannot be plain addition: -1.25 + 20/24 is about -0.417,
  // which would read as 10:00 on the 30th instead of 02:00.
  EXPECT_EQ(Text(DecodeDateTime(IncHour(-1.25, 20))), "1899-12-30 02:00:00.000");
}

TEST(DateTimeTest, DecodeRoundsToTheNearestMillisecond) {
  int h = 0, n = 0, s = 0, ms = 0;
  DecodeTime(EncodeTime(9, 0, 0, 0), h, n, s, ms);
  EXPECT_EQ((std::vector<int>{h, n, s, ms}), (std::vector<int>{9, 0, 0, 0}));
  // Just short of midnight by less than half a millisecond is midnight of the next day.
  const TDateTime almostMidnight = EncodeDate(2026, 1, 5) + (86400000.0 - 0.4) / 86400000.0;
  EXPECT_EQ(Text(DecodeDateTime(almostMidnight)), "2026-01-06 00:00:00.000");
  // 0.6 ms after midnight rounds up to 1 ms, where cutting off would give 0.
  const TDateTime halfPast = EncodeDate(2026, 1, 5) + 0.6 / 86400000.0;
  EXPECT_EQ(Text(DecodeDateTime(halfPast)), "2026-01-05 00:00:00.001");
}

TEST(DateTimeTest, InvalidPartsAreRefused) {
  // 7 is a marker: the check after the refusals shows that a failed call leaves the output
  // untouched.
  TDateTime out = 7;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, out));
  EXPECT_FALSE(TryEncodeDate(2026, 13, 1, out));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, out));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, out));
  EXPECT_FALSE(TryEncodeTime(9, 60, 0, 0, out));
  EXPECT_FALSE(TryEncodeDateTime(2026, 1, 5, 9, 0, 0, 1000, out));
  EXPECT_EQ(out, 7);
  // 2100 is divisible by 100 but not by 400, so it has no 29 February, while 2000 below has one.
  // The Encode functions throw where the Try functions return false.
  EXPECT_THROW(EncodeDate(2100, 2, 29), ConvertError);
  EXPECT_THROW(EncodeTime(-1, 0, 0, 0), ConvertError);
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, out));
}

TEST(DateTimeTest, DaysOfTheWeek) {
  struct Case {
    int year, month, day;
    int delphi, iso;
  };
  // The two functions number the week differently: DayOfWeek counts from Sunday = 1 to Saturday =
  // 7, DayOfTheWeek from Monday = 1 to Sunday = 7.
  const Case kCases[] = {
      {1899, 12, 30, 7, 6},  // Saturday
      {2024, 2, 29, 5, 4},   // Thursday
      {2026, 1, 4, 1, 7},    // Sunday
      {2026, 1, 5, 2, 1},    // Monday
      {1900, 1, 1, 2, 1},    // Monday
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Text({c.year, c.month, c.day}));
    // 23:59 shows that the time of day does not push the result to the next weekday.
    const TDateTime value = EncodeDateTime(c.year, c.month, c.day, 23, 59, 0, 0);
    EXPECT_EQ(DayOfWeek(value), c.delphi);
    EXPECT_EQ(DayOfTheWeek(value), c.iso);
  }
}

TEST(DateTimeTest, IncrementsAndSpans) {
  const TDateTime midnight = EncodeDate(2026, 1, 5);
  EXPECT_EQ(Text(DecodeDateTime(IncMilliSecond(midnight, -1))), "2026-01-04 23:59:59.999");
  EXPECT_EQ(Text(DecodeDateTime(IncSecond(midnight, 86400 + 1))), "2026-01-06 00:00:01.000");
  EXPECT_EQ(Text(DecodeDateTime(IncMinute(midnight, -90))), "2026-01-04 22:30:00.000");
  // 26 days reach 31 January and 28 more the end of February, so 56 days end on 2 March.
  EXPECT_EQ(Text(DecodeDateTime(IncDay(midnight, 56))), "2026-03-02 00:00:00.000");
  // Compared as doubles without tolerance: a step forward and back must leave no rounding residue.
  EXPECT_EQ(IncSecond(IncSecond(midnight, 1), -1), midnight);

  // 2 days, 1:02:03.900 after midnight, hence the 49 hours in the spans below.
  const TDateTime later = EncodeDateTime(2026, 1, 7, 1, 2, 3, 900);
  EXPECT_EQ(MilliSecondsBetween(midnight, later), ((49 * 60 + 2) * 60 + 3) * 1000 + 900);
  // The arguments are swapped on purpose: a span is positive in either order.
  EXPECT_EQ(SecondsBetween(later, midnight), (49 * 60 + 2) * 60 + 3);  // the .9 is dropped
  EXPECT_EQ(MinutesBetween(midnight, later), 49 * 60 + 2);
  EXPECT_EQ(DaysBetween(midnight, later), 2);

  EXPECT_TRUE(IsSameDay(EncodeDateTime(2026, 1, 5, 23, 59, 59, 999), midnight));
  EXPECT_FALSE(IsSameDay(EncodeDate(2026, 1, 6), midnight + 0.5));
  EXPECT_EQ(DateOf(later), EncodeDate(2026, 1, 7));
  EXPECT_EQ(TimeOf(midnight + 0.25), 0.25);
  // Packing three parts into one decimal number checks them in one comparison: 1:02:03 becomes
  // 10203.
  EXPECT_EQ(YearOf(later) * 10000 + MonthOf(later) * 100 + DayOf(later), 20260107);
  EXPECT_EQ(HourOf(later) * 10000 + MinuteOf(later) * 100 + SecondOf(later), 10203);
}

TEST_F(DateTimeSeoulTest, UnixSecondsWithAndWithoutShift) {
  constexpr int64_t kMonday = 1767571200;  // 2026-01-05 00:00:00 UTC
  const TDateTime mondayMidnight = EncodeDate(2026, 1, 5);
  const TDateTime mondayNineLocal = EncodeDateTime(2026, 1, 5, 9, 0, 0, 0);

  EXPECT_EQ(DateTimeToUnix(kUnixDateDelta), 0);
  EXPECT_EQ(DateTimeToUnix(mondayMidnight), kMonday);  // no shift at all
  // With false the value is local time, so 09:00 in Seoul is the same instant as 00:00 UTC.
  EXPECT_EQ(DateTimeToUnix(mondayNineLocal, false), kMonday);
  EXPECT_EQ(UnixToDateTime(kMonday), mondayMidnight);
  EXPECT_EQ(UnixToDateTime(kMonday, false), mondayNineLocal);
  EXPECT_EQ(UnixMsToDateTime(kMonday * 1000 + 250, false),
            EncodeDateTime(2026, 1, 5, 9, 0, 0, 250));
  EXPECT_EQ(DateTimeToUnixMs(EncodeDateTime(2026, 1, 5, 9, 0, 0, 250), false),
            kMonday * 1000 + 250);
  // Seconds are cut toward zero on both sides of the epoch.
  EXPECT_EQ(DateTimeToUnix(IncMilliSecond(kUnixDateDelta, 1999)), 1);
  // -1.999 s becomes -1; rounding down would give -2.
  EXPECT_EQ(DateTimeToUnix(IncMilliSecond(kUnixDateDelta, -1999)), -1);
  EXPECT_EQ(UnixToDateTime(-86400), EncodeDate(1969, 12, 31));
  // A day carried as Unix seconds: the date taken as UTC.
  EXPECT_EQ(DateTimeToUnix(DateOf(EncodeDateTime(2024, 3, 5, 14, 30, 0, 0))), 1709596800);
}

TEST_F(DateTimeSeoulTest, LocalAndUniversalConversions) {
  const TDateTime local = EncodeDateTime(2026, 1, 5, 0, 30, 0, 0);
  // Nine hours back from 00:30 crosses midnight, so the date has to change as well.
  EXPECT_EQ(LocalToUniversal(local), EncodeDateTime(2026, 1, 4, 15, 30, 0, 0));
  EXPECT_EQ(UniversalToLocal(LocalToUniversal(local)), local);
  const SystemTime instant = DateTimeToSystemTime(IncMilliSecond(local, 7));
  EXPECT_EQ(SystemTimeToDateTime(instant), IncMilliSecond(local, 7));
  // Both routes, through UTC or straight from local time, must reach the same instant.
  EXPECT_EQ(UTCDateTimeToSystemTime(LocalToUniversal(local)), DateTimeToSystemTime(local));
  EXPECT_EQ(SystemTimeToUTCDateTime(instant), IncMilliSecond(LocalToUniversal(local), 7));
}

TEST_F(DateTimeSeoulTest, TimesOfDayBefore1970UseTheZonesPresentOffset) {
  // The server sends a time of day as an instant of 1899-12-30; it must read as 09:00 in Seoul,
  // not shifted by the local mean time the zone history gives for that year.
  TDateTime local = 0;
  ASSERT_TRUE(TryISO8601ToDate("1899-12-30T00:00:00.000Z", local, /*returnUTC=*/false));
  EXPECT_EQ(local, EncodeTime(9, 0, 0, 0));
  EXPECT_EQ(LocalToUniversal(EncodeDateTime(1899, 12, 30, 9, 0, 0, 0)), 0.0);
  EXPECT_EQ(DateToISO8601(EncodeTime(15, 30, 0, 0), /*inputIsUTC=*/false),
            "1899-12-30T15:30:00.000+09:00");
}

TEST_F(DateTimeSeoulTest, NowFollowsTheDefaultClock) {
  VirtualClock clock;  // Monday 2026-01-05 00:00:00 UTC
  // The clock lives on this test's stack, so the default must be reset before the test returns, or
  // later calls would read a destroyed object.
  SetDefaultClock(&clock);
  EXPECT_EQ(Now(), EncodeDateTime(2026, 1, 5, 9, 0, 0, 0));
  // 15 hours and 1.5 seconds take Seoul from 09:00 past midnight into 6 January, while UTC is
  // still at 15:00 on the 5th. The checks below therefore tell local and UTC dates apart.
  clock.Advance(milliseconds(15 * 3600 * 1000 + 1500));
  EXPECT_EQ(Now(), EncodeDateTime(2026, 1, 6, 0, 0, 1, 500));
  EXPECT_EQ(Date(), EncodeDate(2026, 1, 6));
  // Time() keeps only the fraction of the day, so it decodes to the zero day.
  EXPECT_EQ(Text(DecodeDateTime(Time())), "1899-12-30 00:00:01.500");
  EXPECT_EQ(NowUTC(), EncodeDateTime(2026, 1, 5, 15, 0, 1, 500));
  // A virtual clock has no tick: the cheap read is the exact one.
  EXPECT_EQ(CoarseNow(), Now());
  SetDefaultClock(nullptr);
}

// The real clock's cheap read lags by at most its tick (10 ms at the slowest kernel rate) and
// never runs ahead.
TEST(DateTimeNow, CoarseNowIsWithinATickOfNow) {
  constexpr TDateTime kTick = 10.0 / 86400000.0;
  constexpr TDateTime kMillisecond = 1.0 / 86400000.0;
  // The two exact reads bracket the cheap one: it may trail the first by a tick but not pass the
  // second, with a millisecond of slack at either end.
  const TDateTime before = Now();
  const TDateTime coarse = CoarseNow();
  const TDateTime after = Now();
  EXPECT_GE(coarse, before - kTick - kMillisecond);
  EXPECT_LE(coarse, after + kMillisecond);
}

TEST(DateTimeTest, Iso8601WritesUtcAsItIs) {
  const TDateTime value = EncodeDateTime(2026, 1, 5, 9, 0, 0, 0);
  EXPECT_EQ(DateToISO8601(value), "2026-01-05T09:00:00.000Z");
  EXPECT_EQ(DateToISO8601(EncodeDateTime(1999, 12, 31, 23, 59, 59, 7)),
            "1999-12-31T23:59:59.007Z");
}

TEST(DateTimeTest, Iso8601WritesLocalValuesWithTheirOffset) {
  const TDateTime value = EncodeDateTime(2026, 1, 5, 18, 0, 0, 120);
  {
    ScopedTimeZone zone("Asia/Seoul");
    EXPECT_EQ(DateToISO8601(value, false), "2026-01-05T18:00:00.120+09:00");
  }
  {
    ScopedTimeZone zone("America/New_York");
    EXPECT_EQ(DateToISO8601(value, false), "2026-01-05T18:00:00.120-05:00");
    // The offset follows the date of the value, not today's: the same zone gives -05:00 in January
    // and -04:00 in July.
    EXPECT_EQ(DateToISO8601(EncodeDateTime(2026, 7, 1, 12, 0, 0, 0), false),
              "2026-07-01T12:00:00.000-04:00");
  }
  {
    ScopedTimeZone zone("UTC");
    // A local zone without an offset is written as Z, not as +00:00.
    EXPECT_EQ(DateToISO8601(value, false), "2026-01-05T18:00:00.120Z");
  }
}

TEST_F(DateTimeSeoulTest, Iso8601ReadsTheAcceptedForms) {
  struct Case {
    const char* text;
    const char* utc;    // read with returnUTC
    const char* local;  // read without
  };
  // Each text is read twice, as UTC and as Seoul time. A written offset is subtracted to reach
  // UTC, so 09:00 at -05:30 is 14:30 UTC and 23:30 in Seoul. Fractions are rounded to the
  // millisecond: .12345 gives 123, while 59.9996 carries through to the next day.
  const Case kCases[] = {
      {"2026-01-05", "2026-01-05 00:00:00.000", "2026-01-05 00:00:00.000"},
      {"20260105", "2026-01-05 00:00:00.000", "2026-01-05 00:00:00.000"},
      {"2026-01-05T09:00:00Z", "2026-01-05 09:00:00.000", "2026-01-05 18:00:00.000"},
      {"2026-01-05T09:00:00.000Z", "2026-01-05 09:00:00.000", "2026-01-05 18:00:00.000"},
      {"2026-01-05T09:00:00.5Z", "2026-01-05 09:00:00.500", "2026-01-05 18:00:00.500"},
      {"2026-01-05T09:00:00.12345Z", "2026-01-05 09:00:00.123", "2026-01-05 18:00:00.123"},
      {"2026-01-05T23:59:59.9996Z", "2026-01-06 00:00:00.000", "2026-01-06 09:00:00.000"},
      {"2026-01-05T18:00:00+09:00", "2026-01-05 09:00:00.000", "2026-01-05 18:00:00.000"},
      {"2026-01-05T18:00:00.250+0900", "2026-01-05 09:00:00.250", "2026-01-05 18:00:00.250"},
      {"2026-01-05T01:00:00+09", "2026-01-04 16:00:00.000", "2026-01-05 01:00:00.000"},
      {"2026-01-05T09:00:00-05:30", "2026-01-05 14:30:00.000", "2026-01-05 23:30:00.000"},
      {"20260105T090000Z", "2026-01-05 09:00:00.000", "2026-01-05 18:00:00.000"},
      // No zone: the value as written, whatever is asked.
      {"2026-01-05T09:00:00", "2026-01-05 09:00:00.000", "2026-01-05 09:00:00.000"},
      {"2026-01-05T09:00", "2026-01-05 09:00:00.000", "2026-01-05 09:00:00.000"},
      {"2026-01-05T09:00:00.001", "2026-01-05 09:00:00.001", "2026-01-05 09:00:00.001"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    TDateTime value = 0;
    ASSERT_TRUE(TryISO8601ToDate(c.text, value));
    EXPECT_EQ(Text(DecodeDateTime(value)), c.utc);
    ASSERT_TRUE(TryISO8601ToDate(c.text, value, false));
    EXPECT_EQ(Text(DecodeDateTime(value)), c.local);
  }
}

TEST(DateTimeTest, Iso8601RefusesMalformedTexts) {
  // Besides impossible dates and times these are texts broken off after a T, a point or a sign,
  // offsets with missing digits or out of range, and stray characters before or after. A space in
  // place of the T is refused too.
  const char* kCases[] = {
      "",
      "2026",
      "2026-1-5",
      "2026-13-01",
      "2026-02-29",
      "2026-01-05T",
      "2026-01-05T24:00:00Z",
      "2026-01-05T09:60:00Z",
      "2026-01-05T09:00:61Z",
      "2026-01-05T09:00:00.Z",
      "2026-01-05T09:00:00+",
      "2026-01-05T09:00:00+9",
      "2026-01-05T09:00:00+09:0",
      "2026-01-05T09:00:00+25:00",
      "2026-01-05T09:00:00Zx",
      "2026-01-05 09:00:00",
      " 2026-01-05",
      "2026-01-05x",
  };
  for (const char* text : kCases) {
    SCOPED_TRACE(text);
    // 42 must survive the call, so a caller's value is not overwritten by half-read text.
    TDateTime value = 42;
    EXPECT_FALSE(TryISO8601ToDate(text, value));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(ISO8601ToDate(text), std::nullopt);
  }
}

TEST_F(DateTimeSeoulTest, Iso8601RoundTripsExactlyToTheMillisecond) {
  const TDateTime kValues[] = {
      EncodeDateTime(2026, 1, 5, 9, 0, 0, 0),       EncodeDateTime(2026, 1, 5, 0, 0, 0, 1),
      EncodeDateTime(2024, 2, 29, 23, 59, 59, 999), EncodeDateTime(1960, 1, 1, 0, 0, 0, 0),
      EncodeDateTime(2100, 12, 31, 8, 59, 59, 999), EncodeDateTime(1988, 6, 1, 12, 0, 0, 333),
  };
  // 1988 had summer time (+10:00); before 1970 the zone's offset of 1970 applies (+09:00, where
  // the zone history has +08:30 for 1960).
  EXPECT_EQ(DateToISO8601(EncodeDate(1960, 1, 1), false), "1960-01-01T00:00:00.000+09:00");
  EXPECT_EQ(DateToISO8601(EncodeDateTime(1988, 6, 1, 12, 0, 0, 0), false),
            "1988-06-01T12:00:00.000+10:00");
  for (TDateTime value : kValues) {
    SCOPED_TRACE(Text(DecodeDateTime(value)));
    // Equality is exact here: the text carries milliseconds only, and reading it must rebuild the
    // very double that encoding produced.
    EXPECT_EQ(ISO8601ToDate(DateToISO8601(value)), value);
    EXPECT_EQ(ISO8601ToDate(DateToISO8601(value, false), false), value);
    // Written as local time but read as UTC: the offset in the text alone has to bring the value
    // back.
    EXPECT_EQ(ISO8601ToDate(DateToISO8601(value, false), true), LocalToUniversal(value));
  }
}

// Now keeps the zone's offset for a minute; a zone installed meanwhile must show at once.
TEST(DateTimeNow, FollowsAZoneChangeWithinTheMinute) {
  std::optional<ScopedTimeZone> zone;
  // POSIX zone texts count hours west of Greenwich, so KST-9 below lies nine hours ahead of UTC.
  // Each emplace first destroys the previous guard, which restores the process's own zone, so the
  // second guard saves that one and not UTC0.
  zone.emplace("UTC0");
  const TDateTime utc = Now();
  zone.emplace("KST-9");
  const TDateTime seoul = Now();
  zone.reset();
  // The difference is in days, so times 24 gives hours. The tolerance of 0.01 hours, 36 seconds,
  // covers the time passing between the two reads.
  EXPECT_NEAR((seoul - utc) * 24, 9.0, 0.01);
  // Runs after the reset, so both sides use the process's own zone; an offset still kept from
  // KST-9 would show wherever that zone differs.
  EXPECT_NEAR(SystemTimeToDateTime(SystemNow()), Now(), 0.01 / 24);
}

}  // namespace
}  // namespace platform
