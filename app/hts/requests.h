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
#include <string_view>
#include <vector>

#include "app/broker/quorel/engine/request_base.h"
#include "app/broker/quorel/engine/request_list.h"
#include "app/broker/quorel/engine/request_queue.h"
#include "app/foundation/json_types.h"
#include "app/hts/hts_types.h"
#include "app/hts/request_queue_link.h"
#include "platform/date_time.h"
#include "platform/message_windows.h"
#include "platform/weak_ptr.h"
#include "platform/thread_check.h"

namespace platform {
class Timer;
}

namespace Data::Items::Shared {
struct TRealtimeVIData;
}

namespace Data::Types {
enum class TMarketType;
struct TSPData;
}

enum class TIndexChartMarketType;

// The finance builders' records and callbacks.
namespace Data::Types {
struct TFinanceDataDetail;
struct TStockFinanceData;
}  // namespace Data::Types

namespace Hts::Quorel::Requests::DSO {
struct TGrowthScreenInputs;
struct TFinanceRankNextData;
}  // namespace Hts::Quorel::Requests::DSO

namespace Hts::Quorel::Requests {
// A stock's next-year estimate (at most one detail) or its periods to show, latest first.
using TResponseStockYearFinance = std::function<void(
    const std::string& AStockCode, const std::vector<::Data::Types::TFinanceDataDetail>& AArrays)>;
using TResponseStockQuarterFinance = TResponseStockYearFinance;
}  // namespace Hts::Quorel::Requests

namespace Hts::Quorel::Requests {

namespace DSO {
// Stock code -> the stock's investor flows.
using TSPDataDic = std::map<std::string, ::Data::Types::TSPData>;
}  // namespace DSO

using OpenApi::Libs::Quorel::Engine::TListNotification;
using OpenApi::Libs::Quorel::Engine::TReqStatus;
using OpenApi::Libs::Quorel::Engine::TRequestListType;
using OpenApi::Libs::Quorel::Engine::TReqType;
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
// One candle of a minute-chart reply; AIndex counts from the oldest row (row count - 1 - row).
using TRequestCandleEvent =
    std::function<void(const std::string& AStockCode, platform::TDateTime ATime, int32_t AOpen,
                       int32_t AHigh, int32_t ALow, int32_t AClose, int64_t AVolume, int AIndex,
                       int ACount)>;
using TRequestItemEvent = std::function<void(TRequest* ARequest, const TJsonObject& AItem)>;

// Base of the engine's DSO requests: a descendant writes its inputs in PrepareRequest and reads
// its reply in ProcessResponse, which ends with NotifyResponse.
class TRequest : public OpenApi::Libs::Quorel::Engine::TRequestBase {
 public:
  TRequest();
  ~TRequest() override;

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

  // Dumps redact password fields.
  void LogJO(const TJsonObject* AJO, std::string_view ATag, bool ACompact) const;
  void LogRespJO(std::string_view ATag, bool ACompact) const { LogJO(FRespJO.get(), ATag, ACompact); }
  void LogClassJO(const TJsonObject* AJO) const;
  // The date of an investor-flow row: a date text ("2024/05/07"), or for a "현재" row the newest
  // date the engine knows of the stock; 0 when there is none.
  platform::TDateTime GetSPDate(const std::string& AText, const std::string& AStockCode) const;

  TJsonObject& ReqJO() { return *FReqJO; }
  void SetStockCode(std::string Value) { FStockCode = std::move(Value); }
  void SetDSOId(std::string Value) { FDSOId = std::move(Value); }
  void SetReqType(TReqType Value) { FReqType = Value; }
  void SetNextReqId(int Value) { FNextReqId = Value; }
  void SetIsReqDone(bool Value) { FIsReqDone = Value; }
  bool AutoReleseData() const { return FAutoReleseData; }
  void SetAutoReleseData(bool Value) { FAutoReleseData = Value; }
  const std::string& ErrorText() const { return FErrorText; }
  bool IsStale() const { return FIsStale; }
  void SetIsStale(bool Value) { FIsStale = Value; }
  bool DisableDup() const { return FDisableDup; }
  int ReqCount() const { return FReqCount; }
  int LimitErrorCount() const { return FLimitErrorCount; }
  const TRequestResponseEvent& OnRequestResponse() const { return FOnRequestResponse; }
  void SetOnRequestResponse(TRequestResponseEvent Value) { FOnRequestResponse = std::move(Value); }
  void SetOnRequestResponseBegin(TRequstResponseBeginEvent Value) {
    FOnRequestResponseBegin = std::move(Value);
  }

 protected:
  // The reply has been read to its end: no further page, then the callback.
  void Complete() {
    FIsReqDone = true;
    FNextReqId = -1;
    NotifyResponse();
  }
  OpenApi::Libs::Quorel::Engine::TFieldReader& ReplyFields() const override;

