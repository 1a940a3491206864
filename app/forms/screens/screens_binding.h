#pragma once
// Binds the pick-list, ranking, theme and expert screens to their window classes in the screen
// registry (form_registry.h), so that the main window's actions and the reopening of saved
// windows open them. UI thread only.

class TFormRegistry;

void BindPickListScreens(TFormRegistry& registry);
