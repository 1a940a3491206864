#pragma once
// The trees of the stock and company data lists as the chart and order windows design them:
// captions, widths, hidden columns, the owner-drawn header where the list draws its own, and the
// initial sort (column 0, ascending).

namespace platform::qt {
class TVirtualStringTree;
}

// "년도/분기" and four results; the order window's copy has shorter captions.
void DesignCorpPerfSPVST(platform::qt::TVirtualStringTree& tree, bool orderWindow = false);
// "날짜" and four investor flows.
void DesignStockDailySPVST(platform::qt::TVirtualStringTree& tree);
// "날짜", sixteen investor flows (1, 14, 15 and 16 hidden), close, change rate, volume; the
// framework's header.
void DesignSPDetailVST(platform::qt::TVirtualStringTree& tree);
// "직위", "성명", "주식수", "경력" (the career column fits its texts).
void DesignExecutivesVST(platform::qt::TVirtualStringTree& tree);
// Seven columns, 2, 3, 5 and 6 hidden.
void DesignMajorStockHolderVST(platform::qt::TVirtualStringTree& tree);
// "날짜", four investor flows ("외국계" hidden) and the traded value.
void DesignDailyJisuSPVST(platform::qt::TVirtualStringTree& tree);
// "날짜", four market money columns, the index and the hidden change rate, shown as 날짜, 지수,
// 등락률, 고객예탁금, 미수금, 신용잔고, 선물예수금; no sort column.
void DesignStockIndexDataVST(platform::qt::TVirtualStringTree& tree);
// "시장", index, change, rate, the day's candle and three investor flows; the list draws its
// own grey header.
void DesignIndexSummaryVST(platform::qt::TVirtualStringTree& tree);
