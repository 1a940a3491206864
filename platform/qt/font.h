#pragma once
// A font as the designs give it (TFont): a plain value that TCanvas applies at each drawing call
// and qt_graphics.h turns into a QFont. No Qt here.

#include <cstdint>
#include <string>

#include "platform/colors.h"

namespace platform::qt {

enum class TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

class TFontStyles {
 public:
  constexpr TFontStyles() = default;
  constexpr TFontStyles(TFontStyle style) : bits_(static_cast<uint8_t>(style)) {}
  constexpr bool Contains(TFontStyle style) const {
    return (bits_ & static_cast<uint8_t>(style)) != 0;
  }
  constexpr TFontStyles& Include(TFontStyle style) {
    bits_ |= static_cast<uint8_t>(style);
    return *this;
  }
  constexpr TFontStyles& Exclude(TFontStyle style) {
    bits_ &= static_cast<uint8_t>(~static_cast<uint8_t>(style));
    return *this;
  }
  constexpr bool operator==(const TFontStyles&) const = default;

 private:
  uint8_t bits_ = 0;
};

// A font as the designs name it. Height below 0 is the character height in pixels (-12 is a
// 12-pixel face), above 0 the cell height; Size is in points at 96 pixels per inch.
struct TFont {
  std::string Name = "굴림";
  int Height = -12;
  TColor Color = clWindowText;
  TFontStyles Style;

  int Size() const;
  void SetSize(int points);
  bool operator==(const TFont&) const = default;
};

}  // namespace platform::qt
