/*
 * Fills a tree map's data from the process-wide collections and builds the tiles that carry these
 * fillers as callbacks. A tile stores its filler and its limit, and the stock and market-cap lists
 * are walked only when the callback runs, so a load sees them as they are then. A stock filler
 * drops entries without a known stock, copies the sort keys, sorts, cuts to maxCount and hands the
 * rest to TTreeMapChartData under the key of its tile. Themes take the same path under their
 * group's id.
 */
#include "app/forms/chart_page/tree_map_sources.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/foundation/data/logic_items.h"
#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/stock_item.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/stock_themes.h"
#include "platform/text.h"

namespace ChartPage {

namespace {

// The whole of a market-cap tile: a company holding a quarter of the total gets the size 2500.
constexpr double kBasisPoints = 10000;

// A stock of a tile with what its order compares, read once.
struct TTileStock {
  std::shared_ptr<TStockItem> Stock;
  // The keys are copies because a value that changed in the middle of a sort would break the
  // strict order std::stable_sort requires.
  double ChangeRate = 0;
  uint64_t Volume = 0;
  uint64_t MarketCap = 0;
  int CodeValue = 0;
};

// Gives null both for a code that is not found and for a placeholder, so callers need a single
// test.
std::shared_ptr<TStockItem> KnownStock(const std::string& code) {
  std::shared_ptr<TStockItem> stock = StockItems().Find(code);
  if (!stock || stock->IsPlaceholder()) return nullptr;
  return stock;
}

// Keeps the order of the list, which the later stable sort preserves for entries that compare
// equal. A code listed twice is kept twice.
template <class Items>
std::vector<TTileStock> KnownStocksOf(const Items& items) {
  std::vector<TTileStock> stocks;
  for (const auto& item : items.ToArray()) {
    if (!item) continue;
    std::shared_ptr<TStockItem> stock = KnownStock(item->Data().FStockCode);
    if (!stock) continue;
    // One copy supplies both the rate and the volume, so the two come from the same reading.
    const Data::Types::TStockData data = stock->StockData();
    stocks.push_back({stock, data.ChangeRate(), data.Candle().V, stock->MarketCapFull(),
                      stock->StockCodeValue()});
  }
  return stocks;
}

// Rates 5, 3 and 3 with the codes 20, 30 and 10 come out as the codes 20, 10, 30.
bool ByRateThenCode(const TTileStock& a, const TTileStock& b) {
  if (a.ChangeRate != b.ChangeRate) return a.ChangeRate > b.ChangeRate;
  return a.CodeValue < b.CodeValue;
}

// On equal rates the larger company sorts later, so it is the first of the two to fall to the cut.
bool ByRateThenSmallerCapThenCode(const TTileStock& a, const TTileStock& b) {
  if (a.ChangeRate != b.ChangeRate) return a.ChangeRate > b.ChangeRate;
  if (a.MarketCap != b.MarketCap) return a.MarketCap < b.MarketCap;
  return a.CodeValue < b.CodeValue;
}

// The change rate plays no part here: a volume of 900 precedes 500 whatever the two rates are.
bool ByVolumeThenSmallerCapThenCode(const TTileStock& a, const TTileStock& b) {
  if (a.Volume != b.Volume) return a.Volume > b.Volume;
  if (a.MarketCap != b.MarketCap) return a.MarketCap < b.MarketCap;
  return a.CodeValue < b.CodeValue;
}

// Takes the vector by value because it sorts it in place. The sort has to precede the cut, or the
// first entries of the list would be kept instead of the best ones.
template <class Less, class Add>
void AddFirst(std::vector<TTileStock> stocks, Less less, int maxCount, Add add) {
  std::stable_sort(stocks.begin(), stocks.end(), less);
  // A negative maxCount becomes 0 before the cast; cast directly it would turn into a huge size_t
  // and let every stock through.
  const size_t count = std::min(stocks.size(), static_cast<size_t>(std::max(maxCount, 0)));
  for (size_t i = 0; i < count; ++i) add(stocks[i].Stock);
}

TTreeMapChartParams Tile(TTreeMapChartType type, std::string id, std::string title, int maxCount,
                         TTreeMapChartCallback callback) {
  TTreeMapChartParams params;
  params.ChartType = type;
  params.ChartId = std::move(id);
  params.ChartTitle = std::move(title);
  params.ChartGroupType = TTreeMapChartGroupType::gtSingle;
  params.MaxCount = maxCount;
  params.Callback = std::move(callback);
  return params;
}

}  // namespace

std::string TreeMapChartsTypeText(TTreeMapChartsType type) {
  return type == TTreeMapChartsType::tmTypeA ? "A" : "B";
}

void AddSPLogicItems(TTreeMapChartData& data, int maxCount) {
  // The lambda may hold data by reference because AddFirst has finished with it when it returns.
  AddFirst(KnownStocksOf(Data::Items::SPLogicItems()), ByRateThenCode, maxCount,
           [&data](const auto& stock) { data.AddStockData(kSPLogicTitle, stock); });
}

void AddVPLogicItems(TTreeMapChartData& data, int maxCount) {
  AddFirst(KnownStocksOf(Data::Items::VPLogicItems()), ByRateThenSmallerCapThenCode, maxCount,
           [&data](const auto& stock) { data.AddStockData(kVPLogicTitle, stock); });
}

void AddCRRankItems(TTreeMapChartData& data, int maxCount) {
  AddFirst(KnownStocksOf(Data::Items::CRRankLogicItems()), ByRateThenSmallerCapThenCode, maxCount,
           [&data](const auto& stock) { data.AddStockData(kCRRankTitle, stock); });
}

// Goes through AddVolumeData, so the data's minimum and maximum span volumes here instead of
// change rates.
void AddVolRankItems(TTreeMapChartData& data, int maxCount) {
  AddFirst(KnownStocksOf(Data::Items::VolRankLogicItems()), ByVolumeThenSmallerCapThenCode,
           maxCount, [&data](const auto& stock) { data.AddVolumeData(kVolRankTitle, stock); });
}

// Order and size both come from the cap recorded in the market's own list, not from the stock's
// MarketCapFull that the other stock tiles use to break ties.
void AddMarketCapItems(TTreeMapChartData& data, bool kosdaq, const std::string& key, int maxCount) {
  using Shared::Data::Items::TTopMarketCapData;
  auto& items = kosdaq ? Shared::Data::Items::TopMarketCapItemsKosdaq()
                       : Shared::Data::Items::TopMarketCapItemsKospi();
  struct TCapStock {
    std::shared_ptr<TStockItem> Stock;
    uint64_t MarketCap;
    int CodeValue;
  };
  std::vector<TCapStock> stocks;
  for (const auto& item : items.ToArray()) {
    if (!item) continue;
    const TTopMarketCapData& cap = item->Data();
    std::shared_ptr<TStockItem> stock = KnownStock(cap.StockCode);
    if (stock) stocks.push_back({stock, cap.MarketCap, stock->StockCodeValue()});
  }
  std::stable_sort(stocks.begin(), stocks.end(), [](const TCapStock& a, const TCapStock& b) {
    if (a.MarketCap != b.MarketCap) return a.MarketCap > b.MarketCap;
    return a.CodeValue < b.CodeValue;
  });
  // The cut comes before the total, so each share refers to the companies that are shown.
  stocks.resize(std::min(stocks.size(), static_cast<size_t>(std::max(maxCount, 0))));
  // In double: the sum of a few market caps in won may pass 64 bits.
  double total = 0;
  for (const TCapStock& stock : stocks) total += static_cast<double>(stock.MarketCap);
  for (const TCapStock& stock : stocks) {
    // Caps of 2 and 1 give 6666 and 3333: truncation can leave the sum a little under 10000. A
    // total of 0 gives every company the size 0 instead of dividing by zero.
    const uint64_t size =
        total > 0 ? static_cast<uint64_t>(
                        std::trunc(static_cast<double>(stock.MarketCap) / total * kBasisPoints))
                  : 0;
    data.AddMarketCapData(key, stock.Stock, size);
  }
}

void AddThemeItems(TTreeMapChartData& data, const std::string& themesId, int maxCount) {
  const TStockThemesPtr themes = StockThemesCore().Item(themesId);
  // An unknown group leaves the data untouched.
  if (!themes) return;
  std::vector<TStockThemePtr> sorted;
  themes->Iterate([&sorted](const TStockThemePtr& theme) {
    if (theme) sorted.push_back(theme);
  });
  // Each rate is read once, so the value handed over below is the one that decided the order.
  std::vector<std::pair<double, TStockThemePtr>> byRate;
  byRate.reserve(sorted.size());
  for (const TStockThemePtr& theme : sorted) byRate.emplace_back(theme->ChangeRatePercnt(), theme);
  std::stable_sort(byRate.begin(), byRate.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return platform::CompareText(a.second->Id(), b.second->Id()) < 0;
  });
  const size_t count = std::min(byRate.size(), static_cast<size_t>(std::max(maxCount, 0)));
  const std::string groupId = themes->Id();
  for (size_t i = 0; i < count; ++i) {
    const TStockThemePtr& theme = byRate[i].second;
    const std::string id = theme->Id();
    // The size is the separate treemap rate; the plain rate goes in as the value.
    data.AddThemeData(groupId, id, theme->Rank(), theme->ChangeRatePercntForTreemap(),
                      byRate[i].first, TreeMapThemeDisplayName(id));
  }
}

