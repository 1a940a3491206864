/*
 * Finds the tick size for a price in a descending band table and uses it to round prices down or
 * up and to step them tick by tick.
 */
#include "app/foundation/hoga_helper.h"

#include <iterator>

namespace Utils::HogaHelper {
namespace {

struct TTickBand {
  int64_t lowest;  // first price of the band
  int64_t tick;
};

// The exchange's bands, highest first.
constexpr TTickBand kTickBands[] = {
    {500000, 1000}, {200000, 500}, {50000, 100}, {20000, 50}, {5000, 10}, {2000, 5}, {0, 1},
};

}  // namespace

int64_t THogaHelper::HogaUnit(int64_t price, bool /*isKospi*/) {
  // First match wins, so the bands must stay in descending order: 199999 skips 200000 and gets
  // 100.
  for (const TTickBand& band : kTickBands) {
    if (price >= band.lowest) return band.tick;
  }
  return 0;
}

int64_t THogaHelper::GetNormalizedPrice(int64_t price, bool isKospi) {
  const int64_t tick = HogaUnit(price, isKospi);
  if (tick <= 0) return price;
  return price - price % tick;
}

int64_t THogaHelper::GetNormalizedPriceUp(int64_t price, bool isKospi) {
  const int64_t tick = HogaUnit(price, isKospi);
  if (tick <= 0) return price;
  const int64_t rest = price % tick;
  // 2001 has tick 5 and rest 1, giving 2005.
  return rest > 0 ? price + tick - rest : price;
}

int64_t THogaHelper::GetPriceByHogaOffset(int64_t price, bool isKospi, int hogaOffset) {
  const int64_t direction = hogaOffset > 0 ? 1 : -1;
  // Widened before negating, because the lowest int has no positive int counterpart.
  int64_t steps = hogaOffset > 0 ? int64_t{hogaOffset} : -int64_t{hogaOffset};
  for (; steps > 0; --steps) {
    // Looked up again at each step, since a move can cross into another band.
    const int64_t tick = HogaUnit(price, isKospi);
    if (tick == 0) break;  // below 0: no tick, nothing moves any more
    price += direction * tick;
  }
  return price;
}

}  // namespace Utils::HogaHelper
