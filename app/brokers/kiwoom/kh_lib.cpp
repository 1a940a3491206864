/*
 * Forwards requests to the trading control and turns its events into hooks, all on the loop
 * thread. GetKHOpenApi loads the control on first need, and the other calls go through it, falling
 * back to -10, 0, an empty text or no action when no control can be had. Control events arrive in
 * the Do... methods, which read or log what they need and then call the hook if one is set; TR
 * replies pass through the registered request queue first. A successful connection stops the
 * update watcher and the login filler and refills the code list and login information before the
 * success hooks run. The filler and the watcher are timed steps on the same loop, so no locks are
 * used.
 */
#include "app/brokers/kiwoom/kh_lib.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "app/brokers/kiwoom/kiwoom_log.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "platform/thread_check.h"

namespace OpenApi::Libs::KH::Lib {

namespace {

// Compared as the text of a child window of the update dialog, so the line breaks and the space
// before the first one are part of the match. Changing a character here keeps CheckOpenApiUpdate
// from recognising the prompt.
constexpr const char* kUpdateNotice =
    "버전처리를 받으시려면 현재 실행 중인\nOpenAPI OCX를 탑재한 프로그램을 종료하신 후 \n"
    "확인버튼을 눌러주시기 바랍니다.\n그대로 진행시 버전처리가 정상적으로 실행되지 않습니다.";
constexpr const char* kHiddenFormClass = "TKHOpenApiHiddenForm";
constexpr const char* kRealTypeChekyeol = "주식체결";
constexpr const char* kRealTypeHoga = "주식호가잔량";
constexpr const char* kRealTypeMarketStatus = "장시작시간";
constexpr const char* kTagKiwoom = "키움";
constexpr const char* kTagFutures = "선물";
constexpr int kErrServerConnect = -101;
constexpr int kErrConnectionEnded = -106;

constexpr platform::UINT kWmSetFocus = 0x0007;
constexpr platform::UINT kWmChar = 0x0102;
constexpr platform::UINT kWmLButtonDown = 0x0201;
constexpr platform::UINT kWmLButtonUp = 0x0202;

// The login-window filler's waits (ms).
constexpr int kFillStartMs = 1000;
constexpr int kFillWindowPollMs = 1000;
constexpr int kFillFoundMs = 500;
constexpr int kFillEditPollMs = 500;
constexpr int kFillClickMs = 100;
constexpr int kFillCharMs = 50;
constexpr int kFillLoginButtonMs = 1000;
// The limit is applied twice: from the first look for the login window, and again from AfterFound
// while waiting for its edit field. A slow run can therefore last close to twice this long.
constexpr int kFillGiveUpMs = 19000;

// A static inside the function exists from its first use, so SetControlFolder works before the
// library object is created.
std::filesystem::path& ControlFolderSetting() {
  static std::filesystem::path folder = "OpenAPI";
  return folder;
}

// Splits, trims and drops empty pieces, so a closing delimiter adds no entry: " a ; ;b;" split at
// ";" gives "a" and "b". Positions are lost, so this does not suit records whose empty fields
// count.
std::vector<std::string> Parts(const std::string& list, const char* delimiter) {
  std::vector<std::string> parts;
  for (const std::string& part : platform::SplitString(list, delimiter)) {
    std::string trimmed = platform::Trim(part);
    if (!trimmed.empty()) parts.push_back(std::move(trimmed));
  }
  return parts;
}

// One value to read from an order or balance notice. The kind selects the SetChejanData reader and
// with it the JSON type: {900, 'I'} stores a number under "900", {9201, 's'} a string under
// "9201".
struct TChejanField {
  int fid;
  char kind;  // s text, I integer, L 64-bit integer, F float
};

// The FIDs of a notice, by gubun, in the order they are read.
const std::vector<TChejanField>& ChejanFields(const std::string& gubun) {
  static const std::vector<TChejanField> kOrder = {
      {9201, 's'}, {9203, 's'}, {9001, 's'}, {912, 's'}, {913, 's'}, {302, 's'},
      {900, 'I'},  {901, 'I'},  {902, 'I'},  {903, 'L'}, {904, 's'}, {905, 's'},
      {906, 's'},  {907, 's'},  {908, 's'},  {909, 's'}, {910, 'I'}, {911, 'I'},
      {10, 'I'},   {27, 'I'},   {28, 'I'},   {914, 'I'}, {915, 'I'}, {938, 'L'},
      {939, 'L'},  {919, 's'},  {920, 's'},  {921, 's'}, {922, 's'}, {923, 's'}};
  static const std::vector<TChejanField> kBalance = {
      {9201, 's'}, {9001, 's'}, {917, 's'}, {916, 's'}, {302, 's'}, {10, 'I'},
      {930, 'I'},  {931, 'I'},  {932, 'L'}, {933, 'I'}, {945, 'I'}, {946, 's'},
      {950, 'L'},  {951, 'I'},  {27, 'I'},  {28, 'I'},  {307, 'I'}, {8019, 'F'},
      {957, 'L'},  {958, 'L'},  {918, 's'}, {990, 'L'}, {991, 'F'}, {992, 'L'},
      {993, 'F'},  {959, 'L'},  {924, 's'}, {917, 's'}, {916, 's'}};
  static const std::vector<TChejanField> kNone;
  if (gubun == "0") return kOrder;
  if (gubun == "1") return kBalance;
  // An unknown gubun yields no fields instead of an error, and the notice is still passed on with
  // its common entries.
  return kNone;
}

}  // namespace

// ----- the login-window filler -----

class TKHOpenApiLib::TAutoFill : public std::enable_shared_from_this<TAutoFill> {
 public:
  // Must be owned by a shared_ptr before Start is called, because After takes a weak reference to
  // the object, and none can be had inside the constructor.
  TAutoFill(platform::MessageLoop* loop, std::vector<std::u16string> texts, bool autoLogin,
            bool forceRealServer)
      : FLoop(loop),
        FTexts(std::move(texts)),
        FAutoLogin(autoLogin),
        FForceRealServer(forceRealServer) {}
  ~TAutoFill() { Forget(); }

