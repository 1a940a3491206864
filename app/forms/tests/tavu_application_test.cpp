/*
 * Checks what the application object adds to Qt's event delivery: it catches exceptions of
 * handlers, offers keys that no widget took to a hotkey hook, reports left presses to registered
 * hooks, announces activation changes and lists the open windows. HotkeyTest installs a hook that
 * passes each offered key to the main action list, whose screens only record their calls. The
 * tests work on the one application instance, so the press hook and the message subscriptions,
 * which capture local variables, are removed before their test ends.
 */
#include "app/forms/tavu_application.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

#include "app/client/client_messages.h"
#include "app/forms/form_registry.h"
#include "app/forms/main_action_list.h"
#include "app/forms/tests/forms_test_app.h"
#include "platform/message_manager.h"

namespace {

using forms_test::FormsTest;
using forms_test::LogRecorder;

TTavuApplication& App() { return *TTavuApplication::Instance(); }

// Throws from its handler of user events.
class Thrower final : public QObject {
 public:
  bool event(QEvent* event) override {
    // Throws before the count below, so handled holds only the events that got through.
    if (event->type() == QEvent::User) throw std::runtime_error("boom in a handler");
    ++handled;
    return QObject::event(event);
  }
  int handled = 0;
};

TEST_F(FormsTest, AnExceptionOfAHandlerIsLoggedAndTheProgramGoesOn) {
  LogRecorder log;
  Thrower thrower;
  QEvent user(QEvent::User);
  // The exception must not leave sendEvent; the caller just sees an event that was not handled.
  EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &user));
  EXPECT_TRUE(log.Contains("Exception", "ApplicationEvents|boom in a handler"));

  // A type other than QEvent::User, so Thrower accepts it. A count of 1 shows that delivery still
  // works after the exception.
  QEvent next(static_cast<QEvent::Type>(QEvent::User + 1));
  QCoreApplication::sendEvent(&thrower, &next);
  EXPECT_EQ(thrower.handled, 1);
}

// A window of another screen with a focused edit; the hook is the main window's rule.
class HotkeyTest : public FormsTest {
 protected:
  HotkeyTest() {
    forms_test::BindRecordingScreens(calls_);
    App().SetHotkeyHook([this](const QKeyEvent& key) {
      // Counted before the action list decides, so a test can tell a key that was never offered
      // from one that was offered and ran nothing.
      ++offered_;
      return MainActionList().ExecuteShortcut(QKeySequence(key.keyCombination()));
    });
    window_ = new QWidget;
    auto* layout = new QVBoxLayout(window_);
    edit_ = new QLineEdit(window_);
    layout->addWidget(edit_);
    window_->show();
    edit_->setFocus();
  }

  std::vector<std::string> calls_;
  int offered_ = 0;
  QWidget* window_;
  QLineEdit* edit_;
};

