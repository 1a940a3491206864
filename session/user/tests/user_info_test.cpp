/*
 * Feeds login records into the user information object and reads them back through its plain and
 * Disp getters. Most tests follow one path: build a zeroed record, fill some fields, call
 * SetUserInfo, then check what the object reports. Beyond simple copies they cover trimming,
 * cutting to field length, sign extension, the account table limit, run level decoding, and the
 * host settings that outlive a login. The fixture resets the singletons around each test, so no
 * state passes between tests.
 */
#include "session/user/user_info.h"

#include <gtest/gtest.h>

#include <set>

#include "session/user/tests/user_fixture.h"

namespace {

using user_fixture::Account;
using user_fixture::AddAccount;
using user_fixture::Record;
using UserInfo = user_fixture::UserInfoTest;

// One customer record with distinct values per field, so a getter that reads the wrong field gives
// a visibly wrong answer.
TEST_F(UserInfo, LoginRecordAnswersEveryGetterAndDispForm) {
  auto r = Record(u"12");
  zvk::SetField(r->szUserID, u"kim01");
  zvk::SetField(r->szServerIP, u"10.1.2.3");
  zvk::SetField(r->szServerTime, u"20261216113000");
  // The trailing space counts: "0 " gives user kind 1 below, while a bare "0" would give 8.
  zvk::SetField(r->szJijumGubun, u"0 ");
  zvk::SetField(r->szJuminNum, u"8001011234567");
  zvk::SetField(r->szCustomerID, u"C000000001");
  zvk::SetField(r->szUserName, u"김철수   ");
  zvk::SetField(r->szUserPassword, u"secret  ");
  zvk::SetField(r->szJijumCode, u"00101");
  zvk::SetField(r->szBujumCode, u"002");
  zvk::SetField(r->szChurijumCode, u"00301");
  zvk::SetField(r->szCertDN, u"cn=kim");
  zvk::SetField(r->szCertSn, u"123456789012345");
  zvk::SetField(r->szSecureCard, u"Y1");
  zvk::SetField(r->szEmergency, u"NNN");
  zvk::SetField(r->szPhysicalMAC, u"001122334455");
  r->nNetPort = 9100;
  r->nAutoPort = 9200;
  r->nAutoMode = 1;
  r->nMaxLoginCount = 3;
  r->nLoginCount = 2;
  CZvkUserInfo& u = User();
  u.SetUserInfo(r.get());

  EXPECT_EQ(std::u16string(u.GetUserID()), u"kim01");
  EXPECT_EQ(u.DispGetUserID(), u"kim01");
  EXPECT_EQ(u.DispGetUserName(), u"김철수");
  EXPECT_EQ(std::u16string(u.GetUserPassword()), u"secret");
  EXPECT_EQ(u.DispGetJuminNum(), u"8001011234567");
  EXPECT_EQ(u.GetCustomerID(), u"C000000001");
  EXPECT_EQ(std::u16string(u.GetServerIP()), u"10.1.2.3");
  EXPECT_EQ(u.DispGetServerDate(), u"20261216113000");
  EXPECT_EQ(u.DispGetJijumCode(), u"00101");
  EXPECT_EQ(u.DispGetBujumCode(), u"002");
  EXPECT_EQ(u.DispGetChurijumCode(), u"00301");
  EXPECT_EQ(u.DispGetCertDn(), u"cn=kim");
  EXPECT_EQ(u.DispGetCertSn(), u"123456789012345");
  EXPECT_EQ(u.GetSecureCard(), u"Y1");
  EXPECT_EQ(u.GetEmergency(), u"NNN");
  EXPECT_EQ(u.GetNetPort(), 9100);
  EXPECT_EQ(u.GetAutoPort(), 9200);
  EXPECT_EQ(u.GetAutoMode(), 1);
  EXPECT_EQ(u.DispGetMaxLoginCount(), 3);
  EXPECT_EQ(u.GetLoginCount(), 2);
  EXPECT_EQ(u.DispGetUserKind(), 1);
  EXPECT_EQ(u.DispIsCustomer(), 1);
  EXPECT_EQ(u.DispGetCustLevel(), 0);
  EXPECT_EQ(u.GetPhysicalMAC(), u"001122334455");
  EXPECT_EQ(u.DispGetHDSerialNumber(), u"");

  // Setters cut to the field length: 16 characters of server time become 14, and four-character
  // flags become three.
  u.SetServerTime(u"2026121611300099");
  u.SetSecureCard(u"ABCD");
  u.SetEmergency(u"YYYY");
  EXPECT_EQ(u.GetServerTime(), u"20261216113000");
  EXPECT_EQ(u.GetSecureCard(), u"ABC");
  EXPECT_EQ(u.GetEmergency(), u"YYY");
}

// Reply bytes of 0x80 and above are widened as signed values: 0x80 becomes -128 as an int and
// 0xFF80 as a character, and 0xFF becomes 0xFFFF. Code comparing these flags must expect the
// extended values.
TEST_F(UserInfo, HighReplyBytesStaySignExtended) {
  auto r = Record(u"12");
  r->nUserCert = static_cast<int8_t>(0x80);
  r->chCertFlag = static_cast<char16_t>(static_cast<int8_t>(0xFF));
  r->chExtraFlag = static_cast<char16_t>(static_cast<int8_t>(0x80));
  User().SetUserInfo(r.get());
  EXPECT_EQ(User().GetUserCert(), -128);
  EXPECT_EQ(User().GetCertFlag(), std::u16string(1, u'\xFFFF'));
  EXPECT_EQ(User().GetUserInfo()->chExtraFlag, 0xFF80);
}

TEST_F(UserInfo, AccountCountStopsAtTheTable) {
  struct Case { int given, kept; };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{401, 400}, Case{-3, 0}}) {
    SCOPED_TRACE(c.given);
    auto r = Record(u"12");
    // Fills no more than the table holds; for the case of 401 just the count set afterwards
    // exceeds it.
    for (int i = 0; i < std::min(c.given, kMaxAccounts); ++i) {
      // Each account gets its own 11-digit number, for example i = 57 gives 10000005701, so a
      // short list cannot be blamed on duplicates.
      std::u16string number = u"100000";
      number += static_cast<char16_t>(u'0' + i / 100 % 10);
      number += static_cast<char16_t>(u'0' + i / 10 % 10);
      number += static_cast<char16_t>(u'0' + i % 10);
      number += u"01";
      AddAccount(*r, {number, u"A01010001"});
    }
    // Overrides the count kept by AddAccount, so that 401 and -3 reach SetUserInfo and must come
    // out as 400 and 0.
    r->nAccountCount = c.given;
    User().SetUserInfo(r.get());
    EXPECT_EQ(User().GetAccountCount(), c.kept);
    EXPECT_EQ(User().GetAccountList(AccountType_All)->size(), static_cast<size_t>(c.kept));
  }
}

