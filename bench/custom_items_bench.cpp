// Pushed changes into a large keyed collection and whole-list replacement, the two hot paths of
// the server-fed lists. The pushed changes run at 5 000 and 100 000 items: a change should cost
// about the same at either size.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/json_convert.h"

namespace {

constexpr int kBenchDataId = 9901;
constexpr int kItemCount = 5000;

struct TBenchRec {
  std::string Code;
  std::string Name;
  int Price = 0;
};

struct TBenchTraits {
  static std::string Key(const TBenchRec& rec) { return rec.Code; }
  static void ToJA(const TBenchRec& rec, TJsonArray& ja) {
    ja.push_back(rec.Code);
    ja.push_back(rec.Name);
    ja.push_back(rec.Price);
  }
  static TBenchRec FromJA(const TJsonArray& ja) {
    TBenchRec rec;
    if (ja.size() < 3) return rec;
    rec.Code = JsonToText(ja[0]);
    rec.Name = JsonToText(ja[1]);
    rec.Price = JsonToInt(ja[2]);
    return rec;
  }
  static bool IsSame(const TBenchRec& a, const TBenchRec& b) {
    return a.Name == b.Name && a.Price == b.Price;
  }
};

using TBenchItems = TCustomItemsWithMsg<TBenchRec, TBenchTraits>;

std::string CodeOf(int i) { return "A" + std::to_string(100000 + i); }

TJsonArray ItemJA(int i, int price) {
  return TJsonArray::array({CodeOf(i), "종목" + std::to_string(i), price});
}

TJsonArray WholeList(int price, int count = kItemCount) {
  TJsonArray ja = TJsonArray::array();
  for (int i = 0; i < count; ++i) ja.push_back(ItemJA(i, price + i));
  return ja;
}

void BM_ProcessItemChange(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TBenchItems list(kBenchDataId, "Bench", kNoItemLimit);
  list.FromJA(WholeList(1000, count));
  int64_t received = 0;
  auto& manager = platform::TMessageManager::DefaultManager();
  const auto id =
      manager.Subscribe<TMsgCustomItemChange>([&](const void*, const TMsgCustomItemChange& m) {
        received += m.ChangeType == TItemChangeType::icUpdate;
      });
  // Every change carries a new price, so each one is stored and announced.
  std::vector<TJsonArray> changes;
  std::vector<std::string> ids;
  for (int i = 0; i < count; ++i) {
    changes.push_back(ItemJA(i, 2000 + i));
    changes.push_back(ItemJA(i, 3000 + i));
    ids.push_back(CodeOf(i));
  }
  size_t next = 0;
  for (auto _ : state) {
    const size_t n = next++ % changes.size();
    list.ProcessItemChange(TItemChangeType::icUpdate, changes[n], ids[n / 2]);
  }
  manager.Unsubscribe<TMsgCustomItemChange>(id);
  state.SetItemsProcessed(state.iterations());
  state.counters["announced"] = static_cast<double>(received);
  state.counters["items"] = count;
}
BENCHMARK(BM_ProcessItemChange)->Arg(kItemCount)->Arg(100000);

// The floor under a pushed change: reading the same arrays into records, in the same order.
void BM_ReadItemChange(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<TJsonArray> changes;
  for (int i = 0; i < count; ++i) {
    changes.push_back(ItemJA(i, 2000 + i));
    changes.push_back(ItemJA(i, 3000 + i));
  }
  size_t next = 0;
  for (auto _ : state) {
    TBenchRec rec = TBenchTraits::FromJA(changes[next++ % changes.size()]);
    benchmark::DoNotOptimize(rec);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["items"] = count;
}
BENCHMARK(BM_ReadItemChange)->Arg(kItemCount)->Arg(100000);

// Replacement of a held list by one whose every item has a new price.
void BM_FromJA_Update(benchmark::State& state) {
  TBenchItems list(kBenchDataId, "Bench", kNoItemLimit);
  const TJsonArray lists[2] = {WholeList(1000), WholeList(2000)};
  list.FromJA(lists[0]);
  int turn = 1;
  for (auto _ : state) {
    list.FromJA(lists[turn]);
    turn ^= 1;
  }
  state.SetItemsProcessed(state.iterations() * kItemCount);
}
BENCHMARK(BM_FromJA_Update)->Unit(benchmark::kMillisecond);

// Loading into an empty list, as at start-up (events disabled).
void BM_FromJA_Load(benchmark::State& state) {
  TBenchItems list(kBenchDataId, "Bench", kNoItemLimit);
  const TJsonArray ja = WholeList(1000);
  for (auto _ : state) {
    state.PauseTiming();
    list.Clear(true);
    state.ResumeTiming();
    list.SetDisableEvent(true);
    list.FromJA(ja);
    list.SetDisableEvent(false);
  }
  state.SetItemsProcessed(state.iterations() * kItemCount);
}
BENCHMARK(BM_FromJA_Load)->Unit(benchmark::kMillisecond);

}  // namespace
