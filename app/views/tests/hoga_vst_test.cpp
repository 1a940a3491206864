/*
 * Drives the order-book ladder over a simulated broker connection and checks its row texts,
 * clicks, painted pixels and repaint timing. The fixture signs in, registers the stock and pushes
 * one execution and one book before a test body starts, so a ladder finds data as soon as a code
 * is selected. Tests read cells through the tree, which asks the ladder for its text, and read
 * colours from a grab of the viewport. A later book push travels through the core to the ladder,
 * which marks itself updated and repaints on its timer.
 */
#include "app/views/hoga_vst.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QTest>
#include <string>
#include <vector>

#include "app/broker/miche_items.h"
#include "app/broker/open_api_libs_types.h"
#include "app/broker/trade_items.h"
#include "app/views/designs/trading_list_designs.h"
#include "platform/qt/virtual_tree.h"
#include "testing/qt_app.h"
#include "testing/quorel/quorel_core_fixture.h"

namespace {

using OpenApi::Libs::Types::HogaMan;
using OpenApi::Libs::Types::THogaLine;
using OpenApi::Types::TRealTimeItemDataType;
using platform::qt::TVirtualStringTree;
using tavu_testing::ColorOf;

constexpr const char* kStock = "111110";  // KOSPI, ten levels in the stand-in's feed
// Selecting this code gives an empty tree with a message in place of the rows.
constexpr const char* kKonexStock = "311110";

// The ladder over the real Quorel core, signed in with the stand-in's ten-level book and its
// execution of the stock.
class HogaVSTTest : public quorel_core_test::QuorelCoreFixture {
 protected:
  // The registrations are run through before the pushes, and the second Run delivers what was
  // pushed. Without that order a test would select a stock whose book and execution have not
  // arrived.
  void SetUp() override {
    QuorelCoreFixture::SetUp();
    UseManualFills();
    Ready();
    core_->RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, kStock, false);
    core_->RegisterRealTimeItem(TRealTimeItemDataType::rtiHoga, kStock, false);
    Run();
    ASSERT_EQ(sim_.PushAuto("12", kStock, ""), 1);
    ASSERT_EQ(sim_.PushAuto("11", kStock, ""), 1);
    Run();
    DesignHogaVST(tree_);
    // The height comes to 21 * 24 + 40 = 544 pixels, meant to keep the totals row inside the
    // viewport, since pixel probes and clicks use the cell's on-screen position.
    tree_.resize(560, 21 * 24 + 40);
  }
  // The ladder takes book events from the core, so it has to go before the base class takes the
  // core down.
  void TearDown() override {
    ladder_.reset();
    QuorelCoreFixture::TearDown();
  }

  // Built on first use, so a test can place orders before the ladder exists; later calls in the
  // same test return the same object. The depth of 10 gives 10 ask rows, 10 bid rows and one
  // totals row.
  THogaVST& Ladder() {
    if (!ladder_) ladder_ = std::make_unique<THogaVST>(&tree_, 10);
    return *ladder_;
  }
  // Walks from the top: rows 0 to 9 are ask 9 down to ask 0, rows 10 to 19 are bid 0 to bid 9, and
  // row 20 holds the totals. A row past the end gives null.
  platform::qt::PVirtualNode NodeAt(int row) {
    auto node = tree_.GetFirst();
    for (int i = 0; i < row && node; ++i) node = tree_.GetNext(node);
    return node;
  }
  std::string Text(int row, int column) { return tree_.Text(NodeAt(row), column); }
  // A grab renders the viewport even while the tree is hidden, so the painting tests need no
  // show().
  QImage Shot() { return tree_.viewport()->grab().toImage(); }
  platform::TRect Cell(int row, int column) { return tree_.GetDisplayRect(NodeAt(row), column); }
  // Pushes the stand-in's book of the stock with one ask level changed.
  void PushBookWithAsk(int level, int64_t price, int64_t vol) {
    // This is a copy of the scenario's book, so one push's change does not carry over into the
    // next.
    nlohmann::json blocks = Scenario()["feeds"]["12"][kStock];
    blocks["OutBlock2"][level]["medohoka"] = price;
    blocks["OutBlock2"][level]["medovol"] = vol;
    ASSERT_EQ(sim_.PushAuto("12", kStock, blocks.dump().c_str()), 1);
    Run();
  }

  // Declared before the ladder that points to it, so it is destroyed after it.
  TVirtualStringTree tree_;
  std::unique_ptr<THogaVST> ladder_;
};

