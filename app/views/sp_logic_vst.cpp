/*
 * Joins the entries of SPLogicItems with the stocks of the same code and shows the pairs as tree
 * rows. Messages drive AddOrUpdate, Remove and LoadData, which keep the nodes and FDic in step;
 * VSTFreeNode drops the map entry of a node freed by other means. Filter then hides rows and sets
 * the two counts, at once or through the one-shot FFilterTimer. For order, text and painting, the
 * tree events take a row from FullRow, wrap it with ViewOf and pass it to TStockListColumns.
 * Subscriptions and timer capture this, so the destructor ends them before it clears the tree.
 */
#include "app/views/sp_logic_vst.h"

#include <QString>

#include "app/client/client_messages.h"
#include "app/foundation/app_messages.h"
#include "app/foundation/data/logic_types.h"
#include "app/foundation/my_log.h"
#include "platform/exceptions.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"
#include "platform/text.h"
#include "platform/timer.h"

namespace {

using Data::Items::TSPLogicItems;
using platform::qt::TSortDirection;

constexpr char16_t kEnterKey = 13;
constexpr char16_t kSpaceKey = 32;

}  // namespace

TSPLogicVST::TSPLogicVST(TVirtualStringTree* vst) : TVSTBase(vst) {
  FDebugHeaderVisible = false;
  // Bits 2 and 3 are set, so the mask is 4 | 8 = 12.
  FColumnOptions.BoldFlowColumns = (1u << 2) | (1u << 3);
  // The other collection is asked anew on every call, so the marker follows its current content
  // and no copy has to be kept in step.
  FColumnOptions.CrossListMarker = [](const std::string& stockCode) {
    return Data::Items::VPLogicItems().Exists(stockCode);
  };
  Subscribe();
  SetAutoRefreshSortInterval(kAutoRefreshSortIntervalMs);
  SetAutoSortEnabled(true);
  SetAutoRefreshInterval(kAutoRefreshIntervalMs);
  SetAutoRefreshEnabled(true);
  FFilterTimer = std::make_unique<platform::Timer>();
  FFilterTimer->SetEnabled(false);
  FFilterTimer->SetInterval(kFilterDelayMs);
  FFilterTimer->SetOnTimer([this] {
    // Switching off first makes the timer fire once per request, and a FilterDelayed raised while
    // Filter runs can arm it again.
    FFilterTimer->SetEnabled(false);
    Filter();
  });
  ApplyDebugHeaderVisible();
}

// The flag comes first because clearing the tree can raise focus and node events, and those check
// it before they call FOnClick. Clear has to run here and not be left to the base class: once this
// destructor ends, virtual calls no longer reach this class's VSTFreeNode, which releases the
// shared pointers in the rows.
TSPLogicVST::~TSPLogicVST() {
  FIsDestroying = true;
  FFilterTimer.reset();
  FSubscriptions.Clear();
  platform::RunGuarded("TSPLogicVST.Destroy", [this] { Clear(); });
}

