// The order and account requests of the Quorel back end.

#include "app/broker/quorel/requests_dso.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/broker/quorel/json_fields.h"
#include "app/broker/quorel/engine/quorel_api.h"
#include "app/broker/quorel/quorel_lib.h"
#include "app/broker/quorel/engine/dso_support.h"
#include "platform/format.h"
#include "platform/text.h"

namespace OpenApi::Libs::Quorel::Requests::DSO {

using Dll::Api::QuorelApi;
using Dll::Api::TQuorelApi;
using Lib::QuorelLib;
using Support::DateText;
using Support::RowArray;
using Support::RowCount;
using Support::TInBlock;
using Lib::Types::kCashOrderDSOIds;
using Lib::Types::kCreditOrderDSOIds;

namespace {

// The cash, modify and cancel replies are logged under both tags, while TRequest205020 logs its
// totals under the first one alone.
constexpr const char* kTagQuorel = "쿠오렐";
constexpr const char* kTagOrder = "주문";
constexpr const char* kTimeGubun = "1";
// Modify and cancel fill the same mod_can_gubun field. "2" travels with id 100003 and "4" with id
// 100004, so value and id have to be changed together.
constexpr const char* kModCanModify = "2";
constexpr const char* kModCanCancel = "4";
// credit_gubun is fixed by the request class, not by the order type: TRequest101001 sends "01",
// and TRequest101002 sends "11" along with a loan date.
constexpr const char* kCreditBuy = "01";
constexpr const char* kCreditSellWithLoan = "11";

// Holds the one account type code that the getter and the setter below share. As a function-local
// static it is built on first use, so callers in other static initialisers do not depend on
// initialisation order.
std::string& AccountTypeCode() {
  static std::string value = kDefaultQuorelAccountTypeCode;
  return value;
}

// std::string has no implicit conversion from string_view, so the copy is made here and the
// request owns its id text.
std::string DsoId(const std::string_view& id) { return std::string(id); }
// Turns the order type into a table index, clamped to the last cash entry. A value past the end
// picks the last id instead of reading outside the array, and a negative one becomes a huge size_t
// and ends there too. The credit table is indexed with the same result, so it needs at least as
// many entries as the cash table.
size_t OrderIndex(TOrderReqType type) {
  return std::min(static_cast<size_t>(type), kCashOrderDSOIds.size() - 1);
}

}  // namespace

const std::string& QuorelAccountTypeCode() { return AccountTypeCode(); }
// The code is process-wide and is read in PrepareRequest, not in the constructors. A change
// therefore also reaches requests that were built earlier but have not been prepared yet.
void SetQuorelAccountTypeCode(std::string AValue) { AccountTypeCode() = std::move(AValue); }

std::string RealMemeGubun(const std::string& AMemeGubun) {
  const std::string code = platform::UpperCase(AMemeGubun);
  if (code == "01" || code == "I1" || code == "F1") return "01";
  if (code == "05" || code == "I2" || code == "F2") return "05";
  if (code == "12" || code == "I3") return "12";
  return AMemeGubun;
}

// Supplies the half of the code that RealMemeGubun drops. "I1" gives "01" here and "01" there,
// "F1" gives "02" and "01", and a plain "05" gives "00" and "05". The length check keeps a lone
// "I" or an empty string at "00".
std::string JumunCondition(const std::string& AMemeGubun) {
  if (AMemeGubun.size() >= 2 && AMemeGubun[0] == 'I') return "01";
  if (AMemeGubun.size() >= 2 && AMemeGubun[0] == 'F') return "02";
  return "00";
}

// Gets the market of a stock as a number from the text that GetJang returns, and falls back to
// ADefault whenever that text is not a short run of digits. The modify and cancel constructors
// pass 0 as the fallback.
int MarketCode(const std::string& AStockCode, int ADefault) {
  const std::string text = platform::Trim(QuorelLib().GetJang(AStockCode));
  // Nine digits at most keep the result inside a 32-bit int: 999999999 fits, 9999999999 would not.
  // The empty text has to be caught here because all_of is true for an empty range.
  if (text.empty() || text.size() > 9) return ADefault;
  // A sign, an inner space or a letter selects the default, so Atoi sees digits only: "10" gives
  // 10, while "1A" gives ADefault and not 1.
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return ADefault;
  }
  return platform::Atoi(text);
}

// ---- TRequestOrder ----------------------------------------------------------------------------

