/*
 * Compares generated sample code with golden files and checks the padding and very large
 * definitions. Generate reads a definition from the fixture folder and runs the opening and the
 * TR's lines as a caller would; ReadGolden splits the expected text into named sections, and
 * ExpectLines compares one section at a time. The large definition is built in memory and needs no
 * fixture.
 */
#include "tools/datlux/core/sample_code.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "platform/text.h"

namespace {

using Lines = std::vector<std::u16string>;

// The golden file's sections: "@@ name" starts one, every further line is one line of it.
std::map<std::string, Lines> ReadGolden(const std::string& file) {
  // Binary mode leaves line ends untouched, so a carriage return in the golden file stays in its
  // line and counts as a difference.
  std::ifstream in(std::string(DATLUX_FIXTURES "/sample/") + file, std::ios::binary);
  std::map<std::string, Lines> sections;
  Lines* current = nullptr;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("@@ ", 0) == 0) {
      // The pointer stays valid while later sections are added, because std::map does not move its
      // elements. A heading without lines still makes an empty section.
      current = &sections[line.substr(3)];
      continue;
    }
    if (current) current->push_back(platform::Utf8ToUtf16(line));
  }
  return sections;
}

void ExpectLines(const Lines& actual, const Lines& expected, const char* section) {
  SCOPED_TRACE(section);
  // Keeps the loop from reading past the shorter list. A failed ASSERT leaves only this function,
  // so the caller goes on to the next section.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(platform::Utf16ToUtf8(actual[i]), platform::Utf16ToUtf8(expected[i])) << "line " << i;
  }
}

datlux::SampleCodeLines Generate(const std::u16string& code) {
  datlux::CQZAFormatHelper helper(platform::Utf8ToUtf16(DATLUX_FIXTURES "/sample"));
  const datlux::CQZATRFormat* format = helper.GetTRFormat(code);
  datlux::SampleCodeLines lines = datlux::SampleCodeOpening();
  // Without a definition only the opening lines remain, so the test fails on the number of lines
  // and not on a null pointer.
  if (format) datlux::AppendSampleCode(lines, *format, code, 0);
  return lines;
}

TEST(SampleCodeTest, LinesMatchTheWrittenTemplatesByteForByte) {
  for (const char* code : {"700001", "700002"}) {
    SCOPED_TRACE(code);
    const auto golden = ReadGolden(std::string("DSO") + code + ".golden.txt");
    // Checked first because at throws on a missing section name.
    ASSERT_EQ(golden.size(), 5u);
    const datlux::SampleCodeLines lines = Generate(platform::Utf8ToUtf16(code));
    ExpectLines(lines.cppInput, golden.at("cppInput"), "cppInput");
    ExpectLines(lines.cppOutput, golden.at("cppOutput"), "cppOutput");
    ExpectLines(lines.header, golden.at("header"), "header");
    ExpectLines(lines.csInput, golden.at("csInput"), "csInput");
    ExpectLines(lines.csOutput, golden.at("csOutput"), "csOutput");
  }
}

TEST(SampleCodeTest, PaddingStopsAtItsWidth) {
  struct Case {
    int32_t size;
    size_t blanks;
  };
  // Zero still takes one character. From four digits on there is no blank left to give, and the
  // minus sign of -5 counts as a character.
  const Case cases[] = {{0, 3}, {1, 3}, {12, 2}, {123, 1}, {1234, 0}, {12345, 0}, {99999, 0},
                        {123456, 0}, {-5, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(datlux::SizePadding(c.size), std::u16string(c.blanks, u' '));
  }
  EXPECT_EQ(datlux::NamePadding(std::u16string(24, u'a')), u" ");
  EXPECT_EQ(datlux::NamePadding(std::u16string(25, u'a')), u"");
  EXPECT_EQ(datlux::NamePadding(std::u16string(300, u'a')), u"");
}

TEST(SampleCodeTest, LargeDefinitionsAreWrittenWhole) {
  datlux::CQZATRFormat format;
  format.m_strTitle = u"T";
  for (int b = 0; b < 200; ++b) {
    auto block = std::make_unique<datlux::CQZABlockInfo>();
    block->m_strName = u"OutBlock" + platform::Utf8ToUtf16(std::to_string(b));
    // One input block and 199 output blocks, which is why the expected count below has 199
    // attribute members although m_nAttr is set in every field.
    block->m_nKind = b == 0 ? datlux::kBlockInput : datlux::kBlockOutput;
    auto field = std::make_unique<datlux::CQZARuleInfo>();
    field->m_strName = std::u16string(300, u'f');
    field->m_nSize = 99999;
    field->m_nAttr = 1;
    block->m_arrFields.push_back(std::move(field));
    format.m_arrBlocks.push_back(std::move(block));
  }
  datlux::SampleCodeLines lines = datlux::SampleCodeOpening();
  datlux::AppendSampleCode(lines, format, u"1", 1);
  // Opening 2, TR 3, seven a block and an attribute member for each output, closing 3.
  EXPECT_EQ(lines.header.size(), 2u + 3 + 200 * 7 + 199 + 3);
  EXPECT_EQ(lines.header[6], u"typedef struct _AUTO1_OutBlock0");
  // A tab, char and a tab make 6 characters, and 300 of the name make 306. The name is wider than
  // its column, so the bracket follows at once, and five digits get no blanks inside it.
  EXPECT_EQ(lines.header[8].substr(0, 306), u"\tchar\t" + std::u16string(300, u'f'));
  EXPECT_EQ(lines.header[8].substr(306, 7), u"[99999]");
}

}  // namespace
