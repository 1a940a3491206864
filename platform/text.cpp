/*
 * Converts text between UTF-8, UTF-16 and CP949, and offers character positions, ASCII case
 * handling, splitting, replacing and number parsing. The UTF-8 functions rest on one check of the
 * sequence at a position; a byte that fails it counts as a character of its own, so loops always
 * move on through malformed text. CP949 and UTF-16 are converted into each other by way of UTF-8.
 * Number parsing comes in two kinds: lenient, which reads a leading number and clamps it, and
 * strict, which refuses leftovers. The only state kept between calls is each thread's pair of
 * iconv descriptors.
 */
#include "platform/text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <system_error>


namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at s[i] (Unicode table 3-7), 0 when there is none.
size_t ValidSequenceLength(std::string_view s, size_t i, char32_t* cp = nullptr) {
  // The first byte is read without a length check, so i must be below s.size().
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const size_t left = s.size() - i;
  const unsigned char c = b(0);
  if (c < 0x80) {
    if (cp) *cp = c;
    return 1;
  }
  size_t len = 0;
  // Allowed range of the second byte. Four lead bytes narrow it below; later bytes always use the
  // full 80 to BF.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 are left out because they could only spell values below 80, which take a single
  // byte.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    // A lower second byte would spell a value below U+0800, which belongs in two bytes.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    // The same rule for four bytes: anything lower would be below U+10000 and fit in three.
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // Must precede the reads of the later bytes; a sequence cut off by the end of the text counts as
  // invalid.
  if (left < len) return 0;
  if (b(1) < lo || b(1) > hi) return 0;
  for (size_t k = 2; k < len; ++k) {
    if (b(k) < 0x80 || b(k) > 0xBF) return 0;
  }
  if (cp) {
    // The shift leaves just the value bits of the lead byte, 0F for length 3. EA B0 80 gives A,
    // then 2B0, then AC00, which is "가".
    char32_t v = c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) v = (v << 6) | (b(k) & 0x3F);
    *cp = v;
  }
  return len;
}

// Bytes taken by the character at s[i]: a valid sequence, or one byte that stands alone.
size_t CharLength(std::string_view s, size_t i) {
  const size_t len = ValidSequenceLength(s, i);
  return len == 0 ? 1 : len;
}

// Code point at s[i] (U+FFFD for an invalid byte); advances i.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  char32_t cp = kReplacement;
  const size_t len = ValidSequenceLength(s, i, &cp);
  // Moves by at least one byte even on invalid input, so a caller's loop always ends.
  i += len == 0 ? 1 : len;
  return len == 0 ? kReplacement : cp;
}

// Expects a code point up to U+10FFFF that is not a surrogate, and does not check it; Utf16ToUtf8
// replaces lone surrogates before it calls.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Invalid bytes become U+FFFD, one each.
std::string SanitizeUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  for (size_t i = 0; i < s.size();) {
    const size_t len = ValidSequenceLength(s, i);
    if (len == 0) {
      out += kReplacementUtf8;
      ++i;
      continue;
    }
    // Valid sequences are copied unchanged, so the result as a whole is valid UTF-8.
    out.append(s.substr(i, len));
    i += len;
  }
  return out;
}

// One conversion descriptor per thread and direction: an iconv_t must not be shared between
// threads, and opening one per call costs more than the conversion of a short text.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (Valid()) iconv_close(cd_);
  }
  // A copy would close the same descriptor a second time.
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  // iconv_open reports failure as -1 and not as null.
  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    return cd_;
  }

 private:
  iconv_t cd_;
};

IconvHandle& Cp949Decoder() {
  // iconv_open takes the target encoding first. The handle is opened at a thread's first call and
  // closed when the thread ends; if opening fails, the thread keeps the invalid handle and callers
  // use their fallback.
  thread_local IconvHandle handle("UTF-8", "CP949");
  return handle;
}

IconvHandle& Cp949Encoder() {
  thread_local IconvHandle handle("CP949", "UTF-8");
  return handle;
}

