#pragma once
// CQuorelAPIDll: the binding of the broker API library. It loads the library by absolute path
// (never through a search path, never by changing the current directory), binds each export by
// name on first use and keeps it, and turns a missing library, export or module into the result
// codes 11, 12 and 13. It belongs to the thread that initialised it and takes no lock.
//
// Binary form of the library: extern "C" functions with the broker's export names, texts as
// zero-terminated UTF-16, window handles as the platform's HWND, text buffers sized in bytes.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "com/com_traits.h"
#include "platform/message_windows.h"

namespace platform {
class Module;
}

namespace quorelcom {

inline constexpr int32_t kApiOk = 1000;
inline constexpr int32_t kApiNotLoadable = 11;
inline constexpr int32_t kApiExportMissing = 12;
inline constexpr int32_t kApiNotLoaded = 13;

// The longest name of the library file, with its terminator, in UTF-16 characters.
inline constexpr size_t kMaxLibraryPath = 260;

// Where a notice block carries its DSO or AUTO id: from byte 12, in the width the library was
// initialised for: UTF-16 (at most 26 characters) or 8-bit text (at most 26 bytes).
inline constexpr size_t kNoticeIdOffset = 12;
inline constexpr size_t kNoticeIdMaxBytes = 26;
inline constexpr size_t kNoticeIdMaxChars = 26;

// Starts the sync program; the default is platform::StartProgram (no shell).
using ProgramStarter =
    std::function<bool(const std::filesystem::path& program, const std::vector<std::string>& args)>;

// The host program whose API library stays loaded on uninitialising (spreadsheet hosts free their
// add-ins late); compared with the lower-cased file name of the running program.
void SetKeepLoadedHostName(std::string lowerCaseName);
std::string KeepLoadedHostName();
// The lower-cased (ASCII) file name of the running program.
std::string HostFileName();
// How many API libraries were left loaded (for the host or by the keep-loaded configuration).
size_t KeptLibraryCount();
// The starter ReStart uses when it is given none; an empty one restores platform::StartProgram.
void SetSyncProgramStarter(ProgramStarter starter);

class CQuorelAPIDll {
 public:
  enum class Export : uint8_t {
    Initial,
    UnInitial,
    Login,
    GetLastError,
    GetErrorMessage,
    GetAccountCount,
    GetAccount,
    GetAccountInfo,
    GetCodeInfo,
    GetCodeInfoByIndex,
    GetCodeCount,
    Request,
    SetTRInfo,
    GetRowCount,
    ReleaseData,
    RegistAuto,
    UnregistAuto,
    UnregistAutoWithKey,
    UnregistAutoWithReqID,
    UnregistAllAuto,
    SetTimeout,
    Reset,
    SetConfig,
    SetFieldString,
    SetFieldLong,
    SetFieldLong64,
    SetFieldDouble,
    SetFieldFloat,
    SetFieldWord,
    SetFieldByte,
    SetTRFieldString,
    SetTRFieldLong,
    SetTRFieldLong64,
    SetTRFieldDouble,
    SetTRFieldFloat,
    SetTRFieldWord,
    SetTRFieldByte,
    GetFieldString,
    GetFieldLong,
    GetFieldLong64,
    GetFieldDouble,
    GetFieldFloat,
    GetFieldWord,
    GetFieldByte,
    GetFieldAttr,
    GetTRFieldString,
    GetTRFieldLong,
    GetTRFieldLong64,
    GetTRFieldDouble,
    GetTRFieldFloat,
    GetTRFieldWord,
    GetTRFieldByte,
    GetTRFieldAttr,
    SetHWnd,
    UnregistAutoWithWindow,
    GetFormatHelper,
    Count
  };
  static const char* ExportName(Export which);

  explicit CQuorelAPIDll(const ComTraits& traits);
  ~CQuorelAPIDll();
  CQuorelAPIDll(const CQuorelAPIDll&) = delete;
  CQuorelAPIDll& operator=(const CQuorelAPIDll&) = delete;

