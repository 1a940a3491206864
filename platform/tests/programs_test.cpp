#include "platform/programs.h"

#include "platform/files.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

// The arguments the test program wrote, one per NUL-terminated piece.
std::vector<std::string> WrittenArguments(const std::filesystem::path& file) {
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(file, bytes));
  std::vector<std::string> args;
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = bytes.find('\0', start);
    args.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

// The children of this process that have not been reaped yet, from every thread's list.
std::vector<int> UnreapedChildren() {
  std::vector<int> pids;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream list(task.path() / "children");
    for (int pid = 0; list >> pid;) pids.push_back(pid);
  }
  return pids;
}

TEST(ProgramsTest, ArgumentsReachTheProgramVerbatim) {
  tavu_testing::TempFolder temp;
  const std::filesystem::path out = temp.Path() / "argv.bin";
  const std::vector<std::string> sent = {"with space", "a;b", "$(touch x)", "`id`", "'\"", "*", ""};
  std::vector<std::string> args = {out.string()};
  args.insert(args.end(), sent.begin(), sent.end());

  std::string error;
  int pid = 0;
  ASSERT_TRUE(StartProgram(TAVU_TEST_PROGRAM, args, &error, &pid)) << error;
  int exitCode = -1;
  ASSERT_TRUE(WaitProgram(pid, &exitCode));
  EXPECT_EQ(exitCode, static_cast<int>(sent.size()));
  EXPECT_EQ(WrittenArguments(out), sent);
  EXPECT_FALSE(WaitProgram(pid));  // collected once
}

TEST(ProgramsTest, RelativeProgramIsResolvedAgainstProgramFolder) {
  tavu_testing::TempFolder temp;
  const std::filesystem::path program(TAVU_TEST_PROGRAM);
  const std::filesystem::path previous = SetProgramFolder(program.parent_path());
  const std::filesystem::path out = temp.Path() / "argv.bin";
  int pid = 0;
  std::string error;
  EXPECT_TRUE(StartProgram(program.filename(), {out.string(), "x"}, &error, &pid)) << error;
  int exitCode = -1;
  EXPECT_TRUE(WaitProgram(pid, &exitCode));
  EXPECT_EQ(exitCode, 1);
  SetProgramFolder(previous);
}

TEST(ProgramsTest, RefusesMissingProgramsWithoutSearchingPath) {
  tavu_testing::TempProgramFolder folder;
  const char* kPrograms[] = {"/nonexistent/program", "true", "sh", ""};
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    std::string error;
    int pid = -1;
    EXPECT_FALSE(StartProgram(program, {}, &error, &pid));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(pid, -1);
  }
  EXPECT_FALSE(WaitProgram(123456789));
}

// One reaper watches every started program: each status is kept for its own pid, whatever order
// the programs end in.
TEST(ProgramsTest, ProgramsRunningTogetherAreEachCollected) {
  constexpr int kCount = 6;
  std::vector<int> pids;
  for (int i = 0; i < kCount; ++i) {
    std::vector<std::string> args = {"/dev/null"};
    for (int k = 0; k < i; ++k) args.push_back("x");
    int pid = 0;
    std::string error;
    ASSERT_TRUE(StartProgram(TAVU_TEST_PROGRAM, args, &error, &pid)) << error;
    pids.push_back(pid);
  }
  for (int i = kCount; i-- > 0;) {
    int exitCode = -1;
    ASSERT_TRUE(WaitProgram(pids[i], &exitCode));
    EXPECT_EQ(exitCode, i);
  }
}

// A program nobody waits for is still collected: no zombie stays, and its descriptor is closed
// before the next test, which may count on the descriptors it sees.
TEST(ProgramsTest, FireAndForgetStartsAndIsCollected) {
  ASSERT_TRUE(UnreapedChildren().empty());
  std::string error;
  EXPECT_TRUE(StartProgram(TAVU_TEST_PROGRAM, {"/dev/null", "x"}, &error)) << error;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!UnreapedChildren().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_TRUE(UnreapedChildren().empty());
}

}  // namespace
}  // namespace platform
