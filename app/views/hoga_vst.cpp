/*
 * Shows an order-book ladder for one selected stock, with ask rows on top, bid rows below and a
 * totals row at the end. SetItemCode finds the trade item and its book, and RebuildNodes creates
 * rows that point to the book's lines; the text and paint handlers read the figures through those
 * pointers when a cell is drawn. Book and trade events therefore leave the rows alone and just set
 * FHogaUpdated, which the refresh timer turns into a repaint. A click on a price hands the row's
 * line to FOnHogaClick.
 */
#include "app/views/hoga_vst.h"

#include <utility>

#include "app/broker/che_items.h"
#include "app/broker/miche_items.h"
#include "app/broker/open_api_core.h"
#include "app/broker/open_api_core_factory.h"
#include "app/broker/open_api_events.h"
#include "app/broker/open_api_libs_types.h"
#include "app/broker/trade_items.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"
#include "platform/timer.h"

namespace {

using OpenApi::Libs::Types::HogaMan;
using OpenApi::Libs::Types::THogaLineType;

constexpr int kMarkLeftMargin = 4;
constexpr int kMarkFontSize = 8;
constexpr const char* kMarkFontName = "맑은 고딕";
constexpr const char* kTotalsMicheText = "미체결";
constexpr int kBarMarginHeight = 2;

// Looked up at each use instead of being stored; the result can be null, and callers test for it.
OpenApi::Core::TOpenApiCore* Core() { return OpenApi::Core::Factory::CurrentOpenApiCore(); }

// The cells of an ask row that get the side's background; price and change rate count for both
// sides. VSTAfterCellPaint uses the same set for the vertical lines of ask rows.
bool IsSellCell(TVSTBase::TColumnIndex column) {
  using C = THogaVST::Column;
  return column == C::kSellVolChangeColumn || column == C::kSellVolColumn ||
         column == C::kPriceColumn || column == C::kChangeRateColumn ||
         column == C::kSellMicheColumn;
}

bool IsBuyCell(TVSTBase::TColumnIndex column) {
  using C = THogaVST::Column;
  return column == C::kPriceColumn || column == C::kBuyVolColumn ||
         column == C::kBuyVolChangeColumn || column == C::kChangeRateColumn ||
         column == C::kBuyMicheColumn;
}

std::string VolumeText(int64_t value) {
  return TVSTBase::GetCommaValueText(static_cast<double>(value), 0, true, "", false, false);
}

std::string RateText(double rate, std::string_view postfix) {
  return TVSTBase::GetCommaValueText(rate, 2, false, postfix, false, false);
}

}  // namespace

THogaVST::THogaVST(TVirtualStringTree* vst, int maxHogaLines)
    : TVSTBase(vst), FMaxHogaLines(maxHogaLines) {
  // The row order is the ladder itself, as RebuildNodes adds it, so sorting has to stay off.
  SetAutoSortEnabled(false);
  SetAutoRefreshInterval(kAutoRefreshIntervalMs);
  SetAutoRefreshEnabled(true);
  Clear();
  FOpenApiSubscriptions.Register(this, &THogaVST::OnHogaLinesEvent, &THogaVST::OnCheItemEvent);
}

THogaVST::~THogaVST() {
  FIsDestroying = true;
  // Events are cut off first and the timer is stopped next, so neither starts work on rows that
  // are being cleared.
  FOpenApiSubscriptions.Clear();
  SetAutoRefreshEnabled(false);
  FOnClick = nullptr;
  FOnHogaClick = nullptr;
  FOnShowChangeRateChange = nullptr;
  platform::RunGuarded("THogaVST.Destroy", [this] {
    // Reset before the clearing, so that it does not point to a removed node.
    FFooterNode1 = nullptr;
    Clear();
  });
}

// The result points into the node's own data and is valid as long as the node exists. Null stands
// for a missing tree or node, and the handlers then do nothing.
THogaNodeData* THogaVST::Row(PVirtualNode node) const {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr || node == nullptr) return nullptr;
  return FVST->GetNodeData<THogaNodeData>(node);
}

// ----- Properties -----

