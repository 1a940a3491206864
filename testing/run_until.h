#pragma once
// Waiting for a loopback peer without sleeping: runs the loop's due work until a condition holds
// or a real-time deadline passes. Between checks it waits on the loop's own wake-up (work posted
// or a timer added), so a thread that posts ends the wait at once; a condition that changes
// without a post is checked again after a short slice. Works on a virtual-clock loop too (only
// posted work and timers due at the virtual time run; the virtual time does not move), so a test
// can mix real network waits with timer steps of its own.

#include <algorithm>
#include <chrono>

#include "platform/message_loop.h"

namespace tavu_testing {

// Only a failing wait runs to the limit, so it is generous: a sanitized build on two busy cores
// moves megabytes through a peer in seconds, not milliseconds.
inline constexpr std::chrono::milliseconds kPeerWaitLimit{20000};

// How long a condition that no post announces may stay unnoticed.
inline constexpr std::chrono::milliseconds kRecheckSlice{2};

// True when `condition` held before `limit` of real time passed.
template <class Condition>
bool RunUntil(platform::MessageLoop& loop, Condition&& condition,
              std::chrono::milliseconds limit = kPeerWaitLimit) {
  using SteadyClock = std::chrono::steady_clock;
  const auto deadline = SteadyClock::now() + limit;
  for (;;) {
    loop.ProcessDue();
    if (condition()) return true;
    const auto now = SteadyClock::now();
    if (now >= deadline) return false;
    auto until = std::min(deadline, now + kRecheckSlice);
    // A timer of a real clock that falls due first ends the wait too.
    platform::Clock& clock = loop.GetClock();
    if (auto next = loop.NextDeadline(); next && clock.AdvancesByItself()) {
      const auto due = now + std::chrono::duration_cast<SteadyClock::duration>(
                                 std::max(*next - clock.Monotonic(), platform::Duration::zero()));
      until = std::min(until, due);
    }
    loop.WaitForWork(until);
  }
}

}  // namespace tavu_testing
