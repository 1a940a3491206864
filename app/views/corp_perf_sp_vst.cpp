/*
 * Shows one company's results as a tree with a row per quarter or year. A year or quarter message
 * for the current stock triggers LoadData; LoadRows then takes both stored sets and passes them
 * through the two AddOrUpdate overloads, from a whole item down to a single period. Each row holds
 * its period type and data, from which KeyOf rebuilds the key it was stored under. Sorting, text
 * and background colour all depend on that period type.
 */
#include "app/views/corp_perf_sp_vst.h"

#include "app/client/client_messages.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/text.h"

namespace Client::VST {

namespace {

using Data::Types::TFinanceData;
using Data::Types::TFinanceDataPeriodType;

constexpr const char* kTurnedToProfitText = "흑자전환";
constexpr const char* kTurnedToLossText = "적자전환";

}  // namespace

TCorpPerfSPVST::TCorpPerfSPVST(TVirtualStringTree* vst)
    : TStockKeyedVST(vst, "TCorpPerfSPVST", true) {
  // Year and quarter results arrive as separate messages, and either one for this stock triggers a
  // reload. Messages for other codes are ignored.
  FSubscriptions.Add<TMsgCorpPerfYrItemReceived>([this](const TMsgCorpPerfYrItemReceived& m) {
    if (m.Value() == FStockCode) LoadData();
  });
  FSubscriptions.Add<TMsgCorpPerfQtItemReceived>([this](const TMsgCorpPerfQtItemReceived& m) {
    if (m.Value() == FStockCode) LoadData();
  });
}

TCorpPerfSPVST::~TCorpPerfSPVST() {
  FOnClick = nullptr;
  FOnDblClick = nullptr;
  // Called in this destructor's body because virtual calls still reach this class's overrides
  // here; once the body has ended they no longer do.
  BeginDestroy();
}

std::string TCorpPerfSPVST::KeyText(TFinanceDataPeriodType dataType, const std::string& dateText) {
  // The type prefix keeps a year and a quarter with the same DateText apart. An ordinal of 1 and
  // the text "2023" give "1|2023".
  return std::to_string(static_cast<int>(dataType)) + "|" + dateText;
}

std::string TCorpPerfSPVST::KeyOf(const TNodeData& row) const {
  // Must yield the same string that AddOrUpdate builds, so both go through KeyText.
  return KeyText(row.DataType, row.Data.DateText);
}

void TCorpPerfSPVST::AddOrUpdate(TFinanceDataPeriodType dataType, const TFinanceDataDetail& data,
                                 bool isBatch) {
  TAVU_DCHECK_GUI_THREAD();
  // An invalid period is skipped, not removed: a row already stored under its key stays as it is.
  if (!data.IsValid()) return;
  // The callback writes both parts of the key into the row, which KeyOf relies on later.
  AddOrUpdateRow(KeyText(dataType, data.DateText), isBatch, true, [&](TNodeData& row) {
    row.Data = data;
    row.DataType = dataType;
  });
}

void TCorpPerfSPVST::AddOrUpdate(const Data::Items::TCorpPerfData& data, bool isBatch) {
  TAVU_DCHECK_GUI_THREAD();
  const TFinanceData& finance = data.FFinanceData;
  // Stays 0 for a period type other than these two, so such an item adds no rows.
  int count = 0;
  if (finance.PeriodType == TFinanceDataPeriodType::fdQurter) count = kQuarterRowCount;
  if (finance.PeriodType == TFinanceDataPeriodType::ftYear) count = kYearRowCount;
  // The limit counts array slots, not accepted rows: if one of the first five quarters is invalid,
  // four rows are added and the sixth slot is not used instead. The second condition keeps the
  // index inside Values.
  for (int index = 0; index < count && index < TFinanceData::kValueCount; ++index)
    AddOrUpdate(finance.PeriodType, finance.Values[static_cast<size_t>(index)], isBatch);
}

void TCorpPerfSPVST::Remove(TFinanceDataPeriodType dataType, const std::string& dateText) {
  TAVU_DCHECK_GUI_THREAD();
  RemoveKey(KeyText(dataType, dateText));
}

void TCorpPerfSPVST::LoadRows() {
  if (FStockCode.empty()) return;
  for (Data::Items::TCorpPerfItems* items :
       {&Data::Items::CorpPerfYearItems(), &Data::Items::CorpPerfQuarterItems()}) {
    // A stock may have one set without the other; the missing one is skipped and the other still
    // loads.
    if (const auto item = items->Item(FStockCode)) AddOrUpdate(item->Data(), true);
  }
}

void TCorpPerfSPVST::VSTCompareNodes(TBaseVirtualTree*, PVirtualNode node1, PVirtualNode node2,
                                     TColumnIndex, int& result) {
  // The column is ignored, so the order is the same whichever column is sorted. A missing row
  // compares as equal.
  result = 0;
  const TNodeData* row1 = Row(node1);
  const TNodeData* row2 = Row(node2);
  if (row1 == nullptr || row2 == nullptr) return;
  // Period type decides first, by ordinal. Within a type the text comparison is negated, so a
  // later text such as "2024" against "2023" gives a negative result and comes first in ascending
  // order. This is by date only as long as DateTextFull sorts chronologically as text.
  result = static_cast<int>(row1->DataType) - static_cast<int>(row2->DataType);
  if (result == 0)
    result = -platform::CompareText(row1->Data.DateTextFull, row2->Data.DateTextFull);
}

void TCorpPerfSPVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  e.CellText.clear();
  const TNodeData* row = Row(e.Node);
  // Rows stay blank until the stock item is set, even if their data is present.
  if (row == nullptr || !FStockItem) return;
  const TFinanceDataDetail& data = row->Data;
  switch (e.Column) {
    case 0:
      e.CellText = row->DataType == TFinanceDataPeriodType::fdQurter ? data.DateTextFull
                                                                      : data.YearTextFull;
      break;
    case 1:
      e.CellText = GetCommaValueText(data.BizProfit, 1, true, "", false, false);
      break;
    case 2:
      // BizProfitCR carries either a rate or one of two marker values. The markers must be tested
      // first, or they would be printed as percentages.
      if (data.BizProfitCR == TFinanceDataDetail::kTurnedToProfit) {
        e.CellText = kTurnedToProfitText;
      } else if (data.BizProfitCR == TFinanceDataDetail::kTurnedToLoss) {
        e.CellText = kTurnedToLossText;
      } else {
        e.CellText = GetCommaValueText(data.BizProfitCR, 1, true, "%", false, false);
      }
      break;
    case 3:
      e.CellText = GetCommaValueText(data.NetProfit, 1, true, "", false, false);
      break;
    case 4:
      e.CellText = GetCommaValueText(data.BizProfitPercnt, 1, true, "%", false, false);
      break;
    default:
      break;
  }
}

