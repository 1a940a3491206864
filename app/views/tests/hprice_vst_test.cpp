// The new-high lists: the two-level tree over the real new-high collections.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/foundation/data/new_high_lists.h"
#include "app/views/designs/rank_list_designs.h"
#include "app/views/hprice_vst.h"
#include "app/views/tests/rank_lists_test_support.h"

namespace {

using namespace std::chrono_literals;
using Data::Items::HPriceItemsCore;
using Data::Items::THPricePeriodType;
using Data::Items::THPriceType;
using platform::qt::PVirtualNode;
using platform::qt::TSortDirection;
using platform::qt::TVirtualStringTree;
using rank_lists_test::Codes;

// The closes put 066570 above 005930 above 000660 by change rate, which is the order the sorting
// test relies on. Just one name contains the text used by the filter test.
const std::vector<views_test::TestStock> kHighStocks = {
    {.Code = "005930", .Name = "삼성전자", .Close = 10200},
    {.Code = "066570", .Name = "LG전자", .Close = 10400},
    {.Code = "000660", .Name = "SK하이닉스", .Close = 10100},
};

class HPriceVSTTest : public rank_lists_test::RankListsTest {
 protected:
  HPriceVSTTest() {
    LoadStocks(kHighStocks);
    DesignHPriceVST(tree_);
  }

  // Feeds the shared collection as a server change would, with the code as both payload and key.
  // The list under test is reached through the collection's notification, not called directly.
  static void PushHigh(THPricePeriodType period, THPriceType type, const std::string& code,
                       TItemChangeType change = TItemChangeType::icAdd) {
    HPriceItemsCore().ProcessItemChange(Data::Items::THPriceItemsCore::GetDataId(period, type),
                                        change, TJsonArray::array({code}), code);
  }
  // LoadData picks up highs pushed before this call; those pushed afterwards reach the list as
  // live changes.
  void Open(THPricePeriodType period) {
    list_ = std::make_unique<THPriceVST>(&tree_, period);
    list_->LoadData();
  }
  // Title rows as their names, stock rows as their codes, in tree order.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (PVirtualNode node = tree_.GetFirst(); node; node = tree_.GetNext(node)) {
      // A title row has no stock item, which is how the two kinds of row are told apart.
      const THPriceRow* row = list_->Row(node);
      rows.push_back(row->StockItem ? row->StockItem->StockCode() : row->TitleName);
    }
    return rows;
  }

  TVirtualStringTree tree_;
  std::unique_ptr<THPriceVST> list_;
};

TEST_F(HPriceVSTTest, TheNewHighTitleStaysAboveTheNearTitleInBothDirections) {
  // The near high is pushed first, so the expected order cannot come from the order of arrival.
  PushHigh(THPricePeriodType::hpW52, THPriceType::htHighestNear, "005930");
  PushHigh(THPricePeriodType::hpW52, THPriceType::htHighest, "066570");
  PushHigh(THPricePeriodType::hpW52, THPriceType::htHighest, "000660");
  Open(THPricePeriodType::hpW52);
  EXPECT_EQ(list_->DataId(), 114);
  EXPECT_EQ(list_->NearDataId(), 115);
  // Designed: change rate descending.
  EXPECT_EQ(Rows(), (Codes{"신고가", "066570", "000660", "임박", "005930"}));
  // The loop ends with descending, so the full order checked after it is the designed one again.
  // Index 3 is the second title: one title and two stocks come before it.
  for (const TSortDirection direction : {TSortDirection::sdAscending, TSortDirection::sdDescending}) {
    tree_.Header().SetSortDirection(direction);
    list_->SetSortColumn(5);
    EXPECT_EQ(Rows().front(), "신고가");
    EXPECT_EQ(Rows()[3], "임박");
  }
  EXPECT_EQ(Rows(), (Codes{"신고가", "066570", "000660", "임박", "005930"}));
  // Row keys are the type, a bar and the code. A title has no code, so "0|" is the new-high title
  // and "1|" the near title.
  EXPECT_EQ(tree_.FocusedNode(), list_->NodeOf("0|"));
  EXPECT_EQ(tree_.TopNode(), list_->NodeOf("0|"));
}

TEST_F(HPriceVSTTest, AStockUnderBothTitlesLeavesWithOneMasterRemoval) {
  Open(THPricePeriodType::hpW26);
  PushHigh(THPricePeriodType::hpW26, THPriceType::htHighest, "005930");
  PushHigh(THPricePeriodType::hpW26, THPriceType::htHighestNear, "005930");
  PushHigh(THPricePeriodType::hpW26, THPriceType::htHighest, "066570");
  // This push and the next must add no row: one belongs to another period, the other has no stock
  // behind it. The child count of 2 covers both, leaving 005930 and 066570.
  PushHigh(THPricePeriodType::hpW52, THPriceType::htHighest, "000660");  // another period
  PushHigh(THPricePeriodType::hpW26, THPriceType::htHighest, "999999");  // unknown to the master
  EXPECT_TRUE(list_->Exists("0|005930"));
  EXPECT_TRUE(list_->Exists("1|005930"));
  EXPECT_FALSE(list_->Exists("0|000660"));
  EXPECT_EQ(tree_.ChildCount(list_->NodeOf("0|")), 2u);
  EXPECT_TRUE(tree_.Expanded(list_->NodeOf("1|")));

  // One removal from the stock master has to take away the rows under both titles.
  StockItems().Remove("005930");
  EXPECT_FALSE(list_->Exists("0|005930"));
  EXPECT_FALSE(list_->Exists("1|005930"));
  EXPECT_TRUE(list_->Exists("0|066570"));
  // A removal from the collection takes the row of its own type, and the title stays although it
  // has no children left.
  PushHigh(THPricePeriodType::hpW26, THPriceType::htHighest, "066570", TItemChangeType::icRemove);
  EXPECT_FALSE(list_->Exists("0|066570"));
  EXPECT_TRUE(list_->Exists("0|"));  // titles stay
}

