#include "platform/workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "platform/weak_ptr.h"
#include "testing/run_until.h"
#include "testing/virtual_loop.h"

namespace platform {
namespace {

// An owner whose workers post their results to its loop, as the messenger's windows do.
class FetchingOwner {
 public:
  FetchingOwner(MessageLoop& loop, std::vector<int>& results) : loop_(loop), results_(results) {}

  void Fetch(int value, std::latch* release) {
    workers_.Start([this, value, release, weak = weak_.GetWeakPtr()](std::stop_token) {
      if (release != nullptr) release->wait();
      loop_.Post([weak, value] {
        if (FetchingOwner* owner = weak.get()) owner->results_.push_back(value);
      });
    });
  }
  size_t Running() { return workers_.Running(); }

 private:
  MessageLoop& loop_;
  std::vector<int>& results_;
  WeakFactory<FetchingOwner> weak_{this};
  Workers workers_;  // last: joined before the state the posted results reach
};

TEST(WorkersTest, EndOfTheOwnerJoinsARunningTaskAndItsResultIsDropped) {
  tavu_testing::VirtualLoop vloop;
  std::vector<int> results;
  auto owner = std::make_unique<FetchingOwner>(vloop.Loop(), results);
  std::latch release(1);
  owner->Fetch(7, &release);
  // The owner goes on another thread while the task still waits: its end waits for the task.
  std::atomic<bool> ended{false};
  std::thread ender([&] {
    owner.reset();
    ended = true;
  });
  EXPECT_FALSE(ended);
  release.count_down();
  ender.join();
  EXPECT_TRUE(ended);
  vloop.RunPending();
  EXPECT_TRUE(results.empty());
}

TEST(WorkersTest, ResultsReachTheLoopAndEndedTasksAreJoined) {
  tavu_testing::VirtualLoop vloop;
  std::vector<int> results;
  FetchingOwner owner(vloop.Loop(), results);
  std::latch release(1);
  owner.Fetch(1, nullptr);
  owner.Fetch(2, &release);
  EXPECT_GE(owner.Running(), 1u);
  release.count_down();
  ASSERT_TRUE(tavu_testing::RunUntil(vloop.Loop(), [&] { return results.size() == 2; }));
  // A task has ended once its last step is over, just after its post: wait for that too.
  EXPECT_TRUE(tavu_testing::RunUntil(vloop.Loop(), [&] { return owner.Running() == 0; }));
  std::sort(results.begin(), results.end());
  EXPECT_EQ(results, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace platform
