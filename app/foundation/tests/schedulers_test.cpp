/*
 * Checks schedule plans and scheduled events against exact local times. The plan tests parse a
 * seven-field text, walk it with NextAfter and compare the due times as text. The scheduler tests
 * put a virtual loop on a chosen wall time, add events whose handlers record when they ran, and
 * then advance the clock by hand. A loop has to exist on the thread before an event can start, and
 * the lists that handlers write to have to live until the last advance.
 */
#include "app/foundation/schedulers.h"

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/exceptions.h"
#include "platform/message_loop.h"
#include "testing/virtual_loop.h"

namespace {

using namespace std::chrono_literals;
using platform::SystemTime;

// Plans are local time: the tests build their instants from local dates, whatever the zone.
SystemTime Local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  // The tm fields count years from 1900 and months from 0, so 2026-01-05 is stored as 126, 0, 5.
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // A negative value lets mktime decide whether daylight saving applies on that date; a fixed 0
  // would shift summer times by an hour in zones that have it.
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(mktime(&t));
}

std::string LocalText(SystemTime when) {
  // Floor goes to the earlier second, so 08:29:59.999 prints as 08:29:59 with the plus sign added
  // below, not as 08:30:00.
  const time_t seconds = std::chrono::system_clock::to_time_t(
      std::chrono::floor<std::chrono::seconds>(when));
  tm t{};
  localtime_r(&seconds, &t);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &t);
  std::string result = text;
  if (when != std::chrono::floor<std::chrono::seconds>(when)) result += "+";  // not on a second
  return result;
}

// Feeds each due time back in as the next starting instant, which moves on only because NextAfter
// answers strictly later times. A plan that runs out ends the list early, so the result may hold
// fewer than count entries or none.
std::vector<std::string> FirstDueTimes(const TSchedulePlan& plan, SystemTime from, int count) {
  std::vector<std::string> times;
  for (int i = 0; i < count; ++i) {
    const std::optional<SystemTime> next = plan.NextAfter(from);
    if (!next) break;
    times.push_back(LocalText(*next));
    from = *next;
  }
  return times;
}

TEST(SchedulePlan, EveryFieldFormFindsItsDueTimes) {
  struct Case {
    const char* plan;
    // Fewer than three entries mean that the plan runs out; an empty list, as for 30 February or
    // the past year 2025, means that it is never due.
    std::vector<std::string> due;
  };
  // From Monday 2026-01-05 00:00:00.
  const Case kCases[] = {
      {"* * * * * * *", {"2026-01-05 00:00:01", "2026-01-05 00:00:02", "2026-01-05 00:00:03"}},
      {"*/10 * * * * * *",
       {"2026-01-05 00:00:10", "2026-01-05 00:00:20", "2026-01-05 00:00:30"}},
      {"30 * * * * * *", {"2026-01-05 00:00:30", "2026-01-05 00:01:30", "2026-01-05 00:02:30"}},
      {"0 */15 * * * * *",
       {"2026-01-05 00:15:00", "2026-01-05 00:30:00", "2026-01-05 00:45:00"}},
      {"0 0 */6 * * * *", {"2026-01-05 06:00:00", "2026-01-05 12:00:00", "2026-01-05 18:00:00"}},
      // The broker core's market-time plans are written "%.2d %.2d %.2d * * * *".
      {"00 30 08 * * * *",
       {"2026-01-05 08:30:00", "2026-01-06 08:30:00", "2026-01-07 08:30:00"}},
      {"0 0 0 * * * *", {"2026-01-06 00:00:00", "2026-01-07 00:00:00", "2026-01-08 00:00:00"}},
      {"0 0 12 10 * * *", {"2026-01-10 12:00:00", "2026-02-10 12:00:00", "2026-03-10 12:00:00"}},
      {"0 0 0 31 * * *", {"2026-01-31 00:00:00", "2026-03-31 00:00:00", "2026-05-31 00:00:00"}},
      {"0 0 0 1 */3 * *", {"2026-04-01 00:00:00", "2026-07-01 00:00:00", "2026-10-01 00:00:00"}},
      {"0 0 9 * * 1 *", {"2026-01-05 09:00:00", "2026-01-12 09:00:00", "2026-01-19 09:00:00"}},
      {"0 0 9 * * 6 *", {"2026-01-10 09:00:00", "2026-01-17 09:00:00", "2026-01-24 09:00:00"}},
      {"0 0 9 * * 0 *", {"2026-01-11 09:00:00", "2026-01-18 09:00:00", "2026-01-25 09:00:00"}},
      {"0 0 9 * * 7 *", {"2026-01-11 09:00:00", "2026-01-18 09:00:00", "2026-01-25 09:00:00"}},
      {"0 0 0 13 * 5 *", {"2026-02-13 00:00:00", "2026-03-13 00:00:00", "2026-11-13 00:00:00"}},
      {"0 0 0 29 2 * *", {"2028-02-29 00:00:00", "2032-02-29 00:00:00", "2036-02-29 00:00:00"}},
      {"0 0 0 1 1 * 2027", {"2027-01-01 00:00:00"}},
      {"0 0 0 1 1 * */4", {"2030-01-01 00:00:00", "2034-01-01 00:00:00", "2038-01-01 00:00:00"}},
      {"0 0 0 1 1 * 2025", {}},
      {"0 0 0 30 2 * *", {}},
  };
  for (const Case& c : kCases) {
    // The cases share their assertion lines, so the trace is what names the failing plan.
    SCOPED_TRACE(c.plan);
    const std::optional<TSchedulePlan> plan = TSchedulePlan::Parse(c.plan);
    ASSERT_TRUE(plan);
    EXPECT_EQ(FirstDueTimes(*plan, Local(2026, 1, 5), 3), c.due);
  }
}

