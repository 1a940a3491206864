/*
 * Checks the stock picker and the sector picker: which items they list, how filtering, sorting and
 * key moves change the visible rows and the focus, and how they follow changes in the shared
 * collections. The fixture designs the tree and loads the stock master before a test attaches its
 * list to that tree. Tests then act through the list's methods or call the tree's event handlers
 * directly, and read the result back from the tree. The stock and sector collections are shared,
 * so what a test loads there outlives its list.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/stock_items.h"
#include "app/views/designs/picker_designs.h"
#include "app/views/stock_list_vst.h"
#include "app/views/tests/views_test_support.h"
#include "app/views/upjong_list_vst.h"
#include "platform/qt/virtual_tree.h"

namespace {

using Client::VST::TStockListVST;
using Client::VST::TUpjongListVST;
using Data::Types::TMarketType;
using platform::qt::PVirtualNode;
using platform::qt::TSortDirection;
using platform::qt::TVirtualStringTree;
using views_test::TestStock;

// Indexes of the master's full form that the fixtures change.
constexpr size_t kBasePriceIndex = 4;
constexpr size_t kPreferredIndex = 10;
constexpr size_t kEtfIndex = 11;
constexpr size_t kSpacIndex = 12;
constexpr size_t kExtraIndex = 14;

// Goes into a stock's row as a nested array at kExtraIndex; a stock carrying it counts as an ETP
// and is left out of the picker.
TJsonArray EtpExtra() { return TJsonArray::array({1000, 0, "", 0, 0, 0, 0, 0, 1}); }

// The ordinary stocks and one of each kind the picker leaves out.
TJsonArray PickerMaster() {
  TJsonArray ja = TJsonArray::array();
  // The order matters to the tests that change a row by its position: NAVER is at index 2.
  for (const TestStock& stock : std::vector<TestStock>{{.Code = "005930", .Name = "삼성전자"},
                                                       {.Code = "066570", .Name = "LG전자"},
                                                       {.Code = "035420", .Name = "NAVER"},
                                                       {.Code = "000660", .Name = "SK하이닉스"}})
    ja.push_back(views_test::StockJA(stock));
  // From here on, each row differs from an ordinary stock in one element, so a row that wrongly
  // appears points at the one condition that failed.
  TJsonArray preferred = views_test::StockJA({.Code = "005935", .Name = "삼성전자우"});
  preferred[kPreferredIndex] = 1;
  TJsonArray etf = views_test::StockJA({.Code = "069500", .Name = "KODEX 200"});
  etf[kEtfIndex] = 1;
  TJsonArray etp = views_test::StockJA({.Code = "530031", .Name = "삼성 레버리지 ETN"});
  etp[kExtraIndex] = EtpExtra();
  TJsonArray noBase = views_test::StockJA({.Code = "123450", .Name = "신규상장"});
  noBase[kBasePriceIndex] = 0;
  TJsonArray spac = views_test::StockJA({.Code = "333330", .Name = "스팩1호"});
  spac[kSpacIndex] = 1;
  for (TJsonArray* left : {&preferred, &etf, &etp, &noBase, &spac}) ja.push_back(*left);
  return ja;
}

// tree_ belongs to the fixture and the lists are locals of the tests, so a list is gone before the
// tree it is attached to.
class PickerVSTTest : public views_test::ViewsTest {
 protected:
  PickerVSTTest() {
    DesignStockListVST(tree_);
    tree_.resize(300, 400);
    EXPECT_TRUE(StockItems().FromJA(PickerMaster()));
  }
  // The sectors are emptied here so that those loaded by one test do not show up in the next.
  ~PickerVSTTest() override { Data::Items::UpjongItems().Clear(true); }

  // Walks the visible rows only, so rows hidden by a filter are missing here although
  // RootNodeCount still counts them. Column 1 holds the code in both pickers.
  std::vector<std::string> ShownCodes() {
    std::vector<std::string> codes;
    for (PVirtualNode node = tree_.GetFirstVisible(); node; node = tree_.GetNextVisible(node))
      codes.push_back(tree_.Text(node, 1));
    return codes;
  }

  TVirtualStringTree tree_;
};

TEST_F(PickerVSTTest, OnlyOrdinaryStocksAreListedSortedByName) {
  TStockListVST list(&tree_);
  list.SortVST(true);
  // Latin names sort before Hangul ones: LG전자, NAVER, SK하이닉스, 삼성전자.
  EXPECT_EQ(ShownCodes(), (std::vector<std::string>{"066570", "035420", "000660", "005930"}));
  for (const char* left : {"005935", "069500", "530031", "123450", "333330"}) {
    SCOPED_TRACE(left);
    EXPECT_FALSE(list.Exists(left));
  }
  // The fixture sets just code and name, so this change comes from the defaults of TestStock.
  EXPECT_EQ(tree_.Text(list.NodeOf("005930"), 2), "+2.00");
  // Updates opened on the tree while filling and sorting must all have been closed again.
  EXPECT_EQ(tree_.UpdateCount(), 0);
}

TEST_F(PickerVSTTest, TheFilterMatchesCodesAndUpperCasedNamesAndFocusesTheFirstRowLeft) {
  TStockListVST list(&tree_);
  list.SortVST(true);
  struct Case {
    const char* text;
    std::vector<std::string> shown;
  };
  // The text may match anywhere in the code or the name. "66" is found in 066570 and 000660, while
  // "0666" is in neither. "Sk하" is upper-cased to "SK하" before it is compared, so it finds SK하이닉스.
  // An empty text shows all four rows again.
  const Case kCases[] = {
      {"전자", {"066570", "005930"}},
      {"0666", {}},
      {"66", {"066570", "000660"}},
      {"naver", {"035420"}},
      {"Sk하", {"000660"}},
      {"", {"066570", "035420", "000660", "005930"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    list.Filter(c.text);
    EXPECT_EQ(ShownCodes(), c.shown);
    EXPECT_EQ(tree_.RootNodeCount(), 4u);  // hidden, never deleted
    // With no row left, focus and selection must be gone too, or the picker would still offer a
    // hidden stock. The next case shows that the focus comes back once rows match again.
    if (c.shown.empty()) {
      EXPECT_EQ(list.FocusedStock(), nullptr);
      EXPECT_EQ(tree_.SelectedCount(), 0u);
      continue;
    }
    ASSERT_NE(list.FocusedStock(), nullptr);
    EXPECT_EQ(list.FocusedStock()->StockCode(), c.shown.front());
    EXPECT_EQ(tree_.SelectedCount(), 1u);
  }
}

TEST_F(PickerVSTTest, MoveEndFocusesTheLastVisibleRowOnceTheKeysAreDelivered) {
  TStockListVST list(&tree_);
  list.SortVST(true);
  tree_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree_));
  // Leaves 066570 and 005930 visible, with the focus on the first, so the end of the list differs
  // from the focused row.
  list.Filter("전자");
  list.MoveEnd();
  EXPECT_EQ(list.FocusedStock()->StockCode(), "066570");  // posted, not yet delivered
  // MoveEnd only queues key events for the tree; the focus moves when they are delivered here.
  QCoreApplication::sendPostedEvents(&tree_);
  ASSERT_NE(list.FocusedStock(), nullptr);
  EXPECT_EQ(list.FocusedStock()->StockCode(), "005930");
  list.MoveHome();
  QCoreApplication::sendPostedEvents(&tree_);
  EXPECT_EQ(list.FocusedStock()->StockCode(), "066570");
}

TEST_F(PickerVSTTest, AStockThatStopsBeingOrdinaryOrLeavesTheMasterGoesAtOnce) {
  TStockListVST list(&tree_);
  TJsonArray master = PickerMaster();
  master[2][kExtraIndex] = EtpExtra();  // NAVER becomes an ETP
  ASSERT_TRUE(StockItems().FromJA(master));
  // Updated announces the changed stock to the list, which tests it again and drops the row.
  StockItems().Updated(StockItems().Find("035420"));
  EXPECT_FALSE(list.Exists("035420"));
  EXPECT_TRUE(list.Exists("005930"));
  StockItems().Remove("005930");
  EXPECT_FALSE(list.Exists("005930"));
  // Of the four ordinary stocks, 066570 and 000660 remain.
  EXPECT_EQ(tree_.RootNodeCount(), 2u);
}

TEST_F(PickerVSTTest, HeaderClicksSortDescendingThenAscendingThenByNoColumn) {
  TStockListVST list(&tree_);
  // Starts the cycle from the unsorted state, so that the first click on column 1 is the one that
  // sorts descending.
  tree_.Header().SetSortColumn(platform::qt::NoColumn);
  const auto click = [&](int column) {
    platform::qt::TVTHeaderHitInfo info;
    info.Column = column;
    tree_.Events().OnHeaderClick(&tree_.Header(), info);
  };
  click(1);
  EXPECT_EQ(ShownCodes(), (std::vector<std::string>{"066570", "035420", "005930", "000660"}));
  click(1);
  EXPECT_EQ(ShownCodes(), (std::vector<std::string>{"000660", "005930", "035420", "066570"}));
  click(1);
  EXPECT_EQ(tree_.Header().SortColumn(), platform::qt::NoColumn);
  // The third click also puts the direction back to descending, so the next click starts the same
  // cycle over.
  EXPECT_EQ(tree_.Header().SortDirection(), TSortDirection::sdDescending);
}

TEST_F(PickerVSTTest, SectorPickerShowsNamedSectorsOfOneMarketAndSurvivesACollectionReload) {
  // Replaces the stock columns that the fixture set up; the code stays in column 1, so ShownCodes
  // works here as well.
  DesignUpjongListVST(tree_);
  // Each row is market, code and name. For KOSDAQ, market 2, the rows 1001 and 1012 remain: 1099
  // has no name, and 0001 and 9999 belong to other markets.
  const TJsonArray sectors = TJsonArray::array(
      {TJsonArray::array({2, "1001", "코스닥"}), TJsonArray::array({2, "1012", "IT 하드웨어"}),
       TJsonArray::array({1, "0001", "코스피"}), TJsonArray::array({2, "1099", ""}),
       TJsonArray::array({0, "9999", "기타"})});
  ASSERT_TRUE(Data::Items::UpjongItems().FromJA(sectors));
  TUpjongListVST list(&tree_);
  // Unlike the stock picker, this list stays empty until LoadData chooses a market.
  EXPECT_EQ(tree_.TotalCount(), 0u);
  list.LoadData(TMarketType::mtKOSDAQ);
  list.SortVST(true);
  EXPECT_EQ(ShownCodes(), (std::vector<std::string>{"1001", "1012"}));
  EXPECT_EQ(tree_.Text(tree_.GetFirst(), 2), "코스닥");

  list.Filter("it");
  ASSERT_NE(list.FocusedUpjong(), nullptr);
  EXPECT_EQ(list.FocusedUpjong()->Data().Code, "1012");
  TUpjongListVST::TUpjongItemPtr picked;
  list.SetOnDblClick([&](const TUpjongListVST::TUpjongItemPtr& item) { picked = item; });
  // The handler passes on the focused row, which the filter has just moved to 1012.
  tree_.Events().OnDblClick(&tree_);
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->Data().Name, "IT 하드웨어");

  // The collection replaces its items; the rows keep theirs alive.
  ASSERT_TRUE(Data::Items::UpjongItems().FromJA(TJsonArray::array()));
  EXPECT_EQ(tree_.Text(list.NodeOf("1012"), 2), "IT 하드웨어");
  // Filtering after the reload works on the kept rows and must still clear the focus when none
  // matches.
  list.Filter("없음");
  EXPECT_EQ(list.FocusedUpjong(), nullptr);
}

}  // namespace
