#pragma once
// TPerfGoldLogicVST: the earnings-capture list, one row per stock picked by the earnings logic
// (PerfGoldLogicItems, DataId 150) with a copy of the record; column 33 names the logic. The
// collection keys its items by stock code and period, so a stock with a quarter and a year item
// has one row showing the record stored last; a removal keeps the row while the stock's other
// item remains. TPerfLogicVST is shared with the turnaround list. GUI thread only.

#include <functional>
#include <string>

#include "app/foundation/data/shared_lists.h"
#include "app/views/record_list_vst.h"

template <class TData, class TItems>
class TPerfLogicVST : public TRecordListVST<TData, TItems> {
  using Base = TRecordListVST<TData, TItems>;

 public:
  using TOnClick = std::function<void(const TStockItemPtr& stockItem, bool isManual)>;
  using TOnDblClick = std::function<void(const TStockItemPtr& stockItem)>;
  static constexpr platform::qt::TColumnIndex kLogicColumn = 33;

  void LoadData() { Base::LoadData(FItems); }
  using Base::LoadData;

  const TOnClick& OnClick() const { return FOnClick; }
  void SetOnClick(TOnClick value) { FOnClick = std::move(value); }
  const TOnDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TOnDblClick value) { FOnDblClick = std::move(value); }

 protected:
  using typename Base::PVirtualNode;
  using typename Base::TColumnIndex;
  using typename Base::TRow;

  TPerfLogicVST(platform::qt::TVirtualStringTree* vst, const char* name, TItems& items);

  void ClickFocused(bool isManual) override {
    if (!FOnClick) return;
    const TRow* row = Base::Row(Base::FocusedNode());
    if (row != nullptr) FOnClick(row->StockItem, isManual);
  }
  void DropCallbacks() override {
    FOnClick = nullptr;
    FOnDblClick = nullptr;
  }
  void CellText(PVirtualNode node, const TRow& row, TColumnIndex column, std::string& cellText,
                std::string& staticText) const override;
  int CompareRows(PVirtualNode node1, const TRow& row1, PVirtualNode node2, const TRow& row2,
                  TColumnIndex column) const override {
    if (column == kLogicColumn) return (row1.Data.LogicIdx > row2.Data.LogicIdx) -
                                       (row1.Data.LogicIdx < row2.Data.LogicIdx);
    return Base::CompareRows(node1, row1, node2, row2, column);
  }

 private:
  // A removal names the item "code|period|": the row shows the stock's other item while the
  // collection holds one, else it goes.
  void RemoveItem(const std::string& itemId);

  TItems& FItems;
  TOnClick FOnClick;
  TOnDblClick FOnDblClick;
};

using TPerfGoldLogicVSTBase =
    TPerfLogicVST<Data::Items::Shared::TPerfGoldLogicData, Data::Items::Shared::TPerfGoldLogicItems>;

class TPerfGoldLogicVST : public TPerfGoldLogicVSTBase {
 public:
  using TPerfGoldLogicVSTClick = TOnClick;
  using TPerfGoldLogicVSTDblClick = TOnDblClick;

  explicit TPerfGoldLogicVST(TVirtualStringTree* vst);
  ~TPerfGoldLogicVST() override;
};
