/*
 * Runs the session with the broker library: initialisation, login, account and stock lists,
 * requests, real-time registrations and the connection state. The library answers with window
 * messages to FHandle; WndProc moves them to the loop thread and ApiWndProc picks the handler.
 * Login only sends the request, and its outcome arrives later as WMU_LOGIN; on success that
 * handler loads the lists and registers the real-time feeds before it tells the listeners. Replies
 * and errors go on to the request queue that was set with SetRequestQueue. The session state is
 * kept on the loop thread, which many methods check.
 */
#include "app/hts/quorel_lib.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/broker/quorel/engine/notices.h"
#include "app/broker/quorel/engine/quorel_api.h"
#include "app/broker/quorel/engine/request_base.h"
#include "app/foundation/my_log.h"
#include "app/hts/accounts.h"
#include "app/hts/dso_id_man.h"
#include "app/hts/hts_settings.h"
#include "app/hts/master_file.h"
#include "app/hts/request_queue_link.h"
#include "app/hts/run_params.h"
#include "app/hts/stocks.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/message_loop.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "platform/thread_check.h"
#include "platform/timer.h"

namespace Hts::Quorel {

namespace {

// The engine's binding is a second object of the program's binding class.
class THtsQuorelApi : public OpenApi::Libs::Quorel::Dll::Api::TQuorelApi {};

}  // namespace

// The singleton is asked for the derived type, which keeps this object apart from a singleton of
// the base class.
OpenApi::Libs::Quorel::Dll::Api::TQuorelApi& QuorelApi() {
  return platform::Singleton<THtsQuorelApi>::Instance();
}

}  // namespace Hts::Quorel

