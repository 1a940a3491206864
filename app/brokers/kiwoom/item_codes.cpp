/*
 * Keeps a shared table of stock codes with their names and markets, filled through AddItem and
 * read by lookup or Iterate.
 */
#include "app/brokers/kiwoom/item_codes.h"

#include <vector>

#include "platform/format.h"
#include "platform/singletons.h"

namespace OpenApi::Libs::KH::ItemCodes {

const char* MarketTypeName(TMarketType type) {
  switch (type) {
    case TMarketType::mtNone: return "mtNone";
    case TMarketType::mtKospi: return "mtKospi";
    case TMarketType::mtKosdaq: return "mtKosdaq";
    case TMarketType::mtETF: return "mtETF";
    case TMarketType::mtELW: return "mtELW";
  }
  return "mtNone";
}

std::string TCodeItem::DebugText() const {
  return platform::Format("종목코드=%s|종목명=%s|시장=%s", FItemCode, FItemName,
                          std::string(MarketTypeName(FMarketType)));
}

TCodeItems& TCodeItems::Instance() { return platform::Singleton<TCodeItems>::Instance(); }

void TCodeItems::AddItem(const std::string& itemCode, const std::string& itemName,
                         TMarketType marketType) {
  if (itemCode.empty()) return;
  // The first entry for a code wins; a later call with another name or market changes nothing.
  if (FDic.count(itemCode)) return;
  // Item only builds the object; this assignment stores it. The right side is evaluated first, so
  // Item does not meet the empty slot that FDic[itemCode] creates.
  FDic[itemCode] = Item(itemCode, itemName, true, marketType);
}

// With autoCreate an unknown code yields a new item that is not in the table; for a known code the
// name and market arguments are ignored.
TCodeItemPtr TCodeItems::Item(const std::string& itemCode, const std::string& itemName,
                              bool autoCreate, TMarketType marketType) const {
  auto it = FDic.find(itemCode);
  if (it != FDic.end()) return it->second;
  if (!autoCreate) return nullptr;
  auto item = std::make_shared<TCodeItem>();
  item->FItemCode = itemCode;
  item->FItemName = itemName;
  item->FMarketType = marketType;
  return item;
}

std::string TCodeItems::ItemName(const std::string& itemCode) const {
  auto it = FDic.find(itemCode);
  return it == FDic.end() ? std::string() : it->second->FItemName;
}

void TCodeItems::Iterate(const std::function<void(const TCodeItemPtr&)>& iter) const {
  if (!iter) return;
  // Working on a copy lets the callback add items without disturbing the loop; those additions are
  // not visited.
  std::vector<TCodeItemPtr> items;
  items.reserve(FDic.size());
  for (const auto& [code, item] : FDic) items.push_back(item);
  for (const TCodeItemPtr& item : items) iter(item);
}

}  // namespace OpenApi::Libs::KH::ItemCodes
