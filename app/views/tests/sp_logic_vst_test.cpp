/*
 * Exercises the supply/demand capture list from the outside: captures are pushed into the shared
 * SPLogicItems collection, stocks change in StockItems, and messages, mouse and keys are sent as
 * in a running program. The list joins each capture with its stock and orders the rows by the
 * stock's change rate unless another sort is set. A capture present at loading gives a plain row,
 * one pushed later a highlighted row, so the order of Open and PushSPLogic matters in every test.
 * A second fixture paints single column texts on a small canvas to check their fonts.
 */
#include "app/views/sp_logic_vst.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/client/client_messages.h"
#include "app/foundation/app_messages.h"
#include "app/foundation/data/logic_types.h"
#include "app/views/designs/stock_list_designs.h"
#include "app/views/tests/views_test_support.h"
#include "platform/qt/virtual_tree.h"

namespace {

using namespace std::chrono_literals;
using platform::qt::PVirtualNode;
using platform::qt::TSortDirection;
using platform::qt::TVirtualStringTree;
using views_test::TestStock;

// Measured from 10,000 the rates are +2, -2, +5, +1 and +3 %, all different. Sorted from the
// highest this gives 000660, 035720, 005930, 005380, 066570, the order many tests expect.
const std::vector<TestStock> kStocks = {
    {.Code = "005930", .Name = "삼성전자", .Close = 10200},
    {.Code = "066570", .Name = "LG전자", .Close = 9800},
    {.Code = "000660", .Name = "SK하이닉스", .Close = 10500},
    {.Code = "005380", .Name = "현대차", .Close = 10100},
    {.Code = "035720", .Name = "카카오", .Market = 2, .Close = 10300},
};

// The constructor prepares the tree and the stocks but no list, so each test decides which
// captures exist before Open.
class SPLogicVSTTest : public views_test::ViewsTest {
 protected:
  SPLogicVSTTest() {
    DesignSPLogicVST(tree_);
    tree_.resize(900, 400);
    LoadStocks(kStocks);
  }

  // The list, loaded from the collection as its window does.
  void Open() {
    list_ = std::make_unique<TSPLogicVST>(&tree_);
    list_->LoadData();
  }

  // Reads the code from the row's capture item, in tree order, and includes rows that a filter
  // hides.
  std::vector<std::string> Codes() const {
    std::vector<std::string> codes;
    for (PVirtualNode node = tree_.GetFirst(); node; node = tree_.GetNext(node))
      codes.push_back(list_->Row(node)->Data->Data().FStockCode);
    return codes;
  }
  // Filtered nodes stay in the tree, so they have to be skipped one by one here.
  std::vector<std::string> ShownCodes() const {
    std::vector<std::string> codes;
    for (PVirtualNode node = tree_.GetFirst(); node; node = tree_.GetNext(node)) {
      if (!tree_.IsFiltered(node)) codes.push_back(list_->Row(node)->Data->Data().FStockCode);
    }
    return codes;
  }
  // Dereferences without a check, so the code must have a row.
  TSPLogicRow& RowOf(const std::string& code) const { return *list_->Row(list_->NodeOf(code)); }

