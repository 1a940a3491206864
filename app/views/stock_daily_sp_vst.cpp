/*
 * Fills a per-day grid for the current stock from its entry in the shared daily list and draws it.
 * A full load goes through LoadRows, while item changes arrive from the subscription; both end in
 * the same AddOrUpdate, which files each valid record under its calendar day. The paint and text
 * handlers only read the row's stored copy, so a change shows up once that row has been rewritten.
 */
#include "app/views/stock_daily_sp_vst.h"

#include "app/foundation/data/custom_items.h"
#include "platform/format.h"
#include "platform/qt/gui_thread_check.h"

namespace Client::VST {

TStockDailySPVST::TStockDailySPVST(TVirtualStringTree* vst)
    : TStockKeyedVST(vst, "TStockDailySPVST", false) {
  FollowItemChanges(Data::Items::kDailySPDataId, &Data::Items::DailySPItems,
                    [this](const auto& item) { AddOrUpdate(item, false); });
  FSubscriptions.Add<TMsgCustomItemsLoaded>([this](const TMsgCustomItemsLoaded& m) {
    if (m.Value() == Data::Items::kDailySPDataId) LoadData();
  });
  FSubscriptions.Add<TMsgStockDailySPReceived>([this](const TMsgStockDailySPReceived& m) {
    // The empty check keeps a message with an empty code from matching a list that has no stock
    // yet.
    if (!FStockCode.empty() && m.Value() == FStockCode) LoadData();
  });
}

TStockDailySPVST::~TStockDailySPVST() {
  FOnClick = nullptr;
  FOnDblClick = nullptr;
  // Called here rather than left to the base destructor, where virtual calls would no longer reach
  // this class's overrides.
  BeginDestroy();
}

void TStockDailySPVST::AddOrUpdate(const TSPSimple& spSimple, bool isBatch) {
  TAVU_DCHECK_GUI_THREAD();
  if (!spSimple.IsValid()) return;
  // The time of day is cut off the key, so 45000.25 and 45000.75 both land on row 45000 and the
  // later call overwrites the earlier.
  AddOrUpdateRow(platform::DateOf(spSimple.T), isBatch, true,
                 [&](TNodeData& row) { row.Data = spSimple; });
}

void TStockDailySPVST::AddOrUpdate(const TDailySPItemPtr& item, bool isBatch) {
  TAVU_DCHECK_GUI_THREAD();
  if (!item) return;
  for (const TSPSimple& entry : item->Data().FSPArray) AddOrUpdate(entry, isBatch);
}

void TStockDailySPVST::Remove(TDateTime date) { RemoveKey(platform::DateOf(date)); }

void TStockDailySPVST::LoadRows() {
  if (!FStockCode.empty()) AddOrUpdate(Data::Items::DailySPItems().Item(FStockCode), true);
}

void TStockDailySPVST::VSTCompareNodes(TBaseVirtualTree*, PVirtualNode node1, PVirtualNode node2,
                                       TColumnIndex, int& result) {
  result = 0;
  const TNodeData* row1 = Row(node1);
  const TNodeData* row2 = Row(node2);
  // The column is ignored, so sorting on any header gives the same date order; a node without data
  // compares as equal.
  if (row1 != nullptr && row2 != nullptr) result = CompareDayNewestFirst(row1->Data.T, row2->Data.T);
}

void TStockDailySPVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  e.CellText.clear();
  const TNodeData* row = Row(e.Node);
  // Rows stay blank while FStockItem is unset, even if they hold data.
  if (row == nullptr || !FStockItem) return;
  const TSPSimple& data = row->Data;
  switch (e.Column) {
    case 0:
      e.CellText = platform::FormatDateTime("mm.dd.", data.T);
      break;
    case 1:
      e.CellText = GetCommaValueText(data.M, 0, true, "", false, false);
      break;
    case 2:
      e.CellText = GetCommaValueText(data.F, 0, true, "", false, false);
      break;
    case 3:
      e.CellText = GetCommaValueText(data.K, 0, true, "", false, false);
      break;
    case 4:
      e.CellText = GetCommaValueText(data.R, 0, true, "", false, false);
      break;
    default:
      break;
  }
}

void TStockDailySPVST::VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                    TColumnIndex column, TVSTTextType textType) {
  const TNodeData* row = Row(node);
  if (row == nullptr) return;
  if (textType == TVSTTextType::ttStatic) {
    PaintStaticText(targetCanvas);
    return;
  }
  const TSPSimple& data = row->Data;
  // The leading 0 stands in for the date column, so the column number indexes the array directly:
  // column 3 reads data.K, the value VSTGetCellText prints there. The order must match that
  // switch.
  const double values[] = {0, data.M, data.F, data.K, data.R};
  if (column >= 1 && column <= 4)
    MyPaintText(targetCanvas, values[column], kRiseColor, kFallColor);
}

void TStockDailySPVST::VSTBeforeCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas,
                                          PVirtualNode node, TColumnIndex column,
                                          TVTCellPaintMode cellPaintMode, const TRect& cellRect,
                                          TRect&) {
  if (cellPaintMode != TVTCellPaintMode::cpmPaint || column != 0 || Row(node) == nullptr) return;
  MyPaintBG(targetCanvas, kDateColor, cellRect);
}

}  // namespace Client::VST
