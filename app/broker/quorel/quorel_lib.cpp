/*
 * Turns the broker library's window messages into session state and events, and wraps its calls
 * for the rest of the program. A message enters at WndProc, moves to the loop thread if needed,
 * and ApiWndProc picks its handler. Signing in takes two steps: Login starts it, and the later
 * login message sets the state, registers the general feeds and raises OnLogin. Feed keys move
 * between FAutoList, which the library has accepted, and FAutoRegDic, which the retry timer works
 * through. Replies, errors and a lost connection go to the request queue set by SetRequestQueue.
 */
#include "app/broker/quorel/quorel_lib.h"

#include <algorithm>
#include <cstring>

#include "app/broker/quorel/dso_id_man.h"
#include "app/broker/quorel/engine/quorel_api.h"
#include "app/broker/quorel/engine/request_base.h"
#include "app/broker/quorel/quorel_log.h"
#include "app/broker/quorel/request_queue_link.h"
#include "app/foundation/my_log.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "platform/thread_check.h"

namespace OpenApi::Libs::Quorel::Lib {

using Dll::Api::QuorelApi;
using Dll::Api::TQuorelApi;
using Engine::TRequestBase;
namespace LibTypes = OpenApi::Libs::Types;

namespace {

// Most calls report success as exactly this value. Request and RegistAuto are tested with "greater
// than" instead, because a result above 1000 is their success, so the two tests can't be swapped.
constexpr int kApiOk = 1000;
constexpr int kCompCodeConfigKey = 510;
constexpr int kUnicode = 1;
constexpr int kApiTimeoutMs = 20000;
constexpr int kAutoRegRetryMs = 500;
constexpr int kExitProgramDelayMs = 1000;
constexpr int kErrorMessageSize = 2048;
constexpr int kAccountSize = 64;
constexpr int kAccountInfoSize = 1024;
constexpr int kUserIdInfoSize = 256;
constexpr int kCodeInfoSize = 64;
constexpr int kLoginFailure = 1;
constexpr int kLoginSuccess = 2;
// Compared with LParam in two places: the login notice, where it marks a timeout, and the error
// notice, where it is the kind of error.
constexpr int kErrorTimeout = 104;
constexpr int kErrorFailed = 201;
constexpr int kNoticeRestart = 26;
constexpr int kNoticeConnectionLost = 34;
constexpr int kNoticeReconnected = 35;
constexpr int kMarketKospi = 0;
constexpr int kMarketKosdaq = 107;

constexpr std::string_view kTagDsoFail = "쿠오렐_DSO_FAIL";

void Debug(const std::string& text) { MyDebug().DebugOutput(text, false); }


// Used only in the log line of a failed registration. An id without an entry, such as "31" or
// "32", gives an empty text and is still registered normally.
std::string AutoIdDesc(const std::string& autoId) {
  if (autoId == "11") return "[11] 주식 실시간체결";
  if (autoId == "12") return "[12] 주식 실시간호가";
  if (autoId == "1b") return "[1b] 기타 실시간";
  if (autoId == "70") return "[70] 주식 실시간체결";
  if (autoId == "74") return "[74] 주식 실시간잔고";
  if (autoId == "78") return "[78] 실시간 장운영";
  return {};
}

// Requests with these ids are logged when they succeed as well as when they fail; SendRequest logs
// other ids only on failure.
bool IsOrderDsoForReport(const std::string& dsoId) {
  return dsoId == "100001" || dsoId == "100002" || dsoId == "100004";
}

bool Contains(const std::vector<std::string>& list, const std::string& key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

}  // namespace

TQuorelLib& QuorelLib() { return platform::Singleton<TQuorelLib>::Instance(); }

// The base class receives the accessor function itself, not the binding object it returns.
TQuorelLib::TQuorelLib() : TFieldReader(&QuorelApi) {
  // The binding must outlive the session, whose destruction still signs out through it.
  QuorelApi();
  // The constructing thread's loop becomes the reference for the thread checks below, so the first
  // use of the session decides which thread it belongs to.
  FLoop = platform::MessageLoop::Current();
  FHandle = platform::AllocateHWnd([this](platform::WindowMessage& m) { WndProc(m); },
                                   "TQuorelLib");
  FExitProgramTimer = std::make_unique<platform::Timer>(FLoop);
  FExitProgramTimer->SetEnabled(false);
  FExitProgramTimer->SetInterval(kExitProgramDelayMs);
  FExitProgramTimer->SetOnTimer([this] { OnExitProgramTimer(); });
  // A first estimate from the clock, which holds until SetMarketStatus is called.
  FMarketStatus = MarketStatusByLocalTime();
  FAutoRegTimer = std::make_unique<platform::Timer>(FLoop);
  FAutoRegTimer->SetInterval(kAutoRegRetryMs);
  FAutoRegTimer->SetOnTimer([this] { OnAutoRegTimer(); });
  // With nothing waiting, the first tick switches this timer off again; RegisterAuto turns it back
  // on when an entry waits.
  FAutoRegTimer->SetEnabled(true);
  FIsNewsAllEnabled = false;
}

TQuorelLib::~TQuorelLib() {
  // Set before anything else, so that messages arriving during the sign-out are dropped by
  // ApiWndProc. The timers go next, so no tick can register a feed again, and the window goes last
  // because UnloadLib still signs out with its handle.
  FIsDestroying = true;
  FExitProgramTimer.reset();
  FAutoRegTimer.reset();
  UnloadLib();
  platform::DeallocateHWnd(FHandle);
}

// Only stores the values; they are used by the next Login that has ACertLoginEnabled set.
void TQuorelLib::SetCertLogin(std::string AUserId, std::string AUserPwd, std::string ACertPwd) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  FCertLoginUserId = std::move(AUserId);
  FCertLoginUserPwd = std::move(AUserPwd);
  FCertLoginCertPwd = std::move(ACertPwd);
}

// Each phase includes its start and excludes its end, and only the time of day counts, not the
// date. For example, 15:20:00 is second 55200, which is not below kClosingAuction but is below
// kClose (55800), so it gives msSHogaTime.
TMarketStatus TQuorelLib::MarketStatusByLocalTime() {
  const int seconds = platform::SecondOfTheDay(platform::Now());
  constexpr int kOpen = 9 * 3600, kClosingAuction = 15 * 3600 + 20 * 60, kClose = 15 * 3600 + 1800;
  if (seconds < kOpen) return TMarketStatus::msNone;
  if (seconds < kClosingAuction) return TMarketStatus::msOpened;
  if (seconds < kClose) return TMarketStatus::msSHogaTime;
  return TMarketStatus::msClosed;
}

// ---- window ---------------------------------------------------------------------------------

void TQuorelLib::WndProc(platform::WindowMessage& AMessage) {
  if (FLoop && !FLoop->IsLoopThread()) {
    // The message is captured by reference and its Result may be written, so this call has to
    // block until the handler has finished; a queued call would outlive the message.
    FLoop->Synchronize([this, &AMessage] { ApiWndProc(AMessage); });
    return;
  }
  ApiWndProc(AMessage);
}

void TQuorelLib::ApiWndProc(platform::WindowMessage& AMessage) {
  if (FIsDestroying) return;
  switch (AMessage.Msg) {
    case WMU_RECEIVE_SYSTEM_MESSAGE: ProcessApiMsgSystemMessage(AMessage); return;
    case WMU_LOGIN: ProcessApiMsgLogin(AMessage); return;
    case WMU_LOGOUT: ProcessApiMsgLogout(AMessage); return;
    case WMU_RECEIVE_ERROR: ProcessApiMsgReceiveError(AMessage); return;
    case WMU_RECEIVE_DATA: ProcessApiMsgReceiveData(AMessage); return;
    case WMU_RECEIVE_REAL_DATA: ProcessApiMsgReceiveRealData(AMessage); return;
    case Dll::Api::WMU_MY_CLOSE: Terminate(); return;
    default: AMessage.Result = 0; return;
  }
}

void TQuorelLib::Terminate() {
  // An assigned handler replaces the default: the loop is then not quit here, and ending the
  // program is up to the handler.
  if (FOnTerminate) {
    FOnTerminate();
    return;
  }
  if (FLoop) FLoop->Quit();
}

// ---- initialisation and login ---------------------------------------------------------------

bool TQuorelLib::CheckInit(bool AForce) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // Login forces this when the server address changes, because the address reaches the library
  // only through Initial.
  if (AForce || !FIsInitialized) {
    QuorelApi().SetDllPath(FInitInfo.DllPath);
    if (QuorelApi().CheckLoadLib()) Init();
  }
  return FIsInitialized;
}

