#pragma once
// The program's only door to the broker's API library QuorelAPI: it loads the library on first
// use by absolute path from the API folder (never by a bare name, never changing the current
// folder), binds its exports by name, answers 13 when the library cannot be loaded and 12 when an
// export is missing, and restarts the program through the broker's sync program QZASync.
// User-interface thread only; nothing is locked.
//
// Binary form of the library on this platform: extern "C" functions with the broker's export
// names and argument order; texts zero-terminated UTF-16 (const char16_t*); windows
// platform::HWND; Booleans int32_t; out-buffer sizes in bytes, except the 8-bit server name.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/broker/quorel/engine/quorel_lib_types.h"
#include "platform/message_windows.h"
#include "platform/thread_check.h"
#include "standins/quorelapi/include/quorel_api_interface.h"

namespace platform {
class Module;
}

namespace OpenApi::Libs::Quorel::Dll::Api {

using platform::HWND;
using BOOL = int32_t;

inline constexpr int kQuorelApiOk = 1000;
inline constexpr int kQuorelApiMissingExport = 12;  // the library lacks the export
inline constexpr int kQuorelApiNotLoaded = 13;      // the library cannot be loaded
// The program's own close message after a restart was started (user message base + 2000).
inline constexpr platform::UINT WMU_MY_CLOSE = platform::WM_USER + 2000;

// The export types (TQZA_Initial, ...), named after the exports, as the library declares them.
using namespace ::quorelapi;

// One input field as a request writes it, recorded instead of sent while capturing.
struct TCapturedInput {
  std::string DSOId, Block, Field, Value;
  int Row = 0;
  bool operator==(const TCapturedInput&) const = default;
};

// Starts a program without a shell (platform::StartProgram unless a test injects another).
using TProgramStarter = std::function<bool(const std::filesystem::path& program,
                                           const std::vector<std::string>& args,
                                           std::string* error)>;

class TQuorelApi {
 public:
  static constexpr const char* kLibraryFile = "libQuorelAPI.so";
  static constexpr const char* kSyncProgramFile = "QZASync";

  TQuorelApi();
  ~TQuorelApi();
  TQuorelApi(const TQuorelApi&) = delete;
  TQuorelApi& operator=(const TQuorelApi&) = delete;

  // Loading.
  bool CheckLoadLib();
  // True only when this call loaded the library.
  bool LoadLib();
  void UnloadLib();

  // The API folder; empty means the program folder. A relative folder is taken inside the
  // program folder.
  const std::string& DllPath() const { return FDllPath; }
  void SetDllPath(std::string value) { FDllPath = std::move(value); }
  // The library file that a load opens.
  std::filesystem::path LibraryFile() const;
  HWND Hwnd() const { return FHwnd; }
  bool IsLibLoaded() const { return FIsLibLoaded; }
  bool IsRestartReserved() const { return FIsRestartReserved; }
  void SetProgramStarter(TProgramStarter starter) { FProgramStarter = std::move(starter); }
  // While a sink is set, the input setters record into it instead of reaching the library (the
  // request queue learns a request's inputs this way before it sends it).
  void SetInputCapture(std::vector<TCapturedInput>* sink);

