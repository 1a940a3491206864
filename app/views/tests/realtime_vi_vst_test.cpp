// The real-time VI list over the real VI collection.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/foundation/data/shared_lists.h"
#include "app/foundation/my_log.h"
#include "app/views/designs/rank_list_designs.h"
#include "app/views/realtime_vi_vst.h"
#include "app/views/tests/rank_lists_test_support.h"

namespace {

using namespace std::chrono_literals;
using Data::Items::Shared::RealtimeVIItems;
using platform::qt::TVirtualStringTree;

// [code, type (0 static, 1 dynamic), VI price, disparity, price, change, rate, reference price,
// time in, time out]
TJsonArray VIJA(const std::string& code, int type, int64_t price, double disp,
                const std::string& timeIn) {
  // The price is passed twice, as the VI price and as the current price. The reference price is a
  // fixed 10,000 and the time out is empty, as for a VI still in force.
  return TJsonArray::array({code, type, price, disp, price, 0, 0.0, 10000, timeIn, ""});
}
std::string VIKey(const std::string& code, int type) {
  // The closing bar belongs to the key: rows and collection items are looked up by the whole text,
  // for example "005930|1|".
  return code + "|" + std::to_string(type) + "|";
}

// The rows of this list are keyed by code and VI type, not by code alone, so tests address them
// through VIKey and read their order through Keys. The list is built and loaded while the
// collection is empty, and rows then arrive by pushes.
class RealtimeVIVSTTest : public rank_lists_test::RankListsTest {
 protected:
  RealtimeVIVSTTest() {
    // A base price of 0 for 066570 provides the case in which no rate can be worked out.
    LoadStocks({{.Code = "005930", .Name = "삼성전자", .Base = 10000},
                {.Code = "066570", .Name = "LG전자", .Base = 0}});
    DesignRealtimeVIVST(tree_);
    list_ = std::make_unique<TRealtimeVIVST>(&tree_);
    list_->LoadData();
  }
  void PushVI(const std::string& code, int type, int64_t price, double disp,
              const std::string& timeIn) {
    // Pushing the same code and type again updates the item under that key; another type gives a
    // second item for the stock.
    Add(RealtimeVIItems(), VIJA(code, type, price, disp, timeIn), VIKey(code, type));
  }
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    // Takes the key from the record each row holds, so the result shows both the tree order and
    // which item a row stands for.
    for (auto node = tree_.GetFirst(); node; node = tree_.GetNext(node))
      keys.push_back(Data::Items::Shared::TRealtimeVIItems::ItemKeyEx(list_->Row(node)->Item));
    return keys;
  }

  // Must stay above list_: members are destroyed in reverse order, and the list keeps a pointer to
  // the tree.
  TVirtualStringTree tree_;
  std::unique_ptr<TRealtimeVIVST> list_;
};

TEST_F(RealtimeVIVSTTest, AStaticAndADynamicVIOfOneStockAreTwoRowsOrderedByTriggerText) {
  EXPECT_EQ(list_->SortColumn(), TRealtimeVIVST::kTimeInColumn);
  PushVI("005930", 1, 11000, 1.5, "9:05:00");
  PushVI("005930", 0, 10500, -0.5, "10:01:00");
  // As texts "10:01:00" sorts before "9:05:00".
  EXPECT_EQ(Keys(), (std::vector<std::string>{"005930|0|", "005930|1|"}));
  // The key carries the type, so removing the static VI leaves the dynamic one of the same stock
  // in place.
  Delete(RealtimeVIItems(), VIKey("005930", 0));
  EXPECT_EQ(Keys(), (std::vector<std::string>{"005930|1|"}));
}

