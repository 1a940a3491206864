#pragma once
// CMsgHook: the focus watch of an in-place editor. One application-wide event filter, installed
// with the first hook object and removed with the last, ends a list's edit when the focus leaves
// the editor, Enter or Escape is pressed in it, or the user clicks, turns the wheel or opens a
// menu elsewhere. A popup of the editor itself (a drop-down's list, a date editor's calendar)
// suspends the watch while it is open. User-interface thread only; no lock.

#include <QPointer>
#include <QWidget>

class QKeyEvent;

namespace datlux {

// The list whose in-place edit a hook watches, as the hook sees it; CListCtrlEx implements it.
class CMsgHookList {
 public:
  // The list's window: once it is gone the hook calls the list no more.
  virtual QWidget* HookWindow() = 0;
  virtual void EndEdit(int accept) = 0;
  // True when the list took the key typed in its editor.
  virtual bool PreTranslateEditorKey(QKeyEvent* key) = 0;

 protected:
  ~CMsgHookList() = default;
};

class CMsgHook {
 public:
  CMsgHook();
  ~CMsgHook();
  CMsgHook(const CMsgHook&) = delete;
  CMsgHook& operator=(const CMsgHook&) = delete;

  // Watches `editor` for `list`, replacing this object's earlier registration. False when either
  // is missing.
  bool Register(QWidget* editor, CMsgHookList* list);
  // False when nothing was registered.
  bool Unregister();

  QWidget* Editor() const { return m_hEditor; }
  // Null once the list's window is gone.
  CMsgHookList* List() const { return m_hListWindow ? m_pList : nullptr; }
  bool Suspended() const { return m_bSuspend != 0; }

  // Whether the application's filter is installed, and how many editors it watches (tests).
  static bool Installed();
  static size_t RegisteredCount();

 private:
  friend class MsgHookFilter;
  QWidget* m_hEditor = nullptr;  // the key in the registry; may be dying
  QPointer<QWidget> m_hListWindow;
  CMsgHookList* m_pList = nullptr;
  int m_bSuspend = 0;
};

}  // namespace datlux
