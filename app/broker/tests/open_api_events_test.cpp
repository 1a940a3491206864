/*
 * Checks how the broker's event bus picks handlers, passes payloads and fills the records of its
 * helper posts. The bus tests look at the result right after the post, so they rest on handlers
 * having run before the post returns. Some subscribe through the EventLog helpers; others register
 * a lambda under the address of a local variable and unregister that address by hand. The bus is
 * shared by the tests, so a handler left behind would later run with references to locals that are
 * gone.
 */
#include "app/broker/open_api_events.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/broker/che_items.h"
#include "app/broker/open_api_core_types.h"
#include "app/broker/open_api_events_types.h"
#include "app/broker/tests/broker_test_support.h"
#include "app/foundation/event_bus_ex.h"

namespace {

using namespace OpenApi::Events;
using namespace OpenApi::Events::Types;
using broker_test::EventLog;
using broker_test::ItemEventLog;
using OpenApi::Data::CheItems::TCheItem;
// Not the application bus's records of the same names.
using OpenApi::Events::TSimpleEventData;
using OpenApi::Events::TSimpleJOEvent;

// An object payload: travels as the poster's own object.
struct TBookStub {
  using TOpenApiEventByRef = void;
  // Written by a subscriber to show that the poster sees the change. The alias above marks the
  // type as an object payload, for which Data() yields a pointer and not a record.
  int Level = 0;
};

TEST(OpenApiEventTypeName, NamesEveryKind) {
  struct Case {
    TOpenApiEventType type;
    const char* name;
  };
  // A kind that is added later needs a row here, because nothing in the loop notices a missing
  // one.
  const Case kCases[] = {
      {TOpenApiEventType::etNone, ""},
      {TOpenApiEventType::etExecute, "실행"},
      {TOpenApiEventType::etAdd, "추가"},
      {TOpenApiEventType::etUpdate, "수정"},
      {TOpenApiEventType::etDelete, "삭제"},
      {TOpenApiEventType::etBeginUpdate, "BeginUpdate"},
      {TOpenApiEventType::etEndUpdate, "EndUpdate"},
      {TOpenApiEventType::etLocalEvent, "로컬이벤트"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TOpenApiEvent<int>(nullptr, c.type, 0).EventTypeName(), c.name);
  }
}

class Subscriber {
 public:
  Subscriber() {
    // One call registers both handlers under `this`, and the parameter type of each decides which
    // events it gets.
    OpenApiEvents().RegisterSubscriber(this, &Subscriber::OnCheItem, &Subscriber::OnLog);
  }
  // The bus holds the address of this object, so it must be taken off before the object goes. The
  // first test below has already unregistered by then, so a second Unregister for the same address
  // must do no harm.
  ~Subscriber() { OpenApiEvents().Unregister(this); }

  void OnCheItem(const TOpenApiEvent<TCheItem>& event) { codes.push_back(event.Data().ItemCode); }
  void OnLog(const TOpenApiEvent<OpenApi::Core::Types::TDisplayLog>& event) {
    // FinalMsg joins the text and the error with a space: "주문" and "거부" give "주문 거부".
    logs.push_back(event.Data().FinalMsg());
  }

  std::vector<std::string> codes;
  std::vector<std::string> logs;
};

TEST(OpenApiEvents, MemberHandlersGetTheEventsOfTheirClassOnly) {
  Subscriber s;
  EXPECT_TRUE(OpenApiEvents().IsRegistered(&s));
  TCheItem che;
  che.ItemCode = "005930";
  OpenApiEvents().Post<TCheItem>(nullptr, che);
  OpenApi::Core::Types::TDisplayLog::Create("주문", true, "거부").Post();
  EXPECT_EQ(s.codes, std::vector<std::string>{"005930"});
  EXPECT_EQ(s.logs, std::vector<std::string>{"주문 거부"});

  OpenApiEvents().Unregister(&s);
  EXPECT_FALSE(OpenApiEvents().IsRegistered(&s));
  // This post comes after Unregister, so `codes` must stay at the one entry from the first post.
  OpenApiEvents().Post<TCheItem>(nullptr, che);
  EXPECT_EQ(s.codes.size(), 1u);
}

TEST(OpenApiEvents, DisplayLogPostFillsTheRecordFirst) {
  EventLog<TOpenApiEvent<OpenApi::Core::Types::TDisplayLog>> log;
  OpenApi::Core::Types::TDisplayLog line;
  // This form of Post writes its arguments into `line` and then sends it, which is why Text is
  // checked on the local object as well as on the logged event.
  line.Post("잔고조회", true, "실패");
  EXPECT_EQ(line.Text, "잔고조회");
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0].type, TOpenApiEventType::etNone);
  EXPECT_TRUE(log.entries[0].data.IsError);
  EXPECT_EQ(log.entries[0].data.ErrorText, "실패");
}

