// The Quorel core's own rules: its mapping tables, login outcomes, the lists it fills from the
// stand-in's replies, the closing-price run and the callbacks that every request answers.

#include "app/broker/quorel/open_api_quorel.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/broker/quorel/quorel_lib.h"
#include "app/foundation/my_settings.h"
#include "platform/date_time.h"
#include "testing/quorel/quorel_core_fixture.h"

namespace quorel_core_test {
namespace {

namespace Q = OpenApi::Core::Libs::Quorel;
using OpenApi::Core::Types::TMyCheItemType;
using OpenApi::Data::CheItems::TCheType;
using OpenApi::Data::TradeItems::TTradeItem;
using OpenApi::Data::TodayOrderItems::TTodayOrderItem;
using OpenApi::Libs::Quorel::Lib::Types::TMarketStatus;
using OpenApi::Libs::Types::TMarketStatusEx;
using OpenApi::Types::TMoneyType;
using OpenApi::Types::TOrderContractType;
using OpenApi::Types::TOrderType;
using OpenApi::Types::TRealTimeItemDataType;

// ----- mapping tables -----

TEST(QuorelMappingTest, KindCharacterGivesOrderTypeSideAndKind) {
  using enum TOrderType;
  using enum TMyCheItemType;
  // org is the side of the order that a cancel or modify refers to. It stays otNone for new orders
  // and fills, where type already holds the side.
  struct Case {
    char kind;
    TOrderType type, org;
    TMyCheItemType cheKind;
  };
  // The case of a letter carries the side of the original order: 'M' modifies a buy, 'm' modifies
  // a sell. Among the digits, 1 and 2 are order notices and 4 and 8 are executions. A character
  // outside the table has to come back as none in all three values, not as some default order
  // type.
  const Case kCases[] = {
      {'1', otBuy, otNone, mcRequest},    {'2', otSell, otNone, mcRequest},
      {'4', otBuy, otNone, mcChekyeol},   {'8', otSell, otNone, mcChekyeol},
      {'C', otCancel, otBuy, mcRequest},  {'c', otCancel, otSell, mcRequest},
      {'M', otModify, otBuy, mcRequest},  {'m', otModify, otSell, mcRequest},
      {'5', otNone, otNone, mcNone},      {'\0', otNone, otNone, mcNone},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(1, c.kind));
    const Q::TNoticeKind notice = Q::NoticeKindOf(c.kind);
    EXPECT_EQ(notice.OrderType, c.type);
    EXPECT_EQ(notice.OrgOrderType, c.org);
    EXPECT_EQ(notice.Kind, c.cheKind);
  }
  // The feed gives the kind as the character's code; a text works as well.
  EXPECT_EQ(Q::NoticeKindChar(TJsonObject{{"gubun48", 52}}), '4');
  EXPECT_EQ(Q::NoticeKindChar(TJsonObject{{"gubun48", "m"}}), 'm');
  // A notice without the field gives '\0', which the table above maps to otNone and mcNone, so a
  // missing kind can't be taken for an order or a fill.
  EXPECT_EQ(Q::NoticeKindChar(TJsonObject::object()), '\0');
}

// Both conversions must have a none result for input that carries no information: msNone stays
// msNone, and an empty sign gives ctNone.
TEST(QuorelMappingTest, SessionPhaseAndExecutionSide) {
  EXPECT_EQ(Q::CoreMarketStatus(TMarketStatus::msOpened), TMarketStatusEx::msOpen);
  EXPECT_EQ(Q::CoreMarketStatus(TMarketStatus::msSHogaTime), TMarketStatusEx::msDongsiHoga);
  EXPECT_EQ(Q::CoreMarketStatus(TMarketStatus::msClosed), TMarketStatusEx::msClose);
  EXPECT_EQ(Q::CoreMarketStatus(TMarketStatus::msNone), TMarketStatusEx::msNone);
  // The broker's signs read the other way round.
  EXPECT_EQ(Q::CheTypeFromSign("S"), TCheType::ctBuy);
  EXPECT_EQ(Q::CheTypeFromSign("B"), TCheType::ctSell);
  EXPECT_EQ(Q::CheTypeFromSign(""), TCheType::ctNone);
  // The sign is compared with its letter case: "S" is a buy, but "s" is unknown and gives ctNone.
  EXPECT_EQ(Q::CheTypeFromSign("s"), TCheType::ctNone);
}

// The two tables are not inverses of each other. A text that is empty or not recognised is read as
// ctLimit, so "IOC" comes back as a plain limit order although ctIOC_Limit is sent as "I1".
// Likewise ctBeforeOpened and ctAfterClosed1 share the code "71", so a code alone does not give
// the contract type back.
TEST(QuorelMappingTest, ContractTypesAndOrderKindCodes) {
  using enum TOrderContractType;
  const std::pair<const char*, TOrderContractType> kTexts[] = {
      {"보통", ctLimit},          {"시장가", ctMarket},         {"조건부지정가", ctLimit_Cond},
      {"최유리지정가", ctLimit_Market}, {"최우선지정가", ctLimit_Market},
      {"장개시전종가", ctBeforeOpened}, {"시간외종가", ctAfterClosed1},
      {"시간외단일가", ctAfterClosed2}, {"IOC", ctLimit},  {"", ctLimit},
  };
  for (const auto& [text, type] : kTexts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Q::ContractTypeFromMemeGubun(text), type);
  }
  const std::pair<TOrderContractType, const char*> kCodes[] = {
      {ctLimit, "01"},          {ctMarket, "05"},           {ctLimit_Cond, "06"},
      {ctLimit_Market, "12"},   {ctLimit_BestOrder, "13"},  {ctIOC_Limit, "I1"},
      {ctIOC_Market, "I2"},     {ctIOC_Limit_Market, "I3"}, {ctFOK_Limit, "F1"},
      {ctFOK_Market, "F2"},     {ctFOK_Limit_Market, "F2"}, {ctBeforeOpened, "71"},
      {ctAfterClosed1, "71"},   {ctAfterClosed2, "81"},
  };
  for (const auto& [type, code] : kCodes) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Q::OrderKindCode(type), code);
  }
}

