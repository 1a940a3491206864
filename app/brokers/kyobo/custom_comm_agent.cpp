/*
 * Loads the broker's control library, calls its exports with UTF-8 texts and carries its events
 * back to the program. TCustomCommAgent creates the control on the first call that needs it and
 * returns 0 or an empty text when that fails. Events enter through plain functions that convert
 * the texts, hold back exceptions and call the DoReceive methods, which serve the registered queue
 * or real-time manager before the hooks. Timers on the message loop poll the connection, watch for
 * the broker's windows and fill its log-in dialog. Calls belong on that loop's thread, as the
 * thread checks demand.
 */
#include "app/brokers/kyobo/custom_comm_agent.h"

#include <algorithm>
#include <exception>

#include "standins/kyobocontrol/comm_agent_api.h"
#include "app/foundation/my_log.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/modules.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "platform/thread_check.h"

namespace OpenApi::Libs::Kyobo::CustomCommAgent {

namespace {

namespace Api = OpenApi::Libs::Kyobo::Api;

constexpr const char* kClassName = "TCustomCommAgent";
// The class name Windows gives to standard dialog boxes. It is shared by many windows, so the
// searches also compare titles or texts.
constexpr const char* kDialogClass = "#32770";
constexpr const char* kUpdateTitle = "알림";
// The title alone is too common to identify the update dialog, so this text is searched for among
// its children and must match what the broker's software shows.
constexpr const char* kUpdateText =
    "현재 열려있는 사용자 프로그램을 종료하신 후\n확인버튼을 누르셔서 이후 버전처리를\n"
    "진행하여 주시기 바랍니다.\n";
constexpr const char* kNoticeTitle = "공지사항";
constexpr const char* kLoginDialogTitle = "ProvestK";
constexpr const char* kIdLoginButton = "ID로그인";
constexpr int kAfterIdLoginClickMs = 250;
constexpr int kEditStepMs = 100;
constexpr int kBeforeLoginClickMs = 1000;

// A static inside the function exists from its first use, so the folder can be set before any
// agent is created. An empty path stands for the default folder.
std::filesystem::path& ControlFolderSetting() {
  static std::filesystem::path folder;
  return folder;
}

void Log(const std::string& text) { MyDebug().DebugOutput(text, true); }

void LogException(std::string_view where) {
  // Works only inside a catch block, because it describes the exception being handled at that
  // moment.
  const std::string what = platform::DescribeException(std::current_exception());
  MyDebug().DebugOutput(platform::Format("%s|Exception=%s", where, what), false, true,
                        "Exception");
}

std::u16string Wide(const std::string& text) { return platform::Utf8ToUtf16(text); }
// A null text from the control becomes an empty string, so callers need no null checks. The result
// is a copy, independent of the control's buffer.
std::string Narrow(const char16_t* text) {
  return text ? platform::Utf16ToUtf8(text) : std::string();
}

// How many wide characters make up a record of `byteLength` code page 949 bytes: one byte each
// for ASCII and for the replacement of an unconvertible byte, two for the others.
size_t RecordChars(const char16_t* text, int byteLength) {
  size_t chars = 0;
  // For "A가B" with a byte length of 4, the characters count 1, 2 and 1 bytes, so the result is 3.
  // The length must not be negative, since the cast would turn it into a huge number; RecordText
  // rules that out beforehand.
  for (size_t bytes = 0; bytes < static_cast<size_t>(byteLength); ++chars) {
    const char16_t c = text[chars];
    bytes += (c < 0x80 || c == u'\uFFFD') ? 1 : 2;
  }
  return chars;
}

// The record's code page 949 bytes; most records are ASCII and skip the conversion.
std::string RecordBytes(std::u16string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) {
    return std::string(text.begin(), text.end());
  }
  return platform::Utf16ToCp949(text);
}

std::u16string_view RecordText(const char16_t* text, int byteLength) {
  // The view borrows the control's buffer and is good only during the event. A null text or a
  // length of zero or less gives an empty record.
  if (!text || byteLength <= 0) return {};
  return std::u16string_view(text, RecordChars(text, byteLength));
}

// The context is the agent pointer that CommAgent put into the event table when it created the
// control.
TCustomCommAgent* AgentOf(void* context) { return static_cast<TCustomCommAgent*>(context); }

// The control's event table: every call comes from the control's library, so nothing may leave.
void OnLogIn(void* context, int32_t logInYN) noexcept {
  // The function is noexcept, so an escaping exception would end the program. Caught here, it
  // costs only the rest of this event and is logged.
  try {
    AgentOf(context)->DoReceiveLogInYN(logInYN);
  } catch (...) {
    LogException("TCustomCommAgent.OnReceiveLogInYN");
  }
}

void OnTrData(void* context, int32_t rqId, const char16_t* trCode, const char16_t* data,
              int32_t dataLength, const char16_t* preNext, const char16_t* errorCode,
              const char16_t* message, const char16_t* splmMsg) noexcept {
  try {
    // The control gives the length in bytes but the text in wide characters, so RecordText
    // converts the length before the record is cut. The byte count itself is passed on unchanged.
    AgentOf(context)->DoReceiveTrData(rqId, Narrow(trCode),
                                      RecordBytes(RecordText(data, dataLength)),
                                      dataLength, Narrow(preNext), Narrow(errorCode),
                                      Narrow(message), Narrow(splmMsg));
  } catch (...) {
    LogException("TCustomCommAgent.OnReceiveTrData");
  }
}

void OnFidData(void* context, int32_t rqId, const char16_t* trCode, const char16_t* const* cells,
               int32_t rowCount, int32_t columnCount, const char16_t* preNext,
               const char16_t* preNextString, const char16_t* errorCode,
               const char16_t* msg) noexcept {
  try {
    TFidRows rows;
    // Without cells, or with a row or column count of zero, rows stays empty and the handlers
    // receive null.
    if (cells && rowCount > 0 && columnCount > 0) {
      rows.resize(static_cast<size_t>(rowCount));
      for (int32_t row = 0; row < rowCount; ++row) {
        auto& cellsOfRow = rows[static_cast<size_t>(row)];
        cellsOfRow.reserve(static_cast<size_t>(columnCount));
        for (int32_t column = 0; column < columnCount; ++column) {
          // The cells lie row after row in one flat array: with 5 columns, row 2 and column 3 are
          // at index 2 * 5 + 3 = 13, counted from zero.
          cellsOfRow.push_back(Narrow(cells[row * columnCount + column]));
        }
      }
    }
    // The pointer refers to a local table, so a handler that needs the rows after the event must
    // copy them.
    AgentOf(context)->DoReceiveFidData(rqId, Narrow(trCode), rows.empty() ? nullptr : &rows,
                                       Narrow(preNext), Narrow(preNextString), Narrow(errorCode),
                                       Narrow(msg));
  } catch (...) {
    LogException("TCustomCommAgent.OnReceiveFidData");
  }
}

void OnRealData(void* context, const char16_t* code, int32_t realType, const char16_t* data,
                int32_t dataLength) noexcept {
  try {
    // The record travels as a view without a copy. DoReceiveRealData makes the code page 949 bytes
    // from it.
    AgentOf(context)->DoReceiveRealData(Narrow(code), realType, RecordText(data, dataLength));
  } catch (...) {
    LogException("TCustomCommAgent.OnReceiveRealData");
  }
}

void Click(HWND window) {
  // SendMessage returns after the window has handled the message, so the press is done before the
  // release is sent.
  platform::SendMessage(window, Api::WM_LBUTTONDOWN);
  platform::SendMessage(window, Api::WM_LBUTTONUP);
}

}  // namespace

