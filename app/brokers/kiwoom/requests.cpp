/*
 * Builds, queues and sends Kiwoom TR queries and orders, then turns the replies into JSON objects
 * and updates of the shared stock, order-book and asset data. A request operation on TRequests
 * creates a TRequest subclass and hands it to Add, which queues it and pumps at once. Pump sends
 * the head of a waiting list when its type's pace allows, and the sent request then waits in the
 * active list under its request name. The control's reply is matched by that name, the subclass
 * reads its fields through the SetCommDataEx helpers, and DoResponse runs the callback. The queue
 * must be created and used on one message-loop thread.
 */
#include "app/brokers/kiwoom/requests.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <nlohmann/json.hpp>
#include <utility>

#include "app/broker/open_api_libs_types.h"
#include "app/brokers/kiwoom/item_codes.h"
#include "app/brokers/kiwoom/kh_lib.h"
#include "app/brokers/kiwoom/kiwoom_log.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "platform/thread_check.h"

namespace OpenApi::Libs::KH::Data::MyData {

// One instance is shared by the whole process. Here it receives the total asset amount from both
// the OPW00003 and the OPW00004 replies, so it holds the value of whichever reply came last, with
// no record of the account it belongs to.
TMyData& TMyData::Instance() { return platform::Singleton<TMyData>::Instance(); }

}  // namespace OpenApi::Libs::KH::Data::MyData

