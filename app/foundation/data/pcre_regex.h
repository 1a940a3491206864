#pragma once
// A compiled PCRE2 pattern and the search for all of its matches. The character classes (\w, \d,
// case folding) are ASCII-only, as in the system's original expressions; kUtf makes the pattern
// and the subject UTF-8 so that ranges of Korean syllables work by code point. A compiled pattern
// is read-only and may be shared by threads.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TPcreRegex {
 public:
  enum Option : uint32_t {
    kCaseless = 1u << 0,
    kDotAll = 1u << 1,  // "." also matches line breaks
    kMultiline = 1u << 2,
    kUtf = 1u << 3,
  };

  // One group of a match: byte offset and length in the subject; Matched false for a group that
  // took no part in the match.
  struct TGroup {
    size_t Offset = 0;
    size_t Length = 0;
    bool Matched = false;
  };
  // Groups[0] is the whole match.
  struct TMatch {
    std::vector<TGroup> Groups;
  };

  TPcreRegex(std::string_view pattern, uint32_t options);
  ~TPcreRegex();
  TPcreRegex(const TPcreRegex&) = delete;
  TPcreRegex& operator=(const TPcreRegex&) = delete;

  // False when the pattern did not compile; such a regex finds nothing.
  bool IsValid() const { return code_ != nullptr; }

  // The non-overlapping matches from left to right. With kUtf, a subject that is not valid UTF-8
  // gives none.
  std::vector<TMatch> Matches(std::string_view subject) const;

 private:
  struct Code;
  std::unique_ptr<Code> code_;
};
