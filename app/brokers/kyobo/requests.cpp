/*
 * Builds the input records and FID queries for the Kyobo control and turns its replies into JSON
 * or shared position and order lists. An add method of TRequestMan creates a request, whose
 * constructor fills in the input; the queue sends it and later passes the reply to its
 * ProcessResponse, which stores the results and runs the caller's callback. Position and
 * open-order queries can span pages: rows gather in a working list, and a page either queues the
 * next one, moving the callback along, or hands the working list to the master list and answers
 * the caller.
 */
#include "app/brokers/kyobo/requests.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <utility>

#include "app/broker/open_api_core.h"
#include "app/broker/open_api_core_factory.h"
#include "app/broker/open_api_events.h"
#include "app/broker/today_order_items.h"
#include "app/brokers/kyobo/custom_comm_agent.h"
#include "app/brokers/kyobo/data_lists.h"
#include "app/brokers/kyobo/kyobo_types.h"
#include "app/brokers/kyobo/kyobo_utils.h"
#include "app/foundation/my_log.h"
#include "platform/format.h"
#include "platform/text.h"

namespace OpenApi::Libs::Kyobo::Request {

namespace {

using CustomCommAgent::TCustomCommAgent;
using Data::Jango::MasterJangos;
using Data::Jango::WorkingJangos;
using Data::Miche::MasterMiches;
using Data::Miche::WorkingMiches;
using OpenApi::Data::TodayOrderItems::TTodayOrderItem;
using Types::JInt;
using Types::JReal;
using Types::JText;
using Types::TTRReply;
using Utils::TUtils;

constexpr const char* kDestination = "1";
constexpr const char* kTagOrder = "주문";
// Width of the encrypted password in the input records. The offsets behind it are literal numbers,
// so a change here means moving them by hand: in SACZ118Q1 the password starts at 11 and the next
// field at 11 + 32 = 43.
constexpr size_t kPasswordWidth = 32;

// A code without a definition gives an empty reply instead of an error, so a caller's loop over
// the records runs zero times.
TTRReply ReadReply(const char* trCode, const std::string& data) {
  const Types::TReplyDef* def = Types::FindReplyDef(trCode);
  return def ? Types::ReadTRReply(*def, data) : TTRReply{};
}

// Gives the name shown in the order log lines; it is empty while no core is current, and the line
// is still written.
std::string StockNameOf(const std::string& code) {
  const auto* core = OpenApi::Core::Factory::CurrentOpenApiCore();
  return core ? core->TradeItemName(code) : std::string();
}

// The continuation flag of an add operation: its text as integer, 0 when not a number.
int PrevNextOf(const std::string& text) {
  return static_cast<int>(platform::StrToInt64Def(platform::Trim(text), 0));
}

// The Korean words for sell, buy, amend and cancel, in that order from 1 to 4. Another type gives
// empty text, which leaves empty brackets in the order message.
const char* OrderSideName(int orderType) {
  switch (orderType) {
    case 1:
      return "매도";
    case 2:
      return "매수";
    case 3:
      return "정정";
    case 4:
      return "취소";
    default:
      return "";
  }
}

// Keeps the reply's texts and whether it carried data.
void KeepReply(TCustomTRRequest& request, int dataLength, const std::string& errorCode,
               const std::string& message, const std::string& splmMsg) {
  request.FRespErrorCode = errorCode;
  request.FRespMessage = message;
  request.FRespSplMsg = splmMsg;
  // The reported length decides, not the data string. Handlers that must leave their lists alone
  // on an empty reply test this flag before they read the record.
  request.FHasData = dataLength > 0;
}

}  // namespace

// The control itself does the encryption, so it must exist when a request is built, not just when
// it is sent. Without a control the result is empty text.
std::string EncryptPassword(const std::string& password) {
  auto* control = TCustomCommAgent::Instance().CommAgent();
  return control ? control->Encrypt(1, password) : std::string();
}

// ----- SAAA000Q7: the account password check -----

TRequestTRSAAA000Q7::TRequestTRSAAA000Q7(TCustomRequestMan* requestMan, std::string acctNo,
                                         std::string acctPwd, bool showCorrectDialog,
                                         bool showIncorrectDialog,
                                         TCustomRequestResponseEvent responseEvent)
    : TCustomTRRequest(requestMan, "SAAA000Q7", kDestination, "", std::move(responseEvent)),
      FShowCorrectDialog(showCorrectDialog),
      FShowIncorrectDiallog(showIncorrectDialog),
      FAcctNo(std::move(acctNo)),
      FAcctPwd(std::move(acctPwd)) {
  // The record is sized before fields are placed in it. The layout is a fixed "1" at 0, the
  // account at 1 to 11 and the password at 12 to 43, so 1 + 11 + 32 = 44 bytes are written. The
  // members are read here because the parameters have already been moved into them.
  SetInputSize(Types::kSAAA000Q7InSize);
  WriteField(0, 1, "1");
  WriteField(1, 11, FAcctNo);
  WriteField(12, kPasswordWidth, EncryptPassword(FAcctPwd));
}

void TRequestTRSAAA000Q7::ProcessResponse(int, const std::string&, const std::string& data,
                                          int dataLength, const std::string&,
                                          const std::string& errorCode, const std::string& message,
                                          const std::string& splmMsg) {
  KeepReply(*this, dataLength, errorCode, message, splmMsg);
  // An empty reply is an unverified password, not a missing answer.
  if (FHasData) {
    const TTRReply reply = ReadReply("SAAA000Q7", data);
    const std::string flag = JText(reply.Head, "verified");
    FIsAcctPwdVerified = platform::SameText(flag, "Y");
    // The text is kept beside the number because the conversion loses information: "3" gives 3,
    // but a text that is not a number gives 0, just as a real zero does.
    FErrorText = JText(reply.Head, "errorCount");
    FErrorCount = static_cast<int>(platform::StrToInt64Def(FErrorText, 0));
    MyDebug().DebugOutput("계좌 비밀번호 확인|VERIFIED=%s|ErrorText=%s|ErrorCont=%d",
                          {flag, FErrorText, FErrorCount}, true);
  }
  DoResponseEvent();
}

// ----- SACA314Q1: the account summary -----

TRequesTRSACA314Q1AccInfo::TRequesTRSACA314Q1AccInfo(TCustomRequestMan* requestMan,
                                                     std::string accNo, std::string accPwd,
                                                     TCustomRequestResponseEvent responseEvent)
    : TCustomTRRequest(requestMan, "SACA314Q1", kDestination, "", std::move(responseEvent)),
      FAccNo(std::move(accNo)),
      FAccPwd(std::move(accPwd)) {
  // The account takes bytes 0 to 10 and the encrypted password bytes 11 to 42. FAccPwd keeps the
  // plain text; the encrypted form goes straight into the record.
  SetInputSize(Types::kSACA314Q1InSize);
  WriteField(0, 11, FAccNo);
  WriteField(11, kPasswordWidth, EncryptPassword(FAccPwd));
}

void TRequesTRSACA314Q1AccInfo::ProcessResponse(int, const std::string&, const std::string& data,
                                                int dataLength, const std::string&,
                                                const std::string& errorCode,
                                                const std::string& message,
                                                const std::string& splmMsg) {
  KeepReply(*this, dataLength, errorCode, message, splmMsg);
  if (FHasData) {
    const TTRReply reply = ReadReply("SACA314Q1", data);
    // These names serve twice, as the fields of the reply head and as the keys the callback finds
    // in RespJO, so renaming one changes both sides. After an empty reply none of the keys is set
    // here.
    for (const char* name : {"nxdy_dprv", "n2dy_dprv", "dprv", "fngd_vltn_amt", "stlm_slng_amt",
                             "wtmn_able_cash_amt", "oder_able_cash_amt", "crdt_ln_amt"}) {
      RespJO()[name] = JInt(reply.Head, name);
    }
  }
  DoResponseEvent();
}

// ----- SACA609Q1: the positions, page by page -----

TRequestTRSACA609Q1::TRequestTRSACA609Q1(TCustomRequestMan* requestMan, std::string acctNo,
                                         std::string acctPwd, const std::string& prevNext,
                                         TJangoNextKey nextKey,
                                         TCustomRequestResponseEvent responseEvent)
    : TCustomTRRequest(requestMan, "SACA609Q1", kDestination, "", std::move(responseEvent)),
      FAcctNo(std::move(acctNo)),
      FAcctPwd(std::move(acctPwd)),
      FNextKey(std::move(nextKey)) {
  // The flag must be known before the record is filled, because it decides whether the
  // continuation key is written. It also tells ProcessResponse whether this is the first page.
  FPrevNext = PrevNextOf(prevNext);
  SetInputSize(Types::kSACA609Q1InSize);
  WriteField(0, 11, FAcctNo);
  // A first page sends the account alone. A later page adds the key fields back to back from
  // offset 11: 11 + 1 = 12, 12 + 12 = 24, 24 + 2 = 26, 26 + 8 = 34, and 34 + 10 = 44 ends the last
  // one.
  if (FPrevNext == 0) return;
  WriteField(11, 1, FNextKey.crbl_dtcd);
  WriteField(12, 12, FNextKey.itms_code);
  WriteField(24, 2, FNextKey.crdt_dtcd);
  WriteField(26, 8, FNextKey.byng_date);
  WriteField(34, 10, FNextKey.crbl_srno);
}

// Handles one page. Rows are added to the shared working list, and the master list is touched only
// when no further page is requested, so an unfinished load does not replace the positions shown so
// far.
void TRequestTRSACA609Q1::ProcessResponse(int, const std::string&, const std::string& data,
                                          int dataLength, const std::string&,
                                          const std::string& errorCode, const std::string& message,
                                          const std::string& splmMsg) {
  KeepReply(*this, dataLength, errorCode, message, splmMsg);
  // An empty reply leaves the lists as they were; the caller still gets its answer.
  if (!FHasData) {
    DoResponseEvent();
    return;
  }
  const TTRReply reply = ReadReply("SACA609Q1", data);
  auto& working = WorkingJangos();
  // Only a first page empties the list; later pages must add to what the earlier ones left. This
  // also drops rows from a load that stopped halfway.
  if (FPrevNext == 0) working.Clear();
  for (const auto& rec : reply.Records) {
    const int64_t qty = JInt(rec, "cncd_base_crbl_qnty");
    const std::string code = JText(rec, "itms_code");
    // Skips rows without a holding or a code. The quantity check also protects the price division
    // below from a zero divisor.
    if (qty <= 0 || code.empty()) continue;
    auto jango = working.New();
    jango->FStockCode = code;
    jango->FStockName = JText(rec, "itms_name");
    jango->FPLChange = JInt(rec, "unrl_prls");
    jango->FPLRate = JReal(rec, "unrl_bnrt");
    jango->FTotalQty = qty;
    jango->FAvailQty = JInt(rec, "slng_able_qnty");
    jango->FBuyUPrice = JInt(rec, "buyn_unpr");
    jango->FTotalBuyPriceByChekyeol = JInt(rec, "cncd_base_byng_amt");
    jango->FEvalAmt = JInt(rec, "vltn_amt");
    // The fee is read as a real number and its fraction cut off before it is added to the tax: a
    // fee of 12.7 with a tax of 30 gives 12 + 30 = 42.
    jango->FFeeAmt = static_cast<int64_t>(JReal(rec, "slby_fee"));
    jango->FTaxAmt = JInt(rec, "txch_amt");
    jango->FTaxtAndFeeAmt = jango->FFeeAmt + jango->FTaxAmt;
    // The price is derived from the valuation instead of being read from the reply: a value of
    // 705000 for 10 shares gives 70500. FTotalQty must be set before this line.
    jango->FCurrPrice = jango->FEvalAmt / jango->FTotalQty;
    jango->FMoneyTypeText = JText(rec, "crdt_dtcd");
    jango->FLoanDateText = JText(rec, "byng_date");
    working.Add(jango);
  }
  const TJangoNextKey next{JText(reply.Next, "crbl_dtcd"), JText(reply.Next, "itms_code"),
                           JText(reply.Next, "crdt_dtcd"), JText(reply.Next, "byng_date"),
                           JText(reply.Next, "crbl_srno")};
  // Both the credit code and the purchase date must be present for the key to count as a
  // continuation. If either is empty, this was the last page.
  if (!next.crdt_dtcd.empty() && !next.byng_date.empty()) {
    // A first page has no key of its own to compare with, so it follows whatever key it gets. A
    // later page goes on only when the key has changed in at least one field. The comparison sees
    // just the key of the previous request, not older ones.
    if (FPrevNext == 0 || !(next == FNextKey)) {
      // The callback moves to the next page's request, so this one must return without calling
      // DoResponseEvent. The caller is thus not answered page by page, but by the request that
      // ends the chain.
      RequestMan().AddTRSACA609Q1Jango(FAcctNo, FAcctPwd, "1", next.crbl_dtcd, next.itms_code,
                                       next.crdt_dtcd, next.byng_date, next.crbl_srno,
                                       std::move(FResponseEvent));
      return;
    }
    // The broker gave the key just asked with: asking again would never end.
    MyDebug().DebugOutput("TRequestTRSACA609Q1.ProcessResponse|같은 다음키|%s|마지막 페이지로 처리",
                          {next.itms_code}, true);
  }
  // The order matters: the master list takes over the collected rows before the working list is
  // emptied, and the callback runs after both, so it finds the new positions in the master list.
  MasterJangos().Assign(&working);
  working.Clear();
  DoResponseEvent();
}

// ----- SACA073Q2: the account's orders -----

TRequestTRSACA073Q2::TRequestTRSACA073Q2(TCustomRequestMan* requestMan, std::string acctNo,
                                         std::string acctPwd, std::string cncd_dtcd,
                                         std::string slby_dtcd, std::string oder_no,
                                         const std::string& preNext,
                                         TCustomRequestResponseEvent responseEvent)
    : TCustomTRRequest(requestMan, "SACA073Q2", kDestination, "", std::move(responseEvent)),
      Fslby_dtcd(std::move(slby_dtcd)),
      Fcncd_dtcd(std::move(cncd_dtcd)),
      Foder_no(std::move(oder_no)),
      FAcctNo(std::move(acctNo)),
      FAcctPwd(std::move(acctPwd)) {
  FPrevNext = PrevNextOf(preNext);
  SetInputSize(Types::kSACA073Q2InSize);
  WriteField(0, 11, FAcctNo);
  // This byte depends on whether an order number is given. With "1234" it is "7" and the number is
  // written from offset 38; without one it is "%" and the number field gets no text.
  WriteField(11, 1, Foder_no.empty() ? "%" : "7");
  WriteField(12, 1, Fcncd_dtcd);
  // The fields are not contiguous. Bytes 13 to 22 and 24 to 35 are not written here and stay as
  // SetInputSize left them.
  WriteField(23, 1, Fslby_dtcd);
  WriteField(36, 1, "1");
  WriteField(37, 1, "2");
  WriteField(38, 10, Foder_no);
}

// The plain form of the query: it keeps the rows as JSON text for the callback and touches no
// shared list. It also asks for no further page; the continuation record is just stored in
// OutRec2.
void TRequestTRSACA073Q2::ProcessResponse(int, const std::string&, const std::string& data,
                                          int dataLength, const std::string&,
                                          const std::string& errorCode, const std::string& message,
                                          const std::string& splmMsg) {
  KeepReply(*this, dataLength, errorCode, message, splmMsg);
  const TTRReply reply = ReadReply("SACA073Q2", data);
  // Resetting first keeps rows of an earlier reply from mixing with these.
  FOutRecInfo = {};
  for (const auto& rec : reply.Records) FOutRecInfo.OutRec1s.push_back(rec.dump());
  FOutRecInfo.OutRec2 = reply.Next.dump();
  DoResponseEvent();
}

// Uses the base record with "2" at offset 12 and "0" at offset 23. The order number doubles as the
// continuation key, so a follow-up page also switches byte 11 from "%" to "7".
TRequestTRSACA073Q2Miche::TRequestTRSACA073Q2Miche(TCustomRequestMan* requestMan,
                                                   std::string acctNo, std::string acctPwd,
                                                   const std::string& preNext, std::string oder_no,
                                                   TCustomRequestResponseEvent responseEvent)
    : TRequestTRSACA073Q2(requestMan, std::move(acctNo), std::move(acctPwd), "2", "0",
                          std::move(oder_no), preNext, std::move(responseEvent)) {}

// Collects the open orders page by page, in the same way as the positions, but with an order
// number as the continuation key. An empty reply ends the chain: the callback runs and the master
// list keeps its content.
void TRequestTRSACA073Q2Miche::ProcessResponse(int, const std::string&, const std::string& data,
                                               int dataLength, const std::string&,
                                               const std::string& errorCode,
                                               const std::string& message,
                                               const std::string& splmMsg) {
  KeepReply(*this, dataLength, errorCode, message, splmMsg);
  if (!FHasData) {
    DoResponseEvent();
    return;
  }
  const TTRReply reply = ReadReply("SACA073Q2", data);
  auto& working = WorkingMiches();
  for (const auto& rec : reply.Records) {
    auto miche = working.New();
    miche->FStockCode = JText(rec, "itms_code");
    miche->FStockName = JText(rec, "intg_itms_krn_abwr_name");
    miche->FOrderNo = JText(rec, "oder_no");
    miche->FOrderType = TUtils::GetOrderType(JText(rec, "slby_dtcd"));
    miche->FOrdQty = JInt(rec, "oder_qnty");
    miche->FOrdUPrice = JInt(rec, "oder_unpr");
    miche->FCheQty = JInt(rec, "cncd_qnty");
    miche->FCheUPrice = JInt(rec, "cncd_unpr");
    miche->FMicheQty = JInt(rec, "ncnt_qnty");
    miche->FOrgOrderNo = JText(rec, "oror_no");
    miche->FOrdStatusName = JText(rec, "oder_trtm_sts_dstn_name");
    miche->FOrdTimeText = JText(rec, "oder_detm");
    // Derived from the raw time text set on the line before, so the two must stay in this order.
    miche->FOrdTimeTextDisp = TUtils::GetDisplayTimeText(miche->FOrdTimeText);
    miche->FAccNo = JText(rec, "acno");
    miche->FJangTimeGB = static_cast<int>(JInt(rec, "frml_ovtm_dtcd"));
    miche->FBidPriceCode = JText(rec, "aspr_ptcd");
    miche->FCondType = 0;
    // The price type is stored as a name here and as a code twice, in FBidPriceCode and FAsprPtCd,
    // both from the same reply field.
    miche->FAsprPtrnName = JText(rec, "aspr_ptrn_name");
    miche->FAsprPtCd = JText(rec, "aspr_ptcd");
    miche->FMoneyTypeText = JText(rec, "crdt_trns_dtcd");
    working.Add(miche);
  }
  const std::string nextOrderNo = JText(reply.Next, "oder_no");
  const int64_t next = platform::StrToInt64Def(nextOrderNo, 0);
  // Both a missing key and one made of zeros mean the last page: "0000000000" is not empty, but it
  // converts to 0.
  if (!nextOrderNo.empty() && next > 0) {
    // The keys are compared as numbers, so padding does not hide a repeat. If this page was asked
    // with "1234" and the reply gives "0000001234", the chain ends; with "0000001200" another page
    // is queued.
    if (FPrevNext == 0 || next != platform::StrToInt64Def(Foder_no, 0)) {
      // The callback goes along with the next page, and this request returns without answering.
      // The key is passed on as text, with its padding.
      RequestMan().AddTRSACA073Q2Miche(FAcctNo, FAcctPwd, "1", nextOrderNo,
                                       std::move(FResponseEvent));
      return;
    }
    MyDebug().DebugOutput("TRequestTRSACA073Q2Miche.ProcessResponse|같은 다음키|%s|마지막 페이지로 처리",
                          {nextOrderNo}, true);
  }
  // The master list is updated once, from the rows of the whole chain. The working list is emptied
  // afterwards so that the next load does not add to these rows.
  MasterMiches().Update(&working);
  working.Clear();
  DoResponseEvent();
}

// Uses the base record with "0" at both offset 12 and offset 23, where the open-order query sends
// "2" and "0".
TRequestTRSACA073Q2TodayTrade::TRequestTRSACA073Q2TodayTrade(
    TCustomRequestMan* requestMan, std::string acctNo, std::string acctPwd,
    const std::string& preNext, std::string oder_no, TCustomRequestResponseEvent responseEvent)
    : TRequestTRSACA073Q2(requestMan, std::move(acctNo), std::move(acctPwd), "0", "0",
                          std::move(oder_no), preNext, std::move(responseEvent)) {}

// Merges the reply into the order list of the current core instead of using a working and a master
// list. Orders already in the list are changed in place, so code that holds a shared pointer to
// one sees the new values.
void TRequestTRSACA073Q2TodayTrade::ProcessResponse(int, const std::string&,
                                                    const std::string& data, int dataLength,
                                                    const std::string&,
                                                    const std::string& errorCode,
                                                    const std::string& message,
                                                    const std::string& splmMsg) {
  KeepReply(*this, dataLength, errorCode, message, splmMsg);
  auto* core = OpenApi::Core::Factory::CurrentOpenApiCore();
  const auto list = core ? core->TodayOrderItems() : nullptr;
  if (!list) return;
  // An empty reply keeps the day's orders as they were.
  if (!FHasData) {
    DoResponseEvent();
    return;
  }
  // This starts a pass in three steps: the stamps are cleared, the loop stamps the orders found in
  // the reply, and ClearItemsByTimeStamp then runs with the two groups told apart. The empty-reply
  // check must come before it, or an empty reply would wipe the stamps.
  list->ClearTimeStamps();
  // Only the first page is read; a count that is not a number reads as none.
  const TTRReply reply = ReadReply("SACA073Q2", data);
  for (const auto& rec : reply.Records) {
    // Going through a number removes padding, so "0000012345" looks up "12345". A text that is not
    // a number becomes key "0".
    const std::string key = std::to_string(platform::StrToInt64Def(JText(rec, "oder_no"), 0));
    auto item = list->Find(key);
    const bool isNew = !item;
    if (isNew) item = std::make_shared<TTodayOrderItem>();
    item->org_order_no = static_cast<int>(JInt(rec, "oror_no"));
    item->order_no = static_cast<int>(JInt(rec, "oder_no"));
    item->jong_code = JText(rec, "itms_code");
    item->meme_gubun = JText(rec, "aspr_ptrn_name");
    item->order_gubun = JText(rec, "oder_trtm_sts_dstn_name");
    item->order_cnt = static_cast<int>(JInt(rec, "oder_qnty"));
    item->order_price = static_cast<int>(JInt(rec, "oder_unpr"));
    item->contract_cnt = static_cast<int>(JInt(rec, "cncd_qnty"));
    item->contract_price = static_cast<int>(JInt(rec, "cncd_unpr"));
    item->non_contract_cnt = static_cast<int>(JInt(rec, "ncnt_qnty"));
    item->sum_contract_cnt = static_cast<int>(JInt(rec, "cncd_sum_qnty"));
    item->ItemCode = JText(rec, "itms_code");
    item->ItemName = JText(rec, "intg_itms_krn_abwr_name");
    item->OrderType = TUtils::GetOrderType(JText(rec, "slby_dtcd"));
    item->SetTimeStamp(platform::Now());
    // A new item is added only after its fields are filled, so the list does not receive a
    // half-empty order.
    if (isNew) {
      list->Add(item);
    } else {
      list->Updated(item);
    }
  }
  list->ClearItemsByTimeStamp();
  // Posted after the loop and the clean-up, so listeners get the finished list in one event. The
  // list's own events are enabled after that, and the callback comes last.
  Events::OpenApiEvents().Post<OpenApi::Data::TodayOrderItems::TTodayOrderItems>(
      core, Events::TOpenApiEventType::etNone, list);
  list->SetDisableEvent(false);
  DoResponseEvent();
}

// ----- SACZ118Q1: the profit summary -----

TRequestTRSACZ118Q1::TRequestTRSACZ118Q1(TCustomRequestMan* requestMan, const std::string& acctNo,
                                         const std::string& acctPwd,
                                         platform::TDateTime startDate,
                                         platform::TDateTime endDate,
                                         TCustomRequestResponseEvent responseEvent,
                                         const std::string& itemCode)
    : TCustomTRRequest(requestMan, "SACZ118Q1", kDestination, "", std::move(responseEvent)),
      FEndDate(endDate),
      FStartDate(startDate) {
  // The account takes 0 to 10, the password 11 to 42, the start date 43 to 50, the end date 51 to
  // 58 and a fixed "1" byte 59. The dates are eight digits and fill their fields exactly.
  SetInputSize(Types::kSACZ118Q1InSize);
  WriteField(0, 11, acctNo);
  WriteField(11, kPasswordWidth, EncryptPassword(acctPwd));
  WriteField(43, 8, platform::FormatDateTime("yyyymmdd", FStartDate));
  WriteField(51, 8, platform::FormatDateTime("yyyymmdd", FEndDate));
  WriteField(59, 1, "1");
  // Without an item code the query covers the account as a whole, and the fields at 60 and 72 are
  // left unwritten. The two belong together: the "1" at 72 is sent only along with a code.
  if (itemCode.empty()) return;
  WriteField(60, 12, itemCode);
  WriteField(72, 2, "1");
}

void TRequestTRSACZ118Q1::ProcessResponse(int, const std::string&, const std::string& data,
                                          int dataLength, const std::string&,
                                          const std::string& errorCode, const std::string& message,
                                          const std::string& splmMsg) {
  KeepReply(*this, dataLength, errorCode, message, splmMsg);
  if (FHasData) {
    const TTRReply reply = ReadReply("SACZ118Q1", data);
    for (const char* name : {"shcn_cncd_amt", "slng_cncd_amt", "rlzt_prls_tamt", "unrl_prls_tamt",
                             "slby_earn", "xpen_tamt"}) {
      // Amounts are read as real numbers and cut toward zero, so 1234.56 becomes 1234 and -1234.56
      // becomes -1234. The rate below stays a real number because its fraction matters.
      RespJO()[name] = static_cast<int64_t>(JReal(reply.Head, name));
    }
    RespJO()["slby_bnrt"] = JReal(reply.Head, "slby_bnrt");
  }
  DoResponseEvent();
}

// ----- orders -----

void TRequestOrder::ProcessResponse(int reqId, const std::string& trCode, const std::string& data,
                                    int dataLength, const std::string& preNext,
                                    const std::string& errorCode, const std::string& message,
                                    const std::string& splmMsg) {
  StoreResponseTexts(reqId, trCode, data, dataLength, preNext, errorCode, message, splmMsg);
  // Replies under other codes have no order number to read here. Their texts are kept and the
  // callback runs, but RespJO gets none of the keys set below.
  if (trCode != "SACA001U1" && trCode != "SACA002U1") {
    DoResponseEvent();
    return;
  }
  const std::string side = OrderSideName(FOrderType);
  // Trimming removes the joining space when one of the two texts is empty: "ok" and "" give "ok",
  // not "ok ".
  const std::string msg = platform::Trim(message + " " + splmMsg);
  const std::string name = StockNameOf(FStockCode);
  if (dataLength <= 0) {
    MyDebug().DebugOutput(
        "주문응답|종목명=%s|종목코드=%s|비정상|구분:%s|메시지:%s|보충메시지:%s",
        {name, FStockCode, side, message, splmMsg}, false, true, kTagOrder);
  } else {
    const TTRReply reply = ReadReply(trCode.c_str(), data);
    int64_t orderNo = -1;
    // The number is set back to -1 on failure, so the result does not depend on what a failed
    // conversion leaves in it. Missing or unreadable numbers and negative ones then share the same
    // error branch; 0 passes as a number.
    if (!platform::TryStrToInt64(JText(reply.Head, "oder_no"), orderNo)) orderNo = -1;
    if (orderNo < 0) {
      MyDebug().DebugOutput(
          "주문응답|종목명=%s|종목코드=%s|비정상|구분:%s|주문번호:%d|메시지:%s|보충메시지:%s",
          {name, FStockCode, side, orderNo, message, splmMsg}, false, true, kTagOrder);
    } else {
      // With the message "ok", order type 2 and number 1234 this gives "ok [매수] 번호: 1234".
      // OrderMsg and on are set in this branch alone, so their absence tells the callback that no
      // order number came back.
      RespJO()["OrderMsg"] = msg + platform::Format(" [%s] 번호: %d", side, orderNo);
      RespJO()["on"] = orderNo;
      MyDebug().DebugOutput(
          "주문응답|종목명=%s|종목코드=%s|정상|구분:%s|주문번호:%d|메시지:%s|보충메시지:%s",
          {name, FStockCode, side, orderNo, message, splmMsg}, false, true, kTagOrder);
    }
  }
  // These two keys are set for accepted and failed orders alike, and before the callback, which
  // reads them from RespJO.
  RespJO()["Msg"] = msg;
  RespJO()["ErrorCode"] = errorCode;
  DoResponseEvent();
}

// ----- FID queries -----

void FidRowToObject(const std::vector<std::string>& fids, const std::vector<std::string>& row,
                    nlohmann::ordered_json& jo) {
  // Starting from a fresh object keeps values of the previous row out when the new row is shorter.
  jo = nlohmann::ordered_json::object();
  // Names and values are paired by position, up to the shorter of the two. The fids "1", "4" with
  // the row "A", "B", "C" give 1 = "A" and 4 = "B"; "C" has no name and is dropped.
  for (size_t j = 0; j < row.size() && j < fids.size(); ++j) jo[fids[j]] = row[j];
}

// The order of this list is the order of the reply's columns, since FidRowToObject matches them by
// index. Requests copy the list, and the same copy is used to ask and to read. It is built once,
// on the first call.
const std::vector<std::string>& FID1000List() {
  static const std::vector<std::string> kList = [] {
    std::vector<std::string> list = {"1",   "2",   "4",   "5",   "6",   "7",   "8",    "12",
                                     "13",  "14",  "15",  "16",  "17",  "18",  "19",   "24",
                                     "26",  "27",  "28",  "30",  "39",  "65",  "66",   "67",
                                     "118", "133", "165", "960", "170", "266", "6164", "194",
                                     "197", "198", "224", "225", "226"};
    // Adds the 40 consecutive fids from 500 to 539.
    for (int fid = 500; fid <= 539; ++fid) list.push_back(std::to_string(fid));
    for (const char* fid : {"560", "561", "562", "563", "266", "804", "806", "6776", "7498",
                            "7499", "7525"}) {
      list.emplace_back(fid);
    }
    return list;
  }();
  return kList;
}

// The order differs from FID1000List and matters just as much. Fid "1" must stay in the list,
// because the reply handler files each row under its value.
const std::vector<std::string>& FID1012MasterList() {
  static const std::vector<std::string> kList = {
      "1",   "2",   "3",   "8",    "4",    "5",    "6",    "7",   "11",  "133", "39",
      "28",  "30",  "12",  "67",   "66",   "65",   "17",   "18",  "19",  "14",  "15",
      "24",  "13",  "26",  "27",   "266",  "804",  "806",  "6776", "960", "7498", "7499",
      "7525", "162", "167", "6164", "194", "197", "198", "224", "225", "226"};
  return kList;
}

TRequestFID1000::TRequestFID1000(TCustomRequestMan* requestMan, std::string stockCode,
                                 TCustomRequestResponseEvent responseEvent)
    : TCustomFIDRequest(requestMan, "1000", "", std::move(responseEvent)),
      FStockCode(std::move(stockCode)) {
  AddQueryPart("9030", FStockCode);
  // The market is looked up from the code when the request is built. By the rule of AddQueryPart,
  // an empty market leaves 9100 out of the query.
  AddQueryPart("9100", TCustomCommAgent::Instance().GetMarketGB(FStockCode));
  FFIDListArray = FID1000List();
}

// Merges the rows into one flat object in RespJO, because the query is about a single stock. If
// several rows carry the same fid, the last one wins.
void TRequestFID1000::ProcessResponse(const std::string&, const TFidRows& rows,
                                      const std::string&, const std::string&, const std::string&,
                                      const std::string&) {
  nlohmann::ordered_json row = nlohmann::ordered_json::object();
  for (const auto& texts : rows) {
    FidRowToObject(FFIDListArray, texts, row);
    for (const auto& [name, value] : row.items()) RespJO()[name] = value;
  }
  // The callback runs before the log line, which still calls ClassName(), so a callback must not
  // free this request. The line shows just the last row; with no rows it shows an empty object.
  DoResponseEvent();
  MyDebug().DebugOutput("%s|ProcessResponse|%s|%s", {ClassName(), JText(row, "1"), row.dump()},
                        true);
}

TRequestFID1012Master::TRequestFID1012Master(TCustomRequestMan* requestMan,
                                             TCustomRequestResponseEvent responseEvent)
    : TCustomFIDRequest(requestMan, "1012", "1234", std::move(responseEvent)) {
  AddQueryPart("9100", "J");
  AddQueryPart("9101", "10121");
  FFIDListArray = FID1012MasterList();
}

// Files the rows by stock code, so RespJO becomes an object of objects: a row with 1 = "A001" and
// 4 = "500" ends up as RespJO()["A001"]["4"] = "500".
void TRequestFID1012Master::ProcessResponse(const std::string&, const TFidRows& rows,
                                            const std::string&, const std::string&,
                                            const std::string&, const std::string&) {
  nlohmann::ordered_json row = nlohmann::ordered_json::object();
  for (const auto& texts : rows) {
    FidRowToObject(FFIDListArray, texts, row);
    const std::string code = JText(row, "1");
    // A row without a code has no place in the result; storing it would create an entry under an
    // empty key.
    if (code.empty()) continue;
    auto& stock = RespJO()[code];
    // Looking up a new code creates a null entry, which is turned into an object here. A code seen
    // before keeps its object, and the new row's values are written over the old ones.
    if (!stock.is_object()) stock = nlohmann::ordered_json::object();
    for (const auto& [name, value] : row.items()) stock[name] = value;
  }
  MyDebug().DebugOutput("TRequestFID1012Master.ProcessResponse|%s|%s",
                        {JText(row, "1"), row.dump()}, true);
  DoResponseEvent();
}

// ----- the queue's add operations -----

void TRequestMan::AddFID1000(const std::string& stockCode,
                             TCustomRequestResponseEvent responseEvent) {
  // The callback is dropped together with the request, so a caller that passes an empty code gets
  // no answer.
  if (stockCode.empty()) return;
  Add(std::make_unique<TRequestFID1000>(this, stockCode, std::move(responseEvent)));
}

void TRequestMan::AddFID1012(TCustomRequestResponseEvent responseEvent) {
  Add(std::make_unique<TRequestFID1012Master>(this, std::move(responseEvent)));
}

// Takes the plain password; the request's constructor encrypts it for the record.
void TRequestMan::AddTRSAAAA000Q7_VerifyPwd(const std::string& accNo, const std::string& accPwd,
                                            bool showCorrectDialog, bool showIncorrectDialog,
                                            TCustomRequestResponseEvent responseEvent) {
  Add(std::make_unique<TRequestTRSAAA000Q7>(this, accNo, accPwd, showCorrectDialog,
                                            showIncorrectDialog, std::move(responseEvent)));
}

void TRequestMan::AddTRSACA314Q1AccInfo(const std::string& accNo, const std::string& accPwd,
                                        TCustomRequestResponseEvent responseEvent) {
  Add(std::make_unique<TRequesTRSACA314Q1AccInfo>(this, accNo, accPwd, std::move(responseEvent)));
}

// The key fields are passed on by position, so their order must match TJangoNextKey: jangoGB
// becomes crbl_dtcd, trCode itms_code, creditGB crdt_dtcd, buyDate byng_date and seriNo crbl_srno.
// They are ignored for the record when prevNext reads as 0.
void TRequestMan::AddTRSACA609Q1Jango(const std::string& acctNo, const std::string& acctPwd,
                                      const std::string& prevNext, const std::string& jangoGB,
                                      const std::string& trCode, const std::string& creditGB,
                                      const std::string& buyDate, const std::string& seriNo,
                                      TCustomRequestResponseEvent responseEvent) {
  Add(std::make_unique<TRequestTRSACA609Q1>(this, acctNo, acctPwd, prevNext,
                                            TJangoNextKey{jangoGB, trCode, creditGB, buyDate,
                                                          seriNo},
                                            std::move(responseEvent)));
}

// Asks for a first page and passes no callback, so the reply is stored in the request without
// anyone being told.
void TRequestMan::AddTRSACA073Q2(const std::string& acctNo, const std::string& acctPwd,
                                 const std::string& cncd_dtcd, const std::string& slby_dtcd,
                                 const std::string& oder_no) {
  Add(std::make_unique<TRequestTRSACA073Q2>(this, acctNo, acctPwd, cncd_dtcd, slby_dtcd, oder_no,
                                            "0", nullptr));
}

void TRequestMan::AddTRSACA073Q2Miche(const std::string& acctNo, const std::string& acctPwd,
                                      const std::string& preNext, const std::string& oder_no,
                                      TCustomRequestResponseEvent responseEvent) {
  Add(std::make_unique<TRequestTRSACA073Q2Miche>(this, acctNo, acctPwd, preNext, oder_no,
                                                 std::move(responseEvent)));
}

void TRequestMan::AddTRSACA073Q2TodayTrade(const std::string& acctNo, const std::string& acctPwd,
                                           const std::string& preNext, const std::string& oder_no,
                                           TCustomRequestResponseEvent responseEvent) {
  Add(std::make_unique<TRequestTRSACA073Q2TodayTrade>(this, acctNo, acctPwd, preNext, oder_no,
                                                      std::move(responseEvent)));
}

// Passes no item code, so the request falls back on the constructor's default for it.
void TRequestMan::AddTRSACZ118Q1(const std::string& acctNo, const std::string& acctPwd,
                                 platform::TDateTime startDate, platform::TDateTime endDate,
                                 TCustomRequestResponseEvent responseEvent) {
  Add(std::make_unique<TRequestTRSACZ118Q1>(this, acctNo, acctPwd, startDate, endDate,
                                            std::move(responseEvent)));
}

// Unlike the other add operations, this one encrypts the password itself, before the request is
// built, so the order request holds the encrypted text. Callers must pass the plain password, or
// it would be encrypted twice. The trigger type is fixed to ottNone.
void TRequestMan::AddOrder(const std::string& acctNo, const std::string& acctPwd,
                           const std::string& stockCode, int orderType, int jangTimeGB,
                           const std::string& bidPriceCode, int condType, int qty, int price,
                           const std::string& orgOrderNo, const std::string&, bool isCredit,
                           const std::string& creditType, int creditOrderCode,
                           const std::string& creditLoanDateText,
                           TCustomRequestResponseEvent responseEvent) {
  // The control takes the encrypted password with the order, too.
  Add(std::make_unique<TRequestOrder>(this, acctNo, EncryptPassword(acctPwd), stockCode, orderType, jangTimeGB,
                                      bidPriceCode, condType, qty, price, orgOrderNo,
                                      Custom::TOrderTriggerType::ottNone, isCredit, creditType,
                                      creditOrderCode, creditLoanDateText,
                                      std::move(responseEvent)));
}

}  // namespace OpenApi::Libs::Kyobo::Request
