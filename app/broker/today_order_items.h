#pragma once
// Today's orders of the default account as the broker lists them (TTodayOrderItems). The list is
// created with its add and delete hooks off, so it announces only updates and bulk-update
// brackets until a back end turns them on. A back end refreshes it by mark and sweep:
// ClearTimeStamps, stamp every order of the answer, ClearItemsByTimeStamp. User-interface thread
// only.

#include <cstdint>
#include <memory>
#include <string>

#include "app/broker/open_api_hashed_list.h"
#include "app/broker/open_api_types.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"

namespace OpenApi::Data::TodayOrderItems {

using OpenApi::Types::TMoneyType;
using OpenApi::Types::TOrderContractType;
using OpenApi::Types::TOrderType;
using platform::TDateTime;

class TTodayOrderItem {
 public:
  using TOpenApiEventByRef = void;

  TDateTime TimeStamp() const { return FTimeStamp; }
  void SetTimeStamp(TDateTime v) { FTimeStamp = v; }

  std::string Key() const { return std::to_string(order_no); }
  // org_order_no as decimal text, empty when there is none.
  std::string OrgOrderNoText() const;
  // 64-bit products: a large order's amount exceeds 32 bits.
  int64_t TotalCheAmt() const { return int64_t{contract_cnt} * contract_price; }
  int64_t TotalMicheAmt() const { return int64_t{non_contract_cnt} * order_price; }

  // The broker's fields.
  int org_order_no = 0;
  int order_no = 0;  // the key
  std::string jong_code;
  std::string meme_gubun;
  std::string order_gubun;
  int order_cnt = 0;
  int order_price = 0;
  int contract_cnt = 0;
  int contract_price = 0;
  int sum_contract_cnt = 0;
  std::string mod_can_gubun;
  std::string order_proc_gubun;
  int non_contract_cnt = 0;
  int mod_can_cnt = 0;
  std::string credit_gubun;
  std::string jong_code_hide;
  int contract_cnt_hide = 0;
  std::string trade_gubun;

  // The program's own.
  std::string ItemCode;
  std::string ItemName;
  TOrderType OrderType = TOrderType::otNone;
  TOrderType OrgOrderType = TOrderType::otNone;
  TOrderContractType OrderContractType = TOrderContractType::ctLimit;
  TMoneyType MoneyType = TMoneyType::mCash;

 private:
  friend void to_json(TJsonBaseObject& j, const TTodayOrderItem& v);
  friend void from_json(const TJsonBaseObject& j, TTodayOrderItem& v);

  TDateTime FTimeStamp = 0;
};

using TTodayOrderItemPtr = std::shared_ptr<TTodayOrderItem>;

class TTodayOrderItems : public Module::HashedList::TOpenApiHashedList<TTodayOrderItem> {
 public:
  using TOpenApiEventByRef = void;  // the whole list is posted after a query

  // DisableEvent set: no additions or deletions are announced until it is cleared.
  explicit TTodayOrderItems(bool eventEnabled);

  void ClearTimeStamps();
  // Removes every order whose stamp is still 0.
  void ClearItemsByTimeStamp();

 protected:
  std::string Key(const TTodayOrderItem& item) const override { return item.Key(); }
};

using TTodayOrderItemsPtr = std::shared_ptr<TTodayOrderItems>;

void to_json(TJsonBaseObject& j, const TTodayOrderItem& v);
void from_json(const TJsonBaseObject& j, TTodayOrderItem& v);

}  // namespace OpenApi::Data::TodayOrderItems