void TSPLogicVST::Subscribe() {
  FSubscriptions.Add<Data::Items::TMsgSPLogicItemsLoaded>(
      [this](const Data::Items::TMsgSPLogicItemsLoaded&) {
        LoadData(Data::Items::SPLogicItems());
      });
  FSubscriptions.Add<Data::Items::TMsgSPLogicItemChange>(
      [this](const Data::Items::TMsgSPLogicItemChange& message) {
        if (!message.Item) return;
        if (message.ChangeType == TItemChangeType::icRemove) {
          Remove(message.Item->Data().FStockCode);
          return;
        }
        // An item that arrives by message is highlighted if its row is new; an existing row keeps
        // the highlight stamp it has.
        AddOrUpdate(message.Item, true);
        // Filtering at once keeps a new row that does not match the search text from showing until
        // the delayed filter runs.
        Filter();
      });
  FSubscriptions.Add<Data::Items::TMsgSPLogicItemsBeginUpdate>(
      [this](const Data::Items::TMsgSPLogicItemsBeginUpdate&) { BeginUpdate(); });
  FSubscriptions.Add<Data::Items::TMsgSPLogicItemsEndUpdate>(
      [this](const Data::Items::TMsgSPLogicItemsEndUpdate&) { EndUpdate(); });
  // The stock master can drop a stock or replace its object while the row stays open. A removed
  // stock takes its row with it, since a row needs both halves; a replaced one is swapped in by
  // pointer comparison, so the row does not go on showing the old object.
  FSubscriptions.Add<TMsgStockItemChange>([this](const TMsgStockItemChange& message) {
    if (!message.StockItem) return;
    const PVirtualNode node = NodeOf(message.StockItem->StockCode());
    TSPLogicRow* row = Row(node);
    if (row == nullptr) return;
    if (message.ChangeType == TItemChangeType::icRemove) {
      // The map entry goes before the node, so FDic at no time points to a deleted node.
      FDic.erase(message.StockItem->StockCode());
      FVST->DeleteNode(node);
    } else if (row->StockItem != message.StockItem) {
      row->StockItem = message.StockItem;
    }
    FilterDelayed();
  });
  FSubscriptions.Add<TMsgDayMAItemsLoaded>([this](const TMsgDayMAItemsLoaded&) { Filter(); });
  FSubscriptions.Add<TMsgClearData>([this](const TMsgClearData&) {
    BeginUpdate();
    FDic.clear();
    Clear();
    EndUpdate();
  });
}

// ----- Rows -----

TSPLogicRow* TSPLogicVST::Row(PVirtualNode node) const {
  // The returned pointer leads into memory the tree keeps for the node; do not hold it beyond the
  // node's deletion.
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr || node == nullptr) return nullptr;
  return FVST->GetNodeData<TSPLogicRow>(node);
}

// Events that draw or compare go through here, because ViewOf dereferences both pointers without a
// check of its own.
const TSPLogicRow* TSPLogicVST::FullRow(PVirtualNode node) const {
  const TSPLogicRow* row = Row(node);
  return row != nullptr && row->Data && row->StockItem ? row : nullptr;
}

TVSTBase::PVirtualNode TSPLogicVST::NodeOf(const std::string& stockCode) const {
  TAVU_DCHECK_GUI_THREAD();
  // A find instead of the index operator, which would insert a null node for an unknown code and
  // make Exists answer true for it.
  const auto it = FDic.find(stockCode);
  return it == FDic.end() ? nullptr : it->second;
}

// The view borrows raw pointers from the row and owns nothing, so use it within the current event
// and do not store it. Data must not be null, which callers ensure through FullRow.
TStockListRow TSPLogicVST::ViewOf(PVirtualNode node, const TSPLogicRow& row) const {
  TStockListRow view;
  view.StockItem = row.StockItem.get();
  view.ItemSPData = &row.Data->Data().FSPData;
  view.LogicResult = &row.Data->Data().FLogicResult;
  view.HighlightTimeStamp = row.HighlightTimeStamp;
  view.Index = node->Index;
  return view;
}

bool TSPLogicVST::Exists(const std::string& stockCode) const { return FDic.count(stockCode) != 0; }

// An item whose code the stock master does not know is left out. An existing row gets the new
// pointers but keeps its place until the next sort, while a new row is entered in FDic and sorted
// in immediately.
void TSPLogicVST::AddOrUpdate(const TSPLogicItemPtr& item, bool updateHighlightTimeStamp) {
  TAVU_DCHECK_GUI_THREAD();
  if (FIsDestroying || !item || FVST == nullptr) return;
  const std::string key = item->Data().FStockCode;
  const TStockItemPtr stock = StockItems().Find(key);
  if (!stock) return;
  TSPLogicRow* row = nullptr;
  if (const PVirtualNode node = NodeOf(key)) {
    row = Row(node);
    if (row == nullptr) return;
    row->Data = item;
    row->StockItem = stock;
    FilterDelayed();
  } else {
    const PVirtualNode created = FVST->AddChild(nullptr);
    row = Row(created);
    if (row == nullptr) {
      FVST->DeleteNode(created);
      return;
    }
    row->Data = item;
    row->StockItem = stock;
    row->HighlightTimeStamp = updateHighlightTimeStamp ? EffectStamp(kHighlightEffectMs) : 0;
    FDic[key] = created;
    FilterDelayed();
    SortVST(false);
  }
  // A reload sets this stamp to 0 beforehand and deletes rows where it is still 0, so each
  // successful path has to end here.
  row->TimeStamp = ChangeStamp();
}

