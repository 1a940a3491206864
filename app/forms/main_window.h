#pragma once
// The main window as the windows it opens see it (the toast stacks, the my-page window): the
// screen it shows on and its stay-on-top rule, so that they need not include the main window.
// TMainForm registers itself while it lives. UI thread only.

class QScreen;

class IMainWindow {
 public:
  // The screen the main window shows on; null when it has none.
  virtual QScreen* MainScreen() const = 0;
  // Raises the window above others, or not, as the settings say.
  virtual void ApplyStayOnTop() = 0;

 protected:
  ~IMainWindow() = default;
};

// The main window while it lives (from the end of its construction to the end of its
// destructor's body), else null.
IMainWindow* ExistingMainWindow();
// Called by the main window only.
void SetExistingMainWindow(IMainWindow* window);
