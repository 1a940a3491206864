// The core's answers about the user, the tradable items, prices on the tick ladder and the
// amounts an order may use. User-interface thread, as the rest of the core.
#include "app/broker/open_api_core.h"

#include "app/broker/open_api_hoga_helper.h"
#include "platform/format.h"
#include "platform/thread_check.h"

namespace OpenApi::Core {

using PriceHelper = OpenApi::Utils::HogaHelper::THogaHelper;

// An id that already holds '@' is kept, so "kim@system" comes back unchanged, while "kim" gets '@'
// and the broker's key appended.
std::string TOpenApiCore::GetFullUserIdEx(const std::string& userId, TOpenApiType openApiType) {
  if (userId.find('@') != std::string::npos) return userId;
  return platform::Format("%s@%s", userId, OpenApi::Types::OpenApiTypeKey(openApiType));
}

// Tests the ending with exact case, so a plain id without the suffix does not pass.
bool TOpenApiCore::IsSuperAdminId(const std::string& userId) { return userId.ends_with("@system"); }

std::string TOpenApiCore::TradeItemName(const std::string& itemCode) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  return FTradeItems->GetItemName(itemCode);
}

int TOpenApiCore::TradeItemStdPrice(const std::string& itemCode) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // Narrowed to int, so the standard price has to fit that range.
  return static_cast<int>(FTradeItems->GetStdPrice(itemCode));
}

// Needs no thread check, as it passes on its argument and reads nothing of the core.
int64_t TOpenApiCore::HogaUnit(int64_t price) const { return PriceHelper::HogaUnit(price); }

int64_t TOpenApiCore::GetNormalizedPrice(int64_t price, bool alignUpper) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  return PriceHelper::GetNormalizedPrice(price, alignUpper);
}

// The helper finds the item by code through the source the core manager installs, which reads the
// current core. If this core is cached but not current, the item comes from the other core's list,
// not from FTradeItems.
int64_t TOpenApiCore::GetNormalizedPrice(const std::string& itemCode, int64_t price,
                                         bool alignUpper) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  return PriceHelper::GetNormalizedPrice(itemCode, price, alignUpper);
}

int64_t TOpenApiCore::GetNormalizedPrice(const TTradeItem* tradeItem, int64_t price,
                                         bool alignUpper) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  return PriceHelper::GetNormalizedPrice(tradeItem, price, alignUpper);
}

int64_t TOpenApiCore::GetPriceByHogaOffset(int64_t price, int hogaOffset) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  return PriceHelper::GetPriceByHogaOffset(price, hogaOffset);
}

// Looks the item up by code in the current core too, as the code form of GetNormalizedPrice does.
int64_t TOpenApiCore::GetPriceByHogaOffset(const std::string& itemCode, int64_t price,
                                           int hogaOffset) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  return PriceHelper::GetPriceByHogaOffset(itemCode, price, hogaOffset);
}

int64_t TOpenApiCore::GetPriceByHogaOffset(const TTradeItem* tradeItem, int64_t price,
                                           int hogaOffset) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  return PriceHelper::GetPriceByHogaOffset(tradeItem, price, hogaOffset);
}

// Adds up the money tied to a stock: the MesuAmt of its cash position plus quantity times price of
// its open buy orders. With MesuAmt 1,000,000 and an open buy of 10 at 50,000, the result is
// 1,500,000.
int64_t TOpenApiCore::GetStockHoldAmt(const std::string& itemCode) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  int64_t amount = 0;
  if (Data::JangoItems::TJangoItemPtr position = FJangoItems->FindCash(itemCode)) {
    amount = position->MesuAmt;
  }
  for (const TMicheItems::ItemPtr& order : FMicheItems->List()) {
    // Sells, modifies and cancels are passed over. A buy order with price 0 is counted but adds
    // nothing.
    if (order->ItemCode() != itemCode || order->OrderType() != TOrderType::otBuy) continue;
    amount += order->MicheQty() * order->OrderPrice();
  }
  return amount;
}

int64_t TOpenApiCore::CashAmtForOrder() const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  const TDepositInfo info = DepositInfo();
  // Until the deposit record has been updated the answer is 0, so a caller cannot tell "not known
  // yet" from "no cash".
  return info.WasUpdated() ? info.CashAmt : 0;
}

int64_t TOpenApiCore::MaxCashAmtForOrder() const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  const TDepositInfo info = DepositInfo();
  // Follows the same rule as CashAmtForOrder, with 0 before the first update.
  return info.WasUpdated() ? info.MaxCashAmt : 0;
}

void TOpenApiCore::UpdateCheItemOfJangoItem(TJangoItem& jangoItem) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  const TCheItem che = FTradeItems->GetCheItem(jangoItem.ItemCode);
  // Without a positive price there is nothing to value the position with, so it keeps its present
  // figures.
  if (che.CurrPrice <= 0) return;
  // The order matters, as the price data has to be in the position before ProcessRealtimeData runs
  // on it.
  jangoItem.ApplyCheItem(che);
  jangoItem.ProcessRealtimeData();
}

}  // namespace OpenApi::Core
