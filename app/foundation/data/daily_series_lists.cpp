/*
 * Converts four kinds of daily series between JSON arrays and records, keeps them current and
 * holds them in process-wide keyed lists. A whole series comes in through a trait's FromJA or an
 * AddOrUpdateEx, while a single newer entry goes through UpdateNewestValue into the shared
 * MergeNewestValue. The merging code relies on index 0 being the newest entry, so a series must be
 * in that order before a merge. Some changes are also announced as a TMsgNewestValue, but a merge
 * reports only through its changed flag. DataId 16 has a further path, AddOrUpdateFromSPData,
 * which edits a copy of the item's data and stores it back under the list's lock.
 */
#include "app/foundation/data/daily_series_lists.h"

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>

#include "app/foundation/data/positional_ja.h"
#include "app/foundation/data/sp_items.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/singletons.h"

namespace Data::Items {

namespace {

using namespace Data::Types::positional;

// The rows hold addresses of accessor functions, not list objects, so the table can be constexpr
// and reading it constructs no list. The first row is also what DailyRow returns for an id it
// can't find, so reordering the rows changes that fallback.
constexpr TServerListInfo kDailySeriesLists[] = {
    {kDailySPDataId, "일자별 수급", "data\\DailySP.json", kNoItemLimit, &ListAccessor<&DailySPItems>},
    {kSPDetailDataId, "수급상세", "data\\100.json", kNoItemLimit, &ListAccessor<&SPDetailItems>},
    {kExtChartDataId, "기타차트데이터", "data\\102.json", kNoItemLimit, &ListAccessor<&ExtChartItems>},
    {kDailyJisuSPDataId, "일자별 지수 업종별 매매동향", "data\\DailyJisuSP.json", kNoItemLimit,
     &ListAccessor<&DailyJisuSPItems>},
};

// Never yields null: an id without a row gives the DataId 16 row, so the two helpers below can
// dereference the result unchecked.
const TServerListInfo& DailyRow(int dataId) {
  const TServerListInfo* row = FindListRow(kDailySeriesLists, dataId);
  return row != nullptr ? *row : kDailySeriesLists[0];
}
std::string DailyNameOf(int dataId) { return std::string(DailyRow(dataId).DataName); }
std::filesystem::path DailyFileOf(int dataId) {
  return platform::ProgramFile(DailyRow(dataId).FileName);
}

constexpr const char* kExceptionTag = "Exception";
// The sector codes are text keys, so "01" and "001" name two different items; turning them into
// numbers would make them collide.
constexpr const char* kKospiSectorCode = "01";
constexpr const char* kKosdaqSectorCode = "001";

void LogReadFailure(const std::string& text) {
  MyDebug().DebugOutput(text, /*showDebug*/ true, /*logToFile*/ true, kExceptionTag);
}

// The message keeps only a reference to entryJA. Callers here may pass a temporary, since it lives
// until the call ends, but a receiver that needs the entry later must copy it.
void SendNewestValue(int dataId, const std::string& code, const TJsonArray& entryJA) {
  auto& manager = platform::TMessageManager::DefaultManager();
  manager.SendMessage(&manager, TMsgNewestValue(dataId, code, entryJA));
}

template <class Entry>
int CompareEntryDays(const Entry& a, const Entry& b) {
  return platform::CompareDate(a.T, b.T);
}
// Overload resolution prefers this to the template for TExtChartValue, whose T is a plain day
// number and not a date-time. It compares instead of subtracting because the difference of two
// unsigned 32-bit numbers need not fit an int.
int CompareEntryDays(const TExtChartValue& a, const TExtChartValue& b) {
  return a.T < b.T ? -1 : (a.T > b.T ? 1 : 0);
}

// The newest-value update of every series: a later day pushes the oldest entry out, the same day
// replaces the newest entry when it differs, an earlier day changes nothing.
template <class Entry, class BeforeReplace>
void MergeNewestValue(std::vector<Entry>& series, const TJsonArray& valueJA, bool& changed,
                      BeforeReplace beforeReplace) {
  // Cleared on entry, unlike the flags of TDailySPData::Sort and AddOrUpdate, so a merge
  // overwrites whatever an earlier step stored in the same variable.
  changed = false;
  // A single entry can't start a series: until a whole one has been received, updates are dropped.
  if (series.empty()) return;
  Entry value{};
  // Parsed into a local first, so an exception from FromJA leaves the series as it was. For
  // TExtChartValue an array of fewer than 4 elements gives T = 0, which orders before any entry
  // with a non-zero T and is then ignored.
  value.FromJA(valueJA);
  const int order = CompareEntryDays(value, series.front());
  if (order < 0) return;
  if (order == 0) {
    if (!value.IsChanged(series.front())) return;
    // The hook must run before the assignment: it may adjust the new value using figures of the
    // old entry, which the next line overwrites.
    beforeReplace(value, series.front());
    series.front() = value;
    changed = true;
    return;
  }
  // Removing before inserting keeps the length constant: days 5, 4, 3 merged with day 6 become 6,
  // 5, 4. It works for one entry too, as index 0 is a valid insert position in the emptied array.
  // Skipped days are not filled in.
  DeleteSPSimpleAt(series, static_cast<int>(series.size()) - 1);
  InsertSPSimpleAt(series, 0, value);
  changed = true;
}

template <class Entry>
void MergeNewestValue(std::vector<Entry>& series, const TJsonArray& valueJA, bool& changed) {
  MergeNewestValue(series, valueJA, changed, [](Entry&, const Entry&) {});
}

// Equal counts and, when not empty, equal first and last entries.
template <class Entry>
bool SameEnds(const std::vector<Entry>& a, const std::vector<Entry>& b) {
  // Only the ends are compared, which keeps the check cheap for long series; two series of equal
  // length that differ only in the middle count as the same.
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return a.front().IsSame(b.front()) && a.back().IsSame(b.back());
}

template <class Entry>
Entry Newest(const std::vector<Entry>& series) {
  return series.empty() ? Entry{} : series.front();
}

// Adds the whole series as one nested element, giving [code, [[entry], [entry]]] once the caller
// has pushed the code. An empty series adds an empty array, so the element count stays at two.
template <class Entry>
void AppendSeries(const std::vector<Entry>& series, TJsonArray& ja) {
  TJsonArray entries = TJsonArray::array();
  for (const Entry& entry : series) entries.push_back(entry.ToJA());
  ja.push_back(std::move(entries));
}

// Replaces the series; announces a newest entry that differs from the one before.
template <class Entry>
void ReplaceSeries(std::vector<Entry>& series, const std::vector<Entry>& arrays, int dataId,
                   const std::string& code) {
  // Has to be a copy, because the assignment below overwrites or frees the old front entry. An
  // empty series takes part as a default entry, so filling one is announced if its newest entry
  // differs from that default.
  const Entry before = Newest(series);
  series = arrays;
  const Entry after = Newest(series);
  if (after.IsChanged(before)) SendNewestValue(dataId, code, after.ToJA());
}

}  // namespace

std::span<const TServerListInfo> DailySeriesLists() { return kDailySeriesLists; }

// ----- TExtChartValue -----

void TExtChartValue::FromJA(const TJsonArray& ja) {
  // Clearing comes before the length check, so a short array leaves zeros and not the previous
  // values. Elements beyond the fourth are ignored.
  Clear();
  if (Count(ja) < 4) return;
  T = DayU(ja, 0);
  SPK = Whole(ja, 1);
  SPKAcc = Whole(ja, 2);
  FHoldings = Whole(ja, 3);
}

void TExtChartValue::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  // The signed 64-bit type holds the full range of the unsigned day number and matches the kind of
  // the other three elements.
  ja.push_back(static_cast<int64_t>(T));
  ja.push_back(SPK);
  ja.push_back(SPKAcc);
  ja.push_back(FHoldings);
}

