/*
 * Builds the column layouts of the company, investor and market data lists. Each public function
 * passes a table of columns to DesignDataListTree, which applies the common stock-list design,
 * replaces its columns and sets the first sort. Column indexes follow the table order, hidden
 * columns included, so reordering a table changes what every index means. Adjustments special to
 * one list come after the helper, which would otherwise overwrite them.
 */
#include "app/views/designs/data_list_designs.h"

#include <initializer_list>

#include "app/views/designs/stock_list_designs.h"
#include "platform/qt/virtual_tree.h"

namespace {

using platform::qt::TAlignment;
using platform::qt::TVTColumnOption;
using platform::qt::TVTHeaderOption;

// Visible and MinWidth have defaults, so a table row may end after the alignment; a row that sets
// a minimum width must also spell out its visibility.
struct TDataColumnDesign {
  const char* Caption;
  int Width;
  TAlignment Alignment;
  bool Visible = true;
  int MinWidth = platform::qt::TVirtualTreeColumn::kDefaultMinWidth;
};

constexpr TAlignment kLeft = TAlignment::taLeftJustify;
constexpr TAlignment kRight = TAlignment::taRightJustify;
constexpr TAlignment kCenter = TAlignment::taCenter;

void DesignDataListTree(platform::qt::TVirtualStringTree& tree,
                        std::initializer_list<TDataColumnDesign> designs, bool ownerDrawHeader) {
  // The common design must run first: it sets up the whole tree, and the lines below then override
  // its owner-draw flag, columns and sort.
  DesignStockListTree(tree);
  platform::qt::TVTHeader& header = tree.Header();
  platform::qt::TVTHeaderOptions options = header.Options();
  options.Set(TVTHeaderOption::hoOwnerDraw, ownerDrawHeader);
  header.SetOptions(options);
  platform::qt::TVirtualTreeColumns& columns = header.Columns();
  // Drops the columns already in the tree; otherwise the new ones would be added after them and
  // their indexes would be shifted.
  columns.Clear();
  for (const TDataColumnDesign& design : designs) {
    platform::qt::TVirtualTreeColumn& column = columns.Add();
    column.SetText(design.Caption);
    // The minimum goes in before the width, so the width is set against the design's own limit.
    column.SetMinWidth(design.MinWidth);
    column.SetWidth(design.Width);
    column.SetAlignment(design.Alignment);
    platform::qt::TVTColumnOptions columnOptions = column.Options();
    columnOptions.Set(TVTColumnOption::coVisible, design.Visible);
    column.SetOptions(columnOptions);
  }
  // Set after the columns are rebuilt, so that index 0 refers to a column of this table.
  header.SetSortColumn(0);
  header.SetSortDirection(platform::qt::TSortDirection::sdAscending);
}

}  // namespace

// Both variants hold the same five columns in the same order, so code that works by index serves
// either. The order window's widths add up to 380, the other's to 450.
void DesignCorpPerfSPVST(platform::qt::TVirtualStringTree& tree, bool orderWindow) {
  if (orderWindow) {
    DesignDataListTree(tree,
                       {{"년도/분기", 80, kCenter},
                        {"영업이익 (억)", 80, kRight},
                        {"증감률", 70, kRight},
                        {"순이익 (억)", 80, kRight},
                        {"영업 이익률", 70, kRight}},
                       true);
    return;
  }
  DesignDataListTree(tree,
                     {{"년도/분기", 80, kCenter},
                      {"영업이익 (억원)", 100, kRight},
                      {"증감률 (%)", 80, kRight},
                      {"순이익 (억원)", 100, kRight},
                      {"영업이익률 (%)", 90, kRight}},
                     true);
}

void DesignStockDailySPVST(platform::qt::TVirtualStringTree& tree) {
  DesignDataListTree(tree,
                     {{"날짜", 60, kCenter},
                      {"외국계", 70, kRight},
                      {"외국인", 70, kRight},
                      {"기관", 70, kRight},
                      {"개인", 70, kRight}},
                     true);
}

