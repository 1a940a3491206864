#pragma once
// TSPItems (SPItems()): today's investor flows of every stock the data server reports, one
// TSPItem per stock code, in insertion order and by code, linked to the stock master's item. A
// list of its own (not a keyed collection) with its own messages and its file "data/sp.json" in
// the program folder; it drops the item of every stock the master removes.
//
// One reentrant lock guards the list and the dictionary. Additions and removals are announced
// (OnItemChange, then TMsgSPItemChange, with the list as the sender) while it is held; updates,
// the whole-list messages and iteration callbacks run without it. Used from the user-interface
// thread; nothing here raises to the caller except what a listener raises.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/logic_types.h"
#include "app/foundation/data/login_push_types.h"  // TItemChangeType
#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "platform/message_manager.h"
#include "platform/message_subscriptions.h"

class TStockItem;

// The flows of one stock and the screening results its owners set (the list never does).
class TSPItem {
 public:
  // TimeStamp := now.
  TSPItem();

  const Data::Types::TSPData& Data() const { return FData; }
  // Copies the record and binds StockItem to the master's item of value.S (none is created).
  void SetData(const Data::Types::TSPData& value);
  // The creation time, then the time of the last store; 0 marks the item during FromJA.
  platform::TDateTime TimeStamp() const { return FTimeStamp; }
  void SetTimeStamp(platform::TDateTime value) { FTimeStamp = value; }

  Logic::Types::TFilterTypes FilterTypes() const { return FFilterTypes; }
  void SetFilterTypes(Logic::Types::TFilterTypes value) { FFilterTypes = value; }
  Logic::Types::TCondExitTypes CondExitTypes() const { return FCondExitTypes; }
  void SetCondExitTypes(Logic::Types::TCondExitTypes value) { FCondExitTypes = value; }
  Logic::Types::TExcludeTypes ExcludeTypes() const { return FExcludeTypes; }
  void SetExcludeTypes(Logic::Types::TExcludeTypes value) { FExcludeTypes = value; }
  Logic::Types::TWhiteListTypes WhiteListTypes() const { return FWhiteListTypes; }
  void SetWhiteListTypes(Logic::Types::TWhiteListTypes value) { FWhiteListTypes = value; }
  bool IsVisible() const { return FIsVisible; }
  void SetIsVisible(bool value) { FIsVisible = value; }

  // The master's item of the code; null when the stock is unknown.
  const std::shared_ptr<TStockItem>& StockItem() const { return FStockItem; }
  const std::string& StockCode() const { return FData.S; }
  // Always empty.
  std::string StockName() const { return {}; }

 private:
  friend class TSPItems;
  void Store(const Data::Types::TSPData& value, std::shared_ptr<TStockItem> stockItem);

  Data::Types::TSPData FData;
  platform::TDateTime FTimeStamp = 0;
  Logic::Types::TFilterTypes FFilterTypes;
  Logic::Types::TCondExitTypes FCondExitTypes;
  Logic::Types::TExcludeTypes FExcludeTypes;
  Logic::Types::TWhiteListTypes FWhiteListTypes;
  bool FIsVisible = false;
  std::shared_ptr<TStockItem> FStockItem;
};

using TSPItemPtr = std::shared_ptr<TSPItem>;

class TSPItems {
 public:
  using TSPItemChangeEvent =
      std::function<void(TItemChangeType changeType, const TSPItemPtr& item)>;
  using TIter = std::function<void(const TSPItemPtr& item)>;

  // Subscribes to the master's removals.
  TSPItems();
  // Unsubscribes and drops the items without announcements.
  ~TSPItems();
  TSPItems(const TSPItems&) = delete;
  TSPItems& operator=(const TSPItems&) = delete;

  void Lock() const { FLock.lock(); }
  void Unlock() const { FLock.unlock(); }

  int Count() const;
  TSPItemPtr Item(const std::string& stockCode) const;

  // Appends and announces icAdd. False (nothing changes) for null and for a code already held.
  bool Add(const TSPItemPtr& item);
  // Stores the record into the item of its code S (announcing icUpdate when the figures differ)
  // or adds a new item; either way the item is stamped now. Returns the item.
  TSPItemPtr AddOrUpdate(const Data::Types::TSPData& spData);
  // Unknown items and codes do nothing; a removal is announced as icRemove.
  void Remove(const TSPItemPtr& item);
  void Remove(const std::string& stockCode);
  // Removes every item in list order, each announced unless DisableEvent.
  void Clear();

  // TMsgSPItemsBeginUpdate, TMsgSPItemsEndUpdate.
  void BeginUpdate();
  void EndUpdate();

  // Over a snapshot; a callback that raises is skipped.
  void Iterate(const TIter& iter) const;

  // Replaces the whole list by the full forms in ja (mark and sweep; null is the empty list),
  // between the begin and end messages, then sets IsChanged and IsLoaded. False (logged under
  // "Exception") when ja is neither array nor null, or an element is no array or could not be
  // read: the items stored before it stay, nothing is swept, the flags stay as they were and the
  // items not reached keep the mark 0 as their TimeStamp; the end message is still sent.
  bool FromJA(const TJsonArray& ja);
  // Appends every item's full form in list order.
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson() const;

  // ja holds one full form: stored as AddOrUpdate does. Null for an empty array, no array, or a
  // form that could not be read.
  TSPItemPtr ItemFromJA(const TJsonArray& ja);
  // Appends the item's full form as one element of itemJA; nothing for null.
  void ItemToJA(const TSPItemPtr& item, TJsonArray& itemJA) const;
  TJsonArray ItemToJA(const TSPItemPtr& item) const;
  std::string ItemToJson(const TSPItemPtr& item) const;

  // Reads FileName into FromJA without announcements (DisableEvent is false afterwards); a
  // damaged file is logged under "Exception".
  void Load();
  // Writes the file when IsChanged: the old file becomes the ".backup" unless a backup exists
  // (the first one is kept). False when nothing was written; failures are swallowed.
  bool Save();
  // Writes as Save does when force or IsChanged.
  bool CheckSave(bool force);

  // ----- Properties -----
  std::filesystem::path FileName() const;
  void SetFileName(const std::filesystem::path& fileName);
  bool IsChanged() const;
  // While set, nothing is announced (and IsChanged is not set by the changes).
  bool DisableEvent() const;
  void SetDisableEvent(bool value);
  bool IsLoaded() const;
  // True while FromJA runs.
  bool IsBatch() const;
  void SetOnItemChange(TSPItemChangeEvent handler);

 private:
  void AddLocked(const TSPItemPtr& item);
  void RemoveLocked(const TSPItemPtr& item);
  // IsChanged, OnItemChange, TMsgSPItemChange; nothing while DisableEvent.
  void Announce(TItemChangeType changeType, const TSPItemPtr& item);
  // FromJA; a failure is logged with failureFormat (not at all for null).
  bool Replace(const TJsonArray& ja, const char* failureFormat);
  bool WriteFile();
  std::vector<TSPItemPtr> Snapshot() const;

  mutable std::recursive_mutex FLock;                // guards the fields below up to FOnItemChange
  std::vector<TSPItemPtr> FList;                     // insertion order
  std::unordered_map<std::string, TSPItemPtr> FDic;  // stock code -> item of FList
  std::filesystem::path FFileName;
  bool FIsChanged = false;
  bool FDisableEvent = false;
  bool FIsLoaded = false;
  bool FIsBatch = false;
  TSPItemChangeEvent FOnItemChange;
  // Last: ends before the items its handler removes from.
  platform::TMessageSubscriptions FStockItemSubscription;
};

// Created on first use, freed at program end.
TSPItems& SPItems();
