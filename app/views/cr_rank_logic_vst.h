#pragma once
// TCRRankLogicVST: the change-rate rank, one row per stock of CRRankLogicItems (DataId 14), sorted
// by the change rate descending and re-sorted every 10 s. Its tail shows the reserve and debt
// ratios and the stock's three scores; a cell's hint is its text, with the stock's state after
// the name. GUI thread only.

#include "app/foundation/data/server_lists.h"
#include "app/views/logic_item_vst.h"

// The tail of both rank lists: 31 reserve ratio, 32 debt ratio, 33-35 the scores, 0 decimals.
template <class TData>
class TRankLogicVST : public TLogicItemVST<TData> {
  using Base = TLogicItemVST<TData>;

 protected:
  using typename Base::PVirtualNode;
  using typename Base::TColumnIndex;
  using typename Base::TRow;
  using Base::Base;

  void CellText(PVirtualNode node, const TRow& row, TColumnIndex column, std::string& cellText,
                std::string& staticText) const override {
    cellText.clear();
    staticText.clear();
    if (rank_list::ScoreColumnText(*row.StockItem, column, 0, cellText)) return;
    Base::CellText(node, row, column, cellText, staticText);
  }
  int CompareRows(PVirtualNode node1, const TRow& row1, PVirtualNode node2, const TRow& row2,
                  TColumnIndex column) const override {
    int result = 0;
    if (rank_list::ScoreColumnCompare(*row1.StockItem, *row2.StockItem, column, result))
      return result;
    return Base::CompareRows(node1, row1, node2, row2, column);
  }
};

TRankListConfig RankLogicConfig(const char* name);

class TCRRankLogicVST : public TRankLogicVST<Data::Items::TCRRankLogicData> {
 public:
  using TCRRankLogicVSTClick = TOnClick;
  using TCRRankLogicVSTDblClick = TOnDblClick;

  explicit TCRRankLogicVST(TVirtualStringTree* vst);
  ~TCRRankLogicVST() override;
};
