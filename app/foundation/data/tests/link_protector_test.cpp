/*
 * Checks that TLinkProtector swaps HTML anchors for numbered placeholders and puts them back
 * unchanged. EncodeLinks fills the store that DecodeLinks and FirstLink read, so it has to run
 * first, and the store belongs to the latest text encoded. A separate test maps numeric codes to
 * member levels.
 */
#include "app/foundation/data/link_protector.h"

#include "app/foundation/data/user_level.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LinkProtectorTest, AnchorsComeBackCharacterForCharacter) {
  // The second anchor has capital tags, single quotes and a line break inside, so matching must
  // ignore case and run across lines.
  const std::string text =
      "삼성전자 <a href=\"http://x/1\">삼성</a> 그리고 <A HREF='http://x/2'>\n둘째</A> 끝";
  TLinkProtector protector;
  const std::string encoded = protector.EncodeLinks(text);
  EXPECT_EQ(encoded, "삼성전자 [[LINK_0]] 그리고 [[LINK_1]] 끝");
  ASSERT_EQ(protector.LinkStorage().size(), 2u);
  EXPECT_EQ(protector.LinkStorage()[1], "<A HREF='http://x/2'>\n둘째</A>");
  EXPECT_EQ(protector.DecodeLinks("[" + encoded + "]"), "[" + text + "]");
}

TEST(LinkProtectorTest, TextWithoutAnchorsStaysAndEmptiesTheStore) {
  TLinkProtector protector;
  protector.EncodeLinks("<a href=1>x</a>");
  // "<abbr>" begins with "<a" but is no anchor. The second call also drops the anchor stored by
  // the first.
  EXPECT_EQ(protector.EncodeLinks("no <abbr>link</abbr> here"), "no <abbr>link</abbr> here");
  EXPECT_TRUE(protector.LinkStorage().empty());
}

TEST(LinkProtectorTest, PlaceholdersOutsideTheStoreStay) {
  TLinkProtector protector;
  protector.EncodeLinks("<a>1</a><a>2</a>");
  // The store holds indexes 0 and 1, so 7 stays as it is. The long number does not fit 64 bits and
  // must stay as text too, without raising.
  EXPECT_EQ(protector.DecodeLinks("[[LINK_7]] [[LINK_1]] [[LINK_99999999999999999999]]"),
            "[[LINK_7]] <a>2</a> [[LINK_99999999999999999999]]");
}

TEST(LinkProtectorTest, FirstLinkIsTheFirstStoredAnchor) {
  TLinkProtector protector;
  EXPECT_EQ(protector.FirstLink(), "");
  protector.EncodeLinks("a <a href=1>x</a> b <a href=2>y</a>");
  EXPECT_EQ(protector.FirstLink(), "<a href=1>x</a>");
}

TEST(UserLevelTest, LevelNumbersMapToTheMemberLevels) {
  using Protocols::TUserLevel;
  struct Case {
    int code;
    TUserLevel level;
  };
  // Codes other than 2, 3 and 7 in this table, zero and a negative one included, give ulNone.
  const Case kCases[] = {{2, TUserLevel::ulExpert}, {3, TUserLevel::ulAdmin},
                         {7, TUserLevel::ulMaster}, {1, TUserLevel::ulNone},
                         {0, TUserLevel::ulNone},   {-7, TUserLevel::ulNone}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Protocols::UserLevelFromCode(c.code), c.level);
  }
}

}  // namespace
