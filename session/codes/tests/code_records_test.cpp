/*
 * Checks the number and text helpers, the single code record and the in-memory table of codes,
 * without reading files. A master record is filled by hand and passed through SetMasterRecord
 * under a given market, then the resulting code, names and attribute cells are compared. The table
 * tests add pointers to codes that the test owns, sort them in different modes and look them up,
 * so the codes must outlive the table's use of them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "session/codes/code.h"
#include "session/codes/code_table.h"
#include "session/codes/wide_field.h"

namespace {

TEST(CodeTextHelpers, FixedNumbersAndTrailingDigits) {
  struct FloatCase { std::u16string_view text; float value; };
  // Blanks and commas are skipped, a dash makes the number negative even between digits ("1-2" is
  // -12), and a letter starts the number afresh ("12A45" is 45).
  const FloatCase kFloats[] = {{u"  1,234.5", 1234.5f}, {u"-12", -12.0f}, {u"12A45", 45.0f},
                               {u"   71000", 71000.0f}, {u"1-2", -12.0f}, {u"", 0.0f}};
  for (const FloatCase& c : kFloats) {
    std::u16string text(c.text);
    EXPECT_FLOAT_EQ(ParseFixedFloat(text.c_str(), static_cast<int>(text.size())), c.value);
  }
  EXPECT_DOUBLE_EQ(ParseFixedDouble(u"5969782550"), 5969782550.0);
  EXPECT_DOUBLE_EQ(ParseFixedDouble(u"   -123456"), 123456.0);  // '-' ends the scan
  EXPECT_EQ(TrailingNumber(u"AB0123", 6), 123);
  EXPECT_EQ(TrailingNumber(u"AB012X", 6), 0);
  // Length 4 takes in the terminator, which is no digit, so no number stands at the end and the
  // result is 0.
  EXPECT_EQ(TrailingNumber(u"012", 4), 0);
  char16_t text[] = u"name \t\n";
  TrimTrailingBlanks(text);
  EXPECT_EQ(std::u16string(text), u"name");
}

TZvkCodeRecord Master(std::u16string_view code, std::u16string_view name) {
  TZvkCodeRecord r;
  std::memset(&r, 0, sizeof(r));
  zvk::SetField(r.Code, code);
  zvk::SetField(r.Name, name);
  return r;
}

TEST(CodeMasterRecord, CodesNamesAndCellsByMarket) {
  struct Case {
    int market;
    std::u16string_view code, name, wantCode, wantName;
    uint16_t cell1, cell2;
  };
  // The market decides how the code is cut: 1 drops six leading characters, 2 drops two, 12 drops
  // one, and 28 puts a dot after the fourth. In market 22 the year 202412 becomes 2412 for a code
  // starting with 2 but not with 3; market 64 shortens it for a 3 too. The last two columns mix
  // characters and numbers: u'2' is a character, 3 a number.
  const Case kCases[] = {
      {28, u"ABCDEF      ", u"달러", u"ABCD.EF", u"달러", 0, 0},
      {22, u"201W12345", u"코스피200 C 202412 300.0", u"201W12345", u"코스피200 C 2412 300.0", u'2', 0},
      {22, u"301W12345", u"코스피200 C 202412 300.0", u"301W12345", u"코스피200 C 202412 300.0", u'3', 0},
      {64, u"301W12345", u"코스피200 P 202412", u"301W12345", u"코스피200 P 2412", u'3', 0},
      {21, u"101W3000", u"코스피200 F 202412", u"101W3000", u"코스피200 F 2412", 0, 0},
      {25, u"2X", u"선물 201101 201103", u"2X", u"선물 201101 201103", u'2', 3},
      {19, u"A7", u"옵션 201102", u"A7", u"옵션 201102", u'7', 2},
      {2, u"0001", u"지수", u"01", u"지수", 0, 0},
      {12, u"A123", u"지수2", u"123", u"지수2", 0, 0},
      {1, u"KRX001005930", u"삼성전자   ", u"005930", u"삼성전자", 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.market);
    TZvkCodeRecord r = Master(c.code, c.name);
    CZvkCode code;
    code.m_nMarket = c.market;
    code.SetMasterRecord(&r, 0);
    EXPECT_EQ(std::u16string(code.m_szCode), c.wantCode);
    EXPECT_EQ(code.GetName(), c.wantName);
    EXPECT_EQ(code.GetDisplayName(), c.wantName);
    EXPECT_EQ(code.m_chAttr[1], c.cell1);
    EXPECT_EQ(code.m_chAttr[2], c.cell2);
  }
}

TEST(CodeMasterRecord, DisplayNameIsCutAndReset) {
  CZvkCode code;
  EXPECT_EQ(code.m_chAttr[6], u'N');
  zvk::SetField(code.m_szName, u"이름");
  code.SetDisplayName(std::u16string(60, u'가'));
  EXPECT_EQ(code.GetDisplayName(), std::u16string(50, u'가'));
  code.ResetDisplayName();
  EXPECT_EQ(code.GetDisplayName(), u"이름");
}

struct TableFixture {
  // Declared before the table, so the codes are destroyed after the table that points to them.
  CZvkCode codes[4];
  CZvkCodeTable table{1000};
  TableFixture() {
    const char16_t* entries[][2] = {{u"b200", u"하나"}, {u"A100", u"가나"}, {u"c300", u"다라"}, {u"a050", u"가나다"}};
    for (int i = 0; i < 4; ++i) {
      zvk::SetField(codes[i].m_szCode, entries[i][0]);
      zvk::SetField(codes[i].m_szName, entries[i][1]);
      codes[i].ResetDisplayName();
      table.Add(&codes[i]);
    }
  }
};

TEST(CodeTable, SearchesByCodeAndNameSortedOrNot) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    TableFixture f;
    f.table.Sort(mode);
    EXPECT_EQ(f.table.FindByCode(u"B200"), &f.codes[0]);
    EXPECT_EQ(f.table.FindByCode(u"a100"), &f.codes[1]);
    EXPECT_EQ(f.table.FindByCode(u"zzz"), nullptr);
    EXPECT_EQ(f.table.FindByCode(nullptr), nullptr);
    CZvkCode key;
    zvk::SetField(key.m_szName, u"다라");
    // Receives the position in the current order, which changes with the mode, so it is checked
    // through GetAt.
    int index = -1;
    EXPECT_EQ(f.table.FindByName(&key, &index), &f.codes[2]);
    EXPECT_EQ(f.table.GetAt(index), &f.codes[2]);
  }
  TableFixture f;
  f.table.Sort(1);
  EXPECT_EQ(f.table.m_bSortedByCode, 1);
  // Letter case is ignored: by raw character values "A100" would come before "a050".
  EXPECT_EQ(std::u16string(f.table.GetAt(0)->m_szCode), u"a050");
  EXPECT_EQ(std::u16string(f.table.GetAt(3)->m_szCode), u"c300");
  f.table.Sort(2);
  EXPECT_EQ(f.table.m_bSortedByCode, 0);
  EXPECT_EQ(f.table.m_bSortedByName, 1);
  EXPECT_EQ(std::u16string(f.table.GetAt(0)->m_szName), u"가나");
  // An unknown mode leaves the last valid one in place.
  f.table.Sort(9);
  EXPECT_EQ(f.table.m_nSortMode, 2);
}

TEST(CodeTable, PrefixComparisonsAndAppend) {
  TableFixture f;
  CZvkCode key;
  // An empty key gives -1 instead of matching each code as a prefix.
  EXPECT_EQ(f.table.ComparePrefixCode(&f.codes[0], &key), -1);
  zvk::SetField(key.m_szCode, u"B2");
  zvk::SetField(key.m_szName, u"가나");
  key.ResetDisplayName();
  EXPECT_EQ(f.table.ComparePrefixCode(&f.codes[0], &key), 0);
  EXPECT_EQ(f.table.ComparePrefixName(&f.codes[3], &key), 0);
  EXPECT_EQ(f.table.ComparePrefixDispName(&f.codes[2], &key), 1);
  CZvkCodeTable other;
  other.Append(&f.table);
  other.Append(nullptr);
  EXPECT_EQ(other.GetCount(), 4);
}

}  // namespace

namespace {

TEST(CodeTable, SortsStockCodesByTheirNumbersThenCode) {
  struct Entry { const char16_t* code; int n1, n2, n3; };
  const Entry kEntries[] = {{u"C", 2, 1, 1}, {u"B", 1, 5, 0}, {u"A", 1, 5, 0}, {u"D", 1, 2, 9}};
  CZvkStockCode codes[4];
  CZvkCodeTable table;
  for (int i = 0; i < 4; ++i) {
    zvk::SetField(codes[i].m_szCode, kEntries[i].code);
    codes[i].m_nAttrNum1 = kEntries[i].n1;
    codes[i].m_nAttrNum2 = kEntries[i].n2;
    codes[i].m_nAttrNum3 = kEntries[i].n3;
    table.Add(&codes[i]);
  }
  CZvkCode plain;  // not a stock code: counts as numbers 0
  zvk::SetField(plain.m_szCode, u"Z");
  table.Add(&plain);
  auto order = [&table] {
    std::u16string out;
    for (int i = 0; i < table.GetCount(); ++i) out += table.GetAt(i)->m_szCode;
    return out;
  };
  // Mode 3 compares the first number and then the second: D (1, 2) precedes A and B (1, 5), whose
  // tie the code settles. In mode 4 D falls behind them, as its third number is 9 against 0.
  table.Sort(3);
  EXPECT_EQ(order(), u"ZDABC");
  table.Sort(4);
  EXPECT_EQ(order(), u"ZABDC");
  // The code only breaks ties here, so the table must not be marked as sorted by it: a binary
  // search by code would go astray.
  EXPECT_EQ(table.m_bSortedByCode, 0);
}

}  // namespace
