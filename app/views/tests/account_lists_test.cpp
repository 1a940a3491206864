/*
 * Checks the lists of open orders, positions, today's orders and executions against a simulated
 * broker. Each test lays out the shared tree, puts one list on it and then drives it either with
 * real orders through the fixture or with items posted on the event hub. Results are read back as
 * cell texts, node counts and pixels of a grabbed viewport. Expectations directly after a post
 * rely on the event being delivered within that call, whereas timed effects need Run to let time
 * pass.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <memory>
#include <string>
#include <vector>

#include "app/broker/che_items.h"
#include "app/broker/jango_items.h"
#include "app/broker/miche_items.h"
#include "app/broker/today_order_items.h"
#include "app/views/che_vst.h"
#include "app/views/custom_jango_vst.h"
#include "app/views/custom_miche_vst.h"
#include "app/views/custom_today_trade_vst.h"
#include "platform/qt/virtual_tree.h"
#include "testing/qt_app.h"
#include "testing/quorel/quorel_core_fixture.h"

namespace {

using OpenApi::Data::CheItems::TCheItem;
using OpenApi::Data::CheItems::TCheItemsData;
using OpenApi::Data::JangoItems::TJangoItem;
using OpenApi::Data::TodayOrderItems::TTodayOrderItem;
using OpenApi::Events::TOpenApiEventType;
using OpenApi::Types::TMoneyType;
using OpenApi::Types::TOrderType;
using platform::qt::TVirtualStringTree;
using tavu_testing::ColorOf;

// Columns enough for every list, all visible.
void DesignAccountTree(TVirtualStringTree& tree, int columns) {
  // Clearing first drops any columns already there. With 18 columns the tree becomes 18 * 60 + 20
  // = 1100 pixels wide, so all cells fit into a grabbed picture without scrolling.
  tree.Header().Columns().Clear();
  for (int i = 0; i < columns; ++i) tree.Header().Columns().Add().SetWidth(60);
  tree.resize(columns * 60 + 20, 300);
}

// Reads one column from top to bottom, so a single comparison checks the number of rows, their
// order and their text.
std::vector<std::string> Texts(TVirtualStringTree& tree, int column) {
  std::vector<std::string> texts;
  for (auto node = tree.GetFirst(); node; node = tree.GetNext(node))
    texts.push_back(tree.Text(node, column));
  return texts;
}

// Needs an exact colour match somewhere in the cell, which suits text, whose pixel positions
// depend on the font. Right and Bottom are exclusive.
bool HasPixel(const QImage& shot, const platform::TRect& r, QColor color) {
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if (shot.pixelColor(x, y) == color) return true;
  return false;
}

// The account lists over the real Quorel core: orders placed through it stay open until the test
// fills them.
class AccountListsTest : public quorel_core_test::QuorelCoreFixture {
 protected:
  void SetUp() override {
    QuorelCoreFixture::SetUp();
    // Orders must not fill by themselves, or the open-order rows would vanish before a test could
    // look at them.
    UseManualFills();
    Ready();
    core_->SetMarketStatus(OpenApi::Libs::Types::TMarketStatusEx::msOpen);
  }
  template <class T>
  void PostItem(TOpenApiEventType type, std::shared_ptr<T> item) {
    // Goes through the same hub the lists listen on, so a test can deliver items the broker core
    // does not hold.
    OpenApi::Events::OpenApiEvents().Post<T>(this, type, std::move(item));
  }

  // Belongs to the fixture while each list is a local of its test, so the list is destroyed before
  // the tree it works on.
  TVirtualStringTree tree_;
};

TEST_F(AccountListsTest, OpenOrdersFollowTheBrokerAndCancelClicksAreOnlyReported) {
  DesignAccountTree(tree_, 18);
  TCustomMicheVST list(&tree_);
  ASSERT_TRUE(Buy("111110", 10, 70000).has_value());
  Refresh();
  ASSERT_EQ(Texts(tree_, 0), std::vector<std::string>{"10001"});
  // Kept to compare node identity later: the same pointer after a second add shows that the row
  // was updated and not replaced.
  const auto first = tree_.GetFirst();
  EXPECT_EQ(tree_.Text(first, 2), "매수");
  EXPECT_EQ(tree_.Text(first, 3), "70,000");
  // The amount is quantity times price: 10 * 70,000 = 700,000.
  EXPECT_EQ(tree_.Text(first, 11), "700,000");

  // The same order announced again stays in its row.
  PostItem(TOpenApiEventType::etAdd, core_->MicheItems()->Find("10001"));
  EXPECT_EQ(tree_.GetFirst(), first);
  EXPECT_EQ(tree_.RootNodeCount(), 1u);
  PostItem(TOpenApiEventType::etDelete,
           std::make_shared<OpenApi::Data::MicheItems::TMicheItem>());  // unknown: nothing
  EXPECT_EQ(tree_.RootNodeCount(), 1u);

  std::vector<int> clicks, cancels;
  list.SetOnItemClick([&](const auto& item) { clicks.push_back(item->OrderNo()); });
  list.SetOnCancelClick([&](const auto& item) { cancels.push_back(item->OrderNo()); });
  // The two clicks differ only in the column. The one on the cancel column must reach the cancel
  // handler alone, the one on column 1 the item handler alone.
  tree_.Events().OnNodeClick(&tree_, {first, {}, TCustomMicheVST::kCancelColumn});
  tree_.Events().OnNodeClick(&tree_, {first, {}, 1});
  EXPECT_EQ(cancels, std::vector<int>{10001});
  EXPECT_EQ(clicks, std::vector<int>{10001});
  EXPECT_EQ(core_->MicheItems()->Count(), 1);  // the list cancels nothing itself

  // An order being cancelled is painted in its own colour, with the handed-over picture.
  QPixmap cancel(8, 8);
  // A solid, unusual colour makes the picture recognisable by a single pixel in the middle of its
  // cell.
  cancel.fill(QColor(0x12, 0x34, 0x56));
  list.SetCancelPngImage(cancel);
  list.ItemOf(first)->SetIsCanceling(true);
  const QImage shot = tree_.viewport()->grab().toImage();
  const platform::TRect cell = tree_.GetDisplayRect(first, 4);
  // Two pixels in from the corner keeps the sample on the background, clear of border and text.
  EXPECT_EQ(shot.pixelColor(cell.Left + 2, cell.Top + 2),
            ColorOf(TCustomMicheVST::kCancelingColor));
  const platform::TRect cancelCell = tree_.GetDisplayRect(first, TCustomMicheVST::kCancelColumn);
  EXPECT_EQ(shot.pixelColor((cancelCell.Left + cancelCell.Right) / 2,
                            (cancelCell.Top + cancelCell.Bottom) / 2),
            QColor(0x12, 0x34, 0x56));

  // A second open order shows that the reload removes just the filled one and keeps 10002.
  ASSERT_TRUE(Buy("111120", 5, 130000).has_value());
  Refresh();
  ASSERT_EQ(sim_.FillOrder(10001, 10, 0), QZASIM_OK);  // filled: gone on the reload
  Run();
  Refresh();
  EXPECT_EQ(Texts(tree_, 0), std::vector<std::string>{"10002"});
}

TEST_F(AccountListsTest, NewRowsAreHighlightedForOneSecondOnceTheFirstLoadIsDone) {
  DesignAccountTree(tree_, 18);
  TCustomMicheVST list(&tree_);
  // The list already counts as loaded before the order is placed, so the row added next is treated
  // as new.
  EXPECT_FALSE(list.IsFirstTime());
  ASSERT_TRUE(Buy("111110", 10, 70000).has_value());
  Refresh();
  auto* row = list.Row(tree_.GetFirst());
  ASSERT_NE(row, nullptr);
  // Restarts the highlight just before the picture is taken, so time spent in Refresh cannot use
  // it up.
  row->AddedTime = platform::Now();
  // Column 1 is highlighted; column 4 keeps the row's plain background.
  const platform::TRect cell = tree_.GetDisplayRect(tree_.GetFirst(), 1);
  const platform::TRect plain = tree_.GetDisplayRect(tree_.GetFirst(), 4);
  QImage shot = tree_.viewport()->grab().toImage();
  // Comparing with a plain cell of the same row avoids tying the test to a particular highlight
  // colour.
  EXPECT_NE(shot.pixelColor(cell.Left + 3, cell.Top + 3),
            shot.pixelColor(plain.Left + 3, plain.Top + 3));
  Run(1000);
  shot = tree_.viewport()->grab().toImage();
  // The expired stamp is reset to 0, not merely ignored when painting.
  EXPECT_EQ(row->AddedTime, 0);
  EXPECT_EQ(shot.pixelColor(cell.Left + 3, cell.Top + 3),
            shot.pixelColor(plain.Left + 3, plain.Top + 3));
}

TEST_F(AccountListsTest, PositionsMarkCreditAndIgnoreEventsWithoutAnItem) {
  DesignAccountTree(tree_, 17);
  TCustomJangoVST list(&tree_);
  ASSERT_TRUE(Buy("111110", 10, 70000).has_value());
  ASSERT_EQ(sim_.FillOrder(10001, 10, 0), QZASIM_OK);
  Run();
  Refresh();
  // The account may hold other positions too, so later counts are taken relative to this one and
  // the bought stock is found by its key.
  const uint32_t held = static_cast<uint32_t>(core_->JangoItems()->Count());
  ASSERT_EQ(tree_.RootNodeCount(), held);
  const auto bought = core_->JangoItems()->FindCash("111110");
  ASSERT_NE(bought, nullptr);
  EXPECT_EQ(tree_.Text(list.FindNode(bought->Key()), 4), "10");

  // This position is known only to the list, not to the core. It covers the leading asterisk for
  // credit, the rounding of -1.234 to "-1.23%" and the loan date.
  auto credit = std::make_shared<TJangoItem>();
  credit->ItemCode = "111120";
  credit->ItemName = "대양반도체";
  credit->MoneyType = TMoneyType::mCredit;
  credit->LoanDate = platform::EncodeDate(2026, 1, 5);
  credit->PLRate = -1.234;
  PostItem(TOpenApiEventType::etAdd, credit);
  // The type is spelled out because it cannot be deduced from nullptr. An update count of 0
  // afterwards shows that the event opened no update block that nothing would close.
  PostItem<TJangoItem>(TOpenApiEventType::etBeginUpdate, nullptr);  // ignored
  EXPECT_EQ(tree_.UpdateCount(), 0);
  ASSERT_EQ(tree_.RootNodeCount(), held + 1);
  const auto last = tree_.GetLast();  // new positions at the end
  EXPECT_EQ(tree_.Text(last, 0), "*대양반도체");
  EXPECT_EQ(tree_.Text(last, 2), "-1.23%");
  EXPECT_EQ(tree_.Text(last, 16), "2026-01-05");
  EXPECT_EQ(tree_.Text(last, 9), "");  // no fee: empty

  PostItem(TOpenApiEventType::etDelete, credit);
  EXPECT_EQ(tree_.RootNodeCount(), held);
  list.LoadData(nullptr);  // a missing list deletes every row
  EXPECT_EQ(tree_.RootNodeCount(), 0u);
}

TEST_F(AccountListsTest, TodaysOrdersShowModifiesBySideAndCycleTheHeaderSort) {
  DesignAccountTree(tree_, 12);
  TCustomTodayTradeVST list(&tree_);
  // An orgNo of 0 stands for an order without an original; its column 11 stays empty.
  const auto order = [](int no, int orgNo, TOrderType type, TOrderType orgType) {
    auto item = std::make_shared<TTodayOrderItem>();
    item->order_no = no;
    item->org_order_no = orgNo;
    item->OrderType = type;
    item->OrgOrderType = orgType;
    return item;
  };
  // Each new order goes on top, so adding 3, 5 and 4 reads 4, 5, 3. The text joins the side of the
  // original order with the action: a modified buy gives 매수정정, a cancelled sell 매도취소.
  PostItem(TOpenApiEventType::etAdd, order(3, 0, TOrderType::otBuy, TOrderType::otNone));
  PostItem(TOpenApiEventType::etAdd, order(5, 3, TOrderType::otModify, TOrderType::otBuy));
  PostItem(TOpenApiEventType::etAdd, order(4, 1, TOrderType::otCancel, TOrderType::otSell));
  EXPECT_EQ(Texts(tree_, 0), (std::vector<std::string>{"4", "5", "3"}));  // on top
  EXPECT_EQ(Texts(tree_, 2), (std::vector<std::string>{"매도취소", "매수정정", "매수"}));
  EXPECT_EQ(Texts(tree_, 11), (std::vector<std::string>{"1", "3", ""}));

  // Widened so that the text is drawn in full and leaves pixels of its colour to find.
  tree_.Header().Columns()[2].SetWidth(200);
  const QImage shot = tree_.viewport()->grab().toImage();
  // The second row is the modified buy and takes the rise colour; the first is the cancelled sell
  // and takes the fall colour.
  EXPECT_TRUE(HasPixel(shot, tree_.GetDisplayRect(tree_.GetNext(tree_.GetFirst()), 2),
                       ColorOf(TVSTBase::kRiseColor)));
  EXPECT_TRUE(HasPixel(shot, tree_.GetDisplayRect(tree_.GetFirst(), 2),
                       ColorOf(TVSTBase::kFallColor)));

  Run(1000);  // the tick re-sorts by order number, descending
  EXPECT_EQ(Texts(tree_, 0), (std::vector<std::string>{"5", "4", "3"}));
  const platform::qt::TVTHeaderHitInfo onOrgOrder{0, 0, {}, {}, 11, {}};
  struct Step {
    platform::qt::TColumnIndex sortColumn;
    std::vector<std::string> orgOrders;
  };
  // Three clicks on the same header: descending, ascending, then no sort column. The missing
  // number counts as lowest, so it is last at first and then leads. The third step has no expected
  // order and only its sort column is checked.
  const Step kSteps[] = {{11, {"3", "1", ""}}, {11, {"", "1", "3"}}, {platform::qt::NoColumn, {}}};
  for (const Step& step : kSteps) {
    tree_.Events().OnHeaderClick(&tree_.Header(), onOrgOrder);
    EXPECT_EQ(tree_.Header().SortColumn(), step.sortColumn);
    if (!step.orgOrders.empty()) {
      EXPECT_EQ(Texts(tree_, 11), step.orgOrders);
    }
  }
  EXPECT_EQ(tree_.Header().SortDirection(), platform::qt::TSortDirection::sdDescending);

  EXPECT_TRUE(tree_.Header().Columns()[7].Options().Contains(
      platform::qt::TVTColumnOption::coVisible));
  // Column 7 must stay visible for one broker type and be hidden for the other, so the check
  // covers both directions.
  list.ApplyiColumns(OpenApi::Types::TOpenApiType::oatQuorel);
  EXPECT_TRUE(tree_.Header().Columns()[7].Options().Contains(
      platform::qt::TVTColumnOption::coVisible));
  list.ApplyiColumns(OpenApi::Types::TOpenApiType::oatKiwoom);
  EXPECT_FALSE(tree_.Header().Columns()[7].Options().Contains(
      platform::qt::TVTColumnOption::coVisible));
}

TEST_F(AccountListsTest, ExecutionsKeepTheNewestOnTopUpToTheMaximum) {
  DesignAccountTree(tree_, 4);
  TCheVST list(&tree_, 24);
  // Has to come before the posts, because the list takes only executions of its own stock.
  list.SetItemCode("111110");
  const auto che = [](const char* code, int64_t price) {
    TCheItem item;
    item.ItemCode = code;
    item.CurrPrice = price;
    item.StdPrice = 70000;
    item.CVolume = 1;
    return item;
  };
  // Prices run from 70,001 to 70,025, one more than the 24 rows allowed, so the oldest falls out
  // and 70,002 is left at the bottom. The post for the other stock must not push out another row.
  for (int i = 1; i <= 25; ++i)
    OpenApi::Events::OpenApiEvents().Post<TCheItem>(this, che("111110", 70000 + i));
  OpenApi::Events::OpenApiEvents().Post<TCheItem>(this, che("111120", 1));  // another stock
  ASSERT_EQ(tree_.RootNodeCount(), 24u);
  EXPECT_EQ(tree_.Text(tree_.GetFirst(), 0), "70,025");
  EXPECT_EQ(tree_.Text(tree_.GetLast(), 0), "70,002");

  TCheItemsData data;
  data.StockCode = "111110";
  data.Arrays = {che("111110", 71003), che("111110", 71002), che("111110", 71001)};
  // A whole block replaces the rows instead of adding to them: 24 rows become these three, in the
  // order given.
  OpenApi::Events::OpenApiEvents().Post<TCheItemsData>(this, data);
  EXPECT_EQ(Texts(tree_, 0), (std::vector<std::string>{"71,003", "71,002", "71,001"}));

  // Switching the stock empties the list, so executions of the previous one do not linger under
  // the new code.
  list.SetItemCode("111120");
  EXPECT_EQ(tree_.RootNodeCount(), 0u);
}

}  // namespace
