/*
 * Checks that WakeOnDataChange calls back once, on the waiting thread's loop, when the change
 * count moves past the one given. Each wake records its thread id; Woken drains the virtual loop
 * before counting, so a test reads woken_on_ directly to see what ran earlier.
 */
#include "platform/data_changes.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "testing/virtual_loop.h"

namespace platform {
namespace {

class DataChangesTest : public ::testing::Test {
 protected:
  void Wait(uint64_t seen) {
    WakeOnDataChange(seen, [this] { woken_on_.push_back(std::this_thread::get_id()); });
  }
  size_t Woken() {
    vloop_.RunPending();
    return woken_on_.size();
  }

  tavu_testing::VirtualLoop vloop_;
  std::vector<std::thread::id> woken_on_;
};

TEST_F(DataChangesTest, AWaitAtTheCountWakesOnceAtTheNextChange) {
  Wait(DataChangeCount());
  EXPECT_EQ(Woken(), 0u);
  NoteDataChange();
  EXPECT_TRUE(woken_on_.empty());  // posted, never run inside the change
  EXPECT_EQ(Woken(), 1u);
  // The first wake used the wait up; without a new one this change wakes nobody.
  NoteDataChange();
  EXPECT_EQ(Woken(), 1u);
}

TEST_F(DataChangesTest, AWaitForACountThatHasMovedWakesAtOnce) {
  // The count is read before the change, so a change that slips in before the wait is not lost.
  const uint64_t seen = DataChangeCount();
  NoteDataChange();
  Wait(seen);
  EXPECT_TRUE(woken_on_.empty());
  EXPECT_EQ(Woken(), 1u);
}

TEST_F(DataChangesTest, AChangeOnAnotherThreadWakesTheWaiterOnItsLoop) {
  Wait(DataChangeCount());
  std::thread changer([] { NoteDataChange(); });
  changer.join();
  ASSERT_EQ(Woken(), 1u);
  EXPECT_EQ(woken_on_[0], std::this_thread::get_id());
}

TEST_F(DataChangesTest, AThreadWithoutALoopCannotWait) {
  bool woken = false;
  std::thread waiter([&] { WakeOnDataChange(DataChangeCount(), [&] { woken = true; }); });
  waiter.join();
  NoteDataChange();
  vloop_.RunPending();
  EXPECT_FALSE(woken);
}

}  // namespace
}  // namespace platform