// Runs iconv over the whole input; at a byte it cannot take, onFailure appends what stands for it
// and answers how many input bytes to skip.
template <typename OnFailure>
std::string RunIconv(iconv_t cd, std::string_view input, OnFailure onFailure) {
  std::string out;
  out.reserve(input.size() * 2);
  // iconv wants a pointer to non-const text, though it only moves the pointer and does not write
  // to the input.
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof(buffer);
    // Moves in and inLeft past what it converted, even when it fails. The output so far is
    // therefore appended before the result is looked at.
    const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    // E2BIG only means that the buffer is full: the next pass continues with an empty one.
    if (result != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ (invalid or unmappable) or EINVAL (cut off at the end).
    const size_t skip = std::min(inLeft, onFailure(out, std::string_view(in, inLeft)));
    in += skip;
    // Both callbacks answer at least 1, so the remaining input shrinks after each failure and the
    // loop ends.
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

}  // namespace

bool IsValidUtf8(std::string_view s) {
  // Empty text passes without entering the loop and is valid.
  for (size_t i = 0; i < s.size();) {
    const size_t len = ValidSequenceLength(s, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough for any input: a character never needs more UTF-16 units than it has UTF-8 bytes.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const char32_t cp = NextCodePoint(utf8, i);
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
      continue;
    }
    // For U+1F600 the difference is F600: its upper bits 3D give D83D, its lower ten bits 200 give
    // DE00.
    out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  // Three bytes per unit is the upper bound, since a surrogate pair needs four bytes for two
  // units.
  out.reserve(utf16.size() * 3);
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    if (u < 0xD800 || u > 0xDFFF) {
      AppendUtf8(out, u);
      continue;
    }
    // A low surrogate in first place fails the DBFF test, and the length is checked before the
    // next unit is read.
    const bool highWithLow = u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
                             utf16[i + 1] <= 0xDFFF;
    if (!highWithLow) {
      AppendUtf8(out, kReplacement);  // lone surrogate
      continue;
    }
    AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
    // Skips the low half, which would otherwise be seen again as a lone surrogate.
    ++i;
  }
  return out;
}

std::string Cp949ToUtf8(std::string_view cp949) {
  // ASCII bytes are the same in both encodings, so such text, and empty text, needs no converter.
  if (IsAscii(cp949)) return std::string(cp949);
  auto& decoder = Cp949Decoder();
  // Skips only the failing byte, so what follows a stray lead byte is still decoded: B0, space, x
  // becomes U+FFFD, space, x.
  const auto replaceOneByte = [](std::string& out, std::string_view) {
    out += kReplacementUtf8;
    return size_t{1};
  };
  // Without a converter ASCII still comes through, and each other byte gives one U+FFFD, so a
  // two-byte character leaves two.
  if (!decoder.Valid()) {
    std::string out;
    for (char c : cp949) {
      if (static_cast<unsigned char>(c) < 0x80) {
        out += c;
      } else {
        out += kReplacementUtf8;
      }
    }
    return out;
  }
  return RunIconv(decoder.Get(), cp949, replaceOneByte);
}

std::string Utf8ToCp949(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  // Invalid bytes first become U+FFFD, which CP949 cannot hold: each ends up as one '?'.
  const std::string valid = IsValidUtf8(utf8) ? std::string(utf8) : SanitizeUtf8(utf8);
  auto& encoder = Cp949Encoder();
  // Skips the whole UTF-8 character, so that one unmappable character gives one question mark and
  // not one per byte.
  const auto questionMark = [](std::string& out, std::string_view rest) {
    out += '?';
    return CharLength(rest, 0);
  };
  if (!encoder.Valid()) {
    std::string out;
    for (size_t i = 0; i < valid.size();) {
      const size_t len = CharLength(valid, i);
      // The text is well-formed by now, so a length of 1 can only be ASCII.
      if (len == 1) {
        out += valid[i];
      } else {
        out += '?';
      }
      i += len;
    }
    return out;
  }
  return RunIconv(encoder.Get(), valid, questionMark);
}

std::u16string Cp949ToUtf16(std::string_view cp949) { return Utf8ToUtf16(Cp949ToUtf8(cp949)); }

std::string Utf16ToCp949(std::u16string_view utf16) { return Utf8ToCp949(Utf16ToUtf8(utf16)); }

// --- Code points of UTF-8 text ---

namespace {

// Byte offset of the 0-based character index n (s.size() when beyond the end).
size_t OffsetOfChar(std::string_view s, int64_t n) {
  size_t i = 0;
  // Stops at the end of the text however large n is; zero or a negative n gives offset 0.
  for (; n > 0 && i < s.size(); --n) i += CharLength(s, i);
  return i;
}

}  // namespace

int Utf8Length(std::string_view s) {
  int count = 0;
  for (size_t i = 0; i < s.size(); i += CharLength(s, i)) ++count;
  return count;
}

std::string Utf8Copy(std::string_view s, int index, int count) {
  if (count <= 0) return {};
  // Positions start at 1. A smaller index is raised without reducing the count.
  if (index < 1) index = 1;
  const size_t begin = OffsetOfChar(s, index - 1);
  if (begin >= s.size()) return {};
  // Counts on from begin within the rest of the text, so a count past the end stops at the end.
  const size_t end = begin + OffsetOfChar(s.substr(begin), count);
  return std::string(s.substr(begin, end - begin));
}

int Utf8Pos(std::string_view sub, std::string_view s) {
  if (sub.empty()) return 0;
  // A byte search is quick and settles the case of no match. No match on a character boundary can
  // lie before this offset.
  const size_t found = s.find(sub);
  if (found == std::string_view::npos) return 0;
  // A match must start on a character boundary (a byte find may land inside a sequence).
  int index = 1;
  for (size_t i = 0; i < s.size(); i += CharLength(s, i), ++index) {
    // Characters before the first byte match are only counted. For "전자" in "삼성전자" the match is at
    // byte 6, reached after two characters, so the answer is 3.
    if (i < found) continue;
    if (s.substr(i, sub.size()) == sub) return index;
  }
  return 0;
}

void Utf8Delete(std::string& s, int index, int count) {
  // Unlike Utf8Copy, an index below 1 deletes nothing.
  if (index < 1 || count <= 0) return;
  const size_t begin = OffsetOfChar(s, index - 1);
  if (begin >= s.size()) return;
  const size_t end = begin + OffsetOfChar(std::string_view(s).substr(begin), count);
  s.erase(begin, end - begin);
}

std::string Utf8LeftStr(std::string_view s, int count) { return Utf8Copy(s, 1, count); }

std::string Utf8RightStr(std::string_view s, int count) {
  if (count <= 0) return {};
  const int length = Utf8Length(s);
  if (count >= length) return std::string(s);
  // With four characters and a count of 2 the copy starts at 4 - 2 + 1 = 3.
  return Utf8Copy(s, length - count + 1, count);
}

// --- ASCII case ---

namespace {

// Only a to z change. Bytes of multi-byte UTF-8 characters are 80 or higher and pass through,
// whatever the locale.
template <typename Char>
Char AsciiUpper(Char c) {
  return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c;
}

template <typename Char>
Char AsciiLower(Char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <typename Char>
int CompareTextOf(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  using Unsigned = std::make_unsigned_t<Char>;
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // The unsigned cast puts non-ASCII bytes above ASCII; a signed char would make them negative
    // and sort them first.
    const int ca = static_cast<Unsigned>(AsciiUpper(a[i]));
    const int cb = static_cast<Unsigned>(AsciiUpper(b[i]));
    if (ca != cb) return ca - cb;
  }
  // One text is the beginning of the other here, so the shorter sorts first.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

template <typename Char>
bool SameTextOf(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  return a.size() == b.size() && CompareTextOf(a, b) == 0;
}

template <typename Char>
std::basic_string<Char> MapChars(std::basic_string_view<Char> s, Char (*map)(Char)) {
  std::basic_string<Char> out(s);
  for (auto& c : out) c = map(c);
  return out;
}

}  // namespace

bool SameText(std::string_view a, std::string_view b) { return SameTextOf(a, b); }
int CompareText(std::string_view a, std::string_view b) { return CompareTextOf(a, b); }
std::string UpperCase(std::string_view s) { return MapChars(s, &AsciiUpper<char>); }
std::string LowerCase(std::string_view s) { return MapChars(s, &AsciiLower<char>); }
bool SameText(std::u16string_view a, std::u16string_view b) { return SameTextOf(a, b); }
int CompareText(std::u16string_view a, std::u16string_view b) { return CompareTextOf(a, b); }
std::u16string UpperCase(std::u16string_view s) { return MapChars(s, &AsciiUpper<char16_t>); }
std::u16string LowerCase(std::u16string_view s) { return MapChars(s, &AsciiLower<char16_t>); }

bool StartsText(std::string_view sub, std::string_view text) {
  return text.size() >= sub.size() && SameText(text.substr(0, sub.size()), sub);
}

bool EndsText(std::string_view sub, std::string_view text) {
  // The size test must come first: the subtraction is unsigned and would wrap for a longer sub.
  return text.size() >= sub.size() && SameText(text.substr(text.size() - sub.size()), sub);
}

bool ContainsText(std::string_view text, std::string_view sub) {
  if (sub.size() > text.size()) return false;
  // An empty sub matches at offset 0, even in empty text. Going byte by byte cannot match inside a
  // character if both texts are valid UTF-8, since lead and continuation bytes never coincide.
  for (size_t i = 0; i + sub.size() <= text.size(); ++i) {
    if (SameText(text.substr(i, sub.size()), sub)) return true;
  }
  return false;
}

// --- Trimming, splitting, replacing ---

namespace {

// Without the unsigned cast, bytes from 80 up could be negative and Korean text would be trimmed
// away.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::string TrimLeft(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size() && IsTrimmed(s[begin])) ++begin;
  return std::string(s.substr(begin));
}

std::string TrimRight(std::string_view s) {
  size_t end = s.size();
  while (end > 0 && IsTrimmed(s[end - 1])) --end;
  return std::string(s.substr(0, end));
}

std::string Trim(std::string_view s) {
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end && IsTrimmed(s[begin])) ++begin;
  while (end > begin && IsTrimmed(s[end - 1])) --end;
  return std::string(s.substr(begin, end - begin));
}

std::vector<std::string> SplitString(std::string_view s, std::string_view delimiters) {
  std::vector<std::string> parts;
  // Empty text gives no parts; any other text gives one part more than it has delimiters.
  if (s.empty()) return parts;
  // Delimiters are cut into whole characters, so one that takes several bytes matches as a unit
  // and never by a single shared byte.
  std::vector<std::string_view> delimiterChars;
  for (size_t i = 0; i < delimiters.size(); i += CharLength(delimiters, i)) {
    delimiterChars.push_back(delimiters.substr(i, CharLength(delimiters, i)));
  }
  size_t partBegin = 0;
  for (size_t i = 0; i < s.size();) {
    const size_t len = CharLength(s, i);
    const std::string_view ch = s.substr(i, len);
    i += len;
    if (std::find(delimiterChars.begin(), delimiterChars.end(), ch) == delimiterChars.end()) continue;
    // i already stands behind the delimiter, so the part ends at i - len. In "a,b" the comma
    // leaves i at 2, and the part is one byte long.
    parts.emplace_back(s.substr(partBegin, i - len - partBegin));
    partBegin = i;
  }
  // Added even when empty, so "a," gives "a" and "".
  parts.emplace_back(s.substr(partBegin));
  return parts;
}

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          bool replaceAll, bool ignoreCase) {
  // An empty search text would match everywhere without moving i, and the loop below would never
  // end.
  if (from.empty()) return std::string(s);
  const auto matchesAt = [&](size_t i) {
    const std::string_view part = s.substr(i, from.size());
    return ignoreCase ? SameText(part, from) : part == from;
  };
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i + from.size() <= s.size()) {
    if (!matchesAt(i)) {
      out += s[i++];
      continue;
    }
    out += to;
    // Continues behind the match in the source, so inserted text is not searched again and matches
    // do not overlap.
    i += from.size();
    if (!replaceAll) break;
  }
  // Takes the tail that is too short to match, or everything after the first replacement when only
  // one is wanted.
  out += s.substr(i);
  return out;
}

