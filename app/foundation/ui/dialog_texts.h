#pragma once
// The standard message dialog of the program: its Korean captions and button texts, and the
// layout that a dialog of a type and a button set gets (button order, answers, default and
// escape buttons). Plain data, no toolkit: the Qt dialog (my_message_dlg.h) only shows it.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs.h"

// The answer of a modal dialog, as the class library numbers it.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrClose = 8;
inline constexpr TModalResult mrAll = 12;
inline constexpr TModalResult mrNoToAll = 13;
inline constexpr TModalResult mrYesToAll = 14;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// In the order the dialog shows them.
enum class TMsgDlgBtn {
  mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp,
  mbClose
};

// A set of buttons.
class TMsgDlgButtons {
 public:
  constexpr TMsgDlgButtons() = default;
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
    for (TMsgDlgBtn b : buttons) bits_ |= Bit(b);
  }
  constexpr bool Contains(TMsgDlgBtn b) const { return (bits_ & Bit(b)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }

 private:
  static constexpr uint16_t Bit(TMsgDlgBtn b) { return static_cast<uint16_t>(1u << static_cast<int>(b)); }
  uint16_t bits_ = 0;
};

// The caption of a dialog type; empty for mtCustom (the program's title is shown then).
std::string_view MsgDlgCaption(TMsgDlgType type);
std::string_view MsgDlgButtonText(TMsgDlgBtn button);
// What a help button shows while the program has no help: caption and text.
std::string_view MsgDlgHelpCaption();
std::string_view MsgDlgNoHelpText();

// The answer of a button; mrNone for help, which does not close the dialog.
TModalResult MsgDlgButtonResult(TMsgDlgBtn button);

struct TMsgDlgButtonLayout {
  TMsgDlgBtn button;
  std::string text;
  TModalResult result;
};

struct TMsgDlgLayout {
  std::string caption;
  std::string text;
  platform::DialogIcon icon = platform::DialogIcon::None;
  std::vector<TMsgDlgButtonLayout> buttons;
  int defaultIndex = -1;  // the button that Enter presses; -1 when defaultButton is not shown
  int cancelIndex = -1;   // the button that Escape presses: Cancel, else No, else OK; -1 for none
};

TMsgDlgLayout BuildMessageDlg(std::string_view msg, TMsgDlgType type, TMsgDlgButtons buttons,
                              TMsgDlgBtn defaultButton);
