/*
 * Turns one stock's records into the texts, signs and score cells of the chart window's header.
 * Small helpers settle for each kind of value whether a zero is blank or shown, and the result is
 * a plain value that keeps no link to the stock.
 */
#include "app/forms/chart_tools/chart_header_values.h"

#include "app/foundation/data/stock_item.h"
#include "app/foundation/sys_utils.h"
#include "platform/format.h"

namespace ChartPanels {

namespace {

// Zero gives vsNone, and so does NaN, which fails both comparisons.
TValueSign SignOf(double value) {
  if (value > 0) return TValueSign::vsUp;
  if (value < 0) return TValueSign::vsDown;
  return TValueSign::vsNone;
}

// A flow: grouped, coloured by its own sign, blank when 0.
THeaderValue FlowValue(double value) {
  if (value == 0) return {};
  return {platform::Format("%.0n", value), SignOf(value)};
}

// A ratio with two decimals and "%", blank when 0.
THeaderValue PercentValue(double value) {
  if (value == 0) return {};
  return {platform::Format("%.2f%%", value), TValueSign::vsNone};
}

// Unlike the flow and percent helpers, this shows a zero, as 0.00.
THeaderValue TwoDecimals(double value) {
  return {platform::Format("%.2f", value), TValueSign::vsNone};
}

// The false marks the cell as filled, so a score of 0 appears as 0.0 and not as a blank cell.
TScoreCell ScoreCell(double score) { return {false, score, platform::Format("%.1n", score)}; }

}  // namespace

// The entries of Values from hlV12 on stay empty, since the scores travel in Scores.
THeaderValues BuildHeaderValues(const TStockItem* item) {
  THeaderValues header;
  if (item == nullptr) return header;
  const Data::Types::TStockData stock = item->StockData();
  if (stock.SP <= 0) return header;
  auto& v = header.Values;
  v[hlV11].Text = item->IsKospi() ? "코스피" : item->IsKosdaq() ? "코스닥" : "";
  const Data::Types::TCandle candle = item->Candle();
  const int change = candle.C - stock.SP;
  const TValueSign changeSign = SignOf(change);
  v[hlV1] = {platform::Format("%.0n", static_cast<double>(candle.C)), changeSign};
  // A fall brings its minus from the number itself, so only a rise needs a sign added: a close of
  // 71500 over a base of 70000 gives +1,500.
  const std::string changeText =
      (change > 0 ? "+" : "") + platform::Format("%.0n", static_cast<double>(change));
  v[hlV2] = {platform::Format("%s(%.2n%%)", changeText, item->ChangeRatePercnt()), changeSign};
  if (candle.V != 0) v[hlV3].Text = platform::Format("%.0n", static_cast<double>(candle.V));
  const Data::Types::TSPData sp = item->SPData();
  v[hlV4] = FlowValue(sp.M);
  v[hlV5] = FlowValue(sp.F);
  v[hlV6] = FlowValue(sp.K);
  v[hlV7].Text = FormatKorUnitNumber(item->MarketCapFull(), 0, true, "");
  const Data::Types::TStockFinanceData finance = item->StockFinanceData();
  v[hlV8] = PercentValue(finance.SPLS);
  v[hlV9] = PercentValue(finance.DEBT);
  const Data::Types::TStockExtra extra = item->StockExtra();
  if (extra.CP != 0) v[hlV10].Text = platform::Format("%d억", static_cast<long long>(extra.CP));
  v[hlV20] = TwoDecimals(finance.PER);
  v[hlV21] = TwoDecimals(finance.ROE);
  v[hlV22] = TwoDecimals(extra.PSP);
  v[hlPBR] = TwoDecimals(finance.PBR);
  const Data::Types::TStockScoreData score = item->StockScoreData();
  header.Scores = {ScoreCell(score.TotalScore()), ScoreCell(score.SPScore),
                   ScoreCell(score.ChartScore)};
  return header;
}

}  // namespace ChartPanels