// --- Numbers ---

namespace {

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// atoi-style: clamps the magnitude at the limit of the sign.
template <typename Int>
Int ParseCInteger(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsCSpace(s[i])) ++i;
  bool negative = false;
  // Reads the sign and steps over it in one go; only one sign is accepted.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  using Unsigned = std::make_unsigned_t<Int>;
  // The negative side reaches one further: for int 2147483648 against 2147483647.
  const Unsigned limit = negative ? Unsigned(std::numeric_limits<Int>::max()) + 1
                                  : Unsigned(std::numeric_limits<Int>::max());
  Unsigned value = 0;
  for (; i < s.size() && IsDigit(s[i]); ++i) {
    const unsigned digit = s[i] - '0';
    // Tested before multiplying, so value never wraps. For int, 214748364 followed by 7 still
    // fits, while 8 gives (2147483647 - 8) / 10 = 214748363 and clamps.
    if (value > (limit - digit) / 10) {
      value = limit;
      break;
    }
    value = value * 10 + digit;
  }
  if (!negative) return static_cast<Int>(value);
  // The magnitude of the minimum has no positive counterpart in Int, so it is returned directly
  // and not negated.
  return value == limit ? std::numeric_limits<Int>::min() : -static_cast<Int>(value);
}

// The floating text at s[i]: digits, optional fraction, optional exponent (kept only when it has
// digits). Answers the end of the text taken; i stays when there is no digit at all.
struct FloatScan {
  size_t end = 0;
  bool hasDigits = false;
};

