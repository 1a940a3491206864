/*
 * Keeps the listed stocks current from executions and answers lookups by item code. An execution
 * event reaches OnCheItem, which finds the stock, copies the record into it through SetCheItem and
 * then announces the update. The lookups go through Find and return copies, so a caller's result
 * does not follow later executions.
 */
#include "app/broker/trade_items.h"

#include "app/broker/open_api_json.h"

namespace OpenApi::Data::TradeItems {

// The item's own name, code and upper and lower limits stay untouched, although the stored record
// keeps its own. UpdateCheItem is the way back and writes those four as well.
void TTradeItem::SetCheItem(const TCheItem& value) {
  FCheItem = value;
  FCurrPrice = value.CurrPrice;
  FStdPrice = value.StdPrice;
  FChange = value.Change;
  FChangeRate = value.ChangeRate;
  FOpenPrice = value.OpenPrice;
  FHighPrice = value.HighPrice;
  FLowPrice = value.LowPrice;
  FTradeVol = value.Volume;
  FTradeAmt = value.TradeAmt;
  FCheTime = value.CheTime;
}

void TTradeItem::UpdateCheItem(TCheItem& cheItem) const {
  cheItem.ItemCode = FCode;
  cheItem.ItemName = FName;
  cheItem.CurrPrice = FCurrPrice;
  cheItem.StdPrice = FStdPrice;
  cheItem.CheTime = FCheTime;
  cheItem.Change = FChange;
  cheItem.ChangeRate = FChangeRate;
  cheItem.OpenPrice = FOpenPrice;
  cheItem.HighPrice = FHighPrice;
  cheItem.LowPrice = FLowPrice;
  cheItem.ULPrice = FULPrice;
  cheItem.DLPrice = FDLPrice;
  cheItem.Volume = FTradeVol;
  cheItem.TradeAmt = FTradeAmt;
}

TTradeItems::TTradeItems(bool eventEnabled) : TOpenApiHashedList(eventEnabled) {
  // The subscription holder is a member, so on destruction it goes before the base list that the
  // handler searches.
  FOpenApiSubscriptions.Register(this, &TTradeItems::OnCheItem);
}

TTradeItems::~TTradeItems() = default;

TCheItem TTradeItems::GetCheItem(const std::string& itemCode) const {
  TTradeItemPtr item = Find(itemCode);
  return item ? item->CheItem() : TCheItem{};
}

int64_t TTradeItems::GetCurrPrice(const std::string& itemCode) const {
  TTradeItemPtr item = Find(itemCode);
  return item ? item->CurrPrice() : 0;
}

int64_t TTradeItems::GetStdPrice(const std::string& itemCode) const {
  TTradeItemPtr item = Find(itemCode);
  return item ? item->StdPrice() : 0;
}

std::string TTradeItems::GetItemName(const std::string& itemCode) const {
  TTradeItemPtr item = Find(itemCode);
  return item ? item->Name() : std::string();
}

TMarketType TTradeItems::GetMarketType(const std::string& itemCode) const {
  TTradeItemPtr item = Find(itemCode);
  return item ? item->MarketType() : TMarketType::mtNone;
}

// An unlisted code gives mtNone and an ETF gives mtETF, so both answer false here and in the two
// tests below.
bool TTradeItems::IsKospi(const std::string& itemCode) const {
  return GetMarketType(itemCode) == TMarketType::mtKospi;
}

bool TTradeItems::IsKosdaq(const std::string& itemCode) const {
  return GetMarketType(itemCode) == TMarketType::mtKosdaq;
}

bool TTradeItems::IsKonex(const std::string& itemCode) const {
  return GetMarketType(itemCode) == TMarketType::mtKonex;
}

void TTradeItems::OnCheItem(const Events::TOpenApiEvent<TCheItem>& event) {
  TTradeItemPtr item = Find(event.Data().ItemCode);
  if (!item) return;
  item->SetCheItem(event.Data());
  // Announced last, so that subscribers reading the item already see the new values.
  Updated(item);
}

OPENAPI_JSON_DEFINE(TTradeItem, FName, FCode, FMedoHoga, FMesuHoga, FCurrPrice, FMarketType,
                    FPrevClosePrice, FStdPrice, FULPrice, FChange, FDLPrice, FOpenPrice,
                    FIsPreferredStock, FIsIssuesForAdminstration, FIsSuspended, FCodeStd, FTradeAmt,
                    FTradeVol, FChangeRate, FChRate, FLowPrice, FHighPrice, FCheTime, FIsCheFromTR,
                    FCheItem, FCloseCheItem)

}  // namespace OpenApi::Data::TradeItems
