/*
 * Checks the tree of stock themes: a core holds groups, a group holds themes, and a theme holds
 * items that look up their stock in the master by code. The fixture loads a master of five stocks
 * with round rates, so that averages, ranks and market caps can be worked out by hand, and records
 * the core's three messages in order. The first tests calculate small groups built outside the
 * core; the later ones fill the core from the server's arrays, from ini files, from an object form
 * and from its own saved file. Tests that check messages first drain what earlier steps sent.
 */
#include "app/foundation/data/stock_themes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/foundation/app_messages.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/tests/stock_master_test_support.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

using stock_master_test::FullElement;
using stock_master_test::JA;
using stock_master_test::Tick;
using ::testing::DoubleEq;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr int64_t kShares = 1000000;  // thousands: a market cap of 10 x the close

// A master of five stocks at +3 %, -1 %, -5 %, +10 % and 0 % (base price 1000), and the three
// messages of the core in the order they came.
class StockThemesTest : public stock_master_test::StockMasterTest {
 protected:
  StockThemesTest() {
    auto& m = platform::TMessageManager::DefaultManager();
    // The handlers capture this fixture, while the manager is reached through a static accessor
    // and is not owned by it. The ids are kept so that the destructor can end the subscriptions
    // before the captured pointer goes stale.
    ids_[0] = m.Subscribe<TMsgStockThemesClear>(
        [this](const void* s, const TMsgStockThemesClear&) { Record(s, "clear"); });
    ids_[1] = m.Subscribe<TMsgStockThemesCalculated>(
        [this](const void* s, const TMsgStockThemesCalculated&) { Record(s, "calculated"); });
    ids_[2] = m.Subscribe<TMsgStockThemesLoaded>(
        [this](const void* s, const TMsgStockThemesLoaded&) { Record(s, "loaded"); });
  }
  ~StockThemesTest() override {
    auto& m = platform::TMessageManager::DefaultManager();
    m.Unsubscribe<TMsgStockThemesClear>(ids_[0]);
    m.Unsubscribe<TMsgStockThemesCalculated>(ids_[1]);
    m.Unsubscribe<TMsgStockThemesLoaded>(ids_[2]);
  }

  void SetUp() override {
    // The master is loaded here and not in the constructor because ASSERT_TRUE returns from its
    // function, which gtest does not support in constructors. If it fails, gtest skips the test
    // body.
    TJsonArray master = TJsonArray::array();
    master.push_back(FullElement({.code = "000010", .name = "가", .close = 1030, .cs = kShares}));
    master.push_back(FullElement({.code = "000020", .name = "나", .close = 990, .cs = kShares}));
    master.push_back(FullElement({.code = "000030", .name = "다", .close = 950, .cs = kShares}));
    master.push_back(FullElement({.code = "000040", .name = "라", .close = 1100, .cs = kShares}));
    master.push_back(FullElement({.code = "000050", .name = "마", .close = 1000, .cs = kShares}));
    ASSERT_TRUE(StockItems().FromJA(master));
  }

  void Record(const void* sender, const char* what) {
    senders_.push_back(sender);
    events_.emplace_back(what);
  }
  // Hands over the recorded names and leaves the list empty, so that a check sees only what was
  // sent since the last call. senders_ is not emptied with it.
  std::vector<std::string> TakeEvents() { return std::exchange(events_, {}); }

