/*
 * Checks the list of today's orders: which events it posts, how orders missing from the latest
 * answer are swept out, the amounts and texts derived from one order, and the JSON round trip. An
 * order is looked up by its number as text. A refresh needs three steps in sequence: clear all
 * stamps, stamp the orders received, then remove those left unstamped. The key of the daily
 * summary item is checked at the end.
 */
#include "app/broker/today_order_items.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/broker/tests/broker_test_support.h"
#include "app/broker/today_summary_items.h"
#include "platform/date_time.h"

namespace {

using namespace OpenApi::Data::TodayOrderItems;
using broker_test::ItemEventLog;
using broker_test::TOpenApiEventType;

TTodayOrderItemPtr Order(int orderNo) {
  auto o = std::make_shared<TTodayOrderItem>();
  o->order_no = orderNo;
  return o;
}

TEST(TodayOrderItems, AdditionsAndDeletionsAreSilentUntilABackEndTurnsThemOn) {
  ItemEventLog<TTodayOrderItem> log;
  // The flag enables events, yet additions and deletions stay silent until SetDisableEvent(false);
  // updates and the two bracket events are posted regardless.
  TTodayOrderItems orders(true);
  orders.BeginUpdate();
  TTodayOrderItemPtr first = Order(1);
  orders.Add(first);
  orders.Updated(first);
  orders.Remove(first);
  orders.EndUpdate();
  EXPECT_EQ(log.Types(), (std::vector<TOpenApiEventType>{TOpenApiEventType::etBeginUpdate,
                                                         TOpenApiEventType::etUpdate,
                                                         TOpenApiEventType::etEndUpdate}));
  EXPECT_EQ(orders.Count(), 0);

  log.entries.clear();
  orders.SetDisableEvent(false);
  TTodayOrderItemPtr second = Order(2);
  orders.Add(second);
  orders.Remove(second);
  EXPECT_EQ(log.Types(), (std::vector<TOpenApiEventType>{TOpenApiEventType::etAdd,
                                                         TOpenApiEventType::etDelete}));
  // The event carries the very object that was added, not a copy.
  EXPECT_EQ(log.entries[0].data, second);
}

TEST(TodayOrderItems, MarkAndSweepKeepsOnlyTheOrdersOfTheLastAnswer) {
  TTodayOrderItems orders(false);
  for (int no : {1, 2, 3}) {
    TTodayOrderItemPtr o = Order(no);
    // All three start with an old stamp, so the sweep below would keep order 2 if ClearTimeStamps
    // did not reset it.
    o->SetTimeStamp(46027.5);
    orders.Add(o);
  }
  orders.ClearTimeStamps();
  orders.Find("1")->SetTimeStamp(46027.6);
  orders.Find("3")->SetTimeStamp(46027.6);
  orders.ClearItemsByTimeStamp();
  ASSERT_EQ(orders.Count(), 2);
  EXPECT_EQ(orders.Items(0)->order_no, 1);
  EXPECT_EQ(orders.Items(1)->order_no, 3);

  // With nothing stamped after the reset, as after an answer without orders, the sweep empties the
  // list.
  orders.ClearTimeStamps();
  orders.ClearItemsByTimeStamp();
  EXPECT_EQ(orders.Count(), 0);
}

TEST(TodayOrderItem, AmountsAreSixtyFourBitProducts) {
  TTodayOrderItem o;
  o.contract_cnt = 1000;
  o.contract_price = 2500000;
  o.non_contract_cnt = 3000;
  o.order_price = 2500000;
  // 1000 * 2500000 is 2500000000, above the 32-bit signed limit of 2147483647, so a factor must be
  // widened before multiplying, not the product afterwards.
  EXPECT_EQ(o.TotalCheAmt(), int64_t{2500000000});
  EXPECT_EQ(o.TotalMicheAmt(), int64_t{7500000000});
}

TEST(TodayOrderItem, OriginalOrderNumberTextOnlyWhenThereIsOne) {
  TTodayOrderItem o;
  EXPECT_EQ(o.OrgOrderNoText(), "");
  // A negative original number counts as none, the same as the default.
  o.org_order_no = -3;
  EXPECT_EQ(o.OrgOrderNoText(), "");
  o.org_order_no = 4711;
  EXPECT_EQ(o.OrgOrderNoText(), "4711");
  o.order_no = 4712;
  // The key comes from the order's own number, never from the original order's 4711.
  EXPECT_EQ(o.Key(), "4712");
}

TEST(TodayOrderItems, JsonRoundTripKeepsTheBrokersFields) {
  TTodayOrderItems orders(false);
  TTodayOrderItemPtr o = Order(7);
  o->jong_code = "A005930";
  o->contract_cnt = 3;
  o->OrderType = OpenApi::Types::TOrderType::otBuy;
  orders.Add(o);
  TTodayOrderItems loaded(false);
  loaded.FromJson(orders.ToJson());
  ASSERT_EQ(loaded.Count(), 1);
  EXPECT_EQ(loaded.Items(0)->jong_code, "A005930");
  EXPECT_EQ(loaded.Items(0)->contract_cnt, 3);
  EXPECT_EQ(loaded.Items(0)->OrderType, OpenApi::Types::TOrderType::otBuy);
}

TEST(TodaySummaryItem, KeyIsTheTradeDate) {
  OpenApi::Data::TodaySummaryItems::TTodaySummaryItem item;
  item.TradeDate = platform::EncodeDate(2026, 1, 5);
  EXPECT_EQ(item.Key(), "20260105");
  EXPECT_EQ(item.TradeSummary.PLChange, 0);
}

}  // namespace