// The type decides only the first two tiles; the remaining six are the same on both boards.
std::vector<TTreeMapChartParams> BoardTiles(TTreeMapChartsType type) {
  using enum TTreeMapChartType;
  std::vector<TTreeMapChartParams> tiles;
  if (type == TTreeMapChartsType::tmTypeA) {
    tiles.push_back(Tile(ctStocks, "spLogic", kSPLogicTitle, kTileMaxCount, AddSPLogicItems));
    tiles.push_back(Tile(ctStocks, "vpLogic", kVPLogicTitle, kTileMaxCount, AddVPLogicItems));
  } else {
    tiles.push_back(MarketCapTile(false));
    tiles.push_back(MarketCapTile(true));
  }
  tiles.push_back(Tile(ctStocks, "crRank", kCRRankTitle, kTileMaxCount, AddCRRankItems));
  tiles.push_back(Tile(ctVolume, "volRank", kVolRankTitle, kTileMaxCount, AddVolRankItems));
  for (const char* themesId : {"theme1", "theme2", "theme3", "theme4"}) {
    const std::string id = themesId;
    // The callback runs after this loop has ended, so it holds its own copy of the id. The title
    // is looked up now and stays as it was when the tiles were built.
    tiles.push_back(
        Tile(ctTheme, id, StockThemesCore().StockThemesName(id), kThemeTileMaxCount,
             [id](TTreeMapChartData& data, int maxCount) { AddThemeItems(data, id, maxCount); }));
  }
  return tiles;
}

TTreeMapChartParams MarketCapTile(bool kosdaq) {
  const std::string title = kosdaq ? kKosdaqMarketCapTitle : kKospiMarketCapTitle;
  return Tile(TTreeMapChartType::ctStocks, kosdaq ? "kosdaqMarketCap" : "kospiMarketCap", title,
              kTileMaxCount, [kosdaq, title](TTreeMapChartData& data, int maxCount) {
                AddMarketCapItems(data, kosdaq, title, maxCount);
              });
}

}  // namespace ChartPage
