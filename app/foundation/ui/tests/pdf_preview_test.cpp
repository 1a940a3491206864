/*
 * Checks that the first page of a PDF becomes a picture and its title comes back, from a file and
 * from bytes in memory. Each test gets its own freshly written document and a text file that is no
 * PDF; failures must give an empty title and leave the caller's picture alone.
 */
#include "app/foundation/ui/pdf_preview.h"

#include "testing/temp_folder.h"

#include <gtest/gtest.h>
#include <QColor>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A 200 x 100 point document of two pages whose first page is black on its left half.
class PdfPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      // The inner block destroys the painter and then the writer, which completes the file before
      // a test reads it.
      QPdfWriter writer(QString::fromStdString(pdf_.string()));
      writer.setTitle(QString::fromUtf8("  분기 보고서  "));
      // At 72 dpi one pixel is one point, so the rectangles below are in page points.
      writer.setResolution(72);
      writer.setPageLayout(QPageLayout(QPageSize(QSizeF(200, 100), QPageSize::Point), QPageLayout::Portrait,
                                       QMarginsF(0, 0, 0, 0)));
      QPainter painter(&writer);
      painter.fillRect(QRect(0, 0, 100, 100), Qt::black);
      writer.newPage();
      // Black all over, so rendering this page by mistake fails the light check at x 150.
      painter.fillRect(QRect(0, 0, 200, 100), Qt::black);
    }
    std::ofstream(not_pdf_) << "not a PDF";
  }

  // Between 64 and 192 a pixel is neither dark nor light, so a grey page fails both checks.
  static bool IsDark(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)).lightness() < 64; }
  static bool IsLight(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)).lightness() > 192; }

  // Declared before the two paths, whose initializers call folder_.Path().
  tavu_testing::TempFolder folder_;
  std::filesystem::path pdf_ = folder_.Path() / "report.pdf";
  std::filesystem::path not_pdf_ = folder_.Path() / "report.txt";
};

TEST_F(PdfPreviewTest, RendersTheFirstPageAt72DpiAndReturnsTheTrimmedTitle) {
  QImage picture;
  EXPECT_EQ(RenderPdfFirstPage(pdf_.string(), &picture), "분기 보고서");
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(200, 100));
  EXPECT_TRUE(IsDark(picture, 50, 50));
  EXPECT_TRUE(IsLight(picture, 150, 50));

  std::ifstream in(pdf_, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  QImage fromBytes;
  EXPECT_EQ(RenderPdfFirstPageFromData(bytes, &fromBytes), "분기 보고서");
  EXPECT_EQ(fromBytes, picture);

  // A caller that wants the title alone passes no picture.
  EXPECT_EQ(RenderPdfFirstPage(pdf_.string(), nullptr), "분기 보고서");
}

TEST_F(PdfPreviewTest, MissingOrBrokenDocumentLeavesThePictureAndGivesNoTitle) {
  // One red pixel, unlike the black and white page, so any write to the picture shows in the
  // comparison.
  QImage marker(1, 1, QImage::Format_RGB32);
  marker.fill(Qt::red);
  struct Case {
    const char* name;
    std::string path;
  };
  const Case kCases[] = {
      {"missing", (folder_.Path() / "missing.pdf").string()},
      {"not a PDF", not_pdf_.string()},
      {"empty name", ""},
      {"a folder", folder_.Path().string()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    QImage picture = marker;
    EXPECT_EQ(RenderPdfFirstPage(c.path, &picture), "");
    EXPECT_EQ(picture, marker);
  }
  QImage picture = marker;
  EXPECT_EQ(RenderPdfFirstPageFromData("", &picture), "");
  // Starts like a PDF but has no document behind the header.
  EXPECT_EQ(RenderPdfFirstPageFromData("%PDF-1.4 truncated", &picture), "");
  EXPECT_EQ(picture, marker);
}

}  // namespace
