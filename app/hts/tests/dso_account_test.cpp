/*
 * Exercises the account-side requests from input to result: a test scripts or prepares a server
 * answer, sends a request through the fixture, then checks the input that went out, the response
 * document and the shared objects filled from it. Balance, open orders and today's history end up
 * in global objects that must show the same document as the request. A reply has to be set before
 * the request that is to read it. Passwords are followed separately, since orders must send them
 * while the logs must not show them.
 */
#include "app/hts/dso/account_requests.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/foundation/data/stock_item.h"
#include "app/foundation/data/stock_items.h"
#include "app/hts/active_orders.h"
#include "app/hts/balance.h"
#include "app/hts/chekyeol.h"
#include "app/hts/hts_data.h"
#include "app/hts/tests/dso_fixture.h"
#include "platform/format.h"

namespace {

using hts_test::DsoFixture;
using nlohmann::json;
namespace DSO = Hts::Quorel::Requests::DSO;
namespace Balance = Hts::Quorel::Balance;
namespace ActiveOrders = Hts::Quorel::ActiveOrders;
using Hts::Quorel::Lib::Types::TForceTradeType;
using Hts::Quorel::Lib::Types::TMarketStatus;
using Hts::Quorel::Lib::Types::TOrderReqType;
using Hts::Quorel::Lib::Types::TOrderType;
using Hts::Quorel::Requests::TRequest;

// A request of no DSO id of its own, to reach the base's document operations.
class TPlainRequest : public TRequest {
 public:
  // The document holds a password and a stock code so that a log test can check both sides: the
  // code must be printed and the password left out.
  TPlainRequest() {
    FDSOId = "300001";
    (*FReqJO)["passwd"] = "pw-secret-9";
    (*FReqJO)["jongcode"] = "111110";
  }
  std::string ClassName() const override { return "TPlainRequest"; }
  void PrepareRequest() override {}
  void ProcessResponse() override { NotifyResponse(); }
};

class HtsDsoBaseTest : public DsoFixture {};

TEST_F(HtsDsoBaseTest, ResponseDocumentsTakeTopLevelAndPerIndexValues) {
  TPlainRequest request;
  // The last argument is the index: 3 puts the value under the key "3", and a second call with 3
  // adds to the same object, while -1 puts it at the top level.
  request.UpdateRespJO("a", 1, 3);
  request.UpdateRespJO("b", std::string("x"), 3);
  request.UpdateRespJO("c", 2.5, -1);
  EXPECT_EQ(request.RespJO().dump(), R"({"3":{"a":1,"b":"x"},"c":2.5})");

  // With no source data the result is an empty text and no jongname key is added, so the document
  // still has its two top-level entries.
  EXPECT_EQ(request.UpdateJOString(nullptr, "300001", "OutBlock1", "jongname", 0), "");
  EXPECT_EQ(request.RespJO().size(), 2u);
}

TEST_F(HtsDsoBaseTest, AnEmptyCallbackCompletesAndAFailureNotifiesOnceWithoutThePassword) {
  auto quiet = std::make_shared<TPlainRequest>();
  // No callback is set here, so NotifyResponse has to cope with an empty one.
  Send(quiet);
  EXPECT_FALSE(quiet->IsError());

  auto failing = std::make_shared<TPlainRequest>();
  failing->SetOnRequestResponse(Recorder());
  // The error is raised directly, without sending, so the single entry in done_ comes from
  // ProcessError itself.
  failing->ProcessError(201, "조회 실패");
  EXPECT_TRUE(failing->IsError());
  EXPECT_EQ(failing->ErrorCode(), 201);
  EXPECT_EQ(failing->ErrorText(), "조회 실패");
  EXPECT_EQ(done_.size(), 1u);
  ASSERT_EQ(Logged("DSO").size(), 1u);
  EXPECT_NE(Logged("DSO")[0].find("[TPlainRequest.ProcessError] DSO=300001("), std::string::npos);
  EXPECT_FALSE(AnyLogContains("pw-secret-9"));

  // Both log methods get the raw request document, so the password has to be taken out while the
  // text is built; the stock code shows that the rest was still printed.
  failing->LogJO(&failing->ReqJO(), "DSO_TEST", true);
  failing->LogClassJO(&failing->ReqJO());
  EXPECT_TRUE(AnyLogContains("\"jongcode\":\"111110\""));
  EXPECT_FALSE(AnyLogContains("pw-secret-9"));
}

TEST_F(HtsDsoBaseTest, SupplyDemandDatesReadDateTextsAndTheNewestKnownDay) {
  TPlainRequest request;
  struct Case {
    std::string text, code;
    platform::TDateTime expected;
  };
  // A stock the market list knows, with a valid candle of 2024-05-03.
  auto item = std::make_shared<TStockItem>("111110", &StockItems());
  item->SetStockName("한빛전자");
  ::Data::Types::TCandle candle = ::Data::Types::TCandle::Create(platform::EncodeDate(2024, 5, 3) + 0.6,
                                                              100, 110, 90, 105, 10, 1000);
  item->SetCandle(candle);
  ASSERT_TRUE(StockItems().Add(item));
  // A date text is read without needing a stock. "현재" takes the day of the stock's candle:
  // 2024-05-03 plus 0.6 of a day must come back as the bare date, because the comparison is exact.
  // An unknown stock or an unreadable text gives 0.
  for (const Case& c : std::vector<Case>{
           {"2024/05/07", "", platform::EncodeDate(2024, 5, 7)},
           {"현재", "999990", 0},
           {"현재", "111110", platform::EncodeDate(2024, 5, 3)},
           {"어제쯤", "", 0},
       }) {
    EXPECT_EQ(request.GetSPDate(c.text, c.code), c.expected) << c.text << " " << c.code;
  }
}

class HtsBalanceTest : public DsoFixture {
 protected:
  // The held stock 111120: 20 shares bought at 128000, now 132000.
  std::shared_ptr<DSO::TRequest202021> Balance(const std::string& account = kAccount) {
    return Send(std::make_shared<DSO::TRequest202021>(account, kAccountPwd, Recorder()));
  }
  // Only the purchase amount varies. The current value is fixed at 20 x 132000 = 2640000, so a
  // bookAmt of 20 x 128000 = 2560000 means a profit of 80000. Call it before Balance(), which
  // reads the reply.
  void PurchaseAmounts(double bookAmt) {
    Reply("202021", {{"OutBlock3", json::array({{{"cur_book_amt", bookAmt},
                                                 {"curprice_amt", 2640000.0},
                                                 {"fee_rate", 0.015}}})}});
  }
};

TEST_F(HtsBalanceTest, TheBalanceReplyFillsTheDocumentTheBalanceAndTheStore) {
  PurchaseAmounts(2560000);
  auto request = Balance();
  ASSERT_EQ(done_.size(), 1u);
  json in = In("202021");
  EXPECT_EQ(in["kyejwa"], kAccount);
  EXPECT_EQ(in["acnt_aid"], kAccount);
  EXPECT_EQ(in["eval_fee"], 1);
  EXPECT_EQ(in["tot_qty_tp"], 1);
  EXPECT_EQ(in["gubun"], 0);
  EXPECT_FALSE(in.contains("passwd"));

  const TJsonObject& resp = request->RespJO();
  for (const char* key : {"d1_dt", "d2_dt", "dpo", "d1_dpo", "d2_dpo", "dfr_amt", "tot_book_amt",
                          "tot_eval_amt", "ops_amt", "tot_eval_sb_pl", "tot_cdt_amt", "tot_sb_pl",
                          "tot_sb_rt", "TotalAssetAmt", "+"}) {
    EXPECT_TRUE(resp.contains(key)) << key;
  }
  EXPECT_EQ(resp["dfr_amt"], 0.0);  // not in the reply
  // Total assets are the deposit of 50000000, which also ends up in Dpo2, plus the stock's value
  // of 2640000.
  EXPECT_DOUBLE_EQ(resp["TotalAssetAmt"].get<double>(), 50000000.0 + 2640000.0);
  ASSERT_EQ(resp["+"].size(), 1u);
  const auto& row = resp["+"][0];
  EXPECT_EQ(row["#"], "111120");
  EXPECT_EQ(row["@"], "대양반도체");
  EXPECT_EQ(row["stk_name"], "111120/대양반도체");
  EXPECT_EQ(row["signal"], TJsonObject::object());
  EXPECT_EQ(row["cur_qty_cnt"], 20.0);

  Balance::TAccBalance& balance = Balance::AccBalance();
  EXPECT_EQ(balance.Dpo2, 50000000.0);
  EXPECT_EQ(balance.TotBookAmt, 2560000.0);
  ASSERT_EQ(balance.Count(), 1);
  const Balance::TAccBalanceItem* item = balance.BalanceItem("111120");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->StockName(), "대양반도체");
  EXPECT_EQ(item->cur_book_amt(), 2560000.0);
  EXPECT_EQ(balance.AvailSell("111120"), 20);
  // 2640000 - 2560000; the fee rate in the reply does not lower it.
  EXPECT_EQ(balance.GetTotalProfitAmt(), 80000);
  EXPECT_EQ(balance.JO(), resp);
  EXPECT_EQ(Hts::Data::HtsData().JangoJO(), resp);
  EXPECT_FALSE(Logged("DSO_ACCOUNT").empty());