  // A group of its own (not in the core) holding the themes given as {id, [codes]}.
  static TStockThemesPtr Group(
      const std::vector<std::pair<std::string, std::vector<std::string>>>& themes) {
    // The group gets a null core, so calculating it involves no tree around it. Themes and items
    // are given their parent when they are built and are then added to it in a separate step.
    auto group = std::make_shared<TStockThemes>(nullptr, "g", "그룹", TStockThemesType::stTheme);
    for (const auto& [id, codes] : themes) {
      auto theme = std::make_shared<TStockTheme>(group, id);
      for (const std::string& code : codes) {
        theme->Add(std::make_shared<TStockThemeItem>(theme, code));
      }
      group->Add(theme);
    }
    return group;
  }
  // The theme ids in list order with their ranks.
  static std::vector<std::string> Ranking(const TStockThemes& group) {
    std::vector<std::string> ranking;
    // Rank and list position are shown together: "1:top" as the first entry proves that the rank
    // was assigned and that the list was sorted to match it.
    group.Iterate([&](const TStockThemePtr& theme) {
      ranking.push_back(std::to_string(theme->Rank()) + ":" + theme->Id());
    });
    return ranking;
  }

  std::vector<std::string> events_;
  std::vector<const void*> senders_;
  platform::TMessageManager::SubscriptionId ids_[3] = {};
};

// The server's tree of two groups; 000010 is in two themes.
constexpr const char* kTree = R"([
  ["g1","실적테마",1,[["테마A",[["000010"],["000020"],["999999"]]],["테마B",[["000010"]]]],0],
  null,
  ["g2","업종",2,[null,["반도체",[null,[],["000020"]]]]]])";

// ----- Statistics -----

TEST_F(StockThemesTest, ThemeAveragesCountAnUnknownStockAsZero) {
  const TStockThemesPtr group = Group({{"T", {"000010", "000020", "999999"}}});
  const TStockThemePtr theme = group->Item("T");
  theme->ExecuteCalc();
  // The rates are +3, -1 and 0 for the unknown code, divided by all three items: 2 / 3.
  EXPECT_THAT(theme->ChangeRatePercnt(), DoubleEq(2.0 / 3.0));
  EXPECT_THAT(theme->VolumeAvg(), DoubleEq(200.0 / 3.0));  // 100 each, none for the unknown
  // 10^9 shares at 1030 won are 1.03 x 10^12 won, which is 10300 in units of 10^8 won. The unknown
  // stock adds nothing.
  EXPECT_EQ(theme->MarketCaps(), 10300u + 9900u);
  EXPECT_EQ(theme->Item("999999")->StockItem(), nullptr);
  EXPECT_EQ(theme->Item("000010")->StockItem(), StockItems().Find("000010"));

  const auto empty = std::make_shared<TStockTheme>(nullptr, "E");
  // The rate is set first, so the 0 afterwards shows that calculating an empty theme resets it and
  // does not divide by its zero items.
  empty->SetChangeRatePercnt(5);
  empty->ExecuteCalc();
  EXPECT_EQ(empty->ChangeRatePercnt(), 0);
  EXPECT_EQ(empty->VolumeAvg(), 0);
}

TEST_F(StockThemesTest, RankingOrdersByRateThenByIdIgnoringCase) {
  const TStockThemesPtr group =
      Group({{"z", {"000020"}}, {"ABD", {"000010"}}, {"abc", {"000010"}}, {"top", {"000040"}}});
  group->ExecuteCalc();
  // abc and ABD both stand at +3 %, so the id decides. Ignoring case, abc comes before ABD; a
  // plain byte comparison would put the capitals first.
  EXPECT_THAT(Ranking(*group), ElementsAre("1:top", "2:abc", "3:ABD", "4:z"));
  // The group adds up its themes, so 000010, which is in two of them, counts twice.
  EXPECT_EQ(group->MarketCaps(), 9900u + 10300u + 10300u + 11000u);
  EXPECT_EQ(group->MinChangeRatePercnt(), -1);
  EXPECT_EQ(group->MaxChangeRatePercnt(), 10);
  EXPECT_EQ(group->Item("abc")->NameWithRank(), "2등 abc");

  // Rates equal within 1e-12 relative count as equal, a larger difference does not.
  const TStockThemesPtr close = Group({{"b", {}}, {"a", {}}, {"c", {}}});
  // b is higher than a by 1e-13 only, which counts as equal, so the id puts a first.
  close->Item("b")->SetChangeRatePercnt(1.0 + 1e-13);
  close->Item("a")->SetChangeRatePercnt(1.0);
  close->Item("c")->SetChangeRatePercnt(1.0 - 1e-9);
  // The list is sorted directly, because ExecuteCalc would set the rates of these empty themes
  // back to 0.
  close->SortList();
  std::vector<std::string> order;
  close->Iterate([&](const TStockThemePtr& theme) { order.push_back(theme->Id()); });
  EXPECT_THAT(order, ElementsAre("a", "b", "c"));
}

