/*
 * Shows one company's executives as a roster: the base class gets its records through the lookup
 * by code passed to it here, and this class supplies the cell texts and the column fitting.
 */
#include "app/views/executives_vst.h"

#include "platform/qt/gui_thread_check.h"

namespace Client::VST {

TExecutivesVST::TExecutivesVST(TVirtualStringTree* vst)
    : TRosterVST(vst, "TExecutivesVST", Data::Items::Shared::kExecutivesDataId,
                 [](const std::string& code) { return Data::Items::Shared::ExecutivesItems().Item(code); }) {}

TExecutivesVST::~TExecutivesVST() {
  FOnClick = nullptr;
  FOnDblClick = nullptr;
  // Called here rather than left to the base destructor, because virtual calls made from there no
  // longer reach this class.
  BeginDestroy();
}

void TExecutivesVST::ExecAutoFitColumns() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  FVST->Header().AutoFitColumns(false, platform::qt::TSmartAutoFitType::smaUseColumnOption,
                                kAutoFitColumn, kAutoFitColumn);
}

void TExecutivesVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  // Cleared first, so a missing row or an unknown column shows an empty cell.
  e.CellText.clear();
  const TNodeData* row = Row(e.Node);
  if (row == nullptr) return;
  const TDetail& data = row->Data;
  switch (e.Column) {
    case 0:
      e.CellText = data.title_nm;
      break;
    case 1:
      e.CellText = data.nm;
      break;
    case 2:
      e.CellText = GetCommaValueText(static_cast<double>(data.stk_cnt), 0, true, "", false, false);
      break;
    case 3:
      e.CellText = data.carr;
      break;
    default:
      break;
  }
}

}  // namespace Client::VST
