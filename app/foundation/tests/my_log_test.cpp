/*
 * Drives the logger against real files in temporary folders and reads back what it wrote. The
 * LogFilesTest cases each build a TMyLog of their own, while MyDebugTest goes through the
 * program-wide logger and the facade in front of it, resetting both around each test. Flush has to
 * succeed before a file is read, since lines may still be waiting until then. Two helpers turn a
 * file into lines or bare messages, and a virtual clock fixes the time where stamps or day folders
 * are compared.
 */
#include "app/foundation/my_log.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> ReadLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Message lines only (markers dropped), each cut to its message.
std::vector<std::string> Messages(const fs::path& file) {
  std::vector<std::string> messages;
  for (const std::string& line : ReadLines(file)) {
    if (line.rfind("#[", 0) == 0) continue;
    // The first "] " closes the level, as the bracket of the thread id is followed directly by
    // "["; a later one inside the message does no harm. A line without it is kept whole.
    const size_t start = line.find("] ");
    messages.push_back(start == std::string::npos ? line : line.substr(start + 2));
  }
  return messages;
}

class LogFilesTest : public ::testing::Test {
 protected:
  std::unique_ptr<TMyLog> MakeLog(int rotateFileCount = 5, int logFileSizeKB = 100000) {
    auto log = std::make_unique<TMyLog>(root_.Path(), "", rotateFileCount, logFileSizeKB);
    log->SetModuleName("Tavu");
    log->CheckBuildLogWriter();
    return log;
  }
  fs::path Logs() const { return root_.Path() / "logs"; }
  // The number takes two digits and the tag follows: File("R", 1) is logs/Tavu.01.R.log. Number 00
  // is the file being written.
  fs::path File(std::string_view tag, int number = 0) const {
    return Logs() / platform::Format("Tavu.%.2d.%s.log", number, tag);
  }

  tavu_testing::TempFolder root_;
};

TEST_F(LogFilesTest, EachTagHasItsOwnFileAndTheUntaggedFileHasTwoDots) {
  auto log = MakeLog();
  log->Debug("d", "Order");
  log->Info("i", "Order");
  log->Warn("w", "Order");
  log->Error("e", "Order");
  log->Log(TLogType::Fatal, "f", "Order");
  log->Info("other", "Balance");
  log->Info("plain");
  ASSERT_TRUE(log->Flush());

  EXPECT_EQ(Messages(File("Order")), (std::vector<std::string>{"d", "i", "w", "e", "f"}));
  EXPECT_EQ(Messages(File("Balance")), std::vector<std::string>{"other"});
  EXPECT_TRUE(fs::exists(Logs() / "Tavu.00..log"));
  EXPECT_EQ(Messages(Logs() / "Tavu.00..log"), std::vector<std::string>{"plain"});
  EXPECT_EQ(ReadLines(File("Order")).front().rfind("#[START LOG ", 0), 0u);
}

TEST_F(LogFilesTest, LineIsTimestampThreadIdLevelAndMessage) {
  // 2026-01-05 09:08:07.123 UTC; the line shows it in local time.
  const platform::SystemTime at = platform::VirtualClock::DefaultStart() + 9h + 8min + 7s + 123ms;
  tavu_testing::VirtualLoop loop(at);
  const std::string stamp =
      platform::FormatDateTime("yyyy-mm-dd hh:nn:ss", platform::SystemTimeToDateTime(at)) + ":123";
  // The kernel's id of the thread that calls the log, right-aligned to eight places as the line
  // shows it.
  const std::string tid = platform::Format("%8d", static_cast<int>(::syscall(SYS_gettid)));

  auto log = MakeLog();
  log->Debug("a|b=1", "T");
  log->Info("x", "T");
  log->Warn("x", "T");
  log->Error("x", "T");
  log->Log(TLogType::Fatal, "x", "T");
  ASSERT_TRUE(log->Flush());

  const std::vector<std::string> lines = ReadLines(File("T"));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "#[START LOG " + stamp + "]");
  EXPECT_EQ(lines[1], stamp + "[TID " + tid + "][DEBUG  ] a|b=1");
  const std::regex layout(
      R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3}\[TID [ \d]{7}\d\]\[(DEBUG  |INFO   |WARNING|ERROR  |FATAL  )\] x$)");
  const char* const kLevels[] = {"INFO   ", "WARNING", "ERROR  ", "FATAL  "};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(lines[i + 2]);
    EXPECT_TRUE(std::regex_match(lines[i + 2], layout));
    EXPECT_NE(lines[i + 2].find(kLevels[i]), std::string::npos);
  }
}