TEST_F(StockThemesTest, TreemapValueScalesBetweenTheGroupsLowestAndHighestRates) {
  const TStockThemesPtr group = Group({{"low", {"000030"}}, {"high", {"000040"}}});
  group->ExecuteCalc();
  // The treemap value depends on the range that ExecuteCalc leaves in the group, so the range is
  // asserted before the values that are derived from it.
  ASSERT_EQ(group->MinChangeRatePercnt(), -5);
  ASSERT_EQ(group->MaxChangeRatePercnt(), 10);
  // The lowest rate of the group gives 33 and the highest 133, so the scale is 100 wide and its
  // low end stays well above zero.
  EXPECT_EQ(group->Item("low")->ChangeRatePercntForTreemap(), 33u);
  EXPECT_EQ(group->Item("high")->ChangeRatePercntForTreemap(), 133u);

  // A group calculated without themes keeps its starting values; its themes fall back to
  // Trunc((R + 30) * 100) + 1, as does a theme without a group.
  const TStockThemesPtr empty = Group({});
  empty->ExecuteCalc();
  // The minimum starts at the top of the 32-bit range and the maximum at the bottom, so that the
  // first theme's rate would replace both. Without a theme they stay crossed.
  EXPECT_EQ(empty->MinChangeRatePercnt(), 2147483647.0);
  EXPECT_EQ(empty->MaxChangeRatePercnt(), -2147483647.0);
  // The theme knows its group but is not added to it, so the group still has no usable range: (2.5
  // + 30) * 100 + 1 = 3251.
  const auto orphanOfEmpty = std::make_shared<TStockTheme>(empty, "x");
  orphanOfEmpty->SetChangeRatePercnt(2.5);
  EXPECT_EQ(orphanOfEmpty->ChangeRatePercntForTreemap(), 3251u);
  const auto alone = std::make_shared<TStockTheme>(nullptr, "y");
  // 30.666... * 100 is 3066.67, cut to 3066, plus 1. At -30 the product is 0, and the added 1
  // keeps the value above zero.
  alone->SetChangeRatePercnt(2.0 / 3.0);
  EXPECT_EQ(alone->ChangeRatePercntForTreemap(), 3067u);
  alone->SetChangeRatePercnt(-30);
  EXPECT_EQ(alone->ChangeRatePercntForTreemap(), 1u);
}

TEST_F(StockThemesTest, ReceivedMarketCapsStayUntilTheNextCalculation) {
  const TStockThemesPtr group = Group({{"T", {"000010"}}});
  group->ExecuteCalc();
  ASSERT_EQ(group->MarketCaps(), 10300u);
  ASSERT_TRUE(group->FromJA(JA(R"(["g","그룹",1,[["T",[["000010"]]]]])")));
  EXPECT_EQ(group->MarketCaps(), 10300u) << "four entries keep the computed value";
  // The fifth entry is a market cap sent along with the group. This one is the largest 64-bit
  // unsigned number, which would not survive a signed integer or a double on the way.
  ASSERT_TRUE(group->FromJA(JA(R"(["g","그룹",1,[["T",[["000010"]]]],18446744073709551615])")));
  EXPECT_EQ(group->MarketCaps(), 18446744073709551615u);
  group->ExecuteCalc();
  EXPECT_EQ(group->MarketCaps(), 10300u);
}

