/*
 * Renders the day lists of one stock and compares single pixels with the expected colours, which
 * text checks on the tree cannot cover. Each test designs the tree, attaches a list, shows the
 * window and grabs an image of either the header or the rows. The rows must be filled before the
 * grab, since an image does not follow later changes.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QTest>
#include <string>
#include <vector>

#include "app/client/client_messages.h"
#include "app/foundation/data/daily_series_lists.h"
#include "app/views/designs/data_list_designs.h"
#include "app/views/sp_detail_vst.h"
#include "app/views/stock_daily_sp_vst.h"
#include "app/views/tests/views_test_support.h"
#include "platform/date_time.h"
#include "platform/message_manager.h"
#include "platform/qt/virtual_tree.h"
#include "testing/qt_app.h"

namespace {

using Client::VST::TSPDetailVST;
using Client::VST::TStockDailySPVST;
using platform::qt::PVirtualNode;
using tavu_testing::PixelIs;

const QColor kHeaderRed(0xE2, 0x1E, 0x28);
const QColor kWhitePixel(255, 255, 255);

// Screenshots of the shown day lists of one stock.
class DataListPaintTest : public views_test::ViewsTest {
 protected:
  // The list accepts a code only if the stock master knows it, so the stock is loaded first; the
  // shared collections are then emptied.
  DataListPaintTest() {
    LoadStocks({{.Code = "005930", .Name = "삼성전자"}});
    Data::Items::DailySPItems().Clear(true);
    Data::Items::SPDetailItems().Clear(true);
  }
  ~DataListPaintTest() override {
    Data::Items::DailySPItems().Clear(true);
    Data::Items::SPDetailItems().Clear(true);
  }

  // Waits until the window is exposed, so that a grab finds it laid out at the fixed size. It
  // returns void because gtest's ASSERT macros need that.
  void Show() {
    tree_.resize(900, 300);
    tree_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree_));
  }
  // Grabs the viewport without the header, so display rectangles of cells can be used as image
  // positions unchanged.
  QImage Shot() { return tree_.viewport()->grab().toImage(); }
  QImage HeaderShot() { return tree_.header()->grab().toImage(); }

  platform::qt::TVirtualStringTree tree_;
};

TEST_F(DataListPaintTest, TheOwnDrawnHeaderIsRedWithWhiteCaptionsInsideAFrame) {
  DesignStockDailySPVST(tree_);
  TStockDailySPVST list(&tree_);
  Show();
  const QImage shot = HeaderShot();
  const int left = tree_.Header().Columns()[1].Left();
  const int right = left + tree_.Header().Columns()[1].Width();
  // Three pixels in from the column's left edge is past the frame, while the edge itself at the
  // same height must not be red.
  EXPECT_TRUE(PixelIs(shot, QPoint(left + 3, 2), kHeaderRed, "inside the frame"));
  EXPECT_FALSE(PixelIs(shot, QPoint(left, 2), kHeaderRed, "the frame"));
  // Smoothed glyph edges blend into the red, so the test asks for a handful of pure white pixels
  // and stays two pixels inside the column.
  int white = 0;
  for (int x = left + 2; x < right - 2; ++x) {
    for (int y = 2; y < shot.height() - 2; ++y) white += shot.pixelColor(x, y) == kWhitePixel;
  }
  EXPECT_GT(white, 5) << "the caption is white";
}

TEST_F(DataListPaintTest, DetailRowsAreStripedAndTheMainInvestorColumnsColoured) {
  DesignSPDetailVST(tree_);
  TSPDetailVST list(&tree_);
  list.SetStockCode("005930");
  const double today = platform::Date();
  TJsonArray entries = TJsonArray::array();
  // Past days, so no row is today's, and zeros for the investor figures.
  for (double day : {today - 1, today - 2, today - 3}) {
    entries.push_back(TJsonArray::array(
        {day, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9000, 100, 1.25, 10}));
  }
  ASSERT_TRUE(Data::Items::SPDetailItems().ProcessItemChange(
      TItemChangeType::icAdd, TJsonArray::array({TJsonArray::array({"005930", entries})}),
      "005930"));
  Show();
  const QImage shot = Shot();
  struct Case {
    int row;
    int column;
    QColor color;
  };
  const QColor stripe(0xF2, 0xF2, 0xF2);
  // Even rows carry the stripe and row 1 is white, but the coloured columns win over both: column
  // 2 has the same colour in rows 0 and 1.
  const Case kCases[] = {
      {0, 5, stripe},      {1, 5, kWhitePixel},
      {0, 2, QColor(0xFF, 0xFF, 0xC1)}, {1, 2, QColor(0xFF, 0xFF, 0xC1)},
      {0, 3, QColor(0xDF, 0xF2, 0xFF)}, {1, 12, QColor(0xDF, 0xF2, 0xFF)},
      {2, 4, QColor(0xFE, 0xF2, 0xFF)}, {2, 13, stripe},
  };
  std::vector<PVirtualNode> nodes;
  for (PVirtualNode node = tree_.GetFirst(); node; node = tree_.GetNext(node))
    nodes.push_back(node);
  ASSERT_EQ(nodes.size(), 3u);
  for (const Case& c : kCases) {
    // Samples near the cell's corner to hit background, clear of the border.
    const platform::TRect cell = tree_.GetDisplayRect(nodes[static_cast<size_t>(c.row)], c.column);
    EXPECT_TRUE(PixelIs(shot, QPoint(cell.Left + 2, cell.Top + 2), c.color,
                        "row " + std::to_string(c.row) + " column " + std::to_string(c.column)));
  }
}

}  // namespace
