// The tree's model and cell delegate: the parts of the control's internals that read the tree.
#include "platform/qt/virtual_tree.h"

#include "platform/qt/virtual_tree_internal.h"

namespace platform::qt {

TVirtualTreeModel::TVirtualTreeModel(TVirtualStringTree& tree)
    : QAbstractItemModel(&tree), tree_(tree) {}

// An invalid parent stands for the hidden root, whose children are the top-level rows. The node
// pointer travels inside the index, so an index must not be used after its node is deleted.
QModelIndex TVirtualTreeModel::index(int row, int column, const QModelIndex& parent) const {
  const PVirtualNode owner = parent.isValid() ? Node(parent) : tree_.RootNode();
  if (owner == nullptr || row < 0 || static_cast<size_t>(row) >= owner->children_.size())
    return {};
  if (column < 0 || column >= columnCount()) return {};
  return createIndex(row, column, owner->children_[static_cast<size_t>(row)]);
}

// A top-level row gets an invalid parent, because the hidden root has no index of its own. The
// result uses column 0, the one under which rowCount reports children, and the owner's Index,
// which must match its place among its siblings.
QModelIndex TVirtualTreeModel::parent(const QModelIndex& child) const {
  const PVirtualNode node = Node(child);
  if (node == nullptr) return {};
  const PVirtualNode owner = node->parent_;
  if (owner == nullptr || owner == tree_.RootNode()) return {};
  return createIndex(static_cast<int>(owner->Index), 0, owner);
}

int TVirtualTreeModel::rowCount(const QModelIndex& parent) const {
  // By Qt's convention rows hang under column 0 only, so the other cells of a row report no
  // children.
  if (parent.column() > 0) return 0;
  const PVirtualNode owner = parent.isValid() ? Node(parent) : tree_.RootNode();
  return owner == nullptr ? 0 : static_cast<int>(owner->children_.size());
}

int TVirtualTreeModel::columnCount(const QModelIndex&) const {
  // At least one column is reported, so a tree without designed columns still has a cell for each
  // row.
  return std::max(1, tree_.Header().Columns().Count());
}

QVariant TVirtualTreeModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole) return {};
  const PVirtualNode node = Node(index);
  if (node == nullptr) return {};
  std::string text;
  vt_detail::Guarded("TVirtualStringTree.data",
                     [&] { text = tree_.Text(node, tree_.ColumnOfModelColumn(index.column())); });
  return ToQString(text);
}

QVariant TVirtualTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  const TVirtualTreeColumn* column = tree_.Header().Columns().Items(section);
  return column ? ToQString(column->Text()) : QVariant();
}

QMimeData* TVirtualTreeModel::mimeData(const QModelIndexList&) const {
  auto* data = new QMimeData;
  // The payload identifies the tree, not the dragged rows; the index list is ignored. The caller
  // takes ownership of the object.
  data->setData(vt_detail::kNodesMimeType, vt_detail::TreeId(&tree_));
  return data;
}

TVTCellDelegate::TVTCellDelegate(TVirtualStringTree& tree)
    : QStyledItemDelegate(&tree), tree_(tree) {}

void TVTCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  // The base paint is not called, so the look of the cell comes from PaintCell alone.
  tree_.PaintCell(painter, option.rect, tree_.NodeOf(index),
                  tree_.ColumnOfModelColumn(index.column()));
}

QSize TVTCellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  const PVirtualNode node = tree_.NodeOf(index);
  const TVirtualTreeColumn* column = tree_.Header().Columns().Items(index.column());
  // Without a designed column the width is kDefaultWidth, which is 50.
  return QSize(column ? column->Width() : TVirtualTreeColumn::kDefaultWidth,
               static_cast<int>(node ? node->NodeHeight : tree_.DefaultNodeHeight()));
}

}  // namespace platform::qt
