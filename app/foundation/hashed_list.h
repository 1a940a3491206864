#pragma once
// THashedListEx<T>: the ordered list under every broker data list, with a dictionary from the
// item's key to the item kept in step by the list's own notifications, overridable hooks (add,
// delete, update, update brackets), snapshot iteration and a JSON form (an array of item objects,
// through the item's to_json/from_json). Subclasses supply Key.
//
// Items are held by std::shared_ptr: an item leaving the list is released, and one still held by
// a snapshot or a subscriber stays alive. The list takes no lock of its own; Lock/Unlock are for
// callers that share a list across threads. Destruction releases the items without hooks (the
// subclass that would answer them is already gone); call Clear first to have them.

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/foundation/json_util.h"

enum class TCollectionNotification { cnAdded, cnRemoved, cnExtracted };

template <class T>
class THashedListEx {
 public:
  using ItemPtr = std::shared_ptr<T>;
  using THashedListExOnAddItem = std::function<void(const ItemPtr& item, const std::string& key)>;
  using THashedListExOnDeleteItem = THashedListExOnAddItem;
  using THashedListExOnUpdatedItem = THashedListExOnAddItem;
  using THashedListExOnBeginUdate = std::function<void(THashedListEx* sender)>;
  using THashedListExOnEndUpdate = THashedListExOnBeginUdate;
  using THashedListExNotify = std::function<void(THashedListEx* sender, const ItemPtr& item,
                                                 TCollectionNotification action)>;
  // (list, item, stop, number of items in the snapshot, the item's index in it)
  using THashedListExIterate =
      std::function<void(THashedListEx* list, const ItemPtr& item, bool& stop, int count, int index)>;
  using THashedListExFindIter = std::function<void(const std::string& key, const ItemPtr& item)>;
  // < 0, 0, > 0 as a before, equal to, after b.
  using THashedListExComparer = std::function<int(const ItemPtr& a, const ItemPtr& b)>;

  THashedListEx() = default;
  virtual ~THashedListEx() { is_destroying_ = true; }
  THashedListEx(const THashedListEx&) = delete;
  THashedListEx& operator=(const THashedListEx&) = delete;

  // The item at index; null outside 0 .. Count() - 1.
  ItemPtr Items(int index) const { return GetItems(index); }
  int Count() const { return GetCount(); }
  const std::unordered_map<std::string, ItemPtr>& Dic() const { return dic_; }
  const std::vector<ItemPtr>& List() const { return list_; }
  // While set, the add and delete hooks are not called (the dictionary is still kept).
  bool DisableEvent() const { return disable_event_; }
  void SetDisableEvent(bool disable) { disable_event_ = disable; }
  bool IsDestroying() const { return is_destroying_; }

  void SetOnNotify(THashedListExNotify e) { on_notify_ = std::move(e); }
  void SetOnAddItem(THashedListExOnAddItem e) { on_add_item_ = std::move(e); }
  void SetOnDeleteItem(THashedListExOnDeleteItem e) { on_delete_item_ = std::move(e); }
  void SetOnUpdatedItem(THashedListExOnUpdatedItem e) { on_updated_item_ = std::move(e); }
  void SetOnBeginUdate(THashedListExOnBeginUdate e) { on_begin_update_ = std::move(e); }
  void SetOnEndUpdate(THashedListExOnEndUpdate e) { on_end_update_ = std::move(e); }

  // Appends the item and answers its index. When an item of the same key is held already, its
  // index is answered and the list is left as it is: the given item is not taken. -1 for null.
  int Add(ItemPtr item) {
    if (!item) return -1;
    if (auto held = dic_.find(Key(*item)); held != dic_.end()) return IndexOf(held->second);
    list_.push_back(item);
    ListNotify(item, TCollectionNotification::cnAdded);
    return static_cast<int>(list_.size()) - 1;
  }

  // Announces a change of a held item; the list is not changed.
  void Updated(const ItemPtr& item) {
    if (item) DoUpdatedItem(item, Key(*item));
  }

  // Takes this very item out; its former index, or -1.
  int Remove(const ItemPtr& item) {
    const int index = item ? IndexOf(item) : -1;
    if (index >= 0) TakeOut(index, TCollectionNotification::cnRemoved);
    return index;
  }
  int Remove(const std::string& key) { return Remove(Find(key)); }
  void Delete(int index) {
    if (index >= 0 && index < static_cast<int>(list_.size())) {
      TakeOut(index, TCollectionNotification::cnRemoved);
    }
  }

  // An item of the same key is held.
  bool Exists(const ItemPtr& item) const { return item && Exists(Key(*item)); }
  bool Exists(const std::string& key) const { return dic_.count(key) != 0; }

  ItemPtr Find(const std::string& key) const {
    auto it = dic_.find(key);
    return it == dic_.end() ? nullptr : it->second;
  }
  bool Find(const std::string& key, ItemPtr& value) const {
    value = Find(key);
    return value != nullptr;
  }
  // Calls iter with the key and the item (null when absent) and answers the item; nothing at all
  // without an iterator.
  ItemPtr Find(const std::string& key, const THashedListExFindIter& iter) const {
    if (!iter) return nullptr;
    ItemPtr item = Find(key);
    iter(key, item);
    return item;
  }

