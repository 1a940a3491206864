/*
 * Checks how definition files in a folder become the groups of the TR tree. A file name gives the
 * code, a lookup function gives the record for that code, and the record's category picks the
 * group. TrTreeTest runs this on a program folder built from the fixtures with a loaded
 * CodeManager, and the TrTreeFilingTest cases use a small table or bare file names. Groups are
 * compared in display order, empty ones included.
 */
#include "tools/datlux/core/tr_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "testing/temp_folder.h"
#include "tools/datlux/core/code_manager.h"

namespace {

using datlux::FileTrTree;
using datlux::TrTreeGroup;
using datlux::TrTreeKind;

// "caption: [code]name [code]name" per group, for readable comparisons.
std::vector<std::string> Describe(const std::vector<TrTreeGroup>& groups) {
  // One line per group, so a mismatch prints as readable text. A group without items ends right
  // after the colon.
  std::vector<std::string> lines;
  for (const TrTreeGroup& group : groups) {
    std::string line = platform::Utf16ToUtf8(group.caption) + ":";
    for (const auto& item : group.items) line += " " + platform::Utf16ToUtf8(item.Text());
    lines.push_back(line);
  }
  return lines;
}

// SetUp builds a new program folder for each test. program_ is declared before codeManager_, so it
// is destroyed after it and the folder outlasts the manager that was loaded from it.
class TrTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A program folder as the tool finds it: the definitions and the code manager beside it.
    std::filesystem::copy(DATLUX_FIXTURES "/qry", program_.Path() / "qry",
                          std::filesystem::copy_options::recursive);
    // A link's relative target is resolved from the folder that holds the link, so DATLUX_CODEMNG
    // has to be an absolute path.
    std::filesystem::create_symlink(DATLUX_CODEMNG, program_.Path() / datlux::kCodeManagerFile);
    // A fatal failure in SetUp keeps the test body from running, so no test looks codes up in a
    // manager that did not load.
    ASSERT_TRUE(codeManager_.Load(program_.Path()));
  }
  // The kind decides the folder as well as the set of groups: real-time TRs come from "auto",
  // queries from "dso".
  std::vector<std::string> Tree(TrTreeKind kind, uint32_t flags) {
    const char* folder = kind == TrTreeKind::RealTime ? "auto" : "dso";
    return Describe(FileTrTree(program_.Path() / "qry" / folder, kind, flags,
                               [this](const std::u16string& code) {
                                 return codeManager_.GetTRInfo(code);
                               }));
  }

  tavu_testing::TempFolder program_;
  datlux::CodeManager codeManager_;
};

