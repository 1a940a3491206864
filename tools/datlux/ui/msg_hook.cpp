/*
 * Routes application-wide input to the in-place editor it concerns. The hook objects share one
 * filter, which maps an editor widget to its hook; Register adds the pair, and Unregister or the
 * editor's destruction takes it out. An event finds its hook by climbing from the widget through
 * its parents, and the hook's list is then told to end the edit, with 1 to accept or 0 to cancel.
 * The application object must exist before the first hook is made, or Register returns false.
 */
#include "tools/datlux/ui/msg_hook.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <unordered_map>


namespace datlux {

// The shared watch: the registry from editor to hook object and the application's filter.
class MsgHookFilter final : public QObject {
 public:
  MsgHookFilter() {
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &MsgHookFilter::OnFocusChanged);
  }
  ~MsgHookFilter() override {
    if (qApp) qApp->removeEventFilter(this);
  }

  // The widget pointer serves as a key and is not dereferenced through the map, so a dying editor
  // can still be looked up.
  std::unordered_map<QWidget*, CMsgHook*> registry;

  // The first window from `widget` up through its parents that is a registered editor.
  CMsgHook* RegisteredWindow(QObject* object) const {
    // Climbing QObject parents also crosses from a pop-up window to the editor that owns it, so a
    // click in a drop-down's list counts as inside the editor.
    for (QObject* o = object; o; o = o->parent()) {
      if (!o->isWidgetType()) continue;
      auto it = registry.find(static_cast<QWidget*>(o));
      if (it != registry.end()) return it->second;
    }
    return nullptr;
  }

  void OnEditorDestroyed(QObject* editor) {
    auto it = registry.find(static_cast<QWidget*>(editor));
    if (it != registry.end()) it->second->Unregister();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::KeyPress:
        return OnKeyPress(widget, static_cast<QKeyEvent*>(event));
      case QEvent::Show:
      case QEvent::Hide:
        OnShowOrHide(widget, event->type() == QEvent::Show);
        return false;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
        if (!RegisteredWindow(widget)) EndAllOutside();
        return false;
      default:
        return false;
    }
  }

 private:
  static void End(CMsgHook* hook, bool accept) {
    if (CMsgHookList* list = hook->List()) list->EndEdit(accept ? 1 : 0);
  }

  bool OnKeyPress(QWidget* widget, QKeyEvent* key) {
    CMsgHook* hook = RegisteredWindow(widget);
    if (!hook) return false;
    // The list sees Enter and Tab of its editor first, as keys are translated before dispatch.
    if (CMsgHookList* list = hook->List(); list && list->PreTranslateEditorKey(key)) return true;
    const int code = key->key();
    if (code == Qt::Key_Escape) {
      End(hook, false);
    } else if (code == Qt::Key_Return || code == Qt::Key_Enter) {
      End(hook, true);
    }
    // The key is not swallowed: after the edit ends it still goes on to the widget.
    return false;
  }

  void OnShowOrHide(QWidget* widget, bool shown) {
    if (shown && qobject_cast<QMenu*>(widget)) {
      if (!RegisteredWindow(widget)) EndAllOutside();
      return;
    }
    if (!widget->isWindow() || !(widget->windowType() == Qt::Popup)) return;
    // The search starts at the pop-up's parent, so only a pop-up owned by a registered editor sets
    // the flag on show and clears it on hide.
    if (CMsgHook* hook = RegisteredWindow(widget->parent())) hook->m_bSuspend = shown ? 1 : 0;
  }

  void OnFocusChanged(QWidget* old, QWidget* now) {
    CMsgHook* hook = old ? RegisteredWindow(old) : nullptr;
    if (!hook || hook->m_bSuspend) return;
    // Focus moving to a child of the editor keeps the edit open. When the focus leaves the
    // application `now` is null, the loop does not run and the edit is accepted.
    for (QWidget* w = now; w; w = w->parentWidget()) {
      if (w == hook->m_hEditor) return;
    }
    End(hook, true);
  }

  void EndAllOutside() {
    std::vector<CMsgHook*> hooks;
    for (const auto& [editor, hook] : registry) {
      if (!hook->m_bSuspend) hooks.push_back(hook);
    }
    // Each end unregisters its editor, so the registry is not walked while it changes.
    for (CMsgHook* hook : hooks) End(hook, true);
  }
};

namespace {
int g_hookCount = 0;
MsgHookFilter* g_filter = nullptr;
}  // namespace

CMsgHook::CMsgHook() {
  if (g_hookCount++ == 0 && qApp) g_filter = new MsgHookFilter();
}

CMsgHook::~CMsgHook() {
  // Must come before the count drops, as Unregister needs the filter that the last hook deletes.
  Unregister();
  if (--g_hookCount == 0) {
    delete g_filter;
    g_filter = nullptr;
  }
}

bool CMsgHook::Register(QWidget* editor, CMsgHookList* list) {
  if (!editor || !list || !g_filter) return false;
  Unregister();
  m_hEditor = editor;
  m_hListWindow = list->HookWindow();
  m_pList = list;
  m_bSuspend = 0;
  g_filter->registry[editor] = this;
  // The connection outlives Unregister, so registering the same editor again must not add a second
  // one. A late signal finds no entry and does nothing.
  QObject::connect(editor, &QObject::destroyed, g_filter, &MsgHookFilter::OnEditorDestroyed,
                   Qt::UniqueConnection);
  return true;
}

bool CMsgHook::Unregister() {
  if (!m_hEditor || !g_filter) return false;
  auto it = g_filter->registry.find(m_hEditor);
  // Another hook may have registered the same editor since and replaced the entry; that newer
  // entry must stay.
  if (it != g_filter->registry.end() && it->second == this) g_filter->registry.erase(it);
  if (g_filter->registry.empty()) g_filter->registry = {};
  m_hEditor = nullptr;
  m_hListWindow = nullptr;
  m_pList = nullptr;
  m_bSuspend = 0;
  return true;
}

bool CMsgHook::Installed() { return g_filter != nullptr; }

size_t CMsgHook::RegisteredCount() { return g_filter ? g_filter->registry.size() : 0; }

}  // namespace datlux