// Two texts together describe a row: the first names the side, the second says whether the order
// is a cancel or a modify. With "매수" and "취소" the result is otCancel with otBuy as the original
// side, while the first text alone gives only otBuy. A first text without a known side, such as
// "기타", gives none for both, even when the second says cancel.
TEST(QuorelMappingTest, OrderTypesMoneyTypesAndDatesFromTexts) {
  using enum TOrderType;
  // typeAlone is what OrderTypeFromOrderGubun makes of the first text by itself. It differs from
  // type where the cancel is told only by the second text, as in the third row.
  struct Case {
    const char* orderGubun;
    const char* modCanGubun;
    TOrderType type, org, typeAlone;
  };
  const Case kCases[] = {
      {"{{FF000000}}매수", "", otBuy, otNone, otBuy},
      {"{{0000FF00}}매도", "", otSell, otNone, otSell},
      {"매수", "취소", otCancel, otBuy, otBuy},
      {"매도정정", "정정", otModify, otSell, otModify},
      {"매수취소", "취소", otCancel, otBuy, otCancel},
      {"기타", "취소", otNone, otNone, otNone},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.orderGubun) + "|" + c.modCanGubun);
    TOrderType type = otNone, org = otNone;
    // The last two arguments are results: the type of the row, and the side of the order it
    // cancels or modifies.
    Q::OrderTypesFromGubun(c.orderGubun, c.modCanGubun, type, org);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(org, c.org);
    EXPECT_EQ(Q::OrderTypeFromOrderGubun(c.orderGubun), c.typeAlone);
  }
  // An empty credit text counts as cash, the same as "보통"; a loan text gives credit.
  EXPECT_EQ(Q::MoneyTypeFromCreditGubun("보통"), TMoneyType::mCash);
  EXPECT_EQ(Q::MoneyTypeFromCreditGubun(""), TMoneyType::mCash);
  EXPECT_EQ(Q::MoneyTypeFromCreditGubun("유통융자"), TMoneyType::mCredit);
  EXPECT_EQ(Q::MoneyTypeFromMGubun("현금"), TMoneyType::mCash);
  EXPECT_EQ(Q::MoneyTypeFromMGubun("유통융자"), TMoneyType::mCredit);
  EXPECT_EQ(Q::LoanDateFromText("20260105"), platform::EncodeDate(2026, 1, 5));
  // Zero stands for no loan date. It is returned for the all-zero text, for a text of seven digits
  // and for one of eight digits that is no calendar day, here month 13 and day 41, so callers need
  // not catch an encoding error.
  EXPECT_EQ(Q::LoanDateFromText("00000000"), 0);
  EXPECT_EQ(Q::LoanDateFromText("2026010"), 0);
  EXPECT_EQ(Q::LoanDateFromText("20261341"), 0);
  EXPECT_EQ(Q::NumberAfterColorTag("{{FF000000}}12"), 12);
  // The number is read only behind a colour tag, so the same "12" without one gives 0.
  EXPECT_EQ(Q::NumberAfterColorTag("12"), 0);
}

