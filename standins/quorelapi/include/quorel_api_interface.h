/*
 * Declares the C entry points of a broker library and derives from the declarations a function
 * type and a pointer type for binding at run time. A session starts with QZA_Initial, which takes
 * a window and a message base, and goes on to QZA_Login. The setters then fill input blocks,
 * QZA_Request or QZA_RequestData sends them, and the answer is announced to a window by a posted
 * notice, after which the getters read it. Inputs and replies are addressed by DSO id, block,
 * field and occurrence, by field name alone after QZA_SetTRInfo, or by request id. The header
 * itself holds no state; what one call leaves for the next lives inside the library.
 */
#pragma once
// The broker API library's interface (QuorelAPI) as every caller binds it and the stand-in
// defines it: the program's binding, the automation servers' binding and the stand-in include
// this one header, so that a changed export does not compile where it is not changed too.
//
// Binary form: extern "C" functions with the broker's export names and argument order, texts as
// zero-terminated UTF-16 (const char16_t*), window handles as the platform's HWND, Booleans as
// int32_t, every size of an out buffer in bytes (the server name's buffer is 8-bit text).
// Callers load the library by absolute path and bind these names; they never link against it.

#include <cstdint>

#include "platform/message_windows.h"

// Default visibility keeps the symbol in the library's dynamic table even when the rest is built
// with hidden visibility. A lookup by name finds nothing without it.
#define QZA_API __attribute__((visibility("default")))

extern "C" {

// Notices reach the window as nStartMsgID plus an offset: with a base of 1000, the system notice
// (offset 2) is message 1002 and the data notice (offset 6) is message 1006. bUnicode decides
// whether the id text in a notice block is UTF-16 or 8-bit, unless a test has forced one form.
QZA_API int32_t QZA_Initial(const char16_t* szURL, platform::HWND hWnd, const char16_t* szPath,
                            int32_t nStartMsgID, int32_t bUnicode);
QZA_API int32_t QZA_UnInitial();
QZA_API int32_t QZA_SetHWnd(platform::HWND hWnd);
QZA_API int32_t QZA_SetConfig(int32_t nKey, int32_t nValue);
QZA_API int32_t QZA_IsConnect();
QZA_API int32_t QZA_Disconnect();
QZA_API int32_t QZA_Login(platform::HWND hWnd, const char16_t* pszUserID,
                          const char16_t* pszUserPW, const char16_t* pszCertPW);
QZA_API int32_t QZA_Logout(platform::HWND hWnd);
QZA_API int32_t QZA_Request(platform::HWND hWnd, const char16_t* pszDSOID, int32_t bReleaseData,
                            int32_t nNextReqID);
QZA_API int32_t QZA_RequestData(platform::HWND hWnd, const char16_t* pszDSOID, const void* lpData,
                                int32_t nDataSize, int32_t bRreleaseData, int32_t nNextReqID);

// Input setters: by DSO id and block, or of the block chosen by QZA_SetTRInfo.
QZA_API int32_t QZA_SetTRFieldString(const char16_t* pszDSOID, const char16_t* pszBlockName,
                                     const char16_t* pszFieldName, const char16_t* pszValue,
                                     int32_t nOccursIndex);
// Each use declares two functions by pasting Name into the identifiers: QZA_DECLARE_SETTERS(Long,
// int32_t) gives QZA_SetTRFieldLong and QZA_SetFieldLong. The macro ends with its own semicolon,
// so the uses carry none.
#define QZA_DECLARE_SETTERS(Name, Type)                                                     \
  QZA_API int32_t QZA_SetTRField##Name(const char16_t* pszDSOID, const char16_t* pszBlockName, \
                                       const char16_t* pszFieldName, Type value,             \
                                       int32_t nOccursIndex);                                \
  QZA_API int32_t QZA_SetField##Name(const char16_t* pszFieldName, Type value,               \
                                     int32_t nOccursIndex);
QZA_DECLARE_SETTERS(Long, int32_t)
QZA_DECLARE_SETTERS(Long64, int64_t)
QZA_DECLARE_SETTERS(Double, double)
QZA_DECLARE_SETTERS(Float, float)
QZA_DECLARE_SETTERS(Word, uint16_t)
QZA_DECLARE_SETTERS(Byte, uint8_t)
#undef QZA_DECLARE_SETTERS
QZA_API int32_t QZA_SetTRInfo(const char16_t* pszDSOID, const char16_t* pszBlockName);
QZA_API int32_t QZA_SetFieldString(const char16_t* pszFieldName, const char16_t* pszValue,
                                   int32_t nOccursIndex);
QZA_API int32_t QZA_Reset(const char16_t* pszDSOID);

// Reply getters.
QZA_API int32_t QZA_GetRowCount(const char16_t* pszDSOID, const char16_t* pszBlockName);
// Being a byte count that includes the terminator, nValueBufSize is twice the element count: a
// char16_t[20] is passed as 40 and holds 19 characters. Passing the element count would cut the
// text to half its room.
QZA_API int32_t QZA_GetTRFieldString(const char16_t* pszDSOID, const char16_t* pszBlockName,
                                     const char16_t* pszFieldName, char16_t* pszValueBuf,
                                     int32_t nValueBufSize, int32_t nOccursIndex);
