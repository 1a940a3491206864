/*
 * Drives broker requests through two lists, waiting and active, and supplies the reply, error and
 * logging base that the concrete requests build on. A queued request goes into the waiting list
 * and a send pass follows at once; FQueue also calls back for later passes and for the lateness
 * sweep. A successful send moves the request to the active list, where the session's reply or
 * error finds it by request id. Failure paths inside the queue go through Fail, which relies on
 * the notified flag to keep a callback from running twice. The request's done, stale and error
 * flags must be set before it leaves the active list, because the removal hook reads them.
 */
#include "app/hts/requests.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/broker/quorel/engine/quorel_api.h"
#include "app/foundation/data/day_candles.h"
#include "app/foundation/data/stock_item.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "app/hts/accounts.h"
#include "app/hts/dso_id_man.h"
#include "app/hts/quorel_lib.h"
#include "app/hts/stocks.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "platform/thread_check.h"
#include "platform/timer.h"

namespace Hts::Quorel::Requests {

using Lib::QuorelLib;
using Quorel::QuorelApi;

namespace {

constexpr std::string_view kTagDsoError = "DSO_ERROR";
constexpr std::string_view kTagException = "Exception";

std::string StockNameOf(const std::string& code) { return Stocks::Stocks().StockName(code); }

std::string DescOf(const std::string& dsoId) { return DSOIdMan::DSOIdMan().Desc(dsoId); }

std::string ExceptionText(std::exception_ptr error) { return platform::DescribeException(error); }

}  // namespace

// ---- TRequest -------------------------------------------------------------------------------

TRequest::TRequest() : TRequestBase(Requests().NewSeq()) {}

TRequest::~TRequest() = default;

OpenApi::Libs::Quorel::Engine::TFieldReader& TRequest::ReplyFields() const { return QuorelLib(); }

std::string TRequest::ReqJOText() const {
  // Every password field, at any depth.
  return Redacted(*FReqJO).dump();
}

void TRequest::LogJO(const TJsonObject* AJO, std::string_view ATag, bool ACompact) const {
  if (!AJO) return;
  // Redaction produces a separate document, so the one passed in keeps its real password fields
  // for sending.
  const TJsonObject shown = Redacted(*AJO);
  MyDebug().DebugOutput(
      "DSO|%s(%s)|ReqId=%d|ReqType=%d|StockCode=%s|StockName=%s|JSON=%s",
      {FDSOId, DescOf(FDSOId), FReqId, static_cast<int>(FReqType), FStockCode,
       StockNameOf(FStockCode), ACompact ? shown.dump() : shown.dump(2)},
      false, true, ATag);
}

void TRequest::LogClassJO(const TJsonObject* AJO) const {
  if (!AJO) return;
  const TJsonObject shown = Redacted(*AJO);
  MyDebug().DebugOutput("[%s]================> %s", {ClassName(), shown.dump(2)}, true);
}

// Gives a whole date in both branches, since the time part is cut off at the end. A text holding
// "현" takes the latest of several known dates of the stock, starting from 0, so a stock with no
// item yields 0. Other text is parsed as a date.
platform::TDateTime TRequest::GetSPDate(const std::string& AText,
                                        const std::string& AStockCode) const {
  platform::TDateTime result = 0;
  if (AText.find("현") != std::string::npos) {
    StockItems().IterateItem(AStockCode, [&](const TStockItemPtr& item) {
      const platform::TDateTime lastValid = SafeDateOf(item->LastValidCandleDate());
      for (const platform::TDateTime date :
           {SafeDateOf(StockItems().LastCheTimeStamp()), SafeDateOf(item->SPData().T),
            SafeDateOf(item->Candle().T), lastValid,
            SafeDateOf(DayCandlesCore().GetLastDayCandleDate(FStockCode)), lastValid}) {
        result = std::max(result, date);
      }
    });
  } else {
    std::string text = AText;
    // Slashes become dashes before parsing: "2024/05/07" is read as "2024-05-07". Text that
    // doesn't parse gives 0 rather than a partial value.
    std::replace(text.begin(), text.end(), '/', '-');
    if (!platform::TryStrToDateTime(platform::Trim(text), result)) result = 0;
  }
  return platform::DateOf(result);
}

void TRequest::NotifyResponse() {
  if (FIsNotified) return;
  // Set before the callback runs, so a callback that throws or leads back here cannot cause a
  // second call.
  FIsNotified = true;
  if (FOnRequestResponse) FOnRequestResponse(this);
}

void TRequest::NotifyResponseBegin() {
  if (FOnRequestResponseBegin) FOnRequestResponseBegin(this);
}

// The error fields are filled before the notification, so the callback can read the code and text
// from the request. An override that skips this base version must notify by itself, or the caller
// never hears of the failure.
void TRequest::ProcessError(int AErrorCode, const std::string& AMsg) {
  FIsError = true;
  FErrorCode = AErrorCode;
  FErrorText = AMsg;
  MyDebug().DebugOutput(
      "[%s.ProcessError] DSO=%s(%s)|종목코드=%s|종목명=%s|ReqId=%d|메시지= %s|요청=%s",
      {ClassName(), FDSOId, DescOf(FDSOId), FStockCode, StockNameOf(FStockCode), FReqId, AMsg,
       ReqJOText()},
      false, true, "DSO");
  NotifyResponse();
}

// ---- TRequestList ---------------------------------------------------------------------------

TRequestList::~TRequestList() { ClearEx(); }

// Only removal from the active list matters here; a request leaving the waiting list has no reply
// data to release.
void TRequestList::Notified(const TRequestPtr& ARequest, TListNotification AAction) {
  if (AAction == TListNotification::lnAdded) return;
  if (ListType() != TRequestListType::rltActive) return;
  // A request that waits for a further page keeps the library's data. Through the binding, which
  // outlives the queue, so that the queue's end never creates a session again.
  if (ARequest->FIsReqDone || ARequest->FIsStale || ARequest->FIsError) {
    QuorelApi().ReleaseData(ARequest->FReqId);
  }
}

void TRequestList::NotifyRemoved(TRequestPtr ARequest) {
  const char* where = ListType() == TRequestListType::rltActive ? "Active" : "Wating";
  try {
    DoListNotify(ARequest, TListNotification::lnRemoved);
    ARequest.reset();
  } catch (...) {
    MyDebug().DebugOutput("TRequestList.DoListNotify|%s|Exception=%s",
                          {where, ExceptionText(std::current_exception())}, false, true,
                          kTagException);
  }
}

// ---- TRequests ------------------------------------------------------------------------------

TRequests& Requests() { return platform::Singleton<TRequests>::Instance(); }

TRequests::TRequests()
    : FQueue({"THtsRequests", WMU_PROCESS_REQUESTS, kRequestIntervalMs, kStaleCheckIntervalMs},
             [this] { CheckProcessRequests(); }, [this] { CheckProcessStaleRequests(); }) {
  // From here on the session can deliver replies and errors to this object, so the destructor has
  // to take the registration back.
  Lib::TQuorelLib::SetRequestQueue(this);
  Stocks::SetDailyPricesRequest([](const std::string& AStockCode, int ADays) {
    Requests().Request301004(AStockCode, platform::Date(), ADays, nullptr);
  });
}

// Both outside hooks are cleared first, so neither the stock code nor the session can call into a
// queue that is being torn down. The queue core is stopped next, before the lists its passes work
// on are emptied.
TRequests::~TRequests() {
  Stocks::SetDailyPricesRequest(nullptr);
  Lib::TQuorelLib::SetRequestQueue(nullptr);
  FQueue.Stop();
  FWaitingList.ClearEx();
  FActiveList.ClearEx();
}

bool TRequests::IsServiceHours() {
  const platform::TDateTime time = platform::TimeOf(platform::Now());
  return time >= platform::EncodeTime(7, 15, 0, 0) && time <= platform::EncodeTime(23, 59, 59, 999);
}

// True from 09:00 to midnight: at 08:59 the hour is 8 and the test fails. Unlike the index variant
// below, it has no upper limit.
bool TRequests::CanRequestSPTR() { return platform::HourOf(platform::Now()) > 8; }

bool TRequests::CanRequestJisuSPTR() {
  const int hour = platform::HourOf(platform::Now());
  // Whole hours are compared, so 21:59 still passes and 22:00 does not.
  return hour >= 9 && hour <= 21;
}

bool TRequests::IsGateOpen(TRequestGate AGate) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  switch (AGate) {
    case TRequestGate::rgNone: return true;
    case TRequestGate::rgAccount: return Accounts::MyAccounts().AccPwdChecked();
    case TRequestGate::rgServiceHours: return IsServiceHours();
  }
  // Reached only by a value outside the enumeration, which counts as a closed gate.
  return false;
}