// ----- the core against the stand-in -----

class OpenApiQuorelTest : public QuorelCoreFixture {
 protected:
  // Keeps only the type of each event about today's orders, so that a test can count additions and
  // updates separately. The handler writes to a member of the fixture and is registered with the
  // fixture as its owner.
  void SetUp() override {
    QuorelCoreFixture::SetUp();
    OpenApiEvents().Subscribe<TOpenApiEvent<TTodayOrderItem>>(
        this, [this](const TOpenApiEvent<TTodayOrderItem>& e) {
          todayOrderEvents_.push_back(e.EventType());
        });
  }

  // Collects in the order of arrival and also takes in events raised by placing or filling an
  // order, so a test clears it just before the request it wants to judge.
  std::vector<OpenApi::Events::TOpenApiEventType> todayOrderEvents_;
};

// Twelve digits are shown in groups of four. A shorter number comes back unchanged, and of a
// longer one only the first twelve digits are shown: the final 99 of the third number is dropped.
TEST_F(OpenApiQuorelTest, AccountNumbersShownAsTheBrokerShowsThem) {
  CreateCore();
  EXPECT_EQ(core_->GetAcctNoForDisp("201234567801"), "2012-3456-7801");
  EXPECT_EQ(core_->GetAcctNoForDisp("20123456780"), "20123456780");
  EXPECT_EQ(core_->GetAcctNoForDisp("20123456780199"), "2012-3456-7801");
}

