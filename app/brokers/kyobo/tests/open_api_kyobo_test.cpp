// The Kyobo core: its conversions as tables, and one road through the core factory against the
// stand-in control: log-in, accounts, stocks, the password check, balance, open and today's
// orders, profits, a quote with its book, orders, notices, real-time data and the connection.

#include "app/brokers/kyobo/open_api_kyobo.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/broker/accounts.h"
#include "app/broker/jango_items.h"
#include "app/broker/miche_items.h"
#include "app/broker/open_api_core_factory.h"
#include "app/broker/open_api_events.h"
#include "app/broker/open_api_libs_types.h"
#include "app/broker/today_order_items.h"
#include "app/broker/today_summary_items.h"
#include "app/broker/trade_items.h"
#include "app/broker/user_pl_rate_items.h"
#include "app/brokers/kyobo/requests.h"
#include "app/brokers/kyobo/tests/kyobo_sim_fixture.h"
#include "platform/date_time.h"

namespace {

using namespace std::chrono_literals;
using namespace OpenApi::Core;
using namespace OpenApi::Core::Libs::Kyobo;
using kyobo_testing::KyoboCommAgentTest;
using OpenApi::Core::Factory::TOpenApiCoreMan;
using OpenApi::Events::OpenApiEvents;
using OpenApi::Events::Types::TLoginRespHTS;
using OpenApi::Libs::Types::HogaMan;
using OpenApi::Libs::Types::THogaLines;
using OpenApi::Libs::Types::TDepositInfo;

using kyobo_testing::kAccount;
// Has to equal the first account's password in kScenario, or Verify() is refused. Some tests also
// search the log for this text, so it should be one that no ordinary log line contains.
constexpr const char* kPassword = "pw7781";

// The two parts use the same pattern: raw field values in, the core's own type out, with a plain
// fallback for unknown values.
TEST(KyoboConversions, StockFlagsAndMarketTypes) {
  struct Market {
    const char* fid6776;
    const char* fid7499;
    TMarketType expected;
  };
  // The market name in FID 6776 decides first, so "코스닥" with "1" is Kosdaq and not ETF. FID 7499
  // counts only when the name is empty or unknown, and then "1" and "2" mean ETF.
  const Market kMarkets[] = {{"거래소", "", TMarketType::mtKospi},
                             {"코스닥", "1", TMarketType::mtKosdaq},
                             {"", "1", TMarketType::mtETF},
                             {"기타", "2", TMarketType::mtETF},
                             {"", "3", TMarketType::mtNone},
                             {"", "", TMarketType::mtNone}};
  for (const auto& c : kMarkets) {
    SCOPED_TRACE(std::string(c.fid6776) + "/" + c.fid7499);
    EXPECT_EQ(MarketTypeOf(c.fid6776, c.fid7499), c.expected);
  }
  struct Flag {
    const char* value;
    bool preferred, administration, suspended;
  };
  // The three flags read the same text by different rules, so they cannot share one conversion.
  // "1" sets preferred and suspended but not administration, while "0" sets administration alone.
  const Flag kFlags[] = {{"", false, false, false},
                         {"1", true, false, true},
                         {"2", true, true, true},
                         {"N", false, false, false},
                         {"0", false, true, false},
                         {"Y", false, true, true}};
  for (const auto& c : kFlags) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(IsPreferredStockOf(c.value), c.preferred);
    EXPECT_EQ(IsIssuesForAdministrationOf(c.value), c.administration);
    EXPECT_EQ(IsSuspendedOf(c.value), c.suspended);
  }
}

TEST(KyoboConversions, MoneyTypesDatesTimesAccountsAndSides) {
  struct Money {
    const char* code;
    TMoneyType jango, miche;
  };
  // Positions and open orders read the same money code differently: "22" is credit for a position
  // but cash for an open order, and "33" and "99" are the other way round. Anything unknown falls
  // back to cash.
  const Money kMoney[] = {{"01", TMoneyType::mCredit, TMoneyType::mCredit},
                          {"22", TMoneyType::mCredit, TMoneyType::mCash},
                          {"33", TMoneyType::mCash, TMoneyType::mCredit},
                          {"99", TMoneyType::mCash, TMoneyType::mCredit},
                          {"00", TMoneyType::mCash, TMoneyType::mCash},
                          {"", TMoneyType::mCash, TMoneyType::mCash}};
  for (const auto& c : kMoney) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(JangoMoneyTypeOf(c.code), c.jango);
    EXPECT_EQ(MicheMoneyTypeOf(c.code), c.miche);
  }
  // Seven digits are not a date and give 0, the value for no loan date.
  EXPECT_EQ(LoanDateFromText("2026120"), 0);
  EXPECT_DOUBLE_EQ(LoanDateFromText("20261201"), platform::EncodeDate(2026, 12, 1));
  const platform::TDateTime at093015 = platform::Date() + platform::EncodeTime(9, 30, 15, 0);
  // Five digits are read as 09:30:15 with the leading zero added, and of nine digits only the
  // first six count. Both are joined to today's date.
  EXPECT_DOUBLE_EQ(OrderTimeOf("93015"), at093015);
  EXPECT_DOUBLE_EQ(OrderTimeOf("093015123"), at093015);

  // Eleven digits are grouped 4-5-2; a number of another length, such as the ten digits below, is
  // shown as it is.
  EXPECT_EQ(AcctNoForDisp("12345678901"), "1234-56789-01");
  EXPECT_EQ(AcctNoForDisp("1234567890"), "1234567890");
  EXPECT_EQ(CheTypeOf(TChekyeolGb::cgBuy), TCheType::ctBuy);
  EXPECT_EQ(CheTypeOf(TChekyeolGb::cgSell), TCheType::ctSell);
  EXPECT_EQ(CheTypeOf(TChekyeolGb::cgNone), TCheType::ctNone);
  EXPECT_EQ(NoticeOrderTypeOf("S"), TOrderType::otSell);
  // The letter is accepted in lower case here, and an unknown letter gives otNone instead of a
  // guess.
  EXPECT_EQ(NoticeOrderTypeOf("m"), TOrderType::otModify);
  EXPECT_EQ(NoticeOrderTypeOf("x"), TOrderType::otNone);
}

