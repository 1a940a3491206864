#pragma once
// The queue of the Quorel back end's DSO requests. It owns every request from creation to its
// end and keeps it waiting, active or done; sends waiting requests through the session while the
// user is signed in (oldest first, on every new request and every 500 ms); matches the library's
// replies and errors to active requests by request id and completes each request through its
// callback; drops requests that stay unanswered and reports whether requests are stale. A request
// that leaves the queue without its reply (superseded, refused, stale, cut off by a lost
// connection) completes its callback with a local error; only Clear() and the queue's
// destruction end requests silently. User-interface thread only; no locks.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/broker/open_api_types.h"
#include "app/broker/quorel/engine/quorel_api.h"
#include "app/broker/quorel/engine/quorel_lib_types.h"
#include "app/broker/quorel/engine/request_base.h"
#include "app/broker/quorel/engine/request_list.h"
#include "app/broker/quorel/engine/request_queue.h"
#include "app/broker/quorel/request_queue_link.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "platform/message_windows.h"
#include "platform/thread_check.h"
#include "platform/timer.h"

namespace OpenApi::Libs::Quorel::Requests {

using Engine::kReqTypeCount;
using Engine::TListNotification;
using Engine::TReqStatus;
using Engine::TRequestListType;
using Engine::TReqType;

class TRequest;
using TRequestPtr = std::shared_ptr<TRequest>;
using TRequestResponseEvent = std::function<void(TRequest* ARequest)>;
using TStaleRequestEvent = std::function<void(bool AIsStaled)>;

// One input field as a request writes it into the library's input block.
using TRequestInput = Dll::Api::TCapturedInput;

// Base of every DSO request. A descendant writes its inputs in PrepareRequest and reads the reply
// in ProcessResponse, which ends with DoResponse.
class TRequest : public Engine::TRequestBase {
 public:
  TRequest();
  ~TRequest() override;

  virtual std::string ClassName() const { return "TRequest"; }
  virtual void PrepareRequest() = 0;
  virtual void ProcessResponse() = 0;
  // Records the error, writes the error line and completes the request.
  virtual void ProcessError(int AErrorCode, const std::string& AMsg);
  // Orders (cash and credit buy and sell, modify, cancel) are never dropped as duplicates.
  virtual bool IsOrder() const;

  TJsonObject& JO() { return *FReqJO; }
  const TJsonObject& JO() const { return *FReqJO; }
  const std::string& ErrorMsg() const { return FErrorMsg; }
  void SetOnRequestResponse(TRequestResponseEvent Value) { FOnRequestResponse = std::move(Value); }
  // The inputs that PrepareRequest wrote when the request was queued.
  const std::vector<TRequestInput>& Inputs() const { return FInputs; }
  // The inputs as compact JSON with password fields redacted: the form of every dump.
  std::string InputsText() const;

  static int GetOrderNoFromRespMsg(const std::string& AMsg);
  void LogReply(const TJsonObject* AJO, bool AShowDebug, bool ALogToFile,
                const std::string& ALogTag) const;
  void DoResponse();
  // The reply has been read: no further page is asked for.
  void MarkReplied() {
    FIsReqDone = true;
    FNextReqId = -1;
  }
  // MarkReplied, then DoResponse: the end of most replies.
  void Complete() {
    MarkReplied();
    DoResponse();
  }

 protected:
  Engine::TFieldReader& ReplyFields() const override;

  TRequestResponseEvent FOnRequestResponse;
  std::string FErrorMsg;

 private:
  friend class TRequestList;
  friend class TRequests;
  std::vector<TRequestInput> FInputs;
};

// One of the queue's three lists, with a view per request kind besides the dictionary by key.
class TRequestList : public Engine::TRequestListCore<TRequest> {
 public:
  explicit TRequestList(TRequestListType AListType) : TRequestListCore(AListType) {}
  ~TRequestList() override;

  // Removes the request and answers the list's reference to it (null when absent).
  TRequestPtr Extract(TRequest* ARequest);
  const std::vector<TRequestPtr>& ReqList(TReqType AReqType) const;
  TRequest* Find(int AKey) const { return FindPtr(AKey).get(); }

 protected:
  void Notified(const TRequestPtr& ARequest, TListNotification AAction) override;
  void Cleared() override;

 private:
  std::array<std::vector<TRequestPtr>, kReqTypeCount> FListArray;
};

class TRequests final : public TRequestQueueLink {
 public:
  static constexpr int kRequestIntervalMs = 500;
  static constexpr int kStaleCheckIntervalMs = 2000;
  static constexpr int kDefaultStaleIntervalMs = 20000;
  // WM_APP + 1: run a send pass.
  static constexpr platform::UINT kCheckRequestsMessage = 0x8000 + 1;

