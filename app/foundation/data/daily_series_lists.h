#pragma once
// Four lists that hold, per stock or sector, a short series of daily entries: the daily investor
// flows of a stock (16), their detailed form (100), extra chart values (102) and the daily
// investor flows of an index or sector (120). The data server sends a series whole and later only
// its newest entry, which UpdateNewestValue merges into the series (index 0 is the newest entry,
// the last position the oldest). Thin keyed collections (custom_items.h), process-wide through
// their accessors; used from the user-interface thread. The record operations work on a copy of an
// item's data without the collection's lock; their callers store it back.
//
// DailySeriesLists() names the four lists with their DataIds, names, files and maxima.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/data_types.h"
#include "app/foundation/data/server_lists.h"  // TServerListInfo
#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "platform/message_manager.h"

class TSPItem;

namespace Data::Items {

using Data::Types::TJisuSPData;
using Data::Types::TSPData;
using Data::Types::TSPDetail;
using Data::Types::TSPSimple;

inline constexpr int kDailySPDataId = 16;
inline constexpr int kSPDetailDataId = 100;
inline constexpr int kExtChartDataId = 102;
inline constexpr int kDailyJisuSPDataId = 120;
// A sort of a DataId 16 series drops its oldest entry beyond this many.
inline constexpr int kDailySPMaxEntries = 20;
// The reader of DataId 102 keeps the last values of a received series, at most this many.
inline constexpr int kExtChartMaxValues = 600;

std::span<const TServerListInfo> DailySeriesLists();

// ----- Array helpers of the series -----

// Removes the element at index, moving the later ones down. Throws std::out_of_range
// ("Argument out of range") for an index outside the array, which then stays as it was.
template <class T>
void DeleteSPSimpleAt(std::vector<T>& array, int index) {
  if (index < 0 || static_cast<size_t>(index) >= array.size()) {
    throw std::out_of_range("Argument out of range");
  }
  array.erase(array.begin() + index);
}

// Stores value at index, moving the elements from index on up. Throws std::out_of_range
// ("Argument out of range") for an index below 0 or beyond the length.
template <class T>
void InsertSPSimpleAt(std::vector<T>& array, int index, const T& value) {
  if (index < 0 || static_cast<size_t>(index) > array.size()) {
    throw std::out_of_range("Argument out of range");
  }
  array.insert(array.begin() + index, value);
}

// The newest entry of a series changed: (DataId, stock or sector code, the entry's array). Sent
// with the default message manager itself as the sender; Value3 lives only while it is delivered.
class TMsgNewestValue : public platform::TMessageBase {
 public:
  TMsgNewestValue(int value1, std::string value2, const TJsonArray& value3)
      : Value1(value1), Value2(std::move(value2)), Value3(value3) {}

  int Value1;
  std::string Value2;
  const TJsonArray& Value3;
};

// ----- Records -----

// One extra chart value: [T, SPK, SPKAcc, FHoldings], all written as 64-bit numbers.
struct TExtChartValue {
  uint32_t T = 0;  // orders the entries; compared as a day number
  int64_t SPK = 0, SPKAcc = 0, FHoldings = 0;

  void Clear() { *this = TExtChartValue(); }
  bool IsValid() const { return T != 0; }
  bool IsSame(const TExtChartValue& other) const {
    return T == other.T && SPK == other.SPK && SPKAcc == other.SPKAcc &&
           FHoldings == other.FHoldings;
  }
  bool IsChanged(const TExtChartValue& other) const { return !IsSame(other); }
  // Clears; needs 4 elements. Raises EJsonConvertError on a wrong element kind.
  void FromJA(const TJsonArray& ja);
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson() const;
};

// The daily investor flows of a stock, newest first: [FStockCode, [entry arrays]], nothing at all
// for an empty series.
struct TDailySPData {
  std::string FStockCode;
  std::vector<TSPSimple> FSPArray;

  void SetLengnthArray(int count) { FSPArray.resize(count > 0 ? static_cast<size_t>(count) : 0); }
  // Replaces the newest entry by data when data falls on its day and differs from it: updated is
  // set and the newest-value message sent. alreadyExists is always false; updated is never
  // cleared.
  void AddOrUpdate(const TSPSimple& data, bool& alreadyExists, bool& updated);
  // Newest first; beyond kDailySPMaxEntries the single oldest entry goes and changed is set.
  // changed is never cleared.
  void Sort(bool& changed);
  void UpdateNewestValue(const TJsonArray& valueJA, bool& changed);
};

// The detailed daily flows of a stock: [[StockCode, [entry arrays]]] as a list item.
struct TSPDetails {
  std::string StockCode;
  std::vector<TSPDetail> Arrays;

  void Clear() { *this = TSPDetails(); }
  // Same number of entries and, when there are any, equal first and last entries; the codes are
  // not compared.
  bool IsSame(const TSPDetails& other) const;
  bool IsChanged(const TSPDetails& other) const { return !IsSame(other); }
  // The newest entry; an empty one for an empty series.
  TSPDetail LastestData() const;
  // Appends the code and the series.
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson() const;
  // Needs 2 elements, else untouched. Raises EJsonConvertError on a wrong element kind.
  void FromJA(const TJsonArray& ja);
  // Replaces the series; a new newest entry is announced with the newest-value message.
  void UpdateArrays(const std::vector<TSPDetail>& arrays);
  void UpdateNewestValue(const TJsonArray& valueJA, bool& changed);
};

// The extra chart values of a stock: [[StockCode, [value arrays]]] as a list item.
struct TExtChartValues {
  std::string StockCode;
  std::vector<TExtChartValue> Arrays;

