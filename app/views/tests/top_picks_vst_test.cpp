/*
 * Runs an expert's list of picked stocks and above all its numbering, which follows the
 * collection's order at load and the order of arrival afterwards. Push sends a change through the
 * shared collection, while Send goes directly to the message manager and so reaches the list with
 * arrays no collection has looked at. Numbers reads the number column in tree order, which makes
 * both gaps and a changed order visible. The fixture clears the shared collection around each
 * test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/foundation/data/shared_data_items.h"
#include "app/views/designs/expert_designs.h"
#include "app/views/tests/views_test_support.h"
#include "app/views/top_picks_vst.h"
#include "platform/message_manager.h"
#include "platform/qt/virtual_tree.h"

namespace {

using Client::VST::TopPicks::TTopPicksVST;
using platform::qt::PVirtualNode;
using platform::qt::TSortDirection;
using platform::qt::TVirtualStringTree;
using ::Shared::Data::Items::TopPicksExItems;

const std::vector<views_test::TestStock> kPickStocks = {
    {.Code = "005930", .Name = "삼성전자"}, {.Code = "066570", .Name = "LG전자"},
    {.Code = "000660", .Name = "SK하이닉스"}, {.Code = "005380", .Name = "현대차"},
    {.Code = "035720", .Name = "카카오"},   {.Code = "035420", .Name = "NAVER"},
};

// [ExpId, StockCode, StockName, StopLossPrice, Idx]
TJsonArray PickJA(const std::string& expId, const std::string& code, int stopLoss = 9000) {
  return TJsonArray::array({expId, code, "", stopLoss, 1});
}

// Goes past the collection, which lets a test hand the list a malformed array.
void Send(const platform::TMessageBase& message) {
  platform::TMessageManager::DefaultManager().SendMessage(nullptr, message);
}

class TopPicksVSTTest : public views_test::ViewsTest {
 protected:
  TopPicksVSTTest() {
    LoadStocks(kPickStocks);
    TopPicksExItems().Clear(true);
    DesignTopPicksVST(tree_);
  }
  ~TopPicksVSTTest() override { TopPicksExItems().Clear(true); }

  void Push(TItemChangeType type, const TJsonArray& ja) {
    // The collection's key is the expert and the code joined with "|". An array with fewer than
    // two elements gets an empty key instead of being read past its end. Both elements must be
    // strings, since get<std::string>() throws on another type. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    ASSERT_TRUE(TopPicksExItems().ProcessItemChange(
        type, ja, ja.size() > 1 ? ja[0].get<std::string>() + "|" + ja[1].get<std::string>() : ""));
  }
  std::vector<std::string> Numbers() {
    std::vector<std::string> numbers;
    for (PVirtualNode node = tree_.GetFirst(); node; node = tree_.GetNext(node))
      numbers.push_back(tree_.Text(node, TTopPicksVST::kNoColumn));
    return numbers;
  }

  TVirtualStringTree tree_;
};

TEST_F(TopPicksVSTTest, PicksAreNumberedInTheCollectionsOrderAndSortBackByNumber) {
  TJsonArray picks = TJsonArray::array();
  // In order neither of code nor of name, so the numbers 1 to 5 can only come from the position in
  // the collection.
  for (const char* code : {"066570", "005930", "035720", "000660", "005380"})
    picks.push_back(PickJA("E1", code));
  // A pick of another expert: it must neither appear nor use up a number.
  picks.push_back(PickJA("E2", "035420"));
  ASSERT_TRUE(TopPicksExItems().FromJA(picks));
  TTopPicksVST list(&tree_);
  list.LoadData("E1");
  const std::vector<std::string> inOrder = {"1", "2", "3", "4", "5"};
  EXPECT_EQ(Numbers(), inOrder);
  // The first row is 066570, the first pick handed over, under the name the master gives it.
  EXPECT_EQ(tree_.Text(tree_.GetFirst(), 0), "LG전자");
  EXPECT_EQ(tree_.Text(tree_.GetFirst(), TTopPicksVST::kStopLossColumn), "9,000");

  tree_.Header().SetSortColumn(0);
  list.SortVST(true);
  // Makes sure the sort by name really changed the order; otherwise the way back below would prove
  // nothing.
  EXPECT_NE(Numbers(), inOrder);
  // Sorting by the number column and having no sort column at all must both restore the numbered
  // order.
  for (int column : {static_cast<int>(TTopPicksVST::kNoColumn), platform::qt::NoColumn}) {
    tree_.Header().SetSortColumn(column);
    list.SortVST(true);
    EXPECT_EQ(Numbers(), inOrder) << column;
  }
}

// The mended numbering: a new pick after a deletion takes the largest number plus one.
TEST_F(TopPicksVSTTest, ANewPickAfterADeletionTakesTheLargestNumberPlusOne) {
  TTopPicksVST list(&tree_);
  list.LoadData("E1");
  // The list is loaded while the collection is empty, so here each number is given when its pick
  // arrives.
  for (const char* code : {"066570", "005930", "035720", "000660", "005380"})
    Push(TItemChangeType::icAdd, PickJA("E1", code));
  ASSERT_EQ(Numbers(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  Push(TItemChangeType::icRemove, PickJA("E1", "035720"));
  Push(TItemChangeType::icAdd, PickJA("E1", "035420"));
  // The removed 3 is not given out again and the others keep their numbers. The largest number is
  // 5, so the new pick gets 6; counting the four remaining rows plus one would give 5 a second
  // time.
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"1", "2", "4", "5", "6"}));
  EXPECT_NE(list.Row(list.NodeOf("035420"))->HighlightTimeStamp, 0);
  // An update keeps the number and the highlight's start.
  const platform::TDateTime arrival = list.Row(list.NodeOf("066570"))->HighlightTimeStamp;
  // Moves the clock on, so a stamp set anew by the update would differ from the one remembered.
  Advance(std::chrono::seconds(5));
  Push(TItemChangeType::icUpdate, PickJA("E1", "066570", 8000));
  EXPECT_EQ(list.Row(list.NodeOf("066570"))->No, 1);
  EXPECT_EQ(list.Row(list.NodeOf("066570"))->HighlightTimeStamp, arrival);
  EXPECT_EQ(tree_.Text(list.NodeOf("066570"), TTopPicksVST::kStopLossColumn), "8,000");
}

TEST_F(TopPicksVSTTest, OtherExpertsNoExpertAndBadArraysAddNothing) {
  ASSERT_TRUE(TopPicksExItems().FromJA(TJsonArray::array({PickJA("E1", "005930")})));
  TTopPicksVST list(&tree_);
  list.LoadData("E1");
  ASSERT_EQ(tree_.RootNodeCount(), 1u);
  // The collection accepts this pick; it is the list that leaves it out, because E1 is loaded.
  Push(TItemChangeType::icAdd, PickJA("E2", "066570"));
  EXPECT_EQ(tree_.RootNodeCount(), 1u);

  struct Case {
    const char* what;
    TJsonArray ja;
  };
  const Case kCases[] = {
      {"four elements", TJsonArray::array({"E1", "066570", "", 1})},
      {"a number for the expert", TJsonArray::array({7, "066570", "", 1, 1})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Sent directly, because Push would read the expert as a string and throw on the number in the
    // second case.
    Send(TMsgCustomItemChange(::Shared::Data::Items::kTopPicksExDataId, "x",
                              TItemChangeType::icAdd, c.ja));
    EXPECT_EQ(tree_.RootNodeCount(), 1u);
    // A rejected array must not leave an update of the tree open, as the tree would then stay
    // locked for the next change.
    EXPECT_EQ(tree_.UpdateCount(), 0);
  }

  list.LoadData("");
  // The reload empties the tree although the collection still holds picks, and the additions that
  // follow leave it empty.
  EXPECT_EQ(tree_.TotalCount(), 0u);
  Push(TItemChangeType::icAdd, PickJA("E1", "066570"));
  Push(TItemChangeType::icAdd, PickJA("", "000660"));
  EXPECT_EQ(tree_.TotalCount(), 0u);
}

}  // namespace
