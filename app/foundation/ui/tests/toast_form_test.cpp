/*
 * Tests the toast window end to end: placement, window flags, mask, closing by time and closing on
 * message. The fixture supplies a virtual message loop, so auto-close times are stepped by hand
 * rather than waited for, and a target widget with a known rectangle. A closed toast is hidden at
 * once but freed only by a deferred delete event, which the tests deliver themselves before they
 * check that it is gone. One test outside the fixture has no message loop and waits in a real Qt
 * event loop instead.
 */
#include "app/foundation/ui/toast_form.h"

#include "app/foundation/ui/tests/qt_test_app.h"
#include "platform/message_loop.h"
#include "testing/virtual_loop.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QEventLoop>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;

class ToastTest : public ::testing::Test {
 protected:
  void SetUp() override { target_.setGeometry(100, 50, 800, 1000); }
  void TearDown() override {
    // Toasts go before the loop that runs their timers.
    platform::TMessageManager::DefaultManager().SendMessage(nullptr, TMsgCloseAllToastForm());
    // Closing only posts the deletion, so it is delivered here while loop_ still exists for the
    // timers the toasts own.
    FreeClosed();
  }
  // Delivers pending deferred deletes for all objects without running an event loop.
  static void FreeClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  tavu_testing::VirtualLoop loop_;
  QWidget target_;
};

TEST_F(ToastTest, ShowsOverTheTargetWithoutFocusBottomATenthAboveTheTargetBottom) {
  const std::string msg = "삼성전자 10주 매수 체결";
  TToastForm* toast = ShowToast(&target_, msg, 0, 200, false);

  const int textWidth = QFontMetrics(toast->MsgLabel()->font()).horizontalAdvance(QString::fromStdString(msg));
  // The same integer arithmetic as the placement rule: a text 101 pixels wide gives 1212 / 10 =
  // 121.
  EXPECT_EQ(toast->width(), textWidth * 12 / 10);
  EXPECT_EQ(toast->height(), 33);
  EXPECT_EQ(toast->x(), 100 + (800 - toast->width()) / 2);
  // The target bottom is 50 + 1000 = 1050 and a tenth of its height is 100, so the toast ends at
  // 950.
  EXPECT_EQ(toast->y() + toast->height(), 50 + 1000 - 100);
  EXPECT_EQ(toast->MsgLabel()->text().toStdString(), msg);

  EXPECT_TRUE(toast->isVisible());
  EXPECT_TRUE(toast->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(toast->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(toast->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_NE(QApplication::activeWindow(), toast);
  EXPECT_NEAR(toast->windowOpacity(), 200 / 255.0, 0.01);
  // Rounded corners: the corner pixel is cut off, the middle is not.
  EXPECT_FALSE(toast->mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(toast->mask().contains(QPoint(toast->width() / 2, 16)));
  // The Korean text is drawn with a CJK face.
  EXPECT_TRUE(QFontMetrics(toast->MsgLabel()->font()).inFont(QChar(u'삼')));
  EXPECT_TRUE(QFontInfo(toast->MsgLabel()->font()).family().startsWith("Noto Sans CJK"))
      << QFontInfo(toast->MsgLabel()->font()).family().toStdString();
}

TEST_F(ToastTest, ClosesByItselfAfterItsTimeAndReportsItsDestruction) {
  std::vector<TToastForm*> destroyed;
  TToastForm* toast = ShowToast(&target_, "알림", 3000, 150, false,
                                [&](TToastForm* gone) { destroyed.push_back(gone); });
  QPointer<TToastForm> alive(toast);

  // One millisecond short of the limit, to pin the exact moment of closing.
  loop_.Advance(2999ms);
  FreeClosed();
  ASSERT_TRUE(alive);
  EXPECT_TRUE(toast->isVisible());

  loop_.Advance(1ms);
  ASSERT_TRUE(alive);  // freed once control returns to the event loop
  EXPECT_FALSE(toast->isVisible());
  FreeClosed();
  EXPECT_FALSE(alive);
  EXPECT_EQ(destroyed, std::vector<TToastForm*>{toast});

  loop_.Advance(10s);  // the timer died with the toast
}

TEST_F(ToastTest, ShowingWithCloseOthersLeavesOnlyTheNewToast) {
  QPointer<TToastForm> first = ShowToast(&target_, "첫째", 0, 150, false);
  QPointer<TToastForm> second = ShowToast(&target_, "둘째", 0, 150, false);
  // Only this call passes true, so the first two toasts stay open until here.
  QPointer<TToastForm> third = ShowToast(&target_, "셋째", 0, 150, true);
  FreeClosed();
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
  ASSERT_TRUE(third);
  EXPECT_TRUE(third->isVisible());

  QPointer<TToastForm> fourth = ShowToast(&target_, "넷째", 0, 150, false);
  platform::TMessageManager::DefaultManager().SendMessage(nullptr, TMsgCloseAllToastForm());
  FreeClosed();
  EXPECT_FALSE(third);
  EXPECT_FALSE(fourth);
}

TEST_F(ToastTest, WithoutTargetCentresOnThePrimaryScreen) {
  TToastForm* toast = ShowToast(nullptr, "대상 없음", 0, 150, false);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(toast->x(), screen.x() + (screen.width() - toast->width()) / 2);
  EXPECT_EQ(toast->y() + toast->height(), screen.y() + screen.height() - screen.height() / 10);
}

}  // namespace

namespace {

TEST(ToastWithoutLoopTest, ClosesOnAQtTimerWhenTheThreadHasNoMessageLoop) {
  // Precondition of the test: a current message loop would make the toast choose platform::Timer
  // instead of QTimer.
  ASSERT_EQ(platform::MessageLoop::Current(), nullptr);
  QEventLoop wait;
  bool destroyed = false;
  ShowToast(nullptr, "타이머", 20, 150, false, [&](TToastForm*) {
    destroyed = true;
    wait.quit();
  });
  // Ends the wait if the toast never goes away, so the test fails on the flag instead of hanging.
  QTimer::singleShot(ui_test::kGiveUpMs, &wait, &QEventLoop::quit);
  wait.exec();
  EXPECT_TRUE(destroyed);
}

}  // namespace
