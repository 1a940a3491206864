/*
 * Checks the member's watch lists: rows stored under the text of their index, which inserting,
 * removing and moving have to keep free of gaps. Fill loads a list from short codes, Rows reads it
 * back key by key and reports a row whose index disagrees with its key, and ListMessages records
 * what the list announces. Moves are only queued, so their tests drive a virtual loop. The last
 * tests use a temporary program folder to check that a failed load never leads to overwriting what
 * is on disk.
 */
#include "app/foundation/data/watch_stock_items.h"

#include "app/foundation/data/tests/member_lists_test_support.h"
#include "app/foundation/data/tests/records_test_support.h"
#include "app/foundation/tests/log_lines.h"
#include "app/foundation/my_log.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_manager.h"
#include "testing/file_access.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Shared::Data::Items;
using member_lists_test::ListMessages;
using records_test::JA;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The DataId of the first of the core's three groups, 5100 to 5102; it also names the file,
// 5100.json.
constexpr int kGroup = 5100;

// "A".."E" stand for stock rows of those codes, "-" for a blank row.
TWatchStockData Row(int idx, const std::string& code) {
  if (code == "-") {
    return TWatchStockData::Create(idx, "", TWatchStockNodeType::ntBlank, 0, "", false, "구분");
  }
  return TWatchStockData::Create(idx, code, TWatchStockNodeType::ntStock, 0, "memo " + code, false,
                                 "");
}

void Fill(TWatchStockItems& list, const std::vector<std::string>& codes) {
  // Loading through FromJA gives the rows their indexes directly, so the insertion code under test
  // plays no part in the setup.
  TJsonArray ja = TJsonArray::array();
  for (size_t i = 0; i < codes.size(); ++i) ja.push_back(Row(static_cast<int>(i), codes[i]).ToJA());
  list.FromJA(ja);
}

// The rows by key "0", "1", ... as "code" (blank rows "-"); fails when a key is missing or a row
// holds another index than its key.
std::vector<std::string> Rows(const TWatchStockItems& list) {
  std::vector<std::string> rows;
  for (int i = 0; i < list.Count(); ++i) {
    // Rows are fetched by key, not in list order, so the order of ToArray is not covered here; the
    // RebuildIdx test checks that.
    const auto item = list.Item(TWatchStockItems::Key(i));
    if (!item) {
      rows.push_back("missing " + std::to_string(i));
      continue;
    }
    const TWatchStockData& row = item->Data();
    if (row.Idx != i) rows.push_back("wrong index " + std::to_string(row.Idx));
    rows.push_back(row.NodeType == TWatchStockNodeType::ntBlank ? "-" : row.StockCode);
  }
  return rows;
}

TEST(WatchStockItemsTest, RowFormNeedsAllSevenElements) {
  TWatchStockData row;
  row.FromJA(JA(R"([3,"005930",70000,"메모",1,0,""])"));
  EXPECT_EQ(row.Idx, 3);
  EXPECT_EQ(row.AvgPrice, 70000);
  EXPECT_TRUE(row.IsHighlighted);
  EXPECT_EQ(row.ToJA(), JA(R"([3,"005930",70000,"메모",1,0,""])"));
  // One element short: the row falls back to its defaults and does not keep the values read
  // before.
  row.FromJA(JA(R"([3,"005930",70000,"메모",1,0])"));
  EXPECT_EQ(row.ToJA(), TWatchStockData().ToJA());

  row.AvgPrice = 10000;
  // (11000 - 10000) / 10000 is 10 %. With no current price the answer is 0 and not -100, and with
  // no average price it is 0 and not a division by zero.
  EXPECT_DOUBLE_EQ(row.GetPercnt(11000), 10);
  EXPECT_EQ(row.GetPercnt(0), 0);
  row.AvgPrice = 0;
  EXPECT_EQ(row.GetPercnt(11000), 0);
}

