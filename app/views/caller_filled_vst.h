#pragma once
// TCallerFilledVST: the stock-list family members whose rows a caller's load procedure decides.
// They follow one collection by its DataId: its load runs the procedure again (mark, procedure,
// sweep), a changed item updates its row, its update brackets reach the tree; the master's
// removal of a listed stock deletes its row. Columns 0-25 and 30 are the family's, 31-35 the
// stock's finance and score figures; a descendant adds what lies beyond and how a change is
// applied. A load procedure that throws is logged under "Exception" and leaves the update lock
// released; the rows it did not refresh stay marked and go with the next successful reload.
//
// TNode is the row record (StockItem, HighlightTimeStamp, TimeStamp). A row exists only for a
// code the master names, at most one per code; FDic holds exactly the rows' codes. GUI thread only.

#include <exception>
#include <memory>
#include <string>
#include <unordered_map>

#include "app/client/client_messages.h"
#include "app/foundation/app_messages.h"
#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/stock_items.h"
#include "app/views/header_sort_cycle.h"
#include "platform/message_subscriptions.h"
#include "app/views/stock_list_columns.h"
#include "app/views/vst_base.h"
#include "platform/exceptions.h"
#include "platform/qt/virtual_tree.h"
#include "platform/text.h"
#include "platform/timer.h"

namespace Client::VST {

// The cells of columns 31-35: reserve and debt ratio, total, chart and investor-flow score.
struct TCallerFilledColumns {
  static constexpr platform::TColor kStockStateColor = 0x00999999;
  static constexpr TVSTBase::TColumnIndex kFirstScoreColumn = 31;
  static constexpr TVSTBase::TColumnIndex kLastScoreColumn = 35;
  static bool IsScoreColumn(TVSTBase::TColumnIndex column) {
    return column >= kFirstScoreColumn && column <= kLastScoreColumn;
  }
  static std::string CellText(const TStockItem& stock, TVSTBase::TColumnIndex column);
  static int Compare(const TStockItem& a, const TStockItem& b, TVSTBase::TColumnIndex column);
  // By the total score, equal scores by the change rate (the expert lists' score columns).
  static int CompareTotalScores(const TStockItem& a, const TStockItem& b);
  // Column 0: the market's colour, managed or halted, else a trading state in grey; bold; the
  // fading highlight.
  static void PaintNameText(TVSTBase::TCanvas* canvas, const TStockItem& stock,
                            platform::TDateTime highlightTimeStamp);
  // The cell's text as its hint; column 0 adds the trading state "[...]".
  static std::string Hint(const TStockItem& stock, TVSTBase::TColumnIndex column,
                          const std::string& cellText);
  // One filter pass over the rows that stockOf(node) gives a stock: a row is hidden when the
  // text is set, filtered rows are not shown and neither code nor upper-cased name holds it.
  template <class StockOf>
  static void FilterRows(TVSTBase::TVirtualStringTree& tree, const std::string& filterText,
                         bool showFilteredNodes, StockOf stockOf, int& filtered, int& shown) {
    filtered = 0;
    shown = 0;
    for (auto node = tree.GetFirst(); node != nullptr; node = tree.GetNext(node)) {
      const TStockItem* stock = stockOf(node);
      if (stock == nullptr) continue;
      bool hide = false;
      if (!filterText.empty() && !showFilteredNodes) {
        hide = stock->StockCode().find(filterText) == std::string::npos &&
               platform::UpperCase(stock->StockName()).find(filterText) == std::string::npos;
      }
      if (tree.IsFiltered(node) != hide) tree.SetIsFiltered(node, hide);
      ++(hide ? filtered : shown);
    }
  }
};

// How a member follows its collection and what it does to the designed header.
struct TCallerFilledSettings {
  int DataId = 0;
  // The header's sort when SetsSort; otherwise the design's stays.
  bool SetsSort = true;
  TVSTBase::TColumnIndex SortColumn = platform::qt::NoColumn;
  TVSTBase::TSortDirection SortDirection = TVSTBase::TSortDirection::sdAscending;
  // The debug columns run from 9 to this one.
  TVSTBase::TColumnIndex LastDebugColumn = 35;
  // False: the rows change only through the list's own operations; no collection message
  // reaches it.
  bool FollowsCollection = true;
  // The collection's begin and end of an update reach the tree.
  bool FollowsUpdateBrackets = true;
  int AutoRefreshSortIntervalMs = 10000;
};

template <class TNode>
class TCallerFilledVST : public TVSTBase {
 public:
  static constexpr int kAutoRefreshIntervalMs = 500;
  static constexpr int kFilterDelayMs = 1000;
  static constexpr TColumnIndex kFirstDebugColumn = 9;
  static constexpr TColumnIndex kExcludeFilterColumn = 27;