TEST_F(OpenApiQuorelTest, LoginOutcomes) {
  struct Case {
    const char* name;
    const char* scenarioUserId;  // the user id the broker reports ("" none)
    bool certLogin;
    const char* loginScript;  // "" none
    bool success;
    const char* message;  // part of the failure text
  };
  // The user id is compared with its letter case, so DEMO01 from the broker fails a login that
  // demo01 passes. A certificate login has to learn the id from the broker, which is why it fails
  // when the accounts carry none.
  const Case kCases[] = {
      {"identity", "demo01", false, "", true, ""},
      {"other letter case", "DEMO01", false, "", false, "일치하지 않습니다"},
      {"certificate", "demo01", true, "", true, ""},
      {"certificate without user id", "", true, "", false, "아이디를 확인할 수 없습니다"},
      {"time-out", "demo01", false, R"({"result": "timeout"})", false, ""},
      {"refused before it starts", "demo01", false, R"({"result": "refuse"})", false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    nlohmann::json scenario = Scenario();
    for (auto& account : scenario["accounts"]) account["userId"] = c.scenarioUserId;
    UseScenario(scenario);
    if (*c.loginScript) sim_.ScriptLogin(c.loginScript);
    // One core serves all rows. A row that succeeds after a failed one, such as the certificate
    // login after the wrong letter case, therefore also shows that a failure leaves the core able
    // to sign in again.
    if (!core_) CreateCore();
    // Results of earlier rows have to go, or the count of exactly one below would not speak for
    // this row.
    logins_.clear();
    const bool signedIn = SignIn(c.certLogin);
    // Exactly one result, also for a login the library refused at once.
    ASSERT_EQ(logins_.size(), 1u);
    EXPECT_EQ(signedIn, c.success);
    if (*c.message) {
      EXPECT_NE(logins_[0].ErrorMsg.find(c.message), std::string::npos);
    }
    if (std::string(c.name) == "time-out") {
      EXPECT_EQ(logins_[0].ErrorCode, 1);
    }
    if (c.success && c.certLogin) {
      // The id in the login data is the one the broker reported with the accounts.
      EXPECT_EQ(core_->HTSLoginInfo().UserId, "demo01");
    }
  }
  EXPECT_FALSE(AnyLogHoldsSecret());
}

TEST_F(OpenApiQuorelTest, SettingsGiveTheCompanyCodeAndTheCertificateSentinel) {
  {
    // The inner block closes the stream, so the text is fully written to disk before the core is
    // created.
    std::ofstream file(folder_.Path() / (TMySettings::ProgramName() + ".settings.json"));
    file << R"({"QuorelCompCode": 333, "QuorelCertLoginUserId": "BADGE_X"})";
  }
  nlohmann::json scenario = Scenario();
  scenario["user"]["certLoginUserId"] = "BADGE_X";
  UseScenario(scenario);
  CreateCore();
  EXPECT_EQ(core_->QuorelLibCompCode(), 333);
  ASSERT_TRUE(SignIn(/*certLogin=*/true));
  // Entry 510 of the library's configuration receives the company code: 333 from the file here,
  // and 221 in the next test, which writes no settings file.
  EXPECT_EQ(sim_.State()["config"]["510"], 333);
  EXPECT_TRUE(sim_.State()["certLogin"].get<bool>());
}

TEST_F(OpenApiQuorelTest, DefaultSettingsKeepTheBuiltInValues) {
  UseScenario(Scenario());
  CreateCore();
  ASSERT_TRUE(SignIn(/*certLogin=*/true));
  EXPECT_EQ(sim_.State()["config"]["510"], 221);
  EXPECT_EQ(MySettings().QuorelAcntTypeCode(), "A01010001");
  // The built-in password is four blanks, not an empty text, so trimming it would change what is
  // sent.
  EXPECT_EQ(MySettings().QuorelCertLoginUserPwd(), "    ");
}

// An explicit reload must run its callback and announce itself once more, in addition to the event
// that signing in already raised.
TEST_F(OpenApiQuorelTest, LoadingAccountsAnswersItsCaller) {
  UseScenario(Scenario());
  CreateCore();
  ASSERT_TRUE(SignIn());
  EXPECT_EQ(Count(OpenApi::Events::kSimpleEventAccountsLoaded), 1);  // from the login
  bool called = false;
  core_->LoadAccounts([&](TOpenApiCore*) { called = true; });
  // There is no Run between the call and this check: the callback has run by the time LoadAccounts
  // returns.
  EXPECT_TRUE(called);
  EXPECT_EQ(Count(OpenApi::Events::kSimpleEventAccountsLoaded), 2);
  // Still two accounts after the second load, so loading replaces the list and does not append to
  // it.
  EXPECT_EQ(core_->Accounts()->Count(), 2);
}

// The answer must come exactly once and name the item that was asked for. It arrives within the
// call itself, as no Run follows; the two amounts are not checked.
TEST_F(OpenApiQuorelTest, BuyingPowerRequestIsAnswered) {
  UseScenario(Scenario());
  Ready();
  int answers = 0;
  core_->RequestItemBuyAvailAmt("111110", 710000, 0,
                                [&](TOpenApiCore*, const std::string& code, int64_t, int64_t) {
                                  EXPECT_EQ(code, "111110");
                                  ++answers;
                                });
  EXPECT_EQ(answers, 1);
}

TEST_F(OpenApiQuorelTest, TodaysOrdersAnswerTheirCallerAndAnnounceOnlyChanges) {
  nlohmann::json scenario = Scenario();
  // With manual fills an order stays open until the test calls FillOrder, which keeps the open and
  // filled quantities under the test's control.
  scenario["orders"]["fill"] = "manual";
  UseScenario(scenario);
  Ready();
  core_->SetMarketStatus(TMarketStatusEx::msOpen);
  core_->RequestOrderBuy("111110", 10, 70000, TOrderContractType::ctLimit, TMoneyType::mCash,
                         nullptr);
  Run();

  int done = 0;
  todayOrderEvents_.clear();
  core_->RequestTodayOrderItems([&](TOpenApiCore*) { ++done; });
  Run();
  EXPECT_EQ(done, 1);
  // The list is keyed by the order number as text.
  auto order = core_->TodayOrderItems()->Find("10001");
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->ItemCode, "111110");
  EXPECT_EQ(order->ItemName, "한빛전자");
  EXPECT_EQ(order->OrderType, TOrderType::otBuy);
  EXPECT_EQ(order->non_contract_cnt, 10);
  EXPECT_EQ(order->contract_cnt, 0);
  // The list's events must be switched on again once the reply is stored, otherwise later changes
  // would go unheard.
  EXPECT_FALSE(core_->TodayOrderItems()->DisableEvent());

  // Unchanged rows are not reported again; a part fill and a new order are.
  sim_.FillOrder(10001, 3, 0);
  Run();
  core_->RequestOrderBuy("111130", 1, 198000, TOrderContractType::ctLimit, TMoneyType::mCash,
                         nullptr);
  Run();
  // The fill and the second buy may raise events of their own; only those caused by the next
  // request are to be counted.
  todayOrderEvents_.clear();
  core_->RequestTodayOrderItems([&](TOpenApiCore*) { ++done; });
  Run();
  using OpenApi::Events::TOpenApiEventType;
  // The addition is the order for 111130, the update is order 10001 with its part fill.
  EXPECT_EQ(std::count(todayOrderEvents_.begin(), todayOrderEvents_.end(),
                       TOpenApiEventType::etAdd),
            1);
  EXPECT_EQ(std::count(todayOrderEvents_.begin(), todayOrderEvents_.end(),
                       TOpenApiEventType::etUpdate),
            1);
  // The pointer was fetched before the second request and shows the new numbers, so a known row is
  // updated in place and not replaced: 3 of 10 filled leaves 7 open.
  EXPECT_EQ(order->non_contract_cnt, 7);
  EXPECT_EQ(order->contract_cnt, 3);
  todayOrderEvents_.clear();
  // The callback may be null. Nothing has changed since the previous reply, so this request must
  // raise no event at all.
  core_->RequestTodayOrderItems(nullptr);
  Run();
  EXPECT_TRUE(todayOrderEvents_.empty());

  // An error reply changes nothing and still answers.
  sim_.Script("210016", R"({"result": "error", "message": "조회 실패"})");
  core_->RequestTodayOrderItems([&](TOpenApiCore*) { ++done; });
  Run();
  // Three of the four requests had a callback, and the failed one counts among them.
  EXPECT_EQ(done, 3);
  EXPECT_EQ(core_->TodayOrderItems()->Count(), 2);
}

