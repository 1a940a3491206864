/*
 * Turns seven-field plan text into matching rules, searches the local calendar for the next
 * matching second and waits for it with one-shot timers on a message loop. Starting an event
 * parses its plan, finds the first due time and arms a timer; each wake-up reads the clock, plans
 * and arms again, and only then runs the handler if the old due time was reached. Timer tasks and
 * loop hooks reach an event through weak pointers to its shared state. Where both are needed,
 * fire_mutex is taken before the state's mutex, and the latter is released before the handler
 * runs.
 */
#include "app/foundation/schedulers.h"

#include <time.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "app/foundation/my_log.h"
#include "platform/exceptions.h"
#include "platform/message_loop.h"
#include "platform/singletons.h"

namespace {

using Field = TSchedulePlan::Field;

constexpr std::string_view kLogTag = "Scheduler";

// The order of the fields in the plan text; kRanges and the parsed fields are indexed by it.
enum FieldIndex { kSecond, kMinute, kHour, kDay, kMonth, kWeekday, kYear, kFieldCount };

struct FieldRange {
  int lowest, highest;
};
// Weekday 7 is read as 0 (Sunday).
constexpr FieldRange kRanges[kFieldCount] = {{0, 59}, {0, 59},   {0, 23},   {1, 31},
                                              {1, 12}, {0, 7},    {1970, 9999}};
constexpr int kLastYear = 9999;

// The whole text must be consumed, so "5x" is refused, as is a number too large for int. A minus
// sign does parse; callers reject negatives by their range or step check.
bool ParseNumber(std::string_view text, int& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

std::optional<Field> ParseField(std::string_view text, const FieldRange& range) {
  Field field;
  if (text == "*") return field;
  if (text.starts_with("*/")) {
    int step = 0;
    if (!ParseNumber(text.substr(2), step) || step < 1) return std::nullopt;
    field.kind = Field::Kind::Step;
    field.value = step;
    return field;
  }
  int value = 0;
  if (!ParseNumber(text, value) || value < range.lowest || value > range.highest) {
    return std::nullopt;
  }
  field.kind = Field::Kind::Value;
  field.value = value;
  return field;
}

bool Matches(const Field& field, int x, int lowest) {
  switch (field.kind) {
    case Field::Kind::Any:
      return true;
    case Field::Kind::Value:
      return x == field.value;
    case Field::Kind::Step:
      return x >= lowest && (x - lowest) % field.value == 0;
  }
  return false;
}

// The smallest matching value in from..highest, or -1.
int NextValue(const Field& field, int from, int lowest, int highest) {
  // A start below the range, such as a year before 1970, begins at the lowest value; this also
  // keeps the remainder below from going negative.
  from = std::max(from, lowest);
  int x = from;
  switch (field.kind) {
    case Field::Kind::Any:
      break;
    case Field::Kind::Value:
      // A fixed value already passed becomes highest + 1, which the final check turns into -1.
      x = field.value >= from ? field.value : highest + 1;
      break;
    case Field::Kind::Step: {
      const int rest = (from - lowest) % field.value;
      x = rest == 0 ? from : from + field.value - rest;
      break;
    }
  }
  return x <= highest ? x : -1;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int y, int m, int d) {
  // January and February count to the previous year, so the leap day is the last day of the
  // shifted year and needs no special case.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The last constant makes 1970-01-01 day 0: there y is 1969, era 4, yoe 369, doy 306 and doe
  // 135080, and 4 * 146097 + 135080 = 719468.
  return era * 146097 + doe - 719468;
}

// 0 Sunday ... 6 Saturday.
int Weekday(int y, int m, int d) {
  const int64_t days = DaysFromCivil(y, m, d);
  // The 11 is 4 + 7, which keeps the sum positive for dates before 1970: day -1 gives (-1 + 11) %
  // 7 = 3, a Wednesday.
  return static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

struct Civil {
  int year, month, day, hour, minute, second;
  bool operator==(const Civil&) const = default;
};

// The Next functions carry into each other. Each clears everything finer than the unit it
// advances, so the result is the first second of that unit and no start time inside it is missed.
void NextMonth(Civil& c) {
  c.day = 1;
  c.hour = c.minute = c.second = 0;
  if (++c.month > 12) {
    c.month = 1;
    ++c.year;
  }
}

void NextDay(Civil& c) {
  c.hour = c.minute = c.second = 0;
  // The day may briefly be one past the month's end; NextMonth overwrites it with 1.
  if (++c.day > DaysInMonth(c.year, c.month)) NextMonth(c);
}

void NextHour(Civil& c) {
  c.minute = c.second = 0;
  if (++c.hour > 23) NextDay(c);
}

void NextMinute(Civil& c) {
  c.second = 0;
  if (++c.minute > 59) NextHour(c);
}

void NextSecond(Civil& c) {
  if (++c.second > 59) NextMinute(c);
}

// The first local date-time at or after `c` that matches every field.
std::optional<Civil> Search(const std::array<Field, 7>& f, Civil c) {
  // Fields are settled from year down to second. A field that moves forward resets all finer ones
  // to their lowest; a field with no value left advances the next coarser unit and restarts from
  // the year, since the carry may have changed any of them. A plan for 29 February searched from
  // March 2025 passes 2026 and 2027 this way and stops in 2028. An impossible date such as 31
  // February ends when the years run out.
  for (;;) {
    const int year = NextValue(f[kYear], c.year, kRanges[kYear].lowest, kLastYear);
    if (year < 0) return std::nullopt;
    if (year != c.year) c = {year, 1, 1, 0, 0, 0};

    const int month = NextValue(f[kMonth], c.month, 1, 12);
    if (month < 0) {
      c = {c.year + 1, 1, 1, 0, 0, 0};
      continue;
    }
    if (month != c.month) c = {c.year, month, 1, 0, 0, 0};

    int day = -1;
    // Days are tried one by one because the day and weekday rules must hold together, and both the
    // month's length and its weekdays vary by year.
    for (int d = c.day, last = DaysInMonth(c.year, c.month); d <= last; ++d) {
      if (Matches(f[kDay], d, 1) && Matches(f[kWeekday], Weekday(c.year, c.month, d), 0)) {
        day = d;
        break;
      }
    }
    if (day < 0) {
      NextMonth(c);
      continue;
    }
    if (day != c.day) c = {c.year, c.month, day, 0, 0, 0};

    const int hour = NextValue(f[kHour], c.hour, 0, 23);
    if (hour < 0) {
      NextDay(c);
      continue;
    }
    if (hour != c.hour) c = {c.year, c.month, c.day, hour, 0, 0};

    const int minute = NextValue(f[kMinute], c.minute, 0, 59);
    if (minute < 0) {
      NextHour(c);
      continue;
    }
    if (minute != c.minute) c = {c.year, c.month, c.day, c.hour, minute, 0};

    const int second = NextValue(f[kSecond], c.second, 0, 59);
    if (second < 0) {
      NextMinute(c);
      continue;
    }
    c.second = second;
    return c;
  }
}

Civil ToCivil(const tm& t) {
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

// The instant of a local date-time. A time that a daylight-saving change skips becomes the
// instant mktime moves it to; of a time that occurs twice, the occurrence with `isdstHint`.
time_t FromCivil(const Civil& c, int isdstHint) {
  // The hint is tried first and kept only if the instant reads back as the same local time. With a
  // winter hint and a July noon, mktime shifts the result by an hour, the comparison fails, and
  // the second pass lets mktime choose the offset itself.
  for (const int isdst : {isdstHint, -1}) {
    tm t{};
    t.tm_year = c.year - 1900;
    t.tm_mon = c.month - 1;
    t.tm_mday = c.day;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    t.tm_isdst = isdst;
    const time_t result = mktime(&t);
    tm back{};
    if (isdst == -1 || (localtime_r(&result, &back) && ToCivil(back) == c)) return result;
  }
  return -1;
}

// Daylight-saving changes set the clocks back by at most this much.
constexpr time_t kLongestSetBackSeconds = 3 * 3600;

// Seconds east of UTC at that instant, or 0 when the conversion fails.
long UtcOffset(time_t t) {
  tm local{};
  return localtime_r(&t, &local) ? local.tm_gmtoff : 0;
}

time_t FloorSeconds(platform::SystemTime t) {
  // Rounds down for times before 1970 too, where a plain cast would round towards zero and give a
  // later second.
  const auto s = std::chrono::floor<std::chrono::seconds>(t.time_since_epoch());
  return static_cast<time_t>(s.count());
}

void Log(std::string_view format, std::initializer_list<platform::FormatArg> args) {
  MyDebug().DebugOutput(format, args, false, true, kLogTag);
}

}  // namespace

std::optional<TSchedulePlan> TSchedulePlan::Parse(std::string_view plan) {
  TSchedulePlan result;
  size_t count = 0;
  size_t pos = 0;
  for (;;) {
    pos = plan.find_first_not_of(" \t", pos);
    if (pos == std::string_view::npos) break;
    const size_t end = std::min(plan.find_first_of(" \t", pos), plan.size());
    // Tested before kRanges is indexed, so an eighth field is refused and never read against a
    // range.
    if (count == kFieldCount) return std::nullopt;
    auto field = ParseField(plan.substr(pos, end - pos), kRanges[count]);
    if (!field) return std::nullopt;
    // Weekday() yields 0 to 6, so a stored 7 would never match.
    if (count == kWeekday && field->kind == Field::Kind::Value && field->value == 7) {
      field->value = 0;
    }
    result.fields_[count++] = *field;
    pos = end;
  }
  // Too few fields, including an empty plan, are refused; missing ones are not taken as "*".
  if (count != kFieldCount) return std::nullopt;
  return result;
}

std::optional<platform::SystemTime> TSchedulePlan::NextAfter(platform::SystemTime after) const {
  const time_t floor = FloorSeconds(after);
  // Starting one second on keeps a firing from finding its own due second again.
  time_t from = floor + 1;
  // Each round either answers or moves `from` on: past a local time that maps back before
  // `after`, or to the moment the clocks are set back (from then on local times repeat, and the
  // search starts again from the repeated ones). A few rounds suffice.
  for (int round = 0; round < 8; ++round) {
    tm start{};
    if (!localtime_r(&from, &start)) return std::nullopt;
    const Civil startCivil = ToCivil(start);
    const std::optional<Civil> found = Search(fields_, startCivil);
    if (!found) return std::nullopt;
    // When the start itself matches, its instant is used directly. Converting the local time back
    // could pick the other occurrence of a repeated hour.
    const time_t instant = *found == startCivil ? from : FromCivil(*found, start.tm_isdst);
    if (instant <= floor) {
      Civil next = *found;
      NextSecond(next);
      // The max guarantees progress even if the next local second also maps to an earlier instant.
      from = std::max(from + 1, FromCivil(next, start.tm_isdst));
      continue;
    }
    // A set-back further ahead than this limit lands on local times no earlier than the start, and
    // the search has already covered those.
    const time_t probe = std::min(instant, from + kLongestSetBackSeconds);
    // A smaller offset means the clocks go back before the found time. Take a daily 02:30 plan,
    // starting at the first 02:45, with 03:00 set back to 02:00: the search finds tomorrow's
    // 02:30, although today's second 02:30 comes sooner.
    if (UtcOffset(probe) < start.tm_gmtoff) {
      time_t unchanged = from, changed = probe;
      // Halves the interval, keeping the old offset at one end and a different one at the other,
      // until they are adjacent; changed is then the first second with the new offset.
      while (changed - unchanged > 1) {
        const time_t mid = unchanged + (changed - unchanged) / 2;
        (UtcOffset(mid) == start.tm_gmtoff ? unchanged : changed) = mid;
      }
      from = changed;
      continue;
    }
    return platform::SystemTime(std::chrono::duration_cast<platform::SystemTime::duration>(
        std::chrono::seconds(instant)));
  }
  return std::nullopt;
}

// Kept apart from the event so that a timer task or loop hook that outlives the event still finds
// valid mutexes, or finds the weak pointer expired.
struct TScheduledEvent::State {
  std::recursive_mutex fire_mutex;  // held while the handler runs, so that Stop can wait for it

  std::mutex mutex;  // guards everything below
  TScheduledEvent* owner = nullptr;
  std::string plan_text;
  TSignalType signal_type = TSignalType::stQueue;
  TSchNotifyEvent handler;
  bool running = false;
  std::optional<TSchedulePlan> plan;
  // Null before the first start and after the loop was destroyed; it must not be used without that
  // check.
  platform::MessageLoop* loop = nullptr;
  platform::MessageLoop* hooked_loop = nullptr;  // the loop whose destruction we hear of
  // 0 means that no timer is pending.
  platform::TimerId timer = 0;
  platform::SystemTime due{};
};

// Needs state.mutex held and state.loop set.
void TScheduledEvent::Arm(const std::shared_ptr<State>& state) {
  const platform::SystemTime now = state->loop->GetClock().SystemNow();
  const platform::Duration cap = std::chrono::milliseconds(TScheduledEvent::kWallClockCheckMs);
  // A due time already passed waits 0, a distant one the cap: 150 seconds ahead means waits of
  // about 60, 60 and 30 seconds, the first two ending without a firing.
  const platform::Duration wait = std::clamp(
      std::chrono::duration_cast<platform::Duration>(state->due - now), platform::Duration(0), cap);
  // A pending timer must not keep the state of a freed event alive.
  std::weak_ptr<State> weak = state;
  state->timer = state->loop->StartTimer(
      wait, [weak] { OnTimer(weak); }, platform::TimerKind::OneShot);
}

void TScheduledEvent::OnTimer(const std::weak_ptr<State>& weak) {
  const std::shared_ptr<State> state = weak.lock();
  if (!state) return;
  // Held to the end of the function, so Stop on another thread waits for the handler. The shared
  // pointer above is released after it, which keeps the mutex alive even if the handler frees the
  // event.
  std::unique_lock fire_lock(state->fire_mutex);
  TSchNotifyEvent handler;
  TScheduledEvent* sender = nullptr;
  std::string name;
  bool due = false;
  bool ended = false;
  {
    std::scoped_lock lock(state->mutex);
    // Stop, or the loop's destruction, may have come between the timer's expiry and this point.
    if (!state->running || !state->loop) return;
    state->timer = 0;
    const platform::SystemTime now = state->loop->GetClock().SystemNow();
    // Must be judged before the due time is overwritten below. An hourly plan due at 10:00 that
    // wakes at 12:07 fires once and is next due at 13:00.
    due = now >= state->due;
    // Planned again from the wall time at every wake-up: this is what follows a clock that was
    // set back.
    const std::optional<platform::SystemTime> next = state->plan->NextAfter(now);
    if (next) {
      state->due = *next;
      // Armed before the handler runs, so a Stop inside the handler cancels this new timer and is
      // not undone afterwards.
      Arm(state);
    } else {
      state->running = false;
      ended = true;
    }
    if (due) {
      // Handler, owner and name are copied so that the mutex can be released: the handler may call
      // any method of its event, or free it.
      handler = state->handler;
      sender = state->owner;
    }
    if (sender) name = sender->Name();
  }
  if (ended) Log("TScheduledEvent|plan has no further due time|name=%s", {name});
  // A plan that has just ended still delivers its last firing, since only due decides here.
  if (!due || !handler) return;
  platform::RunGuarded("TScheduledEvent." + name, [&] { handler(sender); });
}

TScheduledEvent::TScheduledEvent(std::string name)
    : name_(std::move(name)), state_(std::make_shared<State>()) {
  state_->owner = this;
}

TScheduledEvent::~TScheduledEvent() {
  // Must come before the owner is cleared: it waits for a handler on another thread that is still
  // using the event.
  Stop();
  std::scoped_lock lock(state_->mutex);
  state_->owner = nullptr;
}

std::string TScheduledEvent::EventPlan() const {
  std::scoped_lock lock(state_->mutex);
  return state_->plan_text;
}

void TScheduledEvent::SetEventPlan(std::string plan) {
  std::scoped_lock lock(state_->mutex);
  state_->plan_text = std::move(plan);
}

TSignalType TScheduledEvent::SignalType() const {
  std::scoped_lock lock(state_->mutex);
  return state_->signal_type;
}

void TScheduledEvent::SetSignalType(TSignalType type) {
  std::scoped_lock lock(state_->mutex);
  state_->signal_type = type;
}

// A running event uses the new handler from its next firing on, because OnTimer copies it each
// time.
void TScheduledEvent::SetOnScheduleEvent(TSchNotifyEvent handler) {
  std::scoped_lock lock(state_->mutex);
  state_->handler = std::move(handler);
}

bool TScheduledEvent::Start(platform::MessageLoop* loop) {
  std::string refusal;
  std::string plan_text;
  {
    std::scoped_lock lock(state_->mutex);
    if (state_->running) return true;
    plan_text = state_->plan_text;
    // Replaces the earlier parsed plan; until this point a changed text has no effect on it.
    state_->plan = TSchedulePlan::Parse(state_->plan_text);
    if (!loop) loop = platform::MessageLoop::Current();
    std::optional<platform::SystemTime> next;
    if (!state_->plan) {
      refusal = "invalid plan";
    } else if (!loop) {
      refusal = "no message loop on this thread";
    } else if (!(next = state_->plan->NextAfter(loop->GetClock().SystemNow()))) {
      refusal = "plan has no due time";
    } else {
      // One hook serves repeated starts on the same loop. After a move to another loop the old
      // hook remains, which is why the hook compares its own loop with both stored pointers before
      // clearing anything.
      if (state_->hooked_loop != loop) {
        std::weak_ptr<State> weak = state_;
        loop->AddDestructionHook([weak, loop] {
          const std::shared_ptr<State> state = weak.lock();
          if (!state) return;
          std::scoped_lock lock(state->mutex);
          if (state->hooked_loop == loop) state->hooked_loop = nullptr;
          if (state->loop != loop) return;
          // With the pointer cleared, a later Stop will not call KillTimer on a destroyed loop.
          state->loop = nullptr;
          state->timer = 0;
          state->running = false;
        });
        state_->hooked_loop = loop;
      }
      state_->loop = loop;
      state_->due = *next;
      state_->running = true;
      Arm(state_);
      return true;
    }
  }
  // Logged after the mutex is released, from copies taken while it was held.
  Log("TScheduledEvent|not started: %s|name=%s|plan=%s", {refusal, name_, plan_text});
  return false;
}

void TScheduledEvent::Stop() {
  {
    std::scoped_lock lock(state_->mutex);
    state_->running = false;
    // Cancelled under the mutex, but fire_mutex is taken only after that lock ends. OnTimer locks
    // them the other way round, so holding both here could deadlock.
    if (state_->timer != 0 && state_->loop) state_->loop->KillTimer(state_->timer);
    state_->timer = 0;
  }
  // Waits for a handler running on another thread; inside the handler itself this is re-entry.
  std::scoped_lock fire_lock(state_->fire_mutex);
}

bool TScheduledEvent::Running() const {
  std::scoped_lock lock(state_->mutex);
  return state_->running;
}

std::optional<platform::SystemTime> TScheduledEvent::NextDue() const {
  std::scoped_lock lock(state_->mutex);
  if (!state_->running) return std::nullopt;
  return state_->due;
}

TSchedulers::TSchedulers() = default;

TSchedulers::~TSchedulers() { Clear(); }

TScheduledEvent* TSchedulers::AddScheduler(std::string name, std::string eventPlan,
                                           TSignalType signalType, TSchNotifyEvent event,
                                           bool run) {
  auto created = std::make_unique<TScheduledEvent>(std::move(name));
  created->SetEventPlan(std::move(eventPlan));
  created->SetSignalType(signalType);
  created->SetOnScheduleEvent(std::move(event));
  TScheduledEvent* result = created.get();
  std::scoped_lock lock(lock_);
  list_.push_back(std::move(created));
  // Started with the list still locked, so no other thread can remove and free the event in
  // between. A refused start leaves it in the list.
  if (run) result->Start();
  return result;
}

TScheduledEvent* TSchedulers::AddScheduler(std::string name, std::string eventPlan,
                                           TSchNotifyEvent event, bool run) {
  return AddScheduler(std::move(name), std::move(eventPlan), TSignalType::stQueue,
                      std::move(event), run);
}

void TSchedulers::Remove(TScheduledEvent* event) {
  std::unique_ptr<TScheduledEvent> removed;
  {
    std::scoped_lock lock(lock_);
    // Only addresses are compared, so a pointer to an event already removed is never followed.
    auto it = std::find_if(list_.begin(), list_.end(),
                           [event](const auto& held) { return held.get() == event; });
    if (it == list_.end()) return;
    removed = std::move(*it);
    list_.erase(it);
  }
  // Freed outside the lock: stopping may wait for the event's handler, which may use the list.
}

void TSchedulers::Clear() {
  std::vector<std::unique_ptr<TScheduledEvent>> removed;
  {
    std::scoped_lock lock(lock_);
    // Emptied in one step; events that handlers add while the old ones are being stopped go into
    // the fresh list and stay.
    removed.swap(list_);
  }
  // Stops all events before any is freed, so a handler still running during this loop finds the
  // other events alive.
  for (auto& event : removed) event->Stop();
}

int TSchedulers::Count() const {
  std::scoped_lock lock(lock_);
  return static_cast<int>(list_.size());
}

TSchedulers& Schedulers() { return platform::Singleton<TSchedulers>::Instance(); }
