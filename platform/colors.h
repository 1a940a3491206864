#pragma once
// Colours as the system's drawing code knows them: a TColor is a Windows COLORREF, $00BBGGRR
// (low byte red), or a system colour $FF0000nn that ColorToRGB resolves to the Windows default
// of that element (never the desktop theme of this machine). clNone and clDefault are markers,
// not colours. Headless: platform/qt/qt_graphics.h converts to Qt's colours.

#include <cstdint>

namespace platform {

using TColor = uint32_t;

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

inline constexpr TColor kSystemColorFlag = 0xFF000000;
inline constexpr TColor clWindowFrame = kSystemColorFlag | 6;
inline constexpr TColor clWindow = kSystemColorFlag | 5;
inline constexpr TColor clWindowText = kSystemColorFlag | 8;
inline constexpr TColor clHighlight = kSystemColorFlag | 13;
inline constexpr TColor clHighlightText = kSystemColorFlag | 14;
inline constexpr TColor clBtnFace = kSystemColorFlag | 15;
inline constexpr TColor clBtnShadow = kSystemColorFlag | 16;
inline constexpr TColor clGrayText = kSystemColorFlag | 17;
inline constexpr TColor clBtnText = kSystemColorFlag | 18;
inline constexpr TColor clBtnHighlight = kSystemColorFlag | 20;
inline constexpr TColor cl3DDkShadow = kSystemColorFlag | 21;
inline constexpr TColor cl3DLight = kSystemColorFlag | 22;
inline constexpr TColor clInfoText = kSystemColorFlag | 23;
inline constexpr TColor clInfoBk = kSystemColorFlag | 24;

inline constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
inline constexpr uint8_t GetRValue(TColor color) { return color & 0xFF; }
inline constexpr uint8_t GetGValue(TColor color) { return (color >> 8) & 0xFF; }
inline constexpr uint8_t GetBValue(TColor color) { return (color >> 16) & 0xFF; }

// A system colour becomes the Windows default of its element (an unknown element black, as the
// system answers); every other value is returned as it is, markers included.
inline constexpr TColor ColorToRGB(TColor color) {
  if ((color & kSystemColorFlag) != kSystemColorFlag) return color;
  switch (color & 0xFF) {
    case 5: return RGB(255, 255, 255);   // window
    case 6: return RGB(100, 100, 100);   // window frame
    case 8: return RGB(0, 0, 0);         // window text
    case 13: return RGB(0, 120, 215);    // highlight
    case 14: return RGB(255, 255, 255);  // highlight text
    case 15: return RGB(240, 240, 240);  // button face
    case 16: return RGB(160, 160, 160);  // button shadow
    case 17: return RGB(109, 109, 109);  // grey text
    case 18: return RGB(0, 0, 0);        // button text
    case 20: return RGB(255, 255, 255);  // button highlight
    case 21: return RGB(105, 105, 105);  // 3D dark shadow
    case 22: return RGB(227, 227, 227);  // 3D light
    case 23: return RGB(0, 0, 0);        // tooltip text
    case 24: return RGB(255, 255, 225);  // tooltip background
    default: return 0;
  }
}

// Per channel c2 + floor((c1 - c2) * alpha / 256), the floor mathematical (-32385 / 256 gives
// -127, where C++ division gives -126); alpha 0..255, both colours resolved first. The result
// has no upper byte.
inline constexpr TColor BlendColor(TColor color1, TColor color2, int alpha) {
  const TColor c1 = ColorToRGB(color1);
  const TColor c2 = ColorToRGB(color2);
  auto channel = [alpha](int v1, int v2) {
    const int product = (v1 - v2) * alpha;
    const int floored = product >= 0 ? product / 256 : -((-product + 255) / 256);
    return static_cast<uint8_t>((v2 + floored) & 0xFF);
  };
  return RGB(channel(GetRValue(c1), GetRValue(c2)), channel(GetGValue(c1), GetGValue(c2)),
             channel(GetBValue(c1), GetBValue(c2)));
}

}  // namespace platform
