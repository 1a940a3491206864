/*
 * Shows one watch list, chosen by its data id, as rows of a tree, in the user's own order unless a
 * header sort is chosen. Messages drive it: a load message rebuilds the rows, an item change adds,
 * updates or removes one, and a move message re-sorts. A dictionary from item key to node ties the
 * items to their rows, so it has to change in step with the tree. Each row pairs a watch item with
 * its stock; the stock is null for a blank row or an unknown code, and texts and painting check
 * for that first. Drag and drop sends a request to the server and leaves the rows alone until the
 * answer comes back as a message.
 */
#include "app/views/watch_stock_vst.h"

#include <QString>

#include "app/client/client_core.h"
#include "app/client/jo_client_core.h"
#include "app/foundation/app_messages.h"
#include "app/foundation/data/data_types.h"
#include "app/foundation/my_log.h"
#include "app/foundation/sys_utils.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"
#include "platform/text.h"
#include "platform/timer.h"

namespace {

using Shared::Data::Items::TWatchStockItems;
using Shared::Data::Items::TWatchStockNodeType;

constexpr char16_t kWatchEnterKey = 13;
constexpr char16_t kWatchSpaceKey = 32;
constexpr char16_t kWatchEscKey = 27;
// This column lies outside 0-25 but belongs to the family too, so the comparison and text code
// test for it separately.
constexpr int kLastFamilyColumn = 30;
constexpr int kFamilyStockColumns = 25;  // 0-25 share the family's texts

}  // namespace

TWatchStockVST::TWatchStockVST(TVirtualStringTree* vst, int dataId)
    : TVSTBase(vst), FDataId(dataId) {
  // The intervals are set before the periodic refresh is switched on, so it starts at this list's
  // pace and not at the base's defaults.
  SetAutoRefreshSortInterval(kAutoRefreshSortIntervalMs);
  SetAutoRefreshInterval(kAutoRefreshIntervalMs);
  SetAutoRefreshEnabled(true);
  SetAutoSortEnabled(true);
  // Works as a one-shot delay: the callback switches the timer off before it filters, so a burst
  // of row changes ends in one pass over the tree and not one per row.
  FFilterTimer = std::make_unique<platform::Timer>();
  FFilterTimer->SetEnabled(false);
  FFilterTimer->SetInterval(kFilterDelayMs);
  FFilterTimer->SetOnTimer([this] {
    FFilterTimer->SetEnabled(false);
    Filter();
  });
  for (TColumnIndex column = kFirstDebugColumn; column <= kLastDebugColumn; ++column)
    ChangeColumnVisible(column, false);
  // With NoColumn as the sort column, VSTCompareNodes takes its negative-column branch and orders
  // the rows by the items' Idx.
  if (FVST != nullptr) {
    // The user's order, whatever the window designed.
    FVST->Header().SetSortColumn(platform::qt::NoColumn);
    FVST->Header().SetSortDirection(TSortDirection::sdAscending);
  }
  // Comes last because the handlers use the filter timer and the tree, which must be set up before
  // a message can arrive.
  Subscribe();
}

// The order matters. The click callbacks go first, so that a focus change while the tree empties
// calls nobody; then the timer and the subscriptions, whose lambdas hold this object's pointer.
TWatchStockVST::~TWatchStockVST() {
  FOnClick = nullptr;
  FOnDblClick = nullptr;
  FFilterTimer.reset();
  FSubscriptions.Clear();
  // The rows must be freed here and not in the base destructor: VSTFreeNode is still this class's
  // override and FDic still exists. After this body the base's empty handler would run, and the
  // references held in the rows would not be released.
  platform::RunGuarded("TWatchStockVST.Destroy", [this] { Clear(); });
  FDic.clear();
}

// Looked up anew on each call and not kept. The result may be null, so callers check it before
// use.
TWatchStockItems* TWatchStockVST::Items() const {
  return Shared::Data::Items::WatchStockItemsCore().Items(FDataId);
}

