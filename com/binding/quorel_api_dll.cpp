/*
 * Loads the API library named by the traits at run time and forwards each method to the export of
 * the same purpose, looked up by name and cached per object. Initial has to come first: it loads
 * the library, stores the window and folder that later calls use, and runs the library's own
 * initialisation. Plain calls go through Call and text getters with a length answer through
 * TextCall; both turn a missing library or export into an error code, and the field getters turn
 * such a code into a default value. UnInitial, UnInitialKeepingLoaded and the destructor end the
 * binding, and some of these paths hand the library to a process-wide list that keeps it mapped.
 * The name of the host that keeps its library and the starter of the sync program are also shared
 * by the whole process.
 */
#include "com/binding/quorel_api_dll.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/files.h"
#include "platform/modules.h"
#include "platform/programs.h"
#include "platform/text.h"
#include "standins/quorelapi/include/quorel_api_interface.h"

namespace quorelcom {

namespace {

using platform::HWND;

// Indexed by the numeric value of Export, so the order here must be the order of the enumerators.
// A swapped pair would still compile and would call one function through the signature of another.
constexpr const char* kExportNames[] = {
    "QZA_Initial",
    "QZA_UnInitial",
    "QZA_Login",
    "QZA_GetLastError",
    "QZA_GetErrorMessage",
    "QZA_GetAccountCount",
    "QZA_GetAccount",
    "QZA_GetAccountInfo",
    "QZA_GetCodeInfo",
    "QZA_GetCodeInfoByIndex",
    "QZA_GetCodeCount",
    "QZA_Request",
    "QZA_SetTRInfo",
    "QZA_GetRowCount",
    "QZA_ReleaseData",
    "QZA_RegistAuto",
    "QZA_UnregistAuto",
    "QZA_UnregistAutoWithKey",
    "QZA_UnregistAutoWithReqID",
    "QZA_UnregistAllAuto",
    "QZA_SetTimeout",
    "QZA_Reset",
    "QZA_SetConfig",
    "QZA_SetFieldString",
    "QZA_SetFieldLong",
    "QZA_SetFieldLong64",
    "QZA_SetFieldDouble",
    "QZA_SetFieldFloat",
    "QZA_SetFieldWord",
    "QZA_SetFieldByte",
    "QZA_SetTRFieldString",
    "QZA_SetTRFieldLong",
    "QZA_SetTRFieldLong64",
    "QZA_SetTRFieldDouble",
    "QZA_SetTRFieldFloat",
    "QZA_SetTRFieldWord",
    "QZA_SetTRFieldByte",
    "QZA_GetFieldString",
    "QZA_GetFieldLong",
    "QZA_GetFieldLong64",
    "QZA_GetFieldDouble",
    "QZA_GetFieldFloat",
    "QZA_GetFieldWord",
    "QZA_GetFieldByte",
    "QZA_GetFieldAttr",
    "QZA_GetTRFieldString",
    "QZA_GetTRFieldLong",
    "QZA_GetTRFieldLong64",
    "QZA_GetTRFieldDouble",
    "QZA_GetTRFieldFloat",
    "QZA_GetTRFieldWord",
    "QZA_GetTRFieldByte",
    "QZA_GetTRFieldAttr",
    "QZA_SetHWnd",
    "QZA_UnregistAutoWithWindow",
    "QZA_GetFormatHelper",
};
// Catches an added or dropped name, but not a wrong order.
static_assert(std::size(kExportNames) == static_cast<size_t>(CQuorelAPIDll::Export::Count));

// Buffer sizes in bytes of the text getters.
constexpr size_t kErrorMessageBytes = 4096;
// Sizes are in bytes while the buffers hold UTF-16 units, so 256 bytes give room for 128 units,
// terminator included.
constexpr size_t kAccountBytes = 256;
constexpr size_t kInfoBytes = 2048;
constexpr size_t kFieldStringBytes = 4096;
// Answer of the attribute getters when the call fails, which keeps a failure apart from an
// attribute of 0.
constexpr uint8_t kNoAttr = 255;
constexpr const char* kSyncProgram = "QZASync";

// A function-local static is built on first use, so the setter below also works when called from
// another file's static initialiser.
std::mutex& HostMutex() {
  static std::mutex mutex;
  return mutex;
}
std::string& KeepLoadedHost() {  // guarded by HostMutex()
  static std::string name = "excel.exe";
  return name;
}

// Libraries left loaded for the host: they stay mapped for the rest of the process.
std::vector<std::unique_ptr<platform::Module>>& KeptModules() {
  // Entries are only ever added here. Dropping one would destroy its Module while the host may
  // still rely on the mapped library.
  static std::vector<std::unique_ptr<platform::Module>> kept;
  return kept;
}

// Empty until SetSyncProgramStarter is called; ReStart then falls back to platform::StartProgram.
ProgramStarter& SyncStarter() {
  static ProgramStarter starter;
  return starter;
}

// The text of a zero-filled buffer, never read past its end.
std::u16string BufferText(const std::vector<char16_t>& buffer) {
  // If the library filled the buffer without a terminator, find returns end() and the whole buffer
  // becomes the text.
  const auto end = std::find(buffer.begin(), buffer.end(), u'\0');
  return std::u16string(buffer.begin(), end);
}

std::filesystem::path PathOf(const std::u16string& text) {
  return std::filesystem::path(platform::Utf16ToUtf8(text));
}

}  // namespace

// The name is compared with HostFileName(), which is lower-cased, so a name containing capitals
// would never match.
void SetKeepLoadedHostName(std::string lowerCaseName) {
  std::scoped_lock lock(HostMutex());
  KeepLoadedHost() = std::move(lowerCaseName);
}

std::string KeepLoadedHostName() {
  // The copy for the caller is made before the lock is released, so a concurrent setter cannot
  // change it midway.
  std::scoped_lock lock(HostMutex());
  return KeepLoadedHost();
}

size_t KeptLibraryCount() { return KeptModules().size(); }

// Process-wide, but a starter passed to ReStart directly takes precedence. Setting an empty one
// brings back platform::StartProgram.
void SetSyncProgramStarter(ProgramStarter starter) { SyncStarter() = std::move(starter); }

std::string HostFileName() {
  return platform::LowerCase(platform::ExecutablePath().filename().string());
}

const char* CQuorelAPIDll::ExportName(Export which) {
  return kExportNames[static_cast<size_t>(which)];
}

CQuorelAPIDll::CQuorelAPIDll(const ComTraits& traits) : traits_(traits) {}

// A binding that goes without uninitialising leaves its library loaded and initialised.
CQuorelAPIDll::~CQuorelAPIDll() {
  // After UnInitial or UnInitialKeepingLoaded has released the library, module_ is null and
  // nothing is added.
  if (module_) KeptModules().push_back(std::move(module_));
}

// An empty folder means the folder of the running program; the file name always comes from the
// traits.
std::filesystem::path CQuorelAPIDll::LibraryPath(const std::u16string& folder) const {
  const std::filesystem::path base = folder.empty() ? platform::ProgramFolder() : PathOf(folder);
  return base / traits_.apiLibraryFile;
}

bool CQuorelAPIDll::Load(const std::u16string& folder) {
  const std::filesystem::path file = LibraryPath(folder);
  // The limit counts UTF-16 units, not UTF-8 bytes: a Hangul syllable counts as one here although
  // it takes three bytes in UTF-8. A path of exactly kMaxLibraryPath units is already refused.
  if (platform::Utf8ToUtf16(file.string()).size() >= kMaxLibraryPath) return false;
  module_ = platform::Module::Load(file);
  return module_ != nullptr;
}

// Loads the library if needed, then calls its initialising export. When that export fails, the
// library stays loaded but not initialised, so a later call tries the export again without loading
// anew, even if it names another folder.
int32_t CQuorelAPIDll::Initial(const std::u16string& url, HWND window, const std::u16string& folder,
                               int32_t messageBase, int32_t flag) {
  // A repeated call on an initialised binding succeeds without touching anything: the window and
  // folder of the first call stay in force and the new arguments are ignored.
  if (module_ && initialised_) return kApiOk;
  // Stored before loading, so ReStart can find the folder and close the window even when the load
  // below fails.
  window_ = window;
  folder_ = folder;
  if (!module_ && !Load(folder)) return kApiNotLoadable;
  auto* initial = Bind<quorelapi::TQZA_Initial>(Export::Initial);
  if (!initial) return kApiExportMissing;
  const int32_t result = initial(url.c_str(), window, folder.c_str(), messageBase, flag);
  initialised_ = result == kApiOk;
  return result;
}

// Looks an export up on first use and remembers its address. A missing export is not remembered as
// missing, so each call asks the module again. The result is null without a module, because
// FreeModule clears the cache.
void* CQuorelAPIDll::Entry(Export which) {
  void*& entry = entries_[static_cast<size_t>(which)];
  if (!entry && module_) entry = module_->Symbol(ExportName(which));
  return entry;
}

// Common path of the calls that need no text buffer. Fn is the function type of the export and
// must fit the enumerator passed, since the lookup by name cannot check the signature. The text
// pointers in args come from strings of the caller, which outlive the call.
template <class Fn, class... Args>
int32_t CQuorelAPIDll::Call(Export which, Args... args) {
  if (!module_) return kApiNotLoaded;
  auto* fn = Bind<Fn>(which);
  if (!fn) return kApiExportMissing;
  return fn(args...);
}

// Ends the binding after the library's own uninitialising. With keepMapped the module moves to the
// process-wide list, which leaves module_ null and makes the reset below a no-op; otherwise the
// reset destroys the Module.
void CQuorelAPIDll::FreeModule(bool keepMapped) {
  if (keepMapped && module_) KeptModules().push_back(std::move(module_));
  module_.reset();
  initialised_ = false;
  // A freed library's addresses must never be called again; a new module binds afresh.
  entries_.fill(nullptr);
}

// Calls the export even if Initial failed after loading. If the export is missing, the library
// stays bound and nothing is freed.
int32_t CQuorelAPIDll::UnInitial() {
  if (!module_) return kApiNotLoaded;
  auto* uninitial = Bind<quorelapi::TQZA_UnInitial>(Export::UnInitial);
  if (!uninitial) return kApiExportMissing;
  // The answer is taken before FreeModule, because the function's code lies in the library that
  // may be unmapped there.
  const int32_t result = uninitial();
  // The library stays mapped only if the traits ask for it and the running program is the
  // registered host, by default excel.exe. Any other host drops it.
  FreeModule(traits_.keepsLibraryForHost && HostFileName() == KeepLoadedHostName());
  return result;
}

// Like UnInitial, but keeps the library mapped whatever the traits and the host. The export's
// answer is dropped: true means only that it was called.
bool CQuorelAPIDll::UnInitialKeepingLoaded() {
  if (!module_) return false;
  auto* uninitial = Bind<quorelapi::TQZA_UnInitial>(Export::UnInitial);
  if (!uninitial) return false;
  uninitial();
  FreeModule(true);
  return true;
}

// Shuts the library down, starts the sync program and asks the window to close. UnInitial leaves
// folder_ and window_ alone, which is why both can still be used after it.
void CQuorelAPIDll::ReStart(const ProgramStarter& starter) {
  UnInitial();
  const std::filesystem::path host = platform::ExecutablePath();
  if (!host.empty() && host.has_parent_path()) {
    const std::string hostName = platform::LowerCase(host.filename().string());
    // The sync program is looked for in the folder given to Initial, or beside the host if that
    // was empty. For a host /opt/app/trader and an empty folder it is /opt/app/QZASync, started
    // with "/exe=/opt/app/trader;".
    const std::filesystem::path program =
        (folder_.empty() ? host.parent_path() : PathOf(folder_)) / kSyncProgram;
    std::vector<std::string> args;
    // The keep-loaded host gets no argument, so the sync program is not told to restart it.
    if (hostName != KeepLoadedHostName()) {
      // The sync program restarts the host by its absolute path, wherever it is started from.
      args.push_back("/exe=" + host.string() + ";");
    }
    // A failing start is not reported; the window closes all the same.
    if (starter) {
      starter(program, args);
    } else if (SyncStarter()) {
      SyncStarter()(program, args);
    } else {
      platform::StartProgram(program, args);
    }
  }
  // Sent last, since closing the window may end the host before the sync program has been started.
  if (window_) platform::SendMessage(window_, platform::WM_CLOSE);
}

// Common path of the text getters that answer with a positive number on success. The zero-filled
// buffer is handed to call together with its size in bytes. On any answer of 0 or below the
// caller's text is emptied, so no old content survives a failure; text may be null if only the
// answer matters.
int32_t CQuorelAPIDll::TextCall(Export which, size_t bytes, std::u16string* text,
                                const std::function<int32_t(void*, char16_t*, int32_t)>& call) {
  std::vector<char16_t> buffer(bytes / sizeof(char16_t), u'\0');
  int32_t answer = kApiNotLoaded;
  if (module_) {
    void* fn = Entry(which);
    answer = fn ? call(fn, buffer.data(), static_cast<int32_t>(bytes)) : kApiExportMissing;
  }
  if (text) *text = answer > 0 ? BufferText(buffer) : std::u16string();
  return answer;
}

// Uses the window stored by Initial, as do Request and the RegistAuto and UnregistAuto calls.
int32_t CQuorelAPIDll::Login(const std::u16string& user, const std::u16string& password,
                             const std::u16string& certPassword) {
  return Call<quorelapi::TQZA_Login>(Export::Login, window_, user.c_str(), password.c_str(),
                                     certPassword.c_str());
}

int32_t CQuorelAPIDll::GetLastError() {
  return Call<quorelapi::TQZA_GetLastError>(Export::GetLastError);
}

int32_t CQuorelAPIDll::GetErrorMessage(int32_t code, std::u16string* text) {
  return TextCall(Export::GetErrorMessage, kErrorMessageBytes, text,
                  [code](void* fn, char16_t* buffer, int32_t size) {
                    return reinterpret_cast<quorelapi::PQZA_GetErrorMessage>(fn)(code, buffer,
                                                                                 size);
                  });
}

int32_t CQuorelAPIDll::GetAccountCount() {
  return Call<quorelapi::TQZA_GetAccountCount>(Export::GetAccountCount);
}

int32_t CQuorelAPIDll::GetAccount(int32_t index, std::u16string* text) {
  return TextCall(Export::GetAccount, kAccountBytes, text,
                  [index](void* fn, char16_t* buffer, int32_t size) {
                    return reinterpret_cast<quorelapi::PQZA_GetAccount>(fn)(index, buffer, size);
                  });
}

int32_t CQuorelAPIDll::GetAccountInfo(int32_t infoType, const std::u16string& account,
                                      std::u16string* text) {
  // The lambda may capture by reference because TextCall runs it before returning and does not
  // store it.
  return TextCall(Export::GetAccountInfo, kInfoBytes, text,
                  [&](void* fn, char16_t* buffer, int32_t size) {
                    return reinterpret_cast<quorelapi::PQZA_GetAccountInfo>(fn)(
                        infoType, account.c_str(), buffer, size);
                  });
}

int32_t CQuorelAPIDll::GetCodeInfo(int32_t market, int32_t infoType, const std::u16string& code,
                                   std::u16string* text) {
  return TextCall(Export::GetCodeInfo, kInfoBytes, text,
                  [&](void* fn, char16_t* buffer, int32_t size) {
                    return reinterpret_cast<quorelapi::PQZA_GetCodeInfo>(fn)(
                        market, infoType, code.c_str(), buffer, size);
                  });
}

int32_t CQuorelAPIDll::GetCodeInfoByIndex(int32_t market, int32_t infoType, int32_t index,
                                          std::u16string* text) {
  return TextCall(Export::GetCodeInfoByIndex, kInfoBytes, text,
                  [&](void* fn, char16_t* buffer, int32_t size) {
                    return reinterpret_cast<quorelapi::PQZA_GetCodeInfoByIndex>(fn)(
                        market, infoType, index, buffer, size);
                  });
}

int32_t CQuorelAPIDll::GetCodeCount(int32_t market) {
  return Call<quorelapi::TQZA_GetCodeCount>(Export::GetCodeCount, market);
}

int32_t CQuorelAPIDll::Request(const std::u16string& dsoId, int32_t releaseData,
                               int32_t nextRequestId) {
  return Call<quorelapi::TQZA_Request>(Export::Request, window_, dsoId.c_str(), releaseData,
                                       nextRequestId);
}

int32_t CQuorelAPIDll::SetTRInfo(const std::u16string& trId, const std::u16string& block) {
  return Call<quorelapi::TQZA_SetTRInfo>(Export::SetTRInfo, trId.c_str(), block.c_str());
}

int32_t CQuorelAPIDll::GetRowCount(const std::u16string& trId, const std::u16string& block) {
  return Call<quorelapi::TQZA_GetRowCount>(Export::GetRowCount, trId.c_str(), block.c_str());
}

// Does not pass on an outcome of the export: 1 means that it was called, and the two error codes
// that it could not be.
int32_t CQuorelAPIDll::ReleaseData(int32_t requestId) {
  if (!module_) return kApiNotLoaded;
  auto* release = Bind<quorelapi::TQZA_ReleaseData>(Export::ReleaseData);
  if (!release) return kApiExportMissing;
  release(requestId);
  return 1;
}

int32_t CQuorelAPIDll::RegistAuto(const std::u16string& autoId) {
  return Call<quorelapi::TQZA_RegistAuto>(Export::RegistAuto, window_, autoId.c_str());
}

int32_t CQuorelAPIDll::UnregistAuto(const std::u16string& autoId) {
  return Call<quorelapi::TQZA_UnregistAuto>(Export::UnregistAuto, window_, autoId.c_str());
}

int32_t CQuorelAPIDll::UnregistAutoWithKey(const std::u16string& autoId,
                                           const std::u16string& keys) {
  return Call<quorelapi::TQZA_UnregistAutoWithKey>(Export::UnregistAutoWithKey, window_,
                                                   autoId.c_str(), keys.c_str());
}

int32_t CQuorelAPIDll::UnregistAutoWithReqID(int32_t requestId) {
  return Call<quorelapi::TQZA_UnregistAutoWithReqID>(Export::UnregistAutoWithReqID, requestId);
}

int32_t CQuorelAPIDll::UnregistAllAuto() {
  return Call<quorelapi::TQZA_UnregistAllAuto>(Export::UnregistAllAuto);
}

int32_t CQuorelAPIDll::SetTimeout(int32_t interval) {
  return Call<quorelapi::TQZA_SetTimeout>(Export::SetTimeout, interval);
}

int32_t CQuorelAPIDll::Reset(const std::u16string& trId) {
  return Call<quorelapi::TQZA_Reset>(Export::Reset, trId.c_str());
}

// The code from Call is dropped, so a call without a loaded library goes unnoticed by the caller.
void CQuorelAPIDll::SetConfig(int32_t key, int32_t value) {
  Call<quorelapi::TQZA_SetConfig>(Export::SetConfig, key, value);
}

// Tells only the library about the window. window_ keeps the value from Initial, so Login, Request
// and ReStart go on using that one.
void CQuorelAPIDll::SetHWnd(HWND window) { Call<quorelapi::TQZA_SetHWnd>(Export::SetHWnd, window); }

// Takes the window from the caller, unlike the other unregistering calls, which pass window_ or
// none.
int32_t CQuorelAPIDll::UnregistAutoWithWindow(HWND window) {
  return Call<quorelapi::TQZA_UnregistAutoWithWindow>(Export::UnregistAutoWithWindow, window);
}

void* CQuorelAPIDll::GetFormatHelper() {
  if (!module_) return nullptr;
  auto* fn = Bind<quorelapi::TQZA_GetFormatHelper>(Export::GetFormatHelper);
  return fn ? fn() : nullptr;
}

// ---- typed setters ----------------------------------------------------------------------------

int32_t CQuorelAPIDll::SetFieldString(const std::u16string& field, const std::u16string& value,
                                      int32_t occurs) {
  return Call<quorelapi::TQZA_SetFieldString>(Export::SetFieldString, field.c_str(), value.c_str(),
                                              occurs);
}

int32_t CQuorelAPIDll::SetTRFieldString(const std::u16string& trId, const std::u16string& block,
                                        const std::u16string& field, const std::u16string& value,
                                        int32_t occurs) {
  return Call<quorelapi::TQZA_SetTRFieldString>(
      Export::SetTRFieldString, trId.c_str(), block.c_str(), field.c_str(), value.c_str(), occurs);
}

// Each use defines two methods, one by field name alone and one that also names the TR and the
// block. Name is pasted into the method, the function type and the enumerator: Long gives
// SetFieldLong, TQZA_SetFieldLong and Export::SetFieldLong. A new type therefore needs entries in
// Export and kExportNames too.
#define QUORELCOM_TYPED_SETTERS(Name, Type)                                                        \
  int32_t CQuorelAPIDll::SetField##Name(const std::u16string& field, Type value, int32_t occurs) { \
    return Call<quorelapi::TQZA_SetField##Name>(Export::SetField##Name, field.c_str(), value,      \
                                                occurs);                                           \
  }                                                                                                \
  int32_t CQuorelAPIDll::SetTRField##Name(const std::u16string& trId, const std::u16string& block, \
                                          const std::u16string& field, Type value,                 \
                                          int32_t occurs) {                                        \
    return Call<quorelapi::TQZA_SetTRField##Name>(Export::SetTRField##Name, trId.c_str(),          \
                                                  block.c_str(), field.c_str(), value, occurs);    \
  }
