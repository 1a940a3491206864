#pragma once
// The daily moving averages the application server computes and pushes: one TDayMAItem per stock
// (its newest days and closes and one TMAItem series per averaging period) in the process-wide
// list DayMAItems(). The client keeps what the server sends and derives from it, on request, the
// last golden and dead cross of the 5-day and 20-day averages.
//
// Locks: the list's reentrant lock guards its dictionary and list; an item's reentrant lock
// guards its arrays and its series (a TMAItem has no lock of its own: take the item's Lock()
// to read a series that Find handed out). Additions and removals are announced while the list's
// lock is held; update and cross messages are sent outside every lock. Items are shared, so a
// stock item keeps its moving averages alive after the list dropped them.
// Nothing here raises to the caller: readers answer false where a value could not be read.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/flat_index.h"
#include "app/foundation/data/login_push_types.h"  // TItemChangeType
#include "app/foundation/json_types.h"
#include "platform/date_time.h"

class TDayMAItems;

inline constexpr int kMaxMAValueCount = 1300;  // values kept per series
inline constexpr int kMaxMADayCount = 5;       // days and closes kept per stock

struct TMAValue {
  uint32_t T = 0;  // day seconds
  double Value = 0;
};

// The average series of one period, oldest value first. Form: [period, [values]].
class TMAItem {
 public:
  explicit TMAItem(int period);

  int Period() const { return FPeriod; }
  const std::vector<double>& RA() const { return FRA; }
  // Marks the series changed (once) when the new values differ in length or, for equal non-zero
  // lengths, in the last value; then takes them.
  void SetRA(std::vector<double> value);
  bool IsChanged() const { return FIsChanged; }
  platform::TDateTime TimeStamp() const { return FTimeStamp; }
  int Count() const { return static_cast<int>(FRA.size()); }

  // 0 when the series is too short.
  double LastValue() const { return Value(Count() - 1); }
  double PrevValue() const { return Value(Count() - 2); }
  double PrePrevValue() const { return Value(Count() - 3); }
  // 0 outside 0..Count-1.
  double Value(int index) const;

  // Empties the values, then reads the period and the newest 1300 values. Raises
  // EJsonConvertError on an element of the wrong kind (the values read so far stay).
  void FromJA(const TJsonArray& ja);
  // Appends [period, [the newest limitCount values]] (all of them when limitCount <= 0).
  void ToJA(TJsonArray& ja, int limitCount) const;
  TJsonArray ToJA(int limitCount) const;

 private:
  int FPeriod;
  std::vector<double> FRA;
  bool FIsChanged = false;
  platform::TDateTime FTimeStamp;
};

// The moving averages of one stock.
// Form: [code, [[day seconds, the newest 5, oldest first], [their closes], [series...]]].
class TDayMAItem : public std::enable_shared_from_this<TDayMAItem> {
 public:
  using TDayMAItemUpdate = std::function<void(const std::shared_ptr<TDayMAItem>& item)>;
  using TMAItemPtr = std::shared_ptr<TMAItem>;

  TDayMAItem(std::string stockCode, TDayMAItems* owner);
  TDayMAItem(const TDayMAItem&) = delete;
  TDayMAItem& operator=(const TDayMAItem&) = delete;

  const std::string& StockCode() const { return FStockCode; }
  TDayMAItems* Owner() const { return FOwner; }
  // "_dayma/<code>.json" in the program folder of the moment; empty for a code that may not
  // name a file.
  std::filesystem::path FileName() const;

  void Lock() const { FLock.lock(); }
  void Unlock() const { FLock.unlock(); }

  TMAItemPtr Find(int period) const;
  TMAItemPtr GetMA(int period) const { return Find(period); }
  void Add(TMAItemPtr maItem);
  // Sets the values of the period's series, creating the series when there is none; the item
  // is marked changed when an existing series reports a change.
  void AddOrUpdate(int period, std::vector<double> ra);
  // The same from the series' form; false (nothing stored) when it could not be read.
  bool AddOrUpdate(int period, const TJsonArray& ja);
  void Update(std::vector<uint32_t> ta, std::vector<double> ca);

  std::vector<uint32_t> TA() const;
  std::vector<double> CA() const;
  int TALen() const;
  int CALen() const;
  int Count() const { return TALen(); }
  // Days and closes present, as many of each.
  bool IsValid() const;
  bool IsChanged() const;

  // The series' newest, previous and pre-previous value; 0 without a series of the period.
  double GetLastMA(int period) const;
  double GetPrevMA(int period) const;
  double GetPrePrevMA(int period) const;
  // lastIndex counts back from the newest day; zero unless the series holds exactly as many
  // values as there are days.
  TMAValue GetLastMA(int period, int lastIndex) const;

  // Reads the stock's data part [[days], [closes], [series...]]. Days and closes are read only
  // when both have the same, non-zero count (else they stay empty and no series is read). False
  // when an element could not be read; what was read before it stays. `error` gets the reason.
  bool FromJA(const TJsonArray& ja, std::string* error = nullptr);
  // Appends the stock's form, each series cut to its newest limitCount values (<= 0: all).
  void ToJA(TJsonArray& ja, int limitCount) const;
  // A new array holding the stock's form.
  TJsonArray ToJA(int limitCount) const;
  std::string ToJson(bool compact) const;
  // Writes ToJA(5) to FileName; false when nothing could be written (a refused code included).
  bool Save() const;