void TSPLogicVST::Remove(const std::string& stockCode) {
  TAVU_DCHECK_GUI_THREAD();
  if (FIsDestroying || FVST == nullptr) return;
  const PVirtualNode node = NodeOf(stockCode);
  if (node == nullptr) return;
  FDic.erase(stockCode);
  FVST->DeleteNode(node);
}

void TSPLogicVST::Remove(const TSPLogicItemPtr& item) {
  TAVU_DCHECK_GUI_THREAD();
  if (item) Remove(item->Data().FStockCode);
}

void TSPLogicVST::LoadData() { LoadData(Data::Items::SPLogicItems()); }

// Works in three steps: set all stamps to 0, let AddOrUpdate stamp the rows still in the
// collection, then delete those left at 0. With rows A and B and a collection of B and C, A keeps
// 0 and goes, B is updated in place and C is added. If the master no longer knows B's stock,
// AddOrUpdate returns early and B goes too.
void TSPLogicVST::LoadData(const TSPLogicItems& spLogics) {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  BeginUpdate();
  try {
    IterateBase(true, false, [this](TBaseVirtualTree*, PVirtualNode node, bool&) {
      if (TSPLogicRow* row = Row(node)) row->TimeStamp = 0;
    });
    spLogics.Iterate([this](const TSPLogicItemPtr& item, bool&) { AddOrUpdate(item, false); });
    IterateBase(true, false, [this](TBaseVirtualTree* sender, PVirtualNode node, bool&) {
      TSPLogicRow* row = Row(node);
      if (row == nullptr) return;
      row->HighlightTimeStamp = 0;
      if (row->TimeStamp == 0) sender->DeleteNode(node);
    });
    Filter();
    SortVST(false);
    RefreshTreeview();
  } catch (...) {
    // The exception ends here so that EndUpdate below still runs and matches the BeginUpdate
    // above.
    LogException("TSPLogicVST.LoadData", "reload failed");
  }
  EndUpdate();
}

// ----- Filter -----

void TSPLogicVST::FilterDelayed() {
  TAVU_DCHECK_GUI_THREAD();
  if (FFilterTimer) FFilterTimer->SetEnabled(true);
}

void TSPLogicVST::Filter(const std::string& filterText) {
  TAVU_DCHECK_GUI_THREAD();
  // The text is stored in upper case, so FilterText returns that form and not what was typed.
  FFilterText = platform::UpperCase(filterText);
  Filter();
}

void TSPLogicVST::SetFilterText(const std::string& value) {
  TAVU_DCHECK_GUI_THREAD();
  // The comparison is with the stored upper-case text: after a filter on "ab", passing "AB"
  // returns here without work.
  if (value == FFilterText) return;
  Filter(value);
}

// Visits hidden rows as well, since a row filtered earlier may match now. A row stays if its code
// or its upper-cased name contains the text; an empty text shows all rows, and a row lacking its
// item or stock is not hidden.
void TSPLogicVST::Filter() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  BeginUpdate();
  int filtered = 0;
  int shown = 0;
  for (PVirtualNode node = FVST->GetFirst(); node != nullptr; node = FVST->GetNext(node)) {
    bool hide = false;
    if (!FFilterText.empty()) {
      if (const TSPLogicRow* row = FullRow(node)) {
        const std::string& code = row->Data->Data().FStockCode;
        const std::string name =
            QString::fromStdString(row->StockItem->StockName()).toUpper().toStdString();
        hide = code.find(FFilterText) == std::string::npos &&
               name.find(FFilterText) == std::string::npos;
      }
    }
    // The flag is written only when it differs, which spares the tree needless changes on each
    // pass.
    if (FVST->IsFiltered(node) != hide) FVST->SetIsFiltered(node, hide);
    ++(hide ? filtered : shown);
  }
  // Both counts describe the rows as this pass found them; adding or removing a row does not
  // adjust them directly.
  FFilteredCount = filtered;
  FNormalVisibleCount = shown;
  EndUpdate();
}