TJsonArray TExtChartValue::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TExtChartValue::ToJson() const { return Compact(ToJA()); }

// ----- TDailySPData -----

void TDailySPData::AddOrUpdate(const TSPSimple& data, bool& alreadyExists, bool& updated) {
  alreadyExists = false;
  if (FSPArray.empty()) return;
  TSPSimple& newest = FSPArray.front();
  // Only a same-day entry is accepted; data of a later day is ignored here and enters the series
  // through UpdateNewestValue.
  if (!platform::IsSameDay(data.T, newest.T) || !data.IsChanged(newest)) return;
  newest = data;
  updated = true;
  // Receivers should take the entry from the message: AddOrUpdateFromSPData calls this on a copy
  // that it stores in the item only afterwards.
  SendNewestValue(kDailySPDataId, FStockCode, data.ToJA());
}

// The descending comparison puts the newest day at index 0, and the stable sort keeps entries of
// one day in their received order. Reordering alone does not set changed. At most one entry is
// dropped per call: 21 become 20, and 22 become 21.
void TDailySPData::Sort(bool& changed) {
  std::stable_sort(FSPArray.begin(), FSPArray.end(), [](const TSPSimple& a, const TSPSimple& b) {
    return platform::CompareDate(a.T, b.T) > 0;
  });
  if (FSPArray.size() <= static_cast<size_t>(kDailySPMaxEntries)) return;
  DeleteSPSimpleAt(FSPArray, static_cast<int>(FSPArray.size()) - 1);
  changed = true;
}

