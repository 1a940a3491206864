/*
 * Keeps a two-level tree of themes and their stocks in step with the theme core and draws it.
 * Messages set up in Subscribe drive it: a load runs LoadData, which feeds each theme item through
 * AddOrUpdate, then filters, sorts and applies the pending focus. Two id maps find the node for a
 * theme or theme item; VSTFreeNode drops their entries when nodes go, so the maps must outlive the
 * rows. The tree's callbacks read rows back through Row or StockRow for text, order and colour,
 * and user input ends in ClickFocused.
 */
#include "app/views/stock_theme_vst.h"

#include <cmath>
#include <vector>

#include "app/client/client_messages.h"
#include "app/foundation/app_messages.h"
#include "app/foundation/data/stock_item.h"
#include "app/views/caller_filled_vst.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"
#include "platform/text.h"

namespace Client::VST::StockTheme {

namespace {

using platform::qt::TSortDirection;

// Both ratio columns get their text and order from TCallerFilledColumns, not TStockListColumns.
// The value 31 also serves below as the exclusive upper bound of the stock-list columns, so moving
// it shifts that boundary too.
constexpr TVSTBase::TColumnIndex kReserveRatioColumn = 31;
constexpr TVSTBase::TColumnIndex kDebtRatioColumn = 32;

bool IsRatioColumn(TVSTBase::TColumnIndex column) {
  return column == kReserveRatioColumn || column == kDebtRatioColumn;
}

}  // namespace

// Loads nothing itself: the set is only looked up by its id in LoadData, so the tree stays empty
// until that is called or the loaded message arrives.
TStockThemeVST::TStockThemeVST(TVirtualStringTree* vst, const std::string& stockThemesId)
    : TVSTBase(vst), FStockThemesId(stockThemesId) {
  FColumnOptions.FifthRowSeparator = false;
  Subscribe();
  SetAutoRefreshSortInterval(kAutoRefreshSortIntervalMs);
  SetAutoRefreshInterval(kAutoRefreshIntervalMs);
  SetAutoRefreshEnabled(true);
  SetAutoSortEnabled(true);
  FShowPercent = true;
  // FDebugHeaderVisible starts false, so this first call hides columns 9 to 32.
  ApplyDebugHeaderVisible();
}

// The order matters. The callbacks and subscriptions, whose lambdas capture this, go first so that
// nothing calls in during teardown. Clear has to run here, while this class's VSTFreeNode override
// is still in force and the maps it searches still exist; the maps are emptied last.
TStockThemeVST::~TStockThemeVST() {
  FIsDestroying = true;
  FOnClick = nullptr;
  FOnDblClick = nullptr;
  FSubscriptions.Clear();
  platform::RunGuarded("TStockThemeVST.Destroy", [this] { Clear(); });
  FDic.clear();
  FThemeDic.clear();
}

// The begin and end messages are passed straight on, so the sender has to pair them; an unmatched
// begin would leave the tree in its update state.
void TStockThemeVST::Subscribe() {
  FSubscriptions.Add<TMsgStockThemesClear>([this](const TMsgStockThemesClear&) { ClearAll(); });
  FSubscriptions.Add<TMsgStockThemesLoaded>([this](const TMsgStockThemesLoaded&) { LoadData(); });
  FSubscriptions.Add<TMsgStockThemesBeginUpdate>(
      [this](const TMsgStockThemesBeginUpdate&) { BeginUpdate(); });
  FSubscriptions.Add<TMsgStockThemesEndUpdate>(
      [this](const TMsgStockThemesEndUpdate&) { EndUpdate(); });
  // Ranks and rates were recomputed.
  FSubscriptions.Add<TMsgStockThemesCalculated>(
      [this](const TMsgStockThemesCalculated&) { SortVST(true); });
  // Only a removal that names its stock acts here; other change types leave the rows as they are.
  FSubscriptions.Add<TMsgStockItemChange>([this](const TMsgStockItemChange& m) {
    if (m.ChangeType == TItemChangeType::icRemove && m.StockItem) Remove(m.StockItem);
  });
}

// ----- Rows -----

TNodeData* TStockThemeVST::Row(PVirtualNode node) const {
  // The returned pointer refers to data held by the node, so it must not be kept past the node's
  // deletion.
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr || node == nullptr) return nullptr;
  return FVST->GetNodeData<TNodeData>(node);
}

