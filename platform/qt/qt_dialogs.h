#pragma once
// IDialogs shown as Qt windows: message boxes (QMessageBox, Korean button texts, closed with
// DialogResult::TimedOut when their time-out runs out), a list to choose from and a text input.
// Modal, owned by the active window; call on the GUI thread with a QApplication running.

#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace platform::qt {

class QtDialogs final : public IDialogs {
 public:
  // A box closed without a button (by the window manager) answers Close.
  DialogResult ShowMessage(const MessageBoxRequest& request) override;
  int Choose(const std::string& caption, const std::string& text,
             const std::vector<std::string>& options, int defaultIndex) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
};

}  // namespace platform::qt