// The board is looked at first, then the price code together with the condition; a combination
// with no rule of its own ends as ctLimit.
TEST(KyoboConversions, NoticeContractTypesFromBoardPriceAndCondition) {
  using CT = TOrderContractType;
  struct Case {
    const char* board;
    const char* price;
    const char* cond;
    CT expected;
  };
  // Boards "g3" and "G4" settle the type whatever the price and condition say. On "G1" the
  // condition "0" is the plain form, "3" the IOC form and "4" the FOK form of price codes "1", "2"
  // and "X". "I" and "Y" are known only with "0", so "I" with "3" falls back to ctLimit.
  const Case kCases[] = {
      {"g3", "2", "0", CT::ctAfterClosed1}, {"G4", "1", "3", CT::ctAfterClosed2},
      {"G1", "1", "0", CT::ctMarket},       {"G1", "1", "3", CT::ctIOC_Market},
      {"G1", "1", "4", CT::ctFOK_Market},   {"G1", "2", "0", CT::ctLimit},
      {"G1", "2", "3", CT::ctIOC_Limit},    {"G1", "2", "4", CT::ctFOK_Limit},
      {"G1", "X", "0", CT::ctLimit_Market}, {"G1", "X", "3", CT::ctIOC_Limit_Market},
      {"G1", "X", "4", CT::ctFOK_Limit_Market}, {"G1", "I", "0", CT::ctLimit_Cond},
      {"G1", "Y", "0", CT::ctLimit_BestOrder},  {"G1", "I", "3", CT::ctLimit},
      {"g1", "1", "0", CT::ctLimit},  // the board must be exactly "G1"
      {"G2", "1", "0", CT::ctLimit},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.board) + c.price + c.cond);
    EXPECT_EQ(NoticeContractTypeOf(c.board, c.price, c.cond), c.expected);
  }
}

// The core as the factory builds it, keeping the order notices it hands to the base.
class RecordingKyobo : public TOpenApiKyobo {
 public:
  using TOpenApiKyobo::InternalRegisterRealTimeData;
  using TOpenApiKyobo::TOpenApiKyobo;
  // Keeps a copy first and then calls the base, so the core behaves as usual while the tests can
  // see what it was handed.
  void ProcessRTOrderData(const TRTOrderData& orderData) override {
    orders.push_back(orderData);
    TOpenApiKyobo::ProcessRTOrderData(orderData);
  }
  std::vector<TRTOrderData> orders;
};

// The tests repeat these numbers, so change both together. A page size of 1 makes the two
// positions and the two orders take two pages each. The stock 005930 has fillOnOrder, so an order
// for it brings a fill as well as an acceptance. Order 902 has the price code "Z", which the
// element table does not know.
constexpr const char* kScenario = R"({
  "user": {"id": "kyobouser", "name": "김교보"},
  "pageSize": 1,
  "accounts": [
    {"no": "12345678901", "name": "김교보 위탁", "password": "pw7781",
     "summary": {"n2dy_dprv": 4800000, "dprv": 5100000, "oder_able_cash_amt": 4900000},
     "profit": {"rlzt_prls_tamt": 120000, "slby_earn": 118000, "slby_bnrt": 7.87,
                "xpen_tamt": 2000}},
    {"no": "12345678902", "name": "김교보 신용", "password": "5678"}
  ],
  "stocks": [
    {"code": "005930", "fullCode": "KR7005930003", "market": "J", "fillOnOrder": true,
     "fids": {"1": "005930", "2": "삼성전자", "4": "71000", "5": "500", "7": "0.71",
              "12": "093015", "13": "70500", "14": "1000", "16": "71000000", "18": "71500",
              "24": "70500", "26": "91500", "27": "49500", "6776": "거래소", "500": "71100",
              "510": "71000", "520": "300", "530": "400", "560": "5000", "561": "6000"}},
    {"code": "000660", "market": "J",
     "fids": {"1": "000660", "2": "SK하이닉스", "4": "182000", "6776": "코스닥"}},
    {"code": "069500", "market": "J",
     "fids": {"1": "069500", "2": "KODEX 200", "4": "35000", "7499": "1"}}
  ],
  "positions": [
    {"acno": "12345678901", "crbl_dtcd": "1", "itms_code": "A005930", "itms_name": "삼성전자",
     "cncd_base_crbl_qnty": 10, "cncd_base_byng_amt": 700000, "buyn_unpr": 70000,
     "vltn_amt": 710000, "unrl_prls": 10000, "crdt_dtcd": "00", "slng_able_qnty": 10},
    {"acno": "12345678901", "crbl_dtcd": "1", "itms_code": "A000660", "itms_name": "SK하이닉스",
     "cncd_base_crbl_qnty": 3, "cncd_base_byng_amt": 555000, "buyn_unpr": 185000,
     "vltn_amt": 546000, "unrl_prls": -9000, "crdt_dtcd": "01", "byng_date": "20261201",
     "slng_able_qnty": 3}
  ],
  "orders": [
    {"acno": "12345678901", "oder_no": 901, "itms_code": "A000660", "slby_dtcd": "2",
     "aspr_ptcd": "2", "oder_qnty": 5, "oder_unpr": 180000, "ncnt_qnty": 5,
     "crdt_trns_dtcd": "03", "oder_detm": "093015", "frml_ovtm_dtcd": "1"},
    {"acno": "12345678901", "oder_no": 902, "itms_code": "A005930", "slby_dtcd": "1",
     "aspr_ptcd": "Z", "oder_qnty": 2, "oder_unpr": 72000, "ncnt_qnty": 2,
     "crdt_trns_dtcd": "00", "oder_detm": "100000", "frml_ovtm_dtcd": "1"}
  ]
})";

