/*
 * Draws on a small white image and checks single pixels on both sides of each edge, then checks
 * the font, colour and rectangle conversions by value.
 */
#include "platform/qt/canvas.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include "platform/qt/qt_graphics.h"
#include "testing/qt_app.h"

namespace platform::qt {
namespace {

// Format_RGB32 reads back with alpha 0xFF, so untouched white compares equal to this.
constexpr QRgb kWhite = 0xFFFFFFFF;

class CanvasTest : public ::testing::Test {
 protected:
  CanvasTest() : image_(40, 40, QImage::Format_RGB32) { image_.fill(kWhite); }

  // Tells only whether a pixel differs from the background; white drawn on white counts as
  // unpainted.
  bool Painted(int x, int y) const { return image_.pixel(x, y) != kWhite; }

  QImage image_;
};

TEST_F(CanvasTest, RectanglesLeaveTheirRightAndBottomEdgesOut) {
  {
    // The inner block destroys canvas and painter, so painting has ended before the pixels are
    // read.
    QPainter painter(&image_);
    TCanvas canvas(painter);
    canvas.Brush.Color = clRed;
    canvas.FillRect(TRect{2, 2, 12, 12});
    canvas.Pen.Color = clBlue;
    canvas.Brush.Color = clBlue;
    canvas.Rectangle(20, 2, 30, 12);
    canvas.Pen.Color = clBlack;
    canvas.MoveTo(2, 20);
    canvas.LineTo(12, 20);
  }
  // The fill from 2 to 12 covers pixels 2 to 11: 11 must be red and 12 still white.
  EXPECT_TRUE(tavu_testing::PixelIs(image_, QPoint(2, 2), Qt::red, "fill top left"));
  EXPECT_TRUE(tavu_testing::PixelIs(image_, QPoint(11, 11), Qt::red, "fill bottom right"));
  EXPECT_FALSE(Painted(12, 11));
  EXPECT_FALSE(Painted(11, 12));
  EXPECT_TRUE(tavu_testing::PixelIs(image_, QPoint(29, 11), Qt::blue, "rectangle corner"));
  EXPECT_FALSE(Painted(30, 11));
  EXPECT_FALSE(Painted(29, 12));
  EXPECT_TRUE(Painted(11, 20));
  EXPECT_FALSE(Painted(12, 20));  // a line's end point is not drawn
}

TEST_F(CanvasTest, DesignFontsKeepTheirNamesAndDrawWithTheKoreanFace) {
  TFont font;
  EXPECT_EQ(font.Height, -12);
  // -12 pixels are 12 * 72 / 96 = 9 points, and 9 points are 9 * 96 / 72 = 12 pixels, so the round
  // trip is exact.
  EXPECT_EQ(font.Size(), 9);
  font.SetSize(9);
  EXPECT_EQ(font.Height, -12);
  for (const char* face : {"굴림", "맑은 고딕"}) {
    font.Name = face;
    const QFont qfont = ToQFont(font);
    // family() is the name asked for, while QFontInfo tells the face Qt really found; the check
    // needs the Noto faces installed.
    EXPECT_EQ(qfont.family().toStdString(), face);
    EXPECT_EQ(qfont.pixelSize(), 12);
    EXPECT_TRUE(QFontInfo(qfont).family().startsWith("Noto Sans CJK"))
        << QFontInfo(qfont).family().toStdString();
  }
  font.Name = "굴림체";
  EXPECT_TRUE(QFontInfo(ToQFont(font)).family().startsWith("Noto Sans Mono CJK"))
      << QFontInfo(ToQFont(font)).family().toStdString();
}

TEST_F(CanvasTest, ColoursConvertAsColorRefsWithSystemColoursResolved) {
  // A colour value holds red in its lowest byte: 0x004A4AFF is red FF, green 4A, blue 4A.
  EXPECT_EQ(ToQColor(0x004A4AFF), QColor(0xFF, 0x4A, 0x4A));
  EXPECT_EQ(ToQColor(clBtnFace), QColor(240, 240, 240));
  EXPECT_EQ(FromQColor(QColor(0x18, 0x7C, 0xFF)), 0x00FF7C18u);
  EXPECT_EQ(ToQRect(TRect{1, 2, 11, 22}), QRect(1, 2, 10, 20));
}

}  // namespace
}  // namespace platform::qt
