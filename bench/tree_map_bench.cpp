// The market board's refresh, run every two seconds: the eight tiles filled from their lists,
// built into trees and written as loadData scripts, and the enlarged 30-stock popup. The browser
// is not part of it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/forms/chart_page/tree_map_data.h"
#include "app/forms/chart_page/tree_map_sources.h"
#include "app/foundation/data/logic_items.h"
#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/stock_themes.h"
#include "platform/date_time.h"

namespace {

// Shared in-memory lists are filled once with synthetic stocks, and both benchmarks then time only
// the path from those lists to a finished script string. FillLists must run before the timed loop,
// since the script calls receive just a tile's parameters and a reusable data object, not the
// stocks themselves.
constexpr int kStockCount = 400;

// Sets the code alone and leaves the other fields at their defaults. T must name its code field
// FStockCode, which is why the market cap record has its own builder.
template <class T>
T CodeRecord(const std::string& code) {
  T data;
  data.FStockCode = code;
  return data;
}

Shared::Data::Items::TTopMarketCapData CapRecord(const std::string& code, uint64_t marketCap) {
  Shared::Data::Items::TTopMarketCapData data;
  data.StockCode = code;
  data.MarketCap = marketCap;
  return data;
}

// Zero-pads to six digits, so 1 gives "000001"; the buffer has room for any int.
std::string Code(int i) {
  char code[16];
  std::snprintf(code, sizeof(code), "%06d", i);
  return code;
}

// A master of 400 stocks in every list the tiles read, and four theme groups of ten themes.
void FillLists() {
  // The lists outlive a single call and the library may enter a benchmark function several times,
  // so later calls return at once.
  static bool filled = false;
  if (filled) return;
  filled = true;
  const double today = platform::Date() + 0.4;
  TJsonArray master = TJsonArray::array();
  for (int i = 1; i <= kStockCount; ++i) {
    // Spreads closes over 8500 to 11499 around the base of 10000, inside the 7000 to 13000 limits
    // below; stock 1 gets 8637.
    const int close = 10000 + (i * 137) % 3000 - 1500;
    master.push_back(TJsonArray::array(
        {Code(i), "종목" + std::to_string(i),
         TJsonArray::array({today, 10000, close, close, close, 1000 + (i * 71) % 5000, 1}),
         1 + i % 2, 10000, 10000, 13000, 7000, 0, 0, 0, 0, 0}));
  }
  StockItems().FromJA(master);
  for (int i = 1; i <= kStockCount; ++i) {
    Data::Items::SPLogicItems().AddOrUpdate(CodeRecord<Data::Items::TSPLogicData>(Code(i)));
    Data::Items::VPLogicItems().AddOrUpdate(CodeRecord<Data::Items::TVPLogicData>(Code(i)));
    Data::Items::CRRankLogicItems().AddOrUpdate(CodeRecord<Data::Items::TCRRankLogicData>(Code(i)));
    Data::Items::VolRankLogicItems().AddOrUpdate(
        CodeRecord<Data::Items::TVolRankLogicData>(Code(i)));
    auto& caps = i % 2 ? Shared::Data::Items::TopMarketCapItemsKospi()
                       : Shared::Data::Items::TopMarketCapItemsKosdaq();
    caps.AddOrUpdate(CapRecord(Code(i), 1000000u + static_cast<uint64_t>(i) * 7919u));
  }
  TJsonObject groups = TJsonObject::object();
  for (int g = 1; g <= 4; ++g) {
    TJsonObject themes = TJsonObject::object();
    for (int t = 0; t < 10; ++t) {
      TJsonArray names = TJsonArray::array();
      // Themes refer to stocks by name, so the spelling must match the master's. The modulo plus
      // one stays within 1 to 400: g=4, t=9, s=8 gives 513, which wraps to 114. The step of 13
      // exceeds the eight names, so themes of one group share no stock.
      for (int s = 1; s <= 8; ++s)
        names.push_back("종목" + std::to_string((g * 97 + t * 13 + s) % kStockCount + 1));
      themes["테마" + std::to_string(g) + "-" + std::to_string(t) + "(소재)"] = names;
    }
    groups["theme" + std::to_string(g)] = {
        {"n", "그룹" + std::to_string(g)}, {"t", 1}, {"+", themes}};
  }
  StockThemesCore().FromOrgJO(groups);
  StockThemesCore().ExecuteCalc();
}

void BM_BoardRefreshOfEightTiles(benchmark::State& state) {
  FillLists();
  // Argument 0 selects layout A and 1 layout B; one iteration covers all tiles of that layout.
  const std::vector<TTreeMapChartParams> tiles = ChartPage::BoardTiles(
      state.range(0) == 0 ? TTreeMapChartsType::tmTypeA : TTreeMapChartsType::tmTypeB);
  TTreeMapChartData data;
  for (auto _ : state) {
    for (const TTreeMapChartParams& tile : tiles) {
      std::string script = ChartPage::TreeMapLoadScript(tile, data);
      benchmark::DoNotOptimize(script);
    }
  }
}
BENCHMARK(BM_BoardRefreshOfEightTiles)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PopupOfThirtyStocks(benchmark::State& state) {
  FillLists();
  // Copies the third tile, so the popup settings change only this copy.
  TTreeMapChartParams popup = ChartPage::BoardTiles(TTreeMapChartsType::tmTypeA)[2];
  popup.MaxCount = ChartPage::kPopupMaxCount;
  popup.IsPopupMode = true;
  TTreeMapChartData data;
  for (auto _ : state) {
    std::string script = ChartPage::TreeMapLoadScript(popup, data);
    benchmark::DoNotOptimize(script);
  }
}
BENCHMARK(BM_PopupOfThirtyStocks)->Unit(benchmark::kMicrosecond);

}  // namespace