  void SetOnItemUpdate(TDayMAItemUpdate handler);
  // When the item is marked changed: clears the mark and calls OnItemUpdate.
  void CheckItemUpdateEvent();

  Data::Types::TGoldenCrossData GoldenCrossData() const;
  Data::Types::TDeadCrossData DeadCrossData() const;
  // The newest day on which the 5-day average crossed the 20-day one upward (downward); day and
  // price 0 without one. A change is announced after the lock is released.
  void CalcGoldenCrossData();
  void CalcDeadCrossData();

 private:
  // The newest cross of the 5-day over (golden) or under the 20-day average.
  void FindCross(bool golden, uint32_t& day, int& price) const;

  mutable std::recursive_mutex FLock;  // guards the fields below
  TDayMAItems* const FOwner;
  const std::string FStockCode;
  std::unordered_map<int, TMAItemPtr> FDic;  // period -> series of FList
  std::vector<TMAItemPtr> FList;             // the series in insertion order
  std::vector<uint32_t> FTA;
  std::vector<double> FCA;
  bool FIsChanged = false;
  TDayMAItemUpdate FOnItemUpdate;
  Data::Types::TGoldenCrossData FGoldenCrossData;
  Data::Types::TDeadCrossData FDeadCrossData;
};

// The process-wide list of the stocks' moving averages.
class TDayMAItems {
 public:
  using TDayMAItemPtr = std::shared_ptr<TDayMAItem>;
  using TIter = std::function<void(const TDayMAItemPtr& item)>;

  // The file is "data/dayma.json" in the program folder of the moment.
  TDayMAItems();
  // Every item leaves with its removal announced.
  ~TDayMAItems();
  TDayMAItems(const TDayMAItems&) = delete;
  TDayMAItems& operator=(const TDayMAItems&) = delete;

  void Lock() const { FLock.lock(); }
  void Unlock() const { FLock.unlock(); }

  TDayMAItemPtr Find(const std::string& stockCode) const;
  // Brings the stock's item into the cache for an Item or Find a little later: the items of a
  // long list are far apart in memory.
  void Prefetch(std::string_view stockCode) const;
  // The stock's item; a new one (announcing its updates as TMsgDayMAItemChange) when there is
  // none. The lookup and the addition are one locked step.
  TDayMAItemPtr Item(const std::string& stockCode);
  // Appends unless an item of that code is held (then false).
  bool Add(const TDayMAItemPtr& item);
  void Remove(const TDayMAItemPtr& item);
  void Remove(const std::string& stockCode);

  // Over a snapshot, without the lock; a callback that raises is skipped.
  void Iterate(const TIter& iter) const;
  void IterateItem(const std::string& stockCode, const TIter& iter) const;

  // The whole list: [[code, data], ...]. Stops at the first element that cannot be read (logged
  // under "Exception", false, and neither IsLoaded nor TMsgDayMAItemsLoaded follows). A new item
  // without valid days and closes is logged and dropped.
  bool FromJA(const TJsonArray& ja);
  // One stock's data part, for a pushed change; false when it could not be read completely.
  bool FromJA(const std::string& stockCode, const TJsonArray& ja);
  // The forms of all items, from the last added to the first.
  void ToJA(TJsonArray& ja, int limitCount) const;
  TJsonArray ToJA(int limitCount) const;

  // Writes ToJA(limitCount) to fileName (FileName when empty); IsChanged is left alone. False
  // when nothing could be written.
  bool Save(int limitCount, const std::filesystem::path& fileName = {});
  // Save(5) when force or IsChanged; IsChanged is cleared only when the file was written.
  bool CheckSave(bool force);
  // Reads FileName, then writes what was loaded to the same name with ".loaded".
  void Load();
  // Golden then dead cross of every item.
  void CalcCrossData();

  const std::filesystem::path& FileName() const { return FFileName; }
  void SetFileName(const std::filesystem::path& fileName) { FFileName = fileName; }
  bool IsChanged() const;
  void SetIsChanged(bool value);
  bool IsLoaded() const;
  int Count() const;

 private:
  void AddLocked(const TDayMAItemPtr& item);
  void RemoveLocked(const TDayMAItemPtr& item);
  void SendItemChange(TItemChangeType changeType, const TDayMAItemPtr& item);
  std::vector<TDayMAItemPtr> Snapshot() const;

  mutable std::recursive_mutex FLock;  // guards FDic, FList, FIsChanged, FIsLoaded
  TFlatIndex<TDayMAItemPtr> FDic;    // code -> item of FList
  std::vector<TDayMAItemPtr> FList;                     // insertion order
  std::filesystem::path FFileName;
  bool FIsChanged = false;
  bool FIsLoaded = false;
};

// Created on first use, freed at program end.
TDayMAItems& DayMAItems();

// Names a stock in the list's exception log lines without creating the stock master. The stock
// master installs it when one is first made (stock_items.cpp), so that the moving averages need
// nothing of the stocks above them; until then the name is empty. Any thread.
using TDayMAStockNameFn = std::string (*)(const std::string& stockCode);
void SetDayMAStockNameForLog(TDayMAStockNameFn fn);
