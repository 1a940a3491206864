#pragma once
// Text services: UTF-8 <-> UTF-16 <-> CP949 conversion, code-point counting and slicing of UTF-8
// text, ASCII-only case handling and locale-free number parsing and grouping. Pure functions;
// safe on any thread.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Conversions. Replacement rule (the one rule of the whole system): a byte sequence that is not
// valid in the source encoding (including a CP949 lead byte cut off at the end of the text) becomes
// U+FFFD, one per offending byte; a character that CP949 cannot hold becomes '?'.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
std::string Cp949ToUtf8(std::string_view cp949);
std::string Utf8ToCp949(std::string_view utf8);
std::u16string Cp949ToUtf16(std::string_view cp949);
std::string Utf16ToCp949(std::u16string_view utf16);
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view utf8);

// Characters of UTF-8 text, counted by code point (the Length/Copy/Pos of Korean text). Indexes
// are 1-based. A byte that is not part of a valid sequence counts as one character, as it becomes
// one U+FFFD in Utf8ToUtf16.
int Utf8Length(std::string_view s);
// Up to count characters from index on; an index below 1 counts as 1, an index beyond the end or a
// count below 1 gives the empty text.
std::string Utf8Copy(std::string_view s, int index, int count);
// Index of the first sub in s in characters, 0 when absent or sub is empty.
int Utf8Pos(std::string_view sub, std::string_view s);
// Removes count characters from index on; nothing when index is outside 1..length.
void Utf8Delete(std::string& s, int index, int count);
std::string Utf8LeftStr(std::string_view s, int count);
std::string Utf8RightStr(std::string_view s, int count);

// ASCII-only case handling (other bytes and code units compare and stay as they are).
// CompareText answers < 0, 0 or > 0 from the upper-cased characters.
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool SameText(std::u16string_view a, std::u16string_view b);
int CompareText(std::u16string_view a, std::u16string_view b);
std::u16string UpperCase(std::u16string_view s);
std::u16string LowerCase(std::u16string_view s);
// Argument order as in the original library: StartsText/EndsText(sub, text), ContainsText(text,
// sub). An empty sub is found everywhere.
bool StartsText(std::string_view sub, std::string_view text);
bool EndsText(std::string_view sub, std::string_view text);
bool ContainsText(std::string_view text, std::string_view sub);

// Trimming drops the characters <= ' ' (control characters and space) at the ends.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// Splits at every character (code point) of delimiters; "a,,b" gives three parts, "" none.
std::vector<std::string> SplitString(std::string_view s, std::string_view delimiters);
// Replaces the first (or every) occurrence of from; ignoreCase is ASCII-only. An empty from
// changes nothing.
std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          bool replaceAll, bool ignoreCase);

// Number parsing, never locale-dependent ("." is the decimal separator).
// C atoi/atof rules: leading white space, optional sign, the longest numeric prefix, 0 when there
// is none; a value out of range is clamped to the type's range (Atof: to +-DBL_MAX, never
// infinity). "inf", "nan" and hexadecimal are not numbers here (0).
int Atoi(std::string_view s);
int64_t Atoi64(std::string_view s);
double Atof(std::string_view s);
// Strict rules of the original library: the whole text is the number. Integers: leading spaces,
// optional sign, decimal digits or hexadecimal after "$", "0x" or "x" (hexadecimal may use the
// whole unsigned range: "$FFFFFFFF" is -1); trailing spaces are refused, as the original does.
// Floats: leading and trailing spaces, optional sign, digits with an optional "." and exponent;
// out of range is refused. out is unchanged when the answer is false.
bool TryStrToInt(std::string_view s, int& out);
bool TryStrToInt64(std::string_view s, int64_t& out);
bool TryStrToFloat(std::string_view s, double& out);
int StrToIntDef(std::string_view s, int defaultValue);
int64_t StrToInt64Def(std::string_view s, int64_t defaultValue);
double StrToFloatDef(std::string_view s, double defaultValue);

// The conversion error of the original library. Thrown only by the functions documented to throw
// (StrToInt, EncodeDate and friends); callers inside a module catch it where the original code
// relied on the raise. It never crosses a library boundary.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// TryStrToInt, throwing ConvertError("'abc' is not a valid integer value") on failure.
int StrToInt(std::string_view s);

// Thousands grouped with ",": "1,234,567", "-1,234".
std::string GroupThousands(int64_t value);

}  // namespace platform
