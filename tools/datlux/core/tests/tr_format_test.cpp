/*
 * Checks the reader of ".qry" definitions at three levels: single lines cut into tokens, whole
 * definitions read from bytes in memory, and definitions looked up by code in a folder. The
 * in-memory cases mostly go through ReadBytes, which hands a stream to ReadFunctionMap, so odd
 * input needs no fixture on disk. The lookup cases build a CQZAFormatHelper on a folder that holds
 * "dso" and "auto". The helper's cache owns the formats it returns, so a test that looks into one
 * keeps the helper alive meanwhile.
 */
#include "tools/datlux/core/tr_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "testing/temp_folder.h"

namespace {

using datlux::CQZABlockInfo;
using datlux::CQZAFormatHelper;
using datlux::CQZATRFormat;
using datlux::SplitTokens;

// DATLUX_FIXTURES has to be a string literal, because it is joined to "/qry" by literal
// concatenation.
std::u16string FixtureFolder() { return platform::Utf8ToUtf16(DATLUX_FIXTURES "/qry"); }

// Reads a definition from bytes, as a file under "dso" (isAuto 0) or "auto" (1).
std::unique_ptr<CQZATRFormat> ReadBytes(const std::string& bytes, int isAuto = 0) {
  // fmemopen takes a non-const buffer and reads straight from it, so the bytes are copied first
  // and the copy outlives the stream.
  std::string copy = bytes;
  std::FILE* file = fmemopen(copy.data(), copy.size(), "rb");
  // A stream that cannot be opened gives null, the same result as a definition that cannot be
  // read.
  if (!file) return nullptr;
  auto format = datlux::ReadFunctionMap(file, isAuto);
  std::fclose(file);
  return format;
}

// Source literals are UTF-8 while the reader expects CP949 bytes, so Korean text is converted
// before it is used as file content.
std::string Cp949(const char* utf8) { return platform::Utf8ToCp949(utf8); }

// Block headers and fields are read by token position, so one token more or less would shift every
// value after it. The expected lists therefore fix when an empty token counts and when it does
// not.
TEST(SplitTokensTest, SplitsAsTheFilesAreWritten) {
  struct Case {
    std::string line;
    std::vector<std::string> tokens;
  };
  // In "a, ,b" the scan resumes at index 2, skips the blank, meets the comma at index 3 and keeps
  // that one blank as the token. In "a;;b" the second ';' stands where a token starts; the search
  // for a separator begins one byte later, so it stays part of ";b". The last case passes its
  // length, 6, because the string would otherwise end at the NUL, and the tokens must stop there.
  const Case cases[] = {
      {"\tInBlock1,입력,input;\r\n", {"InBlock1", "입력", "input"}},
      {"a , b ;c", {"a", "b", "c"}},
      {"a, ,b", {"a", " ", "b"}},
      {",a", {"", "a"}},
      {"a,,b", {"a", "", "b"}},
      {";a", {";a"}},
      {"a;;b", {"a", ";b"}},
      {"x = 1 ; y", {"x = 1", "y"}},
      {"a,", {"a"}},
      {" \t\r\n", {}},
      {"", {}},
      {std::string("a,b\0,c", 6), {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitTokens(c.line, 64), c.tokens);
  }
  // Tokens past the table's room are ignored.
  std::string many;
  // Two hundred tokens exceed both limits used below, so the size of each result is the limit
  // itself.
  for (int i = 0; i < 200; ++i) many += "t,";
  EXPECT_EQ(SplitTokens(many, 64).size(), 64u);
  EXPECT_EQ(SplitTokens(many, 128).size(), 128u);
}

TEST(TrFormatTest, ReadsAQueryTrWithItsBlocksAndFields) {
  CQZAFormatHelper helper(FixtureFolder());
  const CQZATRFormat* format = helper.GetTRFormat(u"100001");
  ASSERT_NE(format, nullptr);
  // Latin letters upper-cased, Korean kept (a CP949 trail byte of 똠 is an ASCII 'c').
  EXPECT_EQ(format->m_strTitle, u"현금매수 똠 ORDER");
  // A wrong count must stop the test here, since the loops below index m_arrBlocks by position.
  ASSERT_EQ(format->m_nBlockCount, 4);

  struct BlockCase {
    const char16_t* name;
    int kind, repeat, count, size, fields;
  };
  // The size of a block is the sum of its field sizes: 20 + 16 = 36 for InBlock1, 40 + 13 = 53 for
  // OutBlock1 and 6 + 2 + 1 + 10 = 19 for OutBlock2. The count differs from 0 only for the fixed
  // array, repeat 2; a variable array, repeat 1, leaves it at 0.
  const BlockCase blocks[] = {
      {u"InBlock1", 0, 0, 0, 36, 2},
      {u"OutBlock1", 1, 1, 0, 53, 2},
      {u"OutBlock2", 1, 2, 5, 19, 4},
      {u"NextBlock1", 2, 0, 0, 8, 1},
  };
  for (size_t i = 0; i < std::size(blocks); ++i) {
    const CQZABlockInfo& block = *format->m_arrBlocks[i];
    SCOPED_TRACE(platform::Utf16ToUtf8(block.m_strName));
    EXPECT_EQ(block.m_strName, blocks[i].name);
    EXPECT_EQ(block.m_nKind, blocks[i].kind);
    EXPECT_EQ(block.m_nRepeat, blocks[i].repeat);
    EXPECT_EQ(block.m_nCount, blocks[i].count);
    EXPECT_EQ(block.m_nSize, blocks[i].size);
    EXPECT_EQ(block.m_nFieldCount, blocks[i].fields);
    // m_nFieldCount is stored separately when the "end" line is read, so it is compared with the
    // list it was taken from.
    EXPECT_EQ(block.m_arrFields.size(), static_cast<size_t>(blocks[i].fields));
  }

  struct FieldCase {
    size_t block, field;
    const char16_t* name;
    const char16_t* desc;
    int type, size, attr, codeValue;
  };
  // Names come out in lower case, descriptions as written. The nine fields use type codes 1 to 5
  // and 7 to 9; code 6 turns up in 100002 below. codeValue is token 6 of the line, and attr is 1
  // only where token 9 is "attr".
  const FieldCase fields[] = {
      {0, 0, u"acntno", u"계좌번호", 1, 20, 0, 0},
      {0, 1, u"ordqty", u"주문수량", 3, 16, 1, 3},
      {1, 0, u"isunm", u"종목명", 1, 40, 1, 0},
      {1, 1, u"prc", u"단가", 5, 13, 0, 0},
      // The 8-token line before it is passed over; ';' separates like ','.
      {2, 0, u"time", u"시각", 7, 6, 0, 12},
      {2, 1, u"code", u"코드", 8, 2, 0, 0},
      // A line that starts with ',' has an empty description.
      {2, 2, u"blank", u"", 9, 1, 0, 0},
      // Token 9 other than "attr" gives no attribute.
      {2, 3, u"gubun", u"구분", 2, 10, 0, 0},
      {3, 0, u"next", u"연속", 4, 8, 0, 0},
  };
  for (const FieldCase& f : fields) {
    const auto& field = *format->m_arrBlocks[f.block]->m_arrFields[f.field];
    SCOPED_TRACE(platform::Utf16ToUtf8(f.name));
    EXPECT_EQ(field.m_strName, f.name);
    EXPECT_EQ(field.m_strDesc, f.desc);
    EXPECT_EQ(field.m_nType, f.type);
    EXPECT_EQ(field.m_nSize, f.size);
    EXPECT_EQ(field.m_nAttr, f.attr);
    EXPECT_EQ(field.m_nCodeValue, f.codeValue);
  }
  // Later requests come from the cache.
  EXPECT_EQ(helper.GetTRFormat(u"100001"), format);
}

// The kind and "occurs" checks look for lower-case text anywhere inside a token, which is why
// "Output" and "xoutputx" come out differently.
TEST(TrFormatTest, KindAndRepetitionFollowTheHeaderTokens) {
  CQZAFormatHelper helper(FixtureFolder());
  // The two-token definition line before the full one is passed over.
  const CQZATRFormat* format = helper.GetTRFormat(u"100002");
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->m_strTitle, u"KINDS");
  ASSERT_EQ(format->m_nBlockCount, 3);
  // A first header whose token 2 is "-" takes no name, kind or repetition.
  EXPECT_EQ(format->m_arrBlocks[0]->m_strName, u"");
  // Type 6 is "float". The block without a header still collects its fields, because the "-" line
  // leads on to the "begin" state.
  EXPECT_EQ(format->m_arrBlocks[0]->m_arrFields[0]->m_nType, 6);
  // "Output" is an input block (case counts); "occurs =" is a variable array.
  EXPECT_EQ(format->m_arrBlocks[1]->m_nKind, 0);
  EXPECT_EQ(format->m_arrBlocks[1]->m_nRepeat, 1);
  // A type token that is not in the table gives -1, and the field is kept all the same.
  EXPECT_EQ(format->m_arrBlocks[1]->m_arrFields[0]->m_nType, -1);
  // "xoutputx" holds "output"; "occurs = abc" is a fixed array of 0 rows.
  EXPECT_EQ(format->m_arrBlocks[2]->m_nKind, 1);
  EXPECT_EQ(format->m_arrBlocks[2]->m_nRepeat, 2);
  EXPECT_EQ(format->m_arrBlocks[2]->m_nCount, 0);
  EXPECT_EQ(format->m_arrBlocks[2]->m_nFieldCount, 0);
}

// Looks codes up in the order the helper does: "dso" first, then "auto" when the first file cannot
// be opened. Once a file has been opened there is no second attempt, so a "dso" file of the wrong
// kind gives null.
TEST(TrFormatTest, FindsTheFileAndItsKind) {
  CQZAFormatHelper helper(FixtureFolder());
  struct Case {
    const char16_t* code;
    const char16_t* title;  // null: no definition
  };
  const Case cases[] = {
      {u"41", u"선물 체결 TICK"},   // real-time, ".FEED" in any case
      {u"100001", u"현금매수 똠 ORDER"},  // both folders hold it: "dso" wins
      {u"100003", nullptr},        // ".Feed" under "dso"
      {u"100004", nullptr},        // no END_DATA_MAP
      {u"55555", nullptr},         // no file
      {u"", nullptr},
      {u"../dso/DSO100001", nullptr},
      {u"..", nullptr},
      {u"a/b", nullptr},
      {u"a\\b", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.code));
    const CQZATRFormat* format = helper.GetTRFormat(c.code);
    if (!c.title) {
      EXPECT_EQ(format, nullptr);
      continue;
    }
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->m_strTitle, c.title);
  }
  // The length 8 keeps the NUL and the 'x' inside the code. As a C string the path would end at
  // the NUL, so such a code is refused before a path is built.
  EXPECT_EQ(helper.GetTRFormat(std::u16string(u"100001\0x", 8)), nullptr);
  // Without a folder the lookup gives up before it touches the cache or the disk.
  EXPECT_EQ(CQZAFormatHelper().GetTRFormat(u"100001"), nullptr);
  // A path beyond the buffer is not found.
  EXPECT_EQ(CQZAFormatHelper(u"/" + std::u16string(2100, u'a')).GetTRFormat(u"1"), nullptr);
}

