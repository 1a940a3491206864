#pragma once
// Daily candles (one Data::Types::TDayCandle per trading day, oldest first):
// - TStockDayCandles: the candles of one stock, owned by its TStockItem and kept current by its
//   ticks.
// - TDayCandles: one stock's series in the store TDayCandlesCore (DayCandlesCore()), with value
//   arrays for charting, the derived new-high table (announced as TMsgNewHighPriceData) and one
//   file per stock in "data/daycandleds".
// Each object guards its contents with its own reentrant lock. Candles are values: lookups hand
// out copies. Change events of a series run while its lock is held; the new-high message is
// sent after it is released. Chart-form and tick updates swallow every failure (the series keeps
// what it had); nothing here raises to the caller.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/locked_field.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"

enum class TDayCandleChangeType { ccAdd = 0, ccUpdate = 1, ccRemove = 2 };

// Candles a series of the store keeps; the oldest go beyond it.
inline constexpr int kMaxDayCandleCount = 1300;

class TStockDayCandles {
 public:
  using TDayCandle = Data::Types::TDayCandle;

  TStockDayCandles() = default;
  TStockDayCandles(const TStockDayCandles&) = delete;
  TStockDayCandles& operator=(const TStockDayCandles&) = delete;

  int Count() const;
  // Empty outside 0..Count-1.
  std::optional<TDayCandle> Items(int index) const;
  std::optional<TDayCandle> Find(uint32_t dateU) const;
  // Find of the date's day; empty when the date gives no day.
  std::optional<TDayCandle> GetItemByDateTime(platform::TDateTime dateTime) const;

  // Inserts the candle in day order; false when a candle of that day is held.
  bool Add(const TDayCandle& dayCandle);
  // The held candle of that day takes the values (TDayCandle::Assign), else a copy is added.
  void AddOrUpdate(const TDayCandle& dayCandle);
  // One candle in chart form; false when it could not be read.
  bool AddOrUpdate(const TJsonArray& dataJA);
  // AddOrUpdate per chart-form element; false at the first element that could not be read.
  bool FromJA(const TJsonArray& dataJA);

  // The candle lastIndex places before the newest (0 = newest); empty outside the list.
  std::optional<TDayCandle> GetLastItem(int lastIndex) const;
  // From the newest back over at most `count` candles: how many in a row rise and close above
  // value.
  int GetCountGreatPlusCandle(int count, double value) const;
  bool IsGreatPlusCandle(int count, double value) const {
    return count > 0 && GetCountGreatPlusCandle(count, value) == count;
  }

  void Lock() const { FLock.lock(); }
  void Unlock() const { FLock.unlock(); }

 private:
  mutable std::recursive_mutex FLock;  // guards FList
  std::vector<TDayCandle> FList;       // by day, oldest first; one candle per day
};

class TDayCandlesCore;

class TDayCandles {
 public:
  using TDayCandle = Data::Types::TDayCandle;
  using TIter = std::function<void(const TDayCandle& dayCandle)>;
  using TIterArray = std::function<void(const std::vector<TDayCandle>& items)>;

  TDayCandles(std::string stockCode, TDayCandlesCore* owner);
  ~TDayCandles();
  TDayCandles(const TDayCandles&) = delete;
  TDayCandles& operator=(const TDayCandles&) = delete;

  const std::string& StockCode() const { return FStockCode; }
  int Count() const;
  std::optional<TDayCandle> Items(int index) const;
  std::optional<TDayCandle> Find(uint32_t dateU) const;
  std::optional<TDayCandle> GetItemByDateTime(platform::TDateTime dateTime) const;
  std::optional<TDayCandle> LastDayCandle() const;
  // A copy of the candles, oldest first.
  std::vector<TDayCandle> List() const { return LockedGet(FLock, FList); }

