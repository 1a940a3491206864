#include "platform/qt/virtual_tree.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>
#include <utility>

#include "platform/exceptions.h"
#include "platform/qt/qt_graphics.h"
#include "platform/qt/qt_text.h"

namespace platform::qt {

namespace {

// The format of a drag that started in a tree; its data names the tree.
const char* const kNodesMimeType = "application/x-tavu-virtual-tree";
constexpr int kCheckBoxSize = 13;
constexpr int kButtonSize = 9;
constexpr int kSortGlyphWidth = 8;

template <class Fn>
void Guarded(const char* where, Fn&& fn) {
  platform::RunGuarded(where, std::forward<Fn>(fn));
}


QByteArray TreeId(const TVirtualStringTree* tree) {
  return QByteArray::number(reinterpret_cast<quintptr>(tree));
}

uint32_t AlignmentFlags(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::taRightJustify: return tfRight | tfVCenter | tfSingleLine;
    case TAlignment::taCenter: return tfCenter | tfVCenter | tfSingleLine;
    case TAlignment::taLeftJustify: break;
  }
  return tfLeft | tfVCenter | tfSingleLine;
}

TMouseButton ButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton: return TMouseButton::mbRight;
    case Qt::MiddleButton: return TMouseButton::mbMiddle;
    default: return TMouseButton::mbLeft;
  }
}

// The virtual key of a Qt key, 0 for keys the lists do not know.
uint16_t VirtualKeyOf(int key) {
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

int QtKeyOf(uint16_t vk) {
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

// The first node after (or before) node in pre-order that matches.
template <class Match>
PVirtualNode NextWhere(const TVirtualStringTree& tree, PVirtualNode node, bool forward,
                       Match&& match) {
  for (node = forward ? tree.GetNext(node) : tree.GetPrevious(node); node != nullptr;
       node = forward ? tree.GetNext(node) : tree.GetPrevious(node)) {
    if (match(node)) return node;
  }
  return nullptr;
}

template <class Match>
PVirtualNode FirstWhere(const TVirtualStringTree& tree, Match&& match) {
  const PVirtualNode first = tree.GetFirst();
  if (first == nullptr || match(first)) return first;
  return NextWhere(tree, first, true, match);
}

}  // namespace

// ----- Model -----

// The rows of the tree as Qt sees them: an index points at its node; the model holds no data
// of its own beyond what the events give.
class TVirtualTreeModel final : public QAbstractItemModel {
 public:
  explicit TVirtualTreeModel(TVirtualStringTree& tree) : QAbstractItemModel(&tree), tree_(tree) {}

  QModelIndex index(int row, int column, const QModelIndex& parent) const override {
    const PVirtualNode owner = parent.isValid() ? Node(parent) : tree_.RootNode();
    if (owner == nullptr || row < 0 || static_cast<size_t>(row) >= owner->children_.size())
      return {};
    if (column < 0 || column >= columnCount()) return {};
    return createIndex(row, column, owner->children_[static_cast<size_t>(row)]);
  }
  QModelIndex parent(const QModelIndex& child) const override {
    const PVirtualNode node = Node(child);
    if (node == nullptr) return {};
    const PVirtualNode owner = node->parent_;
    if (owner == nullptr || owner == tree_.RootNode()) return {};
    return createIndex(static_cast<int>(owner->Index), 0, owner);
  }
  int rowCount(const QModelIndex& parent) const override {
    if (parent.column() > 0) return 0;
    const PVirtualNode owner = parent.isValid() ? Node(parent) : tree_.RootNode();
    return owner == nullptr ? 0 : static_cast<int>(owner->children_.size());
  }
  int columnCount(const QModelIndex& = {}) const override {
    return std::max(1, tree_.Header().Columns().Count());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    const PVirtualNode node = Node(index);
    if (node == nullptr) return {};
    std::string text;
    Guarded("TVirtualStringTree.data",
            [&] { text = tree_.Text(node, tree_.ColumnOfModelColumn(index.column())); });
    return ToQString(text);
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const TVirtualTreeColumn* column = tree_.Header().Columns().Items(section);
    return column ? ToQString(column->Text()) : QVariant();
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  }
  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }
  QStringList mimeTypes() const override { return {kNodesMimeType}; }
  QMimeData* mimeData(const QModelIndexList&) const override {
    auto* data = new QMimeData;
    data->setData(kNodesMimeType, TreeId(&tree_));
    return data;
  }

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

// ----- Header -----

class TVTHeaderView final : public QHeaderView {
 public:
  explicit TVTHeaderView(TVirtualStringTree& tree)
      : QHeaderView(Qt::Horizontal, &tree), tree_(tree) {
    setSectionsClickable(true);
    setSortIndicatorShown(false);
    setHighlightSections(false);
    setStretchLastSection(false);
    setMinimumSectionSize(0);
    setMouseTracking(true);
    connect(this, &QHeaderView::sectionClicked, this,
            [this](int logical) { Clicked(logical, false); });
    connect(this, &QHeaderView::sectionDoubleClicked, this,
            [this](int logical) { Clicked(logical, true); });
    connect(this, &QHeaderView::sectionMoved, this,
            [this](int logical, int oldVisual, int newVisual) {
              if (!syncing) tree_.HeaderSectionMoved(logical, oldVisual, newVisual);
            });
    connect(this, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
      if (!syncing) tree_.HeaderSectionResized(logical, newSize);
    });
  }

  bool syncing = false;

  QSize sizeHint() const override {
    QSize size = QHeaderView::sizeHint();
    size.setHeight(tree_.Header().Height());
    return size;
  }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    painter->save();
    PaintHeaderCell(*painter, rect, tree_.Header().Columns().Items(logicalIndex));
    painter->restore();
  }

  void paintEvent(QPaintEvent* event) override {
    QHeaderView::paintEvent(event);
    // The space right of the last column belongs to no column.
    const int right = length() - offset();
    if (right >= viewport()->width()) return;
    QPainter painter(viewport());
    PaintHeaderCell(painter, QRect(right, 0, viewport()->width() - right, viewport()->height()),
                    nullptr);
  }

  void mousePressEvent(QMouseEvent* event) override {
    pressed_ = logicalIndexAt(event->position().toPoint());
    check_pressed_ =
        event->button() == Qt::LeftButton && OnCheckBox(event->position().toPoint(), pressed_);
    last_pos_ = event->position().toPoint();
    last_button_ = event->button();
    if (check_pressed_) return;  // the box toggles on release; no drag or resize starts
    QHeaderView::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    last_pos_ = event->position().toPoint();
    last_button_ = event->button();
    if (check_pressed_) {
      check_pressed_ = false;
      const int logical = logicalIndexAt(last_pos_);
      if (logical == pressed_ && OnCheckBox(last_pos_, logical)) ToggleCheck(logical);
      pressed_ = -1;
      viewport()->update();
      return;
    }
    QHeaderView::mouseReleaseEvent(event);
    pressed_ = -1;
    viewport()->update();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    QHeaderView::mouseMoveEvent(event);
    const int hover = logicalIndexAt(event->position().toPoint());
    if (hover != hover_) {
      hover_ = hover;
      viewport()->update();
    }
  }
  void leaveEvent(QEvent* event) override {
    QHeaderView::leaveEvent(event);
    hover_ = -1;
    viewport()->update();
  }

 private:
  TVTHeader& Header() const { return tree_.Header(); }

  QRect CheckBoxRect(const QRect& section) const {
    return QRect(section.left() + tree_.Margin(),
                 section.top() + (section.height() - kCheckBoxSize) / 2, kCheckBoxSize,
                 kCheckBoxSize);
  }
  bool OnCheckBox(const QPoint& pos, int logical) const {
    const TVirtualTreeColumn* column = Header().Columns().Items(logical);
    if (column == nullptr || !column->CheckBox()) return false;
    const QRect section(sectionViewportPosition(logical), 0, sectionSize(logical), height());
    return CheckBoxRect(section).contains(pos);
  }

  TVTHeaderHitInfo HitInfo(int logical, TVTHeaderHitPositions positions) const {
    TVTHeaderHitInfo info;
    info.X = last_pos_.x();
    info.Y = last_pos_.y();
    info.Button = ButtonOf(last_button_);
    info.Shift = tree_.ShiftOf(QApplication::keyboardModifiers(), Qt::NoButton);
    info.Column = tree_.ColumnOfModelColumn(logical);
    info.HitPosition = positions;
    return info;
  }

  void ToggleCheck(int logical) {
    TVirtualTreeColumn* column = Header().Columns().Items(logical);
    if (column == nullptr) return;
    column->SetCheckState(column->CheckState() == TCheckState::csCheckedNormal
                              ? TCheckState::csUncheckedNormal
                              : TCheckState::csCheckedNormal);
    if (!tree_.OnHeaderClick) return;
    const TVTHeaderHitInfo info =
        HitInfo(logical, {TVTHeaderHitPosition::hhiOnColumn, TVTHeaderHitPosition::hhiOnCheckbox});
    Guarded("TVirtualStringTree.OnHeaderClick", [&] { tree_.OnHeaderClick(&Header(), info); });
  }

  void Clicked(int logical, bool doubleClick) {
    const TVirtualTreeColumn* column = Header().Columns().Items(logical);
    if (column != nullptr && !column->Options().Contains(TVTColumnOption::coAllowClick)) return;
    const TVTHeaderHitInfo info = HitInfo(logical, {TVTHeaderHitPosition::hhiOnColumn});
    const TVTHeaderClickEvent& handler = doubleClick ? tree_.OnHeaderDblClick : tree_.OnHeaderClick;
    if (handler) Guarded("TVirtualStringTree.OnHeaderClick", [&] { handler(&Header(), info); });
  }

  void PaintHeaderCell(QPainter& painter, const QRect& rect, TVirtualTreeColumn* column) const {
    TCanvas canvas(painter);
    canvas.Font = Header().Font();
    const int logical = column ? column->Index() : -1;
    THeaderPaintInfo info;
    info.TargetCanvas = &canvas;
    info.Column = column;
    info.PaintRectangle = FromQRect(rect);
    info.TextRectangle = info.PaintRectangle;
    info.TextRectangle.Left += tree_.Margin();
    info.TextRectangle.Right -= tree_.Margin();
    info.IsHoverIndex = column != nullptr && logical == hover_;
    info.IsDownIndex = column != nullptr && logical == pressed_;
    info.ShowSortGlyph = column != nullptr &&
                         Header().Options().Contains(TVTHeaderOption::hoShowSortGlyphs) &&
                         Header().SortColumn() == logical;

    const bool ownerDraw = Header().Options().Contains(TVTHeaderOption::hoOwnerDraw);
    THeaderPaintElements requested;
    if (ownerDraw && tree_.OnAdvancedHeaderDraw && tree_.OnHeaderDrawQueryElements) {
      Guarded("TVirtualStringTree.OnHeaderDrawQueryElements",
              [&] { tree_.OnHeaderDrawQueryElements(&Header(), info, requested); });
    } else if (ownerDraw && tree_.OnHeaderDraw) {
      Guarded("TVirtualStringTree.OnHeaderDraw", [&] {
        tree_.OnHeaderDraw(&Header(), &canvas, column, info.PaintRectangle, info.IsHoverIndex,
                           info.IsDownIndex, TVTDropMarkMode::dmmNone);
      });
      return;
    }
    auto element = [&](THeaderPaintElement which, auto&& defaultDraw) {
      if (requested.Contains(which)) {
        Guarded("TVirtualStringTree.OnAdvancedHeaderDraw",
                [&] { tree_.OnAdvancedHeaderDraw(&Header(), info, {which}); });
        return;
      }
      defaultDraw();
    };
    element(THeaderPaintElement::hpeBackground, [&] { PaintBackground(canvas, info); });
    if (column == nullptr) {
      element(THeaderPaintElement::hpeOverlay, [] {});
      return;
    }
    if (column->CheckBox()) {
      QStyleOptionButton box;
      box.rect = CheckBoxRect(rect);
      box.state = QStyle::State_Enabled |
                  (column->CheckState() == TCheckState::csCheckedNormal ? QStyle::State_On
                                                                        : QStyle::State_Off);
      style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, this);
      info.TextRectangle.Left += kCheckBoxSize + tree_.Margin();
    }
    if (info.ShowSortGlyph) info.TextRectangle.Right -= kSortGlyphWidth + tree_.Margin();
    element(THeaderPaintElement::hpeText, [&] {
      canvas.DrawText(column->Text(), info.TextRectangle, AlignmentFlags(column->Alignment()));
    });
    if (info.ShowSortGlyph)
      element(THeaderPaintElement::hpeSortGlyph, [&] { PaintSortGlyph(canvas, info); });
    element(THeaderPaintElement::hpeOverlay, [] {});
  }

  void PaintBackground(TCanvas& canvas, const THeaderPaintInfo& info) const {
    const TRect& r = info.PaintRectangle;
    canvas.Brush.Color = info.IsDownIndex ? cl3DLight : clBtnFace;
    canvas.FillRect(r);
    canvas.Pen.Color = clBtnShadow;
    if (Header().Style() != TVTHeaderStyle::hsFlatButtons) {
      canvas.Pen.Color = clBtnHighlight;
      canvas.MoveTo(r.Left, r.Bottom - 1);
      canvas.LineTo(r.Left, r.Top);
      canvas.LineTo(r.Right, r.Top);
      canvas.Pen.Color = clBtnShadow;
    }
    canvas.MoveTo(r.Left, r.Bottom - 1);
    canvas.LineTo(r.Right, r.Bottom - 1);
    if (info.Column != nullptr) {
      canvas.MoveTo(r.Right - 1, r.Top);
      canvas.LineTo(r.Right - 1, r.Bottom);
    }
  }

  void PaintSortGlyph(TCanvas& canvas, const THeaderPaintInfo& info) const {
    const TRect& r = info.PaintRectangle;
    const int left = r.Right - tree_.Margin() - kSortGlyphWidth;
    const int middle = r.Top + r.Height() / 2;
    canvas.Pen.Color = clBtnShadow;
    canvas.Brush.Color = clBtnShadow;
    const bool ascending = Header().SortDirection() == TSortDirection::sdAscending;
    const TPoint points[] = {
        {left, ascending ? middle + 2 : middle - 2},
        {left + kSortGlyphWidth, ascending ? middle + 2 : middle - 2},
        {left + kSortGlyphWidth / 2, ascending ? middle - 2 : middle + 2},
    };
    canvas.Polygon(points);
  }

  TVirtualStringTree& tree_;
  int hover_ = -1;
  int pressed_ = -1;
  bool check_pressed_ = false;
  QPoint last_pos_;
  Qt::MouseButton last_button_ = Qt::LeftButton;
};