  void Start() { After(kFillStartMs, &TAutoFill::FindLoginWindow); }
  // Ends the run for good: steps already posted see FStopped and return, and the texts are wiped.
  // Calling it again, as the destructor's Forget also does in part, finds nothing left to clear.
  void Stop() {
    FStopped = true;
    Forget();
  }
  bool Running() const { return !FStopped; }

 private:
  using Step = void (TAutoFill::*)();

  // Runs one step later on the loop. Each step schedules at most one successor, so the filler is a
  // chain that ends as soon as a step returns without calling this.
  void After(int ms, Step step) {
    FLoop->PostDelayed(
        [weak = weak_from_this(), step] {
          // The weak reference lets a step outlive the filler without effect, and the locked one
          // keeps the object alive until the step ends, even if StopAutoFillThread drops the
          // library's reference meanwhile.
          auto self = weak.lock();
          if (!self || self->FStopped) return;
          (self.get()->*step)();
        },
        std::chrono::milliseconds(ms));
  }

  int64_t Elapsed(platform::TDateTime since) const {
    return platform::MilliSecondsBetween(platform::Now(), since);
  }

  // Overwrites the characters before releasing the strings, so the typed credentials are not
  // simply left behind in the filler's buffers. Runs on every way out: finish, stop and
  // destruction.
  void Forget() {
    for (std::u16string& text : FTexts) text.assign(text.size(), u'\0');
    FTexts.clear();
  }

  void Finish() { Stop(); }

  static void Click(platform::HWND window) {
    platform::SendMessage(window, kWmLButtonDown);
    platform::SendMessage(window, kWmLButtonUp);
  }

  // Walks count siblings onward and gives null if the row ends earlier. With siblings E0, E1, E2,
  // a start at E0 and a count of 2 gives E2; a null start stays null.
  static platform::HWND StepWindows(platform::HWND window, int count) {
    for (int i = 0; i < count && window; ++i) window = platform::GetNextSibling(window);
    return window;
  }

  // Polls for the login window, which may open some time after the filler starts. The clock starts
  // at the first look, not at Start, so the initial delay does not count towards the limit.
  void FindLoginWindow() {
    if (FLookStart == 0) FLookStart = platform::Now();
    FWindow = platform::FindWindow("", kLoginWindowCaption);
    if (FWindow) {
      After(kFillFoundMs, &TAutoFill::AfterFound);
      return;
    }
    // Looks fall at about 0, 1000, 2000 ms and so on; the first unsuccessful one with more than
    // 19000 ms elapsed ends the filler and wipes the texts.
    if (Elapsed(FLookStart) > kFillGiveUpMs) return Finish();
    After(kFillWindowPollMs, &TAutoFill::FindLoginWindow);
  }

  void AfterFound() {
    // The state of the window two siblings after the first edit decides whether a switch is
    // needed: only when it exists and is disabled is the button five siblings after the first one
    // clicked. This relies on the sibling order of the login window, so a changed layout would
    // make it click something else.
    if (FForceRealServer) {
      platform::HWND edit = platform::FindWindowEx(FWindow, nullptr, "Edit", "");
      platform::HWND probe = StepWindows(edit, 2);
      if (probe && !platform::IsWindowEnabled(probe)) {
        Click(StepWindows(platform::FindWindowEx(FWindow, nullptr, "Button", ""), 5));
      }
    }
    // Set once here, before the first FindEdit, because FindEdit repeats itself and would
    // otherwise restart its own limit on each poll.
    FEditStart = platform::Now();
    FindEdit();
  }

  void FindEdit() {
    // The user may close the login window between two steps; the filler then ends rather than
    // looking for a new one.
    if (!platform::IsWindow(FWindow)) return Finish();
    FCurrent = platform::FindWindowEx(FWindow, nullptr, "Edit", "");
    if (!FCurrent) {
      if (Elapsed(FEditStart) > kFillGiveUpMs) return Finish();
      After(kFillEditPollMs, &TAutoFill::FindEdit);
      return;
    }
    Click(FCurrent);
    After(kFillClickMs, &TAutoFill::ClearEdit);
  }

