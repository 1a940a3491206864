/*
 * Runs complete loads of the code tables from the fixtures or from a temporary folder with a table
 * directory inside, then checks the codes, the tables they fall into, the message boxes and the
 * log lines. LoadCodeTable takes a mode that decides which files and fixed entries are used, and
 * the tests look the results up through the shared manager. That manager, the dialogs and the kind
 * flags outlive a single test, so the CodeTables fixture resets them before each one.
 */
#include "session/codes/code_table_mng.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "testing/file_access.h"
#include "testing/temp_folder.h"

namespace {

const std::u16string kFixtures = platform::Utf8ToUtf16(CODES_FIXTURES_DIR);

class CodeTables : public ::testing::Test {
 protected:
  // The kind flags need their own reset because a load widens them: otherwise an earlier test
  // could leave 0x48 where DerivedTablesWidenTheirFlagsOnce expects 0x40. The headless dialogs
  // keep their messages, so a test can read them afterwards.
  void SetUp() override {
    platform::ResetForTesting();
    zvk::ResetKindFlagsForTesting();
    dialogs_ = std::make_shared<platform::HeadlessDialogs>();
    platform::SetDialogs(dialogs_);
  }
  void TearDown() override {
    platform::SetDialogs(nullptr);
    platform::ResetForTesting();
  }
  CZvkCodeTableMng& Mng() { return *ZvkGetCodeTableMng(); }
  // Compares addresses, not code texts, so another object with the same code does not count. One
  // code object may be held by several tables at once.
  bool InTable(int kind, const CZvkCode* code) {
    CZvkCodeTable* table = Mng().GetCodeTable(static_cast<EnumCodeTable>(kind));
    if (table == nullptr) return false;
    for (CZvkCode* held : table->m_arCode)
      if (held == code) return true;
    return false;
  }
  int Count(int kind) {
    CZvkCodeTable* table = Mng().GetCodeTable(static_cast<EnumCodeTable>(kind));
    // -1 sets a missing table apart from an empty one, so a check for 0 also proves that the table
    // exists.
    return table != nullptr ? table->GetCount() : -1;
  }
  std::shared_ptr<platform::HeadlessDialogs> dialogs_;
};

TEST_F(CodeTables, MasterRecordsFillStockCodes) {
  Mng().LoadCodeTable(ApiMode_All, kFixtures);
  // The cast gives nullptr both for a code not found and for one of another class, so the
  // assertion below covers both.
  auto* samsung = dynamic_cast<CZvkStockCode*>(Mng().FindCode(u"005930"));
  ASSERT_NE(samsung, nullptr);
  EXPECT_EQ(samsung->GetName(), u"삼성전자");
  EXPECT_EQ(std::u16string(samsung->m_szStdCode), u"KR7005930003");
  EXPECT_FLOAT_EQ(samsung->m_fBasePrice, 71000);
  EXPECT_FLOAT_EQ(samsung->m_fUpperLimit, 92300);
  EXPECT_FLOAT_EQ(samsung->m_fLowerLimit, 49700);
  // 5969782550 is beyond 32 bits and beyond the 24-bit precision of a float, so the field has to
  // be a double.
  EXPECT_DOUBLE_EQ(samsung->m_dListedShares, 5969782550.0);
  EXPECT_EQ(samsung->m_nAttrNum1, 12);
  EXPECT_EQ(samsung->m_nAttrNum2, 34);
  EXPECT_EQ(samsung->m_nAttrNum3, 56);
  EXPECT_EQ(samsung->m_nExtDigit, 7);
  EXPECT_EQ(samsung->m_nStockFlags, 1 | 4);
  EXPECT_EQ(samsung->m_chAttr[0], u'3');
  EXPECT_EQ(samsung->m_chAttr[1], u'A');
  EXPECT_EQ(samsung->m_chAttr[2], u'C');
  EXPECT_EQ(samsung->m_chAttr[6], u'G');
  EXPECT_TRUE(InTable(1, samsung));
  EXPECT_TRUE(InTable(18, samsung));
  // In base tables 1 and 18, so twice in the derived kind 1010.
  CZvkCodeTable* all = Mng().GetCodeTable(static_cast<EnumCodeTable>(1010));
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(std::count(all->m_arCode.begin(), all->m_arCode.end(), samsung), 2);

  CZvkCode* kakao = Mng().FindCode(u"035720");
  ASSERT_NE(kakao, nullptr);
  EXPECT_TRUE(InTable(2, kakao));
  EXPECT_TRUE(InTable(23, kakao));
  EXPECT_NE(Mng().FindCode(u"ABCD.EF"), nullptr);
  EXPECT_TRUE(InTable(85, Mng().FindCode(u"ABCD.EF")));
  CZvkCode* call = Mng().FindCode(u"201W12345");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->GetName(), u"코스피200 C 2412 300.0");
  EXPECT_TRUE(InTable(27, call));
  EXPECT_TRUE(InTable(28, Mng().FindCode(u"301W12345")));
  // Unlike 201W12345, this code starts with 3: its name keeps the full year 202412 and it goes to
  // table 28 instead of 27.
  EXPECT_EQ(Mng().FindCode(u"301W12345")->GetName(), u"코스피200 C 202412 300.0");
  ASSERT_EQ(Count(3), 1);
  EXPECT_EQ(std::u16string(Mng().GetCodeTable(static_cast<EnumCodeTable>(3))->GetAt(0)->m_szCode), u"01");
  // The short tail of the file is no record: seven records, no eighth.
  EXPECT_EQ(Count(1) + Count(2) + Count(3) + Count(7) + Count(85), 7);
}

