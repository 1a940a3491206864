/*
 * Builds one QAction per table entry and routes its triggering to Run, which prefers a handler set
 * with SetHandler and otherwise opens the entry's screen through the form registry. Execute and
 * ExecuteShortcut trigger the QAction itself, so menus, buttons and hotkeys share that one path
 * and its enabled state. Screens bound after construction need another UpdateScreenActions call.
 */
#include "app/forms/main_action_list.h"

#include <QAction>
#include <QKeySequence>

#include "app/forms/form_registry.h"
#include "app/forms/screen_table.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/singletons.h"

TMainActionList::TMainActionList(QObject* parent) : QObject(parent) {
  setObjectName("MainActionList");
  for (const TMainActionInfo& info : MainActionInfos()) {
    auto* action = new QAction(QString::fromUtf8(info.Caption), this);
    action->setObjectName(info.Name);
    if (*info.Hotkey != '\0') {
      action->setShortcut(
          QKeySequence(QString::fromLatin1(info.Hotkey), QKeySequence::PortableText));
    }
    const std::string name = info.Name;
    // The lambda keeps the name and Run looks the handler up when the action fires, so SetHandler
    // takes effect after the connection is made.
    connect(action, &QAction::triggered, this, [this, name] { Run(name); });
    FActions.push_back(action);
  }
  UpdateScreenActions();
}

TMainActionList::~TMainActionList() = default;

QAction* TMainActionList::Action(std::string_view name) const {
  TAVU_DCHECK_GUI_THREAD();
  for (QAction* action : FActions) {
    if (action->objectName().toStdString() == name) return action;
  }
  return nullptr;
}

void TMainActionList::SetHandler(std::string_view name, std::function<void()> handler) {
  TAVU_DCHECK_GUI_THREAD();
  FHandlers.insert_or_assign(std::string(name), std::move(handler));
}

bool TMainActionList::Execute(std::string_view name) {
  TAVU_DCHECK_GUI_THREAD();
  QAction* action = Action(name);
  if (action == nullptr || !action->isEnabled()) return false;
  action->trigger();
  return true;
}

bool TMainActionList::ExecuteShortcut(const QKeySequence& keys) {
  TAVU_DCHECK_GUI_THREAD();
  if (keys.isEmpty()) return false;
  // The search follows table order: if two enabled actions share a hotkey, the earlier one runs.
  for (QAction* action : FActions) {
    if (action->isEnabled() && action->shortcut() == keys) {
      action->trigger();
      return true;
    }
  }
  return false;
}

void TMainActionList::UpdateScreenActions() {
  TAVU_DCHECK_GUI_THREAD();
  const TFormRegistry& registry = FormRegistry();
  for (QAction* action : FActions) {
    const TMainActionInfo* info = FindMainActionInfo(action->objectName().toStdString());
    if (info == nullptr || *info->WindowClass == '\0') continue;
    action->setEnabled(registry.IsBound(info->WindowClass));
  }
}

void TMainActionList::Run(const std::string& name) {
  // An entry in FHandlers ends the search even when its function is empty, so an empty handler
  // turns the screen opener off.
  if (auto it = FHandlers.find(name); it != FHandlers.end()) {
    // A copy: the handler may replace itself.
    const auto handler = it->second;
    if (handler) handler();
    return;
  }
  const TMainActionInfo* info = FindMainActionInfo(name);
  if (info == nullptr || info->Exec != TActionExec::aeOpen) return;
  FormRegistry().Open(info->WindowClass, info->Argument);
}

TMainActionList& MainActionList() { return platform::Singleton<TMainActionList>::Instance(); }
