#pragma once
// A message loop on a virtual clock for tests: the clock is the process's default clock while the
// fixture lives, so code that reads the wall time sees the virtual one.

#include <chrono>

#include "platform/clock.h"
#include "platform/message_loop.h"

namespace tavu_testing {

class VirtualLoop {
 public:
  explicit VirtualLoop(platform::SystemTime start = platform::VirtualClock::DefaultStart());
  ~VirtualLoop();
  VirtualLoop(const VirtualLoop&) = delete;
  VirtualLoop& operator=(const VirtualLoop&) = delete;

  platform::VirtualClock& Clock() { return clock_; }
  platform::MessageLoop& Loop() { return loop_; }

  // Moves the clock forward, running every timer and task due on the way.
  void Advance(platform::Duration by) { clock_.Advance(by); }
  // Runs the posted work that is due now.
  void RunPending() { clock_.Advance(platform::Duration::zero()); }

 private:
  platform::VirtualClock clock_;
  platform::Clock* previous_default_;
  platform::MessageLoop loop_;
};

}  // namespace tavu_testing
