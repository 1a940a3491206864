/*
 * Delivers a message to the subscribers of its dynamic class. Subscribing and unsubscribing build
 * a new list under the lock and swap it in; a send only takes a reference to the current list and
 * calls the listeners with the lock released. Sends look up the class by type_info address in a
 * hash index and fall back to the map by type_index on a miss.
 */
#include "platform/message_manager.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/data_changes.h"

namespace platform {

TMessageManager& TMessageManager::DefaultManager() {
  static TMessageManager* manager = new TMessageManager;  // used until the very end of the process
  return *manager;
}

// Fibonacci hashing of the address: the low bits of addresses are much alike.
size_t TMessageManager::ClassIndex::SlotOf(const std::type_info* type) const {
  const uint64_t hash = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(type)) *
                        uint64_t{0x9E3779B97F4A7C15};
  // The mask needs a size that is a power of two (64 slots give mask 63) and a table that is not
  // empty: Find returns early and Insert grows first.
  return static_cast<size_t>(hash >> 32) & (slots_.size() - 1);
}

TMessageManager::ClassEntry* TMessageManager::ClassIndex::Find(const std::type_info* type) const {
  if (slots_.empty()) return nullptr;
  // Linear probing that wraps from the last slot to 0. It ends because at least half of the slots
  // stay empty, and as no entry is ever removed, an empty slot proves the type absent.
  for (size_t i = SlotOf(type);; i = (i + 1) & (slots_.size() - 1)) {
    const Slot& slot = slots_[i];
    if (slot.type == type) return slot.entry;
    if (slot.type == nullptr) return nullptr;
  }
}

// Does not look for duplicates: EntryOf calls it only after Find has missed, under the same lock.
void TMessageManager::ClassIndex::Insert(const std::type_info* type, ClassEntry* entry) {
  constexpr size_t kFirstSlots = 64;
  // At most half full: a lookup rarely reads a second slot.
  if ((count_ + 1) * 2 > slots_.size()) {
    // The first insert makes 64 slots; the 33rd finds 33 * 2 = 66 > 64 and doubles to 128. The
    // slots depend on the mask, so the old entries are hashed again.
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? kFirstSlots : old.size() * 2, Slot());
    count_ = 0;
    for (const Slot& slot : old) {
      if (slot.type != nullptr) Insert(slot.type, slot.entry);
    }
  }
  size_t i = SlotOf(type);
  while (slots_[i].type != nullptr) i = (i + 1) & (slots_.size() - 1);
  slots_[i] = Slot{type, entry};
  ++count_;
}

TMessageManager::ClassEntry& TMessageManager::EntryOf(const std::type_info& type) {
  if (ClassEntry* entry = index_.Find(&type)) return *entry;
  // The map's nodes stay where they are, so the index may point into them.
  ClassEntry& entry = classes_[std::type_index(type)];
  index_.Insert(&type, &entry);
  return entry;
}

TMessageManager::SubscriptionId TMessageManager::SubscribeToMessage(std::type_index messageClass,
                                                                    Listener listener) {
  auto subscription = std::make_shared<Subscription>();
  subscription->listener = std::move(listener);
  // The list replaced goes after the lock, with whatever its listeners hold.
  std::shared_ptr<const Subscribers> replaced;
  std::scoped_lock lock(mutex_);
  subscription->id = next_id_++;
  ClassEntry& entry = classes_[messageClass];
  auto subscribers = std::make_shared<Subscribers>();
  if (entry.subscribers) {
    subscribers->reserve(entry.subscribers->size() + 1);
    *subscribers = *entry.subscribers;
  }
  subscribers->push_back(subscription);
  replaced = std::exchange(entry.subscribers, std::move(subscribers));
  return subscription->id;
}

void TMessageManager::Unsubscribe(std::type_index messageClass, SubscriptionId id) {
  // Declared before the lock, so it is released after it: destroying a listener's captures may
  // call back into the manager.
  std::shared_ptr<const Subscribers> replaced;
  std::scoped_lock lock(mutex_);
  const auto found = classes_.find(messageClass);
  if (found == classes_.end() || !found->second.subscribers) return;
  ClassEntry& entry = found->second;
  const Subscribers& held = *entry.subscribers;
  const auto it = std::find_if(held.begin(), held.end(),
                               [id](const auto& subscription) { return subscription->id == id; });
  if (it == held.end()) return;
  // A delivery under way that has not reached it yet skips it.
  (*it)->active.store(false, std::memory_order_release);
  // Stays null when the last subscriber goes, which is what SendMessage and HasSubscribers test
  // for.
  std::shared_ptr<Subscribers> rest;
  if (held.size() > 1) {
    rest = std::make_shared<Subscribers>();
    rest->reserve(held.size() - 1);
    rest->insert(rest->end(), held.begin(), it);
    rest->insert(rest->end(), it + 1, held.end());
  }
  replaced = std::exchange(entry.subscribers, std::move(rest));
}

void TMessageManager::SendMessage(const void* sender, const TMessageBase& message) {
  NoteDataChange();
  std::shared_ptr<const Subscribers> snapshot;
  {
    std::scoped_lock lock(mutex_);
    snapshot = EntryOf(typeid(message)).subscribers;
  }
  if (!snapshot) return;
  for (const auto& subscription : *snapshot) {
    // Tested just before each call; Unsubscribe does not wait for a call already running.
    if (!subscription->active.load(std::memory_order_acquire)) continue;
    subscription->listener(sender, message);
  }
}

bool TMessageManager::HasSubscribers(std::type_index messageClass) const {
  std::scoped_lock lock(mutex_);
  const auto found = classes_.find(messageClass);
  return found != classes_.end() && found->second.subscribers != nullptr;
}

}  // namespace platform
