#pragma once
// Sizes of dialogs designed in dialog units, and the small about box of the runtime programs.
// GUI thread only.

#include <QDialog>
#include <QIcon>
#include <QSize>

class QFont;

namespace platform::qt {

// Dialog units become pixels by the font's average character size: x / 4 of its average width,
// y / 8 of its height.
QSize DialogUnitsToPixels(const QFont& font, int width, int height);
int DialogUnitsToPixelsX(const QFont& font, int units);
int DialogUnitsToPixelsY(const QFont& font, int units);

// The program's icon, a line of text and the button "확인"; modal when run with exec().
class AboutDialog final : public QDialog {
 public:
  AboutDialog(const QString& title, const QString& text, const QIcon& icon, QWidget* parent = nullptr);
};

}  // namespace platform::qt