// ----- Switches -----

void TSPLogicVST::ApplyDebugHeaderVisible() {
  for (TColumnIndex column = kFirstDebugColumn; column <= kLastDebugColumn; ++column)
    ChangeColumnVisible(column, FDebugHeaderVisible);
}

void TSPLogicVST::ToggleDebugHeaderVisible() {
  TAVU_DCHECK_GUI_THREAD();
  FDebugHeaderVisible = !FDebugHeaderVisible;
  ApplyDebugHeaderVisible();
}

void TSPLogicVST::ToggleShowFilteredNodes() {
  TAVU_DCHECK_GUI_THREAD();
  FShowFilteredNodes = !FShowFilteredNodes;
  ChangeColumnVisible(kExcludeFilterColumn, FShowFilteredNodes);
  Filter();
}

void TSPLogicVST::DebugLogs(const std::string& tag) {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  int number = 0;
  for (PVirtualNode node = FVST->GetFirst(); node != nullptr;
       node = FVST->GetNext(node), ++number) {
    // The counter advances in the loop header, so a skipped row still uses up its number and the
    // printed numbers match tree positions.
    const TSPLogicRow* row = Row(node);
    if (row == nullptr || !row->Data) continue;
    const std::string& code = row->Data->Data().FStockCode;
    MyDebug().DebugOutput("%.3d|Filtered=%d|%s|%s|%s",
                          {number, FVST->IsFiltered(node) ? 1 : 0, StockItems().StockName(code),
                           code, TSPLogicItems::ItemToJson(row->Data->Data())},
                          false, true, tag);
  }
}

// ----- Properties -----

TVSTBase::TColumnIndex TSPLogicVST::SortColumn() const {
  TAVU_DCHECK_GUI_THREAD();
  return FVST ? FVST->Header().SortColumn() : platform::qt::NoColumn;
}

void TSPLogicVST::SetSortColumn(TColumnIndex column) {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  // The sort direction stays as it was; only the column changes.
  FVST->Header().SetSortColumn(column);
  SortVST(false);
}

TSPLogicVST::TSPLogicItemPtr TSPLogicVST::FocusedItem() const {
  TAVU_DCHECK_GUI_THREAD();
  const TSPLogicRow* row = Row(FocusedNode());
  return row ? row->Data : nullptr;
}

// ----- Tree events -----

void TSPLogicVST::VSTGetNodeDataSize(TBaseVirtualTree*, int& nodeDataSize) {
  nodeDataSize = static_cast<int>(sizeof(TSPLogicRow));
}

// Runs for nodes freed by any route, such as Clear. The entry is erased only if it still points to
// this node, so a newer row under the same code keeps its own. Assigning an empty row releases the
// shared item and stock, which the tree's raw node memory would not do by itself.
void TSPLogicVST::VSTFreeNode(TBaseVirtualTree*, PVirtualNode node) {
  TSPLogicRow* row = Row(node);
  if (row == nullptr || !row->Data) return;
  const auto it = FDic.find(row->Data->Data().FStockCode);
  if (it != FDic.end() && it->second == node) FDic.erase(it);
  *row = TSPLogicRow();
}

