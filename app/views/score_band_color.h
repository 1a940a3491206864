#pragma once
// The score band colours: a score's whole part picks one of seven colours, blended towards white
// by an alpha percentage. The score boxes of the stock-score and total pick-up lists and the score
// badges of the chart window use them. Free of Qt; any thread.

#include <cstdint>

#include "platform/colors.h"

// Per channel color2 + floor((color1 - color2) * w / 256) with w = Round(percent * 2.55) cut to
// 8 bits, both colours resolved first (TVSTBase::Blend's arithmetic). Percent 0 gives color2.
platform::TColor BlendColorPercent(platform::TColor color1, platform::TColor color2,
                                   uint8_t percent);

// The band colour of the score's whole part (towards zero) blended with white at alpha percent.
// A score that is no finite number takes the band below 0.
platform::TColor ScoreBandColor(uint8_t alpha, double score);
