#pragma once
// The default message manager's subscriptions of one list view, ended together (first thing in
// the list's destructor, and by this object's own end). A handler that throws is logged under
// "Exception" and does not reach the collection that sent the message. GUI thread only.

#include <functional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/message_manager.h"

class TMessageSubscriptions {
 public:
  // where names the list in the log line of a failed handler.
  explicit TMessageSubscriptions(std::string where) : where_(std::move(where)) {}
  ~TMessageSubscriptions() { Clear(); }
  TMessageSubscriptions(const TMessageSubscriptions&) = delete;
  TMessageSubscriptions& operator=(const TMessageSubscriptions&) = delete;

  template <class M>
  void Add(std::function<void(const M& message)> handler) {
    const auto id = platform::TMessageManager::DefaultManager().Subscribe<M>(
        [where = where_, handler = std::move(handler)](const void*, const M& message) {
          try {
            handler(message);
          } catch (...) {
            LogFailure(where, std::current_exception());
          }
        });
    entries_.emplace_back(typeid(M), id);
  }

  void Clear();

 private:
  static void LogFailure(const std::string& where, std::exception_ptr error) noexcept;

  std::string where_;
  std::vector<std::pair<std::type_index, platform::TMessageManager::SubscriptionId>> entries_;
};
