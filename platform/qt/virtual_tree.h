#pragma once
// TVirtualStringTree: the project's tree-list control, a QTreeView over a model of its own. A
// node is a tree object holding the list's row record by value (GetNodeData<T>); the tree keeps
// no texts: cell texts, hints, comparisons and all painting come from its events, which the list
// views (TVSTBase) assign. Two levels are what the lists use; Index is a node's place among its
// siblings. Filtering hides rows (indexes and counts stay), sorting is stable and keeps focus,
// selection and the scroll offset with their nodes, and nested BeginUpdate/EndUpdate pairs end in
// one layout and at most one repaint. The header draws its own sort glyphs; Qt's click sorting is
// off. Editing events exist but are never raised (the lists edit nothing in place).
//
// Events raised from Qt's event handlers and painting run guarded: an exception is reported
// (platform::ReportException) and the tree stays usable. Calls made by code (SortTree, AddChild,
// ...) pass a handler's exception on, leaving the tree as it was. GUI thread only.

#include <QPixmap>
#include <QTreeView>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/canvas.h"
#include "platform/qt/virtual_tree_types.h"

namespace platform::qt {

class TVirtualTreeModel;
class TVTHeaderView;
class TVTCellDelegate;

// The events of a tree, one struct so that detaching them all is one assignment of a
// default-constructed value.
struct TVirtualStringTreeEvents {
  TVTGetNodeDataSizeEvent OnGetNodeDataSize;
  TVTInitNodeEvent OnInitNode;
  TVTFreeNodeEvent OnFreeNode;
  TVSTGetTextEvent OnGetText;
  TVTDrawTextEvent OnDrawText;
  TVTHeaderClickEvent OnHeaderClick;
  TVTCompareEvent OnCompareNodes;
  TVSTGetHintEvent OnGetHint;
  TVTPaintText OnPaintText;
  TVTHeaderClickEvent OnHeaderDblClick;
  TVTBeforeCellPaintEvent OnBeforeCellPaint;
  TVTBeforeItemPaintEvent OnBeforeItemPaint;
  TVTAfterItemPaintEvent OnAfterItemPaint;
  TVTAfterCellPaintEvent OnAfterCellPaint;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TVTNodeClickEvent OnNodeClick;
  TKeyPressEvent OnKeyPress;
  TVTHeaderPaintEvent OnHeaderDraw;
  TVTAdvancedHeaderPaintEvent OnAdvancedHeaderDraw;
  TVTHeaderPaintQueryElementsEvent OnHeaderDrawQueryElements;
  TVTPopupEvent OnGetPopupMenu;
  TVTChangeEvent OnChecked;
  TVTCheckChangingEvent OnChecking;
  TVTDragDropEvent OnDragDrop;
  TVTDragAllowedEvent OnDragAllowed;
  TVTDragOverEvent OnDragOver;
  TVTHeaderDraggedEvent OnHeaderDragged;
  TVTHeaderDraggedOutEvent OnHeaderDraggedOut;
  TVTFocusChangingEvent OnFocusChanging;
  TVTFocusChangeEvent OnFocusChanged;
  TVTGetCursorEvent OnGetCursor;
  TMouseEvent OnMouseDown;
  TVTGetImageEvent OnGetImageIndex;
  TVTHotNodeChangeEvent OnHotChange;
  TVTNodeClickEvent OnNodeDblClick;
  TVTStructureChangeEvent OnStructureChange;
  TVSTGetCellTextEvent OnGetCellText;
  TVTEditCancelEvent OnEditCancelled;
  TVTEditChangeEvent OnEdited;
  TVTEditChangingEvent OnEditing;
  TVSTNewTextEvent OnNewText;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TVTChangeEvent OnChange;
  TVTKeyActionEvent OnKeyAction;
  TVTHeaderNotifyEvent OnColumnResize;
  TNotifyEvent OnResize;
  TVSTShortenStringEvent OnShortenString;

};

class TVirtualStringTree : public QTreeView {
 public:
  explicit TVirtualStringTree(QWidget* parent = nullptr);
  ~TVirtualStringTree() override;

  // ----- Events -----
  TVirtualStringTreeEvents& Events() { return events_; }
  const TVirtualStringTreeEvents& Events() const { return events_; }
  // Detaches every event (a wrapper that goes does so).
  void ClearEvents() { events_ = {}; }