// Filters out theme rows and stock rows without a stock, so callers can dereference StockItem
// after a single null check.
const TNodeData* TStockThemeVST::StockRow(PVirtualNode node) const {
  const TNodeData* row = Row(node);
  return row != nullptr && row->NodeType == TNodeType::ntStock && row->StockItem ? row : nullptr;
}

TVSTBase::PVirtualNode TStockThemeVST::ThemeNodeOf(const std::string& themeId) const {
  TAVU_DCHECK_GUI_THREAD();
  const auto it = FThemeDic.find(themeId);
  return it == FThemeDic.end() ? nullptr : it->second;
}

TVSTBase::PVirtualNode TStockThemeVST::StockNodeOf(const std::string& themeItemId) const {
  TAVU_DCHECK_GUI_THREAD();
  const auto it = FDic.find(themeItemId);
  return it == FDic.end() ? nullptr : it->second;
}

// The view borrows the stock as a raw pointer, so it is built per call and must not outlive the
// row. The node must not be null, because its Index is read here.
TStockListRow TStockThemeVST::ViewOf(PVirtualNode node, const TNodeData& row) const {
  TStockListRow view;
  view.StockItem = row.StockItem.get();
  view.HighlightTimeStamp = row.HighlightTimeStamp;
  view.Index = node->Index;
  return view;
}

// Creates or refreshes the theme row first and the stock row second. Existing nodes are found
// through the maps and reused, so adding an item twice gives one row. Items cut off from their
// theme, set or core are skipped.
void TStockThemeVST::AddOrUpdate(const TStockThemeItemPtr& item, bool updateHighlightTimeStamp) {
  TAVU_DCHECK_GUI_THREAD();
  if (FIsDestroying || FVST == nullptr || !item) return;
  const TStockThemePtr theme = item->Theme();
  if (!theme || !item->Themes() || item->ThemesCore() == nullptr) return;
  const std::string themeId = theme->Id();
  PVirtualNode themeNode = ThemeNodeOf(themeId);
  if (themeNode == nullptr) themeNode = FVST->AddChild(nullptr);
  TNodeData* themeRow = Row(themeNode);
  // A node without row data could not be filled, so it is deleted again instead of staying as a
  // blank line.
  if (themeRow == nullptr) {
    FVST->DeleteNode(themeNode);
    return;
  }
  themeRow->NodeType = TNodeType::ntTheme;
  // Also replaces the theme of an existing row, so a new theme object with the same id takes over
  // the row.
  themeRow->Theme = theme;
  themeRow->TimeStamp = ChangeStamp();
  FThemeDic[themeId] = themeNode;

  const TStockItemPtr stock = StockItems().StockItem(item->StockCode());
  // By now the theme row stands, so a theme whose stocks are all unknown or unnamed still shows
  // its line.
  if (!stock || stock->StockName().empty()) return;
  // The key is the theme item's id rather than the stock code, which would collide for a stock
  // that belongs to two themes.
  const std::string itemId = item->Id();
  PVirtualNode stockNode = StockNodeOf(itemId);
  const bool isNew = stockNode == nullptr;
  if (isNew) stockNode = FVST->AddChild(themeNode);
  TNodeData* row = Row(stockNode);
  if (row == nullptr) {
    FVST->DeleteNode(stockNode);
    return;
  }
  row->NodeType = TNodeType::ntStock;
  row->Theme = theme;
  row->ThemeItem = item;
  row->StockItem = stock;
  row->TimeStamp = ChangeStamp();
  // Only a row created by this call with the flag set is highlighted. Refreshing an existing row
  // writes 0, which also ends a highlight still running.
  row->HighlightTimeStamp = isNew && updateHighlightTimeStamp ? EffectStamp(kHighlightEffectMs) : 0;
  FDic[itemId] = stockNode;
  // A rebuild filters once at its end.
  if (!FIsLoading) Filter();
  // Without this, a stock added under a collapsed theme would stay out of sight.
  FVST->FullExpand(themeNode);
}

