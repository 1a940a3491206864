/*
 * Checks how the black list and the white list take in JSON arrays, answer lookups, save and
 * reload, and what each still holds after bad input. In-memory checks compare the text of ToJA,
 * while tests that touch files run on ListFileTest, which supplies the folder, the clock and a
 * record of logged failures. IsLoaded runs through them all: it turns true once a whole array has
 * been read, so an empty list that was loaded differs from one whose load failed. The last tests
 * cover files that exist but cannot be read, and the process-wide accessors.
 */
#include "app/foundation/data/black_white_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/tests/records_test_support.h"
#include "app/foundation/my_log.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/dialogs.h"
#include "platform/singletons.h"
#include "testing/file_access.h"
#include "testing/temp_folder.h"

namespace {

using Data::Types::TBlackListData;
using records_test::JA;
using records_test::LocalClock;

// The parameters follow the element order of the JSON form, [code, reason, time, name], so a call
// can be compared directly with the expected ToJA text.
TBlackListData Entry(std::string code, std::string desc, double time, std::string name) {
  TBlackListData data;
  data.StockCode = std::move(code);
  data.Desc = std::move(desc);
  data.TimeStamp = time;
  data.StockName = std::move(name);
  return data;
}

// A program folder of its own, the virtual clock, and the lines logged under "Exception".
class ListFileTest : public ::testing::Test {
 protected:
  ListFileTest() {
    MyLogEx().SetOnDebug([this](TMyLog*, std::string_view message, std::string_view tag) {
      // Lines under other tags are dropped, so the exact counts the tests make of exceptions_ are
      // not upset by ordinary logging.
      if (tag == "Exception") exceptions_.emplace_back(message);
    });
  }
  ~ListFileTest() override {
    // The handler holds this fixture's address, so it must be gone before exceptions_ is
    // destroyed; a later log line would otherwise write into a dead object.
    MyLogEx().SetOnDebug(nullptr);
    MyLogEx().Flush();
  }

  void WriteFile(std::string_view name, std::string_view text) {
    const auto file = platform::ProgramFile(name);
    // A failing ASSERT leaves this helper but not the test that called it, which runs on without
    // the file.
    ASSERT_TRUE(platform::ForceDirectories(file.parent_path()));
    ASSERT_TRUE(platform::WriteTextFile(file, text));
  }
  std::string ReadFile(std::string_view name) {
    std::string text;
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros need a function returning
    // void; a failed read yields whatever text holds.
    EXPECT_TRUE(platform::ReadTextFile(platform::ProgramFile(name), text));
    return text;
  }

