/*
 * Queues requests, sends them through the agent and returns each response to the request that
 * asked for it. A request waits in FIdleList, moves to FActiveDics under the id its ProcessRequest
 * obtained, and is taken out again when the response with that id arrives. Its handler then runs,
 * the request is destroyed, and the queue is checked for more to send. Adding a request posts a
 * window message instead of sending at once, so sending starts from the message loop and not
 * inside the caller. The queue owns its requests throughout, and the thread checks hold its public
 * work to one thread.
 */
#include "app/brokers/kyobo/request_custom.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>

#include "app/foundation/my_log.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "platform/thread_check.h"

namespace OpenApi::Libs::Kyobo::Request::Custom {

namespace {

using CustomCommAgent::TCustomCommAgent;

// Must be called from inside a catch block, since it describes the exception being handled at that
// moment.
void LogRequestException(std::string_view where) {
  const std::string what = platform::DescribeException(std::current_exception());
  MyDebug().DebugOutput(platform::Format("%s|Exception=%s", where, what), false, true,
                        "Exception");
}

}  // namespace

// The reply starts as an empty JSON object, so a handler finds an object even when no data came
// back.
TCustomRequest::TCustomRequest(TCustomRequestMan* requestMan,
                               TCustomRequestResponseEvent responseEvent)
    : FOwner(requestMan),
      FResponseEvent(std::move(responseEvent)),
      FRespJO(std::make_unique<nlohmann::ordered_json>(nlohmann::ordered_json::object())) {}

// Defined here, where the complete JSON type is included, because deleting FRespJO needs it.
TCustomRequest::~TCustomRequest() = default;

// The handler receives the request itself. The queue destroys it soon after the handler returns,
// so a handler must copy what it wants to keep.
void TCustomRequest::DoResponseEvent() {
  if (FResponseEvent) FResponseEvent(*this);
}

TCustomFIDRequest::TCustomFIDRequest(TCustomRequestMan* requestMan, std::string gid,
                                     std::string screenNo,
                                     TCustomRequestResponseEvent responseEvent)
    : TCustomRequest(requestMan, std::move(responseEvent)),
      FGID(std::move(gid)),
      FScreenNo(std::move(screenNo)) {}

// Keeps one value per fid, in the order of first use. Adding A=1, B=2 and A=3 leaves A=3, B=2; an
// empty value for B then removes it.
void TCustomFIDRequest::AddQueryPart(const std::string& fid, const std::string& value) {
  if (value.empty()) {
    std::erase_if(FKeyPartList, [&fid](const auto& part) { return part.first == fid; });
    return;
  }
  for (auto& part : FKeyPartList) {
    if (part.first == fid) {
      part.second = value;
      return;
    }
  }
  FKeyPartList.emplace_back(fid, value);
}

// Builds the key string, lets the agent make the query from it and sends that. Returning false
// makes the queue answer the request as unsent.
bool TCustomFIDRequest::ProcessRequest() {
  const bool hasGid = std::any_of(FKeyPartList.begin(), FKeyPartList.end(),
                                  [](const auto& part) { return part.first == "GID"; });
  // A GID part set by the caller takes precedence in the key string, but the choice between simple
  // and array query below still goes by FGID.
  if (!hasGid) AddQueryPart("GID", FGID);
  auto& agent = TCustomCommAgent::Instance();
  std::string keyString;
  for (const auto& [name, value] : FKeyPartList) keyString += agent.FidQueryKeyPart(name, value);
  std::string query;
  const int made = FGID == "1000"
                       ? agent.FidSimpleQueryMake(query, keyString, FFIDListArray)
                       : agent.FidArrayQueryMake(query, keyString, FMaxRequestCount, 0, "",
                                                 FFIDListArray);
  if (made <= 0) return false;
  // The length is counted in UTF-16 units, not in the bytes of the UTF-8 string: "가" counts as 1,
  // not 3.
  FReqId = agent.CommFidData(query, static_cast<int>(platform::Utf8ToUtf16(query).size()),
                             FScreenNo);
  return FReqId > 0;
}

TCustomTRRequest::TCustomTRRequest(TCustomRequestMan* requestMan, std::string trCode,
                                   std::string destination, std::string screenNo,
                                   TCustomRequestResponseEvent responseEvent)
    : TCustomRequest(requestMan, std::move(responseEvent)),
      FDestination(std::move(destination)),
      FTRCode(std::move(trCode)),
      FScreenNo(std::move(screenNo)) {}

// Has to come before WriteField, which ignores writes outside the buffer and so does nothing while
// its size is 0. Calling it again wipes the fields already written.
void TCustomTRRequest::SetInputSize(size_t size) {
  FInputData.assign(size, '\0');
  FInputDataLen = static_cast<int>(size);
}

// Fills the field with zero bytes, then copies as much of the text as fits. With width 6, "123" is
// followed by three zeros and "1234567" is cut to "123456". A field that crosses the end of the
// buffer is shortened to the bytes inside it, and the cut counts bytes, not characters.
void TCustomTRRequest::WriteField(size_t offset, size_t width, std::string_view text) {
  if (offset >= FInputData.size()) return;
  const size_t room = std::min(width, FInputData.size() - offset);
  const size_t count = std::min(room, text.size());
  std::fill_n(FInputData.begin() + static_cast<std::ptrdiff_t>(offset), room, '\0');
  std::copy_n(text.begin(), count, FInputData.begin() + static_cast<std::ptrdiff_t>(offset));
}

// A positive id means the request is on its way; the queue uses it to find this request when the
// response comes.
bool TCustomTRRequest::ProcessRequest() {
  if (!FIsValid) return false;
  FReqId = TCustomCommAgent::Instance().CommRqData(FTRCode, FInputData, FInputDataLen, FEncrypt,
                                                    FBPublic, FPrevNext, FDestination, FScreenNo);
  return FReqId > 0;
}

TCustomOrderRequest::TCustomOrderRequest(
    TCustomRequestMan* requestMan, std::string accNo, std::string accPwd, std::string stockCode,
    int orderType, int jangTimeGb, std::string bidPriceCode, int condType, int qty, int price,
    std::string orgOrderNo, TOrderTriggerType orderTriggerType, bool isCredit,
    std::string creditType, int creditOrderCode, std::string creditLoanDateText,
    TCustomRequestResponseEvent responseEvent)
    : TCustomRequest(requestMan, std::move(responseEvent)),
      FPrice(price),
      FStockCode(std::move(stockCode)),
      FQty(qty),
      FOrgOrderNo(std::move(orgOrderNo)),
      FAccNo(std::move(accNo)),
      FAccPwd(std::move(accPwd)),
      FBidPriceCode(std::move(bidPriceCode)),
      FCondType(condType),
      FJangTimeGb(jangTimeGb),
      FOrderType(orderType),
      FOrderTriggerType(orderTriggerType),
      FCreditType(std::move(creditType)),
      FIsCredit(isCredit),
      FCreditOrderCode(creditOrderCode),
      FCreditLoanDateText(std::move(creditLoanDateText)) {}

// Both an invalid order and an absent control end in false before anything is sent, and the queue
// then reports the failure through the response event.
bool TCustomOrderRequest::ProcessRequest() {
  if (!FIsValid) {
    MyDebug().DebugOutput("%s.Execute|IsValid=%d|주문처리가 비정상처리 되었습니다.",
                          {ClassName(), 0}, true);
    return false;
  }
  auto* control = TCustomCommAgent::Instance().CommAgent();
  if (!control) return false;
  FReqId = control->SendOrder("", FAccNo, FAccPwd, FOrderType, FStockCode, FQty, FPrice,
                              FJangTimeGb, FBidPriceCode, FCondType, FOrgOrderNo, FIsCredit,
                              FCreditType, FCreditOrderCode, FCreditLoanDateText);
  return FReqId > 0;
}

// Keeps the three message texts for the handler. The response data itself is written to the log
// but not stored here.
void TCustomOrderRequest::StoreResponseTexts(int reqId, const std::string& trCode,
                                             const std::string& data, int dataLength, const std::string& preNext,
                                             const std::string& errorCode,
                                             const std::string& message,
                                             const std::string& splmMsg) {
  MyDebug().DebugOutput(
      "TCustomOrderRequest.ProcessResponse|ReqId=%d|sTrCode=%s|sData=%s|nDataLength=%d|"
      "sPreNext=%s|sErrorCode=%s|sMessage=%s|sSplmMsg=%s",
      {reqId, trCode, platform::Cp949ToUtf8(data), dataLength, preNext, errorCode, message, splmMsg}, true);
  FRespErrorCode = errorCode;
  FRespMessage = message;
  FRespSplMsg = splmMsg;
}

// The texts are stored first, because the handler reads them from the request.
void TCustomOrderRequest::ProcessResponse(int reqId, const std::string& trCode,
                                          const std::string& data, int dataLength,
                                          const std::string& preNext,
                                          const std::string& errorCode,
                                          const std::string& message,
                                          const std::string& splmMsg) {
  StoreResponseTexts(reqId, trCode, data, dataLength, preNext, errorCode, message, splmMsg);
  DoResponseEvent();
}

// The window's callback holds a pointer to this object, so the window must not outlive it.
TCustomRequestMan::TCustomRequestMan() {
  FHandle = platform::AllocateHWnd(
      [this](platform::WindowMessage& message) {
        if (message.Msg == WM_CHECK_SEND_REQUEST) SendIdleRequests();
      },
      "TCustomRequestMan");
}

// The order matters: the flag stops new posts, the window goes so that no message can call back,
// and then the requests are dropped. Their handlers are not called.
TCustomRequestMan::~TCustomRequestMan() {
  FIsDestroying = true;
  if (FHandle) platform::DeallocateHWnd(FHandle);
  FHandle = nullptr;
  Clear();
}

// A null or invalid request is dropped here without a response event, unlike one that fails while
// being sent.
void TCustomRequestMan::Add(std::unique_ptr<TCustomRequest> request) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!request || !request->FIsValid) return;
  AddIdleList(std::move(request));
}