// The messages are not addressed to one list, so handlers for list data compare the data id first.
// The lambdas capture this, which is why the destructor clears the subscriptions before it touches
// the rows.
void TWatchStockVST::Subscribe() {
  using namespace Shared::Data::Items;
  FSubscriptions.Add<TMsgDayMAItemsLoaded>([this](const TMsgDayMAItemsLoaded&) { Filter(); });
  FSubscriptions.Add<TMsgCustomItemsLoaded>([this](const TMsgCustomItemsLoaded& message) {
    if (message.Value() == FDataId) LoadData();
  });
  // The begin and end messages lock and unlock the tree, so they must come in pairs for a data id.
  // Between them, sorts wait for the outermost end.
  FSubscriptions.Add<TMsgCustomItemsBeginUpdate>(
      [this](const TMsgCustomItemsBeginUpdate& message) {
        if (message.Value() == FDataId) BeginUpdate();
      });
  FSubscriptions.Add<TMsgCustomItemsEndUpdate>([this](const TMsgCustomItemsEndUpdate& message) {
    if (message.Value() == FDataId) EndUpdate();
  });
  FSubscriptions.Add<TMsgCustomItemChange>([this](const TMsgCustomItemChange& message) {
    if (message.DataId != FDataId) return;
    if (message.ChangeType == TItemChangeType::icRemove) {
      // By the message's key: a short array would decode to the first row's key.
      Remove(message.ItemId);
      return;
    }
    // The item is fetched again by its key; if it or the whole list has gone by now, the change is
    // ignored.
    TWatchStockItems* items = Items();
    const TWatchStockItemPtr item = items != nullptr ? items->Item(message.ItemId) : nullptr;
    if (!item) return;
    // Must be asked before AddOrUpdate, which enters the key for a new row; afterwards the answer
    // would be yes in both cases.
    const bool existed = NodeOf(TWatchStockItems::Key(item->Data())) != nullptr;
    AddOrUpdate(item, false);
    Filter();
    if (existed && FVST != nullptr) FVST->InvalidateNode(NodeOf(TWatchStockItems::Key(item->Data())));
  });
  FSubscriptions.Add<TMsgWatchStockAfterMove>([this](const TMsgWatchStockAfterMove& message) {
    if (message.DataId != FDataId || FVST == nullptr) return;
    // Events are muted while the selection follows the moved row, otherwise VSTFocusChanged would
    // report it as the user's choice. The former value is put back, not false, so an outer mute
    // survives.
    const bool disabled = DisableEvents();
    SetDisableEvents(true);
    SortVST(true);
    if (const PVirtualNode node = NodeOfIdx(message.Idx)) {
      FVST->ClearSelection();
      FVST->SetSelected(node, true);
      FVST->SetFocusedNode(node);
    }
    SetDisableEvents(disabled);
  });
  FSubscriptions.Add<TMsgWatchStockAfterInsert>([this](const TMsgWatchStockAfterInsert& message) {
    if (message.DataId != FDataId || FVST == nullptr) return;
    const bool disabled = DisableEvents();
    SetDisableEvents(true);
    // The new row is only brought into view; selection and focus stay where the user left them.
    if (const PVirtualNode node = NodeOfIdx(message.Idx)) FVST->ScrollIntoView(node, false);
    SetDisableEvents(disabled);
  });
  // The master's removal: the rows keep their place and show the code as unknown.
  FSubscriptions.Add<TMsgStockItemChange>([this](const TMsgStockItemChange& message) {
    if (message.ChangeType != TItemChangeType::icRemove || !message.StockItem || FVST == nullptr)
      return;
    // The whole tree is walked because the dictionary is keyed by watch item, not by stock, and
    // more than one row may hold the same stock. Clearing the pointer makes FullRow refuse the row
    // from then on.
    for (PVirtualNode node = FVST->GetFirst(); node != nullptr; node = FVST->GetNext(node)) {
      TWatchStockRow* row = Row(node);
      if (row != nullptr && row->StockItem == message.StockItem) row->StockItem = nullptr;
    }
  });
}