TEST(WatchStockItemsTest, InsertionRenumbersInOneAnnouncedBatch) {
  TWatchStockItems list(kGroup);
  Fill(list, {"A", "B", "C", "D", "E"});
  // Created after Fill, so it records the insertion alone.
  ListMessages messages(list);
  list.InsertEx(Row(2, "X"));
  EXPECT_THAT(Rows(list), ElementsAre("A", "B", "X", "C", "D", "E"));
  // The rows move through the keys: 2, 3 and 4 exist and get new contents, X, C and D, and only
  // key 5 is new and takes E. That is why the insertion at 2 is announced as an addition at 5.
  EXPECT_THAT(messages.events,
              ElementsAre("begin", "update:2", "update:3", "update:4", "add:5", "end"));
  EXPECT_FALSE(list.IsBatch());

  struct Case {
    int idx;
    std::vector<std::string> rows;
  };
  // An index outside the list is brought back to the nearest end, so no insertion leaves a gap.
  const Case kCases[] = {{-1, {"X", "A", "B", "C", "D", "E"}},
                         {0, {"X", "A", "B", "C", "D", "E"}},
                         {5, {"A", "B", "C", "D", "E", "X"}},
                         {99, {"A", "B", "C", "D", "E", "X"}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.idx);
    TWatchStockItems fresh(kGroup);
    Fill(fresh, {"A", "B", "C", "D", "E"});
    fresh.InsertEx(Row(c.idx, "X"));
    EXPECT_THAT(Rows(fresh), ElementsAreArray(c.rows));
  }
}

TEST(WatchStockItemsTest, InsertionsTakeTheTargetsPlace) {
  TWatchStockItems list(kGroup);
  Fill(list, {"A", "B"});
  // X takes index 1 and pushes B on; the blank row then takes 0 and pushes all three on, which
  // puts X at 2. A null target means the end of the list.
  list.InsertEx(list.Item("1"), "X", "엑스");
  list.InsertBlank(list.Item("0"), "구분");
  list.InsertEx(nullptr, "Y", "와이");
  EXPECT_THAT(Rows(list), ElementsAre("-", "A", "X", "B", "Y"));
  EXPECT_EQ(list.Item("2")->Data().Memo, "엑스");
  EXPECT_EQ(list.Item("0")->Data().BlankText, "구분");
  // Four of the five rows are stocks, since the blank one does not count. The next new row still
  // gets index 5, which follows the count of rows and not of stocks.
  EXPECT_EQ(list.StockCount(), 4);
  EXPECT_EQ(list.NewStockData("Z").Idx, 5);
}

TEST(WatchStockItemsTest, AFullListTakesNoMoreRows) {
  TWatchStockItems list(kGroup);
  for (int i = 0; i < kMaxWatchStockRows; ++i) {
    EXPECT_TRUE(list.CanInsert());
    list.InsertEx(nullptr, "S" + std::to_string(i), "");
  }
  EXPECT_FALSE(list.CanInsert());
  ListMessages messages(list);
  // The insertion into a full list is dropped without a message, and it does not push the last row
  // out either.
  list.InsertEx(Row(0, "X"));
  EXPECT_EQ(list.Count(), kMaxWatchStockRows);
  EXPECT_EQ(list.Item("0")->Data().StockCode, "S0");
  EXPECT_THAT(messages.events, IsEmpty());
}

TEST(WatchStockItemsTest, RemovalsRenumberTheRest) {
  TWatchStockItems list(kGroup);
  Fill(list, {"A", "B", "C"});
  TWatchStockData byIndex;
  // Only the index selects the row, so a code that fits no row does not prevent the removal.
  byIndex.Idx = 0;
  byIndex.StockCode = "not compared";
  list.RemoveEx(byIndex);
  EXPECT_THAT(Rows(list), ElementsAre("B", "C"));
  // The rows behind the removed one move down by one, so the highest key has to disappear or C
  // would be listed twice.
  EXPECT_FALSE(list.Exists("2"));

  Fill(list, {"A", "X", "-", "B", "X"});
  // X stands at 1 and at 4. Both go in one call although the first removal shifts the second, and
  // the blank row between them stays.
  list.RemoveAllStock("X");
  EXPECT_THAT(Rows(list), ElementsAre("A", "-", "B"));
  EXPECT_EQ(list.StockCount(), 2);
}

TEST(WatchStockItemsTest, ReplacementKeepsTheNumbering) {
  TWatchStockItems list(kGroup);
  Fill(list, {"A", "B"});
  ListMessages messages(list);
  // The row already holds this stock, so nothing is announced, even though the memo differs.
  list.ReplaceEx(list.Item("1"), "B", "same stock");
  EXPECT_THAT(messages.events, IsEmpty());
  // A different stock is announced as a removal and an addition under the same key, not as an
  // update, and the other rows keep their indexes.
  list.ReplaceEx(list.Item("1"), "X", "엑스");
  EXPECT_THAT(Rows(list), ElementsAre("A", "X"));
  EXPECT_THAT(messages.events, ElementsAre("remove:1", "add:1"));
  list.ReplaceEx(7, "Y", "");
  EXPECT_TRUE(list.Exists("7")) << "a new index is added, not renumbered";
}