  // The other account holds nothing: the item goes, the rows are empty.
  Run(10);
  // The reply replaces the holdings as a whole, so the item of the previous account has to
  // disappear. A pointer from BalanceItem, like the one taken above, must therefore not be used
  // across a reply.
  auto empty = Balance("201234567802");
  EXPECT_EQ(balance.Count(), 0);
  EXPECT_EQ(empty->RespJO()["+"], TJsonObject::array());
  EXPECT_TRUE(empty->RespJO().contains("TotalAssetAmt"));
}

TEST_F(HtsBalanceTest, ALossIsFlaggedOnceInTradeTimeAndNeverOutsideIt) {
  PurchaseAmounts(2560000);
  Balance();
  Balance::TAccBalanceItem* item = Balance::AccBalance().BalanceItem("111120");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->ForceTradeType(), TForceTradeType::ftNone);  // the market is not open

  lib_->SetMarketStatus(TMarketStatus::msOpened);
  // Two passes over the same loss: the second finds the item already flagged and writes no second
  // DSO_TRADE line.
  Balance::AccBalance().CheckForceTrades();
  Balance::AccBalance().CheckForceTrades();
  EXPECT_EQ(item->ForceTradeType(), TForceTradeType::ftLoss);
  EXPECT_GT(item->LastLossCutTime(), 0);
  EXPECT_EQ(Logged("DSO_TRADE").size(), 1u);

  lib_->SetMarketStatus(TMarketStatus::msClosed);
  item->CheckClearLossCutTime();
  EXPECT_GT(item->LastLossCutTime(), 0);  // still flagged
}

