/*
 * Handles mouse, keyboard, resize, context menu and drag input for the tree and passes it on to
 * the user's event handlers. Mouse presses, releases and moves and key presses are dealt with here
 * without calling QTreeView, so focus, selection, expanding and the start of a drag follow this
 * code and not Qt's defaults. A press records pressed_node_ and drag_start_, which the move
 * handler uses to start a drag and the release handler uses to recognise a click. Keys pass
 * through the handlers first, which can change or cancel them, and only then reach Navigate.
 * During a drag, drop_target_node_ holds the node under the cursor until the drag leaves or drops.
 */
#include "platform/qt/virtual_tree.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <utility>

#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree_internal.h"

namespace platform::qt {

using namespace vt_detail;

// ----- Input -----

TShiftState TVirtualStringTree::ShiftOf(Qt::KeyboardModifiers modifiers,
                                        Qt::MouseButtons buttons) const {
  // Key modifiers and held mouse buttons share one set; key events pass NoButton, so no button
  // shows up in theirs.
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
  // The view handler that is bypassed above would also have repainted, so that is done here.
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
  // Taken before anything below expands or moves rows, so it describes what the user actually
  // clicked.
  const THitInfo hit = GetHitTestInfoAt(pos.x(), pos.y());
  pressed_node_ = hit.HitNode;
  drag_start_ = pos;
  // A fresh press begins a new click, so a skip left by an earlier double click must not swallow
  // it.
  skip_next_click_ = false;
  Guarded("TVirtualStringTree.mousePressEvent", [&] {
    // The returns in this block leave only the lambda: OnMouseDown below is still called after a
    // press on empty space or on an expand button.
    if (hit.HitNode == nullptr) return;
    if (button == TMouseButton::mbLeft && hit.HitPositions.Contains(THitPosition::hiOnItemButton)) {
      // The expand button only opens or closes the node; focus and selection stay as they are.
      SetExpanded(hit.HitNode, !Expanded(hit.HitNode));
      return;
    }
    if (button == TMouseButton::mbLeft &&
        hit.HitPositions.Contains(THitPosition::hiOnItemCheckbox)) {
      // Unlike the expand button, the check box does not end the handling: the press goes on to
      // move the focus as well.
      SetCheckState(hit.HitNode, hit.HitNode->CheckState == TCheckState::csCheckedNormal
                                     ? TCheckState::csUncheckedNormal
                                     : TCheckState::csCheckedNormal);
    }
    // With multi-selection on, Ctrl flips the selection of this one node, and MoveFocus gets false
    // where a plain press passes true. The button is not tested, so this applies to a right press
    // with Ctrl too.
    if (selection_options_.Contains(TVTSelectionOption::toMultiSelect) &&
        (event->modifiers() & Qt::ControlModifier)) {
      SetSelected(hit.HitNode, !Selected(hit.HitNode));
      MoveFocus(hit.HitNode, false);
      return;
    }
    MoveFocus(hit.HitNode, true);
  });
  if (events_.OnMouseDown) {
    Guarded("TVirtualStringTree.OnMouseDown", [&] {
      events_.OnMouseDown(this, button, ShiftOf(event->modifiers(), event->buttons()), pos.x(),
                          pos.y());
    });
  }
  event->accept();
}

void TVirtualStringTree::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // Read and cleared in one step, so just one release is skipped. A double click arrives as press,
  // release, double click, release, and the last release would otherwise report a second click.
  const bool skip = std::exchange(skip_next_click_, false);
  if (event->button() == Qt::LeftButton && !skip) {
    const THitInfo hit = GetHitTestInfoAt(pos.x(), pos.y());
    // A node click needs press and release on the same node, while OnClick follows for any left
    // release that is not skipped, even over empty space.
    if (hit.HitNode != nullptr && hit.HitNode == pressed_node_ && events_.OnNodeClick) {
      Guarded("TVirtualStringTree.OnNodeClick", [&] { events_.OnNodeClick(this, hit); });
    }
    if (events_.OnClick) Guarded("TVirtualStringTree.OnClick", [&] { events_.OnClick(this); });
  }
  // Uses the same mapping as the press, with other buttons counted as left, so the state that was
  // set is the one removed. It comes after the click handlers, which therefore still see the
  // button as down.
  tree_states_.Exclude(event->button() == Qt::RightButton    ? TVirtualTreeState::tsRightButtonDown
                       : event->button() == Qt::MiddleButton ? TVirtualTreeState::tsMiddleButtonDown
                                                             : TVirtualTreeState::tsLeftButtonDown);
  pressed_node_ = nullptr;
  event->accept();
}