// A start exactly on the due time gives the next day, as does 1 ms later, while 1 ms earlier still
// gives the same day. No expected text ends in a plus sign, so a start between two seconds must
// still give a whole second.
TEST(SchedulePlan, DueTimeIsStrictlyAfterTheGivenInstant) {
  const auto plan = TSchedulePlan::Parse("0 30 8 * * * *");
  ASSERT_TRUE(plan);
  EXPECT_EQ(LocalText(*plan->NextAfter(Local(2026, 1, 5, 8, 30, 0))), "2026-01-06 08:30:00");
  EXPECT_EQ(LocalText(*plan->NextAfter(Local(2026, 1, 5, 8, 30, 0) + 1ms)),
            "2026-01-06 08:30:00");
  EXPECT_EQ(LocalText(*plan->NextAfter(Local(2026, 1, 5, 8, 30, 0) - 1ms)),
            "2026-01-05 08:30:00");
  // Month and year ends carry.
  const auto everySecond = TSchedulePlan::Parse("* * * * * * *");
  EXPECT_EQ(LocalText(*everySecond->NextAfter(Local(2026, 12, 31, 23, 59, 59))),
            "2027-01-01 00:00:00");
}

// A zone with daylight saving, as a rule text (no zone files needed), for one test.
class ScopedTimeZone {
 public:
  // Keeps a copy of the old value, because the text getenv returns may change with the setenv that
  // follows. tzset makes the C time functions take up the new rule, and the change holds for the
  // whole process.
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = getenv("TZ")) previous_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  // A variable that was not set before is removed again instead of being given a value, and tzset
  // then brings the earlier zone back for the tests that follow.
  ~ScopedTimeZone() {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Empty when TZ was not set, which the destructor tells apart from a stored value.
  std::optional<std::string> previous_;
};

