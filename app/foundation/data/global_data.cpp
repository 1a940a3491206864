#include "app/foundation/data/global_data.h"

#include <algorithm>
#include <cstdint>

#include "platform/singletons.h"

namespace {

constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kMsPerMinute = 60 * kMsPerSecond;
constexpr int64_t kMsPerHour = 60 * kMsPerMinute;

constexpr int64_t kMarketOpenMs = 9 * kMsPerHour;
// Investor-flow requests pause around the close, while the day's figures are settled.
constexpr int64_t kSPTRPauseStartMs = 15 * kMsPerHour + 19 * kMsPerMinute;
constexpr int64_t kSPTRPauseEndMs = 15 * kMsPerHour + 35 * kMsPerMinute;
// Daily requests pause from 05:00 to 06:59:59.999, while the servers prepare the new day.
constexpr int kDailyTRPauseFirstHour = 5;
constexpr int kDailyTRPauseLastHour = 6;

// The local time of day of the default clock in whole milliseconds.
int64_t LocalMsOfDay() {
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  platform::DecodeTime(platform::Now(), hour, minute, second, millisecond);
  return hour * kMsPerHour + minute * kMsPerMinute + second * kMsPerSecond + millisecond;
}

}  // namespace

bool TGlobalData::IsBeforeMarketOpen() const { return LocalMsOfDay() < kMarketOpenMs; }

bool TGlobalData::CanRequestSPTR() const {
  const int64_t now = LocalMsOfDay();
  return now < kSPTRPauseStartMs || now > kSPTRPauseEndMs;
}

bool TGlobalData::CanRequestTRByLocalTime() {
  const int hour = platform::HourOf(platform::Now());
  return hour < kDailyTRPauseFirstHour || hour > kDailyTRPauseLastHour;
}

TGlobalData& GlobalData() { return platform::Singleton<TGlobalData>::Instance(); }

namespace {
int g_price_highlight_interval_ms = kDefaultPriceHighlightIntervalMs;
}  // namespace

int PriceHighlightIntervalMs() { return g_price_highlight_interval_ms; }

void SetPriceHighlightIntervalMs(int value) {
  g_price_highlight_interval_ms = std::max(value, kMinPriceHighlightIntervalMs);
}
