#pragma once
// The DSO requests of the Quorel back end: one class per TR of the broker's API. A class keeps its
// inputs, writes them into the library's "InBlock1" when the queue sends it, reads the reply into
// its response object and completes through DoResponse; errors are the base class's. The queue
// owns every object. User-interface thread only; no locks.

#include <cstdint>
#include <string>
#include <utility>

#include "app/broker/quorel/engine/quorel_lib_types.h"
#include "app/broker/quorel/requests.h"
#include "platform/date_time.h"

namespace OpenApi::Libs::Quorel::Requests::DSO {

using Lib::Types::TOrderReqType;
using Lib::Types::TStockMarketType;
using platform::TDateTime;

// The account-type code ("gds_acnt_tp") of cash orders, modifications and cancellations; a
// setting of the back end, "A01010001" unless it sets another.
inline constexpr const char* kDefaultQuorelAccountTypeCode = "A01010001";
const std::string& QuorelAccountTypeCode();
void SetQuorelAccountTypeCode(std::string AValue);

// The order kind that the broker executes for a contract-type code: "01", "I1", "F1" -> "01";
// "05", "I2", "F2" -> "05"; "12", "I3" -> "12" (any case); every other code unchanged.
std::string RealMemeGubun(const std::string& AMemeGubun);
// The order condition of a contract-type code: "01" (IOC) for "I.", "02" (FOK) for "F.", else
// "00".
std::string JumunCondition(const std::string& AMemeGubun);
// The market code of a stock (the session's code text as a decimal number), ADefault when the
// text is not a number.
int MarketCode(const std::string& AStockCode, int ADefault);

// ---- orders ---------------------------------------------------------------------------------

// Cash buy (100001) and sell (100002).
class TRequestOrder : public TRequest {
 public:
  TRequestOrder(const std::string& AStockCode, const std::string& AAccId,
                const std::string& AAccPwd, const std::string& AMemeGubun,
                TOrderReqType AOrderReqType, int32_t APrice, int32_t AQty,
                TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequestOrder"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

  TOrderReqType OrderReqType() const { return FOrderReqType; }
  int32_t Price() const { return FPrice; }
  int32_t Qty() const { return FQty; }
  const std::string& AccId() const { return FAccId; }
  const std::string& MemeGubun() const { return FMemeGubun; }
  const std::string& RealMemeGubun() const { return FRealMemeGubun; }
  const std::string& JumunCond() const { return FJumunCond; }
  const std::string& OrderNo() const { return FOrderNo; }

 protected:
  TOrderReqType FOrderReqType;
  int32_t FPrice = 0;
  int32_t FQty = 0;
  std::string FAccId;
  std::string FMemeGubun;
  std::string FAccPwd;
  std::string FJumunCond;
  std::string FStockName;
  std::string FOrderNo;
  std::string FRealMemeGubun;
};

// Credit buy (101001).
class TRequest101001 : public TRequest {
 public:
  TRequest101001(const std::string& AStockCode, const std::string& AAccId,
                 const std::string& AAccPwd, const std::string& AMemeGubun,
                 TOrderReqType AOrderReqType, int32_t APrice, int32_t AQty,
                 TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest101001"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

  const std::string& CreditGubun() const { return FCreditGubun; }

 protected:
  std::string FJumunCond;
  std::string FStockName;
  TOrderReqType FOrderReqType;
  int32_t FPrice = 0;
  int32_t FQty = 0;
  std::string FAccId;
  std::string FOrderNo;
  std::string FMemeGubun;
  std::string FAccPwd;
  std::string FRealMemeGubun;
  std::string FCreditGubun;
};

// Credit sell with the loan date (101002).
class TRequest101002 : public TRequest {
 public:
  TRequest101002(const std::string& AStockCode, const std::string& AAccId,
                 const std::string& AAccPwd, const std::string& AMemeGubun,
                 TOrderReqType AOrderReqType, int32_t APrice, int32_t AQty,
                 const std::string& ALoanDateText, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest101002"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

  const std::string& LoanDateText() const { return FLoanDateText; }

 protected:
  std::string FJumunCond;
  std::string FStockName;
  TOrderReqType FOrderReqType;
  int32_t FPrice = 0;
  int32_t FQty = 0;
  std::string FAccId;
  std::string FOrderNo;
  std::string FMemeGubun;
  std::string FAccPwd;
  std::string FCreditGubun;
  std::string FRealMemeGubun;
  std::string FLoanDateText;
  uint8_t FOnoffGubun = 0;
};

// Change of an open order (100003).
class TRequestModifyOrder : public TRequest {
 public:
  TRequestModifyOrder(const std::string& AStockCode, const std::string& AAccId,
                      const std::string& AAccPwd, const std::string& AMemeGubun,
                      int32_t AOrgOrderNo, int32_t AOrderPrice, int32_t AOrderQty,
                      TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequestModifyOrder"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

  int32_t OrgOrderNo() const { return FOrgOrderNo; }
  uint8_t JangGubun() const { return FJangGubun; }

 protected:
  int32_t FOrgOrderNo = 0;
  std::string FAccId;
  std::string FAccPwd;
  std::string FModCanGubun;
  std::string FTimeGubun;
  uint8_t FJangGubun = 0;
  std::string FStockName;
  int32_t FOrderPrice = 0;
  int32_t FOrderQty = 0;
  std::string FMemeGubun;
  std::string FJumunCond;
};

// Cancellation of an open order (100004).
class TRequestCancelOrder : public TRequest {
 public:
  TRequestCancelOrder(const std::string& AStockCode, const std::string& AAccId,
                      const std::string& AAccPwd, int32_t AOrgOrderNo,
                      TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequestCancelOrder"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

  int32_t OrgOrderNo() const { return FOrgOrderNo; }
  uint8_t JangGubun() const { return FJangGubun; }

 protected:
  int32_t FOrgOrderNo = 0;
  std::string FAccId;
  std::string FAccPwd;
  std::string FModCanGubun;
  std::string FTimeGubun;
  uint8_t FJangGubun = 0;
  std::string FStockName;
};

// ---- account queries ------------------------------------------------------------------------

// Today's orders and fills (201001). AReqJO, when given, is copied into the request's JO.
class TRequest201001 : public TRequest {
 public:
  TRequest201001(const std::string& AAccId, const std::string& AAccPwd, TDateTime AQDate,
                 uint8_t AOrderGubun, uint8_t ASearchGubun, const std::string& AStockCode,
                 const TJsonObject* AReqJO, int32_t ATargetOrderNo,
                 TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest201001"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

  int32_t TargetOrderNo() const { return FTargetOrderNo; }
  // Whether the row of the target order is a credit ("융자") order.
  bool TargetIsCredit() const { return FTargetIsCredit; }

 protected:
  std::string FAccId;
  std::string FAccPwd;
  uint8_t FSearchGubun = 0;
  TDateTime FQDate = 0;
  uint8_t FOrderGubun = 0;
  int32_t FTargetOrderNo = 0;
  bool FTargetIsCredit = false;
};

// Today's orders and fills, third form (210016). The row of the target order (of the request's
// stock) is also copied under "<<".
class TRequest210016 : public TRequest {
 public:
  TRequest210016(const std::string& AAccId, const std::string& AAccPwd, uint8_t AOrderGubun,
                 uint8_t ASearchGubun, const std::string& AStockCode, TDateTime AQDate,
                 int32_t ATargetOrderNo, const TJsonObject* AReqJO,
                 TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest210016"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

  int32_t TargetOrderNo() const { return FTargetOrderNo; }

 protected:
  std::string FAccId;
  std::string FAccPwd;
  uint8_t FSearchGubun = 0;
  TDateTime FQDate = 0;
  uint8_t FOrderGubun = 0;
  std::string FStockName;
  int32_t FTargetOrderNo = 0;
};

// Trade history by execution (201007).
class TRequest201007 : public TRequest {
 public:
  TRequest201007(const std::string& AAccId, TDateTime ADestDate, const std::string& AQryTp,
                 const std::string& AStockCode, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest201007"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

 protected:
  std::string FAccId;
  TDateTime FDestDate = 0;
  std::string FQryTp;
};

// Balance and positions (202021).
class TRequest202021 : public TRequest {
 public:
  TRequest202021(const std::string& AAccId, const std::string& AAccPwd, bool AIncludeFree,
                 TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest202021"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

  bool IncludeFee() const { return FIncludeFee; }

 protected:
  std::string FAccId;
  std::string FAccPwd;
  bool FIncludeFee = false;
};

// Profit and loss by day (205020).
class TRequest205020 : public TRequest {
 public:
  TRequest205020(const std::string& AAccId, const std::string& AAccPwd, TDateTime AStartDate,
                 TDateTime AEndDate, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest205020"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

 protected:
  std::string FAccId;
  std::string FAccPwd;
  TDateTime FEndDate = 0;
  TDateTime FStartDate = 0;
};

// Open orders (210006).
class TRequest210006 : public TRequest {
 public:
  TRequest210006(const std::string& AAccId, const std::string& AAccPwd,
                 TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest210006"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

 protected:
  std::string FAccId;
  std::string FAccPwd;
};

// Orderable amount (215001). The six inputs are also kept in the JO under "acnt_aid", "passwd",
// "jong_code", "cdt_tp", "jang_gubun" and "sawon_gubun".
class TRequest215001 : public TRequest {
 public:
  TRequest215001(const std::string& AAcnt_aid, const std::string& APasswd,
                 const std::string& AJong_code, const std::string& ACdt_tp, uint8_t AJang_gubun,
                 uint8_t ASawon_gubun, TRequestResponseEvent AResponseEvent);
  // The six values read from a copy of AReqJO.
  TRequest215001(const TJsonObject& AReqJO, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest215001"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

  const std::string& Cdt_tp() const { return FCdt_tp; }
  uint8_t Jang_gubun() const { return FJang_gubun; }

 protected:
  void Init(TRequestResponseEvent AResponseEvent);

  std::string FAcnt_aid;
  std::string FPasswd;
  std::string FJong_code;
  std::string FCdt_tp;
  uint8_t FJang_gubun = 0;
  uint8_t FSawon_gubun = 0;
};

// ---- market data and screening --------------------------------------------------------------

// Current price (300001).
class TRequest300001 : public TRequest {
 public:
  TRequest300001(const std::string& AStockCode, const std::string& AOutFlag,
                 const std::string& ATSFlag, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest300001"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

  uint8_t JangGubun() const { return FJangGubun; }

 protected:
  std::string FOutFlag;
  std::string FTSFlag;
  uint8_t FJangGubun = 0;
  std::string FStockName;
};

// Current price with order book and executions (300002): the reply updates the stock's order
// book (HogaMan) and posts the executions as TOpenApiEvent<TCheItemsData>; the response object
// stays empty.
class TRequest300002 : public TRequest {
 public:
  TRequest300002(const std::string& AStockCode, const std::string& AOutFlag,
                 const std::string& ATSFlag, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest300002"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

  uint8_t JangGubun() const { return FJangGubun; }

 protected:
  uint8_t FJangGubun = 0;
  std::string FOutFlag;
  std::string FTSFlag;
  std::string FStockName;
};

// Current price table (300008).
class TRequest300008 : public TRequest {
 public:
  TRequest300008(const std::string& AStockCode, bool AIsFirstCall,
                 TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest300008"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

  uint8_t JangGubun() const { return FJangGubun; }
  bool IsFirstCall() const { return FIsFirstCall; }

 protected:
  uint8_t FJangGubun = 0;
  bool FIsFirstCall = false;
  std::string FStockName;
};

// Adjusted daily prices (301004). Its reply is not read and it never completes: the queue's
// stale handling ends it.
class TRequest301004 : public TRequest {
 public:
  TRequest301004(const std::string& AStockCode, TDateTime ADestDate, int32_t AReadCount,
                 TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest301004"; }
  void PrepareRequest() override;
  void ProcessResponse() override {}

 protected:
  uint8_t FJangGubun = 0;
  TDateTime FDestDate = 0;
  int32_t FReadCount = 0;
  std::string FStockName;
};

// Futures strength (306107).
class TRequest306107 : public TRequest {
 public:
  explicit TRequest306107(TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest306107"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
};

// Trade signals (308005): the rows go to one array per item code.
class TRequest308005 : public TRequest {
 public:
  TRequest308005(int32_t ASignalType, const std::string& AStockCode,
                 TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest308005"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

 protected:
  int32_t FSignalType = 0;
};

// Quotes of a list of items (309002); the list ("a;b;c;") is kept in the JO as "jongcodelist".
class TRequest309002 : public TRequest {
 public:
  TRequest309002(const std::string& AJongcodelist, TRequestResponseEvent AResponseEvent);
  TRequest309002(const TJsonObject& AReqJO, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest309002"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

  const std::string& Jongcodelist() const { return FJongcodelist; }

 protected:
  std::string FJongcodelist;
};

// All sector indices (311003): the rows are read and not kept.
class TRequest311003 : public TRequest {
 public:
  TRequest311003(TStockMarketType AStockMarketType, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest311003"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

 protected:
  TStockMarketType FStockMarketType;
};

// Three-day trade value (313001). Its reply is not read and it never completes: the queue's
// stale handling ends it.
class TRequest313001 : public TRequest {
 public:
  TRequest313001(const std::string& AStockCode, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest313001"; }
  void PrepareRequest() override;
  void ProcessResponse() override {}

 protected:
  uint8_t FJangGubun = 0;
};

// Program trading (325001).
class TRequest325001 : public TRequest {
 public:
  TRequest325001(TStockMarketType AStockMarketType, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest325001"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

 protected:
  TStockMarketType FStockMarketType;
};

// The condition fields of the two condition searches, under their JO keys ("condnum", "conds",
// "gubunprofit" ... "trend2"; "gubunym" only for 336203, the four "gubun..." before it only for
// 336200).
struct TConditionFields {
  int32_t Condnum = 0;
  std::string Conds;
  int32_t Gubunprofit = 0, Gubunvol = 0, Gubunvol2 = 0, Gubunprofit2 = 0;
  int32_t Gubunym = 0;
  int32_t Isfilter = 0;
  int32_t Curjuka_ck = 0, Curjuka = 0, Curjuka_cb = 0;
  int32_t Volume_ck = 0, Volume = 0, Volume_cb = 0;
  int32_t Money_ck = 0, Money_gb = 0, Money = 0, Money_cb = 0;
  int32_t Rate_ck = 0, Rate = 0, Rate_cb = 0;
  int32_t Choice_ck = 0, Choice = 0;
  int32_t Except1 = 0, Except2 = 0, Except3 = 0, Except4 = 0, Except5 = 0, Except6 = 0;
  int32_t Trend1 = 0, Trend2 = 0;
};

// Condition searches (336200 and 336203): rows of "OutBlock1" and "OutBlock2" under those keys.
class TRequestConditionSearch : public TRequest {
 public:
  const TConditionFields& Fields() const { return FFields; }
  int32_t TradeLogicIndex() const { return FTradeLogicIndex; }
  int32_t SignalVolume() const { return FSignalVolume; }
  void PrepareRequest() override;

