#pragma once
// The open-windows list: at the main window's close every showing screen writes one token into
// the settings' OpenForms (SaveOpenedForms), and after the next start the tokens reopen their
// screens (LoadOpenedForms), through FormRegistry() and MainActionList() by the rules of
// screen_table.h. Reopening never changes the list. UI thread only.

#include <string>
#include <vector>

class QWidget;

// The main window shows before the reopening starts.
inline constexpr int kLoadOpenedFormsDelayMs = 3000;

// The token of a window, empty when it writes none.
std::string OpenFormToken(const QWidget& form);

// The tokens of the showing windows, in the program's window order; the settings' OpenForms
// replaced by them and the settings file saved. The list goes to the "DEBUG" log.
std::vector<std::string> SaveOpenedForms();

// Reopens the screens of the settings' OpenForms in order; screens that need their data first
// follow kDelayedReopenMs later. Tokens that are not texts, or that no rule takes, are skipped
// with a log line.
void LoadOpenedForms();

// LoadOpenedForms, kLoadOpenedFormsDelayMs from now on the user-interface loop.
void ScheduleLoadOpenedForms();