  TVirtualStringTree tree_;
  std::unique_ptr<TSPLogicVST> list_;
};

TEST_F(SPLogicVSTTest,
       APushedRowArrivesAtItsSortedPlaceHighlightedAndAFurtherChangeKeepsItsHighlight) {
  for (const char* code : {"000660", "005930", "066570"}) PushSPLogic(code, 10, 20, 30);
  Open();
  // The tree sorts by rate: +5 %, +2 % and -2 %.
  EXPECT_EQ(Codes(), (std::vector<std::string>{"000660", "005930", "066570"}));
  EXPECT_EQ(RowOf("000660").HighlightTimeStamp, 0);

  Advance(1s);
  // The clock moves by Advance, so the push below gets exactly this time and the stamps can be
  // compared for equality.
  const platform::TDateTime arrival = platform::Now();
  PushSPLogic("035720", 1, 2, 3);
  EXPECT_EQ(Codes(), (std::vector<std::string>{"000660", "035720", "005930", "066570"}));
  EXPECT_EQ(RowOf("035720").HighlightTimeStamp, arrival);

  Advance(30s);
  // A later push for the same code renews TimeStamp and the figures, but the highlight still
  // counts from the first arrival.
  PushSPLogic("035720", 4, 5, 6);
  EXPECT_EQ(RowOf("035720").HighlightTimeStamp, arrival);
  EXPECT_EQ(RowOf("035720").TimeStamp, platform::Now());
  EXPECT_EQ(RowOf("035720").Data->Data().FSPData.F, 4);
  EXPECT_EQ(TStockListColumns::HighlightAge(arrival), 30000);
  // Together with the first 30 seconds this makes 60,001 ms, just past the minute, and -1 then
  // means that there is no highlight.
  Advance(30001ms);
  EXPECT_EQ(TStockListColumns::HighlightAge(arrival), -1);
}

TEST_F(SPLogicVSTTest, AReloadKeepsItsRowsEndsHighlightsAndDropsWhatIsGone) {
  for (const char* code : {"000660", "005930", "066570"}) PushSPLogic(code, 10, 20, 30);
  Open();
  PushSPLogic("035720", 1, 2, 3);
  // The nodes are remembered to show that a reload reuses them; new nodes for the same codes would
  // fail the comparison below.
  const PVirtualNode kept = list_->NodeOf("000660");
  const PVirtualNode highlighted = list_->NodeOf("035720");

  TJsonArray next = TJsonArray::array();
  for (const char* code : {"000660", "035720", "999999"})
    next.push_back(views_test::SPLogicJA(code, 10, 20, 30));
  // Replaces the whole collection. The test calls nothing on the list, which has to follow the
  // change by itself.
  ASSERT_TRUE(Data::Items::SPLogicItems().FromJA(next));

  EXPECT_EQ(Codes(), (std::vector<std::string>{"000660", "035720"}));
  EXPECT_EQ(list_->NodeOf("000660"), kept);
  EXPECT_EQ(list_->NodeOf("035720"), highlighted);
  // Its arrival was a moment ago, yet a full load ends the highlight at once.
  EXPECT_EQ(RowOf("035720").HighlightTimeStamp, 0);
  EXPECT_FALSE(list_->Exists("999999"));  // unknown to the master
  EXPECT_FALSE(list_->Exists("005930"));
  EXPECT_EQ(tree_.UpdateCount(), 0);
}

TEST_F(SPLogicVSTTest, TheFilterTextHidesRowsByNameOrCodeAndCountsThem) {
  for (const TestStock& stock : kStocks) PushSPLogic(stock.Code, 1, 1, 1);
  Open();
  struct Case {
    const char* text;
    std::vector<std::string> shown;
  };
  // The expected codes stand in rate order, since filtering does not move rows. "005" finds two
  // codes and "lg" finds a name in upper case. The empty text at the end must bring all five rows
  // back.
  const Case kCases[] = {
      {"전자", {"005930", "066570"}},
      {"005", {"005930", "005380"}},
      {"lg", {"066570"}},
      {"없음", {}},
      {"", {"000660", "035720", "005930", "005380", "066570"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    list_->SetFilterText(c.text);
    EXPECT_EQ(ShownCodes(), c.shown);
    EXPECT_EQ(list_->NormalVisibleCount(), static_cast<int>(c.shown.size()));
    EXPECT_EQ(list_->FilteredCount() + list_->NormalVisibleCount(), 5);
    // Hidden rows remain as nodes, so the root count does not follow the filter.
    EXPECT_EQ(tree_.RootNodeCount(), 5u);
  }
  // Showing filtered rows does not lift the text filter here; it shows the exclusion column.
  list_->Filter("전자");
  list_->ToggleShowFilteredNodes();
  EXPECT_EQ(ShownCodes(), (std::vector<std::string>{"005930", "066570"}));
  EXPECT_TRUE(tree_.Header().Columns()[TSPLogicVST::kExcludeFilterColumn].Options().Contains(
      platform::qt::TVTColumnOption::coVisible));
  list_->ToggleShowFilteredNodes();
  EXPECT_FALSE(tree_.Header().Columns()[TSPLogicVST::kExcludeFilterColumn].Options().Contains(
      platform::qt::TVTColumnOption::coVisible));
}

TEST_F(SPLogicVSTTest, ItsRefreshLeavesAQuietListUnpaintedAndRepaintsAChangedRow) {
  for (const TestStock& stock : kStocks) PushSPLogic(stock.Code, 1, 1, 1);
  Open();
  tree_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree_));
  Advance(5s);  // the load's own change settles
  QCoreApplication::processEvents();
  // Returns how many paints of the viewport fall into the span. It goes in steps of 100 ms, so 500
  // ms takes five, and then lets Qt deliver pending paint events before it reads the counter.
  auto paintsOver = [&](platform::Duration span) {
    const uint64_t before = tree_.ViewportPaintCount();
    for (platform::Duration run{}; run < span; run += 100ms) Advance(100ms);
    QCoreApplication::processEvents();
    return tree_.ViewportPaintCount() - before;
  };
  EXPECT_EQ(paintsOver(40s), 0u);  // a re-sort included

  // Identical figures must not count as a change, or a server repeating itself would keep the list
  // repainting.
  PushSPLogic("005930", 1, 1, 1);  // the same figures again: no change
  EXPECT_EQ(paintsOver(5s), 0u);
  PushSPLogic("005930", 2, 1, 1);  // a pushed update of the row
  // Exactly one paint, so the list repaints once for the change and not on each refresh step.
  EXPECT_EQ(paintsOver(500ms), 1u);
  EXPECT_GT(paintsOver(3s), 0u);  // a changed figure flashes
  // Once the flash has ended, the list must come to rest again.
  EXPECT_EQ(paintsOver(5s), 0u);

  Tick("066570", 9900, 5000);  // a tick changes the row's stock in place
  EXPECT_EQ(paintsOver(500ms), 1u);
}

TEST_F(SPLogicVSTTest, HeaderClicksCycleThroughNoSortAscendingAndDescending) {
  for (const TestStock& stock : kStocks) PushSPLogic(stock.Code, 1, 1, 1);
  Open();
  tree_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree_));
  const std::vector<std::string> designed = Codes();
  ASSERT_EQ(designed, (std::vector<std::string>{"000660", "035720", "005930", "005380", "066570"}));
  QHeaderView* header = tree_.header();
  // Aims at the middle of the header section, away from the borders used for resizing. The
  // position is relative to the viewport, so a scrolled header is allowed for.
  auto clickColumn = [&](int column) {
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, 5));
  };

  // The cycle runs from descending to no sort, to ascending and back to descending. The design
  // starts at descending, which is why the first click ends the sort.
  clickColumn(5);  // sorted by it descending: no sort, order unchanged
  EXPECT_EQ(list_->SortColumn(), platform::qt::NoColumn);
  EXPECT_EQ(Codes(), designed);
  clickColumn(5);
  EXPECT_EQ(list_->SortColumn(), 5);
  EXPECT_EQ(tree_.Header().SortDirection(), TSortDirection::sdAscending);
  EXPECT_EQ(Codes(), (std::vector<std::string>{"066570", "005380", "005930", "035720", "000660"}));
  clickColumn(5);
  EXPECT_EQ(tree_.Header().SortDirection(), TSortDirection::sdDescending);
  EXPECT_EQ(Codes(), designed);
  clickColumn(0);
  EXPECT_EQ(list_->SortColumn(), 0);
  // Ascending by name puts the Latin names LG전자 and SK하이닉스 before the Korean ones.
  EXPECT_EQ(Codes(), (std::vector<std::string>{"066570", "000660", "005930", "035720", "005380"}));
}