  // First layer: one method per export, with the export's parameters and result; 13 without
  // the library, 12 without the export (false for the two Boolean ones).
  int QZA_Initial(const char16_t* szURL, HWND hWnd, const char16_t* szPath, int nStartMsgID,
                  int bUnicode);
  int QZA_UnInitial();
  int QZA_SetHWnd(HWND hWnd);
  int QZA_SetConfig(int nKey, int nValue);
  bool QZA_IsConnected();
  // Never bound, so it always answers false.
  bool QZA_Disconnect();
  int QZA_Login(HWND hWnd, const char16_t* pszUserID, const char16_t* pszUserPW,
                const char16_t* pszCertPW);
  int QZA_Logout(HWND hWnd);
  int QZA_Request(HWND hWnd, const char16_t* pszDSOID, BOOL bReleaseData, int nNextReqID);
  int QZA_SetTRFieldString(const char16_t* dso, const char16_t* block, const char16_t* field,
                           const char16_t* value, int row);
  int QZA_SetTRFieldLong(const char16_t* dso, const char16_t* block, const char16_t* field,
                         int32_t value, int row);
  int QZA_SetTRFieldLong64(const char16_t* dso, const char16_t* block, const char16_t* field,
                           int64_t value, int row);
  int QZA_SetTRFieldDouble(const char16_t* dso, const char16_t* block, const char16_t* field,
                           double value, int row);
  int QZA_SetTRFieldFloat(const char16_t* dso, const char16_t* block, const char16_t* field,
                          float value, int row);
  int QZA_SetTRFieldWord(const char16_t* dso, const char16_t* block, const char16_t* field,
                         uint16_t value, int row);
  int QZA_SetTRFieldByte(const char16_t* dso, const char16_t* block, const char16_t* field,
                         uint8_t value, int row);
  int QZA_SetTRInfo(const char16_t* dso, const char16_t* block);
  int QZA_SetFieldString(const char16_t* field, const char16_t* value, int row);
  int QZA_SetFieldLong(const char16_t* field, int32_t value, int row);
  int QZA_SetFieldLong64(const char16_t* field, int64_t value, int row);
  int QZA_SetFieldDouble(const char16_t* field, double value, int row);
  int QZA_SetFieldFloat(const char16_t* field, float value, int row);
  int QZA_SetFieldWord(const char16_t* field, uint16_t value, int row);
  int QZA_SetFieldByte(const char16_t* field, uint8_t value, int row);
  int QZA_GetRowCount(const char16_t* dso, const char16_t* block);
  int QZA_GetTRFieldAttr(const char16_t* dso, const char16_t* block, const char16_t* field,
                         uint8_t* value, int row);
  int QZA_GetTRFieldString(const char16_t* dso, const char16_t* block, const char16_t* field,
                           char16_t* buffer, int bufferSize, int row);
  int QZA_GetTRFieldLong(const char16_t* dso, const char16_t* block, const char16_t* field,
                         int32_t* value, int row);
  int QZA_GetTRFieldLong64(const char16_t* dso, const char16_t* block, const char16_t* field,
                           int64_t* value, int row);
  int QZA_GetTRFieldDouble(const char16_t* dso, const char16_t* block, const char16_t* field,
                           double* value, int row);
  int QZA_GetTRFieldFloat(const char16_t* dso, const char16_t* block, const char16_t* field,
                          float* value, int row);
  int QZA_GetTRFieldWord(const char16_t* dso, const char16_t* block, const char16_t* field,
                         uint16_t* value, int row);
  int QZA_GetTRFieldByte(const char16_t* dso, const char16_t* block, const char16_t* field,
                         uint8_t* value, int row);
  int QZA_GetFieldAttr(const char16_t* field, uint8_t* value, int row);
  int QZA_GetFieldString(const char16_t* field, char16_t* buffer, int bufferSize, int row);
  int QZA_GetFieldLong(const char16_t* field, int32_t* value, int row);
  int QZA_GetFieldLong64(const char16_t* field, int64_t* value, int row);
  int QZA_GetFieldDouble(const char16_t* field, double* value, int row);
  int QZA_GetFieldFloat(const char16_t* field, float* value, int row);
  int QZA_GetFieldWord(const char16_t* field, uint16_t* value, int row);
  int QZA_GetFieldByte(const char16_t* field, uint8_t* value, int row);
  int QZA_RegistAuto(HWND hWnd, const char16_t* autoId);
  int QZA_UnregistAuto(HWND hWnd, const char16_t* autoId);
  int QZA_UnregistAutoWithKey(HWND hWnd, const char16_t* autoId, const char16_t* keys);
  int QZA_UnregistAutoWithReqID(int reqId);
  int QZA_UnregistAutoWithWindow(HWND hWnd);
  int QZA_GetRowCountByReqID(int reqId, const char16_t* block);
  int QZA_GetFieldStringByReqID(int reqId, const char16_t* block, const char16_t* field,
                                char16_t* buffer, int bufferSize, int row);
  int QZA_ReleaseData(int requestId);
  int QZA_GetAccountCount();
  int QZA_GetAccount(int index, char16_t* buffer, int bufferSize);
  int QZA_GetAccountInfo(int infoType, const char16_t* account, char16_t* buffer, int bufferSize);
  int QZA_GetAccountInfo2(int infoType, const char16_t* account, const char16_t* password,
                          char16_t* buffer, int bufferSize);
  int QZA_GetServerName(char* buffer, int bufferSize);
  int QZA_GetLastError();
  int QZA_GetErrorMessage(int errorCode, char16_t* buffer, int bufferSize);
  int QZA_GetCodeCount(int marketType);
  int QZA_GetCodeInfoByIndex(int marketType, int infoType, int index, char16_t* buffer,
                             int bufferSize);
  int QZA_GetCodeInfo(int marketType, int infoType, const char16_t* code, char16_t* buffer,
                      int bufferSize);
  int QZA_SetTimeout(int interval);
  // The program's own: uninitialises the library, starts QZASync from the API folder with
  // "/exe=<this program>;" and sends WMU_MY_CLOSE to the window given to QZA_Initial.
  void QZA_ReStart();

