/*
 * Checks the typed event bus: who receives a post, in which order, and what happens when handlers
 * unregister, throw or post again. Delivery runs inside the post call, so each test can compare
 * its log directly afterwards. The fixture tests have a bus of their own, while the EventBusEx
 * tests share the process-wide one and must remove their subscribers, or later tests would call
 * handlers whose captures are gone.
 */
#include "app/foundation/event_bus_ex.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

struct TLoginReq {
  std::string UserId;
};
struct TLoginResp {
  int Code = 0;
};

// A bus of its own per test, with named subscribers that write what they receive into one log.
class EventBusTest : public testing::Test {
 protected:
  // The handler keeps its own copy of name, so the log shows which registration ran, not just that
  // one did. An empty context registers for no particular one.
  template <class T>
  void Listen(const void* subscriber, std::string name, std::string context = {}) {
    bus_.Subscribe<T>(
        subscriber, [this, name](const TEventBusEx<T>&) { log_.push_back(name); }, context);
  }

  TEventBusEx<> bus_;
  std::vector<std::string> log_;
  // Only the addresses count; the values are never read.
  int a_ = 0, b_ = 0, c_ = 0;  // subscriber identities
};

TEST_F(EventBusTest, DeliversInRegistrationOrderToTheExactTypeOnly) {
  Listen<TLoginResp>(&a_, "a");
  Listen<TLoginResp>(&b_, "b");
  Listen<TLoginReq>(&c_, "c");
  const int sender = 0;

  // The braces build the payload: {7} is a TLoginResp with Code 7.
  bus_.PostEvent(TEventBusEx<TLoginResp>(&sender, TEventBusType::etNone, {7}));
  EXPECT_EQ(log_, (std::vector<std::string>{"a", "b"}));
  log_.clear();
  bus_.PostEvent(TEventBusEx<TLoginReq>(&sender, TEventBusType::etNone, {"kim"}));
  EXPECT_EQ(log_, std::vector<std::string>{"c"});
}

TEST_F(EventBusTest, HandlerSeesSenderTypeAndACopyOfTheData) {
  TLoginReq request{"kim"};
  const int sender = 0;
  bus_.Subscribe<TLoginReq>(&a_, [&](const TEventBusEx<TLoginReq>& event) {
    EXPECT_EQ(event.Sender(), &sender);
    EXPECT_EQ(event.EventType(), TEventBusType::etNone);
    EXPECT_EQ(event.EventTypeName(), "");
    EXPECT_EQ(event.Data().UserId, "kim");
    // Changes the poster's variable in the middle of the delivery; the event still reads "kim"
    // because it holds a copy and not a reference.
    request.UserId = "changed by the poster's side";
    EXPECT_EQ(event.Data().UserId, "kim");
  });
  bus_.PostEvent(TEventBusEx<TLoginReq>(&sender, TEventBusType::etNone, request));
}

TEST(EventBusTypeName, NamesEveryEventType) {
  struct Case {
    TEventBusType type;
    const char* name;
  };
  const Case kCases[] = {
      {TEventBusType::etNone, ""},           {TEventBusType::etExecute, "실행"},
      {TEventBusType::etAdd, "추가"},        {TEventBusType::etUpdate, "수정"},
      {TEventBusType::etDelete, "삭제"},     {TEventBusType::etBeginUpdate, "BeginUpdate"},
      {TEventBusType::etEndUpdate, "EndUpdate"},
  };
  // The payload type plays no part in the name, so a plain int and a null sender will do.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TEventBusEx<int>(nullptr, c.type, 0).EventTypeName(), c.name);
  }
}

// Pins down two rules at once: a subscriber removed during a delivery is skipped even if its turn
// has not come, and one added during it waits for the next post. Walking a plain snapshot would
// still call b; walking the live list would also call c.
TEST_F(EventBusTest, UnregisterDuringDeliveryStopsTheRestOfThatDelivery) {
  bus_.Subscribe<TLoginResp>(&a_, [&](const TEventBusEx<TLoginResp>&) {
    log_.push_back("a");
    bus_.Unregister(&b_);  // later in this chain
    bus_.Unregister(&a_);  // itself
    // Runs after a has removed itself, so the bus has to keep the handler and its captures alive
    // until the call returns.
    Listen<TLoginResp>(&c_, "c");  // registered now: only for the next post
  });
  Listen<TLoginResp>(&b_, "b");

  bus_.PostEvent(TEventBusEx<TLoginResp>(nullptr, TEventBusType::etNone, {}));
  EXPECT_EQ(log_, std::vector<std::string>{"a"});
  EXPECT_FALSE(bus_.IsRegistered(&a_));
  EXPECT_FALSE(bus_.IsRegistered(&b_));

  log_.clear();
  bus_.PostEvent(TEventBusEx<TLoginResp>(nullptr, TEventBusType::etNone, {}));
  EXPECT_EQ(log_, std::vector<std::string>{"c"});
}

