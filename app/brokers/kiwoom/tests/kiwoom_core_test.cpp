// The Kiwoom core through the core factory, against the stand-in control: login, accounts,
// password checks, quotes, the road of an order, real-time feeds and the delayed deposit query.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/broker/open_api_core_factory.h"
#include "app/broker/open_api_events.h"
#include "app/broker/open_api_libs_types.h"
#include "app/brokers/kiwoom/open_api_kiwoom.h"
#include "app/brokers/kiwoom/tests/kiwoom_test_support.h"
#include "standins/universe/demo_universe.h"

namespace {

using kiwoom_test::kAcctNo;
using kiwoom_test::kUnregisteredAcctNo;
using nlohmann::json;
using OpenApi::Core::TLoginInfo;
using OpenApi::Core::TLoginResult;
using OpenApi::Core::TOpenApiCore;
using OpenApi::Core::TRequestOrderRespParams;
using OpenApi::Core::Libs::Kiwoom::TOpenApiKiwoom;
using OpenApi::Core::Types::TAcctPwdInParams;
using OpenApi::Core::Types::TAcctPwdOutParams;
using OpenApi::Core::Types::TRTOrderData;
using OpenApi::Data::CheItems::TCheItem;
using OpenApi::Events::OpenApiEvents;
using OpenApi::Events::TOpenApiEvent;
using OpenApi::Events::TOpenApiEventType;
using OpenApi::Libs::Types::TMarketStatusEx;
using OpenApi::Types::TConnOpenApiStatus;
using OpenApi::Types::TMoneyType;
using OpenApi::Types::TOpenApiServerType;
using OpenApi::Types::TOpenApiType;
using OpenApi::Types::TOrderContractType;
using OpenApi::Types::TOrderType;
using OpenApi::Types::TRTOrderStatus;

// Scripted as the first of two messages in one balance reply, to show that the success text after
// it does not win.
constexpr const char* kWrongPwdMsg = "[SIM-PWD] 증권계좌 비밀번호 오류입니다.";

class KiwoomCoreTest : public kiwoom_test::KiwoomFixture {
 protected:
  void SetUp() override {
    KiwoomFixture::SetUp();
    // The factory needs the creator before it is asked for a core. Each test registers it again
    // because TearDown takes it back.
    OpenApi::Core::Libs::Kiwoom::RegisterKiwoomCore();
    // The core is asked for as a production one; after login its server type follows what the
    // control reports, which is the mock server here.
    core_ = dynamic_cast<TOpenApiKiwoom*>(
        OpenApi::Core::Factory::TOpenApiCoreMan::Instance().OpenApiCore(
            TOpenApiType::oatKiwoom, TOpenApiServerType::stProd));
    ASSERT_NE(core_, nullptr);
    ASSERT_TRUE(core_->IsLibLoaded());
    // The fixture's address is the key of these subscriptions, so one Unregister call in TearDown
    // removes them all. The callbacks write into the fixture's members and must not outlive it.
    auto& bus = OpenApiEvents();
    bus.Subscribe<TOpenApiEvent<TLoginResult>>(
        this, [this](const TOpenApiEvent<TLoginResult>& e) { logins_.push_back(e.Data()); });
    bus.Subscribe<TOpenApiEvent<TRTOrderData>>(
        this, [this](const TOpenApiEvent<TRTOrderData>& e) { orders_.push_back(e.Data()); });
    bus.Subscribe<TOpenApiEvent<TCheItem>>(
        this, [this](const TOpenApiEvent<TCheItem>& e) { ches_.push_back(e.Data()); });
    bus.Subscribe<TOpenApiEvent<TConnOpenApiStatus>>(
        this, [this](const TOpenApiEvent<TConnOpenApiStatus>& e) { conns_.push_back(e.Data()); });
    bus.Subscribe<TOpenApiEvent<OpenApi::Events::TSimpleJOEvent>>(
        this, [this](const TOpenApiEvent<OpenApi::Events::TSimpleJOEvent>& e) {
          // Only the id is kept; the password test looks for 70 among them.
          simple_.push_back(e.Data().EventID);
        });
  }
  void TearDown() override {
    // The subscriptions go first, so that nothing posted while the base class frees the singletons
    // can reach this fixture. The base TearDown comes last because it frees the objects that the
    // two lines before it work on.
    OpenApiEvents().Unregister(this);
    OpenApi::Core::Factory::RegisterOpenApiCoreCreator(TOpenApiType::oatKiwoom, nullptr);
    KiwoomFixture::TearDown();
  }

