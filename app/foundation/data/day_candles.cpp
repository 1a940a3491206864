/*
 * Keeps daily price candles per stock code in day order, derives highs and lows over several time
 * windows, and loads and saves the candles as JSON, one file per code. TDayCandlesCore holds the
 * series in a list and in a lookup by code, and routes a tick or a JSON row to the TDayCandles of
 * its code. The update methods of a series change its sorted list under its lock, refresh the
 * parallel column arrays and the high/low table, and report to the store through an owner pointer.
 * TStockDayCandles is a simpler sorted list with no owner, columns or table. Methods call each
 * other while holding FLock, so both locks must be recursive; where both are needed, the store's
 * is taken before the series'.
 */
#include "app/foundation/data/day_candles.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "app/foundation/app_messages.h"
#include "app/foundation/data/data_messages.h"
#include "app/foundation/data/positional_ja.h"
#include "app/foundation/data/stock_code_files.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/message_manager.h"
#include "platform/singletons.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
namespace pos = Data::Types::positional;
using Data::Types::TDayCandle;
using Data::Types::TNewHighPriceData;

constexpr uint32_t kSecondsPerDay = 86400;
// 365.25 / 12, the mean length of a month; it turns the span of a series into whole months.
constexpr double kDaysPerMonth = 30.4375;
constexpr int kLowStart = 2147483647;  // a low no close reaches
constexpr int kMinChartValues = 6;     // T, O, H, L, C, V
// With fewer candles RecalcNewHighLocked leaves the table as it was.
constexpr int kMinSeriesForTable = 3;
constexpr int kMonthsForWeekTables = 3;
constexpr int kMarketHoursStartMs = 9 * 3600 * 1000;
constexpr int kMarketHoursEndMs = (15 * 3600 + 35 * 60) * 1000;  // 15:35:00, included

bool IsWeekend(uint32_t dayU) {
  const int dayOfWeek = platform::DayOfWeek(UnixSecToDateTime(dayU));
  return dayOfWeek == 1 || dayOfWeek == 7;  // Sunday, Saturday
}

// Both ends are included to the millisecond: 15:35:00.000 is 56,100,000 ms and inside,
// 15:35:00.001 is outside.
bool IsMarketHours(platform::TDateTime now) {
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  platform::DecodeTime(now, hour, minute, second, millisecond);
  const int ms = ((hour * 60 + minute) * 60 + second) * 1000 + millisecond;
  return ms >= kMarketHoursStartMs && ms <= kMarketHoursEndMs;
}

// Compares a candle with a bare day so that std::lower_bound can search without building a candle.
// It needs the list sorted by T().
bool DayLess(const TDayCandle& candle, uint32_t dateU) { return candle.T() < dateU; }

// Returns end() when the day is not held. The check of the last element spares the binary search,
// which relies on ascending days.
std::vector<TDayCandle>::const_iterator FindDay(const std::vector<TDayCandle>& list,
                                                uint32_t dateU) {
  if (!list.empty() && list.back().T() == dateU) return list.end() - 1;  // ticks hit the newest
  const auto it = std::lower_bound(list.begin(), list.end(), dateU, DayLess);
  return it != list.end() && it->T() == dateU ? it : list.end();
}

// The 260-week high is compared here in addition to IsSame, so a change in that window alone also
// counts as a new table.
bool SameTable(const TNewHighPriceData& a, const TNewHighPriceData& b) {
  return a.IsSame(b) && a.W260 == b.W260 && a.W260DateU == b.W260DateU;
}

// A new high or low of one window.
void TakeHigh(int close, uint32_t day, int& high, uint32_t& highDay) {
  // Strictly greater, so on equal closes the first one offered stays. RecalcNewHighLocked walks
  // from newest to oldest, which makes that the most recent day.
  if (close > high) high = close, highDay = day;
}
void TakeLow(int close, uint32_t day, int& low, uint32_t& lowDay) {
  if (close < low) low = close, lowDay = day;
}

// Writes the same text twice, with an empty last argument and with "Exception" as the last
// argument.
void LogCandleSaveFailure(const std::string& text) {
  MyDebug().DebugOutput("====>일봉 저장하기|Exception|%s", {text}, false, true, "");
  MyDebug().DebugOutput("====>일봉 저장하기|Exception|%s", {text}, false, true, "Exception");
}

}  // namespace

// ----- TStockDayCandles -----

int TStockDayCandles::Count() const {
  std::scoped_lock lock(FLock);
  return static_cast<int>(FList.size());
}

// Hands out a copy, which stays valid after the lock is released and the list changes. An index
// out of range gives nullopt.
std::optional<TDayCandle> TStockDayCandles::Items(int index) const {
  std::scoped_lock lock(FLock);
  if (index < 0 || static_cast<size_t>(index) >= FList.size()) return std::nullopt;
  return FList[static_cast<size_t>(index)];
}

