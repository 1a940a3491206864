#pragma once
// The Kyobo back end's request queue (TCustomRequestMan) and the request base classes. The queue
// owns a request from its addition until its reply, its refusal or Clear: it keeps the waiting
// requests in order, sends them while fewer than 20 are in flight, and matches the control's
// replies to them by request id. User-interface thread only; nothing is locked.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/brokers/kyobo/custom_comm_agent.h"
#include "app/brokers/kyobo/data_common.h"
#include "platform/date_time.h"
#include "platform/message_windows.h"
#include "platform/thread_check.h"

namespace OpenApi::Libs::Kyobo::Request::Custom {

using CustomCommAgent::TFidRows;
using Data::Common::TOrderTriggerType;

class TCustomRequestMan;
class TCustomRequest;

using TCustomRequestResponseEvent = std::function<void(TCustomRequest& request)>;

// What a request that could not be sent completes with.
inline constexpr const char* kSendFailedErrorCode = "-1";
inline constexpr const char* kSendFailedMessage = "전송 실패";

class TCustomRequest {
 public:
  TCustomRequest(TCustomRequestMan* requestMan, TCustomRequestResponseEvent responseEvent);
  virtual ~TCustomRequest();
  TCustomRequest(const TCustomRequest&) = delete;
  TCustomRequest& operator=(const TCustomRequest&) = delete;

  virtual std::string ClassName() const { return "TCustomRequest"; }
  // Sends the request; true when the control took it (FReqId then holds its id).
  virtual bool ProcessRequest() = 0;
  // Calls the response callback when one is set.
  void DoResponseEvent();

  nlohmann::ordered_json& RespJO() { return *FRespJO; }

  std::string FRespErrorCode;
  std::string FRespSplMsg;
  std::string FRespMessage;
  TCustomRequestMan* FOwner;
  int FReqId = 0;
  bool FIsValid = true;
  TCustomRequestResponseEvent FResponseEvent;

 private:
  std::unique_ptr<nlohmann::ordered_json> FRespJO;
};

class TCustomFIDRequest : public TCustomRequest {
 public:
  static constexpr int kMaxRequestCount = 3000;

  TCustomFIDRequest(TCustomRequestMan* requestMan, std::string gid, std::string screenNo,
                    TCustomRequestResponseEvent responseEvent);

  std::string ClassName() const override { return "TCustomFIDRequest"; }
  // A name already set keeps its place; an empty value removes the name.
  void AddQueryPart(const std::string& fid, const std::string& value);
  bool ProcessRequest() override;
  virtual void ProcessResponse(const std::string& trCode, const TFidRows& rows,
                               const std::string& preNext, const std::string& preNextString,
                               const std::string& errorCode, const std::string& msg) {}

  std::vector<std::pair<std::string, std::string>> FKeyPartList;  // name=value, in order
  std::string FGID;
  std::vector<std::string> FFIDListArray;
  std::string FMarketGB = "J";
  std::string FScreenNo;
  int FMaxRequestCount = kMaxRequestCount;
};

class TCustomTRRequest : public TCustomRequest {
 public:
  TCustomTRRequest(TCustomRequestMan* requestMan, std::string trCode, std::string destination,
                   std::string screenNo, TCustomRequestResponseEvent responseEvent);

  std::string ClassName() const override { return "TCustomTRRequest"; }
  bool ProcessRequest() override;
  // `data` is the reply record's code page 949 bytes.
  virtual void ProcessResponse(int reqId, const std::string& trCode, const std::string& data,
                               int dataLength, const std::string& preNext,
                               const std::string& errorCode, const std::string& message,
                               const std::string& splmMsg) {}

  // The fixed-width input record: zero-filled, each field the UTF-8 bytes of its text cut to its
  // width. Sets FInputData and FInputDataLen.
  void SetInputSize(size_t size);
  void WriteField(size_t offset, size_t width, std::string_view text);

  std::string FDestination;
  int FBPublic = 0;
  std::string FInputData;
  int FEncrypt = 0;
  std::string FTRCode;
  std::string FScreenNo;
  int FInputDataLen = 0;
  int FPrevNext = 0;
  // The reply carried data; false for an empty reply and for a request that was not sent.
  bool FHasData = false;
};

class TCustomOrderRequest : public TCustomRequest {
 public:
  TCustomOrderRequest(TCustomRequestMan* requestMan, std::string accNo, std::string accPwd,
                      std::string stockCode, int orderType, int jangTimeGb,
                      std::string bidPriceCode, int condType, int qty, int price,
                      std::string orgOrderNo, TOrderTriggerType orderTriggerType, bool isCredit,
                      std::string creditType, int creditOrderCode, std::string creditLoanDateText,
                      TCustomRequestResponseEvent responseEvent);

  std::string ClassName() const override { return "TCustomOrderRequest"; }
  bool ProcessRequest() override;
  virtual void ProcessResponse(int reqId, const std::string& trCode, const std::string& data,
                               int dataLength, const std::string& preNext,
                               const std::string& errorCode, const std::string& message,
                               const std::string& splmMsg);

  int FPrice;
  std::string FStockCode;
  int FQty;
  std::string FOrgOrderNo;
  std::string FAccNo;
  std::string FAccPwd;  // never logged
  std::string FBidPriceCode;
  int FCondType;
  int FJangTimeGb;
  int FOrderType;
  TOrderTriggerType FOrderTriggerType;
  std::string FCreditType;
  bool FIsCredit;
  int FCreditOrderCode;
  std::string FCreditLoanDateText;