namespace Hts::Quorel::Lib {

using OpenApi::Libs::Quorel::Dll::Api::TQuorelApi;
using OpenApi::Libs::Quorel::Engine::TRequestBase;

namespace {

// Calls that return a plain status succeed when they equal this value. Request and RegistAuto
// succeed only above it, and Request's result is then the request id.
constexpr int kApiOk = 1000;
constexpr int kUnicode = 1;
constexpr int kApiTimeoutMs = 20000;
constexpr int kAccountSize = 64;
constexpr int kAccountInfoSize = 1024;
constexpr int kUserIdInfoSize = 256;
constexpr int kCodeInfoSize = 1024;
constexpr int kEtfInfoSize = 255;
constexpr int kJangInfoSize = 101;
constexpr int kMarketAll = 3;
constexpr int kLoginFailure = 1;
constexpr int kLoginSuccess = 2;
constexpr int kErrorTimeout = 104;
constexpr int kErrorFailed = 201;
constexpr int kNoticeEnd = 25;
constexpr int kNoticeRestart = 26;
constexpr int kNoticeConnectionLost = 34;
constexpr int kNoticeReconnected = 35;

constexpr const char* kReasonLoginDelay = "로그인지연";
constexpr const char* kReasonEnd = "종료";
constexpr const char* kReasonMyClose = "재시작";

void Debug(const std::string& text) { MyDebug().DebugOutput(text, true); }

void Log(const std::string& text, std::string_view tag) {
  MyDebug().DebugOutput(text, false, true, tag);
}

// Used for log text only; an unlisted id gives an empty description.
std::string AutoIdDesc(const std::string& autoId) {
  if (autoId == "11") return "[11] 주식 실시간체결";
  if (autoId == "12") return "[12] 주식 실시간호가";
  if (autoId == "1b") return "[1b] 기타 실시간";
  if (autoId == "70") return "[70] 주식 실시간체결";
  if (autoId == "74") return "[74] 주식 실시간잔고";
  if (autoId == "78") return "[78] 실시간 장운영";
  if (autoId == "19") return "[19] 실시간업종지수";
  return {};
}

// SendRequest writes a debug line for these ids on success as well as on failure; other ids get
// one only on failure.
bool IsOrderDso(const std::string& dsoId) {
  return dsoId == "100001" || dsoId == "100002" || dsoId == "100004";
}

// Name prefixes of the fund houses' products (each with its blank), which the engine never trades.
constexpr std::string_view kExcludedNamePrefixes[] = {
    "1Q ",     "ACE ",     "DAISHIN343 ", "DB마이티 ", "BNK ",     "FOCUS ",    "HANARO ",
    "HK ",     "IBK ",     "KB ",         "KCGI ",     "KIWOOM ",  "KoAct ",    "KODEX ",
    "KOSEF ",  "PLUS ",    "RISE ",       "SOL ",      "TIGER ",   "TIMEFOLIO ", "TREX ",
    "TRUE ",   "TRUSTON ", "UNICORN ",    "N2 ",       "VITA ",    "WON ",      "대신 ",
    "마이다스 ", "마이티 ", "메리츠 ",     "미래에셋 ", "삼성 ",    "신한 ",     "에셋플러스 ",
    "키움 ",   "파워 ",    "하나 ",       "한투 ",     "흥국 "};

// LoadStocks keeps only the results 1 and 2, from the texts "1" and "11". A "16" gives 11 and any
// other text 0, and both are passed over there.
uint8_t JangCodeOf(const std::string& text) {
  if (text == "1") return 1;
  if (text == "11") return 2;
  if (text == "16") return 11;
  return 0;
}

bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "HHMMSS", the first six digits of eight, and "HMMSS" get their colons.
std::string NormaliseTimeText(const std::string& text) {
  // "09301599" becomes "09:30:15", and "93015" is padded to "093015" and then becomes "09:30:15".
  // "09:30" has five characters too, but its colon keeps it as it is.
  const bool hasColon = text.find(':') != std::string::npos;
  if (text.size() == 6 && IsDigits(text)) {
    return text.substr(0, 2) + ":" + text.substr(2, 2) + ":" + text.substr(4, 2);
  }
  if (text.size() == 8 && !hasColon) {
    return text.substr(0, 2) + ":" + text.substr(2, 2) + ":" + text.substr(4, 2);
  }
  // The recursion ends after one step, since the padded text has six characters.
  if (text.size() == 5 && !hasColon) return NormaliseTimeText("0" + text);
  return text;
}

// 0 means that the text could not be read; the callers test for it before they add a date.
platform::TDateTime ReadTime(const std::string& text) {
  platform::TDateTime value = 0;
  if (!platform::TryStrToDateTime(NormaliseTimeText(text), value)) return 0;
  return value;
}

}  // namespace

TQuorelLib& QuorelLib() { return platform::Singleton<TQuorelLib>::Instance(); }

TQuorelLib::TQuorelLib()
    : TFieldReader(&Quorel::QuorelApi),
      FProgramTradeGeneralStatus(std::make_unique<TJsonObject>(TJsonObject::object())) {
  // The binding outlives the session, whose destruction still signs out through it.
  QuorelApi();
  FLoop = platform::MessageLoop::Current();
  // The callback holds this object, so the window must be freed before the object is gone; the
  // destructor does that last.
  FHandle = platform::AllocateHWnd([this](platform::WindowMessage& m) { WndProc(m); },
                                   "THtsQuorelLib");
  FExitProgramTimer = std::make_unique<platform::Timer>(FLoop);
  FExitProgramTimer->SetEnabled(false);
  FExitProgramTimer->SetInterval(kExitProgramMs);
  FExitProgramTimer->SetOnTimer([this] { OnExitProgramTimer(); });
  FAutoRegTimer = std::make_unique<platform::Timer>(FLoop);
  // A tick with nothing waiting switches this timer off, so it needs no other stop.
  FAutoRegTimer->SetInterval(kAutoRegRetryMs);
  FAutoRegTimer->SetOnTimer([this] { OnAutoRegTimer(); });
  FCheckLoginTimer = std::make_unique<platform::Timer>(FLoop);
  // Stays off until Login starts it for an attempt.
  FCheckLoginTimer->SetEnabled(false);
  FCheckLoginTimer->SetInterval(kLoginWatchdogMs);
  FCheckLoginTimer->SetOnTimer([this] { OnCheckLoginTimer(); });
  CreateRealtimeTimers();
}

void TQuorelLib::SetProgramTradeGeneralStatus(const TJsonObject& Value) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  *FProgramTradeGeneralStatus = Value;
}

TQuorelLib::~TQuorelLib() {
  // Set first, because signing out and unloading below can still bring messages to the window;
  // ApiWndProc drops them from here on.
  FIsDestroying = true;
  // The timers go before the library does, so no tick can reach a session that is being taken
  // down.
  FExitProgramTimer.reset();
  FAutoRegTimer.reset();
  FCheckLoginTimer.reset();
  FAuto74Timer.reset();
  FAuto74DeferTimer.reset();
  FStaleRealtimeCheckTimer.reset();
  // Needs FHandle for the sign-out, so the window is freed only afterwards.
  UnloadLib();
  platform::DeallocateHWnd(FHandle);
}

void TQuorelLib::Terminate(const std::string& AReason) {
  // An installed callback replaces the default of ending the loop, and only the callback receives
  // the reason.
  if (FOnTerminate) {
    FOnTerminate(AReason);
    return;
  }
  if (FLoop) FLoop->Quit();
}

// ---- window ---------------------------------------------------------------------------------

void TQuorelLib::WndProc(platform::WindowMessage& AMessage) {
  if (FLoop && !FLoop->IsLoopThread()) {
    // AMessage is captured by reference and belongs to the calling thread, so this relies on
    // Synchronize returning only after the handler has run.
    FLoop->Synchronize([this, &AMessage] { ApiWndProc(AMessage); });
    return;
  }
  ApiWndProc(AMessage);
}

