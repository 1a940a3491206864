// The broker core's public requests: the password gate, every request's callback path, order
// building and its log, the per-stock feed bookkeeping, the bus handlers and the queries.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/broker/open_api_core.h"
#include "app/broker/tests/open_api_core_test_support.h"

namespace core_test {
namespace {

using namespace std::chrono_literals;
using OpenApi::Core::Types::TDisplayLog;
using OpenApi::Data::CheItems::TCloseCheItem;
using OpenApi::Data::JangoItems::TJangoItem;
using OpenApi::Data::MicheItems::TMicheItem;
using OpenApi::Data::TodaySummaryItems::TTodaySummaryItem;
using OpenApi::Data::TradeItems::TTradeItem;
using OpenApi::Events::OpenApiEvents;
using OpenApi::Events::TOpenApiEventType;
using OpenApi::Libs::Types::THogaLines;

// Ordered and open quantity are separate, so a partly filled order can be built. The name is made
// from the code and differs from the one in the stock list, which lets a test tell where a name
// was taken from.
std::shared_ptr<TMicheItem> OpenOrder(int orderNo, const std::string& code, TOrderType type,
                                      int64_t price, int64_t orderQty, int64_t micheQty) {
  auto order = std::make_shared<TMicheItem>();
  order->SetOrderNo(orderNo);
  order->SetItemCode(code);
  order->SetItemName("종목" + code);
  order->SetOrderType(type);
  order->SetOrderPrice(price);
  order->SetOrderQty(orderQty);
  order->SetMicheQty(micheQty);
  order->SetOrderContractType(TOrderContractType::ctLimit);
  order->SetMoneyType(TMoneyType::mCash);
  return order;
}

// mesuAmt is the cost of the whole position and not of one share. The money type is left at its
// default.
std::shared_ptr<TJangoItem> Position(const std::string& code, int64_t qty, int64_t mesuAmt) {
  auto position = std::make_shared<TJangoItem>();
  position->ItemCode = code;
  position->SetTotalQty(qty);
  position->MesuAmt = mesuAmt;
  return position;
}

std::shared_ptr<TTradeItem> Stock(const std::string& code, const std::string& name,
                                  int64_t stdPrice = 70000) {
  auto item = std::make_shared<TTradeItem>();
  item->SetCode(code);
  item->SetName(name);
  item->SetStdPrice(stdPrice);
  // The limits lie 30 percent above and below the standard price. Multiplying before dividing
  // keeps the integer result exact: 70000 gives 91000 and 49000.
  item->SetULPrice(stdPrice * 13 / 10);
  item->SetDLPrice(stdPrice * 7 / 10);
  return item;
}

class CoreRequestsTest : public CoreFixture {
 protected:
  // Leaves a core that is logged in as hong but has no account yet. What the login itself caused
  // is wiped from the records, so a test sees just its own calls.
  CoreRequestsTest() : core(MakeCore()) {
    core.RequestLogin(
        TLoginInfo::Create("hong", "pw", "", TOpenApiServerType::stProd, false, false, false),
        nullptr);
    core.FinishLogin(true, "HONG01");
    core.calls.clear();
    core.pending.clear();  // the login's account and stock loads
  }

  TFakeCore& core;
};

// ----- the gate -----

TEST_F(CoreRequestsTest, GatedRequestsReachNothingWithoutAVerifiedPassword) {
  struct Case {
    const char* name;
    // Takes the counter as an argument so that one table can serve requests whose callbacks have
    // different signatures.
    std::function<void(int&)> request;  // counts its callback
  };
  const Case kCases[] = {
      {"RequestMiche", [&](int& n) { core.RequestMiche([&](TOpenApiCore*) { ++n; }); }},
      {"RequestJango", [&](int& n) { core.RequestJango([&](TOpenApiCore*) { ++n; }); }},
      {"RequestTodaySummary",
       [&](int& n) { core.RequestTodaySummary([&](TOpenApiCore*) { ++n; }); }},
      {"RequestDepositInfo", [&](int& n) { core.RequestDepositInfo([&](TOpenApiCore*) { ++n; }); }},
      {"RequestItemBuyAvailAmt",
       [&](int& n) {
         core.RequestItemBuyAvailAmt(
             "005930", 1, 1, [&](TOpenApiCore*, const std::string&, int64_t, int64_t) { ++n; });
       }},
      {"RequestUserPLRate",
       [&](int& n) { core.RequestUserPLRate({}, [&](TOpenApiCore*) { ++n; }); }},
      {"RequestOrder",
       [&](int& n) {
         core.RequestOrderBuy("005930", 10, 70000, TOrderContractType::ctLimit, TMoneyType::mCash,
                              [&](TOpenApiCore*, const TRequestOrderRespParams&) { ++n; });
       }},
  };
  // The round without an account has to come first, because the account added in the second one
  // stays on the core.
  for (bool withAccount : {false, true}) {  // no account at all, or one not verified
    if (withAccount) AddAccount(core);
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (withAccount ? " unverified" : " no account"));
      // Cleared for each request, since the check below wants exactly one line from the present
      // one.
      logs_.clear();
      int calledBack = 0;
      c.request(calledBack);
      // The gate must stop the request before the back end is called, not merely discard its
      // answer.
      EXPECT_TRUE(core.calls.empty());
      // An order is answered with its refusal; the account queries are only dropped.
      EXPECT_EQ(calledBack, std::string(c.name) == "RequestOrder" ? 1 : 0);
      // Orders are logged under their own tag and the other requests under the account tag.
      const std::string tag = std::string(c.name) == "RequestOrder" ? "주문" : "계좌";
      const std::vector<std::string> dropped =
          Logged(tag, std::string("TFakeCore|") + c.name + "|요청무시|기본계좌 비밀번호 미확인");
      EXPECT_EQ(dropped.size(), 1u);
    }
  }
  // The pending buying amount may grow only for orders that pass the gate. Otherwise 10 * 70000
  // would stay reserved for an order that was never sent.
  EXPECT_EQ(core.BuyingAmt(), 0);  // a refused buy adds nothing
  EXPECT_EQ(Logged("주문",
                   "TFakeCore|RequestOrder|요청무시|기본계좌 비밀번호 미확인|종목=005930|"
                   "구분=매수|수량=10")
                .size(),
            1u);
}

