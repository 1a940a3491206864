// The score band colours, the stock-score lists and the total pick-ups list over their real
// collections.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/views/designs/rank_list_designs.h"
#include "app/views/score_band_color.h"
#include "app/views/stock_score_vst.h"
#include "app/views/tests/rank_lists_test_support.h"
#include "app/views/total_pickup_vst.h"
#include "app/views/vst_base.h"

namespace {

using Data::Types::TStockScoreType;
using platform::qt::TSortDirection;
using platform::qt::TVirtualStringTree;
using rank_lists_test::Codes;
using rank_lists_test::CodesOf;
using Shared::Data::Items::TotalPickUpItems;

TEST(ScoreBandColorTest, TheWholePartOfTheScorePicksTheBand) {
  struct Case {
    double score;
    platform::TColor band;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case kCases[] = {
      {49.9, 0x00D65D32}, {50.0, 0x00B67700}, {59.99, 0x00B67700}, {60, 0x00105B80},
      {75, 0x003577F2},   {89.9, 0x005742CE}, {90, 0x001D1DF3},    {1000, 0x001D1DF3},
      {0, 0x00D65D32},    {-0.5, 0x00D65D32}, {-1.0, 0x00444444},  {nan, 0x00444444},
      {std::numeric_limits<double>::infinity(), 0x00444444},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.score);
    // At alpha 100 the weight 255 leaves every channel of a band as it is.
    EXPECT_EQ(ScoreBandColor(100, c.score), c.band);
    // At alpha 0 nothing of the band is left, so even the grey for unusable scores ends in the
    // white background.
    EXPECT_EQ(ScoreBandColor(0, c.score), platform::clWhite);
  }
  EXPECT_EQ(ScoreBandColor(100, 75), 0x003577F2u);
}

TEST(ScoreBandColorTest, BlendColorPercentIsTheListsBlend) {
  const platform::TColor x = 0x00102030;
  const platform::TColor y = 0x00C0D0E0;
  // The percentage is the share of the first colour: 0 gives the second one unchanged and 100 the
  // first.
  EXPECT_EQ(BlendColorPercent(x, y, 0), y);
  EXPECT_EQ(BlendColorPercent(x, y, 100), x);  // darker in every channel
  EXPECT_EQ(BlendColorPercent(platform::clWindow, x, 0), x);
  EXPECT_EQ(BlendColorPercent(x, platform::clWindow, 0), 0x00FFFFFFu);  // system colour resolved
  // Both ends, their neighbours and the middle are compared, where a difference in rounding
  // between the two functions would show.
  for (uint8_t percent : {0, 1, 50, 80, 99, 100}) {
    SCOPED_TRACE(int(percent));
    EXPECT_EQ(BlendColorPercent(0x003577F2, platform::clWhite, percent),
              TVSTBase::Blend(0x003577F2, platform::clWhite, percent));
  }
}

// The rates (+2 %, +4 %, +1 %) and the volumes (500, 900, 100) put the stocks in the same order;
// the tests set the scores and flows that have to override it.
const std::vector<views_test::TestStock> kScoreStocks = {
    {.Code = "005930", .Name = "삼성전자", .Close = 10200, .Volume = 500},
    {.Code = "066570", .Name = "LG전자", .Close = 10400, .Volume = 900},
    {.Code = "000660", .Name = "SK하이닉스", .Close = 10100, .Volume = 100},
};

// The sort tests take their figures from the master through SetScores and SetFlows, so the second
// element can be the same for each stock.
TJsonArray ScoreJA(const std::string& code) { return TJsonArray::array({code, 1}); }

// A pushed item only decides that a stock is in a list; its scores are read from the master.
// Changing them there does not move the rows at once in these tests, so they call SetSortColumn
// again to sort by the new values.
class StockScoreListTest : public rank_lists_test::RankListsTest {
 protected:
  StockScoreListTest() { LoadStocks(kScoreStocks); }