TEST_F(SPLogicVSTTest, EnterAndSpaceReportTheFocusedRowAsAManualClick) {
  for (const TestStock& stock : kStocks) PushSPLogic(stock.Code, 1, 1, 1);
  Open();
  tree_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree_));
  std::vector<std::pair<std::string, bool>> clicks;
  list_->SetOnClick(
      [&](const TStockItemPtr& stock, const TSPLogicVST::TSPLogicItemPtr& item, bool isManual) {
        // A failure leaves just this callback; the missing entry in clicks then shows up in the
        // comparisons below.
        ASSERT_TRUE(stock && item);
        clicks.emplace_back(item->Data().FStockCode, isManual);
      });
  std::vector<char16_t> forwarded;
  list_->SetOnVSTKeyPress(
      [&](TVSTBase::TBaseVirtualTree*, char16_t& key) { forwarded.push_back(key); });

  // Moving the focus from code reports a click too, with false for manual.
  tree_.SetFocusedNode(list_->NodeOf("005930"));
  ASSERT_EQ(clicks, (std::vector<std::pair<std::string, bool>>{{"005930", false}}));
  // Each key event carries its character as text, and the key press callback receives it: 13 for
  // Return and 32 for Space.
  for (auto [key, text] : {std::pair{Qt::Key_Return, "\r"}, std::pair{Qt::Key_Space, " "}}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&tree_, &press);
  }
  EXPECT_EQ(forwarded, (std::vector<char16_t>{13, 32}));
  // The first entry is from the change of focus; each key then adds one manual click on the same
  // row.
  EXPECT_EQ(clicks, (std::vector<std::pair<std::string, bool>>{
                        {"005930", false}, {"005930", true}, {"005930", true}}));
  EXPECT_EQ(tree_.FocusedNode(), list_->NodeOf("005930"));

  clicks.clear();
  const platform::TRect cell = tree_.GetDisplayRect(list_->NodeOf("005380"), 0);
  QTest::mouseClick(tree_.viewport(), Qt::LeftButton, {}, QPoint(cell.Left + 5, cell.Top + 5));
  // One mouse click on a row without focus gives three reports: two that are not manual and then
  // the manual one. Code that acts on each report has to expect this.
  EXPECT_EQ(clicks, (std::vector<std::pair<std::string, bool>>{
                        {"005380", false}, {"005380", false}, {"005380", true}}));
  EXPECT_EQ(list_->FocusedItem()->Data().FStockCode, "005380");
}

