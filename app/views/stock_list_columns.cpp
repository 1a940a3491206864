/*
 * Turns one row view into what a tree cell shows, sorts by and is painted with. CellText, Compare
 * and the three paint methods each branch on the same column number, so a column that changes its
 * meaning has to change in all of them and in the captions. Nothing is kept between calls: the
 * stock is read anew each time, and what differs between lists arrives in TStockListRow and
 * TStockListOptions. In a paint pass BeforeCellPaint lays the backgrounds, PaintText sets the font
 * for the text, and AfterCellPaint draws the cells that have no text.
 */
#include "app/views/stock_list_columns.h"

#include <array>
#include <cstdint>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/global_data.h"
#include "app/foundation/data/logic_types.h"
#include "app/foundation/data/stock_item.h"
#include "app/views/vst_base.h"
#include "platform/format.h"
#include "platform/text.h"

namespace {

using Data::Types::TCandleValueTypeHelper;
using Data::Types::TMarketType;
using Data::Types::TSPData;
using Data::Types::TStockData;
using platform::qt::TFontStyle;
using platform::qt::TVSTTextType;

// Indexed by column number, so the order here is the column order. One entry too few would still
// compile and leave a null pointer at the end; one too many does not compile.
constexpr std::array<const char*, TStockListColumns::kColumnCount> kCaptions = {
    "종목명",     "외+기",      "외국계",    "외국인",    "기관",       "등락률",
    "일봉",       "현재가",     "거래량",    "기준가",    "5",          "10",
    "20",         "40",         "60",        "100",       "시가",       "고가",
    "저가",       "종가",       "종가시간",  "꼬리%",     "26주신고가", "52주신고가",
    "26주신고일", "52주신고일", "검출 필터", "제외 필터", "무시 필터",  "이탈 필터",
    "52주 범위",  "GC종가",     "GC날짜",    "80",        "유보율",     "부채율"};

// The moving-average period of columns 10-15 and 33; 0 for other columns.
int MAPeriodOf(platform::qt::TColumnIndex column) {
  // The table starts at column 10: column 12 reads kPeriods[2] and gives 20. CellText and Compare
  // take the 0 of other columns as "not an average".
  static constexpr int kPeriods[] = {5, 10, 20, 40, 60, 100};
  if (column >= 10 && column <= 15) return kPeriods[column - 10];
  return column == 33 ? 80 : 0;
}

// Common number format of the cells. hideZero is switched on for columns 1-4 only, plusSign for
// column 5 only and a postfix for column 21 only.
std::string Number(double value, int decimals, bool hideZero = false, std::string_view postfix = {},
                   bool plusSign = false) {
  return TVSTBase::GetCommaValueText(value, decimals, hideZero, postfix, plusSign, false);
}

// A day carried as Unix seconds, as a date text.
std::string UnixDateText(uint32_t unixSeconds) {
  // A TDateTime counts days, hence the division by the 86400 seconds of a day: 86400 becomes 1 +
  // kUnixDateDelta, which prints as 1970-01-02.
  return platform::FormatDateTime(
      "yyyy-mm-dd", static_cast<double>(unixSeconds) / 86400 + platform::kUnixDateDelta);
}

// Figure A, M, F or K of columns 1-4.
double FlowFigure(const TSPData& data, platform::qt::TColumnIndex column) {
  // The caller chooses whose flows come in; a column outside 1-4 yields 0.
  switch (column) {
    case 1: return data.A();
    case 2: return data.M;
    case 3: return data.F;
    case 4: return data.K;
    default: return 0;
  }
}

// Serves both CellText and Compare, so columns 26-29 sort by the words the user reads.
std::string LogicText(const Logic::Types::TLogicResult& result, platform::qt::TColumnIndex column) {
  switch (column) {
    case 26: return Logic::Types::FilterTypesToText(result.FilterTypes());
    case 27: return Logic::Types::ExcludeTypesToText(result.ExcludeTypes());
    case 28: return Logic::Types::WhiteListTypesToText(result.WhiteListTypes());
    case 29: return Logic::Types::CondExitTypesToText(result.CondExitTypes());
    default: return {};
  }
}

// SameValue allows a small tolerance, so rounding noise between two doubles does not reorder rows.
int CompareDouble(double a, double b) {
  if (platform::SameValue(a, b)) return 0;
  return a < b ? -1 : 1;
}

// Two comparisons instead of a subtraction, which would wrap for unsigned values such as the
// dates: 3 against 5 gives 0 - 1 = -1.
template <class T>
int CompareWhole(T a, T b) {
  return (a > b) - (a < b);
}

}  // namespace