namespace OpenApi::Libs::KH::Requests {

namespace {

using Lib::TKHOpenApiLib;
using MyDataT = Data::MyData::TMyData;

// These two results are the only ones that keep a request in the queue: ExecuteRequestData answers
// false for them and the pump tries the same head again later. Any other negative result is final
// and is passed to the caller as a refusal.
constexpr int kErrQueryOverload = -200;
constexpr int kErrOrderOverload = -308;
// The answer of a send that failed by an exception: the control's plain failure.
constexpr int kErrFailed = -10;

TKHOpenApiLib& KH() { return TKHOpenApiLib::Instance(); }

// Dates are stored in the request object as floating-point day numbers, so they cannot go through
// Input, which would send the day number itself as text. This turns them into eight digits, for
// example 20240305 for 5 March 2024. A value that is not a number is formatted as day zero.
std::string DateInput(const TJsonObject& value) {
  return platform::FormatDateTime("yyyymmdd", value.is_number() ? value.get<double>() : 0.0);
}

// ----- the members -----

class TRequestOPT10001 : public TRequest {
 public:
  TRequestOPT10001(std::string scrNo, const std::string& itemCode, TRequestEvent cb)
      : TRequest(TRequestType::Sise, scrNo, std::move(cb)) {
    FTRName = "OPT10001";
    // The request object serves both the send and the log. ExecuteRequestData takes the screen
    // number from "sn", so a subclass has to store it here, and PrepareRequest looks up its inputs
    // by the same short keys. The base constructor gets a copy of scrNo, not a moved string,
    // because it is read again on this line.
    FReqJO["sn"] = scrNo;
    FReqJO["ic"] = itemCode;
  }
  void PrepareRequest() override { Input("종목코드", "ic"); }
  void ProcessResponse(const TResponseArgs& a) override {
    TRequest::ProcessResponse(a);
    const std::string& rn = a.sRecordName;
    // The code and the name go into the reply object under "#" and "@" instead of their field
    // names. The code in the reply, not the one that was asked for, selects the stock that is
    // updated below.
    const std::string code = SetCommDataEx(&FRespJO, a.sTrCode, rn, 0, "종목코드", "#");
    ItemCodes::TCodeItemPtr item = ItemCodes::TCodeItems::Instance().Item(code);
    // A stock outside the code list ends here, without the callback.
    if (!item) return;
    SetCommDataEx(&FRespJO, a.sTrCode, rn, 0, "종목명", "@");
    // Kiwoom puts a sign on prices to show their direction against the previous close, so the
    // stock item takes the absolute value. The helper stores the number before abs is applied, so
    // the reply object keeps the sign: a reply of -71500 leaves "o" at -71500 and FOP at 71500.
    item->FOP = std::abs(SetCommDataExI(&FRespJO, a.sTrCode, rn, 0, "시가", "o"));
    item->FHP = std::abs(SetCommDataExI(&FRespJO, a.sTrCode, rn, 0, "고가", "h"));
    item->FLP = std::abs(SetCommDataExI(&FRespJO, a.sTrCode, rn, 0, "저가", "l"));
    item->FUL = std::abs(SetCommDataExI(&FRespJO, a.sTrCode, rn, 0, "상한가", "ul"));
    item->FLL = std::abs(SetCommDataExI(&FRespJO, a.sTrCode, rn, 0, "하한가", "ll"));
    item->FSP = std::abs(SetCommDataExI(&FRespJO, a.sTrCode, rn, 0, "기준가", "st"));
    item->FPR = std::abs(SetCommDataExI(&FRespJO, a.sTrCode, rn, 0, "현재가", "p"));
    SetCommDataEx(&FRespJO, a.sTrCode, rn, 0, "대비기호");
    // The change and its rate keep their sign, since here a minus means a real fall and not just a
    // direction mark.
    item->FCH = SetCommDataExI(&FRespJO, a.sTrCode, rn, 0, "전일대비", "ch");
    item->FCR = SetCommDataExF(&FRespJO, a.sTrCode, rn, 0, "등락율", "cr");
    item->FTV = std::abs(SetCommDataExI(&FRespJO, a.sTrCode, rn, 0, "거래량", "tv"));
    // The stock keeps a copy of the whole reply, so this has to follow the last field read. It
    // comes before DoResponse so that the callback already finds the stock fully updated.
    item->FMasterJO = FRespJO;
    DoResponse();
  }
};

// The field names of order-book level n (1-based) of a side.
std::pair<std::string, std::string> HogaFieldNames(const std::string& side, int n, int maxLines) {
  // The field names are irregular at two levels, and a wrong name would read the wrong field or
  // none. Level 1 has its own wording without a number. With maxLines 10 the other exception is
  // level 10 / 2 + 1 = 6: the sell side gives 매도6차선호가 with 매도6우선잔량, the buy side 매수6우선호가 with
  // 매수6우선잔량. Level 2 shows the regular form, 매도2차선호가 with 매도2차선잔량.
  const std::string number = std::to_string(n);
  if (n == 1) return {side + "최우선호가", side + "최우선잔량"};
  if (n == maxLines / 2 + 1) {
    return {side + number + (side == "매도" ? "차선호가" : "우선호가"), side + number + "우선잔량"};
  }
  return {side + number + "차선호가", side + number + "차선잔량"};
}

// Fills the shared order book of one stock in place instead of building a reply object. The values
// are read with a null JSON target, so the callback has to look in the order book, as the
// request's own reply object stays empty.
class TRequestOPT10004 : public TRequest {
 public:
  TRequestOPT10004(std::string scrNo, const std::string& itemCode, TRequestEvent cb)
      : TRequest(TRequestType::Sise, scrNo, std::move(cb)) {
    FTRName = "OPT10004";
    FReqJO["sn"] = scrNo;
    FReqJO["ic"] = itemCode;
  }
  void PrepareRequest() override { Input("종목코드", "ic"); }
  // No base step: the order book is all it reads.
  void ProcessResponse(const TResponseArgs& a) override {
    // The code comes from the request, reduced to its simple form, because that is the key under
    // which the order book is looked up. If no book is found, nothing is read, but the callback
    // still runs.
    const std::string code = TKHOpenApiLib::GetSimpleItemCode(FReqJO.value("ic", ""));
    const std::string& tr = a.sTrCode;
    const std::string& rn = a.sRecordName;
    auto lines = OpenApi::Libs::Types::HogaMan().HogaLines(code);
    if (lines) {
      auto& data = lines->Data;
      data.ItemCode = code;
      data.TimeStamp = platform::Now();
      data.TotalVolSell = SetCommDataExL(nullptr, tr, rn, 0, "총매도잔량");
      data.TotalVolChangeSell = SetCommDataExL(nullptr, tr, rn, 0, "총매도잔량직전대비");
      data.TotalVolBuy = SetCommDataExL(nullptr, tr, rn, 0, "총매수잔량");
      data.TotalVolChangeBuy = SetCommDataExL(nullptr, tr, rn, 0, "총매수잔량직전대비");
      data.OvertimeTotalVolSell = SetCommDataExL(nullptr, tr, rn, 0, "시간외매도잔량");
      data.OvertimeTotalVolBuy = SetCommDataExL(nullptr, tr, rn, 0, "시간외매수잔량");
      data.Time = KHTimeToDateTime(SetCommDataEx(nullptr, tr, rn, 0, "호가잔량기준시간"));
      const int maxLines = lines->MaxHogaLines();
      // Levels count from 1 in the field names and from 0 in the order book, hence n - 1 below. A
      // level the book does not have is skipped without ending the loop, so the other side and the
      // deeper levels are still filled.
      for (int n = 1; n <= maxLines; ++n) {
        for (const bool isSell : {true, false}) {
          auto* line = isSell ? lines->SellHogaLine(n - 1) : lines->BuyHogaLine(n - 1);
          if (!line) continue;
          const auto [priceName, volName] = HogaFieldNames(isSell ? "매도" : "매수", n, maxLines);
          line->Update(std::abs(SetCommDataExI(nullptr, tr, rn, 0, priceName)), 0,
                       SetCommDataExI(nullptr, tr, rn, 0, volName), 0);
        }
      }
      // Set after all levels have been written, so that the mark never stands on a book that this
      // reply has filled only in part.
      lines->SetIsFromTR(true);
    }
    DoResponse();
  }
};

class TRequestOPT10074 : public TRequest {
 public:
  TRequestOPT10074(std::string scrNo, const std::string& acctNo, platform::TDateTime beginDate,
                   platform::TDateTime endDate, TRequestEvent cb)
      : TRequest(TRequestType::Account, scrNo, std::move(cb)) {
    FTRName = "OPT10074";
    FReqJO["sn"] = scrNo;
    FReqJO["an"] = acctNo;
    FReqJO["bd"] = beginDate;
    FReqJO["ed"] = endDate;
  }
  void PrepareRequest() override {
    Input("계좌번호", "an");
    KH().SetInputValue("시작일자", DateInput(FReqJO["bd"]));
    KH().SetInputValue("종료일자", DateInput(FReqJO["ed"]));
  }
  void ProcessResponse(const TResponseArgs& a) override {
    TRequest::ProcessResponse(a);
    ReadFields(FRespJO, a.sTrCode, a.sRecordName, 0,
               {{"총매수금액", 'L'},
                {"총매도금액", 'L'},
                {"실현손익", 'L'},
                {"매매수수료", 'L'},
                {"매매세금", 'L'}});
    // The rate is computed here from the totals of the period. A realised profit of 50,000 on
    // purchases of 1,000,000 gives 5.0. The cast comes before the division, because integer
    // division would give 0 for that case. Without purchases there is nothing to divide by and the
    // key 수익률_계산 stays absent, so a reader has to allow for that.
    const int64_t totalBuy = FRespJO.value("총매수금액", int64_t{0});
    if (totalBuy > 0) {
      FRespJO["수익률_계산"] = static_cast<double>(FRespJO.value("실현손익", int64_t{0})) /
                               static_cast<double>(totalBuy) * 100;
    }
    DoResponse();
  }
};

class TRequestOPT10075 : public TRequest {
 public:
  TRequestOPT10075(std::string scrNo, const std::string& acctNo, TRequestEvent cb)
      : TRequest(TRequestType::Account, scrNo, std::move(cb)) {
    FTRName = "OPT10075";
    FReqJO["sn"] = scrNo;
    FReqJO["an"] = acctNo;
    FReqJO["it"] = 0;  // ritAll
    FReqJO["ot"] = 0;  // rotAll
    FReqJO["#"] = "";
    FReqJO["ct"] = 1;  // rctMiche
  }
  // The numeric choices are stored as integers and become text such as "0" or "1" in InputText.
  // The key "#" carries the stock code, which is left empty because the query covers all stocks of
  // the account.
  void PrepareRequest() override {
    Input("계좌번호", "an");
    Input("전체종목구분", "it");
    Input("매매구분", "ot");
    Input("종목코드", "#");
    Input("체결구분", "ct");
  }
  void ProcessResponse(const TResponseArgs& a) override {
    TRequest::ProcessResponse(a);
    // Both the row count and the fields are asked for under the request name. Other queries here
    // count under the request name but read under the record name, so the two arguments of
    // ReadRows must not be swapped or merged without checking the TR concerned.
    ReadRows(
        "+", a.sTrCode, a.sRQName, a.sRQName,
        {{"계좌번호", 's'},     {"관리사번", 's'},   {"주문번호", 's'},     {"종목코드", 's'},
         {"업무구분", 's'},     {"주문상태", 's'},   {"종목명", 's'},       {"주문수량", 'L'},
         {"주문가격", 'L'},     {"미체결수량", 'L'}, {"체결누계금액", 'L'}, {"원주문번호", 's'},
         {"주문구분", 's'},     {"매매구분", 's'},   {"시간", 's'},         {"체결번호", 's'},
         {"체결가", 'L'},       {"체결량", 'L'},     {"현재가", 'L'},       {"매도호가", 'L'},
         {"매수호가", 'L'},     {"단위체결가", 'L'}, {"단위체결량", 'L'},   {"당일매매수수료", 'L'},
         {"당일매매세금", 'L'}, {"개인투자자", 's'}});
    DoResponse();
  }
};

// The account queries that read single fields only (OPW00001, OPW00003, OPW00005, OPW00017).
class TRequestSingleFields : public TRequest {
 public:
  struct TInput {
    const char* id;
    const char* value;  // a fixed value, or null for the account number
  };
  TRequestSingleFields(std::string trName, std::string scrNo, const std::string& acctNo,
                       std::vector<TInput> inputs, bool recordIsRQName, bool baseStep,
                       std::vector<TRequest::TField> fields, bool storesTotalAsset,
                       TRequestEvent cb)
      : TRequest(TRequestType::Account, scrNo, std::move(cb)),
        FInputs(std::move(inputs)),
        FFields(std::move(fields)),
        FRecordIsRQName(recordIsRQName),
        FBaseStep(baseStep),
        FStoresTotalAsset(storesTotalAsset) {
    FTRName = std::move(trName);
    FReqJO["sn"] = scrNo;
    FReqJO["an"] = acctNo;
    FReqJO["ap"] = "";
  }
  void PrepareRequest() override {
    for (const TInput& input : FInputs) {
      if (input.value) {
        KH().SetInputValue(input.id, input.value);
      } else {
        // A null value means that the input comes from the request object: the password input
        // reads "ap" and any other reads the account number. A new input that is neither needs a
        // fixed value, or it would be sent the account number.
        Input(input.id, std::string(input.id) == "비밀번호" ? "ap" : "an");
      }
    }
  }
  void ProcessResponse(const TResponseArgs& a) override {
    // Without the base step the reply's error code and messages are not copied into the request,
    // so the callbacks of such queries cannot read them from there.
    if (FBaseStep) TRequest::ProcessResponse(a);
    // This has to run before the total asset is published, because that value is taken from the
    // reply object and not from the control. If the field list lacks 추정예탁자산, the shared amount is
    // set to 0.
    ReadFields(FRespJO, a.sTrCode, FRecordIsRQName ? a.sRQName : a.sRecordName, 0, FFields);
    if (FStoresTotalAsset)
      MyDataT::Instance().FTotalAssetAmt = FRespJO.value("추정예탁자산", int64_t{0});
    DoResponse();
  }