void TQuorelLib::Init() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  QuorelApi().SetDllPath(FInitInfo.DllPath);
  // The library numbers its messages from WMU_API_BASE, so this must be the same base the WMU_
  // constants are built on; the login notice, for instance, is 2024 + 3 = 2027.
  const int result = QuorelApi().Initial(FInitInfo.HtsServerUrl, FHandle, FInitInfo.DllPath,
                                         static_cast<int>(WMU_API_BASE), kUnicode);
  FIsInitialized = result == kApiOk;
  if (FIsInitialized) QuorelApi().SetTimeout(kApiTimeoutMs);
}

bool TQuorelLib::Login(const std::string& AUserId, const std::string& AUserPwd,
                       const std::string& ACertiPwd, bool AIsSimul, bool ACertLoginEnabled) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // Without a certificate password only the simulation server can be reached.
  bool realServer = true;
  // A certificate login uses the real server whatever AIsSimul says. Otherwise a non-empty
  // ACertiPwd with AIsSimul false is the one combination that leads there.
  if (!ACertLoginEnabled) realServer = ACertiPwd.empty() ? false : !AIsSimul;
  // The empty last part makes the folder path end with a separator.
  FInitInfo.DllPath = (platform::ProgramFolder() / "Quorel" / "").string();
  const std::string& url = realServer ? FRealServerUrl : FSimulServerUrl;
  // Compared before the stored address is overwritten on the next line; the other way round, a
  // change of server would never be noticed.
  const bool reinit = FInitInfo.HtsServerUrl != url;
  FInitInfo.HtsServerUrl = url;

  // An existing session is closed first, even for the same user and server. UnloadLib also clears
  // FIsInitialized, so CheckInit then initialises again whatever reinit says.
  if (FIsLoggedin) {
    FIsLoggedin = false;
    FUserInfo = {};
    UnloadLib();
  }
  // Leaving here means that no sign-in was attempted: OnErrorMessage is not raised and
  // FLoginResult still holds the previous outcome.
  if (!CheckInit(reinit) || FIsLoggedin) return false;
  FLoginResult.Clear();
  if (ACertLoginEnabled) {
    FUserInfo = TUserInfo{FCertLoginUserId, FCertLoginUserPwd, FCertLoginCertPwd, false, false};
  } else {
    // IsSimul records the server actually chosen, not the argument: with AIsSimul false and an
    // empty ACertiPwd it becomes true.
    FUserInfo = TUserInfo{AUserId, AUserPwd, ACertiPwd, !realServer, false};
  }
  QuorelApi().SetConfig(kCompCodeConfigKey, FLibCompCode);
  const int code = QuorelApi().Login(FHandle, FUserInfo.UserId, FUserInfo.UserPwd,
                                     FUserInfo.CertPwd);
  const std::string text = QuorelApi().GetErrorMessage(code);
  // Raised for any non-empty text, even when the code is kApiOk, so the event alone does not mean
  // that the login was refused.
  if (!text.empty() && OnErrorMessage) OnErrorMessage(code, text);
  Debug(platform::Format("TQuorelLib.Login|ErrNo=%d|ErrMsg=%s", code, text));
  return code == kApiOk;
}

