#include "app/views/vp_logic_vst.h"

namespace {

TRankListConfig VPLogicConfig() {
  return {.Name = "TVPLogicVST",
          .AutoRefreshSortIntervalMs = 30000,
          .DebugColumns = {{9, 32}},
          .Highlight = TRowHighlight::rhEveryChange};
}

}  // namespace

TVPLogicVST::TVPLogicVST(TVirtualStringTree* vst) : TLogicItemVST(vst, VPLogicConfig()) {
  FColumnOptions.BoldFlowColumns = 1u << 2;
  FColumnOptions.CrossListMarker = [](const std::string& stockCode) {
    return Data::Items::SPLogicItems().Exists(stockCode);
  };
  FSubscriptions.Add<Data::Items::TMsgVPLogicItemsLoaded>(
      [this](const Data::Items::TMsgVPLogicItemsLoaded&) { LoadData(); });
  FSubscriptions.Add<Data::Items::TMsgVPLogicItemChange>(
      [this](const Data::Items::TMsgVPLogicItemChange& message) { ApplyItemChange(message); });
  FSubscriptions.Add<Data::Items::TMsgVPLogicItemsBeginUpdate>(
      [this](const Data::Items::TMsgVPLogicItemsBeginUpdate&) { BeginUpdate(); });
  FSubscriptions.Add<Data::Items::TMsgVPLogicItemsEndUpdate>(
      [this](const Data::Items::TMsgVPLogicItemsEndUpdate&) { EndUpdate(); });
}

TVPLogicVST::~TVPLogicVST() { Teardown(); }

void TVPLogicVST::LoadData() { LoadData(Data::Items::VPLogicItems()); }

TStockListRow TVPLogicVST::ViewOf(PVirtualNode node, const TRow& row) const {
  TStockListRow view = TLogicItemVST::ViewOf(node, row);
  if (row.Data) view.LogicResult = &row.Data->Data().FLogicResult;
  return view;
}

void TVPLogicVST::DebugLogs(const std::string& tag) {
  if (FVST == nullptr) return;
  int number = 0;
  for (PVirtualNode node = FVST->GetFirst(); node != nullptr;
       node = FVST->GetNext(node), ++number) {
    const TRow* row = Row(node);
    if (row == nullptr || !row->Data) continue;
    const std::string& code = row->Data->Data().FStockCode;
    rank_list::DebugLogLine(tag, number, FVST->IsFiltered(node), StockItems().StockName(code),
                            code, Data::Items::TVPLogicItems::ItemToJson(row->Data->Data()));
  }
}