  TCallerFilledVST(TVirtualStringTree* vst, const char* where,
                   const TCallerFilledSettings& settings)
      : TVSTBase(vst),
        FWhere(where),
        FDataId(settings.DataId),
        FLastDebugColumn(settings.LastDebugColumn),
        FSubscriptions(where) {
    Subscribe(settings.FollowsCollection, settings.FollowsUpdateBrackets);
    SetAutoRefreshSortInterval(settings.AutoRefreshSortIntervalMs);
    SetAutoSortEnabled(true);
    SetAutoRefreshInterval(kAutoRefreshIntervalMs);
    SetAutoRefreshEnabled(true);
    FFilterTimer = std::make_unique<platform::Timer>();
    FFilterTimer->SetEnabled(false);
    FFilterTimer->SetInterval(kFilterDelayMs);
    FFilterTimer->SetOnTimer([this] {
      FFilterTimer->SetEnabled(false);
      Filter();
    });
    if (FVST != nullptr && settings.SetsSort) {
      FVST->Header().SetSortColumn(settings.SortColumn);
      FVST->Header().SetSortDirection(settings.SortDirection);
    }
    ApplyDebugHeaderVisible();
  }
  ~TCallerFilledVST() override { BeginDestroy(); }

  int DataId() const { return FDataId; }
  bool Exists(const std::string& stockCode) const { return FDic.count(stockCode) != 0; }
  PVirtualNode NodeOf(const std::string& stockCode) const {
    const auto it = FDic.find(stockCode);
    return it == FDic.end() ? nullptr : it->second;
  }
  TNode* Row(PVirtualNode node) const {
    if (FVST == nullptr || node == nullptr) return nullptr;
    return FVST->GetNodeData<TNode>(node);
  }
  void Remove(const std::string& stockCode) {
    const PVirtualNode node = NodeOf(stockCode);
    if (node == nullptr || FVST == nullptr) return;
    FDic.erase(stockCode);
    FVST->DeleteNode(node);
  }
  void Remove(const TStockItemPtr& item) {
    if (item) Remove(item->StockCode());
  }
  // The focused row's stock; null when no row is focused.
  TStockItemPtr FocusedItem() const {
    const TNode* row = Row(FocusedNode());
    return row ? row->StockItem : nullptr;
  }

  // Mark, the load procedure, sweep (highlights end); then Filter, the forced sort, a repaint.
  void LoadData() {
    if (FVST == nullptr) return;
    BeginUpdate();
    try {
      IterateBase(true, false, [this](TBaseVirtualTree*, PVirtualNode node, bool&) {
        if (TNode* row = Row(node)) row->TimeStamp = 0;
      });
      RunLoadProc();
      IterateBase(true, false, [this](TBaseVirtualTree*, PVirtualNode node, bool&) {
        TNode* row = Row(node);
        if (row == nullptr) return;
        row->HighlightTimeStamp = 0;
        if (row->TimeStamp == 0 && row->StockItem) Remove(row->StockItem->StockCode());
      });
      Filter();
      SortVST(true);
      RefreshTreeview();
    } catch (...) {
      LogException(std::string(FWhere) + ".LoadData",
                   platform::DescribeException(std::current_exception()));
    }
    EndUpdate();
  }

  void Filter(const std::string& filterText) {
    FFilterText = platform::UpperCase(filterText);
    Filter();
  }
  // Rows that miss the text by code and upper-cased name are hidden, none while filtered rows
  // are shown.
  void Filter() {
    if (FVST == nullptr) return;
    BeginUpdate();
    TCallerFilledColumns::FilterRows(
        *FVST, FFilterText, FShowFilteredNodes,
        [this](PVirtualNode node) {
          const TNode* row = FullRow(node);
          return row ? row->StockItem.get() : nullptr;
        },
        FFilteredCount, FNormalVisibleCount);
    EndUpdate();
  }
  void FilterDelayed() {
    if (FFilterTimer) FFilterTimer->SetEnabled(true);
  }
  const std::string& FilterText() const { return FFilterText; }
  void SetFilterText(const std::string& value) {
    if (value != FFilterText) Filter(value);
  }
  int FilteredCount() const { return FFilteredCount; }
  int NormalVisibleCount() const { return FNormalVisibleCount; }
  bool ShowFilteredNodes() const { return FShowFilteredNodes; }
  bool DebugHeaderVisible() const { return FDebugHeaderVisible; }
  void ToggleDebugHeaderVisible() {
    FDebugHeaderVisible = !FDebugHeaderVisible;
    ApplyDebugHeaderVisible();
  }
  void ToggleShowFilteredNodes() {
    FShowFilteredNodes = !FShowFilteredNodes;
    ChangeColumnVisible(kExcludeFilterColumn, FShowFilteredNodes);
    Filter();
  }
  void DebugLogs(const std::string&) {}

