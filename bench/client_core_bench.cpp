// Frames of the data server per second through the client core: ticks (40) over a 3 000-stock
// master and data-item changes (196) of the total-score list (DataId 22), each frame parsed,
// classified as the data MQTT connection reads it and dispatched by ProcessChannelPublish into the
// master and the collections, with one listener of each change message. The score list keeps 50
// stocks, as the server's page does: each change either adds a stock or removes the one that came
// 50 additions earlier, so that every frame changes what it reaches and is announced. The
// reference beside it parses the same frame texts with the JSON library alone; the dispatch should
// stay within twice its time.
//
// The frame roads of the data websocket: 200-byte data-item changes (196) of the condition-search
// filters (DataId 240), each changing one of 50 filters, from the frame's text to the keyed
// collection: the document road (the JSON library's parse, classification, ProcessCmd), the fast
// road (ProcessFrameText: the fast parser and the records' table readers), and beside them the
// fast parser's bare parse of the same texts, and the fast road without the collection. The
// roads' rows put their time beside the bare parse's (x_parse); the fast road should stay within
// three times it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "app/client/client_core.h"
#include "app/client/client_messages.h"
#include "app/client/my_protocols.h"
#include "app/foundation/json_util.h"
#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/frame_value.h"
#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/stock_items.h"
#include "platform/date_time.h"
#include "platform/message_loop.h"
#include "platform/message_manager.h"
#include "platform/singletons.h"
#include "testing/temp_folder.h"

namespace {

constexpr int kStockCount = 3000;
constexpr int kScoreListSize = 50;
// Each pass gives every stock two ticks, one addition to the score list and one removal from it;
// the list is the same after a pass as before it, so that the frames can run round and round.
constexpr int kPairsPerPass = 2 * kStockCount;

std::string Code(int i) { return std::to_string(100000 + i); }

TJsonArray Master() {
  TJsonArray master = TJsonArray::array();
  for (int i = 0; i < kStockCount; ++i) {
    const int sp = 1000 + i;
    master.push_back(TJsonArray::array(
        {Code(i), "종목" + Code(i), TJsonArray::array({0, sp, sp, sp, sp, 1, 1}), 1 + i % 2, sp, sp,
         sp * 13 / 10, sp * 7 / 10, 0, 0, 0, 0, 0}));
  }
  return master;
}

// The stocks in the order in which they enter the score list.
int ScoreStock(int turn) { return (turn % kStockCount) * 7 % kStockCount; }

TJsonArray ScoreItem(int stock) { return TJsonArray::array({Code(stock), stock % kScoreListSize}); }

// The list as a pass finds it: the last 50 stocks that entered.
TJsonArray ScoreListAtPassStart() {
  TJsonArray items = TJsonArray::array();
  for (int turn = kStockCount - kScoreListSize; turn < kStockCount; ++turn)
    items.push_back(ScoreItem(ScoreStock(turn)));
  return items;
}

std::string TickText(int stock, int pass, platform::TDateTime time) {
  const int close = 1000 + stock + pass * 5;
  const TJsonArray candle = TJsonArray::array(
      {time, 1000 + stock, close + 5, 990 + stock, close, 1000 + pass, int64_t{1000} * close});
  const TJsonArray data = TJsonArray::array({Code(stock), candle});
  return TMyProtocols::ToText(
      TMyProtocols::NewCmdChannelPublishJA("/sise/fast/", ProtoCmd::kCheData, &data));
}

std::string ScoreChangeText(int stock, TItemChangeType changeType) {
  const TJsonArray data =
      TJsonArray::array({Data::Items::kStockScoreTotalDataId, Code(stock),
                         static_cast<int>(changeType), ScoreItem(stock)});
  return TMyProtocols::ToText(
      TMyProtocols::NewCmdChannelPublishJA(ProtoChannel::kData, ProtoCmd::kDataItemChange, &data));
}

// Ticks and score changes alternate.
std::vector<std::string> FrameTexts() {
  const platform::TDateTime now = platform::Now();
  std::vector<std::string> texts;
  texts.reserve(2 * kPairsPerPass);
  for (int pair = 0; pair < kPairsPerPass; ++pair) {
    texts.push_back(TickText(pair % kStockCount, pair / kStockCount, now));
    const int turn = pair / 2;
    if (pair % 2 == 0) {
      texts.push_back(ScoreChangeText(ScoreStock(turn), TItemChangeType::icAdd));
    } else {
      texts.push_back(ScoreChangeText(ScoreStock(turn + kStockCount - kScoreListSize),
                                      TItemChangeType::icRemove));
    }
  }
  return texts;
}

// The core on a loop of this thread that never runs, the master and the score list loaded, one
// listener of each change message.
class DispatchFixture {
 public:
  DispatchFixture() : core_(&loop_, 1) {
    StockItems().FromJA(Master());
    Data::Items::StockScoreTotalItems().FromJA(ScoreListAtPassStart());
    auto& manager = platform::TMessageManager::DefaultManager();
    itemListener_ = manager.Subscribe<TMsgCustomItemChange>(
        [this](const void*, const TMsgCustomItemChange&) { ++changes_; });
    tickListener_ = manager.Subscribe<TMsgCheDataRemote>(
        [this](const void*, const TMsgCheDataRemote&) { ++changes_; });
  }
  ~DispatchFixture() {
    auto& manager = platform::TMessageManager::DefaultManager();
    manager.Unsubscribe<TMsgCustomItemChange>(itemListener_);
    manager.Unsubscribe<TMsgCheDataRemote>(tickListener_);
  }
  DispatchFixture(const DispatchFixture&) = delete;
  DispatchFixture& operator=(const DispatchFixture&) = delete;

