/*
 * Checks the reader of ".qry" definitions at two levels: ParseText on bytes in memory, which gives
 * a JSON document and a kind, and Execute on a real folder tree, which also calls back per
 * document, writes below "_dev" and shows a completion box. Qry and Block put the definition text
 * together; Parse converts it to code page 949 first, while ParseBytes hands bytes over as they
 * are. The folder tests share a fixture whose WorkFolder is the current directory, so the relative
 * "qry" and "_dev" lie inside it.
 */
#include "tools/tablepeek/core/qry_parser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/text.h"
#include "tools/tablepeek/tests/work_folder.h"

namespace {

using Tablepeek::Parser::TQryParser;
using Tablepeek::Types::ETablepeekError;
using Tablepeek::Types::TQryType;

// END_DATA_MAP follows `blocks` directly, so `blocks` must end with a line end, as the result of
// Block does.
std::string Qry(const std::string& definition, const std::string& blocks) {
  return "BEGIN_FUNCTION_MAP\n" + definition + "\nBEGIN_DATA_MAP\n" + blocks +
         "END_DATA_MAP\nEND_FUNCTION_MAP\n";
}

// Nine tokens parted by commas. The ';' stays part of the last one, so its element is the text
// "0;" and not a number.
const std::string kField = "f, a, a, string, 4, 0, 0, 0, 0;\n";

std::string Block(const std::string& header, const std::string& fields = kField) {
  return header + "\nbegin\n" + fields + "end\n";
}

// For tests that choose the encoding themselves or pass broken bytes.
TJsonObject ParseBytes(const std::string& bytes) {
  TQryType kind = TQryType::qryNone;
  return TQryParser::ParseText(bytes, "test.qry", kind);
}

// The files are CP949, as written by the runtime.
TJsonObject Parse(const std::string& utf8, TQryType* kind = nullptr) {
  TQryType ignored = TQryType::qryNone;
  return TQryParser::ParseText(platform::Utf8ToCp949(utf8), "test.qry", kind ? *kind : ignored);
}

// The number ignores the keyword's case while type_s keeps its spelling: ".dso" gives "dso" and 2.
// An unknown keyword is no error but type 0.
TEST(QryParserText, KindFollowsTheDefinitionKeywordInAnyCase) {
  struct Case {
    std::string keyword;
    std::string typeText;
    int type;
  };
  for (const Case& c : std::vector<Case>{{".DSO", "DSO", 2}, {".dso", "dso", 2}, {".Feed", "Feed", 1},
                                         {".FEED", "FEED", 1}, {".Other", "Other", 0}}) {
    SCOPED_TRACE(c.keyword);
    TQryType kind = TQryType::qryNone;
    const TJsonObject doc = Parse(Qry(c.keyword + ", \"제목, 둘\", DSO1;", Block("InBlock1, i, input;")), &kind);
    EXPECT_EQ(doc["type_s"], c.typeText);
    EXPECT_EQ(doc["type"], c.type);
    EXPECT_EQ(static_cast<int>(kind), c.type);
    EXPECT_EQ(doc["desc"], "제목, 둘");  // quotes dropped, the comma inside kept
    EXPECT_EQ(doc["name"], "DSO1;");     // only commas split
  }
}

// The blocks stand in the file as Next, Out, In, so the expected In, Out, Next order cannot come
// from the file.
TEST(QryParserText, KeysComeInFamilyOrderWithCountsAfterTheirBlocks) {
  const TJsonObject doc = Parse(Qry(".DSO, t, DSO1",
                                    Block("NextBlock1, n, nextflag;") + Block("OutBlock1, o, output, occurs;") +
                                        Block("InBlock1, i, input;")));
  std::vector<std::string> keys;
  // Comparing keys in sequence needs an object that keeps insertion order; a sorted one would
  // start with "InBlock".
  for (const auto& item : doc.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"type_s", "type", "desc", "name", "InBlock1",
                                            "InBlock1_ismulti", "InBlock", "OutBlock1",
                                            "OutBlock1_ismulti", "OutBlock", "NextBlock1",
                                            "NextBlock1_ismulti", "NextBlock"}));
  EXPECT_EQ(doc["OutBlock1_ismulti"], true);
  EXPECT_EQ(doc["InBlock1"][0], TJsonArray::parse(R"(["f","a","a","string",4,0,0,0,"0;"])"));
}

