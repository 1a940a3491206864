// Screenshots of the ranking lists' own painting: the score box, the pick-up check icons and the
// new-high title rows.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QTest>
#include <memory>
#include <string>

#include "app/foundation/data/new_high_lists.h"
#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/views/designs/rank_list_designs.h"
#include "app/views/hprice_vst.h"
#include "app/views/stock_score_vst.h"
#include "app/views/tests/rank_lists_test_support.h"
#include "app/views/total_pickup_vst.h"
#include "platform/qt/virtual_tree.h"
#include "testing/qt_app.h"

namespace {

using Data::Items::THPricePeriodType;
using Data::Items::THPriceType;
using platform::qt::TVirtualStringTree;
using tavu_testing::ColorOf;
using tavu_testing::PixelIs;

const QColor kCellWhite(255, 255, 255);

// Rows are painted into a tree of fixed size and single pixels are compared with the expected
// colours. The two stocks are loaded first because the tests add list entries by these codes.
class RankListsPaintTest : public rank_lists_test::RankListsTest {
 protected:
  RankListsPaintTest() {
    LoadStocks({{.Code = "005930", .Name = "삼성전자", .Close = 10200},
                {.Code = "066570", .Name = "LG전자", .Close = 10100}});
    tree_.resize(1200, 300);
  }
  // A failed ASSERT returns from the function it stands in, which therefore has to return void.
  void Show() {
    tree_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree_));
  }
  // Grabs the viewport without the header, so the rectangles of GetDisplayRect can be used as they
  // are.
  QImage Shot() { return tree_.viewport()->grab().toImage(); }

  TVirtualStringTree tree_;
};

TEST_F(RankListsPaintTest, TheScoreBoxIsTheBandColourBlendedWithWhiteInsideRoundedCorners) {
  DesignStockScoreVST(tree_, Data::Types::TStockScoreType::ssTotal);
  TStockScoreVST list(&tree_, Data::Types::TStockScoreType::ssTotal);
  // Scores are set before the items are added, so the stocks already carry them when their rows
  // appear. One stock has a score to draw, the other has 0.
  SetScores("005930", 75, 75);
  SetScores("066570", 0, 0);
  for (const char* code : {"005930", "066570"})
    Add(Data::Items::StockScoreTotalItems(), TJsonArray::array({code, 1}), code);
  Show();
  const QImage shot = Shot();
  // The box is inset by two pixels on each side of the cell. Right and Bottom lie just past the
  // cell, so for a cell from 0 to 100 the box runs from 2 to 97.
  const platform::TRect box = tree_.GetDisplayRect(list.NodeOf("005930"), 36);
  const QColor fill = ColorOf(TVSTBase::Blend(0x003577F2, platform::clWhite, 80));
  EXPECT_TRUE(PixelIs(shot, QPoint(box.Left + 3, box.Top + 3), fill, "inside the box"));
  EXPECT_TRUE(PixelIs(shot, QPoint(box.Left + 2, box.Top + box.Height() / 2), fill, "its edge"));
  // One pixel further left than the point before it, this is still margin, which fixes the left
  // edge exactly.
  EXPECT_TRUE(PixelIs(shot, QPoint(box.Left + 1, box.Top + box.Height() / 2), kCellWhite, "margin"));
  EXPECT_TRUE(PixelIs(shot, QPoint(box.Right - 4, box.Bottom - 4), fill, "inside, far end"));
  // One pixel left of the rounded corner the top edge is already filled, so the rounding takes
  // little more than the corner itself.
  EXPECT_TRUE(PixelIs(shot, QPoint(box.Right - 4, box.Top + 2), fill, "top edge"));
  // The box's corners are rounded off.
  EXPECT_TRUE(PixelIs(shot, QPoint(box.Right - 3, box.Top + 2), kCellWhite, "top right corner"));
  EXPECT_TRUE(PixelIs(shot, QPoint(box.Left + 2, box.Bottom - 3), kCellWhite, "bottom left corner"));
  EXPECT_TRUE(PixelIs(shot, QPoint(box.Right - 3, box.Bottom - 3), kCellWhite, "bottom right corner"));

  // A score of 0 keeps its text but gets no box; the probed point would lie inside one.
  const platform::TRect zero = tree_.GetDisplayRect(list.NodeOf("066570"), 36);
  EXPECT_EQ(tree_.Text(list.NodeOf("066570"), 36), "0.0");
  EXPECT_TRUE(PixelIs(shot, QPoint(zero.Left + 3, zero.Top + 3), kCellWhite, "no box for 0"));
}