 private:
  std::vector<TInput> FInputs;
  std::vector<TRequest::TField> FFields;
  bool FRecordIsRQName;
  bool FBaseStep;
  bool FStoresTotalAsset;
};

// Shorthand for the long lists of amount fields. It keeps the order of the names and marks each
// for a 64-bit read; fields of another kind are appended by the caller.
std::vector<TRequest::TField> LongFields(std::initializer_list<const char*> names) {
  std::vector<TRequest::TField> fields;
  for (const char* name : names) fields.push_back({name, 'L'});
  return fields;
}

class TRequestOPW00004 : public TRequest {
 public:
  TRequestOPW00004(std::string scrNo, const std::string& acctNo, TRequestEvent cb)
      : TRequest(TRequestType::Account, scrNo, std::move(cb)) {
    FTRName = "OPW00004";
    FReqJO["sn"] = scrNo;
    FReqJO["an"] = acctNo;
    FReqJO["ap"] = "";
  }
  void PrepareRequest() override {
    Input("계좌번호", "an");
    KH().SetInputValue("상장폐지조회구분", "0");
    KH().SetInputValue("비밀번호입력매체구분", "00");
  }
  void ProcessResponse(const TResponseArgs& a) override {
    TRequest::ProcessResponse(a);
    // The summary fields are read under the request name, while the estimated total asset further
    // down is read under the record name and published at once to the shared data as well as to
    // the reply object.
    ReadFields(FRespJO, a.sTrCode, a.sRQName, 0,
               {{"계좌명", 's'},
                {"지점명", 's'},
                {"예수금", 'L'},
                {"D+2추정예수금", 'L'},
                {"유가잔고평가액", 'L'},
                {"예탁자산평가액", 'L'},
                {"총매입금액", 'L'},
                {"매도담보대출금", 'L'},
                {"당일투자원금", 'L'},
                {"당월투자원금", 'L'},
                {"누적투자원금", 'L'},
                {"당일투자손익", 'L'},
                {"당월투자손익", 'L'},
                {"누적투자손익", 'L'},
                {"당일손익율", 'F'},
                {"당월손익율", 'F'},
                {"누적손익율", 'F'},
                {"출력건수", 'I'}});
    MyDataT::Instance().FTotalAssetAmt =
        SetCommDataExL(&FRespJO, a.sTrCode, a.sRecordName, 0, "추정예탁자산");
    const std::vector<TField> row = {
        {"종목코드", 's'},     {"종목명", 's'},       {"보유수량", 'L'},    {"평균단가", 'L'},
        {"현재가", 'L'},       {"평가금액", 'L'},     {"손익금액", 'L'},    {"손익율", 's'},
        {"대출일", 's'},       {"매입금액", 'L'},     {"결제잔고", 'L'},    {"전일매수수량", 'L'},
        {"전일매도수량", 'L'}, {"금일매수수량", 'L'}, {"금일매도수량", 'L'}};
    // The holdings are read twice with the same columns, once under the request name into "+" and
    // once under the record name into "+2". The callback gets two separate arrays and has to
    // choose between them; adding both up could count a holding twice.
    ReadRows("+", a.sTrCode, a.sRQName, a.sRQName, row);
    ReadRows("+2", a.sTrCode, a.sRecordName, a.sRecordName, row);
    DoResponse();
  }
};

class TRequestOPW00007 : public TRequest {
 public:
  TRequestOPW00007(std::string scrNo, const std::string& acctNo, TRequestEvent cb)
      : TRequest(TRequestType::Account, scrNo, std::move(cb)) {
    FTRName = "OPW00007";
    FReqJO["sn"] = scrNo;
    FReqJO["an"] = acctNo;
  }
  void PrepareRequest() override {
    KH().SetInputValue("주문일자", "");
    Input("계좌번호", "an");
    KH().SetInputValue("비밀번호", "");
    KH().SetInputValue("비밀번호입력매체구분", "");
    KH().SetInputValue("조회구분", "2");
    KH().SetInputValue("주식채권구분", "0");
    KH().SetInputValue("매도수구분", "0");
    KH().SetInputValue("종목코드", "");
    KH().SetInputValue("시작주문번호", "");
  }
  void ProcessResponse(const TResponseArgs& a) override {
    TRequest::ProcessResponse(a);
    ReadRows("+", a.sTrCode, a.sRQName, a.sRecordName,
             {{"주문번호", 's'}, {"종목번호", 's'}, {"매매구분", 's'}, {"신용구분", 's'},
              {"주문수량", 'I'}, {"주문단가", 'I'}, {"확인수량", 'I'}, {"접수구분", 's'},
              {"반대여부", 's'}, {"주문시간", 's'}, {"원주문", 's'},   {"종목명", 's'},
              {"주문구분", 's'}, {"대출일", 's'},   {"체결수량", 'I'}, {"체결단가", 'I'},
              {"주문잔량", 'I'}, {"통신구분", 's'}, {"정정취소", 's'}, {"확인시간", 's'}});
    if (FRespJO.contains("+")) {
      // The rows are changed in place through the reference. Afterwards 종목번호 holds the simple
      // stock code, so callbacks can compare it with codes from elsewhere without converting it
      // again.
      for (TJsonObject& row : FRespJO["+"]) {
        row["종목번호"] = TKHOpenApiLib::GetSimpleItemCode(row.value("종목번호", ""));
      }
    }
    DoResponse();
  }
};

class TRequestOPW00018 : public TRequest {
 public:
  TRequestOPW00018(std::string scrNo, const std::string& acctNo, const std::string& queryGubun,
                   TRequestEvent cb)
      : TRequest(TRequestType::Account, scrNo, std::move(cb)) {
    FTRName = "OPW00018";
    FReqJO["sn"] = scrNo;
    FReqJO["an"] = acctNo;
    FReqJO["qg"] = queryGubun;
  }
  void PrepareRequest() override {
    Input("계좌번호", "an");
    KH().SetInputValue("비밀번호", "");
    KH().SetInputValue("비밀번호입력매체구분", "");
    Input("조회구분", "qg");
  }
  void ProcessResponse(const TResponseArgs& a) override {
    TRequest::ProcessResponse(a);
    const std::string& tr = a.sTrCode;
    const std::string& rn = a.sRecordName;
    ReadFields(FRespJO, tr, rn, 0,
               {{"총매입금액", 'L'},
                {"총평가금액", 'L'},
                {"총평가손익금액", 'L'},
                {"총수익률(%)", 'P'},
                {"추정예탁자산", 'L'},
                {"총대출금", 'L'},
                {"총융자금액", 'L'},
                {"총대주금액", 'L'},
                {"조회건수", 'I'}});
    static const std::vector<TField> kRow = {
        {"종목명", 's'},       {"평가손익", 'L'},     {"수익률(%)", 'P'},    {"매입가", 'L'},
        {"전일종가", 'L'},     {"보유수량", 'L'},     {"매매가능수량", 'L'}, {"현재가", 'L'},
        {"전일매수수량", 'L'}, {"전일매도수량", 'L'}, {"금일매수수량", 'L'}, {"금일매도수량", 'L'},
        {"매입금액", 'L'},     {"매입수수료", 'L'},   {"평가금액", 'L'},     {"평가수수료", 'L'},
        {"세금", 'L'},         {"수수료합", 'L'},     {"보유비중(%)", 'P'},  {"신용구분", 's'},
        {"신용구분명", 's'},   {"대출일", 's'}};
    // The rows are read by hand and not by ReadRows because the code has to be checked before the
    // rest. The count is asked for under the request name, the fields under the record name.
    const int count = KH().GetRepeatCnt(tr, a.sRQName);
    TJsonObject rows = TJsonObject::array();
    for (int i = 0; i < count; ++i) {
      TJsonObject row = TJsonObject::object();
      const std::string code = SetCommDataEx(&row, tr, rn, i, "종목번호");
      // A row without a code is dropped, so the array can be shorter than count: three repeats
      // with the second one empty give two rows. Positions in the array therefore do not equal the
      // control's row indexes. The original 종목번호 stays in a kept row, and the simple form is added
      // as 종목코드.
      if (code.empty()) continue;
      row["종목코드"] = TKHOpenApiLib::GetSimpleItemCode(code);
      ReadFields(row, tr, rn, i, kRow);
      rows.push_back(std::move(row));
    }
    // The array is assigned even when it is empty, so the callback finds "+" after a reply without
    // holdings too.
    FRespJO["+"] = std::move(rows);
    DoResponse();
  }
};

}  // namespace

// ----- the base -----

TRequest::TRequest(TRequestType reqType, std::string scrNo, TRequestEvent responseEvent)
    : FReqType(reqType),
      FResponseEvent(std::move(responseEvent)),
      FRQName(TRequests::NewRQName()),
      FScrNo(std::move(scrNo)) {}

// The reply side trims the name before its lookup, so the key has to be trimmed in the same way or
// a padded name would never match.
std::string TRequest::ReqKey() const { return platform::Trim(FRQName); }

// The callback receives a plain pointer. The queue destroys the request soon after the callback
// returns, so the callback has to copy what it wants to keep.
void TRequest::DoResponse() {
  if (FResponseEvent) FResponseEvent(this);
}

// Copies the outcome of the reply into the request. Subclasses that want it call this first,
// before they read fields and run the callback.
void TRequest::ProcessResponse(const TResponseArgs& args) {
  FRespErrorCode = args.sErrorCode;
  FRespMessage = args.sMessage;
  FRespSplmMsg = args.sSplmMsg;
}

// The format has to take four values in this order: TR name, result, request and reply. For the
// two order types the TR name slot shows whatever FTRName holds, as the order class does not set
// it.
void TRequest::LogSend(const char* format, int result) {
  LogUntagged(platform::Format(format, FTRName, result, FReqJO.dump(), FRespJO.dump()));
}

// The answer tells the queue whether it is finished with sending, not whether the send worked.
// False means the control was overloaded and the request must stay at the head. True covers a send
// that was accepted as well as one that failed for good; the second kind is marked by
// AnswerRefusal and has to be told apart with IsSendRefused.
bool TRequest::ExecuteRequestData() {
  int result = 0;
  try {
    // A key that is absent ends up as empty text, so an order without an original order number,
    // for example, does not fail here. A value of a type that does not convert throws, which is
    // why these helpers are called inside the try block.
    const auto text = [this](const char* key) {
      return InputText(FReqJO.value(key, TJsonObject()));
    };
    const auto number = [this](const char* key) { return static_cast<int>(FReqJO.value(key, 0)); };
    switch (FReqType) {
      case TRequestType::Order:
        result = KH().SendOrder(FRQName, text("sn"), text("an"), number("ot"), text("ic"),
                                number("oq"), number("op"), text("hg"), text("oon"));
        LogSend("주문요청|현금|%s|결과=%d|요청=%s|응답=%s", result);
        break;
      case TRequestType::OrderCredit:
        result = KH().SendOrderCredit(FRQName, text("sn"), text("an"), number("ot"), text("ic"),
                                      number("oq"), number("op"), text("hg"), text("cg"),
                                      text("ld"), text("oon"));
        LogSend("주문요청|신용|%s|결과=%d|요청=%s|응답=%s", result);
        break;
      default:
        result = KH().CommRqData(FRQName, FTRName, 0, text("sn"));
        LogSend("요청|%s|결과=%d|요청=%s|응답=%s", result);
        break;
    }
  } catch (const std::exception& e) {
    // An exception counts as a final failure and answers true. With false the same request would
    // be tried again and would block the requests behind it for as long as it kept throwing.
    Log(platform::Format("ExecuteRequestData|%s|%s", FTRName, std::string(e.what())), "Exception");
    AnswerRefusal(kErrFailed, e.what());
    return true;
  }
  if (result == kErrQueryOverload || result == kErrOrderOverload) return false;
  if (result < 0) AnswerRefusal(result, TKHOpenApiLib::GetErrorText(result));
  return true;
}

// Only records the refusal. The callback is not run from here, because the request is still at the
// head of its waiting list; TrySendHead runs it after taking the request off.
void TRequest::AnswerRefusal(int code, const std::string& message) {
  FIsSendRefused = true;
  FRespErrorCode = std::to_string(code);
  FRespMessage = message;
}

// Integers are tested before numbers in general, since an integer is also a number and would
// otherwise be formatted with decimals. Null, boolean, array and object values give empty text.
std::string TRequest::InputText(const TJsonObject& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
  if (value.is_number()) return platform::FormatNumber(value.get<double>(), 2);
  return {};
}

void TRequest::Input(const std::string& id, const std::string& key) {
  KH().SetInputValue(id, InputText(FReqJO.value(key, TJsonObject())));
}

namespace {

// A null target means that the caller wants just the returned value. An empty new name stores the
// value under the control's own field name, and an existing entry of that name is overwritten.
void Store(TJsonObject* jo, const std::string& itemName, const std::string& newItemName,
           TJsonObject value) {
  if (jo) (*jo)[newItemName.empty() ? itemName : newItemName] = std::move(value);
}

}  // namespace

std::string TRequest::SetCommDataEx(TJsonObject* jo, const std::string& trCode,
                                    const std::string& recordName, int index,
                                    const std::string& itemName, const std::string& newItemName) {
  std::string value = KH().GetCommData(trCode, recordName, index, itemName);
  Store(jo, itemName, newItemName, value);
  return value;
}

int TRequest::SetCommDataExI(TJsonObject* jo, const std::string& trCode,
                             const std::string& recordName, int index, const std::string& itemName,
                             const std::string& newItemName) {
  const int value = KH().GetCommDataI(trCode, recordName, index, itemName);
  Store(jo, itemName, newItemName, value);
  return value;
}

// Amounts use this 64-bit form because they can exceed the int limit of 2,147,483,647; an account
// total of 3,000,000,000 would not fit the plain integer helper.
int64_t TRequest::SetCommDataExL(TJsonObject* jo, const std::string& trCode,
                                 const std::string& recordName, int index,
                                 const std::string& itemName, const std::string& newItemName) {
  const int64_t value = KH().GetCommDataL(trCode, recordName, index, itemName);
  Store(jo, itemName, newItemName, value);
  return value;
}

double TRequest::SetCommDataExF(TJsonObject* jo, const std::string& trCode,
                                const std::string& recordName, int index,
                                const std::string& itemName, const std::string& newItemName) {
  const double value = KH().GetCommDataF(trCode, recordName, index, itemName);
  Store(jo, itemName, newItemName, value);
  return value;
}

// The control writes percentages in two ways, and the decimal point tells them apart. "12.34" is
// taken as it is, while "1234" counts hundredths and also gives 12.34; "-150" gives -1.5. Text
// that is no number gives 0. The input must therefore not be stripped of its point beforehand.
double TRequest::PercentFromText(const std::string& text) {
  if (text.find('.') != std::string::npos) return platform::StrToFloatDef(text, 0);
  return static_cast<double>(platform::StrToInt64Def(text, 0)) / 100;
}

double TRequest::SetCommDataExP(TJsonObject* jo, const std::string& trCode,
                                const std::string& recordName, int index,
                                const std::string& itemName, const std::string& newItemName) {
  const double value = PercentFromText(KH().GetCommData(trCode, recordName, index, itemName));
  Store(jo, itemName, newItemName, value);
  return value;
}

void TRequest::ReadFields(TJsonObject& jo, const std::string& trCode, const std::string& recordName,
                          int index, const std::vector<TField>& fields) {
  for (const TField& field : fields) {
    switch (field.kind) {
      case 'I': SetCommDataExI(&jo, trCode, recordName, index, field.name); break;
      case 'L': SetCommDataExL(&jo, trCode, recordName, index, field.name); break;
      case 'F': SetCommDataExF(&jo, trCode, recordName, index, field.name); break;
      case 'P': SetCommDataExP(&jo, trCode, recordName, index, field.name); break;
      default: SetCommDataEx(&jo, trCode, recordName, index, field.name); break;
    }
  }
}

// Rows are appended to an array that is already under the key, so two calls with one key join
// their rows. The array is created before the loop, which leaves an empty array and not a missing
// key when the count is zero.
void TRequest::ReadRows(const std::string& key, const std::string& trCode,
                        const std::string& countRecord, const std::string& fieldRecord,
                        const std::vector<TField>& fields) {
  const int count = KH().GetRepeatCnt(trCode, countRecord);
  TJsonObject& rows = FRespJO[key];
  if (!rows.is_array()) rows = TJsonObject::array();
  for (int i = 0; i < count; ++i) {
    TJsonObject row = TJsonObject::object();
    ReadFields(row, trCode, fieldRecord, i, fields);
    rows.push_back(std::move(row));
  }
}

TRequestOrder::TRequestOrder(TRequestType type, std::string rqName, std::string scrNo,
                             TJsonObject inputs, TRequestEvent cb)
    : TRequest(type, scrNo, std::move(cb)) {
  // The base constructor has already drawn a name from the counter, and this one replaces it. The
  // inputs must be assigned before "rn" and "sn" are written, because the assignment replaces the
  // whole object and would wipe them out.
  FRQName = std::move(rqName);
  FReqJO = std::move(inputs);
  FReqJO["rn"] = FRQName;
  FReqJO["sn"] = FScrNo;
}

void TRequestOrder::ProcessResponse(const TResponseArgs& a) {
  TRequest::ProcessResponse(a);
  // The order number is read before the callback runs and is kept twice, as a member and as "on"
  // in the reply object.
  FOrderNo = SetCommDataExI(&FRespJO, a.sTrCode, a.sRecordName, 0, "주문번호", "on");
  DoResponse();
}

// The control sends the time as bare digits and may drop the leading zero. "90512" becomes
// "090512", then "09:05:12", and today's date is added. Text that cannot be parsed gives today at
// midnight, so a caller cannot tell a bad time from a real 00:00:00.
platform::TDateTime KHTimeToDateTime(const std::string& source) {
  std::string text = source;
  if (text.size() == 5) text = "0" + text;
  if (text.size() == 6)
    text = text.substr(0, 2) + ":" + text.substr(2, 2) + ":" + text.substr(4, 2);
  platform::TDateTime value = 0;
  if (!platform::TryStrToDateTime(text, value)) return platform::Date();
  return platform::Date() + platform::TimeOf(value);
}

// ----- the queue -----

TRequests& TRequests::Instance() { return platform::Singleton<TRequests>::Instance(); }

// Nothing thrown while the queue is torn down leaves this function, so a shutdown sequence that
// calls it can go on.
void TRequests::FreeInstanceEx() {
  try {
    platform::Singleton<TRequests>::Free();
  } catch (...) {
  }
}

// Names are what replies are matched by, so they must differ among the active requests. The
// counter is shared by the whole process and starts with "1".
std::string TRequests::NewRQName() {
  static std::atomic<int> counter{0};
  return std::to_string(++counter);
}

// The loop of the creating thread is remembered, and the timers and thread checks rely on it. The
// window exists to receive WM_PUMP, which lets Pump continue from the message loop and not from
// inside itself. The queue registers itself with the control wrapper last, when it is ready to
// take replies.
TRequests::TRequests() : FLoop(platform::MessageLoop::Current()) {
  FHandle = platform::AllocateHWnd(
      [this](platform::WindowMessage& message) {
        if (message.Msg == WM_PUMP) Pump();
      },
      "TKHRequests");
  Lib::TKHOpenApiLib::SetRequestQueue(this);
}

// The wrapper is detached first, so that no reply is routed to a queue that is being emptied. The
// flag then stops Pump, and the timer and window go before the lists. FActiveDic holds plain
// pointers into FActiveList and is therefore cleared before it.
TRequests::~TRequests() {
  Lib::TKHOpenApiLib::SetRequestQueue(nullptr);
  FIsDestroying = true;
  KillPumpTimer();
  if (FHandle) platform::DeallocateHWnd(FHandle);
  FWaitList.clear();
  FWaitCondSearchList.clear();
  FActiveDic.clear();
  FActiveList.clear();
}

// Screen numbers are reused after the wrap: the value after kScrNoWrap - 1 is 0, then 1 again.
std::string TRequests::NewScrNo() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  ++FScrNoSeq;
  if (FScrNoSeq >= kScrNoWrap) FScrNoSeq = 0;
  return std::to_string(FScrNoSeq);
}