// ----- Rows -----

TWatchStockRow* TWatchStockVST::Row(PVirtualNode node) const {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr || node == nullptr) return nullptr;
  // The row lives inside the node's own data area, so the pointer is good only while the node
  // exists. Do not keep it across a delete or a reload.
  return FVST->GetNodeData<TWatchStockRow>(node);
}

// The gate for code that reads the stock without a check of its own: null for a blank row, whose
// empty code finds no stock, and for a row whose stock was removed.
const TWatchStockRow* TWatchStockVST::FullRow(PVirtualNode node) const {
  const TWatchStockRow* row = Row(node);
  return row != nullptr && row->Item && row->StockItem ? row : nullptr;
}

TVSTBase::PVirtualNode TWatchStockVST::NodeOf(const std::string& key) const {
  TAVU_DCHECK_GUI_THREAD();
  const auto it = FDic.find(key);
  return it == FDic.end() ? nullptr : it->second;
}

TVSTBase::PVirtualNode TWatchStockVST::NodeOfIdx(int idx) const {
  TAVU_DCHECK_GUI_THREAD();
  // Key also accepts a bare index, so lookup by position uses the same dictionary as lookup by
  // item.
  return NodeOf(TWatchStockItems::Key(idx));
}

TStockListRow TWatchStockVST::ViewOf(PVirtualNode node, const TWatchStockRow& row) const {
  // The view borrows a raw stock pointer from the row, so it is built for one call and not stored.
  // Index is the node's place in the tree, not the item's Idx.
  TStockListRow view;
  view.StockItem = row.StockItem.get();
  view.Index = node->Index;
  return view;  // no fading highlight in the watch list
}

// Finds the row by the item's key and refills it, or creates it. The stock is looked up on both
// paths, so a changed code rebinds an existing row.
void TWatchStockVST::AddOrUpdate(const TWatchStockItemPtr& item, bool updateHighlightTimeStamp) {
  TAVU_DCHECK_GUI_THREAD();
  if (!item || FVST == nullptr) return;
  const TWatchStockData& data = item->Data();
  const std::string key = TWatchStockItems::Key(data);
  const TStockItemPtr stock =
      data.StockCode.empty() ? nullptr : StockItems().Find(data.StockCode);
  TWatchStockRow* row = nullptr;
  if (const PVirtualNode node = NodeOf(key)) {
    row = Row(node);
    if (row == nullptr) return;
    row->Item = item;
    row->StockItem = stock;
    FilterDelayed();
  } else {
    const PVirtualNode created = FVST->AddChild(nullptr);
    row = Row(created);
    // A node without row data cannot be shown or tracked, so it is taken out again before it
    // reaches the dictionary.
    if (row == nullptr) {
      FVST->DeleteNode(created);
      return;
    }
    row->Item = item;
    row->StockItem = stock;
    // Entered before the sort and the stamps, so that a lookup by key already finds the row.
    FDic[key] = created;
    FilterDelayed();
    // Inside LoadData's update this only leaves a request, so loading 200 items costs one sort at
    // the end and not 200. An updated row is not re-sorted here.
    SortVST(false);
  }
  // ChangeStamp also marks the list as changed; without it the periodic repaint could rest and
  // leave the new data undrawn.
  row->TimeStamp = ChangeStamp();
  // With a highlight, EffectStamp keeps the repaint going for 60000 ms so that its age can be
  // drawn. Zero means no highlight.
  row->HighlightTimeStamp = updateHighlightTimeStamp ? EffectStamp(kHighlightEffectMs) : 0;
}

void TWatchStockVST::Remove(const std::string& key) {
  TAVU_DCHECK_GUI_THREAD();
  const PVirtualNode node = NodeOf(key);
  if (node == nullptr) return;
  // The entry goes before the node, so no lookup can return a node that is being deleted.
  // VSTFreeNode then finds nothing left to erase.
  FDic.erase(key);
  FVST->DeleteNode(node);
}