void TVirtualStringTree::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // Set for any button, before the early return, because the release that follows belongs to the
  // double click.
  skip_next_click_ = true;
  if (event->button() != Qt::LeftButton) return;
  const THitInfo hit = GetHitTestInfoAt(pos.x(), pos.y());
  // The node's handler runs before the general one, and both share one guard: if the first throws,
  // OnDblClick is not called.
  Guarded("TVirtualStringTree.mouseDoubleClickEvent", [&] {
    if (hit.HitNode != nullptr) {
      // Nodes without children have nothing to toggle and only raise the events.
      if (misc_options_.Contains(TVTMiscOption::toToggleOnDblClick) &&
          !hit.HitNode->children_.empty())
        SetExpanded(hit.HitNode, !Expanded(hit.HitNode));
      if (events_.OnNodeDblClick) events_.OnNodeDblClick(this, hit);
    }
    if (events_.OnDblClick) events_.OnDblClick(this);
  });
  event->accept();
}

void TVirtualStringTree::UpdateHotNode(const QPoint& pos) {
  // A point outside the widget means no node; leaveEvent relies on this by passing (-1, -1).
  const PVirtualNode node = rect().contains(pos) ? NodeAtY(pos.y()) : nullptr;
  if (node == hot_node_) return;
  // hot_node_ is updated before the handler runs, and the handler gets both the old and the new
  // node, either of which can be null.
  const PVirtualNode old = std::exchange(hot_node_, node);
  if (events_.OnHotChange)
    Guarded("TVirtualStringTree.OnHotChange", [&] { events_.OnHotChange(this, old, node); });
}

void TVirtualStringTree::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  UpdateHotNode(pos);
  // The distance is the sum of both axes: with a start distance of 10, a move of 6 across and 4 up
  // is enough.
  if ((event->buttons() & Qt::LeftButton) && drag_mode_ == TDragMode::dmAutomatic &&
      pressed_node_ != nullptr &&
      (pos - drag_start_).manhattanLength() >= QApplication::startDragDistance()) {
    // Cleared before the drag because QDrag::exec runs an event loop of its own: later moves
    // cannot start a second drag, and a later release is not taken for a click on the node.
    pressed_node_ = nullptr;
    startDrag(Qt::MoveAction | Qt::CopyAction);
  }
  event->accept();
}

void TVirtualStringTree::leaveEvent(QEvent* event) {
  QTreeView::leaveEvent(event);
  UpdateHotNode(QPoint(-1, -1));
}

// Picks a target for the key and moves the focus there at the end. A null target leaves the focus
// alone but still counts as handled; false is returned only for keys that have no meaning here.
bool TVirtualStringTree::Navigate(uint16_t key) {
  const PVirtualNode focused = FocusedNode();
  PVirtualNode target = nullptr;
  // A page is one row less than fits, so one row of context remains: a viewport of 200 with rows
  // of 20 gives 9. The inner max avoids dividing by zero, and the outer one keeps the step at 1 or
  // more in a very low viewport.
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
        // Near either end the walk stops at the last node it reached, so Page Up from the third
        // row lands on the first.
        if (next == nullptr) break;
        target = next;
      }
      break;
    }
    case VK_LEFT:
      // Left first closes an open node and only moves to the parent when there is nothing to
      // close.
      if (focused != nullptr && Expanded(focused) && !focused->children_.empty()) {
        SetExpanded(focused, false);
        return true;
      }
      target = NodeParent(focused);
      break;
    case VK_RIGHT:
      // Right only opens a closed node that has children; it does not step into them.
      if (focused != nullptr && !focused->children_.empty() && !Expanded(focused)) {
        SetExpanded(focused, true);
        return true;
      }
      break;
    case VK_SPACE:
      // Space toggles only if the focused node has a check box in the main column; otherwise it is
      // reported as not handled.
      if (focused != nullptr && HasCheckBox(focused, MainColumnIndex())) {
        SetCheckState(focused, focused->CheckState == TCheckState::csCheckedNormal
                                   ? TCheckState::csUncheckedNormal
                                   : TCheckState::csCheckedNormal);
        return true;
      }
      return false;
    default: return false;
  }
  // Skipping an unchanged target avoids moving the focus and scrolling for nothing, as with Home
  // on the first node.
  if (target != nullptr && target != focused) {
    MoveFocus(target, true);
    ScrollIntoView(target, false);
  }
  return true;
}

