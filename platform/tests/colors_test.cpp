/*
 * Checks colour blending, the resolving of system colours and the conversions from double to whole
 * pixels against values worked out by hand.
 */
#include "platform/colors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/geometry.h"

namespace platform {
namespace {

TEST(ColorsTest, BlendFloorsNegativeChannelsMathematically) {
  struct Case {
    TColor c1, c2;
    int alpha;
    TColor expected;
  };
  // Alpha is the weight of c1 in 256ths, and each channel is c2 + floor((c1 - c2) * alpha / 256).
  // At 255 red over white is already pure red: -255 * 255 / 256 = -254.004 floors to -255, leaving
  // 0.
  const Case kCases[] = {
      {clRed, clWhite, 127, 0x008080FF},  // 255 + floor(-255 * 127 / 256) = 128, not 129
      {clRed, clWhite, 255, clRed},      {clRed, clWhite, 0, clWhite},
      {clWhite, clBlack, 1, 0x000000},  // floor(255 / 256) = 0
      {clBlack, clWhite, 1, 0xFEFEFE},  // 255 + floor(-255 / 256) = 254
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.alpha);
    EXPECT_EQ(BlendColor(c.c1, c.c2, c.alpha), c.expected);
  }
}

TEST(ColorsTest, SystemColoursResolveToTheWindowsDefaultsAndMarkersStay) {
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clHighlight), RGB(0, 120, 215));
  EXPECT_EQ(ColorToRGB(0x004A4AFF), 0x004A4AFFu);
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  // A system colour blends as its resolved value.
  EXPECT_EQ(BlendColor(clBtnFace, clBlack, 256), RGB(240, 240, 240));
}

TEST(ColorsTest, PixelRoundingHalvesToEvenAndNeverOverflows) {
  EXPECT_EQ(Round(2.5), 2);
  EXPECT_EQ(Round(3.5), 4);
  EXPECT_EQ(Round(-2.5), -2);
  EXPECT_EQ(Round(50 * 2.55), 127);  // 127.49999... in binary floating point
  EXPECT_EQ(Trunc(-1.9), -1);
  EXPECT_EQ(Ceil(1.1), 2);
  // Values that no int can hold, infinity, NaN and 1e300, come back as 0.
  EXPECT_EQ(Trunc(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(Trunc(std::nan("")), 0);
  EXPECT_EQ(Ceil(1e300), 0);
}

}  // namespace
}  // namespace platform
