/*
 * Builds small position lists by hand and checks keys, quantities, valuation, totals and event
 * traffic against worked figures. Positions are made by one helper and either queried directly or
 * put in a list that looks them up by stock, money type and loan date. In the valuation test an
 * execution posted on the event bus reaches the list, which revalues the matching positions,
 * refreshes its totals and announces the updates. Lists constructed with false serve the pure
 * calculations, while those constructed with true are used where events are observed.
 */
#include "app/broker/jango_items.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/broker/tests/broker_test_support.h"
#include "testing/virtual_loop.h"

namespace {

using namespace OpenApi::Data::JangoItems;
using broker_test::ItemEventLog;
using broker_test::OpenApiEvents;
using broker_test::TOpenApiEventType;

// The two loan dates only have to differ, so that two credit positions of one stock get separate
// keys.
constexpr platform::TDateTime kLoanDay1 = 46000;
constexpr platform::TDateTime kLoanDay2 = 46010;

// Total and sellable quantity are set to the same number, so the whole position counts as
// available. mesuAmt is the cost of the whole position, not of one share: 10 shares at 70000 are
// passed as 700000.
TJangoItemPtr Position(std::string code, int64_t qty, int64_t mesuAmt,
                       TMoneyType money = TMoneyType::mCash, platform::TDateTime loan = 0) {
  auto p = std::make_shared<TJangoItem>();
  p->ItemCode = std::move(code);
  p->MoneyType = money;
  p->LoanDate = loan;
  p->SetTotalQty(qty);
  p->SetMedoQty(qty);
  p->MesuAmt = mesuAmt;
  return p;
}

TEST(JangoItems, KeysSeparateMoneyTypesAndLoanDates) {
  // The key joins the code, the money type as a number and the loan date with two decimals. A
  // change in that format changes how positions are found, since the same stock may be held in
  // cash and under several loan dates.
  EXPECT_EQ(TJangoItems::KeyForJango("005930", TMoneyType::mCash, 0), "005930|0|0.00");
  EXPECT_EQ(TJangoItems::KeyForJango("005930", TMoneyType::mCredit, kLoanDay1),
            "005930|1|46000.00");

  TJangoItems items(false);
  items.Add(Position("005930", 10, 700000));
  items.Add(Position("005930", 3, 210000, TMoneyType::mCredit, kLoanDay1));
  items.Add(Position("005930", 4, 280000, TMoneyType::mCredit, kLoanDay2));
  items.Add(Position("000660", 1, 200000));
  EXPECT_EQ(items.Count(), 4);
  EXPECT_EQ(items.JangoItemCount("005930"), 3);
  EXPECT_EQ(items.GetTotalCashQty("005930"), 10);
  EXPECT_EQ(items.JangoAvailQty("005930"), 10);
  // The credit queries add up all loan dates of the stock, 3 + 4 = 7, and leave out the 10 cash
  // shares. GetSellAvailQty below is narrower and answers for one loan date.
  EXPECT_EQ(items.GetCreditItemTotalQty("005930"), 7);
  EXPECT_EQ(items.GetCreditItemAvailQty("005930"), 7);
  EXPECT_EQ(items.GetSellAvailQty("005930", TMoneyType::mCredit, kLoanDay2), 4);
  EXPECT_EQ(items.FindEx("005930", TMoneyType::mCredit, kLoanDay1)->TotalQty(), 3);
  // 700000 + 210000 + 280000 + 200000 = 1390000 over both stocks. The credit part is 210000 +
  // 280000 = 490000.
  EXPECT_EQ(items.TotalBuyAmtCalc(), 1390000);
  EXPECT_EQ(items.TotalCreditBuyAmtCalc(), 490000);
}

TEST(JangoItems, QueriesWithoutThePositionAnswerZero) {
  TJangoItems items(false);
  items.Add(Position("005930", 3, 210000, TMoneyType::mCredit, kLoanDay1));
  // A credit position of the same stock does not stand in for the missing cash one.
  EXPECT_EQ(items.FindCash("005930"), nullptr);
  EXPECT_EQ(items.GetTotalCashQty("005930"), 0);
  EXPECT_EQ(items.JangoAvailQty("005930"), 0);
  EXPECT_EQ(items.GetUnitPrice("005930", TMoneyType::mCash, 0), 0);
  EXPECT_EQ(items.GetSellAvailQty("999999", TMoneyType::mCredit, kLoanDay1), 0);
  EXPECT_EQ(items.JangoItemCount("999999"), 0);
}

// The change flags describe the last set call, not the time since creation: setting an equal value
// turns the flag off again. The maximum only follows rises, and the bought quantity is taken from
// the first total.
TEST(JangoItem, TotalQtyTracksChangeMaximumAndFirstBuy) {
  TJangoItem p;
  p.SetTotalQty(10);
  EXPECT_TRUE(p.IsTotalQtyChanged());
  EXPECT_EQ(p.MaxTotalQty(), 10);
  EXPECT_EQ(p.TotalBuyQty(), 10);

  p.SetTotalQty(10);
  EXPECT_FALSE(p.IsTotalQtyChanged());
  p.SetTotalQty(4);
  EXPECT_TRUE(p.IsTotalQtyChanged());
  EXPECT_EQ(p.MaxTotalQty(), 10);
  EXPECT_EQ(p.TotalBuyQty(), 10);  // set once only
  // 4 held of a maximum of 10 gives 0.4.
  EXPECT_DOUBLE_EQ(p.MaxTotalQtyRatio(), 0.4);

  p.SetTotalSellQty(6);
  // The calculated total is bought minus sold, 10 - 6 = 4, and its ratio is taken against the
  // bought quantity, 4 / 10.
  EXPECT_EQ(p.TotalQtyCalc(), 4);
  EXPECT_DOUBLE_EQ(p.TotalQtyRatioCalc(), 0.4);

  p.SetMedoQty(4);
  EXPECT_TRUE(p.IsMedoQtyChanged());
  p.SetMedoQty(4);
  EXPECT_FALSE(p.IsMedoQtyChanged());
  EXPECT_TRUE(p.IsChanged());  // the total still changed
  // Repeating the total of 4 clears the last flag that was still up, so the combined flag falls
  // too.
  p.SetTotalQty(4);
  EXPECT_FALSE(p.IsChanged());
  // Forces both flags up without touching a quantity.
  p.SetIsChanged(true);
  EXPECT_TRUE(p.IsTotalQtyChanged());
  EXPECT_TRUE(p.IsMedoQtyChanged());
}

TEST(JangoItem, RatiosWithoutABaseAreZero) {
  TJangoItem p;
  // Nothing was ever held or bought, so the divisor would be zero; both ratios answer 0 instead.
  EXPECT_EQ(p.MaxTotalQtyRatio(), 0);
  EXPECT_EQ(p.TotalQtyRatioCalc(), 0);
}

TEST(JangoItem, CreditNamesGetOneStar) {
  struct Case {
    TMoneyType money;
    const char* name;
    const char* shown;
  };
  // The last row already carries the star and must not receive a second one.
  const Case kCases[] = {{TMoneyType::mCash, "삼성전자", "삼성전자"},
                         {TMoneyType::mCredit, "삼성전자", "*삼성전자"},
                         {TMoneyType::mCredit, "*삼성전자", "*삼성전자"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.shown);
    TJangoItem p;
    p.MoneyType = c.money;
    p.ItemName = c.name;
    EXPECT_EQ(p.ItemNameForDisp(), c.shown);
  }
  TJangoItem credit;
  credit.MoneyType = TMoneyType::mCredit;
  EXPECT_FALSE(credit.IsCredit());  // a credit position without a loan date
  credit.LoanDate = kLoanDay1;
  EXPECT_TRUE(credit.IsCredit());
}

TEST(JangoItem, EvaluationAndProfitAtTheCurrentPrice) {
  // The value is 10 * 77000 = 770000, the profit 770000 - 700000 = 70000, and the rate 70000 /
  // 700000 = 10 percent.
  TJangoItemPtr p = Position("005930", 10, 700000);
  p->CurrPrice = 77000;
  p->ProcessRealtimeData();
  EXPECT_EQ(p->EvalAmt, 770000);
  EXPECT_EQ(p->PLChange, 70000);
  EXPECT_DOUBLE_EQ(p->PLRate, 10.0);

  // With no cost the whole value is profit, while the rate stays 0 because there is nothing to
  // divide by.
  TJangoItemPtr gift = Position("005930", 10, 0);
  gift->CurrPrice = 77000;
  gift->ProcessRealtimeData();
  EXPECT_EQ(gift->PLChange, 770000);
  EXPECT_EQ(gift->PLRate, 0);
}

TEST(JangoItem, ApplyCheItemTakesOnlyPricedExecutionsOfItsStock) {
  TJangoItemPtr p = Position("005930", 10, 700000);
  p->CurrPrice = 70000;
  // The same record is changed step by step: first the wrong stock, then the right stock without a
  // price, and last a usable execution. The first two must leave the price at 70000.
  TCheItem che;
  che.ItemCode = "000660";
  che.CurrPrice = 1;
  p->ApplyCheItem(che);
  EXPECT_EQ(p->CurrPrice, 70000);
  che.ItemCode = "005930";
  che.CurrPrice = 0;
  p->ApplyCheItem(che);
  EXPECT_EQ(p->CurrPrice, 70000);
  che.CurrPrice = 71000;
  che.Change = 1000;
  che.ChangeRate = 1.43;
  p->ApplyCheItem(che);
  EXPECT_EQ(p->CurrPrice, 71000);
  EXPECT_EQ(p->Change, 1000);
  EXPECT_DOUBLE_EQ(p->ChangeRate, 1.43);
}

TEST(JangoItems, AnExecutionRevaluesEveryPositionOfTheStockAndTheTotals) {
  TJangoItems items(true);
  TJangoItemPtr cash = Position("005930", 10, 700000);
  TJangoItemPtr credit = Position("005930", 5, 350000, TMoneyType::mCredit, kLoanDay1);
  TJangoItemPtr other = Position("000660", 1, 200000);
  // Set by hand because no execution arrives for this stock; it shows that the total includes
  // positions the execution did not touch.
  other->PLChange = -5000;
  items.Add(cash);
  items.Add(credit);
  items.Add(other);
  // Created after the adds, so the log holds nothing but the updates caused by the execution.
  ItemEventLog<TJangoItem> log;

  TCheItem che;
  che.ItemCode = "005930";
  che.CurrPrice = 72000;
  che.StdPrice = 70000;
  che.Change = 2000;
  che.ChangeRate = 2.86;
  OpenApiEvents().Post<TCheItem>(nullptr, che);

  ASSERT_EQ(log.entries.size(), 2u);
  EXPECT_EQ(log.entries[0].type, TOpenApiEventType::etUpdate);
  EXPECT_EQ(log.entries[0].data, cash);
  EXPECT_EQ(log.entries[1].data, credit);
  EXPECT_EQ(cash->EvalAmt, 720000);
  EXPECT_EQ(cash->StdPrice, 70000);
  EXPECT_EQ(credit->PLChange, 10000);
  // Cash gains 720000 - 700000 = 20000 and credit 360000 - 350000 = 10000; the untouched position
  // still brings its -5000.
  EXPECT_EQ(items.TotalPLChange(), 20000 + 10000 - 5000);
  EXPECT_EQ(items.TotalEvalAmtCalc(), 720000 + 360000);

  log.entries.clear();
  che.ItemCode = "035720";
  OpenApiEvents().Post<TCheItem>(nullptr, che);
  EXPECT_TRUE(log.entries.empty());
}

TEST(JangoItems, SummaryAddsUpFeesAndTaxes) {
  TJangoItems items(false);
  TJangoItemPtr a = Position("005930", 1, 1);
  a->FeeAmt = 100;
  a->TaxAmt = 30;
  TJangoItemPtr b = Position("000660", 1, 1);
  // This position reports one combined amount, whereas the first reports fee and tax apart.
  b->TaxAndFeeAmt = 55;
  items.Add(a);
  items.Add(b);
  items.UpdateSummary();
  EXPECT_EQ(items.TotalFeeAmt(), 100);
  EXPECT_EQ(items.TotalTaxAmt(), 30);
  // The combined field is summed on its own, so only the 55 appears here. The separate fields give
  // 100 + 30 = 130, and the calculated list total is that 130, not 185: the two kinds are not
  // added together.
  EXPECT_EQ(items.TotalTaxAndFeeAmt(), 55);
  EXPECT_EQ(items.TotalFeeTaxAmt(), 130);
  EXPECT_EQ(items.TotalTaxAndFeeAmtCalc(), 130);
  EXPECT_EQ(a->TaxAndFeeAmtCalc(), 130);
  EXPECT_EQ(b->TaxAndFeeAmtCalc(), 55);

  items.Clear();
  items.UpdateSummary();
  EXPECT_EQ(items.TotalFeeAmt(), 0);
  EXPECT_EQ(items.TotalTaxAndFeeAmtCalc(), 0);
}

TEST(JangoItems, EventsStampThePosition) {
  tavu_testing::VirtualLoop loop;
  loop.Advance(std::chrono::hours(10));
  TJangoItems items(true);
  ItemEventLog<TJangoItem> log;
  TJangoItemPtr p = Position("005930", 1, 1);
  items.BeginUpdate();
  items.Add(p);
  items.EndUpdate();
  // The virtual clock stands still between the add and this check, so the stamp can be compared
  // exactly.
  EXPECT_EQ(p->TimeStamp(), platform::Now());
  EXPECT_EQ(log.Types(), (std::vector<TOpenApiEventType>{TOpenApiEventType::etBeginUpdate,
                                                         TOpenApiEventType::etAdd,
                                                         TOpenApiEventType::etEndUpdate}));
}

TEST(JangoItems, JsonRoundTripKeepsQuantitiesAndKeys) {
  TJangoItems items(false);
  TJangoItemPtr p = Position("005930", 3, 210000, TMoneyType::mCredit, kLoanDay1);
  p->ItemName = "삼성전자";
  items.Add(p);
  TJangoItems loaded(false);
  loaded.FromJson(items.ToJson());
  // Finding the position by its full key proves that code, money type and loan date all survived
  // the trip.
  TJangoItemPtr back = loaded.FindEx("005930", TMoneyType::mCredit, kLoanDay1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->TotalQty(), 3);
  EXPECT_EQ(back->MaxTotalQty(), 3);
  EXPECT_EQ(back->ItemName, "삼성전자");
}

}  // namespace
