#pragma once
// The HTS-mode engine's request queue and the contract of its requests. The queue owns every
// request from queueing to its end: waiting (by sequence number) until the session is logged in,
// then sent oldest first and active (by request id) until the library's reply or error, or
// dropped when late. A request that leaves the queue without its reply completes once through
// its ProcessError, so its callback and any chain waiting on it go on; a request notifies at most
// once. The queue is created by the engine's start-up; its timers run on the user-interface loop.
// User-interface thread only; the counters are atomic.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "platform/message_windows.h"

namespace platform {
class Timer;
}

namespace Hts::Quorel::Requests {

enum class TReqType { rtOrder, rtSise, rtAccount, rtChart, rtTodayPick, rtIndex, rtEtc };
enum class TReqStatus { rsNone, rsWaiting, rsActive, rsDone };
enum class TRequestListType { rltWaiting, rltActive, rltDone };
enum class TListNotification { lnAdded, lnRemoved, lnExtracted };
// Which gate a builder passes before it queues.
enum class TRequestGate { rgNone, rgAccount, rgServiceHours };

// Codes of the completions that the library never sends (its own are 104 and 201).
inline constexpr int kErrStale = -1;  // no reply in time, or waited too long
inline constexpr const char* kErrStaleText = "응답지연";
inline constexpr int kErrSendFailed = -2;
inline constexpr const char* kErrSendFailedText = "전송 실패";
inline constexpr int kErrRequestCount = -3;  // refused for the request count ten times
inline constexpr const char* kErrRequestCountText = "요청 카운트 오류";
inline constexpr int kErrResponse = -4;  // the reply's reader failed
inline constexpr const char* kErrResponseText = "응답 처리 오류";

class TRequest;
using TRequestPtr = std::shared_ptr<TRequest>;
using TRequestResponseEvent = std::function<void(TRequest* ARequest)>;
using TRequstResponseBeginEvent = std::function<void(TRequest* ARequest)>;

// Base of the engine's DSO requests: a descendant writes its inputs in PrepareRequest and reads
// its reply in ProcessResponse, which ends with NotifyResponse.
class TRequest {
 public:
  TRequest();
  virtual ~TRequest();
  TRequest(const TRequest&) = delete;
  TRequest& operator=(const TRequest&) = delete;

  virtual std::string ClassName() const { return "TRequest"; }
  virtual void PrepareRequest() = 0;
  virtual void ProcessResponse() = 0;
  // Records the failure, logs it and notifies.
  virtual void ProcessError(int AErrorCode, const std::string& AMsg);

  // Calls the callback; only the first call of a request does.
  void NotifyResponse();
  void NotifyResponseBegin();
  bool IsNotified() const { return FIsNotified; }
  int IncLimitErrorCount() { return ++FLimitErrorCount; }
  void ClearLimitErrorCount() { FLimitErrorCount = 0; }
  // The request's input document with password fields redacted: the form of every dump.
  std::string ReqJOText() const;

  int ReqId() const { return FReqId; }
  void SetReqId(int Value) { FReqId = Value; }
  TJsonObject& ReqJO() { return *FReqJO; }
  TJsonObject& RespJO() { return *FRespJO; }
  const std::string& StockCode() const { return FStockCode; }
  void SetStockCode(std::string Value) { FStockCode = std::move(Value); }
  const std::string& DSOId() const { return FDSOId; }
  void SetDSOId(std::string Value) { FDSOId = std::move(Value); }
  TReqType ReqType() const { return FReqType; }
  void SetReqType(TReqType Value) { FReqType = Value; }
  int Seq() const { return FSeq; }
  platform::TDateTime WaitTimeStamp() const { return FWaitTimeStamp; }
  platform::TDateTime ActiveTimeStamp() const { return FActiveTimeStamp; }
  platform::TDateTime DoneTimeStamp() const { return FDoneTimeStamp; }
  TReqStatus Status() const { return FStatus; }
  int NextReqId() const { return FNextReqId; }
  void SetNextReqId(int Value) { FNextReqId = Value; }
  bool IsReqDone() const { return FIsReqDone; }
  void SetIsReqDone(bool Value) { FIsReqDone = Value; }
  bool AutoReleseData() const { return FAutoReleseData; }
  void SetAutoReleseData(bool Value) { FAutoReleseData = Value; }
  bool IsError() const { return FIsError; }
  int ErrorCode() const { return FErrorCode; }
  const std::string& ErrorText() const { return FErrorText; }
  bool IsStale() const { return FIsStale; }
  void SetIsStale(bool Value) { FIsStale = Value; }
  bool DisableDup() const { return FDisableDup; }
  int ReqCount() const { return FReqCount; }
  int LimitErrorCount() const { return FLimitErrorCount; }
  void SetOnRequestResponse(TRequestResponseEvent Value) { FOnRequestResponse = std::move(Value); }
  void SetOnRequestResponseBegin(TRequstResponseBeginEvent Value) {
    FOnRequestResponseBegin = std::move(Value);
  }

