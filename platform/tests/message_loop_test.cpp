/*
 * Runs MessageLoop through its whole contract: posting, timers, hand-offs between threads,
 * quitting and failing tasks. The fixture tests step the loop from the test's own thread with
 * RunPending and Advance on a virtual clock, so due times are exact, and compare what the tasks
 * logged. The others build their own loop, either to destroy it during use or to let it really
 * sleep on RealClock. Where a helper thread takes part, it is joined before the test reads what
 * that thread wrote.
 */
#include "platform/message_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/exceptions.h"
#include "testing/virtual_loop.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

class MessageLoopTest : public ::testing::Test {
 protected:
  tavu_testing::VirtualLoop vloop_;
  // Bound from vloop_.Loop(), so vloop_ has to stay declared above it: members are initialised in
  // declaration order.
  MessageLoop& loop_ = vloop_.Loop();
  std::vector<std::string> log_;
};

TEST_F(MessageLoopTest, PostNeverRunsInsideTheCallAndKeepsOrder) {
  loop_.Post([&] {
    log_.push_back("a");
    // Queued behind "b", which was already posted by the time "a" runs. The same RunPending still
    // reaches it.
    loop_.Post([&] { log_.push_back("c"); });
  });
  loop_.Post([&] { log_.push_back("b"); });
  EXPECT_TRUE(log_.empty());
  vloop_.RunPending();
  EXPECT_EQ(log_, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(MessageLoopTest, TimersAndDelayedWorkFireInDueOrder) {
  // Scheduled as 30, 20, 25, 40 but expected by due time. Advance(45ms) stops before the periodic
  // timer's third round at 60 ms.
  loop_.PostDelayed([&] { log_.push_back("delayed 30"); }, 30ms);
  loop_.StartTimer(20ms, [&] { log_.push_back("periodic 20"); });
  loop_.StartTimer(25ms, [&] { log_.push_back("one-shot 25"); }, TimerKind::OneShot);
  loop_.PostDelayed([&] { log_.push_back("delayed 40"); }, 40ms);
  vloop_.Advance(45ms);
  // At 40 ms the delayed task was scheduled before the timer's second round.
  EXPECT_EQ(log_, (std::vector<std::string>{"periodic 20", "one-shot 25", "delayed 30",
                                            "delayed 40", "periodic 20"}));
  EXPECT_EQ(loop_.GetClock().Monotonic(), Duration(45ms));
}

TEST_F(MessageLoopTest, WorkDueAtTheSameTimeRunsInSchedulingOrder) {
  loop_.PostDelayed([&] { log_.push_back("first"); }, 10ms);
  loop_.StartTimer(10ms, [&] { log_.push_back("timer"); }, TimerKind::OneShot);
  loop_.PostDelayed([&] { log_.push_back("second"); }, 10ms);
  // One millisecond short of the due time. The next step lands exactly on 10 ms, which shows that
  // work due at the new time itself still runs.
  vloop_.Advance(9ms);
  EXPECT_TRUE(log_.empty());
  vloop_.Advance(1ms);
  EXPECT_EQ(log_, (std::vector<std::string>{"first", "timer", "second"}));
}

TEST_F(MessageLoopTest, PeriodicTimerFiresEveryIntervalUntilKilled) {
  int fired = 0;
  const TimerId id = loop_.StartTimer(250ms, [&] { ++fired; });
  // 10 s / 250 ms = 40 rounds, the last one exactly at the end. One large step runs every round
  // instead of merging the missed ones.
  vloop_.Advance(10s);
  EXPECT_EQ(fired, 40);
  EXPECT_TRUE(loop_.KillTimer(id));
  EXPECT_FALSE(loop_.KillTimer(id));
  vloop_.Advance(10s);
  EXPECT_EQ(fired, 40);
}

TEST_F(MessageLoopTest, OneShotTimerEndsAfterFiring) {
  int fired = 0;
  const TimerId id = loop_.StartTimer(100ms, [&] { ++fired; }, TimerKind::OneShot);
  EXPECT_TRUE(loop_.IsTimerActive(id));
  vloop_.Advance(1s);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(loop_.IsTimerActive(id));
}

TEST_F(MessageLoopTest, TimerCanKillItselfAndOthersInsideItsTask) {
  int self_fired = 0;
  int other_fired = 0;
  // Captured by reference and filled in when StartTimer returns, which is before the task can
  // first run inside Advance.
  TimerId self = 0;
  const TimerId other = loop_.StartTimer(20ms, [&] { ++other_fired; });
  self = loop_.StartTimer(10ms, [&] {
    ++self_fired;
    loop_.KillTimer(self);
    loop_.KillTimer(other);
  });
  vloop_.Advance(100ms);
  EXPECT_EQ(self_fired, 1);
  EXPECT_EQ(other_fired, 0);
}

TEST_F(MessageLoopTest, PostFromAnotherThreadRunsOnTheLoopThread) {
  std::thread::id ran_on;
  std::thread poster([&] { loop_.Post([&] { ran_on = std::this_thread::get_id(); }); });
  // With the posting thread already ended, the task cannot have run on it.
  poster.join();
  vloop_.RunPending();
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST_F(MessageLoopTest, SynchronizeBlocksUntilTheLoopRanTheTask) {
  std::atomic<bool> ran{false};
  bool result = false;
  std::thread worker([&] {
    // Blocks the worker until Run on the test thread has executed the task. The Quit after it is
    // what lets Run return.
    result = loop_.Synchronize([&] { ran = true; });
    loop_.Quit();
  });
  loop_.Run();
  worker.join();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(result);
}

TEST_F(MessageLoopTest, SynchronizeOnTheLoopThreadIsADirectCall) {
  bool ran = false;
  // The test thread is the loop thread here, so queueing the task and waiting for it would hang:
  // nobody else runs the queue.
  EXPECT_TRUE(loop_.Synchronize([&] { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST(MessageLoopLifetime, SynchronizeReturnsFalseWhenTheLoopGoesAway) {
  VirtualClock clock;
  auto loop = std::make_unique<MessageLoop>(clock);
  std::atomic<bool> ran{false};
  // Starts as true so that the final false can only come from Synchronize.
  std::atomic<bool> result{true};
  std::thread worker([&] { result = loop->Synchronize([&] { ran = true; }); });
  // Wait until the hand-off is queued, then destroy the loop without running it.
  while (!loop->NextDeadline()) std::this_thread::yield();
  loop.reset();
  worker.join();
  EXPECT_FALSE(ran);
  EXPECT_FALSE(result);
}

TEST_F(MessageLoopTest, ExceptionOfATaskIsReportedAndTheLoopGoesOn) {
  std::vector<std::string> reports;
  SetExceptionHandler([&](std::string_view where, std::string_view what) {
    reports.push_back(std::string(where) + "|" + std::string(what));
  });
  loop_.Post([] { throw std::runtime_error("bad frame"); });
  loop_.Post([&] { log_.push_back("after"); });
  vloop_.RunPending();
  // The handler refers to the local reports, so it must be removed before the test returns.
  SetExceptionHandler(nullptr);
  EXPECT_EQ(reports, (std::vector<std::string>{"MessageLoop|bad frame"}));
  EXPECT_EQ(log_, (std::vector<std::string>{"after"}));
}

TEST_F(MessageLoopTest, QuitEndsRunAfterTheCurrentTask) {
  loop_.Post([&] {
    log_.push_back("a");
    loop_.Quit();
  });
  loop_.Post([&] { log_.push_back("b"); });
  loop_.Run();
  EXPECT_EQ(log_, (std::vector<std::string>{"a"}));
  // Run used up the quit request, so it does not stop the RunPending below, which finds "b" still
  // queued.
  EXPECT_FALSE(loop_.QuitRequested());
  vloop_.RunPending();
  EXPECT_EQ(log_, (std::vector<std::string>{"a", "b"}));
}

TEST_F(MessageLoopTest, CurrentIsTheLoopOfThisThread) {
  EXPECT_EQ(MessageLoop::Current(), &loop_);
  MessageLoop* seen = &loop_;
  std::thread other([&] { seen = MessageLoop::Current(); });
  other.join();
  EXPECT_EQ(seen, nullptr);
}

TEST(MessageLoopRealClock, RunWaitsForADelayedTask) {
  RealClock clock;
  MessageLoop loop(clock);
  const auto start = clock.Monotonic();
  loop.PostDelayed([&] { loop.Quit(); }, 5ms);
  loop.Run();
  EXPECT_GE(clock.Monotonic() - start, Duration(5ms));
}

TEST_F(MessageLoopTest, ABurstOfPostsCostsTheDriverOneWakeUp) {
  int wake_ups = 0;
  loop_.SetWakeUp([&] { ++wake_ups; });
  // Counting starts here, leaving out any call made while the callback was installed.
  wake_ups = 0;
  int ran = 0;
  std::thread poster([&] {
    for (int i = 0; i < 1000; ++i) loop_.Post([&] { ++ran; });
  });
  poster.join();
  // Only the first of the 1000 posts finds an empty queue and wakes the driver; the other 999 join
  // work already announced.
  EXPECT_EQ(wake_ups, 1);
  vloop_.RunPending();
  EXPECT_EQ(ran, 1000);
  // The queue is empty again: the next post wakes the driver again.
  loop_.Post([&] { ++ran; });
  EXPECT_EQ(wake_ups, 2);
  // Timers and delayed work change the next deadline, so they always wake it.
  loop_.PostDelayed([] {}, 10ms);
  EXPECT_EQ(wake_ups, 3);
  // The callback refers to the local wake_ups, while loop_ belongs to the fixture and outlives
  // this function.
  loop_.SetWakeUp(nullptr);
}

TEST(MessageLoopRealClock, PostToASleepingLoopRunsAtOnce) {
  RealClock clock;
  MessageLoop loop(clock);
  constexpr int kRounds = 200;
  std::atomic<int> ran{0};
  std::atomic<bool> gave_up{false};
  // A lost wake-up would leave the loop asleep until this safety net.
  loop.PostDelayed([&] {
    gave_up = true;
    loop.Quit();
  }, 10s);
  std::thread poster([&] {
    // Each round posts one task and spins until ran moves past the round number, for example from
    // 0 to 1 in round 0. Both loops also watch gave_up, so the thread still ends if the safety net
    // fires.
    for (int round = 0; round < kRounds && !gave_up; ++round) {
      loop.Post([&] { ran.fetch_add(1); });
      // The loop has gone back to sleep, or is on its way, before the next post.
      while (ran.load() == round && !gave_up) std::this_thread::yield();
    }
    loop.Post([&] { loop.Quit(); });
  });
  loop.Run();
  poster.join();
  EXPECT_FALSE(gave_up);
  EXPECT_EQ(ran.load(), kRounds);
}

}  // namespace
}  // namespace platform