// Type must be the value type that the matching library signature expects; a different arithmetic
// type would be converted silently in the call.
QUORELCOM_TYPED_SETTERS(Long, int32_t)
QUORELCOM_TYPED_SETTERS(Long64, int64_t)
QUORELCOM_TYPED_SETTERS(Double, double)
QUORELCOM_TYPED_SETTERS(Float, float)
QUORELCOM_TYPED_SETTERS(Word, uint16_t)
QUORELCOM_TYPED_SETTERS(Byte, uint8_t)
#undef QUORELCOM_TYPED_SETTERS

// ---- getters ----------------------------------------------------------------------------------

std::u16string CQuorelAPIDll::GetFieldString(const std::u16string& field, int32_t occurs) {
  return GetFieldString(field, occurs, kFieldStringBytes);
}

std::u16string CQuorelAPIDll::GetFieldString(const std::u16string& field, int32_t occurs,
                                             size_t bufferBytes) {
  // Rounds down to whole UTF-16 units but keeps at least one, so data() always points at a valid
  // unit. A request for 5 bytes gives 2 units and reports 4 bytes to the library; 0 or 1 gives a
  // single unit.
  std::vector<char16_t> buffer(std::max<size_t>(bufferBytes / sizeof(char16_t), 1), u'\0');
  const int32_t answer = Call<quorelapi::TQZA_GetFieldString>(
      Export::GetFieldString, field.c_str(), buffer.data(),
      static_cast<int32_t>(buffer.size() * sizeof(char16_t)), occurs);
  // Success here is exactly kApiOk, not a positive number as in TextCall. An empty result may be a
  // failure or an empty field.
  return answer == kApiOk ? BufferText(buffer) : std::u16string();
}