  // Empties the first field before typing, since the characters sent later are added to whatever
  // text it holds. The pause that follows lets the control handle the change.
  void ClearEdit() {
    platform::SetWindowText(FCurrent, "");
    After(kFillClickMs, &TAutoFill::TypeNext);
  }

  // Types one character per call and resumes from FTextIndex and FCharIndex. For the texts "ab"
  // and "c" it sends a, then b; the third call finds the first text finished, moves to the next
  // sibling and sends c at once. An empty text only gets its field clicked and is passed over in
  // the same call.
  void TypeNext() {
    while (true) {
      // Typing ends when the texts run out or when the next sibling is missing or not an edit, so
      // a window with fewer fields receives fewer texts. The null test must come before the class
      // name is asked for. The login button is still pressed in either case when autoLogin is set.
      if (FTextIndex >= FTexts.size() || !FCurrent || platform::GetClassName(FCurrent) != "Edit") {
        if (FAutoLogin) {
          After(kFillLoginButtonMs, &TAutoFill::PressLogin);
        } else {
          Finish();
        }
        return;
      }
      const std::u16string& text = FTexts[FTextIndex];
      if (FCharIndex == 0) Click(FCurrent);
      if (FCharIndex < text.size()) {
        platform::SendMessage(FCurrent, kWmSetFocus);
        // Sends one UTF-16 unit per message, as the character message expects, so a character
        // outside the basic plane takes two messages.
        platform::SendMessage(FCurrent, kWmChar, static_cast<platform::WPARAM>(text[FCharIndex]));
        ++FCharIndex;
        After(kFillCharMs, &TAutoFill::TypeNext);
        return;
      }
      ++FTextIndex;
      FCharIndex = 0;
      FCurrent = platform::GetNextSibling(FCurrent);
    }
  }

  // Clicks the first button if the window still exists, and finishes either way so that the texts
  // are wiped and Running turns false.
  void PressLogin() {
    if (platform::IsWindow(FWindow)) Click(platform::FindWindowEx(FWindow, nullptr, "Button", ""));
    Finish();
  }

  platform::MessageLoop* FLoop;
  std::vector<std::u16string> FTexts;
  bool FAutoLogin;
  bool FForceRealServer;
  bool FStopped = false;
  // Zero means that no look has been made yet; FindLoginWindow sets it once.
  platform::TDateTime FLookStart = 0;
  platform::TDateTime FEditStart = 0;
  platform::HWND FWindow = nullptr;
  platform::HWND FCurrent = nullptr;
  size_t FTextIndex = 0;
  size_t FCharIndex = 0;
};

// ----- creation -----

namespace {
// Not owned and shared by the whole process. The queue has to set this back to null before it goes
// away by itself, because TR replies and the library's destructor call through it.
TKHRequestQueueLink* gRequestQueue = nullptr;
}  // namespace

void TKHOpenApiLib::SetRequestQueue(TKHRequestQueueLink* queue) { gRequestQueue = queue; }

TKHOpenApiLib& TKHOpenApiLib::Instance() { return platform::Singleton<TKHOpenApiLib>::Instance(); }

// Takes the loop of the creating thread, so the first use of Instance must happen on the
// user-interface thread. Without a loop the watcher and the filler never start.
TKHOpenApiLib::TKHOpenApiLib() : FLoop(platform::MessageLoop::Current()) {
  FUpdateWatcher.SetEnabled(false);
  FUpdateWatcher.SetInterval(kUpdateCheckMs);
  FUpdateWatcher.SetOnTimer([this] {
    if (!CheckOpenApiUpdate()) return;
    // The watcher is stopped first so that a prompt which stays open is reported once, not at
    // every tick. The ending itself is posted, so that it runs as its own loop step and not inside
    // the timer's callback.
    FreeCheckOpenApiUpdateThread();
    if (FLoop) {
      FLoop->Post(FWeak.Bind([this] { OnUpdateDetected(); }));
    }
  });
  CreateCheckOpenApiUpdateThread();
}

// The order matters. The filler and the hooks go first, so nothing reaches the core while the
// control is torn down; the control goes before the queue because it holds this object as its
// event sink and a late TR reply would still be passed to the queue.
TKHOpenApiLib::~TKHOpenApiLib() {
  StopAutoFillThread();
  ClearHooks();
  FKHOpenApi.reset();
  if (FHiddenForm) platform::DeallocateHWnd(FHiddenForm);
  if (gRequestQueue) gRequestQueue->FreeWithLibrary();
  FreeCheckOpenApiUpdateThread();
}

// The default "OpenAPI" becomes the folder of that name inside the program folder, while an
// absolute path is used as it is. The value is read when the control is loaded, so a later
// SetControlFolder does not move a loaded control.
std::filesystem::path TKHOpenApiLib::ControlFolder() {
  const std::filesystem::path& folder = ControlFolderSetting();
  return folder.is_absolute() ? folder : platform::ProgramFolder() / folder;
}

void TKHOpenApiLib::SetControlFolder(std::filesystem::path folder) {
  ControlFolderSetting() = std::move(folder);
}

// Clears the remembered failure, which makes this the way to try again after a failed load, for
// instance once the folder has been corrected. A control that is already loaded is kept.
bool TKHOpenApiLib::LoadControl() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  FLoadFailed = false;
  return GetKHOpenApi() != nullptr;
}