std::optional<TDayCandle> TStockDayCandles::Find(uint32_t dateU) const {
  std::scoped_lock lock(FLock);
  const auto it = FindDay(FList, dateU);
  if (it == FList.end()) return std::nullopt;
  return *it;
}

std::optional<TDayCandle> TStockDayCandles::GetItemByDateTime(platform::TDateTime dateTime) const {
  const uint32_t dateU = DayUOf(dateTime);
  // Day 0 stands for no usable date, so it is answered without a search.
  if (dateU == 0) return std::nullopt;
  return Find(dateU);
}

// Refuses a day already held and returns false, where AddOrUpdate would overwrite it. Inserting at
// the lower bound keeps the days ascending and unique.
bool TStockDayCandles::Add(const TDayCandle& dayCandle) {
  std::scoped_lock lock(FLock);
  const auto it = std::lower_bound(FList.begin(), FList.end(), dayCandle.T(), DayLess);
  if (it != FList.end() && it->T() == dayCandle.T()) return false;
  FList.insert(it, dayCandle);
  return true;
}

// Overwrites the candle of the same day or inserts a new one in order. The newest day is tried
// first, before the binary search.
void TStockDayCandles::AddOrUpdate(const TDayCandle& dayCandle) {
  std::scoped_lock lock(FLock);
  if (!FList.empty() && FList.back().T() == dayCandle.T()) {
    FList.back().Assign(&dayCandle);
    return;
  }
  const auto it = std::lower_bound(FList.begin(), FList.end(), dayCandle.T(), DayLess);
  if (it != FList.end() && it->T() == dayCandle.T()) {
    it->Assign(&dayCandle);
    return;
  }
  FList.insert(it, dayCandle);
}

