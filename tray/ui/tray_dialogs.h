#pragma once
// The tray's modeless windows: the information window and the notice window. Closing either only
// hides it; both keep their contents until the program ends. GUI thread only.

#include <QDialog>
#include <QString>

class QPlainTextEdit;

namespace tray::ui {

class CInfoDlg final : public QDialog {
 public:
  explicit CInfoDlg(QWidget* parent = nullptr);
};

class CNoticeDlg final : public QDialog {
 public:
  // `text` as ReadNoticeText gives it ("\r\n" line ends).
  explicit CNoticeDlg(const QString& text, QWidget* parent = nullptr);
  QString Text() const;

 private:
  QPlainTextEdit* text_;
};

}  // namespace tray::ui
