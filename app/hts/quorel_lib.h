#pragma once
// The HTS-mode engine's session with the broker's API library: its own binding instance, a hidden
// notification window, initialisation, login by user id or by certificate, the library's notices
// turned into calls on the engine's request queue, its stock list and accounts, the real-time
// feeds and their retry (quorel_lib_realtime.cpp), the stock questions and the restart after a
// module update. Nothing in the program starts its login. User-interface thread only: a notice
// delivered on another thread is handed synchronously to the loop thread. Ending the program goes
// through the terminate hook on the loop; no locks.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/broker/quorel/engine/field_reader.h"
#include "app/foundation/json_types.h"
#include "app/hts/hts_types.h"
#include "platform/date_time.h"
#include "platform/message_manager.h"
#include "platform/message_windows.h"
#include "platform/weak_ptr.h"

namespace OpenApi::Libs::Quorel::Dll::Api {
class TQuorelApi;
}

namespace platform {
class MessageLoop;
class Timer;
}  // namespace platform

namespace Hts::Quorel {

// The engine's own instance of the library binding, created by the engine's start-up.
OpenApi::Libs::Quorel::Dll::Api::TQuorelApi& QuorelApi();

}  // namespace Hts::Quorel

namespace OpenApi::Libs::Quorel::Engine {
class TRequestBase;
}
namespace Hts::Quorel::Requests {
class TRequestQueueLink;
}

namespace Hts::Quorel::Lib {

using platform::HWND;
using Types::TMarketStatus;
using Types::TSendErrType;

// Messages of the library, from the message base given at QZA_Initial.
inline constexpr platform::UINT WMU_API_BASE = 2024;
inline constexpr platform::UINT WMU_RECEIVE_SYSTEM_MESSAGE = 2026;
inline constexpr platform::UINT WMU_LOGIN = 2027;
inline constexpr platform::UINT WMU_LOGOUT = 2028;
inline constexpr platform::UINT WMU_RECEIVE_ERROR = 2029;
inline constexpr platform::UINT WMU_RECEIVE_DATA = 2030;
inline constexpr platform::UINT WMU_RECEIVE_REAL_DATA = 2031;
inline constexpr platform::UINT WMU_MY_CLOSE = 3024;

struct TUserInfo {
  std::string UserId;
  std::string UserPwd;
  std::string CertPwd;
  bool IsSimul = false;
};

struct TInitInfo {
  std::string HtsServerUrl;
  std::string DllPath;
};

struct TLoginResult {
  bool LoginSuccess = false;
  bool LoginFailTimeOut = false;
  std::string LoginFailMsg;
};

struct TAutoRegInfo {
  std::string AutoID;
  std::string StockCode;
};

class TMsgQuorelLoginResult : public platform::TMessageBase {
 public:
  TMsgQuorelLoginResult(bool AIsLoginSuccess, bool AIsLoginFailTimeOut, std::string ALoginFailMsg)
      : IsLoginSuccess(AIsLoginSuccess),
        IsLoginFailTimeOut(AIsLoginFailTimeOut),
        LoginFailMsg(std::move(ALoginFailMsg)) {}
  bool IsLoginSuccess;
  bool IsLoginFailTimeOut;
  std::string LoginFailMsg;
};

class TMsgQuorelMsg : public platform::TMessageBase {
 public:
  explicit TMsgQuorelMsg(std::string AMsg) : Msg(std::move(AMsg)) {}
  std::string Msg;
};

// ---- real-time feeds: types ----------------------------------------------------------------

// An execution as the engine hands it on.
struct TCheItem {
  static TCheItem Create(std::string ASC, std::string ASN, int32_t ACH, double ACR,
                         platform::TDateTime AT, int32_t AO, int32_t AH, int32_t AL, int32_t AC,
                         int32_t AV, int32_t AOT, double ACS, uint64_t AM) {
    return TCheItem{std::move(ASC), std::move(ASN), ACH, ACR, AT, AO, AH, AL, AC, AV, AOT, ACS, AM};
  }
  std::string SC;  // stock code
  std::string SN;  // stock name
  int32_t CH = 0;  // change
  double CR = 0;   // change rate
  platform::TDateTime T = 0;
  int32_t O = 0, H = 0, L = 0, C = 0;
  int32_t V = 0;   // volume
  int32_t OT = 0;  // 1 for an execution at the ask
  double CS = 0;   // execution strength
  uint64_t M = 0;  // traded amount
};

using TCheItemEvent = std::function<void(const TCheItem& AItem)>;
using TMakretStatusEvent = std::function<void(TMarketStatus AMarketStatus, int ADelta,
                                              bool AIsServerSignal, platform::TDateTime ABaseTime)>;
using TCompositeIndexChartEvent = std::function<void(const TJsonObject& AJO)>;

using TQuorelLoginEvent = std::function<void(bool AIsLoginSuccess, bool AIsLoginFailTimeOut,
                                             const std::string& AIsLoginFailMsg)>;
using TNotifyEvent = std::function<void()>;
// Ends the program with a reason ("로그인지연", "종료", "재시작"); by default the loop quits.
using TTerminateEvent = std::function<void(const std::string& AReason)>;

// Its field readers (TFieldReader) serve the request classes.
class TQuorelLib : public OpenApi::Libs::Quorel::Engine::TFieldReader {
 public:
  static constexpr int kLoginWatchdogMs = 120000;
  static constexpr int kExitProgramMs = 1000;
  static constexpr int kAutoRegRetryMs = 500;