  // The latest login result decides. The list is not cleared between calls, so a second SignIn on
  // the same core is judged by the result it adds.
  bool SignIn() {
    core_->RequestLogin(TLoginInfo::Create("kwtrader", "Upw-1", "", TOpenApiServerType::stProd,
                                           false, false, false),
                        nullptr);
    Run(1000);
    return !logins_.empty() && logins_.back().IsSuccess;
  }
  // The answer is the core's own flag, read after the balance request had 1000 ms to return, and
  // not a value from a callback. The password argument stays empty.
  bool Verify(const char* acctNo = kAcctNo) {
    core_->VerifyAcctPwd(TAcctPwdInParams{acctNo, "", false, false});
    Run(1000);
    return core_->IsDefaultAcctPwdVerified();
  }
  void Ready() {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(Verify());
    // Gives the requests that follow login and the password check time to finish, so that a test
    // starts with a quiet queue.
    Run(5000);
  }
  // An empty result means that no reply came within the 3000 ms. A refused order does give a
  // value, with IsSuccess false, so callers check has_value first and IsSuccess after it.
  std::optional<TRequestOrderRespParams> Order(const OpenApi::Core::Types::TOrderParams& params) {
    std::optional<TRequestOrderRespParams> answer;
    core_->RequestOrder(params,
                        [&](TOpenApiCore*, const TRequestOrderRespParams& r) { answer = r; });
    Run(3000);  // first in first out: it may wait behind the account's refresh
    return answer;
  }
  // Each order is a limit order for 2 shares of 005930 at 70000. For a change or a cancellation,
  // org is the side of the order it refers to and modCancelNo is that order's number.
  static OpenApi::Core::Types::TOrderParams Params(TOrderType type, TOrderType org,
                                                   TMoneyType money, int modCancelNo = 0) {
    return OpenApi::Core::Types::TOrderParams::Create("005930", "삼성전자", type,
                                                      TOrderContractType::ctLimit, 70000, 2, org,
                                                      modCancelNo, money, 0, "", false);
  }
  int Logged(std::string_view text) const {
    int count = 0;
    // Adds one for each line that contains the text, so two hits in the same line count once.
    for (const auto& line : logs_) count += line.text.find(text) != std::string::npos;
    return count;
  }

