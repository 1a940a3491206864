/*
 * Checks how TMessageManager hands a message to the listeners subscribed for its class.
 * SendMessage calls them one after another on the sending thread, so their effects are visible
 * when it returns. Subscribe gives back an id that Unsubscribe takes together with the message
 * type. The harder cases change the subscriptions while a delivery is running, from a listener or
 * from another thread: the delivery keeps the list it started with, but skips listeners removed
 * since.
 */
#include "platform/message_manager.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

struct TMsgA : TMessageBase {
  int value = 0;
};
// Derives from TMsgA so that a lookup which also matched base classes would show up as extra log
// entries.
struct TMsgB : TMsgA {};
using TMsgText = TMessage<std::string>;

class MessageManagerTest : public ::testing::Test {
 protected:
  // A fresh manager for each test, so subscriptions cannot leak from one test into the next.
  TMessageManager manager_;
  std::vector<std::string> log_;
};

TEST_F(MessageManagerTest, DeliversToExactClassInSubscriptionOrder) {
  manager_.Subscribe<TMsgA>([&](const void*, const TMsgA& m) { log_.push_back("1:" + std::to_string(m.value)); });
  manager_.Subscribe<TMsgA>([&](const void*, const TMsgA& m) { log_.push_back("2:" + std::to_string(m.value)); });
  manager_.Subscribe<TMsgB>([&](const void*, const TMsgB&) { log_.push_back("B"); });
  TMsgA a;
  a.value = 5;
  manager_.SendMessage(this, a);
  EXPECT_EQ(log_, (std::vector<std::string>{"1:5", "2:5"}));
  log_.clear();
  TMsgB b;
  manager_.SendMessage(this, b);  // a derived class is a class of its own
  EXPECT_EQ(log_, (std::vector<std::string>{"B"}));
}

TEST_F(MessageManagerTest, OneValueMessagesAndTheSender) {
  const void* seen_sender = nullptr;
  std::string seen;
  manager_.Subscribe<TMsgText>([&](const void* sender, const TMsgText& m) {
    seen_sender = sender;
    seen = m.Value();
  });
  // The sender is only an address passed through to the listener unchanged; &seen serves as one
  // here.
  manager_.SendMessage(&seen, TMsgText("삼성전자"));
  EXPECT_EQ(seen, "삼성전자");
  EXPECT_EQ(seen_sender, &seen);
}

TEST_F(MessageManagerTest, UnsubscribeDuringDeliveryStopsLaterListeners) {
  // Declared ahead of the first listener, which captures it by reference. It receives the real id
  // before anything is sent.
  TMessageManager::SubscriptionId second = 0;
  manager_.Subscribe<TMsgA>([&](const void*, const TMsgA&) {
    log_.push_back("first");
    manager_.Unsubscribe<TMsgA>(second);
  });
  second = manager_.Subscribe<TMsgA>([&](const void*, const TMsgA&) { log_.push_back("second"); });
  // The second listener is in the list when this delivery starts and still is not called. On the
  // next send the first listener unsubscribes the same id again, which has no effect.
  manager_.SendMessage(this, TMsgA{});
  manager_.SendMessage(this, TMsgA{});
  EXPECT_EQ(log_, (std::vector<std::string>{"first", "first"}));
}

TEST_F(MessageManagerTest, ListenerMayUnsubscribeItselfAndSubscribeOthers) {
  TMessageManager::SubscriptionId self = 0;
  self = manager_.Subscribe<TMsgA>([&](const void*, const TMsgA&) {
    log_.push_back("self");
    // The listener is removed while its own function is running and still uses its captures on the
    // next line, so the manager must keep the function alive until the call returns.
    manager_.Unsubscribe<TMsgA>(self);
    manager_.Subscribe<TMsgA>([&](const void*, const TMsgA&) { log_.push_back("new"); });
  });
  manager_.SendMessage(this, TMsgA{});  // the new one is not in this delivery's snapshot
  manager_.SendMessage(this, TMsgA{});
  EXPECT_EQ(log_, (std::vector<std::string>{"self", "new"}));
  EXPECT_TRUE(manager_.HasSubscribers(typeid(TMsgA)));
}

TEST_F(MessageManagerTest, ReentrantSendIsDeliveredInside) {
  manager_.Subscribe<TMsgA>([&](const void*, const TMsgA& m) {
    log_.push_back("A" + std::to_string(m.value));
    // Only value 1 sends again; the nested message carries 2, which ends the recursion.
    if (m.value == 1) {
      TMsgA inner;
      inner.value = 2;
      manager_.SendMessage(this, inner);
    }
    log_.push_back("end" + std::to_string(m.value));
  });
  TMsgA outer;
  outer.value = 1;
  manager_.SendMessage(this, outer);
  // "A2" and "end2" lie between "A1" and "end1" because the nested delivery finishes before the
  // outer listener continues.
  EXPECT_EQ(log_, (std::vector<std::string>{"A1", "A2", "end2", "end1"}));
}

