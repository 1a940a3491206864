/*
 * Builds a fixed set of stock-code lists from one constant table and routes lookups, bulk
 * operations and pushed changes to them. The constructor walks every period and price type pair,
 * and CreateOrGet takes the id and name from the table and registers the list under its pair key
 * and its DataId. Both dictionaries hold plain pointers into FList, which owns the lists until the
 * destructor runs. Bulk operations go through Iterate over a snapshot, while a pushed change finds
 * its list by DataId and is applied by the list itself.
 */
#include "app/foundation/data/new_high_lists.h"

#include <nlohmann/json.hpp>

#include "app/foundation/data/positional_ja.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "platform/text.h"

namespace Data::Items {

namespace {

using namespace Data::Types::positional;

// Ids and names come from here alone. A pair that the constructor walks but that has no row here
// would still get a list, under DataId -1 with an empty name.
constexpr THPriceListInfo kHPriceLists[] = {
    {THPricePeriodType::hpW26, THPriceType::htHighest, 110, "26주 신고가", "data\\110.json"},
    {THPricePeriodType::hpW26, THPriceType::htHighestNear, 111, "26주 신고가 임박",
     "data\\111.json"},
    {THPricePeriodType::hpW52, THPriceType::htHighest, 114, "52주 신고가", "data\\114.json"},
    {THPricePeriodType::hpW52, THPriceType::htHighestNear, 115, "52주 신고가 임박",
     "data\\115.json"},
    {THPricePeriodType::hpW260, THPriceType::htHighest, 116, "260주 신고가", "data\\116.json"},
    {THPricePeriodType::hpW260, THPriceType::htHighestNear, 117, "260주 신고가 임박",
     "data\\117.json"},
};

const THPriceListInfo* FindRow(THPricePeriodType periodType, THPriceType priceType) {
  for (const THPriceListInfo& row : kHPriceLists) {
    if (row.PeriodType == periodType && row.PriceType == priceType) return &row;
  }
  return nullptr;
}

// The constructor nests price types inside periods, so the order here and in kPriceTypes fixes the
// creation order and must agree with the table: 110, 111, then 114, 115, then 116, 117.
constexpr THPricePeriodType kPeriods[] = {THPricePeriodType::hpW26, THPricePeriodType::hpW52,
                                          THPricePeriodType::hpW260};
constexpr THPriceType kPriceTypes[] = {THPriceType::htHighest, THPriceType::htHighestNear};

}  // namespace

std::string THPriceTypeHelper::ToText(THPriceType value) {
  switch (value) {
    case THPriceType::htHighest:
      return "신고가";
    case THPriceType::htHighestNear:
      return "임박";
  }
  return {};
}

void THPriceTraits::ToJA(const THPriceData& data, TJsonArray& ja) {
  // A null target becomes an array first; an array that already has elements keeps them and the
  // code is appended.
  if (!ArrayTarget(ja)) return;
  ja.push_back(data.StockCode);
}

THPriceData THPriceTraits::FromJA(const TJsonArray& ja) {
  THPriceData data;
  // A value that is no array counts as 0 elements, so it gives a record with an empty code, as an
  // empty array does.
  if (Count(ja) < 1) return data;
  data.StockCode = Text(ja, 0);
  return data;
}

bool THPriceTraits::IsSame(const THPriceData& a, const THPriceData& b) {
  return platform::SameText(a.StockCode, b.StockCode);
}

THPriceItems::THPriceItems(int dataId, const std::string& dataName, THPricePeriodType periodType,
                           THPriceType priceType)
    : TCustomItemsWithMsg(dataId, dataName, kNoItemLimit),
      FHPricePeriodType(periodType),
      FHPriceType(priceType) {}

std::span<const THPriceListInfo> HPriceLists() { return kHPriceLists; }

THPriceItemsCore::THPriceItemsCore() {
  for (const THPricePeriodType periodType : kPeriods) {
    for (const THPriceType priceType : kPriceTypes) CreateOrGet(periodType, priceType);
  }
}

// Each list leaves registered nowhere before it is freed, in creation order.
THPriceItemsCore::~THPriceItemsCore() {
  std::scoped_lock lock(FLock);
  FDic.clear();
  FDataIdDic.clear();
  // Freed one by one from the front, because clearing a vector promises no order of destruction.
  for (std::unique_ptr<THPriceItems>& items : FList) items.reset();
  FList.clear();
}

int THPriceItemsCore::GetDataId(THPricePeriodType periodType, THPriceType priceType) {
  const THPriceListInfo* row = FindRow(periodType, priceType);
  return row ? row->DataId : -1;
}

std::string THPriceItemsCore::GetDataName(THPricePeriodType periodType, THPriceType priceType) {
  const THPriceListInfo* row = FindRow(periodType, priceType);
  return row ? std::string(row->DataName) : std::string();
}

std::string THPriceItemsCore::PairKey(THPricePeriodType periodType, THPriceType priceType) {
  // For example, hpW52 with htHighestNear gives "1-1".
  return platform::Format("%d-%d", static_cast<int>(periodType), static_cast<int>(priceType));
}

// Returns the existing list for a pair already registered, so a repeated call creates no second
// one. The list is allocated on its own, so the pointers in the dictionaries stay valid when FList
// grows.
THPriceItems* THPriceItemsCore::CreateOrGet(THPricePeriodType periodType, THPriceType priceType) {
  const int dataId = GetDataId(periodType, priceType);
  const std::string dataName = GetDataName(periodType, priceType);
  std::scoped_lock lock(FLock);
  const std::string key = PairKey(periodType, priceType);
  if (const auto it = FDic.find(key); it != FDic.end()) return it->second;
  auto created = std::make_unique<THPriceItems>(dataId, dataName, periodType, priceType);
  THPriceItems* items = created.get();
  FList.push_back(std::move(created));
  FDic[key] = items;
  FDataIdDic[dataId] = items;
  return items;
}

THPriceItems* THPriceItemsCore::Items(THPricePeriodType periodType, THPriceType priceType) const {
  std::scoped_lock lock(FLock);
  const auto it = FDic.find(PairKey(periodType, priceType));
  return it == FDic.end() ? nullptr : it->second;
}

THPriceItems* THPriceItemsCore::Items(int dataId) const {
  std::scoped_lock lock(FLock);
  const auto it = FDataIdDic.find(dataId);
  return it == FDataIdDic.end() ? nullptr : it->second;
}

// The lock covers only the copying. The pointers stay good afterwards because lists are freed only
// in the destructor, so a snapshot must not outlive the container.
std::vector<THPriceItems*> THPriceItemsCore::Snapshot() const {
  std::scoped_lock lock(FLock);
  std::vector<THPriceItems*> snapshot;
  snapshot.reserve(FList.size());
  for (const std::unique_ptr<THPriceItems>& items : FList) snapshot.push_back(items.get());
  return snapshot;
}

void THPriceItemsCore::Iterate(const TIterator& iter) const {
  const std::vector<THPriceItems*> snapshot = Snapshot();
  // Calling an empty std::function would throw, so an empty callback walks nothing.
  if (!iter) return;
  for (THPriceItems* items : snapshot) iter(*items);
}

void THPriceItemsCore::Clear() {
  // Unlike Load, Save and CheckSave, this holds the lock for the whole walk. Snapshot locks again
  // on the same thread, which works only because the mutex is recursive.
  std::scoped_lock lock(FLock);
  Iterate([](THPriceItems& items) { items.Clear(false); });
}

void THPriceItemsCore::Load() {
  Iterate([](THPriceItems& items) { items.Load(); });
}

void THPriceItemsCore::Save() {
  Iterate([](THPriceItems& items) { items.Save(true); });
}

void THPriceItemsCore::CheckSave(bool force) {
  Iterate([force](THPriceItems& items) { items.CheckSave(force); });
}

bool THPriceItemsCore::AllExists(const std::string& stockCode, THPriceType priceType) const {
  std::scoped_lock lock(FLock);
  // Stops at the first list without the code: a code held by 110 and 114 but not by 116 gives
  // false on the third pass. Items takes the held lock again.
  for (const THPricePeriodType periodType : kPeriods) {
    const THPriceItems* items = Items(periodType, priceType);
    if (!items || !items->Exists(stockCode)) return false;
  }
  return true;
}

bool THPriceItemsCore::ExistsW260(const std::string& stockCode, THPriceType priceType) const {
  std::scoped_lock lock(FLock);
  const THPriceItems* items = HPriceItemsCore().Items(THPricePeriodType::hpW260, priceType);
  return items && items->Exists(stockCode);
}

bool THPriceItemsCore::ExistsW260(const std::string& stockCode) const {
  return ExistsW260(stockCode, THPriceType::htHighest) ||
         ExistsW260(stockCode, THPriceType::htHighestNear);
}

void THPriceItemsCore::ProcessItemChange(int dataId, TItemChangeType changeType,
                                         const TJsonArray& ja, const std::string& itemId) {
  // The container's lock is released when Items returns, so the list applies the change without
  // it.
  if (THPriceItems* items = Items(dataId)) items->ProcessItemChange(changeType, ja, itemId);
}

THPriceItemsCore& HPriceItemsCore() { return platform::Singleton<THPriceItemsCore>::Instance(); }

}  // namespace Data::Items
