/*
 * Supplies the out-of-line part of today's order list: the mark and sweep that drops orders
 * missing from the latest answer, and the JSON mapping of one order.
 */
#include "app/broker/today_order_items.h"

#include <vector>

#include "app/broker/open_api_json.h"

namespace OpenApi::Data::TodayOrderItems {

std::string TTodayOrderItem::OrgOrderNoText() const {
  // Zero and negative numbers both count as no original order.
  return org_order_no > 0 ? std::to_string(org_order_no) : std::string();
}

TTodayOrderItems::TTodayOrderItems(bool eventEnabled) : TOpenApiHashedList(eventEnabled) {
  SetDisableEvent(true);
}

void TTodayOrderItems::ClearTimeStamps() {
  for (const ItemPtr& item : List()) item->SetTimeStamp(0);
}

void TTodayOrderItems::ClearItemsByTimeStamp() {
  // Stale orders are gathered first and removed afterwards, so Remove never changes the list while
  // the loop over List() is walking it.
  std::vector<ItemPtr> unstamped;
  for (const ItemPtr& item : List()) {
    if (item->TimeStamp() == 0) unstamped.push_back(item);
  }
  for (const ItemPtr& item : unstamped) Remove(item);
}

OPENAPI_JSON_DEFINE(TTodayOrderItem, FTimeStamp, org_order_no, order_no, jong_code, meme_gubun,
                    order_gubun, order_cnt, order_price, contract_cnt, contract_price,
                    sum_contract_cnt, mod_can_gubun, order_proc_gubun, non_contract_cnt,
                    mod_can_cnt, credit_gubun, jong_code_hide, contract_cnt_hide, trade_gubun,
                    ItemCode, ItemName, OrderType, OrgOrderType, OrderContractType, MoneyType)

}  // namespace OpenApi::Data::TodayOrderItems