// Loads on first need and remembers a failure, so the many callers do not retry and log the same
// error each time. After a failure it returns null until LoadControl is called. The hidden window
// is created once and reused by later attempts.
TKHOpenAPI* TKHOpenApiLib::GetKHOpenApi() {
  if (FKHOpenApi || FLoadFailed) return FKHOpenApi.get();
  if (!FHiddenForm)
    FHiddenForm = platform::AllocateHWnd([](platform::WindowMessage&) {}, kHiddenFormClass);
  std::string error;
  FKHOpenApi = TKHOpenAPI::Load(ControlFolder(), this, &error);
  if (!FKHOpenApi) {
    FLoadFailed = true;
    Log(platform::Format("TKHOpenApiLib.GetKHOpenApi|%s", error), "Exception");
  }
  return FKHOpenApi.get();
}

void TKHOpenApiLib::ClearHooks() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  FOnConnected = nullptr;
  FOnDisconnected = nullptr;
  FOnReceiveChejanData = nullptr;
  FOnReceiveInvestRealData = nullptr;
  FOnReceiveTrCondition = nullptr;
  FOnReceiveRealCondition = nullptr;
  FOnReceiveConditionVer = nullptr;
  FOnReceiveMsg = nullptr;
  FOnReceiveRealData = nullptr;
  FOnReceiveTrData = nullptr;
  FOnLoginSuccess = nullptr;
  FOnLoginFail = nullptr;
  FOnRealtimeChekyeol = nullptr;
  FOnRealtimeHoga = nullptr;
  FOnRealtimeMarketStatusText = nullptr;
  FOnIncorrectPassword = nullptr;
}

// ----- events -----

void TKHOpenApiLib::DoReceiveTrData(const std::string& sScrNo, const std::string& sRQName,
                                    const std::string& sTrCode, const std::string& sRecordName,
                                    const std::string& sPrevNext, int nDataLength,
                                    const std::string& sErrorCode, const std::string& sMessage,
                                    const std::string& sSplmMsg) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // The queue takes the reply before the hook, and the hook then sees every reply, including those
  // that belong to queued requests.
  if (gRequestQueue) {
    gRequestQueue->ProcessResponse(sScrNo, sRQName, sTrCode, sRecordName, sPrevNext, nDataLength,
                                   sErrorCode, sMessage, sSplmMsg);
  }
  if (FOnReceiveTrData) {
    FOnReceiveTrData(sScrNo, sRQName, sTrCode, sRecordName, sPrevNext, nDataLength, sErrorCode,
                     sMessage, sSplmMsg);
  }
}

// Sorts real-time data by type name, ignoring case. A type with its own hook ends here even when
// that hook is unset, so it never falls through to FOnReceiveRealData. The trade and quote hooks
// receive only the code and have to fetch values with GetCommRealData; the market status hook gets
// the raw text too.
void TKHOpenApiLib::DoReceiveRealData(const std::string& sRealKey, const std::string& sRealType,
                                      const std::string& sRealData) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  if (platform::SameText(sRealType, kRealTypeChekyeol)) {
    if (FOnRealtimeChekyeol) FOnRealtimeChekyeol(sRealKey);
    return;
  }
  if (platform::SameText(sRealType, kRealTypeHoga)) {
    if (FOnRealtimeHoga) FOnRealtimeHoga(sRealKey);
    return;
  }
  if (platform::SameText(sRealType, kRealTypeMarketStatus)) {
    if (FOnRealtimeMarketStatusText) FOnRealtimeMarketStatusText(sRealKey, sRealData);
    return;
  }
  if (FOnReceiveRealData) FOnReceiveRealData(sRealKey, sRealType, sRealData);
}

void TKHOpenApiLib::DoReceiveMsg(const std::string& sScrNo, const std::string& sRQName,
                                 const std::string& sTrCode, const std::string& sMsg) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  LogUntagged(platform::Format("DoReceiveMsg|sScrNo=%s|sRQName=%s|sTrCode=%s|sMsg=%s", sScrNo,
                               sRQName, sTrCode, sMsg));
  if (FOnReceiveMsg) FOnReceiveMsg(sScrNo, sRQName, sTrCode, sMsg);
}

void TKHOpenApiLib::DoReceiveChejanData(const std::string& sGubun, int nItemCnt,
                                        const std::string& sFIdList) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // The fields come from the table for this gubun, not from sFIdList, which is only passed on. All
  // values are read before the hook runs, so receivers can work from the JSON object alone.
  TJsonObject jo = TJsonObject::object();
  jo["gb"] = sGubun;
  for (const TChejanField& field : ChejanFields(sGubun)) {
    switch (field.kind) {
      case 'I': SetChejanDataI(jo, field.fid); break;
      case 'L': SetChejanDataL(jo, field.fid); break;
      case 'F': SetChejanDataF(jo, field.fid); break;
      default: SetChejanData(jo, field.fid); break;
    }
  }
  // Added as text for every gubun, so a notice of an unknown kind still carries "gb", "305" and
  // "306".
  SetChejanData(jo, 305);
  SetChejanData(jo, 306);
  Log(platform::Format("DoReceiveChejanData|sGubun=%s|%s", sGubun, jo.dump()), kTagKiwoom);
  if (FOnReceiveChejanData) FOnReceiveChejanData(sGubun, nItemCnt, sFIdList, jo);
}