void TDailySPData::UpdateNewestValue(const TJsonArray& valueJA, bool& changed) {
  MergeNewestValue(FSPArray, valueJA, changed);
}

// ----- TSPDetails -----

bool TSPDetails::IsSame(const TSPDetails& other) const { return SameEnds(Arrays, other.Arrays); }

TSPDetail TSPDetails::LastestData() const { return Newest(Arrays); }

void TSPDetails::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(StockCode);
  AppendSeries(Arrays, ja);
}

TJsonArray TSPDetails::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TSPDetails::ToJson() const { return Compact(ToJA()); }

void TSPDetails::FromJA(const TJsonArray& ja) {
  if (Count(ja) < 2) return;
  StockCode = Text(ja, 0);
  const TJsonArray& entries = Nested(ja, 1);
  // Emptying before the resize makes every element a fresh default, so no figures of the former
  // series remain if an entry fails to parse partway.
  Arrays.clear();
  Arrays.resize(Count(entries));
  for (size_t i = 0; i < Arrays.size(); ++i) Arrays[i].FromJA(Nested(entries, i));
}

// StockCode must be set beforehand, since it goes out as the code in the message.
void TSPDetails::UpdateArrays(const std::vector<TSPDetail>& arrays) {
  ReplaceSeries(Arrays, arrays, kSPDetailDataId, StockCode);
}

void TSPDetails::UpdateNewestValue(const TJsonArray& valueJA, bool& changed) {
  MergeNewestValue(Arrays, valueJA, changed);
}

// ----- TExtChartValues -----

bool TExtChartValues::IsSame(const TExtChartValues& other) const {
  return SameEnds(Arrays, other.Arrays);
}

TExtChartValue TExtChartValues::LastestData() const { return Newest(Arrays); }

void TExtChartValues::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(StockCode);
  AppendSeries(Arrays, ja);
}

TJsonArray TExtChartValues::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TExtChartValues::ToJson() const { return Compact(ToJA()); }

void TExtChartValues::FromJA(const TJsonArray& ja, int maxCount) {
  if (Count(ja) < 2) return;
  StockCode = Text(ja, 0);
  const TJsonArray& values = Nested(ja, 1);
  const size_t count = Count(values);
  // Negative limits are raised to 0 before the cast, which would otherwise turn -1 into a huge
  // count. With 605 values and a limit of 600, kept is 600 and first is 5, so received values 5 to
  // 604 land at indexes 0 to 599.
  const size_t kept = std::min(count, static_cast<size_t>(std::max(maxCount, 0)));
  const size_t first = count - kept;
  Arrays.clear();
  Arrays.resize(kept);
  for (size_t i = 0; i < kept; ++i) Arrays[i].FromJA(Nested(values, first + i));
}

void TExtChartValues::UpdateArrays(const std::vector<TExtChartValue>& arrays) {
  ReplaceSeries(Arrays, arrays, kExtChartDataId, StockCode);
}

void TExtChartValues::UpdateNewestValue(const TJsonArray& valueJA, bool& changed) {
  MergeNewestValue(Arrays, valueJA, changed);
}

// ----- TDailyJisuSPData -----

TJisuSPData TDailyJisuSPData::GetData(platform::TDateTime date) const {
  for (const TJisuSPData& entry : FDataArray) {
    if (platform::IsSameDay(entry.T, date)) return entry;
  }
  return TJisuSPData();
}

void TDailyJisuSPData::UpdateNewestValue(const TJsonArray& valueJA, bool& changed) {
  // Called only for a same-day entry that differs, while old still holds the previous figures. The
  // test below compares the full T, so another time on the same day carries nothing forward.
  MergeNewestValue(FDataArray, valueJA, changed, [](TJisuSPData& value, const TJisuSPData& old) {
    // The same moment again: the figures' update times carry forward.
    if (value.T == old.T) value.ProcessUpdateTime(old);
  });
}

TJisuSPData TDailyJisuSPData::LastestData() const { return Newest(FDataArray); }

void TDailyJisuSPData::UpdateArrays(const std::vector<TJisuSPData>& arrays) {
  ReplaceSeries(FDataArray, arrays, kDailyJisuSPDataId, FUpjongCode);
}