// ----- TKyoboCommAgent -----

struct TKyoboCommAgent::Exports {
  // The pointers stay null until Bind fills them. CommAgent discards a table that is not complete,
  // which is why the wrapper methods call through it without checking.
  Api::TKyoboControl_Create* Create = nullptr;
  Api::TKyoboControl_Destroy* Destroy = nullptr;
  Api::TConnectLogin* ConnectLogin = nullptr;
  Api::TCommGetConnectState* CommGetConnectState = nullptr;
  Api::TGetLoginInfo* GetLoginInfo = nullptr;
  Api::TGetAccountCount* GetAccountCount = nullptr;
  Api::TGetAccountNo* GetAccountNo = nullptr;
  Api::TGetAccInfo* GetAccInfo = nullptr;
  Api::TGetMarketGb* GetMarketGb = nullptr;
  Api::TGetShortCode* GetShortCode = nullptr;
  Api::TEncrypt* Encrypt = nullptr;
  Api::TCommRqData* CommRqData = nullptr;
  Api::TFidQueryKeyPartMake* FidQueryKeyPartMake = nullptr;
  Api::TFidSimpleQueryMake* FidSimpleQueryMake = nullptr;
  Api::TFidArrayQueryMake* FidArrayQueryMake = nullptr;
  Api::TCommFidData* CommFidData = nullptr;
  Api::TCommSetBroad* CommSetBroad = nullptr;
  Api::TCommRemoveBroad* CommRemoveBroad = nullptr;
  Api::TSendOrder* SendOrder = nullptr;

  // False when the library lacks one of them.
  bool Bind(const platform::Module& module) {
    bool complete = true;
    auto bind = [&](auto*& fn, const char* name) {
      // decltype gives a reference to a pointer here. Removing both leaves the function type that
      // Module::Bind expects, for Create the type TKyoboControl_Create.
      fn = module.Bind<std::remove_pointer_t<std::remove_reference_t<decltype(fn)>>>(name);
      // One failed lookup makes the result false for good, but the remaining names are still
      // looked up.
      complete = complete && fn != nullptr;
    };
    bind(Create, "KyoboControl_Create");
    bind(Destroy, "KyoboControl_Destroy");
    bind(ConnectLogin, "ConnectLogin");
    bind(CommGetConnectState, "CommGetConnectState");
    bind(GetLoginInfo, "GetLoginInfo");
    bind(GetAccountCount, "GetAccountCount");
    bind(GetAccountNo, "GetAccountNo");
    bind(GetAccInfo, "GetAccInfo");
    bind(GetMarketGb, "GetMarketGb");
    bind(GetShortCode, "GetShortCode");
    bind(Encrypt, "Encrypt");
    bind(CommRqData, "CommRqData");
    bind(FidQueryKeyPartMake, "FidQueryKeyPartMake");
    bind(FidSimpleQueryMake, "FidSimpleQueryMake");
    bind(FidArrayQueryMake, "FidArrayQueryMake");
    bind(CommFidData, "CommFidData");
    bind(CommSetBroad, "CommSetBroad");
    bind(CommRemoveBroad, "CommRemoveBroad");
    bind(SendOrder, "SendOrder");
    return complete;
  }
};

