/*
 * Fills a multi-column tree from tab-separated lines and fits a column to its texts when its
 * header divider is double-clicked. SetColumns has to come before InsertItem, because parts beyond
 * the current column count are dropped and the right alignment is set only when the third column
 * exists. The double click goes through WidestVisibleText, which walks the expanded part of the
 * tree, and its result plus the padding becomes the section width.
 */
#include "tools/datlux/ui/column_tree.h"

#include <QHeaderView>
#include <QScrollBar>
#include <functional>

namespace datlux {

namespace {
constexpr int kDividerPadding = 20;
constexpr int kRightAlignedColumn = 2;

int Depth(const QTreeWidgetItem* item) {
  int depth = 0;
  for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent()) ++depth;
  return depth;
}
}  // namespace

CColumnTreeCtrl::CColumnTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
  setObjectName("columnTree");
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(QHeaderView::Interactive);
  // The tree's own sizing takes the header texts too; a divider here sizes to the items alone.
  disconnect(header(), &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
  connect(header(), &QHeaderView::sectionHandleDoubleClicked, this,
          &CColumnTreeCtrl::OnHeaderDividerDoubleClicked);
}

void CColumnTreeCtrl::SetColumns(const QStringList& captions, const QList<int>& widths) {
  setColumnCount(static_cast<int>(captions.size()));
  setHeaderLabels(captions);
  // Widths without a caption are ignored, and columns without a width keep the size the header
  // gave them.
  for (int i = 0; i < widths.size() && i < captions.size(); ++i) header()->resizeSection(i, widths[i]);
}

QTreeWidgetItem* CColumnTreeCtrl::InsertItem(const QString& tabbedText, QTreeWidgetItem* parent) {
  const QStringList parts = tabbedText.split('\t');
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  for (int i = 0; i < parts.size() && i < columnCount(); ++i) item->setText(i, parts[i]);
  if (columnCount() > kRightAlignedColumn) {
    item->setTextAlignment(kRightAlignedColumn, Qt::AlignRight | Qt::AlignVCenter);
  }
  return item;
}

int CColumnTreeCtrl::WidestVisibleText(int column) const {
  int widest = 0;
  const QFontMetrics metrics = fontMetrics();
  std::function<void(QTreeWidgetItem*)> visit = [&](QTreeWidgetItem* item) {
    int width = metrics.horizontalAdvance(item->text(column));
    if (column == 0) {
      // Each level takes one indentation, and so do the root's expander and an icon: with an
      // indentation of 20, an item at depth 2 with an icon in a decorated tree adds (2 + 1 + 1) *
      // 20 = 80 pixels.
      const int steps = Depth(item) + (rootIsDecorated() ? 1 : 0) + (item->icon(0).isNull() ? 0 : 1);
      width += steps * indentation();
    }
    widest = std::max(widest, width);
    // A collapsed item counts itself but hides its whole subtree, so the walk turns back here.
    if (!item->isExpanded()) return;
    for (int i = 0; i < item->childCount(); ++i) visit(item->child(i));
  };
  for (int i = 0; i < topLevelItemCount(); ++i) visit(topLevelItem(i));
  return widest;
}

void CColumnTreeCtrl::OnHeaderDividerDoubleClicked(int column) {
  header()->resizeSection(column, WidestVisibleText(column) + kDividerPadding);
}

int CColumnTreeCtrl::TotalWidth() const { return header()->length(); }

}  // namespace datlux