TEST(QryParserText, BlockScanRules) {
  // A gap ends the family; "begin" right before "end" is no block; "Occurs" is not "occurs".
  const TJsonObject doc = Parse(Qry(".DSO, t, DSO1",
                                    Block("InBlock1, i, input;") + Block("InBlock3, i, input;") +
                                        Block("OutBlock1, o, output, Occurs;") +
                                        "NextBlock1, n, nextflag;\nbegin\nend\n"));
  // InBlock2 is missing, so the count stays 1 although InBlock3 is a complete block.
  EXPECT_EQ(doc["InBlock"], 1);
  EXPECT_FALSE(doc.contains("InBlock3"));
  EXPECT_EQ(doc["OutBlock1_ismulti"], false);
  // The count is written even when the family kept no block.
  EXPECT_EQ(doc["NextBlock"], 0);
  EXPECT_FALSE(doc.contains("NextBlock1"));
}

TEST(QryParserText, NumericTokens) {
  struct Case {
    std::string line;
    std::string element;
  };
  const std::vector<Case> cases{
      // "10 2" gives two numbers: the element is one longer than the line.
      {"f, a, a, string, 10 2, 0, 0, 0, x", R"(["f","a","a","string",10,2,0,0,0,"x"])"},
      // An empty token 5 leaves no element: token 6 moves to position 5.
      {"f, a, a, string, 4, , 7, 0, x", R"(["f","a","a","string",4,7,0,"x"])"},
      // No whole number, out of the 32-bit range: left out; a split token keeps what came before.
      {"f, a, a, string, 1.5, 4294967296, 10 x 3, -7, x", R"(["f","a","a","string",10,-7,"x"])"},
      {"f, a, a, string", R"(["f","a","a","string"])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const TJsonObject doc = Parse(Qry(".DSO, t, DSO1", Block("InBlock1, i, input;", c.line + "\n")));
    EXPECT_EQ(doc["InBlock1"][0], TJsonArray::parse(c.element));
  }
}

TEST(QryParserText, EncodingsAndLineEnds) {
  const std::string body = Qry(".DSO, 잔고 조회, DSO1", Block("InBlock1, 입력, input;", "계좌, a, a, string, 4\n"));
  std::string crlf;
  for (char c : body) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::u16string wide = platform::Utf8ToUtf16(body);
  std::string utf16 = "\xFF\xFE";
  // Low byte first, to match the FF FE mark in front.
  for (char16_t c : wide) {
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>(c >> 8);
  }
  // One text in four forms: code page 949 with CRLF, UTF-8 behind its byte order mark,
  // little-endian UTF-16 behind its mark, and code page 949 with plain LF.
  for (const std::string& bytes :
       {platform::Utf8ToCp949(crlf), "\xEF\xBB\xBF" + body, utf16, platform::Utf8ToCp949(body)}) {
    const TJsonObject doc = ParseBytes(bytes);
    EXPECT_EQ(doc["desc"], "잔고 조회");
    EXPECT_EQ(doc["InBlock1"][0][0], "계좌");
  }
}

// Three ways to fall short: an empty file, only blank lines after the first, and a definition with
// two of its three parts. The name given to ParseText must be in the error, as a run over many
// files has no other hint.
TEST(QryParserText, ShortFilesEndTheRunNamingTheFile) {
  for (const std::string& text : {std::string(), std::string("BEGIN_FUNCTION_MAP\n\n   \n"),
                                  std::string("BEGIN_FUNCTION_MAP\n.DSO, only two\n")}) {
    try {
      ParseBytes(text);
      ADD_FAILURE() << "no error for: " << text;
    } catch (const ETablepeekError& error) {
      EXPECT_NE(std::string(error.what()).find("test.qry"), std::string::npos) << error.what();
    }
  }
}

// Either outcome passes, but an exception of another type would escape the catch and fail the
// test.
TEST(QryParserText, HostileInputGivesADocumentOrAnError) {
  std::string binary;
  // 37 is odd, so i * 37 runs through all 256 byte values, twice in 512 steps, and gives the same
  // data on each run.
  for (int i = 0; i < 512; ++i) binary += static_cast<char>((i * 37) & 0xFF);
  const std::string longLine(100000, 'x');
  std::string manyFields;
  for (int i = 0; i < 10000; ++i) manyFields += kField;
  for (const std::string& text :
       {binary, Qry(".DSO, " + longLine + ", DSO1", Block("InBlock1, i, input;", longLine + "\n")),
        Qry(".DSO, t, DSO1", Block("InBlock1, i, input;", manyFields)),
        std::string("\x81\xFF\xFE\n.DSO, \xC7, DSO1\nInBlock1\n")}) {
    try {
      const TJsonObject doc = ParseBytes(text);
      EXPECT_TRUE(doc.is_object());
    } catch (const ETablepeekError&) {
    }
  }
  // The loop above would accept an error for this text too; here it must parse in full, one row
  // per field line.
  const TJsonObject many = Parse(Qry(".DSO, t, DSO1", Block("InBlock1, i, input;", manyFields)));
  EXPECT_EQ(many["InBlock1"].size(), 10000u);
}

// work_ is declared before parser_, so the folder and the test dialogs are in place before the
// parser is made and outlive it.
class QryParserRun : public ::testing::Test {
 protected:
  // Returns "name/desc" per document in callback order. When Execute throws, the names gathered so
  // far are lost and the test sees the exception alone.
  std::vector<std::string> Run() {
    std::vector<std::string> names;
    parser_.Execute("qry", [&](TQryType, const std::string&, const TJsonObject& doc) {
      names.push_back(doc["name"].get<std::string>() + "/" + doc["desc"].get<std::string>());
    });
    return names;
  }

  tablepeek_test::WorkFolder work_;
  TQryParser parser_;
};

TEST_F(QryParserRun, WalksEveryFolderInNameOrderAndShowsTheCompletionBox) {
  work_.Write("qry/dso/DSO2.qry", Qry(".DSO, b, DSO2", Block("InBlock1, i, input;")));
  work_.Write("qry/auto/AUTO1.qry", Qry(".Feed, a, AUTO1", Block("InBlock1, i, input;")));
  work_.Write("qry/dso/DSO3.QRY", Qry(".DSO, c, DSO3", Block("InBlock1, i, input;")));
  work_.Write("qry/dso/notes.txt", "no definition");
  // Two files of one name: the later one in name order wins.
  work_.Write("qry/dso/old/DSO2.qry", Qry(".DSO, b2, DSO2", Block("InBlock1, i, input;")));
  // "auto" sorts before "dso", and "dso/old" comes after the files DSO2 and DSO3. Both DSO2
  // documents reach the callback, though they share one output file. The ending ".QRY" counts as
  // well, and notes.txt is passed over.
  EXPECT_EQ(Run(), (std::vector<std::string>{"AUTO1/a", "DSO2/b", "DSO3/c", "DSO2/b2"}));
  EXPECT_EQ(TJsonObject::parse(work_.Read("_dev/DSO2.json"))["desc"], "b2");
  EXPECT_TRUE(work_.Exists("_dev/AUTO1.json"));
  const auto boxes = work_.Dialogs().Messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "분석 완료");
  EXPECT_EQ(boxes[0].caption, "알림");
  EXPECT_EQ(boxes[0].timeoutMs, 3000);
}