void TKHOpenApiLib::DoEventConnect(int nErrCode) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  LogUntagged(platform::Format("DoEventConnect|nErrCode=%d", nErrCode));
  // The steps build on each other: AfterConnected fills the code list and the login information,
  // so both success hooks can rely on them. FOnLoginSuccess runs before FOnConnected.
  if (nErrCode == 0) {
    FreeCheckOpenApiUpdateThread();
    AfterConnected();
    NotifyLoginSuccess();
    if (FOnConnected) FOnConnected();
    return;
  }
  AfterConnectFailed();
  NotifyLoginFail(nErrCode, GetErrorText(nErrCode));
  // These two codes report a lost or unreachable server and call the disconnect hook after the
  // failure hook. Code -106 thus triggers both, while -100 triggers only FOnLoginFail.
  if ((nErrCode == kErrConnectionEnded || nErrCode == kErrServerConnect) && FOnDisconnected) {
    FOnDisconnected();
  }
}

void TKHOpenApiLib::DoReceiveInvestRealData(const std::string& sRealKey) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  LogUntagged(platform::Format("DoReceiveInvestRealData|sRealKey=%s", sRealKey));
  if (FOnReceiveInvestRealData) FOnReceiveInvestRealData(sRealKey);
}

void TKHOpenApiLib::DoReceiveRealCondition(const std::string& sTrCode, const std::string& strType,
                                           const std::string& strConditionName,
                                           const std::string& strConditionIndex) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  if (FOnReceiveRealCondition) {
    FOnReceiveRealCondition(sTrCode, strType, strConditionName, strConditionIndex);
  }
}

void TKHOpenApiLib::DoReceiveTrCondition(const std::string& sScrNo, const std::string& strCodeList,
                                         const std::string& strConditionName, int nIndex,
                                         int nNext) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  if (FOnReceiveTrCondition)
    FOnReceiveTrCondition(sScrNo, strCodeList, strConditionName, nIndex, nNext);
}

void TKHOpenApiLib::DoReceiveConditionVer(int lRet, const std::string& sMsg) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  LogUntagged(platform::Format("DoReceiveConditionVer|lRet=%d|sMsg=%s", lRet, sMsg));
  if (FOnReceiveConditionVer) FOnReceiveConditionVer(lRet, sMsg);
}

// An override has to call this version, or the filler keeps running and the code list and login
// information stay as they were.
void TKHOpenApiLib::AfterConnected() {
  StopAutoFillThread();
  LoadCodeItems();
  LoadLoginInfo();
}

void TKHOpenApiLib::NotifyLoginSuccess() {
  if (FOnLoginSuccess) FOnLoginSuccess();
}

void TKHOpenApiLib::NotifyLoginFail(int errCode, const std::string& errText) {
  if (FOnLoginFail) FOnLoginFail(errCode, errText);
}

void TKHOpenApiLib::NotifyIncorrectPassword(const std::string& msg) {
  if (FOnIncorrectPassword) FOnIncorrectPassword(msg);
}

// ----- login information and lists -----

int TKHOpenApiLib::Login() {
  // The -10 for a control that cannot be loaded is a code that GetErrorText knows, so callers
  // treat it like the control's own results. The outcome of the login comes later through
  // DoEventConnect.
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TKHOpenAPI* api = GetKHOpenApi();
  return api ? api->CommConnect() : -10;
}

void TKHOpenApiLib::LoadLoginInfo() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TKHOpenAPI* api = GetKHOpenApi();
  // Without a control the earlier login information is kept. Counts and flags that are not numbers
  // become 0.
  if (!api) return;
  Debug(platform::Format("ACCLIST=%s", api->GetLoginInfo("ACCLIST")));
  FLoginInfo.AccountCnt =
      platform::StrToIntDef(platform::Trim(api->GetLoginInfo("ACCOUNT_CNT")), 0);
  FLoginInfo.AccNoList = api->GetLoginInfo("ACCNO");
  FLoginInfo.UserId = api->GetLoginInfo("USER_ID");
  FLoginInfo.UserName = api->GetLoginInfo("USER_NAME");
  FLoginInfo.KeyBSecGB = platform::StrToIntDef(platform::Trim(api->GetLoginInfo("KEY_BSECGB")), 0);
  FLoginInfo.FireWSecGB =
      platform::StrToIntDef(platform::Trim(api->GetLoginInfo("FIREW_SECGB")), 0);
  const TJsonObject info = {
      {"AccountCnt", FLoginInfo.AccountCnt}, {"AccNoList", FLoginInfo.AccNoList},
      {"UserId", FLoginInfo.UserId},         {"UserName", FLoginInfo.UserName},
      {"KeyBSecGB", FLoginInfo.KeyBSecGB},   {"FireWSecGB", FLoginInfo.FireWSecGB}};
  Log(platform::Format("로그인정보|%s", info.dump()), kTagKiwoom);
}