void TRequests::Request(TRequestPtr ARequest) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!ARequest) return;
  // New requests enter at the front, which leaves the oldest at the back; the lateness sweep
  // therefore walks the list in reverse.
  FWaitingList.Insert(0, ARequest);
  FQueue.PostSendPass();
  CheckProcessRequests();
}

bool TRequests::Request(TRequestPtr ARequest, TRequestGate AGate) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!ARequest || !IsGateOpen(AGate)) return false;
  Request(std::move(ARequest));
  return true;
}

void TRequests::CheckProcessRequests() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  FQueue.SendWaiting(FWaitingList,
                     [this](const TRequestPtr& request) { return SendWaitingRequest(request); });
}

void TRequests::Fail(const TRequestPtr& ARequest, int AErrorCode, const std::string& AMsg) {
  // Set even when the callback has already run, because removal from the active list releases the
  // library's data on this flag.
  ARequest->FIsError = true;
  if (ARequest->IsNotified()) return;
  platform::RunGuarded("TRequests.Fail", [&] { ARequest->ProcessError(AErrorCode, AMsg); });
}

// Returns true only when the request was sent and is now active. False covers three cases: not
// logged in or refused for the request count, where it stays waiting, and dropped, where it has
// already been completed with an error.
bool TRequests::SendWaitingRequest(const TRequestPtr& ARequest) {
  if (!QuorelLib().IsLoggedin()) return false;
  // Runs again on every retry, so a descendant must be able to write its inputs repeatedly without
  // piling them up.
  ARequest->PrepareRequest();
  Lib::TSendErrType errorType = Lib::TSendErrType::setUnknown;
  if (QuorelLib().SendRequest(ARequest.get(), ARequest->AutoReleseData(), ARequest->NextReqId(),
                              errorType)) {
    FWaitingList.Remove(ARequest.get());
    FActiveList.Add(ARequest);
    return true;
  }
  const auto log = [&](std::string_view head) {
    MyDebug().DebugOutput(
        platform::Format("%s|ReqType=%d|DSOId=%s|StockCode=%s|StockName=%s|ReqId=%d|Seq=%d", head,
                         static_cast<int>(ARequest->ReqType()), ARequest->DSOId(),
                         ARequest->StockCode(), StockNameOf(ARequest->StockCode()),
                         ARequest->ReqId(), ARequest->Seq()),
        false, true, kTagDsoError);
  };
  if (errorType == Lib::TSendErrType::setLimit) {
    // The count goes up before the comparison: refusals 1 to 9 leave the request waiting for a
    // later pass, and the tenth drops it.
    if (ARequest->IncLimitErrorCount() < kLimitErrorsToDrop) return false;
    FWaitingList.Remove(ARequest.get());
    log("전송 실패|요청 카운트 오류");
    Fail(ARequest, kErrRequestCount, kErrRequestCountText);
    return false;
  }
  // Removed before Fail, because the callback may queue a follow-up, which starts a send pass at
  // once and must not meet this request again.
  FWaitingList.Remove(ARequest.get());
  log("전송 실패");
  Fail(ARequest, kErrSendFailed, kErrSendFailedText);
  return false;
}

