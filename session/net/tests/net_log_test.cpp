/*
 * Exercises the network log against a temporary base folder and a virtual clock, which makes file
 * names and line stamps predictable. The tests switch the log on, write lines, and then look at
 * the files on disk. They cover the disabled state, the numbered names tried when a file already
 * exists, the exact bytes of a line, and a missing folder.
 */
#include "session/net/net_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/date_time.h"
#include "platform/files.h"
#include "session/net/config.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace {

class NetLogTest : public ::testing::Test {
 protected:
  void SetUp() override { NetConfig().baseFolder = base_.Path(); }
  void TearDown() override { NetConfig() = DefaultNetConfig(); }
  // Rebuilds the name the log should choose at the current virtual time. The name stops at whole
  // seconds, so call this within the same clock second in which the log opens its file.
  std::filesystem::path LogFile(int attempt) const {
    const platform::DateTimeParts now = platform::DecodeDateTime(platform::Now());
    char name[64];
    std::snprintf(name, sizeof(name), "qza_netlog_%02d%02d_%02d%02d%02d_%d.log", now.month, now.day,
                  now.hour, now.minute, now.second, attempt);
    return base_.Path() / "log" / name;
  }

  tavu_testing::VirtualLoop loop_;  // the log's time is the virtual clock's
  tavu_testing::TempFolder base_;
};

TEST_F(NetLogTest, NothingIsWrittenWhileOff) {
  // The folder is made first, so that its emptiness later proves the switch works and not merely
  // that the folder was missing.
  ASSERT_TRUE(platform::ForceDirectories(base_.Path() / "log"));
  CZvkNetLog log;
  log.Write(std::string_view("[OnDisConnect] m_bIsReConnecting = 0"));
  EXPECT_FALSE(log.IsOpen());
  EXPECT_TRUE(std::filesystem::is_empty(base_.Path() / "log"));
}

TEST_F(NetLogTest, LinesAreUtf16WithTimeAndCrLfAndSkipAHeldName) {
  ASSERT_TRUE(platform::ForceDirectories(base_.Path() / "log"));
  // Attempt 1 is held by another writer: it stays as it is, attempt 2 is used.
  ASSERT_TRUE(platform::WriteFileAtomic(LogFile(1), "other"));
  loop_.Advance(std::chrono::milliseconds(7));
  CZvkNetLog log;
  log.SetEnabled(true);
  log.Write(std::string_view("ETX 에러!!!, PacketSize=[3]"));
  // Switching off drops lines but does not start a new file on re-enabling: both kept lines are
  // expected in attempt 2.
  log.SetEnabled(false);
  log.Write(std::string_view("dropped"));
  log.SetEnabled(true);
  log.Write(std::u16string_view(u"B"));
  log.Close();

  std::string first;
  ASSERT_TRUE(platform::ReadFileBytes(LogFile(1), first));
  EXPECT_EQ(first, "other");
  std::string bytes;
  ASSERT_TRUE(platform::ReadFileBytes(LogFile(2), bytes));
  ASSERT_EQ(bytes.size() % 2, 0u);
  std::u16string text;
  // Joins byte pairs low byte first. A byte order mark would stay in the text and fail the
  // comparison below.
  for (size_t i = 0; i < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                         static_cast<uint8_t>(bytes[i + 1]) << 8));
  // The clock has not advanced since the 7 ms step, so one stamp fits both lines.
  const platform::DateTimeParts now = platform::DecodeDateTime(platform::Now());
  char stamp[32];
  std::snprintf(stamp, sizeof(stamp), "[%02d:%02d:%02d.%03d] ", now.hour, now.minute, now.second,
                now.millisecond);
  const std::u16string prefix(stamp, stamp + std::strlen(stamp));
  EXPECT_EQ(text, prefix + u"ETX 에러!!!, PacketSize=[3]\r\n" + prefix + u"B\r\n");
}

TEST_F(NetLogTest, TenHeldNamesLeaveTheLogWithoutAFile) {
  ASSERT_TRUE(platform::ForceDirectories(base_.Path() / "log"));
  for (int attempt = 1; attempt <= CZvkNetLog::kMaxAttempts; ++attempt)
    ASSERT_TRUE(platform::WriteFileAtomic(LogFile(attempt), "held"));
  CZvkNetLog log;
  log.SetEnabled(true);
  log.Write(std::string_view("line"));
  EXPECT_FALSE(log.IsOpen());
  // The name just past the limit is free, so its absence shows that the search stopped at
  // kMaxAttempts.
  EXPECT_FALSE(platform::FileExists(LogFile(CZvkNetLog::kMaxAttempts + 1)));
}

TEST_F(NetLogTest, WithoutTheLogFolderNothingHappens) {
  CZvkNetLog log;
  // With the log enabled, the missing folder is the remaining reason for no file.
  log.SetEnabled(true);
  log.Write(std::string_view("line"));
  EXPECT_FALSE(log.IsOpen());
  EXPECT_FALSE(platform::DirectoryExists(base_.Path() / "log"));  // never created
}

}  // namespace