void TStockThemeVST::Remove(const TStockItemPtr& stockItem) {
  TAVU_DCHECK_GUI_THREAD();
  if (FIsDestroying || FVST == nullptr || !stockItem) return;
  BeginUpdate();
  // Nodes are collected first and deleted afterwards, since deleting during the walk would pull
  // the current node from under the iteration. VSTFreeNode takes the matching entries out of FDic.
  // The theme row stays, even when it loses its last stock.
  std::vector<PVirtualNode> doomed;
  IterateBase(true, false, [&](TBaseVirtualTree*, PVirtualNode node, bool&) {
    const TNodeData* row = Row(node);
    if (row != nullptr && row->NodeType == TNodeType::ntStock && row->StockItem == stockItem)
      doomed.push_back(node);
  });
  for (const PVirtualNode node : doomed) FVST->DeleteNode(node);
  EndUpdate();
}

void TStockThemeVST::RemoveThemeItem(const std::string& themeItemId) {
  TAVU_DCHECK_GUI_THREAD();
  if (FIsDestroying || FVST == nullptr) return;
  const PVirtualNode node = StockNodeOf(themeItemId);
  if (node == nullptr) return;
  // The entry goes before the node, so FDic never points at a deleted node; VSTFreeNode then finds
  // nothing left to erase.
  FDic.erase(themeItemId);
  FVST->DeleteNode(node);
}

void TStockThemeVST::ClearAll() {
  TAVU_DCHECK_GUI_THREAD();
  BeginUpdate();
  // Emptying the maps first spares VSTFreeNode an erase per row while Clear frees the nodes.
  FDic.clear();
  FThemeDic.clear();
  Clear();
  EndUpdate();
}

void TStockThemeVST::LoadData() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  // This outer pair encloses the pairs inside ClearAll and Filter, so the tree is not shown half
  // built between the steps.
  BeginUpdate();
  FIsLoading = true;
  try {
    ClearAll();
    // When the core has no set under this id the pointer becomes null: the tree stays empty and
    // StockThemesType reports stNone.
    FStockThemes = StockThemesCore().Item(FStockThemesId);
    if (FStockThemes) {
      FStockThemes->Iterate([this](const TStockThemePtr& theme) {
        // Passes false so that a rebuild does not mark every row as new.
        if (theme) theme->Iterate([this](const TStockThemeItemPtr& item) { AddOrUpdate(item, false); });
      });
    }
    FIsLoading = false;
    Filter();
    SortVST(true);
    // Comes after the sort because the theme is scrolled to the top, and its place is settled only
    // once the rows are in order.
    ApplyFocusThemeName();
    RefreshTreeview();
  } catch (...) {
    LogException("TStockThemeVST.LoadData", platform::DescribeException(std::current_exception()));
  }
  // Repeated because an exception skips the reset inside the try block; a flag left set would stop
  // later single adds from filtering. EndUpdate stands outside the try for the same reason.
  FIsLoading = false;
  EndUpdate();
}

// ----- Filter and switches -----

void TStockThemeVST::Filter(const std::string& filterText) {
  TAVU_DCHECK_GUI_THREAD();
  // The text is stored in upper case, so FilterText returns "ABC" after a call with "abc".
  FFilterText = platform::UpperCase(filterText);
  Filter();
}

void TStockThemeVST::SetFilterText(const std::string& value) {
  TAVU_DCHECK_GUI_THREAD();
  if (value != FFilterText) Filter(value);
}

// Applies the stored text to the existing rows and writes both counts through the reference
// arguments. It reads FShowFilteredNodes, so it has to run again whenever that switch changes.
void TStockThemeVST::Filter() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  BeginUpdate();
  // Theme rows have no stock: never hidden, never counted.
  TCallerFilledColumns::FilterRows(
      *FVST, FFilterText, FShowFilteredNodes,
      [this](PVirtualNode node) {
        const TNodeData* row = StockRow(node);
        return row ? row->StockItem.get() : nullptr;
      },
      FFilteredCount, FNormalVisibleCount);
  EndUpdate();
}

