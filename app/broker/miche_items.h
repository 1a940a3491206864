#pragma once
// Open (unfilled) orders of the default account (TMicheItems). Each order carries the latest
// execution of its stock, taken from the broker bus (the list is a subscriber from construction to
// destruction); a 250 ms timer of the calling thread's loop recounts the open quantity per stock
// and price for the order-book view. User-interface thread only; without a loop on the thread the
// counts stay empty.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "app/broker/che_items.h"
#include "app/broker/open_api_hashed_list.h"
#include "app/broker/open_api_types.h"
#include "app/broker/trade_items.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "platform/timer.h"

namespace OpenApi::Data::MicheItems {

using CheItems::TCheItem;
using OpenApi::Types::TMoneyType;
using OpenApi::Types::TOrderContractType;
using OpenApi::Types::TOrderType;
using OpenApi::Types::TUserType;
using platform::TDateTime;
using TradeItems::TTradeItem;
using TradeItems::TTradeItems;

class TMicheItem {
 public:
  using TOpenApiEventByRef = void;

  // Seconds a buy order must be open before a trader's automatic cancel may touch it.
  static constexpr int64_t kSafeForCancelSec = 300;

  TMicheItem();  // CreateTime: now

  TDateTime OrderTime() const { return FOrderTime; }
  void SetOrderTime(TDateTime v) { FOrderTime = v; }
  int64_t CheQty() const { return FCheQty; }  // filled quantity
  void SetCheQty(int64_t v) { FCheQty = v; }
  TOrderType OrderType() const { return FOrderType; }
  void SetOrderType(TOrderType v) { FOrderType = v; }
  int64_t MicheQty() const { return FMicheQty; }  // open quantity
  void SetMicheQty(int64_t v) {
    if (v != FMicheQty) FMicheQty = v;
  }
  int OrderNo() const { return FOrderNo; }  // the key
  void SetOrderNo(int v) { FOrderNo = v; }
  const std::string& ItemName() const { return FItemName; }
  void SetItemName(const std::string& v) { FItemName = v; }
  int64_t OrderPrice() const { return FOrderPrice; }
  void SetOrderPrice(int64_t v) { FOrderPrice = v; }
  int64_t OrderQty() const { return FOrderQty; }  // ordered quantity
  void SetOrderQty(int64_t v) { FOrderQty = v; }
  const std::string& ItemCode() const { return FItemCode; }
  void SetItemCode(const std::string& v) { FItemCode = v; }
  const std::string& OrgOrderNo() const { return FOrgOrderNo; }
  void SetOrgOrderNo(const std::string& v) { FOrgOrderNo = v; }
  int64_t ChePrice() const { return FChePrice; }
  void SetChePrice(int64_t v) { FChePrice = v; }
  TOrderContractType OrderContractType() const { return FOrderContractType; }
  void SetOrderContractType(TOrderContractType v) { FOrderContractType = v; }
  TDateTime LocalTimeStamp() const { return FLocalTimeStamp; }
  void SetLocalTimeStamp(TDateTime v) { FLocalTimeStamp = v; }
  int SeqNo() const { return FSeqNo; }
  void SetSeqNo(int v) { FSeqNo = v; }
  bool IsMicheQtyChanged() const { return FIsMicheQtyChanged; }
  void SetIsMicheQtyChanged(bool v) { FIsMicheQtyChanged = v; }
  const TCheItem& CheItem() const { return FCheItem; }  // the latest execution of the stock
  void SetCheItem(const TCheItem& v) { FCheItem = v; }
  TMoneyType MoneyType() const { return FMoneyType; }
  void SetMoneyType(TMoneyType v) { FMoneyType = v; }
  TUserType UserType() const { return FUserType; }
  void SetUserType(TUserType v) { FUserType = v; }
  TDateTime CreateTime() const { return FCreateTime; }
  void SetCreateTime(TDateTime v) { FCreateTime = v; }
  bool IsCanceling() const { return FIsCanceling; }
  void SetIsCanceling(bool v) { FIsCanceling = v; }
  TDateTime TimeStamp() const { return FTimeStamp; }  // of the last event
  void SetTimeStamp(TDateTime v) { FTimeStamp = v; }

