// The TR-definition files the installed runtime ships: every TR the simulated broker answers has
// one, both readers take every file, and Datlux's trees file them under their market groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "testing/temp_folder.h"
#include "tools/datlux/core/code_manager.h"
#include "tools/datlux/core/tr_format.h"
#include "tools/datlux/core/tr_tree.h"
#include "tools/tablepeek/core/qry_parser.h"
#include "tools/tablepeek/tests/work_folder.h"

namespace {

namespace fs = std::filesystem;
using Tablepeek::Parser::TQryParser;
using Tablepeek::Types::TQryType;

// The unsigned char parameter matters: tolower is undefined for negative values, which bytes of
// UTF-8 Korean text can be where char is signed.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Takes every entry whatever its extension, so a stray file is noticed by the tests. A missing
// folder throws, which fails the test.
std::vector<fs::path> FilesOf(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// block name (lower case) -> field names (lower case) of one definition.
using Shape = std::map<std::string, std::set<std::string>>;

// Block names are lowered here, while field names already come lower-cased from the definition.
// Blocks whose names differ only in case merge into one set of fields.
Shape ShapeOf(const datlux::CQZATRFormat& format) {
  Shape shape;
  for (const auto& block : format.m_arrBlocks) {
    auto& fields = shape[Lower(platform::Utf16ToUtf8(block->m_strName))];
    for (const auto& field : block->m_arrFields) fields.insert(platform::Utf16ToUtf8(field->m_strName));
  }
  return shape;
}

// The fields a reply or feed block of the scenario carries (rows or one row object).
std::set<std::string> ScenarioFields(const nlohmann::json& block) {
  std::set<std::string> fields;
  auto add = [&fields](const nlohmann::json& row) {
    for (const auto& [name, value] : row.items()) {
      // "_attr" is left out of the comparison, so a definition need not have a field of that name.
      // A block that is neither array nor object gives an empty set, and then only its name is
      // checked.
      if (name != "_attr") fields.insert(Lower(name));
    }
  };
  if (block.is_array()) {
    for (const auto& row : block) add(row);
  } else if (block.is_object()) {
    add(block);
  }
  return fields;
}

// googletest builds a new fixture for each test, so the definition cache starts empty and the
// scenario is parsed afresh each time.
class QryFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    helper_.SetFolder(platform::Utf8ToUtf16(TAVU_QRY_FOLDER));
    std::string text;
    // A fatal failure in SetUp keeps the test body from running on an empty scenario.
    ASSERT_TRUE(platform::ReadTextFile(TAVU_QUORELAPI_SCENARIO, text));
    scenario_ = nlohmann::json::parse(text);
  }

  // Checks that the TR's definition holds every block and field the scenario answers with.
  void ExpectCovers(const std::string& code, const nlohmann::json& blocks) {
    // The assertions below leave only this function, so the caller's loop goes on to the next
    // code; the trace names the code that failed. The check runs one way: blocks or fields defined
    // beyond the scenario are not reported.
    SCOPED_TRACE(code);
    const datlux::CQZATRFormat* format = helper_.GetTRFormat(platform::Utf8ToUtf16(code));
    ASSERT_NE(format, nullptr) << "no definition file";
    const Shape shape = ShapeOf(*format);
    for (const auto& [blockName, block] : blocks.items()) {
      const auto found = shape.find(Lower(blockName));
      ASSERT_NE(found, shape.end()) << "block " << blockName << " is not defined";
      for (const std::string& field : ScenarioFields(block)) {
        EXPECT_TRUE(found->second.count(field)) << blockName << "." << field << " is not defined";
      }
    }
  }

  datlux::CQZAFormatHelper helper_;
  nlohmann::json scenario_;
};

