#pragma once
// Widget tests: one QApplication for the test program (offscreen under ctest), made before the
// first test and gone after the last, set up as the page engine needs it; pixel checks of
// screenshots; and a bounded wait that runs the Qt event loop, and optionally a platform loop's
// due work, until a condition holds (no sleeping: it blocks in the event loop). A failing pixel
// check saves the picture under the test's temporary folder (::testing::TempDir()) and names the
// file. Header only; the test program links Qt's widgets itself.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QPoint>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/message_loop.h"

namespace tavu_testing {

class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QApplication::instance() != nullptr) return;
    // The page engine shares OpenGL contexts with the windows; it must be set before the app.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char arg0_[16] = "gui_tests";
  char* argv_[2] = {arg0_, nullptr};
  std::unique_ptr<QApplication> app_;
};

// Registers the environment; use once per test program, at namespace scope.
#define TAVU_QT_TEST_APP()                                               \
  [[maybe_unused]] static ::testing::Environment* const kTavuQtTestApp = \
      ::testing::AddGlobalTestEnvironment(new ::tavu_testing::QtAppEnvironment)

// The picture's file for a failed check of the running test.
inline std::string SaveFailedPicture(const QImage& image, const std::string& what) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "picture";
  name += "." + what + ".png";
  for (char& c : name) {
    if (c == '/' || c == ' ') c = '_';
  }
  const QString path =
      QDir(QString::fromStdString(::testing::TempDir())).filePath(QString::fromStdString(name));
  image.save(path);
  return path.toStdString();
}

// A colour of the program's (0x00BBGGRR) as Qt's, for the expected side of a pixel check.
inline QColor ColorOf(uint32_t color) {
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// The pixel at p is expected (RGB, alpha ignored).
inline ::testing::AssertionResult PixelIs(const QImage& image, QPoint p, QColor expected,
                                          const std::string& what) {
  if (!image.rect().contains(p)) {
    return ::testing::AssertionFailure()
           << what << ": (" << p.x() << "," << p.y() << ") is outside the picture";
  }
  const QColor actual = image.pixelColor(p);
  if (actual.rgb() == expected.rgb()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << what << ": pixel (" << p.x() << "," << p.y() << ") is " << actual.name().toStdString()
         << ", expected " << expected.name().toStdString() << "; picture saved as "
         << SaveFailedPicture(image, what);
}

// Page loads start an engine process; generous for sanitizer builds on a busy machine.
inline constexpr std::chrono::milliseconds kPageWaitLimit{30000};

// True when condition held before limit passed.
template <class Condition>
bool ProcessEventsUntil(Condition&& condition, std::chrono::milliseconds limit = kPageWaitLimit,
                        platform::MessageLoop* loop = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // A tick bounds each blocking wait for events.
  QTimer tick;
  tick.start(10);
  for (;;) {
    if (loop != nullptr) loop->ProcessDue();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

}  // namespace tavu_testing
