#pragma once
// The message loop of a user-interface thread. Work reaches it as posted tasks (FIFO, from any
// thread) and as timers; it runs them one at a time on its own thread, in the order of their due
// time and, at equal times, of their scheduling. Time is read from a Clock, so tests drive a loop
// with a VirtualClock. platform/qt runs the same loop inside the Qt event loop. Other threads post
// through a TaskRunner (task_runner.h), which may outlive the loop.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>

#include "platform/clock.h"
#include "platform/source_location.h"
#include "platform/task_runner.h"
#include "platform/thread_check.h"

namespace platform {

using TimerId = uint64_t;

enum class TimerKind { Periodic, OneShot };

class MessageLoop final : public ClockListener,
                          public LoopThreadQuery,
                          private detail::LoopPostTarget {
 public:
  // The loop belongs to the calling thread; it becomes that thread's Current() unless the thread
  // already has one.
  explicit MessageLoop(Clock& clock = DefaultClock());
  ~MessageLoop() override;
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // The loop of the calling thread, or null.
  static MessageLoop* Current();

  Clock& GetClock() const { return clock_; }
  bool IsLoopThread() const override { return std::this_thread::get_id() == thread_; }

  // A handle for other threads; posts through it fail once this loop's destructor has begun.
  TaskRunner GetTaskRunner() const { return TaskRunner(link_); }

  // Queues `task` to run on the loop after the work queued before it; never runs inside the call.
  // Any thread.
  void Post(Task task);
  // Queues `task` to run once `delay` has passed. Any thread.
  void PostDelayed(Task task, Duration delay);

  // A timer calls `task` every `interval` (Periodic) or once (OneShot). An interval below one
  // millisecond is raised to one. Any thread.
  TimerId StartTimer(Duration interval, Task task, TimerKind kind = TimerKind::Periodic);
  // False when the timer had already ended or never existed. Safe inside the timer's own task.
  bool KillTimer(TimerId id);
  bool IsTimerActive(TimerId id) const;

  // Runs `task` on the loop and waits for it. On the loop thread it is a direct call. False when
  // the task threw or the loop was destroyed before running it.
  bool Synchronize(const Task& task);

  // Ends Run() after the current task. Any thread.
  void Quit();
  bool QuitRequested() const;

  // Runs posted work and timers until Quit(); then clears the request so that the loop can run
  // again. On a clock that does not advance by itself it waits for posted work only.
  void Run();

  // Runs the work that is due now and was queued before this call, without waiting. For drivers
  // and tests. Returns how many tasks ran.
  size_t ProcessDue();

  // On the loop's thread: waits until work is posted or a timer or delayed work is added, or
  // `until` passes; true when work came. For drivers and tests that run the loop themselves.
  bool WaitForWork(std::chrono::steady_clock::time_point until);

  // ClockListener
  std::optional<Duration> NextDeadline() override;
  void RunDue() override { ProcessDue(); }

  // Called from any thread when work is queued into an empty queue, when a timer or delayed work
  // is added and when the loop is asked to quit; a driver that runs the loop inside another event
  // loop wakes that loop here. While the queue holds work no further call comes: the driver's
  // ProcessDue and NextDeadline take it from there. It runs under the loop's lock and must not
  // call the loop. Set it on the loop thread.
  void SetWakeUp(std::function<void()> wake);

  // Called once from the destructor, before pending work is dropped (the window registry forgets
  // the loop's windows there).
  void AddDestructionHook(std::function<void()> hook);

 private:
  // What the loop reports with an exception that escapes a task: "MessageLoop", and where the
  // task was posted from when the poster said so (line 0 when it did not).
  using From = SourceLocation;

  // Post or PostDelayed, with the place the task was posted from.
  void PostFrom(Task task, Duration delay, From from) override;

  struct Key {
    Duration due;
    uint64_t sequence;
    bool operator<(const Key& other) const {
      return due != other.due ? due < other.due : sequence < other.sequence;
    }
  };
  struct Scheduled {
    Task task;
    TimerId timer = 0;  // 0 for posted work
    Duration interval{0};
    bool periodic = false;
    From from{};
  };
  struct Immediate {
    Key key;
    Task task;
    From from{};
  };

  // Both need mutex_ held.
  void Schedule(Key key, Scheduled item);
  std::optional<Key> EarliestLocked() const;
  // Takes the next task due at `now` and queued before `limit`, rescheduling periodic timers.
  bool TakeDue(Duration now, uint64_t limit, Task& out, From& from);
  void WakeLocked();

  Clock& clock_;
  const std::thread::id thread_;
  bool is_current_ = false;
  // Shared with the task runners; forgets the loop when the destructor begins.
  const std::shared_ptr<detail::LoopLink> link_;

  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable work_arrived_;
  uint64_t next_sequence_ = 1;
  TimerId next_timer_ = 1;
  std::deque<Immediate> posted_;             // posted work, already in key order
  std::map<Key, Scheduled> scheduled_;       // delayed work and timers
  std::unordered_map<TimerId, Key> timers_;  // active timers and where they wait
  bool quit_ = false;
  bool sleeping_ = false;  // Run() waits on work_arrived_
  std::function<void()> wake_;
  std::vector<std::function<void()>> destruction_hooks_;
};

}  // namespace platform
