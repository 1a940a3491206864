/*
 * Checks the in-memory tables behind account selection, DSO descriptions and the order book. The
 * account and DSO tables are reached through global accessors, so what one test adds would be seen
 * by the next; the fixture resets them after each test. Lookups are probed mainly at their edges,
 * such as an unknown number, an index out of range or an empty list, where the tables answer with
 * a fallback, null or an empty text.
 */
#include "app/hts/accounts.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/foundation/my_log.h"
#include "app/hts/dso_id_man.h"
#include "app/hts/hoga.h"
#include "app/hts/run_params.h"
#include "platform/singletons.h"
#include "testing/temp_folder.h"

namespace {

using Hts::Quorel::Accounts::MyAccounts;
using Hts::Quorel::Accounts::TMyAccount;
using Hts::Quorel::Accounts::TMyAccounts;
using Hts::Quorel::Common::TQuorelServerType;

// TearDown runs before the members are destroyed, so the singletons are reset while folder_ still
// exists.
class HtsTablesTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::ResetForTesting(); }
  tavu_testing::TempProgramFolder folder_;
};

TEST_F(HtsTablesTest, AccountNumbersAreFormattedByTheirLength) {
  struct Case {
    const char* number;
    const char* formatted;
  };
  const Case kCases[] = {
      {"20123456780", "201-23-456780"},  // 11 digits: 3-2-6
      {"2012345678", "2012-3456-78"},    // 10 digits: 4-4-2
      {"123456789012", "1234-5678-9012"},
      {"", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(TMyAccount::FormatAccId(c.number), c.formatted);
  }
}

TEST_F(HtsTablesTest, TheDefaultAccountFollowsTheNumberOrFallsBackToTheFirst) {
  TMyAccounts& accounts = MyAccounts();
  // With no accounts yet there is no first entry to fall back to, so the account is null and its
  // number empty even though a number was set.
  accounts.SetDefaultAccId("20123456780");
  EXPECT_EQ(accounts.DefaultAccount(), nullptr);
  EXPECT_EQ(accounts.DefaultAccId(), "");

  accounts.NewAccount("20123456780", "홍길동");
  accounts.NewAccount("2012345678", "홍길동");
  accounts.NewAccount("20123456780", "홍길동2");
  // One dictionary entry per number, the list keeps both.
  EXPECT_EQ(accounts.Count(), 2);
  accounts.SetDefaultAccId("2012345678");
  EXPECT_EQ(accounts.DefaultAccIndex(), 1);
  accounts.SetDefaultAccId("20123456780");
  EXPECT_EQ(accounts.DefaultAccIndex(), 2);  // the last of that number
  // No account has this number, so the choice falls to index 0 and does not stay at the previous
  // index 2.
  accounts.SetDefaultAccId("99999999999");
  EXPECT_EQ(accounts.DefaultAccIndex(), 0);
  // Three entries give indexes 0 to 2, so 3 is one past the end and must not become the default.
  accounts.SetDefaultAccIndex(3);
  EXPECT_EQ(accounts.DefaultAccIndex(), 0);

  const TJsonObject& jo = accounts.JO();
  ASSERT_EQ(jo["+"].size(), 3u);
  EXPECT_EQ(jo["+"][1]["accidfmt"], "2012-3456-78");
  EXPECT_EQ(jo["accid_selected"], "20123456780");

  accounts.Clear();
  EXPECT_EQ(accounts.Count(), 0);
  EXPECT_EQ(accounts.DefaultAccount(), nullptr);
  EXPECT_EQ(accounts.GetItems(0), nullptr);
}

TEST_F(HtsTablesTest, TheSimulationServerHasItsOwnAccountPassword) {
  TMyAccounts& accounts = MyAccounts();
  accounts.SetDefaultAccPwd("1234");  // no account: nothing stored
  EXPECT_EQ(accounts.DefaultAccPwd(), "");
  accounts.NewAccount("20123456780", "홍길동");
  accounts.SetDefaultAccPwd("1234");
  EXPECT_EQ(accounts.DefaultAccPwd(), "1234");
  // The server type changes only what DefaultAccPwd returns; the password stored in the account
  // stays "1234".
  Hts::RunParams::RunParams().SetHtsServerType(TQuorelServerType::qstSimul);
  EXPECT_EQ(accounts.DefaultAccPwd(), "8461");
  EXPECT_EQ(accounts.DefaultAccount()->AccPwd(), "1234");
}

TEST_F(HtsTablesTest, DSODescriptionsComeFromTheFixedTable) {
  std::vector<std::string> warnings;
  MyDebug().SetOnLog([&](TMyLog*, int, std::string_view message, std::string_view tag) {
    if (tag == "Warning") warnings.emplace_back(message);
  });
  const Hts::DSOIdMan::TDSOIdMan& table = Hts::DSOIdMan::DSOIdMan();
  EXPECT_EQ(table.Count(), 48);
  EXPECT_EQ(table.Desc("100001"), "현금매수");
  EXPECT_EQ(table.Desc(300001), "주식현재가");
  EXPECT_EQ(table.Desc("000002"), "업종코드정보");
  EXPECT_EQ(table.Desc(2), "");  // the integer form cannot reach the leading zeros
  EXPECT_EQ(table.Desc(""), "");
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "[TDSOIdMan.Desc] ===================> \"2\" DSO not found.",
                          "[TDSOIdMan.Desc] ===================> \"\" DSO not found."}));
}

TEST_F(HtsTablesTest, AnOrderBookStartsEmptyAndTotalsItsLevels) {
  Hts::Quorel::Hoga::THogas book;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(book.MedoList().GetItems(i)->Value(), 0);
    EXPECT_EQ(book.MesuList().GetItems(i)->Vol(), 0);
  }
  EXPECT_EQ(book.MedoHogaPrice(), 0);
  EXPECT_EQ(book.MesuHogaPrice(), 0);
  EXPECT_EQ(book.MedoList().GetItems(10), nullptr);
  EXPECT_EQ(book.MesuList().GetItems(-1), nullptr);

  // Levels run from 0 to 9. Writes to 10 and -1 must be dropped, or the 999s would turn up in the
  // totals checked below.
  book.UpdateMedoHoga(10, 999, 2, 999, 999);
  book.UpdateMesuHoga(-1, 999, 2, 999, 999);
  int32_t sum = 0;
  for (int i = 0; i < 10; ++i) {
    // Asks fall from 72000 at index 0 to 71100 at index 9, bids from 71000 at index 0 to 70100 at
    // index 9, so the best ask is the last entry and the best bid the first. The volumes add up to
    // 145 + 245 = 390.
    book.UpdateMedoHoga(i, 71100 + (9 - i) * 100, 2, 10 + i, 1);
    book.UpdateMesuHoga(i, 71000 - i * 100, 5, 20 + i, -1);
    sum += 10 + i + 20 + i;
  }
  book.CalcValues();
  EXPECT_EQ(book.GrandVol(), sum);
  EXPECT_EQ(book.MedoList().TotalVolChange(), 10);
  EXPECT_EQ(book.MesuList().TotalVolChange(), -10);
  EXPECT_EQ(book.MedoHogaPrice(), 71100);  // the best ask at the last level
  EXPECT_EQ(book.MesuHogaPrice(), 71000);
  EXPECT_EQ(book.MesuList().GetItems(3)->GrandVol(), sum);
  EXPECT_EQ(book.MedoList().GetItems(3)->TotalVol(), book.MedoList().TotalVol());
}

}  // namespace