void TRequests::ProcessResponse(int AReqId) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // The local pointer keeps the request alive even if its own callback removes it from the queue.
  // An unknown id is ignored, as when a reply arrives for a request already dropped as late.
  const TRequestPtr request = FActiveList.Find(AReqId);
  if (!request) return;
  try {
    request->ProcessResponse();
  } catch (...) {
    MyDebug().DebugOutput("ProcessResponse|DSOId=%s|ReqJO=%s|Exception=%s",
                          {request->DSOId(), request->ReqJOText(),
                           ExceptionText(std::current_exception())},
                          false, true, kTagException);
    // Its caller still hears of the end, unless it already did.
    Fail(request, kErrResponse, kErrResponseText);
  }
  // The request leaves the list after each reply, also when a further page is to follow. In that
  // case FIsReqDone is still false, so the library's data is kept for the next page.
  RemoveFromActiveList(request.get());
}

void TRequests::ProcessError(int AReqId, int AErrorType, const std::string& AMsg) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  const TRequestPtr request = FActiveList.Find(AReqId);
  if (!request) return;
  try {
    request->ProcessError(AErrorType, AMsg);
  } catch (...) {
    MyDebug().DebugOutput("ProcessError|Exception=%s", {ExceptionText(std::current_exception())},
                          false, true, kTagException);
  }
  // An override may throw before the error flag is set; marking the request done makes the removal
  // release the library's data all the same.
  request->SetIsReqDone(true);
  RemoveFromActiveList(request.get());
}

