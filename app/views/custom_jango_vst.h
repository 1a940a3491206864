#pragma once
// TCustomJangoVST: the account's positions in the order window, keyed by the position key (item
// code, money type and loan date), new positions at the end; a credit position's name is marked.
// GUI thread only.

#include "app/broker/jango_items.h"
#include "app/views/keyed_account_vst.h"

class TCustomJangoVST : public TKeyedAccountVST<OpenApi::Data::JangoItems::TJangoItem,
                                                OpenApi::Data::JangoItems::TJangoItems> {
 public:
  using TJangoItem = OpenApi::Data::JangoItems::TJangoItem;

  explicit TCustomJangoVST(TVirtualStringTree* vst);
  ~TCustomJangoVST() override;

  void LoadData(const std::shared_ptr<OpenApi::Data::JangoItems::TJangoItems>& items) {
    LoadList(items);
  }
  using TKeyedAccountVST::LoadData;

 protected:
  std::shared_ptr<OpenApi::Data::JangoItems::TJangoItems> Items(
      OpenApi::Core::TOpenApiCore& core) const override {
    return core.JangoItems();
  }
  bool AddsEventRowsFirst() const override { return false; }
  bool IteratesFromTheEnd() const override { return true; }
  bool IgnoresEventsWithoutItem() const override { return true; }

  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;
  void VSTPaintText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                    TColumnIndex column, TVSTTextType textType) override;
  void VSTCompareNodes(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2,
                       TColumnIndex column, int& result) override;
};