  TQuorelLib();
  ~TQuorelLib();
  TQuorelLib(const TQuorelLib&) = delete;
  TQuorelLib& operator=(const TQuorelLib&) = delete;

  void Init(const std::string& AHtsServerUrl, const std::string& ADllPath);
  void Init();
  bool CheckInit(bool AForce);
  void UnloadLib();
  // True when the library accepted the login; the outcome arrives later (OnLogin).
  bool Login(const std::string& AUserId, const std::string& AUserPwd, const std::string& ACertiPwd,
             bool AIsSimul, bool AIsCertLogin);
  bool LoginByCert();
  // Unloads, initialises and logs in again with the stored credentials; the outcome arrives as
  // OnLogin and TMsgQuorelLoginResult (no waiting here).
  void ExecRelogin();
  void Restart();

  // Real-time registrations; the rest of the family is with the feeds below.
  bool RegisterAuto(const std::string& AAutoId, const std::string& AStockCode);
  bool RegisterAuto78() { return RegisterAuto("78", ""); }
  bool RegisterAuto19(const std::string& AUpCode) { return RegisterAuto("19", AUpCode); }
  void RegisterAuto19();

  bool SendRequest(OpenApi::Libs::Quorel::Engine::TRequestBase* ARequest, bool AReleaseData,
                   int ANextReqId, TSendErrType& ASendErrorType);
  // The queue that takes replies and errors (request_queue_link.h); null when none lives.
  static void SetRequestQueue(Requests::TRequestQueueLink* AQueue);
  void ReleaseData(int AReqId);

  // Stock questions.
  bool IsETF(const std::string& AStockCode);
  bool IsETN(const std::string& AStockCode) const;
  bool IsETP(const std::string& AStockCode) const;
  bool IsPriorStock(const std::string& AStockCode) const;
  bool IsSPAC(const std::string&) const { return false; }
  bool IsExcludedStock(const std::string& AStockCode, const std::string& AStockName);
  std::string GetJang(const std::string& AStockCode);
  uint8_t GetJangCode(const std::string& AStockCode) const;
  std::string GetStockCode(const std::string& AStkName) const;
  bool IsValidAccount(const std::string& AAccId, const std::string& AAccPwd);

  // Texts to times; 0 for a text that does not read.
  static platform::TDateTime GetChartDayDate(const std::string& ADateText);
  static platform::TDateTime GetCheTime(const std::string& ATimeText, bool AIsRealtime);
  static platform::TDateTime GetIndexChartTime(const std::string& ATimeText);

  bool IsTradeTime() const;
  bool IsHtsRealServer() const;
  bool IsConnected();
  std::string LastErrMsg();

