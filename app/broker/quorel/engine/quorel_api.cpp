/*
 * Loads the broker's library on first use, binds its exports by name and wraps them in two layers:
 * the QZA_ methods take UTF-16 and check that library and export are there, while the plainly
 * named ones take UTF-8 and convert. Text replies come back through ReadText, which owns the
 * buffer handling. While a capture sink is set, the field setters record their values there
 * instead of calling the library. The packet functions near the end stand apart: they convert raw
 * bytes to and from the form a type code selects, and need neither the library nor any member
 * state.
 */
#include "app/broker/quorel/engine/quorel_api.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/foundation/my_log.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/modules.h"
#include "platform/programs.h"
#include "platform/singletons.h"
#include "platform/text.h"

namespace OpenApi::Libs::Quorel::Dll::Api {
namespace fs = std::filesystem;
using Lib::Types::TOrderType;

namespace {

// These sizes count characters, not bytes. 2048 is above kStackTextChars, so error texts get a
// heap buffer, while 64 and 1024 still fit the stack one.
constexpr int kErrorMessageSize = 2048;
constexpr int kCodeInfoByIndexSize = 64;
constexpr int kCodeInfoSize = 1024;
constexpr std::string_view kLogTag = "쿠오렐";

// The result is a temporary. In a call such as QZA_X(W(a).c_str()) it lives until the call
// returns, so the pointer must not be stored beyond that; SetTRInfo's capture copies the text for
// this reason.
std::u16string W(const std::string& text) { return platform::Utf8ToUtf16(text); }

// The text of a zero-filled buffer: up to its first zero, without leading and trailing blanks and
// control characters.
std::string BufferText(std::u16string_view buffer) {
  // When the buffer is full and holds no zero, find gives npos and substr then takes the whole
  // view, so a missing terminator is not an error here.
  const size_t end = buffer.find(u'\0');
  return platform::Trim(platform::Utf16ToUtf8(buffer.substr(0, end)));
}

// Buffers of up to this many characters are on the stack: the code master alone reads four
// texts a stock.
constexpr size_t kStackTextChars = 1024;

// The starter that the constructor puts into FProgramStarter; QZA_ReStart calls it through that
// member and not directly.
bool StartWithoutShell(const fs::path& program, const std::vector<std::string>& args,
                       std::string* error) {
  return platform::StartProgram(program, args, error);
}

// Null becomes an empty text, so a capture can record a null argument without reading through it.
std::string Utf8Of(const char16_t* text) {
  return text ? platform::Utf16ToUtf8(std::u16string_view(text)) : std::string();
}

std::string NumberText(double value) { return platform::FloatToStr(value); }

// A missing export is logged and gives null, but does not stop the load. The wrapper of that
// export then answers kQuorelApiMissingExport, or false for the bool ones, while the others keep
// working.
template <class Fn>
Fn* BindExport(const platform::Module& module, const char* name) {
  Fn* fn = module.Bind<Fn>(name);
  if (!fn) {
    MyDebug().DebugOutput("TQuorelApi.LoadLib|\"%s\" not found.", {name}, false);
  }
  return fn;
}

}  // namespace

// Expands to three statements that end in a return, so it has to be the last thing in a method
// body and must not stand under an if without braces. The order matters: CheckLoadLib may load the
// library and fill the very field that the second line tests, so testing the field first would
// reject the first call.
#define QZA_FORWARD(field, ...)                        \
  if (!CheckLoadLib()) return kQuorelApiNotLoaded;     \
  if (!(field)) return kQuorelApiMissingExport;        \
  return (field)(__VA_ARGS__)

TQuorelApi::TQuorelApi() : FProgramStarter(StartWithoutShell) {}

TQuorelApi::~TQuorelApi() { UnloadLib(); }

// Callers of this accessor share one instance, and with it the load state, the window handle and
// the capture sink.
TQuorelApi& QuorelApi() { return platform::Singleton<TQuorelApi>::Instance(); }

// ---- loading --------------------------------------------------------------------------------

bool TQuorelApi::CheckLoadLib() {
  // Every call into the library passes here.
  TAVU_DCHECK_THREAD(FThreadChecker);
  // A failed load leaves the flag false, so the next call tries again and logs again. After
  // UnloadLib, the next call loads the library anew in the same way.
  if (!FIsLibLoaded) LoadLib();
  return FIsLibLoaded;
}

// A relative FDllPath is taken from the program's folder, so the result does not depend on the
// working directory: "api" gives <program folder>/api/<library file>. An absolute path is used as
// it is, and an empty one means the program's folder itself. QZA_ReStart looks for its program in
// the same folder.
fs::path TQuorelApi::LibraryFile() const {
  if (FDllPath.empty()) return platform::ProgramFolder() / kLibraryFile;
  fs::path folder(FDllPath);
  if (!folder.is_absolute()) folder = platform::ProgramFolder() / folder;
  return folder / kLibraryFile;
}

bool TQuorelApi::LoadLib() {
  // False here means "already held", not "failed to load". Callers that want to know whether the
  // library is usable should go through CheckLoadLib.
  if (FDllHandle) return false;
  std::string error;
  // The module stays in this local until all the names are looked up, and becomes the member only
  // at the end. Loading succeeds even if some exports are missing.
  std::unique_ptr<platform::Module> module = platform::Module::Load(LibraryFile(), &error);
  if (!module) {
    MyDebug().DebugOutput("TQuorelApi.LoadLib|%s", {error}, false);
    return false;
  }
  const platform::Module& m = *module;
// One name serves three times: QZA_BIND(QZA_Login) becomes FQZA_Login = BindExport<TQZA_Login>(m,
// "QZA_Login"). The field, the function type and the export must therefore be spelled alike, and a
// new export needs all three.
#define QZA_BIND(name) F##name = BindExport<T##name>(m, #name)
  QZA_BIND(QZA_Initial);
  QZA_BIND(QZA_UnInitial);
  QZA_BIND(QZA_SetHWnd);
  QZA_BIND(QZA_SetConfig);
  QZA_BIND(QZA_IsConnect);
  // QZA_Disconnect is never looked up.
  QZA_BIND(QZA_Login);
  QZA_BIND(QZA_Logout);
  QZA_BIND(QZA_Request);
  QZA_BIND(QZA_RequestData);
  QZA_BIND(QZA_SetTRFieldString);
  QZA_BIND(QZA_SetTRFieldLong);
  QZA_BIND(QZA_SetTRFieldLong64);
  QZA_BIND(QZA_SetTRFieldDouble);
  QZA_BIND(QZA_SetTRFieldFloat);
  QZA_BIND(QZA_SetTRFieldWord);
  QZA_BIND(QZA_SetTRFieldByte);
  QZA_BIND(QZA_SetTRInfo);
  QZA_BIND(QZA_SetFieldString);
  QZA_BIND(QZA_SetFieldLong);
  QZA_BIND(QZA_SetFieldLong64);
  QZA_BIND(QZA_SetFieldDouble);
  QZA_BIND(QZA_SetFieldFloat);
  QZA_BIND(QZA_SetFieldWord);
  QZA_BIND(QZA_SetFieldByte);
  QZA_BIND(QZA_GetRowCount);
  QZA_BIND(QZA_GetTRFieldAttr);
  QZA_BIND(QZA_GetTRFieldString);
  QZA_BIND(QZA_GetTRFieldLong);
  QZA_BIND(QZA_GetTRFieldLong64);
  QZA_BIND(QZA_GetTRFieldDouble);
  QZA_BIND(QZA_GetTRFieldFloat);
  QZA_BIND(QZA_GetTRFieldWord);
  QZA_BIND(QZA_GetTRFieldByte);
  QZA_BIND(QZA_GetFieldAttr);
  QZA_BIND(QZA_GetFieldString);
  QZA_BIND(QZA_GetFieldLong);
  QZA_BIND(QZA_GetFieldLong64);
  QZA_BIND(QZA_GetFieldDouble);
  QZA_BIND(QZA_GetFieldFloat);
  QZA_BIND(QZA_GetFieldWord);
  QZA_BIND(QZA_GetFieldByte);
  QZA_BIND(QZA_RegistAuto);
  QZA_BIND(QZA_UnregistAuto);
  QZA_BIND(QZA_UnregistAutoWithKey);
  QZA_BIND(QZA_UnregistAutoWithReqID);
  QZA_BIND(QZA_UnregistAutoWithWindow);
  QZA_BIND(QZA_GetRowCountByReqID);
  QZA_BIND(QZA_GetFieldStringByReqID);
  QZA_BIND(QZA_ReleaseData);
  QZA_BIND(QZA_GetAccountCount);
  QZA_BIND(QZA_GetAccount);
  QZA_BIND(QZA_GetAccountInfo);
  QZA_BIND(QZA_GetAccountInfo2);
  QZA_BIND(QZA_GetServerName);
  QZA_BIND(QZA_GetLastError);
  QZA_BIND(QZA_GetErrorMessage);
  QZA_BIND(QZA_GetCodeCount);
  QZA_BIND(QZA_GetCodeInfoByIndex);
  QZA_BIND(QZA_GetCodeInfo);
  QZA_BIND(QZA_SetTimeout);
#undef QZA_BIND
  // The bound pointers lead into this module, so it must be held for as long as they are called.
  // Moving the unique_ptr does not move the module itself.
  FDllHandle = std::move(module);
  FIsLibLoaded = true;
  return true;
}

// The function pointers keep their old values and are no longer valid after this. That is why each
// wrapper asks CheckLoadLib before it looks at its pointer: it either loads and binds again or
// ends the call.
void TQuorelApi::UnloadLib() {
  FDllHandle.reset();
  FIsLibLoaded = false;
}

// The sink is not owned: it must stay alive until another one, or null, is set. Null switches
// capturing off. Clearing the remembered names keeps a new capture from recording fields under the
// DSO id and block of an earlier one.
void TQuorelApi::SetInputCapture(std::vector<TCapturedInput>* sink) {
  FInputCapture = sink;
  FCaptureDso.clear();
  FCaptureBlock.clear();
}

bool TQuorelApi::Captured(const char16_t* dso, const char16_t* block, const char16_t* field,
                          std::string value, int row) {
  // False tells the setter to go on to the library. A setter that gets true returns kQuorelApiOk
  // at once.
  if (!FInputCapture) return false;
  // A null DSO id marks the short setters, which name just the field. Their DSO id and block come
  // from the last QZA_SetTRInfo seen while capturing, and are empty if there was none.
  const bool viaInfo = dso == nullptr;
  FInputCapture->push_back(TCapturedInput{
      viaInfo ? platform::Utf16ToUtf8(FCaptureDso) : Utf8Of(dso),
      viaInfo ? platform::Utf16ToUtf8(FCaptureBlock) : Utf8Of(block), Utf8Of(field),
      std::move(value), row});
  return true;
}

// ---- first layer ----------------------------------------------------------------------------

int TQuorelApi::QZA_Initial(const char16_t* szURL, HWND hWnd, const char16_t* szPath,
                            int nStartMsgID, int bUnicode) {
  // The checks of QZA_FORWARD are written out here because the method still has work to do after
  // the call.
  if (!CheckLoadLib()) return kQuorelApiNotLoaded;
  if (!FQZA_Initial) return kQuorelApiMissingExport;
  const int result = FQZA_Initial(szURL, hWnd, szPath, nStartMsgID, bUnicode);
  // The handle is kept whatever the result was, since QZA_ReStart sends its close message to it.
  // It stays unchanged when the library or the export is missing.
  FHwnd = hWnd;
  return result;
}

int TQuorelApi::QZA_UnInitial() { QZA_FORWARD(FQZA_UnInitial); }
int TQuorelApi::QZA_SetHWnd(HWND hWnd) { QZA_FORWARD(FQZA_SetHWnd, hWnd); }
int TQuorelApi::QZA_SetConfig(int nKey, int nValue) { QZA_FORWARD(FQZA_SetConfig, nKey, nValue); }

// Not loaded, missing export and not connected all come out as false. Asking may itself load the
// library.
bool TQuorelApi::QZA_IsConnected() {
  if (!CheckLoadLib() || !FQZA_IsConnect) return false;
  return FQZA_IsConnect() != 0;
}

bool TQuorelApi::QZA_Disconnect() {
  if (!CheckLoadLib() || !FQZA_Disconnect) return false;
  return FQZA_Disconnect() != 0;
}

int TQuorelApi::QZA_Login(HWND hWnd, const char16_t* pszUserID, const char16_t* pszUserPW,
                          const char16_t* pszCertPW) {
  QZA_FORWARD(FQZA_Login, hWnd, pszUserID, pszUserPW, pszCertPW);
}
int TQuorelApi::QZA_Logout(HWND hWnd) { QZA_FORWARD(FQZA_Logout, hWnd); }
// Requests are not captured: with a sink set, the field setters are diverted, but a request still
// goes to the library.
int TQuorelApi::QZA_Request(HWND hWnd, const char16_t* pszDSOID, BOOL bReleaseData,
                            int nNextReqID) {
  QZA_FORWARD(FQZA_Request, hWnd, pszDSOID, bReleaseData, nNextReqID);
}
int TQuorelApi::QZA_SetTRFieldString(const char16_t* dso, const char16_t* block,
                                     const char16_t* field, const char16_t* value, int row) {
  // Capturing comes before the load check, so inputs can be recorded on a machine where the
  // library is absent. The remaining setters follow the same order.
  if (Captured(dso, block, field, Utf8Of(value), row)) return kQuorelApiOk;
  QZA_FORWARD(FQZA_SetTRFieldString, dso, block, field, value, row);
}
int TQuorelApi::QZA_SetTRFieldLong(const char16_t* dso, const char16_t* block,
                                   const char16_t* field, int32_t value, int row) {
  if (Captured(dso, block, field, std::to_string(value), row)) return kQuorelApiOk;
  QZA_FORWARD(FQZA_SetTRFieldLong, dso, block, field, value, row);
}
int TQuorelApi::QZA_SetTRFieldLong64(const char16_t* dso, const char16_t* block,
                                     const char16_t* field, int64_t value, int row) {
  if (Captured(dso, block, field, std::to_string(value), row)) return kQuorelApiOk;
  QZA_FORWARD(FQZA_SetTRFieldLong64, dso, block, field, value, row);
}
int TQuorelApi::QZA_SetTRFieldDouble(const char16_t* dso, const char16_t* block,
                                     const char16_t* field, double value, int row) {
  if (Captured(dso, block, field, NumberText(value), row)) return kQuorelApiOk;
  QZA_FORWARD(FQZA_SetTRFieldDouble, dso, block, field, value, row);
}
int TQuorelApi::QZA_SetTRFieldFloat(const char16_t* dso, const char16_t* block,
                                    const char16_t* field, float value, int row) {
  // The float is widened to double for the text, so the recorded digits are those of the widened
  // value.
  if (Captured(dso, block, field, NumberText(value), row)) return kQuorelApiOk;
  QZA_FORWARD(FQZA_SetTRFieldFloat, dso, block, field, value, row);
}
int TQuorelApi::QZA_SetTRFieldWord(const char16_t* dso, const char16_t* block,
                                   const char16_t* field, uint16_t value, int row) {
  if (Captured(dso, block, field, std::to_string(value), row)) return kQuorelApiOk;
  QZA_FORWARD(FQZA_SetTRFieldWord, dso, block, field, value, row);
}
int TQuorelApi::QZA_SetTRFieldByte(const char16_t* dso, const char16_t* block,
                                   const char16_t* field, uint8_t value, int row) {
  // to_string treats the byte as a number: the character 'A' is recorded as "65", not as "A".
  if (Captured(dso, block, field, std::to_string(value), row)) return kQuorelApiOk;
  QZA_FORWARD(FQZA_SetTRFieldByte, dso, block, field, value, row);
}
int TQuorelApi::QZA_SetTRInfo(const char16_t* dso, const char16_t* block) {
  // With a sink set, the two names are copied for the short setters that follow.
  // SetTRInfo("100001", "InBlock1") and then SetFieldLong("Qty", 5, 0) record the row {100001,
  // InBlock1, Qty, 5, 0}, the same as one SetTRFieldLong call with all the names.
  if (FInputCapture) {
    FCaptureDso = dso ? dso : u"";
    FCaptureBlock = block ? block : u"";
    return kQuorelApiOk;
  }
  QZA_FORWARD(FQZA_SetTRInfo, dso, block);
}
int TQuorelApi::QZA_SetFieldString(const char16_t* field, const char16_t* value, int row) {
  // The two nulls tell Captured to use the names remembered by QZA_SetTRInfo. Without a sink, the
  // remembered names play no part and the call goes straight on.
  if (Captured(nullptr, nullptr, field, Utf8Of(value), row)) return kQuorelApiOk;
  QZA_FORWARD(FQZA_SetFieldString, field, value, row);
}
int TQuorelApi::QZA_SetFieldLong(const char16_t* field, int32_t value, int row) {
  if (Captured(nullptr, nullptr, field, std::to_string(value), row)) return kQuorelApiOk;
  QZA_FORWARD(FQZA_SetFieldLong, field, value, row);
}
int TQuorelApi::QZA_SetFieldLong64(const char16_t* field, int64_t value, int row) {
  if (Captured(nullptr, nullptr, field, std::to_string(value), row)) return kQuorelApiOk;
  QZA_FORWARD(FQZA_SetFieldLong64, field, value, row);
}
int TQuorelApi::QZA_SetFieldDouble(const char16_t* field, double value, int row) {
  if (Captured(nullptr, nullptr, field, NumberText(value), row)) return kQuorelApiOk;
  QZA_FORWARD(FQZA_SetFieldDouble, field, value, row);
}
int TQuorelApi::QZA_SetFieldFloat(const char16_t* field, float value, int row) {
  if (Captured(nullptr, nullptr, field, NumberText(value), row)) return kQuorelApiOk;
  QZA_FORWARD(FQZA_SetFieldFloat, field, value, row);
}
int TQuorelApi::QZA_SetFieldWord(const char16_t* field, uint16_t value, int row) {
  if (Captured(nullptr, nullptr, field, std::to_string(value), row)) return kQuorelApiOk;
  QZA_FORWARD(FQZA_SetFieldWord, field, value, row);
}
int TQuorelApi::QZA_SetFieldByte(const char16_t* field, uint8_t value, int row) {
  if (Captured(nullptr, nullptr, field, std::to_string(value), row)) return kQuorelApiOk;
  QZA_FORWARD(FQZA_SetFieldByte, field, value, row);
}
// The result carries either a count or one of the binding's own failure codes, so it should not be
// used as a loop bound unchecked. Support::RowCount turns negative results into 0 for that
// purpose.
int TQuorelApi::QZA_GetRowCount(const char16_t* dso, const char16_t* block) {
  QZA_FORWARD(FQZA_GetRowCount, dso, block);
}
// When the library or the export is missing, the getters return before touching the out pointer.
// The second layer sets the value to 0 beforehand for that case; direct callers have to do so
// themselves.
int TQuorelApi::QZA_GetTRFieldAttr(const char16_t* dso, const char16_t* block,
                                   const char16_t* field, uint8_t* value, int row) {
  QZA_FORWARD(FQZA_GetTRFieldAttr, dso, block, field, value, row);
}
// bufferSize goes to the library as given. The unit is chosen in the second layer, which passes
// bytes for field, account and error texts and a character count for the code getters.
int TQuorelApi::QZA_GetTRFieldString(const char16_t* dso, const char16_t* block,
                                     const char16_t* field, char16_t* buffer, int bufferSize,
                                     int row) {
  QZA_FORWARD(FQZA_GetTRFieldString, dso, block, field, buffer, bufferSize, row);
}
int TQuorelApi::QZA_GetTRFieldLong(const char16_t* dso, const char16_t* block,
                                   const char16_t* field, int32_t* value, int row) {
  QZA_FORWARD(FQZA_GetTRFieldLong, dso, block, field, value, row);
}
int TQuorelApi::QZA_GetTRFieldLong64(const char16_t* dso, const char16_t* block,
                                     const char16_t* field, int64_t* value, int row) {
  QZA_FORWARD(FQZA_GetTRFieldLong64, dso, block, field, value, row);
}
int TQuorelApi::QZA_GetTRFieldDouble(const char16_t* dso, const char16_t* block,
                                     const char16_t* field, double* value, int row) {
  QZA_FORWARD(FQZA_GetTRFieldDouble, dso, block, field, value, row);
}
int TQuorelApi::QZA_GetTRFieldFloat(const char16_t* dso, const char16_t* block,
                                    const char16_t* field, float* value, int row) {
  QZA_FORWARD(FQZA_GetTRFieldFloat, dso, block, field, value, row);
}
int TQuorelApi::QZA_GetTRFieldWord(const char16_t* dso, const char16_t* block,
                                   const char16_t* field, uint16_t* value, int row) {
  QZA_FORWARD(FQZA_GetTRFieldWord, dso, block, field, value, row);
}
int TQuorelApi::QZA_GetTRFieldByte(const char16_t* dso, const char16_t* block,
                                   const char16_t* field, uint8_t* value, int row) {
  QZA_FORWARD(FQZA_GetTRFieldByte, dso, block, field, value, row);
}
int TQuorelApi::QZA_GetFieldAttr(const char16_t* field, uint8_t* value, int row) {
  QZA_FORWARD(FQZA_GetFieldAttr, field, value, row);
}
int TQuorelApi::QZA_GetFieldString(const char16_t* field, char16_t* buffer, int bufferSize,
                                   int row) {
  QZA_FORWARD(FQZA_GetFieldString, field, buffer, bufferSize, row);
}
int TQuorelApi::QZA_GetFieldLong(const char16_t* field, int32_t* value, int row) {
  QZA_FORWARD(FQZA_GetFieldLong, field, value, row);
}
int TQuorelApi::QZA_GetFieldLong64(const char16_t* field, int64_t* value, int row) {
  QZA_FORWARD(FQZA_GetFieldLong64, field, value, row);
}
int TQuorelApi::QZA_GetFieldDouble(const char16_t* field, double* value, int row) {
  QZA_FORWARD(FQZA_GetFieldDouble, field, value, row);
}
int TQuorelApi::QZA_GetFieldFloat(const char16_t* field, float* value, int row) {
  QZA_FORWARD(FQZA_GetFieldFloat, field, value, row);
}
int TQuorelApi::QZA_GetFieldWord(const char16_t* field, uint16_t* value, int row) {
  QZA_FORWARD(FQZA_GetFieldWord, field, value, row);
}
int TQuorelApi::QZA_GetFieldByte(const char16_t* field, uint8_t* value, int row) {
  QZA_FORWARD(FQZA_GetFieldByte, field, value, row);
}
int TQuorelApi::QZA_RegistAuto(HWND hWnd, const char16_t* autoId) {
  QZA_FORWARD(FQZA_RegistAuto, hWnd, autoId);
}
int TQuorelApi::QZA_UnregistAuto(HWND hWnd, const char16_t* autoId) {
  QZA_FORWARD(FQZA_UnregistAuto, hWnd, autoId);
}
int TQuorelApi::QZA_UnregistAutoWithKey(HWND hWnd, const char16_t* autoId, const char16_t* keys) {
  QZA_FORWARD(FQZA_UnregistAutoWithKey, hWnd, autoId, keys);
}
int TQuorelApi::QZA_UnregistAutoWithReqID(int reqId) {
  QZA_FORWARD(FQZA_UnregistAutoWithReqID, reqId);
}
int TQuorelApi::QZA_UnregistAutoWithWindow(HWND hWnd) {
  QZA_FORWARD(FQZA_UnregistAutoWithWindow, hWnd);
}
int TQuorelApi::QZA_GetRowCountByReqID(int reqId, const char16_t* block) {
  QZA_FORWARD(FQZA_GetRowCountByReqID, reqId, block);
}
int TQuorelApi::QZA_GetFieldStringByReqID(int reqId, const char16_t* block, const char16_t* field,
                                          char16_t* buffer, int bufferSize, int row) {
  QZA_FORWARD(FQZA_GetFieldStringByReqID, reqId, block, field, buffer, bufferSize, row);
}
int TQuorelApi::QZA_ReleaseData(int requestId) { QZA_FORWARD(FQZA_ReleaseData, requestId); }
int TQuorelApi::QZA_GetAccountCount() { QZA_FORWARD(FQZA_GetAccountCount); }
int TQuorelApi::QZA_GetAccount(int index, char16_t* buffer, int bufferSize) {
  QZA_FORWARD(FQZA_GetAccount, index, buffer, bufferSize);
}
int TQuorelApi::QZA_GetAccountInfo(int infoType, const char16_t* account, char16_t* buffer,
                                   int bufferSize) {
  QZA_FORWARD(FQZA_GetAccountInfo, infoType, account, buffer, bufferSize);
}
int TQuorelApi::QZA_GetAccountInfo2(int infoType, const char16_t* account,
                                    const char16_t* password, char16_t* buffer, int bufferSize) {
  QZA_FORWARD(FQZA_GetAccountInfo2, infoType, account, password, buffer, bufferSize);
}
// The one text getter here with a char buffer; the second layer decodes it from CP949 instead of
// UTF-16.
int TQuorelApi::QZA_GetServerName(char* buffer, int bufferSize) {
  QZA_FORWARD(FQZA_GetServerName, buffer, bufferSize);
}
int TQuorelApi::QZA_GetLastError() { QZA_FORWARD(FQZA_GetLastError); }
int TQuorelApi::QZA_GetErrorMessage(int errorCode, char16_t* buffer, int bufferSize) {
  QZA_FORWARD(FQZA_GetErrorMessage, errorCode, buffer, bufferSize);
}
int TQuorelApi::QZA_GetCodeCount(int marketType) { QZA_FORWARD(FQZA_GetCodeCount, marketType); }
int TQuorelApi::QZA_GetCodeInfoByIndex(int marketType, int infoType, int index, char16_t* buffer,
                                       int bufferSize) {
  QZA_FORWARD(FQZA_GetCodeInfoByIndex, marketType, infoType, index, buffer, bufferSize);
}
int TQuorelApi::QZA_GetCodeInfo(int marketType, int infoType, const char16_t* code,
                                char16_t* buffer, int bufferSize) {
  QZA_FORWARD(FQZA_GetCodeInfo, marketType, infoType, code, buffer, bufferSize);
}
int TQuorelApi::QZA_SetTimeout(int interval) { QZA_FORWARD(FQZA_SetTimeout, interval); }

// Shuts the library down, starts the sync program with this executable's path as argument, and
// then tells the main window to close. The flag is set first, so it is already up when the close
// message is handled. The window is told to close even if the program could not be started.
void TQuorelApi::QZA_ReStart() {
  FIsRestartReserved = true;
  QZA_UnInitial();
  // By absolute path from the API folder, without a shell; the result is logged, not checked.
  const fs::path program = LibraryFile().parent_path() / kSyncProgramFile;
  // The path is passed as one argument that ends in a semicolon, for example
  // "/exe=/opt/app/main;". The log line below relies on the list not being empty.
  const std::vector<std::string> args = {"/exe=" + platform::ExecutablePath().string() + ";"};
  std::string error;
  // An empty FProgramStarter counts as not started, and leaves the error text in the log empty
  // too.
  const bool started = FProgramStarter && FProgramStarter(program, args, &error);
  MyDebug().DebugOutput("[QZA_ReStart] QZASync 실행|Program=%s|Param=%s|Result=%s",
                        {program.string(), args.front(), started ? "OK" : error}, false, true,
                        kLogTag);
  // SendMessage returns after the window has handled the message, so the closing code runs inside
  // this call. The handle is null when QZA_Initial has not reached the library, and then nobody is
  // told.
  if (FHwnd) platform::SendMessage(FHwnd, WMU_MY_CLOSE, 0, 0);
}

// ---- second layer ---------------------------------------------------------------------------

int TQuorelApi::Initial(const std::string& szURL, HWND hWnd, const std::string& szPath,
                        int nStartMsgID, int bUnicode) {
  return QZA_Initial(W(szURL).c_str(), hWnd, W(szPath).c_str(), nStartMsgID, bUnicode);
}

int TQuorelApi::Login(HWND hWnd, const std::string& pszUserID, const std::string& pszUserPW,
                      const std::string& pszCertPW) {
  return QZA_Login(hWnd, W(pszUserID).c_str(), W(pszUserPW).c_str(), W(pszCertPW).c_str());
}

int TQuorelApi::Request(HWND hWnd, const std::string& pszDSOID, bool bReleaseData,
                        int nNextReqID) {
  // The library takes a BOOL, which is an int, so the flag is spelled out as 1 or 0.
  return QZA_Request(hWnd, W(pszDSOID).c_str(), bReleaseData ? 1 : 0, nNextReqID);
}

int TQuorelApi::SetTRFieldString(const std::string& dso, const std::string& block,
                                 const std::string& field, const std::string& value, int row) {
  return QZA_SetTRFieldString(W(dso).c_str(), W(block).c_str(), W(field).c_str(),
                              W(value).c_str(), row);
}

// Makes a pair for each numeric type: SetTRFieldLong, which names DSO id, block and field, and
// SetFieldLong, which names the field alone and relies on an earlier SetTRInfo. Text setters are
// written by hand because their value needs converting too.
#define QZA_SET_TR_FIELD_2(Name, Type)                                                        \
  int TQuorelApi::SetTRField##Name(const std::string& dso, const std::string& block,          \
                                   const std::string& field, Type value, int row) {           \
    return QZA_SetTRField##Name(W(dso).c_str(), W(block).c_str(), W(field).c_str(), value,    \
                                row);                                                         \
  }                                                                                           \
  int TQuorelApi::SetField##Name(const std::string& field, Type value, int row) {             \
    return QZA_SetField##Name(W(field).c_str(), value, row);                                  \
  }