void TQuorelLib::ApiWndProc(platform::WindowMessage& AMessage) {
  if (FIsDestroying) return;
  const auto trace = [&](const char* name) {
    Debug(platform::Format("ApiWndProc|%s|Msg:%d|WParam:%d|LParam:%d", name,
                           static_cast<int>(AMessage.Msg), static_cast<int64_t>(AMessage.WParam),
                           static_cast<int64_t>(AMessage.LParam)));
  };
  switch (AMessage.Msg) {
    case WMU_RECEIVE_SYSTEM_MESSAGE:
      trace("WMU_RECEIVE_SYSTEM_MESSAGE");
      ProcessApiMsgSystemMessage(AMessage);
      return;
    case WMU_LOGIN: ProcessApiMsgLogin(AMessage); return;
    case WMU_LOGOUT: ProcessApiMsgLogout(AMessage); return;
    case WMU_RECEIVE_ERROR: ProcessApiMsgReceiveError(AMessage); return;
    case WMU_RECEIVE_DATA: ProcessApiMsgReceiveData(AMessage); return;
    case WMU_RECEIVE_REAL_DATA: ProcessApiMsgReceiveRealData(AMessage); return;
    case WMU_MY_CLOSE:
      trace("WMU_MY_CLOSE");
      ProcessApiMsgMyClose(AMessage);
      return;
    default: AMessage.Result = 0; return;
  }
}

// ---- initialisation and login ---------------------------------------------------------------

void TQuorelLib::Init(const std::string& AHtsServerUrl, const std::string& ADllPath) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  FInitInfo.HtsServerUrl = AHtsServerUrl;
  FInitInfo.DllPath = ADllPath;
  Init();
}

// Does nothing once initialised, so a new address takes effect only after UnloadLib or a forced
// CheckInit has cleared the flag.
void TQuorelLib::Init() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  if (FIsInitialized) return;
  QuorelApi().SetDllPath(FInitInfo.DllPath);
  const int result = QuorelApi().Initial(FInitInfo.HtsServerUrl, FHandle, FInitInfo.DllPath,
                                         static_cast<int>(WMU_API_BASE), kUnicode);
  FIsInitialized = result == kApiOk;
  if (FIsInitialized) QuorelApi().SetTimeout(kApiTimeoutMs);
}

// Loads the library when needed, runs Init and returns the flag. Without AForce an initialised
// session returns true at once.
bool TQuorelLib::CheckInit(bool AForce) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  if (AForce || !FIsInitialized) {
    QuorelApi().SetDllPath(FInitInfo.DllPath);
    if (QuorelApi().CheckLoadLib()) {
      // A forced initialisation starts again with the new address.
      if (AForce) FIsInitialized = false;
      Init();
    }
  }
  return FIsInitialized;
}

void TQuorelLib::UnloadLib() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TQuorelApi& api = QuorelApi();
  // Sign-out, disconnection and un-initialisation call into the library, so they must come before
  // it is unloaded and are skipped when it was never loaded.
  if (api.IsLibLoaded()) {
    api.Logout(FHandle);
    api.Disconnect();
    api.UnInitial();
  }
  api.UnloadLib();
  // Cleared in either case, so the next CheckInit starts from the beginning.
  FIsInitialized = false;
  FIsLoggedin = false;
}

// Sends a login request and returns whether the library accepted it. True does not mean that the
// user is signed in: FIsLoggedin changes only when WMU_LOGIN arrives.
bool TQuorelLib::Login(const std::string& AUserId, const std::string& AUserPwd,
                       const std::string& ACertiPwd, bool AIsSimul, bool AIsCertLogin) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  const THtsSettings& settings = HtsSettings();
  // Without a certificate password only the simulation server can be reached.
  const bool isSimul = AIsCertLogin ? false : (ACertiPwd.empty() ? true : AIsSimul);
  FInitInfo.DllPath = (platform::ProgramFolder() / "Quorel" / "").string();
  // An empty ACertiPwd thus leads to the simulation server even when AIsSimul is false, and a
  // certificate login leads to the real server whatever AIsSimul says.
  const std::string& url = isSimul ? settings.SimulServerUrl : settings.RealServerUrl;
  // Compared before the new address is stored; afterwards the change could not be seen, and
  // CheckInit would keep the initialisation made for the old server.
  const bool addressChanged = FInitInfo.HtsServerUrl != url;
  FInitInfo.HtsServerUrl = url;

  // A signed-in session is ended first. UnloadLib clears the initialised flag, so CheckInit below
  // initialises again even when the address is the same.
  if (FIsLoggedin) {
    FIsLoggedin = false;
    FUserInfo = {};
    UnloadLib();
  }
  if (!CheckInit(addressChanged) || FIsLoggedin) return false;
  // Drops the result of an earlier attempt, so that it cannot be taken for the answer to this one.
  FLoginResult = {};
  if (AIsCertLogin) {
    FUserInfo = TUserInfo{settings.CertLoginUserId, settings.CertLoginUserPwd,
                          settings.CertLoginCertPwd, false};
  } else {
    FUserInfo = TUserInfo{AUserId, AUserPwd, ACertiPwd, isSimul};
  }
  // Switching the timer off and on starts its interval afresh, so a second attempt gets the full
  // time and not the rest of the first one's.
  FCheckLoginTimer->SetEnabled(false);
  FCheckLoginTimer->SetEnabled(true);
  for (const auto& [key, value] : settings.LoginConfig) QuorelApi().SetConfig(key, value);
  const int code = QuorelApi().Login(FHandle, FUserInfo.UserId, FUserInfo.UserPwd,
                                     FUserInfo.CertPwd);
  const std::string text = QuorelApi().GetErrorMessage(code);
  if (!text.empty()) {
    platform::TMessageManager::DefaultManager().SendMessage(
        this, TMsgQuorelLoginResult(false, false, text));
  }
  Debug(platform::Format("TQuorelLib.Login|ErrNo=%d|ErrMsg=%s", code, text));
  return code == kApiOk;
}

