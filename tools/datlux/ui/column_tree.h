#pragma once
// CColumnTreeCtrl: a tree with header columns for the TR summary. An item's text holds its column
// texts separated by tabs (the first part is the tree label); the third column is right-aligned.
// A double click on a header divider sizes the column to its widest visible text plus 20 pixels;
// horizontal scrolling stops at the total column width minus the client width.

#include <QStringList>
#include <QTreeWidget>

namespace datlux {

class CColumnTreeCtrl : public QTreeWidget {
 public:
  explicit CColumnTreeCtrl(QWidget* parent = nullptr);

  // Header items with their widths.
  void SetColumns(const QStringList& captions, const QList<int>& widths);
  // A new item under `parent` (top level when null) from tab-separated column texts.
  QTreeWidgetItem* InsertItem(const QString& tabbedText, QTreeWidgetItem* parent = nullptr);
  // The widest text of the column among the items that can be seen (children of expanded items
  // only); for the first column the indentation counts.
  int WidestVisibleText(int column) const;
  void OnHeaderDividerDoubleClicked(int column);
  int TotalWidth() const;
};

}  // namespace datlux
