/*
 * Queues stock codes and registers them in batches from a timer. CheckAdd puts a first-time code
 * in the queue and starts the timer. While MQTT is connected, each tick takes codes from the front
 * and hands those in the stock master to RegisterCode, which may queue a code once more.
 */
#include "app/client/realtime_core.h"

#include "app/client/mqtt_client.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/my_log.h"
#include "platform/singletons.h"

namespace {

constexpr char kRealtimeDebugTag[] = "실시간_디버그";
constexpr char kLogProgress[] = "=====> TRealtimeCore|RemainCount=%d|RegCount=%d|FirstDic=%d";

}  // namespace

TRealtimeCore::TRealtimeCore(platform::MessageLoop* loop, TMQTTClient* mqttClient,
                             bool simpleRealtimeMode)
    : FMQTTClient(mqttClient), FSimpleRealtimeMode(simpleRealtimeMode), FReqStockItemTimer(loop) {
  FReqStockItemTimer.SetEnabled(false);
  FReqStockItemTimer.SetInterval(kPumpIntervalMs);
  FReqStockItemTimer.SetOnTimer([this] { DoReqStockItemTimer(); });
}

TRealtimeCore::~TRealtimeCore() = default;

TMQTTClient& TRealtimeCore::Client() const {
  return FMQTTClient != nullptr ? *FMQTTClient : MQTTClient();
}

bool TRealtimeCore::IsMQTTConnected() const { return Client().IsConnected(); }

void TRealtimeCore::CheckAdd(const std::string& stockCode) {
  // Tested before the assignment below, which inserts the code and would make a new one look
  // known.
  const bool added = FDic.count(stockCode) == 0;
  FDic[stockCode] = platform::Now();
  if (!added) return;
  FReqList.push_back(stockCode);
  FReqStockItemTimer.SetEnabled(true);
}

void TRealtimeCore::Clear() {
  FDic.clear();
  FFirstDic.clear();
  FReqList.clear();
}

void TRealtimeCore::DoReqStockItemTimer() {
  if (IsMQTTConnected()) {
    int taken = 0;
    while (!FReqList.empty() && taken < kCodesPerTick) {
      const std::string code = std::move(FReqList.front());
      FReqList.pop_front();
      ++taken;
      if (StockItems().Exists(code)) RegisterCode(code);
      // Measured after RegisterCode, which may have put the code back; a line is written at 101,
      // 51 or 1 codes left.
      if (FReqList.size() % kCodesPerTick == 1) {
        MyDebug().DebugOutput(kLogProgress,
                              {static_cast<int>(FReqList.size()), RegCount(), FirstCount()}, false,
                              true, kRealtimeDebugTag);
      }
    }
  }
  // While disconnected, waiting codes keep the timer running, so the next ticks look for the
  // connection again. An empty queue stops it until CheckAdd brings a new code.
  FReqStockItemTimer.SetEnabled(!FReqList.empty());
}

void TRealtimeCore::RegisterCode(const std::string& stockCode) {
  // With A and B queued the order is A, B, A, B; on the second round FFirstDic already holds the
  // code.
  if (FFirstDic.count(stockCode) == 0) {
    // A new code comes round once more, so that every code is registered twice.
    FFirstDic[stockCode] = platform::Now();
    FReqList.push_back(stockCode);
  }
  RegisterStockRealtime(stockCode);
}

void TRealtimeCore::RegisterStockRealtime(const std::string& stockCode) {
  if (FSimpleRealtimeMode) return;
  TMQTTClient& client = Client();
  client.SendChannelSubscribeCheData(stockCode);
  client.SendChannelSubscribeRealtimeStock(stockCode);
  client.SendChannelSubscribeNewHighPriceData(stockCode);
}

TRealtimeCore& RealtimeCore() { return platform::Singleton<TRealtimeCore>::Instance(); }
