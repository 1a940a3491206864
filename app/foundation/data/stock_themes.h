#pragma once
// The stock themes: a tree of theme groups (TStockThemes), their themes (TStockTheme) and the
// stocks of each theme (TStockThemeItem), held by the process-wide TStockThemesCore
// (StockThemesCore()). Every theme item is bound to the stock master's item, so the statistics of
// each theme (average change rate and volume, summed market cap, rank in its group) are computed
// from the live prices. The data server's tree replaces the whole tree (FromJA); the client core
// refreshes the statistics every 10 seconds (ExecuteCalc). The local sources (theme INI files,
// the object form, the saved file) are read from the program folder.
//
// Owners hold their children by std::shared_ptr in insertion order and by key; a child refers to
// its owner weakly (the core by a plain pointer that is cleared when the group leaves it). Each
// container guards its list and dictionary with its own reentrant lock; iterations walk a snapshot
// and call back without it. Used from the user-interface thread; nothing here raises to the
// caller.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/foundation/data/locked_field.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "platform/message_manager.h"
#include "platform/message_subscriptions.h"
#include "platform/thread_check.h"

class TStockItem;
class TStockThemeItem;
class TStockTheme;
class TStockThemes;
class TStockThemesCore;
class TMsgStockItemChange;

using TStockThemeItemPtr = std::shared_ptr<TStockThemeItem>;
using TStockThemePtr = std::shared_ptr<TStockTheme>;
using TStockThemesPtr = std::shared_ptr<TStockThemes>;

enum class TStockThemesType { stNone = 0, stTheme = 1, stBC = 2, stBio = 3 };

struct TStockThemesTypeHelper {
  // '' / "테마" / "업종" / "바이오"; '' for an ordinal outside the enumeration.
  static std::string ToText(TStockThemesType value);
};

// One stock in one theme: [stock code].
class TStockThemeItem {
 public:
  // Binds the stock; TimeStamp := now.
  TStockThemeItem(const TStockThemePtr& theme, const std::string& stockCode);
  TStockThemeItem(const TStockThemeItem&) = delete;
  TStockThemeItem& operator=(const TStockThemeItem&) = delete;

  TStockThemePtr Theme() const { return FTheme.lock(); }
  const std::string& StockCode() const { return FStockCode; }
  // A new code binds StockItem to the master's item of it (none is created; null for an empty or
  // unknown code).
  void SetStockCode(const std::string& value);
  // The creation time, refreshed by every read; 0 marks the item for a sweep.
  platform::TDateTime TimeStamp() const { return FTimeStamp; }
  void SetTimeStamp(platform::TDateTime value) { FTimeStamp = value; }
  const std::shared_ptr<TStockItem>& StockItem() const { return FStockItem; }
  // Carried for the views; not computed here.
  double MinChangeRatePercnt() const { return FMinChangeRatePercnt; }
  void SetMinChangeRatePercnt(double value) { FMinChangeRatePercnt = value; }

  // "group id|theme id|stock code"; the stock code alone without a theme or a group.
  std::string Id() const;
  TStockThemesPtr Themes() const;
  TStockThemesCore* ThemesCore() const;
  // The stock's change rate in percent, market cap (100 million won) and today's volume; 0
  // without a stock.
  double ChangeRatePercnt() const;
  uint64_t MarketCaps() const;
  uint64_t Volume() const;

  // Null does nothing; a non-empty array sets the code from element 0; TimeStamp := now. False
  // (nothing changed) when element 0 cannot be read as a text.
  bool FromJA(const TJsonArray& ja);
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson() const;
  // TimeStamp := now, then the theme's UpdateChanged.
  void UpdateChanged();

 private:
  std::weak_ptr<TStockTheme> FTheme;
  std::string FStockCode;
  std::atomic<platform::TDateTime> FTimeStamp;
  std::shared_ptr<TStockItem> FStockItem;
  double FMinChangeRatePercnt = 0;
};

