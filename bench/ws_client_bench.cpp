// Received frames per second on the data websocket: from the loopback server through the
// network thread, the loop, classification and parsing to the command event; beside it the same
// frames parsed by the JSON library alone, the floor of the work done per frame.

#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "app/client/my_websocket_client.h"
#include "platform/clock.h"
#include "platform/message_loop.h"
#include "testing/peers/appserver/loopback_app_server.h"

namespace {

constexpr size_t kFrameBytes = 200;
constexpr size_t kBatch = 5000;

// A data-item change of about the size of the server's pushes, padded to 200 bytes.
std::string Frame() {
  std::string frame =
      R"([196,[10,"005930",1,["005930",[46000.395833,71200,72000,70800,71500,12345678,881234567890],1,")";
  const std::string tail = R"("]]])";
  frame.append(kFrameBytes - frame.size() - tail.size(), 'x');
  frame += tail;
  return frame;
}

void BM_ReceiveFramesToCommandEvent(benchmark::State& state) {
  tavu_testing::LoopbackAppServer server;
  platform::RealClock clock;
  platform::MessageLoop loop(clock);
  TMyWebSocketClient client(&loop);
  client.SetServerPort(server.Port());
  client.SetURLParameterText("$TAVU$");

  size_t received = 0;
  size_t target = 0;
  client.SetOnConnect([&](const TWSConnection&) { loop.Quit(); });
  client.SetOnCmd([&](const TWSConnection&, const std::string&, const TJsonArray&, int cmd,
                      const TJsonArray& data) {
    benchmark::DoNotOptimize(data.size());
    if (++received == target) loop.Quit();
  });
  client.SetActive(true);
  loop.Run();
  if (!client.IsConnected()) {
    state.SkipWithError("no connection to the loopback server");
    return;
  }

  const std::string frame = Frame();
  for (auto _ : state) {
    target += kBatch;
    server.SendTextRepeated(frame, kBatch);
    loop.Run();
  }
  state.SetItemsProcessed(static_cast<int64_t>(received));
  state.SetBytesProcessed(static_cast<int64_t>(received * frame.size()));
  client.SetActive(false);
}
BENCHMARK(BM_ReceiveFramesToCommandEvent)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseFramesOrderedJson(benchmark::State& state) {
  const std::string frame = Frame();
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) {
      auto parsed = nlohmann::ordered_json::parse(frame);
      benchmark::DoNotOptimize(parsed);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}
BENCHMARK(BM_ParseFramesOrderedJson)->Unit(benchmark::kMillisecond);

void BM_ParseFramesPlainJson(benchmark::State& state) {
  const std::string frame = Frame();
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) {
      auto parsed = nlohmann::json::parse(frame);
      benchmark::DoNotOptimize(parsed);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}
BENCHMARK(BM_ParseFramesPlainJson)->Unit(benchmark::kMillisecond);

}  // namespace