TEST_F(MessageManagerTest, ListenerExceptionReachesTheSender) {
  manager_.Subscribe<TMsgA>([](const void*, const TMsgA&) { throw std::runtime_error("listener"); });
  // The manager does not swallow or report the exception; it leaves through SendMessage to the
  // caller.
  EXPECT_THROW(manager_.SendMessage(this, TMsgA{}), std::runtime_error);
}

TEST_F(MessageManagerTest, SendWithoutSubscribersDoesNothing) {
  EXPECT_FALSE(manager_.HasSubscribers(typeid(TMsgA)));
  manager_.SendMessage(this, TMsgA{});
  const auto id = manager_.Subscribe<TMsgA>([&](const void*, const TMsgA&) { log_.push_back("x"); });
  manager_.Unsubscribe<TMsgA>(id);
  // Removing an id that is already gone is a harmless repeat.
  manager_.Unsubscribe<TMsgA>(id);
  manager_.SendMessage(this, TMsgA{});
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(&TMessageManager::DefaultManager(), &TMessageManager::DefaultManager());
}

// Changes inside a delivery replace the list the delivery holds: a nested send sees the changed
// list, the outer delivery goes on with its own, minus whom it lost, and later sends keep the
// changes.
TEST_F(MessageManagerTest, ChangesDuringDeliveryReachNestedAndLaterSendsOnly) {
  TMessageManager::SubscriptionId third = 0;
  manager_.Subscribe<TMsgA>([&](const void*, const TMsgA& m) {
    log_.push_back("first" + std::to_string(m.value));
    // The nested message has value 2, so without this check every nested send would start another
    // one without end.
    if (m.value != 1) return;
    manager_.Unsubscribe<TMsgA>(third);
    manager_.Subscribe<TMsgA>(
        [&](const void*, const TMsgA& n) { log_.push_back("new" + std::to_string(n.value)); });
    TMsgA inner;
    inner.value = 2;
    // The list is now first, second, new, which logs first2, second2, new2. The outer delivery
    // then resumes with second1, skips the removed third and never calls new.
    manager_.SendMessage(this, inner);
  });
  manager_.Subscribe<TMsgA>(
      [&](const void*, const TMsgA& m) { log_.push_back("second" + std::to_string(m.value)); });
  third = manager_.Subscribe<TMsgA>(
      [&](const void*, const TMsgA& m) { log_.push_back("third" + std::to_string(m.value)); });
  TMsgA outer;
  outer.value = 1;
  manager_.SendMessage(this, outer);
  EXPECT_EQ(log_, (std::vector<std::string>{"first1", "first2", "second2", "new2", "second1"}));
  log_.clear();
  outer.value = 3;
  manager_.SendMessage(this, outer);
  EXPECT_EQ(log_, (std::vector<std::string>{"first3", "second3", "new3"}));
}

// A class sent before anyone listens, and one whose listeners all left, are found again by the
// next subscription.
TEST_F(MessageManagerTest, SubscribersAfterSendsWithoutAnyAreReached) {
  manager_.SendMessage(this, TMsgA{});
  const auto first = manager_.Subscribe<TMsgA>([&](const void*, const TMsgA&) { log_.push_back("1"); });
  manager_.SendMessage(this, TMsgA{});
  manager_.Unsubscribe<TMsgA>(first);
  EXPECT_FALSE(manager_.HasSubscribers(typeid(TMsgA)));
  manager_.SendMessage(this, TMsgA{});
  manager_.Subscribe<TMsgA>([&](const void*, const TMsgA&) { log_.push_back("2"); });
  EXPECT_TRUE(manager_.HasSubscribers(typeid(TMsgA)));
  manager_.SendMessage(this, TMsgA{});
  // Four sends, but only the second and the fourth had a listener.
  EXPECT_EQ(log_, (std::vector<std::string>{"1", "2"}));
}

// A delivery on another thread, held inside its first listener, skips a listener unsubscribed
// meanwhile and does not call one subscribed meanwhile.
TEST_F(MessageManagerTest, UnsubscribedFromAnotherThreadDuringDeliveryIsSkipped) {
  // entered tells the test that the first listener is running, and resume holds it there. A
  // promise can be set only once, so that listener must be reached by a single send.
  std::promise<void> entered;
  std::promise<void> resume;
  std::vector<std::string> delivered;  // written by the delivering thread only
  manager_.Subscribe<TMsgA>([&](const void*, const TMsgA&) {
    delivered.push_back("first");
    entered.set_value();
    resume.get_future().wait();
  });
  const auto second =
      manager_.Subscribe<TMsgA>([&](const void*, const TMsgA&) { delivered.push_back("second"); });
  manager_.Subscribe<TMsgA>([&](const void*, const TMsgA&) { delivered.push_back("third"); });
  std::thread sender([&] { manager_.SendMessage(this, TMsgA{}); });
  entered.get_future().wait();
  // The delivery is parked while these two calls run. They must not wait for it to finish, because
  // resume is set only afterwards and the test would hang.
  manager_.Unsubscribe<TMsgA>(second);
  manager_.Subscribe<TMsgA>([&](const void*, const TMsgA&) { delivered.push_back("late"); });
  resume.set_value();
  sender.join();
  EXPECT_EQ(delivered, (std::vector<std::string>{"first", "third"}));
}

}  // namespace
}  // namespace platform