  // Second layer, with the program's UTF-8 texts.
  int Initial(const std::string& szURL, HWND hWnd, const std::string& szPath, int nStartMsgID,
              int bUnicode);
  int UnInitial() { return QZA_UnInitial(); }
  int SetHWnd(HWND hWnd) { return QZA_SetHWnd(hWnd); }
  bool IsConnected() { return QZA_IsConnected(); }
  bool Disconnect() { return QZA_Disconnect(); }
  int SetConfig(int nKey, int nValue) { return QZA_SetConfig(nKey, nValue); }
  int Login(HWND hWnd, const std::string& pszUserID, const std::string& pszUserPW,
            const std::string& pszCertPW);
  int Logout(HWND hWnd) { return QZA_Logout(hWnd); }
  int Request(HWND hWnd, const std::string& pszDSOID, bool bReleaseData, int nNextReqID);
  int SetTRFieldString(const std::string& dso, const std::string& block, const std::string& field,
                       const std::string& value, int row = 0);
  int SetTRFieldLong(const std::string& dso, const std::string& block, const std::string& field,
                     int32_t value, int row = 0);
  int SetTRFieldLong64(const std::string& dso, const std::string& block, const std::string& field,
                       int64_t value, int row = 0);
  int SetTRFieldDouble(const std::string& dso, const std::string& block, const std::string& field,
                       double value, int row = 0);
  int SetTRFieldFloat(const std::string& dso, const std::string& block, const std::string& field,
                      float value, int row = 0);
  int SetTRFieldWord(const std::string& dso, const std::string& block, const std::string& field,
                     uint16_t value, int row = 0);
  int SetTRFieldByte(const std::string& dso, const std::string& block, const std::string& field,
                     uint8_t value, int row = 0);
  int SetTRInfo(const std::string& dso, const std::string& block);
  int SetFieldString(const std::string& field, const std::string& value, int row = 0);
  int SetFieldLong(const std::string& field, int32_t value, int row = 0);
  int SetFieldLong64(const std::string& field, int64_t value, int row = 0);
  int SetFieldDouble(const std::string& field, double value, int row = 0);
  int SetFieldFloat(const std::string& field, float value, int row = 0);
  int SetFieldWord(const std::string& field, uint16_t value, int row = 0);
  int SetFieldByte(const std::string& field, uint8_t value, int row = 0);
  int GetRowCount(const std::string& dso, const std::string& block);
  int RegistAuto(HWND hWnd, const std::string& autoId);
  int UnregistAuto(HWND hWnd, const std::string& autoId);
  int UnregistAutoWithKey(HWND hWnd, const std::string& autoId, const std::string& keys);
  int UnregistAutoWithReqID(int reqId) { return QZA_UnregistAutoWithReqID(reqId); }
  int UnregistAutoWithWindow(HWND hWnd) { return QZA_UnregistAutoWithWindow(hWnd); }
  int GetRowCountByReqID(int reqId, const std::string& block);
  int ReleaseData(int requestId) { return QZA_ReleaseData(requestId); }
  int GetAccountCount() { return QZA_GetAccountCount(); }
  int GetLastError() { return QZA_GetLastError(); }
  int GetCodeCount(int marketType) { return QZA_GetCodeCount(marketType); }
  int SetTimeout(int interval) { return QZA_SetTimeout(interval); }
  void Restart() { QZA_ReStart(); }

