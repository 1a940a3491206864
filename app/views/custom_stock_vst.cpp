/*
 * Fills, sorts and draws a list of stocks keyed by stock code. Rows come in through AddOrUpdate,
 * called by the window's load procedure or by an item change, and the shared base supplies the
 * comparison, cell text and fonts. Drawing and sorting fetch rows through FullRow, so a node
 * without a full row shows blank and compares equal.
 */
#include "app/views/custom_stock_vst.h"

#include "platform/qt/gui_thread_check.h"

namespace Client::VST::CustomStock {

TCustomStockVST::TCustomStockVST(TVirtualStringTree* vst, int dataId, TColumnIndex sortColumnIdx,
                                 TSortDirection sortDirection, TLoadProc loadProc)
    : TCallerFilledVST(vst, "TCustomStockVST",
                       {.DataId = dataId, .SortColumn = sortColumnIdx, .SortDirection = sortDirection}),
      FLoadProc(std::move(loadProc)) {}

// Called in this destructor because the callbacks and overrides of this class are gone once it
// ends.
TCustomStockVST::~TCustomStockVST() { BeginDestroy(); }

void TCustomStockVST::ClearClickEvents() {
  FOnClick = nullptr;
  FOnDblClick = nullptr;
}

void TCustomStockVST::AddOrUpdate(const TStockItemPtr& item, bool updateHighlightTimeStamp) {
  TAVU_DCHECK_GUI_THREAD();
  if (item) AddOrUpdate(item->StockCode(), updateHighlightTimeStamp);
}

void TCustomStockVST::AddOrUpdate(const std::string& stockCode, bool updateHighlightTimeStamp) {
  TAVU_DCHECK_GUI_THREAD();
  bool isNew = false;
  // The fill step is empty because a row holds nothing of its own beyond the stock and two stamps.
  TNodeData* row = AddOrUpdateRow(stockCode, [](TNodeData&) {}, isNew);
  if (row == nullptr) return;
  // Only the first insertion sets the mark: a second call with true leaves the stamp of an
  // existing row as it was, and a new row added with false gets 0.
  if (isNew)
    row->HighlightTimeStamp = updateHighlightTimeStamp ? EffectStamp(kHighlightEffectMs) : 0;
  row->TimeStamp = ChangeStamp();
}

void TCustomStockVST::RunLoadProc() {
  if (FLoadProc) FLoadProc(*this);
}

void TCustomStockVST::ApplyItemChange(const TMsgCustomItemChange& message) {
  AddOrUpdate(message.ItemId, true);
}

void TCustomStockVST::RaiseClick(const TNodeData& row, bool isManual) {
  if (FOnClick) FOnClick(row.StockItem, isManual);
}

void TCustomStockVST::VSTCompareNodes(TBaseVirtualTree*, PVirtualNode node1, PVirtualNode node2,
                                      TColumnIndex column, int& result) {
  result = 0;
  const TNodeData* row1 = FullRow(node1);
  const TNodeData* row2 = FullRow(node2);
  if (row1 != nullptr && row2 != nullptr)
    result = FamilyCompare(node1, *row1, node2, *row2, column);
}

void TCustomStockVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  e.CellText.clear();
  if (const TNodeData* row = FullRow(e.Node)) FamilyCellText(e.Node, *row, e);
}

void TCustomStockVST::VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                   TColumnIndex column, TVSTTextType textType) {
  if (const TNodeData* row = FullRow(node))
    FamilyPaintText(targetCanvas, node, *row, column, textType);
}

}  // namespace Client::VST::CustomStock
