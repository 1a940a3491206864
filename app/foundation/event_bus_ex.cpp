/*
 * Keeps the registered handlers in one list per payload type and runs them on the poster's thread.
 * The mutex guards the lists and the active flags but is never held while a handler runs. Delivery
 * therefore copies the list of shared pointers and checks each flag again just before the call.
 * Replacing or removing a registration clears the flag, which a delivery already under way sees
 * through its copy.
 */
#include "app/foundation/event_bus_ex.h"

#include <algorithm>

#include "platform/data_changes.h"
#include "platform/singletons.h"

std::string_view EventBusTypeName(TEventBusType type) {
  switch (type) {
    case TEventBusType::etNone:
      return "";
    case TEventBusType::etExecute:
      return "실행";
    case TEventBusType::etAdd:
      return "추가";
    case TEventBusType::etUpdate:
      return "수정";
    case TEventBusType::etDelete:
      return "삭제";
    case TEventBusType::etBeginUpdate:
      return "BeginUpdate";
    case TEventBusType::etEndUpdate:
      return "EndUpdate";
  }
  return "";
}

void TEventBusEx<void>::SubscribeTo(std::type_index type, const void* subscriber,
                                    std::string context,
                                    std::function<void(const void* event)> call) {
  auto subscription = std::make_shared<Subscription>(
      Subscription{subscriber, std::move(context), std::move(call)});
  std::scoped_lock lock(mutex_);
  SubscriptionList& list = subscriptions_[type];
  auto it = std::find_if(list.begin(), list.end(),
                         [subscriber](const auto& s) { return s->subscriber == subscriber; });
  // A first registration goes to the end of the list. A repeated one flags the old subscription
  // inactive before taking over its slot, so a running delivery skips the old handler and the new
  // one starts with the next event.
  if (it == list.end()) {
    list.push_back(std::move(subscription));
    return;
  }
  (*it)->active = false;
  *it = std::move(subscription);
}

void TEventBusEx<void>::Unregister(const void* subscriber) {
  std::scoped_lock lock(mutex_);
  for (auto it = subscriptions_.begin(); it != subscriptions_.end();) {
    SubscriptionList& list = it->second;
    std::erase_if(list, [subscriber](const auto& s) {
      if (s->subscriber != subscriber) return false;
      // Erasing alone would not stop a running delivery, whose snapshot still holds this object.
      s->active = false;
      return true;
    });
    // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
    it = list.empty() ? subscriptions_.erase(it) : std::next(it);
  }
}

bool TEventBusEx<void>::IsRegistered(const void* subscriber) const {
  std::scoped_lock lock(mutex_);
  for (const auto& [type, list] : subscriptions_) {
    for (const auto& s : list) {
      if (s->subscriber == subscriber) return true;
    }
  }
  return false;
}

// Takes the lock because another thread may be clearing the flag; Deliver must not hold it here,
// as the mutex is not recursive.
bool TEventBusEx<void>::IsActive(const Subscription& subscription) const {
  std::scoped_lock lock(mutex_);
  return subscription.active;
}

void TEventBusEx<void>::Deliver(std::type_index type, const void* event,
                                std::string_view context) {
  // Runs before the lookup, so a post that no handler receives is noted too.
  platform::NoteDataChange();
  SubscriptionList snapshot;
  {
    std::scoped_lock lock(mutex_);
    auto it = subscriptions_.find(type);
    if (it == subscriptions_.end()) return;
    snapshot = it->second;
  }
  // Handlers run without the lock: they post, register and unregister themselves.
  for (const auto& subscription : snapshot) {
    // A post with context "a" skips handlers registered with "b" and also those registered without
    // a context.
    if (!context.empty() && subscription->context != context) continue;
    if (!IsActive(*subscription)) continue;
    subscription->call(event);
  }
}

void TEventBusEx<void>::PostSimpleDataEvent(const void* sender, int eventId, bool value) {
  Post<TSimpleEventData>(sender, TSimpleEventData{eventId, value});
}

void TEventBusEx<void>::PostSimpleJOEvent(const void* sender, int eventId, TJsonObject* jo) {
  Post<TSimpleJOEvent>(sender, TSimpleJOEvent{eventId, jo});
}

TEventBusEx<>& TEventBusEx<void>::Instance() {
  return platform::Singleton<TEventBusEx<>>::Instance();
}

TEventBusEx<>& EventBusEx() { return TEventBusEx<>::Instance(); }

// Removes by subscriber pointer, so registrations made directly on the bus for the same subscriber
// end as well. TryInstance may answer null, hence the check.
void TEventBusSubscriptions::Clear() {
  if (auto* bus = platform::Singleton<TEventBusEx<>>::TryInstance()) bus->Unregister(subscriber_);
}