  // The pointer does not own the core: the factory can free it, and the test that makes it do so
  // sets this to null.
  TOpenApiKiwoom* core_ = nullptr;
  std::vector<TLoginResult> logins_;
  std::vector<TRTOrderData> orders_;
  std::vector<TCheItem> ches_;
  std::vector<TConnOpenApiStatus> conns_;
  std::vector<int> simple_;
};

TEST_F(KiwoomCoreTest, LoginLoadsAccountsAndStocksThenAFailureDisconnects) {
  ASSERT_TRUE(SignIn());
  EXPECT_EQ(core_->HTSLoginInfo().UserId, "kwtrader");
  EXPECT_EQ(core_->HTSLoginInfo().UserName, "김모의");
  EXPECT_EQ(core_->OpenApiServerType(), TOpenApiServerType::stMock);  // the control says so
  EXPECT_EQ(core_->Accounts()->Count(), 2);
  // The number is shown in groups of four, four and two digits: 8012345611 becomes 8012-3456-11.
  EXPECT_EQ(core_->Accounts()->Find(kAcctNo)->AcctNoForDisp, "8012-3456-11");
  // The scenario's stocks are the demo universe's too.
  EXPECT_EQ(core_->TradeItems()->Count(), static_cast<int>(demo_universe::Stocks().size()));
  EXPECT_EQ(core_->TradeItems()->Find("035720")->MarketType(),
            OpenApi::Types::TMarketType::mtKosdaq);
  // Comparing the whole list shows that a good login posts exactly one connection status.
  EXPECT_EQ(conns_, (std::vector<TConnOpenApiStatus>{TConnOpenApiStatus::oasConnected}));
  EXPECT_TRUE(core_->IsHTSConnected());

  // The same core signs in again, now with a scripted failure. It has to leave the connected state
  // it reached above.
  sim_.ScriptLogin(-101);
  EXPECT_FALSE(SignIn());
  EXPECT_EQ(logins_.back().ErrorCode, -101);
  EXPECT_EQ(logins_.back().ErrorMsg, "서버접속실패");
  EXPECT_EQ(conns_.back(), TConnOpenApiStatus::oasDisconnected);
  EXPECT_FALSE(core_->IsHTSConnected());
  EXPECT_FALSE(AnyLogContains("Upw-1"));
}

TEST_F(KiwoomCoreTest, AutoLoginIsOnOnlyWithTheControlsSettingFile) {
  // Without the file the setting counts as off.
  EXPECT_FALSE(core_->KiwoomIsAutoLoginEnabled());
  std::filesystem::create_directories(ControlFolder() / "system");
  const struct {
    const char* text;
    bool enabled;
  } kCases[] = {{"[Login]\r\nAutoGB=1\r\n", true}, {"[Login]\r\nAutoGB=0\r\n", false},
                {"[Other]\r\nAutoGB=1\r\n", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the check. Each case overwrites the last, so the core has to read the file again on each
    // call. The third case shows that the key counts only under [Login].
    std::ofstream(ControlFolder() / "system" / "Autologin.dat", std::ios::binary) << c.text;
    EXPECT_EQ(core_->KiwoomIsAutoLoginEnabled(), c.enabled);
  }
}

TEST_F(KiwoomCoreTest, APasswordIsVerifiedOnlyByACleanBalanceReply) {
  ASSERT_TRUE(SignIn());
  EXPECT_FALSE(Verify(kUnregisteredAcctNo));  // the control answers with its wrong-password text
  // The rejected password is also announced on the event bus, as event 70.
  EXPECT_NE(std::find(simple_.begin(), simple_.end(), 70), simple_.end());
  // A later message must not hide the wrong-password message of this request.
  sim_.Script("OPW00018", {{"msg", {kWrongPwdMsg, "[00000] 조회가 완료되었습니다."}}});
  EXPECT_FALSE(Verify());
  // An error code alone is enough to fail the check, even without the wrong-password text.
  sim_.Script("OPW00018", {{"errorCode", "1"}});
  EXPECT_FALSE(Verify());
  // A scripted outcome is used up by one request, so this one gets the normal reply and passes.
  EXPECT_TRUE(Verify());
  EXPECT_EQ(core_->JangoItems()->Count(), 1);  // 000660 from the balance reply
}

TEST_F(KiwoomCoreTest, ChartDepositAndBuyingPowerRequestsAreAllAnswered) {
  Ready();
  int deposits = 0;
  std::vector<std::string> buyingPower;
  std::vector<int> charts;
  // All three requests are made before the clock moves, so they are queued together and answered
  // within the one Run below.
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
  Run(3000);
  EXPECT_EQ(deposits, 1);
  // A reply with nothing in it still reaches its callback: both amounts are 0 and the chart has no
  // entries. Each list holding exactly one element shows that no callback ran twice.
  EXPECT_EQ(buyingPower, std::vector<std::string>{"005930:0:0"});
  EXPECT_EQ(charts, std::vector<int>{0});
}

TEST_F(KiwoomCoreTest, AQuoteFillsTheStockAndThenItsOrderBook) {
  ASSERT_TRUE(SignIn());
  int done = 0;
  core_->RequestSise("005930", [&](TOpenApiCore*) { ++done; });
  Run(1000);
  // One callback covers both steps, the quote and the order book.
  EXPECT_EQ(done, 1);
  auto item = core_->TradeItems()->Find("005930");
  EXPECT_EQ(item->CurrPrice(), 70000);
  EXPECT_EQ(item->ULPrice(), 91000);
  EXPECT_EQ(item->PrevClosePrice(), 70000);
  auto lines = OpenApi::Libs::Types::HogaMan().FindHogaLines("005930");
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->SellHogaLine(0)->Data().Price, 70100);
  EXPECT_EQ(lines->BuyHogaLine(9)->Data().Price, 69100);
}

TEST_F(KiwoomCoreTest, ABuyIsAcceptedFilledAndRefreshesTheAccount) {
  // The built-in scenario fills on its own; this fill is the test's.
  std::ifstream in(TAVU_KHOPENAPI_SCENARIO);
  json scenario = json::parse(in);
  // With manual fills the receipt and the fill are separate events, so the test can look at the
  // state between them. The scenario has to be loaded before Ready signs in.
  scenario["orders"]["fill"] = "manual";
  ASSERT_EQ(sim_.LoadScenario(scenario.dump().c_str()), KHSIM_OK);
  Ready();
  core_->SetIsTrMicheEnabled(true);
  Run(2000);
  auto answer = Order(Params(TOrderType::otBuy, TOrderType::otNone, TMoneyType::mCash));
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->IsSuccess);
  EXPECT_EQ(answer->OrderNo, 7001);
  const json sent = sim_.State()["orders"].back();
  EXPECT_EQ(sent["orderType"], 1);
  EXPECT_EQ(sent["hogaGb"], "00");
  // A new order refers to no earlier one: modCancelNo keeps its default of 0, which is sent as the
  // text "0".
  EXPECT_EQ(sent["orgOrderNo"], "0");
  EXPECT_TRUE(orders_.empty());  // the receipt is not a fill

