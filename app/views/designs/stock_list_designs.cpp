/*
 * Supplies the look and the column set that other stock trees build on. DesignStockListTree sets
 * font, heights and options and leaves the columns alone; DesignStockListColumns calls it, then
 * rebuilds the columns from the table here and the captions of TStockListColumns; DesignSPLogicVST
 * is the same with the full count. Callers that rename or add columns must do so after these
 * calls, because the column list is cleared on the way.
 */
#include "app/views/designs/stock_list_designs.h"

#include <array>

#include "app/views/stock_list_columns.h"
#include "platform/qt/virtual_tree.h"

namespace {

using platform::qt::TAlignment;
using platform::qt::TVTColumnOption;
using platform::qt::TVTHeaderOption;
using platform::qt::TVTPaintOption;
using platform::qt::TVTSelectionOption;
using platform::qt::TVTStringOption;

constexpr int kRowHeight = 24;
constexpr int kHeaderHeight = 24;

// Captions are not kept here but come from TStockListColumns::Caption under the same index, so the
// table and the captions must keep one order.
struct TColumnDesign {
  int Width;
  TAlignment Alignment;
};

constexpr TAlignment L = TAlignment::taLeftJustify;
constexpr TAlignment R = TAlignment::taRightJustify;
constexpr TAlignment C = TAlignment::taCenter;

// Columns 0-35 of the family, by index.
constexpr std::array<TColumnDesign, TStockListColumns::kColumnCount> kStockListColumns = {{
    {110, L}, {70, R},  {64, R},  {70, R},  {70, R},  {64, R}, {60, C}, {70, R}, {90, R},  // 0-8
    {70, R},  {64, R},  {64, R},  {64, R},  {64, R},  {64, R}, {64, R},                    // 9-15
    {64, R},  {64, R},  {64, R},  {64, R},  {130, L}, {60, R},                             // 16-21
    {80, R},  {80, R},  {80, L},  {80, L},                                                 // 22-25
    {120, L}, {120, L}, {120, L}, {120, L}, {90, C},                                       // 26-30
    {64, R},  {80, L},  {64, R},  {64, R},  {64, R},                                       // 31-35
}};

}  // namespace

void DesignStockListTree(platform::qt::TVirtualStringTree& tree) {
  platform::qt::TFont font;
  font.Name = "굴림";
  // By the Windows font convention a negative height is the character height in pixels, and a
  // positive one the height of the whole text cell.
  font.Height = -12;
  tree.SetFont(font);
  tree.SetDefaultNodeHeight(kRowHeight);
  tree.SetShowHint(true);
  tree.SetHintMode(platform::qt::TVTHintMode::hmTooltip);
  // The option sets are handed over whole, so an option not listed is off afterwards; a caller
  // that wants one more has to add it after this call.
  tree.SetPaintOptions({TVTPaintOption::toHideFocusRect, TVTPaintOption::toShowDropmark,
                        TVTPaintOption::toThemeAware, TVTPaintOption::toUseBlendedImages});
  tree.SetSelectionOptions(
      {TVTSelectionOption::toFullRowSelect, TVTSelectionOption::toRightClickSelect});
  tree.SetStringOptions({TVTStringOption::toSaveCaptions, TVTStringOption::toShowStaticText,
                         TVTStringOption::toAutoAcceptEditChange});
  platform::qt::TVTHeader& header = tree.Header();
  header.SetFont(font);
  header.SetHeight(kHeaderHeight);
  header.SetStyle(platform::qt::TVTHeaderStyle::hsFlatButtons);
  header.SetOptions({TVTHeaderOption::hoColumnResize, TVTHeaderOption::hoDrag,
                     TVTHeaderOption::hoShowSortGlyphs, TVTHeaderOption::hoVisible});
}

void DesignSPLogicVST(platform::qt::TVirtualStringTree& tree) {
  DesignStockListColumns(tree, TStockListColumns::kColumnCount);
}

void DesignStockListColumns(platform::qt::TVirtualStringTree& tree, int count) {
  DesignStockListTree(tree);
  platform::qt::TVirtualTreeColumns& columns = tree.Header().Columns();
  // Without this a second call would append another set behind the first.
  columns.Clear();
  // The table ends at index 35, so a count of 40 is cut to 36 to keep the lookups inside it.
  if (count > TStockListColumns::kColumnCount) count = TStockListColumns::kColumnCount;
  for (int index = 0; index < count; ++index) {
    platform::qt::TVirtualTreeColumn& column = columns.Add();
    column.SetText(TStockListColumns::Caption(index));
    column.SetWidth(kStockListColumns[static_cast<size_t>(index)].Width);
    column.SetAlignment(kStockListColumns[static_cast<size_t>(index)].Alignment);
    platform::qt::TVTColumnOptions options = column.Options();
    // Column 1 is hidden between shown neighbours, and the columns from 9 on exist but stay
    // hidden.
    const bool shown = index == 0 || (index >= 2 && index <= 8);
    options.Set(TVTColumnOption::coVisible, shown);
    // Fixed keeps column 0 in place while the others scroll sideways; without coDraggable the user
    // cannot drag it away by its header.
    if (index == 0) options.Exclude(TVTColumnOption::coDraggable).Include(TVTColumnOption::coFixed);
    column.SetOptions(options);
  }
  // The sort column is given by index, so it is set once the columns exist.
  tree.Header().SetSortColumn(5);
  tree.Header().SetSortDirection(platform::qt::TSortDirection::sdDescending);
}
