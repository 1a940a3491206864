/*
 * Drives lists of open orders on a virtual clock and checks their ages, amounts, per-price
 * statistics and market data. Orders reach a list through Add and then take prices from two
 * directions: executions posted on the event bus and updates announced by the trade items. Market
 * orders have no price of their own, so amounts need a trade item source to be set first. The
 * per-price quantities are a snapshot renewed by a timer, which is why those tests must advance
 * the loop before they see a change.
 */
#include "app/broker/miche_items.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/broker/tests/broker_test_support.h"
#include "testing/virtual_loop.h"

namespace {

using namespace OpenApi::Data::MicheItems;
using namespace std::chrono_literals;
using broker_test::ItemEventLog;
using broker_test::OpenApiEvents;
using broker_test::TOpenApiEventType;

// The open quantity starts equal to the ordered one, so the order is wholly unfilled. A market
// order passes 0 as its price.
TMicheItemPtr Order(int orderNo, std::string code, TOrderType type, int64_t price, int64_t qty,
                    TOrderContractType contract = TOrderContractType::ctLimit) {
  auto o = std::make_shared<TMicheItem>();
  o->SetOrderNo(orderNo);
  o->SetItemCode(std::move(code));
  o->SetOrderType(type);
  o->SetOrderPrice(price);
  o->SetOrderQty(qty);
  o->SetMicheQty(qty);
  o->SetOrderContractType(contract);
  return o;
}

TCheItem ExecutionAt(std::string code, int64_t price) {
  TCheItem che;
  che.ItemCode = std::move(code);
  che.CurrPrice = price;
  return che;
}

// A loop on the virtual clock (the statistics timer and CreateTime run on it) and trade items to
// value market orders with.
class MicheItemsTest : public testing::Test {
 protected:
  MicheItemsTest() {
    // Starts the clock away from zero, before anything is created that takes its time from it.
    loop_.Advance(9h);
    auto samsung = std::make_shared<TTradeItem>();
    samsung->SetCode("005930");
    // 71000 becomes the current price at which market orders of this stock are valued.
    samsung->SetCheItem(ExecutionAt("005930", 71000));
    trade_items_.Add(samsung);
  }

