#pragma once
// TStockItems: the process-wide master list of the market's stocks (StockItems()), one shared
// TStockItem per code, reachable by code, by name and in insertion order, ranked by market
// capitalisation. The data server's master (full, simple or compact form) replaces the content
// by mark and sweep; ticks keep each stock's candles current.
//
// An item without a name is a placeholder (a tick came for a code no master brought yet): it is
// counted and Exists knows it, but Find, StockItem, the iterations, the writers and the sums skip
// it. A later master or tick of its code updates that same item, and the master names it.
//
// One reentrant lock guards the list, the dictionaries and the ranking; each item has its own.
// Additions and removals are announced (TMsgStockItemChange, then OnStockItemChange) in the
// order they were made, once the change has released the list's lock: listeners take locks of
// their own (the themes', the SP list's) that are held while they look stocks up here.
// Iteration callbacks and message handlers run without it too. Nothing here
// raises to the caller except what a listener of its messages raises.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/flat_index.h"
#include "app/foundation/data/login_push_types.h"  // TItemChangeType
#include "app/foundation/data/stock_item.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "platform/message_manager.h"
#include "platform/message_subscriptions.h"

using TStockItemPtr = std::shared_ptr<TStockItem>;

class TStockItems {
 public:
  using TStockItemChange =
      std::function<void(TItemChangeType changeType, const TStockItemPtr& stockItem)>;
  using TIterStockItem = std::function<void(const TStockItemPtr& item)>;
  using TIterStockItemOrder =
      std::function<void(const TStockItemPtr& item, int index, bool& stop, int count)>;
  using TCallbackTryGetStockCode = std::function<void(const std::string& stockCode)>;
  // The file is "data/stocks.json" in the program folder of the moment; the white list of
  // consecutive-loss stocks is read from "data/wcl.json" when it exists.
  TStockItems();
  // Drops every item without announcements.
  ~TStockItems();
  TStockItems(const TStockItems&) = delete;
  TStockItems& operator=(const TStockItems&) = delete;

  // ----- Master replacement -----
  // Each replaces the content by the elements of `ja` (mark and sweep), ranks the market caps,
  // sums them and sends TMsgStockItemsReceived. Elements without a 6-character code are
  // skipped; so are full elements of fewer than 13 values and simple elements without a base
  // price. False when an element could not be read (or a listener raised meanwhile): the items
  // applied before it stay, nothing is swept and no message follows (logged under
  // "Exception"). Nothing happens for no array.
  bool FromJA(const TJsonArray& ja);
  bool FromSimpleJA(const TJsonArray& ja);
  bool FromCompactA(const TJsonArray& ja);

  // ----- Lookups -----
  // The code is held (a placeholder too).
  bool Exists(const std::string& stockCode) const;
  // The named item of the code, else null.
  TStockItemPtr Find(const std::string& stockCode) const;
  TStockItemPtr StockItem(const std::string& stockCode) const { return Find(stockCode); }
  // Find; a found item reads dataJA (full form) when it is given. An unknown code with
  // autoCreate gets a new item that reads dataJA and is added; a placeholder of the code reads
  // dataJA instead (and is named by it). Null for an unknown code without autoCreate.
  TStockItemPtr StockItem(const std::string& stockCode, bool autoCreate,
                          const TJsonArray* dataJA);
  // The item's name (empty for a placeholder and an unknown code).
  std::string StockName(const std::string& stockCode) const;
  // The code of the name, compared in upper case; empty when none.
  std::string StockCode(const std::string& stockName) const;
  std::string TryGetStockCode(const std::string& text) const;
  void TryGetStockCode(const std::string& text, const TCallbackTryGetStockCode& callback) const;
  // The text's first 6 characters are a held code.
  bool IsStockCode(const std::string& text) const;

  // Values of a named item; 0 for an unknown code.
  int64_t GetC(const std::string& stockCode) const;
  double GetCR(const std::string& stockCode) const;
  uint64_t GetVol(const std::string& stockCode) const;
  platform::TDateTime GetLastTradeTime(const std::string& stockCode) const;
  int GetStockCodeValue(const std::string& stockCode) const;
  uint64_t GetStockMarketCap(const std::string& stockCode) const;
  double GetStockScoreChange(const std::string& stockCode) const;
  double GetStockScoreTotal(const std::string& stockCode) const;
  int StockPrice(const std::string& stockCode) const;
  // The item's market-cap rank (0 = largest); -1 for an unknown code.
  int StockAmtTopRankIdx(const std::string& stockCode) const;
  bool IsStockAmtInTop(const std::string& stockCode, int topCount) const;
  bool IsBlackListed(const std::string& stockCode) const;
  bool IsIgnoreConsecutiveLossStock(const std::string& stockCode) const;

  // ----- Changes -----
  // Appends unless the code is held (then false).
  bool Add(const TStockItemPtr& stockItem);
  void Remove(const std::string& stockCode);
  void Remove(const TStockItemPtr& stockItem);
  void Clear();
  // Stamps the item and announces icUpdate (for a change made in place).
  void Updated(const TStockItemPtr& stockItem);
  // One tick; sends TMsgRTCandleChanged when it changed a named stock's candle. A tick of an
  // unknown code adds a placeholder (announced as icAdd).
  void UpdateCheData(const Data::Types::TNetCheData& cheData);
  // MarketCaps := the sum over the named items that are neither ETP nor SPAC.
  void CalcMarketCaps();