class KyoboCore : public KyoboCommAgentTest {
 protected:
  // The creator has to be registered before the factory is asked for the core; otherwise it would
  // not build a RecordingKyobo and the cast would give null. The scenario goes in after the base
  // fixture's Reset, which ran earlier. core_ is a borrowed pointer.
  KyoboCore() {
    auto load = sim_.module->Bind<int32_t(const char*)>("KYSIM_LoadScenario");
    EXPECT_EQ(load(kScenario), 1);
    Factory::RegisterOpenApiCoreCreator(TOpenApiType::oatKyobo, [](TOpenApiServerType type) {
      return TOpenApiCorePtr<>(TOpenApiCore::Create<RecordingKyobo>(type));
    });
    core_ = dynamic_cast<RecordingKyobo*>(
        TOpenApiCoreMan::Instance().OpenApiCore(TOpenApiType::oatKyobo, TOpenApiServerType::stProd));
    EXPECT_NE(core_, nullptr);
  }
  // Handlers are subscribed under `this`, so one call removes them all. The creator is cleared as
  // well, because the registration is process-wide and would otherwise reach tests that follow.
  ~KyoboCore() override {
    OpenApiEvents().Unregister(this);
    Factory::RegisterOpenApiCoreCreator(TOpenApiType::oatKyobo, nullptr);
  }

  // Collects the events of one type. `into` is held by reference until the fixture unsubscribes,
  // so no event may be sent after that vector is gone.
  template <class T>
  void Capture(std::vector<typename TOpenApiEvent<T>::DataType>& into) {
    OpenApiEvents().Subscribe<TOpenApiEvent<T>>(
        this, [&into](const TOpenApiEvent<T>& e) { into.push_back(e.Data()); });
  }

  // Returns true when the callback ran exactly once, which says nothing about success: a refused
  // log-in returns true too. The outcome is in the TLoginRespHTS event.
  bool LogInCore() {
    core_->CheckTryToLoadLibs();
    EXPECT_TRUE(core_->IsLibLoaded());
    int done = 0;
    core_->RequestLogin(TLoginInfo::Create("kyobouser", "", "", TOpenApiServerType::stProd,
                                           false, false, true),
                        [&done](TOpenApiCore*) { ++done; });
    loop_.RunPending();
    return done == 1;
  }
  // Sends the check and runs the loop. The answer comes as a TAcctPwdOutParams event or through
  // IsDefaultAcctPwdVerified(), not as a return value.
  void Verify(const std::string& password = kPassword) {
    core_->VerifyAcctPwd({kAccount, password, false, true});
    loop_.RunPending();
  }
  // The stock's quote through the core, while an order book of the stock is kept (as the order
  // window keeps one): the books it announced, none when the quote did not call back.
  std::vector<std::shared_ptr<THogaLines>> QuoteWithBook(const std::string& code) {
    if (HogaMan().HogaLines(code) == nullptr) return {};
    // Subscribed until the fixture ends, so the list it fills is shared, not local.
    auto books = std::make_shared<std::vector<std::shared_ptr<THogaLines>>>();
    OpenApiEvents().Subscribe<TOpenApiEvent<THogaLines>>(
        this, [books](const TOpenApiEvent<THogaLines>& e) { books->push_back(e.Data()); });
    int done = 0;
    core_->RequestSise(code, [&done](TOpenApiCore*) { ++done; });
    loop_.RunPending();
    EXPECT_EQ(done, 1);
    return *books;
  }
  int Calls(const std::string& trCode) {
    int count = 0;
    for (const auto& call : sim_.CallsNamed("CommRqData")) count += call["trCode"] == trCode;
    return count;
  }

  RecordingKyobo* core_ = nullptr;
};

// Each contract type is turned into its three elements and back. This works only while no two rows
// share the same elements, and the loop covers the whole enum only while ctAfterClosed2 is its
// last value.
TEST_F(KyoboCore, TheOrderElementTableGoesBothWays) {
  for (int i = 0; i <= static_cast<int>(TOrderContractType::ctAfterClosed2); ++i) {
    const auto type = static_cast<TOrderContractType>(i);
    const TOrderElements& row = OrderElementsOf(type);
    EXPECT_EQ(core_->OrderContractTypeOf(row.nJangTimeGb, row.strBidPriceCode, row.nCondType),
              type)
        << i;
  }
  EXPECT_EQ(OrderElementsKey(1, "X", 2), "1|X|2");
  // A key that is not in the table gives ctLimit, so an order with an unknown price code is still
  // shown.
  EXPECT_EQ(core_->OrderContractTypeOf(1, "Z", 0), TOrderContractType::ctLimit);
  EXPECT_EQ(core_->OrderContractTypeOf(4, "2", 0), TOrderContractType::ctAfterClosed2);
}

