/*
 * Lists one stock's daily investor figures, a row per day with the newest first. Rows come from
 * the stock's collection item, either in a batch through LoadRows or one by one when a change is
 * pushed, and both ways end in the AddOrUpdate that keys a row by its date. Close and change rate
 * of today's row are read from the stock master at the time of drawing, those of older days from
 * the stored record. The stock code held by the base class decides which item, messages and live
 * prices apply.
 */
#include "app/views/sp_detail_vst.h"

#include <QHeaderView>

#include "app/foundation/data/custom_items.h"
#include "platform/format.h"
#include "platform/qt/gui_thread_check.h"

namespace Client::VST {

namespace {

using Data::Types::TSPDetail;

// The investor figure of columns 1-16.
double InvestorFigure(const TSPDetail& d, int column) {
  // The array follows the columns: column 1 reads M, column 2 reads F and column 16 reads FN. The
  // index is not checked, so call this only after IsInvestorColumn has said yes.
  const double figures[] = {d.M,  d.F,  d.K,  d.R,  d.FI, d.IR, d.IT, d.PF,
                            d.BK, d.EF, d.FD, d.ET, d.PR, d.GV, d.FR, d.FN};
  return figures[column - 1];
}

bool IsInvestorColumn(int column) { return column >= 1 && column <= 16; }

}  // namespace

TSPDetailVST::TSPDetailVST(TVirtualStringTree* vst) : TStockKeyedVST(vst, "TSPDetailVST", false) {
  FollowItemChanges(Data::Items::kSPDetailDataId, &Data::Items::SPDetailItems,
                    [this](const auto& item) { AddOrUpdate(item, false); });
  // Details received for another stock are ignored; those of the shown stock reload the whole
  // list.
  FSubscriptions.Add<TMsgSPDetailReceived>([this](const TMsgSPDetailReceived& m) {
    if (!FStockCode.empty() && m.Value().StockCode == FStockCode) LoadData();
  });
}

// The callbacks are dropped before the teardown starts, so it cannot raise a click into an owner
// that may be going away too.
TSPDetailVST::~TSPDetailVST() {
  FOnClick = nullptr;
  FOnDblClick = nullptr;
  BeginDestroy();
}

void TSPDetailVST::AddOrUpdate(const TSPDetail& spDetail, bool isBatch) {
  TAVU_DCHECK_GUI_THREAD();
  TSPDetail data = spDetail;
  // An entry without a time takes the stock's last trade time. This has to happen before the key
  // is formed, or the entry would land on a row for day zero.
  if (data.T == 0) data.T = StockItems().GetLastTradeTime(FStockCode);
  // The key is the date without the time of day, so a later entry of the same day updates that
  // day's row.
  AddOrUpdateRow(platform::DateOf(data.T), isBatch, true,
                 [&](TNodeData& row) { row.Data = data; });
}

void TSPDetailVST::AddOrUpdate(const TSPDetailItemPtr& item, bool isBatch) {
  TAVU_DCHECK_GUI_THREAD();
  if (!item) return;
  for (const TSPDetail& entry : item->Data().Arrays) AddOrUpdate(entry, isBatch);
}

void TSPDetailVST::Remove(TDateTime date) { RemoveKey(platform::DateOf(date)); }

void TSPDetailVST::LoadRows() {
  // A stock without details yields no item, which the overload for items ignores.
  if (!FStockCode.empty()) AddOrUpdate(Data::Items::SPDetailItems().Item(FStockCode), true);
}

// Spreads the header's spare width evenly over the visible columns, on top of their minimum
// widths, and gives the last one what the division leaves. With 4 columns and 10 pixels to spare,
// each gets its minimum plus 2 and the last another 2. Division cuts towards zero, so a spare of
// -10 takes 2 from each and another 2 from the last.
void TSPDetailVST::ExecSpringColumnsFull() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  TVirtualTreeColumns& columns = FVST->Header().Columns();
  const std::vector<TColumnIndex> visible = columns.GetVisibleColumns();
  const int count = static_cast<int>(visible.size());
  if (count < 1) return;
  int minimum = 0;
  for (TColumnIndex column : visible) minimum += columns[column].MinWidth();
  const int spare = FVST->header()->rect().width() - minimum - kSpringReserve;
  int remainder = spare;
  // With less than a pixel per column the even share would be 0, so the whole spare goes to the
  // last column.
  if (std::abs(spare) >= count) {
    for (TColumnIndex column : visible)
      columns[column].SetWidth(columns[column].MinWidth() + spare / count);
    remainder = spare % count;
  }
  TVirtualTreeColumn& last = columns[columns.GetLastVisibleColumn()];
  last.SetWidth(last.Width() + remainder);
}