TEST_F(CodeTables, SeriesElwBondAndFormatFilesFillTheirKinds) {
  Mng().LoadCodeTable(ApiMode_All, kFixtures);
  auto* euro = dynamic_cast<CZvkGlobalCode*>(Mng().FindCode(u"6EZ24"));
  ASSERT_NE(euro, nullptr);
  EXPECT_EQ(euro->m_nMarket, 112);
  EXPECT_EQ(euro->GetName(), u"유로 FX 2412");
  EXPECT_TRUE(InTable(152, euro));
  EXPECT_TRUE(InTable(158, euro));
  auto* dollar = dynamic_cast<CZvkGlobalCurrencyCode*>(Mng().FindCode(u"USD"));
  ASSERT_NE(dollar, nullptr);
  EXPECT_EQ(dollar->m_nUnitValue, 1);
  EXPECT_TRUE(InTable(156, dollar));
  EXPECT_EQ(Mng().FindCode(u"XX"), nullptr);

  auto* elw = dynamic_cast<CZvkElwCode*>(Mng().FindCode(u"001234"));
  ASSERT_NE(elw, nullptr);
  EXPECT_EQ(elw->GetName(), u"삼성전자 콜");
  EXPECT_EQ(elw->m_chAttr[0], 1);
  EXPECT_EQ(elw->m_nElwNumber, 1234);
  EXPECT_FLOAT_EQ(elw->m_fElwValue, 1234.56f);
  EXPECT_FLOAT_EQ(elw->m_fBasePrice, 150);
  EXPECT_FLOAT_EQ(elw->m_fLowerLimit, 10);
  EXPECT_EQ(std::u16string(elw->m_szElwTag), u"58");
  EXPECT_EQ(std::u16string(elw->m_szElwTail), u"TAL");
  EXPECT_EQ(std::u16string(elw->m_szElwRef), u"KR7005930003");
  EXPECT_EQ(elw->m_chAttr[6], u'X');
  EXPECT_EQ(Count(5), 1);
  EXPECT_TRUE(InTable(24, Mng().FindCode(u"580001")));
  EXPECT_TRUE(InTable(61, Mng().FindCode(u"580001")));
  EXPECT_TRUE(InTable(25, Mng().FindCode(u"580002")));

  // BONDCODE.TBL is found whatever its letter case; only kind '1' stays.
  CZvkCode* bond = Mng().FindCode(u"KR1035027A12");
  ASSERT_NE(bond, nullptr);
  EXPECT_EQ(bond->GetName(), u"국고채권 03250-2412");
  EXPECT_EQ(bond->m_chAttr[2], u'1');
  EXPECT_EQ(Mng().FindCode(u"KR2035027A12"), nullptr);

  CZvkCode* kospi = Mng().FindCode(u"001");
  ASSERT_NE(kospi, nullptr);
  EXPECT_EQ(kospi->m_nMarket, 99);
  EXPECT_EQ(std::u16string(kospi->m_szSubName).substr(0, 5), u"KOSPI");
  EXPECT_TRUE(InTable(87, kospi));
  CZvkCode* sector = Mng().FindCode(u"X60");
  ASSERT_NE(sector, nullptr);
  EXPECT_EQ(sector->m_chAttr[0], u'A');
  EXPECT_EQ(sector->m_chAttr[1], u'B');
  EXPECT_TRUE(InTable(135, sector));
  CZvkCode* overseas = Mng().FindCode(u"K65");
  EXPECT_EQ(overseas->m_chAttr[0], u'1');
  EXPECT_EQ(overseas->m_chAttr[1], 0);
  EXPECT_TRUE(InTable(51, overseas));
  CZvkCode* shortLine = Mng().FindCode(u"049");
  ASSERT_NE(shortLine, nullptr);
  EXPECT_EQ(shortLine->GetName(), u"짧은이름");
  EXPECT_TRUE(InTable(42, shortLine));
  // The line of more than 255 bytes is cut, its record still read.
  EXPECT_TRUE(InTable(59, Mng().FindCode(u"L58")));
  // A failed read would show a box, but a missing file shows none, so this check alone does not
  // prove that each file was found.
  EXPECT_TRUE(dialogs_->Messages().empty());
}

