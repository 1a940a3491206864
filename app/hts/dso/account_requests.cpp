/*
 * Writes the inputs of account, order and trade-history queries and turns their replies into JSON
 * and shared state. A constructor stores the arguments and sets the query id in FDSOId,
 * PrepareRequest fills that id's input block, and ProcessResponse reads the output blocks into
 * FRespJO, or into members in TRequest901015. Repeating rows go under the "+" key. Some replies
 * are also passed to the shared balance, the open-order list or the data store, and this happens
 * before NotifyResponse, so a callback finds the new values there.
 */
#include "app/hts/dso/account_requests.h"

#include <nlohmann/json.hpp>

#include "app/foundation/my_log.h"
#include "app/foundation/my_settings.h"
#include "app/hts/active_orders.h"
#include "app/hts/balance.h"
#include "app/hts/dso/dso_support.h"
#include "app/hts/hts_data.h"
#include "app/hts/quorel_lib.h"
#include "app/hts/stocks.h"
#include "platform/text.h"

namespace Hts::Quorel::Requests::DSO {

using Lib::QuorelLib;
using OpenApi::Libs::Quorel::Dll::Api::TQuorelApi;

namespace {

// The tags sort the log output: the account tag serves 202021, 204006 and 205020, the order tag
// serves placing and cancelling, and the raw trade tag serves 201001, 201007, 210006 and 210016.
constexpr std::string_view kTagAccount = "DSO_ACCOUNT";
constexpr std::string_view kTagOrderLog = "DSO_ORDER";
constexpr std::string_view kTagTradeRaw = "DSO_TRADE_RAW";

// The account-type code of cash orders, the setting the Quorel back end uses.
std::string AccountTypeCode() { return MySettings().QuorelAcntTypeCode(); }

// The inputs of both queries of today's orders and fills.
void WriteTodayOrderInputs(const std::string& ADSOId, const std::string& AAccId,
                           const std::string& AAccPwd, uint8_t AOrderGubun, uint8_t ASearchGubun,
                           const std::string& AStockCode, platform::TDateTime AQDate) {
  // Requests 201001 and 210016 both come through here, so a change to a field name or its writer
  // affects both. The two gubun values are written with B, as bytes, and the rest as text.
  const auto in = InBlock(ADSOId);
  in.S("acnt_aid", AAccId);
  in.S("passwd", AAccPwd);
  in.B("order_gubun", AOrderGubun);
  in.B("search_gubun", ASearchGubun);
  in.S("jong_code", AStockCode);
  in.S("date", DateText(AQDate));
}

// The buy and sell totals of today's orders into the response document.
void ReadTodayOrderTotals(TRequest& ARequest) {
  // The totals occur once per reply, so they are read at index 0 of OutBlock1. Each is stored in
  // the response under its own field name.
  for (const char* field : {"mesu_yakjeong_amt", "medo_yakjeong_amt"}) {
    ARequest.UpdateJODouble(&ARequest.RespJO(), ARequest.DSOId(), "OutBlock1", field, 0);
  }
}

}  // namespace

// ---- TRequest202021 -------------------------------------------------------------------------

TRequest202021::TRequest202021(std::string AAccId, std::string AAccPwd,
                               TRequestResponseEvent AResponseEvent)
    : FAccId(std::move(AAccId)), FAccPwd(std::move(AAccPwd)) {
  // These members belong to TRequest, and C++ lets a constructor's initializer list name only the
  // class's own members and its bases, so they are assigned in the body.
  FDSOId = "202021";
  FReqType = TReqType::rtAccount;
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest202021::PrepareRequest() {
  // The password stays out of this request.
  const auto in = InBlock(FDSOId);
  // This input block takes the same account id under two names, and both are filled from FAccId.
  in.S("kyejwa", FAccId);
  in.S("acnt_aid", FAccId);
  // The remaining inputs are fixed switches, so each call asks for the same form of the reply;
  // only the account varies.
  in.B("gubun", 0);
  in.B("sise_tp", 0);
  in.B("entry_fee", 0);
  in.B("eval_fee", 1);
  in.B("add_loan", 0);
  in.B("unlist_tp", 0);
  in.B("tot_qty_tp", 1);
}

void TRequest202021::ProcessResponse() {
  TJsonObject* resp = FRespJO.get();
  // OutBlock1 holds the account-wide figures, read at index 0. The two dates stay text and the
  // amounts become doubles, which the get<double>() calls below rely on.
  for (const char* field : {"d1_dt", "d2_dt"}) UpdateJOString(resp, FDSOId, "OutBlock1", field, 0);
  for (const char* field : {"dpo", "d1_dpo", "d2_dpo", "dfr_amt", "tot_book_amt", "tot_eval_amt",
                            "ops_amt", "tot_eval_sb_pl", "tot_cdt_amt", "tot_sb_pl", "tot_sb_rt"}) {
    UpdateJODouble(resp, FDSOId, "OutBlock1", field, 0);
  }
  // These reads depend on the loop above having stored numbers under the same names, since
  // nlohmann's get<double>() throws on a null value. TotalAssetAmt() is called only after the five
  // fields are set. Its result passes through float, which keeps about seven digits: a total of
  // 123456789 would be stored as 123456792.
  Balance::TAccBalance& balance = Balance::AccBalance();
  balance.Dpo = (*resp)["dpo"].get<double>();
  balance.Dpo2 = (*resp)["d2_dpo"].get<double>();
  balance.TotEvalAmt = (*resp)["tot_eval_amt"].get<double>();
  balance.TotBookAmt = (*resp)["tot_book_amt"].get<double>();
  balance.TotCdtAmt = (*resp)["tot_cdt_amt"].get<double>();
  (*resp)["TotalAssetAmt"] = static_cast<double>(static_cast<float>(balance.TotalAssetAmt()));

  TJsonObject& rows = RowArray(*resp, "+");
  // The rows are counted in OutBlock2, but the stock code and name come from OutBlock4. The same
  // index is used in both blocks, so entry i of each must describe the same holding.
  const int count = RowCount(FDSOId, "OutBlock2");
  for (int i = 0; i < count; ++i) {
    TJsonObject row = TJsonObject::object();
    UpdateJOString(&row, FDSOId, "OutBlock4", "stk_code", i);
    UpdateJOString(&row, FDSOId, "OutBlock4", "stk_name", i);
    for (const char* field : {"jangbu_price", "curju_price"}) {
      UpdateJODouble(&row, FDSOId, "OutBlock2", field, i);
    }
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
    // The keys "#" and "@" carry the stock code and the display name beside the raw fields. Here
    // the code is taken as it arrived and only the name is converted. The "signal" entry starts as
    // an empty object rather than null.
    row["#"] = row["stk_code"];
    row["@"] = TQuorelApi::MyStkNameToStockName(row["stk_name"].get<std::string>());
    row["signal"] = TJsonObject::object();
    rows.push_back(std::move(row));
  }
  // The done flag is set before NotifyResponse at the end, so a callback already sees the request
  // as finished.
  FIsReqDone = true;
  FNextReqId = -1;
  // The balance fields are assigned before UpdateValues() runs, and the document has its totals
  // and rows before AssignJO and the data store receive it. Moving either step up would hand on a
  // partly filled reply.
  balance.UpdateValues();
  balance.AssignJO(*resp);
  LogRespJO(kTagAccount, true);
  Data::HtsData().JangoJO() = *resp;
  NotifyResponse();
}

// ---- TRequestOrder --------------------------------------------------------------------------

TRequestOrder::TRequestOrder(std::string AStockCode, std::string AAccId, std::string AAccPwd,
                             std::string AMemeGubun, TOrderReqType AOrderReqType, int32_t APrice,
                             int32_t AQty)
    : FAccId(std::move(AAccId)),
      FAccPwd(std::move(AAccPwd)),
      FMemeGubun(std::move(AMemeGubun)),
      FOrderReqType(AOrderReqType),
      FPrice(APrice),
      FQty(AQty) {
  // The code is moved into FStockCode first and the name is looked up from the member, because
  // AStockCode no longer holds a dependable value after the move.
  FStockCode = std::move(AStockCode);
  FStockName = Stocks::Stocks().StockName(FStockCode);
  FDSOId = Lib::Types::OrderReqTypeDSOId(AOrderReqType);
  FJumunCond = "00";
  if (FMemeGubun.size() >= 2 && FMemeGubun[0] == 'I') FJumunCond = "01";
  if (FMemeGubun.size() >= 2 && FMemeGubun[0] == 'F') FJumunCond = "02";
}

void TRequestOrder::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.S("acnt_aid", FAccId);
  // The account type is read from the settings when the request is prepared, not when it is
  // constructed, so a change made in between takes effect.
  in.S("gds_acnt_tp", AccountTypeCode());
  in.S("passwd", FAccPwd);
  in.S("meme_gubun", FMemeGubun);
  in.S("jong_code", FStockCode);
  // Here jang_gubun is written as text with a fixed "0", while the cancel request writes a field
  // of the same name as a number. The writer has to match the input block of each query.
  in.S("jang_gubun", "0");
  in.L("order_cnt", FQty);
  in.L("order_price", FPrice);
  in.S("jumun_condition", FJumunCond);
  // The %.0n specifier takes a floating-point value, so the quantity and price are cast to double.
  // A double holds every int32_t exactly, so the logged numbers are the ones sent.
  MyDebug().DebugOutput(
      "[주문 준비] acnt_aid=%s|meme_gubun=%s|jong_code=%s|stockname=%s|order_cnt=%.0n|"
      "order_price=%.0n",
      {FAccId, FMemeGubun, FStockCode, FStockName, static_cast<double>(FQty),
       static_cast<double>(FPrice)},
      false, true, kTagOrderLog);
}

void TRequestOrder::ProcessResponse() {
  // The only field taken from an order reply is the server's message text; no order number is read
  // here. The request ends after logging, without a call to NotifyResponse.
  UpdateJOString(FRespJO.get(), FDSOId, "OutBlock1", "msg", 0);
  FIsReqDone = true;
  FNextReqId = -1;
  LogRespJO(kTagOrderLog, true);
  LogClassJO(FRespJO.get());
}

// ---- TRequestCancelOrder --------------------------------------------------------------------

TRequestCancelOrder::TRequestCancelOrder(std::string AStockCode, std::string AAccId,
                                         std::string AAccPwd, std::string AOrgOrderNo)
    : FAccId(std::move(AAccId)),
      FAccPwd(std::move(AAccPwd)),
      FOrgOrderNo(std::move(AOrgOrderNo)),
      FTimeGubun("1") {
  // Unlike TRequestOrder, whose id depends on the order type, a cancel has a fixed query id.
  FDSOId = "100004";
  FStockCode = std::move(AStockCode);
  FStockName = Stocks::Stocks().StockName(FStockCode);
  // The market code arrives as text, so it is trimmed and converted to a number; text that is not
  // a number gives 0, which is then sent as it is.
  FJangGubun = platform::StrToIntDef(platform::Trim(QuorelLib().GetJang(FStockCode)), 0);
}

void TRequestCancelOrder::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.S("acnt_aid", FAccId);
  in.S("gds_acnt_tp", AccountTypeCode());
  in.S("passwd", FAccPwd);
  // The order to cancel is identified by its original number. FTimeGubun keeps the "1" from the
  // constructor, and mod_can_gubun is the fixed "4" that also appears literally in the log format
  // below, so the two must be changed together.
  in.S("org_order_no", FOrgOrderNo);
  in.S("time_gubun", FTimeGubun);
  in.S("mod_can_gubun", "4");
  in.S("jong_code", FStockCode);
  in.L("jang_gubun", FJangGubun);
  MyDebug().DebugOutput(
      "[취소 주문 준비] acnt_aid=%s|org_order_no=%s|time_gubun=%s|mod_can_gubun=4|jong_code=%s|"
      "stockname=%s|jang_gubun=%d",
      {FAccId, FOrgOrderNo, FTimeGubun, FStockCode, FStockName, FJangGubun}, false, true,
      kTagOrderLog);
}