  // Value getters: the out value is zeroed first; the result is the export's.
  int GetTRFieldAttr(const std::string& dso, const std::string& block, const std::string& field,
                     uint8_t& value, int row = 0);
  int GetTRFieldLong(const std::string& dso, const std::string& block, const std::string& field,
                     int32_t& value, int row = 0);
  int GetTRFieldLong64(const std::string& dso, const std::string& block, const std::string& field,
                       int64_t& value, int row = 0);
  int GetTRFieldDouble(const std::string& dso, const std::string& block, const std::string& field,
                       double& value, int row = 0);
  int GetTRFieldFloat(const std::string& dso, const std::string& block, const std::string& field,
                      float& value, int row = 0);
  int GetTRFieldWord(const std::string& dso, const std::string& block, const std::string& field,
                     uint16_t& value, int row = 0);
  int GetTRFieldByte(const std::string& dso, const std::string& block, const std::string& field,
                     uint8_t& value, int row = 0);
  int GetFieldAttr(const std::string& field, uint8_t& value, int row = 0);
  int GetFieldLong(const std::string& field, int32_t& value, int row = 0);
  int GetFieldLong64(const std::string& field, int64_t& value, int row = 0);
  int GetFieldDouble(const std::string& field, double& value, int row = 0);
  int GetFieldFloat(const std::string& field, float& value, int row = 0);
  int GetFieldWord(const std::string& field, uint16_t& value, int row = 0);
  int GetFieldByte(const std::string& field, uint8_t& value, int row = 0);

  // Value functions: the value itself, 0 when the library or the export is missing.
  int32_t GetTRFieldLongEx(const std::string& dso, const std::string& block,
                           const std::string& field, int row = 0);
  int64_t GetTRFieldLong64Ex(const std::string& dso, const std::string& block,
                             const std::string& field, int row = 0);
  double GetTRFieldDoubleEx(const std::string& dso, const std::string& block,
                            const std::string& field, int row = 0);
  float GetTRFieldFloatEx(const std::string& dso, const std::string& block,
                          const std::string& field, int row = 0);
  uint16_t GetTRFieldWordEx(const std::string& dso, const std::string& block,
                            const std::string& field, int row = 0);
  uint8_t GetTRFieldByteEx(const std::string& dso, const std::string& block,
                           const std::string& field, int row = 0);

  // Text getters with a buffer of `size` characters. The out text is what the library wrote,
  // trimmed; empty when it wrote nothing. GetTRFieldString and GetFieldString answer -1 without
  // calling the library for a size of 0 or less.
  int GetTRFieldString(const std::string& dso, const std::string& block, const std::string& field,
                       std::string& out, int size, int row = 0);
  int GetFieldString(const std::string& field, std::string& out, int size, int row = 0);
  int GetFieldStringByReqID(int reqId, const std::string& block, const std::string& field,
                            std::string& out, int size, int row = 0);
  int GetAccount(int index, std::string& out, int size);
  int GetAccountInfo(int infoType, const std::string& account, std::string& out, int size);
  int GetAccountInfo2(int infoType, const std::string& account, const std::string& password,
                      std::string& out, int size);
  int GetErrorMessage(int errorCode, std::string& out, int size);
  int GetCodeInfoByIndex(int marketType, int infoType, int index, std::string& out, int size);
  int GetCodeInfo(int marketType, int infoType, const std::string& code, std::string& out,
                  int size);
  int GetServerName(std::string& out, int size);
  std::string GetTRFieldStringEx(const std::string& dso, const std::string& block,
                                 const std::string& field, int size, int row = 0);
  // The text of the last error, or of `errorCode` (2048 characters).
  std::string GetErrorMessage();
  std::string GetErrorMessage(int errorCode);
  // Market 0 by index (64 characters).
  std::string GetCodeInfo(int codeInfoCode, int index);
  // One item's information (1024 characters); empty unless the library answers 1000.
  std::string GetCodeInfo(int marketType, int infoType, const std::string& itemCode);