TEST(OpenApiEvents, ApplicationBusSubscribersSeeNothingOfTheBrokerBus) {
  int appSubscriber = 0;
  int calls = 0;
  // Both buses are given the same event class here, so only their being separate keeps the counter
  // at 0.
  EventBusEx().Subscribe<TOpenApiEvent<TCheItem>>(
      &appSubscriber, [&](const TEventBusEx<TOpenApiEvent<TCheItem>>&) { ++calls; });
  OpenApiEvents().Post<TCheItem>(nullptr, TCheItem{});
  EventBusEx().Unregister(&appSubscriber);
  EXPECT_EQ(calls, 0);
}

TEST(OpenApiEvents, RecordsTravelAsCopiesAndObjectsAsThemselves) {
  auto book = std::make_shared<TBookStub>();
  // Raw addresses are enough for the comparison, since `book` keeps the object alive to the end of
  // the test.
  const TBookStub* seen[2] = {nullptr, nullptr};
  int first = 0, second = 0;
  OpenApiEvents().Subscribe<TOpenApiEvent<TBookStub>>(
      &first, [&](const TOpenApiEvent<TBookStub>& e) { seen[0] = e.Data().get(); });
  OpenApiEvents().Subscribe<TOpenApiEvent<TBookStub>>(
      &second, [&](const TOpenApiEvent<TBookStub>& e) {
        seen[1] = e.Data().get();
        e.Data()->Level = 3;  // subscribers work on the poster's object
      });
  OpenApiEvents().Post<TBookStub>(nullptr, TOpenApiEventType::etUpdate, book);
  OpenApiEvents().Unregister(&first);
  OpenApiEvents().Unregister(&second);
  // Both subscribers saw the address of the poster's object, so no copy was made for either.
  EXPECT_EQ(seen[0], book.get());
  EXPECT_EQ(seen[1], book.get());
  EXPECT_EQ(book->Level, 3);

  TCheItem che;
  che.CurrPrice = 100;
  int third = 0;
  OpenApiEvents().Subscribe<TOpenApiEvent<TCheItem>>(&third, [&](const TOpenApiEvent<TCheItem>& e) {
    // The change comes before the check on purpose: an event that merely referred to `che` would
    // now read 200 instead of 100.
    che.CurrPrice = 200;  // the poster's record changes; the event's copy does not
    EXPECT_EQ(e.Data().CurrPrice, 100);
  });
  OpenApiEvents().Post<TCheItem>(nullptr, che);
  OpenApiEvents().Unregister(&third);
}

TEST(OpenApiEvents, RemoteUserDataEventsHaveTheirOwnHandlers) {
  EventLog<TOpenApiRemoteUserDataEvent<TBookStub>> remote;
  // Listens for the ordinary event with the same payload type. It must stay empty, which shows
  // that the class of the event picks the handlers and not the payload alone.
  ItemEventLog<TBookStub> plain;
  OpenApiEvents().PostEvent(TOpenApiRemoteUserDataEvent<TBookStub>(
      nullptr, TOpenApiEventType::etAdd, std::make_shared<TBookStub>()));
  EXPECT_EQ(remote.Types(), std::vector<TOpenApiEventType>{TOpenApiEventType::etAdd});
  EXPECT_TRUE(plain.entries.empty());
}

TEST(OpenApiEvents, APostWithoutSubscribersDoesNothing) {
  auto book = std::make_shared<TBookStub>();
  OpenApiEvents().Post<TBookStub>(nullptr, TOpenApiEventType::etUpdate, book);
  // A count of 1 means `book` is the sole owner again once the post has returned.
  EXPECT_EQ(book.use_count(), 1);  // the event did not keep it
}

TEST(OpenApiEvents, SimpleEventsCarryIdValueAndValueI) {
  EventLog<TOpenApiEvent<TSimpleEventData>> log;
  // Leaves out the last argument, so ValueI is expected to be 0.
  OpenApiEvents().PostSimpleDataEvent(nullptr, kSimpleEventHtsTrHang, true);
  OpenApiEvents().PostSimpleDataEvent(nullptr, kSimpleEventCloseCheItemsDone, false, 9);
  ASSERT_EQ(log.entries.size(), 2u);
  // The expected ids are written as numbers, so a changed value of the constants fails here: 86
  // for kSimpleEventHtsTrHang and 74 for kSimpleEventCloseCheItemsDone.
  EXPECT_EQ(log.entries[0].data.EventID, 86);
  EXPECT_TRUE(log.entries[0].data.Value);
  EXPECT_EQ(log.entries[0].data.ValueI, 0);
  EXPECT_EQ(log.entries[1].data.EventID, 74);
  EXPECT_FALSE(log.entries[1].data.Value);
  EXPECT_EQ(log.entries[1].data.ValueI, 9);
}

