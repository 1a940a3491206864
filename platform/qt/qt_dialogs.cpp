/*
 * Builds each dialog on the stack, runs it with exec(), which blocks in a nested event loop, and
 * turns the outcome into a plain answer. Texts go in as UTF-8 through FromUtf8. ShowMessage
 * remembers which DialogResult each button stands for, so that the clicked one can be looked up
 * afterwards, while Choose and InputQuery go by whether the dialog was accepted. The parent is the
 * window active at the call, or none.
 */
#include "platform/qt/qt_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace platform::qt {

namespace {

// Button texts of the system.
constexpr const char* kOkText = "확인";
constexpr const char* kCancelText = "취소";
constexpr const char* kYesText = "예";
constexpr const char* kNoText = "아니오";
constexpr const char* kRetryText = "다시 시도";
constexpr const char* kAbortText = "중단";
constexpr const char* kIgnoreText = "무시";

// The size is passed on, so the text is not cut at an embedded zero byte.
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString ButtonText(DialogResult result) {
  switch (result) {
    case DialogResult::Ok: return QString::fromUtf8(kOkText);
    case DialogResult::Cancel: return QString::fromUtf8(kCancelText);
    case DialogResult::Yes: return QString::fromUtf8(kYesText);
    case DialogResult::No: return QString::fromUtf8(kNoText);
    case DialogResult::Retry: return QString::fromUtf8(kRetryText);
    case DialogResult::Abort: return QString::fromUtf8(kAbortText);
    case DialogResult::Ignore: return QString::fromUtf8(kIgnoreText);
    default: return {};
  }
}

// The role decides where the platform's button layout puts a button, so the order on screen can
// differ from the order of adding.
QMessageBox::ButtonRole RoleOf(DialogResult result) {
  switch (result) {
    case DialogResult::Cancel:
    case DialogResult::Abort: return QMessageBox::RejectRole;
    case DialogResult::Yes: return QMessageBox::YesRole;
    case DialogResult::No: return QMessageBox::NoRole;
    default: return QMessageBox::AcceptRole;
  }
}

QMessageBox::Icon IconOf(DialogIcon icon) {
  switch (icon) {
    case DialogIcon::Information: return QMessageBox::Information;
    case DialogIcon::Warning: return QMessageBox::Warning;
    case DialogIcon::Error: return QMessageBox::Critical;
    case DialogIcon::Question: return QMessageBox::Question;
    case DialogIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

DialogResult QtDialogs::ShowMessage(const MessageBoxRequest& request) {
  QMessageBox box(IconOf(request.icon), FromUtf8(request.caption), FromUtf8(request.text),
                  QMessageBox::NoButton, QApplication::activeWindow());
  std::vector<std::pair<QAbstractButton*, DialogResult>> buttons;
  for (DialogResult result : ButtonResults(request.buttons)) {
    // The pairs are the way back from a button to its answer: box owns the buttons, and the
    // pointers hold as long as box does.
    buttons.emplace_back(box.addButton(ButtonText(result), RoleOf(result)), result);
    // Escape then counts as a click on this button, so the lookup below answers Cancel.
    if (result == DialogResult::Cancel) box.setEscapeButton(buttons.back().first);
  }
  // An index outside the list falls back to the first button: with three buttons 2 picks the
  // third, but 3 and -1 pick the first. The list must hold at least one button.
  const int defaultIndex =
      request.defaultButton >= 0 && request.defaultButton < static_cast<int>(buttons.size())
          ? request.defaultButton
          : 0;
  // The cast holds because addButton with a text and a role makes a QPushButton.
  box.setDefaultButton(static_cast<QPushButton*>(buttons[static_cast<size_t>(defaultIndex)].first));

  bool timedOut = false;
  QTimer timeout;
  timeout.setSingleShot(true);
  // done() ends exec() without a click, so the flag is what tells a time-out from other ways of
  // closing.
  QObject::connect(&timeout, &QTimer::timeout, &box, [&] {
    timedOut = true;
    box.done(QDialog::Rejected);
  });
  // Started before exec(), which blocks; the timer fires from the loop inside it. With 0 or less
  // it is not started and the box waits for the user.
  if (request.timeoutMs > 0) timeout.start(request.timeoutMs);
  box.exec();

  if (timedOut) return DialogResult::TimedOut;
  for (const auto& [button, result] : buttons) {
    if (button == box.clickedButton()) return result;
  }
  return DialogResult::Close;
}

int QtDialogs::Choose(const std::string& caption, const std::string& text,
                      const std::vector<std::string>& options, int defaultIndex) {
  QDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(FromUtf8(caption));
  auto* layout = new QVBoxLayout(&dialog);
  if (!text.empty()) layout->addWidget(new QLabel(FromUtf8(text), &dialog));
  auto* list = new QListWidget(&dialog);
  for (const std::string& option : options) list->addItem(FromUtf8(option));
  // An index out of range leaves the selection to the list.
  if (defaultIndex >= 0 && defaultIndex < static_cast<int>(options.size())) list->setCurrentRow(defaultIndex);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8(kOkText));
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8(kCancelText));
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // The double click has already made its item the current one, so accepting here returns that
  // row.
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);

  if (dialog.exec() != QDialog::Accepted) return -1;
  // currentRow() is -1 when no row is current, so OK without a choice, as in an empty list, gives
  // the same answer as Cancel.
  return list->currentRow();
}

bool QtDialogs::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  QInputDialog dialog(QApplication::activeWindow());
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(FromUtf8(caption));
  dialog.setLabelText(FromUtf8(prompt));
  dialog.setTextValue(FromUtf8(value));
  dialog.setOkButtonText(QString::fromUtf8(kOkText));
  dialog.setCancelButtonText(QString::fromUtf8(kCancelText));
  // Leaves before the assignment, so a cancelled input keeps the caller's value as it was.
  if (dialog.exec() != QDialog::Accepted) return false;
  value = dialog.textValue().toStdString();
  return true;
}

}  // namespace platform::qt