bool TQuorelLib::LoginByCert() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  const THtsSettings& settings = HtsSettings();
  return Login(settings.CertLoginUserId, settings.CertLoginUserPwd, settings.CertLoginCertPwd,
               false, true);
}

void TQuorelLib::ExecRelogin() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // A copy, because Login takes its texts by reference and assigns FUserInfo while it runs.
  const TUserInfo info = FUserInfo;
  // Clears FIsLoggedin, so Login below finds no session to end and does not unload a second time.
  UnloadLib();
  CheckInit(false);
  const bool result = Login(info.UserId, info.UserPwd, info.CertPwd, info.IsSimul, false);
  Debug(platform::Format("====> Login|Result=%d|Msg=%s", result ? 1 : 0, LastErrMsg()));
}

void TQuorelLib::OnCheckLoginTimer() {
  // Makes the timer fire once per attempt.
  FCheckLoginTimer->SetEnabled(false);
  // A successful login does not stop the timer; its tick comes here and finds nothing to do.
  // Without a login by then, whether refused or unanswered, the program is ended.
  if (FIsLoggedin) return;
  MyDebug().DebugOutput("종료|사유=로그인지연", {}, false, true, {"", "종료"});
  Terminate(kReasonLoginDelay);
}

// Reads the outcome from the message: WParam 1 is a failure with the error code in LParam, and
// WParam 2 a success. With WParam 1 and LParam 104, success is false, timeout is true and the text
// is the library's message for 104.
void TQuorelLib::ProcessApiMsgLogin(platform::WindowMessage& AMessage) {
  std::string text;
  if (AMessage.WParam == kLoginFailure) {
    text = QuorelApi().GetErrorMessage(static_cast<int>(AMessage.LParam));
  }
  const bool success = AMessage.WParam == kLoginSuccess;
  const bool timeout = AMessage.LParam == kErrorTimeout;
  FIsLoggedin = success;
  FLoginResult = TLoginResult{success, timeout, text};
  // Runs before OnLogin and the broadcast, so listeners find the accounts and stocks already
  // loaded.
  if (success) ProcessLoggedIn();
  if (OnLogin) OnLogin(success, timeout, text);
  // A failed login counts as a lost connection: if the session was marked connected,
  // OnDisconnected is called.
  SetIsHtsConnected(success);
  platform::TMessageManager::DefaultManager().SendMessage(
      this, TMsgQuorelLoginResult(success, timeout, text));
}

void TQuorelLib::ProcessLoggedIn() {
  Debug("로그인 성공-시작");
  // Switched on ahead of the registrations below, so that failed ones are tried again; if none
  // failed, its first tick stops it.
  FAutoRegTimer->SetEnabled(true);
  // Must come before UpdateHtsUserId, which asks the library by the default account.
  UpdateAccounts();
  LoadStocks();
  RegisterAuto78();
  RegisterAuto19();
  UpdateHtsUserId();
  Debug("로그인 성공-완료");
}

void TQuorelLib::UpdateAccounts() {
  Accounts::TMyAccounts& accounts = Accounts::MyAccounts();
  // Without this, a login as another user would keep the former user's accounts.
  accounts.Clear();
  TQuorelApi& api = QuorelApi();
  const int count = api.GetAccountCount();
  for (int i = 0; i < count; ++i) {
    std::string number, name;
    // An account that cannot be read is skipped, and the rest are still loaded.
    if (api.GetAccount(i, number, kAccountSize) != kApiOk) continue;
    if (api.GetAccountInfo(1, number, name, kAccountInfoSize) != kApiOk) continue;
    number = platform::Trim(number);
    name = platform::Trim(name);
    if (accounts.NewAccount(number, name)) {
      Debug(platform::Format("UpdateAccounts|AccId:%s|AccName:%s", number, name));
    }
  }
}