TEST_F(HogaVSTTest, LadderHoldsAsksDownToTheBestThenBidsThenTotals) {
  // Fills are manual in this fixture, so the order stays open and its 3 shares show up in column 7
  // of the best bid.
  ASSERT_TRUE(Buy(kStock, 3, 71000).has_value());  // an open order at the best bid
  Refresh();
  Run(OpenApi::Data::MicheItems::TMicheItems::kStatsIntervalMs);  // the per-price counts
  Ladder().SetItemCode(kStock);
  EXPECT_EQ(Ladder().StockName(), "한빛전자");
  ASSERT_EQ(tree_.RootNodeCount(), 21u);
  EXPECT_EQ(NodeAt(20), Ladder().FooterNode1());
  struct Case {
    int row;
    std::vector<std::string> texts;  // columns 0-7
  };
  // The rates in column 5 fit a reference price of 70,500: 71,100 / 70,500 - 1 is 0.85 percent and
  // 70,100 / 70,500 - 1 is -0.57 percent. The totals fit volumes growing by 37 per ask level and
  // 41 per bid level: 10 * 1,000 + 37 * 45 = 11,665 and 10 * 1,200 + 41 * 45 = 13,845.
  const Case kCases[] = {
      {0, {"", "1,333", "72,000", "", "", "2.13", "", ""}},           // ask 9
      {9, {"", "1,000", "71,100", "", "", "0.85", "", ""}},           // best ask
      {10, {"", "", "71,000", "1,200", "", "0.71", "", "3"}},         // best bid, own order
      {19, {"", "", "70,100", "1,569", "", "-0.57", "", ""}},         // bid 9
      {20, {"", "11,665", "10:16:02", "13,845", "", "", "미체결", "미체결"}},  // totals
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.row);
    for (int column = 0; column < 8; ++column) EXPECT_EQ(Text(c.row, column), c.texts[column]);
  }

  // The first node's address serves as the sign of a rebuild, because the texts would be equal
  // either way.
  const auto first = tree_.GetFirst();
  Ladder().SetItemCode(kStock);  // the same code: nothing rebuilt
  EXPECT_EQ(tree_.GetFirst(), first);

  Ladder().SetItemCode(kKonexStock);
  EXPECT_EQ(tree_.RootNodeCount(), 0u);
  EXPECT_EQ(tree_.EmptyListMessage(), THogaVST::kKonexMessage);
  // Going back has to clear the message as well as bring the rows back.
  Ladder().SetItemCode(kStock);
  EXPECT_EQ(tree_.RootNodeCount(), 21u);
  EXPECT_EQ(tree_.EmptyListMessage(), "");
}

TEST_F(HogaVSTTest, AnUnlistedCodeEmptiesTheLadderAndIsNotKept) {
  Ladder().SetItemCode(kStock);
  Ladder().SetItemCode("999999");
  EXPECT_EQ(tree_.RootNodeCount(), 0u);
  // The code, the trade item and the book are dropped together, so nothing of the previous stock
  // stays reachable.
  EXPECT_EQ(Ladder().ItemCode(), "");
  EXPECT_FALSE(Ladder().TradeItem());
  EXPECT_FALSE(Ladder().HogaLines());
  // This works because the failed selection cleared the code; had kStock been kept, the same-code
  // shortcut would leave the tree empty.
  Ladder().SetItemCode(kStock);  // selected afresh
  EXPECT_EQ(tree_.RootNodeCount(), 21u);
  EXPECT_EQ(Ladder().ItemCode(), kStock);

  TVirtualStringTree shallowTree;
  DesignHogaVST(shallowTree);
  THogaVST deep(&shallowTree, 12);  // deeper than the book: levels 10 and 11 have no line
  deep.SetItemCode(kStock);
  // Twelve levels per side and the totals make 2 * 12 + 1 = 25 rows. The first one is ask 11,
  // which the ten-level book cannot fill, so its line is null and its price text is empty.
  ASSERT_EQ(shallowTree.RootNodeCount(), 25u);
  EXPECT_EQ(deep.Row(shallowTree.GetFirst())->HogaLine, nullptr);
  EXPECT_EQ(shallowTree.Text(shallowTree.GetFirst(), 2), "");
}