void TRequestCancelOrder::ProcessResponse() {
  // As with a new order, only the message text is kept. An arrived reply therefore sets the done
  // flag whatever the message says, and a caller has to read "msg" to learn the outcome.
  UpdateJOString(FRespJO.get(), FDSOId, "OutBlock1", "msg", 0);
  FIsReqDone = true;
  FNextReqId = -1;
  LogRespJO(kTagOrderLog, true);
  LogClassJO(FRespJO.get());
  NotifyResponse();
}

// ---- TRequest201001 -------------------------------------------------------------------------

TRequest201001::TRequest201001(std::string AAccId, std::string AAccPwd,
                               platform::TDateTime AQDate, uint8_t AOrderGubun,
                               uint8_t ASearchGubun, std::string AStockCode,
                               const TJsonObject* AReqJO, TRequestResponseEvent AResponseEvent)
    : FAccId(std::move(AAccId)),
      FAccPwd(std::move(AAccPwd)),
      FQDate(AQDate),
      FOrderGubun(AOrderGubun),
      FSearchGubun(ASearchGubun) {
  FDSOId = "201001";
  FReqType = TReqType::rtAccount;
  FStockCode = std::move(AStockCode);
  // The caller's request document is copied, so it need not outlive this object. With a null
  // pointer FReqJO keeps what the base class gave it.
  if (AReqJO) *FReqJO = *AReqJO;
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest201001::PrepareRequest() {
  WriteTodayOrderInputs(FDSOId, FAccId, FAccPwd, FOrderGubun, FSearchGubun, FStockCode, FQDate);
}

void TRequest201001::ProcessResponse() {
  TJsonObject* resp = FRespJO.get();
  // The shared helper adds the two amounts, and the two quantities that only this query reads
  // follow as integers.
  ReadTodayOrderTotals(*this);
  UpdateJOInteger(resp, FDSOId, "OutBlock1", "buy_qty_cnt", 0);
  UpdateJOInteger(resp, FDSOId, "OutBlock1", "sell_qty_cnt", 0);
  TJsonObject& rows = RowArray(*resp, "+");
  const int count = RowCount(FDSOId, "OutBlock2");
  for (int i = 0; i < count; ++i) {
    TJsonObject row = TJsonObject::object();
    // These columns stay text, including the order and fill quantities, so a reader of the rows
    // has to convert them. Only non_deal_qty_cnt below is stored as an integer.
    for (const char* field : {"ord_no", "stk_code", "trde_tp_gubun", "ord_qty_cnt",
                              "cntr_qty_cnt", "cntr_qsum_cnt", "mdfy_qtyt_cnt", "mdfy_tp_gubun",
                              "proc_yn_gubun", "mdm_tp", "ord_v_no", "stk_v_code"}) {
      UpdateJOString(&row, FDSOId, "OutBlock2", field, i);
    }
    UpdateJOInteger(&row, FDSOId, "OutBlock2", "non_deal_qty_cnt", i);
    rows.push_back(std::move(row));
  }
  FIsReqDone = true;
  FNextReqId = -1;
  // The result stays in FRespJO; unlike 210016, this request makes no copy in the data store.
  LogRespJO(kTagTradeRaw, true);
  NotifyResponse();
}

// ---- TRequest201007 -------------------------------------------------------------------------

TRequest201007::TRequest201007(std::string AAccId, platform::TDateTime ADestDate,
                               std::string AQryTp, std::string AStockCode)
    : FAccId(std::move(AAccId)), FDestDate(ADestDate), FQryTp(std::move(AQryTp)) {
  FDSOId = "201007";
  FReqType = TReqType::rtAccount;
  FStockCode = std::move(AStockCode);
}

void TRequest201007::PrepareRequest() {
  // This query sends no password, and the class has no member for one.
  const auto in = InBlock(FDSOId);
  in.S("acnt_aid", FAccId);
  in.S("date", DateText(FDestDate));
  in.S("qry_tp", FQryTp);
  in.S("jong_code", FStockCode);
}

void TRequest201007::ProcessResponse() {
  TJsonObject& rows = RowArray(*FRespJO, "+");
  const int count = RowCount(FDSOId, "OutBlock2");
  for (int i = 0; i < count; ++i) {
    TJsonObject row = TJsonObject::object();
    // UpdateJOString stores the field in the row and also returns its text, which is used below to
    // find the stock code.
    const std::string name = UpdateJOString(&row, FDSOId, "OutBlock2", "stk_name", i);
    UpdateJOString(&row, FDSOId, "OutBlock2", "trde_tp_gubun", i);
    for (const char* field : {"cntr_qty_cnt", "cntr_uv_price", "contract_amt", "deal_fee_amt",
                              "tax", "settle_amt", "date"}) {
      UpdateJOInteger(&row, FDSOId, "OutBlock2", field, i);
    }
    UpdateJOString(&row, FDSOId, "OutBlock2", "date1", i);
    // The eja_amt column comes from OutBlock3 while the count and the other columns come from
    // OutBlock2, so the two blocks must line up row by row. It is kept as text.
    UpdateJOString(&row, FDSOId, "OutBlock3", "eja_amt", i);
    // The rows carry a stock name but no code, so the code is derived from the name. The "@" name
    // is then looked up from that code, which can make it differ from the raw stk_name.
    const std::string code = TQuorelApi::MyStkNameToStocCode(name);
    row["#"] = code;
    row["@"] = Stocks::Stocks().StockName(code);
    rows.push_back(std::move(row));
  }
  FIsReqDone = true;
  FNextReqId = -1;
  LogRespJO(kTagTradeRaw, true);
  NotifyResponse();
}

// ---- TRequest204006 -------------------------------------------------------------------------

TRequest204006::TRequest204006(std::string AAccId, std::string AAccPwd)
    : FAccId(std::move(AAccId)), FAccPwd(std::move(AAccPwd)) {
  FDSOId = "204006";
  FReqType = TReqType::rtAccount;
}

void TRequest204006::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.S("kyejwa", FAccId);
  in.S("passwd", FAccPwd);
}

