/*
 * Checks the relaunch helper at three levels: the parsing of its /exe= argument, the loop that
 * waits and then starts, and the built program run as a child process. RunSync gets its outside
 * effects as callbacks in a SyncSteps, so the loop tests hand it a FakeSteps that counts starts
 * and sleeps, and they run without real waiting. The path lookup and the last test use real
 * processes and need the usual tools in /usr/bin.
 */
#include "standins/qzasync/sync_program.h"

#include <gtest/gtest.h>

#include <signal.h>

#include "platform/files.h"
#include "platform/programs.h"

namespace {

namespace fs = std::filesystem;
using qzasync::ParseExeArgument;
using qzasync::RunSync;
using qzasync::SyncSteps;

TEST(QzaSyncTest, TakesTheAbsolutePathOfTheExeArgument) {
  struct Case {
    std::vector<std::string> args;
    const char* expected;
  };
  // The prefix matches in either case, the closing semicolon is optional, and a path split at a
  // space into two arguments is joined again with that space. Relative or missing paths give an
  // empty path.
  const Case kCases[] = {
      {{"/exe=/opt/tavu/Tavu;"}, "/opt/tavu/Tavu"},
      {{"/exe=/opt/tavu/Tavu"}, "/opt/tavu/Tavu"},
      {{"/EXE=/opt/tavu/Tavu;"}, "/opt/tavu/Tavu"},
      {{"/exe=/opt/my", "apps/Tavu;"}, "/opt/my apps/Tavu"},
      {{"/exe=Tavu;"}, ""},
      {{"/exe=;"}, ""},
      {{"/opt/tavu/Tavu"}, ""},
      {{}, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front());
    EXPECT_EQ(ParseExeArgument(c.args), fs::path(c.expected));
  }
}

TEST(QzaSyncTest, SeesARunningProgramByItsPath) {
  EXPECT_FALSE(qzasync::IsProgramRunning("/nonexistent/program"));
  int pid = 0;
  ASSERT_TRUE(platform::StartProgram("/usr/bin/sleep", {"30"}, nullptr, &pid));
  EXPECT_TRUE(qzasync::IsProgramRunning("/bin/sleep"));  // compared by resolved path
  ::kill(pid, SIGKILL);
  EXPECT_TRUE(platform::WaitProgram(pid));
}

struct FakeSteps {
  int runningPolls = 0;  // polls that still see the program
  std::vector<fs::path> started;
  int sleeps = 0;

  SyncSteps Steps() {
    SyncSteps steps;
    // Goes below zero once the polls are used up, so later calls keep answering false. The lambdas
    // hold this, so the fake must outlive the steps.
    steps.isRunning = [this](const fs::path&) { return runningPolls-- > 0; };
    steps.start = [this](const fs::path& program, std::string*) {
      started.push_back(program);
      return true;
    };
    steps.sleep = [this](std::chrono::milliseconds) { ++sleeps; };
    steps.pollInterval = std::chrono::milliseconds(250);
    steps.maxWait = std::chrono::milliseconds(1000);
    return steps;
  }
};

TEST(QzaSyncTest, StartsTheProgramOnceItHasEnded) {
  FakeSteps fake;
  fake.runningPolls = 3;
  EXPECT_EQ(RunSync({"/exe=/opt/tavu/Tavu;"}, fake.Steps()), qzasync::kStarted);
  // Three polls answer true and cost one sleep each; the fourth answers false and lets the start
  // go ahead.
  EXPECT_EQ(fake.sleeps, 3);
  EXPECT_EQ(fake.started, std::vector<fs::path>{"/opt/tavu/Tavu"});
}

TEST(QzaSyncTest, NeverStartsASecondInstanceOfAProgramThatDoesNotEnd) {
  FakeSteps fake;
  // Far more polls than fit into maxWait, so the time limit has to end the wait.
  fake.runningPolls = 1000;
  EXPECT_EQ(RunSync({"/exe=/opt/tavu/Tavu;"}, fake.Steps()), qzasync::kStillRunning);
  EXPECT_TRUE(fake.started.empty());
  EXPECT_EQ(fake.sleeps, 4);  // 1000 ms in steps of 250 ms
}

TEST(QzaSyncTest, RefusesArgumentsWithoutAnAbsolutePath) {
  FakeSteps fake;
  EXPECT_EQ(RunSync({"/exe=Tavu;"}, fake.Steps()), qzasync::kBadArguments);
  EXPECT_TRUE(fake.started.empty());
}

// The program itself: its exit code tells whether it could start the target.
TEST(QzaSyncTest, ProgramStartsItsTargetWithoutAShell) {
  struct Case {
    std::string arg;
    int exitCode;
  };
  const Case kCases[] = {
      {"/exe=/usr/bin/true;", qzasync::kStarted},
      {"/exe=/nonexistent/Tavu;", qzasync::kStartFailed},
      {"/exe=true;", qzasync::kBadArguments},
      {"/exe=/usr/bin/true; rm -rf /tmp/x", qzasync::kStarted},  // the rest is no command
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arg);
    int pid = 0;
    std::string error;
    // The whole text goes over as one argument, spaces included, since no shell splits it.
    ASSERT_TRUE(platform::StartProgram(TAVU_QZASYNC, {c.arg}, &error, &pid)) << error;
    int exitCode = -1;
    ASSERT_TRUE(platform::WaitProgram(pid, &exitCode));
    EXPECT_EQ(exitCode, c.exitCode);
  }
}

}  // namespace
