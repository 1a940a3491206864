/*
 * Compiles a pattern once with PCRE2 and then collects each match of a subject as byte offsets and
 * lengths. The constructor translates the class's own option bits and keeps the compiled code only
 * on success; Matches tests for it before searching. Match data is created per call, so concurrent
 * searches share just the compiled pattern.
 */
#include "app/foundation/data/pcre_regex.h"

// Must precede the include: it maps the generic pcre2 names to the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

struct TPcreRegex::Code {
  explicit Code(pcre2_code* compiled) : pattern(compiled) {}
  ~Code() { pcre2_code_free(pattern); }
  Code(const Code&) = delete;
  Code& operator=(const Code&) = delete;
  pcre2_code* pattern;
};

namespace {
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
}  // namespace

TPcreRegex::TPcreRegex(std::string_view pattern, uint32_t options) {
  uint32_t flags = 0;
  if (options & kCaseless) flags |= PCRE2_CASELESS;
  if (options & kDotAll) flags |= PCRE2_DOTALL;
  if (options & kMultiline) flags |= PCRE2_MULTILINE;
  if (options & kUtf) flags |= PCRE2_UTF;
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                       flags, &error, &errorOffset, nullptr);
  if (compiled) code_ = std::make_unique<Code>(compiled);
}

// Defined here because unique_ptr needs the complete Code type to delete it.
TPcreRegex::~TPcreRegex() = default;

std::vector<TPcreRegex::TMatch> TPcreRegex::Matches(std::string_view subject) const {
  std::vector<TMatch> matches;
  if (!code_) return matches;
  const std::unique_ptr<pcre2_match_data, MatchDataDeleter> matchData(
      pcre2_match_data_create_from_pattern(code_->pattern, nullptr));
  if (!matchData) return matches;
  pcre2_match_data* data = matchData.get();
  const auto* text = reinterpret_cast<PCRE2_SPTR>(subject.data());
  PCRE2_SIZE offset = 0;
  // Equality is allowed so that an empty match at the very end is found: "a*" on "ba" gives
  // matches at 0, 1 and 2.
  while (offset <= subject.size()) {
    const int rc = pcre2_match(code_->pattern, text, subject.size(), offset, 0, data, nullptr);
    if (rc <= 0) break;  // no further match, or an error such as invalid UTF-8
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
    TMatch match;
    // The result is the highest matched group number plus one, so Groups omits unmatched groups
    // after it.
    match.Groups.resize(static_cast<size_t>(rc));
    for (int i = 0; i < rc; ++i) {
      if (vector[2 * i] == PCRE2_UNSET) continue;
      match.Groups[i] = TGroup{vector[2 * i], vector[2 * i + 1] - vector[2 * i], true};
    }
    const PCRE2_SIZE end = vector[1];
    const bool empty = end == vector[0];
    matches.push_back(std::move(match));
    // An empty match moves on by one character, so the search always ends.
    offset = empty ? end + 1 : end;
    // Skips UTF-8 continuation bytes: after an empty match before a three-byte syllable at 0, the
    // offset goes from 1 to 3.
    while (empty && offset < subject.size() &&
           (static_cast<unsigned char>(subject[offset]) & 0xC0) == 0x80) {
      ++offset;
    }
  }
  return matches;
}