TEST_F(StockThemesTest, RecalculationFollowsTheLatestPrices) {
  TStockThemesCore& core = StockThemesCore();
  ASSERT_TRUE(core.FromJA(JA(kTree)));
  // 반도체 holds 000020 alone, so the theme's figures are simply that stock's: -1 % at 990.
  const TStockThemePtr semis = core.Item("g2")->Item("반도체");
  EXPECT_EQ(semis->ChangeRatePercnt(), -1);
  TakeEvents();

  // 1020 against the base price of 1000 is +2 %, and the cap follows the close to 10200. The
  // events taken below cover this tick as well, so it sends none of the three messages itself.
  StockItems().UpdateCheData(Tick("000020", 1020, 700));
  core.ExecuteCalc();
  EXPECT_THAT(TakeEvents(), ElementsAre("calculated"));
  EXPECT_EQ(semis->ChangeRatePercnt(), 2);
  EXPECT_EQ(semis->VolumeAvg(), 700);
  EXPECT_EQ(semis->MarketCaps(), 10200u);
}

// ----- The server's tree -----

TEST_F(StockThemesTest, ServerTreeReplacesTheWholeTree) {
  TStockThemesCore& core = StockThemesCore();
  // kTree has null among the groups, the themes and the items, and an empty item array besides.
  // All of these are skipped without failing the load.
  ASSERT_TRUE(core.FromJA(JA(kTree)));
  EXPECT_THAT(TakeEvents(), ElementsAre("clear", "calculated", "loaded"));
  EXPECT_THAT(senders_, ::testing::Each(&core));
  EXPECT_EQ(core.ThemeGroupCount(), 2);
  EXPECT_EQ(core.ThemeCount(), 3);
  // Places are counted, not different stocks: three in 테마A, one in 테마B and one in 반도체, with 000010
  // twice and the unknown 999999 included.
  EXPECT_EQ(core.ThemeStockCount(), 5);
  EXPECT_TRUE(core.IsChanged());
  EXPECT_EQ(core.StockThemesName("g2"), "업종");
  EXPECT_EQ(core.StockThemesName("g3"), "");
  EXPECT_EQ(core.Item("g2")->ThemesType(), TStockThemesType::stBC);
  // 테마B at +3 % ranks before 테마A at 2/3 %. The cap of g1 is 10300 for 테마B plus 20200 for 테마A; the
  // 0 received as its fifth entry was replaced by the calculation.
  EXPECT_EQ(
      core.ToJson(),
      R"([["g1","실적테마",1,[["테마B",[["000010"]]],["테마A",[["000010"],["000020"],["999999"]]]],)"
      R"(30500],["g2","업종",2,[["반도체",[["000020"]]]],9900]])")
      << "the themes in the order of their ranks";

  // This pointer keeps the theme alive after the next tree has replaced it, so that its link to
  // the core can be examined then.
  const TStockThemePtr themeA = core.Item("g1")->Item("테마A");
  EXPECT_EQ(themeA->Item("000010")->Id(), "g1|테마A|000010");
  EXPECT_EQ(themeA->ThemesId(), "g1");
  EXPECT_EQ(themeA->ThemesCore(), &core);
  EXPECT_EQ(themeA->Rank(), 2);  // 테마B is at +3 %
  // The log holds the received array as it came, with the nulls that the load skips.
  EXPECT_THAT(
      Logs("DEBUG2"),
      ::testing::Contains(R"(테마|Id=g2|Name=업종|[null,["반도체",[null,[],["000020"]]]])"));
  EXPECT_THAT(Logs("DEBUG2"), ::testing::Contains(R"(===>테마|Id=테마B|[["000010"]])"));

  // The next tree replaces everything; a group of three entries has no themes.
  ASSERT_TRUE(core.FromJA(JA(R"([["g1","실적",1,[["테마A",[["000050"]]]]],["g3","빈",3]])")));
  EXPECT_THAT(TakeEvents(), ElementsAre("clear", "calculated", "loaded"));
  EXPECT_EQ(core.ToJson(),
            R"([["g1","실적",1,[["테마A",[["000050"]]]],10000],["g3","빈",3,[],0]])");
  EXPECT_EQ(themeA->ThemesCore(), nullptr) << "the old group left the core";
  EXPECT_EQ(core.ThemeStockCount(), 1);
}