TEST_F(CoreRequestsTest, AnOrderRefusedAtThePasswordGateIsAnsweredWithTheReason) {
  // The account exists but its password is not verified, which is enough for the refusal.
  AddAccount(core);
  std::vector<TRequestOrderRespParams> answers;
  core.RequestOrderSell("005930", 3, 71000, TOrderContractType::ctLimit, TMoneyType::mCash, 0,
                        [&](TOpenApiCore*, const TRequestOrderRespParams& resp) {
                          answers.push_back(resp);
                        });
  // The refusal arrives inside the call, with no back-end answer and no passing of time. Callers
  // must therefore be ready for their callback before RequestOrderSell returns.
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].IsSuccess);
  EXPECT_EQ(answers[0].FinalMsg(), "계좌 비밀번호가 확인되지 않아 주문을 보내지 않았습니다.");
  EXPECT_TRUE(core.calls.empty());
  // A refused order is also logged in the form of an order answer.
  EXPECT_EQ(Logged("주문", "---->주문응답|").size(), 1u);
}

TEST_F(CoreRequestsTest, UngatedRequestsAnswerWithoutAVerifiedPassword) {
  // No account has been added, so these requests would fail if any of them were behind the gate.
  SimpleEvents events;
  std::vector<std::string> done;
  core.LoadAccounts([&](TOpenApiCore*) { done.push_back("accounts"); });
  core.LoadTradeItems([&](TOpenApiCore*) { done.push_back("stocks"); });
  core.RequestSise("005930", [&](TOpenApiCore*) { done.push_back("sise"); });
  core.RequestTodayOrderItems([&](TOpenApiCore*) { done.push_back("today"); });
  int candles = 0;
  core.RequestChartData("005930", OpenApi::Libs::Types::TChartDataType::cdtDay, 1, 3,
                        [&](TOpenApiCore*, const OpenApi::Libs::Types::TChartList& list) {
                          candles = static_cast<int>(list.ChartArray.size());
                        });
  // Five calls wait at the back end and are answered below; this one adds none that needs an
  // answer.
  core.RequestTick("005930", 10);  // does nothing
  for (const char* name : {"InternalLoadAccounts", "InternalLoadTradeItems", "InternalRequestSise",
                           "InternalRequestTodayOrderItems", "InternalRequestChartData"}) {
    SCOPED_TRACE(name);
    // Runs the waiting back-end call of that name and reports whether there was one, so a request
    // that never got through fails here.
    EXPECT_TRUE(core.Answer(name));
  }
  EXPECT_EQ(done, (std::vector<std::string>{"accounts", "stocks", "sise", "today"}));
  EXPECT_EQ(candles, 3);
  // Five requests were answered, yet only two simple events appear, in the order in which the
  // answers were given.
  EXPECT_EQ(events.Ids(), (std::vector<int>{2, 3}));
}

// ----- answers of the gated requests -----

class VerifiedRequestsTest : public CoreRequestsTest {
 protected:
  // Adds the verified account on top of the login and forgets the calls this caused, so the gate
  // is open when a test body starts.
  VerifiedRequestsTest() {
    AddVerifiedAccount(core);
    core.calls.clear();
  }
};

// A balance answer posts its events in a fixed order and then runs the caller's callback. Event 80
// marks the first balance after an activation and is absent from later ones, so anything waiting
// for it gets one signal per activation.
TEST_F(VerifiedRequestsTest, TheBalanceAnswerPostsInOrderAndTheFirstOneOnceMore) {
  core.SetActive(true);
  core.JangoItems()->Add(Position("005930", 10, 700000));
  core.JangoItems()->Add(Position("000660", 5, 500000));  // the list's add registers this one too
  // Forgets the registrations made by the two adds. An empty list after the answer then proves
  // that the answer repeated none of them.
  core.registered.clear();
  core.calls.clear();
  // Set before the answer, because the answer is what copies these summary figures into the user
  // values.
  core.JangoItems()->Summary.Dpo_D2 = 1234;
  core.JangoItems()->Summary.TotalAssetAmt = 9000000;

  SimpleEvents events;
  int done = 0;
  core.RequestJango([&](TOpenApiCore*) {
    // Checked inside the callback to prove that all four events were already posted when it ran.
    EXPECT_EQ(events.Ids(), (std::vector<int>{10, 80, 34, 24}));
    ++done;
  });
  ASSERT_TRUE(core.Answer("InternalRequestJango"));
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(core.IsJangoLoaded());
  EXPECT_EQ(core.UserValues().DpoD2, 1234);
  EXPECT_EQ(core.UserValues().TotalAssetAmt, 9000000);
  EXPECT_EQ(core.UserValues().AcctNo, "1234567890");
  EXPECT_EQ(Logged("계좌", "잔고|[").size(), 1u);
  // Both positions were registered on add; the answer asks for nothing new.
  EXPECT_TRUE(core.registered.empty());
  EXPECT_TRUE(core.IsRegisteredRealTimeItemData(TRealTimeItemDataType::rtiChekyeol, "000660"));

  events.Clear();
  // A null callback is accepted and the events are posted all the same.
  core.RequestJango(nullptr);
  ASSERT_TRUE(core.Answer("InternalRequestJango"));
  EXPECT_EQ(events.Ids(), (std::vector<int>{10, 34, 24}));

  // A new activation waits for its own first balance.
  core.SetActive(false);
  // Switching off and on again resets the first-balance mark, so event 80 is due once more.
  core.SetActive(true);
  events.Clear();
  core.RequestJango(nullptr);
  ASSERT_TRUE(core.Answer("InternalRequestJango"));
  EXPECT_EQ(events.Ids(), (std::vector<int>{10, 80, 34, 24}));
}

