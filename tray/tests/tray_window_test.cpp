/*
 * Drives the real tray window inside the test process, with a temporary program folder and a
 * virtual message loop. The fixture writes the notice file before it creates the window, because
 * the window's constructor reads it, and then starts the window on a socket in the same folder.
 * Two kinds of progress are separate: queued Qt calls run in ProcessEventsUntil, while the loop's
 * timers move with Advance.
 */
#include "tray/ui/tray_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include <chrono>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"
#include "testing/qt_app.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"
#include "tray/core/notice_file.h"
#include "tray/ui/tray_dialogs.h"
#include "tray/ui/tray_pictures.h"

namespace tray::ui {
namespace {

TAVU_QT_TEST_APP();

using namespace std::chrono_literals;

// Separators become "-", and a submenu gives its title alone, without its entries.
std::vector<std::string> ActionTexts(const QMenu& menu) {
  std::vector<std::string> texts;
  for (const QAction* action : menu.actions()) {
    texts.push_back(action->isSeparator() ? "-" : platform::qt::ToStdString(action->text()));
  }
  return texts;
}

class TrayWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 150 notice lines in CP949; the window shows an empty line and the first 100.
    std::string lines;
    expected_notice_ = "\n";
    for (int i = 1; i <= 150; ++i) {
      const std::string line = "공지 " + std::to_string(i) + " 번째 줄입니다";
      // The file gets "\r\n" while the expected text gets "\n", because CNoticeDlg converts the
      // line ends.
      lines += line + "\r\n";
      if (i <= kMaxNoticeLines) expected_notice_ += line + "\n";
    }
    ASSERT_TRUE(platform::WriteTextFile(folder_.Path() / "notice.dat", platform::Utf8ToCp949(lines)));
    window_ = std::make_unique<TrayMainWindow>(loop_.Loop(), [this] { ++closed_; });
    std::string error;
    ASSERT_TRUE(window_->Start(&error, folder_.Path() / "run" / "QZATray.sock")) << error;
  }

  tavu_testing::TempProgramFolder folder_;
  tavu_testing::VirtualLoop loop_;
  // Declared after loop_ and folder_, so it is destroyed before them; the window was built on a
  // reference to that loop.
  std::unique_ptr<TrayMainWindow> window_;
  std::string expected_notice_;
  int closed_ = 0;
};

TEST_F(TrayWindowTest, WithoutANotificationAreaTheWindowStaysShownWithTheMenu) {
  // With a notification area, Start would hide the window and the checks below would not apply.
  ASSERT_FALSE(window_->HasNotificationArea());
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(window_->windowTitle(), "QZATray");
  EXPECT_EQ(window_->LogLines(),
            std::vector<std::string>{"no notification area: the window stays shown"});

  std::unique_ptr<QMenu> menu = window_->BuildMenu(true);
  EXPECT_EQ(ActionTexts(*menu),
            (std::vector<std::string>{"몰다인 오픈 API 정보", "공지사항", "접속서버", "-",
                                      "공지/자료실", "문의/FAQ", "-", "QZATray 정보(&A)..."}));
  EXPECT_TRUE(menu->actions()[2]->menu()->actions().isEmpty());

  // The commands run once the menu has closed.
  menu->actions()[0]->trigger();
  menu->actions()[1]->trigger();
  // Triggering has only posted the command, so nothing is visible until events are processed.
  EXPECT_FALSE(window_->Info().isVisible());
  // Posted calls run in order, so once the second command has shown the notice, the first has
  // shown the information window.
  ASSERT_TRUE(tavu_testing::ProcessEventsUntil([&] { return window_->Notice().isVisible(); }, 5000ms));
  EXPECT_TRUE(window_->Info().isVisible());

  // Closing only hides them.
  window_->Info().close();
  window_->Notice().findChild<QPushButton*>("closeButton")->click();
  EXPECT_FALSE(window_->Info().isVisible());
  EXPECT_FALSE(window_->Notice().isVisible());
  EXPECT_EQ(window_->Notice().Text().toStdString(), expected_notice_);
}

TEST_F(TrayWindowTest, LogoIsCentredTenPixelsFromTheTop) {
  const auto* logo = window_->findChild<QLabel*>("logo");
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->geometry(), QRect((window_->width() - kLogoWidth) / 2, 10, kLogoWidth, kLogoHeight));
  EXPECT_EQ(window_->findChild<QLabel*>("updateText")->text(), "Last Update : 2018.01.04");
  const QImage picture = window_->grab().toImage();
  // The logo's own blue at its centre.
  EXPECT_TRUE(tavu_testing::PixelIs(picture, QPoint(window_->width() / 2 + 30, 10 + 4),
                                    QColor(0x1f, 0x4e, 0x9c), "logo"));
}

TEST_F(TrayWindowTest, NoticeWindowShowsTheFirstHundredLines) {
  CNoticeDlg& notice = window_->Notice();
  notice.show();
  EXPECT_EQ(notice.windowTitle(), "공지사항");
  EXPECT_EQ(notice.Text().toStdString(), expected_notice_);
  const auto* box = notice.findChild<QPlainTextEdit*>("noticeText");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isReadOnly());
  // With 100 notice lines this is 102 blocks: the empty first line, the notice lines and the empty
  // block after the final line end.
  EXPECT_EQ(box->document()->blockCount(), 1 + kMaxNoticeLines + 1);  // the last line end too
  const QImage picture = notice.grab().toImage();
  ASSERT_FALSE(picture.isNull());
  // grab returns device pixels, so the widget's size has to be scaled before comparing.
  EXPECT_EQ(picture.size(), notice.size() * notice.devicePixelRatio());
  const std::string saved = tavu_testing::SaveFailedPicture(picture, "notice_window");
  EXPECT_FALSE(saved.empty());
  std::printf("notice window picture: %s\n", saved.c_str());
}

TEST_F(TrayWindowTest, TheTrayEndsItselfWhenNoInstanceRemains) {
  // No instance was registered, and the virtual clock makes the 30 seconds pass without a real
  // wait. The count of exactly 1 also covers the guard against reporting the end twice.
  loop_.Advance(30s);
  EXPECT_EQ(closed_, 1);
  EXPECT_FALSE(window_->isVisible());
}

}  // namespace
}  // namespace tray::ui