TEST_F(HotkeyTest, AKeyTheFocusedWindowDoesNotTakeRunsTheMainWindowsAction) {
  // The line edit has no use for F2 and leaves it unaccepted, which is why the key goes on to the
  // hook.
  QTest::keyClick(edit_, Qt::Key_F2);
  EXPECT_EQ(calls_, std::vector<std::string>{"TSPLogicForm()"});
  QTest::keyClick(edit_, Qt::Key_F7, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(calls_.back(), "acTestCtrlShiftF7");
  QTest::keyClick(window_, Qt::Key_F8);
  EXPECT_EQ(calls_.back(), "TStockThemeForm(theme3)");
}

TEST_F(HotkeyTest, AKeyTheFocusedWindowTakesIsNotOffered) {
  QTest::keyClicks(edit_, "ab");
  EXPECT_EQ(edit_->text(), "ab");
  EXPECT_EQ(offered_, 0);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(HotkeyTest, AHotkeyOfAnUnbuiltScreenDoesNothing) {
  // F3 still reaches the hook once, but its action is disabled after the refresh, so no call is
  // recorded.
  FormRegistry().Unbind("TVPLogicForm");
  MainActionList().UpdateScreenActions();
  QTest::keyClick(edit_, Qt::Key_F3);
  EXPECT_EQ(offered_, 1);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(FormsTest, ALeftPressAnywhereRunsTheHooks) {
  QWidget window;
  window.resize(200, 100);
  window.show();
  std::vector<QWidget*> targets;
  const int id = App().AddLeftPressHook(
      [&targets](QWidget* target, const QPoint&) { targets.push_back(target); });

  QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mousePress(&window, Qt::RightButton, {}, QPoint(10, 10));
  QTest::mouseRelease(&window, Qt::RightButton, {}, QPoint(10, 10));
  // One entry from two presses and two releases: the right button and the releases do not run the
  // hook.
  EXPECT_EQ(targets, std::vector<QWidget*>{&window});

  // The hook writes to the local targets, so it must be gone before that vector is. The press
  // after the removal leaves the count at 1.
  App().RemoveLeftPressHook(id);
  QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(targets.size(), 1u);
}

TEST_F(FormsTest, ActivationAndDeactivationAreAnnouncedOncePerChange) {
  auto& manager = platform::TMessageManager::DefaultManager();
  // Puts the application into a known inactive state before the counters subscribe, so the first
  // Active below is a real change.
  emit App().applicationStateChanged(Qt::ApplicationInactive);
  int activated = 0;
  int deactivated = 0;
  const auto a = manager.Subscribe<TMsgApplicationActivated>(
      [&](const void*, const TMsgApplicationActivated&) { ++activated; });
  const auto d = manager.Subscribe<TMsgApplicationDeactivated>(
      [&](const void*, const TMsgApplicationDeactivated&) { ++deactivated; });

  // Traced: Active announces the first activation, the repeated Active nothing, Inactive the one
  // deactivation, Hidden nothing because the application is already not active, and the last
  // Active the second activation.
  for (Qt::ApplicationState state :
       {Qt::ApplicationActive, Qt::ApplicationActive, Qt::ApplicationInactive,
        Qt::ApplicationHidden, Qt::ApplicationActive}) {
    emit App().applicationStateChanged(state);
  }
  EXPECT_EQ(activated, 2);
  EXPECT_EQ(deactivated, 1);
  manager.Unsubscribe<TMsgApplicationActivated>(a);
  manager.Unsubscribe<TMsgApplicationDeactivated>(d);
}

TEST_F(FormsTest, WindowsAreListedInTheOrderTheyWereFirstShown) {
  auto first = std::make_unique<QWidget>();
  auto second = std::make_unique<QWidget>();
  auto third = std::make_unique<QWidget>();
  second->show();
  first->show();
  third->show();
  // Hiding and showing again must not move a window to the end; its first show fixes its place.
  second->hide();
  second->show();
  auto* owned = new QWidget(first.get(), Qt::Window);  // a window owned by another one
  owned->show();

  auto ours = [&] {
    // Keeps only this test's windows, so that others which happen to be open do not disturb the
    // comparison. The owned window passes the filter too, so its absence from the expected list
    // shows that ScreenForms leaves it out.
    std::vector<QWidget*> listed;
    for (QWidget* form : ScreenForms()) {
      if (form == first.get() || form == second.get() || form == third.get() || form == owned) {
        listed.push_back(form);
      }
    }
    return listed;
  };
  EXPECT_EQ(ours(), (std::vector<QWidget*>{second.get(), first.get(), third.get()}));
  // A destroyed window drops out of the list, and the others keep their order.
  first.reset();
  EXPECT_EQ(ours(), (std::vector<QWidget*>{second.get(), third.get()}));
}

TEST_F(FormsTest, TheDesignFacesDrawWithTheKoreanFace) {
  for (const char* face : {"맑은 고딕", "굴림", "Segoe UI"}) {
    SCOPED_TRACE(face);
    // QFontInfo gives the family that is really used, not the one asked for. Only the start is
    // compared, since the full family name carries a regional suffix.
    EXPECT_TRUE(QFontInfo(QFont(QString::fromUtf8(face))).family().startsWith("Noto Sans CJK"));
  }
}

}  // namespace