TEST_F(KyoboCore, LogInLoadsTheAccountsAndTheTradableStocks) {
  // Subscribed before the log-in, since the event is sent while LogInCore() runs the loop.
  std::vector<TLoginRespHTS> logins;
  Capture<TLoginRespHTS>(logins);
  ASSERT_TRUE(LogInCore());
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_TRUE(logins[0].IsSuccess);
  EXPECT_EQ(core_->HTSLoginInfo().UserId, "kyobouser");
  EXPECT_EQ(core_->HTSLoginInfo().UserName, "김교보");

  const auto& accounts = *core_->Accounts();
  ASSERT_EQ(accounts.Count(), 2);
  EXPECT_EQ(accounts.Items(0)->AcctName, "김교보 위탁");
  EXPECT_EQ(accounts.Items(0)->AcctNoForDisp, "1234-56789-01");

  const auto& items = *core_->TradeItems();
  ASSERT_EQ(items.Count(), 3);
  EXPECT_EQ(items.Find("005930")->Name(), "삼성전자");
  // The three stocks cover the market rules with real replies: two by the name in FID 6776, and
  // 069500 by FID 7499 because it has no name.
  EXPECT_EQ(items.Find("005930")->MarketType(), TMarketType::mtKospi);
  EXPECT_EQ(items.Find("000660")->MarketType(), TMarketType::mtKosdaq);
  EXPECT_EQ(items.Find("069500")->MarketType(), TMarketType::mtETF);
  EXPECT_EQ(items.Find("005930")->TradeAmt(), 0);  // FID 16 is not in the master list
  EXPECT_EQ(items.Find("005930")->ULPrice(), 91500);

  // A master answer without rows keeps the list and still ends the load.
  sim_.ScriptRequest(R"({"result": "empty"})");
  int done = 0;
  // The reply scripted above serves this one request. The callback must come even without rows, or
  // whoever waits for the load would wait for good.
  core_->LoadTradeItems([&done](TOpenApiCore*) { ++done; });
  loop_.RunPending();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(core_->TradeItems()->Count(), 3);
}

TEST_F(KyoboCore, AFailedLogInIsReported) {
  std::vector<TLoginRespHTS> logins;
  Capture<TLoginRespHTS>(logins);
  sim_.ScriptLogin(R"({"result": 0})");
  // True because the callback ran once; the failure shows in the event's IsSuccess and in the
  // empty account list.
  EXPECT_TRUE(LogInCore());
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_FALSE(logins[0].IsSuccess);
  EXPECT_EQ(core_->Accounts()->Count(), 0);
}

TEST_F(KyoboCore, ThePasswordIsVerifiedOrRefusedWithItsErrorCount) {
  ASSERT_TRUE(LogInCore());
  std::vector<TAcctPwdOutParams> answers;
  Capture<TAcctPwdOutParams>(answers);
  Verify("wrong-pw");
  sim_.ScriptRequest(R"({"result": "empty"})");
  Verify();
  sim_.ScriptRequest(R"({"result": "refuse"})");
  Verify();
  Verify();
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_FALSE(answers[0].IsVerified);
  // The count comes from the reply to the wrong password, the first failure since the scenario was
  // loaded.
  EXPECT_EQ(answers[0].ErrCount, 1);
  EXPECT_TRUE(answers[0].InParams.ShowIncorrectPwdDialog);  // carried, never shown here
  EXPECT_FALSE(answers[1].IsVerified);  // an empty answer
  EXPECT_FALSE(answers[2].IsVerified);  // not sent
  EXPECT_TRUE(answers[3].IsVerified);
  EXPECT_TRUE(core_->IsDefaultAcctPwdVerified());
  // Neither the right nor the wrong password may appear in the log, whatever the outcome of the
  // check.
  EXPECT_TRUE(LogLines(kPassword).empty());
  EXPECT_TRUE(LogLines("wrong-pw").empty());
}

// All three requests call back even where there is nothing to give: buying power arrives as 0 cash
// and 0 credit, and the chart as an empty list. Callers wait for these callbacks, so an answer
// without data is still needed.
TEST_F(KyoboCore, ChartDepositAndBuyingPowerRequestsAreAllAnswered) {
  ASSERT_TRUE(LogInCore());
  Verify();
  ASSERT_TRUE(core_->IsDefaultAcctPwdVerified());
  int deposits = 0;
  std::vector<std::string> buyingPower;
  std::vector<int> charts;
  core_->RequestDepositInfo([&](TOpenApiCore*) { ++deposits; });
  core_->RequestItemBuyAvailAmt("005930", 1000, 0,
                                [&](TOpenApiCore*, const std::string& code, int64_t cash,
                                    int64_t credit) {
                                  buyingPower.push_back(code + ":" + std::to_string(cash) + ":" +
                                                        std::to_string(credit));
                                });
  core_->RequestChartData("005930", OpenApi::Libs::Types::TChartDataType::cdtDay, 1, 30,
                          [&](TOpenApiCore*, const OpenApi::Libs::Types::TChartList& list) {
                            charts.push_back(static_cast<int>(list.ChartArray.size()));
                          });
  loop_.RunPending();
  EXPECT_EQ(deposits, 1);
  EXPECT_EQ(buyingPower, std::vector<std::string>{"005930:0:0"});
  EXPECT_EQ(charts, std::vector<int>{0});
}

