/*
 * Checks the code-value table, the log lines and the settings. The table's fixture writes a text
 * to a file, loads it, and records which numbers reach the fallback, so a test can tell an empty
 * text held by the file from a number the file does not hold. The log lines are given a fixed
 * time, so no clock is involved, and the settings are read once without a file and once with one.
 */
#include "tools/datlux/core/code_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "testing/temp_folder.h"
#include "tools/datlux/core/log_line.h"
#include "tools/datlux/core/settings.h"

namespace {

using datlux::CodeValueTable;

class CodeValuesTest : public ::testing::Test {
 protected:
  CodeValueTable Load(const std::string& text) {
    const auto file = folder_.Path() / "code_value.dat";
    // Written as CP949, so the Korean values also check that reading converts them. EXPECT is used
    // because gtest's ASSERT macros cannot stand in a function that returns a value.
    EXPECT_TRUE(platform::WriteTextFile(file, platform::Utf8ToCp949(text)));
    CodeValueTable table;
    table.Load(file);
    return table;
  }
  // Which numbers reach the code manager.
  std::u16string Lookup(const CodeValueTable& table, int32_t number) {
    return table.Lookup(number, [this](int32_t n) {
      asked_.push_back(n);
      return u"manager " + platform::Utf8ToUtf16(std::to_string(n));
    });
  }

  tavu_testing::TempFolder folder_;
  // Collects over the whole test, in the order of the lookups; gtest makes a new fixture, and so
  // an empty list, for each test.
  std::vector<int32_t> asked_;
};

TEST_F(CodeValuesTest, FileTakesPrecedenceForItsNumbers) {
  // 2 has no key, 3 has a key with an empty text, and 7 has a text but lies beyond COUNT, so
  // loading drops it.
  const CodeValueTable table = Load("[CODE_VALUE]\r\nCOUNT=3\r\n1=1:매수\r\n3=\r\n7=밖\r\n");
  EXPECT_EQ(Lookup(table, 1), u"1:매수");
  EXPECT_EQ(Lookup(table, 2), u"");  // missing key under COUNT: empty, the manager is not asked
  EXPECT_EQ(Lookup(table, 3), u"");
  EXPECT_EQ(Lookup(table, 4), u"manager 4");
  EXPECT_EQ(Lookup(table, 7), u"manager 7");
  EXPECT_EQ(Lookup(table, 0), u"manager 0");
  EXPECT_EQ(asked_, (std::vector<int32_t>{4, 7, 0}));
  // A nullptr becomes an empty std::function, which would throw if it were called; Lookup has to
  // test it first.
  EXPECT_EQ(table.Lookup(5, nullptr), u"");
}

TEST_F(CodeValuesTest, OddFilesHoldNothingOrWhatFits) {
  struct Case {
    const char* what;
    std::string text;
    int32_t count;
  };
  // The huge COUNT is expected to end at INT32_MAX, which still holds the largest key. The last
  // case keeps its COUNT although its only key is refused.
  const Case cases[] = {
      {"no COUNT", "[CODE_VALUE]\n1=a\n", 0},
      {"COUNT not a number", "[CODE_VALUE]\nCOUNT=abc\n1=a\n", 0},
      {"negative COUNT", "[CODE_VALUE]\nCOUNT=-5\n1=a\n", 0},
      {"huge COUNT", "[CODE_VALUE]\nCOUNT=99999999999\n2147483647=last\n", 2147483647},
      {"leading zero key", "[CODE_VALUE]\nCOUNT=2\n01=a\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CodeValueTable table = Load(c.text);
    EXPECT_EQ(table.Count(), c.count);
  }
  // Picks cases by position, so a new case belongs at the end of the table.
  EXPECT_EQ(Lookup(Load(cases[3].text), 2147483647), u"last");
  // KeyNumber refuses 01, but 1 lies within COUNT, so the answer is an empty text and not the
  // manager's.
  EXPECT_EQ(Lookup(Load(cases[4].text), 1), u"");

  CodeValueTable missing;
  missing.Load(folder_.Path() / "none.dat");
  EXPECT_EQ(missing.Count(), 0);

  const CodeValueTable longValue = Load("[CODE_VALUE]\nCOUNT=1\n1=" + std::string(5000, 'v') + "\n");
  EXPECT_EQ(Lookup(longValue, 1).size(), datlux::kMaxCodeValueChars);
}

TEST(LogLineTest, StampsEachKind) {
  // Month to second have one digit each, so a lost zero padding would show.
  const platform::DateTimeParts at{2026, 3, 4, 5, 6, 7, 0};
  EXPECT_EQ(datlux::FormatLogLine(0, u"텍스트", at), u"[2026-03-04 05:06:07] 텍스트");
  EXPECT_EQ(datlux::FormatLogLine(1, u"a", at), u"[시스템 메시지:2026-03-04 05:06:07] a");
  EXPECT_EQ(datlux::FormatLogLine(2, u"a", at), u"[오류 메시지:2026-03-04 05:06:07] a");
  EXPECT_EQ(datlux::FormatSessionTime(at), u"03월 04일 05:06:07");
}

TEST(SettingsTest, EntriesPickHostCertificatePasswordAndFlags) {
  tavu_testing::TempFolder folder;
  const auto file = folder.Path() / datlux::kSettingsFile;
  // The file does not exist yet, so this gives the built-in defaults.
  datlux::DatluxSettings defaults = datlux::LoadSettings(file);
  EXPECT_EQ(defaults.dummyCertPassword, u"90817263");
  EXPECT_EQ(defaults.labelFontFamily, u"굴림체");
  ASSERT_TRUE(platform::WriteTextFile(
      file, "[Datlux]\nProductionHost=prod.test\nDummyCertPassword=11112222\n"));
  const datlux::DatluxSettings settings = datlux::LoadSettings(file);
  // The file names only the production host, so entry 0 must keep its default.
  EXPECT_EQ(settings.hosts[0], defaults.hosts[0]);
  struct Case {
    int entry;
    std::u16string cert;
    uint32_t flags;
  };
  // The flags are written as numbers, so a change of the constants behind them fails here.
  const Case cases[] = {{0, u"11112222", 0}, {1, u"typed", 0x10}, {2, u"11112222", 0},
                        {3, u"typed", 0x01}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const auto target = datlux::TargetOf(settings, c.entry, u"typed");
    EXPECT_EQ(target.certPassword, c.cert);
    EXPECT_EQ(target.serverFlags, c.flags);
    EXPECT_EQ(target.host, settings.hosts[c.entry]);
  }
  EXPECT_EQ(settings.hosts[1], u"prod.test");
}

}  // namespace
