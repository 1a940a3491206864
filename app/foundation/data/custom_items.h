#pragma once
// Keyed item collections: every list the data server feeds is one of these, its items in insertion
// order and in a dictionary by key, stored in one JSON file per list and announcing every change by
// the list's DataId. One reentrant lock per collection guards the list and the dictionary.
// Additions and removals are announced while that lock is held; update announcements and the
// callbacks of iterations run without it (iterations walk a snapshot). Items are shared, so a
// snapshot keeps a removed item alive. Listeners may call back into the collection on their thread.
// Messages are sent with the collection (as a TCustomItemsBase*) as the sender.
//
// A list is declared by its record's traits (key, array form, equality; see TCustomItemTraits)
// and its constructor arguments (DataId, name, maximum count, optional callback):
//
//   struct TThemeTraits : TCustomItemTraits<TThemeData> {  // ToJA/FromJA/IsSame of the record
//     static std::string Key(const TThemeData& data) { return data.Code; }
//   };
//   class TThemeItems final : public TCustomItemsWithMsg<TThemeData, TThemeTraits> {
//    public:
//     explicit TThemeItems(int dataId = kThemeDataId)
//         : TCustomItemsWithMsg(dataId, "Themes", kNoItemLimit) {}
//   };
//
// A list whose callback or overridden message operations use its own members calls
// DestroyItems() in its destructor, so that the final removals are announced while they exist.

#include <algorithm>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/foundation/data/flat_index.h"
#include "app/foundation/data/login_push_types.h"  // TItemChangeType
#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/message_manager.h"
#include "platform/thread_check.h"

// The array form of the item a change message is about. Most receivers look only at the DataId,
// so a list's message writes the array on its first read, from the item, and keeps it for the
// rest of the delivery. Read on the thread that delivers the message.
class TItemChangeJA {
 public:
  using TWriter = void (*)(const void* data, TJsonArray& ja);

  explicit TItemChangeJA(const TJsonArray& ja) : FJA(&ja) {}
  TItemChangeJA(const void* data, TWriter writer) : FData(data), FWriter(writer) {}
  TItemChangeJA(TItemChangeJA&&) noexcept;
  ~TItemChangeJA();

  const TJsonArray& Get() const;
  operator const TJsonArray&() const { return Get(); }
  std::string dump() const;

 private:
  const void* FData = nullptr;
  TWriter FWriter = nullptr;
  mutable const TJsonArray* FJA = nullptr;
  mutable std::unique_ptr<TJsonArray> FOwned;
};

// A change of one item. The message does not own ItemJA: it lives only while the message is
// delivered, so a receiver copies what it keeps.
class TMsgCustomItemChange : public platform::TMessageBase {
 public:
  TMsgCustomItemChange(int dataId, std::string itemId, TItemChangeType changeType,
                       const TJsonArray& itemJA)
      : DataId(dataId), ItemId(std::move(itemId)), ChangeType(changeType), ItemJA(itemJA) {}
  TMsgCustomItemChange(int dataId, std::string itemId, TItemChangeType changeType,
                       TItemChangeJA itemJA)
      : DataId(dataId),
        ItemId(std::move(itemId)),
        ChangeType(changeType),
        ItemJA(std::move(itemJA)) {}

  int DataId;
  std::string ItemId;
  TItemChangeType ChangeType;
  const TItemChangeJA ItemJA;
};

// Whole-list messages; their value is the DataId.
class TMsgCustomItemsBeginUpdate : public platform::TMessage<int> {
 public:
  using TMessage::TMessage;
};
class TMsgCustomItemsEndUpdate : public platform::TMessage<int> {
 public:
  using TMessage::TMessage;
};
class TMsgCustomItemsLoaded : public platform::TMessage<int> {
 public:
  using TMessage::TMessage;
};

inline constexpr int kNoItemLimit = -1;

// The holder of one item.
template <class T>
class TCustomItem {
 public:
  TCustomItem() : FTimeStamp(platform::CoarseNow()) {}
  TCustomItem(T data, platform::TDateTime now) : FData(std::move(data)), FTimeStamp(now) {}

  const T& Data() const { return FData; }
  void SetData(const T& data) { FData = data; }
  void SetData(T&& data) { FData = std::move(data); }

  // The collection's bookkeeping: 0 marks the item for the sweep of a whole-list replacement.
  platform::TDateTime InternalTimeStamp() const { return FInternalTimeStamp; }
  void UpdateInternalTimeStamp(platform::TDateTime value) { FInternalTimeStamp = value; }