void TKHOpenApiLib::LoadAccounts(const TKHOpenApiLibAccounts& iter) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TKHOpenAPI* api = GetKHOpenApi();
  if (!iter || !api) return;
  const std::string userName = api->GetLoginInfo("USER_NAME");
  // The account list is separated by semicolons, so "111;222;" gives two calls. Each carries the
  // same user name and an empty nickname.
  for (const std::string& acctNo : Parts(api->GetLoginInfo("ACCNO"), ";"))
    iter(acctNo, userName, "");
}

void TKHOpenApiLib::LoadStocks(const TKHOpenApiLibStocks& iter) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TKHOpenAPI* api = GetKHOpenApi();
  if (!iter || !api) return;
  for (const char* market : {"0", "10"}) {
    for (const std::string& code : Parts(api->GetCodeListByMarket(market), ";")) {
      // The standard code is passed empty, and the market is the control's list number as text,
      // "0" or "10".
      iter(code, GetItemName(code), "", market);
    }
  }
}

void TKHOpenApiLib::LoadCodeItems() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TKHOpenAPI* api = GetKHOpenApi();
  ItemCodes::TCodeItems& items = ItemCodes::TCodeItems::Instance();
  // Cleared before the control is checked, so a missing control leaves an empty list and not an
  // old one. Items still held elsewhere through their shared pointers live on but are no longer
  // part of the list.
  items.Clear();
  if (!api) return;
  const std::pair<const char*, TMarketType> kLists[] = {{"0", TMarketType::mtKospi},
                                                        {"10", TMarketType::mtKosdaq}};
  for (const auto& [market, type] : kLists) {
    for (const std::string& code : Parts(api->GetCodeListByMarket(market), ";")) {
      // AddItem keeps the first entry for a code, so one that appeared in both lists would stay a
      // KOSPI item.
      items.AddItem(code, GetItemName(code), type);
    }
  }
}

// ----- control calls -----

int TKHOpenApiLib::CommRqData(const std::string& rqName, const std::string& trCode, int prevNext,
                              const std::string& screenNo) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TKHOpenAPI* api = GetKHOpenApi();
  return api ? api->CommRqData(rqName, trCode, prevNext, screenNo) : -10;
}

void TKHOpenApiLib::SetInputValue(const std::string& id, const std::string& value) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  if (TKHOpenAPI* api = GetKHOpenApi()) api->SetInputValue(id, value);
}

std::string TKHOpenApiLib::GetCommData(const std::string& trCode, const std::string& recordName,
                                       int index, const std::string& itemName) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TKHOpenAPI* api = GetKHOpenApi();
  return api ? platform::Trim(api->GetCommData(trCode, recordName, index, itemName))
             : std::string();
}

// The numeric readers parse the trimmed text and give 0 for a missing control, an empty value or
// one that is not a number, so a caller cannot tell these from a real zero. Values that may exceed
// 2147483647 need the 64-bit reader.
int TKHOpenApiLib::GetCommDataI(const std::string& trCode, const std::string& recordName, int index,
                                const std::string& itemName) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return platform::StrToIntDef(GetCommData(trCode, recordName, index, itemName), 0);
}

int64_t TKHOpenApiLib::GetCommDataL(const std::string& trCode, const std::string& recordName,
                                    int index, const std::string& itemName) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return platform::StrToInt64Def(GetCommData(trCode, recordName, index, itemName), 0);
}

double TKHOpenApiLib::GetCommDataF(const std::string& trCode, const std::string& recordName,
                                   int index, const std::string& itemName) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return platform::StrToFloatDef(GetCommData(trCode, recordName, index, itemName), 0);
}

int TKHOpenApiLib::GetRepeatCnt(const std::string& trCode, const std::string& recordName) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TKHOpenAPI* api = GetKHOpenApi();
  return api ? api->GetRepeatCnt(trCode, recordName) : 0;
}

std::string TKHOpenApiLib::GetCommRealData(const std::string& itemCode, int fid) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TKHOpenAPI* api = GetKHOpenApi();
  return api ? platform::Trim(api->GetCommRealData(itemCode, fid)) : std::string();
}

int64_t TKHOpenApiLib::GetCommRealDataI(const std::string& itemCode, int fid) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return platform::StrToInt64Def(GetCommRealData(itemCode, fid), 0);
}

double TKHOpenApiLib::GetCommRealDataF(const std::string& itemCode, int fid) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return platform::StrToFloatDef(GetCommRealData(itemCode, fid), 0);
}

std::string TKHOpenApiLib::GetChejanData(int fid) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TKHOpenAPI* api = GetKHOpenApi();
  return api ? platform::Trim(api->GetChejanData(fid)) : std::string();
}

int TKHOpenApiLib::GetChejanDataI(int fid) { return platform::StrToIntDef(GetChejanData(fid), 0); }

int64_t TKHOpenApiLib::GetChejanDataL(int fid) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return platform::StrToInt64Def(GetChejanData(fid), 0);
}

double TKHOpenApiLib::GetChejanDataF(int fid) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return platform::StrToFloatDef(GetChejanData(fid), 0);
}

