#pragma once
// The TR request queue of the trading control (TRequests, unit OpenApi.Libs.KH.Requests) and its
// requests: every query and order goes through it. It names each request, gives it a screen
// number, keeps the broker's pacing (a request of a type goes only when more than 399 ms have
// passed since the last one of that type left; strictly first in first out), tries again 100 ms
// after an overload refusal, matches each reply to its request by name, lets the request parse
// it and hands the finished request to the caller's callback; a send refused otherwise is
// answered at once with the control's code and text.
//
// User-interface thread only. A request belongs to the queue from Add until it is freed right
// after its callback; callers must not keep it. A callback may add or clear requests.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/brokers/kiwoom/kh_lib.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "platform/message_loop.h"
#include "platform/message_windows.h"
#include "platform/weak_ptr.h"

namespace OpenApi::Libs::KH::Data::MyData {

// The estimated assets of the last OPW00003 or OPW00004 reply.
class TMyData {
 public:
  static TMyData& Instance();
  int64_t FTotalAssetAmt = 0;
};

}  // namespace OpenApi::Libs::KH::Data::MyData

namespace OpenApi::Libs::KH::Requests {

enum class TRequestType { CondSearch = 0, Sise = 1, Account = 2, Order = 3, OrderCredit = 4 };

class TRequest;
using TRequestEvent = std::function<void(TRequest* request)>;

// The arguments of a reply event.
struct TResponseArgs {
  std::string sScrNo, sRQName, sTrCode, sRecordName, sPrevNext;
  int nDataLength = 0;
  std::string sErrorCode, sMessage, sSplmMsg;
};

class TRequest {
 public:
  TRequest(TRequestType reqType, std::string scrNo, TRequestEvent responseEvent);
  virtual ~TRequest() = default;
  TRequest(const TRequest&) = delete;
  TRequest& operator=(const TRequest&) = delete;

  // Gives the control the request's inputs.
  virtual void PrepareRequest() = 0;
  // Sends; false to be tried again later (an overload refusal).
  virtual bool ExecuteRequestData();
  // Stores the error code and messages; the members then parse and call DoResponse.
  virtual void ProcessResponse(const TResponseArgs& args);

  std::string ReqKey() const;
  void DoResponse();

  TRequestType ReqType() const { return FReqType; }
  const std::string& RQName() const { return FRQName; }
  const std::string& ScrNo() const { return FScrNo; }
  const std::string& TRName() const { return FTRName; }
  const std::string& RespErrorCode() const { return FRespErrorCode; }
  const std::string& RespMessage() const { return FRespMessage; }
  const std::string& RespSplmMsg() const { return FRespSplmMsg; }
  const TJsonObject& ReqJO() const { return FReqJO; }
  const TJsonObject& RespJO() const { return FRespJO; }
  // Set when the control refused the send with a code other than an overload.
  bool IsSendRefused() const { return FIsSendRefused; }

  // Reply readers: the field of row `index`, stored in jo (when given) under newItemName or
  // itemName.
  std::string SetCommDataEx(TJsonObject* jo, const std::string& trCode,
                            const std::string& recordName, int index, const std::string& itemName,
                            const std::string& newItemName = {});
  int SetCommDataExI(TJsonObject* jo, const std::string& trCode, const std::string& recordName,
                     int index, const std::string& itemName, const std::string& newItemName = {});
  int64_t SetCommDataExL(TJsonObject* jo, const std::string& trCode, const std::string& recordName,
                         int index, const std::string& itemName,
                         const std::string& newItemName = {});
  double SetCommDataExF(TJsonObject* jo, const std::string& trCode, const std::string& recordName,
                        int index, const std::string& itemName,
                        const std::string& newItemName = {});
  // A text with "." is a float; any other is an integer of hundredths (1234 is 12.34).
  double SetCommDataExP(TJsonObject* jo, const std::string& trCode, const std::string& recordName,
                        int index, const std::string& itemName,
                        const std::string& newItemName = {});
  static double PercentFromText(const std::string& text);

  // A reply field and how it reads: s text, I, L 32- and 64-bit integer, F float, P percentage.
  struct TField {
    const char* name;
    char kind;
  };

 protected:
  // Inputs as the control takes them: a text, numbers as decimal text.
  static std::string InputText(const TJsonObject& value);
  void Input(const std::string& id, const std::string& key);
  // Reads fields of one row.
  void ReadFields(TJsonObject& jo, const std::string& trCode, const std::string& recordName,
                  int index, const std::vector<TField>& fields);
  void ReadRows(const std::string& key, const std::string& trCode, const std::string& countRecord,
                const std::string& fieldRecord, const std::vector<TField>& fields);
  void AnswerRefusal(int code, const std::string& message);
  void LogSend(const char* format, int result);

