/*
 * Paints the logo and the program icon with QPainter, so no image files are needed. The logo has a
 * fixed size, while the icon's drawing routine scales to the size it is handed.
 */
#include "tray/ui/tray_pictures.h"

#include <QColor>
#include <QFont>
#include <QPainter>

#include "platform/qt/small_dialogs.h"

namespace tray::ui {

namespace {

const QColor kBrandBlue(0x1f, 0x4e, 0x9c);
const QColor kBrandGold(0xf2, 0xb1, 0x1b);

}  // namespace

QPixmap TrayLogo() {
  QPixmap logo(kLogoWidth, kLogoHeight);
  // A new pixmap has undefined contents; without this the area outside the rounded corners could
  // show garbage.
  logo.fill(Qt::transparent);
  QPainter painter(&logo);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kBrandBlue);
  painter.drawRoundedRect(QRectF(0, 0, kLogoWidth, kLogoHeight), 6, 6);
  painter.setBrush(kBrandGold);
  painter.drawEllipse(QRectF(6, 8, 24, 24));
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(18);
  painter.setFont(font);
  painter.setPen(Qt::white);
  // The text area runs from 34, past the circle's edge at 30, to 92, four short of the right edge.
  painter.drawText(QRectF(34, 0, kLogoWidth - 38, kLogoHeight), Qt::AlignCenter, "API");
  return logo;
}

QIcon TrayIcon() {
  return platform::qt::PaintedIcon([](QPainter& painter, int size) {
    painter.setBrush(kBrandBlue);
    painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
    painter.setBrush(kBrandGold);
    // At size 32 the inset is 8 and the circle is 16 wide.
    const qreal inset = size / 4.0;
    painter.drawEllipse(QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
  });
}

}  // namespace tray::ui
