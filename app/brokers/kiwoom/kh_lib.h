#pragma once
// The one place where the program touches the trading control (TKHOpenApiLib, unit
// OpenApi.Libs.KH.Lib): a process-wide wrapper that loads the control from the control folder on
// first need, turns its nine events into hooks that the Kiwoom core sets, gives typed readers of
// TR, real-time and order/balance values, builds the order/balance notice as a JSON object keyed
// by FID, translates the control's result codes and loads login information, accounts and stock
// lists. It watches for the control's version-update prompt (and then ends the program through
// its terminate hook) and can type the user's credentials into the control's login window.
//
// User-interface thread only: the update watcher and the login-window filler are timed steps on
// the loop that look up this process's message windows, which is where the control's windows
// live. No typed text and no password reaches a log line.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/brokers/kiwoom/item_codes.h"
#include "app/brokers/kiwoom/kh_openapi.h"
#include "app/foundation/json_types.h"
#include "platform/message_windows.h"
#include "platform/timer.h"
#include "platform/weak_ptr.h"

namespace OpenApi::Libs::KH::Lib {

using ItemCodes::TMarketType;

struct TKHLoginInfo {
  int AccountCnt = 0;
  std::string AccNoList;
  std::string UserId;
  std::string UserName;
  int KeyBSecGB = 0;
  int FireWSecGB = 0;
};

using TKHNotifyEvent = std::function<void()>;
using TKHOpenApiLibReceiveChejanData = std::function<void(
    const std::string& sGubun, int nItemCnt, const std::string& sFIdList, const TJsonObject& jo)>;
using TKHOpenApiLibReceiveInvestRealData = std::function<void(const std::string& sRealKey)>;
using TKHOpenApiLibReceiveTrCondition =
    std::function<void(const std::string& sScrNo, const std::string& strCodeList,
                       const std::string& strConditionName, int nIndex, int nNext)>;
using TKHOpenApiLibReceiveRealCondition =
    std::function<void(const std::string& sTrCode, const std::string& strType,
                       const std::string& strConditionName, const std::string& strConditionIndex)>;
using TKHOpenApiLibReceiveConditionVer = std::function<void(int lRet, const std::string& sMsg)>;
using TKHOpenApiLibReceiveMsg =
    std::function<void(const std::string& sScrNo, const std::string& sRQName,
                       const std::string& sTrCode, const std::string& sMsg)>;
using TKHOpenApiLibReceiveRealData = std::function<void(
    const std::string& sRealKey, const std::string& sRealType, const std::string& sRealData)>;
using TKHOpenApiLibReceiveTrData = std::function<void(
    const std::string& sScrNo, const std::string& sRQName, const std::string& sTrCode,
    const std::string& sRecordName, const std::string& sPrevNext, int nDataLength,
    const std::string& sErrorCode, const std::string& sMessage, const std::string& sSplmMsg)>;
using TKHOpenApiLibLoginFail = std::function<void(int errCode, const std::string& errText)>;
using TKHOpenApiLibRealtimeEvent = std::function<void(const std::string& itemCode)>;
using TKHOpenApiLibMarketStatusTextEvent =
    std::function<void(const std::string& realKey, const std::string& realData)>;
using TKHOpenApiLibIncorrectPasswordEvent = std::function<void(const std::string& msg)>;
using TKHOpenApiLibAccounts = std::function<void(
    const std::string& acctNo, const std::string& userName, const std::string& nickName)>;
using TKHOpenApiLibStocks =
    std::function<void(const std::string& code, const std::string& name, const std::string& codeStd,
                       const std::string& market)>;

// The TR request queue (requests.h) as the library sees it: the queue registers itself while it
// lives (TKHOpenApiLib::SetRequestQueue), takes every TR reply before the hook and is freed with
// the library.
class TKHRequestQueueLink {
 public:
  virtual void ProcessResponse(const std::string& sScrNo, const std::string& sRQName,
                               const std::string& sTrCode, const std::string& sRecordName,
                               const std::string& sPrevNext, int nDataLength,
                               const std::string& sErrorCode, const std::string& sMessage,
                               const std::string& sSplmMsg) = 0;
  // Frees the queue; its requests are dropped without callbacks.
  virtual void FreeWithLibrary() = 0;