TEST_F(LogFilesTest, RotationKeepsTheNewestFilesInOrder) {
  // A message line here takes 57 bytes with its line break: 23 of stamp, 14 of thread id, 9 of
  // level, a space and 9 of text. The 200 lines come to 11400 bytes, more than three files of
  // about 1 KB can hold, so the oldest have to be dropped.
  auto log = MakeLog(/*rotateFileCount=*/3, /*logFileSizeKB=*/1);
  constexpr int kLines = 200;
  for (int i = 0; i < kLines; ++i) log->Info(platform::Format("line %.4d", i), "R");
  ASSERT_TRUE(log->Flush());

  ASSERT_TRUE(fs::exists(File("R", 0)));
  ASSERT_TRUE(fs::exists(File("R", 1)));
  ASSERT_TRUE(fs::exists(File("R", 2)));
  EXPECT_FALSE(fs::exists(File("R", 3)));

  // 02 holds older lines than 01, 01 older than 00, with nothing lost between them.
  std::vector<std::string> kept;
  // Going from 02 down to 00 collects the messages oldest first, which the check for consecutive
  // numbers below depends on.
  for (int number : {2, 1, 0}) {
    SCOPED_TRACE(number);
    const std::vector<std::string> lines = ReadLines(File("R", number));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front().rfind("#[START LOG ", 0), 0u);
    if (number > 0) {
      EXPECT_EQ(lines.back().rfind("#[ROTATE LOG ", 0), 0u);
    }
    for (const std::string& m : Messages(File("R", number))) kept.push_back(m);
  }
  ASSERT_FALSE(kept.empty());
  const int first = std::stoi(kept.front().substr(5));
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i], platform::Format("line %.4d", first + static_cast<int>(i)));
  }
  EXPECT_EQ(kept.back(), platform::Format("line %.4d", kLines - 1));

  // The line that carried 01 past 1024 bytes is still in it.
  const std::vector<std::string> rotated = ReadLines(File("R", 1));
  size_t bytes = 0;
  for (size_t i = 0; i + 1 < rotated.size(); ++i) bytes += rotated[i].size() + 1;
  EXPECT_GT(bytes, 1024u);
  // Before its last message the file was still within the limit: the 37 bytes of the start marker
  // and 17 lines make 1006, and the 18th line takes it to 1063. Rotation thus comes after the line
  // that crosses 1024, not before it.
  EXPECT_LE(bytes - (rotated[rotated.size() - 2].size() + 1), 1024u);
}

TEST_F(LogFilesTest, AnExistingFileIsAppendedTo) {
  auto log = MakeLog();
  log->Info("first", "A");
  log->Reset();  // a new writer, as after a restart
  log->Info("second", "A");
  ASSERT_TRUE(log->Flush());

  const std::vector<std::string> lines = ReadLines(File("A"));
  ASSERT_EQ(lines.size(), 4u);
  // Entries 0 and 1 are the first writer's marker and message; the new writer adds a marker of its
  // own and keeps them.
  EXPECT_EQ(lines[2].rfind("#[START LOG ", 0), 0u);
  EXPECT_EQ(Messages(File("A")), (std::vector<std::string>{"first", "second"}));
}

TEST_F(LogFilesTest, TextsAreWrittenUnchangedAndABadFormatLosesOnlyItsLine) {
  auto log = MakeLog();
  // Info does no formatting, so these percent signs are plain text; the Fmt calls read them as
  // placeholders.
  log->Info("100% done %s %d %%", "P");
  log->InfoFmt("%d%% of %s", {7, "x"}, "P");
  log->InfoFmt("%d", {"not a number"}, "P");  // does not fit: lost, never thrown
  log->InfoFmt("%s", {}, "P");
  ASSERT_TRUE(log->Flush());

  EXPECT_EQ(Messages(File("P")), (std::vector<std::string>{"100% done %s %d %%", "7% of x"}));
}

