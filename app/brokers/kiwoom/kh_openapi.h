#pragma once
// The program's binding of the trading control library (TKHOpenAPI): loads libKHOpenAPI.so by
// absolute path from the control folder (never by a bare name), binds its exports by name,
// creates the control with an event table and converts texts between the program's UTF-8 and
// the control's UTF-16. A missing library or export leaves nothing loaded. User-interface
// thread only.
//
// Binary form of the library on this platform: extern "C" functions with the control's method
// names prefixed "KHOpenAPI_" and the control's argument order, the control handle first
// (KHOpenAPI_Create(const events*) makes it, KHOpenAPI_Destroy frees it); texts in are
// zero-terminated char16_t; a text result is written into a caller buffer (size in char16_t,
// zero-terminated, cut to fit) and the export answers the full length, so a short buffer is
// asked again. The nine events arrive through the table given at creation ({context, then one
// function per event in the control's order: OnReceiveTrData, OnReceiveRealData, OnReceiveMsg,
// OnReceiveChejanData, OnEventConnect, OnReceiveInvestRealData, OnReceiveRealCondition,
// OnReceiveTrCondition, OnReceiveConditionVer}, each taking the context first and the event's
// arguments as char16_t texts and int32_t numbers), later on the creating thread's loop.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace platform {
class Module;
}

namespace OpenApi::Libs::KH::Lib {

// Receives the control's nine events, texts already UTF-8.
class TKHOpenAPIEventSink {
 public:
  virtual ~TKHOpenAPIEventSink() = default;
  virtual void DoReceiveTrData(const std::string& sScrNo, const std::string& sRQName,
                               const std::string& sTrCode, const std::string& sRecordName,
                               const std::string& sPrevNext, int nDataLength,
                               const std::string& sErrorCode, const std::string& sMessage,
                               const std::string& sSplmMsg) = 0;
  virtual void DoReceiveRealData(const std::string& sRealKey, const std::string& sRealType,
                                 const std::string& sRealData) = 0;
  virtual void DoReceiveMsg(const std::string& sScrNo, const std::string& sRQName,
                            const std::string& sTrCode, const std::string& sMsg) = 0;
  virtual void DoReceiveChejanData(const std::string& sGubun, int nItemCnt,
                                   const std::string& sFIdList) = 0;
  virtual void DoEventConnect(int nErrCode) = 0;
  virtual void DoReceiveInvestRealData(const std::string& sRealKey) = 0;
  virtual void DoReceiveRealCondition(const std::string& sTrCode, const std::string& strType,
                                      const std::string& strConditionName,
                                      const std::string& strConditionIndex) = 0;
  virtual void DoReceiveTrCondition(const std::string& sScrNo, const std::string& strCodeList,
                                    const std::string& strConditionName, int nIndex, int nNext) = 0;
  virtual void DoReceiveConditionVer(int lRet, const std::string& sMsg) = 0;
};

class TKHOpenAPI {
 public:
  static constexpr const char* kLibraryFile = "libKHOpenAPI.so";

  // Null, with the reason in `error`, when the library, an export or the control is missing.
  static std::unique_ptr<TKHOpenAPI> Load(const std::filesystem::path& folder,
                                          TKHOpenAPIEventSink* sink, std::string* error);
  ~TKHOpenAPI();
  TKHOpenAPI(const TKHOpenAPI&) = delete;
  TKHOpenAPI& operator=(const TKHOpenAPI&) = delete;

  int CommConnect();
  int CommRqData(const std::string& sRQName, const std::string& sTrCode, int nPrevNext,
                 const std::string& sScreenNo);
  void SetInputValue(const std::string& sID, const std::string& sValue);
  std::string GetCommData(const std::string& sTrCode, const std::string& sRecordName, int nIndex,
                          const std::string& sItemName);
  int GetRepeatCnt(const std::string& sTrCode, const std::string& sRecordName);
  std::string GetCommRealData(const std::string& sCode, int nFid);
  std::string GetChejanData(int nFid);
  int SendOrder(const std::string& sRQName, const std::string& sScreenNo, const std::string& sAccNo,
                int nOrderType, const std::string& sCode, int nQty, int nPrice,
                const std::string& sHogaGb, const std::string& sOrgOrderNo);
  int SendOrderCredit(const std::string& sRQName, const std::string& sScreenNo,
                      const std::string& sAccNo, int nOrderType, const std::string& sCode, int nQty,
                      int nPrice, const std::string& sHogaGb, const std::string& sCreditGb,
                      const std::string& sLoanDate, const std::string& sOrgOrderNo);
  int SetRealReg(const std::string& sScreenNo, const std::string& sCodeList,
                 const std::string& sFidList, const std::string& sOptType);
  std::string KOA_Functions(const std::string& sFunctionName, const std::string& sParam);
  std::string GetLoginInfo(const std::string& sTag);
  std::string GetCodeListByMarket(const std::string& sMarket);
  std::string GetMasterCodeName(const std::string& sCode);
  std::string GetMasterLastPrice(const std::string& sCode);
  int GetMarketType(const std::string& sCode);
  int GetConnectState();
  std::string GetSFutureList(const std::string& sBaseAssetCode);

  struct TExports;

 private:
  TKHOpenAPI() = default;

  std::unique_ptr<platform::Module> FModule;
  std::unique_ptr<TExports> FExports;
  void* FHandle = nullptr;
};

}  // namespace OpenApi::Libs::KH::Lib