void TRequest204006::ProcessResponse() {
  // One read serves three places: the response document, the shared balance object and the log
  // line. The balance is set before NotifyResponse, so a callback can take the figure from there.
  const double amount =
      UpdateJODouble(FRespJO.get(), FDSOId, "OutBlock2", "jumun_poss_hyun_amt", 0);
  Balance::AccBalance().JumunPossHyunAmt = amount;
  FIsReqDone = true;
  FNextReqId = -1;
  MyDebug().DebugOutput("%s|주문 가능 현금:%.0f", {FDSOId, amount}, false, true, kTagAccount);
  LogRespJO(kTagAccount, true);
  NotifyResponse();
}

// ---- TRequest205020 -------------------------------------------------------------------------

TRequest205020::TRequest205020(std::string AAccId, std::string AAccPwd,
                               platform::TDateTime AStartDate, platform::TDateTime AEndDate)
    : FAccId(std::move(AAccId)),
      FAccPwd(std::move(AAccPwd)),
      FStartDate(AStartDate),
      FEndDate(AEndDate) {
  FDSOId = "205020";
  FReqType = TReqType::rtAccount;
}

void TRequest205020::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.S("acnt_aid", FAccId);
  in.S("passwd", FAccPwd);
  // Both dates are turned into text only when the request is prepared; until then they are held as
  // TDateTime values.
  in.S("start_date", DateText(FStartDate));
  in.S("end_date", DateText(FEndDate));
}

