/*
 * Holds the messages in memory as one map per channel, so a write replaces by key and a read takes
 * a channel as a whole. Both Iterate overloads feed Walk, which goes through IterateMsgDic, copies
 * the channel's values, sorts the copy and hands the messages out one by one. GetMsgArray takes
 * the same copy but sorts it itself. ChannelDic is where a channel is looked up or made, and its
 * callers take FLock first.
 */
#include "app/client/messenger/messenger_msg_items_core.h"

#include <algorithm>

#include "platform/singletons.h"

namespace {

// The map is ordered by key text, in which id 10 comes before id 9, so the values need a sort
// before they are of use in id order.
std::vector<TMessengerMsg> Values(const TMessengerMsgItemsCore::TMessengerMsgDic& dic) {
  std::vector<TMessengerMsg> values;
  values.reserve(dic.size());
  for (const auto& [key, msg] : dic) values.push_back(msg);
  return values;
}

// Descending swaps the operands instead of negating the result: std::sort needs a strict ordering,
// and a negated "less" would call equal ids less than each other.
void SortById(std::vector<TMessengerMsg>& msgs, bool ascending) {
  std::sort(msgs.begin(), msgs.end(), [ascending](const TMessengerMsg& a, const TMessengerMsg& b) {
    return ascending ? a.InfoData.MsgId < b.InfoData.MsgId : b.InfoData.MsgId < a.InfoData.MsgId;
  });
}

// Messages with equal time stamps come out in no fixed order, as std::sort is not stable.
void SortByTimeStamp(std::vector<TMessengerMsg>& msgs, bool ascending) {
  std::sort(msgs.begin(), msgs.end(), [ascending](const TMessengerMsg& a, const TMessengerMsg& b) {
    return ascending ? a.InfoData.TimeStamp < b.InfoData.TimeStamp
                     : b.InfoData.TimeStamp < a.InfoData.TimeStamp;
  });
}

}  // namespace

std::string TMessengerMsgItemsCore::ChannelKey(std::string_view cpId, std::string_view chId) {
  return MessengerChannelKey(cpId, chId);
}

std::string TMessengerMsgItemsCore::MsgKey(std::string_view cpId, std::string_view chId,
                                           int64_t msgId) {
  std::string key = ChannelKey(cpId, chId);
  key += std::to_string(msgId);
  key += '|';
  return key;
}

TMessengerMsgItemsCore::TMessengerMsgDic& TMessengerMsgItemsCore::ChannelDic(
    const std::string& cpId, const std::string& chId) {
  // A new channel's entry starts as a null pointer, which the next line fills, so the dereference
  // below always has a map.
  std::unique_ptr<TMessengerMsgDic>& dic = FDic[ChannelKey(cpId, chId)];
  if (!dic) dic = std::make_unique<TMessengerMsgDic>();
  return *dic;
}

void TMessengerMsgItemsCore::AddOrUpdate(const TMessengerMsg& data) {
  std::scoped_lock lock(FLock);
  const TMessengerMsgInfo& info = data.InfoData;
  ChannelDic(info.CpId, info.ChId)[MsgKey(info.CpId, info.ChId, info.MsgId)] = data;
}

bool TMessengerMsgItemsCore::Delete(const std::string& cpId, const std::string& chId,
                                    int64_t msgId) {
  std::scoped_lock lock(FLock);
  // Erasing by key does nothing when the key is absent, so a repeated deletion is harmless.
  ChannelDic(cpId, chId).erase(MsgKey(cpId, chId, msgId));
  return true;
}

void TMessengerMsgItemsCore::Iterate(const std::string& cpId, const std::string& chId,
                                     bool ascendingSort, const TMessengerMsgItemsIterator& iter) {
  Walk(
      cpId, chId, iter,
      [ascendingSort](std::vector<TMessengerMsg>& msgs) { SortById(msgs, ascendingSort); },
      [](const TMessengerMsg&) { return false; });
}

void TMessengerMsgItemsCore::Iterate(const std::string& cpId, const std::string& chId,
                                     platform::TDateTime lastDay, bool ascendingSort,
                                     const TMessengerMsgItemsIterator& iter) {
  // The comparison is strict, so a message stamped exactly lastDay is still delivered. Descending
  // with lastDay 10 and stamps 8, 11 and 12 delivers 12 and 11 and ends at 8.
  Walk(
      cpId, chId, iter,
      [ascendingSort](std::vector<TMessengerMsg>& msgs) { SortByTimeStamp(msgs, ascendingSort); },
      [lastDay](const TMessengerMsg& msg) { return msg.InfoData.TimeStamp < lastDay; });
}

void TMessengerMsgItemsCore::Walk(const std::string& cpId, const std::string& chId,
                                  const TMessengerMsgItemsIterator& iter,
                                  const std::function<void(std::vector<TMessengerMsg>&)>& sort,
                                  const std::function<bool(const TMessengerMsg&)>& endsBefore) {
  // Returning here, before any lookup, keeps a call without a callback from making a channel map.
  if (!iter) return;
  IterateMsgDic(cpId, chId,
                [&](const std::string& cp, const std::string& ch, TMessengerMsgDic& dic) {
                  // The loop runs over a copy, so a callback may add or delete in this same
                  // channel without invalidating it; the running walk does not see such changes.
                  std::vector<TMessengerMsg> msgs = Values(dic);
                  sort(msgs);
                  bool stop = false;
                  for (const TMessengerMsg& msg : msgs) {
                    if (endsBefore(msg)) break;
                    iter(cp, ch, msg, stop);
                    if (stop) break;
                  }
                });
}

// The callback gets the live map, not a copy. The reference must not be kept past the callback,
// because the lock that guards it ends with this call.
void TMessengerMsgItemsCore::IterateMsgDic(const std::string& cpId, const std::string& chId,
                                           const TMessengerMsgDicterator& iter) {
  std::scoped_lock lock(FLock);
  TMessengerMsgDic& dic = ChannelDic(cpId, chId);
  if (iter) iter(cpId, chId, dic);
}

std::vector<TMessengerMsg> TMessengerMsgItemsCore::GetMsgArray(const std::string& cpId,
                                                               const std::string& chId,
                                                               bool ascendingSort) {
  std::vector<TMessengerMsg> msgs;
  IterateMsgDic(cpId, chId, [&](const std::string&, const std::string&, TMessengerMsgDic& dic) {
    msgs = Values(dic);
  });
  // The sort works on the local copy, after IterateMsgDic has released its hold on the lock.
  SortByTimeStamp(msgs, ascendingSort);
  return msgs;
}

size_t TMessengerMsgItemsCore::ChannelCount() const {
  std::scoped_lock lock(FLock);
  return FDic.size();
}

TMessengerMsgItemsCore& MessengerMsgItemsCore() {
  return platform::Singleton<TMessengerMsgItemsCore>::Instance();
}