void TWatchStockVST::Remove(const TWatchStockData& data) { Remove(TWatchStockItems::Key(data)); }

void TWatchStockVST::Remove(const TWatchStockItemPtr& item) {
  TAVU_DCHECK_GUI_THREAD();
  if (item) Remove(item->Data());
}

// Rebuilds the list from nothing inside one update, so the tree is not painted half filled. A
// standard exception is logged, and EndUpdate still runs after it; otherwise the tree would stay
// locked.
void TWatchStockVST::LoadData() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  BeginUpdate();
  try {
    // Emptied before the tree, so no key points to a freed node in between.
    FDic.clear();
    FVST->Clear();
    if (TWatchStockItems* items = Items()) {
      items->Iterate([this](const TWatchStockItemPtr& item, bool&) { AddOrUpdate(item, false); });
    }
    // AddOrUpdate has already started the delayed filter, but filtering here as well keeps rows
    // that should be hidden from showing until that timer fires.
    Filter();
    SortVST(true);
    RefreshTreeview();
  } catch (const std::exception& e) {
    LogException("TWatchStockVST.LoadData", e.what());
  }
  EndUpdate();
}

// ----- Filter -----

void TWatchStockVST::FilterDelayed() {
  TAVU_DCHECK_GUI_THREAD();
  if (FFilterTimer) FFilterTimer->SetEnabled(true);
}

void TWatchStockVST::Filter(const std::string& filterText) {
  TAVU_DCHECK_GUI_THREAD();
  // Stored in upper case because Filter compares it with an upper-cased stock name.
  FFilterText = platform::UpperCase(filterText);
  Filter();
}

void TWatchStockVST::SetFilterText(const std::string& value) {
  TAVU_DCHECK_GUI_THREAD();
  if (value != FFilterText) Filter(value);
}

// Sets the hidden flag of each node again from the current text and recounts both totals, so it
// can be run at any time. The one update around the loop groups the flag changes into a single
// refresh.
void TWatchStockVST::Filter() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  BeginUpdate();
  int filtered = 0;
  int shown = 0;
  for (PVirtualNode node = FVST->GetFirst(); node != nullptr; node = FVST->GetNext(node)) {
    bool hide = false;
    // Blank rows are never hidden, and no row while filtered rows are shown.
    if (!FFilterText.empty() && !FShowFilteredNodes) {
      if (const TWatchStockRow* row = FullRow(node)) {
        const std::string& code = row->Item->Data().StockCode;
        const std::string name =
            QString::fromStdString(row->StockItem->StockName()).toUpper().toStdString();
        // A row stays when either its code or its name contains the text. With "AB", the name
        // "xAbc" becomes "XABC" and matches at position 1, so the row is shown whatever its code
        // is.
        hide = code.find(FFilterText) == std::string::npos &&
               name.find(FFilterText) == std::string::npos;
      }
    }
    // The flag is written only where it differs, which spares the tree needless work when little
    // has changed.
    if (FVST->IsFiltered(node) != hide) FVST->SetIsFiltered(node, hide);
    // Adds to exactly one counter per row: 10 rows of which 3 are hidden give 3 filtered and 7
    // shown.
    ++(hide ? filtered : shown);
  }
  FFilteredCount = filtered;
  FNormalVisibleCount = shown;
  EndUpdate();
}

void TWatchStockVST::ToggleDebugHeaderVisible() {
  TAVU_DCHECK_GUI_THREAD();
  FDebugHeaderVisible = !FDebugHeaderVisible;
  for (TColumnIndex column = kFirstDebugColumn; column <= kLastDebugColumn; ++column)
    ChangeColumnVisible(column, FDebugHeaderVisible);
}

