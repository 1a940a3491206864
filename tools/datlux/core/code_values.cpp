/*
 * Reads a numbered section of an INI file into a map and answers lookups from it, handing numbers
 * outside 1 .. COUNT to the caller's fallback. COUNT decides which numbers are held, the map only
 * what their texts are.
 */
#include "tools/datlux/core/code_values.h"

#include "platform/ini_file.h"
#include "platform/text.h"

namespace datlux {

namespace {

constexpr const char* kCodeValueSection = "CODE_VALUE";

// Keys are written "1", "2", ...: no sign, no leading zero.
bool KeyNumber(const std::string& key, int32_t& number) {
  // Ten digits are enough for 2147483647 and keep stoll from overflowing; 9999999999 passes here
  // and is refused by the range check below.
  if (key.empty() || key.size() > 10 || key[0] == '0') return false;
  for (char c : key) {
    if (c < '0' || c > '9') return false;
  }
  const long long value = std::stoll(key);
  if (value > INT32_MAX) return false;
  number = static_cast<int32_t>(value);
  return true;
}

std::u16string CutToChars(std::u16string text) {
  if (text.size() <= kMaxCodeValueChars) return text;
  size_t end = kMaxCodeValueChars;
  // Never half of a surrogate pair.
  if (text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) --end;
  text.resize(end);
  return text;
}

}  // namespace

void CodeValueTable::Load(const std::filesystem::path& file) {
  // Cleared before the early return, so a reload from a file without COUNT leaves nothing of the
  // earlier one.
  count_ = 0;
  values_.clear();
  const platform::IniFile ini(file);
  const std::string countText = ini.ReadString(kCodeValueSection, "COUNT", "");
  const int count = countText.empty() ? 0 : platform::ParseProfileInt(countText);
  if (count <= 0) return;
  count_ = count;
  for (const auto& [key, value] : ini.ReadSectionValues(kCodeValueSection)) {
    int32_t number = 0;
    // COUNT stands in the same section and fails KeyNumber, so it does not become an entry.
    if (!KeyNumber(key, number) || number > count_) continue;
    values_[number] = CutToChars(platform::Utf8ToUtf16(value));
  }
}

std::u16string CodeValueTable::Lookup(
    int32_t number, const std::function<std::u16string(int32_t)>& fallback) const {
  if (Holds(number)) {
    auto it = values_.find(number);
    return it == values_.end() ? std::u16string() : it->second;
  }
  return fallback ? fallback(number) : std::u16string();
}

}  // namespace datlux
