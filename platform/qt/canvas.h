#pragma once
// TCanvas: the drawing surface the list views paint on, over a QPainter that belongs to the
// caller (a paint event, a delegate). Font, brush and pen are plain values set by the caller and
// applied at each drawing call; shapes are drawn without antialiasing, and rectangles keep the
// Windows rule that the right and bottom edges are exclusive (FillRect(0, 0, 10, 10) fills ten
// pixels square). GUI thread only; a canvas lives no longer than its painter.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/colors.h"
#include "platform/geometry.h"
#include "platform/qt/font.h"

class QPainter;

namespace platform::qt {

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum class TBrushStyle { bsSolid, bsClear };

struct TPen {
  TColor Color = clBlack;
  TPenStyle Style = TPenStyle::psSolid;
  int Width = 1;
  bool operator==(const TPen&) const = default;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
  bool operator==(const TBrush&) const = default;
};

// Flags of DrawText, the subset the tree uses.
enum TTextFormatFlag : uint32_t {
  tfLeft = 0,
  tfCenter = 1,
  tfRight = 2,
  tfVCenter = 4,
  tfSingleLine = 32,
};

class TCanvas {
 public:
  explicit TCanvas(QPainter& painter);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TFont Font;
  TBrush Brush;
  TPen Pen;

  QPainter& Painter() const { return painter_; }

  // Brush only: every pixel of the rectangle, the right and bottom edges excluded.
  void FillRect(const TRect& rect);
  // Pen outline inside the rectangle and brush fill; with a clear pen the fill covers one pixel
  // less to the right and the bottom, as on Windows.
  void Rectangle(const TRect& rect);
  void Rectangle(int left, int top, int right, int bottom) {
    Rectangle(TRect{left, top, right, bottom});
  }
  // A rectangle whose corners are quarter ellipses of ellipseWidth x ellipseHeight.
  void RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
  void Polygon(std::span<const TPoint> points);
  void MoveTo(int x, int y);
  // The end point itself is not drawn, as on Windows.
  void LineTo(int x, int y);
  TPoint PenPos() const { return pen_pos_; }

  // Text at (x, y) as its top-left corner, on the brush unless the brush is clear.
  void TextOut(int x, int y, std::string_view text);
  // The text clipped to rect, its top-left corner at (x, y), on the brush unless it is clear.
  void TextRect(const TRect& rect, int x, int y, std::string_view text);
  // The text inside rect by flags (alignment, vertical centre), clipped to rect, never on the
  // brush and never shortened.
  void DrawText(std::string_view text, const TRect& rect, uint32_t flags);
  int TextWidth(std::string_view text) const;
  int TextHeight(std::string_view text) const;
  TSize TextExtent(std::string_view text) const;

 private:
  void ApplyPen();
  void ApplyBrushAsFill();
  void ApplyFont();

  QPainter& painter_;
  TPoint pen_pos_;
};

}  // namespace platform::qt
