#pragma once
// The Kyobo back end's own lists of the account's open orders (TMiches of TMiche) and positions
// (TJangos of TJango). Of each kind there is a working list that the paged queries fill and a
// master list brought up to date from it after the last page; the core reads only the masters.
// User-interface thread only; the lists hold their items by shared pointer, so an item a reader
// still holds outlives its removal.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/broker/open_api_types.h"
#include "app/brokers/kyobo/data_common.h"
#include "platform/date_time.h"

namespace OpenApi::Libs::Kyobo::Data {

// What the open-order and position lists share: items in order, a dictionary by the item's key,
// and the look-ups. The key of an item is fixed while it is listed.
template <class T>
class TKeyedList {
 public:
  using ItemPtr = std::shared_ptr<T>;

  int Count() const { return static_cast<int>(FList.size()); }
  bool Exists(const std::string& key) const { return Find(key) != nullptr; }
  ItemPtr Find(const std::string& key) const {
    const auto found = FDic.find(key);
    return found == FDic.end() ? nullptr : found->second;
  }
  // None outside the list.
  ItemPtr Items(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return FList[static_cast<size_t>(index)];
  }
  void Remove(const ItemPtr& item) {
    if (!item) return;
    const auto at = std::find(FList.begin(), FList.end(), item);
    if (at == FList.end()) return;
    const auto keyed = FDic.find(T::KeyOf(*item));
    if (keyed != FDic.end() && keyed->second == item) FDic.erase(keyed);
    FList.erase(at);
  }
  void Clear() {
    FList.clear();
    FDic.clear();
  }
  // Every item of the stock that has no name yet gets this one.
  void CheckStockName(const std::string& stockCode, const std::string& stockName) {
    for (const ItemPtr& item : FList) {
      if (item->FStockCode == stockCode && item->FStockName.empty()) item->FStockName = stockName;
    }
  }

 protected:
  TKeyedList() = default;
  ~TKeyedList() { Clear(); }

  void Append(const ItemPtr& item, bool keyed) {
    FList.push_back(item);
    if (keyed) FDic[T::KeyOf(*item)] = item;
  }
  // Removes the items whose key the new list lacks, from the last to the first.
  template <class List>
  void RemoveMissing(const List& newList) {
    for (int i = Count() - 1; i >= 0; --i) {
      const ItemPtr item = FList[static_cast<size_t>(i)];
      if (!newList.Exists(T::KeyOf(*item))) Remove(item);
    }
  }

  std::vector<ItemPtr> FList;                      // in order
  std::unordered_map<std::string, ItemPtr> FDic;  // key -> item
};

}  // namespace OpenApi::Libs::Kyobo::Data

namespace OpenApi::Libs::Kyobo::Data::Miche {

using Common::TOrderTriggerType;
using OpenApi::Types::TOrderType;
using platform::TDateTime;

class TMiches;

class TMiche {
 public:
  explicit TMiche(TMiches* owner) : FOwner(owner) {}

  static const std::string& KeyOf(const TMiche& item) { return item.FOrderNo; }
  // The order's values (not the owner, the flags, the trigger type or the creation time).
  void Assign(const TMiche& item);

  TMiches* FOwner;
  std::string FOrderNo;
  TOrderType FOrderType = TOrderType::otNone;
  int64_t FCheQty = 0;
  std::string FAccNo;
  std::string FStockName;
  int64_t FMicheQty = 0;
  std::string FStockCode;
  int64_t FOrdUPrice = 0;
  int64_t FOrdQty = 0;
  std::string FOrdStatusName;
  int64_t FCheUPrice = 0;
  std::string FOrdTimeText;
  std::string FOrgOrderNo;
  std::string FOrdTimeTextDisp;
  std::string FBidPriceCode;
  int FCondType = 0;
  int FJangTimeGB = 0;
  bool FIsDestroying = false;
  std::string FAsprPtrnName;
  std::string FAsprPtCd;
  bool FIsProcessing = false;
  TOrderTriggerType FOrderTriggerType = TOrderTriggerType::ottNone;
  TDateTime FLocalCreateTime = 0;
  std::string FMoneyTypeText;
};

using TMichePtr = std::shared_ptr<TMiche>;

class TMiches : public TKeyedList<TMiche> {
 public:
  explicit TMiches(bool isMaster) : FIsMaster(isMaster) {}
  TMiches(const TMiches&) = delete;
  TMiches& operator=(const TMiches&) = delete;

  bool IsMaster() const { return FIsMaster; }
  // Nothing for none or an order number already held; an empty number is listed, not keyed.
  void Add(const TMichePtr& item);
  // An item of this list, not added; stamped with its creation time.
  TMichePtr New();
  // Drops the orders missing from the new list, then copies or adds the new list's orders.
  void Update(const TMiches* newMiches);
  int BuyCount() const;
  int SellCount() const;

 private:
  bool FIsMaster;
};

TMiches& MasterMiches();
TMiches& WorkingMiches();

}  // namespace OpenApi::Libs::Kyobo::Data::Miche

namespace OpenApi::Libs::Kyobo::Data::Jango {

class TJangos;

class TJango {
 public:
  explicit TJango(TJangos* owner) : FOwner(owner) {}

  static std::string KeyOf(const TJango& item) { return item.Key(); }
  // The position's values; the snapshot quantity starts again at 0.
  void Assign(const TJango& item);
  std::string Key() const;

  TJangos* FOwner;
  std::string FStockName;
  std::string FStockCode;
  int64_t FTotalQty = 0;
  int64_t FBuyUPrice = 0;
  int64_t FAvailQty = 0;
  int64_t FTotalBuyPriceByChekyeol = 0;
  int64_t FSnapTotalQty = 0;
  int64_t FEvalAmt = 0;
  int64_t FPLChange = 0;
  double FPLRate = 0;
  int64_t FFeeAmt = 0;
  int64_t FCurrPrice = 0;
  int64_t FTaxtAndFeeAmt = 0;
  int64_t FTaxAmt = 0;
  std::string FLoanDateText;
  std::string FMoneyTypeText;
};

using TJangoPtr = std::shared_ptr<TJango>;

class TJangos : public TKeyedList<TJango> {
 public:
  explicit TJangos(bool isMaster) : FIsMaster(isMaster) {}
  TJangos(const TJangos&) = delete;
  TJangos& operator=(const TJangos&) = delete;

  // "%s|%s|%s" of stock code, money-type text and loan-date text.
  static std::string ItemKey(const std::string& stockCode, const std::string& moneyTypeText,
                             const std::string& loanDateText);

  bool IsMaster() const { return FIsMaster; }
  // Nothing for none or a key already held.
  void Add(const TJangoPtr& item);
  using TKeyedList::Find;
  TJangoPtr Find(const std::string& stockCode, const std::string& moneyTypeText,
                 const std::string& loanDateText) const {
    return Find(ItemKey(stockCode, moneyTypeText, loanDateText));
  }
  TJangoPtr First() const { return Items(0); }
  TJangoPtr New() { return std::make_shared<TJango>(this); }
  // Drops the positions missing from the new list, then copies or adds the new list's positions
  // (new ones from its last to its first).
  void Assign(const TJangos* newJangos);
  int64_t EvalAmt() const;

 private:
  bool FIsMaster;
};

TJangos& MasterJangos();
TJangos& WorkingJangos();

}  // namespace OpenApi::Libs::Kyobo::Data::Jango