TEST_F(CodeTables, FixedEntriesAndLookupsByKindCodeNameAndIndex) {
  Mng().LoadCodeTable(ApiMode_Domestic, kFixtures);
  ASSERT_NE(Mng().GetTotalCode(), nullptr);
  EXPECT_EQ(std::u16string(Mng().GetTotalCode()->m_szCode), u"000000");
  EXPECT_EQ(Mng().GetTotalCode()->GetName(), u"전체");
  EXPECT_TRUE(InTable(10, Mng().FindCode(u"10199")));
  CZvkCodeTable* rates = Mng().GetCodeTable(static_cast<EnumCodeTable>(59));
  ASSERT_NE(rates, nullptr);
  // The rates run from "00" to "14", 15 entries that are built in and not read from a file.
  EXPECT_EQ(std::u16string(Mng().FindCode(u"00")->m_szName), u"국고채3년");
  EXPECT_EQ(std::u16string(Mng().FindCode(u"14")->m_szName), u"종합채권지수");
  EXPECT_EQ(Mng().FindCode(u"6EZ24"), nullptr);  // domestic mode reads no series file

  EXPECT_EQ(Mng().GetTableCount(), 178 + 67);
  // Kind 1001 is sorted by name: a binary search by name finds the Hangul names.
  EXPECT_EQ(Mng().FindName(static_cast<EnumCodeTable>(1001), u"현대차"), Mng().FindCode(u"005380"));
  EXPECT_EQ(Mng().FindName(static_cast<EnumCodeTable>(1001), u"없는종목"), nullptr);
  // 64 characters: the 4 of a real name and 60 blanks. The search must not trim or cut this into a
  // match.
  const std::u16string longName = u"삼성전자" + std::u16string(60, u' ');
  EXPECT_EQ(Mng().FindName(static_cast<EnumCodeTable>(1001), longName.c_str()), nullptr);
  EXPECT_EQ(Mng().FindCode(static_cast<EnumCodeTable>(1), u"005930"), Mng().FindCode(u"005930"));
  EXPECT_EQ(Mng().FindCode(static_cast<EnumCodeTable>(2000), u"005930"), nullptr);
  EXPECT_EQ(Mng().FindCode(static_cast<EnumCodeTable>(1), nullptr), nullptr);
  CZvkCodeTable* byCode = Mng().GetCodeTable(static_cast<EnumCodeTable>(1035));
  ASSERT_NE(byCode, nullptr);
  EXPECT_EQ(byCode->m_bSortedByCode, 1);
  EXPECT_EQ(std::u16string(byCode->GetAt(0)->m_szCode), u"005380");
  EXPECT_EQ(byCode->FindByCode(u"035720"), Mng().FindCode(u"035720"));
}

