#pragma once
// TStockCompVST: one expert's stock compositions (TStockCompExItems, DataId 220) under a title
// row per registration date, the newest date on top whichever way the header sorts. Title rows
// stay when their last stock goes; a stock that leaves the master leaves every date it is in.
// After the data server's clear the list rebuilds itself a second later. GUI thread only.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/stock_items.h"
#include "platform/message_subscriptions.h"
#include "app/views/stock_list_columns.h"
#include "app/views/vst_base.h"

namespace platform {
class Timer;
}

namespace Client::VST::StockComp {

using TStockCompExData = ::Shared::Data::Items::TStockCompExData;

enum class TNodeType { ntTitle, ntStock };

struct TNodeData {
  TNodeType NodeType = TNodeType::ntTitle;
  TStockItemPtr StockItem;  // null on title rows
  platform::TDateTime HighlightTimeStamp = 0;
  platform::TDateTime TimeStamp = 0;
  // A stock row's entry; on a title row the last entry added under it.
  TStockCompExData Data;
  std::string StockID;
  std::string TitleID;
};

class TStockCompVST final : public TVSTBase {
 public:
  using TStockCompVSTClick = std::function<void(const TStockItemPtr& stockItem, bool isManual)>;
  using TStockCompVSTDblClick = std::function<void(const TStockItemPtr& stockItem)>;

  static constexpr int kAutoRefreshSortIntervalMs = 5000;
  static constexpr int kAutoRefreshIntervalMs = 500;
  static constexpr int kFilterDelayMs = 1000;
  static constexpr int kReLoadDelayMs = 1000;
  static constexpr TColumnIndex kFirstDebugColumn = 9;
  static constexpr TColumnIndex kLastDebugColumn = 32;
  static constexpr TColumnIndex kExcludeFilterColumn = 27;
  static constexpr TColor kTitleColor = 0x0095F3FE;
  static constexpr TColor kTitleLineColor = 0x00A2A2A2;

  explicit TStockCompVST(TVirtualStringTree* vst);
  ~TStockCompVST() override;

  void AddOrUpdate(const std::string& titleId, const std::string& stockId,
                   const TStockCompExData& data, const TStockItemPtr& item,
                   bool updateHighlightTimeStamp);
  // Through the master; nothing for a code it does not name.
  void AddOrUpdate(const std::string& titleId, const std::string& stockId,
                   const TStockCompExData& data, const std::string& stockCode,
                   bool updateHighlightTimeStamp);
  void AddOrUpdate(const std::string& titleId, const std::string& stockId,
                   const TStockCompExData& data, bool updateHighlightTimeStamp);
  void AddOrUpdate(const TStockCompExData& data, bool updateHighlightTimeStamp);
  // The entry's stock row; its title row stays.
  void Remove(const TStockCompExData& data);
  // Every stock row of the stock.
  void Remove(const TStockItemPtr& item);
  void LoadData(const std::string& expId);
  void LoadData();
  const std::string& ExpId() const { return FExpId; }

  void Filter(const std::string& filterText);
  void Filter();
  void FilterDelayed();
  const std::string& FilterText() const { return FFilterText; }
  void SetFilterText(const std::string& value);
  int FilteredCount() const { return FFilteredCount; }
  int NormalVisibleCount() const { return FNormalVisibleCount; }
  void ToggleDebugHeaderVisible();
  void ToggleShowFilteredNodes();
  void UpdateColumnSettings() {}
  void DebugLogs(const std::string&) {}
  // The focused row's stock; null on a title row or without focus.
  TStockItemPtr FocusedItem() const;
  int StockCount() const { return static_cast<int>(FDic.size()); }
  TNodeData* Row(PVirtualNode node) const;
  PVirtualNode NodeOfStock(const std::string& stockId) const;
  PVirtualNode NodeOfTitle(const std::string& titleId) const;
  const TStockCompVSTClick& OnClick() const { return FOnClick; }
  void SetOnClick(TStockCompVSTClick value) { FOnClick = std::move(value); }
  const TStockCompVSTDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TStockCompVSTDblClick value) { FOnDblClick = std::move(value); }

  // The entry a change array holds; an empty record for one too short or of wrong types.
  static TStockCompExData DecodeEntry(const TJsonArray& ja);

 protected:
  void VSTGetNodeDataSize(TBaseVirtualTree* sender, int& nodeDataSize) override;
  void VSTFreeNode(TBaseVirtualTree* sender, PVirtualNode node) override;
  void VSTHeaderClick(TVTHeader* sender, const TVTHeaderHitInfo& hitInfo) override;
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
  void VSTGetHint(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column,
                  TVTTooltipLineBreakStyle& lineBreakStyle, std::string& hintText) override;
  void VSTClick(TBaseVirtualTree* sender) override;
  void VSTNodeClick(TBaseVirtualTree* sender, const THitInfo& hitInfo) override;
  void VSTFocusChanged(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column) override;
  void VSTKeyPress(TBaseVirtualTree* sender, char16_t& key) override;

 private:
  void Subscribe();
  void ClickFocused(bool isManual);
  void ApplyDebugHeaderVisible();
  // A stock row with its stock, else null.
  const TNodeData* StockRow(PVirtualNode node) const;
  TStockListRow ViewOf(PVirtualNode node, const TNodeData& row) const;

  std::string FFilterText;
  std::unordered_map<std::string, PVirtualNode> FDic;
  std::unordered_map<std::string, PVirtualNode> FTitleDic;
  TStockCompVSTClick FOnClick;
  TStockCompVSTDblClick FOnDblClick;  // stored, never raised
  bool FDebugHeaderVisible = false;
  int FNormalVisibleCount = 0;
  bool FShowFilteredNodes = false;
  int FFilteredCount = 0;
  std::string FExpId;
  std::unique_ptr<platform::Timer> FFilterTimer;
  std::unique_ptr<platform::Timer> FReLoadTimer;
  TStockListOptions FColumnOptions;  // no cross-list marker
  platform::TMessageSubscriptions FSubscriptions{"TStockCompVST"};
};

}  // namespace Client::VST::StockComp
