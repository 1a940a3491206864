#pragma once
// TStockIndexDataVST: the daily market money of the KOSPI or the KOSDAQ market (customer
// deposits, receivables, credit balance, futures deposits and the index) from
// KospiStockIndexDataItems (DataId 202) or KosdaqStockIndexDataItems (DataId 204), one row per
// day keyed "<market>|<DateText>", newest first. Filled by LoadData for its market, then follows
// that collection's changes; no periodic re-sort or repaint, header clicks change nothing.
// GUI thread only.

#include <functional>
#include <string>

#include "app/foundation/data/server_lists.h"
#include "app/views/keyed_data_vst.h"

namespace Client::VST {

using TStockIndexDataNodeData = TDataNode<Data::Items::TStockIndexData>;

class TStockIndexDataVST final : public TKeyedDataVST<TStockIndexDataNodeData, std::string> {
 public:
  using TStockIndexData = Data::Items::TStockIndexData;
  using TMarketType = Data::Types::TMarketType;
  using TStockIndexDataItemPtr = TCustomItemPtr<TStockIndexData>;
  using TStockIndexDataVSTClick = std::function<void(const TStockIndexData& data, bool isManual)>;
  using TStockIndexDataVSTDblClick = std::function<void(const TStockIndexData& data)>;

  static constexpr TColor kDateColor = 0x00F2F2F2;

  TStockIndexDataVST(TVirtualStringTree* vst, TMarketType marketType);
  ~TStockIndexDataVST() override;

  TMarketType MarketType() const { return FMarketType; }
  void SetMarketType(TMarketType value) { FMarketType = value; }

  // Invalid records (another market, no DateText, Inmoney1 0) are ignored. A new day goes to the
  // end when isAddMode, else first.
  void AddOrUpdate(const TStockIndexData& data, bool isBatch, bool isAddMode);
  void AddOrUpdate(const TStockIndexDataItemPtr& item, bool isBatch, bool isAddMode);
  void Remove(const std::string& key) { RemoveKey(key); }
  void Remove(const TStockIndexData& data) { RemoveKey(data.Key()); }
  // Rows and keys.
  void ClearEx() { ClearRows(); }
  // No column depends on it here.
  void ToggleDebugHeaderVisible() {}

  const TStockIndexDataVSTClick& OnClick() const { return FOnClick; }
  void SetOnClick(TStockIndexDataVSTClick value) { FOnClick = std::move(value); }
  const TStockIndexDataVSTDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TStockIndexDataVSTDblClick value) { FOnDblClick = std::move(value); }

 protected:
  void LoadRows() override;
  std::string KeyOf(const TNodeData& row) const override { return row.Data.Key(); }
  void VSTHeaderClick(TVTHeader* sender, const TVTHeaderHitInfo& hitInfo) override;
  void VSTCompareNodes(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2,
                       TColumnIndex column, int& result) override;
  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;
  void VSTPaintText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                    TColumnIndex column, TVSTTextType textType) override;
  void VSTBeforeCellPaint(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                          TColumnIndex column, TVTCellPaintMode cellPaintMode,
                          const TRect& cellRect, TRect& contentRect) override;
  void VSTClick(TBaseVirtualTree* sender) override;
  void VSTFocusChanged(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column) override;

 private:
  // The collection of the market; null for mtNone.
  Data::Items::TStockIndexDataItems* MarketItems() const;
  int MarketDataId() const;

  TMarketType FMarketType;
  TStockIndexDataVSTClick FOnClick;
  TStockIndexDataVSTDblClick FOnDblClick;  // kept for the window; the list never raises it
};

}  // namespace Client::VST