void TQuorelLib::UpdateHtsUserId() {
  const std::string account = Accounts::MyAccounts().DefaultAccId();
  // Without an account FHtsUserId keeps its former value, as it does when the library refuses the
  // question.
  if (account.empty()) return;
  std::string userId;
  if (QuorelApi().GetAccountInfo(4, account, userId, kUserIdInfoSize) == kApiOk) {
    FHtsUserId = platform::Trim(userId);
  }
}

void TQuorelLib::ExtractTest() {
  std::string bytes;
  const auto file = MasterFile::TQuoralMaster::MasterFileOf(platform::ProgramFolder() / "Quorel");
  if (!platform::FileExists(file) || !platform::ReadFileBytes(file, bytes)) return;
  MasterFile::ForEachMasterLine(bytes, [this](std::string_view line) {
    // Tested on the raw bytes, so lines of other groups are passed over before any text is
    // decoded.
    if (!line.starts_with("01") && !line.starts_with("11")) return;
    // The same record reader as the master file's, at its offsets.
    const MasterFile::TMasterData data = MasterFile::ParseMasterRecord(line);
    if (!data.IsPresent() || IsExcludedStock(data.StockCode, data.StockName)) return;
    Stocks::TStock& stock = Stocks::Stocks().Stock(data.StockCode, data.StockName);
    stock.SetIsManaged(data.IsManaged);
    stock.SetIsStopped(data.IsSuspended);
    // Looks only at the code's last character, while the record's own IsPriorStock also needs the
    // flag at offset 74.
    stock.SetIsPriorStock(data.StockCode.back() != '0');
  });
}

// Rebuilds the stock list in two passes: first from the master file on disk, then from the
// library's code list, completed with the master record of each code.
void TQuorelLib::LoadStocks() {
  Stocks::TStocks& stocks = Stocks::Stocks();
  stocks.Clear();
  ExtractTest();
  MasterFile::TQuoralMaster& master = MasterFile::QuoralMaster();
  // Must come before the loop, which looks up the master record of each code it keeps.
  master.Load(FInitInfo.DllPath);
  TQuorelApi& api = QuorelApi();
  const int count = api.GetCodeCount(kMarketAll);
  for (int i = 0; i < count; ++i) {
    std::string code, name, jang, stdCode;
    // The second argument picks the field: 0 is the code, 1 the standard code, 2 the name and 4
    // the market text.
    api.GetCodeInfoByIndex(kMarketAll, 0, i, code, kCodeInfoSize);
    api.GetCodeInfoByIndex(kMarketAll, 2, i, name, kCodeInfoSize);
    api.GetCodeInfoByIndex(kMarketAll, 4, i, jang, kCodeInfoSize);
    code = platform::Trim(code);
    name = platform::Trim(name);
    jang = platform::Trim(jang);
    const uint8_t jangCode = JangCodeOf(jang);
    if (jangCode != 1 && jangCode != 2) continue;
    if (IsExcludedStock(code, name)) continue;
    // Asked for only now, so that codes dropped by the two filters above do not cost a fourth
    // call.
    api.GetCodeInfoByIndex(kMarketAll, 1, i, stdCode, kCodeInfoSize);
    Stocks::TStock& stock = stocks.Stock(code, name);
    stock.SetStockStdCode(platform::Trim(stdCode));
    stock.SetStockJangGubunText(jang);
    // A code that the master file lacks gives an empty record, so its three prices become 0 and
    // both flags false.
    const MasterFile::TMasterData data = master.MasterData(code);
    stock.SetMasterData(data);
    stock.SetStdPrice(data.StdPrice);
    stock.SetUPrice(data.ULPrice);
    stock.SetDPrice(data.DLPrice);
    stock.SetIsManaged(data.IsManaged);
    stock.SetIsStopped(data.IsSuspended);
    // GetJangCode answers from this map; codes skipped above are not entered here.
    FJangGubunCodeDic[code] = jangCode;
    if (data.IsManaged) {
      Log(platform::Format("관리종목|%s|%s", name, code), "이상종목_관리종목");
    }
    if (data.IsSuspended) {
      Log(platform::Format("거래정지|%s|%s", name, code), "이상종목_거래정지");
    }
  }
}

void TQuorelLib::ProcessApiMsgLogout(platform::WindowMessage&) {
  Debug("===========================> 로그아웃");
}

void TQuorelLib::ProcessApiMsgMyClose(platform::WindowMessage&) { Terminate(kReasonMyClose); }

// ---- system notices and the restart ---------------------------------------------------------