  // The time of the last store through AddOrUpdate (the creation time until then), to the
  // clock's tick: the collections stamp with platform::CoarseNow, read for every change.
  platform::TDateTime TimeStamp() const { return FTimeStamp; }
  void SetTimeStamp(platform::TDateTime value) { FTimeStamp = value; }

 private:
  T FData{};
  platform::TDateTime FInternalTimeStamp = 0;
  platform::TDateTime FTimeStamp = 0;
};

// What a list tells about its record, as static functions of a traits type:
//   static std::string Key(const T&);               unique, stable; the server's item id
//   static void ToJA(const T&, TJsonArray&);        appends the fields in positional order
//   static T FromJA(const TJsonArray&);             the inverse of ToJA
//   static bool IsSame(const T&, const T&);         equal in what the views show
// Each is optional: without it the key is empty (all items share it), the array stays empty, the
// record reads as empty and two records are never the same. The default traits forward to the
// record's own members Key(), ToJA(ja), FromJA(ja) and IsSame(other) where it has them; a list
// derives from them and adds what its record lacks.
namespace custom_items_detail {
template <class T>
concept HasKeyMember = requires(const T& data) {
  { data.Key() } -> std::convertible_to<std::string>;
};
template <class T>
concept HasToJAMember = requires(const T& data, TJsonArray& ja) {
  data.ToJA(ja);
};
template <class T>
concept HasFromJAMember = requires(T& data, const TJsonArray& ja) {
  data.FromJA(ja);
};
template <class T>
concept HasIsSameMember = requires(const T& a, const T& b) {
  { a.IsSame(b) } -> std::convertible_to<bool>;
};
}  // namespace custom_items_detail

template <class T>
struct TCustomItemTraits {
  static std::string Key(const T& data) requires custom_items_detail::HasKeyMember<T> {
    return data.Key();
  }
  static void ToJA(const T& data, TJsonArray& ja) requires custom_items_detail::HasToJAMember<T> {
    data.ToJA(ja);
  }
  static T FromJA(const TJsonArray& ja) requires custom_items_detail::HasFromJAMember<T> {
    T data{};
    data.FromJA(ja);
    return data;
  }
  static bool IsSame(const T& a, const T& b) requires custom_items_detail::HasIsSameMember<T> {
    return a.IsSame(b);
  }
};

// JSON work of the template, kept out of line so this header stays free of the JSON library.
namespace custom_items_detail {

bool IsArray(const TJsonArray& ja);
size_t ArraySize(const TJsonArray& ja);
// Element `index`, which must itself be an array; raises EJsonConvertError otherwise.
const TJsonArray& ArrayElement(const TJsonArray& ja, size_t index);
// Turns null into an empty array; false when `ja` holds anything else that is no array.
bool PrepareArray(TJsonArray& ja);
// Appends an empty array and returns it.
TJsonArray& AppendArray(TJsonArray& ja);
std::string DumpCompact(const TJsonArray& ja);

// An empty array owned by the box, for code that may not see the JSON library's definitions.
class JsonArrayBox {
 public:
  JsonArrayBox();
  ~JsonArrayBox();
  JsonArrayBox(const JsonArrayBox&) = delete;
  JsonArrayBox& operator=(const JsonArrayBox&) = delete;
  TJsonArray& Get() { return *ja_; }

 private:
  std::unique_ptr<TJsonArray> ja_;
};

// The default manager, asked for once: the collections send a message for every change.
inline platform::TMessageManager& Messages() {
  static platform::TMessageManager& manager = platform::TMessageManager::DefaultManager();
  return manager;
}

}  // namespace custom_items_detail

// What every collection has apart from its record type: identity, flags, the lock, the file.
// Generic code (routing of pushed changes by DataId, saving all lists) works on this.
class TCustomItemsBase {
 public:
  TCustomItemsBase(int dataId, std::string dataName, int maxItemCount);
  virtual ~TCustomItemsBase();
  TCustomItemsBase(const TCustomItemsBase&) = delete;
  TCustomItemsBase& operator=(const TCustomItemsBase&) = delete;

  int DataId() const { return FDataId; }
  const std::string& DataName() const { return FDataName; }
  // 0 or less: no limit.
  int MaxItemCount() const { return FMaxItemCount; }
  // "data/<DataId>.json" in the program folder unless the list sets its own.
  std::filesystem::path FileName() const;
  void SetFileName(const std::filesystem::path& fileName);

