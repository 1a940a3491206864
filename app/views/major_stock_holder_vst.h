#pragma once
// TMajorStockHolderVST: a company's major shareholders (MajorStockHolderItems, DataId 144), one
// row per entry in the collection's order. GUI thread only.

#include <functional>

#include "app/foundation/data/shared_lists.h"
#include "app/views/roster_vst.h"

namespace Client::VST {

class TMajorStockHolderVST final : public TRosterVST<Data::Items::Shared::TMajorStockHolderData> {
 public:
  using TMajorStockHolderVSTClick = std::function<void(const TDetail& detail, bool isManual)>;
  using TMajorStockHolderVSTDblClick = std::function<void(const TDetail& detail)>;

  explicit TMajorStockHolderVST(TVirtualStringTree* vst);
  ~TMajorStockHolderVST() override;

  const TMajorStockHolderVSTClick& OnClick() const { return FOnClick; }
  void SetOnClick(TMajorStockHolderVSTClick value) { FOnClick = std::move(value); }
  const TMajorStockHolderVSTDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TMajorStockHolderVSTDblClick value) { FOnDblClick = std::move(value); }

 protected:
  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;

 private:
  TMajorStockHolderVSTClick FOnClick;  // the windows may assign them; the list never raises them
  TMajorStockHolderVSTDblClick FOnDblClick;
};

}  // namespace Client::VST