// The list mirrors the last reply: positions are filled in from it, and those it no longer
// contains are removed.
TEST_F(OpenApiQuorelTest, BalanceFollowsTheLatestReply) {
  UseScenario(Scenario());
  Ready();
  core_->SetMarketStatus(TMarketStatusEx::msOpen);
  core_->RequestJango(nullptr);
  Run();
  auto held = core_->JangoItems()->FindCash("111120");
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->TotalQty(), 20);
  EXPECT_EQ(held->MedoQty(), 20);
  EXPECT_EQ(held->ItemName, "대양반도체");
  EXPECT_EQ(held->MesuPrice, 128000);
  const auto& summary = core_->JangoItems()->Summary;
  EXPECT_EQ(summary.Dpo_D2, 50000000);
  // Total assets are the D+2 deposit plus the value of the holdings less the credit. The
  // position's weight below is its value as a percentage of that total, compared with a small
  // tolerance because it is a floating-point quotient.
  EXPECT_EQ(summary.TotalAssetAmt, summary.Dpo_D2 + summary.TotalEvalAmt - summary.TotalCreditAmt);
  EXPECT_NEAR(held->WTRate,
              static_cast<double>(held->EvalAmt) / static_cast<double>(summary.TotalAssetAmt) * 100,
              1e-9);

  // Sold out: the position is absent from the next reply and leaves the list.
  core_->RequestOrderSell("111120", 20, 132000, TOrderContractType::ctLimit, TMoneyType::mCash, 0,
                          nullptr);
  Run();
  core_->RequestJango(nullptr);
  Run();
  EXPECT_EQ(core_->JangoItems()->FindCash("111120"), nullptr);
  // The sold position was the only one, so the list is now empty.
  EXPECT_EQ(core_->JangoItems()->Count(), 0);
}