QZA_SET_TR_FIELD_2(Long, int32_t)
QZA_SET_TR_FIELD_2(Long64, int64_t)
QZA_SET_TR_FIELD_2(Double, double)
QZA_SET_TR_FIELD_2(Float, float)
QZA_SET_TR_FIELD_2(Word, uint16_t)
QZA_SET_TR_FIELD_2(Byte, uint8_t)
#undef QZA_SET_TR_FIELD_2

int TQuorelApi::SetTRInfo(const std::string& dso, const std::string& block) {
  // Must come before the SetField calls that depend on it; those pass no DSO id or block of their
  // own.
  return QZA_SetTRInfo(W(dso).c_str(), W(block).c_str());
}

int TQuorelApi::SetFieldString(const std::string& field, const std::string& value, int row) {
  return QZA_SetFieldString(W(field).c_str(), W(value).c_str(), row);
}

int TQuorelApi::GetRowCount(const std::string& dso, const std::string& block) {
  return QZA_GetRowCount(W(dso).c_str(), W(block).c_str());
}

int TQuorelApi::RegistAuto(HWND hWnd, const std::string& autoId) {
  return QZA_RegistAuto(hWnd, W(autoId).c_str());
}

int TQuorelApi::UnregistAuto(HWND hWnd, const std::string& autoId) {
  return QZA_UnregistAuto(hWnd, W(autoId).c_str());
}

