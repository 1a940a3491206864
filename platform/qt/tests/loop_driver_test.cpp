#include "platform/qt/loop_driver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <thread>
#include <vector>

namespace platform::qt {
namespace {

using namespace std::chrono_literals;

// A safety net: a test that fails to quit ends after this, failing, instead of hanging.
constexpr int kGiveUpMs = 5000;

TEST(LoopDriverTest, RunsPostedWorkTimersAndQuitInsideTheQtLoop) {
  int argc = 1;
  char name[] = "loop_driver_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  RealClock clock;
  MessageLoop loop(clock);
  LoopDriver driver(loop);

  std::vector<std::string> log;
  bool gave_up = false;
  QTimer::singleShot(kGiveUpMs, [&] {
    gave_up = true;
    app.quit();
  });

  int ticks = 0;
  loop.StartTimer(2ms, [&] {
    if (++ticks == 3) log.push_back("three ticks");
  });
  loop.PostDelayed([&] { log.push_back("delayed"); }, 1ms);
  std::thread poster([&] {
    loop.Post([&] {
      log.push_back("from thread");
      loop.PostDelayed([&] { loop.Quit(); }, 20ms);
    });
  });
  app.exec();
  poster.join();

  EXPECT_FALSE(gave_up);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_NE(std::find(log.begin(), log.end(), "from thread"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "delayed"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "three ticks"), log.end());
}

// Posts that come while the loop is busy wake Qt once; the rest are taken by the same pump or the
// deadline timer it arms.
TEST(LoopDriverTest, RunsEveryPostOfABurstFromAnotherThread) {
  int argc = 1;
  char name[] = "loop_driver_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  RealClock clock;
  MessageLoop loop(clock);
  LoopDriver driver(loop);

  bool gave_up = false;
  QTimer::singleShot(kGiveUpMs, [&] {
    gave_up = true;
    app.quit();
  });
  constexpr int kPosts = 20000;
  int ran = 0;
  std::thread poster([&] {
    for (int i = 0; i < kPosts; ++i) loop.Post([&] { ++ran; });
    loop.Post([&] { loop.Quit(); });
  });
  app.exec();
  poster.join();

  EXPECT_FALSE(gave_up);
  EXPECT_EQ(ran, kPosts);
}

}  // namespace
}  // namespace platform::qt
