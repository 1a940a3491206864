// The two toast stacks as real windows on a fixed 1000-pixel work area: the room rule and the
// stack order, the time-outs and the time-out bars on the virtual clock, the fill colours by
// pixel, and the push click that reaches the main window after the current event.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/forms/main_form.h"
#include "app/forms/noti_push.h"
#include "app/forms/notification_windows.h"
#include "app/forms/tests/forms_test_app.h"
#include "platform/dialogs.h"
#include "testing/qt_app.h"

namespace {

using OpenApi::Types::TOrderType;

const QRect kWorkArea(0, 0, 1600, 1000);

// QRect::bottom() is the last row inside the area, here 999, so the + 1 gives the true edge at
// 1000.
TToastWorkArea FixedWorkArea() { return {kWorkArea, kWorkArea.bottom() + 1}; }

// A fill message in which only the order type and the title vary; the title lets a test tell its
// toasts apart.
TNotiData Fill(TOrderType type, const std::string& title) {
  return TNotiData::Create("005930", "삼성전자", type, title, "10주", "71,000원", "체결");
}

class ToastStackTest : public forms_test::FormsTest {
 protected:
  ToastStackTest() {
    // Both stacks are process-wide objects that place their windows by this provider. A fixed area
    // makes the expected positions independent of the screen the test runs on.
    NotificationWindowStack().SetWorkAreaProvider(FixedWorkArea);
    NotiPushStack().SetWorkAreaProvider(FixedWorkArea);
  }
};

TEST_F(ToastStackTest, CloseAllWindowComesWithTheFirstToastAndGoesWithTheLast) {
  TNotificationStack& stack = NotificationWindowStack();
  TNotificationWindow* first = stack.New(Fill(TOrderType::otBuy, "매수"), false);
  // Two windows after one message: the stack puts its close-all window at the front of the list
  // and the newest message at the back.
  ASSERT_EQ(stack.Windows().size(), 2u);
  const TToastWindowBase* closeAll = stack.Windows().front();
  EXPECT_TRUE(closeAll->IsCloseAllMode());
  EXPECT_EQ(closeAll->height(), TNotificationWindow::kCloseAllHeight);
  EXPECT_EQ(closeAll->findChild<QPushButton*>("CloseAllButton")->text().toStdString(),
            "모두 닫기");
  // Newest at the bottom, the close-all window above it; both at the right edge.
  EXPECT_EQ(stack.TargetGeometry(first), QRect(1600 - 238, 1000 - 76, 238, 72));
  // The toast takes 76 pixels with its gap, from 924 to 996. The close-all window takes 34, from
  // 890 to 920, which leaves 4 pixels between the two.
  EXPECT_EQ(stack.TargetGeometry(closeAll), QRect(1600 - 238, 1000 - 76 - 34, 238, 30));

  first->Close();
  EXPECT_TRUE(stack.Windows().empty());
  EXPECT_FALSE(stack.ProgressTimerRunning());
  RunDeferredDeletes();
}

TEST_F(ToastStackTest, RoomRuleRemovesTheOldestOnlyAtSeventyPercentOfTheWorkArea) {
  struct Case {
    int listedMessages;
    bool oldestRemoved;
  };
  // (9 + 1) x 76 / 1000 = 0.76 and (8 + 1) x 76 / 1000 = 0.684.
  const Case kCases[] = {{8, true}, {7, false}};
  // The count in the rule includes the close-all window: 8 messages and that window make 9, and
  // the new toast makes 10. The resulting 0.76 is over the limit of 0.7, so the oldest message
  // goes; with 7 messages 0.684 stays under it.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.listedMessages);
    TNotificationStack& stack = NotificationWindowStack();
    std::vector<TNotificationWindow*> messages;
    for (int i = 0; i < c.listedMessages; ++i) {
      messages.push_back(stack.New(Fill(TOrderType::otSell, std::to_string(i)), false));
    }
    ASSERT_EQ(stack.Windows().size(), static_cast<size_t>(c.listedMessages + 1));
    TNotificationWindow* newest = stack.New(Fill(TOrderType::otSell, "new"), false);

    const auto& listed = stack.Windows();
    // Only the pointer value is compared, because a removed toast must not be used any more.
    const bool oldestListed =
        std::find(listed.begin(), listed.end(), messages.front()) != listed.end();
    EXPECT_EQ(oldestListed, !c.oldestRemoved);
    // Both cases end with nine windows: 8 messages + close-all + new - oldest, and 7 messages +
    // close-all + new.
    EXPECT_EQ(listed.size(), static_cast<size_t>(c.listedMessages + (c.oldestRemoved ? 1 : 2)));
    EXPECT_TRUE(listed.front()->IsCloseAllMode());
    EXPECT_EQ(listed.back(), newest);
    // From the bottom up: newest first, each 4 pixels above the one below it.
    int bottom = 1000;
    // Walks from the newest toast upwards. The first one ends at 996 and starts at 924, so the
    // next has to end at 920, and so on up to the close-all window.
    for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
      const QRect target = stack.TargetGeometry(*it);
      EXPECT_EQ(target.right() + 1, 1600);
      EXPECT_EQ(target.bottom() + 1, bottom - 4);
      bottom = target.top();
    }
    // The stack outlives the loop pass, so it is emptied here; otherwise the next case would start
    // with windows already listed.
    stack.CloseAll(false);
    EXPECT_TRUE(stack.Windows().empty());
    RunDeferredDeletes();
  }
}

