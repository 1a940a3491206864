/*
 * Derives the expert lists from the SPLogic tree by renaming five of its columns and appending
 * right-aligned ones. The sort is set last, replacing whatever the base design chose.
 */
#include "app/views/designs/expert_designs.h"

#include <initializer_list>

#include "app/views/designs/stock_list_designs.h"
#include "platform/qt/virtual_tree.h"

namespace {

// The family's columns with the finance and score captions, then the expert columns.
void DesignExpertTree(platform::qt::TVirtualStringTree& tree,
                      std::initializer_list<const char*> extraCaptions) {
  DesignSPLogicVST(tree);
  platform::qt::TVirtualTreeColumns& columns = tree.Header().Columns();
  const char* const kScoreCaptions[] = {"유보율", "부채율", "종합점수", "차트점수", "수급점수"};
  // Renames columns 31 to 35 in place, so the base design must already have created at least 36
  // columns.
  for (int index = 0; index < 5; ++index) columns[31 + index].SetText(kScoreCaptions[index]);
  for (const char* caption : extraCaptions) {
    platform::qt::TVirtualTreeColumn& column = columns.Add();
    column.SetText(caption);
    column.SetWidth(64);
    column.SetAlignment(platform::qt::TAlignment::taRightJustify);
  }
}

}  // namespace

void DesignTopPicksVST(platform::qt::TVirtualStringTree& tree) {
  DesignExpertTree(tree, {"점수", "상승", "손절가", "순번"});
  tree.Header().SetSortColumn(platform::qt::NoColumn);
  tree.Header().SetSortDirection(platform::qt::TSortDirection::sdAscending);
}

void DesignStockCompVST(platform::qt::TVirtualStringTree& tree) {
  DesignExpertTree(tree, {"점수", "상승", "손절가"});
  // Column 5 descending puts the largest change rate at the top.
  tree.Header().SetSortColumn(5);
  tree.Header().SetSortDirection(platform::qt::TSortDirection::sdDescending);
}
