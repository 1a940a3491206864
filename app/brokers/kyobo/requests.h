#pragma once
// The Kyobo back end's TR requests and FID queries (unit OpenApi.Libs.Kyobo.Request): each builds
// its fixed-width input record or its query, and reads its reply into the back end's lists or
// into its reply object FRespJO. Password fields hold the control's encrypted token; the clear
// password is only kept for the next page and never logged. User-interface thread only.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "app/brokers/kyobo/request_custom.h"
#include "platform/date_time.h"

namespace OpenApi::Libs::Kyobo::Request {

using Custom::TCustomFIDRequest;
using Custom::TCustomOrderRequest;
using Custom::TCustomRequestMan;
using Custom::TCustomRequestResponseEvent;
using Custom::TCustomTRRequest;
using Custom::TFidRows;

// The control's token for a password: Encrypt(1, password); empty without a control.
std::string EncryptPassword(const std::string& password);

class TRequestTRSAAA000Q7 : public TCustomTRRequest {
 public:
  TRequestTRSAAA000Q7(TCustomRequestMan* requestMan, std::string acctNo, std::string acctPwd,
                      bool showCorrectDialog, bool showIncorrectDialog,
                      TCustomRequestResponseEvent responseEvent);
  std::string ClassName() const override { return "TRequestTRSAAA000Q7"; }
  void ProcessResponse(int reqId, const std::string& trCode, const std::string& data,
                       int dataLength, const std::string& preNext, const std::string& errorCode,
                       const std::string& message, const std::string& splmMsg) override;

  bool FShowCorrectDialog;
  bool FShowIncorrectDiallog;
  bool FIsAcctPwdVerified = false;
  std::string FAcctNo;
  std::string FAcctPwd;  // never logged
  int FErrorCount = 0;
  std::string FErrorText;
};

class TRequesTRSACA314Q1AccInfo : public TCustomTRRequest {
 public:
  TRequesTRSACA314Q1AccInfo(TCustomRequestMan* requestMan, std::string accNo, std::string accPwd,
                            TCustomRequestResponseEvent responseEvent);
  std::string ClassName() const override { return "TRequesTRSACA314Q1AccInfo"; }
  void ProcessResponse(int reqId, const std::string& trCode, const std::string& data,
                       int dataLength, const std::string& preNext, const std::string& errorCode,
                       const std::string& message, const std::string& splmMsg) override;

  std::string FAccNo;
  std::string FAccPwd;  // never logged
};

// The five fields of the positions' continuation key, in the order of the input record.
struct TJangoNextKey {
  std::string crbl_dtcd;
  std::string itms_code;
  std::string crdt_dtcd;
  std::string byng_date;
  std::string crbl_srno;
  bool operator==(const TJangoNextKey&) const = default;
};

class TRequestTRSACA609Q1 : public TCustomTRRequest {
 public:
  TRequestTRSACA609Q1(TCustomRequestMan* requestMan, std::string acctNo, std::string acctPwd,
                      const std::string& prevNext, TJangoNextKey nextKey,
                      TCustomRequestResponseEvent responseEvent);
  std::string ClassName() const override { return "TRequestTRSACA609Q1"; }
  void ProcessResponse(int reqId, const std::string& trCode, const std::string& data,
                       int dataLength, const std::string& preNext, const std::string& errorCode,
                       const std::string& message, const std::string& splmMsg) override;

 private:
  std::string FAcctNo;
  std::string FAcctPwd;  // never logged; the next page is asked with it
  TJangoNextKey FNextKey;
};

// What the plain order-list query reads.
struct TMyTRSACA073Q2OutRecInfo {
  std::vector<std::string> OutRec1s;  // each record as compact JSON
  std::string OutRec2;
};

class TRequestTRSACA073Q2 : public TCustomTRRequest {
 public:
  TRequestTRSACA073Q2(TCustomRequestMan* requestMan, std::string acctNo, std::string acctPwd,
                      std::string cncd_dtcd, std::string slby_dtcd, std::string oder_no,
                      const std::string& preNext, TCustomRequestResponseEvent responseEvent);
  std::string ClassName() const override { return "TRequestTRSACA073Q2"; }
  void ProcessResponse(int reqId, const std::string& trCode, const std::string& data,
                       int dataLength, const std::string& preNext, const std::string& errorCode,
                       const std::string& message, const std::string& splmMsg) override;

