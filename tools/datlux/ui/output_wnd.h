#pragma once
// The output pane: three lists of log lines ("메세지" for the API's notices, "조회TR로그" and
// "실시간TR로그" for the test client's requests) on tabs at the bottom. Lines are only appended;
// each list's "지우기" clears that list alone. User-interface thread only.

#include <QDockWidget>
#include <QListWidget>
#include <array>
#include <string>

class QTabWidget;

namespace datlux {

enum OutputListIndex : int { kMessageList = 0, kQueryLog = 1, kRealTimeLog = 2 };

class COutputList final : public QListWidget {
 public:
  explicit COutputList(QWidget* parent = nullptr);

  void OnEditClear() { clear(); }
  // Copies the selected lines, one a line, to the clipboard.
  void OnEditCopy();
  void OnViewOutput();
  // The pop-up of the list, built for the current state (for the context menu and tests).
  QMenu* CreatePopup(QWidget* parent);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
};

class COutputWnd final : public QDockWidget {
 public:
  explicit COutputWnd(QWidget* parent = nullptr);

  // The line of `text` as kind 0 (plain), 1 (system notice) or 2 (error), stamped now.
  static std::u16string FormatLine(int kind, const std::u16string& text);
  // Appends the formatted line to the list of that index; other indexes add nothing. The list
  // does not scroll.
  void AddLog(const std::u16string& text, int kind, int listIndex);
  void UpdateFonts();

  COutputList* List(int index) const;
  QTabWidget* Tabs() const { return m_wndTabs; }

 private:
  QTabWidget* m_wndTabs;
  std::array<COutputList*, 3> m_lists{};
};

}  // namespace datlux
