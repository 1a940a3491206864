/*
 * Puts a tree widget behind one list object: SetVST ties the tree's events to this object's
 * handlers, and the other methods reach the tree through FVST, which may be null. Changes to rows
 * or data set flags, and a timer pass turns those flags into repaints and sorts. The timer
 * switches itself off after a pass that finds nothing to do and is woken by the next change. Sorts
 * asked for inside BeginUpdate and EndUpdate wait for the outermost EndUpdate. The rest are
 * stateless helpers that handlers can use for number texts, colours, small cell charts and ages in
 * milliseconds.
 */
#include "app/views/vst_base.h"

#include <QCursor>
#include <QHeaderView>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/global_data.h"
#include "app/foundation/data/stock_item.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/message_loop.h"
#include "platform/data_changes.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"
#include "platform/timer.h"

// The member names become the JSON keys. ReadColumnInfo looks for the same three names by hand, so
// renaming a member here must be matched there, and layouts stored under the old name would no
// longer load.
TAVU_JSON_RECORD(TVSTColumnInfo, ColIdx, Width, ColPos)

namespace {

using platform::qt::TFontStyle;
using platform::qt::TVTColumnOption;
using platform::qt::TVTPaintOption;

// A stored width above this makes ReadColumnInfo reject the entry as a whole; it is not cut down
// to the limit.
constexpr int kMaxLayoutWidth = 10000;
constexpr int kMaxDecimals = 18;
// Red sits in the lowest byte of a TColor and blue in the third, the reverse of the usual RRGGBB
// notation.
constexpr platform::TColor kPureRed = 0x000000FF;
constexpr platform::TColor kPureBlue = 0x00FF0000;
// Pixel heights of the mark and of its bar. DrawHighMarkAt centres both in the cell, whatever the
// row height.
constexpr int kHighMarkHeight = 8;
constexpr int kHighMarkBarHeight = 2;

// A layout entry: the three members as whole numbers and a width a column can take.
bool ReadColumnInfo(const TJsonObject& value, TVSTColumnInfo& info) {
  if (!value.is_object()) return false;
  // The type is checked before the value is read, because get would throw on a text and would
  // silently cut a fraction such as 80.5.
  for (const char* member : {"ColIdx", "Width", "ColPos"}) {
    const auto it = value.find(member);
    if (it == value.end() || !it->is_number_integer()) return false;
  }
  const int64_t width = value["Width"].get<int64_t>();
  const int64_t colIdx = value["ColIdx"].get<int64_t>();
  const int64_t colPos = value["ColPos"].get<int64_t>();
  if (width < 0 || width > kMaxLayoutWidth) return false;
  // The range is tested while the numbers are still 64 bits wide. Narrowed first, a ColIdx of
  // 4294967296 would turn into 0 and the entry would change the wrong column.
  if (colIdx < INT_MIN || colIdx > INT_MAX || colPos < INT_MIN || colPos > INT_MAX) return false;
  // The result is written after the last check, so a rejected entry leaves info as the caller had
  // it.
  info =
      TVSTColumnInfo{static_cast<int>(colIdx), static_cast<int>(width), static_cast<int>(colPos)};
  return true;
}

}  // namespace

// ----- Life and binding -----

TVSTBase::TVSTBase(TVirtualStringTree* vst)
    : FDefaultColumns(std::make_unique<TVirtualTreeColumns>()),
      FRefreshSeenChanges(platform::DataChangeCount()) {
  // Binding comes first because the lines below read the header through FVST, which is still null
  // here when no tree was given. The change count taken above means that data changes from before
  // this list existed do not make it due for a repaint.
  SetVST(vst);
  if (FVST == nullptr) return;
  FLastSortColumnIndex = FVST->Header().SortColumn();
  FLastSortDirection = FVST->Header().SortDirection();
  FInitalWidth = FVST->width();
}

// The order matters: the timer goes first so that no tick can meet a half-destroyed list, then the
// tree is cleared while its events are still bound, and then the events are cut. Virtual calls
// made from here reach this class's own versions, so a derived class whose handlers are needed for
// clearing must clear the tree in its own destructor.
TVSTBase::~TVSTBase() {
  FAutoRefreshTimer.reset();
  if (FVST == nullptr) return;
  platform::RunGuarded("TVSTBase.Destroy", [this] { FVST->Clear(); });
  SetVST(nullptr);
}

