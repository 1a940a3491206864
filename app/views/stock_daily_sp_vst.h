#pragma once
// TStockDailySPVST: a stock's daily net buying of foreign brokers, foreigners, institutions and
// individuals (DailySPItems, DataId 16), one row per day, newest first. Follows the pushed
// changes of its stock's item and reloads when the list or the stock's series arrives.
// GUI thread only.

#include <functional>

#include "app/foundation/data/daily_series_lists.h"
#include "app/views/stock_keyed_vst.h"

namespace Client::VST {

using TStockDailySPNodeData = TDataNode<Data::Types::TSPSimple>;

class TStockDailySPVST final : public TStockKeyedVST<TStockDailySPNodeData, platform::TDateTime> {
 public:
  using TSPSimple = Data::Types::TSPSimple;
  using TDailySPItemPtr = TCustomItemPtr<Data::Items::TDailySPData>;
  using TStockDailySPVSTClick = std::function<void(const TStockItemPtr& stockItem, bool isManual)>;
  using TStockDailySPVSTDblClick = std::function<void(const TStockItemPtr& stockItem)>;

  static constexpr TColor kDateColor = 0x00F2F2F2;

  explicit TStockDailySPVST(TVirtualStringTree* vst);
  ~TStockDailySPVST() override;

  // Keyed by the day of T; an entry without T is ignored.
  void AddOrUpdate(const TSPSimple& spSimple, bool isBatch);
  void AddOrUpdate(const TDailySPItemPtr& item, bool isBatch);
  void Remove(TDateTime date);
  void Remove(const TSPSimple& spSimple) { Remove(spSimple.T); }

  const TStockDailySPVSTClick& OnClick() const { return FOnClick; }
  void SetOnClick(TStockDailySPVSTClick value) { FOnClick = std::move(value); }
  const TStockDailySPVSTDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TStockDailySPVSTDblClick value) { FOnDblClick = std::move(value); }

 protected:
  void LoadRows() override;
  TDateTime KeyOf(const TNodeData& row) const override { return platform::DateOf(row.Data.T); }
  void VSTCompareNodes(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2,
                       TColumnIndex column, int& result) override;
  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;
  void VSTPaintText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                    TColumnIndex column, TVSTTextType textType) override;
  void VSTBeforeCellPaint(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                          TColumnIndex column, TVTCellPaintMode cellPaintMode,
                          const TRect& cellRect, TRect& contentRect) override;

 private:
  TStockDailySPVSTClick FOnClick;  // the windows may assign them; the list never raises them
  TStockDailySPVSTDblClick FOnDblClick;
};

}  // namespace Client::VST