void TQuorelLib::ProcessApiMsgSystemMessage(platform::WindowMessage& AMessage) {
  switch (AMessage.WParam) {
    case kNoticeEnd:
      Debug("ProcessApiMsgSystemMessage|종료");
      // Ending returns at once, so this notice is not broadcast as the others with a text are.
      Terminate(kReasonEnd);
      return;
    case kNoticeRestart:
      FIsRestarting = true;
      // The restart waits for the timer, so the notice's text below is still sent and this handler
      // returns first.
      FExitProgramTimer->SetEnabled(true);
      break;
    case kNoticeConnectionLost: SetIsHtsConnected(false); break;
    case kNoticeReconnected: SetIsHtsConnected(true); break;
    default: break;
  }
  const std::string text = OpenApi::Libs::Quorel::Lib::SystemMessageText(AMessage.WParam);
  if (text.empty()) return;
  Debug("[ProcessApiMsgSystemMessage] " + text);
  platform::TMessageManager::DefaultManager().SendMessage(this, TMsgQuorelMsg(text));
}

void TQuorelLib::OnExitProgramTimer() {
  // Makes the tick happen once, so that the restart is not asked for again.
  FExitProgramTimer->SetEnabled(false);
  // The next instance takes over this one's command line.
  RunParams::RunParams().CheckSaveParams();
  Restart();
}

void TQuorelLib::Restart() { QuorelApi().Restart(); }

// ---- replies and errors ---------------------------------------------------------------------

namespace {
// Not owned here. It is null until SetRequestQueue is called, so each use tests it, and the queue
// must be unset with null before it is destroyed.
Requests::TRequestQueueLink* gRequestQueue = nullptr;
}  // namespace

void TQuorelLib::SetRequestQueue(Requests::TRequestQueueLink* AQueue) { gRequestQueue = AQueue; }

void TQuorelLib::ProcessApiMsgReceiveData(platform::WindowMessage& AMessage) {
  // WParam carries the request id, by which the queue finds the request. Without a queue the reply
  // is dropped.
  if (gRequestQueue) gRequestQueue->ProcessResponse(static_cast<int>(AMessage.WParam));
}

void TQuorelLib::ProcessApiMsgReceiveRealData(platform::WindowMessage& AMessage) {
  // LParam is the address of the library's data, carried as an integer; with 0 there would be
  // nothing to read the id from.
  if (AMessage.LParam == 0) return;
  ProcessRealData(OpenApi::Libs::Quorel::Lib::ReadRealDataAutoId(
      reinterpret_cast<const void*>(AMessage.LParam)));
}

void TQuorelLib::ProcessApiMsgReceiveError(platform::WindowMessage& AMessage) {
  const int reqId = static_cast<int>(AMessage.WParam);
  const int code = static_cast<int>(AMessage.LParam);
  // Only a timeout (104) or a failure (201) goes on; other codes are neither logged nor passed to
  // the queue.
  if (code != kErrorTimeout && code != kErrorFailed) return;
  std::string dsoId, desc;
  int seq = 0;
  // The lookup serves only the log line. For a request the queue does not know, the id stays empty
  // and the sequence 0, and the error is still passed on.
  if (const TRequestBase* request = gRequestQueue ? gRequestQueue->ActiveRequest(reqId) : nullptr) {
    dsoId = request->DSOId();
    seq = request->Seq();
  }
  if (!dsoId.empty()) desc = DSOIdMan::DSOIdMan().Desc(dsoId);
  const std::string label = dsoId.empty() ? std::string() : platform::Format("[%s] %s", dsoId, desc);
  const std::string errorText = QuorelApi().GetErrorMessage(reqId);
  const bool timeout = code == kErrorTimeout;
  const std::string message =
      timeout ? platform::Format("\"%s\" 요청에 대한 응답이 없습니다.(Timeout)", label)
              : platform::Format("\"%s\" 요청이 실패하였습니다.", label);
  MyDebug().DebugOutput("%s|Seq=%d|ReqId=%d|DSOId=%s|DSODesc=%s|Msg=%s|ErrorMsg=%s",
                        {timeout ? "=============> 타임아웃" : "=============> 요청실패", seq,
                         reqId, dsoId, desc, message, errorText},
                        false, true, {"", "Error"});
  if (gRequestQueue) gRequestQueue->ProcessError(reqId, code, errorText);
}