void TRequest205020::ProcessResponse() {
  TJsonObject* resp = FRespJO.get();
  // The period totals come from index 0 of OutBlock1, and the daily figures below from OutBlock2,
  // one row per index.
  for (const char* field : {"totdaegeum", "totsusu", "tottax", "totsusu_tax", "totprofit",
                            "totbookamt", "totpf_rate"}) {
    UpdateJODouble(resp, FDSOId, "OutBlock1", field, 0);
  }
  // The rows are collected in a local array and then moved into the document, replacing anything
  // already under "+". With a count of 0 the key still holds an empty array.
  TJsonObject rows = TJsonObject::array();
  const int count = RowCount(FDSOId, "OutBlock2");
  for (int i = 0; i < count; ++i) {
    TJsonObject row = TJsonObject::object();
    UpdateJOString(&row, FDSOId, "OutBlock2", "date", i);
    for (const char* field : {"daegeum", "susu_tax", "tradeprofit", "book_amt", "eval_plrt",
                              "susu", "tax", "sum_tradeprofit"}) {
      UpdateJODouble(&row, FDSOId, "OutBlock2", field, i);
    }
    rows.push_back(std::move(row));
  }
  (*resp)["+"] = std::move(rows);
  FIsReqDone = true;
  FNextReqId = -1;
  // The copy is taken after the rows have been moved in, so the data store receives totals and
  // days together. Later changes to FRespJO do not reach it.
  Data::HtsData().WeekProfitRateJO() = *resp;
  LogRespJO(kTagAccount, true);
  NotifyResponse();
}