  tavu_testing::TempProgramFolder folder_;
  LocalClock clock_;
  std::vector<std::string> exceptions_;
};

// ----- TBlackList -----

TEST(BlackListTest, LookupsByCodeAndByReasonIgnoringCase) {
  TBlackList list;
  list.Add(Entry("005930", "Spam Issue", 46027, "삼성전자"));
  EXPECT_TRUE(list.IsBlackListed("005930"));
  EXPECT_FALSE(list.IsBlackListed("000660"));
  EXPECT_TRUE(list.IsBlackListed("005930", "spam issue"));
  EXPECT_TRUE(list.IsBlackListed("005930", "SPAM ISSUE"));
  // The reason must match as a whole: "spam" is only the start of "Spam Issue" and does not count.
  EXPECT_FALSE(list.IsBlackListed("005930", "spam"));
  EXPECT_FALSE(list.IsBlackListed("000660", "spam issue"));

  list.Add(Entry("005930", "other", 46028, ""));  // replaces the entry of that code
  EXPECT_FALSE(list.IsBlackListed("005930", "spam issue"));
  EXPECT_TRUE(list.IsBlackListed("005930", "OTHER"));
  EXPECT_EQ(list.ToJA().dump(), R"([["005930","other",46028.0,""]])");
}

TEST(BlackListTest, FromJAReplacesTheListAndMarksItLoaded) {
  TBlackList list;
  list.Add(Entry("000660", "old", 1, ""));
  // A JSON null is no list at all: the old entry stays and the flag remains false, unlike the
  // empty array further down, which empties the list and counts as loaded.
  list.FromJA(JA("null"));
  EXPECT_FALSE(list.IsLoaded());
  EXPECT_TRUE(list.IsBlackListed("000660"));

  // The last two elements have no name and read as "". The second 005930 replaces the first
  // completely, so the name 삼성전자 is lost with it instead of being carried over.
  list.FromJA(JA(R"([["005930","a",46027.5,"삼성전자"],["035720","b",46027.5],["005930","c",1]])"));
  EXPECT_TRUE(list.IsLoaded());
  EXPECT_FALSE(list.IsBlackListed("000660"));
  EXPECT_TRUE(list.IsBlackListed("005930", "c"));  // the later entry of a code wins
  EXPECT_EQ(list.ToJA().dump(), R"([["005930","c",1.0,""],["035720","b",46027.5,""]])");

  list.FromJA(JA("[]"));
  EXPECT_TRUE(list.IsLoaded());
  EXPECT_EQ(list.ToJA().dump(), "[]");

  list.Clear();
  EXPECT_TRUE(list.IsLoaded());  // Clear leaves the flag

  // A wrong element raises and leaves the entries before it.
  TBlackList partial;
  EXPECT_THROW(partial.FromJA(JA(R"([["005930","a",1],"035720",["000660","b",1]])")),
               EJsonConvertError);
  EXPECT_TRUE(partial.IsBlackListed("005930"));
  EXPECT_FALSE(partial.IsBlackListed("000660"));
  // The flag follows a complete read only, so one good entry out of three does not set it.
  EXPECT_FALSE(partial.IsLoaded());
}

TEST_F(ListFileTest, BlackListSavesCompactlyAndLoadsBack) {
  TBlackList list;
  EXPECT_EQ(list.FileName(), folder_.Path() / "data" / "blacklist.json");
  list.Load();  // no file yet
  EXPECT_FALSE(list.IsLoaded());

  list.Add(Entry("005930", "사유", 46027.5, "삼성전자"));
  list.Add(Entry("000660", "reason", 46026.25, ""));
  ASSERT_TRUE(list.Save());
  // The file is ordered by code, not by insertion: 000660 was added second but is written first.
  EXPECT_EQ(ReadFile("data\\blacklist.json"),
            R"([["000660","reason",46026.25,""],["005930","사유",46027.5,"삼성전자"]])");

  TBlackList loaded;
  loaded.Load();
  EXPECT_TRUE(loaded.IsLoaded());
  EXPECT_EQ(loaded.ToJA().dump(), list.ToJA().dump());
  EXPECT_TRUE(loaded.IsBlackListed("005930", "사유"));
  EXPECT_TRUE(exceptions_.empty());
}

TEST_F(ListFileTest, MalformedBlackListFilesAreLoggedAndLeaveTheListAsItWas) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> listed;  // codes afterwards
  };
  // The text is parsed as a whole before any entry is taken, so the cut-short file yields nothing
  // although its first element is complete. The file with {"x":1} does parse, so its entries are
  // read one by one and 005930 is already in when the second fails.
  const Case kCases[] = {
      {"cut short", R"([["005930","a",1)", {}},
      {"no JSON", "blacklist", {}},
      {"empty file", "", {}},
      {"an object", R"({"005930":"a"})", {}},
      {"a bad element after a good one", R"([["005930","a",1],{"x":1}])", {"005930"}},
      {"a bad date", R"([["005930","a","not a date"]])", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    exceptions_.clear();
    WriteFile("data\\blacklist.json", c.text);
    TBlackList list;
    list.Load();
    EXPECT_FALSE(list.IsLoaded());
    std::vector<std::string> listed;
    for (const auto& entry : list.ToJA()) listed.push_back(entry[0].get<std::string>());
    EXPECT_EQ(listed, c.listed);
    ASSERT_EQ(exceptions_.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(exceptions_[0].rfind("TBlackList.Load|", 0), 0u) << exceptions_[0];
  }

  // A file that does not parse keeps what was there before.
  WriteFile("data\\blacklist.json", "blacklist");
  TBlackList list;
  list.Add(Entry("000660", "kept", 1, ""));
  list.Load();
  EXPECT_TRUE(list.IsBlackListed("000660"));
}

TEST_F(ListFileTest, SaveWritesNothingWhenTheFolderCannotBeMade) {
  // A plain file takes the name of the data folder, so the folder cannot be created and both saves
  // must report false.
  WriteFile("data", "a file where the folder should be");
  TBlackList black;
  black.Add(Entry("005930", "a", 1, ""));
  EXPECT_FALSE(black.Save());
  TWhiteCL white;
  white.FromJA(JA(R"(["005930"])"));
  EXPECT_FALSE(white.Save());
  EXPECT_EQ(ReadFile("data"), "a file where the folder should be");
}

// ----- TWhiteCL -----

TEST_F(ListFileTest, WhiteListStampsEveryCodeWithOneReadingOfTheClock) {
  TWhiteCL list;
  // A number is accepted as a code and turned into its text: 35720 becomes "35720", without a
  // leading zero, and sorts last because the order is by text.
  list.FromJA(JA(R"(["005930",35720,"000660"])"));
  EXPECT_TRUE(list.IsLoaded());
  EXPECT_EQ(list.ToJA().dump(), R"(["000660","005930","35720"])");
  platform::TDateTime time = 0;
  ASSERT_TRUE(list.TryGetTime("35720", time));
  // Exact equality works because the virtual clock does not move between FromJA and this call.
  EXPECT_EQ(time, platform::Now());
  EXPECT_FALSE(list.TryGetTime("999999", time));

  list.FromJA(JA("[]"));
  EXPECT_EQ(list.ToJA().dump(), "[]");
  EXPECT_TRUE(list.IsLoaded());

  TWhiteCL untouched;
  // An object passed to FromJA is ignored without raising, whereas Load logs a failure for a file
  // holding one. A wrong element inside an array does raise.
  untouched.FromJA(JA(R"({"005930":1})"));
  EXPECT_FALSE(untouched.IsLoaded());
  EXPECT_THROW(untouched.FromJA(JA(R"(["005930",["000660"]])")), EJsonConvertError);
}

TEST_F(ListFileTest, WhiteListSavedAndLoadedGivesTheCodesStampedWithTheLoadTime) {
  TWhiteCL list;
  EXPECT_EQ(list.FileName(), folder_.Path() / "data" / "wcl.json");
  list.FromJA(JA(R"(["005930","000660"])"));
  ASSERT_TRUE(list.Save());
  EXPECT_EQ(ReadFile("data\\wcl.json"), R"(["000660","005930"])");

  // The file holds codes without times. Moving the clock on by one minute makes a stamp taken at
  // the first FromJA differ from the one expected after Load.
  clock_.AdvanceMs(60000);
  TWhiteCL loaded;
  loaded.Load();
  EXPECT_TRUE(loaded.IsLoaded());
  EXPECT_EQ(loaded.ToJA().dump(), list.ToJA().dump());
  platform::TDateTime time = 0;
  ASSERT_TRUE(loaded.TryGetTime("005930", time));
  EXPECT_EQ(time, platform::Now());
  EXPECT_TRUE(exceptions_.empty());
}

TEST_F(ListFileTest, MalformedWhiteListFileIsLoggedAndLeavesTheListEmpty) {
  for (const char* text : {R"(["005930",)", R"({"codes":[]})", R"(["005930",{}])"}) {
    SCOPED_TRACE(text);
    exceptions_.clear();
    WriteFile("data\\wcl.json", text);
    TWhiteCL list;
    list.Load();
    EXPECT_FALSE(list.IsLoaded());
    ASSERT_EQ(exceptions_.size(), 1u);
    EXPECT_EQ(exceptions_[0].rfind("TWhiteCL.Load|", 0), 0u) << exceptions_[0];
  }
  // A byte-order mark is read through.
  WriteFile("data\\wcl.json", "\xEF\xBB\xBF[\"005930\"]");
  TWhiteCL list;
  list.Load();
  EXPECT_EQ(list.ToJA().dump(), R"(["005930"])");
}

// The user's lists: a file that cannot be read is never replaced by the empty list in memory,
// and a folder in a file's place is named.
TEST_F(ListFileTest, UnreadableListFilesAreKeptAndFoldersLogged) {
  const std::string black = R"([["005930","reason",45000.5,"Samsung"]])";
  const std::string white = R"(["005930"])";
  auto dialogs = std::make_shared<platform::HeadlessDialogs>();
  platform::SetDialogs(dialogs);
  WriteFile("data\\blacklist.json", black);
  WriteFile("data\\wcl.json", white);
  ASSERT_TRUE(tavu_testing::MakeUnreadable(platform::ProgramFile("data\\blacklist.json")));
  ASSERT_TRUE(tavu_testing::MakeUnreadable(platform::ProgramFile("data\\wcl.json")));
  {
    // The block limits this object's life: the ReadFile checks below, on files nothing here has
    // made readable again, run after it has gone.
    tavu_testing::NoFileOverride asUser;
    ASSERT_TRUE(asUser.Active());
    TBlackList blackList;
    blackList.Load();
    TWhiteCL whiteList;
    whiteList.Load();
    // Memory now differs from the files, so a save that went through would show up in the
    // comparisons with black and white.
    blackList.FromJA(JA(R"([["000660","x",1.0,"Hynix"]])"));
    whiteList.FromJA(JA(R"(["000660"])"));
    EXPECT_FALSE(blackList.Save());
    EXPECT_FALSE(blackList.Save());
    EXPECT_FALSE(whiteList.Save());
  }
  platform::SetDialogs(nullptr);
  EXPECT_EQ(ReadFile("data\\blacklist.json"), black);
  EXPECT_EQ(ReadFile("data\\wcl.json"), white);
  // Two messages against three refused saves: repeating blackList.Save does not bring a dialog
  // each time.
  EXPECT_EQ(dialogs->Messages().size(), 2u);
  MyLogEx().Flush();
  ASSERT_EQ(exceptions_.size(), 4u);  // each load and each first refused save
  // The first line comes from blackList.Load, the first call to meet an unreadable file.
  EXPECT_NE(exceptions_[0].find("cannot be read (Permission denied)"), std::string::npos);

  exceptions_.clear();
  const auto wcl = platform::ProgramFile("data\\wcl.json");
  // The file has to go first, since a folder cannot be made under a name already in use.
  ASSERT_TRUE(std::filesystem::remove(wcl));
  ASSERT_TRUE(platform::ForceDirectories(wcl));
  TWhiteCL list;
  list.Load();
  EXPECT_FALSE(list.IsLoaded());
  MyLogEx().Flush();
  // A folder in the file's place is logged, while a file that is simply absent is passed over
  // silently.
  ASSERT_EQ(exceptions_.size(), 1u);
  EXPECT_NE(exceptions_[0].find("wcl.json is a folder; nothing loaded"), std::string::npos);
}

TEST(BlackWhiteListAccessorTest, OneObjectEachUntilTheProgramEnds) {
  // Drops whatever earlier tests left in the shared objects. The second reset shows that the next
  // access gives a new, empty list, and the last keeps these entries from later tests.
  platform::ResetForTesting();
  BlackList().Add(Entry("005930", "a", 1, ""));
  EXPECT_TRUE(BlackList().IsBlackListed("005930"));
  WhiteCL().FromJA(JA(R"(["005930"])"));
  EXPECT_TRUE(WhiteCL().IsLoaded());
  platform::ResetForTesting();
  EXPECT_FALSE(BlackList().IsBlackListed("005930"));
  EXPECT_FALSE(WhiteCL().IsLoaded());
  platform::ResetForTesting();
}

}  // namespace