void THogaVST::SetItemCode(const std::string& value) {
  TAVU_DCHECK_GUI_THREAD();
  // Selecting the current code again does nothing, but an empty code goes on to the lookup below.
  if (value == FItemCode && !value.empty()) return;
  OpenApi::Core::TOpenApiCore* core = Core();
  std::shared_ptr<TTradeItem> tradeItem =
      core != nullptr && core->TradeItems() ? core->TradeItems()->Find(value) : nullptr;
  std::shared_ptr<THogaLines> hogaLines = tradeItem ? HogaMan().HogaLines(value) : nullptr;
  if (!tradeItem || !hogaLines) {
    // Forgotten, so that the same code selects afresh once the broker lists it.
    FItemCode.clear();
    FStockName.clear();
    FTradeItem = nullptr;
    FHogaLines = nullptr;
    // With FItemCode empty, this removes the old rows and adds none.
    RebuildNodes();
    if (FVST != nullptr) FVST->SetEmptyListMessage("");
    return;
  }
  FTradeItem = std::move(tradeItem);
  FHogaLines = std::move(hogaLines);
  FItemCode = value;
  // The core cannot be null here: without it no trade item would have been found and the branch
  // above would have returned.
  FStockName = core->TradeItemName(value);
  // Reads FItemCode, FTradeItem and FHogaLines, so it must come after all three are set.
  RebuildNodes();
  if (FVST == nullptr) return;
  // RebuildNodes adds no rows for a Konex item, so the tree is empty and shows this message.
  FVST->SetEmptyListMessage(FTradeItem->IsKonex() ? kKonexMessage : "");
  FVST->Invalidate();
}

void THogaVST::SetMaxHogaLines(int value) {
  TAVU_DCHECK_GUI_THREAD();
  if (value == FMaxHogaLines) return;
  // The number of rows depends on this value, so a repaint would not be enough.
  FMaxHogaLines = value;
  RebuildNodes();
}

void THogaVST::SetShowChangeRate(bool value) {
  TAVU_DCHECK_GUI_THREAD();
  if (value == FShowChangeRate) return;
  FShowChangeRate = value;
  if (FOnShowChangeRateChange) FOnShowChangeRateChange(FVST);
}

void THogaVST::SetShowMiche(bool value) {
  TAVU_DCHECK_GUI_THREAD();
  if (value == FShowMiche) return;
  FShowMiche = value;
  if (FVST != nullptr) FVST->Invalidate();
}

void THogaVST::SetHogaUpdated(bool value) {
  TAVU_DCHECK_GUI_THREAD();
  FHogaUpdated = value;
  // The timer switches itself off when it finds no mark, so a new mark has to start it again. With
  // auto refresh off, the mark is merely kept.
  if (value && AutoRefreshEnabled()) AutoRefreshTimer().SetEnabled(true);
}

void THogaVST::AutoRefreshTimerTimer() {
  // The ladder changes only through its book and trade events (and its own settings, which
  // invalidate it); with nothing marked the 50 ms timer stops until the next event.
  if (!std::exchange(FHogaUpdated, false)) {
    AutoRefreshTimer().SetEnabled(false);
    return;
  }
  // One repaint covers however many events set the mark since the last tick.
  if (FVST != nullptr) FVST->Repaint();
}

void THogaVST::OnHogaLinesEvent(const OpenApi::Events::TOpenApiEvent<THogaLines>&) {
  TAVU_DCHECK_GUI_THREAD();
  // While FAutoRefreshDisabled is set the event leaves no mark, so nothing is caught up later on
  // its account.
  if (!FAutoRefreshDisabled) SetHogaUpdated(true);
}

void THogaVST::OnCheItemEvent(
    const OpenApi::Events::TOpenApiEvent<OpenApi::Data::CheItems::TCheItem>&) {
  TAVU_DCHECK_GUI_THREAD();
  // The ladder also draws the current price and the trade time, so a trade needs a repaint even
  // when the book stands still.
  if (!FAutoRefreshDisabled) SetHogaUpdated(true);
}

// ----- Rows -----

void THogaVST::RebuildNodes() {
  if (FVST == nullptr) return;
  BeginUpdate();
  FVST->Clear();
  // The footer node went with the clear, and a new one is not added in every case below.
  FFooterNode1 = nullptr;
  // The rows hold plain pointers into this book, and FHogaLines keeps it alive. The two must
  // change together: a new book needs new rows.
  if (!FItemCode.empty()) FHogaLines = HogaMan().HogaLines(FItemCode);
  if (!FItemCode.empty() && FHogaLines && FTradeItem && !FTradeItem->IsKonex()) {
    const auto add = [this](bool isSell, int index) {
      THogaNodeData* row = Row(FVST->AddChild(nullptr));
      if (row == nullptr) return;
      row->Kind = THogaNodeData::kLevel;
      row->IsSell = isSell;
      row->HogaIndex = index;
      // A null line is tolerated: the handlers test for it, and the row shows no figures.
      row->HogaLine =
          FHogaLines->HogaLine(isSell ? THogaLineType::htSell : THogaLineType::htBuy, index);
    };
    // Asks run from the highest index down and bids from 0 up, so index 0 of both sides meets in
    // the middle. With FMaxHogaLines at 10, rows 0-9 are asks 9 to 0, rows 10-19 are bids 0 to 9,
    // and row 20 holds the totals.
    for (int index = FMaxHogaLines - 1; index >= 0; --index) add(true, index);
    for (int index = 0; index < FMaxHogaLines; ++index) add(false, index);
    FFooterNode1 = FVST->AddChild(nullptr);
    if (THogaNodeData* footer = Row(FFooterNode1)) footer->Kind = THogaNodeData::kTotals;
  }
  EndUpdate();
  FVST->Invalidate();
}

