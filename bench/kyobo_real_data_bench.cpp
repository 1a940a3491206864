// Decoding the Kyobo control's stock executions (type 20, 242 bytes) and ten-level order books
// (type 21, 1090 bytes) through the real-time manager to its events.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/brokers/kyobo/data_chekyeol.h"
#include "app/brokers/kyobo/real_data_man.h"
#include "app/foundation/my_log.h"

namespace {

using OpenApi::Libs::Kyobo::RealData::Man::RealDataMan;

// Overwrites as many bytes as the text has, so the record keeps its length and later offsets hold
// as long as the text ends inside it.
void Put(std::string& record, size_t offset, const std::string& text) {
  record.replace(offset, text.size(), text);
}

// The format must take one long long; snprintf cuts a result beyond 31 characters, well above the
// 10 and 12 digits asked for here.
std::string Field(const char* format, long long value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Gaps stay blank; the last piece is 57 characters, so 185 + 57 ends exactly at 242.
std::string Execution() {
  std::string r(242, ' ');
  Put(r, 0, "005930");
  Put(r, 9, "11+0000071000093015");
  Put(r, 28, "2+0000000500+0000000.71+0000071100+0000071000-0000070500");
  Put(r, 84, "+0000071500-0000070200+000000000015000012345678000000876543210000");
  Put(r, 149, "+0070950.252");
  Put(r, 185, "+0000123.45000000001200000000003400-0000045.50+0000055.10");
  return r;
}

std::string Book() {
  std::string r(1090, ' ');
  Put(r, 0, "005930   0930161");
  for (int i = 0; i < 10; ++i) {
    // Levels are 96 bytes apart after a 16-byte head: level 1 starts at 112, and the tenth ends at
    // 976, where the totals go.
    const size_t at = 16 + 96 * static_cast<size_t>(i);
    // Over the ten levels this price climbs from 71100 to 72000, while the one at 49 falls from
    // 71000 to 70100.
    Put(r, at + 1, Field("%010lld", 71100 + 100 * i) + Field("%012lld", 1000 + i));
    Put(r, at + 23, "-" + Field("%012lld", 10 + i));
    Put(r, at + 49, Field("%010lld", 71000 - 100 * i) + Field("%012lld", 2000 + i));
    Put(r, at + 72, Field("%012lld", 20 + i));
  }
  Put(r, 976, "000000011111000000022222");
  return r;
}

void BM_Type20Execution(benchmark::State& state) {
  MyLogEx().SetLogDisabled(true);
  int64_t sum = 0;
  RealDataMan().SetOnRealDataChekyeol(
      [&sum](const std::string&, const auto& che) { sum += che.FPrice.FValueI; });
  // Built before the loop, so the timing leaves out assembling the text.
  const std::string record = Execution();
  for (auto _ : state) RealDataMan().ProcessResponse("005930", 20, record);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Type20Execution);

void BM_Type21OrderBook(benchmark::State& state) {
  MyLogEx().SetLogDisabled(true);
  int64_t count = 0;
  // Counting the calls gives the handler a visible result without reading the book's levels.
  RealDataMan().SetOnHogaLinesChange([&count](const auto&) { ++count; });
  const std::string record = Book();
  for (auto _ : state) RealDataMan().ProcessResponse("005930", 21, record);
  benchmark::DoNotOptimize(count);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Type21OrderBook);

}  // namespace
