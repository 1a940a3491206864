/*
 * Keeps day candles for the two market indices and for single sectors, and turns a list into chart
 * points. A received list goes through FromJA, which drops unusable days at once; a single pushed
 * day skips that step, so ToChartJA tests the date again before it emits a point. FList owns the
 * sector lists, while FDic and FDataIdDic point to the same objects, so the three change together
 * under FLock. A sector's DataId is computed from its market and code and can be turned back, so a
 * caller holding just the DataId can still get its list. The two index charts stand outside that
 * container.
 */
#include "app/foundation/data/index_day_charts.h"

#include <nlohmann/json.hpp>

#include "app/foundation/data/positional_ja.h"
#include "app/foundation/data/server_lists.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "platform/text.h"

namespace Data::Items {

namespace {

using namespace Data::Types::positional;

constexpr const char* kChartDataLogTag = "지수차트_데이터";
// Shared by the item key and the log line. It holds no time of day, so two candles of one date
// fall on the same key.
constexpr const char* kDateKeyFormat = "YYYY-MM-DD";

// Items is a function pointer, so walking the table creates no chart; the chart is built when that
// function is first called. FixedChart reads its constructor arguments from here.
constexpr TIndexChartInfo kIndexCharts[] = {
    {kKospiIndexChartDataId, "KOSPI 지수 일봉", "data\\80.json", kIndexChartMaxItemCount, "0001",
     "KOSPI", TMarketType::mtKOSPI, &KospiIndexChartItems},
    {kKosdaqIndexChartDataId, "KODAQ 지수 일봉", "data\\82.json", kIndexChartMaxItemCount, "1001",
     "KOSDAQ", TMarketType::mtKOSDAQ, &KosdaqIndexChartItems},
};

// Holds the fixed chart of one table row.
template <int DataId>
struct FixedChart {
  // Each DataId makes a FixedChart type of its own and so a singleton of its own. For 82 the loop
  // passes the first row and returns the second.
  static const TIndexChartInfo& Row() {
    for (const TIndexChartInfo& row : kIndexCharts) {
      if (row.DataId == DataId) return row;
    }
    // Gives the function a result for an id without a row; 80 and 82 both return from the loop.
    return kIndexCharts[0];
  }
  TCompositeIndexChartItems items{Row().DataId,
                                  std::string(Row().DataName),
                                  Row().MaxItemCount,
                                  std::string(Row().UpCode),
                                  std::string(Row().UpName),
                                  Row().MarketType};
};

}  // namespace

std::span<const TIndexChartInfo> IndexCharts() { return kIndexCharts; }

// ----- TCompositeIndexChartData -----

std::string TCompositeIndexChartTraits::Key(const TCompositeIndexChartData& data) {
  return platform::FormatDateTime(kDateKeyFormat, data.Candle.T);
}

void TCompositeIndexChartTraits::ToJA(const TCompositeIndexChartData& data, TJsonArray& ja) {
  if (!ArrayTarget(ja)) return;
  // The candle is nested as one element, the shape FromJA expects at index 0.
  ja.push_back(data.Candle.ToJA());
}

TCompositeIndexChartData TCompositeIndexChartTraits::FromJA(const TJsonArray& ja) {
  TCompositeIndexChartData data;
  // An empty array yields a default day instead of an error; elements after the first are not
  // read.
  if (Count(ja) < 1) return data;
  data.Candle.FromJA(Nested(ja, 0));
  return data;
}

// ----- TCompositeIndexChartItems -----

TCompositeIndexChartItems::TCompositeIndexChartItems(int dataId, const std::string& dataName,
                                                     int maxItemCount, const std::string& upCode,
                                                     const std::string& upName,
                                                     TMarketType marketType)
    : TCustomItemsWithMsg(dataId, dataName, maxItemCount),
      FUpCode(upCode),
      FMarketType(marketType),
      FUpName(upName) {}

bool TCompositeIndexChartItems::FromJA(const TJsonArray& ja) {
  const bool ok = TCustomItemsWithMsg::FromJA(ja);
  // Runs even when the base call reports failure, so days it may have stored are filtered too. The
  // returned value is the base's alone and does not tell whether days were removed.
  RefineData();
  return ok;
}

void TCompositeIndexChartItems::RefineData() {
  for (const ItemPtr& item : ToArray()) {
    const TCandle& candle = item->Data().Candle;
    if (!candle.IsValid() || !IsTodayOrBefore(candle.T)) Remove(item);
  }
}

// Reorders the stored list itself. With the oldest day at position 0, that is the day the
// collection drops when the list outgrows its limit.
void TCompositeIndexChartItems::Sort() {
  SortList([](const ItemPtr& a, const ItemPtr& b) {
    return platform::CompareDate(a->Data().Candle.T, b->Data().Candle.T);
  });
}

void TCompositeIndexChartItems::ToChartJA(TJsonArray& ja) {
  if (!ArrayTarget(ja)) return;
  // Held from the sort to the last point, so the order cannot change in between. Sort and ToArray
  // may lock again because the lock is reentrant.
  std::scoped_lock lock(FLock);
  Sort();
  for (const ItemPtr& item : ToArray()) {
    const TCandle& candle = item->Data().Candle;
    // Logged before the date test, so a future day shows up in the log but not in the chart. The
    // close is the raw whole number: 250012 stands for 2500.12.
    MyDebug().DebugOutput(
        platform::Format("%s|%d", platform::FormatDateTime(kDateKeyFormat, candle.T), candle.C),
        /*showDebug*/ false, /*logToFile*/ true, kChartDataLogTag);
    if (IsTodayOrBefore(candle.T)) ToItemChartItemJA(item->Data(), ja);
  }
}

TJsonArray TCompositeIndexChartItems::ToChartJA() {
  TJsonArray ja = TJsonArray::array();
  ToChartJA(ja);
  return ja;
}

void TCompositeIndexChartItems::ToItemChartItemJA(const TCompositeIndexChartData& itemData,
                                                  TJsonArray& ja) {
  const TCandle& candle = itemData.Candle;
  // A day needs both a positive date and a positive open; filled high, low or close values do not
  // make up for a missing open.
  if (!(candle.T > 0) || candle.O <= 0 || !ArrayTarget(ja)) return;
  TJsonArray point = TJsonArray::array();
  point.push_back(DateToUnixSec(candle.T));
  // Dividing by 100.0 rather than 100 keeps the decimals: 250012 becomes 2500.12. The volume below
  // is not scaled.
  point.push_back(candle.O / 100.0);
  point.push_back(candle.H / 100.0);
  point.push_back(candle.L / 100.0);
  point.push_back(candle.C / 100.0);
  point.push_back(candle.V);
  ja.push_back(std::move(point));
}

void TCompositeIndexChartItems::ToItemChartItemJA(const ItemPtr& item, TJsonArray& ja) {
  if (item) ToItemChartItemJA(item->Data(), ja);
}

// ----- TUpjongChartCore -----

TUpjongChartCore::~TUpjongChartCore() {
  std::scoped_lock lock(FLock);
  // The maps hold plain pointers into FList, so they are emptied before the lists are freed. The
  // loop then frees the lists in creation order, which clearing the vector alone would not
  // promise.
  FDic.clear();
  FDataIdDic.clear();
  for (auto& items : FList) items.reset();
  FList.clear();
}

int TUpjongChartCore::GetDataId(const std::string& upCode, TMarketType marketType) {
  // Text that is no number becomes -1 and fails the same test as zero. Leading zeros have no
  // effect: "013" with KOSPI gives 10013.
  const int code = platform::StrToIntDef(upCode, -1);
  if (code <= 0) return -1;
  switch (marketType) {
    case TMarketType::mtKOSPI:
      return kKospiSectorDataIdBase + code;
    case TMarketType::mtKOSDAQ:
      return kKosdaqSectorDataIdBase + code;
    default:
      return -1;
  }
}

TMarketType TUpjongChartCore::GetUpMarketType(int dataId) {
  // Both ranges include their base and exclude their end: 10999 is KOSPI and 11000 is KOSDAQ. The
  // index charts' ids 80 and 82 lie below both and give mtNone, as does -1.
  if (dataId >= kKospiSectorDataIdBase && dataId < kKosdaqSectorDataIdBase) {
    return TMarketType::mtKOSPI;
  }
  if (dataId >= kKosdaqSectorDataIdBase && dataId < kSectorDataIdEnd) return TMarketType::mtKOSDAQ;
  return TMarketType::mtNone;
}

std::string TUpjongChartCore::GetUpCode(int dataId) {
  switch (GetUpMarketType(dataId)) {
    case TMarketType::mtKOSPI:
      // Pads to two digits, so 10005 gives "05"; the KOSDAQ branch pads to three, so 11005 gives
      // "005".
      return platform::Format("%.2d", dataId - kKospiSectorDataIdBase);
    case TMarketType::mtKOSDAQ:
      return platform::Format("%.3d", dataId - kKosdaqSectorDataIdBase);
    default:
      return {};
  }
}

// The lock covers the lookup alone. The pointer stays valid afterwards because lists are freed
// only with the container; the caller must not delete it.
TCompositeIndexChartItems* TUpjongChartCore::ChartItems(int dataId) const {
  std::scoped_lock lock(FLock);
  const auto it = FDataIdDic.find(dataId);
  return it == FDataIdDic.end() ? nullptr : it->second;
}

TCompositeIndexChartItems* TUpjongChartCore::ChartItems(const std::string& upCode) const {
  std::scoped_lock lock(FLock);
  const auto it = FDic.find(upCode);
  return it == FDic.end() ? nullptr : it->second;
}

// The caller must hold FLock, since this method does not take it.
TCompositeIndexChartItems* TUpjongChartCore::CreateOrGetLocked(const std::string& upCode,
                                                               const std::string& upName,
                                                               const std::string& dataName,
                                                               TMarketType marketType) {
  // A known code returns its list as it is; the names and market passed in are then ignored.
  if (const auto it = FDic.find(upCode); it != FDic.end()) return it->second;
  const int dataId = GetDataId(upCode, marketType);
  auto created = std::make_unique<TCompositeIndexChartItems>(
      dataId, dataName, kIndexChartMaxItemCount, upCode, upName, marketType);
  // Taken before the move, which leaves created null. The list itself stays where it is when FList
  // grows, so the pointers in both maps remain good.
  TCompositeIndexChartItems* items = created.get();
  FList.push_back(std::move(created));
  FDic[upCode] = items;
  FDataIdDic[dataId] = items;
  return items;
}

TCompositeIndexChartItems* TUpjongChartCore::AddOrUpdate(
    const std::string& upCode, const std::string& upName, const std::string& dataName,
    TMarketType marketType, const TCompositeIndexChartData& chartData) {
  std::scoped_lock lock(FLock);
  TCompositeIndexChartItems* items = CreateOrGetLocked(upCode, upName, dataName, marketType);
  // Runs with the container locked, so the list's own lock is taken inside FLock.
  items->AddOrUpdate(chartData);
  return items;
}

TCompositeIndexChartItems* TUpjongChartCore::AddOrUpdate(const std::string& upCode,
                                                         const std::string& upName,
                                                         const std::string& dataName,
                                                         TMarketType marketType) {
  std::scoped_lock lock(FLock);
  return CreateOrGetLocked(upCode, upName, dataName, marketType);
}

TCompositeIndexChartItems* TUpjongChartCore::AddOrUpdate(const std::string& upCode,
                                                         TMarketType marketType) {
  // A list created this way has empty names, and a later call with names does not fill them in.
  return AddOrUpdate(upCode, std::string(), std::string(), marketType);
}

TCompositeIndexChartItems* TUpjongChartCore::AddOrUpdate(int dataId) {
  const std::string upCode = GetUpCode(dataId);
  const TMarketType marketType = GetUpMarketType(dataId);
  // Keeps an id outside the sector ranges from creating a list. For 10013 the call below gets "13"
  // and KOSPI.
  if (upCode.empty() || marketType == TMarketType::mtNone) return nullptr;
  return AddOrUpdate(upCode, marketType);
}

void TUpjongChartCore::ProcessItemChange(int dataId, TItemChangeType changeType,
                                         const TJsonArray& ja, const std::string& itemId) {
  // ChartItems has released FLock by the time it returns, so the change is applied under the
  // list's own locking. An id without a list is ignored.
  if (TCompositeIndexChartItems* items = ChartItems(dataId)) {
    items->ProcessItemChange(changeType, ja, itemId);
  }
}

// AddOrUpdate locks FLock a second time, which the recursive mutex allows. The sectors must
// already be in UpjongItems(): while that is empty, nothing is loaded.
void TUpjongChartCore::Load() {
  std::scoped_lock lock(FLock);
  for (const TCustomItemPtr<TUpjongData>& sector : UpjongItems().ToArray()) {
    const TUpjongData& data = sector->Data();
    AddOrUpdate(data.Code, data.Name, data.Name, data.MarketType);
    for (const auto& items : FList) items->Load();
  }
}

void TUpjongChartCore::Save() {
  // Keeps lists from being added to FList during the walk.
  std::scoped_lock lock(FLock);
  for (const auto& items : FList) items->Save(true);
}

// ----- Process-wide charts -----

TCompositeIndexChartItems& KospiIndexChartItems() {
  return platform::Singleton<FixedChart<kKospiIndexChartDataId>>::Instance().items;
}

TCompositeIndexChartItems& KosdaqIndexChartItems() {
  return platform::Singleton<FixedChart<kKosdaqIndexChartDataId>>::Instance().items;
}

TUpjongChartCore& UpjongChartCore() { return platform::Singleton<TUpjongChartCore>::Instance(); }

}  // namespace Data::Items