  // While set, no change is announced; the changes still happen and still set IsChanged.
  bool DisableEvent() const { return FDisableEvent; }
  void SetDisableEvent(bool value) { FDisableEvent = value; }
  // Set by every change, cleared by a successful Save.
  bool IsChanged() const { return FIsChanged; }
  void SetIsChanged(bool value) { FIsChanged.store(value, std::memory_order_release); }
  // True after construction and Clear; only the owner clears it.
  bool IsFirstTime() const { return FIsFirstTime; }
  void SetIsFirstTime(bool value) { FIsFirstTime = value; }
  bool IsDestroying() const { return FIsDestroying; }
  // The owner's flag while it edits several items as one batch; the collection does not read it.
  bool IsBatch() const { return FIsBatch; }
  void SetIsBatch(bool value) { FIsBatch = value; }
  bool IsLoaded() const { return FIsLoaded; }
  void SetIsLoaded(bool value) { FIsLoaded = value; }
  bool IsLoading() const { return FIsLoading; }
  void SetIsLoading(bool value) { FIsLoading = value; }

  virtual int Count() const = 0;

  // One pushed change: icAdd and icUpdate add or update the item read from `ja` (an update of an
  // unknown key adds it); icRemove removes `itemId` as sent. False when `ja` could not be read as
  // the list's record or the change type is unknown; then nothing changed.
  virtual bool ProcessItemChange(TItemChangeType changeType, const TJsonArray& ja,
                                 const std::string& itemId) = 0;
  // Replaces the whole content by the items of `ja` (mark and sweep). Nothing happens for a value
  // that is no array. False when an element could not be read (or a listener raised meanwhile):
  // the items applied before it stay, every other item stays as it was, and no item is swept.
  virtual bool FromJA(const TJsonArray& ja) = 0;
  // Appends every item's array in list order, under the lock.
  virtual void ToJA(TJsonArray& ja) const = 0;
  // The same from a snapshot, stopping once `ja` holds maxCount elements (those it held before
  // count) when maxCount > 0.
  virtual void ToJA(TJsonArray& ja, int maxCount) const = 0;
  TJsonArray ToJA() const;
  std::string ToJson(bool compact) const;
  // Removes every item with DisableEvent set to `disableEvent` meanwhile; sets IsFirstTime,
  // clears IsLoaded.
  virtual void Clear(bool disableEvent) = 0;

  virtual void BeginUpadate() = 0;
  virtual void EndUpdate() = 0;
  virtual void SendMsgItemsLoaded() = 0;

  // Reads FileName into FromJA when the file exists; every failure is swallowed and the
  // collection keeps what it had reached. A file that does not parse whole is kept aside first
  // (KeepBrokenFile), since the next saves replace it and its backup. A file that cannot be read
  // at all is kept where it is: no save of this collection writes it (ReportUnreadableFileKept).
  // A folder in the file's place is logged.
  virtual void Load();
  // Writes the file (the previous one becomes the single ".backup"); failures are logged, leave
  // IsChanged set and answer false.
  virtual bool Save(bool compact);
  // The file could not be read at Load, so saves leave it alone.
  bool FileKept() const { return FFileKept; }
  // Save(true) when `force` or IsChanged; true when there was nothing to write.
  bool CheckSave(bool force);

  // For an owner that needs several operations to be atomic; pair them.
  void Lock() const { FLock.lock(); }
  void Unlock() const { FLock.unlock(); }

 protected:
  // The sender of the collection's messages.
  const void* Sender() const { return this; }
  // The class name for log lines.
  std::string ClassName() const;

  mutable std::recursive_mutex FLock;  // guards the subclass's FList and FDic, and FFileName
  // The user-interface thread, that changes the list; readers may be elsewhere (under FLock).
  [[no_unique_address]] platform::ThreadChecker FThreadChecker;

 private:
  const int FDataId;
  const std::string FDataName;
  const int FMaxItemCount;
  std::filesystem::path FFileName;
  std::atomic<bool> FDisableEvent{false};
  std::atomic<bool> FIsChanged{false};
  std::atomic<bool> FIsFirstTime{true};
  std::atomic<bool> FIsBatch{false};
  std::atomic<bool> FIsLoaded{false};
  std::atomic<bool> FIsLoading{false};
  std::atomic<bool> FFileKept{false};

 protected:
  std::atomic<bool> FIsDestroying{false};
};

template <class T>
using TCustomItemPtr = std::shared_ptr<TCustomItem<T>>;
template <class T>
using TCustomItemNotify =
    std::function<void(TItemChangeType changeType, const TCustomItemPtr<T>& item)>;

