#pragma once
// TRankListVST<TRow>: what the screening and ranking stock lists share beyond the framework. One
// row per key (usually the stock code) in the row dictionary FDic, each row joined with the stock
// master's item of its stock; the delayed text filter, the three-state header sort, the periodic
// re-sort and 500 ms repaint, the fading highlight of rows that arrive while the list is open,
// the mark-and-sweep reload, the click and key handling, the debug-column switch and the common
// messages (stock removals, day averages loaded, data cleared). A list gives its row record, its
// key, its click callback, its messages and its own columns; TRankListConfig holds the points in
// which the lists differ.
//
// A descendant calls Teardown() first in its destructor, while its own overrides still exist.
// GUI thread only; the list takes no lock of its own.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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

// When a live change highlights its row.
enum class TRowHighlight {
  rhOnCreate,     // only a new row; later changes keep its highlight running
  rhEveryChange,  // every add or update with highlight restarts it, one without ends it
};

struct TRankListConfig {
  const char* Name = "TRankListVST";  // for log lines
  int AutoRefreshSortIntervalMs = 30000;
  // Inclusive ranges of the columns that ToggleDebugHeaderVisible shows and hides together.
  std::vector<std::pair<int, int>> DebugColumns = {};
  TRowHighlight Highlight = TRowHighlight::rhOnCreate;
  bool FilterTimer = true;
  // While ShowFilteredNodes is on no row is hidden.
  bool ShowFilteredLiftsFilter = true;
  // False: ToggleShowFilteredNodes does nothing.
  bool ToggleShowFiltered = true;
  // True: the destructor sets FIsDestroying first; false: it drops the click callbacks first.
  bool SetsDestroying = false;
  // The hint of a cell is its text, with the stock's state after the name.
  bool StateHint = false;
  bool FilterOnDayMAItemsLoaded = true;
  // Columns 31 and 32 are the reserve and debt ratios and the list's own columns follow; false:
  // the family's golden-cross tail (31-35).
  bool FinanceTail = true;
};

namespace rank_list {

// The stock code or the upper-cased name contains the (upper-cased) text.
bool MatchesFilterText(const TStockItem& stock, const std::string& upperText);
// "%s [%s]" of the text and the stock's state text for column 0 when the stock has one.
std::string StateHint(const TStockItem& stock, platform::qt::TColumnIndex column,
                      const std::string& cellText);
// Columns 31 (reserve ratio) and 32 (debt ratio), 2 decimals; false for other columns.
bool FinanceTailText(const TStockItem& stock, platform::qt::TColumnIndex column, std::string& text);
bool FinanceTailCompare(const TStockItem& a, const TStockItem& b, platform::qt::TColumnIndex column,
                        int& result);
// Columns 33 (total score), 34 (chart score) and 35 (supply-and-demand score) of the stock;
// false for other columns.
bool ScoreColumnText(const TStockItem& stock, platform::qt::TColumnIndex column, int decimals,
                     std::string& text);
bool ScoreColumnCompare(const TStockItem& a, const TStockItem& b,
                        platform::qt::TColumnIndex column, int& result);
// -1, 0 or 1; equal within the run-time library's tolerance.
int CompareNumbers(double a, double b);
// The score box: the cell shrunk by 2 pixels, a rounded box in Blend(band colour, white, 80).
void PaintScoreBox(platform::qt::TCanvas* canvas, const platform::TRect& cellRect, double score);
// White bold text, for the score drawn on its box.
void PaintScoreText(platform::qt::TCanvas* canvas);
// The debug-log line of one row.
void DebugLogLine(const std::string& tag, int number, bool filtered, const std::string& name,
                  const std::string& code, const std::string& json);

}  // namespace rank_list

template <class TRow>
class TRankListVST : public TVSTBase {
 public:
  static constexpr int kAutoRefreshIntervalMs = 500;
  static constexpr int kFilterDelayMs = 1000;
  static constexpr TColumnIndex kExcludeFilterColumn = 27;

  ~TRankListVST() override = default;

