#pragma once
// TSPDetailVST: a stock's daily net buying by sixteen investor types with close, change rate and
// volume (SPDetailItems, DataId 100), one row per day, newest first; today's row shows the live
// close and change rate of the stock master. Header clicks change nothing; the chart window
// spreads the columns over the tree's width (ExecSpringColumnsFull). GUI thread only.

#include <functional>

#include "app/foundation/data/daily_series_lists.h"
#include "app/views/stock_keyed_vst.h"

namespace Client::VST {

using TSPDetailNodeData = TDataNode<Data::Types::TSPDetail>;

class TSPDetailVST final : public TStockKeyedVST<TSPDetailNodeData, platform::TDateTime> {
 public:
  using TSPDetail = Data::Types::TSPDetail;
  using TSPDetailItemPtr = TCustomItemPtr<Data::Items::TSPDetails>;
  using TSPDetailVSTClick = std::function<void(const TStockItemPtr& stockItem, bool isManual)>;
  using TSPDetailVSTDblClick = std::function<void(const TStockItemPtr& stockItem)>;

  static constexpr int kColumnCount = 20;
  static constexpr TColor kStripeColor = 0x00F2F2F2;
  static constexpr TColor kForeignColor = 0x00C1FFFF;            // column 2
  static constexpr TColor kInstitutionColor = 0x00FFF2DF;        // columns 3 and 12
  static constexpr TColor kIndividualColor = 0x00FFF2FE;         // column 4
  static constexpr int kSpringReserve = 22;                      // the vertical scroll bar's room

  explicit TSPDetailVST(TVirtualStringTree* vst);
  ~TSPDetailVST() override;

  // Keyed by the day of T; a detail without T takes the stock's last trade time.
  void AddOrUpdate(const TSPDetail& spDetail, bool isBatch);
  void AddOrUpdate(const TSPDetailItemPtr& item, bool isBatch);
  void Remove(TDateTime date);
  void Remove(const TSPDetail& spDetail) { Remove(spDetail.T); }
  // Visible columns at their minimum width plus an equal share of the spare width; what does not
  // divide goes to the last visible column.
  void ExecSpringColumnsFull();

  const TSPDetailVSTClick& OnClick() const { return FOnClick; }
  void SetOnClick(TSPDetailVSTClick value) { FOnClick = std::move(value); }
  const TSPDetailVSTDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TSPDetailVSTDblClick value) { FOnDblClick = std::move(value); }

 protected:
  void LoadRows() override;
  TDateTime KeyOf(const TNodeData& row) const override { return platform::DateOf(row.Data.T); }
  void VSTHeaderClick(TVTHeader* sender, const TVTHeaderHitInfo& hitInfo) override;
  void VSTAdvancedHeaderDraw(TVTHeader* sender, THeaderPaintInfo& paintInfo,
                             THeaderPaintElements elements) override;
  void VSTHeaderDrawQueryElements(TVTHeader* sender, THeaderPaintInfo& paintInfo,
                                  THeaderPaintElements& elements) override;
  void VSTCompareNodes(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2,
                       TColumnIndex column, int& result) override;
  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;
  void VSTPaintText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                    TColumnIndex column, TVSTTextType textType) override;
  void VSTBeforeCellPaint(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                          TColumnIndex column, TVTCellPaintMode cellPaintMode,
                          const TRect& cellRect, TRect& contentRect) override;

 private:
  // The close and change rate the row shows: the master's live ones on today's row.
  double ShownClose(const TSPDetail& data) const;
  double ShownChangeRate(const TSPDetail& data) const;

  TSPDetailVSTClick FOnClick;  // the windows may assign them; the list never raises them
  TSPDetailVSTDblClick FOnDblClick;
};

}  // namespace Client::VST
