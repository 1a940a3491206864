#pragma once
// The trees of the keyword stock search window: the found stocks, with the family's columns and
// the finance and score figures (38 columns, 0 and 2-8 shown, sorted by "등락률" descending), and
// the search history ("시간" and "사용자ID" hidden, no sort column).

namespace platform::qt {
class TVirtualStringTree;
}

void DesignSearchStockVST(platform::qt::TVirtualStringTree& tree);
void DesignSearchKeywordHistoryVST(platform::qt::TVirtualStringTree& tree);
