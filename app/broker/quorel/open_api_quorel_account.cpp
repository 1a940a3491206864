// The Quorel core's account queries, orders, chart, closing prices and today's orders: each
// queues one DSO request and turns its reply into the core's lists, records and events.

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/broker/open_api_core_factory.h"
#include "app/broker/open_api_events.h"
#include "app/broker/quorel/open_api_quorel.h"
#include "app/broker/quorel/engine/quorel_lib_types.h"
#include "app/broker/quorel/quorel_log.h"
#include "app/broker/quorel/requests.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "platform/format.h"
#include "platform/text.h"

namespace OpenApi::Core::Libs::Quorel {

namespace Rq = ::OpenApi::Libs::Quorel::Requests;
using ::OpenApi::Libs::Quorel::Lib::Types::TOrderReqType;
using Events::OpenApiEvents;
using Events::TOpenApiEventType;
using Events::TSimpleEventData;
using OpenApi::Data::CheItems::TCloseCheItem;
using OpenApi::Data::JangoItems::TJangoItemPtr;
using OpenApi::Data::TodayOrderItems::TTodayOrderItem;
using OpenApi::Data::TodayOrderItems::TTodayOrderItemPtr;
using OpenApi::Data::TradeItems::TTradeItemPtr;
using OpenApi::Libs::Types::TChartItem;
using OpenApi::Libs::Types::TChartList;

namespace {

// These tags go to Log as its second argument, so the account totals and the closing price batches
// can be told apart in the log.
constexpr std::string_view kTagJangoSummary = "잔고_요약";
constexpr std::string_view kTagCloseChe = "종가조회";
// The deposit query asks for the cash of this stock: any listed code gives the account's cash.
constexpr const char* kDepositStockCode = "000100";

// The rows of a reply ("+" unless the request says otherwise); empty when there are none.
const std::vector<TJsonObject>& Rows(const TJsonObject& respJO, const char* key = "+") {
  // Static because the function returns a reference: a local empty vector would be gone by the
  // time the caller loops over it.
  static const std::vector<TJsonObject> kNone;
  if (!respJO.is_object()) return kNone;
  auto it = respJO.find(key);
  if (it == respJO.end() || !it->is_array()) return kNone;
  // The rows are handed out in place, not copied, so the reference holds only as long as the
  // reply's JSON does. The callers here use it inside the reply handler.
  return it->get_ref<const TJsonObject::array_t&>();
}

// "YYYYMMDD" as a date; 0 when it is not one.
platform::TDateTime DateFromText(std::string_view text) {
  const std::string digits = platform::Trim(text);
  // Exactly eight digits must remain after trimming, so "2024-3-5" gives 0. Eight digits that name
  // no real day are left for TryEncodeDate to turn down. "20240315" is cut into 2024, 03 and 15.
  if (digits.size() != 8 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return 0;
  platform::TDateTime date = 0;
  if (!platform::TryEncodeDate(platform::StrToIntDef(digits.substr(0, 4), 0),
                               platform::StrToIntDef(digits.substr(4, 2), 0),
                               platform::StrToIntDef(digits.substr(6, 2), 0), date)) {
    return 0;
  }
  return date;
}

// The key an order number has in the lists: its decimal text.
std::string OrderKey(const TJsonObject& row) { return std::to_string(Json::Int(row, "order_no")); }

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

// ----- text mappings -----

TOrderContractType ContractTypeFromMemeGubun(std::string_view memeGubun) {
  struct Entry {
    std::string_view text;
    TOrderContractType type;
  };
  static constexpr Entry kEntries[] = {
      {"보통", TOrderContractType::ctLimit},
      {"시장가", TOrderContractType::ctMarket},
      {"조건부지정가", TOrderContractType::ctLimit_Cond},
      {"최유리지정가", TOrderContractType::ctLimit_Market},
      {"최우선지정가", TOrderContractType::ctLimit_Market},
      {"장개시전종가", TOrderContractType::ctBeforeOpened},
      {"시간외종가", TOrderContractType::ctAfterClosed1},
      {"시간외단일가", TOrderContractType::ctAfterClosed2},
  };
  // The whole trimmed text has to match an entry, not just a part of it: " 시장가 " gives ctMarket,
  // while a longer text that merely contains 시장가 falls through to the default below.
  const std::string text = platform::Trim(memeGubun);
  for (const Entry& entry : kEntries) {
    if (platform::SameText(text, entry.text)) return entry.type;
  }
  // An empty or unknown text counts as a plain limit order, so callers need no case for a failed
  // lookup.
  return TOrderContractType::ctLimit;
}

std::string OrderKindCode(TOrderContractType contractType) {
  using enum TOrderContractType;
  // Two pairs of types share a code ("F2" and "71"), so a code cannot be mapped back to one type.
  // The switch has no default, which lets a compiler warn when a new enumerator is not handled;
  // the return after it covers a value outside the enum.
  switch (contractType) {
    case ctLimit: return "01";
    case ctMarket: return "05";
    case ctLimit_Cond: return "06";
    case ctLimit_Market: return "12";
    case ctLimit_BestOrder: return "13";
    case ctIOC_Limit: return "I1";
    case ctIOC_Market: return "I2";
    case ctIOC_Limit_Market: return "I3";
    case ctFOK_Limit: return "F1";
    case ctFOK_Market:
    case ctFOK_Limit_Market: return "F2";
    case ctBeforeOpened:
    case ctAfterClosed1: return "71";
    case ctAfterClosed2: return "81";
  }
  return "01";
}

TOrderType OrderTypeFromOrderGubun(std::string_view orderGubun) {
  // Modify and cancel are tested before the side, because one text can hold both words: "매수정정" has
  // to give otModify, and would give otBuy if the side came first.
  if (Contains(orderGubun, "정정")) return TOrderType::otModify;
  if (Contains(orderGubun, "취소")) return TOrderType::otCancel;
  if (Contains(orderGubun, "매도")) return TOrderType::otSell;
  if (Contains(orderGubun, "매수")) return TOrderType::otBuy;
  return TOrderType::otNone;
}

void OrderTypesFromGubun(std::string_view orderGubun, std::string_view modCanGubun,
                         TOrderType& orderType, TOrderType& orgOrderType) {
  // Here the side and the modify or cancel mark come in two separate texts. "매수" with "취소" gives
  // orderType otCancel and orgOrderType otBuy; "매도" with an empty second text gives otSell and
  // otNone.
  TOrderType side = TOrderType::otNone;
  if (Contains(orderGubun, "매수")) {
    side = TOrderType::otBuy;
  } else if (Contains(orderGubun, "매도")) {
    side = TOrderType::otSell;
  }
  orderType = side;
  orgOrderType = TOrderType::otNone;
  // Without a side the second text is not looked at, and both results stay otNone.
  if (side == TOrderType::otNone) return;
  if (Contains(modCanGubun, "취소")) {
    orderType = TOrderType::otCancel;
    orgOrderType = side;
  } else if (Contains(modCanGubun, "정정")) {
    orderType = TOrderType::otModify;
    orgOrderType = side;
  }
}

TMoneyType MoneyTypeFromCreditGubun(std::string_view creditGubun) {
  // An empty text counts as cash. Only the start is compared, so anything that follows 보통 does not
  // turn the order into credit.
  return !creditGubun.empty() && !creditGubun.starts_with("보통") ? TMoneyType::mCredit
                                                                 : TMoneyType::mCash;
}

TMoneyType MoneyTypeFromMGubun(std::string_view mGubun) {
  // Balance rows mark cash with 현금, where order rows use 보통. The two functions are not
  // interchangeable: 보통 passed here would come out as credit.
  return !mGubun.empty() && !mGubun.starts_with("현금") ? TMoneyType::mCredit : TMoneyType::mCash;
}

platform::TDateTime LoanDateFromText(std::string_view loanDate) {
  // 0 stands for no loan date. OnJangoReply uses the result as part of its lookup in the balance
  // list, so a missing date and "00000000" must both come out as the same 0. The length is checked
  // before trimming, so a padded text also gives 0.
  if (loanDate.size() != 8 || loanDate == "00000000") return 0;
  return DateFromText(loanDate);
}

int NumberAfterColorTag(std::string_view text) {
  // Reads the number that follows the first "}}": "{{x}}15" gives 15. A text without the tag gives
  // 0, even when it is a bare number, and so does a tail that is not a number.
  const size_t tag = text.find("}}");
  if (tag == std::string_view::npos) return 0;
  return platform::StrToIntDef(platform::Trim(text.substr(tag + 2)), 0);
}

// ----- quote -----

void TOpenApiQuorel::InternalRequestSise(const std::string& itemCode, TOpenApiSimpleEvent done) {
  // A stock that is not tradable is not asked for, and its caller hears nothing.
  if (TradeItemName(itemCode).empty()) return;
  Rq::Requests().Request300008(itemCode, true,
                               Guarded([this, itemCode, done = std::move(done)](TRequest* request) {
                                 // The reply is worked in before done runs, so the caller finds
                                 // the new quote in the item. After an error the item keeps its
                                 // former values and done still runs.
                                 OnSiseReply(itemCode, request);
                                 if (done) done(this);
                               }));
}

void TOpenApiQuorel::OnSiseReply(const std::string& itemCode, TRequest* request) {
  if (!request || request->IsError()) return;
  // The stock is looked up when the reply arrives rather than kept from the request, so a code
  // that is no longer listed is simply skipped.
  const TTradeItemPtr item = TradeItems()->Find(itemCode);
  if (!item) return;
  const TJsonObject& jo = request->RespJO();
  item->SetStdPrice(Json::Int(jo, "standardjuka"));
  item->SetPrevClosePrice(Json::Int(jo, "prevlastjuka"));
  item->SetCurrPrice(Json::Int(jo, "curjuka"));
  item->SetChRate(Json::Float(jo, "chegyulrate"));
  item->SetMedoHoga(Json::Int(jo, "medohoka"));
  item->SetMesuHoga(Json::Int(jo, "mesuhoka"));
  item->SetULPrice(Json::Int(jo, "upjuka"));
  item->SetDLPrice(Json::Int(jo, "downjuka"));
  item->SetOpenPrice(Json::Int(jo, "startjuka"));
  item->SetHighPrice(Json::Int(jo, "highjuka"));
  item->SetLowPrice(Json::Int(jo, "lowjuka"));
  item->SetChangeRate(Json::Float(jo, "debirate"));
  item->SetChange(Json::Int(jo, "debi"));
  item->SetTradeVol(Json::Int(jo, "volume"));
  item->SetTradeAmt(Json::Int(jo, "money"));
  item->SetCheTime(TCheItem::StrToCheTime(Json::Text(jo, "time")));
  item->SetIsCheFromTR(true);
  // Comes after the setters, and Updated comes last, so that whoever reacts to the update sees the
  // whole new quote and not a mix of old and new prices.
  item->UpdateCheItem();
  TradeItems()->Updated(item);
}

// ----- open orders -----

void TOpenApiQuorel::InternalRequestMiche(TOpenApiSimpleEvent done) {
  // Until the account password is verified nothing is sent and done is not called, so a caller
  // must not wait for it. The balance, deposit, order and today's orders requests hold to the same
  // rule.
  if (!IsDefaultAcctPwdVerified()) return;
  Rq::Requests().Request210006(DefaultAcctNo(), DefaultAcctPwd(),
                               Guarded([this, done = std::move(done)](TRequest* request) {
                                 // The order is fixed: first the list is brought up to date, then
                                 // the caller is told, then the list is posted to the listeners.
                                 // Both are also told after an error, and then find the list as it
                                 // was.
                                 OnMicheReply(request);
                                 if (done) done(this);
                                 OpenApiEvents().Post<TMicheItems>(this, TOpenApiEventType::etNone,
                                                                   MicheItems());
                               }));
}

void TOpenApiQuorel::OnMicheReply(TRequest* request) {
  // Leaving here on an error keeps the known orders. Going on would find no rows, and the sweep at
  // the end would empty the list.
  if (!request || request->IsError()) return;
  const platform::TDateTime stamp = platform::Now();
  const std::shared_ptr<TMicheItems>& list = MicheItems();
  // Collects the order numbers this reply names. With 101 and 102 in the list and a reply of 102
  // and 103, order 102 is updated, 103 is added and 101 is swept out.
  std::unordered_set<std::string> answered;
  const std::vector<TJsonObject>& rows = Rows(request->RespJO());
  for (size_t i = 0; i < rows.size(); ++i) {
    const TJsonObject& row = rows[i];
    const std::string key = OrderKey(row);
    answered.insert(key);
    // A known order is updated in its existing object, so code that already holds the pointer sees
    // the new values.
    TMicheItemPtr item = list->Find(key);
    const bool isNew = !item;
    if (isNew) item = std::make_shared<TMicheItem>();
    const std::string itemCode = Json::Text(row, "#");
    const int64_t micheQty = Json::Int(row, "non_contract_cnt");
    item->SetSeqNo(static_cast<int>(i));
    item->SetLocalTimeStamp(stamp);
    item->FullUserId = FullUserId();
    item->AcctNo = DefaultAcctNo();
    item->SetItemCode(itemCode);
    item->SetItemName(TradeItemName(itemCode));
    item->SetOrderNo(static_cast<int>(Json::Int(row, "order_no")));
    item->SetOrderType(OrderTypeFromOrderGubun(Json::Text(row, "order_gubun")));
    item->SetOrderPrice(Json::Int(row, "order_price"));
    item->SetOrderQty(Json::Int(row, "order_cnt"));
    // Must come before SetMicheQty: once the new quantity is stored, the comparison could no
    // longer find a difference.
    item->SetIsMicheQtyChanged(micheQty != item->MicheQty());
    item->SetMicheQty(micheQty);
    item->SetOrderContractType(ContractTypeFromMemeGubun(Json::Text(row, "meme_gubun")));
    item->SetMoneyType(MoneyTypeFromCreditGubun(Json::Text(row, "credit_gubun")));
    if (isNew) {
      list->Add(item);
    } else {
      list->Updated(item);
    }
  }
  // Sweep by what this reply named (two replies may share a clock reading).
  for (const TMicheItemPtr& item : std::vector<TMicheItemPtr>(list->List())) {
    if (answered.count(item->Key()) == 0) list->Remove(item);
  }
}

// ----- balance -----

void TOpenApiQuorel::InternalRequestJango(TOpenApiSimpleEvent done) {
  if (!IsDefaultAcctPwdVerified()) return;
  Rq::Requests().Request202021(DefaultAcctNo(), DefaultAcctPwd(), Options().IncludeFee,
                               Guarded([this, done = std::move(done)](TRequest* request) {
                                 OnJangoReply(request);
                                 if (done) done(this);
                                 OpenApiEvents().Post<TJangoItems>(this, TOpenApiEventType::etNone,
                                                                   JangoItems());
                               }));
}

void TOpenApiQuorel::OnJangoReply(TRequest* request) {
  if (!request || request->IsError()) return;
  const platform::TDateTime stamp = platform::Now();
  const TJsonObject& jo = request->RespJO();
  const std::shared_ptr<TJangoItems>& list = JangoItems();
  Data::JangoItems::TJangoItemSummary& summary = list->Summary;
  // The summary is a reference into the list, so this clears the stored totals before the new ones
  // are filled in.
  summary = {};
  summary.Dpo = Json::Int(jo, "dpo");
  summary.Dpo_D2 = Json::Int(jo, "d2_dpo");
  summary.TotalEvalAmt = Json::Int(jo, "tot_eval_amt");
  summary.TotalMesuAmt = Json::Int(jo, "tot_book_amt");
  summary.TotalCreditAmt = Json::Int(jo, "tot_cdt_amt");
  // Cash plus holdings minus credit: 1,000,000 + 5,000,000 - 2,000,000 gives 4,000,000. It has to
  // be known before the rows are read, since each row's WTRate is its share of this total.
  summary.TotalAssetAmt = summary.Dpo_D2 + summary.TotalEvalAmt - summary.TotalCreditAmt;
  summary.PLChange = Json::Int(jo, "tot_sb_pl");
  summary.PLRate = Json::Float(jo, "tot_sb_rt");
  TJsonObject summaryJO = {{"AcctNo", summary.AcctNo},
                           {"Dpo", summary.Dpo},
                           {"Dpo_D2", summary.Dpo_D2},
                           {"TotalEvalAmt", summary.TotalEvalAmt},
                           {"TotalMesuAmt", summary.TotalMesuAmt},
                           {"TotalAssetAmt", summary.TotalAssetAmt},
                           {"PLChange", summary.PLChange},
                           {"PLRate", summary.PLRate},
                           {"TotalCreditAmt", summary.TotalCreditAmt}};
  Log(platform::Format("잔고|요약|%s", TJsonUtil::ToText(summaryJO)), kTagJangoSummary);

  std::unordered_set<std::string> answered;
  const std::vector<TJsonObject>& rows = Rows(jo);
  for (size_t i = 0; i < rows.size(); ++i) {
    const TJsonObject& row = rows[i];
    const std::string itemCode = Json::Text(row, "#");
    const TMoneyType moneyType = MoneyTypeFromMGubun(Json::Text(row, "m_gubun"));
    const platform::TDateTime loanDate = LoanDateFromText(Json::Text(row, "loan_date"));
    // A holding is identified by stock, money type and loan date together. The same stock held in
    // cash and on credit, or on credit from two dates, therefore makes separate items.
    TJangoItemPtr item = list->FindEx(itemCode, moneyType, loanDate);
    const bool isNew = !item;
    if (isNew) item = std::make_shared<TJangoItem>();
    item->FullUserId = FullUserId();
    item->AcctNo = DefaultAcctNo();
    item->ItemCode = itemCode;
    item->ItemName = TradeItemName(itemCode);
    item->StdPrice = TradeItemStdPrice(itemCode);
    item->MesuPrice = Json::Int(row, "jangbu_price");
    item->CurrPrice = Json::Int(row, "curju_price");
    item->Change = Json::Int(row, "debi");
    item->ChangeRate = Json::Float(row, "debirate");
    item->SetTotalQty(Json::Int(row, "cur_qty_cnt"));
    item->SetMedoQty(Json::Int(row, "medo_cnt"));
    item->MesuAmt = Json::Int(row, "cur_book_amt");
    item->EvalAmt = Json::Int(row, "curprice_amt");
    item->PLChange = Json::Int(row, "evalprofit_amt");
    item->PLRate = Json::Float(row, "profit_rate");
    // The holding's share of the total assets in percent: 1,500,000 of 6,000,000 gives 25. The
    // casts keep integer division from cutting the ratio to 0, and the test avoids dividing by a
    // total of zero or turning the sign with a negative one.
    item->WTRate = summary.TotalAssetAmt > 0 ? static_cast<double>(item->EvalAmt) /
                                                   static_cast<double>(summary.TotalAssetAmt) * 100
                                             : 0;
    item->FeeAmt = Json::Int(row, "fee_amt");
    item->TaxAmt = Json::Int(row, "tax_amt");
    item->FeeRate = Json::Float(row, "fee_rate");
    item->TaxAndFeeAmt = item->TaxAmt + item->FeeAmt;
    item->MoneyType = moneyType;
    item->LoanDate = loanDate;
    item->LocalTimeStamp = stamp;
    item->SeqNo = static_cast<int>(i);
    // A row with nothing left is no holding: a listed item is removed, a new one is dropped before
    // it reaches the list. It must not get into answered either.
    if (item->TotalQty() <= 0) {
      if (!isNew) list->Remove(item->Key());
      continue;
    }
    // Key() is read only now, after the stock, money type and loan date have been set, and the
    // sweep below compares with this same Key().
    answered.insert(item->Key());
    if (isNew) {
      list->Add(item);
      continue;
    }
    // Only a holding that was already listed gets here; a new one has left through Add above.
    UpdateCheItemOfJangoItem(*item);
    list->Updated(item);
  }
  // Removes the holdings this reply did not name, again over a copy because Remove alters the
  // list. A good reply without rows empties the balance.
  for (const TJangoItemPtr& item : std::vector<TJangoItemPtr>(list->List())) {
    if (answered.count(item->Key()) == 0) list->Remove(item);
  }
}

// ----- profit and loss -----

void TOpenApiQuorel::InternalRequestTodaySummary(TOpenApiSimpleEvent done) {
  const platform::TDateTime today = platform::Date();
  // Today is both the first and the last day, which makes this a one-day case of the request that
  // InternalRequestUserPLRate sends for a chosen period.
  Rq::Requests().Request205020(
      DefaultAcctNo(), DefaultAcctPwd(), today, today,
      Guarded([this, done = std::move(done)](TRequest* request) {
        // After an error the former figures stay in place, yet done still runs, so the caller
        // cannot take the call itself as a sign of fresh figures.
        if (request && !request->IsError()) {
          const TJsonObject& jo = request->RespJO();
          TodaySummaryItem()->TradeDate = platform::Date();
          Data::TodaySummaryItems::TTodaySummary& summary = TodaySummaryItem()->TradeSummary;
          summary.PLChange = Json::Int(jo, "totprofit");
          summary.PLRate = Json::Float(jo, "totpf_rate");
          summary.FeeAmt = Json::Int(jo, "totsusu");
          summary.TaxAmt = Json::Int(jo, "tottax");
          summary.TotalFeeTaxAmt = Json::Int(jo, "totsusu_tax");
        }
        if (done) done(this);
      }));
}

void TOpenApiQuorel::InternalRequestUserPLRate(const TUserPLRateReq& req,
                                               TOpenApiSimpleEvent done) {
  Rq::Requests().Request205020(
      DefaultAcctNo(), DefaultAcctPwd(), req.BeginDate, req.EndDate,
      Guarded([this, req, done = std::move(done)](TRequest* request) {
        if (request && !request->IsError()) {
          const TJsonObject& jo = request->RespJO();
          TPLRateSummaryItem& summary = *PLRateSummaryItem();
          // The requested period is stored together with the figures and only on success, so the
          // summary does not show one period with the results of another.
          summary.ReqParams = req;
          summary.FullUserId = FullUserId();
          summary.AcctNo = DefaultAcctNo();
          summary.PLChange = Json::Int(jo, "totprofit");
          summary.PLRate = Json::Float(jo, "totpf_rate");
          summary.FeeAmt = Json::Int(jo, "totsusu");
          summary.TaxAmt = Json::Int(jo, "tottax");
          summary.TotalFeeTaxAmt = Json::Int(jo, "totsusu_tax");
        }
        if (done) done(this);
      }));
}

// ----- deposit -----

void TOpenApiQuorel::InternalRequestDepositInfo(TOpenApiSimpleEvent done) {
  if (!IsDefaultAcctPwdVerified()) return;
  Rq::Requests().Request215001(
      DefaultAcctNo(), DefaultAcctPwd(), false, kDepositStockCode,
      Guarded([this, done = std::move(done)](TRequest* request) {
        if (request && !request->IsError()) {
          const TJsonObject& jo = request->RespJO();
          const TDepositInfo info = TDepositInfo::Create(Json::Int(jo, "margin_amt"),
                                                         Json::Int(jo, "max_amt"));
          // Stored before the event is posted, so that a listener reading LibData finds the new
          // deposit.
          LibData().SetDepositInfo(info);
          LibData().PostDepositInfoEvent();
        }
        if (done) done(this);
      }));
}

void TOpenApiQuorel::InternalRequestItemBuyAvailAmt(const std::string& itemCode, int64_t,
                                                    int64_t, TOpenApiItemBuyAvailAmtEvent event) {
  // No buying-power query of one stock here: the caller hears at once that none is known.
  if (event) event(this, itemCode, 0, 0);
}

// ----- orders -----

void TOpenApiQuorel::InternalRequestOrder(const TOrderParams& orderParams,
                                          TOpenApiRequestOrderEvent done) {
  if (!IsDefaultAcctPwdVerified()) return;
  const bool isCancel = orderParams.OrderType == TOrderType::otCancel;
  // One handler serves all order types. It is moved into a request in just one branch of the
  // switch, so it is used up at most once.
  auto answer = Guarded([this, isCancel, done = std::move(done)](TRequest* request) {
    if (!request) return;
    TRequestOrderRespParams resp;
    // A refused order is reported through done as well, with IsSuccess false and the error fields
    // filled. The caller must check IsSuccess before it relies on OrderNo.
    resp.IsSuccess = !request->IsError();
    if (!isCancel) resp.Msg = Json::Text(request->RespJO(), "msg");
    resp.ErrorCode = request->ErrorCode();
    resp.ErrorCodeText = std::to_string(request->ErrorCode());
    resp.ErrorMsg = request->ErrorMsg();
    resp.OrderNo = static_cast<int>(Json::Int(request->RespJO(), "on"));
    if (done) done(this, resp);
  });
  const std::string kindCode = OrderKindCode(orderParams.OrderContractType);
  // The request calls get price and quantity as 32-bit numbers, so neither may exceed
  // 2,147,483,647.
  const auto price = static_cast<int32_t>(orderParams.OrderPrice);
  const auto qty = static_cast<int32_t>(orderParams.OrderQty);
  switch (orderParams.OrderType) {
    case TOrderType::otSell:
    case TOrderType::otBuy:
      Rq::Requests().RequestOrder(
          DefaultAcctNo(), DefaultAcctPwd(), orderParams.ItemCode, kindCode,
          orderParams.OrderType == TOrderType::otSell ? TOrderReqType::ortMedo
                                                      : TOrderReqType::ortMesu,
          price, qty, orderParams.MoneyType, orderParams.LoanDateText(), std::move(answer));
      return;
    case TOrderType::otModify:
      // The order to change is named by ModCancelOrderNo and gets the new kind, price and
      // quantity. Money type and loan date are passed only with a new order.
      Rq::Requests().RequestModifyOrder(DefaultAcctNo(), DefaultAcctPwd(), orderParams.ItemCode,
                                        kindCode, orderParams.ModCancelOrderNo, price, qty,
                                        std::move(answer));
      return;
    case TOrderType::otCancel:
      Rq::Requests().RequestCancelOrder(DefaultAcctNo(), DefaultAcctPwd(), orderParams.ItemCode,
                                        orderParams.ModCancelOrderNo, std::move(answer));
      return;
    // No request is sent for this type, so done is not called.
    case TOrderType::otNone: return;
  }
}

// ----- chart -----

void TOpenApiQuorel::InternalRequestChartData(const std::string& itemCode,
                                              TChartDataType chartDataType, int chartDuration,
                                              int reqCount, TOpenApiChartDataEvent done) {
  Rq::Requests().Request401001(
      itemCode, platform::Now(), reqCount,
      Guarded([this, chartDataType, chartDuration, done = std::move(done)](TRequest* request) {
        static const TJsonObject kEmpty = TJsonObject::object();
        // A failed request is read as an empty object, which gives zero rows. The caller then
        // still gets a chart, with the asked type and duration but no entries.
        const std::vector<TJsonObject>& rows =
            request && !request->IsError() ? Rows(request->RespJO()) : Rows(kEmpty);
        const int count = static_cast<int>(rows.size());
        TChartList list = TChartList::Create(chartDataType, chartDuration, count);
        // The reply is newest first; the list is oldest first.
        for (int i = 0; i < count; ++i) {
          const TJsonObject& row = rows[static_cast<size_t>(i)];
          // With three rows, row 0 goes to slot 2 and row 2 to slot 0. This relies on Create
          // having made count slots.
          list.ChartArray[static_cast<size_t>(count - 1 - i)] = TChartItem::Create(
              DateFromText(Json::Text(row, "basedate")), Json::Int(row, "startjuka"),
              Json::Int(row, "highjuka"), Json::Int(row, "lowjuka"), Json::Int(row, "lastjuka"),
              Json::Int(row, "volume"));
        }
        if (done) done(this, list);
      }));
}

// ----- closing prices -----

void TOpenApiQuorel::InternalRequestCloseCheItem(int index) {
  const int count = TradeItems()->Count();
  const int first = index * kCloseCheBatchSize;
  // Batch 0 is let through even when there are no stocks. Then last becomes -1, the code list
  // stays empty and the batch counts as the last one, so its answer still ends the run for the
  // listeners.
  if (index > 0 && first >= count) {
    // Past the last batch: nothing is left to ask for.
    StopCloseCheItemsTimer();
    return;
  }
  // The batch covers first to last, both included. If the batch size were 100, index 2 of 250
  // stocks would cover 200 to 249.
  const int last = std::min(first + kCloseCheBatchSize - 1, count - 1);
  std::string codeList;
  for (int i = first; i <= last; ++i) {
    // Each code is followed by a semicolon, the final one too; an empty slot adds nothing.
    if (TTradeItemPtr item = TradeItems()->Items(i)) codeList += item->Code() + ";";
  }
  Log(platform::Format("종가조회|요청|시작=%d|끝=%d|%s", first, last, codeList), kTagCloseChe);
  // With >= a list that fills its batches exactly ends on the last full one: 200 stocks in batches
  // of 100 finish at index 1, with no empty batch after it.
  const bool isLastBatch = first + kCloseCheBatchSize >= count;
  Rq::Requests().Request309002(codeList, Guarded([this, isLastBatch](TRequest* request) {
                                 OnCloseCheItemsReply(request, isLastBatch);
                               }));
  // Every batch is asked for: the run ends here, whether or not its replies come.
  if (isLastBatch) StopCloseCheItemsTimer();
}

void TOpenApiQuorel::OnCloseCheItemsReply(TRequest* request, bool isLastBatch) {
  if (request && !request->IsError()) {
    const std::vector<TJsonObject>& rows = Rows(request->RespJO(), "OutBlock1");
    for (const TJsonObject& row : rows) {
      const std::string code = platform::Trim(Json::Text(row, "jongcode"));
      const TTradeItemPtr item = TradeItems()->Find(code);
      // A code that is not in the stock list is passed over without an event, but its row still
      // enters the done count below.
      if (!item) continue;
      const TCloseCheItem closeChe = TCloseCheItem::Create(
          code, static_cast<int>(Json::Int(row, "curjuka")),
          static_cast<int>(Json::Int(row, "debi")), Json::Float(row, "debirate"));
      item->SetCloseCheItem(closeChe);
      OpenApiEvents().Post<TCloseCheItem>(this, TOpenApiEventType::etUpdate, closeChe);
    }
    AddCloseCheItemsDoneCount(static_cast<int>(rows.size()));
    Log(platform::Format("종가조회|응답|카운트=%d|누적=%d", static_cast<int>(rows.size()),
                         CloseCheItemsDoneCount()),
        kTagCloseChe);
  }
  // The last batch's answer, reply or error, ends the run for the listeners.
  if (isLastBatch) PostSimpleEvent(Events::kSimpleEventCloseCheItemsDone, true);
}

void TOpenApiQuorel::StopCloseCheItemsTimer() {
  // The core stops its timer on event 74; handed to this core alone, so that the listeners hear
  // of the end only when the last batch has answered.
  OnSimpleEvent(TOpenApiEvent<TSimpleEventData>(
      this, TOpenApiEventType::etNone,
      TSimpleEventData{Events::kSimpleEventCloseCheItemsDone, true, 0}));
}

// ----- today's orders -----

void TOpenApiQuorel::InternalRequestTodayOrderItems(TOpenApiSimpleEvent done) {
  if (!IsDefaultAcctPwdVerified()) return;
  Rq::Requests().Request210016(DefaultAcctNo(), DefaultAcctPwd(), platform::Date(), nullptr,
                               Guarded([this, done = std::move(done)](TRequest* request) {
                                 OnTodayOrderItemsReply(request);
                                 if (done) done(this);
                               }));
}

void TOpenApiQuorel::OnTodayOrderItemsReply(TRequest* request) {
  if (!request || request->IsError()) return;
  const std::shared_ptr<TTodayOrderItems>& list = TodayOrderItems();
  // Names are taken from the current core when there is one, else from this core.
  TOpenApiCore* current = Factory::CurrentOpenApiCore();
  if (!current) current = this;
  const std::vector<TJsonObject>& rows = Rows(request->RespJO());
  // Walks the rows from last to first, so the reply's last row is the first to be added to the
  // list.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const TJsonObject& row = *it;
    // Tested on the text, because OrderKey makes a number of it and could not show that the field
    // was blank.
    if (platform::Trim(Json::Text(row, "order_no")).empty()) continue;
    const std::string key = OrderKey(row);
    TTodayOrderItemPtr item = list->Find(key);
    const bool isNew = !item;
    const int nonContractCnt = static_cast<int>(Json::Int(row, "non_contract_cnt"));
    const bool changed = !isNew && nonContractCnt != item->non_contract_cnt;
    // A known order is rewritten only when its non_contract_cnt differs: going from 4 to 1 updates
    // it, while another 4 leaves it alone and raises no update. Orders missing from the reply stay
    // listed, as there is no sweep here.
    if (!isNew && !changed) continue;
    if (isNew) item = std::make_shared<TTodayOrderItem>();
    item->ItemCode = Json::Text(row, "#");
    item->ItemName = current->TradeItemName(item->ItemCode);
    item->org_order_no = static_cast<int>(Json::Int(row, "org_order_no"));
    item->order_no = static_cast<int>(Json::Int(row, "order_no"));
    item->jong_code = Json::Text(row, "jong_code");
    item->meme_gubun = Json::Text(row, "meme_gubun");
    item->order_gubun = Json::Text(row, "order_gubun");
    item->order_cnt = static_cast<int>(Json::Int(row, "order_cnt"));
    item->order_price = static_cast<int>(Json::Int(row, "order_price"));
    item->contract_cnt = NumberAfterColorTag(Json::Text(row, "contract_cnt"));
    item->contract_price = static_cast<int>(Json::Int(row, "contract_price"));
    item->sum_contract_cnt = NumberAfterColorTag(Json::Text(row, "sum_contract_cnt"));
    item->mod_can_gubun = Json::Text(row, "mod_can_gubun");
    item->order_proc_gubun = Json::Text(row, "order_proc_gubun");
    item->non_contract_cnt = nonContractCnt;
    item->mod_can_cnt = static_cast<int>(Json::Int(row, "mod_can_cnt"));
    item->credit_gubun = Json::Text(row, "credit_gubun");
    item->jong_code_hide = Json::Text(row, "jong_code_hide");
    item->contract_cnt_hide = static_cast<int>(Json::Int(row, "contract_cnt_hide"));
    item->trade_gubun = Json::Text(row, "trade_gubun");
    // Writes straight into the item's two type fields and reads order_gubun and mod_can_gubun,
    // which must therefore be filled first.
    OrderTypesFromGubun(item->order_gubun, item->mod_can_gubun, item->OrderType,
                        item->OrgOrderType);
    item->OrderContractType = ContractTypeFromMemeGubun(item->meme_gubun);
    item->MoneyType = MoneyTypeFromCreditGubun(item->credit_gubun);
    if (isNew) {
      list->Add(item);
    } else {
      list->Updated(item);
    }
  }
  OpenApiEvents().Post<TTodayOrderItems>(this, TOpenApiEventType::etNone, list);
  // The first reply fills the list quietly; from then on each addition is announced.
  if (list->DisableEvent()) list->SetDisableEvent(false);
}

}  // namespace OpenApi::Core::Libs::Quorel
