/*
 * Runs an expert's stock list against the shared collection it displays: date titles at the root,
 * stock rows beneath them. Each test fills or changes the collection, or sends a message, and then
 * reads the outcome from the tree's texts and counts. The collection outlives a test, so the
 * fixture clears it on the way in and on the way out. A list is attached to an already designed
 * tree and shows one expert's entries once LoadData has named that expert.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/client/client_messages.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/stock_items.h"
#include "app/views/designs/expert_designs.h"
#include "app/views/stock_comp_vst.h"
#include "app/views/tests/views_test_support.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/message_manager.h"
#include "platform/qt/virtual_tree.h"

namespace {

using namespace std::chrono_literals;
using Client::VST::StockComp::TStockCompExData;
using Client::VST::StockComp::TStockCompVST;
using platform::qt::PVirtualNode;
using platform::qt::TSortDirection;
using platform::qt::TVirtualStringTree;
using ::Shared::Data::Items::StockCompExItems;

// [ExpId, RegDate (day number), StockCode, StockName, Idx]
TJsonArray EntryJA(const std::string& expId, double regDate, const std::string& code) {
  return TJsonArray::array({expId, regDate, code, "", 1});
}

class StockCompVSTTest : public views_test::ViewsTest {
 protected:
  StockCompVSTTest() {
    // Both stock entries and theme names are resolved by code, so the codes pushed in the tests
    // below are loaded into the master first.
    LoadStocks({{.Code = "005930", .Name = "삼성전자"},
                {.Code = "066570", .Name = "LG전자"},
                {.Code = "000660", .Name = "SK하이닉스"}});
    StockCompExItems().Clear(true);
    DesignStockCompVST(tree_);
  }
  ~StockCompVSTTest() override { StockCompExItems().Clear(true); }

  // Column 0 of every row in tree order, children indented.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    // The walk is depth first: a date title at level 0 is followed by its stocks at level 1, which
    // get two spaces in front.
    for (PVirtualNode node = tree_.GetFirst(); node; node = tree_.GetNext(node))
      rows.push_back((tree_.GetNodeLevel(node) == 1 ? "  " : "") + tree_.Text(node, 0));
    return rows;
  }

  // Owned by the fixture, while each test's list is a local variable; the list is therefore
  // destroyed before the tree it points to.
  TVirtualStringTree tree_;
  // Initialised after the base class has installed the virtual clock. Entries and expected texts
  // are both offsets from this one value, so they cannot disagree about the day.
  const double today_ = platform::Date();
};

TEST_F(StockCompVSTTest, DatesGroupUnderTitlesNewestOnTopInBothDirections) {
  // Loaded before the list exists, so LoadData has to build the rows itself. Of the four entries
  // the one for E2 must not show: three stocks remain under two dates.
  ASSERT_TRUE(StockCompExItems().FromJA(TJsonArray::array(
      {EntryJA("E1", today_ - 3, "005930"), EntryJA("E1", today_ - 1, "066570"),
       EntryJA("E1", today_ - 3, "000660"), EntryJA("E2", today_, "005930")})));
  TStockCompVST list(&tree_);
  list.LoadData("E1");
  const std::string newer = platform::FormatDateTime("mm월dd일 dddd", today_ - 1);
  const std::string older = platform::FormatDateTime("mm월dd일 dddd", today_ - 3);
  const std::vector<std::string> expected = {newer, "  LG전자", older, "  SK하이닉스",
                                             "  삼성전자"};
  // Sorting by column 0 may reverse the stocks within a date, but the newer date has to stay first
  // in both directions.
  for (TSortDirection direction : {TSortDirection::sdDescending, TSortDirection::sdAscending}) {
    tree_.Header().SetSortColumn(0);
    tree_.Header().SetSortDirection(direction);
    list.SortVST(true);
    std::vector<std::string> rows = Rows();
    // Rows 3 and 4 are the two stocks of the older date. Descending puts 삼성전자 before SK하이닉스, so
    // swapping them lets one expected list serve both directions.
    if (direction == TSortDirection::sdDescending) std::swap(rows[3], rows[4]);
    EXPECT_EQ(rows, expected);
  }
  EXPECT_EQ(list.StockCount(), 3);
  // The expected titles come from the same formatter as the list's, so equality alone would not
  // notice a lost Hangul literal.
  EXPECT_NE(newer.find("월"), std::string::npos);
}

TEST_F(StockCompVSTTest, RemovalsLeaveTheTitleAndAMasterRemovalTakesEveryDateOfTheStock) {
  TStockCompVST list(&tree_);
  list.LoadData("E1");
  for (const TJsonArray& ja : {EntryJA("E1", today_ - 1, "005930"),
                               EntryJA("E1", today_ - 2, "005930"),
                               EntryJA("E1", today_ - 2, "066570")}) {
    // The id the collection is given comes from the list's own decoder, so both sides address the
    // entry by the same key.
    const TStockCompExData entry = TStockCompVST::DecodeEntry(ja);
    ASSERT_TRUE(StockCompExItems().ProcessItemChange(TItemChangeType::icAdd, ja, entry.StockId()));
  }
  ASSERT_EQ(list.StockCount(), 3);
  // A row is looked up by expert, ISO date and code joined with "|". A non-zero stamp shows that a
  // row pushed after LoadData starts its highlight.
  EXPECT_NE(list.Row(list.NodeOfStock("E1|" + platform::FormatDateTime("yyyy-mm-dd", today_ - 1) +
                                      "|005930"))
                ->HighlightTimeStamp,
            0);

  StockItems().Remove("005930");  // the mended removal
  // The stock stood under two dates, so one removal from the master takes two of the three rows.
  // The title of yesterday is left without children, and the root count stays at 2.
  EXPECT_EQ(list.StockCount(), 1);
  EXPECT_EQ(tree_.RootNodeCount(), 2u);
  const TStockCompExData last = TStockCompVST::DecodeEntry(EntryJA("E1", today_ - 2, "066570"));
  ASSERT_TRUE(StockCompExItems().ProcessItemChange(TItemChangeType::icRemove,
                                                   EntryJA("E1", today_ - 2, "066570"),
                                                   last.StockId()));
  EXPECT_EQ(list.StockCount(), 0);
  EXPECT_EQ(tree_.RootNodeCount(), 2u);  // both dates stay without children
  // Back at zero, so the updates begun while handling these changes were also ended.
  EXPECT_EQ(tree_.UpdateCount(), 0);

  // A too short array and another expert's entry add nothing.
  for (const TJsonArray& ja :
       {TJsonArray::array({"E1", today_, "000660", ""}), EntryJA("E2", today_, "000660")}) {
    // Sent straight to the message manager, past the collection, so the list's own handler has to
    // turn down the four-element array and the entry of E2.
    platform::TMessageManager::DefaultManager().SendMessage(
        nullptr, TMsgCustomItemChange(::Shared::Data::Items::kStockCompExDataId, "x",
                                      TItemChangeType::icAdd, ja));
  }
  EXPECT_EQ(list.StockCount(), 0);
}

TEST_F(StockCompVSTTest, ADataClearRebuildsASecondLaterAndTheNextLoadFillsAgain) {
  ASSERT_TRUE(StockCompExItems().FromJA(TJsonArray::array({EntryJA("E1", today_, "005930")})));
  TStockCompVST list(&tree_);
  list.LoadData("E1");
  ASSERT_EQ(list.StockCount(), 1);
  platform::TMessageManager::DefaultManager().SendMessage(nullptr, TMsgClearData());
  EXPECT_EQ(tree_.TotalCount(), 0u);
  // The message has emptied the tree while the collection still held its entry. Clearing the
  // collection before the second is over leaves the delayed rebuild nothing to show.
  StockCompExItems().Clear(true);
  Advance(1s);
  EXPECT_EQ(tree_.TotalCount(), 0u);
  ASSERT_TRUE(StockCompExItems().FromJA(TJsonArray::array({EntryJA("E1", today_, "066570")})));
  // No second LoadData is needed: the list still remembers E1 and takes the new entry from the
  // collection's own announcement.
  EXPECT_EQ(list.StockCount(), 1);
  // One date title plus one stock row.
  EXPECT_EQ(tree_.TotalCount(), 2u);
}

}  // namespace