QZA_API int32_t QZA_GetFieldString(const char16_t* pszFieldName, char16_t* pszValueBuf,
                                   int32_t nValueBufSize, int32_t nOccursIndex);
// The value comes back through the pointer because the return value carries the result code. The
// string getters stand outside the macro, as they need a buffer size as well.
#define QZA_DECLARE_GETTERS(Name, Type)                                                     \
  QZA_API int32_t QZA_GetTRField##Name(const char16_t* pszDSOID, const char16_t* pszBlockName, \
                                       const char16_t* pszFieldName, Type* value,            \
                                       int32_t nOccursIndex);                                \
  QZA_API int32_t QZA_GetField##Name(const char16_t* pszFieldName, Type* value,              \
                                     int32_t nOccursIndex);
// Attr has a getter but no setter: it reads the attribute byte kept beside a reply field, not the
// field's text.
QZA_DECLARE_GETTERS(Attr, uint8_t)
QZA_DECLARE_GETTERS(Long, int32_t)
QZA_DECLARE_GETTERS(Long64, int64_t)
QZA_DECLARE_GETTERS(Double, double)
QZA_DECLARE_GETTERS(Float, float)
QZA_DECLARE_GETTERS(Word, uint16_t)
QZA_DECLARE_GETTERS(Byte, uint8_t)
#undef QZA_DECLARE_GETTERS
QZA_API int32_t QZA_GetRowCountByReqID(int32_t nReqID, const char16_t* pszBlockName);
// Addresses the reply by the id that the request call answered, so two requests of the same DSO id
// can be told apart, which the getters by DSO id have no parameter for.
QZA_API int32_t QZA_GetFieldStringByReqID(int32_t nReqID, const char16_t* pszBlockName,
                                          const char16_t* pszFieldName, char16_t* pszValueBuf,
                                          int32_t nValueBufSize, int32_t nOccursIndex);
QZA_API int32_t QZA_ReleaseData(int32_t nRequestID);

// Real-time registrations.
QZA_API int32_t QZA_RegistAuto(platform::HWND hWnd, const char16_t* pszAutoID);
QZA_API int32_t QZA_UnregistAuto(platform::HWND hWnd, const char16_t* pszAutoID);
// The calls around this one differ in how they pick registrations: by window and AUTO id, by those
// plus keys, by registration id, by window alone, or with no selection at all.
QZA_API int32_t QZA_UnregistAutoWithKey(platform::HWND hWnd, const char16_t* pszAutoID,
                                        const char16_t* pszKeys);
QZA_API int32_t QZA_UnregistAutoWithReqID(int32_t nReqID);
QZA_API int32_t QZA_UnregistAutoWithWindow(platform::HWND hWnd);
QZA_API int32_t QZA_UnregistAllAuto();

// Accounts, codes, errors.
QZA_API int32_t QZA_GetAccountCount();
QZA_API int32_t QZA_GetAccount(int32_t nIndex, char16_t* pszAcc, int32_t nAccSize);
QZA_API int32_t QZA_GetAccountInfo(int32_t nInfoType, const char16_t* pszAccount,
                                   char16_t* pszAccountInfoBuf, int32_t nAccountInfoBufSize);
QZA_API int32_t QZA_GetAccountInfo2(int32_t nInfoType, const char16_t* pszAccount,
                                    const char16_t* pszPwd, char16_t* pszAccountInfoBuf,
                                    int32_t nAccountInfoBufSize);
QZA_API int32_t QZA_GetServerName(char* pszServerNameBuf, int32_t nServerNameBufSize);
QZA_API int32_t QZA_GetLastError();
QZA_API int32_t QZA_GetErrorMessage(int32_t nErrorCode, char16_t* pszErrorMessageBuf,
                                    int32_t nErrorMessageBufSize);
QZA_API int32_t QZA_GetCodeCount(int32_t nMerketType);
QZA_API int32_t QZA_GetCodeInfoByIndex(int32_t nMerketType, int32_t nInfoType, int32_t nIndex,
                                       char16_t* pszCodeInfoBuf, int32_t nCodeInfoBufSize);
QZA_API int32_t QZA_GetCodeInfo(int32_t nMerketType, int32_t nInfoType, const char16_t* pszCode,
                                char16_t* pszCodeInfoBuf, int32_t nCodeInfoBufSize);
QZA_API int32_t QZA_SetTimeout(int32_t nInterval);
// The broker's format helper object (none in the stand-in).
QZA_API void* QZA_GetFormatHelper();

}  // extern "C"

