#pragma once
// The six new-high lists of the data server (stocks at or near a 26-, 52- or 260-week high) and
// their container, which creates all six at once and finds a list by period and price type or by
// DataId. The lists live in memory only and start empty. The container's reentrant lock guards its
// dictionaries and list; the lists lock themselves. Used from the user-interface thread.

#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/foundation/data/custom_items.h"
#include "app/foundation/json_types.h"

namespace Data::Items {

enum class THPricePeriodType { hpW26 = 0, hpW52 = 1, hpW260 = 2 };
enum class THPriceType { htHighest = 0, htHighestNear = 1 };

struct THPriceTypeHelper {
  // "신고가" for htHighest, "임박" for htHighestNear; empty outside the enumeration.
  static std::string ToText(THPriceType value);
};

// [StockCode]
struct THPriceData {
  std::string StockCode;
};

// Codes that differ only in (ASCII) letter case count as equal, but they are different keys.
struct THPriceTraits {
  static std::string Key(const THPriceData& data) { return data.StockCode; }
  static void ToJA(const THPriceData& data, TJsonArray& ja);
  static THPriceData FromJA(const TJsonArray& ja);
  static bool IsSame(const THPriceData& a, const THPriceData& b);
};

// One new-high list.
class THPriceItems final : public TCustomItemsWithMsg<THPriceData, THPriceTraits> {
 public:
  THPriceItems(int dataId, const std::string& dataName, THPricePeriodType periodType,
               THPriceType priceType);

  THPricePeriodType HPricePeriodType() const { return FHPricePeriodType; }
  THPriceType HPriceType() const { return FHPriceType; }

 private:
  THPricePeriodType FHPricePeriodType;
  THPriceType FHPriceType;
};

// A row of the lists' table. The files are the collection's default, "data\\<DataId>.json".
struct THPriceListInfo {
  THPricePeriodType PeriodType;
  THPriceType PriceType;
  int DataId;
  std::string_view DataName;
  std::string_view FileName;
};

// The six lists in creation order (110, 111, 114, 115, 116, 117); 112 and 113 have no list.
std::span<const THPriceListInfo> HPriceLists();

class THPriceItemsCore {
 public:
  using TIterator = std::function<void(THPriceItems& items)>;

  // Creates the six lists.
  THPriceItemsCore();
  ~THPriceItemsCore();
  THPriceItemsCore(const THPriceItemsCore&) = delete;
  THPriceItemsCore& operator=(const THPriceItemsCore&) = delete;

  // The table's DataId (-1) and display name (empty) of a pair.
  static int GetDataId(THPricePeriodType periodType, THPriceType priceType);
  static std::string GetDataName(THPricePeriodType periodType, THPriceType priceType);

  // Null when absent (so for 112, 113 and any other number).
  THPriceItems* Items(THPricePeriodType periodType, THPriceType priceType) const;
  THPriceItems* Items(int dataId) const;

  // Walks a snapshot of the lists, without the lock; an exception of the callback ends the walk
  // and reaches the caller.
  void Iterate(const TIterator& iter) const;
  // Clear(false) on every list, each removal announced.
  void Clear();
  void Load();
  void Save();
  void CheckSave(bool force);

  // Each of the three lists of priceType exists and holds the code.
  bool AllExists(const std::string& stockCode, THPriceType priceType) const;
  // Whether the 260-week list of priceType of the process-wide container HPriceItemsCore()
  // holds the code, whichever container it is asked of.
  bool ExistsW260(const std::string& stockCode, THPriceType priceType) const;
  // For htHighest or, when that is false, for htHighestNear.
  bool ExistsW260(const std::string& stockCode) const;

  // The list of dataId applies the pushed change; nothing for a DataId without a list.
  void ProcessItemChange(int dataId, TItemChangeType changeType, const TJsonArray& ja,
                         const std::string& itemId);

 private:
  static std::string PairKey(THPricePeriodType periodType, THPriceType priceType);
  THPriceItems* CreateOrGet(THPricePeriodType periodType, THPriceType priceType);
  std::vector<THPriceItems*> Snapshot() const;

  mutable std::recursive_mutex FLock;                   // guards FDic, FDataIdDic and FList
  std::unordered_map<std::string, THPriceItems*> FDic;  // by PairKey; FList owns the lists
  std::unordered_map<int, THPriceItems*> FDataIdDic;    // by DataId
  std::vector<std::unique_ptr<THPriceItems>> FList;     // creation order
};

// Created on first use, freed at finalization.
THPriceItemsCore& HPriceItemsCore();

}  // namespace Data::Items