TEST_F(RealtimeVIVSTTest, TheVIColumnsReadTheItemAndTheStocksBasePrice) {
  // Column 11 sets the VI price against the stock's base: (11,000 - 10,000) / 10,000 = +10.00 %.
  PushVI("005930", 1, 11000, 1.5, "09:05:00");
  // The record's own reference price is 10,000 here too, and against it a price of 0 would give
  // -100.00. The expected "0.00" shows that the stock's base of 0 is what counts.
  PushVI("066570", 0, 0, -2.25, "09:06:00");
  const auto row = list_->NodeOf(VIKey("005930", 1));
  const auto noBase = list_->NodeOf(VIKey("066570", 0));
  struct Case {
    platform::qt::PVirtualNode node;
    int column;
    std::string text;
  };
  const Case kCases[] = {
      {row, 9, "동적"},     {row, 10, "11,000"}, {row, 11, "+10.00"},   {row, 12, "1.50"},
      {row, 13, "09:05:00"}, {row, 14, ""},       {noBase, 9, "정적"},   {noBase, 10, ""},
      {noBase, 11, "0.00"},  {noBase, 12, "-2.25"},
  };
  for (const Case& c : kCases) EXPECT_EQ(tree_.Text(c.node, c.column), c.text) << c.column;
}

TEST_F(RealtimeVIVSTTest, EveryLiveUpdateRestartsTheHighlightAndUnknownKeysChangeNothing) {
  PushVI("005930", 1, 11000, 1.5, "09:05:00");
  // The reference is used after an update and after a reload, so the test also relies on both
  // keeping the row object.
  const auto& row = *list_->Row(list_->NodeOf(VIKey("005930", 1)));
  Advance(40s);
  PushVI("005930", 1, 11100, 1.6, "09:05:00");
  EXPECT_EQ(row.HighlightTimeStamp, platform::Now());
  EXPECT_EQ(tree_.Text(list_->NodeOf(VIKey("005930", 1)), 10), "11,100");

  const int dataId = RealtimeVIItems().DataId();
  // The stock is known, but the collection holds no item under this key, so the notice adds no row
  // although its array is complete.
  SendChange(dataId, VIKey("066570", 0), TItemChangeType::icUpdate,
             VIJA("066570", 0, 1, 1, "09:00:00"));
  SendChange(dataId, "", TItemChangeType::icAdd, TJsonArray::array());
  // The key is that of the row shown; the foreign data id alone must stop the removal.
  SendChange(dataId + 1, VIKey("005930", 1), TItemChangeType::icRemove, TJsonArray::array());
  EXPECT_EQ(list_->NodeCount(), 1u);

  list_->LoadData();
  EXPECT_EQ(row.HighlightTimeStamp, 0);
}

// The master announces a stock by its code, while the rows are keyed by code and type, so the list
// has to find each row of that code.
TEST_F(RealtimeVIVSTTest, AStockLeavingTheMasterTakesAllItsRows) {
  PushVI("005930", 1, 11000, 1.5, "09:05:00");
  PushVI("005930", 0, 10500, 0.5, "09:07:00");
  PushVI("066570", 0, 9000, 0.5, "09:08:00");
  StockItems().Remove("005930");
  EXPECT_EQ(Keys(), (std::vector<std::string>{"066570|0|"}));
  EXPECT_FALSE(list_->Exists(VIKey("005930", 0)));
}

TEST_F(RealtimeVIVSTTest, DebugLogsWritesOneTaggedLinePerRow) {
  PushVI("005930", 1, 11000, 1.5, "09:05:00");
  PushVI("066570", 0, 9000, 0.5, "09:08:00");
  // Hides 삼성전자 without removing its row, so the log has to contain a hidden row marked Filtered=1
  // and a visible one marked Filtered=0.
  list_->Filter("LG");
  std::vector<std::string> lines;
  // Other messages may reach the same log, so only those with the tag passed to DebugLogs are
  // collected.
  MyDebug().SetOnLog([&](TMyLog*, int, std::string_view message, std::string_view tag) {
    if (tag == "VI") lines.emplace_back(message);
  });
  list_->DebugLogs("VI");
  // The handler refers to the local vector, so it has to be taken off before the test ends.
  MyDebug().SetOnLog({});
  const std::string first =
      "000|Filtered=1|삼성전자|005930|" +
      Data::Items::Shared::TRealtimeVIItems::ItemToJson(
          RealtimeVIItems().Item(VIKey("005930", 1))->Data());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], first);
  // Compares only the start of the line; the opening bracket shows that the record follows as a
  // JSON array.
  EXPECT_EQ(lines[1].rfind("001|Filtered=0|LG전자|066570|[", 0), 0u) << lines[1];
}

}  // namespace