// Stores the value under the FID as a text key, replacing an earlier one, and also returns it. The
// I, L and F forms differ only in the number type they store; a value that cannot be parsed is
// stored as 0.
std::string TKHOpenApiLib::SetChejanData(TJsonObject& jo, int fid) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  std::string value = GetChejanData(fid);
  jo[std::to_string(fid)] = value;
  return value;
}

int TKHOpenApiLib::SetChejanDataI(TJsonObject& jo, int fid) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  const int value = GetChejanDataI(fid);
  jo[std::to_string(fid)] = value;
  return value;
}

int64_t TKHOpenApiLib::SetChejanDataL(TJsonObject& jo, int fid) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  const int64_t value = GetChejanDataL(fid);
  jo[std::to_string(fid)] = value;
  return value;
}

double TKHOpenApiLib::SetChejanDataF(TJsonObject& jo, int fid) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  const double value = GetChejanDataF(fid);
  jo[std::to_string(fid)] = value;
  return value;
}

int TKHOpenApiLib::SendOrder(const std::string& sRQName, const std::string& sScreenNo,
                             const std::string& sAccNo, int nOrderType, const std::string& sCode,
                             int nQty, int nPrice, const std::string& sHogaGB,
                             const std::string& sOrgOrderNo) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TKHOpenAPI* api = GetKHOpenApi();
  return api ? api->SendOrder(sRQName, sScreenNo, sAccNo, nOrderType, sCode, nQty, nPrice, sHogaGB,
                              sOrgOrderNo)
             : -10;
}

int TKHOpenApiLib::SendOrderCredit(const std::string& sRQName, const std::string& sScreenNo,
                                   const std::string& sAccNo, int nOrderType,
                                   const std::string& sCode, int nQty, int nPrice,
                                   const std::string& sHogaGB, const std::string& sCreditGb,
                                   const std::string& sLoanDate, const std::string& sOrgOrderNo) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TKHOpenAPI* api = GetKHOpenApi();
  return api ? api->SendOrderCredit(sRQName, sScreenNo, sAccNo, nOrderType, sCode, nQty, nPrice,
                                    sHogaGB, sCreditGb, sLoanDate, sOrgOrderNo)
             : -10;
}

int TKHOpenApiLib::SetRealRegItemCode(const std::string& itemCodeListText,
                                      const std::string& screenNo, const std::string& fidListText) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TKHOpenAPI* api = GetKHOpenApi();
  // The control expects the screen number first, while this method takes the code list first. Both
  // are strings, so the compiler would not notice them swapped.
  return api ? api->SetRealReg(screenNo, itemCodeListText, fidListText, "1") : -10;
}

std::string TKHOpenApiLib::KOAFunctions(const std::string& funcName, const std::string& param) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TKHOpenAPI* api = GetKHOpenApi();
  return api ? api->KOA_Functions(funcName, param) : std::string();
}

// Any other answer gives false, including that of a control that failed to load, so false alone
// does not prove a connection to the real server.
bool TKHOpenApiLib::IsMockServer() { return KOAFunctions("GetServerGubun", "") == "1"; }

std::string TKHOpenApiLib::GetItemName(const std::string& itemCode) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TKHOpenAPI* api = GetKHOpenApi();
  return api ? api->GetMasterCodeName(itemCode) : std::string();
}

int TKHOpenApiLib::GetMasterLastPrice(const std::string& itemCode) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TKHOpenAPI* api = GetKHOpenApi();
  return api ? platform::StrToIntDef(platform::Trim(api->GetMasterLastPrice(itemCode)), 0) : 0;
}

// Maps the control's market numbers, which differ from the values of TMarketType: the control's 3
// means ELW, but a plain cast would make it mtETF. The -1 used without a control ends in mtNone,
// as does any unlisted market.
TMarketType TKHOpenApiLib::GetMarketType(const std::string& itemCode) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TKHOpenAPI* api = GetKHOpenApi();
  switch (api ? api->GetMarketType(itemCode) : -1) {
    case 0: return TMarketType::mtKospi;
    case 10: return TMarketType::mtKosdaq;
    case 8: return TMarketType::mtETF;
    case 3: return TMarketType::mtELW;
    default: return TMarketType::mtNone;
  }
}

// Asking this loads the control if that has not been tried yet. IsControlLoaded answers without
// loading.
bool TKHOpenApiLib::GetIsConnected() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TKHOpenAPI* api = GetKHOpenApi();
  return api && api->GetConnectState() == 1;
}

// Removes one leading letter A in either case: "A005930" becomes "005930", and "005930" stays as
// it is. Nothing else is checked, so "A" alone becomes an empty text.
std::string TKHOpenApiLib::GetSimpleItemCode(const std::string& itemCode) {
  if (!itemCode.empty() && (itemCode[0] == 'A' || itemCode[0] == 'a')) return itemCode.substr(1);
  return itemCode;
}

