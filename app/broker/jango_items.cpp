/*
 * Keeps the positions of an account valued at the latest price. An execution enters through
 * OnCheItem, which copies prices into each matching position, recalculates it, announces it and
 * finally rebuilds the list totals. Lookups go through one key built from stock code, money type
 * and loan date, while the per-stock counts and sums walk the whole list. Amounts are integers;
 * only rates and ratios are floating point.
 */
#include "app/broker/jango_items.h"

#include "app/broker/open_api_json.h"
#include "platform/format.h"

namespace OpenApi::Data::JangoItems {

// ----- TJangoItem -----

void TJangoItem::SetTotalQty(int64_t value) {
  if (value == FTotalQty) {
    // The flag describes the latest call only: setting 10 twice leaves it false after the second
    // call.
    FIsTotalQtyChanged = false;
    return;
  }
  FIsTotalQtyChanged = true;
  FTotalQty = value;
  if (value > FMaxTotalQty) FMaxTotalQty = value;
  // The first quantity other than 0 counts as the amount bought. Going from 0 to 100 and then to
  // 40 leaves both the bought and the highest quantity at 100, so MaxTotalQtyRatio gives 0.4.
  if (FTotalBuyQty == 0) FTotalBuyQty = value;
}

void TJangoItem::SetMedoQty(int64_t value) {
  if (value == FMedoQty) {
    FIsMedoQtyChanged = false;
    return;
  }
  FMedoQty = value;
  FIsMedoQtyChanged = true;
}

double TJangoItem::MaxTotalQtyRatio() const {
  if (FMaxTotalQty <= 0) return 0;
  return static_cast<double>(FTotalQty) / static_cast<double>(FMaxTotalQty);
}

double TJangoItem::TotalQtyRatioCalc() const {
  if (FTotalBuyQty <= 0) return 0;
  // Uses bought minus sold, not the reported total: 100 bought and 30 sold give 0.7.
  return static_cast<double>(TotalQtyCalc()) / static_cast<double>(FTotalBuyQty);
}

std::string TJangoItem::Key() const {
  return TJangoItems::KeyForJango(ItemCode, MoneyType, LoanDate);
}

std::string TJangoItem::ItemNameForDisp() const {
  // Looks at the money type alone, whereas IsCredit also asks for a loan date.
  if (MoneyType != TMoneyType::mCredit || ItemName.starts_with("*")) return ItemName;
  return "*" + ItemName;
}

void TJangoItem::ApplyCheItem(const TCheItem& cheItem) {
  // Only the price fields change here; EvalAmt and the profit keep their old values until
  // ProcessRealtimeData runs.
  if (cheItem.ItemCode != ItemCode || cheItem.CurrPrice <= 0) return;
  CurrPrice = cheItem.CurrPrice;
  Change = cheItem.Change;
  ChangeRate = cheItem.ChangeRate;
}

void TJangoItem::ProcessRealtimeData() {
  // The order matters, as each line uses the result before it. Ten shares at 5500 bought for 50000
  // give an evaluation of 55000, a profit of 5000 and a rate of 10 percent. Fees and taxes are not
  // deducted.
  EvalAmt = CurrPrice * TotalQty();
  PLChange = EvalAmt - MesuAmt;
  PLRate = MesuAmt > 0 ? static_cast<double>(PLChange) / static_cast<double>(MesuAmt) * 100 : 0;
}

int64_t TJangoItem::TaxAndFeeAmtCalc() const {
  const int64_t sum = TaxAmt + FeeAmt;
  // The separate tax and fee win when their sum is not 0: 30 and 20 give 50, whatever TaxAndFeeAmt
  // holds. The combined figure is the fallback.
  return sum == 0 ? TaxAndFeeAmt : sum;
}

// ----- TJangoItems -----

TJangoItems::TJangoItems(bool eventEnabled) : TOpenApiHashedList(eventEnabled) {
  // The handler is bound to this object, so the subscription must not outlive it.
  FOpenApiSubscriptions.Register(this, &TJangoItems::OnCheItem);
}

// Members are destroyed in reverse order of declaration, so the subscriptions, declared last, go
// first, while the totals and the list they feed still exist.
TJangoItems::~TJangoItems() = default;

std::string TJangoItems::KeyForJango(const std::string& itemCode, TMoneyType moneyType,
                                     TDateTime loanDate) {
  // The loan date keeps two loans on the same stock apart. The three fields must be set before a
  // position is added, since its key is built from them.
  return platform::Format("%s|%d|%f", itemCode, static_cast<int>(moneyType), loanDate);
}

TJangoItemPtr TJangoItems::FindEx(const std::string& itemCode, TMoneyType moneyType,
                                  TDateTime loanDate) const {
  return Find(KeyForJango(itemCode, moneyType, loanDate));
}

TJangoItemPtr TJangoItems::FindCash(const std::string& itemCode) const {
  // A cash position is found only when its own LoanDate is 0, because the date is part of the key.
  return FindEx(itemCode, TMoneyType::mCash, 0);
}

int64_t TJangoItems::GetTotalCashQty(const std::string& itemCode) const {
  TJangoItemPtr item = FindCash(itemCode);
  return item ? item->TotalQty() : 0;
}

int64_t TJangoItems::JangoAvailQty(const std::string& itemCode) const {
  TJangoItemPtr item = FindCash(itemCode);
  return item ? item->MedoQty() : 0;
}

int64_t TJangoItems::GetUnitPrice(const std::string& itemCode, TMoneyType moneyType,
                                  TDateTime loanDate) const {
  TJangoItemPtr item = FindEx(itemCode, moneyType, loanDate);
  return item ? item->MesuPrice : 0;
}

int64_t TJangoItems::GetSellAvailQty(const std::string& itemCode, TMoneyType moneyType,
                                     TDateTime loanDate) const {
  TJangoItemPtr item = FindEx(itemCode, moneyType, loanDate);
  return item ? item->MedoQty() : 0;
}

int TJangoItems::JangoItemCount(const std::string& itemCode) const {
  int count = 0;
  for (const ItemPtr& item : List()) {
    if (item->ItemCode == itemCode) ++count;
  }
  return count;
}

int64_t TJangoItems::GetCreditItemAvailQty(const std::string& itemCode) const {
  int64_t sum = 0;
  for (const ItemPtr& item : List()) {
    // One stock can have several credit positions with different loan dates, hence a sum and not a
    // single lookup.
    if (item->ItemCode == itemCode && item->MoneyType == TMoneyType::mCredit)
      sum += item->MedoQty();
  }
  return sum;
}

int64_t TJangoItems::GetCreditItemTotalQty(const std::string& itemCode) const {
  int64_t sum = 0;
  for (const ItemPtr& item : List()) {
    if (item->ItemCode == itemCode && item->MoneyType == TMoneyType::mCredit) {
      sum += item->TotalQty();
    }
  }
  return sum;
}

int64_t TJangoItems::TotalEvalAmtCalc() const {
  int64_t sum = 0;
  for (const ItemPtr& item : List()) sum += item->EvalAmt;
  return sum;
}

int64_t TJangoItems::TotalBuyAmtCalc() const {
  int64_t sum = 0;
  for (const ItemPtr& item : List()) sum += item->MesuAmt;
  return sum;
}

int64_t TJangoItems::TotalCreditBuyAmtCalc() const {
  int64_t sum = 0;
  for (const ItemPtr& item : List()) {
    if (item->MoneyType == TMoneyType::mCredit) sum += item->MesuAmt;
  }
  return sum;
}

int64_t TJangoItems::TotalTaxAndFeeAmtCalc() const {
  const int64_t sum = TotalFeeTaxAmt();
  // The same fallback as in TaxAndFeeAmtCalc, applied to the list totals.
  return sum == 0 ? FTotalTaxAndFeeAmt : sum;
}

void TJangoItems::UpdateSummary() {
  // The totals start from 0 because the loop adds to them. Values given through the SetTotal
  // methods are replaced here.
  FTotalPLChange = 0;
  FTotalFeeAmt = 0;
  FTotalTaxAmt = 0;
  FTotalTaxAndFeeAmt = 0;
  for (const ItemPtr& item : List()) {
    FTotalPLChange += item->PLChange;
    FTotalFeeAmt += item->FeeAmt;
    FTotalTaxAmt += item->TaxAmt;
    FTotalTaxAndFeeAmt += item->TaxAndFeeAmt;
  }
}

void TJangoItems::OnCheItem(const Events::TOpenApiEvent<TCheItem>& event) {
  const TCheItem& che = event.Data();
  bool changed = false;
  // A snapshot: subscribers of the updates may change the list.
  Iterate([&](THashedListEx<TJangoItem>*, const ItemPtr& item, bool&, int, int) {
    // Leaves only this call of the lambda; the walk goes on, as further positions may hold the
    // same stock.
    if (item->ItemCode != che.ItemCode) return;
    item->CurrPrice = che.CurrPrice;
    item->StdPrice = che.StdPrice;
    item->Change = che.Change;
    item->ChangeRate = che.ChangeRate;
    // Recalculating before Updated lets subscribers see amounts that fit the new price.
    item->ProcessRealtimeData();
    Updated(item);
    changed = true;
  });
  // Summing once after the walk avoids a full pass over the list for each matching position. While
  // Updated runs, the totals are still the previous ones.
  if (changed) UpdateSummary();
}

void TJangoItems::PostItemEvent(Events::TOpenApiEventType eventType, const ItemPtr& item) {
  // The stamp is set before posting, so it is already in the item that is passed on. A null item
  // is passed on without one.
  if (item) item->SetTimeStamp(platform::Now());
  TOpenApiHashedList::PostItemEvent(eventType, item);
}

// The private fields are named directly, which needs the friend declarations in the class. Reading
// them this way bypasses SetTotalQty, so the highest quantity and the change flags are not derived
// anew.
OPENAPI_JSON_DEFINE(TJangoItem, FTotalQty, FTotalSellQty, FTotalBuyQty, FMaxTotalQty,
                    FIsTotalQtyChanged, FIsMedoQtyChanged, FMedoQty, FLastMaxQtyRatioEventValue,
                    FTimeStamp, FullUserId, UserType, AcctNo, ItemCode, ItemName, StdPrice,
                    MesuPrice, CurrPrice, Change, ChangeRate, MesuAmt, EvalAmt, PLChange, PLRate,
                    WTRate, FeeAmt, TaxAmt, TaxAndFeeAmt, FeeRate, MoneyType, LoanDate,
                    LocalTimeStamp, SeqNo)

}  // namespace OpenApi::Data::JangoItems
