// The named request operations of the back end's queue: each builds its DSO request, queues it
// and runs a send pass.

#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/broker/quorel/requests.h"
#include "app/broker/quorel/requests_dso.h"
#include "platform/date_time.h"
#include "platform/thread_check.h"

namespace OpenApi::Libs::Quorel::Requests {

namespace {

// The stock of a today's-orders query: "ic" of the caller's JSON.
std::string ItemCodeOf(const TJsonObject* AReqJO) {
  // A null pointer, JSON that is not an object, a missing "ic" and an "ic" that is not a string
  // all give an empty text. {"ic":"005930"} gives "005930", but {"ic":5930} gives "".
  if (!AReqJO || !AReqJO->is_object()) return {};
  auto it = AReqJO->find("ic");
  return it != AReqJO->end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// This shows the pattern of the simple builders: the inputs go unchanged into a shared request,
// Request queues it and tries to send, and the caller gets the same object back. Events can run
// inside the call, at least that of an older equal query which this one replaces, so callers must
// be ready for that before they call.
TRequestPtr TRequests::Request202021(const std::string& AAccId, const std::string& AAccPwd,
                                     bool AIncludeFree, TRequestResponseEvent AResponseEvent) {
  // The queue's lists are used without a lock here, so each builder checks that it runs on the
  // queue's own thread.
  TAVU_DCHECK_THREAD(FThreadChecker);
  auto request = std::make_shared<DSO::TRequest202021>(AAccId, AAccPwd, AIncludeFree,
                                                        std::move(AResponseEvent));
  // Passes a copy of the shared pointer. The queue keeps the request alive while it is listed,
  // even if the caller ignores the returned pointer.
  Request(request);
  return request;
}

// The form for callers that describe the query in JSON: the stock text stays empty, the order
// number is 0, and the JSON goes along with the request.
TRequestPtr TRequests::Request201001(const std::string& AAccId, const std::string& AAccPwd,
                                     const TJsonObject* AReqJO,
                                     TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // The date is taken when the request is built, not when it is sent. A request that waits past
  // midnight was still built with the earlier day.
  auto request = std::make_shared<DSO::TRequest201001>(AAccId, AAccPwd, platform::Date(), 0, 0,
                                                        "", AReqJO, 0, std::move(AResponseEvent));
  Request(request);
  return request;
}

// The form for callers that know the stock and order number: both are passed directly and the JSON
// pointer is null. The date is again the day of the call.
TRequestPtr TRequests::Request201001(const std::string& AAccId, const std::string& AAccPwd,
                                     const std::string& AItemCode, int AOrderNo,
                                     TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  auto request = std::make_shared<DSO::TRequest201001>(AAccId, AAccPwd, platform::Date(), 0, 0,
                                                        AItemCode, nullptr, AOrderNo,
                                                        std::move(AResponseEvent));
  Request(request);
  return request;
}

// Takes no account password, unlike the account queries around it. The day comes from the caller
// and is not replaced by today.
TRequestPtr TRequests::Request201007(const std::string& AAccId, platform::TDateTime ADestDate,
                                     const std::string& AQryTp, const std::string& AStockCode,
                                     TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  auto request = std::make_shared<DSO::TRequest201007>(AAccId, ADestDate, AQryTp, AStockCode,
                                                        std::move(AResponseEvent));
  Request(request);
  return request;
}

// Both ends of the period are passed on as given. Their order is not checked here, so the caller
// has to supply the start before the end.
TRequestPtr TRequests::Request205020(const std::string& AAccId, const std::string& AAccPwd,
                                     platform::TDateTime AStartDate, platform::TDateTime AEndDate,
                                     TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  auto request = std::make_shared<DSO::TRequest205020>(AAccId, AAccPwd, AStartDate, AEndDate,
                                                        std::move(AResponseEvent));
  Request(request);
  return request;
}

// The account and its password are the only inputs, so the result can't be narrowed to a stock or
// day through this call.
TRequestPtr TRequests::Request210006(const std::string& AAccId, const std::string& AAccPwd,
                                     TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  auto request =
      std::make_shared<DSO::TRequest210006>(AAccId, AAccPwd, std::move(AResponseEvent));
  Request(request);
  return request;
}

// The full form, and the one place where this request is built and queued. The two shorter
// overloads fill in defaults and end up here, so a change to the construction is needed only once.
TRequestPtr TRequests::Request210016(const std::string& AAccId, const std::string& AAccPwd,
                                     uint8_t AOrderGubun, uint8_t ASearchGubun,
                                     const std::string& AStockCode, platform::TDateTime AQDate,
                                     int ATargetOrderNo, const TJsonObject* AReqJO,
                                     TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  auto request = std::make_shared<DSO::TRequest210016>(AAccId, AAccPwd, AOrderGubun,
                                                        ASearchGubun, AStockCode, AQDate,
                                                        ATargetOrderNo, AReqJO,
                                                        std::move(AResponseEvent));
  Request(request);
  return request;
}

// Sets both gubun values and the order number to 0 and takes the stock from "ic" of the JSON. A
// null AReqJO is allowed and leaves the stock empty.
TRequestPtr TRequests::Request210016(const std::string& AAccId, const std::string& AAccPwd,
                                     platform::TDateTime AQDate, const TJsonObject* AReqJO,
                                     TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // Only forwards: the full overload already queues the request, and a call of Request here would
  // queue it a second time. The JSON itself is passed on too, not just the stock found in it.
  return Request210016(AAccId, AAccPwd, 0, 0, ItemCodeOf(AReqJO), AQDate, 0, AReqJO,
                       std::move(AResponseEvent));
}

// Adds today's date and goes through the dated overload. With {"ic":"005930"} the full form
// receives 0, 0, "005930", today and order number 0.
TRequestPtr TRequests::Request210016(const std::string& AAccId, const std::string& AAccPwd,
                                     const TJsonObject* AReqJO,
                                     TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  return Request210016(AAccId, AAccPwd, platform::Date(), AReqJO, std::move(AResponseEvent));
}

// Two inputs are derived here and not given by the caller: the market byte from the stock code,
// and the text "01" for credit or "00" otherwise.
TRequestPtr TRequests::Request215001(const std::string& AAcnt_aid, const std::string& APasswd,
                                     bool AIsCredit, const std::string& AJong_code,
                                     TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // The market code is cut down to one byte for the request, so it has to lie between 0 and 255.
  const auto jang = static_cast<uint8_t>(DSO::MarketCode(AJong_code, 0));
  auto request = std::make_shared<DSO::TRequest215001>(AAcnt_aid, APasswd, AJong_code,
                                                        AIsCredit ? "01" : "00", jang, 0,
                                                        std::move(AResponseEvent));
  Request(request);
  return request;
}

// The two flags are texts in the library's own coding. They are passed on unchecked, so a wrong
// one shows up only in the reply or error.
TRequestPtr TRequests::Request300002(const std::string& AStockCode, const std::string& AOutFlag,
                                     const std::string& ATSFlag,
                                     TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  auto request = std::make_shared<DSO::TRequest300002>(AStockCode, AOutFlag, ATSFlag,
                                                        std::move(AResponseEvent));
  Request(request);
  return request;
}

// Whether this is the first call is for the caller to know; no earlier call is remembered here.
TRequestPtr TRequests::Request300008(const std::string& AStockCode, bool AIsFirstCall,
                                     TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  auto request =
      std::make_shared<DSO::TRequest300008>(AStockCode, AIsFirstCall, std::move(AResponseEvent));
  Request(request);
  return request;
}

// The codes travel as one text. It is neither split nor checked here, so the caller has to join
// them in the form the request expects.
TRequestPtr TRequests::Request309002(const std::string& AJongcodelist,
                                     TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  auto request =
      std::make_shared<DSO::TRequest309002>(AJongcodelist, std::move(AResponseEvent));
  Request(request);
  return request;
}

// AReadCount is passed on without a limit or a check for zero.
TRequestPtr TRequests::Request401001(const std::string& AStockCode, platform::TDateTime AEndDate,
                                     int AReadCount, TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  auto request = std::make_shared<DSO::TRequest401001>(AStockCode, AEndDate, AReadCount,
                                                        std::move(AResponseEvent));
  Request(request);
  return request;
}

// Picks the request class from the money type and, for credit, from the side. Cash orders use one
// class for every order type. A combination that fits no branch gives a null result, so callers
// must test the pointer before using it.
TRequestPtr TRequests::RequestOrder(const std::string& AAccId, const std::string& AAccPwd,
                                    const std::string& AStockCode, const std::string& AMemeGubun,
                                    Lib::Types::TOrderReqType AOrderReqType, int APrice, int AQty,
                                    OpenApi::Types::TMoneyType AMoneyType,
                                    const std::string& ALoanDateText,
                                    TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  using Lib::Types::TOrderReqType;
  using OpenApi::Types::TMoneyType;
  // Declared with the base pointer type because the branches create different classes. It stays
  // null until one of them matches.
  TRequestPtr request;
  if (AMoneyType == TMoneyType::mCash) {
    // The constructor takes the stock code before the account, the reverse of this method's
    // parameters. All are strings, so swapped arguments would still compile. The event is moved in
    // each branch, which is fine since only one branch runs.
    request = std::make_shared<DSO::TRequestOrder>(AStockCode, AAccId, AAccPwd, AMemeGubun,
                                                   AOrderReqType, APrice, AQty,
                                                   std::move(AResponseEvent));
  } else if (AMoneyType == TMoneyType::mCredit && AOrderReqType == TOrderReqType::ortMesu) {
    // A credit purchase has no loan to refer to yet, so ALoanDateText is not used here, just as
    // for cash.
    request = std::make_shared<DSO::TRequest101001>(AStockCode, AAccId, AAccPwd, AMemeGubun,
                                                    AOrderReqType, APrice, AQty,
                                                    std::move(AResponseEvent));
  } else if (AMoneyType == TMoneyType::mCredit && AOrderReqType == TOrderReqType::ortMedo) {
    // A credit sale is the one branch that passes the loan date, which names the loan being
    // repaid.
    request = std::make_shared<DSO::TRequest101002>(AStockCode, AAccId, AAccPwd, AMemeGubun,
                                                    AOrderReqType, APrice, AQty, ALoanDateText,
                                                    std::move(AResponseEvent));
  }
  // With no matching class nothing is queued and the response event is never raised; the null
  // result is the caller's only sign. Credit with an order type other than ortMesu or ortMedo ends
  // this way.
  if (request) Request(request);
  return request;
}

// AOrgOrderNo names the order to change, while price and quantity are the new values. All three
// are plain int, so their order in the call matters and the compiler won't catch a mix-up.
TRequestPtr TRequests::RequestModifyOrder(const std::string& AAccId, const std::string& AAccPwd,
                                          const std::string& AStockCode,
                                          const std::string& AMemeGubun, int AOrgOrderNo,
                                          int AOrderPrice, int AOrderQty,
                                          TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // Here too the stock code comes first in the constructor, ahead of the account and password.
  auto request = std::make_shared<DSO::TRequestModifyOrder>(AStockCode, AAccId, AAccPwd,
                                                             AMemeGubun, AOrgOrderNo, AOrderPrice,
                                                             AOrderQty, std::move(AResponseEvent));
  Request(request);
  return request;
}

// Identifies the order by its original number and stock. No quantity is taken, so a caller can't
// ask for a partial cancel through this method.
TRequestPtr TRequests::RequestCancelOrder(const std::string& AAccId, const std::string& AAccPwd,
                                          const std::string& AStockCode, int AOrgOrderNo,
                                          TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  auto request = std::make_shared<DSO::TRequestCancelOrder>(AStockCode, AAccId, AAccPwd,
                                                             AOrgOrderNo, std::move(AResponseEvent));
  Request(request);
  return request;
}

// Has the same parameters as Request300002 but builds a different request, so a mistaken call
// compiles without complaint.
TRequestPtr TRequests::Request300001(const std::string& AStockCode, const std::string& AOutFlag,
                                     const std::string& ATSFlag,
                                     TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  auto request = std::make_shared<DSO::TRequest300001>(AStockCode, AOutFlag, ATSFlag,
                                                        std::move(AResponseEvent));
  Request(request);
  return request;
}

// The date and the count are both passed on as given, with no default for either.
TRequestPtr TRequests::Request301004(const std::string& AStockCode, platform::TDateTime ADestDate,
                                     int AReadCount, TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  auto request = std::make_shared<DSO::TRequest301004>(AStockCode, ADestDate, AReadCount,
                                                        std::move(AResponseEvent));
  Request(request);
  return request;
}

// Has no parameters, so repeated calls tend to ask the same. If an equal one is still waiting, the
// newer call replaces it and the older caller's event gets kErrSuperseded.
TRequestPtr TRequests::Request306107(TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  auto request = std::make_shared<DSO::TRequest306107>(std::move(AResponseEvent));
  Request(request);
  return request;
}

// ASignalType is handed over as a plain number, with no check against the known types.
TRequestPtr TRequests::Request308005(int ASignalType, const std::string& AStockCode,
                                     TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  auto request = std::make_shared<DSO::TRequest308005>(ASignalType, AStockCode,
                                                        std::move(AResponseEvent));
  Request(request);
  return request;
}

// Queues one request for each of the two markets, so the caller's event is raised separately for
// each and has to cope with two answers. This is also why no single request is returned.
void TRequests::Request311003(TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  using Lib::Types::TStockMarketType;
  // The event is copied here and moved only into the second request. Moving it here would leave
  // the second one without a handler.
  Request(std::make_shared<DSO::TRequest311003>(TStockMarketType::smKospi, AResponseEvent));
  // Both requests are of one class, so it is their differing inputs that keep the second from
  // replacing the first while that still waits.
  Request(std::make_shared<DSO::TRequest311003>(TStockMarketType::smKosdaq,
                                                std::move(AResponseEvent)));
}

TRequestPtr TRequests::Request313001(const std::string& AStockCode,
                                     TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  auto request = std::make_shared<DSO::TRequest313001>(AStockCode, std::move(AResponseEvent));
  Request(request);
  return request;
}

// Covers one market per call, unlike Request311003, which asks for both.
TRequestPtr TRequests::Request325001(Lib::Types::TStockMarketType AStockMarketType,
                                     TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  auto request =
      std::make_shared<DSO::TRequest325001>(AStockMarketType, std::move(AResponseEvent));
  Request(request);
  return request;
}

// Takes the JSON by reference, so the caller must have an object; the null that some other
// builders accept is not possible here.
TRequestPtr TRequests::Request336200(int ATradeLogicIndex, int ASignalVolume,
                                     const TJsonObject& AReqJO,
                                     TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  auto request = std::make_shared<DSO::TRequest336200>(ATradeLogicIndex, ASignalVolume, AReqJO,
                                                        std::move(AResponseEvent));
  Request(request);
  return request;
}

// The parameters match those of Request336200 exactly. Only the request class differs, so the name
// alone decides which query is sent.
TRequestPtr TRequests::Request336203(int ATradeLogicIndex, int ASignalVolume,
                                     const TJsonObject& AReqJO,
                                     TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  auto request = std::make_shared<DSO::TRequest336203>(ATradeLogicIndex, ASignalVolume, AReqJO,
                                                        std::move(AResponseEvent));
  Request(request);
  return request;
}

// Like Request306107, it takes nothing but the event.
TRequestPtr TRequests::Request701001(TRequestResponseEvent AResponseEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  auto request = std::make_shared<DSO::TRequest701001>(std::move(AResponseEvent));
  Request(request);
  return request;
}

}  // namespace OpenApi::Libs::Quorel::Requests