TEST_F(VerifiedRequestsTest, TheBalanceAnswerRegistersPositionsAddedWithoutEvents) {
  // With events off the add is not announced, so no feed is registered at that moment. The balance
  // answer has to catch up by going through the positions.
  core.JangoItems()->SetEventEnabled(false);
  core.JangoItems()->Add(Position("005930", 10, 700000));
  core.RequestJango(nullptr);
  ASSERT_TRUE(core.Answer("InternalRequestJango"));
  // Only the execution feed is requested for a held stock, not the order book.
  ASSERT_EQ(core.registered.size(), 1u);
  EXPECT_EQ(core.registered[0],
            std::make_tuple(TRealTimeItemDataType::rtiChekyeol, std::string("005930"), true));
}

// For this broker the answer must not copy the deposit figure from the summary: 77 stays although
// the summary says 1234. The test builds its own core because the derived fixtures use the default
// broker.
TEST_F(CoreFixture, TheKiwoomBackEndKeepsItsOwnDepositAfterTwoDays) {
  TFakeCore& core = MakeCore(TOpenApiType::oatKiwoom);
  AddVerifiedAccount(core);
  core.UserValues().DpoD2 = 77;
  core.JangoItems()->Summary.Dpo_D2 = 1234;
  core.RequestJango(nullptr);
  ASSERT_TRUE(core.Answer("InternalRequestJango"));
  EXPECT_EQ(core.UserValues().DpoD2, 77);
}

TEST_F(VerifiedRequestsTest, OpenOrdersClearThePendingBuyingAmountHalfASecondAfterTheyArrive) {
  core.RequestOrderBuy("005930", 10, 70000, TOrderContractType::ctLimit, TMoneyType::mCash,
                       nullptr);
  core.RequestOrderSell("005930", 3, 71000, TOrderContractType::ctLimit, TMoneyType::mCash, 0,
                        nullptr);
  // Only the buy counts: 10 * 70000 = 700000. The sell of 3 shares leaves the amount alone.
  EXPECT_EQ(core.BuyingAmt(), 700000);

  SimpleEvents events;
  int done = 0;
  // While the open orders are on their way, the pending amount must stay. Clearing it now would
  // make the money look free although the new orders are not in the list yet.
  core.RequestMiche([&](TOpenApiCore*) { ++done; });
  // The clear timer starts with the answer and not with the request, so a slow back end cannot use
  // up the delay.
  EXPECT_FALSE(core.IsBuyingAmtClearTimerRunning());
  Advance(2s);  // the open orders are slow to come
  EXPECT_EQ(core.BuyingAmt(), 700000);
  ASSERT_TRUE(core.Answer("InternalRequestMiche"));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(events.Ids(), (std::vector<int>{11}));
  EXPECT_EQ(Logged("계좌", "미체결|[").size(), 1u);
  // One millisecond before the half second is over; the amount falls to 0 exactly at 499 + 1 =
  // 500.
  Advance(499ms);
  EXPECT_EQ(core.BuyingAmt(), 700000);
  Advance(1ms);
  EXPECT_EQ(core.BuyingAmt(), 0);
  EXPECT_FALSE(core.IsBuyingAmtClearTimerRunning());

  // A new request stops a clear that is still waiting.
  core.RequestOrderBuy("005930", 1, 1000, TOrderContractType::ctLimit, TMoneyType::mCash, nullptr);
  core.RequestMiche(nullptr);
  ASSERT_TRUE(core.Answer("InternalRequestMiche"));
  Advance(300ms);
  // The first answer had started a clear that was due in another 200 milliseconds. This request
  // stops it, so 600 milliseconds after that answer the 1000 is still there, and it waits for the
  // answer to this request.
  core.RequestMiche(nullptr);
  Advance(300ms);
  EXPECT_EQ(core.BuyingAmt(), 1000);
}

// The back end does not have to fill in whose summary it is. The core adds user, account and
// broker before it posts its own summary object, so subscribers get the same object that
// TodaySummaryItem returns.
TEST_F(VerifiedRequestsTest, TodaysSummaryIsStampedWithTheAccountAndPostedAsTheCoresOwn) {
  ItemEventLog<TTodaySummaryItem> summaries;
  int done = 0;
  core.RequestTodaySummary([&](TOpenApiCore*) { ++done; });
  ASSERT_TRUE(core.Answer("InternalRequestTodaySummary"));
  ASSERT_EQ(summaries.entries.size(), 1u);
  EXPECT_EQ(summaries.entries[0].type, TOpenApiEventType::etUpdate);
  EXPECT_EQ(summaries.entries[0].data, core.TodaySummaryItem());
  EXPECT_EQ(core.TodaySummaryItem()->TradeSummary.FullUserId, "hong@quorel");
  EXPECT_EQ(core.TodaySummaryItem()->TradeSummary.AcctNo, "1234567890");
  EXPECT_EQ(core.TodaySummaryItem()->TradeSummary.OpenApiType, TOpenApiType::oatQuorel);
  EXPECT_EQ(done, 1);
}

