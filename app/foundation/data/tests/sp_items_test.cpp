/*
 * Checks the list of SP items: storing, replacing from a JSON array, removal, saving, loading, and
 * feeding an item into the daily series. The fixture writes the list's callback and its messages
 * into one vector, so a test can compare their exact order relative to each other. Tests usually
 * act through List(), which installs the recording callback, then call TakeEvents() to read and
 * empty that vector. Setup steps drain it too, so that a later expectation covers just the step it
 * follows.
 */
#include "app/foundation/data/sp_items.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/foundation/app_messages.h"
#include "app/foundation/data/daily_series_lists.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/tests/stock_master_test_support.h"
#include "platform/files.h"

namespace {

using Data::Types::TSPData;
using stock_master_test::FullElement;
using stock_master_test::JA;
using stock_master_test::Recorder;
using stock_master_test::StockSpec;
using stock_master_test::Today;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Sets just the code, the date and two figures; the rest keeps what TSPData starts with. Two calls
// with equal arguments on the same test day therefore give equal data, which the "announces
// nothing" checks depend on.
TSPData Flows(const std::string& code, double foreigners, double institutions = 0) {
  TSPData data;
  data.S = code;
  data.T = Today();
  data.F = foreigners;
  data.K = institutions;
  return data;
}

// The full form of Flows(code, foreigners).
std::string FullForm(const std::string& code, double foreigners) {
  return Flows(code, foreigners).ToJson();
}

// "add:CODE", "update:CODE", "remove:CODE" of the list's callback ("cb:") and its message
// ("msg:"), and "begin"/"end", in the order they came.
class SPItemsTest : public stock_master_test::StockMasterTest {
 protected:
  // The handlers capture this, so each subscription must end before the fixture is gone. The ids
  // are kept by position, and the destructor must pair each one with the message type it was
  // subscribed for.
  SPItemsTest() {
    auto& m = platform::TMessageManager::DefaultManager();
    ids_[0] =
        m.Subscribe<TMsgSPItemChange>([this](const void* sender, const TMsgSPItemChange& msg) {
          EXPECT_EQ(sender, &SPItems());
          events_.push_back("msg:" + Name(msg.ChangeType) + ":" + msg.SPItem->StockCode());
        });
    ids_[1] = m.Subscribe<TMsgSPItemsBeginUpdate>(
        [this](const void*, const TMsgSPItemsBeginUpdate&) { events_.push_back("begin"); });
    ids_[2] = m.Subscribe<TMsgSPItemsEndUpdate>(
        [this](const void*, const TMsgSPItemsEndUpdate&) { events_.push_back("end"); });
  }
  ~SPItemsTest() override {
    auto& m = platform::TMessageManager::DefaultManager();
    m.Unsubscribe<TMsgSPItemChange>(ids_[0]);
    m.Unsubscribe<TMsgSPItemsBeginUpdate>(ids_[1]);
    m.Unsubscribe<TMsgSPItemsEndUpdate>(ids_[2]);
  }

  // Uses the enum value as an index, so the enumerators must stay 0, 1, 2 in the order add,
  // update, remove. A further change type needs a name here, or the lookup runs past the array.
  static std::string Name(TItemChangeType type) {
    static const char* const kNames[] = {"add", "update", "remove"};
    return kNames[static_cast<int>(type)];
  }
  // The list with its callback recorded too.
  TSPItems& List() {
    // Messages are recorded from construction on, but "cb:" entries appear only after a test has
    // called this.
    TSPItems& list = SPItems();
    list.SetOnItemChange([this](TItemChangeType type, const TSPItemPtr& item) {
      events_.push_back("cb:" + Name(type) + ":" + item->StockCode());
    });
    return list;
  }
  // Returns void because ASSERT_TRUE leaves the function with a plain return.
  void LoadMaster() {
    TJsonArray master = TJsonArray::array();
    master.push_back(FullElement({.code = "005930", .name = "삼성전자", .close = 1010}));
    master.push_back(FullElement({.code = "000660", .name = "SK하이닉스", .close = 990}));
    ASSERT_TRUE(StockItems().FromJA(master));
  }
  // Leaves events_ empty, so the next call returns only what came after this one.
  std::vector<std::string> TakeEvents() { return std::exchange(events_, {}); }

