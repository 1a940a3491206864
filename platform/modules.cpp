/*
 * Turns a bare library name into a path in the program folder, loads a library by absolute path
 * and looks up its exports. The handle from dlopen belongs to the Module, whose destructor closes
 * it.
 */
#include "platform/modules.h"

#include "platform/files.h"
#include "platform/text.h"

#include <dlfcn.h>

namespace platform {

std::unique_ptr<Module> Module::Load(const std::filesystem::path& absolutePath, std::string* error) {
  if (!absolutePath.is_absolute()) {
    if (error) *error = "not an absolute path: " + absolutePath.string();
    return nullptr;
  }
  void* handle = ::dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    if (error) {
      const char* reason = ::dlerror();
      *error = reason ? reason : "cannot load " + absolutePath.string();
    }
    return nullptr;
  }
  return std::unique_ptr<Module>(new Module(handle, absolutePath));
}

Module::~Module() { ::dlclose(handle_); }

void* Module::Symbol(const char* name) const {
  if (name == nullptr) return nullptr;
  return ::dlsym(handle_, name);
}

std::filesystem::path ModulePath(std::string_view bareName) {
  if (bareName.empty() || bareName.find_first_of("/\\") != std::string_view::npos) return {};
  // The size test wants at least one character between "lib" and ".so": "liba.so" passes, while
  // "lib.so" has just six and goes on to become "liblib.so.so".
  if (bareName.substr(0, 3) == "lib" && bareName.size() > 6 && EndsText(".so", bareName)) {
    return ProgramFolder() / std::string(bareName);
  }
  if (EndsText(".dll", bareName)) bareName.remove_suffix(4);
  if (bareName.empty()) return {};
  return ProgramFolder() / ("lib" + std::string(bareName) + ".so");
}

}  // namespace platform
