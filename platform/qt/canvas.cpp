/*
 * Draws shapes and text through a borrowed QPainter, using the public Font, Brush and Pen values.
 * Drawing calls copy the values they need to the painter just before use, so a changed value takes
 * effect at the next call. Text colour and outlines share the painter's one pen, which is why
 * neither can rely on what an earlier call applied. MoveTo and LineTo hand the current position on
 * in pen_pos_.
 */
#include "platform/qt/canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <vector>

#include "platform/qt/qt_graphics.h"
#include "platform/qt/qt_text.h"

namespace platform::qt {

namespace {

Qt::PenStyle ToQtPenStyle(TPenStyle style) {
  switch (style) {
    case TPenStyle::psDash: return Qt::DashLine;
    case TPenStyle::psDot: return Qt::DotLine;
    case TPenStyle::psDashDot: return Qt::DashDotLine;
    case TPenStyle::psDashDotDot: return Qt::DashDotDotLine;
    case TPenStyle::psClear: return Qt::NoPen;
    case TPenStyle::psSolid:
    case TPenStyle::psInsideFrame: break;
  }
  return Qt::SolidLine;
}


}  // namespace

TCanvas::TCanvas(QPainter& painter) : painter_(painter) {
  // The hint stays set on the caller's painter after the canvas is gone, since the destructor
  // restores nothing.
  painter_.setRenderHint(QPainter::Antialiasing, false);
}

TCanvas::~TCanvas() = default;

void TCanvas::ApplyPen() {
  QPen pen(ToQColor(Pen.Color));
  pen.setStyle(ToQtPenStyle(Pen.Style));
  pen.setWidth(Pen.Width <= 1 ? 0 : Pen.Width);  // 0: one pixel whatever the transformation
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  painter_.setPen(pen);
}

void TCanvas::ApplyBrushAsFill() {
  if (Brush.Style == TBrushStyle::bsClear) {
    painter_.setBrush(Qt::NoBrush);
    return;
  }
  painter_.setBrush(ToQColor(Brush.Color));
}

void TCanvas::ApplyFont() {
  painter_.setFont(ToQFont(Font));
  painter_.setPen(ToQColor(Font.Color));
}

void TCanvas::FillRect(const TRect& rect) {
  if (rect.IsEmpty() || Brush.Style == TBrushStyle::bsClear) return;
  painter_.fillRect(ToQRect(rect), ToQColor(Brush.Color));
}

void TCanvas::Rectangle(const TRect& rect) {
  if (rect.IsEmpty()) return;
  if (Pen.Style == TPenStyle::psClear) {
    // A 10 x 10 rectangle fills 9 x 9 here; one that is a single pixel wide or high becomes empty,
    // and FillRect then draws nothing.
    FillRect(TRect{rect.Left, rect.Top, rect.Right - 1, rect.Bottom - 1});
    return;
  }
  ApplyPen();
  ApplyBrushAsFill();
  // A one-pixel outline of a QRect runs along its right and bottom coordinates, which are one
  // less than the exclusive edges.
  painter_.drawRect(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1));
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int ellipseWidth,
                        int ellipseHeight) {
  if (right <= left || bottom <= top) return;
  ApplyPen();
  ApplyBrushAsFill();
  // Qt takes radii while the arguments are full corner diameters, so both are halved; dividing by
  // 2.0 keeps the fraction, 5 giving 2.5.
  painter_.drawRoundedRect(QRect(left, top, right - left - 1, bottom - top - 1), ellipseWidth / 2.0,
                           ellipseHeight / 2.0);
}

void TCanvas::Polygon(std::span<const TPoint> points) {
  if (points.empty()) return;
  QPolygon polygon;
  polygon.reserve(static_cast<qsizetype>(points.size()));
  for (const TPoint& p : points) polygon << QPoint(p.X, p.Y);
  ApplyPen();
  ApplyBrushAsFill();
  painter_.drawPolygon(polygon);
}

void TCanvas::MoveTo(int x, int y) { pen_pos_ = TPoint{x, y}; }

void TCanvas::LineTo(int x, int y) {
  const TPoint from = pen_pos_;
  pen_pos_ = TPoint{x, y};
  if (from == pen_pos_) return;
  // A flat cap leaves the end point out, as Windows does.
  ApplyPen();
  painter_.drawLine(QPoint(from.X, from.Y), QPoint(x, y));
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  ApplyFont();
  const QString qtext = ToQString(text);
  const QFontMetrics metrics(painter_.font());
  if (Brush.Style != TBrushStyle::bsClear) {
    painter_.fillRect(QRect(x, y, metrics.horizontalAdvance(qtext), metrics.height()),
                      ToQColor(Brush.Color));
  }
  // drawText wants the baseline, so the ascent is added to the top: y 20 with an ascent of 12
  // draws at 32.
  painter_.drawText(QPoint(x, y + metrics.ascent()), qtext);
}

void TCanvas::TextRect(const TRect& rect, int x, int y, std::string_view text) {
  painter_.save();
  // Intersecting keeps any clip the caller has already set; the restore below brings that clip
  // back, along with the former font and pen.
  painter_.setClipRect(ToQRect(rect), Qt::IntersectClip);
  if (Brush.Style != TBrushStyle::bsClear) painter_.fillRect(ToQRect(rect), ToQColor(Brush.Color));
  ApplyFont();
  painter_.drawText(QPoint(x, y + QFontMetrics(painter_.font()).ascent()), ToQString(text));
  painter_.restore();
}

void TCanvas::DrawText(std::string_view text, const TRect& rect, uint32_t flags) {
  if (text.empty() || rect.IsEmpty()) return;
  ApplyFont();
  int alignment = Qt::AlignLeft;
  if (flags & tfCenter) alignment = Qt::AlignHCenter;
  // Tested last, so right wins when both tfCenter and tfRight are set.
  if (flags & tfRight) alignment = Qt::AlignRight;
  alignment |= (flags & tfVCenter) ? Qt::AlignVCenter : Qt::AlignTop;
  painter_.save();
  painter_.setClipRect(ToQRect(rect), Qt::IntersectClip);
  // Single-line layout is asked for whether or not tfSingleLine is set, so a line break in the
  // text starts no new line.
  painter_.drawText(ToQRect(rect), alignment | Qt::TextSingleLine, ToQString(text));
  painter_.restore();
}

int TCanvas::TextWidth(std::string_view text) const { return TextExtent(text).cx; }

int TCanvas::TextHeight(std::string_view text) const { return TextExtent(text).cy; }

TSize TCanvas::TextExtent(std::string_view text) const {
  // Measures from Font directly and leaves the painter untouched; empty text has width 0 but still
  // the full line height.
  const QFontMetrics metrics(ToQFont(Font));
  return TSize{metrics.horizontalAdvance(ToQString(text)), metrics.height()};
}

}  // namespace platform::qt