// ----- Traits -----

void TDailySPTraits::ToJA(const TDailySPData& data, TJsonArray& ja) {
  // The emptiness test precedes any write, so an empty series leaves no lone code behind, which
  // FromJA would reject for having fewer than 2 elements.
  if (data.FSPArray.empty() || !ArrayTarget(ja)) return;
  ja.push_back(data.FStockCode);
  AppendSeries(data.FSPArray, ja);
}

TDailySPData TDailySPTraits::FromJA(const TJsonArray& ja) {
  TDailySPData data;
  if (Count(ja) < 2) return data;
  try {
    data.FStockCode = Text(ja, 0);
    const TJsonArray& entries = Nested(ja, 1);
    data.SetLengnthArray(static_cast<int>(Count(entries)));
    for (size_t i = 0; i < data.FSPArray.size(); ++i) {
      data.FSPArray[i].FromJA(Nested(entries, i));
    }
  } catch (const std::exception& e) {
    // Drops the entries parsed so far along with the defaults after them; a code that was already
    // read stays, so the item keeps its key.
    data.FSPArray.clear();
    LogReadFailure(platform::Format("TDailySPItems.DoItemFromJAFunc|Exception=%s|%s", e.what(),
                                    Compact(ja[1])));
  }
  // The flag is required by Sort but not used here; the call is made for the order and the
  // trimming, and does nothing to a series just cleared.
  bool changed = false;
  data.Sort(changed);
  return data;
}

bool TDailySPTraits::IsSame(const TDailySPData& a, const TDailySPData& b) {
  return a.FStockCode == b.FStockCode && SameEnds(a.FSPArray, b.FSPArray);
}

// Wraps code and series in one extra array level, which FromJA below unwraps with Nested(ja, 0).
// An empty series is still written, unlike in TDailySPTraits.
void TSPDetailTraits::ToJA(const TSPDetails& data, TJsonArray& ja) {
  if (!ArrayTarget(ja)) return;
  ja.push_back(data.ToJA());
}

// Parse errors are not caught here, so they reach the caller, in contrast to the DataId 16 and 120
// readers.
TSPDetails TSPDetailTraits::FromJA(const TJsonArray& ja) {
  TSPDetails data;
  if (Count(ja) < 1) return data;
  data.FromJA(Nested(ja, 0));
  return data;
}

void TExtChartTraits::ToJA(const TExtChartValues& data, TJsonArray& ja) {
  if (!ArrayTarget(ja)) return;
  ja.push_back(data.ToJA());
}

TExtChartValues TExtChartTraits::FromJA(const TJsonArray& ja) {
  TExtChartValues data;
  if (Count(ja) < 1) return data;
  data.FromJA(Nested(ja, 0), kExtChartMaxValues);
  return data;
}

void TDailyJisuSPTraits::ToJA(const TDailyJisuSPData& data, TJsonArray& ja) {
  if (data.FDataArray.empty() || !ArrayTarget(ja)) return;
  ja.push_back(data.FUpjongCode);
  AppendSeries(data.FDataArray, ja);
}

TDailyJisuSPData TDailyJisuSPTraits::FromJA(const TJsonArray& ja) {
  TDailyJisuSPData data;
  if (Count(ja) < 2) return data;
  try {
    data.FUpjongCode = Text(ja, 0);
    const TJsonArray& entries = Nested(ja, 1);
    // Filled apart from the record, so an entry that throws leaves FDataArray empty and sends no
    // message. The received order is kept, as no sort follows.
    std::vector<TJisuSPData> series(Count(entries));
    for (size_t i = 0; i < series.size(); ++i) series[i].FromJA(Nested(entries, i));
    // The record is new, so its previous newest entry is the default one, and any entry that
    // differs from it is announced. The code must already be set for that message.
    data.UpdateArrays(series);
  } catch (const std::exception& e) {
    LogReadFailure(platform::Format("TDailyJisuSPItems.DoItemFromJAFunc|Exception=%s|JA=%s",
                                    e.what(), Compact(ja)));
  }
  return data;
}

bool TDailyJisuSPTraits::IsSame(const TDailyJisuSPData& a, const TDailyJisuSPData& b) {
  if (a.FUpjongCode != b.FUpjongCode || a.FDataArray.size() != b.FDataArray.size()) return false;
  const size_t count = a.FDataArray.size();
  // Below three entries, code and count alone decide. The test also keeps count - 2 from wrapping
  // around for 0 or 1. With exactly three entries the indexes compared are 0, 2 and 1, so the
  // whole series is covered.
  if (count < 3) return true;
  const auto& x = a.FDataArray;
  const auto& y = b.FDataArray;
  return x.front().IsSame(y.front()) && x.back().IsSame(y.back()) &&
         x[count - 2].IsSame(y[count - 2]);
}

