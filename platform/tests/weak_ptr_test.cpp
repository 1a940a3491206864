#include "platform/weak_ptr.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing/virtual_loop.h"

namespace platform {
namespace {

// An owner whose state a late callback would touch; ASan reports the use if the guard fails.
class Owner {
 public:
  explicit Owner(std::vector<std::string>& log) : log_(log) {}

  std::function<void(const std::string&)> Callback() {
    return weak_.Bind([this](const std::string& text) { log_.push_back(name_ + text); });
  }
  WeakPtr<Owner> Weak() const { return weak_.GetWeakPtr(); }
  void StopCallbacks() { weak_.InvalidateWeakPtrs(); }

 private:
  std::vector<std::string>& log_;
  std::string name_ = "owner:";
  WeakFactory<Owner> weak_{this};  // last
};

TEST(WeakPtrTest, OwnerDestroyedBeforeItsPostedCallbackRunsNothing) {
  tavu_testing::VirtualLoop vloop;
  std::vector<std::string> log;
  auto owner = std::make_unique<Owner>(log);
  vloop.Loop().Post([cb = owner->Callback()] { cb("late"); });
  vloop.Loop().Post([cb = owner->Callback()] { cb("kept"); });
  vloop.RunPending();
  EXPECT_EQ(log, (std::vector<std::string>{"owner:late", "owner:kept"}));

  log.clear();
  vloop.Loop().Post([cb = owner->Callback()] { cb("late"); });
  owner.reset();
  vloop.RunPending();
  EXPECT_TRUE(log.empty());
}

TEST(WeakPtrTest, PointersAnswerNullOnceTheOwnerIsGoneOrInvalidated) {
  std::vector<std::string> log;
  auto owner = std::make_unique<Owner>(log);
  const WeakPtr<Owner> before = owner->Weak();
  WeakPtr<Owner> copy = before;
  EXPECT_EQ(before.get(), owner.get());
  EXPECT_TRUE(copy);
  EXPECT_FALSE(WeakPtr<Owner>());

  // Invalidation in a destructor body: earlier and later pointers and callbacks all go quiet.
  auto cb = owner->Callback();
  owner->StopCallbacks();
  cb("dropped");
  owner->Callback()("dropped");
  EXPECT_FALSE(before);
  EXPECT_FALSE(owner->Weak());
  EXPECT_TRUE(log.empty());

  auto second = std::make_unique<Owner>(log);
  const WeakPtr<Owner> weak = second->Weak();
  second.reset();
  EXPECT_EQ(weak.get(), nullptr);
}

TEST(WeakPtrTest, BoundCallablesKeepMoveOnlyStateAndForwardArguments) {
  int owner = 0;
  WeakFactory<int> factory(&owner);
  auto value = std::make_unique<int>(7);
  int seen = 0;
  auto cb = factory.Bind([&seen, value = std::move(value)](int add) { seen = *value + add; });
  cb(3);
  EXPECT_EQ(seen, 10);
}

// Checking from another thread while the owner invalidates on its own thread is race-free
// (the thread sanitizer tree proves it); the answer only turns from valid to null.
TEST(WeakPtrTest, CheckingFromAnotherThreadIsRaceFree) {
  int owner = 0;
  WeakFactory<int> factory(&owner);
  const WeakPtr<int> weak = factory.GetWeakPtr();
  bool sawNullThenValid = false;
  std::thread checker([&] {
    bool wasNull = false;
    for (int i = 0; i < 10000; ++i) {
      const bool isNull = weak.get() == nullptr;
      if (wasNull && !isNull) sawNullThenValid = true;
      wasNull = isNull;
      (void)factory.GetWeakPtr();
    }
  });
  factory.InvalidateWeakPtrs();
  checker.join();
  EXPECT_FALSE(sawNullThenValid);
  EXPECT_FALSE(weak);
}

}  // namespace
}  // namespace platform
