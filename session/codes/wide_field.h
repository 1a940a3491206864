#pragma once
// Fixed-width wide text fields of the session library's records: char16_t arrays whose stated
// length includes the terminator. Writers never pass the field's end and always leave it
// terminated; readers stop at the terminator or the field's end, whichever comes first.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace zvk {

// Clears a record or field of plain data.
template <class T>
void ZeroBytes(T& value) {
  std::memset(static_cast<void*>(&value), 0, sizeof(value));
}

// The text of a field up to its terminator (or its whole width when it has none).
template <std::size_t N>
std::u16string_view FieldText(const char16_t (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return {field, n};
}

// Stores at most N - 1 characters and zeroes the rest of the field.
template <std::size_t N>
void SetField(char16_t (&field)[N], std::u16string_view text) {
  std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::size_t i = 0;
  for (; i < n; ++i) field[i] = text[i];
  for (; i < N; ++i) field[i] = 0;
}

template <std::size_t N>
void ClearField(char16_t (&field)[N]) {
  for (auto& c : field) c = 0;
}

// Every U+0020 at the end becomes the terminator, in place.
template <std::size_t N>
void TrimTrailingSpaces(char16_t (&field)[N]) {
  std::size_t n = FieldText(field).size();
  while (n > 0 && field[n - 1] == u' ') field[--n] = 0;
}

inline std::u16string_view WithoutTrailingSpaces(std::u16string_view text) {
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  return text;
}

// White space of the framework's Trim: blank, tab, line feed, vertical tab, form feed, return.
inline bool IsWideSpace(char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); }

inline std::u16string TrimWide(std::u16string_view text) {
  while (!text.empty() && IsWideSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWideSpace(text.back())) text.remove_suffix(1);
  return std::u16string(text);
}

inline std::u16string WithoutDashes(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text)
    if (c != u'-') out += c;
  return out;
}

// A one-character text of a character field; the character 0 gives the empty text.
inline std::u16string CharText(char16_t c) { return c == 0 ? std::u16string() : std::u16string(1, c); }

}  // namespace zvk
