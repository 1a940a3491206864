/*
 * Converts colours and rectangles in both directions and fonts towards Qt. The one state is the
 * process-wide font substitution table, which ToQFont sets up itself before it makes a font.
 */
#include "platform/qt/qt_graphics.h"

#include <QStringList>

namespace platform::qt {

namespace {

const char* const kSansFace = "Noto Sans CJK KR";
const char* const kMonoFace = "Noto Sans Mono CJK KR";

}  // namespace

QColor ToQColor(TColor color) {
  // Tested before ColorToRGB, since an RGB value has no way to say transparent.
  if (color == clNone) return QColor(Qt::transparent);
  const TColor rgb = ColorToRGB(color);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQColor(const QColor& color) {
  return RGB(static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
             static_cast<uint8_t>(color.blue()));
}

QFont ToQFont(const TFont& font) {
  InstallFontSubstitutions();
  QFont result(QString::fromStdString(font.Name));
  // The sign is dropped, so -12 and 12 both give 12 pixels; 0 falls back to 12, because
  // setPixelSize needs a positive size.
  const int pixels = font.Height < 0 ? -font.Height : font.Height;
  result.setPixelSize(pixels > 0 ? pixels : 12);
  result.setBold(font.Style.Contains(TFontStyle::fsBold));
  result.setItalic(font.Style.Contains(TFontStyle::fsItalic));
  result.setUnderline(font.Style.Contains(TFontStyle::fsUnderline));
  result.setStrikeOut(font.Style.Contains(TFontStyle::fsStrikeOut));
  return result;
}

QRect ToQRect(const TRect& rect) {
  return QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
}

TRect FromQRect(const QRect& rect) {
  // QRect::right() is left + width - 1, so the exclusive edge is computed from the width: QRect(1,
  // 2, 10, 20) gives Right 11 and Bottom 22.
  return TRect{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

void InstallFontSubstitutions() {
  // The static's initializer runs once, so later calls do not append the same faces again.
  static const bool installed = [] {
    const QStringList sans = {kSansFace, "Noto Sans CJK"};
    const QStringList mono = {kMonoFace, kSansFace};
    for (const char* face : {"굴림", "Gulim", "맑은 고딕", "Malgun Gothic", "Segoe UI"})
      QFont::insertSubstitutions(QString::fromUtf8(face), sans);
    for (const char* face : {"굴림체", "GulimChe"})
      QFont::insertSubstitutions(QString::fromUtf8(face), mono);
    return true;
  }();
  (void)installed;
}

}  // namespace platform::qt