// These three have no further effects checked here; what matters is that each callback reaches the
// back end and comes back with its own arguments.
TEST_F(VerifiedRequestsTest, TheOtherGatedRequestsHandTheirCallbacksThrough) {
  int done = 0;
  std::string buyAvailCode;
  core.RequestDepositInfo([&](TOpenApiCore*) { ++done; });
  core.RequestUserPLRate(TUserPLRateReq::Create("hong@quorel", 46000, 46010),
                         [&](TOpenApiCore*) { ++done; });
  core.RequestItemBuyAvailAmt(
      "005930", 1, 2,
      [&](TOpenApiCore*, const std::string& code, int64_t, int64_t) { buyAvailCode = code; });
  EXPECT_TRUE(core.Answer("InternalRequestDepositInfo"));
  EXPECT_TRUE(core.Answer("InternalRequestUserPLRate"));
  EXPECT_TRUE(core.Answer("InternalRequestItemBuyAvailAmt"));
  // Two of the three share this counter; the third reports through the stock code it was given.
  EXPECT_EQ(done, 2);
  EXPECT_EQ(buyAvailCode, "005930");
}

// ----- orders -----

TEST_F(VerifiedRequestsTest, AnOrderAnswerIsShownLoggedAndHandedBack) {
  ItemEventLog<TDisplayLog> display;
  std::vector<TRequestOrderRespParams> answers;
  // The extra text carries two password entries, one as a string at the top level and one as a
  // number inside a nested object, next to a harmless memo entry.
  TOrderParams order =
      TOrderParams::Create("005930", "삼성전자", TOrderType::otSell, TOrderContractType::ctLimit,
                           71000, 3, TOrderType::otNone, 0, TMoneyType::mCash, 0,
                           R"({"AcctPwd":"4321","memo":"x","inner":{"UserPWD":7531}})", false);
  core.RequestOrder(order, [&](TOpenApiCore* sender, const TRequestOrderRespParams& resp) {
    EXPECT_EQ(sender, &core);
    answers.push_back(resp);
  });
  ASSERT_EQ(core.orders.size(), 1u);
  EXPECT_EQ(core.orders[0].ExtraJsonText, order.ExtraJsonText);  // the back end gets it whole
  // The answer is a failure, so the display entry must be marked as an error and carry the error
  // text beside the message.
  core.AnswerOrder({false, 0, "주문거부", 12, "E12", "잔고부족", ""});

  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].ErrorMsg, "잔고부족");
  ASSERT_EQ(display.entries.size(), 1u);
  EXPECT_EQ(display.entries[0].data.Text, "주문거부");
  EXPECT_TRUE(display.entries[0].data.IsError);
  EXPECT_EQ(display.entries[0].data.ErrorText, "잔고부족");

  const std::vector<std::string> lines = Logged("주문", "---->주문응답|요청=");
  ASSERT_EQ(lines.size(), 1u);
  // The log line holds both the request and its answer. Both password values must be missing from
  // it, whatever their depth or type, while the memo entry stays readable.
  EXPECT_NE(lines[0].find(R"("ItemCode":"005930")"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(R"(|응답={"IsSuccess":false)"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("memo"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("4321"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("7531"), std::string::npos) << lines[0];
  EXPECT_EQ(core.BuyingAmt(), 0);  // a sell adds nothing
}

// Text that cannot be parsed offers no keys to look for, so the log replaces all of it with stars
// rather than leaving the password in.
TEST_F(VerifiedRequestsTest, AnExtraTextThatIsNotJsonIsNotLogged) {
  TOrderParams order =
      TOrderParams::Create("005930", "", TOrderType::otBuy, TOrderContractType::ctMarket, 0, 1,
                           TOrderType::otNone, 0, TMoneyType::mCash, 0, "pwd=4321", false);
  core.RequestOrder(order, nullptr);
  core.AnswerOrder({true, 77, "주문완료", 0, "", "", ""});
  const std::vector<std::string> lines = Logged("주문", "---->주문응답|");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find("4321"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(R"("ExtraJsonText":"***")"), std::string::npos) << lines[0];
}

// Buy and sell orders are built from the arguments, with the name taken from the stock list.
// Cancel and modify orders are built from the open order and take its name, side, number and money
// type.
TEST_F(VerifiedRequestsTest, TheConvenienceOrdersBuildTheirRecords) {
  core.TradeItems()->Add(Stock("005930", "삼성전자"));
  // A partly filled buy: 10 ordered, 4 still open.
  const auto open = OpenOrder(501, "005930", TOrderType::otBuy, 70000, 10, 4);
  // Made a credit order so that the money type visibly comes from the open order and not from a
  // default.
  open->SetMoneyType(TMoneyType::mCredit);

  core.RequestOrderBuy("005930", 10, 70000, TOrderContractType::ctLimit, TMoneyType::mCash,
                       nullptr);
  core.RequestOrderSell("005930", 5, 72000, TOrderContractType::ctMarket, TMoneyType::mCredit,
                        46000, nullptr);
  // Cancels what is still open, so the quantity is 4 and not the 10 first ordered. Price and
  // contract type repeat those of the open order.
  core.RequestCancelOrder(open, nullptr);
  // Price and contract type come from the caller, while the quantity is the full 10 of the open
  // order. A change to one of these two quantities must not be carried over to the other.
  core.RequestModifyOrder(open, 69000, TOrderContractType::ctLimit_Cond, nullptr);

  struct Expected {
    TOrderType type;
    TOrderContractType contract;
    int64_t price, qty;
    TOrderType orgType;
    int orgNo;
    TMoneyType money;
    platform::TDateTime loanDate;
    const char* name;
  };
  // The rows stand in the order of the calls above, since the fake core records orders as they
  // arrive.
  const Expected kExpected[] = {
      {TOrderType::otBuy, TOrderContractType::ctLimit, 70000, 10, TOrderType::otNone, 0,
       TMoneyType::mCash, 0, "삼성전자"},
      {TOrderType::otSell, TOrderContractType::ctMarket, 72000, 5, TOrderType::otNone, 0,
       TMoneyType::mCredit, 46000, "삼성전자"},
      {TOrderType::otCancel, TOrderContractType::ctLimit, 70000, 4, TOrderType::otBuy, 501,
       TMoneyType::mCredit, 0, "종목005930"},
      {TOrderType::otModify, TOrderContractType::ctLimit_Cond, 69000, 10, TOrderType::otBuy, 501,
       TMoneyType::mCredit, 0, "종목005930"},
  };
  ASSERT_EQ(core.orders.size(), std::size(kExpected));
  for (size_t i = 0; i < std::size(kExpected); ++i) {
    SCOPED_TRACE(i);
    const TOrderParams& o = core.orders[i];
    const Expected& e = kExpected[i];
    EXPECT_EQ(o.ItemCode, "005930");
    EXPECT_EQ(o.OrderType, e.type);
    EXPECT_EQ(o.OrderContractType, e.contract);
    EXPECT_EQ(o.OrderPrice, e.price);
    EXPECT_EQ(o.OrderQty, e.qty);
    EXPECT_EQ(o.OrgOrderType, e.orgType);
    EXPECT_EQ(o.ModCancelOrderNo, e.orgNo);
    EXPECT_EQ(o.MoneyType, e.money);
    EXPECT_EQ(o.LoanDate, e.loanDate);
    EXPECT_EQ(o.ItemName, e.name);
    // Even the cancel for 4 of 10 shares is not marked as a partial one, because it covers all
    // that is still open.
    EXPECT_FALSE(o.ModCancelIsPartQty);
    EXPECT_EQ(o.ExtraJsonText, "");
  }
  // Modifying a buy order adds nothing to the pending amount, although it carries a price and a
  // quantity.
  EXPECT_EQ(core.BuyingAmt(), 700000);  // only the buy
}

// Cancelling by stock sends one cancel order per matching open order, in list order, and reports
// the end once. A stock without open orders still gets that final call, so callers can wait for it
// without checking first.
TEST_F(VerifiedRequestsTest, CancellingEveryOpenOrderOfAStock) {
  core.MicheItems()->Add(OpenOrder(1, "005930", TOrderType::otBuy, 70000, 1, 1));
  core.MicheItems()->Add(OpenOrder(2, "005930", TOrderType::otSell, 72000, 1, 1));
  core.MicheItems()->Add(OpenOrder(3, "000660", TOrderType::otBuy, 100000, 1, 1));
  // Stands after an order of another stock, to prove that the walk goes on to the end of the list.
  core.MicheItems()->Add(OpenOrder(4, "005930", TOrderType::otBuy, 69000, 1, 1));
  struct Case {
    const char* code;
    bool bySide;
    TOrderType side;
    std::vector<int> cancelled;
  };
  const Case kCases[] = {
      {"005930", false, TOrderType::otNone, {1, 2, 4}}, {"005930", true, TOrderType::otBuy, {1, 4}},
      {"005930", true, TOrderType::otSell, {2}},        {"035720", false, TOrderType::otNone, {}},
      {"035720", true, TOrderType::otBuy, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.code) + (c.bySide ? " by side" : ""));
    // Only the recorded requests are cleared. The open orders stay in the list, because the fake
    // core removes none, so every case starts from the same four.
    core.orders.clear();
    int done = 0;
    auto doneEvent = [&](TOpenApiCore* sender) {
      EXPECT_EQ(sender, &core);
      ++done;
    };
    // Both overloads are covered: with a side only the orders of that side are cancelled, without
    // one both sides are.
    if (c.bySide) {
      core.RequestCancelOrders(c.code, c.side, nullptr, doneEvent);
    } else {
      core.RequestCancelOrders(c.code, nullptr, doneEvent);
    }
    std::vector<int> cancelled;
    for (const TOrderParams& o : core.orders) {
      EXPECT_EQ(o.OrderType, TOrderType::otCancel);
      cancelled.push_back(o.ModCancelOrderNo);
    }
    EXPECT_EQ(cancelled, c.cancelled);
    EXPECT_EQ(done, 1);
  }
}

// ----- real-time feeds -----

TEST_F(CoreRequestsTest, EachFeedIsRegisteredWithTheBackEndOnce) {
  core.RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, "005930", true);
  // The same feed and stock with another flag is still a repetition and does not reach the back
  // end. That is why two calls are counted below and not three.
  core.RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, "005930", false);
  core.RegisterRealTimeItem(TRealTimeItemDataType::rtiHoga, "005930", false);
  EXPECT_EQ(core.Count("InternalRegisterRealTimeItem"), 2);
  EXPECT_TRUE(core.IsRegisteredRealTimeItemData(TRealTimeItemDataType::rtiHoga, "005930"));
  EXPECT_FALSE(core.IsRegisteredRealTimeItemData(TRealTimeItemDataType::rtiHoga, "000660"));

  core.UnregisterRealTimeItem(TRealTimeItemDataType::rtiHoga, "000660");  // never registered
  EXPECT_EQ(core.Count("InternalUnregisterRealTimeItem"), 0);
  core.UnregisterRealTimeItem(TRealTimeItemDataType::rtiHoga, "005930");
  // The second removal finds nothing registered and is dropped, just like the one for a stock that
  // never was.
  core.UnregisterRealTimeItem(TRealTimeItemDataType::rtiHoga, "005930");
  EXPECT_EQ(core.Count("InternalUnregisterRealTimeItem"), 1);

  // After an unregistration the next registration reaches the back end again.
  core.RegisterRealTimeItem(TRealTimeItemDataType::rtiHoga, "005930", true);
  EXPECT_EQ(core.Count("InternalRegisterRealTimeItem"), 3);
}