TKyoboCommAgent::TKyoboCommAgent(std::unique_ptr<platform::Module> module,
                                 std::unique_ptr<Exports> exports)
    : FModule(std::move(module)), FExports(std::move(exports)) {}

TKyoboCommAgent::~TKyoboCommAgent() {
  // The destructor body runs before the members are released, so the library is still loaded when
  // its Destroy function is called. FControl is set by CommAgent after construction, hence the
  // null check.
  if (FControl) FExports->Destroy(FControl);
}

int TKyoboCommAgent::ConnectLogin() { return FExports->ConnectLogin(FControl); }
int TKyoboCommAgent::CommGetConnectState() { return FExports->CommGetConnectState(FControl); }

std::string TKyoboCommAgent::GetLoginInfo(const std::string& key) {
  // The widened key is a temporary that lives until the end of the whole expression, long enough
  // for the call and for Narrow to copy the result. The other wrappers rely on the same rule.
  return Narrow(FExports->GetLoginInfo(FControl, Wide(key).c_str()));
}

int TKyoboCommAgent::GetAccountCount() { return FExports->GetAccountCount(FControl); }

std::string TKyoboCommAgent::GetAccountNo(int index) {
  return Narrow(FExports->GetAccountNo(FControl, index));
}

std::string TKyoboCommAgent::GetAccInfo(const std::string& accNo, int infoType) {
  return Narrow(FExports->GetAccInfo(FControl, Wide(accNo).c_str(), infoType));
}

std::string TKyoboCommAgent::GetMarketGb(const std::string& code) {
  return Narrow(FExports->GetMarketGb(FControl, Wide(code).c_str()));
}

std::string TKyoboCommAgent::GetShortCode(const std::string& fullCode) {
  return Narrow(FExports->GetShortCode(FControl, Wide(fullCode).c_str()));
}

std::string TKyoboCommAgent::Encrypt(int type, const std::string& text) {
  return Narrow(FExports->Encrypt(FControl, type, Wide(text).c_str()));
}

int TKyoboCommAgent::CommRqData(const std::string& trCode, std::string_view inputData,
                                int length, int encrypt, int isPublic, int prevNext,
                                const std::string& destination, const std::string& screenNo) {
  // A length that is negative or larger than the data means all of it: for 20 bytes, both -1 and
  // 25 become 20. The control is thus kept from reading past the end.
  if (length < 0 || static_cast<size_t>(length) > inputData.size()) {
    length = static_cast<int>(inputData.size());
  }
  // The input data goes out as raw bytes, while the other texts are widened.
  return FExports->CommRqData(FControl, Wide(trCode).c_str(), inputData.data(), length, encrypt,
                              isPublic, prevNext, Wide(destination).c_str(),
                              Wide(screenNo).c_str());
}

std::string TKyoboCommAgent::FidQueryKeyPartMake(const std::string& fidNum,
                                                 const std::string& value) {
  return Narrow(
      FExports->FidQueryKeyPartMake(FControl, Wide(fidNum).c_str(), Wide(value).c_str()));
}

namespace {

struct TWideList {
  explicit TWideList(const std::vector<std::string>& texts) {
    // The pointers are collected in a second loop, once Texts has stopped growing. Growth can move
    // the strings and would leave earlier pointers dangling. For the same reason the list must
    // stay alive and unchanged during the call.
    for (const auto& text : texts) Texts.push_back(platform::Utf8ToUtf16(text));
    for (const auto& text : Texts) Pointers.push_back(text.c_str());
  }
  std::vector<std::u16string> Texts;
  std::vector<const char16_t*> Pointers;
};

}  // namespace

int TKyoboCommAgent::FidSimpleQueryMake(std::string& query, const std::string& keyString,
                                        const std::vector<std::string>& fidList) {
  const TWideList fids(fidList);
  // The control returns the query through this pointer. If it leaves the pointer null, the query
  // becomes an empty text, and the result code is returned either way.
  const char16_t* made = nullptr;
  const int result =
      FExports->FidSimpleQueryMake(FControl, &made, Wide(keyString).c_str(),
                                   fids.Pointers.data(), static_cast<int32_t>(fids.Pointers.size()));
  query = Narrow(made);
  return result;
}

int TKyoboCommAgent::FidArrayQueryMake(std::string& query, const std::string& keyString,
                                       const std::vector<std::string>& fidList,
                                       const std::string& preNextString, int preNext,
                                       int requestCount) {
  const TWideList fids(fidList);
  const char16_t* made = nullptr;
  const int result = FExports->FidArrayQueryMake(
      FControl, &made, Wide(keyString).c_str(), fids.Pointers.data(),
      static_cast<int32_t>(fids.Pointers.size()), Wide(preNextString).c_str(), preNext,
      requestCount);
  // Copied at once, so the caller holds its own text and not the control's buffer.
  query = Narrow(made);
  return result;
}

