#pragma once
// TVPLogicVST: the chart capture list, one row per stock of the chart-pattern screening
// collection (VPLogicItems, DataId 12) with the collection's item. Every server change of an
// item restarts its row's highlight; a reload ends them all. Column 0 turns light green when the
// stock is also a supply/demand capture. GUI thread only.

#include "app/foundation/data/logic_items.h"
#include "app/views/logic_item_vst.h"

class TVPLogicVST : public TLogicItemVST<Data::Items::TVPLogicData> {
 public:
  using TVPLogicVSTClick = TOnClick;
  using TVPLogicVSTDblClick = TOnDblClick;

  explicit TVPLogicVST(TVirtualStringTree* vst);
  ~TVPLogicVST() override;

  void LoadData();
  using TLogicItemVST::LoadData;
  // One line per row, in tree order, under tag.
  void DebugLogs(const std::string& tag) override;

 protected:
  TStockListRow ViewOf(PVirtualNode node, const TRow& row) const override;
};
