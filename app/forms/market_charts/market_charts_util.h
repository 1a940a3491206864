#pragma once
// Small helpers the market-chart windows and the simple chart share: their timers, their
// subscriptions to the default message manager and their log lines. UI thread.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "app/foundation/my_log.h"
#include "platform/format.h"
#include "platform/message_manager.h"
#include "platform/message_subscriptions.h"
#include "platform/timer.h"

namespace market_charts {

// A window's subscriptions: a member after the state its handlers touch, ended with it.
using TSubscriptions = platform::TMessageSubscriptions;

inline std::unique_ptr<platform::Timer> MakeStoppedTimer(int intervalMs,
                                                         std::function<void()> onTimer) {
  auto timer = std::make_unique<platform::Timer>();
  timer->SetEnabled(false);
  timer->SetInterval(intervalMs);
  timer->SetOnTimer(std::move(onTimer));
  return timer;
}

template <class M, class Fn>
void Subscribe(TSubscriptions& subscriptions, Fn&& handler) {
  subscriptions.Add<M>([handler = std::forward<Fn>(handler)](const void* sender, const M& message) {
    handler(sender, message);
  });
}

inline void UnsubscribeAll(TSubscriptions& subscriptions) { subscriptions.Clear(); }

inline void Log(std::string_view tag, std::string_view format,
                std::initializer_list<platform::FormatArg> args) {
  MyDebug().DebugOutput(format, args, false, true, tag);
}

}  // namespace market_charts
