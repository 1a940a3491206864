/*
 * Shows six fixed index rows whose values are read anew from the shared collections for each cell.
 * The constructor adds the rows once and stores only their market and index types; the text,
 * colour, flash and candle callbacks then fetch the record through SummaryData. A row without a
 * record therefore stays blank until one arrives, with no row having to be updated. Mouse, focus
 * and keyboard events all end in ClickFocused, which reports the focused row's market type.
 */
#include "app/views/index_summary_vst.h"

#include <cmath>

#include "app/foundation/data/daily_series_lists.h"
#include "app/foundation/data/server_lists.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/geometry.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"

namespace Client::VST {

namespace {

using Shared::Data::Items::TIndexSPSimpleData;
using Shared::Data::Items::TIndexSPSimpleType;
using Shared::Data::Items::TIndexSPSimpleTypeHelper;

constexpr char16_t kSummaryEnterKey = 13;
constexpr char16_t kSummarySpaceKey = 32;

// The row's record of IndexSPSimpleItems; false when the collection has none.
bool SummaryData(TIndexSPSimpleType indexType, TIndexSPSimpleData& data) {
  auto& items = Shared::Data::Items::IndexSPSimpleItems();
  const auto item = items.Item(Shared::Data::Items::TIndexSPSimpleItems::GetKey(indexType));
  // The caller's record is left untouched on false, so the result must be checked before data is
  // used.
  if (!item) return false;
  data = item->Data();
  return true;
}

// The individuals' flow of the current index day, for KOSPI and KOSDAQ; invalid otherwise.
Data::Types::TJisuSPData IndividualsOfTheDay(const TIndexSummaryNodeData& row) {
  // The other rows carry mtNone, which names no market to look up.
  if (row.IndexType != TIndexSPSimpleType::issKospi &&
      row.IndexType != TIndexSPSimpleType::issKosdaq)
    return {};
  const auto index = Data::Items::TCompositeIndexItems::GetItemByMarketType(row.MarketType);
  const auto daily = Data::Items::DailyJisuSPItems().GetItemByMarketType(row.MarketType);
  if (!index || !daily) return {};
  // The day comes from the index item's T, not from the clock, so the flow belongs to the same day
  // as the index value. Callers have to test IsValid before using the result.
  return daily->Data().GetData(index->Data().T);
}

// Divides by 100 before the suffix goes on, so 12300 is shown as 123 with "억" and no decimals.
std::string SummaryFlowText(double hundredMillions) {
  return TVSTBase::GetCommaValueText(hundredMillions / 100, 0, false, "억", true, false);
}

}  // namespace

TIndexSummaryVST::TIndexSummaryVST(TVirtualStringTree* vst) : TVSTBase(vst) {
  SetAutoRefreshSortInterval(kAutoRefreshSortIntervalMs);
  SetAutoRefreshInterval(kAutoRefreshIntervalMs);
  SetAutoRefreshEnabled(true);
  SetAutoSortEnabled(true);
  // The order of these calls is the order on screen, because VSTCompareNodes treats all rows as
  // equal. Four rows share mtNone, and their index types keep their keys apart.
  AddRow(TMarketType::mtKOSPI, TIndexSPSimpleType::issKospi);
  AddRow(TMarketType::mtKOSDAQ, TIndexSPSimpleType::issKosdaq);
  AddRow(TMarketType::mtNone, TIndexSPSimpleType::issKospiFuture);
  AddRow(TMarketType::mtNone, TIndexSPSimpleType::issEminiNasdaq);
  AddRow(TMarketType::mtNone, TIndexSPSimpleType::issSSEC);
  AddRow(TMarketType::mtNone, TIndexSPSimpleType::issUSD_KRW);
}

TIndexSummaryVST::~TIndexSummaryVST() {
  // The flag and the callbacks are dealt with before Clear, since losing nodes can move the focus
  // and ClickFocused must not call out by then.
  FIsDestroying = true;
  FOnClick = nullptr;
  FOnDblClick = nullptr;
  // Cleared here while this class's VSTFreeNode can still be reached. The call is guarded because
  // an exception leaving a destructor would end the program.
  platform::RunGuarded("TIndexSummaryVST", [this] { Clear(); });
  FDic.clear();
}

// Ordinals 1 and 23 give "1|23|" while 12 and 3 give "12|3|"; without the separator both would
// read "123".
std::string TIndexSummaryVST::KeyText(TMarketType marketType, TIndexSPSimpleType indexType) {
  return platform::Format("%d|%d|", static_cast<int>(marketType), static_cast<int>(indexType));
}

TVSTBase::PVirtualNode TIndexSummaryVST::NodeOf(const std::string& key) const {
  TAVU_DCHECK_GUI_THREAD();
  // Uses find and not the index operator, which would insert a null entry for an unknown key.
  const auto it = FDic.find(key);
  return it == FDic.end() ? nullptr : it->second;
}

void TIndexSummaryVST::AddRow(TMarketType marketType, TIndexSPSimpleType indexType) {
  if (FVST == nullptr) return;
  const PVirtualNode node = FVST->AddChild(nullptr);
  auto* row = FVST->GetNodeData<TIndexSummaryNodeData>(node);
  if (row == nullptr) return;
  // Row accepts only records of kind 1, so a node without this mark is treated as having no data.
  row->Kind = 1;
  row->MarketType = marketType;
  row->IndexType = indexType;
  // One stamp is taken and copied below, so both fields start out identical.
  row->HighlightTimeStamp = ChangeStamp();
  row->TimeStamp = row->HighlightTimeStamp;
  FDic[KeyText(marketType, indexType)] = node;
}

// Folds a missing tree, a missing node and an unfilled record into one null, which is the only
// case callers need to check.
const TIndexSummaryNodeData* TIndexSummaryVST::Row(PVirtualNode node) const {
  if (FVST == nullptr || node == nullptr) return nullptr;
  const auto* row = FVST->GetNodeData<TIndexSummaryNodeData>(node);
  return row != nullptr && row->Kind == 1 ? row : nullptr;
}

void TIndexSummaryVST::VSTGetNodeDataSize(TBaseVirtualTree*, int& nodeDataSize) {
  // The tree reserves this many bytes per node, so it must stay the size of the type used in the
  // GetNodeData calls.
  nodeDataSize = static_cast<int>(sizeof(TIndexSummaryNodeData));
}

void TIndexSummaryVST::VSTFreeNode(TBaseVirtualTree*, PVirtualNode node) {
  if (FVST == nullptr) return;
  if (auto* row = FVST->GetNodeData<TIndexSummaryNodeData>(node)) *row = TIndexSummaryNodeData();
}

void TIndexSummaryVST::VSTHeaderClick(TVTHeader* sender, const TVTHeaderHitInfo& hitInfo) {
  TVSTBase::VSTHeaderClick(sender, hitInfo);
}

void TIndexSummaryVST::VSTCompareNodes(TBaseVirtualTree*, PVirtualNode, PVirtualNode,
                                       TColumnIndex, int& result) {
  // The rows keep the order they were created in.
  result = 0;
}

void TIndexSummaryVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  // Cleared first, so each early return and each column without a case leaves the cell blank.
  e.CellText.clear();
  const TIndexSummaryNodeData* row = Row(e.Node);
  TIndexSPSimpleData data;
  if (row == nullptr || !SummaryData(row->IndexType, data)) return;
  const bool flows = TIndexSPSimpleTypeHelper::HasInvestorFlow(row->IndexType);
  switch (e.Column) {
    case 0:
      e.CellText = TIndexSPSimpleTypeHelper::ToText(row->IndexType);
      break;
    case 1:
      e.CellText = GetCommaValueText(data.jisu, 2, false, "", false, false);
      break;
    case 2:
      e.CellText = GetCommaValueText(data.debi, 2, false, "", false, true);
      break;
    case 3:
      e.CellText = GetCommaValueText(data.rate, 2, false, "%", true, false);
      break;
    case 5:
      if (flows) e.CellText = SummaryFlowText(data.fore);
      break;
    case 6:
      if (flows) e.CellText = SummaryFlowText(data.gigwan);
      break;
    case 7: {
      // No check of flows is needed, as IndividualsOfTheDay gives an invalid result for rows other
      // than KOSPI and KOSDAQ.
      const Data::Types::TJisuSPData day = IndividualsOfTheDay(*row);
      if (day.IsValid()) e.CellText = SummaryFlowText(day.R);
      break;
    }
    // Column 4 has no text because VSTAfterCellPaint draws a candle there.
    default:
      break;
  }
}