TEST_F(QryFilesTest, EveryReplyAndFeedOfTheSimulatedBrokerIsDefined) {
  // Needed before the loop, because the non-const operator[] would insert a null for a missing key
  // and the loop would then pass without checking anything.
  ASSERT_TRUE(scenario_.contains("replies"));
  for (const auto& [code, blocks] : scenario_["replies"].items()) ExpectCovers(code, blocks);
  // A feed is keyed by its registration key; every key's blocks count.
  for (const auto& [code, keys] : scenario_["feeds"].items()) {
    for (const auto& [key, blocks] : keys.items()) ExpectCovers(code, blocks);
  }
  // The orders and the order notices are answered by the broker itself, not by its tables.
  for (const char* code : {"100001", "100002", "100003", "100004", "101001", "101002"}) {
    // The scenario is not consulted for these codes, so only the presence of a readable definition
    // is checked.
    EXPECT_NE(helper_.GetTRFormat(platform::Utf8ToUtf16(code)), nullptr) << code;
  }
  for (const char* code : {"70", "74"}) {
    const datlux::CQZATRFormat* format = helper_.GetTRFormat(platform::Utf8ToUtf16(code));
    ASSERT_NE(format, nullptr) << code;
    // The name is in lower case because ShapeOf lowers its keys.
    EXPECT_TRUE(ShapeOf(*format).count("outblock1")) << code;
  }
}

TEST_F(QryFilesTest, DatluxReadsEveryFileAsItsKind) {
  for (const char* kind : {"dso", "auto"}) {
    const std::string prefix = std::string(kind) == "dso" ? "DSO" : "AUTO";
    const std::vector<fs::path> files = FilesOf(fs::path(TAVU_QRY_FOLDER) / kind);
    // An empty folder would otherwise pass, as the loop below would have nothing to check.
    ASSERT_FALSE(files.empty()) << kind;
    for (const fs::path& file : files) {
      SCOPED_TRACE(file.string());
      ASSERT_EQ(file.extension(), ".qry");
      const std::string stem = file.stem().string();
      // Searching backwards from position 0 can match only at the start, so this tests that the
      // name begins with the prefix.
      ASSERT_EQ(stem.rfind(prefix, 0), 0u);
      // Binary mode hands the reader the bytes as stored, line ends included.
      std::FILE* open = std::fopen(file.c_str(), "rb");
      ASSERT_NE(open, nullptr);
      // The kind comes from the folder, and ReadFunctionMap gives null for a definition of the
      // other kind, so a file placed in the wrong folder fails here.
      const auto format = datlux::ReadFunctionMap(open, prefix == "AUTO" ? 1 : 0);
      // Closed before the assertion, which returns from the test on failure and would leave the
      // file open.
      std::fclose(open);
      ASSERT_NE(format, nullptr) << "refused";
      EXPECT_FALSE(format->m_strTitle.empty());
      EXPECT_GT(format->m_nBlockCount, 0);
      for (const auto& block : format->m_arrBlocks) {
        EXPECT_GT(block->m_nFieldCount, 0);
        for (const auto& field : block->m_arrFields) {
          // A type of -1 means the reader did not know the type token in the file.
          EXPECT_NE(field->m_nType, -1) << platform::Utf16ToUtf8(field->m_strName);
          EXPECT_GT(field->m_nSize, 0);
        }
      }
    }
  }
}

TEST_F(QryFilesTest, TablepeekReadsEveryFileWithoutARefusal) {
  for (const auto& [kind, expected] :
       {std::pair{"dso", TQryType::qryDSO}, std::pair{"auto", TQryType::qryAuto}}) {
    for (const fs::path& file : FilesOf(fs::path(TAVU_QRY_FOLDER) / kind)) {
      SCOPED_TRACE(file.string());
      std::string bytes;
      ASSERT_TRUE(platform::ReadTextFile(file, bytes));
      // Starts as qryNone, so a parse that sets no kind fails the comparison at the end of the
      // loop.
      TQryType read = TQryType::qryNone;
      try {
        // A refusal arrives as an exception; catching it for each file lets the loop report every
        // refused file instead of stopping at the first.
        const auto document = TQryParser::ParseText(bytes, file.filename().string(), read);
        // Searching the dumped text finds an output block wherever it stands in the document,
        // without tying the test to the document's layout.
        EXPECT_NE(document.dump().find("OutBlock"), std::string::npos);
      } catch (const std::exception& e) {
        ADD_FAILURE() << "refused: " << e.what();
      }
      EXPECT_EQ(read, expected);
    }
  }
}

