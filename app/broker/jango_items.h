#pragma once
// Positions of the default account (TJangoItems) and the balance summary. Positions follow every
// real-time execution posted on the broker bus between two refreshes, so evaluations and profit
// stay current (the list is a subscriber from construction to destruction). A stock may have
// several positions: one per money type and loan date. User-interface thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "app/broker/che_items.h"
#include "app/broker/open_api_hashed_list.h"
#include "app/broker/open_api_types.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"

namespace OpenApi::Data::JangoItems {

using CheItems::TCheItem;
using OpenApi::Types::TMoneyType;
using OpenApi::Types::TUserType;
using platform::TDateTime;

class TJangoItem {
 public:
  using TOpenApiEventByRef = void;

  int64_t TotalQty() const { return FTotalQty; }
  // A new value also raises MaxTotalQty and, while TotalBuyQty is 0, becomes TotalBuyQty;
  // IsTotalQtyChanged tells whether it was new.
  void SetTotalQty(int64_t value);
  int64_t TotalSellQty() const { return FTotalSellQty; }
  void SetTotalSellQty(int64_t v) { FTotalSellQty = v; }
  int64_t TotalBuyQty() const { return FTotalBuyQty; }
  void SetTotalBuyQty(int64_t v) { FTotalBuyQty = v; }
  int64_t MaxTotalQty() const { return FMaxTotalQty; }
  bool IsTotalQtyChanged() const { return FIsTotalQtyChanged; }
  void SetIsTotalQtyChanged(bool v) { FIsTotalQtyChanged = v; }
  bool IsMedoQtyChanged() const { return FIsMedoQtyChanged; }
  void SetIsMedoQtyChanged(bool v) { FIsMedoQtyChanged = v; }
  int64_t MedoQty() const { return FMedoQty; }  // the sellable quantity
  void SetMedoQty(int64_t value);
  int64_t LastMaxQtyRatioEventValue() const { return FLastMaxQtyRatioEventValue; }
  void SetLastMaxQtyRatioEventValue(int64_t v) { FLastMaxQtyRatioEventValue = v; }
  TDateTime TimeStamp() const { return FTimeStamp; }  // of the last event
  void SetTimeStamp(TDateTime v) { FTimeStamp = v; }

  // Either flag; setting sets both.
  bool IsChanged() const { return FIsTotalQtyChanged || FIsMedoQtyChanged; }
  void SetIsChanged(bool v) { FIsTotalQtyChanged = FIsMedoQtyChanged = v; }
  double MaxTotalQtyRatio() const;
  int64_t TotalQtyCalc() const { return FTotalBuyQty - FTotalSellQty; }
  double TotalQtyRatioCalc() const;

  std::string Key() const;
  // A credit position's name with "*" in front (once).
  std::string ItemNameForDisp() const;
  bool IsCredit() const { return MoneyType == TMoneyType::mCredit && LoanDate > 0; }
  // Takes price, change and rate from an execution of the same stock that has a price.
  void ApplyCheItem(const TCheItem& cheItem);
  // Evaluation, profit and profit rate at the current price.
  void ProcessRealtimeData();
  int64_t TaxAndFeeAmtCalc() const;

  std::string FullUserId;
  TUserType UserType = TUserType::utNone;
  std::string AcctNo;
  std::string ItemCode;
  std::string ItemName;
  int64_t StdPrice = 0;
  int64_t MesuPrice = 0;  // average buy price
  int64_t CurrPrice = 0;
  int64_t Change = 0;
  double ChangeRate = 0;
  int64_t MesuAmt = 0;   // buy amount
  int64_t EvalAmt = 0;   // evaluation amount
  int64_t PLChange = 0;  // profit or loss
  double PLRate = 0;
  double WTRate = 0;  // weight in the total assets, percent
  int64_t FeeAmt = 0;
  int64_t TaxAmt = 0;
  int64_t TaxAndFeeAmt = 0;
  double FeeRate = 0;
  TMoneyType MoneyType = TMoneyType::mCash;
  TDateTime LoanDate = 0;
  TDateTime LocalTimeStamp = 0;
  int SeqNo = 0;

 private:
  friend void to_json(TJsonBaseObject& j, const TJangoItem& v);
  friend void from_json(const TJsonBaseObject& j, TJangoItem& v);