TEST_F(RankListsPaintTest, ThePickUpCheckIconIsCentredInTheColumnsOfItsPicksOnly) {
  DesignTotalPickUpVST(tree_);
  QPixmap icon(8, 8);
  // One solid colour lets the first and the last pixel of the icon be checked exactly.
  icon.fill(QColor(0, 160, 0));
  tree_.SetImages({icon});
  TTotalPickUpVST list(&tree_);
  // The single 1, at index 3 of the row, is what puts the icon into column 10; columns 9 and 11
  // stay empty.
  Add(Shared::Data::Items::TotalPickUpItems(), TJsonArray::array({"005930", 0, 0, 1, 0}),
      "005930");
  Show();
  const QImage shot = Shot();
  const auto node = list.NodeOf("005930");
  for (int column : {9, 10, 11}) {
    const platform::TRect cell = tree_.GetDisplayRect(node, column);
    // In a cell 60 pixels wide, the 8-pixel icon starts at (60 - 8) / 2 = 26 and ends at 33.
    // Pixels 25 and 34 must therefore be white, which catches a shift by one in either direction.
    const int left = cell.Left + (cell.Width() - 8) / 2;
    const int top = cell.Top + (cell.Height() - 8) / 2;
    const QColor expected = column == 10 ? QColor(0, 160, 0) : kCellWhite;
    const std::string name = "column " + std::to_string(column);
    EXPECT_TRUE(PixelIs(shot, QPoint(left, top), expected, name + " icon corner"));
    EXPECT_TRUE(PixelIs(shot, QPoint(left + 7, top + 7), expected, name + " icon end"));
    EXPECT_TRUE(PixelIs(shot, QPoint(left - 1, top), kCellWhite, name + " left of the icon"));
    EXPECT_TRUE(PixelIs(shot, QPoint(left + 8, top + 7), kCellWhite, name + " right of the icon"));
  }
}

TEST_F(RankListsPaintTest, NewHighTitlesAreFramedOnTheirColourAndAllPeriodStocksMarked) {
  // 005930 enters the highest-price list of all three periods, while 066570 is added below to the
  // 52-week list alone. Both then appear in the 52-week view, and the mark alone tells them apart.
  for (const THPricePeriodType period :
       {THPricePeriodType::hpW26, THPricePeriodType::hpW52, THPricePeriodType::hpW260}) {
    const int dataId = Data::Items::THPriceItemsCore::GetDataId(period, THPriceType::htHighest);
    Data::Items::HPriceItemsCore().ProcessItemChange(dataId, TItemChangeType::icAdd,
                                                     TJsonArray::array({"005930"}), "005930");
  }
  Data::Items::HPriceItemsCore().ProcessItemChange(
      Data::Items::THPriceItemsCore::GetDataId(THPricePeriodType::hpW52, THPriceType::htHighest),
      TItemChangeType::icAdd, TJsonArray::array({"066570"}), "066570");
  DesignHPriceVST(tree_);
  THPriceVST list(&tree_, THPricePeriodType::hpW52);
  // The entries were added before this list was built, so it has to load them explicitly.
  list.LoadData();
  // A selected or focused row could be painted in highlight colours, which would hide the ones
  // checked here.
  tree_.ClearSelection();
  tree_.SetFocusedNode(nullptr);
  Show();
  const QImage shot = Shot();
  const QColor title = ColorOf(THPriceVST::kTitleColor);
  const QColor line(0xA2, 0xA2, 0xA2);
  // Rows are found by a key: "0|" is the title row, and "0|005930" is a stock under that title.
  const platform::TRect cell = tree_.GetDisplayRect(list.NodeOf("0|"), 3);
  EXPECT_TRUE(PixelIs(shot, QPoint(cell.Left + 5, cell.Top + cell.Height() / 2), title, "title"));
  // The frame lines are the first and the last pixel row of the title cell; Bottom itself is
  // already outside.
  EXPECT_TRUE(PixelIs(shot, QPoint(cell.Left + 5, cell.Top), line, "top line"));
  EXPECT_TRUE(PixelIs(shot, QPoint(cell.Left + 5, cell.Bottom - 1), line, "bottom line"));

  const platform::TRect all = tree_.GetDisplayRect(list.NodeOf("0|005930"), 0);
  const platform::TRect one = tree_.GetDisplayRect(list.NodeOf("0|066570"), 0);
  // The mark sits in the top right corner of column 0, so the same offset is probed in both rows.
  EXPECT_TRUE(PixelIs(shot, QPoint(all.Right - 3, all.Top + 3), ColorOf(THPriceVST::kAllPeriodsColor),
                      "in all three periods"));
  EXPECT_TRUE(PixelIs(shot, QPoint(one.Right - 3, one.Top + 3), kCellWhite, "in one period"));
}

}  // namespace
