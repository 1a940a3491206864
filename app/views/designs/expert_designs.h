#pragma once
// The tree of the top-picks window: the family's columns (0 and 2-8 shown), 31-35 the finance
// and score figures, then "점수", "상승", "손절가" and "순번"; no sort column, so the rows follow
// their numbers.

namespace platform::qt {
class TVirtualStringTree;
}

void DesignTopPicksVST(platform::qt::TVirtualStringTree& tree);
// The composition window's tree: the same columns without "순번", sorted by "등락률" descending.
void DesignStockCompVST(platform::qt::TVirtualStringTree& tree);