void TCorpPerfSPVST::VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                  TColumnIndex column, TVSTTextType textType) {
  const TNodeData* row = Row(node);
  if (row == nullptr) return;
  if (textType == TVSTTextType::ttStatic) {
    PaintStaticText(targetCanvas);
    return;
  }
  const TFinanceDataDetail& data = row->Data;
  switch (column) {
    case 1:
      MyPaintText(targetCanvas, data.BizProfit, kRiseColor, kFallColor);
      break;
    case 2:
      // Follows the same three branches as the cell text. A marker gets a fixed colour, since its
      // numeric value says nothing about a rise or fall.
      if (data.BizProfitCR == TFinanceDataDetail::kTurnedToProfit) {
        MyPaintText(targetCanvas, kRiseColor);
      } else if (data.BizProfitCR == TFinanceDataDetail::kTurnedToLoss) {
        MyPaintText(targetCanvas, kFallColor);
      } else {
        MyPaintText(targetCanvas, data.BizProfitCR, kRiseColor, kFallColor);
      }
      break;
    case 3:
      MyPaintText(targetCanvas, data.NetProfit, kRiseColor, kFallColor);
      break;
    case 4:
      MyPaintText(targetCanvas, data.BizProfitPercnt, kRiseColor, kFallColor);
      break;
    default:
      break;
  }
}

void TCorpPerfSPVST::VSTBeforeCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas,
                                        PVirtualNode node, TColumnIndex column,
                                        TVTCellPaintMode cellPaintMode, const TRect& cellRect,
                                        TRect&) {
  // The tree also calls this handler to measure content margins, and nothing may be drawn in that
  // pass.
  if (cellPaintMode != TVTCellPaintMode::cpmPaint || column != 0) return;
  const TNodeData* row = Row(node);
  if (row == nullptr || !row->Data.IsValid()) return;
  MyPaintBG(targetCanvas,
            row->DataType == TFinanceDataPeriodType::fdQurter ? kQuarterColor : kYearColor,
            cellRect);
}

}  // namespace Client::VST
