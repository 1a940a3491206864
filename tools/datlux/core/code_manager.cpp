/*
 * Loads a shared library and calls its exports through pointers bound by name. Load must come
 * first: until an export is bound, the lookup that uses it answers null or an empty text.
 */
#include "tools/datlux/core/code_manager.h"

#include <vector>

#include "platform/modules.h"

namespace datlux {

namespace {
// Code values of every number of the tables are built with the maps.
constexpr int32_t kBuildWithCodeValues = 1;
constexpr int32_t kFirstBufferChars = 2048;
}  // namespace

CodeManager::CodeManager() = default;
CodeManager::~CodeManager() = default;

bool CodeManager::Load(const std::filesystem::path& folder) {
  // A second call keeps the library already loaded, whatever folder it names.
  if (module_) return true;
  module_ = platform::Module::Load(folder / kCodeManagerFile);
  if (!module_) return false;
  // Runs before the lookups are bound, so none of them can reach the library through this object
  // ahead of its maps.
  if (auto* initial = module_->Bind<int32_t(int32_t)>("QZACM_Initial")) {
    initial(kBuildWithCodeValues);
  }
  getTRInfo_ = module_->Bind<GetTRInfoFn>("QZACM_GetTRInfo");
  getCodeValue_ = module_->Bind<GetCodeValueFn>("QZACM_GetCodeValue");
  return true;
}

const QZACMTRRecord* CodeManager::GetTRInfo(const std::u16string& code) const {
  return getTRInfo_ ? getTRInfo_(code.c_str()) : nullptr;
}

std::u16string CodeManager::GetCodeValue(int32_t number) const {
  if (!getCodeValue_) return {};
  std::vector<char16_t> buffer(kFirstBufferChars, u'\0');
  int32_t length = getCodeValue_(number, buffer.data(), static_cast<int32_t>(buffer.size()));
  if (length <= 0) return {};
  // A length that fills the buffer leaves no room for the terminator: 2047 passes, 2048 asks again
  // with 2049 characters.
  if (static_cast<size_t>(length) >= buffer.size()) {
    buffer.assign(static_cast<size_t>(length) + 1, u'\0');
    length = getCodeValue_(number, buffer.data(), static_cast<int32_t>(buffer.size()));
    if (length <= 0) return {};
  }
  // The second call may report more than the buffer holds, so the length is capped.
  return std::u16string(buffer.data(), std::min<size_t>(length, buffer.size() - 1));
}

}  // namespace datlux
