/*
 * Keeps a tree of heap-allocated nodes under a hidden root and shows it through QTreeView, using a
 * model, header view and delegate created in the constructor. Inserting, deleting, clearing and
 * sorting change the child lists between paired model calls and keep each node's Index equal to
 * its place among its siblings. Those edits then pass through MarkChanged, which postpones
 * painting while an update is open, and inserts and deletes also through StructureChanged, which
 * merges their events. Expansion, visibility and filtering are flags on the node that are mirrored
 * into the view, while focus and selection are read back from Qt's selection model. Cell texts,
 * comparisons and vetoes come from the handlers in events_.
 */
#include "platform/qt/virtual_tree.h"

#include <algorithm>
#include <utility>

#include "platform/qt/gui_thread_check.h"
#include "platform/qt/qt_graphics.h"
#include "platform/qt/virtual_tree_internal.h"

namespace platform::qt {

using namespace vt_detail;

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
  // Qt's own branch column and mouse expansion are switched off here down to
  // setExpandsOnDoubleClick. Programmatic expand() and collapse() still work, and SetExpanded
  // relies on that.
  setRootIsDecorated(false);
  setIndentation(0);
  setItemsExpandable(false);
  setExpandsOnDoubleClick(false);
  // Holds as long as deviating_heights_ is zero; UpdateUniformHeights switches it off once a node
  // differs from the default height.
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
  // Has to follow setDragDropMode, because Qt turns dragging on by itself for the DragDrop mode.
  // SetDragMode enables it again for dmAutomatic.
  setDragEnabled(false);
  QTreeView::setFont(ToQFont(font_));
  SetColor(color_);
  HeaderChanged();
}

TVirtualStringTree::~TVirtualStringTree() {
  // The handlers' owners may be gone already: the last nodes leave without events.
  ClearEvents();
  // Detaches the view before the nodes are freed, so that it holds no index pointing at a deleted
  // node.
  setModel(nullptr);
  for (TVirtualNode* child : root_->children_) FreeNode(child);
  root_->children_.clear();
  delete root_;
}

// ----- Options and appearance -----

void TVirtualStringTree::SetPaintOptions(TVTPaintOptions options) {
  TAVU_DCHECK_GUI_THREAD();
  // Compared before paint_options_ is overwritten, since a change of this one option alters which
  // rows are hidden and not just how they look.
  const bool showFilteredChanged = options.Contains(TVTPaintOption::toShowFilteredNodes) !=
                                   paint_options_.Contains(TVTPaintOption::toShowFilteredNodes);
  paint_options_ = options;
  if (showFilteredChanged) {
    // GetNext also visits hidden and collapsed nodes, so filtered rows are reached here.
    // ApplyRowHidden reads the new paint_options_, which is why the assignment comes first.
    for (PVirtualNode node = GetFirst(); node != nullptr; node = GetNext(node))
      ApplyRowHidden(node);
  }
  Invalidate();
}

void TVirtualStringTree::SetSelectionOptions(TVTSelectionOptions options) {
  TAVU_DCHECK_GUI_THREAD();
  selection_options_ = options;
  setSelectionMode(options.Contains(TVTSelectionOption::toMultiSelect)
                       ? QAbstractItemView::ExtendedSelection
                       : QAbstractItemView::SingleSelection);
  Invalidate();
}

void TVirtualStringTree::SetAutoOptions(TVTAutoOptions options) {
  TAVU_DCHECK_GUI_THREAD();
  auto_options_ = options;
  Invalidate();
}

void TVirtualStringTree::SetStringOptions(TVTStringOptions options) {
  TAVU_DCHECK_GUI_THREAD();
  string_options_ = options;
  Invalidate();
}

void TVirtualStringTree::SetFont(const TFont& font) {
  TAVU_DCHECK_GUI_THREAD();
  font_ = font;
  QTreeView::setFont(ToQFont(font_));
  Invalidate();
}

void TVirtualStringTree::SetColor(TColor color) {
  TAVU_DCHECK_GUI_THREAD();
  color_ = color;
  QPalette palette = viewport()->palette();
  palette.setColor(QPalette::Base, ToQColor(color_));
  viewport()->setPalette(palette);
  viewport()->setAutoFillBackground(true);
  Invalidate();
}

void TVirtualStringTree::SetEmptyListMessage(std::string message) {
  TAVU_DCHECK_GUI_THREAD();
  empty_list_message_ = std::move(message);
  Invalidate();
}

