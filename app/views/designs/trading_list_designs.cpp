/*
 * Lays out the order-book tree from a single table: look and options first, then the columns in
 * index order, then their places on screen. A column keeps its index when it moves, so code that
 * addresses cells by index does not depend on the display order.
 */
#include "app/views/designs/trading_list_designs.h"

#include <array>

#include "platform/qt/virtual_tree.h"

namespace {

using platform::qt::TAlignment;
using platform::qt::TVTHeaderOption;
using platform::qt::TVTPaintOption;
using platform::qt::TVTSelectionOption;

constexpr int kTradingRowHeight = 24;
constexpr int kTradingHeaderHeight = 22;

// The Position values must form a permutation of 0-7; a duplicate would make two columns compete
// for one place and leave another place without an entry.
struct THogaColumnDesign {
  const char* Caption;
  int Width;
  int Position;
  TAlignment Alignment;
};

// By index; Position is the place from the left.
constexpr std::array<THogaColumnDesign, 8> kHogaColumns = {{
    {"매도 잔량 증감", 58, 1, TAlignment::taRightJustify},
    {"매도잔량", 80, 2, TAlignment::taRightJustify},
    {"호가", 80, 3, TAlignment::taRightJustify},
    {"매수잔량", 80, 5, TAlignment::taRightJustify},
    {"매수 잔량 증감", 58, 6, TAlignment::taRightJustify},
    {"등락률", 52, 4, TAlignment::taRightJustify},
    {"매도 미체결", 56, 0, TAlignment::taCenter},
    {"매수 미체결", 56, 7, TAlignment::taCenter},
}};

}  // namespace

void DesignHogaVST(platform::qt::TVirtualStringTree& tree) {
  platform::qt::TFont font;
  font.Name = "굴림체";
  font.Height = -12;
  tree.SetFont(font);
  tree.SetDefaultNodeHeight(kTradingRowHeight);
  tree.SetPaintOptions({TVTPaintOption::toHideFocusRect, TVTPaintOption::toThemeAware});
  tree.SetSelectionOptions({TVTSelectionOption::toDisableDrawSelection});
  platform::qt::TVTHeader& header = tree.Header();
  header.SetFont(font);
  header.SetHeight(kTradingHeaderHeight);
  header.SetStyle(platform::qt::TVTHeaderStyle::hsFlatButtons);
  // With nothing but hoVisible set, the user can neither resize nor drag the columns.
  header.SetOptions({TVTHeaderOption::hoVisible});
  platform::qt::TVirtualTreeColumns& columns = header.Columns();
  columns.Clear();
  for (const THogaColumnDesign& design : kHogaColumns) {
    platform::qt::TVirtualTreeColumn& column = columns.Add();
    column.SetText(design.Caption);
    column.SetWidth(design.Width);
    column.SetAlignment(design.Alignment);
  }
  // Placed from the left, so that each move leaves the places already set alone.
  for (int position = 0; position < static_cast<int>(kHogaColumns.size()); ++position) {
    // Finds the entry meant for this place: place 4 matches index 5, which puts "등락률" between "호가"
    // and "매수잔량".
    for (size_t index = 0; index < kHogaColumns.size(); ++index) {
      if (kHogaColumns[index].Position == position)
        columns[static_cast<int>(index)].SetPosition(position);
    }
  }
}
