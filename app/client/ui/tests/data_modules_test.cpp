/*
 * Checks the pictures of both data modules against the real resources: their counts, sizes, order
 * and the results for an index or product out of range. The fixture frees the modules after each
 * test, so the next MainDM() or ProdDM() call loads them anew. ExpectPictures does the common
 * checks for square lists, and the tests add what is particular to single lists and products.
 */
#include "app/client/ui/main_dm.h"
#include "app/client/ui/prod_dm.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

#include "app/foundation/ui/tests/qt_test_app.h"
#include "platform/singletons.h"

namespace {

// The modules are freed after each test, while the QApplication still exists.
class DataModulesTest : public ::testing::Test {
 protected:
  ~DataModulesTest() override { platform::ResetForTesting(); }
};

// Every picture is there, of the list's size, and shows something.
void ExpectPictures(const TPngImageList& list, int count, int size) {
  SCOPED_TRACE(list.Name());
  EXPECT_EQ(list.Count(), count);
  // Passes for square lists only, as one size stands for both sides.
  EXPECT_EQ(list.Width(), list.Height());
  EXPECT_EQ(list.Width(), size);
  for (int i = 0; i < list.Count(); ++i) {
    SCOPED_TRACE(i);
    const QPixmap* image = list.Image(i);
    // A failed ASSERT leaves this helper but not the calling test, which goes on with the next
    // list.
    ASSERT_NE(image, nullptr);
    ASSERT_FALSE(image->isNull());
    EXPECT_EQ(image->size(), QSize(size, size));
    const QImage pixels = image->toImage();
    bool painted = false;
    for (int y = 0; y < pixels.height() && !painted; ++y) {
      // One pixel that is not fully transparent is enough; both loops stop at the first.
      for (int x = 0; x < pixels.width() && !painted; ++x) painted = qAlpha(pixels.pixel(x, y)) > 0;
    }
    EXPECT_TRUE(painted);
  }
  EXPECT_EQ(list.Image(-1), nullptr);
  EXPECT_EQ(list.Image(count), nullptr);
  // The index just past the end must give a null icon and not a copy of a missing picture.
  EXPECT_TRUE(list.Icon(count).isNull());
}

TEST_F(DataModulesTest, TheMainImageListsHoldTheDesignedPicturesInOrder) {
  const TMainDM& dm = MainDM();
  ExpectPictures(dm.MultiMediaImageList(), 5, 16);
  ExpectPictures(dm.MenuImageList(), 4, 24);
  ExpectPictures(dm.MainImageList(), 6, 16);
  ExpectPictures(dm.PngImageList1(), 4, 16);
  ExpectPictures(dm.OpenCloseImageList(), 10, 16);
  ExpectPictures(dm.NoticeImageList(), 3, 30);
  ExpectPictures(dm.WatchStockPngImageList(), 2, 32);
  ExpectPictures(dm.WatchStockImageList(), 6, 16);
  ExpectPictures(dm.TradingImageList(), 5, 16);
  ExpectPictures(dm.LoginPngImageList(), 1, 24);
  ExpectPictures(dm.SearchImageList(), 2, 16);
  ExpectPictures(dm.PartnerImageList(), 7, 16);
  ExpectPictures(dm.LiveStreamImageList(), 3, 16);

  // These pictures are 96 wide and 24 high, so they cannot go through ExpectPictures.
  EXPECT_EQ(dm.SecCompImageList().Count(), 3);
  EXPECT_EQ(dm.SecCompImageList().Image(2)->size(), QSize(96, 24));
  EXPECT_EQ(dm.ImageCollection().Count(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(dm.ImageCollection().Image(i)->isNull());
  // The grey star first, the yellow one second.
  const QImage grey = dm.WatchStockPngImageList().Image(0)->toImage();
  const QImage yellow = dm.WatchStockPngImageList().Image(1)->toImage();
  // Pixel (16, 16) lies at the middle of the 32x32 star. Grey has nearly equal red and blue there,
  // while yellow has far more red than blue, so swapped pictures would fail.
  EXPECT_LT(std::abs(qRed(grey.pixel(16, 16)) - qBlue(grey.pixel(16, 16))), 20);
  EXPECT_GT(qRed(yellow.pixel(16, 16)), qBlue(yellow.pixel(16, 16)) + 100);
}

TEST_F(DataModulesTest, TheSearchIconIsTheFirstSearchPicture) {
  const QIcon icon = MainDM().SearchIcon();
  ASSERT_FALSE(icon.isNull());
  // Asks for the picture's own size, which keeps scaling out of the pixel comparison.
  EXPECT_EQ(icon.pixmap(16, 16).toImage(), MainDM().SearchImageList().Image(0)->toImage());
}

TEST_F(DataModulesTest, EachProductHasItsBannersAndLogoInTheDesignedSizes) {
  const TProdDM& dm = ProdDM();
  const QSize kSizes[] = {{376, 73}, {114, 29}, {424, 52}};
  struct Case {
    TProdType type;
    int count;
  };
  for (const Case& c : {Case{TProdType::ptTavu, 6}, Case{TProdType::ptQuomdar, 3},
                        Case{TProdType::ptKivoHTS, 3}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    const TPngImageCollection* collection = dm.GetImageCollection(c.type);
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->Count(), c.count);
    for (int i = 0; i < c.count; ++i) {
      ASSERT_NE(dm.GetImage(c.type, i), nullptr);
      // The sizes repeat every three pictures: index 4 of the TAVU collection gives 4 % 3 = 1, the
      // 114x29 logo.
      EXPECT_EQ(dm.GetImage(c.type, i)->size(), kSizes[i % 3]);
    }
    EXPECT_EQ(dm.GetImage(c.type, c.count), nullptr);
    EXPECT_EQ(dm.GetImage(c.type, -1), nullptr);
  }
  EXPECT_EQ(dm.GetImageCollection(), &dm.TavuImageCollection());
  // The overload without a product reads the TAVU collection, whose six pictures end at index 5.
  EXPECT_EQ(dm.GetImage(6), nullptr);
  EXPECT_EQ(dm.GetImage(TProdType::ptQuomdar, 2)->size(), QSize(424, 52));
  // Relies on 3 being the value of no enumerator, so the switch falls through to its null return.
  EXPECT_EQ(dm.GetImageCollection(static_cast<TProdType>(3)), nullptr);
  EXPECT_EQ(dm.GetImage(static_cast<TProdType>(3), 0), nullptr);
  // The second TAVU set is its own artwork.
  EXPECT_NE(dm.GetImage(0)->toImage(), dm.GetImage(3)->toImage());
}

}  // namespace