// The range check has to come before the cast, since -1 would turn into a huge index.
const char* TStockListColumns::Caption(TColumnIndex column) {
  if (column < 0 || column >= kColumnCount) return "";
  return kCaptions[static_cast<size_t>(column)];
}

// The limit itself still counts as running: an age of 60000 is returned as it is, 60001 gives -1.
// Callers therefore test for age >= 0.
int TStockListColumns::HighlightAge(platform::TDateTime highlightTimeStamp) {
  if (highlightTimeStamp <= 0) return -1;
  const int age = TVSTBase::ElapsedMs(highlightTimeStamp);
  return age <= kHighlightMs ? age : -1;
}

// Both outputs are emptied first, so an early return leaves a blank cell and not the text of an
// earlier call. The average columns, 33 included, are handled ahead of the switch because they
// share one rule: the average as text, the mark of CompareMA as static text.
void TStockListColumns::CellText(const TStockListRow& row, TColumnIndex column,
                                 std::string& cellText, std::string& staticText) {
  cellText.clear();
  staticText.clear();
  const TStockItem* stock = row.StockItem;
  if (stock == nullptr) return;
  if (const int period = MAPeriodOf(column)) {
    cellText = Number(stock->GetMA(period), 2);
    staticText = TCandleValueTypeHelper::ToMark(stock->CompareMA(period));
    return;
  }
  switch (column) {
    case 0: cellText = stock->StockName(); return;
    case 1:
    case 2:
    case 3:
    // The text shows the stock master's flows even when the row brings ItemSPData, which only
    // Compare and PaintText prefer.
    case 4: cellText = Number(FlowFigure(stock->SPData(), column), 0, true); return;
    case 5: cellText = Number(stock->StockData().ChangeRate(), 2, false, {}, true); return;
    case 7: cellText = Number(stock->Candle().C, 0); return;
    case 8: cellText = Number(static_cast<double>(stock->Candle().V), 0); return;
    case 9: cellText = Number(stock->StockData().SP, 0); return;
    case 16: cellText = Number(stock->Candle().O, 0); return;
    case 17: cellText = Number(stock->Candle().H, 0); return;
    case 18: cellText = Number(stock->Candle().L, 0); return;
    // Same figure as column 7; PaintText makes only column 7 bold, and BeforeCellPaint flashes
    // only that one.
    case 19: cellText = Number(stock->Candle().C, 0); return;
    case 20: cellText = platform::FormatDateTime("yyyy-mm-dd hh:nn:ss", stock->Candle().T); return;
    case 21: cellText = Number(stock->CandleTopTailPercent(), 2, false, "%"); return;
    case 22:
      cellText = Number(stock->NewHighPriceData().W26, 0);
      staticText = TCandleValueTypeHelper::ToMark(stock->GetW26Type());
      return;
    case 23:
      cellText = Number(stock->NewHighPriceData().W52, 0);
      staticText = TCandleValueTypeHelper::ToMark(stock->GetW52Type());
      return;
    case 24: cellText = UnixDateText(stock->NewHighPriceData().W26DateU); return;
    case 25: cellText = UnixDateText(stock->NewHighPriceData().W52DateU); return;
    case 26:
    case 27:
    case 28:
    case 29:
      if (row.LogicResult != nullptr) cellText = LogicText(*row.LogicResult, column);
      return;
    case 31: cellText = Number(stock->GoldenCrossData().MA5x20C, 0); return;
    case 32: cellText = UnixDateText(stock->GoldenCrossData().MA5x20DateU); return;
    case 34: cellText = Number(stock->StockFinanceData().SPLS, 2); return;
    case 35: cellText = Number(stock->StockFinanceData().DEBT, 2); return;
    default: return;  // 6 and 30 are drawn
  }
}