// Condition searches wait in a list of their own, so they do not queue behind queries and orders.
// Pump is called at once, so an unpaced request can be sent before this returns. If the control
// refuses it outright, its callback also runs before this returns, and callers must not depend on
// state they set up afterwards.
TRequest* TRequests::Add(std::unique_ptr<TRequest> request) {
  TRequest* added = request.get();
  if (request->ReqType() == TRequestType::CondSearch) {
    FWaitCondSearchList.push_back(std::move(request));
  } else {
    FWaitList.push_back(std::move(request));
  }
  Pump();
  return added;
}

bool TRequests::IsPumpTimerArmed() const {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return FPumpTimer != 0 && FLoop && FLoop->IsTimerActive(FPumpTimer);
}

void TRequests::KillPumpTimer() {
  if (FPumpTimer != 0 && FLoop) FLoop->KillTimer(FPumpTimer);
  FPumpTimer = 0;
}

// At most one pump timer exists, as arming replaces the earlier one. The weak binding keeps a late
// tick from reaching a queue that is gone. The tick clears the id before pumping, because the
// timer has already fired and Pump may store a new id.
void TRequests::ArmPumpTimer(int waitMs) {
  KillPumpTimer();
  if (!FLoop) return;
  FPumpTimer = FLoop->StartTimer(
      std::chrono::milliseconds(waitMs),
      FWeak.Bind([this] {
        FPumpTimer = 0;
        Pump();
      }),
      platform::TimerKind::OneShot);
}