TEST_F(EventBusTest, UnregisterStopsEveryTypeOfTheSubscriber) {
  Listen<TLoginResp>(&a_, "a resp");
  Listen<TLoginReq>(&a_, "a req");
  Listen<TLoginReq>(&b_, "b req");
  EXPECT_TRUE(bus_.IsRegistered(&a_));
  // Takes the subscriber alone, without a type: both of a's registrations go, and b's for the same
  // type stays.
  bus_.Unregister(&a_);
  EXPECT_FALSE(bus_.IsRegistered(&a_));
  bus_.PostEvent(TEventBusEx<TLoginResp>(nullptr, TEventBusType::etNone, {}));
  bus_.PostEvent(TEventBusEx<TLoginReq>(nullptr, TEventBusType::etNone, {}));
  EXPECT_EQ(log_, std::vector<std::string>{"b req"});
}

TEST_F(EventBusTest, HandlerExceptionEndsTheDeliveryAndReachesThePoster) {
  Listen<TLoginResp>(&a_, "a");
  bus_.Subscribe<TLoginResp>(&b_, [](const TEventBusEx<TLoginResp>&) {
    throw std::runtime_error("handler failed");
  });
  Listen<TLoginResp>(&c_, "c");

  try {
    bus_.PostEvent(TEventBusEx<TLoginResp>(nullptr, TEventBusType::etNone, {}));
    // Reached only if the bus swallowed the exception; without this line the test would pass
    // silently in that case.
    ADD_FAILURE() << "the exception did not reach the poster";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "handler failed");
  }
  // a ran before the throw, and c behind b was never reached.
  EXPECT_EQ(log_, std::vector<std::string>{"a"});

  // The failed delivery must leave the bus usable and the other registrations in place. The log is
  // not cleared, so the first "a" stands in front of the new "a" and "c".
  bus_.Unregister(&b_);
  bus_.PostEvent(TEventBusEx<TLoginResp>(nullptr, TEventBusType::etNone, {}));
  EXPECT_EQ(log_, (std::vector<std::string>{"a", "a", "c"}));
}

TEST_F(EventBusTest, RegisteringAgainReplacesTheHandlerInItsPlace) {
  Listen<TLoginResp>(&a_, "a first");
  Listen<TLoginResp>(&b_, "b");
  // Same subscriber, type and context as the first call, so the handler is exchanged and keeps its
  // turn ahead of b; it is neither added twice nor moved to the end.
  Listen<TLoginResp>(&a_, "a second");
  bus_.PostEvent(TEventBusEx<TLoginResp>(nullptr, TEventBusType::etNone, {}));
  EXPECT_EQ(log_, (std::vector<std::string>{"a second", "b"}));
}

TEST_F(EventBusTest, ContextOfAPostSelectsTheHandlersOfThatContext) {
  Listen<TLoginResp>(&a_, "plain");
  Listen<TLoginResp>(&b_, "x", "x");
  // A post without a context reaches every handler of the type, including those registered under
  // one. A post with a context reaches only exact matches: "x" skips the plain handler, and "y"
  // finds nobody.
  bus_.PostEvent(TEventBusEx<TLoginResp>(nullptr, TEventBusType::etNone, {}));
  EXPECT_EQ(log_, (std::vector<std::string>{"plain", "x"}));
  log_.clear();
  bus_.PostEvent(TEventBusEx<TLoginResp>(nullptr, TEventBusType::etNone, {}), "x");
  EXPECT_EQ(log_, std::vector<std::string>{"x"});
  log_.clear();
  bus_.PostEvent(TEventBusEx<TLoginResp>(nullptr, TEventBusType::etNone, {}), "y");
  EXPECT_TRUE(log_.empty());
}

TEST_F(EventBusTest, PostInsideAHandlerIsDeliveredBeforeTheOuterPostReturns) {
  bus_.Subscribe<TLoginReq>(&a_, [&](const TEventBusEx<TLoginReq>&) {
    log_.push_back("request");
    // The inner post runs b's handler to its end before returning, which puts "response 200"
    // between the two request entries. A queued delivery would log it after "request done".
    bus_.PostEvent(TEventBusEx<TLoginResp>(&a_, TEventBusType::etNone, {200}));
    log_.push_back("request done");
  });
  bus_.Subscribe<TLoginResp>(&b_, [&](const TEventBusEx<TLoginResp>& event) {
    log_.push_back("response " + std::to_string(event.Data().Code));
  });
  bus_.PostEvent(TEventBusEx<TLoginReq>(nullptr, TEventBusType::etNone, {}));
  EXPECT_EQ(log_, (std::vector<std::string>{"request", "response 200", "request done"}));
}

