#pragma once
// CLoginDlg: the first window of the tool. It takes the broker user id, the password and the
// certificate password, lets the user choose one of four API servers, initialises the API library
// once per process against the chosen server and signs in. It ends with OK on a successful login
// or when the API announces that updated files need a restart (RestartMark), with Cancel when the
// user quits or the API cannot be initialised. Passwords are never logged or kept beyond the
// call; after the request the fields show twelve X letters.

#include <QDialog>
#include <QPixmap>
#include <memory>
#include <string>

#include "platform/message_windows.h"
#include "tools/datlux/core/settings.h"

class QComboBox;
class QLineEdit;

namespace datlux {

class CPCImageButton;
class NoticeWindow;

class CLoginDlg final : public QDialog {
 public:
  explicit CLoginDlg(DatluxSettings settings, QWidget* parent = nullptr);
  ~CLoginDlg() override;

  bool RestartMark() const { return m_bRestart; }
  uint32_t ServerFlags() const { return m_nServerFlags; }
  QString StatusText() const { return m_strStatus; }
  platform::HWND NoticeHandle() const;

  void OnConnect();
  void OnServerChange();
  void OnLogin(int64_t outcome, int64_t errorCode);
  void OnSystemMessage(int32_t code);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowMessage(const QString& text);

  DatluxSettings m_settings;
  QPixmap m_background;
  QString m_strStatus;
  QRect m_rcStatus, m_rcUserId, m_rcPassword, m_rcCertPassword;
  CPCImageButton* m_btnQuit;
  CPCImageButton* m_btnConnect;
  QLineEdit* m_editUserId;
  QLineEdit* m_editPassword;
  QLineEdit* m_editCertPassword;
  QComboBox* m_cmbServer;
  bool m_bRestart = false;
  uint32_t m_nServerFlags = 0;
  std::unique_ptr<NoticeWindow> m_notice;
};

// The dialogs' label font: the family of the settings ("굴림체" by default) at 9 points, falling
// back to the CJK fonts of the system where the family is missing.
void SetLabelFontFamily(const QString& family);
QFont LabelFont();

}  // namespace datlux
