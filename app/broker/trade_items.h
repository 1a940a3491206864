#pragma once
// The tradable stocks (TTradeItems) with their quotes and latest executions. The list follows
// every real-time execution posted on the broker bus (it is a subscriber from construction to
// destruction) and announces the change as an update. User-interface thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "app/broker/che_items.h"
#include "app/broker/open_api_hashed_list.h"
#include "app/broker/open_api_types.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"

namespace OpenApi::Data::TradeItems {

using CheItems::TCheItem;
using CheItems::TCloseCheItem;
using OpenApi::Types::TMarketType;
using platform::TDateTime;

class TTradeItem {
 public:
  using TOpenApiEventByRef = void;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& v) { FName = v; }
  const std::string& Code() const { return FCode; }  // six digits, the key
  void SetCode(const std::string& v) { FCode = v; }
  int64_t MedoHoga() const { return FMedoHoga; }  // best ask
  void SetMedoHoga(int64_t v) { FMedoHoga = v; }
  int64_t MesuHoga() const { return FMesuHoga; }  // best bid
  void SetMesuHoga(int64_t v) { FMesuHoga = v; }
  int64_t CurrPrice() const { return FCurrPrice; }
  void SetCurrPrice(int64_t v) { FCurrPrice = v; }
  TMarketType MarketType() const { return FMarketType; }
  void SetMarketType(TMarketType v) { FMarketType = v; }
  int64_t PrevClosePrice() const { return FPrevClosePrice; }
  void SetPrevClosePrice(int64_t v) { FPrevClosePrice = v; }
  int64_t StdPrice() const { return FStdPrice; }  // base price
  void SetStdPrice(int64_t v) { FStdPrice = v; }
  int64_t ULPrice() const { return FULPrice; }  // upper limit
  void SetULPrice(int64_t v) { FULPrice = v; }
  int64_t Change() const { return FChange; }
  void SetChange(int64_t v) { FChange = v; }
  int64_t DLPrice() const { return FDLPrice; }  // lower limit
  void SetDLPrice(int64_t v) { FDLPrice = v; }
  int64_t OpenPrice() const { return FOpenPrice; }
  void SetOpenPrice(int64_t v) { FOpenPrice = v; }
  bool IsPreferredStock() const { return FIsPreferredStock; }
  void SetIsPreferredStock(bool v) { FIsPreferredStock = v; }
  bool IsIssuesForAdminstration() const { return FIsIssuesForAdminstration; }
  void SetIsIssuesForAdminstration(bool v) { FIsIssuesForAdminstration = v; }
  bool IsSuspended() const { return FIsSuspended; }
  void SetIsSuspended(bool v) { FIsSuspended = v; }
  const std::string& CodeStd() const { return FCodeStd; }  // standard code
  void SetCodeStd(const std::string& v) { FCodeStd = v; }
  int64_t TradeAmt() const { return FTradeAmt; }
  void SetTradeAmt(int64_t v) { FTradeAmt = v; }
  int64_t TradeVol() const { return FTradeVol; }
  void SetTradeVol(int64_t v) { FTradeVol = v; }
  double ChangeRate() const { return FChangeRate; }
  void SetChangeRate(double v) { FChangeRate = v; }
  double ChRate() const { return FChRate; }
  void SetChRate(double v) { FChRate = v; }
  int64_t LowPrice() const { return FLowPrice; }
  void SetLowPrice(int64_t v) { FLowPrice = v; }
  int64_t HighPrice() const { return FHighPrice; }
  void SetHighPrice(int64_t v) { FHighPrice = v; }
  TDateTime CheTime() const { return FCheTime; }
  void SetCheTime(TDateTime v) { FCheTime = v; }
  bool IsCheFromTR() const { return FIsCheFromTR; }
  void SetIsCheFromTR(bool v) { FIsCheFromTR = v; }
  const TCheItem& CheItem() const { return FCheItem; }  // the latest execution
  // Stores the execution and takes the item's prices, change, volume, value and time from it.
  void SetCheItem(const TCheItem& value);
  const TCloseCheItem& CloseCheItem() const { return FCloseCheItem; }  // the closing execution
  void SetCloseCheItem(const TCloseCheItem& v) { FCloseCheItem = v; }

  bool IsKospi() const { return FMarketType == TMarketType::mtKospi; }
  bool IsKosdaq() const { return FMarketType == TMarketType::mtKosdaq; }
  bool IsETF() const { return FMarketType == TMarketType::mtETF; }
  bool IsKonex() const { return FMarketType == TMarketType::mtKonex; }
  // Base price and previous close both known and different.
  bool IsExRights() const {
    return FStdPrice > 0 && FPrevClosePrice > 0 && FStdPrice != FPrevClosePrice;
  }
  std::string ItemCode7() const { return "A" + FCode; }

  // Writes the item's own values into the record (code, name, prices, change, volume, value and
  // time); without an argument into the item's own CheItem.
  void UpdateCheItem(TCheItem& cheItem) const;
  void UpdateCheItem() { UpdateCheItem(FCheItem); }

 private:
  friend void to_json(TJsonBaseObject& j, const TTradeItem& v);
  friend void from_json(const TJsonBaseObject& j, TTradeItem& v);

  std::string FName;
  std::string FCode;
  int64_t FMedoHoga = 0;
  int64_t FMesuHoga = 0;
  int64_t FCurrPrice = 0;
  TMarketType FMarketType = TMarketType::mtNone;
  int64_t FPrevClosePrice = 0;
  int64_t FStdPrice = 0;
  int64_t FULPrice = 0;
  int64_t FChange = 0;
  int64_t FDLPrice = 0;
  int64_t FOpenPrice = 0;
  bool FIsPreferredStock = false;
  bool FIsIssuesForAdminstration = false;
  bool FIsSuspended = false;
  std::string FCodeStd;
  int64_t FTradeAmt = 0;
  int64_t FTradeVol = 0;
  double FChangeRate = 0;
  double FChRate = 0;
  int64_t FLowPrice = 0;
  int64_t FHighPrice = 0;
  TDateTime FCheTime = 0;
  bool FIsCheFromTR = false;
  TCheItem FCheItem;
  TCloseCheItem FCloseCheItem;
};

using TTradeItemPtr = std::shared_ptr<TTradeItem>;

class TTradeItems : public Module::HashedList::TOpenApiHashedList<TTradeItem> {
 public:
  explicit TTradeItems(bool eventEnabled);
  ~TTradeItems() override;

  // Neutral values (a zeroed record, 0, empty, mtNone, false) for a code that is not listed.
  TCheItem GetCheItem(const std::string& itemCode) const;
  int64_t GetCurrPrice(const std::string& itemCode) const;
  int64_t GetStdPrice(const std::string& itemCode) const;
  std::string GetItemName(const std::string& itemCode) const;
  TMarketType GetMarketType(const std::string& itemCode) const;
  bool IsKospi(const std::string& itemCode) const;
  bool IsKosdaq(const std::string& itemCode) const;
  bool IsKonex(const std::string& itemCode) const;

  // An execution of a listed stock becomes its CheItem and is announced as an update; one of
  // another stock changes nothing.
  void OnCheItem(const Events::TOpenApiEvent<TCheItem>& event);

 protected:
  std::string Key(const TTradeItem& item) const override { return item.Code(); }

 private:
  Events::TOpenApiEventSubscriptions FOpenApiSubscriptions{this};  // last
};

void to_json(TJsonBaseObject& j, const TTradeItem& v);
void from_json(const TJsonBaseObject& j, TTradeItem& v);

}  // namespace OpenApi::Data::TradeItems
