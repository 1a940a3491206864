// The road of an order through the current core against the stand-in broker: sign in, accounts
// and stocks, password, a buy sent as DSO 100001, its acceptance, its fill on AUTO 70 posted as
// TRTOrderData, positions and open orders refreshed; modify and cancel of an open order; and the
// same road when the broker refuses, fails or does not answer.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/broker/quorel/requests.h"
#include "testing/quorel/quorel_core_fixture.h"
#include "standins/universe/demo_universe.h"

namespace quorel_core_test {
namespace {

using OpenApi::Libs::Types::TMarketStatusEx;
using OpenApi::Types::TMoneyType;
using OpenApi::Types::TOrderContractType;
using OpenApi::Types::TOrderType;
using OpenApi::Types::TRTOrderStatus;
namespace Rq = OpenApi::Libs::Quorel::Requests;

using OrderRoadTest = QuorelCoreFixture;

// Follows one order from sign-in to the refreshed position. Each stage relies on the one before
// it: the accounts come with the sign-in, the password check unlocks ordering, and the position
// appears after a refresh that follows the fill.
TEST_F(OrderRoadTest, BuyIsSentAcceptedFilledAndReflectedInPositions) {
  UseScenario(Scenario());
  CreateCore();
  // In the regular session a fill is posted without waiting for the list of today's orders; the
  // next test shows the other case.
  core_->SetMarketStatus(TMarketStatusEx::msOpen);

  ASSERT_TRUE(SignIn());
  EXPECT_EQ(Count(OpenApi::Events::kSimpleEventAccountsLoaded), 1);
  EXPECT_EQ(Count(OpenApi::Events::kSimpleEventTradeItemsLoaded), 1);
  ASSERT_EQ(core_->Accounts()->Count(), 2);
  EXPECT_EQ(core_->Accounts()->Find(kAcctNo)->AcctNoForDisp, "2012-3456-7801");
  // The demo universe besides the scenario's own; the ELW of class "2" is not tradable here.
  EXPECT_EQ(core_->TradeItems()->Count(), static_cast<int>(demo_universe::Stocks().size()) - 1);
  EXPECT_EQ(core_->TradeItemName("005930"), demo_universe::FindStock("005930")->name);
  EXPECT_EQ(core_->TradeItemName("111110"), "한빛전자");

  ASSERT_TRUE(Verify());
  ASSERT_EQ(verified_.size(), 1u);
  EXPECT_TRUE(verified_[0].IsVerified);
  core_->SetIsTrMicheEnabled(true);
  Run();
  Refresh();
  EXPECT_EQ(PositionQty("111120"), 20);  // held before

  // Buy gives an empty optional when no answer came, so its presence is asserted before its
  // content is read.
  const auto answer = Buy("111110", 10, 71000);
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->IsSuccess);
  EXPECT_EQ(answer->OrderNo, 10001);
  EXPECT_NE(answer->Msg.find("정상 접수"), std::string::npos);
  // These are the fields as the library received them, all as text. The order kind "01" is the
  // code for ctLimit, and the account type is the built-in setting.
  EXPECT_EQ(Input("100001", "acnt_aid"), kAcctNo);
  EXPECT_EQ(Input("100001", "gds_acnt_tp"), "A01010001");
  EXPECT_EQ(Input("100001", "jong_code"), "111110");
  EXPECT_EQ(Input("100001", "meme_gubun"), "01");
  EXPECT_EQ(Input("100001", "order_cnt"), "10");
  EXPECT_EQ(Input("100001", "order_price"), "71000");

  // The order notice ('1') is not passed on; the fill ('4') is.
  ASSERT_EQ(fills_.size(), 1u);
  const TRTOrderData& fill = fills_[0];
  EXPECT_EQ(fill.OrderStatus, TRTOrderStatus::rosChekeyol);
  EXPECT_EQ(fill.OrderNo, 10001);
  EXPECT_EQ(fill.OrderType, TOrderType::otBuy);
  EXPECT_EQ(fill.ItemCode, "111110");
  EXPECT_EQ(fill.ItemName, "한빛전자");
  EXPECT_EQ(fill.AcctNo, kAcctNo);
  EXPECT_EQ(fill.CheQty, 10);
  EXPECT_EQ(fill.ChePrice, 71000);
  EXPECT_EQ(fill.OrderContractType, TOrderContractType::ctLimit);
  EXPECT_EQ(fill.MoneyType, TMoneyType::mCash);