void TRequests::Pump() {
  if (FIsDestroying) return;
  // Both lists can lower this wait, and the shortest one wins: if one head has 120 ms left and the
  // other 40, the timer is set to 40.
  int waitMs = kPaceMs;
  bool sent = false;
  for (const bool isCondSearch : {true, false}) {
    TList& list = isCondSearch ? FWaitCondSearchList : FWaitList;
    if (TrySendHead(list, isCondSearch, waitMs) == TSendResult::Sent) sent = true;
    if (FIsDestroying) return;
  }
  if (FWaitList.empty() && FWaitCondSearchList.empty()) {
    KillPumpTimer();
    return;
  }
  // A head that left may have a follower that can go now; a waiting head goes when its time
  // comes, not by polling.
  if (sent) {
    platform::PostMessage(FHandle, WM_PUMP);
    return;
  }
  ArmPumpTimer(waitMs);
}

// Tries just the first request of a list, which keeps the order of arrival: a head that must wait
// also holds back requests of other types behind it. The result tells Pump whether to go on at
// once or to wait, and waitMs is only ever lowered here.
TRequests::TSendResult TRequests::TrySendHead(TList& list, bool isCondSearch, int& waitMs) {
  if (list.empty()) return TSendResult::Empty;
  TRequest* head = list.front().get();
  auto stamp = FLastTimeStampDic.find(head->ReqType());
  if (stamp != FLastTimeStampDic.end() && stamp->second != 0) {
    const int64_t elapsed = platform::MilliSecondsBetween(platform::Now(), stamp->second);
    // The pace is kept per request type, measured from the last completed send attempt. At kPaceMs
    // - 1 elapsed the head waits 1 ms more; at kPaceMs it may go. A type without a stamp goes at
    // once.
    if (elapsed <= kPaceMs - 1) {
      waitMs = std::min<int>(waitMs, static_cast<int>(kPaceMs - elapsed));
      return TSendResult::Paced;
    }
  }
  // The inputs are set on the control again for each attempt. They belong to the control and not
  // to the request, so another request may have set its own since an overloaded attempt.
  head->PrepareRequest();
  if (!head->ExecuteRequestData()) {
    waitMs = std::min(waitMs, kRetryMs);
    return TSendResult::Refused;
  }
  // The request leaves the list and its type is stamped before any callback can run. A callback
  // may add a request, which pumps this same list again; it must not find the old head there, and
  // a follow-up of the same type has to wait its pace.
  std::unique_ptr<TRequest> request = std::move(list.front());
  list.pop_front();
  FLastTimeStampDic[request->ReqType()] = platform::Now();
  // A condition search is not entered among the active requests. It ends with this return, and no
  // reply will be matched to it by name.
  if (isCondSearch) return TSendResult::Sent;
  if (request->IsSendRefused()) {
    // Answered now: no reply will come for a send the control refused.
    request->DoResponse();
    return TSendResult::Sent;
  }
  // From here on ProcessResponse can find the request. The dictionary keeps a plain pointer and
  // the list owns the object, so both entries have to be added and removed together.
  FActiveDic[request->ReqKey()] = request.get();
  FActiveList.push_back(std::move(request));
  return TSendResult::Sent;
}

