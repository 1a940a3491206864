#pragma once
// Waiting for a loopback peer without sleeping: runs the loop's due work until a condition holds
// or a real-time deadline passes. Works on a virtual-clock loop too (only posted work and timers
// due at the virtual time run; the virtual time does not move), so a test can mix real network
// waits with timer steps of its own.

#include <chrono>
#include <thread>

#include "platform/message_loop.h"

namespace tavu_testing {

// Only a failing wait runs to the limit, so it is generous: a sanitized build on two busy cores
// moves megabytes through a peer in seconds, not milliseconds.
inline constexpr std::chrono::milliseconds kPeerWaitLimit{20000};

// True when `condition` held before `limit` of real time passed.
template <class Condition>
bool RunUntil(platform::MessageLoop& loop, Condition&& condition,
              std::chrono::milliseconds limit = kPeerWaitLimit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    loop.ProcessDue();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::yield();
  }
}

}  // namespace tavu_testing
