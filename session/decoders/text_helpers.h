#pragma once
// Number and text helpers of the decoders' display texts. Locale-free: "," groups thousands and
// "." is the decimal point whatever the user's settings. Outputs are zero-terminated char16_t.

#include <cstdint>

namespace decoders {

// The longest output of the helpers, terminator included.
inline constexpr int kFormatChars = 32;

// Decimal with thousands separators: -1234567 gives -1,234,567.
void FormatIntWithComma(int32_t value, char16_t* out);
void FormatInt64WithComma(int64_t value, char16_t* out);
void FormatUnsignedWithComma(uint64_t value, char16_t* out);

// Two decimals with thousands separators, rounded on the value's 15-significant-digit decimal
// text, half away from zero: 2.675 gives 2.68, -0.5 gives -0.50. A value of 1e21 or more in
// magnitude, infinity and NaN give the empty text.
void FormatDoubleWithComma(double value, char16_t* out);

// Removes leading and trailing blanks (U+0020 only) in place; null is left alone.
void TrimSpaceInPlace(char16_t* text);

// Raw number texts of the records: the decimal of an integer, and "%.4f" of a floating value
// (written as "%.4e" when the fixed form would need more than 31 characters). Answer the length.
int FormatDecimal(int64_t value, char16_t* out);
int FormatUnsignedDecimal(uint64_t value, char16_t* out);
int FormatFixed4(double value, char16_t* out);

}  // namespace decoders