TEST(SchedulePlan, DaylightSavingChangesFollowTheWallClock) {
  // Stands before the table, since its Local calls convert with the zone in force when they run.
  ScopedTimeZone zone("EST5EDT,M3.2.0,M11.1.0");  // 2026: 03-08 02:00 -> 03:00, 11-01 02:00 -> 01:00
  struct Case {
    const char* plan;
    SystemTime from;
    std::vector<std::string> due;
  };
  // In the last case the start 01:30 is a time that occurs twice, and the list expects the first
  // pass. From there 01:40 is 10 minutes away, the second 01:00 is 30 minutes away, and 02:00
  // comes only after the repeated hour is through.
  const Case kCases[] = {
      // 02:30 does not exist on 03-08: it fires at the instant the clock shows 03:30.
      {"0 30 2 * * * *", Local(2026, 3, 7),
       {"2026-03-07 02:30:00", "2026-03-08 03:30:00", "2026-03-09 02:30:00"}},
      // 01:30 occurs twice on 11-01, and fires twice.
      {"0 30 1 * * * *", Local(2026, 10, 31, 12),
       {"2026-11-01 01:30:00", "2026-11-01 01:30:00", "2026-11-02 01:30:00"}},
      // The repeated hour is not skipped by a plan that runs through it.
      {"0 */20 * * * * *", Local(2026, 11, 1, 1, 30),
       {"2026-11-01 01:40:00", "2026-11-01 01:00:00", "2026-11-01 01:20:00",
        "2026-11-01 01:40:00", "2026-11-01 02:00:00"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.plan);
    const auto plan = TSchedulePlan::Parse(c.plan);
    ASSERT_TRUE(plan);
    // The number of due times asked for follows the length of the expected list, so a case can be
    // as long as it needs: three here, five for the repeated hour.
    const auto due = FirstDueTimes(*plan, c.from, static_cast<int>(c.due.size()));
    EXPECT_EQ(due, c.due);
  }
  const auto hourly = TSchedulePlan::Parse("0 0 * * * * *");
  const auto first = hourly->NextAfter(Local(2026, 11, 1, 0, 30));
  const auto second = hourly->NextAfter(*first);
  // Both firings read 01:00 as text, so only the distance between the instants shows that the
  // first is in daylight time and the second in standard time.
  EXPECT_EQ(*second - *first, std::chrono::hours(1));
}

// Covers a wrong number of fields, values just outside a range (hour 24, day 0 and 32, month 0 and
// 13, weekday 8), a step of zero or without a number, signs, and stray characters. The lists and
// ranges known from cron, such as 1,2 and 1-5, are refused as well.
TEST(SchedulePlan, RefusesTextsOutsideTheSevenFieldForms) {
  const char* kPlans[] = {
      "", "* * * * * *", "* * * * * * * *", "60 * * * * * *", "* 60 * * * * *",
      "* * 24 * * * *", "* * * 0 * * *", "* * * 32 * * *", "* * * * 0 * *", "* * * * 13 * *",
      "* * * * * 8 *", "* * * * * * 1969", "*/0 * * * * * *", "*/ * * * * * *",
      "a * * * * * *", "-1 * * * * * *", "1,2 * * * * * *", "1-5 * * * * * *",
      "** * * * * * *", "*/2x * * * * * *",
  };
  for (const char* plan : kPlans) {
    SCOPED_TRACE(plan);
    EXPECT_FALSE(TSchedulePlan::Parse(plan));
  }
}

// A loop on a virtual clock and a list of schedules whose firings are recorded by wall time.
class SchedulersTest : public testing::Test {
 protected:
  // The default start lies one minute before 08:30, so a test can show silence after 59 seconds
  // and the firing at 60. A derived fixture can pass another start.
  explicit SchedulersTest(SystemTime start = Local(2026, 1, 5, 8, 29, 0)) : loop_(start) {}

  // The handler keeps a reference to the list, so the list must outlive every advance that can
  // fire it. It writes down the virtual wall time of the call and checks that the call came on the
  // thread that built the fixture.
  TSchNotifyEvent Recorder(std::vector<std::string>& into) {
    return [this, &into](TScheduledEvent* sender) {
      EXPECT_EQ(std::this_thread::get_id(), loop_thread_);
      EXPECT_NE(sender, nullptr);
      into.push_back(LocalText(platform::SystemNow()));
    };
  }

  // Declared before schedulers_, because members are destroyed in reverse order: the events go
  // while their loop still exists.
  tavu_testing::VirtualLoop loop_;
  std::thread::id loop_thread_ = std::this_thread::get_id();
  TSchedulers schedulers_;
};

TEST_F(SchedulersTest, DailyPlanFiresOnceEachDayOnTheLoopThread) {
  std::vector<std::string> fired;
  TScheduledEvent* event = schedulers_.AddScheduler("3", "00 30 08 * * * *", Recorder(fired), true);
  ASSERT_TRUE(event->Running());
  EXPECT_EQ(event->Name(), "3");
  EXPECT_EQ(event->SignalType(), TSignalType::stQueue);

  loop_.Advance(59s);
  EXPECT_TRUE(fired.empty());
  loop_.Advance(1s);
  EXPECT_EQ(fired, std::vector<std::string>{"2026-01-05 08:30:00"});

  // Four days from 08:30:00 on the 5th end exactly at 08:30:00 on the 9th. A firing due at the
  // very end of an advance still runs, which makes five in all.
  loop_.Advance(std::chrono::hours(24 * 4));
  EXPECT_EQ(fired, (std::vector<std::string>{"2026-01-05 08:30:00", "2026-01-06 08:30:00",
                                             "2026-01-07 08:30:00", "2026-01-08 08:30:00",
                                             "2026-01-09 08:30:00"}));
}

TEST_F(SchedulersTest, TenSecondPlanFiresOnEveryTenthSecondOfADay) {
  std::vector<std::string> fired;
  schedulers_.AddScheduler("날짜 확인", "*/10 * * * * * *", Recorder(fired), true);
  loop_.Advance(std::chrono::hours(24));
  // A day has 86,400 seconds, which makes 8,640 firings. The start at 08:29:00 is itself a tenth
  // second but does not count, while the same time a day later does.
  ASSERT_EQ(fired.size(), 8640u);
  EXPECT_EQ(fired.front(), "2026-01-05 08:29:10");
  EXPECT_EQ(fired.back(), "2026-01-06 08:29:00");
  // A final 0 proves two things at once: the second is a multiple of ten, and no plus sign was
  // added for a fraction. ASSERT stops at the first miss instead of reporting thousands.
  for (const std::string& at : fired) {
    ASSERT_EQ(at.back(), '0') << at;
  }
}

// Starts the clock on 08:30:00, an instant that both the daily and the ten-second plan of its test
// name as due.
class SchedulersOnADueSecondTest : public SchedulersTest {
 protected:
  SchedulersOnADueSecondTest() : SchedulersTest(Local(2026, 1, 5, 8, 30, 0)) {}
};

TEST_F(SchedulersOnADueSecondTest, StartNeverFiresAtOnce) {
  std::vector<std::string> daily, tenSeconds;
  schedulers_.AddScheduler("daily", "0 30 8 * * * *", Recorder(daily), true);
  schedulers_.AddScheduler("ten", "*/10 * * * * * *", Recorder(tenSeconds), true);
  // Runs what is already queued without moving the clock, so a call posted by the start itself
  // would show up here.
  loop_.RunPending();
  // Going 9,999 ms and then 1 ms pins the first firing to the tenth second exactly.
  loop_.Advance(9999ms);
  EXPECT_TRUE(daily.empty());
  EXPECT_TRUE(tenSeconds.empty());
  loop_.Advance(1ms);
  EXPECT_EQ(tenSeconds, std::vector<std::string>{"2026-01-05 08:30:10"});
  // The clock goes from 08:30:10 to the same time on the next day and so passes 08:30:00 once.
  loop_.Advance(std::chrono::hours(24));
  EXPECT_EQ(daily, std::vector<std::string>{"2026-01-06 08:30:00"});
}

// Two events with the same plan run side by side, so the one that stays shows that removing the
// other does not disturb it.
TEST_F(SchedulersTest, RemoveStopsFurtherCalls) {
  std::vector<std::string> removed, kept;
  TScheduledEvent* doomed = schedulers_.AddScheduler("doomed", "* * * * * * *", Recorder(removed), true);
  schedulers_.AddScheduler("kept", "* * * * * * *", Recorder(kept), true);
  loop_.Advance(2s);
  ASSERT_EQ(removed.size(), 2u);

  schedulers_.Remove(doomed);
  EXPECT_EQ(schedulers_.Count(), 1);
  loop_.Advance(1h);
  EXPECT_EQ(removed.size(), 2u);
  // Two firings before the removal and 3,600 in the hour after it.
  EXPECT_EQ(kept.size(), 3602u);

  schedulers_.Remove(doomed);  // no longer in the list: nothing
  EXPECT_EQ(schedulers_.Count(), 1);
}

// The event leaves the list while its own call is still running. Ten seconds of an every-second
// plan would give ten calls, so a count of one shows that the schedule was not set up again after
// the handler returned.
TEST_F(SchedulersTest, HandlerMayRemoveItsOwnEvent) {
  int calls = 0;
  schedulers_.AddScheduler(
      "once", "* * * * * * *",
      [&](TScheduledEvent* sender) {
        ++calls;
        EXPECT_EQ(sender->Name(), "once");
        // The name is read before this line, and the sender is not touched after it.
        schedulers_.Remove(sender);
      },
      true);
  loop_.Advance(10s);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(schedulers_.Count(), 0);
}

TEST_F(SchedulersTest, ClearThenAddStartsFromAnEmptyList) {
  std::vector<std::string> before, after;
  for (const char* name : {"a", "b", "c"}) {
    schedulers_.AddScheduler(name, "* * * * * * *", Recorder(before), true);
  }
  // The three events are already running but the clock has not moved, so the first list stays
  // empty only if clearing also cancels what they had pending.
  schedulers_.Clear();
  EXPECT_EQ(schedulers_.Count(), 0);
  schedulers_.AddScheduler("d", "* * * * * * *", Recorder(after), true);
  EXPECT_EQ(schedulers_.Count(), 1);
  loop_.Advance(3s);
  EXPECT_TRUE(before.empty());
  EXPECT_EQ(after.size(), 3u);
}

TEST_F(SchedulersTest, EventAddedWithoutRunWaitsForItsStart) {
  std::vector<std::string> fired;
  TScheduledEvent* event = schedulers_.AddScheduler("later", "0 * * * * * *", Recorder(fired), false);
  // Passes five full minutes, each a due time of the plan, to show that a listed event that was
  // not started stays silent.
  loop_.Advance(5min);
  EXPECT_TRUE(fired.empty());
  EXPECT_FALSE(event->Running());

  ASSERT_TRUE(event->Start());
  // The clock stands at 08:34:00, itself a due time, and the start takes the one after it.
  EXPECT_EQ(LocalText(*event->NextDue()), "2026-01-05 08:35:00");
  loop_.Advance(1min);
  EXPECT_EQ(fired, std::vector<std::string>{"2026-01-05 08:35:00"});
  event->Stop();
  loop_.Advance(5min);
  EXPECT_EQ(fired.size(), 1u);
}

// The text has five fields where seven are needed. AddScheduler still answers an event and lists
// it, so a caller learns of the refusal only from Running().
TEST_F(SchedulersTest, RefusedPlanStaysListedAndNeverFires) {
  std::vector<std::string> fired;
  TScheduledEvent* event = schedulers_.AddScheduler("bad", "*/10 * * * *", Recorder(fired), true);
  EXPECT_EQ(schedulers_.Count(), 1);
  EXPECT_FALSE(event->Running());
  loop_.Advance(1min);
  EXPECT_TRUE(fired.empty());
}

TEST_F(SchedulersTest, WallClockSetForwardPastDueTimesFiresOnceThenFollowsThePlan) {
  std::vector<std::string> hourly;
  schedulers_.AddScheduler("hourly", "0 0 * * * * *", Recorder(hourly), true);
  // 08:29 -> 13:29:30: the firings due at 09:00 ... 13:00 collapse into one.
  loop_.Clock().SetSystemTime(Local(2026, 1, 5, 13, 29, 30));
  // The loop's waiting time is not shortened by the jump of the wall clock, so the change is
  // noticed only when the periodic check comes round. That is why the firing is late, at 13:30:30,
  // while the next one at 14:00:00 is on time again.
  loop_.Advance(TScheduledEvent::kWallClockCheckMs * 1ms);
  ASSERT_EQ(hourly.size(), 1u);
  EXPECT_EQ(hourly[0], "2026-01-05 13:30:30");  // noticed at the next wall-clock check
  loop_.Advance(30min);
  EXPECT_EQ(hourly.size(), 2u);
  EXPECT_EQ(hourly[1], "2026-01-05 14:00:00");
}

TEST_F(SchedulersTest, WallClockSetBackWaitsForTheDueTimeOnTheNewWallTime) {
  std::vector<std::string> noon;
  schedulers_.AddScheduler("noon", "0 0 12 * * * *", Recorder(noon), true);
  loop_.Advance(3h + 30min);  // 11:59:00
  ASSERT_TRUE(noon.empty());
  loop_.Clock().SetSystemTime(Local(2026, 1, 5, 10, 0, 0));
  // When the clock was set back, noon was one minute away by the old reckoning. Two minutes
  // therefore pass the old deadline, while the new wall time reaches only 10:02.
  loop_.Advance(2min);
  EXPECT_TRUE(noon.empty());  // the old 12:00 deadline is not taken
  // Goes from 10:02 to 12:02 and so passes noon on the new wall time once.
  loop_.Advance(2h);
  EXPECT_EQ(noon, std::vector<std::string>{"2026-01-05 12:00:00"});
}

TEST_F(SchedulersTest, HandlerExceptionIsReportedAndTheScheduleGoesOn) {
  std::vector<std::string> reports;
  // The handler refers to the local list of reports, so it is taken off again before the test
  // ends.
  platform::SetExceptionHandler(
      [&](std::string_view where, std::string_view what) { reports.push_back(std::string(what)); });
  int calls = 0;
  schedulers_.AddScheduler(
      "throws", "* * * * * * *",
      [&](TScheduledEvent*) {
        ++calls;
        throw std::runtime_error("boom");
      },
      true);
  loop_.Advance(3s);
  platform::SetExceptionHandler({});
  // Three calls in three seconds show that a throw neither stops the event nor delays its next due
  // time.
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(reports, (std::vector<std::string>{"boom", "boom", "boom"}));
}

// The inner scope ends the loop while the event is running and still listed. The event must then
// report that it is stopped, and removing it must work with no loop left.
TEST(Schedulers, EventOutlivingItsLoopIsFreedSafely) {
  TSchedulers schedulers;
  TScheduledEvent* event = nullptr;
  {
    tavu_testing::VirtualLoop loop;
    event = schedulers.AddScheduler("orphan", "* * * * * * *", [](TScheduledEvent*) {}, true);
    ASSERT_TRUE(event->Running());
  }
  EXPECT_FALSE(event->Running());
  schedulers.Remove(event);
  EXPECT_EQ(schedulers.Count(), 0);
}

TEST(Schedulers, StartWithoutALoopIsRefused) {
  TSchedulers schedulers;
  // A new thread has no loop of its own, so the start inside AddScheduler is refused, yet the
  // event stays listed. The join makes sure that the count is read after the thread has finished
  // with the list.
  std::thread([&] {
    TScheduledEvent* event = schedulers.AddScheduler("no loop", "* * * * * * *", {}, true);
    EXPECT_FALSE(event->Running());
  }).join();
  EXPECT_EQ(schedulers.Count(), 1);
}

// Compares addresses, since two separate empty lists would look the same by content.
TEST(Schedulers, AccessorAnswersOneList) { EXPECT_EQ(&Schedulers(), &Schedulers()); }

}  // namespace