// Takes the request out of both active containers before it handles the reply, and the local
// pointer owns it until the end. A callback can therefore add requests or clear the queue without
// destroying the request that is running. A name that is not active is ignored, which covers
// replies that arrive after ClearRequests and a second reply to the same request.
void TRequests::ProcessResponse(const std::string& sScrNo, const std::string& sRQName,
                                const std::string& sTrCode, const std::string& sRecordName,
                                const std::string& sPrevNext, int nDataLength,
                                const std::string& sErrorCode, const std::string& sMessage,
                                const std::string& sSplmMsg) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  auto found = FActiveDic.find(platform::Trim(sRQName));
  if (found == FActiveDic.end()) return;
  TRequest* target = found->second;
  FActiveDic.erase(found);
  std::unique_ptr<TRequest> request;
  for (auto it = FActiveList.begin(); it != FActiveList.end(); ++it) {
    if (it->get() != target) continue;
    request = std::move(*it);
    FActiveList.erase(it);
    break;
  }
  if (!request) return;
  request->ProcessResponse({sScrNo, sRQName, sTrCode, sRecordName, sPrevNext, nDataLength,
                            sErrorCode, sMessage, sSplmMsg});
}

// Drops waiting and active requests without running their callbacks, so a caller that waits for
// one has to reset its own state. Types with nothing waiting lose their stamp and may send at
// once.
void TRequests::ClearRequests() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  FCondSearchDic.clear();
  FLastTimeStampDic.clear();
  FActiveDic.clear();
  // The dropped waiting requests stamp their types, so the next of a type waits its pace.
  const platform::TDateTime now = platform::Now();
  for (const TList* list : {&FWaitList, &FWaitCondSearchList}) {
    // The stamps must be written before the waiting lists are cleared, since the types are read
    // from the requests in them.
    for (const auto& request : *list) FLastTimeStampDic[request->ReqType()] = now;
  }
  FWaitList.clear();
  FActiveList.clear();
  FWaitCondSearchList.clear();
  KillPumpTimer();
}

