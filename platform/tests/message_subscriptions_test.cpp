/*
 * Exercises TMessageSubscriptions, an owner that subscribes handlers on a TMessageManager and ends
 * those subscriptions when it is cleared or destroyed. Most tests go through the shared
 * DefaultManager, so a subscription left behind would still be there for later tests. Inner scopes
 * end the owners before the closing checks. The last test passes a function that supplies a
 * different manager.
 */
#include "platform/message_subscriptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/exceptions.h"

namespace platform {
namespace {

using TPing = TMessage<int>;

struct TPong : TMessageBase {};

void Send(const TMessageBase& message, const void* sender = nullptr) {
  TMessageManager::DefaultManager().SendMessage(sender, message);
}

TEST(MessageSubscriptionsTest, SubscriptionsEndWithTheirOwnerOrByClear) {
  std::vector<std::string> log;
  const int sender = 0;
  {
    TMessageSubscriptions subscriptions;
    subscriptions.Add<TPing>(
        [&](const TPing& m) { log.push_back("ping " + std::to_string(m.Value())); });
    // Add takes handlers with or without the sender parameter; this one needs it to tell the two
    // cases apart.
    subscriptions.Add<TPong>([&](const void* from, const TPong&) {
      log.push_back(from == &sender ? "pong from sender" : "pong");
    });
    Send(TPing(1));
    Send(TPong(), &sender);
    subscriptions.Clear();
    EXPECT_TRUE(subscriptions.Empty());
    Send(TPing(2));
    // A cleared owner can be filled again. Ping 2 fell into the gap and ping 4 comes after the
    // scope, so neither is logged.
    subscriptions.Add<TPing>(
        [&](const TPing& m) { log.push_back("again " + std::to_string(m.Value())); });
    Send(TPing(3));
  }
  Send(TPing(4));
  EXPECT_EQ(log, (std::vector<std::string>{"ping 1", "pong from sender", "again 3"}));
  EXPECT_FALSE(TMessageManager::DefaultManager().HasSubscribers(typeid(TPing)));
}

TEST(MessageSubscriptionsTest, ANamedOwnerReportsItsHandlersFailuresAndThePlainOnePassesThem) {
  std::vector<std::string> reports;
  SetExceptionHandler([&](std::string_view where, std::string_view what) {
    reports.push_back(std::string(where) + "|" + std::string(what));
  });
  {
    // The name becomes the "where" part of the report, and the exception stops there instead of
    // reaching Send.
    TMessageSubscriptions named("TListView");
    named.Add<TPing>([](const TPing&) { throw std::runtime_error("bad row"); });
    EXPECT_NO_THROW(Send(TPing(1)));
  }
  EXPECT_EQ(reports, (std::vector<std::string>{"TListView|bad row"}));
  {
    TMessageSubscriptions plain;
    plain.Add<TPing>([](const TPing&) { throw std::runtime_error("to the sender"); });
    EXPECT_THROW(Send(TPing(1)), std::runtime_error);
  }
  SetExceptionHandler(nullptr);
}

// An owner ends inside a delivery (a window closed by a message): the rest of the delivery skips
// it.
TEST(MessageSubscriptionsTest, EndingInsideADeliveryIsSafe) {
  int later = 0;
  auto owner = std::make_unique<TMessageSubscriptions>();
  TMessageSubscriptions first;
  // Added before the owner's handler so that it runs first. Its own subscription belongs to first,
  // so reset does not end the handler that is executing.
  first.Add<TPing>([&](const TPing&) { owner.reset(); });
  owner->Add<TPing>([&](const TPing&) { ++later; });
  Send(TPing(1));
  EXPECT_EQ(later, 0);
}

// A topic is a manager of its own: its subscribers hear only its messages, and end there.
TEST(MessageSubscriptionsTest, SubscriptionsOfATopicLiveOnItsManager) {
  // Static, so that the lambda below can name it without a capture.
  static TMessageManager topic;
  std::vector<int> heard;
  {
    TMessageSubscriptions subscriptions([]() -> TMessageManager& { return topic; });
    subscriptions.Add<TPing>([&](const TPing& m) { heard.push_back(m.Value()); });
    EXPECT_FALSE(TMessageManager::DefaultManager().HasSubscribers(typeid(TPing)));
    Send(TPing(1));
    topic.SendMessage(nullptr, TPing(2));
  }
  topic.SendMessage(nullptr, TPing(3));
  EXPECT_EQ(heard, (std::vector<int>{2}));
  EXPECT_FALSE(topic.HasSubscribers(typeid(TPing)));
}

}  // namespace
}  // namespace platform