  void Clear() { *this = TExtChartValues(); }
  bool IsSame(const TExtChartValues& other) const;
  bool IsChanged(const TExtChartValues& other) const { return !IsSame(other); }
  TExtChartValue LastestData() const;
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson() const;
  // Needs 2 elements, else untouched; keeps the last maxCount values of the received series, in
  // their order. Raises EJsonConvertError on a wrong element kind.
  void FromJA(const TJsonArray& ja, int maxCount);
  void UpdateArrays(const std::vector<TExtChartValue>& arrays);
  void UpdateNewestValue(const TJsonArray& valueJA, bool& changed);
};

// The daily investor flows of an index or sector: [FUpjongCode, [entry arrays]], nothing at all
// for an empty series.
struct TDailyJisuSPData {
  std::string FUpjongCode;
  std::vector<TJisuSPData> FDataArray;

  // The first entry, from the newest, on the day of date; an empty entry when none is.
  TJisuSPData GetData(platform::TDateTime date) const;
  void UpdateNewestValue(const TJsonArray& valueJA, bool& changed);

 private:
  friend struct TDailyJisuSPTraits;
  TJisuSPData LastestData() const;
  void UpdateArrays(const std::vector<TJisuSPData>& arrays);
};

// ----- Traits -----

// A malformed series is logged under "Exception" and read as empty; the series is then sorted.
struct TDailySPTraits {
  static std::string Key(const TDailySPData& data) { return data.FStockCode; }
  static void ToJA(const TDailySPData& data, TJsonArray& ja);
  static TDailySPData FromJA(const TJsonArray& ja);
  // Same code and count, and equal first and last entries when there are any.
  static bool IsSame(const TDailySPData& a, const TDailySPData& b);
};
struct TSPDetailTraits {
  static std::string Key(const TSPDetails& data) { return data.StockCode; }
  static void ToJA(const TSPDetails& data, TJsonArray& ja);
  static TSPDetails FromJA(const TJsonArray& ja);
  static bool IsSame(const TSPDetails& a, const TSPDetails& b) { return a.IsSame(b); }
};
struct TExtChartTraits {
  static std::string Key(const TExtChartValues& data) { return data.StockCode; }
  static void ToJA(const TExtChartValues& data, TJsonArray& ja);
  static TExtChartValues FromJA(const TJsonArray& ja);
  static bool IsSame(const TExtChartValues& a, const TExtChartValues& b) { return a.IsSame(b); }
};
// Every item read announces its newest entry (the newest-value message); a malformed series is
// logged under "Exception" and leaves the series empty.
struct TDailyJisuSPTraits {
  static std::string Key(const TDailyJisuSPData& data) { return data.FUpjongCode; }
  static void ToJA(const TDailyJisuSPData& data, TJsonArray& ja);
  static TDailyJisuSPData FromJA(const TJsonArray& ja);
  // Same code and count, and with 3 entries or more equal first, last and last but one.
  static bool IsSame(const TDailyJisuSPData& a, const TDailyJisuSPData& b);
};

// ----- Lists -----

class TDailySPItems final : public TCustomItemsWithMsg<TDailySPData, TDailySPTraits> {
 public:
  TDailySPItems();

  // Appends the stock's array elements to resultJA; maxCount limits nothing.
  void ItemToJAEx(const std::string& stockCode, TJsonArray& resultJA, int maxCount) const;
  // Merges today's flows into the stock's series (newest entry replaced on the same day), sorts
  // and announces the change on DailySPItems(). Null without an item; an item with an empty
  // series is returned unchanged.
  ItemPtr AddOrUpdateFromSPData(const TSPData& spData);
  // The same for the flows held by an investor-flow item; null for null.
  ItemPtr AddOrUpdateFromSPData(const std::shared_ptr<::TSPItem>& spItem);
};

class TSPDetailItems final : public TCustomItemsWithMsg<TSPDetails, TSPDetailTraits> {
 public:
  TSPDetailItems();
  ItemPtr AddOrUpdateEx(const std::string& stockCode, const std::vector<TSPDetail>& arrays);
};

class TExtChartItems final : public TCustomItemsWithMsg<TExtChartValues, TExtChartTraits> {
 public:
  TExtChartItems();
  ItemPtr AddOrUpdateEx(const std::string& stockCode, const std::vector<TExtChartValue>& arrays);
};

class TDailyJisuSPItems final : public TCustomItemsWithMsg<TDailyJisuSPData, TDailyJisuSPTraits> {
 public:
  TDailyJisuSPItems();

  void ItemToJAEx(const std::string& upjongCode, TJsonArray& resultJA, int maxCount) const;
  // The item keyed "01" for KOSPI or "001" for KOSDAQ; null for another market or when absent.
  ItemPtr GetItemByMarketType(Data::Types::TMarketType marketType) const;
};

// ----- Process-wide lists (user-interface thread) -----
TDailySPItems& DailySPItems();
TSPDetailItems& SPDetailItems();
TExtChartItems& ExtChartItems();
TDailyJisuSPItems& DailyJisuSPItems();

}  // namespace Data::Items
