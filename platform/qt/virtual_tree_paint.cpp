/*
 * Turns points into nodes and nodes into rectangles, scrolls, and paints rows, cells and hints. Qt
 * enters through paintEvent, which leads to drawRow for a row, then PaintCell for its cells and
 * PaintNormalText for their main text. Hit testing and painting share ContentIndent, HasCheckBox
 * and CheckBoxRect, so a change of layout belongs in those helpers or a click no longer lands on
 * what was drawn. Event handlers run inside Guarded between the steps and may change the canvas or
 * rectangle that the next step reads.
 */
#include "platform/qt/virtual_tree.h"

#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>
#include <algorithm>
#include <utility>

#include "platform/qt/gui_thread_check.h"
#include "platform/qt/qt_graphics.h"
#include "platform/qt/virtual_tree_internal.h"

namespace platform::qt {

using namespace vt_detail;

// ----- Geometry -----

TColumnIndex TVirtualStringTree::MainColumnIndex() const {
  // NoColumn is also what drawRow passes to PaintCell when there are no columns, so that single
  // cell counts as the main one and gets the indentation, button and check box.
  return header_->Columns().Count() == 0 ? NoColumn : header_->MainColumn();
}

int TVirtualStringTree::ContentIndent(PVirtualNode node, TColumnIndex column) const {
  if (column != MainColumnIndex()) return 0;
  // With toShowRoot the content moves one step further right, which leaves room for a button
  // beside top-level nodes. For a GetNodeLevel of 2 and an indent_ of 20 the result is 3 * 20 =
  // 60, or 40 without the option.
  const int level =
      GetNodeLevel(node) + (paint_options_.Contains(TVTPaintOption::toShowRoot) ? 1 : 0);
  return std::max(0, level) * indent_;
}

bool TVirtualStringTree::HasCheckBox(PVirtualNode node, TColumnIndex column) const {
  return misc_options_.Contains(TVTMiscOption::toCheckSupport) &&
         node->CheckType != TCheckType::ctNone && column == MainColumnIndex();
}

QRect TVirtualStringTree::CheckBoxRect(PVirtualNode node, const QRect& cellRect) const {
  // Only the left edge, top and height of cellRect count, so GetHitTestInfoAt can pass a rectangle
  // of width 0 and still get the box that PaintCell draws.
  return QRect(cellRect.left() + ContentIndent(node, MainColumnIndex()) + margin_,
               cellRect.top() + (cellRect.height() - kCheckBoxSize) / 2, kCheckBoxSize,
               kCheckBoxSize);
}

PVirtualNode TVirtualStringTree::NodeAtY(int y) const {
  int x = 0;
  // indexAt needs a point inside a column. When no section lies at the left edge of the viewport,
  // the probe moves one pixel into the last visible column; with no visible column, no node can be
  // found.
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

PVirtualNode TVirtualStringTree::GetNodeAt(int, int y) const {
  TAVU_DCHECK_GUI_THREAD();
  return NodeAtY(y);
}

THitInfo TVirtualStringTree::GetHitTestInfoAt(int x, int y) const {
  TAVU_DCHECK_GUI_THREAD();
  THitInfo hit;
  hit.HitNode = NodeAtY(y);
  hit.HitColumn =
      header_->Columns().Count() == 0 ? NoColumn : header_->Columns().ColumnFromPosition({x, y});
  if (hit.HitNode == nullptr) {
    hit.HitPositions.Include(y < 0 ? THitPosition::hiAbove : THitPosition::hiNowhere);
    return hit;
  }
  // A hit on a node carries hiOnItem plus exactly one of label, button, indent or check box; each
  // branch below returns as soon as it has added its detail.
  hit.HitPositions.Include(THitPosition::hiOnItem);
  if (hit.HitColumn != MainColumnIndex()) {
    hit.HitPositions.Include(THitPosition::hiOnItemLabel);
    return hit;
  }
  const QRect row = RowRect(hit.HitNode);
  const int cellLeft = hit.HitColumn < 0 ? 0 : header_view_->sectionViewportPosition(hit.HitColumn);
  const int indent = ContentIndent(hit.HitNode, hit.HitColumn);
  if (x < cellLeft + indent) {
    // The button zone is the last indent_ step before the content. With cellLeft 100, an indent of
    // 60 and an indent_ of 20, x from 140 to 159 is the button and 100 to 139 the indentation; a
    // node without children has indentation throughout.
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
  // A row without a rectangle gives an empty result, so callers need not test the node first. A
  // negative column gives the whole row.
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
  TAVU_DCHECK_GUI_THREAD();
  if (node == nullptr || node == root_) return false;
  // The ancestors are expanded first, since a row under a collapsed parent has nowhere to scroll
  // to. IsShown is asked afterwards and can still refuse the node, for which the result is false.
  for (PVirtualNode parent = node->parent_; parent != nullptr && parent != root_;
       parent = parent->parent_)
    SetExpanded(parent, true);
  if (!IsShown(node)) return false;
  // scrollTo may move the view sideways too, so the old position is put back unless the caller
  // asked for horizontal scrolling.
  const int x = horizontalScrollBar()->value();
  scrollTo(IndexOf(node),
           center ? QAbstractItemView::PositionAtCenter : QAbstractItemView::EnsureVisible);
  if (!horizontally) horizontalScrollBar()->setValue(x);
  return true;
}

PVirtualNode TVirtualStringTree::TopNode() const {
  TAVU_DCHECK_GUI_THREAD();
  return NodeAtY(0);
}

void TVirtualStringTree::SetTopNode(PVirtualNode node) {
  TAVU_DCHECK_GUI_THREAD();
  if (node == nullptr || !IsShown(node)) return;
  const int x = horizontalScrollBar()->value();
  scrollTo(IndexOf(node), QAbstractItemView::PositionAtTop);
  horizontalScrollBar()->setValue(x);
}

void TVirtualStringTree::Invalidate() {
  TAVU_DCHECK_GUI_THREAD();
  if (update_count_ > 0) {
    MarkChanged();
    return;
  }
  viewport()->update();
}

void TVirtualStringTree::InvalidateNode(PVirtualNode node) {
  TAVU_DCHECK_GUI_THREAD();
  const QRect row = RowRect(node);
  // update only queues the area and Qt merges such requests, while RepaintNode paints at once and
  // does nothing during an update.
  if (!row.isEmpty()) viewport()->update(row);
}

void TVirtualStringTree::Repaint() {
  TAVU_DCHECK_GUI_THREAD();
  if (update_count_ > 0) {
    MarkChanged();
    return;
  }
  // A pending layout (after a sort) runs first, so that its own repaint request joins this one.
  executeDelayedItemsLayout();
  viewport()->repaint();
}

void TVirtualStringTree::RepaintNode(PVirtualNode node) {
  TAVU_DCHECK_GUI_THREAD();
  const QRect row = RowRect(node);
  if (!row.isEmpty() && update_count_ == 0) viewport()->repaint(row);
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
  // Item coordinates follow the horizontal scrolling. With a total width of 500, an offset of 100
  // and a viewport of 300 the rectangle runs from -100 to 400; its right edge never falls short of
  // the viewport's.
  const TRect itemRect{-horizontalOffset(), row.top(),
                       std::max(totalWidth - horizontalOffset(), row.width()),
                       row.top() + row.height()};
  // The background comes before OnBeforeItemPaint, so that a handler's drawing stays visible.
  // Setting customDraw skips the cells but not OnAfterItemPaint.
  painter->fillRect(row, ToQColor(color_));
  bool customDraw = false;
  if (events_.OnBeforeItemPaint) {
    Guarded("TVirtualStringTree.OnBeforeItemPaint",
            [&] { events_.OnBeforeItemPaint(self, &canvas, node, itemRect, customDraw); });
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
          // Advancing i consumes each empty column, so it gets no PaintCell of its own. With
          // widths 100, 50 and 60 and the last two cells empty, the first is painted 210 wide. An
          // empty cell with no text before it is painted at its own width.
          while (i + 1 < visible.size() && self->IsCellEmpty(node, visible[i + 1]))
            width += header_view_->sectionSize(visible[++i]);
        }
        // This test must follow the widening: a cell whose own column is scrolled out on the left
        // can still reach into view.
        if (left + width <= 0 || left >= row.width()) continue;
        self->PaintCell(painter, QRect(left, row.top(), width, row.height()), node, column);
      }
    }
  }
  if (events_.OnAfterItemPaint) {
    Guarded("TVirtualStringTree.OnAfterItemPaint",
            [&] { events_.OnAfterItemPaint(self, &canvas, node, itemRect); });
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
  // Changes a handler makes to content reach the selection fill, the button and the text area,
  // while the check box is placed from cellRect, as in the hit test.
  TRect content = cell;
  const bool isMain = column == MainColumnIndex();
  const int indent = ContentIndent(node, column);
  content.Left += indent;
  if (events_.OnBeforeCellPaint) {
    Guarded("TVirtualStringTree.OnBeforeCellPaint", [&] {
      events_.OnBeforeCellPaint(this, &canvas, node, column, TVTCellPaintMode::cpmPaint, cell,
                                content);
    });
  }

  const bool focused = hasFocus();
  // The highlight covers every cell with toFullRowSelect, otherwise only the main cell and the
  // cell of the focused column. toHideSelection drops it while the control lacks focus, the other
  // two options at all times.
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

  // An indent below one step leaves no room for the button: without toShowRoot a node of level 0
  // has indent 0 and gets none.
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
  if (!images_.empty() && events_.OnGetImageIndex) {
    int imageIndex = -1;
    bool ghosted = false;
    Guarded("TVirtualStringTree.OnGetImageIndex", [&] {
      events_.OnGetImageIndex(this, node, TVTImageKind::ikNormal, column, ghosted, imageIndex);
    });
    // The -1 set above stays when the handler gives no image, and an index past the list is
    // ignored; textLeft then does not move, so no gap is left.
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
    // Measured before the font is reset, because PaintNormalText leaves the canvas with the font
    // it used, which OnPaintText may have changed. The string is the one after any shortening, so
    // the static text follows the shorter form.
    const int normalWidth = shown.empty() ? 0 : canvas.TextWidth(shown);
    canvas.Font = font_;
    if (selected && focused) canvas.Font.Color = clHighlightText;
    if (events_.OnPaintText) {
      Guarded("TVirtualStringTree.OnPaintText",
              [&] { events_.OnPaintText(this, &canvas, node, column, TVSTTextType::ttStatic); });
    }
    TRect staticRect = textRect;
    uint32_t flags = AlignmentFlags(TAlignment::taLeftJustify);
    if (staticAlignment == TAlignment::taRightJustify) {
      flags = AlignmentFlags(TAlignment::taRightJustify);
    } else if (alignment == TAlignment::taLeftJustify) {
      // For a left edge of 10, a normal width of 40 and a text_margin_ of 4 the static text starts
      // at 54. In a right-aligned column a left-aligned static text keeps the left edge of the
      // text area.
      staticRect.Left += normalWidth + (normalWidth > 0 ? text_margin_ : 0);
    }
    canvas.DrawText(staticText, staticRect, flags);
  }
  if (events_.OnAfterCellPaint) {
    Guarded("TVirtualStringTree.OnAfterCellPaint",
            [&] { events_.OnAfterCellPaint(this, &canvas, node, column, cell); });
  }
  painter->restore();
}

void TVirtualStringTree::PaintNormalText(TCanvas& canvas, PVirtualNode node, TColumnIndex column,
                                         std::string& shown, const TRect& textRect,
                                         TAlignment alignment, bool selectedFocused) {
  const std::string normal = shown;
  canvas.Font = font_;
  if (selectedFocused) canvas.Font.Color = clHighlightText;
  // The handler may change the canvas font, and the width test and the drawing below depend on it,
  // so it has to run first.
  if (events_.OnPaintText) {
    Guarded("TVirtualStringTree.OnPaintText",
            [&] { events_.OnPaintText(this, &canvas, node, column, TVSTTextType::ttNormal); });
  }
  if (events_.OnShortenString && canvas.TextWidth(normal) > textRect.Width()) {
    Guarded("TVirtualStringTree.OnShortenString", [&] {
      std::string result = normal;
      bool done = false;
      events_.OnShortenString(this, &canvas, node, column, normal, textRect.Width(), result, done);
      if (done) shown = std::move(result);
    });
  }
  bool defaultDraw = true;
  if (events_.OnDrawText) {
    Guarded("TVirtualStringTree.OnDrawText",
            [&] { events_.OnDrawText(this, &canvas, node, column, shown, textRect, defaultDraw); });
  }
  if (defaultDraw) canvas.DrawText(shown, textRect, AlignmentFlags(alignment));
}

void TVirtualStringTree::paintEvent(QPaintEvent* event) {
  ++viewport_paints_;
  QTreeView::paintEvent(event);
  // Comes after the base class, so that the message is not painted over. PaintEmptyListMessage
  // relies on being called from here, since Qt allows painting on a widget only during its paint
  // event.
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
        // The one-pixel image only gives the canvas something to measure fonts on. GetDisplayRect
        // has already taken a margin off each side, hence the 2 * text_margin_ on the other side
        // of the test: with a width of 120, margins of 4 and 100 pixels free, 112 > 100 and the
        // text becomes the hint.
        QImage image(1, 1, QImage::Format_RGB32);
        QPainter painter(&image);
        TCanvas canvas(painter);
        if (CellTextWidth(canvas, hit.HitNode, hit.HitColumn) - 2 * text_margin_ > rect.Width())
          hint = text;
      }
      if (events_.OnGetHint) {
        TVTTooltipLineBreakStyle lineBreak = TVTTooltipLineBreakStyle::hlbDefault;
        events_.OnGetHint(this, hit.HitNode, hit.HitColumn, lineBreak, hint);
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

}  // namespace platform::qt