TEST_F(KyoboCore, TheBalanceComesOverTwoPagesWithTheDepositsAndTheSummary) {
  ASSERT_TRUE(LogInCore());
  Verify();
  // Without this second the refresh would fall into the counting below and add its own requests
  // and events to those of RequestJango.
  loop_.Advance(1s);  // the refresh that the verification starts
  std::vector<TDepositInfo> deposits;
  Capture<TDepositInfo>(deposits);
  std::vector<std::shared_ptr<TJangoItems>> lists;
  Capture<TJangoItems>(lists);
  // Taken before the request, so that the difference counts only the pages it asks for: two
  // positions at one per page make 2.
  const int pages = Calls("SACA609Q1");
  int done = 0;
  core_->RequestJango([&done](TOpenApiCore*) { ++done; });
  loop_.RunPending();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(Calls("SACA609Q1") - pages, 2);
  ASSERT_EQ(deposits.size(), 1u);
  EXPECT_EQ(deposits[0].CashAmt, 4900000);
  // Twice the cash amount: 2 * 4900000.
  EXPECT_EQ(deposits[0].MaxCashAmt, 9800000);
  // The list is announced once, after the last page, so subscribers do not see a half-filled
  // balance.
  EXPECT_EQ(lists.size(), 1u);

  const auto& jango = *core_->JangoItems();
  ASSERT_EQ(jango.Count(), 2);
  const auto cash = jango.FindCash("005930");
  ASSERT_NE(cash, nullptr);
  EXPECT_EQ(cash->TotalQty(), 10);
  EXPECT_EQ(cash->CurrPrice, 71000);
  EXPECT_EQ(cash->ItemName, "삼성전자");
  // A credit position is found by code, money type and loan date together; the date is the
  // byng_date of its row in kScenario.
  const auto credit = jango.FindEx("000660", TMoneyType::mCredit, platform::EncodeDate(2026, 12, 1));
  ASSERT_NE(credit, nullptr);
  EXPECT_EQ(credit->CurrPrice, 182000);
  const auto& summary = jango.Summary;
  EXPECT_EQ(summary.Dpo, 5100000);
  EXPECT_EQ(summary.Dpo_D2, 4800000);
  EXPECT_EQ(summary.TotalMesuAmt, jango.TotalBuyAmtCalc());
  EXPECT_EQ(summary.TotalEvalAmt, 710000 + 546000);
  // With these numbers it is 4800000 + 1256000 less the credit amount. The deposit used is the one
  // in Dpo_D2, not the 5100000 in Dpo.
  EXPECT_EQ(summary.TotalAssetAmt,
            summary.Dpo_D2 + summary.TotalEvalAmt - summary.TotalCreditAmt);
  EXPECT_TRUE(Logged("잔고_요약:잔고|요약|"));

  // An empty positions answer leaves the positions and still answers.
  sim_.ScriptRequest(R"({"result": "reply"})");
  // RequestJango sends another request before the positions. The first script answers that one
  // normally, so the empty reply reaches the positions request.
  sim_.ScriptRequest(R"({"result": "empty"})");
  core_->RequestJango([&done](TOpenApiCore*) { ++done; });
  loop_.RunPending();
  EXPECT_EQ(done, 2);
  // No data is not the same as no positions: the two known ones stay, and the list is announced
  // again.
  EXPECT_EQ(core_->JangoItems()->Count(), 2);
  EXPECT_EQ(lists.size(), 2u);
}

TEST_F(KyoboCore, OpenOrdersComeOverTwoPagesAndStaleOnesGo) {
  ASSERT_TRUE(LogInCore());
  Verify();
  // Order 555 is not in the scenario. It stands for an order that was open before and has since
  // gone, which the refresh must remove.
  auto stale = std::make_shared<TMicheItem>();
  stale->SetOrderNo(555);
  core_->MicheItems()->Add(stale);
  std::vector<std::shared_ptr<TMicheItems>> lists;
  Capture<TMicheItems>(lists);
  int done = 0;
  core_->RequestMiche([&done](TOpenApiCore*) { ++done; });
  loop_.RunPending();
  EXPECT_EQ(done, 1);
  // Two pages but one event, because the orders are gathered first and handed over together.
  EXPECT_EQ(lists.size(), 1u);
  const auto& miches = *core_->MicheItems();
  ASSERT_EQ(miches.Count(), 2);
  EXPECT_EQ(miches.Find("555"), nullptr);
  const auto buy = miches.Find("901");
  ASSERT_NE(buy, nullptr);
  EXPECT_EQ(buy->ItemCode(), "000660");
  EXPECT_EQ(buy->OrderType(), TOrderType::otBuy);
  EXPECT_EQ(buy->MicheQty(), 5);
  EXPECT_EQ(buy->OrderContractType(), TOrderContractType::ctLimit);
  // The code "03" in crdt_trns_dtcd makes this a credit order by the rule for open orders.
  EXPECT_EQ(buy->MoneyType(), TMoneyType::mCredit);
  // The reply gives the time alone, "093015", and the core joins it to today's date.
  EXPECT_DOUBLE_EQ(buy->OrderTime(), platform::Date() + platform::EncodeTime(9, 30, 15, 0));
  EXPECT_EQ(miches.Find("902")->OrderContractType(), TOrderContractType::ctLimit);  // unknown key
  EXPECT_TRUE(Logged("교보:미체결|"));
}