// Only definitions that were read go into the cache. Had the failure been stored, the second
// lookup would still give null although the file is complete by then.
TEST(TrFormatTest, FailedLoadIsTriedAgainOnceTheFileIsMended) {
  tavu_testing::TempFolder folder;
  std::filesystem::create_directories(folder.Path() / "dso");
  const auto file = folder.Path() / "dso" / "DSO7.qry";
  // Stops inside the first block: the data map is still waiting for "end" when the input runs out,
  // so ReadDataMap returns null.
  const std::string head =
      "BEGIN_FUNCTION_MAP\n.DSO, t, T;\nBEGIN_DATA_MAP\nInBlock1,i,input;\nbegin\n";
  ASSERT_TRUE(platform::WriteTextFile(file, head));
  // One helper serves both lookups, since a new one would start with an empty cache and prove
  // nothing about retries.
  CQZAFormatHelper helper(folder.Path().u16string());
  EXPECT_EQ(helper.GetTRFormat(u"7"), nullptr);
  EXPECT_EQ(helper.CachedCount(), 0u);
  ASSERT_TRUE(platform::WriteTextFile(file, head + "end\nEND_DATA_MAP\nEND_FUNCTION_MAP\n"));
  ASSERT_NE(helper.GetTRFormat(u"7"), nullptr);
  // The block has a header, "begin" and "end" but no field lines, and it still counts.
  EXPECT_EQ(helper.GetTRFormat(u"7")->m_nBlockCount, 1);
}