  // The broker's text conventions.
  static Lib::Types::TOrderType MyOrderType(const std::string& orderGubun);
  static std::string MyOrderGubunText(const std::string& orderGubun);
  static std::string MyStkNameToStocCode(const std::string& stkName);
  static std::string MyStkNameToStockName(const std::string& stkName);

  // One value in a raw packet buffer of `size` bytes under a type code (low byte): 0 UTF-16
  // text, 1 int32, 2 int64, 3 double, 4 float, 5 and 6 uint16, 7 uint8; other codes hold
  // nothing. Setters zero the buffer first; nothing copies beyond `size` or the value's form.
  static uint8_t GetPacketByte(const void* data, int size, int type);
  static uint16_t GetPacketWord(const void* data, int size, int type);
  static int32_t GetPacketLong(const void* data, int size, int type);
  static int64_t GetPacketLong64(const void* data, int size, int type);
  static double GetPacketDouble(const void* data, int size, int type);
  static float GetPacketFloat(const void* data, int size, int type);
  static std::string GetPacketString(const void* data, int size, int type);
  static std::string GetPacketDBLString(const void* data, int size, int type, int dotPos);
  static void SetPacketByte(void* data, int size, int type, uint8_t value);
  static void SetPacketWord(void* data, int size, int type, uint16_t value);
  static void SetPacketLong(void* data, int size, int type, int32_t value);
  static void SetPacketLong64(void* data, int size, int type, int64_t value);
  static void SetPacketDouble(void* data, int size, int type, double value);
  static void SetPacketFloat(void* data, int size, int type, float value);
  static void SetPacketString(void* data, int size, int type, const std::string& value);

 private:
  // Calls `text` getter into a zero-filled buffer of `size` characters, passing `bytes`.
  template <class Call>
  int ReadText(int size, int bytes, std::string& out, Call call);
  // True (with the input recorded) while capturing.
  bool Captured(const char16_t* dso, const char16_t* block, const char16_t* field,
                std::string value, int row);

  std::vector<TCapturedInput>* FInputCapture = nullptr;
  std::u16string FCaptureDso, FCaptureBlock;

