/*
 * Draws the tree's column header and turns mouse input on it into column changes and header
 * events. Painting runs from paintSection and paintEvent into PaintHeaderCell, which lets the
 * tree's draw handlers replace parts of a cell or all of it. Clicks take one of two paths: a press
 * on a column's check box is kept from QHeaderView and ends in ToggleCheck, while other presses go
 * to QHeaderView, whose signals come back through Clicked. The mouse handlers keep hover_,
 * pressed_, last_pos_ and last_button_ up to date, and both painting and the hit info read them.
 */
#include "platform/qt/virtual_tree.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "platform/qt/qt_graphics.h"
#include "platform/qt/virtual_tree_internal.h"

namespace platform::qt {

using namespace vt_detail;

// ----- Header view -----

TVTHeader& TVTHeaderView::Header() const { return tree_.Header(); }

TVTHeaderView::TVTHeaderView(TVirtualStringTree& tree)
    : QHeaderView(Qt::Horizontal, &tree), tree_(tree) {
  setSectionsClickable(true);
  // Qt's own indicator stays off because PaintSortGlyph draws the sort mark.
  setSortIndicatorShown(false);
  setHighlightSections(false);
  setStretchLastSection(false);
  setMinimumSectionSize(0);
  // hover_ is kept by mouseMoveEvent, and without tracking Qt sends moves only while a button is
  // held.
  setMouseTracking(true);
  connect(this, &QHeaderView::sectionClicked, this,
          [this](int logical) { Clicked(logical, false); });
  connect(this, &QHeaderView::sectionDoubleClicked, this,
          [this](int logical) { Clicked(logical, true); });
  // QHeaderView emits this for moves made by code as well as by dragging. Code that moves or
  // resizes sections itself has to hold syncing true meanwhile, or the tree is told of its own
  // change as if the user had made it.
  connect(this, &QHeaderView::sectionMoved, this,
          [this](int logical, int oldVisual, int newVisual) {
            if (!syncing) tree_.HeaderSectionMoved(logical, oldVisual, newVisual);
          });
  connect(this, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
    if (!syncing) tree_.HeaderSectionResized(logical, newSize);
  });
}

QSize TVTHeaderView::sizeHint() const {
  QSize size = QHeaderView::sizeHint();
  // The width stays Qt's; the height comes from the tree's header settings.
  size.setHeight(tree_.Header().Height());
  return size;
}

void TVTHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  // The painter belongs to the caller, and the drawing below changes its pen, brush and font,
  // perhaps from a handler too, so its state is put back afterwards.
  painter->save();
  PaintHeaderCell(*painter, rect, tree_.Header().Columns().Items(logicalIndex));
  painter->restore();
}

void TVTHeaderView::paintEvent(QPaintEvent* event) {
  // The base call has to finish first: it paints the sections with a painter of its own, and a
  // widget can have only one active painter at a time.
  QHeaderView::paintEvent(event);
  // The space right of the last column belongs to no column.
  const int right = length() - offset();
  // With sections 300 wide in total, scrolled by 50 in a viewport of 400, right is 250 and the
  // strip from 250 to 400 is painted as a cell without a column.
  if (right >= viewport()->width()) return;
  QPainter painter(viewport());
  PaintHeaderCell(painter, QRect(right, 0, viewport()->width() - right, viewport()->height()),
                  nullptr);
}

void TVTHeaderView::mousePressEvent(QMouseEvent* event) {
  pressed_ = logicalIndexAt(event->position().toPoint());
  check_pressed_ =
      event->button() == Qt::LeftButton && OnCheckBox(event->position().toPoint(), pressed_);
  // Stored before the base class runs, because its click signals carry neither position nor button
  // and HitInfo takes both from here.
  last_pos_ = event->position().toPoint();
  last_button_ = event->button();
  if (check_pressed_) return;  // the box toggles on release; no drag or resize starts
  QHeaderView::mousePressEvent(event);
}

void TVTHeaderView::mouseReleaseEvent(QMouseEvent* event) {
  last_pos_ = event->position().toPoint();
  last_button_ = event->button();
  if (check_pressed_) {
    check_pressed_ = false;
    const int logical = logicalIndexAt(last_pos_);
    // The box toggles only if the button is released on the same box it was pressed on. Letting go
    // elsewhere cancels, and no column click follows either, since the base class saw neither the
    // press nor this release.
    if (logical == pressed_ && OnCheckBox(last_pos_, logical)) ToggleCheck(logical);
    pressed_ = -1;
    viewport()->update();
    return;
  }
  // The base class emits sectionClicked from in here, so pressed_ is still set while the click
  // handlers run and is cleared only afterwards.
  QHeaderView::mouseReleaseEvent(event);
  pressed_ = -1;
  viewport()->update();
}