// The request is in the list before the message is posted, so the message finds it there.
void TCustomRequestMan::AddIdleList(std::unique_ptr<TCustomRequest> request) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!request) return;
  FIdleList.push_back(std::move(request));
  if (!FIsDestroying) PostMessageCheckSendRequest();
}

void TCustomRequestMan::PostMessageCheckSendRequest() {
  if (FHandle) platform::PostMessage(FHandle, WM_CHECK_SEND_REQUEST);
}

// Runs after each response. A single waiting request is sent directly; with more than one the work
// is left to the message loop.
void TCustomRequestMan::CheckSendRequest() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (FIdleList.empty()) return;
  if (FIdleList.size() == 1) {
    SendIdleRequests();
    return;
  }
  PostMessageCheckSendRequest();
}

// Sends from the front until the limit of active requests is reached or nothing waits. With a
// limit of 1 and three waiting, the first is sent and the others stay until its response arrives.
void TCustomRequestMan::SendIdleRequests() {
  while (static_cast<int>(FActiveDics.size()) < FMaxConcurrentRequestCount &&
         !FIdleList.empty()) {
    // Taken off the list before it is sent, so a nested call to this method can't send it twice.
    std::unique_ptr<TCustomRequest> request = std::move(FIdleList.front());
    FIdleList.pop_front();
    bool sent = false;
    try {
      sent = request->ProcessRequest();
    } catch (...) {
      LogRequestException(request->ClassName() + ".ProcessRequest");
    }
    // A failed request takes up no active slot: it is answered at once and the loop goes on to the
    // next.
    if (!sent) {
      CompleteUnsent(std::move(request));
      continue;
    }
    const int reqId = request->FReqId;
    // Assigning to an id that is already present would destroy the earlier request under it.
    FActiveDics[reqId] = std::move(request);
  }
}