  // ----- Header and options -----
  TVTHeader& Header() { return *header_; }
  const TVTHeader& Header() const { return *header_; }
  TVTPaintOptions PaintOptions() const { return paint_options_; }
  void SetPaintOptions(TVTPaintOptions options);
  TVTMiscOptions MiscOptions() const { return misc_options_; }
  void SetMiscOptions(TVTMiscOptions options) { misc_options_ = options; }
  TVTSelectionOptions SelectionOptions() const { return selection_options_; }
  void SetSelectionOptions(TVTSelectionOptions options);
  TVTAutoOptions AutoOptions() const { return auto_options_; }
  void SetAutoOptions(TVTAutoOptions options);
  TVTStringOptions StringOptions() const { return string_options_; }
  void SetStringOptions(TVTStringOptions options);

  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  // The normal text of a cell whose handler gives none.
  const std::string& DefaultText() const { return default_text_; }
  void SetDefaultText(std::string text) { default_text_ = std::move(text); }
  // Shown at the top left while no row is visible.
  const std::string& EmptyListMessage() const { return empty_list_message_; }
  void SetEmptyListMessage(std::string message);
  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool show) { show_hint_ = show; }
  TVTHintMode HintMode() const { return hint_mode_; }
  void SetHintMode(TVTHintMode mode) { hint_mode_ = mode; }
  TDragMode DragMode() const { return drag_mode_; }
  void SetDragMode(TDragMode mode);
  // Images of OnGetImageIndex, by index.
  const std::vector<QPixmap>& Images() const { return images_; }
  void SetImages(std::vector<QPixmap> images);
  int TextMargin() const { return text_margin_; }
  void SetTextMargin(int margin);
  int Margin() const { return margin_; }
  void SetMargin(int margin);
  int Indent() const { return indent_; }
  void SetIndent(int indent);
  TVirtualTreeStates TreeStates() const { return tree_states_; }

  // ----- Nodes -----
  PVirtualNode RootNode() const { return root_; }
  // Appends a child (a root node for null).
  PVirtualNode AddChild(PVirtualNode parent);
  // A new node placed relative to node (amInsertBefore/amInsertAfter among its siblings,
  // amAddChildFirst/amAddChildLast as its child); null for amNoWhere or no node.
  PVirtualNode InsertNode(PVirtualNode node, TVTNodeAttachMode mode);
  // OnFreeNode once for the node and each of its children, then the node goes.
  void DeleteNode(PVirtualNode node);
  void DeleteChildren(PVirtualNode node);
  // Every node goes, OnFreeNode once for each.
  void Clear();
  uint32_t RootNodeCount() const { return root_->ChildCount(); }
  uint32_t ChildCount(PVirtualNode node) const;
  // Every node of the tree.
  uint32_t TotalCount() const;
  int GetNodeLevel(PVirtualNode node) const;
  PVirtualNode NodeParent(PVirtualNode node) const;

  // The node's row record, created on first access; null for no node, when the declared size
  // (NodeDataSize, else OnGetNodeDataSize) is not sizeof(T), or when the node holds another type.
  template <class T>
  T* GetNodeData(PVirtualNode node) {
    if (node == nullptr || node == root_) return nullptr;
    return node->template Data<T>(NodeDataSize());
  }
  int NodeDataSize();
  void SetNodeDataSize(int size) { node_data_size_ = size; }

  // Pre-order, every level.
  PVirtualNode GetFirst() const;
  PVirtualNode GetNext(PVirtualNode node) const;
  PVirtualNode GetLast() const;
  PVirtualNode GetPrevious(PVirtualNode node) const;
  PVirtualNode GetFirstChild(PVirtualNode node) const;
  PVirtualNode GetLastChild(PVirtualNode node) const;
  PVirtualNode GetNextSibling(PVirtualNode node) const;
  PVirtualNode GetPreviousSibling(PVirtualNode node) const;
  // Nodes that are shown: visible, not filtered away, their parents expanded.
  PVirtualNode GetFirstVisible() const;
  PVirtualNode GetNextVisible(PVirtualNode node) const;
  PVirtualNode GetPreviousVisible(PVirtualNode node) const;
  PVirtualNode GetLastVisible() const;
  uint32_t VisibleCount() const;
  PVirtualNode GetFirstSelected() const;
  PVirtualNode GetNextSelected(PVirtualNode node) const;
  PVirtualNode GetFirstChecked(TCheckState state = TCheckState::csCheckedNormal) const;
  PVirtualNode GetNextChecked(PVirtualNode node,
                              TCheckState state = TCheckState::csCheckedNormal) const;

