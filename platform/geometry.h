#pragma once
// Points and rectangles as the system's drawing code knows them: a TRect's right and bottom
// edges are exclusive (a rectangle from 0 to 10 covers ten pixels). The pixel conversions of
// fractional positions are those of the original run-time library: Round halves to even, Trunc
// cuts toward zero, Ceil rounds up; a value that is not finite or does not fit gives 0, never
// undefined behaviour. Headless; platform/qt converts to Qt's types in one place.

#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TSize {
  int cx = 0;
  int cy = 0;
  bool operator==(const TSize&) const = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  TPoint TopLeft() const { return {Left, Top}; }
  TPoint BottomRight() const { return {Right, Bottom}; }
  bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  bool operator==(const TRect&) const = default;
};

inline constexpr TPoint Point(int x, int y) { return {x, y}; }
inline constexpr TRect Rect(int left, int top, int right, int bottom) {
  return {left, top, right, bottom};
}
inline constexpr TRect Bounds(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}
// Grows (shrinks for negative values) the rectangle by dx on the left and right, dy on the top
// and bottom.
inline void InflateRect(TRect& rect, int dx, int dy) {
  rect.Left -= dx;
  rect.Top -= dy;
  rect.Right += dx;
  rect.Bottom += dy;
}
inline void OffsetRect(TRect& rect, int dx, int dy) {
  rect.Left += dx;
  rect.Right += dx;
  rect.Top += dy;
  rect.Bottom += dy;
}

namespace geometry_detail {
inline bool FitsInt(double value) {
  return std::isfinite(value) && value >= static_cast<double>(std::numeric_limits<int>::min()) &&
         value <= static_cast<double>(std::numeric_limits<int>::max());
}
}  // namespace geometry_detail

// Half to even: Round(2.5) = 2, Round(3.5) = 4, Round(-2.5) = -2.
inline int Round(double value) {
  const double rounded = std::nearbyint(value);  // the default rounding mode is to nearest even
  return geometry_detail::FitsInt(rounded) ? static_cast<int>(rounded) : 0;
}
inline int Trunc(double value) {
  const double cut = std::trunc(value);
  return geometry_detail::FitsInt(cut) ? static_cast<int>(cut) : 0;
}
inline int Ceil(double value) {
  const double up = std::ceil(value);
  return geometry_detail::FitsInt(up) ? static_cast<int>(up) : 0;
}

}  // namespace platform
