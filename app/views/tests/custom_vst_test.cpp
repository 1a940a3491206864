/*
 * Checks how lists of stock rows follow their sources, by driving them and then reading texts, row
 * stamps and counts back from the tree. A list is built over a designed tree with a data id, a
 * sort column and a load procedure; rows then come from LoadData, from a change in the followed
 * collection or from a sent message. A completed load removes the rows it did not refresh, while
 * the highlight stamp is kept apart from the refresh stamp. The design call comes before the list
 * in each test, and the fixture empties the shared collections around it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/foundation/data/shared_lists.h"
#include "app/foundation/data/stock_items.h"
#include "app/views/custom_stock_vst.h"
#include "app/views/custom_vst.h"
#include "app/views/designs/rank_logic_designs.h"
#include "app/views/tests/views_test_support.h"
#include "platform/date_time.h"
#include "platform/message_manager.h"
#include "platform/qt/virtual_tree.h"

namespace {

using namespace std::chrono_literals;
using Client::VST::CustomStock::TCustomStockVST;
using Data::Items::Shared::TopBizProfitsItems;
using Data::Items::Shared::TopDeclineStockItems;
using Data::Items::Shared::TTopBizProfitsData;
using platform::qt::PVirtualNode;
using platform::qt::TSortDirection;
using platform::qt::TVirtualStringTree;
using views_test::TestStock;

// The closes all differ, so an ascending sort has one possible order: 9,000 comes before 9,500.
const std::vector<TestStock> kProfitStocks = {
    {.Code = "005930", .Name = "삼성전자", .Close = 9500},
    {.Code = "066570", .Name = "LG전자", .Close = 9000},
    {.Code = "000660", .Name = "SK하이닉스", .Close = 9800},
};

// [StockCode, [Idx, DateText, SalesAmt, BizProfit, NetProfit, BizProfitPercnt, BizProfitCR,
// IsForecast]]
TJsonArray BizProfitsJA(const std::string& code, double bizProfit, const char* period) {
  // Sales are fixed at 1000 and the percentage field is sent as 0, so an expected margin must be
  // computed from the profit: 1234 of 1000 gives 123.4%.
  return TJsonArray::array(
      {code, TJsonArray::array({0, period, 1000.0, bizProfit, 10.0, 0, 0, 0})});
}

using views_test::Send;

class CustomVSTTest : public views_test::ViewsTest {
 protected:
  // The collections are reached through global accessors and outlive a fixture, so they are
  // emptied here before a list can load from them.
  CustomVSTTest() {
    LoadStocks(kProfitStocks);
    TopDeclineStockItems().Clear(true);
    TopBizProfitsItems().Clear(true);
  }
  ~CustomVSTTest() override {
    TopDeclineStockItems().Clear(true);
    TopBizProfitsItems().Clear(true);
  }

  // Walks the rows in tree order and returns column 0, which shows the stock name, so expected
  // values are names although the rows are keyed by code.
  std::vector<std::string> Codes() {
    std::vector<std::string> codes;
    for (PVirtualNode node = tree_.GetFirst(); node; node = tree_.GetNext(node))
      codes.push_back(tree_.Text(node, 0));
    return codes;
  }

  // A fixture member, so it outlives the list that a test creates on its stack with a pointer to
  // this tree.
  TVirtualStringTree tree_;
};

// A code missing from the stock master, here 999999, is skipped without an error, and a second,
// smaller load removes the row it no longer names.
TEST_F(CustomVSTTest, AReloadAddsKnownCodesOnlyAndASmallerOneLeavesAnUnhighlightedRow) {
  DesignTopDeclineVST(tree_);
  std::vector<std::string> codes = {"005930", "999999", "066570"};
  TCustomStockVST list(&tree_, Data::Items::Shared::kTopDeclineStockDataId, 5,
                       TSortDirection::sdAscending, [&codes](TCustomStockVST& l) {
                         for (const std::string& code : codes) l.AddOrUpdate(code, true);
                       });
  list.LoadData();
  EXPECT_EQ(Codes(), (std::vector<std::string>{"LG전자", "삼성전자"}));  // largest fall first

  // The load procedure holds this vector by reference, so the assignment changes what the next
  // LoadData adds: LG전자 is refreshed and 삼성전자 is swept.
  codes = {"066570"};
  list.LoadData();
  EXPECT_EQ(Codes(), (std::vector<std::string>{"LG전자"}));
  // The procedure passes true for this row again, yet a row that was already listed must end the
  // reload without a highlight.
  EXPECT_EQ(list.Row(list.NodeOf("066570"))->HighlightTimeStamp, 0);
  EXPECT_FALSE(list.Exists("005930"));
  // A count above zero would mean that a load left an update bracket of the tree open.
  EXPECT_EQ(tree_.UpdateCount(), 0);
}

// The exception falls between the two adds, so one row is refreshed and the other is not. LoadData
// is called without a try block, so the test also needs it to keep the exception inside.
TEST_F(CustomVSTTest, ALoadProcedureThatThrowsReleasesTheTreeAndTheNextReloadSweeps) {
  DesignTopDeclineVST(tree_);
  bool fail = false;
  TCustomStockVST list(&tree_, Data::Items::Shared::kTopDeclineStockDataId, 5,
                       TSortDirection::sdAscending, [&fail](TCustomStockVST& l) {
                         l.AddOrUpdate("000660", false);
                         if (fail) throw std::runtime_error("load failed");
                         l.AddOrUpdate("005930", false);
                       });
  list.LoadData();
  ASSERT_EQ(tree_.RootNodeCount(), 2u);
  fail = true;
  list.LoadData();
  EXPECT_EQ(tree_.UpdateCount(), 0);
  EXPECT_TRUE(list.Exists("005930"));  // not refreshed, still marked
  // Zero is the mark of a row the running load has not reached. The failed load must not sweep by
  // it, or a row would vanish just because loading stopped early.
  EXPECT_EQ(list.Row(list.NodeOf("005930"))->TimeStamp, 0);
  fail = false;
  list.LoadData();
  EXPECT_EQ(tree_.RootNodeCount(), 2u);
  // The complete load reaches both rows again, so the mark is replaced by a real time and the
  // sweep finds nothing to remove.
  EXPECT_NE(list.Row(list.NodeOf("005930"))->TimeStamp, 0);
}

TEST_F(CustomVSTTest, TheFollowedCollectionDrivesTheRowsAndOtherDataIdsAreIgnored) {
  DesignTopDeclineVST(tree_);
  TCustomStockVST list(&tree_, Data::Items::Shared::kTopDeclineStockDataId, 5,
                       TSortDirection::sdAscending, TopDeclineLoadProc);
  // No LoadData call follows: filling the collection is enough to make the list run its load
  // procedure.
  ASSERT_TRUE(TopDeclineStockItems().FromJA(
      TJsonArray::array({TJsonArray::array({"005930"}), TJsonArray::array({"066570"})})));
  EXPECT_EQ(tree_.RootNodeCount(), 2u);  // the collection's load reloads
  EXPECT_EQ(list.Row(list.NodeOf("005930"))->HighlightTimeStamp, 0);

  // A change of a listed stock keeps its highlight state; a new one arrives highlighted.
  Advance(1s);
  // The clock has moved on by a second, so a stamp equal to Now() must come from this change and
  // not from the first load.
  TopDeclineStockItems().Updated(TopDeclineStockItems().Item("005930"));
  EXPECT_EQ(list.Row(list.NodeOf("005930"))->HighlightTimeStamp, 0);
  EXPECT_EQ(list.Row(list.NodeOf("005930"))->TimeStamp, platform::Now());
  ASSERT_TRUE(TopDeclineStockItems().ProcessItemChange(TItemChangeType::icAdd,
                                                       TJsonArray::array({"000660"}), "000660"));
  EXPECT_EQ(list.Row(list.NodeOf("000660"))->HighlightTimeStamp, platform::Now());

  // Another collection's messages change nothing.
  ASSERT_TRUE(TopBizProfitsItems().ProcessItemChange(
      TItemChangeType::icRemove, TJsonArray::array(), "066570"));
  // The removal named a listed code but came from a collection with another data id. The same
  // removal from the followed collection, next, does delete the row.
  EXPECT_TRUE(list.Exists("066570"));
  ASSERT_TRUE(TopDeclineStockItems().ProcessItemChange(TItemChangeType::icRemove,
                                                       TJsonArray::array(), "066570"));
  EXPECT_FALSE(list.Exists("066570"));

  // The master's removal deletes the row; its updates change nothing.
  StockItems().Updated(StockItems().Find("000660"));
  EXPECT_TRUE(list.Exists("000660"));
  StockItems().Remove("000660");
  EXPECT_FALSE(list.Exists("000660"));
  // Of the three rows, 066570 went with the collection's removal and 000660 with the master's,
  // which leaves 005930.
  EXPECT_EQ(tree_.RootNodeCount(), 1u);
}

// The filter text 전자 occurs in two of the three names, so SK하이닉스 is the filtered row. Toggling
// brings it back into the visible count and shows the exclude column with it; toggling again
// restores both.
TEST_F(CustomVSTTest, ShowingFilteredRowsShowsTheExcludeColumnAndLiftsTheFilter) {
  DesignTopDeclineVST(tree_);
  TCustomStockVST list(&tree_, 0, 5, TSortDirection::sdAscending, [](TCustomStockVST& l) {
    for (const char* code : {"005930", "066570", "000660"}) l.AddOrUpdate(code, false);
  });
  list.LoadData();
  // Reads the column option anew at each call, so one lambda serves before and after a toggle.
  const auto excludeShown = [&] {
    return tree_.Header().Columns()[27].Options().Contains(platform::qt::TVTColumnOption::coVisible);
  };
  EXPECT_FALSE(excludeShown());
  list.Filter("전자");
  EXPECT_EQ(list.NormalVisibleCount(), 2);
  EXPECT_EQ(list.FilteredCount(), 1);
  list.ToggleShowFilteredNodes();
  EXPECT_TRUE(excludeShown());
  EXPECT_EQ(list.NormalVisibleCount(), 3);
  list.ToggleShowFilteredNodes();
  EXPECT_FALSE(excludeShown());
  EXPECT_EQ(list.NormalVisibleCount(), 2);
}

// Sorts on column 38, the margin, in descending order: 1234 of 1000 is 123.4% and stands above 300
// of 1000, which is 30%.
TEST_F(CustomVSTTest, TheMarginListShowsItsRecordsAndAnItemChangeRestartsTheHighlight) {
  DesignTopBizProfitsVST(tree_);
  TTopBizProfitsVST list(&tree_, Data::Items::Shared::kTopBizProfitsDataId, 38,
                         TSortDirection::sdDescending, TopBizProfitsVSTEvents(),
                         TopBizProfitsLoadProc, TopBizProfitsItemChangeProc);
  ASSERT_TRUE(TopBizProfitsItems().FromJA(TJsonArray::array(
      {BizProfitsJA("005930", 1234, "2025/09"), BizProfitsJA("066570", 300, "2025/06")})));
  // The node is kept so that the later comparison proves the change was made in the same row, not
  // by deleting and adding it.
  const PVirtualNode samsung = list.NodeOf("005930");
  ASSERT_NE(samsung, nullptr);
  EXPECT_EQ(tree_.GetFirst(), samsung);  // the larger margin first
  EXPECT_EQ(list.Row(samsung)->HighlightTimeStamp, 0);
  EXPECT_EQ(tree_.Text(samsung, 36), "1,234억");
  EXPECT_EQ(tree_.Text(samsung, 37), "2025/09");
  EXPECT_EQ(tree_.Text(samsung, 38), "123.4%");

  Advance(1s);
  ASSERT_TRUE(TopBizProfitsItems().ProcessItemChange(
      TItemChangeType::icUpdate, BizProfitsJA("005930", -50, "2025/12"), "005930"));
  EXPECT_EQ(list.NodeOf("005930"), samsung);
  // The load left this stamp at zero; a change of a single item sets it to the current time even
  // though the row was already listed.
  EXPECT_EQ(list.Row(samsung)->HighlightTimeStamp, platform::Now());
  EXPECT_EQ(tree_.Text(samsung, 36), "-50억");
  EXPECT_EQ(tree_.Text(samsung, 37), "2025/12");
}

// With no callbacks there is nothing to supply text or a comparison for the extra columns, so they
// stay blank and sorting must leave the order of adding untouched.
TEST_F(CustomVSTTest, WithoutCallbacksTheColumnsBeyondTheFamilyAreEmptyAndKeepTheirOrder) {
  DesignTopBizProfitsVST(tree_);
  TTopBizProfitsVST list(&tree_, 0, 38, TSortDirection::sdDescending, {},
                         [](TTopBizProfitsVST& l) {
                           for (const char* code : {"066570", "005930", "000660"})
                             l.AddOrUpdate(code, TTopBizProfitsData{code, {}}, false);
                         },
                         nullptr);
  list.LoadData();
  const std::vector<std::string> added = {"LG전자", "삼성전자", "SK하이닉스"};
  EXPECT_EQ(Codes(), added);
  for (int column : {36, 37, 38}) EXPECT_EQ(tree_.Text(tree_.GetFirst(), column), "");
  list.SortVST(true);
  EXPECT_EQ(Codes(), added);
  // Without an item-change procedure a change adds the row with an empty record.
  TJsonArray nothing = TJsonArray::array();
  // The list was built with data id 0, so a message with id 0 reaches it.
  Send(TMsgCustomItemChange(0, "005930", TItemChangeType::icUpdate, nothing));
  // The loader had stored the code in this record, so an empty StockCode shows that the change
  // replaced the whole record.
  EXPECT_EQ(list.Row(list.NodeOf("005930"))->Data.StockCode, "");
}

}  // namespace
