#pragma once
// The control interface of a stand-in broker API library, loaded by the same path the binding
// loads it from (so both see one simulated broker), and the notices that reach a window.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/modules.h"

namespace com_testing {

class SimLibrary {
 public:
  explicit SimLibrary(const std::filesystem::path& path) : module_(platform::Module::Load(path)) {
    if (module_) Reset();
  }
  bool Loaded() const { return module_ != nullptr; }
  std::u16string Folder() const { return module_->Path().parent_path().u16string(); }

  int32_t Reset() { return Call<int32_t()>("QZASIM_Reset"); }
  int32_t CallCount(const char* name) {
    return Call<int32_t(const char*)>("QZASIM_CallCount", name);
  }
  int32_t PostNotice(int32_t offset, int64_t wParam, int64_t lParam) {
    return Call<int32_t(int32_t, int64_t, int64_t)>("QZASIM_PostNotice", offset, wParam, lParam);
  }
  int32_t LoadScenario(const char* json) {
    return Call<int32_t(const char*)>("QZASIM_LoadScenario", json);
  }
  int32_t ScriptLogin(const char* json) {
    return Call<int32_t(const char*)>("QZASIM_ScriptLogin", json);
  }
  int32_t SetIdTextForm(int32_t form) {
    return Call<int32_t(int32_t)>("QZASIM_SetIdTextForm", form);
  }
  // The simulated broker's state as JSON text.
  std::string State() {
    std::string buffer(1 << 16, '\0');
    const int32_t length = Call<int32_t(char*, int32_t)>("QZASIM_GetState", buffer.data(),
                                                         static_cast<int32_t>(buffer.size()));
    buffer.resize(length > 0 ? std::min<size_t>(length, buffer.size() - 1) : 0);
    return buffer;
  }
  int32_t PostSystemNotice(int32_t code) {
    return Call<int32_t(int32_t)>("QZASIM_PostSystemNotice", code);
  }
  int32_t SetReply(const char* dsoId, const char* blocksJson) {
    return Call<int32_t(const char*, const char*)>("QZASIM_SetReply", dsoId, blocksJson);
  }
  int32_t Script(const char* dsoId, const char* outcomeJson) {
    return Call<int32_t(const char*, const char*)>("QZASIM_Script", dsoId, outcomeJson);
  }
  int32_t PushAuto(const char* autoId, const char* key, const char* blocksJson) {
    return Call<int32_t(const char*, const char*, const char*)>("QZASIM_PushAuto", autoId, key,
                                                                blocksJson);
  }
  // The input blocks of the last request of the id as JSON text.
  std::string Inputs(const char* dsoId) {
    std::string buffer(1 << 16, '\0');
    const int32_t length = Call<int32_t(const char*, char*, int32_t)>(
        "QZASIM_GetInputs", dsoId, buffer.data(), static_cast<int32_t>(buffer.size()));
    buffer.resize(length > 0 ? std::min<size_t>(length, buffer.size() - 1) : 0);
    return buffer;
  }

 private:
  template <class Fn, class... Args>
  int32_t Call(const char* name, Args... args) {
    auto* fn = module_ ? module_->Bind<Fn>(name) : nullptr;
    return fn ? fn(args...) : -1;
  }

  std::unique_ptr<platform::Module> module_;
};

// The folder of a stand-in library.
inline std::u16string FolderOf(const char* path) {
  return std::filesystem::path(path).parent_path().u16string();
}

}  // namespace com_testing