// Signs out, disconnects and uninitialises in that order while the library is still loaded, then
// unloads it. A second call finds nothing to sign out from and no keys to keep.
void TQuorelLib::UnloadLib() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TQuorelApi& api = QuorelApi();
  if (api.IsLibLoaded()) {
    api.QZA_Logout(FHandle);
    api.QZA_Disconnect();
    api.QZA_UnInitial();
  }
  api.UnloadLib();
  FIsInitialized = false;
  FIsLoggedin = false;
  // The library forgets its registrations with its session; keep them for the next login, when
  // the retry timer registers them again (else the order and fill notices would stay silent).
  for (const std::string& key : FAutoList) {
    // Splits at the first bar, which RegisterAuto puts into every key: "11|005930" gives "11" and
    // "005930", and "70|" gives "70" and an empty stock code. An entry already waiting under the
    // key stays as it is.
    const size_t bar = key.find('|');
    FAutoRegDic.emplace(key, TAutoRegInfo{key.substr(0, bar), key.substr(bar + 1)});
  }
  FAutoList.clear();
}

// State is stored before any event, so handlers already see the new values. The error text is
// fetched only for a failure: WParam 1 with LParam 104 gives success false, timeout true and the
// library's text for 104.
void TQuorelLib::ProcessApiMsgLogin(platform::WindowMessage& AMessage) {
  std::string text;
  if (AMessage.WParam == kLoginFailure) {
    text = QuorelApi().GetErrorMessage(static_cast<int>(AMessage.LParam));
  }
  const bool success = AMessage.WParam == kLoginSuccess;
  const bool timeout = AMessage.LParam == kErrorTimeout;
  FIsLoggedin = success;
  FLoginResult.Update(success, timeout, text);
  if (success) ProcessLoggedIn();
  if (OnLogin) OnLogin(success, timeout, text);
  // Comes after OnLogin, so listeners hear of the login before the connection. A failed login
  // while connected counts as a disconnection and also ends the queued requests.
  SetIsHtsConnected(success);
}

