/*
 * Exercises the keyed item collection through small test records: changes pushed as JSON arrays,
 * replacement of the whole list, loading and saving, iteration and size limits. A test list's own
 * callback and the message recorder append to the same event vector, so one sequence shows what
 * was announced and in which order. Many tests fill a list first, attach the recorder and then
 * clear that vector, which leaves only the events of the step under test. The lists work in a
 * temporary program folder owned by the fixture, where their default file also lies.
 */
#include "app/foundation/data/custom_items.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/foundation/data/json_convert.h"
#include "app/foundation/my_log.h"
#include "app/foundation/data/tests/records_test_support.h"
#include "platform/files.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Serves two purposes: the recorder filters whole-list messages by it, and the default file name
// is built from it. The literals "9001.json", "9001.backup" and "9001.broken" below have to change
// together with this number.
constexpr int kTestDataId = 9001;

// A record of three fields: [Code, Name, Price].
struct TTestRec {
  std::string Code;
  std::string Name;
  int Price = 0;
};

struct TTestTraits {
  static std::string Key(const TTestRec& rec) { return rec.Code; }
  static void ToJA(const TTestRec& rec, TJsonArray& ja) {
    ja.push_back(rec.Code);
    ja.push_back(rec.Name);
    ja.push_back(rec.Price);
  }
  static TTestRec FromJA(const TJsonArray& ja) {
    TTestRec rec;
    // An array of fewer than three elements reads as an empty record with the key "" instead of
    // failing. The malformed samples such as ["K1","A",{}] have three elements, so they pass this
    // check and are refused only by the conversions after it.
    if (ja.size() < 3) return rec;
    rec.Code = JsonToText(ja[0]);
    rec.Name = JsonToText(ja[1]);
    rec.Price = JsonToInt(ja[2]);
    return rec;
  }
  // Leaves Code out because it is the key: a record with another code is another item, not a
  // changed one. Only a difference in Name or Price can therefore turn a repeated key into an
  // announced update.
  static bool IsSame(const TTestRec& a, const TTestRec& b) {
    return a.Name == b.Name && a.Price == b.Price;
  }
};

using TTestItemsBase = TCustomItemsWithMsg<TTestRec, TTestTraits>;

// Records what a listener sees: "add:K1" for a message, "cb:add:K1" for the list's callback,
// "begin", "loaded", "end" for the whole-list messages. With withLock, item announcements get
// ":locked" when the collection's lock is held at that moment.
class TTestItems final : public TTestItemsBase {
 public:
  // The base is constructed before `events`, so the callback may only be stored at this point.
  // Running it during the base constructor would write to a vector that does not exist yet.
  explicit TTestItems(int maxItemCount = kNoItemLimit)
      : TTestItemsBase(kTestDataId, "TestItems", maxItemCount,
                       [this](TItemChangeType type, const ItemPtr& item) {
                         events.push_back("cb:" + Describe(type, ItemKey(item)));
                       }) {}
  // The callback writes `events`: empty the list while the member still exists.
  ~TTestItems() override { DestroyItems(); }

  // Uses the numeric value of the type as index, so kNames must follow the order of the
  // enumerators, starting at 0. The value must be one of the three; the test that pushes type 7
  // expects no event and so never gets here.
  static std::string Describe(TItemChangeType type, const std::string& key) {
    static const char* const kNames[] = {"add", "update", "remove"};
    return std::string(kNames[static_cast<int>(type)]) + ":" + key;
  }

  // Whether another thread would have to wait for the lock now.
  bool LockHeld() const {
    bool acquired = false;
    // The attempt is made on a second thread because the calling thread may be the one holding the
    // lock. An owner trying again would succeed on a recursive mutex and is not allowed to try on
    // a plain one, so neither would give an answer.
    std::thread probe([&] {
      acquired = FLock.try_lock();
      if (acquired) FLock.unlock();
    });
    // Joining first makes the write to `acquired` visible here and guarantees that the probe has
    // given the lock back before the caller goes on.
    probe.join();
    return !acquired;
  }

  std::vector<std::string> events;
};

