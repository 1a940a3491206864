/*
 * Builds two column layouts on top of the shared tree designs. The found-stock tree takes the
 * family's columns, renames six, appends two hidden ones and then reorders the whole set; the
 * history tree takes just the shared look and defines five columns of its own. Both start by
 * clearing the columns, so a design can be applied to the same tree again.
 */
#include "app/views/designs/search_designs.h"

#include <array>
#include <cstddef>
#include <initializer_list>

#include "app/views/designs/stock_list_designs.h"
#include "platform/qt/virtual_tree.h"

namespace {

using platform::qt::TAlignment;
using platform::qt::TColumnIndex;
using platform::qt::TVTColumnOption;

// The captions where the search list differs from the family's.
struct TSearchCaption {
  TColumnIndex Column;
  const char* Caption;
};

// Text alone is replaced: width, alignment and visibility stay as the family set them, so these
// six columns remain hidden.
constexpr TSearchCaption kSearchCaptions[] = {
    {1, "외국인+기관"}, {31, "유보율"},   {32, "부채율"},   {33, "종목점수"},
    {34, "차트점수"},   {35, "수급점수"},
};

// Columns by display position.
constexpr std::array<TColumnIndex, 38> kSearchDisplayOrder = {
    0,  5,  6,  7,  8,  26, 29, 28, 27, 30, 9,  2,  3,  4,  33, 34, 35, 1,  22,
    24, 23, 25, 36, 37, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 31, 32,
};

struct THistoryColumn {
  const char* Caption;
  int Width;
  TAlignment Alignment;
  bool Visible;
};

}  // namespace

void DesignSearchStockVST(platform::qt::TVirtualStringTree& tree) {
  DesignSPLogicVST(tree);
  platform::qt::TVirtualTreeColumns& columns = tree.Header().Columns();
  for (const TSearchCaption& caption : kSearchCaptions) columns[caption.Column].SetText(caption.Caption);
  // These become columns 36 and 37, which kSearchDisplayOrder names, so they must exist before the
  // positions are set.
  for (const char* caption : {"260주신고가", "260주신고일"}) {
    platform::qt::TVirtualTreeColumn& column = columns.Add();
    column.SetText(caption);
    column.SetWidth(80);
    column.SetAlignment(TAlignment::taRightJustify);
    platform::qt::TVTColumnOptions options = column.Options();
    options.Exclude(TVTColumnOption::coVisible);
    column.SetOptions(options);
  }
  // Going from the left matters, because a move shifts the columns in between. Column 5 moving to
  // place 1 pushes columns 1-4 to places 2-5 and leaves column 0 alone.
  for (std::size_t position = 0; position < kSearchDisplayOrder.size(); ++position)
    columns[kSearchDisplayOrder[position]].SetPosition(static_cast<int>(position));
}

void DesignSearchKeywordHistoryVST(platform::qt::TVirtualStringTree& tree) {
  DesignStockListTree(tree);
  platform::qt::TVirtualTreeColumns& columns = tree.Header().Columns();
  // The shared design does not touch the columns, so earlier ones have to be dropped here.
  columns.Clear();
  for (const THistoryColumn& design : std::initializer_list<THistoryColumn>{
           {"시간", 64, TAlignment::taCenter, false},
           {"키워드", 120, TAlignment::taLeftJustify, true},
           {"종목수", 56, TAlignment::taRightJustify, true},
           {"사용자ID", 80, TAlignment::taLeftJustify, false},
           {"상위 평균", 70, TAlignment::taRightJustify, true}}) {
    platform::qt::TVirtualTreeColumn& column = columns.Add();
    column.SetText(design.Caption);
    column.SetWidth(design.Width);
    column.SetAlignment(design.Alignment);
    platform::qt::TVTColumnOptions options = column.Options();
    options.Set(TVTColumnOption::coVisible, design.Visible);
    column.SetOptions(options);
  }
  // Display order: time, keyword, top average, results, user.
  columns[4].SetPosition(2);
  tree.Header().SetSortColumn(platform::qt::NoColumn);
}