void TVSTBase::SetVST(TVirtualStringTree* value) {
  TAVU_DCHECK_GUI_THREAD();
  // With null the work falls on the tree held so far, whose events are cleared. Null with no tree
  // held does nothing.
  TVirtualStringTree* tree = value != nullptr ? value : FVST;
  if (tree == nullptr) return;
  if (value == nullptr) {
    tree->ClearEvents();
    FVST = nullptr;
    return;
  }
  // The old tree's events hold a bare pointer to this object, so they are removed before another
  // tree takes its place. Setting the same tree again simply assigns the events anew.
  if (FVST != nullptr && FVST != value) FVST->ClearEvents();
  FVST = value;
  // The tree's look at the time of binding is kept as the default. ChangeFont relies on
  // FDefaultFontSize being positive as the sign that a usable font was read here.
  const platform::qt::TFont& font = value->Font();
  FDefaultFontName = font.Name;
  FDefaultFontSize = font.Size();
  FDefaultNodeHeight = value->DefaultNodeHeight();
  FDefaultColumns->Assign(value->Header().Columns());
  // The lists draw their own row separators.
  platform::qt::TVTPaintOptions paint = value->PaintOptions();
  paint.Exclude(TVTPaintOption::toShowHorzGridLines).Exclude(TVTPaintOption::toShowVertGridLines);
  paint.Include(TVTPaintOption::toThemeAware);
  value->SetPaintOptions(paint);
  value->SetDefaultText("");

// The arguments are forwarded as they come, so a handler that takes a reference, such as the key
// in VSTKeyPress, can change the tree's own value. The lambda captures this without owning it, so
// the events must be cleared before this object goes away.
#define TAVU_BIND(event, handler)                         \
  value->Events().event = [this](auto&&... args) {        \
    this->handler(std::forward<decltype(args)>(args)...); \
  }
  TAVU_BIND(OnGetNodeDataSize, VSTGetNodeDataSize);
  TAVU_BIND(OnInitNode, VSTInitNode);
  TAVU_BIND(OnFreeNode, VSTFreeNode);
  TAVU_BIND(OnGetText, VSTGetText);
  TAVU_BIND(OnDrawText, VSTDrawText);
  TAVU_BIND(OnHeaderClick, VSTHeaderClick);
  TAVU_BIND(OnCompareNodes, VSTCompareNodes);
  TAVU_BIND(OnGetHint, VSTGetHint);
  TAVU_BIND(OnPaintText, VSTPaintText);
  TAVU_BIND(OnHeaderDblClick, VSTHeaderDblClick);
  TAVU_BIND(OnBeforeCellPaint, VSTBeforeCellPaint);
  TAVU_BIND(OnBeforeItemPaint, VSTBeforeItemPaint);
  TAVU_BIND(OnAfterItemPaint, VSTAfterItemPaint);
  TAVU_BIND(OnAfterCellPaint, VSTAfterCellPaint);
  TAVU_BIND(OnClick, VSTClick);
  TAVU_BIND(OnDblClick, VSTDblClick);
  TAVU_BIND(OnNodeClick, VSTNodeClick);
  TAVU_BIND(OnKeyPress, VSTKeyPress);
  TAVU_BIND(OnHeaderDraw, VSTHeaderDraw);
  TAVU_BIND(OnAdvancedHeaderDraw, VSTAdvancedHeaderDraw);
  TAVU_BIND(OnHeaderDrawQueryElements, VSTHeaderDrawQueryElements);
  TAVU_BIND(OnGetPopupMenu, VSTGetPopupMenu);
  TAVU_BIND(OnChecked, VSTChecked);
  TAVU_BIND(OnChecking, VSTChecking);
  TAVU_BIND(OnDragDrop, VSTDragDrop);
  TAVU_BIND(OnDragAllowed, VSTDragAllowed);
  TAVU_BIND(OnDragOver, VSTDragOver);
  TAVU_BIND(OnHeaderDragged, VSTHeaderDragged);
  TAVU_BIND(OnHeaderDraggedOut, VSTHeaderDraggedOut);
  TAVU_BIND(OnFocusChanging, VSTFocusChanging);
  TAVU_BIND(OnFocusChanged, VSTFocusChanged);
  TAVU_BIND(OnGetCursor, VSTGetCursor);
  TAVU_BIND(OnMouseDown, VSTMouseDown);
  TAVU_BIND(OnGetImageIndex, VSTGetImageIndex);
  TAVU_BIND(OnHotChange, VSTHotChange);
  TAVU_BIND(OnNodeDblClick, VSTNodeDblClick);
  value->Events().OnStructureChange = [this](TBaseVirtualTree* sender, PVirtualNode node,
                                             platform::qt::TChangeReason reason) {
    // Rows that came or went are sorted in by the next periodic sort.
    FSortOwed = true;
    // The timer may be resting, and a change in the tree's rows need not raise the data change
    // count that would wake it. The flag is set first so that the next pass finds the sort owed.
    WakeRefresh();
    VSTStructureChange(sender, node, reason);
  };
  TAVU_BIND(OnGetCellText, VSTGetCellText);
  TAVU_BIND(OnEditCancelled, VSTEditCancelled);
  TAVU_BIND(OnEdited, VSTEdited);
  TAVU_BIND(OnEditing, VSTEditing);
  TAVU_BIND(OnNewText, VSTNewText);
  TAVU_BIND(OnKeyDown, VSTKeyDown);
  TAVU_BIND(OnKeyUp, VSTKeyUp);
  TAVU_BIND(OnChange, VSTChange);
  TAVU_BIND(OnKeyAction, VSTKeyAction);
  TAVU_BIND(OnColumnResize, VSTColumnResize);
  TAVU_BIND(OnResize, VSTResize);
  TAVU_BIND(OnShortenString, VSTShortenString);
#undef TAVU_BIND
}

// ----- Properties -----

void TVSTBase::SetRefreshType(TVSTRefreshType value) {
  TAVU_DCHECK_GUI_THREAD();
  FRefreshType = value;
  RefreshTreeview();
}

void TVSTBase::SetAutoSortEnabled(bool value) {
  TAVU_DCHECK_GUI_THREAD();
  FAutoSortEnabled = value;
  // Switching on sorts at once instead of waiting for the next pass. Switching off leaves the rows
  // in their present order.
  if (value) SortVST(false);
}

platform::Timer& TVSTBase::AutoRefreshTimer() {
  TAVU_DCHECK_GUI_THREAD();
  // The timer is made on first use and starts switched off, so asking for it does not start any
  // refreshing.
  if (!FAutoRefreshTimer) {
    FAutoRefreshTimer = std::make_unique<platform::Timer>();
    FAutoRefreshTimer->SetEnabled(false);
    FAutoRefreshTimer->SetInterval(kDefaultAutoRefreshIntervalMs);
    FAutoRefreshTimer->SetOnTimer([this] { AutoRefreshTimerTimer(); });
  }
  return *FAutoRefreshTimer;
}

void TVSTBase::SetAutoRefreshEnabled(bool value) {
  TAVU_DCHECK_GUI_THREAD();
  if (value == FAutoRefreshEnabled) return;
  // This flag holds the wish, while the timer's own enabled state changes with activity:
  // RestRefresh stops the timer without touching the flag, and WakeRefresh consults the flag
  // before starting it again.
  FAutoRefreshEnabled = value;
  platform::Timer& timer = AutoRefreshTimer();
  timer.SetInterval(FAutoRefreshInterval);
  timer.SetEnabled(value);
}

void TVSTBase::SetAutoRefreshInterval(int value) {
  TAVU_DCHECK_GUI_THREAD();
  FAutoRefreshInterval = value;
  // Without a timer the value is just stored; SetAutoRefreshEnabled applies it when it creates or
  // starts one.
  if (FAutoRefreshTimer) FAutoRefreshTimer->SetInterval(value);
}

void TVSTBase::SetAutoRefreshNodes(bool value) {
  TAVU_DCHECK_GUI_THREAD();
  FAutoRefreshNodes = value;
  // Registrations belong to the mode they were made in, so a switch drops them, and so does
  // setting the same mode again.
  FRefreshNodeDic.clear();
}

TVSTBase::PVirtualNode TVSTBase::FocusedNode() const {
  TAVU_DCHECK_GUI_THREAD();
  return FVST ? FVST->FocusedNode() : nullptr;
}

uint32_t TVSTBase::NodeCount() const { return FVST ? FVST->RootNodeCount() : 0; }

// ----- The tree -----

void TVSTBase::BeginUpdate() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST) FVST->BeginUpdate();
}

void TVSTBase::EndUpdate() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  // A count of 1 means this call closes the outermost update. With two nested BeginUpdate calls
  // the inner EndUpdate sees 2 and leaves the sort pending, and the outer one sees 1 and sorts.
  // DoSortVST is called directly because SortVST would find the update still open and postpone the
  // sort again. Sorting before the tree's own EndUpdate lets the new order appear with the rest of
  // the batch.
  if (FSortPending && FVST->UpdateCount() == 1) {
    FSortPending = false;
    DoSortVST();
  }
  FVST->EndUpdate();
}

void TVSTBase::Clear() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST) FVST->Clear();
}

void TVSTBase::RefreshTreeview() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  // The vrtRefresh mode paints through Repaint, while the other choice marks the tree as outdated
  // and leaves the painting to the next paint event.
  if (FRefreshType == TVSTRefreshType::vrtRefresh) {
    FVST->Repaint();
  } else {
    FVST->Invalidate();
  }
}