  // "<folder>/<library file>", an empty folder meaning the program folder. False when the name
  // is too long, the folder not absolute or the library not loadable.
  bool Load(const std::u16string& folder);
  // The library file Load takes for that folder.
  std::filesystem::path LibraryPath(const std::u16string& folder) const;
  // 1000 at once after a successful QZA_Initial; otherwise loads the library if need be (11) and
  // calls QZA_Initial (12 when missing).
  int32_t Initial(const std::u16string& url, platform::HWND window, const std::u16string& folder,
                  int32_t messageBase, int32_t flag);
  // QZA_UnInitial, then frees the library (unless the build keeps it for the host) and forgets
  // it in every case. 13 without a module, 12 without the export (the module stays).
  int32_t UnInitial();
  // Calls QZA_UnInitial when there is a module and the export, and forgets the module without
  // freeing it (the keep-loaded configuration). False when nothing was called.
  bool UnInitialKeepingLoaded();
  // UnInitial, then starts the sync program and closes the recorded window.
  void ReStart(const ProgramStarter& starter = {});

  bool IsLoaded() const { return module_ != nullptr; }
  platform::HWND Window() const { return window_; }
  // The window that later calls pass where an export takes one (after QZA_SetHWnd, or for the
  // caller whose answers are due).
  void SetWindow(platform::HWND window) { window_ = window; }
  const std::u16string& Folder() const { return folder_; }

  // Forwarding operations: 13 without a module, 12 without the export, else the library's answer.
  int32_t Login(const std::u16string& user, const std::u16string& password,
                const std::u16string& certPassword);
  int32_t GetLastError();
  // Text getters give the buffer's text, empty when the library answers 0 or less; the answer
  // itself is the result.
  int32_t GetErrorMessage(int32_t code, std::u16string* text);
  int32_t GetAccountCount();
  int32_t GetAccount(int32_t index, std::u16string* text);
  int32_t GetAccountInfo(int32_t infoType, const std::u16string& account, std::u16string* text);
  int32_t GetCodeInfo(int32_t market, int32_t infoType, const std::u16string& code,
                      std::u16string* text);
  int32_t GetCodeInfoByIndex(int32_t market, int32_t infoType, int32_t index, std::u16string* text);
  int32_t GetCodeCount(int32_t market);
  int32_t Request(const std::u16string& dsoId, int32_t releaseData, int32_t nextRequestId);
  int32_t SetTRInfo(const std::u16string& trId, const std::u16string& block);
  int32_t GetRowCount(const std::u16string& trId, const std::u16string& block);
  // 1 after the call, whatever the library answers.
  int32_t ReleaseData(int32_t requestId);
  int32_t RegistAuto(const std::u16string& autoId);
  int32_t UnregistAuto(const std::u16string& autoId);
  int32_t UnregistAutoWithKey(const std::u16string& autoId, const std::u16string& keys);
  int32_t UnregistAutoWithReqID(int32_t requestId);
  int32_t UnregistAllAuto();
  int32_t SetTimeout(int32_t interval);
  int32_t Reset(const std::u16string& trId);
  void SetConfig(int32_t key, int32_t value);
  void SetHWnd(platform::HWND window);
  int32_t UnregistAutoWithWindow(platform::HWND window);
  void* GetFormatHelper();