TEST_F(CoreRequestsTest, IteratingTheFeedsGivesCodeAndType) {
  core.RegisterRealTimeItem(TRealTimeItemDataType::rtiHoga, "000660", false);
  core.RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, "005930", true);
  std::vector<std::pair<std::string, TRealTimeItemDataType>> seen;
  // The callback adds new feeds during the walk. They must neither disturb it nor be visited by
  // it, so exactly the two original entries are expected.
  core.IterateRealtimeItemData([&](const std::string& code, TRealTimeItemDataType type) {
    seen.emplace_back(code, type);
    // Registering from the iterator does not disturb the walk.
    core.RegisterRealTimeItem(TRealTimeItemDataType::rtiHoga, code + "X", false);
  });
  // Sorted because the test does not rely on any order of the walk.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, TRealTimeItemDataType>>{
                      {"000660", TRealTimeItemDataType::rtiHoga},
                      {"005930", TRealTimeItemDataType::rtiChekyeol}}));
  // An empty callback must be accepted without a call through it.
  core.IterateRealtimeItemData(nullptr);
}

TEST_F(CoreRequestsTest, AccountLevelFeedFlags) {
  EXPECT_FALSE(core.IsRegisteredRealTiemData(TRealTimeDataType::rtJango));
  // These flags are kept per data type and without a stock code, and they are set from outside
  // rather than by RegisterRealTimeItem.
  core.SetRealTimeDataRegistered(TRealTimeDataType::rtJango, true);
  EXPECT_TRUE(core.IsRegisteredRealTiemData(TRealTimeDataType::rtJango));
  core.SetRealTimeDataRegistered(TRealTimeDataType::rtJango, false);
  EXPECT_FALSE(core.IsRegisteredRealTiemData(TRealTimeDataType::rtJango));
}