// The collection over one record type. Lists derived from it directly supply their own message
// operations; most derive from TCustomItemsWithMsg.
template <class T, class Traits = TCustomItemTraits<T>>
class TCustomItems : public TCustomItemsBase {
 public:
  using ItemPtr = TCustomItemPtr<T>;
  using TIter = std::function<void(const ItemPtr& item, bool& stop)>;
  using TIterEx = std::function<void(const ItemPtr& item, int index, bool& stop)>;
  using TSortProc = std::function<int(const ItemPtr& item1, const ItemPtr& item2)>;
  using TIterItem = std::function<void(const std::string& key, const ItemPtr& item)>;
  using TIterItemBasic = std::function<void(const ItemPtr& item)>;

  TCustomItems(int dataId, std::string dataName, int maxItemCount,
               TCustomItemNotify<T> itemNotifyProc = {})
      : TCustomItemsBase(dataId, std::move(dataName), maxItemCount),
        FNotifyProc(std::move(itemNotifyProc)) {}
  // Every remaining item leaves with the ordinary removal announcement.
  ~TCustomItems() override { DestroyItems(); }

  // --- The record's traits ---
  static std::string ItemKey(const T& data) {
    if constexpr (requires {
                    { Traits::Key(data) } -> std::convertible_to<std::string>;
                  }) {
      return Traits::Key(data);
    } else {
      return {};
    }
  }
  static std::string ItemKey(const ItemPtr& item) {
    return item ? ItemKey(item->Data()) : std::string();
  }
  static void ItemToJA(const T& data, TJsonArray& ja) {
    if constexpr (requires { Traits::ToJA(data, ja); }) Traits::ToJA(data, ja);
  }
  // Writes the item of `key` into `ja`; false (and `ja` untouched) when there is none.
  bool ItemToJA(const std::string& key, TJsonArray& ja) const {
    const ItemPtr item = Item(key);
    if (!item) return false;
    ItemToJA(item->Data(), ja);
    return true;
  }
  // The item's array as a new value (include the JSON library to use it).
  template <class J = TJsonArray>
  static J ItemToJA(const T& data) {
    J ja = J::array();
    ItemToJA(data, ja);
    return ja;
  }
  static std::string ItemToJson(const T& data) {
    custom_items_detail::JsonArrayBox box;
    ItemToJA(data, box.Get());
    return custom_items_detail::DumpCompact(box.Get());
  }
  // May raise the record reader's conversion error.
  static T ItemFromJA(const TJsonArray& ja) {
    if constexpr (requires {
                    { Traits::FromJA(ja) } -> std::convertible_to<T>;
                  }) {
      return Traits::FromJA(ja);
    } else {
      return T{};
    }
  }
  static bool ItemIsSame(const T& data1, const T& data2) {
    if constexpr (requires {
                    { Traits::IsSame(data1, data2) } -> std::convertible_to<bool>;
                  }) {
      return Traits::IsSame(data1, data2);
    } else {
      return false;
    }
  }

  // --- Lookup ---
  int Count() const override {
    std::scoped_lock lock(FLock);
    return static_cast<int>(FList.size());
  }
  // The item at a list position; null outside 0..Count-1.
  ItemPtr Items(int index) const {
    std::scoped_lock lock(FLock);
    if (index < 0 || static_cast<size_t>(index) >= FList.size()) return nullptr;
    return FList[static_cast<size_t>(index)];
  }
  ItemPtr Item(const std::string& key) const {
    std::scoped_lock lock(FLock);
    const ItemPtr* item = FDic.Find(key);
    return item ? *item : nullptr;
  }
  ItemPtr Item(const T& data) const { return Item(ItemKey(data)); }
  bool Exists(const std::string& key) const {
    std::scoped_lock lock(FLock);
    return FDic.Contains(key);
  }
  bool Exists(const T& data) const { return Exists(ItemKey(data)); }

  // --- Changes ---
  // Appends `item` unless its key is held already (then false, and the item stays the caller's).
  bool Add(const ItemPtr& item) {
    TAVU_DCHECK_THREAD(this->FThreadChecker);
    if (!item) return false;
    std::scoped_lock lock(FLock);
    std::string key = ItemKey(item->Data());
    if (FDic.Contains(key)) return false;
    InsertLocked(item, std::move(key), platform::CoarseNow());
    return true;
  }

  ItemPtr AddOrUpdate(const T& data) {
    TAVU_DCHECK_THREAD(this->FThreadChecker);
    bool isChanged = false;
    return AddOrUpdate(data, isChanged);
  }
  ItemPtr AddOrUpdate(T&& data) {
    TAVU_DCHECK_THREAD(this->FThreadChecker);
    bool isChanged = false;
    return AddOrUpdate(std::move(data), isChanged);
  }
  // Adds the record or stores it into the item of its key; an update is announced only when the
  // data differ. The lookup and the insertion of a new item are one locked step.
  ItemPtr AddOrUpdate(const T& data, bool& isChanged) { return StoreData(data, isChanged); }
  // The same, the record moved into the item.
  ItemPtr AddOrUpdate(T&& data, bool& isChanged) { return StoreData(std::move(data), isChanged); }