// ----- Cells -----

class TVTCellDelegate final : public QStyledItemDelegate {
 public:
  explicit TVTCellDelegate(TVirtualStringTree& tree) : QStyledItemDelegate(&tree), tree_(tree) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    tree_.PaintCell(painter, option.rect, tree_.NodeOf(index),
                    tree_.ColumnOfModelColumn(index.column()));
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const PVirtualNode node = tree_.NodeOf(index);
    const TVirtualTreeColumn* column = tree_.Header().Columns().Items(index.column());
    return QSize(column ? column->Width() : TVirtualTreeColumn::kDefaultWidth,
                 static_cast<int>(node ? node->NodeHeight : tree_.DefaultNodeHeight()));
  }

 private:
  TVirtualStringTree& tree_;
};

// ----- Columns -----

int TVirtualTreeColumn::Position() const {
  const auto& order = owner_->position_to_index_;
  const auto it = std::find(order.begin(), order.end(), index_);
  return it == order.end() ? index_ : static_cast<int>(it - order.begin());
}

void TVirtualTreeColumn::SetPosition(int position) { owner_->MoveToPosition(index_, position); }

void TVirtualTreeColumn::SetWidth(int width) {
  width = std::clamp(width, min_width_, std::max(min_width_, max_width_));
  if (width == width_) return;
  width_ = width;
  Changed(false);
}

void TVirtualTreeColumn::SetMinWidth(int width) {
  min_width_ = std::max(0, width);
  if (width_ < min_width_) SetWidth(min_width_);
}

void TVirtualTreeColumn::SetMaxWidth(int width) {
  max_width_ = std::max(0, width);
  if (width_ > max_width_) SetWidth(max_width_);
}

void TVirtualTreeColumn::SetText(std::string text) {
  text_ = std::move(text);
  Changed(true);
}

void TVirtualTreeColumn::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  Changed(true);
}

void TVirtualTreeColumn::SetOptions(TVTColumnOptions options) {
  if (options == options_) return;
  options_ = options;
  Changed(true);
}

void TVirtualTreeColumn::SetCheckBox(bool value) {
  check_box_ = value;
  Changed(true);
}

void TVirtualTreeColumn::SetCheckState(TCheckState state) {
  check_state_ = state;
  Changed(true);
}

int TVirtualTreeColumn::Left() const {
  int left = 0;
  for (TColumnIndex index : owner_->position_to_index_) {
    if (index == index_) return left;
    const TVirtualTreeColumn& column = *owner_->columns_[static_cast<size_t>(index)];
    if (column.options_.Contains(TVTColumnOption::coVisible)) left += column.width_;
  }
  return left;
}

void TVirtualTreeColumn::Changed(bool layout) { owner_->ColumnChanged(index_, layout); }

TVirtualTreeColumns::~TVirtualTreeColumns() = default;

TVirtualTreeColumn* TVirtualTreeColumns::Items(TColumnIndex index) const {
  if (!IsValidColumn(index)) return nullptr;
  return columns_[static_cast<size_t>(index)].get();
}

TVirtualTreeColumn& TVirtualTreeColumns::Add() {
  const TColumnIndex index = Count();
  columns_.push_back(std::unique_ptr<TVirtualTreeColumn>(new TVirtualTreeColumn(this, index)));
  position_to_index_.push_back(index);
  if (header_ != nullptr) header_->tree_->ColumnsChanged();
  return *columns_.back();
}

void TVirtualTreeColumns::Clear() {
  if (columns_.empty()) return;
  columns_.clear();
  position_to_index_.clear();
  if (header_ != nullptr) header_->tree_->ColumnsChanged();
}

void TVirtualTreeColumns::Assign(const TVirtualTreeColumns& source) {
  if (&source == this) return;
  columns_.clear();
  for (const auto& from : source.columns_) {
    auto column = std::unique_ptr<TVirtualTreeColumn>(new TVirtualTreeColumn(this, from->index_));
    column->width_ = from->width_;
    column->min_width_ = from->min_width_;
    column->max_width_ = from->max_width_;
    column->text_ = from->text_;
    column->alignment_ = from->alignment_;
    column->options_ = from->options_;
    column->check_box_ = from->check_box_;
    column->check_state_ = from->check_state_;
    column->hint_ = from->hint_;
    column->tag_ = from->tag_;
    columns_.push_back(std::move(column));
  }
  position_to_index_ = source.position_to_index_;
  if (header_ != nullptr) header_->tree_->ColumnsChanged();
}

TColumnIndex TVirtualTreeColumns::ColumnAtPosition(int position) const {
  if (position < 0 || static_cast<size_t>(position) >= position_to_index_.size()) return NoColumn;
  return position_to_index_[static_cast<size_t>(position)];
}

TColumnIndex TVirtualTreeColumns::ColumnFromPosition(TPoint p) const {
  int x = p.X;
  if (header_ != nullptr) x -= header_->tree_->OffsetX();
  if (x < 0) return NoColumn;
  int left = 0;
  for (TColumnIndex index : position_to_index_) {
    const TVirtualTreeColumn& column = *columns_[static_cast<size_t>(index)];
    if (!column.options_.Contains(TVTColumnOption::coVisible)) continue;
    if (x < left + column.width_) return index;
    left += column.width_;
  }
  return NoColumn;
}

TColumnIndex TVirtualTreeColumns::GetFirstVisibleColumn() const {
  for (TColumnIndex index : position_to_index_) {
    if (columns_[static_cast<size_t>(index)]->options_.Contains(TVTColumnOption::coVisible))
      return index;
  }
  return InvalidColumn;
}

TColumnIndex TVirtualTreeColumns::GetNextVisibleColumn(TColumnIndex column) const {
  const auto it = std::find(position_to_index_.begin(), position_to_index_.end(), column);
  if (it == position_to_index_.end()) return InvalidColumn;
  for (auto next = it + 1; next != position_to_index_.end(); ++next) {
    if (columns_[static_cast<size_t>(*next)]->options_.Contains(TVTColumnOption::coVisible))
      return *next;
  }
  return InvalidColumn;
}

TColumnIndex TVirtualTreeColumns::GetLastVisibleColumn() const {
  for (auto it = position_to_index_.rbegin(); it != position_to_index_.rend(); ++it) {
    if (columns_[static_cast<size_t>(*it)]->options_.Contains(TVTColumnOption::coVisible))
      return *it;
  }
  return InvalidColumn;
}

std::vector<TColumnIndex> TVirtualTreeColumns::GetVisibleColumns() const {
  std::vector<TColumnIndex> visible;
  for (TColumnIndex index : position_to_index_) {
    if (columns_[static_cast<size_t>(index)]->options_.Contains(TVTColumnOption::coVisible))
      visible.push_back(index);
  }
  return visible;
}

int TVirtualTreeColumns::TotalWidth() const {
  int total = 0;
  for (const auto& column : columns_) {
    if (column->options_.Contains(TVTColumnOption::coVisible)) total += column->width_;
  }
  return total;
}

void TVirtualTreeColumns::MoveToPosition(TColumnIndex column, int position) {
  if (!IsValidColumn(column) || columns_.empty()) return;
  position = std::clamp(position, 0, Count() - 1);
  const auto it = std::find(position_to_index_.begin(), position_to_index_.end(), column);
  if (it == position_to_index_.end() || it - position_to_index_.begin() == position) return;
  position_to_index_.erase(it);
  position_to_index_.insert(position_to_index_.begin() + position, column);
  if (header_ != nullptr) header_->tree_->ColumnLayoutChanged();
}

void TVirtualTreeColumns::ColumnChanged(TColumnIndex column, bool layout) {
  if (header_ == nullptr) return;
  if (layout) {
    header_->tree_->ColumnLayoutChanged();
  } else {
    header_->tree_->ColumnWidthChanged(column);
  }
}

TVTHeader::TVTHeader(TVirtualStringTree* tree) : tree_(tree), columns_(this) {}

void TVTHeader::SetSortColumn(TColumnIndex column) {
  if (column == sort_column_) return;
  sort_column_ = column;
  Invalidate();
}

void TVTHeader::SetSortDirection(TSortDirection direction) {
  if (direction == sort_direction_) return;
  sort_direction_ = direction;
  Invalidate();
}

void TVTHeader::SetHeight(int height) {
  height_ = std::max(0, height);
  tree_->HeaderChanged();
}

void TVTHeader::SetOptions(TVTHeaderOptions options) {
  options_ = options;
  tree_->HeaderChanged();
}

void TVTHeader::SetStyle(TVTHeaderStyle style) {
  style_ = style;
  Invalidate();
}

void TVTHeader::SetFont(const TFont& font) {
  font_ = font;
  tree_->HeaderChanged();
}

void TVTHeader::SetAutoSizeIndex(TColumnIndex column) {
  auto_size_index_ = column;
  tree_->HeaderChanged();
}