TEST_F(StockThemesTest, MalformedTreeIsRefusedWithoutTheLoadedMessage) {
  const char* const kCases[] = {
      R"([["g1","n"]])",                // the type is missing
      R"([["g1","n",1,[5]]])",          // a theme that is no array
      R"([["g1","n",1,[["t",[7]]]]])",  // an item that is no array
      R"([["g1","n",1,[["t",5]]]])",    // items that are no array
      R"([["g1","n",1,[[]]]])",         // a theme without id
      R"([5])",                         // a group that is no array
      R"({"g1":1})",                    // no array at all
  };
  for (const char* c : kCases) {
    SCOPED_TRACE(c);
    TStockThemesCore& core = StockThemesCore();
    EXPECT_FALSE(core.FromJA(JA(c)));
    // Taken in each round, so that one case is not judged by the messages of another. Only
    // "loaded" is ruled out; the check allows "clear" to have been sent before the bad element was
    // met.
    const std::vector<std::string> events = TakeEvents();
    EXPECT_THAT(events, ::testing::Not(::testing::Contains("loaded")));
  }
  EXPECT_EQ(Logs("Exception").size(), std::size(kCases));
  // A JSON null is no malformed tree: it is accepted, and no message is sent.
  EXPECT_TRUE(StockThemesCore().FromJA(JA("null")));
  EXPECT_THAT(TakeEvents(), IsEmpty());
}

TEST_F(StockThemesTest, StockRemovedFromTheMasterLeavesEveryTheme) {
  TStockThemesCore& core = StockThemesCore();
  ASSERT_TRUE(core.FromJA(JA(kTree)));
  // 000010 is in two themes of g1. Both lose the item, but the themes stay, even 테마B, which is
  // empty now.
  StockItems().Remove(std::string("000010"));
  EXPECT_EQ(core.Item("g1")->Item("테마A")->Item("000010"), nullptr);
  EXPECT_EQ(core.Item("g1")->Item("테마B")->Count(), 0);
  EXPECT_EQ(core.Item("g1")->Item("테마A")->Count(), 2);
  StockItems().Remove(std::string("000020"));
  EXPECT_EQ(core.Item("g2")->Item("반도체")->Count(), 0);
  // The core's counts are brought up to date before they are read; only 999999, which was never in
  // the master, is left.
  core.CalcStats();
  EXPECT_EQ(core.ThemeStockCount(), 1);
}

TEST_F(StockThemesTest, ContainersRefuseDuplicatesAndClearTheirStatistics) {
  const TStockThemesPtr group = Group({{"T", {"000010"}}});
  const TStockThemePtr theme = group->Item("T");
  // An item with a code the theme already has is refused, as are a null and, in the group, a theme
  // with an id it already has.
  EXPECT_FALSE(theme->Add(std::make_shared<TStockThemeItem>(theme, "000010")));
  EXPECT_FALSE(theme->Add(nullptr));
  EXPECT_FALSE(group->Add(std::make_shared<TStockTheme>(group, "T")));
  group->ExecuteCalc();
  // MarketCaps counts 10^8 won; the list shows won.
  EXPECT_GT(theme->MarketCaps(), 0u);
  EXPECT_EQ(theme->MarketCapsForVST(), theme->MarketCaps() * 100000000);
  theme->SetMarketCaps(25600);
  EXPECT_EQ(theme->MarketCapsForVST(), 2560000000000u);
  // Multiplied by 10^8 this no longer fits 64 bits. The result stops at the largest value instead
  // of wrapping round to a small one.
  theme->SetMarketCaps(std::numeric_limits<uint64_t>::max() / 1000);
  EXPECT_EQ(theme->MarketCapsForVST(), std::numeric_limits<uint64_t>::max());
  theme->Clear();
  EXPECT_EQ(theme->Count(), 0);
  EXPECT_EQ(theme->Rank(), 0);
  EXPECT_EQ(theme->ChangeRatePercnt(), 0);
  EXPECT_EQ(theme->MarketCaps(), 0u);
  EXPECT_EQ(TStockThemesTypeHelper::ToText(TStockThemesType::stBio), "바이오");
  // 9 is cast in as a value without a text, which gives an empty string and no failure.
  EXPECT_EQ(TStockThemesTypeHelper::ToText(static_cast<TStockThemesType>(9)), "");
  // Without a theme there is no group or theme id to put in front, so the id is the bare code.
  EXPECT_EQ(std::make_shared<TStockThemeItem>(nullptr, "000010")->Id(), "000010");
}

