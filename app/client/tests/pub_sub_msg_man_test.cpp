/*
 * Checks how messages are kept apart by named topics and how TMsgPush travels. A TPubSubMsgManEx
 * hands out one message manager per name, and its named accessors are shorthands for such names,
 * so a subscriber hears only what is sent on the topic it chose. Push messages use the
 * process-wide default manager instead.
 */
#include "app/client/pub_sub_msg_man.h"

#include <gtest/gtest.h>

#include "app/client/client_messages.h"

namespace {

// A message type of its own, so that no other traffic on the default manager can reach the
// handlers below.
class TMsgProbe : public platform::TMessage<int> {
 public:
  using TMessage::TMessage;
};

TEST(PubSubTopics, ANameIsOneTopicAndStockTopicsAreNamedByCode) {
  TPubSubMsgManEx topics;
  EXPECT_EQ(&topics.PubSubMsg("x"), &topics.PubSubMsg("x"));
  // Names are case-sensitive: "x" and "X" are two topics.
  EXPECT_NE(&topics.PubSubMsg("x"), &topics.PubSubMsg("X"));
  // The name is a prefix, a bar and the code, so code 005930 gives "stock|005930". The prefix
  // keeps the two kinds of topic apart for the same code.
  EXPECT_EQ(&topics.Stock("005930"), &topics.PubSubMsg("stock|005930"));
  EXPECT_EQ(&topics.ActiveOrders("005930"), &topics.PubSubMsg("activeorders|005930"));
  EXPECT_NE(&topics.Stock("005930"), &topics.ActiveOrders("005930"));

  struct Fixed {
    TMessageManagerEx& topic;
    const char* name;
  };
  const Fixed kFixed[] = {
      {topics.Login(), "login"},         {topics.LoginRemote(), "loginRemote"},
      {topics.Balance(), "balance"},     {topics.SignalCheck(), "sc"},
      {topics.HogaVSTRefresh(), "HogaVSTRefresh"}, {topics.MarketStatus(), "MarketStatus"},
      {topics.LoginBrowserHelper(), "LoginBH"},    {topics.Web2App(), "Web2App"},
      {topics.App2Web(), "App2Web"},     {topics.Account(), "Account"},
      {topics.General(), "General"},
  };
  for (const Fixed& f : kFixed) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(&f.topic, &topics.PubSubMsg(f.name));
  }
}

TEST(PubSubTopics, AMessageReachesOnlyItsTopic) {
  TPubSubMsgManEx topics;
  std::vector<std::string> got;
  // This handler must stay silent. It would record "default1" if a topic also passed its messages
  // to the default manager.
  auto& defaultManager = platform::TMessageManager::DefaultManager();
  const auto onDefault = defaultManager.Subscribe<TMsgProbe>(
      [&](const void*, const TMsgProbe& m) { got.push_back("default" + std::to_string(m.Value())); });
  const auto onWeb2App = topics.Web2App().Subscribe<TMsgProbe>(
      [&](const void*, const TMsgProbe& m) { got.push_back("web2app" + std::to_string(m.Value())); });
  const auto onStock = topics.Stock("005930").Subscribe<TMsgProbe>(
      [&](const void*, const TMsgProbe& m) { got.push_back("stock" + std::to_string(m.Value())); });

  topics.Web2App().SendMessage(nullptr, TMsgProbe(1));
  // This topic has no subscriber, so the message is dropped and the handler for the same code's
  // stock topic does not see it.
  topics.ActiveOrders("005930").SendMessage(nullptr, TMsgProbe(2));
  topics.Stock("005930").SendMessage(nullptr, TMsgProbe(3));
  EXPECT_EQ(got, (std::vector<std::string>{"web2app1", "stock3"}));

  // The default manager outlives this test, and the handler refers to a local vector. Left
  // subscribed, it would write to a vector that is gone.
  defaultManager.Unsubscribe<TMsgProbe>(onDefault);
  topics.Web2App().Unsubscribe<TMsgProbe>(onWeb2App);
  topics.Stock("005930").Unsubscribe<TMsgProbe>(onStock);
}

TEST(ClientMessages, PushIsSentOnTheDefaultManager) {
  auto& manager = platform::TMessageManager::DefaultManager();
  std::string seen;
  const auto id = manager.Subscribe<TMsgPush>([&](const void*, const TMsgPush& m) {
    seen = m.Title + "|" + m.BodyText + "|" + m.GroupName;
  });
  TMsgPush::SendMsg("t", "b", 1.5, "g");
  manager.Unsubscribe<TMsgPush>(id);
  // Sent after the handler is removed, so the text from the first message must still be there.
  TMsgPush::SendMsg("late", "b", 1.5, "g");
  EXPECT_EQ(seen, "t|b|g");
}

}  // namespace
