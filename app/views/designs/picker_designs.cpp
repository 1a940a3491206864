/*
 * Lays out the stock and sector picker lists over the common stock-list design. A shared helper
 * replaces the columns from a small table and sets the sort; the sector list may then be reordered
 * for display.
 */
#include "app/views/designs/picker_designs.h"

#include <initializer_list>

#include "app/views/designs/stock_list_designs.h"
#include "platform/qt/virtual_tree.h"

namespace {

using platform::qt::TAlignment;
using platform::qt::TVTColumnOption;

struct TPickerColumnDesign {
  const char* Caption;
  int Width;
  TAlignment Alignment;
  bool Visible = true;
};

void DesignPickerTree(platform::qt::TVirtualStringTree& tree,
                      std::initializer_list<TPickerColumnDesign> designs) {
  // Applied first because it sets up the whole tree; its columns are then cleared and replaced.
  DesignStockListTree(tree);
  platform::qt::TVirtualTreeColumns& columns = tree.Header().Columns();
  columns.Clear();
  for (const TPickerColumnDesign& design : designs) {
    platform::qt::TVirtualTreeColumn& column = columns.Add();
    column.SetText(design.Caption);
    column.SetWidth(design.Width);
    column.SetAlignment(design.Alignment);
    platform::qt::TVTColumnOptions options = column.Options();
    options.Set(TVTColumnOption::coVisible, design.Visible);
    column.SetOptions(options);
  }
  tree.Header().SetSortColumn(0);
  tree.Header().SetSortDirection(platform::qt::TSortDirection::sdAscending);
}

}  // namespace

void DesignStockListVST(platform::qt::TVirtualStringTree& tree) {
  DesignPickerTree(tree, {{"종목명", 120, TAlignment::taLeftJustify},
                          {"종목코드", 70, TAlignment::taCenter},
                          {"등락률", 70, TAlignment::taRightJustify}});
}

// Moving column 2 to position 1 gives the display order 0, 2, 1, and with column 0 hidden the name
// precedes the code. The indexes do not change, so both variants can be read by the same column
// numbers.
void DesignUpjongListVST(platform::qt::TVirtualStringTree& tree, bool pickerDialog) {
  DesignPickerTree(tree, {{"시장", 60, TAlignment::taCenter, false},
                          {"업종코드", 70, TAlignment::taCenter},
                          {"업종명", 140, TAlignment::taLeftJustify}});
  // Display order: the completion list shows the name first.
  if (!pickerDialog) tree.Header().Columns()[2].SetPosition(1);
}