  std::vector<std::string> events_;
  platform::TMessageManager::SubscriptionId ids_[3] = {};
};

TEST_F(SPItemsTest, FileLiesInTheProgramsDataFolder) {
  EXPECT_EQ(SPItems().FileName(), folder_.Path() / "data/sp.json");
}

TEST_F(SPItemsTest, StoringAnnouncesAdditionsAndRealChangesCallbackFirst) {
  LoadMaster();
  TSPItems& list = List();
  const TSPItemPtr item = list.AddOrUpdate(Flows("005930", 100));
  EXPECT_THAT(TakeEvents(), ElementsAre("cb:add:005930", "msg:add:005930"));
  EXPECT_TRUE(list.IsChanged());
  // The item is linked to the master's own stock object, yet its StockName() stays empty although
  // the master has a name. A code the master lacks is still stored, with a null stock.
  EXPECT_EQ(item->StockItem(), StockItems().Find("005930"));
  EXPECT_EQ(item->StockName(), "");
  EXPECT_EQ(list.AddOrUpdate(Flows("999999", 1))->StockItem(), nullptr);
  TakeEvents();

  // The same figures again stamp the item but announce nothing.
  ASSERT_TRUE(list.Save());
  // The clock must move before the second store, otherwise the old time stamp would also equal
  // Now(). The save just before resets IsChanged(), so a false value afterwards shows that equal
  // figures do not set it.
  clock_.AdvanceMs(1000);
  EXPECT_EQ(list.AddOrUpdate(Flows("005930", 100)), item);
  EXPECT_THAT(TakeEvents(), IsEmpty());
  EXPECT_FALSE(list.IsChanged());
  EXPECT_EQ(item->TimeStamp(), platform::Now());

  // The figure goes from 100 to 150 inside the existing item; the same pointer comes back, so
  // holders of the item see the new data.
  EXPECT_EQ(list.AddOrUpdate(Flows("005930", 150)), item);
  EXPECT_THAT(TakeEvents(), ElementsAre("cb:update:005930", "msg:update:005930"));
  EXPECT_EQ(item->Data().F, 150);
  EXPECT_TRUE(list.IsChanged());
}

// Add, change, remove and a second add leave one item, 000660. None of the four steps is recorded
// as a change, so a plain Save() would have nothing to write.
TEST_F(SPItemsTest, DisabledEventsStoreSilentlyAndLeaveIsChanged) {
  TSPItems& list = List();
  list.SetDisableEvent(true);
  list.AddOrUpdate(Flows("005930", 100));
  list.AddOrUpdate(Flows("005930", 200));
  list.Remove(std::string("005930"));
  list.AddOrUpdate(Flows("000660", 1));
  EXPECT_THAT(TakeEvents(), IsEmpty());
  EXPECT_FALSE(list.IsChanged());
  EXPECT_EQ(list.Count(), 1);
}

TEST_F(SPItemsTest, WholeListReplacementSweepsWhatItLacks) {
  TSPItems& list = List();
  list.AddOrUpdate(Flows("005930", 100));
  list.AddOrUpdate(Flows("000660", 100));
  TakeEvents();
  bool batchSeen = false;
  // Samples IsBatch() while a message is being delivered, because after FromJA() returns it is
  // false again. The handler refers to local variables, so it is unsubscribed within the test.
  const auto id = platform::TMessageManager::DefaultManager().Subscribe<TMsgSPItemChange>(
      [&](const void*, const TMsgSPItemChange&) { batchSeen = list.IsBatch(); });

  ASSERT_TRUE(
      list.FromJA(JA(("[" + FullForm("005930", 120) + "," + FullForm("035720", 5) + "]").c_str())));
  platform::TMessageManager::DefaultManager().Unsubscribe<TMsgSPItemChange>(id);
  // 005930 is in both lists and is updated, 035720 is new, and 000660 is missing from the array.
  // The removal comes last, after the whole array has been read, and all of it lies between
  // "begin" and "end".
  EXPECT_THAT(TakeEvents(),
              ElementsAre("begin", "cb:update:005930", "msg:update:005930", "cb:add:035720",
                          "msg:add:035720", "cb:remove:000660", "msg:remove:000660", "end"));
  EXPECT_TRUE(batchSeen);
  EXPECT_FALSE(list.IsBatch());
  EXPECT_TRUE(list.IsLoaded());
  EXPECT_EQ(list.ToJson(), "[" + FullForm("005930", 120) + "," + FullForm("035720", 5) + "]");

  // An empty array empties the list and still counts as loaded.
  ASSERT_TRUE(list.FromJA(JA("[]")));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(list.IsLoaded());
}

TEST_F(SPItemsTest, UnreadableElementKeepsTheListAndStillEndsTheBatch) {
  TSPItems& list = List();
  list.AddOrUpdate(Flows("005930", 100));
  list.AddOrUpdate(Flows("000660", 100));
  TakeEvents();
  // The first case has a good element before the bad one, so events may lie between "begin" and
  // "end"; only the two ends are compared. The sweep must not run after a failure, or 000660 would
  // be dropped merely because reading stopped early.
  const struct {
    const char* what;
    std::string ja;
  } kCases[] = {
      {"an element that is no array", "[" + FullForm("005930", 120) + ",5]"},
      {"an element of the wrong kinds", R"([["005930",[],0,1,2,3,4]])"},
      {"an object", R"({"a":1})"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(list.FromJA(JA(c.ja.c_str())));
    const std::vector<std::string> events = TakeEvents();
    // Must stop the test on an empty vector, since front() and back() are undefined there.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "begin");
    EXPECT_EQ(events.back(), "end");
    EXPECT_EQ(list.Count(), 2) << "nothing swept";
    EXPECT_FALSE(list.IsLoaded());
    EXPECT_FALSE(list.IsBatch());
  }
  EXPECT_THAT(Logs("Exception"),
              ElementsAre(HasSubstr("TSPItems.FromJA|"), HasSubstr("TSPItems.FromJA|"),
                          HasSubstr("TSPItems.FromJA|")));
}

TEST_F(SPItemsTest, StockRemovedFromTheMasterLeavesTheList) {
  LoadMaster();
  TSPItems& list = List();
  list.AddOrUpdate(Flows("005930", 100));
  list.AddOrUpdate(Flows("000660", 100));
  TakeEvents();
  // Only the master is touched here; the list reacts by itself and announces the removal like one
  // of its own.
  StockItems().Remove(std::string("005930"));
  EXPECT_EQ(list.Item("005930"), nullptr);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_THAT(TakeEvents(), ElementsAre("cb:remove:005930", "msg:remove:005930"));
}

TEST_F(SPItemsTest, SecondItemOfOneCodeIsRefused) {
  TSPItems& list = List();
  const TSPItemPtr first = list.AddOrUpdate(Flows("005930", 100));
  auto second = std::make_shared<TSPItem>();
  second->SetData(Flows("005930", 7));
  EXPECT_FALSE(list.Add(second));
  EXPECT_FALSE(list.Add(nullptr));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Item("005930"), first);
  // Removal by pointer goes by identity, not by code: second also carries 005930, but first stays
  // in the list.
  list.Remove(second);  // not the list's item
  EXPECT_EQ(list.Count(), 1);
}

TEST_F(SPItemsTest, ClearAnnouncesEveryRemovalInListOrder) {
  TSPItems& list = List();
  list.AddOrUpdate(Flows("005930", 100));
  list.AddOrUpdate(Flows("000660", 100));
  TakeEvents();
  list.Clear();
  // The exact match also shows that Clear() sends no "begin" or "end", unlike a whole-list
  // replacement.
  EXPECT_THAT(TakeEvents(), ElementsAre("cb:remove:005930", "msg:remove:005930", "cb:remove:000660",
                                        "msg:remove:000660"));
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(SPItemsTest, SingleItemFormsReadAndWrite) {
  TSPItems& list = List();
  // The single-item form is an array around one element. Reading it stores the item in the list;
  // an empty array, null or a non-array element gives nullptr and leaves the count at 1.
  const TSPItemPtr item = list.ItemFromJA(JA(("[" + FullForm("005930", 100) + "]").c_str()));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(list.Item("005930"), item);
  EXPECT_EQ(list.ItemToJson(item), "[" + FullForm("005930", 100) + "]");
  EXPECT_EQ(list.ItemToJson(nullptr), "[]");
  EXPECT_EQ(list.ItemFromJA(JA("[]")), nullptr);
  EXPECT_EQ(list.ItemFromJA(JA("null")), nullptr);
  EXPECT_EQ(list.ItemFromJA(JA("[5]")), nullptr);
  EXPECT_EQ(list.Count(), 1);
}

TEST_F(SPItemsTest, SavesKeepTheFirstBackup) {
  WriteFile("data/sp.json", "old");
  TSPItems& list = List();
  EXPECT_FALSE(list.Save()) << "nothing changed";
  EXPECT_EQ(ReadFile(folder_.Path() / "data/sp.json"), "old");

  list.AddOrUpdate(Flows("005930", 100));
  ASSERT_TRUE(list.Save());
  EXPECT_FALSE(list.IsChanged());
  EXPECT_EQ(ReadFile(folder_.Path() / "data/sp.backup"), "old");
  EXPECT_EQ(ReadFile(folder_.Path() / "data/sp.json"), "[" + FullForm("005930", 100) + "]");

  // The second save must not replace the backup: it still holds "old", not the version with 100
  // that the first save wrote.
  list.AddOrUpdate(Flows("005930", 200));
  ASSERT_TRUE(list.Save());
  EXPECT_EQ(ReadFile(folder_.Path() / "data/sp.backup"), "old");
  EXPECT_EQ(ReadFile(folder_.Path() / "data/sp.json"), "[" + FullForm("005930", 200) + "]");

  // CheckSave(true) writes an unchanged list too.
  ASSERT_TRUE(platform::DeleteFile(folder_.Path() / "data/sp.json"));
  EXPECT_TRUE(list.CheckSave(true));
  EXPECT_EQ(ReadFile(folder_.Path() / "data/sp.json"), "[" + FullForm("005930", 200) + "]");
}

TEST_F(SPItemsTest, SaveIntoABlockedFolderWritesNothing) {
  BlockFolder("data");
  TSPItems& list = List();
  list.AddOrUpdate(Flows("005930", 100));
  // A failed save keeps IsChanged() set, so the data still count as unsaved and a later save can
  // try again.
  EXPECT_FALSE(list.Save());
  EXPECT_TRUE(list.IsChanged());
}

TEST_F(SPItemsTest, LoadReadsTheFileWithoutItemAnnouncements) {
  WriteFile("data/sp.json", "[" + FullForm("005930", 100) + "," + FullForm("000660", 3) + "]");
  TSPItems& list = List();
  list.Load();
  // Loading silences the per-item events but not the batch messages. It still leaves IsChanged()
  // true, and switches events back on at the end.
  EXPECT_THAT(TakeEvents(), ElementsAre("begin", "end"));
  EXPECT_EQ(list.Count(), 2);
  EXPECT_TRUE(list.IsLoaded());
  EXPECT_TRUE(list.IsChanged());
  EXPECT_FALSE(list.DisableEvent());

  // The array is cut off, so parsing fails. The failure is logged, the two items from the first
  // load stay, and events must be enabled again on this path too.
  WriteFile("data/sp.json", "[[\"005930\"");
  list.Load();
  EXPECT_THAT(Logs("Exception"), ElementsAre(HasSubstr("TSPItems.Load|")));
  EXPECT_FALSE(list.DisableEvent());
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(SPItemsTest, DailySeriesMergesTheFlowsOfAnItem) {
  Data::Items::TDailySPItems& daily = Data::Items::DailySPItems();
  ASSERT_TRUE(
      daily.ProcessItemChange(TItemChangeType::icAdd, JA(R"(["005930",[[46027,1,2,3,4]]])"), ""));
  const TSPItemPtr item = SPItems().AddOrUpdate(Flows("005930", 100));
  const auto dailyItem = daily.AddOrUpdateFromSPData(item);
  ASSERT_EQ(dailyItem, daily.Item("005930"));
  // The front entry of the series now carries 100 from the SP item; a null item gives null.
  EXPECT_EQ(dailyItem->Data().FSPArray.front().F, 100);
  EXPECT_EQ(daily.AddOrUpdateFromSPData(TSPItemPtr()), nullptr);
}

}  // namespace