TEST_F(KyoboCore, TodaysOrdersAndTheProfitSummaries) {
  ASSERT_TRUE(LogInCore());
  Verify();
  loop_.RunPending();
  std::vector<std::shared_ptr<TTodayOrderItems>> lists;
  Capture<TTodayOrderItems>(lists);
  int done = 0;
  core_->RequestTodayOrderItems([&done](TOpenApiCore*) { ++done; });
  loop_.RunPending();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(lists.size(), 1u);
  // Unlike the balance and the open orders, this request does not go on to the next page, so with
  // a page size of 1 just order 901 arrives.
  ASSERT_EQ(core_->TodayOrderItems()->Count(), 1);  // the first page only
  EXPECT_EQ(core_->TodayOrderItems()->Items(0)->order_no, 901);

  // An empty reply keeps the orders; a count that is not a number reads none, so the old orders
  // go; both answer.
  sim_.ScriptRequest(R"({"result": "empty"})");
  core_->RequestTodayOrderItems([&done](TOpenApiCore*) { ++done; });
  loop_.RunPending();
  EXPECT_EQ(done, 2);
  EXPECT_EQ(core_->TodayOrderItems()->Count(), 1);
  OpenApi::Libs::Kyobo::Request::TRequestTRSACA073Q2TodayTrade request(
      &OpenApi::Libs::Kyobo::Request::RequestMan(), kAccount, kPassword, "", "",
      [&done](OpenApi::Libs::Kyobo::Request::Custom::TCustomRequest&) { ++done; });
  // Switched on before the reply so that the check below can show that handling the reply switches
  // it off again.
  core_->TodayOrderItems()->SetDisableEvent(true);
  request.ProcessResponse(1, "SACA073Q2", "abcde", 5, "0", "", "", "");
  EXPECT_EQ(done, 3);
  EXPECT_EQ(lists.size(), 2u);
  // "abcde" reads as a count of none, which is an answer with no orders, so the list is emptied.
  // The empty reply before it was no answer and left the list alone.
  EXPECT_EQ(core_->TodayOrderItems()->Count(), 0);
  EXPECT_FALSE(core_->TodayOrderItems()->DisableEvent());

  core_->RequestTodaySummary([&done](TOpenApiCore*) { ++done; });
  loop_.RunPending();
  const auto& today = core_->TodaySummaryItem()->TradeSummary;
  // The summary takes the realized amount of 120000, the rate of 7.87 and the costs of 2000 from
  // the account's profit block.
  EXPECT_EQ(today.PLChange, 120000);
  EXPECT_DOUBLE_EQ(today.PLRate, 7.87);
  EXPECT_EQ(today.TotalFeeTaxAmt, 2000);
  // The balance summary takes the figure after costs, slby_earn: 120000 - 2000 = 118000.
  EXPECT_EQ(core_->JangoItems()->Summary.PLChange, 118000);

  TUserPLRateReq period;
  period.BeginDate = platform::EncodeDate(2026, 12, 1);
  period.EndDate = platform::EncodeDate(2026, 12, 16);
  core_->RequestUserPLRate(period, [&done](TOpenApiCore*) { ++done; });
  loop_.RunPending();
  // Five callbacks so far: two order requests, the hand-fed reply, today's summary and this
  // period.
  EXPECT_EQ(done, 5);
  EXPECT_EQ(core_->PLRateSummaryItem()->PLChange, 120000);
  EXPECT_EQ(core_->PLRateSummaryItem()->AcctNo, kAccount);
}

TEST_F(KyoboCore, AQuoteUpdatesTheStockAndItsOrderBook) {
  ASSERT_TRUE(LogInCore());
  // The book is asked for before the quote, as the quote's book data is announced for a stock
  // whose book is kept.
  const auto books = QuoteWithBook("005930");
  const auto item = core_->TradeItems()->Find("005930");
  EXPECT_EQ(item->HighPrice(), 71500);
  // The traded amount is not part of the master list and was 0 after log-in; the quote brings it.
  EXPECT_EQ(item->TradeAmt(), 71000000);
  EXPECT_TRUE(item->IsCheFromTR());
  ASSERT_EQ(books.size(), 1u);
  EXPECT_EQ(books[0]->SellHogaLine(0)->Data().Price, 71100);
  EXPECT_EQ(books[0]->SellHogaLine(0)->Data().Vol, 300);
  EXPECT_EQ(books[0]->BuyHogaLine(0)->Data().Vol, 400);
  EXPECT_EQ(books[0]->Data.TotalVolBuy, 6000);
  EXPECT_TRUE(books[0]->IsFromTR());

  // No answer: a known stock keeps its values and the call ends; an unknown one stops.
  sim_.ScriptRequest(R"({"result": "empty"})");
  sim_.ScriptRequest(R"({"result": "empty"})");
  int done = 0;
  core_->RequestSise("005930", [&done](TOpenApiCore*) { ++done; });
  core_->RequestSise("123456", [&done](TOpenApiCore*) { ++done; });
  loop_.RunPending();
  // Only the known stock's call ends. The unknown code gets no callback and is not added to the
  // list, so callers cannot count on an answer for it.
  EXPECT_EQ(done, 1);
  EXPECT_EQ(core_->TradeItems()->Find("005930")->HighPrice(), 71500);
  EXPECT_EQ(core_->TradeItems()->Find("123456"), nullptr);
}

// The stand-in as it ships: its quote fields read, under the numbers the core reads them by, as
// the price of each stock with its day's limits, range and order book.
class KyoboCoreShipped : public KyoboCore {
 protected:
  // The base constructor loaded kScenario; this Reset puts the built-in one back. It has to happen
  // before the log-in, which is when the core reads accounts and stocks.
  KyoboCoreShipped() {
    EXPECT_EQ(sim_.module->Bind<int32_t()>("KYSIM_Reset")(), 1);  // the built-in scenario
  }
};

TEST_F(KyoboCoreShipped, EveryStockQuotesItsPriceWithinItsLimitsAndTheQuoteFillsTheBook) {
  ASSERT_TRUE(LogInCore());
  const auto& items = *core_->TradeItems();
  // kScenario has exactly three stocks, so more than three also shows that the built-in scenario
  // is the one in use.
  ASSERT_GT(items.Count(), 3);
  // No quote has been asked for yet, so these values come from the stock list loaded at log-in.
  // Strict comparisons also catch a field read under a wrong number, which would mostly come out
  // as 0.
  for (int i = 0; i < items.Count(); ++i) {
    const auto& item = *items.Items(i);
    SCOPED_TRACE(item.Code());
    EXPECT_GT(item.CurrPrice(), 0);
    EXPECT_EQ(item.Change(), 0);
    EXPECT_LT(item.DLPrice(), item.CurrPrice());
    EXPECT_GT(item.ULPrice(), item.CurrPrice());
    EXPECT_LT(item.MesuHoga(), item.MedoHoga());
  }

  const auto books = QuoteWithBook("005930");
  const auto item = items.Find("005930");
  EXPECT_EQ(item->MarketType(), TMarketType::mtKospi);
  EXPECT_EQ(item->CurrPrice(), 70000);
  // The limits lie 30 percent from 70000: 21000 above gives 91000 and 21000 below gives 49000.
  EXPECT_EQ(item->ULPrice(), 91000);
  EXPECT_EQ(item->DLPrice(), 49000);
  EXPECT_EQ(item->HighPrice(), 70100);
  EXPECT_EQ(item->LowPrice(), 69900);
  EXPECT_EQ(item->TradeVol(), 12345);
  ASSERT_EQ(books.size(), 1u);
  EXPECT_EQ(books[0]->SellHogaLine(0)->Data().Price, 70100);
  EXPECT_EQ(books[0]->BuyHogaLine(0)->Data().Price, 70000);
  EXPECT_GT(books[0]->SellHogaLine(0)->Data().Vol, 0);
  EXPECT_GT(books[0]->BuyHogaLine(0)->Data().Vol, 0);
}