int TKyoboCommAgent::CommFidData(const std::string& inputData, int length,
                                 const std::string& screenNo) {
  return FExports->CommFidData(FControl, Wide(inputData).c_str(), length, Wide(screenNo).c_str());
}

int TKyoboCommAgent::CommSetBroad(const std::string& code, int realType, HWND window) {
  return FExports->CommSetBroad(FControl, Wide(code).c_str(), realType, window);
}

int TKyoboCommAgent::CommRemoveBroad(const std::string& code, int realType, int reserved) {
  return FExports->CommRemoveBroad(FControl, Wide(code).c_str(), realType, reserved);
}

int TKyoboCommAgent::SendOrder(const std::string& screenNo, const std::string& accNo,
                               const std::string& accPwd, int orderType,
                               const std::string& stockCode, int qty, int price, int jangTimeGb,
                               const std::string& bidPriceCode, int condType,
                               const std::string& orgOrderNo, bool isCredit,
                               const std::string& creditType, int creditOrderCode,
                               const std::string& creditLoanDate) {
  return FExports->SendOrder(FControl, Wide(screenNo).c_str(), Wide(accNo).c_str(),
                             Wide(accPwd).c_str(), orderType, Wide(stockCode).c_str(), qty, price,
                             jangTimeGb, Wide(bidPriceCode).c_str(), condType,
                             Wide(orgOrderNo).c_str(), isCredit ? 1 : 0,
                             Wide(creditType).c_str(), creditOrderCode,
                             Wide(creditLoanDate).c_str());
}

// ----- the log-in dialog filler -----

// Timed steps over the broker's log-in dialog: find it, switch it to the id log-in, type the user
// id and set the passwords into its edits, then press its first button. One step is pending at a
// time; Stop cancels it.
class TCustomCommAgent::TLoginDialogFiller {
 public:
  TLoginDialogFiller(platform::MessageLoop& loop, std::string userId, std::string userPwd,
                     std::string certPwd)
      : FLoop(loop),
        FUserId(platform::Utf8ToUtf16(userId)),
        FUserPwd(std::move(userPwd)),
        FCertPwd(std::move(certPwd)),
        FDeadline(loop.GetClock().Monotonic() +
                  std::chrono::milliseconds(TCustomCommAgent::kLoginDialogWatchLimitMs)) {}
  // The timer's callback holds this object's address, so a pending step must be cancelled before
  // the object goes away.
  ~TLoginDialogFiller() { Stop(); }

  void Start() { LookForDialog(); }
  void Stop() {
    // Stopping twice does no harm: the timer id is zeroed, so the second call finds nothing to
    // cancel. The log-in event and the destructor may both stop the same filler.
    if (FPending) FLoop.KillTimer(FPending);
    FPending = 0;
    FDone = true;
  }
  bool Done() const { return FDone; }

 private:
  void After(int ms, void (TLoginDialogFiller::*step)()) {
    FPending = FLoop.StartTimer(
        std::chrono::milliseconds(ms),
        [this, step] {
          // Cleared before the step runs, because the step may start the next timer. Clearing it
          // afterwards would lose that timer's id, and Stop could no longer cancel it.
          FPending = 0;
          (this->*step)();
        },
        platform::TimerKind::OneShot);
  }
  bool PastDeadline() const { return FLoop.GetClock().Monotonic() >= FDeadline; }

  void LookForDialog() {
    FDialog = platform::FindWindow(kDialogClass, kLoginDialogTitle);
    if (!FDialog) {
      // Until the deadline the search repeats at a fixed interval. After it the filler gives up
      // and counts as done.
      if (PastDeadline()) return Stop();
      return After(TCustomCommAgent::kLoginDialogWatchIntervalMs,
                   &TLoginDialogFiller::LookForDialog);
    }
    // When the button is not there, no switch is needed and the search for the edit starts at
    // once. Otherwise the dialog gets 250 ms to react to the click.
    if (HWND idLogin = platform::FindWindowEx(FDialog, nullptr, "Button", kIdLoginButton)) {
      Click(idLogin);
      return After(kAfterIdLoginClickMs, &TLoginDialogFiller::LookForEdit);
    }
    LookForEdit();
  }

  void LookForEdit() {
    // The window may have been closed since the previous step, and then there is nothing left to
    // fill.
    if (!platform::IsWindow(FDialog)) return Stop();
    FEdit = platform::FindWindowEx(FDialog, nullptr, "Edit", "");
    if (!FEdit) {
      if (PastDeadline()) return Stop();
      return After(TCustomCommAgent::kLoginDialogWatchIntervalMs,
                   &TLoginDialogFiller::LookForEdit);
    }
    After(kEditStepMs, &TLoginDialogFiller::ClickFirstEdit);
  }

  void ClickFirstEdit() {
    Click(FEdit);
    After(kEditStepMs, &TLoginDialogFiller::ClearFirstEdit);
  }

  void ClearFirstEdit() {
    // The user id is typed character by character onto what the edit holds, so old text has to go
    // first.
    platform::SetWindowText(FEdit, "");
    After(kEditStepMs, &TLoginDialogFiller::FillField);
  }