// ---- TRequest210006 -------------------------------------------------------------------------

TRequest210006::TRequest210006(std::string AAccId, std::string AAccPwd,
                               TRequestResponseEvent AResponseEvent)
    : FAccId(std::move(AAccId)), FAccPwd(std::move(AAccPwd)) {
  FDSOId = "210006";
  FReqType = TReqType::rtAccount;
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest210006::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.S("acnt_aid", FAccId);
  in.S("passwd", FAccPwd);
  // This order_gubun is the text "1", while the queries of today's orders write a field of that
  // name as a byte.
  in.S("order_gubun", "1");
}

void TRequest210006::ProcessResponse() {
  TJsonObject& rows = RowArray(*FRespJO, "+");
  const int count = RowCount(FDSOId, "OutBlock2");
  for (int i = 0; i < count; ++i) {
    TJsonObject row = TJsonObject::object();
    // The "#" code is converted from the raw jong_code text, read straight from the output block.
    // The row's own jong_code, filled just below, keeps the text as it arrived.
    row["#"] = QuorelLib().GetStockCode(
        QuorelLib().GetTRFieldStringEx2(FDSOId, "OutBlock2", "jong_code", i));
    for (const char* field : {"order_no", "jong_code", "order_gubun"}) {
      UpdateJOString(&row, FDSOId, "OutBlock2", field, i);
    }
    // Price, order quantity and unfilled quantity are stored as integers, so they can be used in
    // arithmetic without parsing.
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
  FIsReqDone = true;
  FNextReqId = -1;
  ActiveOrders::ActiveOrders().UpdateValues();
  ActiveOrders::ActiveOrders().JO() = *FRespJO;
  LogRespJO(kTagTradeRaw, true);
  NotifyResponse();
}

// ---- TRequest210016 -------------------------------------------------------------------------

TRequest210016::TRequest210016(std::string AAccId, std::string AAccPwd, uint8_t AOrderGubun,
                               uint8_t ASearchGubun, std::string AStockCode,
                               platform::TDateTime AQDate, const TJsonObject* AReqJO)
    : FAccId(std::move(AAccId)),
      FAccPwd(std::move(AAccPwd)),
      FOrderGubun(AOrderGubun),
      FSearchGubun(ASearchGubun),
      FQDate(AQDate) {
  FDSOId = "210016";
  FReqType = TReqType::rtAccount;
  FStockCode = std::move(AStockCode);
  FStockName = Stocks::Stocks().StockName(FStockCode);
  // The request document is emptied first, so without AReqJO it stays cleared; with it, the
  // caller's values are copied in.
  ClearReqJO();
  if (AReqJO) *FReqJO = *AReqJO;
}

void TRequest210016::PrepareRequest() {
  WriteTodayOrderInputs(FDSOId, FAccId, FAccPwd, FOrderGubun, FSearchGubun, FStockCode, FQDate);
}

void TRequest210016::ProcessResponse() {
  TJsonObject* resp = FRespJO.get();
  ReadTodayOrderTotals(*this);
  TJsonObject& rows = RowArray(*resp, "+");
  const int count = RowCount(FDSOId, "OutBlock2");
  for (int i = 0; i < count; ++i) {
    TJsonObject row = TJsonObject::object();
    // Both helpers capture the row and the index by reference and write into the current row. The
    // text helper also returns what it read, which is needed for jong_code; the integer helper
    // returns nothing.
    const auto text = [&](const char* field) {
      return UpdateJOString(&row, FDSOId, "OutBlock2", field, i);
    };
    const auto integer = [&](const char* field) {
      UpdateJOInteger(&row, FDSOId, "OutBlock2", field, i);
    };
    text("org_order_no");
    text("order_no");
    const std::string jongCode = text("jong_code");
    text("meme_gubun");
    text("order_gubun");
    integer("order_cnt");
    integer("order_price");
    // The fill quantities are kept as text while the order quantity, the prices and the unfilled
    // quantity are integers. Switching a column between the helpers changes the JSON type its
    // readers meet.
    text("contract_cnt");
    integer("contract_price");
    text("sum_contract_cnt");
    text("mod_can_gubun");
    text("order_proc_gubun");
    integer("non_contract_cnt");
    text("mod_can_cnt");
    text("credit_gubun");
    text("jong_code_hide");
    integer("contract_cnt_hide");
    text("trade_gubun");
    // Here both "#" and "@" start from jong_code: it is converted to a stock code, and the name is
    // looked up from that code.
    const std::string code = TQuorelApi::MyStkNameToStocCode(jongCode);
    row["#"] = code;
    row["@"] = Stocks::Stocks().StockName(code);
    rows.push_back(std::move(row));
  }
  FIsReqDone = true;
  FNextReqId = -1;
  LogRespJO(kTagTradeRaw, true);
  // The whole document, totals and rows, replaces the previous history in the data store, so
  // results of successive queries are not merged.
  Data::HtsData().TodayTradeHistoryJO() = *resp;
  NotifyResponse();
}

// ---- TRequest901015 -------------------------------------------------------------------------

TRequest901015::TRequest901015(std::string AHtsid, std::string ACode,
                               TRequestResponseEvent AResponseEvent)
    : FHtsid(std::move(AHtsid)), FCode(std::move(ACode)) {
  FDSOId = "901015";
  // The inputs are also recorded in the request document. The members are passed because the
  // parameters have already been moved from.
  UpdateReqJO("htsid", FHtsid);
  UpdateReqJO("code", FCode);
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest901015::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.S("htsid", FHtsid);
  in.S("code", FCode);
}

void TRequest901015::ProcessResponse() {
  // Only the first entry of OutBlock2 is used. Trimming comes before the test below, so a field of
  // nothing but spaces gives an empty number and FIsValid becomes false.
  FAccntNo = platform::Trim(QuorelLib().GetTRFieldStringEx2(FDSOId, "OutBlock2", "acnt_aid", 0));
  FIsValid = !FAccntNo.empty();
  LogClassJO(FRespJO.get());
  // The account number and the validity flag are set before Complete() is called. This class
  // leaves the end of the request to that call instead of setting FIsReqDone and FNextReqId
  // itself.
  Complete();
}

}  // namespace Hts::Quorel::Requests::DSO
