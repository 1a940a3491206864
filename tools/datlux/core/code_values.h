#pragma once
// "code_value.dat" beside the program: code-value texts by number that take precedence over the
// code manager's. Numbers 1 .. COUNT of its section are held (a missing key as an empty text);
// only the keys the file has are read, so a huge COUNT costs nothing. One thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace datlux {

inline constexpr size_t kMaxCodeValueChars = 2047;

class CodeValueTable {
 public:
  // Reads the file; a missing file, a missing COUNT or one of 0 or less holds nothing.
  void Load(const std::filesystem::path& file);

  // Whether the number is one of the file's 1 .. COUNT.
  bool Holds(int32_t number) const { return number >= 1 && number <= count_; }
  int32_t Count() const { return count_; }
  // The file's text of the number (empty for a missing key), or `fallback`'s when the file does
  // not hold it (empty without one).
  std::u16string Lookup(int32_t number,
                        const std::function<std::u16string(int32_t)>& fallback) const;

 private:
  int32_t count_ = 0;
  std::map<int32_t, std::u16string> values_;
};

}  // namespace datlux