void TStockThemeVST::ApplyDebugHeaderVisible() {
  for (TColumnIndex column = kFirstDebugColumn; column <= kLastDebugColumn; ++column)
    ChangeColumnVisible(column, FDebugHeaderVisible);
}

void TStockThemeVST::ToggleDebugHeaderVisible() {
  TAVU_DCHECK_GUI_THREAD();
  FDebugHeaderVisible = !FDebugHeaderVisible;
  ApplyDebugHeaderVisible();
}

void TStockThemeVST::ToggleShowFilteredNodes() {
  TAVU_DCHECK_GUI_THREAD();
  FShowFilteredNodes = !FShowFilteredNodes;
  // Column 27 also lies in the debug range 9 to 32, so whichever of the two switches was used last
  // decides whether it is visible.
  ChangeColumnVisible(kExcludeFilterColumn, FShowFilteredNodes);
  Filter();
}

// ----- Properties -----

TStockItemPtr TStockThemeVST::FocusedItem() const {
  TAVU_DCHECK_GUI_THREAD();
  const TNodeData* row = StockRow(FocusedNode());
  return row ? row->StockItem : nullptr;
}

TStockThemesType TStockThemeVST::StockThemesType() const {
  TAVU_DCHECK_GUI_THREAD();
  return FStockThemes ? FStockThemes->ThemesType() : TStockThemesType::stNone;
}

void TStockThemeVST::SetFocusThemeName(const std::string& value) {
  TAVU_DCHECK_GUI_THREAD();
  FFocusThemeName = value;
  ApplyFocusThemeName();
}

void TStockThemeVST::ApplyFocusThemeName() {
  if (FVST == nullptr || FVST->RootNodeCount() == 0) return;  // kept for the next load
  // The name is looked up as a theme id. Once the tree has rows the request is used up by this
  // attempt, so a name that matches no theme is dropped rather than retried on the next load.
  if (const PVirtualNode node = ThemeNodeOf(FFocusThemeName)) {
    platform::RunGuarded("TStockThemeVST.FocusThemeName", [this, node] {
      FVST->SetSelected(node, true);
      FVST->SetFocusedNode(node);
      FVST->SetTopNode(node);
    });
  }
  FFocusThemeName.clear();
}

// Builds one of two forms. For stBC the line shows the theme's share of the whole market
// capitalisation and leaves the static text empty; for the other types it shows the change rate,
// if switched on, and the capitalisation goes into the static text.
void TStockThemeVST::ThemeLine(const TStockTheme& theme, std::string& text,
                               std::string& staticText) const {
  TAVU_DCHECK_GUI_THREAD();
  const TStockThemesType type = StockThemesType();
  const std::string typeText = TStockThemesTypeHelper::ToText(type);
  const int rank = theme.Rank();
  const std::string name = theme.Id();
  staticText.clear();
  if (type == TStockThemesType::stBC) {
    const uint64_t total = StockItems().MarketCaps();
    // A total of 0, as before any capitalisation is known, gives 0 instead of a division by zero.
    // A theme of 50 in a total of 200 gives 25 percent.
    const double share =
        total == 0 ? 0 : static_cast<double>(theme.MarketCaps()) / static_cast<double>(total) * 100;
    text = platform::Format("%d등 %s - %s (시총 대비: %.2n%%)", rank, typeText, name, share);
    return;
  }
  text = FShowPercent ? platform::Format("%d등 %s - %s (%.2f%%)", rank, typeText, name,
                                         theme.ChangeRatePercnt())
                      : platform::Format("%d등 %s - %s", rank, typeText, name);
  // One 조 is 10^12, so 2,500,000,000,000 is shown as 2.5조.
  const std::string cap =
      platform::Format("%.1n조", static_cast<double>(theme.MarketCapsForVST()) / 1e12);
  staticText = platform::Format(" 시가총액: %s", cap);
}

