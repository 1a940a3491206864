/*
 * Fills a tree with the picks of one expert and keeps it in step with the shared collection.
 * LoadData stores the expert id, by which RunLoadProc then selects; change notices are decoded and
 * tested against the same id. Both paths end in AddOrUpate and differ in whether a new row is
 * highlighted. The number a row gets there is what the sort falls back on without a sort column.
 * The compare and text handlers deal with the columns special to this list and pass the rest to
 * the shared family code.
 */
#include "app/views/top_picks_vst.h"

#include "platform/qt/gui_thread_check.h"

#include <algorithm>

namespace Client::VST::TopPicks {

namespace {

// Returns only the sign, because the result is an int and a converted difference would lose
// fractions: 100.2 against 100.6 gives -1, where the truncated difference would give 0.
int CompareValues(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

TTopPicksVST::TTopPicksVST(TVirtualStringTree* vst)
    : TCallerFilledVST(vst, "TTopPicksVST",
                       {.DataId = ::Shared::Data::Items::kTopPicksExDataId,
                        .SetsSort = false,
                        .LastDebugColumn = kLastDebugColumn,
                        .FollowsUpdateBrackets = false,
                        .AutoRefreshSortIntervalMs = kAutoRefreshSortIntervalMs}) {}

// Called here and not left to the base destructor, because virtual calls made during it still
// reach this class's overrides.
TTopPicksVST::~TTopPicksVST() { BeginDestroy(); }

void TTopPicksVST::ClearClickEvents() {
  FOnClick = nullptr;
  FOnDblClick = nullptr;
}

TTopPicksExData TTopPicksVST::DecodePick(const TJsonArray& ja) {
  TTopPicksExData data;
  try {
    data.FromJA(ja);
  } catch (...) {
    // FromJA may have filled some fields before it threw, so they are wiped rather than passed on
    // half read.
    data.Clear();
  }
  return data;
}

// Rows numbered 1, 2 and 5 give 6, and an empty list gives 1. Once the row with 5 is deleted the
// next number is 3: gaps below the top stay open, but a freed top number is used again.
int TTopPicksVST::NextNo() const {
  int largest = 0;
  for (PVirtualNode node = FVST->GetFirstChild(nullptr); node != nullptr;
       node = FVST->GetNextSibling(node)) {
    if (const TNodeData* row = Row(node)) largest = std::max(largest, row->No);
  }
  return largest + 1;
}

void TTopPicksVST::AddOrUpate(const TTopPicksExData& data, bool updateHighlightTimeStamp) {
  TAVU_DCHECK_GUI_THREAD();
  if (FIsDestroying || FVST == nullptr) return;
  const int no = NextNo();
  bool isNew = false;
  TNodeData* row = AddOrUpdateRow(data.StockCode, [&](TNodeData& r) { r.Data = data; }, isNew);
  if (row == nullptr) return;
  if (isNew) {
    row->No = no;
    row->HighlightTimeStamp = updateHighlightTimeStamp ? EffectStamp(kHighlightEffectMs) : 0;
    SortVST(false);  // by the number just given
  }
  row->TimeStamp = ChangeStamp();
}

void TTopPicksVST::LoadData(const std::string& expId) {
  TAVU_DCHECK_GUI_THREAD();
  // The id must be stored before the load starts, since RunLoadProc selects by FExpId.
  FExpId = expId;
  LoadData();
}

void TTopPicksVST::RunLoadProc() {
  if (FExpId.empty()) return;
  ::Shared::Data::Items::TopPicksExItems().Iterate([this](const auto& item, bool&) {
    if (item && item->Data().ExpId == FExpId) AddOrUpate(item->Data(), false);
  });
}

void TTopPicksVST::ApplyItemChange(const TMsgCustomItemChange& message) {
  const TTopPicksExData data = DecodePick(message.ItemJA);
  // The empty test also covers a failed decode: the empty record it yields would otherwise match
  // an empty FExpId.
  if (!FExpId.empty() && data.ExpId == FExpId) AddOrUpate(data, true);
}

void TTopPicksVST::ApplyItemRemoval(const TMsgCustomItemChange& message) {
  const TTopPicksExData data = DecodePick(message.ItemJA);
  if (!FExpId.empty() && data.ExpId == FExpId && !FIsDestroying) Remove(data.StockCode);
}

void TTopPicksVST::RaiseClick(const TNodeData& row, bool isManual) {
  if (FOnClick) FOnClick(row.StockItem, isManual);
}

void TTopPicksVST::VSTCompareNodes(TBaseVirtualTree*, PVirtualNode node1, PVirtualNode node2,
                                   TColumnIndex column, int& result) {
  result = 0;
  const TNodeData* row1 = FullRow(node1);
  const TNodeData* row2 = FullRow(node2);
  if (row1 == nullptr || row2 == nullptr) return;
  switch (column) {
    case kTotalScoreColumn:
    case kScoreColumn:
      result = TCallerFilledColumns::CompareTotalScores(*row1->StockItem, *row2->StockItem);
      return;
    // These columns compare as equal, so sorting on them ranks no row above another.
    case 34:
    case 35:
    case 37: return;
    case kStopLossColumn:
      result = CompareValues(row1->Data.StopLossPrice, row2->Data.StopLossPrice);
      return;
    case kNoColumn:
    case platform::qt::NoColumn: result = CompareValues(row1->No, row2->No); return;
    default: result = FamilyCompare(node1, *row1, node2, *row2, column); return;
  }
}

void TTopPicksVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  e.CellText.clear();
  const TNodeData* row = FullRow(e.Node);
  if (row == nullptr) return;
  switch (e.Column) {
    case kScoreColumn:
      e.CellText = GetCommaValueText(row->StockItem->StockScoreData().TotalScore(), 1, false, "",
                                     false, false);
      return;
    case kStopLossColumn:
      e.CellText = GetCommaValueText(row->Data.StopLossPrice, 0, false, "", false, false);
      return;
    case kNoColumn: e.CellText = std::to_string(row->No); return;
    case kTotalScoreColumn:
    case 34:
    case 35: return;
    default: FamilyCellText(e.Node, *row, e); return;
  }
}

void TTopPicksVST::VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                TColumnIndex column, TVSTTextType textType) {
  const TNodeData* row = FullRow(node);
  if (row == nullptr) return;
  // The family code goes first and a true result ends the painting here, so the bold font is set
  // only where it returned false.
  if (FamilyPaintText(targetCanvas, node, *row, column, textType)) return;
  if (column == kTotalScoreColumn) MyPaintFontBold(targetCanvas);
}

}  // namespace Client::VST::TopPicks
