// The exports of an automation server library, compiled once per build (QUORELCOM_GLOBAL picks
// the global build's traits). Binary form: extern "C" functions with the standard in-process
// server names; a class id as its 16-byte structure, the command line of DllInstall as UTF-16.

#include <dlfcn.h>

#include "com/automation.h"
#include "com/quorel_api.h"
#include "com/registration.h"

// extern "C" keeps the names unmangled so that a loader finds them by plain name, and the
// visibility attribute exports them even where the build hides symbols by default.
#define QUORELCOM_EXPORT extern "C" __attribute__((visibility("default")))

using quorelcom::GUID;
using quorelcom::HRESULT;

namespace {

using quorelcom::ParseGuid;
using quorelcom::Registrar;
using quorelcom::ThisBuild;

constexpr const char* kServerProgram = "QuorelCOMServer";

// Looks up its own address, so dladdr names the library holding this code and not the host
// program. Any failure gives an empty path.
std::filesystem::path ThisModulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ThisModulePath), &info) == 0 || !info.dli_fname) return {};
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(info.dli_fname, error);
  return error ? std::filesystem::path() : path.lexically_normal();
}

// Built on the first call and then shared by the three registration exports. If construction
// throws, the static stays unbuilt and the next call tries again.
Registrar& ThisRegistrar() {
  static Registrar registrar(quorelcom::QuorelTypes(ThisBuild()), ThisModulePath(),
                             ThisModulePath().parent_path() / kServerProgram);
  return registrar;
}

// A null guid or a text that does not parse counts as no match.
bool GuidIs(const GUID* guid, const char* text) {
  GUID expected{};
  return guid && ParseGuid(text, &expected) && *guid == expected;
}

}  // namespace

QUORELCOM_EXPORT HRESULT DllCanUnloadNow() {
  return quorelcom::ObjectCount() == 0 && quorelcom::LockCount() == 0 ? quorelcom::S_OK
                                                                      : quorelcom::S_FALSE;
}

QUORELCOM_EXPORT HRESULT DllGetClassObject(const GUID* rclsid, const GUID* riid, void** ppv) {
  if (!ppv) return quorelcom::E_POINTER;
  *ppv = nullptr;
  // *ppv is already null here, so both refusals below leave the caller a null pointer. The class
  // is tested before the interface: a wrong class with a wrong interface answers
  // CLASS_E_CLASSNOTAVAILABLE.
  if (!GuidIs(rclsid, ThisBuild().classId)) return quorelcom::CLASS_E_CLASSNOTAVAILABLE;
  if (!GuidIs(riid, quorelcom::kIID_IClassFactory) && !GuidIs(riid, quorelcom::kIID_IUnknown))
    return quorelcom::E_NOINTERFACE;
  quorelcom::IQuorelClassFactory& factory = quorelcom::ClassFactory(ThisBuild());
  factory.AddRef();
  *ppv = &factory;
  return quorelcom::S_OK;
}

QUORELCOM_EXPORT HRESULT DllInstall(int32_t bInstall, const char16_t* pszCmdLine) {
  // No exception may cross the C boundary into the caller, so each one becomes E_FAIL.
  try {
    return ThisRegistrar().Install(bInstall != 0, pszCmdLine);
  } catch (...) {
    return quorelcom::E_FAIL;
  }
}

QUORELCOM_EXPORT HRESULT DllRegisterServer() {
  try {
    return ThisRegistrar().RegisterServer();
  } catch (...) {
    return quorelcom::E_FAIL;
  }
}

QUORELCOM_EXPORT HRESULT DllUnregisterServer() {
  try {
    return ThisRegistrar().UnregisterServer();
  } catch (...) {
    return quorelcom::E_FAIL;
  }
}
