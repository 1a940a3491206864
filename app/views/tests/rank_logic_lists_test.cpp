// The top net buying, chart capture, change-rate rank and volume rank lists over their real
// collections.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/foundation/data/logic_items.h"
#include "app/foundation/data/server_lists.h"
#include "app/views/cr_rank_logic_vst.h"
#include "app/views/designs/rank_list_designs.h"
#include "app/views/tests/rank_lists_test_support.h"
#include "app/views/top_sp_vst.h"
#include "app/views/vol_rank_logic_vst.h"
#include "app/views/vp_logic_vst.h"

namespace {

using namespace std::chrono_literals;
using Data::Types::TTopSPType;
using platform::qt::PVirtualNode;
using platform::qt::TVirtualStringTree;
using rank_lists_test::Codes;
using rank_lists_test::CodesOf;
using views_test::TestStock;

// Without a base given, the rates are taken against 10,000: +2 % for 005930, -2 % for 066570 and
// +5 % for 000660. The volumes rank the stocks differently (900, 500, 100), so a sort by rate and
// a sort by volume cannot be mistaken for one another. Two of the names contain "전자", which the
// text filter test counts on.
const std::vector<TestStock> kRankStocks = {
    {.Code = "005930", .Name = "삼성전자", .Close = 10200, .Volume = 500},
    {.Code = "066570", .Name = "LG전자", .Close = 9800, .Volume = 900},
    {.Code = "000660", .Name = "SK하이닉스", .Close = 10500, .Volume = 100},
};

TJsonArray CodeJA(const std::string& code) { return TJsonArray::array({code}); }
// Another logic's pick is another item, which the collection announces.
TJsonArray VPLogicJA(const std::string& code, int filterBits = 2) {
  // The filter bits are what tells two picks of the same stock apart; a second push with the same
  // bits would not be a different item.
  return TJsonArray::array({code, TJsonArray::array({filterBits, 0, 0, 0, 1})});
}

// Each test gets a fresh fixture whose stocks are in the master before its body runs, so the
// one-element records pushed here can be resolved to a stock with price, rate and volume.
class RankLogicListsTest : public rank_lists_test::RankListsTest {
 protected:
  RankLogicListsTest() { LoadStocks(kRankStocks); }
};

// Three lists of one class live side by side on three collections. A push into one collection must
// reach one tree only, which shows that the type given to the constructor selects both the data id
// and the opening sort column.
TEST_F(RankLogicListsTest, TopNetBuyingListsFollowOnlyTheirOwnDataIdAndSortByTheirOwnFigure) {
  struct Tab {
    TTopSPType type;
    int sortColumn;
  };
  const Tab kTabs[] = {{TTopSPType::tsFK, 1}, {TTopSPType::tsF, 3}, {TTopSPType::tsK, 4}};
  // The trees are declared before the lists because the lists hold pointers to them: destruction
  // runs in reverse, so each list goes before its tree.
  TVirtualStringTree trees[3];
  std::vector<std::unique_ptr<TTopSPVST>> lists;
  for (int i = 0; i < 3; ++i) {
    DesignTopSPVST(trees[i], kTabs[i].type);
    lists.push_back(std::make_unique<TTopSPVST>(&trees[i], kTabs[i].type));
    lists.back()->LoadData();
    EXPECT_EQ(lists.back()->SortColumn(), kTabs[i].sortColumn);
  }
  Add(Data::Items::TopSPFItems(), CodeJA("005930"), "005930");
  EXPECT_EQ(CodesOf(trees[0], *lists[0]), Codes{});
  EXPECT_EQ(CodesOf(trees[1], *lists[1]), Codes{"005930"});
  EXPECT_EQ(CodesOf(trees[2], *lists[2]), Codes{});
  // A live add stamps the row, so the zeros checked after the reload below come from the reload
  // and not from rows that were never highlighted.
  EXPECT_NE(lists[1]->Row(lists[1]->NodeOf("005930"))->HighlightTimeStamp, 0);

  // Its reload adds with highlight but the sweep ends every highlight.
  Add(Data::Items::TopSPFItems(), CodeJA("066570"), "066570");
  Data::Items::TopSPFItems().SendMsgItemsLoaded();
  // Still two rows: the reload meets stocks that already have a row and must not add them a second
  // time.
  EXPECT_EQ(lists[1]->NodeCount(), 2u);
  for (PVirtualNode node = trees[1].GetFirst(); node; node = trees[1].GetNext(node))
    EXPECT_EQ(lists[1]->Row(node)->HighlightTimeStamp, 0);

  Delete(Data::Items::TopSPFItems(), "005930");
  EXPECT_EQ(CodesOf(trees[1], *lists[1]), Codes{"066570"});
}

// One row is set up and must survive every notice below. The notices are sent directly, without
// changing a collection, so the list's own checks have to turn them away.
TEST_F(RankLogicListsTest, MessagesThatNameNothingOfTheListChangeNothing) {
  TVirtualStringTree tree;
  DesignTopSPVST(tree, TTopSPType::tsFK);
  TTopSPVST list(&tree, TTopSPType::tsFK);
  Add(Data::Items::TopSPFKItems(), CodeJA("005930"), "005930");
  struct Case {
    const char* what;
    int dataId;
    std::string itemId;
    TItemChangeType type;
  };
  // The removal under another data id names 005930, the very row shown, so a list that skipped the
  // data id check would end up empty. 000660 is in the master but has no row, while 999999 is not
  // in the master either.
  const Case kCases[] = {
      {"empty item id", Data::Items::kTopSPFKDataId, "", TItemChangeType::icAdd},
      {"another list", Data::Items::kTopSPFDataId, "066570", TItemChangeType::icAdd},
      {"another list's removal", Data::Items::kTopSPKDataId, "005930", TItemChangeType::icRemove},
      {"unknown code", Data::Items::kTopSPFKDataId, "999999", TItemChangeType::icUpdate},
      {"removal of no row", Data::Items::kTopSPFKDataId, "000660", TItemChangeType::icRemove},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    SendChange(c.dataId, c.itemId, c.type, TJsonArray::array());
    EXPECT_EQ(CodesOf(tree, list), Codes{"005930"});
    // A count above zero would mean that a rejected notice left an update bracket open, and the
    // tree would then hold back its repainting.
    EXPECT_EQ(tree.UpdateCount(), 0);
  }
}

// The highlight runs from the latest server change, not from the first one. A reload, by contrast,
// ends it.
TEST_F(RankLogicListsTest, ChartCaptureRestartsTheHighlightOnEveryServerChange) {
  TVirtualStringTree tree;
  DesignVPLogicVST(tree);
  TVPLogicVST list(&tree);
  list.LoadData();
  Add(Data::Items::VPLogicItems(), VPLogicJA("005930"), "005930");
  Advance(30s);
  const platform::TDateTime second = platform::Now();
  // Bits 4 instead of the default 2 make this a different item for the same code, so the
  // collection passes it on and the row is stamped anew.
  Add(Data::Items::VPLogicItems(), VPLogicJA("005930", 4), "005930");
  const TLogicItemRow<Data::Items::TVPLogicData>& row = *list.Row(list.NodeOf("005930"));
  // The exact comparison holds because the test clock stands still between two calls of Advance.
  EXPECT_EQ(row.HighlightTimeStamp, second);
  Advance(59s);
  EXPECT_GE(TStockListColumns::HighlightAge(row.HighlightTimeStamp), 0);  // 89 s after the first
  // Now 61 s have passed since the second push. An age of -1 means that the highlight is over, so
  // its length lies between 59 and 61 s.
  Advance(2s);
  EXPECT_EQ(TStockListColumns::HighlightAge(row.HighlightTimeStamp), -1);

  // This row is freshly stamped when LoadData runs, so the zero below is the work of the reload
  // and not of elapsed time.
  Add(Data::Items::VPLogicItems(), VPLogicJA("066570"), "066570");
  list.LoadData();
  EXPECT_EQ(list.Row(list.NodeOf("066570"))->HighlightTimeStamp, 0);
  // The item's logic texts.
  EXPECT_NE(tree.Text(list.NodeOf("005930"), 26), tree.Text(list.NodeOf("066570"), 26));
  EXPECT_FALSE(tree.Text(list.NodeOf("066570"), 26).empty());
}

// The rise ranking: the largest rise on top, every row below the one that rose more.
TEST_F(RankLogicListsTest, TheChangeRateRankListsTheLargestRiseFirst) {
  TVirtualStringTree tree;
  DesignCRLogicVST(tree);
  TCRRankLogicVST list(&tree);
  for (const TestStock& stock : kRankStocks)
    Add(Data::Items::CRRankLogicItems(), CodeJA(stock.Code), stock.Code);
  // The rates at this point are +5 % for 000660, +2 % for 005930 and -2 % for 066570.
  list.LoadData(Data::Items::CRRankLogicItems());
  EXPECT_EQ(CodesOf(tree, list), (std::vector<std::string>{"000660", "005930", "066570"}));
  // Ticks move the rates; the next re-sort puts the rows in the order of the rates again.
  Tick("066570", 9966, 1000);   // -0.34 %
  Tick("005930", 9933, 1000);   // -0.67 %
  Tick("000660", 10100, 1000);  // +1 %
  // The ticks swap the two lower rows. The clock has to move on before the order is checked,
  // because the rows are put in order again by a timed re-sort; 10.5 s is enough for one to
  // happen.
  Advance(std::chrono::milliseconds(10500));
  EXPECT_EQ(CodesOf(tree, list), (std::vector<std::string>{"000660", "066570", "005930"}));
}

// Toggling works as a switch: the first call lifts the filter and shows column 27, the second puts
// the same filter text back in force and hides the column again.
TEST_F(RankLogicListsTest, ShowingFilteredRowsLiftsTheTextFilterOfTheChangeRateRank) {
  TVirtualStringTree tree;
  DesignCRLogicVST(tree);
  TCRRankLogicVST list(&tree);
  for (const TestStock& stock : kRankStocks)
    Add(Data::Items::CRRankLogicItems(), CodeJA(stock.Code), stock.Code);
  list.LoadData(Data::Items::CRRankLogicItems());
  EXPECT_EQ(list.SortColumn(), 5);
  // Reads the column's options anew on each call, so it can be asked before and after a toggle.
  auto excludeShown = [&] {
    return tree.Header().Columns()[27].Options().Contains(
        platform::qt::TVTColumnOption::coVisible);
  };
  // Matches 삼성전자 and LG전자 but not SK하이닉스, which leaves two of three rows visible.
  list.Filter("전자");
  EXPECT_EQ(list.NormalVisibleCount(), 2);
  list.ToggleShowFilteredNodes();
  EXPECT_EQ(list.NormalVisibleCount(), 3);
  EXPECT_EQ(list.FilteredCount(), 0);
  EXPECT_TRUE(excludeShown());
  list.ToggleShowFilteredNodes();
  EXPECT_EQ(list.NormalVisibleCount(), 2);
  // The counts alone would not tell which row was hidden, so the nodes are checked one by one.
  EXPECT_FALSE(tree.IsFiltered(list.NodeOf("005930")));
  EXPECT_TRUE(tree.IsFiltered(list.NodeOf("000660")));
  EXPECT_FALSE(excludeShown());
}

TEST_F(RankLogicListsTest, TheNameHintOfASuspendedStockNamesItsState) {
  TVirtualStringTree tree;
  DesignCRLogicVST(tree);
  TCRRankLogicVST list(&tree);
  SetSuspended("066570");
  for (const char* code : {"005930", "066570"})
    Add(Data::Items::CRRankLogicItems(), CodeJA(code), code);
  auto hint = [&](const char* code, int column) {
    platform::qt::TVTTooltipLineBreakStyle style{};
    std::string text;
    // Calls the handler the list put on the tree, as the tree would for a hovered cell; the answer
    // comes back through the last argument.
    tree.Events().OnGetHint(&tree, list.NodeOf(code), column, style, text);
    return text;
  };
  EXPECT_EQ(hint("066570", 0),
            "LG전자 [" + StockItems().Find("066570")->StockStateText() + "]");
  // Guards the check above: with an empty state text on both sides, a hint ending in "[]" would
  // pass as well.
  EXPECT_NE(StockItems().Find("066570")->StockStateText(), "");
  EXPECT_EQ(hint("005930", 0), "삼성전자");
  // The state is added in the name column only; the price column of the same suspended stock gives
  // its plain text.
  EXPECT_EQ(hint("066570", 7), "9,800");
}

TEST_F(RankLogicListsTest, TheVolumeRankTakesOnlyChangesOfItemsItsCollectionHolds) {
  TVirtualStringTree tree;
  DesignVolLogicVST(tree);
  TVolRankLogicVST list(&tree);
  EXPECT_EQ(list.SortColumn(), 8);
  Add(Data::Items::VolRankLogicItems(), CodeJA("005930"), "005930");
  Add(Data::Items::VolRankLogicItems(), CodeJA("066570"), "066570");
  EXPECT_EQ(CodesOf(tree, list), (Codes{"066570", "005930"}));  // volume descending

  // 000660 is a known stock, but the notice does not come from its collection, which holds no such
  // item. The list looks the item up there and adds no row.
  SendChange(Data::Items::kVolRankLogicDataId, "000660", TItemChangeType::icAdd, CodeJA("000660"));
  EXPECT_FALSE(list.Exists("000660"));
  Delete(Data::Items::VolRankLogicItems(), "066570");
  // A late update for an item just deleted must not bring its row back.
  SendChange(Data::Items::kVolRankLogicDataId, "066570", TItemChangeType::icUpdate,
             CodeJA("066570"));
  EXPECT_EQ(CodesOf(tree, list), Codes{"005930"});

  // The tail: reserve and debt ratios, then the three scores without decimals.
  SetScores("005930", 71.2, 50.4);  // total 60.8
  const PVirtualNode node = list.NodeOf("005930");
  EXPECT_EQ(tree.Text(node, 33), "61");
  EXPECT_EQ(tree.Text(node, 34), "71");
  EXPECT_EQ(tree.Text(node, 35), "50");
  // A ratio of zero is written out and not left blank.
  EXPECT_EQ(tree.Text(node, 31), "0.00");
}

}  // namespace