  // The user id one character at a time, then the two passwords as whole texts.
  void FillField() {
    // Runs once per typed character. For the id "ab" the first call types a, the second types b,
    // and the third finds nothing left and moves to the next field, with 100 ms between calls.
    if (!platform::IsWindow(FEdit)) return Stop();
    // The edit is clicked once before the first character. With an empty id this click still
    // happens, and the next field follows directly.
    if (FField == 0 && FTyped == 0) Click(FEdit);
    if (FField == 0) {
      if (FTyped < FUserId.size()) {
        platform::SendMessage(FEdit, Api::WM_SETFOCUS);
        // A start of -1 removes any selection, so the next character is added and does not replace
        // selected text.
        platform::SendMessage(FEdit, Api::EM_SETSEL, static_cast<platform::WPARAM>(-1),
                              static_cast<platform::LPARAM>(-1));
        platform::SendMessage(FEdit, Api::WM_CHAR, FUserId[FTyped++]);
        return After(kEditStepMs, &TLoginDialogFiller::FillField);
      }
      return NextField();
    }
    Click(FEdit);
    // Field 1 takes the user password and field 2 the certificate password, each set as a whole.
    platform::SetWindowText(FEdit, FField == 1 ? FUserPwd : FCertPwd);
    After(kEditStepMs, &TLoginDialogFiller::NextField);
  }

  void NextField() {
    // FField runs from 0 for the user id to 2 for the certificate password. Reaching 3 means that
    // all fields are filled, and the button is pressed after a longer pause.
    if (++FField == 3) return After(kBeforeLoginClickMs, &TLoginDialogFiller::PressLogin);
    // The next field is taken to be the next sibling window, so the filler depends on the order of
    // the controls in the dialog. Without a sibling it stops and does not press the button.
    FEdit = platform::GetNextSibling(FEdit);
    if (!FEdit) return Stop();
    FillField();
  }

  void PressLogin() {
    if (HWND button = platform::FindWindowEx(FDialog, nullptr, "Button", "")) {
      platform::SendMessage(button, Api::BM_CLICK);
    }
    // The filler is finished whether or not a button was found. There is no second attempt.
    Stop();
  }

  platform::MessageLoop& FLoop;
  std::u16string FUserId;
  std::string FUserPwd;  // never logged
  // Both passwords stay in memory as long as this object does, which is until AutoLoginByUI
  // removes finished fillers or the agent stops its watchers.
  std::string FCertPwd;  // never logged
  platform::Duration FDeadline;
  platform::TimerId FPending = 0;
  bool FDone = false;
  HWND FDialog = nullptr;
  HWND FEdit = nullptr;
  int FField = 0;
  size_t FTyped = 0;
};

// ----- TCustomCommAgent -----

namespace {
// Borrowed pointers that this code does not delete. Null means that nobody is registered, and the
// events then go to the hooks alone.
TKyoboRequestQueueLink* gRequestQueue = nullptr;
TKyoboRealDataLink* gRealDataMan = nullptr;
}  // namespace

void TCustomCommAgent::SetRequestQueue(TKyoboRequestQueueLink* queue) { gRequestQueue = queue; }
void TCustomCommAgent::SetRealDataMan(TKyoboRealDataLink* man) { gRealDataMan = man; }

TCustomCommAgent& TCustomCommAgent::Instance() {
  return platform::Singleton<TCustomCommAgent>::Instance();
}

std::filesystem::path TCustomCommAgent::ControlFolder() {
  const auto& folder = ControlFolderSetting();
  if (!folder.empty()) return folder;
  return platform::ProgramFolder() / "Kyobo";
}

void TCustomCommAgent::SetControlFolder(std::filesystem::path folder) {
  // Read only when CommAgent loads the library, so a change has no effect on a control that
  // already exists.
  ControlFolderSetting() = std::move(folder);
}

// Belongs to the message loop of the creating thread. Without a loop FLoop is null, no timers are
// started and no control is loaded. The watch for the update window starts here, before the
// library is loaded.
TCustomCommAgent::TCustomCommAgent() : FLoop(platform::MessageLoop::Current()) {
  CreateCheckOpenApiUpdateThread();
}

TCustomCommAgent::~TCustomCommAgent() {
  // The order matters: the flag keeps CommAgent from creating a new control during teardown,
  // invalid weak pointers drop a posted termination, the timers that hold this object are stopped,
  // and the control goes last.
  FIsDestroying = true;
  FWeak.InvalidateWeakPtrs();
  StopWatchers();
  FreeCheckOpenApiUpdateThread();
  FreeCommAgent();
}

void TCustomCommAgent::StopWatchers() {
  if (FLoop) {
    if (FCheckConnTimer) FLoop->KillTimer(FCheckConnTimer);
    for (const auto timer : FNoticeWatchTimers) FLoop->KillTimer(timer);
  }
  FCheckConnTimer = 0;
  FNoticeWatchTimers.clear();
  // Destroying a filler also cancels its pending step.
  FFillers.clear();
}