void TVSTBase::RefreshNode(PVirtualNode node) {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST != nullptr && node != nullptr) FVST->InvalidateNode(node);
}

bool TVSTBase::IsFiltered(PVirtualNode node) const {
  TAVU_DCHECK_GUI_THREAD();
  return FVST != nullptr && FVST->IsFiltered(node);
}

uint32_t TVSTBase::GetVisibleChildCount(PVirtualNode parent) const {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return 0;
  uint32_t count = 0;
  // Walks the siblings one level below parent, so deeper descendants are not counted. The cost
  // grows with the number of children, hidden ones included.
  for (PVirtualNode child = FVST->GetFirstChild(parent); child != nullptr;
       child = FVST->GetNextSibling(child)) {
    if (FVST->IsVisible(child) && !FVST->IsFiltered(child)) ++count;
  }
  return count;
}

TVSTBase::TColumnIndex TVSTBase::GetHitHeaderColumnIndex(TPoint screenPoint) const {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return platform::qt::NoColumn;
  // The point arrives in screen coordinates, while the columns are looked up relative to the
  // header's viewport, which differs from that of the rows.
  const QPoint p = FVST->header()->viewport()->mapFromGlobal(QPoint(screenPoint.X, screenPoint.Y));
  return FVST->Header().Columns().ColumnFromPosition(TPoint{p.x(), p.y()});
}

void TVSTBase::UpdateLastPopupHeaderColumnIndexByMousePos() {
  TAVU_DCHECK_GUI_THREAD();
  const QPoint cursor = QCursor::pos();
  // VSTHeaderClick writes the same field, so whichever of the two ran last decides the column that
  // a header menu works on.
  FLastPopupColumnIndex = GetHitHeaderColumnIndex(TPoint{cursor.x(), cursor.y()});
}

void TVSTBase::ChangeColumnVisible(TColumnIndex colIdx, bool visible) {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  TVirtualTreeColumn* column = FVST->Header().Columns().Items(colIdx);
  if (column == nullptr) return;
  platform::qt::TVTColumnOptions options = column->Options();
  column->SetOptions(options.Set(TVTColumnOption::coVisible, visible));
}

void TVSTBase::ClearColumnsChecked() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  TVirtualTreeColumns& columns = FVST->Header().Columns();
  for (TColumnIndex i = 0; i < columns.Count(); ++i)
    columns[i].SetCheckState(TCheckState::csUncheckedNormal);
}

void TVSTBase::ExpandAll() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST) FVST->FullExpand();
}

void TVSTBase::CollapseAll() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST) FVST->FullCollapse();
}

// ----- Check boxes -----

void TVSTBase::SetNodeChecked(PVirtualNode node, bool isChecked) {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr || node == nullptr) return;
  FVST->SetCheckState(node,
                      isChecked ? TCheckState::csCheckedNormal : TCheckState::csUncheckedNormal);
}

void TVSTBase::ClearNodeChecked(PVirtualNode node) { SetNodeChecked(node, false); }

bool TVSTBase::IsNodeChecked(PVirtualNode node) const {
  TAVU_DCHECK_GUI_THREAD();
  // A mixed or pressed state is not csCheckedNormal and therefore counts as unchecked here and in
  // IterateCheckedBase.
  return FVST != nullptr && node != nullptr &&
         FVST->CheckState(node) == TCheckState::csCheckedNormal;
}

int TVSTBase::CompareNodeCheckState(PVirtualNode node1, PVirtualNode node2) const {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return 0;
  const int a = static_cast<int>(FVST->CheckState(node1));
  const int b = static_cast<int>(FVST->CheckState(node2));
  // Yields -1, 0 or 1 by the numeric order of the check states. States numbered 2 and 0 give 1 - 0
  // = 1, so the first node sorts after the second.
  return (a > b) - (a < b);
}

void TVSTBase::CheckAllNodes(bool isAllChecked) {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  BeginUpdate();
  // Raised during the loop so that code reacting to a check can tell a bulk change from a single
  // one. Exceptions are caught before the reset below, so a failure part way cannot leave the flag
  // up or the update open.
  FIsCheckingAll = true;
  try {
    for (PVirtualNode node = FVST->GetFirst(); node != nullptr; node = FVST->GetNext(node))
      SetNodeChecked(node, isAllChecked);
  } catch (...) {
    LogException("TVSTBase.CheckAllNodes", platform::DescribeException(std::current_exception()));
  }
  FIsCheckingAll = false;
  EndUpdate();
}

void TVSTBase::DoCheckAllNodes(bool checked) {
  if (FVST == nullptr) return;
  // The same walk as CheckAllNodes but without raising FIsCheckingAll, so code that tests the flag
  // sees ordinary single changes.
  BeginUpdate();
  try {
    for (PVirtualNode node = FVST->GetFirst(); node != nullptr; node = FVST->GetNext(node))
      SetNodeChecked(node, checked);
  } catch (...) {
    LogException("TVSTBase.DoCheckAllNodes", platform::DescribeException(std::current_exception()));
  }
  EndUpdate();
}

// ----- Iteration -----

void TVSTBase::IterateBase(bool isDescending, bool beginEndUpdate, const TVSTBaseIterate& iter) {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr || !iter) return;
  if (beginEndUpdate) BeginUpdate();
  try {
    // The neighbour is fetched before the callback runs, so the callback may delete its own node
    // but must leave the following one in place. An exception from the callback is logged and ends
    // the walk, and the update is still closed below.
    PVirtualNode node = isDescending ? FVST->GetLast() : FVST->GetFirst();
    while (node != nullptr) {
      // The callback may delete the node.
      const PVirtualNode next = isDescending ? FVST->GetPrevious(node) : FVST->GetNext(node);
      bool stop = false;
      iter(FVST, node, stop);
      if (stop) break;
      node = next;
    }
  } catch (...) {
    LogException("TVSTBase.IterateBase", platform::DescribeException(std::current_exception()));
  }
  if (beginEndUpdate) EndUpdate();
}

void TVSTBase::IterateCheckedBase(bool beginEndUpdate, const TVSTBaseIterate& iter) {
  TAVU_DCHECK_GUI_THREAD();
  // The stop flag is passed on by reference, so setting it in iter ends the whole walk and not
  // just the visit to one node.
  IterateBase(false, beginEndUpdate, [&](TBaseVirtualTree* sender, PVirtualNode node, bool& stop) {
    if (sender->CheckState(node) == TCheckState::csCheckedNormal) iter(sender, node, stop);
  });
}

// ----- Keys -----

void TVSTBase::ProcessKeyboardDown(TBaseVirtualTree*, uint16_t& key, TShiftState) {
  TAVU_DCHECK_GUI_THREAD();
  // Passes the four navigation keys on to the tree, so that a key pressed in another control can
  // move through the list. The key is left unchanged, and the caller decides whether it counts as
  // used up.
  switch (key) {
    case platform::qt::VK_PRIOR: MovePageUp(); break;
    case platform::qt::VK_NEXT: MovePageDown(); break;
    case platform::qt::VK_UP: MoveUp(); break;
    case platform::qt::VK_DOWN: MoveDown(); break;
    default: break;
  }
}