  int32_t SetFieldString(const std::u16string& field, const std::u16string& value, int32_t occurs);
  int32_t SetFieldLong(const std::u16string& field, int32_t value, int32_t occurs);
  int32_t SetFieldLong64(const std::u16string& field, int64_t value, int32_t occurs);
  int32_t SetFieldDouble(const std::u16string& field, double value, int32_t occurs);
  int32_t SetFieldFloat(const std::u16string& field, float value, int32_t occurs);
  int32_t SetFieldWord(const std::u16string& field, uint16_t value, int32_t occurs);
  int32_t SetFieldByte(const std::u16string& field, uint8_t value, int32_t occurs);
  int32_t SetTRFieldString(const std::u16string& trId, const std::u16string& block,
                           const std::u16string& field, const std::u16string& value,
                           int32_t occurs);
  int32_t SetTRFieldLong(const std::u16string& trId, const std::u16string& block,
                         const std::u16string& field, int32_t value, int32_t occurs);
  int32_t SetTRFieldLong64(const std::u16string& trId, const std::u16string& block,
                           const std::u16string& field, int64_t value, int32_t occurs);
  int32_t SetTRFieldDouble(const std::u16string& trId, const std::u16string& block,
                           const std::u16string& field, double value, int32_t occurs);
  int32_t SetTRFieldFloat(const std::u16string& trId, const std::u16string& block,
                          const std::u16string& field, float value, int32_t occurs);
  int32_t SetTRFieldWord(const std::u16string& trId, const std::u16string& block,
                         const std::u16string& field, uint16_t value, int32_t occurs);
  int32_t SetTRFieldByte(const std::u16string& trId, const std::u16string& block,
                         const std::u16string& field, uint8_t value, int32_t occurs);

  // Getters: the value when the library answers 1000, else empty text, 0, or 255 for Attr.
  std::u16string GetFieldString(const std::u16string& field, int32_t occurs);
  // The same into a buffer of that many bytes.
  std::u16string GetFieldString(const std::u16string& field, int32_t occurs, size_t bufferBytes);
  int32_t GetFieldLong(const std::u16string& field, int32_t occurs);
  int64_t GetFieldLong64(const std::u16string& field, int32_t occurs);
  double GetFieldDouble(const std::u16string& field, int32_t occurs);
  float GetFieldFloat(const std::u16string& field, int32_t occurs);
  uint16_t GetFieldWord(const std::u16string& field, int32_t occurs);
  uint8_t GetFieldByte(const std::u16string& field, int32_t occurs);
  uint8_t GetFieldAttr(const std::u16string& field, int32_t occurs);
  std::u16string GetTRFieldString(const std::u16string& trId, const std::u16string& block,
                                  const std::u16string& field, int32_t occurs);
  int32_t GetTRFieldLong(const std::u16string& trId, const std::u16string& block,
                         const std::u16string& field, int32_t occurs);
  int64_t GetTRFieldLong64(const std::u16string& trId, const std::u16string& block,
                           const std::u16string& field, int32_t occurs);
  double GetTRFieldDouble(const std::u16string& trId, const std::u16string& block,
                          const std::u16string& field, int32_t occurs);
  float GetTRFieldFloat(const std::u16string& trId, const std::u16string& block,
                        const std::u16string& field, int32_t occurs);
  uint16_t GetTRFieldWord(const std::u16string& trId, const std::u16string& block,
                          const std::u16string& field, int32_t occurs);
  uint8_t GetTRFieldByte(const std::u16string& trId, const std::u16string& block,
                         const std::u16string& field, int32_t occurs);
  uint8_t GetTRFieldAttr(const std::u16string& trId, const std::u16string& block,
                         const std::u16string& field, int32_t occurs);

 private:
  // The export, from the cache or looked up now; null (and not cached) when missing.
  void* Entry(Export which);
  template <class Fn>
  Fn* Bind(Export which) {
    return reinterpret_cast<Fn*>(Entry(which));
  }
  template <class Fn, class... Args>
  int32_t Call(Export which, Args... args);
  int32_t TextCall(Export which, size_t bytes, std::u16string* text,
                   const std::function<int32_t(void*, char16_t*, int32_t)>& call);
  void FreeModule(bool keepMapped);

  const ComTraits& traits_;
  std::array<void*, static_cast<size_t>(Export::Count)> entries_{};
  std::unique_ptr<platform::Module> module_;
  platform::HWND window_ = nullptr;
  std::u16string folder_;
  bool initialised_ = false;  // QZA_Initial answered 1000 on the module in hand
};

}  // namespace quorelcom
