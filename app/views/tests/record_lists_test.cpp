// The earnings-capture, turnaround and top market-cap lists, whose rows keep a copy of the
// collection's record.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/shared_lists.h"
#include "app/views/designs/rank_list_designs.h"
#include "app/views/perf_gold_logic_vst.h"
#include "app/views/pf_turnaround_logic_vst.h"
#include "app/views/tests/rank_lists_test_support.h"
#include "app/views/top_market_cap_vst.h"

namespace {

using Data::Items::Shared::PerfGoldLogicItems;
using Data::Items::Shared::PFTurnAroundLogicItems;
using platform::qt::TSortDirection;
using platform::qt::TVirtualStringTree;
using rank_lists_test::Codes;
using rank_lists_test::CodesOf;
using Shared::Data::Items::TTopMarketCapType;

// Against the default base of 10,000 the rates are +2 %, +4 % and +1 %, all different, so a sort
// by rate gives one definite order.
const std::vector<views_test::TestStock> kRecordStocks = {
    {.Code = "005930", .Name = "삼성전자", .Close = 10200},
    {.Code = "066570", .Name = "LG전자", .Close = 10400},
    {.Code = "000660", .Name = "SK하이닉스", .Close = 10100},
};

// [code, period (0 quarter, 1 year), logic index]
TJsonArray PerfJA(const std::string& code, int period, int logicIdx) {
  // The logic index counts from 0, while the lists show it from 1: period 1 with index 0 reads
  // "연간-1".
  return TJsonArray::array({code, period, logicIdx});
}
std::string PerfKey(const std::string& code, int period) {
  return code + "|" + std::to_string(period) + "|";
}

// The collections behind the earnings and turnaround lists key their items by code and period,
// while the lists keep one row per stock code. The tests therefore push and delete with PerfKey
// but look rows up by the bare code.
class RecordListsTest : public rank_lists_test::RankListsTest {
 protected:
  RecordListsTest() { LoadStocks(kRecordStocks); }
};

// Two items of the collection share one row here. The test goes through both orders of storing and
// deleting, to show when the row changes its record, when it keeps it and when it disappears.
TEST_F(RecordListsTest, AStockWithAQuarterAndAYearItemHasOneRowShowingTheLastStored) {
  TVirtualStringTree tree;
  DesignPerfGoldLogicVST(tree);
  TPerfGoldLogicVST list(&tree);
  list.LoadData();
  EXPECT_EQ(list.SortColumn(), 5);
  Add(PerfGoldLogicItems(), PerfJA("005930", 0, 2), PerfKey("005930", 0));
  // Stored later, the year item takes over the row of the quarter item, which stays in the
  // collection.
  Add(PerfGoldLogicItems(), PerfJA("005930", 1, 0), PerfKey("005930", 1));
  EXPECT_EQ(CodesOf(tree, list), Codes{"005930"});
  EXPECT_EQ(tree.Text(list.NodeOf("005930"), 33), "연간-1");

  // The removal names "code|period|": the quarter item still there comes back into the row.
  Delete(PerfGoldLogicItems(), PerfKey("005930", 1));
  // Stops the test here if the row is gone, as the lines below read the text of its node.
  ASSERT_TRUE(list.Exists("005930"));
  EXPECT_EQ(tree.Text(list.NodeOf("005930"), 33), "분기-3");
  // Removing the item the row does not show keeps the row's record.
  Add(PerfGoldLogicItems(), PerfJA("005930", 1, 4), PerfKey("005930", 1));
  // Replaces the quarter item of index 2 and, being stored last, is the one the row shows.
  // Deleting the year item next must then leave "분기-2" alone.
  Add(PerfGoldLogicItems(), PerfJA("005930", 0, 1), PerfKey("005930", 0));
  Delete(PerfGoldLogicItems(), PerfKey("005930", 1));
  EXPECT_EQ(tree.Text(list.NodeOf("005930"), 33), "분기-2");
  // With this the stock has no item left in the collection, so there is nothing to fall back on
  // and the row goes.
  Delete(PerfGoldLogicItems(), PerfKey("005930", 0));
  EXPECT_FALSE(list.Exists("005930"));
  EXPECT_EQ(list.NodeCount(), 0u);
}

TEST_F(RecordListsTest, TheLogicColumnComparesOnlyTheLogicIndex) {
  using Data::Items::Shared::TPFTurnAroundLogicData;
  using Data::Items::Shared::TPFTurnAroundLogicDataType;
  TVirtualStringTree tree;
  DesignPFTurnAroundLogicVST(tree);
  TPFTurnAroundLogicVST list(&tree);
  // The records go straight into the list, without the collection, so the order in which they are
  // added is fully in the test's hands.
  list.AddOrUpdate(TPFTurnAroundLogicData::Create("005930", TPFTurnAroundLogicDataType::taYear, 1),
                   false);
  list.AddOrUpdate(
      TPFTurnAroundLogicData::Create("066570", TPFTurnAroundLogicDataType::taQuarter, 1), false);
  list.AddOrUpdate(
      TPFTurnAroundLogicData::Create("000660", TPFTurnAroundLogicDataType::taQuarter, 0), false);
  // The direction is set first because SetSortColumn does the sorting with the direction then in
  // force.
  tree.Header().SetSortDirection(TSortDirection::sdAscending);
  list.SetSortColumn(5);  // +1 %, +2 %, +4 %
  EXPECT_EQ(CodesOf(tree, list), (Codes{"000660", "005930", "066570"}));
  tree.Header().SetSortDirection(TSortDirection::sdDescending);
  // The indices are 1 for 005930 and 066570 and 0 for 000660. The sort by rate just before fixed
  // the order of the two equal rows, so a comparison that also looked at the period or failed to
  // keep ties in place could turn them round.
  list.SetSortColumn(TPFTurnAroundLogicVST::kLogicColumn);
  // The year and the quarter item of index 1 are equal and keep their order.
  EXPECT_EQ(CodesOf(tree, list), (Codes{"005930", "066570", "000660"}));
  EXPECT_EQ(tree.Text(list.NodeOf("066570"), 33), "분기-2");
  EXPECT_EQ(tree.Text(list.NodeOf("005930"), 33), "연간-2");
}

// The logic indices 2, 0 and 5 run exactly against the rates +2 %, +4 % and +1 %, so a sort that
// still used the rate would give the reverse order.
TEST_F(RecordListsTest, PushedRowsShowAndSortByTheirOwnLogic) {
  TVirtualStringTree tree;
  DesignPFTurnAroundLogicVST(tree);
  TPFTurnAroundLogicVST list(&tree);
  list.LoadData();
  Add(PFTurnAroundLogicItems(), PerfJA("005930", 1, 2), PerfKey("005930", 1));
  Add(PFTurnAroundLogicItems(), PerfJA("066570", 0, 0), PerfKey("066570", 0));
  Add(PFTurnAroundLogicItems(), PerfJA("000660", 0, 5), PerfKey("000660", 0));
  EXPECT_EQ(tree.Text(list.NodeOf("005930"), 33), "연간-3");
  EXPECT_EQ(tree.Text(list.NodeOf("066570"), 33), "분기-1");
  EXPECT_EQ(tree.Text(list.NodeOf("000660"), 33), "분기-6");
  tree.Header().SetSortDirection(TSortDirection::sdAscending);
  list.SetSortColumn(TPFTurnAroundLogicVST::kLogicColumn);
  EXPECT_EQ(CodesOf(tree, list), (Codes{"066570", "005930", "000660"}));
  tree.Header().SetSortDirection(TSortDirection::sdDescending);
  // Sorting by rate first puts the rows at 066570, 005930, 000660, so the order expected next has
  // to come from the logic column itself.
  list.SetSortColumn(5);
  list.SetSortColumn(TPFTurnAroundLogicVST::kLogicColumn);
  EXPECT_EQ(CodesOf(tree, list), (Codes{"000660", "005930", "066570"}));
}

// [code, market cap, rank]
TJsonArray CapJA(const std::string& code, uint64_t cap, int no) {
  return TJsonArray::array({code, cap, no});
}

// The design leaves the tree on column 5, and the list then opens on the rank column in ascending
// order. The items are pushed out of rank order before the list exists, so LoadData has to fetch
// and sort them.
TEST_F(RecordListsTest, TopMarketCapListsOpenInRankOrderAndKeepToTheirMarket) {
  auto& kospi = Shared::Data::Items::TopMarketCapItemsKospi();
  Add(kospi, CapJA("005930", 4000000, 1), "005930");
  Add(kospi, CapJA("000660", 1000000, 3), "000660");
  Add(kospi, CapJA("066570", 2000000, 2), "066570");
  TVirtualStringTree tree;
  DesignTopMarketCapVST(tree, TTopMarketCapType::tmcKospi);
  EXPECT_EQ(tree.Header().SortColumn(), 5);
  TTopMarketCapVST list(&tree, TTopMarketCapType::tmcKospi);
  list.LoadData();
  EXPECT_EQ(list.SortColumn(), TTopMarketCapVST::kRankColumn);
  EXPECT_EQ(tree.Header().SortDirection(), TSortDirection::sdAscending);
  EXPECT_EQ(CodesOf(tree, list), (Codes{"005930", "066570", "000660"}));
  EXPECT_EQ(tree.Text(list.NodeOf("005930"), 33), "4,000,000");
  EXPECT_EQ(tree.Text(list.NodeOf("066570"), 34), "2");

  // The rank 9 and the market cap 1 differ from the values shown: if the list took records from
  // another market, the text and the order of the rows would change.
  Add(Shared::Data::Items::TopMarketCapItemsAll(), CapJA("066570", 1, 9), "066570");
  Add(Shared::Data::Items::TopMarketCapItemsKosdaq(), CapJA("000660", 1, 9), "000660");
  // The removal names a code that this list does show, but under the data id of another market.
  Delete(Shared::Data::Items::TopMarketCapItemsAll(), "066570");
  EXPECT_EQ(CodesOf(tree, list), (Codes{"005930", "066570", "000660"}));
  EXPECT_EQ(tree.Text(list.NodeOf("066570"), 34), "2");

  Delete(kospi, "066570");
  EXPECT_EQ(CodesOf(tree, list), (Codes{"005930", "000660"}));
  // The item is still in the market's collection; the stock leaving the master is enough to drop
  // the row.
  StockItems().Remove("000660");
  EXPECT_EQ(CodesOf(tree, list), Codes{"005930"});
}

TEST_F(RecordListsTest, AChangeArrayThatIsNoRecordAddsNoRow) {
  TVirtualStringTree tree;
  DesignTopMarketCapVST(tree, TTopMarketCapType::tmcAll);
  TTopMarketCapVST list(&tree, TTopMarketCapType::tmcAll);
  const int dataId = Shared::Data::Items::kTopMarketCapAllDataId;
  // The arrays are, in turn, too short, without numbers where numbers belong, without a code, and
  // an object in place of an array. The item id is that of a known stock each time, so only the
  // reading of the record can keep the row out.
  for (const TJsonArray& bad :
       {TJsonArray::array({"005930", 1}), TJsonArray::array({"005930", "many", "first"}),
        TJsonArray::array({"", 1, 1}), TJsonArray(TJsonArray::value_t::object)}) {
    SCOPED_TRACE(bad.dump());
    SendChange(dataId, "005930", TItemChangeType::icAdd, bad);
    EXPECT_EQ(list.NodeCount(), 0u);
  }
  // The same notice with a complete array does add the row, which proves that the id and data id
  // above were right. The collection holds no such item, so the row's record is taken from the
  // notice's array.
  SendChange(dataId, "005930", TItemChangeType::icAdd, CapJA("005930", 7, 1));
  EXPECT_EQ(CodesOf(tree, list), Codes{"005930"});
}

}  // namespace