 protected:
  virtual void RunLoadProc() = 0;
  // An add or update of the followed collection's item.
  virtual void ApplyItemChange(const TMsgCustomItemChange& message) = 0;
  virtual void ApplyItemRemoval(const TMsgCustomItemChange& message) { Remove(message.ItemId); }
  virtual void RaiseClick(const TNode& row, bool isManual) = 0;

  // The keyed add of the family: null for a code the master does not name.
  template <class Fill>
  TNode* AddOrUpdateRow(const std::string& stockCode, Fill&& fill, bool& isNew) {
    isNew = false;
    if (FVST == nullptr) return nullptr;
    const TStockItemPtr stock = StockItems().StockItem(stockCode);
    if (!stock || stock->StockName().empty()) return nullptr;
    TNode* row = nullptr;
    if (const PVirtualNode node = NodeOf(stockCode)) {
      row = Row(node);
      if (row == nullptr) return nullptr;
      row->StockItem = stock;
      fill(*row);
      MarkChanged();
      FilterDelayed();
    } else {
      const PVirtualNode created = FVST->AddChild(nullptr);
      row = Row(created);
      if (row == nullptr) {
        FVST->DeleteNode(created);
        return nullptr;
      }
      row->StockItem = stock;
      fill(*row);
      FDic[stockCode] = created;
      isNew = true;
      FilterDelayed();
      SortVST(false);
    }
    return row;
  }

  // Ends the callbacks' reach first; the descendant's destructor calls it while its handlers
  // still exist.
  void BeginDestroy() {
    FIsDestroying = true;
    ClearClickEvents();
    FFilterTimer.reset();
    FSubscriptions.Clear();
    platform::RunGuarded(FWhere, [this] { Clear(); });
    FDic.clear();
  }
  virtual void ClearClickEvents() {}

  TStockListRow ViewOf(PVirtualNode node, const TNode& row) const {
    TStockListRow view;
    view.StockItem = row.StockItem.get();
    view.HighlightTimeStamp = row.HighlightTimeStamp;
    view.Index = node->Index;
    return view;
  }
  const TNode* FullRow(PVirtualNode node) const {
    const TNode* row = Row(node);
    return row != nullptr && row->StockItem ? row : nullptr;
  }
  // The family's and the score columns' text; false for a column beyond them.
  bool FamilyCellText(PVirtualNode node, const TNode& row, TVSTGetCellTextEventArgs& e) const {
    if (TCallerFilledColumns::IsScoreColumn(e.Column)) {
      e.CellText = TCallerFilledColumns::CellText(*row.StockItem, e.Column);
      return true;
    }
    if (e.Column < 0 || e.Column > TCallerFilledColumns::kLastScoreColumn) return false;
    TStockListColumns::CellText(ViewOf(node, row), e.Column, e.CellText, e.StaticText);
    return true;
  }
  int FamilyCompare(PVirtualNode node1, const TNode& row1, PVirtualNode node2, const TNode& row2,
                    TColumnIndex column) const {
    if (TCallerFilledColumns::IsScoreColumn(column))
      return TCallerFilledColumns::Compare(*row1.StockItem, *row2.StockItem, column);
    return TStockListColumns::Compare(ViewOf(node1, row1), ViewOf(node2, row2), column);
  }
  // Column 0, 1-5 and 7 and the static texts; false for the other normal texts.
  bool FamilyPaintText(TCanvas* canvas, PVirtualNode node, const TNode& row, TColumnIndex column,
                       TVSTTextType textType) const {
    if (textType == TVSTTextType::ttStatic || (column >= 1 && column <= 5) || column == 7) {
      TStockListColumns::PaintText(canvas, ViewOf(node, row), column, textType, FColumnOptions);
      return true;
    }
    if (column == 0) {
      TCallerFilledColumns::PaintNameText(canvas, *row.StockItem, row.HighlightTimeStamp);
      return true;
    }
    return false;
  }

