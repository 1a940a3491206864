/*
 * Checks how INI files are read and written, both by free functions that take a path on each call
 * and by an IniFile object that holds its changes until UpdateFile. SetUp writes one awkward CP949
 * fixture before each test, and a test either keeps it or overwrites it with Put. Names and values
 * cross the interface as UTF-8, so lookups and writes also exercise the conversion. Read tests
 * compare values, while write tests compare the whole file byte for byte, so a change to an
 * untouched line fails too.
 */
#include "platform/ini_file.h"

#include "platform/files.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;

// "삼성전자" and "한글" in UTF-8 and in CP949.
constexpr const char* kSamsungUtf8 = "\xEC\x82\xBC\xEC\x84\xB1\xEC\xA0\x84\xEC\x9E\x90";
// Takes 8 bytes where the UTF-8 form takes 12; that 8 is added by hand where the Name line is cut
// out of an expected file.
constexpr const char* kSamsungCp949 = "\xBB\xEF\xBC\xBA\xC0\xFC\xC0\xDA";
constexpr const char* kHangulUtf8 = "\xED\x95\x9C\xEA\xB8\x80";
constexpr const char* kHangulCp949 = "\xC7\xD1\xB1\xDB";

// A CP949 file with CRLF line ends, as the broker runtime writes them.
std::string Cp949Fixture() {
  // Adjacent literals are joined before any +, so the chain needs a std::string at its head. Tests
  // search this text for exact lines, blanks included, so an edit here must be repeated in the
  // FixtureWith and find calls that name the line.
  return std::string("; ") + kHangulCp949 + " settings\r\n"
         "[Server]\r\n"
         "Host = example.com \r\n"
         "host=second.example.com\r\n"
         "Name = \"" + kSamsungCp949 + "\"\r\n"
         "Single='  spaced  '\r\n"
         "Mismatched=\"abc'\r\n"
         "Empty=\r\n"
         "\tTabbed\t=\tvalue\t\r\n"
         "a line without equals\r\n"
         "=orphan\r\n"
         ";Commented=1\r\n"
         "Inline=1 ; not a comment\r\n"
         "\r\n"
         "[server]\r\n"
         "Host=third\r\n"
         "OnlyInSecond=x\r\n"
         "\r\n"
         "[ Numbers ]\r\n"
         "Dec=42\r\n"
         "\r\n"
         "[Empty Section]\r\n";
}

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = temp_.Path() / "tavu.ini";
    Put(Cp949Fixture());
  }
  // ASSERT_TRUE leaves Put alone on failure, not the calling test. Bytes() returns a value and so
  // has to use EXPECT_TRUE, because the ASSERT macros need a void function.
  void Put(const std::string& bytes) { ASSERT_TRUE(WriteFileAtomic(file_, bytes)); }
  std::string Bytes() const {
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(file_, bytes));
    return bytes;
  }
  // The fixture with one line replaced or removed (an empty `to` removes it).
  static std::string FixtureWith(const std::string& from, const std::string& to) {
    std::string bytes = Cp949Fixture();
    const size_t at = bytes.find(from);
    // A `from` that is not in the fixture is reported here by name; the replace below then throws
    // std::out_of_range, since npos lies past the end. The search is case-sensitive and takes the
    // first match.
    EXPECT_NE(at, std::string::npos) << from;
    bytes.replace(at, from.size(), to);
    return bytes;
  }

  tavu_testing::TempFolder temp_;
  fs::path file_;
};