void TVTHeaderView::mouseMoveEvent(QMouseEvent* event) {
  QHeaderView::mouseMoveEvent(event);
  const int hover = logicalIndexAt(event->position().toPoint());
  if (hover != hover_) {
    hover_ = hover;
    viewport()->update();
  }
}

void TVTHeaderView::leaveEvent(QEvent* event) {
  QHeaderView::leaveEvent(event);
  hover_ = -1;
  viewport()->update();
}

// Painting and hit testing share this rectangle, so the box reacts exactly where it is drawn. In a
// section 25 high the box starts (25 - 13) / 2 = 6 below the top.
QRect TVTHeaderView::CheckBoxRect(const QRect& section) const {
  return QRect(section.left() + tree_.Margin(),
               section.top() + (section.height() - kCheckBoxSize) / 2, kCheckBoxSize,
               kCheckBoxSize);
}

bool TVTHeaderView::OnCheckBox(const QPoint& pos, int logical) const {
  const TVirtualTreeColumn* column = Header().Columns().Items(logical);
  // logicalIndexAt gives -1 beyond the last section, and that value reaches this lookup, so the
  // null test is needed before the column is used.
  if (column == nullptr || !column->CheckBox()) return false;
  const QRect section(sectionViewportPosition(logical), 0, sectionSize(logical), height());
  return CheckBoxRect(section).contains(pos);
}

TVTHeaderHitInfo TVTHeaderView::HitInfo(int logical, TVTHeaderHitPositions positions) const {
  TVTHeaderHitInfo info;
  info.X = last_pos_.x();
  info.Y = last_pos_.y();
  info.Button = ButtonOf(last_button_);
  // The modifiers are those held now, and NoButton keeps mouse buttons out of the set; the button
  // is reported separately in info.Button.
  info.Shift = tree_.ShiftOf(QApplication::keyboardModifiers(), Qt::NoButton);
  info.Column = tree_.ColumnOfModelColumn(logical);
  info.HitPosition = positions;
  return info;
}

void TVTHeaderView::ToggleCheck(int logical) {
  TVirtualTreeColumn* column = Header().Columns().Items(logical);
  if (column == nullptr) return;
  // Any state other than csCheckedNormal becomes checked. The new state is set before the event,
  // so the handler reads the result of the click.
  column->SetCheckState(column->CheckState() == TCheckState::csCheckedNormal
                            ? TCheckState::csUncheckedNormal
                            : TCheckState::csCheckedNormal);
  // Reported as a header click whose hit positions include the check box, which is how a handler
  // tells it from a plain click. The coAllowClick option is not consulted on this path.
  if (!tree_.events_.OnHeaderClick) return;
  const TVTHeaderHitInfo info =
      HitInfo(logical, {TVTHeaderHitPosition::hhiOnColumn, TVTHeaderHitPosition::hhiOnCheckbox});
  Guarded("TVirtualStringTree.OnHeaderClick",
          [&] { tree_.events_.OnHeaderClick(&Header(), info); });
}

void TVTHeaderView::Clicked(int logical, bool doubleClick) {
  const TVirtualTreeColumn* column = Header().Columns().Items(logical);
  // A column without coAllowClick swallows both single and double clicks.
  if (column != nullptr && !column->Options().Contains(TVTColumnOption::coAllowClick)) return;
  const TVTHeaderHitInfo info = HitInfo(logical, {TVTHeaderHitPosition::hhiOnColumn});
  const TVTHeaderClickEvent& handler =
      doubleClick ? tree_.events_.OnHeaderDblClick : tree_.events_.OnHeaderClick;
  if (handler) Guarded("TVirtualStringTree.OnHeaderClick", [&] { handler(&Header(), info); });
}