TEST_F(HtsBalanceTest, ExecutionsRevalueAnItemThatHasAPurchaseAmount) {
  PurchaseAmounts(2560000);
  Balance();
  Balance::TAccBalanceItem* item = Balance::AccBalance().BalanceItem("111120");
  ASSERT_NE(item, nullptr);
  Hts::Quorel::Chekyeol::TChekyeol tick;
  // At 127000 the 20 shares are worth 2540000, which is 20000 below the purchase amount of
  // 2560000.
  tick.CurJuka = 127000;
  tick.Debi = -5000;
  Balance::AccBalance().UpdateByRealtimeChekyeol("111120", tick);
  EXPECT_EQ(item->curprice_amt(), 2540000.0);
  EXPECT_EQ(item->evalprofit_amt(), -20000.0);
  EXPECT_EQ(item->debi(), -5000);

  // Without a purchase amount there is no basis for a profit, so the tick is ignored and the price
  // stays at 127000.
  item->set_cur_book_amt(0);
  tick.CurJuka = 140000;
  Balance::AccBalance().UpdateByRealtimeChekyeol("111120", tick);
  EXPECT_EQ(item->curju_price(), 127000.0);
}

TEST(HtsChekyeolTest, PicturesReadTheirVolumesAndCopyAllButStrengthAndSource) {
  Hts::Quorel::Chekyeol::TChekyeols chekyeols;
  // The two volumes arrive as text. Blanks around " 12345 " are dropped before reading, and "abc"
  // gives 0 instead of failing.
  Hts::Quorel::Chekyeol::TChekyeol* last =
      chekyeols.Add(2, 71000, 500, 0.71, " 12345 ", 2, 70500, 2, 71500, 5, 70000, "090102",
                    "71,000", '+', "abc", 92000, 50000, 70500, 123.4, true);
  EXPECT_EQ(last, chekyeols.LastCheckyeol());
  EXPECT_EQ(last->Volume, 12345);
  EXPECT_EQ(last->NowVol, 0);  // not a number
  EXPECT_TRUE(last->IsRealtimeData());

  Hts::Quorel::Chekyeol::TChekyeol copy;
  copy.Assign(last);
  copy.Assign(nullptr);
  EXPECT_EQ(copy.CurJuka, 71000);
  EXPECT_EQ(copy.Time2Text, "090102");
  // Assign leaves out the strength of 123.4 and the realtime flag, so both keep the defaults of a
  // new object.
  EXPECT_EQ(copy.ChegyulRate, 0);
  EXPECT_FALSE(copy.IsRealtimeData());
  // Clear is partial: price and volume text are emptied, while the upper limit and the already
  // read Volume keep their values.
  copy.Clear();
  EXPECT_EQ(copy.CurJuka, 0);
  EXPECT_EQ(copy.VolumeText, "");
  EXPECT_EQ(copy.UpJuka, 92000);  // the limits stay
  EXPECT_EQ(copy.Volume, 12345);
}