  TRequestResponseEvent FOnRequestResponse;
  TRequstResponseBeginEvent FOnRequestResponseBegin;
  bool FAutoReleseData = true;
  std::string FErrorText;
  bool FIsStale = false;
  bool FDisableDup = false;
  std::atomic<int> FLimitErrorCount{0};

 private:
  friend class TRequestList;
  friend class TRequests;
  bool FIsNotified = false;
};

// One list of the queue with a dictionary by key. Removing from the active list releases the
// library's data of a done, stale or failed request.
class TRequestList : public OpenApi::Libs::Quorel::Engine::TRequestListCore<TRequest> {
 public:
  explicit TRequestList(TRequestListType ARequestListType) : TRequestListCore(ARequestListType) {}
  ~TRequestList() override;

  TRequestPtr Find(int AKey) const { return FindPtr(AKey); }

 protected:
  // A failing removal notice is logged; the request is out of the list all the same.
  void NotifyRemoved(TRequestPtr ARequest) override;
  void Notified(const TRequestPtr& ARequest, TListNotification AAction) override;
};

class TRequests final : public TRequestQueueLink {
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

  int NewSeq() { return FQueue.NewSeq(); }
  // Queues without a gate and runs a send pass at once.
  void Request(TRequestPtr ARequest);
  // Queues when the gate is open; false (and nothing queued) when it is closed.
  bool Request(TRequestPtr ARequest, TRequestGate AGate);
  bool IsGateOpen(TRequestGate AGate) const;
  void CheckProcessRequests();
  void CheckProcessStaleRequests();
  void ProcessResponse(int AReqId) override;
  void ProcessError(int AReqId, int AErrorType, const std::string& AMsg) override;
  void RemoveFromWaitingList(TRequest* ARequest) { FWaitingList.Remove(ARequest); }
  void RemoveFromActiveList(TRequest* ARequest) { FActiveList.Remove(ARequest); }
  void RemoveRequest(TRequest* ARequest);
  // Looked up in the waiting list.
  std::string GetDSOId(int AReqId) const { return FWaitingList.GetDSOId(AReqId); }
  std::string GetStockCode(int AReqId) const { return FWaitingList.GetStockCode(AReqId); }
  TRequestPtr FindActive(int AReqId) const { return FActiveList.Find(AReqId); }
  OpenApi::Libs::Quorel::Engine::TRequestBase* ActiveRequest(int AReqId) const override {
    return FindActive(AReqId).get();
  }
  const TRequestList& WaitingList() const { return FWaitingList; }
  const TRequestList& ActiveList() const { return FActiveList; }
  int ActiveCount() const { return FActiveList.Count(); }
  std::string FirstActiveDSOId() const;
  int64_t FirstActiveSeconds() const;
  platform::TDateTime LastRequestTime() const { return FQueue.LastRequestTime(); }

