/*
 * Builds the theme tree from the first 31 family columns and two hidden ratio columns.
 */
#include "app/views/designs/theme_designs.h"

#include "app/views/designs/stock_list_designs.h"
#include "platform/qt/virtual_tree.h"

void DesignStockThemeVST(platform::qt::TVirtualStringTree& tree) {
  // Stopping at 31 leaves out the family's own 31-35, so the columns added below take indexes 31
  // and 32.
  DesignStockListColumns(tree, 31);
  platform::qt::TVirtualTreeColumns& columns = tree.Header().Columns();
  for (const char* caption : {"유보율", "부채율"}) {
    platform::qt::TVirtualTreeColumn& column = columns.Add();
    column.SetText(caption);
    column.SetWidth(64);
    column.SetAlignment(platform::qt::TAlignment::taRightJustify);
    platform::qt::TVTColumnOptions options = column.Options();
    options.Exclude(platform::qt::TVTColumnOption::coVisible);
    column.SetOptions(options);
  }
  platform::qt::TVTAutoOptions autoOptions = tree.AutoOptions();
  // Lets a cell's text run on over empty cells to its right; the other auto options are kept.
  autoOptions.Include(platform::qt::TVTAutoOption::toAutoSpanColumns);
  tree.SetAutoOptions(autoOptions);
}
