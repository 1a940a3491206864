#pragma once
// Where the program's windows meet their screen table: BindBuiltScreens gives every built screen
// its opener in FormRegistry() (form_registry.h), so that the actions and OpenForms tokens of
// screen_table.h open them. The one place that knows every window class; the windows
// themselves only read the table. UI thread only.

// Binds the opener of every screen built so far in FormRegistry().
void BindBuiltScreens();
