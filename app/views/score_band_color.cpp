/*
 * A ladder of early returns turns the score into its band colour, which is then mixed with white.
 */
#include "app/views/score_band_color.h"

#include <cmath>

#include "platform/geometry.h"

namespace {

constexpr platform::TColor kBelowZeroBand = 0x00444444;

platform::TColor BandOf(double score) {
  if (!std::isfinite(score)) return kBelowZeroBand;
  // The whole part, towards zero: -0.5 still belongs to the 0-49 band.
  const double whole = std::trunc(score);
  if (whole < 0) return kBelowZeroBand;
  if (whole < 50) return 0x00D65D32;
  if (whole < 60) return 0x00B67700;
  if (whole < 70) return 0x00105B80;
  if (whole < 80) return 0x003577F2;
  if (whole < 90) return 0x005742CE;
  return 0x001D1DF3;
}

}  // namespace

platform::TColor BlendColorPercent(platform::TColor color1, platform::TColor color2,
                                   uint8_t percent) {
  // Keep percent within 0 to 100: 100 gives weight 255, while 101 rounds to 258 and the mask wraps
  // it to 2.
  const int weight = platform::Round(percent * 2.55) & 0xFF;
  return platform::BlendColor(color1, color2, weight);
}

platform::TColor ScoreBandColor(uint8_t alpha, double score) {
  return BlendColorPercent(BandOf(score), platform::clWhite, alpha);
}
