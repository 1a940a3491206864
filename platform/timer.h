#pragma once
// A timer component with the behaviour of the class library's timer: it runs while it is
// enabled, has an interval above zero and a handler. Enabling a running timer does not restart
// it; a new interval or handler restarts it. Use on the thread of its loop only.

#include <functional>

#include "platform/message_loop.h"

namespace platform {

class Timer {
 public:
  static constexpr int kDefaultIntervalMs = 1000;

  // Binds to `loop`, or to the calling thread's loop. Enabled, 1000 ms, no handler, as the
  // class library creates it.
  explicit Timer(MessageLoop* loop = nullptr);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  int Interval() const { return interval_ms_; }
  void SetInterval(int ms);
  void SetOnTimer(std::function<void()> handler);
  bool Running() const { return id_ != 0; }

 private:
  void Update();

  MessageLoop* loop_;
  bool enabled_ = true;
  int interval_ms_ = kDefaultIntervalMs;
  std::function<void()> on_timer_;
  TimerId id_ = 0;
};

}  // namespace platform
