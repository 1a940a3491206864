/*
 * Keeps one record per stock code in two containers that change together: a vector for the order
 * and a map for the lookup. Records come in through AddOrUpdate, singly or in bulk through
 * Replace, which FromJA and Load share. Changes go out through Announce, which also sets the flag
 * that Save tests before writing. The lock is reentrant because public methods call each other,
 * and listeners of additions and removals may call back, while it is held. A subscription to the
 * stock master feeds its removals into Remove.
 */
#include "app/foundation/data/sp_items.h"

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "app/foundation/app_messages.h"
#include "app/foundation/data/data_messages.h"
#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/stock_item.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/singletons.h"

namespace {

namespace fs = std::filesystem;
using Data::Types::TSPData;


// The master's item of the code, looked up before any lock of this list is taken.
std::shared_ptr<TStockItem> FindStockItem(const std::string& stockCode) {
  if (stockCode.empty()) return nullptr;
  return StockItems().Find(stockCode);
}

// The full form of one element; raises for an element that is no array or cannot be read.
TSPData ReadElement(const TJsonArray& element) {
  // The message carries the JSON type found: a string element gives "Invalid JSON cast of string
  // to array". Replace logs this text or, under Load, swallows it.
  if (!element.is_array()) {
    throw EJsonConvertError(std::string("Invalid JSON cast of ") + element.type_name() +
                            " to array");
  }
  TSPData data;
  data.FromJA(element);
  return data;
}

}  // namespace

// ----- TSPItem -----

TSPItem::TSPItem() : FTimeStamp(platform::Now()) {}

// The time stamp stays as it was; AddOrUpdate sets it itself after calling Store.
void TSPItem::SetData(const TSPData& value) { Store(value, FindStockItem(value.S)); }

// Takes the master's item ready-made, so that AddOrUpdate can find it first and call this while
// holding the list's lock.
void TSPItem::Store(const TSPData& value, std::shared_ptr<TStockItem> stockItem) {
  FData = value;
  FStockItem = std::move(stockItem);
}

// ----- TSPItems -----

TSPItems::TSPItems() : FFileName(platform::ProgramFile("Data\\sp.json")) {
  // Only removals matter here; a code this list does not hold is ignored by Remove.
  FStockItemSubscription.Add<TMsgStockItemChange>([this](const TMsgStockItemChange& message) {
    if (message.ChangeType != TItemChangeType::icRemove || !message.StockItem) return;
    Remove(message.StockItem->StockCode());
  });
}

// The subscription ends first, so that no removal message reaches a list that is being emptied.
// The containers are cleared directly, not through RemoveLocked, and so nothing is announced.
TSPItems::~TSPItems() {
  FStockItemSubscription.Clear();
  std::scoped_lock lock(FLock);
  FDisableEvent = true;
  FDic.clear();
  FList.clear();
}

int TSPItems::Count() const {
  std::scoped_lock lock(FLock);
  return static_cast<int>(FList.size());
}

TSPItemPtr TSPItems::Item(const std::string& stockCode) const {
  std::scoped_lock lock(FLock);
  const auto it = FDic.find(stockCode);
  return it == FDic.end() ? nullptr : it->second;
}

bool TSPItems::Add(const TSPItemPtr& item) {
  if (!item) return false;
  std::scoped_lock lock(FLock);
  // A second item of one code would sit in the list without being reachable by its code.
  if (FDic.count(item->StockCode()) != 0) return false;
  AddLocked(item);
  return true;
}

// The caller holds the lock and has checked that the code is free; otherwise the map would point
// to the new item while the old one stayed in the vector. Both containers are filled before the
// announcement, so a listener can already find the item by its code.
void TSPItems::AddLocked(const TSPItemPtr& item) {
  FList.push_back(item);
  FDic[item->StockCode()] = item;
  Announce(TItemChangeType::icAdd, item);
}

TSPItemPtr TSPItems::AddOrUpdate(const TSPData& spData) {
  std::shared_ptr<TStockItem> stockItem = FindStockItem(spData.S);
  TSPItemPtr item;
  bool isSame = false;
  {
    std::scoped_lock lock(FLock);
    const auto it = FDic.find(spData.S);
    if (it == FDic.end()) {
      item = std::make_shared<TSPItem>();
      // The pointer is moved away here, which is fine because this branch returns before the
      // second move below.
      item->Store(spData, std::move(stockItem));
      item->SetTimeStamp(platform::Now());
      AddLocked(item);
      return item;
    }
    item = it->second;
    // Compared before Store overwrites the old figures. An identical record sends no icUpdate but
    // still gets a new time stamp, and Replace depends on that stamp to tell which items to keep.
    isSame = item->Data().IsSame(spData);
    item->Store(spData, std::move(stockItem));
    item->SetTimeStamp(platform::Now());
  }
  if (!isSame) Announce(TItemChangeType::icUpdate, item);
  return item;
}