  TRequests();
  ~TRequests();
  TRequests(const TRequests&) = delete;
  TRequests& operator=(const TRequests&) = delete;

  int NewSeq() { return FQueue.NewSeq(); }
  // Queues the request (a waiting query equal to it is superseded) and asks for a send pass.
  void AddRequest(TRequestPtr ARequest);
  // AddRequest, then a send pass at once.
  void Request(TRequestPtr ARequest);
  void CheckProcessRequests();
  void CheckProcessStaleRequests();
  void ProcessResponse(int AReqId) override;
  void ProcessError(int AReqId, int AErrorType, const std::string& AMsg) override;
  void UpdateStaledState() override;
  void ClearStaleRequests();
  // Every request ends without a callback.
  void Clear();
  // Every waiting and active request ends through ProcessError(AErrorCode, AMsg).
  void ClearWithError(int AErrorCode, const std::string& AMsg) override;
  void RemoveFromWaitingList(TRequest* ARequest) { FWaitingList.Remove(ARequest); }
  void RemoveFromActiveList(TRequest* ARequest) { FActiveList.Remove(ARequest); }
  void RemoveRequest(TRequest* ARequest);
  Engine::TRequestBase* ActiveRequest(int AReqId) const override {
    return FActiveList.Find(AReqId);
  }
  // Looked up in the waiting list.
  std::string GetDSOId(int AReqId) const { return FWaitingList.GetDSOId(AReqId); }
  std::string GetStockCode(int AReqId) const { return FWaitingList.GetStockCode(AReqId); }

