/*
 * Keeps one application object alive around the whole gtest run and, after each test, clears what
 * it left behind: windows, queued deletions and the hotkey hook. Log lines are caught through a
 * callback on MyDebug(), and screens are replaced by bindings in FormRegistry() that append to a
 * vector the caller owns. The bindings hold that vector by reference, so it must outlive whatever
 * opens a screen or triggers a main-window action.
 */
#include "app/forms/tests/forms_test_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <chrono>
#include <memory>
#include <set>

#include "app/forms/form_registry.h"
#include "app/forms/main_action_list.h"
#include "app/forms/screen_table.h"
#include "app/forms/tavu_application.h"
#include "app/foundation/my_log.h"
#include "platform/singletons.h"

namespace forms_test {
namespace {

class TavuAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The page engine shares OpenGL contexts with the windows; it must be set before the app.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    app_ = std::make_unique<TTavuApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  // QApplication keeps referring to argc and argv for its whole life, so they are members here,
  // declared before app_ and therefore destroyed after it.
  int argc_ = 1;
  char arg0_[16] = "forms_tests";
  char* argv_[2] = {arg0_, nullptr};
  std::unique_ptr<TTavuApplication> app_;
};

// gtest owns and deletes the environment after the last test.
[[maybe_unused]] ::testing::Environment* const kApp =
    ::testing::AddGlobalTestEnvironment(new TavuAppEnvironment);

}  // namespace

FormsTest::FormsTest() = default;

FormsTest::~FormsTest() {
  platform::ResetForTesting();
  // Deleting one window may take others with it; a QPointer then turns null and the later delete
  // does nothing, where a raw pointer would dangle. Windows with a parent are left out because the
  // parent deletes them.
  std::vector<QPointer<QWidget>> windows;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->parentWidget() == nullptr) windows.emplace_back(window);
  }
  for (const QPointer<QWidget>& window : windows) delete window.data();
  RunDeferredDeletes();
  if (TTavuApplication* app = TTavuApplication::Instance()) app->SetHotkeyHook({});
}

void FormsTest::AdvanceMs(int ms) { loop_.Advance(std::chrono::milliseconds(ms)); }

void FormsTest::RunDeferredDeletes() {
  // The null receiver makes this cover the queued deleteLater() of every object in this thread,
  // without waiting for an event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

LogRecorder::LogRecorder() {
  // The callback captures this, so the destructor has to replace it before lines_ goes away.
  MyDebug().SetOnLog([this](TMyLog*, int, std::string_view message, std::string_view tag) {
    lines_.push_back(std::string(tag) + "|" + std::string(message));
  });
}

LogRecorder::~LogRecorder() { MyDebug().SetOnLog({}); }

bool LogRecorder::Contains(std::string_view tag, std::string_view text) const {
  for (const std::string& line : lines_) {
    // The separator belongs to the prefix, so a tag matches only as a whole: "Net" finds "Net|up"
    // but not "Network|up".
    if (line.starts_with(std::string(tag) + "|") && line.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

FakeScreen::FakeScreen(std::string windowClass, const QString& name, std::string kind,
                       std::string id)
    : QWidget(nullptr, Qt::Window),
      WindowClass(std::move(windowClass)),
      Kind(std::move(kind)),
      Id(std::move(id)) {
  setObjectName(name);
  resize(120, 80);
}

void BindRecordingScreens(std::vector<std::string>& calls) {
  // A set, because the three tables may name the same window class and each class is to be bound
  // once.
  std::set<std::string> classes;
  for (const TMainActionInfo& info : MainActionInfos()) {
    if (*info.WindowClass != '\0') classes.insert(info.WindowClass);
  }
  for (const TTokenRule& rule : TokenRules()) {
    if (rule.Target == TTokenTarget::ttScreen) classes.insert(rule.Name);
  }
  for (const TSaveRuleInfo& rule : SaveRuleInfos()) classes.insert(rule.WindowClass);
  for (const std::string& windowClass : classes) {
    TScreenBinding binding;
    binding.Open = [&calls, windowClass](const std::string& arg) {
      calls.push_back(windowClass + "(" + arg + ")");
    };
    binding.IsInstance = [windowClass](const QWidget& form) {
      const auto* fake = dynamic_cast<const FakeScreen*>(&form);
      return fake != nullptr && fake->WindowClass == windowClass;
    };
    // Casting to a reference throws std::bad_cast for any other widget, so Kind and Id are only
    // for forms that IsInstance has accepted.
    binding.Kind = [](const QWidget& form) { return dynamic_cast<const FakeScreen&>(form).Kind; };
    binding.Id = [](const QWidget& form) { return dynamic_cast<const FakeScreen&>(form).Id; };
    FormRegistry().Bind(windowClass, std::move(binding));
  }
  TMainActionList& actions = MainActionList();
  for (const TMainActionInfo& info : MainActionInfos()) {
    if (info.Exec != TActionExec::aeMainWindow) continue;
    const std::string name = info.Name;
    // Recorded without parentheses, which tells an action "X" apart from an opened screen "X()".
    actions.SetHandler(name, [&calls, name] { calls.push_back(name); });
  }
  actions.UpdateScreenActions();
}

}  // namespace forms_test