  TRequestType FReqType;
  TJsonObject FReqJO = TJsonObject::object();
  TJsonObject FRespJO = TJsonObject::object();
  TRequestEvent FResponseEvent;
  std::string FRQName;
  std::string FScrNo;
  std::string FTRName;
  std::string FRespErrorCode;
  std::string FRespSplmMsg;
  std::string FRespMessage;
  bool FIsSendRefused = false;
};

// The queue's members; the back end core reads their reply objects.
class TRequestOrder : public TRequest {
 public:
  TRequestOrder(TRequestType type, std::string rqName, std::string scrNo, TJsonObject inputs,
                TRequestEvent cb);
  void PrepareRequest() override {}
  void ProcessResponse(const TResponseArgs& args) override;
  int FOrderNo = 0;
};

// "HHMMSS" (a five-digit text gets a leading "0") added to today; today at 00:00:00 when
// unreadable.
platform::TDateTime KHTimeToDateTime(const std::string& text);

class TRequests final : public Lib::TKHRequestQueueLink {
 public:
  static constexpr int kPaceMs = 400;
  static constexpr int kRetryMs = 100;  // after an overload refusal
  static constexpr int kScrNoWrap = 200;
  static constexpr platform::UINT WM_PUMP = 0x8000 + 1;  // WM_APP + 1

  static TRequests& Instance();
  // Frees the queue; its requests are dropped without callbacks.
  static void FreeInstanceEx();
  static std::string NewRQName();

  TRequests();
  ~TRequests();
  TRequests(const TRequests&) = delete;
  TRequests& operator=(const TRequests&) = delete;

  std::string NewScrNo();
  void ProcessResponse(const std::string& sScrNo, const std::string& sRQName,
                       const std::string& sTrCode, const std::string& sRecordName,
                       const std::string& sPrevNext, int nDataLength, const std::string& sErrorCode,
                       const std::string& sMessage, const std::string& sSplmMsg) override;
  void FreeWithLibrary() override { FreeInstanceEx(); }
  // Drops every request without its callback.
  void ClearRequests();

  TRequest* RequestOPT10001(const std::string& itemCode, TRequestEvent cb);
  TRequest* RequestOPT10004(const std::string& itemCode, TRequestEvent cb);
  TRequest* RequesttOPT10074(const std::string& acctNo, platform::TDateTime beginDate,
                             platform::TDateTime endDate, TRequestEvent cb);
  TRequest* RequestOPT10075_Miche(const std::string& acctNo, TRequestEvent cb);
  TRequest* RequestOPW00001(const std::string& acctNo, TRequestEvent cb);
  TRequest* RequestOPW00003(const std::string& acctNo, TRequestEvent cb);
  TRequest* RequestOPW00004(const std::string& acctNo, TRequestEvent cb);
  TRequest* RequestOPW00005(const std::string& acctNo, TRequestEvent cb);
  TRequest* RequestOPW00007(const std::string& acctNo, TRequestEvent cb);
  TRequest* RequestOPW00017(const std::string& acctNo, TRequestEvent cb);
  TRequest* RequestOPW00018(const std::string& acctNo, const std::string& queryGubun,
                            TRequestEvent cb);
  TRequest* RequestOrder(const std::string& sAccNo, int nOrderType, const std::string& sCode,
                         int nQty, int nPrice, const std::string& sHogaGB,
                         const std::string& sOrgOrderNo, TRequestEvent cb);
  TRequest* RequestOrderCredit(const std::string& sAccNo, int nOrderType, const std::string& sCode,
                               int nQty, int nPrice, const std::string& sHogaGB,
                               const std::string& sCreditGB, const std::string& sLoanDate,
                               const std::string& sOrgOrderNo, TRequestEvent cb);

  size_t WaitCount() const { return FWaitList.size() + FWaitCondSearchList.size(); }
  size_t ActiveCount() const { return FActiveList.size(); }
  bool IsPumpTimerArmed() const;

 private:
  using TList = std::deque<std::unique_ptr<TRequest>>;
  enum class TSendResult { Empty, Sent, Paced, Refused };

  TRequest* Add(std::unique_ptr<TRequest> request);
  void Pump();
  TSendResult TrySendHead(TList& list, bool isCondSearch, int& waitMs);
  void ArmPumpTimer(int waitMs);
  void KillPumpTimer();

  platform::MessageLoop* FLoop = nullptr;
  platform::HWND FHandle = nullptr;
  TList FWaitList;
  TList FActiveList;
  TList FWaitCondSearchList;
  std::map<std::string, TRequest*> FActiveDic;
  std::map<TRequestType, platform::TDateTime> FLastTimeStampDic;
  std::map<std::string, platform::TDateTime> FCondSearchDic;
  int FScrNoSeq = 0;
  bool FIsDestroying = false;
  platform::TimerId FPumpTimer = 0;
  platform::WeakFactory<TRequests> FWeak{this};  // last
};

}  // namespace OpenApi::Libs::KH::Requests