void TVTHeader::AutoFitColumns(bool, TSmartAutoFitType smartAutoFitType, TColumnIndex rangeStart,
                               TColumnIndex rangeEnd) {
  tree_->AutoFitColumns(smartAutoFitType, rangeStart, rangeEnd);
}

void TVTHeader::Invalidate() {
  if (tree_->header_view_ != nullptr) tree_->header_view_->viewport()->update();
}

// ----- Tree -----

TVirtualStringTree::TVirtualStringTree(QWidget* parent)
    : QTreeView(parent), header_(std::make_unique<TVTHeader>(this)), root_(new TVirtualNode) {
  InstallFontSubstitutions();
  paint_options_ = {TVTPaintOption::toShowButtons, TVTPaintOption::toShowDropmark,
                    TVTPaintOption::toShowRoot,    TVTPaintOption::toShowTreeLines,
                    TVTPaintOption::toThemeAware,  TVTPaintOption::toUseBlendedImages};
  misc_options_ = {TVTMiscOption::toAcceptOLEDrop, TVTMiscOption::toFullRepaintOnResize,
                   TVTMiscOption::toInitOnSave, TVTMiscOption::toToggleOnDblClick,
                   TVTMiscOption::toWheelPanning};
  auto_options_ = {TVTAutoOption::toAutoDropExpand, TVTAutoOption::toAutoTristateTracking,
                   TVTAutoOption::toAutoDeleteMovedNodeData, TVTAutoOption::toAutoChangeScale};
  string_options_ = {TVTStringOption::toSaveCaptions, TVTStringOption::toAutoAcceptEditChange};
  header_->font_ = font_;
  root_->States.Include(TVirtualNodeState::vsExpanded);

  model_ = new TVirtualTreeModel(*this);
  header_view_ = new TVTHeaderView(*this);
  delegate_ = new TVTCellDelegate(*this);
  setHeader(header_view_);
  setModel(model_);
  setItemDelegate(delegate_);
  // Sorting is the lists' own; the header stays clickable for their sort cycle.
  setSortingEnabled(false);
  header_view_->setSectionsClickable(true);
  header_view_->setSortIndicatorShown(false);
  header_view_->setFirstSectionMovable(true);
  setRootIsDecorated(false);
  setIndentation(0);
  setItemsExpandable(false);
  setExpandsOnDoubleClick(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDropIndicatorShown(false);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  viewport()->setMouseTracking(true);
  setDragEnabled(false);
  QTreeView::setFont(ToQFont(font_));
  SetColor(color_);
  HeaderChanged();
}

TVirtualStringTree::~TVirtualStringTree() {
  // The handlers' owners may be gone already: the last nodes leave without events.
  ClearEvents();
  setModel(nullptr);
  for (TVirtualNode* child : root_->children_) FreeNode(child);
  root_->children_.clear();
  delete root_;
}

void TVirtualStringTree::ClearEvents() {
  OnGetNodeDataSize = nullptr;
  OnInitNode = nullptr;
  OnFreeNode = nullptr;
  OnGetText = nullptr;
  OnDrawText = nullptr;
  OnHeaderClick = nullptr;
  OnCompareNodes = nullptr;
  OnGetHint = nullptr;
  OnPaintText = nullptr;
  OnHeaderDblClick = nullptr;
  OnBeforeCellPaint = nullptr;
  OnBeforeItemPaint = nullptr;
  OnAfterItemPaint = nullptr;
  OnAfterCellPaint = nullptr;
  OnClick = nullptr;
  OnDblClick = nullptr;
  OnNodeClick = nullptr;
  OnKeyPress = nullptr;
  OnHeaderDraw = nullptr;
  OnAdvancedHeaderDraw = nullptr;
  OnHeaderDrawQueryElements = nullptr;
  OnGetPopupMenu = nullptr;
  OnChecked = nullptr;
  OnChecking = nullptr;
  OnDragDrop = nullptr;
  OnDragAllowed = nullptr;
  OnDragOver = nullptr;
  OnHeaderDragged = nullptr;
  OnHeaderDraggedOut = nullptr;
  OnFocusChanging = nullptr;
  OnFocusChanged = nullptr;
  OnGetCursor = nullptr;
  OnMouseDown = nullptr;
  OnGetImageIndex = nullptr;
  OnHotChange = nullptr;
  OnNodeDblClick = nullptr;
  OnStructureChange = nullptr;
  OnGetCellText = nullptr;
  OnEditCancelled = nullptr;
  OnEdited = nullptr;
  OnEditing = nullptr;
  OnNewText = nullptr;
  OnKeyDown = nullptr;
  OnKeyUp = nullptr;
  OnChange = nullptr;
  OnKeyAction = nullptr;
  OnColumnResize = nullptr;
  OnResize = nullptr;
  OnShortenString = nullptr;
}

// ----- Options and appearance -----

void TVirtualStringTree::SetPaintOptions(TVTPaintOptions options) {
  const bool showFilteredChanged = options.Contains(TVTPaintOption::toShowFilteredNodes) !=
                                   paint_options_.Contains(TVTPaintOption::toShowFilteredNodes);
  paint_options_ = options;
  if (showFilteredChanged) {
    for (PVirtualNode node = GetFirst(); node != nullptr; node = GetNext(node))
      ApplyRowHidden(node);
  }
  Invalidate();
}

void TVirtualStringTree::SetSelectionOptions(TVTSelectionOptions options) {
  selection_options_ = options;
  setSelectionMode(options.Contains(TVTSelectionOption::toMultiSelect)
                       ? QAbstractItemView::ExtendedSelection
                       : QAbstractItemView::SingleSelection);
  Invalidate();
}

void TVirtualStringTree::SetAutoOptions(TVTAutoOptions options) {
  auto_options_ = options;
  Invalidate();
}

void TVirtualStringTree::SetStringOptions(TVTStringOptions options) {
  string_options_ = options;
  Invalidate();
}

void TVirtualStringTree::SetFont(const TFont& font) {
  font_ = font;
  QTreeView::setFont(ToQFont(font_));
  Invalidate();
}

void TVirtualStringTree::SetColor(TColor color) {
  color_ = color;
  QPalette palette = viewport()->palette();
  palette.setColor(QPalette::Base, ToQColor(color_));
  viewport()->setPalette(palette);
  viewport()->setAutoFillBackground(true);
  Invalidate();
}

void TVirtualStringTree::SetEmptyListMessage(std::string message) {
  empty_list_message_ = std::move(message);
  Invalidate();
}

void TVirtualStringTree::SetDragMode(TDragMode mode) {
  drag_mode_ = mode;
  setDragEnabled(mode == TDragMode::dmAutomatic);
}

void TVirtualStringTree::SetImages(std::vector<QPixmap> images) {
  images_ = std::move(images);
  Invalidate();
}

void TVirtualStringTree::SetTextMargin(int margin) {
  text_margin_ = std::max(0, margin);
  Invalidate();
}

void TVirtualStringTree::SetMargin(int margin) {
  margin_ = std::max(0, margin);
  Invalidate();
}

void TVirtualStringTree::SetIndent(int indent) {
  indent_ = std::max(0, indent);
  Invalidate();
}

// ----- Nodes -----

QModelIndex TVirtualStringTree::IndexOf(PVirtualNode node, int modelColumn) const {
  if (node == nullptr || node == root_ || node->parent_ == nullptr) return {};
  return model_->IndexOf(node, modelColumn);
}

PVirtualNode TVirtualStringTree::NodeOf(const QModelIndex& index) const {
  if (index.model() != model_) return nullptr;
  return TVirtualTreeModel::Node(index);
}

TColumnIndex TVirtualStringTree::ColumnOfModelColumn(int modelColumn) const {
  return header_->Columns().Count() == 0 ? NoColumn : modelColumn;
}

int TVirtualStringTree::NodeDataSize() {
  if (node_data_size_ < 0 && OnGetNodeDataSize) {
    int size = -1;
    OnGetNodeDataSize(this, size);
    node_data_size_ = size;
  }
  return node_data_size_;
}

PVirtualNode TVirtualStringTree::AddChild(PVirtualNode parent) {
  if (parent == nullptr) parent = root_;
  auto* node = new TVirtualNode;
  InsertChildAt(parent, node, parent->ChildCount());
  return node;
}

PVirtualNode TVirtualStringTree::InsertNode(PVirtualNode node, TVTNodeAttachMode mode) {
  if (node == nullptr) return nullptr;
  switch (mode) {
    case TVTNodeAttachMode::amInsertBefore:
    case TVTNodeAttachMode::amInsertAfter: {
      if (node == root_) return nullptr;
      auto* created = new TVirtualNode;
      InsertChildAt(node->parent_, created,
                    node->Index + (mode == TVTNodeAttachMode::amInsertAfter ? 1 : 0));
      return created;
    }
    case TVTNodeAttachMode::amAddChildFirst: {
      auto* created = new TVirtualNode;
      InsertChildAt(node, created, 0);
      return created;
    }
    case TVTNodeAttachMode::amAddChildLast: return AddChild(node);
    case TVTNodeAttachMode::amNoWhere: break;
  }
  return nullptr;
}

void TVirtualStringTree::InsertChildAt(PVirtualNode parent, PVirtualNode node, uint32_t position) {
  position = std::min(position, parent->ChildCount());
  node->parent_ = parent;
  node->NodeHeight = default_node_height_;
  node->States.Include(TVirtualNodeState::vsVisible);
  model_->BeginInsert(IndexOf(parent), static_cast<int>(position));
  parent->children_.insert(parent->children_.begin() + position, node);
  Renumber(parent, position);
  model_->EndInsert();
  if (parent != root_) {
    parent->States.Include(TVirtualNodeState::vsHasChildren);
    if (parent->States.Contains(TVirtualNodeState::vsExpanded)) expand(IndexOf(parent));
  }
  EnsureInitialized(node);
  MarkChanged();
  StructureChanged(parent, TChangeReason::crChildAdded);
}

void TVirtualStringTree::Renumber(PVirtualNode parent, uint32_t from) {
  for (size_t i = from; i < parent->children_.size(); ++i)
    parent->children_[i]->Index = static_cast<uint32_t>(i);
}

void TVirtualStringTree::EnsureInitialized(PVirtualNode node) {
  if (node->States.Contains(TVirtualNodeState::vsInitialized)) return;
  node->States.Include(TVirtualNodeState::vsInitialized);
  if (!OnInitNode) return;
  TVirtualNodeInitStates states;
  Guarded("TVirtualStringTree.OnInitNode", [&] {
    OnInitNode(this, node->parent_ == root_ ? nullptr : node->parent_, node, states);
  });
  if (states.Contains(TVirtualNodeInitState::ivsDisabled))
    node->States.Include(TVirtualNodeState::vsDisabled);
  if (states.Contains(TVirtualNodeInitState::ivsFiltered)) SetIsFiltered(node, true);
  if (states.Contains(TVirtualNodeInitState::ivsExpanded)) SetExpanded(node, true);
  if (states.Contains(TVirtualNodeInitState::ivsSelected)) SetSelected(node, true);
}

bool TVirtualStringTree::IsInSubtree(PVirtualNode node, PVirtualNode top) {
  for (PVirtualNode walk = node; walk != nullptr; walk = walk->parent_) {
    if (walk == top) return true;
  }
  return false;
}

void TVirtualStringTree::ForgetNodesOf(PVirtualNode top) {
  // A node that goes takes the focus with it, without a focus change.
  if (IsInSubtree(FocusedNode(), top)) {
    forgetting_ = true;
    selectionModel()->clearCurrentIndex();
    forgetting_ = false;
  }
  if (IsInSubtree(hot_node_, top)) hot_node_ = nullptr;
  if (IsInSubtree(drop_target_node_, top)) drop_target_node_ = nullptr;
  if (IsInSubtree(pressed_node_, top)) pressed_node_ = nullptr;
}

void TVirtualStringTree::DeleteNode(PVirtualNode node) {
  if (node == nullptr || node == root_ || node->parent_ == nullptr ||
      node->States.Contains(TVirtualNodeState::vsDeleting))
    return;
  ForgetNodesOf(node);
  if (node->NodeHeight != default_node_height_) --deviating_heights_;
  const PVirtualNode parent = node->parent_;
  const uint32_t position = node->Index;
  model_->BeginRemove(IndexOf(parent), static_cast<int>(position));
  parent->children_.erase(parent->children_.begin() + position);
  Renumber(parent, position);
  model_->EndRemove();
  if (parent != root_ && parent->children_.empty())
    parent->States.Exclude(TVirtualNodeState::vsHasChildren);
  FreeNode(node);
  UpdateUniformHeights();
  MarkChanged();
  StructureChanged(parent, TChangeReason::crChildDeleted);
}

void TVirtualStringTree::DeleteChildren(PVirtualNode node) {
  if (node == nullptr) node = root_;
  if (node == root_) {
    Clear();
    return;
  }
  while (!node->children_.empty()) DeleteNode(node->children_.back());
}

void TVirtualStringTree::Clear() {
  if (root_->children_.empty() || clearing_) return;
  clearing_ = true;
  ForgetNodesOf(root_);
  std::vector<TVirtualNode*> nodes;
  model_->BeginReset();
  nodes.swap(root_->children_);
  model_->EndReset();
  for (TVirtualNode* node : nodes) FreeNode(node);
  deviating_heights_ = 0;
  UpdateUniformHeights();
  clearing_ = false;
  MarkChanged();
  StructureChanged(nullptr, TChangeReason::crChildDeleted);
}

void TVirtualStringTree::FreeNode(PVirtualNode node) {
  node->States.Include(TVirtualNodeState::vsDeleting);
  for (TVirtualNode* child : node->children_) FreeNode(child);
  node->children_.clear();
  if (OnFreeNode) Guarded("TVirtualStringTree.OnFreeNode", [&] { OnFreeNode(this, node); });
  delete node;
}

uint32_t TVirtualStringTree::ChildCount(PVirtualNode node) const {
  return (node == nullptr ? root_ : node)->ChildCount();
}

uint32_t TVirtualStringTree::TotalCount() const {
  uint32_t count = 0;
  for (PVirtualNode node = GetFirst(); node != nullptr; node = GetNext(node)) ++count;
  return count;
}

int TVirtualStringTree::GetNodeLevel(PVirtualNode node) const {
  int level = -1;
  for (PVirtualNode walk = node; walk != nullptr && walk != root_; walk = walk->parent_) ++level;
  return level;
}

PVirtualNode TVirtualStringTree::NodeParent(PVirtualNode node) const {
  if (node == nullptr || node->parent_ == root_) return nullptr;
  return node->parent_;
}

PVirtualNode TVirtualStringTree::GetFirst() const { return GetFirstChild(root_); }

PVirtualNode TVirtualStringTree::GetNext(PVirtualNode node) const {
  if (node == nullptr) return nullptr;
  if (!node->children_.empty()) return node->children_.front();
  for (PVirtualNode walk = node; walk != nullptr && walk != root_; walk = walk->parent_) {
    if (PVirtualNode sibling = GetNextSibling(walk)) return sibling;
  }
  return nullptr;
}

PVirtualNode TVirtualStringTree::GetLast() const {
  PVirtualNode node = GetLastChild(root_);
  while (node != nullptr && !node->children_.empty()) node = node->children_.back();
  return node;
}

PVirtualNode TVirtualStringTree::GetPrevious(PVirtualNode node) const {
  if (node == nullptr || node == root_) return nullptr;
  PVirtualNode previous = GetPreviousSibling(node);
  if (previous == nullptr) return node->parent_ == root_ ? nullptr : node->parent_;
  while (!previous->children_.empty()) previous = previous->children_.back();
  return previous;
}

PVirtualNode TVirtualStringTree::GetFirstChild(PVirtualNode node) const {
  if (node == nullptr) node = root_;
  return node->children_.empty() ? nullptr : node->children_.front();
}

PVirtualNode TVirtualStringTree::GetLastChild(PVirtualNode node) const {
  if (node == nullptr) node = root_;
  return node->children_.empty() ? nullptr : node->children_.back();
}

PVirtualNode TVirtualStringTree::GetNextSibling(PVirtualNode node) const {
  if (node == nullptr || node->parent_ == nullptr) return nullptr;
  const auto& siblings = node->parent_->children_;
  return node->Index + 1 < siblings.size() ? siblings[node->Index + 1] : nullptr;
}

PVirtualNode TVirtualStringTree::GetPreviousSibling(PVirtualNode node) const {
  if (node == nullptr || node->parent_ == nullptr || node->Index == 0) return nullptr;
  return node->parent_->children_[node->Index - 1];
}

bool TVirtualStringTree::IsShown(PVirtualNode node) const {
  for (PVirtualNode walk = node; walk != nullptr && walk != root_; walk = walk->parent_) {
    if (!walk->States.Contains(TVirtualNodeState::vsVisible)) return false;
    if (walk->States.Contains(TVirtualNodeState::vsFiltered) &&
        !paint_options_.Contains(TVTPaintOption::toShowFilteredNodes))
      return false;
    if (walk != node && !walk->States.Contains(TVirtualNodeState::vsExpanded)) return false;
  }
  return node != nullptr;
}

PVirtualNode TVirtualStringTree::GetFirstVisible() const {
  return FirstWhere(*this, [this](PVirtualNode node) { return IsShown(node); });
}

PVirtualNode TVirtualStringTree::GetNextVisible(PVirtualNode node) const {
  return NextWhere(*this, node, true, [this](PVirtualNode n) { return IsShown(n); });
}

PVirtualNode TVirtualStringTree::GetPreviousVisible(PVirtualNode node) const {
  return NextWhere(*this, node, false, [this](PVirtualNode n) { return IsShown(n); });
}

PVirtualNode TVirtualStringTree::GetLastVisible() const {
  const PVirtualNode last = GetLast();
  if (last == nullptr || IsShown(last)) return last;
  return GetPreviousVisible(last);
}

uint32_t TVirtualStringTree::VisibleCount() const {
  uint32_t count = 0;
  for (PVirtualNode node = GetFirstVisible(); node != nullptr; node = GetNextVisible(node)) ++count;
  return count;
}

PVirtualNode TVirtualStringTree::GetFirstSelected() const {
  return FirstWhere(*this, [this](PVirtualNode node) { return Selected(node); });
}

PVirtualNode TVirtualStringTree::GetNextSelected(PVirtualNode node) const {
  return NextWhere(*this, node, true, [this](PVirtualNode n) { return Selected(n); });
}

PVirtualNode TVirtualStringTree::GetFirstChecked(TCheckState state) const {
  return FirstWhere(*this, [state](PVirtualNode node) { return node->CheckState == state; });
}

PVirtualNode TVirtualStringTree::GetNextChecked(PVirtualNode node, TCheckState state) const {
  return NextWhere(*this, node, true, [state](PVirtualNode n) { return n->CheckState == state; });
}

// ----- Updates and sorting -----

void TVirtualStringTree::BeginUpdate() {
  if (update_count_++ == 0) tree_states_.Include(TVirtualTreeState::tsUpdating);
}

void TVirtualStringTree::EndUpdate() {
  if (update_count_ == 0 || --update_count_ > 0) return;
  tree_states_.Exclude(TVirtualTreeState::tsUpdating);
  if (std::exchange(structure_changed_while_updating_, false) && OnStructureChange) {
    Guarded("TVirtualStringTree.OnStructureChange",
            [&] { OnStructureChange(this, nullptr, TChangeReason::crAccumulated); });
  }
  // One layout (Qt's delayed one) and one repaint for everything the update changed.
  if (!std::exchange(changed_while_updating_, false)) return;
  executeDelayedItemsLayout();
  viewport()->setUpdatesEnabled(true);
}

void TVirtualStringTree::MarkChanged() {
  if (update_count_ == 0 || changed_while_updating_) return;
  changed_while_updating_ = true;
  viewport()->setUpdatesEnabled(false);
}

void TVirtualStringTree::StructureChanged(PVirtualNode node, TChangeReason reason) {
  if (update_count_ > 0) {
    structure_changed_while_updating_ = true;
    return;
  }
  if (OnStructureChange) {
    Guarded("TVirtualStringTree.OnStructureChange",
            [&] { OnStructureChange(this, node == root_ ? nullptr : node, reason); });
  }
}

void TVirtualStringTree::SortChildren(
    PVirtualNode parent, TColumnIndex column, TSortDirection direction, bool recursive,
    std::vector<std::pair<PVirtualNode, std::vector<PVirtualNode>>>& sorted) {
  if (parent->children_.size() > 1) {
    std::vector<PVirtualNode> order = parent->children_;
    const bool descending = direction == TSortDirection::sdDescending;
    std::stable_sort(order.begin(), order.end(), [&](PVirtualNode a, PVirtualNode b) {
      int result = 0;
      OnCompareNodes(this, a, b, column, result);
      return descending ? result > 0 : result < 0;
    });
    if (order != parent->children_) sorted.emplace_back(parent, std::move(order));
  }
  if (!recursive) return;
  for (PVirtualNode child : parent->children_) {
    if (!child->children_.empty()) SortChildren(child, column, direction, true, sorted);
  }
}

void TVirtualStringTree::SortTree(TColumnIndex column, TSortDirection direction, bool doInit) {
  Sort(root_, column, direction, doInit);
}

void TVirtualStringTree::Sort(PVirtualNode node, TColumnIndex column, TSortDirection direction,
                              bool doInit) {
  if (!OnCompareNodes) return;
  if (node == nullptr) node = root_;
  if (doInit) {
    for (PVirtualNode walk = GetFirstChild(node); walk != nullptr && IsInSubtree(walk, node);
         walk = GetNext(walk))
      EnsureInitialized(walk);
  }
  // Every new order is computed before any node moves, so a comparison that throws changes
  // nothing.
  std::vector<std::pair<PVirtualNode, std::vector<PVirtualNode>>> sorted;
  SortChildren(node, column, direction, node == root_, sorted);
  if (sorted.empty()) return;
  model_->ReorderStarts();
  for (auto& [parent, order] : sorted) {
    parent->children_ = std::move(order);
    Renumber(parent, 0);
  }
  model_->ReorderDone();
  MarkChanged();
}

// ----- States -----

bool TVirtualStringTree::IsFiltered(PVirtualNode node) const {
  return node != nullptr && node->States.Contains(TVirtualNodeState::vsFiltered);
}

void TVirtualStringTree::SetIsFiltered(PVirtualNode node, bool filtered) {
  if (node == nullptr || node == root_ || IsFiltered(node) == filtered) return;
  node->States.Set(TVirtualNodeState::vsFiltered, filtered);
  ApplyRowHidden(node);
}

bool TVirtualStringTree::IsVisible(PVirtualNode node) const {
  return node != nullptr && node->States.Contains(TVirtualNodeState::vsVisible);
}

void TVirtualStringTree::SetIsVisible(PVirtualNode node, bool visible) {
  if (node == nullptr || node == root_ || IsVisible(node) == visible) return;
  node->States.Set(TVirtualNodeState::vsVisible, visible);
  ApplyRowHidden(node);
}

void TVirtualStringTree::ApplyRowHidden(PVirtualNode node) {
  const bool hide = !node->States.Contains(TVirtualNodeState::vsVisible) ||
                    (node->States.Contains(TVirtualNodeState::vsFiltered) &&
                     !paint_options_.Contains(TVTPaintOption::toShowFilteredNodes));
  const QModelIndex parent = IndexOf(node->parent_);
  if (isRowHidden(static_cast<int>(node->Index), parent) == hide) return;
  MarkChanged();
  setRowHidden(static_cast<int>(node->Index), parent, hide);
}

bool TVirtualStringTree::Expanded(PVirtualNode node) const {
  return node != nullptr && node->States.Contains(TVirtualNodeState::vsExpanded);
}

void TVirtualStringTree::SetExpanded(PVirtualNode node, bool expanded) {
  if (node == nullptr || node == root_ || Expanded(node) == expanded) return;
  node->States.Set(TVirtualNodeState::vsExpanded, expanded);
  MarkChanged();
  if (expanded) {
    expand(IndexOf(node));
  } else {
    collapse(IndexOf(node));
  }
}

void TVirtualStringTree::FullExpand(PVirtualNode node) {
  BeginUpdate();
  const PVirtualNode top = node == nullptr ? root_ : node;
  if (top != root_ && !top->children_.empty()) SetExpanded(top, true);
  for (PVirtualNode walk = GetFirstChild(top); walk != nullptr && IsInSubtree(walk, top);
       walk = GetNext(walk)) {
    if (!walk->children_.empty()) SetExpanded(walk, true);
  }
  EndUpdate();
}

void TVirtualStringTree::FullCollapse(PVirtualNode node) {
  BeginUpdate();
  const PVirtualNode top = node == nullptr ? root_ : node;
  if (top != root_) SetExpanded(top, false);
  for (PVirtualNode walk = GetFirstChild(top); walk != nullptr && IsInSubtree(walk, top);
       walk = GetNext(walk))
    SetExpanded(walk, false);
  EndUpdate();
}

TCheckState TVirtualStringTree::CheckState(PVirtualNode node) const {
  return node == nullptr ? TCheckState::csUncheckedNormal : node->CheckState;
}

void TVirtualStringTree::SetCheckState(PVirtualNode node, TCheckState state) {
  if (node == nullptr || node == root_ || node->CheckState == state ||
      node->States.Contains(TVirtualNodeState::vsDisabled))
    return;
  bool allowed = true;
  if (OnChecking) OnChecking(this, node, state, allowed);
  if (!allowed) return;
  node->CheckState = state;
  InvalidateNode(node);
  if (OnChecked) OnChecked(this, node);
}

TCheckType TVirtualStringTree::CheckType(PVirtualNode node) const {
  return node == nullptr ? TCheckType::ctNone : node->CheckType;
}

void TVirtualStringTree::SetCheckType(PVirtualNode node, TCheckType type) {
  if (node == nullptr || node == root_) return;
  node->CheckType = type;
  InvalidateNode(node);
}

PVirtualNode TVirtualStringTree::FocusedNode() const {
  if (selectionModel() == nullptr) return nullptr;
  return NodeOf(selectionModel()->currentIndex());
}

void TVirtualStringTree::SetFocusedNode(PVirtualNode node) { MoveFocus(node, false); }

void TVirtualStringTree::MoveFocus(PVirtualNode node, bool select) {
  const PVirtualNode old = FocusedNode();
  const QModelIndex index = IndexOf(node, ModelColumnOf(focused_column_));
  if (node == old) {
    if (select && node != nullptr)
      selectionModel()->select(index,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return;
  }
  bool allowed = true;
  if (OnFocusChanging) OnFocusChanging(this, old, node, focused_column_, focused_column_, allowed);
  if (!allowed) return;
  if (node == nullptr) {
    selectionModel()->clearCurrentIndex();
    return;
  }
  selectionModel()->setCurrentIndex(
      index, select ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                    : QItemSelectionModel::NoUpdate);
}

void TVirtualStringTree::SetFocusedColumn(TColumnIndex column) {
  if (column == focused_column_) return;
  focused_column_ = column;
  Invalidate();
}

bool TVirtualStringTree::Selected(PVirtualNode node) const {
  if (node == nullptr || selectionModel() == nullptr) return false;
  return selectionModel()->isSelected(IndexOf(node));
}

void TVirtualStringTree::SetSelected(PVirtualNode node, bool selected) {
  if (node == nullptr || node == root_) return;
  selectionModel()->select(
      IndexOf(node), (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                         QItemSelectionModel::Rows);
}

uint32_t TVirtualStringTree::SelectedCount() const {
  return static_cast<uint32_t>(selectionModel()->selectedRows().size());
}

void TVirtualStringTree::ClearSelection() { selectionModel()->clearSelection(); }

void TVirtualStringTree::SetDefaultNodeHeight(uint32_t height) {
  if (height == default_node_height_) return;
  default_node_height_ = height;
  deviating_heights_ = 0;
  for (PVirtualNode node = GetFirst(); node != nullptr; node = GetNext(node)) {
    if (node->NodeHeight != default_node_height_) ++deviating_heights_;
  }
  UpdateUniformHeights();
}

uint32_t TVirtualStringTree::NodeHeight(PVirtualNode node) const {
  return node == nullptr ? 0 : node->NodeHeight;
}

void TVirtualStringTree::SetNodeHeight(PVirtualNode node, uint32_t height) {
  if (node == nullptr || node == root_ || node->NodeHeight == height) return;
  if (node->NodeHeight != default_node_height_) --deviating_heights_;
  node->NodeHeight = height;
  if (node->NodeHeight != default_node_height_) ++deviating_heights_;
  UpdateUniformHeights();
}

void TVirtualStringTree::UpdateUniformHeights() {
  const bool uniform = deviating_heights_ == 0;
  if (uniformRowHeights() != uniform) setUniformRowHeights(uniform);
  MarkChanged();
  scheduleDelayedItemsLayout();
}

// ----- Texts -----

void TVirtualStringTree::GetCellTexts(PVirtualNode node, TColumnIndex column, std::string& normal,
                                      std::string& staticText, TAlignment& staticAlignment) {
  EnsureInitialized(node);
  normal = default_text_;
  staticText.clear();
  staticAlignment = TAlignment::taLeftJustify;
  const bool showStatic = string_options_.Contains(TVTStringOption::toShowStaticText);
  if (OnGetCellText) {
    TVSTGetCellTextEventArgs args;
    args.Node = node;
    args.Column = column;
    args.CellText = default_text_;
    OnGetCellText(this, args);
    normal = std::move(args.CellText);
    if (showStatic) staticText = std::move(args.StaticText);
    staticAlignment = args.StaticTextAlignment;
    return;
  }
  if (!OnGetText) return;
  OnGetText(this, node, column, TVSTTextType::ttNormal, normal);
  if (showStatic) OnGetText(this, node, column, TVSTTextType::ttStatic, staticText);
}

std::string TVirtualStringTree::Text(PVirtualNode node, TColumnIndex column) {
  if (node == nullptr || node == root_) return {};
  std::string normal, staticText;
  TAlignment alignment;
  GetCellTexts(node, column, normal, staticText, alignment);
  return normal;
}

std::string TVirtualStringTree::StaticText(PVirtualNode node, TColumnIndex column) {
  if (node == nullptr || node == root_) return {};
  std::string normal, staticText;
  TAlignment alignment;
  GetCellTexts(node, column, normal, staticText, alignment);
  return staticText;
}

bool TVirtualStringTree::IsCellEmpty(PVirtualNode node, TColumnIndex column) {
  std::string text;
  Guarded("TVirtualStringTree.OnGetText", [&] { text = Text(node, column); });
  return text.empty();
}

// ----- Geometry -----

TColumnIndex TVirtualStringTree::MainColumnIndex() const {
  return header_->Columns().Count() == 0 ? NoColumn : header_->MainColumn();
}

int TVirtualStringTree::ContentIndent(PVirtualNode node, TColumnIndex column) const {
  if (column != MainColumnIndex()) return 0;
  const int level =
      GetNodeLevel(node) + (paint_options_.Contains(TVTPaintOption::toShowRoot) ? 1 : 0);
  return std::max(0, level) * indent_;
}

bool TVirtualStringTree::HasCheckBox(PVirtualNode node, TColumnIndex column) const {
  return misc_options_.Contains(TVTMiscOption::toCheckSupport) &&
         node->CheckType != TCheckType::ctNone && column == MainColumnIndex();
}

QRect TVirtualStringTree::CheckBoxRect(PVirtualNode node, const QRect& cellRect) const {
  return QRect(cellRect.left() + ContentIndent(node, MainColumnIndex()) + margin_,
               cellRect.top() + (cellRect.height() - kCheckBoxSize) / 2, kCheckBoxSize,
               kCheckBoxSize);
}

PVirtualNode TVirtualStringTree::NodeAtY(int y) const {
  int x = 0;
  if (header_->Columns().Count() > 0 && header_view_->logicalIndexAt(0) < 0) {
    const TColumnIndex last = header_->Columns().GetLastVisibleColumn();
    if (last < 0) return nullptr;
    x = header_view_->sectionViewportPosition(last) + 1;
  }
  return NodeOf(indexAt(QPoint(x, y)));
}

QRect TVirtualStringTree::RowRect(PVirtualNode node) const {
  if (node == nullptr || node == root_) return {};
  // A hidden column has no rectangle: take the row's first column that has one.
  QRect cell = visualRect(IndexOf(node));
  for (int column = 1; (!cell.isValid() || cell.height() <= 0) && column < header_view_->count();
       ++column)
    cell = visualRect(IndexOf(node, column));
  if (!cell.isValid() || cell.height() <= 0) return {};
  return QRect(0, cell.top(), viewport()->width(), cell.height());
}

PVirtualNode TVirtualStringTree::GetNodeAt(int, int y) const { return NodeAtY(y); }

THitInfo TVirtualStringTree::GetHitTestInfoAt(int x, int y) const {
  THitInfo hit;
  hit.HitNode = NodeAtY(y);
  hit.HitColumn =
      header_->Columns().Count() == 0 ? NoColumn : header_->Columns().ColumnFromPosition({x, y});
  if (hit.HitNode == nullptr) {
    hit.HitPositions.Include(y < 0 ? THitPosition::hiAbove : THitPosition::hiNowhere);
    return hit;
  }
  hit.HitPositions.Include(THitPosition::hiOnItem);
  if (hit.HitColumn != MainColumnIndex()) {
    hit.HitPositions.Include(THitPosition::hiOnItemLabel);
    return hit;
  }
  const QRect row = RowRect(hit.HitNode);
  const int cellLeft = hit.HitColumn < 0 ? 0 : header_view_->sectionViewportPosition(hit.HitColumn);
  const int indent = ContentIndent(hit.HitNode, hit.HitColumn);
  if (x < cellLeft + indent) {
    const bool onButton = !hit.HitNode->children_.empty() &&
                          paint_options_.Contains(TVTPaintOption::toShowButtons) &&
                          x >= cellLeft + indent - indent_;
    hit.HitPositions.Include(onButton ? THitPosition::hiOnItemButton
                                      : THitPosition::hiOnItemIndent);
    return hit;
  }
  if (HasCheckBox(hit.HitNode, hit.HitColumn) &&
      CheckBoxRect(hit.HitNode, QRect(cellLeft, row.top(), 0, row.height())).contains(x, y)) {
    hit.HitPositions.Include(THitPosition::hiOnItemCheckbox);
    return hit;
  }
  hit.HitPositions.Include(THitPosition::hiOnItemLabel);
  return hit;
}

TRect TVirtualStringTree::GetDisplayRect(PVirtualNode node, TColumnIndex column,
                                         bool textOnly) const {
  const QRect row = RowRect(node);
  if (row.isEmpty()) return {};
  if (column < 0 || header_->Columns().Count() == 0) return FromQRect(row);
  TRect rect{header_view_->sectionViewportPosition(column), row.top(),
             header_view_->sectionViewportPosition(column) + header_view_->sectionSize(column),
             row.top() + row.height()};
  if (textOnly) {
    rect.Left += ContentIndent(node, column) + text_margin_;
    rect.Right -= text_margin_;
  }
  return rect;
}

int TVirtualStringTree::OffsetX() const { return -horizontalOffset(); }

bool TVirtualStringTree::ScrollIntoView(PVirtualNode node, bool center, bool horizontally) {
  if (node == nullptr || node == root_) return false;
  for (PVirtualNode parent = node->parent_; parent != nullptr && parent != root_;
       parent = parent->parent_)
    SetExpanded(parent, true);
  if (!IsShown(node)) return false;
  const int x = horizontalScrollBar()->value();
  scrollTo(IndexOf(node),
           center ? QAbstractItemView::PositionAtCenter : QAbstractItemView::EnsureVisible);
  if (!horizontally) horizontalScrollBar()->setValue(x);
  return true;
}

PVirtualNode TVirtualStringTree::TopNode() const { return NodeAtY(0); }

void TVirtualStringTree::SetTopNode(PVirtualNode node) {
  if (node == nullptr || !IsShown(node)) return;
  const int x = horizontalScrollBar()->value();
  scrollTo(IndexOf(node), QAbstractItemView::PositionAtTop);
  horizontalScrollBar()->setValue(x);
}

void TVirtualStringTree::Invalidate() {
  if (update_count_ > 0) {
    MarkChanged();
    return;
  }
  viewport()->update();
}

void TVirtualStringTree::InvalidateNode(PVirtualNode node) {
  const QRect row = RowRect(node);
  if (!row.isEmpty()) viewport()->update(row);
}

void TVirtualStringTree::Repaint() {
  if (update_count_ > 0) {
    MarkChanged();
    return;
  }
  // A pending layout (after a sort) runs first, so that its own repaint request joins this one.
  executeDelayedItemsLayout();
  viewport()->repaint();
}

void TVirtualStringTree::RepaintNode(PVirtualNode node) {
  const QRect row = RowRect(node);
  if (!row.isEmpty() && update_count_ == 0) viewport()->repaint(row);
}

// ----- Columns and header -----

void TVirtualStringTree::ColumnsChanged() {
  model_->BeginReset();
  model_->EndReset();
  SyncHeaderSections();
  for (PVirtualNode node = GetFirst(); node != nullptr; node = GetNext(node)) {
    ApplyRowHidden(node);
    if (Expanded(node)) expand(IndexOf(node));
  }
  updateGeometries();
  Invalidate();
}

void TVirtualStringTree::ColumnWidthChanged(TColumnIndex column) {
  SyncHeaderSections();
  Invalidate();
  if (OnColumnResize)
    Guarded("TVirtualStringTree.OnColumnResize", [&] { OnColumnResize(header_.get(), column); });
}

void TVirtualStringTree::ColumnLayoutChanged() {
  SyncHeaderSections();
  model_->HeaderTextChanged();
  header_->Invalidate();
  Invalidate();
}

void TVirtualStringTree::HeaderChanged() {
  if (header_view_ == nullptr) return;
  header_view_->setFont(ToQFont(header_->Font()));
  header_view_->setSectionsMovable(header_->Options().Contains(TVTHeaderOption::hoDrag));
  setHeaderHidden(!header_->Options().Contains(TVTHeaderOption::hoVisible));
  SyncHeaderSections();
  updateGeometries();
  header_->Invalidate();
}

void TVirtualStringTree::SyncHeaderSections() {
  if (header_view_ == nullptr) return;
  TVTHeaderView& view = *header_view_;
  const TVirtualTreeColumns& columns = header_->Columns();
  view.syncing = true;
  view.setStretchLastSection(columns.Count() == 0);
  const bool resizable = header_->Options().Contains(TVTHeaderOption::hoColumnResize);
  for (TColumnIndex i = 0; i < columns.Count() && i < view.count(); ++i) {
    const TVirtualTreeColumn& column = columns[i];
    view.resizeSection(i, column.Width());
    view.setSectionHidden(i, !column.Options().Contains(TVTColumnOption::coVisible));
    view.setSectionResizeMode(i,
                              resizable && column.Options().Contains(TVTColumnOption::coResizable)
                                  ? QHeaderView::Interactive
                                  : QHeaderView::Fixed);
  }
  for (int position = 0; position < columns.Count() && position < view.count(); ++position) {
    const int from = view.visualIndex(columns.ColumnAtPosition(position));
    if (from != position) view.moveSection(from, position);
  }
  view.syncing = false;
}

void TVirtualStringTree::HeaderSectionMoved(int logical, int oldVisual, int newVisual) {
  TVirtualTreeColumns& columns = header_->Columns();
  const TVirtualTreeColumn* moved = columns.Items(logical);
  bool allowed = moved != nullptr && header_->Options().Contains(TVTHeaderOption::hoDrag) &&
                 moved->Options().Contains(TVTColumnOption::coDraggable) &&
                 !moved->Options().Contains(TVTColumnOption::coFixed);
  for (TColumnIndex i = 0; allowed && i < columns.Count(); ++i) {
    // A fixed column keeps its place.
    if (columns[i].Options().Contains(TVTColumnOption::coFixed) &&
        header_view_->visualIndex(i) != columns[i].Position())
      allowed = false;
  }
  if (!allowed) {
    header_view_->syncing = true;
    header_view_->moveSection(newVisual, oldVisual);
    header_view_->syncing = false;
    return;
  }
  for (int position = 0; position < columns.Count(); ++position)
    columns.position_to_index_[static_cast<size_t>(position)] =
        header_view_->logicalIndex(position);
  Invalidate();
  if (OnHeaderDragged)
    Guarded("TVirtualStringTree.OnHeaderDragged",
            [&] { OnHeaderDragged(header_.get(), logical, oldVisual); });
}

void TVirtualStringTree::HeaderSectionResized(int logical, int newSize) {
  TVirtualTreeColumn* column = header_->Columns().Items(logical);
  if (column == nullptr) return;
  const int width =
      std::clamp(newSize, column->MinWidth(), std::max(column->MinWidth(), column->MaxWidth()));
  if (width != newSize) {
    header_view_->syncing = true;
    header_view_->resizeSection(logical, width);
    header_view_->syncing = false;
  }
  if (width == column->width_) return;
  column->width_ = width;
  if (OnColumnResize)
    Guarded("TVirtualStringTree.OnColumnResize", [&] { OnColumnResize(header_.get(), logical); });
}

int TVirtualStringTree::CellTextWidth(TCanvas& canvas, PVirtualNode node, TColumnIndex column) {
  std::string normal, staticText;
  TAlignment staticAlignment;
  GetCellTexts(node, column, normal, staticText, staticAlignment);
  canvas.Font = font_;
  if (OnPaintText) OnPaintText(this, &canvas, node, column, TVSTTextType::ttNormal);
  int width = canvas.TextWidth(normal) + 2 * text_margin_;
  if (!staticText.empty()) {
    canvas.Font = font_;
    if (OnPaintText) OnPaintText(this, &canvas, node, column, TVSTTextType::ttStatic);
    width += canvas.TextWidth(staticText) + text_margin_;
  }
  if (OnBeforeCellPaint) {
    const TRect cell{0, 0, width, static_cast<int>(node->NodeHeight)};
    TRect content = cell;
    OnBeforeCellPaint(this, &canvas, node, column, TVTCellPaintMode::cpmGetContentMargin, cell,
                      content);
    width += (content.Left - cell.Left) + (cell.Right - content.Right);
  }
  if (HasCheckBox(node, column)) width += kCheckBoxSize + margin_;
  return width + ContentIndent(node, column);
}

void TVirtualStringTree::AutoFitColumns(TSmartAutoFitType type, TColumnIndex rangeStart,
                                        TColumnIndex rangeEnd) {
  TVirtualTreeColumns& columns = header_->Columns();
  if (columns.Count() == 0) return;
  if (rangeStart < 0) {
    rangeStart = 0;
    rangeEnd = columns.Count() - 1;
  }
  if (rangeEnd < rangeStart || rangeEnd >= columns.Count()) rangeEnd = columns.Count() - 1;
  QImage image(1, 1, QImage::Format_RGB32);
  QPainter painter(&image);
  TCanvas canvas(painter);
  for (TColumnIndex c = rangeStart; c <= rangeEnd; ++c) {
    TVirtualTreeColumn& column = columns[c];
    if (!column.Options().Contains(TVTColumnOption::coVisible)) continue;
    canvas.Font = header_->Font();
    int width = canvas.TextWidth(column.Text()) + 2 * margin_;
    if (header_->SortColumn() == c) width += kSortGlyphWidth + margin_;
    if (column.CheckBox()) width += kCheckBoxSize + margin_;
    const bool smart = type == TSmartAutoFitType::smaAllColumns ||
                       (type == TSmartAutoFitType::smaUseColumnOption &&
                        column.Options().Contains(TVTColumnOption::coSmartResize));
    for (PVirtualNode node = GetFirst(); node != nullptr; node = GetNext(node)) {
      if (smart && !IsShown(node)) continue;
      Guarded("TVirtualStringTree.AutoFitColumns",
              [&] { width = std::max(width, CellTextWidth(canvas, node, c)); });
    }
    column.SetWidth(width);
  }
}

// ----- Painting -----

void TVirtualStringTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  auto* self = const_cast<TVirtualStringTree*>(this);
  const PVirtualNode node = NodeOf(index);
  if (node == nullptr) return;
  const QRect row(0, option.rect.top(), viewport()->width(), option.rect.height());
  painter->save();
  TCanvas canvas(*painter);
  const TVirtualTreeColumns& columns = header_->Columns();
  const int totalWidth = columns.Count() == 0 ? row.width() : columns.TotalWidth();
  const TRect itemRect{-horizontalOffset(), row.top(),
                       std::max(totalWidth - horizontalOffset(), row.width()),
                       row.top() + row.height()};
  painter->fillRect(row, ToQColor(color_));
  bool customDraw = false;
  if (OnBeforeItemPaint) {
    Guarded("TVirtualStringTree.OnBeforeItemPaint",
            [&] { OnBeforeItemPaint(self, &canvas, node, itemRect, customDraw); });
  }
  if (!customDraw) {
    if (columns.Count() == 0) {
      self->PaintCell(painter, row, node, NoColumn);
    } else {
      const std::vector<TColumnIndex> visible = columns.GetVisibleColumns();
      const bool autoSpan = auto_options_.Contains(TVTAutoOption::toAutoSpanColumns);
      for (size_t i = 0; i < visible.size(); ++i) {
        const TColumnIndex column = visible[i];
        const int left = header_view_->sectionViewportPosition(column);
        int width = header_view_->sectionSize(column);
        // A text runs on into the empty cells that follow it.
        if (autoSpan && !self->IsCellEmpty(node, column)) {
          while (i + 1 < visible.size() && self->IsCellEmpty(node, visible[i + 1]))
            width += header_view_->sectionSize(visible[++i]);
        }
        if (left + width <= 0 || left >= row.width()) continue;
        self->PaintCell(painter, QRect(left, row.top(), width, row.height()), node, column);
      }
    }
  }
  if (OnAfterItemPaint) {
    Guarded("TVirtualStringTree.OnAfterItemPaint",
            [&] { OnAfterItemPaint(self, &canvas, node, itemRect); });
  }
  painter->restore();
}

void TVirtualStringTree::PaintCell(QPainter* painter, const QRect& cellRect, PVirtualNode node,
                                   TColumnIndex column) {
  if (node == nullptr) return;
  painter->save();
  painter->setClipRect(cellRect, Qt::IntersectClip);
  TCanvas canvas(*painter);
  canvas.Font = font_;
  canvas.Brush.Color = color_;
  const TRect cell = FromQRect(cellRect);
  TRect content = cell;
  const bool isMain = column == MainColumnIndex();
  const int indent = ContentIndent(node, column);
  content.Left += indent;
  if (OnBeforeCellPaint) {
    Guarded("TVirtualStringTree.OnBeforeCellPaint", [&] {
      OnBeforeCellPaint(this, &canvas, node, column, TVTCellPaintMode::cpmPaint, cell, content);
    });
  }

  const bool focused = hasFocus();
  const bool selected = Selected(node) &&
                        (selection_options_.Contains(TVTSelectionOption::toFullRowSelect) ||
                         isMain || column == focused_column_) &&
                        !paint_options_.Contains(TVTPaintOption::toAlwaysHideSelection) &&
                        !(paint_options_.Contains(TVTPaintOption::toHideSelection) && !focused) &&
                        !selection_options_.Contains(TVTSelectionOption::toDisableDrawSelection);
  if (selected) {
    canvas.Brush.Color = focused ? clHighlight : clBtnFace;
    canvas.FillRect(selection_options_.Contains(TVTSelectionOption::toFullRowSelect) ? cell
                                                                                     : content);
  }

  if (isMain && !node->children_.empty() &&
      paint_options_.Contains(TVTPaintOption::toShowButtons) && indent >= indent_) {
    const int left = content.Left - indent_ + (indent_ - kButtonSize) / 2;
    const int top = cell.Top + (cell.Height() - kButtonSize) / 2;
    canvas.Pen.Color = clBtnShadow;
    canvas.Brush.Color = clWindow;
    canvas.Rectangle(left, top, left + kButtonSize, top + kButtonSize);
    canvas.Pen.Color = clWindowText;
    canvas.MoveTo(left + 2, top + kButtonSize / 2);
    canvas.LineTo(left + kButtonSize - 2, top + kButtonSize / 2);
    if (!Expanded(node)) {
      canvas.MoveTo(left + kButtonSize / 2, top + 2);
      canvas.LineTo(left + kButtonSize / 2, top + kButtonSize - 2);
    }
  }

  int textLeft = content.Left;
  if (HasCheckBox(node, column)) {
    QStyleOptionButton box;
    box.rect = CheckBoxRect(node, cellRect);
    box.state = QStyle::State_Enabled;
    switch (node->CheckState) {
      case TCheckState::csCheckedNormal:
      case TCheckState::csCheckedPressed: box.state |= QStyle::State_On; break;
      case TCheckState::csMixedNormal:
      case TCheckState::csMixedPressed: box.state |= QStyle::State_NoChange; break;
      default: box.state |= QStyle::State_Off; break;
    }
    style()->drawPrimitive(node->CheckType == TCheckType::ctRadioButton
                               ? QStyle::PE_IndicatorRadioButton
                               : QStyle::PE_IndicatorCheckBox,
                           &box, painter, this);
    textLeft = box.rect.right() + 1;
  }
  if (!images_.empty() && OnGetImageIndex) {
    int imageIndex = -1;
    bool ghosted = false;
    Guarded("TVirtualStringTree.OnGetImageIndex", [&] {
      OnGetImageIndex(this, node, TVTImageKind::ikNormal, column, ghosted, imageIndex);
    });
    if (imageIndex >= 0 && static_cast<size_t>(imageIndex) < images_.size()) {
      const QPixmap& image = images_[static_cast<size_t>(imageIndex)];
      painter->drawPixmap(textLeft + margin_, cell.Top + (cell.Height() - image.height()) / 2,
                          image);
      textLeft += margin_ + image.width();
    }
  }

  std::string normal, staticText;
  TAlignment staticAlignment = TAlignment::taLeftJustify;
  Guarded("TVirtualStringTree.OnGetText",
          [&] { GetCellTexts(node, column, normal, staticText, staticAlignment); });
  const TVirtualTreeColumn* designed = header_->Columns().Items(column);
  const TAlignment alignment = designed ? designed->Alignment() : TAlignment::taLeftJustify;
  const TRect textRect{textLeft + text_margin_, content.Top, content.Right - text_margin_,
                       content.Bottom};
  // Empty texts are not painted; a centred cell shows no static text.
  std::string shown = normal;
  if (!normal.empty())
    PaintNormalText(canvas, node, column, shown, textRect, alignment, selected && focused);
  if (!staticText.empty() && alignment != TAlignment::taCenter) {
    const int normalWidth = shown.empty() ? 0 : canvas.TextWidth(shown);
    canvas.Font = font_;
    if (selected && focused) canvas.Font.Color = clHighlightText;
    if (OnPaintText) {
      Guarded("TVirtualStringTree.OnPaintText",
              [&] { OnPaintText(this, &canvas, node, column, TVSTTextType::ttStatic); });
    }
    TRect staticRect = textRect;
    uint32_t flags = AlignmentFlags(TAlignment::taLeftJustify);
    if (staticAlignment == TAlignment::taRightJustify) {
      flags = AlignmentFlags(TAlignment::taRightJustify);
    } else if (alignment == TAlignment::taLeftJustify) {
      staticRect.Left += normalWidth + (normalWidth > 0 ? text_margin_ : 0);
    }
    canvas.DrawText(staticText, staticRect, flags);
  }
  if (OnAfterCellPaint) {
    Guarded("TVirtualStringTree.OnAfterCellPaint",
            [&] { OnAfterCellPaint(this, &canvas, node, column, cell); });
  }
  painter->restore();
}

void TVirtualStringTree::PaintNormalText(TCanvas& canvas, PVirtualNode node, TColumnIndex column,
                                         std::string& shown, const TRect& textRect,
                                         TAlignment alignment, bool selectedFocused) {
  const std::string normal = shown;
  canvas.Font = font_;
  if (selectedFocused) canvas.Font.Color = clHighlightText;
  if (OnPaintText) {
    Guarded("TVirtualStringTree.OnPaintText",
            [&] { OnPaintText(this, &canvas, node, column, TVSTTextType::ttNormal); });
  }
  if (OnShortenString && canvas.TextWidth(normal) > textRect.Width()) {
    Guarded("TVirtualStringTree.OnShortenString", [&] {
      std::string result = normal;
      bool done = false;
      OnShortenString(this, &canvas, node, column, normal, textRect.Width(), result, done);
      if (done) shown = std::move(result);
    });
  }
  bool defaultDraw = true;
  if (OnDrawText) {
    Guarded("TVirtualStringTree.OnDrawText",
            [&] { OnDrawText(this, &canvas, node, column, shown, textRect, defaultDraw); });
  }
  if (defaultDraw) canvas.DrawText(shown, textRect, AlignmentFlags(alignment));
}

void TVirtualStringTree::paintEvent(QPaintEvent* event) {
  ++viewport_paints_;
  QTreeView::paintEvent(event);
  PaintEmptyListMessage();
}

void TVirtualStringTree::PaintEmptyListMessage() {
  if (empty_list_message_.empty() || GetFirstVisible() != nullptr) return;
  QPainter painter(viewport());
  TCanvas canvas(painter);
  canvas.Font = font_;
  canvas.Font.Color = clGrayText;
  canvas.DrawText(empty_list_message_,
                  TRect{margin_ + text_margin_, 2, viewport()->width(), viewport()->height()},
                  tfLeft | tfSingleLine);
}

bool TVirtualStringTree::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QTreeView::viewportEvent(event);
  auto* help = static_cast<QHelpEvent*>(event);
  if (!show_hint_) return true;
  const THitInfo hit = GetHitTestInfoAt(help->pos().x(), help->pos().y());
  std::string hint;
  if (hit.HitNode != nullptr) {
    Guarded("TVirtualStringTree.OnGetHint", [&] {
      if (hint_mode_ == TVTHintMode::hmTooltip) {
        const std::string text = Text(hit.HitNode, hit.HitColumn);
        const TRect rect = GetDisplayRect(hit.HitNode, hit.HitColumn, true);
        QImage image(1, 1, QImage::Format_RGB32);
        QPainter painter(&image);
        TCanvas canvas(painter);
        if (CellTextWidth(canvas, hit.HitNode, hit.HitColumn) - 2 * text_margin_ > rect.Width())
          hint = text;
      }
      if (OnGetHint) {
        TVTTooltipLineBreakStyle lineBreak = TVTTooltipLineBreakStyle::hlbDefault;
        OnGetHint(this, hit.HitNode, hit.HitColumn, lineBreak, hint);
      }
    });
  }
  if (hint.empty()) {
    QToolTip::hideText();
    return true;
  }
  // Shown as text whatever it holds: a server's text is never read as markup.
  const QString escaped = "<p style='white-space:pre'>" + ToQString(hint).toHtmlEscaped() + "</p>";
  QToolTip::showText(help->globalPos(), escaped, viewport(),
                     ToQRect(GetDisplayRect(hit.HitNode, hit.HitColumn)));
  return true;
}

// ----- Input -----

TShiftState TVirtualStringTree::ShiftOf(Qt::KeyboardModifiers modifiers,
                                        Qt::MouseButtons buttons) const {
  TShiftState shift;
  shift.Set(TShiftStateMember::ssShift, modifiers & Qt::ShiftModifier);
  shift.Set(TShiftStateMember::ssCtrl, modifiers & Qt::ControlModifier);
  shift.Set(TShiftStateMember::ssAlt, modifiers & Qt::AltModifier);
  shift.Set(TShiftStateMember::ssLeft, buttons & Qt::LeftButton);
  shift.Set(TShiftStateMember::ssRight, buttons & Qt::RightButton);
  shift.Set(TShiftStateMember::ssMiddle, buttons & Qt::MiddleButton);
  return shift;
}

void TVirtualStringTree::focusInEvent(QFocusEvent* event) {
  // Unlike Qt's views, gaining the focus does not focus a node.
  QWidget::focusInEvent(event);
  viewport()->update();
}

void TVirtualStringTree::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  const TMouseButton button = ButtonOf(event->button());
  // The button's state is set before the focus moves, so focus handlers can tell a right click.
  tree_states_.Include(button == TMouseButton::mbRight    ? TVirtualTreeState::tsRightButtonDown
                       : button == TMouseButton::mbMiddle ? TVirtualTreeState::tsMiddleButtonDown
                                                          : TVirtualTreeState::tsLeftButtonDown);
  const THitInfo hit = GetHitTestInfoAt(pos.x(), pos.y());
  pressed_node_ = hit.HitNode;
  drag_start_ = pos;
  skip_next_click_ = false;
  Guarded("TVirtualStringTree.mousePressEvent", [&] {
    if (hit.HitNode == nullptr) return;
    if (button == TMouseButton::mbLeft && hit.HitPositions.Contains(THitPosition::hiOnItemButton)) {
      SetExpanded(hit.HitNode, !Expanded(hit.HitNode));
      return;
    }
    if (button == TMouseButton::mbLeft &&
        hit.HitPositions.Contains(THitPosition::hiOnItemCheckbox)) {
      SetCheckState(hit.HitNode, hit.HitNode->CheckState == TCheckState::csCheckedNormal
                                     ? TCheckState::csUncheckedNormal
                                     : TCheckState::csCheckedNormal);
    }
    if (selection_options_.Contains(TVTSelectionOption::toMultiSelect) &&
        (event->modifiers() & Qt::ControlModifier)) {
      SetSelected(hit.HitNode, !Selected(hit.HitNode));
      MoveFocus(hit.HitNode, false);
      return;
    }
    MoveFocus(hit.HitNode, true);
  });
  if (OnMouseDown) {
    Guarded("TVirtualStringTree.OnMouseDown", [&] {
      OnMouseDown(this, button, ShiftOf(event->modifiers(), event->buttons()), pos.x(), pos.y());
    });
  }
  event->accept();
}