// One theme: [id, [item forms]]. Its id is also its display name.
class TStockTheme : public std::enable_shared_from_this<TStockTheme> {
 public:
  using TIterator = std::function<void(const TStockThemeItemPtr& item)>;

  // TimeStamp := now.
  TStockTheme(const TStockThemesPtr& themes, const std::string& id);
  TStockTheme(const TStockTheme&) = delete;
  TStockTheme& operator=(const TStockTheme&) = delete;

  std::string Id() const { return LockedGet(FLock, FId); }
  platform::TDateTime TimeStamp() const { return FTimeStamp; }
  void SetTimeStamp(platform::TDateTime value) { FTimeStamp = value; }
  TStockThemesPtr Themes() const { return FThemes.lock(); }

  // ----- Statistics (ExecuteCalc) -----
  int Rank() const { return LockedGet(FLock, FRank); }  // 1 is the best of the group
  void SetRank(int value) { LockedSet(FLock, FRank, value); }
  double ChangeRatePercnt() const { return LockedGet(FLock, FChangeRatePercnt); }
  void SetChangeRatePercnt(double value) { LockedSet(FLock, FChangeRatePercnt, value); }
  uint64_t MarketCaps() const { return LockedGet(FLock, FMarketCaps); }
  void SetMarketCaps(uint64_t value) { LockedSet(FLock, FMarketCaps, value); }
  double VolumeAvg() const { return LockedGet(FLock, FVolumeAvg); }
  void SetVolumeAvg(double value) { LockedSet(FLock, FVolumeAvg, value); }

  TStockThemesCore* ThemesCore() const;
  // The group's id; '' without a group.
  std::string ThemesId() const;
  // "<rank>등 <id>".
  std::string NameWithRank() const;
  // The market capitalisation in won (MarketCaps counts 10^8 won); a received sum too large for
  // it gives the largest value.
  uint64_t MarketCapsForVST() const;
  // The theme's weight in the tree map, scaled between its group's lowest and highest rates.
  uint64_t ChangeRatePercntForTreemap() const;

  // ----- Items -----
  int Count() const;
  // Nothing for null or a code already held (false).
  bool Add(const TStockThemeItemPtr& item);
  void Remove(const TStockThemeItemPtr& item);
  void Remove(const std::string& stockCode);
  TStockThemeItemPtr Item(const std::string& stockCode) const;
  // Removes every item and zeroes the statistics.
  void Clear();
  // Over a snapshot; a callback that raises is skipped.
  void Iterate(const TIterator& iter) const;

  // ChangeRatePercnt and VolumeAvg := the items' averages (an item without a stock counts as 0),
  // MarketCaps := their sum.
  void ExecuteCalc();

  // Mark and sweep of the items. Null does nothing. False when the form could not be read: the
  // items read before stay, none is swept.
  bool FromJA(const TJsonArray& ja);
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson() const;
  // TimeStamp := now, then the group's UpdateChanged.
  void UpdateChanged();

 private:
  friend class TStockThemes;
  friend class TStockThemesCore;
  // FromJA; raises on a form it cannot read.
  void ReadJA(const TJsonArray& ja);
  void RemoveLocked(const TStockThemeItemPtr& item);
  std::vector<TStockThemeItemPtr> Snapshot() const { return LockedGet(FLock, FList); }

  mutable std::recursive_mutex FLock;     // guards the fields below up to FVolumeAvg
  std::vector<TStockThemeItemPtr> FList;  // insertion order
  std::unordered_map<std::string, TStockThemeItemPtr> FDic;  // stock code -> item of FList
  std::string FId;
  int FRank = 0;
  double FChangeRatePercnt = 0;
  uint64_t FMarketCaps = 0;
  double FVolumeAvg = 0;

  std::atomic<platform::TDateTime> FTimeStamp;
  const std::weak_ptr<TStockThemes> FThemes;
};