// Gives the line of a level row whose price is above 0, otherwise null. A level without a price
// thus has no text or price mark, while its background and grid lines are still painted.
const THogaVST::THogaLine* THogaVST::PricedLine(const THogaNodeData& row) const {
  if (row.Kind != THogaNodeData::kLevel || row.HogaLine == nullptr) return nullptr;
  return row.HogaLine->Data().Price > 0 ? row.HogaLine : nullptr;
}

// Distance from StdPrice in percent: a price of 51,500 against 50,000 gives 3.0. Without an item
// or a positive StdPrice the result is 0, which also avoids dividing by zero.
double THogaVST::ChangeRateOf(int64_t price) const {
  if (!FTradeItem || FTradeItem->StdPrice() <= 0) return 0;
  const double stdPrice = static_cast<double>(FTradeItem->StdPrice());
  return (static_cast<double>(price) - stdPrice) / stdPrice * 100.0;
}

// ----- Texts -----

void THogaVST::VSTGetNodeDataSize(TBaseVirtualTree*, int& nodeDataSize) {
  // The tree reserves this many bytes per node, so the size must match the type that Row reads
  // them as.
  nodeDataSize = sizeof(THogaNodeData);
}

void THogaVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  e.CellText.clear();
  const THogaNodeData* row = Row(e.Node);
  if (row == nullptr) return;
  if (row->Kind == THogaNodeData::kTotals) {
    if (!FHogaLines) return;
    const auto& data = FHogaLines->Data;
    switch (e.Column) {
      case kSellVolChangeColumn: e.CellText = VolumeText(data.TotalVolChangeSell); break;
      case kSellVolColumn: e.CellText = VolumeText(data.TotalVolSell); break;
      case kBuyVolColumn: e.CellText = VolumeText(data.TotalVolBuy); break;
      case kBuyVolChangeColumn: e.CellText = VolumeText(data.TotalVolChangeBuy); break;
      case kPriceColumn:
        // A time of 0 leaves the cell empty. In this format "nn" stands for minutes, as "mm" can
        // mean months.
        if (FTradeItem && FTradeItem->CheTime() > 0)
          e.CellText = platform::FormatDateTime("hh:nn:ss", FTradeItem->CheTime());
        break;
      case kSellMicheColumn:
      case kBuyMicheColumn: e.CellText = kTotalsMicheText; break;
      default: break;
    }
    return;
  }
  const THogaLine* line = PricedLine(*row);
  if (line == nullptr) return;
  const auto& data = line->Data();
  // The same column shows either the change rate or the volume change; VSTPaintText makes the same
  // choice, so that the colour fits the number shown.
  const auto volChangeText = [&] {
    return FShowChangeRate ? RateText(ChangeRateOf(data.Price), "%") : VolumeText(data.VolChange);
  };
  const auto micheText = [&] {
    OpenApi::Core::TOpenApiCore* core = Core();
    if (core == nullptr || !core->MicheItems()) return std::string();
    // Asked for by code and price at the moment of drawing, so the row holds no count that could
    // go stale.
    return VolumeText(core->MicheItems()->HogaPriceMicheCount(FItemCode, data.Price));
  };
  // A row fills the columns of its own side and leaves the other side's empty; price and change
  // rate appear on both.
  switch (e.Column) {
    case kSellVolChangeColumn: if (row->IsSell) e.CellText = volChangeText(); break;
    case kSellVolColumn: if (row->IsSell) e.CellText = VolumeText(data.Vol); break;
    case kPriceColumn: e.CellText = VolumeText(data.Price); break;
    case kBuyVolColumn: if (!row->IsSell) e.CellText = VolumeText(data.Vol); break;
    case kBuyVolChangeColumn: if (!row->IsSell) e.CellText = volChangeText(); break;
    case kChangeRateColumn: e.CellText = RateText(ChangeRateOf(data.Price), ""); break;
    case kSellMicheColumn: if (row->IsSell) e.CellText = micheText(); break;
    case kBuyMicheColumn: if (!row->IsSell) e.CellText = micheText(); break;
    default: break;
  }
}