// Gives the caller its answer when sending failed or threw, with a fixed error code and message.
// An exception from the handler is logged and goes no further, so the loop in SendIdleRequests
// continues. The request is destroyed on return.
void TCustomRequestMan::CompleteUnsent(std::unique_ptr<TCustomRequest> request) {
  request->FRespErrorCode = kSendFailedErrorCode;
  request->FRespMessage = kSendFailedMessage;
  try {
    request->DoResponseEvent();
  } catch (...) {
    LogRequestException(request->ClassName() + ".DoResponseEvent");
  }
}

// Destroys waiting and active requests without calling their handlers. A response that arrives
// later for one of them finds no entry and is ignored.
void TCustomRequestMan::Clear() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  while (!FIdleList.empty()) FIdleList.pop_back();
  FActiveDics.clear();
}

// Covers waiting requests, index 0 being the next to go; sent ones are found by id below. The
// queue remains the owner of the returned pointer.
TCustomRequest* TCustomRequestMan::GetItems(int index) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (index < 0 || index >= Count()) return nullptr;
  return FIdleList[static_cast<size_t>(index)].get();
}

TCustomRequest* TCustomRequestMan::GetItemsByReqId(int reqId) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  const auto found = FActiveDics.find(reqId);
  return found == FActiveDics.end() ? nullptr : found->second.get();
}