void TIndexSummaryVST::VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                    TColumnIndex column, TVSTTextType) {
  const TIndexSummaryNodeData* row = Row(node);
  TIndexSPSimpleData data;
  if (row == nullptr || !SummaryData(row->IndexType, data)) return;
  switch (column) {
    case 2:
    case 3:
      // Both columns are coloured by debi, so the change and its rate cannot differ in colour.
      MyPaintText(targetCanvas, data.debi);
      break;
    case 5:
      // Not tied to HasInvestorFlow: a row without flows has empty text here, so its colour is not
      // seen.
      MyPaintText(targetCanvas, data.fore);
      break;
    case 6:
      MyPaintText(targetCanvas, data.gigwan);
      break;
    case 7: {
      const Data::Types::TJisuSPData day = IndividualsOfTheDay(*row);
      if (day.IsValid()) MyPaintText(targetCanvas, day.R);
      break;
    }
    default:
      break;
  }
}

void TIndexSummaryVST::VSTBeforeCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas,
                                          PVirtualNode node, TColumnIndex column,
                                          TVTCellPaintMode cellPaintMode, const TRect& cellRect,
                                          TRect&) {
  if (cellPaintMode != TVTCellPaintMode::cpmPaint) return;
  const TIndexSummaryNodeData* row = Row(node);
  TIndexSPSimpleData data;
  if (row == nullptr || !SummaryData(row->IndexType, data)) return;
  // Stays 0 when column 7 has no valid day.
  TDateTime changed = 0;
  switch (column) {
    case 1:
      changed = data.UpdateTimeJisu;
      break;
    case 2:
      changed = data.UpdateTimeDebi;
      break;
    case 3:
      changed = data.UpdateTimeRate;
      break;
    case 5:
      changed = data.UpdateTimeFore;
      break;
    case 6:
      changed = data.UpdateTimeGigwan;
      break;
    case 7: {
      const Data::Types::TJisuSPData day = IndividualsOfTheDay(*row);
      if (day.IsValid()) changed = day.UpdateTimeR;
      break;
    }
    default:
      // The name and candle columns have no update time and leave before the flash test.
      return;
  }
  // The flash ends by itself: once the update time is more than a second old, the next repaint
  // leaves the background out.
  if (IsTimeWithinOneSecond(changed)) PaintCellBG(targetCanvas, cellRect, kFlashAlpha, kFlashColor);
}

