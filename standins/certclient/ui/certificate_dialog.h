#pragma once
// The certificate choice as the user sees it: a modal dialog with the subject DNs of the store, a
// masked password entry and the reason the last password failed; and the certificate client's
// dialog interface over it, which the program installs with certclient::SetCertificateDialog.

#include <QDialog>
#include <string>
#include <vector>

#include "standins/certclient/certclient.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace certclient {

class CertificateChoiceDialog : public QDialog {
 public:
  CertificateChoiceDialog(const std::vector<std::string>& subjects, const std::string& error,
                          QWidget* parent = nullptr);
  ~CertificateChoiceDialog() override;

  // The chosen row, -1 for none.
  int SelectedIndex() const;
  // The typed password (UTF-8); the entry is emptied.
  std::string TakePassword();

  QListWidget* List() const { return list_; }
  QLineEdit* PasswordEntry() const { return password_; }
  QPushButton* OkButton() const { return ok_; }

 private:
  QListWidget* list_;
  QLabel* error_;
  QLineEdit* password_;
  QPushButton* ok_;
};

// The dialog of the calling thread's Qt application (the active window its parent unless one is
// given), null when the thread runs none.
ICertificateDialog* HostCertificateDialog();

class QtCertificateDialog : public ICertificateDialog {
 public:
  explicit QtCertificateDialog(QWidget* parent = nullptr) : parent_(parent) {}
  bool Choose(const std::vector<std::string>& subjects, const std::string& error, int& index,
              std::string& password) override;

 private:
  QWidget* parent_;
};

}  // namespace certclient