TEST_F(IniFileTest, LookupsFollowWindowsRules) {
  struct Case {
    const char* section;
    const char* key;
    std::string expected;
  };
  // "default" is not a value in the fixture, so a row that expects it proves the lookup found
  // nothing, and the Empty row can tell an empty value from a missing key.
  const Case kCases[] = {
      {"Server", "Host", "example.com"},             // trimmed; the first of two keys wins
      {"SERVER", "HOST", "example.com"},             // names in any case
      {" Server ", "\tHost ", "example.com"},        // the caller's names are trimmed too
      {"Server", "Name", kSamsungUtf8},              // CP949 read as UTF-8, quotes stripped
      {"Server", "Single", "  spaced  "},            // single quotes too, inner blanks kept
      {"Server", "Mismatched", "\"abc'"},            // quotes that do not match stay
      {"Server", "Empty", ""},                       // an empty value is not the default
      {"Server", "Tabbed", "value"},                 // tabs are blanks
      {"Server", "a line without equals", "default"},
      {"Server", "", "default"},
      {"Server", ";Commented", "default"},
      {"Server", "Inline", "1 ; not a comment"},
      {"Server", "OnlyInSecond", "default"},         // the second [server] is never read
      {"Numbers", "Dec", "42"},                      // header name trimmed
      {"Missing", "Host", "default"},
      {"Server", "Missing", "default"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "default", file_), c.expected);
  }
  // The default is trimmed at its end as well: "dflt \t" comes back as "dflt". The next check
  // shows that a file that does not exist gives the default and no error.
  EXPECT_EQ(GetPrivateProfileString("Server", "Missing", "dflt \t", file_), "dflt");
  EXPECT_EQ(GetPrivateProfileString("Server", "Host", "dflt", temp_.Path() / "none.ini"), "dflt");
}

TEST_F(IniFileTest, ProfileIntParsesLikeWindows) {
  struct Case {
    const char* value;
    int expected;
  };
  // Parsing stops at the first character that does not fit: "12abc" gives 12, "3.7" gives 3, and
  // "- 5" gives 0 because a blank follows the sign. Values too large for an int are clamped to its
  // limits. "'8'" gives 8 because the quotes are gone before the number is read.
  const Case kCases[] = {
      {"42", 42},         {"+5", 5},          {"-17", -17},       {"0x1F", 31},
      {"0X1f", 31},       {"-0x10", -16},     {"12abc", 12},      {"3.7", 3},
      {"abc", 0},         {"0x", 0},          {"- 5", 0},         {"'8'", 8},
      {"007", 7},         {"99999999999", INT_MAX},               {"-99999999999", INT_MIN},
      {"", -1},  // an empty value gives the default
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    Put(std::string("[N]\r\nv=") + c.value + "\r\n");
    // With -1 as the default, text without digits, which gives 0, stays distinct from an empty
    // value, which gives -1.
    EXPECT_EQ(GetPrivateProfileInt("N", "v", -1, file_), c.expected);
  }
  EXPECT_EQ(GetPrivateProfileInt("N", "missing", -1, file_), -1);
}

TEST_F(IniFileTest, ReadIntegerAndReadBoolFollowDelphi) {
  struct Case {
    const char* value;
    int integer;  // ReadInteger(..., -1)
    bool boolean;  // ReadBool(..., false)
  };
  // Unlike the profile function, the whole text must be a number: "12abc" gives the default here
  // and 12 there. Hex may fill all 32 bits, so "$FFFFFFFF" wraps to -1, while decimal 2147483648
  // is out of range. Both -1 and the default look alike in the integer column; the boolean column
  // separates them, true for a number that was read and false for the default.
  const Case kCases[] = {
      {"42", 42, true},         {"0", 0, false},         {"-1", -1, true},
      {"$1F", 31, true},        {"0x1F", 31, true},      {"x10", 16, true},
      {"$FFFFFFFF", -1, true},  {"-2147483648", INT_MIN, true},
      {"2147483648", -1, false}, {"12abc", -1, false},   {"true", -1, false},
      {"", -1, false},          {"$", -1, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    Put(std::string("[N]\r\nv=") + c.value + "\r\n");
    IniFile ini(file_);
    EXPECT_EQ(ini.ReadInteger("N", "v", -1), c.integer);
    EXPECT_EQ(ini.ReadBool("N", "v", false), c.boolean);
  }
}

TEST_F(IniFileTest, IniFileListsSectionsAndKeysOnce) {
  IniFile ini(file_);
  // The second [server] adds no entry, the blanks inside "[ Numbers ]" are gone, and a section
  // without keys is still listed.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Server", "Numbers", "Empty Section"}));
  // The second host line is dropped as a repeat. The line without equals, "=orphan" and the
  // commented line do not count as keys, and OnlyInSecond stays out because it sits under the
  // repeated header.
  EXPECT_EQ(ini.ReadSection("server"),
            (std::vector<std::string>{"Host", "Name", "Single", "Mismatched", "Empty", "Tabbed", "Inline"}));
  const auto values = ini.ReadSectionValues("Numbers");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0], (std::pair<std::string, std::string>{"Dec", "42"}));
  EXPECT_TRUE(ini.SectionExists("empty section"));
  EXPECT_FALSE(ini.SectionExists("Missing"));
  EXPECT_TRUE(ini.ValueExists("Server", "Empty"));
  EXPECT_FALSE(ini.ValueExists("Server", "OnlyInSecond"));
  EXPECT_TRUE(ini.ReadSection("Missing").empty());
}