void TVirtualStringTree::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const bool skip = std::exchange(skip_next_click_, false);
  if (event->button() == Qt::LeftButton && !skip) {
    const THitInfo hit = GetHitTestInfoAt(pos.x(), pos.y());
    if (hit.HitNode != nullptr && hit.HitNode == pressed_node_ && OnNodeClick) {
      Guarded("TVirtualStringTree.OnNodeClick", [&] { OnNodeClick(this, hit); });
    }
    if (OnClick) Guarded("TVirtualStringTree.OnClick", [&] { OnClick(this); });
  }
  tree_states_.Exclude(event->button() == Qt::RightButton    ? TVirtualTreeState::tsRightButtonDown
                       : event->button() == Qt::MiddleButton ? TVirtualTreeState::tsMiddleButtonDown
                                                             : TVirtualTreeState::tsLeftButtonDown);
  pressed_node_ = nullptr;
  event->accept();
}

void TVirtualStringTree::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  skip_next_click_ = true;
  if (event->button() != Qt::LeftButton) return;
  const THitInfo hit = GetHitTestInfoAt(pos.x(), pos.y());
  Guarded("TVirtualStringTree.mouseDoubleClickEvent", [&] {
    if (hit.HitNode != nullptr) {
      if (misc_options_.Contains(TVTMiscOption::toToggleOnDblClick) &&
          !hit.HitNode->children_.empty())
        SetExpanded(hit.HitNode, !Expanded(hit.HitNode));
      if (OnNodeDblClick) OnNodeDblClick(this, hit);
    }
    if (OnDblClick) OnDblClick(this);
  });
  event->accept();
}