TEST_F(CodeTables, GlobalModeReadsOnlyTheSeriesFile) {
  Mng().LoadCodeTable(ApiMode_Global, kFixtures);
  // Tables 1 and 59 exist but stay empty: this mode takes neither the master file nor the fixed
  // rates, while the total code is still made.
  EXPECT_EQ(Count(1), 0);
  EXPECT_EQ(Count(59), 0);
  EXPECT_EQ(Mng().FindCode(u"10199"), nullptr);
  ASSERT_NE(Mng().GetTotalCode(), nullptr);
  EXPECT_NE(Mng().FindCode(u"6EZ24"), nullptr);
}

TEST_F(CodeTables, MissingAndUnreadableFilesLeaveTheirTablesEmpty) {
  tavu_testing::TempFolder folder;
  std::filesystem::create_directories(folder.Path() / "table" / "elwcode.tbl");  // opens, cannot be read
  Mng().LoadCodeTable(ApiMode_All, platform::Utf8ToUtf16(folder.Path().string()));
  EXPECT_EQ(Count(1), 0);
  EXPECT_EQ(Count(5), 0);
  // The total code, 10199 and the 15 rates.
  EXPECT_EQ(Mng().GetCodeCount(), 1 + 1 + 15);  // the fixed entries only
  const auto boxes = dialogs_->Messages();
  // Missing files pass without a box; only the one that opened and then failed to read gets a
  // message.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Fail to read elwcode.tbl");
}

TEST_F(CodeTables, DerivedTablesWidenTheirFlagsOnce) {
  EXPECT_EQ(ZvkGetCodeCheckFlag(1007), 0x40);
  EXPECT_EQ(CZvkCodeTableMng::HaveAlphaCode(static_cast<EnumCodeTable>(1065)), 0);
  EXPECT_EQ(Mng().MakeCodeTable(static_cast<EnumCodeTable>(7), 1), nullptr);
  Mng().LoadCodeTable(ApiMode_Domestic, kFixtures);
  // 0x40 | 0x8: the load adds one bit to the flag. A second load must leave it at 0x48, and the
  // number of tables must not grow either.
  EXPECT_EQ(ZvkGetCodeCheckFlag(1007), 0x48);
  EXPECT_EQ(CZvkCodeTableMng::HaveAlphaCode(static_cast<EnumCodeTable>(1065)), 1);
  Mng().LoadCodeTable(ApiMode_Domestic, kFixtures);
  EXPECT_EQ(ZvkGetCodeCheckFlag(1007), 0x48);
  EXPECT_EQ(Mng().GetTableCount(), 178 + 67);
}

}  // namespace

namespace {

TEST_F(CodeTables, BadMasterBytesGiveEmptyFieldsAndAShortTailIsDropped) {
  tavu_testing::TempFolder folder;
  std::filesystem::create_directories(folder.Path() / "table");
  // The record is built field by field: 2 market digits, 12 characters of code, 12 of standard
  // code, 30 of name, 24 and 39 blanks, then one character and the line feed. That makes
  // 2+12+12+30+24+39+1+1 = 121 bytes.
  std::string record = "01KRX001000660KR7000660001";
  record += std::string("\xFF\xFE", 2) + std::string(28, ' ');  // no code page 949 text
  record += std::string(24, ' ') + std::string(39, ' ') + "0\n";
  ASSERT_EQ(record.size(), 121u);
  // One full record and one a single byte short, which must not count as a second. The mixed-case
  // file name also has to be found.
  ASSERT_TRUE(platform::WriteFileAtomic(folder.Path() / "table" / "Master.TBL", record + record.substr(0, 120)));
  Mng().LoadCodeTable(ApiMode_Domestic, platform::Utf8ToUtf16(folder.Path().string()));
  CZvkCode* code = Mng().FindCode(u"000660");
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->GetName(), u"");
  EXPECT_EQ(Count(1), 1);
}

}  // namespace

