#pragma once
// Support of the window tests: the program's own application object for the whole test program
// (offscreen under ctest), a fixture with a temporary program folder (settings and logs) and a
// virtual-clock loop that frees every window and process-wide object after each test, a log
// recorder, and stand-in screens that record how they were opened.

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace forms_test {

class FormsTest : public ::testing::Test {
 protected:
  FormsTest();
  // Frees the windows and the process-wide objects while the application still exists.
  ~FormsTest() override;

  void AdvanceMs(int ms);
  // Runs the deletions that closing windows queued.
  static void RunDeferredDeletes();

  tavu_testing::TempProgramFolder program_;
  tavu_testing::VirtualLoop loop_;
};

// The lines logged while it lives, as "tag|message".
class LogRecorder {
 public:
  LogRecorder();
  ~LogRecorder();
  const std::vector<std::string>& Lines() const { return lines_; }
  bool Contains(std::string_view tag, std::string_view text) const;

 private:
  std::vector<std::string> lines_;
};

// A window of a screen that is not built yet.
class FakeScreen final : public QWidget {
 public:
  FakeScreen(std::string windowClass, const QString& name, std::string kind = {},
             std::string id = {});

  std::string WindowClass;
  std::string Kind;
  std::string Id;
};

// Binds every window class of the screen table to a recorder: opening class C with argument A
// appends "C(A)" to calls. The main window's own actions record their name.
void BindRecordingScreens(std::vector<std::string>& calls);

}  // namespace forms_test