TEST_F(HogaVSTTest, ChangeRateReplacesTheVolumeChangesAndOnlyPriceClicksReportTheLevel) {
  Ladder().SetItemCode(kStock);
  int changes = 0;
  Ladder().SetOnShowChangeRateChange([&](auto*) { ++changes; });
  Ladder().SetShowChangeRate(true);
  Ladder().SetShowChangeRate(true);
  // The second call sets the value already held and must not notify again.
  EXPECT_EQ(changes, 1);
  // The rate takes over the volume-change column of the row's own side: column 0 for asks, column
  // 4 for bids. It carries a percent sign there, unlike the plain rate in column 5.
  EXPECT_EQ(Text(9, 0), "0.85%");
  EXPECT_EQ(Text(9, 5), "0.85");
  EXPECT_EQ(Text(10, 4), "0.71%");
  EXPECT_EQ(Text(10, 0), "");

  std::vector<const THogaLine*> clicked;
  Ladder().SetOnHogaClick([&](THogaLine* line) { clicked.push_back(line); });
  tree_.show();
  const auto click = [&](int row, int column) {
    const platform::TRect r = Cell(row, column);
    QTest::mouseClick(tree_.viewport(), Qt::LeftButton, {},
                      QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  };
  // Neither click may report: the first hits a level outside the price column, the second hits the
  // price column of a row that has no level.
  click(9, THogaVST::kSellVolColumn);
  click(20, THogaVST::kPriceColumn);  // the totals row
  EXPECT_TRUE(clicked.empty());
  click(9, THogaVST::kPriceColumn);
  ASSERT_EQ(clicked.size(), 1u);
  // Row 9 maps to ask 0 because asks are listed from the deepest level down. Comparing pointers
  // shows that the callback gets the book's own line.
  EXPECT_EQ(clicked[0], Ladder().HogaLines()->SellHogaLine(0));
  EXPECT_EQ(tree_.FocusedNode(), nullptr);  // rows take no focus
}

TEST_F(HogaVSTTest, PaintsSidesBarsGridLinesMarksAndTheCurrentPrice) {
  Ladder().SetItemCode(kStock);
  const QImage shot = Shot();
  // A negative offset counts back from the right or bottom edge, so dy = -1 is the last pixel row
  // inside the cell, where the grid lines are drawn.
  const auto at = [&](int row, int column, int dx, int dy) {
    const platform::TRect r = Cell(row, column);
    return shot.pixelColor(dx >= 0 ? r.Left + dx : r.Right + dx, dy >= 0 ? r.Top + dy : r.Bottom + dy);
  };
  struct Pixel {
    const char* what;
    int row, column, dx, dy;
    platform::TColor color;
  };
  // Ask bars grow leftwards from the right edge and bid bars rightwards from the left edge, so
  // each bar needs a probe at both ends. The line under the best ask reaches the bid side too,
  // while those under ask 5 and bid 4 stay on their own side. The frame sits on row 9, whose price
  // is 71,100.
  const Pixel kPixels[] = {
      {"ask background", 9, THogaVST::kSellVolChangeColumn, 3, 3, THogaVST::kSellColor},
      {"bid background", 10, THogaVST::kBuyVolChangeColumn, 3, 3, THogaVST::kBuyColor},
      {"totals background", 20, THogaVST::kBuyMicheColumn, 3, 3, THogaVST::kTotalsColor},
      {"ask bar at the right", 9, THogaVST::kSellVolColumn, -4, 5, THogaVST::kSellBarColor},
      {"ask bar not at the left", 9, THogaVST::kSellVolColumn, 3, 5, THogaVST::kSellColor},
      {"bid bar at the left", 10, THogaVST::kBuyVolColumn, 3, 5, THogaVST::kBuyBarColor},
      {"bid bar not at the right", 10, THogaVST::kBuyVolColumn, -4, 5, THogaVST::kBuyColor},
      {"under the best ask", 9, THogaVST::kBuyVolColumn, 5, -1, THogaVST::kGridColor},
      {"under ask 5", 4, THogaVST::kSellVolColumn, 5, -1, THogaVST::kGridColor},
      {"not under ask 5 on the bid side", 4, THogaVST::kBuyVolColumn, 5, -1, platform::clWhite},
      {"under bid 4", 14, THogaVST::kBuyVolColumn, 5, -1, THogaVST::kGridColor},
      {"not under bid 4 on the ask side", 14, THogaVST::kSellVolColumn, 5, -1, platform::clWhite},
      {"current-price frame", 9, THogaVST::kPriceColumn, -2, 10, THogaVST::kCurrPriceFrameColor},
      {"no frame elsewhere", 8, THogaVST::kPriceColumn, -2, 10, THogaVST::kSellColor},
  };
  for (const Pixel& p : kPixels) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(at(p.row, p.column, p.dx, p.dy), ColorOf(p.color));
  }
}

