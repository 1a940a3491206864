/*
 * Exposes the code manager as plain C functions that forward to the application object of one
 * library-wide instance. The maps, request counts and accounts are therefore shared by all callers
 * in the process, and QZACM_Initial has to run before lookups find anything.
 */
#include "codemng/qza_code_mng.h"

#include "codemng/code_mng_app.h"

namespace {

// Built when the library loads, freed when it unloads; the core catches everything itself, so
// nothing is thrown through these exports.
codemng::Library g_codeMngLibrary;

// The TR records that App() works on sit in the same Library object, so both live equally long.
codemng::CQZACodeMngApp& App() { return g_codeMngLibrary.app; }

}  // namespace

extern "C" int32_t QZACM_Initial(int32_t flag) { return App().Initial(flag); }

extern "C" void QZACM_InitEMPAccount(void) { App().InitEMPAccount(); }

extern "C" int32_t QZACM_GetEMPAccountCount(void) { return App().GetEMPAccountCount(); }

extern "C" const QZACMEMPAccountRecord* QZACM_GetEMPAccount(int32_t index) {
  return App().GetEMPAccount(index);
}

extern "C" int32_t QZACM_GetString(int32_t nCode, char16_t* pszBuf, int32_t nBufChars) {
  // GetString answers a view; copying it into the caller's buffer keeps C++ types out of the C
  // interface.
  return codemng::CopyToBuffer(App().GetString(nCode), pszBuf, nBufChars);
}

extern "C" const QZACMTRRecord* QZACM_GetTRInfo(const char16_t* trCode) {
  return App().GetTRInfo(trCode);
}

extern "C" int32_t QZACM_GetCodeValue(int32_t nCode, char16_t* pszBuf, int32_t nBufChars) {
  return codemng::CopyToBuffer(App().GetCodeValue(nCode), pszBuf, nBufChars);
}

extern "C" int32_t QZACM_GetTREnabledInTarget(const char16_t* trCode, int32_t serverKind) {
  return App().GetTREnabledInTarget(trCode, serverKind);
}

extern "C" int32_t QZACM_GetTREnabled(const char16_t* trCode) {
  return App().GetTREnabled(trCode);
}
