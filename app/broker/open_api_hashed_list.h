#pragma once
// TOpenApiHashedList<T>: the hashed list whose changes become broker events. With EventEnabled,
// every add, delete and update of an item posts TOpenApiEvent<T> with that kind and the list's own
// item, and each bulk-update bracket posts its kind without an item. User-interface thread only.

#include <memory>
#include <string>

#include "app/broker/open_api_events.h"
#include "app/foundation/hashed_list.h"

namespace OpenApi::Module::HashedList {

using OpenApi::Events::TOpenApiEventType;

template <class T>
class TOpenApiHashedList : public THashedListEx<T> {
 public:
  using Base = THashedListEx<T>;
  using ItemPtr = typename Base::ItemPtr;

  explicit TOpenApiHashedList(bool eventEnabled) : FEventEnabled(eventEnabled) {}

  bool EventEnabled() const { return FEventEnabled; }
  void SetEventEnabled(bool value) { FEventEnabled = value; }

  // Posts etUpdate for the item without calling the OnUpdatedItem callback.
  void CheckPostUpdateEvent(const ItemPtr& item) {
    if (FEventEnabled) PostItemEvent(TOpenApiEventType::etUpdate, item);
  }

 protected:
  // Posts TOpenApiEvent<T> with the list as sender; a list that posts another event class or
  // stamps its items replaces it.
  virtual void PostItemEvent(TOpenApiEventType eventType, const ItemPtr& item) {
    Events::OpenApiEvents().template Post<T>(this, eventType, item);
  }

  void DoAddItem(const ItemPtr& item, const std::string& key) override {
    Base::DoAddItem(item, key);
    if (FEventEnabled) PostItemEvent(TOpenApiEventType::etAdd, item);
  }
  void DoDeleteItem(const ItemPtr& item, const std::string& key) override {
    Base::DoDeleteItem(item, key);
    if (FEventEnabled) PostItemEvent(TOpenApiEventType::etDelete, item);
  }
  void DoUpdatedItem(const ItemPtr& item, const std::string& key) override {
    Base::DoUpdatedItem(item, key);
    if (FEventEnabled) PostItemEvent(TOpenApiEventType::etUpdate, item);
  }
  void DoBeginUpdate() override {
    Base::DoBeginUpdate();
    if (FEventEnabled) PostItemEvent(TOpenApiEventType::etBeginUpdate, nullptr);
  }
  void DoEndUpdate() override {
    Base::DoEndUpdate();
    if (FEventEnabled) PostItemEvent(TOpenApiEventType::etEndUpdate, nullptr);
  }

 private:
  bool FEventEnabled;
};

}  // namespace OpenApi::Module::HashedList
