/*
 * Checks the lists that the server fills: their table of ids, names and files, the positional
 * arrays they read and write, and the rules of single lists. Most tests push a JSON array through
 * ProcessItemChange or FromJA, then compare the stored items with the messages that a recorder
 * collected. The accessors return one shared instance per list, so a test that needs an
 * independent list constructs its own. The rise-rate ranking has its own message types and
 * therefore its own recorder, and company results are tested both as a list and as a bare record
 * whose periods are walked.
 */
#include "app/foundation/data/server_lists.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/foundation/data/daily_series_lists.h"
#include "app/foundation/data/index_day_charts.h"
#include "app/foundation/data/new_high_lists.h"
#include "app/foundation/data/shared_lists.h"
#include "app/foundation/data/tests/server_lists_test_support.h"
#include "platform/files.h"

namespace {

using namespace Data::Items;
using Data::Types::TFinanceData;
using lists_test::ChangeRecorder;
using lists_test::JA;
using ::testing::ElementsAre;

class ServerListsTest : public lists_test::ListsTest {};

// What the client core routes by: every list of the unit with its DataId, name, file and maximum.
TEST_F(ServerListsTest, TableNamesEveryListWithItsDataIdNameAndFile) {
  struct Expected {
    int dataId;
    const char* name;
    const char* file;
  };
  const Expected kExpected[] = {
      {14, "상승률 상위 100종목", "data/CRRankLogic.json"},
      {15, "거랭 상위 100종목", "data/VOLRankLogic.json"},
      {22, "종합점수", "data/StockScoreTotal.json"},
      {24, "차트점수", "data/StockScoreChart.json"},
      {26, "수급점수", "data/StockScoreSP.json"},
      {28, "급상승", "data/StockScoreChange.json"},
      {30, "양매수", "data/30.json"},
      {32, "외국인 매집", "data/32.json"},
      {34, "기관 매집", "data/34.json"},
      {39, "기업실적(연간)", "data/39.json"},
      {40, "기업실적(분기)", "data/40.json"},
      {90, "업종지수", "data/90.json"},
      {106, "광고", "data/광고.json"},
      {108, "업종", "data/업종.json"},
      {202, "증시지표-KOSPI", "data/202.json"},
      {204, "증시지표-KOSDAQ", "data/204.json"},
  };
  const auto rows = ServerLists();
  ASSERT_EQ(rows.size(), std::size(kExpected));
  for (size_t i = 0; i < rows.size(); ++i) {
    const Expected& e = kExpected[i];
    SCOPED_TRACE(e.dataId);
    const TServerListInfo& row = rows[i];
    EXPECT_EQ(row.DataId, e.dataId);
    EXPECT_EQ(row.DataName, e.name);
    EXPECT_EQ(row.MaxItemCount, kNoItemLimit);
    // Compares addresses: the lookup must return the table's own row, not an equal one from
    // elsewhere.
    EXPECT_EQ(FindServerList(e.dataId), &row);

    TCustomItemsBase& list = row.Items();
    EXPECT_EQ(&list, &row.Items()) << "one instance per accessor";
    EXPECT_EQ(list.DataId(), e.dataId);
    EXPECT_EQ(list.DataName(), e.name);
    EXPECT_EQ(list.MaxItemCount(), kNoItemLimit);
    EXPECT_EQ(list.FileName(), folder_.Path() / e.file);
  }
  EXPECT_EQ(FindServerList(16), nullptr);  // a daily series list, in its own table
}

// A pushed change is routed by DataId alone, so no two lists of any table may share one.
TEST_F(ServerListsTest, DataIdsAreDistinctAcrossAllTables) {
  // A multiset keeps repeated ids, so count(id) shows a clash; a plain set would swallow the
  // second one.
  std::multiset<int> ids;
  for (const auto& row : ServerLists()) ids.insert(row.DataId);
  for (const auto& row : Shared::SharedLists()) ids.insert(row.DataId);
  for (const auto& row : DailySeriesLists()) ids.insert(row.DataId);
  for (const auto& row : HPriceLists()) ids.insert(row.DataId);
  for (const auto& row : IndexCharts()) ids.insert(row.DataId);
  for (const int id : ids) EXPECT_EQ(ids.count(id), 1u) << id;
  // One term for each table in the order of the loops above, 37 in all; a list added to a table
  // needs its term raised.
  EXPECT_EQ(ids.size(), 16u + 9u + 4u + 6u + 2u);
  for (const int id : ids) {
    // The range from the KOSPI sector base to the sector end must stay free of these ids, both
    // ends included.
    EXPECT_FALSE(id >= kKospiSectorDataIdBase && id <= kSectorDataIdEnd) << id;
  }
}

// The wire form of each list: what a pushed item reads as, which key it gets and how it is
// written back (the same array goes into the list's file and its change messages).
TEST_F(ServerListsTest, PositionalFormsReadKeyAndWriteBack) {
  // The accessor is a plain function pointer returning the base class, so lists of different item
  // types share one loop and each is fetched only when its case runs.
  struct Case {
    TCustomItemsBase& (*list)();
    const char* in;
    const char* key;
    const char* out;
  };
  // An array that is too short is not refused: it still adds an item, but with default fields and
  // an empty key. The sector quote with eight elements, for example, comes back as an empty code
  // and zeros although its first element was "0001".
  const Case kCases[] = {
      {[]() -> TCustomItemsBase& { return VolRankLogicItems(); }, R"(["005930"])", "005930",
       R"(["005930"])"},
      {[]() -> TCustomItemsBase& { return VolRankLogicItems(); }, R"([5930])", "5930",
       R"(["5930"])"},
      // Score lists: [StockCode, Idx], Idx optional.
      {[]() -> TCustomItemsBase& { return StockScoreTotalItems(); }, R"(["000660"])", "000660",
       R"(["000660",0])"},
      {[]() -> TCustomItemsBase& { return StockScoreChartItems(); }, R"(["000660","7"])", "000660",
       R"(["000660",7])"},
      {[]() -> TCustomItemsBase& { return TopSPFItems(); }, R"(["035420",1])", "035420",
       R"(["035420"])"},
      // Every number of a sector quote is a float; V only from a tenth element.
      {[]() -> TCustomItemsBase& { return CompositeIndexItems(); },
       R"(["0001",2500,2510.5,2490,2505,46027,0.5,12.5,"코스피"])", "0001",
       R"(["0001",2500.0,2510.5,2490.0,2505.0,46027.0,0.5,12.5,"코스피",0.0])"},
      {[]() -> TCustomItemsBase& { return CompositeIndexItems(); },
       R"(["0001",1,2,3,4,5,6,7,"x",99])", "0001",
       R"(["0001",1.0,2.0,3.0,4.0,5.0,6.0,7.0,"x",99.0])"},
      {[]() -> TCustomItemsBase& { return CompositeIndexItems(); }, R"(["0001",1,2,3,4,5,6,7])", "",
       R"(["",0.0,0.0,0.0,0.0,0.0,0.0,0.0,"",0.0])"},
      {[]() -> TCustomItemsBase& { return PcAdItems(); }, R"(["7","http://a/i.png","http://a"])",
       "7", R"(["7","http://a/i.png","http://a"])"},
      {[]() -> TCustomItemsBase& { return PcAdItems(); }, R"(["7","http://a/i.png"])", "",
       R"(["","",""])"},
      {[]() -> TCustomItemsBase& { return UpjongItems(); }, R"([2,"001","종합"])", "001",
       R"([2,"001","종합"])"},
      {[]() -> TCustomItemsBase& { return UpjongItems(); }, R"([2,"001"])", "", R"([0,"",""])"},
      // Market indicators: 15 elements, the unsigned figures through the 32-bit conversion.
      {[]() -> TCustomItemsBase& { return KospiStockIndexDataItems(); },
       R"([1,"2026-01-05",2500.5,-3.5,-0.14,3000000000,1.5e12,1,2,3,4,5,6,7,4294967295])",
       "1|2026-01-05",
       R"([1,"2026-01-05",2500.5,-3.5,-0.14,3000000000,1500000000000.0,1,2,3,4,5,6,7,4294967295])"},
      {[]() -> TCustomItemsBase& { return KosdaqStockIndexDataItems(); },
       R"([2,"2026-01-05",1,2,3,4,5,6,7,8,9,10,11,12])", "0|",
       R"([0,"",0.0,0.0,0.0,0,0.0,0,0,0,0,0,0,0,0])"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.in);
    TCustomItemsBase& list = c.list();
    // Several cases use the same list, so it is emptied first; otherwise ToJA would also give the
    // items of earlier cases. The recorder comes after this and sees only the addition.
    list.Clear(true);
    ChangeRecorder recorder(list.DataId());
    // The key must come from the array: the last argument is a text that would show up in the
    // event if it were used as the code.
    ASSERT_TRUE(list.ProcessItemChange(TItemChangeType::icAdd, JA(c.in), "ignored"));
    EXPECT_THAT(recorder.events, ElementsAre(std::string("add:") + c.key));
    EXPECT_EQ(list.ToJA().dump(), std::string("[") + c.out + "]");
  }
}

TEST_F(ServerListsTest, NewRankOfTheSameStockIsStoredWithoutAnUpdateAnnouncement) {
  TStockScoreSPItems& list = StockScoreSPItems();
  ChangeRecorder recorder(kStockScoreSPDataId);
  list.ProcessItemChange(TItemChangeType::icAdd, JA(R"(["005930",7])"), "");
  list.ProcessItemChange(TItemChangeType::icUpdate, JA(R"(["005930",3])"), "");
  // The rank went from 7 to 3 without an update event, so a listener to these messages does not
  // learn of the new rank; it has to be read from the item.
  EXPECT_THAT(recorder.events, ElementsAre("add:005930"));
  EXPECT_EQ(list.Item("005930")->Data().Idx, 3);
  EXPECT_EQ(list.MaxCount(), 50);
}

TEST_F(ServerListsTest, TopBuyingListsKeepEveryItemTheServerSends) {
  TTopSPItems& list = TopSPFKItems();
  TJsonArray whole = TJsonArray::array();
  // Sixty items with the codes "0" to "59", ten more than MaxCount, so a list that trimmed to that
  // figure would fail the count below.
  for (int i = 0; i < 60; ++i) whole.push_back(TJsonArray::array({std::to_string(i)}));
  ASSERT_TRUE(list.FromJA(whole));
  EXPECT_EQ(list.Count(), 60);
  EXPECT_EQ(list.MaxCount(), 50);
}

TEST_F(ServerListsTest, MarketIndicatorKeyAndValidity) {
  TStockIndexData data;
  data.MarketType = TMarketType::mtKOSPI;
  data.DateText = "2026-01-05";
  // The key joins the market's number and the date with a bar, so the same date in two markets
  // gives two keys.
  EXPECT_EQ(data.Key(), "1|2026-01-05");
  EXPECT_FALSE(data.IsValid());  // Inmoney1 is 0
  data.Inmoney1 = 1;
  EXPECT_TRUE(data.IsValid());
  data.MarketType = TMarketType::mtNone;
  EXPECT_FALSE(data.IsValid());
}

// NaN compares false with every number, even under equality, so a validity check that rejects by
// comparing with zero does not catch it. Zero in V is refused, NaN in V is accepted, and an empty
// code is refused even then.
TEST_F(ServerListsTest, SectorQuoteValidityLetsNotANumberPass) {
  TCompositeIndexData data;
  data.Upcode = "0001";
  data.O = data.H = data.L = data.C = data.V = 1;
  data.T = 46027;
  EXPECT_TRUE(data.IsValid());
  data.V = 0;
  EXPECT_FALSE(data.IsValid());
  data.V = std::nan("");
  EXPECT_TRUE(data.IsValid());
  data.Upcode.clear();
  EXPECT_FALSE(data.IsValid());
}

TEST_F(ServerListsTest, SectorQuoteByMarketIsLookedUpInTheProcessWideList) {
  // This list has the same DataId but is a separate object; the static lookup must not find the
  // item stored in it.
  TCompositeIndexItems local(kCompositeIndexDataId, "local");
  local.ProcessItemChange(TItemChangeType::icAdd, JA(R"(["1001",1,2,3,4,5,6,7,"KOSDAQ"])"), "");
  EXPECT_EQ(TCompositeIndexItems::GetItemByMarketType(TMarketType::mtKOSDAQ), nullptr);

  CompositeIndexItems().ProcessItemChange(TItemChangeType::icAdd,
                                          JA(R"(["1001",1,2,3,4,5,6,7,"KOSDAQ"])"), "");
  CompositeIndexItems().ProcessItemChange(TItemChangeType::icAdd,
                                          JA(R"(["0001",1,2,3,4,5,6,7,"KOSPI"])"), "");
  // Code 1001 answers for KOSDAQ and 0001 for KOSPI, whatever order they were pushed in; a market
  // without a code gives null.
  const auto kosdaq = TCompositeIndexItems::GetItemByMarketType(TMarketType::mtKOSDAQ);
  ASSERT_NE(kosdaq, nullptr);
  EXPECT_EQ(kosdaq->Data().UpName, "KOSDAQ");
  EXPECT_EQ(TCompositeIndexItems::GetItemByMarketType(TMarketType::mtKOSPI)->Data().UpName,
            "KOSPI");
  EXPECT_EQ(TCompositeIndexItems::GetItemByMarketType(TMarketType::mtNone), nullptr);
}

TEST_F(ServerListsTest, SectorNameByCode) {
  // The raw string needs its own delimiter j, because the closing bracket and quote after KOSPI
  // would otherwise end the literal.
  UpjongItems().ProcessItemChange(TItemChangeType::icAdd, JA(R"j([1,"01","종합(KOSPI)"])j"), "");
  EXPECT_EQ(UpjongItems().UpjongName("01"), "종합(KOSPI)");
  // Codes are compared as text, not as numbers: "001" does not find "01", and an unknown code
  // gives an empty name.
  EXPECT_EQ(UpjongItems().UpjongName("001"), "");
}

// A company's results: ten periods, newest first once calculated.
TFinanceData FinanceOf(const char* firstDate, double firstProfit) {
  // Only two periods are given in the array; the arguments then replace the date and profit of the
  // first, so two records can be made to differ in a single value.
  TFinanceData data;
  data.FromJA(JA(R"([0,[[0,"2025/09",1000,100,50,0,0,0],[1,"2025/06",900,80,40,0,0,0]]])"));
  data.Values[0].DateText = firstDate;
  data.Values[0].BizProfit = firstProfit;
  return data;
}

TEST_F(ServerListsTest, CompanyResultsCompareCodesIgnoringCase) {
  TCorpPerfData a{"a0001", FinanceOf("2025/09", 100)};
  TCorpPerfData b{"A0001", FinanceOf("2025/09", 100)};
  EXPECT_TRUE(TCorpPerfTraits::IsSame(a, b));
  // The codes still match, so the difference between 100 and 101 in one profit alone makes the
  // records unequal.
  b.FFinanceData = FinanceOf("2025/09", 101);
  EXPECT_FALSE(TCorpPerfTraits::IsSame(a, b));
}

TEST_F(ServerListsTest, CompanyResultsAreRecalculatedOnStoreAndFoundPerStock) {
  TCorpPerfItems& list = CorpPerfQuarterItems();
  TFinanceData finance = FinanceOf("2025/09", 100);
  // Set to zero so that the 10 expected below can only come from the recalculation: a profit of
  // 100 is 10 percent of the 1000 in the same period.
  finance.Values[0].BizProfitPercnt = 0;
  bool changed = false;
  list.TryAddOrUpdate("005930", finance, changed);
  EXPECT_TRUE(changed);
  EXPECT_DOUBLE_EQ(finance.Values[0].BizProfitPercnt, 10);  // the caller's record, recalculated
  EXPECT_EQ(list.GetLastestDetail("005930").DateText, "2025/09");
  EXPECT_EQ(list.GetLastestIssuedDetail("005930").DateText, "2025/09");
  // A stock without results gives a detail with an empty date, so callers can test the date
  // instead of handling a missing item.
  EXPECT_EQ(list.GetLastestDetail("000660").DateText, "");

  // The same record again counts as no change. The flag is still true from the first call, so this
  // also shows that it is written on both outcomes.
  list.TryAddOrUpdate("005930", finance, changed);
  EXPECT_FALSE(changed);
}

TEST_F(ServerListsTest, CompanyResultsWalkSlotsAndWindows) {
  TCorpPerfData data;
  // Each slot carries its own position as Idx, so the callbacks below reveal exactly which slots
  // they were handed.
  for (int i = 0; i < TFinanceData::kValueCount; ++i) data.FFinanceData.Values[i].Idx = i;

  std::vector<std::string> calls;
  // The callback type is named at each call because it selects the kind of walk: one slot, or a
  // window of two, three or four.
  data.Iterate(TCorpPerfData::TIter(
      [&](const TFinanceData&, const TFinanceDataDetail& d, bool&, int count, int index) {
        calls.push_back(std::to_string(index) + ":" + std::to_string(d.Idx) + "/" +
                        std::to_string(count));
      }));
  EXPECT_EQ(calls.size(), 10u);
  EXPECT_EQ(calls.back(), "9:9/10");

  calls.clear();
  // The later slots arrive farthest first, d2 before d1. The text puts them back in order: "0:012"
  // is index 0 with slots 0, 1 and 2.
  data.Iterate(TCorpPerfData::TIterEx3([&](const TFinanceData&, const TFinanceDataDetail& d, bool&,
                                           int, int index, const TFinanceDataDetail& d2,
                                           const TFinanceDataDetail& d1) {
    calls.push_back(std::to_string(index) + ":" + std::to_string(d.Idx) + std::to_string(d1.Idx) +
                    std::to_string(d2.Idx));
  }));
  // Only whole windows are visited: ten slots hold 10 - 3 + 1 = 8 windows of three, the last one
  // starting at slot 7.
  EXPECT_EQ(calls.size(), 8u);
  EXPECT_EQ(calls.front(), "0:012");
  EXPECT_EQ(calls.back(), "7:789");

  int windows = 0;
  data.Iterate(
      TCorpPerfData::TIterEx4([&](const TFinanceData&, const TFinanceDataDetail& d, bool& stop, int,
                                  int, const TFinanceDataDetail& d3, const TFinanceDataDetail& d2,
                                  const TFinanceDataDetail& d1) {
        EXPECT_EQ(d1.Idx, d.Idx + 1);
        EXPECT_EQ(d2.Idx, d.Idx + 2);
        EXPECT_EQ(d3.Idx, d.Idx + 3);
        // Ten slots hold seven windows of four; setting stop in the third must end the walk there,
        // leaving the count at 3.
        if (++windows == 3) stop = true;
      }));
  EXPECT_EQ(windows, 3);

  int pairs = 0;
  data.Iterate(TCorpPerfData::TIterEx2([&](const TFinanceData&, const TFinanceDataDetail&, bool&,
                                           int, int, const TFinanceDataDetail&) { ++pairs; }));
  // Windows of two leave out only the last slot as a start, which makes nine.
  EXPECT_EQ(pairs, 9);
}

// The rise-rate ranking announces only additions and removals, with messages of its own.
class CRRankRecorder {
 public:
  CRRankRecorder() {
    auto& m = platform::TMessageManager::DefaultManager();
    change_ = m.Subscribe<TMsgCRRankLogicItemChange>([this](const void* sender,
                                                            const TMsgCRRankLogicItemChange& msg) {
      static const char* const kNames[] = {"add", "update", "remove"};
      // The message names the stock twice, by item and by code, and the two must agree; without an
      // item the code must be empty.
      EXPECT_EQ(msg.Item ? msg.Item->Data().FStockCode : "", msg.StockCode);
      events.push_back(std::string(kNames[static_cast<int>(msg.ChangeType)]) + ":" + msg.StockCode);
      senders.push_back(sender);
    });
    begin_ = m.Subscribe<TMsgCRRankLogicItemsBeginUpdate>(
        [this](const void*, const TMsgCRRankLogicItemsBeginUpdate&) { events.push_back("begin"); });
    loaded_ = m.Subscribe<TMsgCRRankLogicItemsLoaded>(
        [this](const void*, const TMsgCRRankLogicItemsLoaded&) { events.push_back("loaded"); });
    end_ = m.Subscribe<TMsgCRRankLogicItemsEndUpdate>(
        [this](const void*, const TMsgCRRankLogicItemsEndUpdate&) { events.push_back("end"); });
  }
  ~CRRankRecorder() {
    auto& m = platform::TMessageManager::DefaultManager();
    m.Unsubscribe<TMsgCRRankLogicItemChange>(change_);
    m.Unsubscribe<TMsgCRRankLogicItemsBeginUpdate>(begin_);
    m.Unsubscribe<TMsgCRRankLogicItemsLoaded>(loaded_);
    m.Unsubscribe<TMsgCRRankLogicItemsEndUpdate>(end_);
  }

  std::vector<std::string> events;
  std::vector<const void*> senders;

 private:
  platform::TMessageManager::SubscriptionId change_, begin_, loaded_, end_;
};

TEST_F(ServerListsTest, RiseRateRankingAnnouncesAdditionsAndRemovalsInItsOwnMessages) {
  TCRRankLogicItems& list = CRRankLogicItems();
  // Listens for the general change messages of the same DataId; it must stay empty to the end, or
  // listeners to both kinds would hear a change twice.
  ChangeRecorder generic(kCRRankLogicDataId);
  CRRankRecorder recorder;

  list.ProcessItemChange(TItemChangeType::icAdd, JA(R"(["A"])"), "");
  list.ProcessItemChange(TItemChangeType::icAdd, JA(R"(["B"])"), "");
  list.ProcessItemChange(TItemChangeType::icUpdate, JA(R"(["A"])"), "");
  EXPECT_THAT(recorder.events, ElementsAre("add:A", "add:B"));

  recorder.events.clear();
  ASSERT_TRUE(list.FromJA(JA(R"([["B"],["C"]])")));
  // The list held A and B. B is in the new array too and stays silent, C is added before A is
  // removed, and "loaded" comes before "end".
  EXPECT_THAT(recorder.events, ElementsAre("begin", "add:C", "remove:A", "loaded", "end"));
  EXPECT_EQ(list.Count(), 2);

  recorder.events.clear();
  list.Remove(std::string("B"));
  EXPECT_THAT(recorder.events, ElementsAre("remove:B"));
  // Clearing events left senders alone, so this covers all five changes of the test: three
  // additions and two removals.
  for (const void* sender : recorder.senders) {
    // The sender arrives as an untyped address, so the list is converted to the base class first;
    // the two addresses need not be equal in a derived object.
    EXPECT_EQ(sender, static_cast<const TCustomItemsBase*>(&list));
  }
  EXPECT_TRUE(generic.events.empty());
}

TEST_F(ServerListsTest, RiseRateRankingLoadAnnouncesEveryItem) {
  ASSERT_TRUE(platform::ForceDirectories(folder_.Path() / "data"));
  {
    // The writer's addition happens before the recorder exists, so it cannot be mistaken for one
    // announced by the load.
    TCRRankLogicItems writer;
    writer.ProcessItemChange(TItemChangeType::icAdd, JA(R"(["A"])"), "");
    ASSERT_TRUE(writer.Save(true));
  }
  CRRankRecorder recorder;
  TCRRankLogicItems reader;
  // The reader is a new, empty list, so the saved item counts as an addition and is announced
  // between "begin" and "loaded".
  reader.Load();
  EXPECT_THAT(recorder.events, ElementsAre("begin", "add:A", "loaded", "end"));
}

}  // namespace
