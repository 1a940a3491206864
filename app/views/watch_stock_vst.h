#pragma once
// TWatchStockVST: one watch list of the user (DataId 5100, 5101 or 5102) in the user's own order:
// stock rows with the family's columns plus the watch columns (purchase price, profit, score,
// memo), and blank separator rows with a caption. Rows are keyed by their position (Idx); the
// user reorders them by dropping a row onto another, which only asks the member server: the
// collection's answer renumbers the rows, which then sort by Idx and focus the moved row.
//
// Rows hold the collection's item and the master's stock (shared, never raw); a stock the master
// drops is forgotten by its rows, which keep their place. GUI thread only.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/watch_stock_items.h"
#include "platform/message_subscriptions.h"
#include "app/views/stock_list_columns.h"
#include "app/views/vst_base.h"

namespace platform {
class Timer;
}

struct TWatchStockRow {
  TCustomItemPtr<Shared::Data::Items::TWatchStockData> Item;
  TStockItemPtr StockItem;  // null for a blank row or a code the master does not know
  platform::TDateTime HighlightTimeStamp = 0;
  platform::TDateTime TimeStamp = 0;
};

class TWatchStockVST : public TVSTBase {
 public:
  using TWatchStockData = Shared::Data::Items::TWatchStockData;
  using TWatchStockItemPtr = TCustomItemPtr<TWatchStockData>;
  using TWatchStockVSTClick = std::function<void(const TStockItemPtr& stockItem,
                                                 const TWatchStockItemPtr& item, bool isManual)>;
  using TWatchStockVSTDblClick = std::function<void()>;

  static constexpr int kAutoRefreshSortIntervalMs = 30000;
  static constexpr int kAutoRefreshIntervalMs = 500;
  static constexpr int kFilterDelayMs = 1000;
  static constexpr TColumnIndex kFirstDebugColumn = 9;
  static constexpr TColumnIndex kLastDebugColumn = 32;
  static constexpr TColumnIndex kExcludeFilterColumn = 27;
  static constexpr TColumnIndex kSPLSColumn = 31;
  static constexpr TColumnIndex kDebtColumn = 32;
  static constexpr TColumnIndex kAvgPriceColumn = 33;
  static constexpr TColumnIndex kProfitColumn = 34;
  static constexpr TColumnIndex kScoreColumn = 35;
  static constexpr TColumnIndex kMemoColumn = 36;
  static constexpr int kColumnCount = 37;
  static constexpr TColor kHighlightedRowColor = 0x00A4DCB9;
  static constexpr TColor kHighlightedBlankColor = 0x0023F3FF;

  TWatchStockVST(TVirtualStringTree* vst, int dataId);
  ~TWatchStockVST() override;

  int DataId() const { return FDataId; }
  void AddOrUpdate(const TWatchStockItemPtr& item, bool updateHighlightTimeStamp);
  void Remove(const std::string& key);
  void Remove(const TWatchStockData& data);
  void Remove(const TWatchStockItemPtr& item);
  void LoadData();

  void Filter();
  void Filter(const std::string& filterText);
  void FilterDelayed();
  const std::string& FilterText() const { return FFilterText; }
  void SetFilterText(const std::string& value);
  int FilteredCount() const { return FFilteredCount; }
  int NormalVisibleCount() const { return FNormalVisibleCount; }
  void ToggleDebugHeaderVisible();
  void ToggleShowFilteredNodes();
  // False when no row is focused; else the focused row's top-left corner.
  bool GetPt(TPoint& pt) const;
  void DebugLogs(const std::string& tag);

  TWatchStockItemPtr FocusedItem() const;
  void SetOnClick(TWatchStockVSTClick value) { FOnClick = std::move(value); }
  void SetOnDblClick(TWatchStockVSTDblClick value) { FOnDblClick = std::move(value); }
  TWatchStockRow* Row(PVirtualNode node) const;
  PVirtualNode NodeOf(const std::string& key) const;
  PVirtualNode NodeOfIdx(int idx) const;

 protected:
  void VSTGetNodeDataSize(TBaseVirtualTree* sender, int& nodeDataSize) override;
  void VSTFreeNode(TBaseVirtualTree* sender, PVirtualNode node) override;
  void VSTHeaderClick(TVTHeader* sender, const TVTHeaderHitInfo& hitInfo) override {}
  void VSTCompareNodes(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2,
                       TColumnIndex column, int& result) override;
  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;
  void VSTPaintText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                    TColumnIndex column, TVSTTextType textType) override;
  void VSTBeforeCellPaint(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                          TColumnIndex column, TVTCellPaintMode cellPaintMode,
                          const TRect& cellRect, TRect& contentRect) override;
  void VSTAfterCellPaint(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                         TColumnIndex column, const TRect& cellRect) override;
  void VSTAfterItemPaint(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                         const TRect& itemRect) override;
  void VSTDragAllowed(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column,
                      bool& allowed) override;
  void VSTDragOver(TBaseVirtualTree* sender, QObject* source, TShiftState shift, TDragState state,
                   const TPoint& pt, TDropMode mode, uint32_t& effect, bool& accept) override;
  void VSTDragDrop(TBaseVirtualTree* sender, QObject* source, const QMimeData* dataObject,
                   const std::vector<std::string>& formats, TShiftState shift, const TPoint& pt,
                   uint32_t& effect, TDropMode mode) override;
  void VSTClick(TBaseVirtualTree* sender) override;
  void VSTFocusChanged(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column) override;
  void VSTKeyPress(TBaseVirtualTree* sender, char16_t& key) override;

 private:
  void Subscribe();
  bool IsRightButtonDown() const;
  // The row with both its item and its stock, else null.
  const TWatchStockRow* FullRow(PVirtualNode node) const;
  TStockListRow ViewOf(PVirtualNode node, const TWatchStockRow& row) const;
  std::string WatchCellText(const TWatchStockRow& row, TColumnIndex column) const;
  // The profit percent of the row's purchase price at today's close; false when not shown.
  bool ProfitPercent(const TWatchStockRow& row, double& percent) const;
  Shared::Data::Items::TWatchStockItems* Items() const;

  std::string FFilterText;
  std::unordered_map<std::string, PVirtualNode> FDic;
  TWatchStockVSTClick FOnClick;
  TWatchStockVSTDblClick FOnDblClick;
  bool FDebugHeaderVisible = false;
  int FNormalVisibleCount = 0;
  bool FShowFilteredNodes = false;
  int FFilteredCount = 0;
  int FDataId;
  std::unique_ptr<platform::Timer> FFilterTimer;
  TStockListOptions FColumnOptions;
  platform::TMessageSubscriptions FSubscriptions{"TWatchStockVST"};
};
