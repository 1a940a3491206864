#pragma once
// The texts and colours of rising and falling values: "▲" and red for up, "▼" and blue for
// down, formatted numbers with sign, decimals and suffix. Up/down codes: 0 even, 1 down, 2 up.
// Pure functions.

#include <cstdint>
#include <string>
#include <string_view>

std::string UpDownMark(double value);
std::string UpDownMarkOfCode(int code);
std::string UpDownMarkOfInt(int value);
// 2 when a > b, 1 when a < b, 0 when equal.
int CompareUpDown(double a, double b);
int ValueUpDown(double value);

// Empty for 0 with emptyIfZero; else "+" before a positive value with plus, the value with
// thousands separators and `decimals` decimals (-1: two), then the suffix.
std::string FormatValueText(double value, int decimals, bool plus, bool emptyIfZero,
                            std::string_view suffix);

namespace foundation_ui {

struct TRgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const TRgb&) const = default;
};

inline constexpr TRgb kBlack{0, 0, 0};
inline constexpr TRgb kBlue{0, 0, 255};
inline constexpr TRgb kRed{255, 0, 0};

// The font colour of an up/down code: 0 black, 1 blue, 2 red; false for any other code, which
// leaves the colour as it is.
bool UpDownColor(int code, TRgb& colour);

// The text that SetLabelUpDownText shows: the code's mark before the text with mark, and the
// empty text in place of "0" with emptyIfZero.
std::string LabelUpDownText(int code, std::string_view text, bool mark, bool emptyIfZero);

}  // namespace foundation_ui
