/*
 * Checks the flag sets and results of the stock-picking logic and the two lists that carry them. A
 * TLogicResult packs four sets and a visibility flag into a five-number array, which forms the
 * last part of each list item. The list tests feed such items in as whole lists, pushed changes
 * and a saved file, and compare the resulting messages in order. OwnMessages records the message
 * types of one list, while ChangeRecorder shows that the general change message stays silent.
 */
#include "app/foundation/data/logic_types.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/foundation/data/index_day_charts.h"
#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/logic_items.h"
#include "app/foundation/data/new_high_lists.h"
#include "app/foundation/data/shared_lists.h"
#include "app/foundation/data/tests/server_lists_test_support.h"
#include "platform/files.h"

namespace {

using namespace Logic::Types;
using namespace Data::Items;
using lists_test::ChangeRecorder;
using lists_test::JA;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ----- Flag sets and texts -----

TEST(LogicTypesTest, SetTextsJoinTheMembersInOrdinalOrder) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  // The order of the arguments does not matter: ceLogic8 before ceLogic1 still gives "급소1|급소8". A
  // bar is added only once the text so far is not empty, so an empty member text vanishes at the
  // front but leaves a bare bar after another text.
  const Case kCases[] = {
      {"two exclusions", ExcludeTypesToText({TExcludeType::etBlackListed, TExcludeType::etWarn}),
       "상태|블랙리스트"},
      {"an empty text first is skipped",
       ExcludeTypesToText({TExcludeType::etNone, TExcludeType::etSearch}), "검색"},
      {"bits 6 and 7", FilterTypesToText(TFilterTypes::FromBits((1 << 6) | (1 << 7))),
       "급소5_26|급소5_52"},
      {"an empty text after others leaves a bar",
       WhiteListTypesToText({TWhiteListType::wlIgnoreConsecutiveLoss, TWhiteListType::wlReserved1}),
       "연속적자|"},
      {"exit conditions", CondExitTypesToText({TCondExitType::ceLogic8, TCondExitType::ceLogic1}),
       "급소1|급소8"},
      {"the last exclusion", ExcludeTypesToText({TExcludeType::etMinChangeRatePercnt}), "등락률>0"},
      {"empty set", FilterTypesToText({}), ""},
      {"a member without text alone", FilterTypesToText({TFilterType::ltNone}), ""},
      {"bits beyond the members have no text",
       FilterTypesToText(TFilterTypes::FromBits((1 << 1) | (1 << 12))), "급소0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.text, c.expected);
  }
  EXPECT_EQ(ToText(TExcludeType::etFKAmt), "외기수급");
  // A value without a matching text gives an empty string and does not raise.
  EXPECT_EQ(ToText(static_cast<TExcludeType>(11)), "");
}

TEST(LogicTypesTest, ResultFormCarriesTheBitsInWireOrder) {
  TLogicResult result;
  result.SetFilterTypes({TFilterType::ltLogic0, TFilterType::ltLogic6});
  result.SetExcludeTypes({TExcludeType::etWarn});
  result.SetCondExitTypes({TCondExitType::ceLogic1, TCondExitType::ceLogic3});
  result.SetWhiteListTypes({TWhiteListType::wlIgnoreConsecutiveLoss});
  result.SetIsVisible(true);
  // Filter, exclusion, exit, white list, visibility: not the order of the fields.
  EXPECT_EQ(result.ToJson(), "[258,2,5,1,1]");

  TLogicResult read;
  read.FromJA(result.ToJA());
  EXPECT_TRUE(read.IsSame(result));
  // The result read into starts out cleared, so the first read with other values marks it as
  // changed.
  EXPECT_TRUE(read.IsChanged());
  EXPECT_TRUE(read.FilterTypes().Contains(TFilterType::ltLogic6));
  EXPECT_FALSE(read.FilterTypes().Contains(TFilterType::ltLogic5_52));

  // Only the low 16 bits of a set and the low byte of the flag travel.
  read.FromJA(JA("[262143,0,0,0,256]"));
  // 262143 is 0x3FFFF, and its low 16 bits are 0xFFFF. 256 is 0x100 with a low byte of 0, so this
  // non-zero flag reads as not visible.
  EXPECT_EQ(read.FilterTypes().Bits(), 0xFFFF);
  EXPECT_FALSE(read.IsVisible());
  EXPECT_EQ(read.ToJson(), "[65535,0,0,0,0]");
}

TEST(LogicTypesTest, ReadSetsIsChangedOnlyWhenAValueDiffers) {
  struct Case {
    const char* what;
    const char* ja;
    bool changed;
    const char* held;
  };
  // Each read starts from [2,4,8,1,1] with IsChanged set by that first read.
  const Case kCases[] = {
      {"the same five values", "[2,4,8,1,1]", false, "[2,4,8,1,1]"},
      {"only the visibility", "[2,4,8,1,0]", true, "[2,4,8,1,0]"},
      {"only the white list", "[2,4,8,0,1]", true, "[2,4,8,0,1]"},
      {"another non-zero flag is the same flag", "[2,4,8,1,7]", false, "[2,4,8,1,1]"},
      {"four elements change nothing", "[0,0,0,0]", true, "[2,4,8,1,1]"},
      {"no array changes nothing", "null", true, "[2,4,8,1,1]"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TLogicResult result;
    // This read differs from the cleared state and sets the flag. A complete second read sets or
    // clears it anew, but one with too few elements, or none, touches neither values nor flag, so
    // true is simply left over from here.
    result.FromJA(JA("[2,4,8,1,1]"));
    ASSERT_TRUE(result.IsChanged());
    result.FromJA(JA(c.ja));
    EXPECT_EQ(result.IsChanged(), c.changed);
    EXPECT_EQ(result.ToJson(), c.held);
  }
}

TEST(LogicTypesTest, WrongElementKindRaisesAndLeavesTheResult) {
  TLogicResult result;
  result.FromJA(JA("[2,4,8,1,1]"));
  // The first four numbers are valid and differ from the held ones, yet none of them may be
  // stored: a failed read keeps the old result whole.
  EXPECT_THROW(result.FromJA(JA(R"([1,2,3,4,"yes"])")), EJsonConvertError);
  EXPECT_EQ(result.ToJson(), "[2,4,8,1,1]");
  EXPECT_TRUE(result.IsChanged());
}

// ----- The two lists -----

class LogicListsTest : public lists_test::ListsTest {};

// "begin", "add:CODE", ... of one list's own messages, with their senders.
template <class ChangeMsg, class BeginMsg, class EndMsg, class LoadedMsg>
class OwnMessages {
 public:
  // The handlers capture this, so the destructor must cancel all four subscriptions, or a later
  // message would write into a dead object.
  OwnMessages() {
    auto& m = platform::TMessageManager::DefaultManager();
    ids_[0] = m.Subscribe<ChangeMsg>([this](const void* sender, const ChangeMsg& msg) {
      // Indexed by the numeric value of the change type, so the names must stay in the order of
      // the enum: add, update, remove.
      static const char* const kNames[] = {"add", "update", "remove"};
      Record(sender, std::string(kNames[static_cast<int>(msg.ChangeType)]) + ":" + msg.StockCode);
      // Runs for each change message received: the code in the message must match the item it
      // carries, and must be empty when there is no item.
      EXPECT_EQ(msg.Item ? msg.Item->Data().FStockCode : "", msg.StockCode);
    });
    ids_[1] = m.Subscribe<BeginMsg>([this](const void* s, const BeginMsg&) { Record(s, "begin"); });
    ids_[2] = m.Subscribe<EndMsg>([this](const void* s, const EndMsg&) { Record(s, "end"); });
    ids_[3] =
        m.Subscribe<LoadedMsg>([this](const void* s, const LoadedMsg&) { Record(s, "loaded"); });
  }
  ~OwnMessages() {
    auto& m = platform::TMessageManager::DefaultManager();
    m.Unsubscribe<ChangeMsg>(ids_[0]);
    m.Unsubscribe<BeginMsg>(ids_[1]);
    m.Unsubscribe<EndMsg>(ids_[2]);
    m.Unsubscribe<LoadedMsg>(ids_[3]);
  }
  // A copy would share the subscription ids and cancel them a second time, while the handlers went
  // on writing to the original.
  OwnMessages(const OwnMessages&) = delete;
  OwnMessages& operator=(const OwnMessages&) = delete;

  std::vector<std::string> events;
  // Gathers the senders over the recorder's whole life; clearing events does not clear it.
  std::set<const void*> senders;

 private:
  void Record(const void* sender, std::string event) {
    senders.insert(sender);
    events.push_back(std::move(event));
  }
  platform::TMessageManager::SubscriptionId ids_[4] = {};
};

using SPLogicMessages = OwnMessages<TMsgSPLogicItemChange, TMsgSPLogicItemsBeginUpdate,
                                    TMsgSPLogicItemsEndUpdate, TMsgSPLogicItemsLoaded>;
using VPLogicMessages = OwnMessages<TMsgVPLogicItemChange, TMsgVPLogicItemsBeginUpdate,
                                    TMsgVPLogicItemsEndUpdate, TMsgVPLogicItemsLoaded>;

TEST_F(LogicListsTest, TableNamesBothListsWithDataIdNameAndFile) {
  struct Expected {
    int dataId;
    const char* name;
    const char* file;
  };
  const Expected kExpected[] = {{10, "수급주문", "data/splogic.json"},
                                {12, "차트급소", "data/VPLogic.json"}};
  const auto rows = LogicLists();
  ASSERT_EQ(rows.size(), std::size(kExpected));
  for (size_t i = 0; i < rows.size(); ++i) {
    const Expected& e = kExpected[i];
    SCOPED_TRACE(e.dataId);
    EXPECT_EQ(rows[i].DataId, e.dataId);
    TCustomItemsBase& list = rows[i].Items();
    EXPECT_EQ(list.DataId(), e.dataId);
    EXPECT_EQ(list.DataName(), e.name);
    EXPECT_EQ(list.MaxItemCount(), kNoItemLimit);
    EXPECT_EQ(list.FileName(), folder_.Path() / e.file);
  }
  // The rows hand out the base class, so the accessors' addresses are converted to the same base
  // before they are compared.
  EXPECT_EQ(&rows[0].Items(), static_cast<TCustomItemsBase*>(&SPLogicItems()));
  EXPECT_EQ(&rows[1].Items(), static_cast<TCustomItemsBase*>(&VPLogicItems()));

  // Pushed changes are routed by DataId alone.
  std::multiset<int> ids;
  // Ids from six tables go into one multiset, which keeps duplicates, so an id used by two lists
  // shows up with a count of 2.
  for (const auto& row : LogicLists()) ids.insert(row.DataId);
  for (const auto& row : ServerLists()) ids.insert(row.DataId);
  for (const auto& row : Shared::SharedLists()) ids.insert(row.DataId);
  for (const auto& row : DailySeriesLists()) ids.insert(row.DataId);
  for (const auto& row : HPriceLists()) ids.insert(row.DataId);
  for (const auto& row : IndexCharts()) ids.insert(row.DataId);
  for (const int id : ids) EXPECT_EQ(ids.count(id), 1u) << id;
}

TEST_F(LogicListsTest, PositionalFormsReadKeyAndWriteBack) {
  struct Case {
    // A plain function pointer is enough because the lambdas in the table capture nothing; the
    // list is fetched when the case runs.
    TCustomItemsBase& (*list)();
    const char* in;
    const char* key;
    const char* out;
  };
  // An item with its last part missing is taken as wholly cleared: even the code that was sent is
  // dropped, so the key is empty and the output has zeros throughout. A complete item is written
  // back as it came.
  const Case kCases[] = {
      {[]() -> TCustomItemsBase& { return VPLogicItems(); }, R"(["005930",[2,0,1,0,1]])", "005930",
       R"(["005930",[2,0,1,0,1]])"},
      {[]() -> TCustomItemsBase& { return VPLogicItems(); }, R"(["000660"])", "",
       R"(["",[0,0,0,0,0]])"},
      {[]() -> TCustomItemsBase& { return SPLogicItems(); },
       R"(["005930",["005930",46027.0,300.0,100.0,200.0,50.0,10.0],[4,2,0,1,1]])", "005930",
       R"(["005930",["005930",46027.0,300.0,100.0,200.0,50.0,10.0],[4,2,0,1,1]])"},
      {[]() -> TCustomItemsBase& { return SPLogicItems(); },
       R"(["005930",["005930",46027.0,300.0,100.0,200.0,50.0,10.0]])", "",
       R"(["",["",0.0,0.0,0.0,0.0,0.0,0.0],[0,0,0,0,0]])"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.in);
    TCustomItemsBase& list = c.list();
    // Both lists serve two cases, so each case starts from an empty list to make the count of 1
    // meaningful.
    list.Clear(true);
    ASSERT_TRUE(list.FromJA(JA(("[" + std::string(c.in) + "]").c_str())));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.ToJA()[0].dump(), JA(c.out).dump());
    // The same form is sent with the expected key, which for the incomplete items is the empty
    // string; even those can be removed.
    EXPECT_TRUE(list.ProcessItemChange(TItemChangeType::icRemove, JA(c.in), c.key));
    EXPECT_EQ(list.Count(), 0) << "the item is found by its key";
  }
  // A nested form of the wrong kind refuses the item.
  EXPECT_FALSE(VPLogicItems().ProcessItemChange(TItemChangeType::icAdd, JA(R"(["A",5])"), "A"));
}

TEST_F(LogicListsTest, InvestorFlowPicksAnnounceInTheirOwnMessages) {
  TSPLogicItems& list = SPLogicItems();
  ChangeRecorder generic(kSPLogicDataId);
  SPLogicMessages messages;

  ASSERT_TRUE(list.FromJA(JA(R"([["A",["A",1,30,10,20,0,0],[2,0,0,0,1]],
                                 ["B",["B",1,30,10,20,0,0],[2,0,0,0,1]]])")));
  // The loaded message comes before the end message, so a subscriber that waits for the end has
  // already been told of the load.
  EXPECT_THAT(messages.events, ElementsAre("begin", "add:A", "add:B", "loaded", "end"));

  // Same logic results but other foreign net buying: not the same item.
  messages.events.clear();
  list.ProcessItemChange(TItemChangeType::icUpdate, JA(R"(["A",["A",1,31,11,20,0,0],[2,0,0,0,1]])"),
                         "A");
  list.ProcessItemChange(TItemChangeType::icUpdate, JA(R"(["B",["B",1,30,10,20,0,0],[2,0,0,0,1]])"),
                         "B");
  // A arrives with 31 and 11 in place of 30 and 10, B exactly as held, so B causes no message.
  EXPECT_THAT(messages.events, ElementsAre("update:A"));

  messages.events.clear();
  ASSERT_TRUE(list.FromJA(JA(R"([["B",["B",1,30,10,20,0,0],[2,0,0,0,0]]])")));
  // The whole list replaces what is held. B differs only in its visibility, which counts as an
  // update; A is missing from the new list and is removed after the remaining items are handled.
  EXPECT_THAT(messages.events, ElementsAre("begin", "update:B", "remove:A", "loaded", "end"));
  // The senders are kept as untyped pointers, so the address must be that of the base class part.
  // One entry covers the messages of all three steps.
  EXPECT_THAT(messages.senders, ElementsAre(static_cast<const TCustomItemsBase*>(&list)));
  // The list announces itself through its own message types alone, so code listening for the
  // general change message hears nothing from it.
  EXPECT_THAT(generic.events, IsEmpty());
}

TEST_F(LogicListsTest, ChartPickVisibilityChangeIsAnUpdate) {
  TVPLogicItems& list = VPLogicItems();
  VPLogicMessages messages;
  list.ProcessItemChange(TItemChangeType::icAdd, JA(R"(["A",[2,0,0,0,1]])"), "A");
  list.ProcessItemChange(TItemChangeType::icUpdate, JA(R"(["A",[2,0,0,0,1]])"), "A");
  list.ProcessItemChange(TItemChangeType::icUpdate, JA(R"(["A",[2,0,0,0,0]])"), "A");
  list.ProcessItemChange(TItemChangeType::icRemove, JA(R"([])"), "A");
  // Four changes give three messages, since the repeated identical item is silent. The remove
  // carries an empty array, so the key passed beside it is what finds the item.
  EXPECT_THAT(messages.events, ElementsAre("add:A", "update:A", "remove:A"));
}

TEST_F(LogicListsTest, LoadReadsTheListFileAndAnnouncesWhatItAdds) {
  {
    // A separate list object writes the file and is gone before the recorder subscribes, so its
    // own add message is not among the recorded events.
    TVPLogicItems writer;
    writer.ProcessItemChange(TItemChangeType::icAdd, JA(R"(["A",[8,0,0,0,1]])"), "A");
    ASSERT_TRUE(writer.Save(true));
  }
  ASSERT_TRUE(platform::FileExists(folder_.Path() / "data/VPLogic.json"));
  VPLogicMessages messages;
  // Another local list, not the shared one, so it starts empty and what it holds afterwards must
  // come from the file.
  TVPLogicItems reader;
  reader.Load();
  EXPECT_THAT(messages.events, ElementsAre("begin", "add:A", "loaded", "end"));
  ASSERT_NE(reader.Item("A"), nullptr);
  // The saved 8 is bit 3, which is ltLogic2, so the filter set survives the trip through the file.
  EXPECT_TRUE(reader.Item("A")->Data().FLogicResult.FilterTypes().Contains(TFilterType::ltLogic2));
}

}  // namespace
