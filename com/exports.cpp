// The exports of an automation server library, compiled once per build (QUORELCOM_GLOBAL picks
// the global build's traits). Binary form: extern "C" functions with the standard in-process
// server names; a class id as its 16-byte structure, the command line of DllInstall as UTF-16.

#include <dlfcn.h>

#include "com/automation.h"
#include "com/quorel_api.h"
#include "com/registration.h"

#define QUORELCOM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace quorelcom;  // NOLINT: this file only holds the exports

constexpr const char* kServerProgram = "QuorelCOMServer";

std::filesystem::path ThisModulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ThisModulePath), &info) == 0 || !info.dli_fname) return {};
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(info.dli_fname, error);
  return error ? std::filesystem::path() : path.lexically_normal();
}

Registrar& ThisRegistrar() {
  static Registrar registrar(QuorelTypes(ThisBuild()), ThisModulePath(),
                             ThisModulePath().parent_path() / kServerProgram);
  return registrar;
}

bool GuidIs(const GUID* guid, const char* text) {
  GUID expected{};
  return guid && ParseGuid(text, &expected) && *guid == expected;
}

}  // namespace

QUORELCOM_EXPORT HRESULT DllCanUnloadNow() {
  return ObjectCount() == 0 && LockCount() == 0 ? S_OK : S_FALSE;
}

QUORELCOM_EXPORT HRESULT DllGetClassObject(const GUID* rclsid, const GUID* riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!GuidIs(rclsid, ThisBuild().classId)) return CLASS_E_CLASSNOTAVAILABLE;
  if (!GuidIs(riid, kIID_IClassFactory) && !GuidIs(riid, kIID_IUnknown)) return E_NOINTERFACE;
  IQuorelClassFactory& factory = ClassFactory(ThisBuild());
  factory.AddRef();
  *ppv = &factory;
  return S_OK;
}

QUORELCOM_EXPORT HRESULT DllInstall(int32_t bInstall, const char16_t* pszCmdLine) {
  try {
    return ThisRegistrar().Install(bInstall != 0, pszCmdLine);
  } catch (...) {
    return E_FAIL;
  }
}

QUORELCOM_EXPORT HRESULT DllRegisterServer() {
  try {
    return ThisRegistrar().RegisterServer();
  } catch (...) {
    return E_FAIL;
  }
}

QUORELCOM_EXPORT HRESULT DllUnregisterServer() {
  try {
    return ThisRegistrar().UnregisterServer();
  } catch (...) {
    return E_FAIL;
  }
}