  // ----- Iteration over a snapshot, named items only -----
  // A callback that raises is skipped.
  void Iterate(const TIterStockItem& iter) const;
  // Once, for a named item of the code; the callback's exceptions reach the caller.
  void IterateItem(const std::string& stockCode, const TIterStockItem& iter) const;
  // index is the item's place in the snapshot, count the snapshot's size; stop ends the walk.
  void IterateOrder(const TIterStockItemOrder& iter) const;
  // The same by name (ordinal, ascending).
  void IterateOrderByName(const TIterStockItemOrder& iter) const;
  void IterateOrderByName(const TIterStockItem& iter) const;
  // Every item, placeholders included, in list order.
  std::vector<TStockItemPtr> ToArray() const;

  // ----- Forms of all named items -----
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  void ToSimpleJA(TJsonArray& ja) const;
  TJsonArray ToSimpleJA() const;
  // An empty array for an item that is not a normal stock.
  void ToCompactJA(TJsonArray& ja) const;
  TJsonArray ToCompactA() const;

  // ----- Files -----
  bool Save() { return Save(FileName()); }
  // Writes the full forms; the old file becomes the ".backup" unless a backup exists (the first
  // backup is kept). False (logged) when nothing was written.
  bool Save(const std::filesystem::path& fileName);
  // Save when force or IsChanged; IsChanged is cleared only when the file was written.
  bool CheckSave(bool force);
  // Reads FileName as FromJA does, one stock at a time, without announcements. A damaged file is
  // logged under "Exception": the stocks read before the damage stay, nothing is swept and no
  // message follows.
  void Load();
  // The simple forms to fileName (as Save), then fileName with ".zip" holding that file;
  // failures are swallowed.
  void SaveWebData(const std::filesystem::path& fileName);

  void Lock() const { FLock.lock(); }
  void Unlock() const { FLock.unlock(); }

  // ----- Properties -----
  int Count() const;
  int DataVaildCount() const;
  // Count > 0 and at least half of the items valid.
  bool IsDataValid() const;
  std::filesystem::path FileName() const;
  void SetFileName(const std::filesystem::path& fileName);
  bool IsChanged() const;
  bool DisableEvent() const;
  bool IsLoaded() const;
  void SetIsLoaded(bool value);
  uint64_t MarketCaps() const;
  void SetMarketCaps(uint64_t value);
  platform::TDateTime LastCheTimeStamp() const;
  void SetLastCheTimeStamp(platform::TDateTime value);
  void SetOnStockItemChange(TStockItemChange handler);

 private:
  enum class TForm { kFull, kSimple, kCompact };

  // Finds the item of the code, placeholders included.
  TStockItemPtr FindAny(const std::string& stockCode) const;
  bool Replace(const TJsonArray& ja, TForm form);
  // The common frame of the master readers over the elements a source hands to the sink it is
  // given: a document's elements, or those streamed from the file.
  template <class Source>
  bool Replace(const Source& source, TForm form, const char* failureFormat);
  void ApplyElement(const TJsonArray& element, TForm form, platform::TDateTime stamp);
  // A full element read from the file: a stock of the file's reader, or an element it hands
  // over as a flat element.
  void ApplyElement(const Data::Types::TMasterValue& element, TForm form,
                    platform::TDateTime stamp);
  void ApplyElement(const Data::Types::TFlatValue& element, TForm form, platform::TDateTime stamp);
  template <class Element>
  void ApplyFileElement(const Element& element, platform::TDateTime stamp);
  // The element read into the held item of its code (naming a placeholder) or a new one, which
  // is stamped with the replacement's stamp.
  template <class Element>
  TStockItemPtr ReadInto(const std::string& stockCode, const Element& element, TForm form,
                         platform::TDateTime stamp);
  // The additions, removals and namings made under the lock, announced after it.
  using TChanges = std::vector<std::pair<TItemChangeType, TStockItemPtr>>;
  // Files the item of the code (its code, which the caller has at hand) as a new one.
  void AddLocked(const TStockItemPtr& item, const std::string& stockCode);
  void RemoveLocked(const TStockItemPtr& item, TChanges& changes);
  // Files the item under its current name in the name dictionary (not an empty name).
  void RegisterNameLocked(const TStockItemPtr& item);
  void Announce(const TChanges& changes);
  void DoStockItemChange(TItemChangeType changeType, const TStockItemPtr& item);
  // Ranks the items by market cap, largest first, and sums the caps as CalcMarketCaps does: one
  // look at each item.
  void SortByStockAmtDesc();
  std::vector<TStockItemPtr> NamedSnapshot() const;
  std::vector<TStockItemPtr> Snapshot() const;
  void Subscribe();

  mutable std::recursive_mutex FLock;  // guards the fields below up to FLastCheTimeStamp
  std::vector<TStockItemPtr> FList;    // insertion order
  std::vector<TStockItemPtr> FSortedList;  // by market cap after each replacement
  TFlatIndex<TStockItemPtr> FDic;      // code -> item
  TFlatIndex<TStockItemPtr> FNameDic;  // upper-cased name -> item
  std::filesystem::path FFileName;
  bool FIsChanged = false;
  bool FDisableEvent = false;
  bool FIsLoaded = false;
  uint64_t FMarketCaps = 0;
  platform::TDateTime FLastCheTimeStamp = 0;

  TStockItemChange FOnStockItemChange;
  std::unordered_set<std::string> FWhiteConsecutiveLossDic;  // codes, read at creation
  // Last: ends before the items its handlers update.
  platform::TMessageSubscriptions FSubscriptions;
};

// Created on first use, freed at program end.
TStockItems& StockItems();
