/*
 * Tests how request limits are counted per TR over a short window, a minute and an hour, and how
 * the server kind decides which record answers. A test describes steps of time, code and expected
 * result; Run puts the step's time in now_, which the library reads through the clock source
 * installed by Reset, and Check picks the function to call. Counts live in the library's records,
 * so steps build on each other until Reset creates a new library. Several tests then read the
 * counters and window starts straight from the records. The last test covers the default clock
 * source instead.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "codemng/code_mng_app.h"
#include "platform/clock.h"

namespace {

using codemng::Library;
using codemng::TimeOfDay;

// Asks QZACM_GetTREnabled in place of a server-kind check.
constexpr int32_t kMainOnly = INT32_MIN;

// One or more identical checks at a fixed time, which must all give the same result. The check at
// which the answer changes therefore needs a step of its own: ten times 1000, then once 211.
struct Step {
  const char16_t* code;
  int32_t serverKind;
  TimeOfDay at;
  int times;  // the same check this many times
  int32_t expected;
};

// The steps of one sequence share their counts, while the test resets the library between
// sequences.
struct Sequence {
  const char* name;
  std::vector<Step> steps;
};

class CodeMngLimitsTest : public testing::Test {
 protected:
  void SetUp() override { Reset(); }

  // A freshly loaded library on this test's clock.
  void Reset() {
    library_ = std::make_unique<Library>();
    // The source reads now_ anew at each call, so a test moves the clock by assigning now_ and
    // need not install the source again.
    library_->app.SetTimeOfDaySource([this] { return now_; });
    ASSERT_EQ(library_->app.Initial(1), 1);
  }

  int32_t Check(const char16_t* code, int32_t serverKind) {
    if (serverKind == kMainOnly) return library_->app.GetTREnabled(code);
    return library_->app.GetTREnabledInTarget(code, serverKind);
  }

  // Counts are not reset here, so a second Run in the same test continues from the state the first
  // one left.
  void Run(const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
      const Step& step = steps[i];
      now_ = step.at;
      for (int n = 0; n < step.times; ++n) {
        SCOPED_TRACE(testing::Message() << "step " << i << ", check " << n + 1);
        EXPECT_EQ(Check(step.code, step.serverKind), step.expected);
      }
    }
  }

  // The code must be in the main table, as the lookup result is dereferenced unchecked. The
  // reference is to the live record: it shows the counts of later checks, and it must not be used
  // after a Reset, which destroys the library that owns it.
  const QZACMTRRecord& MainRecord(const char16_t* code) { return *library_->app.GetTRInfo(code); }

  const QZACMTRRecord& OverseasFuturesRecord(std::u16string_view code) {
    for (const auto& record : library_->tables.overseasFutures) {
      if (record.m_strTRCode == code) return record;
    }
    // ADD_FAILURE does not leave the function, so some valid record has to be returned for the
    // reference.
    ADD_FAILURE() << "no overseas-futures record";
    return library_->tables.overseasFutures.front();
  }

  std::unique_ptr<Library> library_;
  TimeOfDay now_{10, 0, 0};
};

TEST_F(CodeMngLimitsTest, ChecksFollowTheWindowsAndTheServerKinds) {
  // Expected results are 1000 for allowed, 211 and 212 for a full short window or minute, 214 and
  // 215 for the wrong kind of server, and -1 for an unknown code. In the minute sequence, seven
  // windows of ten checks, opening at seconds 0 to 24, use up the limit of 70. At second 28 a new
  // short window has room, so the refusal is 212, and 9:31:00 starts a new minute.
  const std::vector<Sequence> kSequences = {
      {"eleventh check of one second",
       {{u"201007", 1, {10, 0, 0}, 10, 1000}, {u"201007", 1, {10, 0, 0}, 1, 211}}},
      {"short window spans four seconds",
       {{u"201007", 1, {10, 0, 0}, 10, 1000},
        {u"201007", 1, {10, 0, 3}, 1, 211},
        {u"201007", 1, {10, 0, 4}, 1, 1000},
        {u"201007", 1, {10, 0, 4}, 9, 1000},
        {u"201007", 1, {10, 0, 7}, 1, 211}}},
      {"minute limit of 70",
       {{u"210006", 2, {9, 30, 0}, 10, 1000},
        {u"210006", 2, {9, 30, 4}, 10, 1000},
        {u"210006", 2, {9, 30, 8}, 10, 1000},
        {u"210006", 2, {9, 30, 12}, 10, 1000},
        {u"210006", 2, {9, 30, 16}, 10, 1000},
        {u"210006", 2, {9, 30, 20}, 10, 1000},
        {u"210006", 2, {9, 30, 24}, 10, 1000},
        {u"210006", 2, {9, 30, 28}, 1, 212},
        {u"210006", 2, {9, 31, 0}, 1, 1000}}},
      {"no limit on a real-time id",
       {{u"11", 1, {10, 0, 0}, 500, 1000}, {u"11", kMainOnly, {10, 0, 0}, 500, 1000}}},
      {"short limit alone",
       {{u"100001", 1, {10, 0, 0}, 250, 1000}, {u"100001", 1, {10, 0, 1}, 1, 211},
        {u"100001", 1, {10, 0, 4}, 250, 1000}}},
      {"overseas futures TR by server kind",
       {{u"850001", 1, {10, 0, 0}, 1, 214},
        {u"850001", 0, {10, 0, 0}, 1, 214},
        {u"850001", 33, {10, 0, 0}, 1, 214},
        {u"850001", 11, {10, 0, 0}, 1, 1000},
        {u"850001", 34, {10, 0, 0}, 1, 1000}}},
      {"routing of the global servers",
       {{u"100001", 11, {10, 0, 0}, 1, 215},
        {u"300001", 32, {10, 0, 0}, 1, 215},
        {u"701001", 11, {10, 0, 0}, 1, 1000},
        {u"701001", 1, {10, 0, 0}, 1, -1},
        {u"701001", kMainOnly, {10, 0, 0}, 1, -1},
        {u"74", 12, {10, 0, 0}, 1, 1000},
        {u"74", 2, {10, 0, 0}, 1, 1000}}},
      {"codes no table holds",
       {{u"XYZ", 1, {10, 0, 0}, 1, -1},
        {u"XYZ", 11, {10, 0, 0}, 1, -1},
        {u"XYZ", 13, {10, 0, 0}, 1, -1},
        {u"XYZ", kMainOnly, {10, 0, 0}, 1, -1},
        {u"1b", 1, {10, 0, 0}, 1, -1},
        {u"", 1, {10, 0, 0}, 1, -1},
        {u"", 11, {10, 0, 0}, 1, -1},
        {nullptr, 1, {10, 0, 0}, 1, -1},
        {nullptr, 12, {10, 0, 0}, 1, -1},
        {nullptr, kMainOnly, {10, 0, 0}, 1, -1}}},
      {"midnight restart",
       {{u"201007", 1, {23, 59, 58}, 10, 1000}, {u"201007", 1, {0, 0, 5}, 1, 1000},
        {u"201007", 1, {0, 0, 5}, 9, 1000}, {u"201007", 1, {0, 0, 5}, 1, 211}}},
      {"midnight restart within the short window's seconds",
       {{u"201007", 1, {23, 59, 59}, 10, 1000}, {u"201007", 1, {0, 0, 0}, 1, 1000}}},
  };
  // In the routing sequences kinds 0, 1, 2 and 33 act as domestic servers and 11, 12, 32 and 34 as
  // global ones. Code 701001 is known to the global kind alone, so a domestic check gives -1 and
  // not a server refusal.
  for (const Sequence& sequence : kSequences) {
    SCOPED_TRACE(sequence.name);
    Reset();
    Run(sequence.steps);
  }
}

TEST_F(CodeMngLimitsTest, NewShortWindowStartsAtTheFourthSecond) {
  Run({{u"201007", 1, {10, 0, 0}, 10, 1000}, {u"201007", 1, {10, 0, 3}, 1, 211}});
  const QZACMTRRecord& record = MainRecord(u"201007");
  // The refused check is not added, so the count stays at the limit.
  EXPECT_EQ(record.m_nShortCount, 10);
  // The refusal of the short window goes no further.
  EXPECT_EQ(record.m_nMinuteCount, 10);

  Run({{u"201007", 1, {10, 0, 4}, 1, 1000}});
  // Start times are seconds of the day: 10 * 3600 + 4 = 36004. The new window restarts the short
  // count at 1, while the minute goes on from 10 to 11.
  EXPECT_EQ(record.m_nShortStart, 36004);
  EXPECT_EQ(record.m_nShortCount, 1);
  EXPECT_EQ(record.m_nMinuteCount, 11);
}

TEST_F(CodeMngLimitsTest, MinuteRefusalIsStillCountedInItsShortWindow) {
  // Ten windows of six checks reach the minute limit of 60 without filling a short window, whose
  // limit is 10.
  for (int window = 0; window < 10; ++window) {
    Run({{u"201007", 1, {10, 5, window * 4}, 6, 1000}});
  }
  // Second 40 opens a new short window. The check passes it and is counted there before the minute
  // refuses it, so the short count rises to 1 while the minute count stays at 60.
  Run({{u"201007", 1, {10, 5, 40}, 1, 212}});
  const QZACMTRRecord& record = MainRecord(u"201007");
  EXPECT_EQ(record.m_nMinuteCount, 60);
  EXPECT_EQ(record.m_nShortStart, 36340);
  EXPECT_EQ(record.m_nShortCount, 1);

  Run({{u"201007", 1, {10, 5, 41}, 1, 212}});
  EXPECT_EQ(record.m_nShortCount, 2);
}

// The three windows restart independently. Two seconds after 10:00:58 the short window is still
// open and reaches 6, the minute starts again at 36060 with 1, and the hour keeps its start and
// counts 6 although its limit is 0.
TEST_F(CodeMngLimitsTest, NewMinuteRestartsTheMinuteCountInsideAShortWindow) {
  Run({{u"201007", 1, {10, 0, 58}, 5, 1000}, {u"201007", 1, {10, 1, 0}, 1, 1000}});
  const QZACMTRRecord& record = MainRecord(u"201007");
  EXPECT_EQ(record.m_nShortStart, 36058);
  EXPECT_EQ(record.m_nShortCount, 6);
  EXPECT_EQ(record.m_nMinuteStart, 36060);
  EXPECT_EQ(record.m_nMinuteCount, 1);
  EXPECT_EQ(record.m_nHourStart, 36000);
  EXPECT_EQ(record.m_nHourCount, 6);
}

TEST_F(CodeMngLimitsTest, RecordsWithoutLimitsCountNothing) {
  Run({{u"11", 1, {10, 0, 0}, 20, 1000}, {u"74", 12, {10, 0, 0}, 3, 1000}});
  // Row 1 of the global table is code 74, the record that a check with server kind 12 uses.
  const QZACMTRRecord* global = &library_->tables.global[1];
  for (const QZACMTRRecord* record : {&MainRecord(u"11"), global}) {
    EXPECT_EQ(record->m_nShortCount, 0);
    EXPECT_EQ(record->m_nMinuteCount, 0);
    EXPECT_EQ(record->m_nHourCount, 0);
    EXPECT_EQ(record->m_nShortStart, 0);
  }
}

TEST_F(CodeMngLimitsTest, OverseasFuturesTRCountsOnTheRecordOfTheServerAsked) {
  const QZACMTRRecord& main = MainRecord(u"850001");
  const QZACMTRRecord& overseas = OverseasFuturesRecord(u"850001");
  // The counts below prove something only if the two tables hold separate records for this code.
  ASSERT_NE(&main, &overseas);

  Run({{u"850001", 1, {10, 0, 0}, 3, 214}});
  EXPECT_EQ(main.m_nShortCount, 0);
  EXPECT_EQ(overseas.m_nShortCount, 0);

  Run({{u"850001", 11, {10, 0, 0}, 2, 1000}});
  EXPECT_EQ(overseas.m_nShortCount, 2);
  EXPECT_EQ(main.m_nShortCount, 0);

  // The check without a server kind asks the main record only.
  Run({{u"850001", kMainOnly, {10, 0, 0}, 1, 1000}});
  EXPECT_EQ(main.m_nShortCount, 1);
  EXPECT_EQ(overseas.m_nShortCount, 2);
}

TEST_F(CodeMngLimitsTest, ServerRefusalsCountNothing) {
  Run({{u"100001", 11, {10, 0, 0}, 5, 215}});
  EXPECT_EQ(MainRecord(u"100001").m_nShortCount, 0);
  // A counted check at 10:00:00 would have set the hour start to 36000, so 0 shows that the
  // refusal came before any window was opened.
  EXPECT_EQ(MainRecord(u"100001").m_nHourStart, 0);
}

TEST_F(CodeMngLimitsTest, MidnightRestartsAllThreeWindows) {
  Run({{u"201007", 1, {23, 59, 58}, 4, 1000}, {u"201007", 1, {0, 0, 5}, 1, 1000}});
  const QZACMTRRecord& record = MainRecord(u"201007");
  // At 00:00:05 the short window starts at the second itself, while the minute and hour start at
  // their own beginnings, both 0.
  EXPECT_EQ(record.m_nShortStart, 5);
  EXPECT_EQ(record.m_nMinuteStart, 0);
  EXPECT_EQ(record.m_nHourStart, 0);
  EXPECT_EQ(record.m_nShortCount, 1);
  EXPECT_EQ(record.m_nMinuteCount, 1);
  EXPECT_EQ(record.m_nHourCount, 1);
}

TEST_F(CodeMngLimitsTest, EarlierSecondOfTheDayOpensANewShortWindow) {
  struct Case {
    const char* name;
    TimeOfDay last;
    TimeOfDay asked;
    int32_t shortStart;
  };
  const Case kCases[] = {
      {"clock set back", {10, 0, 10}, {10, 0, 8}, 36008},
      {"asked after midnight, last counted before 23:00", {22, 59, 59}, {0, 0, 1}, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Library library;
    TimeOfDay now = c.last;
    // The source captures now by reference, so assigning it later moves this library's clock.
    library.app.SetTimeOfDaySource([&now] { return now; });
    library.app.Initial(1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(library.app.GetTREnabledInTarget(u"201007", 1), 1000);
    EXPECT_EQ(library.app.GetTREnabledInTarget(u"201007", 1), 211);
    now = c.asked;
    // From 10:00:10 to 10:00:08 the difference is -2 seconds. Testing only whether fewer than four
    // seconds have passed would keep the full window open and refuse this check.
    EXPECT_EQ(library.app.GetTREnabledInTarget(u"201007", 1), 1000);
    const QZACMTRRecord* record = library.app.GetTRInfo(u"201007");
    EXPECT_EQ(record->m_nShortStart, c.shortStart);
    EXPECT_EQ(record->m_nShortCount, 1);
    // The window that opened at the earlier second is limited like any other.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(library.app.GetTREnabledInTarget(u"201007", 1), 1000);
    EXPECT_EQ(library.app.GetTREnabledInTarget(u"201007", 1), 211);
  }
}

TEST_F(CodeMngLimitsTest, ClockFailureCountsAtHourMinuteAndSecondMinusOne) {
  Run({{u"201007", 1, {-1, -1, -1}, 10, 1000}, {u"201007", 1, {-1, -1, -1}, 1, 211}});
  const QZACMTRRecord& record = MainRecord(u"201007");
  // The usual formula is applied to the failed reading: -3600 - 60 - 1 = -3661, with the minute at
  // -3660 and the hour at -3600.
  EXPECT_EQ(record.m_nShortStart, -3661);
  EXPECT_EQ(record.m_nMinuteStart, -3660);
  EXPECT_EQ(record.m_nHourStart, -3600);

  // A source that throws must count as the same -1 reading. The check then falls into the window
  // already filled above and gives 211; any other time would open a new window and allow it.
  library_->app.SetTimeOfDaySource([]() -> TimeOfDay { throw std::runtime_error("no clock"); });
  EXPECT_EQ(library_->app.GetTREnabledInTarget(u"201007", 1), 211);
}

TEST(CodeMngClockTest, DefaultSourceReadsTheDefaultClockAsLocalTime) {
  const char* previousZone = std::getenv("TZ");
  // The value is copied because setenv may invalidate the pointer that getenv returned. The
  // pointer is later tested only for null, to tell an unset zone from an empty one.
  const std::string savedZone = previousZone ? previousZone : "";
  ::setenv("TZ", "KST-9", 1);
  ::tzset();
  // In POSIX notation KST-9 lies nine hours ahead of UTC, so 05:20:30 UTC has to read as 14:20:30.
  platform::VirtualClock clock(platform::VirtualClock::DefaultStart() + std::chrono::seconds(5 * 3600 + 20 * 60 + 30));
  platform::SetDefaultClock(&clock);
  const TimeOfDay now = codemng::LocalTimeOfDay();
  // The default clock points at a local object, so it is taken back before that object goes out of
  // scope.
  platform::SetDefaultClock(nullptr);
  if (previousZone) {
    ::setenv("TZ", savedZone.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  // 05:20:30 UTC is 14:20:30 in Seoul.
  EXPECT_EQ(now.hour, 14);
  EXPECT_EQ(now.minute, 20);
  EXPECT_EQ(now.second, 30);
}

}  // namespace