// Every name is compared with the names already listed: a file of many keys and sections must
// still be listed in one pass, first spelling and order kept.
TEST_F(IniFileTest, ManyKeysAndSectionsAreListedInOnePass) {
  // Comparing each name with all earlier ones would take about 5 billion comparisons for 100000
  // keys. No time is asserted, so such a slowdown would show as a very long run and not as a
  // failed check.
  constexpr int kCount = 100000;
  std::string bytes = "[Big]\r\n";
  for (int i = 0; i < kCount; ++i) bytes += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  // Repeats of an early and of the last key in another case: they must neither lengthen the list
  // nor replace the first value, so Key7 keeps "7".
  bytes += "KEY7=again\r\nkey99999=again\r\n";
  for (int i = 0; i < kCount; ++i) bytes += "[S" + std::to_string(i) + "]\r\n";
  bytes += "[BIG]\r\n[s5]\r\n";
  Put(bytes);

  IniFile ini(file_);
  const auto values = ini.ReadSectionValues("big");
  ASSERT_EQ(values.size(), static_cast<size_t>(kCount));
  EXPECT_EQ(values[7], (std::pair<std::string, std::string>{"Key7", "7"}));
  EXPECT_EQ(values.back(), (std::pair<std::string, std::string>{"Key99999", "99999"}));
  const auto sections = ini.ReadSections();
  // One more than kCount because Big comes first, which also shifts the others by one: S5 is at
  // index 6.
  ASSERT_EQ(sections.size(), static_cast<size_t>(kCount + 1));
  EXPECT_EQ(sections.front(), "Big");
  EXPECT_EQ(sections[6], "S5");
  EXPECT_EQ(sections.back(), "S99999");
}

TEST_F(IniFileTest, WritesChangeOnlyTheirLineAndKeepCp949) {
  struct Case {
    const char* what;
    std::function<bool()> write;
    std::string expected;
  };
  const fs::path file = file_;
  // A replaced line is written as key=value without the old blanks around the equals sign.
  // Deleting "host" removes the first of the two lines and leaves second.example.com. A new key
  // goes directly after Dec=42, before the blank line that ends the section, whereas deleting the
  // section takes that blank line along. A missing key argument means the whole section, a missing
  // value means the key.
  const Case kCases[] = {
      {"replace keeps the key's spelling",
       [&] { return WritePrivateProfileString("SERVER", "HOST", std::string("new ") + kHangulUtf8, file); },
       FixtureWith("Host = example.com \r\n", std::string("Host=new ") + kHangulCp949 + "\r\n")},
      {"new key after the section's last line",
       [&] { return WritePrivateProfileString("Numbers", "Hex", "0x10", file); },
       FixtureWith("Dec=42\r\n", "Dec=42\r\nHex=0x10\r\n")},
      {"new section at the end",
       [&] { return WritePrivateProfileString("New", "K", kSamsungUtf8, file); },
       Cp949Fixture() + "[New]\r\nK=" + kSamsungCp949 + "\r\n"},
      {"delete the first key of the name",
       [&] { return WritePrivateProfileString("server", "host", std::nullopt, file); },
       FixtureWith("Host = example.com \r\n", "")},
      {"delete a section with its lines",
       [&] { return WritePrivateProfileString("NUMBERS", std::nullopt, std::nullopt, file); },
       FixtureWith("[ Numbers ]\r\nDec=42\r\n\r\n", "")},
      {"deleting what is missing changes nothing",
       [&] { return WritePrivateProfileString("Server", "Missing", std::nullopt, file) &&
                    WritePrivateProfileString("Missing", std::nullopt, std::nullopt, file); },
       Cp949Fixture()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the untouched fixture, since the expected texts are built from it and
    // not from the previous case's result.
    Put(Cp949Fixture());
    EXPECT_TRUE(c.write());
    EXPECT_EQ(Bytes(), c.expected);
  }
}

TEST_F(IniFileTest, EncodingAndLineEndsOfTheFileAreKept) {
  // A new file: CP949 with CRLF.
  const fs::path fresh = temp_.Path() / "fresh.ini";
  ASSERT_TRUE(WritePrivateProfileString("S", "K", kHangulUtf8, fresh));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(fresh, bytes));
  EXPECT_EQ(bytes, std::string("[S]\r\nK=") + kHangulCp949 + "\r\n");

  // A UTF-8 file with BOM and LF line ends stays so.
  const std::string bom = "\xEF\xBB\xBF";
  Put(bom + "[S]\nA=" + kHangulUtf8 + "\n");
  EXPECT_EQ(GetPrivateProfileString("S", "A", "", file_), kHangulUtf8);
  // The added line takes its LF and its UTF-8 text from the file, not from the CP949 and CRLF used
  // for a new file.
  ASSERT_TRUE(WritePrivateProfileString("S", "B", kSamsungUtf8, file_));
  EXPECT_EQ(Bytes(), bom + "[S]\nA=" + kHangulUtf8 + "\nB=" + kSamsungUtf8 + "\n");

  // No final line end: none added.
  Put("[S]\r\nA=1");
  ASSERT_TRUE(WritePrivateProfileString("S", "A", "2", file_));
  EXPECT_EQ(Bytes(), "[S]\r\nA=2");
}

