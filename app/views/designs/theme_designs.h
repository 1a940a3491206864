#pragma once
// The tree of the theme window: the family's columns 0-30 and "유보율", "부채율" (33 columns, 0
// and 2-8 shown), sorted by "등락률" descending, with the theme line spanning its row.

namespace platform::qt {
class TVirtualStringTree;
}

void DesignStockThemeVST(platform::qt::TVirtualStringTree& tree);
