/*
 * Queues requests to the broker library and takes each one from waiting through sending to its
 * reply or error. AddRequest puts a request into the waiting list, a send pass moves what the
 * library accepts into the active list, and answers are matched there by request id. Refused,
 * replaced, stale and disconnected requests end in TRequest::ProcessError, which raises the
 * caller's event. Shared pointers keep a request alive while it is listed or handled, and the
 * lists belong to one thread. Replaced, stale and disconnected requests leave the lists before
 * their events run, because a handler may queue new work.
 */
#include "app/broker/quorel/requests.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/broker/quorel/dso_id_man.h"
#include "app/broker/quorel/quorel_lib.h"
#include "app/foundation/my_log.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "platform/thread_check.h"

namespace OpenApi::Libs::Quorel::Requests {

using Dll::Api::QuorelApi;
using Lib::QuorelLib;

namespace {

constexpr std::string_view kTagDsoFail = "쿠오렐_DSO_FAIL";
constexpr std::string_view kTagStale = "쿠오렐_지연";
constexpr std::string_view kMarketClosedText = "정규매매장이 종료되었습니다";

// Decides which requests AddRequest must not replace. A new kind of order needs its id here, or a
// waiting order could be dropped in favour of an equal later one.
bool IsOrderDsoId(std::string_view dsoId) {
  return dsoId == "100001" || dsoId == "100002" || dsoId == "100003" || dsoId == "100004" ||
         dsoId == "101001" || dsoId == "101002";
}

}  // namespace

// ---- TRequest -------------------------------------------------------------------------------

TRequest::TRequest() : TRequestBase(Requests().NewSeq()) {}

TRequest::~TRequest() = default;

Engine::TFieldReader& TRequest::ReplyFields() const { return QuorelLib(); }

bool TRequest::IsOrder() const { return IsOrderDsoId(FDSOId); }

// Gives the log a dump with the caller's JSON under "jo" and the captured inputs under "in",
// grouped by block and row. Secret values are masked in both parts.
std::string TRequest::InputsText() const {
  TJsonObject inputs = TJsonObject::object();
  for (const TRequestInput& input : FInputs) {
    TJsonObject& block = inputs[input.Block];
    // The first input of a block finds a null entry, which becomes an array. It is then padded
    // with empty objects up to the row, so row 2 in a new block gives three objects.
    if (!block.is_array()) block = TJsonObject::array();
    while (static_cast<int>(block.size()) <= input.Row) block.push_back(TJsonObject::object());
    block[input.Row][input.Field] = IsSecretField(input.Field) ? kRedacted : input.Value;
  }
  TJsonObject dump = TJsonObject::object();
  dump["jo"] = Redacted(*FReqJO);
  dump["in"] = std::move(inputs);
  return dump.dump();
}

// Reads the number after the last colon: "a:1: 22" gives 22. No colon, or no number after it,
// gives 0, so 0 means that no order number was found.
int TRequest::GetOrderNoFromRespMsg(const std::string& AMsg) {
  const size_t colon = AMsg.rfind(':');
  if (colon == std::string::npos) return 0;
  return platform::StrToIntDef(platform::Trim(AMsg.substr(colon + 1)), 0);
}

void TRequest::LogReply(const TJsonObject* AJO, bool AShowDebug, bool ALogToFile,
                        const std::string& ALogTag) const {
  if (!AJO) return;
  MyDebug().DebugOutput(
      platform::Format("[%s]================> %s", ClassName(), Redacted(*AJO).dump()),
      AShowDebug, ALogToFile, ALogTag);
}

void TRequest::DoResponse() {
  if (FOnRequestResponse) FOnRequestResponse(this);
}

// The error fields are set before the event is raised, so the handler can read them from the
// request. Local errors and those of the library both come through here.
void TRequest::ProcessError(int AErrorCode, const std::string& AMsg) {
  FIsError = true;
  FErrorCode = AErrorCode;
  FErrorMsg = AMsg;
  MyDebug().DebugOutput(
      platform::Format("[%s.ProcessError] DSO=%s(%s)|종목코드=%s|종목명=%s|ReqId=%d|메시지= %s|요청=%s",
                       ClassName(), FDSOId, DSOIdMan::DSOIdMan().Desc(FDSOId), FStockCode, "",
                       FReqId, AMsg, InputsText()),
      false);
  DoResponse();
}

// ---- TRequestList ---------------------------------------------------------------------------

TRequestList::~TRequestList() { ClearEx(); }

// Keeps a second list per request type in step with the main list. The type must not change while
// a request is listed, or the removal would search the wrong list.
void TRequestList::Notified(const TRequestPtr& ARequest, TListNotification AAction) {
  std::vector<TRequestPtr>& kindList = FListArray[static_cast<size_t>(ARequest->ReqType())];
  if (AAction == TListNotification::lnAdded) {
    kindList.push_back(ARequest);
    return;
  }
  std::erase(kindList, ARequest);
}

void TRequestList::Cleared() {
  for (auto& list : FListArray) list.clear();
}

// Returns the pointer so that the request outlives its removal; null means it was not in the list.
TRequestPtr TRequestList::Extract(TRequest* ARequest) {
  TRequestPtr request = TakeOut(ARequest);
  if (request) DoListNotify(request, TListNotification::lnExtracted);
  return request;
}

// This is the live list, not a copy: adding or removing a request of this type while looping over
// it invalidates the iterators.
const std::vector<TRequestPtr>& TRequestList::ReqList(TReqType AReqType) const {
  return FListArray[static_cast<size_t>(AReqType)];
}

// ---- TRequests ------------------------------------------------------------------------------

TRequests& Requests() { return platform::Singleton<TRequests>::Instance(); }

TRequests::TRequests()
    : FQueue({"TRequests", kCheckRequestsMessage, kRequestIntervalMs, kStaleCheckIntervalMs},
             [this] { CheckProcessRequests(); }, [this] { CheckProcessStaleRequests(); }) {
  Lib::TQuorelLib::SetRequestQueue(this);
}

TRequests::~TRequests() {
  // Unregisters first so that the session can't call a queue being torn down, then stops the
  // passes, and only then empties the lists they work on.
  Lib::TQuorelLib::SetRequestQueue(nullptr);
  FQueue.Stop();
  Clear();
}

// Runs PrepareRequest once with recording on, so that AddRequest can compare queries by their real
// inputs. The library holds a pointer to the local vector, so recording has to be switched off
// before the vector is moved or goes away.
void TRequests::CaptureInputs(TRequest& ARequest) {
  std::vector<TRequestInput> inputs;
  QuorelApi().SetInputCapture(&inputs);
  platform::RunGuarded("TRequests.CaptureInputs", [&] { ARequest.PrepareRequest(); });
  QuorelApi().SetInputCapture(nullptr);
  ARequest.FInputs = std::move(inputs);
}

void TRequests::AddRequest(TRequestPtr ARequest) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!ARequest) return;
  CaptureInputs(*ARequest);
  // Orders are never dropped; a waiting query gives way only to a newer one that asks the same.
  std::vector<TRequestPtr> superseded;
  // Matches are only collected here. Removing one inside the loop would invalidate the reference
  // to the list entry.
  for (int i = FWaitingList.Count() - 1; i >= 0; --i) {
    const TRequestPtr& waiting = FWaitingList.Items(i);
    if (waiting->IsOrder() || waiting->DSOId() != ARequest->DSOId()) continue;
    // The caller's JSON has to match as well as the inputs; queries that differ in either both
    // stay in the queue.
    if (waiting->FInputs != ARequest->FInputs || waiting->JO() != ARequest->JO()) continue;
    superseded.push_back(waiting);
  }
  for (const TRequestPtr& request : superseded) FWaitingList.Remove(request.get());
  // The newest request goes to the front, so the oldest waiting one is at the end.
  FWaitingList.Insert(0, ARequest);
  FQueue.PostSendPass();
  // Events come last, when the new request is already listed, since a handler may call back into
  // the queue.
  for (const TRequestPtr& request : superseded) {
    request->ProcessError(kErrSuperseded, kErrSupersededText);
  }
}

