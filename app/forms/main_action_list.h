#pragma once
// MainActionList: one QAction per action of the main window's table (screen_table.h), its
// objectName() the action's name, with its caption and hotkey. A screen action opens its screen
// through FormRegistry() and is enabled only while that screen is built; the main window gives its
// own actions their handlers. The all-menus panel's buttons and the main window's bar and menus
// use these actions, so captions, visibility and enabled states follow them. UI thread only.

#include <QObject>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QKeySequence;

class TMainActionList final : public QObject {
 public:
  explicit TMainActionList(QObject* parent = nullptr);
  ~TMainActionList() override;

  // Null for a name that is not in the table.
  QAction* Action(std::string_view name) const;
  const std::vector<QAction*>& Actions() const { return FActions; }

  // What the action does from now on (the main window's own actions); replaces its opener.
  void SetHandler(std::string_view name, std::function<void()> handler);

  // Runs the action as its menu entry would: nothing when it is disabled; false then, and for an
  // unknown name.
  bool Execute(std::string_view name);
  // Runs the enabled action whose hotkey is keys; false when there is none.
  bool ExecuteShortcut(const QKeySequence& keys);

  // Enables each action whose screen is built and disables the others; actions without a screen
  // stay as they are. Run again after binding screens.
  void UpdateScreenActions();

 private:
  void Run(const std::string& name);

  std::vector<QAction*> FActions;  // children of this object
  std::map<std::string, std::function<void()>, std::less<>> FHandlers;
};

// The process-wide action list, made on first use (after the QApplication); freed at
// finalization.
TMainActionList& MainActionList();
