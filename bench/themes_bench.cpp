// The theme tree's hot paths over a master of 4 000 stocks: the statistics refresh the client core
// runs every 10 seconds (300 themes of 30 stocks each in 5 groups, so 9 000 theme items) and the
// rebuild of that tree from the data server's form.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/stock_themes.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "platform/files.h"

namespace {

constexpr int kStocks = 4000;
constexpr int kGroups = 5;
constexpr int kThemesPerGroup = 60;
constexpr int kStocksPerTheme = 30;

std::string Code(int i) {
  std::string code = std::to_string(100000 + i);
  return code.substr(code.size() - 6);
}

// A program folder of its own, removed at exit.
class BenchFolder {
 public:
  BenchFolder() {
    char pattern[] = "/tmp/themes_bench.XXXXXX";
    if (const char* made = mkdtemp(pattern)) path_ = made;
    previous_ = platform::SetProgramFolder(path_);
  }
  ~BenchFolder() {
    platform::SetProgramFolder(previous_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// Stocks at base price 10 000 moving between -15 % and +15 %, each with its volume and shares.
TJsonArray Master() {
  TJsonArray master = TJsonArray::array();
  for (int i = 0; i < kStocks; ++i) {
    Data::Types::TStockData data;
    data.S = Code(i);
    data.N = "종목" + std::to_string(i);
    data.MT = Data::Types::TMarketType::mtKOSPI;
    data.SP = 10000;
    data.PC = 10000;
    const int close = 8500 + (i * 37) % 3001;
    data.SetCandle(Data::Types::TCandle::Create(platform::Now(), close, close, close, close,
                                                1000 + static_cast<uint64_t>(i) * 13,
                                                static_cast<uint64_t>(close) * 1000));
    Data::Types::TStockExtra extra;
    extra.CS = 10000 + i;
    TJsonArray element = data.ToJA();
    element.push_back(Data::Types::TNewHighPriceData().ToJA());
    element.push_back(extra.ToJA());
    master.push_back(std::move(element));
  }
  return master;
}

// The data server's tree: stocks spread over the themes by a fixed stride.
TJsonArray Tree() {
  TJsonArray tree = TJsonArray::array();
  int theme = 0;
  for (int g = 0; g < kGroups; ++g) {
    TJsonArray themes = TJsonArray::array();
    for (int t = 0; t < kThemesPerGroup; ++t, ++theme) {
      TJsonArray items = TJsonArray::array();
      for (int s = 0; s < kStocksPerTheme; ++s) {
        items.push_back(TJsonArray::array({Code((theme * 131 + s * 89) % kStocks)}));
      }
      themes.push_back(TJsonArray::array({"테마" + std::to_string(theme), std::move(items)}));
    }
    tree.push_back(TJsonArray::array(
        {"group" + std::to_string(g), "그룹" + std::to_string(g), 1, std::move(themes)}));
  }
  return tree;
}

// Set up once for the whole program.
struct Fixture {
  Fixture() {
    StockItems().FromJA(Master());
    tree = Tree();
    StockThemesCore().FromJA(tree);
  }
  BenchFolder folder;
  TJsonArray tree;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_ThemesExecuteCalc(benchmark::State& state) {
  Shared();
  TStockThemesCore& core = StockThemesCore();
  for (auto _ : state) core.ExecuteCalc();
  core.CalcStats();
  state.counters["themes"] = core.ThemeCount();
  state.counters["theme_items"] = core.ThemeStockCount();
  state.counters["items_per_s"] =
      benchmark::Counter(static_cast<double>(core.ThemeStockCount()) * state.iterations(),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThemesExecuteCalc)->Unit(benchmark::kMicrosecond);

// The whole push: clear, rebuild, calculate (the per-theme debug lines included).
void BM_ThemesFromJA(benchmark::State& state) {
  const TJsonArray& tree = Shared().tree;
  TStockThemesCore& core = StockThemesCore();
  for (auto _ : state) benchmark::DoNotOptimize(core.FromJA(tree));
  state.counters["theme_items"] = core.ThemeStockCount();
}
BENCHMARK(BM_ThemesFromJA)->Unit(benchmark::kMillisecond);

}  // namespace