TEST(WatchStockItemsTest, MoveRunsOnALaterTurnAndAnnouncesTheNewPlace) {
  tavu_testing::VirtualLoop loop;
  TWatchStockItems list(kGroup);
  Fill(list, {"A", "B", "C", "D", "E"});
  std::vector<int> moved;
  auto& manager = platform::TMessageManager::DefaultManager();
  const auto subscription = manager.Subscribe<TMsgWatchStockAfterMove>(
      [&](const void*, const TMsgWatchStockAfterMove& m) {
        EXPECT_EQ(m.DataId, kGroup);
        moved.push_back(m.Idx);
      });

  list.MoveEx(1, 3);
  list.MoveEx(42, 0);  // no such row
  EXPECT_THAT(Rows(list), ElementsAre("A", "B", "C", "D", "E")) << "nothing before the loop runs";
  loop.RunPending();
  // The target is the index the row has afterwards: taken out of 1, B is put in so that it ends at
  // 3. The move of the missing row 42 changes and announces nothing.
  EXPECT_THAT(Rows(list), ElementsAre("A", "C", "D", "B", "E"));
  EXPECT_THAT(moved, ElementsAre(3));

  list.MoveEx(0, 99);  // A to the end
  // Indexes are read when the move runs. After A has gone to the end the list is C, D, B, E, A, so
  // 3 means E.
  list.MoveEx(3, -1);  // then E to the front
  loop.RunPending();
  EXPECT_THAT(Rows(list), ElementsAre("E", "C", "D", "B", "A"));
  // The message carries the target as it was asked for, 99 or -1, and not the index the row really
  // got.
  EXPECT_THAT(moved, ElementsAre(3, 99, -1));
  // The handler refers to a local vector, so the subscription must not outlive this function.
  manager.Unsubscribe<TMsgWatchStockAfterMove>(subscription);
}

TEST(WatchStockItemsTest, AMoveQueuedForAListThatIsGoneDoesNothing) {
  tavu_testing::VirtualLoop loop;
  // Held in an optional so that the list can be destroyed while its move is still waiting in the
  // loop.
  std::optional<TWatchStockItems> list(std::in_place, kGroup);
  Fill(*list, {"A", "B"});
  list->MoveEx(0, 1);
  list.reset();
  std::vector<int> moved;
  auto& manager = platform::TMessageManager::DefaultManager();
  const auto subscription = manager.Subscribe<TMsgWatchStockAfterMove>(
      [&](const void*, const TMsgWatchStockAfterMove& m) { moved.push_back(m.Idx); });
  // The queued move runs and stops at once: no freed list is touched, nothing is announced.
  EXPECT_EQ(loop.Loop().ProcessDue(), 1u);
  EXPECT_THAT(moved, IsEmpty());
  manager.Unsubscribe<TMsgWatchStockAfterMove>(subscription);
}

TEST(WatchStockItemsTest, RebuildIdxClosesGapsInOrder) {
  TWatchStockItems list(kGroup);
  list.FromJA(JA(R"([[7,"C",0,"",0,0,""],[2,"A",0,"",0,0,""],[4,"-",0,"",0,1,"x"]])"));
  // The new numbers follow the old indexes, not the order in the array: 2, 4 and 7 become 0, 1 and
  // 2.
  list.RebuildIdx();
  std::vector<std::string> inListOrder;
  for (const auto& item : list.ToArray()) {
    inListOrder.push_back(std::to_string(item->Data().Idx) + item->Data().StockCode);
  }
  EXPECT_THAT(inListOrder, ElementsAre("0A", "1-", "2C"));
}