// ----- Local sources -----

TEST_F(StockThemesTest, ThemeFilesBuildTheirGroups) {
  // CP949 without a mark; the keys in any case; a code list before any title.
  WriteFile("data/theme_1.ini", platform::Utf8ToCp949("JCode=000050\r\n"
                                                      "Title=반도체\r\n"
                                                      "jcode=000010,000020,\r\n"
                                                      "Other=1\r\n"
                                                      "\r\n"
                                                      "JCODE=000030\r\n"
                                                      "  TITLE=2차전지  \r\n"
                                                      "JCode=000040\r\n"
                                                      "Title = 무시\r\n"
                                                      "JCode=000050\r\n"));
  // The second file differs on purpose: UTF-8 with a byte order mark and bare line feeds, where
  // the first is CP949 with CRLF. Both must be read.
  WriteFile("data/theme_3.ini", "\xEF\xBB\xBFTitle=바이오\nJCode=999999\n");
  TStockThemesCore& core = StockThemesCore();
  core.FromOrgIniFiles();
  // Codes before a title go to a theme without a name, and a blank line ends the current theme, so
  // 000030 joins 000050 there. "Title = 무시" with a space before the sign is no title, so 000050
  // also joins 2차전지. The comma at the end of a list adds no item. Nothing is calculated, hence the
  // caps of 0 and the order of the file.
  EXPECT_EQ(
      core.ToJson(),
      R"([["theme1","실적테마",1,[["",[["000050"],["000030"]]],["반도체",[["000010"],["000020"]]],)"
      R"(["2차전지",[["000040"],["000050"]]]],0],["theme3","단기테마",1,[["바이오",[["999999"]]]],0]])");
  // The import has already written the tree to its file, so nothing is left to save.
  EXPECT_FALSE(core.IsChanged());
  EXPECT_EQ(ReadFile(core.FileName()), core.ToJson());
  EXPECT_EQ(core.FileName(), folder_.Path() / "data/stock_themes.json");
  EXPECT_THAT(Logs("테마_INI"), ElementsAre(core.ToJson()));
}

TEST_F(StockThemesTest, ThemeFilesDropWhatTheyNoLongerList) {
  WriteFile("data/theme_1.ini",
            "Title=A\r\nJCode=000010,000020\r\n\r\nTitle=B\r\nJCode=000010\r\n");
  WriteFile("data/theme_2.ini", "Title=C\r\nJCode=000030\r\n");
  TStockThemesCore& core = StockThemesCore();
  core.FromOrgIniFiles();
  ASSERT_EQ(core.Count(), 2);
  const TStockThemePtr themeA = core.Item("theme1")->Item("A");

  // The second import lacks stock 000010 in A, the whole theme B and, with its file deleted, the
  // group theme2. What remains is merged into the existing objects, so pointers to kept themes
  // stay valid.
  WriteFile("data/theme_1.ini", "Title=A\r\nJCode=000020\r\n");
  ASSERT_TRUE(platform::DeleteFile(folder_.Path() / "data/theme_2.ini"));
  core.FromOrgIniFiles();
  EXPECT_EQ(core.ToJson(), R"([["theme1","실적테마",1,[["A",[["000020"]]]],0]])");
  EXPECT_EQ(core.Item("theme1")->Item("A"), themeA) << "kept themes are the same objects";
}