TEST_F(HtsBalanceTest, TheChangeRateOfTheProfitIsAgainstThePreviousTotal) {
  Balance::TAccBalance& balance = Balance::AccBalance();
  // Before the first reply both totals are 0, and the rate is 0 rather than the result of a
  // division by zero.
  EXPECT_EQ(balance.GetProfitAmtChangePerct(), 0);
  PurchaseAmounts(2560000);
  Balance();  // previous 0: rate 0
  EXPECT_EQ(balance.LastTotalProfitAmtByTR, 80000);
  // The line must use the old total before LastTotalProfitAmtByTR takes the new 80000, otherwise
  // it would show 80000 as the previous value.
  EXPECT_NE(Logged("DSO_ACCOUNT")[0].find("|이전=0|변화율(%)=0.000"), std::string::npos)
      << Logged("DSO_ACCOUNT")[0];
  // Set by hand to get a plain number: (80000 - 40000) / 40000 is 100 percent.
  balance.LastTotalProfitAmtByTR = 40000;
  EXPECT_DOUBLE_EQ(balance.GetProfitAmtChangePerct(), 100.0);
  Run(10);
  Balance("201234567802");  // everything sold: (0 - 40000) / 40000
  bool found = false;
  for (const std::string& line : Logged("DSO_ACCOUNT")) {
    found = found || line.find("현재=0|이전=40,000|변화율(%)=-100.000") != std::string::npos;
  }
  EXPECT_TRUE(found);
}

TEST_F(HtsBalanceTest, TheDebugCopyIsWrittenUnderTheProgramFolder) {
  Balance();
  ASSERT_TRUE(Balance::AccBalance().SaveToFile());
  EXPECT_TRUE(std::filesystem::exists(platform::ProgramFolder() / "_debug" / "잔고.json"));
}

class HtsAccountRequestsTest : public DsoFixture {};

TEST_F(HtsAccountRequestsTest, OrdersPickTheirIdAndConditionAndKeepThePasswordOutOfTheLog) {
  struct Case {
    std::string kind;
    TOrderReqType type;
    std::string dsoId, condition;
  };
  // The order type picks the DSO id and the kind picks the condition: "I" and "IO" share 100001
  // but differ in condition, and an empty kind counts as "00". These orders are only built, not
  // sent.
  for (const Case& c : std::vector<Case>{{"I", TOrderReqType::ortMesu, "100001", "00"},
                                         {"IO", TOrderReqType::ortMesu, "100001", "01"},
                                         {"FK", TOrderReqType::ortMedo, "100002", "02"},
                                         {"", TOrderReqType::ortMedo, "100002", "00"}}) {
    auto order = std::make_shared<DSO::TRequestOrder>("111110", kAccount, kAccountPwd, c.kind,
                                                      c.type, 70000, 1);
    EXPECT_EQ(order->DSOId(), c.dsoId) << c.kind;
    EXPECT_EQ(order->JumunCond(), c.condition) << c.kind;
  }
  auto order = Send(std::make_shared<DSO::TRequestOrder>("111110", kAccount, kAccountPwd, "IO",
                                                         TOrderReqType::ortMesu, 71000, 3));
  json in = In("100001");
  // The server input does need the password, so it cannot simply be left out of the request; the
  // log text has to be handled apart from it.
  EXPECT_EQ(in["passwd"], kAccountPwd);
  EXPECT_EQ(in["gds_acnt_tp"], "A01010001");
  EXPECT_EQ(in["jumun_condition"], "01");
  EXPECT_EQ(in["order_cnt"], 3);
  EXPECT_EQ(in["order_price"], 71000);
  EXPECT_TRUE(order->RespJO().contains("msg"));
  EXPECT_FALSE(Logged("DSO_ORDER").empty());
  EXPECT_EQ(Logged("DSO_ORDER")[0].rfind("[주문 준비] acnt_aid=201234567801|meme_gubun=IO|", 0), 0u);
  EXPECT_FALSE(AnyLogContains("\"passwd\":\"0000\""));

  Send(std::make_shared<DSO::TRequestOrder>("111120", kAccount, kAccountPwd, "00",
                                            TOrderReqType::ortMedo, 132000, 1));
  EXPECT_EQ(In("100002")["jong_code"], "111120");
}