TEST_F(SPLogicVSTTest, ClearDataEmptiesTheListAndTheNextLoadFillsItWithoutHighlight) {
  for (const char* code : {"000660", "005930"}) PushSPLogic(code, 1, 1, 1);
  Open();
  PushSPLogic("035720", 1, 2, 3);
  auto& manager = platform::TMessageManager::DefaultManager();
  // Empties the list but not the collection, which is why the loaded message below can bring all
  // three rows back.
  manager.SendMessage(nullptr, TMsgClearData());
  EXPECT_EQ(list_->NodeCount(), 0u);
  EXPECT_FALSE(list_->Exists("035720"));

  manager.SendMessage(nullptr, Data::Items::TMsgSPLogicItemsLoaded());
  EXPECT_EQ(Codes(), (std::vector<std::string>{"000660", "035720", "005930"}));
  // This includes 035720, which was highlighted when it was pushed: a load starts every row
  // without a mark.
  for (PVirtualNode node = tree_.GetFirst(); node; node = tree_.GetNext(node))
    EXPECT_EQ(list_->Row(node)->HighlightTimeStamp, 0);
}

TEST_F(SPLogicVSTTest, MessagesForNothingChangeNothingAndAStockLeavingTheMasterTakesItsRow) {
  for (const char* code : {"000660", "005930"}) PushSPLogic(code, 1, 1, 1);
  Open();
  auto& manager = platform::TMessageManager::DefaultManager();
  // The item is null although the code has a row; the message must neither remove nor break that
  // row.
  manager.SendMessage(
      nullptr, Data::Items::TMsgSPLogicItemChange("000660", TItemChangeType::icAdd, nullptr));
  PushSPLogic("123456", 1, 1, 1);  // a code the master does not know
  RemoveSPLogic("066570");         // no row
  // An update of a stock without a capture must not create a row for it.
  manager.SendMessage(nullptr,
                      TMsgStockItemChange(TItemChangeType::icUpdate, StockItems().Find("035720")));
  manager.SendMessage(nullptr, TMsgStockItemChange(TItemChangeType::icRemove, nullptr));
  EXPECT_EQ(Codes(), (std::vector<std::string>{"000660", "005930"}));

  // The capture of 005930 is still in its collection; the row goes because its stock has left the
  // master.
  StockItems().Remove("005930");
  EXPECT_EQ(Codes(), (std::vector<std::string>{"000660"}));
  EXPECT_FALSE(list_->Exists("005930"));
  // The other way to lose a row: here the capture is removed and the stock stays.
  RemoveSPLogic("000660");
  EXPECT_EQ(list_->NodeCount(), 0u);
}