void TRequests::Request(TRequestPtr ARequest) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  AddRequest(ARequest);
  CheckProcessRequests();
}

void TRequests::CheckProcessRequests() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  FQueue.SendWaiting(FWaitingList, [this](const TRequestPtr& request) {
    return CanSendRequest(request->ReqType()) && SendWaitingRequest(request);
  });
}

// True means sent. False covers two cases: the request stays in the waiting list for a later pass
// (no login, or the count limit), or it was refused and has ended with an error.
bool TRequests::SendWaitingRequest(const TRequestPtr& ARequest) {
  if (!QuorelLib().IsLoggedin()) return false;
  ARequest->PrepareRequest();
  Lib::TSendErrType errorType = Lib::TSendErrType::setUnknown;
  if (QuorelLib().SendRequest(ARequest.get(), ARequest->NextReqId(), errorType)) {
    FWaitingList.Remove(ARequest.get());
    FActiveList.Add(ARequest);
    return true;
  }
  if (errorType == Lib::TSendErrType::setLimit) return false;
  // Fetched before the event is raised, because a handler may use the library again and change the
  // last error.
  const std::string reason = QuorelLib().LastErrMsg();
  FWaitingList.Remove(ARequest.get());
  MyDebug().DebugOutput(
      platform::Format("전송 실패|ReqType=%d|DSOId=%s|StockCode=%s|StockName=%s|ReqId=%d|Seq=%d",
                       static_cast<int>(ARequest->ReqType()), ARequest->DSOId(),
                       ARequest->StockCode(), "", ARequest->ReqId(), ARequest->Seq()),
      false, true, kTagDsoFail);
  const std::string text = reason.empty()
                               ? std::string(kErrSendFailedText)
                               : platform::Format("%s: %s", kErrSendFailedText, reason);
  ARequest->ProcessError(kErrSendFailed, text);
  return false;
}