// Draws the day's candle scaled to its own range, so high touches the top of the inner rectangle
// and low the bottom. Candles of different rows therefore cannot be compared by height.
void TIndexSummaryVST::VSTAfterCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas,
                                         PVirtualNode node, TColumnIndex column,
                                         const TRect& cellRect) {
  if (targetCanvas == nullptr || column != 4) return;
  const TIndexSummaryNodeData* row = Row(node);
  TIndexSPSimpleData data;
  if (row == nullptr || !SummaryData(row->IndexType, data)) return;
  const TRect rect{cellRect.Left + 10, cellRect.Top + 2, cellRect.Right - 10, cellRect.Bottom - 2};
  // Prices become whole hundredths, so 2500.25 turns into 250025 and keeps its two decimals.
  const int open = platform::Trunc(data.start * 100);
  const int high = platform::Trunc(data.high * 100);
  const int low = platform::Trunc(data.low * 100);
  const int close = platform::Trunc(data.jisu * 100);
  // Without a range there is nothing to scale, and the division below would be by zero.
  if (high - low <= 0) return;
  // Pixels per hundredth: a height of 20 with high 2510 and low 2500 gives 20 / 1000 = 0.02.
  const double g = static_cast<double>(rect.Height()) / (high - low);
  const bool falling = close < open;
  const TColor color = open < close ? kCandleRiseColor : falling ? kCandleFallColor : platform::clBlack;
  // The upper edge is the larger of open and close. With that scale, Top 2, open 2502 and close
  // 2507, it is 2 + 300 * 0.02 = 8.
  const int bodyTop = rect.Top + platform::Trunc((high - (falling ? open : close)) * g);
  // Measured up from the low: in the same example 22 - 200 * 0.02 = 18, so the body runs from 8 to
  // 18.
  const int bodyBottom = rect.Bottom - platform::Trunc(((falling ? close : open) - low) * g);
  targetCanvas->Pen.Color = color;
  targetCanvas->Pen.Style = TPenStyle::psSolid;
  targetCanvas->Pen.Width = 1;
  targetCanvas->Brush.Color = color;
  targetCanvas->Brush.Style = platform::qt::TBrushStyle::bsSolid;
  targetCanvas->FillRect(TRect{rect.Left, bodyTop, rect.Right, bodyBottom});
  const int middle = rect.Left + rect.Width() / 2;
  // The upper wick is one pixel wide and has no height when the body already reaches the high; the
  // lower one behaves alike at the low.
  targetCanvas->FillRect(TRect{middle, rect.Top, middle + 1, bodyTop});
  targetCanvas->FillRect(TRect{middle, bodyBottom, middle + 1, rect.Bottom});
}