  // The returned list keeps a pointer to the tree, so the caller has to declare the tree first and
  // let it outlive the list.
  std::unique_ptr<TStockScoreVST> Open(TVirtualStringTree& tree, TStockScoreType type) {
    DesignStockScoreVST(tree, type);
    auto list = std::make_unique<TStockScoreVST>(&tree, type);
    list->LoadData();
    return list;
  }
};

// The total and the chart list are open together, and each push or removal is checked on both
// sides where it could leak.
TEST_F(StockScoreListTest, AChangeReachesOnlyTheListOfItsDataId) {
  TVirtualStringTree totalTree;
  TVirtualStringTree chartTree;
  auto total = Open(totalTree, TStockScoreType::ssTotal);
  auto chart = Open(chartTree, TStockScoreType::ssChart);
  Add(Data::Items::StockScoreTotalItems(), ScoreJA("005930"), "005930");
  EXPECT_EQ(CodesOf(totalTree, *total), Codes{"005930"});
  EXPECT_EQ(CodesOf(chartTree, *chart), Codes{});
  Add(Data::Items::StockScoreChartItems(), ScoreJA("066570"), "066570");
  EXPECT_EQ(CodesOf(chartTree, *chart), Codes{"066570"});
  EXPECT_EQ(CodesOf(totalTree, *total), Codes{"005930"});
  Delete(Data::Items::StockScoreTotalItems(), "005930");
  EXPECT_EQ(total->NodeCount(), 0u);
}

// The rows are compared by score, then by flow, then by change rate. Score and flow follow the
// sort direction, but the change rate puts the higher one first even when ascending.
TEST_F(StockScoreListTest, ScoresAndTheirTiesSortAsTheListsRulesSay) {
  TVirtualStringTree tree;
  auto list = Open(tree, TStockScoreType::ssSP);
  for (const auto& stock : kScoreStocks) Add(Data::Items::StockScoreSPItems(), ScoreJA(stock.Code), stock.Code);
  SetScores("005930", 10, 70);
  SetScores("066570", 20, 70);
  SetScores("000660", 30, 80);
  for (const char* code : {"005930", "066570"}) SetFlows(code, 5, 5);
  tree.Header().SetSortDirection(TSortDirection::sdAscending);
  // Selecting the column again is what re-sorts the rows after the master's figures have changed.
  list->SetSortColumn(TStockScoreVST::kScoreColumn);
  // Equal scores and flows: the higher change rate (066570, +4 %) first even in ascending order.
  EXPECT_EQ(CodesOf(tree, *list), (Codes{"066570", "005930", "000660"}));
  // A flow of 6 against 5 places 005930 after 066570 in ascending order. That is also the order by
  // change rate, so only the next step, with 7 against 6, shows that the flow decides.
  SetFlows("005930", 6, 5);
  list->SetSortColumn(TStockScoreVST::kScoreColumn);
  EXPECT_EQ(CodesOf(tree, *list), (Codes{"066570", "005930", "000660"}));
  SetFlows("066570", 7, 5);
  list->SetSortColumn(TStockScoreVST::kScoreColumn);
  EXPECT_EQ(CodesOf(tree, *list), (Codes{"005930", "066570", "000660"}));

  const auto node = list->NodeOf("000660");
  // Column 36 shows the score this list is about, here the same 80 as column 35; column 33 shows
  // the total, (30 + 80) / 2 = 55.
  EXPECT_EQ(tree.Text(node, 36), "80.0");
  EXPECT_EQ(tree.Text(node, 33), "55.0");
  EXPECT_EQ(tree.Text(node, 35), "80.0");
}

// The rise is 5 for each stock, so the total decides first: 70 puts 000660 on top. The other two
// tie at 60, and +4 % places 066570 above 005930 with +2 %.
TEST_F(StockScoreListTest, TheSharpRiseListSortsByTheRiseThenTheTotalThenTheChangeRate) {
  TVirtualStringTree tree;
  auto list = Open(tree, TStockScoreType::ssTotalChange);
  for (const auto& stock : kScoreStocks)
    Add(Data::Items::StockScoreChangeItems(), ScoreJA(stock.Code), stock.Code);
  SetScores("005930", 60, 60, 0, 5);
  SetScores("066570", 60, 60, 0, 5);
  SetScores("000660", 70, 70, 0, 5);
  list->SetSortColumn(TStockScoreVST::kChangeColumn);  // descending as designed
  EXPECT_EQ(CodesOf(tree, *list), (Codes{"000660", "066570", "005930"}));
  EXPECT_EQ(tree.Text(list->NodeOf("005930"), 37), "+5.0");
}

// The list is attached but not loaded here, so its rows come from the pushes of each test. The
// picks are what the records carry; scores, flows and volumes come from the master.
class TotalPickUpListTest : public rank_lists_test::RankListsTest {
 protected:
  TotalPickUpListTest() {
    LoadStocks(kScoreStocks);
    DesignTotalPickUpVST(tree_);
    list_ = std::make_unique<TTotalPickUpVST>(&tree_);
  }
  static TJsonArray PickJA(const std::string& code, bool sp, bool chart, bool perf) {
    // The flags are written as the numbers 1 and 0, because passing the bools on would make them
    // JSON booleans.
    return TJsonArray::array({code, 0, sp ? 1 : 0, chart ? 1 : 0, perf ? 1 : 0});
  }
  void Pick(const std::string& code, bool sp, bool chart, bool perf) {
    Add(TotalPickUpItems(), PickJA(code, sp, chart, perf), code);
  }