  Refresh();
  EXPECT_EQ(PositionQty("111110"), 10);
  EXPECT_EQ(PositionQty("111120"), 20);
  // All ten shares were filled, so nothing of the order remains open.
  EXPECT_EQ(core_->MicheItems()->Count(), 0);
  EXPECT_FALSE(AnyLogHoldsSecret());
}

// Outside the regular session a fill is held back until today's orders have been looked up,
// because the order's contract type is taken from that row's text.
TEST_F(OrderRoadTest, FillOutsideTheRegularSessionWaitsForTodaysOrders) {
  UseScenario(Scenario());
  CreateCore();
  core_->SetMarketStatus(TMarketStatusEx::msClose1);
  ASSERT_TRUE(SignIn());
  ASSERT_TRUE(Verify());
  Run();

  // The stand-in answers the fill's lookup of today's orders in the same pass as the fill.
  sim_.Script("210016", R"({"result": "reply", "delayMs": 1000})");
  ASSERT_TRUE(Buy("111110", 10, 71000).has_value());
  EXPECT_TRUE(fills_.empty());
  // The lookup's reply is due after 1000 ms. Before it no fill may be posted; afterwards exactly
  // one, with "보통" read as ctLimit.
  Run(1000);
  ASSERT_EQ(fills_.size(), 1u);
  EXPECT_EQ(fills_[0].OrderNo, 10001);
  EXPECT_EQ(fills_[0].OrderContractType, TOrderContractType::ctLimit);  // "보통"
}

TEST_F(OrderRoadTest, OpenOrderIsModifiedThenCancelled) {
  // Without manual fills the order would be executed at once and there would be nothing left to
  // modify or cancel.
  UseManualFills();
  Ready();
  core_->SetMarketStatus(TMarketStatusEx::msOpen);

  const auto bought = Buy("111110", 10, 70000);
  ASSERT_TRUE(bought.has_value() && bought->IsSuccess);
  EXPECT_TRUE(fills_.empty());
  Refresh();
  ASSERT_EQ(core_->MicheItems()->Count(), 1);
  auto open = core_->MicheItems()->Find("10001");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->MicheQty(), 10);
  EXPECT_EQ(open->OrderType(), TOrderType::otBuy);

  // A part fills: the fill is posted, the open quantity and the position follow.
  ASSERT_EQ(sim_.FillOrder(10001, 4, 0), QZASIM_OK);
  Run();
  ASSERT_EQ(fills_.size(), 1u);
  EXPECT_EQ(fills_[0].CheQty, 4);
  Refresh();
  // The refresh updates the object fetched earlier: 4 of 10 filled leaves 6 open, and the change
  // is flagged on it.
  EXPECT_EQ(open->MicheQty(), 6);
  EXPECT_TRUE(open->IsMicheQtyChanged());
  EXPECT_EQ(PositionQty("111110"), 4);

  std::optional<TRequestOrderRespParams> modified;
  core_->RequestModifyOrder(open, 69900, TOrderContractType::ctLimit,
                            [&](TOpenApiCore*, const TRequestOrderRespParams& r) { modified = r; });
  Run();
  ASSERT_TRUE(modified.has_value());
  EXPECT_TRUE(modified->IsSuccess);
  // A modification is an order with its own number. Its request names 10001 as the original, and
  // after the refresh the open order is listed as 10002.
  EXPECT_EQ(modified->OrderNo, 10002);
  EXPECT_EQ(Input("100003", "org_order_no"), "10001");
  // The same field tells the two requests apart: "2" for a modification, "4" for a cancel.
  EXPECT_EQ(Input("100003", "mod_can_gubun"), "2");
  EXPECT_EQ(Input("100003", "order_price"), "69900");
  EXPECT_EQ(Input("100003", "order_cnt"), "10");  // the ordered quantity
  Refresh();
  ASSERT_EQ(core_->MicheItems()->Count(), 1);
  auto changed = core_->MicheItems()->Find("10002");
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->OrderPrice(), 69900);
  // The new order takes over only what was still open, 6 shares, although the request carried the
  // full 10.
  EXPECT_EQ(changed->MicheQty(), 6);

  std::optional<TRequestOrderRespParams> cancelled;
  // The cancel is given the object found under the new number, so the request names 10002 and not
  // the replaced 10001.
  core_->RequestCancelOrder(
      changed, [&](TOpenApiCore*, const TRequestOrderRespParams& r) { cancelled = r; });
  Run();
  ASSERT_TRUE(cancelled.has_value());
  EXPECT_TRUE(cancelled->IsSuccess);
  EXPECT_TRUE(cancelled->Msg.empty());
  EXPECT_EQ(Input("100004", "org_order_no"), "10002");
  EXPECT_EQ(Input("100004", "mod_can_gubun"), "4");
  Refresh();
  EXPECT_EQ(core_->MicheItems()->Count(), 0);
  EXPECT_EQ(fills_.size(), 1u);  // modify and cancel notices are not fills
  EXPECT_FALSE(AnyLogHoldsSecret());
}

