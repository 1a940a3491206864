#pragma once
// Records of the broker core's requests: orders, account-password checks, display log lines,
// real-time order notices and the day's market phase boundaries. Plain values. The account
// password of a check is written redacted into JSON and never read back from it.

#include <cstdint>
#include <string>
#include <utility>

#include "app/broker/open_api_types.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"

namespace OpenApi::Core::Types {

using OpenApi::Types::TMoneyType;
using OpenApi::Types::TOrderContractType;
using OpenApi::Types::TOrderType;
using OpenApi::Types::TRTOrderStatus;
using platform::TDateTime;

enum class TMyCheItemType { mcNone = 0, mcRequest = 1, mcConfirm = 2, mcChekyeol = 3 };

struct TOrderParams {
  std::string ItemCode;  // six-digit stock code
  std::string ItemName;
  TOrderType OrderType = TOrderType::otNone;
  TOrderContractType OrderContractType = TOrderContractType::ctLimit;
  int64_t OrderPrice = 0;
  int64_t OrderQty = 0;
  TOrderType OrgOrderType = TOrderType::otNone;  // side of the order a modify or cancel refers to
  int ModCancelOrderNo = 0;
  bool ModCancelIsPartQty = false;
  TMoneyType MoneyType = TMoneyType::mCash;
  TDateTime LoanDate = 0;  // credit positions; 0 = none
  std::string ExtraJsonText;

  static TOrderParams Create(std::string itemCode, std::string itemName, TOrderType orderType,
                             TOrderContractType orderContractType, int64_t orderPrice,
                             int64_t orderQty, TOrderType orgOrderType, int modCancelOrderNo,
                             TMoneyType moneyType, TDateTime loanDate, std::string extraJsonText,
                             bool modCancelIsPartQty);
  // "YYYYMMDD", empty without a loan date.
  std::string LoanDateText() const;
};

struct TAcctPwdInParams {
  std::string AcctNo;
  std::string AcctPwd;
  bool ShowCorrectPwdDialog = false;
  bool ShowIncorrectPwdDialog = false;
};

struct TAcctPwdOutParams {
  TAcctPwdInParams InParams;
  bool IsVerified = false;
  int ErrCount = 0;
  int ErrCode = 0;
};

// A line for the login and order windows.
struct TDisplayLog {
  std::string Text;
  std::string ErrorText;
  bool IsError = false;

  static TDisplayLog Create(std::string text, bool isError, std::string errorText) {
    return {std::move(text), std::move(errorText), isError};
  }
  // Fills the record and posts it.
  void Post(std::string text, bool isError, std::string errorText);
  // Posts the record as TOpenApiEvent<TDisplayLog> of kind etNone.
  void Post() const;
  // Text, a blank and ErrorText, trimmed.
  std::string FinalMsg() const;
};

// A real-time order or fill notice.
struct TRTOrderData {
  std::string AcctNo;
  std::string ItemCode;
  std::string ItemName;
  TRTOrderStatus OrderStatus = TRTOrderStatus::rosRequest;
  int OrderNo = 0;
  int OrgOrderNo = 0;
  TOrderType OrderType = TOrderType::otNone;
  TOrderContractType OrderContractType = TOrderContractType::ctLimit;
  TOrderType OrgOrderType = TOrderType::otNone;
  int64_t OrderPrice = 0;
  int64_t OrderQty = 0;
  TDateTime Time = 0;
  int CheNo = 0;
  int64_t ChePrice = 0;
  int64_t CheQty = 0;
  TDateTime TimeLocal = 0;
  TMoneyType MoneyType = TMoneyType::mCash;
  TDateTime LoanDate = 0;

  // The fill of a buy (or of a modify of a buy), else 0.
  int64_t BuyChePrice() const { return IsSide(TOrderType::otBuy) ? ChePrice : 0; }
  int64_t BuyCheQty() const { return IsSide(TOrderType::otBuy) ? CheQty : 0; }
  // The same for a sell.
  int64_t SellChePrice() const { return IsSide(TOrderType::otSell) ? ChePrice : 0; }
  int64_t SellCheQty() const { return IsSide(TOrderType::otSell) ? CheQty : 0; }

 private:
  bool IsSide(TOrderType side) const {
    return OrderType == side || (OrderType == TOrderType::otModify && OrgOrderType == side);
  }
};

struct TMarketTimes {
  TDateTime OpenTime = 0;
  TDateTime DongsiHogaTime = 0;
  TDateTime CloseTime = 0;
  TDateTime Close1Time = 0;
  TDateTime Close2Time = 0;
  TDateTime CloseDayTime = 0;

  static TMarketTimes Create(TDateTime openTime, TDateTime dongsiHogaTime, TDateTime closeTime,
                             TDateTime close1Time, TDateTime close2Time, TDateTime closeDayTime) {
    return {openTime, dongsiHogaTime, closeTime, close1Time, close2Time, closeDayTime};
  }
};

void to_json(TJsonBaseObject& j, const TOrderParams& v);
void from_json(const TJsonBaseObject& j, TOrderParams& v);
void to_json(TJsonBaseObject& j, const TAcctPwdInParams& v);
void from_json(const TJsonBaseObject& j, TAcctPwdInParams& v);
void to_json(TJsonBaseObject& j, const TAcctPwdOutParams& v);
void from_json(const TJsonBaseObject& j, TAcctPwdOutParams& v);
void to_json(TJsonBaseObject& j, const TRTOrderData& v);
void from_json(const TJsonBaseObject& j, TRTOrderData& v);

}  // namespace OpenApi::Core::Types