// Reports a row that is too short or cannot be read as false instead of throwing. The lock is
// taken in the candle overload, once parsing has succeeded.
bool TStockDayCandles::AddOrUpdate(const TJsonArray& dataJA) {
  // A shorter array would make a candle of day 0 without prices.
  if (pos::Count(dataJA) < kMinChartValues) return false;
  try {
    TDayCandle candle;
    candle.FromChartJA(dataJA);
    AddOrUpdate(candle);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Stops at the first bad row, but the rows before it stay in the list: with row 3 of 5 unreadable,
// rows 1 and 2 are merged and the result is false. An empty array returns true.
bool TStockDayCandles::FromJA(const TJsonArray& dataJA) {
  if (!dataJA.is_array()) return false;
  std::scoped_lock lock(FLock);
  for (const TJsonArray& element : dataJA) {
    if (!AddOrUpdate(element)) return false;
  }
  return true;
}

// Counts back from the newest candle: 0 is the last one, 1 the one before it.
std::optional<TDayCandle> TStockDayCandles::GetLastItem(int lastIndex) const {
  std::scoped_lock lock(FLock);
  if (lastIndex < 0 || static_cast<size_t>(lastIndex) >= FList.size()) return std::nullopt;
  return FList[FList.size() - 1 - static_cast<size_t>(lastIndex)];
}

// Length of the unbroken run, from the newest candle backwards, of up candles closing above value,
// capped at count. With up candles closing at 120, 110, 90 (newest first) and value 100 the result
// is 2, since 90 ends the run even if older candles qualify.
int TStockDayCandles::GetCountGreatPlusCandle(int count, double value) const {
  std::scoped_lock lock(FLock);
  if (count <= 0) return 0;
  int result = 0;
  for (auto it = FList.rbegin(); it != FList.rend() && result < count; ++it) {
    if (!it->IsUp() || !(it->C > value)) break;
    ++result;
  }
  return result;
}

// ----- TDayCandles -----

TDayCandles::TDayCandles(std::string stockCode, TDayCandlesCore* owner)
    : FOwner(owner), FStockCode(std::move(stockCode)) {}

TDayCandles::~TDayCandles() = default;

int TDayCandles::Count() const {
  std::scoped_lock lock(FLock);
  return static_cast<int>(FList.size());
}

std::optional<TDayCandle> TDayCandles::Items(int index) const {
  std::scoped_lock lock(FLock);
  if (index < 0 || static_cast<size_t>(index) >= FList.size()) return std::nullopt;
  return FList[static_cast<size_t>(index)];
}

std::optional<TDayCandle> TDayCandles::Find(uint32_t dateU) const {
  std::scoped_lock lock(FLock);
  const auto it = FindDay(FList, dateU);
  if (it == FList.end()) return std::nullopt;
  return *it;
}

std::optional<TDayCandle> TDayCandles::GetItemByDateTime(platform::TDateTime dateTime) const {
  const uint32_t dateU = DayUOf(dateTime);
  if (dateU == 0) return std::nullopt;
  return Find(dateU);
}

std::optional<TDayCandle> TDayCandles::LastDayCandle() const {
  std::scoped_lock lock(FLock);
  if (FList.empty()) return std::nullopt;
  return FList.back();
}

// Inserts without touching the column arrays or the high/low table; UpdateArrays and
// CalcNewHighPriceData bring those up to date.
bool TDayCandles::Add(const TDayCandle& dayCandle) {
  std::scoped_lock lock(FLock);
  if (FindLocked(dayCandle.T()) != FList.end()) return false;
  InsertLocked(dayCandle);
  return true;
}

// Matches by day alone; the prices of the given candle play no part.
void TDayCandles::Remove(const TDayCandle& dayCandle) {
  std::scoped_lock lock(FLock);
  const auto it = FindLocked(dayCandle.T());
  if (it != FList.end()) EraseLocked(it);
}

// An exception from the callback is swallowed for that candle, and the walk goes on with the next.
void TDayCandles::Iterate(const TIter& iter) const {
  if (!iter) return;
  for (const TDayCandle& candle : List()) {
    try {
      iter(candle);
    } catch (...) {
    }
  }
}

void TDayCandles::IterArray(const TIterArray& iter) const {
  if (!iter) return;
  try {
    iter(List());
  } catch (...) {
  }
}

// Applies one tick to the candle of its day, or starts a new candle when the day is not held. The
// table is copied under the lock and sent after its release, so receivers do not run inside the
// series' lock.
void TDayCandles::Update(const Data::Types::TNetCheData& cheData) {
  bool newHighChanged = false;
  TNewHighPriceData table;
  {
    std::scoped_lock lock(FLock);
    try {
      const uint32_t dateU = DayUOf(cheData.Candle.T);
      const auto it = FindLocked(dateU);
      if (it != FList.end()) {
        const int heldClose = it->C;
        it->Update(cheData.Candle);
        const TDayCandle candle = *it;
        UpdateArrayLocked(candle);
        // When this candle holds the 26- or 52-week high, its close may have fallen, and
        // CheckNewHighLocked can only raise a high. The full recalculation then finds the right
        // day again; other candles take the cheap check.
        newHighChanged = candle.T() == FNewHighPriceData.W26DateU ||
                                 candle.T() == FNewHighPriceData.W52DateU
                             ? RecalcNewHighLocked()
                             : CheckNewHighLocked(candle);
        // A tick that leaves the close unchanged still updates the list and the columns, but
        // raises no event and does not mark the store as changed.
        if (candle.C != heldClose) {
          MarkOwnerChanged();
          RaiseEvent(TDayCandleChangeType::ccUpdate, candle);
        }
      } else {
        TDayCandle candle;
        candle.Update(cheData.Candle);
        InsertLocked(candle);
        // A new day can push the series over its size limit and moves the end of each window, so
        // columns and table are rebuilt in full.
        newHighChanged = SortTrimRebuildLocked();
        MarkOwnerChanged();
      }
    } catch (...) {
      // The series keeps what it had reached.
    }
    table = FNewHighPriceData;
  }
  if (newHighChanged) SendNewHigh(table);
}

// With disableSort the trim, the column rebuild and the new table are left out, and a later full
// rebuild has to make up for them.
void TDayCandles::Update(const TJsonArray& dayCandleJA, bool disableSort) {
  bool newHighChanged = false;
  TNewHighPriceData table;
  {
    std::scoped_lock lock(FLock);
    newHighChanged = UpdateOneLocked(dayCandleJA, disableSort);
    table = FNewHighPriceData;
  }
  if (newHighChanged) SendNewHigh(table);
}

// Makes the series match the given array: candles not in it are removed. Time stamps serve as
// marks: all are set to 0, each accepted row stamps its candle, and what still has 0 is erased.
// Holding Mon, Tue, Wed and receiving Tue, Wed, Thu leaves Tue, Wed, Thu. An empty array therefore
// empties the series, while a value that is no array changes nothing.
void TDayCandles::UpdateList(const TJsonArray& dayCandleListJA) {
  if (!dayCandleListJA.is_array()) return;
  bool newHighChanged = false;
  TNewHighPriceData table;
  {
    std::scoped_lock lock(FLock);
    FIsBatchUpdate = true;
    try {
      for (TDayCandle& candle : FList) candle.SetTimeStamp(0);
      // The rebuild is held back for each row, as it would otherwise run once per row; the single
      // call after the sweep covers them all.
      for (const TJsonArray& element : dayCandleListJA) UpdateOneLocked(element, true);
      // Runs backwards so that an erase does not shift candles still to be checked. The bound is
      // tested again because EraseLocked raises an event, and a handler on this thread can
      // re-enter the lock and shorten the list.
      for (size_t i = FList.size(); i-- > 0;) {
        if (i < FList.size() && FList[i].TimeStamp() == 0) EraseLocked(FList.begin() + i);
      }
      newHighChanged = SortTrimRebuildLocked();
      MarkOwnerChanged();
    } catch (...) {
    }
    FIsBatchUpdate = false;
    table = FNewHighPriceData;
  }
  if (newHighChanged) SendNewHigh(table);
  // Sent even when an exception cut the batch short, so listeners are told of the end of each
  // batch.
  Messages().SendMessage(this, TMsgDayCandlesBatchUpdateDone(FStockCode));
}

void TDayCandles::UpdateArray(const TDayCandle& dayCandle) {
  std::scoped_lock lock(FLock);
  UpdateArrayLocked(dayCandle);
}

void TDayCandles::UpdateArrays() {
  std::scoped_lock lock(FLock);
  UpdateArraysLocked();
}

// For a caller with a single changed candle; it can raise the 26- and 52-week highs without a walk
// over the whole series, unless those are not filled yet.
void TDayCandles::CheckNewHighPriceData(const TDayCandle& dayCandle) {
  bool newHighChanged = false;
  TNewHighPriceData table;
  {
    std::scoped_lock lock(FLock);
    newHighChanged = CheckNewHighLocked(dayCandle);
    table = FNewHighPriceData;
  }
  if (newHighChanged) SendNewHigh(table);
}

void TDayCandles::CalcNewHighPriceData() {
  bool newHighChanged = false;
  TNewHighPriceData table;
  {
    std::scoped_lock lock(FLock);
    newHighChanged = RecalcNewHighLocked();
    table = FNewHighPriceData;
  }
  if (newHighChanged) SendNewHigh(table);
}

// Turns the const iterator of FindDay into a mutable one through its offset. The result is valid
// only until the next insert or erase, and the caller must hold FLock.
std::vector<TDayCandle>::iterator TDayCandles::FindLocked(uint32_t dateU) {
  const auto it = FindDay(FList, dateU);
  return FList.begin() + (it - FList.cbegin());
}

// The caller must have checked that the day is absent, since a duplicate would be inserted too.
// The event goes out before the columns contain the new day; the caller rebuilds them afterwards.
void TDayCandles::InsertLocked(const TDayCandle& dayCandle) {
  const auto it = std::lower_bound(FList.begin(), FList.end(), dayCandle.T(), DayLess);
  FList.insert(it, dayCandle);
  MarkOwnerChanged();
  RaiseEvent(TDayCandleChangeType::ccAdd, dayCandle);
}

void TDayCandles::EraseLocked(std::vector<TDayCandle>::iterator it) {
  // Copied first because the erase invalidates the iterator and the event still needs the candle.
  const TDayCandle removed = *it;
  FList.erase(it);
  MarkOwnerChanged();
  // With events off the columns are left stale, which makes a bulk trim cheap; the caller must
  // then call UpdateArraysLocked itself.
  if (FDisableEvent) return;
  UpdateArraysLocked();
  RaiseEvent(TDayCandleChangeType::ccRemove, removed);
}

// Applies one chart row and returns whether the high/low table changed, so false does not mean the
// row was refused. Rows dated 0, in the future or on a weekend are skipped, and exceptions end
// here so that one bad row cannot stop a batch.
bool TDayCandles::UpdateOneLocked(const TJsonArray& dayCandleJA, bool disableSort) {
  if (!dayCandleJA.is_array() || dayCandleJA.empty()) return false;
  try {
    const uint32_t dateU = static_cast<uint32_t>(UnixSecDayStart(pos::DayU(dayCandleJA, 0)));
    if (dateU == 0 || dateU > TodayDayU() || IsWeekend(dateU)) return false;
    // A shorter array would make a candle of day 0 without prices.
    if (dayCandleJA.size() < static_cast<size_t>(kMinChartValues)) return false;

    const auto it = FindLocked(dateU);
    if (it != FList.end()) {
      TDayCandle candle = *it;
      candle.FromChartJA(dayCandleJA);  // into a copy: a failed read leaves the held one
      // The stamp also tells UpdateList that this candle was in the received array and must stay.
      candle.SetTimeStamp(platform::Now());
      *it = candle;
      UpdateArrayLocked(candle);
      bool newHighChanged = false;
      if (!disableSort) {
        newHighChanged = SortTrimRebuildLocked();
        MarkOwnerChanged();
      }
      RaiseEvent(TDayCandleChangeType::ccUpdate, candle);
      return newHighChanged;
    }
    TDayCandle candle;
    candle.FromChartJA(dayCandleJA);
    candle.SetTimeStamp(platform::Now());
    InsertLocked(candle);
    // The candle is in the list but not yet in the columns; the caller that asked for disableSort
    // rebuilds them after its last row.
    if (disableSort) return false;
    const bool newHighChanged = SortTrimRebuildLocked();
    MarkOwnerChanged();
    return newHighChanged;
  } catch (...) {
    return false;
  }
}

// Drops the oldest candles above the limit, then rebuilds columns and table once. Events are off
// during the trim, so no ccRemove is raised for these candles.
bool TDayCandles::SortTrimRebuildLocked() {
  // The list is kept in day order on insertion; only the trim remains.
  if (FList.size() > static_cast<size_t>(kMaxDayCandleCount)) {
    FDisableEvent = true;
    while (FList.size() > static_cast<size_t>(kMaxDayCandleCount)) EraseLocked(FList.begin());
  }
  // Must be cleared before the recalculation, which discards its result while events are off.
  FDisableEvent = false;
  UpdateArraysLocked();
  return RecalcNewHighLocked();
}

// Builds a fresh table from closes and stores it only if it differs, returning true in that case.
// Windows are measured in calendar days back from the newest candle, not from today.
bool TDayCandles::RecalcNewHighLocked() {
  if (FList.size() < static_cast<size_t>(kMinSeriesForTable)) return false;
  const uint32_t newest = FList.back().T();
  if (newest == 0) return false;
  const uint32_t oldest = FList.front().T();
  const double spanDays = newest >= oldest ? static_cast<double>(newest - oldest) / kSecondsPerDay
                                           : static_cast<double>(oldest - newest) / kSecondsPerDay;
  // Truncated to whole months: a span of 91 days gives 2.99, so 2 and no week tables; 92 days give
  // 3.02, so 3 and the week tables are filled.
  const int64_t spanMonths = static_cast<int64_t>(std::trunc(spanDays / kDaysPerMonth));
  const bool weekTables = spanMonths >= kMonthsForWeekTables;
  const size_t count = FList.size();

  TNewHighPriceData t;
  t.W26Low = t.W52Low = t.D22Low = t.D7Low = kLowStart;
  for (auto it = FList.rbegin(); it != FList.rend(); ++it) {
    const uint32_t day = it->T();
    // The test keeps the unsigned subtraction from wrapping to a huge day count.
    const int64_t days =
        day <= newest ? static_cast<int64_t>((newest - day) / kSecondsPerDay) : 0;
    const int64_t weeks = days / 7;
    // Candles are visited from newest to oldest, so everything after this one is older still and
    // the walk can end.
    if (weeks > 260) break;
    const int close = it->C;
    // The count is that of the whole series, not of the window. With fewer than 7 candles the
    // window is skipped and D7Low keeps kLowStart.
    if (days <= 7 && count >= 7) {
      TakeHigh(close, day, t.D7, t.D7DateU);
      TakeLow(close, day, t.D7Low, t.D7LowDateU);
    }
    if (days <= 22 && count >= 22) {
      TakeHigh(close, day, t.D22, t.D22DateU);
      TakeLow(close, day, t.D22Low, t.D22LowDateU);
    }
    if (!weekTables) continue;
    // Whole weeks are compared, so the window reaches 188 days back: 188 / 7 is 26, while 189 / 7
    // is 27. The 52-week window likewise ends at 370 days.
    if (weeks <= 26) {
      TakeHigh(close, day, t.W26, t.W26DateU);
      TakeLow(close, day, t.W26Low, t.W26LowDateU);
    }
    if (weeks <= 52) {
      TakeHigh(close, day, t.W52, t.W52DateU);
      TakeLow(close, day, t.W52Low, t.W52LowDateU);
    }
    TakeHigh(close, day, t.W260, t.W260DateU);
  }
  if (FDisableEvent || SameTable(t, FNewHighPriceData)) return false;
  FNewHighPriceData = t;
  return true;
}

// Raises the 26- and 52-week highs in place from one candle; it does not touch lows or the other
// windows. Update comes here only with a candle that holds neither high.
bool TDayCandles::CheckNewHighLocked(const TDayCandle& dayCandle) {
  TNewHighPriceData& t = FNewHighPriceData;
  // A high of zero or less means the table has no base to compare with yet, so it is built from
  // the whole series.
  if (t.W26 <= 0 || t.W52 <= 0) return RecalcNewHighLocked();
  const platform::TDateTime now = platform::Now();
  const bool inMarketHours = IsMarketHours(now);
  const uint32_t today = DayUOf(now);
  bool changed = false;
  // During the session a high set today may still move; it is taken once the session is over.
  if ((t.W26DateU != today || !inMarketHours) && dayCandle.C > t.W26) {
    t.W26 = dayCandle.C;
    t.W26DateU = dayCandle.T();
    changed = true;
  }
  if ((t.W52DateU != today || !inMarketHours) && dayCandle.C > t.W52) {
    t.W52 = dayCandle.C;
    t.W52DateU = dayCandle.T();
    changed = true;
  }
  return changed;
}

// Writes one row into the columns. A day missing from FTA is ignored, because adding a row needs
// UpdateArraysLocked.
void TDayCandles::UpdateArrayLocked(const TDayCandle& dayCandle) {
  const auto it = std::lower_bound(FTA.begin(), FTA.end(), dayCandle.T());
  if (it == FTA.end() || *it != dayCandle.T()) return;
  const size_t i = static_cast<size_t>(it - FTA.begin());
  FHA[i] = dayCandle.H;
  FOA[i] = dayCandle.O;
  FLA[i] = dayCandle.L;
  FCA[i] = dayCandle.C;
  FVA[i] = static_cast<double>(dayCandle.V);
  FMA[i] = static_cast<double>(dayCandle.M);
}

// Index i means the same candle in FList and in each column, so all columns are resized together.
// Volume and M become doubles to share one element type with the prices.
void TDayCandles::UpdateArraysLocked() {
  const size_t n = FList.size();
  FTA.resize(n);
  for (auto* values : {&FHA, &FOA, &FLA, &FCA, &FVA, &FMA}) values->resize(n);
  for (size_t i = 0; i < n; ++i) {
    const TDayCandle& candle = FList[i];
    FTA[i] = candle.T();
    FHA[i] = candle.H;
    FOA[i] = candle.O;
    FLA[i] = candle.L;
    FCA[i] = candle.C;
    FVA[i] = static_cast<double>(candle.V);
    FMA[i] = static_cast<double>(candle.M);
  }
}

// Runs with FLock held, so a handler sees the series in the middle of an update and should be
// brief.
void TDayCandles::RaiseEvent(TDayCandleChangeType changeType, const TDayCandle& dayCandle) {
  if (FDisableEvent || FOwner == nullptr) return;
  FOwner->DoDayCandleChange(changeType, FStockCode, dayCandle, *this);
}

void TDayCandles::MarkOwnerChanged() {
  if (FOwner) FOwner->SetIsChanged(true);
}

void TDayCandles::SendNewHigh(const TNewHighPriceData& data) {
  Messages().SendMessage(this, TMsgNewHighPriceData(FStockCode, data));
}

// Afterwards the series works on its own: it still updates, but raises no events and marks no
// store as changed.
void TDayCandles::DetachOwner() {
  std::scoped_lock lock(FLock);
  FOwner = nullptr;
}

// ----- TDayCandlesCore -----

TDayCandlesCore::TDayCandlesCore()
    : FFileName(platform::ProgramFile("data\\candles_day.json")),
      FFilePath(platform::ProgramFile("data\\DayCandleds\\")) {}

TDayCandlesCore::~TDayCandlesCore() {
  std::scoped_lock lock(FLock);
  // A series someone still holds must not tell a store that is gone.
  for (const TDayCandlesPtr& series : FList) series->DetachOwner();
  FList.clear();
  FDic.clear();
}

int TDayCandlesCore::Count() const {
  std::scoped_lock lock(FLock);
  return static_cast<int>(FList.size());
}

TDayCandlesCore::TDayCandlesPtr TDayCandlesCore::Find(const std::string& stockCode) const {
  std::scoped_lock lock(FLock);
  const auto it = FDic.find(stockCode);
  return it == FDic.end() ? nullptr : it->second;
}

// The lock spans both search and insertion, so two threads asking for the same new code get one
// series. Without autoCreate an unknown code gives null.
TDayCandlesCore::TDayCandlesPtr TDayCandlesCore::Candles(const std::string& stockCode,
                                                         bool autoCreate) {
  std::scoped_lock lock(FLock);
  if (TDayCandlesPtr series = Find(stockCode)) return series;
  if (!autoCreate) return nullptr;
  auto series = std::make_shared<TDayCandles>(stockCode, this);
  Add(series);
  return series;
}

// FList keeps the order of adding and FDic finds by code; both must change together. Null or a
// code already held is refused with false.
bool TDayCandlesCore::Add(const TDayCandlesPtr& dayCandles) {
  if (!dayCandles) return false;
  std::scoped_lock lock(FLock);
  if (FDic.count(dayCandles->StockCode()) != 0) return false;
  FList.push_back(dayCandles);
  FDic[dayCandles->StockCode()] = dayCandles;
  FIsChanged = true;
  return true;
}

void TDayCandlesCore::Remove(const TDayCandlesPtr& dayCandles) {
  if (!dayCandles) return;
  std::scoped_lock lock(FLock);
  // Looks for this very object, not for its code, so another series with the same code is not
  // removed by mistake.
  const auto it = std::find(FList.begin(), FList.end(), dayCandles);
  if (it == FList.end()) return;
  FList.erase(it);
  const auto dic = FDic.find(dayCandles->StockCode());
  if (dic != FDic.end() && dic->second == dayCandles) FDic.erase(dic);
  FIsChanged = true;
}

// Walks a snapshot with the store's lock released, so a callback may add or remove series. The
// shared pointers keep each series alive until the walk ends.
void TDayCandlesCore::Iterate(const TIterDayCandles& iter) const {
  if (!iter) return;
  std::vector<TDayCandlesPtr> snapshot;
  {
    std::scoped_lock lock(FLock);
    snapshot = FList;
  }
  for (const TDayCandlesPtr& series : snapshot) {
    try {
      iter(series);
    } catch (...) {
    }
  }
}

// Unlike Iterate, lets an exception from the callback reach the caller.
void TDayCandlesCore::IterateItem(const std::string& stockCode,
                                  const TIterDayCandles& iter) const {
  if (!iter) return;
  if (const TDayCandlesPtr series = Find(stockCode)) iter(series);
}

std::optional<TDayCandle> TDayCandlesCore::GetLastDayCandle(const std::string& stockCode) const {
  const TDayCandlesPtr series = Find(stockCode);
  if (!series) return std::nullopt;
  return series->LastDayCandle();
}

platform::TDateTime TDayCandlesCore::GetLastDayCandleDate(const std::string& stockCode) const {
  const std::optional<TDayCandle> candle = GetLastDayCandle(stockCode);
  // 0 stands for an unknown code as well as for a series without candles.
  return candle ? candle->DT() : 0;
}

void TDayCandlesCore::Update(const std::string& stockCode, const TJsonArray& dayCandleJA,
                             bool disableSort) {
  // The returned pointer keeps the series alive through the call, and the store's lock is already
  // free while the row is applied.
  Candles(stockCode, true)->Update(dayCandleJA, disableSort);
}

void TDayCandlesCore::Update(const Data::Types::TNetCheData& cheData) {
  Candles(cheData.SC, true)->Update(cheData);
}

void TDayCandlesCore::UpdateList(const std::string& stockCode,
                                 const TJsonArray& dayCandleListJA) {
  // Checked before Candles, which would otherwise create an empty series for an unusable value.
  if (!dayCandleListJA.is_array()) return;
  Candles(stockCode, true)->UpdateList(dayCandleListJA);
}

void TDayCandlesCore::CalcDayCandleData() {
  Iterate([](const TDayCandlesPtr& series) { series->CalcNewHighPriceData(); });
}

// Called by a series that holds its own lock. It takes no store lock itself, as that would reverse
// the order used by ClearLocked and could deadlock.
void TDayCandlesCore::DoDayCandleChange(TDayCandleChangeType changeType,
                                        const std::string& stockCode, const TDayCandle& dayCandle,
                                        TDayCandles& dayCandles) {
  if (FDisableEvent) return;
  FIsChanged = true;
  if (FOnDayCandleChange) FOnDayCandleChange(changeType, stockCode, dayCandle, dayCandles);
}

void TDayCandlesCore::ClearLocked() {
  // Series may outlive the list through other shared pointers, so they are cut off before being
  // dropped.
  for (const TDayCandlesPtr& series : FList) series->DetachOwner();
  FList.clear();
  FDic.clear();
  FIsChanged = true;
}

// Builds a series from stored rows and adds it to the store. A value that is no array throws, an
// empty array gives null and adds nothing, and unusable rows are skipped one by one.
TDayCandlesCore::TDayCandlesPtr TDayCandlesCore::ReadSeries(const std::string& stockCode,
                                                            const TJsonArray& candlesJA) {
  if (!candlesJA.is_array()) {
    throw EJsonConvertError("The candles of " + stockCode + " are no array");
  }
  if (candlesJA.empty()) return nullptr;
  auto series = std::make_shared<TDayCandles>(stockCode, this);
  {
    std::scoped_lock lock(series->FLock);
    for (const TJsonArray& element : candlesJA) series->UpdateOneLocked(element, true);
  }
  // The series is unlocked here because Add takes the store's lock. Adding comes before the
  // message, so the series is already in the store when it is sent.
  Add(series);
  bool newHighChanged = false;
  TNewHighPriceData table;
  {
    std::scoped_lock lock(series->FLock);
    newHighChanged = series->SortTrimRebuildLocked();
    table = series->FNewHighPriceData;
  }
  if (newHighChanged) series->SendNewHigh(table);
  return series;
}

// Reads the single file that holds all codes as members of one object. An error ends the whole
// load, in contrast to LoadNew, which goes on with the next file.
void TDayCandlesCore::LoadOld() {
  MyDebug().DebugOutput("====>일봉 불러오기 시작", false, true, "");
  std::string text;
  if (!platform::ReadTextFile(FFileName, text)) throw std::runtime_error("Cannot read the file");
  const TJsonObject jo = ParseJsonText(text);
  if (!jo.is_object()) throw EJsonConvertError("The file holds no object");
  for (const auto& [stockCode, candlesJA] : jo.items()) ReadSeries(stockCode, candlesJA);
  MyDebug().DebugOutput("====>일봉 불러오기 완료", false, true, "");
}

void TDayCandlesCore::LoadNew() {
  std::vector<fs::path> files;
  std::error_code ec;
  // The error_code forms do not throw, so a missing folder simply yields no files. The backups
  // made by Save end in .backup and are passed over.
  for (fs::directory_iterator it(FFilePath, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& file = it->path();
    if (it->is_regular_file(ec) && platform::SameText(file.extension().string(), ".json")) {
      files.push_back(file);
    }
  }
  // Directory order is unspecified; sorting gives the same order of series on each load.
  std::sort(files.begin(), files.end());
  MyDebug().DebugOutput("====>일봉 불러오기 시작|Count=%d", {static_cast<int>(files.size())}, false,
                        true, "");
  int failCount = 0;
  for (const fs::path& file : files) {
    const std::string stockCode = file.stem().string();
    try {
      std::string text;
      if (!platform::ReadTextFile(file, text)) throw std::runtime_error("Cannot read the file");
      const TJsonObject jo = ParseJsonText(text);
      if (!jo.is_object()) throw EJsonConvertError("The file holds no object");
      // The file name without extension must also be the member name inside: a file for code X
      // needs a member "X", or it counts as failed.
      const auto member = jo.find(stockCode);
      if (member == jo.end()) throw EJsonConvertError("No member " + stockCode);
      ReadSeries(stockCode, *member);
    } catch (const std::exception& e) {
      ++failCount;
      MyDebug().DebugOutput("[%s] LoadNew|Failed|FailCount=%d|StockCode=%s|Exception=%s",
                            {"TDayCandlesCore", failCount, stockCode, e.what()}, false, true,
                            "Exception");
    }
  }
  MyDebug().DebugOutput("====>일봉 불러오기 완료|Count=%d|FailCount=%d",
                        {static_cast<int>(FList.size()), failCount}, false, true, "");
}

// Replaces the whole store, from the single file if it exists and otherwise from the folder.
// Exceptions are logged and not passed on, so the store may end up partly filled.
void TDayCandlesCore::Load() {
  std::scoped_lock lock(FLock);
  try {
    const bool oldFile = platform::FileExists(FFileName);
    FIsBatchUpdate = true;
    FDisableEvent = true;
    // Resets both flags on each way out, including the early return and an exception. It is
    // declared after the lock and so runs before the lock is released.
    struct Restore {
      TDayCandlesCore* self;
      ~Restore() {
        self->FIsBatchUpdate = false;
        self->FDisableEvent = false;
      }
    } restore{this};
    ClearLocked();
    if (!oldFile) {
      LoadNew();
      return;
    }
    // If this throws, both Save and the delete are skipped and the single file stays for the next
    // load.
    LoadOld();
    // The older file goes only once its series are safe in their own files.
    if (Save()) platform::DeleteFile(FFileName);
  } catch (const std::exception& e) {
    MyDebug().DebugOutput("TDayCandlesCore.Load|%s", {e.what()}, false, true, "Exception");
  }
}

// Writes each series to its own file. A failure is logged and makes the result false, but the
// remaining series are still written.
bool TDayCandlesCore::Save() {
  std::scoped_lock lock(FLock);
  MyDebug().DebugOutput("====>일봉 저장하기 시작|Count=%d", {static_cast<int>(FList.size())}, false,
                        true, "");
  int fileCount = 0;
  bool ok = true;
  for (const TDayCandlesPtr& series : FList) {
    try {
      const fs::path file = stock_code_files::StockCodeFile(FFilePath, series->StockCode(), ".json",
                                                            "TDayCandlesCore.Save");
      if (file.empty()) continue;
      TJsonArray candles = TJsonArray::array();
      for (const TDayCandle& candle : series->List()) candles.push_back(candle.ToChartJA());
      TJsonObject jo = TJsonObject::object();
      jo[series->StockCode()] = std::move(candles);
      if (!platform::ForceDirectories(FFilePath)) {
        throw std::runtime_error("Cannot create the folder " + FFilePath.string());
      }
      if (platform::FileExists(file)) {
        fs::path backup = file;
        backup.replace_extension(".backup");
        // Done before writing, so the previous contents remain in the .backup file if the write
        // fails.
        platform::MoveToBackup(file, backup);  // a failed move still lets the file be written
      }
      if (!TJsonUtil::SaveToFile(&jo, file, /*compact*/ true)) {
        throw std::runtime_error("Cannot write " + file.string());
      }
      ++fileCount;
    } catch (const std::exception& e) {
      ok = false;
      LogCandleSaveFailure(e.what());
    }
  }
  MyDebug().DebugOutput("====>일봉 저장하기 완료|FileCount=%d", {fileCount}, false, true, "");
  return ok;
}

// True also means that there was nothing to save; after a false result the next call tries again.
bool TDayCandlesCore::CheckSave() {
  std::scoped_lock lock(FLock);
  if (!FIsChanged) return true;
  // Cleared first so that a change made while writing is kept; set again when a file failed.
  FIsChanged = false;
  if (Save()) return true;
  FIsChanged = true;
  return false;
}

TDayCandlesCore& DayCandlesCore() { return platform::Singleton<TDayCandlesCore>::Instance(); }
