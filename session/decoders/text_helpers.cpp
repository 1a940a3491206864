/*
 * Turns numbers into char16_t text and trims blanks, leaving the conversion itself to
 * std::to_chars so that no locale plays a part. Grouped output ends in WriteGrouped: integers
 * reach it as a sign and an unsigned magnitude, doubles as decimal digits that are already
 * rounded. The ungrouped formats are built as narrow text and go through Widen. Callers supply the
 * output buffer, and kFormatChars units hold any of the number texts.
 */
#include "session/decoders/text_helpers.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace decoders {
namespace {

int Widen(const char* text, int length, char16_t* out) {
  // Going through unsigned char keeps a byte above 0x7F from being sign-extended. The buffer needs
  // length + 1 units.
  for (int i = 0; i < length; ++i)
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
  out[length] = 0;
  return length;
}

// digits holds count decimal digits ('0' to '9'); groups of three from the right.
void WriteGrouped(bool negative, const char* digits, int count, char16_t* out) {
  int n = 0;
  if (negative) out[n++] = u'-';
  for (int i = 0; i < count; ++i) {
    // For 1234567 commas fall before i = 1 and i = 4, where 6 and 3 digits are left: 1,234,567.
    if (i > 0 && (count - i) % 3 == 0) out[n++] = u',';
    out[n++] = static_cast<char16_t>(digits[i]);
  }
  out[n] = 0;
}

void GroupMagnitude(bool negative, uint64_t magnitude, char16_t* out) {
  // A uint64_t has at most 20 digits. to_chars writes no terminator, so the count comes from
  // result.ptr.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof(digits), magnitude);
  WriteGrouped(negative, digits, static_cast<int>(result.ptr - digits), out);
}

uint64_t Magnitude(int64_t value) {
  // Subtracting as unsigned avoids overflow for the smallest int64_t, which has no positive
  // counterpart: it gives 2^63.
  return value < 0 ? uint64_t(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// Past this the grouped text would not fit kFormatChars (21 integer digits at most).
constexpr int kMaxIntegerDigits = 21;

}  // namespace

void FormatIntWithComma(int32_t value, char16_t* out) { FormatInt64WithComma(value, out); }

void FormatInt64WithComma(int64_t value, char16_t* out) {
  GroupMagnitude(value < 0, Magnitude(value), out);
}

void FormatUnsignedWithComma(uint64_t value, char16_t* out) { GroupMagnitude(false, value, out); }

void FormatDoubleWithComma(double value, char16_t* out) {
  out[0] = 0;
  if (!std::isfinite(value)) return;
  // The 15-significant-digit text, as "d.dddddddddddddde+x" (the value rounded once, here).
  char sci[40];
  const auto written =
      std::to_chars(sci, sci + sizeof(sci), value, std::chars_format::scientific, 14);
  if (written.ec != std::errc()) return;
  const char* p = sci;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[15];
  int count = 0;
  for (; p < written.ptr && *p != 'e'; ++p) {
    if (*p != '.' && count < 15) digits[count++] = *p;
  }
  int exponent = 0;
  // from_chars accepts a minus sign but no plus, so a plus is stepped over.
  std::from_chars(p + 1 + (p[1] == '+'), written.ptr, exponent);
  if (exponent >= kMaxIntegerDigits) return;

  // The digit of weight 10^w of that text (0 outside it).
  const auto digitOf = [&](int w) {
    // 2.675 has the digits 2675 and zeros with exponent 0, so weight -2 is at index 2, the 7.
    const int at = exponent - w;
    return at >= 0 && at < count ? digits[at] - '0' : 0;
  };
  // Integer digits and two decimals, then half away from zero on the third decimal.
  char kept[kMaxIntegerDigits + 3];
  int n = 0;
  for (int w = exponent > 0 ? exponent : 0; w >= -2; --w)
    kept[n++] = static_cast<char>('0' + digitOf(w));
  // 999.995 is kept as 99999 with third decimal 5: the nines turn to zeros, a 1 goes in front, and
  // the text becomes 1,000.00.
  if (digitOf(-3) >= 5) {
    int i = n - 1;
    for (; i >= 0 && kept[i] == '9'; --i) kept[i] = '0';
    if (i >= 0) {
      ++kept[i];
    } else {
      std::memmove(kept + 1, kept, static_cast<size_t>(n));
      kept[0] = '1';
      ++n;
    }
  }
  int first = 0;  // leading zeros of the integer part, one kept
  while (first < n - 3 && kept[first] == '0') ++first;
  bool zero = true;
  for (int i = first; i < n; ++i) zero = zero && kept[i] == '0';

  // A value that rounds to zero loses its sign: -0.001 gives 0.00.
  WriteGrouped(negative && !zero, kept + first, n - 2 - first, out);
  char16_t* end = out;
  while (*end) ++end;
  *end++ = u'.';
  *end++ = static_cast<char16_t>(kept[n - 2]);
  *end++ = static_cast<char16_t>(kept[n - 1]);
  *end = 0;
}

void TrimSpaceInPlace(char16_t* text) {
  if (text == nullptr || text[0] == 0) return;
  int first = 0;
  while (text[first] == u' ') ++first;
  if (text[first] == 0) {
    text[0] = 0;
    return;
  }
  int length = first;
  while (text[length]) ++length;
  if (first > 0) {
    // The regions overlap, hence memmove; the + 1 carries the terminator along.
    std::memmove(text, text + first, static_cast<size_t>(length - first + 1) * sizeof(char16_t));
    length -= first;
  }
  while (length > 1 && text[length - 1] == u' ') --length;
  text[length] = 0;
}

int FormatDecimal(int64_t value, char16_t* out) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof(digits), value);
  return Widen(digits, static_cast<int>(result.ptr - digits), out);
}

int FormatUnsignedDecimal(uint64_t value, char16_t* out) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof(digits), value);
  return Widen(digits, static_cast<int>(result.ptr - digits), out);
}

int FormatFixed4(double value, char16_t* out) {
  char text[kFormatChars + 8];
  auto result = std::to_chars(text, text + kFormatChars, value, std::chars_format::fixed, 4);
  // 1e26 needs 27 digits and 5 more characters, 32 in all, which leaves no room for the
  // terminator, so it becomes 1.0000e+26.
  if (result.ec != std::errc() || result.ptr - text > kFormatChars - 1) {
    result = std::to_chars(text, text + sizeof(text), value, std::chars_format::scientific, 4);
  }
  return Widen(text, static_cast<int>(result.ptr - text), out);
}

}  // namespace decoders