TRequestOrder::TRequestOrder(const std::string& AStockCode, const std::string& AAccId,
                             const std::string& AAccPwd, const std::string& AMemeGubun,
                             TOrderReqType AOrderReqType, int32_t APrice, int32_t AQty,
                             TRequestResponseEvent AResponseEvent)
    : FOrderReqType(AOrderReqType),
      FPrice(APrice),
      FQty(AQty),
      FAccId(AAccId),
      FMemeGubun(AMemeGubun),
      FAccPwd(AAccPwd),
      FJumunCond(JumunCondition(AMemeGubun)),
      FRealMemeGubun(DSO::RealMemeGubun(AMemeGubun)) {
  // The order type selects the id from the cash table. The caller's meme_gubun has already been
  // split by the initialisers, so "I2" will go out as meme_gubun "05" with jumun_condition "01";
  // FMemeGubun keeps the original text.
  FReqType = TReqType::rtOrder;
  FDSOId = DsoId(kCashOrderDSOIds[OrderIndex(AOrderReqType)]);
  FStockCode = AStockCode;
  FOnRequestResponse = std::move(AResponseEvent);
}

// Copies the stored values into the input block of this request's id. The setter follows the kind
// of field: S for text, L for the counts and prices. The account type code is the exception to the
// stored values, being fetched at this moment.
void TRequestOrder::PrepareRequest() {
  const TInBlock in(FDSOId);
  in.S("acnt_aid", FAccId);
  in.S("gds_acnt_tp", QuorelAccountTypeCode());
  in.S("passwd", FAccPwd);
  in.S("meme_gubun", FRealMemeGubun);
  in.S("jong_code", FStockCode);
  in.S("jang_gubun", "0");
  in.L("order_cnt", FQty);
  in.L("order_price", FPrice);
  in.S("jumun_condition", FJumunCond);
}

namespace {

// The common reply of the cash, modify and cancel orders: the message, the order number taken
// from it, and the reply in the broker log and the order log.
void ReadOrderReply(TRequest& request, bool showFirstLog) {
  // The message comes from the first row of OutBlock1, and the returned text is the source of the
  // order number in the next step.
  const std::string msg =
      request.UpdateJOString(&request.RespJO(), request.DSOId(), "OutBlock1", "msg", 0);
  // Must be set before the two log calls, so that the logged JSON includes the number, and before
  // TRequestOrder reads it back for FOrderNo.
  request.RespJO()["on"] = TRequest::GetOrderNoFromRespMsg(msg);
  // Only this call takes the caller's flag, which is true for a modify order and false for a new
  // or cancelled one. The order log below is written with false in every case.
  request.LogReply(&request.RespJO(), showFirstLog, true, kTagQuorel);
  request.LogReply(&request.RespJO(), false, true, kTagOrder);
}

// Credit replies are shaped differently from cash replies: the message is put in a row object and
// appended to an "OutBlock1" array in the response, and no order number is taken from it. Readers
// have to look in that array instead of at the top level.
void ReadCreditOrderReply(TRequest& request) {
  TJsonObject row = TJsonObject::object();
  request.UpdateJOString(&row, request.DSOId(), "OutBlock1", "msg", 0);
  RowArray(request.RespJO(), "OutBlock1").push_back(std::move(row));
}

}  // namespace

// ReadOrderReply has to run first, because it stores "on". FOrderNo is filled before DoResponse so
// that the number is in place when the response is passed on. get<int> would throw on a string or
// a null, so "on" has to stay numeric.
void TRequestOrder::ProcessResponse() {
  MarkReplied();
  ReadOrderReply(*this, false);
  FOrderNo = std::to_string(RespJO()["on"].get<int>());
  DoResponse();
}

// ---- TRequest101001 / TRequest101002 ----------------------------------------------------------

TRequest101001::TRequest101001(const std::string& AStockCode, const std::string& AAccId,
                               const std::string& AAccPwd, const std::string& AMemeGubun,
                               TOrderReqType AOrderReqType, int32_t APrice, int32_t AQty,
                               TRequestResponseEvent AResponseEvent)
    : FJumunCond(JumunCondition(AMemeGubun)),
      FOrderReqType(AOrderReqType),
      FPrice(APrice),
      FQty(AQty),
      FAccId(AAccId),
      FMemeGubun(AMemeGubun),
      FAccPwd(AAccPwd),
      FRealMemeGubun(DSO::RealMemeGubun(AMemeGubun)),
      FCreditGubun(kCreditBuy) {
  // Uses the credit table where TRequestOrder uses the cash table; the index rule and the
  // splitting of meme_gubun are the same.
  FReqType = TReqType::rtOrder;
  FDSOId = DsoId(kCreditOrderDSOIds[OrderIndex(AOrderReqType)]);
  FStockCode = AStockCode;
  FOnRequestResponse = std::move(AResponseEvent);
}