FloatScan ScanFloat(std::string_view s, size_t i) {
  FloatScan scan{i, false};
  size_t k = i;
  const auto digits = [&] {
    const size_t begin = k;
    while (k < s.size() && IsDigit(s[k])) ++k;
    if (k > begin) scan.hasDigits = true;
  };
  digits();
  if (k < s.size() && s[k] == '.') {
    ++k;
    digits();
  }
  // A lone point, or text such as "nan", has no digits and ends here.
  if (!scan.hasDigits) return scan;
  scan.end = k;
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    // Looks ahead with its own index: the end moves only when a digit follows, so "1e+" ends after
    // the 1.
    size_t e = k + 1;
    if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
    if (e < s.size() && IsDigit(s[e])) {
      while (e < s.size() && IsDigit(s[e])) ++e;
      scan.end = e;
    }
  }
  return scan;
}

// Converts a scanned unsigned floating text; overflow is reported, underflow gives 0.
bool ConvertFloat(std::string_view text, double& out, bool& overflow) {
  overflow = false;
  double value = 0;
  // Does not depend on the locale. It takes no leading plus and would read "nan" and "inf", so
  // callers strip the sign and pass only text that ScanFloat accepted.
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                         std::chars_format::general);
  if (ec == std::errc() && ptr == text.data() + text.size()) {
    if (std::isinf(value)) {
      overflow = true;
      return false;
    }
    out = value;
    return true;
  }
  // The same error code covers too large and too small, so the text itself has to decide below.
  if (ec != std::errc::result_out_of_range) return false;
  // Out of range: tell overflow from underflow by the decimal magnitude of the text.
  const size_t ePos = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, ePos);
  int64_t exponent = 0;
  if (ePos != std::string_view::npos) {
    // Clamps to int, so even an absurdly long exponent leaves the 64-bit sum below without
    // overflow.
    exponent = ParseCInteger<int>(text.substr(ePos + 1));
  }
  const size_t point = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, point);
  const size_t firstNonZero = whole.find_first_not_of('0');
  int64_t magnitude = 0;
  if (firstNonZero != std::string_view::npos) {
    // Counts whole digits from the first nonzero one. "1e400" gives 1 + 400, above 0 and so
    // overflow; "1e-400" gives 1 - 400 and becomes 0.
    magnitude = static_cast<int64_t>(whole.size() - firstNonZero);
  } else if (point != std::string_view::npos) {
    const std::string_view fraction = mantissa.substr(point + 1);
    const size_t nz = fraction.find_first_not_of('0');
    // Zeros after the point count downwards, so 0.001 gives -2. A mantissa of zeros gets INT_MIN,
    // which no clamped exponent can lift above 0.
    magnitude = nz == std::string_view::npos ? INT_MIN : -static_cast<int64_t>(nz);
  }
  if (magnitude + exponent > 0) {
    overflow = true;
    return false;
  }
  out = 0;
  return true;
}