void TWatchStockVST::ToggleShowFilteredNodes() {
  TAVU_DCHECK_GUI_THREAD();
  // While this is on, Filter hides nothing and so counts 0 filtered rows. The extra column appears
  // together with it, and the Filter call below is what applies the new state to the rows.
  FShowFilteredNodes = !FShowFilteredNodes;
  ChangeColumnVisible(kExcludeFilterColumn, FShowFilteredNodes);
  Filter();
}

bool TWatchStockVST::GetPt(TPoint& pt) const {
  TAVU_DCHECK_GUI_THREAD();
  const PVirtualNode node = FocusedNode();
  if (node == nullptr || FVST == nullptr) return false;
  // NoColumn asks for the rectangle of the whole row, not of one cell. When nothing is focused the
  // method returns false and leaves pt untouched.
  const TRect rect = FVST->GetDisplayRect(node, platform::qt::NoColumn);
  pt = TPoint{rect.Left, rect.Top};
  return true;
}

void TWatchStockVST::DebugLogs(const std::string& tag) {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  int number = 0;
  for (PVirtualNode node = FVST->GetFirst(); node != nullptr;
       node = FVST->GetNext(node), ++number) {
    const TWatchStockRow* row = Row(node);
    // A skipped row still advances the number in the loop header, so the logged numbers match the
    // positions in the tree.
    if (row == nullptr || !row->Item) continue;
    const TWatchStockData& data = row->Item->Data();
    MyDebug().DebugOutput(
        "%.3d|Filtered=%d|%s|%s|%s",
        {number, FVST->IsFiltered(node) ? 1 : 0,
         row->StockItem ? row->StockItem->StockName() : std::string(), data.StockCode,
         data.ToJson(true)},
        false, true, tag);
  }
}

TWatchStockVST::TWatchStockItemPtr TWatchStockVST::FocusedItem() const {
  TAVU_DCHECK_GUI_THREAD();
  // Uses Row and not FullRow, so a focused blank row or one with an unknown code still gives its
  // item.
  const TWatchStockRow* row = Row(FocusedNode());
  return row != nullptr ? row->Item : nullptr;
}

// ----- Texts and comparison -----

void TWatchStockVST::VSTGetNodeDataSize(TBaseVirtualTree*, int& nodeDataSize) {
  // The tree reserves this many bytes per node, and Row reads them as a TWatchStockRow; the two
  // must name the same type.
  nodeDataSize = static_cast<int>(sizeof(TWatchStockRow));
}

void TWatchStockVST::VSTFreeNode(TBaseVirtualTree*, PVirtualNode node) {
  TWatchStockRow* row = Row(node);
  if (row == nullptr) return;
  if (row->Item) {
    const auto it = FDic.find(TWatchStockItems::Key(row->Item->Data()));
    // The entry is erased only if it still points to this node. The key may meanwhile belong to
    // another row, which would otherwise be lost to lookups. The reset that follows releases the
    // item and stock references before the node's memory goes.
    if (it != FDic.end() && it->second == node) FDic.erase(it);
  }
  *row = TWatchStockRow();
}

void TWatchStockVST::VSTCompareNodes(TBaseVirtualTree*, PVirtualNode node1, PVirtualNode node2,
                                     TColumnIndex column, int& result) {
  result = 0;
  const TWatchStockRow* row1 = Row(node1);
  const TWatchStockRow* row2 = Row(node2);
  if (row1 == nullptr || row2 == nullptr || !row1->Item || !row2->Item) return;
  // Stands before the stock check so that blank rows take part in the user's order. Idx 5 against
  // Idx 2 gives 3, which puts the first row after the second.
  if (column < 0) {
    result = row1->Item->Data().Idx - row2->Item->Data().Idx;
    return;
  }
  if (!row1->StockItem || !row2->StockItem) return;
  if (column <= kFamilyStockColumns || column == kLastFamilyColumn) {
    result = TStockListColumns::Compare(ViewOf(node1, *row1), ViewOf(node2, *row2), column);
  } else if (column == kSPLSColumn || column == kDebtColumn) {
    const auto value = [column](const TWatchStockRow& row) {
      const auto finance = row.StockItem->StockFinanceData();
      return column == kSPLSColumn ? finance.SPLS : finance.DEBT;
    };
    const double a = value(*row1);
    const double b = value(*row2);
    // Compared and not subtracted because the result is an int: 1.2 minus 1.5 would be cut to 0
    // and make the rows look equal.
    result = a < b ? -1 : (b < a ? 1 : 0);
  }
}

