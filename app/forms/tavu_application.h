#pragma once
// TTavuApplication: the program's QApplication. It logs an exception that escapes an event
// handler ("ApplicationEvents|..." under "Exception") instead of ending the program; offers a key
// press that no widget of its window accepted to the hotkey hook (the main window's actions, by
// key sequence); announces activation and deactivation of the program on the default message
// manager; runs the left-press hooks before a left button press reaches its widget; and keeps the
// program's windows in the order they were first shown. The designs' Windows font faces draw with
// the installed Korean face. UI thread only.

#include <QApplication>
#include <QPointer>

#include <functional>
#include <map>
#include <vector>

class QKeyEvent;
class QPoint;

class TTavuApplication final : public QApplication {
 public:
  // True when the key press was taken.
  using THotkeyHook = std::function<bool(const QKeyEvent& key)>;
  // The widget under the press and the press's position on the screen.
  using TLeftPressHook = std::function<void(QWidget* target, const QPoint& globalPos)>;

  TTavuApplication(int& argc, char** argv);
  ~TTavuApplication() override;

  // The running application when it is this class, else null.
  static TTavuApplication* Instance();

  bool notify(QObject* receiver, QEvent* event) override;

  void SetHotkeyHook(THotkeyHook hook) { FHotkeyHook = std::move(hook); }
  int AddLeftPressHook(TLeftPressHook hook);
  void RemoveLeftPressHook(int id);

  // The top-level windows that have been shown and still exist, first shown first.
  std::vector<QWidget*> Forms() const;

 private:
  bool NotifyGuarded(QObject* receiver, QEvent* event);
  void OnApplicationStateChanged(Qt::ApplicationState state);
  void NoteShown(QWidget* window);
  void RunLeftPressHooks(QWidget* target, const QPoint& globalPos);

  THotkeyHook FHotkeyHook;
  std::map<int, TLeftPressHook> FLeftPressHooks;
  int FNextHookId = 1;
  bool FIsActive = false;
  std::vector<QPointer<QWidget>> FForms;
};

// The program's windows in their order: TTavuApplication's when it runs, else Qt's top-level
// widgets. Menus, tool tips and windows owned by another window are left out.
std::vector<QWidget*> ScreenForms();
