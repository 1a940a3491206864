/*
 * Binds the shared logic list to the VPLogic collection. Instead of filtering general notices by
 * DataId, it subscribes to that collection's own message types: loaded, item change, and the begin
 * and end of a batch. ViewOf adds the logic result to the row view built by the base.
 */
#include "app/views/vp_logic_vst.h"

#include "platform/qt/gui_thread_check.h"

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
  // Evaluated per call against the SPLogic collection, so the answer follows that list's present
  // content and not its state at construction.
  FColumnOptions.CrossListMarker = [](const std::string& stockCode) {
    return Data::Items::SPLogicItems().Exists(stockCode);
  };
  FSubscriptions.Add<Data::Items::TMsgVPLogicItemsLoaded>(
      [this](const Data::Items::TMsgVPLogicItemsLoaded&) { LoadData(); });
  FSubscriptions.Add<Data::Items::TMsgVPLogicItemChange>(
      [this](const Data::Items::TMsgVPLogicItemChange& message) { ApplyItemChange(message); });
  // Begin and end notices must arrive in pairs, as each is passed straight on to the list's own
  // update bracket.
  FSubscriptions.Add<Data::Items::TMsgVPLogicItemsBeginUpdate>(
      [this](const Data::Items::TMsgVPLogicItemsBeginUpdate&) { BeginUpdate(); });
  FSubscriptions.Add<Data::Items::TMsgVPLogicItemsEndUpdate>(
      [this](const Data::Items::TMsgVPLogicItemsEndUpdate&) { EndUpdate(); });
}

TVPLogicVST::~TVPLogicVST() { Teardown(); }

void TVPLogicVST::LoadData() { LoadData(Data::Items::VPLogicItems()); }

TStockListRow TVPLogicVST::ViewOf(PVirtualNode node, const TRow& row) const {
  TStockListRow view = TLogicItemVST::ViewOf(node, row);
  // The view borrows a pointer into the row's record, so it must not outlive that item. A row
  // without a record keeps what the base set.
  if (row.Data) view.LogicResult = &row.Data->Data().FLogicResult;
  return view;
}

void TVPLogicVST::DebugLogs(const std::string& tag) {
  TAVU_DCHECK_GUI_THREAD();
  DebugLogRows(tag, [](const TRow& row, std::string& code, std::string& json) {
    // Without a record there is no code or JSON to give, and reading on would dereference null.
    if (!row.Data) return false;
    code = row.Data->Data().FStockCode;
    json = Data::Items::TVPLogicItems::ItemToJson(row.Data->Data());
    return true;
  });
}
