#pragma once
// The designed trees of the screening and ranking windows (the objectName is the tree's name):
// columns with captions, widths and alignment, the visible set and its display order, fixed
// columns and the initial sort. Each also gets the family's look (DesignStockListTree).

#include "app/foundation/data/data_types.h"

namespace platform::qt {
class TVirtualStringTree;
}
namespace Shared::Data::Items {
enum class TTopMarketCapType;
}

// "TopSPFKVST", "TopSPFVST", "TopSPKVST": the family's 36 columns, 0, 1 and 3-8 shown, sorted by
// "등락률" descending (the list sorts by its type's figure).
void DesignTopSPVST(platform::qt::TVirtualStringTree& tree, Data::Types::TTopSPType topSPType);
// "VPLogicVST": columns 0-32 ("외국인+기관", the logic texts, reserve and debt ratios), 0, 5-8
// and then 2-4 shown, sorted by "등락률" descending.
void DesignVPLogicVST(platform::qt::TVirtualStringTree& tree);
// "CRLogicVST" and "VolLogicVST": as the chart capture tree with the three scores (33-35).
void DesignCRLogicVST(platform::qt::TVirtualStringTree& tree);
void DesignVolLogicVST(platform::qt::TVirtualStringTree& tree);
// "StockSocreTotalVST", "StockSocreChartVST", "StockSocreSPVST" and "StockScoreChangeVST":
// columns 0-36 (37 "상승" in the sharp-rise tree), the score columns fixed beside the name,
// 33-35 hidden, sorted by the score (the rise in the sharp-rise tree) descending.
void DesignStockScoreVST(platform::qt::TVirtualStringTree& tree,
                         Data::Types::TStockScoreType stockScoreType);
// "PFVST" and "PFTAVST": columns 0-33 ("검출로직"), 0-8 shown, sorted by "등락률" descending.
void DesignPerfGoldLogicVST(platform::qt::TVirtualStringTree& tree);
void DesignPFTurnAroundLogicVST(platform::qt::TVirtualStringTree& tree);
// The top market-cap tabs "TopMarketCapAllVST", "TopMarketCapKospiVST", "TopMarketCapKosdaqVST":
// columns 0-34 (market cap, rank), the rank fixed at the left, sorted by "등락률" descending.
void DesignTopMarketCapVST(platform::qt::TVirtualStringTree& tree,
                           Shared::Data::Items::TTopMarketCapType topMarketCapType);
// A new-high tab ("HPriceVST"): 38 columns (scores, 260-week high and date), 0-8 shown, sorted by
// "등락률" descending; a two-level tree.
void DesignHPriceVST(platform::qt::TVirtualStringTree& tree);
// "TotalPickUpVST": columns 0-8 ("외+기") and "수급", "차트", "실적", "점수" centred; column 1
// hidden; no sort column.
void DesignTotalPickUpVST(platform::qt::TVirtualStringTree& tree);
// "RealtimeVIVST": columns 0-8 and the six VI columns; 1, 5, 6, 7 and 14 hidden; no sort column
// (the list sorts by trigger time).
void DesignRealtimeVIVST(platform::qt::TVirtualStringTree& tree);