// ----- the request operations -----

TRequest* TRequests::RequestOPT10001(const std::string& itemCode, TRequestEvent cb) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return Add(std::make_unique<TRequestOPT10001>(NewScrNo(), itemCode, std::move(cb)));
}

TRequest* TRequests::RequestOPT10004(const std::string& itemCode, TRequestEvent cb) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return Add(std::make_unique<TRequestOPT10004>(NewScrNo(), itemCode, std::move(cb)));
}

TRequest* TRequests::RequesttOPT10074(const std::string& acctNo, platform::TDateTime beginDate,
                                      platform::TDateTime endDate, TRequestEvent cb) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return Add(
      std::make_unique<TRequestOPT10074>(NewScrNo(), acctNo, beginDate, endDate, std::move(cb)));
}

TRequest* TRequests::RequestOPT10075_Miche(const std::string& acctNo, TRequestEvent cb) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return Add(std::make_unique<TRequestOPT10075>(NewScrNo(), acctNo, std::move(cb)));
}

TRequest* TRequests::RequestOPW00001(const std::string& acctNo, TRequestEvent cb) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // The names must match the control's field names to the letter. The later lists contain both
  // d+2추정예수금 and D+2추정예수금, which are separate keys in the reply object because JSON keys are
  // case-sensitive.
  std::vector<TRequest::TField> fields = LongFields({"예수금",
                                                     "주식증거금현금",
                                                     "수익증권증거금현금",
                                                     "익일수익증권매도정산대금",
                                                     "해외주식원화대용설정금",
                                                     "신용보증금현금",
                                                     "신용담보금현금",
                                                     "추가담보금현금",
                                                     "기타증거금",
                                                     "미수확보금",
                                                     "공매도대금",
                                                     "신용설정평가금",
                                                     "수표입금액",
                                                     "기타수표입금액",
                                                     "신용담보재사용",
                                                     "코넥스기본예탁금",
                                                     "ELW예탁평가금",
                                                     "신용대주권리예정금액",
                                                     "생계형가입금액",
                                                     "생계형입금가능금액",
                                                     "대용금평가금액(합계)",
                                                     "잔고대용평가금액",
                                                     "위탁대용잔고평가금액",
                                                     "수익증권대용평가금액",
                                                     "위탁증거금대용",
                                                     "신용보증금대용",
                                                     "신용담보금대용",
                                                     "추가담보금대용",
                                                     "권리대용금",
                                                     "출금가능금액",
                                                     "랩출금가능금액",
                                                     "주문가능금액",
                                                     "수익증권매수가능금액",
                                                     "20%종목주문가능금액",
                                                     "30%종목주문가능금액",
                                                     "40%종목주문가능금액",
                                                     "100%종목주문가능금액",
                                                     "현금미수금",
                                                     "현금미수연체료",
                                                     "현금미수금합계",
                                                     "신용이자미납",
                                                     "신용이자미납연체료",
                                                     "신용이자미납합계",
                                                     "기타대여금",
                                                     "기타대여금연체료",
                                                     "기타대여금합계",
                                                     "미상환융자금",
                                                     "융자금합계",
                                                     "대주금합계"});
  fields.push_back({"신용담보비율", 'F'});
  for (const TRequest::TField& f :
       LongFields({"중도이용료", "최소주문가능금액", "대출총평가금액", "예탁담보대출잔고",
                   "매도담보대출잔고", "d+1추정예수금", "d+1매도매수정산금", "d+1매수정산금",
                   "d+1미수변제소요금", "d+1매도정산금", "d+1출금가능금액", "d+2추정예수금",
                   "D+2추정예수금", "d+2매도매수정산금", "d+2매수정산금", "d+2미수변제소요금",
                   "d+2매도정산금", "d+2출금가능금액"})) {
    fields.push_back(f);
  }
  fields.push_back({"출력건수", 'I'});
  return Add(std::make_unique<TRequestSingleFields>(
      "OPW00001", NewScrNo(), acctNo,
      std::vector<TRequestSingleFields::TInput>{{"계좌번호", nullptr},
                                                {"비밀번호입력매체구분", "00"}},
      true, false, std::move(fields), false, std::move(cb)));
}