TKyoboCommAgent* TCustomCommAgent::CommAgent() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // An existing control is returned as it is. During destruction or without a loop none is
  // created, so the result may be null. A failed load is not remembered, so the next call tries
  // again.
  if (FCommAgent || FIsDestroying || !FLoop) return FCommAgent.get();
  const std::filesystem::path path = ControlFolder() / kControlLibraryName;
  std::string error;
  auto module = platform::Module::Load(std::filesystem::absolute(path), &error);
  if (!module) {
    Log(platform::Format("%s.CommAgent|컨트롤 로드 실패|%s|%s", kClassName, path.string(), error));
    return nullptr;
  }
  auto exports = std::make_unique<TKyoboCommAgent::Exports>();
  if (!exports->Bind(*module)) {
    Log(platform::Format("%s.CommAgent|컨트롤 함수 없음|%s", kClassName, path.string()));
    return nullptr;
  }
  // The control needs a parent window. This one ignores its messages and must outlive the control.
  FCommAgentForm = platform::AllocateHWnd([](platform::WindowMessage&) {}, "TCommAgentForm");
  // The agent's address comes back as the context of each event, and AgentOf turns it into the
  // agent again.
  const KyoboControlEvents events{this, &OnLogIn, &OnTrData, &OnFidData, &OnRealData};
  KyoboControl* control = exports->Create(FCommAgentForm, &events);
  if (!control) {
    // Only the window has to be released by hand. The library and the function table are freed by
    // their owners on return.
    platform::DeallocateHWnd(FCommAgentForm);
    FCommAgentForm = nullptr;
    Log(platform::Format("%s.CommAgent|컨트롤 생성 실패", kClassName));
    return nullptr;
  }
  // The wrapper takes over the library and the table together, so the functions stay valid as long
  // as the wrapper lives. Create had to be called before this move.
  FCommAgent.reset(new TKyoboCommAgent(std::move(module), std::move(exports)));
  FCommAgent->FControl = control;
  // The first child of the form is taken as the control's own window. SetBroad passes it along
  // with each registration.
  FCommAgent->FWindow = platform::GetFirstChild(FCommAgentForm);
  // Polling starts only when there is a control to ask. FreeCommAgent stops this timer before it
  // releases the control.
  FCheckConnTimer = FLoop->StartTimer(std::chrono::milliseconds(kCheckConnIntervalMs),
                                      [this] { CheckConn(); });
  return FCommAgent.get();
}

void TCustomCommAgent::FreeCommAgent() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  if (FLoop && FCheckConnTimer) FLoop->KillTimer(FCheckConnTimer);
  FCheckConnTimer = 0;
  // The control is destroyed before its parent window. Unless the agent itself is being destroyed,
  // a later CommAgent call builds a new one.
  FCommAgent.reset();
  if (FCommAgentForm) platform::DeallocateHWnd(FCommAgentForm);
  FCommAgentForm = nullptr;
}

int TCustomCommAgent::Login() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  auto* control = CommAgent();
  // A result of 0 also covers the case that the control could not be created.
  const int result = control ? control->ConnectLogin() : 0;
  Log(platform::Format("Login|result:%d", result));
  return result;
}

int TCustomCommAgent::CommRqData(const std::string& trCode, std::string_view inputData,
                                 int length, int encrypt, int isPublic, int prevNext,
                                 const std::string& destination, const std::string& screenNo) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  auto* control = CommAgent();
  if (!control) return 0;
  return control->CommRqData(trCode, inputData, length, encrypt, isPublic, prevNext, destination,
                             screenNo);
}

int TCustomCommAgent::CommFidData(const std::string& inputData, int length,
                                  const std::string& screenNo) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  auto* control = CommAgent();
  return control ? control->CommFidData(inputData, length, screenNo) : 0;
}

std::string TCustomCommAgent::FidQueryKeyPart(const std::string& fidNum,
                                              const std::string& value) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  auto* control = CommAgent();
  return control ? control->FidQueryKeyPartMake(fidNum, value) : std::string();
}

int TCustomCommAgent::FidSimpleQueryMake(std::string& query, const std::string& keyString,
                                         const std::vector<std::string>& fidList) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  auto* control = CommAgent();
  return control ? control->FidSimpleQueryMake(query, keyString, fidList) : 0;
}

int TCustomCommAgent::FidArrayQueryMake(std::string& query, const std::string& keyString,
                                        int requestCount, int preNext,
                                        const std::string& preNextString,
                                        const std::vector<std::string>& fidList) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  auto* control = CommAgent();
  // The argument order changes here: this method takes requestCount before preNext, the wrapper
  // takes preNext first. Both are integers, so a mix-up would compile without complaint.
  return control ? control->FidArrayQueryMake(query, keyString, fidList, preNextString, preNext,
                                              requestCount)
                 : 0;
}

int TCustomCommAgent::SetBroad(const std::string& stockCode, int realType) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  auto* control = CommAgent();
  const int result = control ? control->CommSetBroad(stockCode, realType, control->Window()) : 0;
  // Only 1 counts as success. Other results, including 0 for no control, are logged and still
  // returned to the caller.
  if (result != 1) {
    Log(platform::Format("%s.SetBroad|Code:%s|RealType:%d|Result:%d", kClassName, stockCode,
                         realType, result));
  }
  return result;
}

int TCustomCommAgent::RemoveBroad(const std::string& stockCode, int realType) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  auto* control = CommAgent();
  return control ? control->CommRemoveBroad(stockCode, realType, 0) : 0;
}

namespace {

void Broad(TCustomCommAgent& agent, bool isRegister, const std::string& code, int realType) {
  if (isRegister) {
    agent.SetBroad(code, realType);
  } else {
    agent.RemoveBroad(code, realType);
  }
}

}  // namespace