TEST_F(OpenApiQuorelTest, AccountNoticeOfAnotherAccountOnlyLogs) {
  UseScenario(Scenario());
  Ready();
  // Lets whatever Ready has started run out, so that the cleared logs and events and the stopped
  // timer checked below depend on the notice alone.
  Run(1000);
  simpleEvents_.clear();
  logs_.clear();
  sim_.PushAuto("74", "", R"({"OutBlock1": [{"custseq": "201234567802", "gubun": "1"}]})");
  Run();
  EXPECT_EQ(Logged("쿠오렐_실시간계좌").size(), 1u);
  EXPECT_EQ(Count(OpenApi::Events::kSimpleEventRealtimeAcctMsg), 0);
  EXPECT_FALSE(core_->IsJangoMicheTimerRunning());

  sim_.PushAuto("74", "", R"({"OutBlock1": [{"custseq": "201234567801", "gubun": "1"}]})");
  Run();
  // The logs were not cleared in between: one line from the other account's notice plus two from
  // this one. Only the notice of the core's own account raises the event and starts the timer.
  EXPECT_EQ(Logged("쿠오렐_실시간계좌").size(), 3u);
  EXPECT_EQ(Count(OpenApi::Events::kSimpleEventRealtimeAcctMsg), 1);
  EXPECT_TRUE(core_->IsJangoMicheTimerRunning());
}

TEST_F(OpenApiQuorelTest, KonexOrderBookIsRegisteredOnlyDirectly) {
  UseScenario(Scenario());
  CreateCore();
  ASSERT_TRUE(SignIn());
  auto registered = [this](const char* autoId, const char* key) {
    // The state is kept in a local variable so that the entries the loop refers to stay alive
    // while it runs.
    const nlohmann::json state = sim_.State();
    for (const auto& reg : state["registrations"]) {
      if (reg["autoId"] == autoId && reg["key"] == key) return true;
    }
    return false;
  };
  core_->RegisterRealTimeItem(TRealTimeItemDataType::rtiHoga, "311110", false);
  Run();
  EXPECT_FALSE(registered("12", "311110"));
  // The same item and data type now reach the library, so it is RegisterRealTimeItem that holds
  // the KONEX order book back, not the direct call.
  core_->RegisterRealTimeItemSimple(TRealTimeItemDataType::rtiHoga, "311110", false);
  Run();
  EXPECT_TRUE(registered("12", "311110"));
  // With true as the last argument an ordinary stock's order book is registered under two ids, 12
  // and 32.
  core_->RegisterRealTimeItem(TRealTimeItemDataType::rtiHoga, "111110", true);
  Run();
  EXPECT_TRUE(registered("12", "111110"));
  EXPECT_TRUE(registered("32", "111110"));
}

// ----- closing prices -----

class CloseCheItemsTest : public OpenApiQuorelTest {
 protected:
  // Signed in with `count` trade items ("100000", "100001", ...).
  void WithTradeItems(int count) {
    UseScenario(Scenario());
    CreateCore();
    ASSERT_TRUE(SignIn());
    // Signing in has already loaded the scenario's stocks. They are removed so that the number of
    // batches depends on count alone.
    core_->TradeItems()->Clear();
    for (int i = 0; i < count; ++i) {
      auto item = std::make_shared<TTradeItem>();
      item->SetCode(std::to_string(100000 + i));
      item->SetName("종목" + std::to_string(i));
      core_->TradeItems()->Add(item);
    }
    simpleEvents_.clear();
  }
  // Counts the library's requests of every kind, including those made while signing in, so the
  // tests compare it with a value taken beforehand.
  int Requested() const { return sim_.Calls("QZA_Request"); }
};