// Unlike the cash order, this block has a credit_gubun and no gds_acnt_tp, so the shared account
// type code has no effect on credit orders.
void TRequest101001::PrepareRequest() {
  const TInBlock in(FDSOId);
  in.S("acnt_aid", FAccId);
  in.S("passwd", FAccPwd);
  in.S("meme_gubun", FRealMemeGubun);
  in.S("credit_gubun", FCreditGubun);
  in.S("jong_code", FStockCode);
  in.S("jang_gubun", "0");
  in.L("order_cnt", FQty);
  in.L("order_price", FPrice);
  in.S("jumun_condition", FJumunCond);
}

void TRequest101001::ProcessResponse() {
  MarkReplied();
  ReadCreditOrderReply(*this);
  DoResponse();
}

TRequest101002::TRequest101002(const std::string& AStockCode, const std::string& AAccId,
                               const std::string& AAccPwd, const std::string& AMemeGubun,
                               TOrderReqType AOrderReqType, int32_t APrice, int32_t AQty,
                               const std::string& ALoanDateText,
                               TRequestResponseEvent AResponseEvent)
    : FJumunCond(JumunCondition(AMemeGubun)),
      FOrderReqType(AOrderReqType),
      FPrice(APrice),
      FQty(AQty),
      FAccId(AAccId),
      FMemeGubun(AMemeGubun),
      FAccPwd(AAccPwd),
      FCreditGubun(kCreditSellWithLoan),
      FRealMemeGubun(DSO::RealMemeGubun(AMemeGubun)),
      FLoanDateText(ALoanDateText),
      FOnoffGubun(0) {
  // The id comes from the same credit table as for TRequest101001. What sets this request apart is
  // credit_gubun "11", the loan date and onoff_gubun, which starts at 0.
  FReqType = TReqType::rtOrder;
  FDSOId = DsoId(kCreditOrderDSOIds[OrderIndex(AOrderReqType)]);
  FStockCode = AStockCode;
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest101002::PrepareRequest() {
  const TInBlock in(FDSOId);
  in.S("acnt_aid", FAccId);
  in.S("passwd", FAccPwd);
  in.S("meme_gubun", FRealMemeGubun);
  in.S("credit_gubun", FCreditGubun);
  in.S("jong_code", FStockCode);
  in.S("jang_gubun", "0");
  in.L("order_cnt", FQty);
  in.L("order_price", FPrice);
  // The loan date goes out exactly as the caller wrote it. The account queries format a TDateTime
  // with DateText, but here the caller must already supply the text in the form the broker
  // expects.
  in.S("loan_date", FLoanDateText);
  in.B("onoff_gubun", FOnoffGubun);
  in.S("jumun_condition", FJumunCond);
}

void TRequest101002::ProcessResponse() {
  MarkReplied();
  ReadCreditOrderReply(*this);
  DoResponse();
}

// ---- TRequestModifyOrder / TRequestCancelOrder ------------------------------------------------

TRequestModifyOrder::TRequestModifyOrder(const std::string& AStockCode, const std::string& AAccId,
                                         const std::string& AAccPwd,
                                         const std::string& AMemeGubun, int32_t AOrgOrderNo,
                                         int32_t AOrderPrice, int32_t AOrderQty,
                                         TRequestResponseEvent AResponseEvent)
    : FOrgOrderNo(AOrgOrderNo),
      FAccId(AAccId),
      FAccPwd(AAccPwd),
      FModCanGubun(kModCanModify),
      FTimeGubun(kTimeGubun),
      FJangGubun(static_cast<uint8_t>(MarketCode(AStockCode, 0))),
      FOrderPrice(AOrderPrice),
      FOrderQty(AOrderQty),
      FMemeGubun(AMemeGubun),
      FJumunCond(JumunCondition(AMemeGubun)) {
  // The market number was looked up from the stock code in the initialisers, so the lookup happens
  // once, at construction, and a market that cannot be read is sent as 0.
  FReqType = TReqType::rtOrder;
  FDSOId = "100003";
  FStockCode = AStockCode;
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequestModifyOrder::PrepareRequest() {
  const TInBlock in(FDSOId);
  in.S("acnt_aid", FAccId);
  in.S("gds_acnt_tp", QuorelAccountTypeCode());
  in.S("passwd", FAccPwd);
  in.S("meme_gubun", FMemeGubun);
  // The original order number is sent as unpadded decimal text, so 1234 becomes "1234".
  in.S("org_order_no", std::to_string(FOrgOrderNo));
  in.L("order_cnt", FOrderQty);
  in.L("order_price", FOrderPrice);
  in.S("time_gubun", FTimeGubun);
  in.S("mod_can_gubun", FModCanGubun);
  in.S("jong_code", FStockCode);
  // Here jang_gubun is a number written with L, the market found by MarketCode. The new-order
  // requests write the same field as the text "0".
  in.L("jang_gubun", FJangGubun);
  in.S("jumun_condition", FJumunCond);
}

void TRequestModifyOrder::ProcessResponse() {
  MarkReplied();
  ReadOrderReply(*this, true);
  DoResponse();
}

// A cancel identifies the order by its original number, stock and market. It takes no price,
// quantity or meme_gubun, so it has no order condition to derive either.
TRequestCancelOrder::TRequestCancelOrder(const std::string& AStockCode, const std::string& AAccId,
                                         const std::string& AAccPwd, int32_t AOrgOrderNo,
                                         TRequestResponseEvent AResponseEvent)
    : FOrgOrderNo(AOrgOrderNo),
      FAccId(AAccId),
      FAccPwd(AAccPwd),
      FModCanGubun(kModCanCancel),
      FTimeGubun(kTimeGubun),
      FJangGubun(static_cast<uint8_t>(MarketCode(AStockCode, 0))) {
  FReqType = TReqType::rtOrder;
  FDSOId = "100004";
  FStockCode = AStockCode;
  FOnRequestResponse = std::move(AResponseEvent);
}

// Same block as the modify request without order_cnt, order_price, meme_gubun and jumun_condition.
// A field added for both kinds has to be added in both methods.
void TRequestCancelOrder::PrepareRequest() {
  const TInBlock in(FDSOId);
  in.S("acnt_aid", FAccId);
  in.S("gds_acnt_tp", QuorelAccountTypeCode());
  in.S("passwd", FAccPwd);
  in.S("org_order_no", std::to_string(FOrgOrderNo));
  in.S("time_gubun", FTimeGubun);
  in.S("mod_can_gubun", FModCanGubun);
  in.S("jong_code", FStockCode);
  in.L("jang_gubun", FJangGubun);
}

// Works like the modify reply except for the log flag. The number taken from the message stays in
// the response as "on" and is not copied to a member.
void TRequestCancelOrder::ProcessResponse() {
  MarkReplied();
  ReadOrderReply(*this, false);
  DoResponse();
}

// ---- TRequest201001 / TRequest210016 ----------------------------------------------------------

TRequest201001::TRequest201001(const std::string& AAccId, const std::string& AAccPwd,
                               TDateTime AQDate, uint8_t AOrderGubun, uint8_t ASearchGubun,
                               const std::string& AStockCode, const TJsonObject* AReqJO,
                               int32_t ATargetOrderNo, TRequestResponseEvent AResponseEvent)
    : FAccId(AAccId),
      FAccPwd(AAccPwd),
      FSearchGubun(ASearchGubun),
      FQDate(AQDate),
      FOrderGubun(AOrderGubun),
      FTargetOrderNo(ATargetOrderNo) {
  FReqType = TReqType::rtAccount;
  FDSOId = "201001";
  FStockCode = AStockCode;
  // The caller's JSON is copied, so it need not outlive the constructor. A null pointer or a value
  // that is not an object, such as an array, leaves JO() as it was.
  if (AReqJO && AReqJO->is_object()) JO() = *AReqJO;
  FOnRequestResponse = std::move(AResponseEvent);
}

// FTargetOrderNo is not sent. The broker gets the account, filters, stock and date, and the wanted
// order is picked out of the rows when the reply is read.
void TRequest201001::PrepareRequest() {
  const TInBlock in(FDSOId);
  in.S("acnt_aid", FAccId);
  in.S("passwd", FAccPwd);
  in.B("order_gubun", FOrderGubun);
  in.B("search_gubun", FSearchGubun);
  in.S("jong_code", FStockCode);
  in.S("date", DateText(FQDate));
}

// Puts the totals of OutBlock1 at the top level and one object per OutBlock2 row into the "+"
// array. With a target order number it stops at the matching row, so "+" may hold only the first
// part of the reply.
void TRequest201001::ProcessResponse() {
  TJsonObject& resp = RespJO();
  UpdateJODouble(&resp, FDSOId, "OutBlock1", "mesu_yakjeong_amt", 0);
  UpdateJODouble(&resp, FDSOId, "OutBlock1", "medo_yakjeong_amt", 0);
  UpdateJOInteger(&resp, FDSOId, "OutBlock1", "buy_qty_cnt", 0);
  UpdateJOInteger(&resp, FDSOId, "OutBlock1", "sell_qty_cnt", 0);
  // rows refers to an array inside resp, so the totals are written first. Adding members to resp
  // while the reference is in use could move the array if the object stores its members
  // contiguously.
  TJsonObject& rows = RowArray(resp, "+");
  const int count = RowCount(FDSOId, "OutBlock2");
  for (int i = 0; i < count; ++i) {
    TJsonObject row = TJsonObject::object();
    const std::string orderNo = UpdateJOString(&row, FDSOId, "OutBlock2", "ord_no", i);
    for (const char* field : {"stk_code", "trde_tp_gubun", "ord_qty_cnt", "cntr_qty_cnt",
                              "cntr_qsum_cnt", "mdfy_qtyt_cnt"}) {
      UpdateJOString(&row, FDSOId, "OutBlock2", field, i);
    }
    const std::string modifyKind = UpdateJOString(&row, FDSOId, "OutBlock2", "mdfy_tp_gubun", i);
    for (const char* field : {"proc_yn_gubun", "mdm_tp", "ord_v_no", "stk_v_code"}) {
      UpdateJOString(&row, FDSOId, "OutBlock2", field, i);
    }
    UpdateJOInteger(&row, FDSOId, "OutBlock2", "non_deal_qty_cnt", i);
    rows.push_back(std::move(row));
    // Padding does not matter: " 0001234 " is trimmed and read as 1234. Text that is not a number
    // reads as 0, which cannot match because the target must be above 0. The row is already stored
    // at this point, so the target is the last row in "+".
    if (FTargetOrderNo > 0 && platform::StrToIntDef(platform::Trim(orderNo), 0) == FTargetOrderNo) {
      // The order counts as credit when its mdfy_tp_gubun text contains this word. The search
      // compares bytes, so the text must arrive in the same encoding as the literal.
      FTargetIsCredit = modifyKind.find("융자") != std::string::npos;
      break;
    }
  }
  Complete();
}

TRequest210016::TRequest210016(const std::string& AAccId, const std::string& AAccPwd,
                               uint8_t AOrderGubun, uint8_t ASearchGubun,
                               const std::string& AStockCode, TDateTime AQDate,
                               int32_t ATargetOrderNo, const TJsonObject* AReqJO,
                               TRequestResponseEvent AResponseEvent)
    : FAccId(AAccId),
      FAccPwd(AAccPwd),
      FSearchGubun(ASearchGubun),
      FQDate(AQDate),
      FOrderGubun(AOrderGubun),
      FTargetOrderNo(ATargetOrderNo) {
  FReqType = TReqType::rtAccount;
  FDSOId = "210016";
  FStockCode = AStockCode;
  // As in TRequest201001, only a real JSON object is copied into the request.
  if (AReqJO && AReqJO->is_object()) JO() = *AReqJO;
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest210016::PrepareRequest() {
  const TInBlock in(FDSOId);
  in.S("acnt_aid", FAccId);
  in.S("passwd", FAccPwd);
  in.B("order_gubun", FOrderGubun);
  in.B("search_gubun", FSearchGubun);
  in.S("jong_code", FStockCode);
  in.S("date", DateText(FQDate));
}

// Collects every OutBlock2 row in "+" and additionally copies the target order to "<<". Unlike
// TRequest201001 it does not stop at the match, so the list stays complete.
void TRequest210016::ProcessResponse() {
  TJsonObject& resp = RespJO();
  UpdateJODouble(&resp, FDSOId, "OutBlock1", "mesu_yakjeong_amt", 0);
  UpdateJODouble(&resp, FDSOId, "OutBlock1", "medo_yakjeong_amt", 0);
  TJsonObject& rows = RowArray(resp, "+");
  // A default-constructed JSON value is null, and it stays null until a row matches; the check
  // after the loop relies on that.
  TJsonObject target;
  const int count = RowCount(FDSOId, "OutBlock2");
  for (int i = 0; i < count; ++i) {
    TJsonObject row = TJsonObject::object();
    UpdateJOString(&row, FDSOId, "OutBlock2", "org_order_no", i);
    const std::string orderNo = UpdateJOString(&row, FDSOId, "OutBlock2", "order_no", i);
    const std::string jongCode = UpdateJOString(&row, FDSOId, "OutBlock2", "jong_code", i);
    UpdateJOString(&row, FDSOId, "OutBlock2", "meme_gubun", i);
    UpdateJOString(&row, FDSOId, "OutBlock2", "order_gubun", i);
    UpdateJOInteger(&row, FDSOId, "OutBlock2", "order_cnt", i);
    UpdateJOInteger(&row, FDSOId, "OutBlock2", "order_price", i);
    UpdateJOString(&row, FDSOId, "OutBlock2", "contract_cnt", i);
    UpdateJOInteger(&row, FDSOId, "OutBlock2", "contract_price", i);
    for (const char* field : {"sum_contract_cnt", "mod_can_gubun", "order_proc_gubun"}) {
      UpdateJOString(&row, FDSOId, "OutBlock2", field, i);
    }
    UpdateJOInteger(&row, FDSOId, "OutBlock2", "non_contract_cnt", i);
    for (const char* field : {"mod_can_cnt", "credit_gubun", "jong_code_hide"}) {
      UpdateJOString(&row, FDSOId, "OutBlock2", field, i);
    }
    UpdateJOInteger(&row, FDSOId, "OutBlock2", "contract_cnt_hide", i);
    UpdateJOString(&row, FDSOId, "OutBlock2", "trade_gubun", i);
    // The jong_code text is converted before it is stored under "#" and compared. FStockCode must
    // therefore be in the form this conversion returns, not in the form of the raw field.
    const std::string code = TQuorelApi::MyStkNameToStocCode(jongCode);
    row["#"] = code;
    // Both the stock and the order number have to agree. If several rows match, the last one wins,
    // because each match overwrites target.
    if (FTargetOrderNo > 0 && code == FStockCode &&
        platform::StrToIntDef(platform::Trim(orderNo), 0) == FTargetOrderNo) {
      // This has to be a copy made before the push_back below, which moves row away.
      target = row;
    }
    rows.push_back(std::move(row));
  }
  // "<<" is present only when the order was found, so readers must test for the key. It is added
  // after the loop, when the rows reference into resp is no longer needed.
  if (!target.is_null()) resp["<<"] = std::move(target);
  Complete();
}

// ---- TRequest201007 ---------------------------------------------------------------------------

TRequest201007::TRequest201007(const std::string& AAccId, TDateTime ADestDate,
                               const std::string& AQryTp, const std::string& AStockCode,
                               TRequestResponseEvent AResponseEvent)
    : FAccId(AAccId), FDestDate(ADestDate), FQryTp(AQryTp) {
  FReqType = TReqType::rtAccount;
  FDSOId = "201007";
  FStockCode = AStockCode;
  FOnRequestResponse = std::move(AResponseEvent);
}

// This query sends no password; the account, the day, qry_tp and the stock code are all it takes.
void TRequest201007::PrepareRequest() {
  const TInBlock in(FDSOId);
  in.S("acnt_aid", FAccId);
  in.S("date", DateText(FDestDate));
  in.S("qry_tp", FQryTp);
  in.S("jong_code", FStockCode);
}

// The number of rows comes from OutBlock2. eja_amt is read from OutBlock3 at the same index, so
// row i of one block has to belong to row i of the other.
void TRequest201007::ProcessResponse() {
  TJsonObject& rows = RowArray(RespJO(), "+");
  const int count = RowCount(FDSOId, "OutBlock2");
  for (int i = 0; i < count; ++i) {
    TJsonObject row = TJsonObject::object();
    const std::string name = UpdateJOString(&row, FDSOId, "OutBlock2", "stk_name", i);
    UpdateJOString(&row, FDSOId, "OutBlock2", "trde_tp_gubun", i);
    UpdateJOInteger(&row, FDSOId, "OutBlock2", "cntr_qty_cnt", i);
    UpdateJOInteger(&row, FDSOId, "OutBlock2", "cntr_uv_price", i);
    for (const char* field : {"contract_amt", "deal_fee_amt", "tax", "settle_amt"}) {
      UpdateJODouble(&row, FDSOId, "OutBlock2", field, i);
    }
    UpdateJOString(&row, FDSOId, "OutBlock2", "crd_tp_gubun", i);
    UpdateJOInteger(&row, FDSOId, "OutBlock2", "date", i);
    UpdateJOString(&row, FDSOId, "OutBlock2", "date1", i);
    UpdateJOString(&row, FDSOId, "OutBlock3", "eja_amt", i);
    // None of the fields read above is a stock code, so the code is derived from the stock name.
    row["#"] = TQuorelApi::MyStkNameToStocCode(name);
    rows.push_back(std::move(row));
  }
  Complete();
}

// ---- TRequest202021 ---------------------------------------------------------------------------

TRequest202021::TRequest202021(const std::string& AAccId, const std::string& AAccPwd,
                               bool AIncludeFree, TRequestResponseEvent AResponseEvent)
    : FAccId(AAccId), FAccPwd(AAccPwd), FIncludeFee(AIncludeFree) {
  FReqType = TReqType::rtAccount;
  FDSOId = "202021";
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest202021::PrepareRequest() {
  const TInBlock in(FDSOId);
  // The account id is written to two fields, kyejwa and acnt_aid, and both must carry the same
  // value.
  in.S("kyejwa", FAccId);
  in.S("acnt_aid", FAccId);
  in.B("gubun", 0);
  in.B("sise_tp", 0);
  // The two fee switches are opposites: with FIncludeFee set they are entry_fee 0 and eval_fee 1,
  // without it 1 and 0. Exactly one of them is on.
  in.B("entry_fee", FIncludeFee ? 0 : 1);
  in.B("eval_fee", FIncludeFee ? 1 : 0);
  in.B("add_loan", 0);
  in.B("unlist_tp", 0);
  in.B("tot_qty_tp", 1);
}

// Builds the balance: dates and totals at the top level, one object per holding in "+". The loop
// runs over the rows of OutBlock2, while code and name are taken from OutBlock4 at the same index,
// so the two blocks have to line up.
void TRequest202021::ProcessResponse() {
  TJsonObject& resp = RespJO();
  UpdateJOString(&resp, FDSOId, "OutBlock1", "d1_dt", 0);
  UpdateJOString(&resp, FDSOId, "OutBlock1", "d2_dt", 0);
  for (const char* field : {"dpo", "d1_dpo", "d2_dpo", "dfr_amt", "tot_book_amt", "tot_eval_amt",
                            "ops_amt", "tot_eval_sb_pl", "tot_cdt_amt", "tot_sb_pl",
                            "tot_sb_rt"}) {
    UpdateJODouble(&resp, FDSOId, "OutBlock1", field, 0);
  }
  TJsonObject& rows = RowArray(resp, "+");
  const int count = RowCount(FDSOId, "OutBlock2");
  for (int i = 0; i < count; ++i) {
    TJsonObject row = TJsonObject::object();
    const std::string code = UpdateJOString(&row, FDSOId, "OutBlock4", "stk_code", i);
    const std::string name = UpdateJOString(&row, FDSOId, "OutBlock4", "stk_name", i);
    UpdateJODouble(&row, FDSOId, "OutBlock2", "jangbu_price", i);
    UpdateJODouble(&row, FDSOId, "OutBlock2", "curju_price", i);
    UpdateJOInteger(&row, FDSOId, "OutBlock2", "debi", i);
    for (const char* field : {"debirate", "cur_qty_cnt", "medo_cnt", "cur_book_amt",
                              "curprice_amt", "evalprofit_amt", "profit_rate"}) {
      UpdateJODouble(&row, FDSOId, "OutBlock2", field, i);
    }
    UpdateJOString(&row, FDSOId, "OutBlock2", "m_gubun", i);
    for (const char* field :
         {"fee_amt", "tax_amt", "jgo_ratio", "fee_rate", "tax_rate1", "tax_rate2"}) {
      UpdateJODouble(&row, FDSOId, "OutBlock2", field, i);
    }
    UpdateJOString(&row, FDSOId, "OutBlock2", "loan_date", i);
    // "#" holds the code as received and "@" the name after conversion; the raw fields stay in the
    // row beside them.
    row["#"] = code;
    row["@"] = TQuorelApi::MyStkNameToStockName(name);
    // Starts as an empty object and not as null, so a reader can look up members in it before
    // anything has been filled in.
    row["signal"] = TJsonObject::object();
    rows.push_back(std::move(row));
  }
  Complete();
}

// ---- TRequest205020 ---------------------------------------------------------------------------

TRequest205020::TRequest205020(const std::string& AAccId, const std::string& AAccPwd,
                               TDateTime AStartDate, TDateTime AEndDate,
                               TRequestResponseEvent AResponseEvent)
    : FAccId(AAccId), FAccPwd(AAccPwd), FEndDate(AEndDate), FStartDate(AStartDate) {
  FReqType = TReqType::rtAccount;
  FDSOId = "205020";
  FOnRequestResponse = std::move(AResponseEvent);
}

// Both ends of the period are formatted by DateText, so they always reach the broker in the same
// form.
void TRequest205020::PrepareRequest() {
  const TInBlock in(FDSOId);
  in.S("acnt_aid", FAccId);
  in.S("passwd", FAccPwd);
  in.S("start_date", DateText(FStartDate));
  in.S("end_date", DateText(FEndDate));
}

// This reply has totals only, all from the first row of OutBlock1, so no "+" array is made. The
// totals are stored before LogReply so that the log line contains them.
void TRequest205020::ProcessResponse() {
  for (const char* field : {"totdaegeum", "totsusu", "tottax", "totsusu_tax", "totprofit",
                            "totbookamt", "totpf_rate"}) {
    UpdateJODouble(&RespJO(), FDSOId, "OutBlock1", field, 0);
  }
  MarkReplied();
  LogReply(&RespJO(), false, true, kTagQuorel);
  DoResponse();
}

// ---- TRequest210006 ---------------------------------------------------------------------------

TRequest210006::TRequest210006(const std::string& AAccId, const std::string& AAccPwd,
                               TRequestResponseEvent AResponseEvent)
    : FAccId(AAccId), FAccPwd(AAccPwd) {
  FReqType = TReqType::rtAccount;
  FDSOId = "210006";
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest210006::PrepareRequest() {
  const TInBlock in(FDSOId);
  in.S("acnt_aid", FAccId);
  in.S("passwd", FAccPwd);
  // order_gubun is fixed text here, whereas TRequest201001 and TRequest210016 take it from the
  // caller and write it with B.
  in.S("order_gubun", "1");
}

void TRequest210006::ProcessResponse() {
  TJsonObject& rows = RowArray(RespJO(), "+");
  const int count = RowCount(FDSOId, "OutBlock2");
  for (int i = 0; i < count; ++i) {
    TJsonObject row = TJsonObject::object();
    // The field is read directly from the library because the code is wanted first; the loop below
    // then stores the unconverted jong_code in the row as well.
    row["#"] = QuorelLib().GetStockCode(
        QuorelLib().GetTRFieldStringEx2(FDSOId, "OutBlock2", "jong_code", i));
    for (const char* field : {"order_no", "jong_code", "order_gubun"}) {
      UpdateJOString(&row, FDSOId, "OutBlock2", field, i);
    }
    for (const char* field : {"order_price", "order_cnt", "non_contract_cnt"}) {
      UpdateJOInteger(&row, FDSOId, "OutBlock2", field, i);
    }
    UpdateJOString(&row, FDSOId, "OutBlock2", "jong_code_hide", i);
    UpdateJOInteger(&row, FDSOId, "OutBlock2", "jang_gubun", i);
    for (const char* field : {"trade_gubun", "credit_gubun", "meme_gubun"}) {
      UpdateJOString(&row, FDSOId, "OutBlock2", field, i);
    }
    rows.push_back(std::move(row));
  }
  Complete();
}

// ---- TRequest215001 ---------------------------------------------------------------------------

TRequest215001::TRequest215001(const std::string& AAcnt_aid, const std::string& APasswd,
                               const std::string& AJong_code, const std::string& ACdt_tp,
                               uint8_t AJang_gubun, uint8_t ASawon_gubun,
                               TRequestResponseEvent AResponseEvent)
    : FAcnt_aid(AAcnt_aid),
      FPasswd(APasswd),
      FJong_code(AJong_code),
      FCdt_tp(ACdt_tp),
      FJang_gubun(AJang_gubun),
      FSawon_gubun(ASawon_gubun) {
  // Mirrors the arguments into the request JSON under the names the other constructor reads, so a
  // request can be rebuilt from its JSON. A new field has to be added in both constructors.
  UpdateReqJO("acnt_aid", FAcnt_aid);
  UpdateReqJO("passwd", FPasswd);
  UpdateReqJO("jong_code", FJong_code);
  UpdateReqJO("cdt_tp", FCdt_tp);
  UpdateReqJO("jang_gubun", static_cast<int>(FJang_gubun));
  UpdateReqJO("sawon_gubun", static_cast<int>(FSawon_gubun));
  Init(std::move(AResponseEvent));
}

// The reverse direction: the JSON is copied first, and the members are then read from the copy.
// The two gubun values are narrowed to uint8_t, so they must lie between 0 and 255; 256 would turn
// into 0.
TRequest215001::TRequest215001(const TJsonObject& AReqJO, TRequestResponseEvent AResponseEvent) {
  if (AReqJO.is_object()) JO() = AReqJO;
  FAcnt_aid = Json::Text(JO(), "acnt_aid");
  FPasswd = Json::Text(JO(), "passwd");
  FJong_code = Json::Text(JO(), "jong_code");
  FCdt_tp = Json::Text(JO(), "cdt_tp");
  FJang_gubun = static_cast<uint8_t>(Json::Int(JO(), "jang_gubun"));
  FSawon_gubun = static_cast<uint8_t>(Json::Int(JO(), "sawon_gubun"));
  Init(std::move(AResponseEvent));
}

// Common end of both constructors. It must run after FJong_code has been set, because FStockCode
// is copied from it.
void TRequest215001::Init(TRequestResponseEvent AResponseEvent) {
  FDSOId = "215001";
  FStockCode = FJong_code;
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest215001::PrepareRequest() {
  const TInBlock in(FDSOId);
  in.S("acnt_aid", FAcnt_aid);
  in.S("passwd", FPasswd);
  in.S("jong_code", FJong_code);
  in.S("cdt_tp", FCdt_tp);
  in.B("jang_gubun", FJang_gubun);
  in.B("sawon_gubun", FSawon_gubun);
}

// Only two amounts are taken, both from the first row of OutBlock1, and they are stored at the top
// level of the response.
void TRequest215001::ProcessResponse() {
  UpdateJODouble(&RespJO(), FDSOId, "OutBlock1", "margin_amt", 0);
  UpdateJODouble(&RespJO(), FDSOId, "OutBlock1", "max_amt", 0);
  Complete();
}

}  // namespace OpenApi::Libs::Quorel::Requests::DSO
