// The supply/demand capture list under load, offscreen: 3,000 rows in a 1280 x 800 window while
// 1,000 item updates arrive per simulated second, half of them changes of the screening
// collection and half stock ticks, spread over twenty 50 ms slices of the virtual clock. Each
// iteration of BM_SimulatedSecond is one simulated second; its time is the UI thread's CPU time
// (target below 200 ms), "paints_per_s" the viewport's paint passes (the 500 ms tick gives 2).
// BM_DataChangesOnly applies the same updates without time passing: "paints" stays 0. BM_FullResort
// and BM_FilterPass time one re-sort of all rows and one filter pass. BM_StockPickerFilterPass
// times the stock picker's filter over the same 3,000 stocks for one typed character (target
// below 16 ms).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <chrono>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/logic_items.h"
#include "app/foundation/data/stock_items.h"
#include "app/views/designs/picker_designs.h"
#include "app/views/designs/stock_list_designs.h"
#include "app/views/sp_logic_vst.h"
#include "app/views/stock_list_vst.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/qt/virtual_tree.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace {

using namespace std::chrono_literals;

constexpr int kRows = 3000;
constexpr int kUpdatesPerSecond = 1000;
constexpr int kSlices = 20;
constexpr auto kSlice = 50ms;

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string CodeOf(int i) { return platform::Format("%d", 100000 + i); }

TJsonArray StockJA(int i) {
  const double today = platform::Date() + 0.4;
  const int base = 10000 + (i % 50) * 100;
  const int close = base + (i % 13) * 50 - 300;
  const std::string name = (i % 10 == 0 ? "전자" : "종목") + std::to_string(i);
  TJsonArray ja = TJsonArray::array(
      {CodeOf(i), name,
       TJsonArray::array({today, base, close + 200, base - 400, close, 1000 + i, 0}), 1 + i % 2,
       base, base, base * 13 / 10, base * 7 / 10, 0, 0, 0, 0, 0});
  ja.push_back(TJsonArray::array({base + 1000, 0, base + 2000, 0, base - 2000, 0, base - 3000, 0}));
  return ja;
}

TJsonArray SPLogicJA(int i, int variant) {
  const double f = (i % 7) * 1000.0 + variant;
  return TJsonArray::array({CodeOf(i), TJsonArray::array({CodeOf(i), 45000.0, f + 10, f, 10, 5, 0}),
                            TJsonArray::array({1, 0, 0, 0, 1})});
}

// The window, the list and the prepared updates, made once for the program.
struct ListUnderLoad {
  ListUnderLoad() {
    StockItems().FromJA([] {
      TJsonArray ja = TJsonArray::array();
      for (int i = 0; i < kRows; ++i) ja.push_back(StockJA(i));
      return ja;
    }());
    TJsonArray items = TJsonArray::array();
    for (int i = 0; i < kRows; ++i) items.push_back(SPLogicJA(i, 0));
    Data::Items::SPLogicItems().FromJA(items);
    DesignSPLogicVST(tree);
    tree.resize(1280, 800);
    list = std::make_unique<TSPLogicVST>(&tree);
    list->LoadData();
    tree.show();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    for (int variant = 1; variant <= 2; ++variant) {
      for (int i = 0; i < kUpdatesPerSecond / 2; ++i)
        changes.push_back(SPLogicJA((i * 7) % kRows, variant));
    }
  }

  // Half a second's worth of collection changes and ticks, then the time of the slice.
  void Slice(int slice, bool advance) {
    const int perSlice = kUpdatesPerSecond / kSlices / 2;
    for (int j = 0; j < perSlice; ++j) {
      const size_t n = static_cast<size_t>(round * (kUpdatesPerSecond / 2) + slice * perSlice + j) %
                       changes.size();
      const TJsonArray& change = changes[n];
      Data::Items::SPLogicItems().ProcessItemChange(TItemChangeType::icUpdate, change,
                                                    change[0].get<std::string>());
    }
    for (int j = 0; j < perSlice; ++j) {
      const int i = (slice * perSlice + j) * 11 % kRows;
      const int base = 10000 + (i % 50) * 100;
      const int close = base + ((tick++ % 9) - 4) * 50;
      StockItems().UpdateCheData(Data::Types::TNetCheData::Create(
          CodeOf(i), platform::Now(), base, base + 600, base - 600, close, 1000u + tick, 0));
    }
    if (advance) loop.Advance(kSlice);
    QCoreApplication::processEvents();
  }