  bool ProcessItemChange(TItemChangeType changeType, const TJsonArray& ja,
                         const std::string& itemId) override {
    TAVU_DCHECK_THREAD(this->FThreadChecker);
    T data;
    if (!TryItemFromJA(ja, data)) return false;
    switch (changeType) {
      case TItemChangeType::icAdd:
      case TItemChangeType::icUpdate:
        AddOrUpdate(data);
        return true;
      case TItemChangeType::icRemove:
        Remove(itemId);
        return true;
    }
    return false;
  }

  // Adds or updates the item read from `ja`; with forceUpdated an equal record is announced as
  // an update too. Null when `ja` could not be read.
  ItemPtr ProcessItem(const TJsonArray& ja, bool forceUpdated) {
    TAVU_DCHECK_THREAD(this->FThreadChecker);
    T data;
    if (!TryItemFromJA(ja, data)) return nullptr;
    bool isChanged = false;
    ItemPtr item = AddOrUpdate(data, isChanged);
    if (!isChanged && forceUpdated) Updated(item);
    return item;
  }

  // Unknown keys and null are ignored.
  void Remove(const std::string& key) {
    TAVU_DCHECK_THREAD(this->FThreadChecker);
    std::scoped_lock lock(FLock);
    const ItemPtr* held = FDic.Find(key);
    if (held == nullptr) return;
    RemoveLocked(*held, platform::CoarseNow());
  }
  void Remove(const ItemPtr& item) {
    TAVU_DCHECK_THREAD(this->FThreadChecker);
    if (!item) return;
    std::scoped_lock lock(FLock);
    const ItemPtr* held = FDic.Find(ItemKey(item->Data()));
    if (held == nullptr || *held != item) return;
    RemoveLocked(item, platform::CoarseNow());
  }
  void Remove(const T& data) { Remove(ItemKey(data)); }

  void Clear(bool disableEvent) override {
    TAVU_DCHECK_THREAD(this->FThreadChecker);
    std::scoped_lock lock(FLock);
    const bool previous = DisableEvent();
    SetDisableEvent(disableEvent);
    struct Restore {
      TCustomItems* self;
      bool previous;
      ~Restore() { self->SetDisableEvent(previous); }
    } restore{this, previous};
    RemoveAllLocked();
    SetIsFirstTime(true);
    SetIsLoaded(false);
  }

  // For owners that changed an item's data in place.
  void Updated(const ItemPtr& item) {
    TAVU_DCHECK_THREAD(this->FThreadChecker);
    DoItemNotify(TItemChangeType::icUpdate, item, platform::CoarseNow());
  }

  bool FromJA(const TJsonArray& ja) override {
    TAVU_DCHECK_THREAD(this->FThreadChecker);
    if (!custom_items_detail::IsArray(ja)) return false;
    BeginUpadate();
    SetIsLoading(true);
    const platform::TDateTime stamp = platform::CoarseNow();
    bool ok = true;
    try {
      MarkAll();
      const size_t count = custom_items_detail::ArraySize(ja);
      for (size_t i = 0; i < count; ++i)
        ApplyElement(custom_items_detail::ArrayElement(ja, i), stamp);
      SweepMarked();
    } catch (...) {
      // The old items not yet matched stay: the closing EndUpdate must not sweep them.
      ok = false;
      UnmarkAll(stamp);
    }
    SetIsLoading(false);
    if (ok) {
      SetIsLoaded(true);
      SendMsgItemsLoaded();
    }
    EndUpdate();
    return ok;
  }

  void ToJA(TJsonArray& ja) const override {
    if (!custom_items_detail::PrepareArray(ja)) return;
    std::scoped_lock lock(FLock);
    for (const ItemPtr& item : FList) ItemToJA(item->Data(), custom_items_detail::AppendArray(ja));
  }
  void ToJA(TJsonArray& ja, int maxCount) const override {
    if (!custom_items_detail::PrepareArray(ja)) return;
    const std::vector<ItemPtr> snapshot = Snapshot();
    for (const ItemPtr& item : snapshot) {
      if (maxCount > 0 && custom_items_detail::ArraySize(ja) >= static_cast<size_t>(maxCount))
        break;
      ItemToJA(item->Data(), custom_items_detail::AppendArray(ja));
    }
  }
  using TCustomItemsBase::ToJA;