TEST(TrFormatTest, OddFilesGiveNullOrADefinitionNeverACrash) {
  // Has no newline after END_FUNCTION_MAP, so it also serves as the case of a last line that ends
  // with the input.
  const std::string valid =
      "BEGIN_FUNCTION_MAP\n.DSO, t, T\nBEGIN_DATA_MAP\nInBlock1,i,input\nbegin\n"
      "d, x, F, string, 4, 0, 0, 0, 0\nend\nEND_DATA_MAP\nEND_FUNCTION_MAP";
  // The long line sits behind BEGIN_FUNCTION_MAP, where the reader is looking for a definition.
  // Its 10001 bytes arrive as four pieces of 2047 and one of 1813; each is a single token that
  // matches no keyword and is passed over.
  std::string longLine = "BEGIN_FUNCTION_MAP\n" + std::string(10000, 'x') + "\n" +
                         valid.substr(valid.find('\n') + 1);
  std::string binary(4096, '\0');
  // 37 is odd, so each run of 256 bytes holds every byte value once, NUL, newline and comma
  // included, and the content is the same on each run.
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 37 + 11);
  std::string manyTokens = valid;
  std::string wide = "d, x, W, string, 4, 0, 0, 0, 0, attr";
  // Ten tokens and 290 more make 300. The line stays well under 2047 bytes, so it is read in one
  // piece and only the token limit cuts it.
  for (int i = 0; i < 290; ++i) wide += ", z";
  manyTokens.replace(manyTokens.find("d, x, F"), std::string("d, x, F, string, 4, 0, 0, 0, 0").size(),
                     wide);
  struct Case {
    const char* what;
    std::string bytes;
    int isAuto;
    int blocks;  // -1: null
  };
  // Map keywords must match exactly, so a lower-case "begin_data_map" leaves the state at 0 until
  // the input ends. A data map without blocks never reaches the state in which END_DATA_MAP is
  // accepted. END_FUNCTION_MAP is not required: the CP949 case lacks it and still gives one block.
  const Case cases[] = {
      {"empty", "", 0, -1},
      {"binary", binary, 0, -1},
      {"no newline at the end", valid, 0, 1},
      {"line of 10000 bytes before the definition", longLine, 0, 1},
      {"invalid CP949 in the title", "BEGIN_FUNCTION_MAP\n.DSO, \xff\x81, T\nBEGIN_DATA_MAP\n"
                                      "b,x,input\nbegin\nend\nEND_DATA_MAP\n", 0, 1},
      {"data map without blocks never ends", "BEGIN_FUNCTION_MAP\n.DSO, t, T\nBEGIN_DATA_MAP\n"
                                             "END_DATA_MAP\nEND_FUNCTION_MAP\n", 0, -1},
      {"keywords in other case", "begin_function_map\n.DSO, t, T\nBEGIN_DATA_MAP\n"
                                 "END_DATA_MAP\n", 0, -1},
      {"data map keywords in other case", "BEGIN_FUNCTION_MAP\n.DSO, t, T\nbegin_data_map\n"
                                          "END_DATA_MAP\n", 0, -1},
      {"real-time definition read as query", "BEGIN_FUNCTION_MAP\n.Feed, t, T\n", 0, -1},
      {"query definition read as real-time", valid, 1, -1},
      {"field line of 300 tokens", manyTokens, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto format = ReadBytes(c.bytes, c.isAuto);
    if (c.blocks < 0) {
      EXPECT_EQ(format, nullptr);
      continue;
    }
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->m_nBlockCount, c.blocks);
  }
  // Tokens past 128 are ignored but the field still counts with its attribute.
  auto format = ReadBytes(manyTokens);
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->m_arrBlocks[0]->m_arrFields[0]->m_nAttr, 1);
  // The Korean letters must survive while "title" becomes "TITLE", since only a to z are changed.
  auto korean = ReadBytes(Cp949("BEGIN_FUNCTION_MAP\n.DSO, 한글 title, T\nBEGIN_DATA_MAP\n"
                                "b,x,input\nbegin\nend\nEND_DATA_MAP\n"));
  ASSERT_NE(korean, nullptr);
  EXPECT_EQ(korean->m_strTitle, u"한글 TITLE");
}