// Removing the entry before the response is processed frees its slot and makes a repeated response
// with the same id find nothing. An unknown id gives null.
std::unique_ptr<TCustomRequest> TCustomRequestMan::TakeActive(int reqId) {
  const auto found = FActiveDics.find(reqId);
  if (found == FActiveDics.end()) return nullptr;
  std::unique_ptr<TCustomRequest> request = std::move(found->second);
  FActiveDics.erase(found);
  return request;
}

// The request lives until the end of the outer if block, so it is already destroyed when the queue
// is checked.
void TCustomRequestMan::ProcessFIDResponse(int rqId, const std::string& trCode,
                                           const TFidRows* rows, const std::string& preNext,
                                           const std::string& preNextString,
                                           const std::string& errorCode, const std::string& msg) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (std::unique_ptr<TCustomRequest> request = TakeActive(rqId)) {
    auto* fid = dynamic_cast<TCustomFIDRequest*>(request.get());
    try {
      if (fid && rows && !rows->empty()) {
        fid->ProcessResponse(trCode, *rows, preNext, preNextString, errorCode, msg);
      } else if (fid) {
        // No rows: the caller still gets its answer, an empty reply object.
        fid->DoResponseEvent();
      }
    } catch (...) {
      LogRequestException(request->ClassName() + ".ProcessResponse");
    }
  }
  // Reached for an unknown id and after a logged exception too, so one bad response doesn't hold
  // up the waiting requests.
  CheckSendRequest();
}

// Works like ProcessFIDResponse, but serves two kinds of request, plain TR requests and orders,
// told apart by their dynamic type.
void TCustomRequestMan::ProcessTRResponse(int rqId, const std::string& trCode,
                                          const std::string& data, int dataLength,
                                          const std::string& preNext,
                                          const std::string& errorCode,
                                          const std::string& message,
                                          const std::string& splmMsg) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (std::unique_ptr<TCustomRequest> request = TakeActive(rqId)) {
    try {
      if (auto* tr = dynamic_cast<TCustomTRRequest*>(request.get())) {
        tr->ProcessResponse(rqId, trCode, data, dataLength, preNext, errorCode, message, splmMsg);
      } else if (auto* order = dynamic_cast<TCustomOrderRequest*>(request.get())) {
        order->ProcessResponse(rqId, trCode, data, dataLength, preNext, errorCode, message,
                               splmMsg);
      }
    } catch (...) {
      LogRequestException(request->ClassName() + ".ProcessResponse");
    }
  }
  CheckSendRequest();
}

}  // namespace OpenApi::Libs::Kyobo::Request::Custom

namespace OpenApi::Libs::Kyobo::Request {

TRequestMan::TRequestMan() { CustomCommAgent::TCustomCommAgent::SetRequestQueue(this); }

// Clears the agent's pointer as the first step of destruction, while the object is still whole.
TRequestMan::~TRequestMan() { CustomCommAgent::TCustomCommAgent::SetRequestQueue(nullptr); }

// The agent learns of the queue from the constructor, so the link exists once this instance has
// been created.
TRequestMan& RequestMan() { return platform::Singleton<TRequestMan>::Instance(); }

}  // namespace OpenApi::Libs::Kyobo::Request
