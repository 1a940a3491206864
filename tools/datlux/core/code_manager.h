#pragma once
// The code and TR manager as the developer tool uses it: loaded once by absolute path from the
// program folder, its maps built at once (the tool is its only user in the process), and two
// exports bound by name. The module stays loaded for the life of the object. One thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "codemng/qza_code_mng.h"

namespace platform {
class Module;
}

namespace datlux {

inline constexpr const char* kCodeManagerFile = "libQZACodeMng.so";

class CodeManager {
 public:
  CodeManager();
  ~CodeManager();
  CodeManager(const CodeManager&) = delete;
  CodeManager& operator=(const CodeManager&) = delete;

  // Loads "<folder>/libQZACodeMng.so" and builds its maps. False when the library is missing;
  // a missing export leaves only that function unbound.
  bool Load(const std::filesystem::path& folder);
  bool IsLoaded() const { return module_ != nullptr; }
  bool HasGetTRInfo() const { return getTRInfo_ != nullptr; }
  bool HasGetCodeValue() const { return getCodeValue_ != nullptr; }

  // The TR table's record, or null (also when unbound).
  const QZACMTRRecord* GetTRInfo(const std::u16string& code) const;
  // The code values of a number, empty when unbound or unknown.
  std::u16string GetCodeValue(int32_t number) const;

 private:
  using GetTRInfoFn = const QZACMTRRecord*(const char16_t*);
  using GetCodeValueFn = int32_t(int32_t, char16_t*, int32_t);

  std::unique_ptr<platform::Module> module_;
  GetTRInfoFn* getTRInfo_ = nullptr;
  GetCodeValueFn* getCodeValue_ = nullptr;
};

}  // namespace datlux
