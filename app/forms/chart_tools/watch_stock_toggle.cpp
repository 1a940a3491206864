/*
 * Turns one toggle call into server requests, judged by the local list as it stands at that
 * moment. If the group has stock rows with the code, a remove goes out for each of them, otherwise
 * a single insert.
 */
#include "app/forms/chart_tools/watch_stock_toggle.h"

#include <nlohmann/json.hpp>

#include "app/client/jo_client_core.h"
#include "app/foundation/data/watch_stock_items.h"

namespace WatchStocks {

using Shared::Data::Items::TWatchStockData;
using Shared::Data::Items::TWatchStockNodeType;

void ToggleWatchStock(int dataId, const std::string& stockCode) {
  auto* list = Shared::Data::Items::WatchStockItemsCore().Items(dataId);
  if (list == nullptr || stockCode.empty()) return;
  const std::string userId = JOClientCore().UserId();
  bool removed = false;
  // The loop walks this array, not the list itself.
  const auto items = list->ToArray();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const TWatchStockData& row = (*it)->Data();
    // Blank rows are passed over, as only stock rows count for the toggle.
    if (row.NodeType != TWatchStockNodeType::ntStock || row.StockCode != stockCode) continue;
    JOClientCore().SendWatchStocksRemove(userId, dataId, row.ToJA());
    removed = true;
  }
  if (removed) return;
  // Count() is one past the last position: with rows 0 to 4 the new row gets index 5.
  const TWatchStockData row = TWatchStockData::Create(
      list->Count(), stockCode, TWatchStockNodeType::ntStock, 0, "", false, "");
  JOClientCore().SendWatchStocksInsert(userId, dataId, row.ToJA());
}

bool IsWatchedStock(int dataId, const std::string& stockCode) {
  const auto* list = Shared::Data::Items::WatchStockItemsCore().Items(dataId);
  return list != nullptr && !stockCode.empty() && list->ExistsStockCode(stockCode);
}

}  // namespace WatchStocks
