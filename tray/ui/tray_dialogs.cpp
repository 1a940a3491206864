/*
 * Builds the tray's two dialogs from labels, a read-only text box and layouts. The notice text is
 * handed over once, at construction, and Text reads it back from the box, so the widget holds the
 * sole copy the dialog keeps.
 */
#include "tray/ui/tray_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "platform/qt/small_dialogs.h"
#include "tray/ui/tray_pictures.h"

namespace tray::ui {

CInfoDlg::CInfoDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("쿠오렐 오픈 API"));
  setWindowIcon(TrayIcon());
  auto* logo = new QLabel(this);
  logo->setObjectName("logo");
  logo->setPixmap(TrayLogo());
  logo->setAlignment(Qt::AlignCenter);
  auto* text = new QLabel(QString::fromUtf8("쿠오렐 오픈 API"), this);
  text->setObjectName("titleText");
  text->setAlignment(Qt::AlignCenter);
  auto* column = new QVBoxLayout(this);
  column->addWidget(logo);
  column->addWidget(text);
  // Dialog units scale with the font, so the window grows with larger text.
  resize(platform::qt::DialogUnitsToPixels(font(), 196, 104));
}

CNoticeDlg::CNoticeDlg(const QString& text, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("공지사항"));
  setWindowIcon(TrayIcon());
  text_ = new QPlainTextEdit(this);
  text_->setObjectName("noticeText");
  text_->setReadOnly(true);
  // A copy is converted because the caller's text is const; Text therefore returns "\n" line ends.
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text_->setPlainText(shown);
  // The box shows where the text was inserted last: its end.
  text_->moveCursor(QTextCursor::End);
  text_->ensureCursorVisible();
  auto* close = new QPushButton(QString::fromUtf8("닫기"), this);
  close->setObjectName("closeButton");
  // Hiding keeps the widget and its text, so a later show needs no rebuilding.
  connect(close, &QPushButton::clicked, this, &QDialog::hide);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  auto* column = new QVBoxLayout(this);
  // The stretch factor gives extra height to the text box and leaves the button row at its own
  // height.
  column->addWidget(text_, 1);
  column->addLayout(buttons);
  resize(platform::qt::DialogUnitsToPixels(font(), 318, 184));
}

QString CNoticeDlg::Text() const { return text_->toPlainText(); }

}  // namespace tray::ui
