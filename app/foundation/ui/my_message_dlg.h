#pragma once
// The program's message boxes. The system boxes (MessageBox, the timed MessageDlg forms,
// ShowMessage) go through platform::Dialogs(), so tests answer them headless, and need no Qt
// (foundation_ui_core); the standard message dialog (type and button set) is a Qt dialog with the
// Korean texts of dialog_texts.h (foundation_ui).
// UI thread only. An owner window is accepted for the callers' sake: boxes are modal to the
// program and centre on its active window.

#include <string>

#include "app/foundation/ui/dialog_texts.h"
#include "platform/dialogs.h"

class QWidget;

class TMyMessageDlg {
 public:
  // `type`: the system box's flags (foundation_ui::MB_*).
  static platform::DialogResult MessageBox(const std::string& text, const std::string& caption,
                                           unsigned type);
  // Information box with OK that closes by itself after `milliseconds` with
  // platform::DialogResult::TimedOut (32000).
  static platform::DialogResult MessageDlg(const std::string& msg, const std::string& caption,
                                           int milliseconds);
  static platform::DialogResult MessageDlg(QWidget* owner, const std::string& msg,
                                           const std::string& caption, int milliseconds);
  // The same with the caller's flags.
  static platform::DialogResult MessageDlg(const std::string& msg, const std::string& caption,
                                           unsigned type, int milliseconds);
  // The standard dialog: caption by type, buttons in their fixed order. Windows that stay on top
  // are lowered while it shows. Help shows that there is no help and leaves the dialog open;
  // Escape presses the cancel button (Cancel, No or OK), closing the window answers mrCancel.
  static TModalResult MessageDlg(const std::string& msg, TMsgDlgType dlgType,
                                 TMsgDlgButtons buttons, int helpCtx, TMsgDlgBtn defaultButton);
  // Information box with OK.
  static void ShowMessage(const std::string& msg, QWidget* owner, const std::string& title);
};

TMyMessageDlg& MyMessageDlg();

// Gives the toolkit's own standard buttons (QMessageBox, QDialogButtonBox) the Korean texts.
// Call once after the QApplication exists and before any dialog shows.
void InstallKoreanDialogTexts();