  tavu_testing::TempProgramFolder folder;
  tavu_testing::VirtualLoop loop;
  platform::qt::TVirtualStringTree tree;
  std::unique_ptr<TSPLogicVST> list;
  std::vector<TJsonArray> changes;
  int round = 0;
  unsigned tick = 0;
};

ListUnderLoad& Load() {
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "list_view_bench";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);  // lives until the program ends
  }();
  (void)app;
  static ListUnderLoad* load = new ListUnderLoad;
  return *load;
}

void BM_SimulatedSecond(benchmark::State& state) {
  ListUnderLoad& load = Load();
  uint64_t paints = 0;
  for (auto _ : state) {
    const uint64_t before = load.tree.ViewportPaintCount();
    const double start = ThreadCpuSeconds();
    for (int slice = 0; slice < kSlices; ++slice) load.Slice(slice, true);
    state.SetIterationTime(ThreadCpuSeconds() - start);
    paints += load.tree.ViewportPaintCount() - before;
    ++load.round;
  }
  state.counters["paints_per_s"] =
      benchmark::Counter(static_cast<double>(paints) / state.iterations());
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_SimulatedSecond)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DataChangesOnly(benchmark::State& state) {
  ListUnderLoad& load = Load();
  uint64_t paints = 0;
  for (auto _ : state) {
    const uint64_t before = load.tree.ViewportPaintCount();
    for (int slice = 0; slice < kSlices; ++slice) load.Slice(slice, false);
    paints += load.tree.ViewportPaintCount() - before;
    ++load.round;
  }
  state.counters["paints"] = benchmark::Counter(static_cast<double>(paints) / state.iterations());
}
BENCHMARK(BM_DataChangesOnly)->Unit(benchmark::kMillisecond);

void BM_FullResort(benchmark::State& state) {
  ListUnderLoad& load = Load();
  platform::qt::TVTHeader& header = load.tree.Header();
  bool descending = false;
  for (auto _ : state) {
    header.SetSortDirection(descending ? platform::qt::TSortDirection::sdDescending
                                       : platform::qt::TSortDirection::sdAscending);
    descending = !descending;
    load.list->SortVST(true);
  }
  header.SetSortDirection(platform::qt::TSortDirection::sdDescending);
  load.list->SortVST(true);
}
BENCHMARK(BM_FullResort)->Unit(benchmark::kMillisecond);

void BM_FilterPass(benchmark::State& state) {
  ListUnderLoad& load = Load();
  bool narrow = false;
  for (auto _ : state) {
    load.list->Filter(narrow ? "전자" : "");
    narrow = !narrow;
  }
  load.list->Filter("");
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_FilterPass)->Unit(benchmark::kMillisecond);

void BM_StockPickerFilterPass(benchmark::State& state) {
  ListUnderLoad& load = Load();
  platform::qt::TVirtualStringTree tree;
  DesignStockListVST(tree);
  tree.resize(300, 400);
  Client::VST::TStockListVST picker(&tree);
  // The texts of typing "전자1" and deleting it again, one character a pass.
  const char* const kTyped[] = {"전", "전자", "전자1", "전자", "전", ""};
  size_t n = 0;
  for (auto _ : state) picker.Filter(kTyped[n++ % std::size(kTyped)]);
  state.counters["rows"] = static_cast<double>(tree.RootNodeCount());
  (void)load;
}
BENCHMARK(BM_StockPickerFilterPass)->Unit(benchmark::kMillisecond);

}  // namespace