TEST_F(CoreRequestsTest, TheBusAsksForFeedsOfNewPositionsOrdersAndWatchedStocks) {
  // A new open order needs its stock's executions only, whereas a watched stock gets the order
  // book as well. The expected lists below show one feed against two.
  core.MicheItems()->Add(OpenOrder(1, "035720", TOrderType::otBuy, 50000, 1, 1));
  OpenApiEvents().PostRegRealtimeItemCode("000660", true);
  EXPECT_EQ(core.registered, (std::vector<std::tuple<TRealTimeItemDataType, std::string, bool>>{
                                 {TRealTimeItemDataType::rtiChekyeol, "035720", true},
                                 {TRealTimeItemDataType::rtiChekyeol, "000660", true},
                                 {TRealTimeItemDataType::rtiHoga, "000660", true}}));
  // Takes back both feeds of the watched stock and leaves the one requested for the open order.
  OpenApiEvents().PostRegRealtimeItemCode("000660", false);
  EXPECT_EQ(core.unregistered, (std::vector<std::pair<TRealTimeItemDataType, std::string>>{
                                   {TRealTimeItemDataType::rtiChekyeol, "000660"},
                                   {TRealTimeItemDataType::rtiHoga, "000660"}}));
}

TEST_F(CoreRequestsTest, APositionUpdateTakesItsWeightInTheTotalAssets) {
  auto position = Position("005930", 10, 700000);
  // Set directly so that the weight can be worked out without an execution.
  position->EvalAmt = 250000;
  core.JangoItems()->Add(position);
  core.JangoItems()->Updated(position);
  // With total assets of 0 there is nothing to divide by, and the weight stays 0.
  EXPECT_EQ(position->WTRate, 0);  // no total assets yet
  core.JangoItems()->Summary.TotalAssetAmt = 1000000;
  // Changing the total alone does not renew the weight; the announced update does. 250000 /
  // 1000000 gives 25 percent.
  core.JangoItems()->Updated(position);
  EXPECT_DOUBLE_EQ(position->WTRate, 25.0);
}

TEST_F(CoreRequestsTest, OnlyFillsArePostedAsOrderNotices) {
  ItemEventLog<TRTOrderData> notices;
  // All three states are passed in and one notice must come out. Requests and confirmations go
  // through the same call but are not posted.
  for (auto status :
       {TRTOrderStatus::rosRequest, TRTOrderStatus::rosConfirm, TRTOrderStatus::rosChekeyol}) {
    TRTOrderData data;
    data.OrderStatus = status;
    data.OrderNo = static_cast<int>(status);
    core.ProcessRTOrderData(data);
  }
  ASSERT_EQ(notices.entries.size(), 1u);
  EXPECT_EQ(notices.entries[0].data.OrderStatus, TRTOrderStatus::rosChekeyol);
}

