#include "platform/thread_check.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/timer.h"
#include "testing/virtual_loop.h"

namespace platform {
namespace {

class ThreadCheckDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if !TAVU_THREAD_CHECKS
    GTEST_SKIP() << "thread checks are compiled out of this build";
#endif
    // The child re-runs the program up to the test: no threads of this process are forked.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }

  // Runs `fn` on a thread of its own and waits for it.
  template <typename Fn>
  static void OnOtherThread(Fn fn) {
    std::thread other(fn);
    other.join();
  }

  tavu_testing::VirtualLoop vloop_;
};

TEST_F(ThreadCheckDeathTest, LoopOperationFromAnotherThreadStopsTheProgramAtItsPlace) {
  Timer timer;
  EXPECT_DEATH(OnOtherThread([&] { timer.SetInterval(50); }),
               "timer\\.cpp:[0-9]+ .*SetInterval.*called off the loop's thread");
  EXPECT_DEATH(OnOtherThread([&] { vloop_.Loop().Run(); }), "called off the loop's thread");
}

TEST_F(ThreadCheckDeathTest, CheckerBindsToTheThreadThatMadeIt) {
  ThreadChecker checker;
  TAVU_DCHECK_THREAD(checker);
  EXPECT_DEATH(OnOtherThread([&] { TAVU_DCHECK_THREAD(checker); }),
               "thread_check_test\\.cpp:[0-9]+ .*called off the object's thread");
}

TEST_F(ThreadCheckDeathTest, LoopThreadAndThreadsWithoutALoopPass) {
  Timer timer;
  timer.SetInterval(50);
  TAVU_DCHECK_LOOP_THREAD(vloop_.Loop());
  // An object made where no loop exists has nothing to check against.
  OnOtherThread([] { TAVU_DCHECK_LOOP_THREAD(static_cast<MessageLoop*>(nullptr)); });
}

}  // namespace
}  // namespace platform
