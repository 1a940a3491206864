#pragma once
// The message boxes the client cores show (folder-internal): all go through platform::Dialogs(),
// so the program shows them as windows and tests record them headless. User-interface thread.

#include <string>

#include "platform/dialogs.h"

namespace client_detail {

inline constexpr char kMsgCaption[] = "알림";
inline constexpr char kConfirmCaption[] = "확인";

// The self-closing information box of the program; 0 ms keeps it until it is closed.
inline void ShowTimedMessage(const std::string& text, int milliseconds,
                             const std::string& caption = kMsgCaption) {
  platform::MessageBoxRequest request;
  request.text = text;
  request.caption = caption;
  request.buttons = platform::DialogButtons::Ok;
  request.icon = platform::DialogIcon::Information;
  request.timeoutMs = milliseconds;
  platform::Dialogs().ShowMessage(request);
}

// An information box with OK.
inline void ShowInformation(const std::string& text) { ShowTimedMessage(text, 0); }

// A question with Yes and No, Yes the default; true for Yes.
inline bool ConfirmYes(const std::string& text) {
  platform::MessageBoxRequest request;
  request.text = text;
  request.caption = kConfirmCaption;
  request.buttons = platform::DialogButtons::YesNo;
  request.icon = platform::DialogIcon::Question;
  request.defaultButton = 0;
  return platform::Dialogs().ShowMessage(request) == platform::DialogResult::Yes;
}

}  // namespace client_detail