  bool Exists(const std::string& key) const { return FDic.count(key) != 0; }
  // Nothing while destroying or for a key without a row.
  void Remove(const std::string& key) {
    if (FIsDestroying || FVST == nullptr) return;
    const PVirtualNode node = NodeOf(key);
    if (node == nullptr) return;
    FDic.erase(key);
    FVST->DeleteNode(node);
  }

  virtual void Filter();
  void Filter(const std::string& filterText) {
    FFilterText = platform::UpperCase(filterText);
    Filter();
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
    if (!FConfig.ToggleShowFiltered) return;
    FShowFilteredNodes = !FShowFilteredNodes;
    ChangeColumnVisible(kExcludeFilterColumn, FShowFilteredNodes);
    Filter();
  }
  // Nothing unless the list writes its rows.
  virtual void DebugLogs(const std::string& tag) {}

  TColumnIndex SortColumn() const {
    return FVST ? FVST->Header().SortColumn() : platform::qt::NoColumn;
  }
  void SetSortColumn(TColumnIndex column) {
    if (FVST == nullptr) return;
    FVST->Header().SetSortColumn(column);
    SortVST(false);
  }

  // The row of a node, null for none.
  TRow* Row(PVirtualNode node) const {
    if (FVST == nullptr || node == nullptr) return nullptr;
    return FVST->GetNodeData<TRow>(node);
  }
  PVirtualNode NodeOf(const std::string& key) const {
    const auto it = FDic.find(key);
    return it == FDic.end() ? nullptr : it->second;
  }
  // The stock of the focused row; null without one.
  TStockItemPtr FocusedStock() const {
    const TRow* row = Row(FocusedNode());
    return row ? row->StockItem : nullptr;
  }

 protected:
  TRankListVST(TVirtualStringTree* vst, TRankListConfig config)
      : TVSTBase(vst), FConfig(std::move(config)), FSubscriptions(FConfig.Name) {
    SetAutoRefreshSortInterval(FConfig.AutoRefreshSortIntervalMs);
    SetAutoSortEnabled(true);
    SetAutoRefreshInterval(kAutoRefreshIntervalMs);
    SetAutoRefreshEnabled(true);
    if (FConfig.FilterTimer) {
      FFilterTimer = std::make_unique<platform::Timer>();
      FFilterTimer->SetEnabled(false);
      FFilterTimer->SetInterval(kFilterDelayMs);
      FFilterTimer->SetOnTimer([this] {
        FFilterTimer->SetEnabled(false);
        Filter();
      });
    }
    SubscribeCommon();
    ApplyDebugHeaderVisible();
  }

  // The family's order of destruction; the first call of a descendant's destructor.
  void Teardown() {
    if (FConfig.SetsDestroying) {
      FIsDestroying = true;
    } else {
      DropCallbacks();
    }
    FFilterTimer.reset();
    FSubscriptions.Clear();
    platform::RunGuarded(std::string(FConfig.Name) + ".Destroy", [this] { Clear(); });
  }

  virtual std::string KeyOf(const TRow& row) const = 0;
  virtual void ClickFocused(bool isManual) = 0;
  virtual void DropCallbacks() = 0;
  // The stock master removed the stock: its row goes.
  virtual void RemoveStock(const TStockItemPtr& stock) {
    const PVirtualNode node = NodeOf(stock->StockCode());
    if (node == nullptr) return;
    FDic.erase(stock->StockCode());
    FVST->DeleteNode(node);
    FilterDelayed();
  }
  // The stock master added or replaced the stock; ignored unless the list follows it.
  virtual void StockChanged(const TStockItemPtr& stock) {}
  // The rows that the shared columns read; others show, sort and paint nothing.
  virtual bool IsFullRow(const TRow& row) const { return row.StockItem != nullptr; }
  virtual TStockListRow ViewOf(PVirtualNode node, const TRow& row) const {
    TStockListRow view;
    view.StockItem = row.StockItem.get();
    view.HighlightTimeStamp = row.HighlightTimeStamp;
    view.Index = node->Index;
    return view;
  }

