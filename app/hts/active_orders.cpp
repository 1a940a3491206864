/*
 * Turns the rows of the open-order reply into order objects, answers sums over them and queues
 * cancels for them. A refresh drops the whole list and builds one object per row, each reading its
 * own fields through the reply id it copied from the list. The sums and the cancels then work on
 * those stored values and never go back to the reply. Both public cancel calls share one private
 * walk that differs only in whether a stock is given, and wrap it in start and end log lines.
 */
#include "app/hts/active_orders.h"

#include <nlohmann/json.hpp>

#include "app/broker/quorel/engine/quorel_api.h"
#include "app/foundation/my_log.h"
#include "app/hts/quorel_lib.h"
#include "app/hts/requests.h"
#include "app/hts/stocks.h"
#include "platform/singletons.h"

namespace Hts::Quorel::Lib::Types {

std::string OrderTypeText(TOrderType AType) { return AType == TOrderType::otAsk ? "매도" : "매수"; }

// Only ortMedo gets its own id; every other request type shares the second one.
std::string OrderReqTypeDSOId(TOrderReqType AType) {
  return AType == TOrderReqType::ortMedo ? "100002" : "100001";
}

}  // namespace Hts::Quorel::Lib::Types

namespace Hts::Quorel::ActiveOrders {

using Lib::QuorelLib;
using OpenApi::Libs::Quorel::Dll::Api::TQuorelApi;

namespace {

constexpr std::string_view kTagOrder = "DSO_ORDER";

}  // namespace

// The owner must not be null: its reply id is read here, before any row can be loaded.
TActiveOrder::TActiveOrder(TActiveOrders* AOwner) : FOwner(AOwner), FDSOId(AOwner->DSOId()) {}

void TActiveOrder::UpdateValues(int AIndex) {
  auto& lib = QuorelLib();
  const auto text = [&](const char* field) {
    return lib.GetTRFieldStringEx2(FDSOId, "OutBlock2", field, AIndex);
  };
  const auto integer = [&](const char* field) {
    return lib.GetTRFieldLongEx(FDSOId, "OutBlock2", field, AIndex);
  };
  // The raw reply fields are stored as they come, and the code, name, kind and side are derived
  // from them. So jong_code must be read before FStockCode, and FStockCode before the name lookup.
  order_no = text("order_no");
  jong_code = text("jong_code");
  FStockCode = TQuorelApi::MyStkNameToStocCode(jong_code);
  FStockName = Stocks::Stocks().StockName(FStockCode);
  order_gubun = text("order_gubun");
  FOrderGubun = TQuorelApi::MyOrderGubunText(order_gubun);
  // Maps the engine's side onto this layer's own enum; whatever the engine does not call an ask
  // counts as a bid.
  FOrderType = TQuorelApi::MyOrderType(order_gubun) ==
                       OpenApi::Libs::Quorel::Lib::Types::TOrderType::otAsk
                   ? TOrderType::otAsk
                   : TOrderType::otBid;
  order_price = integer("order_price");
  order_cnt = integer("order_cnt");
  non_contract_cnt = integer("non_contract_cnt");
  jong_code_hide = text("jong_code_hide");
  jang_gubun = lib.GetTRFieldByteEx(FDSOId, "OutBlock2", "jang_gubun", AIndex);
  trade_gubun = text("trade_gubun");
  credit_gubun = text("credit_gubun");
  meme_gubun = text("meme_gubun");
}

TActiveOrders& ActiveOrders() { return platform::Singleton<TActiveOrders>::Instance(); }

TActiveOrders::TActiveOrders() : FJO(std::make_unique<TJsonObject>(TJsonObject::object())) {}

TActiveOrders::~TActiveOrders() = default;

void TActiveOrders::UpdateValues() {
  // Frees the old orders, so a pointer got from GetItems must not be kept across a refresh. A
  // reply without rows leaves the list empty.
  FList.clear();
  // A negative row count is treated as no rows.
  const int rows = std::max(Quorel::QuorelApi().GetRowCount(FDSOId, "OutBlock2"), 0);
  for (int i = 0; i < rows; ++i) {
    auto order = std::make_unique<TActiveOrder>(this);
    order->UpdateValues(i);
    FList.push_back(std::move(order));
  }
}

TActiveOrder* TActiveOrders::GetItems(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) return nullptr;
  return FList[static_cast<size_t>(AIndex)].get();
}

