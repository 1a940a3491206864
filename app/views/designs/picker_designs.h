#pragma once
// The trees of the stock and sector pickers as their windows design them: "종목명", "종목코드",
// "등락률" for stocks; "시장" (hidden), "업종코드", "업종명" for sectors, the name shown before the
// code in the completion list and after it in the picker dialog. Both sort by column 0,
// ascending.

namespace platform::qt {
class TVirtualStringTree;
}

void DesignStockListVST(platform::qt::TVirtualStringTree& tree);
void DesignUpjongListVST(platform::qt::TVirtualStringTree& tree, bool pickerDialog = false);