// Gives false when there is no average price or no current price, since no percentage can be
// formed. The item must be set; the stock may be null. Text and colour both take their figure from
// here, so the sign that picks the colour is that of the number shown.
bool TWatchStockVST::ProfitPercent(const TWatchStockRow& row, double& percent) const {
  const int close = row.StockItem ? row.StockItem->Candle().C : 0;
  const TWatchStockData& data = row.Item->Data();
  if (data.AvgPrice <= 0 || close <= 0) return false;
  percent = TruncToDigits(data.GetPercnt(close), 2);
  return true;
}

// Needs a row that passed FullRow, because several cases read the stock without a check.
std::string TWatchStockVST::WatchCellText(const TWatchStockRow& row, TColumnIndex column) const {
  const TWatchStockData& data = row.Item->Data();
  switch (column) {
    case kSPLSColumn:
      return GetCommaValueText(row.StockItem->StockFinanceData().SPLS, 2, false, "", false, false);
    case kDebtColumn:
      return GetCommaValueText(row.StockItem->StockFinanceData().DEBT, 2, false, "", false, false);
    case kAvgPriceColumn: return GetCommaValueText(data.AvgPrice, 0, true, "", false, false);
    case kProfitColumn: {
      double percent = 0;
      if (!ProfitPercent(row, percent)) return {};
      return GetCommaValueText(percent, 2, false, "%", true, false);
    }
    case kScoreColumn:
      return GetCommaValueText(row.StockItem->StockScoreData().TotalScore(), 0, false, "", false,
                               false);
    case kMemoColumn: return data.Memo;
    default: return {};
  }
}

void TWatchStockVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  const TWatchStockRow* row = FullRow(e.Node);
  if (row == nullptr) return;
  if (e.Column <= kFamilyStockColumns || e.Column == kLastFamilyColumn) {
    // Columns 6 and 30 get no text from the family; with nothing else filled in, they end up as
    // the single space set below.
    if (e.Column != 6 && e.Column != kLastFamilyColumn)
      TStockListColumns::CellText(ViewOf(e.Node, *row), e.Column, e.CellText, e.StaticText);
  } else {
    e.CellText = WatchCellText(*row, e.Column);
  }
  if (e.CellText.empty()) e.CellText = " ";
}

// ----- Painting -----

void TWatchStockVST::VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                  TColumnIndex column, TVSTTextType textType) {
  const TWatchStockRow* row = FullRow(node);
  if (row == nullptr || targetCanvas == nullptr) return;
  if (textType == TVSTTextType::ttStatic) {
    targetCanvas->Font.Color = TStockListColumns::kStaticTextColor;
    return;
  }
  // Only these family columns choose their font through the shared painter. The remaining columns
  // keep the canvas font, apart from the profit column below.
  if ((column >= 0 && column <= 5) || column == 7) {
    TStockListColumns::PaintText(targetCanvas, ViewOf(node, *row), column, textType,
                                 FColumnOptions);
    return;
  }
  double percent = 0;
  // The column is tested first, so the percentage is worked out only for the cell that needs it.
  if (column == kProfitColumn && ProfitPercent(*row, percent)) {
    MyPaintText(targetCanvas, percent);
    MyPaintFontBold(targetCanvas);
  }
}

