#pragma once
// Time sources of the platform layer. Timers and posted work read the monotonic time of a Clock;
// code that asks for the wall time reads DefaultClock(). Tests install a VirtualClock whose
// Advance fires due work of every attached loop in deadline order, without sleeping.

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

using Duration = std::chrono::microseconds;
using SystemTime = std::chrono::system_clock::time_point;

// A loop (or anything with deadlines) that a virtual clock drives.
class ClockListener {
 public:
  virtual ~ClockListener() = default;
  // Monotonic time of the earliest pending work, if any.
  virtual std::optional<Duration> NextDeadline() = 0;
  // Runs every piece of work that is due at the clock's current time.
  virtual void RunDue() = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time since an arbitrary origin; never goes back.
  virtual Duration Monotonic() const = 0;
  // Wall time (UTC).
  virtual SystemTime SystemNow() const = 0;
  // Wall time to the system clock's tick (a few milliseconds behind at most), cheaper to read:
  // for stamps that need no finer time. A clock without such a tick gives SystemNow.
  virtual SystemTime CoarseSystemNow() const { return SystemNow(); }
  // False for a virtual clock: a loop on it waits only for posted work, never for time.
  virtual bool AdvancesByItself() const = 0;
  virtual void AddListener(ClockListener* listener) {}
  virtual void RemoveListener(ClockListener* listener) {}
};

class RealClock final : public Clock {
 public:
  Duration Monotonic() const override;
  SystemTime SystemNow() const override;
  SystemTime CoarseSystemNow() const override;
  bool AdvancesByItself() const override { return true; }
};

class VirtualClock final : public Clock {
 public:
  // Starts at the given wall time; the default is Monday 2026-01-05 00:00:00 UTC.
  explicit VirtualClock(SystemTime start = DefaultStart());

  Duration Monotonic() const override;
  SystemTime SystemNow() const override;
  bool AdvancesByItself() const override { return false; }
  void AddListener(ClockListener* listener) override;
  void RemoveListener(ClockListener* listener) override;

  // Moves time forward by `by`, stopping at every deadline on the way to run what is due there,
  // then runs what is due at the end (Advance(0) runs posted work only). Call on the loop thread.
  void Advance(Duration by);
  // Sets the wall time without moving the monotonic time (a user changing the system clock).
  void SetSystemTime(SystemTime now);

  static SystemTime DefaultStart();

 private:
  std::optional<Duration> EarliestDeadline();
  void RunDueEverywhere();

  std::atomic<int64_t> monotonic_us_{0};
  std::atomic<int64_t> system_offset_us_;  // wall time minus monotonic time
  std::mutex listeners_mutex_;             // guards listeners_
  std::vector<ClockListener*> listeners_;
};

// The process-wide clock: a RealClock unless a test installed another (nullptr restores it).
Clock& DefaultClock();
void SetDefaultClock(Clock* clock);

// Wall time of the default clock.
inline SystemTime SystemNow() { return DefaultClock().SystemNow(); }
// The default clock's CoarseSystemNow; the real clock's is read without the virtual call.
SystemTime CoarseSystemNow();

}  // namespace platform