TEST_F(ToastStackTest, FillToastClosesAfterTenSecondsAndItsBarCountsDown) {
  TNotificationStack& stack = NotificationWindowStack();
  TNotificationWindow* first = stack.New(Fill(TOrderType::otBuy, "1"), false);
  // The bar timer ticks every 33 ms from the first toast on.
  AdvanceMs(150 * 33);
  TNotificationWindow* second = stack.New(Fill(TOrderType::otBuy, "2"), false);
  TToastWindowBase* closeAll = stack.Windows().front();
  // Zero means no time-out of its own: this window goes when the last message does.
  EXPECT_EQ(closeAll->CloseTimeout(), 0);
  EXPECT_TRUE(stack.ProgressTimerRunning());

  AdvanceMs(100 * 33);
  // The steps are whole ticks of 33 ms, so the bar values are exact. The first toast is 250 ticks
  // or 8250 ms old and has 1750 ms left; the second is 100 ticks old and has 6700 ms left.
  EXPECT_EQ(first->TimeoutProgressBar()->value(), 10000 - 250 * 33);
  EXPECT_EQ(second->TimeoutProgressBar()->value(), 10000 - 100 * 33);
  // The value counts down even while the bar itself is hidden.
  EXPECT_TRUE(first->TimeoutProgressBar()->isHidden());

  // Moves the clock to 9999 ms, one short of the first toast's end, so the next millisecond must
  // close it and nothing else.
  AdvanceMs(10000 - 250 * 33 - 1);
  EXPECT_EQ(stack.Windows().size(), 3u);
  AdvanceMs(1);
  ASSERT_EQ(stack.Windows().size(), 2u);
  EXPECT_EQ(stack.Windows().front(), closeAll);
  EXPECT_EQ(stack.Windows().back(), second);
  // The second toast came at 4950 ms and ends at 14950. The clock stands at 10000, so another 150
  // ticks of 33 ms reach that end exactly.
  AdvanceMs(150 * 33);
  EXPECT_TRUE(stack.Windows().empty());
  EXPECT_FALSE(stack.ProgressTimerRunning());
  RunDeferredDeletes();
}

TEST_F(ToastStackTest, PushToastStaysSixtySecondsAndPlacesItselfAfterTheCurrentEvent) {
  TNotiPushStack& stack = NotiPushStack();
  TPushMsgInfo info;
  info.Title = "[김전문] 라이브 방송";
  info.Msg = "오늘의 시황";
  TNotiPushForm* push = stack.New(info);
  EXPECT_EQ(push->size(), QSize(359, 108));
  // Placed below the work area until the queued update runs.
  EXPECT_EQ(stack.TargetGeometry(push).top(), 1000);
  // The close-all window is missing as well until the queued update has run.
  EXPECT_EQ(stack.Windows().size(), 1u);
  loop_.RunPending();
  ASSERT_EQ(stack.Windows().size(), 2u);
  // With its gap the push toast takes 112 pixels, so it lies from 888 to 996 and the close-all
  // window ends at 884.
  EXPECT_EQ(stack.TargetGeometry(push), QRect(1600 - 359, 1000 - 112, 359, 108));
  EXPECT_EQ(stack.TargetGeometry(stack.Windows().front()).bottom() + 1, 1000 - 112 - 4);

  AdvanceMs(59999);
  EXPECT_EQ(stack.Windows().size(), 2u);
  AdvanceMs(1);
  // This stack updates through a queued event, so the expired toast needs one more run of the loop
  // before the list is empty.
  loop_.RunPending();
  EXPECT_TRUE(stack.Windows().empty());
  RunDeferredDeletes();
}

