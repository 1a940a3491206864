// The exports of the stand-in broker API library. Binary form: extern "C" functions with the
// broker's export names and argument order, texts as zero-terminated UTF-16 (`const char16_t*`),
// window handles as the platform's HWND, Booleans as int32_t, every size of an out buffer in
// bytes (the server name's buffer is 8-bit text). Results: 1000 success; QZA_Request and
// QZA_RegistAuto answer an id above 1000; a text getter answers 1000 when it wrote its buffer and
// 0 (or an error code) when it did not. Notices are posted, never sent inside a call.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/text.h"
#include "standins/quorelapi/include/quorel_api_interface.h"
#include "standins/quorelapi/quorel_sim.h"
#include "standins/quorelapi/sim_broker.h"

// Repeating extern "C" beside the header's declaration keeps the plain symbol name at the
// definition itself. Since C functions cannot be overloaded, a definition whose parameters differ
// from the header's is rejected by the compiler instead of becoming a second function.
#define QZA_EXPORT extern "C" QZA_API

using platform::HWND;
using quorel_sim::Field;
using quorel_sim::SimBroker;

namespace {

// The way into the simulated broker for each export. The call is counted before any argument is
// checked, so refused calls count too. The name passed in is the key that QZASIM_CallCount is
// asked with, so it must be spelled exactly like the export.
SimBroker& Sim(const char* exportName) {
  SimBroker& sim = SimBroker::Instance();
  sim.CountCall(exportName);
  return sim;
}

// A null pointer becomes an empty string, so the broker behind the exports never sees null and
// cannot tell it from "". The result is an owned UTF-8 copy, independent of the caller's buffer.
std::string Text(const char16_t* text) {
  return text ? platform::Utf16ToUtf8(std::u16string_view(text)) : std::string();
}

// Writes as much of `utf8` as fits into `size` bytes, zero-terminated; false without a buffer.
bool WriteWide(char16_t* buffer, int32_t size, std::string_view utf8) {
  // Below two bytes not even the terminator fits, so the buffer stays untouched. The check also
  // keeps the subtraction two lines down from wrapping round and rules out negative sizes before
  // the cast.
  if (!buffer || size < 2) return false;
  std::u16string text = platform::Utf8ToUtf16(utf8);
  // Bytes become characters, less one for the terminator: 20 bytes give 20 / 2 - 1 = 9 characters.
  // An odd byte is dropped, so 21 gives 9 as well, and 2 gives 0, which leaves room for an empty
  // text only.
  size_t capacity = static_cast<size_t>(size) / 2 - 1;
  // Longer text is cut, not refused. If the last unit that fits is the first half of a pair, it
  // goes too: with room for 9 and a pair at positions 8 and 9, only 8 units are kept.
  if (text.size() > capacity) {
    // Never leave half of a surrogate pair behind.
    if (capacity > 0 && text[capacity - 1] >= 0xD800 && text[capacity - 1] <= 0xDBFF) --capacity;
    text.resize(capacity);
  }
  // The size is in bytes while text.size() counts 16-bit units, hence the factor. The terminator
  // is written separately, at an index no greater than the capacity, so it stays inside the
  // buffer.
  std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
  buffer[text.size()] = u'\0';
  // A cut text also counts as written, so the export answers 1000 for it and the caller gets no
  // sign of the cut.
  return true;
}

// A text result: 1000 with the text written, the error code otherwise.
int32_t TextResult(int32_t code, const std::string& text, char16_t* buffer, int32_t size) {
  // A broker error is answered before the buffer is looked at, so it wins over a bad buffer. The
  // buffer then keeps its old contents, and callers have to check the code before reading it.
  if (code != QZASIM_OK) return code;
  // Uses Instance() and not Sim(), because the export has already counted this call and a second
  // count would falsify QZASIM_CallCount.
  if (!WriteWide(buffer, size, text)) return SimBroker::Instance().Refuse(QZASIM_ERR_INVALID_ARGUMENT);
  return QZASIM_OK;
}

// Numeric inputs are stored as decimal text, like string inputs. The false in the middle is what
// sets them apart: the string setters pass true there.
Field Number(long long value) { return Field{std::to_string(value), false, 0}; }
// Seventeen significant digits are enough for any finite double to be read back unchanged; 0.1 is
// stored as 0.10000000000000001. The longest such text is about 24 characters, well within the
// array.
Field Number(double value) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.17g", value);
  return Field{text, false, 0};
}

