/*
 * Checks the list of stocks and the single stock item. The list listens for executions on the
 * shared event bus, finds the stock by code, applies the execution to it and then posts an update
 * event, which ItemEventLog records. The constructor flag governs only what the list posts, not
 * what it applies. Tests post to the bus instead of calling the list, so the point at which a log
 * is created decides which events it sees.
 */
#include "app/broker/trade_items.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/broker/tests/broker_test_support.h"

namespace {

using namespace OpenApi::Data::TradeItems;
using broker_test::ItemEventLog;
using broker_test::OpenApiEvents;
using broker_test::TOpenApiEventType;
using OpenApi::Types::TMarketType;

TTradeItemPtr Item(std::string code, std::string name = "",
                   TMarketType market = TMarketType::mtKospi) {
  auto item = std::make_shared<TTradeItem>();
  item->SetCode(std::move(code));
  item->SetName(std::move(name));
  item->SetMarketType(market);
  return item;
}

TCheItem Execution(std::string code, int64_t price) {
  TCheItem che;
  che.ItemCode = std::move(code);
  che.CurrPrice = price;
  che.StdPrice = 70000;
  // The change is measured from the fixed base of 70000, so a price of 71000 gives 1000.
  // ChangeRate stays 1.5 whatever the price and is not derived from it.
  che.Change = price - 70000;
  che.ChangeRate = 1.5;
  che.OpenPrice = 70100;
  che.HighPrice = 72000;
  che.LowPrice = 69900;
  che.Volume = 123456;
  // This amount does not fit in 32 bits, so the checks on it also catch a narrowing on the way
  // through events, items or JSON.
  che.TradeAmt = 8800000000;
  che.CheTime = 46027.4;
  return che;
}

TEST(TradeItems, ABulkLoadIsBracketedAndEachItemAnnounced) {
  ItemEventLog<TTradeItem> log;
  TTradeItems items(true);
  items.BeginUpdate();
  TTradeItemPtr samsung = Item("005930", "삼성전자");
  items.Add(samsung);
  items.Add(Item("000660", "SK하이닉스"));
  items.EndUpdate();
  EXPECT_EQ(log.Types(), (std::vector<TOpenApiEventType>{
                             TOpenApiEventType::etBeginUpdate, TOpenApiEventType::etAdd,
                             TOpenApiEventType::etAdd, TOpenApiEventType::etEndUpdate}));
  // The bracket events carry no item, so a subscriber must look at the event type before using the
  // data.
  EXPECT_EQ(log.entries[0].data, nullptr);
  EXPECT_EQ(log.entries[1].data, samsung);
  EXPECT_EQ(log.entries[3].data, nullptr);
}

TEST(TradeItems, WithEventsOffNothingIsPosted) {
  ItemEventLog<TTradeItem> log;
  TTradeItems items(false);
  items.BeginUpdate();
  items.Add(Item("005930"));
  items.EndUpdate();
  OpenApiEvents().Post<TCheItem>(nullptr, Execution("005930", 71000));
  EXPECT_TRUE(log.entries.empty());
  EXPECT_EQ(items.GetCurrPrice("005930"), 71000);  // the execution still applies
}

TEST(TradeItems, AnExecutionOfAListedStockUpdatesAndAnnouncesIt) {
  TTradeItems items(true);
  TTradeItemPtr samsung = Item("005930");
  items.Add(samsung);
  // The log is created after the stock was added, so the single entry expected below is the update
  // alone.
  ItemEventLog<TTradeItem> log;

  OpenApiEvents().Post<TCheItem>(nullptr, Execution("005930", 71000));
  // The entry is there as soon as Post returns: the execution is handled within the call, not
  // queued for later.
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0].type, TOpenApiEventType::etUpdate);
  EXPECT_EQ(log.entries[0].data, samsung);
  EXPECT_EQ(samsung->CheItem().CurrPrice, 71000);
  // The execution is kept whole in CheItem and also feeds the item's own values, so both ways of
  // reading agree.
  EXPECT_EQ(samsung->CurrPrice(), 71000);
  EXPECT_EQ(samsung->Change(), 1000);
  EXPECT_EQ(samsung->TradeVol(), 123456);
  EXPECT_EQ(samsung->TradeAmt(), 8800000000);
  EXPECT_EQ(samsung->HighPrice(), 72000);
  // Exact comparison of a floating-point time is fine here, as the value is passed along without
  // arithmetic.
  EXPECT_EQ(samsung->CheTime(), 46027.4);
  EXPECT_EQ(items.GetCheItem("005930").Volume, 123456);
}

TEST(TradeItems, AnExecutionOfAnotherStockChangesNothing) {
  TTradeItems items(true);
  TTradeItemPtr samsung = Item("005930");
  items.Add(samsung);
  ItemEventLog<TTradeItem> log;
  OpenApiEvents().Post<TCheItem>(nullptr, Execution("000660", 200000));
  EXPECT_TRUE(log.entries.empty());
  EXPECT_EQ(samsung->CurrPrice(), 0);
  // An execution of an unlisted code does not create an entry for it.
  EXPECT_EQ(items.Count(), 1);
}

TEST(TradeItems, QueriesOfAnAbsentCodeAnswerNeutralValues) {
  TTradeItems items(false);
  items.Add(Item("005930", "삼성전자", TMarketType::mtKosdaq));
  EXPECT_EQ(items.GetItemName("005930"), "삼성전자");
  EXPECT_TRUE(items.IsKosdaq("005930"));
  EXPECT_EQ(items.GetItemName("999999"), "");
  // A price of 0 does not prove that the code is unknown: a listed stock without any execution
  // also reports 0.
  EXPECT_EQ(items.GetCurrPrice("999999"), 0);
  EXPECT_EQ(items.GetStdPrice("999999"), 0);
  EXPECT_EQ(items.GetMarketType("999999"), TMarketType::mtNone);
  EXPECT_FALSE(items.IsKospi("999999"));
  EXPECT_FALSE(items.IsKosdaq("999999"));
  EXPECT_FALSE(items.IsKonex("999999"));
  // An unknown code yields an empty execution record, recognisable by its empty ItemCode.
  EXPECT_EQ(items.GetCheItem("999999").ItemCode, "");
}