// Ends requests that have stayed too long in either list, active ones first, then logs them
// together. The list sizes are taken before anything is dropped, and a size of 20 or more in
// either list is logged on its own.
void TRequests::CheckProcessStaleRequests() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  const int waitingCount = FWaitingList.Count();
  const int activeCount = FActiveList.Count();
  if (waitingCount >= kReportListSize || activeCount >= kReportListSize) {
    MyDebug().DebugOutput("WaitList=%d|ActiveList=%d", {waitingCount, activeCount}, false, true,
                          "지연TR");
  }
  const platform::TDateTime now = platform::Now();
  TJsonArray report = TJsonArray::array();
  const auto drop = [&](TRequestList& list, const TRequestPtr& request, std::string_view tag) {
    TJsonObject jo = {{"seq", request->Seq()},
                      {"reqid", request->ReqId()},
                      {"reqtype", static_cast<int>(request->ReqType())},
                      {"dsoid", request->DSOId()},
                      {"dsoid_desc", DescOf(request->DSOId())},
                      {"stockcode", request->StockCode()},
                      {"stockname", StockNameOf(request->StockCode())}};
    // Set before Fail so that the callback can tell lateness from other errors through IsStale.
    request->SetIsStale(true);
    // A late request ends once, with or without having been sent.
    Fail(request, kErrStale, kErrStaleText);
    MyDebug().DebugOutput(
        platform::Format("지연삭제|DSOId=%s|DSODesc=%s|StockCode=%s|StockName=%s|%s",
                         request->DSOId(), jo["dsoid_desc"].get<std::string>(),
                         request->StockCode(), jo["stockname"].get<std::string>(), jo.dump()),
        false, true, tag);
    report.push_back(std::move(jo));
    list.Remove(request.get());
  };
  // Gathers the late requests into a separate vector before any is dropped, since the callbacks
  // run by Fail may queue or remove requests and so change the list being walked.
  const auto lateOnes = [&](const TRequestList& list, bool active) {
    std::vector<TRequestPtr> late;
    for (auto it = list.Items().rbegin(); it != list.Items().rend(); ++it) {
      const platform::TDateTime since = active ? (*it)->ActiveTimeStamp() : (*it)->WaitTimeStamp();
      // The limit is 20 * 1000 = 20000 ms and is inclusive: a request aged 19999 ms stays, one
      // aged 20000 ms is late.
      if (platform::MilliSecondsBetween(now, since) >= kStaleAfterSec * 1000) late.push_back(*it);
    }
    return late;
  };
  for (const TRequestPtr& request : lateOnes(FActiveList, true)) {
    // An earlier callback in this loop may have removed this request already, so its membership is
    // checked again.
    if (FActiveList.Contains(request.get())) drop(FActiveList, request, "지연TR_Active");
  }
  for (const TRequestPtr& request : lateOnes(FWaitingList, false)) {
    if (FWaitingList.Contains(request.get())) drop(FWaitingList, request, "지연TR_Wait");
  }
  if (report.empty()) return;
  // Count covers both lists, while Total is the active count from before the sweep. With 5 active,
  // 3 of them late, and 1 late waiting request, the line shows Count=4 and Total=5.
  MyDebug().DebugOutput("응답이 지연된 요청|Count=%d|Total=%d|%s",
                        {static_cast<int>(report.size()), activeCount, report.dump()}, false, true,
                        "지연TR");
}

// Takes the request out without going through Fail, so no error is recorded and its callback is
// not called from here.
void TRequests::RemoveRequest(TRequest* ARequest) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  FWaitingList.Remove(ARequest);
  FActiveList.Remove(ARequest);
}

std::string TRequests::FirstActiveDSOId() const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  return FActiveList.Items().empty() ? std::string() : FActiveList.Items().front()->DSOId();
}

int64_t TRequests::FirstActiveSeconds() const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // Zero also comes back for a request sent less than a second ago, so use ActiveCount to tell
  // whether the list is empty.
  if (FActiveList.Items().empty()) return 0;
  return platform::SecondsBetween(platform::Now(), FActiveList.Items().front()->ActiveTimeStamp());
}

}  // namespace Hts::Quorel::Requests