// ReadDataMap first moves its state on by keyword and then looks at the same line again in the new
// state, so one line can do two jobs.
TEST(TrFormatTest, LinesAndBlocksThatDoubleAsOthers) {
  // "BEGIN_DATA_MAP" with three tokens opens a block, "begin" with nine is a field, "end" with
  // three opens the next block.
  const std::string text =
      "BEGIN_FUNCTION_MAP\n.DSO, t, T\n"
      "BEGIN_DATA_MAP, first, output\n"
      "begin, x, B1, long, 3, 0, 0, 0, 0\n"
      "end, second, nextflag\n"
      "begin\nend\nEND_DATA_MAP\n"
      ".DSO, replaced, T\nBEGIN_DATA_MAP\nb,x,input\nbegin\nend\nEND_DATA_MAP\nEND_FUNCTION_MAP\n";
  std::string copy = text;
  std::FILE* file = fmemopen(copy.data(), copy.size(), "rb");
  ASSERT_NE(file, nullptr);
  // The data map alone, from the line after the definition.
  std::string line;
  // These two reads consume BEGIN_FUNCTION_MAP and the ".DSO" line, which leaves the stream where
  // ReadFunctionMap would call ReadDataMap. Reading the whole text would return only the last
  // definition and hide this first one.
  datlux::ReadQryLine(file, line);
  datlux::ReadQryLine(file, line);
  auto dataMap = datlux::ReadDataMap(file);
  std::fclose(file);
  ASSERT_NE(dataMap, nullptr);
  ASSERT_EQ(dataMap->m_nBlockCount, 2);
  EXPECT_EQ(dataMap->m_arrBlocks[0]->m_strName, u"BEGIN_DATA_MAP");
  EXPECT_EQ(dataMap->m_arrBlocks[0]->m_nKind, 1);
  // Token 2 of the "begin" line is "B1", stored in lower case; token 0, "begin", serves as the
  // field's description.
  EXPECT_EQ(dataMap->m_arrBlocks[0]->m_arrFields[0]->m_strName, u"b1");
  EXPECT_EQ(dataMap->m_arrBlocks[1]->m_strName, u"end");
  EXPECT_EQ(dataMap->m_arrBlocks[1]->m_nKind, 2);
  // A second definition in the same function map replaces the first.
  auto format = ReadBytes(text);
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->m_strTitle, u"REPLACED");
  EXPECT_EQ(format->m_nBlockCount, 1);
}

TEST(TrFormatTest, LongLinesAreReadInPiecesOf2047Bytes) {
  // With its newline the first line has 3001 bytes: one piece of 2047, then 954 that include the
  // newline. "b" and its newline make the last 2.
  const std::string text = std::string(3000, 'a') + "\nb\n";
  std::string copy = text;
  std::FILE* file = fmemopen(copy.data(), copy.size(), "rb");
  ASSERT_NE(file, nullptr);
  std::vector<size_t> sizes;
  std::string line;
  while (datlux::ReadQryLine(file, line)) sizes.push_back(line.size());
  std::fclose(file);
  EXPECT_EQ(sizes, (std::vector<size_t>{2047, 954, 2}));
}

}  // namespace