  std::string Fslby_dtcd;
  std::string Fcncd_dtcd;
  std::string Foder_no;
  TMyTRSACA073Q2OutRecInfo FOutRecInfo;

 protected:
  std::string FAcctNo;
  std::string FAcctPwd;  // never logged; the next page is asked with it
};

class TRequestTRSACA073Q2Miche : public TRequestTRSACA073Q2 {
 public:
  TRequestTRSACA073Q2Miche(TCustomRequestMan* requestMan, std::string acctNo, std::string acctPwd,
                           const std::string& preNext, std::string oder_no,
                           TCustomRequestResponseEvent responseEvent);
  std::string ClassName() const override { return "TRequestTRSACA073Q2Miche"; }
  void ProcessResponse(int reqId, const std::string& trCode, const std::string& data,
                       int dataLength, const std::string& preNext, const std::string& errorCode,
                       const std::string& message, const std::string& splmMsg) override;
};

class TRequestTRSACA073Q2TodayTrade : public TRequestTRSACA073Q2 {
 public:
  TRequestTRSACA073Q2TodayTrade(TCustomRequestMan* requestMan, std::string acctNo,
                                std::string acctPwd, const std::string& preNext,
                                std::string oder_no, TCustomRequestResponseEvent responseEvent);
  std::string ClassName() const override { return "TRequestTRSACA073Q2TodayTrade"; }
  void ProcessResponse(int reqId, const std::string& trCode, const std::string& data,
                       int dataLength, const std::string& preNext, const std::string& errorCode,
                       const std::string& message, const std::string& splmMsg) override;
};

class TRequestTRSACZ118Q1 : public TCustomTRRequest {
 public:
  // The core never gives an item code.
  TRequestTRSACZ118Q1(TCustomRequestMan* requestMan, const std::string& acctNo,
                      const std::string& acctPwd, platform::TDateTime startDate,
                      platform::TDateTime endDate, TCustomRequestResponseEvent responseEvent,
                      const std::string& itemCode = "");
  std::string ClassName() const override { return "TRequestTRSACZ118Q1"; }
  void ProcessResponse(int reqId, const std::string& trCode, const std::string& data,
                       int dataLength, const std::string& preNext, const std::string& errorCode,
                       const std::string& message, const std::string& splmMsg) override;

  platform::TDateTime FEndDate;
  platform::TDateTime FStartDate;
};

class TRequestOrder : public TCustomOrderRequest {
 public:
  using TCustomOrderRequest::TCustomOrderRequest;
  std::string ClassName() const override { return "TRequestOrder"; }
  void ProcessResponse(int reqId, const std::string& trCode, const std::string& data,
                       int dataLength, const std::string& preNext, const std::string& errorCode,
                       const std::string& message, const std::string& splmMsg) override;
};

class TRequestFID1000 : public TCustomFIDRequest {
 public:
  TRequestFID1000(TCustomRequestMan* requestMan, std::string stockCode,
                  TCustomRequestResponseEvent responseEvent);
  std::string ClassName() const override { return "TRequestFID1000"; }
  void ProcessResponse(const std::string& trCode, const TFidRows& rows, const std::string& preNext,
                       const std::string& preNextString, const std::string& errorCode,
                       const std::string& msg) override;

  std::string FStockCode;
};

class TRequestFID1012Master : public TCustomFIDRequest {
 public:
  TRequestFID1012Master(TCustomRequestMan* requestMan, TCustomRequestResponseEvent responseEvent);
  std::string ClassName() const override { return "TRequestFID1012Master"; }
  void ProcessResponse(const std::string& trCode, const TFidRows& rows, const std::string& preNext,
                       const std::string& preNextString, const std::string& errorCode,
                       const std::string& msg) override;
};

// A row of a FID reply as an object keyed by FID number text; a FID asked twice holds the text
// of its later place. A row shorter than the list fills the FIDs it has.
void FidRowToObject(const std::vector<std::string>& fids, const std::vector<std::string>& row,
                    nlohmann::ordered_json& jo);

// The output FID lists of the two queries.
const std::vector<std::string>& FID1000List();
const std::vector<std::string>& FID1012MasterList();

}  // namespace OpenApi::Libs::Kyobo::Request