TEST_F(QryParserRun, EmptyFolderStillCompletes) {
  std::filesystem::create_directories(work_.Path() / "qry");
  EXPECT_TRUE(Run().empty());
  // The output folder is not made ahead of the first document.
  EXPECT_FALSE(work_.Exists("_dev"));
  EXPECT_EQ(work_.Dialogs().Messages().size(), 1u);
}

TEST_F(QryParserRun, MissingFolderFailsBeforeReading) {
  try {
    Run();
    FAIL() << "no error";
  } catch (const ETablepeekError& error) {
    // Compared in full because the window shows this text unchanged in its error box.
    EXPECT_STREQ(error.what(), "The specified path was not found");
  }
  EXPECT_TRUE(work_.Dialogs().Messages().empty());
}

// The folders a, b and c fix the order: DSO1 is written, DSO2 has no definition line and throws,
// and DSO3 is not reached. Output is written file by file and not undone.
TEST_F(QryParserRun, AFaultEndsTheRunAndKeepsWhatWasWritten) {
  work_.Write("qry/a/DSO1.qry", Qry(".DSO, a, DSO1", Block("InBlock1, i, input;")));
  work_.Write("qry/b/DSO2.qry", "BEGIN_FUNCTION_MAP\n");
  work_.Write("qry/c/DSO3.qry", Qry(".DSO, c, DSO3", Block("InBlock1, i, input;")));
  try {
    Run();
    FAIL() << "no error";
  } catch (const ETablepeekError& error) {
    EXPECT_NE(std::string(error.what()).find("DSO2.qry"), std::string::npos) << error.what();
  }
  EXPECT_TRUE(work_.Exists("_dev/DSO1.json"));
  EXPECT_FALSE(work_.Exists("_dev/DSO3.json"));
  EXPECT_TRUE(work_.Dialogs().Messages().empty());
}

