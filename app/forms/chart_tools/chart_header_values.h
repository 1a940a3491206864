#pragma once
// The texts of the chart window's header: price, change, flows, valuation and scores of the
// shown stock, each with the sign that colours it. Without a stock, or while its base price is
// not above 0, every value is blank. Pure functions; safe on any thread.

#include <array>
#include <string>

class TStockItem;

namespace ChartPanels {

// Rising red, falling blue, otherwise black.
enum class TValueSign { vsNone, vsUp, vsDown };

struct THeaderValue {
  std::string Text;
  TValueSign Sign = TValueSign::vsNone;
  bool operator==(const THeaderValue&) const = default;
};

// The labels in the order of the header: V11 (market), V1 (close), V2 (change), V3 (volume),
// V4 to V6 (flows), V7 (market capitalisation), V8 to V10 (valuation); the search row's V20,
// V21, V22 and PBR; the score cells V12 to V14.
enum THeaderLabel {
  hlV11,
  hlV1,
  hlV2,
  hlV3,
  hlV4,
  hlV5,
  hlV6,
  hlV7,
  hlV8,
  hlV9,
  hlV10,
  hlV20,
  hlV21,
  hlV22,
  hlPBR,
  hlV12,
  hlV13,
  hlV14,
  hlCount
};
inline constexpr int kFirstScoreLabel = hlV12;
inline constexpr std::array<const char*, hlCount> kHeaderLabelNames = {
    "V11Label", "V1Label",  "V2Label",  "V3Label",  "V4Label",  "V5Label",
    "V6Label",  "V7Label",  "V8Label",  "V9Label",  "V10Label", "V20Label",
    "V21Label", "V22Label", "PBRLabel", "V12Label", "V13Label", "V14Label"};

struct TScoreCell {
  bool Blank = true;  // no stock, or a stock being applied
  double Score = 0;
  std::string Text;  // one decimal, thousands separators
};

struct THeaderValues {
  std::array<THeaderValue, hlCount> Values;
  std::array<TScoreCell, 3> Scores;  // total, supply-demand, chart
};

THeaderValues BuildHeaderValues(const TStockItem* item);

}  // namespace ChartPanels
