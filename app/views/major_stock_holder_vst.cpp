/*
 * Shows a company's major shareholders as text. The base roster gets a lookup from company code to
 * collection entry, and each row's record is turned into cell text on request.
 */
#include "app/views/major_stock_holder_vst.h"

namespace Client::VST {

TMajorStockHolderVST::TMajorStockHolderVST(TVirtualStringTree* vst)
    : TRosterVST(vst, "TMajorStockHolderVST", Data::Items::Shared::kMajorStockHolderDataId,
                 [](const std::string& code) {
                   return Data::Items::Shared::MajorStockHolderItems().Item(code);
                 }) {}

TMajorStockHolderVST::~TMajorStockHolderVST() {
  // The callbacks go first, then BeginDestroy runs while virtual calls still reach this class's
  // overrides; in the base destructor they no longer would.
  FOnClick = nullptr;
  FOnDblClick = nullptr;
  BeginDestroy();
}

void TMajorStockHolderVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  // Clearing first leaves the cell blank for a node without a row and for a column outside 0 to 6.
  e.CellText.clear();
  const TNodeData* row = Row(e.Node);
  if (row == nullptr) return;
  const TDetail& data = row->Data;
  switch (e.Column) {
    case 0:
      e.CellText = data.kor_nm;
      break;
    case 1:
      e.CellText = data.rel;
      break;
    case 2:
      e.CellText = data.stkhldr_tp;
      break;
    case 3:
      e.CellText =
          GetCommaValueText(static_cast<double>(data.noml_stk_cnt), 0, true, "", false, false);
      break;
    case 4:
      e.CellText = GetCommaValueText(data.noml_stk_rt, 2, true, "%", false, false);
      break;
    case 5:
      e.CellText =
          GetCommaValueText(static_cast<double>(data.prio_stk_cnt), 0, true, "", false, false);
      break;
    case 6:
      e.CellText = GetCommaValueText(data.prio_stk_rt, 2, true, "%", false, false);
      break;
    default:
      break;
  }
}

}  // namespace Client::VST