int TQuorelApi::UnregistAutoWithKey(HWND hWnd, const std::string& autoId,
                                    const std::string& keys) {
  return QZA_UnregistAutoWithKey(hWnd, W(autoId).c_str(), W(keys).c_str());
}

int TQuorelApi::GetRowCountByReqID(int reqId, const std::string& block) {
  return QZA_GetRowCountByReqID(reqId, W(block).c_str());
}

// Makes the full and the short getter for one type. The value is set to 0 before the call, so a
// call that fails without writing leaves 0 and not the caller's old number. The result code is
// still the way to tell such a 0 from a real one; the Ex getters below drop it.
#define QZA_GET_TR_FIELD_2(Name, Type)                                                        \
  int TQuorelApi::GetTRField##Name(const std::string& dso, const std::string& block,          \
                                   const std::string& field, Type& value, int row) {          \
    value = 0;                                                                                \
    return QZA_GetTRField##Name(W(dso).c_str(), W(block).c_str(), W(field).c_str(), &value,   \
                                row);                                                         \
  }                                                                                           \
  int TQuorelApi::GetField##Name(const std::string& field, Type& value, int row) {            \
    value = 0;                                                                                \
    return QZA_GetField##Name(W(field).c_str(), &value, row);                                 \
  }
// Attr is in this list but not in the Ex list further down, which is why TFieldReader writes its
// own by-value version.
QZA_GET_TR_FIELD_2(Attr, uint8_t)
QZA_GET_TR_FIELD_2(Long, int32_t)
QZA_GET_TR_FIELD_2(Long64, int64_t)
QZA_GET_TR_FIELD_2(Double, double)
QZA_GET_TR_FIELD_2(Float, float)
QZA_GET_TR_FIELD_2(Word, uint16_t)
QZA_GET_TR_FIELD_2(Byte, uint8_t)
#undef QZA_GET_TR_FIELD_2