void TVirtualStringTree::keyPressEvent(QKeyEvent* event) {
  // Accepted up front, so Qt does not pass the key on to the parent widget, even when nothing here
  // uses it.
  event->accept();
  uint16_t key = VirtualKeyOf(event->key());
  const TShiftState shift = ShiftOf(event->modifiers(), Qt::NoButton);
  Guarded("TVirtualStringTree.keyPressEvent", [&] {
    if (key != 0 && events_.OnKeyDown) {
      events_.OnKeyDown(this, key, shift);
      // A handler that sets the key to 0 consumes the stroke completely: no action, no navigation
      // and no OnKeyPress.
      if (key == 0) return;
    }
    if (key != 0) {
      bool doDefault = true;
      TShiftState actionShift = shift;
      // This handler can veto navigation through doDefault or a zero key, or redirect it by
      // changing the key, but OnKeyPress still follows.
      if (events_.OnKeyAction) events_.OnKeyAction(this, key, actionShift, doDefault);
      if (doDefault && key != 0) Navigate(key);
    }
    // Depends on the text and not on the virtual key, so a character such as é, for which
    // VirtualKeyOf gives 0, still reaches OnKeyPress although the two handlers above are skipped.
    const QString text = event->text();
    if (!text.isEmpty() && events_.OnKeyPress) {
      char16_t ch = text.at(0).unicode();
      events_.OnKeyPress(this, ch);
    }
  });
}

// Queues a press and a release, so the stroke is handled after the caller has returned to the
// event loop and goes through the same handlers as a real one. Keys that QtKeyOf does not map,
// which is all but the up, down, page, Home and End keys, are dropped silently.
void TVirtualStringTree::PostKeyStroke(uint16_t virtualKey) {
  TAVU_DCHECK_GUI_THREAD();
  const int key = QtKeyOf(virtualKey);
  if (key == 0) return;
  // postEvent takes ownership of the event, so it must be on the heap and must not be deleted
  // here. It carries no text, so OnKeyPress does not fire for it.
  QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
  QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

void TVirtualStringTree::keyReleaseEvent(QKeyEvent* event) {
  event->accept();
  uint16_t key = VirtualKeyOf(event->key());
  if (key == 0 || !events_.OnKeyUp) return;
  Guarded("TVirtualStringTree.OnKeyUp",
          [&] { events_.OnKeyUp(this, key, ShiftOf(event->modifiers(), Qt::NoButton)); });
}

void TVirtualStringTree::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  if (header_->Options().Contains(TVTHeaderOption::hoAutoResize)) {
    TVirtualTreeColumn* column = header_->Columns().Items(header_->AutoSizeIndex());
    if (column != nullptr) {
      // The chosen column takes what the others leave: in a viewport of 500, with a total of 450
      // of which it holds 100, the others need 350 and it becomes 150.
      const int others = header_->Columns().TotalWidth() - column->Width();
      column->SetWidth(viewport()->width() - others);
    }
  }
  // Called after the column is refitted, so the handler sees the new widths.
  if (events_.OnResize) Guarded("TVirtualStringTree.OnResize", [&] { events_.OnResize(this); });
}

void TVirtualStringTree::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTreeView::currentChanged(current, previous);
  // While forgetting_ is set the view still follows the change above, but the handler is not told.
  if (forgetting_ || !events_.OnFocusChanged) return;
  const PVirtualNode node = NodeOf(current);
  Guarded("TVirtualStringTree.OnFocusChanged",
          [&] { events_.OnFocusChanged(this, node, focused_column_); });
}

void TVirtualStringTree::selectionChanged(const QItemSelection& selected,
                                          const QItemSelection& deselected) {
  QTreeView::selectionChanged(selected, deselected);
  if (forgetting_ || !events_.OnChange) return;
  // The handler gets the focused node, not the nodes whose selection changed.
  Guarded("TVirtualStringTree.OnChange", [&] { events_.OnChange(this, FocusedNode()); });
}

void TVirtualStringTree::contextMenuEvent(QContextMenuEvent* event) {
  if (!events_.OnGetPopupMenu) {
    // Ignoring the event lets Qt offer it to the parent widget, which may have a menu of its own.
    event->ignore();
    return;
  }
  const QPoint pos = event->pos();
  const THitInfo hit = GetHitTestInfoAt(pos.x(), pos.y());
  QMenu* menu = nullptr;
  bool askParent = true;
  Guarded("TVirtualStringTree.OnGetPopupMenu", [&] {
    events_.OnGetPopupMenu(this, hit.HitNode, hit.HitColumn, TPoint{pos.x(), pos.y()}, askParent,
                           menu);
  });
  if (menu != nullptr) {
    // Blocks until the menu closes. The menu is not deleted here; it stays with whoever supplied
    // it.
    menu->exec(event->globalPos());
    return;
  }
  // With no menu and askParent set to false by the handler, the event stays accepted and no menu
  // appears at all.
  if (askParent) event->ignore();
}