void TVirtualStringTree::UpdateHotNode(const QPoint& pos) {
  const PVirtualNode node = rect().contains(pos) ? NodeAtY(pos.y()) : nullptr;
  if (node == hot_node_) return;
  const PVirtualNode old = std::exchange(hot_node_, node);
  if (OnHotChange) Guarded("TVirtualStringTree.OnHotChange", [&] { OnHotChange(this, old, node); });
}

void TVirtualStringTree::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  UpdateHotNode(pos);
  if ((event->buttons() & Qt::LeftButton) && drag_mode_ == TDragMode::dmAutomatic &&
      pressed_node_ != nullptr &&
      (pos - drag_start_).manhattanLength() >= QApplication::startDragDistance()) {
    pressed_node_ = nullptr;
    startDrag(Qt::MoveAction | Qt::CopyAction);
  }
  event->accept();
}

void TVirtualStringTree::leaveEvent(QEvent* event) {
  QTreeView::leaveEvent(event);
  UpdateHotNode(QPoint(-1, -1));
}

bool TVirtualStringTree::Navigate(uint16_t key) {
  const PVirtualNode focused = FocusedNode();
  PVirtualNode target = nullptr;
  const int page =
      std::max(1, viewport()->height() / std::max(1, static_cast<int>(default_node_height_)) - 1);
  switch (key) {
    case VK_UP: target = focused ? GetPreviousVisible(focused) : GetFirstVisible(); break;
    case VK_DOWN: target = focused ? GetNextVisible(focused) : GetFirstVisible(); break;
    case VK_HOME: target = GetFirstVisible(); break;
    case VK_END: target = GetLastVisible(); break;
    case VK_PRIOR:
    case VK_NEXT: {
      target = focused ? focused : GetFirstVisible();
      for (int i = 0; i < page && target != nullptr; ++i) {
        const PVirtualNode next =
            key == VK_PRIOR ? GetPreviousVisible(target) : GetNextVisible(target);
        if (next == nullptr) break;
        target = next;
      }
      break;
    }
    case VK_LEFT:
      if (focused != nullptr && Expanded(focused) && !focused->children_.empty()) {
        SetExpanded(focused, false);
        return true;
      }
      target = NodeParent(focused);
      break;
    case VK_RIGHT:
      if (focused != nullptr && !focused->children_.empty() && !Expanded(focused)) {
        SetExpanded(focused, true);
        return true;
      }
      break;
    case VK_SPACE:
      if (focused != nullptr && HasCheckBox(focused, MainColumnIndex())) {
        SetCheckState(focused, focused->CheckState == TCheckState::csCheckedNormal
                                   ? TCheckState::csUncheckedNormal
                                   : TCheckState::csCheckedNormal);
        return true;
      }
      return false;
    default: return false;
  }
  if (target != nullptr && target != focused) {
    MoveFocus(target, true);
    ScrollIntoView(target, false);
  }
  return true;
}