TEST_F(ToastStackTest, FillTextsAreBlueForASellRedForABuyAndBlackForACancel) {
  struct Case {
    TOrderType type;
    QColor colour;
  };
  const Case kCases[] = {{TOrderType::otSell, QColor(0, 0, 255)},
                         {TOrderType::otBuy, QColor(255, 0, 0)},
                         {TOrderType::otCancel, QColor(0, 0, 0)}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.colour.name().toStdString());
    // Solid blocks leave whole pixels in the pure text colour, where thin strokes could consist of
    // blended edge pixels only.
    TNotificationWindow* window = NotificationWindowStack().New(Fill(c.type, "■■■■"), false);
    QFont font = window->font();
    font.setPixelSize(20);
    auto* title = window->findChild<QLabel*>("TitleLabel");
    title->setFont(font);
    const QImage picture = window->grab().toImage();
    // The label's geometry is relative to its parent, while the picture covers the whole window,
    // so the rectangle is moved by the parent's offset.
    const QRect area = title->geometry().translated(title->parentWidget()->mapTo(window, QPoint()));
    bool found = false;
    for (int y = area.top(); y <= area.bottom() && !found; ++y) {
      for (int x = area.left(); x <= area.right() && !found; ++x) {
        // One pixel of exactly this colour is enough, and both loops stop at the first match.
        found = picture.pixelColor(x, y).rgb() == c.colour.rgb();
      }
    }
    if (!found) ADD_FAILURE() << tavu_testing::SaveFailedPicture(picture, "fill_colour");
  }
  NotificationWindowStack().CloseAll(false);
  RunDeferredDeletes();
}

TEST_F(ToastStackTest, PushClickClosesTheToastAndThenOpensTheExpertsLiveStreamWindow) {
  auto dialogs = std::make_shared<platform::HeadlessDialogs>();
  platform::SetDialogs(dialogs);
  std::vector<std::string> calls;
  forms_test::BindRecordingScreens(calls);
  // Called for its effect: the main window has to exist to receive the push click. What the
  // screens record up to here is cleared before each click.
  MainForm();
  for (const char* target : {"BodyLabel", "MsgImage"}) {
    SCOPED_TRACE(target);
    calls.clear();
    TPushMsgInfo info;
    info.MsgType = TPushMsgType::pmtLiveStream;
    info.ExpId = "E7";
    TNotiPushForm* push = NotiPushStack().New(info);
    loop_.RunPending();
    // The click closes the toast at once but only queues the message to the main window. The live
    // stream screen therefore opens in the next run of the loop, with the ExpId of the push as its
    // argument.
    QTest::mouseClick(push->findChild<QLabel*>(target), Qt::LeftButton);
    EXPECT_TRUE(push->IsClosed());
    EXPECT_TRUE(calls.empty());  // not inside the click
    loop_.RunPending();
    EXPECT_EQ(calls, std::vector<std::string>{"TLiveStreamForm(E7)"});
    EXPECT_TRUE(NotiPushStack().Windows().empty());
  }

  // The close picture only closes.
  calls.clear();
  // A push with default values is enough here, since the close picture must not open a screen
  // whatever the message says.
  TNotiPushForm* push = NotiPushStack().New(TPushMsgInfo());
  loop_.RunPending();
  auto* closeImage = push->findChild<QLabel*>("CloseImage");
  EXPECT_EQ(closeImage->toolTip().toStdString(), "현재 알림창 닫기");
  QTest::mouseClick(closeImage, Qt::LeftButton);
  loop_.RunPending();
  EXPECT_TRUE(NotiPushStack().Windows().empty());
  EXPECT_TRUE(calls.empty());
  RunDeferredDeletes();
  // Takes the headless dialogs out again, so they do not stay installed for later tests.
  platform::SetDialogs(nullptr);
}

}  // namespace
