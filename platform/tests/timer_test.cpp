/*
 * Checks when a Timer fires, using a virtual loop whose time moves only when a test advances it.
 * Each case fixes which changes restart the running interval, which leave it alone and which stop
 * it, and counts the calls of the handler.
 */
#include "platform/timer.h"

#include <gtest/gtest.h>

#include <memory>

#include "testing/virtual_loop.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// The loop is a fixture member, so it exists before the timers that tests create as locals and
// outlives them.
class TimerTest : public ::testing::Test {
 protected:
  tavu_testing::VirtualLoop vloop_;
  int fired_ = 0;
};

TEST_F(TimerTest, StartsEnabledWithOneSecondOnceItHasAHandler) {
  Timer timer;
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000);
  EXPECT_FALSE(timer.Running());
  // This second passes without a handler and does not count: the interval begins when the handler
  // is set.
  vloop_.Advance(1s);
  timer.SetOnTimer([&] { ++fired_; });
  vloop_.Advance(999ms);
  EXPECT_EQ(fired_, 0);
  vloop_.Advance(1ms);
  EXPECT_EQ(fired_, 1);
}

TEST_F(TimerTest, EnablingARunningTimerDoesNotRestartIt) {
  Timer timer;
  timer.SetInterval(100);
  timer.SetOnTimer([&] { ++fired_; });
  vloop_.Advance(60ms);
  // Had this restarted the interval, the timer would be due at 160 ms and not at 100 ms.
  timer.SetEnabled(true);
  vloop_.Advance(40ms);
  EXPECT_EQ(fired_, 1);
}

TEST_F(TimerTest, DisableThenEnableRestartsTheInterval) {
  Timer timer;
  timer.SetInterval(100);
  timer.SetOnTimer([&] { ++fired_; });
  vloop_.Advance(60ms);
  timer.SetEnabled(false);
  timer.SetEnabled(true);
  // Reaches 100 ms in total, but the count began again at 60 ms, so the timer is due at 160 ms.
  vloop_.Advance(40ms);
  EXPECT_EQ(fired_, 0);
  vloop_.Advance(60ms);
  EXPECT_EQ(fired_, 1);
}

TEST_F(TimerTest, NewIntervalRestartsOnlyThisTimer) {
  int other_fired = 0;
  Timer timer;
  Timer other;
  timer.SetInterval(100);
  other.SetInterval(100);
  timer.SetOnTimer([&] { ++fired_; });
  other.SetOnTimer([&] { ++other_fired; });
  vloop_.Advance(60ms);
  // At 60 ms the new interval makes this timer due at 110 ms, while the other one still fires at
  // 100 ms.
  timer.SetInterval(50);
  timer.SetInterval(50);  // the same value changes nothing
  vloop_.Advance(40ms);
  EXPECT_EQ(fired_, 0);
  EXPECT_EQ(other_fired, 1);
  vloop_.Advance(10ms);
  EXPECT_EQ(fired_, 1);
}

TEST_F(TimerTest, ZeroIntervalOrNoHandlerStopsIt) {
  Timer timer;
  timer.SetInterval(10);
  timer.SetOnTimer([&] { ++fired_; });
  timer.SetInterval(0);
  vloop_.Advance(100ms);
  EXPECT_EQ(fired_, 0);
  timer.SetInterval(10);
  timer.SetOnTimer(nullptr);
  vloop_.Advance(100ms);
  EXPECT_EQ(fired_, 0);
}

TEST_F(TimerTest, HandlerMayDisableOrDestroyItsTimer) {
  auto timer = std::make_unique<Timer>();
  timer->SetInterval(10);
  timer->SetOnTimer([&] {
    ++fired_;
    // Destroys the timer from inside its own handler, so nothing may follow that uses the timer or
    // the captures.
    timer.reset();
  });
  // Covers ten intervals, so a count of 1 shows that the timer did not repeat.
  vloop_.Advance(100ms);
  EXPECT_EQ(fired_, 1);

  Timer one_shot;
  one_shot.SetInterval(10);
  one_shot.SetOnTimer([&] {
    ++fired_;
    one_shot.SetEnabled(false);
  });
  vloop_.Advance(100ms);
  EXPECT_EQ(fired_, 2);
}

}  // namespace
}  // namespace platform