  // Inserts in day order (event ccAdd); false when a candle of that day is held.
  bool Add(const TDayCandle& dayCandle);
  // Removes the candle of that day (event ccRemove).
  void Remove(const TDayCandle& dayCandle);

  // Over a snapshot, without the lock; a callback that raises is skipped.
  void Iterate(const TIter& iter) const;
  void IterArray(const TIterArray& iter) const;

  // A tick: updates or adds the candle of its day.
  void Update(const Data::Types::TNetCheData& cheData);
  // One candle in chart form [T, O, H, L, C, V, M]. Ignored for a day that is 0, after today or
  // on a weekend, and for an array of fewer than six values. With disableSort the series is
  // neither trimmed nor recomputed.
  void Update(const TJsonArray& dayCandleJA, bool disableSort);
  // Replaces the series by a list of chart-form candles (mark and sweep), then sends
  // TMsgDayCandlesBatchUpdateDone.
  void UpdateList(const TJsonArray& dayCandleListJA);

  // Rewrites the value arrays at the candle's day, when that day has a slot.
  void UpdateArray(const TDayCandle& dayCandle);
  // Rebuilds the value arrays from the list.
  void UpdateArrays();
  // The incremental new-high update for one candle.
  void CheckNewHighPriceData(const TDayCandle& dayCandle);
  // The full recomputation of the new-high table.
  void CalcNewHighPriceData();

  Data::Types::TNewHighPriceData NewHighPriceData() const {
    return LockedGet(FLock, FNewHighPriceData);
  }
  // The candles' values in list order, for charting.
  std::vector<uint32_t> TA() const { return LockedGet(FLock, FTA); }
  std::vector<double> HA() const { return LockedGet(FLock, FHA); }
  std::vector<double> OA() const { return LockedGet(FLock, FOA); }
  std::vector<double> LA() const { return LockedGet(FLock, FLA); }
  std::vector<double> CA() const { return LockedGet(FLock, FCA); }
  std::vector<double> VA() const { return LockedGet(FLock, FVA); }
  std::vector<double> MA() const { return LockedGet(FLock, FMA); }
  bool IsBatchUpdate() const { return LockedGet(FLock, FIsBatchUpdate); }

  void Lock() const { FLock.lock(); }
  void Unlock() const { FLock.unlock(); }

 private:
  friend class TDayCandlesCore;

  // The *Locked operations run under FLock; those answering bool report a change of the
  // new-high table, which the public caller announces after releasing the lock.
  std::vector<TDayCandle>::iterator FindLocked(uint32_t dateU);
  void InsertLocked(const TDayCandle& dayCandle);
  void EraseLocked(std::vector<TDayCandle>::iterator it);
  bool UpdateOneLocked(const TJsonArray& dayCandleJA, bool disableSort);
  // Trims to the newest kMaxDayCandleCount, rebuilds the arrays, recomputes the table.
  bool SortTrimRebuildLocked();
  bool RecalcNewHighLocked();
  bool CheckNewHighLocked(const TDayCandle& dayCandle);
  void UpdateArrayLocked(const TDayCandle& dayCandle);
  void UpdateArraysLocked();
  void RaiseEvent(TDayCandleChangeType changeType, const TDayCandle& dayCandle);
  void MarkOwnerChanged();
  void SendNewHigh(const Data::Types::TNewHighPriceData& data);
  void DetachOwner();

  mutable std::recursive_mutex FLock;  // guards every field below but FStockCode
  TDayCandlesCore* FOwner;             // told of changes; null once the store is gone
  const std::string FStockCode;
  bool FDisableEvent = false;
  bool FIsBatchUpdate = false;
  std::vector<TDayCandle> FList;  // by day, oldest first; one candle per day
  std::vector<uint32_t> FTA;
  std::vector<double> FHA, FOA, FLA, FCA, FVA, FMA;
  Data::Types::TNewHighPriceData FNewHighPriceData;
};