void TVTHeaderView::PaintHeaderCell(QPainter& painter, const QRect& rect,
                                    TVirtualTreeColumn* column) const {
  TCanvas canvas(painter);
  canvas.Font = Header().Font();
  // A null column means the strip right of the last column. Its index of -1 equals the idle value
  // of hover_ and pressed_, so the flags below also test the column, or the strip would be drawn
  // as hovered and pressed.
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
  // Stays empty unless the query handler fills it, and an empty set means default drawing for each
  // element.
  THeaderPaintElements requested;
  // Both handlers are required here because element() calls OnAdvancedHeaderDraw without testing
  // it.
  if (ownerDraw && tree_.events_.OnAdvancedHeaderDraw && tree_.events_.OnHeaderDrawQueryElements) {
    Guarded("TVirtualStringTree.OnHeaderDrawQueryElements",
            [&] { tree_.events_.OnHeaderDrawQueryElements(&Header(), info, requested); });
  } else if (ownerDraw && tree_.events_.OnHeaderDraw) {
    // The simple handler paints the whole cell, so nothing is drawn by default after it. It is
    // also called with a null column for the strip past the last one.
    Guarded("TVirtualStringTree.OnHeaderDraw", [&] {
      tree_.events_.OnHeaderDraw(&Header(), &canvas, column, info.PaintRectangle, info.IsHoverIndex,
                         info.IsDownIndex, TVTDropMarkMode::dmmNone);
    });
    return;
  }
  // Draws one part of the cell: through the handler if it asked for that part, otherwise with the
  // default code.
  auto element = [&](THeaderPaintElement which, auto&& defaultDraw) {
    if (requested.Contains(which)) {
      Guarded("TVirtualStringTree.OnAdvancedHeaderDraw",
              [&] { tree_.events_.OnAdvancedHeaderDraw(&Header(), info, {which}); });
      return;
    }
    defaultDraw();
  };
  element(THeaderPaintElement::hpeBackground, [&] { PaintBackground(canvas, info); });
  if (column == nullptr) {
    // There is no default overlay; the call only gives a handler its turn, last, on top of the
    // rest.
    element(THeaderPaintElement::hpeOverlay, [] {});
    return;
  }
  if (column->CheckBox()) {
    QStyleOptionButton box;
    box.rect = CheckBoxRect(rect);
    box.state = QStyle::State_Enabled |
                (column->CheckState() == TCheckState::csCheckedNormal ? QStyle::State_On
                                                                      : QStyle::State_Off);
    // The box is not one of the elements, so it is drawn here even when a handler has taken over
    // the others.
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, this);
    // With a margin of 4 the text area moves from 4 to 4 + 13 + 4 = 21. It is narrowed before the
    // text element, so a handler that draws the text gets the space that is really left.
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

void TVTHeaderView::PaintBackground(TCanvas& canvas, const THeaderPaintInfo& info) const {
  const TRect& r = info.PaintRectangle;
  canvas.Brush.Color = info.IsDownIndex ? cl3DLight : clBtnFace;
  canvas.FillRect(r);
  canvas.Pen.Color = clBtnShadow;
  // Styles other than hsFlatButtons get a light left and top edge for a raised look; the dark
  // bottom line below is common to both.
  if (Header().Style() != TVTHeaderStyle::hsFlatButtons) {
    canvas.Pen.Color = clBtnHighlight;
    canvas.MoveTo(r.Left, r.Bottom - 1);
    canvas.LineTo(r.Left, r.Top);
    canvas.LineTo(r.Right, r.Top);
    canvas.Pen.Color = clBtnShadow;
  }
  canvas.MoveTo(r.Left, r.Bottom - 1);
  canvas.LineTo(r.Right, r.Bottom - 1);
  // The strip past the last column gets no closing line on its right.
  if (info.Column != nullptr) {
    canvas.MoveTo(r.Right - 1, r.Top);
    canvas.LineTo(r.Right - 1, r.Bottom);
  }
}

void TVTHeaderView::PaintSortGlyph(TCanvas& canvas, const THeaderPaintInfo& info) const {
  const TRect& r = info.PaintRectangle;
  // The glyph sits in the space PaintHeaderCell took from the text. For a right edge of 100 and a
  // margin of 4 it spans 88 to 96, and the text ends at 84.
  const int left = r.Right - tree_.Margin() - kSortGlyphWidth;
  const int middle = r.Top + r.Height() / 2;
  canvas.Pen.Color = clBtnShadow;
  canvas.Brush.Color = clBtnShadow;
  const bool ascending = Header().SortDirection() == TSortDirection::sdAscending;
  // Ascending puts the base 2 below the middle and the tip 2 above, so the triangle points up;
  // descending mirrors it.
  const TPoint points[] = {
      {left, ascending ? middle + 2 : middle - 2},
      {left + kSortGlyphWidth, ascending ? middle + 2 : middle - 2},
      {left + kSortGlyphWidth / 2, ascending ? middle - 2 : middle + 2},
  };
  canvas.Polygon(points);
}

}  // namespace platform::qt
