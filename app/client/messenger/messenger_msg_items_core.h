#pragma once
// The messenger's message store (TMessengerMsgItemsCore, MessengerMsgItemsCore()): per channel
// (company id and channel id) a map of messages by message key, filled by the messenger clients
// and read by the messenger windows. Nothing expires and nothing is saved. Every operation holds
// the store's re-entrant lock for its whole run, callbacks included (they see a sorted copy), so
// a callback may use the store again on its thread but must not wait for another thread that
// does. The store announces nothing; its writers do.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/client/messenger/messenger_types.h"
#include "platform/date_time.h"

class TMessengerMsgItemsCore {
 public:
  // Message key -> message, of one channel.
  using TMessengerMsgDic = std::map<std::string, TMessengerMsg>;
  using TMessengerMsgItemsIterator = std::function<void(
      const std::string& cpId, const std::string& chId, const TMessengerMsg& msg, bool& stop)>;
  using TMessengerMsgDicterator = std::function<void(
      const std::string& cpId, const std::string& chId, TMessengerMsgDic& msgDic)>;

  TMessengerMsgItemsCore() = default;
  TMessengerMsgItemsCore(const TMessengerMsgItemsCore&) = delete;
  TMessengerMsgItemsCore& operator=(const TMessengerMsgItemsCore&) = delete;

  // "<cpId>|<chId>|" and "<cpId>|<chId>|<msgId>|".
  static std::string ChannelKey(std::string_view cpId, std::string_view chId);
  static std::string MsgKey(std::string_view cpId, std::string_view chId, int64_t msgId);

  // Stores a copy under the message's key, replacing what was stored there; nothing is merged.
  void AddOrUpdate(const TMessengerMsg& data);
  // Removes the message when stored; true either way.
  bool Delete(const std::string& cpId, const std::string& chId, int64_t msgId);

  // The channel's messages by MsgId, ascending or descending, until the callback sets the stop
  // flag.
  void Iterate(const std::string& cpId, const std::string& chId, bool ascendingSort,
               const TMessengerMsgItemsIterator& iter);
  // The channel's messages by time stamp; the walk also ends, before the callback, at the first
  // message older than lastDay (descending: the messages from lastDay on, newest first).
  void Iterate(const std::string& cpId, const std::string& chId, platform::TDateTime lastDay,
               bool ascendingSort, const TMessengerMsgItemsIterator& iter);
  // The callback once with the channel's own map.
  void IterateMsgDic(const std::string& cpId, const std::string& chId,
                     const TMessengerMsgDicterator& iter);
  // A copy of the channel's messages by time stamp.
  std::vector<TMessengerMsg> GetMsgArray(const std::string& cpId, const std::string& chId,
                                         bool ascendingSort);

  // How many channel maps exist: every lookup, reads and Delete included, makes a missing one.
  size_t ChannelCount() const;

 private:
  TMessengerMsgDic& ChannelDic(const std::string& cpId, const std::string& chId);
  // The channel's messages sorted by sort, until the callback stops or endsBefore holds.
  void Walk(const std::string& cpId, const std::string& chId,
            const TMessengerMsgItemsIterator& iter,
            const std::function<void(std::vector<TMessengerMsg>&)>& sort,
            const std::function<bool(const TMessengerMsg&)>& endsBefore);

  mutable std::recursive_mutex FLock;  // guards FDic
  std::map<std::string, std::unique_ptr<TMessengerMsgDic>> FDic;
};

// The process's store, made on first use.
TMessengerMsgItemsCore& MessengerMsgItemsCore();
