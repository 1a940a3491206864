#pragma once
// The engine's account, order and trade-history requests, and the balance request. The order,
// cancel and account requests write the password to the request, never to a log.

#include <string>

#include "app/hts/hts_types.h"
#include "app/hts/requests.h"

namespace Hts::Quorel::Requests::DSO {

using Lib::Types::TOrderReqType;

// Deposit and balance of an account; fills the balance object and the engine's data store.
class TRequest202021 : public TRequest {
 public:
  TRequest202021(std::string AAccId, std::string AAccPwd, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest202021"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  const std::string& AccId() const { return FAccId; }

 private:
  std::string FAccId;
  std::string FAccPwd;
};

// A cash order; "100001" buys, "100002" sells. No callback.
class TRequestOrder : public TRequest {
 public:
  TRequestOrder(std::string AStockCode, std::string AAccId, std::string AAccPwd,
                std::string AMemeGubun, TOrderReqType AOrderReqType, int32_t APrice, int32_t AQty);
  std::string ClassName() const override { return "TRequestOrder"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  const std::string& JumunCond() const { return FJumunCond; }

 private:
  std::string FAccId, FAccPwd, FMemeGubun, FStockName, FJumunCond;
  TOrderReqType FOrderReqType;
  int32_t FPrice, FQty;
};

// Cancels an order by its number. No callback.
class TRequestCancelOrder : public TRequest {
 public:
  TRequestCancelOrder(std::string AStockCode, std::string AAccId, std::string AAccPwd,
                      std::string AOrgOrderNo);
  std::string ClassName() const override { return "TRequestCancelOrder"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  const std::string& AOrgOrderNo() const { return FOrgOrderNo; }

 private:
  std::string FAccId, FAccPwd, FOrgOrderNo, FStockName, FTimeGubun;
  int32_t FJangGubun = 0;
};

// Today's orders and fills.
class TRequest201001 : public TRequest {
 public:
  TRequest201001(std::string AAccId, std::string AAccPwd, platform::TDateTime AQDate,
                 uint8_t AOrderGubun, uint8_t ASearchGubun, std::string AStockCode,
                 const TJsonObject* AReqJO, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest201001"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

 private:
  std::string FAccId, FAccPwd;
  platform::TDateTime FQDate;
  uint8_t FOrderGubun, FSearchGubun;
};

// Trade history by execution. No callback.
class TRequest201007 : public TRequest {
 public:
  TRequest201007(std::string AAccId, platform::TDateTime ADestDate, std::string AQryTp,
                 std::string AStockCode);
  std::string ClassName() const override { return "TRequest201007"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

 private:
  std::string FAccId;
  platform::TDateTime FDestDate;
  std::string FQryTp;
};

// Orderable cash, handed to the balance object. No callback.
class TRequest204006 : public TRequest {
 public:
  TRequest204006(std::string AAccId, std::string AAccPwd);
  std::string ClassName() const override { return "TRequest204006"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

 private:
  std::string FAccId, FAccPwd;
};

// Trading profit by day over a period, handed to the engine's data store. No callback.
class TRequest205020 : public TRequest {
 public:
  TRequest205020(std::string AAccId, std::string AAccPwd, platform::TDateTime AStartDate,
                 platform::TDateTime AEndDate);
  std::string ClassName() const override { return "TRequest205020"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

 private:
  std::string FAccId, FAccPwd;
  platform::TDateTime FStartDate, FEndDate;
};

// Unfilled orders; fills the open-order list.
class TRequest210006 : public TRequest {
 public:
  TRequest210006(std::string AAccId, std::string AAccPwd, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest210006"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

 private:
  std::string FAccId, FAccPwd;
};

// Today's orders and fills, handed to the engine's data store. No callback.
class TRequest210016 : public TRequest {
 public:
  TRequest210016(std::string AAccId, std::string AAccPwd, uint8_t AOrderGubun,
                 uint8_t ASearchGubun, std::string AStockCode, platform::TDateTime AQDate,
                 const TJsonObject* AReqJO);
  std::string ClassName() const override { return "TRequest210016"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

 private:
  std::string FAccId, FAccPwd, FStockName;
  uint8_t FOrderGubun, FSearchGubun;
  platform::TDateTime FQDate;
};

// The account number behind an HTS user id.
class TRequest901015 : public TRequest {
 public:
  TRequest901015(std::string AHtsid, std::string ACode, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest901015"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  const std::string& AccntNo() const { return FAccntNo; }
  bool IsValid() const { return FIsValid; }

 private:
  std::string FHtsid, FCode, FAccntNo;
  bool FIsValid = false;
};

}  // namespace Hts::Quorel::Requests::DSO