// The types of the exports, named after them, for binding by name: TQZA_Login is the function
// type, PQZA_Login the pointer to bind.
namespace quorelapi {

// decltype does not evaluate its operand, so naming the function creates no link dependency on the
// library. The leading :: takes the global declaration above, and the types follow it: after a
// parameter is added to QZA_Login, a call through PQZA_Login with the old arguments no longer
// compiles.
#define QZA_EXPORT_TYPE(Name)       \
  using T##Name = decltype(::Name); \
  using P##Name = T##Name*;
// The list is kept by hand. A name without a declaration above fails to compile, but an export
// left out here simply has no T and P types to bind with.
QZA_EXPORT_TYPE(QZA_Initial)
QZA_EXPORT_TYPE(QZA_UnInitial)
QZA_EXPORT_TYPE(QZA_SetHWnd)
QZA_EXPORT_TYPE(QZA_SetConfig)
QZA_EXPORT_TYPE(QZA_IsConnect)
QZA_EXPORT_TYPE(QZA_Disconnect)
QZA_EXPORT_TYPE(QZA_Login)
QZA_EXPORT_TYPE(QZA_Logout)
QZA_EXPORT_TYPE(QZA_Request)
QZA_EXPORT_TYPE(QZA_RequestData)
QZA_EXPORT_TYPE(QZA_SetTRFieldString)
QZA_EXPORT_TYPE(QZA_SetTRFieldLong)
QZA_EXPORT_TYPE(QZA_SetTRFieldLong64)
QZA_EXPORT_TYPE(QZA_SetTRFieldDouble)
QZA_EXPORT_TYPE(QZA_SetTRFieldFloat)
QZA_EXPORT_TYPE(QZA_SetTRFieldWord)
QZA_EXPORT_TYPE(QZA_SetTRFieldByte)
QZA_EXPORT_TYPE(QZA_SetTRInfo)
QZA_EXPORT_TYPE(QZA_SetFieldString)
QZA_EXPORT_TYPE(QZA_SetFieldLong)
QZA_EXPORT_TYPE(QZA_SetFieldLong64)
QZA_EXPORT_TYPE(QZA_SetFieldDouble)
QZA_EXPORT_TYPE(QZA_SetFieldFloat)
QZA_EXPORT_TYPE(QZA_SetFieldWord)
QZA_EXPORT_TYPE(QZA_SetFieldByte)
QZA_EXPORT_TYPE(QZA_Reset)
QZA_EXPORT_TYPE(QZA_GetRowCount)
QZA_EXPORT_TYPE(QZA_GetTRFieldString)
QZA_EXPORT_TYPE(QZA_GetTRFieldAttr)
QZA_EXPORT_TYPE(QZA_GetTRFieldLong)
QZA_EXPORT_TYPE(QZA_GetTRFieldLong64)
QZA_EXPORT_TYPE(QZA_GetTRFieldDouble)
QZA_EXPORT_TYPE(QZA_GetTRFieldFloat)
QZA_EXPORT_TYPE(QZA_GetTRFieldWord)
QZA_EXPORT_TYPE(QZA_GetTRFieldByte)
QZA_EXPORT_TYPE(QZA_GetFieldString)
QZA_EXPORT_TYPE(QZA_GetFieldAttr)
QZA_EXPORT_TYPE(QZA_GetFieldLong)
QZA_EXPORT_TYPE(QZA_GetFieldLong64)
QZA_EXPORT_TYPE(QZA_GetFieldDouble)
QZA_EXPORT_TYPE(QZA_GetFieldFloat)
QZA_EXPORT_TYPE(QZA_GetFieldWord)
QZA_EXPORT_TYPE(QZA_GetFieldByte)
QZA_EXPORT_TYPE(QZA_GetRowCountByReqID)
QZA_EXPORT_TYPE(QZA_GetFieldStringByReqID)
QZA_EXPORT_TYPE(QZA_ReleaseData)
QZA_EXPORT_TYPE(QZA_RegistAuto)
QZA_EXPORT_TYPE(QZA_UnregistAuto)
QZA_EXPORT_TYPE(QZA_UnregistAutoWithKey)
QZA_EXPORT_TYPE(QZA_UnregistAutoWithReqID)
QZA_EXPORT_TYPE(QZA_UnregistAutoWithWindow)
QZA_EXPORT_TYPE(QZA_UnregistAllAuto)
QZA_EXPORT_TYPE(QZA_GetAccountCount)
QZA_EXPORT_TYPE(QZA_GetAccount)
QZA_EXPORT_TYPE(QZA_GetAccountInfo)
QZA_EXPORT_TYPE(QZA_GetAccountInfo2)
QZA_EXPORT_TYPE(QZA_GetServerName)
QZA_EXPORT_TYPE(QZA_GetLastError)
QZA_EXPORT_TYPE(QZA_GetErrorMessage)
QZA_EXPORT_TYPE(QZA_GetCodeCount)
QZA_EXPORT_TYPE(QZA_GetCodeInfoByIndex)
QZA_EXPORT_TYPE(QZA_GetCodeInfo)
QZA_EXPORT_TYPE(QZA_SetTimeout)
QZA_EXPORT_TYPE(QZA_GetFormatHelper)
#undef QZA_EXPORT_TYPE

}  // namespace quorelapi
