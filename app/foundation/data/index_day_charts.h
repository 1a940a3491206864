#pragma once
// Day candles of the two market indices and of the sectors, one list per index or sector, each
// item one day keyed by its date. The KOSPI and KOSDAQ charts are process-wide lists; the sector
// charts are created on demand by the container TUpjongChartCore, which maps a sector's market and
// code to its DataId and back. A list also turns its candles into the point arrays of the chart
// page. The charts live in memory only. Lists and container lock themselves (reentrant locks);
// used from the user-interface thread.

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/data_types.h"
#include "app/foundation/json_types.h"

namespace Data::Items {

using Data::Types::TCandle;
using Data::Types::TMarketType;

inline constexpr int kKospiIndexChartDataId = 80;
inline constexpr int kKosdaqIndexChartDataId = 82;
// Every chart keeps at most this many days; the collection drops list position 0 beyond it.
inline constexpr int kIndexChartMaxItemCount = 400;
// Sector n of KOSPI is 10000 + n, of KOSDAQ 11000 + n; 20000 and above name no sector.
inline constexpr int kKospiSectorDataIdBase = 10000;
inline constexpr int kKosdaqSectorDataIdBase = 11000;
inline constexpr int kSectorDataIdEnd = 20000;

// One day: [the candle's positional array]. Prices are whole numbers, index values times 100.
struct TCompositeIndexChartData {
  TCandle Candle;

  void Clear() { *this = TCompositeIndexChartData(); }
  bool IsValid() const { return Candle.IsValid(); }
  void UpdateCandle(const TCandle& candle) { Candle = candle; }
};

// Key: the candle's date as "YYYY-MM-DD". Equal when the candles do not differ
// (TCandle::IsChanged).
struct TCompositeIndexChartTraits {
  static std::string Key(const TCompositeIndexChartData& data);
  static void ToJA(const TCompositeIndexChartData& data, TJsonArray& ja);
  // Element 0 must be an array (or null); anything else raises EJsonConvertError.
  static TCompositeIndexChartData FromJA(const TJsonArray& ja);
  static bool IsSame(const TCompositeIndexChartData& a, const TCompositeIndexChartData& b) {
    return !a.Candle.IsChanged(b.Candle);
  }
};

class TCompositeIndexChartItems final
    : public TCustomItemsWithMsg<TCompositeIndexChartData, TCompositeIndexChartTraits> {
 public:
  TCompositeIndexChartItems(int dataId, const std::string& dataName, int maxItemCount,
                            const std::string& upCode, const std::string& upName,
                            TMarketType marketType);

  const std::string& UpCode() const { return FUpCode; }
  TMarketType MarketType() const { return FMarketType; }
  const std::string& UpName() const { return FUpName; }

  // A whole received list is refined at once; pushed days are not.
  bool FromJA(const TJsonArray& ja) override;
  // Removes (and announces) every day whose candle is not valid or lies after today.
  void RefineData();
  // Orders the list by candle date, oldest first.
  void Sort();

  // Sorts, then appends the chart point of every day up to today in date order (each day logged
  // under "지수차트_데이터"). Nothing for a value that is no array.
  void ToChartJA(TJsonArray& ja);
  TJsonArray ToChartJA();
  // Appends [day as Unix seconds, O/100, H/100, L/100, C/100, V] when the candle's date and open
  // are above 0; nothing otherwise, for a null item or a value that is no array.
  static void ToItemChartItemJA(const TCompositeIndexChartData& itemData, TJsonArray& ja);
  static void ToItemChartItemJA(const ItemPtr& item, TJsonArray& ja);

 private:
  std::string FUpCode;
  TMarketType FMarketType;
  std::string FUpName;
};

// A row of the fixed charts' table; their files are the collection's default.
struct TIndexChartInfo {
  int DataId;
  std::string_view DataName;
  std::string_view FileName;
  int MaxItemCount;
  std::string_view UpCode;
  std::string_view UpName;
  TMarketType MarketType;
  TCompositeIndexChartItems& (*Items)();
};

// The KOSPI (80) and KOSDAQ (82) charts.
std::span<const TIndexChartInfo> IndexCharts();

// The sector charts, created on demand and kept until the container goes.
class TUpjongChartCore {
 public:
  TUpjongChartCore() = default;
  ~TUpjongChartCore();
  TUpjongChartCore(const TUpjongChartCore&) = delete;
  TUpjongChartCore& operator=(const TUpjongChartCore&) = delete;

  // 10000 + code for KOSPI, 11000 + code for KOSDAQ; -1 when the code is not a positive whole
  // number or the market is neither.
  static int GetDataId(const std::string& upCode, TMarketType marketType);
  // The inverse: 10000..10999 is KOSPI with a code of at least two digits, 11000..19999 KOSDAQ
  // with at least three; mtNone and an empty code otherwise.
  static TMarketType GetUpMarketType(int dataId);
  static std::string GetUpCode(int dataId);

  // Null when absent. The lists are keyed by code text alone, without the market.
  TCompositeIndexChartItems* ChartItems(int dataId) const;
  TCompositeIndexChartItems* ChartItems(const std::string& upCode) const;

  // The list of upCode, created when absent (a code that is not a positive number gets DataId
  // -1), then the day stored into it.
  TCompositeIndexChartItems* AddOrUpdate(const std::string& upCode, const std::string& upName,
                                         const std::string& dataName, TMarketType marketType,
                                         const TCompositeIndexChartData& chartData);
  TCompositeIndexChartItems* AddOrUpdate(const std::string& upCode, const std::string& upName,
                                         const std::string& dataName, TMarketType marketType);
  TCompositeIndexChartItems* AddOrUpdate(const std::string& upCode, TMarketType marketType);
  // Null for a DataId that names no sector.
  TCompositeIndexChartItems* AddOrUpdate(int dataId);

  // Applied by the list of dataId; a change never creates a list.
  void ProcessItemChange(int dataId, TItemChangeType changeType, const TJsonArray& ja,
                         const std::string& itemId);

  // A list for every sector of UpjongItems(), each list loading its file; and the inverse.
  void Load();
  void Save();

 private:
  TCompositeIndexChartItems* CreateOrGetLocked(const std::string& upCode, const std::string& upName,
                                               const std::string& dataName, TMarketType marketType);

  mutable std::recursive_mutex FLock;  // guards FDic, FDataIdDic and FList
  std::unordered_map<std::string, TCompositeIndexChartItems*> FDic;  // by up code
  std::unordered_map<int, TCompositeIndexChartItems*> FDataIdDic;    // by DataId
  std::vector<std::unique_ptr<TCompositeIndexChartItems>> FList;     // creation order; owns
};

// Created on first use, freed at finalization.
TCompositeIndexChartItems& KospiIndexChartItems();
TCompositeIndexChartItems& KosdaqIndexChartItems();
TUpjongChartCore& UpjongChartCore();

}  // namespace Data::Items