TEST_F(UserInfo, RunLevelAndUserKind) {
  struct Case { std::u16string_view level; int asInt, customer, experience; };
  // The code 0B maps to 21 in either letter case, blanks give 0, and "7x" gives 7 from its leading
  // digit. Levels 12, 15 and 20 count as customers, 18 and 0B do not, and of these levels 15 alone
  // is experience mode.
  const Case kCases[] = {{u"0B", 21, 0, 0}, {u"0b", 21, 0, 0}, {u"15", 15, 1, 1}, {u"  ", 0, 0, 0},
                         {u"20", 20, 1, 0}, {u"18", 18, 0, 0}, {u"12", 12, 1, 0}, {u"7x", 7, 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.level.begin(), c.level.end()));
    auto r = Record(c.level);
    User().SetUserInfo(r.get());
    EXPECT_EQ(User().GetRunLevelAsInt(), c.asInt);
    EXPECT_EQ(User().IsCustomer(), c.customer);
    EXPECT_EQ(User().IsExperienceMode(), c.experience);
  }
  struct Kind { std::u16string_view gubun; int kind; };
  // Both characters must match: without the trailing space "0" falls to the default kind 8, as
  // does an empty field.
  for (const Kind k : {Kind{u"0 ", 1}, Kind{u"9 ", 2}, Kind{u"0", 8}, Kind{u"", 8}}) {
    auto r = Record(u"12");
    zvk::SetField(r->szJijumGubun, k.gubun);
    User().SetUserInfo(r.get());
    EXPECT_EQ(User().GetUserKind(), k.kind);
  }
}