  // --- Iteration over a snapshot; a callback that raises is skipped, the walk goes on ---
  void Iterate(const TIter& iter) const {
    if (!iter) return;
    for (const ItemPtr& item : Snapshot()) {
      bool stop = false;
      try {
        iter(item, stop);
      } catch (...) {
        continue;
      }
      if (stop) return;
    }
  }
  // The index counts the callbacks that returned normally before this one.
  void Iterate(const TIterEx& iter) const {
    if (!iter) return;
    WalkCounting(Snapshot(), iter);
  }
  // Last to first; the index is the item's position in the snapshot.
  void IterateDesc(const TIterEx& iter) const {
    if (!iter) return;
    const std::vector<ItemPtr> snapshot = Snapshot();
    for (size_t i = snapshot.size(); i-- > 0;) {
      bool stop = false;
      try {
        iter(snapshot[i], static_cast<int>(i), stop);
      } catch (...) {
        continue;
      }
      if (stop) return;
    }
  }
  void Iterate(const TIterEx& iter, const TSortProc& sortProc) const {
    IterateSort(iter, sortProc);
  }
  void IterateSort(const TIterEx& iter, const TSortProc& sortProc) const {
    if (!iter) return;
    WalkCounting(SortedSnapshot(sortProc), iter);
  }
  // Calls back once when the key exists; no lock is held and exceptions reach the caller.
  void IterateItem(const std::string& key, const TIterItem& iterItem) const {
    if (!iterItem) return;
    if (const ItemPtr item = Item(key)) iterItem(key, item);
  }
  void IterateItem(const std::string& key, const TIterItemBasic& iterItem) const {
    if (!iterItem) return;
    if (const ItemPtr item = Item(key)) iterItem(item);
  }
  // The items in list order, sorted by `comparison` when one is given.
  std::vector<ItemPtr> ToArray(const TSortProc& comparison = {}) const {
    if (!comparison) return Snapshot();
    return SortedSnapshot(comparison);
  }

  // Reorders the list itself by `comparison` (stable). Nothing is announced and IsChanged stays
  // as it was: the same items remain, for the listeners and for the next save.
  void SortList(const TSortProc& comparison) {
    TAVU_DCHECK_THREAD(this->FThreadChecker);
    if (!comparison) return;
    std::scoped_lock lock(FLock);
    std::stable_sort(FList.begin(), FList.end(),
                     [&](const ItemPtr& a, const ItemPtr& b) { return comparison(a, b) < 0; });
  }

  // --- Message operations of the list ---
  virtual void SendMsgItemChange(TItemChangeType changeType, const ItemPtr& item) = 0;
  // For a record that need not be in the collection.
  virtual void SendMsgItemChange(TItemChangeType changeType, const T& data) = 0;

 protected:
  // Called by AddOrUpdate, under the lock, before an existing item's data is replaced.
  virtual void ProcessNewDataEx(const T& oldData, const T& newData) {}

  // Marks the collection changed and announces the change unless DisableEvent.
  void DoItemNotify(TItemChangeType changeType, const ItemPtr& item, platform::TDateTime now) {
    SetIsChanged(true);
    if (DisableEvent()) return;
    if (item) item->UpdateInternalTimeStamp(now);
    AnnounceChange(changeType, item);
  }
  // The same with the item's key at hand, which the announcement may take.
  void DoItemNotify(TItemChangeType changeType, const ItemPtr& item, platform::TDateTime now,
                    std::string&& key) {
    SetIsChanged(true);
    if (DisableEvent()) return;
    if (item) item->UpdateInternalTimeStamp(now);
    AnnounceChangeOfKey(changeType, item, std::move(key));
  }
  // The announcement itself: here the list's callback; TCustomItemsWithMsg sends the message
  // first.
  virtual void AnnounceChange(TItemChangeType changeType, const ItemPtr& item) {
    if (FNotifyProc) FNotifyProc(changeType, item);
  }
  // AnnounceChange with the item's key, for a list whose message carries it (it need not build
  // the key again); a list that announces otherwise overrides AnnounceChange only.
  virtual void AnnounceChangeOfKey(TItemChangeType changeType, const ItemPtr& item,
                                   std::string&& key) {
    AnnounceChange(changeType, item);
  }

