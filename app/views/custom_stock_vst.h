#pragma once
// TCustomStockVST: a plain stock list whose rows the window's load procedure decides (the
// rank-logic window's top-decline tab). A row is a stock and nothing else; an item change of the
// followed collection refreshes its stock's row and keeps an existing row's highlight.
// GUI thread only.

#include <functional>
#include <string>

#include "app/views/caller_filled_vst.h"

namespace Client::VST::CustomStock {

struct TNodeData {
  TStockItemPtr StockItem;
  platform::TDateTime HighlightTimeStamp = 0;
  platform::TDateTime TimeStamp = 0;
};

class TCustomStockVST final : public TCallerFilledVST<TNodeData> {
 public:
  using TLoadProc = std::function<void(TCustomStockVST& customStockVST)>;
  using TCustomStockVSTClick = std::function<void(const TStockItemPtr& stockItem, bool isManual)>;
  using TCustomStockVSTDblClick = std::function<void(const TStockItemPtr& stockItem)>;

  TCustomStockVST(TVirtualStringTree* vst, int dataId, TColumnIndex sortColumnIdx,
                  TSortDirection sortDirection, TLoadProc loadProc);
  ~TCustomStockVST() override;

  // A new row is highlighted now when asked; an existing row keeps its mark.
  void AddOrUpdate(const TStockItemPtr& item, bool updateHighlightTimeStamp);
  void AddOrUpdate(const std::string& stockCode, bool updateHighlightTimeStamp);

  const TLoadProc& LoadProc() const { return FLoadProc; }
  void SetLoadProc(TLoadProc value) { FLoadProc = std::move(value); }
  const TCustomStockVSTClick& OnClick() const { return FOnClick; }
  void SetOnClick(TCustomStockVSTClick value) { FOnClick = std::move(value); }
  const TCustomStockVSTDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TCustomStockVSTDblClick value) { FOnDblClick = std::move(value); }

 protected:
  void RunLoadProc() override;
  void ApplyItemChange(const TMsgCustomItemChange& message) override;
  void RaiseClick(const TNodeData& row, bool isManual) override;
  void ClearClickEvents() override;
  void VSTCompareNodes(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2,
                       TColumnIndex column, int& result) override;
  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;
  void VSTPaintText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                    TColumnIndex column, TVSTTextType textType) override;

 private:
  TLoadProc FLoadProc;
  TCustomStockVSTClick FOnClick;
  TCustomStockVSTDblClick FOnDblClick;  // stored, never raised
};

}  // namespace Client::VST::CustomStock