// The store of daily candle series by stock code.
class TDayCandlesCore {
 public:
  using TDayCandle = Data::Types::TDayCandle;
  using TDayCandlesPtr = std::shared_ptr<TDayCandles>;
  using TDayCandleChange =
      std::function<void(TDayCandleChangeType changeType, const std::string& stockCode,
                         const TDayCandle& dayCandle, TDayCandles& dayCandles)>;
  using TIterDayCandles = std::function<void(const TDayCandlesPtr& dayCandles)>;

  // Files in the program folder of the moment: "data/candles_day.json" (the older single file)
  // and the folder "data/daycandleds".
  TDayCandlesCore();
  ~TDayCandlesCore();
  TDayCandlesCore(const TDayCandlesCore&) = delete;
  TDayCandlesCore& operator=(const TDayCandlesCore&) = delete;

  int Count() const;
  TDayCandlesPtr Find(const std::string& stockCode) const;
  // The series; created and added when missing and autoCreate.
  TDayCandlesPtr Candles(const std::string& stockCode, bool autoCreate);
  // False when a series of that code is held.
  bool Add(const TDayCandlesPtr& dayCandles);
  void Remove(const TDayCandlesPtr& dayCandles);

  void Iterate(const TIterDayCandles& iter) const;
  void IterateItem(const std::string& stockCode, const TIterDayCandles& iter) const;

  std::optional<TDayCandle> GetLastDayCandle(const std::string& stockCode) const;
  // The last candle's date; 0 without one.
  platform::TDateTime GetLastDayCandleDate(const std::string& stockCode) const;

  void Update(const std::string& stockCode, const TJsonArray& dayCandleJA, bool disableSort);
  void Update(const Data::Types::TNetCheData& cheData);
  void UpdateList(const std::string& stockCode, const TJsonArray& dayCandleListJA);
  // Recomputes the new-high table of every series.
  void CalcDayCandleData();

  // The older single file when it exists (then rewritten as per-stock files and deleted), else
  // every "*.json" file of the folder. Failures are logged under "Exception".
  void Load();
  // Writes one file per series; a series whose code may not name a file is skipped with a log
  // line. False when a file could not be written.
  bool Save();
  // Save when IsChanged; IsChanged is cleared only when every file was written.
  bool CheckSave();

  const std::filesystem::path& FileName() const { return FFileName; }
  void SetFileName(const std::filesystem::path& fileName) { FFileName = fileName; }
  const std::filesystem::path& FilePath() const { return FFilePath; }
  bool DisableEvent() const { return FDisableEvent; }
  bool IsChanged() const { return FIsChanged; }
  void SetIsChanged(bool value) { FIsChanged = value; }
  bool IsBatchUpdate() const { return FIsBatchUpdate; }
  void SetOnDayCandleChange(TDayCandleChange handler) { FOnDayCandleChange = std::move(handler); }

 private:
  friend class TDayCandles;

  void DoDayCandleChange(TDayCandleChangeType changeType, const std::string& stockCode,
                         const TDayCandle& dayCandle, TDayCandles& dayCandles);
  void ClearLocked();
  // One series read from its candles in chart form; null when the array is empty.
  TDayCandlesPtr ReadSeries(const std::string& stockCode, const TJsonArray& candlesJA);
  void LoadOld();
  void LoadNew();

  mutable std::recursive_mutex FLock;  // guards FDic and FList
  std::unordered_map<std::string, TDayCandlesPtr> FDic;  // code -> series of FList
  std::vector<TDayCandlesPtr> FList;                     // insertion order
  std::filesystem::path FFileName;
  std::filesystem::path FFilePath;
  std::atomic<bool> FDisableEvent{false};
  std::atomic<bool> FIsChanged{false};
  std::atomic<bool> FIsBatchUpdate{false};
  TDayCandleChange FOnDayCandleChange;
};

// Created on first use, freed at program end.
TDayCandlesCore& DayCandlesCore();