  // Builders: each queues its request when its gate is open and answers whether it did. The
  // forms without an account take the default account's id and password.
  bool Request201001(const TJsonObject* AReqJO, TRequestResponseEvent AResponseEvent);
  bool Request201007(const std::string& AAccId, platform::TDateTime ADestDate,
                     const std::string& AQryTp, const std::string& AStockCode);
  bool Request201007(platform::TDateTime ADestDate, const std::string& AQryTp,
                     const std::string& AStockCode);
  bool Request202021(const std::string& AAccId, const std::string& AAccPwd,
                     TRequestResponseEvent AResponseEvent);
  bool Request202021(TRequestResponseEvent AResponseEvent);
  bool Request204006();
  bool Request205020(const std::string& AAccId, const std::string& AAccPwd,
                     platform::TDateTime AStartDate, platform::TDateTime AEndDate);
  bool Request205020(platform::TDateTime AStartDate, platform::TDateTime AEndDate);
  bool Request210006(const std::string& AAccId, const std::string& AAccPwd,
                     TRequestResponseEvent AResponseEvent);
  bool Request210006(TRequestResponseEvent AResponseEvent);
  bool Request210016(const std::string& AAccId, const std::string& AAccPwd, uint8_t AOrderGubun,
                     uint8_t ASearchGubun, const std::string& AStockCode,
                     platform::TDateTime AQDate, const TJsonObject* AReqJO);
  bool Request210016(platform::TDateTime AQDate, const TJsonObject* AReqJO);
  bool Request210016(const TJsonObject* AReqJO);
  bool RequestOrder(const std::string& AStockCode, const std::string& AMemeGubun,
                    const std::string& AAccId, const std::string& AAccPwd,
                    Lib::Types::TOrderReqType AOrderReqType, int32_t APrice, int32_t AQty);
  bool RequestOrder(const std::string& AStockCode, const std::string& AMemeGubun,
                    Lib::Types::TOrderReqType AOrderReqType, int32_t APrice, int32_t AQty);
  bool RequestCancelOrder(const std::string& AStockCode, const std::string& AAccId,
                          const std::string& AAccPwd, const std::string& AOrgOrderNo);
  bool RequestCancelOrder(const std::string& AStockCode, const std::string& AOrgOrderNo);
  bool Request901015(const std::string& AHtsid, const std::string& ACode,
                     TRequestResponseEvent AResponseEvent);
  bool Request300001(const std::string& AStockCode, const std::string& AOutFlag,
                     const std::string& ATSFlag, TRequestResponseEvent AResponseEvent);
  bool Request300001(const std::string& AStockCode, TRequestResponseEvent AResponseEvent);
  bool Request300002(const std::string& AStockCode, const std::string& AOutFlag,
                     const std::string& ATSFlag);
  bool Request300008(const std::string& AStockCode, TRequestResponseEvent AResponseEvent);
  bool Request301004(const std::string& AStockCode, platform::TDateTime ADestDate,
                     int AReadCount, TRequestResponseEvent AResponseEvent);
  bool Request401001(const std::string& AStockCode, platform::TDateTime AEndDate, int AReadCount,
                     TRequestResponseEvent AResponseEvent);
  bool Request400029(const std::string& AStockCode, platform::TDateTime AEndDate, int AReadCount,
                     TRequestResponseEvent AResponseEvent);
  bool Request711005(const std::string& AStockCode, platform::TDateTime AEndDate, int AReadCount,
                     TRequestResponseEvent AResponseEvent);
  // KOSPI, then KOSDAQ.
  bool Request311003(TRequestResponseEvent AResponseEvent);
  bool Request311003Kospi(TRequestResponseEvent AResponseEvent);
  bool Request311003Kosdaq(TRequestResponseEvent AResponseEvent);
  bool Request312009(const std::string& ABasedate, uint8_t AJanggubun,
                     TRequestResponseEvent AResponseEvent);
  bool Request312009(uint8_t AJanggubun, TRequestResponseEvent AResponseEvent);
  bool Request313001(const std::string& AStockCode, TRequestResponseEvent AResponseEvent);
  bool Request309002(const std::string& AJongcodelist, TRequestResponseEvent AResponseEvent);
  bool Request306107(TRequestResponseEvent AResponseEvent);
  bool Request325001(Lib::Types::TStockMarketType AStockMarketType,
                     TRequestResponseEvent AResponseEvent);
  bool Request701001(TRequestResponseEvent AResponseEvent);
  bool Request324021(TRequestResponseEvent AResponseEvent);
  bool Request324020(TIndexChartMarketType AMarketType, TRequestResponseEvent AResponseEvent);
  bool Request000002(::Data::Types::TMarketType AJisuMarketType,
                     TRequestResponseEvent AResponseEvent);
  bool Request401004Up(::Data::Types::TMarketType AMarketType, const std::string& AUpCode,
                       platform::TDateTime AEndDate, int AReadCount,
                       TRequestResponseEvent AResponseEvent);
  bool Request401004Up(::Data::Types::TMarketType AMarketType, const std::string& AUpCode,
                       int AReadCount, TRequestResponseEvent AResponseEvent);
  bool Request402001(const std::string& AStockCode, int ATimeunintInt,
                     platform::TDateTime AEndDateTime, int AReadCount,
                     TRequestCandleEvent ACandleEvent,
                     TRequstResponseBeginEvent AResponseBeginEvent,
                     TRequestResponseEvent AResponseEvent);
  bool Request402001Up(::Data::Types::TMarketType AMarketType, const std::string& AUpCode,
                       int ATimeunintInt, platform::TDateTime AEndDateTime, int AReadCount,
                       TRequestCandleEvent ACandleEvent,
                       TRequstResponseBeginEvent AResponseBeginEvent,
                       TRequestResponseEvent AResponseEvent);
  // Ends today at 23:59:59.999.
  bool Request402001Up(::Data::Types::TMarketType AMarketType, const std::string& AUpCode,
                       int ATimeunintInt, int AReadCount, TRequestCandleEvent ACandleEvent,
                       TRequstResponseBeginEvent AResponseBeginEvent,
                       TRequestResponseEvent AResponseEvent);
  bool Request402001Jisu(::Data::Types::TMarketType AMarketType, int ATimeunintInt, int AReadCount,
                         TRequestItemEvent AReponseItemEvent,
                         TRequestResponseEvent AResponseEvent);
  bool Request332008(std::vector<::Data::Items::Shared::TRealtimeVIData>* AList, int32_t AVi_gubun,
                     TRequestResponseEvent AResponseEvent);
  // The static then the dynamic VI list; the callback gets the second request (or the step that
  // failed). A call while a chain runs is ignored.
  bool Request332008All(TRequestResponseEvent AResponseEvent);
  bool IsRequest332008Working() const { return FIsRequest332008Working; }