// ----- Lists -----

TDailySPItems::TDailySPItems()
    : TCustomItemsWithMsg(kDailySPDataId, DailyNameOf(kDailySPDataId), kNoItemLimit) {
  SetFileName(DailyFileOf(kDailySPDataId));
}

void TDailySPItems::ItemToJAEx(const std::string& stockCode, TJsonArray& resultJA,
                               int maxCount) const {
  ItemToJA(stockCode, resultJA);
}

// The item is returned whether or not anything changed, so the result doesn't tell the caller if
// an update took place.
TDailySPItems::ItemPtr TDailySPItems::AddOrUpdateFromSPData(const TSPData& spData) {
  const ItemPtr item = Item(spData.S);
  if (!item || item->Data().FSPArray.empty()) return item;
  TSPSimple entry;
  entry.FromSPData(spData);
  if (!entry.IsValid()) return item;
  // Edits are made on a copy, so FLock is needed only for the short moment of storing it, and the
  // message sent by AddOrUpdate goes out without this function holding the lock.
  TDailySPData data = item->Data();
  bool alreadyExists = false;
  bool updated = false;
  data.AddOrUpdate(entry, alreadyExists, updated);
  if (!updated) return item;
  data.Sort(updated);
  {
    std::scoped_lock lock(FLock);
    item->SetData(std::move(data));
  }
  DailySPItems().Updated(item);
  return item;
}

TDailySPItems::ItemPtr TDailySPItems::AddOrUpdateFromSPData(
    const std::shared_ptr<::TSPItem>& spItem) {
  if (!spItem) return nullptr;
  return AddOrUpdateFromSPData(spItem->Data());
}

TSPDetailItems::TSPDetailItems()
    : TCustomItemsWithMsg(kSPDetailDataId, DailyNameOf(kSPDetailDataId), kNoItemLimit) {}

// Fills Arrays directly and not through UpdateArrays, so building the record sends no newest-value
// message of its own.
TSPDetailItems::ItemPtr TSPDetailItems::AddOrUpdateEx(const std::string& stockCode,
                                                      const std::vector<TSPDetail>& arrays) {
  TSPDetails data;
  data.StockCode = stockCode;
  data.Arrays = arrays;
  return AddOrUpdate(data);
}

TExtChartItems::TExtChartItems()
    : TCustomItemsWithMsg(kExtChartDataId, DailyNameOf(kExtChartDataId), kNoItemLimit) {}

TExtChartItems::ItemPtr TExtChartItems::AddOrUpdateEx(const std::string& stockCode,
                                                      const std::vector<TExtChartValue>& arrays) {
  TExtChartValues data;
  data.StockCode = stockCode;
  data.Arrays = arrays;
  return AddOrUpdate(data);
}

TDailyJisuSPItems::TDailyJisuSPItems()
    : TCustomItemsWithMsg(kDailyJisuSPDataId, DailyNameOf(kDailyJisuSPDataId), kNoItemLimit) {
  SetFileName(DailyFileOf(kDailyJisuSPDataId));
}

void TDailyJisuSPItems::ItemToJAEx(const std::string& upjongCode, TJsonArray& resultJA,
                                   int maxCount) const {
  ItemToJA(upjongCode, resultJA);
}

TDailyJisuSPItems::ItemPtr TDailyJisuSPItems::GetItemByMarketType(
    Data::Types::TMarketType marketType) const {
  switch (marketType) {
    case Data::Types::TMarketType::mtKOSPI:
      return Item(kKospiSectorCode);
    case Data::Types::TMarketType::mtKOSDAQ:
      return Item(kKosdaqSectorCode);
    default:
      return nullptr;
  }
}

// ----- Process-wide lists -----

TDailySPItems& DailySPItems() { return platform::Singleton<TDailySPItems>::Instance(); }
TSPDetailItems& SPDetailItems() { return platform::Singleton<TSPDetailItems>::Instance(); }
TExtChartItems& ExtChartItems() { return platform::Singleton<TExtChartItems>::Instance(); }
TDailyJisuSPItems& DailyJisuSPItems() { return platform::Singleton<TDailyJisuSPItems>::Instance(); }

}  // namespace Data::Items