  int64_t FTotalQty = 0;
  int64_t FTotalSellQty = 0;
  int64_t FTotalBuyQty = 0;
  int64_t FMaxTotalQty = 0;
  bool FIsTotalQtyChanged = false;
  bool FIsMedoQtyChanged = false;
  int64_t FMedoQty = 0;
  int64_t FLastMaxQtyRatioEventValue = 0;
  TDateTime FTimeStamp = 0;
};

using TJangoItemPtr = std::shared_ptr<TJangoItem>;

// Filled by the back ends.
struct TJangoItemSummary {
  std::string AcctNo;
  int64_t Dpo = 0;     // deposit
  int64_t Dpo_D2 = 0;  // deposit after two days
  int64_t TotalEvalAmt = 0;
  int64_t TotalMesuAmt = 0;
  int64_t TotalAssetAmt = 0;
  int64_t PLChange = 0;
  double PLRate = 0;
  int64_t TotalCreditAmt = 0;
};

class TJangoItems : public Module::HashedList::TOpenApiHashedList<TJangoItem> {
 public:
  using TOpenApiEventByRef = void;  // the whole list is posted after a query

  explicit TJangoItems(bool eventEnabled);
  ~TJangoItems() override;

  // "%s|%d|%f": code, money type ordinal, loan date with two decimals.
  static std::string KeyForJango(const std::string& itemCode, TMoneyType moneyType,
                                 TDateTime loanDate);

  TJangoItemPtr FindEx(const std::string& itemCode, TMoneyType moneyType, TDateTime loanDate) const;
  TJangoItemPtr FindCash(const std::string& itemCode) const;
  // 0 without the position.
  int64_t GetTotalCashQty(const std::string& itemCode) const;
  int64_t JangoAvailQty(const std::string& itemCode) const;
  int64_t GetUnitPrice(const std::string& itemCode, TMoneyType moneyType, TDateTime loanDate) const;
  int64_t GetSellAvailQty(const std::string& itemCode, TMoneyType moneyType,
                          TDateTime loanDate) const;
  // Positions of the stock, of any money type and loan date.
  int JangoItemCount(const std::string& itemCode) const;
  // Sums over the stock's credit positions.
  int64_t GetCreditItemAvailQty(const std::string& itemCode) const;
  int64_t GetCreditItemTotalQty(const std::string& itemCode) const;

  int64_t TotalEvalAmtCalc() const;
  int64_t TotalBuyAmtCalc() const;
  int64_t TotalCreditBuyAmtCalc() const;
  int64_t TotalFeeTaxAmt() const { return FTotalFeeAmt + FTotalTaxAmt; }
  int64_t TotalTaxAndFeeAmtCalc() const;

  int64_t TotalFeeAmt() const { return FTotalFeeAmt; }
  void SetTotalFeeAmt(int64_t v) { FTotalFeeAmt = v; }
  int64_t TotalTaxAmt() const { return FTotalTaxAmt; }
  void SetTotalTaxAmt(int64_t v) { FTotalTaxAmt = v; }
  int64_t TotalPLChange() const { return FTotalPLChange; }
  void SetTotalPLChange(int64_t v) { FTotalPLChange = v; }
  int64_t TotalTaxAndFeeAmt() const { return FTotalTaxAndFeeAmt; }
  void SetTotalTaxAndFeeAmt(int64_t v) { FTotalTaxAndFeeAmt = v; }

  // The four totals added up again over every position.
  void UpdateSummary();

  // Every position of the stock takes the execution's prices, is re-evaluated and announced;
  // the totals follow once.
  void OnCheItem(const Events::TOpenApiEvent<TCheItem>& event);

  TJangoItemSummary Summary;

 protected:
  std::string Key(const TJangoItem& item) const override { return item.Key(); }
  void PostItemEvent(Events::TOpenApiEventType eventType, const ItemPtr& item) override;

 private:
  int64_t FTotalFeeAmt = 0;
  int64_t FTotalTaxAmt = 0;
  int64_t FTotalPLChange = 0;
  int64_t FTotalTaxAndFeeAmt = 0;
  Events::TOpenApiEventSubscriptions FOpenApiSubscriptions{this};  // last
};

using TJangoItemsPtr = std::shared_ptr<TJangoItems>;

void to_json(TJsonBaseObject& j, const TJangoItem& v);
void from_json(const TJsonBaseObject& j, TJangoItem& v);

}  // namespace OpenApi::Data::JangoItems