#define QZA_GET_TR_FIELD_EX(Name, Type)                                                       \
  Type TQuorelApi::GetTRField##Name##Ex(const std::string& dso, const std::string& block,     \
                                        const std::string& field, int row) {                  \
    Type value = 0;                                                                           \
    GetTRField##Name(dso, block, field, value, row);                                          \
    return value;                                                                             \
  }
QZA_GET_TR_FIELD_EX(Long, int32_t)
QZA_GET_TR_FIELD_EX(Long64, int64_t)
QZA_GET_TR_FIELD_EX(Double, double)
QZA_GET_TR_FIELD_EX(Float, float)
QZA_GET_TR_FIELD_EX(Word, uint16_t)
QZA_GET_TR_FIELD_EX(Byte, uint8_t)
#undef QZA_GET_TR_FIELD_EX

template <class Call>
int TQuorelApi::ReadText(int size, int bytes, std::string& out, Call call) {
  // size is the room in characters and bytes is the number told to the library; they are separate
  // because the exports count differently. An error text has size 2048 and bytes 4096, while a
  // code by index has size 64 and bytes 64, so half of its 128 bytes can be used. A negative size
  // counts as no room.
  const size_t chars = static_cast<size_t>(std::max(size, 0));
  std::array<char16_t, kStackTextChars> local;
  std::u16string large;
  char16_t* buffer = local.data();
  // Exactly 1024 characters still fit the stack array; 1025 would move to the heap.
  if (chars > local.size()) {
    large.assign(chars, u'\0');
    buffer = large.data();
  } else {
    // The array is not initialised where it is declared, and just the part in use is cleared.
    // Without this, a call that writes nothing would hand back leftover stack contents as text.
    std::memset(buffer, 0, chars * sizeof(char16_t));
  }
  const int result = call(buffer, bytes);
  // The text is taken whatever the result was, and replaces what the caller had in out. Callers
  // that care about failure must look at the returned code. The view ends at chars, so a reply
  // without a terminator does not run past the buffer.
  out = BufferText(std::u16string_view(buffer, chars));
  return result;
}