TEST_F(TrTreeTest, FilesTheTrsByServerFlags) {
  struct Case {
    TrTreeKind kind;
    uint32_t flags;
    std::vector<std::string> tree;
  };
  // The flags choose which groups exist, not only what they hold. With 0 a query tree has all
  // seven groups; the domestic production server drops the overseas futures group, and the global
  // one drops the three domestic groups. TR 307015 is listed only with the domestic production
  // flag.
  const Case cases[] = {
      {TrTreeKind::RealTime, 0,
       {"국내주식: [100001]현금매수", "국내선물옵션: [41]", "야간선물옵션:", "해외주식:",
        "해외선물옵션:", "기타: [74]실시간계좌조회"}},
      // 999999 is unknown to the TR table and readme has no capital O: neither is listed. The
      // code of "DSOO12" is the text after the last O. 몰다인 needs the domestic production server.
      {TrTreeKind::Query, 0,
       {"국내주식: [100001]현금매수 [100002]현금매도 [100003]정정주문 "
        "[100004]주문취소 [12]실시간호가(KRX)",
        "국내선물옵션:", "야간선물옵션:", "해외주식:", "해외선물옵션: [850001]해외선물신규주문",
        "차트: [820107]", "기타:"}},
      {TrTreeKind::Query, datlux::kServerDomesticProduction,
       {"국내주식: [100001]현금매수 [100002]현금매도 [100003]정정주문 "
        "[100004]주문취소 [12]실시간호가(KRX)",
        "국내선물옵션:", "야간선물옵션:", "해외주식:", "차트: [820107]", "기타: [307015]매수신호"}},
      {TrTreeKind::Query, datlux::kServerGlobalProduction,
       {"해외주식:", "해외선물옵션: [850001]해외선물신규주문", "차트: [820107]", "기타:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(Tree(c.kind, c.flags), c.tree);
  }
}

TEST_F(TrTreeTest, MissingFolderOrCodeManagerGivesTheGroupsOnly) {
  // A folder that does not exist is treated like an empty one: all seven groups come back without
  // items.
  const auto groups = FileTrTree(program_.Path() / "none", TrTreeKind::Query, 0,
                                 [this](const std::u16string& code) {
                                   return codeManager_.GetTRInfo(code);
                                 });
  EXPECT_EQ(groups.size(), 7u);
  for (const auto& group : groups) EXPECT_TRUE(group.items.empty());
  for (const auto& group :
       FileTrTree(program_.Path() / "qry" / "dso", TrTreeKind::Query, 0, nullptr)) {
    // The folder holds files here, but without a lookup function no code is known, so nothing is
    // filed.
    EXPECT_TRUE(group.items.empty());
  }
}

TEST(TrTreeFilingTest, CategoriesWithoutAGroupGoUnderOther) {
  tavu_testing::TempFolder folder;
  for (const char* name : {"DSO1.qry", "DSO2.qry", "DSO3.qry", "DSO4.qry"}) {
    // The files can stay empty, because the tree is built from their names and the lookup alone.
    ASSERT_TRUE(platform::WriteTextFile(folder.Path() / name, ""));
  }
  // References into a std::map stay valid while entries are added, so the lookup can hand out
  // pointers to its records.
  std::map<std::u16string, QZACMTRRecord> table;
  auto add = [&](const char16_t* code, const char16_t* category) {
    table[code] = QZACMTRRecord{code, category, u"n", nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  };
  // Code 1 has a category with a group of its own in both trees, 2 a category that no group
  // carries, 3 the common category, and 4 the chart category, which only the query tree has as a
  // group.
  add(u"1", u"해외주식");
  add(u"2", u"새분류");
  add(u"3", u"공통");
  add(u"4", u"차트");
  auto lookup = [&](const std::u16string& code) -> const QZACMTRRecord* {
    auto it = table.find(code);
    return it == table.end() ? nullptr : &it->second;
  };
  // The real-time pane files "공통" under 기타 and has no chart group.
  EXPECT_EQ(Describe(FileTrTree(folder.Path(), TrTreeKind::RealTime, 0, lookup)),
            (std::vector<std::string>{"국내주식:", "국내선물옵션:", "야간선물옵션:",
                                      "해외주식: [1]n", "해외선물옵션:",
                                      "기타: [2]n [3]n [4]n"}));
  // The last group is the one for everything else. Code 4 is missing from it here because it went
  // to the chart group.
  EXPECT_EQ(Describe(FileTrTree(folder.Path(), TrTreeKind::Query, 0, lookup)).back(),
            "기타: [2]n [3]n");
}

TEST(TrTreeFilingTest, CodeIsTheTextAfterTheLastCapitalO) {
  struct Case {
    const char16_t* stem;
    const char16_t* code;  // null: no code
  };
  // "DSO" ends in its capital O and gives an empty code, which differs from no code at all.
  // "DSOO12" gives "12" rather than "O12", because the last O counts. "dso7" has only a small o
  // and gives none.
  const Case cases[] = {{u"DSO100001", u"100001"}, {u"AUTO41", u"41"}, {u"DSOO12", u"12"},
                        {u"readme", nullptr},      {u"DSO", u""},      {u"dso7", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.stem));
    const auto code = datlux::TrCodeOfFileName(c.stem);
    // Has to be fatal: the code is dereferenced below whenever one is expected.
    ASSERT_EQ(code.has_value(), c.code != nullptr);
    if (c.code) {
      EXPECT_EQ(*code, c.code);
    }
  }
}

}  // namespace
