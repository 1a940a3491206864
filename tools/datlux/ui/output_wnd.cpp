/*
 * Builds the docked log pane and the lists on its tabs. A message passes through AddLog, which
 * picks the list by index, has the line formatted and appends it. A list serves its own context
 * menu, whose hide command looks upwards for the dock that contains it. Qt's parent links own the
 * widgets, so nothing is deleted by hand.
 */
#include "tools/datlux/ui/output_wnd.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QTabWidget>

#include "tools/datlux/core/log_line.h"
#include "tools/datlux/ui/qt_text.h"

namespace datlux {

namespace {
constexpr const char* kBanner = "** 쿠오렐증권 Open API 개발 지원툴 닷럭스(Datlux) **";
// Both arrays are indexed by OutputListIndex, so their order must match the enum and the order in
// which the tabs are added.
constexpr const char* kTabLabels[] = {"메세지", "조회TR로그", "실시간TR로그"};
constexpr const char* kListNames[] = {"messageList", "queryLog", "realTimeLog"};
}  // namespace

COutputList::COutputList(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void COutputList::OnEditCopy() {
  QStringList lines;
  // Walking the rows from the top gives the lines in display order, whatever order they were
  // selected in. With rows 1 and 3 selected, the text is row 1, a line break, then row 3.
  for (int row = 0; row < count(); ++row) {
    if (item(row)->isSelected()) lines << item(row)->text();
  }
  // With nothing selected the clipboard keeps its present content.
  if (lines.isEmpty()) return;
  QApplication::clipboard()->setText(lines.join('\n'));
}

void COutputList::OnViewOutput() {
  // The list's direct parent is not the dock, since the tab widget stands in between; the nearest
  // dock up the chain is hidden.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* pane = qobject_cast<QDockWidget*>(w)) {
      pane->hide();
      return;
    }
  }
}

QMenu* COutputList::CreatePopup(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName("outputPopup");
  QAction* copy = menu->addAction(QString::fromUtf8("복사(&C)"), this, &COutputList::OnEditCopy);
  // The state is fixed when the menu is built, so a fresh menu is needed for each opening.
  copy->setEnabled(!selectedItems().isEmpty());
  menu->addAction(QString::fromUtf8("지우기(&C)"), this, &COutputList::OnEditClear);
  menu->addSeparator();
  menu->addAction(QString::fromUtf8("숨기기(&H)"), this, &COutputList::OnViewOutput);
  return menu;
}

void COutputList::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = CreatePopup(this);
  // popup() returns at once, so the menu cannot be deleted here; it deletes itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
  setFocus();
}

COutputWnd::COutputWnd(QWidget* parent)
    : QDockWidget(QString::fromUtf8("출력"), parent), m_wndTabs(new QTabWidget(this)) {
  setObjectName("outputPane");
  m_wndTabs->setObjectName("outputTabs");
  m_wndTabs->setTabPosition(QTabWidget::South);
  for (int i = 0; i < 3; ++i) {
    m_lists[i] = new COutputList(m_wndTabs);
    m_lists[i]->setObjectName(kListNames[i]);
    m_wndTabs->addTab(m_lists[i], QString::fromUtf8(kTabLabels[i]));
  }
  setWidget(m_wndTabs);
  UpdateFonts();
  // Added directly and not through AddLog, so this line carries no stamp.
  m_lists[kMessageList]->addItem(QString::fromUtf8(kBanner));
}

std::u16string COutputWnd::FormatLine(int kind, const std::u16string& text) {
  return FormatLogLine(kind, text);
}

void COutputWnd::AddLog(const std::u16string& text, int kind, int listIndex) {
  COutputList* list = List(listIndex);
  if (!list) return;
  list->addItem(ToQString(FormatLine(kind, text)));
}

void COutputWnd::UpdateFonts() {
  const QFont font = QApplication::font();
  for (COutputList* list : m_lists) {
    list->setFont(font);
    list->update();
  }
}

COutputList* COutputWnd::List(int index) const {
  // Valid indexes are 0 to 2; -1 or 3 gives null, which AddLog takes as "add nothing".
  if (index < 0 || index >= static_cast<int>(m_lists.size())) return nullptr;
  return m_lists[index];
}

}  // namespace datlux