TEST_F(UserInfo, MasterKeyMatchesOnlyOnceSet) {
  CZvkUserInfo& u = User();
  // Before a key is set even an empty text is refused; after an empty key is set explicitly, the
  // same text matches. The object therefore has to remember that a key was set, not just its text.
  EXPECT_EQ(u.IsMasterKey(u""), 0);
  EXPECT_EQ(u.DispIsMasterKey(u""), 0);
  u.SetMasterKey(u"Key1");
  EXPECT_EQ(u.IsMasterKey(u"Key1"), 1);
  // The Disp form reports true as -1, the plain form as 1.
  EXPECT_EQ(u.DispIsMasterKey(u"Key1"), -1);
  EXPECT_EQ(u.IsMasterKey(u"key1"), 0);
  u.DispSetMasterKey(u"");
  EXPECT_EQ(u.IsMasterKey(u""), 1);
}

TEST_F(UserInfo, HostFlagsSurviveALoginAndBlankNamesEmpty) {
  CZvkUserInfo& u = User();
  u.SetMachineAuth(u"");
  // An empty text is stored as a NUL character, and the getter returns it as a string of length
  // one, not as an empty string.
  EXPECT_EQ(u.GetMachineAuth(), std::u16string(1, u'\0'));
  u.DispSetAdditionalAuth(u"Yes");
  u.SetGlobalHTS(0x10002);
  u.SetEngMode(1);
  // The host values are set before this login on purpose: SetUserInfo must replace the record
  // without resetting them.
  auto r = Record(u"12");
  zvk::SetField(r->szUserName, u"     ");
  u.SetUserInfo(r.get());
  EXPECT_EQ(u.DispGetUserName(), u"");
  // One character is kept, so "Yes" reads back as "Y".
  EXPECT_EQ(u.GetAdditionalAuth(), u"Y");
  EXPECT_EQ(u.IsGlobalHTS(), 0x10002);
  // The Disp form returns the low 16 bits, so 0x10002 becomes 2, while the plain getter keeps the
  // full value.
  EXPECT_EQ(u.DispIsGlobalHts(), 2);
  EXPECT_EQ(u.IsEngMode(), 1);
  EXPECT_EQ(u.GetSmKey(), u"");
  // No certificate password was set here, so neither an empty nor a filled text may be accepted.
  EXPECT_EQ(u.IsValidCertPassword(u""), 0);
  EXPECT_EQ(u.DispIsValidCertPassword(u"pw"), 0);
}

TEST_F(UserInfo, DumpRedactsPasswordsAndPersonalNumber) {
  auto r = Record(u"12");
  zvk::SetField(r->szUserID, u"kim01");
  zvk::SetField(r->szUserPassword, u"TopSecretPw");
  zvk::SetField(r->szJuminNum, u"8001011234567");
  AddAccount(*r, {u"12345678901", u"A01010001"});
  // Set on the stored slot because the Account helper has no password member.
  zvk::SetField(r->Accounts[0].szAccountPWD, u"AccPw99");
  User().SetUserInfo(r.get());
  const std::u16string dump = User().Dump();
  // Guards against an empty dump, which would pass the absence checks below without proving
  // anything.
  EXPECT_NE(dump.find(u"kim01"), std::u16string::npos);
  for (std::u16string_view secret : {u"TopSecretPw", u"8001011234567", u"AccPw99"})
    EXPECT_EQ(dump.find(secret), std::u16string::npos);
}

TEST_F(UserInfo, ExportedAccessorIsTheSingleton) {
  EXPECT_EQ(ZvkGetUserInfo(), CZvkUserInfo::GetInstance());
  // Runs after the first check has created the object, so TryInstance has an instance to return.
  EXPECT_EQ(ZvkGetUserInfo(), CZvkUserInfo::TryInstance());
}

}  // namespace
