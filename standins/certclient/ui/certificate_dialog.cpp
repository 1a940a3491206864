/*
 * Shows a modal window in which the user picks a certificate subject and types its password, and
 * returns both through the certificate client's dialog interface. Choose builds a new dialog for
 * each call, runs it, and copies the row and password out before the dialog goes out of scope.
 * HostCertificateDialog hands out one shared object, and only on the thread that owns a
 * QApplication; the exported C function returns that same pointer.
 */
#include "standins/certclient/ui/certificate_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace certclient {

CertificateChoiceDialog::CertificateChoiceDialog(const std::vector<std::string>& subjects,
                                                 const std::string& error, QWidget* parent)
    : QDialog(parent),
      list_(new QListWidget(this)),
      error_(new QLabel(this)),
      password_(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("인증서 선택"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("사용할 인증서를 선택하십시오."), this));
  for (const std::string& subject : subjects) list_->addItem(QString::fromStdString(subject));
  if (list_->count() > 0) list_->setCurrentRow(0);
  layout->addWidget(list_);
  error_->setText(QString::fromStdString(error));
  error_->setStyleSheet(QStringLiteral("color: #c00000"));
  error_->setVisible(!error.empty());
  layout->addWidget(error_);
  layout->addWidget(new QLabel(QStringLiteral("인증서 비밀번호"), this));
  password_->setEchoMode(QLineEdit::Password);
  layout->addWidget(password_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setText(QStringLiteral("확인"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("취소"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Nothing to sign with until a certificate is chosen.
  const auto update = [this] { ok_->setEnabled(list_->currentRow() >= 0); };
  connect(list_, &QListWidget::currentRowChanged, this, update);
  // Row 0 was selected before the signal was connected, so the Ok button needs this first call to
  // get its starting state.
  update();
  password_->setFocus();
}

// The child widgets are deleted by the base class after this body, so password_ is still valid
// here.
CertificateChoiceDialog::~CertificateChoiceDialog() { password_->clear(); }

int CertificateChoiceDialog::SelectedIndex() const { return list_->currentRow(); }

std::string CertificateChoiceDialog::TakePassword() {
  QString text = password_->text();
  std::string utf8 = text.toStdString();
  text.fill(QChar(0));
  password_->clear();
  return utf8;
}

bool QtCertificateDialog::Choose(const std::vector<std::string>& subjects, const std::string& error,
                                 int& index, std::string& password) {
  CertificateChoiceDialog dialog(subjects, error,
                                 parent_ != nullptr ? parent_ : QApplication::activeWindow());
  // accept() can also be called without the Ok button, so the row is tested as well. On false,
  // index and password keep the caller's values.
  if (dialog.exec() != QDialog::Accepted || dialog.SelectedIndex() < 0) return false;
  index = dialog.SelectedIndex();
  password = dialog.TakePassword();
  return true;
}

ICertificateDialog* HostCertificateDialog() {
  // The cast also gives null for a plain QCoreApplication, which cannot show widgets.
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr || QThread::currentThread() != app->thread()) return nullptr;
  static QtCertificateDialog dialog;
  return &dialog;
}

}  // namespace certclient

extern "C" __attribute__((visibility("default"))) certclient::ICertificateDialog*
sk_standin_HostDialog() {
  return certclient::HostCertificateDialog();
}
