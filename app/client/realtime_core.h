#pragma once
// TRealtimeCore (RealtimeCore()): the stocks whose per-stock realtime channels the program has
// registered on the data MQTT connection, and the pump that registers newly wanted stocks at a
// bounded pace (at most 50 a tick of a 2 ms timer, each stock twice, first in first out), so that
// thousands of registrations after the stock master do not block the user interface.
// User-interface thread only.

#include <deque>
#include <string>
#include <unordered_map>

#include "platform/date_time.h"
#include "platform/message_loop.h"
#include "platform/timer.h"

class TMQTTClient;

// Realtime prices come from the aggregated MQTT topics in this build, so the realtime core
// subscribes no per-stock channels. Fixed when the program is built.
inline constexpr bool SimpleRealtimeMode = true;
// The pages are hosted by the page host of the window layer in this build; the embedded Chromium
// host is neither started nor used. Fixed when the program is built.
inline constexpr bool CEFEnabled = false;

class TRealtimeCore {
 public:
  static constexpr int kPumpIntervalMs = 2;
  static constexpr int kCodesPerTick = 50;

  // The pump runs on `loop` (or the calling thread's loop) and registers on `mqttClient`
  // (MQTTClient() when null). Empty, the pump stopped.
  explicit TRealtimeCore(platform::MessageLoop* loop = nullptr, TMQTTClient* mqttClient = nullptr,
                         bool simpleRealtimeMode = SimpleRealtimeMode);
  virtual ~TRealtimeCore();
  TRealtimeCore(const TRealtimeCore&) = delete;
  TRealtimeCore& operator=(const TRealtimeCore&) = delete;

  // Stamps the code with the time; a code not asked for before is queued and the pump started.
  void CheckAdd(const std::string& stockCode);
  // Forgets every code; the pump stops at its next tick.
  void Clear();

  // Codes asked for, codes registered at least once, codes waiting (in order).
  int RegCount() const { return static_cast<int>(FDic.size()); }
  int FirstCount() const { return static_cast<int>(FFirstDic.size()); }
  const std::deque<std::string>& ReqList() const { return FReqList; }
  bool PumpRunning() const { return FReqStockItemTimer.Running(); }

 protected:
  virtual bool IsMQTTConnected() const;
  // Subscribes the stock's tick, realtime and new-high channels, unless in the simple mode.
  virtual void RegisterStockRealtime(const std::string& stockCode);

 private:
  TMQTTClient& Client() const;
  void DoReqStockItemTimer();
  void RegisterCode(const std::string& stockCode);

  TMQTTClient* FMQTTClient;
  const bool FSimpleRealtimeMode;
  std::unordered_map<std::string, platform::TDateTime> FDic;
  std::unordered_map<std::string, platform::TDateTime> FFirstDic;
  std::deque<std::string> FReqList;
  platform::Timer FReqStockItemTimer;
};

// The process-wide realtime core, created on first use on the calling thread's loop.
TRealtimeCore& RealtimeCore();
