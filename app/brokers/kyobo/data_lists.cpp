#include "app/brokers/kyobo/data_lists.h"

#include <algorithm>
#include <unordered_set>

#include "platform/singletons.h"
#include "platform/text.h"

namespace OpenApi::Libs::Kyobo::Data::Miche {

namespace {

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

TMiches::~TMiches() {
  FIsDestroying = true;
  Clear();
}

void TMiches::Add(const TMichePtr& item) {
  if (!item || Exists(item->FOrderNo)) return;
  FList.push_back(item);
  if (!item->FOrderNo.empty()) FDic.emplace(item->FOrderNo, item);
}

TMichePtr TMiches::Find(const std::string& orderNo) const {
  const auto found = FDic.find(orderNo);
  return found == FDic.end() ? nullptr : found->second;
}

TMichePtr TMiches::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FList[static_cast<size_t>(index)];
}

TMichePtr TMiches::New() {
  auto item = std::make_shared<TMiche>(this);
  item->FLocalCreateTime = platform::Now();
  return item;
}

void TMiches::Remove(const TMichePtr& item) {
  if (!item) return;
  const auto at = std::find(FList.begin(), FList.end(), item);
  if (at == FList.end()) return;
  const auto keyed = FDic.find(item->FOrderNo);
  if (keyed != FDic.end() && keyed->second == item) FDic.erase(keyed);
  FList.erase(at);
}

void TMiches::Clear() {
  FList.clear();
  FDic.clear();
}

void TMiches::Update(const TMiches* newMiches) {
  if (!newMiches) return;
  for (int i = Count() - 1; i >= 0; --i) {
    const TMichePtr item = FList[static_cast<size_t>(i)];
    if (!newMiches->Exists(item->FOrderNo)) Remove(item);
  }
  for (const TMichePtr& newItem : newMiches->FList) {
    if (TMichePtr existing = Find(newItem->FOrderNo)) {
      existing->Assign(*newItem);
      continue;
    }
    TMichePtr item = New();
    item->Assign(*newItem);
    Add(item);
  }
}

void TMiches::CheckStockName(const std::string& stockCode, const std::string& stockName) {
  for (const TMichePtr& item : FList) {
    if (item->FStockCode == stockCode && item->FStockName.empty()) item->FStockName = stockName;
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

TJangos::~TJangos() {
  FIsDestroying = true;
  Clear();
}

std::string TJangos::ItemKey(const std::string& stockCode, const std::string& moneyTypeText,
                             const std::string& loanDateText) {
  return stockCode + "|" + moneyTypeText + "|" + loanDateText;
}

void TJangos::Add(const TJangoPtr& item) {
  if (!item) return;
  const std::string key = item->Key();
  if (Exists(key)) return;
  FList.push_back(item);
  FDic[key] = item;
}

TJangoPtr TJangos::Find(const std::string& key) const {
  const auto found = FDic.find(key);
  return found == FDic.end() ? nullptr : found->second;
}

TJangoPtr TJangos::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FList[static_cast<size_t>(index)];
}

void TJangos::Remove(const TJangoPtr& item) {
  if (!item) return;
  const auto at = std::find(FList.begin(), FList.end(), item);
  if (at == FList.end()) return;
  const auto keyed = FDic.find(item->Key());
  if (keyed != FDic.end() && keyed->second == item) FDic.erase(keyed);
  FList.erase(at);
}

void TJangos::Clear() {
  FList.clear();
  FDic.clear();
}

void TJangos::Assign(const TJangos* newJangos) {
  if (!newJangos) return;
  for (int i = Count() - 1; i >= 0; --i) {
    const TJangoPtr item = FList[static_cast<size_t>(i)];
    if (!newJangos->Exists(item->Key())) Remove(item);
  }
  for (int i = newJangos->Count() - 1; i >= 0; --i) {
    const TJangoPtr& newItem = newJangos->FList[static_cast<size_t>(i)];
    if (TJangoPtr existing = Find(newItem->Key())) {
      existing->Assign(*newItem);
      continue;
    }
    TJangoPtr item = New();
    item->Assign(*newItem);
    Add(item);
  }
}

void TJangos::CheckStockName(const std::string& stockCode, const std::string& stockName) {
  for (const TJangoPtr& item : FList) {
    if (item->FStockCode == stockCode && item->FStockName.empty()) item->FStockName = stockName;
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
