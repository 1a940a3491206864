#pragma once
// The unfilled orders of the default account as the open-order reply reports them: totals per
// side and stock, and the bulk cancel through the request queue (one cancel per order; the list
// stays until the next reply replaces it). One process-wide instance; user-interface thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/json_types.h"
#include "app/hts/hts_types.h"

namespace Hts::Quorel::ActiveOrders {

using Lib::Types::TOrderType;

inline constexpr const char* kActiveOrdersDSOId = "210006";

class TActiveOrders;

class TActiveOrder {
 public:
  explicit TActiveOrder(TActiveOrders* AOwner);
  TActiveOrder(const TActiveOrder&) = delete;
  TActiveOrder& operator=(const TActiveOrder&) = delete;

  // Reads row AIndex of the latest open-order reply.
  void UpdateValues(int AIndex);

  const std::string& DSOId() const { return FDSOId; }
  const std::string& StockName() const { return FStockName; }
  const std::string& StockCode() const { return FStockCode; }
  // The order kind as plain text.
  const std::string& OrderGubun() const { return FOrderGubun; }
  TOrderType OrderType() const { return FOrderType; }

  std::string order_no;
  int32_t order_cnt = 0;
  int32_t order_price = 0;
  int32_t non_contract_cnt = 0;
  std::string meme_gubun;
  std::string order_gubun;
  uint8_t jang_gubun = 0;
  std::string credit_gubun;
  std::string trade_gubun;
  std::string jong_code;
  std::string jong_code_hide;

 private:
  TActiveOrders* FOwner;
  std::string FDSOId;
  std::string FStockName;
  std::string FStockCode;
  std::string FOrderGubun;
  TOrderType FOrderType = TOrderType::otBid;
};

class TActiveOrders {
 public:
  TActiveOrders();
  ~TActiveOrders();
  TActiveOrders(const TActiveOrders&) = delete;
  TActiveOrders& operator=(const TActiveOrders&) = delete;

  // Replaces every order with the rows of the latest open-order reply.
  void UpdateValues();
  TActiveOrder* GetItems(int AIndex) const;
  int Count() const { return static_cast<int>(FList.size()); }
  int32_t GetTotalBuyMicheQty(const std::string& AStockCode) const;
  int32_t GetTotalSellMicheQty(const std::string& AStockCode) const;
  // Unfilled quantity times price over every bid.
  int64_t GetTotalBuyMicheAmt() const;
  // Queue one cancel per order of the side (of that stock); the unfilled quantity cancelled.
  int32_t CancelOrders(TOrderType AOrderType);
  int32_t CancelOrders(const std::string& AStockCode, TOrderType AOrderType);

  const std::string& DSOId() const { return FDSOId; }
  TJsonObject& JO() { return *FJO; }
  void Clear() { FList.clear(); }

 private:
  int32_t TotalMicheQty(const std::string& AStockCode, TOrderType AOrderType) const;
  int32_t CancelMatching(const std::string* AStockCode, TOrderType AOrderType);

  std::vector<std::unique_ptr<TActiveOrder>> FList;
  std::string FDSOId = kActiveOrdersDSOId;
  std::unique_ptr<TJsonObject> FJO;
};

// The process-wide list, created on first use.
TActiveOrders& ActiveOrders();

}  // namespace Hts::Quorel::ActiveOrders
