/*
 * Runs the theme list, a tree with themes at the root and their stocks beneath, over a small stock
 * master and two theme sets, g1 and g2. Open builds a list for one set and loads it; the tests
 * then sort, filter, focus, reload or remove and read the result back through Shape, the node
 * lookups and the cell texts. The stock master and the theme core are shared by the whole process,
 * so the fixture fills them on construction and resets them on destruction. The last test checks
 * pixels of the shown tree.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/app_messages.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/stock_themes.h"
#include "app/views/designs/theme_designs.h"
#include "app/views/stock_theme_vst.h"
#include "app/views/tests/views_test_support.h"
#include "platform/message_manager.h"
#include "platform/qt/virtual_tree.h"
#include "testing/qt_app.h"

namespace {

using Client::VST::StockTheme::TNodeData;
using Client::VST::StockTheme::TNodeType;
using Client::VST::StockTheme::TStockThemeVST;
using platform::qt::PVirtualNode;
using platform::qt::TSortDirection;
using platform::qt::TVirtualStringTree;
using views_test::TestStock;

// Change rates +5 %, -2 %, +1 %, 0 %.
const std::vector<TestStock> kThemeStocks = {
    {.Code = "005930", .Name = "삼성전자", .Close = 10500},
    {.Code = "066570", .Name = "LG전자", .Close = 9800},
    {.Code = "000660", .Name = "SK하이닉스", .Close = 10100},
    {.Code = "035720", .Name = "카카오", .Close = 10000},
};

// "메모리" averages +3 % (rank 1), "가전" -2 % (rank 3), "플랫폼" 0 % (rank 2).
constexpr const char* kThemeTree = R"([
  ["g1", "테마", 1, [["가전", [["066570"], ["999999"]]],
                     ["메모리", [["005930"], ["000660"]]],
                     ["플랫폼", [["035720"]]]]],
  ["g2", "업종", 2, [["반도체", [["005930"], ["000660"]]],
                     ["전기전자", [["005930"], ["066570"]]]]]
])";

class StockThemeVSTTest : public views_test::ViewsTest {
 protected:
  StockThemeVSTTest() {
    LoadStocks(kThemeStocks);
    // A non-fatal check, because the fatal ASSERT macros return from the function and so cannot be
    // used in a constructor.
    EXPECT_TRUE(StockThemesCore().FromJA(TJsonArray::parse(kThemeTree)));
    DesignStockThemeVST(tree_);
  }
  ~StockThemeVSTTest() override {
    // The list goes first, while the tree and the collections it follows still exist, so the
    // resets below no longer reach it.
    list_.reset();
    StockThemesCore().Clear();
    // The market total set by the percentage test lives in the shared master and would otherwise
    // carry over into later tests.
    StockItems().SetMarketCaps(0);
  }

  void Open(const std::string& themesId) {
    list_ = std::make_unique<TStockThemeVST>(&tree_, themesId);
    list_->LoadData();
  }
  // Root texts, and the codes under each, in tree order.
  std::vector<std::string> Shape() {
    // Two nested sibling walks: a root row is read through its Theme, a child through its
    // StockItem. A theme without stocks gives just its id and a colon.
    std::vector<std::string> shape;
    for (PVirtualNode theme = tree_.GetFirstChild(nullptr); theme;
         theme = tree_.GetNextSibling(theme)) {
      std::string line = list_->Row(theme)->Theme->Id() + ":";
      for (PVirtualNode stock = tree_.GetFirstChild(theme); stock;
           stock = tree_.GetNextSibling(stock))
        line += " " + list_->Row(stock)->StockItem->StockCode();
      shape.push_back(line);
    }
    return shape;
  }
  // Neither lookup is checked for null, so callers name a set and a theme that kThemeTree
  // contains.
  TStockThemePtr Theme(const std::string& themesId, const std::string& themeId) {
    return StockThemesCore().Item(themesId)->Item(themeId);
  }

  TVirtualStringTree tree_;
  // Declared after tree_, so it is also destroyed before the tree it points to. It is a pointer
  // because some tests replace the list halfway.
  std::unique_ptr<TStockThemeVST> list_;
};

TEST_F(StockThemeVSTTest, RankOneStaysOnTopInBothDirectionsWhileStocksFollowTheHeader) {
  Open("g1");
  ASSERT_EQ(tree_.Header().SortColumn(), 5);
  // Themes follow their rank: 메모리 averages (5 + 1) / 2 = +3 %, 플랫폼 0 %, 가전 -2 %. Inside 메모리 the
  // designed descending order puts +5 % before +1 %.
  EXPECT_EQ(Shape(), (std::vector<std::string>{"메모리: 005930 000660", "플랫폼: 035720",
                                               "가전: 066570"}));
  EXPECT_EQ(list_->StockCount(), 4);  // the unknown code leaves no row
  // Turning the header round must swap 005930 and 000660 within their theme and leave the three
  // themes where they are.
  tree_.Header().SetSortDirection(TSortDirection::sdAscending);
  list_->SortVST(true);
  EXPECT_EQ(Shape(), (std::vector<std::string>{"메모리: 000660 005930", "플랫폼: 035720",
                                               "가전: 066570"}));
  EXPECT_EQ(list_->StockThemesType(), TStockThemesType::stTheme);
}

TEST_F(StockThemeVSTTest, AStockOfTwoThemesHasTwoRowsAndTheMastersRemovalTakesBoth) {
  Open("g2");
  const TStockItemPtr samsung = StockItems().Find("005930");
  // A stock row is addressed by set, theme and code, since the code alone would be ambiguous when
  // a stock belongs to two themes.
  ASSERT_NE(list_->StockNodeOf("g2|반도체|005930"), nullptr);
  ASSERT_NE(list_->StockNodeOf("g2|전기전자|005930"), nullptr);
  // Only the announcement is sent; the stock itself is not taken out of the master here. The
  // shared pointer fetched above gives the message its item.
  platform::TMessageManager::DefaultManager().SendMessage(
      nullptr, TMsgStockItemChange(TItemChangeType::icRemove, samsung));
  EXPECT_EQ(list_->StockNodeOf("g2|반도체|005930"), nullptr);
  EXPECT_EQ(list_->StockNodeOf("g2|전기전자|005930"), nullptr);
  // g2 starts with four rows, two of them 005930. One stock is left under each theme, and both
  // themes stay.
  EXPECT_EQ(list_->StockCount(), 2);
  EXPECT_EQ(tree_.RootNodeCount(), 2u);
  EXPECT_EQ(tree_.UpdateCount(), 0);
}

TEST_F(StockThemeVSTTest, ThemeLinesFollowTheSetTypeAndThePercentSwitch) {
  Open("g1");
  const TStockThemePtr theme = Theme("g1", "가전");
  // Rank, rate and market value are set by hand, so the expected line does not depend on what the
  // core calculated at load.
  theme->SetRank(3);
  theme->SetChangeRatePercnt(1.234);
  theme->SetMarketCaps(25600);  // in 10^8 won
  const PVirtualNode node = list_->ThemeNodeOf("가전");
  std::string text;
  std::string staticText;
  list_->ThemeLine(*theme, text, staticText);
  // The rate 1.234 is shown with two decimals.
  EXPECT_EQ(text, "3등 테마 - 가전 (1.23%)");
  EXPECT_EQ(tree_.Text(node, 0), text);
  // 1조 is 10^12 won, or 10,000 of the units given: 25,600 / 10,000 = 2.56, shown as 2.6. Below,
  // 123,456,789 becomes 12,345.7 with a thousands separator.
  EXPECT_EQ(staticText, " 시가총액: 2.6조");
  theme->SetMarketCaps(123456789);
  list_->ThemeLine(*theme, text, staticText);
  EXPECT_EQ(staticText, " 시가총액: 12,345.7조");
  EXPECT_EQ(tree_.Text(node, 1), "");
  EXPECT_EQ(tree_.Text(list_->StockNodeOf("g1|가전|066570"), 26), " ");  // a stock's empty cell
  list_->ToggleShowPercent();
  // The switch drops the bracketed rate from the theme's text; rank and name stay.
  EXPECT_EQ(tree_.Text(node, 0), "3등 테마 - 가전");

  // The assignment builds the new list before it destroys the old one, so for a moment both are
  // attached to the same tree.
  list_ = std::make_unique<TStockThemeVST>(&tree_, "g2");
  list_->LoadData();
  const TStockThemePtr sector = Theme("g2", "반도체");
  StockItems().SetMarketCaps(1000);
  // Against the total of 1000 set above, 250 makes 25.00 %.
  sector->SetMarketCaps(250);
  list_->ThemeLine(*sector, text, staticText);
  // Only the end of the text is compared, because rank and rate of this theme were not set by the
  // test and stand in front of it.
  EXPECT_EQ(text.substr(text.size() - std::string("(시총 대비: 25.00%)").size()),
            "(시총 대비: 25.00%)")
      << text;
  // A set of this type shows its share of the market inside the text, so nothing is left for the
  // separate static part.
  EXPECT_TRUE(staticText.empty());
}

TEST_F(StockThemeVSTTest, AFocusedThemeNameWaitsForRowsAndAnUnknownOneIsDropped) {
  // Built without Open, so the name can be set before LoadData has created a row to focus.
  list_ = std::make_unique<TStockThemeVST>(&tree_, "g1");
  list_->SetFocusThemeName("가전");
  EXPECT_EQ(list_->FocusThemeName(), "가전");  // kept while the tree is empty
  list_->LoadData();
  // Loading applies the waiting name and then forgets it, so a later load does not pull the focus
  // back.
  EXPECT_EQ(tree_.FocusedNode(), list_->ThemeNodeOf("가전"));
  EXPECT_TRUE(list_->FocusThemeName().empty());
  EXPECT_EQ(list_->FocusedItem(), nullptr);  // a theme row has no stock
  // With rows present an unknown name is dropped at once instead of waiting, and the focus stays
  // where it was.
  list_->SetFocusThemeName("없는테마");
  EXPECT_TRUE(list_->FocusThemeName().empty());
  EXPECT_EQ(tree_.FocusedNode(), list_->ThemeNodeOf("가전"));
}

TEST_F(StockThemeVSTTest, TheFilterHidesStockRowsOnlyAndCountsThem) {
  Open("g1");
  struct Case {
    const char* text;
    int shown;
  };
  // "전자" is found in two names, 삼성전자 and LG전자, and "000660" in one code, so the filter looks at
  // both name and code. Shown and filtered rows must add up to the four stocks.
  for (const Case& c : {Case{"없음", 0}, Case{"전자", 2}, Case{"000660", 1}, Case{"", 4}}) {
    list_->Filter(c.text);
    EXPECT_EQ(list_->NormalVisibleCount(), c.shown) << c.text;
    EXPECT_EQ(list_->FilteredCount(), 4 - c.shown) << c.text;
    for (PVirtualNode theme = tree_.GetFirstChild(nullptr); theme;
         theme = tree_.GetNextSibling(theme))
      EXPECT_FALSE(tree_.IsFiltered(theme)) << c.text;
  }
  list_->Filter("없음");
  list_->ToggleShowFilteredNodes();  // nothing is hidden while filtered rows are shown
  EXPECT_EQ(list_->FilteredCount(), 0);
}

TEST_F(StockThemeVSTTest, TheCoreReloadRebuildsAndItsClearEmptiesTheTree) {
  Open("g1");
  // The list hears of the reload from the core, without another LoadData. The new content replaces
  // the old one, so 메모리 and 가전 disappear.
  EXPECT_TRUE(StockThemesCore().FromJA(
      TJsonArray::parse(R"([["g1", "테마", 1, [["플랫폼", [["035720"]]]]]])")));
  EXPECT_EQ(Shape(), (std::vector<std::string>{"플랫폼: 035720"}));
  // Only the message is sent; the core keeps its theme, so the empty tree is the list's own
  // reaction.
  platform::TMessageManager::DefaultManager().SendMessage(nullptr, TMsgStockThemesClear());
  EXPECT_EQ(tree_.RootNodeCount(), 0u);
  EXPECT_EQ(list_->StockCount(), 0);

  list_ = std::make_unique<TStockThemeVST>(&tree_, "없는세트");
  list_->LoadData();
  EXPECT_EQ(tree_.RootNodeCount(), 0u);
  // A set id the core does not know gives a null set and type stNone, not a failure.
  EXPECT_EQ(list_->StockThemes(), nullptr);
  EXPECT_EQ(list_->StockThemesType(), TStockThemesType::stNone);
}

TEST_F(StockThemeVSTTest, ThemeRowsAreFilledByTheirRateSignBetweenLinesAndTheLineSpans) {
  Open("g1");
  tree_.resize(900, 300);
  tree_.show();
  // Pixels are read only after the window is exposed; otherwise there may be nothing painted to
  // grab.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree_));
  const QImage shot = tree_.viewport()->grab().toImage();
  struct Case {
    const char* theme;
    QColor fill;
  };
  const QColor line(0xA2, 0xA2, 0xA2);
  const int x = tree_.Header().Columns()[7].Left() + 30;  // a cell away from the text
  // One theme for each sign of the rate: +3 %, 0 % and -2 %, in that order.
  for (const Case& c : {Case{"메모리", QColor(0xFF, 0xDA, 0xDA)},
                        Case{"플랫폼", QColor(0xFE, 0xF3, 0x95)},
                        Case{"가전", QColor(0xD0, 0xE4, 0xFF)}}) {
    const platform::TRect cell = tree_.GetDisplayRect(list_->ThemeNodeOf(c.theme), 7);
    // Four pixels below the top is inside the fill. The first and the last pixel row of the cell
    // carry the separating line; Bottom is exclusive, hence the minus 1.
    EXPECT_TRUE(tavu_testing::PixelIs(shot, QPoint(x, cell.Top + 4), c.fill, c.theme));
    EXPECT_TRUE(tavu_testing::PixelIs(shot, QPoint(x, cell.Top), line, c.theme));
    EXPECT_TRUE(tavu_testing::PixelIs(shot, QPoint(x, cell.Bottom - 1), line, c.theme));
  }
  // The first theme's line runs on past column 0 into the next shown column.
  const platform::TRect next = tree_.GetDisplayRect(list_->ThemeNodeOf("메모리"), 2);
  int ink = 0;
  // The cell's outermost pixels are left out, so its edges do not count as text.
  for (int px = next.Left + 1; px < next.Right - 1; ++px) {
    for (int py = next.Top + 2; py < next.Bottom - 2; ++py) {
      const QColor pixel = shot.pixelColor(px, py);
      // Only dark pixels count as text. The fills and the line grey 0xA2 all have a red part of
      // 0x80 or more.
      ink += pixel.red() < 0x80 && pixel.green() < 0x80;
    }
  }
  // A low threshold, as the exact number of dark pixels depends on the font.
  EXPECT_GT(ink, 5);
}

}  // namespace