void TWatchStockVST::VSTBeforeCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas,
                                        PVirtualNode node, TColumnIndex column,
                                        TVTCellPaintMode cellPaintMode, const TRect& cellRect,
                                        TRect&) {
  // The tree can also raise this event without a real paint, in which case nothing may be drawn.
  if (cellPaintMode != TVTCellPaintMode::cpmPaint || targetCanvas == nullptr) return;
  const TWatchStockRow* row = FullRow(node);
  if (row == nullptr) return;
  // Painted before the family's background, so that whatever the family draws lies on top of the
  // highlight and is not covered by it.
  if (row->Item->Data().IsHighlighted) MyPaintBG(targetCanvas, kHighlightedRowColor, cellRect);
  TStockListColumns::BeforeCellPaint(targetCanvas, ViewOf(node, *row), column, cellRect,
                                     FColumnOptions);
}

void TWatchStockVST::VSTAfterCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas,
                                       PVirtualNode node, TColumnIndex column,
                                       const TRect& cellRect) {
  const TWatchStockRow* row = FullRow(node);
  if (row == nullptr) return;
  TStockListColumns::AfterCellPaint(targetCanvas, ViewOf(node, *row), column, cellRect);
}

void TWatchStockVST::VSTAfterItemPaint(TBaseVirtualTree*, TCanvas* targetCanvas,
                                       PVirtualNode node, const TRect& itemRect) {
  // Row is used here because a blank row has no stock and FullRow would refuse it.
  const TWatchStockRow* row = Row(node);
  if (row == nullptr || !row->Item || targetCanvas == nullptr || FVST == nullptr) return;
  const TWatchStockData& data = row->Item->Data();
  if (data.NodeType != TWatchStockNodeType::ntBlank) return;
  int right = itemRect.Right;
  int lastRight = itemRect.Left;
  const auto& columns = FVST->Header().Columns();
  // Finds the right edge of the visible columns. The largest edge is taken over all of them
  // because the user can drag columns, so the last index need not be the rightmost.
  for (TColumnIndex column = 0; column < columns.Count(); ++column) {
    if (!columns[column].Options().Contains(platform::qt::TVTColumnOption::coVisible)) continue;
    const TRect cell = FVST->GetDisplayRect(node, column);
    lastRight = std::max(lastRight, cell.Right);
  }
  // The item rectangle may be wider than the columns: with 0 to 800 and columns ending at 600,
  // right becomes 600 and the box runs from 2 to 598. With no visible column the full width stays.
  if (lastRight > itemRect.Left) right = std::min(right, lastRight);
  const TRect box{itemRect.Left + 2, itemRect.Top + 1, right - 2, itemRect.Bottom - 2};
  if (data.IsHighlighted) MyPaintBG(targetCanvas, kHighlightedBlankColor, box);
  if (data.BlankText.empty()) return;
  targetCanvas->Font.Style.Include(platform::qt::TFontStyle::fsBold);
  // A clear brush lets the text sit on the highlight without a filled box behind it. It is set
  // back to solid after the text, for later drawing on the same canvas.
  targetCanvas->Brush.Style = platform::qt::TBrushStyle::bsClear;
  const platform::TSize size = targetCanvas->TextExtent(data.BlankText);
  // Centres the text: in a box from 2 to 598, a text 96 wide starts at 2 + (596 - 96) / 2 = 252.
  targetCanvas->TextOut(box.Left + (box.Width() - size.cx) / 2,
                        box.Top + (box.Height() - size.cy) / 2, data.BlankText);
  targetCanvas->Brush.Style = platform::qt::TBrushStyle::bsSolid;
}

// ----- Drag and drop: the member server moves the rows -----

void TWatchStockVST::VSTDragAllowed(TBaseVirtualTree*, PVirtualNode node, TColumnIndex,
                                    bool& allowed) {
  allowed = node != nullptr;
}

void TWatchStockVST::VSTDragOver(TBaseVirtualTree*, QObject*, TShiftState, TDragState,
                                 const TPoint&, TDropMode mode, uint32_t&, bool& accept) {
  // Just a first hint for the cursor; VSTDragDrop checks source, target and range again before it
  // sends anything.
  accept = mode != TDropMode::dmNowhere;
}

