/*
 * Loads a library once into process-wide state and looks up a fixed list of exports, keeping a
 * single flag that turns true only when each lookup succeeded.
 */
#include "app/brokers/kiwoom/opcode_api.h"

#include <memory>

#include "platform/modules.h"

namespace OpenApi::Libs::KH::OPCODEAPIDLL {

namespace {

constexpr const char* kOpCodeExports[] = {"OpCodeAPI_GetExpCode1",       "OpCodeAPI_GetShCode",
                                          "OpCodeAPI_GetShCodeByName",   "OpCodeAPI_GetNameByCode",
                                          "OpCodeAPI_GetUpjongByCode",   "OpCodeAPI_GetFutShCode",
                                          "OpCodeAPI_GetOptionATMPrice", "OpCodeAPI_GetOptShCode"};

struct TOpCodeApi {
  std::unique_ptr<platform::Module> module;
  // Sized from the name list; entry i belongs to name i.
  void* entries[std::size(kOpCodeExports)] = {};
  bool loaded = false;
};

// Created on first use and shared by the three functions below, which change or read it without a
// lock.
TOpCodeApi& OpCodeApi() {
  static TOpCodeApi api;
  return api;
}

}  // namespace

bool LoadOpCodeApi(const std::filesystem::path& folder) {
  TOpCodeApi& api = OpCodeApi();
  if (api.loaded) return true;
  // After a failed binding the module is kept, so a later call skips loading and looks up the
  // names again from the first.
  if (!api.module) api.module = platform::Module::Load(folder / kOpCodeApiFile);
  if (!api.module) return false;
  for (size_t i = 0; i < std::size(kOpCodeExports); ++i) {
    api.entries[i] = api.module->Symbol(kOpCodeExports[i]);
    // The first missing one ends the binding; the library stays loaded.
    if (!api.entries[i]) return false;
  }
  // Set last, so a partial binding never counts as loaded.
  api.loaded = true;
  return true;
}

bool IsOpCodeApiLoaded() { return OpCodeApi().loaded; }

void ResetOpCodeApiForTesting() {
  TOpCodeApi& api = OpCodeApi();
  api.loaded = false;
  api.module.reset();
  for (void*& entry : api.entries) entry = nullptr;
}

}  // namespace OpenApi::Libs::KH::OPCODEAPIDLL
