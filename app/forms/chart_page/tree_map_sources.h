#pragma once
// Where the market board's tiles take their items: the screening picks, the change-rate and
// volume ranks, the largest companies of each market and the theme groups, each walked in its
// own order and cut after MaxCount stocks the master list knows. Also the eight tiles of each
// board. Reads the process-wide collections; UI thread.

#include <string>
#include <vector>

#include "app/forms/chart_page/tree_map_data.h"

enum class TTreeMapChartsType { tmTypeA, tmTypeB };

namespace ChartPage {

// "A" or "B".
std::string TreeMapChartsTypeText(TTreeMapChartsType type);

// The tile keys, which are also the tiles' titles.
inline constexpr char kSPLogicTitle[] = "수급포착";
inline constexpr char kVPLogicTitle[] = "차트포착";
inline constexpr char kCRRankTitle[] = "상승률 상위";
inline constexpr char kVolRankTitle[] = "거래량 상위";
inline constexpr char kKospiMarketCapTitle[] = "코스피 시가총액 상위";
inline constexpr char kKosdaqMarketCapTitle[] = "코스닥 시가총액 상위";

inline constexpr int kTileMaxCount = 14;
inline constexpr int kThemeTileMaxCount = 7;
inline constexpr int kPopupMaxCount = 30;
inline constexpr int kThemePopupMaxCount = 14;

// Investor-flow picks: change rate descending, then the lower code.
void AddSPLogicItems(TTreeMapChartData& data, int maxCount);
// Chart-pattern picks: change rate descending, smaller market cap first, then the lower code.
void AddVPLogicItems(TTreeMapChartData& data, int maxCount);
// Change-rate rank: as the chart-pattern picks.
void AddCRRankItems(TTreeMapChartData& data, int maxCount);
// Volume rank: volume descending, smaller market cap first, then the lower code.
void AddVolRankItems(TTreeMapChartData& data, int maxCount);
// The market's largest companies by market cap, then the lower code; sizes are basis points of
// the total of the added companies. key is the tile's title.
void AddMarketCapItems(TTreeMapChartData& data, bool kosdaq, const std::string& key, int maxCount);
// The group's themes by change rate descending, then id ascending (letter case ignored).
void AddThemeItems(TTreeMapChartData& data, const std::string& themesId, int maxCount);

// The eight tiles in grid order, with their callbacks; theme tiles are titled with their
// group's name.
std::vector<TTreeMapChartParams> BoardTiles(TTreeMapChartsType type);
// The market-cap tile of the composite-index window.
TTreeMapChartParams MarketCapTile(bool kosdaq);

}  // namespace ChartPage
