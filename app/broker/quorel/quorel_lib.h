#pragma once
// The program's session with the broker's API library: it owns the hidden window the library
// posts its notices to, initialises the library, signs in by user id or by certificate, keeps
// the login and connection state and the broker-side user id, registers the real-time feeds and
// retries failed registrations, hands replies and errors to the request queue, keeps the market
// phase, reads accounts and the stock master, and ends the program when the library asks for a
// restart. User-interface thread only; a notice delivered on another thread is handed
// synchronously to the loop thread before it is handled. No locks.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/broker/open_api_libs_types.h"
#include "app/broker/quorel/engine/field_reader.h"
#include "app/broker/quorel/engine/notices.h"
#include "app/broker/quorel/engine/quorel_lib_types.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "platform/message_windows.h"
#include "platform/timer.h"

namespace OpenApi::Libs::Quorel::Engine {
class TRequestBase;
}
namespace OpenApi::Libs::Quorel::Requests {
class TRequestQueueLink;
}

namespace OpenApi::Libs::Quorel::Lib {

using platform::HWND;
using Types::TMarketStatus;
using Types::TSendErrType;

// Messages of the library, from the message base given at QZA_Initial.
inline constexpr platform::UINT WMU_API_BASE = 2024;
inline constexpr platform::UINT WMU_RECEIVE_SYSTEM_MESSAGE = WMU_API_BASE + 2;
inline constexpr platform::UINT WMU_LOGIN = WMU_API_BASE + 3;
inline constexpr platform::UINT WMU_LOGOUT = WMU_API_BASE + 4;
inline constexpr platform::UINT WMU_RECEIVE_ERROR = WMU_API_BASE + 5;
inline constexpr platform::UINT WMU_RECEIVE_DATA = WMU_API_BASE + 6;
inline constexpr platform::UINT WMU_RECEIVE_REAL_DATA = WMU_API_BASE + 7;

struct TUserInfo {
  std::string UserId;
  std::string UserPwd;
  std::string CertPwd;
  bool IsSimul = false;
  bool IsCertLogin = false;  // never set
};

struct TInitInfo {
  std::string HtsServerUrl;
  std::string DllPath;
};

struct TLoginResult {
  bool LoginSuccess = false;
  bool LoginFailTimeOut = false;
  std::string LoginFailMsg;

  void Clear() { *this = {}; }
  void Update(bool ALoginSuccess, bool ALoginFailTimeOut, std::string ALoginFailMsg) {
    LoginSuccess = ALoginSuccess;
    LoginFailTimeOut = ALoginFailTimeOut;
    LoginFailMsg = std::move(ALoginFailMsg);
  }
};

struct TAutoRegInfo {
  std::string AutoID;
  std::string StockCode;
};

using TQuorelLoginEvent = std::function<void(bool AIsLoginSuccess, bool AIsLoginFailTimeOut,
                                             const std::string& ALoginFailMsg)>;
using TMarketStatusChagnedEvent =
    std::function<void(TMarketStatus ANewMarketStatus, TMarketStatus AOldMarketStatus)>;
using TQuorelLibSystemMessage = std::function<void(const std::string& AMessageText)>;
using TQuorelLibErrorMessage = std::function<void(int AErrCode, const std::string& AErrText)>;
using TNotifyEvent = std::function<void()>;
using TStaleRequestEvent = std::function<void(bool AIsStaled)>;
// Events of the real-time feeds; a JSON object belongs to the session and lives for the call.
using TQuorelLibRealtimeAcctChanged =
    std::function<void(const std::string& AAcctId, const std::string& AGubun)>;
using TQuorelLibRealtimeAcctCheChanged =
    std::function<void(int AOrderNo, int AOrderGubun, const std::string& AOrderText,
                       const TJsonObject& AJO)>;
using TQuorelLibRealtimeChekyeolEvent =
    std::function<void(const std::string& AItemCode, const TJsonObject& AJO)>;
using TQuorelLibRealtimeMyChekyeolEvent =
    std::function<void(const std::string& AItemCode, const TJsonObject& AJO)>;
using THogaLinesChangeEvent = OpenApi::Libs::Types::THogaLinesChangeEvent;
using TNewsEvent = std::function<void(const std::string& AStockCode, const TJsonObject& ANewsJO)>;
using TRealtimeHogaEvent =
    std::function<void(const std::string& AItemCode, const TJsonObject& AJO)>;
// The entry of the real-time feeds: the AUTO id read from a real-data notice.
using TRealDataEvent = std::function<void(const std::string& AAutoId)>;

using TQuorelLibIterateAccounts = std::function<void(
    const std::string& AAccountNo, const std::string& AAccountName, const std::string& ANickName)>;
using TQuorelLibIterateStocks =
    std::function<void(const std::string& ACode, const std::string& AName,
                       const std::string& AStdCode, const std::string& AMarketClass)>;

// Its field readers (Engine::TFieldReader) serve the request classes and the real-time feeds.
class TQuorelLib : public Engine::TFieldReader {
 public:
  // Default addresses of the broker's servers and the certificate-login sentinel; configuration
  // values of the session (SetRealServerUrl and friends).
  static constexpr const char* kDefaultRealServerUrl = "hts.quorel.co.kr";
  static constexpr const char* kDefaultSimulServerUrl = "simul.quorel.co.kr";
  static constexpr const char* kDefaultCertLoginUserId = "ZEN_BADGE_MODE";
  static constexpr const char* kDefaultCertLoginUserPwd = "    ";
  static constexpr const char* kDefaultCertLoginCertPwd = "        ";

