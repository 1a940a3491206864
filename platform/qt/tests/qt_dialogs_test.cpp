/*
 * Drives real modal dialogs from timers, because the call under test blocks until its dialog
 * closes. A test first leaves an action with WhenModalShown and then opens the dialog; poll_ finds
 * it from the dialog's own event loop and runs the action once. safety_ closes a dialog that stays
 * open and sets gave_up_, which the tests check at their end.
 */
#include "platform/qt/qt_dialogs.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

namespace platform::qt {
namespace {

constexpr int kDialogGiveUpMs = 5000;  // a dialog still open by then means the test failed

class QtDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A process can have one application object, so one that exists already is used and app_ stays
    // empty.
    if (QApplication::instance() == nullptr) app_ = std::make_unique<QApplication>(argc_, argv_);
    // The dialogs need widgets, so a plain QCoreApplication made elsewhere would not do.
    ASSERT_NE(qobject_cast<QApplication*>(QApplication::instance()), nullptr);
    poll_ = std::make_unique<QTimer>();
    poll_->setInterval(1);
    QObject::connect(poll_.get(), &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      // Until the dialog is up there is nothing to act on, and the timer simply tries again 1 ms
      // later.
      if (modal == nullptr || !act_) return;
      poll_->stop();
      // act_ is emptied before the call, so the action cannot run a second time.
      std::exchange(act_, nullptr)(modal);
    });
    // A dialog still open after kDialogGiveUpMs is closed, and the test fails.
    safety_ = std::make_unique<QTimer>();
    safety_->setSingleShot(true);
    QObject::connect(safety_.get(), &QTimer::timeout, [this] {
      // Firing after the dialog has gone does nothing, so the timer need not be stopped when a
      // test ends early.
      if (QWidget* modal = QApplication::activeModalWidget()) {
        gave_up_ = true;
        modal->close();
      }
    });
  }

  // Runs `act` on the next modal dialog once it is shown, from inside its own event loop.
  void WhenModalShown(std::function<void(QWidget*)> act) {
    // Must come before the blocking call. Starting safety_ again restarts its full time for each
    // dialog.
    act_ = std::move(act);
    poll_->start();
    safety_->start(kDialogGiveUpMs);
  }

  // QApplication keeps references to argc and argv, so these stand before app_ and are destroyed
  // after it.
  int argc_ = 1;
  char arg0_[8] = "tests";
  char* argv_[2] = {arg0_, nullptr};
  std::unique_ptr<QApplication> app_;  // declared first: outlives the timers
  std::unique_ptr<QTimer> poll_;
  std::unique_ptr<QTimer> safety_;
  std::function<void(QWidget*)> act_;
  bool gave_up_ = false;
  QtDialogs dialogs_;
};

TEST_F(QtDialogsTest, BoxWithTimeOutAnswersTimedOut) {
  WhenModalShown([](QWidget*) {});  // only the safety net: the box must close by itself
  // The last two values are the default button and the time-out: the box has 50 ms, far below the
  // 5000 ms of the safety net.
  MessageBoxRequest request{"시간 초과 확인", "Tavu", DialogButtons::YesNo, DialogIcon::Question, 0, 50};
  EXPECT_EQ(dialogs_.ShowMessage(request), DialogResult::TimedOut);
  EXPECT_FALSE(gave_up_);
}

TEST_F(QtDialogsTest, ButtonsCarryKoreanTextsAndTheirAnswers) {
  struct Case {
    DialogButtons buttons;
    const char* click;
    DialogResult expected;
    QStringList texts;
  };
  const Case kCases[] = {
      {DialogButtons::YesNoCancel, "아니오", DialogResult::No, {"예", "아니오", "취소"}},
      {DialogButtons::OkCancel, "확인", DialogResult::Ok, {"확인", "취소"}},
      {DialogButtons::AbortRetryIgnore, "무시", DialogResult::Ignore, {"중단", "다시 시도", "무시"}},
      {DialogButtons::RetryCancel, "다시 시도", DialogResult::Retry, {"다시 시도", "취소"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.click);
    QStringList shown;
    // Captures by reference are fine here: the action runs inside ShowMessage below, while shown
    // and c still exist.
    WhenModalShown([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (box == nullptr) {
        modal->close();
        return;
      }
      QAbstractButton* target = nullptr;
      for (QAbstractButton* button : box->buttons()) {
        shown.append(button->text());
        // Only remembered, not clicked yet, so that the texts of all buttons are collected first.
        if (button->text() == QString::fromUtf8(c.click)) target = button;
      }
      if (target) {
        target->click();
      } else {
        // Without the wanted button the box is closed at once, and the comparisons below report
        // the failure without waiting for the safety net.
        box->close();
      }
    });
    EXPECT_EQ(dialogs_.ShowMessage({"text", "caption", c.buttons, DialogIcon::Warning, 0, 0}), c.expected);
    // Both lists are sorted because the button order depends on the platform's layout.
    shown.sort();
    QStringList expectedTexts = c.texts;
    expectedTexts.sort();
    EXPECT_EQ(shown, expectedTexts);
    EXPECT_FALSE(gave_up_);
  }
}

TEST_F(QtDialogsTest, ClosingChoiceAndInputCancels) {
  const auto closeIt = [](QWidget* modal) { modal->close(); };
  WhenModalShown(closeIt);
  // Row 1 is preselected, so -1 shows that closing does not return the current row.
  EXPECT_EQ(dialogs_.Choose("종목", "고르세요", {"a", "b"}, 1), -1);

  // Set again, since the action was used up by the first dialog.
  WhenModalShown(closeIt);
  std::string value = "start";
  EXPECT_FALSE(dialogs_.InputQuery("비밀번호", "입력", value));
  EXPECT_EQ(value, "start");
  EXPECT_FALSE(gave_up_);
}

}  // namespace
}  // namespace platform::qt