TEST_F(CoreRequestsTest, ExecutionsAndBooksCarryTheCoresPhase) {
  core.TradeItems()->Add(Stock("005930", "삼성전자"));
  // Gives the stock a closing price of 71500 that differs from the execution price of 71200 used
  // below, so the test can tell which one ends up in which record.
  core.TradeItems()->Find("005930")->SetCloseCheItem(TCloseCheItem::Create("005930", 71500, 0, 0));
  // The phase is set on the core and not in the records. The core writes it into each execution
  // and order book before posting them.
  core.SetMarketStatus(TMarketStatusEx::msClose1);

  ItemEventLog<TCheItem> executions;
  TCheItem che;
  che.ItemCode = "005930";
  che.CurrPrice = 71200;
  core.ProcessRealtimeCheItem(che);
  ASSERT_EQ(executions.entries.size(), 1u);
  EXPECT_EQ(executions.entries[0].data.MarketStatus, static_cast<int>(TMarketStatusEx::msClose1));
  EXPECT_EQ(executions.entries[0].data.DayClosePrice, 71200);  // msClose1 follows the price
  // The posted execution also reaches the stock list, which takes over its price.
  EXPECT_EQ(core.TradeItems()->Find("005930")->CurrPrice(), 71200);

  ItemEventLog<THogaLines> books;
  auto known = std::make_shared<THogaLines>("005930", 10);
  // This stock is not in the list. Its book is still posted, with a closing price of 0 because
  // there is none to look up.
  auto unknown = std::make_shared<THogaLines>("999999", 10);
  core.ProcessRealtimeHogaLines(known);
  core.ProcessRealtimeHogaLines(unknown);
  ASSERT_EQ(books.entries.size(), 2u);
  EXPECT_EQ(books.entries[0].type, TOpenApiEventType::etUpdate);
  EXPECT_EQ(books.entries[0].data, known);
  EXPECT_EQ(known->Data.MarketStatus, static_cast<int64_t>(TMarketStatusEx::msClose1));
  // Comes from the stored closing execution and not from the last price of 71200.
  EXPECT_EQ(known->Data.ClosePrice, 71500);
  EXPECT_EQ(unknown->Data.ClosePrice, 0);
}

// ----- bus handlers -----

TEST_F(CoreRequestsTest, ConnectionAndHangStateFollowTheBus) {
  // The connection state can arrive as a status value or as a simple event, and both change the
  // same flag. The fixture acts as the sender.
  OpenApiEvents().Post<TConnOpenApiStatus>(this, TConnOpenApiStatus::oasConnected);
  EXPECT_TRUE(core.IsHTSConnected());
  EXPECT_EQ(core.ConnStatus(), TConnOpenApiStatus::oasConnected);
  EXPECT_EQ(Logged("연결상태", "TFakeCore|연결상태|OpenApi|연결").size(), 1u);
  // The value sent along is false in both connection events, so it is the event number that
  // decides. For the hang event below, the value is the state itself.
  OpenApiEvents().PostSimpleDataEvent(this, OpenApi::Events::kSimpleEventHtsDisconnected, false);
  EXPECT_FALSE(core.IsHTSConnected());
  OpenApiEvents().PostSimpleDataEvent(this, OpenApi::Events::kSimpleEventHtsConnected, false);
  EXPECT_TRUE(core.IsHTSConnected());
  OpenApiEvents().PostSimpleDataEvent(this, OpenApi::Events::kSimpleEventHtsTrHang, true);
  EXPECT_TRUE(core.IsHTSTRHang());
  OpenApiEvents().PostSimpleDataEvent(this, OpenApi::Events::kSimpleEventHtsTrHang, false);
  EXPECT_FALSE(core.IsHTSTRHang());
  OpenApiEvents().Post<TConnOpenApiStatus>(this, TConnOpenApiStatus::oasDisconnected);
  EXPECT_EQ(Logged("연결상태", "TFakeCore|연결상태|OpenApi|끊김").size(), 1u);

  OpenApi::Libs::Types::OpenApiLibData().SetDepositInfo(
      OpenApi::Libs::Types::TDepositInfo::Create(1234567, 2500000));
  // Setting the deposit and announcing it are two steps; the log line is checked after the
  // announcement.
  OpenApi::Libs::Types::OpenApiLibData().PostDepositInfoEvent();
  EXPECT_EQ(Logged("주문", "주문가능|주문현금=1,234,567|최대주문가능=2,500,000").size(), 1u);
}

// ----- queries -----

TEST_F(CoreRequestsTest, FullUserIds) {
  struct Case {
    const char* id;
    TOpenApiType type;
    const char* full;
  };
  // The broker's suffix is added only to a name without one. An id that already has an @ part is
  // kept, even if it names another broker.
  const Case kCases[] = {
      {"hong", TOpenApiType::oatQuorel, "hong@quorel"},
      {"hong", TOpenApiType::oatKiwoom, "hong@kiwoom"},
      {"hong", TOpenApiType::oatKyobo, "hong@kyobo"},
      {"admin", TOpenApiType::oatNone, "admin@system"},
      {"hong@kiwoom", TOpenApiType::oatQuorel, "hong@kiwoom"},
      {"a@b", TOpenApiType::oatNone, "a@b"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.full);
    EXPECT_EQ(TOpenApiCore::GetFullUserIdEx(c.id, c.type), c.full);
  }
  // Without a type argument the core's own broker decides the suffix.
  EXPECT_EQ(core.GetFullUserIdEx("kim"), "kim@quorel");
  EXPECT_EQ(core.FullUserId(), "hong@quorel");
  EXPECT_TRUE(TOpenApiCore::IsSuperAdminId("admin@system"));
  // The comparison is exact: neither another case nor a longer ending is accepted.
  EXPECT_FALSE(TOpenApiCore::IsSuperAdminId("admin@SYSTEM"));
  EXPECT_FALSE(TOpenApiCore::IsSuperAdminId("admin@systemx"));
}