bool TQuorelLib::SendRequest(TRequestBase* ARequest, bool AReleaseData, int ANextReqId,
                             TSendErrType& ASendErrorType) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // Set before any return, so the caller can read it after each outcome.
  ASendErrorType = TSendErrType::setUnknown;
  if (!ARequest) return false;
  const std::string dsoId = ARequest->DSOId();
  const int result = QuorelApi().Request(FHandle, dsoId, AReleaseData, ANextReqId);
  // 1000 itself counts as a failure here: a result of 1001 is both the success and the new
  // request's id.
  const bool success = result > kApiOk;
  // Replies and errors carry this id, so the request must hold it before they are handled.
  if (success) ARequest->SetReqId(result);
  std::string text;
  if (IsOrderDso(dsoId)) {
    const std::string desc = DSOIdMan::DSOIdMan().Desc(dsoId);
    text = success
               ? platform::Format("[ReqID:%d] [%s] %s 주문을 요청 하였습니다.", result, dsoId, desc)
               : platform::Format("[%s] %s 주문 요청중 오류가 발생하였습니다(Error: %s)", dsoId,
                                  desc, LastErrMsg());
  } else if (!success) {
    text = platform::Format("[%s] %s 조회 오류가 발생하였습니다(오류: %s)", dsoId,
                            DSOIdMan::DSOIdMan().Desc(dsoId), LastErrMsg());
  }
  if (!text.empty()) Debug(platform::Format("[%s.SendRequest] %s", "TQuorelLib", text));
  // The limit is recognised by the wording of the library's message and not by a code; with
  // another wording the type would stay setUnknown.
  if (text.find("요청 카운트") != std::string::npos) {
    ASendErrorType = TSendErrType::setLimit;
    Log(platform::Format("[%s.SendRequest] 요청 카운트 오류|%s", "TQuorelLib", text), "REQUEST");
  }
  return success;
}

void TQuorelLib::ReleaseData(int AReqId) { QuorelApi().ReleaseData(AReqId); }

std::string TQuorelLib::LastErrMsg() { return QuorelApi().GetErrorMessage(); }

bool TQuorelLib::IsConnected() { return QuorelApi().IsConnected(); }

void TQuorelLib::SetIsHtsConnected(bool Value) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // Only a change has an effect, so two connection-lost notices in a row call OnDisconnected once.
  if (Value == FIsHtsConnected) return;
  // Stored before the callback, which therefore already sees the new state.
  FIsHtsConnected = Value;
  if (!Value && OnDisconnected) OnDisconnected();
}

// ---- real-time registrations ----------------------------------------------------------------

bool TQuorelLib::RegisterAuto(const std::string& AAutoId, const std::string& AStockCode) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // Keeps the moment of the first registration attempt; later calls leave it alone.
  if (FRegAutoTime == 0) FRegAutoTime = platform::Now();
  // One key per feed and code, for example "11|005930"; both the list of registered feeds and the
  // waiting ones use it.
  const std::string key = platform::Format("%s|%s", AAutoId, AStockCode);
  const auto registered = [this, &key] {
    return std::find(FAutoList.begin(), FAutoList.end(), key) != FAutoList.end();
  };
  // A pair that is already registered is not sent to the library again, and the method just
  // returns true.
  if (!registered()) {
    TQuorelApi& api = QuorelApi();
    // RegistAuto gets only the feed id, so the code must be put into the input block first. Feed
    // "19" takes it in another field than the rest.
    api.SetTRFieldString(AAutoId, "InBlock1", AAutoId == "19" ? "upcode" : "jongcode", AStockCode,
                         0);
    if (api.RegistAuto(FHandle, AAutoId) > kApiOk) {
      FAutoList.push_back(key);
    } else {
      // Kept for the timer to try again. emplace leaves an existing entry as it is, so repeated
      // failures do not pile up.
      FAutoRegDic.emplace(key, TAutoRegInfo{AAutoId, AStockCode});
      Log(platform::Format(
              "%s Auto 등록이 실패하였습니다.(AutoId:%s, StockCode:%s, ErrCode:%d, ErrMsg:%s)",
              AutoIdDesc(AAutoId), AAutoId, AStockCode, api.GetLastError(), LastErrMsg()),
          "Error");
    }
  }
  // The timer stops itself once nothing is waiting, so a new failure has to start it again.
  if (!FAutoRegDic.empty() && !FAutoRegTimer->Enabled()) FAutoRegTimer->SetEnabled(true);
  return registered();
}

void TQuorelLib::RegisterAuto19() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  RegisterAuto19("0001");
  RegisterAuto19("1001");
}

void TQuorelLib::OnAutoRegTimer() {
  // The stop comes one tick after the last waiting entry has gone.
  if (FAutoRegDic.empty()) {
    FAutoRegTimer->SetEnabled(false);
    return;
  }
  // The loop runs over a copy, because RegisterAuto can insert into FAutoRegDic and a success
  // erases from it.
  const std::vector<std::pair<std::string, TAutoRegInfo>> snapshot(FAutoRegDic.begin(),
                                                                   FAutoRegDic.end());
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    // Also true when another call has registered the pair in the meantime, which clears the
    // leftover entry.
    if (RegisterAuto(it->second.AutoID, it->second.StockCode)) FAutoRegDic.erase(it->first);
  }
}