void TVSTBase::ProcessKeyboardUp(TBaseVirtualTree*, uint16_t&, TShiftState) {}

void TVSTBase::MovePageUp() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST) FVST->PostKeyStroke(platform::qt::VK_PRIOR);
}

void TVSTBase::MovePageDown() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST) FVST->PostKeyStroke(platform::qt::VK_NEXT);
}

void TVSTBase::MoveUp() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST) FVST->PostKeyStroke(platform::qt::VK_UP);
}

void TVSTBase::MoveDown() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST) FVST->PostKeyStroke(platform::qt::VK_DOWN);
}

void TVSTBase::DoVSTKeyPress(TBaseVirtualTree* sender, char16_t& key) {
  if (FOnKeyVSTKeyPress) FOnKeyVSTKeyPress(sender, key);
}

void TVSTBase::VSTKeyAction(TBaseVirtualTree* sender, uint16_t& charCode, TShiftState& shift,
                            bool& doDefault) {
  if (FOnVSTKeyAction) FOnVSTKeyAction(sender, charCode, shift, doDefault);
}

// ----- Handlers with a base behaviour -----

void TVSTBase::VSTHeaderClick(TVTHeader*, const TVTHeaderHitInfo& hitInfo) {
  FLastPopupColumnIndex = hitInfo.Column;
}

void TVSTBase::VSTMouseDown(TBaseVirtualTree*, TMouseButton button, TShiftState, int, int) {
  FLastMouseButton = button;
  FIsLeftMouseDowned = button == TMouseButton::mbLeft;
}

void TVSTBase::VSTHotChange(TBaseVirtualTree* sender, PVirtualNode, PVirtualNode) {
  if (sender == nullptr) return;
  // The event names just the old and new node, so the column is worked out from the present cursor
  // position, mapped into the viewport of the rows.
  const QPoint p = sender->viewport()->mapFromGlobal(QCursor::pos());
  FLastHotColumnIndex = sender->GetHitTestInfoAt(p.x(), p.y()).HitColumn;
}

void TVSTBase::DoVSTHeaderChanged() {
  // LoadColumns raises FDisableEvents while it moves and resizes columns, so restoring a layout is
  // not reported as a change of the header.
  if (FOnHeaderChanged && !FDisableEvents) FOnHeaderChanged(FVST);
}

void TVSTBase::LogException(std::string_view where, std::string_view what) {
  MyDebug().DebugOutput("%s|Exception=%s", {where, what}, false, true, "Exception");
}

// ----- Timed repaint and re-sort -----

void TVSTBase::AddToRefreshNodeList(PVirtualNode node) {
  TAVU_DCHECK_GUI_THREAD();
  if (!FAutoRefreshNodes || node == nullptr) return;
  // Adding a node again restarts its time. The key is a bare pointer that the timer pass hands to
  // RepaintNode, so an entry must not outlive its node; ClearRefreshNodes drops the whole list.
  FRefreshNodeDic[node] = platform::Now();
  WakeRefresh();
}

void TVSTBase::MarkChanged() {
  // For changes that the global data change count does not show. The flag stays up until
  // TakeRefreshDue consumes it, so several marks before one pass cost a single repaint.
  FRefreshMarked = true;
  WakeRefresh();
}

void TVSTBase::ClearRefreshNodes() { FRefreshNodeDic.clear(); }

TVSTBase::TDateTime TVSTBase::ChangeStamp() {
  MarkChanged();
  return platform::Now();
}

TVSTBase::TDateTime TVSTBase::EffectStamp(int durationMs) {
  // Returns the start time for the caller to keep and makes the timer pass go on painting until
  // the effect has run out. The end is moved later but not earlier: after an effect of 3000 ms,
  // one of 500 ms started 1000 ms later would end at 1500, so 3000 stays.
  const TDateTime now = ChangeStamp();
  const TDateTime until = platform::IncMilliSecond(now, durationMs);
  if (until > FRefreshUntil) FRefreshUntil = until;
  return now;
}

// Answers without consuming anything, so it can be asked at will. TakeRefreshDue makes the same
// test but uses up the mark.
bool TVSTBase::IsRefreshDue() const {
  // An effect that ended is painted once more, without it.
  return FRefreshMarked || platform::DataChangeCount() != FRefreshSeenChanges ||
         FRefreshUntil != 0;
}

// Tells the timer pass whether to paint and updates the state, so one pass must call it just once;
// a second call could miss the change that the first one took.
bool TVSTBase::TakeRefreshDue() {
  const TDateTime now = platform::Now();
  const uint64_t changes = platform::DataChangeCount();
  if (FRefreshMarked || changes != FRefreshSeenChanges) {
    FRefreshMarked = false;
    FRefreshSeenChanges = changes;
    // A change keeps the passes going for at least the length of the price highlight, so that a
    // highlight started by it is painted until it has faded.
    const int effectMs = std::max(kMinChangeEffectMs, PriceHighlightIntervalMs());
    const TDateTime until = platform::IncMilliSecond(now, effectMs);
    if (until > FRefreshUntil) FRefreshUntil = until;
    return true;
  }
  if (FRefreshUntil == 0) return false;
  // The first pass at or after the end clears the time and still reports true, which gives the
  // last paint without the effect. With an end at 5000, passes at 4900 and 5010 paint, and the one
  // after that does not.
  if (now >= FRefreshUntil) FRefreshUntil = 0;
  return true;
}

void TVSTBase::AutoRefreshTimerTimer() {
  if (FVST == nullptr) return;
  const bool due = TakeRefreshDue();
  // Remembers the change beyond this pass, because the sort below may have to wait until its own,
  // separate interval has passed.
  if (due) FSortOwed = true;
  // An order that nothing changed since the last sort stays as it is.
  if (FAutoSortEnabled && FSortOwed &&
      ElapsedMs(FLastAutoSortTime) >= FAutoRefreshSortInterval) {
    FLastAutoSortTime = platform::Now();
    FSortOwed = false;
    SortVST(false);
  }
  if (!FAutoRefreshNodes) {
    // Rows added, removed, moved or filtered paint by themselves; this pass is for data that
    // changed inside rows and for timed effects.
    if (due) FVST->Repaint();
  } else {
    BeginUpdate();
    // The loop walks a copy because it erases from the map, and painting may run handlers that
    // register nodes.
    const auto snapshot = FRefreshNodeDic;
    for (const auto& [node, registered] : snapshot) {
      FVST->RepaintNode(node);
      // A node is painted once more in the pass in which its time runs out and is dropped
      // afterwards.
      if (ElapsedMs(registered) >= kRefreshNodeLifeMs) FRefreshNodeDic.erase(node);
    }
    EndUpdate();
  }
  // A pass that had something to do keeps the timer running, so the timer rests at the earliest
  // after one idle pass.
  if (due || !FRefreshNodeDic.empty()) return;
  RestRefresh();
  // A sort still owed wakes the timer when it is due.
  if (!FAutoSortEnabled || !FSortOwed) return;
  if (platform::MessageLoop* loop = platform::MessageLoop::Current()) {
    // The time left until the sort is allowed: with an interval of 1000 ms and a last sort 400 ms
    // ago, the wake-up comes after 600 ms. A negative rest becomes 0. The call may arrive after
    // this list is gone, so it goes through FWeak.
    const int sortDueMs = FAutoRefreshSortInterval - ElapsedMs(FLastAutoSortTime);
    loop->PostDelayed(FWeak.Bind([this] { WakeRefresh(); }),
                      std::chrono::milliseconds(std::max(sortDueMs, 0)));
  }
}