  // ----- Columns: the shared ones here, the list's own in its overrides -----
  virtual void CellText(PVirtualNode node, const TRow& row, TColumnIndex column,
                        std::string& cellText, std::string& staticText) const {
    if (FConfig.FinanceTail && column >= 31) {
      cellText.clear();
      staticText.clear();
      rank_list::FinanceTailText(*row.StockItem, column, cellText);
      return;
    }
    TStockListColumns::CellText(ViewOf(node, row), column, cellText, staticText);
  }
  virtual int CompareRows(PVirtualNode node1, const TRow& row1, PVirtualNode node2,
                          const TRow& row2, TColumnIndex column) const {
    if (FConfig.FinanceTail && column >= 31) {
      int result = 0;
      rank_list::FinanceTailCompare(*row1.StockItem, *row2.StockItem, column, result);
      return result;
    }
    return TStockListColumns::Compare(ViewOf(node1, row1), ViewOf(node2, row2), column);
  }
  virtual void PaintRowText(TCanvas* canvas, PVirtualNode node, const TRow& row,
                            TColumnIndex column, TVSTTextType textType) {
    TStockListColumns::PaintText(canvas, ViewOf(node, row), column, textType, FColumnOptions);
  }
  virtual void PaintRowBackground(TCanvas* canvas, PVirtualNode node, const TRow& row,
                                  TColumnIndex column, const TRect& cellRect) {
    TStockListColumns::BeforeCellPaint(canvas, ViewOf(node, row), column, cellRect,
                                       FColumnOptions);
  }
  virtual void PaintRowDrawing(TCanvas* canvas, PVirtualNode node, const TRow& row,
                               TColumnIndex column, const TRect& cellRect) {
    TStockListColumns::AfterCellPaint(canvas, ViewOf(node, row), column, cellRect);
  }

  // ----- Rows -----
  // Adds or updates the row of key for a stock the master knows; fill writes the list's fields.
  // A new row is sorted into place once. Null while destroying or without a stock.
  PVirtualNode Upsert(const std::string& key, const TStockItemPtr& stock, bool highlight,
                      const std::function<void(TRow& row)>& fill) {
    if (FIsDestroying || FVST == nullptr || !stock) return nullptr;
    PVirtualNode node = NodeOf(key);
    const bool created = node == nullptr;
    if (created) node = FVST->AddChild(nullptr);
    TRow* row = Row(node);
    if (row == nullptr) {
      if (created) FVST->DeleteNode(node);
      return nullptr;
    }
    fill(*row);
    row->StockItem = stock;
    if (created || FConfig.Highlight == TRowHighlight::rhEveryChange)
      row->HighlightTimeStamp =
          highlight ? this->EffectStamp(TVSTBase::kHighlightEffectMs) : 0;
    row->TimeStamp = this->ChangeStamp();
    if (created) FDic[key] = node;
    FilterDelayed();
    if (created) SortVST(false);
    return node;
  }
  // Mark and sweep inside one update: rows that addAll re-stamps stay, the others go, and every
  // highlight ends.
  void Reload(const std::function<void()>& addAll) {
    if (FVST == nullptr) return;
    BeginUpdate();
    try {
      IterateBase(true, false, [this](TBaseVirtualTree*, PVirtualNode node, bool&) {
        if (TRow* row = Row(node)) row->TimeStamp = 0;
      });
      addAll();
      IterateBase(true, false, [this](TBaseVirtualTree* sender, PVirtualNode node, bool&) {
        TRow* row = Row(node);
        if (row == nullptr) return;
        row->HighlightTimeStamp = 0;
        if (row->TimeStamp == 0) sender->DeleteNode(node);
      });
      Filter();
      SortVST(false);
      RefreshTreeview();
    } catch (...) {
      LogException(std::string(FConfig.Name) + ".LoadData", "reload failed");
    }
    EndUpdate();
  }
  // The generic collection messages of the DataIds that own accepts: loaded, changed and, with
  // beginEnd, the batch brackets as the tree's update.
  void SubscribeItems(std::function<bool(int dataId)> own, std::function<void()> loaded,
                      std::function<void(const TMsgCustomItemChange& message)> changed,
                      bool beginEnd) {
    FSubscriptions.Add<TMsgCustomItemsLoaded>(
        [own, loaded](const TMsgCustomItemsLoaded& message) {
          if (own(message.Value())) loaded();
        });
    FSubscriptions.Add<TMsgCustomItemChange>(
        [own, changed](const TMsgCustomItemChange& message) {
          if (own(message.DataId)) changed(message);
        });
    if (!beginEnd) return;
    FSubscriptions.Add<TMsgCustomItemsBeginUpdate>(
        [this, own](const TMsgCustomItemsBeginUpdate& message) {
          if (own(message.Value())) BeginUpdate();
        });
    FSubscriptions.Add<TMsgCustomItemsEndUpdate>(
        [this, own](const TMsgCustomItemsEndUpdate& message) {
          if (own(message.Value())) EndUpdate();
        });
  }
  // One debug-log line per row in tree order (every row numbered); describe gives the row's stock
  // code and record text, or false to leave the row out.
  void DebugLogRows(const std::string& tag,
                    const std::function<bool(const TRow& row, std::string& code,
                                             std::string& json)>& describe) const {
    if (FVST == nullptr) return;
    int number = 0;
    for (PVirtualNode node = FVST->GetFirst(); node != nullptr;
         node = FVST->GetNext(node), ++number) {
      const TRow* row = Row(node);
      std::string code;
      std::string json;
      if (row == nullptr || !describe(*row, code, json)) continue;
      rank_list::DebugLogLine(tag, number, FVST->IsFiltered(node), StockItems().StockName(code),
                              code, json);
    }
  }
  void ClearRows() {
    BeginUpdate();
    FDic.clear();
    Clear();
    EndUpdate();
  }