TEST_F(HogaVSTTest, HighBeatsOpenAndAZeroPriceKeepsOnlyBackgroundBarAndLines) {
  // The day's high at 71,300 (ask 2), the open 70,600 (bid 4), the low 70,400 (bid 6).
  Ladder().SetItemCode(kStock);
  // Searches the left 20 pixels of the price cell for one exact match of the colour, so the test
  // does not depend on the mark's shape or position.
  const auto markIn = [&](const QImage& shot, int row, platform::TColor color) {
    const platform::TRect r = Cell(row, THogaVST::kPriceColumn);
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Left + 20; ++x)
        if (shot.pixelColor(x, y) == ColorOf(color)) return true;
    return false;
  };
  QImage shot = Shot();
  EXPECT_TRUE(markIn(shot, 7, THogaVST::kHighMarkColor));
  EXPECT_TRUE(markIn(shot, 14, THogaVST::kOpenMarkColor));
  EXPECT_TRUE(markIn(shot, 16, THogaVST::kLowMarkColor));
  EXPECT_FALSE(markIn(shot, 8, THogaVST::kHighMarkColor));

  // Row 7 now qualifies for both marks, and the high's mark must be the one drawn.
  Ladder().TradeItem()->SetOpenPrice(71300);  // high and open on one level
  shot = Shot();
  EXPECT_TRUE(markIn(shot, 7, THogaVST::kHighMarkColor));
  EXPECT_FALSE(markIn(shot, 7, THogaVST::kOpenMarkColor));

  // A volume of 3,000 is above the others on show, the largest being 1,569 at bid 9, so the bar
  // now reaches the left end that is plain background in the painting test. With the price at 0
  // the row no longer matches the current price and loses its frame.
  Ladder().HogaLines()->SellHogaLine(0)->Update(0, 0, 3000, 0);  // the best ask without a price
  shot = Shot();
  for (int column = 0; column < 8; ++column) EXPECT_EQ(Text(9, column), "") << column;
  const platform::TRect bar = Cell(9, THogaVST::kSellVolColumn);
  EXPECT_EQ(shot.pixelColor(bar.Left + 3, bar.Top + 5), ColorOf(THogaVST::kSellBarColor));
  EXPECT_EQ(shot.pixelColor(bar.Left + 5, bar.Bottom - 1), ColorOf(THogaVST::kGridColor));
  const platform::TRect price = Cell(9, THogaVST::kPriceColumn);
  EXPECT_EQ(shot.pixelColor(price.Right - 2, price.Top + 10), ColorOf(THogaVST::kSellColor));
}

TEST_F(HogaVSTTest, BookEventsMarkTheLadderUpdatedAndTheTickRepaintsIt) {
  Ladder().SetItemCode(kStock);
  // Cleared by hand so that the flag can be set again only by a push made below.
  Ladder().SetHogaUpdated(false);
  Ladder().SetAutoRefreshDisabled(true);
  PushBookWithAsk(0, 71100, 900);
  EXPECT_FALSE(Ladder().HogaUpdated());
  Ladder().SetAutoRefreshDisabled(false);
  PushBookWithAsk(0, 71100, 800);
  EXPECT_TRUE(Ladder().HogaUpdated());
  EXPECT_EQ(Text(9, 1), "800");  // read from the book, nothing rebuilt

  tree_.show();
  // Paint events need an exposed window; without the wait the counts below could stay at zero.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree_));
  const uint64_t before = tree_.ViewportPaintCount();
  // Twenty intervals of 50 ms are one second. At most one paint per tick is allowed, and at least
  // one must follow from the flag set above.
  Run(THogaVST::kAutoRefreshIntervalMs * 20);
  EXPECT_GE(tree_.ViewportPaintCount() - before, 1u);
  EXPECT_LE(tree_.ViewportPaintCount() - before, 20u);

  // Nothing marks it (the stand-in's own events included): the 50 ms timer rests after one
  // more tick and the ladder is left alone.
  Ladder().SetAutoRefreshDisabled(true);
  Run(THogaVST::kAutoRefreshIntervalMs * 2);
  EXPECT_FALSE(Ladder().AutoRefreshTimer().Running());
  const uint64_t quiet = tree_.ViewportPaintCount();
  Run(THogaVST::kAutoRefreshIntervalMs * 20);
  EXPECT_EQ(tree_.ViewportPaintCount(), quiet);
  Ladder().SetAutoRefreshDisabled(false);
  PushBookWithAsk(0, 71100, 700);  // the next book wakes it
  EXPECT_TRUE(Ladder().AutoRefreshTimer().Running());
  Run(THogaVST::kAutoRefreshIntervalMs * 2);
  EXPECT_GT(tree_.ViewportPaintCount(), quiet);
}

}  // namespace
