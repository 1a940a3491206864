// The signed value, a stock's newest executions and the open-order and position lists.

#include "app/brokers/kyobo/data_lists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/brokers/kyobo/data_chekyeol.h"
#include "app/brokers/kyobo/tests/kyobo_test_support.h"

namespace {

namespace Chekyeol = OpenApi::Libs::Kyobo::Data::Chekyeol;
namespace Jango = OpenApi::Libs::Kyobo::Data::Jango;
namespace Miche = OpenApi::Libs::Kyobo::Data::Miche;
using Chekyeol::TChekyeol;
using Chekyeol::TChekyeols;
using Jango::TJango;
using Jango::TJangos;
using Miche::TMiche;
using Miche::TMiches;
using OpenApi::Libs::Kyobo::Data::Common::TChekyeolType;
using OpenApi::Libs::Kyobo::Data::Common::TValueEx;

using KyoboData = kyobo_testing::KyoboTest;

// One value goes through the whole sequence, so each check depends on the calls before it.
// SetValue moves the current integer and double into the old fields, stores the new value in both
// forms, and works out FIsChanged again on each call.
TEST(KyoboValueEx, RemembersTheOldValueAndWhetherItChanged) {
  TValueEx value;
  value.SetValue(int64_t{500});
  EXPECT_TRUE(value.FIsChanged);
  value.SetValue(int64_t{500});
  EXPECT_FALSE(value.FIsChanged);
  // The second call has already pushed the first 500 into the old field, so old and current are
  // equal here and the flag is false.
  EXPECT_EQ(value.FOldValueI, 500);
  EXPECT_EQ(value.FValueI, 500);

  value.SetValue(12.75);
  EXPECT_TRUE(value.FIsChanged);
  EXPECT_EQ(value.FValueI, 12);  // truncated toward zero
  // The value before 12.75 was set as an integer, yet its double form reads 500.0: the integer
  // overload fills the double side too.
  EXPECT_DOUBLE_EQ(value.FOldValueD, 500.0);
  value.SetValue(-3.9);
  EXPECT_EQ(value.FValueI, -3);
  value.SetValue(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(value.FIsChanged);
  value.SetValue(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(value.FIsChanged);  // a NaN never equals
  value.SetValue(1e300);          // beyond the integer range: no overflow
  // The double alone is checked, because C++ gives no defined result for casting a number this
  // large to int64_t.
  EXPECT_DOUBLE_EQ(value.FValueD, 1e300);
}

// Volumes 1 to 11 mark the order of insertion. The eleventh insert pushes out volume 1, which
// leaves 11 at index 0 and 2 at index 9.
TEST(KyoboChekyeols, KeepsTheTenNewestFirst) {
  TChekyeols list("005930");
  for (int i = 1; i <= 11; ++i) {
    auto item = list.New();
    item->FVolume = i;
    list.Insert(std::move(item));
  }
  ASSERT_EQ(list.Count(), 10);
  EXPECT_EQ(list.FirstItem()->FVolume, 11);
  EXPECT_EQ(list.Items(9)->FVolume, 2);
  // An index outside the list gives a null pointer at both ends, so callers can probe without
  // checking Count() first.
  EXPECT_EQ(list.Items(10), nullptr);
  EXPECT_EQ(list.Items(-1), nullptr);
  list.Remove(list.FirstItem());
  EXPECT_EQ(list.FirstItem()->FVolume, 10);
}

TEST_F(KyoboData, ExecutionTimeAndSign) {
  TChekyeol che;
  EXPECT_TRUE(che.SetCheTime("09301"));
  EXPECT_EQ(che.FCheDateTime, 0);  // five characters or fewer leave it
  EXPECT_TRUE(che.SetCheTime("093015"));
  EXPECT_EQ(platform::FormatDateTime("hh:nn:ss", che.FCheDateTime), "09:30:15");
  // The text carries a time of day only; the date part is filled in with today's.
  EXPECT_EQ(platform::DateOf(che.FCheDateTime), platform::Date());
  const double before = che.FCheDateTime;
  // Hour 25 and minute 61 make no time, so the call returns false and the stored moment stays. The
  // text itself is kept even so, as the copy's FCheTime shows further down.
  EXPECT_FALSE(che.SetCheTime("256100"));
  EXPECT_EQ(che.FCheDateTime, before);
  che.SetSign("2");
  EXPECT_EQ(che.FSignSymbol, "▲");

  TChekyeol copy;
  // Set before Assign so that the check after it shows the copy still holding its own type.
  copy.FChekyeolType = TChekyeolType::ctReal;
  copy.Assign(che);
  EXPECT_EQ(copy.FCheTime, "256100");
  EXPECT_EQ(copy.FCheDateTime, 0);  // not copied
  EXPECT_EQ(copy.FChekyeolType, TChekyeolType::ctReal);
  EXPECT_EQ(copy.FSignSymbol, "▲");
}

// Makes the item through the list's New() but does not insert it; the caller has to pass the
// result to Add.
std::shared_ptr<TMiche> Order(TMiches& list, const std::string& orderNo, int64_t qty) {
  auto item = list.New();
  item->FOrderNo = orderNo;
  item->FMicheQty = qty;
  return item;
}

// Follows one refresh: the working list gathers the pages, then Update brings the master in line
// with it.
TEST_F(KyoboData, OpenOrdersKeepOneOrderPerNumberAndFollowTheNewList) {
  TMiches& working = Miche::WorkingMiches();
  TMiches& master = Miche::MasterMiches();
  EXPECT_TRUE(master.IsMaster());
  EXPECT_FALSE(working.IsMaster());

  // Two pages carrying the same order number.
  working.Add(Order(working, "901", 5));
  working.Add(Order(working, "902", 3));
  working.Add(Order(working, "901", 7));
  working.Add(nullptr);
  // The second 901 and the null pointer are both ignored. The first 901 wins, so its quantity
  // stays 5 and does not become 7.
  ASSERT_EQ(working.Count(), 2);
  EXPECT_EQ(working.Find("901")->FMicheQty, 5);

  auto stale = Order(master, "800", 1);
  master.Add(stale);
  master.Add(Order(master, "902", 1));
  const auto kept = master.Find("902");
  // The master holds 800 and 902, the working list 902 and 901. Update drops 800, changes the
  // quantity of 902 from 1 to 3 in the same object, and appends 901 at index 1.
  master.Update(&working);
  ASSERT_EQ(master.Count(), 2);
  EXPECT_EQ(master.Find("800"), nullptr);
  // Pointer equality matters to anyone who holds an item across a refresh: they see the new
  // quantity without looking it up again.
  EXPECT_EQ(master.Find("902"), kept);  // updated in place
  EXPECT_EQ(kept->FMicheQty, 3);
  EXPECT_EQ(master.Items(1)->FOrderNo, "901");
  EXPECT_EQ(stale->FOrderNo, "800");  // a holder keeps a removed item alive

  master.CheckStockName("", "카카오");
  EXPECT_EQ(master.Items(0)->FStockName, "카카오");

  working.Clear();
  // An empty working list counts as a full answer with no open orders, so it empties the master;
  // the null list below is merely tolerated.
  master.Update(&working);
  EXPECT_EQ(master.Count(), 0);
  master.Update(nullptr);
}

// Money type "00" gets an empty loan date and other types a fixed one, which gives cash and credit
// positions of one stock different keys.
std::shared_ptr<TJango> Position(TJangos& list, const std::string& code,
                                 const std::string& money, int64_t qty) {
  auto item = list.New();
  item->FStockCode = code;
  item->FMoneyTypeText = money;
  item->FLoanDateText = money == "00" ? "" : "20261201";
  item->FTotalQty = qty;
  item->FTaxAmt = 17;
  item->FTaxtAndFeeAmt = 25;
  return item;
}

TEST_F(KyoboData, PositionsOfOneStockInCashAndOnCredit) {
  TJangos& working = Jango::WorkingJangos();
  TJangos& master = Jango::MasterJangos();
  working.Add(Position(working, "005930", "00", 10));
  working.Add(Position(working, "005930", "03", 4));
  working.Add(Position(working, "000660", "00", 3));
  ASSERT_EQ(working.Count(), 3);
  // The key joins code, money type and loan date with bars. A cash position keeps the last bar
  // with nothing after it, as in "005930|00|".
  EXPECT_EQ(TJangos::ItemKey("005930", "03", "20261201"), "005930|03|20261201");

  auto existing = Position(master, "000660", "00", 1);
  // A value other than zero, so that the reset done by copying can be seen.
  existing->FSnapTotalQty = 9;
  master.Add(existing);
  // Assign finds 000660 by key and updates that object from 1 to 3. The two 005930 positions are
  // new and are appended last to first, so the one with "03" comes before the one with "00".
  master.Assign(&working);
  ASSERT_EQ(master.Count(), 3);
  EXPECT_EQ(master.Find("000660|00|"), existing);
  EXPECT_EQ(existing->FTotalQty, 3);
  EXPECT_EQ(existing->FSnapTotalQty, 0);  // copying resets the snapshot
  EXPECT_EQ(existing->FTaxAmt, 17);
  EXPECT_EQ(existing->FTaxtAndFeeAmt, 25);
  // New positions follow in the reverse order of the working list.
  EXPECT_EQ(master.Items(1)->Key(), "005930|03|20261201");
  EXPECT_EQ(master.Items(2)->Key(), "005930|00|");
  EXPECT_NE(master.Find("005930", "03", "20261201"), nullptr);

  working.Clear();
  master.Assign(&working);
  EXPECT_EQ(master.Count(), 0);
  EXPECT_EQ(master.First(), nullptr);
}

}  // namespace