TEST_F(HtsAccountRequestsTest, OpenOrdersAreReadTotalledAndCancelledPerSide) {
  // An empty OutBlock2 still has to produce an empty "+" array, and the store takes over that
  // document as well.
  Reply("210006", {{"OutBlock2", json::array()}});
  auto none = Send(std::make_shared<DSO::TRequest210006>(kAccount, kAccountPwd, Recorder()));
  EXPECT_EQ(none->RespJO()["+"], TJsonObject::array());
  EXPECT_EQ(ActiveOrders::ActiveOrders().JO(), none->RespJO());
  EXPECT_EQ(ActiveOrders::ActiveOrders().Count(), 0);

  // Two buys and a sell, one of them of another stock.
  UseManualFills();
  ASSERT_TRUE(Hts::Quorel::Requests::Requests().RequestOrder("111110", "00", TOrderReqType::ortMesu,
                                                             70000, 3));
  ASSERT_TRUE(Hts::Quorel::Requests::Requests().RequestOrder("111110", "00", TOrderReqType::ortMesu,
                                                             69000, 2));
  ASSERT_TRUE(Hts::Quorel::Requests::Requests().RequestOrder("111120", "00", TOrderReqType::ortMedo,
                                                             133000, 4));
  Run();
  auto open = Send(std::make_shared<DSO::TRequest210006>(kAccount, kAccountPwd, Recorder()));
  ActiveOrders::TActiveOrders& orders = ActiveOrders::ActiveOrders();
  ASSERT_EQ(orders.Count(), 3) << open->RespJO().dump();
  EXPECT_EQ(open->RespJO()["+"][0]["#"], orders.GetItems(0)->StockCode());
  // The buys for 111110 hold 3 + 2 shares; the 4 shares to be sold belong to 111120 and count only
  // there.
  EXPECT_EQ(orders.GetTotalBuyMicheQty("111110"), 5);
  EXPECT_EQ(orders.GetTotalSellMicheQty("111110"), 0);
  EXPECT_EQ(orders.GetTotalSellMicheQty("111120"), 4);
  EXPECT_EQ(orders.GetTotalBuyMicheQty("111120"), 0);
  // 210000 + 138000 = 348000, buys only. The int64_t operands keep the multiplication in 64 bits.
  EXPECT_EQ(orders.GetTotalBuyMicheAmt(), int64_t{3} * 70000 + int64_t{2} * 69000);

  logs_.clear();
  // With nothing to cancel the result is 0 and no request is queued, but the start and end lines
  // are logged all the same.
  EXPECT_EQ(orders.CancelOrders("111130", TOrderType::otBid), 0);
  EXPECT_EQ(Logged("DSO_ORDER"),
            (std::vector<std::string>{"전체 주문 취소 시작|종목코드=111130|종목명=누리포털",
                                      "전체 주문 취소 종료|종목코드=111130|종목명=누리포털"}));
  EXPECT_EQ(Hts::Quorel::Requests::Requests().WaitingList().Count(), 0);
  const int cancels = sim_.Calls("QZA_Request");
  // The result counts shares, not orders: the two buys hold 3 + 2 = 5, while only two more
  // requests go out. The sell order is left alone.
  EXPECT_EQ(orders.CancelOrders(TOrderType::otBid), 5);
  EXPECT_EQ(sim_.Calls("QZA_Request"), cancels + 2);
  EXPECT_EQ(In("100004")["mod_can_gubun"], "4");
  EXPECT_EQ(orders.Count(), 3);  // until the next reply
}

