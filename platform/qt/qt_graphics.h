#pragma once
// The one place where the system's colours, fonts and rectangles become Qt's: COLORREF values
// (system colours resolved), design fonts (a negative height in pixels; the Windows faces of
// the designs mapped to the Noto CJK faces installed here) and rectangles with exclusive right
// and bottom edges.

#include <QColor>
#include <QFont>
#include <QRect>

#include "platform/colors.h"
#include "platform/geometry.h"
#include "platform/qt/font.h"

namespace platform::qt {

QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);
// The design's face stays the family name; the substitutions make Qt draw it with a face that
// has the Korean glyphs.
QFont ToQFont(const TFont& font);
QRect ToQRect(const TRect& rect);
TRect FromQRect(const QRect& rect);

// Registers "굴림", "맑은 고딕" (and their Latin names) and "Segoe UI" as Noto Sans CJK KR and
// "굴림체" as Noto Sans Mono CJK KR with Qt's font substitutions. Idempotent; GUI thread.
void InstallFontSubstitutions();

}  // namespace platform::qt