 protected:
  // Logs the reply (without the record) and keeps its texts.
  void StoreResponseTexts(int reqId, const std::string& trCode, const std::string& data,
                          int dataLength,
                          const std::string& preNext, const std::string& errorCode,
                          const std::string& message, const std::string& splmMsg);
};

class TCustomRequestMan : public CustomCommAgent::TKyoboRequestQueueLink {
 public:
  static constexpr platform::UINT WM_CHECK_SEND_REQUEST = 0x8000 + 1;  // WM_APP + 1
  static constexpr int kMaxConcurrentRequestCount = 20;

  // The queue's window lives on the calling thread's loop.
  TCustomRequestMan();
  virtual ~TCustomRequestMan();
  TCustomRequestMan(const TCustomRequestMan&) = delete;
  TCustomRequestMan& operator=(const TCustomRequestMan&) = delete;

  // Takes the request when it is valid; an invalid one is freed at once.
  void Add(std::unique_ptr<TCustomRequest> request);
  void AddIdleList(std::unique_ptr<TCustomRequest> request);
  void CheckSendRequest();
  void Clear();

  int Count() const { return static_cast<int>(FIdleList.size()); }
  int ActiveCount() const { return static_cast<int>(FActiveDics.size()); }
  TCustomRequest* GetItems(int index) const;
  TCustomRequest* GetItemsByReqId(int reqId) const;

  // The control's replies. `rows` is null for a reply without data.
  void ProcessFIDResponse(int rqId, const std::string& trCode, const TFidRows* rows,
                          const std::string& preNext, const std::string& preNextString,
                          const std::string& errorCode, const std::string& msg) override;
  void ProcessTRResponse(int rqId, const std::string& trCode, const std::string& data,
                         int dataLength, const std::string& preNext,
                         const std::string& errorCode, const std::string& message,
                         const std::string& splmMsg) override;

 private:
  [[no_unique_address]] platform::ThreadChecker FThreadChecker;  // the user-interface thread
  void SendIdleRequests();
  void PostMessageCheckSendRequest();
  // A request the control did not take completes as a failed send, then goes.
  void CompleteUnsent(std::unique_ptr<TCustomRequest> request);
  std::unique_ptr<TCustomRequest> TakeActive(int reqId);

  bool FIsDestroying = false;
  platform::HWND FHandle = nullptr;
  std::deque<std::unique_ptr<TCustomRequest>> FIdleList;  // oldest first
  std::unordered_map<int, std::unique_ptr<TCustomRequest>> FActiveDics;  // request id -> request
  int FMaxConcurrentRequestCount = kMaxConcurrentRequestCount;
};

}  // namespace OpenApi::Libs::Kyobo::Request::Custom

namespace OpenApi::Libs::Kyobo::Request {

using Custom::TCustomRequestResponseEvent;

// The back end's queue with its named add operations (requests.h holds the requests). It is
// registered with the control wrapper while it lives, which hands it every reply.
class TRequestMan : public Custom::TCustomRequestMan {
 public:
  TRequestMan();
  ~TRequestMan() override;
  // Nothing is queued for an empty code.
  void AddFID1000(const std::string& stockCode, TCustomRequestResponseEvent responseEvent);
  void AddFID1012(TCustomRequestResponseEvent responseEvent);
  void AddTRSAAAA000Q7_VerifyPwd(const std::string& accNo, const std::string& accPwd,
                                 bool showCorrectDialog, bool showIncorrectDialog,
                                 TCustomRequestResponseEvent responseEvent);
  void AddTRSACA314Q1AccInfo(const std::string& accNo, const std::string& accPwd,
                             TCustomRequestResponseEvent responseEvent);
  // jangoGB, trCode, creditGB, buyDate and seriNo are the five continuation-key fields.
  void AddTRSACA609Q1Jango(const std::string& acctNo, const std::string& acctPwd,
                           const std::string& prevNext, const std::string& jangoGB,
                           const std::string& trCode, const std::string& creditGB,
                           const std::string& buyDate, const std::string& seriNo,
                           TCustomRequestResponseEvent responseEvent);
  void AddTRSACA073Q2(const std::string& acctNo, const std::string& acctPwd,
                      const std::string& cncd_dtcd, const std::string& slby_dtcd,
                      const std::string& oder_no);
  void AddTRSACA073Q2Miche(const std::string& acctNo, const std::string& acctPwd,
                           const std::string& preNext, const std::string& oder_no,
                           TCustomRequestResponseEvent responseEvent);
  void AddTRSACA073Q2TodayTrade(const std::string& acctNo, const std::string& acctPwd,
                                const std::string& preNext, const std::string& oder_no,
                                TCustomRequestResponseEvent responseEvent);
  void AddTRSACZ118Q1(const std::string& acctNo, const std::string& acctPwd,
                      platform::TDateTime startDate, platform::TDateTime endDate,
                      TCustomRequestResponseEvent responseEvent);
  void AddOrder(const std::string& acctNo, const std::string& acctPwd,
                const std::string& stockCode, int orderType, int jangTimeGB,
                const std::string& bidPriceCode, int condType, int qty, int price,
                const std::string& orgOrderNo, const std::string& extraJOText, bool isCredit,
                const std::string& creditType, int creditOrderCode,
                const std::string& creditLoanDateText, TCustomRequestResponseEvent responseEvent);
  // Called after every real-time order notice; nothing to refresh here.
  void AddRefreshTRs() {}
};

TRequestMan& RequestMan();

}  // namespace OpenApi::Libs::Kyobo::Request
