#pragma once
// CLogoutDlg: the exit dialog with the session's start and end times; OK ends the program,
// Cancel keeps it running.

#include <QDialog>
#include <QPixmap>

#include "platform/date_time.h"

namespace datlux {

class CPCImageButton;

class CLogoutDlg final : public QDialog {
 public:
  CLogoutDlg(const platform::DateTimeParts& start, const platform::DateTimeParts& end,
             QWidget* parent = nullptr);

  QString StartText() const { return m_strStart; }
  QString EndText() const { return m_strEnd; }
  CPCImageButton* OkButton() const { return m_btnOk; }
  CPCImageButton* CancelButton() const { return m_btnCancel; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap m_background;
  QString m_strStart;
  QString m_strEnd;
  CPCImageButton* m_btnOk;
  CPCImageButton* m_btnCancel;
};

}  // namespace datlux