std::u16string CQuorelAPIDll::GetTRFieldString(const std::u16string& trId,
                                               const std::u16string& block,
                                               const std::u16string& field, int32_t occurs) {
  std::vector<char16_t> buffer(kFieldStringBytes / sizeof(char16_t), u'\0');
  const int32_t answer = Call<quorelapi::TQZA_GetTRFieldString>(
      Export::GetTRFieldString, trId.c_str(), block.c_str(), field.c_str(), buffer.data(),
      static_cast<int32_t>(kFieldStringBytes), occurs);
  return answer == kApiOk ? BufferText(buffer) : std::u16string();
}

// Each use defines the field getter and its TR counterpart. The library writes into a local value,
// which is discarded unless the answer is kApiOk, so a partly written result never reaches the
// caller. Default is returned instead, also when the library is not loaded.
#define QUORELCOM_TYPED_GETTERS(Name, Type, Default)                                            \
  Type CQuorelAPIDll::GetField##Name(const std::u16string& field, int32_t occurs) {             \
    Type value{};                                                                               \
    const int32_t answer = Call<quorelapi::TQZA_GetField##Name>(Export::GetField##Name,         \
                                                                field.c_str(), &value, occurs); \
    return answer == kApiOk ? value : Type(Default);                                            \
  }                                                                                             \
  Type CQuorelAPIDll::GetTRField##Name(const std::u16string& trId, const std::u16string& block, \
                                       const std::u16string& field, int32_t occurs) {           \
    Type value{};                                                                               \
    const int32_t answer = Call<quorelapi::TQZA_GetTRField##Name>(                              \
        Export::GetTRField##Name, trId.c_str(), block.c_str(), field.c_str(), &value, occurs);  \
    return answer == kApiOk ? value : Type(Default);                                            \
  }
// The numeric getters answer 0 on failure, which is also a possible field value; only Attr has a
// default of its own, 255.
QUORELCOM_TYPED_GETTERS(Long, int32_t, 0)
QUORELCOM_TYPED_GETTERS(Long64, int64_t, 0)
QUORELCOM_TYPED_GETTERS(Double, double, 0)
QUORELCOM_TYPED_GETTERS(Float, float, 0)
QUORELCOM_TYPED_GETTERS(Word, uint16_t, 0)
QUORELCOM_TYPED_GETTERS(Byte, uint8_t, 0)
QUORELCOM_TYPED_GETTERS(Attr, uint8_t, kNoAttr)
#undef QUORELCOM_TYPED_GETTERS

}  // namespace quorelcom