// Today's stored close may lag behind trading, so today's row asks the master.
double TSPDetailVST::ShownClose(const TSPDetail& data) const {
  if (platform::IsSameDay(data.T, platform::Date()))
    return static_cast<double>(StockItems().GetC(FStockCode));
  return static_cast<double>(data.C);
}

// Serves both the text and the font colour of column 18, so the two go by the same figure.
double TSPDetailVST::ShownChangeRate(const TSPDetail& data) const {
  if (platform::IsSameDay(data.T, platform::Date())) return StockItems().GetCR(FStockCode);
  return data.CR;
}

// Left empty so that a header click does not sort; the order by day is the only one, and
// VSTCompareNodes ignores the column as well.
void TSPDetailVST::VSTHeaderClick(TVTHeader*, const TVTHeaderHitInfo&) {}

void TSPDetailVST::VSTAdvancedHeaderDraw(TVTHeader* sender, THeaderPaintInfo& paintInfo,
                                         THeaderPaintElements elements) {
  TVSTBase::VSTAdvancedHeaderDraw(sender, paintInfo, elements);
}

void TSPDetailVST::VSTHeaderDrawQueryElements(TVTHeader* sender, THeaderPaintInfo& paintInfo,
                                              THeaderPaintElements& elements) {
  TVSTBase::VSTHeaderDrawQueryElements(sender, paintInfo, elements);
}

void TSPDetailVST::VSTCompareNodes(TBaseVirtualTree*, PVirtualNode node1, PVirtualNode node2,
                                   TColumnIndex, int& result) {
  result = 0;
  const TNodeData* row1 = Row(node1);
  const TNodeData* row2 = Row(node2);
  if (row1 != nullptr && row2 != nullptr) result = CompareDayNewestFirst(row1->Data.T, row2->Data.T);
}

void TSPDetailVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  e.CellText.clear();
  const TNodeData* row = Row(e.Node);
  // Until the stock's master item is there, every cell stays blank, the date included.
  if (row == nullptr || !FStockItem) return;
  const TSPDetail& data = row->Data;
  if (e.Column == 0) {
    e.CellText = platform::FormatDateTime("yyyy-mm-dd", data.T);
  } else if (IsInvestorColumn(e.Column)) {
    e.CellText = GetCommaValueText(InvestorFigure(data, e.Column), 0, false, "", true, false);
  } else if (e.Column == 17) {
    e.CellText = GetCommaValueText(ShownClose(data), 0, false, "", false, false);
  } else if (e.Column == 18) {
    e.CellText = GetCommaValueText(ShownChangeRate(data), 2, false, "%", true, false);
  } else if (e.Column == 19) {
    e.CellText = GetCommaValueText(static_cast<double>(data.V), 0, false, "", false, false);
  }
}

void TSPDetailVST::VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                TColumnIndex column, TVSTTextType textType) {
  const TNodeData* row = Row(node);
  if (row == nullptr) return;
  if (textType == TVSTTextType::ttStatic) {
    PaintStaticText(targetCanvas);
    return;
  }
  if (IsInvestorColumn(column))
    MyPaintText(targetCanvas, InvestorFigure(row->Data, column), kRiseColor, kFallColor);
  // The rate is passed as a number, so its colour does not depend on the "%" text.
  if (column == 18) MyPaintText(targetCanvas, ShownChangeRate(row->Data), kRiseColor, kFallColor);
}

void TSPDetailVST::VSTBeforeCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                      TColumnIndex column, TVTCellPaintMode cellPaintMode,
                                      const TRect& cellRect, TRect&) {
  if (cellPaintMode != TVTCellPaintMode::cpmPaint || node == nullptr) return;
  // Index counts from 0, so the first row is striped. The stripe has to come first, because the
  // column tints below are painted over it.
  if (node->Index % 2 == 0) MyPaintBG(targetCanvas, kStripeColor, cellRect);
  if (column == 2) MyPaintBG(targetCanvas, kForeignColor, cellRect);
  if (column == 3 || column == 12) MyPaintBG(targetCanvas, kInstitutionColor, cellRect);
  if (column == 4) MyPaintBG(targetCanvas, kIndividualColor, cellRect);
}

}  // namespace Client::VST
