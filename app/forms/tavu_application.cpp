/*
 * Puts the program's rules around Qt's event delivery. Events enter through notify, whose try
 * block covers both the hooks and the receiver's own handler, and NotifyGuarded does the work on
 * either side of QApplication::notify. Press hooks and the noting of shown windows come before
 * delivery, the hotkey hook after it. Shown windows are kept in FForms as guarded pointers, and
 * Forms filters that list when asked. ScreenForms lets callers work under a plain QApplication
 * too.
 */
#include "app/forms/tavu_application.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <exception>
#include <string_view>

#include "app/client/client_messages.h"
#include "app/foundation/my_log.h"
#include "platform/message_manager.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/qt_graphics.h"

namespace {

void LogApplicationException(std::string_view what) {
  MyDebug().DebugOutput("ApplicationEvents|%s", {what}, false, true, "Exception");
}

// The program's own windows: no menus, tool tips or windows owned by another window.
bool IsProgramWindow(const QWidget& widget) {
  // A dialog with a parent is still a window to Qt, so isWindow alone would let owned windows
  // through.
  if (!widget.isWindow() || widget.parentWidget() != nullptr) return false;
  const Qt::WindowType type = widget.windowType();
  return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop;
}

}  // namespace

TTavuApplication::TTavuApplication(int& argc, char** argv) : QApplication(argc, argv) {
  platform::qt::InstallFontSubstitutions();
  // Read before connecting, so that a first report of the state already in force is not announced.
  FIsActive = applicationState() == Qt::ApplicationActive;
  connect(this, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) { OnApplicationStateChanged(state); });
}

TTavuApplication::~TTavuApplication() = default;

TTavuApplication* TTavuApplication::Instance() {
  return dynamic_cast<TTavuApplication*>(QCoreApplication::instance());
}

// A throwing press hook also ends here: the press then never reaches its widget, and the event
// counts as not handled.
bool TTavuApplication::notify(QObject* receiver, QEvent* event) {
  TAVU_DCHECK_GUI_THREAD();
  try {
    return NotifyGuarded(receiver, event);
  } catch (const std::exception& e) {
    LogApplicationException(e.what());
  } catch (...) {
    LogApplicationException("unknown exception");
  }
  return false;
}

// The page engine's own objects are built without type information, which the sanitizer's type
// check of the receiver cannot read.
__attribute__((no_sanitize("vptr"))) bool TTavuApplication::NotifyGuarded(QObject* receiver,
                                                                          QEvent* event) {
  // A window-system event reaches the window first and then, as a second notify, its widget:
  // only the widget's counts.
  const bool toWidget = receiver != nullptr && receiver->isWidgetType();
  if (toWidget) {
    auto* widget = static_cast<QWidget*>(receiver);
    if (event->type() == QEvent::MouseButtonPress) {
      const auto* mouse = static_cast<const QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) {
        RunLeftPressHooks(widget, mouse->globalPosition().toPoint());
      }
    } else if (event->type() == QEvent::Show && widget->isWindow()) {
      NoteShown(widget);
    }
  }
  // The receiver may be deleted by its own handler, so nothing after this call touches it;
  // toWidget was worked out beforehand.
  const bool result = QApplication::notify(receiver, event);
  // The hotkey rule: what the focused window did not take goes to the main window's actions.
  if (toWidget && event->type() == QEvent::KeyPress && !event->isAccepted() && FHotkeyHook) {
    // Called through a copy, because the hook may itself call SetHotkeyHook and replace the
    // function that is running.
    const THotkeyHook hook = FHotkeyHook;
    if (hook(static_cast<const QKeyEvent&>(*event))) {
      event->accept();
      return true;
    }
  }
  return result;
}

int TTavuApplication::AddLeftPressHook(TLeftPressHook hook) {
  TAVU_DCHECK_GUI_THREAD();
  // Ids rise from 1 and are not reused, and the map is sorted by id, so hooks run in the order
  // they were added.
  const int id = FNextHookId++;
  FLeftPressHooks.emplace(id, std::move(hook));
  return id;
}

void TTavuApplication::RemoveLeftPressHook(int id) { FLeftPressHooks.erase(id); }

std::vector<QWidget*> TTavuApplication::Forms() const {
  TAVU_DCHECK_GUI_THREAD();
  std::vector<QWidget*> forms;
  for (const QPointer<QWidget>& form : FForms) {
    // NoteShown records menus and tool tips as well, so the filter is applied here, to the
    // window's present type and parent. Hidden windows stay in the list.
    if (form && IsProgramWindow(*form)) forms.push_back(form.data());
  }
  return forms;
}

void TTavuApplication::OnApplicationStateChanged(Qt::ApplicationState state) {
  const bool active = state == Qt::ApplicationActive;
  // All states but ApplicationActive count as inactive, so going from inactive to hidden sends no
  // second message.
  if (active == FIsActive) return;
  FIsActive = active;
  try {
    auto& manager = platform::TMessageManager::DefaultManager();
    if (active) {
      manager.SendMessage(this, TMsgApplicationActivated());
    } else {
      manager.SendMessage(this, TMsgApplicationDeactivated());
    }
  } catch (const std::exception& e) {
    LogApplicationException(e.what());
  } catch (...) {
    LogApplicationException("unknown exception");
  }
}

void TTavuApplication::NoteShown(QWidget* window) {
  std::erase_if(FForms, [](const QPointer<QWidget>& form) { return form.isNull(); });
  for (const QPointer<QWidget>& form : FForms) {
    // A window shown again keeps its first place in the order.
    if (form == window) return;
  }
  FForms.emplace_back(window);
}

void TTavuApplication::RunLeftPressHooks(QWidget* target, const QPoint& globalPos) {
  // A hook may add or remove hooks: the ones present now run, unless removed before their turn.
  std::vector<int> ids;
  for (const auto& entry : FLeftPressHooks) ids.push_back(entry.first);
  for (int id : ids) {
    auto it = FLeftPressHooks.find(id);
    if (it == FLeftPressHooks.end() || !it->second) continue;
    // The copy keeps the function alive when the hook removes itself while running.
    const TLeftPressHook hook = it->second;
    hook(target, globalPos);
  }
}

std::vector<QWidget*> ScreenForms() {
  if (const TTavuApplication* app = TTavuApplication::Instance()) return app->Forms();
  std::vector<QWidget*> forms;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (IsProgramWindow(*widget)) forms.push_back(widget);
  }
  return forms;
}