  // ---- Named request operations: each creates its DSO request, queues it and runs a send pass
  // at once. The request is answered (null when none was created); the queue owns it.
  TRequestPtr Request202021(const std::string& AAccId, const std::string& AAccPwd,
                            bool AIncludeFree, TRequestResponseEvent AResponseEvent);
  // Today's orders of the day, all stocks.
  TRequestPtr Request201001(const std::string& AAccId, const std::string& AAccPwd,
                            const TJsonObject* AReqJO, TRequestResponseEvent AResponseEvent);
  // Today's orders of one stock, looking for the order AOrderNo.
  TRequestPtr Request201001(const std::string& AAccId, const std::string& AAccPwd,
                            const std::string& AItemCode, int AOrderNo,
                            TRequestResponseEvent AResponseEvent);
  TRequestPtr Request201007(const std::string& AAccId, platform::TDateTime ADestDate,
                            const std::string& AQryTp, const std::string& AStockCode,
                            TRequestResponseEvent AResponseEvent);
  TRequestPtr Request205020(const std::string& AAccId, const std::string& AAccPwd,
                            platform::TDateTime AStartDate, platform::TDateTime AEndDate,
                            TRequestResponseEvent AResponseEvent);
  TRequestPtr Request210006(const std::string& AAccId, const std::string& AAccPwd,
                            TRequestResponseEvent AResponseEvent);
  TRequestPtr Request210016(const std::string& AAccId, const std::string& AAccPwd,
                            uint8_t AOrderGubun, uint8_t ASearchGubun,
                            const std::string& AStockCode, platform::TDateTime AQDate,
                            int ATargetOrderNo, const TJsonObject* AReqJO,
                            TRequestResponseEvent AResponseEvent);
  // The stock from AReqJO's "ic" (none without AReqJO), no target order, kinds 0.
  TRequestPtr Request210016(const std::string& AAccId, const std::string& AAccPwd,
                            platform::TDateTime AQDate, const TJsonObject* AReqJO,
                            TRequestResponseEvent AResponseEvent);
  // The same for today.
  TRequestPtr Request210016(const std::string& AAccId, const std::string& AAccPwd,
                            const TJsonObject* AReqJO, TRequestResponseEvent AResponseEvent);
  // Credit kind "01" when AIsCredit, else "00"; the stock's market code (0 when unknown).
  TRequestPtr Request215001(const std::string& AAcnt_aid, const std::string& APasswd,
                            bool AIsCredit, const std::string& AJong_code,
                            TRequestResponseEvent AResponseEvent);
  TRequestPtr Request300002(const std::string& AStockCode, const std::string& AOutFlag,
                            const std::string& ATSFlag, TRequestResponseEvent AResponseEvent);
  TRequestPtr Request300008(const std::string& AStockCode, bool AIsFirstCall,
                            TRequestResponseEvent AResponseEvent);
  TRequestPtr Request309002(const std::string& AJongcodelist,
                            TRequestResponseEvent AResponseEvent);
  TRequestPtr Request401001(const std::string& AStockCode, platform::TDateTime AEndDate,
                            int AReadCount, TRequestResponseEvent AResponseEvent);
  // Cash orders of either side; credit buys (ortMesu) and credit sells (ortMedo, with the loan
  // date). Any other combination creates nothing: null, and no callback.
  TRequestPtr RequestOrder(const std::string& AAccId, const std::string& AAccPwd,
                           const std::string& AStockCode, const std::string& AMemeGubun,
                           Lib::Types::TOrderReqType AOrderReqType, int APrice, int AQty,
                           OpenApi::Types::TMoneyType AMoneyType,
                           const std::string& ALoanDateText,
                           TRequestResponseEvent AResponseEvent);
  TRequestPtr RequestModifyOrder(const std::string& AAccId, const std::string& AAccPwd,
                                 const std::string& AStockCode, const std::string& AMemeGubun,
                                 int AOrgOrderNo, int AOrderPrice, int AOrderQty,
                                 TRequestResponseEvent AResponseEvent);
  TRequestPtr RequestCancelOrder(const std::string& AAccId, const std::string& AAccPwd,
                                 const std::string& AStockCode, int AOrgOrderNo,
                                 TRequestResponseEvent AResponseEvent);
  // Further operations that the back end does not use.
  TRequestPtr Request300001(const std::string& AStockCode, const std::string& AOutFlag,
                            const std::string& ATSFlag, TRequestResponseEvent AResponseEvent);
  // Never answered: the stale handling ends it.
  TRequestPtr Request301004(const std::string& AStockCode, platform::TDateTime ADestDate,
                            int AReadCount, TRequestResponseEvent AResponseEvent);
  TRequestPtr Request306107(TRequestResponseEvent AResponseEvent);
  TRequestPtr Request308005(int ASignalType, const std::string& AStockCode,
                            TRequestResponseEvent AResponseEvent);
  // Two requests, KOSPI then KOSDAQ, with the same callback.
  void Request311003(TRequestResponseEvent AResponseEvent);
  // Never answered: the stale handling ends it.
  TRequestPtr Request313001(const std::string& AStockCode, TRequestResponseEvent AResponseEvent);
  TRequestPtr Request325001(Lib::Types::TStockMarketType AStockMarketType,
                            TRequestResponseEvent AResponseEvent);
  TRequestPtr Request336200(int ATradeLogicIndex, int ASignalVolume, const TJsonObject& AReqJO,
                            TRequestResponseEvent AResponseEvent);
  TRequestPtr Request336203(int ATradeLogicIndex, int ASignalVolume, const TJsonObject& AReqJO,
                            TRequestResponseEvent AResponseEvent);
  TRequestPtr Request701001(TRequestResponseEvent AResponseEvent);

  TRequestList& WaitingList() { return FWaitingList; }
  TRequestList& ActiveList() { return FActiveList; }
  TRequestList& DoneList() { return FDoneList; }
  // Milliseconds after which an active request counts as stale.
  int StaleInterval() const { return FStaleInterval; }
  void SetStaleInterval(int AMilliseconds) { FStaleInterval = AMilliseconds; }
  bool IsStaled() const { return FIsStaled; }
  platform::TDateTime LastRequestTime() const { return FQueue.LastRequestTime(); }
  platform::HWND Handle() const { return FQueue.Handle(); }
  bool SendPassTimerRunning() const { return FQueue.PassTimerRunning(); }

  TStaleRequestEvent OnStaleRequests;

 private:
  [[no_unique_address]] platform::ThreadChecker FThreadChecker;  // the user-interface thread
  // Sending is limited only by the library's own count refusals.
  bool CanSendRequest(TReqType AReqType) const { return true; }
  bool SendWaitingRequest(const TRequestPtr& ARequest);
  void CaptureInputs(TRequest& ARequest);

  TRequestList FWaitingList{TRequestListType::rltWaiting};
  TRequestList FActiveList{TRequestListType::rltActive};
  TRequestList FDoneList{TRequestListType::rltDone};
  Engine::TRequestQueueCore FQueue;
  int FLastStaleCount = 0;
  platform::TDateTime FLastStaleTimeStamp = 0;
  int FStaleInterval = kDefaultStaleIntervalMs;
  bool FIsStaled = false;
};

// The process-wide queue, created on first use (on the user-interface thread).
TRequests& Requests();

}  // namespace OpenApi::Libs::Quorel::Requests