  // Every item leaves with its notification (delete hooks run), then the dictionary is emptied.
  void Clear() {
    std::vector<ItemPtr> leaving;
    leaving.swap(list_);
    for (const ItemPtr& item : leaving) ListNotify(item, TCollectionNotification::cnRemoved);
    dic_.clear();
  }

  // Walks a snapshot, so iter may change the list; stops when iter sets stop.
  void Iterate(const THashedListExIterate& iter, bool descending = false) {
    Walk(std::vector<ItemPtr>(list_), iter, descending);
  }
  void IterateSorted(const THashedListExComparer& comparer, const THashedListExIterate& iter,
                     bool descending = false) {
    std::vector<ItemPtr> snapshot(list_);
    if (comparer) {
      std::stable_sort(snapshot.begin(), snapshot.end(),
                       [&](const ItemPtr& a, const ItemPtr& b) { return comparer(a, b) < 0; });
    }
    Walk(std::move(snapshot), iter, descending);
  }

  // Brackets only; nothing is deferred.
  void BeginUpdate() { DoBeginUpdate(); }
  void EndUpdate() { DoEndUpdate(); }

  void Lock() { lock_.lock(); }
  void Unlock() { lock_.unlock(); }

  // The items as a compact JSON array of objects; also loaded into `jb` when given.
  std::string ToJson(TJsonBaseObject* jb = nullptr) const {
    TJsonBaseObject array = TJsonBaseObject::array();
    for (const ItemPtr& item : list_) array.push_back(*item);
    if (jb == nullptr) return TJsonUtil::ToText(array);
    *jb = std::move(array);
    return TJsonUtil::ToText(*jb);
  }
  // Adds the items of a JSON array of objects. Throws EJsonError: "Error parsing JSON string"
  // for text that does not parse, the document library's message for a value that does not fit.
  void FromJson(std::string_view jsonText) {
    const TJsonBaseObject jb = json_util_detail::ParseOrThrow(jsonText);
    if (!jb.is_array()) throw EJsonError("a list is read from a JSON array");
    for (const TJsonBaseObject& element : jb) {
      auto item = std::make_shared<T>();
      try {
        element.get_to(*item);
      } catch (const nlohmann::ordered_json::exception& e) {
        throw EJsonError(e.what());
      }
      Add(std::move(item));
    }
  }
  void FromJson(const TJsonBaseObject* jb) {
    if (jb) FromJson(TJsonUtil::ToText(*jb));
  }

 protected:
  virtual ItemPtr GetItems(int index) const {
    if (index < 0 || index >= static_cast<int>(list_.size())) return nullptr;
    return list_[static_cast<size_t>(index)];
  }
  virtual int GetCount() const { return static_cast<int>(list_.size()); }

  // Every change of the list: the raw notification, the dictionary, then the hooks.
  virtual void ListNotify(const ItemPtr& item, TCollectionNotification action) {
    DoNotify(item, action);
    const std::string key = Key(*item);
    if (action == TCollectionNotification::cnAdded) {
      dic_[key] = item;
      if (!disable_event_) DoAddItem(item, key);
      return;
    }
    dic_.erase(key);
    if (!disable_event_) DoDeleteItem(item, key);
  }
  virtual void DoNotify(const ItemPtr& item, TCollectionNotification action) {
    if (on_notify_) on_notify_(this, item, action);
  }

  virtual std::string Key(const T& item) const = 0;

  virtual void DoAddItem(const ItemPtr& item, const std::string& key) {
    if (on_add_item_) on_add_item_(item, key);
  }
  virtual void DoDeleteItem(const ItemPtr& item, const std::string& key) {
    if (on_delete_item_) on_delete_item_(item, key);
  }
  virtual void DoUpdatedItem(const ItemPtr& item, const std::string& key) {
    if (on_updated_item_) on_updated_item_(item, key);
  }
  virtual void DoBeginUpdate() {
    if (on_begin_update_) on_begin_update_(this);
  }
  virtual void DoEndUpdate() {
    if (on_end_update_) on_end_update_(this);
  }

 private:
  // Linear, as the list is searched for an item's place.
  int IndexOf(const ItemPtr& item) const {
    auto it = std::find(list_.begin(), list_.end(), item);
    return it == list_.end() ? -1 : static_cast<int>(it - list_.begin());
  }

  void TakeOut(int index, TCollectionNotification action) {
    ItemPtr item = std::move(list_[static_cast<size_t>(index)]);
    list_.erase(list_.begin() + index);
    ListNotify(item, action);
  }

  void Walk(std::vector<ItemPtr> snapshot, const THashedListExIterate& iter, bool descending) {
    if (!iter) return;
    const int count = static_cast<int>(snapshot.size());
    for (int n = 0; n < count; ++n) {
      const int index = descending ? count - 1 - n : n;
      bool stop = false;
      iter(this, snapshot[static_cast<size_t>(index)], stop, count, index);
      if (stop) return;
    }
  }

  THashedListExOnDeleteItem on_delete_item_;
  THashedListExOnAddItem on_add_item_;
  THashedListExOnBeginUdate on_begin_update_;
  THashedListExOnEndUpdate on_end_update_;
  THashedListExOnUpdatedItem on_updated_item_;
  bool is_destroying_ = false;
  std::vector<ItemPtr> list_;
  std::unordered_map<std::string, ItemPtr> dic_;  // key -> item of list_
  bool disable_event_ = false;
  std::recursive_mutex lock_;  // taken only through Lock and Unlock, for the callers' data
  THashedListExNotify on_notify_;
};