// ----- Tree events -----

void TStockThemeVST::VSTGetNodeDataSize(TBaseVirtualTree*, int& nodeDataSize) {
  nodeDataSize = static_cast<int>(sizeof(TNodeData));
}

// Erases a map entry only if it still points at this node, so freeing an old node cannot drop the
// entry of a newer one with the same id. A row never filled in has the default type ntTheme and no
// theme, and so touches neither map. The final assignment releases the shared theme, item and
// stock.
void TStockThemeVST::VSTFreeNode(TBaseVirtualTree*, PVirtualNode node) {
  TNodeData* row = Row(node);
  if (row == nullptr) return;
  if (row->NodeType == TNodeType::ntTheme) {
    if (row->Theme) {
      const auto it = FThemeDic.find(row->Theme->Id());
      if (it != FThemeDic.end() && it->second == node) FThemeDic.erase(it);
    }
  } else if (row->ThemeItem) {
    const auto it = FDic.find(row->ThemeItem->Id());
    if (it != FDic.end() && it->second == node) FDic.erase(it);
  }
  *row = TNodeData();
}

void TStockThemeVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  e.CellText.clear();
  e.StaticText.clear();
  const TNodeData* row = Row(e.Node);
  if (row == nullptr) return;
  if (row->NodeType == TNodeType::ntTheme) {
    // The other cells stay empty so that the line spans the row.
    if (e.Column == 0 && row->Theme) {
      ThemeLine(*row->Theme, e.CellText, e.StaticText);
      e.StaticTextAlignment = platform::qt::TAlignment::taLeftJustify;
    }
    return;
  }
  if (!row->StockItem) return;
  // Columns 31 and 32 come from the caller-filled family and 0 to 30 from the stock list; any
  // other column ends up as the blank set below.
  if (IsRatioColumn(e.Column)) {
    e.CellText = TCallerFilledColumns::CellText(*row->StockItem, e.Column);
  } else if (e.Column >= 0 && e.Column < kReserveRatioColumn) {
    TStockListColumns::CellText(ViewOf(e.Node, *row), e.Column, e.CellText, e.StaticText);
  }
  // A blank keeps a neighbour's text from spanning into the cell.
  if (e.CellText.empty()) e.CellText = " ";
}

void TStockThemeVST::VSTCompareNodes(TBaseVirtualTree*, PVirtualNode node1, PVirtualNode node2,
                                     TColumnIndex column, int& result) {
  result = 0;
  const TNodeData* a = Row(node1);
  const TNodeData* b = Row(node2);
  if (a == nullptr || b == nullptr) return;
  // Themes sit at the root and stocks beneath them, so siblings normally share a type; this only
  // gives a mixed pair a fixed order.
  if (a->NodeType != b->NodeType) {
    result = a->NodeType == TNodeType::ntTheme ? -1 : 1;
    return;
  }
  if (a->NodeType == TNodeType::ntTheme) {
    if (!a->Theme || !b->Theme) return;
    const int x = a->Theme->Rank();
    const int y = b->Theme->Rank();
    // With ranks 1 and 2 the result is -1. Under a descending sort it is turned to 1 here and back
    // to -1 by the tree, so rank 1 stays first. Equal ranks fall through to the id comparison,
    // which does follow the sort direction.
    if (x != y) {
      result = x < y ? -1 : 1;
      // Rank 1 stays on top: the tree reverses a descending result once more.
      if (FVST != nullptr && FVST->Header().SortDirection() == TSortDirection::sdDescending)
        result = -result;
      return;
    }
    result = platform::CompareText(a->Theme->Id(), b->Theme->Id());
    return;
  }
  if (!a->StockItem || !b->StockItem) return;
  if (IsRatioColumn(column)) {
    result = TCallerFilledColumns::Compare(*a->StockItem, *b->StockItem, column);
  } else if (column < kReserveRatioColumn) {
    result = TStockListColumns::Compare(ViewOf(node1, *a), ViewOf(node2, *b), column);
  }
}