void TCustomCommAgent::RegisterS31(bool isRegister) { Broad(*this, isRegister, "3", 151); }
// This registration and the next two use the user id as their code. DoReceiveLogInYN fills it in,
// so they make sense only after the log-in event.
void TCustomCommAgent::RegisterS40(bool isRegister) { Broad(*this, isRegister, FUserId, 160); }
void TCustomCommAgent::RegisterS42(bool isRegister) { Broad(*this, isRegister, FUserId, 162); }
void TCustomCommAgent::RegisterS43(bool isRegister) { Broad(*this, isRegister, FUserId, 163); }
void TCustomCommAgent::StartDefaultRealCodes() {
  namespace Real = RealData::Man;
  // The three order types are registered under the user id, so FUserId must be filled first.
  // Market operation and index use fixed codes instead.
  for (const int realType : {Real::kRealTypeOrderAccepted, Real::kRealTypeOrderExecuted,
                             Real::kRealTypeOrderProcessed}) {
    SetBroad(FUserId, realType);
  }
  SetBroad("3", Real::kRealTypeMarketOperation);
  SetBroad("0", Real::kRealTypeIndex);
}
void TCustomCommAgent::RegisterStockS00_Chekyeol(const std::string& itemCode) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // 20 is the value of kRealTypeChekyeol, and the 21 used below is that of kRealTypeHoga.
  SetBroad(itemCode, 20);
}
void TCustomCommAgent::RegisterStockS01_Hoga(const std::string& itemCode) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  SetBroad(itemCode, 21);
}

void TCustomCommAgent::GetAccountList(std::vector<std::string>& accountList) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // Emptied before the control is asked, so a failure leaves an empty list and not the old
  // accounts.
  accountList.clear();
  auto* control = CommAgent();
  if (!control) return;
  const int count = control->GetAccountCount();
  for (int i = 0; i < count; ++i) accountList.push_back(platform::Trim(control->GetAccountNo(i)));
}

std::string TCustomCommAgent::GetAccInfo(const std::string& acctNo, int infoType) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  auto* control = CommAgent();
  return control ? control->GetAccInfo(acctNo, infoType) : std::string();
}

std::string TCustomCommAgent::GetLoginInfo(const std::string& key) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  auto* control = CommAgent();
  return control ? control->GetLoginInfo(key) : std::string();
}

std::string TCustomCommAgent::GetMarketGB(const std::string& stockCode) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  auto* control = CommAgent();
  return control ? control->GetMarketGb(stockCode) : std::string();
}

std::string TCustomCommAgent::GetShortCode(const std::string& fullCode) {
  // Characters, not bytes: a code that is not ASCII must not be cut inside a character.
  const int length = platform::Utf8Length(fullCode);
  // Positions count from one: "KR7005930003" has 12 characters, and six of them from the fourth
  // give "005930". In the next case "A005930" has 7 characters, and six from the second give the
  // same code. A plain "005930" is too short for either rule and is returned unchanged.
  if (length >= 9 && fullCode.starts_with("KR")) return platform::Utf8Copy(fullCode, 4, 6);
  if (length >= 7) return platform::Utf8Copy(fullCode, 2, 6);
  return fullCode;
}

bool TCustomCommAgent::IsCommAgentConnected() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // Looks at the existing control and does not go through CommAgent, so merely asking does not
  // load the library.
  return FCommAgent && FCommAgent->CommGetConnectState() > 0;
}

void TCustomCommAgent::CheckConn() {
  if (!FCommAgent) return;
  const bool connected = FCommAgent->CommGetConnectState() == 1;
  // Hooks run on a change of state only. Polling the same state again does nothing, so one
  // connection gives one call of FOnConnect.
  if (connected == FIsConnected) return;
  FIsConnected = connected;
  const TNotifyEvent& hook = connected ? FOnConnect : FOnDisconnect;
  if (hook) hook();
}

// ----- the broker software's windows -----

bool TCustomCommAgent::CheckOpenApiUpdate() {
  // Several dialogs may carry this title. Each search continues after the previous hit until a
  // dialog with the update text is found or none is left.
  for (HWND dialog = platform::FindWindowEx(nullptr, nullptr, kDialogClass, kUpdateTitle); dialog;
       dialog = platform::FindWindowEx(nullptr, dialog, kDialogClass, kUpdateTitle)) {
    if (platform::FindWindowEx(dialog, nullptr, "", kUpdateText)) return true;
  }
  return false;
}

void TCustomCommAgent::CreateCheckOpenApiUpdateThread() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // One watch at a time: a second call keeps the running timer, which would otherwise lose its id.
  if (!FLoop || FUpdateWatchTimer) return;
  FUpdateWatchTimer = FLoop->StartTimer(std::chrono::milliseconds(kUpdateWatchIntervalMs),
                                        [this] { CheckUpdateWindow(); });
}

void TCustomCommAgent::FreeCheckOpenApiUpdateThread() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  if (FLoop && FUpdateWatchTimer) FLoop->KillTimer(FUpdateWatchTimer);
  FUpdateWatchTimer = 0;
}