// Shared tail of the typed getters: T follows from the out pointer and the macro supplies the
// conversion. The macro has already refused a null out, so it is not tested here.
template <class T, class Convert>
int32_t GetTyped(int32_t code, const Field& field, T* out, Convert convert) {
  // On an error the caller's variable is left as it was, not set to zero.
  if (code != QZASIM_OK) return code;
  *out = static_cast<T>(convert(field));
  // The cast above narrows to the caller's type without a range check. A field of 70000 read as
  // Word arrives as 70000 - 65536 = 4464.
  return QZASIM_OK;
}

// Serves Long, Long64 and Word alike: the field is read at full 64-bit width and GetTyped narrows
// it afterwards.
int64_t AsInt(const Field& field) { return quorel_sim::FieldInt64(field); }
double AsDouble(const Field& field) { return quorel_sim::FieldDouble(field); }
uint8_t AsByte(const Field& field) { return quorel_sim::FieldByte(field); }
// Takes the attribute stored beside the text, so the Attr getter works whatever the text contains,
// numeric or not.
uint8_t AsAttr(const Field& field) { return field.attr; }

}  // namespace

QZA_EXPORT int32_t QZA_Initial(const char16_t* szURL, HWND hWnd, const char16_t* szPath,
                               int32_t nStartMsgID, int32_t bUnicode) {
  return Sim("QZA_Initial").Initial(Text(szURL), hWnd, Text(szPath), nStartMsgID, bUnicode);
}

QZA_EXPORT int32_t QZA_UnInitial() { return Sim("QZA_UnInitial").UnInitial(); }

QZA_EXPORT int32_t QZA_SetHWnd(HWND hWnd) { return Sim("QZA_SetHWnd").SetHWnd(hWnd); }

QZA_EXPORT int32_t QZA_SetConfig(int32_t nKey, int32_t nValue) {
  return Sim("QZA_SetConfig").SetConfig(nKey, nValue);
}

// Answers 1 or 0 and not 1000, so a caller that compares with the success code would take a live
// connection for a failure. QZA_Disconnect answers in the same way.
QZA_EXPORT int32_t QZA_IsConnect() { return Sim("QZA_IsConnect").IsConnect() ? 1 : 0; }

QZA_EXPORT int32_t QZA_Disconnect() { return Sim("QZA_Disconnect").Disconnect() ? 1 : 0; }

QZA_EXPORT int32_t QZA_Login(HWND hWnd, const char16_t* pszUserID, const char16_t* pszUserPW,
                             const char16_t* pszCertPW) {
  return Sim("QZA_Login").Login(hWnd, Text(pszUserID), Text(pszUserPW), Text(pszCertPW));
}

QZA_EXPORT int32_t QZA_Logout(HWND hWnd) { return Sim("QZA_Logout").Logout(hWnd); }

QZA_EXPORT int32_t QZA_Request(HWND hWnd, const char16_t* pszDSOID, int32_t bReleaseData,
                               int32_t nNextReqID) {
  return Sim("QZA_Request").Request(hWnd, Text(pszDSOID), bReleaseData, nNextReqID);
}

// The raw input block is not interpreted; the inputs set through the field setters count.
QZA_EXPORT int32_t QZA_RequestData(HWND hWnd, const char16_t* pszDSOID, const void* lpData,
                                   int32_t nDataSize, int32_t bRreleaseData, int32_t nNextReqID) {
  // Goes through the same broker method as QZA_Request but is counted under its own name, so a
  // test can tell which of the two was called.
  return Sim("QZA_RequestData").Request(hWnd, Text(pszDSOID), bRreleaseData, nNextReqID);
}