TEST_F(CoreRequestsTest, StockFiguresFromTheLists) {
  core.TradeItems()->Add(Stock("005930", "삼성전자", 70000));
  EXPECT_EQ(core.TradeItemName("005930"), "삼성전자");
  EXPECT_EQ(core.TradeItemName("999999"), "");
  EXPECT_EQ(core.TradeItemStdPrice("005930"), 70000);
  EXPECT_EQ(core.TradeItemStdPrice("999999"), 0);

  core.JangoItems()->Add(Position("005930", 10, 700000));
  core.MicheItems()->Add(OpenOrder(1, "005930", TOrderType::otBuy, 69000, 5, 3));
  core.MicheItems()->Add(OpenOrder(2, "005930", TOrderType::otSell, 72000, 5, 5));
  core.MicheItems()->Add(OpenOrder(3, "000660", TOrderType::otBuy, 100000, 1, 1));
  // The cost of the position plus the open part of buy orders, 700000 + 3 * 69000 = 907000. The 3
  // open shares count and not the 5 ordered, and the sell order adds nothing.
  EXPECT_EQ(core.GetStockHoldAmt("005930"), 700000 + 3 * 69000);
  // No position is held in this stock, so the open buy order makes up the whole amount.
  EXPECT_EQ(core.GetStockHoldAmt("000660"), 100000);
  EXPECT_EQ(core.GetStockHoldAmt("035720"), 0);

  TCheItem che;
  che.ItemCode = "005930";
  che.CurrPrice = 75000;
  core.TradeItems()->Find("005930")->SetCheItem(che);
  // A copy outside the list, so the one being held is not changed by the call.
  TJangoItem position = *Position("005930", 10, 700000);
  core.UpdateCheItemOfJangoItem(position);
  // The price comes from the last execution in the stock list, and the value follows as 10 * 75000
  // = 750000.
  EXPECT_EQ(position.CurrPrice, 75000);
  EXPECT_EQ(position.EvalAmt, 750000);
  TJangoItem other = *Position("000660", 1, 100000);
  core.UpdateCheItemOfJangoItem(other);  // no execution: unchanged
  EXPECT_EQ(other.EvalAmt, 0);
}

TEST_F(CoreRequestsTest, CashForOrdersOnlyOnceTheDepositWasQueriedAWhileAgo) {
  OpenApi::Libs::Types::OpenApiLibData().SetDepositInfo(
      OpenApi::Libs::Types::TDepositInfo::Create(100, 200));
  // The amounts are held back until at least a second has passed since the deposit was stamped. A
  // caller that asks right after an update gets 0, which does not mean that there is no cash.
  EXPECT_EQ(core.CashAmtForOrder(), 0);  // stamped this very second
  EXPECT_EQ(core.MaxCashAmtForOrder(), 0);
  Advance(1s);
  EXPECT_EQ(core.CashAmtForOrder(), 100);
  EXPECT_EQ(core.MaxCashAmtForOrder(), 200);
  // The deposit record itself can be read directly.
  EXPECT_EQ(core.DepositInfo().CashAmt, 100);
}

// Gathers small calls that need no setup beyond the login: single posts, calls handed to the back
// end and price arithmetic.
TEST_F(CoreRequestsTest, SmallPostsAndPassThroughs) {
  SimpleEvents events;
  core.PostSendUserSettings();
  EXPECT_EQ(events.IdsAndValues(), (std::vector<std::pair<int, bool>>{{30, true}}));
  ItemEventLog<TDisplayLog> display;
  core.PostDisplayMainLog("접속", false, "");
  ASSERT_EQ(display.entries.size(), 1u);
  EXPECT_EQ(display.entries[0].data.Text, "접속");
  core.ClearRequests();
  EXPECT_EQ(core.Count("InternalClearRequests"), 1);
  core.CheckTryToLoadLibs();  // loaded already
  EXPECT_EQ(core.Count("LoadLibs"), 0);
  EXPECT_EQ(core.DateText(platform::EncodeDate(2026, 1, 5)), "20260105");
  core.InitForQuorel(7);
  EXPECT_EQ(core.QuorelLibCompCode(), 7);
  // With nothing loaded and no broker support behind them, these queries answer with false or
  // empty text.
  EXPECT_FALSE(core.IsETF("069500"));
  EXPECT_FALSE(core.KiwoomIsAutoLoginEnabled());
  EXPECT_EQ(core.KiwoomKOAFunctions("GetServerGubun", ""), "");
  // The price step at 2000 is 5. So 2001 rounded up becomes 2005, and one step down from 2000
  // gives 1995.
  EXPECT_EQ(core.HogaUnit(2000), 5);
  EXPECT_EQ(core.GetNormalizedPrice(2001, true), 2005);
  EXPECT_EQ(core.GetPriceByHogaOffset(2000, -1), 1995);
}

}  // namespace
}  // namespace core_test