void TWatchStockVST::VSTDragDrop(TBaseVirtualTree* sender, QObject*, const QMimeData*,
                                 const std::vector<std::string>&, TShiftState, const TPoint&,
                                 uint32_t& effect, TDropMode mode) {
  // Reports no effect to the drag source, since no row is moved here. The new order shows when
  // TMsgWatchStockAfterMove arrives and re-sorts the list.
  effect = platform::qt::DROPEFFECT_NONE;
  if (sender == nullptr) return;
  // The dragged row is taken to be the focused one, so a drop moves a single row even if more are
  // selected.
  const PVirtualNode source = sender->FocusedNode();
  const PVirtualNode target = sender->DropTargetNode();
  if (source == nullptr || target == nullptr || source == target) return;
  const TWatchStockRow* sourceRow = Row(source);
  const TWatchStockRow* targetRow = Row(target);
  if (sourceRow == nullptr || targetRow == nullptr || !sourceRow->Item || !targetRow->Item) return;
  MyDebug().DebugOutput("========>Target|%d|%s|%s",
                        {static_cast<int>(mode),
                         targetRow->StockItem ? targetRow->StockItem->StockName() : std::string(),
                         targetRow->Item->Data().ToJson(true)},
                        false, true, "");
  if (sourceRow->Item == targetRow->Item) return;
  const int sourceIdx = sourceRow->Item->Data().Idx;
  const int targetIdx = targetRow->Item->Data().Idx;
  const TWatchStockItems* items = Items();
  // The target must be an existing position: with 10 items, 9 is accepted and 10 is not. Above, on
  // or below the target makes no difference, because the mode is not sent.
  if (targetIdx < 0 || mode == TDropMode::dmNowhere || items == nullptr ||
      targetIdx >= items->Count())
    return;
  JOClientCore().SendWatchStocksMove(ClientCore().UserId(), FDataId, sourceIdx, targetIdx);
}

// ----- Clicks and keys -----

bool TWatchStockVST::IsRightButtonDown() const {
  return FVST != nullptr &&
         FVST->TreeStates().Contains(platform::qt::TVirtualTreeState::tsRightButtonDown);
}

void TWatchStockVST::VSTClick(TBaseVirtualTree*) {
  // A right click is not passed on as a choice of row, nor is a click while events are muted.
  if (IsRightButtonDown() || DisableEvents() || !FOnClick) return;
  const TWatchStockRow* row = Row(FocusedNode());
  if (row == nullptr) return;
  // The last argument tells a real click (true) from a mere change of focus (false). The stock may
  // be null for a blank row.
  FOnClick(row->StockItem, row->Item, true);
}

void TWatchStockVST::VSTFocusChanged(TBaseVirtualTree*, PVirtualNode, TColumnIndex) {
  if (IsRightButtonDown() || DisableEvents() || !FOnClick) return;
  const TWatchStockRow* row = Row(FocusedNode());
  if (row == nullptr) {
    // Losing the focus is reported too, with null for both, so the receiver can drop what it
    // showed for the former row.
    FOnClick(nullptr, nullptr, false);
    return;
  }
  FOnClick(row->StockItem, row->Item, false);
}

void TWatchStockVST::VSTKeyPress(TBaseVirtualTree* sender, char16_t& key) {
  if (key == kWatchEnterKey || key == kWatchSpaceKey) {
    // A zero key marks the key as handled. Enter and Space then go through VSTClick, so they obey
    // the same guards as the mouse and act on the focused row.
    key = 0;
    VSTClick(sender);
    return;
  }
  if (key == kWatchEscKey && FVST != nullptr) {
    key = 0;
    // Escape drops the selection as well as the focus, leaving no current row.
    FVST->ClearSelection();
    FVST->SetFocusedNode(nullptr);
  }
}
