/*
 * Checks how the manager turns server replies into its own state and into calls on the host. Tests
 * that need a reply build a frame, push it straight into the manager with Deliver and read the
 * outcome through a getter or through the messages and data recorded in host_, so that step needs
 * no socket. The login reply parser and the lookup tables are called as plain functions without a
 * manager. Within a test the steps share one manager, and several expectations rest on what an
 * earlier step left behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "session/api/login_reply.h"
#include "session/api/tests/api_test_support.h"
#include "session/codes/wide_field.h"
#include "session/net/net_mng_ctrl.h"

namespace {

using tavu_testing::LoopbackBrokerServer;
using zvkapi_testing::ApiFixture;
using zvkapi_testing::Bytes;
namespace lp = tavu_testing::login_phase;

// Hands a server frame to the manager as the controller would.
void Deliver(CQZSOpenApiMng& manager, const Bytes& frame) {
  // The buffer lives only for this call, so the manager has to finish with it before ReceiveNotify
  // returns.
  CZvkNetBufferEx buffer;
  buffer.SetData(frame.data(), static_cast<int32_t>(frame.size()));
  manager.ReceiveNotify(&buffer);
}

// Splits the code into the two numbers a frame carries: 760011 becomes 760 and 11, 865021 becomes
// 865 and 21.
Bytes FixedReply(int trCode, const std::vector<std::string>& texts) {
  return LoopbackBrokerServer::Frame(static_cast<uint16_t>(trCode / 1000),
                                     static_cast<uint16_t>(trCode % 1000), 3, 0,
                                     lp::FixedQueryBody(texts));
}

TEST(LoginReplyTest, FieldsAccountsAndShortReplies) {
  tavu_testing::LoginReplyFields fields;
  fields.netPort = 9001;
  fields.autoPort = 9002;
  // 0x90 has its top bit set, so the 0xFF90 expected below shows that the byte is widened with its
  // sign.
  fields.userCert = 0x90;
  fields.jijumGubun = "0 ";
  fields.accounts = 2;
  const Bytes body = lp::LoginReplyBody(fields);
  struct Case {
    size_t length;
    int accounts;
    const char16_t* name;
    int32_t netPort;
  };
  const Case kCases[] = {
      {body.size(), 2, u"홍길동", 9001},
      {body.size() - 1, 1, u"홍길동", 9001},  // the second account is cut: stops at the first
      {60, 0, u"", 9001},                     // short: later fields stay empty
      {2, 0, u"", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.length);
    // A new record for each length, so that a field left unread by a short reply cannot show a
    // value from the longer case before it.
    auto user = std::make_unique<_TUserInfo>();
    TCertLoginInfo cert{};
    zvk::SetField(user->szUserID, u"given");
    zvklogin::ReadLoginReply(body.data(), c.length, *user, cert);
    EXPECT_EQ(user->nAccountCount, c.accounts);
    EXPECT_EQ(zvk::FieldText(user->szUserName), c.name);
    // At length 60 the port is already 9001 while the name is still empty, so the port comes
    // before the name in the reply.
    EXPECT_EQ(user->nNetPort, c.netPort);
    if (c.length == body.size()) {
      EXPECT_EQ(zvk::FieldText(user->szUserID), u"user01");
      EXPECT_EQ(user->nUserCert, 0xFF90);
      EXPECT_EQ(cert.chUserKind, u'0');
      EXPECT_EQ(user->nMaxLoginCount, 3);
      EXPECT_EQ(zvk::FieldText(user->Accounts[1].szAccountNick), u"nick1");
      EXPECT_EQ(user->nAutoMode, 1);
    } else if (c.length == 2) {
      EXPECT_EQ(zvk::FieldText(user->szUserID), u"given");
    }
  }
}

TEST(LoginReplyTest, AccountsBeyondTheTableAreReadPast) {
  tavu_testing::LoginReplyFields fields;
  // One more than the 400 accounts the count may reach.
  fields.accounts = 401;
  const Bytes body = lp::LoginReplyBody(fields);
  auto user = std::make_unique<_TUserInfo>();
  TCertLoginInfo cert{};
  zvklogin::ReadLoginReply(body.data(), body.size(), *user, cert);
  EXPECT_EQ(user->nAccountCount, 400);
  // A listed count larger than the accounts present stops at the last whole one.
  fields.accounts = 3;
  fields.listedAccounts = 9;
  const Bytes over = lp::LoginReplyBody(fields);
  // The record still holds the count of 400, so the 3 expected next also shows that a read starts
  // counting afresh.
  zvklogin::ReadLoginReply(over.data(), over.size(), *user, cert);
  EXPECT_EQ(user->nAccountCount, 3);
}

TEST(ApiTablesTest, ChannelCharactersAndCodeGroups) {
  // 809 follows 808 to show that '8' does not spread to the next code; 0 and -1 fall back to 'P'.
  const std::pair<int, char> kChannels[] = {
      {0, 'P'}, {808, '8'}, {809, 'P'}, {-1, 'P'}, {161, 'C'}};
  for (const auto& [code, channel] : kChannels)
    EXPECT_EQ(zvkapi::ChannelOfComCode(code), channel) << code;
  // The last pair is a group whose number comes back unchanged as the kind.
  const std::pair<int, int> kGroups[] = {{0, 1006}, {14, 36}, {403, 121}, {503, 1053}, {777, 777}};
  for (const auto& [group, kind] : kGroups)
    EXPECT_EQ(zvkapi::TableKindOfCodeGroup(group), kind) << group;
}

class QueriesTest : public ApiFixture {};

TEST_F(QueriesTest, ScramblingKeysAndAddresses) {
  // With these keys 'a' (0x61) gives 0x60 and 'b' (0x62) gives 0x63. '!' (0x21) gives 0x20, a
  // blank, and the second key turns that into 0x22.
  ApiConfig().xorKey = 0x01;
  ApiConfig().xorBlankKey = 0x02;
  // '!' ^ 1 is a blank at the end: scrambled once more so that the text never ends in one.
  EXPECT_EQ(manager_->MakeXOR(u"ab!"), std::u16string(u"\x60\x63\x22"));
  const std::u16string first = manager_->GenerateServiceModeKey();
  const std::u16string second = manager_->GenerateServiceModeKey();
  // The prefix takes 18 characters, which leaves 24 for the random part.
  EXPECT_EQ(first.size(), 42u);
  EXPECT_EQ(first.substr(0, 18), u"QZSOPENAPI_SVCKEY_");
  EXPECT_NE(first, second);  // drawn at random, not from the clock
  EXPECT_EQ(manager_->ServiceModeKey(), second);
  EXPECT_EQ(manager_->ConversionDnsToIPAddress(u"10.1.2.3"), u"10.1.2.3");
  EXPECT_EQ(manager_->ConversionDnsToIPAddress(u"9-not-resolved"), u"9-not-resolved");
  EXPECT_EQ(manager_->ConversionDnsToIPAddress(u"localhost"), u"127.0.0.1");
}

TEST_F(QueriesTest, ServerModesSetTheFlagsAndTheApiMode) {
  struct Case {
    int mode;
    int motu, global, apiMode;
  };
  // Each login runs after the previous one: "unchanged" keeps the last API mode.
  const Case kCases[] = {{13, 1, 1, 1}, {32, 0, 0, 4}, {5, 0, 0, 4},
                         {22, 0, 0, 2}, {31, 0, 0, 3}, {4, 1, 0, 3}};
  ApiConfig().loginPort = 1;  // nothing listens: each login stops at its connection
  // Each login returns 2 and the flags still follow the mode, so they are set before the
  // connection succeeds. The order of the rows counts: mode 5 expects the 4 left by mode 32, and
  // mode 4 the 3 left by mode 31.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(manager_->QZS_Login(u"user01", u"pw", u"", c.mode, 0), 2);
    EXPECT_EQ(manager_->IsMotu(), c.motu);
    EXPECT_EQ(manager_->IsGlobalHTS(), c.global);
    EXPECT_EQ(manager_->ApiMode(), c.apiMode);
  }
  EXPECT_EQ(manager_->QZS_Login(u"zen_badge_mode", u"pw", u"", 4, 0), 2);
  EXPECT_EQ(manager_->IsCertLogin(), 0);
}

TEST_F(QueriesTest, FixedRepliesSetTheFlags) {
  Deliver(*manager_, FixedReply(760011, {"a", "b", "10000000"}));
  EXPECT_EQ(manager_->QZS_GetForeignStockReal(70), 0);
  EXPECT_EQ(manager_->QZS_GetForeignStockReal(71), 1);
  EXPECT_EQ(manager_->QueryDone()[0], 1);
  Deliver(*manager_, FixedReply(760011, {"a", "b", "1111111"}));  // 7 characters: no change
  EXPECT_EQ(manager_->QZS_GetForeignStockReal(71), 1);
  // -1 here, before the 760024 reply has arrived; the same type reads 1 after it.
  EXPECT_EQ(manager_->QZS_GetForeignStockReal(87), -1);
  Deliver(*manager_, FixedReply(760024, {"", "100", "010"}));
  EXPECT_EQ(manager_->QZS_GetForeignStockReal(87), 1);
  // Negative answers exist beside 0 and 1, so a caller has to compare with 1 and not just test for
  // non-zero.
  EXPECT_EQ(manager_->QZS_GetForeignStockReal(13), -2);
  EXPECT_EQ(manager_->QZS_GetForeignStockReal(1), 1);
  EXPECT_EQ(manager_->QZS_GetForeignStockRealByCode(u"T_NOWHERE"), 0);
  Deliver(*manager_, FixedReply(865021, {"Y", "N", "", "Y", "Y", "Y", "Y", "Y"}));
  // "Y" becomes 1, while "N" and an empty text both become -1.
  EXPECT_EQ(manager_->FuturePricing(), (std::array<int32_t, 8>{1, -1, -1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(manager_->IsForeignFuturePricing(u"CME"), 1);
  // The name is matched with its case: "cme" does not find what "CME" finds.
  EXPECT_EQ(manager_->IsForeignFuturePricing(u"cme"), -1);
  EXPECT_EQ(manager_->IsForeignFuturePricing(u"CBOT"), -1);
  EXPECT_EQ(manager_->QZS_GetUserData(static_cast<ENUM_USER_DATA_TYPE>(2)), u"");
  EXPECT_EQ(manager_->QZS_GetCodeInfoByIndex(201, -1), nullptr);
  EXPECT_EQ(manager_->QZS_GetCodeCount(201), 0);
}

TEST_F(QueriesTest, PricingRepliesKeepTheHostsLogSwitch) {
  EXPECT_EQ(manager_->QZS_EnableLogging(1), 0);  // stored for the session connection
  ASSERT_TRUE(LoginSimulated());
  EXPECT_TRUE(manager_->SessionNetMng()->IsNetLogEnabled());
  // On first, then off: a reply or a query that forced the switch either way would fail in one of
  // the two rounds.
  for (int on : {1, 0}) {
    SCOPED_TRACE(on);
    manager_->QZS_EnableLogging(on);
    Deliver(*manager_, FixedReply(865021, {"Y", "Y", "Y", "Y", "Y", "Y", "Y", "Y"}));
    EXPECT_EQ(manager_->SessionNetMng()->IsNetLogEnabled(), on == 1);
    manager_->IsForeignFuturePricing(u"XX");
    EXPECT_EQ(manager_->SessionNetMng()->IsNetLogEnabled(), on == 1);
  }
}

TEST_F(QueriesTest, RestartMessageBecomesASystemNotice) {
  ASSERT_TRUE(LoginSimulated());
  // Without this, messages[0] below could be one that the login produced.
  host_.messages.clear();
  platform::PostMessage(manager_->GetSafeHwnd(), zvkupdate::kMsgNeedToRestart);
  // PostMessage only queues the message, so the notice has to be waited for.
  ASSERT_TRUE(Until([&] { return host_.Has(26); }));
  EXPECT_EQ(host_.messages[0].text, u"시스템정보");
}

TEST_F(QueriesTest, RepliesAndNoticesReachTheHost) {
  manager_->ReceiveSpecialInfo2(33, 2, 3);
  // A first number of 0 selects the text without any counts.
  manager_->ReceiveSpecialInfo2(33, 0, 3);
  manager_->ReceiveSpecialInfo(22);
  ASSERT_EQ(host_.messages.size(), 3u);
  EXPECT_EQ(host_.messages[0].text, u"동일 아이디로 2 번째 접속입니다. 최대 접속 수는 3 입니다.");
  EXPECT_EQ(host_.messages[1].text, u"동일 아이디로 다른 사용자가 접속하였습니다.");
  EXPECT_EQ(host_.messages[2].text, u"시스템정보");
  EXPECT_EQ(host_.messages[2].windowId, 2);

  struct Case {
    uint16_t high, low;
    bool passed;
  };
  // 99999 and 990001 lie just outside the codes that pass, 100000 and 990000 on their edges.
  // 760024 lies between them but stays inside the manager, which uses that reply for its own
  // flags.
  const Case kCases[] = {
      {990, 0, true}, {990, 1, false}, {99, 999, false}, {760, 24, false}, {100, 0, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.high * 1000 + c.low);
    host_.data.clear();
    Deliver(*manager_, LoopbackBrokerServer::Frame(c.high, c.low, 5, 0, Bytes(8, 0)));
    EXPECT_EQ(host_.data.size(), c.passed ? 1u : 0u);
  }
  // A reply message (flag at 18, empty text) goes out as a message, not as data.
  host_.messages.clear();
  host_.data.clear();
  // Byte 2 of the body is byte 18 of the frame, after 16 bytes of header. 500 and 1 join to the
  // code 500001.
  Deliver(*manager_, LoopbackBrokerServer::Frame(500, 1, 9, 0, Bytes{0, 0, 1, 0, 0, 0, 0, 0}));
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].code, 500001);
  EXPECT_EQ(host_.messages[0].text, u"");
  EXPECT_EQ(host_.messages[0].windowId, 9);
  EXPECT_TRUE(host_.data.empty());
}

TEST_F(QueriesTest, NothingBeforeTheSessionAndNoNotifySet) {
  // A second manager beside the fixture's, with no login and no callback object: the calls below
  // must return a plain result.
  CQZSOpenApiMng bare;
  CZvkNetBufferEx request;
  EXPECT_EQ(bare.QZS_Request(5, 760100, &request), 0);
  bare.AttachWindowID(5);
  bare.ReceiveSpecialInfo(22);  // no callback object: skipped
  EXPECT_EQ(bare.QZS_RealRegist(0x11, u"005930"), 0);
  EXPECT_EQ(bare.QZS_RealRegist(-9999, u"whatever"), 0);
  EXPECT_EQ(bare.QZS_EnableLogging(1), 0);
  EXPECT_EQ(bare.QZS_SetPath(u"   "), 0);
  EXPECT_EQ(bare.BasePath(), bare.GetAppPath());
  // Shutting down without a session, and doing so twice, returns 1 both times.
  EXPECT_EQ(bare.QZS_Shutdown(), 1);
  EXPECT_EQ(bare.QZS_Shutdown(), 1);
  EXPECT_EQ(bare.QZS_AddUserAccForEmp(nullptr), 0);
  EXPECT_EQ(bare.GoMessageLoop(), 1);
  EXPECT_EQ(bare.QZS_GetUserInfo(u"", u"", u""), 0);
  // Stops the test when no dialog was recorded, since back() on an empty list is undefined.
  ASSERT_FALSE(settings_.Dialogs().Messages().empty());
  EXPECT_EQ(settings_.Dialogs().Messages().back().text, "로그인을 먼저 해주세요.");
}

}  // namespace
