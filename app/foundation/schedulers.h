#pragma once
// Named wall-clock schedules (TSchedulers, Schedulers()) over seven-field plans. A running
// schedule keeps no thread of its own: it works out its next due second from the wall time of its
// loop's clock and waits for it with a one-shot timer of that loop, so the handler always runs on
// the loop's thread and a virtual clock drives whole days of schedules in a test.
//
// Wall-clock jumps: the wait is never armed for more than kWallClockCheckMs; each wake-up reads
// the wall time again. A jump forward past one or more due times gives one firing (missed firings
// are not replayed), a jump back re-plans from the new wall time, so a wall time that occurs twice
// fires twice. The same check covers a machine that slept (the loop's timers stand still then).
// Daylight saving follows the same rule: a repeated local time fires twice, and a local time the
// change skips fires at the instant the clock jumps over it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace platform {
class MessageLoop;
}

// A plan: "second minute hour day month weekday year", fields separated by spaces, each "*"
// (every value), a number, or "*/n" (every n-th value counted from the field's lowest value).
// Ranges: second and minute 0-59, hour 0-23, day 1-31, month 1-12, weekday 0-7 (0 and 7 are
// Sunday, 1 Monday), year 1970-9999. Day and weekday must both match. Fields are local time.
class TSchedulePlan {
 public:
  static std::optional<TSchedulePlan> Parse(std::string_view plan);

  // The first whole second strictly after `after` whose local time matches every field; none when
  // no such second exists before the year 10000.
  std::optional<platform::SystemTime> NextAfter(platform::SystemTime after) const;

  struct Field {
    enum class Kind : uint8_t { Any, Value, Step } kind = Kind::Any;
    int value = 0;  // the number of a Value, the n of a Step
  };

 private:
  std::array<Field, 7> fields_{};
};

// How a firing reaches the handler (the scheduler library's signal types). Every type runs the
// handler on the loop's thread here: there is no timing thread to run it on.
enum class TSignalType { stThreaded = 0, stSynchronize = 1, stMessage = 2, stQueue = 3 };

class TScheduledEvent;
using TSchNotifyEvent = std::function<void(TScheduledEvent* sender)>;

// One schedule. Created stopped. Start, Stop and the destructor may be called from any thread;
// the handler runs on the loop the event was started on, outside every lock of this module. A
// handler may stop or remove its own event; `sender` is valid until then.
class TScheduledEvent {
 public:
  // Longest wait before the wall time is read again.
  static constexpr int kWallClockCheckMs = 60'000;

  explicit TScheduledEvent(std::string name);
  ~TScheduledEvent();
  TScheduledEvent(const TScheduledEvent&) = delete;
  TScheduledEvent& operator=(const TScheduledEvent&) = delete;

  const std::string& Name() const { return name_; }
  std::string EventPlan() const;
  // A new plan takes effect at the next Start.
  void SetEventPlan(std::string plan);
  TSignalType SignalType() const;
  void SetSignalType(TSignalType type);
  void SetOnScheduleEvent(TSchNotifyEvent handler);

  // Starts waiting for the plan's next due time after now (never firing at once) on `loop`, or on
  // the calling thread's loop. False (and stopped) when the plan does not parse, has no due time
  // or there is no loop. Starting a running event does nothing.
  bool Start(platform::MessageLoop* loop = nullptr);
  // No firing starts after Stop returns.
  void Stop();
  bool Running() const;
  // The due time being waited for, while running.
  std::optional<platform::SystemTime> NextDue() const;

 private:
  struct State;
  // Waits on the loop for the due time, or for the next wall-clock check; needs State::mutex.
  static void Arm(const std::shared_ptr<State>& state);
  static void OnTimer(const std::weak_ptr<State>& weak);

  const std::string name_;
  std::shared_ptr<State> state_;  // shared with the loop's timer task
};

// The process-wide list of schedules. It owns its events: Remove and Clear stop and free them.
class TSchedulers {
 public:
  TSchedulers();
  ~TSchedulers();
  TSchedulers(const TSchedulers&) = delete;
  TSchedulers& operator=(const TSchedulers&) = delete;

  // Creates an event named `name` with `eventPlan`, `signalType` and `event`, appends it and,
  // when `run`, starts it on the calling thread's loop. The event stays in the list also when its
  // plan is refused (it is logged and never fires). Any thread.
  TScheduledEvent* AddScheduler(std::string name, std::string eventPlan, TSignalType signalType,
                                TSchNotifyEvent event, bool run);
  // The same with stQueue.
  TScheduledEvent* AddScheduler(std::string name, std::string eventPlan, TSchNotifyEvent event,
                                bool run);
  // Stops and frees the event; nothing for an event that is not in the list. Any thread.
  void Remove(TScheduledEvent* event);
  // Stops and frees every event.
  void Clear();
  int Count() const;

 private:
  mutable std::mutex lock_;  // guards list_
  std::vector<std::unique_ptr<TScheduledEvent>> list_;
};

TSchedulers& Schedulers();
