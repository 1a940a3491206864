/*
 * Shows when the session began and ended and asks whether to leave. The constructor formats both
 * times once, so they stand still while the dialog is open; paintEvent draws them over the
 * background, and the two buttons end the dialog through QDialog's accept and reject.
 */
#include "tools/datlux/ui/logout_dlg.h"

#include <QPainter>

#include "tools/datlux/core/log_line.h"
#include "tools/datlux/ui/image_button.h"
#include "tools/datlux/ui/login_dlg.h"
#include "tools/datlux/ui/qt_text.h"

namespace datlux {

CLogoutDlg::CLogoutDlg(const platform::DateTimeParts& start, const platform::DateTimeParts& end,
                       QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog),
      m_strStart(QString::fromUtf8("시작시간: ") + ToQString(FormatSessionTime(start))),
      m_strEnd(QString::fromUtf8("종료시간: ") + ToQString(FormatSessionTime(end))),
      m_btnOk(new CPCImageButton(this)),
      m_btnCancel(new CPCImageButton(this)) {
  setObjectName("logoutDialog");
  EnsurePictures();
  m_btnOk->setObjectName("okButton");
  m_btnCancel->setObjectName("cancelButton");
  m_background.load(":/datlux/logout_background.png");
  // Without the picture the dialog keeps a default size that still holds the buttons at their
  // fixed places.
  if (m_background.isNull()) {
    resize(300, 263);
  } else {
    setFixedSize(m_background.size());
  }
  m_btnOk->SetImageStrip(QPixmap(":/datlux/ok_button.png"));
  m_btnCancel->SetImageStrip(QPixmap(":/datlux/cancel_button.png"));
  m_btnOk->move(176, 224);
  m_btnCancel->move(231, 224);
  connect(m_btnOk, &QAbstractButton::clicked, this, &QDialog::accept);
  connect(m_btnCancel, &QAbstractButton::clicked, this, &QDialog::reject);
}

void CLogoutDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!m_background.isNull()) painter.drawPixmap(0, 0, m_background);
  // Uses the family last given to SetLabelFontFamily, which the login dialog sets.
  painter.setFont(LabelFont());
  painter.setPen(QColor(183, 183, 183));
  const int w = width();
  // Both corners count: at a width of 300 the line spans 40 to 260, 221 pixels.
  painter.drawText(QRect(QPoint(40, 115), QPoint(w - 40, 133)), Qt::AlignCenter, m_strStart);
  painter.drawText(QRect(QPoint(40, 136), QPoint(w - 40, 154)), Qt::AlignCenter, m_strEnd);
}

}  // namespace datlux
