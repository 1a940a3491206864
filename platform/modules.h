#pragma once
// Shared libraries loaded by absolute path and their exports, in place of LoadLibrary and
// GetProcAddress. A bare name is never passed to the library search path, so no library can be
// planted in a folder the loader would search. A Module unloads its library when it goes.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Module {
 public:
  // Loads the library now (all symbols bound, none made global). Null, with the reason in `error`,
  // when the path is not absolute or the library cannot be loaded.
  static std::unique_ptr<Module> Load(const std::filesystem::path& absolutePath,
                                      std::string* error = nullptr);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // The export's address, or null when the library has no such export.
  void* Symbol(const char* name) const;
  // The export as a function: module->Bind<int(int, int)>("Add").
  template <class Fn>
  Fn* Bind(const char* name) const {
    return reinterpret_cast<Fn*>(Symbol(name));
  }

  const std::filesystem::path& Path() const { return path_; }

 private:
  Module(void* handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}

  void* handle_;
  std::filesystem::path path_;
};

// The file in the program folder that stands for a Windows DLL name: "QuorelAPI" and
// "QuorelAPI.dll" (any case of ".dll") give ProgramFolder()/"libQuorelAPI.so"; the name keeps its
// case. A name that is already "lib....so" is taken as is. Empty for a name with a separator.
std::filesystem::path ModulePath(std::string_view bareName);

}  // namespace platform