void TSPItems::Remove(const TSPItemPtr& item) {
  if (!item) return;
  std::scoped_lock lock(FLock);
  RemoveLocked(item);
}

void TSPItems::Remove(const std::string& stockCode) {
  std::scoped_lock lock(FLock);
  const auto it = FDic.find(stockCode);
  if (it == FDic.end()) return;
  RemoveLocked(it->second);
}

// Looks for this very object, not for its code: another item with the same code is not a match,
// and nothing happens. The caller holds the lock.
void TSPItems::RemoveLocked(const TSPItemPtr& item) {
  const auto it = std::find(FList.begin(), FList.end(), item);
  if (it == FList.end()) return;
  const TSPItemPtr keep = item;  // the caller's reference may be the dictionary's own slot
  FList.erase(it);
  const auto dicIt = FDic.find(keep->StockCode());
  // The map entry goes only if it refers to this item, so a different item held under the same
  // code stays reachable.
  if (dicIt != FDic.end() && dicIt->second == keep) FDic.erase(dicIt);
  Announce(TItemChangeType::icRemove, keep);
}

void TSPItems::Clear() {
  std::scoped_lock lock(FLock);
  // The containers are emptied before the first announcement, so each listener already sees an
  // empty list. The local vector keeps the items alive until all are announced.
  std::vector<TSPItemPtr> removed;
  removed.swap(FList);
  FDic.clear();
  for (const TSPItemPtr& item : removed) Announce(TItemChangeType::icRemove, item);
}

// Copies the handler under the lock and calls the copy after releasing it. Callers such as
// AddLocked still hold their own level of the lock, so for additions and removals the listeners
// run inside it.
void TSPItems::Announce(TItemChangeType changeType, const TSPItemPtr& item) {
  TSPItemChangeEvent handler;
  {
    std::scoped_lock lock(FLock);
    if (FDisableEvent) return;
    FIsChanged = true;
    handler = FOnItemChange;
  }
  if (handler) handler(changeType, item);
  Messages().SendMessage(this, TMsgSPItemChange(changeType, item));
}

void TSPItems::BeginUpdate() { Messages().SendMessage(this, TMsgSPItemsBeginUpdate()); }
void TSPItems::EndUpdate() { Messages().SendMessage(this, TMsgSPItemsEndUpdate()); }

// Copies the pointers, not the items: a walk over the result is unaffected by later additions and
// removals, but it sees changes made to the items themselves.
std::vector<TSPItemPtr> TSPItems::Snapshot() const {
  std::scoped_lock lock(FLock);
  return FList;
}

void TSPItems::Iterate(const TIter& iter) const {
  if (!iter) return;
  for (const TSPItemPtr& item : Snapshot()) {
    try {
      iter(item);
    } catch (...) {
      // The walk goes on.
    }
  }
}

bool TSPItems::FromJA(const TJsonArray& ja) { return Replace(ja, "TSPItems.FromJA|%s"); }

// Marks every item with time stamp 0, stores the new records, which restamps their items, and
// removes what still has the mark. With A and B held and B and C coming in, B is updated, C is
// added and A is removed.
bool TSPItems::Replace(const TJsonArray& ja, const char* failureFormat) {
  {
    std::scoped_lock lock(FLock);
    // Set under a short lock of its own, so that listeners of the begin message already find
    // IsBatch true.
    FIsBatch = true;
  }
  BeginUpdate();
  bool ok = true;
  try {
    // Null is the empty list; any other value that is no array is refused before anything
    // changes.
    if (!ja.is_null() && !ja.is_array()) throw EJsonConvertError("The list is no JSON array");
    {
      std::scoped_lock lock(FLock);
      for (const TSPItemPtr& item : FList) item->SetTimeStamp(0);
    }
    if (ja.is_array()) {
      for (const TJsonArray& element : ja) AddOrUpdate(ReadElement(element));
    }
    std::scoped_lock lock(FLock);
    // Collected first because RemoveLocked erases from FList, which would invalidate the loop that
    // is walking it.
    std::vector<TSPItemPtr> marked;
    for (const TSPItemPtr& item : FList) {
      if (item->TimeStamp() == 0) marked.push_back(item);
    }
    for (const TSPItemPtr& item : marked) RemoveLocked(item);
    // Set directly because Announce leaves the flag alone while events are disabled, and it is set
    // even when the new list equals the old one.
    FIsChanged = true;
    FIsLoaded = true;
  } catch (const std::exception& e) {
    ok = false;
    if (failureFormat != nullptr) {
      MyDebug().DebugOutput(failureFormat, {e.what()}, false, true, "Exception");
    }
  } catch (...) {
    ok = false;
  }
  // Placed after the catch blocks, so that the begin message gets its end message after a failure
  // as well. IsBatch is still true for its listeners.
  EndUpdate();
  std::scoped_lock lock(FLock);
  FIsBatch = false;
  return ok;
}