 protected:
  // The first form reads the fields from a copy of AReqJO; the second writes them into the JO.
  TRequestConditionSearch(const std::string& ADSOId, int32_t ATradeLogicIndex,
                          int32_t ASignalVolume, const TJsonObject& AReqJO,
                          TRequestResponseEvent AResponseEvent);
  TRequestConditionSearch(const std::string& ADSOId, const TConditionFields& AFields,
                          TRequestResponseEvent AResponseEvent);
  bool Is336203() const { return FDSOId == "336203"; }

  TConditionFields FFields;
  int32_t FTradeLogicIndex = 0;
  int32_t FSignalVolume = 0;
};

class TRequest336200 : public TRequestConditionSearch {
 public:
  TRequest336200(int32_t ATradeLogicIndex, int32_t ASignalVolume, const TJsonObject& AReqJO,
                 TRequestResponseEvent AResponseEvent)
      : TRequestConditionSearch("336200", ATradeLogicIndex, ASignalVolume, AReqJO,
                                std::move(AResponseEvent)) {}
  TRequest336200(const TConditionFields& AFields, TRequestResponseEvent AResponseEvent)
      : TRequestConditionSearch("336200", AFields, std::move(AResponseEvent)) {}
  std::string ClassName() const override { return "TRequest336200"; }
  void ProcessResponse() override;
};

class TRequest336203 : public TRequestConditionSearch {
 public:
  TRequest336203(int32_t ATradeLogicIndex, int32_t ASignalVolume, const TJsonObject& AReqJO,
                 TRequestResponseEvent AResponseEvent)
      : TRequestConditionSearch("336203", ATradeLogicIndex, ASignalVolume, AReqJO,
                                std::move(AResponseEvent)) {}
  TRequest336203(const TConditionFields& AFields, TRequestResponseEvent AResponseEvent)
      : TRequestConditionSearch("336203", AFields, std::move(AResponseEvent)) {}
  std::string ClassName() const override { return "TRequest336203"; }
  void ProcessResponse() override;
};

// Daily candles (401001); "enddate" is the date of sending.
class TRequest401001 : public TRequest {
 public:
  TRequest401001(const std::string& AStockCode, TDateTime AEndDate, int32_t AReadCount,
                 TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest401001"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

  int32_t JangGubun() const { return FJangGubun; }
  int32_t ReadCount() const { return FReadCount; }

 protected:
  TDateTime FEndDate = 0;
  int32_t FReadCount = 0;
  int32_t FJangGubun = 0;
  int32_t FLinkGB = 0;
  std::string FStockName;
};

// Major foreign indices (701001): the rows are read and not kept.
class TRequest701001 : public TRequest {
 public:
  explicit TRequest701001(TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest701001"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
};

}  // namespace OpenApi::Libs::Quorel::Requests::DSO