  TClientCore& Core() { return core_; }
  int64_t Changes() const { return changes_; }

 private:
  platform::MessageLoop loop_;
  TClientCore core_;
  int64_t changes_ = 0;
  platform::TMessageManager::SubscriptionId itemListener_ = 0;
  platform::TMessageManager::SubscriptionId tickListener_ = 0;
};

void BM_DispatchFrames(benchmark::State& state) {
  const std::vector<std::string> texts = FrameTexts();
  tavu_testing::TempProgramFolder folder;
  {
    DispatchFixture fixture;
    if (StockItems().Count() != kStockCount ||
        Data::Items::StockScoreTotalItems().Count() != kScoreListSize) {
      state.SkipWithError("the stock master or the score list did not load");
    } else {
      size_t next = 0;
      for (auto _ : state) {
        const TJsonArray frame = TJsonArray::parse(texts[next]);
        const TFrameParts parts = ClassifyFrame(frame, TFrameTransport::ftDataMQTT);
        fixture.Core().ProcessChannelPublish(parts.ChannelId, parts.DataCmd, *parts.Data);
        next = next + 1 == texts.size() ? 0 : next + 1;
      }
      state.SetItemsProcessed(state.iterations());
      // 1 when every frame reached the collections and its listener.
      state.counters["announced"] = benchmark::Counter(
          static_cast<double>(fixture.Changes()) / static_cast<double>(state.iterations()));
    }
  }
  // The singletons go before the program folder does.
  platform::ResetForTesting();
}
BENCHMARK(BM_DispatchFrames);

// The JSON library's parse of each text in turn.
void ParseEach(benchmark::State& state, const std::vector<std::string>& texts) {
  size_t next = 0;
  for (auto _ : state) {
    const TJsonArray frame = TJsonArray::parse(texts[next]);
    benchmark::DoNotOptimize(frame.size());
    next = next + 1 == texts.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ParseFramesOnly(benchmark::State& state) { ParseEach(state, FrameTexts()); }
BENCHMARK(BM_ParseFramesOnly);

// ----- The frame roads -----

constexpr size_t kFilterFrameBytes = 200;
constexpr int kFilterCount = 50;
constexpr int kFilterFrames = 1000;

// A change of filter (i % 50) whose name carries i, padded to 200 bytes.
std::string FilterFrameText(int i) {
  const int filterId = i % kFilterCount;
  const std::string id = std::to_string(filterId);
  std::string frame = R"([196,[240,"e1|)" + id + R"(|",1,["e1",)" + id + R"(,"거래량 급증 )" +
                      std::to_string(i) + " ";
  const std::string tail = R"(","api01"]]])";
  frame.append(kFilterFrameBytes - frame.size() - tail.size(), '*');
  return frame + tail;
}

// As the websocket's reader hands them over: with the fast parser's padding room after the text.
std::vector<std::string> FilterFrameTexts() {
  std::vector<std::string> texts;
  for (int i = 0; i < kFilterFrames; ++i) {
    texts.push_back(Data::Types::PaddedFrameText(FilterFrameText(i)));
  }
  return texts;
}

