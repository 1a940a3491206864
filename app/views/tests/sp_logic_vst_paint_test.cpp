/*
 * Compares single pixels of the painted supply/demand list with expected colours: the fading
 * arrival mark, the price flash, the row separators, the candle and the 52-week cell. Open loads
 * the stocks, pushes a capture for each, builds the list and shows the tree; a test then changes
 * data or advances the clock and grabs the viewport. Sample points are offsets from a cell's
 * rectangle, so they follow the column layout but depend on exact margins.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/data/global_data.h"
#include "app/views/designs/stock_list_designs.h"
#include "app/views/sp_logic_vst.h"
#include "app/views/tests/views_test_support.h"
#include "platform/qt/virtual_tree.h"
#include "testing/qt_app.h"

namespace {

using namespace std::chrono_literals;
using platform::qt::PVirtualNode;
using tavu_testing::PixelIs;
using views_test::TestStock;

// The colours are written out rather than taken from the list's own constants, so a changed colour
// there makes these tests fail.
const QColor kWhite(255, 255, 255);
const QColor kRise(0xFF, 0x4A, 0x4A);
const QColor kFall(0x18, 0x7C, 0xFF);
const QColor kFlash(0xFF, 0xFA, 0xE3);
const QColor kSeparator(0xA2, 0xA2, 0xA2);
const QColor kW52Frame(0xD2, 0xD2, 0xD2);
const QColor kW52UpFill(0xFE, 0x8F, 0x9F);

// Screenshots of a shown supply/demand capture list.
class SPLogicPaintTest : public views_test::ViewsTest {
 protected:
  SPLogicPaintTest() {
    DesignSPLogicVST(tree_);
    // An image covers just the viewport, so cells that are sampled have to fit into this size.
    tree_.resize(1000, 400);
  }

  void Open(const std::vector<TestStock>& stocks) {
    LoadStocks(stocks);
    // The stocks come first, because a capture whose code the master does not know gets no row.
    for (const TestStock& stock : stocks) PushSPLogic(stock.Code, 1, 1, 1);
    list_ = std::make_unique<TSPLogicVST>(&tree_);
    list_->LoadData();
    tree_.show();
    // A failure here ends Open but not the test that called it, which goes on with its own checks.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree_));
  }

  QImage Shot() { return tree_.viewport()->grab().toImage(); }
  // The rectangle is in viewport coordinates, the same as those of the image from Shot. The code
  // must have a row.
  platform::TRect Cell(const std::string& code, int column) {
    return tree_.GetDisplayRect(list_->NodeOf(code), column);
  }

  platform::qt::TVirtualStringTree tree_;
  std::unique_ptr<TSPLogicVST> list_;
};

TEST_F(SPLogicPaintTest, TheNameCellIsRedAtArrivalAndWhiteAfterAMinute) {
  Open({{.Code = "005930", .Name = "삼성전자"}});
  StockItems().FromJA(TJsonArray::array(
      {views_test::StockJA({.Code = "005930", .Name = "삼성전자"}),
       views_test::StockJA({.Code = "035720", .Name = "카카오", .Close = 9000})}));
  // Pushed after Open, so the row counts as an arrival and is marked; rows loaded by Open are not.
  PushSPLogic("035720", 1, 2, 3);
  const platform::TRect cell = Cell("035720", 0);
  const QPoint free(cell.Right - 3, cell.Top + 3);  // beside the name

  EXPECT_TRUE(PixelIs(Shot(), free, kRise, "arrival"));
  Advance(30s);
  // Halfway from the rise colour to white: green and blue go from 74 to 255, and 74 + 181 / 2 is
  // 164.5, rounded to 165.
  EXPECT_TRUE(PixelIs(Shot(), free, QColor(255, 165, 165), "half a minute"));
  Advance(30s);
  EXPECT_TRUE(PixelIs(Shot(), free, kWhite, "one minute"));
  Advance(1s);
  EXPECT_TRUE(PixelIs(Shot(), free, kWhite, "after the minute"));
}

TEST_F(SPLogicPaintTest,
       PriceAndVolumeCellsFlashLightYellowTwoPixelsInsideForTheHighlightInterval) {
  Open({{.Code = "005930", .Name = "삼성전자"}});
  Tick("005930", 10300, 2000);
  Advance(100ms);
  QImage shot = Shot();
  for (int column : {5, 7, 8}) {
    const platform::TRect cell = Cell("005930", column);
    const std::string name = "column " + std::to_string(column);
    // The flash leaves a margin of two pixels. The cell's last pixel row is Bottom - 1, so Bottom
    // - 3 is the lowest one that flashes and Bottom - 2 is already margin.
    EXPECT_TRUE(PixelIs(shot, QPoint(cell.Left + 2, cell.Top + 2), kFlash, name + " inside"));
    EXPECT_TRUE(PixelIs(shot, QPoint(cell.Left + 1, cell.Top + 2), kWhite, name + " margin"));
    EXPECT_TRUE(PixelIs(shot, QPoint(cell.Left + 2, cell.Bottom - 3), kFlash, name + " bottom"));
    EXPECT_TRUE(
        PixelIs(shot, QPoint(cell.Left + 2, cell.Bottom - 2), kWhite, name + " bottom margin"));
  }
  // The tick changes no flow figure, so a flow column must stay white.
  EXPECT_TRUE(PixelIs(shot, QPoint(Cell("005930", 4).Left + 2, Cell("005930", 4).Top + 2), kWhite,
                      "column 4"));

  Advance(1200ms);  // 1300 ms after the tick: past the 1250 ms before login
  const platform::TRect price = Cell("005930", 7);
  EXPECT_TRUE(PixelIs(Shot(), QPoint(price.Left + 2, price.Top + 2), kWhite, "after the interval"));

  SetPriceHighlightIntervalMs(2000);
  Tick("005930", 10400, 3000);
  // With the former 1250 ms the flash would be over after 1500 ms; with 2000 ms it still shows.
  Advance(1500ms);
  EXPECT_TRUE(PixelIs(Shot(), QPoint(price.Left + 2, price.Top + 2), kFlash,
                      "longer interval from the login"));
}

TEST_F(SPLogicPaintTest, AStockAtItsUpperLimitShowsItsChangeRateOnTheRiseColourWhateverFlashes) {
  // The high is already at the limit but the close is not, so it is the tick that brings the stock
  // to its limit.
  Open({{.Code = "035720", .Name = "카카오", .High = 13000, .Close = 12900}});
  Tick("035720", 13000, 5000);  // reaches the limit: the close flashes
  Advance(100ms);
  const QImage shot = Shot();
  const platform::TRect rate = Cell("035720", 5);
  // One pixel inside lies in the margin that a flash leaves white, so red here means that the
  // whole cell is filled.
  EXPECT_TRUE(PixelIs(shot, QPoint(rate.Left + 1, rate.Top + 1), kRise, "upper limit"));
  EXPECT_TRUE(
      PixelIs(shot, QPoint(rate.Left + 2, rate.Top + 2), kRise, "upper limit over the flash"));
  const platform::TRect price = Cell("035720", 7);
  EXPECT_TRUE(PixelIs(shot, QPoint(price.Left + 2, price.Top + 2), kFlash, "the price flashes"));
}

TEST_F(SPLogicPaintTest, EveryFifthRowIsUnderlinedInGrey) {
  std::vector<TestStock> stocks;
  for (int i = 0; i < 10; ++i) {
    stocks.push_back({.Code = "1000" + std::to_string(10 + i),
                      .Name = "종목" + std::to_string(i),
                      .Close = 10000 + i});
  }
  Open(stocks);
  const QImage shot = Shot();
  for (PVirtualNode node = tree_.GetFirst(); node; node = tree_.GetNext(node)) {
    const platform::TRect cell = tree_.GetDisplayRect(node, 2);
    // The line follows the row's place in the tree, not the order of loading: of ten rows, indexes
    // 4 and 9 have it.
    const QColor expected = node->Index % 5 == 4 ? kSeparator : kWhite;
    EXPECT_TRUE(PixelIs(shot, QPoint(cell.Left + 5, cell.Bottom - 1), expected,
                        "row " + std::to_string(node->Index)));
    EXPECT_TRUE(PixelIs(shot, QPoint(cell.Right - 1, cell.Bottom - 2), kWhite, "above the line"));
  }
}

TEST_F(SPLogicPaintTest, TheCandleTakesTheColourOfItsDirection) {
  // Limits 7,000 to 13,000 over 60 pixels: open at 30, close at 40 or the other way round.
  Open({{.Code = "005930",
         .Name = "상승",
         .Open = 10000,
         .High = 11500,
         .Low = 9500,
         .Close = 11000},
        {.Code = "000660",
         .Name = "하락",
         .Open = 11000,
         .High = 11500,
         .Low = 9500,
         .Close = 10000}});
  const QImage shot = Shot();
  const platform::TRect up = Cell("005930", 6);
  const platform::TRect down = Cell("000660", 6);
  // One pixel stands for 100, so the body runs from 30 to 40 in both cells and 35 lies inside it;
  // just the direction differs.
  EXPECT_TRUE(PixelIs(shot, QPoint(up.Left + 35, up.Top + 5), kRise, "rising body"));
  EXPECT_TRUE(PixelIs(shot, QPoint(down.Left + 35, down.Top + 5), kFall, "falling body"));
  // Taken in the cell's top row, above the candle, where the line at the middle of the 60 pixels
  // is not covered.
  EXPECT_TRUE(PixelIs(shot, QPoint(up.Left + 30, up.Top), QColor(240, 240, 240), "centre line"));
  EXPECT_TRUE(
      PixelIs(shot, QPoint(up.Left + 42, up.Top + up.Height() / 2), kRise, "wick from 25 to 45"));
  // The same x as the wick sample but higher up: the body ends at 40, so nothing is painted here.
  EXPECT_TRUE(PixelIs(shot, QPoint(up.Left + 42, up.Top + 5), kWhite, "beside the body"));
}

TEST_F(SPLogicPaintTest, TheFiftyTwoWeekCellShowsOnlyItsBaseLineForAZeroHigh) {
  Open({{.Code = "005930", .Name = "고가없음", .W52High = 0},
        {.Code = "000660", .Name = "고가", .Close = 10100}});
  // Column 30 has to be visible before the image is grabbed, or it has no cell to sample.
  list_->ChangeColumnVisible(30, true);
  const QImage shot = Shot();
  const platform::TRect none = Cell("005930", 30);
  const int center = none.Left + none.Width() / 2;
  EXPECT_TRUE(PixelIs(shot, QPoint(center, none.Top + 11), kW52Frame, "base line"));
  EXPECT_TRUE(PixelIs(shot, QPoint(center, none.Top + 9), kWhite, "no box above"));
  EXPECT_TRUE(PixelIs(shot, QPoint(center, none.Top + 14), kWhite, "no box below"));

  // With a high: today's box from the low to the high, 6 pixels tall.
  const platform::TRect range = Cell("000660", 30);
  EXPECT_TRUE(PixelIs(shot, QPoint(range.Left + 50, range.Top + 9), kW52UpFill, "today's box"));
  EXPECT_TRUE(PixelIs(shot, QPoint(range.Left + 20, range.Top + 11), kW52Frame,
                      "base line beside the box"));
}

}  // namespace