void TVSTBase::WakeRefresh() {
  // Does nothing unless automatic refresh is switched on and the timer exists, so callers need not
  // check either.
  if (FAutoRefreshEnabled && FAutoRefreshTimer) FAutoRefreshTimer->SetEnabled(true);
}

void TVSTBase::RestRefresh() {
  // Called from the timer's own tick, so the timer is known to exist.
  FAutoRefreshTimer->SetEnabled(false);
  // The timer can also be woken by MarkChanged or a sort while an earlier wait is still open. The
  // flag then keeps a second wait from being registered at the next rest.
  if (std::exchange(FWaitingForChange, true)) return;  // one wait at a time
  // The wait starts from the count this list last took in, not from the present one, so that a
  // change made since that check is not overlooked. The flag is lowered before waking so that the
  // next rest can wait again.
  platform::WakeOnDataChange(FRefreshSeenChanges, FWeak.Bind([this] {
    FWaitingForChange = false;
    WakeRefresh();
  }));
}

void TVSTBase::SortVST(bool) {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  // Inside an open update the request is just noted, so that many requests in one batch end in a
  // single sort by EndUpdate.
  if (FVST->UpdateCount() > 0) {
    FSortPending = true;
    return;
  }
  DoSortVST();
}

void TVSTBase::DoSortVST() {
  // Exceptions stop here because EndUpdate calls this before it closes the tree's update; one that
  // escaped would leave the tree locked.
  try {
    FVST->SortTree(FVST->Header().SortColumn(), FVST->Header().SortDirection(), true);
  } catch (...) {
    MyDebug().DebugOutput("%s", {platform::DescribeException(std::current_exception())}, true);
  }
}

// ----- Fonts and layout -----

void TVSTBase::ChangeFont(const std::string& fontName, int fontSize) {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr || FDefaultFontSize <= 0) return;
  platform::qt::TFont font = FVST->Font();
  const int currentSize = font.Size();
  if (currentSize <= 0) return;
  // The ratio refers to the current size, not to the default one, so repeated calls build on each
  // other. From 9 to 12 points it is 1.333, and a row height of 20 becomes 26 and a column width
  // of 100 becomes 133, fractions being cut off.
  const double ratio = static_cast<double>(fontSize) / currentSize;
  BeginUpdate();
  font.Name = fontName;
  font.SetSize(fontSize);
  FVST->SetFont(font);
  const auto height =
      static_cast<uint32_t>(std::max(0, platform::Trunc(FVST->DefaultNodeHeight() * ratio)));
  FVST->SetDefaultNodeHeight(height);
  // Existing rows carry their own height, so the new default alone would apply just to rows
  // created later.
  for (PVirtualNode node = FVST->GetFirst(); node != nullptr; node = FVST->GetNext(node))
    FVST->SetNodeHeight(node, height);
  TVirtualTreeColumns& columns = FVST->Header().Columns();
  for (TColumnIndex i = 0; i < columns.Count(); ++i)
    columns[i].SetWidth(platform::Trunc(columns[i].Width() * ratio));
  EndUpdate();
  FVST->Invalidate();
}

void TVSTBase::SaveColumns(TJsonObject& jo) {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  // An object passed in keeps its other keys, and anything else is replaced by an empty object.
  // The entries are stored under the column index written as text, such as "0".
  if (!jo.is_object()) jo = TJsonObject::object();
  const TVirtualTreeColumns& columns = FVST->Header().Columns();
  for (TColumnIndex i = 0; i < columns.Count(); ++i)
    jo[std::to_string(i)] = TVSTColumnInfo{i, columns[i].Width(), columns[i].Position()};
}

bool TVSTBase::LoadColumns(const TJsonObject& jo, bool ignoreColWidth) {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return false;
  BeginUpdate();
  // Keeps DoVSTHeaderChanged quiet during the moves below. The flag is lowered after the catch, so
  // a failure cannot leave it up.
  FDisableEvents = true;
  bool ok = jo.is_object();
  try {
    std::vector<TVSTColumnInfo> entries;
    if (ok) {
      // Columns are identified by the ColIdx inside the entry, not by its key. An entry that
      // ReadColumnInfo rejects is skipped and does not make the result false; that takes something
      // other than an object, or an exception.
      for (const auto& item : jo.items()) {
        TVSTColumnInfo info;
        if (ReadColumnInfo(item.value(), info)) entries.push_back(info);
      }
    }
    // The last position first, so that each move leaves the places already set alone.
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const TVSTColumnInfo& a, const TVSTColumnInfo& b) { return a.ColPos > b.ColPos; });
    TVirtualTreeColumns& columns = FVST->Header().Columns();
    for (const TVSTColumnInfo& info : entries) {
      TVirtualTreeColumn* column = columns.Items(info.ColIdx);
      // A layout may name a column that the tree does not have, for instance after columns were
      // removed; the remaining entries are still applied.
      if (column == nullptr) continue;
      column->SetPosition(info.ColPos);
      // A column that cannot be resized keeps the width it has, whatever was stored.
      if (column->Options().Contains(TVTColumnOption::coResizable) && !ignoreColWidth)
        column->SetWidth(info.Width);
    }
  } catch (...) {
    ok = false;
    LogException("TVSTBase.LoadColumns", platform::DescribeException(std::current_exception()));
  }
  FDisableEvents = false;
  EndUpdate();
  return ok;
}

bool TVSTBase::LoadColumns(std::string_view jsonText, bool ignoreColWidth) {
  TAVU_DCHECK_GUI_THREAD();
  // The last argument turns exceptions off, so bad text comes back as a discarded value, which is
  // tested next.
  const TJsonObject jo = TJsonObject::parse(jsonText.begin(), jsonText.end(), nullptr, false);
  if (jo.is_discarded()) return false;
  return LoadColumns(jo, ignoreColWidth);
}

// ----- Formatting -----