// One theme group: [id, name, type, [theme forms], market caps].
class TStockThemes : public std::enable_shared_from_this<TStockThemes> {
 public:
  using TIterator = std::function<void(const TStockThemePtr& theme)>;
  using TIteratorEx = std::function<void(const TStockThemePtr& theme, int index, bool& stop)>;
  using TIterSort = std::function<int(const TStockThemePtr& theme1, const TStockThemePtr& theme2)>;

  // TimeStamp := now.
  TStockThemes(TStockThemesCore* themesCore, const std::string& id, const std::string& name,
               TStockThemesType themesType);
  TStockThemes(const TStockThemes&) = delete;
  TStockThemes& operator=(const TStockThemes&) = delete;

  std::string Id() const { return LockedGet(FLock, FId); }
  platform::TDateTime TimeStamp() const { return FTimeStamp; }
  void SetTimeStamp(platform::TDateTime value) { FTimeStamp = value; }
  TStockThemesCore* ThemesCore() const { return FThemesCore; }
  TStockThemesType ThemesType() const { return LockedGet(FLock, FThemesType); }
  void SetThemesType(TStockThemesType value) { LockedSet(FLock, FThemesType, value); }
  std::string Name() const { return LockedGet(FLock, FName); }
  void SetName(const std::string& value) { LockedSet(FLock, FName, value); }

  // ----- Statistics (ExecuteCalc) -----
  uint64_t MarketCaps() const { return LockedGet(FLock, FMarketCaps); }
  // 2147483647 and -2147483647 for a group calculated without themes.
  double MinChangeRatePercnt() const { return LockedGet(FLock, FMinChangeRatePercnt); }
  double MaxChangeRatePercnt() const { return LockedGet(FLock, FMaxChangeRatePercnt); }

  // ----- Themes -----
  int Count() const;
  bool Add(const TStockThemePtr& theme);
  void Remove(const TStockThemePtr& theme);
  TStockThemePtr Item(const std::string& themeId) const;
  void Clear();
  void Iterate(const TIterator& iter) const;
  // index is the theme's place in the snapshot; stop ends the walk.
  void Iterate(const TIteratorEx& iter) const;
  // The snapshot sorted by sortProc first (stable).
  void Iterate(const TIteratorEx& iter, const TIterSort& sortProc) const;

  // Every theme's statistics, then the ranking (SortList) and the group's figures.
  void ExecuteCalc();
  // The themes by ChangeRatePercnt, highest first (rates equal within 1e-12 relative count as
  // equal), ties by id in ascending case-insensitive order.
  void SortList();

  // Mark and sweep of the themes. Null does nothing. False when the form could not be read.
  bool FromJA(const TJsonArray& ja);
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson() const;
  // TimeStamp := now, then the core's UpdateChanged.
  void UpdateChanged();

 private:
  friend class TStockThemesCore;
  void ReadJA(const TJsonArray& ja);
  void RemoveLocked(const TStockThemePtr& theme);
  std::vector<TStockThemePtr> Snapshot() const { return LockedGet(FLock, FList); }
  void DetachCore() { FThemesCore = nullptr; }

  mutable std::recursive_mutex FLock;  // guards the fields below up to FMaxChangeRatePercnt
  std::vector<TStockThemePtr> FList;   // insertion order
  std::unordered_map<std::string, TStockThemePtr> FDic;  // theme id -> theme of FList
  std::string FId;
  std::string FName;
  TStockThemesType FThemesType;
  uint64_t FMarketCaps = 0;
  double FMinChangeRatePercnt = 0;
  double FMaxChangeRatePercnt = 0;

  std::atomic<platform::TDateTime> FTimeStamp;
  std::atomic<TStockThemesCore*> FThemesCore;
};

// All theme groups: [group forms], also the form of "data/stock_themes.json". Messages
// (TMsgStockThemesClear, TMsgStockThemesLoaded, TMsgStockThemesCalculated) are sent with the core
// as the sender. A stock the master removes leaves every theme at once.
class TStockThemesCore {
 public:
  using TIterator = std::function<void(const TStockThemesPtr& themes)>;

