/*
 * Checks how the employee-account file becomes records: which keys are read, how a value splits,
 * where a long one is cut and how the bytes are decoded. Tests that need input write
 * emp_account.dat into a temporary folder, run InitEMPAccount and compare the records as UTF-8.
 * The fixture's folder must be the one the program-folder lookup answers, or the reads would find
 * no file. Because reads append, the table-driven tests make a new Library for each case.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "codemng/code_mng_app.h"
#include "platform/files.h"
#include "platform/text.h"
#include "testing/temp_folder.h"

namespace {

using codemng::Library;
using Fields = std::array<std::string, 5>;

// A null record turns into "<null>" and four empty fields, so a missing account shows up as a
// readable mismatch instead of a crash.
Fields FieldsOf(const QZACMEMPAccountRecord* record) {
  if (record == nullptr) return {"<null>"};
  return {platform::Utf16ToUtf8(record->m_strField1), platform::Utf16ToUtf8(record->m_strField2),
          platform::Utf16ToUtf8(record->m_strField3), platform::Utf16ToUtf8(record->m_strField4),
          platform::Utf16ToUtf8(record->m_strField5)};
}

class CodeMngEmpAccountTest : public testing::Test {
 protected:
  // Writes the file as the host's tools do: CP949 with CRLF line ends.
  void WriteFile(const std::string& utf8) { WriteBytes(platform::Utf8ToCp949(utf8)); }
  // ASSERT_TRUE returns from this helper only; the calling test is marked as failed but runs on.
  void WriteBytes(const std::string& bytes) {
    ASSERT_TRUE(platform::WriteFileAtomic(folder_.Path() / "emp_account.dat", bytes));
  }

  std::vector<Fields> Accounts() {
    std::vector<Fields> accounts;
    for (int32_t i = 0; i < library_.app.GetEMPAccountCount(); ++i) {
      accounts.push_back(FieldsOf(library_.app.GetEMPAccount(i)));
    }
    return accounts;
  }

  // Returns everything the fixture's library holds, so a second Read in one test would include the
  // accounts of the first.
  std::vector<Fields> Read(const std::string& utf8) {
    WriteFile(utf8);
    library_.app.InitEMPAccount();
    return Accounts();
  }

  tavu_testing::TempProgramFolder folder_;
  Library library_;
};

TEST_F(CodeMngEmpAccountTest, NothingIsHeldBeforeTheFirstRead) {
  EXPECT_EQ(library_.app.GetEMPAccountCount(), 0);
  EXPECT_EQ(library_.app.GetEMPAccount(0), nullptr);
  EXPECT_EQ(library_.app.GetEMPAccount(-1), nullptr);
}

// Compares only the first field of each account, which is enough to tell which keys were read and
// in what order.
TEST_F(CodeMngEmpAccountTest, CountDecidesWhichKeysAreRead) {
  struct Case {
    const char* name;
    const char* file;
    std::vector<std::string> firstFields;
  };
  // Unusable counts give no accounts, while "2 accounts" and 0x2 both read as 2. The count
  // 2147483647 also guards the running time: the reader must walk the keys present, not every
  // number up to the count.
  const Case kCases[] = {
      {"missing section", "[OTHER]\r\nCOUNT=2\r\n1=a\r\n2=b\r\n", {}},
      {"missing count", "[EMP_ACCOUNT]\r\n1=a\r\n2=b\r\n", {}},
      {"empty count", "[EMP_ACCOUNT]\r\nCOUNT=\r\n1=a\r\n", {}},
      {"non-numeric count", "[EMP_ACCOUNT]\r\nCOUNT=two\r\n1=a\r\n", {}},
      {"count 0", "[EMP_ACCOUNT]\r\nCOUNT=0\r\n1=a\r\n", {}},
      {"negative count", "[EMP_ACCOUNT]\r\nCOUNT=-3\r\n1=a\r\n", {}},
      {"count with trailing text", "[EMP_ACCOUNT]\r\nCOUNT=2 accounts\r\n1=a\r\n2=b\r\n3=c\r\n",
       {"a", "b"}},
      {"hexadecimal count", "[EMP_ACCOUNT]\r\nCOUNT=0x2\r\n1=a\r\n2=b\r\n3=c\r\n", {"a", "b"}},
      {"largest count", "[EMP_ACCOUNT]\r\nCOUNT=2147483647\r\n1=a\r\n2=b\r\n", {"a", "b"}},
      {"count beyond int", "[EMP_ACCOUNT]\r\nCOUNT=99999999999\r\n2=b\r\n", {"b"}},
      {"key 2 missing", "[EMP_ACCOUNT]\r\nCOUNT=3\r\n1=a\r\n3=c\r\n", {"a", "c"}},
      {"empty keys skipped", "[EMP_ACCOUNT]\r\nCOUNT=3\r\n1=\r\n2=\"\"\r\n3=c\r\n", {"c"}},
      {"keys in number order", "[EMP_ACCOUNT]\r\nCOUNT=3\r\n3=c\r\n1=a\r\n2=b\r\n", {"a", "b", "c"}},
      {"names that are not key numbers",
       "[EMP_ACCOUNT]\r\nCOUNT=2\r\n0=zero\r\n01=one\r\n+2=two\r\nX=x\r\n2=b\r\n", {"b"}},
      {"first key of a number wins", "[EMP_ACCOUNT]\r\nCOUNT=1\r\n1=a\r\n1=again\r\n", {"a"}},
      {"section and count in any case", "[emp_account]\r\ncount=1\r\n1=a\r\n", {"a"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Shadows the fixture's use of library_ with an empty library, so accounts of earlier cases do
    // not add up; the file itself is overwritten by each case.
    Library library;
    WriteFile(c.file);
    library.app.InitEMPAccount();
    std::vector<std::string> firstFields;
    for (int32_t i = 0; i < library.app.GetEMPAccountCount(); ++i) {
      firstFields.push_back(FieldsOf(library.app.GetEMPAccount(i))[0]);
    }
    EXPECT_EQ(firstFields, c.firstFields);
  }
}

TEST_F(CodeMngEmpAccountTest, MissingFileReadsNothing) {
  library_.app.InitEMPAccount();
  EXPECT_EQ(library_.app.GetEMPAccountCount(), 0);
}

// Spaces around a name are kept, a sixth field is dropped and missing ones are empty. The value
// ";;;;" is not empty, so it still makes an account, one with five empty fields.
TEST_F(CodeMngEmpAccountTest, ValueSplitsIntoFiveFieldsAsWritten) {
  const std::vector<Fields> accounts = Read(
      "[EMP_ACCOUNT]\r\nCOUNT=5\r\n"
      "1=a;b;c\r\n"
      "2=f1;;f3;f4;f5;f6\r\n"
      "3=x; 홍길동 ;z\r\n"
      "4=only\r\n"
      "5=;;;;\r\n");
  const std::vector<Fields> expected = {
      {"a", "b", "c", "", ""},
      {"f1", "", "f3", "f4", "f5"},
      {"x", " 홍길동 ", "z", "", ""},
      {"only", "", "", "", ""},
      {"", "", "", "", ""},
  };
  EXPECT_EQ(accounts, expected);
  // Five accounts occupy the indexes 0 to 4, so 5 is the first one outside.
  EXPECT_EQ(library_.app.GetEMPAccount(5), nullptr);
}

TEST_F(CodeMngEmpAccountTest, EveryReadAppendsTheFileAgain) {
  WriteFile("[EMP_ACCOUNT]\r\nCOUNT=2\r\n1=a;1\r\n2=b;2\r\n");
  library_.app.InitEMPAccount();
  // Taken before the second read, so that the comparison below can show whether growing the list
  // moved the record.
  const QZACMEMPAccountRecord* first = library_.app.GetEMPAccount(0);
  library_.app.InitEMPAccount();
  const std::vector<Fields> expected = {
      {"a", "1", "", "", ""}, {"b", "2", "", "", ""}, {"a", "1", "", "", ""}, {"b", "2", "", "", ""}};
  EXPECT_EQ(Accounts(), expected);
  // Records already handed out stay where they are.
  EXPECT_EQ(library_.app.GetEMPAccount(0), first);
  EXPECT_EQ(library_.app.GetEMPAccount(4), nullptr);
}

// The limit of 1023 characters covers the whole value, separators included. The first value is cut
// inside its 5000 x, so ";tail" is lost; in the second, 1000 y and the separator leave room for 22
// of the 30 z.
TEST_F(CodeMngEmpAccountTest, LongValueIsCutToTheProfileBuffer) {
  const std::string longField(5000, 'x');
  // A Korean character in CP949 is one character, two bytes; a character beyond the BMP can only
  // come from a UTF-8 file.
  const std::vector<Fields> accounts =
      Read("[EMP_ACCOUNT]\r\nCOUNT=2\r\n1=" + longField + ";tail\r\n2=" + std::string(1000, 'y') +
           ";" + std::string(30, 'z') + "\r\n");
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts[0][0], std::string(1023, 'x'));
  EXPECT_EQ(accounts[0][1], "");
  EXPECT_EQ(accounts[1][0], std::string(1000, 'y'));
  EXPECT_EQ(accounts[1][1], std::string(22, 'z'));

  Library library;
  // The last character takes two UTF-16 units, making 1024 in total. A cut at 1023 would fall
  // between its halves, so the value ends after the 1022 w.
  WriteBytes("\xEF\xBB\xBF[EMP_ACCOUNT]\nCOUNT=1\n1=" + std::string(1022, 'w') + "\xF0\x9F\x98\x80\n");
  library.app.InitEMPAccount();
  ASSERT_EQ(library.app.GetEMPAccountCount(), 1);
  // Never half of a surrogate pair.
  EXPECT_EQ(FieldsOf(library.app.GetEMPAccount(0))[0], std::string(1022, 'w'));
}

// A byte order mark selects UTF-8; without one the bytes are read as CP949. Bytes that CP949
// cannot decode become U+FFFD, written here as EF BF BD, and the separator after such a byte still
// splits the fields.
TEST_F(CodeMngEmpAccountTest, EncodingFollowsTheProfileRules) {
  struct Case {
    const char* name;
    std::string bytes;
    Fields expected;
  };
  const Case kCases[] = {
      {"CP949", platform::Utf8ToCp949("[EMP_ACCOUNT]\r\nCOUNT=1\r\n1=김철수;영업부;12345678\r\n"),
       {"김철수", "영업부", "12345678", "", ""}},
      {"UTF-8 with BOM", "\xEF\xBB\xBF[EMP_ACCOUNT]\nCOUNT=1\n1=김철수;영업부\n",
       {"김철수", "영업부", "", "", ""}},
      {"invalid CP949 bytes", "[EMP_ACCOUNT]\r\nCOUNT=1\r\n1=a\xFF;\xB0\r\n",
       {"a\xEF\xBF\xBD", "\xEF\xBF\xBD", "", "", ""}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Library library;
    // Written as raw bytes, since WriteFile would convert the text to CP949 and spoil the UTF-8
    // and invalid-byte cases.
    WriteBytes(c.bytes);
    library.app.InitEMPAccount();
    ASSERT_EQ(library.app.GetEMPAccountCount(), 1);
    EXPECT_EQ(FieldsOf(library.app.GetEMPAccount(0)), c.expected);
  }
}

}  // namespace
