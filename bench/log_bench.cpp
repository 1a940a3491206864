// The calling thread's cost of one log line: queueing it for the writer thread (the line is
// rendered and written there). Target: well under 2 microseconds a line at a high rate.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <benchmark/benchmark.h>

#include "app/foundation/my_log.h"

namespace {

namespace fs = std::filesystem;

// Small files, so that a long run does not fill the disk; rotation happens on the writer thread.
constexpr int kBenchRotateFileCount = 2;
constexpr int kBenchLogFileSizeKB = 10000;

struct BenchLog {
  BenchLog() {
    std::string pattern = (fs::temp_directory_path() / "tavu-log-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) folder = pattern;
    log = std::make_unique<TMyLog>(folder, "", kBenchRotateFileCount, kBenchLogFileSizeKB);
    log->SetModuleName("Bench");
    log->CheckBuildLogWriter();
  }
  ~BenchLog() {
    log.reset();  // writes what is queued, then ends the writer thread
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
  }
  fs::path folder;
  std::unique_ptr<TMyLog> log;
};

TMyLog& Log() {
  static BenchLog bench;
  return *bench.log;
}

const std::string kLine =
    "TQuorelCore|RequestOrder|Acct=****1234|Code=005930|Qty=10|Price=71500|ReqId=1042|결과=접수";

void BM_LogTextLine(benchmark::State& state) {
  TMyLog& log = Log();
  for (auto _ : state) log.Debug(kLine, "Bench");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogTextLine);
BENCHMARK(BM_LogTextLine)->Threads(4);

void BM_LogFormattedLine(benchmark::State& state) {
  TMyLog& log = Log();
  int n = 0;
  for (auto _ : state) {
    log.DebugFmt("TQuorelCore|RequestOrder|Code=%s|Qty=%d|Price=%d|ReqId=%d",
                 {"005930", 10, 71500, ++n}, "Bench");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogFormattedLine);

}  // namespace