  // ----- Updates and sorting -----
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return update_count_; }
  // Stable sort of every sibling list by OnCompareNodes (descending reverses the results). A
  // comparison that throws leaves every node where it was and the exception passes on.
  void SortTree(TColumnIndex column, TSortDirection direction, bool doInit = true);
  void Sort(PVirtualNode node, TColumnIndex column, TSortDirection direction, bool doInit = true);

  // ----- States -----
  bool IsFiltered(PVirtualNode node) const;
  void SetIsFiltered(PVirtualNode node, bool filtered);
  bool IsVisible(PVirtualNode node) const;
  void SetIsVisible(PVirtualNode node, bool visible);
  bool Expanded(PVirtualNode node) const;
  void SetExpanded(PVirtualNode node, bool expanded);
  void FullExpand(PVirtualNode node = nullptr);
  void FullCollapse(PVirtualNode node = nullptr);
  TCheckState CheckState(PVirtualNode node) const;
  // Raises OnChecking (which may refuse or change the state) and OnChecked.
  void SetCheckState(PVirtualNode node, TCheckState state);
  TCheckType CheckType(PVirtualNode node) const;
  void SetCheckType(PVirtualNode node, TCheckType type);

  PVirtualNode FocusedNode() const;
  // Raises OnFocusChanging (which may refuse) and OnFocusChanged; the selection stays.
  void SetFocusedNode(PVirtualNode node);
  TColumnIndex FocusedColumn() const { return focused_column_; }
  void SetFocusedColumn(TColumnIndex column);
  bool Selected(PVirtualNode node) const;
  void SetSelected(PVirtualNode node, bool selected);
  uint32_t SelectedCount() const;
  void ClearSelection();
  PVirtualNode HotNode() const { return hot_node_; }
  PVirtualNode DropTargetNode() const { return drop_target_node_; }

  uint32_t DefaultNodeHeight() const { return default_node_height_; }
  void SetDefaultNodeHeight(uint32_t height);
  uint32_t NodeHeight(PVirtualNode node) const;
  void SetNodeHeight(PVirtualNode node, uint32_t height);

  // ----- Texts -----
  // The normal and the static text of a cell as the events give them.
  std::string Text(PVirtualNode node, TColumnIndex column);
  std::string StaticText(PVirtualNode node, TColumnIndex column);

  // ----- Geometry and painting (viewport coordinates) -----
  PVirtualNode GetNodeAt(int x, int y) const;
  THitInfo GetHitTestInfoAt(int x, int y) const;
  TRect GetDisplayRect(PVirtualNode node, TColumnIndex column, bool textOnly = false) const;
  // Makes the node visible in the view (its parents expanded); center puts it in the middle.
  bool ScrollIntoView(PVirtualNode node, bool center, bool horizontally = false);
  PVirtualNode TopNode() const;
  void SetTopNode(PVirtualNode node);
  int OffsetX() const;
  // Schedules a repaint (coalesced by Qt).
  void Invalidate();
  void InvalidateNode(PVirtualNode node);
  // Paints the rows at once.
  void Repaint();
  void RepaintNode(PVirtualNode node);
  // Posts a key press and its release for the key (up, down, page up/down, home, end), as a
  // message to the tree's window: another control moves the tree's focus this way.
  void PostKeyStroke(uint16_t virtualKey);
  // Counts the viewport's paint passes, for tests and benchmarks.
  uint64_t ViewportPaintCount() const { return viewport_paints_; }

 protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
  void paintEvent(QPaintEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  friend class TVirtualTreeModel;
  friend class TVTHeaderView;
  friend class TVTCellDelegate;
  friend class TVirtualTreeColumns;
  friend class TVirtualTreeColumn;
  friend class TVTHeader;

  // The model's index of a node (invalid for the hidden root) and back.
  QModelIndex IndexOf(PVirtualNode node, int modelColumn = 0) const;
  PVirtualNode NodeOf(const QModelIndex& index) const;
  TColumnIndex ColumnOfModelColumn(int modelColumn) const;
  int ModelColumnOf(TColumnIndex column) const { return column < 0 ? 0 : column; }
  void PaintCell(QPainter* painter, const QRect& cellRect, PVirtualNode node, TColumnIndex column);
  void PaintNormalText(TCanvas& canvas, PVirtualNode node, TColumnIndex column, std::string& shown,
                       const TRect& textRect, TAlignment alignment, bool selectedFocused);
  void PaintEmptyListMessage();
  int CellTextWidth(TCanvas& canvas, PVirtualNode node, TColumnIndex column);
  TColumnIndex MainColumnIndex() const;
  bool Navigate(uint16_t key);
  void HandleDragOver(QDropEvent* event, TDragState state);
  QObject* DragSource(const QMimeData* data);
  // Column changes: the number of columns, one column's width or options, the order, the
  // header's own settings.
  void ColumnsChanged();
  void ColumnWidthChanged(TColumnIndex column);
  void ColumnLayoutChanged();
  void HeaderChanged();
  void SyncHeaderSections();
  void HeaderSectionMoved(int logical, int oldVisual, int newVisual);
  void HeaderSectionResized(int logical, int newSize);
  void AutoFitColumns(TSmartAutoFitType type, TColumnIndex rangeStart, TColumnIndex rangeEnd);
  QRect RowRect(PVirtualNode node) const;
  int ContentIndent(PVirtualNode node, TColumnIndex column) const;
  PVirtualNode NodeAtY(int y) const;

  static bool IsInSubtree(PVirtualNode node, PVirtualNode top);
  // Focus, hot, drop and pressed nodes inside top are forgotten before top's nodes go.
  void ForgetNodesOf(PVirtualNode top);
  void FreeNode(PVirtualNode node);
  void InsertChildAt(PVirtualNode parent, PVirtualNode node, uint32_t position);
  void Renumber(PVirtualNode parent, uint32_t from);
  void EnsureInitialized(PVirtualNode node);
  void ApplyRowHidden(PVirtualNode node);
  bool IsShown(PVirtualNode node) const;
  void StructureChanged(PVirtualNode node, TChangeReason reason);
  void MarkChanged();
  void SortChildren(PVirtualNode parent, TColumnIndex column, TSortDirection direction,
                    bool recursive,
                    std::vector<std::pair<PVirtualNode, std::vector<PVirtualNode>>>& sorted);
  void GetCellTexts(PVirtualNode node, TColumnIndex column, std::string& normal,
                    std::string& staticText, TAlignment& staticAlignment);
  bool IsCellEmpty(PVirtualNode node, TColumnIndex column);
  void MoveFocus(PVirtualNode node, bool select);
  void UpdateHotNode(const QPoint& pos);
  void UpdateDropTarget(const QPoint& pos, TDropMode& mode);
  TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) const;
  QRect CheckBoxRect(PVirtualNode node, const QRect& cellRect) const;
  bool HasCheckBox(PVirtualNode node, TColumnIndex column) const;
  void UpdateUniformHeights();

  TVirtualStringTreeEvents events_;
  std::unique_ptr<TVTHeader> header_;
  TVirtualNode* root_;
  TVirtualTreeModel* model_;
  TVTHeaderView* header_view_;
  TVTCellDelegate* delegate_;

  TVTPaintOptions paint_options_;
  TVTMiscOptions misc_options_;
  TVTSelectionOptions selection_options_;
  TVTAutoOptions auto_options_;
  TVTStringOptions string_options_;
  TFont font_;
  TColor color_ = clWindow;
  std::string default_text_ = "Node";
  std::string empty_list_message_;
  bool show_hint_ = false;
  TVTHintMode hint_mode_ = TVTHintMode::hmDefault;
  TDragMode drag_mode_ = TDragMode::dmManual;
  std::vector<QPixmap> images_;
  int text_margin_ = 4;
  int margin_ = 4;
  int indent_ = 18;
  TVirtualTreeStates tree_states_;
  int node_data_size_ = -1;
  int update_count_ = 0;
  bool changed_while_updating_ = false;
  bool structure_changed_while_updating_ = false;
  uint32_t default_node_height_ = 18;
  int deviating_heights_ = 0;
  TColumnIndex focused_column_ = NoColumn;
  PVirtualNode hot_node_ = nullptr;
  PVirtualNode drop_target_node_ = nullptr;
  PVirtualNode pressed_node_ = nullptr;
  bool clearing_ = false;
  bool forgetting_ = false;
  bool skip_next_click_ = false;
  QPoint drag_start_;
  uint64_t viewport_paints_ = 0;
};

}  // namespace platform::qt
