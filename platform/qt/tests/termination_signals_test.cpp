// The termination signals as a program meets them, raised in the test's own process: each reaches
// the callback once, through the Qt loop; the first sets all of them back to their default, so
// that a second one ends the process; an ignored signal stays ignored; the object gives back the
// handlers it replaced.
#include "platform/qt/termination_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "testing/qt_app.h"

namespace platform::qt {
namespace {

using namespace std::chrono_literals;

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

using Handler = void (*)(int);

Handler Disposition(int signal) {
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  return current.sa_handler;
}

void SetDisposition(int signal, Handler handler) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void OtherHandler(int) {}

class TerminationSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QCoreApplication::instance() == nullptr) {
      app_ = std::make_unique<QCoreApplication>(argc_, argv_);
    }
  }
  void TearDown() override {
    for (int signal : kTerminationSignals) SetDisposition(signal, SIG_DFL);
  }

  int argc_ = 1;
  char arg0_[24] = "termination_signals";
  char* argv_[2] = {arg0_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};

TEST_F(TerminationSignalsTest, EachSignalReachesTheLoopOnceAndSetsAllBackToTheirDefault) {
  for (int signal : kTerminationSignals) {
    SCOPED_TRACE(TerminationSignals::Name(signal));
    std::vector<int> ended;
    {
      TerminationSignals watch([&](int received) { ended.push_back(received); });
      for (int each : kTerminationSignals) EXPECT_TRUE(watch.Handles(each));
      // The handler only writes; nothing reaches the callback outside the loop.
      ASSERT_EQ(raise(signal), 0);
      EXPECT_TRUE(ended.empty());
      EXPECT_TRUE(tavu_testing::ProcessEventsUntil([&] { return !ended.empty(); }, 5000ms));
      EXPECT_EQ(ended, std::vector<int>{signal});
      for (int each : kTerminationSignals) {
        EXPECT_EQ(Disposition(each), SIG_DFL) << TerminationSignals::Name(each);
      }
    }
  }
}

TEST_F(TerminationSignalsTest, AnIgnoredSignalStaysIgnoredAndReplacedHandlersComeBack) {
  SetDisposition(SIGINT, SIG_IGN);  // as a shell starts a background job
  SetDisposition(SIGHUP, &OtherHandler);
  {
    std::vector<int> ended;
    TerminationSignals watch([&](int received) { ended.push_back(received); });
    EXPECT_FALSE(watch.Handles(SIGINT));
    EXPECT_EQ(Disposition(SIGINT), SIG_IGN);
    EXPECT_TRUE(watch.Handles(SIGHUP));
    EXPECT_NE(Disposition(SIGHUP), &OtherHandler);
    ASSERT_EQ(raise(SIGINT), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ended.empty());
  }
  EXPECT_EQ(Disposition(SIGINT), SIG_IGN);
  EXPECT_EQ(Disposition(SIGHUP), &OtherHandler);
  EXPECT_EQ(Disposition(SIGTERM), SIG_DFL);
}

// Should the program's own end hang, the user's second Ctrl+C (or kill) still ends it.
TEST_F(TerminationSignalsTest, ASecondSignalEndsTheProcessAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TerminationSignals watch([](int) {});
        raise(SIGTERM);
        raise(SIGTERM);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace platform::qt