void TQuorelLib::ProcessLoggedIn() {
  FUserIdByHTS.clear();
  // Wakes the retries for the feeds that UnloadLib kept. A key such as "70|" may be registered
  // directly below while it still waits in FAutoRegDic; the next tick finds it in FAutoList and
  // removes it without calling the library again.
  FAutoRegTimer->SetEnabled(true);
  RegisterAuto70();
  RegisterAuto74();
  RegisterAuto78();
  RegisterAuto1B();
  UpdateHtsUserId();
}

// Takes the user id from the first account that yields its number, name and id; the name serves
// only as a test here. If no account does, the id stays empty, as ProcessLoggedIn left it.
void TQuorelLib::UpdateHtsUserId() {
  TQuorelApi& api = QuorelApi();
  const int count = api.GetAccountCount();
  for (int i = 0; i < count; ++i) {
    std::string account, name, userId;
    if (api.GetAccount(i, account, kAccountSize) != kApiOk) continue;
    if (api.GetAccountInfo(1, account, name, kAccountInfoSize) != kApiOk) continue;
    if (api.GetAccountInfo(4, account, userId, kUserIdInfoSize) == kApiOk) {
      FUserIdByHTS = platform::Trim(userId);
      return;
    }
  }
}

// Only traced. FIsLoggedin changes in Login, UnloadLib and the login notice, not here.
void TQuorelLib::ProcessApiMsgLogout(platform::WindowMessage&) {
  Debug("TQuorelLib.ProcessApiMsgLogout");
}

// ---- system notices and the restart ---------------------------------------------------------

void TQuorelLib::ProcessApiMsgSystemMessage(platform::WindowMessage& AMessage) {
  const std::string text = SystemMessageText(AMessage.WParam);
  // A notice without a text is dropped together with its action, so the three notices handled
  // below need a text from SystemMessageText to have any effect.
  if (text.empty()) return;
  switch (AMessage.WParam) {
    // The restart waits for the timer, so this handler can finish and OnSystemMessage can pass on
    // the text first.
    case kNoticeRestart: FExitProgramTimer->SetEnabled(true); break;
    case kNoticeConnectionLost: SetIsHtsConnected(false); break;
    case kNoticeReconnected: SetIsHtsConnected(true); break;
    default: break;
  }
  Log(kTagQuorel, "[ProcessApiMsgSystemMessage] " + text);
  if (OnSystemMessage) OnSystemMessage(text);
}

void TQuorelLib::OnExitProgramTimer() {
  // Makes the timer fire once per notice; left enabled, it would call Restart again after every
  // interval.
  FExitProgramTimer->SetEnabled(false);
  QuorelApi().Restart();
}

// ---- replies and errors ---------------------------------------------------------------------

