// The system boxes of TMyMessageDlg: requests of platform::Dialogs() without a widget of their
// own, so that programs without windows of this library (and their tests) can show them.
#include "app/foundation/ui/message_box_type.h"
#include "app/foundation/ui/my_message_dlg.h"
#include "platform/singletons.h"

namespace {

using foundation_ui::MB_ICONINFORMATION;
using foundation_ui::MB_OK;
using foundation_ui::MB_SETFOREGROUND;
using foundation_ui::MB_SYSTEMMODAL;
using foundation_ui::MB_TOPMOST;

// The one way from the system boxes to the platform: every overload here ends in this call, which
// packs flags and time-out into a request.
platform::DialogResult ShowSystemBox(const std::string& text, const std::string& caption,
                                     unsigned type, int milliseconds) {
  return platform::Dialogs().ShowMessage(
      foundation_ui::MessageBoxRequestFromType(text, caption, type, milliseconds));
}

}  // namespace

platform::DialogResult TMyMessageDlg::MessageBox(const std::string& text, const std::string& caption,
                                                 unsigned type) {
  // The caller's flags pass unchanged, and 0 means the box has no time-out.
  return ShowSystemBox(text, caption, type, 0);
}

platform::DialogResult TMyMessageDlg::MessageDlg(const std::string& msg, const std::string& caption,
                                                 int milliseconds) {
  // The flags combine to 0x11040, of which the request keeps only the OK button and the
  // information icon; the modality and foreground bits fall outside its masks.
  return ShowSystemBox(msg, caption, MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL | MB_SETFOREGROUND,
                       milliseconds);
}

platform::DialogResult TMyMessageDlg::MessageDlg(QWidget* /*owner*/, const std::string& msg,
                                                 const std::string& caption, int milliseconds) {
  // The arguments select the overload with text, caption and time-out, so this does not call
  // itself. The owner is not used.
  return MessageDlg(msg, caption, milliseconds);
}

platform::DialogResult TMyMessageDlg::MessageDlg(const std::string& msg, const std::string& caption,
                                                 unsigned type, int milliseconds) {
  // The added bits lie above the button, icon and default button digits, so the caller's choice of
  // those is not disturbed.
  return ShowSystemBox(msg, caption, type | MB_SYSTEMMODAL | MB_SETFOREGROUND, milliseconds);
}

void TMyMessageDlg::ShowMessage(const std::string& msg, QWidget* /*owner*/, const std::string& title) {
  // No time-out: the box waits for the user, and its result is dropped.
  ShowSystemBox(msg, title, MB_OK | MB_ICONINFORMATION | MB_TOPMOST, 0);
}

TMyMessageDlg& MyMessageDlg() { return platform::Singleton<TMyMessageDlg>::Instance(); }
