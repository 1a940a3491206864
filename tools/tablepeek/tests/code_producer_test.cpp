/*
 * Tests the generator in two ways: whole runs over ".qry" files through the shared main object,
 * and direct calls with small documents built in memory. The whole runs compare results with
 * golden files or check what remains after a fault. Each test works in a folder of its own, since
 * output goes to "_dev" below the current directory.
 */
#include "tools/tablepeek/core/code_producer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "tools/tablepeek/core/tablepeek_main.h"
#include "tools/tablepeek/tests/work_folder.h"

namespace {

using Tablepeek::CodeProducer::TQryCodeProducer;
using Tablepeek::Types::ETablepeekError;

const std::filesystem::path kGolden = TABLEPEEK_GOLDEN_DIR;

// Lists top-level keys in the order the object yields them; the order inside nested values is not
// covered.
std::vector<std::string> KeysOf(const TJsonObject& doc) {
  std::vector<std::string> keys;
  for (const auto& item : doc.items()) keys.push_back(item.key());
  return keys;
}

// The hand-written definitions below golden/qry give, byte for byte, the hand-written classes
// and (as documents, in key order) the descriptions below golden/expected.
TEST(TablepeekGolden, EveryDefinitionGivesItsDocumentAndClass) {
  tablepeek_test::WorkFolder work;
  std::filesystem::copy(kGolden / "qry", work.Path() / "qry", std::filesystem::copy_options::recursive);
  // The path is relative, so it resolves only because the work folder is the current directory;
  // the next check confirms the absolute form.
  Tablepeek::Main::TablepeekMain().Execute("qry");
  EXPECT_EQ(Tablepeek::Main::TablepeekMain().WorkPath(), (work.Path() / "qry").string());
  for (const std::string name : {"DSO300001", "AUTO3A", "DSO100200", "DSO100300"}) {
    SCOPED_TRACE(name);
    std::string expected;
    ASSERT_TRUE(platform::ReadFileBytes(kGolden / "expected" / (name + ".json"), expected));
    const std::string written = work.Read("_dev/" + name + ".json");
    ASSERT_FALSE(written.empty());
    // Checked on the raw text because the JSON parser skips a leading UTF-8 mark and would hide
    // it.
    EXPECT_FALSE(written.starts_with("\xEF\xBB\xBF"));
    const TJsonObject want = TJsonObject::parse(expected);
    const TJsonObject got = TJsonObject::parse(written);
    EXPECT_EQ(got, want);
    EXPECT_EQ(KeysOf(got), KeysOf(want));

    ASSERT_TRUE(platform::ReadFileBytes(kGolden / "expected" / (name + ".pas"), expected));
    // Unlike the JSON, which is compared after parsing, the class text is compared as raw bytes,
    // so encoding and line ends count too.
    EXPECT_EQ(work.Read("_dev/" + name + ".pas"), expected);
  }
}

// The arguments are pasted in as JSON text and must be valid arrays. With "[]" the block count is
// still 1, a state the parser does not produce, since it leaves out blocks without fields.
TJsonObject Document(const std::string& inFields, const std::string& outFields = "[]") {
  return TJsonObject::parse(R"({"type_s":"DSO","type":2,"desc":"T","name":"DSO300001","InBlock1":)" +
                            inFields + R"(,"InBlock1_ismulti":false,"InBlock":1,"OutBlock1":)" +
                            outFields + R"(,"OutBlock1_ismulti":false,"OutBlock":1,"NextBlock":0})");
}

TEST(QryCodeProducer, TheSmallestRequest) {
  tablepeek_test::WorkFolder work;
  TQryCodeProducer producer;
  producer.Execute(Document(R"([["계좌", "acnt_aid", "acnt_aid", "string", 11]])"));
  EXPECT_EQ(producer.FileName(), std::filesystem::path("_dev/DSO300001.pas"));
  EXPECT_EQ(producer.Name(), "DSO300001");
  const auto& code = producer.CodeList();
  // An assertion that stops the test, so the fixed indexes below cannot run past the end. They
  // count from zero and hold for exactly one input field; another field would shift the lines
  // after its declaration.
  ASSERT_EQ(code.size(), 82u);
  EXPECT_EQ(code[1], "  TRequest300001 = class(TRequest)");
  EXPECT_EQ(code[3], "    FAcnt_aid: string;");
  EXPECT_EQ(code[8], "      const AAcnt_aid: string;");
  EXPECT_EQ(code[17], "    property Acnt_aid: string read FAcnt_aid write FAcnt_aid;");
  EXPECT_EQ(code[29], "  FDSOId := '300001'; ");
  EXPECT_EQ(code[52], "  QuorelApi.SetTRFieldString(FDSOId, 'InBlock1', 'acnt_aid', FAcnt_aid);");
  EXPECT_TRUE(work.Exists("_dev/DSO300001.pas"));
}

TEST(QryCodeProducer, FieldsThatCannotStandInTheTextEndTheRun) {
  struct Case {
    std::string in, out, what;
  };
  // The last member is text the error must contain: the block's key or the rejected name. The
  // first name holds a quote, which would close the Pascal string literal that field names are
  // written into.
  const std::vector<Case> cases{
      {R"([["d", "x'); Hack; //", "x", "string", 1]])", "[]", "InBlock1"},
      {R"([["d", "1abc", "x", "string", 1]])", "[]", "1abc"},
      {"[]", R"([["d", "a b", "x", "long", 1]])", "OutBlock1"},
      {R"([["d", "a", "a"]])", "[]", "InBlock1"},  // fewer than four elements
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in + c.out);
    tablepeek_test::WorkFolder work;
    TQryCodeProducer producer;
    try {
      producer.Execute(Document(c.in, c.out));
      // Does not leave the test, so the file check below and the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const ETablepeekError& error) {
      EXPECT_NE(std::string(error.what()).find(c.what), std::string::npos) << error.what();
    }
    // The fault has to come before saving; no partial class may be left behind.
    EXPECT_FALSE(work.Exists("_dev/DSO300001.pas"));
  }
  // A field of a type the class leaves out is not pasted, so its name is not checked.
  tablepeek_test::WorkFolder work;
  TQryCodeProducer producer;
  // Reaching the next line is part of the test: "not a name" would raise an error if the field
  // were used.
  producer.Execute(Document(R"([["d", "not a name", "x", "word", 1]])"));
  EXPECT_TRUE(producer.InVarList().empty());
}

TEST(QryCodeProducer, AnErrorOfTheGeneratorNamesTheFile) {
  tablepeek_test::WorkFolder work;
  // The parser does not check field names, so "bad name" gets through it and fails only in the
  // generator.
  work.Write("qry/DSO9.qry",
             "BEGIN_FUNCTION_MAP\n.DSO, t, DSO9\nBEGIN_DATA_MAP\nInBlock1, i, input;\nbegin\n"
             "d, bad name, x, string, 1\nend\nEND_DATA_MAP\nEND_FUNCTION_MAP\n");
  try {
    Tablepeek::Main::TablepeekMain().Execute("qry");
    FAIL() << "no error";
  } catch (const ETablepeekError& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find("DSO9.qry"), std::string::npos) << text;
    EXPECT_NE(text.find("bad name"), std::string::npos) << text;
  }
  // The document is saved before the generator runs and therefore survives its fault.
  EXPECT_TRUE(work.Exists("_dev/DSO9.json"));
  EXPECT_FALSE(work.Exists("_dev/DSO9.pas"));
  // The completion box comes after the last file, so a run that ended early must not have shown
  // it.
  EXPECT_TRUE(work.Dialogs().Messages().empty());
}

}  // namespace
