#pragma once
// TSPLogicVST: the supply/demand capture list, one row per stock of the investor-flow screening
// collection (SPLogicItems, DataId 10) joined with the stock's live state from the stock master.
// It follows its collection and the master through in-process messages, keeps its order by the
// framework's periodic re-sort (every 30 s), repaints on the 500 ms tick, highlights a row that
// arrives while it is open for 60 s, flashes price and volume cells when they change, and
// filters rows by a search text one second after a burst of changes.
//
// Rows hold the collection's item and the master's stock (shared, never raw). A row exists only
// for a code the master knows, at most one per code; FDic holds exactly the codes of the rows.
// GUI thread only.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/logic_items.h"
#include "app/foundation/data/stock_items.h"
#include "platform/message_subscriptions.h"
#include "app/views/stock_list_columns.h"
#include "app/views/vst_base.h"

namespace platform {
class Timer;
}

// The row record of the tree's nodes.
struct TSPLogicRow {
  TCustomItemPtr<Data::Items::TSPLogicData> Data;
  TStockItemPtr StockItem;
  platform::TDateTime TimeStamp = 0;  // last add or update; 0 marks the row during a reload
  platform::TDateTime HighlightTimeStamp = 0;  // when it arrived highlighted; 0 for none
};

class TSPLogicVST : public TVSTBase {
 public:
  using TSPLogicItemPtr = TCustomItemPtr<Data::Items::TSPLogicData>;
  // isManual: a click, Enter or Space; false when the row was reached by focus or a node click.
  using TSPLogicVSTOnClick = std::function<void(const TStockItemPtr& stockItem,
                                                const TSPLogicItemPtr& item, bool isManual)>;
  using TSPLogicVSTDblClick = TSPLogicVSTOnClick;

  static constexpr int kAutoRefreshSortIntervalMs = 30000;
  static constexpr int kAutoRefreshIntervalMs = 500;
  static constexpr int kFilterDelayMs = 1000;
  static constexpr TColumnIndex kFirstDebugColumn = 9;
  static constexpr TColumnIndex kLastDebugColumn = 35;
  static constexpr TColumnIndex kExcludeFilterColumn = 27;

  explicit TSPLogicVST(TVirtualStringTree* vst);
  ~TSPLogicVST() override;

  // A new row is placed in sorted order; highlight marks it as arrived now.
  void AddOrUpdate(const TSPLogicItemPtr& item, bool updateHighlightTimeStamp);
  void Remove(const std::string& stockCode);
  void Remove(const TSPLogicItemPtr& item);
  bool Exists(const std::string& stockCode) const;
  // Mark and sweep: rows of the collection stay (without highlight), the others go.
  void LoadData();
  void LoadData(const Data::Items::TSPLogicItems& spLogics);

  void Filter();
  void Filter(const std::string& filterText);
  void FilterDelayed();
  const std::string& FilterText() const { return FFilterText; }
  void SetFilterText(const std::string& value);
  int FilteredCount() const { return FFilteredCount; }
  int NormalVisibleCount() const { return FNormalVisibleCount; }
  bool ShowFilteredNodes() const { return FShowFilteredNodes; }
  bool DebugHeaderVisible() const { return FDebugHeaderVisible; }
  void ToggleDebugHeaderVisible();
  void ToggleShowFilteredNodes();
  // One line per row, in tree order, under tag.
  void DebugLogs(const std::string& tag);

  TColumnIndex SortColumn() const;
  void SetSortColumn(TColumnIndex column);
  // The focused row's item; null when no row is focused.
  TSPLogicItemPtr FocusedItem() const;
  const TSPLogicVSTOnClick& OnClick() const { return FOnClick; }
  void SetOnClick(TSPLogicVSTOnClick value) { FOnClick = std::move(value); }
  const TSPLogicVSTDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TSPLogicVSTDblClick value) { FOnDblClick = std::move(value); }
  // The row of a node, null for none.
  TSPLogicRow* Row(PVirtualNode node) const;
  PVirtualNode NodeOf(const std::string& stockCode) const;

 protected:
  void VSTGetNodeDataSize(TBaseVirtualTree* sender, int& nodeDataSize) override;
  void VSTFreeNode(TBaseVirtualTree* sender, PVirtualNode node) override;
  void VSTHeaderClick(TVTHeader* sender, const TVTHeaderHitInfo& hitInfo) override;
  void VSTCompareNodes(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2,
                       TColumnIndex column, int& result) override;
  void VSTPaintText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                    TColumnIndex column, TVSTTextType textType) override;
  void VSTBeforeCellPaint(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                          TColumnIndex column, TVTCellPaintMode cellPaintMode,
                          const TRect& cellRect, TRect& contentRect) override;
  void VSTAfterCellPaint(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                         TColumnIndex column, const TRect& cellRect) override;
  void VSTClick(TBaseVirtualTree* sender) override;
  void VSTNodeClick(TBaseVirtualTree* sender, const THitInfo& hitInfo) override;
  void VSTFocusChanged(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column) override;
  void VSTKeyPress(TBaseVirtualTree* sender, char16_t& key) override;
  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;
  void VSTShortenString(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                        TColumnIndex column, const std::string& s, int textSpace,
                        std::string& result, bool& done) override;

 private:
  void Subscribe();
  void ApplyDebugHeaderVisible();
  void ClickFocused(bool isManual);
  // The row with both its item and its stock, else null.
  const TSPLogicRow* FullRow(PVirtualNode node) const;
  TStockListRow ViewOf(PVirtualNode node, const TSPLogicRow& row) const;

  std::string FFilterText;
  std::unordered_map<std::string, PVirtualNode> FDic;
  TSPLogicVSTOnClick FOnClick;
  TSPLogicVSTDblClick FOnDblClick;
  bool FDebugHeaderVisible = false;
  int FFilteredCount = 0;
  int FNormalVisibleCount = 0;
  bool FShowFilteredNodes = false;
  std::unique_ptr<platform::Timer> FFilterTimer;
  TStockListOptions FColumnOptions;
  platform::TMessageSubscriptions FSubscriptions{"TSPLogicVST"};
};