  HWND Handle() const { return FHandle; }
  const TInitInfo& InitInfo() const { return FInitInfo; }
  const TUserInfo& UserInfo() const { return FUserInfo; }
  bool IsInitialized() const { return FIsInitialized; }
  bool IsLoggedin() const { return FIsLoggedin; }
  void SetIsLoggedin(bool Value) { FIsLoggedin = Value; }
  const TLoginResult& LoginResult() const { return FLoginResult; }
  bool IsDestroying() const { return FIsDestroying; }
  bool IsRestarting() const { return FIsRestarting; }
  TMarketStatus MarketStatus() const { return FMarketStatus; }
  void SetMarketStatus(TMarketStatus Value) { FMarketStatus = Value; }
  int MarketStatusDelta() const { return FMarketStatusDelta; }
  bool IsHtsConnected() const { return FIsHtsConnected; }
  void SetIsHtsConnected(bool Value);
  bool TradeDisabled() const { return FTradeDisabled; }
  void SetTradeDisabled(bool Value) { FTradeDisabled = Value; }
  bool IsNewsAllEnabled() const { return FIsNewsAllEnabled; }
  void SetIsNewsAllEnabled(bool Value) { FIsNewsAllEnabled = Value; }
  bool DisableRealtimeChe() const { return FDisableRealtimeChe; }
  void SetDisableRealtimeChe(bool Value) { FDisableRealtimeChe = Value; }
  const std::string& HtsUserId() const { return FHtsUserId; }
  const std::vector<std::string>& AutoList() const { return FAutoList; }
  const std::map<std::string, TAutoRegInfo>& AutoRegDic() const { return FAutoRegDic; }
  void SetOnTerminate(TTerminateEvent Value) { FOnTerminate = std::move(Value); }
  // Market figures the requests leave here: the program-trading status {"pd", "ps", "dd", "ds"}
  // (-1 for the market not reported) and the futures' 60-minute strength.
  const TJsonObject& ProgramTradeGeneralStatus() const { return *FProgramTradeGeneralStatus; }
  void SetProgramTradeGeneralStatus(const TJsonObject& Value);
  int32_t KospiFuture60MStrength() const { return FKospiFuture60MStrength; }
  void SetKospiFuture60MStrength(int32_t Value) { FKospiFuture60MStrength = Value; }

  TQuorelLoginEvent OnLogin;
  TNotifyEvent OnDisconnected;

  // ---- real-time feeds ----------------------------------------------------------------------
  // Registrations beyond the login's own; every one is also kept for the retry when it fails.
  bool RegisterAuto11(const std::string& AStockCode) { return RegisterAuto("11", AStockCode); }
  bool RegisterAuto12(const std::string& AStockCode) { return RegisterAuto("12", AStockCode); }
  void RegisterAuto11All();
  void RegisterAuto12All();
  bool RegisterAuto1B() { return RegisterAuto("1b", ""); }
  bool RegisterAuto70() { return RegisterAuto("70", ""); }
  bool RegisterAuto74() { return RegisterAuto("74", ""); }
  void UnRegisterAuto(const std::string& AAutoId, const std::string& AStockCode);
  void UnRegisterAuto11(const std::string& AStockCode) { UnRegisterAuto("11", AStockCode); }
  void UnRegisterAuto12(const std::string& AStockCode) { UnRegisterAuto("12", AStockCode); }
  void UnRegisterAuto78() { UnRegisterAuto("78", ""); }
  void UnRegisterAuto19(const std::string& AUpCode) { UnRegisterAuto("19", AUpCode); }
  // The two sectors the login registers.
  void UnRegisterAuto19();
  void UnRegistAutoAll() {}

  // Replays of notices, for trying the engine by hand; nothing in the program calls them.
  void TestAuto11(const std::string& AStockCode, int32_t APrice);
  // Four account notices 100 ms, 2000 ms and 100 ms apart, as steps on the loop.
  void TestAuto74();
  void TestAuto1B_Future60();
  void TestAuto1B_Lumvik_Buy(const std::string& AStockCode, int32_t APrice);
  void TestAuto1B_Kelmit_Buy(const std::string& AStockCode, int32_t APrice);
  void TestAuto1B_Lumvik_Sell(const std::string&) {}
  void TestAuto1B_Kelmit_Sell(const std::string&) {}
  void TestAuto1B_TP_Buy() {}
  void TestAuto1B_TP_Sell() {}

  // The stock whose order book is also kept as JSON; nothing in the engine chooses one.
  const std::string& SelectedStockCodeForWeb() const { return FSelectedStockCodeForWeb; }
  void SetSelectedStockCodeForWeb(std::string Value) {
    FSelectedStockCodeForWeb = std::move(Value);
  }
  const TJsonObject& HogaJO() const { return *FHogaJO; }
  bool HogaChanged() const { return FHogaChanged; }
  void SetHogaChanged(bool Value) { FHogaChanged = Value; }
  // The watch of arriving real-time data; nothing in the engine starts it.
  void SetStaleRealtimeCheckEnabled(bool Value);
  platform::TDateTime LastAuto70Time() const { return FLastAuto70Time; }
  platform::TDateTime LastAuto74Time() const { return FLastAuto74Time; }
  platform::TDateTime LastRealtimeChekyeolTime() const { return FLastRealtimeChekyeolTime; }
  platform::TDateTime LastRealtimeHogaTime() const { return FLastRealtimeHogaTime; }
  bool MarketStatusFromServerReceived() const { return FMarketStatusFromServerReceived; }
  bool KospiFuture60MStrengthRealtimeReceived() const {
    return FKospiFuture60MStrengthRealtimeReceived;
  }

