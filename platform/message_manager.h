#pragma once
// The default message manager: typed in-process messages delivered synchronously, on the
// sending thread, to the subscribers of the message's exact class in subscription order.
// Delivery works on a snapshot, so subscribing or unsubscribing inside a listener is safe; a
// listener unsubscribed during a delivery is not called by it any more. Exceptions of a listener
// reach the sender.

#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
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
    SubscriptionId id;
    Listener listener;
    bool active = true;  // cleared under mutex_ when unsubscribed
  };

  mutable std::mutex mutex_;  // guards next_id_, subscriptions_ and Subscription::active
  SubscriptionId next_id_ = 1;
  std::unordered_map<std::type_index, std::vector<std::shared_ptr<Subscription>>> subscriptions_;
};

}  // namespace platform
