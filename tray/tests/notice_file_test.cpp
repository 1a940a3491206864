/*
 * Writes notice files byte for byte into a temporary folder and compares what ReadNoticeText makes
 * of them: CP949 turned into UTF-8, line ends turned into CRLF and one CRLF put in front.
 */
#include "tray/core/notice_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/text.h"
#include "testing/temp_folder.h"

namespace tray {
namespace {

TEST(NoticeFileTest, ReadsTheFileAsTheNoticeWindowShowsIt) {
  tavu_testing::TempFolder temp;
  struct Case {
    const char* what;
    std::string bytes;
    std::string expected;
  };
  // In the binary case the line ends at its NUL, so "ab\0cd" shows as "ab". The length 9 is passed
  // because a plain literal would stop there too.
  const Case kCases[] = {
      {"empty", "", "\r\n"},
      {"crlf and lf", "one\r\ntwo\nthree", "\r\none\r\ntwo\r\nthree\r\n"},
      {"lone cr kept", "a\rb\r\n", "\r\na\rb\r\n"},
      {"cp949", platform::Utf8ToCp949("공지 하나\r\n"), "\r\n공지 하나\r\n"},
      {"invalid cp949", "\xA1\r\n", "\r\n\xEF\xBF\xBD\r\n"},
      {"binary", std::string("ab\0cd\n\x01\x02\n", 9), "\r\nab\r\n\x01\x02\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto file = temp.Path() / "notice.dat";
    ASSERT_TRUE(platform::WriteTextFile(file, c.bytes));
    EXPECT_EQ(ReadNoticeText(file), c.expected);
  }
  // No leading CRLF here, unlike the empty file above.
  EXPECT_EQ(ReadNoticeText(temp.Path() / "missing.dat"), "");
}

TEST(NoticeFileTest, ShowsOnlyTheFirstHundredLinesAndLongLinesWhole) {
  tavu_testing::TempFolder temp;
  const auto file = temp.Path() / "notice.dat";
  std::string bytes, expected = "\r\n";
  for (int i = 1; i <= 150; ++i) {
    bytes += "줄 " + std::to_string(i) + "\r\n";
    if (i <= 100) expected += "줄 " + std::to_string(i) + "\r\n";
  }
  ASSERT_TRUE(platform::WriteTextFile(file, platform::Utf8ToCp949(bytes)));
  EXPECT_EQ(ReadNoticeText(file), expected);

  // A line of 1 MiB would reveal a fixed line buffer.
  ASSERT_TRUE(platform::WriteTextFile(file, std::string(1 << 20, 'x') + "\r\nnext\r\n"));
  EXPECT_EQ(ReadNoticeText(file), "\r\n" + std::string(1 << 20, 'x') + "\r\nnext\r\n");
}

}  // namespace
}  // namespace tray