TEST_F(QryFilesTest, TablepeekRunOverTheFolderConvertsEveryFile) {
  // The window's button: one run over the whole folder, its documents written under "_dev".
  tablepeek_test::WorkFolder work;
  size_t files = 0;
  for (const char* kind : {"dso", "auto"}) files += FilesOf(fs::path(TAVU_QRY_FOLDER) / kind).size();
  size_t documents = 0;
  TQryParser parser;
  try {
    // The callback ignores its arguments and only counts; the count must equal the number of files
    // in both folders, so a skipped file or a second document for one file shows up.
    parser.Execute(TAVU_QRY_FOLDER, [&documents](TQryType, const std::string&, const auto&) { ++documents; });
  } catch (const std::exception& e) {
    FAIL() << "refused: " << e.what();
  }
  EXPECT_EQ(documents, files);
  // One known file stands for the written output, looked for in the work folder and not beside the
  // definitions.
  EXPECT_TRUE(fs::exists(work.Path() / "_dev" / "DSO300001.json"));
  const auto boxes = work.Dialogs().Messages();
  // Exactly one message box is expected for the whole run, so an extra box for a single file would
  // fail here.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "분석 완료");
}

// Each under its name, as the code manager's TR table gives it.
TEST_F(QryFilesTest, DatluxTreesListEveryFileUnderAMarketGroup) {
  // The program folder as installed: the definitions and the code manager side by side.
  tavu_testing::TempFolder program;
  // Links give the installed layout without copying, so the test reads the very files that were
  // built.
  fs::create_directory_symlink(TAVU_QRY_FOLDER, program.Path() / "qry");
  fs::create_symlink(TAVU_CODEMNG, program.Path() / datlux::kCodeManagerFile);
  datlux::CodeManager codeManager;
  ASSERT_TRUE(codeManager.Load(program.Path()));
  auto getTRInfo = [&codeManager](const std::u16string& code) { return codeManager.GetTRInfo(code); };

  for (const auto& [kind, folder] : {std::pair{datlux::TrTreeKind::Query, "dso"},
                                     std::pair{datlux::TrTreeKind::RealTime, "auto"}}) {
    SCOPED_TRACE(folder);
    // This flag hides "해외선물옵션" and lets "몰다인" TRs through. A file whose record names the hidden
    // category would be missing from the tree and fail the membership check below.
    const auto groups = datlux::FileTrTree(program.Path() / "qry" / folder, kind,
                                           datlux::kServerDomesticProduction, getTRInfo);
    std::set<std::u16string> listed;
    for (const auto& group : groups) {
      for (const auto& item : group.items) {
        EXPECT_FALSE(group.caption.empty());
        EXPECT_FALSE(item.name.empty()) << platform::Utf16ToUtf8(item.code) << " has no name";
        listed.insert(item.code);
      }
    }
    const std::string prefix = std::string(folder) == "dso" ? "DSO" : "AUTO";
    std::set<std::string> unknown;
    for (const fs::path& file : FilesOf(program.Path() / "qry" / folder)) {
      // "DSO701001" gives "701001". Cutting the known prefix agrees with the tree's cut after the
      // last 'O' as long as the code itself holds none.
      const std::string code = file.stem().string().substr(prefix.size());
      // FileTrTree leaves out codes without a record, so these are collected and compared as a set
      // instead of being looked for in the tree.
      if (!codeManager.GetTRInfo(platform::Utf8ToUtf16(code))) {
        unknown.insert(code);
        continue;
      }
      EXPECT_TRUE(listed.count(platform::Utf8ToUtf16(code))) << code << " is not in the tree";
    }
    // Only the overseas index TR of the global servers is outside the domestic TR table.
    EXPECT_EQ(unknown, (std::string(folder) == "dso" ? std::set<std::string>{"701001"}
                                                     : std::set<std::string>{}));
  }
}

}  // namespace