namespace {
// Not owned. It is shared by the whole process rather than held per session, so the owner must set
// it to null before the queue is destroyed. Each use tests it first.
Requests::TRequestQueueLink* gRequestQueue = nullptr;
}  // namespace

void TQuorelLib::SetRequestQueue(Requests::TRequestQueueLink* AQueue) { gRequestQueue = AQueue; }

void TQuorelLib::ProcessApiMsgReceiveData(platform::WindowMessage& AMessage) {
  if (gRequestQueue) gRequestQueue->ProcessResponse(static_cast<int>(AMessage.WParam));
}

void TQuorelLib::ProcessApiMsgReceiveError(platform::WindowMessage& AMessage) {
  const int reqId = static_cast<int>(AMessage.WParam);
  const int kind = static_cast<int>(AMessage.LParam);
  std::string dsoId;
  int seq = 0;
  // The request is looked up for the log only, and its values are copied before ProcessError is
  // called below. For an unknown id or without a queue, the id stays empty and seq stays 0.
  if (TRequestBase* request = gRequestQueue ? gRequestQueue->ActiveRequest(reqId) : nullptr) {
    dsoId = request->DSOId();
    seq = request->Seq();
  }
  const std::string desc = DSOIdMan::DSOIdMan().Desc(dsoId);
  const std::string label = dsoId.empty() ? std::string() : platform::Format("[%s] %s", dsoId, desc);
  const std::string errorText = QuorelApi().GetErrorMessage(reqId);
  std::string message, head;
  // Timeout (104) and failure (201) reach the caller with their own number. Any other kind is
  // replaced by kErrRequestError; the kind then remains visible in the log and, if the library has
  // no text, in the fallback text, for example as "(57)".
  int code = kind;
  std::string callbackText = errorText;
  if (kind == kErrorTimeout) {
    message = platform::Format("\"%s\" 요청에 대한 응답이 없습니다.(Timeout)", label);
    head = "=============> 타임아웃";
  } else if (kind == kErrorFailed) {
    message = platform::Format("\"%s\" 요청이 실패하였습니다.", label);
    head = "=============> 요청실패";
  } else {
    // An error of another kind still ends the request, so that its caller hears of it.
    message = platform::Format("\"%s\" 요청 중 오류가 발생하였습니다.(%d)", label, kind);
    head = "=============> 요청오류";
    code = Requests::kErrRequestError;
    callbackText = errorText.empty()
                       ? platform::Format("%s(%d)", Requests::kErrRequestErrorText, kind)
                       : errorText;
  }
  Log(kTagDsoFail,
      platform::Format("%s|Seq=%d|ReqId=%d|DSOId=%s|DSODesc=%s|Msg=%s|ErrorMsg=%s", head, seq,
                       reqId, dsoId, desc, message, errorText));
  if (!gRequestQueue) return;
  gRequestQueue->ProcessError(reqId, code, callbackText);
  gRequestQueue->UpdateStaledState();
}

bool TQuorelLib::SendRequest(TRequestBase* ARequest, int ANextReqId,
                             TSendErrType& ASendErrorType) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  ASendErrorType = TSendErrType::setUnknown;
  if (!ARequest) return false;
  const std::string dsoId = ARequest->DSOId();
  const int result = QuorelApi().Request(FHandle, dsoId, true, ANextReqId);
  // On success the result is itself the request id, for example 1001; exactly 1000 counts as a
  // failure here. The id is stored in the request because later replies and errors name it.
  const bool success = result > kApiOk;
  if (success) ARequest->SetReqId(result);
  std::string report;
  if (IsOrderDsoForReport(dsoId)) {
    report = success ? platform::Format("[ReqID:%d] [%s] %s 주문을 요청 하였습니다.", result,
                                        dsoId, "")
                     : platform::Format("[%s] %s 주문 요청중 오류가 발생하였습니다(Error: %s)",
                                        dsoId, dsoId, LastErrMsg());
  } else if (!success) {
    report = platform::Format("[%s] %s 조회 오류가 발생하였습니다(오류: %s)", dsoId, "",
                              LastErrMsg());
  }
  if (!report.empty()) Debug(platform::Format("[%s.SendRequest] %s", "TQuorelLib", report));
  // The limit is recognised by its wording inside the report, so the failure reports must keep
  // including LastErrMsg. Other failures leave setUnknown, the same value as a success, so callers
  // have to look at the return value first.
  if (report.find("요청 카운트") != std::string::npos) {
    ASendErrorType = TSendErrType::setLimit;
    Debug(platform::Format("[%s.SendRequest] 요청 카운트 오류|%s", "TQuorelLib", report));
  }
  return success;
}

