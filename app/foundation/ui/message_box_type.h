#pragma once
// The type flags of the system message box as the program passes them (buttons, icon, default
// button, modality), and their translation into a request of platform::IDialogs. Modality,
// foreground and topmost flags have no counterpart there: every box is modal to the program.

#include <string>

#include "platform/dialogs.h"

namespace foundation_ui {

inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_ICONHAND = 0x10;
inline constexpr unsigned MB_ICONERROR = MB_ICONHAND;
inline constexpr unsigned MB_ICONSTOP = MB_ICONHAND;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr unsigned MB_ICONASTERISK = 0x40;
inline constexpr unsigned MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr unsigned MB_DEFBUTTON1 = 0x0;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_SYSTEMMODAL = 0x1000;
inline constexpr unsigned MB_SETFOREGROUND = 0x10000;
inline constexpr unsigned MB_TOPMOST = 0x40000;

// What a box with a time-out answers when its time ran out.
inline constexpr int IDTIMEOUT = 32000;

// A button set the platform lacks (cancel, try again, continue) shows OK; a time-out of 0 or
// less means none.
platform::MessageBoxRequest MessageBoxRequestFromType(std::string text, std::string caption,
                                                      unsigned type, int timeoutMs);

}  // namespace foundation_ui
