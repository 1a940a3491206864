/*
 * Checks the in-memory message store through its public calls: how it forms keys, replaces and
 * deletes records, walks a channel and copies its messages out. Msg builds a record and Walk turns
 * an iteration into a list of ids, so that the order cases can compare plain id lists. Each case
 * makes its own store, and nothing passes from one case to the next. Between them the cases fix
 * the two sort orders, by id and by time, the ways a walk can end, and what callbacks and several
 * threads may do with one store.
 */
#include "app/client/messenger/messenger_msg_items_core.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/date_time.h"

namespace {

// A TDateTime counts days and holds the time of day as the fraction: kToday is midnight, kToday +
// 0.5 is noon of that day, and kToday - 0.3 falls on the day before.
constexpr platform::TDateTime kToday = 46027;  // 2026-01-05
constexpr platform::TDateTime kYesterday = kToday - 1;

TMessengerMsg Msg(int64_t msgId, platform::TDateTime timeStamp, const std::string& title = {},
                  const std::string& cpId = "cp", const std::string& chId = "ch") {
  TMessengerMsg msg;
  msg.InfoData.MsgId = msgId;
  msg.InfoData.TimeStamp = timeStamp;
  msg.InfoData.CpId = cpId;
  msg.InfoData.ChId = chId;
  msg.MsgData.Title = title;
  return msg;
}

// The stop flag is raised inside the callback, after the id was stored, so the message that ends
// the walk is still in the result. The default of -1 equals no size, and the walk then runs to its
// end.
std::vector<int64_t> Walk(TMessengerMsgItemsCore& store, bool ascending, int stopAfter = -1) {
  std::vector<int64_t> ids;
  store.Iterate(
      "cp", "ch", ascending,
      [&](const std::string& cpId, const std::string& chId, const TMessengerMsg& msg, bool& stop) {
        EXPECT_EQ(cpId + chId, "cpch");
        ids.push_back(msg.InfoData.MsgId);
        if (static_cast<int>(ids.size()) == stopAfter) stop = true;
      });
  return ids;
}

TEST(MessengerMsgItemsCoreTest, KeysJoinTheIdsWithBars) {
  EXPECT_EQ(TMessengerMsgItemsCore::ChannelKey("cp1", "exp1"), "cp1|exp1|");
  // This id is 2^53 + 1, which a double cannot hold: a detour through one would print a number
  // ending in 992.
  EXPECT_EQ(TMessengerMsgItemsCore::MsgKey("cp1", "exp1", 9007199254740993),
            "cp1|exp1|9007199254740993|");
}

TEST(MessengerMsgItemsCoreTest, AddingTheSameKeyTwiceKeepsOneEntryWithTheSecondRecord) {
  TMessengerMsgItemsCore store;
  store.AddOrUpdate(Msg(1, kToday, "first"));
  TMessengerMsg second = Msg(1, kToday, "second");
  second.ImageData.ImageUrl = "http://x/1.png";
  store.AddOrUpdate(second);

  const std::vector<TMessengerMsg> msgs = store.GetMsgArray("cp", "ch", true);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].ToJson(), second.ToJson());  // replaced, nothing merged
}

TEST(MessengerMsgItemsCoreTest, ChannelsAreKeptApartAndKeysCompareWithCase) {
  TMessengerMsgItemsCore store;
  store.AddOrUpdate(Msg(1, kToday, "a", "cp", "ch"));
  // All three records have the message id 1, so just the channel ids keep them apart; "CP" and
  // "cp" differ in case alone.
  store.AddOrUpdate(Msg(1, kToday, "b", "CP", "ch"));
  store.AddOrUpdate(Msg(1, kToday, "c", "cp", "ch2"));
  EXPECT_EQ(store.ChannelCount(), 3u);
  EXPECT_EQ(store.GetMsgArray("cp", "ch", true).at(0).MsgData.Title, "a");
  EXPECT_EQ(store.GetMsgArray("CP", "ch", true).at(0).MsgData.Title, "b");
}

TEST(MessengerMsgItemsCoreTest, DeleteAnswersTrueAndLeavesAnEmptyChannelBehind) {
  TMessengerMsgItemsCore store;
  // Deleting from a channel the store has not met answers true and makes the channel's entry on
  // the way, hence the count of 1 with no messages.
  EXPECT_TRUE(store.Delete("cp", "ch", 5));
  EXPECT_EQ(store.ChannelCount(), 1u);
  EXPECT_TRUE(store.GetMsgArray("cp", "ch", true).empty());

  store.AddOrUpdate(Msg(5, kToday));
  store.AddOrUpdate(Msg(6, kToday));
  EXPECT_TRUE(store.Delete("cp", "ch", 5));
  EXPECT_EQ(Walk(store, true), (std::vector<int64_t>{6}));
}

