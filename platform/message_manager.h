#pragma once
// The default message manager: typed in-process messages delivered synchronously, on the
// sending thread, to the subscribers of the message's exact class in subscription order.
// Delivery works on a snapshot, so subscribing or unsubscribing inside a listener is safe; a
// listener unsubscribed during a delivery is not called by it any more. Exceptions of a listener
// reach the sender. Any thread; a send takes the manager's lock once.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

class TMessageBase {
 public:
  virtual ~TMessageBase() = default;
};

// A message that carries one value.
template <class T>
class TMessage : public TMessageBase {
 public:
  explicit TMessage(T value) : value_(std::move(value)) {}
  const T& Value() const { return value_; }

 private:
  T value_;
};

class TMessageManager {
 public:
  using Listener = std::function<void(const void* sender, const TMessageBase& message)>;
  using SubscriptionId = int;

  static TMessageManager& DefaultManager();

  SubscriptionId SubscribeToMessage(std::type_index messageClass, Listener listener);
  void Unsubscribe(std::type_index messageClass, SubscriptionId id);

  // Typed forms: the listener receives the message as its own class.
  template <class M>
  SubscriptionId Subscribe(std::function<void(const void* sender, const M& message)> listener) {
    return SubscribeToMessage(typeid(M), [listener = std::move(listener)](
                                             const void* sender, const TMessageBase& message) {
      listener(sender, static_cast<const M&>(message));
    });
  }
  template <class M>
  void Unsubscribe(SubscriptionId id) {
    Unsubscribe(typeid(M), id);
  }

  // Delivers to the subscribers of typeid(message).
  void SendMessage(const void* sender, const TMessageBase& message);
  bool HasSubscribers(std::type_index messageClass) const;

 private:
  struct Subscription {
    SubscriptionId id = 0;
    Listener listener;
    std::atomic<bool> active{true};  // cleared by Unsubscribe, read by deliveries without mutex_
  };
  using Subscribers = std::vector<std::shared_ptr<Subscription>>;
  // One message class. A delivery keeps the list it found; a change replaces the list rather
  // than editing it, so that the snapshot costs one reference and no copy (copy on write).
  struct ClassEntry {
    std::shared_ptr<const Subscribers> subscribers;  // null: none
  };
  // Entries by the address of a type_info: the quick way to the entry of a message sent before.
  // One class may have several type_info objects (one per shared library); each finds the entry
  // of the class's name. Open addressing, never shrinks; the entries never move.
  class ClassIndex {
   public:
    ClassEntry* Find(const std::type_info* type) const;
    void Insert(const std::type_info* type, ClassEntry* entry);

   private:
    struct Slot {
      const std::type_info* type = nullptr;
      ClassEntry* entry = nullptr;
    };
    size_t SlotOf(const std::type_info* type) const;
    std::vector<Slot> slots_;  // a power of two in size, or empty
    size_t count_ = 0;
  };

  // The entry of a class, made when it is first asked for; under mutex_.
  ClassEntry& EntryOf(const std::type_info& type);

  mutable std::mutex mutex_;  // guards next_id_, classes_ and index_
  SubscriptionId next_id_ = 1;
  // By the class's name. Kept once made, also when no subscriber is left.
  std::unordered_map<std::type_index, ClassEntry> classes_;
  ClassIndex index_;
};

}  // namespace platform