// A row without a stock ties with every other row. Column 33 has a period too, but is kept out of
// the average branch and ends in the default, so it does not sort.
int TStockListColumns::Compare(const TStockListRow& a, const TStockListRow& b,
                               TColumnIndex column) {
  const TStockItem* x = a.StockItem;
  const TStockItem* y = b.StockItem;
  if (x == nullptr || y == nullptr) return 0;
  if (const int period = MAPeriodOf(column); period != 0 && column != 33) {
    return CompareDouble(x->GetMA(period), y->GetMA(period));
  }
  switch (column) {
    case 0: return platform::CompareText(x->StockName(), y->StockName());
    case 1:
    case 2:
    case 3:
    case 4: {
      // The source is chosen for each row by itself, so a row with its own flows can meet one that
      // falls back to the master's.
      const TSPData fx = a.ItemSPData ? *a.ItemSPData : x->SPData();
      const TSPData fy = b.ItemSPData ? *b.ItemSPData : y->SPData();
      return CompareDouble(FlowFigure(fx, column), FlowFigure(fy, column));
    }
    case 5: return CompareDouble(x->StockData().ChangeRate(), y->StockData().ChangeRate());
    case 7:
    case 19: return CompareWhole(x->Candle().C, y->Candle().C);
    case 8: return CompareWhole(x->Candle().V, y->Candle().V);
    case 9: return CompareWhole(x->StockData().SP, y->StockData().SP);
    case 16: return CompareWhole(x->Candle().O, y->Candle().O);
    case 17: return CompareWhole(x->Candle().H, y->Candle().H);
    case 18: return CompareWhole(x->Candle().L, y->Candle().L);
    case 20: return CompareDouble(x->Candle().T, y->Candle().T);
    case 21: return CompareDouble(x->CandleTopTailPercent(), y->CandleTopTailPercent());
    case 22: return CompareWhole(x->NewHighPriceData().W26, y->NewHighPriceData().W26);
    case 23: return CompareWhole(x->NewHighPriceData().W52, y->NewHighPriceData().W52);
    case 24: return CompareWhole(x->NewHighPriceData().W26DateU, y->NewHighPriceData().W26DateU);
    case 25: return CompareWhole(x->NewHighPriceData().W52DateU, y->NewHighPriceData().W52DateU);
    case 26:
    case 27:
    case 28:
    case 29:
      if (a.LogicResult == nullptr || b.LogicResult == nullptr) return 0;
      return platform::CompareText(LogicText(*a.LogicResult, column),
                                   LogicText(*b.LogicResult, column));
    // Column 30 has no text; its key is a ratio, while AfterCellPaint draws the range.
    case 30: return CompareDouble(x->GetW52Ratio(), y->GetW52Ratio());
    case 34: return CompareDouble(x->StockFinanceData().SPLS, y->StockFinanceData().SPLS);
    case 35: return CompareDouble(x->StockFinanceData().DEBT, y->StockFinanceData().DEBT);
    default: return 0;  // 6, 31-33 and no column
  }
}

void TStockListColumns::PaintText(TCanvas* canvas, const TStockListRow& row, TColumnIndex column,
                                  TVSTTextType textType, const TStockListOptions& options) {
  if (canvas == nullptr || row.StockItem == nullptr) return;
  // Static text gets one grey whatever the column, so a mark does not take on the colours chosen
  // below.
  if (textType == TVSTTextType::ttStatic) {
    canvas->Font.Color = kStaticTextColor;
    return;
  }
  const TStockItem& stock = *row.StockItem;
  switch (column) {
    case 0: {
      const TMarketType market = stock.StockData().MT;
      // Later assignments win: the market gives the base colour, a managed or suspended stock
      // replaces it, and the grey of StateGreyName applies only when neither is true. Any other
      // market keeps the font colour the canvas came with.
      if (market == TMarketType::mtKOSPI) canvas->Font.Color = kKospiColor;
      if (market == TMarketType::mtKOSDAQ) canvas->Font.Color = kKosdaqColor;
      if (stock.IsManaged() || stock.IsSuspended()) {
        canvas->Font.Color = kManagedColor;
      } else if (options.StateGreyName &&
                 stock.StockState() != Data::Types::TStockState::ssNone) {
        canvas->Font.Color = kStateColor;
      }
      TVSTBase::MyPaintFontBold(canvas);
      // Has to follow the colours above, because the font colour set so far is handed to the fade
      // as its end. HighlightAge can return 60000 itself, and the second test leaves the plain
      // colour for that value.
      const int age = HighlightAge(row.HighlightTimeStamp);
      if (age >= 0 && age < kHighlightMs) {
        canvas->Font.Color =
            TVSTBase::GetFadeFontColor(age, kHighlightMs, platform::clWhite, canvas->Font.Color);
      }
      return;
    }
    case 1:
    case 2:
    case 3:
    case 4: {
      const TSPData flows = row.ItemSPData ? *row.ItemSPData : stock.SPData();
      TVSTBase::MyPaintText(canvas, FlowFigure(flows, column), TVSTBase::kRiseColor,
                            platform::clBlack);
      // With the default mask 4 | 8 = 12, column 2 tests 12 & 4 and is bold, while column 1 tests
      // 12 & 2 = 0 and is not.
      if (options.BoldFlowColumns & (1u << column)) TVSTBase::MyPaintFontBold(canvas);
      return;
    }
    case 5: {
      TVSTBase::MyPaintFontBold(canvas);
      const TStockData data = stock.StockData();
      // White, because BeforeCellPaint fills this cell with kRiseColor at the upper limit and a
      // figure in that colour would vanish on it.
      if (data.IsULPrice()) {
        canvas->Font.Color = platform::clWhite;
      } else {
        TVSTBase::MyPaintText(canvas, data.ChangeRate());
      }
      return;
    }
    case 7: TVSTBase::MyPaintFontBold(canvas); return;
    default: return;
  }
}