  // ----- Tree events -----
  void VSTGetNodeDataSize(TBaseVirtualTree*, int& nodeDataSize) override {
    nodeDataSize = static_cast<int>(sizeof(TRow));
  }
  void VSTFreeNode(TBaseVirtualTree*, PVirtualNode node) override {
    TRow* row = Row(node);
    if (row == nullptr) return;
    const auto it = FDic.find(KeyOf(*row));
    if (it != FDic.end() && it->second == node) FDic.erase(it);
    *row = TRow();
  }
  void VSTHeaderClick(TVTHeader* sender, const TVTHeaderHitInfo& hitInfo) override {
    TVSTBase::VSTHeaderClick(sender, hitInfo);
    if (FVST == nullptr) return;
    CycleHeaderSort(FVST->Header(), hitInfo.Column, false);  // ascending, descending, none
    SortVST(false);
  }
  void VSTCompareNodes(TBaseVirtualTree*, PVirtualNode node1, PVirtualNode node2,
                       TColumnIndex column, int& result) override {
    result = 0;
    const TRow* row1 = FullRow(node1);
    const TRow* row2 = FullRow(node2);
    if (row1 == nullptr || row2 == nullptr) return;
    result = CompareRows(node1, *row1, node2, *row2, column);
  }
  void VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) override {
    const TRow* row = FullRow(e.Node);
    if (row == nullptr) return;
    CellText(e.Node, *row, e.Column, e.CellText, e.StaticText);
  }
  void VSTGetHint(TBaseVirtualTree*, PVirtualNode node, TColumnIndex column,
                  TVTTooltipLineBreakStyle&, std::string& hintText) override {
    if (!FConfig.StateHint) return;
    const TRow* row = FullRow(node);
    if (row == nullptr) return;
    std::string staticText;
    CellText(node, *row, column, hintText, staticText);
    hintText = rank_list::StateHint(*row->StockItem, column, hintText);
  }
  void VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                    TColumnIndex column, TVSTTextType textType) override {
    const TRow* row = FullRow(node);
    if (row != nullptr) PaintRowText(targetCanvas, node, *row, column, textType);
  }
  void VSTBeforeCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                          TColumnIndex column, TVTCellPaintMode cellPaintMode,
                          const TRect& cellRect, TRect&) override {
    if (cellPaintMode != TVTCellPaintMode::cpmPaint) return;
    const TRow* row = FullRow(node);
    if (row != nullptr) PaintRowBackground(targetCanvas, node, *row, column, cellRect);
  }
  void VSTAfterCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                         TColumnIndex column, const TRect& cellRect) override {
    const TRow* row = FullRow(node);
    if (row != nullptr) PaintRowDrawing(targetCanvas, node, *row, column, cellRect);
  }
  void VSTClick(TBaseVirtualTree*) override {
    if (!FIsDestroying) ClickFocused(true);
  }
  void VSTNodeClick(TBaseVirtualTree*, const THitInfo&) override {
    if (!FIsDestroying) ClickFocused(false);
  }
  void VSTFocusChanged(TBaseVirtualTree*, PVirtualNode, TColumnIndex) override {
    if (!FIsDestroying) ClickFocused(false);
  }
  void VSTKeyPress(TBaseVirtualTree* sender, char16_t& key) override {
    TVSTBase::VSTKeyPress(sender, key);
    if (key != kEnterKey && key != kSpaceKey) return;
    key = 0;
    VSTClick(sender);
  }
  void VSTShortenString(TBaseVirtualTree*, TCanvas*, PVirtualNode, TColumnIndex,
                        const std::string& s, int, std::string& result, bool& done) override {
    // Cell texts are clipped, never shortened.
    result = s;
    done = true;
  }

  const TRow* FullRow(PVirtualNode node) const {
    const TRow* row = Row(node);
    return row != nullptr && IsFullRow(*row) ? row : nullptr;
  }

  std::string FFilterText;
  std::unordered_map<std::string, PVirtualNode> FDic;
  bool FDebugHeaderVisible = false;
  int FFilteredCount = 0;
  int FNormalVisibleCount = 0;
  bool FShowFilteredNodes = false;
  std::unique_ptr<platform::Timer> FFilterTimer;
  TStockListOptions FColumnOptions;
  const TRankListConfig FConfig;
  platform::TMessageSubscriptions FSubscriptions;

 private:
  static constexpr char16_t kEnterKey = 13;
  static constexpr char16_t kSpaceKey = 32;

  void ApplyDebugHeaderVisible() {
    for (const auto& [first, last] : FConfig.DebugColumns) {
      for (TColumnIndex column = first; column <= last; ++column)
        ChangeColumnVisible(column, FDebugHeaderVisible);
    }
  }

  void SubscribeCommon() {
    FSubscriptions.Add<TMsgStockItemChange>([this](const TMsgStockItemChange& message) {
      if (!message.StockItem) return;
      if (message.ChangeType == TItemChangeType::icRemove) {
        RemoveStock(message.StockItem);
      } else {
        StockChanged(message.StockItem);
      }
    });
    if (FConfig.FilterOnDayMAItemsLoaded) {
      FSubscriptions.Add<TMsgDayMAItemsLoaded>([this](const TMsgDayMAItemsLoaded&) { Filter(); });
    }
    FSubscriptions.Add<TMsgClearData>([this](const TMsgClearData&) { ClearRows(); });
  }
};

template <class TRow>
void TRankListVST<TRow>::Filter() {
  if (FVST == nullptr) return;
  BeginUpdate();
  int filtered = 0;
  int shown = 0;
  for (PVirtualNode node = FVST->GetFirst(); node != nullptr; node = FVST->GetNext(node)) {
    const TRow* row = FullRow(node);
    if (row == nullptr) continue;
    bool hide =
        !FFilterText.empty() && !rank_list::MatchesFilterText(*row->StockItem, FFilterText);
    if (FConfig.ShowFilteredLiftsFilter && FShowFilteredNodes) hide = false;
    if (FVST->IsFiltered(node) != hide) FVST->SetIsFiltered(node, hide);
    ++(hide ? filtered : shown);
  }
  FFilteredCount = filtered;
  FNormalVisibleCount = shown;
  EndUpdate();
}