void TVirtualStringTree::keyPressEvent(QKeyEvent* event) {
  event->accept();
  uint16_t key = VirtualKeyOf(event->key());
  const TShiftState shift = ShiftOf(event->modifiers(), Qt::NoButton);
  Guarded("TVirtualStringTree.keyPressEvent", [&] {
    if (key != 0 && OnKeyDown) {
      OnKeyDown(this, key, shift);
      if (key == 0) return;
    }
    if (key != 0) {
      bool doDefault = true;
      TShiftState actionShift = shift;
      if (OnKeyAction) OnKeyAction(this, key, actionShift, doDefault);
      if (doDefault && key != 0) Navigate(key);
    }
    const QString text = event->text();
    if (!text.isEmpty() && OnKeyPress) {
      char16_t ch = text.at(0).unicode();
      OnKeyPress(this, ch);
    }
  });
}

void TVirtualStringTree::PostKeyStroke(uint16_t virtualKey) {
  const int key = QtKeyOf(virtualKey);
  if (key == 0) return;
  QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
  QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

void TVirtualStringTree::keyReleaseEvent(QKeyEvent* event) {
  event->accept();
  uint16_t key = VirtualKeyOf(event->key());
  if (key == 0 || !OnKeyUp) return;
  Guarded("TVirtualStringTree.OnKeyUp",
          [&] { OnKeyUp(this, key, ShiftOf(event->modifiers(), Qt::NoButton)); });
}

void TVirtualStringTree::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  if (header_->Options().Contains(TVTHeaderOption::hoAutoResize)) {
    TVirtualTreeColumn* column = header_->Columns().Items(header_->AutoSizeIndex());
    if (column != nullptr) {
      const int others = header_->Columns().TotalWidth() - column->Width();
      column->SetWidth(viewport()->width() - others);
    }
  }
  if (OnResize) Guarded("TVirtualStringTree.OnResize", [&] { OnResize(this); });
}

