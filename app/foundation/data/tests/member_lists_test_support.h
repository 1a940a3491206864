/*
 * Turns the messages of one item list into strings that a test compares as an ordered sequence.
 * Construction subscribes four handlers to the process-wide message manager; each passes over
 * messages of other lists and appends to the shared events vector, and destruction unsubscribes
 * them. The list must outlive the recorder, since the handlers read it.
 */
#pragma once
// Shared pieces of the member-service list tests: a recorder of one list's messages.

#include "app/foundation/data/custom_items.h"
#include "platform/message_manager.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace member_lists_test {

// Records "add:K", "update:K", "remove:K", "begin", "end" and "loaded" of one list, in order.
class ListMessages {
 public:
  explicit ListMessages(const TCustomItemsBase& list) : list_(&list) {
    auto& manager = platform::TMessageManager::DefaultManager();
    change_ = manager.Subscribe<TMsgCustomItemChange>(
        [this](const void* sender, const TMsgCustomItemChange& m) {
          // A single change is matched by the sending object, the whole-list messages by DataId in
          // Whole; another list object with the same DataId thus shows only in the latter.
          if (sender != list_) return;
          static const char* const kNames[] = {"add", "update", "remove"};
          events.push_back(std::string(kNames[static_cast<int>(m.ChangeType)]) + ":" + m.ItemId);
          lastJA = m.ItemJA;
        });
    begin_ = manager.Subscribe<TMsgCustomItemsBeginUpdate>(
        [this](const void*, const TMsgCustomItemsBeginUpdate& m) { Whole("begin", m.Value()); });
    end_ = manager.Subscribe<TMsgCustomItemsEndUpdate>(
        [this](const void*, const TMsgCustomItemsEndUpdate& m) { Whole("end", m.Value()); });
    loaded_ = manager.Subscribe<TMsgCustomItemsLoaded>(
        [this](const void*, const TMsgCustomItemsLoaded& m) { Whole("loaded", m.Value()); });
  }
  ~ListMessages() {
    auto& manager = platform::TMessageManager::DefaultManager();
    manager.Unsubscribe<TMsgCustomItemChange>(change_);
    manager.Unsubscribe<TMsgCustomItemsBeginUpdate>(begin_);
    manager.Unsubscribe<TMsgCustomItemsEndUpdate>(end_);
    manager.Unsubscribe<TMsgCustomItemsLoaded>(loaded_);
  }
  // The handlers hold this object's address: a copy would record nothing, and its destructor would
  // end the original's subscriptions.
  ListMessages(const ListMessages&) = delete;
  ListMessages& operator=(const ListMessages&) = delete;

  std::vector<std::string> events;
  TJsonArray lastJA;

 private:
  void Whole(const char* name, int dataId) {
    if (dataId == list_->DataId()) events.push_back(name);
  }

  const TCustomItemsBase* list_;
  platform::TMessageManager::SubscriptionId change_, begin_, end_, loaded_;
};

}  // namespace member_lists_test
