/*
 * Shows the stocks whose codes the caller hands in. LoadData lends the vector to the base class's
 * reload, which gets the rows through RunLoadProc and AddOrUpdate. The cell handlers fetch a
 * complete row with FullRow and leave text, order and fonts to the family's shared helpers.
 */
#include "app/views/search_stock_vst.h"

#include "app/foundation/my_log.h"
#include "platform/qt/gui_thread_check.h"

namespace Client::VST {

TSearchStockVST::TSearchStockVST(TVirtualStringTree* vst)
    : TCallerFilledVST(vst, "TSearchStockVST",
                       {.SortColumn = kSortColumn,
                        .SortDirection = TSortDirection::sdDescending,
                        .FollowsCollection = false}) {
  // Of the flows only the foreigners' figure is bold here.
  FColumnOptions.BoldFlowColumns = 1u << 2;
}

// Called here and not left to the base destructor, because virtual calls made from it still reach
// this class's overrides.
TSearchStockVST::~TSearchStockVST() { BeginDestroy(); }

void TSearchStockVST::ClearClickEvents() {
  FOnClick = nullptr;
  FOnDblClick = nullptr;
}

void TSearchStockVST::AddOrUpdate(const std::string& stockCode, bool updateHighlightTimeStamp) {
  TAVU_DCHECK_GUI_THREAD();
  if (FIsDestroying || stockCode.empty()) return;
  bool isNew = false;
  // The row holds nothing besides the stock and its stamps, so there is nothing to fill in.
  TSearchStockNodeData* row = AddOrUpdateRow(stockCode, [](TSearchStockNodeData&) {}, isNew);
  if (row == nullptr) return;
  // A stock found again keeps its stamp, so a running highlight is neither restarted nor cut off.
  if (isNew)
    row->HighlightTimeStamp = updateHighlightTimeStamp ? EffectStamp(kHighlightEffectMs) : 0;
  // Set for old and new rows alike: a row still at 0 counts as not found again in a reload.
  row->TimeStamp = ChangeStamp();
}

void TSearchStockVST::LoadData(const std::vector<std::string>& stockCodes) {
  TAVU_DCHECK_GUI_THREAD();
  // Borrowed for the length of this call; the vector stays the caller's. With the pointer back at
  // null, RunLoadProc adds nothing.
  FLoadCodes = &stockCodes;
  TCallerFilledVST::LoadData();
  FLoadCodes = nullptr;
}

void TSearchStockVST::RunLoadProc() {
  if (FLoadCodes == nullptr) return;
  for (const std::string& code : *FLoadCodes) AddOrUpdate(code, false);
}

void TSearchStockVST::DebugLogs(const std::string& tag) {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  int number = 0;
  for (PVirtualNode node = FVST->GetFirst(); node != nullptr;
       node = FVST->GetNext(node), ++number) {
    const TSearchStockNodeData* row = FullRow(node);
    // A skipped node still uses up its number, so the numbers, from 000, match the places in the
    // tree.
    if (row == nullptr) continue;
    MyDebug().DebugOutput("%.3d|Filtered=%d|%s|%s",
                          {number, FVST->IsFiltered(node) ? 1 : 0, row->StockItem->StockName(),
                           row->StockItem->StockCode()},
                          false, true, tag);
  }
}

void TSearchStockVST::RaiseClick(const TSearchStockNodeData& row, bool isManual) {
  if (FOnClick) FOnClick(row.StockItem, isManual);
}

void TSearchStockVST::VSTCompareNodes(TBaseVirtualTree*, PVirtualNode node1, PVirtualNode node2,
                                      TColumnIndex column, int& result) {
  result = 0;
  const TSearchStockNodeData* row1 = FullRow(node1);
  const TSearchStockNodeData* row2 = FullRow(node2);
  if (row1 != nullptr && row2 != nullptr)
    result = FamilyCompare(node1, *row1, node2, *row2, column);
}

void TSearchStockVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  e.CellText.clear();
  if (const TSearchStockNodeData* row = FullRow(e.Node)) FamilyCellText(e.Node, *row, e);
}

void TSearchStockVST::VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                   TColumnIndex column, TVSTTextType textType) {
  if (const TSearchStockNodeData* row = FullRow(node))
    FamilyPaintText(targetCanvas, node, *row, column, textType);
}

void TSearchStockVST::VSTShortenString(TBaseVirtualTree*, TCanvas*, PVirtualNode, TColumnIndex,
                                       const std::string& s, int, std::string& result,
                                       bool& done) {
  // Cell texts are clipped, never shortened.
  result = s;
  // Tells the tree that the text is final, so it does not put in an ellipsis of its own.
  done = true;
}

}  // namespace Client::VST