void DesignSPDetailVST(platform::qt::TVirtualStringTree& tree) {
  // Lets a 64-wide column be narrowed to 40; the date column has its own limit of 70.
  constexpr int kMin = 40;
  // Hidden columns keep their index: with 1 and 14 to 16 invisible, the close is still column 17,
  // the change rate 18 and the volume 19.
  DesignDataListTree(tree,
                     {{"날짜", 80, kCenter, true, 70},
                      {"외국계", 64, kRight, false, kMin},
                      {"외국인", 64, kRight, true, kMin},
                      {"기관", 64, kRight, true, kMin},
                      {"개인", 64, kRight, true, kMin},
                      {"금융투자", 64, kRight, true, kMin},
                      {"보험", 64, kRight, true, kMin},
                      {"투신", 64, kRight, true, kMin},
                      {"사모펀드", 64, kRight, true, kMin},
                      {"은행", 64, kRight, true, kMin},
                      {"기타금융", 64, kRight, true, kMin},
                      {"연기금", 64, kRight, true, kMin},
                      {"기타", 64, kRight, true, kMin},
                      {"프로그램", 64, kRight, true, kMin},
                      {"", 64, kRight, false, kMin},
                      {"", 64, kRight, false, kMin},
                      {"내외국인", 64, kRight, false, kMin},
                      {"종가", 70, kRight, true, kMin},
                      {"등락률(%)", 70, kRight, true, kMin},
                      {"거래량", 80, kRight, true, kMin}},
                     false);
}

// All four columns are visible, 440 wide in total, with only the share count aligned right.
void DesignExecutivesVST(platform::qt::TVirtualStringTree& tree) {
  DesignDataListTree(tree,
                     {{"직위", 90, kLeft},
                      {"성명", 70, kLeft},
                      {"주식수", 80, kRight},
                      {"경력", 200, kLeft}},
                     true);
}

// Only columns 0, 1 and 4 are visible, 270 wide together; the ordinary-share ratio stays at index
// 4 although two hidden columns precede it.
void DesignMajorStockHolderVST(platform::qt::TVirtualStringTree& tree) {
  DesignDataListTree(tree,
                     {{"주요주주", 120, kLeft},
                      {"관계", 70, kLeft},
                      {"주주구분", 70, kLeft, false},
                      {"보통주식수", 90, kRight, false},
                      {"보통주비율", 80, kRight},
                      {"우선주식수", 90, kRight, false},
                      {"우선주비율", 80, kRight, false}},
                     true);
}

// Column 1 is hidden, so the visible flows are 2 to 4 and the traded value is 5.
void DesignDailyJisuSPVST(platform::qt::TVirtualStringTree& tree) {
  DesignDataListTree(tree,
                     {{"날짜", 70, kCenter},
                      {"외국계", 70, kRight, false},
                      {"외국인", 80, kRight},
                      {"기관", 80, kRight},
                      {"개인", 80, kRight},
                      {"거래대금", 70, kRight}},
                     true);
}

void DesignStockIndexDataVST(platform::qt::TVirtualStringTree& tree) {
  DesignDataListTree(tree,
                     {{"날짜", 70, kCenter},
                      {"고객\n예탁금", 70, kRight},
                      {"미수금", 60, kRight},
                      {"신용잔고", 70, kRight},
                      {"선물\n예수금", 70, kRight},
                      {"지수", 70, kRight},
                      {"등락률", 60, kRight, false}},
                     true);
  // Shown as 날짜, 지수, 등락률, then the money columns.
  platform::qt::TVirtualTreeColumns& columns = tree.Header().Columns();
  // Each entry is a column index and its place in the array is the display position. Filling from
  // the left keeps finished places intact: moving 5 to position 1 gives 0 5 1 2 3 4 6, moving 6 to
  // position 2 gives 0 5 6 1 2 3 4, and the remaining moves change nothing. The indexes themselves
  // stay as in the table.
  constexpr int kShownColumns[] = {0, 5, 6, 1, 2, 3, 4};
  for (int position = 0; position < 7; ++position)
    columns[kShownColumns[position]].SetPosition(position);
  // Replaces the helper's sort on column 0, so it has to follow the call.
  tree.Header().SetSortColumn(platform::qt::NoColumn);
}

// All eight columns are visible and shown in table order, 520 wide in total.
void DesignIndexSummaryVST(platform::qt::TVirtualStringTree& tree) {
  DesignDataListTree(tree,
                     {{"시장", 100, kLeft},
                      {"현재가", 70, kRight},
                      {"등락", 60, kRight},
                      {"등락률", 60, kRight},
                      {"일봉", 50, kCenter},
                      {"외국인", 60, kRight},
                      {"기관", 60, kRight},
                      {"개인", 60, kRight}},
                     true);
}