// The calling thread's CPU time in nanoseconds: on a busy machine the wall time counts the other
// programs too.
double ThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// The fast parser's bare parse of each text, in CPU nanoseconds a frame: the fastest of a few
// passes over all of them.
double SimdjsonParseNs(const std::vector<std::string>& texts) {
  std::vector<simdjson::padded_string> padded;
  for (const std::string& text : texts) padded.emplace_back(text);
  simdjson::dom::parser parser;
  double best = 0;
  for (int pass = 0; pass < 20; ++pass) {
    const double start = ThreadCpuNs();
    for (const simdjson::padded_string& text : padded) {
      auto parsed = parser.parse(text);
      benchmark::DoNotOptimize(parsed);
    }
    const double ns = (ThreadCpuNs() - start) / static_cast<double>(padded.size());
    if (pass == 0 || ns < best) best = ns;
  }
  return best;
}

// "road_cpu_ns" is the road's CPU time a frame, "parse_ns" the bare parse's beside it and
// "x_parse" their ratio.
template <class Road>
void RunFilterFrames(benchmark::State& state, Road road) {
  const std::vector<std::string> texts = FilterFrameTexts();
  tavu_testing::TempProgramFolder folder;
  {
    DispatchFixture fixture;
    size_t next = 0;
    const double start = ThreadCpuNs();
    for (auto _ : state) {
      road(fixture.Core(), texts[next]);
      next = next + 1 == texts.size() ? 0 : next + 1;
    }
    const double roadNs = (ThreadCpuNs() - start) / static_cast<double>(state.iterations());
    const double parseNs = SimdjsonParseNs(texts);
    state.counters["road_cpu_ns"] = roadNs;
    state.counters["parse_ns"] = parseNs;
    state.counters["x_parse"] = parseNs > 0 ? roadNs / parseNs : 0;
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFilterFrameBytes));
    state.counters["announced"] = benchmark::Counter(
        static_cast<double>(fixture.Changes()) / static_cast<double>(state.iterations()));
    const auto expected = std::min<int64_t>(state.iterations(), kFilterCount);
    if (Shared::Data::Items::KWFilterItems().Count() != expected) {
      state.SkipWithError("the filters did not reach their list");
    }
  }
  platform::ResetForTesting();
}

void BM_FilterFramesDocumentRoad(benchmark::State& state) {
  RunFilterFrames(state, [](TClientCore& core, const std::string& text) {
    const TJsonArray frame = ParseJsonTextOrThrow(text);
    const TFrameParts parts = ClassifyFrame(frame, TFrameTransport::ftWebSocket);
    core.ProcessCmd(parts.Cmd, *parts.Data);
  });
}
BENCHMARK(BM_FilterFramesDocumentRoad);

void BM_FilterFramesFastRoad(benchmark::State& state) {
  RunFilterFrames(state, [](TClientCore& core, const std::string& text) {
    if (!core.ProcessFrameText(text)) std::abort();
  });
}
BENCHMARK(BM_FilterFramesFastRoad);

// The fast road up to the record: parse, the frame's elements, the record's table reader; the
// rest of BM_FilterFramesFastRoad is the collection's change and its announcement.
void BM_FilterFramesFastReadOnly(benchmark::State& state) {
  const std::vector<std::string> texts = FilterFrameTexts();
  Data::Types::TFrameParser parser;
  size_t next = 0;
  for (auto _ : state) {
    Data::Types::TFrameValue frame;
    if (!parser.ParseInPlace(texts[next], frame)) std::abort();
    Shared::Data::Items::TKWFilterData data;
    data.FromFrame(frame[1][3]);
    benchmark::DoNotOptimize(data.FilterId);
    next = next + 1 == texts.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FilterFramesFastReadOnly);

void BM_FilterFramesSimdjsonParseOnly(benchmark::State& state) {
  std::vector<simdjson::padded_string> texts;
  for (const std::string& text : FilterFrameTexts()) texts.emplace_back(text);
  simdjson::dom::parser parser;
  size_t next = 0;
  for (auto _ : state) {
    auto parsed = parser.parse(texts[next]);
    benchmark::DoNotOptimize(parsed);
    next = next + 1 == texts.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFilterFrameBytes));
}
BENCHMARK(BM_FilterFramesSimdjsonParseOnly);

void BM_FilterFramesDocumentParseOnly(benchmark::State& state) {
  ParseEach(state, FilterFrameTexts());
}
BENCHMARK(BM_FilterFramesDocumentParseOnly);

}  // namespace
