/*
 * Splits a packed flag word into the separate fields of a platform message box request. Each group
 * of flags occupies its own hex digit, so a mask isolates it before it is compared or shifted.
 * Bits outside the three masks never reach the request.
 */
#include "app/foundation/ui/message_box_type.h"

#include <utility>

namespace foundation_ui {

namespace {

constexpr unsigned kButtonsMask = 0xF;
constexpr unsigned kIconMask = 0xF0;
constexpr unsigned kDefaultButtonMask = 0xF00;
constexpr unsigned kDefaultButtonShift = 8;

platform::DialogButtons ButtonsOf(unsigned type) {
  using B = platform::DialogButtons;
  // Compared as a whole number, not bit by bit: 0x24 masks to 4, which is Yes/No, and its 0x20 is
  // left for IconOf.
  switch (type & kButtonsMask) {
    case MB_OKCANCEL: return B::OkCancel;
    case MB_ABORTRETRYIGNORE: return B::AbortRetryIgnore;
    case MB_YESNOCANCEL: return B::YesNoCancel;
    case MB_YESNO: return B::YesNo;
    case MB_RETRYCANCEL: return B::RetryCancel;
    default: return B::Ok;
  }
}

platform::DialogIcon IconOf(unsigned type) {
  using I = platform::DialogIcon;
  switch (type & kIconMask) {
    case MB_ICONHAND: return I::Error;
    case MB_ICONQUESTION: return I::Question;
    case MB_ICONEXCLAMATION: return I::Warning;
    case MB_ICONASTERISK: return I::Information;
    default: return I::None;
  }
}

}  // namespace

platform::MessageBoxRequest MessageBoxRequestFromType(std::string text, std::string caption,
                                                      unsigned type, int timeoutMs) {
  platform::MessageBoxRequest request;
  request.text = std::move(text);
  request.caption = std::move(caption);
  request.buttons = ButtonsOf(type);
  request.icon = IconOf(type);
  // The shift makes a zero-based index: MB_DEFBUTTON2 is 0x100, which becomes 1.
  request.defaultButton = static_cast<int>((type & kDefaultButtonMask) >> kDefaultButtonShift);
  request.timeoutMs = timeoutMs > 0 ? timeoutMs : 0;
  return request;
}

}  // namespace foundation_ui