// ---- input setters ------------------------------------------------------------------------

QZA_EXPORT int32_t QZA_SetTRFieldString(const char16_t* pszDSOID, const char16_t* pszBlockName,
                                        const char16_t* pszFieldName, const char16_t* pszValue,
                                        int32_t nOccursIndex) {
  return Sim("QZA_SetTRFieldString")
      .SetTRField(Text(pszDSOID), Text(pszBlockName), Text(pszFieldName),
                  Field{Text(pszValue), true, 0}, nOccursIndex);
}

// One use defines both setters of a type. #Name builds the counted name by joining literals, so
// Long gives "QZA_SetTRFieldLong". Convert receives the name of a macro, which is expanded only in
// the body, where parentheses follow it.
#define QZA_SET_TR_FIELD(Name, Type, Convert)                                                 \
  QZA_EXPORT int32_t QZA_SetTRField##Name(const char16_t* pszDSOID,                          \
                                          const char16_t* pszBlockName,                      \
                                          const char16_t* pszFieldName, Type value,          \
                                          int32_t nOccursIndex) {                            \
    return Sim("QZA_SetTRField" #Name)                                                        \
        .SetTRField(Text(pszDSOID), Text(pszBlockName), Text(pszFieldName), Convert(value),  \
                    nOccursIndex);                                                            \
  }                                                                                           \
  QZA_EXPORT int32_t QZA_SetField##Name(const char16_t* pszFieldName, Type value,             \
                                        int32_t nOccursIndex) {                              \
    return Sim("QZA_SetField" #Name).SetField(Text(pszFieldName), Convert(value), nOccursIndex); \
  }

// The cast is needed to choose an overload: an int32_t converts equally well to long long and to
// double, so a bare Number(value) would be ambiguous. It also makes a byte a number, so 65 is
// stored as the text "65" and not as "A".
#define QZA_AS_INTEGER(value) Number(static_cast<long long>(value))
// A float is widened exactly, and its stored text shows the float's real value: 0.1f becomes
// 0.10000000149011612. Casting that back to float gives the same number again.
#define QZA_AS_FLOAT(value) Number(static_cast<double>(value))
// These lines have to match the header's setter list. A type declared there but missing here still
// compiles, yet the library then lacks the symbol and a lookup by name fails.
QZA_SET_TR_FIELD(Long, int32_t, QZA_AS_INTEGER)
QZA_SET_TR_FIELD(Long64, int64_t, QZA_AS_INTEGER)
QZA_SET_TR_FIELD(Double, double, QZA_AS_FLOAT)
QZA_SET_TR_FIELD(Float, float, QZA_AS_FLOAT)
QZA_SET_TR_FIELD(Word, uint16_t, QZA_AS_INTEGER)
QZA_SET_TR_FIELD(Byte, uint8_t, QZA_AS_INTEGER)

QZA_EXPORT int32_t QZA_SetTRInfo(const char16_t* pszDSOID, const char16_t* pszBlockName) {
  // QZA_SetField and QZA_GetField calls pass only a field name and an occurrence, so the DSO id
  // and block they work on have to come from what the simulated broker remembers between calls.
  return Sim("QZA_SetTRInfo").SetTRInfo(Text(pszDSOID), Text(pszBlockName));
}

QZA_EXPORT int32_t QZA_SetFieldString(const char16_t* pszFieldName, const char16_t* pszValue,
                                      int32_t nOccursIndex) {
  return Sim("QZA_SetFieldString")
      .SetField(Text(pszFieldName), Field{Text(pszValue), true, 0}, nOccursIndex);
}

QZA_EXPORT int32_t QZA_Reset(const char16_t* pszDSOID) {
  return Sim("QZA_Reset").ResetTr(Text(pszDSOID));
}

// ---- reply getters ------------------------------------------------------------------------

QZA_EXPORT int32_t QZA_GetRowCount(const char16_t* pszDSOID, const char16_t* pszBlockName) {
  return Sim("QZA_GetRowCount").GetRowCount(Text(pszDSOID), Text(pszBlockName));
}

QZA_EXPORT int32_t QZA_GetTRFieldString(const char16_t* pszDSOID, const char16_t* pszBlockName,
                                        const char16_t* pszFieldName, char16_t* pszValueBuf,
                                        int32_t nValueBufSize, int32_t nOccursIndex) {
  Field field;
  const int32_t code = Sim("QZA_GetTRFieldString")
                           .GetTRField(Text(pszDSOID), Text(pszBlockName), Text(pszFieldName),
                                       nOccursIndex, &field);
  // The broker fills the field only for this call, and the text is copied into the caller's buffer
  // before it goes out of scope. When the code is an error, TextResult does not look at the field.
  return TextResult(code, field.text, pszValueBuf, nValueBufSize);
}

QZA_EXPORT int32_t QZA_GetFieldString(const char16_t* pszFieldName, char16_t* pszValueBuf,
                                      int32_t nValueBufSize, int32_t nOccursIndex) {
  Field field;
  const int32_t code =
      Sim("QZA_GetFieldString").GetField(Text(pszFieldName), nOccursIndex, &field);
  return TextResult(code, field.text, pszValueBuf, nValueBufSize);
}

// Null is refused before the lookup, because GetTyped writes through the pointer unchecked. Each
// path through the body calls Sim once, so a refused call and a completed one both count as one.
#define QZA_GET_TR_FIELD(Name, Type, Convert)                                                  \
  QZA_EXPORT int32_t QZA_GetTRField##Name(const char16_t* pszDSOID,                           \
                                          const char16_t* pszBlockName,                       \
                                          const char16_t* pszFieldName, Type* value,          \
                                          int32_t nOccursIndex) {                             \
    if (!value) return Sim("QZA_GetTRField" #Name).Refuse(QZASIM_ERR_INVALID_ARGUMENT);         \
    Field field;                                                                               \
    const int32_t code =                                                                       \
        Sim("QZA_GetTRField" #Name)                                                            \
            .GetTRField(Text(pszDSOID), Text(pszBlockName), Text(pszFieldName), nOccursIndex, \
                        &field);                                                               \
    return GetTyped(code, field, value, Convert);                                             \
  }                                                                                            \
  QZA_EXPORT int32_t QZA_GetField##Name(const char16_t* pszFieldName, Type* value,             \
                                        int32_t nOccursIndex) {                               \
    if (!value) return Sim("QZA_GetField" #Name).Refuse(QZASIM_ERR_INVALID_ARGUMENT);           \
    Field field;                                                                               \
    const int32_t code =                                                                       \
        Sim("QZA_GetField" #Name).GetField(Text(pszFieldName), nOccursIndex, &field);         \
    return GetTyped(code, field, value, Convert);                                             \
  }

// The last argument picks which part of the field is read and how; the type beside it sets the
// final cast. Float, for example, is parsed as a double and then narrowed.
QZA_GET_TR_FIELD(Attr, uint8_t, AsAttr)
QZA_GET_TR_FIELD(Long, int32_t, AsInt)
QZA_GET_TR_FIELD(Long64, int64_t, AsInt)
QZA_GET_TR_FIELD(Double, double, AsDouble)
QZA_GET_TR_FIELD(Float, float, AsDouble)
QZA_GET_TR_FIELD(Word, uint16_t, AsInt)
QZA_GET_TR_FIELD(Byte, uint8_t, AsByte)

QZA_EXPORT int32_t QZA_GetRowCountByReqID(int32_t nReqID, const char16_t* pszBlockName) {
  return Sim("QZA_GetRowCountByReqID").GetRowCountByReqID(nReqID, Text(pszBlockName));
}

// The broker hands back plain text here and not a Field, so neither the attribute nor a typed
// value can be read by request id through these exports.
QZA_EXPORT int32_t QZA_GetFieldStringByReqID(int32_t nReqID, const char16_t* pszBlockName,
                                             const char16_t* pszFieldName, char16_t* pszValueBuf,
                                             int32_t nValueBufSize, int32_t nOccursIndex) {
  std::string text;
  const int32_t code =
      Sim("QZA_GetFieldStringByReqID")
          .GetFieldStringByReqID(nReqID, Text(pszBlockName), Text(pszFieldName), nOccursIndex,
                                 &text);
  return TextResult(code, text, pszValueBuf, nValueBufSize);
}

QZA_EXPORT int32_t QZA_ReleaseData(int32_t nRequestID) {
  return Sim("QZA_ReleaseData").ReleaseData(nRequestID);
}

// ---- real-time ----------------------------------------------------------------------------

QZA_EXPORT int32_t QZA_RegistAuto(HWND hWnd, const char16_t* pszAutoID) {
  return Sim("QZA_RegistAuto").RegistAuto(hWnd, Text(pszAutoID));
}

QZA_EXPORT int32_t QZA_UnregistAuto(HWND hWnd, const char16_t* pszAutoID) {
  return Sim("QZA_UnregistAuto").UnregistAuto(hWnd, Text(pszAutoID));
}

QZA_EXPORT int32_t QZA_UnregistAutoWithKey(HWND hWnd, const char16_t* pszAutoID,
                                           const char16_t* pszKeys) {
  return Sim("QZA_UnregistAutoWithKey").UnregistAutoWithKey(hWnd, Text(pszAutoID), Text(pszKeys));
}

QZA_EXPORT int32_t QZA_UnregistAutoWithReqID(int32_t nReqID) {
  return Sim("QZA_UnregistAutoWithReqID").UnregistAutoWithReqID(nReqID);
}

QZA_EXPORT int32_t QZA_UnregistAutoWithWindow(HWND hWnd) {
  return Sim("QZA_UnregistAutoWithWindow").UnregistAutoWithWindow(hWnd);
}

QZA_EXPORT int32_t QZA_UnregistAllAuto() { return Sim("QZA_UnregistAllAuto").UnregistAllAuto(); }

// ---- accounts, codes, errors --------------------------------------------------------------

QZA_EXPORT int32_t QZA_GetAccountCount() { return Sim("QZA_GetAccountCount").GetAccountCount(); }

QZA_EXPORT int32_t QZA_GetAccount(int32_t nIndex, char16_t* pszAcc, int32_t nAccSize) {
  std::string text;
  const int32_t code = Sim("QZA_GetAccount").GetAccount(nIndex, &text);
  return TextResult(code, text, pszAcc, nAccSize);
}

QZA_EXPORT int32_t QZA_GetAccountInfo(int32_t nInfoType, const char16_t* pszAccount,
                                      char16_t* pszAccountInfoBuf, int32_t nAccountInfoBufSize) {
  std::string text;
  const int32_t code = Sim("QZA_GetAccountInfo").GetAccountInfo(nInfoType, Text(pszAccount), &text);
  return TextResult(code, text, pszAccountInfoBuf, nAccountInfoBufSize);
}

QZA_EXPORT int32_t QZA_GetAccountInfo2(int32_t nInfoType, const char16_t* pszAccount,
                                       const char16_t* pszPwd, char16_t* pszAccountInfoBuf,
                                       int32_t nAccountInfoBufSize) {
  std::string text;
  const int32_t code =
      Sim("QZA_GetAccountInfo2").GetAccountInfo2(nInfoType, Text(pszAccount), Text(pszPwd), &text);
  return TextResult(code, text, pszAccountInfoBuf, nAccountInfoBufSize);
}

QZA_EXPORT int32_t QZA_GetServerName(char* pszServerNameBuf, int32_t nServerNameBufSize) {
  // The name is fetched and converted before the buffer is checked, so a call with a bad buffer is
  // still counted.
  const std::string name = platform::Utf8ToCp949(Sim("QZA_GetServerName").ServerName());
  // Answers the error code directly, without going through Refuse as TextResult does. A size of at
  // least 1 is also what keeps the subtraction below from wrapping to a huge length.
  if (!pszServerNameBuf || nServerNameBufSize < 1) return QZASIM_ERR_INVALID_ARGUMENT;
  // Counts bytes of the converted name, not characters: a 12-byte name in a 10-byte buffer gives
  // min(12, 9) = 9 bytes plus the terminator. The source is not read as a zero-terminated string,
  // so the zero is added by hand.
  const size_t length = std::min(name.size(), static_cast<size_t>(nServerNameBufSize) - 1);
  std::memcpy(pszServerNameBuf, name.data(), length);
  pszServerNameBuf[length] = '\0';
  return QZASIM_OK;
}

QZA_EXPORT int32_t QZA_GetLastError() { return Sim("QZA_GetLastError").GetLastError(); }

// A request id gives the text of that request's error notice; an error code its own text.
QZA_EXPORT int32_t QZA_GetErrorMessage(int32_t nErrorCode, char16_t* pszErrorMessageBuf,
                                       int32_t nErrorMessageBufSize) {
  std::string text;
  const int32_t code = Sim("QZA_GetErrorMessage").GetErrorMessage(nErrorCode, &text);
  // Unlike the other text getters, this one turns a failure into 0. It calls WriteWide itself for
  // the same reason: TextResult would pass the error code through and answer a bad buffer with
  // Refuse.
  if (code != QZASIM_OK) return 0;
  return WriteWide(pszErrorMessageBuf, nErrorMessageBufSize, text) ? QZASIM_OK : 0;
}

QZA_EXPORT int32_t QZA_GetCodeCount(int32_t nMerketType) {
  return Sim("QZA_GetCodeCount").GetCodeCount(nMerketType);
}

QZA_EXPORT int32_t QZA_GetCodeInfoByIndex(int32_t nMerketType, int32_t nInfoType, int32_t nIndex,
                                          char16_t* pszCodeInfoBuf, int32_t nCodeInfoBufSize) {
  std::string text;
  // Differs from QZA_GetCodeInfo only in how the entry is chosen, by position and not by code;
  // both end in TextResult, so cutting and error answers are the same.
  const int32_t code =
      Sim("QZA_GetCodeInfoByIndex").GetCodeInfoByIndex(nMerketType, nInfoType, nIndex, &text);
  return TextResult(code, text, pszCodeInfoBuf, nCodeInfoBufSize);
}

QZA_EXPORT int32_t QZA_GetCodeInfo(int32_t nMerketType, int32_t nInfoType, const char16_t* pszCode,
                                   char16_t* pszCodeInfoBuf, int32_t nCodeInfoBufSize) {
  std::string text;
  const int32_t code =
      Sim("QZA_GetCodeInfo").GetCodeInfo(nMerketType, nInfoType, Text(pszCode), &text);
  return TextResult(code, text, pszCodeInfoBuf, nCodeInfoBufSize);
}

#ifndef QUORELAPI_WITHOUT_SET_TIMEOUT
// With QUORELAPI_WITHOUT_SET_TIMEOUT defined, the symbol is absent from the library altogether,
// which lets a caller's handling of a library without this export be exercised. The header still
// declares it, so callers compile either way.
QZA_EXPORT int32_t QZA_SetTimeout(int32_t nInterval) {
  return Sim("QZA_SetTimeout").SetTimeout(nInterval);
}
#endif

// The broker's format helper object has no counterpart here.
QZA_EXPORT void* QZA_GetFormatHelper() {
  // Called only to count the export; the returned reference is not needed. The null answer is the
  // normal result here, so callers have to test it before use.
  Sim("QZA_GetFormatHelper");
  return nullptr;
}