void TCustomCommAgent::CheckUpdateWindow() {
  if (!CheckOpenApiUpdate()) return;
  Log("OpenApi 업데이트");
  // The watch is stopped first, so the same window cannot post a second termination while the
  // first is still queued.
  FreeCheckOpenApiUpdateThread();
  // Posted so that the timer's callback returns before the program is ended. The weak binding
  // drops the task if the agent is destroyed in the meantime.
  FLoop->Post(FWeak.Bind([this] {
    Log("OpenApi 업데이트 창 감지 후 프로그램 종료");
    // The hook replaces the default: when it is set, ending the program is left to it, and the
    // loop is not quit here.
    if (FOnTerminate) {
      FOnTerminate();
    } else {
      FLoop->Quit();
    }
  }));
}

void TCustomCommAgent::CloseOpenApiNoticeWindow() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  if (!FLoop) return;
  const platform::Duration start = FLoop->GetClock().Monotonic();
  // The callback has to cancel its own timer, but the id is known only after StartTimer returns.
  // The shared variable is filled then and read when the timer fires.
  auto timer = std::make_shared<platform::TimerId>(0);
  *timer = FLoop->StartTimer(std::chrono::milliseconds(kNoticeWatchIntervalMs), [this, start,
                                                                                  timer] {
    const bool expired =
        FLoop->GetClock().Monotonic() - start >= std::chrono::milliseconds(kNoticeWatchLimitMs);
    // After the time limit the window is no longer looked for, so the watch ends even if the
    // notice has just appeared.
    HWND notice = expired ? nullptr : platform::FindWindow(kDialogClass, kNoticeTitle);
    if (notice) platform::PostMessage(notice, platform::WM_CLOSE);
    // No notice yet and time left: the timer keeps running. Otherwise the watch ends, which means
    // that one call closes at most one notice.
    if (!notice && !expired) return;
    FLoop->KillTimer(*timer);
    std::erase(FNoticeWatchTimers, *timer);
  });
  // Remembered so that StopWatchers can cancel a watch that is still running, because its callback
  // uses this object.
  FNoticeWatchTimers.push_back(*timer);
}

void TCustomCommAgent::AutoLoginByUI(const std::string& userId, const std::string& userPwd,
                                     const std::string& certPwd) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  if (!FLoop || FIsDestroying) return;
  // Finished fillers are removed here, at the next log-in attempt, and not from within their own
  // steps, where they would delete themselves while running.
  std::erase_if(FFillers, [](const auto& filler) { return filler->Done(); });
  FFillers.push_back(std::make_unique<TLoginDialogFiller>(*FLoop, userId, userPwd, certPwd));
  // The first search happens right away, so an open dialog is found without waiting for a timer.
  FFillers.back()->Start();
}

// ----- events of the control -----

void TCustomCommAgent::DoReceiveLogInYN(int logInYN) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  FIsLoggedIn = logInYN != 0;
  // Read before the registrations below, which use the user id as their code.
  FUserId = GetLoginInfo("USER_ID");
  FUserName = GetLoginInfo("USER_NAME");
  if (FIsLoggedIn) {
    StartDefaultRealCodes();
    // After a successful log-in the update watch is no longer needed, and the fillers must not go
    // on typing. They are only stopped here; their objects are removed later.
    FreeCheckOpenApiUpdateThread();
    for (auto& filler : FFillers) filler->Stop();
  }
  // Called for failed log-ins too, and last, so the hook already sees the new state and user id.
  if (FOnReceiveLogInYN) FOnReceiveLogInYN(logInYN);
}

void TCustomCommAgent::DoReceiveFidData(int rqId, const std::string& trCode,
                                        const TFidRows* rows, const std::string& preNext,
                                        const std::string& preNextString,
                                        const std::string& errorCode, const std::string& msg) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // The queue comes before the hook, so a hook runs when the request has already been handled. The
  // rows are valid only until both have returned.
  if (gRequestQueue) {
    gRequestQueue->ProcessFIDResponse(rqId, trCode, rows, preNext, preNextString, errorCode, msg);
  }
  if (FOnReceiveFidData) FOnReceiveFidData(rqId, trCode, rows, preNext, preNextString, errorCode, msg);
}

void TCustomCommAgent::DoReceiveTrData(int rqId, const std::string& trCode,
                                       const std::string& data, int dataLength,
                                       const std::string& preNext, const std::string& errorCode,
                                       const std::string& message, const std::string& splmMsg) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // Same order as for FID replies: first the queue, then the hook. An exception from the queue
  // skips the hook and is logged by the calling event function.
  if (gRequestQueue) {
    gRequestQueue->ProcessTRResponse(rqId, trCode, data, dataLength, preNext, errorCode, message,
                                     splmMsg);
  }
  if (FOnReceiveTrData) {
    FOnReceiveTrData(rqId, trCode, data, dataLength, preNext, errorCode, message, splmMsg);
  }
}

void TCustomCommAgent::DoReceiveRealData(const std::string& jongmokCode, int realType,
                                         std::u16string_view realData) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // The record's offsets are those of its code page 949 bytes.
  const std::string bytes = RecordBytes(realData);
  // The manager receives a view of the local bytes and must copy what it wants to keep. The hook
  // below gets the original wide text instead.
  if (gRealDataMan) gRealDataMan->ProcessResponse(jongmokCode, realType, bytes);
  if (FOnReceiveRealData) FOnReceiveRealData(jongmokCode, realType, realData);
}

}  // namespace OpenApi::Libs::Kyobo::CustomCommAgent
