#include "platform/message_manager.h"

#include <algorithm>

#include "platform/data_changes.h"

namespace platform {

TMessageManager& TMessageManager::DefaultManager() {
  static TMessageManager* manager = new TMessageManager;  // used until the very end of the process
  return *manager;
}

TMessageManager::SubscriptionId TMessageManager::SubscribeToMessage(std::type_index messageClass,
                                                                    Listener listener) {
  std::scoped_lock lock(mutex_);
  const SubscriptionId id = next_id_++;
  subscriptions_[messageClass].push_back(
      std::make_shared<Subscription>(Subscription{id, std::move(listener)}));
  return id;
}

void TMessageManager::Unsubscribe(std::type_index messageClass, SubscriptionId id) {
  std::scoped_lock lock(mutex_);
  auto it = subscriptions_.find(messageClass);
  if (it == subscriptions_.end()) return;
  std::erase_if(it->second, [id](const std::shared_ptr<Subscription>& subscription) {
    if (subscription->id != id) return false;
    subscription->active = false;
    return true;
  });
  if (it->second.empty()) subscriptions_.erase(it);
}

void TMessageManager::SendMessage(const void* sender, const TMessageBase& message) {
  NoteDataChange();
  std::vector<std::shared_ptr<Subscription>> snapshot;
  {
    std::scoped_lock lock(mutex_);
    auto it = subscriptions_.find(typeid(message));
    if (it == subscriptions_.end()) return;
    snapshot = it->second;
  }
  for (const auto& subscription : snapshot) {
    {
      std::scoped_lock lock(mutex_);
      if (!subscription->active) continue;
    }
    subscription->listener(sender, message);
  }
}

bool TMessageManager::HasSubscribers(std::type_index messageClass) const {
  std::scoped_lock lock(mutex_);
  return subscriptions_.count(messageClass) != 0;
}

}  // namespace platform
