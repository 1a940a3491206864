#pragma once
// Sizes of dialogs designed in dialog units, the small about box of the runtime programs and their
// icons drawn in code. GUI thread only.

#include <QDialog>
#include <QIcon>
#include <QSize>

#include <functional>

class QFont;
class QPainter;

namespace platform::qt {

// Dialog units become pixels by the font's average character size: x / 4 of its average width,
// y / 8 of its height.
QSize DialogUnitsToPixels(const QFont& font, int width, int height);
int DialogUnitsToPixelsX(const QFont& font, int units);
int DialogUnitsToPixelsY(const QFont& font, int units);

// An icon in the usual sizes (16, 32 and 48 pixels), each drawn by `paint` on a transparent,
// antialiased square of that size without a pen.
QIcon PaintedIcon(const std::function<void(QPainter& painter, int size)>& paint);

// The program's icon, a line of text and the button "확인"; modal when run with exec().
class AboutDialog final : public QDialog {
 public:
  AboutDialog(const QString& title, const QString& text, const QIcon& icon, QWidget* parent = nullptr);
};

}  // namespace platform::qt
