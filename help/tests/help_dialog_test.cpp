/*
 * Runs the help window against a temporary program folder, with or without a page in it. Open
 * creates the window and processes events until the first load ends; the tests then compare the
 * view's address, title and geometry and look for the page's colour in a picture of the window.
 */
#include "help/help_dialog.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWebEngineView>

#include <optional>
#include <string>

#include "platform/files.h"
#include "testing/qt_app.h"
#include "testing/temp_folder.h"

namespace qzahelp {
namespace {

TAVU_QT_TEST_APP();

using tavu_testing::ProcessEventsUntil;

// The same colour as #12ab34 in the page that Open writes; the two must be changed together.
const QColor kPageColour(0x12, 0xab, 0x34);

class HelpDialogTest : public ::testing::Test {
 protected:
  // Makes the window over the fixture folder and waits for the first load's end.
  std::optional<bool> Open(bool withPage) {
    if (withPage) {
      EXPECT_TRUE(platform::ForceDirectories(folder_.Path() / "help"));
      EXPECT_TRUE(platform::WriteTextFile(
          folder_.Path() / "help" / "index.html",
          "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>도움말 시험</title>"
          "<style>html,body{margin:0;height:100%;background:#12ab34}</style></head>"
          "<body><script>document.body.dataset.ready='1'</script></body></html>"));
    }
    window_ = std::make_unique<CQZAHelpDlg>(folder_.Path());
    // The constructor has already started the load, but its end is reported through the event
    // loop, which first runs below, so the signal is not missed.
    QObject::connect(&window_->Browser(), &QWebEngineView::loadFinished, window_.get(),
                     [this](bool ok) { loaded_ = ok; });
    window_->show();
    // An empty result means that the load did not end in time, which is kept apart from false, a
    // load that ended in failure.
    if (!ProcessEventsUntil([&] { return loaded_.has_value(); })) return std::nullopt;
    return loaded_;
  }

  // The page's colour reached the screen at p (the first frames may still be blank).
  bool ShowsPageColourAt(QPoint p) {
    return ProcessEventsUntil([&] {
      const QImage picture = window_->grab().toImage();
      // The bounds test comes first, because a pixel outside the picture has no valid colour.
      return picture.rect().contains(p) && picture.pixelColor(p).rgb() == kPageColour.rgb();
    });
  }

  // Declared before window_ and so destroyed after it: the folder outlasts the view that reads
  // from it.
  tavu_testing::TempFolder folder_;
  std::unique_ptr<CQZAHelpDlg> window_;
  std::optional<bool> loaded_;
};

TEST(HelpPageUrlTest, IsTheFileUrlOfTheHelpPageInTheProgramFolder) {
  EXPECT_EQ(HelpPageUrl("/opt/API").toString().toStdString(), "file:///opt/API/help/index.html");
  // Spaces and Korean letters in the folder name must survive the way into the URL and back.
  EXPECT_EQ(HelpPageUrl("/opt/두 단어").toLocalFile().toStdString(), "/opt/두 단어/help/index.html");
}

TEST_F(HelpDialogTest, ShowsTheLocalPageFillingTheWindow) {
  ASSERT_EQ(Open(true), true);
  EXPECT_EQ(window_->windowTitle().toStdString(), "쿠오렐증권 오픈 API 도움말");
  EXPECT_EQ(window_->Browser().url(), HelpPageUrl(folder_.Path()));
  EXPECT_EQ(window_->Browser().title().toStdString(), "도움말 시험");
  EXPECT_EQ(window_->Browser().geometry(), window_->rect());
  EXPECT_TRUE(ShowsPageColourAt(QPoint(window_->width() / 2, window_->height() / 2)));

  window_->resize(900, 700);
  EXPECT_EQ(window_->Browser().geometry(), QRect(0, 0, 900, 700));
  // A point close to the new lower right corner shows that the page itself was drawn at the larger
  // size, not just that the widget grew.
  EXPECT_TRUE(ShowsPageColourAt(QPoint(880, 680)));
  window_->resize(300, 200);
  EXPECT_EQ(window_->Browser().geometry(), QRect(0, 0, 300, 200));
}

TEST_F(HelpDialogTest, AMissingPageEndsInTheEnginesErrorPage) {
  // Must be false and not empty: the engine has to report the failed load. The view still keeps
  // the address of the missing page.
  ASSERT_EQ(Open(false), false);
  EXPECT_EQ(window_->Browser().url(), HelpPageUrl(folder_.Path()));
  EXPECT_TRUE(window_->isVisible());
}

}  // namespace
}  // namespace qzahelp