  // Subscribes to the master's removals.
  TStockThemesCore();
  ~TStockThemesCore();
  TStockThemesCore(const TStockThemesCore&) = delete;
  TStockThemesCore& operator=(const TStockThemesCore&) = delete;

  const std::filesystem::path& FileName() const { return FFileName; }
  bool IsChanged() const { return FIsChanged; }
  // The counts of the last CalcStats (a stock in two themes counts twice).
  int ThemeCount() const { return FThemeCount; }
  int ThemeStockCount() const { return FThemeStockCount; }
  int ThemeGroupCount() const { return FThemeGroupCount; }

  int Count() const;
  bool Add(const TStockThemesPtr& themes);
  void Remove(const TStockThemesPtr& themes);
  TStockThemesPtr Item(const std::string& themesId) const;
  void Clear();
  void Iterate(const TIterator& iter) const;

  // Every group's ExecuteCalc, then TMsgStockThemesCalculated.
  void ExecuteCalc();
  void CalcStats();
  // The group's name; '' when there is none.
  std::string StockThemesName(const std::string& themesId) const;

  // The data server's tree: TMsgStockThemesClear, the tree rebuilt, ExecuteCalc, CalcStats,
  // TMsgStockThemesLoaded. Null does nothing. False (logged under "Exception") when the form
  // could not be read: the tree stays partly read and nothing follows.
  bool FromJA(const TJsonArray& ja);
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson() const;
  // IsChanged := true.
  void UpdateChanged();

  // ----- Local sources -----
  // The four theme files "data/theme_1.ini" .. "data/theme_4.ini" replace the tree (mark and
  // sweep at every level), then the file is written (CheckSave(true)).
  void FromOrgIniFiles();
  // One theme file as the group themesId; nothing when the file does not exist.
  void FromOrgIniFile(const std::string& themesId, const std::string& themesName,
                      TStockThemesType themesType, const std::filesystem::path& fileName);
  // {group id: {"n": name, "t": type, "+": {theme id: [stock names]}}} replaces the tree (mark
  // and sweep at every level); names the master does not know are logged and skipped. False when
  // the object could not be read (nothing is swept).
  bool FromOrgJO(const TJsonObject& jo);
  // Reads the file into FromJA when it exists; failures are swallowed.
  void Load();
  // Writes the file when force or IsChanged; failures are logged and leave IsChanged as it was.
  bool CheckSave(bool force);

 private:
  [[no_unique_address]] platform::ThreadChecker FThreadChecker;  // the user-interface thread
  void RemoveLocked(const TStockThemesPtr& themes);
  std::vector<TStockThemesPtr> Snapshot() const { return LockedGet(FLock, FList); }
  void DoMsgStockItemChange(const TMsgStockItemChange& message);
  // The group of the id with a new name and type, or a new group; stamped now either way.
  TStockThemesPtr RefreshGroup(const std::string& themesId, const std::string& themesName,
                               TStockThemesType themesType);
  // Every group, theme and item stamped 0.
  void MarkAll();
  // Removes what is still marked, from the top: a marked group goes whole, then marked themes,
  // then marked items.
  void SweepMarked();

  const std::filesystem::path FFileName;
  mutable std::recursive_mutex FLock;                     // guards FList and FDic
  std::vector<TStockThemesPtr> FList;                     // insertion order
  std::unordered_map<std::string, TStockThemesPtr> FDic;  // group id -> group of FList
  std::atomic<bool> FIsChanged{false};
  std::atomic<int> FThemeCount{0};
  std::atomic<int> FThemeStockCount{0};
  std::atomic<int> FThemeGroupCount{0};
  // Last: ends before the groups its handler updates.
  platform::TMessageSubscriptions FStockItemSubscription;
};

// Created on first use, freed at program end.
TStockThemesCore& StockThemesCore();