void TRequests::ProcessResponse(int AReqId) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  const TRequestPtr request = FActiveList.FindPtr(AReqId);
  // An id that is no longer active, such as that of a request already dropped as stale, is
  // ignored.
  if (!request) return;
  // A reader that throws still leaves the queue and the library's data is still released.
  platform::RunGuarded("TRequests.ProcessResponse", [&] { request->ProcessResponse(); });
  // The reply's fields can be read only until this call, so it has to follow the request's own
  // processing.
  QuorelApi().ReleaseData(request->ReqId());
  RemoveFromActiveList(request.get());
}

void TRequests::ProcessError(int AReqId, int AErrorType, const std::string& AMsg) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  const TRequestPtr request = FActiveList.FindPtr(AReqId);
  if (!request) return;
  // The library reports the end of the session as an error text. The phase is updated first, so
  // the caller's handler already sees the market as closed.
  if (AMsg.find(kMarketClosedText) != std::string::npos) {
    QuorelLib().SetMarketStatus(Lib::TMarketStatus::msClosed);
  }
  request->ProcessError(AErrorType, AMsg);
  RemoveFromActiveList(request.get());
}

void TRequests::CheckProcessStaleRequests() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  const platform::TDateTime now = platform::Now();
  const int total = FActiveList.Count();
  std::vector<TRequestPtr> stale;
  TJsonArray staleJA = TJsonArray::array();
  for (int i = FActiveList.Count() - 1; i >= 0; --i) {
    const TRequestPtr& request = FActiveList.Items(i);
    // A request whose age equals the interval exactly already counts as stale.
    if (platform::MilliSecondsBetween(now, request->ActiveTimeStamp()) < FStaleInterval) continue;
    stale.push_back(request);
  }
  for (const TRequestPtr& request : stale) {
    staleJA.push_back({{"seq", request->Seq()},
                       {"reqid", request->ReqId()},
                       {"reqtype", static_cast<int>(request->ReqType())},
                       {"dsoid", request->DSOId()},
                       {"dsoid_desc", DSOIdMan::DSOIdMan().Desc(request->DSOId())},
                       {"stockcode", request->StockCode()}});
    RemoveFromActiveList(request.get());
  }
  const int count = static_cast<int>(stale.size());
  const int64_t reportEvery = std::llround(1.5 * FStaleInterval);
  // Stale requests are reported at once. Otherwise the event is raised only after one and a half
  // intervals, for example 15000 ms for an interval of 10000, which also clears an earlier stale
  // state.
  if (count > 0 || platform::MilliSecondsBetween(now, FLastStaleTimeStamp) >= reportEvery) {
    FIsStaled = count > 0;
    FLastStaleTimeStamp = now;
    if (OnStaleRequests) OnStaleRequests(FIsStaled);
    if (count > 0) {
      MyDebug().DebugOutput(platform::Format("지연된 요청|StaleCount=%d|Total=%d|%s", count, total,
                                             staleJA.dump()),
                            false, true, kTagStale);
    }
  }
  FLastStaleCount = count;
  // Their replies will never be read: their callers hear of it.
  for (const TRequestPtr& request : stale) {
    request->ProcessError(kErrNoResponse, kErrNoResponseText);
  }
}

// Repeats the last known state without checking the active list, and restarts the reporting
// period.
void TRequests::UpdateStaledState() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  FLastStaleTimeStamp = platform::Now();
  if (OnStaleRequests) OnStaleRequests(FIsStaled);
}

void TRequests::ClearStaleRequests() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // With the time at 0 the next stale check finds the period long over and reports the state
  // immediately.
  FLastStaleTimeStamp = 0;
  FLastStaleCount = 0;
  FIsStaled = false;
}

// Drops everything without raising events, so the callers hear nothing; ClearWithError is the way
// to end requests with notice.
void TRequests::Clear() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  FWaitingList.ClearEx();
  FActiveList.ClearEx();
  FDoneList.ClearEx();
  ClearStaleRequests();
}

void TRequests::ClearWithError(int AErrorCode, const std::string& AMsg) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // The pointers are copied before Clear, which would otherwise release the requests. The waiting
  // list is read backwards because its newest entry is at the front, so callers are told in the
  // order they asked.
  std::vector<TRequestPtr> ended(FActiveList.Items().begin(), FActiveList.Items().end());
  ended.insert(ended.end(), FWaitingList.Items().rbegin(), FWaitingList.Items().rend());
  Clear();
  for (const TRequestPtr& request : ended) request->ProcessError(AErrorCode, AMsg);
}

void TRequests::RemoveRequest(TRequest* ARequest) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  FWaitingList.Remove(ARequest);
  FActiveList.Remove(ARequest);
}

}  // namespace OpenApi::Libs::Quorel::Requests