TEST_F(LogFilesTest, HandlersGetTheMessageAndTagAfterTheLevelRule) {
  auto log = MakeLog();
  std::vector<std::string> calls;
  auto named = [&calls](std::string name) {
    return [&calls, name](TMyLog*, std::string_view message, std::string_view tag) {
      calls.push_back(name + ":" + std::string(message) + "@" + std::string(tag));
    };
  };
  log->SetOnDebug(named("debug"));
  log->SetOnInfo(named("info"));
  log->SetOnWarning(named("warning"));
  log->SetOnError(named("error"));
  log->SetOnLog([&calls](TMyLog* sender, int type, std::string_view message, std::string_view) {
    calls.push_back("log" + std::to_string(type) + ":" + std::string(message));
  });

  log->Warn("w", "T");
  log->ErrorFmt("e%d", {1}, "T");
  log->Log(TLogType::Fatal, "f", "T");

  // The handler of the level runs first and the general one after it, with the level as a number:
  // 2, 3 and 4. Fatal reaches only the general one here. There is no Flush, so the handlers must
  // have run by the time a log call returns.
  EXPECT_EQ(calls, (std::vector<std::string>{"warning:w@T", "log2:w", "error:e1@T", "log3:e1",
                                             "log4:f"}));
}

TEST_F(LogFilesTest, DisabledLoggerCreatesNoFileAndCallsNoHandler) {
  auto log = MakeLog();
  int calls = 0;
  log->SetOnDebug([&](TMyLog*, std::string_view, std::string_view) { ++calls; });
  log->SetOnLog([&](TMyLog*, int, std::string_view, std::string_view) { ++calls; });
  log->SetLogDisabled(true);

  log->Debug("x", "T");
  log->DebugFmt("%d", {1}, "T");
  log->Log(TLogType::Fatal, "x");
  ASSERT_TRUE(log->Flush());

  EXPECT_EQ(calls, 0);
  // MakeLog has already called CheckBuildLogWriter, so building the writer must not create the
  // folder by itself.
  EXPECT_FALSE(fs::exists(Logs()));
}

TEST_F(LogFilesTest, UserIdMovesLaterFilesIntoTheUsersFolder) {
  auto log = MakeLog();
  log->Info("before", "T");
  log->SetUserId("kim01");
  log->Info("after", "T");
  // Each slash becomes an underscore, which gives the single folder name .._.._escape under
  // logs/users.
  log->SetUserId("../../escape");
  log->Info("contained", "T");
  ASSERT_TRUE(log->Flush());

  EXPECT_EQ(Messages(File("T")), std::vector<std::string>{"before"});
  EXPECT_EQ(Messages(Logs() / "users" / "kim01" / "Tavu.00.T.log"), std::vector<std::string>{"after"});
  // A user id is one folder name inside logs/users, whatever it holds.
  EXPECT_EQ(Messages(Logs() / "users" / ".._.._escape" / "Tavu.00.T.log"),
            std::vector<std::string>{"contained"});
  EXPECT_FALSE(fs::exists(root_.Path() / "escape"));
}

TEST(DeleteOldLogFiles, DeletesOnlyDayFoldersOlderThanTheArchiveDays) {
  tavu_testing::TempProgramFolder program;
  tavu_testing::VirtualLoop loop(platform::VirtualClock::DefaultStart() + 12h);  // 2026-01-05
  const fs::path general = program.Path() / "logs" / "general";
  const fs::path outside = program.Path() / "keep";
  // Only names of exactly eight digits count as days: those with seven or nine digits and the
  // dashed date stay, although they look old enough.
  for (const char* name : {"20251230", "20260101", "20260102", "20260104", "2025123", "202512300",
                           "2025-12-30", "backup"}) {
    fs::create_directories(general / name);
    std::ofstream(general / name / "x.log") << "x";
  }
  std::ofstream(general / "20251229") << "a file, not a folder";
  fs::create_directories(outside);
  std::ofstream(outside / "x.log") << "x";
  fs::create_directory_symlink(outside, general / "20251228");

  TMyLog log;
  // 5 January less 3 days is 2 January: 20260101 is deleted, and 20260102, the day on the border,
  // stays.
  log.SetLogArchiveDay(3);  // keeps 2026-01-02 and later
  log.DeleteOldLogFiles();

  for (const char* gone : {"20251230", "20260101"}) {
    SCOPED_TRACE(gone);
    EXPECT_FALSE(fs::exists(general / gone));
  }
  for (const char* kept : {"20260102", "20260104", "2025123", "202512300", "2025-12-30", "backup",
                           "20251229"}) {
    SCOPED_TRACE(kept);
    EXPECT_TRUE(fs::exists(general / kept));
  }
  EXPECT_TRUE(fs::exists(outside / "x.log"));  // a link is never followed
}