std::string TVSTBase::GetCommaValueText(double value, int decimalNumber, bool hideZero,
                                        std::string_view postfixText, bool dispPlusSign,
                                        bool dispPlusSignSimbol) {
  if (value == 0 && hideZero) return {};
  std::string pattern = "%n";
  // Builds the pattern in two steps: 2 decimals turn "%%.%dn" into "%.2n", which then formats the
  // value. A count of -1 keeps the plain "%n" with its default decimals, and other counts are held
  // within 0 and kMaxDecimals.
  if (decimalNumber != -1)
    pattern = platform::Format("%%.%dn", std::clamp(decimalNumber, 0, kMaxDecimals));
  // Exactly 100 with a percent sign is shown as "100%", whatever number of decimals was asked for.
  if (postfixText == "%" && value == 100) pattern = "%.0n";
  std::string prefix;
  double shown = value;
  // The arrow stands in for the sign, so the number is shown without its own: -3.5 with one
  // decimal gives "▼3.5". Arrows win over the plus sign, and zero gets neither.
  if (dispPlusSignSimbol) {
    if (value > 0) prefix = "▲";
    if (value < 0) prefix = "▼";
    shown = std::fabs(value);
  } else if (value > 0 && dispPlusSign) {
    prefix = "+";
  }
  return prefix + platform::Format(pattern, shown) + std::string(postfixText);
}

std::string TVSTBase::GetCommaValueText(double value, int decimalNumber, int decimalNumber2,
                                        bool hideZero, std::string_view postfixText,
                                        bool dispPlusSign) {
  // Gives small values their own number of decimals. With 2 and 4 the limit is 0.01, so 0.004 is
  // shown with four decimals and 1.5 with two.
  const int decimals = value < std::pow(10.0, -decimalNumber) ? decimalNumber2 : decimalNumber;
  return GetCommaValueText(value, decimals, hideZero, postfixText, dispPlusSign, false);
}

std::string TVSTBase::GetCommaValueText(double value, bool hideZero, std::string_view postfixText,
                                        bool dispPlusSign) {
  // Whole numbers are shown without decimals, and others with the default of the plain pattern.
  const int decimals = value == std::trunc(value) ? 0 : -1;
  return GetCommaValueText(value, decimals, hideZero, postfixText, dispPlusSign, false);
}

// ----- Colours -----

TVSTBase::TColor TVSTBase::Blend(TColor color1, TColor color2, uint8_t a) {
  // The strength a is a percentage and must stay within 0 to 100. It is stretched to the byte
  // scale of BlendColor: 12 becomes 30.6 and is rounded to 31, and 100 becomes 255.
  return platform::BlendColor(color1, color2, platform::Round(a * 2.55));
}

void TVSTBase::MyPaintText(TCanvas* targetCanvas, bool isUp, bool isDown) {
  if (targetCanvas == nullptr) return;
  // When both flags are set, up wins. With neither set the font keeps its colour, which is how a
  // value of zero passes through the overloads below.
  if (isUp) {
    targetCanvas->Font.Color = kRiseColor;
  } else if (isDown) {
    targetCanvas->Font.Color = kFallColor;
  }
}

void TVSTBase::MyPaintText(TCanvas* targetCanvas, double value) {
  if (value > 0) MyPaintText(targetCanvas, true, false);
  if (value < 0) MyPaintText(targetCanvas, false, true);
}

void TVSTBase::MyPaintText(TCanvas* targetCanvas, int value) {
  if (value > 0) MyPaintText(targetCanvas, true, false);
  if (value < 0) MyPaintText(targetCanvas, false, true);
}

void TVSTBase::MyPaintText(TCanvas* targetCanvas, int value, int stdValue) {
  MyPaintText(targetCanvas, value - stdValue);
}

void TVSTBase::MyPaintText(TCanvas* targetCanvas, TColor color) {
  if (targetCanvas != nullptr) targetCanvas->Font.Color = color;
}

void TVSTBase::MyPaintText(TCanvas* targetCanvas, double value, TColor upColor, TColor downColor) {
  if (value > 0) MyPaintText(targetCanvas, upColor);
  if (value < 0) MyPaintText(targetCanvas, downColor);
}

void TVSTBase::MyPaintTextAlpha(TCanvas* targetCanvas, double value, uint8_t alpha) {
  MyPaintTextAlpha(targetCanvas, value > 0, value < 0, alpha);
}

void TVSTBase::MyPaintTextAlpha(TCanvas* targetCanvas, bool isUp, bool isDown, uint8_t alpha) {
  if (targetCanvas == nullptr || (!isUp && !isDown)) return;
  TColor color = isUp ? kPureRed : kPureBlue;
  // A strength of 0 means the pure colour without blending, not an invisible text.
  if (alpha != 0) color = Blend(platform::clWhite, color, alpha);
  targetCanvas->Font.Color = color;
}

void TVSTBase::MyPaintBlendBG(TCanvas* targetCanvas, TColor bgColor, const TRect& rect, int alpha) {
  if (targetCanvas == nullptr) return;
  // Blends with the brush colour already on the canvas and leaves the result there, so a second
  // call builds on the first. MyPaintBG blends with white instead and does not depend on earlier
  // drawing.
  targetCanvas->Brush.Color =
      Blend(bgColor, targetCanvas->Brush.Color, static_cast<uint8_t>(alpha));
  targetCanvas->FillRect(rect);
}

void TVSTBase::MyPaintBG(TCanvas* targetCanvas, TColor bgColor, const TRect& rect, int alpha,
                         bool isRouned, TColor penColor, int penWidth) {
  if (targetCanvas == nullptr) return;
  const TColor color = Blend(bgColor, platform::clWhite, static_cast<uint8_t>(alpha));
  // With clNone the outline takes the fill colour and so does not show. The pen matters for the
  // rounded shape, since FillRect draws no outline.
  targetCanvas->Pen.Color = penColor == platform::clNone ? color : penColor;
  targetCanvas->Pen.Width = penWidth;
  targetCanvas->Brush.Color = color;
  if (isRouned) {
    targetCanvas->RoundRect(rect.Left, rect.Top, rect.Right, rect.Bottom, 2, 2);
  } else {
    targetCanvas->FillRect(rect);
  }
}

void TVSTBase::MyPaintBG(TCanvas* targetCanvas, TColor bgColor, const TRect& rect) {
  if (targetCanvas == nullptr) return;
  targetCanvas->Brush.Color = bgColor;
  targetCanvas->FillRect(rect);
}

void TVSTBase::PaintCellBG(TCanvas* targetCanvas, const TRect& rect, uint8_t alpha, TColor color) {
  // The fill stays 2 pixels inside the cell on each side, so a cell of 60 by 20 gets a patch of 56
  // by 16.
  MyPaintBG(targetCanvas, color, InflatedRect(rect, -2, -2), alpha, false, platform::clNone, 1);
}

void TVSTBase::MyPaintFontColor(TCanvas* targetCanvas, TColor color) {
  if (targetCanvas != nullptr) targetCanvas->Font.Color = color;
}

void TVSTBase::MyPaintFontColor(TCanvas* targetCanvas, TColor fontColor, int fontSize) {
  if (targetCanvas == nullptr) return;
  targetCanvas->Font.Color = fontColor;
  targetCanvas->Font.SetSize(fontSize);
}

