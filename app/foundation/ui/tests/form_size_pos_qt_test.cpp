/*
 * Checks how window bounds and panel sizes go into JSON objects and come back to the widgets.
 * Bounds are one text, "left,top,right,bottom", under the form's name; panel sizes are numbers
 * under a key made of form and control name. A load that answers false has left the window to its
 * placement rule, and several cases check where that puts it. Positions are computed from the
 * primary screen, so the cases hold for any screen origin and size they fit on.
 */
#include "app/foundation/ui/form_size_pos_qt.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

namespace {

class FormSizePosQtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a screen the next line would dereference null; a failed assertion here also keeps
    // the test body from running.
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    screen_ = QGuiApplication::primaryScreen()->geometry();
    // The keys of the panel sizes start with this object name.
    form_.setObjectName("TOrderForm");
  }

  QRect screen_;
  QWidget form_;
};

TEST_F(FormSizePosQtTest, BoundsRoundTripThroughTheFormsSection) {
  form_.move(screen_.x() + 10, screen_.y() + 20);
  form_.resize(300, 200);
  TJsonObject forms = TJsonObject::object();
  ASSERT_TRUE(foundation_ui::SaveFormSizePos(&form_, "TOrderForm", &forms));
  const std::string text = forms["TOrderForm"].get<std::string>();
  // Right and bottom are left plus width and top plus height: 10 + 300 gives 310, where
  // QRect::right() would give 309.
  EXPECT_EQ(text, std::to_string(screen_.x() + 10) + "," + std::to_string(screen_.y() + 20) +
                      "," + std::to_string(screen_.x() + 310) + "," +
                      std::to_string(screen_.y() + 220));

  QWidget restored;
  restored.resize(100, 100);
  // A rule other than poDesigned, so the last check shows that loading changed it.
  foundation_ui::SetFormPosition(&restored, TPosition::poScreenCenter);
  ASSERT_TRUE(foundation_ui::LoadFormSizePos(&restored, "TOrderForm", &forms));
  EXPECT_EQ(restored.pos(), QPoint(screen_.x() + 10, screen_.y() + 20));
  EXPECT_EQ(restored.size(), QSize(300, 200));
  EXPECT_EQ(foundation_ui::FormPosition(&restored), TPosition::poDesigned);
}

TEST_F(FormSizePosQtTest, BoundsOffTheScreensGiveThePlacementRuleBack) {
  form_.resize(200, 100);
  // The stored left edge lies 500 pixels beyond the screen's right edge, so no part of the window
  // would show on this screen.
  const TJsonObject forms = {{"TOrderForm", std::to_string(screen_.right() + 500) + ",10,"
                                                + std::to_string(screen_.right() + 900) + ",300"}};
  foundation_ui::SetFormPosition(&form_, TPosition::poScreenCenter);
  EXPECT_FALSE(foundation_ui::LoadFormSizePos(&form_, "TOrderForm", &forms));
  EXPECT_EQ(foundation_ui::FormPosition(&form_), TPosition::poScreenCenter);
  EXPECT_TRUE(screen_.contains(form_.frameGeometry().center()));
  EXPECT_EQ(form_.size(), QSize(200, 100));
}