TEST_F(SPLogicVSTTest, CellTextsOfTheFamilyColumns) {
  StockItems().FromJA(TJsonArray::array({views_test::StockJA({.Code = "005930",
                                                              .Name = "삼성전자",
                                                              .Open = 10000,
                                                              .High = 10500,
                                                              .Low = 9900,
                                                              .Close = 10200,
                                                              .Volume = 1234567,
                                                              .F = 1234,
                                                              .K = -56,
                                                              .M = 0,
                                                              .W52High = 12000})}));
  // The capture's figures -5, 7 and 3 differ from the stock's 1234, -56 and 0, so each text shows
  // which source it was read from.
  PushSPLogic("005930", -5, 7, 3, 0b110);  // two logics picked it
  Open();
  const PVirtualNode node = list_->NodeOf("005930");
  ASSERT_NE(node, nullptr);
  const auto filters = Logic::Types::TFilterTypes::FromBits(0b110);
  const TStockItemPtr stock = StockItems().Find("005930");
  struct Case {
    int column;
    std::string text;
    std::string staticText;
  };
  // Column 1 is 1,234 - 56 = 1,178, and column 5 is 10,200 against 10,000, so +2.00. Where a mark
  // or a filter text is expected, it comes from the same helper functions, so those cases check
  // the wiring and not the wording.
  const Case kCases[] = {
      {0, "삼성전자", ""},
      {1, "1,178", ""},  // the master's F + K, not the item's
      {2, "", ""},       // zero hidden
      {3, "1,234", ""},
      {4, "-56", ""},
      {5, "+2.00", ""},
      {6, "", ""},
      {7, "10,200", ""},
      {8, "1,234,567", ""},
      {9, "10,000", ""},
      {10, "0.00",
       Data::Types::TCandleValueTypeHelper::ToMark(stock->CompareMA(5))},  // no averages yet
      {16, "10,000", ""},
      {17, "10,500", ""},
      {18, "9,900", ""},
      {19, "10,200", ""},
      {23, "12,000", Data::Types::TCandleValueTypeHelper::ToMark(stock->GetW52Type())},
      {25, "2025-01-01", ""},
      {26, Logic::Types::FilterTypesToText(filters), ""},
      {27, "", ""},
      {30, "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.column);
    EXPECT_EQ(tree_.Text(node, c.column), c.text);
    // The static text is the second text of a cell; of these columns 10 and 23 may have one.
    EXPECT_EQ(tree_.StaticText(node, c.column), c.staticText);
  }
  // The separator proves that two names were joined, so the comparison for column 26 was not
  // between empty texts.
  EXPECT_NE(Logic::Types::FilterTypesToText(filters).find('|'), std::string::npos);
}

TEST_F(SPLogicVSTTest, FlowColumnsSortByTheItemsFiguresWhileShowingTheMasters) {
  StockItems().FromJA(TJsonArray::array(
      {views_test::StockJA({.Code = "005930", .Name = "삼성전자", .F = 100}),
       views_test::StockJA({.Code = "000660", .Name = "SK하이닉스", .F = -100})}));
  // The captures run against the stocks: 005930 has -5 here but 100 in the master, 000660 has 5
  // but -100. The resulting order therefore tells which figure is sorted by.
  PushSPLogic("005930", -5, 0, 0);
  PushSPLogic("000660", 5, 0, 0);
  Open();
  list_->SetSortColumn(3);  // "외국인", descending as designed
  EXPECT_EQ(Codes(), (std::vector<std::string>{"000660", "005930"}));
  // The cell shows the master's 100, although the row was placed by the capture's -5.
  EXPECT_EQ(tree_.Text(list_->NodeOf("005930"), 3), "100");
}

// The font a column's text gets, from the shared columns of the family.
class StockListFontTest : public views_test::ViewsTest {
 protected:
  // The painter needs the image and the canvas needs the painter, so the members are declared in
  // this order as well. Four by four pixels are enough, because the tests read the font and not
  // the image.
  StockListFontTest() : image_(4, 4, QImage::Format_RGB32), painter_(&image_), canvas_(painter_) {
    LoadStocks({{.Code = "005930", .Name = "삼성전자", .Close = 9800},
                {.Code = "035720", .Name = "카카오", .Market = 2, .Close = 13000},
                {.Code = "000660", .Name = "SK하이닉스", .Managed = true}});
    // Each bit stands for a column number, so columns 2 and 3 get bold flows while 1 and 4 do not.
    options_.BoldFlowColumns = (1u << 2) | (1u << 3);
  }
  // A painter has to finish before the image it paints on is destroyed.
  ~StockListFontTest() override { painter_.end(); }

  struct Font {
    platform::TColor color;
    bool bold;
    bool operator==(const Font&) const = default;
  };
  // Runs the shared text painting for one cell and returns the colour and weight it leaves on the
  // canvas. The code must be among the loaded stocks.
  Font Paint(const std::string& code, int column, double itemFlow = 0,
             platform::qt::TVSTTextType type = platform::qt::TVSTTextType::ttNormal,
             platform::TDateTime highlight = 0) {
    const TStockItemPtr stock = StockItems().Find(code);
    Data::Types::TSPData flows;
    // Each figure gets half, so that the sum in column 1 equals itemFlow: 10 becomes F 5 and K 5.
    flows.F = flows.K = flows.M = itemFlow / 2;  // A = F + K
    TStockListRow row;
    // A plain pointer into the stock, which the local smart pointer holds until the painting is
    // done.
    row.StockItem = stock.get();
    row.ItemSPData = &flows;
    row.HighlightTimeStamp = highlight;
    // Resets the font first, or colour and bold from the previous call would show through where
    // PaintText sets nothing.
    canvas_.Font = platform::qt::TFont();
    TStockListColumns::PaintText(&canvas_, row, column, type, options_);
    return {canvas_.Font.Color, canvas_.Font.Style.Contains(platform::qt::TFontStyle::fsBold)};
  }

  QImage image_;
  QPainter painter_;
  platform::qt::TCanvas canvas_;
  TStockListOptions options_;
};

TEST_F(StockListFontTest, ColumnFontsFollowTheFigures) {
  const platform::TColor plain = platform::clWindowText;
  EXPECT_EQ(Paint("005930", 1, -10),
            (Font{platform::clBlack, false}));  // negative flows black, not blue
  // The colour depends on the sign of the figure, the weight on the column: this one is in
  // BoldFlowColumns.
  EXPECT_EQ(Paint("005930", 2, 10), (Font{TVSTBase::kRiseColor, true}));
  EXPECT_EQ(Paint("005930", 3, -10), (Font{platform::clBlack, true}));
  // A zero flow keeps the font as it was reset, in the plain window text colour.
  EXPECT_EQ(Paint("005930", 4, 0), (Font{plain, false}));
  // A close of 9,800 is below 10,000, so the rate is negative and takes the fall colour.
  EXPECT_EQ(Paint("005930", 5), (Font{TVSTBase::kFallColor, true}));
  EXPECT_EQ(Paint("035720", 5), (Font{platform::clWhite, true}));  // at the upper limit
  EXPECT_EQ(Paint("005930", 7), (Font{plain, true}));
  EXPECT_EQ(Paint("005930", 8), (Font{plain, false}));
  EXPECT_EQ(Paint("005930", 0), (Font{TStockListColumns::kKospiColor, true}));
  EXPECT_EQ(Paint("035720", 0), (Font{TStockListColumns::kKosdaqColor, true}));
  // The managed state decides the name's colour here, instead of the market.
  EXPECT_EQ(Paint("000660", 0), (Font{TStockListColumns::kManagedColor, true}));
  EXPECT_EQ(Paint("005930", 10, 0, platform::qt::TVSTTextType::ttStatic),
            (Font{TStockListColumns::kStaticTextColor, false}));

  const platform::TDateTime arrival = platform::Now();
  // After 35 seconds 25 of 60 are left, about 42 %, and the name is still white on the marked
  // cell. One second later it is exactly 40 %, and the market's colour returns.
  Advance(35000ms);
  EXPECT_EQ(Paint("035720", 0, 0, platform::qt::TVSTTextType::ttNormal, arrival),
            (Font{platform::clWhite, true}));
  Advance(1000ms);  // 40 % of the minute left
  EXPECT_EQ(Paint("035720", 0, 0, platform::qt::TVSTTextType::ttNormal, arrival),
            (Font{TStockListColumns::kKosdaqColor, true}));
}

}  // namespace