  // Fills both shares at once, so the position holds 2 and no open order is left at the end.
  ASSERT_EQ(sim_.FillOrder(7001, 2, 70000), KHSIM_OK);
  Run(5000);
  ASSERT_FALSE(orders_.empty());
  EXPECT_EQ(orders_.back().OrderStatus, TRTOrderStatus::rosChekeyol);
  EXPECT_EQ(orders_.back().CheQty, 2);
  EXPECT_EQ(orders_.back().OrderType, TOrderType::otBuy);
  ASSERT_NE(core_->JangoItems()->FindCash("005930"), nullptr);
  EXPECT_EQ(core_->JangoItems()->FindCash("005930")->TotalQty(), 2);
  EXPECT_EQ(core_->MicheItems()->Count(), 0);
}

TEST_F(KiwoomCoreTest, TheBuiltInScenarioFillsAnAcceptedBuyOnItsOwnAndItsCashPays) {
  Ready();
  Run(5000);
  const int64_t cashBefore = core_->DepositInfo().CashAmt;
  // Shows that the deposit has already been loaded; otherwise the difference checked at the end
  // would start from an empty amount.
  EXPECT_GT(cashBefore, 0);
  auto answer = Order(Params(TOrderType::otBuy, TOrderType::otNone, TMoneyType::mCash));
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->IsSuccess);
  Run(5000);
  ASSERT_FALSE(orders_.empty());
  EXPECT_EQ(orders_.back().OrderStatus, TRTOrderStatus::rosChekeyol);
  EXPECT_EQ(orders_.back().CheQty, 2);
  ASSERT_NE(core_->JangoItems()->FindCash("005930"), nullptr);
  EXPECT_EQ(core_->JangoItems()->FindCash("005930")->TotalQty(), 2);
  // The deposit asked again after the fill: two shares at 70,000 paid.
  EXPECT_EQ(core_->DepositInfo().CashAmt, cashBefore - 2 * 70000);
}