template <typename Int>
bool ParseStrictInteger(std::string_view s, Int& out) {
  using Unsigned = std::make_unsigned_t<Int>;
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  bool hex = false;
  // The prefix follows the sign. A bare x counts as hexadecimal too, as do $ and 0x.
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // A sign or prefix with nothing behind it is not a number.
  if (i >= s.size()) return false;
  // Hexadecimal may spell the whole unsigned range; decimal stays within the signed one.
  const Unsigned limit = hex        ? std::numeric_limits<Unsigned>::max()
                         : negative ? Unsigned(std::numeric_limits<Int>::max()) + 1
                                    : Unsigned(std::numeric_limits<Int>::max());
  const unsigned base = hex ? 16 : 10;
  Unsigned value = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    unsigned digit = 0;
    if (IsDigit(c)) {
      digit = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    // The same test as in ParseCInteger, but too large a value fails here and is not clamped.
    if (value > (limit - digit) / base) return false;
    value = value * base + digit;
  }
  // Negating as unsigned also works for the minimum, and turns $FFFFFFFF into -1. This is the only
  // write to out, so a failure leaves it as it was.
  out = static_cast<Int>(negative ? Unsigned(0) - value : value);
  return true;
}

}  // namespace

int Atoi(std::string_view s) { return ParseCInteger<int>(s); }

