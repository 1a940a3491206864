// QZACodeMng: the broker API's TR table with its request limits and server-target checks, the
// texts of the API result codes and code values, and the employee-account file. No window, no
// thread, no lock, and nothing is ever written or logged: callers use it from one thread at a
// time, and QZACM_Initial runs before the other exports are used.
//
// Binary form: the nine exports are extern "C" functions under their plain names, with the same
// argument order and meaning; nothing else of the library is visible. Linux has no stdcall, no
// export ordinals and no framework string to pass by value, so callers bind by name
// (platform::Module) and texts cross as follows:
// - A TR code goes in as a zero-terminated const char16_t*; null or empty is a code that no table
//   holds. The library keeps no caller pointer past the call.
// - A text result goes into the caller's buffer of nBufChars char16_t characters, terminator
//   included: as much as fits is written, zero-terminated, never half of a surrogate pair, and the
//   text's full length in characters is answered, so a caller with a short buffer can ask again.
//   A null buffer or a size of 0 or less writes nothing and answers the length; an empty text
//   answers 0.
// - Record results point into the library's storage and are never freed by the caller: a TR record
//   stays valid while the library is loaded (its counts change with every check), an employee
//   account until the library unloads. Record texts are zero-terminated and owned by the library.
// - No exception leaves an export.
#pragma once

#include <stdint.h>

#include "codemng/qza_code_mng_records.h"

#if defined(__GNUC__)
#define QZACM_EXPORT __attribute__((visibility("default")))
#else
#define QZACM_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Fills the lookup maps; the code values only when flag is 1. Answers 1 (0 only when memory ran
// out; the entries made so far stay). A second call changes no answer and keeps every count.
QZACM_EXPORT int32_t QZACM_Initial(int32_t flag);

// Appends the accounts of "emp_account.dat" in the host program's folder to the list.
QZACM_EXPORT void QZACM_InitEMPAccount(void);
QZACM_EXPORT int32_t QZACM_GetEMPAccountCount(void);
// The account at index, or null outside 0 .. count - 1.
QZACM_EXPORT const QZACMEMPAccountRecord* QZACM_GetEMPAccount(int32_t index);

// The text of an API result code; "알수없는 오류가 발생하였습니다." for a code without one.
QZACM_EXPORT int32_t QZACM_GetString(int32_t nCode, char16_t* pszBuf, int32_t nBufChars);
// The main table's record of the TR code, or null.
QZACM_EXPORT const QZACMTRRecord* QZACM_GetTRInfo(const char16_t* trCode);
// The values of a coded field with their meanings, or an empty text.
QZACM_EXPORT int32_t QZACM_GetCodeValue(int32_t nCode, char16_t* pszBuf, int32_t nBufChars);
// Whether the server of the given kind serves the TR and its limits allow one more request, which
// is then counted: 1000, -1 (unknown TR), 211/212/213 (short, minute, hour limit), 214 (overseas
// futures TR on a domestic server), 215 (main-table TR on a global server).
QZACM_EXPORT int32_t QZACM_GetTREnabledInTarget(const char16_t* trCode, int32_t serverKind);
// The same counting on the main table's record alone: 1000, -1, 211, 212 or 213.
QZACM_EXPORT int32_t QZACM_GetTREnabled(const char16_t* trCode);

#ifdef __cplusplus
}
#endif
