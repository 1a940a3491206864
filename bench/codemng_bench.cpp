// The code manager's request check on a counted TR: with the local clock read on every check as
// the library does, and with a fixed time of day to show the lookups and counting alone.
#include "codemng/code_mng_app.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void CheckCountedTR(benchmark::State& state, bool realClock) {
  codemng::Library library;
  if (!realClock) library.app.SetTimeOfDaySource([] { return codemng::TimeOfDay{10, 0, 0}; });
  library.app.Initial(1);
  for (auto _ : state) {
    // A domestic server and a TR with limits: two map lookups, then the three windows.
    benchmark::DoNotOptimize(library.app.GetTREnabledInTarget(u"201007", 1));
  }
}

void BM_CheckCountedTRLocalClock(benchmark::State& state) { CheckCountedTR(state, true); }
BENCHMARK(BM_CheckCountedTRLocalClock);

void BM_CheckCountedTRFixedTime(benchmark::State& state) { CheckCountedTR(state, false); }
BENCHMARK(BM_CheckCountedTRFixedTime);

void BM_CheckOverseasFuturesOnGlobalServer(benchmark::State& state) {
  codemng::Library library;
  library.app.Initial(1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(library.app.GetTREnabledInTarget(u"860006", 11));
  }
}
BENCHMARK(BM_CheckOverseasFuturesOnGlobalServer);

}  // namespace