  // Investor flows, signals and screening lists.
  bool Request308005(int32_t ASignalType, const std::string& AStockCode,
                     TRequestResponseEvent AResponseEvent);
  // No start date; the end date goes out as "YYYYMMDD".
  bool Request323036(uint8_t AReadCount, const std::string& AStockCode, uint8_t AVolmoney_gubun,
                     uint8_t ADay_gubun, uint8_t AMeme_gubun, platform::TDateTime AEndDate,
                     TRequestResponseEvent AResponseEvent);
  bool Request323037(const DSO::TSPDataDic* ATotalDic, const std::string& AStockCode,
                     TRequestResponseEvent AResponseEvent);
  bool Request323038(uint8_t AReadCount, const std::string& AStockCode,
                     platform::TDateTime AEndDate, TRequestResponseEvent AResponseEvent);
  // One page of the whole market's ranking; a further page passes the finished page's NextReqId
  // and NextKey and the same dictionary.
  bool Request323040General(DSO::TSPDataDic* ADic, platform::TDateTime ADate, uint8_t ASun_gubun,
                            uint8_t AMeme_gubun, int ANextReqId, int32_t ANextKey,
                            TRequestResponseEvent AResponseEvent);
  bool Request324008(uint8_t AJang, const std::string& AUpCode, const std::string& ABasedate,
                     uint8_t AVolmoneygubun, int32_t AReadCount,
                     TRequestResponseEvent AResponseEvent);
  bool Request336200(int32_t ATradeLogicIndex, int32_t ASignalVolume, const TJsonObject& AReqJO,
                     TRequestResponseEvent AResponseEvent);
  bool Request336203(int32_t ATradeLogicIndex, int32_t ASignalVolume, const TJsonObject& AReqJO,
                     TRequestResponseEvent AResponseEvent);

  // Finance and company data.
  bool Request333003(const std::string& AStk_cd, int32_t AReadcnt,
                     TRequestResponseEvent AResponseEvent);
  bool Request333007(const std::string& AStk_cd, int32_t AReadcnt,
                     TRequestResponseEvent AResponseEvent);
  bool Request333013(const DSO::TGrowthScreenInputs& AInputs,
                     TRequestResponseEvent AResponseEvent);
  // One page of the finance ranking of all stocks into ATotalDic (market division 3, form 0).
  bool Request334001(std::map<std::string, ::Data::Types::TStockFinanceData>& ATotalDic,
                     uint8_t AGubun, uint8_t AGubun2, const DSO::TFinanceRankNextData& ANextData,
                     int ANextReqId, TRequestResponseEvent AResponseEvent);
  bool Request334001Stock(const std::string& AStockCode, TRequestResponseEvent AResponseEvent);
  bool Request337012(const std::string& AJongcode, int32_t AItemgbn, int32_t ASetlgbn,
                     int32_t ACondgbn, int32_t AExptgbn, TRequestResponseEvent AResponseEvent);
  bool Request337021(const std::string& AJongcode, int32_t ADatagbn, int32_t ASetlgbn,
                     int32_t ACongbn, TRequestResponseEvent AResponseEvent);
  // The next year's estimate of a stock.
  bool Request333013_AnnualForecast(const std::string& AStockCode,
                                    TResponseStockYearFinance AResponseEvent);
  // Sales, operating profit and net profit by quarter, 250 ms apart, gathered in the finance
  // cache, which holds nothing of the stock before and after. A step that fails leaves its item
  // out; the callback always comes.
  bool Request337012(const std::string& AStockCode, TResponseStockQuarterFinance AResponseEvent);

  static bool CanRequestSPTR();
  static bool CanRequestJisuSPTR();
  // The service hours 07:15:00.000 to 23:59:59.999.
  static bool IsServiceHours();

 private:
  [[no_unique_address]] platform::ThreadChecker FThreadChecker;  // the user-interface thread
  bool SendWaitingRequest(const TRequestPtr& ARequest);
  // Ends a request that leaves the queue without its reply.
  static void Fail(const TRequestPtr& ARequest, int AErrorCode, const std::string& AMsg);

  TRequestList FWaitingList{TRequestListType::rltWaiting};
  TRequestList FActiveList{TRequestListType::rltActive};
  OpenApi::Libs::Quorel::Engine::TRequestQueueCore FQueue;
  bool FIsRequest332008Working = false;
  // Calls queued on the loop run only while the queue lives.
  platform::WeakFactory<TRequests> FWeak{this};
};

// The process-wide queue, created by the engine's start-up.
TRequests& Requests();

}  // namespace Hts::Quorel::Requests