// ----- Drag and drop inside the tree: the events decide, the tree moves nothing -----

QObject* TVirtualStringTree::DragSource(const QMimeData* data) {
  // The drag data holds the id of the tree it started in, so a drag from another tree or another
  // program gives null.
  return data != nullptr && data->data(kNodesMimeType) == TreeId(this) ? this : nullptr;
}

void TVirtualStringTree::UpdateDropTarget(const QPoint& pos, TDropMode& mode) {
  const PVirtualNode node = NodeAtY(pos.y());
  mode = TDropMode::dmNowhere;
  if (node != nullptr) {
    const QRect row = RowRect(node);
    const int offset = pos.y() - row.top();
    // The top and bottom quarters mean above and below. In a row of 20 the offsets 0 to 4 are
    // above, 5 to 14 on the node and 15 to 19 below; a row under 4 high has a quarter of 0 and is
    // always on the node.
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
  // Dragging is off unless a handler allows it, so without OnDragAllowed no drag starts.
  bool allowed = false;
  if (events_.OnDragAllowed) {
    Guarded("TVirtualStringTree.OnDragAllowed",
            [&] { events_.OnDragAllowed(this, node, focused_column_, allowed); });
  }
  if (!allowed) return;
  auto* drag = new QDrag(this);
  auto* data = new QMimeData;
  data->setData(kNodesMimeType, TreeId(this));
  // The drag object takes ownership of the data, and Qt disposes of the drag itself once it is
  // over.
  drag->setMimeData(data);
  tree_states_.Include(TVirtualTreeState::tsDragging);
  // Returns only when the drag has ended, so tsDragging is set for its whole duration, including
  // the drag events this tree receives meanwhile.
  drag->exec(supportedActions, Qt::MoveAction);
  tree_states_.Exclude(TVirtualTreeState::tsDragging);
}

void TVirtualStringTree::HandleDragOver(QDropEvent* event, TDragState state) {
  const QPoint pos = event->position().toPoint();
  TDropMode mode;
  UpdateDropTarget(pos, mode);
  uint32_t effect = event->proposedAction() == Qt::CopyAction ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  // Refused by default: without a handler, or if it does not set accept, nothing can be dropped
  // here.
  bool accept = false;
  if (events_.OnDragOver) {
    Guarded("TVirtualStringTree.OnDragOver", [&] {
      events_.OnDragOver(this, DragSource(event->mimeData()),
                         ShiftOf(event->modifiers(), event->buttons()), state,
                         TPoint{pos.x(), pos.y()}, mode, effect, accept);
    });
  }
  if (accept && effect != DROPEFFECT_NONE) {
    // Move wins if the handler leaves both bits set. The action is set before accept so that the
    // source is told the one chosen here.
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
  if (events_.OnDragOver) {
    Guarded("TVirtualStringTree.OnDragOver", [&] {
      // Leaving carries no position or data, so the handler gets empty values, and what it writes
      // to effect and accept is not used.
      uint32_t effect = DROPEFFECT_NONE;
      bool accept = false;
      events_.OnDragOver(this, nullptr, {}, TDragState::dsDragLeave, {}, TDropMode::dmNowhere,
                         effect, accept);
    });
  }
  drop_target_node_ = nullptr;
  Invalidate();
  event->accept();
}

void TVirtualStringTree::dropEvent(QDropEvent* event) {
  const QPoint pos = event->position().toPoint();
  TDropMode mode;
  // Worked out again from the drop position, so the mode given to the handler matches where the
  // button was let go.
  UpdateDropTarget(pos, mode);
  uint32_t effect = event->proposedAction() == Qt::CopyAction ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  std::vector<std::string> formats;
  if (event->mimeData() != nullptr) {
    for (const QString& format : event->mimeData()->formats())
      formats.push_back(format.toStdString());
  }
  if (events_.OnDragDrop) {
    Guarded("TVirtualStringTree.OnDragDrop", [&] {
      events_.OnDragDrop(this, DragSource(event->mimeData()), event->mimeData(), formats,
                 ShiftOf(event->modifiers(), event->buttons()), TPoint{pos.x(), pos.y()}, effect,
                 mode);
    });
  }
  // The handler's final effect becomes the action reported to the drag source, and DROPEFFECT_NONE
  // tells it that nothing was done.
  event->setDropAction(effect == DROPEFFECT_NONE    ? Qt::IgnoreAction
                       : (effect & DROPEFFECT_MOVE) ? Qt::MoveAction
                                                    : Qt::CopyAction);
  event->accept();
  // Cleared only after the handler has run, then repainted so that no drop mark stays behind.
  drop_target_node_ = nullptr;
  Invalidate();
}

}  // namespace platform::qt
