/*
 * Checks how a list of accounts picks its default account, keeps passwords with their verified
 * flag, and reports changes. The default is held as an account number and looked up in the list,
 * so the number and the account behind it can part ways. Password calls act on the shared account
 * objects, which lets the tests look at the result through their own pointers.
 */
#include "app/broker/accounts.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/broker/tests/broker_test_support.h"

namespace {

using namespace OpenApi::Data::Accounts;
using broker_test::ItemEventLog;
using broker_test::TOpenApiEventType;

TAccountPtr Account(std::string acctNo, std::string pwd = "", bool verified = false) {
  auto a = std::make_shared<TAccount>();
  a->AcctNo = std::move(acctNo);
  a->AcctPwd = std::move(pwd);
  a->IsVerified = verified;
  return a;
}

TEST(Accounts, AnEmptyListHasNoDefaultAccount) {
  TAccounts accounts(false);
  EXPECT_EQ(accounts.DefaultAcctNo(), "");
  EXPECT_EQ(accounts.DefaultAccount(), nullptr);
  EXPECT_EQ(accounts.DefaultAcctPwd(), "");
  EXPECT_FALSE(accounts.IsDefaultAcctPwdVerified());
  // With no default account the two setters have nothing to act on; they are ignored and create no
  // account.
  accounts.SetDefaultAcctPwd("0000");
  accounts.SetIsDefaultAcctPwdVerified(true);
  EXPECT_FALSE(accounts.IsDefaultAcctPwdVerified());
}

TEST(Accounts, TheFirstAccountBecomesAndStaysTheDefault) {
  TAccounts accounts(false);
  TAccountPtr first = Account("111-01");
  accounts.Add(first);
  accounts.Add(Account("222-02"));
  EXPECT_EQ(accounts.DefaultAcctNo(), "111-01");
  EXPECT_EQ(accounts.DefaultAccount(), first);

  // The fallback was stored: the first account leaving does not move the default.
  accounts.Remove(first);
  EXPECT_EQ(accounts.DefaultAcctNo(), "111-01");
  // The stored number now matches no account, and the lookup gives null instead of moving on to
  // 222-02, which is still in the list. Callers must expect a default number without an account.
  EXPECT_EQ(accounts.DefaultAccount(), nullptr);

  accounts.SetDefaultAcctNo("222-02");
  EXPECT_EQ(accounts.DefaultAccount()->AcctNo, "222-02");
}

TEST(Accounts, AStoredDefaultWinsOverTheFirstAccount) {
  TAccounts accounts(false);
  // The number may be set before its account exists; adding 111-01 first does not replace it.
  accounts.SetDefaultAcctNo("222-02");
  accounts.Add(Account("111-01"));
  accounts.Add(Account("222-02", "1234", true));
  EXPECT_EQ(accounts.DefaultAcctNo(), "222-02");
  EXPECT_EQ(accounts.DefaultAcctPwd(), "1234");
  EXPECT_TRUE(accounts.IsDefaultAcctPwdVerified());
}

TEST(Accounts, ClearingTheVerificationForgetsThePassword) {
  TAccounts accounts(false);
  TAccountPtr account = Account("111-01", "1234", true);
  accounts.Add(account);
  // Passing false does more than reset the flag: it empties the password too, so a new one must be
  // set before the flag is raised again.
  accounts.SetIsDefaultAcctPwdVerified(false);
  EXPECT_EQ(account->AcctPwd, "");
  EXPECT_FALSE(account->IsVerified);

  accounts.SetDefaultAcctPwd("5678");
  accounts.SetIsDefaultAcctPwdVerified(true);
  EXPECT_TRUE(accounts.IsDefaultAcctPwdVerified());
  EXPECT_EQ(accounts.DefaultAcctPwd(), "5678");
}

TEST(Accounts, PasswordsByAccountNumber) {
  TAccounts accounts(false);
  accounts.Add(Account("111-01"));
  accounts.UpdateAcctPwd("111-01", "1234", true);
  EXPECT_EQ(accounts.GetAcctPwd("111-01"), "1234");
  EXPECT_TRUE(accounts.IsAcctPwdVerified("111-01"));

  accounts.UpdateAcctPwd("999-99", "0000", true);  // absent: nothing changes
  EXPECT_EQ(accounts.GetAcctPwd("999-99"), "");
  EXPECT_FALSE(accounts.IsAcctPwdVerified("999-99"));
  EXPECT_EQ(accounts.Count(), 1);
}

TEST(Accounts, EventsFollowTheEventFlag) {
  // One log listens to both lists, so the quiet list has to be checked before the loud one posts
  // anything.
  ItemEventLog<TAccount> log;
  TAccounts quiet(false);
  quiet.Add(Account("111-01"));
  quiet.UpdateAcctPwd("111-01", "1234", true);
  EXPECT_TRUE(log.entries.empty());

  TAccounts loud(true);
  TAccountPtr account = Account("111-01");
  loud.Add(account);
  loud.UpdateAcctPwd("111-01", "1234", true);  // posts nothing
  loud.Remove(account);
  EXPECT_EQ(log.Types(), (std::vector<TOpenApiEventType>{TOpenApiEventType::etAdd,
                                                         TOpenApiEventType::etDelete}));
  // The event carries the same shared object that was added, not a copy.
  EXPECT_EQ(log.entries[0].data, account);
}

TEST(Accounts, TheListsJsonNeverHoldsAPassword) {
  TAccounts accounts(false);
  accounts.Add(Account("111-01", "1234", true));
  const std::string json = accounts.ToJson();
  // The account number does not contain "1234", so a match could come only from the password. The
  // verified flag is not restored either, as the loaded account shows.
  EXPECT_EQ(json.find("1234"), std::string::npos);

  TAccounts loaded(false);
  loaded.FromJson(json);
  ASSERT_EQ(loaded.Count(), 1);
  EXPECT_EQ(loaded.Items(0)->AcctNo, "111-01");
  EXPECT_EQ(loaded.Items(0)->AcctPwd, "");
  EXPECT_FALSE(loaded.Items(0)->IsVerified);
}

}  // namespace