TEST_F(IniFileTest, WritesThatWouldAddLinesAreRefused) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  // Each row would change the file's structure if written as given. A line break in a name or
  // value starts a new line, "a=b" would read back as key "a", and ";Hidden" would turn into a
  // comment.
  const Case kCases[] = {
      {"Server", "Host", "x\r\n[Evil]\r\nk=v"},
      {"Server", "Host", "x\nk=v"},
      {"Server\r\n[Evil]", "Host", "x"},
      {"Server", "Ho\nst", "x"},
      {"Server", "a=b", "x"},
      {"Server", ";Hidden", "x"},
      {"Server", "", "x"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key + "=" + c.value);
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, file_));
    EXPECT_EQ(Bytes(), Cp949Fixture());
  }
  // The length is passed explicitly because a plain literal would end at the NUL and arrive as the
  // harmless value "a".
  EXPECT_FALSE(WritePrivateProfileString("Server", "Host", std::string_view("a\0b", 3), file_));
  // A path that exists but cannot be read is never replaced.
  EXPECT_FALSE(WritePrivateProfileString("S", "K", "V", temp_.Path()));
  EXPECT_TRUE(DirectoryExists(temp_.Path()));
}

TEST_F(IniFileTest, IniFileWritesOnlyOnUpdateFile) {
  IniFile ini(file_);
  EXPECT_TRUE(ini.WriteString("Server", "Host", "changed"));
  EXPECT_TRUE(ini.WriteInteger("Numbers", "Dec", -7));
  EXPECT_TRUE(ini.WriteBool("Numbers", "Flag", true));
  ini.DeleteKey("Server", "Name");
  ini.EraseSection("Empty Section");
  // Reads on the same object see the pending changes, even though the bytes on disk are compared
  // below and found unchanged.
  EXPECT_EQ(ini.ReadString("server", "host", ""), "changed");
  EXPECT_EQ(ini.ReadInteger("Numbers", "Dec", 0), -7);
  EXPECT_FALSE(ini.ValueExists("Server", "Name"));
  EXPECT_EQ(Bytes(), Cp949Fixture());  // nothing written yet

  ASSERT_TRUE(ini.UpdateFile());
  std::string expected = FixtureWith("Host = example.com \r\n", "Host=changed\r\n");
  // "Dec=42\r\n" is 8 bytes long. Flag follows Dec as the new last key of its section, and
  // WriteBool stores true as 1.
  expected.replace(expected.find("Dec=42\r\n"), 8, "Dec=-7\r\nFlag=1\r\n");
  // The literal without the name is 11 bytes, and the CP949 name adds 8, so 19 bytes go. The
  // header removed next is 15 characters plus CRLF, hence 17.
  expected.replace(expected.find("Name = \""), std::string("Name = \"\"\r\n").size() + 8, "");
  expected.replace(expected.find("[Empty Section]\r\n"), 17, "");
  EXPECT_EQ(Bytes(), expected);
}

}  // namespace
}  // namespace platform
