#pragma once
// What the program's entry calls to run its two windows: the login window shown modally, which
// the entry may also end itself, and the main window. UI thread, with the application running.

// Creates the login window, shows it modally and returns its result when it has closed:
// QDialog::Accepted (1) only when the user is signed in.
int RunLoginFormModal();
// Ends a login window that is showing with `result` (never OK: only the login itself gives OK);
// nothing when none is showing.
void EndLoginFormModal(int result);

// Creates the main window and shows it; binds the screens built so far and the sound player the
// messenger alarms use. The program ends when it closes.
void ShowMainForm();