  // The queue that takes replies and errors (request_queue_link.h); null when none lives.
  static void SetRequestQueue(Requests::TRequestQueueLink* AQueue);

  TQuorelLib();
  ~TQuorelLib();
  TQuorelLib(const TQuorelLib&) = delete;
  TQuorelLib& operator=(const TQuorelLib&) = delete;

  bool CheckInit(bool AForce);
  void Init();
  void InitLibCompCode(int ALibCompCode) { FLibCompCode = ALibCompCode; }
  // True when the library accepted the login; the outcome arrives later (OnLogin).
  bool Login(const std::string& AUserId, const std::string& AUserPwd, const std::string& ACertiPwd,
             bool AIsSimul, bool ACertLoginEnabled);
  void UnloadLib();

  void LoadAccounts(const TQuorelLibIterateAccounts& AIter);
  void LoadStocks(const TQuorelLibIterateStocks& AIter);
  bool IsValidAccount(const std::string& AAccId, const std::string& AAccPwd);
  bool IsETF(const std::string& AItemCode);
  std::string GetStockCode(const std::string& AStkName) const;
  std::string GetStockName(const std::string& AStockCode) const;
  std::string GetJang(const std::string& AStockCode) const;

  bool RegisterAuto(const std::string& AAutoId, const std::string& AStockCode);
  bool RegisterAuto11(const std::string& AStockCode) { return RegisterAuto("11", AStockCode); }
  bool RegisterAuto12(const std::string& AStockCode) { return RegisterAuto("12", AStockCode); }
  bool RegisterAuto31(const std::string& AStockCode) { return RegisterAuto("31", AStockCode); }
  bool RegisterAuto32(const std::string& AStockCode) { return RegisterAuto("32", AStockCode); }
  bool RegisterAuto70() { return RegisterAuto("70", ""); }
  bool RegisterAuto74() { return RegisterAuto("74", ""); }
  bool RegisterAuto78() { return RegisterAuto("78", ""); }
  bool RegisterAuto1B() { return RegisterAuto("1b", ""); }
  void UnRegisterAuto(const std::string& AAutoId, const std::string& AStockCode);
  void UnRegisterAuto11(const std::string& AStockCode) { UnRegisterAuto("11", AStockCode); }
  void UnRegisterAuto12(const std::string& AStockCode) { UnRegisterAuto("12", AStockCode); }

  // Sends the request through the library; on success the request has its request id.
  bool SendRequest(Engine::TRequestBase* ARequest, int ANextReqId, TSendErrType& ASendErrorType);
  void ExecHogaLinesChange(const OpenApi::Libs::Types::THogaLinesPtr& AHogaLines);
  static OpenApi::Libs::Types::TVIType GetVIType(int AValue);
  static OpenApi::Libs::Types::TDongsiType GetDongsiType(int AValue);
  // An order book's time of the quote, in one fixed form whatever the user's locale:
  // "HH:MM:SS" or "HHMMSS" (blanks around ignored); 0 when the text is neither.
  static platform::TDateTime ReadQuoteTime(const std::string& AText);
  static TMarketStatus MarketStatusByLocalTime();

  HWND Handle() const { return FHandle; }
  TMarketStatus MarketStatus() const { return FMarketStatus; }
  void SetMarketStatus(TMarketStatus Value);
  bool IsHtsConnected() const { return FIsHtsConnected; }
  void SetIsHtsConnected(bool Value);
  bool IsLoggedin() const { return FIsLoggedin; }
  bool IsInitialized() const { return FIsInitialized; }
  const std::string& UserIdByHTS() const { return FUserIdByHTS; }
  std::string LastErrMsg();
  const TUserInfo& UserInfo() const { return FUserInfo; }
  const TInitInfo& InitInfo() const { return FInitInfo; }
  const TLoginResult& LoginResult() const { return FLoginResult; }
  bool IsNewsAllEnabled() const { return FIsNewsAllEnabled; }
  void SetIsNewsAllEnabled(bool Value) { FIsNewsAllEnabled = Value; }
  // Keys "AUTO id|stock code" registered with the library, and those waiting for a retry.
  const std::vector<std::string>& AutoList() const { return FAutoList; }
  const std::map<std::string, TAutoRegInfo>& AutoRegDic() const { return FAutoRegDic; }