TEST(OpenApiEvents, SimpleJOEventLeavesTheObjectToTheCaller) {
  TJsonObject jo = {{"msg", "비밀번호 오류"}};
  std::string seen;
  int subscriber = 0;
  OpenApiEvents().Subscribe<TOpenApiEvent<TSimpleJOEvent>>(
      &subscriber, [&](const TOpenApiEvent<TSimpleJOEvent>& e) {
        EXPECT_EQ(e.Data().EventID, kSimpleEventIncorrectAcctPwd);
        seen = e.Data().JO->value("msg", "");
      });
  // The event carries a pointer to a local object. The bus must neither delete it nor move from
  // it, so the text is read once in the handler and once more from `jo` afterwards.
  OpenApiEvents().PostSimpleJOEvent(nullptr, kSimpleEventIncorrectAcctPwd, &jo);
  OpenApiEvents().Unregister(&subscriber);
  EXPECT_EQ(seen, "비밀번호 오류");
  EXPECT_EQ(jo.value("msg", ""), "비밀번호 오류");
}

TEST(OpenApiEvents, RegRealtimeItemCodeIsALocalEventWithoutInnerKind) {
  EventLog<TOpenApiEvent<TLocalEvent<TCoreApiRegRealtimeItemCode>>> log;
  OpenApiEvents().PostRegRealtimeItemCode("000660", true);
  ASSERT_EQ(log.entries.size(), 1u);
  // There are two kinds to check: the one of the event itself and the one inside the TLocalEvent
  // it carries. Both stay etNone, and IsRegister alone tells a registration from a removal.
  EXPECT_EQ(log.entries[0].type, TOpenApiEventType::etNone);
  EXPECT_EQ(log.entries[0].data.EventType, TOpenApiEventType::etNone);
  EXPECT_EQ(log.entries[0].data.Data.ItemCode, "000660");
  EXPECT_TRUE(log.entries[0].data.Data.IsRegister);
}

TEST(OpenApiEvents, ValueChangePostsUseTheirSubCommands) {
  EventLog<TOpenApiEvent<TValueChangedEvent>> log;
  TOpenApiEvents& bus = OpenApiEvents();
  bus.PostValueChangedUserMaxTradeAmt("kim@quorel", 5000000);
  bus.PostValueChangedUserMaxTradeAmtLimit("kim@quorel", 7);
  bus.PostValueChangedUserSellOffset("kim@quorel", -2);
  bus.PostValueChangedUserBuyOffset("kim@quorel", 3);
  bus.PostValueChangedUserMaxPerStockAmt("kim@quorel", 100);
  bus.PostValueChangedUserUnpaidAmtEnabled("kim@quorel", true);
  bus.PostValueChangedUserUnpaidAmtEnabled("kim@quorel", false);
  bus.PostValueChangedUserBuyMultipleRatio("kim@quorel", 1.5);

  struct Expected {
    int subCmd;
    int64_t wParam;
    const char* text1;
  };
  // The rows follow the order of the posts above. Whole numbers travel in WParam, a flag becomes 1
  // or 0 there, and the ratio 1.5 goes as text in ParamText1 with WParam left at 0.
  const Expected kExpected[] = {{10, 5000000, ""}, {12, 7, ""}, {14, -2, ""}, {16, 3, ""},
                                {18, 100, ""},     {20, 1, ""}, {20, 0, ""},  {22, 0, "1.5"}};
  // Stops the test on a mismatch, since the loop indexes kExpected by the number of logged events.
  ASSERT_EQ(log.entries.size(), std::size(kExpected));
  for (size_t i = 0; i < log.entries.size(); ++i) {
    SCOPED_TRACE(kExpected[i].subCmd);
    const TValueChangedEvent& e = log.entries[i].data;
    EXPECT_EQ(e.TargetUserId, "kim@quorel");
    EXPECT_EQ(e.SubCmd, kExpected[i].subCmd);
    EXPECT_EQ(e.WParam, kExpected[i].wParam);
    EXPECT_EQ(e.LParam, 0);
    EXPECT_EQ(e.ParamText1, kExpected[i].text1);
    EXPECT_EQ(e.ParamText2, "");
  }
}

