/*
 * Sets up the push-notice and point-history trees through one helper that fixes font, heights,
 * options and columns. The helper assigns whole option sets, so each public function adds its
 * extra header options afterwards.
 */
#include "app/views/designs/member_list_designs.h"

#include <initializer_list>

#include "platform/qt/virtual_tree.h"

namespace {

using platform::qt::TAlignment;
using platform::qt::TVTHeaderOption;
using platform::qt::TVTPaintOption;
using platform::qt::TVTSelectionOption;

constexpr int kMemberListRowHeight = 24;
constexpr int kMemberListHeaderHeight = 24;

struct TMemberColumnDesign {
  const char* Caption;
  TAlignment Alignment;
  int Width;
};

void DesignMemberListTree(platform::qt::TVirtualStringTree& tree,
                          std::initializer_list<TMemberColumnDesign> columns) {
  platform::qt::TFont font;
  font.Name = "굴림";
  // A negative font height gives the character height in pixels, here 12, which leaves room inside
  // the 24-pixel rows.
  font.Height = -12;
  tree.SetFont(font);
  tree.SetDefaultNodeHeight(kMemberListRowHeight);
  tree.SetPaintOptions({TVTPaintOption::toHideFocusRect, TVTPaintOption::toShowHorzGridLines,
                        TVTPaintOption::toThemeAware});
  tree.SetSelectionOptions(
      {TVTSelectionOption::toFullRowSelect, TVTSelectionOption::toRightClickSelect});
  platform::qt::TVTHeader& header = tree.Header();
  header.SetFont(font);
  header.SetHeight(kMemberListHeaderHeight);
  header.SetStyle(platform::qt::TVTHeaderStyle::hsFlatButtons);
  // This set has neither owner drawing nor auto-resizing; the two callers each include the one
  // they need.
  header.SetOptions({TVTHeaderOption::hoColumnResize, TVTHeaderOption::hoVisible});
  platform::qt::TVirtualTreeColumns& list = header.Columns();
  list.Clear();
  for (const TMemberColumnDesign& design : columns) {
    platform::qt::TVirtualTreeColumn& column = list.Add();
    column.SetText(design.Caption);
    column.SetAlignment(design.Alignment);
    column.SetWidth(design.Width);
  }
}

}  // namespace

void DesignPushListVST(platform::qt::TVirtualStringTree& tree) {
  DesignMemberListTree(tree, {{"발송", TAlignment::taCenter, 112},
                              {"제목", TAlignment::taLeftJustify, 428},
                              {"시간", TAlignment::taCenter, 100}});
  // The first column starts at 112 and can be narrowed to 96 at most.
  tree.Header().Columns()[0].SetMinWidth(96);
  // Reads the options the helper has just set, so that including the owner-draw flag keeps the
  // header visible and its columns resizable.
  platform::qt::TVTHeaderOptions options = tree.Header().Options();
  tree.Header().SetOptions(options.Include(TVTHeaderOption::hoOwnerDraw));
}

void DesignPointHistoryVST(platform::qt::TVirtualStringTree& tree) {
  DesignMemberListTree(tree, {{"No.", TAlignment::taCenter, 80},
                              {"제목", TAlignment::taLeftJustify, 161},
                              {"요청 포인트", TAlignment::taRightJustify, 100},
                              {"변동 포인트", TAlignment::taRightJustify, 100},
                              {"남은 포인트", TAlignment::taRightJustify, 100},
                              {"작업자", TAlignment::taLeftJustify, 110},
                              {"등록일", TAlignment::taRightJustify, 140}});
  platform::qt::TVTHeaderOptions options = tree.Header().Options();
  tree.Header().SetOptions(options.Include(TVTHeaderOption::hoAutoResize));
  // Auto-resizing needs to know which column absorbs the spare width. Index 1 is the title, so the
  // other six keep their widths when the window grows.
  tree.Header().SetAutoSizeIndex(1);
}