TEST_F(HPriceVSTTest, FilterDupHidesFiveYearHighsAndTheCountsLeaveThemOut) {
  for (const char* code : {"005930", "066570", "000660"})
    PushHigh(THPricePeriodType::hpW52, THPriceType::htHighest, code);
  // This makes 005930 a duplicate. The next push does not do so for 066570, because duplicates are
  // matched within the same type.
  PushHigh(THPricePeriodType::hpW260, THPriceType::htHighest, "005930");
  PushHigh(THPricePeriodType::hpW260, THPriceType::htHighestNear, "066570");  // other type
  Open(THPricePeriodType::hpW52);
  EXPECT_EQ(list_->NormalVisibleCount(), 3);
  list_->SetFilterDup(true);
  EXPECT_TRUE(tree_.IsFiltered(list_->NodeOf("0|005930")));
  EXPECT_FALSE(tree_.IsFiltered(list_->NodeOf("0|066570")));
  // Three highs less the one duplicate.
  EXPECT_EQ(list_->NormalVisibleCount(), 2);
  EXPECT_EQ(list_->FilteredCount(), 1);
  list_->Filter("LG");  // the text hides 000660 too, but it still counts as not a duplicate
  EXPECT_EQ(list_->NormalVisibleCount(), 2);
  // 005930 is hidden as a duplicate and 000660 by the text, so two rows are filtered, while the
  // normal count still leaves out just the duplicate.
  EXPECT_EQ(list_->FilteredCount(), 2);
  EXPECT_FALSE(tree_.IsFiltered(list_->NodeOf("0|")));

  // The five-year list itself never hides duplicates.
  TVirtualStringTree fiveYears;
  DesignHPriceVST(fiveYears);
  THPriceVST w260(&fiveYears, THPricePeriodType::hpW260);
  // Turning the filter on here has no effect, so both five-year highs count, one under each title.
  w260.SetFilterDup(true);
  w260.LoadData();
  EXPECT_FALSE(fiveYears.IsFiltered(w260.NodeOf("0|005930")));
  EXPECT_EQ(w260.NormalVisibleCount(), 2);
}

TEST_F(HPriceVSTTest, LiveRowsAreHighlightedUntilTheirUpdateAndCellsWithoutTextHoldASpace) {
  Open(THPricePeriodType::hpW26);
  PushHigh(THPricePeriodType::hpW26, THPriceType::htHighest, "005930");
  // The reference is kept across the update below, which changes the row in place.
  const THPriceRow& row = *list_->Row(list_->NodeOf("0|005930"));
  // Equality holds because the test clock stands still until Advance is called.
  EXPECT_EQ(row.HighlightTimeStamp, platform::Now());
  Advance(1s);
  list_->AddOrUpdate(THPriceType::htHighest, "005930", true);  // an update of the row
  EXPECT_EQ(row.HighlightTimeStamp, 0);

  const PVirtualNode node = list_->NodeOf("0|005930");
  // These columns give a single space for a stock row, while a title row gives an empty string
  // outside its name column.
  for (int column : {6, 26, 29, 30}) EXPECT_EQ(tree_.Text(node, column), " ") << column;
  EXPECT_EQ(tree_.Text(list_->NodeOf("0|"), 0), "신고가");
  EXPECT_EQ(tree_.Text(list_->NodeOf("0|"), 5), "");
  // Today's close 10,200 against the 26-week high 12,000.
  const std::string mark = tree_.StaticText(node, 22);
  // (10,200 - 12,000) / 12,000 is -0.15. The text before the bracket is skipped; without a bracket
  // substr would throw and fail the test.
  EXPECT_EQ(mark.substr(mark.find('(')), "(-15.0%)");

  // Records whether each click came with a stock: a title reports null, a stock row its item.
  std::vector<bool> clicks;
  list_->SetOnClick([&](THPricePeriodType period, THPriceType type, const TStockItemPtr& stock,
                        bool) {
    EXPECT_EQ(period, THPricePeriodType::hpW26);
    EXPECT_EQ(type, THPriceType::htHighest);
    clicks.push_back(stock != nullptr);
  });
  tree_.SetFocusedNode(list_->NodeOf("0|"));
  tree_.SetFocusedNode(node);
  EXPECT_EQ(clicks, (std::vector<bool>{false, true}));
  EXPECT_EQ(list_->FocusedItem(), StockItems().Find("005930"));
}

}  // namespace