namespace {

std::string FixtureMaster() {
  std::string bytes;
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not compile
  // in a function that returns one.
  EXPECT_TRUE(platform::ReadFileBytes(std::filesystem::path(CODES_FIXTURES_DIR) / "table" / "master.tbl", bytes));
  return bytes;
}

// The lines about master.tbl that a load writes.
std::vector<std::string> MasterLines(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    // A last line without a line feed runs to the end of the output; start then passes the size
    // and the loop ends.
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    if (line.find("master.tbl") != std::string::npos) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// A master file that leaves the code tables without stocks, or with damage, says so in one line.
TEST_F(CodeTables, DamagedMasterFileIsNamedInOneLogLine) {
  const std::string fixture = FixtureMaster();
  // 847 bytes. The fixture has a short tail after them, which is left off so that the first case
  // has nothing to report.
  const std::string whole = fixture.substr(0, 7 * 121);  // the fixture's seven records
  std::string random(20 * 121, '\0');
  unsigned seed = 12345;
  for (char& c : random) {
    // The fixed seed gives the same bytes on each run, and the unsigned arithmetic wraps by
    // definition. Capital letters hold neither market digits nor a line feed, so all 20 records
    // count as damaged.
    seed = seed * 1103515245 + 12345;
    c = static_cast<char>('A' + (seed >> 16) % 26);
  }
  enum Make { kBytes, kFolder, kUnreadable };
  struct Case {
    const char* name;
    Make make;
    std::string bytes;
    const char* line;  // nullptr: nothing to say
    int stocks;
  };
  // The cases share one manager, so each load must replace the tables of the one before: 3 stocks
  // after the first case, 0 after the second. A cut tail keeps the 7 records ahead of it, while a
  // file shorter than 121 bytes has none to keep.
  const Case kCases[] = {
      {"whole", kBytes, whole, nullptr, 3},
      {"empty", kBytes, "", "master.tbl is empty: no stock master", 0},
      {"cut", kBytes, whole + fixture.substr(0, 50),
       "master.tbl ends in a cut record of 50 bytes after 7 records; the tail is ignored", 3},
      {"less than a record", kBytes, fixture.substr(0, 50),
       "master.tbl holds 50 bytes, less than one record of 121: no stock master", 0},
      {"random", kBytes, random,
       "master.tbl 20 of 20 records are damaged (no market digits or line end); no stock record: "
       "no stock master",
       0},
      {"folder", kFolder, "", "master.tbl could not be read after 0 records (Is a directory): no stock master", 0},
      {"unreadable", kUnreadable, whole,
       "master.tbl cannot be opened (Permission denied); its tables stay empty", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    tavu_testing::TempFolder folder;
    const std::filesystem::path file = folder.Path() / "table" / "master.tbl";
    std::filesystem::create_directories(file.parent_path());
    if (c.make == kFolder) {
      // A folder can be opened for reading, but the first read fails with EISDIR, which gives the
      // text "Is a directory".
      std::filesystem::create_directories(file);
    } else {
      ASSERT_TRUE(platform::WriteFileAtomic(file, c.bytes));
    }
    if (c.make == kUnreadable) {
      ASSERT_TRUE(tavu_testing::MakeUnreadable(file));
    }
    testing::internal::CaptureStderr();
    {
      // Root may open a file whatever its mode bits, which would defeat the unreadable case, so
      // the guard must be active before the load. The inner block ends it before the results are
      // compared.
      tavu_testing::NoFileOverride asUser;
      ASSERT_TRUE(asUser.Active());
      Mng().LoadCodeTable(ApiMode_Domestic, platform::Utf8ToUtf16(folder.Path().string()));
    }
    const std::vector<std::string> lines = MasterLines(testing::internal::GetCapturedStderr());
    if (c.line == nullptr) {
      // The streamed part is evaluated only when the check fails, and then there is a line, so
      // front() is not called on an empty vector.
      EXPECT_TRUE(lines.empty()) << lines.front();
    } else {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0], std::string("code tables: ") + c.line);
    }
    EXPECT_EQ(Count(1) + Count(2), c.stocks);
  }
}

}  // namespace
