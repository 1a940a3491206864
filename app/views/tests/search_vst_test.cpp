/*
 * Drives two tree lists, one with the stocks a search finds and one with the history of searches,
 * and reads the results back from the tree's nodes, texts and pixels. The stock list is handed
 * codes and looks them up in the shared StockItems collection, so the stocks have to be loaded
 * first. The history list is handed nothing: it follows the shared SearchKeywordHistoryItems
 * collection, into which the tests push entries. Advance moves the clock on, and with it the
 * highlights and the periodic re-sort.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/app_messages.h"
#include "app/foundation/data/shared_lists.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/my_settings.h"
#include "app/views/designs/search_designs.h"
#include "app/views/search_keyword_history_vst.h"
#include "app/views/search_stock_vst.h"
#include "app/views/tests/views_test_support.h"
#include "platform/date_time.h"
#include "platform/message_manager.h"
#include "platform/qt/virtual_tree.h"
#include "testing/qt_app.h"

namespace {

using namespace std::chrono_literals;
using Client::VST::TSearchKeywordHistoryVST;
using Client::VST::TSearchStockVST;
using Data::Items::Shared::SearchKeywordHistoryItems;
using Data::Items::Shared::TSearchKeywordHistoryData;
using Data::Items::Shared::TSearchKeywordHistoryItems;
using platform::qt::PVirtualNode;
using platform::qt::TVirtualStringTree;
using platform::qt::TVTColumnOption;
using views_test::TestStock;

// Change rates +5 %, -2 %, +1 %, +3 %.
const std::vector<TestStock> kSearchStocks = {
    {.Code = "005930", .Name = "삼성전자", .Close = 10500, .F = 10, .K = -5, .M = 7},
    {.Code = "066570", .Name = "LG전자", .Close = 9800},
    {.Code = "000660", .Name = "SK하이닉스", .Close = 10100},
    {.Code = "035720", .Name = "카카오", .Close = 10300, .Managed = true},
};

// Follows the tree's own order and takes each code from the row behind the node, so a comparison
// checks the sorting and the link from node to row at once. An empty tree gives an empty vector.
std::vector<std::string> TreeCodes(TVirtualStringTree& tree, const TSearchStockVST& list) {
  std::vector<std::string> codes;
  for (PVirtualNode node = tree.GetFirst(); node; node = tree.GetNext(node))
    codes.push_back(list.Row(node)->StockItem->StockCode());
  return codes;
}

class SearchStockVSTTest : public views_test::ViewsTest {
 protected:
  SearchStockVSTTest() {
    LoadStocks(kSearchStocks);
    DesignSearchStockVST(tree_);
    list_ = std::make_unique<TSearchStockVST>(&tree_);
  }
  // The list is built on the address of tree_, so it is released while the tree still exists.
  ~SearchStockVSTTest() override { list_.reset(); }

  std::vector<std::string> Codes() { return TreeCodes(tree_, *list_); }

  TVirtualStringTree tree_;
  std::unique_ptr<TSearchStockVST> list_;
};

TEST_F(SearchStockVSTTest, AResultReplacesThePreviousOneAndStocksFoundAgainKeepTheirNodes) {
  // The design alone sets this sort by change rate; the row order expected below depends on it.
  EXPECT_EQ(tree_.Header().SortColumn(), 5);
  list_->LoadData({"066570", "035720"});
  const PVirtualNode kept = list_->NodeOf("066570");
  ASSERT_NE(kept, nullptr);

  // Six entries leave three rows: the empty code, the unknown 999999 and the second 066570 add
  // nothing. The input order does not matter, since the rates +5 %, +1 % and -2 % decide the
  // places.
  list_->LoadData({"005930", "", "066570", "999999", "000660", "066570"});
  EXPECT_EQ(Codes(), (std::vector<std::string>{"005930", "000660", "066570"}));  // rate, highest first
  EXPECT_EQ(list_->NodeOf("066570"), kept);
  EXPECT_FALSE(list_->Exists("035720"));
  // LoadData marks no row as new, unlike AddOrUpdate with true, which stamps a new row's arrival.
  EXPECT_EQ(list_->Row(kept)->HighlightTimeStamp, 0);
  // Back at zero, every update the load began on the tree has been ended again.
  EXPECT_EQ(tree_.UpdateCount(), 0);

  list_->LoadData({});
  EXPECT_EQ(tree_.RootNodeCount(), 0u);
}

TEST_F(SearchStockVSTTest, AddOrUpdateHighlightsOnlyNewRowsAndSkipsUnknownCodes) {
  list_->AddOrUpdate("005930", true);
  list_->AddOrUpdate("999999", true);
  list_->AddOrUpdate("", true);
  // An assertion rather than an expectation, because the next line dereferences the row of 005930.
  ASSERT_EQ(Codes(), (std::vector<std::string>{"005930"}));
  const platform::TDateTime arrived = list_->Row(list_->NodeOf("005930"))->HighlightTimeStamp;
  EXPECT_GT(arrived, 0);
  // Time has to pass here, or a wrongly renewed stamp would equal the first one and go unnoticed.
  Advance(2s);
  list_->AddOrUpdate("005930", true);
  EXPECT_EQ(list_->Row(list_->NodeOf("005930"))->HighlightTimeStamp, arrived);
}

TEST_F(SearchStockVSTTest, CellsReadTheMastersFlowsAndTheFinanceAndScoreTail) {
  list_->LoadData({"005930", "035720"});
  const PVirtualNode node = list_->NodeOf("005930");
  struct Case {
    int column;
    const char* text;
  };
  // The flow figures of 005930 are F 10, K -5 and M 7. Column 1 shows F + K, so 10 - 5 gives 5,
  // while columns 2, 3 and 4 show M, F and K on their own.
  for (const Case& c : {Case{0, "삼성전자"}, Case{1, "5"}, Case{2, "7"}, Case{3, "10"},
                        Case{4, "-5"}, Case{26, ""}, Case{31, "0.00"}, Case{33, "0"},
                        Case{35, "0"}, Case{36, ""}, Case{37, ""}}) {
    EXPECT_EQ(tree_.Text(node, c.column), c.text) << "column " << c.column;
  }
  EXPECT_EQ(tree_.Header().Columns()[1].Text(), "외국인+기관");
  EXPECT_EQ(tree_.Header().Columns()[33].Text(), "종목점수");
  EXPECT_EQ(tree_.Header().Columns().Count(), 38);

  // A managed stock's name hint names its state; an ordinary stock's is its name.
  const TStockItemPtr managed = StockItems().Find("035720");
  // With an empty state text the expected hint would be a bare pair of brackets, so the test stops
  // here first.
  ASSERT_FALSE(managed->StockStateText().empty());
  for (const auto& [code, expected] :
       {std::pair{"035720", "카카오 [" + managed->StockStateText() + "]"},
        std::pair{"005930", std::string("삼성전자")}}) {
    platform::qt::TVTTooltipLineBreakStyle style{};
    std::string hint;
    // The event handler is called directly, so no hovering mouse or tooltip delay is involved; the
    // text comes back in hint.
    tree_.Events().OnGetHint(&tree_, list_->NodeOf(code), 0, style, hint);
    EXPECT_EQ(hint, expected);
  }
}

TEST_F(SearchStockVSTTest, TheFilterMatchesCodesAndUpperCasedNamesAndCountsTheRows) {
  list_->LoadData({"005930", "066570", "000660", "035720"});
  struct Case {
    const char* text;
    int shown;
  };
  // "lg" finds LG전자 despite its lower case, "전자" finds two names, and "0006" finds 000660 by part
  // of its code. The empty text lifts the filter.
  for (const Case& c : {Case{"", 4}, Case{"lg", 1}, Case{"전자", 2}, Case{"0006", 1},
                        Case{"없음", 0}}) {
    list_->Filter(c.text);
    EXPECT_EQ(list_->NormalVisibleCount(), c.shown) << c.text;
    EXPECT_EQ(list_->FilteredCount(), 4 - c.shown) << c.text;
  }
  // The text "없음" still applies and hides all four rows; the toggle makes them count as visible
  // without the text being cleared.
  list_->ToggleShowFilteredNodes();
  EXPECT_EQ(list_->NormalVisibleCount(), 4);
  EXPECT_EQ(tree_.UpdateCount(), 0);
}

TEST_F(SearchStockVSTTest, OnlyTheMastersRemovalAndClearDataChangeTheRowsBetweenResults) {
  list_->LoadData({"005930", "066570"});
  auto& manager = platform::TMessageManager::DefaultManager();
  manager.SendMessage(nullptr, TMsgCustomItemsLoaded(0));  // it follows no collection
  // The code names a row that exists, so the unchanged count shows that a removal from a custom
  // collection is ignored.
  manager.SendMessage(nullptr, TMsgCustomItemChange(0, "005930", TItemChangeType::icRemove,
                                                    TJsonArray::array()));
  EXPECT_EQ(tree_.RootNodeCount(), 2u);

  // Just the message is sent and the stock stays in StockItems, so it is the message that takes
  // the row away.
  manager.SendMessage(nullptr, TMsgStockItemChange(TItemChangeType::icRemove,
                                                   StockItems().Find("066570")));
  EXPECT_EQ(Codes(), (std::vector<std::string>{"005930"}));
  manager.SendMessage(nullptr, TMsgClearData());
  EXPECT_EQ(tree_.RootNodeCount(), 0u);
  EXPECT_FALSE(list_->Exists("005930"));
}

// ----- The keyword history -----

TSearchKeywordHistoryData HistoryEntry(platform::TDateTime time, const char* keyword,
                                       int resultCount, const char* userId = "user1") {
  TSearchKeywordHistoryData data;
  data.TimeStamp = time;
  data.Keyword = keyword;
  data.ResultCount = resultCount;
  data.UserId = userId;
  // Fills the array to match the count: two results give 005930 and 005931. Counts above ten would
  // produce codes of seven characters.
  for (int i = 0; i < resultCount; ++i) data.ResultArrays.push_back("00593" + std::to_string(i));
  return data;
}

// The list is not built by the constructor, so a test can push entries before Open, to have them
// loaded, or after it, to have them arrive live.
class SearchKeywordHistoryVSTTest : public views_test::ViewsTest {
 protected:
  SearchKeywordHistoryVSTTest() {
    // The collection is shared by the whole process, so entries of an earlier test would otherwise
    // show up as rows here.
    SearchKeywordHistoryItems().Clear(true);
    DesignSearchKeywordHistoryVST(tree_);
  }
  ~SearchKeywordHistoryVSTTest() override {
    // The list goes first, so that clearing the collection no longer reaches it.
    list_.reset();
    SearchKeywordHistoryItems().Clear(true);
    // One test raises the user level, which is a global setting and would carry over to later
    // tests.
    MySettings().SetUserLevel(0);
  }

  // Arrives as the data server's item change.
  std::string Push(const TSearchKeywordHistoryData& data) {
    TJsonArray ja = TJsonArray::array();
    TSearchKeywordHistoryItems::ItemToJA(data, ja);
    const std::string key = TSearchKeywordHistoryItems::ItemKey(data);
    // An expectation, since a function that returns a value cannot use the ASSERT macros. The key
    // is returned so that tests can find the row or remove the entry.
    EXPECT_TRUE(SearchKeywordHistoryItems().ProcessItemChange(TItemChangeType::icAdd, ja, key));
    return key;
  }
  void Open() { list_ = std::make_unique<TSearchKeywordHistoryVST>(&tree_); }
  std::vector<std::string> Keywords() {
    std::vector<std::string> keywords;
    for (PVirtualNode node = tree_.GetFirst(); node; node = tree_.GetNext(node))
      keywords.push_back(tree_.Text(node, 1));
    return keywords;
  }
  bool UserIdShown() {
    return tree_.Header().Columns()[TSearchKeywordHistoryVST::kUserIdColumn].Options().Contains(
        TVTColumnOption::coVisible);
  }

  TVirtualStringTree tree_;
  std::unique_ptr<TSearchKeywordHistoryVST> list_;
};

TEST_F(SearchKeywordHistoryVSTTest, EntriesShowNewestOnTopWithoutEmptyResults) {
  const platform::TDateTime now = platform::Now();
  // Times count in days, so 0.001 is 86.4 seconds. The second entry, without results, enters the
  // collection but gets no row.
  Push(HistoryEntry(now - 0.002, "반도체", 3));
  Push(HistoryEntry(now - 0.001, "없는말", 0));
  const std::string key = Push(HistoryEntry(now, "2차전지", 2));
  Open();
  EXPECT_EQ(Keywords(), (std::vector<std::string>{"2차전지", "반도체"}));
  EXPECT_EQ(list_->Row(list_->NodeOf(key))->HighlightTimeStamp, 0);

  const std::string live = Push(HistoryEntry(now + 0.001, "ai", 1));
  Push(HistoryEntry(now + 0.002, "zero", 0));
  const PVirtualNode shown = list_->NodeOf(key);
  // Time, keyword and user are those of the entry pushed before, so despite the new result count
  // it is the same entry and must not add a second row.
  Push(HistoryEntry(now, "2차전지", 5));  // already shown: the row stays, unmarked
  EXPECT_EQ(Keywords(), (std::vector<std::string>{"ai", "2차전지", "반도체"}));
  EXPECT_GT(list_->Row(list_->NodeOf(live))->HighlightTimeStamp, 0);
  EXPECT_EQ(list_->NodeOf(key), shown);
  EXPECT_EQ(list_->Row(shown)->HighlightTimeStamp, 0);

  Advance(2s);  // the periodic re-sort keeps the order without a sort column
  EXPECT_EQ(Keywords(), (std::vector<std::string>{"ai", "2차전지", "반도체"}));

  // The array is empty because the key alone identifies the entry to remove.
  ASSERT_TRUE(SearchKeywordHistoryItems().ProcessItemChange(TItemChangeType::icRemove,
                                                            TJsonArray::array(), key));
  EXPECT_EQ(Keywords(), (std::vector<std::string>{"ai", "반도체"}));
  EXPECT_FALSE(list_->NodeOf(key));
}

TEST_F(SearchKeywordHistoryVSTTest, CellsAndAClickHandTheEntryOver) {
  // Half a day after midnight is noon, so column 0 reads 12:00:00 whenever the test runs.
  const std::string key = Push(HistoryEntry(platform::Date() + 0.5, "반도체", 2));
  Open();
  const PVirtualNode node = list_->NodeOf(key);
  ASSERT_NE(node, nullptr);
  auto item = SearchKeywordHistoryItems().Item(key);
  // The data is changed and set on the item after the list was opened; the cell must show the new
  // average, 1.234 as +1.23.
  TSearchKeywordHistoryData data = item->Data();
  data.SetTopAvg(1.234);
  item->SetData(data);
  struct Case {
    int column;
    const char* text;
  };
  for (const Case& c : {Case{0, "12:00:00"}, Case{1, "반도체"}, Case{2, "2"}, Case{3, "user1"},
                        Case{4, "+1.23"}}) {
    EXPECT_EQ(tree_.Text(node, c.column), c.text) << "column " << c.column;
  }

  // Without a focused row the list returns data with an empty keyword.
  EXPECT_TRUE(list_->FocusedData().Keyword.empty());
  std::vector<std::string> clicked;
  list_->SetOnClick([&](const TSearchKeywordHistoryData& d) {
    clicked.push_back(d.Keyword + ":" + std::to_string(d.ResultArrays.size()));
  });
  tree_.resize(400, 200);
  tree_.show();
  // The cell's rectangle and the mouse click below need a window that is really on the screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree_));
  const platform::TRect cell = tree_.GetDisplayRect(node, 1);
  QTest::mouseClick(tree_.viewport(), Qt::LeftButton, {}, QPoint(cell.Left + 5, cell.Top + 5));
  EXPECT_EQ(clicked, (std::vector<std::string>{"반도체:2"}));
  EXPECT_EQ(list_->FocusedData().Keyword, "반도체");
}

TEST_F(SearchKeywordHistoryVSTTest, OnlyAnAdministratorTogglesTheUserColumn) {
  Open();
  ASSERT_FALSE(UserIdShown());
  struct Case {
    int userLevel;
    bool shownAfterToggle;
  };
  for (const Case& c : {Case{0, false}, Case{1, false}, Case{2, true}}) {
    MySettings().SetUserLevel(c.userLevel);
    list_->ToggleUserIdColumn();
    EXPECT_EQ(UserIdShown(), c.shownAfterToggle) << "level " << c.userLevel;
    // Hides the column again, so that each level starts from the same state. For levels 0 and 1
    // there is nothing to undo.
    if (UserIdShown()) list_->ToggleUserIdColumn();
    EXPECT_FALSE(UserIdShown());
  }
}

TEST_F(SearchKeywordHistoryVSTTest, ALiveEntrysKeywordCellFadesFromTheMarkOverTenSeconds) {
  // Opening before the push matters: an entry already present when the list opens gets no mark.
  Open();
  const std::string key = Push(HistoryEntry(platform::Now(), "반도체", 2));
  tree_.resize(400, 200);
  tree_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree_));
  const PVirtualNode node = list_->NodeOf(key);
  ASSERT_NE(node, nullptr);
  const platform::TRect keyword = tree_.GetDisplayRect(node, 1);
  const platform::TRect count = tree_.GetDisplayRect(node, 2);
  // One pixel inside the cell's corner, where the background shows rather than the text.
  const QPoint corner(keyword.Left + 1, keyword.Top + 1);
  const QPoint countCorner(count.Left + 1, count.Top + 1);
  const QColor mark(0xF0, 0xF3, 0xBD);

  tree_.viewport()->repaint();
  QImage shot = tree_.viewport()->grab().toImage();
  EXPECT_TRUE(tavu_testing::PixelIs(shot, corner, mark, "keyword at arrival"));
  EXPECT_TRUE(tavu_testing::PixelIs(shot, countCorner, Qt::white, "results column unmarked"));

  // One millisecond past the ten seconds, when no trace of the mark may be left.
  Advance(10001ms);
  tree_.viewport()->repaint();
  shot = tree_.viewport()->grab().toImage();
  EXPECT_TRUE(tavu_testing::PixelIs(shot, corner, Qt::white, "keyword after ten seconds"));
}

}  // namespace