  // Mark and sweep of a whole-list replacement.
  void MarkAll() {
    std::scoped_lock lock(FLock);
    for (const ItemPtr& item : FList) item->UpdateInternalTimeStamp(0);
  }
  void UnmarkAll(platform::TDateTime stamp) {
    std::scoped_lock lock(FLock);
    for (const ItemPtr& item : FList) {
      if (item->InternalTimeStamp() == 0) item->UpdateInternalTimeStamp(stamp);
    }
  }
  // Removes every item still marked; the removals are announced in list order.
  void SweepMarked() {
    std::scoped_lock lock(FLock);
    std::vector<ItemPtr> removed;
    std::erase_if(FList, [&](const ItemPtr& item) {
      if (item->InternalTimeStamp() != 0) return false;
      removed.push_back(item);
      return true;
    });
    if (removed.empty()) return;
    for (const ItemPtr& item : removed) EraseKeyOf(item);
    const platform::TDateTime now = platform::CoarseNow();
    for (const ItemPtr& item : removed) DoItemNotify(TItemChangeType::icRemove, item, now);
  }

  // For the destructor of a subclass whose announcements use its own members (an overridden
  // message operation, a callback that captures the list): empties the collection while those
  // still exist. Later calls find nothing to do.
  void DestroyItems() noexcept {
    FIsDestroying = true;
    platform::RunGuarded("TCustomItems.Destroy", [this] {
      std::scoped_lock lock(FLock);
      RemoveAllLocked();
    });
  }

  std::vector<ItemPtr> Snapshot() const {
    std::scoped_lock lock(FLock);
    return FList;
  }

 private:
  static bool TryItemFromJA(const TJsonArray& ja, T& data) {
    try {
      data = ItemFromJA(ja);
      return true;
    } catch (...) {
      return false;
    }
  }

  template <class D>
  ItemPtr StoreData(D&& data, bool& isChanged) {
    TAVU_DCHECK_THREAD(this->FThreadChecker);
    const platform::TDateTime now = platform::CoarseNow();
    std::string key = ItemKey(data);
    ItemPtr item;
    {
      std::scoped_lock lock(FLock);
      const ItemPtr* held = FDic.Find(key);
      if (held == nullptr) {
        item = std::make_shared<TCustomItem<T>>(std::forward<D>(data), now);
        item->UpdateInternalTimeStamp(now);
        isChanged = true;
        InsertLocked(item, std::move(key), now);
        return item;
      }
      // The comparison and the store in the same locked step as the lookup.
      item = *held;
      isChanged = !ItemIsSame(item->Data(), data);
      ProcessNewDataEx(item->Data(), data);
      item->SetData(std::forward<D>(data));
      item->UpdateInternalTimeStamp(now);
      item->SetTimeStamp(now);
    }
    if (isChanged) DoItemNotify(TItemChangeType::icUpdate, item, now, std::move(key));
    return item;
  }

  // One element of FromJA: stores into the item of its key or adds a new one.
  void ApplyElement(const TJsonArray& elementJA, platform::TDateTime stamp) {
    T data = ItemFromJA(elementJA);
    std::string key = ItemKey(data);
    ItemPtr item;
    bool changed = false;
    {
      std::scoped_lock lock(FLock);
      const ItemPtr* held = FDic.Find(key);
      if (held == nullptr) {
        item = std::make_shared<TCustomItem<T>>(std::move(data), stamp);
        item->UpdateInternalTimeStamp(stamp);
        InsertLocked(item, std::move(key), stamp);
        return;
      }
      item = *held;
      changed = !ItemIsSame(item->Data(), data);
      item->SetData(std::move(data));
      item->UpdateInternalTimeStamp(stamp);
    }
    if (changed) DoItemNotify(TItemChangeType::icUpdate, item, stamp, std::move(key));
  }

  // Appends, announces the addition, then trims the oldest item beyond the maximum.
  void InsertLocked(const ItemPtr& item, std::string key, platform::TDateTime now) {
    FList.push_back(item);
    FDic.Assign(std::move(key), item);
    DoItemNotify(TItemChangeType::icAdd, item, now);
    if (MaxItemCount() > 0 && FList.size() > static_cast<size_t>(MaxItemCount())) {
      RemoveLocked(FList.front(), now);
    }
  }

  void RemoveLocked(const ItemPtr& item, platform::TDateTime now) {
    const auto it = std::find(FList.begin(), FList.end(), item);
    if (it == FList.end()) return;
    const ItemPtr keep = item;  // the caller's reference may be the list's own slot
    FList.erase(it);
    EraseKeyOf(keep);
    DoItemNotify(TItemChangeType::icRemove, keep, now);
  }

  void RemoveAllLocked() {
    std::vector<ItemPtr> removed;
    removed.swap(FList);
    FDic.Clear();
    const platform::TDateTime now = platform::CoarseNow();
    for (const ItemPtr& item : removed) DoItemNotify(TItemChangeType::icRemove, item, now);
  }

