#pragma once
// The tree-list control's internals that its source files share: the helpers, the model that
// shows the nodes to Qt, the header view and the cell delegate. Only the control's own files
// include this header. GUI thread only.

#include <QAbstractItemModel>
#include <QByteArray>
#include <QHeaderView>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

#include "platform/exceptions.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/virtual_tree_types.h"

namespace platform::qt {

namespace vt_detail {

// The format of a drag that started in a tree; its data names the tree.
inline constexpr char kNodesMimeType[] = "application/x-tavu-virtual-tree";
constexpr int kCheckBoxSize = 13;
constexpr int kButtonSize = 9;
constexpr int kSortGlyphWidth = 8;

template <class Fn>
void Guarded(const char* where, Fn&& fn) {
  platform::RunGuarded(where, std::forward<Fn>(fn));
}

inline QByteArray TreeId(const TVirtualStringTree* tree) {
  return QByteArray::number(reinterpret_cast<quintptr>(tree));
}

inline uint32_t AlignmentFlags(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::taRightJustify: return tfRight | tfVCenter | tfSingleLine;
    case TAlignment::taCenter: return tfCenter | tfVCenter | tfSingleLine;
    case TAlignment::taLeftJustify: break;
  }
  return tfLeft | tfVCenter | tfSingleLine;
}

inline TMouseButton ButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton: return TMouseButton::mbRight;
    case Qt::MiddleButton: return TMouseButton::mbMiddle;
    default: return TMouseButton::mbLeft;
  }
}

// The virtual key of a Qt key, 0 for keys the lists do not know.
inline uint16_t VirtualKeyOf(int key) {
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: break;
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
    return static_cast<uint16_t>(VK_F1 + (key - Qt::Key_F1));
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
    return static_cast<uint16_t>(key);
  return 0;
}

inline int QtKeyOf(uint16_t vk) {
  switch (vk) {
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    default: return 0;
  }
}

// The first node after (or before) node in pre-order that matches; Tree is the
// TVirtualStringTree, known here only where the control's files use it.
template <class Tree, class Match>
PVirtualNode NextWhere(const Tree& tree, PVirtualNode node, bool forward, Match&& match) {
  for (node = forward ? tree.GetNext(node) : tree.GetPrevious(node); node != nullptr;
       node = forward ? tree.GetNext(node) : tree.GetPrevious(node)) {
    if (match(node)) return node;
  }
  return nullptr;
}

template <class Tree, class Match>
PVirtualNode FirstWhere(const Tree& tree, Match&& match) {
  const PVirtualNode first = tree.GetFirst();
  if (first == nullptr || match(first)) return first;
  return NextWhere(tree, first, true, match);
}

}  // namespace vt_detail

// The rows of the tree as Qt sees them: an index points at its node; the model holds no data
// of its own beyond what the events give.
class TVirtualTreeModel final : public QAbstractItemModel {
 public:
  explicit TVirtualTreeModel(TVirtualStringTree& tree);

  QModelIndex index(int row, int column, const QModelIndex& parent) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent) const override;
  int columnCount(const QModelIndex& = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  }
  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }
  QStringList mimeTypes() const override { return {vt_detail::kNodesMimeType}; }
  QMimeData* mimeData(const QModelIndexList&) const override;

  QModelIndex IndexOf(PVirtualNode node, int column) const {
    return createIndex(static_cast<int>(node->Index), column, node);
  }
  static PVirtualNode Node(const QModelIndex& index) {
    return index.isValid() ? static_cast<PVirtualNode>(index.internalPointer()) : nullptr;
  }

  void BeginInsert(const QModelIndex& parent, int row) { beginInsertRows(parent, row, row); }
  void EndInsert() { endInsertRows(); }
  void BeginRemove(const QModelIndex& parent, int row) { beginRemoveRows(parent, row, row); }
  void EndRemove() { endRemoveRows(); }
  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }
  // After a reorder: every persistent index (focus, selection, hidden and expanded rows) moves
  // with its node.
  void ReorderDone() {
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
      const PVirtualNode node = Node(index);
      to.append(node ? createIndex(static_cast<int>(node->Index), index.column(), node)
                     : QModelIndex());
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  }
  void ReorderStarts() { emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint); }
  void HeaderTextChanged() { emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); }

 private:
  TVirtualStringTree& tree_;
};

// The header of the tree: draws the columns (or lets the events draw them) and reports clicks,
// moves and resizes to the tree.
class TVTHeaderView final : public QHeaderView {
 public:
  explicit TVTHeaderView(TVirtualStringTree& tree);
  bool syncing = false;

  QSize sizeHint() const override;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  TVTHeader& Header() const;
  QRect CheckBoxRect(const QRect& section) const;
  bool OnCheckBox(const QPoint& pos, int logical) const;
  TVTHeaderHitInfo HitInfo(int logical, TVTHeaderHitPositions positions) const;
  void ToggleCheck(int logical);
  void Clicked(int logical, bool doubleClick);
  void PaintHeaderCell(QPainter& painter, const QRect& rect, TVirtualTreeColumn* column) const;
  void PaintBackground(TCanvas& canvas, const THeaderPaintInfo& info) const;
  void PaintSortGlyph(TCanvas& canvas, const THeaderPaintInfo& info) const;

  TVirtualStringTree& tree_;
  int hover_ = -1;
  int pressed_ = -1;
  bool check_pressed_ = false;
  QPoint last_pos_;
  Qt::MouseButton last_button_ = Qt::LeftButton;
};

class TVTCellDelegate final : public QStyledItemDelegate {
 public:
  explicit TVTCellDelegate(TVirtualStringTree& tree);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override;

 private:
  TVirtualStringTree& tree_;
};

}  // namespace platform::qt