TEST_F(KiwoomCoreTest, ModifyCancelCreditAndARefusedOrder) {
  Ready();
  // The kind is the order type number expected at the control. A null creditGb marks the rows that
  // go through SendOrder, where the original order number is checked in place of the credit
  // fields.
  struct Case {
    TOrderType type, org;
    TMoneyType money;
    const char* call;
    int kind;
    const char* creditGb;
    const char* loanDate;
  };
  // A change or a cancellation gets its number from the side of the original order: changing a
  // sell gives 6, changing a buy 5, cancelling a buy 3. The last row shows that changing a credit
  // order goes through SendOrder as well; only new credit orders use SendOrderCredit.
  const Case kCases[] = {
      {TOrderType::otModify, TOrderType::otSell, TMoneyType::mCash, "SendOrder", 6, nullptr,
       nullptr},
      {TOrderType::otCancel, TOrderType::otBuy, TMoneyType::mCash, "SendOrder", 3, nullptr,
       nullptr},
      {TOrderType::otSell, TOrderType::otNone, TMoneyType::mCredit, "SendOrderCredit", 2, "99",
       "99991231"},
      {TOrderType::otBuy, TOrderType::otNone, TMoneyType::mCredit, "SendOrderCredit", 1, "03", ""},
      {TOrderType::otModify, TOrderType::otBuy, TMoneyType::mCredit, "SendOrder", 5, nullptr,
       nullptr}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    // The count is compared with its value before the order, since earlier rows may have used the
    // same function.
    const int before = sim_.Calls((std::string("KHOpenAPI_") + c.call).c_str());
    ASSERT_TRUE(Order(Params(c.type, c.org, c.money, 7001)).has_value());
    EXPECT_EQ(sim_.Calls((std::string("KHOpenAPI_") + c.call).c_str()), before + 1);
    const json sent = sim_.State()["orders"].back();
    EXPECT_EQ(sent["orderType"], c.kind);
    if (c.creditGb) {
      EXPECT_EQ(sent["creditGb"], c.creditGb);
      EXPECT_EQ(sent["loanDate"], c.loanDate);
    } else {
      EXPECT_EQ(sent["orgOrderNo"], "7001");
    }
  }
  // The script names only a code, and the answer carries that code as text together with its
  // message. The refusal scripted further down brings a message of its own, which has to arrive
  // unchanged.
  sim_.ScriptOrder(json({{"result", "error"}, {"code", -302}}).dump().c_str());
  auto refused = Order(Params(TOrderType::otBuy, TOrderType::otNone, TMoneyType::mCash));
  ASSERT_TRUE(refused.has_value());
  EXPECT_FALSE(refused->IsSuccess);
  EXPECT_EQ(refused->ErrorCodeText, "-302");
  EXPECT_EQ(refused->Msg, "타인계좌사용오류");
  sim_.ScriptOrder(
      json({{"result", "refuse"}, {"code", 571}, {"message", "주문가능금액 부족"}}).dump().c_str());
  refused = Order(Params(TOrderType::otBuy, TOrderType::otNone, TMoneyType::mCash));
  ASSERT_TRUE(refused.has_value());
  EXPECT_FALSE(refused->IsSuccess);
  EXPECT_EQ(refused->Msg, "주문가능금액 부족");
}