std::string TKHOpenApiLib::GetErrorText(int errCode) {
  switch (errCode) {
    case 0: return "정상처리";
    case -10: return "실패";
    case -100: return "사용자정보교환실패";
    case -101: return "서버접속실패";
    case -102: return "버전처리실패";
    case -103: return "개인방화벽실패";
    case -104: return "메모리보호실패";
    case -105: return "함수입력값오류";
    case -106: return "통신연결종료";
    case -200: return "시세조회과부하";
    case -201: return "전문작성초기화실패";
    case -202: return "전문작성입력값오류";
    case -203: return "데이터없음.";
    case -204: return "조회가능한종목수초과";
    case -205: return "데이터수신실패";
    case -206: return "조회가능한FID수초과";
    case -207: return "실시간해제오류";
    case -300: return "입력값오류";
    case -301: return "계좌비밀번호없음";
    case -302: return "타인계좌사용오류";
    case -303: return "주문가격이20억원을초과";
    case -304: return "주문가격이50억원을초과";
    case -305: return "주문수량이총발행주수의1%초과오류";
    case -306: return "주문수량은총발행주수의3%초과오류";
    case -307: return "주문전송실패";
    case -308: return "주문전송과부하";
    case -309: return "주문수량300계약초과";
    case -310: return "주문수량500계약초과";
    case -340: return "계좌정보없음";
    case -500: return "종목코드없음";
    // Unlisted codes give an empty text, so callers that show or log it should keep the number
    // beside it.
    default: return {};
  }
}

void TKHOpenApiLib::LoadFOBasisAssetList() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TKHOpenAPI* api = GetKHOpenApi();
  if (!api) return;
  for (const std::string& entry : Parts(api->GetSFutureList(""), "|")) {
    // Split without Parts, because an empty field has to count here: "a^^c" has three fields and
    // is kept, "a^c" has two and is skipped.
    std::vector<std::string> parts = platform::SplitString(entry, "^");
    if (parts.size() != 3) continue;
    for (std::string& part : parts) part = platform::Trim(part);
    // Skips entries whose name has SP as a separate word inside it. The fields are trimmed before
    // this, so a name that merely ends in SP has no space after it and is not skipped.
    if (parts[1].find(" SP ") != std::string::npos) continue;
    Log(platform::Format("주식선옵 기초자산코드/종목명|종목코드=%s|종목명=%s|기초자산명=%s",
                         parts[0], parts[1], parts[2]),
        kTagFutures);
  }
}

// ----- the filler, the hidden form and the update watcher -----

void TKHOpenApiLib::AutoLoginByUI(const std::string& userId, const std::string& userPwd,
                                  const std::string& certPwd, bool autoLogin,
                                  bool forceRealServer) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // A new call replaces a running filler and wipes its texts, so two fillers never type into the
  // same window.
  StopAutoFillThread();
  if (!FLoop) return;
  // The order is the order of the edit fields: the filler types the first text into the first edit
  // and moves one sibling on for each further text.
  std::vector<std::u16string> texts = {platform::Utf8ToUtf16(userId),
                                       platform::Utf8ToUtf16(userPwd),
                                       platform::Utf8ToUtf16(certPwd)};
  FAutoFillThread =
      std::make_shared<TAutoFill>(FLoop, std::move(texts), autoLogin, forceRealServer);
  FAutoFillThread->Start();
}

void TKHOpenApiLib::StopAutoFillThread() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  if (!FAutoFillThread) return;
  // Stop comes before the reset because a step in progress holds its own reference; dropping ours
  // alone would let that step schedule the next one.
  FAutoFillThread->Stop();
  FAutoFillThread.reset();
}

bool TKHOpenApiLib::IsAutoFillRunning() const {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // A filler that finished by itself is still held here, so the pointer alone does not tell
  // whether it is running.
  return FAutoFillThread && FAutoFillThread->Running();
}

void TKHOpenApiLib::CheckHiddenForm() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // Counts the checks that found the hidden window alive, so a counter that stands still between
  // checks shows that the window is missing.
  if (FHiddenForm && platform::IsWindow(FHiddenForm)) ++FHiddenFormTag;
}

void TKHOpenApiLib::CreateCheckOpenApiUpdateThread() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  if (FLoop) FUpdateWatcher.SetEnabled(true);
}

bool TKHOpenApiLib::CheckOpenApiUpdate() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  platform::HWND dialog = platform::FindWindow(kUpdateDialogClass, kUpdateDialogCaption);
  if (!dialog) return false;
  // The dialog class is the common one of Windows, so class and caption are not enough; only the
  // notice text inside confirms the prompt and keeps an unrelated dialog from ending the program.
  if (!platform::FindWindowEx(dialog, nullptr, "", kUpdateNotice)) return false;
  LogUntagged("OpenApi 업데이트");
  return true;
}

// Only switches the timer off, so repeated calls do no harm and CreateCheckOpenApiUpdateThread can
// start it again.
void TKHOpenApiLib::FreeCheckOpenApiUpdateThread() { FUpdateWatcher.SetEnabled(false); }

void TKHOpenApiLib::OnUpdateDetected() {
  LogUntagged("OpenApi 업데이트 창 감지 후 프로그램 종료");
  // The hook replaces the default and is not followed by it. A hook that returns without ending
  // the program leaves the loop running with the watcher already off.
  if (FTerminateHook) {
    FTerminateHook();
    return;
  }
  if (FLoop) FLoop->Quit();
}

}  // namespace OpenApi::Libs::KH::Lib
