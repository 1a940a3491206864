#pragma once
// Widget tests: one QApplication for the test program (offscreen under ctest), made before the
// first test and gone after the last, and pixel checks of screenshots. A failing check saves the
// picture under the test's temporary folder (::testing::TempDir()) and names the file. Header
// only; the test program links Qt's widgets itself.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPoint>
#include <memory>
#include <string>

namespace tavu_testing {

class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QApplication::instance() == nullptr) app_ = std::make_unique<QApplication>(argc_, argv_);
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

}  // namespace tavu_testing