void TSPLogicVST::VSTHeaderClick(TVTHeader* sender, const TVTHeaderHitInfo& hitInfo) {
  TVSTBase::VSTHeaderClick(sender, hitInfo);
  if (FVST == nullptr) return;
  TVTHeader& header = FVST->Header();
  // Ascending, descending, no sort.
  if (hitInfo.Column != header.SortColumn()) {
    // Three clicks on column 4 give ascending, descending and then no sort column; a fourth starts
    // again at ascending.
    header.SetSortColumn(hitInfo.Column);
    header.SetSortDirection(TSortDirection::sdAscending);
  } else if (header.SortDirection() == TSortDirection::sdAscending) {
    header.SetSortDirection(TSortDirection::sdDescending);
  } else {
    header.SetSortColumn(platform::qt::NoColumn);
    header.SetSortDirection(TSortDirection::sdAscending);
  }
  SortVST(false);
}

void TSPLogicVST::VSTCompareNodes(TBaseVirtualTree*, PVirtualNode node1, PVirtualNode node2,
                                  TColumnIndex column, int& result) {
  // Rows that cannot be compared count as equal, so an incomplete row does not disturb the sort.
  result = 0;
  const TSPLogicRow* row1 = FullRow(node1);
  const TSPLogicRow* row2 = FullRow(node2);
  if (row1 == nullptr || row2 == nullptr) return;
  result = TStockListColumns::Compare(ViewOf(node1, *row1), ViewOf(node2, *row2), column);
}

void TSPLogicVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  const TSPLogicRow* row = FullRow(e.Node);
  if (row == nullptr) return;
  TStockListColumns::CellText(ViewOf(e.Node, *row), e.Column, e.CellText, e.StaticText);
}

void TSPLogicVST::VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                               TColumnIndex column, TVSTTextType textType) {
  const TSPLogicRow* row = FullRow(node);
  if (row == nullptr) return;
  TStockListColumns::PaintText(targetCanvas, ViewOf(node, *row), column, textType, FColumnOptions);
}

void TSPLogicVST::VSTBeforeCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                     TColumnIndex column, TVTCellPaintMode cellPaintMode,
                                     const TRect& cellRect, TRect&) {
  // The tree also raises this event to ask for content margins, when nothing may be drawn.
  if (cellPaintMode != TVTCellPaintMode::cpmPaint) return;
  const TSPLogicRow* row = FullRow(node);
  if (row == nullptr) return;
  TStockListColumns::BeforeCellPaint(targetCanvas, ViewOf(node, *row), column, cellRect,
                                     FColumnOptions);
}

void TSPLogicVST::VSTAfterCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                    TColumnIndex column, const TRect& cellRect) {
  const TSPLogicRow* row = FullRow(node);
  if (row == nullptr) return;
  TStockListColumns::AfterCellPaint(targetCanvas, ViewOf(node, *row), column, cellRect);
}

// Passes on whatever row has the focus, not the node the event names, so the handler and
// FocusedItem agree.
void TSPLogicVST::ClickFocused(bool isManual) {
  if (!FOnClick) return;
  const TSPLogicRow* row = Row(FocusedNode());
  if (row == nullptr) return;
  FOnClick(row->StockItem, row->Data, isManual);
}

void TSPLogicVST::VSTClick(TBaseVirtualTree*) { ClickFocused(true); }

void TSPLogicVST::VSTNodeClick(TBaseVirtualTree*, const THitInfo&) {
  if (!FIsDestroying) ClickFocused(false);
}

void TSPLogicVST::VSTFocusChanged(TBaseVirtualTree*, PVirtualNode, TColumnIndex) {
  if (!FIsDestroying) ClickFocused(false);
}

void TSPLogicVST::VSTKeyPress(TBaseVirtualTree* sender, char16_t& key) {
  // The base class sees the key first; if it sets the key to 0, neither comparison below matches
  // and no click follows.
  TVSTBase::VSTKeyPress(sender, key);
  if (key != kEnterKey && key != kSpaceKey) return;
  // A key of 0 tells the tree that the press is used up.
  key = 0;
  VSTClick(sender);
}

void TSPLogicVST::VSTShortenString(TBaseVirtualTree*, TCanvas*, PVirtualNode, TColumnIndex,
                                   const std::string& s, int, std::string& result, bool& done) {
  // Cell texts are clipped, never shortened.
  result = s;
  done = true;
}
