#pragma once
// TIndexSummaryVST: six fixed rows (KOSPI, KOSDAQ, KOSPI futures, E-mini Nasdaq 100, Shanghai
// composite, dollar-won) with index, change, change rate, the day's candle and the investor
// flows. Rows hold no copy of their data: every cell reads IndexSPSimpleItems when painted (and,
// for the individuals of KOSPI and KOSDAQ, CompositeIndexItems and DailyJisuSPItems), so the
// 500 ms repaint shows the current values, with a flash on values changed within a second.
// GUI thread only.

#include <functional>
#include <map>
#include <string>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/views/vst_base.h"

namespace Client::VST {

struct TIndexSummaryNodeData {
  uint8_t Kind = 0;  // 1 for every row of this list
  Data::Types::TMarketType MarketType = Data::Types::TMarketType::mtNone;
  Shared::Data::Items::TIndexSPSimpleType IndexType = Shared::Data::Items::TIndexSPSimpleType::issNone;
  platform::TDateTime HighlightTimeStamp = 0;  // part of the row layout; unread
  platform::TDateTime TimeStamp = 0;           // when the row was created; unread
};

class TIndexSummaryVST final : public TVSTBase {
 public:
  using TMarketType = Data::Types::TMarketType;
  using TIndexSPSimpleType = Shared::Data::Items::TIndexSPSimpleType;
  using TIndexSummaryVSTClick = std::function<void(TMarketType marketType, bool isManual)>;
  using TIndexSummaryVSTDblClick = std::function<void(TMarketType marketType)>;

  static constexpr int kAutoRefreshSortIntervalMs = 10000;
  static constexpr int kAutoRefreshIntervalMs = 500;
  static constexpr TColor kFlashColor = 0x00E3FAFF;
  static constexpr uint8_t kFlashAlpha = 100;
  static constexpr TColor kHeaderColor = 0x00F3F3F3;
  static constexpr TColor kCandleRiseColor = 0x000000FF;
  static constexpr TColor kCandleFallColor = 0x00FF0000;

  explicit TIndexSummaryVST(TVirtualStringTree* vst);
  ~TIndexSummaryVST() override;

  // "<market ordinal>|<index type ordinal>|".
  static std::string KeyText(TMarketType marketType, TIndexSPSimpleType indexType);
  PVirtualNode NodeOf(const std::string& key) const;

  const TIndexSummaryVSTClick& OnClick() const { return FOnClick; }
  void SetOnClick(TIndexSummaryVSTClick value) { FOnClick = std::move(value); }
  const TIndexSummaryVSTDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TIndexSummaryVSTDblClick value) { FOnDblClick = std::move(value); }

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
  void VSTAdvancedHeaderDraw(TVTHeader* sender, THeaderPaintInfo& paintInfo,
                             THeaderPaintElements elements) override;
  void VSTHeaderDrawQueryElements(TVTHeader* sender, THeaderPaintInfo& paintInfo,
                                  THeaderPaintElements& elements) override;
  void VSTClick(TBaseVirtualTree* sender) override;
  void VSTNodeClick(TBaseVirtualTree* sender, const THitInfo& hitInfo) override;
  void VSTFocusChanged(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column) override;
  void VSTKeyPress(TBaseVirtualTree* sender, char16_t& key) override;

 private:
  const TIndexSummaryNodeData* Row(PVirtualNode node) const;
  void AddRow(TMarketType marketType, TIndexSPSimpleType indexType);
  void ClickFocused(bool isManual);

  std::map<std::string, PVirtualNode> FDic;
  TIndexSummaryVSTClick FOnClick;
  TIndexSummaryVSTDblClick FOnDblClick;  // kept for the window; a double click does nothing
};

}  // namespace Client::VST