// ----- Painting -----

void THogaVST::VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                            TColumnIndex column, TVSTTextType) {
  const THogaNodeData* row = Row(node);
  if (row == nullptr || targetCanvas == nullptr) return;
  const THogaLine* line = PricedLine(*row);
  if (line == nullptr) return;
  const auto& data = line->Data();
  const double rate = ChangeRateOf(data.Price);
  switch (column) {
    case kSellVolChangeColumn:
    case kBuyVolChangeColumn:
      MyPaintText(targetCanvas, FShowChangeRate ? rate : static_cast<double>(data.VolChange));
      break;
    case kPriceColumn:
      // Coloured by the difference from StdPrice, so a price equal to it passes 0. Without a trade
      // item the price itself is passed, which is positive here.
      MyPaintText(targetCanvas,
                  static_cast<double>(data.Price - (FTradeItem ? FTradeItem->StdPrice() : 0)));
      break;
    case kChangeRateColumn: MyPaintText(targetCanvas, rate); break;
    case kSellMicheColumn:
    case kBuyMicheColumn:
      targetCanvas->Font.Color = column == kSellMicheColumn ? kSellMicheFontColor
                                                            : kBuyMicheFontColor;
      targetCanvas->Font.Style.Include(platform::qt::TFontStyle::fsBold);
      break;
    default: break;
  }
}

void THogaVST::VSTDrawText(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                           TColumnIndex column, const std::string& text, const TRect& cellRect,
                           bool& defaultDraw) {
  const THogaNodeData* row = Row(node);
  if (row == nullptr || targetCanvas == nullptr || column != kPriceColumn ||
      row->Kind != THogaNodeData::kTotals)
    return;
  // Centres the time of the totals row, although the column's design aligns it right; defaultDraw
  // is then switched off so the tree does not draw the text a second time.
  targetCanvas->DrawText(text, cellRect,
                         platform::qt::tfCenter | platform::qt::tfVCenter |
                             platform::qt::tfSingleLine);
  defaultDraw = false;
}

void THogaVST::VSTBeforeCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                  TColumnIndex column, TVTCellPaintMode, const TRect& cellRect,
                                  TRect&) {
  const THogaNodeData* row = Row(node);
  if (row == nullptr || targetCanvas == nullptr) return;
  if (row->Kind == THogaNodeData::kTotals) {
    MyPaintBG(targetCanvas, kTotalsColor, cellRect);
    return;
  }
  // The background goes first, since it would cover the volume bar drawn below.
  if (row->IsSell ? IsSellCell(column) : IsBuyCell(column))
    MyPaintBG(targetCanvas, row->IsSell ? kSellColor : kBuyColor, cellRect);
  const TColumnIndex barColumn = row->IsSell ? kSellVolColumn : kBuyVolColumn;
  if (!FHogaCellGraphEnabled || row->HogaLine == nullptr || column != barColumn || !FHogaLines)
    return;
  const auto& totals = FHogaLines->Data;
  // The scale is the total of the row's own side, so bars compare within a side. A volume of 300
  // in a total of 1,200 is a quarter of the scale before FHogaCellGraphRatio is applied.
  const double max = static_cast<double>(row->IsSell ? totals.TotalVolSell : totals.TotalVolBuy);
  // Without a total there is nothing to measure the bar against.
  if (!(max > 0)) return;
  // Asks grow from the right edge, bids from the left; the cell's clip stops a long bar.
  DrawCellGraph(targetCanvas, cellRect,
                static_cast<double>(row->HogaLine->Data().Vol) * FHogaCellGraphRatio, max,
                row->IsSell ? kSellBarColor : kBuyBarColor, !row->IsSell, 0, kBarMarginHeight, -1);
}

void THogaVST::DrawMark(TCanvas* canvas, const TRect& cellRect, const char* mark,
                        TColor color) const {
  canvas->Font.Name = kMarkFontName;
  canvas->Font.SetSize(kMarkFontSize);
  canvas->Font.Color = platform::clWhite;
  canvas->Font.Style = {};
  canvas->Brush.Color = color;
  // With a solid brush TextOut fills the box behind the text, so the white mark stands on a patch
  // of the given colour.
  canvas->Brush.Style = platform::qt::TBrushStyle::bsSolid;
  // Measured after the font is set, because the extent depends on it. In a cell 24 high, a text 14
  // high starts (24 - 14) / 2 = 5 below the top.
  const platform::TSize size = canvas->TextExtent(mark);
  canvas->TextOut(cellRect.Left + kMarkLeftMargin,
                  cellRect.Top + (cellRect.Height() - size.cy) / 2, mark);
}

