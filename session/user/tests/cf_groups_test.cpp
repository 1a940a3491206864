/*
 * Exercises the futures account groups held by the user information object, with groups and
 * accounts built on the heap by two small helpers. Groups added to the user object are then
 * reached through lookups by number or ID, list texts and the recent account. The tests also pin
 * what deleting or re-initialising a group does to pointers into it, and how directly supplied
 * accounts depend on the run level of the login record set before them.
 */
#include <gtest/gtest.h>

#include "session/user/tests/user_fixture.h"
#include "session/user/user_info.h"

namespace {

using user_fixture::Record;
using CfGroups = user_fixture::UserInfoTest;

// Returns a heap object that the caller must place in a group or a smart pointer. The type text
// carries two trailing spaces so that the attribute test shows them being trimmed.
CCommodityFuturesAccountInfo* CfAccount(std::u16string_view number, std::u16string_view id = u"", int certified = 0) {
  auto* a = new CCommodityFuturesAccountInfo();
  zvk::SetField(a->m_Info.szAccountNo, number);
  zvk::SetField(a->m_Info.szAccountID, id);
  zvk::SetField(a->m_Info.szAccountType, u"C01010001  ");
  zvk::SetField(a->m_Info.szRate, u"0.015");
  a->m_Info.nCertified = certified;
  return a;
}

// Accounts are added in the order given, which the index and first-match checks below rely on. The
// new group belongs to the caller until it is handed to the user object.
CZvkCF_AccountGroup* Group(std::u16string name, std::initializer_list<CCommodityFuturesAccountInfo*> accounts) {
  auto* g = new CZvkCF_AccountGroup();
  g->SetGroupName(name);
  for (auto* a : accounts) g->AddAccountInfo(a, 1);
  return g;
}

TEST_F(CfGroups, LookupsSearchTheAllGroupFirst) {
  CZvkUserInfo& u = User();
  u.AddCF_AccountGroup(Group(u"A", {CfAccount(u"11111111111")}));
  u.AddCF_AccountGroup(Group(u"전체", {CfAccount(u"22222222222", u"ID2"), CfAccount(u"33333333333")}));
  // Without dashes this is 11111111111, which exists in group A, but with 전체 present that group
  // alone is searched.
  EXPECT_EQ(u.FindCF_AccountInfo(u"111-11-111111"), nullptr);
  ASSERT_NE(u.FindCF_AccountInfo(u"222-22-222222"), nullptr);
  // For the number selector the key is an account ID; the selectors after it take an account
  // number as key.
  EXPECT_EQ(u.GetCF_AccInfo(AccountInfo_AccountNo, u"ID2"), u"22222222222");
  EXPECT_EQ(u.GetCF_AccInfo(AccountInfo_AccountType, u"22222222222"), u"C01010001");
  EXPECT_EQ(u.GetCF_AccInfo(AccountInfo_Rate, u"22222222222"), u"0.015");
  EXPECT_EQ(u.GetCF_AccInfo(AccountInfo_Kind, u"22222222222"), u"");
  EXPECT_EQ(u.GetGlobalGroupList(), u"A;전체;");
  EXPECT_EQ(u.GetGlobalGroupAccListByIndex(1), u"22222222222;33333333333;");
  EXPECT_EQ(u.DispGetGlobalAccListByName(u"A"), u"11111111111;");
  // Groups are indexed from 0 in the order added, so with two groups index 2 is out of range and
  // yields an empty text.
  EXPECT_EQ(u.GetGlobalGroupAccListByIndex(2), u"");

  EXPECT_EQ(u.GetCF_DeleteGroup(u"전체"), 1);
  // Only one other group is left: it is searched.
  EXPECT_NE(u.FindCF_AccountInfo(u"11111111111"), nullptr);
  u.InitCF_AccountGroup(0);
  EXPECT_EQ(u.GetGlobalGroupList(), u"");
  EXPECT_EQ(u.FindCF_AccountInfo(u"11111111111"), nullptr);
}

TEST_F(CfGroups, GroupMembersFindMoveAndClearCertification) {
  std::unique_ptr<CZvkCF_AccountGroup> g(
      Group(u"G", {CfAccount(u"11111111234", u"", 1), CfAccount(u"22221111234", u"", 1), CfAccount(u"333333335678")}));
  // Lives on the stack, so a refused add must leave it with the caller; a group that kept it would
  // later free memory it does not own.
  CCommodityFuturesAccountInfo duplicate;
  zvk::SetField(duplicate.m_Info.szAccountNo, u"11111111234");
  EXPECT_EQ(g->AddAccountInfo(&duplicate, 1), 0);
  // Two accounts end in 1234, and the first in list order wins.
  EXPECT_EQ(g->FindAccountNum(u"1234", 4), u"11111111234");
  // A length of 0 asks for a match on the whole number, with dashes ignored.
  EXPECT_EQ(g->FindAccountNum(u"3333-3333-5678", 0), u"333333335678");
  EXPECT_EQ(g->FindAccountNum(u"9999", 4), u"");
  EXPECT_EQ(g->MoveToFirstIndex(g->m_Accounts[2].get()), 1);
  EXPECT_EQ(g->FindAccountNum(u"5678", 4), u"333333335678");
  // After the move the third account sits at index 0, and its twelve digits are shown in groups of
  // 4-4-4.
  EXPECT_EQ(std::u16string(g->m_Accounts[0]->GetAccountNo(1)), u"3333-3333-5678");
  g->SetRecentAccount(u"222-21-111234 ");
  ASSERT_NE(g->GetRecentAccount(), nullptr);
  // The number passed is the one to spare: 22221111234 stays certified while the other account
  // loses its mark.
  g->ClearAllCert(u"222-21-111234");
  EXPECT_EQ(g->FindAccountInfo(u"11111111234")->IsCertified(), 0);
  EXPECT_EQ(g->FindAccountInfo(u"22221111234")->IsCertified(), 1);
}

TEST_F(CfGroups, DeletingAGroupForgetsTheRecentAccountInIt) {
  CZvkUserInfo& u = User();
  u.AddCF_AccountGroup(Group(u"전체", {CfAccount(u"22222222222")}));
  u.AddCF_AccountGroup(Group(u"B", {CfAccount(u"44444444444")}));
  u.SetCF_RecentAccount(u.FindCF_AccountInfo(u"22222222222"));
  ASSERT_NE(u.GetCF_RecentAccount(), nullptr);
  u.GetCF_DeleteGroup(u"B");
  EXPECT_NE(u.GetCF_RecentAccount(), nullptr);
  u.GetCF_DeleteGroup(u"전체");
  EXPECT_EQ(u.GetCF_RecentAccount(), nullptr);

  u.AddCF_AccountGroup(Group(u"전체", {CfAccount(u"55555555555")}));
  u.SetCF_RecentAccount(u.FindCF_AccountInfo(u"55555555555"));
  // Drops the old groups together with the recent account in them, and leaves two new groups to
  // fill.
  u.InitCF_AccountGroup(2);
  EXPECT_EQ(u.GetCF_RecentAccount(), nullptr);
  EXPECT_EQ(u.GetCF_AccountGroupCount(), 2);

  CZvkCF_AccountGroup* g = u.GetCF_AccountGroup(0);
  g->AddAccountInfo(CfAccount(u"66666666666"), 1);
  g->SetRecentAccount(u"66666666666");
  u.SetCF_RecentAccount(g->GetRecentAccount());
  // Emptying one group must reset both its own recent account and the user object's, since both
  // point at an account in it.
  g->Init(1);
  EXPECT_EQ(g->GetRecentAccount(), nullptr);
  EXPECT_EQ(u.GetCF_RecentAccount(), nullptr);
}

TEST_F(CfGroups, DirectAccountsOnlyForRunLevel18) {
  CZvkUserInfo& u = User();
  std::unique_ptr<CCommodityFuturesAccountInfo> given(CfAccount(u"77777777777", u"ID7", 0));
  u.SetUserInfo(Record(u"15").get());
  u.SetCF_AccInfoDirect(given.get());
  EXPECT_EQ(u.FindCF_AccountInfo(u"77777777777"), nullptr);

  u.SetUserInfo(Record(u"18").get());
  u.SetCF_AccInfoDirect(given.get());
  CCommodityFuturesAccountInfo* held = u.FindCF_AccountInfo(u"777-77-777777");
  ASSERT_NE(held, nullptr);
  // The user object keeps its own copy, so the caller's account can change or go away without
  // affecting it.
  EXPECT_NE(held, given.get());
  given->SetCertified(1);
  zvk::SetField(given->m_Info.szRate, u"9.9");
  // Passing a known number again carries over the certification but not the other fields: the rate
  // stays 0.015 although the given account now says 9.9.
  u.SetCF_AccInfoDirect(given.get());
  EXPECT_EQ(u.GetCF_AccCert(u"77777777777"), 1);
  EXPECT_EQ(u.GetCF_AccInfo(AccountInfo_Rate, u"77777777777"), u"0.015");
  EXPECT_EQ(u.GetCF_AccInfo(AccountInfo_AccountNo, u"ID7"), u"77777777777");
  // A later session of another run level keeps them, but does not search them; nothing leaks.
  u.SetUserInfo(Record(u"12").get());
  EXPECT_EQ(u.FindCF_AccountInfo(u"77777777777"), nullptr);
}

}  // namespace