void TVirtualStringTree::SetDragMode(TDragMode mode) {
  TAVU_DCHECK_GUI_THREAD();
  drag_mode_ = mode;
  // In any other mode the view does not start drags by itself.
  setDragEnabled(mode == TDragMode::dmAutomatic);
}

void TVirtualStringTree::SetImages(std::vector<QPixmap> images) {
  TAVU_DCHECK_GUI_THREAD();
  images_ = std::move(images);
  Invalidate();
}

void TVirtualStringTree::SetTextMargin(int margin) {
  TAVU_DCHECK_GUI_THREAD();
  // Negative margins are raised to 0, as in SetMargin and SetIndent.
  text_margin_ = std::max(0, margin);
  Invalidate();
}

void TVirtualStringTree::SetMargin(int margin) {
  TAVU_DCHECK_GUI_THREAD();
  margin_ = std::max(0, margin);
  Invalidate();
}

void TVirtualStringTree::SetIndent(int indent) {
  TAVU_DCHECK_GUI_THREAD();
  indent_ = std::max(0, indent);
  Invalidate();
}

// ----- Nodes -----

QModelIndex TVirtualStringTree::IndexOf(PVirtualNode node, int modelColumn) const {
  // An invalid index is how Qt names the top level, so callers can pass root_ as a parent without
  // a special case. A null or unattached node gives the same result.
  if (node == nullptr || node == root_ || node->parent_ == nullptr) return {};
  return model_->IndexOf(node, modelColumn);
}

PVirtualNode TVirtualStringTree::NodeOf(const QModelIndex& index) const {
  // The node is taken out of the index itself, so an index of another model must not get that far.
  // An invalid index has no model and also ends here as null.
  if (index.model() != model_) return nullptr;
  return TVirtualTreeModel::Node(index);
}

TColumnIndex TVirtualStringTree::ColumnOfModelColumn(int modelColumn) const {
  // Without defined columns the model column has no counterpart in the header, so NoColumn is
  // reported.
  return header_->Columns().Count() == 0 ? NoColumn : modelColumn;
}

// The handler is asked on first need and its answer is kept. If it leaves the size negative, the
// next call asks again.
int TVirtualStringTree::NodeDataSize() {
  if (node_data_size_ < 0 && events_.OnGetNodeDataSize) {
    int size = -1;
    events_.OnGetNodeDataSize(this, size);
    node_data_size_ = size;
  }
  return node_data_size_;
}

// Appends a node as the last child, with null standing for the root. OnInitNode has already run
// for the node when the caller gets the pointer.
PVirtualNode TVirtualStringTree::AddChild(PVirtualNode parent) {
  TAVU_DCHECK_GUI_THREAD();
  if (parent == nullptr) parent = root_;
  auto* node = new TVirtualNode;
  InsertChildAt(parent, node, parent->ChildCount());
  return node;
}