int64_t Atoi64(std::string_view s) { return ParseCInteger<int64_t>(s); }

double Atof(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsCSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const FloatScan scan = ScanFloat(s, i);
  if (!scan.hasDigits) return 0;
  double value = 0;
  bool overflow = false;
  if (!ConvertFloat(s.substr(i, scan.end - i), value, overflow)) {
    // ConvertFloat leaves value at 0 when it fails, so overflow needs its own answer; the sign is
    // applied afterwards.
    value = overflow ? DBL_MAX : 0;
  }
  return negative ? -value : value;
}

bool TryStrToInt(std::string_view s, int& out) { return ParseStrictInteger(s, out); }

bool TryStrToInt64(std::string_view s, int64_t& out) { return ParseStrictInteger(s, out); }

bool TryStrToFloat(std::string_view s, double& out) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const FloatScan scan = ScanFloat(s, i);
  if (!scan.hasDigits) return false;
  size_t end = scan.end;
  while (end < s.size() && s[end] == ' ') ++end;
  // Anything but spaces after the number is refused, including a comma used as decimal point or an
  // exponent without digits.
  if (end != s.size()) return false;
  double value = 0;
  bool overflow = false;
  // Passes the scanned text alone, without sign or trailing spaces. Overflow fails, while
  // underflow succeeds with 0.
  if (!ConvertFloat(s.substr(i, scan.end - i), value, overflow)) return false;
  out = negative ? -value : value;
  return true;
}

int StrToIntDef(std::string_view s, int defaultValue) {
  int value = 0;
  // The default stands in for malformed text and for values out of range alike.
  return TryStrToInt(s, value) ? value : defaultValue;
}

int64_t StrToInt64Def(std::string_view s, int64_t defaultValue) {
  int64_t value = 0;
  return TryStrToInt64(s, value) ? value : defaultValue;
}

double StrToFloatDef(std::string_view s, double defaultValue) {
  double value = 0;
  return TryStrToFloat(s, value) ? value : defaultValue;
}

int StrToInt(std::string_view s) {
  int value = 0;
  if (!TryStrToInt(s, value)) {
    throw ConvertError("'" + std::string(s) + "' is not a valid integer value");
  }
  return value;
}

std::string GroupThousands(int64_t value) {
  // Negated as unsigned, because INT64_MIN has no positive counterpart in int64_t.
  const uint64_t magnitude = value < 0 ? uint64_t(0) - static_cast<uint64_t>(value)
                                       : static_cast<uint64_t>(value);
  const std::string digits = std::to_string(magnitude);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 + 1);
  if (value < 0) out += '-';
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in when the digits left are a multiple of three: 1234567 gets one with 6 left
    // and one with 3 left. The test of i keeps 999 from starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace platform