void TIndexSummaryVST::VSTAdvancedHeaderDraw(TVTHeader* sender, THeaderPaintInfo& paintInfo,
                                             THeaderPaintElements elements) {
  TVSTBase::VSTAdvancedHeaderDraw(sender, paintInfo, elements);
  if (!elements.Contains(platform::qt::THeaderPaintElement::hpeBackground)) return;
  TCanvas* canvas = paintInfo.TargetCanvas;
  if (canvas == nullptr) return;
  // Painted after the base call, so this colour covers the background drawn there.
  canvas->Brush.Color = kHeaderColor;
  canvas->Brush.Style = platform::qt::TBrushStyle::bsSolid;
  canvas->FillRect(paintInfo.PaintRectangle);
}

void TIndexSummaryVST::VSTHeaderDrawQueryElements(TVTHeader*, THeaderPaintInfo&,
                                                  THeaderPaintElements& elements) {
  // Only these two parts are claimed for custom drawing; the header text and the rest stay with
  // the tree.
  elements = {platform::qt::THeaderPaintElement::hpeBackground,
              platform::qt::THeaderPaintElement::hpeOverlay};
}

// The four mtNone rows all report the same value, so the receiver cannot tell them apart.
void TIndexSummaryVST::ClickFocused(bool isManual) {
  if (FIsDestroying || !FOnClick) return;
  const TIndexSummaryNodeData* row = Row(FocusedNode());
  if (row != nullptr) FOnClick(row->MarketType, isManual);
}

// The only path that reports a manual click; node clicks and focus changes pass false. One mouse
// click can raise several of these events, so FOnClick may run more than once for it.
void TIndexSummaryVST::VSTClick(TBaseVirtualTree*) { ClickFocused(true); }

void TIndexSummaryVST::VSTNodeClick(TBaseVirtualTree*, const THitInfo&) { ClickFocused(false); }

void TIndexSummaryVST::VSTFocusChanged(TBaseVirtualTree*, PVirtualNode, TColumnIndex) {
  ClickFocused(false);
}

void TIndexSummaryVST::VSTKeyPress(TBaseVirtualTree* sender, char16_t& key) {
  TVSTBase::VSTKeyPress(sender, key);
  // Tested after the base handler, so a key it has already set to 0 does nothing here.
  if (key != kSummaryEnterKey && key != kSummarySpaceKey) return;
  // Zero marks the key as handled and keeps the tree from processing it further.
  key = 0;
  VSTClick(sender);
}

}  // namespace Client::VST