void TVSTBase::MyPaintFontBold(TCanvas* targetCanvas) {
  if (targetCanvas != nullptr) targetCanvas->Font.Style.Include(TFontStyle::fsBold);
}

// ----- Cell drawings -----

void TVSTBase::DrawCellGraph(TCanvas* targetCanvas, const TRect& cellRect, double value, double max,
                             TColor color) {
  // Written as a negated comparison so that a NaN maximum is turned away too, along with zero and
  // negative ones, before the division.
  if (targetCanvas == nullptr || !(max > 0)) return;
  if (value != 0) targetCanvas->Brush.Color = Blend(color, targetCanvas->Brush.Color, 12);
  // The length follows the size of the value without its sign. In a cell 100 wide, -30 of 60 gives
  // 50, and the bar runs from 2 to 48 after the 2 pixel margins.
  const int width = platform::Round(cellRect.Width() * std::fabs(value) / max);
  targetCanvas->FillRect(
      TRect{cellRect.Left + 2, cellRect.Top + 2, cellRect.Left + width - 2, cellRect.Bottom - 2});
}

void TVSTBase::DrawCellGraph(TCanvas* targetCanvas, const TRect& cellRect, double value, double max,
                             TColor color, bool isLeftToRight, int marginWidth, int marginHeight,
                             int alphaLevel) {
  DrawCellGraph(targetCanvas, cellRect, value, max, color, isLeftToRight, marginWidth, marginWidth,
                marginHeight, alphaLevel);
}

void TVSTBase::DrawCellGraph(TCanvas* targetCanvas, const TRect& cellRect, double value, double max,
                             TColor color, bool isLeftToRight, int marginWidthBegin,
                             int marginWidthEnd, int marginHeight, int alphaLevel) {
  if (targetCanvas == nullptr || !(max > 0)) return;
  // A level of -1 selects the plain colour; others are percentages on white, independent of the
  // brush colour set before.
  targetCanvas->Brush.Color =
      alphaLevel != -1 ? Blend(color, platform::clWhite, static_cast<uint8_t>(alphaLevel)) : color;
  // In a cell from 0 to 200, 25 of 50 gives a width of 100. With margins of 2 the bar covers 2 to
  // 98 from the left, or 102 to 198 when it grows from the right, where the begin margin lies at
  // the right edge.
  const int width = platform::Round(value / max * cellRect.Width());
  if (isLeftToRight) {
    targetCanvas->FillRect(TRect{cellRect.Left + marginWidthBegin, cellRect.Top + marginHeight,
                                 cellRect.Left + width - marginWidthEnd,
                                 cellRect.Bottom - marginHeight});
  } else {
    targetCanvas->FillRect(TRect{cellRect.Right + marginWidthEnd - width,
                                 cellRect.Top + marginHeight, cellRect.Right - marginWidthBegin,
                                 cellRect.Bottom - marginHeight});
  }
}

void TVSTBase::DrawCellLine(TCanvas* targetCanvas, TPoint beginPt, TPoint endPt, TColor color,
                            TPenStyle penStyle, int penWidth) {
  if (targetCanvas == nullptr) return;
  targetCanvas->MoveTo(beginPt.X, beginPt.Y);
  targetCanvas->Pen.Color = color;
  targetCanvas->Pen.Style = penStyle;
  targetCanvas->Pen.Width = penWidth;
  targetCanvas->Brush.Color = color;
  targetCanvas->LineTo(endPt.X, endPt.Y);
}

namespace {

// The mark at share g of the cell and the bar from share m to it.
void DrawHighMarkAt(platform::qt::TCanvas* canvas, const platform::TRect& cell, double g, double m,
                    platform::TColor brushColor, int width, bool isLeftToRight, int alpha) {
  if (canvas == nullptr || !(g > 0)) return;
  const platform::TColor color =
      TVSTBase::Blend(brushColor, platform::clWhite, static_cast<uint8_t>(std::min(alpha, 100)));
  canvas->Pen.Color = color;
  canvas->Brush.Color = color;
  // Right to left mirrors the share. In a cell 200 wide starting at 0, g = 0.5 and a width of 4
  // put the mark at 98 to 102, and m = 0.25 starts the bar at 48. At a cell height of 20 the mark
  // keeps 6 pixels free above and below and the bar 9.
  const int x = platform::Trunc((isLeftToRight ? g : 1 - g) * cell.Width());
  const int markOffset = (cell.Height() - kHighMarkHeight) / 2;
  const int markRight = x + cell.Left + width - 2;
  canvas->Rectangle(x + cell.Left - 2, cell.Top + markOffset, markRight, cell.Bottom - markOffset);
  const int barOffset = (cell.Height() - kHighMarkBarHeight) / 2;
  const int barLeft = platform::Trunc(cell.Width() * (isLeftToRight ? m : 1 - m)) + cell.Left - 2;
  canvas->Rectangle(barLeft, cell.Top + barOffset, markRight, cell.Bottom - barOffset);
}

}  // namespace

void TVSTBase::DrawCellHighMark(TCanvas* targetCanvas, const TRect& cellRect, double value,
                                double highValue, double ulValue, TColor, TColor brushColor,
                                int width, bool isLeftToRight, int alpha) {
  // A limit of 0 would put the mark at infinity.
  if (!(highValue > 0) || !(ulValue > 0)) return;
  // Both values become shares of ulValue: a highValue of 24 and a value of 15 against 30 put the
  // mark at 0.8 and the start of the bar at 0.5.
  DrawHighMarkAt(targetCanvas, cellRect, highValue / ulValue, value / ulValue, brushColor, width,
                 isLeftToRight, alpha);
}

void TVSTBase::DrawCellHighMark(TCanvas* targetCanvas, const TRect& cellRect, int value,
                                int highValue, int maxPercnt, double changeRate, TColor,
                                TColor brushColor, int width, bool isLeftToRight, int alpha) {
  // Treats highValue as lying 30 percent above a base and recovers that base. For highValue 1310,
  // value 1158 and maxPercnt 30 the base is 1007, the gain about 0.15, and the mark stands at
  // about half the cell.
  const int base = platform::Trunc(highValue / 1.3);
  // A positive highValue can still give a base of 0, since 1 / 1.3 is cut to 0, so the base is
  // tested on its own before dividing by it.
  if (highValue <= 0 || base <= 0 || maxPercnt <= 0) return;
  const double g = (static_cast<double>(value) - base) / base / (maxPercnt / 100.0);
  DrawHighMarkAt(targetCanvas, cellRect, g, changeRate / 30, brushColor, width, isLeftToRight,
                 alpha);
}

