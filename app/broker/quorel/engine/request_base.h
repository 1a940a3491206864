#pragma once
// What every DSO request of both Quorel engines carries: its ids, state and time stamps, the
// request and reply documents, and the readers that store one field of the latest reply into a
// document. An engine's request class derives from it, names its session's field readers
// (Fields) and adds its own completion rules. User-interface thread only; no locks.

#include <cstdint>
#include <memory>
#include <string>

#include "app/broker/quorel/engine/request_types.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "platform/thread_check.h"

namespace OpenApi::Libs::Quorel::Engine {

class TFieldReader;
template <class TReq>
class TRequestListCore;

class TRequestBase {
 public:
  explicit TRequestBase(int ASeq);
  virtual ~TRequestBase();
  TRequestBase(const TRequestBase&) = delete;
  TRequestBase& operator=(const TRequestBase&) = delete;

  int ReqId() const { return FReqId; }
  void SetReqId(int Value) { FReqId = Value; }
  TJsonObject& RespJO() { return *FRespJO; }
  const TJsonObject& RespJO() const { return *FRespJO; }
  const std::string& StockCode() const { return FStockCode; }
  const std::string& DSOId() const { return FDSOId; }
  TReqType ReqType() const { return FReqType; }
  int Seq() const { return FSeq; }
  platform::TDateTime WaitTimeStamp() const { return FWaitTimeStamp; }
  platform::TDateTime ActiveTimeStamp() const { return FActiveTimeStamp; }
  platform::TDateTime DoneTimeStamp() const { return FDoneTimeStamp; }
  TReqStatus Status() const { return FStatus; }
  int NextReqId() const { return FNextReqId; }
  bool IsReqDone() const { return FIsReqDone; }
  bool IsError() const { return FIsError; }
  int ErrorCode() const { return FErrorCode; }

  // Request and response documents; the readers take the field of the latest reply of that DSO
  // id, and a target of null reads and stores nothing.
  void ClearReqJO();
  void UpdateReqJO(const std::string& AName, const std::string& AValue);
  void UpdateReqJO(const std::string& AName, int AValue);
  static void UpdateJO(TJsonObject* AJO, const std::string& AName, const std::string& AValue);
  static void UpdateJO(TJsonObject* AJO, const std::string& AName, int AValue);
  static void UpdateJO(TJsonObject* AJO, const std::string& AName, double AValue);
  // Read one field of the reply and store it in AJO under AKeyName (or AFieldName).
  std::string UpdateJOString(TJsonObject* AJO, const std::string& ADSOId,
                             const std::string& ABlockName, const std::string& AFieldName,
                             int AIndex, const std::string& AKeyName = {});
  int32_t UpdateJOInteger(TJsonObject* AJO, const std::string& ADSOId,
                          const std::string& ABlockName, const std::string& AFieldName,
                          int AIndex, const std::string& AKeyName = {});
  int64_t UpdateJOInt64(TJsonObject* AJO, const std::string& ADSOId, const std::string& ABlockName,
                        const std::string& AFieldName, int AIndex,
                        const std::string& AKeyName = {});
  double UpdateJOFloat(TJsonObject* AJO, const std::string& ADSOId, const std::string& ABlockName,
                       const std::string& AFieldName, int AIndex,
                       const std::string& AKeyName = {});
  double UpdateJODouble(TJsonObject* AJO, const std::string& ADSOId,
                        const std::string& ABlockName, const std::string& AFieldName, int AIndex,
                        const std::string& AKeyName = {});
  // The object under the decimal text of AIndex, created when missing.
  TJsonObject& GetRespIndexJO(int AIndex);
  // Into the top level for AIndex < 0, else into the per-index object.
  void UpdateRespJO(const std::string& AName, const std::string& AValue, int AIndex = -1);
  void UpdateRespJO(const std::string& AName, int AValue, int AIndex = -1);
  void UpdateRespJO(const std::string& AName, double AValue, int AIndex = -1);
  void UpdateRespJOString(const std::string& AName, const std::string& ABlockName, int AIndex);
  void UpdateRespJOInteger(const std::string& AName, const std::string& ABlockName, int AIndex);
  void UpdateRespJODouble(const std::string& AName, const std::string& ABlockName, int AIndex);
  void UpdateRespJOByte(const std::string& AName, const std::string& ABlockName, int AIndex);

  // A copy of the document with the values of password fields ("passwd", "AccPwd", ...)
  // replaced, at any depth.
  static TJsonObject Redacted(const TJsonObject& AJO);
  static bool IsSecretField(const std::string& AName);
  static constexpr const char* kRedacted = "****";

 protected:
  // The session of the request's engine, whose readers take the reply's fields.
  virtual TFieldReader& ReplyFields() const = 0;

  int FReqId = 0;
  std::unique_ptr<TJsonObject> FReqJO;
  std::unique_ptr<TJsonObject> FRespJO;
  std::string FStockCode;
  std::string FDSOId;
  TReqType FReqType = TReqType::rtOrder;
  int FSeq = 0;
  platform::TDateTime FWaitTimeStamp = 0;
  platform::TDateTime FActiveTimeStamp = 0;
  platform::TDateTime FDoneTimeStamp = 0;
  TReqStatus FStatus = TReqStatus::rsNone;
  int FNextReqId = -1;
  bool FIsDestroying = false;
  bool FIsReqDone = false;
  int FReqCount = 0;
  bool FIsError = false;
  int FErrorCode = 0;
  [[no_unique_address]] platform::ThreadChecker FThreadChecker;  // the thread that made it

 private:
  template <class TReq>
  friend class TRequestListCore;
};

}  // namespace OpenApi::Libs::Quorel::Engine