// Unlike AddChild, a null node here inserts nothing and returns null. For a node with Index 2,
// amInsertBefore uses position 2 and pushes the node to 3, while amInsertAfter uses position 3.
PVirtualNode TVirtualStringTree::InsertNode(PVirtualNode node, TVTNodeAttachMode mode) {
  TAVU_DCHECK_GUI_THREAD();
  if (node == nullptr) return nullptr;
  switch (mode) {
    case TVTNodeAttachMode::amInsertBefore:
    case TVTNodeAttachMode::amInsertAfter: {
      // The root has no parent, hence no siblings. The two child modes below do accept it.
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

// Links a fresh node into the parent's list, then initializes it and reports the change. The order
// matters: parent_ and the height are set before the view can ask about the row, and the events
// come last, when the tree is consistent again. A position beyond the end is cut to an append.
void TVirtualStringTree::InsertChildAt(PVirtualNode parent, PVirtualNode node, uint32_t position) {
  position = std::min(position, parent->ChildCount());
  node->parent_ = parent;
  // Starting at the default height means deviating_heights_ needs no adjustment for a new node.
  node->NodeHeight = default_node_height_;
  node->States.Include(TVirtualNodeState::vsVisible);
  // The list may change only between BeginInsert and EndInsert, and the Index values must be right
  // before EndInsert, when the view starts asking about rows again.
  model_->BeginInsert(IndexOf(parent), static_cast<int>(position));
  parent->children_.insert(parent->children_.begin() + position, node);
  Renumber(parent, position);
  model_->EndInsert();
  if (parent != root_) {
    parent->States.Include(TVirtualNodeState::vsHasChildren);
    // A parent can carry vsExpanded from before it had children, so the view is told again now
    // that there is a row to show.
    if (parent->States.Contains(TVirtualNodeState::vsExpanded)) expand(IndexOf(parent));
  }
  // Runs after EndInsert because the initial states may filter, expand or select the node, and
  // those setters need a valid index for it.
  EnsureInitialized(node);
  MarkChanged();
  StructureChanged(parent, TChangeReason::crChildAdded);
}

// Restores the rule that Index equals the position in children_, which sibling lookup and deletion
// depend on. Entries before from have not moved: after an insert at 2 into five children,
// positions 2 to 5 are rewritten.
void TVirtualStringTree::Renumber(PVirtualNode parent, uint32_t from) {
  for (size_t i = from; i < parent->children_.size(); ++i)
    parent->children_[i]->Index = static_cast<uint32_t>(i);
}

void TVirtualStringTree::EnsureInitialized(PVirtualNode node) {
  if (node->States.Contains(TVirtualNodeState::vsInitialized)) return;
  // Set before the event, so a handler that asks for the node's text comes back here through
  // GetCellTexts and returns at once instead of recursing. Without a handler the node still counts
  // as initialized and is not offered to one assigned later.
  node->States.Include(TVirtualNodeState::vsInitialized);
  if (!events_.OnInitNode) return;
  TVirtualNodeInitStates states;
  Guarded("TVirtualStringTree.OnInitNode", [&] {
    events_.OnInitNode(this, node->parent_ == root_ ? nullptr : node->parent_, node, states);
  });
  if (states.Contains(TVirtualNodeInitState::ivsDisabled))
    node->States.Include(TVirtualNodeState::vsDisabled);
  // These go through the setters rather than straight into States, so that the view's rows and the
  // selection follow.
  if (states.Contains(TVirtualNodeInitState::ivsFiltered)) SetIsFiltered(node, true);
  if (states.Contains(TVirtualNodeInitState::ivsExpanded)) SetExpanded(node, true);
  if (states.Contains(TVirtualNodeInitState::ivsSelected)) SetSelected(node, true);
}

// Climbs from node to the root looking for top, so the cost is the node's depth. A node counts as
// part of its own subtree, and a null node belongs to none.
bool TVirtualStringTree::IsInSubtree(PVirtualNode node, PVirtualNode top) {
  for (PVirtualNode walk = node; walk != nullptr; walk = walk->parent_) {
    if (walk == top) return true;
  }
  return false;
}

// Must run while the subtree is still linked, since the test follows parent_ pointers.
void TVirtualStringTree::ForgetNodesOf(PVirtualNode top) {
  // A node that goes takes the focus with it, without a focus change.
  if (IsInSubtree(FocusedNode(), top)) {
    // The selection model signals the change from within clearCurrentIndex, so the flag has to be
    // up for just that call.
    forgetting_ = true;
    selectionModel()->clearCurrentIndex();
    forgetting_ = false;
  }
  // These plain pointers would dangle once the nodes are deleted, including when they point at a
  // descendant of top.
  if (IsInSubtree(hot_node_, top)) hot_node_ = nullptr;
  if (IsInSubtree(drop_target_node_, top)) drop_target_node_ = nullptr;
  if (IsInSubtree(pressed_node_, top)) pressed_node_ = nullptr;
}

// Removes a node with its whole subtree. The root, unattached nodes and nodes already being freed
// are ignored; the last case arises when an OnFreeNode handler deletes the node it was called for.
void TVirtualStringTree::DeleteNode(PVirtualNode node) {
  TAVU_DCHECK_GUI_THREAD();
  if (node == nullptr || node == root_ || node->parent_ == nullptr ||
      node->States.Contains(TVirtualNodeState::vsDeleting))
    return;
  ForgetNodesOf(node);
  if (node->NodeHeight != default_node_height_) --deviating_heights_;
  // Read now because the node no longer exists when parent is used for the closing notifications.
  const PVirtualNode parent = node->parent_;
  const uint32_t position = node->Index;
  model_->BeginRemove(IndexOf(parent), static_cast<int>(position));
  parent->children_.erase(parent->children_.begin() + position);
  Renumber(parent, position);
  model_->EndRemove();
  if (parent != root_ && parent->children_.empty())
    parent->States.Exclude(TVirtualNodeState::vsHasChildren);
  // Freed after EndRemove, so OnFreeNode handlers run when the view has already dropped the row.
  FreeNode(node);
  UpdateUniformHeights();
  MarkChanged();
  StructureChanged(parent, TChangeReason::crChildDeleted);
}

// Null or the root goes to Clear, which costs one model reset and one structure event. Other nodes
// lose their children from the back, so no remaining sibling has to be renumbered.
void TVirtualStringTree::DeleteChildren(PVirtualNode node) {
  TAVU_DCHECK_GUI_THREAD();
  if (node == nullptr) node = root_;
  if (node == root_) {
    Clear();
    return;
  }
  while (!node->children_.empty()) DeleteNode(node->children_.back());
}

void TVirtualStringTree::Clear() {
  TAVU_DCHECK_GUI_THREAD();
  // An empty tree raises no event, and clearing_ turns away a Clear called from an OnFreeNode
  // handler while the nodes are being freed.
  if (root_->children_.empty() || clearing_) return;
  clearing_ = true;
  ForgetNodesOf(root_);
  std::vector<TVirtualNode*> nodes;
  model_->BeginReset();
  // Moves the nodes out within the reset, so the view and the handlers already see an empty tree
  // while the old nodes are freed one by one below.
  nodes.swap(root_->children_);
  model_->EndReset();
  for (TVirtualNode* node : nodes) FreeNode(node);
  deviating_heights_ = 0;
  UpdateUniformHeights();
  clearing_ = false;
  MarkChanged();
  StructureChanged(nullptr, TChangeReason::crChildDeleted);
}

// Frees a subtree from the bottom up, so a child's OnFreeNode handler still finds a live parent.
// It leaves the parent's own child list alone; the caller has to take the node out of it.
void TVirtualStringTree::FreeNode(PVirtualNode node) {
  node->States.Include(TVirtualNodeState::vsDeleting);
  for (TVirtualNode* child : node->children_) FreeNode(child);
  node->children_.clear();
  if (events_.OnFreeNode)
    Guarded("TVirtualStringTree.OnFreeNode", [&] { events_.OnFreeNode(this, node); });
  delete node;
}

uint32_t TVirtualStringTree::ChildCount(PVirtualNode node) const {
  return (node == nullptr ? root_ : node)->ChildCount();
}

// Walks the whole tree on each call, counting hidden and collapsed nodes but not the root.
uint32_t TVirtualStringTree::TotalCount() const {
  uint32_t count = 0;
  for (PVirtualNode node = GetFirst(); node != nullptr; node = GetNext(node)) ++count;
  return count;
}

int TVirtualStringTree::GetNodeLevel(PVirtualNode node) const {
  // Starting at -1 makes a top-level node level 0 and its child level 1; null and the root give
  // -1.
  int level = -1;
  for (PVirtualNode walk = node; walk != nullptr && walk != root_; walk = walk->parent_) ++level;
  return level;
}

// Top-level nodes report null, which keeps the hidden root from callers.
PVirtualNode TVirtualStringTree::NodeParent(PVirtualNode node) const {
  if (node == nullptr || node->parent_ == root_) return nullptr;
  return node->parent_;
}

PVirtualNode TVirtualStringTree::GetFirst() const { return GetFirstChild(root_); }

// Walks in display order, ignoring visibility and expansion: first child, else the next sibling of
// the nearest ancestor-or-self that has one. With A holding A1 and A2, followed by B, the order is
// A, A1, A2, B. From A2 the loop finds no sibling, climbs to A and returns B.
PVirtualNode TVirtualStringTree::GetNext(PVirtualNode node) const {
  if (node == nullptr) return nullptr;
  if (!node->children_.empty()) return node->children_.front();
  for (PVirtualNode walk = node; walk != nullptr && walk != root_; walk = walk->parent_) {
    if (PVirtualNode sibling = GetNextSibling(walk)) return sibling;
  }
  return nullptr;
}

// Follows last children down to the deepest one, which is where a GetNext walk would end.
PVirtualNode TVirtualStringTree::GetLast() const {
  PVirtualNode node = GetLastChild(root_);
  while (node != nullptr && !node->children_.empty()) node = node->children_.back();
  return node;
}

// The exact reverse of GetNext: the deepest last descendant of the previous sibling, or the parent
// if there is no such sibling. With A holding A1 and A2 before B, B leads to A2 and A1 leads to A.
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
  // The root ends here too, as it has no parent.
  if (node == nullptr || node->parent_ == nullptr) return nullptr;
  const auto& siblings = node->parent_->children_;
  return node->Index + 1 < siblings.size() ? siblings[node->Index + 1] : nullptr;
}

PVirtualNode TVirtualStringTree::GetPreviousSibling(PVirtualNode node) const {
  if (node == nullptr || node->parent_ == nullptr || node->Index == 0) return nullptr;
  return node->parent_->children_[node->Index - 1];
}

// A node is shown if it and its ancestors are visible and not filtered away, and the ancestors are
// also expanded. The node's own expansion plays no part, and toShowFilteredNodes cancels the
// filter test.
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

// The last node of the tree may sit in a collapsed branch, in which case the search goes backwards
// to the nearest shown one.
PVirtualNode TVirtualStringTree::GetLastVisible() const {
  const PVirtualNode last = GetLast();
  if (last == nullptr || IsShown(last)) return last;
  return GetPreviousVisible(last);
}

// Counts nodes that IsShown accepts, whether or not they are scrolled into view.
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
  TAVU_DCHECK_GUI_THREAD();
  // Calls nest; the outermost one alone sets the state.
  if (update_count_++ == 0) tree_states_.Include(TVirtualTreeState::tsUpdating);
}

void TVirtualStringTree::EndUpdate() {
  TAVU_DCHECK_GUI_THREAD();
  // With two open updates the first EndUpdate lowers the count from 2 to 1 and returns, and the
  // second does the work. A call without a matching BeginUpdate is ignored.
  if (update_count_ == 0 || --update_count_ > 0) return;
  tree_states_.Exclude(TVirtualTreeState::tsUpdating);
  // The flag is reset before the handler runs, and the count is already 0, so a change made by the
  // handler is reported as an event of its own.
  if (std::exchange(structure_changed_while_updating_, false) && events_.OnStructureChange) {
    Guarded("TVirtualStringTree.OnStructureChange",
            [&] { events_.OnStructureChange(this, nullptr, TChangeReason::crAccumulated); });
  }
  // One layout (Qt's delayed one) and one repaint for everything the update changed.
  if (!std::exchange(changed_while_updating_, false)) return;
  // The layout is brought up to date while painting is still off. Enabling updates afterwards
  // triggers the repaint, which then uses the new row positions.
  executeDelayedItemsLayout();
  viewport()->setUpdatesEnabled(true);
}

// Switches painting off at the first change within an update, and EndUpdate switches it on again
// by the same flag. Outside an update it does nothing, so callers need not check.
void TVirtualStringTree::MarkChanged() {
  if (update_count_ == 0 || changed_while_updating_) return;
  changed_while_updating_ = true;
  viewport()->setUpdatesEnabled(false);
}

// During an update the event is merely noted, and EndUpdate sends a single crAccumulated without a
// node. Otherwise it goes out at once, with null in place of the root.
void TVirtualStringTree::StructureChanged(PVirtualNode node, TChangeReason reason) {
  if (update_count_ > 0) {
    structure_changed_while_updating_ = true;
    return;
  }
  if (events_.OnStructureChange) {
    Guarded("TVirtualStringTree.OnStructureChange",
            [&] { events_.OnStructureChange(this, node == root_ ? nullptr : node, reason); });
  }
}

// Collects new orders in sorted without touching the tree. OnCompareNodes must be set, which Sort
// checks, and must answer consistently, as std::stable_sort requires.
void TVirtualStringTree::SortChildren(
    PVirtualNode parent, TColumnIndex column, TSortDirection direction, bool recursive,
    std::vector<std::pair<PVirtualNode, std::vector<PVirtualNode>>>& sorted) {
  if (parent->children_.size() > 1) {
    std::vector<PVirtualNode> order = parent->children_;
    const bool descending = direction == TSortDirection::sdDescending;
    std::stable_sort(order.begin(), order.end(), [&](PVirtualNode a, PVirtualNode b) {
      int result = 0;
      events_.OnCompareNodes(this, a, b, column, result);
      // Descending flips the test instead of reversing the result, so nodes that compare as 0 keep
      // their present order in both directions. A handler that leaves result alone declares the
      // two equal.
      return descending ? result > 0 : result < 0;
    });
    // Parents whose children are already in order are left out, so sorting a sorted tree does not
    // disturb the view.
    if (order != parent->children_) sorted.emplace_back(parent, std::move(order));
  }
  if (!recursive) return;
  for (PVirtualNode child : parent->children_) {
    if (!child->children_.empty()) SortChildren(child, column, direction, true, sorted);
  }
}

void TVirtualStringTree::SortTree(TColumnIndex column, TSortDirection direction, bool doInit) {
  TAVU_DCHECK_GUI_THREAD();
  Sort(root_, column, direction, doInit);
}

// For the root or null the whole tree is sorted, level by level; for another node just its direct
// children are.
void TVirtualStringTree::Sort(PVirtualNode node, TColumnIndex column, TSortDirection direction,
                              bool doInit) {
  TAVU_DCHECK_GUI_THREAD();
  if (!events_.OnCompareNodes) return;
  if (node == nullptr) node = root_;
  if (doInit) {
    // GetNext runs on past the end of a subtree, so the loop stops at the first node outside it.
    for (PVirtualNode walk = GetFirstChild(node); walk != nullptr && IsInSubtree(walk, node);
         walk = GetNext(walk))
      EnsureInitialized(walk);
  }
  // Every new order is computed before any node moves, so a comparison that throws changes
  // nothing.
  std::vector<std::pair<PVirtualNode, std::vector<PVirtualNode>>> sorted;
  SortChildren(node, column, direction, node == root_, sorted);
  if (sorted.empty()) return;
  // One pair of calls covers the reordering of all collected parents, and the Index values match
  // the new lists before the second call.
  model_->ReorderStarts();
  for (auto& [parent, order] : sorted) {
    parent->children_ = std::move(order);
    Renumber(parent, 0);
  }
  model_->ReorderDone();
  // Sorting leaves each node under its parent, so no OnStructureChange is raised.
  MarkChanged();
}

// ----- States -----

bool TVirtualStringTree::IsFiltered(PVirtualNode node) const {
  return node != nullptr && node->States.Contains(TVirtualNodeState::vsFiltered);
}

void TVirtualStringTree::SetIsFiltered(PVirtualNode node, bool filtered) {
  TAVU_DCHECK_GUI_THREAD();
  if (node == nullptr || node == root_ || IsFiltered(node) == filtered) return;
  node->States.Set(TVirtualNodeState::vsFiltered, filtered);
  ApplyRowHidden(node);
}

bool TVirtualStringTree::IsVisible(PVirtualNode node) const {
  return node != nullptr && node->States.Contains(TVirtualNodeState::vsVisible);
}

void TVirtualStringTree::SetIsVisible(PVirtualNode node, bool visible) {
  TAVU_DCHECK_GUI_THREAD();
  if (node == nullptr || node == root_ || IsVisible(node) == visible) return;
  node->States.Set(TVirtualNodeState::vsVisible, visible);
  ApplyRowHidden(node);
}

// Works out the row's hidden state from the node's own flags. Ancestors need no look, as Qt does
// not show rows below a hidden one.
void TVirtualStringTree::ApplyRowHidden(PVirtualNode node) {
  const bool hide = !node->States.Contains(TVirtualNodeState::vsVisible) ||
                    (node->States.Contains(TVirtualNodeState::vsFiltered) &&
                     !paint_options_.Contains(TVTPaintOption::toShowFilteredNodes));
  const QModelIndex parent = IndexOf(node->parent_);
  // Leaving early when nothing differs avoids a needless layout, and an open update is not marked
  // as changed.
  if (isRowHidden(static_cast<int>(node->Index), parent) == hide) return;
  MarkChanged();
  setRowHidden(static_cast<int>(node->Index), parent, hide);
}

bool TVirtualStringTree::Expanded(PVirtualNode node) const {
  return node != nullptr && node->States.Contains(TVirtualNodeState::vsExpanded);
}

// Records the state on the node and mirrors it in the view. A node without children keeps the flag
// too, and InsertChildAt acts on it when the first child arrives.
void TVirtualStringTree::SetExpanded(PVirtualNode node, bool expanded) {
  TAVU_DCHECK_GUI_THREAD();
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
  TAVU_DCHECK_GUI_THREAD();
  // Merges the layouts of all the single expansions into one at EndUpdate.
  BeginUpdate();
  const PVirtualNode top = node == nullptr ? root_ : node;
  // The loop below starts at the first child, so top itself is handled here. Nodes without
  // children are not marked as expanded.
  if (top != root_ && !top->children_.empty()) SetExpanded(top, true);
  for (PVirtualNode walk = GetFirstChild(top); walk != nullptr && IsInSubtree(walk, top);
       walk = GetNext(walk)) {
    if (!walk->children_.empty()) SetExpanded(walk, true);
  }
  EndUpdate();
}

void TVirtualStringTree::FullCollapse(PVirtualNode node) {
  TAVU_DCHECK_GUI_THREAD();
  BeginUpdate();
  const PVirtualNode top = node == nullptr ? root_ : node;
  // Unlike FullExpand, childless nodes are included here and in the loop, since they can carry the
  // expanded flag as well.
  if (top != root_) SetExpanded(top, false);
  for (PVirtualNode walk = GetFirstChild(top); walk != nullptr && IsInSubtree(walk, top);
       walk = GetNext(walk))
    SetExpanded(walk, false);
  EndUpdate();
}

TCheckState TVirtualStringTree::CheckState(PVirtualNode node) const {
  return node == nullptr ? TCheckState::csUncheckedNormal : node->CheckState;
}

// Disabled nodes keep their state. OnChecking can refuse before anything is stored, and OnChecked
// follows the store, so its handler reads the new state. Parents and children are not adjusted
// here.
void TVirtualStringTree::SetCheckState(PVirtualNode node, TCheckState state) {
  TAVU_DCHECK_GUI_THREAD();
  if (node == nullptr || node == root_ || node->CheckState == state ||
      node->States.Contains(TVirtualNodeState::vsDisabled))
    return;
  bool allowed = true;
  if (events_.OnChecking) events_.OnChecking(this, node, state, allowed);
  if (!allowed) return;
  node->CheckState = state;
  InvalidateNode(node);
  if (events_.OnChecked) events_.OnChecked(this, node);
}

TCheckType TVirtualStringTree::CheckType(PVirtualNode node) const {
  return node == nullptr ? TCheckType::ctNone : node->CheckType;
}

void TVirtualStringTree::SetCheckType(PVirtualNode node, TCheckType type) {
  TAVU_DCHECK_GUI_THREAD();
  if (node == nullptr || node == root_) return;
  node->CheckType = type;
  InvalidateNode(node);
}

// Focus is not stored separately: it is the current index of the selection model.
PVirtualNode TVirtualStringTree::FocusedNode() const {
  if (selectionModel() == nullptr) return nullptr;
  return NodeOf(selectionModel()->currentIndex());
}

// Moves the focus and leaves the selection as it is.
void TVirtualStringTree::SetFocusedNode(PVirtualNode node) { MoveFocus(node, false); }

void TVirtualStringTree::MoveFocus(PVirtualNode node, bool select) {
  TAVU_DCHECK_GUI_THREAD();
  const PVirtualNode old = FocusedNode();
  const QModelIndex index = IndexOf(node, ModelColumnOf(focused_column_));
  // The node already has the focus, so OnFocusChanging is not raised, but a requested selection is
  // still made.
  if (node == old) {
    if (select && node != nullptr)
      selectionModel()->select(index,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return;
  }
  bool allowed = true;
  // Asked before anything moves, so a refusal leaves focus and selection untouched. Both column
  // arguments are the same because just the node changes.
  if (events_.OnFocusChanging)
    events_.OnFocusChanging(this, old, node, focused_column_, focused_column_, allowed);
  if (!allowed) return;
  if (node == nullptr) {
    // Takes away the focus alone; selected rows stay selected.
    selectionModel()->clearCurrentIndex();
    return;
  }
  selectionModel()->setCurrentIndex(
      index, select ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                    : QItemSelectionModel::NoUpdate);
}

void TVirtualStringTree::SetFocusedColumn(TColumnIndex column) {
  TAVU_DCHECK_GUI_THREAD();
  if (column == focused_column_) return;
  focused_column_ = column;
  Invalidate();
}

bool TVirtualStringTree::Selected(PVirtualNode node) const {
  if (node == nullptr || selectionModel() == nullptr) return false;
  return selectionModel()->isSelected(IndexOf(node));
}

// Adds or removes this one row and leaves others selected, even in single selection mode, because
// Qt applies that mode to user input and not to direct calls on the selection model.
void TVirtualStringTree::SetSelected(PVirtualNode node, bool selected) {
  TAVU_DCHECK_GUI_THREAD();
  if (node == nullptr || node == root_) return;
  selectionModel()->select(
      IndexOf(node), (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                         QItemSelectionModel::Rows);
}

uint32_t TVirtualStringTree::SelectedCount() const {
  // selectedRows yields one index per row, so a row with several columns counts once.
  return static_cast<uint32_t>(selectionModel()->selectedRows().size());
}

void TVirtualStringTree::ClearSelection() { selectionModel()->clearSelection(); }

void TVirtualStringTree::SetDefaultNodeHeight(uint32_t height) {
  TAVU_DCHECK_GUI_THREAD();
  if (height == default_node_height_) return;
  default_node_height_ = height;
  deviating_heights_ = 0;
  // Existing nodes keep their height, so the deviations are counted afresh. Three nodes of height
  // 18 under a new default of 20 give 3, and uniform rows are switched off.
  for (PVirtualNode node = GetFirst(); node != nullptr; node = GetNext(node)) {
    if (node->NodeHeight != default_node_height_) ++deviating_heights_;
  }
  UpdateUniformHeights();
}

uint32_t TVirtualStringTree::NodeHeight(PVirtualNode node) const {
  return node == nullptr ? 0 : node->NodeHeight;
}

void TVirtualStringTree::SetNodeHeight(PVirtualNode node, uint32_t height) {
  TAVU_DCHECK_GUI_THREAD();
  if (node == nullptr || node == root_ || node->NodeHeight == height) return;
  // Takes the old height out of the count and then adds the new one. With a default of 18, going
  // from 18 to 24 adds 1, from 24 to 30 changes nothing, and from 30 back to 18 subtracts 1.
  if (node->NodeHeight != default_node_height_) --deviating_heights_;
  node->NodeHeight = height;
  if (node->NodeHeight != default_node_height_) ++deviating_heights_;
  UpdateUniformHeights();
}

void TVirtualStringTree::UpdateUniformHeights() {
  // With uniform heights QTreeView measures one row and applies its height to the others, so a
  // single deviating node rules that out.
  const bool uniform = deviating_heights_ == 0;
  if (uniformRowHeights() != uniform) setUniformRowHeights(uniform);
  MarkChanged();
  scheduleDelayedItemsLayout();
}

// ----- Texts -----

void TVirtualStringTree::GetCellTexts(PVirtualNode node, TColumnIndex column, std::string& normal,
                                      std::string& staticText, TAlignment& staticAlignment) {
  // The node is initialized before its text is asked for, as text handlers may depend on what
  // OnInitNode set up.
  EnsureInitialized(node);
  normal = default_text_;
  staticText.clear();
  staticAlignment = TAlignment::taLeftJustify;
  const bool showStatic = string_options_.Contains(TVTStringOption::toShowStaticText);
  // OnGetCellText takes precedence, and OnGetText is not called when it is set. Either handler
  // starts from default_text_, which remains if it assigns nothing.
  if (events_.OnGetCellText) {
    TVSTGetCellTextEventArgs args;
    args.Node = node;
    args.Column = column;
    args.CellText = default_text_;
    events_.OnGetCellText(this, args);
    normal = std::move(args.CellText);
    if (showStatic) staticText = std::move(args.StaticText);
    staticAlignment = args.StaticTextAlignment;
    return;
  }
  if (!events_.OnGetText) return;
  events_.OnGetText(this, node, column, TVSTTextType::ttNormal, normal);
  // The static text takes a second call with its own text type, made just when toShowStaticText is
  // on. This path keeps the left alignment set above.
  if (showStatic) events_.OnGetText(this, node, column, TVSTTextType::ttStatic, staticText);
}

// Asks the handlers anew on each call, so nothing needs invalidating when the data behind a cell
// changes. Null and the root give an empty string.
std::string TVirtualStringTree::Text(PVirtualNode node, TColumnIndex column) {
  if (node == nullptr || node == root_) return {};
  std::string normal, staticText;
  TAlignment alignment;
  GetCellTexts(node, column, normal, staticText, alignment);
  return normal;
}

// Empty as well when toShowStaticText is off, whatever the handler would supply.
std::string TVirtualStringTree::StaticText(PVirtualNode node, TColumnIndex column) {
  if (node == nullptr || node == root_) return {};
  std::string normal, staticText;
  TAlignment alignment;
  GetCellTexts(node, column, normal, staticText, alignment);
  return staticText;
}

// Judges by the normal text alone: a cell with just a static text counts as empty, while one
// showing default_text_ is judged by that text.
bool TVirtualStringTree::IsCellEmpty(PVirtualNode node, TColumnIndex column) {
  std::string text;
  Guarded("TVirtualStringTree.OnGetText", [&] { text = Text(node, column); });
  return text.empty();
}

}  // namespace platform::qt