// Five orders go out, with the loop run after each, so the calls and the answers line up by index.
TEST_F(KyoboCore, OrdersGoWithTheirElementsAndCreditRules) {
  ASSERT_TRUE(LogInCore());
  Verify();
  std::vector<TRequestOrderRespParams> answers;
  auto answer = [&answers](TOpenApiCore*, const TRequestOrderRespParams& resp) {
    answers.push_back(resp);
  };
  // The one credit order. Its loan date and credit codes have to reach the control, while the cash
  // orders must leave them empty.
  core_->RequestOrderSell("005930", 1, 71000, TOrderContractType::ctLimit, TMoneyType::mCredit,
                          platform::EncodeDate(2026, 12, 1), answer);
  loop_.RunPending();
  // A market order has no price, so 0 is passed.
  core_->RequestOrderBuy("005930", 2, 0, TOrderContractType::ctIOC_Market, TMoneyType::mCash,
                         answer);
  loop_.RunPending();
  auto open = std::make_shared<TMicheItem>();
  open->SetOrderNo(10002);
  open->SetItemCode("005930");
  open->SetOrderType(TOrderType::otBuy);
  open->SetOrderQty(2);
  open->SetMicheQty(2);
  core_->RequestModifyOrder(open, 70000, TOrderContractType::ctLimit, answer);
  loop_.RunPending();
  core_->RequestCancelOrder(open, answer);
  loop_.RunPending();
  // Set last because the refusal hits the next request sent, which has to be the fifth order.
  sim_.ScriptRequest(R"({"result": "refuse"})");
  core_->RequestOrderBuy("005930", 1, 71000, TOrderContractType::ctLimit, TMoneyType::mCash,
                         answer);
  loop_.RunPending();

  const auto orders = sim_.CallsNamed("SendOrder");
  // The refused order is recorded as well, since the control was called; its elements are not
  // compared below.
  ASSERT_EQ(orders.size(), 5u);
  struct Expected {
    int orderType;
    const char* bidPriceCode;
    int condType;
    bool isCredit;
    const char* creditType;
    int creditOrderCode;
    const char* loanDate;
    const char* orgOrderNo;
  };
  // Order types run from 1 to 4 as sell, buy, modify and cancel, and a new order carries "0" as
  // its original number. The IOC condition goes out as 1, although a notice reports IOC as "3", so
  // the two code sets must not be mixed.
  const Expected kExpected[] = {{1, "2", 0, true, "33", 2, "20261201", "0"},
                                {2, "1", 1, false, "", 0, "", "0"},
                                {3, "2", 0, false, "", 0, "", "10002"},
                                {4, "2", 0, false, "", 0, "", "10002"}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto& call = orders[i];
    const auto& e = kExpected[i];
    EXPECT_EQ(call["accNo"], kAccount);
    EXPECT_EQ(call["orderType"], e.orderType);
    EXPECT_EQ(call["jangTimeGb"], 1);
    EXPECT_EQ(call["bidPriceCode"], e.bidPriceCode);
    EXPECT_EQ(call["condType"], e.condType);
    EXPECT_EQ(call["isCredit"], e.isCredit);
    EXPECT_EQ(call["creditType"], e.creditType);
    EXPECT_EQ(call["creditOrderCode"], e.creditOrderCode);
    EXPECT_EQ(call["creditLoanDate"], e.loanDate);
    EXPECT_EQ(call["orgOrderNo"], e.orgOrderNo);
  }
  ASSERT_EQ(answers.size(), 5u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(answers[i].IsSuccess);
    // The numbers follow the order of sending, 10001 to 10004; modifying and cancelling get
    // numbers of their own.
    EXPECT_EQ(answers[i].OrderNo, static_cast<int>(10001 + i));
  }
  EXPECT_EQ(answers[0].Msg, "주문이 접수되었습니다.");
  EXPECT_FALSE(answers[4].IsSuccess);
  // A refused order still gets its answer, with the control's return value as text and a message,
  // so the caller is not left waiting.
  EXPECT_EQ(answers[4].ErrorCodeText, "-1");
  EXPECT_EQ(answers[4].ErrorMsg, "전송 실패");
  EXPECT_TRUE(Logged("주문:주문응답|종목명=삼성전자|종목코드=005930|정상|구분:매도|주문번호:10001|"));
  EXPECT_TRUE(LogLines(kPassword).empty());
}