void TVirtualStringTree::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTreeView::currentChanged(current, previous);
  if (forgetting_ || !OnFocusChanged) return;
  const PVirtualNode node = NodeOf(current);
  Guarded("TVirtualStringTree.OnFocusChanged",
          [&] { OnFocusChanged(this, node, focused_column_); });
}

void TVirtualStringTree::selectionChanged(const QItemSelection& selected,
                                          const QItemSelection& deselected) {
  QTreeView::selectionChanged(selected, deselected);
  if (forgetting_ || !OnChange) return;
  Guarded("TVirtualStringTree.OnChange", [&] { OnChange(this, FocusedNode()); });
}

void TVirtualStringTree::contextMenuEvent(QContextMenuEvent* event) {
  if (!OnGetPopupMenu) {
    event->ignore();
    return;
  }
  const QPoint pos = event->pos();
  const THitInfo hit = GetHitTestInfoAt(pos.x(), pos.y());
  QMenu* menu = nullptr;
  bool askParent = true;
  Guarded("TVirtualStringTree.OnGetPopupMenu", [&] {
    OnGetPopupMenu(this, hit.HitNode, hit.HitColumn, TPoint{pos.x(), pos.y()}, askParent, menu);
  });
  if (menu != nullptr) {
    menu->exec(event->globalPos());
    return;
  }
  if (askParent) event->ignore();
}

