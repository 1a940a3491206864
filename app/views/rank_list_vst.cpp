/*
 * Free helpers behind the stock-list template: matching the filter text, filling and comparing the
 * tail columns, painting a score and writing a debug-log line. They keep no state and read what
 * they need from the stock item passed in. The column functions return false for a column that is
 * not theirs and leave the output argument untouched, so a caller can fall back to its own
 * columns. Both comparing functions go through CompareNumbers.
 */
#include "app/views/rank_list_vst.h"

#include <QString>

#include "app/foundation/data/data_types.h"
#include "app/foundation/my_log.h"
#include "app/views/score_band_color.h"
#include "platform/format.h"

namespace rank_list {

// The caller must pass text that is already upper case; it is compared as given. Empty text
// matches every stock, because find returns 0 for it.
bool MatchesFilterText(const TStockItem& stock, const std::string& upperText) {
  if (stock.StockCode().find(upperText) != std::string::npos) return true;
  // The name goes through QString because upper-casing the UTF-8 bytes one by one would miss
  // letters outside ASCII.
  const std::string name = QString::fromStdString(stock.StockName()).toUpper().toStdString();
  return name.find(upperText) != std::string::npos;
}

std::string StateHint(const TStockItem& stock, platform::qt::TColumnIndex column,
                      const std::string& cellText) {
  if (column != 0) return cellText;
  const std::string state = stock.StockStateText();
  if (state.empty()) return cellText;
  return platform::Format("%s [%s]", cellText, state);
}

bool FinanceTailText(const TStockItem& stock, platform::qt::TColumnIndex column,
                     std::string& text) {
  if (column != 31 && column != 32) return false;
  const Data::Types::TStockFinanceData finance = stock.StockFinanceData();
  text = TVSTBase::GetCommaValueText(column == 31 ? finance.SPLS : finance.DEBT, 2, false, {},
                                     false, false);
  return true;
}

bool FinanceTailCompare(const TStockItem& a, const TStockItem& b, platform::qt::TColumnIndex column,
                        int& result) {
  if (column != 31 && column != 32) return false;
  const Data::Types::TStockFinanceData x = a.StockFinanceData();
  const Data::Types::TStockFinanceData y = b.StockFinanceData();
  result = column == 31 ? CompareNumbers(x.SPLS, y.SPLS) : CompareNumbers(x.DEBT, y.DEBT);
  return true;
}

namespace {

// The one place that ties columns 33 to 35 to their scores, so the text shown and the sort order
// cannot drift apart.
bool ScoreOfColumn(const TStockItem& stock, platform::qt::TColumnIndex column, double& score) {
  const Data::Types::TStockScoreData scores = stock.StockScoreData();
  switch (column) {
    case 33: score = scores.TotalScore(); return true;
    case 34: score = scores.ChartScore; return true;
    case 35: score = scores.SPScore; return true;
    default: return false;
  }
}

}  // namespace

bool ScoreColumnText(const TStockItem& stock, platform::qt::TColumnIndex column, int decimals,
                     std::string& text) {
  double score = 0;
  if (!ScoreOfColumn(stock, column, score)) return false;
  text = TVSTBase::GetCommaValueText(score, decimals, false, {}, false, false);
  return true;
}

bool ScoreColumnCompare(const TStockItem& a, const TStockItem& b,
                        platform::qt::TColumnIndex column, int& result) {
  double x = 0;
  double y = 0;
  if (!ScoreOfColumn(a, column, x) || !ScoreOfColumn(b, column, y)) return false;
  result = CompareNumbers(x, y);
  return true;
}

// The tolerance test comes first, so two values that differ only by rounding give 0 instead of an
// arbitrary order; 1.5 against 2.5 gives -1.
int CompareNumbers(double a, double b) {
  if (platform::SameValue(a, b)) return 0;
  return a < b ? -1 : 1;
}

void PaintScoreBox(platform::qt::TCanvas* canvas, const platform::TRect& cellRect, double score) {
  constexpr int kBoxAlpha = 80;
  TVSTBase::MyPaintBG(canvas, ScoreBandColor(100, score), TVSTBase::InflatedRect(cellRect, -2, -2),
                      kBoxAlpha, true, platform::clNone, 1);
}

void PaintScoreText(platform::qt::TCanvas* canvas) {
  TVSTBase::MyPaintFontColor(canvas, platform::clWhite);
  TVSTBase::MyPaintFontBold(canvas);
}

void DebugLogLine(const std::string& tag, int number, bool filtered, const std::string& name,
                  const std::string& code, const std::string& json) {
  // The number is padded with zeros to three digits: row 7, hidden, starts with "007|Filtered=1|".
  MyDebug().DebugOutput("%.3d|Filtered=%d|%s|%s|%s", {number, filtered ? 1 : 0, name, code, json},
                        false, true, tag);
}

}  // namespace rank_list
