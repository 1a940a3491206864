#pragma once
// TCustomTodayTradeVST: today's orders of the account and their fills in the order window, keyed
// by order number, new orders on top, sorted by order number descending at first. GUI thread
// only.

#include "app/broker/open_api_types.h"
#include "app/broker/today_order_items.h"
#include "app/views/keyed_account_vst.h"

class TCustomTodayTradeVST
    : public TKeyedAccountVST<OpenApi::Data::TodayOrderItems::TTodayOrderItem,
                              OpenApi::Data::TodayOrderItems::TTodayOrderItems> {
 public:
  using TTodayOrderItem = OpenApi::Data::TodayOrderItems::TTodayOrderItem;

  static constexpr TColumnIndex kSumContractColumn = 7;

  explicit TCustomTodayTradeVST(TVirtualStringTree* vst);
  ~TCustomTodayTradeVST() override;

  void LoadData(const std::shared_ptr<OpenApi::Data::TodayOrderItems::TTodayOrderItems>& items) {
    LoadList(items);
  }
  using TKeyedAccountVST::LoadData;
  // Kiwoom reports no running fill total.
  void ApplyiColumns(OpenApi::Types::TOpenApiType openApiType);

 protected:
  std::shared_ptr<OpenApi::Data::TodayOrderItems::TTodayOrderItems> Items(
      OpenApi::Core::TOpenApiCore& core) const override {
    return core.TodayOrderItems();
  }

  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;
  void VSTPaintText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                    TColumnIndex column, TVSTTextType textType) override;
  void VSTCompareNodes(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2,
                       TColumnIndex column, int& result) override;
};