TEST_F(KyoboCore, NoticesOfTheAccountRefreshTheBalanceAfterASecond) {
  ASSERT_TRUE(LogInCore());
  Verify();
  // The steps from here to SetIsTrMicheEnabled prepare the refresh on notices: the core is active,
  // both real-time types are registered and open orders may be requested.
  core_->SetActive(true);
  core_->InternalRegisterRealTimeData(TRealTimeDataType::rtOrder);
  core_->InternalRegisterRealTimeData(TRealTimeDataType::rtJango);
  EXPECT_TRUE(core_->IsRegisteredRealTiemData(TRealTimeDataType::rtJango));
  core_->SetIsTrMicheEnabled(true);
  // The clock is virtual, so this takes no real time. It must come before the counts below, which
  // would otherwise include that refresh.
  loop_.Advance(2s);  // the refresh that the verification starts
  const int openOrders = Calls("SACA073Q2");
  std::vector<TRTOrderData> orderEvents;
  Capture<TRTOrderData>(orderEvents);
  const int summaries = Calls("SACA314Q1");

  core_->RequestOrderBuy("005930", 1, 71000, TOrderContractType::ctLimit, TMoneyType::mCash,
                         nullptr);
  loop_.RunPending();
  ASSERT_EQ(core_->orders.size(), 1u);  // the accepted order (160), handed on
  EXPECT_EQ(core_->orders[0].OrderStatus, OpenApi::Types::TRTOrderStatus::rosRequest);
  EXPECT_EQ(core_->orders[0].OrderType, TOrderType::otBuy);
  EXPECT_EQ(core_->orders[0].OrderNo, 10001);
  EXPECT_EQ(core_->orders[0].ItemName, "삼성전자");
  EXPECT_TRUE(orderEvents.empty());  // no order event for an accepted order
  EXPECT_TRUE(Logged("DoRealData|EventId=14|"));  // the fill (162)

  // One millisecond short of a second nothing may be sent; the next millisecond starts the
  // refresh. This fixes the delay exactly.
  loop_.Advance(999ms);
  EXPECT_EQ(Calls("SACA314Q1"), summaries);
  loop_.Advance(1ms);
  loop_.RunPending();
  // One more request and not two, although two notices came: they share a single refresh.
  EXPECT_EQ(Calls("SACA314Q1"), summaries + 1);
  EXPECT_GT(Calls("SACA073Q2"), openOrders);

  // A notice for another account is not the core's.
  auto push = sim_.module->Bind<int32_t(const char*, int32_t, const char*)>("KYSIM_PushRecord");
  // The notice names the same user but an account that is not in the scenario, so it is the
  // account number that makes the core ignore it.
  EXPECT_EQ(push("kyobouser", 160,
                 R"({"TR_CODE": "TCHODR10001", "ODER_ID": 777, "itms_code": "A005930",
                     "SLNG_BYNG_DTCD": "2", "acno": "99999999999", "ASPR_QNTY": 1,
                     "ASPR_PRC": 71000, "LOGIN_ID": "kyobouser"})"),
            1);
  loop_.RunPending();
  EXPECT_EQ(core_->orders.size(), 1u);
}

TEST_F(KyoboCore, RealTimeDataReachesTheBusAndTheConnectionIsWatched) {
  ASSERT_TRUE(LogInCore());
  std::vector<TCheItem> ches;
  Capture<TCheItem>(ches);
  std::vector<std::shared_ptr<THogaLines>> books;
  Capture<THogaLines>(books);
  std::vector<TConnOpenApiStatus> states;
  Capture<TConnOpenApiStatus>(states);
  // Trades, book and market status are each registered before anything is pushed, and the loop is
  // run so that the registrations take effect.
  core_->RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, "005930", false);
  core_->RegisterRealTimeItem(TRealTimeItemDataType::rtiHoga, "005930", false);
  core_->InternalRegisterRealTimeData(TRealTimeDataType::rtMarketStatus);
  loop_.RunPending();
  const auto push = sim_.PushRecord;
  EXPECT_EQ(push("005930", 20,
                 R"({"kshcode": "005930", "priceclr": "+", "price": 71200, "chetime": "093016",
                     "cgubun": "+", "cvolume": 15, "volume": 1200, "value": 85000000})"),
            1);
  EXPECT_EQ(push("005930", 21, R"({"kshcode": "005930", "time": "093016",
                                  "levels": [{"offerho": 71300, "offerrem": 10}]})"),
            1);
  auto raw = sim_.PushRaw;
  // The fill is the zero byte here, not the default blank, so the text ends where the zeros begin.
  // The record goes out raw with its length, since a zero byte would end an ordinary C string.
  const std::string notice = kyobo_testing::RecordBuilder(131, '\0')
                                 .Put(0, "A00")
                                 .Put(3, platform::Utf8ToCp949("장시작 되었습니다."))
                                 .Bytes();
  EXPECT_EQ(raw("3", 151, notice.data(), static_cast<int32_t>(notice.size())), 1);
  loop_.RunPending();
  ASSERT_EQ(ches.size(), 1u);
  EXPECT_EQ(ches[0].ItemCode, "005930");
  EXPECT_EQ(ches[0].CurrPrice, 71200);
  // The pushed record has no upper limit; the core adds it from the stock it already knows, whose
  // FID 26 is 91500.
  EXPECT_EQ(ches[0].ULPrice, 91500);
  EXPECT_FALSE(ches[0].IsFromTR);
  ASSERT_FALSE(books.empty());
  // The last book is checked because more than one may have been announced by now.
  EXPECT_EQ(books.back()->SellHogaLine(0)->Data().Price, 71300);
  EXPECT_EQ(core_->MarketStatus(), TMarketStatusEx::msOpen);

  loop_.Advance(1s);
  // The connection is looked at by a timer and the state is sent when it differs from the last
  // one, so a steady connection gives a single event.
  EXPECT_EQ(states, std::vector<TConnOpenApiStatus>{TConnOpenApiStatus::oasConnected});
  EXPECT_TRUE(core_->IsHTSConnected());
  sim_.SetConnectState(0);  // the line drops
  // The dropped line is noticed only when the timer runs again, up to a second later, and adds
  // exactly one event.
  loop_.Advance(1s);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states.back(), TConnOpenApiStatus::oasDisconnected);
  EXPECT_FALSE(core_->IsHTSConnected());
}

}  // namespace