TRequest* TRequests::RequestOPW00003(const std::string& acctNo, TRequestEvent cb) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return Add(std::make_unique<TRequestSingleFields>(
      "OPW00003", NewScrNo(), acctNo,
      std::vector<TRequestSingleFields::TInput>{
          {"계좌번호", nullptr}, {"비밀번호", nullptr}, {"상장폐지조회구분", "0"}},
      false, true, LongFields({"추정예탁자산"}), true, std::move(cb)));
}

TRequest* TRequests::RequestOPW00004(const std::string& acctNo, TRequestEvent cb) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return Add(std::make_unique<TRequestOPW00004>(NewScrNo(), acctNo, std::move(cb)));
}

TRequest* TRequests::RequestOPW00005(const std::string& acctNo, TRequestEvent cb) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // The ratios are pushed between the amount lists as floating-point fields. Marking them as
  // amounts would lose their decimals.
  std::vector<TRequest::TField> fields = LongFields(
      {"예수금", "예수금D+1", "예수금D+2", "출금가능금액", "미수확보금", "대용금", "권리대용금",
       "주문가능현금", "현금미수금", "신용이자미납금", "기타대여금", "미상환융자금", "증거금현금",
       "증거금대용", "주식매수총액", "평가금액합계", "총손익합계"});
  fields.push_back({"총손익률", 'F'});
  for (const TRequest::TField& f :
       LongFields({"총재매수가능금액", "20주문가능금액", "30주문가능금액", "40주문가능금액",
                   "50주문가능금액", "60주문가능금액", "100주문가능금액", "신용융자합계",
                   "신용융자대주합계"})) {
    fields.push_back(f);
  }
  fields.push_back({"신용담보비율", 'F'});
  fields.push_back({"예탁담보대출금액", 'L'});
  fields.push_back({"매도담보대출금액", 'L'});
  fields.push_back({"조회건수", 'I'});
  return Add(std::make_unique<TRequestSingleFields>(
      "OPW00005", NewScrNo(), acctNo,
      std::vector<TRequestSingleFields::TInput>{{"계좌번호", nullptr},
                                                {"비밀번호입력매체구분", "00"}},
      true, false, std::move(fields), false, std::move(cb)));
}

TRequest* TRequests::RequestOPW00007(const std::string& acctNo, TRequestEvent cb) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return Add(std::make_unique<TRequestOPW00007>(NewScrNo(), acctNo, std::move(cb)));
}

TRequest* TRequests::RequestOPW00017(const std::string& acctNo, TRequestEvent cb) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return Add(std::make_unique<TRequestSingleFields>(
      "OPW00017", NewScrNo(), acctNo,
      std::vector<TRequestSingleFields::TInput>{
          {"계좌번호", nullptr}, {"비밀번호", ""}, {"비밀번호입력매체구분", "00"}},
      false, false,
      LongFields({"D+2추정예수금",
                  "신용이자미납금",
                  "기타대여금",
                  "일반주식평가금액D+2",
                  "예탁담보대출금D+2",
                  "예탁담보주식평가금액D+2",
                  "신용융자금D+2",
                  "신용융자평가금D+2",
                  "신용대주담보금D+2",
                  "신용대주평가금D+2",
                  "입금금액",
                  "출금금액",
                  "입고금액",
                  "출고금액",
                  "매도금액",
                  "매수금액",
                  "수수료",
                  "세금",
                  "주식매입자금대출금",
                  "RP평가금액",
                  "채권평가금액",
                  "ELS평가금액",
                  "신용이자금액",
                  "매도대금담보대출이자금액",
                  "배당금액"}),
      false, std::move(cb)));
}

TRequest* TRequests::RequestOPW00018(const std::string& acctNo, const std::string& queryGubun,
                                     TRequestEvent cb) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return Add(std::make_unique<TRequestOPW00018>(NewScrNo(), acctNo, queryGubun, std::move(cb)));
}

TRequest* TRequests::RequestOrder(const std::string& sAccNo, int nOrderType,
                                  const std::string& sCode, int nQty, int nPrice,
                                  const std::string& sHogaGB, const std::string& sOrgOrderNo,
                                  TRequestEvent cb) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // The name is drawn here, so the order carries it both as its key and as "rn" in its inputs. The
  // base constructor draws one more that is then replaced: if this call gets "7", "8" is used up
  // and the next request is named "9".
  std::string rqName = NewRQName();
  std::string scrNo = NewScrNo();
  TJsonObject inputs = {{"an", sAccNo}, {"ot", nOrderType}, {"ic", sCode},       {"oq", nQty},
                        {"op", nPrice}, {"hg", sHogaGB},    {"oon", sOrgOrderNo}};
  return Add(std::make_unique<TRequestOrder>(TRequestType::Order, std::move(rqName),
                                             std::move(scrNo), std::move(inputs), std::move(cb)));
}

TRequest* TRequests::RequestOrderCredit(const std::string& sAccNo, int nOrderType,
                                        const std::string& sCode, int nQty, int nPrice,
                                        const std::string& sHogaGB, const std::string& sCreditGB,
                                        const std::string& sLoanDate,
                                        const std::string& sOrgOrderNo, TRequestEvent cb) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  std::string rqName = NewRQName();
  std::string scrNo = NewScrNo();
  // A credit order has the inputs of a cash order plus the credit kind "cg" and the loan date
  // "ld". These keys are the ones ExecuteRequestData reads, so both places have to change
  // together. As its type differs from that of a cash order, the two are paced independently,
  // although they share one waiting list.
  TJsonObject inputs = {{"an", sAccNo},    {"ot", nOrderType}, {"ic", sCode},
                        {"oq", nQty},      {"op", nPrice},     {"hg", sHogaGB},
                        {"cg", sCreditGB}, {"ld", sLoanDate},  {"oon", sOrgOrderNo}};
  return Add(std::make_unique<TRequestOrder>(TRequestType::OrderCredit, std::move(rqName),
                                             std::move(scrNo), std::move(inputs), std::move(cb)));
}

}  // namespace OpenApi::Libs::KH::Requests
