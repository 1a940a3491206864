/*
 * Rounds prices to the price grid and moves them along it by steps, leaving the arithmetic to the
 * foundation's helper. The overloads build on each other: those with a stock code look up the
 * trade item, those with an item clamp the result to its limits, and the plain ones only use the
 * grid. Without a source or an item the price is still rounded but not limited.
 */
#include "app/broker/open_api_hoga_helper.h"

#include "app/broker/trade_items.h"
#include "app/foundation/hoga_helper.h"
#include "platform/singletons.h"

namespace OpenApi::Utils::HogaHelper {
namespace {

// The table and the stepping rule are the foundation's; the market flag changes nothing there.
using Grid = ::Utils::HogaHelper::THogaHelper;
constexpr bool kAnyMarket = false;

// With ULPrice 13000 and DLPrice 7000, 13500 becomes 13000, 6900 becomes 7000 and 10000 stays. A
// limit is returned as it stands, without another rounding.
int64_t ClampToLimits(const TTradeItem* tradeItem, int64_t price) {
  if (!tradeItem) return price;
  if (price > tradeItem->ULPrice()) return tradeItem->ULPrice();
  if (price < tradeItem->DLPrice()) return tradeItem->DLPrice();
  return price;
}

// Borrowed: the source must outlive its use here or be replaced by null first.
const TTradeItemSource* gTradeItemSource = nullptr;

const TTradeItem* CurrentTradeItem(const std::string& stockCode) {
  return gTradeItemSource ? gTradeItemSource->FindTradeItem(stockCode) : nullptr;
}

}  // namespace

void SetTradeItemSource(const TTradeItemSource* source) { gTradeItemSource = source; }

int64_t THogaHelper::HogaUnit(int64_t price) { return Grid::HogaUnit(price, kAnyMarket); }

int64_t THogaHelper::HogaUnit(int64_t price, bool isKospi) {
  return Grid::HogaUnit(price, isKospi);
}

int64_t THogaHelper::GetNormalizedPrice(int64_t price) {
  return Grid::GetNormalizedPrice(price, kAnyMarket);
}

// The flag here is the rounding direction, while in HogaUnit and GetNormalizedPriceUp a bool in
// the same place is the market.
int64_t THogaHelper::GetNormalizedPrice(int64_t price, bool alignUpper) {
  return alignUpper ? GetNormalizedPriceUp(price) : GetNormalizedPrice(price);
}

int64_t THogaHelper::GetNormalizedPriceUp(int64_t price) {
  return Grid::GetNormalizedPriceUp(price, kAnyMarket);
}

int64_t THogaHelper::GetNormalizedPriceUp(int64_t price, bool isKospi) {
  return Grid::GetNormalizedPriceUp(price, isKospi);
}

int64_t THogaHelper::GetPriceByHogaOffset(int64_t price, int hogaOffset) {
  return Grid::GetPriceByHogaOffset(price, kAnyMarket, hogaOffset);
}

int64_t THogaHelper::GetPriceByHogaOffset(int64_t price, bool isKospi, int hogaOffset) {
  return Grid::GetPriceByHogaOffset(price, isKospi, hogaOffset);
}

int64_t THogaHelper::GetNormalizedPrice(const TTradeItem* tradeItem, int64_t price,
                                        bool alignUpper) {
  // Clamping comes last because rounding up can step past the upper limit.
  return ClampToLimits(tradeItem, GetNormalizedPrice(price, alignUpper));
}

int64_t THogaHelper::GetPriceByHogaOffset(const TTradeItem* tradeItem, int64_t price,
                                          int hogaOffset) {
  // The steps are counted on the unlimited grid, and only the final price is clamped.
  return ClampToLimits(tradeItem, GetPriceByHogaOffset(price, hogaOffset));
}

int64_t THogaHelper::GetNormalizedPrice(const std::string& stockCode, int64_t price,
                                        bool alignUpper) {
  return GetNormalizedPrice(CurrentTradeItem(stockCode), price, alignUpper);
}

int64_t THogaHelper::GetPriceByHogaOffset(const std::string& stockCode, int64_t price,
                                          int hogaOffset) {
  return GetPriceByHogaOffset(CurrentTradeItem(stockCode), price, hogaOffset);
}

THogaHelper& HogaHelper() { return platform::Singleton<THogaHelper>::Instance(); }

}  // namespace OpenApi::Utils::HogaHelper
