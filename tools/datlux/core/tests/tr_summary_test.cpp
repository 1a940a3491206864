/*
 * Checks the texts that the tool shows for a definition, and the placing of its test view. Most
 * text cases take real formats from the fixtures through Format and compare finished strings, tabs
 * included, so the column order of rows and the position of each property are part of what is
 * fixed. The other cases use literal input: code value lists, secret field names, layout
 * rectangles and the row where an answer starts.
 */
#include "tools/datlux/core/tr_summary.h"

#include <gtest/gtest.h>

#include "platform/text.h"
#include "tools/datlux/core/test_layout.h"

namespace {

// Korean literals are written as UTF-8 and converted, because the compared texts are UTF-16.
std::u16string U(const char* utf8) { return platform::Utf8ToUtf16(utf8); }

// The helpers are static, so the formats in their caches stay valid for the rest of the run and a
// reference can be returned. The "/qry" fixtures are asked first; "/sample" is used only for codes
// not found there.
const datlux::CQZATRFormat& Format(const char* code) {
  static datlux::CQZAFormatHelper helper(platform::Utf8ToUtf16(DATLUX_FIXTURES "/qry"));
  static datlux::CQZAFormatHelper samples(platform::Utf8ToUtf16(DATLUX_FIXTURES "/sample"));
  const datlux::CQZATRFormat* format = helper.GetTRFormat(U(code));
  if (!format) format = samples.GetTRFormat(U(code));
  EXPECT_NE(format, nullptr) << code;
  return *format;
}

// Drops the property names, so a whole list can be compared with plain strings in their display
// order.
std::vector<std::u16string> Values(const std::vector<datlux::PropertyText>& properties) {
  std::vector<std::u16string> values;
  for (const auto& p : properties) values.push_back(p.value);
  return values;
}

TEST(TRSummaryTest, RowsAndEntriesOfTheDefinition) {
  const datlux::CQZATRFormat& format = Format("100001");
  // The two columns between code and title are empty, hence three tabs in a row.
  EXPECT_EQ(datlux::TRRowText(u"100001", format), u"100001\t\t\t" + format.m_strTitle);
  EXPECT_EQ(datlux::TREntryText(u"100001", 0, format), U("100001 (조회TR) ") + format.m_strTitle);
  const datlux::CQZABlockInfo& out1 = *format.m_arrBlocks[1];
  // A variable array fills the second column. InBlock1 below is a single block and leaves it
  // empty, but its tab stays, so the size is in the same column for both.
  EXPECT_EQ(datlux::BlockRowText(out1), U("OutBlock1\t[array:가변]\t53 \t"));
  EXPECT_EQ(datlux::BlockEntryText(out1), U(" OutBlock1 (Block) 출력블록"));
  EXPECT_EQ(datlux::BlockRowText(*format.m_arrBlocks[0]), u"InBlock1\t\t36 \t");
  const datlux::CQZARuleInfo& field = *format.m_arrBlocks[0]->m_arrFields[0];
  EXPECT_EQ(datlux::FieldRowText(field), u"acntno\tstring\t20 \t" + field.m_strDesc);
  EXPECT_EQ(datlux::FieldEntryText(field), u"   acntno (Field) " + field.m_strDesc);
  EXPECT_EQ(datlux::BlockKindText(*format.m_arrBlocks[3]), u"NextFlag");
}

TEST(TRSummaryTest, PropertiesOfTRBlockAndField) {
  const datlux::CQZATRFormat& format = Format("100001");
  EXPECT_EQ(Values(datlux::TRProperties(u"100001", 0, &format)),
            (std::vector<std::u16string>{u"100001", format.m_strTitle, u"DSO100001.qry", u"1", u"2",
                                         u"Yes"}));
  // Value 2 is the file name. The second argument picks its prefix: 0 gave "DSO100001.qry" above,
  // 1 gives "AUTO700002.qry".
  EXPECT_EQ(Values(datlux::TRProperties(u"700002", 1, &Format("700002")))[2], u"AUTO700002.qry");
  EXPECT_EQ(Values(datlux::TRProperties(u"700002", 0, &Format("700002")))[5], u"Yes");
  // The last two values are the repetition and the row count. OutBlock2 is a fixed array of 5
  // rows, while the single block below shows "0".
  EXPECT_EQ(Values(datlux::BlockProperties(format.m_arrBlocks[2].get())),
            (std::vector<std::u16string>{u"OutBlock2", U("출력블록"),
                                         platform::Utf8ToUtf16(std::to_string(format.m_arrBlocks[2]->m_nSize)),
                                         U("고정배열"), u"5"}));
  EXPECT_EQ(Values(datlux::BlockProperties(format.m_arrBlocks[0].get())),
            (std::vector<std::u16string>{u"InBlock1", U("입력블록"), u"36", U("싱글"), u"0"}));
  EXPECT_EQ(Values(datlux::BlockProperties(format.m_arrBlocks[1].get()))[3], U("가변배열"));
  // Field 1 is ordqty, the one in this block with the "attr" mark, which is why value 4 reads
  // "Yes".
  const auto field = Values(datlux::FieldProperties(format.m_arrBlocks[0]->m_arrFields[1].get()));
  EXPECT_EQ(field[0], u"ordqty");
  EXPECT_EQ(field[2], u"long");
  EXPECT_EQ(field[3], u"16");
  EXPECT_EQ(field[4], u"Yes");
  // Without an object the names stay and the values are empty.
  const auto empty = datlux::FieldProperties(nullptr);
  EXPECT_EQ(empty[0].name, U("Field 명"));
  // Five empty strings, one for each property, so a view keeps its lines when nothing is selected.
  EXPECT_EQ(Values(empty), std::vector<std::u16string>(5));
}

// The type column is left empty but keeps its tab, so size 7 and the description do not slide to
// the left.
TEST(TRSummaryTest, UnknownTypeShowsNoTypeText) {
  const datlux::CQZABlockInfo& block = *Format("700001").m_arrBlocks[2];
  const datlux::CQZARuleInfo& odd = *block.m_arrFields[1];
  EXPECT_EQ(datlux::FieldTypeText(odd), u"");
  EXPECT_EQ(datlux::FieldRowText(odd), U("odd\t\t7 \t미상"));
  EXPECT_EQ(Values(datlux::FieldProperties(&odd))[2], u"");
}

TEST(TRSummaryTest, CodeValueMeaningsDropEmptyKeysAndMeanings) {
  using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;
  struct Case {
    const char* text;
    Pairs meanings;
  };
  // "^0" in a meaning stands for '=', so "c^0^0" turns into "c==". A plain second '=' ends the
  // meaning instead: "k=first=second" keeps "first". The third case drops an entry without a key,
  // one without a meaning, an empty one and one without '='.
  const Case cases[] = {
      {"1=매수;2=매도;", {{u"1", U("매수")}, {u"2", U("매도")}}},
      {"A=a^0b;B=c^0^0", {{u"A", u"a=b"}, {u"B", u"c=="}}},
      {"=x;y=;;z", {}},
      {"k=first=second;", {{u"k", u"first"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(datlux::CodeValueMeanings(U(c.text)), c.meanings);
  }
}

TEST(TRSummaryTest, SecretFieldsByNameOrDescription) {
  struct Case {
    const char16_t* name;
    const char* description;
    bool secret;
  };
  // Names match on a part and in either letter case, as "xPASSWDx" shows, while "pw" alone is not
  // enough. The description is a second way in: the same name, acntno, is secret only where the
  // text contains the password word.
  const Case cases[] = {
      {u"inptpwd", "", true},        {u"AcntPassWord", "", true}, {u"xPASSWDx", "", true},
      {u"acntno", "계좌 비밀번호", true}, {u"acntno", "계좌번호", false}, {u"pw", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(datlux::IsSecretField(c.name, U(c.description)), c.secret);
  }
}

TEST(TestLayoutTest, ListsOfTheInputAndOutputGroups) {
  // Only the left and top edges are given; the width and height come from the view. With a view of
  // 600 by 500 the groups are 600 - 2 * 10 = 580 wide, the output group starts 10 below the input
  // group, at 40 + 98 + 10 = 148, and it ends at 148 + 332 = 480. Lists follow each other every 76
  // pixels, 66 for the list and 10 for the gap.
  const datlux::LayoutRect at{10, 40, 0, 0};
  // No repeating list: every output list is 66 pixels high.
  auto layout = datlux::LayoutTestView(600, 500, at, 1, {false, false});
  EXPECT_EQ(layout.inputGroup, (datlux::LayoutRect{10, 40, 580, 98}));
  EXPECT_EQ(layout.inputLists[0], (datlux::LayoutRect{20, 60, 560, 66}));
  EXPECT_EQ(layout.outputGroup, (datlux::LayoutRect{10, 148, 580, 332}));
  EXPECT_EQ(layout.outputLists[0], (datlux::LayoutRect{20, 168, 560, 66}));
  EXPECT_EQ(layout.outputLists[1], (datlux::LayoutRect{20, 244, 560, 66}));
  // One repeating list of two takes the height that is left: (332 - 172) / 1 + 66.
  layout = datlux::LayoutTestView(600, 500, at, 1, {false, true});
  EXPECT_EQ(layout.outputLists[1].height, 226);
  // Too small a group keeps the repeating list at 76 times the lists plus 20.
  layout = datlux::LayoutTestView(600, 200, at, 2, {true});
  EXPECT_EQ(layout.outputLists[0].height, 96);
  EXPECT_EQ(layout.inputLists[1].top, 40 + 20 + 76);
  // Nothing at all: empty groups.
  layout = datlux::LayoutTestView(300, 100, at, 0, {});
  EXPECT_EQ(layout.inputGroup.height, 0);
  EXPECT_TRUE(layout.outputLists.empty());
}

TEST(TestLayoutTest, AnswersOverwriteRowsUnlessAVariableArrayContinues) {
  // With 4 rows already shown, a continued variable array goes on at row 4. Either of the other
  // two conditions sends the answer back to row 0.
  EXPECT_EQ(datlux::OutputStartRow(true, datlux::kRepeatVariable, 4), 4);
  EXPECT_EQ(datlux::OutputStartRow(true, datlux::kRepeatFixed, 4), 0);
  EXPECT_EQ(datlux::OutputStartRow(false, datlux::kRepeatVariable, 4), 0);
}

}  // namespace