  // Whole seconds since CreateTime.
  int64_t ElasedSec() const;
  // "h:nn:ss" from an hour on, "m분ss초" from a minute on, "s초" below, empty at 0 seconds.
  std::string ElasedTimeText() const;
  // A buy order open for at least kSafeForCancelSec.
  bool IsSafeForCancel() const;
  bool IsTraderSafeForCancel() const {
    return IsSafeForCancel() && FUserType == TUserType::utTrader;
  }
  const std::string& ItemNameForDisp() const { return FItemName; }
  std::string Key() const { return std::to_string(FOrderNo); }

  std::string FullUserId;
  std::string AcctNo;

 private:
  friend void to_json(TJsonBaseObject& j, const TMicheItem& v);
  friend void from_json(const TJsonBaseObject& j, TMicheItem& v);

  TDateTime FOrderTime = 0;
  int64_t FCheQty = 0;
  TOrderType FOrderType = TOrderType::otNone;
  int64_t FMicheQty = 0;
  int FOrderNo = 0;
  std::string FItemName;
  int64_t FOrderPrice = 0;
  int64_t FOrderQty = 0;
  std::string FItemCode;
  std::string FOrgOrderNo;
  int64_t FChePrice = 0;
  TOrderContractType FOrderContractType = TOrderContractType::ctLimit;
  TDateTime FLocalTimeStamp = 0;
  int FSeqNo = 0;
  bool FIsMicheQtyChanged = false;
  TCheItem FCheItem;
  TMoneyType FMoneyType = TMoneyType::mCash;
  TUserType FUserType = TUserType::utNone;
  TDateTime FCreateTime = 0;
  bool FIsCanceling = false;
  TDateTime FTimeStamp = 0;
};

using TMicheItemPtr = std::shared_ptr<TMicheItem>;

class TMicheItems : public Module::HashedList::TOpenApiHashedList<TMicheItem> {
 public:
  using TOpenApiEventByRef = void;  // the whole list is posted after a query
  // The trade items of the current broker core (market prices and latest executions), or null.
  using TTradeItemsSource = std::function<const TTradeItems*()>;

  static constexpr int kStatsIntervalMs = 250;

  explicit TMicheItems(bool eventEnabled);
  ~TMicheItems() override;

  void SetTradeItemsSource(TTradeItemsSource source) { FTradeItemsSource = std::move(source); }

  // Open orders of the stock.
  int ItemCodeCount(const std::string& itemCode) const;
  // Open quantity at that stock and price as of the last statistics tick; 0 when none. The ticks
  // run while the list holds orders, and once more after the last one went.
  int64_t HogaPriceMicheCount(const std::string& itemCode, int64_t price) const;
  // Open quantity x price over all (buy, sell) orders; a market order is valued at the stock's
  // current price among the trade items (0 without them).
  int64_t TotalMicheAmtCalc() const;
  int64_t TotalBuyMicheAmtCalc() const;
  int64_t TotalSellMicheAmtCalc() const;

  // Every open order of the stock takes the execution.
  void OnCheItem(const Events::TOpenApiEvent<TCheItem>& event);
  // Every open order of the trade item's stock takes its latest execution.
  void OnTradeItemEvent(const Events::TOpenApiEvent<TTradeItem>& event);

 protected:
  std::string Key(const TMicheItem& item) const override { return item.Key(); }
  // Stamps the item, posts, and for etAdd then gives the new order its stock's latest execution.
  void PostItemEvent(Events::TOpenApiEventType eventType, const ItemPtr& item) override;
  // Wakes the statistics ticks.
  void DoAddItem(const ItemPtr& item, const std::string& key) override;

 private:
  static std::string StatsKey(const std::string& itemCode, int64_t price);
  void UpdateStats();
  int64_t AmtCalc(bool (*counts)(TOrderType)) const;
  const TTradeItems* TradeItemsNow() const {
    return FTradeItemsSource ? FTradeItemsSource() : nullptr;
  }

  TTradeItemsSource FTradeItemsSource;
  std::unordered_map<std::string, int64_t> FHogaStatsDic;  // "code|price|" -> open quantity
  platform::Timer FStatsTimer;                             // stops before the dictionary goes
  Events::TOpenApiEventSubscriptions FOpenApiSubscriptions{this};  // last
};

using TMicheItemsPtr = std::shared_ptr<TMicheItems>;

void to_json(TJsonBaseObject& j, const TMicheItem& v);
void from_json(const TJsonBaseObject& j, TMicheItem& v);

}  // namespace OpenApi::Data::MicheItems
