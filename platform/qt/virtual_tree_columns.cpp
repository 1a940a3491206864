/*
 * Keeps a tree's columns and header settings in step with the Qt header view that shows them.
 * Columns stay in index order in columns_, while position_to_index_ lists the same indexes in
 * display order, so moving a column leaves its index alone. Most setters store their value and
 * then notify the tree, which pushes widths, visibility and order into the view through
 * SyncHeaderSections. Drags and resizes made in the view come back through HeaderSectionMoved and
 * HeaderSectionResized, which write the stored fields directly. The view's syncing flag is raised
 * around section changes made by code.
 */
#include "platform/qt/virtual_tree.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "platform/qt/gui_thread_check.h"
#include "platform/qt/qt_graphics.h"
#include "platform/qt/virtual_tree_internal.h"

namespace platform::qt {

using namespace vt_detail;

// ----- Columns -----

int TVirtualTreeColumn::Position() const {
  // With the order {2, 0, 1}, column 0 is at position 1. A column not in the list reports its own
  // index.
  const auto& order = owner_->position_to_index_;
  const auto it = std::find(order.begin(), order.end(), index_);
  return it == order.end() ? index_ : static_cast<int>(it - order.begin());
}

void TVirtualTreeColumn::SetPosition(int position) {
  TAVU_DCHECK_GUI_THREAD();
  owner_->MoveToPosition(index_, position);
}

void TVirtualTreeColumn::SetWidth(int width) {
  TAVU_DCHECK_GUI_THREAD();
  // The upper bound is raised to the minimum because std::clamp needs low <= high. The minimum
  // therefore wins: with minimum 50 and maximum 30, any request ends as 50.
  width = std::clamp(width, min_width_, std::max(min_width_, max_width_));
  if (width == width_) return;
  width_ = width;
  Changed(false);
}

void TVirtualTreeColumn::SetMinWidth(int width) {
  TAVU_DCHECK_GUI_THREAD();
  min_width_ = std::max(0, width);
  // Going through SetWidth tells the tree about the wider column; a new minimum that already fits
  // changes nothing on screen.
  if (width_ < min_width_) SetWidth(min_width_);
}

void TVirtualTreeColumn::SetMaxWidth(int width) {
  TAVU_DCHECK_GUI_THREAD();
  max_width_ = std::max(0, width);
  // SetWidth still applies the minimum: a column 80 wide with minimum 50 and a new maximum of 30
  // ends at 50.
  if (width_ > max_width_) SetWidth(max_width_);
}

void TVirtualTreeColumn::SetText(std::string text) {
  TAVU_DCHECK_GUI_THREAD();
  text_ = std::move(text);
  Changed(true);
}

void TVirtualTreeColumn::SetAlignment(TAlignment alignment) {
  TAVU_DCHECK_GUI_THREAD();
  alignment_ = alignment;
  Changed(true);
}

void TVirtualTreeColumn::SetOptions(TVTColumnOptions options) {
  TAVU_DCHECK_GUI_THREAD();
  if (options == options_) return;
  options_ = options;
  Changed(true);
}

void TVirtualTreeColumn::SetCheckBox(bool value) {
  TAVU_DCHECK_GUI_THREAD();
  check_box_ = value;
  Changed(true);
}

void TVirtualTreeColumn::SetCheckState(TCheckState state) {
  TAVU_DCHECK_GUI_THREAD();
  check_state_ = state;
  Changed(true);
}

// Sums the widths of the visible columns that come earlier in display order, without the scroll
// offset. With the order {2, 0, 1} and widths 100, 50 and 30 for columns 0, 1 and 2, column 1
// starts at 30 + 100 = 130. A hidden column gets the place where it would start.
int TVirtualTreeColumn::Left() const {
  int left = 0;
  for (TColumnIndex index : owner_->position_to_index_) {
    if (index == index_) return left;
    const TVirtualTreeColumn& column = *owner_->columns_[static_cast<size_t>(index)];
    if (column.options_.Contains(TVTColumnOption::coVisible)) left += column.width_;
  }
  return left;
}

// False stands for a width change alone, which raises OnColumnResize; true covers everything else
// and raises no event.
void TVirtualTreeColumn::Changed(bool layout) { owner_->ColumnChanged(index_, layout); }

TVirtualTreeColumns::~TVirtualTreeColumns() = default;

TVirtualTreeColumn* TVirtualTreeColumns::Items(TColumnIndex index) const {
  if (!IsValidColumn(index)) return nullptr;
  return columns_[static_cast<size_t>(index)].get();
}

// The new index equals the column's slot in columns_, and the column comes last in display order.
// Both lists must have grown before ColumnsChanged, which reads them. The reference survives later
// Add calls, since the vector holds pointers, but not Clear or Assign.
TVirtualTreeColumn& TVirtualTreeColumns::Add() {
  TAVU_DCHECK_GUI_THREAD();
  const TColumnIndex index = Count();
  columns_.push_back(std::unique_ptr<TVirtualTreeColumn>(new TVirtualTreeColumn(this, index)));
  position_to_index_.push_back(index);
  if (header_ != nullptr) header_->tree_->ColumnsChanged();
  return *columns_.back();
}

void TVirtualTreeColumns::Clear() {
  TAVU_DCHECK_GUI_THREAD();
  if (columns_.empty()) return;
  columns_.clear();
  position_to_index_.clear();
  if (header_ != nullptr) header_->tree_->ColumnsChanged();
}

void TVirtualTreeColumns::Assign(const TVirtualTreeColumns& source) {
  TAVU_DCHECK_GUI_THREAD();
  // Assigning to itself would clear the source before it is copied.
  if (&source == this) return;
  columns_.clear();
  for (const auto& from : source.columns_) {
    // The fields are copied without the setters, which would notify the tree while columns_ is
    // half filled and position_to_index_ still holds the old order. The tree hears of the whole
    // change once, at the end.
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
  // Brings x into the same coordinates as Left: x = 10 with an offset of -40 becomes 50.
  if (header_ != nullptr) x -= header_->tree_->OffsetX();
  if (x < 0) return NoColumn;
  int left = 0;
  for (TColumnIndex index : position_to_index_) {
    const TVirtualTreeColumn& column = *columns_[static_cast<size_t>(index)];
    if (!column.options_.Contains(TVTColumnOption::coVisible)) continue;
    // The right edge belongs to the next column: with widths 100 and 50, x = 99 hits the first,
    // 100 the second, and 150 gives NoColumn. A column of width 0 cannot be hit.
    if (x < left + column.width_) return index;
    left += column.width_;
  }
  return NoColumn;
}

// The visible-column searches report failure as InvalidColumn, unlike ColumnAtPosition and
// ColumnFromPosition, which give NoColumn.
TColumnIndex TVirtualTreeColumns::GetFirstVisibleColumn() const {
  for (TColumnIndex index : position_to_index_) {
    if (columns_[static_cast<size_t>(index)]->options_.Contains(TVTColumnOption::coVisible))
      return index;
  }
  return InvalidColumn;
}

// Searches onward from the column's display position, not its index; the starting column itself
// may be hidden.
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

// The position is the one the column has after the move: in {0, 1, 2, 3}, moving column 0 to 2
// first leaves {1, 2, 3} and then gives {1, 2, 0, 3}. The check for no columns comes first because
// the clamp would otherwise have an upper bound of -1.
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
  // Columns without a header have no tree to notify.
  if (header_ == nullptr) return;
  if (layout) {
    header_->tree_->ColumnLayoutChanged();
  } else {
    header_->tree_->ColumnWidthChanged(column);
  }
}

TVTHeader::TVTHeader(TVirtualStringTree* tree) : tree_(tree), columns_(this) {}

// Repaints the header only; the rows keep their order until the tree is sorted.
void TVTHeader::SetSortColumn(TColumnIndex column) {
  TAVU_DCHECK_GUI_THREAD();
  if (column == sort_column_) return;
  sort_column_ = column;
  Invalidate();
}

void TVTHeader::SetSortDirection(TSortDirection direction) {
  TAVU_DCHECK_GUI_THREAD();
  if (direction == sort_direction_) return;
  sort_direction_ = direction;
  Invalidate();
}

void TVTHeader::SetHeight(int height) {
  TAVU_DCHECK_GUI_THREAD();
  height_ = std::max(0, height);
  tree_->HeaderChanged();
}

void TVTHeader::SetOptions(TVTHeaderOptions options) {
  TAVU_DCHECK_GUI_THREAD();
  options_ = options;
  tree_->HeaderChanged();
}

void TVTHeader::SetStyle(TVTHeaderStyle style) {
  TAVU_DCHECK_GUI_THREAD();
  style_ = style;
  Invalidate();
}

void TVTHeader::SetFont(const TFont& font) {
  TAVU_DCHECK_GUI_THREAD();
  font_ = font;
  tree_->HeaderChanged();
}

void TVTHeader::SetAutoSizeIndex(TColumnIndex column) {
  TAVU_DCHECK_GUI_THREAD();
  auto_size_index_ = column;
  tree_->HeaderChanged();
}

void TVTHeader::AutoFitColumns(bool, TSmartAutoFitType smartAutoFitType, TColumnIndex rangeStart,
                               TColumnIndex rangeEnd) {
  TAVU_DCHECK_GUI_THREAD();
  tree_->AutoFitColumns(smartAutoFitType, rangeStart, rangeEnd);
}

void TVTHeader::Invalidate() {
  TAVU_DCHECK_GUI_THREAD();
  // The update goes to the viewport because a QHeaderView is a scroll area and paints its sections
  // there.
  if (tree_->header_view_ != nullptr) tree_->header_view_->viewport()->update();
}

// ----- Columns and header -----

void TVirtualStringTree::ColumnsChanged() {
  // The reset makes the view read the number of columns again. It must come before
  // SyncHeaderSections, which handles no more sections than the view counts.
  model_->BeginReset();
  model_->EndReset();
  SyncHeaderSections();
  // A model reset makes QTreeView forget its hidden and expanded rows, so both are set again from
  // the nodes.
  for (PVirtualNode node = GetFirst(); node != nullptr; node = GetNext(node)) {
    ApplyRowHidden(node);
    if (Expanded(node)) expand(IndexOf(node));
  }
  updateGeometries();
  Invalidate();
}

void TVirtualStringTree::ColumnWidthChanged(TColumnIndex column) {
  // The view is updated first, so an OnColumnResize handler already finds the new width there.
  SyncHeaderSections();
  Invalidate();
  if (events_.OnColumnResize)
    Guarded("TVirtualStringTree.OnColumnResize",
            [&] { events_.OnColumnResize(header_.get(), column); });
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
  // Stretching would override the last column's stored width, so it is on only when there are no
  // columns.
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
  // Positions are settled from left to right, so the wanted section is at or after the current
  // position and a move leaves the earlier ones in place. From 0, 1, 2 to 2, 0, 1 takes one move:
  // section 2 to position 0.
  for (int position = 0; position < columns.Count() && position < view.count(); ++position) {
    const int from = view.visualIndex(columns.ColumnAtPosition(position));
    if (from != position) view.moveSection(from, position);
  }
  view.syncing = false;
}

// Runs after the view has moved the section, so a refused move is undone rather than prevented.
void TVirtualStringTree::HeaderSectionMoved(int logical, int oldVisual, int newVisual) {
  TVirtualTreeColumns& columns = header_->Columns();
  const TVirtualTreeColumn* moved = columns.Items(logical);
  bool allowed = moved != nullptr && header_->Options().Contains(TVTHeaderOption::hoDrag) &&
                 moved->Options().Contains(TVTColumnOption::coDraggable) &&
                 !moved->Options().Contains(TVTColumnOption::coFixed);
  // Position still gives the order before the drag, as position_to_index_ is not yet updated. If
  // column 0 is fixed in front and column 2 is dropped before it, column 0 now shows at 1 instead
  // of 0 and the drag is refused.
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
  // The whole order is read back because one drag also shifts the columns between the old and the
  // new place.
  for (int position = 0; position < columns.Count(); ++position)
    columns.position_to_index_[static_cast<size_t>(position)] =
        header_view_->logicalIndex(position);
  Invalidate();
  if (events_.OnHeaderDragged)
    Guarded("TVirtualStringTree.OnHeaderDragged",
            [&] { events_.OnHeaderDragged(header_.get(), logical, oldVisual); });
}

void TVirtualStringTree::HeaderSectionResized(int logical, int newSize) {
  TVirtualTreeColumn* column = header_->Columns().Items(logical);
  if (column == nullptr) return;
  const int width =
      std::clamp(newSize, column->MinWidth(), std::max(column->MinWidth(), column->MaxWidth()));
  // Puts the section back when it was dragged beyond the column's limits.
  if (width != newSize) {
    header_view_->syncing = true;
    header_view_->resizeSection(logical, width);
    header_view_->syncing = false;
  }
  // Dragging a column that is already at its maximum of 200 out to 230 ends here: the section
  // returns to 200 and no event is raised.
  if (width == column->width_) return;
  // Written directly, since SetWidth would push the sections into the view again and raise
  // OnColumnResize itself.
  column->width_ = width;
  if (events_.OnColumnResize)
    Guarded("TVirtualStringTree.OnColumnResize",
            [&] { events_.OnColumnResize(header_.get(), logical); });
}

// Measures with the same events that set a cell's fonts and margins. Texts 60 and 20 wide with a
// text margin of 4 give 60 + 8 + 20 + 4 = 92, before content margins, check box and indent. A
// handler's exception passes to the caller.
int TVirtualStringTree::CellTextWidth(TCanvas& canvas, PVirtualNode node, TColumnIndex column) {
  std::string normal, staticText;
  TAlignment staticAlignment;
  GetCellTexts(node, column, normal, staticText, staticAlignment);
  canvas.Font = font_;
  if (events_.OnPaintText) events_.OnPaintText(this, &canvas, node, column, TVSTTextType::ttNormal);
  int width = canvas.TextWidth(normal) + 2 * text_margin_;
  if (!staticText.empty()) {
    // The font is set again so that changes the handler made for the normal text do not carry over
    // to the static text.
    canvas.Font = font_;
    if (events_.OnPaintText)
      events_.OnPaintText(this, &canvas, node, column, TVSTTextType::ttStatic);
    width += canvas.TextWidth(staticText) + text_margin_;
  }
  if (events_.OnBeforeCellPaint) {
    const TRect cell{0, 0, width, static_cast<int>(node->NodeHeight)};
    TRect content = cell;
    // The handler shrinks content to claim space: moving its left edge in by 16 and its right edge
    // by 2 adds 18.
    events_.OnBeforeCellPaint(this, &canvas, node, column, TVTCellPaintMode::cpmGetContentMargin,
                              cell, content);
    width += (content.Left - cell.Left) + (cell.Right - content.Right);
  }
  if (HasCheckBox(node, column)) width += kCheckBoxSize + margin_;
  return width + ContentIndent(node, column);
}

void TVirtualStringTree::AutoFitColumns(TSmartAutoFitType type, TColumnIndex rangeStart,
                                        TColumnIndex rangeEnd) {
  TVirtualTreeColumns& columns = header_->Columns();
  if (columns.Count() == 0) return;
  // A negative start means all columns. An end before the start or past the last column becomes
  // the last one: with three columns, 1 to 0 is read as 1 to 2. A start past the last column fits
  // nothing.
  if (rangeStart < 0) {
    rangeStart = 0;
    rangeEnd = columns.Count() - 1;
  }
  if (rangeEnd < rangeStart || rangeEnd >= columns.Count()) rangeEnd = columns.Count() - 1;
  // The image only gives the painter a device to measure text on; nothing is shown. It is declared
  // first so that it outlives the painter.
  QImage image(1, 1, QImage::Format_RGB32);
  QPainter painter(&image);
  TCanvas canvas(painter);
  for (TColumnIndex c = rangeStart; c <= rangeEnd; ++c) {
    TVirtualTreeColumn& column = columns[c];
    if (!column.Options().Contains(TVTColumnOption::coVisible)) continue;
    // Set for each column, because measuring the previous column's cells leaves their font on the
    // canvas.
    canvas.Font = header_->Font();
    int width = canvas.TextWidth(column.Text()) + 2 * margin_;
    if (header_->SortColumn() == c) width += kSortGlyphWidth + margin_;
    if (column.CheckBox()) width += kCheckBoxSize + margin_;
    const bool smart = type == TSmartAutoFitType::smaAllColumns ||
                       (type == TSmartAutoFitType::smaUseColumnOption &&
                        column.Options().Contains(TVTColumnOption::coSmartResize));
    for (PVirtualNode node = GetFirst(); node != nullptr; node = GetNext(node)) {
      // Smart fitting ignores rows that are not shown, such as those under a collapsed parent;
      // otherwise every node counts.
      if (smart && !IsShown(node)) continue;
      // Guarding each cell separately means a handler that throws loses only that cell's width,
      // and the rest are still measured.
      Guarded("TVirtualStringTree.AutoFitColumns",
              [&] { width = std::max(width, CellTextWidth(canvas, node, c)); });
    }
    // SetWidth applies the column's limits and raises OnColumnResize only if the width changes.
    column.SetWidth(width);
  }
}

}  // namespace platform::qt