  void EraseKeyOf(const ItemPtr& item) {
    FDic.EraseIf(ItemKey(item->Data()), item);
  }

  std::vector<ItemPtr> SortedSnapshot(const TSortProc& sortProc) const {
    std::scoped_lock lock(FLock);
    std::vector<ItemPtr> snapshot = FList;
    // A merge sort stays inside the array even when the comparison is not a strict order.
    if (sortProc) {
      std::stable_sort(snapshot.begin(), snapshot.end(),
                       [&](const ItemPtr& a, const ItemPtr& b) { return sortProc(a, b) < 0; });
    }
    return snapshot;
  }

  static void WalkCounting(const std::vector<ItemPtr>& snapshot, const TIterEx& iter) {
    int index = 0;
    for (const ItemPtr& item : snapshot) {
      bool stop = false;
      try {
        iter(item, index, stop);
      } catch (...) {
        continue;
      }
      ++index;
      if (stop) return;
    }
  }

  TCustomItemNotify<T> FNotifyProc;
  std::vector<ItemPtr> FList;                     // insertion order; guarded by FLock
  TFlatIndex<ItemPtr> FDic;    // key -> item of FList; guarded by FLock
};

// The collection that announces every change as TMsgCustomItemChange on the default message
// manager before the list's own callback runs, and its whole-list steps as messages.
template <class T, class Traits = TCustomItemTraits<T>>
class TCustomItemsWithMsg : public TCustomItems<T, Traits> {
  using Base = TCustomItems<T, Traits>;

 public:
  using typename Base::ItemPtr;

  using Base::Base;
  ~TCustomItemsWithMsg() override { this->DestroyItems(); }

  // Final, as the announcements below: the message of a change is this class's own.
  void SendMsgItemChange(TItemChangeType changeType, const ItemPtr& item) final {
    if (item) SendMsgItemChange(changeType, item->Data());
  }
  void SendMsgItemChange(TItemChangeType changeType, const T& data) final {
    SendItemChange(changeType, data, Base::ItemKey(data));
  }
  // These three are sent whatever DisableEvent says.
  void SendMsgBeginUpadate() {
    custom_items_detail::Messages().SendMessage(
        this->Sender(), TMsgCustomItemsBeginUpdate(this->DataId()));
  }
  void SendMsgEndUpdate() {
    custom_items_detail::Messages().SendMessage(
        this->Sender(), TMsgCustomItemsEndUpdate(this->DataId()));
  }
  void SendMsgItemsLoaded() override {
    custom_items_detail::Messages().SendMessage(this->Sender(),
                                                TMsgCustomItemsLoaded(this->DataId()));
  }

  // The batch replacement by single items: BeginUpadate, AddOrUpdate/ProcessItem per item of the
  // new set, EndUpdate removes every item that was not touched.
  void BeginUpadate() override {
    TAVU_DCHECK_THREAD(this->FThreadChecker);
    SendMsgBeginUpadate();
    this->MarkAll();
  }
  void EndUpdate() override {
    TAVU_DCHECK_THREAD(this->FThreadChecker);
    this->SweepMarked();
    SendMsgEndUpdate();
  }

  // Loads without item messages, then sends TMsgCustomItemsLoaded. DisableEvent is false
  // afterwards.
  void Load() override { LoadEx(true); }
  void LoadEx(bool disableEvent) {
    TAVU_DCHECK_THREAD(this->FThreadChecker);
    this->SetDisableEvent(disableEvent);
    Base::Load();
    this->SetDisableEvent(false);
    SendMsgItemsLoaded();
  }

 protected:
  void AnnounceChange(TItemChangeType changeType, const ItemPtr& item) final {
    SendMsgItemChange(changeType, item);
    Base::AnnounceChange(changeType, item);
  }
  void AnnounceChangeOfKey(TItemChangeType changeType, const ItemPtr& item,
                           std::string&& key) final {
    if (item) SendItemChange(changeType, item->Data(), std::move(key));
    Base::AnnounceChange(changeType, item);
  }

 private:
  // `key` is ItemKey(data).
  void SendItemChange(TItemChangeType changeType, const T& data, std::string&& key) {
    const TMsgCustomItemChange message(
        this->DataId(), std::move(key), changeType,
        TItemChangeJA(&data, [](const void* item, TJsonArray& ja) {
          Base::ItemToJA(*static_cast<const T*>(item), ja);
        }));
    custom_items_detail::Messages().SendMessage(this->Sender(), message);
  }
};
