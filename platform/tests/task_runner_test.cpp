/*
 * Checks posting to a message loop through a TaskRunner, from the loop's thread and from others,
 * before and after the loop has ended. A virtual loop supplies the clock, so delayed tasks run
 * when a test advances the time and not by waiting. Counters and logs captured by reference show
 * which tasks ran, which were refused and what was reported.
 */
#include "platform/task_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/exceptions.h"
#include "platform/message_loop.h"
#include "testing/virtual_loop.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// Counts its own destruction, so a test sees that a refused task was let go, not kept.
struct Witness {
  // The counter is atomic because a refused task may be destroyed on the worker thread while the
  // test owns the counter.
  explicit Witness(std::atomic<int>& d) : destroyed(d) {}
  ~Witness() { ++destroyed; }
  std::atomic<int>& destroyed;
};

TEST(TaskRunner, PostsRunOnTheLoopInOrder) {
  tavu_testing::VirtualLoop vloop;
  TaskRunner runner = vloop.Loop().GetTaskRunner();
  std::vector<int> ran;
  std::thread worker([&, runner] {
    EXPECT_TRUE(runner.Post([&] { ran.push_back(1); }));
    // Posted second but due 10 ms later, so it must run last: 1 and 2 at once, 3 after the
    // advance.
    EXPECT_TRUE(runner.PostDelayed([&] { ran.push_back(3); }, 10ms));
    EXPECT_TRUE(runner.Post([&] { ran.push_back(2); }));
    EXPECT_FALSE(runner.IsLoopThread());
  });
  worker.join();
  EXPECT_TRUE(runner.IsLoopThread());
  EXPECT_EQ(runner.LoopWhileAlive(), &vloop.Loop());
  vloop.RunPending();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  vloop.Advance(10ms);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(TaskRunner, PostAfterTheLoopEndedRunsNothingAndSaysSo) {
  std::atomic<int> ran{0};
  std::atomic<int> destroyed{0};
  TaskRunner runner;
  EXPECT_FALSE(runner.Post([&] { ++ran; }));  // no loop at all
  {
    tavu_testing::VirtualLoop vloop;
    runner = vloop.Loop().GetTaskRunner();
    EXPECT_TRUE(runner.IsAlive());
    // Queued and never run: dropped with the loop.
    EXPECT_TRUE(runner.Post([&, w = std::make_shared<Witness>(destroyed)] { ++ran; }));
  }
  // The shared_ptr in the lambda counts one destruction however often the lambda is copied. The
  // loop's end gives 1, and the two refused posts below bring it to 3.
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(runner.IsAlive());
  EXPECT_EQ(runner.LoopWhileAlive(), nullptr);
  std::thread worker([&, runner] {
    EXPECT_FALSE(runner.Post([&, w = std::make_shared<Witness>(destroyed)] { ++ran; }));
    EXPECT_FALSE(
        runner.PostDelayed([&, w = std::make_shared<Witness>(destroyed)] { ++ran; }, 5ms));
  });
  worker.join();
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(ran, 0);
}

// A worker that keeps posting while the loop goes: each post either lands before the end (and
// is dropped with the loop) or is refused; none reaches a freed loop.
TEST(TaskRunner, PostsRacingTheLoopsEndAreTakenOrRefused) {
  std::atomic<int> refused{0};
  std::atomic<bool> go{false};
  std::thread worker;
  {
    tavu_testing::VirtualLoop vloop;
    TaskRunner runner = vloop.Loop().GetTaskRunner();
    worker = std::thread([&, runner] {
      go = true;
      // Ends at the first refusal, which is why the count is exactly 1 at the end.
      while (refused == 0) {
        if (!runner.Post([] {})) ++refused;
      }
    });
    while (!go) std::this_thread::yield();
  }
  // The join stands outside the block because the worker stops only after the loop is gone;
  // joining inside would wait forever.
  worker.join();
  EXPECT_EQ(refused, 1);
}

TEST(TaskRunner, ExceptionOfATaskIsReportedWithThePlaceItWasPostedFrom) {
  std::vector<std::string> reports;
  SetExceptionHandler([&](std::string_view where, std::string_view what) {
    reports.push_back(std::string(where) + "|" + std::string(what));
  });
  tavu_testing::VirtualLoop vloop;
  TaskRunner runner = vloop.Loop().GetTaskRunner();
  // The post must stay on the very next line, since the expected report is built from this number.
  const int postLine = __LINE__ + 1;
  runner.Post([] { throw std::runtime_error("bad frame"); });
  const int delayedLine = __LINE__ + 1;
  // An int carries no message, so the report falls back to "unknown exception".
  runner.PostDelayed([] { throw 7; }, 5ms);
  bool after = false;
  runner.Post([&] { after = true; });
  vloop.Advance(5ms);
  // The handler refers to the local reports, so it is removed before they go out of scope.
  SetExceptionHandler(nullptr);
  const std::string file = SourceLocation::current().file_name();
  EXPECT_EQ(reports, (std::vector<std::string>{
                         "MessageLoop|" + file + ":" + std::to_string(postLine) + "|bad frame",
                         "MessageLoop|" + file + ":" + std::to_string(delayedLine) +
                             "|unknown exception"}));
  EXPECT_TRUE(after);
}

}  // namespace
}  // namespace platform