 protected:
  ~TKHRequestQueueLink() = default;
};

class TKHOpenApiLib : public TKHOpenAPIEventSink {
 public:
  // The update watcher's interval.
  static constexpr int kUpdateCheckMs = 1000;
  static constexpr const char* kUpdateDialogClass = "#32770";
  static constexpr const char* kUpdateDialogCaption = "opstarter";
  static constexpr const char* kLoginWindowCaption = "Open API Login";

  static TKHOpenApiLib& Instance();
  // The queue that takes the TR replies; null when none lives.
  static void SetRequestQueue(TKHRequestQueueLink* queue);

  TKHOpenApiLib();
  ~TKHOpenApiLib() override;

  // The control folder: "OpenAPI/" in the program folder unless set; a relative folder is taken
  // inside the program folder.
  static std::filesystem::path ControlFolder();
  static void SetControlFolder(std::filesystem::path folder);

  // Loads the control now unless it is loaded; true when it is usable.
  bool LoadControl();
  bool IsControlLoaded() const { return FKHOpenApi != nullptr; }
  // Called on the loop when the update prompt was seen; the default quits the loop.
  void SetTerminateHook(std::function<void()> hook) { FTerminateHook = std::move(hook); }

  // ----- hooks (set by the core) -----
  TKHNotifyEvent FOnConnected;
  TKHNotifyEvent FOnDisconnected;
  TKHOpenApiLibReceiveChejanData FOnReceiveChejanData;
  TKHOpenApiLibReceiveInvestRealData FOnReceiveInvestRealData;
  TKHOpenApiLibReceiveTrCondition FOnReceiveTrCondition;
  TKHOpenApiLibReceiveRealCondition FOnReceiveRealCondition;
  TKHOpenApiLibReceiveConditionVer FOnReceiveConditionVer;
  TKHOpenApiLibReceiveMsg FOnReceiveMsg;
  TKHOpenApiLibReceiveRealData FOnReceiveRealData;
  TKHOpenApiLibReceiveTrData FOnReceiveTrData;
  TKHNotifyEvent FOnLoginSuccess;
  TKHOpenApiLibLoginFail FOnLoginFail;
  TKHOpenApiLibRealtimeEvent FOnRealtimeChekyeol;
  TKHOpenApiLibRealtimeEvent FOnRealtimeHoga;
  TKHOpenApiLibMarketStatusTextEvent FOnRealtimeMarketStatusText;
  TKHOpenApiLibIncorrectPasswordEvent FOnIncorrectPassword;
  // Clears every hook above.
  void ClearHooks();

  const TKHLoginInfo& LoginInfo() const { return FLoginInfo; }