// The name in the definition becomes the output file's name, so path parts, an empty name, letters
// outside ASCII and dots must be refused before a file is written.
TEST_F(QryParserRun, NamesThatAreNoPlainFileNamesAreRefused) {
  for (const std::string name : {"../escape", "a/b", "", "이름", "x.y"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(work_.Path() / "qry");
    work_.Write("qry/DSO1.qry", Qry(".DSO, t, " + name, Block("InBlock1, i, input;")));
    EXPECT_THROW(Run(), ETablepeekError);
    EXPECT_FALSE(work_.Exists("_dev") && !std::filesystem::is_empty(work_.Path() / "_dev"));
    // Taken literally, "../escape" would turn "_dev/../escape.json" into this file outside the
    // output folder.
    EXPECT_FALSE(work_.Exists("escape.json"));
  }
}

TEST_F(QryParserRun, ReadOnlyOutputEndsTheRun) {
  work_.Write("qry/DSO1.qry", Qry(".DSO, t, DSO1", Block("InBlock1, i, input;")));
  work_.Write("_dev/DSO1.json", "old");
  // The rights are taken from the file and not from "_dev", where a rename over it would still be
  // allowed; the run must fail all the same.
  std::filesystem::permissions(work_.Path() / "_dev/DSO1.json", std::filesystem::perms::owner_read |
                                                                   std::filesystem::perms::group_read);
  EXPECT_THROW(Run(), ETablepeekError);
  EXPECT_EQ(work_.Read("_dev/DSO1.json"), "old");
}

TEST_F(QryParserRun, DirectoryLinksAreNotFollowed) {
  work_.Write("qry/dso/DSO1.qry", Qry(".DSO, t, DSO1", Block("InBlock1, i, input;")));
  // The link leads back to "qry", so following it would find DSO1 again through "dso/loop", round
  // after round.
  std::filesystem::create_directory_symlink(work_.Path() / "qry", work_.Path() / "qry/dso/loop");
  EXPECT_EQ(Run(), (std::vector<std::string>{"DSO1/t"}));
}

}  // namespace