// Subscribes to the process-wide message manager and writes into the list it was given by
// reference. Item changes are matched by sender, whole-list messages by data id. Declare it after
// its list, so that it is destroyed first and the list's final removals no longer reach it.
class MessageRecorder {
 public:
  MessageRecorder(TTestItems& list, bool withCallbacks = true, bool withLock = false)
      : list_(list), withCallbacks_(withCallbacks) {
    auto& manager = platform::TMessageManager::DefaultManager();
    change_ = manager.Subscribe<TMsgCustomItemChange>(
        [this, withLock](const void* sender, const TMsgCustomItemChange& m) {
          // Both sides are compared as untyped pointers, so the list is first converted to the
          // base class the sender is expected to pass. A pointer to the derived object could hold
          // a different address. Changes of other lists are dropped here.
          if (sender != static_cast<const TCustomItemsBase*>(&list_)) return;
          std::string text = TTestItems::Describe(m.ChangeType, m.ItemId);
          // The probe has to run inside the handler, since the state of the lock matters at the
          // moment of the announcement and not after the call has returned.
          if (withLock && list_.LockHeld()) text += ":locked";
          list_.events.push_back(text);
          // Overwritten by each change. After an addition that pushes out an old item, this holds
          // the array of the removed item, because the removal is announced last.
          lastJA = m.ItemJA;
        });
    begin_ = manager.Subscribe<TMsgCustomItemsBeginUpdate>(
        [this](const void*, const TMsgCustomItemsBeginUpdate& m) { Whole("begin", m.Value()); });
    loaded_ = manager.Subscribe<TMsgCustomItemsLoaded>(
        [this](const void*, const TMsgCustomItemsLoaded& m) { Whole("loaded", m.Value()); });
    end_ = manager.Subscribe<TMsgCustomItemsEndUpdate>(
        [this](const void*, const TMsgCustomItemsEndUpdate& m) { Whole("end", m.Value()); });
  }
  // The handlers capture `this`, so all four subscriptions must end before the object goes;
  // otherwise the manager would call into a destroyed recorder.
  ~MessageRecorder() {
    auto& manager = platform::TMessageManager::DefaultManager();
    manager.Unsubscribe<TMsgCustomItemChange>(change_);
    manager.Unsubscribe<TMsgCustomItemsBeginUpdate>(begin_);
    manager.Unsubscribe<TMsgCustomItemsLoaded>(loaded_);
    manager.Unsubscribe<TMsgCustomItemsEndUpdate>(end_);
  }

  // The events without the list's own callbacks.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& e : list_.events) {
      // With position 0, rfind can match only at the very start, which makes this a prefix test:
      // "cb:add:K1" is dropped and "add:K1" is kept.
      if (e.rfind("cb:", 0) != 0) out.push_back(e);
    }
    return out;
  }

  TJsonArray lastJA;

 private:
  // No sender is checked here, so a second list with the same data id would be recorded as well.
  void Whole(const char* name, int dataId) {
    if (dataId == kTestDataId) list_.events.push_back(name);
  }

  TTestItems& list_;
  bool withCallbacks_;
  platform::TMessageManager::SubscriptionId change_, begin_, loaded_, end_;
};

using records_test::JA;

// Takes the codes from the stored records in list order, so comparisons with ElementsAre check the
// order of the items as well as their presence.
std::vector<std::string> Keys(const TTestItems& list) {
  std::vector<std::string> keys;
  for (const auto& item : list.ToArray()) keys.push_back(item->Data().Code);
  return keys;
}

void Put(TTestItems& list, const std::string& code, const std::string& name, int price) {
  list.AddOrUpdate(TTestRec{code, name, price});
}

// The result of the read is not passed on. A caller notices a failed read only through the text it
// compares.
std::string ReadFile(const fs::path& file) {
  std::string text;
  platform::ReadFileBytes(file, text);
  return text;
}

// The folder is a member, so it is created before each test body and outlives the lists declared
// inside that body, including whatever they do on destruction.
class CustomItemsTest : public ::testing::Test {
 protected:
  tavu_testing::TempProgramFolder folder_;
};