TEST(OpenApiEvents, SettingsPostsFillOnlyTheMatchingValue) {
  EventLog<TOpenApiEvent<TMySettingsEvent>> log;
  // C++ prefers turning a string literal into a bool over building a std::string from it. ValueS
  // holding "text" while ValueB is false shows that the literal took the text path.
  OpenApiEvents().PostMySettings(1, "text");
  OpenApiEvents().PostMySettings(2, 42);
  OpenApiEvents().PostMySettings(3, true);
  OpenApiEvents().PostMySettings(4, 0.25);
  ASSERT_EQ(log.entries.size(), 4u);
  const TMySettingsEvent& s = log.entries[0].data;
  EXPECT_EQ(s.ValueS, "text");
  EXPECT_EQ(s.ValueI, 0);
  EXPECT_FALSE(s.ValueB);
  EXPECT_EQ(log.entries[1].data.ValueI, 42);
  EXPECT_EQ(log.entries[1].data.ValueS, "");
  EXPECT_TRUE(log.entries[2].data.ValueB);
  EXPECT_EQ(log.entries[2].data.ValueI, 0);
  // 0.25 has an exact binary form, so a plain equality check is enough.
  EXPECT_EQ(log.entries[3].data.ValueF, 0.25);
  EXPECT_EQ(log.entries[3].data.Key, 4);
}

TEST(OpenApiEvents, CommandPostsCarryTheirArgumentsInOrder) {
  EventLog<TOpenApiEvent<TWSCSendCmd>> sends;
  EventLog<TOpenApiEvent<TWSCPublishChannelCmd>> publishes;
  TJsonObject data = {{"k", 1}};
  // Each number and text differs from its neighbours and the two flags are opposite, so arguments
  // passed on in the wrong order show up below.
  OpenApiEvents().PostSendCmd(228, 3, 11, 12, "p1", "p2", true, false, &data);
  // Takes a channel id first and a single text, which is expected in CmdParamText2 and not in the
  // first text field.
  OpenApiEvents().PostPublishChannelCmd("CH1", 5, 21, 22, "q2", false, true, &data);
  ASSERT_EQ(sends.entries.size(), 1u);
  const TWSCSendCmd& s = sends.entries[0].data;
  EXPECT_EQ(s.MainCmd, 228);
  EXPECT_EQ(s.SubCmd, 3);
  EXPECT_EQ(s.CmdWParam, 11);
  EXPECT_EQ(s.CmdLParam, 12);
  EXPECT_EQ(s.CmdParamText, "p1");
  EXPECT_EQ(s.CmdParamText2, "p2");
  EXPECT_TRUE(s.Encrypt);
  EXPECT_FALSE(s.Compress);
  // Compares addresses: the command carries the caller's pointer, so `data` must stay alive while
  // a handler reads it.
  EXPECT_EQ(s.DataJO, &data);
  ASSERT_EQ(publishes.entries.size(), 1u);
  const TWSCPublishChannelCmd& p = publishes.entries[0].data;
  EXPECT_EQ(p.ChannelId, "CH1");
  EXPECT_EQ(p.SubCmd, 5);
  EXPECT_EQ(p.CmdWParam, 21);
  EXPECT_EQ(p.CmdLParam, 22);
  EXPECT_EQ(p.CmdParamText2, "q2");
  EXPECT_FALSE(p.Encrypt);
  EXPECT_TRUE(p.Compress);
}

TEST(OpenApiEvents, AHandlerMayUnregisterAnotherDuringTheDelivery) {
  int first = 0, second = 0;
  std::vector<int> calls;
  OpenApiEvents().Subscribe<TOpenApiEvent<TCheItem>>(&first, [&](const TOpenApiEvent<TCheItem>&) {
    calls.push_back(1);
    // Both handlers were registered when the post began. The bus has to notice during the delivery
    // that the second is gone, and must not trust a list taken at the start.
    OpenApiEvents().Unregister(&second);
  });
  OpenApiEvents().Subscribe<TOpenApiEvent<TCheItem>>(
      &second, [&](const TOpenApiEvent<TCheItem>&) { calls.push_back(2); });
  OpenApiEvents().Post<TCheItem>(nullptr, TCheItem{});
  OpenApiEvents().Unregister(&first);
  // Relies on handlers running in the order they subscribed; with the second one first, `calls`
  // would hold 2 and then 1.
  EXPECT_EQ(calls, std::vector<int>{1});
}

}  // namespace