void TVSTBase::DrawCandle(TCanvas* targetCanvas, const TRect& rect, const TStockItem* stockItem) {
  if (targetCanvas == nullptr || stockItem == nullptr) return;
  try {
    // Held in a local for the whole drawing, so that the limits and the candle come from one state
    // and the candle reference stays valid.
    const Data::Types::TStockData stockData = stockItem->StockData();
    const Data::Types::TCandle& candle = stockData.Candle();
    if (!candle.IsValid()) return;
    const int span = stockData.UP - stockData.DP;
    // Maps the range from DP to UP onto the cell width. With 700, 1300 and a width of 120 the
    // scale is 0.2, so a price of 1000 lies 60 pixels in. Without a positive range the scale is 0
    // and prices fall on the left edge.
    const double scale = span > 0 ? static_cast<double>(rect.Width()) / span : 0;
    auto x = [&](int price) { return rect.Left + platform::Trunc(scale * (price - stockData.DP)); };
    const TColor color = candle.O < candle.C   ? kRiseColor
                         : candle.C < candle.O ? kFallColor
                                               : platform::clBlack;
    const int center = rect.Left + rect.Width() / 2;
    targetCanvas->Pen.Color = platform::clBtnFace;
    targetCanvas->Pen.Style = TPenStyle::psSolid;
    targetCanvas->Pen.Width = 1;
    // The centre line is drawn first so that the candle covers it.
    targetCanvas->MoveTo(center, rect.Top);
    targetCanvas->LineTo(center, rect.Bottom);
    const int middle = rect.Top + rect.Height() / 2;
    targetCanvas->Brush.Color = color;
    targetCanvas->FillRect(TRect{x(candle.L), middle - 1, x(candle.H), middle + 1});
    // The body must run from the lower to the higher price to give a rectangle with left before
    // right, so open and close swap places for a falling candle.
    const bool up = candle.IsUp();
    targetCanvas->FillRect(TRect{x(up ? candle.O : candle.C), rect.Top + 2,
                                 x(up ? candle.C : candle.O), rect.Bottom - 2});
  } catch (...) {
    // A candle that cannot be drawn is left out.
  }
}

void TVSTBase::DrawW52Range(TCanvas* targetCanvas, const TRect& rect, TColor fillColor,
                            TColor frameColor, const Data::Types::TStockData& stockData,
                            int w52High, int w52Low) {
  if (targetCanvas == nullptr) return;
  targetCanvas->Pen.Color = frameColor;
  targetCanvas->Pen.Style = TPenStyle::psSolid;
  targetCanvas->Pen.Width = 1;
  targetCanvas->Brush.Color = frameColor;
  const TRect inner{rect.Left + 6, rect.Top + 2, rect.Right - 6, rect.Bottom - 2};
  const int half = rect.Height() / 2;
  // The thin track is drawn before the checks below, so a stock without a usable range still shows
  // an empty one.
  targetCanvas->Rectangle(rect.Left + 6, rect.Top + half - 1, rect.Right - 6,
                          rect.Bottom - half + 1);
  if (w52High <= 0) return;
  const Data::Types::TCandle& candle = stockData.Candle();
  // The candle may already lie above w52High; taking the largest value as the right end keeps its
  // high and close within the track.
  const int top = std::max({candle.H, candle.C, w52High});
  const int span = top - w52Low;
  if (span <= 0) return;
  // For a w52Low of 500, a top of 1000 and an inner width of 100 the scale is 0.2. A candle from
  // 600 to 700 then fills 20 to 40, counted from the inner left edge.
  const double scale = static_cast<double>(inner.Width()) / span;
  targetCanvas->Pen.Color = fillColor;
  targetCanvas->Brush.Color = fillColor;
  const int boxLeft = inner.Left + platform::Ceil((candle.L - w52Low) * scale);
  const int boxTop = inner.Top + inner.Height() / 2 - 3;
  targetCanvas->Rectangle(boxLeft, boxTop, boxLeft + platform::Ceil((candle.H - candle.L) * scale),
                          boxTop + 6);
  targetCanvas->Pen.Color = platform::clSilver;
  targetCanvas->Brush.Color = platform::clSilver;
  // The close is marked by a small triangle with its tip upwards, drawn last so that it lies over
  // the box.
  const int xc = inner.Left + platform::Ceil((candle.C - w52Low) * scale) - 1;
  const int yb = inner.Bottom - 2;
  const TPoint marker[] = {{xc - 4, yb}, {xc, yb - 4}, {xc + 4, yb}};
  targetCanvas->Polygon(marker);
}

// ----- Timing -----

int TVSTBase::CalcRemainPercent(int elapsed, int total, uint8_t scale) {
  // Without a duration nothing fades, so the full strength is returned. Otherwise 750 of 3000 at
  // scale 100 leaves 75. A scale above 100 delays the fading because the result is capped: at 200
  // it stays at 100 for the first half.
  if (total <= 0) return 100;
  const int v = platform::Trunc((static_cast<double>(total) - elapsed) / total * scale);
  // An age beyond the total is no strength left, not a wrapped one.
  return std::clamp(v, 0, 100);
}

TVSTBase::TColor TVSTBase::GetFadeFontColor(int elapsed, int total, TColor strongColor,
                                            TColor normalColor) {
  const int remain = CalcRemainPercent(elapsed, total, 100);
  // Switches in one step instead of blending: at 500 of 1000 the remainder is 50 and the strong
  // colour stays, at 700 it is 30 and the normal one is used.
  return remain >= 41 && remain <= 100 ? strongColor : normalColor;
}

double TVSTBase::CalcChangePercent(int base, int value) {
  // A missing price on either side counts as no change, which also keeps the division from meeting
  // a zero base.
  if (base <= 0 || value <= 0) return 0;
  return (static_cast<double>(value) - base) / base * 100;
}

int TVSTBase::ElapsedMs(TDateTime time) {
  const int64_t ms = platform::MilliSecondsBetween(platform::Now(), time);
  // An int of milliseconds holds about 24.8 days. Older times, such as a stamp of 0, are held at
  // INT_MAX, so they compare as long past and do not wrap into negative ages.
  return static_cast<int>(std::min<int64_t>(ms, INT_MAX));
}

bool TVSTBase::IsTimeWithin(TDateTime time, uint32_t maxIntervalMs, uint32_t intervalMs) {
  // A TDateTime counts days, so a value up to 1 is a stamp that was not set and not a real moment.
  if (time <= 1) return false;
  try {
    const int64_t ms = platform::MilliSecondsBetween(platform::Now(), time);
    if (ms == 0) return false;
    // The window opens after intervalMs and lasts maxIntervalMs: 1000 and 500 accept ages from 500
    // to 1500 ms. The sum is made in 64 bits so that two large unsigned values cannot wrap.
    return static_cast<int64_t>(intervalMs) <= ms &&
           ms <= static_cast<int64_t>(maxIntervalMs) + static_cast<int64_t>(intervalMs);
  } catch (...) {
    return false;
  }
}

bool TVSTBase::IsTimeWithinOneSecond(TDateTime time) { return IsTimeWithin(time, 1000, 0); }

TVSTBase::TRect TVSTBase::InflatedRect(const TRect& rect, int dx, int dy) {
  // InflateRect changes the rectangle it is given, so a copy is used. Negative amounts shrink it.
  TRect result = rect;
  platform::InflateRect(result, dx, dy);
  return result;
}