// Paints in layers, so the order matters: the price flash first, the upper-limit fill of column 5
// after it, and the separator last so that no fill covers it.
void TStockListColumns::BeforeCellPaint(TCanvas* canvas, const TStockListRow& row,
                                        TColumnIndex column, const platform::TRect& cellRect,
                                        const TStockListOptions& options) {
  if (canvas == nullptr || row.StockItem == nullptr) return;
  const TStockData data = row.StockItem->StockData();
  const auto flashMs = static_cast<uint32_t>(PriceHighlightIntervalMs());
  // A changed close flashes both the rate and the price cell, a changed volume only column 8.
  if (((column == 5 || column == 7) && data.IsCloseChanged(flashMs, 0)) ||
      (column == 8 && data.IsVolChanged(flashMs, 0))) {
    TVSTBase::PaintCellBG(canvas, cellRect, 100, kPriceFlashColor);
  }
  if (column == 0) {
    // A running highlight goes first, so the marker is asked only when there is none.
    // CrossListMarker may be empty, and calling an empty std::function throws, hence the test
    // before the call.
    const int age = HighlightAge(row.HighlightTimeStamp);
    if (age >= 0) {
      // Full rise colour at arrival, white after a minute.
      TVSTBase::MyPaintBG(canvas, TVSTBase::kRiseColor, cellRect,
                          TVSTBase::CalcRemainPercent(age, kHighlightMs, 100), false,
                          platform::clNone, 1);
    } else if (options.CrossListMarker && options.CrossListMarker(data.S)) {
      TVSTBase::MyPaintBG(canvas, kCrossListColor, cellRect);
    }
  }
  if (column == 5 && data.IsULPrice()) TVSTBase::MyPaintBG(canvas, TVSTBase::kRiseColor, cellRect);
  // Index counts from 0, so rows 4, 9 and 14 get the line. Bottom - 1 keeps it on the cell's last
  // pixel row.
  if (options.FifthRowSeparator && row.Index % 5 == 4) {
    TVSTBase::DrawCellLine(canvas, {cellRect.Left, cellRect.Bottom - 1},
                           {cellRect.Right, cellRect.Bottom - 1}, kSeparatorColor,
                           platform::qt::TPenStyle::psSolid, 1);
  }
}

void TStockListColumns::AfterCellPaint(TCanvas* canvas, const TStockListRow& row,
                                       TColumnIndex column, const platform::TRect& cellRect) {
  if (canvas == nullptr || row.StockItem == nullptr) return;
  if (column == 6) {
    TVSTBase::DrawCandle(canvas, cellRect, row.StockItem);
    return;
  }
  if (column != 30) return;
  // The day's candle picks the fill colour, up or down; the 52-week high and low are passed as the
  // limits of the range.
  const TStockData data = row.StockItem->StockData();
  const Data::Types::TNewHighPriceData highs = row.StockItem->NewHighPriceData();
  TVSTBase::DrawW52Range(canvas, cellRect,
                         data.Candle().IsUp() ? kW52UpFillColor : kW52DownFillColor, kW52FrameColor,
                         data, highs.W52, highs.W52Low);
}
