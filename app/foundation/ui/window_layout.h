#pragma once
// Placement arithmetic of the toast window and the alpha of a transparent window, on plain
// rectangles in screen pixels, so that the rules are tested without a window system.

namespace foundation_ui {

struct TRectPx {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const TRectPx&) const = default;
};

// The toast as designed: 443 x 33 pixels, dark grey, 13-pixel bold white text.
inline constexpr int kToastDesignWidth = 443;
inline constexpr int kToastHeight = 33;
inline constexpr int kToastCornerEllipse = 5;
inline constexpr int kToastDesignAlpha = 150;
inline constexpr int kToastFontPixels = 13;

// The toast over `target`: as wide as the text plus a fifth (cut to whole pixels), centred
// horizontally, its bottom edge a tenth of the target's height above the target's bottom.
TRectPx PlaceToast(const TRectPx& target, int textWidth, int toastHeight = kToastHeight);

// The alpha (0 to 255) of a window made `percent` transparent: Trunc((100 - percent) * 255 / 100),
// kept inside 0..255 for a percent outside 0..100.
int TransparencyAlpha(int percent);

}  // namespace foundation_ui