std::string TQuorelLib::LastErrMsg() { return QuorelApi().GetErrorMessage(); }

// ---- real-time registrations ----------------------------------------------------------------

bool TQuorelLib::RegisterAuto(const std::string& AAutoId, const std::string& AStockCode) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  const std::string key = AAutoId + "|" + AStockCode;
  // A key already registered returns true without a call to the library, so repeated requests for
  // one feed don't add up.
  if (!Contains(FAutoList, key)) {
    TQuorelApi& api = QuorelApi();
    // The stock code is passed through the input block, so it must be set before RegistAuto is
    // called.
    api.SetTRFieldString(AAutoId, "InBlock1", "jongcode", AStockCode, 0);
    const int result = api.RegistAuto(FHandle, AAutoId);
    if (result > kApiOk) {
      FAutoList.push_back(key);
    } else {
      // A retry that fails again finds its key already present and changes nothing, so a feed
      // waits only once however often it fails.
      FAutoRegDic.emplace(key, TAutoRegInfo{AAutoId, AStockCode});
      Debug(platform::Format(
          "%s Auto 등록이 실패하였습니다.(AutoId:%s, StockCode:%s, ErrCode:%d, ErrMsg:%s)",
          AutoIdDesc(AAutoId), AAutoId, AStockCode, api.GetLastError(), LastErrMsg()));
    }
  }
  const bool registered = Contains(FAutoList, key);
  // OnAutoRegTimer stops the timer when nothing waits, so it has to be started again here. This
  // also happens after a success if other feeds are still waiting.
  if (!FAutoRegDic.empty() && !FAutoRegTimer->Enabled()) FAutoRegTimer->SetEnabled(true);
  return registered;
}

void TQuorelLib::OnAutoRegTimer() {
  if (FAutoRegDic.empty()) {
    FAutoRegTimer->SetEnabled(false);
    return;
  }
  // Works on a copy because the loop erases from the map and RegisterAuto may insert into it. The
  // copy is in key order and is walked backwards, so "78|" is tried before "70|".
  const std::vector<std::pair<std::string, TAutoRegInfo>> snapshot(FAutoRegDic.begin(),
                                                                   FAutoRegDic.end());
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    if (RegisterAuto(it->second.AutoID, it->second.StockCode)) FAutoRegDic.erase(it->first);
  }
}

// The key leaves both lists whatever the library answers, so a waiting retry can't bring the feed
// back. Registrations are not counted: one call ends the feed for everyone who asked for it.
void TQuorelLib::UnRegisterAuto(const std::string& AAutoId, const std::string& AStockCode) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  const std::string key = AAutoId + "|" + AStockCode;
  std::erase(FAutoList, key);
  FAutoRegDic.erase(key);
  const int result = QuorelApi().UnregistAutoWithKey(FHandle, AAutoId, AStockCode);
  Debug(platform::Format("TQuorelLib.UnRegisterAuto|%s|Result=%d", key, result));
}

// ---- accounts and stocks --------------------------------------------------------------------

void TQuorelLib::LoadAccounts(const TQuorelLibIterateAccounts& AIter) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  if (!AIter) return;
  TQuorelApi& api = QuorelApi();
  const int count = api.GetAccountCount();
  for (int i = 0; i < count; ++i) {
    std::string account, name, nickname;
    // An account whose number or name can't be read is left out. The nickname is optional: its
    // result code is ignored and the account is still reported.
    if (api.GetAccount(i, account, kAccountSize) != kApiOk) continue;
    if (api.GetAccountInfo(1, account, name, kAccountInfoSize) != kApiOk) continue;
    api.GetAccountInfo(2, account, nickname, kAccountInfoSize);
    AIter(platform::Trim(account), platform::Trim(name), platform::Trim(nickname));
  }
}

