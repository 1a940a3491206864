#pragma once
// The trees of the stock-list windows as their windows design them: columns (captions, widths,
// visibility, display order, alignment), heights, font, options and the initial sort. Called by
// the windows when they build their trees, and by the tests.

namespace platform::qt {
class TVirtualStringTree;
}

// What every tree of the family shares: rows and header 24 pixels high, "굴림" 12 pixels, a flat
// header that resizes, drags and shows sort glyphs, full-row selection, hints as tooltips, static
// texts shown.
void DesignStockListTree(platform::qt::TVirtualStringTree& tree);

// The supply/demand capture list "SPLogicVST": the family's 36 columns, 0 and 2-8 shown in that
// order (0 fixed at the left), sorted by "등락률" descending.
void DesignSPLogicVST(platform::qt::TVirtualStringTree& tree);

// The family's first count columns (at most 36) as DesignSPLogicVST designs them, on the shared
// tree design, with the same shown columns and sort.
void DesignStockListColumns(platform::qt::TVirtualStringTree& tree, int count);