// A null value becomes an array and an existing array is added to; any other value is left
// untouched.
void TSPItems::ToJA(TJsonArray& ja) const {
  if (ja.is_null()) ja = TJsonArray::array();
  if (!ja.is_array()) return;
  for (const TSPItemPtr& item : Snapshot()) ja.push_back(item->Data().ToJA());
}

TJsonArray TSPItems::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TSPItems::ToJson() const { return TJsonUtil::ToText(ToJA()); }

// The form is nested: ja is an outer array whose first element is the record. Further elements are
// ignored.
TSPItemPtr TSPItems::ItemFromJA(const TJsonArray& ja) {
  if (!ja.is_array() || ja.empty()) return nullptr;
  TSPData data;
  try {
    data = ReadElement(ja[0]);
  } catch (...) {
    return nullptr;
  }
  return AddOrUpdate(data);
}

void TSPItems::ItemToJA(const TSPItemPtr& item, TJsonArray& itemJA) const {
  if (!item) return;
  if (itemJA.is_null()) itemJA = TJsonArray::array();
  if (!itemJA.is_array()) return;
  std::scoped_lock lock(FLock);
  itemJA.push_back(item->Data().ToJA());
}

TJsonArray TSPItems::ItemToJA(const TSPItemPtr& item) const {
  TJsonArray ja = TJsonArray::array();
  ItemToJA(item, ja);
  return ja;
}

std::string TSPItems::ItemToJson(const TSPItemPtr& item) const {
  return TJsonUtil::ToText(ItemToJA(item));
}

// Holds the lock throughout; Replace takes it again on the same thread. A missing file leaves the
// list and the flags as they are.
void TSPItems::Load() {
  std::scoped_lock lock(FLock);
  if (!platform::FileExists(FFileName)) return;
  FDisableEvent = true;
  try {
    std::string text;
    // Raised so that an unreadable file takes the same path as text that cannot be parsed.
    if (!platform::ReadTextFile(FFileName, text)) throw std::runtime_error("Cannot read the file");
    // The file is kept aside below, with one line for both.
    if (!Replace(ParseJsonTextOrThrow(text), nullptr)) {
      KeepBrokenFile(FFileName, "TSPItems", "an element cannot be read");
    }
  } catch (const std::exception& e) {
    KeepBrokenFile(FFileName, "TSPItems", e.what());
  }
  FDisableEvent = false;
}

// The callers hold the lock. After a failure IsChanged stays set, so the next Save tries again.
bool TSPItems::WriteFile() {
  try {
    const fs::path file = FFileName;
    if (!platform::ForceDirectories(file.parent_path())) return false;
    if (platform::FileExists(file)) {
      fs::path backup = file;
      // The extension is replaced, not appended: "sp.json" is kept as "sp.backup".
      backup.replace_extension(".backup");
      // Fails when a backup exists: the first backup is kept and the file is overwritten.
      platform::RenameNoReplace(file, backup);
    }
    if (!platform::WriteFileAtomic(file, TJsonUtil::ToText(ToJA()))) return false;
    FIsChanged = false;
    return true;
  } catch (...) {
    return false;
  }
}

bool TSPItems::Save() {
  std::scoped_lock lock(FLock);
  if (!FIsChanged) return false;
  return WriteFile();
}

// With force false this equals Save; with force true an unchanged list is written too.
bool TSPItems::CheckSave(bool force) {
  std::scoped_lock lock(FLock);
  if (!force && !FIsChanged) return false;
  return WriteFile();
}

// ----- Properties -----

fs::path TSPItems::FileName() const {
  std::scoped_lock lock(FLock);
  return FFileName;
}
// Changes only where the next Load or Save goes; nothing is read, and the list is not marked as
// changed.
void TSPItems::SetFileName(const fs::path& fileName) {
  std::scoped_lock lock(FLock);
  FFileName = fileName;
}
bool TSPItems::IsChanged() const {
  std::scoped_lock lock(FLock);
  return FIsChanged;
}
bool TSPItems::DisableEvent() const {
  std::scoped_lock lock(FLock);
  return FDisableEvent;
}
void TSPItems::SetDisableEvent(bool value) {
  std::scoped_lock lock(FLock);
  FDisableEvent = value;
}
bool TSPItems::IsLoaded() const {
  std::scoped_lock lock(FLock);
  return FIsLoaded;
}
bool TSPItems::IsBatch() const {
  std::scoped_lock lock(FLock);
  return FIsBatch;
}
// There is one handler, so a new one replaces the old. An empty one turns the callback off, while
// the messages are still sent.
void TSPItems::SetOnItemChange(TSPItemChangeEvent handler) {
  std::scoped_lock lock(FLock);
  FOnItemChange = std::move(handler);
}

TSPItems& SPItems() { return platform::Singleton<TSPItems>::Instance(); }
