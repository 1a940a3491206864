// The supply/demand capture list under load, offscreen: 3,000 rows in a 1280 x 800 window while
// 1,000 item updates arrive per simulated second, half of them changes of the screening
// collection and half stock ticks, spread over twenty 50 ms slices of the virtual clock. Each
// iteration of BM_SimulatedSecond is one simulated second; its time is the UI thread's CPU time
// (target below 200 ms), "paints_per_s" the viewport's paint passes (the 500 ms tick gives 2).
// BM_DataChangesOnly applies the same updates without time passing: "paints" stays 0. BM_FullResort
// and BM_FilterPass time one re-sort of all rows and one filter pass. BM_StockPickerFilterPass
// times the stock picker's filter over the same 3,000 stocks for one typed character (target
// below 16 ms).
//
// BM_LadderSimulatedSecond: the order-book ladder of one stock under 200 book changes per
// simulated second, spread over the same twenty slices; it repaints on its 50 ms tick (20 paints
// per second). Its time is the UI thread's CPU time per simulated second (target below 100 ms).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <chrono>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/broker/open_api_core.h"
#include "app/broker/open_api_core_factory.h"
#include "app/broker/open_api_events.h"
#include "app/broker/open_api_libs_types.h"
#include "app/broker/trade_items.h"
#include "app/foundation/data/data_types.h"
#include "app/foundation/data/logic_items.h"
#include "app/foundation/data/stock_items.h"
#include "app/views/designs/picker_designs.h"
#include "app/views/designs/stock_list_designs.h"
#include "app/views/designs/trading_list_designs.h"
#include "app/views/hoga_vst.h"
#include "app/views/sp_logic_vst.h"
#include "app/views/stock_list_vst.h"
#include "bench/list_view_fixtures.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/qt/virtual_tree.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace {

using namespace std::chrono_literals;
using list_view_bench::CodeOf;
using list_view_bench::SPLogicJA;
using list_view_bench::StockJA;

constexpr int kRows = 3000;
constexpr int kUpdatesPerSecond = 1000;
constexpr int kSlices = 20;
constexpr auto kSlice = 50ms;

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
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

// The ladder over the broker core for no broker, whose tradable list holds the one stock; on the
// stock list's loop (the thread's loop, where the ladder's timer runs).
struct LadderUnderLoad {
  static constexpr int kBookChangesPerSecond = 200;
  static constexpr const char* kCode = "005930";

  explicit LadderUnderLoad(tavu_testing::VirtualLoop& loop) : loop(loop) {
    auto* core = OpenApi::Core::Factory::TOpenApiCoreMan::Instance().OpenApiCore(
        OpenApi::Types::TOpenApiType::oatNone, OpenApi::Types::TOpenApiServerType::stProd);
    auto item = std::make_shared<OpenApi::Data::TradeItems::TTradeItem>();
    item->SetCode(kCode);
    item->SetName("벤치전자");
    item->SetMarketType(OpenApi::Types::TMarketType::mtKospi);
    item->SetStdPrice(70000);
    item->SetCurrPrice(70100);
    item->SetHighPrice(70500);
    item->SetOpenPrice(69900);
    item->SetLowPrice(69500);
    core->TradeItems()->Add(item);
    book = OpenApi::Libs::Types::HogaMan().HogaLines(kCode);
    Update(0);
    DesignHogaVST(tree);
    tree.resize(560, 560);
    ladder = std::make_unique<THogaVST>(&tree, 10);
    ladder->SetItemCode(kCode);
    tree.show();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  // One book change: every level moves, then the book is announced as the back ends do.
  void Update(int n) {
    using OpenApi::Libs::Types::THogaLineType;
    int64_t sell = 0;
    int64_t buy = 0;
    for (int level = 0; level < 10; ++level) {
      const int64_t sellVol = 1000 + (n * 7 + level * 13) % 900;
      const int64_t buyVol = 1100 + (n * 5 + level * 11) % 900;
      book->Update(THogaLineType::htSell, level, 70100 + level * 100, 0, sellVol, n % 50);
      book->Update(THogaLineType::htBuy, level, 70000 - level * 100, 0, buyVol, -(n % 40));
      sell += sellVol;
      buy += buyVol;
    }
    book->Data.TotalVolSell = sell;
    book->Data.TotalVolBuy = buy;
    OpenApi::Events::OpenApiEvents().Post<OpenApi::Libs::Types::THogaLines>(this, book);
  }

  void Slice(int slice) {
    const int perSlice = kBookChangesPerSecond / kSlices;
    for (int j = 0; j < perSlice; ++j) Update(round * kBookChangesPerSecond + slice * perSlice + j);
    loop.Advance(kSlice);
    QCoreApplication::processEvents();
  }

  tavu_testing::VirtualLoop& loop;
  platform::qt::TVirtualStringTree tree;
  OpenApi::Libs::Types::THogaLinesPtr book;
  std::unique_ptr<THogaVST> ladder;
  int round = 0;
};

void BM_LadderSimulatedSecond(benchmark::State& state) {
  static LadderUnderLoad* load = new LadderUnderLoad(Load().loop);
  uint64_t paints = 0;
  for (auto _ : state) {
    const uint64_t before = load->tree.ViewportPaintCount();
    const double start = ThreadCpuSeconds();
    for (int slice = 0; slice < kSlices; ++slice) load->Slice(slice);
    state.SetIterationTime(ThreadCpuSeconds() - start);
    paints += load->tree.ViewportPaintCount() - before;
    ++load->round;
  }
  state.counters["paints_per_s"] =
      benchmark::Counter(static_cast<double>(paints) / state.iterations());
}
BENCHMARK(BM_LadderSimulatedSecond)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