// The program's logger and facade, as the other parts call them.
class MyDebugTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // program_ already exists when this runs, so the logger used after the reset writes inside the
    // temporary folder. The module name is set before Reset so that the new writer starts with it.
    platform::ResetForTesting();
    MyLogEx().SetModuleName("Tavu");
    MyLogEx().Reset();
  }
  void TearDown() override {
    // The handler goes first, so that no exception is logged through a logger that the reset is
    // taking down.
    platform::SetExceptionHandler({});
    platform::ResetForTesting();
  }
  fs::path File(std::string_view tag) const {
    return program_.Path() / "logs" / platform::Format("Tavu.00.%s.log", tag);
  }

  tavu_testing::TempProgramFolder program_;
};

TEST_F(MyDebugTest, WritesOnlyWithTheFileFlagUnderEachTag) {
  const std::string text = "TCustomItems|LoadFromFile|DataId=10|파일 없음";
  MyDebug().DebugOutput(text, /*showDebug=*/false, /*logToFile=*/true, "Tag");
  MyDebug().DebugOutput(std::string_view("not written"), false, false, "Tag");
  // One call with two tags writes the line once to the file of each.
  MyDebug().DebugOutput("%s=%d", {"a", 1}, false, true, {"A", "B"});
  const std::vector<std::string> tags = {"C"};
  MyDebug().DebugOutput("%s", {"c"}, false, true, tags);
  MyDebug().DebugOutput("untagged %d%%", {5}, true);
  ASSERT_TRUE(MyLogEx().Flush());

  EXPECT_EQ(Messages(File("Tag")), std::vector<std::string>{text});
  EXPECT_EQ(Messages(File("A")), std::vector<std::string>{"a=1"});
  EXPECT_EQ(Messages(File("B")), std::vector<std::string>{"a=1"});
  EXPECT_EQ(Messages(File("C")), std::vector<std::string>{"c"});
  // The tagged text overload writes no second, untagged copy.
  EXPECT_EQ(Messages(File("")), std::vector<std::string>{"untagged 5%"});
}

TEST_F(MyDebugTest, OnLogOfTheFacadeSeesEveryLineOfTheLogger) {
  std::vector<std::string> seen;
  MyDebug().SetOnLog([&](TMyLog* sender, int type, std::string_view message, std::string_view tag) {
    // The handler is set on the facade but gets the logger as sender, and it also hears what is
    // logged on MyLogEx directly.
    EXPECT_EQ(sender, &MyLogEx());
    seen.push_back(std::to_string(type) + ":" + std::string(message) + "@" + std::string(tag));
  });
  MyDebug().DebugOutput("m", false, true, "T");
  MyLogEx().Error("e", "U");
  EXPECT_EQ(seen, (std::vector<std::string>{"0:m@T", "3:e@U"}));
}

TEST_F(MyDebugTest, CaughtLoopExceptionsAreLoggedUnderException) {
  InstallExceptionLogging();
  // The logged line joins the place given here and the exception's text as place|Exception=text,
  // under the tag Exception.
  platform::ReportException("MessageLoop", std::make_exception_ptr(std::runtime_error("boom")));
  ASSERT_TRUE(MyLogEx().Flush());
  EXPECT_EQ(Messages(File("Exception")), std::vector<std::string>{"MessageLoop|Exception=boom"});
}

}  // namespace
