/*
 * Scales dialog units by font metrics, paints icons in several sizes and lays out the about box,
 * whose fixed size comes from those same units and its own font.
 */
#include "platform/qt/small_dialogs.h"

#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace platform::qt {

int DialogUnitsToPixelsX(const QFont& font, int units) {
  // Multiplies before dividing to keep the fraction: 170 units at an average width of 7 give 1190
  // / 4 = 297 pixels, where 7 / 4 first would give 170.
  return units * QFontMetrics(font).averageCharWidth() / 4;
}

int DialogUnitsToPixelsY(const QFont& font, int units) {
  return units * QFontMetrics(font).height() / 8;
}

QSize DialogUnitsToPixels(const QFont& font, int width, int height) {
  return {DialogUnitsToPixelsX(font, width), DialogUnitsToPixelsY(font, height)};
}

QIcon PaintedIcon(const std::function<void(QPainter& painter, int size)>& paint) {
  QIcon icon;
  for (int size : {16, 32, 48}) {
    QPixmap picture(size, size);
    // A new QPixmap has undefined contents, so it is cleared before anything is drawn.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    paint(painter, size);
    // Painting must be over before the icon takes the pixmap.
    painter.end();
    icon.addPixmap(picture);
  }
  return icon;
}

AboutDialog::AboutDialog(const QString& title, const QString& text, const QIcon& icon,
                         QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(title);
  setWindowIcon(icon);
  auto* picture = new QLabel(this);
  picture->setObjectName("aboutIcon");
  picture->setPixmap(icon.pixmap(32, 32));
  auto* label = new QLabel(text, this);
  label->setObjectName("aboutText");
  auto* ok = new QPushButton(QString::fromUtf8("확인"), this);
  ok->setObjectName("okButton");
  // Enter presses the default button and so closes the box.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* row = new QHBoxLayout;
  row->addWidget(picture);
  // The stretch of 1 gives the spare width to the text; icon and button keep theirs.
  row->addWidget(label, 1);
  row->addWidget(ok, 0, Qt::AlignTop);
  setLayout(row);
  setFixedSize(DialogUnitsToPixels(font(), 170, 62));
}

}  // namespace platform::qt