  HWND FHwnd = nullptr;
  std::unique_ptr<platform::Module> FDllHandle;
  bool FIsLibLoaded = false;
  TQZA_Initial* FQZA_Initial = nullptr;
  TQZA_UnInitial* FQZA_UnInitial = nullptr;
  TQZA_SetHWnd* FQZA_SetHWnd = nullptr;
  TQZA_SetConfig* FQZA_SetConfig = nullptr;
  TQZA_IsConnect* FQZA_IsConnect = nullptr;
  TQZA_Disconnect* FQZA_Disconnect = nullptr;
  TQZA_Login* FQZA_Login = nullptr;
  TQZA_Logout* FQZA_Logout = nullptr;
  TQZA_Request* FQZA_Request = nullptr;
  TQZA_RequestData* FQZA_RequestData = nullptr;
  TQZA_SetTRFieldString* FQZA_SetTRFieldString = nullptr;
  TQZA_SetTRFieldLong* FQZA_SetTRFieldLong = nullptr;
  TQZA_SetTRFieldLong64* FQZA_SetTRFieldLong64 = nullptr;
  TQZA_SetTRFieldDouble* FQZA_SetTRFieldDouble = nullptr;
  TQZA_SetTRFieldFloat* FQZA_SetTRFieldFloat = nullptr;
  TQZA_SetTRFieldWord* FQZA_SetTRFieldWord = nullptr;
  TQZA_SetTRFieldByte* FQZA_SetTRFieldByte = nullptr;
  TQZA_SetTRInfo* FQZA_SetTRInfo = nullptr;
  TQZA_SetFieldString* FQZA_SetFieldString = nullptr;
  TQZA_SetFieldLong* FQZA_SetFieldLong = nullptr;
  TQZA_SetFieldLong64* FQZA_SetFieldLong64 = nullptr;
  TQZA_SetFieldDouble* FQZA_SetFieldDouble = nullptr;
  TQZA_SetFieldFloat* FQZA_SetFieldFloat = nullptr;
  TQZA_SetFieldWord* FQZA_SetFieldWord = nullptr;
  TQZA_SetFieldByte* FQZA_SetFieldByte = nullptr;
  TQZA_GetRowCount* FQZA_GetRowCount = nullptr;
  TQZA_GetTRFieldAttr* FQZA_GetTRFieldAttr = nullptr;
  TQZA_GetTRFieldString* FQZA_GetTRFieldString = nullptr;
  TQZA_GetTRFieldLong* FQZA_GetTRFieldLong = nullptr;
  TQZA_GetTRFieldLong64* FQZA_GetTRFieldLong64 = nullptr;
  TQZA_GetTRFieldDouble* FQZA_GetTRFieldDouble = nullptr;
  TQZA_GetTRFieldFloat* FQZA_GetTRFieldFloat = nullptr;
  TQZA_GetTRFieldWord* FQZA_GetTRFieldWord = nullptr;
  TQZA_GetTRFieldByte* FQZA_GetTRFieldByte = nullptr;
  TQZA_GetFieldAttr* FQZA_GetFieldAttr = nullptr;
  TQZA_GetFieldString* FQZA_GetFieldString = nullptr;
  TQZA_GetFieldLong* FQZA_GetFieldLong = nullptr;
  TQZA_GetFieldLong64* FQZA_GetFieldLong64 = nullptr;
  TQZA_GetFieldDouble* FQZA_GetFieldDouble = nullptr;
  TQZA_GetFieldFloat* FQZA_GetFieldFloat = nullptr;
  TQZA_GetFieldWord* FQZA_GetFieldWord = nullptr;
  TQZA_GetFieldByte* FQZA_GetFieldByte = nullptr;
  TQZA_RegistAuto* FQZA_RegistAuto = nullptr;
  TQZA_UnregistAuto* FQZA_UnregistAuto = nullptr;
  TQZA_UnregistAutoWithKey* FQZA_UnregistAutoWithKey = nullptr;
  TQZA_UnregistAutoWithReqID* FQZA_UnregistAutoWithReqID = nullptr;
  TQZA_UnregistAutoWithWindow* FQZA_UnregistAutoWithWindow = nullptr;
  TQZA_GetRowCountByReqID* FQZA_GetRowCountByReqID = nullptr;
  TQZA_GetFieldStringByReqID* FQZA_GetFieldStringByReqID = nullptr;
  TQZA_ReleaseData* FQZA_ReleaseData = nullptr;
  TQZA_GetAccountCount* FQZA_GetAccountCount = nullptr;
  TQZA_GetAccount* FQZA_GetAccount = nullptr;
  TQZA_GetAccountInfo* FQZA_GetAccountInfo = nullptr;
  TQZA_GetAccountInfo2* FQZA_GetAccountInfo2 = nullptr;
  TQZA_GetServerName* FQZA_GetServerName = nullptr;
  TQZA_GetLastError* FQZA_GetLastError = nullptr;
  TQZA_GetErrorMessage* FQZA_GetErrorMessage = nullptr;
  TQZA_GetCodeCount* FQZA_GetCodeCount = nullptr;
  TQZA_GetCodeInfoByIndex* FQZA_GetCodeInfoByIndex = nullptr;
  TQZA_GetCodeInfo* FQZA_GetCodeInfo = nullptr;
  TQZA_SetTimeout* FQZA_SetTimeout = nullptr;
  std::string FDllPath;
  bool FIsRestartReserved = false;
  TProgramStarter FProgramStarter;
  [[no_unique_address]] platform::ThreadChecker FThreadChecker;  // the thread that made it
};

// The process-wide binding, created on first use.
TQuorelApi& QuorelApi();

}  // namespace OpenApi::Libs::Quorel::Dll::Api