// Forty items make three batches of 18, 18 and 4, sent one per timer step of the test. The event
// that ends the run must come once, and no fourth request may follow.
TEST_F(CloseCheItemsTest, BatchesOfEighteenEndWithEvent74) {
  WithTradeItems(40);
  const int before = Requested();
  core_->RequestCloseCheItems();
  Run(500);
  Run(500);
  Run(500);
  EXPECT_EQ(Requested() - before, 3);
  // Index 2 covers items 36 to 39.
  EXPECT_EQ(Input("309002", "jongcodelist"), "100036;100037;100038;100039;");
  EXPECT_EQ(Count(OpenApi::Events::kSimpleEventCloseCheItemsDone), 1);
  EXPECT_FALSE(core_->IsCloseCheItemsTimerRunning());
  Run(5000);
  EXPECT_EQ(Requested() - before, 3);
}

TEST_F(CloseCheItemsTest, TimerStopsAfterTheLastBatchWhetherOrNotItsReplyCame) {
  WithTradeItems(40);
  // Each script serves one request, hence three of them. Every reply comes 3000 ms after its
  // request, so at 1500 ms all batches are out and none is answered; by 4500 ms the last reply is
  // in.
  for (int i = 0; i < 3; ++i) sim_.Script("309002", R"({"result": "reply", "delayMs": 3000})");
  const int before = Requested();
  core_->RequestCloseCheItems();
  Run(1500);
  EXPECT_EQ(Requested() - before, 3);
  EXPECT_FALSE(core_->IsCloseCheItemsTimerRunning());
  EXPECT_EQ(Count(OpenApi::Events::kSimpleEventCloseCheItemsDone), 0);
  Run(3000);
  EXPECT_EQ(Requested() - before, 3);  // no request past the last batch
  EXPECT_EQ(Count(OpenApi::Events::kSimpleEventCloseCheItemsDone), 1);

  // A last batch that is never answered still ends the run, and the listeners hear of it when
  // the queue gives the request up.
  simpleEvents_.clear();
  sim_.Script("309002", R"({"result": "silent"})");
  core_->RequestCloseCheItems();
  Run(500);
  Run(500);
  // Set just before the third step, so that the last batch is the one left without an answer.
  sim_.Script("309002", R"({"result": "silent"})");
  Run(500);
  EXPECT_FALSE(core_->IsCloseCheItemsTimerRunning());
  // Long enough for the queue to give up an unanswered request.
  Run(22000);
  EXPECT_EQ(Count(OpenApi::Events::kSimpleEventCloseCheItemsDone), 1);
}

TEST_F(CloseCheItemsTest, ClosingQuotesOfListedItemsAreStored) {
  // The scenario's own seven stocks, without the demo universe's thousands: one batch.
  nlohmann::json scenario = Scenario();
  scenario["universe"] = false;
  UseScenario(scenario);
  CreateCore();
  ASSERT_TRUE(SignIn());
  core_->RequestCloseCheItems();
  // Seven items fit into one batch of eighteen, so a single timer step sends everything and the
  // next Run delivers the reply.
  Run(500);
  Run();
  EXPECT_EQ(core_->CloseCheItemsDoneCount(), 7);
  auto item = core_->TradeItems()->Find("111120");
  ASSERT_NE(item, nullptr);
  // The closing quote is stored inside the trade item it belongs to, matched by code.
  EXPECT_EQ(item->CloseCheItem().ItemCode, "111120");
  EXPECT_EQ(item->CloseCheItem().CurrPrice, 132000);
  EXPECT_EQ(Count(OpenApi::Events::kSimpleEventCloseCheItemsDone), 1);
}

}  // namespace
}  // namespace quorel_core_test
