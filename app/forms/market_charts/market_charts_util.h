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
#include "platform/timer.h"

namespace market_charts {

using TSubscriptions =
    std::vector<std::pair<std::type_index, platform::TMessageManager::SubscriptionId>>;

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
  const auto id = platform::TMessageManager::DefaultManager().Subscribe<M>(
      [handler = std::forward<Fn>(handler)](const void* sender, const M& message) {
        handler(sender, message);
      });
  subscriptions.emplace_back(typeid(M), id);
}

inline void UnsubscribeAll(TSubscriptions& subscriptions) {
  for (const auto& [type, id] : subscriptions) {
    platform::TMessageManager::DefaultManager().Unsubscribe(type, id);
  }
  subscriptions.clear();
}

inline void Log(std::string_view tag, std::string_view format,
                std::initializer_list<platform::FormatArg> args) {
  MyDebug().DebugOutput(format, args, false, true, tag);
}

}  // namespace market_charts