int32_t TActiveOrders::TotalMicheQty(const std::string& AStockCode, TOrderType AOrderType) const {
  int32_t total = 0;
  for (const auto& order : FList) {
    if (order->StockCode() == AStockCode && order->OrderType() == AOrderType) {
      total += order->non_contract_cnt;
    }
  }
  return total;
}

int32_t TActiveOrders::GetTotalBuyMicheQty(const std::string& AStockCode) const {
  return TotalMicheQty(AStockCode, TOrderType::otBid);
}

int32_t TActiveOrders::GetTotalSellMicheQty(const std::string& AStockCode) const {
  return TotalMicheQty(AStockCode, TOrderType::otAsk);
}

int64_t TActiveOrders::GetTotalBuyMicheAmt() const {
  int64_t total = 0;
  for (const auto& order : FList) {
    if (order->OrderType() == TOrderType::otBid) {
      // Widened before the multiplication, because an amount easily passes 32 bits: 300 shares at
      // 10,000,000 make 3,000,000,000, above the int32_t limit of 2,147,483,647.
      total += int64_t{order->non_contract_cnt} * order->order_price;
    }
  }
  return total;
}

// A null AStockCode means every stock. Orders are cancelled from the last row to the first, and
// the list itself is not changed.
int32_t TActiveOrders::CancelMatching(const std::string* AStockCode, TOrderType AOrderType) {
  int32_t total = 0;
  // A cancel's builder may run callbacks; walk a copy of the list's order.
  std::vector<TActiveOrder*> orders;
  for (const auto& order : FList) orders.push_back(order.get());
  for (auto it = orders.rbegin(); it != orders.rend(); ++it) {
    TActiveOrder& order = **it;
    if (order.OrderType() != AOrderType) continue;
    if (AStockCode && order.StockCode() != *AStockCode) continue;
    // Counts the quantity as the last reply gave it, when the cancel is requested and not when it
    // is confirmed. Two matching orders with 30 and 20 unfilled return 50.
    total += order.non_contract_cnt;
    Requests::Requests().RequestCancelOrder(order.StockCode(), order.order_no);
    MyDebug().DebugOutput(
        "[%s.CancelOrders] 주문 취소|종목코드=%s|종목명=%s|주문유형=%s|원주문번호=%s|미체결=%d",
        {"TActiveOrders", order.StockCode(), order.StockName(),
         Lib::Types::OrderTypeText(AOrderType), order.order_no, order.non_contract_cnt},
        false, true, kTagOrder);
  }
  return total;
}

int32_t TActiveOrders::CancelOrders(TOrderType AOrderType) {
  MyDebug().DebugOutput("전체 주문 취소 시작", false, true, kTagOrder);
  const int32_t total = CancelMatching(nullptr, AOrderType);
  MyDebug().DebugOutput("전체 주문 취소 종료", false, true, kTagOrder);
  return total;
}

int32_t TActiveOrders::CancelOrders(const std::string& AStockCode, TOrderType AOrderType) {
  const std::string name = Stocks::Stocks().StockName(AStockCode);
  MyDebug().DebugOutput("전체 주문 취소 시작|종목코드=%s|종목명=%s", {AStockCode, name}, false,
                        true, kTagOrder);
  const int32_t total = CancelMatching(&AStockCode, AOrderType);
  MyDebug().DebugOutput("전체 주문 취소 종료|종목코드=%s|종목명=%s", {AStockCode, name}, false,
                        true, kTagOrder);
  return total;
}

}  // namespace Hts::Quorel::ActiveOrders
