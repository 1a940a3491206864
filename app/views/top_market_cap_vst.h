#pragma once
// TTopMarketCapVST: the stocks of the largest market capitalisation of all markets, KOSPI or
// KOSDAQ (DataIds 160, 162, 164 by type), one row per stock with a copy of the record; it opens
// sorted by the server's rank. GUI thread only.

#include <functional>
#include <string>

#include "app/foundation/data/shared_data_items.h"
#include "app/views/record_list_vst.h"

using TTopMarketCapVSTBase =
    TRecordListVST<Shared::Data::Items::TTopMarketCapData, Shared::Data::Items::TTopMarketCapItems>;

class TTopMarketCapVST : public TTopMarketCapVSTBase {
 public:
  using TTopMarketCapType = Shared::Data::Items::TTopMarketCapType;
  using TTopMarketCapVSTClick = std::function<void(const TStockItemPtr& stockItem, bool isManual)>;
  using TTopMarketCapVSTDblClick = std::function<void(const TStockItemPtr& stockItem)>;
  static constexpr TColumnIndex kMarketCapColumn = 33;
  static constexpr TColumnIndex kRankColumn = 34;

  TTopMarketCapVST(TVirtualStringTree* vst, TTopMarketCapType topMarketCapType);
  ~TTopMarketCapVST() override;

  TTopMarketCapType TopMarketCapType() const { return FTopMarketCapType; }
  // Nothing when the type has no collection.
  void LoadData();
  using TTopMarketCapVSTBase::LoadData;

  const TTopMarketCapVSTClick& OnClick() const { return FOnClick; }
  void SetOnClick(TTopMarketCapVSTClick value) { FOnClick = std::move(value); }
  const TTopMarketCapVSTDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TTopMarketCapVSTDblClick value) { FOnDblClick = std::move(value); }

 protected:
  void ClickFocused(bool isManual) override;
  void DropCallbacks() override;
  void CellText(PVirtualNode node, const TRow& row, TColumnIndex column, std::string& cellText,
                std::string& staticText) const override;
  int CompareRows(PVirtualNode node1, const TRow& row1, PVirtualNode node2, const TRow& row2,
                  TColumnIndex column) const override;

 private:
  TTopMarketCapType FTopMarketCapType;
  TTopMarketCapVSTClick FOnClick;
  TTopMarketCapVSTDblClick FOnDblClick;
};
