// The messenger window's list of a channel: the page calls for 1 000 stored messages, each body
// scanned for stock names and codes among 2 500 registered stocks and the message object sent as
// Base64, newest first as the window walks the store.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/client/messenger/messenger_msg_items_core.h"
#include "app/client/messenger/messenger_page_calls.h"
#include "app/foundation/data/stock_parser.h"
#include "platform/date_time.h"

namespace {

constexpr int kStockCount = 2500;
constexpr int kMsgCount = 1000;

// Six digits for every i below kStockCount.
std::string StockCode(int i) { return std::to_string(100000 + i); }
std::string StockName(int i) { return "종목" + std::to_string(i) + "전자"; }

void BM_ChannelPageCalls(benchmark::State& state) {
  namespace SP = Shared::Module::StockParser;
  for (int i = 0; i < kStockCount; ++i) SP::StockParser().AddStockData(StockCode(i), StockName(i));
  TMessengerMsgItemsCore store;
  const platform::TDateTime now = platform::Now();
  for (int i = 0; i < kMsgCount; ++i) {
    TMessengerMsg msg;
    msg.InfoData.MsgId = i + 1;
    msg.InfoData.CpId = "CP1";
    msg.InfoData.ChId = "E1";
    msg.InfoData.MsgType = TMessengerMsgType::mtExpert;
    msg.InfoData.TimeStamp = now;
    msg.MsgData.Title = "오늘의 시황 " + std::to_string(i);
    msg.MsgData.Body = "오늘 " + StockName(i % kStockCount) + "이 강세, " + StockCode(i * 7 % kStockCount) +
                       " 와 " + StockName(i * 13 % kStockCount) +
                       "도 주목합니다. <a href=\"https://news.example/" + std::to_string(i) +
                       "\">기사</a> 거래량이 늘었고 외국인 매수가 이어졌습니다.";
    msg.MsgData.Date = now;
    store.AddOrUpdate(msg);
  }
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<std::string> calls;
    calls.reserve(kMsgCount + 4);
    calls.emplace_back(kMsgClearScript);
    calls.emplace_back(kMsgBeginUpdateScript);
    store.Iterate("CP1", "E1", false,
                  [&](const std::string&, const std::string&, const TMessengerMsg& msg, bool&) {
                    calls.push_back(AddMsgScript(msg, "http://h/TAVU/msg/icons/xp-E1.png", true, now));
                  });
    calls.emplace_back(kMsgEndUpdateScript);
    bytes = 0;
    for (const std::string& call : calls) bytes += call.size();
    benchmark::DoNotOptimize(calls.data());
  }
  state.counters["script_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ChannelPageCalls)->Unit(benchmark::kMillisecond);

}  // namespace