// New windows keep clear of the main bar that stays on top of them and do not hide each other; a
// window saved on a screen that is gone comes back onto this one.
TEST_F(FormSizePosQtTest, NewWindowsOpenBelowTheMainBarEachOffsetFromTheLast) {
  // Where a new window opens depends on the windows placed before it, so the cascade has to start
  // afresh here.
  foundation_ui::ResetNewWindowPlacement();
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget bar;
  bar.setObjectName(foundation_ui::kMainBarName);
  bar.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // On a screen narrower than 1272 the bar takes the whole work width and still fits in it.
  bar.resize(std::min(1272, work.width()), 37);
  const TJsonObject none = TJsonObject::object();
  foundation_ui::LoadFormSizePos(&bar, foundation_ui::kMainBarName, &none, true);
  bar.show();
  EXPECT_EQ(bar.frameGeometry().topLeft(), work.topLeft());

  const TJsonObject forms = {{"Gone", std::to_string(work.right() + 3000) + ",50," +
                                          std::to_string(work.right() + 3400) + ",350"}};
  QWidget first, second, gone;
  for (QWidget* w : {&first, &second, &gone}) w->resize(300, 200);
  EXPECT_FALSE(foundation_ui::LoadFormSizePos(&first, "First", &forms));
  first.show();
  EXPECT_FALSE(foundation_ui::LoadFormSizePos(&second, "Second", &forms));
  second.show();
  EXPECT_FALSE(foundation_ui::LoadFormSizePos(&gone, "Gone", &forms));
  gone.show();

  const QRect barFrame = bar.frameGeometry();
  for (const QWidget* w : {&first, &second, &gone}) {
    EXPECT_TRUE(work.contains(w->frameGeometry())) << w->frameGeometry().x();
    EXPECT_FALSE(w->frameGeometry().intersects(barFrame)) << w->frameGeometry().y();
  }
  // QRect::bottom() is the last row inside the rectangle: a bar at y 0 with height 37 has bottom
  // 36, so the first free row is 37.
  EXPECT_EQ(first.frameGeometry().topLeft(), QPoint(work.left(), barFrame.bottom() + 1));
  const QPoint step(TFormSizePos::kCascadeStep, TFormSizePos::kCascadeStep);
  EXPECT_EQ(second.frameGeometry().topLeft(), first.frameGeometry().topLeft() + step);
  // The window with unusable bounds takes its turn in the cascade like one with no entry, two
  // steps from the first.
  EXPECT_EQ(gone.frameGeometry().topLeft(), second.frameGeometry().topLeft() + step);
  // Its stored size was 400 x 300; the stored bounds are dropped as a whole, not only the
  // position.
  EXPECT_EQ(gone.size(), QSize(300, 200));
}

// A stored size of the int range's ends is no size: the window keeps its own and stays on the
// desktop.
TEST_F(FormSizePosQtTest, ExtremeStoredBoundsLeaveTheWindowOnTheDesktop) {
  form_.resize(300, 200);
  // In the first text right minus left, -2147483648 - 5, does not fit an int; in the second it
  // fits, as 2147483642, but is far wider than a desktop.
  for (const char* stored : {"5,5,-2147483648,-2147483648", "5,5,2147483647,2147483647"}) {
    SCOPED_TRACE(stored);
    const TJsonObject forms = {{"TOrderForm", stored}};
    foundation_ui::LoadFormSizePos(&form_, "TOrderForm", &forms);
    EXPECT_EQ(form_.size(), QSize(300, 200));
    EXPECT_TRUE(screen_.contains(form_.geometry()));
  }
}

TEST_F(FormSizePosQtTest, PanelSizesUseFormAndControlNames) {
  QWidget panel(&form_);
  panel.setObjectName("pnlTop");
  panel.resize(150, 80);
  TJsonObject controls = TJsonObject::object();
  foundation_ui::SaveControlHeight(&form_, &panel, &controls);
  foundation_ui::SaveControlWidth(&form_, &panel, &controls);
  EXPECT_EQ(controls, (TJsonObject{{"TOrderForm_pnlTop", 80}, {"TOrderForm_pnlTop_width", 150}}));

  // Shrunk first, so that 150 x 80 can only come from the stored values.
  panel.resize(10, 10);
  foundation_ui::LoadControlHeight(&form_, &panel, &controls);
  foundation_ui::LoadControlWidth(&form_, &panel, &controls);
  EXPECT_EQ(panel.size(), QSize(150, 80));
  foundation_ui::LoadControlWidth(nullptr, nullptr, &controls);  // nothing to do
  EXPECT_FALSE(foundation_ui::SaveFormSizePos(nullptr, "TOrderForm", &controls));
}

}  // namespace
