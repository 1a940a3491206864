#pragma once
// TStockThemeVST: one theme set of the theme core as a two-level tree, a row per theme (ranked,
// labelled by the set's type, coloured by the sign of its change rate) with the theme's stocks as
// its children. Stock rows carry the stock-list family's columns 0-30 and the reserve and debt
// ratios (31, 32); a stock of two themes has a row under each. Theme rows keep rank 1 on top in
// both sort directions; the filter hides stock rows only. The theme core's messages rebuild,
// clear and re-sort it; the master's removal of a stock deletes its rows.
//
// Rows hold the theme, the theme item and the stock shared. FThemeDic maps theme ids to theme
// rows, FDic theme-item ids to stock rows. GUI thread only.

#include <functional>
#include <string>
#include <unordered_map>

#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/stock_themes.h"
#include "platform/message_subscriptions.h"
#include "app/views/stock_list_columns.h"
#include "app/views/vst_base.h"

namespace Client::VST::StockTheme {

enum class TNodeType { ntTheme = 0, ntStock = 1 };

struct TNodeData {
  TNodeType NodeType = TNodeType::ntTheme;
  TStockThemePtr Theme;
  platform::TDateTime HighlightTimeStamp = 0;  // stock rows: marked as new; 0 for none
  platform::TDateTime TimeStamp = 0;           // last add or refresh
  TStockThemeItemPtr ThemeItem;                // stock rows
  TStockItemPtr StockItem;                     // stock rows
};

class TStockThemeVST final : public TVSTBase {
 public:
  // isManual: a click, Enter or Space; false when the row was reached by focus or a node click.
  // The stock is null for a theme row.
  using TStockThemeVSTClick = std::function<void(const TStockItemPtr& stockItem, bool isManual)>;
  using TStockThemeVSTDblClick = std::function<void(const TStockItemPtr& stockItem)>;

  static constexpr int kAutoRefreshSortIntervalMs = 10000;
  static constexpr int kAutoRefreshIntervalMs = 500;
  static constexpr TColumnIndex kFirstDebugColumn = 9;
  static constexpr TColumnIndex kLastDebugColumn = 32;
  static constexpr TColumnIndex kExcludeFilterColumn = 27;
  static constexpr TColor kRiseThemeColor = 0x00DADAFF;
  static constexpr TColor kFlatThemeColor = 0x0095F3FE;
  static constexpr TColor kFallThemeColor = 0x00FFE4D0;
  static constexpr TColor kThemeLineColor = 0x00A2A2A2;

  TStockThemeVST(TVirtualStringTree* vst, const std::string& stockThemesId);
  ~TStockThemeVST() override;

  // The item's theme row, then its stock row when the master names the stock.
  void AddOrUpdate(const TStockThemeItemPtr& item, bool updateHighlightTimeStamp);
  // Every row of the stock, in all themes.
  void Remove(const TStockItemPtr& stockItem);
  void RemoveThemeItem(const std::string& themeItemId);
  void ClearAll();
  // Rebuilds the tree from the theme core's set, then applies FocusThemeName.
  void LoadData();

  void Filter();
  void Filter(const std::string& filterText);
  const std::string& FilterText() const { return FFilterText; }
  void SetFilterText(const std::string& value);
  int FilteredCount() const { return FFilteredCount; }
  int NormalVisibleCount() const { return FNormalVisibleCount; }
  bool ShowFilteredNodes() const { return FShowFilteredNodes; }
  bool DebugHeaderVisible() const { return FDebugHeaderVisible; }
  bool ShowPercent() const { return FShowPercent; }
  void ToggleDebugHeaderVisible();
  void ToggleShowFilteredNodes();
  // The theme rows show the other form from their next repaint on.
  void ToggleShowPercent() { FShowPercent = !FShowPercent; }
  void DebugLogs(const std::string&) {}

  // The focused row's stock; null for a theme row or no focus.
  TStockItemPtr FocusedItem() const;
  int StockCount() const { return static_cast<int>(FDic.size()); }
  const std::string& StockThemesId() const { return FStockThemesId; }
  const TStockThemesPtr& StockThemes() const { return FStockThemes; }
  TStockThemesType StockThemesType() const;
  const std::string& FocusThemeName() const { return FFocusThemeName; }
  // Focuses the theme at the top once the tree has rows; kept until then.
  void SetFocusThemeName(const std::string& value);
  const TStockThemeVSTClick& OnClick() const { return FOnClick; }
  void SetOnClick(TStockThemeVSTClick value) { FOnClick = std::move(value); }
  const TStockThemeVSTDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TStockThemeVSTDblClick value) { FOnDblClick = std::move(value); }

  TNodeData* Row(PVirtualNode node) const;
  PVirtualNode ThemeNodeOf(const std::string& themeId) const;
  PVirtualNode StockNodeOf(const std::string& themeItemId) const;
  // The text of a theme row's column 0 and its static text.
  void ThemeLine(const TStockTheme& theme, std::string& text, std::string& staticText) const;

 protected:
  void VSTGetNodeDataSize(TBaseVirtualTree* sender, int& nodeDataSize) override;
  void VSTFreeNode(TBaseVirtualTree* sender, PVirtualNode node) override;
  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;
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

 private:
  void Subscribe();
  void ApplyDebugHeaderVisible();
  void ApplyFocusThemeName();
  void ClickFocused(bool isManual);
  // A stock row with its stock, else null.
  const TNodeData* StockRow(PVirtualNode node) const;
  TStockListRow ViewOf(PVirtualNode node, const TNodeData& row) const;

  std::string FFilterText;
  std::unordered_map<std::string, PVirtualNode> FDic;
  std::unordered_map<std::string, PVirtualNode> FThemeDic;
  TStockThemeVSTClick FOnClick;
  TStockThemeVSTDblClick FOnDblClick;  // stored, never raised
  bool FDebugHeaderVisible = false;
  int FNormalVisibleCount = 0;
  bool FShowFilteredNodes = false;
  int FFilteredCount = 0;
  std::string FStockThemesId;
  TStockThemesPtr FStockThemes;
  bool FShowPercent = true;
  std::string FFocusThemeName;
  bool FIsLoading = false;
  TStockListOptions FColumnOptions;
  platform::TMessageSubscriptions FSubscriptions{"TStockThemeVST"};
};

}  // namespace Client::VST::StockTheme
