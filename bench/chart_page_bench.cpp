// The chart pages' hot paths: the whole-chart payload and its script from a year's day candles
// (run once per shown stock and page load), and the live-update script of every tick for four
// chart windows (run per execution of a shown stock). The browser is not part of it.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

#include "app/forms/chart_page/chart_page_protocol.h"
#include "app/foundation/data/data_types.h"
#include "platform/date_time.h"

namespace {

TJsonArray DayCandles(int count) {
  TJsonArray candles = TJsonArray::array();
  const platform::TDateTime first = platform::Date() - count;
  for (int i = 0; i < count; ++i) {
    const int close = 70000 + (i * 37) % 5000;
    candles.push_back(TJsonArray::array({platform::DateTimeToUnix(first + i), close - 300,
                                         close + 500, close - 700, close, 1000000 + i * 13,
                                         close * 1000}));
  }
  return candles;
}

void BM_ChartPayloadScriptFromThousandDays(benchmark::State& state) {
  const TJsonArray candles = DayCandles(1000);
  Data::Types::TNewHighPriceData newHigh;
  newHigh.W26DateU = 1760000000;
  newHigh.W52DateU = 1750000000;
  const TJsonArray ui = TJsonArray::parse(R"([{"zoom":3,"studies":["ma5","ma20"]}])");
  for (auto _ : state) {
    const TJsonObject payload =
        ChartPage::StockChartJO("005930", "삼성전자", candles, newHigh, &ui);
    std::string script = ChartPage::App2WebScriptJO(ChartPage::kCmdChart, payload);
    benchmark::DoNotOptimize(script);
  }
}
BENCHMARK(BM_ChartPayloadScriptFromThousandDays)->Unit(benchmark::kMicrosecond);

void BM_RealtimeScriptPerTickForFourWindows(benchmark::State& state) {
  const int64_t today = platform::DateTimeToUnix(platform::Date());
  int close = 70000;
  for (auto _ : state) {
    close = close == 71000 ? 70000 : close + 10;
    const TJsonArray point =
        TJsonArray::array({today, 70000, 71000, 69500, close, 1234567, close * 1000LL});
    for (int window = 0; window < 4; ++window) {
      std::string script = ChartPage::App2WebScriptJO(
          ChartPage::kCmdRealtime, ChartPage::StockRealtimeJO("005930", point));
      benchmark::DoNotOptimize(script);
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RealtimeScriptPerTickForFourWindows);

}  // namespace