void TQuorelLib::LoadStocks(const TQuorelLibIterateStocks& AIter) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // Without a callback the name and class tables are not filled either, so GetStockName and
  // GetJang depend on a call that passes one.
  if (!AIter) return;
  TQuorelApi& api = QuorelApi();
  for (int market : {kMarketKospi, kMarketKosdaq}) {
    const int count = api.GetCodeCount(market);
    for (int i = 0; i < count; ++i) {
      std::string code, name, marketClass, stdCode;
      api.GetCodeInfoByIndex(market, 0, i, code, kCodeInfoSize);
      api.GetCodeInfoByIndex(market, 2, i, name, kCodeInfoSize);
      api.GetCodeInfoByIndex(market, 4, i, marketClass, kCodeInfoSize);
      uint8_t classCode = 0;
      // Only these three classes are kept; a stock of any other class is neither stored nor
      // reported. The number differs from the text: "11" becomes 2, while "16" becomes 11.
      if (marketClass == "1") classCode = 1;
      else if (marketClass == "11") classCode = 2;
      else if (marketClass == "16") classCode = 11;
      else continue;
      api.GetCodeInfoByIndex(market, 1, i, stdCode, kCodeInfoSize);
      // Stored before the callback runs, so it can already look the stock up. Loading again
      // overwrites entries but does not remove codes that have disappeared from the list.
      FStockNameDic[code] = name;
      FJangGubunDic[code] = marketClass;
      FJangGubunCodeDic[code] = classCode;
      AIter(code, name, stdCode, marketClass);
    }
  }
}

bool TQuorelLib::IsValidAccount(const std::string& AAccId, const std::string& AAccPwd) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  std::string info;
  // The result code alone decides; the account information that comes back is discarded.
  return QuorelApi().GetAccountInfo2(0, AAccId, AAccPwd, info, kAccountInfoSize) == kApiOk;
}

bool TQuorelLib::IsETF(const std::string& AItemCode) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return QuorelApi().GetCodeInfo(3, 5, AItemCode) == "1";
}

std::string TQuorelLib::GetStockCode(const std::string& AStkName) const {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // Asks the binding, not FStockNameDic, so it is no reverse lookup of the table that GetStockName
  // reads.
  return TQuorelApi::MyStkNameToStocCode(AStkName);
}

std::string TQuorelLib::GetStockName(const std::string& AStockCode) const {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // Unknown codes give an empty name, as does every code before LoadStocks has run.
  auto it = FStockNameDic.find(AStockCode);
  return it == FStockNameDic.end() ? std::string() : it->second;
}

std::string TQuorelLib::GetJang(const std::string& AStockCode) const {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // Returns the library's class text, such as "11", not the number kept in FJangGubunCodeDic.
  auto it = FJangGubunDic.find(AStockCode);
  return it == FJangGubunDic.end() ? std::string() : it->second;
}

// ---- state ----------------------------------------------------------------------------------

void TQuorelLib::ExecHogaLinesChange(const LibTypes::THogaLinesPtr& AHogaLines) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  if (OnHogaLinesChange) OnHogaLinesChange(AHogaLines);
}

void TQuorelLib::SetMarketStatus(TMarketStatus Value) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // Setting the same phase again raises no event. The new value is stored before the event, so a
  // handler that reads MarketStatus() sees it and gets the old one as an argument.
  if (Value == FMarketStatus) return;
  const TMarketStatus old = FMarketStatus;
  FMarketStatus = Value;
  if (OnMarketStatusChanged) OnMarketStatusChanged(Value, old);
}

void TQuorelLib::SetIsHtsConnected(bool Value) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // Only a real change goes further, so repeated notices of one lost connection raise
  // OnDisconnected and clear the queue just once.
  if (Value == FIsHtsConnected) return;
  FIsHtsConnected = Value;
  if (Value) {
    if (OnConnnected) OnConnnected();
    return;
  }
  if (OnDisconnected) OnDisconnected();
  // No reply can come for the requests of a lost connection: each caller hears of the end.
  if (gRequestQueue) {
    gRequestQueue->ClearWithError(Requests::kErrDisconnected, Requests::kErrDisconnectedText);
  }
}

}  // namespace OpenApi::Libs::Quorel::Lib