int TQuorelApi::GetTRFieldString(const std::string& dso, const std::string& block,
                                 const std::string& field, std::string& out, int size, int row) {
  out.clear();
  // Without room for a single character the library is not asked at all; out is already empty by
  // then.
  if (size <= 0) return -1;
  return ReadText(size, 2 * size, out, [&](char16_t* buffer, int bytes) {
    return QZA_GetTRFieldString(W(dso).c_str(), W(block).c_str(), W(field).c_str(), buffer,
                                bytes, row);
  });
}

int TQuorelApi::GetFieldString(const std::string& field, std::string& out, int size, int row) {
  out.clear();
  if (size <= 0) return -1;
  return ReadText(size, 2 * size, out, [&](char16_t* buffer, int bytes) {
    return QZA_GetFieldString(W(field).c_str(), buffer, bytes, row);
  });
}

// Reads by request id, so the reply is named by the number and not by a DSO id.
int TQuorelApi::GetFieldStringByReqID(int reqId, const std::string& block,
                                      const std::string& field, std::string& out, int size,
                                      int row) {
  return ReadText(size, 2 * size, out, [&](char16_t* buffer, int bytes) {
    return QZA_GetFieldStringByReqID(reqId, W(block).c_str(), W(field).c_str(), buffer, bytes,
                                     row);
  });
}