// ----- Drag and drop inside the tree: the events decide, the tree moves nothing -----

QObject* TVirtualStringTree::DragSource(const QMimeData* data) {
  return data != nullptr && data->data(kNodesMimeType) == TreeId(this) ? this : nullptr;
}

void TVirtualStringTree::UpdateDropTarget(const QPoint& pos, TDropMode& mode) {
  const PVirtualNode node = NodeAtY(pos.y());
  mode = TDropMode::dmNowhere;
  if (node != nullptr) {
    const QRect row = RowRect(node);
    const int offset = pos.y() - row.top();
    const int quarter = row.height() / 4;
    mode = offset < quarter                   ? TDropMode::dmAbove
           : offset >= row.height() - quarter ? TDropMode::dmBelow
                                              : TDropMode::dmOnNode;
  }
  if (node != drop_target_node_) {
    drop_target_node_ = node;
    Invalidate();
  }
}

void TVirtualStringTree::startDrag(Qt::DropActions supportedActions) {
  const PVirtualNode node = FocusedNode();
  if (node == nullptr) return;
  bool allowed = false;
  if (OnDragAllowed) {
    Guarded("TVirtualStringTree.OnDragAllowed",
            [&] { OnDragAllowed(this, node, focused_column_, allowed); });
  }
  if (!allowed) return;
  auto* drag = new QDrag(this);
  auto* data = new QMimeData;
  data->setData(kNodesMimeType, TreeId(this));
  drag->setMimeData(data);
  tree_states_.Include(TVirtualTreeState::tsDragging);
  drag->exec(supportedActions, Qt::MoveAction);
  tree_states_.Exclude(TVirtualTreeState::tsDragging);
}

void TVirtualStringTree::HandleDragOver(QDropEvent* event, TDragState state) {
  const QPoint pos = event->position().toPoint();
  TDropMode mode;
  UpdateDropTarget(pos, mode);
  uint32_t effect = event->proposedAction() == Qt::CopyAction ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  bool accept = false;
  if (OnDragOver) {
    Guarded("TVirtualStringTree.OnDragOver", [&] {
      OnDragOver(this, DragSource(event->mimeData()), ShiftOf(event->modifiers(), event->buttons()),
                 state, TPoint{pos.x(), pos.y()}, mode, effect, accept);
    });
  }
  if (accept && effect != DROPEFFECT_NONE) {
    event->setDropAction((effect & DROPEFFECT_MOVE) ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void TVirtualStringTree::dragEnterEvent(QDragEnterEvent* event) {
  HandleDragOver(event, TDragState::dsDragEnter);
  // The enter is always taken, so that the moves that follow can still find a target.
  event->accept();
}

void TVirtualStringTree::dragMoveEvent(QDragMoveEvent* event) {
  HandleDragOver(event, TDragState::dsDragMove);
}

void TVirtualStringTree::dragLeaveEvent(QDragLeaveEvent* event) {
  if (OnDragOver) {
    Guarded("TVirtualStringTree.OnDragOver", [&] {
      uint32_t effect = DROPEFFECT_NONE;
      bool accept = false;
      OnDragOver(this, nullptr, {}, TDragState::dsDragLeave, {}, TDropMode::dmNowhere, effect,
                 accept);
    });
  }
  drop_target_node_ = nullptr;
  Invalidate();
  event->accept();
}

void TVirtualStringTree::dropEvent(QDropEvent* event) {
  const QPoint pos = event->position().toPoint();
  TDropMode mode;
  UpdateDropTarget(pos, mode);
  uint32_t effect = event->proposedAction() == Qt::CopyAction ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  std::vector<std::string> formats;
  if (event->mimeData() != nullptr) {
    for (const QString& format : event->mimeData()->formats())
      formats.push_back(format.toStdString());
  }
  if (OnDragDrop) {
    Guarded("TVirtualStringTree.OnDragDrop", [&] {
      OnDragDrop(this, DragSource(event->mimeData()), event->mimeData(), formats,
                 ShiftOf(event->modifiers(), event->buttons()), TPoint{pos.x(), pos.y()}, effect,
                 mode);
    });
  }
  event->setDropAction(effect == DROPEFFECT_NONE    ? Qt::IgnoreAction
                       : (effect & DROPEFFECT_MOVE) ? Qt::MoveAction
                                                    : Qt::CopyAction);
  event->accept();
  drop_target_node_ = nullptr;
  Invalidate();
}

}  // namespace platform::qt
