/*
 * Checks how the user information files accounts into its numbered lists, looks them up, changes
 * their attributes and tracks certification. Most tests build a login record, pass it to
 * SetUserInfo and read the result back through the public calls. Records made with "12" act as
 * customer logins, whose accounts are filed into the lists, and those made with "18" as staff
 * logins, whose table accounts are not. Staff lists are filled through SetSalesAccount instead.
 */
#include <gtest/gtest.h>

#include <set>

#include "session/user/tests/user_fixture.h"
#include "session/user/user_info.h"

namespace {

using user_fixture::Account;
using user_fixture::AddAccount;
using user_fixture::MakeAccount;
using user_fixture::Record;
using Accounts = user_fixture::UserInfoTest;

// Collects the numbers of all lists that hold the account. A set hides a number entered twice in
// one list, so the test of repeated filing compares the list text instead.
std::set<int> ListsHolding(CZvkUserInfo& u, std::u16string_view number) {
  std::set<int> lists;
  for (int i = 0; i < kAccountListCount; ++i)
    for (CAccountInfo* a : *u.GetAccountList(i))
      if (a->PlainNumber() == number) lists.insert(i);
  return lists;
}

// The rows vary product code, kind and owner mark. The second and third differ only in the owner
// mark 'I', which adds list 51. Every row lands in list 62, while the 'X' kind, A06 and A07 rows
// stay out of list 50.
TEST_F(Accounts, FilingByProductKindAndOwner) {
  struct Case { Account account; std::set<int> lists; };
  const Case kCases[] = {
      {{u"10000000001", u"A01010001", u'7', u'I'},
       {58, 59, 5, 57, 66, 61, 65, 6, 68, 60, 3, 1, 2, 0, 62, 51, 50, 52, 56, 53}},
      {{u"10000000002", u"A05010001", u'X', 0}, {9, 65, 13, 62}},
      {{u"10000000003", u"A05010001", u'X', u'I'}, {9, 65, 13, 62, 51}},
      {{u"10000000004", u"A07010001", u'1', u'I'}, {15, 62, 51, 56}},
      {{u"10000000005", u"B01010001", u'1', 0}, {62, 50, 53}},
      {{u"10000000006", u"A01030001", u'1', 0}, {67, 62, 50, 53}},
      {{u"10000000007", u"A05020001", u'4', 0}, {10, 62, 50, 53}},
      {{u"10000000008", u"A05010001", u'4', 0}, {9, 65, 55, 59, 8, 11, 62, 50, 53}},
      {{u"10000000009", u"A06010001", u'1', u'I'}, {14, 61, 65, 68, 62, 51, 53}},
      {{u"10000000010", u"A03040024", u'1', 0}, {58, 59, 7, 57, 66, 61, 65, 62, 50, 53}},
      {{u"10000000011", u"A02010006", u'1', 0}, {58, 55, 54, 66, 62, 50, 53}},
      {{u"10000000012", u"A01010002", u'6', 0}, {58, 59, 5, 57, 66, 61, 65, 2, 1, 62, 50, 53}},
  };
  auto r = Record(u"12");
  for (const Case& c : kCases) AddAccount(*r, c.account);
  // All rows are filed by a single login, so each account must reach its lists with the others
  // present.
  User().SetUserInfo(r.get());
  for (const Case& c : kCases) {
    // The digits are plain ASCII, so narrowing each char16_t to char loses nothing in the trace
    // text.
    SCOPED_TRACE(std::string(c.account.number.begin(), c.account.number.end()));
    EXPECT_EQ(ListsHolding(User(), c.account.number), c.lists);
  }
  // The nick takes the owner name when it was empty.
  EXPECT_EQ(std::u16string(User().GetAccountInfoByIndex(0)->GetDisplayName(1)), u"홍길동");
}

// Two records carry the same number under different products. The full list shows it once, and the
// A05 list still receives it through the second record.
TEST_F(Accounts, FilingTwiceKeepsOneEntryAndStaffLoginFilesNothing) {
  auto r = Record(u"12");
  AddAccount(*r, {u"10000000001", u"A01010001"});
  AddAccount(*r, {u"10000000001", u"A05010001"});
  User().SetUserInfo(r.get());
  EXPECT_EQ(User().GetAccList(AccountType_All), u"100-00-000001;");
  EXPECT_EQ(User().GetAccList(AccountType_A05), u"100-00-000001;");
  auto staff = Record(u"18");
  AddAccount(*staff, {u"10000000001", u"A01010001"});
  // The staff login also empties the lists left by the customer login; its one account is counted
  // in the table but not filed.
  User().SetUserInfo(staff.get());
  EXPECT_EQ(User().GetAccList(AccountType_All), u"");
  EXPECT_EQ(User().GetAccountCount(), 1);
}

// Trailing blanks go before the length is counted, so the last case is treated as 11 characters.
// Ten characters match neither dash pattern and stay as they are.
TEST_F(Accounts, NumbersFormatAndLookUpWithOrWithoutDashes) {
  struct Case { std::u16string_view number, dashed; };
  const Case kCases[] = {{u"12345678901", u"123-45-678901"}, {u"123456789012", u"1234-5678-9012"},
                         {u"1234567890", u"1234567890"}, {u"12345678901  ", u"123-45-678901"}};
  for (const Case& c : kCases) {
    CAccountInfo a;
    a.m_Info = MakeAccount({c.number, u"A01010001"});
    EXPECT_EQ(std::u16string(a.GetAccountNo(1)), c.dashed);
  }
  auto r = Record(u"12");
  AddAccount(*r, {u"12345678901", u"A01010001", u'1', u'I', u"ID0000000000001"});
  User().SetUserInfo(r.get());
  EXPECT_NE(User().FindAccountInfo(u"123-45-678901"), nullptr);
  // The key may be an account ID as well as a number, and the number comes back without dashes.
  EXPECT_EQ(User().GetAccInfo(AccountInfo_AccountNo, u"ID0000000000001"), u"12345678901");
  EXPECT_EQ(User().GetAccInfo(AccountInfo_OwnerGubun, u"12345678901"), u"I");
  // The account record has no rate field, so the answer is an empty text.
  EXPECT_EQ(User().GetAccInfo(AccountInfo_Rate, u"12345678901"), u"");
  EXPECT_EQ(User().SetAccCert(u"123-45-678901", 1), 1);
  EXPECT_EQ(User().GetAccCert(u"12345678901"), 1);
  // An unknown number is answered with 0.
  EXPECT_EQ(User().SetAccCert(u"999", 1), 0);
}

TEST_F(Accounts, AttributeSettersRefuseWrongLengths) {
  auto r = Record(u"12");
  AddAccount(*r, {u"12345678901", u"A01010001", u'1', 0});
  User().SetUserInfo(r.get());
  // The owner mark was filed as a zero character, which reads back as an empty text and not as one
  // NUL.
  EXPECT_EQ(User().GetAccInfo(AccountInfo_OwnerGubun, u"12345678901"), u"");
  struct Case { int selector; std::u16string value; int result; };
  // The cases run in order on one account and probe both sides of the limits: 100 password
  // characters pass and 101 fail. The nick of 40 characters and a blank fails because its length
  // is taken before trimming. The kind cannot be set this way at all.
  const Case kCases[] = {{AccountInfo_AccountID, u"SHORT", 0},
                         {AccountInfo_AccountID, u"ID0000000000001", 1},
                         {AccountInfo_AccountType, u"A0101", 0},
                         {AccountInfo_Password, std::u16string(101, u'p'), 0},
                         {AccountInfo_Password, std::u16string(100, u'p'), 1},
                         {AccountInfo_Nick, std::u16string(40, u'n') + u" ", 0},
                         {AccountInfo_Nick, u"  내 계좌 ", 1},
                         {AccountInfo_TypeOldNew, u"NO", 0},
                         {AccountInfo_TypeOldNew, u"N", 1},
                         {AccountInfo_Kind, u"1", 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(User().SetAccInfo(c.selector, u"12345678901", c.value), c.result);
  }
  // Only the outer blanks were trimmed; the one inside the nick stays.
  EXPECT_EQ(User().GetAccInfo(AccountInfo_Nick, u"12345678901"), u"내 계좌");
  EXPECT_EQ(User().GetAccInfo(AccountInfo_TypeOldNew, u"12345678901"), u"N");
}

TEST_F(Accounts, RecentAccountsForeignListAndCertification) {
  auto r = Record(u"12");
  AddAccount(*r, {u"12345678901", u"A01010001"});
  AddAccount(*r, {u"12345678902", u"A03010001"});
  User().SetUserInfo(r.get());
  // The list argument is 0, yet the recent account shows in the A03 and full lists that hold it.
  // The A01 list does not hold it and stays without one.
  User().SetRecentAccount(0, u"123-45-678902 ");
  EXPECT_EQ(User().GetRecentAccount(AccountType_A03), u"123-45-678902");
  EXPECT_EQ(User().GetRecentAccount(AccountType_All), u"123-45-678902");
  EXPECT_EQ(User().GetRecentAccount(AccountType_A01), u"");
  // Valid list numbers end at 69, so 70 gives an empty text.
  EXPECT_EQ(User().GetRecentAccount(70), u"");

  // The text holds a dashed number, an empty entry, an unknown number and the first number again
  // without dashes. Only one entry remains.
  User().SetForeignAccList(u"123-45-678902;;99999999999;12345678902");
  EXPECT_EQ(User().GetAccList(AccountType_Foreign), u"123-45-678902;");

  // A customer session does not clear certification by list.
  User().SetAccCert(u"12345678901", 1);
  User().ClearAccCert(AccountType_All, u"");
  EXPECT_EQ(User().GetAccCert(u"12345678901"), 1);
  EXPECT_EQ(User().GetAccountList(-1), nullptr);
}

TEST_F(Accounts, EmployeeAccountsStopAtTheTable) {
  auto r = Record(u"18");
  // Raising the count alone leaves one free place in the table, without filling the records before
  // it.
  r->nAccountCount = kMaxAccounts - 1;
  User().SetUserInfo(r.get());
  _TAccountInfo extra = MakeAccount({u"12345678901", u"A01010001"});
  zvk::SetField(extra.szAccountPWD, u"pw   ");
  EXPECT_EQ(User().AddUserAccForEmp(&extra), 1);
  // The table is full after the first call, and the refused one leaves the count at the maximum.
  EXPECT_EQ(User().AddUserAccForEmp(&extra), 0);
  EXPECT_EQ(User().GetAccountCount(), kMaxAccounts);
  // The password was handed over as "pw" and three blanks; the blanks are gone in the table.
  EXPECT_EQ(std::u16string(User().GetAccountInfoByIndex(kMaxAccounts - 1)->GetAccountPWD()), u"pw");
  // An account added for an employee goes into the table only, not into the full list.
  EXPECT_EQ(User().GetAccountList(AccountType_All)->size(), 0u);
}

TEST_F(Accounts, StaffSalesAccountsMergeAndClearCertification) {
  auto staff = Record(u"18");
  User().SetUserInfo(staff.get());
  int merged = 0;
  EXPECT_EQ(User().SetSalesAccount(u"123-45-678901", u"", u"A01010001", u"1", u"", u"홍길동", -1, u"S", merged, 0), 1);
  // A number of four characters is refused, and so is the password of 101 characters in the next
  // call.
  EXPECT_EQ(User().SetSalesAccount(u"1234", u"", u"A01010001", u"1", u"", u"", -1, u"", merged, 0), 0);
  EXPECT_EQ(User().SetSalesAccount(u"12345678902", u"", u"A01010001", u"1", std::u16string(101, u'p'), u"", -1, u"",
                                   merged, 0),
            0);
  // Type 5 is one of the account's lists: it merges into the held account with the new ID.
  EXPECT_EQ(User().SetSalesAccount(u"12345678901", u"ID0000000000001", u"A01010001", u"1", u"pw", u"김철수",
                                   AccountType_A01, u"", merged, 0),
            0);
  // A merge answers 0 just as a refusal does, so only this flag tells the two apart.
  EXPECT_EQ(merged, 1);
  CAccountInfo* held = User().GetAccountList(AccountType_StaffAccounts)->front();
  EXPECT_EQ(std::u16string(held->GetAccountID()), u"ID0000000000001");
  EXPECT_EQ(std::u16string(held->GetAccountPWD()), u"pw");
  // The ID arrived with the merge, so finding the number by it shows that the held account itself
  // was updated.
  EXPECT_EQ(User().GetAccInfo(AccountInfo_AccountNo, u"ID0000000000001"), u"12345678901");
  // A type the account does not belong to files nothing.
  EXPECT_EQ(User().SetSalesAccount(u"12345678903", u"", u"A01010001", u"1", u"", u"", AccountType_A07, u"", merged, 0), 0);
  EXPECT_EQ(User().SetSalesAccount(u"12345678903", u"", u"A01010001", u"1", u"pw3", u"", AccountType_Foreign, u"",
                                   merged, 0),
            1);
  EXPECT_EQ(User().GetAccList(AccountType_Foreign), u"123-45-678903;");
  // The later account stands in front of the earlier one.
  EXPECT_EQ(User().GetAccList(AccountType_StaffAccounts), u"123-45-678903;123-45-678901;");

  held->SetCertified(1);
  // With an empty number no account is spared. Unlike in the customer session, the staff session
  // does clear the flag, and the password with it.
  User().ClearAccCert(AccountType_StaffAccounts, u"");
  EXPECT_EQ(held->IsCertified(), 0);
  EXPECT_EQ(std::u16string(held->GetAccountPWD()), u"");
}

// Run under the leak checker: every heap account goes with the next login, whatever the session.
TEST_F(Accounts, StaffSalesAndCustomerLoginsInARowLeaveNothingBehind) {
  int merged = 0;
  // The record is a temporary that dies at the end of this statement, so the test relies on
  // SetUserInfo keeping no pointer into it.
  User().SetUserInfo(Record(u"18").get());
  User().SetSalesAccount(u"12345678901", u"", u"A01010001", u"1", u"", u"", -1, u"", merged, 0);
  auto customer = Record(u"12");
  AddAccount(*customer, {u"12345678909", u"A01010001"});
  User().SetUserInfo(customer.get());
  // The customer login has dropped the sales account of the staff session before it.
  EXPECT_EQ(User().GetAccList(AccountType_StaffAccounts), u"");
  EXPECT_EQ(User().SetSalesAccount(u"12345678902", u"", u"A01010001", u"1", u"", u"", -1, u"", merged, 0), 1);
  EXPECT_EQ(User().GetAccList(AccountType_All), u"123-45-678909;123-45-678902;");
  // Logging in again with the same record brings back its own account but not the sales account
  // added in between.
  User().SetUserInfo(customer.get());
  EXPECT_EQ(User().GetAccList(AccountType_All), u"123-45-678909;");
  User().SetUserInfo(Record(u"18").get());
  // This account is still held when the test body ends, so the leak check covers the teardown as
  // well.
  User().SetSalesAccount(u"12345678903", u"", u"A01010001", u"1", u"", u"", -1, u"", merged, 0);
}

// Both pairs of calls work on the same marks but answer differently: a set mark reads as -1
// through DispGetManagerCert and as 1 through GetManagerCert, even when it was set with 7. A name
// never set reads as 0.
TEST_F(Accounts, ManagerCertificates) {
  CZvkUserInfo& u = User();
  EXPECT_EQ(u.GetManagerCert(u"A"), 0);
  u.SetManagerCert(u"A", 1);
  u.DispSetManagerCert(u"B", 7);
  EXPECT_EQ(u.DispGetManagerCert(u"A"), -1);
  EXPECT_EQ(u.GetManagerCert(u"B"), 1);
  u.SetManagerCert(u"A", 0);
  EXPECT_EQ(u.GetManagerCert(u"A"), 0);
}

TEST(AccountInfo, ClearPasswordAndNickLimits) {
  CAccountInfo a;
  EXPECT_EQ(a.SetAccountPWD(u"pw"), 1);
  a.ClearAccountPWD();
  EXPECT_EQ(std::u16string(a.GetAccountPWD()), u"");
  // Forty characters are the longest nick accepted; the next line goes one over.
  EXPECT_EQ(a.SetAccountNick(std::u16string(40, u'n')), 1);
  EXPECT_EQ(a.SetAccountNick(std::u16string(41, u'n')), 0);
}

}  // namespace
