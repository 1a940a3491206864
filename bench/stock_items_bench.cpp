// The stock master's hot paths: ticks with one listener of the candle message, and loading and
// saving a master of 4 000 stocks. The load runs at 4 000 and 40 000 stocks beside the bare SAX
// pass over the same file (its floor): "load_cpu_ms", "floor_ms" and "x_floor" put the load's CPU
// time, the floor's and their ratio in the load's row. BM_MasterMemory counts the heap by replacing the global
// allocation functions (counting only while it runs): "live_heap_bytes" is what the loaded
// master holds, "peak_heap_bytes" the most in use at once while the file was read (both above
// what was in use before), "rss_delta_bytes" the growth of the resident set,
// "allocations_per_stock" the heap allocations of the load over the stocks.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

// The replaced allocation functions below pair malloc and free themselves; g++ cannot see that
// through the inlined library code.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <new>
#include <nlohmann/json.hpp>
#include <rapidjson/reader.h>
#include <string>
#include <vector>

#include "app/foundation/app_messages.h"
#include "app/foundation/data/data_types.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/json_util.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/message_manager.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<int64_t> g_heapInUse{0};
std::atomic<int64_t> g_heapPeak{0};
std::atomic<int64_t> g_allocations{0};

void CountAlloc(void* p) {
  if (p == nullptr || !g_counting.load(std::memory_order_relaxed)) return;
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  const int64_t now =
      g_heapInUse.fetch_add(static_cast<int64_t>(malloc_usable_size(p))) +
      static_cast<int64_t>(malloc_usable_size(p));
  int64_t peak = g_heapPeak.load(std::memory_order_relaxed);
  while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
  }
}

void CountFree(void* p) {
  if (p == nullptr || !g_counting.load(std::memory_order_relaxed)) return;
  g_heapInUse.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
}

// Resident set size from /proc/self/statm.
int64_t ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  CountAlloc(p);
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* p = std::malloc(size == 0 ? 1 : size);
  CountAlloc(p);
  return p;
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept {
  CountFree(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

constexpr int kStockCount = 4000;

std::string Code(int i) {
  std::string code = std::to_string(100000 + i * 7);
  return code.substr(code.size() - 6);
}

// One stock in the server's full form, every record filled as the server sends it.
TJsonArray FullElement(int i, platform::TDateTime today) {
  using namespace Data::Types;
  TStockData data;
  data.S = Code(i);
  data.N = "종목이름" + std::to_string(i);
  data.MT = i % 2 ? TMarketType::mtKOSDAQ : TMarketType::mtKOSPI;
  data.SP = 10000 + i;
  data.PC = data.SP;
  data.UP = data.SP * 13 / 10;
  data.DP = data.SP * 7 / 10;
  data.SetCandle(TCandle::Create(today, data.SP, data.SP + 100, data.SP - 100, data.SP + 50,
                                 123456, 1234567890));
  TJsonArray ja = data.ToJA();
  TNewHighPriceData table;
  table.W26 = data.SP + 500;
  table.W52 = data.SP + 900;
  table.W260 = data.SP + 2000;
  ja.push_back(table.ToJA());
  TStockExtra extra;
  extra.CS = 50000 + i;
  extra.FP = 100;
  extra.CP = 5000;
  ja.push_back(extra.ToJA());
  ja.push_back(TJsonArray::array());
  TSPData flows;
  flows.S = data.S;
  flows.T = today;
  flows.F = 1000;
  flows.K = -500;
  ja.push_back(flows.ToJA());
  ja.push_back(TGoldenCrossData{20458, data.SP}.ToJA());
  TStockFinanceData finance;
  finance.PER = 12.3;
  finance.PBR = 1.1;
  ja.push_back(finance.ToJA());
  ja.push_back(TDeadCrossData{20440, data.SP}.ToJA());
  TStockScoreData score;
  score.ChartScore = 55;
  score.SPScore = 60;
  ja.push_back(score.ToJA());
  return ja;
}

TJsonArray Master(int count = kStockCount) {
  const platform::TDateTime today = platform::Now();
  TJsonArray ja = TJsonArray::array();
  for (int i = 0; i < count; ++i) ja.push_back(FullElement(i, today));
  return ja;
}

std::filesystem::path BenchFolder() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / "stock_items_bench";
    std::filesystem::create_directories(path);
    platform::SetProgramFolder(path);
    return path;
  }();
  return folder;
}

void BM_TickWithOneListener(benchmark::State& state) {
  BenchFolder();
  TStockItems items;
  items.FromJA(Master());
  int64_t received = 0;
  auto& manager = platform::TMessageManager::DefaultManager();
  const auto id = manager.Subscribe<TMsgRTCandleChanged>(
      [&](const void*, const TMsgRTCandleChanged&) { ++received; });

  const platform::TDateTime now = platform::Now();
  std::vector<Data::Types::TNetCheData> ticks;
  for (int i = 0; i < kStockCount; ++i) {
    const int price = 10000 + i;
    ticks.push_back(Data::Types::TNetCheData::Create(Code(i), now, price, price + 200, price - 100,
                                                     price + 10, 200000, 2000000000));
  }
  uint64_t step = 0;
  for (auto _ : state) {
    Data::Types::TNetCheData& tick = ticks[step % kStockCount];
    tick.Candle.C = tick.Candle.C == tick.Candle.H ? tick.Candle.L : tick.Candle.C + 1;
    tick.Candle.V += 10;
    items.UpdateCheData(tick);
    ++step;
  }
  manager.Unsubscribe<TMsgRTCandleChanged>(id);
  state.SetItemsProcessed(state.iterations());
  state.counters["messages"] = static_cast<double>(received);
}