// ---- stock questions ------------------------------------------------------------------------

bool TQuorelLib::IsETF(const std::string& AStockCode) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  std::string answer;
  QuorelApi().GetCodeInfo(kMarketAll, 5, AStockCode, answer, kEtfInfoSize);
  // Without an answer of the library the master file decides too.
  if (answer.empty() || answer == "0") return MasterFile::QuoralMaster().IsETF(AStockCode);
  // Any answer other than "0" counts as an ETF, so "1" gives true without asking the master file.
  return true;
}

bool TQuorelLib::IsETN(const std::string& AStockCode) const {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return MasterFile::QuoralMaster().IsETN(AStockCode);
}

bool TQuorelLib::IsETP(const std::string& AStockCode) const {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return MasterFile::QuoralMaster().IsETP(AStockCode);
}

bool TQuorelLib::IsPriorStock(const std::string& AStockCode) const {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return MasterFile::QuoralMaster().IsPriorStock(AStockCode);
}

bool TQuorelLib::IsExcludedStock(const std::string& AStockCode, const std::string& AStockName) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  if (IsETF(AStockCode)) return true;
  for (std::string_view prefix : kExcludedNamePrefixes) {
    // The blank at the end of each prefix matters: "ACE " matches "ACE 200" but not "ACEX".
    if (std::string_view(AStockName).starts_with(prefix)) return true;
  }
  // Unlike the prefixes, this word excludes a stock wherever it stands in the name.
  return AStockName.find("스팩") != std::string::npos;
}

std::string TQuorelLib::GetJang(const std::string& AStockCode) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  std::string text;
  QuorelApi().GetCodeInfo(kMarketAll, 4, AStockCode, text, kJangInfoSize);
  return text;
}

uint8_t TQuorelLib::GetJangCode(const std::string& AStockCode) const {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  auto it = FJangGubunCodeDic.find(AStockCode);
  // An unknown code is given 1, the same as the market text "1".
  return it == FJangGubunCodeDic.end() ? 1 : it->second;
}

std::string TQuorelLib::GetStockCode(const std::string& AStkName) const {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return TQuorelApi::MyStkNameToStocCode(AStkName);
}

bool TQuorelLib::IsValidAccount(const std::string& AAccId, const std::string& AAccPwd) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  std::string info;
  // Only the status decides; the returned text is not used.
  return QuorelApi().GetAccountInfo2(0, AAccId, AAccPwd, info, kAccountInfoSize) == kApiOk;
}

// ---- texts to times -------------------------------------------------------------------------

platform::TDateTime TQuorelLib::GetChartDayDate(const std::string& ADateText) {
  // Eight characters are split 4-2-2 and joined with dashes. A wrong length is logged, while eight
  // characters that form no date give 0 without a log line.
  if (ADateText.size() != 8) {
    Log(platform::Format("차트 데이터 날짜 오류|%s", ADateText), "차트 데이터 날짜 오류");
    return 0;
  }
  const std::string text =
      ADateText.substr(0, 4) + "-" + ADateText.substr(4, 2) + "-" + ADateText.substr(6, 2);
  platform::TDateTime value = 0;
  if (!platform::TryStrToDateTime(text, value)) return 0;
  return value;
}

platform::TDateTime TQuorelLib::GetCheTime(const std::string& ATimeText, bool AIsRealtime) {
  const platform::TDateTime time = ReadTime(ATimeText);
  if (time <= 0) return 0;
  // A TDateTime counts in days, so "120000" reads as 0.5. A real-time text gets today's date
  // added, and otherwise the bare 0.5 is returned.
  return AIsRealtime ? platform::Date() + time : time;
}

platform::TDateTime TQuorelLib::GetIndexChartTime(const std::string& ATimeText) {
  const platform::TDateTime time = ReadTime(ATimeText);
  // Today's date is added to any time that could be read; an unreadable text stays 0 and does not
  // turn into today's midnight.
  return time > 0 ? platform::Date() + time : 0;
}

// ---- state ----------------------------------------------------------------------------------

bool TQuorelLib::IsTradeTime() const {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // The experimental logic trades only in msOpened and obeys FTradeDisabled. The release logic
  // also accepts msSHogaTime and does not look at FTradeDisabled.
  if (RunParams::RunParams().IsExptLogic()) {
    return FMarketStatus == TMarketStatus::msOpened && !FTradeDisabled;
  }
  return FMarketStatus == TMarketStatus::msOpened || FMarketStatus == TMarketStatus::msSHogaTime;
}

bool TQuorelLib::IsHtsRealServer() const {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // Compares the address last set by Init or Login, so it can be true before any connection
  // exists.
  return FInitInfo.HtsServerUrl == HtsSettings().RealServerUrl;
}

}  // namespace Hts::Quorel::Lib