  void VSTGetNodeDataSize(TBaseVirtualTree*, int& nodeDataSize) override {
    nodeDataSize = static_cast<int>(sizeof(TNode));
  }
  void VSTFreeNode(TBaseVirtualTree*, PVirtualNode node) override {
    TNode* row = Row(node);
    if (row == nullptr) return;
    if (row->StockItem) {
      const auto it = FDic.find(row->StockItem->StockCode());
      if (it != FDic.end() && it->second == node) FDic.erase(it);
    }
    *row = TNode();
  }
  void VSTHeaderClick(TVTHeader* sender, const TVTHeaderHitInfo& hitInfo) override {
    TVSTBase::VSTHeaderClick(sender, hitInfo);
    if (FVST == nullptr) return;
    CycleHeaderSort(FVST->Header(), hitInfo.Column, false);
    SortVST(false);
  }
  void VSTBeforeCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                          TColumnIndex column, TVTCellPaintMode cellPaintMode,
                          const TRect& cellRect, TRect&) override {
    if (cellPaintMode != TVTCellPaintMode::cpmPaint) return;
    if (const TNode* row = FullRow(node))
      TStockListColumns::BeforeCellPaint(targetCanvas, ViewOf(node, *row), column, cellRect,
                                         FColumnOptions);
  }
  void VSTAfterCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                         TColumnIndex column, const TRect& cellRect) override {
    if (const TNode* row = FullRow(node))
      TStockListColumns::AfterCellPaint(targetCanvas, ViewOf(node, *row), column, cellRect);
  }
  void VSTGetHint(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column,
                  TVTTooltipLineBreakStyle&, std::string& hintText) override {
    const TNode* row = FullRow(node);
    if (row == nullptr || sender == nullptr) return;
    hintText = TCallerFilledColumns::Hint(*row->StockItem, column, sender->Text(node, column));
  }
  void VSTClick(TBaseVirtualTree*) override { ClickFocused(true); }
  void VSTNodeClick(TBaseVirtualTree*, const THitInfo&) override { ClickFocused(false); }
  void VSTFocusChanged(TBaseVirtualTree*, PVirtualNode, TColumnIndex) override {
    ClickFocused(false);
  }
  void VSTKeyPress(TBaseVirtualTree* sender, char16_t& key) override {
    TVSTBase::VSTKeyPress(sender, key);
    if (key != u'\r' && key != u' ') return;
    key = 0;
    VSTClick(sender);
  }

  const char* FWhere;
  std::string FFilterText;
  std::unordered_map<std::string, PVirtualNode> FDic;
  bool FDebugHeaderVisible = false;
  int FNormalVisibleCount = 0;
  bool FShowFilteredNodes = false;
  int FFilteredCount = 0;
  int FDataId;
  TColumnIndex FLastDebugColumn;
  std::unique_ptr<platform::Timer> FFilterTimer;
  TStockListOptions FColumnOptions;  // no cross-list marker
  platform::TMessageSubscriptions FSubscriptions;

 private:
  void ClickFocused(bool isManual) {
    if (FIsDestroying) return;
    const TNode* row = FullRow(FocusedNode());
    if (row != nullptr) RaiseClick(*row, isManual);
  }
  void ApplyDebugHeaderVisible() {
    for (TColumnIndex column = kFirstDebugColumn; column <= FLastDebugColumn; ++column)
      ChangeColumnVisible(column, FDebugHeaderVisible);
  }
  void Subscribe(bool followsCollection, bool followsUpdateBrackets) {
    FSubscriptions.Add<TMsgStockItemChange>([this](const TMsgStockItemChange& m) {
      if (m.ChangeType != TItemChangeType::icRemove || !m.StockItem) return;
      const std::string code = m.StockItem->StockCode();
      if (!Exists(code)) return;
      Remove(code);
      FilterDelayed();
    });
    FSubscriptions.Add<TMsgDayMAItemsLoaded>([this](const TMsgDayMAItemsLoaded&) { Filter(); });
    FSubscriptions.Add<TMsgClearData>([this](const TMsgClearData&) {
      BeginUpdate();
      FDic.clear();
      Clear();
      EndUpdate();
    });
    if (!followsCollection) return;
    FSubscriptions.Add<TMsgCustomItemsLoaded>([this](const TMsgCustomItemsLoaded& m) {
      if (m.Value() == FDataId) LoadData();
    });
    if (followsUpdateBrackets) {
      FSubscriptions.Add<TMsgCustomItemsBeginUpdate>(
          [this](const TMsgCustomItemsBeginUpdate& m) {
            if (m.Value() == FDataId) BeginUpdate();
          });
      FSubscriptions.Add<TMsgCustomItemsEndUpdate>([this](const TMsgCustomItemsEndUpdate& m) {
        if (m.Value() == FDataId) EndUpdate();
      });
    }
    FSubscriptions.Add<TMsgCustomItemChange>([this](const TMsgCustomItemChange& m) {
      if (m.DataId != FDataId) return;
      if (m.ChangeType == TItemChangeType::icRemove) {
        ApplyItemRemoval(m);
        return;
      }
      ApplyItemChange(m);
      Filter();
    });
  }
};

}  // namespace Client::VST
