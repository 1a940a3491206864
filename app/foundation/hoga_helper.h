#pragma once
// Tick-size rules of the exchange's price grid (Utils.HogaHelper): the tick (hoga unit) of a price
// by its band, aligning a price with the grid, and stepping it by ticks. Class operations on won
// prices, no state; any thread. The broker layer's THogaHelper builds its limit-price forms on
// these, so both apply this one table and stepping rule.

#include <cstdint>

namespace Utils::HogaHelper {

class THogaHelper {
 public:
  // The tick of the price's band; 0 for a price below 0. KOSPI and KOSDAQ share the table, so
  // isKospi changes nothing (here and below).
  static int64_t HogaUnit(int64_t price, bool isKospi);
  // Aligned down to the grid; unchanged without a tick.
  static int64_t GetNormalizedPrice(int64_t price, bool isKospi);
  // Aligned up to the grid; unchanged on the grid or without a tick.
  static int64_t GetNormalizedPriceUp(int64_t price, bool isKospi);
  // Moved by hogaOffset ticks, each the tick of the price before that step (one below 2000 is
  // 1995). The price is not aligned first.
  static int64_t GetPriceByHogaOffset(int64_t price, bool isKospi, int hogaOffset);
};

}  // namespace Utils::HogaHelper