TEST(WatchStockItemsTest, CoreHoldsThreeGroupsByDataId) {
  TWatchStockItemsCore core;
  EXPECT_EQ(TWatchStockItemsCore::GetDataId(2), 5102);
  ASSERT_NE(core.ItemsByNo(1), nullptr);
  EXPECT_EQ(core.ItemsByNo(1)->DataId(), 5101);
  EXPECT_EQ(core.ItemsByNo(3), nullptr);
  EXPECT_EQ(core.Items(5099), nullptr);
  // Starts as a valid pointer, so that the null afterwards proves the callback was really called.
  TWatchStockItems* seen = core.ItemsByNo(0);
  core.Items(5103, [&](TWatchStockItems* items) { seen = items; });
  EXPECT_EQ(seen, nullptr) << "the callback gets a null group for another DataId";

  Fill(*core.Items(5102), {"A", "X"});
  EXPECT_TRUE(core.ExistsStock("X"));
  // Blank rows are not stocks, and the search does not look at how the test writes them.
  EXPECT_FALSE(core.ExistsStock("-"));
  std::vector<int> visited;
  core.Iterate([&](TWatchStockItems& items, bool& stop) {
    visited.push_back(items.DataId());
    // The stop flag is obeyed after the visit that sets it, so 5101 is still seen and 5102 is not.
    stop = items.DataId() == 5101;
  });
  EXPECT_THAT(visited, ElementsAre(5100, 5101));

  // Set to false first, because Clear has to restore the flag along with emptying the rows and the
  // count.
  core.Items(5102)->SetIsFirstTime(false);
  core.Clear();
  EXPECT_EQ(core.Items(5102)->Count(), 0);
  EXPECT_EQ(core.Items(5102)->StockCount(), 0);
  EXPECT_TRUE(core.Items(5102)->IsFirstTime());
}

TEST(WatchStockItemsTest, StockCountFollowsAlsoSilentLoads) {
  TWatchStockItems list(kGroup);
  // With events off no row is announced, so the count must not depend on receiving those messages.
  list.SetDisableEvent(true);
  Fill(list, {"A", "-", "B"});
  list.SetDisableEvent(false);
  EXPECT_EQ(list.StockCount(), 2);
}

using foundation_test::LogLines;

std::string Bytes(const std::filesystem::path& file) {
  std::string bytes;
  EXPECT_TRUE(platform::ReadFileBytes(file, bytes)) << file;
  return bytes;
}

// A group whose file the user cannot read loads nothing, and its saves must not put the empty
// group in place of the rows the file holds.
TEST(WatchStockItemsTest, UnreadableFileIsKeptAndNeverSavedOver) {
  tavu_testing::TempProgramFolder folder;
  auto dialogs = std::make_shared<platform::HeadlessDialogs>();
  platform::SetDialogs(dialogs);
  const std::filesystem::path file = folder.Path() / "data" / "5100.json";
  ASSERT_TRUE(platform::ForceDirectories(file.parent_path()));
  const std::string rows = R"([[0,"A",0,"memo A",0,0,""],[1,"B",0,"memo B",0,0,""]])";
  ASSERT_TRUE(platform::WriteTextFile(file, rows));
  ASSERT_TRUE(tavu_testing::MakeUnreadable(file));
  LogLines log;
  {
    // Loading and saving happen inside this scope, where the file's permissions apply. Bytes reads
    // the same file back after the scope has ended.
    tavu_testing::NoFileOverride asUser;
    ASSERT_TRUE(asUser.Active());
    TWatchStockItems list(kGroup);
    list.Load();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.FileKept());
    // The new row gives the group something to save, so the three refusals below come from the
    // kept file and not from an unchanged list.
    list.InsertEx(Row(0, "C"));
    EXPECT_FALSE(list.CheckSave(true));
    EXPECT_FALSE(list.CheckSave(false));
    EXPECT_FALSE(list.Save(false));
  }
  EXPECT_EQ(Bytes(file), rows);
  // The backup is ruled out too: a refused save must stop before it touches any file beside the
  // original.
  EXPECT_FALSE(platform::FileExists(folder.Path() / "data" / "5100.backup"));
  // One load and three refused saves lie behind these counts, yet each line is logged once and the
  // user sees a single dialog.
  EXPECT_EQ(log.Count("cannot be read (Permission denied)"), 1);
  EXPECT_EQ(log.Count("could not be read at load"), 1);
  EXPECT_EQ(dialogs->Messages().size(), 1u);
  platform::SetDialogs(nullptr);
}

TEST(WatchStockItemsTest, FolderInTheFilesPlaceIsLogged) {
  tavu_testing::TempProgramFolder folder;
  const std::filesystem::path file = folder.Path() / "data" / "5100.json";
  // Creates a folder under the name of the data file itself.
  ASSERT_TRUE(platform::ForceDirectories(file));
  LogLines log;
  TWatchStockItems list(kGroup);
  list.Load();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(log.Count("5100.json is a folder; nothing loaded"), 1);
  list.InsertEx(Row(0, "C"));
  EXPECT_FALSE(list.CheckSave(true));
  EXPECT_EQ(log.Count("a folder is in its place"), 2) << "the untagged and the Exception log";
  // The failed save must not have removed the folder to make room for its file.
  EXPECT_TRUE(platform::DirectoryExists(file));
}

}  // namespace
