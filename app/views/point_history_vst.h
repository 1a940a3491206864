#pragma once
// TPointHistoryVST: the user's point history, one row per point operation (requested points,
// change, balance, operator, time) in the order the member service gave them. The window hands
// it the items of an answer; the rows are copies and header clicks never reorder them. GUI
// thread only.

#include "app/client/member_protocols.h"
#include "app/views/vst_base.h"

class TPointHistoryVST : public TVSTBase {
 public:
  static constexpr TColumnIndex kNoColumn = 0;
  static constexpr TColumnIndex kOpTypeColumn = 1;
  static constexpr TColumnIndex kReqPointColumn = 2;
  static constexpr TColumnIndex kDeltaPointColumn = 3;
  static constexpr TColumnIndex kPointColumn = 4;
  static constexpr TColumnIndex kOperatorColumn = 5;
  static constexpr TColumnIndex kOpTimeColumn = 6;

  using TVSTBase::TVSTBase;
  ~TPointHistoryVST() override;

  // Replaces every row by one copy per item, in order.
  void LoadData(const Protocols::TPointHistoryItemsData& itemsData);
  // The row of a node, null for none.
  Protocols::TPointHistoryItemData* Row(PVirtualNode node) const;

 protected:
  void VSTGetNodeDataSize(TBaseVirtualTree* sender, int& nodeDataSize) override;
  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;
  void VSTPaintText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                    TColumnIndex column, TVSTTextType textType) override;
  void VSTCompareNodes(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2,
                       TColumnIndex column, int& result) override {}
};