  TCheItemEvent OnCheItem;
  TMakretStatusEvent OnMarketStatus;
  TCompositeIndexChartEvent OnCompositeIndexChart;
  // ---- end of the real-time feeds -----------------------------------------------------------

 private:
  void WndProc(platform::WindowMessage& AMessage);
  void ApiWndProc(platform::WindowMessage& AMessage);
  void ProcessApiMsgSystemMessage(platform::WindowMessage& AMessage);
  void ProcessApiMsgLogin(platform::WindowMessage& AMessage);
  void ProcessApiMsgLogout(platform::WindowMessage& AMessage);
  void ProcessApiMsgReceiveError(platform::WindowMessage& AMessage);
  void ProcessApiMsgReceiveData(platform::WindowMessage& AMessage);
  void ProcessApiMsgReceiveRealData(platform::WindowMessage& AMessage);
  void ProcessApiMsgMyClose(platform::WindowMessage& AMessage);
  void ProcessLoggedIn();
  void UpdateAccounts();
  void UpdateHtsUserId();
  void LoadStocks();
  void ExtractTest();
  void OnExitProgramTimer();
  void OnAutoRegTimer();
  void OnCheckLoginTimer();
  void Terminate(const std::string& AReason);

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
  bool FIsRestarting = false;
  std::vector<std::string> FAutoList;
  std::map<std::string, TAutoRegInfo> FAutoRegDic;
  std::unique_ptr<platform::Timer> FAutoRegTimer;
  platform::TDateTime FRegAutoTime = 0;
  bool FIsHtsConnected = false;
  bool FTradeDisabled = false;
  bool FIsNewsAllEnabled = true;
  std::map<std::string, uint8_t> FJangGubunCodeDic;
  std::unique_ptr<platform::Timer> FCheckLoginTimer;
  bool FDisableRealtimeChe = false;
  std::string FHtsUserId;
  int FMarketStatusDelta = -99;
  TTerminateEvent FOnTerminate;
  std::unique_ptr<TJsonObject> FProgramTradeGeneralStatus;
  int32_t FKospiFuture60MStrength = 0;

  // ---- real-time feeds ----------------------------------------------------------------------
  struct TRealtimeTest {
    bool Auto1B = false;
    bool Auto11 = false;
    std::string Auto1B_JongCodeOrg, Auto1B_Type, Auto1B_Time;
    int32_t Auto1B_Value = 0, Auto1B_ValueBef = 0;
    std::string Auto11_JongCode;
    int32_t Auto11_Price = 0;
  };
  void CreateRealtimeTimers();
  void ProcessRealData(const std::string& AAutoId);
  void ProcessAuto11();
  void ProcessAuto12();
  void ProcessAuto70();
  void ProcessAuto74();
  void ProcessAuto78();
  void ProcessAuto1B();
  void ProcessAuto19();
  void RequestAccountData();
  void OnAuto74Timer();
  void OnAuto74DeferTimer();
  void OnStaleRealtimeCheckTimer();
  void InjectAuto1B(const std::string& AJongCode, const std::string& AType, int32_t AValue,
                    int32_t AValueBef);
  // Runs AStep after ADelayMs on the loop unless the session is gone by then.
  void AfterDelay(int ADelayMs, std::function<void()> AStep);

  std::string FSelectedStockCodeForWeb;
  std::unique_ptr<TJsonObject> FHogaJO;
  bool FHogaChanged = false;
  bool FMarketStatusFromServerReceived = false;
  platform::TDateTime FLastRealtimeChekyeolTime = 0;
  platform::TDateTime FLastRealtimeHogaTime = 0;
  platform::TDateTime FLastAuto70Time = 0;
  platform::TDateTime FLastAuto74Time = 0;
  platform::TDateTime FDeferAuto74Time = 0;
  std::unique_ptr<platform::Timer> FAuto74Timer;
  std::unique_ptr<platform::Timer> FAuto74DeferTimer;
  std::unique_ptr<platform::Timer> FStaleRealtimeCheckTimer;
  bool FKospiFuture60MStrengthRealtimeReceived = false;
  platform::TDateTime FKospiFuture60MStrengthRealtimeReceivedTime = 0;
  TRealtimeTest FTest;
  // Delayed steps are bound through it, so that none outlives the session.
  platform::WeakFactory<TQuorelLib> FWeak{this};
  // ---- end of the real-time feeds -----------------------------------------------------------
};

// The process-wide session, created on first use (on the user-interface thread).
TQuorelLib& QuorelLib();

}  // namespace Hts::Quorel::Lib
