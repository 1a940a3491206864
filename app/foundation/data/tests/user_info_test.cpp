/*
 * Checks how a member's record is filled from the server's JSON reply and when it is accepted.
 * Reply builds a full answer with a password in it, and the tests feed this or small fragments to
 * TUserInfoData directly, or to the core, which keeps the record only for the signed-in member.
 * The last test fills the shared expert list and the shared core, which the fixture's destructor
 * resets.
 */
#include "app/foundation/data/user_info.h"

#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/tests/records_test_support.h"
#include "platform/singletons.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using Protocols::TUserLevel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr char kPassword[] = "s3cret-pw";

TJsonObject Reply(const char* userId, const char* expIds) {
  // Point and level are sent as text while the approval state is a number, so a successful read
  // shows that both forms are converted.
  TJsonObject jo = TJsonObject::parse(R"({"um":"홍길동","tp":"010-1234","ma":"a@b.c",
      "jd":"2024-03-01T00:00:00.000Z","ul":"7","ap":1,"POINT":"1500","MGR_ID":"m1",
      "MGR_NM":"관리자","EXP_NM":"전문가들","MY_REF_CD":"R1","RefCd":"ignored"})");
  jo["ui"] = userId;
  jo["up"] = kPassword;
  // A null leaves the key out of the reply altogether, which differs from sending an empty list.
  if (expIds) jo["EXP_ID"] = expIds;
  return jo;
}

class UserInfoTest : public ::testing::Test {
 protected:
  ~UserInfoTest() override { platform::ResetForTesting(); }
  // Sets the local zone for the length of the test: the registration date arrives as midnight UTC
  // and is expected as 09:00 local time.
  records_test::LocalTimeZone kst_;
};

TEST_F(UserInfoTest, ReplyFillsTheRecordButNeverThePassword) {
  TUserInfoData data;
  data.FromJO(Reply("u1", "3,7"));
  EXPECT_EQ(data.UserName, "홍길동");
  // The one name in the reply fills two fields, the name and the memo.
  EXPECT_EQ(data.UserMemo, "홍길동");
  EXPECT_EQ(data.UserId, "u1");
  EXPECT_EQ(data.UserLevel, TUserLevel::ulMaster);
  EXPECT_EQ(data.RegState, TRegState::rsApproved);
  EXPECT_EQ(data.Point, 1500);
  EXPECT_EQ(data.RegDate, platform::EncodeDateTime(2024, 3, 1, 9, 0, 0, 0));
  EXPECT_EQ(data.MgrName, "관리자");
  EXPECT_EQ(data.MyRefCd, "R1");
  // The reply does carry a "RefCd", but that key is not read into the field.
  EXPECT_EQ(data.RefCd, "");
  // Lists the record's text fields by hand; a text field added to the record has to be added here
  // to be covered.
  for (const std::string* field :
       {&data.UserName, &data.UserId, &data.UserMobile, &data.UserEmail, &data.UserMemo,
        &data.MgrId, &data.MgrName, &data.ExpId, &data.ExpName, &data.RefCd, &data.MyRefCd}) {
    EXPECT_EQ(field->find(kPassword), std::string::npos);
  }
}

TEST_F(UserInfoTest, MissingOrUnreadableValuesAreEmpty) {
  struct Case {
    const char* jo;
    TUserLevel level;
    TRegState state;
  };
  // Level and state are read from text or number alike. A value that cannot be read or has no
  // meaning, such as 9, gives none instead of an error.
  const Case kCases[] = {{R"({"ul":"2","ap":"2"})", TUserLevel::ulExpert, TRegState::rsReserved},
                         {R"({"ul":3})", TUserLevel::ulAdmin, TRegState::rsNone},
                         {R"({"ul":"관리","ap":"x","jd":"someday","POINT":{}})", TUserLevel::ulNone,
                          TRegState::rsNone},
                         {R"({"ap":9})", TUserLevel::ulNone, TRegState::rsNone},
                         {"{}", TUserLevel::ulNone, TRegState::rsNone}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.jo);
    TUserInfoData data;
    // A value from before must not survive a reply that lacks its key.
    data.UserName = "stale";
    data.FromJO(TJsonObject::parse(c.jo));
    EXPECT_EQ(data.UserLevel, c.level);
    EXPECT_EQ(data.RegState, c.state);
    EXPECT_EQ(data.UserName, "");
    EXPECT_EQ(data.RegDate, 0);
    EXPECT_EQ(data.Point, 0);
    EXPECT_FALSE(data.ExistsExpId());
    EXPECT_THAT(data.ExpIdArray(), IsEmpty());
  }
  TUserInfoData untouched;
  untouched.UserName = "kept";
  // An array is not a reply at all, so the record is left alone instead of being emptied.
  untouched.FromJO(TJsonObject::parse("[1]"));
  EXPECT_EQ(untouched.UserName, "kept");
}

TEST_F(UserInfoTest, ExpertIdsCompareAsWholeIds) {
  struct Case {
    const char* list;
    const char* id;
    bool exists;
  };
  // "17" contains the digit 7 but not the id 7. The last case asks for "3,7", which is the whole
  // list but no single id in it.
  const Case kCases[] = {{"7", "7", true},     {"3,7", "7", true},   {"17", "7", false},
                         {"3,17", "7", false}, {"7,3", "3", true},   {"37,3", "7", false},
                         {"", "7", false},     {"3,7", "3,7", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.list) + " has " + c.id);
    TUserInfoData data;
    data.ExpId = c.list;
    EXPECT_EQ(data.ExistsExpId(c.id), c.exists);
  }
}

TEST_F(UserInfoTest, OnlyTheSignedInMembersReplyIsKept) {
  TExtraDataCore core;
  // Without a signed-in id no reply is accepted, whoever it names.
  EXPECT_FALSE(core.UpdateUserInfo(Reply("u1", "1"), ""));
  EXPECT_FALSE(core.UpdateUserInfo(Reply("other", "1"), "u1"));
  EXPECT_FALSE(core.UserInfoDataLoaded());
  EXPECT_TRUE(core.UpdateUserInfo(Reply("u1", "1"), "u1"));
  EXPECT_TRUE(core.UserInfoDataLoaded());
  // A refused reply also leaves the record accepted before it in place.
  EXPECT_FALSE(core.UpdateUserInfo(Reply("intruder", "9"), "u1"));
  EXPECT_EQ(core.UserInfoData().UserId, "u1");
  EXPECT_EQ(core.UserInfoData().ExpId, "1");
}

TEST_F(UserInfoTest, HeldExpertIdsSortByTheExpertListsNames) {
  Shared::Data::Items::ExpertExItems().FromJA(
      TJsonArray::parse(R"([["a1","nam","i"],["b1","Kim","i"],["c1","lee","i"]])"));
  ASSERT_TRUE(ExtraDataCore().UpdateUserInfo(Reply("u1", "b1,a1,zz"), "u1"));
  // Kim sorts before nam. zz is held but missing from the expert list, so it is dropped; c1 is
  // listed but not held.
  EXPECT_THAT(ExtraDataCore().UserInfoData().ExpIdArraySortedByExpName(), ElementsAre("b1", "a1"));
}

}  // namespace