int TQuorelApi::GetAccount(int index, std::string& out, int size) {
  return ReadText(size, 2 * size, out, [&](char16_t* buffer, int bytes) {
    return QZA_GetAccount(index, buffer, bytes);
  });
}

int TQuorelApi::GetAccountInfo(int infoType, const std::string& account, std::string& out,
                               int size) {
  return ReadText(size, 2 * size, out, [&](char16_t* buffer, int bytes) {
    return QZA_GetAccountInfo(infoType, W(account).c_str(), buffer, bytes);
  });
}

int TQuorelApi::GetAccountInfo2(int infoType, const std::string& account,
                                const std::string& password, std::string& out, int size) {
  return ReadText(size, 2 * size, out, [&](char16_t* buffer, int bytes) {
    return QZA_GetAccountInfo2(infoType, W(account).c_str(), W(password).c_str(), buffer, bytes);
  });
}

int TQuorelApi::GetErrorMessage(int errorCode, std::string& out, int size) {
  return ReadText(size, 2 * size, out, [&](char16_t* buffer, int bytes) {
    return QZA_GetErrorMessage(errorCode, buffer, bytes);
  });
}

// The code getters pass the size in characters, as the program always did; the library then
// writes at most half of the buffer.
int TQuorelApi::GetCodeInfoByIndex(int marketType, int infoType, int index, std::string& out,
                                   int size) {
  return ReadText(size, size, out, [&](char16_t* buffer, int bytes) {
    return QZA_GetCodeInfoByIndex(marketType, infoType, index, buffer, bytes);
  });
}

int TQuorelApi::GetCodeInfo(int marketType, int infoType, const std::string& code,
                            std::string& out, int size) {
  return ReadText(size, size, out, [&](char16_t* buffer, int bytes) {
    return QZA_GetCodeInfo(marketType, infoType, W(code).c_str(), buffer, bytes);
  });
}

int TQuorelApi::GetServerName(std::string& out, int size) {
  // Here size counts bytes, as the reply is char text; a CP949 Korean character takes two of them.
  std::string buffer(static_cast<size_t>(std::max(size, 0)), '\0');
  const int result = QZA_GetServerName(buffer.data(), size);
  // Cuts at the first zero before decoding, so the unused rest of the buffer doesn't become part
  // of the name. c_str() has a zero after the last character even when the library fills the whole
  // buffer, so strlen stops in time.
  buffer.resize(std::strlen(buffer.c_str()));
  out = platform::Trim(platform::Cp949ToUtf8(buffer));
  return result;
}

std::string TQuorelApi::GetTRFieldStringEx(const std::string& dso, const std::string& block,
                                           const std::string& field, int size, int row) {
  std::string text;
  // The result code is dropped: a failed call, a size of 0 or less and an empty field can all give
  // an empty text.
  GetTRFieldString(dso, block, field, text, size, row);
  return text;
}

// Asks for the code at the moment of the call, so it belongs right after the call that failed.
std::string TQuorelApi::GetErrorMessage() { return GetErrorMessage(GetLastError()); }

