/*
 * Turns a message, a dialog type and a set of buttons into a finished layout: caption, icon,
 * buttons in display order, and the positions that Enter and Escape answer to. Texts and results
 * come from one constant table indexed by button value, which the small accessors read as well.
 * Nothing here keeps state, so the functions may be called in any order.
 */
#include "app/foundation/ui/dialog_texts.h"

#include <array>

namespace {

// The Korean texts of the standard dialogs, byte for byte as the program shows them ("모두 선책"
// included). Close was never replaced and keeps the library's own text.
constexpr std::string_view kWarningCaption = "경고";
constexpr std::string_view kErrorCaption = "오류";
constexpr std::string_view kInformationCaption = "알림";
constexpr std::string_view kConfirmCaption = "확인";
constexpr std::string_view kHelpCaption = "도움말";
constexpr std::string_view kNoHelpText = "도움말 없음";

// The text is a view of a literal and stays valid for the whole run, so the accessors can hand it
// out without a copy.
struct ButtonEntry {
  std::string_view text;
  TModalResult result;
};

// Indexed by TMsgDlgBtn.
constexpr std::array<ButtonEntry, 12> kButtons = {{
    {"예", mrYes},
    {"아니오", mrNo},
    {"확인", mrOk},
    {"취소", mrCancel},
    {"취소", mrAbort},
    {"재시도", mrRetry},
    {"무시", mrIgnore},
    {"전체", mrAll},
    {"모두 취소", mrNoToAll},
    {"모두 선책", mrYesToAll},
    {"도움말", mrNone},
    {"Close", mrClose},
}};

// BuildMessageDlg walks this list, so its order is the order on screen, and a button that is not
// in it would never be shown.
constexpr TMsgDlgBtn kAllButtons[] = {
    TMsgDlgBtn::mbYes,   TMsgDlgBtn::mbNo,       TMsgDlgBtn::mbOK,       TMsgDlgBtn::mbCancel,
    TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry,    TMsgDlgBtn::mbIgnore,   TMsgDlgBtn::mbAll,
    TMsgDlgBtn::mbNoToAll, TMsgDlgBtn::mbYesToAll, TMsgDlgBtn::mbHelp, TMsgDlgBtn::mbClose,
};

// The value of the button is the index, with no range check, so the rows must keep the order of
// the enum: mbHelp is 10 and reads the eleventh row.
const ButtonEntry& Entry(TMsgDlgBtn button) { return kButtons[static_cast<size_t>(button)]; }

platform::DialogIcon IconOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning: return platform::DialogIcon::Warning;
    case TMsgDlgType::mtError: return platform::DialogIcon::Error;
    case TMsgDlgType::mtInformation: return platform::DialogIcon::Information;
    case TMsgDlgType::mtConfirmation: return platform::DialogIcon::Question;
    case TMsgDlgType::mtCustom: break;
  }
  return platform::DialogIcon::None;
}

}  // namespace

std::string_view MsgDlgCaption(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning: return kWarningCaption;
    case TMsgDlgType::mtError: return kErrorCaption;
    case TMsgDlgType::mtInformation: return kInformationCaption;
    case TMsgDlgType::mtConfirmation: return kConfirmCaption;
    case TMsgDlgType::mtCustom: break;
  }
  return {};
}

std::string_view MsgDlgButtonText(TMsgDlgBtn button) { return Entry(button).text; }
std::string_view MsgDlgHelpCaption() { return kHelpCaption; }
std::string_view MsgDlgNoHelpText() { return kNoHelpText; }
TModalResult MsgDlgButtonResult(TMsgDlgBtn button) { return Entry(button).result; }

TMsgDlgLayout BuildMessageDlg(std::string_view msg, TMsgDlgType type, TMsgDlgButtons buttons,
                              TMsgDlgBtn defaultButton) {
  TMsgDlgLayout layout;
  layout.caption = std::string(MsgDlgCaption(type));
  layout.text = std::string(msg);
  layout.icon = IconOf(type);
  // OK is the last choice whether or not it is in the set. If it is not, no button matches in the
  // loop and cancelIndex stays -1.
  const TMsgDlgBtn escapeButton = buttons.Contains(TMsgDlgBtn::mbCancel) ? TMsgDlgBtn::mbCancel
                                  : buttons.Contains(TMsgDlgBtn::mbNo)   ? TMsgDlgBtn::mbNo
                                                                         : TMsgDlgBtn::mbOK;
  for (TMsgDlgBtn button : kAllButtons) {
    if (!buttons.Contains(button)) continue;
    // Counts only the buttons shown, not enum values: with Yes, No and Cancel, mbCancel has the
    // value 3 but gets index 2.
    const int index = static_cast<int>(layout.buttons.size());
    if (button == defaultButton) layout.defaultIndex = index;
    if (button == escapeButton) layout.cancelIndex = index;
    // The text is copied, so the layout owns its strings.
    layout.buttons.push_back({button, std::string(Entry(button).text), Entry(button).result});
  }
  return layout;
}