 protected:
  int FReqId = 0;
  std::unique_ptr<TJsonObject> FReqJO;
  std::unique_ptr<TJsonObject> FRespJO;
  std::string FStockCode;
  std::string FDSOId;
  TReqType FReqType = TReqType::rtOrder;
  int FSeq = 0;
  platform::TDateTime FActiveTimeStamp = 0;
  platform::TDateTime FDoneTimeStamp = 0;
  TReqStatus FStatus = TReqStatus::rsNone;
  int FNextReqId = -1;
  TRequestResponseEvent FOnRequestResponse;
  bool FIsDestroying = false;
  bool FIsReqDone = false;
  int FReqCount = 0;
  TRequstResponseBeginEvent FOnRequestResponseBegin;
  bool FAutoReleseData = true;
  std::string FErrorText;
  bool FIsError = false;
  int FErrorCode = 0;
  bool FIsStale = false;
  bool FDisableDup = false;
  platform::TDateTime FWaitTimeStamp = 0;
  std::atomic<int> FLimitErrorCount{0};

 private:
  friend class TRequestList;
  friend class TRequests;
  bool FIsNotified = false;
};

// One list of the queue with a dictionary by key: the sequence number in the waiting list, the
// request id in the others. Removing from the active list releases the library's data of a
// done, stale or failed request.
class TRequestList {
 public:
  using TNotifyEvent = std::function<void(TRequest* ARequest, TListNotification AAction)>;

  explicit TRequestList(TRequestListType ARequestListType);
  ~TRequestList();
  TRequestList(const TRequestList&) = delete;
  TRequestList& operator=(const TRequestList&) = delete;

  TRequestListType ListType() const { return FListType; }
  int Count() const { return static_cast<int>(FItems.size()); }
  const std::vector<TRequestPtr>& Items() const { return FItems; }
  void Add(TRequestPtr ARequest);
  void Insert(int AIndex, TRequestPtr ARequest);
  bool Remove(TRequest* ARequest);
  bool Contains(const TRequest* ARequest) const;
  void ClearEx();
  TRequestPtr Find(int AKey) const;
  std::string GetDSOId(int AKey) const;
  std::string GetStockCode(int AKey) const;

  TNotifyEvent FOnMyNotify;

 private:
  int KeyOf(const TRequest& ARequest) const;
  void DoListNotify(const TRequestPtr& ARequest, TListNotification AAction);

  std::vector<TRequestPtr> FItems;
  std::map<int, TRequestPtr> FDic;
  TRequestListType FListType;
};

class TRequests {
 public:
  static constexpr int kRequestIntervalMs = 500;
  static constexpr int kStaleCheckIntervalMs = 1000;
  static constexpr int kStaleAfterSec = 20;
  static constexpr int kLimitErrorsToDrop = 10;
  static constexpr int kReportListSize = 20;
  // WM_APP + 1: run a send pass.
  static constexpr platform::UINT WMU_PROCESS_REQUESTS = 32769;

  TRequests();
  ~TRequests();
  TRequests(const TRequests&) = delete;
  TRequests& operator=(const TRequests&) = delete;

  int NewSeq() { return ++FSeq; }
  // Queues without a gate and runs a send pass at once.
  void Request(TRequestPtr ARequest);
  // Queues when the gate is open; false (and nothing queued) when it is closed.
  bool Request(TRequestPtr ARequest, TRequestGate AGate);
  bool IsGateOpen(TRequestGate AGate) const;
  void CheckProcessRequests();
  void CheckProcessStaleRequests();
  void ProcessResponse(int AReqId);
  void ProcessError(int AReqId, int AErrorType, const std::string& AMsg);
  void RemoveFromWaitingList(TRequest* ARequest) { FWaitingList.Remove(ARequest); }
  void RemoveFromActiveList(TRequest* ARequest) { FActiveList.Remove(ARequest); }
  void RemoveRequest(TRequest* ARequest);
  // Looked up in the waiting list.
  std::string GetDSOId(int AReqId) const { return FWaitingList.GetDSOId(AReqId); }
  std::string GetStockCode(int AReqId) const { return FWaitingList.GetStockCode(AReqId); }
  TRequestPtr FindActive(int AReqId) const { return FActiveList.Find(AReqId); }
  const TRequestList& WaitingList() const { return FWaitingList; }
  const TRequestList& ActiveList() const { return FActiveList; }
  int ActiveCount() const { return FActiveList.Count(); }
  std::string FirstActiveDSOId() const;
  int64_t FirstActiveSeconds() const;
  platform::TDateTime LastRequestTime() const { return FLastRequestTime; }

  static bool CanRequestSPTR();
  static bool CanRequestJisuSPTR();
  // The service hours 07:15:00.000 to 23:59:59.999.
  static bool IsServiceHours();

 private:
  void RequestsWndProc(platform::WindowMessage& AMessage);
  bool SendWaitingRequest(const TRequestPtr& ARequest);
  // Ends a request that leaves the queue without its reply.
  static void Fail(const TRequestPtr& ARequest, int AErrorCode, const std::string& AMsg);

  platform::HWND FHandle = nullptr;
  std::atomic<int> FSeq{0};
  TRequestList FWaitingList{TRequestListType::rltWaiting};
  TRequestList FActiveList{TRequestListType::rltActive};
  platform::TDateTime FLastRequestTime = 0;
  std::unique_ptr<platform::Timer> FRequestTimer;
  std::unique_ptr<platform::Timer> FStaleRequestTimer;
};

// The process-wide queue, created by the engine's start-up.
TRequests& Requests();

}  // namespace Hts::Quorel::Requests