TEST(MessengerMsgItemsCoreTest, IteratesByIdInBothOrdersUntilTheStopFlag) {
  TMessengerMsgItemsCore store;
  // Time stamps against the id order, so that the id sort is what shows.
  store.AddOrUpdate(Msg(3, kToday - 0.3));
  store.AddOrUpdate(Msg(1, kToday + 0.5));
  store.AddOrUpdate(Msg(2, kToday));
  // Larger than 32 bits: compared as 64-bit numbers, not as key texts.
  store.AddOrUpdate(Msg(10000000000, kToday));

  EXPECT_EQ(Walk(store, false), (std::vector<int64_t>{10000000000, 3, 2, 1}));
  // As texts, cp|ch|10000000000| would come before cp|ch|1|, because the digit 0 sorts before the
  // bar. The number order puts it last.
  EXPECT_EQ(Walk(store, true), (std::vector<int64_t>{1, 2, 3, 10000000000}));
  EXPECT_EQ(Walk(store, false, 1), (std::vector<int64_t>{10000000000}));
  EXPECT_EQ(Walk(store, true, 2), (std::vector<int64_t>{1, 2}));
}

TEST(MessengerMsgItemsCoreTest, DateLimitedIterationGivesTheMessagesFromTheDayOnNewestFirst) {
  TMessengerMsgItemsCore store;
  store.AddOrUpdate(Msg(1, kYesterday + 0.9));
  store.AddOrUpdate(Msg(2, kToday + 0.1));
  store.AddOrUpdate(Msg(3, kYesterday + 0.2));
  store.AddOrUpdate(Msg(4, kToday + 0.4));

  std::vector<int64_t> ids;
  const auto collect = [&](const std::string&, const std::string&, const TMessengerMsg& msg,
                           bool&) { ids.push_back(msg.InfoData.MsgId); };
  // By time, newest first, the messages are 4 (today .4), 2 (today .1), 1 (yesterday .9) and 3
  // (yesterday .2). With the limit at today's midnight the walk ends when it meets 1.
  store.Iterate("cp", "ch", kToday, false, collect);
  EXPECT_EQ(ids, (std::vector<int64_t>{4, 2}));

  ids.clear();
  store.Iterate("cp", "ch", kYesterday, false, collect);
  EXPECT_EQ(ids, (std::vector<int64_t>{4, 2, 1, 3}));

  // Ascending, the walk ends at the oldest message already when it is older than the day.
  ids.clear();
  store.Iterate("cp", "ch", kToday, true, collect);
  EXPECT_TRUE(ids.empty());

  const std::vector<TMessengerMsg> byTime = store.GetMsgArray("cp", "ch", false);
  ASSERT_EQ(byTime.size(), 4u);
  // Sorted by id downwards, 4 would be first as well, but 1 would be last. Message 3 at the end
  // shows that the time decides.
  EXPECT_EQ(byTime.front().InfoData.MsgId, 4);
  EXPECT_EQ(byTime.back().InfoData.MsgId, 3);
}

TEST(MessengerMsgItemsCoreTest, ACallbackMayUseTheStoreAgainAndOtherThreadsWaitForIt) {
  TMessengerMsgItemsCore store;
  store.AddOrUpdate(Msg(1, kToday));
  store.AddOrUpdate(Msg(2, kToday));

  // The walk goes over a copy, so deleting from inside it neither breaks nor shortens it.
  std::vector<int64_t> seen;
  store.Iterate(
      "cp", "ch", true,
      [&](const std::string& cpId, const std::string& chId, const TMessengerMsg& msg, bool&) {
        seen.push_back(msg.InfoData.MsgId);
        // Enters the store again on the thread that is still inside Iterate. A plain lock held
        // during the callback that cannot be taken twice by one thread would hang here.
        store.Delete(cpId, chId, msg.InfoData.MsgId);
      });
  EXPECT_EQ(seen, (std::vector<int64_t>{1, 2}));
  EXPECT_TRUE(store.GetMsgArray("cp", "ch", true).empty());

  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&store, t] {
      // The threads write separate id ranges, thread 3 for example 3000 to 3199, so a single lost
      // insertion shows in the total of 4 * 200.
      for (int i = 0; i < 200; ++i) store.AddOrUpdate(Msg(t * 1000 + i, kToday));
    });
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(store.GetMsgArray("cp", "ch", true).size(), 800u);
}

TEST(MessengerMsgItemsCoreTest, IterateMsgDicHandsOutTheChannelsOwnMap) {
  TMessengerMsgItemsCore store;
  store.IterateMsgDic("cp", "ch",
                      [](const std::string& cpId, const std::string& chId,
                         TMessengerMsgItemsCore::TMessengerMsgDic& dic) {
                        // The map comes by reference, so an entry put in under the key from MsgKey
                        // is found by later walks without a call of AddOrUpdate.
                        dic[TMessengerMsgItemsCore::MsgKey(cpId, chId, 8)] = Msg(8, kToday);
                      });
  EXPECT_EQ(Walk(store, true), (std::vector<int64_t>{8}));
}

}  // namespace
