/*
 * Supplies the text, order, name colours and hints for stock-list cells. The text and the
 * comparison of a score column both take their number from ScoreFigure, so what is shown and what
 * is sorted come from the same figure. The functions keep no state; they read the stock and, when
 * painting, change the canvas font.
 */
#include "app/views/caller_filled_vst.h"

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/stock_item.h"

namespace Client::VST {

namespace {

using Data::Types::TMarketType;
using Data::Types::TStockState;

// The figure of a score column.
double ScoreFigure(const TStockItem& stock, TVSTBase::TColumnIndex column) {
  switch (column) {
    case 31: return stock.StockFinanceData().SPLS;
    case 32: return stock.StockFinanceData().DEBT;
    case 33: return stock.StockScoreData().TotalScore();
    case 34: return stock.StockScoreData().ChartScore;
    case 35: return stock.StockScoreData().SPScore;
    default: return 0;
  }
}

}  // namespace

std::string TCallerFilledColumns::CellText(const TStockItem& stock, TVSTBase::TColumnIndex column) {
  if (!IsScoreColumn(column)) return {};
  // Columns 31 and 32 are ratios with two decimals; 33 to 35 show whole numbers.
  const int decimals = column <= 32 ? 2 : 0;
  return TVSTBase::GetCommaValueText(ScoreFigure(stock, column), decimals, false, "", false,
                                     false);
}

// A column outside 31 to 35 yields 0 for both stocks, so they compare as equal.
int TCallerFilledColumns::Compare(const TStockItem& a, const TStockItem& b,
                                  TVSTBase::TColumnIndex column) {
  const double x = ScoreFigure(a, column);
  const double y = ScoreFigure(b, column);
  return x < y ? -1 : (x > y ? 1 : 0);
}

int TCallerFilledColumns::CompareTotalScores(const TStockItem& a, const TStockItem& b) {
  const double x = a.StockScoreData().TotalScore();
  const double y = b.StockScoreData().TotalScore();
  // With totals of 50 and 50, change rates of 1.5 and 2.0 decide and give -1.
  if (x != y) return x < y ? -1 : 1;
  const double p = a.ChangeRatePercnt();
  const double q = b.ChangeRatePercnt();
  return p < q ? -1 : (p > q ? 1 : 0);
}

void TCallerFilledColumns::PaintNameText(TVSTBase::TCanvas* canvas, const TStockItem& stock,
                                         platform::TDateTime highlightTimeStamp) {
  if (canvas == nullptr) return;
  const TMarketType market = stock.StockData().MT;
  if (market == TMarketType::mtKOSPI) canvas->Font.Color = TStockListColumns::kKospiColor;
  if (market == TMarketType::mtKOSDAQ) canvas->Font.Color = TStockListColumns::kKosdaqColor;
  // Later assignments win: managed or suspended replaces the market's colour, and another trading
  // state counts only when neither applies.
  if (stock.IsManaged() || stock.IsSuspended()) {
    canvas->Font.Color = TStockListColumns::kManagedColor;
  } else if (stock.StockState() != TStockState::ssNone) {
    canvas->Font.Color = kStockStateColor;
  }
  TVSTBase::MyPaintFontBold(canvas);
  // The fade comes last because it blends from the font colour chosen above. An age below 0 or
  // from kHighlightMs on leaves that colour as it is.
  const int age = TStockListColumns::HighlightAge(highlightTimeStamp);
  if (age >= 0 && age < TStockListColumns::kHighlightMs) {
    canvas->Font.Color = TVSTBase::GetFadeFontColor(age, TStockListColumns::kHighlightMs,
                                                    platform::clWhite, canvas->Font.Color);
  }
}

std::string TCallerFilledColumns::Hint(const TStockItem& stock, TVSTBase::TColumnIndex column,
                                       const std::string& cellText) {
  if (column != 0) return cellText;
  const std::string state = stock.StockStateText();
  return state.empty() ? cellText : cellText + " [" + state + "]";
}

}  // namespace Client::VST
