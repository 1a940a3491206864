#pragma once
// TCheVST: the latest executions of the stock open in the order window, newest on top, at most
// MaxCount rows. Rows are copies of the executions; executions of other stocks are ignored.
// GUI thread only; subscribed to the broker bus from creation to destruction.

#include <functional>
#include <string>

#include "app/broker/che_items.h"
#include "app/broker/open_api_events.h"
#include "app/views/vst_base.h"

class TCheVST : public TVSTBase {
 public:
  using TCheItem = OpenApi::Data::CheItems::TCheItem;
  using TCheItemClick = std::function<void(const TCheItem* cheItem)>;
  using TIterSelected = std::function<void(PVirtualNode node, const TCheItem& item, bool& stop)>;

  TCheVST(TVirtualStringTree* vst, int maxCount);
  ~TCheVST() override;

  const std::string& ItemCode() const { return FItemCode; }
  // A different code clears the rows.
  void SetItemCode(const std::string& value);
  int MaxCount() const { return FMaxCount; }
  bool ShowActiveOnly() const { return FShowActiveOnly; }
  void SetShowActiveOnly(bool value) { FShowActiveOnly = value; }
  void SetOnCheItemClick(TCheItemClick value) { FOnCheItemClick = std::move(value); }

  // On top; the oldest row goes when the list is full.
  void AddItem(const TCheItem& item);
  void Load() {}
  void IterSelectedNodes(const TIterSelected& iter);
  void OnCheItemEvent(const OpenApi::Events::TOpenApiEvent<TCheItem>& event);
  void OnCheItemsDataEvent(
      const OpenApi::Events::TOpenApiEvent<OpenApi::Data::CheItems::TCheItemsData>& event);
  TCheItem* Row(PVirtualNode node) const;

 protected:
  void VSTGetNodeDataSize(TBaseVirtualTree* sender, int& nodeDataSize) override;
  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;
  void VSTPaintText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                    TColumnIndex column, TVSTTextType textType) override;
  void VSTHeaderClick(TVTHeader* sender, const TVTHeaderHitInfo& hitInfo) override {}
  void VSTClick(TBaseVirtualTree* sender) override;

 private:
  std::string FItemCode;
  int FMaxCount;
  bool FShowActiveOnly = false;
  TCheItemClick FOnCheItemClick;
  // Last: ends before the state its handlers touch.
  OpenApi::Events::TOpenApiEventSubscriptions FOpenApiSubscriptions{this};
};