  // ----- operations -----
  int Login();
  void LoadLoginInfo();
  void LoadAccounts(const TKHOpenApiLibAccounts& iter);
  void LoadStocks(const TKHOpenApiLibStocks& iter);
  void LoadCodeItems();
  int CommRqData(const std::string& rqName, const std::string& trCode, int prevNext,
                 const std::string& screenNo);
  void SetInputValue(const std::string& id, const std::string& value);
  std::string GetCommData(const std::string& trCode, const std::string& recordName, int index,
                          const std::string& itemName);
  int GetCommDataI(const std::string& trCode, const std::string& recordName, int index,
                   const std::string& itemName);
  int64_t GetCommDataL(const std::string& trCode, const std::string& recordName, int index,
                       const std::string& itemName);
  double GetCommDataF(const std::string& trCode, const std::string& recordName, int index,
                      const std::string& itemName);
  int GetRepeatCnt(const std::string& trCode, const std::string& recordName);
  std::string GetCommRealData(const std::string& itemCode, int fid);
  int64_t GetCommRealDataI(const std::string& itemCode, int fid);
  double GetCommRealDataF(const std::string& itemCode, int fid);
  std::string GetChejanData(int fid);
  int GetChejanDataI(int fid);
  int64_t GetChejanDataL(int fid);
  double GetChejanDataF(int fid);
  std::string SetChejanData(TJsonObject& jo, int fid);
  int SetChejanDataI(TJsonObject& jo, int fid);
  int64_t SetChejanDataL(TJsonObject& jo, int fid);
  double SetChejanDataF(TJsonObject& jo, int fid);
  int SendOrder(const std::string& sRQName, const std::string& sScreenNo, const std::string& sAccNo,
                int nOrderType, const std::string& sCode, int nQty, int nPrice,
                const std::string& sHogaGB, const std::string& sOrgOrderNo);
  int SendOrderCredit(const std::string& sRQName, const std::string& sScreenNo,
                      const std::string& sAccNo, int nOrderType, const std::string& sCode, int nQty,
                      int nPrice, const std::string& sHogaGB, const std::string& sCreditGb,
                      const std::string& sLoanDate, const std::string& sOrgOrderNo);
  int SetRealRegItemCode(const std::string& itemCodeListText, const std::string& screenNo,
                         const std::string& fidListText);
  std::string KOAFunctions(const std::string& funcName, const std::string& param);
  bool IsMockServer();
  std::string GetItemName(const std::string& itemCode);
  int GetMasterLastPrice(const std::string& itemCode);
  TMarketType GetMarketType(const std::string& itemCode);
  bool GetIsConnected();
  static std::string GetSimpleItemCode(const std::string& itemCode);
  static std::string GetErrorText(int errCode);
  void ProcessIncorrectPassword(const std::string& msg) { NotifyIncorrectPassword(msg); }
  void LoadFOBasisAssetList();
  void LoadFutures() {}
  // Types the three texts into the control's login window (and presses its button with
  // autoLogin); stops at connection and destruction, gives up after about 20 s.
  void AutoLoginByUI(const std::string& userId, const std::string& userPwd,
                     const std::string& certPwd, bool autoLogin, bool forceRealServer);
  void StopAutoFillThread();
  bool IsAutoFillRunning() const;
  void CheckHiddenForm();
  int HiddenFormTag() const { return FHiddenFormTag; }
  void CreateCheckOpenApiUpdateThread();
  bool CheckOpenApiUpdate();
  void FreeCheckOpenApiUpdateThread();
  bool IsUpdateWatcherRunning() const { return FUpdateWatcher.Running(); }

  // ----- the control's events -----
  void DoReceiveTrData(const std::string& sScrNo, const std::string& sRQName,
                       const std::string& sTrCode, const std::string& sRecordName,
                       const std::string& sPrevNext, int nDataLength, const std::string& sErrorCode,
                       const std::string& sMessage, const std::string& sSplmMsg) override;
  void DoReceiveRealData(const std::string& sRealKey, const std::string& sRealType,
                         const std::string& sRealData) override;
  void DoReceiveMsg(const std::string& sScrNo, const std::string& sRQName,
                    const std::string& sTrCode, const std::string& sMsg) override;
  void DoReceiveChejanData(const std::string& sGubun, int nItemCnt,
                           const std::string& sFIdList) override;
  void DoEventConnect(int nErrCode) override;
  void DoReceiveInvestRealData(const std::string& sRealKey) override;
  void DoReceiveRealCondition(const std::string& sTrCode, const std::string& strType,
                              const std::string& strConditionName,
                              const std::string& strConditionIndex) override;
  void DoReceiveTrCondition(const std::string& sScrNo, const std::string& strCodeList,
                            const std::string& strConditionName, int nIndex, int nNext) override;
  void DoReceiveConditionVer(int lRet, const std::string& sMsg) override;

 protected:
  virtual void AfterConnected();
  virtual void AfterConnectFailed() {}
  void NotifyLoginSuccess();
  void NotifyLoginFail(int errCode, const std::string& errText);
  void NotifyIncorrectPassword(const std::string& msg);

 private:
  class TAutoFill;

  TKHOpenAPI* GetKHOpenApi();
  void OnUpdateDetected();

  platform::HWND FHiddenForm = nullptr;
  int FHiddenFormTag = 0;
  std::unique_ptr<TKHOpenAPI> FKHOpenApi;
  bool FLoadFailed = false;
  TKHLoginInfo FLoginInfo;
  std::shared_ptr<TAutoFill> FAutoFillThread;
  std::function<void()> FTerminateHook;
  platform::MessageLoop* FLoop = nullptr;
  platform::Timer FUpdateWatcher;
  platform::WeakFactory<TKHOpenApiLib> FWeak{this};  // last
};

}  // namespace OpenApi::Libs::KH::Lib