// Additions and updates are both decided by the key inside the array: an unknown key adds, a known
// one updates, whichever type was sent. A removal looks only at the id passed beside the array.
TEST_F(CustomItemsTest, PushedChangeFollowsTheRecordKeyAndRemovalTheSentId) {
  struct Case {
    const char* name;
    TItemChangeType type;
    const char* ja;
    const char* itemId;
    bool applied;
    std::vector<std::string> events;
    std::vector<std::string> keys;
  };
  using enum TItemChangeType;
  // Each case starts from one item, K1 with price 100. Sending price 100 again is accepted but
  // silent, while 200 gives an update, with the message ahead of the callback. Removing "K9" with
  // K1's array returns true and leaves K1 in place. An unreadable array and an unknown type return
  // false.
  const Case kCases[] = {
      {"update of unknown key adds",
       icUpdate,
       R"(["K2","B",1])",
       "K2",
       true,
       {"add:K2", "cb:add:K2"},
       {"K1", "K2"}},
      {"add of known key, same data", icAdd, R"(["K1","A",100])", "K1", true, {}, {"K1"}},
      {"add of known key, new data",
       icAdd,
       R"(["K1","A",200])",
       "K1",
       true,
       {"update:K1", "cb:update:K1"},
       {"K1"}},
      {"remove by the id as sent", icRemove, "[]", "K1", true, {"remove:K1", "cb:remove:K1"}, {}},
      {"remove ignores the array's key", icRemove, R"(["K1","A",100])", "K9", true, {}, {"K1"}},
      {"unreadable array changes nothing", icUpdate, R"(["K1","A",{}])", "K1", false, {}, {"K1"}},
      {"unknown change type",
       static_cast<TItemChangeType>(7),
       R"(["K3","C",1])",
       "K3",
       false,
       {},
       {"K1"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TTestItems list;
    Put(list, "K1", "A", 100);
    MessageRecorder recorder(list);
    // The Put above ran before the recorder existed, but the list's callback has already written
    // "cb:add:K1"; without this line it would show up in every case.
    list.events.clear();
    EXPECT_EQ(list.ProcessItemChange(c.type, JA(c.ja), c.itemId), c.applied);
    EXPECT_THAT(list.events, ElementsAreArray(c.events));
    EXPECT_THAT(Keys(list), ElementsAreArray(c.keys));
  }
}

TEST_F(CustomItemsTest, ChangeMessageCarriesTheItemArray) {
  TTestItems list;
  MessageRecorder recorder(list);
  list.ProcessItemChange(TItemChangeType::icAdd, JA(R"(["K1","이름",7])"), "K1");
  EXPECT_EQ(recorder.lastJA, JA(R"(["K1","이름",7])"));
  EXPECT_EQ(TTestItems::ItemToJA(TTestRec{"K1", "이름", 7}), recorder.lastJA);
  EXPECT_EQ(TTestItems::ItemToJson(TTestRec{"K1", "이름", 7}), R"(["K1","이름",7])");
  list.Remove("K1");
  EXPECT_EQ(recorder.lastJA, JA(R"(["K1","이름",7])")) << "a removal carries the removed data";
}

// With a limit of 3, the fourth item is first added and announced, and only then is K1, the one
// added earliest, removed. A listener must therefore expect to hear of the new item before the old
// one goes.
TEST_F(CustomItemsTest, AdditionBeyondMaxCountRemovesTheOldestAfterAnnouncingTheAddition) {
  TTestItems list(3);
  Put(list, "K1", "A", 1);
  Put(list, "K2", "B", 2);
  Put(list, "K3", "C", 3);
  MessageRecorder recorder(list);
  list.events.clear();
  Put(list, "K4", "D", 4);
  EXPECT_THAT(recorder.Messages(), ElementsAre("add:K4", "remove:K1"));
  EXPECT_EQ(recorder.lastJA, JA(R"(["K1","A",1])"));
  EXPECT_THAT(Keys(list), ElementsAre("K2", "K3", "K4"));
  EXPECT_FALSE(list.Exists("K1"));
}

TEST_F(CustomItemsTest, AdditionsAndRemovalsAreAnnouncedUnderTheLockUpdatesWithout) {
  TTestItems list(2);
  MessageRecorder recorder(list, true, /*withLock*/ true);
  Put(list, "K1", "A", 1);
  Put(list, "K1", "A", 2);
  Put(list, "K2", "B", 1);
  Put(list, "K3", "C", 1);  // trims K1
  list.Remove("K2");
  // K3 is known and only changes its price from 1 to 9, so its update comes without the lock.
  // Removing K2 beforehand left one free place, so K4 fits the limit of 2 and the batch shows no
  // removal.
  list.FromJA(JA(R"([["K3","C",9],["K4","D",1]])"));
  EXPECT_THAT(recorder.Messages(),
              ElementsAre("add:K1:locked", "update:K1", "add:K2:locked", "add:K3:locked",
                          "remove:K1:locked", "remove:K2:locked", "begin", "update:K3",
                          "add:K4:locked", "loaded", "end"));
  EXPECT_FALSE(list.LockHeld());
}

// Additions are announced while the lock is held, so a handler that adds an item enters the
// collection again on the same thread. The lock has to admit its owner a second time, or this test
// would hang.
TEST_F(CustomItemsTest, ListenerMayCallBackIntoTheCollection) {
  TTestItems list;
  int countSeen = -1;
  const auto id = platform::TMessageManager::DefaultManager().Subscribe<TMsgCustomItemChange>(
      [&](const void*, const TMsgCustomItemChange& m) {
        countSeen = list.Count();
        // The nested Put announces K2 through this same handler, and the check for "K1" ends the
        // recursion there. The count is 1 for the outer call and then 2 for the nested one, so 2
        // is the value left at the end.
        if (m.ChangeType == TItemChangeType::icAdd && m.ItemId == "K1") Put(list, "K2", "B", 1);
      });
  Put(list, "K1", "A", 1);
  // The handler refers to `list` and `countSeen` by reference, so it must be gone before these
  // locals are.
  platform::TMessageManager::DefaultManager().Unsubscribe<TMsgCustomItemChange>(id);
  EXPECT_THAT(Keys(list), ElementsAre("K1", "K2"));
  EXPECT_EQ(countSeen, 2);
}

// Every key met in the array is marked, and what stays unmarked is removed before "loaded" is
// sent. Items that are already in the list keep their place there, whatever order the array has.
TEST_F(CustomItemsTest, FromJAReplacesByMarkAndSweep) {
  struct Case {
    const char* name;
    const char* ja;
    bool applied;
    std::vector<std::string> messages;
    std::vector<std::string> keys;
  };
  // Starting from K1, K2 and K3 with prices 1, 2 and 3, the first case changes K3 to 30, leaves K1
  // silent, adds K4 and sweeps K2. An empty array is a valid, empty list and removes everything,
  // whereas null is refused before "begin" and leaves the loaded flag unset.
  const Case kCases[] = {
      {"missing keys are removed, survivors keep their order",
       R"([["K3","C",30],["K1","A",1],["K4","D",4]])",
       true,
       {"begin", "update:K3", "add:K4", "remove:K2", "loaded", "end"},
       {"K1", "K3", "K4"}},
      {"same content announces only the whole-list messages",
       R"([["K1","A",1],["K2","B",2],["K3","C",3]])",
       true,
       {"begin", "loaded", "end"},
       {"K1", "K2", "K3"}},
      {"a later duplicate wins",
       R"([["K5","X",1],["K5","Y",2]])",
       true,
       {"begin", "add:K5", "update:K5", "remove:K1", "remove:K2", "remove:K3", "loaded", "end"},
       {"K5"}},
      {"empty array removes everything",
       "[]",
       true,
       {"begin", "remove:K1", "remove:K2", "remove:K3", "loaded", "end"},
       {}},
      {"null does nothing at all", "null", false, {}, {"K1", "K2", "K3"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TTestItems list;
    Put(list, "K1", "A", 1);
    Put(list, "K2", "B", 2);
    Put(list, "K3", "C", 3);
    MessageRecorder recorder(list);
    list.events.clear();
    EXPECT_EQ(list.FromJA(JA(c.ja)), c.applied);
    EXPECT_THAT(recorder.Messages(), ElementsAreArray(c.messages));
    EXPECT_THAT(Keys(list), ElementsAreArray(c.keys));
    EXPECT_EQ(list.IsLoaded(), c.applied);
  }
}

// Processing stops at the bad element: K1 and K4 before it have taken effect, K5 after it is never
// reached. The sweep and "loaded" are skipped, so K2 and K3 stay although they were not matched,
// while "end" still closes the batch.
TEST_F(CustomItemsTest, MalformedElementInFromJAKeepsTheItemsNotYetMatched) {
  const char* const kBadElements[] = {R"(["K2","x",{}])", "5", R"("K2")"};
  for (const char* bad : kBadElements) {
    SCOPED_TRACE(bad);
    TTestItems list;
    Put(list, "K1", "A", 1);
    Put(list, "K2", "B", 2);
    Put(list, "K3", "C", 3);
    MessageRecorder recorder(list);
    list.events.clear();
    const std::string ja =
        std::string(R"([["K1","A",10],["K4","D",4],)") + bad + R"(,["K5","E",5]])";
    EXPECT_FALSE(list.FromJA(JA(ja.c_str())));
    EXPECT_THAT(recorder.Messages(), ElementsAre("begin", "update:K1", "add:K4", "end"));
    EXPECT_THAT(Keys(list), ElementsAre("K1", "K2", "K3", "K4"));
    EXPECT_EQ(list.Item("K1")->Data().Price, 10);
    EXPECT_FALSE(list.IsLoaded());
    EXPECT_FALSE(list.IsLoading());
    // A later batch still sweeps normally.
    list.BeginUpadate();
    // K4 already holds exactly this data, yet the call counts as a match and keeps it. K1, K2 and
    // K3 are not touched between begin and end, so the sweep takes them.
    Put(list, "K4", "D", 4);
    list.EndUpdate();
    EXPECT_THAT(Keys(list), ElementsAre("K4"));
  }
}

// The first "loaded" in a successful case belongs to the replacement of the list, the last one to
// Load itself. The latter is sent even when there is no usable file.
TEST_F(CustomItemsTest, LoadSendsTheWholeListMessagesAndNoItemMessages) {
  struct Case {
    const char* name;
    const char* fileText;  // nullptr: no file
    std::vector<std::string> messages;
    std::vector<std::string> keys;
    bool isChanged;
  };
  // Files that are missing, damaged or no array leave K0 and the change flag alone. A malformed
  // element is found only during the replacement, so K1 has already been added, K0 is not swept
  // and the list counts as changed.
  const Case kCases[] = {
      {"file with items",
       R"([["K1","A",1],["K2","B",2]])",
       {"begin", "loaded", "end", "loaded"},
       {"K1", "K2"},
       true},
      {"file with a byte-order mark",
       "\xEF\xBB\xBF[[\"K1\",\"A\",1]]",
       {"begin", "loaded", "end", "loaded"},
       {"K1"},
       true},
      {"missing file", nullptr, {"loaded"}, {"K0"}, false},
      {"damaged file", R"([["K1","A",1],)", {"loaded"}, {"K0"}, false},
      {"file that is no array", R"({"K1":1})", {"loaded"}, {"K0"}, false},
      {"malformed element",
       R"([["K1","A",1],["K2","B",{}]])",
       {"begin", "end", "loaded"},
       {"K0", "K1"},
       true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TTestItems list;
    // The case name is part of the file name, so no case finds a file written by another one.
    list.SetFileName(folder_.Path() / "data" / (std::string(c.name) + ".json"));
    if (c.fileText) {
      ASSERT_TRUE(platform::ForceDirectories(list.FileName().parent_path()));
      ASSERT_TRUE(platform::WriteTextFile(list.FileName(), c.fileText));
    }
    // K0 goes in silently and the change flag is reset afterwards, so both the events and the flag
    // checked below can come only from Load.
    list.SetDisableEvent(true);
    Put(list, "K0", "Z", 0);
    list.SetDisableEvent(false);
    list.SetIsChanged(false);
    MessageRecorder recorder(list);
    list.events.clear();
    list.Load();
    EXPECT_THAT(list.events, ElementsAreArray(c.messages)) << "no item message, no callback";
    EXPECT_THAT(Keys(list), ElementsAreArray(c.keys));
    EXPECT_EQ(list.IsChanged(), c.isChanged);
    EXPECT_FALSE(list.DisableEvent());
  }
}

TEST_F(CustomItemsTest, DefaultFileIsTheDataIdInTheDataFolder) {
  TTestItems list;
  EXPECT_EQ(list.FileName(), folder_.Path() / "data" / "9001.json");
}

// Each save turns the file it replaces into the backup, overwriting the older backup. After the
// third save the file holds K2 alone and the backup holds the K1 and K2 of the second save; the
// state of the first is gone.
TEST_F(CustomItemsTest, SaveKeepsExactlyOneBackupOfThePreviousFile) {
  TTestItems list;
  const fs::path file = list.FileName();
  const fs::path backup = folder_.Path() / "data" / "9001.backup";

  Put(list, "K1", "가", 1);
  ASSERT_TRUE(list.CheckSave(false));
  EXPECT_EQ(ReadFile(file), R"([["K1","가",1]])") << "compact UTF-8 without BOM";
  // The first save finds no earlier file, so there is nothing to keep as a backup.
  EXPECT_FALSE(fs::exists(backup));
  EXPECT_FALSE(list.IsChanged());

  Put(list, "K2", "B", 2);
  ASSERT_TRUE(list.CheckSave(false));
  EXPECT_EQ(ReadFile(backup), R"([["K1","가",1]])");

  list.Remove("K1");
  ASSERT_TRUE(list.CheckSave(false));
  EXPECT_EQ(ReadFile(file), R"([["K2","B",2]])");
  EXPECT_EQ(ReadFile(backup), R"([["K1","가",1],["K2","B",2]])");

  TTestItems reloaded;
  reloaded.Load();
  EXPECT_THAT(Keys(reloaded), ElementsAre("K2"));
  EXPECT_TRUE(reloaded.IsChanged()) << "the next CheckSave(False) rewrites the loaded file";
  EXPECT_TRUE(reloaded.CheckSave(false));
  EXPECT_FALSE(reloaded.IsChanged());
  EXPECT_TRUE(reloaded.CheckSave(false)) << "nothing to write";
}

// A list file that exists but cannot be read whole is kept where saves never write, so the two
// saves after it (file, then backup) cannot take the user's rows with them.
TEST_F(CustomItemsTest, DamagedFileIsKeptAsideOnceAndSurvivesTheSaves) {
  std::string rows;
  for (int i = 0; i < 50; ++i) {
    rows += (i ? "," : "") + std::string(R"([")") + "K" + std::to_string(i) + R"(","A",1])";
  }
  const std::string whole = "[" + rows + "]";
  struct Case {
    const char* name;
    std::string text;
  };
  // The whole text ends in ["K49","A",1]] and cutting five characters leaves it ending in
  // ["K49","A, in the middle of a string. The second and fourth cases are valid JSON that does not
  // fit the list, so parsing alone would not reveal them.
  const Case kCases[] = {
      {"cut", whole.substr(0, whole.size() - 5)},
      {"element of another kind", R"([["K0","A",1],["K1",["x"],2],["K2","B",3]])"},
      {"garbage", "\x01\x02 not json"},
      {"object", R"({"K0":["K0","A",1]})"},
  };
  // The logger calls back on its own thread.
  std::mutex logMutex;  // guards log
  std::vector<std::string> log;
  // The handler captures the local log and mutex by reference, which ties its lifetime to this
  // test body.
  MyDebug().SetOnLog([&](TMyLog*, int, std::string_view message, std::string_view) {
    std::scoped_lock lock(logMutex);
    log.emplace_back(message);
  });
  // Flushing first lets lines still queued in the logger reach the handler before they are
  // counted. The log is emptied afterwards, so each call covers only the case since the previous
  // one.
  const auto keptLines = [&] {
    MyLogEx().Flush();
    std::scoped_lock lock(logMutex);
    const auto kept = std::count_if(log.begin(), log.end(), [](const std::string& line) {
      return line.find("9001.broken") != std::string::npos;
    });
    log.clear();
    return kept;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TTestItems list;
    const fs::path broken = folder_.Path() / "data" / "9001.broken";
    // All cases share the default file name, so the copy kept by the preceding case has to go
    // before the next one can be judged.
    fs::remove(broken);
    ASSERT_TRUE(platform::ForceDirectories(list.FileName().parent_path()));
    ASSERT_TRUE(platform::WriteFileAtomic(list.FileName(), c.text));

    list.Load();
    Put(list, "NEW", "N", 1);
    ASSERT_TRUE(list.Save(true));
    ASSERT_TRUE(list.Save(true));
    EXPECT_EQ(ReadFile(broken), c.text);
    // One load and two saves must lead to a single line naming the kept file; a second line would
    // mean it had been set aside again.
    EXPECT_EQ(keptLines(), 1);
  }
  // Taken out and flushed before `log` and `logMutex` go out of scope, since the logger's thread
  // could otherwise still write to them.
  MyDebug().SetOnLog({});
  MyLogEx().Flush();
}

TEST_F(CustomItemsTest, FailedSaveIsRetriedByTheNextCheckSave) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& file)> block;
    std::function<void(const fs::path& file)> unblock;
  };
  // A folder at the file's path and a regular file in place of its parent both make the write
  // fail. After the second obstacle is removed there is no parent folder at all, so the retry
  // succeeds only if the save creates it.
  const Case kCases[] = {
      {"target path is a folder", [](const fs::path& file) { fs::create_directories(file); },
       [](const fs::path& file) { fs::remove(file); }},
      {"data folder is a regular file",
       [](const fs::path& file) { platform::WriteTextFile(file.parent_path(), "x"); },
       [](const fs::path& file) { fs::remove(file.parent_path()); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TTestItems list;
    list.SetFileName(folder_.Path() / c.name / "9001.json");
    Put(list, "K1", "A", 1);
    c.block(list.FileName());
    EXPECT_FALSE(list.CheckSave(false));
    // The flag must survive the failure: nothing changes the list before the second CheckSave, so
    // the flag alone causes the retry.
    EXPECT_TRUE(list.IsChanged());
    c.unblock(list.FileName());
    EXPECT_TRUE(list.CheckSave(false));
    EXPECT_FALSE(list.IsChanged());
    EXPECT_EQ(ReadFile(list.FileName()), R"([["K1","A",1]])");
  }
}

// The walk goes over a copy of the item pointers taken at its start. K3 is removed while K2 is
// being visited and is still visited afterwards, so a callback can meet items that are no longer
// in the list.
TEST_F(CustomItemsTest, IterationWalksASnapshotSoRemovalDuringTheWalkIsSafe) {
  TTestItems list;
  for (int i = 1; i <= 4; ++i) Put(list, "K" + std::to_string(i), "N", i);
  std::vector<std::string> visited;
  list.Iterate(TTestItems::TIter([&](const TTestItems::ItemPtr& item, bool&) {
    visited.push_back(item->Data().Code);
    if (item->Data().Code == "K2") {
      // Covers both ways to remove, by item pointer and by key. The snapshot's pointer keeps K2's
      // record alive, which is why its name can still be read below.
      list.Remove(item);
      list.Remove("K3");
      visited.push_back(item->Data().Name);  // still readable after its removal
    }
  }));
  EXPECT_THAT(visited, ElementsAre("K1", "K2", "N", "K3", "K4"));
  EXPECT_THAT(Keys(list), ElementsAre("K1", "K4"));

  visited.clear();
  // The callback may take the key and the item or the item alone. For a key that is not in the
  // list it is not called, so K2 leaves no entry.
  list.IterateItem(
      "K4", [&](const std::string& key, const TTestItems::ItemPtr&) { visited.push_back(key); });
  list.IterateItem("K1",
                   [&](const TTestItems::ItemPtr& item) { visited.push_back(item->Data().Code); });
  list.IterateItem("K2", [&](const TTestItems::ItemPtr&) { visited.push_back("removed"); });
  EXPECT_THAT(visited, ElementsAre("K4", "K1"));
}

TEST_F(CustomItemsTest, IterationSkipsRaisingCallbacksAndHonoursStop) {
  TTestItems list;
  // Prices fall as the numbers rise, 9, 8, 7 and 6 for K1 to K4, so sorting by price gives the
  // reverse of the list order.
  for (int i = 1; i <= 4; ++i) Put(list, "K" + std::to_string(i), "N", 10 - i);
  std::vector<std::string> seen;
  // The visit is noted before the throw, so K2 appears in `seen` although its callback fails. In
  // the three walks below K3 comes second or third, so `stop` stays false and they run to the end.
  auto record = [&](const TTestItems::ItemPtr& item, int index, bool& stop) {
    seen.push_back(item->Data().Code + "@" + std::to_string(index));
    if (item->Data().Code == "K2") throw std::runtime_error("listener fault");
    stop = item->Data().Code == "K3" && seen.size() > 3;
  };
  list.Iterate(TTestItems::TIterEx(record));
  // An exception is swallowed and the index does not advance for the failed item, so K3 is given 1
  // again after K2.
  EXPECT_THAT(seen, ElementsAre("K1@0", "K2@1", "K3@1", "K4@2"));

  seen.clear();
  // Walking backwards, the index is the item's position in the list, 3 down to 0, and the failure
  // of K2 does not shift it.
  list.IterateDesc(TTestItems::TIterEx(record));
  EXPECT_THAT(seen, ElementsAre("K4@3", "K3@2", "K2@1", "K1@0"));

  seen.clear();
  // The comparator returns a signed difference, negative meaning that the first argument comes
  // first: 6 - 7 puts K4 before K3. The index counts as in the forward walk, so K1 repeats K2's 2.
  list.IterateSort(record, [](const TTestItems::ItemPtr& a, const TTestItems::ItemPtr& b) {
    return a->Data().Price - b->Data().Price;
  });
  EXPECT_THAT(seen, ElementsAre("K4@0", "K3@1", "K2@2", "K1@2"));

  seen.clear();
  // The item that sets `stop` has itself been handled, so K2 at index 1 is the last one seen.
  list.Iterate(TTestItems::TIterEx([&](const TTestItems::ItemPtr& item, int index, bool& stop) {
    seen.push_back(item->Data().Code);
    stop = index == 1;
  }));
  EXPECT_THAT(seen, ElementsAre("K1", "K2"));
}

TEST_F(CustomItemsTest, ClearWithDisabledEventsSendsNoItemMessageAndRestoresTheFlag) {
  // Runs with the flag off and on beforehand, because Clear(true) has to put back the earlier
  // value and not simply enable events again.
  for (const bool previous : {false, true}) {
    SCOPED_TRACE(previous);
    TTestItems list;
    Put(list, "K1", "A", 1);
    Put(list, "K2", "B", 2);
    list.SetIsFirstTime(false);
    list.SetIsLoaded(true);
    list.SetDisableEvent(previous);
    MessageRecorder recorder(list);
    list.events.clear();
    list.Clear(true);
    EXPECT_THAT(list.events, IsEmpty());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.DisableEvent(), previous);
    EXPECT_TRUE(list.IsFirstTime());
    EXPECT_FALSE(list.IsLoaded());
  }
  TTestItems list;
  Put(list, "K1", "A", 1);
  MessageRecorder recorder(list);
  list.events.clear();
  list.Clear(false);
  EXPECT_THAT(recorder.Messages(), ElementsAre("remove:K1"));
}

TEST_F(CustomItemsTest, DisabledEventsStillChangeTheDataAndMarkItChanged) {
  TTestItems list;
  MessageRecorder recorder(list);
  list.SetDisableEvent(true);
  Put(list, "K1", "A", 1);
  Put(list, "K1", "A", 2);
  list.ProcessItemChange(TItemChangeType::icUpdate, JA(R"(["K2","B",1])"), "K2");
  list.Remove("K2");
  // Looks at the raw vector and not at Messages(), so a call of the list's own callback would fail
  // the test too.
  EXPECT_THAT(list.events, IsEmpty());
  EXPECT_EQ(list.Item("K1")->Data().Price, 2);
  EXPECT_TRUE(list.IsChanged());
}

TEST_F(CustomItemsTest, ToJAWithMaxCountCountsWhatTheArrayHeldBefore) {
  TTestItems list;
  for (int i = 1; i <= 5; ++i) Put(list, "K" + std::to_string(i), "N", i);
  struct Case {
    int held;
    int maxCount;
    size_t expectedSize;
  };
  // The limit applies to the size of the whole array, including what it held before: with 8 held
  // and a maximum of 10, two items are added, and with 12 held none. Zero or a negative maximum
  // means no limit, so all five are added.
  const Case kCases[] = {{8, 10, 10}, {0, 3, 3}, {12, 10, 12}, {0, 0, 5}, {2, -1, 7}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.held << " held, max " << c.maxCount);
    TJsonArray ja = TJsonArray::array();
    for (int i = 0; i < c.held; ++i) ja.push_back(i);
    list.ToJA(ja, c.maxCount);
    EXPECT_EQ(ja.size(), c.expectedSize);
    if (c.expectedSize > static_cast<size_t>(c.held)) {
      EXPECT_EQ(ja[c.held], JA(R"(["K1","N",1])"));
    }
  }
}

// Equal data is normally silent but still returns the item; force announces it as an update. Force
// does not help an unreadable array, which gives null.
TEST_F(CustomItemsTest, ProcessItemWithForceAnnouncesEqualData) {
  TTestItems list;
  Put(list, "K1", "A", 1);
  MessageRecorder recorder(list);
  list.events.clear();
  EXPECT_NE(list.ProcessItem(JA(R"(["K1","A",1])"), false), nullptr);
  EXPECT_THAT(recorder.Messages(), IsEmpty());
  EXPECT_NE(list.ProcessItem(JA(R"(["K1","A",1])"), true), nullptr);
  EXPECT_THAT(recorder.Messages(), ElementsAre("update:K1"));
  EXPECT_EQ(list.ProcessItem(JA(R"(["K1",[],1])"), true), nullptr);
}

// A record that knows its own key and array form: the default traits forward to it.
struct TSelfRec {
  std::string Id;
  int Value = 0;
  std::string Key() const { return Id; }
  void ToJA(TJsonArray& ja) const {
    ja.push_back(Id);
    ja.push_back(Value);
  }
  void FromJA(const TJsonArray& ja) {
    // at() throws when an element is missing, whereas TTestTraits::FromJA turns a short array into
    // an empty record.
    Id = JsonToText(ja.at(0));
    Value = JsonToInt(ja.at(1));
  }
  bool IsSame(const TSelfRec& other) const { return Value == other.Value; }
};

// The list's own key replaces the record's; the rest forwards to the record.
struct TSelfTraits : TCustomItemTraits<TSelfRec> {
  // The prefix shows which key function was used: the record with Id "a" has to be found under
  // "sa".
  static std::string Key(const TSelfRec& rec) { return "s" + rec.Id; }
};

class TSelfItems final : public TCustomItemsWithMsg<TSelfRec, TSelfTraits> {
 public:
  TSelfItems() : TCustomItemsWithMsg(kTestDataId + 1, "SelfItems", kNoItemLimit) {}
};

// Traits that give nothing: the empty defaults of a list without callbacks.
struct TNoTraits {};
using TBareItems = TCustomItemsWithMsg<TTestRec, TNoTraits>;

TEST_F(CustomItemsTest, TraitsDefaultToTheRecordsOwnMembersOrToEmptyBehaviour) {
  TSelfItems self;
  self.ProcessItemChange(TItemChangeType::icAdd, JA(R"(["a",1])"), "a");
  self.ProcessItemChange(TItemChangeType::icAdd, JA(R"(["b",2])"), "b");
  // Starts as true so that the expected false must have been written by the call. It is then
  // reused as false for the bare list, where true is expected.
  bool changed = true;
  self.AddOrUpdate(TSelfRec{"a", 1}, changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(self.ToJson(true), R"([["a",1],["b",2]])");
  EXPECT_TRUE(self.Exists("sa"));

  // Without a key function both records share the key "", so the second replaces the first and one
  // item remains. Nothing is written for its fields either, which gives one empty array inside the
  // list's array.
  TBareItems bare(kTestDataId + 2, "Bare", kNoItemLimit);
  bare.AddOrUpdate(TTestRec{"x", "X", 1});
  bare.AddOrUpdate(TTestRec{"y", "Y", 2}, changed);
  EXPECT_TRUE(changed) << "never the same";
  EXPECT_EQ(bare.Count(), 1) << "every record has the empty key";
  EXPECT_EQ(bare.Item("")->Data().Code, "y");
  EXPECT_EQ(bare.ToJson(true), "[[]]");
  EXPECT_TRUE(bare.ProcessItemChange(TItemChangeType::icUpdate, JA("[1,2]"), ""));
  EXPECT_EQ(bare.Item("")->Data().Code, "") << "reads as an empty record";
}

TEST_F(CustomItemsTest, ItemsOutsideTheListAreNull) {
  TTestItems list;
  Put(list, "K1", "A", 1);
  EXPECT_EQ(list.Items(0)->Data().Code, "K1");
  EXPECT_EQ(list.Items(1), nullptr);
  EXPECT_EQ(list.Items(-1), nullptr);
  EXPECT_EQ(list.Item("nope"), nullptr);
}

}  // namespace

// Every member compiles for the three kinds of traits.
template class TCustomItemsWithMsg<TTestRec, TTestTraits>;
template class TCustomItemsWithMsg<TSelfRec, TSelfTraits>;
// Here the default traits are used unchanged, so the record's own Key is compiled in, which
// TSelfTraits hides.
template class TCustomItemsWithMsg<TSelfRec>;
template class TCustomItemsWithMsg<TTestRec, TNoTraits>;
