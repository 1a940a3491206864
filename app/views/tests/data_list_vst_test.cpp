/*
 * Checks the lists that show one stock's data: performance by period, daily and detailed trading
 * by investor, executives and major holders. A test designs a tree, attaches a list, sets the
 * stock code and then stores an item in the matching collection, followed for the trading and
 * performance lists by the message that announces it. The list turns the stored item into rows,
 * which are read back as column texts, node identities and key lookups. The code has to be set
 * before the data arrives, because a list ignores replies for a stock it is not showing.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <memory>
#include <string>
#include <vector>

#include "app/client/client_messages.h"
#include "app/foundation/app_messages.h"
#include "app/foundation/data/daily_series_lists.h"
#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/shared_lists.h"
#include "app/foundation/data/stock_items.h"
#include "app/views/corp_perf_sp_vst.h"
#include "app/views/designs/data_list_designs.h"
#include "app/views/executives_vst.h"
#include "app/views/major_stock_holder_vst.h"
#include "app/views/sp_detail_vst.h"
#include "app/views/stock_daily_sp_vst.h"
#include "app/views/tests/views_test_support.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/message_manager.h"
#include "platform/qt/virtual_tree.h"

namespace {

using namespace std::chrono_literals;
using Client::VST::TCorpPerfSPVST;
using Client::VST::TExecutivesVST;
using Client::VST::TMajorStockHolderVST;
using Client::VST::TSPDetailVST;
using Client::VST::TStockDailySPVST;
using platform::qt::PVirtualNode;
using platform::qt::TSortDirection;
using platform::qt::TVirtualStringTree;
using views_test::TestStock;

// The base price is 10,000, so a close of 10,200 reads as +2.00%.
const std::vector<TestStock> kDataStocks = {
    {.Code = "005930", .Name = "삼성전자", .Close = 10200},
    {.Code = "066570", .Name = "LG전자", .Close = 9800},
};

using views_test::Send;

// One period: [Idx, DateText, SalesAmt, BizProfit, NetProfit, BizProfitPercnt, BizProfitCR,
// IsForecast].
struct Period {
  const char* DateText;
  double BizProfit;
};

// Builds [code, [periodType, details]], with type 0 for quarters and 1 for years. The change rate
// is sent as 0, so a text such as 25.0% has to be computed from neighbouring profits.
TJsonArray CorpPerfJA(const std::string& code, int periodType, const std::vector<Period>& periods) {
  TJsonArray details = TJsonArray::array();
  int idx = 0;
  for (const Period& p : periods)
    details.push_back(TJsonArray::array({idx++, p.DateText, 100.0, p.BizProfit, 1.5, 0, 0, 0}));
  return TJsonArray::array({code, TJsonArray::array({periodType, details})});
}

// [code, [[T, F, K, M, R] ...]]
TJsonArray DailySPJA(const std::string& code, const std::vector<double>& days) {
  // The day varies and the four figures are fixed, so tests can tell rows apart by day and still
  // expect known texts.
  TJsonArray entries = TJsonArray::array();
  for (double day : days) entries.push_back(TJsonArray::array({day, 1000, -2000, 300, 700}));
  return TJsonArray::array({code, entries});
}

// [[code, [[T, F, K, M, R, FI, IR, IT, PF, BK, EF, FD, ET, PR, GV, FR, FN, C, CH, CR, V] ...]]]
TJsonArray SPDetailJA(const std::string& code, const std::vector<double>& days) {
  // The figures have mixed signs to exercise the plus and minus in the texts. Unlike DailySPJA,
  // the result has one more array around the [code, entries] pair.
  TJsonArray entries = TJsonArray::array();
  for (double day : days) {
    entries.push_back(TJsonArray::array({day, 5, -6, 7, -8, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                         9000, 100, 1.25, 123456}));
  }
  return TJsonArray::array({TJsonArray::array({code, entries})});
}

class DataListVSTTest : public views_test::ViewsTest {
 protected:
  // The stocks are loaded before a test sets a code, since most lists here look the code up in the
  // stock master.
  DataListVSTTest() {
    LoadStocks(kDataStocks);
    ClearCollections();
  }
  ~DataListVSTTest() override { ClearCollections(); }

  // Empties the six collections used here. They are global, so items left by one test would
  // otherwise be found by the next; running it at both ends also covers items left by other
  // fixtures.
  static void ClearCollections() {
    Data::Items::CorpPerfYearItems().Clear(true);
    Data::Items::CorpPerfQuarterItems().Clear(true);
    Data::Items::DailySPItems().Clear(true);
    Data::Items::SPDetailItems().Clear(true);
    Data::Items::Shared::ExecutivesItems().Clear(true);
    Data::Items::Shared::MajorStockHolderItems().Clear(true);
  }

  // The client core's road: the collection stores the item, then the received message.
  static void ReceiveCorpPerf(const std::string& code, int periodType,
                              const std::vector<Period>& periods) {
    // The period type picks the collection here and the message below. The two must agree, or the
    // list would be told about an item stored elsewhere.
    auto& items = periodType == 0 ? Data::Items::CorpPerfQuarterItems()
                                  : Data::Items::CorpPerfYearItems();
    ASSERT_TRUE(items.ProcessItemChange(TItemChangeType::icAdd,
                                        CorpPerfJA(code, periodType, periods), code));
    if (periodType == 0) {
      Send(TMsgCorpPerfQtItemReceived(code));
    } else {
      Send(TMsgCorpPerfYrItemReceived(code));
    }
  }
  static void ReceiveDailySP(const std::string& code, const std::vector<double>& days) {
    ASSERT_TRUE(Data::Items::DailySPItems().ProcessItemChange(TItemChangeType::icAdd,
                                                              DailySPJA(code, days), code));
    Send(TMsgStockDailySPReceived(code));
  }
  static void ReceiveSPDetail(const std::string& code, const std::vector<double>& days) {
    auto& items = Data::Items::SPDetailItems();
    ASSERT_TRUE(items.ProcessItemChange(TItemChangeType::icAdd, SPDetailJA(code, days), code));
    // The message carries the stored item's data rather than a code, so the item has to be in the
    // collection before the message is built.
    Send(TMsgSPDetailReceived(items.Item(code)->Data()));
  }

  // Returns one column's texts from top to bottom, so a comparison checks the content and the
  // order of the rows together.
  static std::vector<std::string> Column(TVirtualStringTree& tree, int column) {
    std::vector<std::string> texts;
    for (PVirtualNode node = tree.GetFirst(); node; node = tree.GetNext(node))
      texts.push_back(tree.Text(node, column));
    return texts;
  }
  // Node pointers identify rows, so equal lists before and after a step mean that no row was
  // rebuilt.
  static std::vector<PVirtualNode> Nodes(TVirtualStringTree& tree) {
    std::vector<PVirtualNode> nodes;
    for (PVirtualNode node = tree.GetFirst(); node; node = tree.GetNext(node))
      nodes.push_back(node);
    return nodes;
  }
  // Calls the tree's handler directly instead of sending a mouse event, so the column need not be
  // on screen.
  static void ClickHeader(TVirtualStringTree& tree, int column) {
    platform::qt::TVTHeaderHitInfo info;
    info.Column = column;
    tree.Events().OnHeaderClick(&tree.Header(), info);
  }

  TVirtualStringTree tree_;
};

// Two quarters more than the five the list shows, so that the cut is visible: 2024/09 and 2024/06
// get no row. The signs change twice to produce both turn texts.
const std::vector<Period> kSevenQuarters = {{"2025/12", 50},  {"2025/09", -10}, {"2025/06", 20},
                                            {"2025/03", 16},  {"2024/12", 5},   {"2024/09", 5},
                                            {"2024/06", 4}};
const std::vector<Period> kSixYears = {{"2025/12", 80}, {"2024/12", 60}, {"2023/12", 40},
                                       {"2022/12", 20}, {"2021/12", 10}, {"2020/12", 5}};

TEST_F(DataListVSTTest, CorpPerfShowsFiveQuartersThenFourYearsNewestFirstWithTurnTexts) {
  DesignCorpPerfSPVST(tree_);
  TCorpPerfSPVST list(&tree_);
  list.SetStockCode("005930");
  // The years arrive first but must still stand below the quarters, so the order cannot depend on
  // which reply comes in first.
  ReceiveCorpPerf("005930", 1, kSixYears);
  ReceiveCorpPerf("005930", 0, kSevenQuarters);

  EXPECT_EQ(Column(tree_, 0),
            (std::vector<std::string>{"2025/12", "2025/09", "2025/06", "2025/03", "2024/12",
                                      "2025", "2024", "2023", "2022"}));
  EXPECT_TRUE(list.Exists("0|2025/12"));
  EXPECT_TRUE(list.Exists("1|2025/12"));  // a year and a quarter of one DateText are two rows
  EXPECT_FALSE(list.Exists("0|2024/09"));
  struct Case {
    int row;
    int column;
    const char* text;
  };
  // A change of sign has no meaningful rate and gets a word instead. Otherwise the rate is taken
  // against the earlier period: from 16 to 20 is 4 of 16, or 25.0%.
  const Case kCases[] = {
      {0, 2, "흑자전환"},  // -10 before 50
      {1, 2, "적자전환"},  // 20 before -10
      {2, 2, "25.0%"},     // 16 before 20
      {0, 1, "50.0"},      {1, 1, "-10.0"}, {0, 3, "1.5"},
  };
  const std::vector<PVirtualNode> nodes = Nodes(tree_);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tree_.Text(nodes[static_cast<size_t>(c.row)], c.column), c.text);
  }
  EXPECT_EQ(tree_.UpdateCount(), 0);
}

// Column 0 goes through sorted, reversed and unsorted. The ascending direction stands for newest
// first in this list, so descending puts the oldest day on top.
TEST_F(DataListVSTTest, TheHeaderCycleReversesThenClearsTheSortColumnWithTheAscendingOrder) {
  DesignStockDailySPVST(tree_);
  TStockDailySPVST list(&tree_);
  list.SetStockCode("005930");
  const double today = platform::Date();
  // The days arrive unsorted, so the newest-first order below has to come from the list's own
  // sorting.
  ReceiveDailySP("005930", {today - 2, today, today - 1});
  const std::vector<std::string> newestFirst = {
      platform::FormatDateTime("mm.dd.", today), platform::FormatDateTime("mm.dd.", today - 1),
      platform::FormatDateTime("mm.dd.", today - 2)};
  ASSERT_EQ(Column(tree_, 0), newestFirst);

  ClickHeader(tree_, 0);
  EXPECT_EQ(tree_.Header().SortDirection(), TSortDirection::sdDescending);
  EXPECT_EQ(Column(tree_, 0),
            (std::vector<std::string>{newestFirst[2], newestFirst[1], newestFirst[0]}));
  // The second click drops the sort column instead of turning the direction once more, and the
  // rows return to newest first.
  ClickHeader(tree_, 0);
  EXPECT_EQ(tree_.Header().SortColumn(), platform::qt::NoColumn);
  EXPECT_EQ(Column(tree_, 0), newestFirst);
  ClickHeader(tree_, 3);
  EXPECT_EQ(tree_.Header().SortColumn(), 3);
  EXPECT_EQ(Column(tree_, 0), newestFirst);  // the column is ignored
}

TEST_F(DataListVSTTest, StockCodeTakesOnlyMasterStocksAndTheSameCodeKeepsTheRows) {
  DesignStockDailySPVST(tree_);
  TStockDailySPVST list(&tree_);
  list.SetStockCode("005930");
  const double today = platform::Date();
  ReceiveDailySP("005930", {today, today - 1});
  const std::vector<PVirtualNode> before = Nodes(tree_);
  ASSERT_EQ(before.size(), 2u);

  // Setting the code already shown must not clear and reload, or the nodes would be new ones.
  list.SetStockCode("005930");
  EXPECT_EQ(Nodes(tree_), before);

  // A code unknown to the master counts as no stock: the code becomes empty, and the rows and
  // their keys go with it.
  list.SetStockCode("999999");
  EXPECT_EQ(list.StockCode(), "");
  EXPECT_FALSE(list.StockItem());
  EXPECT_EQ(tree_.TotalCount(), 0u);
  EXPECT_FALSE(list.Exists(platform::DateOf(today)));
  // The collection accepts this item, but the list shows no stock, so the announcement adds
  // nothing.
  ReceiveDailySP("999999", {today});
  EXPECT_EQ(tree_.TotalCount(), 0u);
}

TEST_F(DataListVSTTest, DailyReloadSweepsGoneDaysKeepsTheOthersAndSkipsEntriesWithoutDay) {
  DesignStockDailySPVST(tree_);
  TStockDailySPVST list(&tree_);
  list.SetStockCode("005930");
  const double today = platform::Date();
  // The fraction is a time of day: today + 0.4 is 09:36, yet the row is found under the whole day.
  ReceiveDailySP("005930", {today + 0.4, today - 1, today - 2});
  const PVirtualNode kept = list.NodeOf(platform::DateOf(today - 1));
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(list.Exists(today));  // keyed by the day, whatever the time

  // The second reply replaces the set of days. Yesterday stays in its old node, today and the day
  // before yesterday are swept, the entry with day 0 is skipped and one new day is added, which
  // makes two rows.
  ReceiveDailySP("005930", {today - 1, 0, today - 3});
  EXPECT_EQ(list.NodeOf(platform::DateOf(today - 1)), kept);
  EXPECT_FALSE(list.Exists(today));
  EXPECT_FALSE(list.Exists(0));
  EXPECT_TRUE(list.Exists(today - 3));
  EXPECT_EQ(tree_.RootNodeCount(), 2u);
  EXPECT_EQ(list.FocusedItem().T, 0);  // no focus: a cleared record
  const TStockDailySPVST::TNodeData* row = list.Row(kept);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(tree_.Text(kept, 2), "1,000");
  EXPECT_EQ(tree_.Text(kept, 3), "-2,000");
  EXPECT_EQ(tree_.UpdateCount(), 0);

  // The stock's item removed from the collection.
  ASSERT_TRUE(Data::Items::DailySPItems().ProcessItemChange(TItemChangeType::icRemove,
                                                            TJsonArray::array(), "005930"));
  // Removing the item from the collection resets the list completely, code included, so a later
  // reply for that stock would find no list waiting for it.
  EXPECT_EQ(tree_.TotalCount(), 0u);
  EXPECT_EQ(list.StockCode(), "");
}

// The mended removal: only the own stock's removal empties a list.
TEST_F(DataListVSTTest, RemovingAStockFromTheMasterEmptiesOnlyTheListsOfThatStock) {
  const double today = platform::Date();
  // One tree for each list. They are declared before the lists and so are destroyed after them,
  // which the lists' tree pointers need.
  TVirtualStringTree perfTree, dailyTree, detailTree;
  DesignCorpPerfSPVST(perfTree);
  DesignStockDailySPVST(dailyTree);
  DesignSPDetailVST(detailTree);
  TCorpPerfSPVST perf(&perfTree);
  TStockDailySPVST daily(&dailyTree);
  TSPDetailVST detail(&detailTree);
  perf.SetStockCode("005930");
  daily.SetStockCode("005930");
  detail.SetStockCode("005930");
  ReceiveCorpPerf("005930", 0, kSevenQuarters);
  ReceiveDailySP("005930", {today, today - 1});
  ReceiveSPDetail("005930", {today - 1, today - 2});
  // Seven quarters were received, of which five are shown.
  ASSERT_EQ(perfTree.TotalCount(), 5u);
  ASSERT_EQ(dailyTree.TotalCount(), 2u);
  ASSERT_EQ(detailTree.TotalCount(), 2u);

  // The removal reaches all three lists, so each has to compare the removed code with its own
  // before clearing.
  StockItems().Remove("066570");
  EXPECT_EQ(perfTree.TotalCount(), 5u);
  EXPECT_EQ(dailyTree.TotalCount(), 2u);
  EXPECT_EQ(detailTree.TotalCount(), 2u);

  StockItems().Remove("005930");
  for (TVirtualStringTree* tree : {&perfTree, &dailyTree, &detailTree}) {
    EXPECT_EQ(tree->TotalCount(), 0u);
    // Emptying must also close its update bracket, or the tree would stay locked with no rows.
    EXPECT_EQ(tree->UpdateCount(), 0);
  }
  EXPECT_EQ(perf.StockCode(), "");
  EXPECT_EQ(daily.StockCode(), "");
  EXPECT_EQ(detail.StockCode(), "");
}

TEST_F(DataListVSTTest, TheServersClearEmptiesRowsAndKeysOfTheKeyedLists) {
  DesignCorpPerfSPVST(tree_);
  TCorpPerfSPVST list(&tree_);
  list.SetStockCode("005930");
  ReceiveCorpPerf("005930", 0, kSevenQuarters);
  ASSERT_TRUE(list.Exists("0|2025/12"));
  // The message is sent by itself, without touching the collection, so what is checked is the
  // list's own reaction.
  Send(TMsgClearData());
  EXPECT_EQ(tree_.TotalCount(), 0u);
  // The lookup has to be emptied with the rows; a key left behind would refer to a row that no
  // longer exists.
  EXPECT_FALSE(list.Exists("0|2025/12"));
  EXPECT_EQ(list.StockCode(), "005930");  // the code stays; the next reply fills the list again
  ReceiveCorpPerf("005930", 0, kSevenQuarters);
  EXPECT_EQ(tree_.TotalCount(), 5u);
}

TEST_F(DataListVSTTest, DetailWithoutTimeTakesTheLastTradeTimeAndTodaysRowShowsLivePrices) {
  DesignSPDetailVST(tree_);
  TSPDetailVST list(&tree_);
  list.SetStockCode("005930");
  const double today = platform::Date();
  // A day of 0 means today's running figures here, so the entry gets the last trade time, whereas
  // the daily list skips such an entry.
  ReceiveSPDetail("005930", {0, today - 1});
  const double lastTrade = StockItems().GetLastTradeTime("005930");
  ASSERT_GT(lastTrade, 0);
  // A precondition of the test: the row counts as today's only if the last trade fell on this day.
  ASSERT_TRUE(platform::IsSameDay(lastTrade, today));

  const PVirtualNode todays = list.NodeOf(today);
  const PVirtualNode yesterdays = list.NodeOf(today - 1);
  ASSERT_NE(todays, nullptr);
  ASSERT_NE(yesterdays, nullptr);
  EXPECT_EQ(tree_.GetFirst(), todays);
  // The record keeps the full time of the trade, while the lookup above finds the row by the day
  // alone.
  EXPECT_EQ(list.Row(todays)->Data.T, lastTrade);
  struct Case {
    PVirtualNode node;
    int column;
    std::string text;
  };
  // Today's price and rate come from the stock master, since the received 9,000 and 1.25 would be
  // out of date: 10,200 against 10,000 is +2.00%. Past days show what was received. The columns do
  // not follow the order of the fields: the third figure, 7, appears in column 1.
  const Case kCases[] = {
      {todays, 0, platform::FormatDateTime("yyyy-mm-dd", today)},
      {todays, 17, "10,200"},  // the master's close, not the row's 9,000
      {todays, 18, "+2.00%"},  // 10,200 against the base 10,000
      {yesterdays, 17, "9,000"},
      {yesterdays, 18, "+1.25%"},
      {yesterdays, 2, "+5"},
      {yesterdays, 3, "-6"},
      {yesterdays, 1, "+7"},
      {yesterdays, 16, "+12"},
      {yesterdays, 19, "123,456"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.column);
    EXPECT_EQ(tree_.Text(c.node, c.column), c.text);
  }

  ClickHeader(tree_, 0);  // ignored
  EXPECT_EQ(tree_.Header().SortDirection(), TSortDirection::sdAscending);
  EXPECT_EQ(tree_.GetFirst(), todays);
}

// Spare width is divided evenly over the visible columns on top of their minimum widths, and what
// the division leaves goes to the last one.
TEST_F(DataListVSTTest, SpringColumnsShareTheSpareWidthAndGiveTheRestToTheLastColumn) {
  DesignSPDetailVST(tree_);
  TSPDetailVST list(&tree_);
  platform::qt::TVirtualTreeColumns& columns = tree_.Header().Columns();
  const std::vector<int> visible = columns.GetVisibleColumns();
  ASSERT_EQ(visible.size(), 16u);
  int minimum = 0;
  for (int column : visible) minimum += columns[column].MinWidth();
  // Shown before resizing, because Qt delays the resize events of a hidden widget and the header
  // would keep its old width.
  tree_.show();
  struct Case {
    int spare;
    int share;   // added to every minimum width, -1: widths stay
    int lastAdd; // added to the last column's width after that
  };
  // With 16 columns, 117 spare pixels give 7 to each and leave 5. Ten pixels are less than one for
  // each column, so the widths stay at 100 and the last gets all 10. Exactly 48 gives 3 to each
  // with nothing left.
  const Case kCases[] = {{16 * 7 + 5, 7, 5}, {10, -1, 10}, {16 * 3, 3, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.spare);
    const int wanted = minimum + 22 + c.spare;
    // The tree is wider than its header by its frame, so that difference is added to give the
    // header exactly the wanted width.
    tree_.resize(wanted + (tree_.width() - tree_.header()->width()), 300);
    ASSERT_EQ(tree_.header()->width(), wanted);
    // Resets what the previous case left, and gives the case without a share a known width to
    // keep.
    for (int column : visible) columns[column].SetWidth(100);
    list.ExecSpringColumnsFull();
    const int last = columns.GetLastVisibleColumn();
    for (int column : visible) {
      const int base = c.share < 0 ? 100 : columns[column].MinWidth() + c.share;
      EXPECT_EQ(columns[column].Width(), column == last ? base + c.lastAdd : base) << column;
    }
  }
}

struct RosterFixture {
  // Builds [code, date, details], one entry for each name in the order given, with the name
  // repeated in the career text.
  static TJsonArray ExecutivesJA(const std::string& code, const std::vector<std::string>& names) {
    TJsonArray details = TJsonArray::array();
    for (const std::string& name : names)
      details.push_back(TJsonArray::array({"이사", name, 1200, "경력 " + name}));
    return TJsonArray::array({code, "2025/12", details});
  }
};

TEST_F(DataListVSTTest, ExecutivesFollowTheCollectionsOrderWhateverHeaderIsClicked) {
  DesignExecutivesVST(tree_);
  TExecutivesVST list(&tree_);
  list.SetStockCode("005930");
  // No message follows: a change in the collection is enough to make this list load.
  ASSERT_TRUE(Data::Items::Shared::ExecutivesItems().ProcessItemChange(
      TItemChangeType::icAdd, RosterFixture::ExecutivesJA("005930", {"홍길동", "김철수", "이영희"}),
      "005930"));
  // The names are in neither ascending nor descending order, so a sort in either direction would
  // show.
  const std::vector<std::string> order = {"홍길동", "김철수", "이영희"};
  ASSERT_EQ(Column(tree_, 1), order);
  EXPECT_EQ(tree_.Text(tree_.GetFirst(), 2), "1,200");
  // Three clicks on one column pass through the whole cycle that the daily list has, then two
  // other columns are tried.
  for (int column : {1, 1, 1, 3, 0}) {
    ClickHeader(tree_, column);
    EXPECT_EQ(Column(tree_, 1), order);
  }
  // Another stock's change does not reload; a code is stored unchecked.
  ASSERT_TRUE(Data::Items::Shared::ExecutivesItems().ProcessItemChange(
      TItemChangeType::icAdd, RosterFixture::ExecutivesJA("066570", {"박민수"}), "066570"));
  EXPECT_EQ(Column(tree_, 1), order);
  // Unlike the trading lists, this one keeps a code the master does not know and simply finds no
  // rows for it.
  list.SetStockCode("123456");
  EXPECT_EQ(list.StockCode(), "123456");
  EXPECT_EQ(tree_.TotalCount(), 0u);
}

// The seven fields map one to one onto the seven columns. An integer 0 and a floating 0.0 both
// give an empty text, so a blank cell stands for zero as well.
TEST_F(DataListVSTTest, MajorHoldersShowFiguresWithBlankZeros) {
  DesignMajorStockHolderVST(tree_);
  TMajorStockHolderVST list(&tree_);
  list.SetStockCode("005930");
  const TJsonArray details = TJsonArray::array(
      {TJsonArray::array({"삼성생명", "계열사", "법인", 1234567, 8.51, 0, 0.0})});
  ASSERT_TRUE(Data::Items::Shared::MajorStockHolderItems().ProcessItemChange(
      TItemChangeType::icAdd, TJsonArray::array({"005930", "2025/12", details}), "005930"));
  const PVirtualNode node = tree_.GetFirst();
  // The cells are read through this node, so a missing row has to stop the test here.
  ASSERT_NE(node, nullptr);
  const std::vector<std::string> expected = {"삼성생명", "계열사", "법인", "1,234,567",
                                             "8.51%",    "",       ""};
  for (int column = 0; column < 7; ++column)
    EXPECT_EQ(tree_.Text(node, column), expected[static_cast<size_t>(column)]) << column;
}

}  // namespace
