/*
 * Builds order records, posts display log lines to the event hub and converts the request records
 * to JSON and back. A log line is filled, then sent as a copy of its contents, so both Post forms
 * end in the same call. Password checks have a hand-written conversion, and the remaining records
 * use the shared macro.
 */
#include "app/broker/open_api_core_types.h"

#include "app/broker/open_api_events.h"
#include "app/broker/open_api_json.h"
#include "platform/format.h"
#include "platform/text.h"

namespace OpenApi::Core::Types {

using OpenApi::Json::RedactedSecret;

TOrderParams TOrderParams::Create(std::string itemCode, std::string itemName, TOrderType orderType,
                                  TOrderContractType orderContractType, int64_t orderPrice,
                                  int64_t orderQty, TOrderType orgOrderType, int modCancelOrderNo,
                                  TMoneyType moneyType, TDateTime loanDate,
                                  std::string extraJsonText, bool modCancelIsPartQty) {
  // Filled by name, since the parameters are not in the order of the fields: modCancelIsPartQty
  // comes last here but before MoneyType in the struct.
  TOrderParams p;
  p.ItemCode = std::move(itemCode);
  p.ItemName = std::move(itemName);
  p.OrderType = orderType;
  p.OrderContractType = orderContractType;
  p.OrderPrice = orderPrice;
  p.OrderQty = orderQty;
  p.OrgOrderType = orgOrderType;
  p.ModCancelOrderNo = modCancelOrderNo;
  p.ModCancelIsPartQty = modCancelIsPartQty;
  p.MoneyType = moneyType;
  p.LoanDate = loanDate;
  p.ExtraJsonText = std::move(extraJsonText);
  return p;
}

std::string TOrderParams::LoanDateText() const {
  // Zero and negative dates both count as no loan date. A loan date of 5 March 2024 gives
  // "20240305".
  if (LoanDate <= 0) return {};
  return platform::FormatDateTime("yyyymmdd", LoanDate);
}

void TDisplayLog::Post(std::string text, bool isError, std::string errorText) {
  *this = Create(std::move(text), isError, std::move(errorText));
  // Picks the overload without arguments, which sends the record just filled.
  Post();
}

void TDisplayLog::Post() const { Events::OpenApiEvents().Post<TDisplayLog>(this, *this); }

// With an empty ErrorText the joining blank is trimmed away, so "Done" stays "Done".
std::string TDisplayLog::FinalMsg() const { return platform::Trim(Text + " " + ErrorText); }

OPENAPI_JSON_DEFINE(TOrderParams, ItemCode, ItemName, OrderType, OrderContractType, OrderPrice,
                    OrderQty, OrgOrderType, ModCancelOrderNo, ModCancelIsPartQty, MoneyType,
                    LoanDate, ExtraJsonText)

void to_json(TJsonBaseObject& j, const TAcctPwdInParams& v) {
  j = TJsonBaseObject{{"AcctNo", v.AcctNo},
                      {"AcctPwd", RedactedSecret(v.AcctPwd)},
                      {"ShowCorrectPwdDialog", v.ShowCorrectPwdDialog},
                      {"ShowIncorrectPwdDialog", v.ShowIncorrectPwdDialog}};
}

void from_json(const TJsonBaseObject& j, TAcctPwdInParams& v) {
  // Missing keys clear their fields to empty or false, but AcctPwd is left untouched.
  v.AcctNo = j.value("AcctNo", std::string());
  v.ShowCorrectPwdDialog = j.value("ShowCorrectPwdDialog", false);
  v.ShowIncorrectPwdDialog = j.value("ShowIncorrectPwdDialog", false);
}

// InParams is converted by the pair above, so a check's result also carries the password only in
// redacted form.
OPENAPI_JSON_DEFINE(TAcctPwdOutParams, InParams, IsVerified, ErrCount, ErrCode)
OPENAPI_JSON_DEFINE(TRTOrderData, AcctNo, ItemCode, ItemName, OrderStatus, OrderNo, OrgOrderNo,
                    OrderType, OrderContractType, OrgOrderType, OrderPrice, OrderQty, Time, CheNo,
                    ChePrice, CheQty, TimeLocal, MoneyType, LoanDate)

}  // namespace OpenApi::Core::Types