// Whatever goes wrong, the caller gets one failed answer with an error code and order number 0,
// and neither the broker's orders nor the core's lists change. The rows share one core, so each
// also shows that the failure before it did not block the next order.
TEST_F(OrderRoadTest, RefusedFailedOrUnansweredOrderEndsWithAnErrorAndChangesNothing) {
  UseScenario(Scenario());
  Ready();
  core_->SetMarketStatus(TMarketStatusEx::msOpen);
  Refresh();

  struct Case {
    const char* script;
    int wait;  // milliseconds until the answer
    int errorCode;
    const char* errorText;
  };
  // The first two rows fail at once: one cannot be sent, the other is turned down by the broker
  // with its own code and text. The third is a time-out reported after five seconds. In the last
  // nothing ever arrives, and the request queue itself ends the wait.
  const Case kCases[] = {
      {R"({"result": "refuse"})", 0, Rq::kErrSendFailed, Rq::kErrSendFailedText},
      {R"({"result": "error", "message": "주문 거부"})", 0, 201, "주문 거부"},
      {R"({"result": "timeout", "delayMs": 5000})", 5000, 104, ""},
      {R"({"result": "silent"})", 22000, Rq::kErrNoResponse, Rq::kErrNoResponseText},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.script);
    fills_.clear();
    const size_t ordersBefore = sim_.State()["orders"].size();
    sim_.Script("100001", c.script);
    std::optional<TRequestOrderRespParams> answer;
    core_->RequestOrderBuy("111110", 10, 71000, TOrderContractType::ctLimit, TMoneyType::mCash,
                           [&](TOpenApiCore*, const TRequestOrderRespParams& r) { answer = r; });
    Run();
    if (c.wait > 0) {
      // An answer that has to wait must not be given early, so the callback may not have run yet.
      EXPECT_FALSE(answer.has_value());
      Run(c.wait);
    }
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->IsSuccess);
    EXPECT_EQ(answer->ErrorCode, c.errorCode);
    EXPECT_EQ(answer->ErrorCodeText, std::to_string(c.errorCode));
    if (*c.errorText) {
      EXPECT_NE(answer->ErrorMsg.find(c.errorText), std::string::npos);
    }
    EXPECT_EQ(answer->OrderNo, 0);
    Refresh();
    EXPECT_TRUE(fills_.empty());
    // Compared with the count before the request because the broker's list is shared by all rows.
    EXPECT_EQ(sim_.State()["orders"].size(), ordersBefore);
    EXPECT_EQ(PositionQty("111110"), 0);
    EXPECT_EQ(core_->MicheItems()->Count(), 0);
  }
  EXPECT_FALSE(AnyLogHoldsSecret());
}

// The refusal happens inside the core: the caller is answered, yet no order request reaches the
// library.
TEST_F(OrderRoadTest, UnverifiedAccountSendsNoOrderAndAnswersWithTheRefusal) {
  UseScenario(Scenario());
  CreateCore();
  ASSERT_TRUE(SignIn());
  EXPECT_FALSE(Verify("wrong"));
  // A list and not a single value, so that a second answer to the same request would be noticed.
  // The run of 1000 ms leaves time for a late one.
  std::vector<TRequestOrderRespParams> answers;
  core_->RequestOrderBuy("111110", 10, 71000, TOrderContractType::ctLimit, TMoneyType::mCash,
                         [&](TOpenApiCore*, const TRequestOrderRespParams& resp) {
                           answers.push_back(resp);
                         });
  Run(1000);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].IsSuccess);
  EXPECT_EQ(answers[0].OrderNo, 0);
  EXPECT_TRUE(sim_.Inputs("100001").empty());
  // The refused buy must not stay reserved in the amount being bought.
  EXPECT_EQ(core_->BuyingAmt(), 0);
  EXPECT_FALSE(AnyLogHoldsSecret());
}

}  // namespace
}  // namespace quorel_core_test