  // Declared before list_, so that it is destroyed after the list that points to it.
  TVirtualStringTree tree_;
  std::unique_ptr<TTotalPickUpVST> list_;
};

// The stocks have three, one and two picks, pushed in an order that is not yet the expected one.
TEST_F(TotalPickUpListTest, WithoutASortColumnTheMostPickedComeFirstInBothDirections) {
  Pick("005930", true, true, true);
  Pick("066570", true, false, false);
  Pick("000660", false, true, true);
  EXPECT_EQ(list_->SortColumn(), platform::qt::NoColumn);
  EXPECT_EQ(CodesOf(tree_, *list_), (Codes{"005930", "000660", "066570"}));
  // After a descending sort the header cycle leaves no column and the direction descending.
  tree_.Header().SetSortDirection(TSortDirection::sdDescending);
  // The column is the same as before, but the call sorts again; the order by picks has to ignore
  // the descending direction now set.
  list_->SetSortColumn(platform::qt::NoColumn);
  EXPECT_EQ(CodesOf(tree_, *list_), (Codes{"005930", "000660", "066570"}));
}

// With one pick each, the stocks differ only in the tie-breakers. The cases add one stronger
// figure at a time, so each shows that its figure outranks the ones before it.
TEST_F(TotalPickUpListTest, EqualPicksRankByScoreThenForeignThenInstitutionalThenVolume) {
  for (const auto& stock : kScoreStocks) Pick(stock.Code, true, false, false);
  struct Case {
    const char* what;
    double f005930, k005930;
    double score000660;
    Codes order;
  };
  // In the foreign case 1 and -9 add up to -8, so a rule using the sum would put 005930 last; it
  // comes first because the foreign flow is compared on its own. In the last case 50 lifts 000660
  // from the bottom to the top.
  const Case kCases[] = {
      {"volume", 0, 0, 0, {"066570", "005930", "000660"}},
      {"institutional", 0, 9, 0, {"005930", "066570", "000660"}},
      {"foreign before institutional", 1, -9, 0, {"005930", "066570", "000660"}},
      {"score first", 1, -9, 50, {"000660", "005930", "066570"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    SetFlows("005930", c.f005930, c.k005930);
    // The standard score keeps its default of 0, so the order in the last case comes from the
    // score made of the two parts.
    SetScores("000660", c.score000660, c.score000660);
    list_->SetSortColumn(platform::qt::NoColumn);
    EXPECT_EQ(CodesOf(tree_, *list_), c.order);
  }
}

// The totals are 90 and 20 while the standard scores are 10 and 30, so the two figures call for
// opposite orders and the result shows which one the sort uses.
TEST_F(TotalPickUpListTest, TheScoreColumnShowsTheTotalButSortsByTheStandardScore) {
  Pick("005930", true, false, false);
  Pick("066570", true, false, false);
  SetScores("005930", 90, 90, 10);
  SetScores("066570", 20, 20, 30);
  tree_.Header().SetSortDirection(TSortDirection::sdDescending);
  list_->SetSortColumn(TTotalPickUpVST::kScoreColumn);
  EXPECT_EQ(CodesOf(tree_, *list_), (Codes{"066570", "005930"}));
  EXPECT_EQ(tree_.Text(list_->NodeOf("005930"), 12), "90.0");
  list_->SetSortColumn(TTotalPickUpVST::kChartColumn);
  // The stock was picked by SP alone, so column 10 stays blank although its chart score is 90.
  EXPECT_EQ(tree_.Text(list_->NodeOf("005930"), 10), "");
}

// The list reloads on the loaded notice of a collection it does not show. Nodes are kept, so the
// user's focus and selection can stay where they are.
TEST_F(TotalPickUpListTest, AnyCollectionsLoadedNoticeReloadsKeepingNodesAndEndingHighlights) {
  Pick("005930", true, false, false);
  const auto node = list_->NodeOf("005930");
  // Makes sure that a highlight is running, otherwise the zero after the reload would prove
  // nothing.
  ASSERT_NE(list_->Row(node)->HighlightTimeStamp, 0);
  EXPECT_EQ(list_->FocusedData().StockCode, "");
  SendLoaded(Shared::Data::Items::kTopMarketCapAllDataId);
  EXPECT_EQ(list_->NodeOf("005930"), node);
  EXPECT_EQ(list_->Row(node)->HighlightTimeStamp, 0);

  // A change array that does not read as the record adds nothing.
  for (const TJsonArray& bad :
       {TJsonArray::array({"066570", 1}), TJsonArray::array({"066570", "x", "y", 1, 1}),
        TJsonArray(TJsonArray::value_t::object)}) {
    // The data id is the list's own and 066570 is in the master, so the form of the array is the
    // only thing that can keep the row out.
    SendChange(Shared::Data::Items::kTotalPickUpDataId, "066570", TItemChangeType::icAdd, bad);
  }
  EXPECT_EQ(CodesOf(tree_, *list_), Codes{"005930"});
  // Turning a record away must still close the tree's update bracket.
  EXPECT_EQ(tree_.UpdateCount(), 0);
  tree_.SetFocusedNode(node);
  // Before a node had the focus the code was empty; now the focused row's record comes back with
  // its pick flags.
  EXPECT_EQ(list_->FocusedData().StockCode, "005930");
  EXPECT_TRUE(list_->FocusedData().IsSP);
}

}  // namespace
