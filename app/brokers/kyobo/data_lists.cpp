/*
 * Brings the long-lived order and position objects of one list into line with another list without
 * replacing them. Update and the list-level Assign first drop the entries whose key the source
 * lacks, then walk the source, overwriting matches in place and adding copies of the rest, so a
 * pointer a reader holds to a surviving entry goes on showing current values. Source items are
 * copied, not shared. Orders are keyed by order number, positions by stock code, money type and
 * loan date together.
 */
#include "app/brokers/kyobo/data_lists.h"

#include <algorithm>

#include "platform/singletons.h"
#include "platform/text.h"

namespace OpenApi::Libs::Kyobo::Data::Miche {

namespace {

// The singleton is chosen by type, so master and working need a subtype each; with TMiches for
// both they would be one object.
struct TMasterMiches final : TMiches {
  TMasterMiches() : TMiches(true) {}
};
struct TWorkingMiches final : TMiches {
  TWorkingMiches() : TMiches(false) {}
};

}  // namespace

void TMiche::Assign(const TMiche& item) {
  FOrderNo = item.FOrderNo;
  FOrderType = item.FOrderType;
  FCheQty = item.FCheQty;
  FAccNo = item.FAccNo;
  FStockName = item.FStockName;
  FMicheQty = item.FMicheQty;
  FStockCode = item.FStockCode;
  FOrdUPrice = item.FOrdUPrice;
  FOrdQty = item.FOrdQty;
  FOrdStatusName = item.FOrdStatusName;
  FCheUPrice = item.FCheUPrice;
  FOrdTimeText = item.FOrdTimeText;
  FOrgOrderNo = item.FOrgOrderNo;
  FOrdTimeTextDisp = item.FOrdTimeTextDisp;
  FJangTimeGB = item.FJangTimeGB;
  FBidPriceCode = item.FBidPriceCode;
  FCondType = item.FCondType;
  FAsprPtrnName = item.FAsprPtrnName;
  FAsprPtCd = item.FAsprPtCd;
  FMoneyTypeText = item.FMoneyTypeText;
}

void TMiches::Add(const TMichePtr& item) {
  if (!item || Exists(item->FOrderNo)) return;
  Append(item, !item->FOrderNo.empty());
}

TMichePtr TMiches::New() {
  auto item = std::make_shared<TMiche>(this);
  item->FLocalCreateTime = platform::Now();
  return item;
}

void TMiches::Update(const TMiches* newMiches) {
  if (!newMiches) return;
  // An order without a number is in no dictionary, so this drops it on each update and the loop
  // below adds it afresh; numbered orders keep their object.
  RemoveMissing(*newMiches);
  for (const TMichePtr& newItem : newMiches->FList) {
    if (TMichePtr existing = Find(newItem->FOrderNo)) {
      existing->Assign(*newItem);
      continue;
    }
    TMichePtr item = New();
    // Values are copied before Add, because Add reads the order number to refuse duplicates and to
    // file the item.
    item->Assign(*newItem);
    Add(item);
  }
}

int TMiches::BuyCount() const {
  return static_cast<int>(std::count_if(FList.begin(), FList.end(), [](const TMichePtr& item) {
    return item->FOrderType == TOrderType::otBuy;
  }));
}

int TMiches::SellCount() const {
  return static_cast<int>(std::count_if(FList.begin(), FList.end(), [](const TMichePtr& item) {
    return item->FOrderType == TOrderType::otSell;
  }));
}

TMiches& MasterMiches() { return platform::Singleton<TMasterMiches>::Instance(); }
TMiches& WorkingMiches() { return platform::Singleton<TWorkingMiches>::Instance(); }

}  // namespace OpenApi::Libs::Kyobo::Data::Miche

namespace OpenApi::Libs::Kyobo::Data::Jango {

namespace {

struct TMasterJangos final : TJangos {
  TMasterJangos() : TJangos(true) {}
};
struct TWorkingJangos final : TJangos {
  TWorkingJangos() : TJangos(false) {}
};

}  // namespace

void TJango::Assign(const TJango& item) {
  FStockCode = item.FStockCode;
  FStockName = item.FStockName;
  FTotalQty = item.FTotalQty;
  FBuyUPrice = item.FBuyUPrice;
  FAvailQty = item.FAvailQty;
  FTotalBuyPriceByChekyeol = item.FTotalBuyPriceByChekyeol;
  FEvalAmt = item.FEvalAmt;
  FPLChange = item.FPLChange;
  FPLRate = item.FPLRate;
  FFeeAmt = item.FFeeAmt;
  FCurrPrice = item.FCurrPrice;
  FTaxtAndFeeAmt = item.FTaxtAndFeeAmt;
  FTaxAmt = item.FTaxAmt;
  FMoneyTypeText = item.FMoneyTypeText;
  FLoanDateText = item.FLoanDateText;
  FSnapTotalQty = 0;
}

std::string TJango::Key() const { return TJangos::ItemKey(FStockCode, FMoneyTypeText, FLoanDateText); }

std::string TJangos::ItemKey(const std::string& stockCode, const std::string& moneyTypeText,
                             const std::string& loanDateText) {
  // The separators stay when a part is empty: stock 123456 with no money type or loan date gives
  // "123456||".
  return stockCode + "|" + moneyTypeText + "|" + loanDateText;
}

void TJangos::Add(const TJangoPtr& item) {
  if (!item || Exists(item->Key())) return;
  Append(item, true);
}

void TJangos::Assign(const TJangos* newJangos) {
  if (!newJangos) return;
  RemoveMissing(*newJangos);
  // Walking backwards reverses new entries: a source of A, B, C copied into an empty list ends as
  // C, B, A. Matched positions keep their place.
  for (int i = newJangos->Count() - 1; i >= 0; --i) {
    const TJangoPtr& newItem = newJangos->FList[static_cast<size_t>(i)];
    if (TJangoPtr existing = Find(newItem->Key())) {
      existing->Assign(*newItem);
      continue;
    }
    TJangoPtr item = New();
    // As with orders, the key fields must be filled before Add computes the key.
    item->Assign(*newItem);
    Add(item);
  }
}

int64_t TJangos::EvalAmt() const {
  int64_t sum = 0;
  for (const TJangoPtr& item : FList) sum += item->FEvalAmt;
  return sum;
}

TJangos& MasterJangos() { return platform::Singleton<TMasterJangos>::Instance(); }
TJangos& WorkingJangos() { return platform::Singleton<TWorkingJangos>::Instance(); }

}  // namespace OpenApi::Libs::Kyobo::Data::Jango