TEST_F(KiwoomCoreTest, RealTimeExecutionsBookAndMarketStatus) {
  ASSERT_TRUE(SignIn());
  core_->RegisterRealTimeItem(OpenApi::Types::TRealTimeItemDataType::rtiChekyeol, "005930", false);
  core_->RegisterRealTimeItem(OpenApi::Types::TRealTimeItemDataType::rtiHoga, "000660", false);
  Run(2000);
  const json regs = sim_.State()["realRegs"];
  ASSERT_EQ(regs.size(), 2u);
  EXPECT_EQ(regs[0]["codes"], "000660");  // the book goes at once, the executions after the quote
  EXPECT_EQ(regs[1]["codes"], "005930");
  EXPECT_EQ(regs[1]["screen"], "1");
  EXPECT_EQ(regs[1]["fids"], OpenApi::Core::Libs::Kiwoom::kRealRegFidList);
  EXPECT_EQ(regs[1]["opt"], "1");

  sim_.PushReal("005930", "주식체결", nullptr);
  // Two executions are pushed but only one event may come out, because this code is not in the
  // list of tradable stocks.
  sim_.PushReal("999999", "주식체결", nullptr);  // not a tradable stock
  Run();
  ASSERT_EQ(ches_.size(), 1u);
  EXPECT_EQ(ches_[0].CurrPrice, 70100);
  EXPECT_EQ(ches_[0].CVolume, 10);
  EXPECT_EQ(ches_[0].CheType, OpenApi::Data::CheItems::TCheType::ctBuy);
  EXPECT_EQ(ches_[0].LowPrice, 69800);

  // Called for its effect, as the result is not used: it makes sure that lines for 005930 exist
  // before the push, since only 000660 was registered for the book.
  OpenApi::Libs::Types::HogaMan().HogaLines("005930");
  sim_.PushReal("005930", "주식호가잔량", nullptr);
  Run();
  auto lines = OpenApi::Libs::Types::HogaMan().FindHogaLines("005930");
  EXPECT_EQ(lines->SellHogaLine(0)->Data().Price, 70100);
  EXPECT_EQ(lines->Data.TotalVolSell, 5500);

  sim_.PushReal("", "장시작시간", nullptr);
  Run();
  EXPECT_EQ(core_->MarketStatus(), TMarketStatusEx::msOpen);
}

TEST_F(KiwoomCoreTest, ABurstOfPositionEventsAsksTheDepositOnce2000MsLater) {
  ASSERT_TRUE(SignIn());
  // Lets the requests that follow login finish, so that the count taken next is a steady base.
  Run(5000);
  const int before = Logged("요청|OPW00004|");
  auto position = std::make_shared<OpenApi::Data::JangoItems::TJangoItem>();
  position->ItemCode = "005930";
  OpenApiEvents().Post<OpenApi::Data::JangoItems::TJangoItem>(this, TOpenApiEventType::etAdd,
                                                              position);
  Run(100);
  OpenApiEvents().Post<OpenApi::Data::JangoItems::TJangoItem>(this, TOpenApiEventType::etDelete,
                                                              position);
  // The second event came at 100 ms, so this reaches 1999 ms after the first, and the next
  // millisecond makes 2000. The delay therefore runs from the first event; had the second
  // restarted it, the query would come at 2100 ms.
  Run(1899);
  EXPECT_EQ(Logged("요청|OPW00004|"), before);
  Run(1);
  EXPECT_EQ(Logged("요청|OPW00004|"), before + 1);
  Run(5000);
  // The second event is covered by the same query and causes none of its own.
  EXPECT_EQ(Logged("요청|OPW00004|"), before + 1);
}

TEST_F(KiwoomCoreTest, NoticesForAnotherAccountOrAfterTheCoreIsGoneChangeNothing) {
  Ready();
  const size_t before = orders_.size();
  // A filled-order notice whose account is not one of the user's; it must be dropped before it
  // becomes an order event.
  const json notice = {{"9201", "9999999999"}, {"913", "체결"}, {"9001", "A005930"}};
  sim_.PushChejan("0", notice.dump().c_str());
  Run();
  EXPECT_EQ(orders_.size(), before);
  // No core has the type oatNone, so nothing is spared and the Kiwoom core is freed. The wrapper
  // and this fixture's subscriptions live on, so an event caused by the pushes below would still
  // be counted.
  OpenApi::Core::Factory::TOpenApiCoreMan::Instance().FreeOtherApiCores(TOpenApiType::oatNone);
  core_ = nullptr;
  sim_.PushChejan("0", json({{"9201", kAcctNo}, {"913", "체결"}}).dump().c_str());
  sim_.PushReal("005930", "주식체결", nullptr);
  Run(3000);
  EXPECT_EQ(orders_.size(), before);
}

}  // namespace