std::string TQuorelApi::GetErrorMessage(int errorCode) {
  std::string text;
  // The code of this call is dropped. If the library has no text for the number, or is not loaded,
  // the result is whatever was written to the cleared buffer, and so empty when nothing was.
  GetErrorMessage(errorCode, text, kErrorMessageSize);
  return text;
}

std::string TQuorelApi::GetCodeInfo(int codeInfoCode, int index) {
  std::string text;
  // The market type is fixed at 0 here, and the result is not checked, unlike in the overload
  // below that looks an item code up.
  GetCodeInfoByIndex(0, codeInfoCode, index, text, kCodeInfoByIndexSize);
  return text;
}

std::string TQuorelApi::GetCodeInfo(int marketType, int infoType, const std::string& itemCode) {
  std::string text;
  // A failed call gives an empty text even if the library had written something to the buffer.
  if (GetCodeInfo(marketType, infoType, itemCode, text, kCodeInfoSize) != kQuorelApiOk) return {};
  return text;
}

// ---- text conventions -----------------------------------------------------------------------

TOrderType TQuorelApi::MyOrderType(const std::string& orderGubun) {
  // The whole text must match, marker included. Anything else counts as a bid, also an empty text
  // or "매도" without its marker, so pass the text as received and not after MyOrderGubunText.
  return orderGubun == "{{0000FF00}}매도" ? TOrderType::otAsk : TOrderType::otBid;
}

std::string TQuorelApi::MyOrderGubunText(const std::string& orderGubun) {
  // Searches from the end so that both closing braces go: "{{0000FF00}}매도" gives "매도". Text
  // without a brace comes back unchanged, and text that ends in one gives an empty string.
  const size_t brace = orderGubun.rfind('}');
  return brace == std::string::npos ? orderGubun : orderGubun.substr(brace + 1);
}

std::string TQuorelApi::MyStkNameToStocCode(const std::string& stkName) {
  // Expects "code/name": "123456/ABC" gives "123456". Without a slash the whole text, trimmed, is
  // returned as the code.
  const std::vector<std::string> parts = platform::SplitString(stkName, "/");
  return parts.empty() ? std::string() : platform::Trim(parts.front());
}

std::string TQuorelApi::MyStkNameToStockName(const std::string& stkName) {
  // Takes the second part, so "123456/ABC/X" gives "ABC". Without a slash the whole text is the
  // name, so for such input this and the code function return the same.
  const std::vector<std::string> parts = platform::SplitString(stkName, "/");
  return platform::Trim(parts.size() >= 2 ? parts[1] : stkName);
}

// ---- packet fields --------------------------------------------------------------------------