  // Declared before the trade items, so the loop is built first and outlives them.
  tavu_testing::VirtualLoop loop_;
  TTradeItems trade_items_{true};
};

TEST_F(MicheItemsTest, ElapsedTimeText) {
  struct Case {
    int seconds;
    const char* text;
  };
  // Zero seconds gives no text at all. Minutes and seconds are padded to two digits once a larger
  // unit stands before them: 3725 = 3600 + 2 * 60 + 5 becomes 1:02:05.
  const Case kCases[] = {{0, ""},           {9, "9초"},        {59, "59초"},
                         {60, "1분00초"},   {125, "2분05초"},  {3599, "59분59초"},
                         {3600, "1:00:00"}, {3725, "1:02:05"}, {36061, "10:01:01"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.seconds);
    // A fresh order in each round starts its age at the present clock, so earlier advances do not
    // add up.
    TMicheItem order;
    loop_.Advance(std::chrono::seconds(c.seconds));
    EXPECT_EQ(order.ElasedSec(), c.seconds);
    EXPECT_EQ(order.ElasedTimeText(), c.text);
  }
}

TEST_F(MicheItemsTest, OnlyBuyOrdersOfFiveMinutesAreSafeToCancel) {
  TMicheItemPtr buy = Order(1, "005930", TOrderType::otBuy, 70000, 1);
  TMicheItemPtr sell = Order(2, "005930", TOrderType::otSell, 72000, 1);
  buy->SetUserType(TUserType::utTrader);
  // One second short of the limit. The limit itself counts as reached, so 299 + 1 = 300 seconds is
  // enough.
  loop_.Advance(299s);
  EXPECT_FALSE(buy->IsSafeForCancel());
  loop_.Advance(1s);
  EXPECT_TRUE(buy->IsSafeForCancel());
  EXPECT_TRUE(buy->IsTraderSafeForCancel());
  EXPECT_FALSE(sell->IsSafeForCancel());
  // The order is still old enough, but the trader variant also depends on the user type.
  buy->SetUserType(TUserType::utFollower);
  EXPECT_FALSE(buy->IsTraderSafeForCancel());
}

TEST_F(MicheItemsTest, OpenQuantityPerPriceIsRecountedEvery250Ms) {
  TMicheItems orders(true);
  orders.Add(Order(1, "005930", TOrderType::otBuy, 70000, 3));
  orders.Add(Order(2, "005930", TOrderType::otBuy, 70000, 4));
  orders.Add(Order(3, "005930", TOrderType::otSell, 72000, 5));
  EXPECT_EQ(orders.HogaPriceMicheCount("005930", 70000), 0);  // no tick yet

  loop_.Advance(249ms);
  EXPECT_EQ(orders.HogaPriceMicheCount("005930", 70000), 0);
  loop_.Advance(1ms);
  // The figure is open shares, not orders: 3 + 4 = 7 at 70000.
  EXPECT_EQ(orders.HogaPriceMicheCount("005930", 70000), 7);
  EXPECT_EQ(orders.HogaPriceMicheCount("005930", 72000), 5);
  EXPECT_EQ(orders.HogaPriceMicheCount("005930", 71000), 0);
  EXPECT_EQ(orders.HogaPriceMicheCount("000660", 70000), 0);

  // The key is passed as text. Neither the removal nor the changed quantity below touches the
  // snapshot that was already counted.
  orders.Remove(std::string("2"));
  orders.Find("3")->SetMicheQty(1);
  EXPECT_EQ(orders.HogaPriceMicheCount("005930", 70000), 7);  // until the next tick
  loop_.Advance(250ms);
  EXPECT_EQ(orders.HogaPriceMicheCount("005930", 70000), 3);
  EXPECT_EQ(orders.HogaPriceMicheCount("005930", 72000), 1);

  orders.Clear();
  loop_.Advance(250ms);
  EXPECT_EQ(orders.HogaPriceMicheCount("005930", 70000), 0);

  // Without orders the ticks rest; the next order wakes them.
  const auto idle = loop_.Loop().NextDeadline();
  // The deadline was noted after the tick that found the list empty. If ticks went on, a full
  // second would have moved it.
  loop_.Advance(1s);
  EXPECT_EQ(loop_.Loop().NextDeadline(), idle);
  orders.Add(Order(4, "005930", TOrderType::otBuy, 71000, 2));
  loop_.Advance(250ms);
  EXPECT_EQ(orders.HogaPriceMicheCount("005930", 71000), 2);
}

TEST_F(MicheItemsTest, TheStatisticsTimerStopsWithTheList) {
  // Noted before the list exists, as the mark to return to once the list and its timer are gone.
  const auto idle = loop_.Loop().NextDeadline();
  auto orders = std::make_unique<TMicheItems>(false);
  orders->Add(Order(1, "005930", TOrderType::otBuy, 70000, 3));
  EXPECT_NE(loop_.Loop().NextDeadline(), idle);  // its tick waits on the loop
  orders.reset();
  // A tick of a destroyed list would touch freed memory: none is left to run.
  EXPECT_EQ(loop_.Loop().NextDeadline(), idle);
  loop_.Advance(1s);
}

TEST_F(MicheItemsTest, AmountsValueMarketOrdersAtTheCurrentPrice) {
  TMicheItems orders(false);
  orders.Add(Order(1, "005930", TOrderType::otBuy, 70000, 3));
  // Worth 2 * 71000 = 142000 once trade items are known, and 0 before that.
  orders.Add(Order(2, "005930", TOrderType::otBuy, 0, 2, TOrderContractType::ctMarket));
  orders.Add(Order(3, "005930", TOrderType::otSell, 72000, 5));
  // A cancel order belongs to neither the buy nor the sell total, yet it counts in the overall
  // amount with 9 * 72000 = 648000 and in the number of orders of the stock.
  orders.Add(Order(4, "005930", TOrderType::otCancel, 72000, 9));

  // Without trade items a market order is worth nothing yet.
  EXPECT_EQ(orders.TotalBuyMicheAmtCalc(), 210000);

  orders.SetTradeItemsSource([this] { return &trade_items_; });
  EXPECT_EQ(orders.TotalBuyMicheAmtCalc(), 210000 + 142000);
  EXPECT_EQ(orders.TotalSellMicheAmtCalc(), 360000);
  EXPECT_EQ(orders.TotalMicheAmtCalc(), 210000 + 142000 + 360000 + 648000);
  EXPECT_EQ(orders.ItemCodeCount("005930"), 4);
  EXPECT_EQ(orders.ItemCodeCount("000660"), 0);
}

TEST_F(MicheItemsTest, OrdersTakeTheExecutionsOfTheirStock) {
  TMicheItems orders(false);
  TMicheItemPtr samsung = Order(1, "005930", TOrderType::otBuy, 70000, 3);
  TMicheItemPtr hynix = Order(2, "000660", TOrderType::otBuy, 200000, 1);
  orders.Add(samsung);
  orders.Add(hynix);

  OpenApiEvents().Post<TCheItem>(nullptr, ExecutionAt("005930", 70500));
  // The trade items handle the same execution and announce their update, which the orders
  // follow too.
  EXPECT_EQ(samsung->CheItem().CurrPrice, 70500);
  EXPECT_EQ(hynix->CheItem().CurrPrice, 0);

  // No execution is posted this time. The price is set on the trade item and reaches the order
  // through the announced update alone.
  trade_items_.Find("005930")->SetCheItem(ExecutionAt("005930", 69000));
  trade_items_.Updated(trade_items_.Find("005930"));
  EXPECT_EQ(samsung->CheItem().CurrPrice, 69000);

  // A bracket carries no trade item.
  trade_items_.BeginUpdate();
  trade_items_.EndUpdate();
  EXPECT_EQ(samsung->CheItem().CurrPrice, 69000);
}

// Add announces the order first and hands it the stock's last execution afterwards, so a
// subscriber to the add event must not expect a price yet.
TEST_F(MicheItemsTest, ANewOrderIsAnnouncedStampedAndThenGivenItsStocksExecution) {
  TMicheItems orders(true);
  orders.SetTradeItemsSource([this] { return &trade_items_; });
  int subscriber = 0;
  // Starts at -1 so that an event that never came differs from one that saw the price 0.
  int64_t priceSeenAtAdd = -1;
  OpenApiEvents().Subscribe<broker_test::TOpenApiEvent<TMicheItem>>(
      &subscriber, [&](const broker_test::TOpenApiEvent<TMicheItem>& e) {
        if (e.EventType() == TOpenApiEventType::etAdd)
          priceSeenAtAdd = e.Data()->CheItem().CurrPrice;
      });
  TMicheItemPtr order = Order(1, "005930", TOrderType::otBuy, 70000, 3);
  orders.Add(order);
  // The handler refers to local variables and is registered under the address of one, so it must
  // leave the bus before they go.
  OpenApiEvents().Unregister(&subscriber);

  EXPECT_EQ(priceSeenAtAdd, 0);
  EXPECT_EQ(order->CheItem().CurrPrice, 71000);
  EXPECT_EQ(order->TimeStamp(), platform::Now());
}

// The source is set as in the test before, so the missing price comes from the events being off
// and not from a missing trade item.
TEST_F(MicheItemsTest, WithEventsOffAnOrderIsNeitherStampedNorGivenAnExecution) {
  TMicheItems orders(false);
  orders.SetTradeItemsSource([this] { return &trade_items_; });
  ItemEventLog<TMicheItem> log;
  TMicheItemPtr order = Order(1, "005930", TOrderType::otBuy, 70000, 3);
  orders.Add(order);
  EXPECT_TRUE(log.entries.empty());
  EXPECT_EQ(order->TimeStamp(), 0);
  EXPECT_EQ(order->CheItem().CurrPrice, 0);
}

TEST_F(MicheItemsTest, KeysAreOrderNumbersAndJsonRoundTrips) {
  TMicheItems orders(false);
  TMicheItemPtr order = Order(4711, "005930", TOrderType::otSell, 72000, 5);
  order->SetOrgOrderNo("4700");
  order->FullUserId = "kim@quorel";
  orders.Add(order);
  // The number 4711 is looked up as its decimal text.
  EXPECT_EQ(orders.Find("4711"), order);

  TMicheItems loaded(false);
  loaded.FromJson(orders.ToJson());
  TMicheItemPtr back = loaded.Find("4711");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->OrderType(), TOrderType::otSell);
  EXPECT_EQ(back->OrgOrderNo(), "4700");
  EXPECT_EQ(back->FullUserId, "kim@quorel");
  EXPECT_EQ(back->CreateTime(), order->CreateTime());
}

}  // namespace