TEST_F(StockThemesTest, ObjectFormTurnsStockNamesIntoCodes) {
  TStockThemesCore& core = StockThemesCore();
  // Groups are keyed by id and hold a name, a type and, under "+", themes with lists of stock
  // names. Here "loaded" comes before "calculated" and there is no "clear", unlike the server's
  // array form.
  ASSERT_TRUE(core.FromOrgJO(JA(R"({"g":{"n":"그룹","t":2,"+":{"T":["가","없는종목","라"]}}})")));
  EXPECT_THAT(TakeEvents(), ElementsAre("loaded", "calculated"));
  EXPECT_EQ(core.ToJson(), R"([["g","그룹",2,[["T",[["000010"],["000040"]]]],21300]])");
  // A name the master does not know is logged with its place and left out; the load still
  // succeeds. The other two give 10300 + 11000 = 21300.
  EXPECT_THAT(Logs("테마_오류"),
              ElementsAre("ThemesId=g|ThemesName=그룹|ThemeSubName=T|StockName=없는종목"));
  EXPECT_THAT(Logs("테마"), ElementsAre(core.ToJson()));
  EXPECT_EQ(core.ThemeStockCount(), 2);

  // A second object drops the group it lacks.
  ASSERT_TRUE(core.FromOrgJO(JA(R"({"h":{"n":"새","t":1,"+":{"U":["마"]}}})")));
  EXPECT_EQ(core.ToJson(), R"([["h","새",1,[["U",[["000050"]]]],10000]])");
  // This group lacks its type and themes, so the load fails and the group read before remains.
  EXPECT_FALSE(core.FromOrgJO(JA(R"({"h":{"n":"새"}})")));
  EXPECT_EQ(core.Count(), 1) << "nothing swept after a failure";
}

TEST_F(StockThemesTest, SavedTreeLoadsBack) {
  TStockThemesCore& core = StockThemesCore();
  // CheckSave reports success when there is nothing to save, so true does not mean that a file was
  // written.
  EXPECT_TRUE(core.CheckSave(false));
  EXPECT_FALSE(platform::FileExists(core.FileName())) << "nothing changed, nothing written";
  ASSERT_TRUE(core.FromJA(JA(kTree)));
  ASSERT_TRUE(core.CheckSave(false));
  EXPECT_FALSE(core.IsChanged());

  // A second core reads the file the shared one has written. Its groups must point to the core
  // that loaded them, not to the shared one.
  TStockThemesCore reader;
  reader.Load();
  EXPECT_EQ(reader.ToJson(), core.ToJson());
  EXPECT_EQ(reader.Item("g1")->ThemesCore(), &reader);
}

TEST_F(StockThemesTest, FailedSaveIsLoggedAndKeepsIsChanged) {
  BlockFolder("data");
  TStockThemesCore& core = StockThemesCore();
  ASSERT_TRUE(core.FromJA(JA(kTree)));
  EXPECT_FALSE(core.CheckSave(false));
  // The flag is cleared only by a save that worked, so a later CheckSave still finds something to
  // write.
  EXPECT_TRUE(core.IsChanged());
  EXPECT_THAT(Logs("Exception"),
              ::testing::Contains(StartsWith("[TStockThemesCore] Save|Exception=Cannot create")));
  EXPECT_THAT(Logs(""), ::testing::Contains(StartsWith("[TStockThemesCore] Save|Exception=")));
}

}  // namespace