TEST(TradeItems, CheckPostUpdateEventSkipsTheUpdateCallback) {
  TTradeItems items(true);
  TTradeItemPtr samsung = Item("005930");
  items.Add(samsung);
  int callbacks = 0;
  items.SetOnUpdatedItem([&](const TTradeItemPtr&, const std::string&) { ++callbacks; });
  ItemEventLog<TTradeItem> log;
  // This call posts the update event without running the callback, whereas Updated does both. Code
  // reacting through the callback must not rely on this path.
  items.CheckPostUpdateEvent(samsung);
  EXPECT_EQ(log.Types(), std::vector<TOpenApiEventType>{TOpenApiEventType::etUpdate});
  EXPECT_EQ(callbacks, 0);
  items.Updated(samsung);
  EXPECT_EQ(callbacks, 1);

  items.SetEventEnabled(false);
  items.CheckPostUpdateEvent(samsung);
  // The two entries come from the first CheckPostUpdateEvent and from Updated; the call after
  // disabling events added none.
  EXPECT_EQ(log.entries.size(), 2u);
}

TEST(TradeItems, AnItemRemovedDuringAnEventStaysAliveForItsSubscribers) {
  TTradeItems items(true);
  items.Add(Item("005930"));
  // The variable's address identifies the subscription and is handed to Unregister again; its
  // value is not used.
  int subscriber = 0;
  int64_t seenPrice = 0;
  OpenApiEvents().Subscribe<broker_test::TOpenApiEvent<TTradeItem>>(
      &subscriber, [&](const broker_test::TOpenApiEvent<TTradeItem>& e) {
        // Clearing the list may post events to this same handler, and the type check keeps those
        // from running it again.
        if (e.EventType() != TOpenApiEventType::etUpdate) return;
        items.Clear();  // the list lets go of the item while the event still carries it
        seenPrice = e.Data()->CurrPrice();
      });
  OpenApiEvents().Post<TCheItem>(nullptr, Execution("005930", 71000));
  // The handler refers to local variables, so it has to leave the shared bus before the test ends.
  OpenApiEvents().Unregister(&subscriber);
  EXPECT_EQ(seenPrice, 71000);
  EXPECT_EQ(items.Count(), 0);
}

TEST(TradeItem, ExRightsNeedsBothPricesAndADifference) {
  struct Case {
    int64_t stdPrice;
    int64_t prevClose;
    bool exRights;
  };
  // A base price of 9000 against a previous close of 10000 means ex-rights. A zero on either side
  // means the price is not known, so the difference says nothing and the answer is false.
  const Case kCases[] = {
      {9000, 10000, true}, {10000, 10000, false}, {9000, 0, false}, {0, 10000, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.stdPrice << "/" << c.prevClose);
    TTradeItem item;
    item.SetStdPrice(c.stdPrice);
    item.SetPrevClosePrice(c.prevClose);
    EXPECT_EQ(item.IsExRights(), c.exRights);
  }
}

TEST(TradeItem, UpdateCheItemWritesTheItemsOwnValues) {
  TTradeItemPtr item = Item("005930", "삼성전자");
  item->SetCurrPrice(71000);
  item->SetULPrice(91000);
  item->SetDLPrice(49000);
  item->SetTradeVol(77);
  TCheItem che;
  // A volume of 5 is set beforehand to show that the update leaves fields the item does not own
  // untouched.
  che.CVolume = 5;
  item->UpdateCheItem(che);
  EXPECT_EQ(che.ItemCode, "005930");
  EXPECT_EQ(che.ItemName, "삼성전자");
  EXPECT_EQ(che.CurrPrice, 71000);
  EXPECT_EQ(che.ULPrice, 91000);
  EXPECT_EQ(che.DLPrice, 49000);
  EXPECT_EQ(che.Volume, 77);
  EXPECT_EQ(che.CVolume, 5);  // not the item's to write

  // Without an argument the same values go into the item's own execution record, which does not
  // yet hold the limits set above.
  item->UpdateCheItem();
  EXPECT_EQ(item->CheItem().ULPrice, 91000);
  EXPECT_EQ(item->ItemCode7(), "A005930");
}

TEST(TradeItems, JsonRoundTripKeepsTheExecutions) {
  TTradeItems items(false);
  TTradeItemPtr samsung = Item("005930", "삼성전자", TMarketType::mtETF);
  // SetCheItem also sets the item's own values: the volume of 123456 is read back through TradeVol
  // after loading.
  samsung->SetCheItem(Execution("005930", 71000));
  samsung->SetCloseCheItem(
      OpenApi::Data::CheItems::TCloseCheItem::Create("005930", 70500, 500, 0.7));
  items.Add(samsung);
  TTradeItems loaded(false);
  loaded.FromJson(items.ToJson());
  ASSERT_EQ(loaded.Count(), 1);
  TTradeItemPtr back = loaded.Find("005930");
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsETF());
  EXPECT_EQ(back->CheItem().TradeAmt, 8800000000);
  // The closing execution is stored apart from the latest one, so 70500 survives beside the 71000
  // of CheItem.
  EXPECT_EQ(back->CloseCheItem().CurrPrice, 70500);
  EXPECT_EQ(back->TradeVol(), 123456);
}

}  // namespace
