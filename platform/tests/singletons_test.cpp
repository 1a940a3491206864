/*
 * Checks how lazily created singletons and registered finalizers behave from first use to
 * finalization. Creation, freeing and finalizers write strings to one shared log, and the tests
 * compare that log with the exact order they expect. The registry under test is shared by the
 * whole process, so the fixture resets it around each test.
 */
#include "platform/singletons.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/shutdown.h"

namespace platform {
namespace {

std::vector<std::string> events;

class SingletonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before the clear, so that anything a destructor logs during the reset does
    // not leak into the new test.
    ResetForTesting();
    events.clear();
  }
  void TearDown() override { ResetForTesting(); }
};

struct Base {
  Base() { events.push_back("create Base"); }
  ~Base() { events.push_back("free Base"); }
  int value = 7;
};

// Built on Base: created after it, so freed before it.
struct Dependent {
  // The initializer runs before the body, so "create Base" is logged ahead of "create Dependent".
  Dependent() : base(Singleton<Base>::Instance()) { events.push_back("create Dependent"); }
  // Reads the base while being freed: "base 7" relies on Base still being alive at that moment.
  ~Dependent() { events.push_back("free Dependent (base " + std::to_string(base.value) + ")"); }
  Base& base;
};

TEST_F(SingletonsTest, FinalizersRunInReverseOrderOnce) {
  RegisterFinalizer("first", [] { events.push_back("first"); });
  RegisterFinalizer("second", [] { events.push_back("second"); });
  // Sits in the middle on purpose: in reverse order "third" runs before the throw and "second" and
  // "first" after it, so the log shows that an exception does not stop the rest.
  RegisterFinalizer("throws", [] { throw std::runtime_error("finalizer failed"); });
  RegisterFinalizer("third", [] { events.push_back("third"); });
  FinalizeSingletons();
  // A second pass must find nothing left, or the three strings would appear twice.
  FinalizeSingletons();
  EXPECT_EQ(events, (std::vector<std::string>{"third", "second", "first"}));
}

TEST_F(SingletonsTest, FinalizeWithoutRegistrationsDoesNothing) {
  FinalizeSingletons();
  EXPECT_TRUE(events.empty());
}

TEST_F(SingletonsTest, DependentIsFreedBeforeWhatItUses) {
  EXPECT_FALSE(Singleton<Dependent>::Exists());
  Dependent& dependent = Singleton<Dependent>::Instance();
  EXPECT_EQ(&Singleton<Dependent>::Instance(), &dependent);
  EXPECT_EQ(&dependent.base, Singleton<Base>::TryInstance());
  FinalizeSingletons();
  EXPECT_EQ(events, (std::vector<std::string>{"create Base", "create Dependent",
                                              "free Dependent (base 7)", "free Base"}));
}

TEST_F(SingletonsTest, AfterFinalizationInstanceCreatesAFreshObject) {
  // The 1 marks the old object, so reading 7 later proves that a constructor ran again.
  Singleton<Base>::Instance().value = 1;
  FinalizeSingletons();
  EXPECT_EQ(Singleton<Base>::TryInstance(), nullptr);
  EXPECT_EQ(Singleton<Base>::Instance().value, 7);  // new object, not the freed one
  events.clear();
  FinalizeSingletons();  // the new registration frees it too
  EXPECT_EQ(events, (std::vector<std::string>{"free Base"}));
}

TEST_F(SingletonsTest, CreatedDuringFinalizationIsFreedToo) {
  // The finalizer itself is the first to touch Base, so Base is created while the pass is already
  // running and must still be freed by it.
  RegisterFinalizer("late user", [] { events.push_back("use " + std::to_string(Singleton<Base>::Instance().value)); });
  FinalizeSingletons();
  EXPECT_EQ(events, (std::vector<std::string>{"create Base", "use 7", "free Base"}));
  EXPECT_FALSE(Singleton<Base>::Exists());
}

TEST_F(SingletonsTest, ObjectsCreatedAfterTheShutDownBeganAreNamed) {
  Singleton<Base>::Instance();
  BeginShutdown();
  Singleton<Base>::Instance();  // still there: nothing is created
  EXPECT_TRUE(CreatedDuringShutdown().empty());
  Singleton<Base>::Free();
  Singleton<Base>::Instance();  // an accessor called after its object was freed
  ASSERT_EQ(CreatedDuringShutdown().size(), 1u);
  EXPECT_EQ(CreatedDuringShutdown()[0], typeid(Base).name());
  ResetForTesting();
  EXPECT_TRUE(CreatedDuringShutdown().empty());
  Singleton<Base>::Instance();
  EXPECT_TRUE(CreatedDuringShutdown().empty());
}

TEST_F(SingletonsTest, ConcurrentFirstUseCreatesOneObject) {
  std::vector<std::thread> threads;
  // Sized before the threads start: each thread writes its own element and no growth moves them.
  std::vector<Base*> seen(8);
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = &Singleton<Base>::Instance(); });
  }
  for (auto& thread : threads) thread.join();
  for (Base* base : seen) EXPECT_EQ(base, seen.front());
  EXPECT_EQ(events, (std::vector<std::string>{"create Base"}));
}

}  // namespace
}  // namespace platform