// A window of the program registers its handler methods on the process-wide bus.
class TLoginWindow {
 public:
  void OnLoginResp(const TEventBusEx<TLoginResp>& event) { codes.push_back(event.Data().Code); }
  void OnSimple(const TEventBusEx<TSimpleEventData>& event) {
    // Folds both fields into one number: the sign carries Value, so (5, true) gives 5 and (6,
    // false) gives -6.
    simple.push_back(event.Data().EventID * (event.Data().Value ? 1 : -1));
  }
  void OnSimpleJO(const TEventBusEx<TSimpleJOEvent>& event) {
    // JO is a pointer to the poster's object, so the text is taken while the handler runs instead
    // of keeping the pointer.
    jo_texts.push_back(event.Data().JO->dump());
  }

  std::vector<int> codes, simple;
  std::vector<std::string> jo_texts;
};

TEST(EventBusEx, MemberHandlersReceiveThePostsOfTheProcessWideBus) {
  TLoginWindow window;
  // One call registers three handlers for one subscriber; the parameter of each method decides
  // which event type it receives.
  EventBusEx().RegisterSubscriber(&window, &TLoginWindow::OnLoginResp, &TLoginWindow::OnSimple,
                                  &TLoginWindow::OnSimpleJO);
  EXPECT_TRUE(EventBusEx().IsRegistered(&window));

  const int sender = 0;
  TEventBusEx<>::Post<TLoginResp>(&sender, {200});
  TEventBusEx<>::Post<TLoginResp>(TLoginResp{401});
  TEventBusEx<>::PostSimpleDataEvent(&sender, 5, true);
  TEventBusEx<>::PostSimpleDataEvent(&sender, 6, false);
  TJsonObject jo = {{"a", 1}};
  TEventBusEx<>::PostSimpleJOEvent(&sender, 1, &jo);
  // A post that has no subscriber is not an error.
  TEventBusEx<>::Post<TLoginReq>(&sender, {"nobody listens"});

  // Has to happen before window goes out of scope, as the bus calls into it. The 500 posted next
  // must not show up in codes.
  EventBusEx().Unregister(&window);
  TEventBusEx<>::Post<TLoginResp>(&sender, {500});

  EXPECT_EQ(window.codes, (std::vector<int>{200, 401}));
  EXPECT_EQ(window.simple, (std::vector<int>{5, -6}));
  EXPECT_EQ(window.jo_texts, std::vector<std::string>{R"({"a":1})"});
}

// A window's registrations as a member: they end with the window, and only the window's.
TEST(EventBusEx, ScopedRegistrationsEndWithTheirOwner) {
  std::vector<int> codes;
  // A second subscriber to the same type, there to show that ending the window's registrations
  // leaves foreign ones alone.
  const int other = 0;
  EventBusEx().Subscribe<TLoginResp>(&other,
                                     [&](const TEventBusEx<TLoginResp>&) { codes.push_back(-1); });
  {
    TLoginWindow window;
    // Declared after window and therefore destroyed before it, so the bus never holds a handler to
    // a dead window.
    TEventBusSubscriptions subscriptions(&window);
    subscriptions.Register(&window, &TLoginWindow::OnLoginResp);
    subscriptions.Add<TLoginReq>([&](const TEventBusEx<TLoginReq>& event) {
      codes.push_back(static_cast<int>(event.Data().UserId.size()));
    });
    TEventBusEx<>::Post<TLoginResp>(TLoginResp{200});
    TEventBusEx<>::Post<TLoginReq>(TLoginReq{"abc"});
    EXPECT_EQ(window.codes, std::vector<int>{200});
  }
  TEventBusEx<>::Post<TLoginResp>(TLoginResp{500});
  TEventBusEx<>::Post<TLoginReq>(TLoginReq{"gone"});
  // The -1 entries come from other, for the posts of 200 and 500; the 3 is the length of "abc".
  // "gone" would have added a 4 if the scoped handler had survived.
  EXPECT_EQ(codes, (std::vector<int>{-1, 3, -1}));
  // Its handler refers to the local codes, so it must leave the shared bus before the test
  // returns.
  EventBusEx().Unregister(&other);
}

}  // namespace
