/*
 * Supplies monotonic and wall time, either from the system or from a virtual clock that moves only
 * when told. The free functions pick the source through one atomic pointer. The virtual clock
 * keeps a microsecond counter plus an offset to wall time, so one Advance moves both. Advance
 * repeatedly asks the listeners for their earliest deadline, steps the counter there and lets them
 * run due work.
 */
#include "platform/clock.h"

#include <algorithm>
#include <ctime>

namespace platform {
namespace {

int64_t ToMicros(SystemTime t) {
  return std::chrono::duration_cast<Duration>(t.time_since_epoch()).count();
}

// Never destroyed: loops and timers of objects freed at exit (after exit() from a library's error
// path too) still read it.
RealClock& TheRealClock() {
  static RealClock* const clock = new RealClock;
  return *clock;
}

// Null stands for the real clock. The pointer does not own, so an installed clock has to outlive
// its use here.
std::atomic<Clock*> g_default_clock{nullptr};

SystemTime RealCoarseSystemNow() {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return std::chrono::system_clock::now();
  return SystemTime(std::chrono::duration_cast<SystemTime::duration>(
      std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)));
}

}  // namespace

Duration RealClock::Monotonic() const {
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

SystemTime RealClock::SystemNow() const { return std::chrono::system_clock::now(); }

SystemTime RealClock::CoarseSystemNow() const { return RealCoarseSystemNow(); }

VirtualClock::VirtualClock(SystemTime start) : system_offset_us_(ToMicros(start)) {}

SystemTime VirtualClock::DefaultStart() {
  // 2026-01-05 is a Monday; 20458 days after the Unix epoch.
  return SystemTime(std::chrono::duration_cast<SystemTime::duration>(std::chrono::hours(24 * 20458)));
}

Duration VirtualClock::Monotonic() const { return Duration(monotonic_us_.load()); }

SystemTime VirtualClock::SystemNow() const {
  return SystemTime(std::chrono::duration_cast<SystemTime::duration>(
      Duration(monotonic_us_.load() + system_offset_us_.load())));
}

void VirtualClock::SetSystemTime(SystemTime now) {
  // Only the offset changes, so deadlines stay put: at monotonic 5 s, setting 12:00:00 stores
  // 11:59:55, and Advance by 2 s then reads 12:00:02.
  system_offset_us_.store(ToMicros(now) - monotonic_us_.load());
}

void VirtualClock::AddListener(ClockListener* listener) {
  std::scoped_lock lock(listeners_mutex_);
  listeners_.push_back(listener);
}

void VirtualClock::RemoveListener(ClockListener* listener) {
  std::scoped_lock lock(listeners_mutex_);
  std::erase(listeners_, listener);
}

std::optional<Duration> VirtualClock::EarliestDeadline() {
  std::vector<ClockListener*> listeners;
  {
    // Listeners are called from a copy with the mutex free, as AddListener and RemoveListener take
    // the same non-recursive mutex.
    std::scoped_lock lock(listeners_mutex_);
    listeners = listeners_;
  }
  std::optional<Duration> earliest;
  for (auto* listener : listeners) {
    auto deadline = listener->NextDeadline();
    if (deadline && (!earliest || *deadline < *earliest)) earliest = deadline;
  }
  return earliest;
}

void VirtualClock::RunDueEverywhere() {
  std::vector<ClockListener*> listeners;
  {
    std::scoped_lock lock(listeners_mutex_);
    listeners = listeners_;
  }
  for (auto* listener : listeners) {
    // A listener removed by work of an earlier one is skipped.
    {
      std::scoped_lock lock(listeners_mutex_);
      if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) continue;
    }
    listener->RunDue();
  }
}

void VirtualClock::Advance(Duration by) {
  const int64_t target = monotonic_us_.load() + std::max<int64_t>(by.count(), 0);
  for (;;) {
    auto next = EarliestDeadline();
    // Work due exactly at target still runs. The loop ends once no deadline at or before target is
    // left, so RunDue has to clear or move what it serves.
    if (!next || next->count() > target) break;
    // An overdue deadline must not pull time back: at 10 s, work due at 8 s runs with the clock
    // still at 10 s.
    if (next->count() > monotonic_us_.load()) monotonic_us_.store(next->count());
    RunDueEverywhere();
  }
  monotonic_us_.store(target);
  RunDueEverywhere();
}

Clock& DefaultClock() {
  Clock* clock = g_default_clock.load();
  return clock ? *clock : TheRealClock();
}

void SetDefaultClock(Clock* clock) { g_default_clock.store(clock); }

SystemTime CoarseSystemNow() {
  const Clock* clock = g_default_clock.load();
  return clock ? clock->CoarseSystemNow() : RealCoarseSystemNow();
}

}  // namespace platform