namespace {

// A packet field after decoding, before it is turned into the type the caller wants. kind says
// which one of the three values counts; kNone means that nothing could be read, which the text
// getters show as empty and the numeric ones as 0.
struct PacketValue {
  enum Kind { kNone, kText, kInteger, kFloat } kind = kNone;
  int64_t integer = 0;
  double real = 0;
  std::string text;  // UTF-8
};

// Copies bytes instead of casting the pointer, because a field inside a packet need not be aligned
// for T. A field shorter than T leaves the remaining bytes 0: on a little-endian machine, FF FF
// read as int32_t gives 65535 and not -1. Bytes beyond sizeof(T) are ignored.
template <class T>
T ReadRaw(const void* data, int size) {
  T value{};
  if (data && size > 0) {
    std::memcpy(&value, data, std::min(static_cast<size_t>(size), sizeof(T)));
  }
  return value;
}

// Needs a non-null buffer and a positive size, both checked by WritePacket. A short buffer gets
// just the first bytes of the value; in a longer one the rest keeps the zeros set before.
template <class T>
void WriteRaw(void* data, int size, T value) {
  std::memcpy(data, &value, std::min(static_cast<size_t>(size), sizeof(T)));
}

// Decodes a field into its natural kind, so the getters need one conversion each instead of one
// for every type code. The matching writer is WritePacket, and the two switches have to stay in
// step.
PacketValue ReadPacket(const void* data, int size, int type) {
  PacketValue value;
  if (!data || size <= 0) return value;
  // Just the low byte selects the form: 0x0101 is read like 1. The writers mask in the same way.
  switch (type & 0xFF) {
    case 0: {
      // size is in bytes, so the halving gives UTF-16 units, and an odd last byte is dropped: 7
      // bytes hold 3 characters.
      std::u16string text(static_cast<size_t>(size) / 2, u'\0');
      std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
      // Cuts at the first zero, or keeps everything when the text fills the field and has none.
      // Blanks are kept here, unlike in the texts that come through ReadText.
      text.resize(std::u16string_view(text).find(u'\0') == std::u16string_view::npos
                      ? text.size()
                      : std::u16string_view(text).find(u'\0'));
      value.kind = PacketValue::kText;
      value.text = platform::Utf16ToUtf8(text);
      break;
    }
    case 1: value = {PacketValue::kInteger, ReadRaw<int32_t>(data, size), 0, {}}; break;
    case 2: value = {PacketValue::kInteger, ReadRaw<int64_t>(data, size), 0, {}}; break;
    case 3: value = {PacketValue::kFloat, 0, ReadRaw<double>(data, size), {}}; break;
    case 4: value = {PacketValue::kFloat, 0, ReadRaw<float>(data, size), {}}; break;
    // Types 5 and 6 share one form, an unsigned 16-bit number: FF FF is 65535, not -1.
    case 5:
    case 6: value = {PacketValue::kInteger, ReadRaw<uint16_t>(data, size), 0, {}}; break;
    case 7: value = {PacketValue::kInteger, ReadRaw<uint8_t>(data, size), 0, {}}; break;
    default: break;
  }
  return value;
}

// Drops the fraction toward zero, so -2.7 becomes -2. Converting a double that int64_t can't hold
// is undefined behaviour in C++, hence the checks before the cast. NaN and both infinities become
// 0.
int64_t TruncToInt64(double value) {
  if (!std::isfinite(value)) return 0;
  // The bound lies a little below 2^63 (about 9.223e18), so values from 9.2e18 up are already set
  // to the maximum, and likewise at the negative end.
  if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// Text is parsed, floating values are truncated, and an unreadable field is 0.
int64_t AsInteger(const PacketValue& value) {
  switch (value.kind) {
    case PacketValue::kText: return platform::Atoi64(value.text);
    case PacketValue::kInteger: return value.integer;
    case PacketValue::kFloat: return TruncToInt64(value.real);
    default: return 0;
  }
}

double AsFloat(const PacketValue& value) {
  switch (value.kind) {
    case PacketValue::kText: return platform::Atof(value.text);
    // A double holds integers exactly up to 2^53; larger ones are rounded here.
    case PacketValue::kInteger: return static_cast<double>(value.integer);
    case PacketValue::kFloat: return value.real;
    default: return 0;
  }
}

// Writes an integer or floating value in the form of `type`; the buffer is zeroed first.
void WritePacket(void* data, int size, int type, int64_t integer, double real, bool isFloat) {
  if (!data || size <= 0) return;
  // Clearing comes first so that a value shorter than the field leaves no old bytes behind it. It
  // also means that a type code without a case below ends as all zeros.
  std::memset(data, 0, static_cast<size_t>(size));
  // Both forms are prepared up front, so each case just picks the one it stores. isFloat says
  // which of the two arguments is the real input; the other is ignored.
  const int64_t asInteger = isFloat ? TruncToInt64(real) : integer;
  const double asFloat = isFloat ? real : static_cast<double>(integer);
  switch (type & 0xFF) {
    case 0: {
      const std::u16string text = platform::Utf8ToUtf16(
          isFloat ? platform::Format("%f", real) : std::to_string(integer));
      // Text that is too long is cut, and then has no terminator: "123456" in 8 bytes is stored as
      // "1234". ReadPacket accepts this, as it goes by the size.
      std::memcpy(data, text.data(),
                  std::min(static_cast<size_t>(size), text.size() * sizeof(char16_t)));
      break;
    }
    // Narrowing keeps the low bits without clamping: 4294967297 is stored as 1 here, and 70000 as
    // 4464 in the 16-bit form.
    case 1: WriteRaw(data, size, static_cast<int32_t>(asInteger)); break;
    case 2: WriteRaw(data, size, asInteger); break;
    case 3: WriteRaw(data, size, asFloat); break;
    case 4: WriteRaw(data, size, static_cast<float>(asFloat)); break;
    case 5:
    case 6: WriteRaw(data, size, static_cast<uint16_t>(asInteger)); break;
    case 7: WriteRaw(data, size, static_cast<uint8_t>(asInteger)); break;
    default: break;
  }
}

}  // namespace

// The getters read whatever form the packet has and then convert, so the type argument describes
// the data, not the result. Narrowing keeps the low bits: a field that holds 300 comes back as 44.
uint8_t TQuorelApi::GetPacketByte(const void* data, int size, int type) {
  return static_cast<uint8_t>(AsInteger(ReadPacket(data, size, type)));
}
uint16_t TQuorelApi::GetPacketWord(const void* data, int size, int type) {
  return static_cast<uint16_t>(AsInteger(ReadPacket(data, size, type)));
}
// Keeps the low 32 bits; use GetPacketLong64 for fields of type 2 that can exceed that range.
int32_t TQuorelApi::GetPacketLong(const void* data, int size, int type) {
  return static_cast<int32_t>(AsInteger(ReadPacket(data, size, type)));
}
int64_t TQuorelApi::GetPacketLong64(const void* data, int size, int type) {
  return AsInteger(ReadPacket(data, size, type));
}
double TQuorelApi::GetPacketDouble(const void* data, int size, int type) {
  return AsFloat(ReadPacket(data, size, type));
}
float TQuorelApi::GetPacketFloat(const void* data, int size, int type) {
  return static_cast<float>(AsFloat(ReadPacket(data, size, type)));
}

// Gives text for any of the readable forms, with integers and floating values formatted. Null
// data, a size of 0 or less, or an unknown type gives an empty string.
std::string TQuorelApi::GetPacketString(const void* data, int size, int type) {
  const PacketValue value = ReadPacket(data, size, type);
  switch (value.kind) {
    case PacketValue::kText: return value.text;
    case PacketValue::kInteger: return platform::Format("%d", static_cast<long long>(value.integer));
    case PacketValue::kFloat: return platform::Format("%f", value.real);
    default: return {};
  }
}

std::string TQuorelApi::GetPacketDBLString(const void* data, int size, int type, int dotPos) {
  const PacketValue value = ReadPacket(data, size, type);
  // An unreadable field stays empty instead of showing as a zero.
  if (value.kind == PacketValue::kNone) return {};
  // A negative dotPos counts as 0 decimals. Integers and text pass through double first, so 1234
  // with dotPos 2 gives "1234.00".
  return platform::Format("%.*f", std::max(dotPos, 0), AsFloat(value));
}

// As with the getters, type names the form in the buffer and the method name the form of the
// argument. Writing 42 with type 0 stores the characters "42", which GetPacketLong parses back to
// 42.
void TQuorelApi::SetPacketByte(void* data, int size, int type, uint8_t value) {
  WritePacket(data, size, type, value, 0, false);
}
void TQuorelApi::SetPacketWord(void* data, int size, int type, uint16_t value) {
  WritePacket(data, size, type, value, 0, false);
}
void TQuorelApi::SetPacketLong(void* data, int size, int type, int32_t value) {
  WritePacket(data, size, type, value, 0, false);
}
void TQuorelApi::SetPacketLong64(void* data, int size, int type, int64_t value) {
  WritePacket(data, size, type, value, 0, false);
}
// Passes the value as floating, so integer forms get it truncated: 2.9 with type 1 is stored as 2.
void TQuorelApi::SetPacketDouble(void* data, int size, int type, double value) {
  WritePacket(data, size, type, 0, value, true);
}
void TQuorelApi::SetPacketFloat(void* data, int size, int type, float value) {
  WritePacket(data, size, type, 0, value, true);
}

// Text goes in directly for type 0; for the other types it is parsed first and then written by
// WritePacket, so limits and clearing are the same as for numbers.
void TQuorelApi::SetPacketString(void* data, int size, int type, const std::string& value) {
  if (!data || size <= 0) return;
  switch (type & 0xFF) {
    case 0: {
      std::memset(data, 0, static_cast<size_t>(size));
      const std::u16string text = platform::Utf8ToUtf16(value);
      // Copies at most size bytes. Shorter text is followed by the zeros set above, while text
      // that fills the field has no terminator.
      std::memcpy(data, text.data(),
                  std::min(static_cast<size_t>(size), text.size() * sizeof(char16_t)));
      return;
    }
    case 1:
    // Parsed as 64 bits for both types; type 1 then keeps the low 32 bits.
    case 2: WritePacket(data, size, type, platform::Atoi64(value), 0, false); return;
    case 3:
    case 4: WritePacket(data, size, type, 0, platform::Atof(value), true); return;
    // Takes in types 5 to 7 and also unknown ones; for the latter WritePacket clears the buffer
    // and stores nothing.
    default: WritePacket(data, size, type, platform::Atoi(value), 0, false); return;
  }
}

}  // namespace OpenApi::Libs::Quorel::Dll::Api