void THogaVST::VSTAfterCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                 TColumnIndex column, const TRect& cellRect) {
  const THogaNodeData* row = Row(node);
  if (row == nullptr || targetCanvas == nullptr) return;
  const bool isTotals = row->Kind == THogaNodeData::kTotals;
  const auto line = [&](TPoint from, TPoint to) {
    DrawCellLine(targetCanvas, from, to, kGridColor, TPenStyle::psSolid, 1);
  };
  // A bid row leaves the outer ask columns open but keeps the line at kSellVolColumn, whose right
  // edge borders the price column.
  const bool vertical = isTotals || (row->IsSell ? IsSellCell(column)
                                                 : column != kSellVolChangeColumn &&
                                                       column != kSellMicheColumn);
  if (vertical)
    line({cellRect.Right - 1, cellRect.Top}, {cellRect.Right - 1, cellRect.Bottom});

  // With 10 levels half is 5. Asks run downward from 9 to 0, so a line under ask 5 parts 9-5 from
  // 4-0; the matching line under bid 4 parts 0-4 from 5-9. Below 10 levels these middle lines are
  // left out.
  const int half = FMaxHogaLines / 2;
  bool horizontal = isTotals;
  if (!isTotals && row->IsSell) {
    // Index 0 is the lowest ask row, so its line separates the asks from the bids.
    horizontal = row->HogaIndex == 0 ||
                 (FMaxHogaLines >= 10 && row->HogaIndex == half && IsSellCell(column));
  } else if (!isTotals) {
    // The highest index is the last bid row, whose line closes the ladder above the totals.
    horizontal = row->HogaIndex == FMaxHogaLines - 1 ||
                 (FMaxHogaLines >= 10 && row->HogaIndex == half - 1 && column >= kPriceColumn &&
                  column <= kBuyMicheColumn);
  }
  if (horizontal) line({cellRect.Left, cellRect.Bottom - 1}, {cellRect.Right, cellRect.Bottom - 1});

  if (column != kPriceColumn) return;
  const THogaLine* priced = PricedLine(*row);
  if (priced == nullptr || !FTradeItem) return;
  const int64_t price = priced->Data().Price;
  // One mark is drawn at most and the first match wins: when the opening price is also the day's
  // high, the cell shows "고".
  if (price == FTradeItem->HighPrice()) {
    DrawMark(targetCanvas, cellRect, "고", kHighMarkColor);
  } else if (price == FTradeItem->OpenPrice()) {
    DrawMark(targetCanvas, cellRect, "시", kOpenMarkColor);
  } else if (price == FTradeItem->LowPrice()) {
    DrawMark(targetCanvas, cellRect, "저", kLowMarkColor);
  }
  // Tested apart from the marks, so a cell can carry both a mark and the frame.
  if (FTradeItem->CurrPrice() > 0 && FTradeItem->CurrPrice() == price) {
    targetCanvas->Pen.Color = kCurrPriceFrameColor;
    targetCanvas->Pen.Style = TPenStyle::psSolid;
    targetCanvas->Pen.Width = 1;
    // A clear brush keeps Rectangle from painting over the price; the frame is drawn one pixel
    // inside the cell.
    targetCanvas->Brush.Style = platform::qt::TBrushStyle::bsClear;
    targetCanvas->Rectangle(InflatedRect(cellRect, -1, -1));
    targetCanvas->Brush.Style = platform::qt::TBrushStyle::bsSolid;
  }
}

// ----- Clicks and focus -----

void THogaVST::VSTFocusChanging(TBaseVirtualTree*, PVirtualNode, PVirtualNode, TColumnIndex,
                                TColumnIndex, bool& allowed) {
  allowed = false;  // the ladder's rows take no focus
}

void THogaVST::VSTClick(TBaseVirtualTree* sender) {
  if (FOnClick) FOnClick(sender);
}

void THogaVST::VSTNodeClick(TBaseVirtualTree*, const THitInfo& hitInfo) {
  if (hitInfo.HitColumn != kPriceColumn || !FOnHogaClick) return;
  const THogaNodeData* row = Row(hitInfo.HitNode);
  // The totals row and rows without a line are ignored. The price is not tested, so the receiver
  // can be handed a line whose price is 0.
  if (row == nullptr || row->Kind != THogaNodeData::kLevel || row->HogaLine == nullptr) return;
  FOnHogaClick(row->HogaLine);
}