std::filesystem::path MasterFile(int count = kStockCount) {
  const auto path = BenchFolder() / ("master_" + std::to_string(count) + ".json");
  if (!std::filesystem::exists(path)) {
    const TJsonArray master = Master(count);
    TJsonUtil::SaveToFile(&master, path, /*compact*/ true);
  }
  return path;
}

// The bare SAX pass: a handler that only counts the values.
bool ParseBare(const std::string& text, int64_t& values) {
  struct Counter : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Counter> {
    bool Default() {
      ++values;
      return true;
    }
    int64_t values = 0;
  };
  Counter counter;
  rapidjson::Reader reader;
  rapidjson::StringStream stream(text.c_str());
  const bool ok = !reader.Parse(stream, counter).IsError();
  values = counter.values;
  return ok;
}

// The calling thread's CPU time in milliseconds: on a busy machine the wall time counts the
// other programs too.
double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The fastest of a few bare passes over the file, in CPU milliseconds.
double FloorMs(const std::filesystem::path& file) {
  std::string text;
  if (!platform::ReadTextFile(file, text)) return 0;
  double best = 0;
  for (int i = 0; i < 5; ++i) {
    int64_t values = 0;
    const double start = ThreadCpuMs();
    ParseBare(text, values);
    benchmark::DoNotOptimize(values);
    const double ms = ThreadCpuMs() - start;
    if (i == 0 || ms < best) best = ms;
  }
  return best;
}

// The load's own CPU time is summed beside the benchmark's, so that its row can put the floor and
// the ratio to it beside the time.
void BM_LoadMaster(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const auto file = MasterFile(count);
  {
    // A first load makes each stock's moving-average item (kept process-wide), as
    // BM_MasterMemory does for the first 4 000: every size is then timed on a warm start.
    TStockItems warmUp;
    warmUp.SetFileName(file);
    warmUp.Load();
  }
  double loadMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto items = std::make_unique<TStockItems>();
    items->SetFileName(file);
    state.ResumeTiming();
    const double start = ThreadCpuMs();
    items->Load();
    loadMs += ThreadCpuMs() - start;
    state.PauseTiming();
    if (items->Count() != count) state.SkipWithError("not every stock was loaded");
    items.reset();
    state.ResumeTiming();
  }
  state.counters["stocks"] = count;
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file));
  const double floor = FloorMs(file);
  const double mean = loadMs / static_cast<double>(state.iterations());
  state.counters["load_cpu_ms"] = mean;
  state.counters["floor_ms"] = floor;
  state.counters["x_floor"] = floor > 0 ? mean / floor : 0;
}

// The same file through RapidJSON's SAX reader alone: the floor under any load built on it.
void BM_ParseMasterBare(benchmark::State& state) {
  std::string text;
  if (!platform::ReadTextFile(MasterFile(static_cast<int>(state.range(0))), text)) {
    state.SkipWithError("the master file was not read");
    return;
  }
  for (auto _ : state) {
    int64_t values = 0;
    if (!ParseBare(text, values)) state.SkipWithError("the master file did not parse");
    benchmark::DoNotOptimize(values);
  }
  state.counters["file_bytes"] = static_cast<double>(text.size());
}

// Runs first, in a fresh process: each stock's moving-average item (kept process-wide) is
// created by its load and counted with the master.
void BM_MasterMemory(benchmark::State& state) {
  const auto file = MasterFile();
  int64_t live = -1, peak = -1, rss = -1;
  for (auto _ : state) {
    auto items = std::make_unique<TStockItems>();
    items->SetFileName(file);
    if (live < 0) {
      const int64_t rssBefore = ResidentBytes();
      g_heapInUse.store(0);
      g_heapPeak.store(0);
      g_allocations.store(0);
      g_counting.store(true);
      items->Load();
      g_counting.store(false);
      live = g_heapInUse.load();
      peak = g_heapPeak.load();
      rss = ResidentBytes() - rssBefore;
    } else {
      items->Load();
    }
    benchmark::DoNotOptimize(items->Count());
  }
  state.counters["live_heap_bytes"] = static_cast<double>(live);
  state.counters["peak_heap_bytes"] = static_cast<double>(peak);
  state.counters["rss_delta_bytes"] = static_cast<double>(rss);
  state.counters["allocations_per_stock"] =
      static_cast<double>(g_allocations.load()) / kStockCount;
}

void BM_SaveMaster(benchmark::State& state) {
  TStockItems items;
  items.FromJA(Master());
  items.SetFileName(BenchFolder() / "saved.json");
  for (auto _ : state) {
    if (!items.Save()) state.SkipWithError("the master was not written");
  }
  state.counters["stocks"] = kStockCount;
}
BENCHMARK(BM_MasterMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMaster)->Arg(kStockCount)->Arg(10 * kStockCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseMasterBare)
    ->Arg(kStockCount)
    ->Arg(10 * kStockCount)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickWithOneListener);
BENCHMARK(BM_SaveMaster)->Unit(benchmark::kMillisecond);

}  // namespace