void TStockThemeVST::VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                  TColumnIndex column, TVSTTextType textType) {
  const TNodeData* row = Row(node);
  if (row == nullptr || targetCanvas == nullptr) return;
  if (row->NodeType == TNodeType::ntTheme) {
    MyPaintFontBold(targetCanvas);
    return;
  }
  // Static text of stock rows and columns other than 0 to 5 and 7 keep the font the canvas already
  // has.
  if (!row->StockItem || textType != TVSTTextType::ttNormal) return;
  if ((column >= 0 && column <= 5) || column == 7)
    TStockListColumns::PaintText(targetCanvas, ViewOf(node, *row), column, textType,
                                 FColumnOptions);
}

void TStockThemeVST::VSTBeforeCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas,
                                        PVirtualNode node, TColumnIndex column,
                                        TVTCellPaintMode cellPaintMode, const TRect& cellRect,
                                        TRect&) {
  if (cellPaintMode != TVTCellPaintMode::cpmPaint || targetCanvas == nullptr) return;
  const TNodeData* row = Row(node);
  if (row == nullptr) return;
  if (row->NodeType == TNodeType::ntStock) {
    if (row->StockItem)
      TStockListColumns::BeforeCellPaint(targetCanvas, ViewOf(node, *row), column, cellRect,
                                         FColumnOptions);
    return;
  }
  if (!row->Theme) return;
  const double rate = row->Theme->ChangeRatePercnt();
  // The NaN test is needed because NaN fails both rate > 0 and rate == 0, and would otherwise get
  // the fall colour.
  const TColor fill = std::isnan(rate) || rate > 0 ? kRiseThemeColor
                      : rate == 0                  ? kFlatThemeColor
                                                   : kFallThemeColor;
  MyPaintBG(targetCanvas, fill, cellRect);
  // The lines follow the fill, which would cover them. Bottom is exclusive: for a cell from 0 to
  // 20 they are drawn at 0 and 19.
  DrawCellLine(targetCanvas, {cellRect.Left, cellRect.Top}, {cellRect.Right, cellRect.Top},
               kThemeLineColor, TPenStyle::psSolid, 1);
  DrawCellLine(targetCanvas, {cellRect.Left, cellRect.Bottom - 1},
               {cellRect.Right, cellRect.Bottom - 1}, kThemeLineColor, TPenStyle::psSolid, 1);
}

void TStockThemeVST::VSTAfterCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas,
                                       PVirtualNode node, TColumnIndex column,
                                       const TRect& cellRect) {
  if (const TNodeData* row = StockRow(node))
    TStockListColumns::AfterCellPaint(targetCanvas, ViewOf(node, *row), column, cellRect);
}

// Reports the focused row, not the row under the mouse, and does nothing without a focus or
// handler. A theme row is reported with a null stock, so handlers must accept null.
void TStockThemeVST::ClickFocused(bool isManual) {
  if (FIsDestroying || !FOnClick) return;
  const TNodeData* row = Row(FocusedNode());
  if (row == nullptr) return;
  FOnClick(row->NodeType == TNodeType::ntStock ? row->StockItem : nullptr, isManual);
}

void TStockThemeVST::VSTClick(TBaseVirtualTree*) { ClickFocused(true); }

void TStockThemeVST::VSTNodeClick(TBaseVirtualTree*, const THitInfo&) { ClickFocused(false); }

void TStockThemeVST::VSTFocusChanged(TBaseVirtualTree*, PVirtualNode, TColumnIndex) {
  ClickFocused(false);
}

void TStockThemeVST::VSTKeyPress(TBaseVirtualTree* sender, char16_t& key) {
  // The base sees the key first and may change it, since it is passed by reference; the test below
  // uses what is left.
  TVSTBase::VSTKeyPress(sender, key);
  if (key != u'\r' && key != u' ') return;
  // Setting the key to 0 marks it as handled, so Enter or Space is not processed a second time.
  key = 0;
  VSTClick(sender);
}

}  // namespace Client::VST::StockTheme
