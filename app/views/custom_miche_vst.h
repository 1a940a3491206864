#pragma once
// TCustomMicheVST: the account's open (unfilled) orders in the order window, keyed by order
// number, new orders on top; each row has a cancel button (the picture the order window hands
// over) whose click is reported, never acted on. Orders being cancelled are painted in their own
// colour. GUI thread only.

#include <QPixmap>

#include "app/broker/miche_items.h"
#include "app/views/keyed_account_vst.h"

class TCustomMicheVST
    : public TKeyedAccountVST<OpenApi::Data::MicheItems::TMicheItem,
                              OpenApi::Data::MicheItems::TMicheItems> {
 public:
  using TMicheItem = OpenApi::Data::MicheItems::TMicheItem;

  static constexpr TColumnIndex kCancelColumn = 17;
  static constexpr TColor kCancelingColor = 0x0033EBFF;

  explicit TCustomMicheVST(TVirtualStringTree* vst);
  ~TCustomMicheVST() override;

  void LoadData(const std::shared_ptr<OpenApi::Data::MicheItems::TMicheItems>& items) {
    LoadList(items);
  }
  using TKeyedAccountVST::LoadData;
  const QPixmap& CancelPngImage() const { return FCancelPngImage; }
  void SetCancelPngImage(const QPixmap& value) { FCancelPngImage = value; }
  void SetOnCancelClick(TItemClick value) { FOnCancelClick = std::move(value); }

 protected:
  std::shared_ptr<OpenApi::Data::MicheItems::TMicheItems> Items(
      OpenApi::Core::TOpenApiCore& core) const override {
    return core.MicheItems();
  }
  void RowAdded(TMicheItem& item) override;
  bool RowColor(const TMicheItem& item, TColor& color) const override;
  bool ColumnClicked(const TItemPtr& item, TColumnIndex column) override;

  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;
  void VSTPaintText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                    TColumnIndex column, TVSTTextType textType) override;
  void VSTCompareNodes(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2,
                       TColumnIndex column, int& result) override;
  void VSTAfterCellPaint(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                         TColumnIndex column, const TRect& cellRect) override;

 private:
  QPixmap FCancelPngImage;
  TItemClick FOnCancelClick;
};
