#pragma once
// Scoped subscriptions to the default message manager (or to another manager, such as a named
// topic): an owner keeps one as a member declared after the state its handlers touch, so the
// subscriptions end (in its destructor, or by Clear) before that state goes. Subscribe, Clear and
// the end run on the thread that delivers the messages (the loop thread); the manager's snapshot
// rule makes ending inside a delivery safe.

#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/exceptions.h"
#include "platform/message_manager.h"

namespace platform {

class TMessageSubscriptions {
 public:
  // The manager, asked at every Add and at the end rather than kept: a manager owned by a
  // singleton may be freed (and made anew) before a late owner ends.
  using ManagerAccess = TMessageManager& (*)();

  // Handlers' exceptions reach the sender, as the manager delivers them.
  TMessageSubscriptions() = default;
  explicit TMessageSubscriptions(ManagerAccess manager) : manager_(manager) {}
  // Handlers' exceptions are reported under `where` (ReportException) and stop there.
  explicit TMessageSubscriptions(std::string where) : where_(std::move(where)), catches_(true) {}
  ~TMessageSubscriptions() { Clear(); }
  TMessageSubscriptions(const TMessageSubscriptions&) = delete;
  TMessageSubscriptions& operator=(const TMessageSubscriptions&) = delete;

  // handler(message), or handler(sender, message).
  template <class M, class Handler>
  void Add(Handler handler) {
    TMessageManager::Listener listener;
    if constexpr (std::is_invocable_v<Handler&, const void*, const M&>) {
      listener = [handler = std::move(handler)](const void* sender, const TMessageBase& message) {
        handler(sender, static_cast<const M&>(message));
      };
    } else {
      listener = [handler = std::move(handler)](const void*, const TMessageBase& message) {
        handler(static_cast<const M&>(message));
      };
    }
    if (catches_) {
      listener = [where = where_, listener = std::move(listener)](const void* sender,
                                                                  const TMessageBase& message) {
        try {
          listener(sender, message);
        } catch (...) {
          ReportException(where, std::current_exception());
        }
      };
    }
    const auto id = manager_().SubscribeToMessage(typeid(M), std::move(listener));
    entries_.emplace_back(typeid(M), id);
  }

  // Ends every subscription made so far; later Adds subscribe again.
  void Clear() {
    if (entries_.empty()) return;
    auto& manager = manager_();
    for (const auto& [type, id] : entries_) manager.Unsubscribe(type, id);
    entries_.clear();
  }

  bool Empty() const { return entries_.empty(); }

 private:
  ManagerAccess manager_ = &TMessageManager::DefaultManager;
  std::string where_;
  bool catches_ = false;
  std::vector<std::pair<std::type_index, TMessageManager::SubscriptionId>> entries_;
};

}  // namespace platform