TEST_F(HtsAccountRequestsTest, AccountQueriesReadTheirReplies) {
  // OutBlock1 holds the totals, which go to the top level, and OutBlock2 the rows, which go under
  // "+".
  Reply("205020", {{"OutBlock1", json::array({{{"totprofit", 1500.0}}})},
                   {"OutBlock2", json::array({{{"date", "20240507"}, {"tradeprofit", 1500.0}}})}});
  auto profit = std::make_shared<DSO::TRequest205020>(kAccount, kAccountPwd,
                                                      platform::EncodeDate(2024, 5, 1),
                                                      platform::EncodeDate(2024, 5, 7));
  Send(profit);
  EXPECT_EQ(In("205020")["start_date"], "20240501");
  EXPECT_EQ(In("205020")["passwd"], kAccountPwd);
  ASSERT_EQ(profit->RespJO()["+"].size(), 1u);
  profit->ProcessResponse();  // a second reading replaces the rows
  EXPECT_EQ(profit->RespJO()["+"].size(), 1u);
  EXPECT_EQ(profit->RespJO()["totprofit"], 1500.0);
  EXPECT_EQ(Hts::Data::HtsData().WeekProfitRateJO(), profit->RespJO());

  Reply("204006", {{"OutBlock2", json::array({{{"jumun_poss_hyun_amt", 1234567.0}}})}});
  Send(std::make_shared<DSO::TRequest204006>(kAccount, kAccountPwd));
  EXPECT_EQ(Balance::AccBalance().JumunPossHyunAmt, 1234567.0);
  EXPECT_TRUE(AnyLogContains("204006|주문 가능 현금:1234567"));

  // Four blanks are trimmed to an empty number, which makes the answer invalid; the padded number
  // further down passes after trimming.
  Reply("901015", {{"OutBlock2", json::array({{{"acnt_aid", "    "}}})}});
  auto blank = Send(std::make_shared<DSO::TRequest901015>("demo01", "1", Recorder()));
  EXPECT_EQ(blank->AccntNo(), "");
  EXPECT_FALSE(blank->IsValid());
  Reply("901015", {{"OutBlock2", json::array({{{"acnt_aid", " 201234567801 "}}})}});
  auto found = Send(std::make_shared<DSO::TRequest901015>("demo01", "1", Recorder()));
  EXPECT_EQ(found->AccntNo(), kAccount);
  EXPECT_TRUE(found->IsValid());
  EXPECT_EQ(In("901015")["htsid"], "demo01");

  // The code is cut at the slash and trimmed, so " 111110 " becomes "111110". The eja_amt value
  // comes from another block and is merged into the same row, still as text.
  Reply("201007", {{"OutBlock2", json::array({{{"stk_name", " 111110 /한빛전자"},
                                               {"cntr_qty_cnt", 3}}})},
                   {"OutBlock3", json::array({{{"eja_amt", "12"}}})}});
  auto history = Send(std::make_shared<DSO::TRequest201007>(kAccount, platform::EncodeDate(2024, 5, 7),
                                                            "0", ""));
  ASSERT_EQ(history->RespJO()["+"].size(), 1u);
  EXPECT_EQ(history->RespJO()["+"][0]["#"], "111110");
  EXPECT_EQ(history->RespJO()["+"][0]["@"], "한빛전자");
  EXPECT_EQ(history->RespJO()["+"][0]["eja_amt"], "12");
}

TEST_F(HtsAccountRequestsTest, TodaysOrdersGoToTheStoreWithCodeAndName) {
  // An order has to be placed and run first, otherwise today's history would have no row to read.
  ASSERT_TRUE(Hts::Quorel::Requests::Requests().RequestOrder("111110", "00", TOrderReqType::ortMesu,
                                                             70000, 3));
  Run();
  auto today = Send(std::make_shared<DSO::TRequest210016>(kAccount, kAccountPwd, 0, 0, "",
                                                          platform::Date(), nullptr));
  ASSERT_EQ(today->RespJO()["+"].size(), 1u);
  EXPECT_EQ(today->RespJO()["+"][0]["#"], "111110");
  EXPECT_EQ(today->RespJO()["+"][0]["@"], "한빛전자");
  EXPECT_EQ(Hts::Data::HtsData().TodayTradeHistoryJO(), today->RespJO());
}

}  // namespace
