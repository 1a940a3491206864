/*
 * Tracks open orders, their age and their value. Adding an order turns on a timer whose ticks
 * rebuild the open quantity per stock and price, and an empty result turns it off again.
 * Executions come in along two event paths, directly and inside a trade item, and both end in
 * SetCheItem. The order amounts are calculated on demand, not by the ticks.
 */
#include "app/broker/miche_items.h"

#include "app/broker/open_api_json.h"
#include "platform/format.h"

namespace OpenApi::Data::MicheItems {

constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kSecondsPerHour = 3600;

// ----- TMicheItem -----

TMicheItem::TMicheItem() : FCreateTime(platform::Now()) {}

int64_t TMicheItem::ElasedSec() const {
  return platform::SecondsBetween(platform::Now(), FCreateTime);
}

std::string TMicheItem::ElasedTimeText() const {
  const int64_t s = ElasedSec();
  if (s >= kSecondsPerHour) {
    // 3725 seconds give "1:02:05": one hour, then 125 seconds left, which are 2 minutes and 5
    // seconds.
    return platform::Format("%d:%.2d:%.2d", s / kSecondsPerHour,
                            s % kSecondsPerHour / kSecondsPerMinute, s % kSecondsPerMinute);
  }
  if (s >= kSecondsPerMinute) {
    // 125 seconds give "2분05초".
    return platform::Format("%d분%.2d초", s / kSecondsPerMinute, s % kSecondsPerMinute);
  }
  if (s > 0) return platform::Format("%d초", s);
  return {};
}

bool TMicheItem::IsSafeForCancel() const {
  // Exactly 300 seconds is enough; a sell order does not qualify at any age.
  return FOrderType == TOrderType::otBuy && ElasedSec() >= kSafeForCancelSec;
}

// ----- TMicheItems -----

TMicheItems::TMicheItems(bool eventEnabled) : TOpenApiHashedList(eventEnabled) {
  // Interval and handler are prepared here; DoAddItem switches the ticks on when an order arrives.
  FStatsTimer.SetInterval(kStatsIntervalMs);
  FStatsTimer.SetOnTimer([this] { UpdateStats(); });
  FOpenApiSubscriptions.Register(this, &TMicheItems::OnCheItem, &TMicheItems::OnTradeItemEvent);
}

// The timer's handler captures this, so the ticks end before the members are taken down.
TMicheItems::~TMicheItems() { FStatsTimer.SetEnabled(false); }

std::string TMicheItems::StatsKey(const std::string& itemCode, int64_t price) {
  return platform::Format("%s|%d|", itemCode, price);
}

void TMicheItems::UpdateStats() {
  // Rebuilding from nothing means that filled or removed orders need no subtraction: they are
  // simply absent from the next count. Between ticks the old figures remain.
  FHogaStatsDic.clear();
  for (const ItemPtr& item : List()) {
    // A new key starts at 0. Two orders of one stock at the same price with 3 and 5 open give 8,
    // whether they buy or sell.
    FHogaStatsDic[StatsKey(item->ItemCode(), item->OrderPrice())] += item->MicheQty();
  }
  // Without orders the statistics stay empty: the ticks rest until one comes.
  if (FHogaStatsDic.empty()) FStatsTimer.SetEnabled(false);
}

void TMicheItems::DoAddItem(const ItemPtr& item, const std::string& key) {
  TOpenApiHashedList::DoAddItem(item, key);
  // Comes after the base call, so the list already holds the order when a tick counts it.
  FStatsTimer.SetEnabled(true);
}

int TMicheItems::ItemCodeCount(const std::string& itemCode) const {
  int count = 0;
  for (const ItemPtr& item : List()) {
    if (item->ItemCode() == itemCode) ++count;
  }
  return count;
}

int64_t TMicheItems::HogaPriceMicheCount(const std::string& itemCode, int64_t price) const {
  // Uses find, as the index operator would add an entry for each price asked about and is not
  // allowed in a const method.
  auto it = FHogaStatsDic.find(StatsKey(itemCode, price));
  return it == FHogaStatsDic.end() ? 0 : it->second;
}

// The filter is a plain function pointer, so the lambdas passed in cannot capture anything.
int64_t TMicheItems::AmtCalc(bool (*counts)(TOrderType)) const {
  const TTradeItems* tradeItems = TradeItemsNow();
  int64_t sum = 0;
  for (const ItemPtr& item : List()) {
    if (!counts(item->OrderType())) continue;
    int64_t price = item->OrderPrice();
    if (item->OrderContractType() == TOrderContractType::ctMarket) {
      // Ten open at a market order with a current price of 500 count as 5000; a limit order of ten
      // at 480 counts as 4800.
      price = tradeItems ? tradeItems->GetCurrPrice(item->ItemCode()) : 0;
    }
    sum += item->MicheQty() * price;
  }
  return sum;
}

int64_t TMicheItems::TotalMicheAmtCalc() const {
  return AmtCalc([](TOrderType) { return true; });
}

int64_t TMicheItems::TotalBuyMicheAmtCalc() const {
  return AmtCalc([](TOrderType t) { return t == TOrderType::otBuy; });
}

int64_t TMicheItems::TotalSellMicheAmtCalc() const {
  return AmtCalc([](TOrderType t) { return t == TOrderType::otSell; });
}

void TMicheItems::OnCheItem(const Events::TOpenApiEvent<TCheItem>& event) {
  const TCheItem& che = event.Data();
  for (const ItemPtr& item : List()) {
    if (item->ItemCode() == che.ItemCode) item->SetCheItem(che);
  }
}

void TMicheItems::OnTradeItemEvent(const Events::TOpenApiEvent<TTradeItem>& event) {
  const TradeItems::TTradeItemPtr& tradeItem = event.Data();
  // This event carries a pointer, unlike the one in OnCheItem, so it is checked before use.
  if (!tradeItem) return;
  for (const ItemPtr& item : List()) {
    if (item->ItemCode() == tradeItem->Code()) item->SetCheItem(tradeItem->CheItem());
  }
}

void TMicheItems::PostItemEvent(Events::TOpenApiEventType eventType, const ItemPtr& item) {
  if (item) item->SetTimeStamp(platform::Now());
  TOpenApiHashedList::PostItemEvent(eventType, item);
  if (eventType != Events::TOpenApiEventType::etAdd || !item) return;
  if (const TTradeItems* tradeItems = TradeItemsNow()) {
    // This follows the post, so a subscriber to etAdd must not rely on CheItem being filled yet.
    item->SetCheItem(tradeItems->GetCheItem(item->ItemCode()));
  }
}

// FCreateTime is part of the form, so an order read back keeps its age and does not start again
// from the time set by the constructor.
OPENAPI_JSON_DEFINE(TMicheItem, FOrderTime, FCheQty, FOrderType, FMicheQty, FOrderNo, FItemName,
                    FOrderPrice, FOrderQty, FItemCode, FOrgOrderNo, FChePrice, FOrderContractType,
                    FLocalTimeStamp, FSeqNo, FIsMicheQtyChanged, FCheItem, FMoneyType, FUserType,
                    FCreateTime, FIsCanceling, FTimeStamp, FullUserId, AcctNo)

}  // namespace OpenApi::Data::MicheItems