  // Configuration values.
  const std::string& RealServerUrl() const { return FRealServerUrl; }
  void SetRealServerUrl(std::string Value) { FRealServerUrl = std::move(Value); }
  const std::string& SimulServerUrl() const { return FSimulServerUrl; }
  void SetSimulServerUrl(std::string Value) { FSimulServerUrl = std::move(Value); }
  void SetCertLogin(std::string AUserId, std::string AUserPwd, std::string ACertPwd);
  // Ends the program after the restart's close message; quits the current loop by default.
  void SetOnTerminate(TNotifyEvent Value) { FOnTerminate = std::move(Value); }

  // Events (assigned by the back end).
  TQuorelLoginEvent OnLogin;
  TMarketStatusChagnedEvent OnMarketStatusChanged;
  TQuorelLibSystemMessage OnSystemMessage;
  TQuorelLibErrorMessage OnErrorMessage;
  TNotifyEvent OnConnnected;
  TNotifyEvent OnDisconnected;
  TQuorelLibRealtimeAcctChanged OnRealtimeAcctChanged;
  TQuorelLibRealtimeAcctCheChanged OnRealtimeAcctCheChanged;
  TQuorelLibRealtimeChekyeolEvent OnRealtimeChekyeol;
  TQuorelLibRealtimeMyChekyeolEvent OnRealtimeMyChekyeol;
  THogaLinesChangeEvent OnHogaLinesChange;
  TNewsEvent OnNewsEvent;
  TNewsEvent OnNewsAll;
  // Assigned by the back end; the session never raises these.
  TRealtimeHogaEvent OnRealtimeHoga;
  TRealtimeHogaEvent OnRealtimeHogaEx;
  TStaleRequestEvent OnStaleRequests;
  TNotifyEvent OnRestart;
  // Raised with the AUTO id of every real-data notice, before its feed is handled.
  TRealDataEvent OnRealData;

 private:
  void WndProc(platform::WindowMessage& AMessage);
  void ApiWndProc(platform::WindowMessage& AMessage);
  void ProcessApiMsgSystemMessage(platform::WindowMessage& AMessage);
  void ProcessApiMsgLogin(platform::WindowMessage& AMessage);
  void ProcessApiMsgLogout(platform::WindowMessage& AMessage);
  void ProcessApiMsgReceiveError(platform::WindowMessage& AMessage);
  void ProcessApiMsgReceiveData(platform::WindowMessage& AMessage);
  void ProcessApiMsgReceiveRealData(platform::WindowMessage& AMessage);
  // The feeds by AUTO id: executions (11, 31), order books (12, 32), order and fill notices (70),
  // account changes (74), market operation and news (78).
  void ProcessAutoChekyeol(const std::string& AAutoId);
  void ProcessAutoHoga(const std::string& AAutoId);
  void ProcessAuto70();
  void ProcessAuto74();
  void ProcessAuto78();
  void ProcessLoggedIn();
  void UpdateHtsUserId();
  void OnExitProgramTimer();
  void OnAutoRegTimer();
  void Terminate();

  HWND FHandle = nullptr;
  platform::MessageLoop* FLoop = nullptr;
  TUserInfo FUserInfo;
  bool FIsLoggedin = false;
  TInitInfo FInitInfo;
  bool FIsInitialized = false;
  TLoginResult FLoginResult;
  bool FIsDestroying = false;
  std::unique_ptr<platform::Timer> FExitProgramTimer;
  TMarketStatus FMarketStatus = TMarketStatus::msNone;
  std::vector<std::string> FAutoList;
  std::map<std::string, TAutoRegInfo> FAutoRegDic;
  std::unique_ptr<platform::Timer> FAutoRegTimer;
  bool FIsHtsConnected = false;
  bool FIsNewsAllEnabled = false;
  std::map<std::string, std::string> FStockNameDic;
  std::map<std::string, std::string> FJangGubunDic;
  std::map<std::string, uint8_t> FJangGubunCodeDic;
  std::string FUserIdByHTS;
  int FLibCompCode = 0;
  std::string FRealServerUrl = kDefaultRealServerUrl;
  std::string FSimulServerUrl = kDefaultSimulServerUrl;
  std::string FCertLoginUserId = kDefaultCertLoginUserId;
  std::string FCertLoginUserPwd = kDefaultCertLoginUserPwd;
  std::string FCertLoginCertPwd = kDefaultCertLoginCertPwd;
  TNotifyEvent FOnTerminate;
};

// The process-wide session, created on first use (on the user-interface thread).
TQuorelLib& QuorelLib();

}  // namespace OpenApi::Libs::Quorel::Lib
