/*
 * Drives order and account requests through a simulated broker library and checks both directions:
 * the fields a request sends, read back with In(), and the reply its callback saw, copied by
 * Capture(). The fixture is signed in, so a request goes out inside the call that makes it and its
 * fields can be read at once, while replies arrive only in Run(). In() knows only the last request
 * of a DSO id, so fields have to be read before the same id is sent again. Accepted orders,
 * modifies and cancels share one number sequence from 10001, which lets tests name numbers before
 * any reply has come.
 */
#include <gtest/gtest.h>

#include "app/broker/open_api_types.h"
#include "app/broker/quorel/tests/requests_dso_test_support.h"
#include "platform/date_time.h"
#include "platform/format.h"

namespace {

using namespace dso_test;
using OpenApi::Libs::Quorel::Lib::Types::TOrderReqType;
using OpenApi::Types::TMoneyType;

// The simulator's account with one position, 20 shares of 111120, which the balance test expects
// and the sell cases draw on.
constexpr const char* kAcc = "201234567801";
// Goes with kAcc; the refusal test sends "9999" instead and gets error 201.
constexpr const char* kPwd = "0000";

// Adds to the shared fixture an account type code that is put back after each test, and a helper
// for an accepted order.
class DsoOrdersTest : public DsoFixture {
 protected:
  // The code lives outside the fixture, so without this reset a test that changes it would pass
  // its value on to later tests, which expect "A01010001". TearDown also runs after a failed
  // ASSERT.
  void TearDown() override {
    DSO::SetQuorelAccountTypeCode(DSO::kDefaultQuorelAccountTypeCode);
    DsoFixture::TearDown();
  }

  // A cash buy of 10 of 111110 at 71000, accepted; its order number.
  int PlaceBuy() {
    Reply reply;
    Requests().RequestOrder(kAcc, kPwd, "111110", "01", TOrderReqType::ortMesu, 71000, 10,
                            TMoneyType::mCash, "", Capture(reply));
    Run();
    // ASSERT_EQ would not compile here, because it leaves the function without a value.
    EXPECT_EQ(reply.calls, 1);
    // A reply object without an order number gives 0, so callers that add to the result would then
    // name orders that do not exist.
    return reply.resp.value("on", 0);
  }
};

// A contract-type code is split in two: the leading letter gives the condition and the rest the
// order kind. With "I2" and a sell, request 100002 carries kind "05" and condition "01"; a plain
// number such as "71" goes through unchanged with condition "00".
TEST_F(DsoOrdersTest, CashOrdersSendTheRealOrderKindAndCondition) {
  struct Case {
    const char* memeGubun;
    TOrderReqType side;
    // The side alone picks the id: 100001 for ortMesu and 100002 for ortMedo, whatever the kind
    // is.
    const char* dsoId;
    const char* sentKind;
    // Unlike the kind, the condition depends on upper case: "I1" gives "01", but "i1" gives "00".
    const char* condition;
  };
  const Case kCases[] = {
      {"01", TOrderReqType::ortMesu, "100001", "01", "00"},
      {"I2", TOrderReqType::ortMedo, "100002", "05", "01"},
      {"F1", TOrderReqType::ortMesu, "100001", "01", "02"},
      {"F2", TOrderReqType::ortMedo, "100002", "05", "02"},
      {"I3", TOrderReqType::ortMesu, "100001", "12", "01"},
      {"i1", TOrderReqType::ortMesu, "100001", "01", "00"},  // the kind is read in any case
      {"06", TOrderReqType::ortMesu, "100001", "06", "00"},
      {"13", TOrderReqType::ortMedo, "100002", "13", "00"},
      {"71", TOrderReqType::ortMesu, "100001", "71", "00"},
      {"81", TOrderReqType::ortMedo, "100002", "81", "00"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.memeGubun);
    Reply reply;
    // Sells use the stock that the account holds. The four sell cases take one share each, well
    // within its 20.
    const std::string code = c.side == TOrderReqType::ortMesu ? "111110" : "111120";
    auto request = Requests().RequestOrder(kAcc, kPwd, code, c.memeGubun, c.side, 70000, 1,
                                           TMoneyType::mCash, "", Capture(reply));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->ClassName(), "TRequestOrder");
    EXPECT_EQ(request->DSOId(), c.dsoId);
    // Read before Run(), because the inputs are there as soon as the request has been sent.
    const nlohmann::json in = In(c.dsoId);
    EXPECT_EQ(in["acnt_aid"], kAcc);
    EXPECT_EQ(in["gds_acnt_tp"], "A01010001");
    EXPECT_EQ(in["passwd"], kPwd);
    EXPECT_EQ(in["meme_gubun"], c.sentKind);
    EXPECT_EQ(in["jong_code"], code);
    // A new order sends the text "0" for every stock, whereas modify and cancel send the stock's
    // market code as a number.
    EXPECT_EQ(in["jang_gubun"], "0");
    EXPECT_EQ(in["order_cnt"], 1);
    EXPECT_EQ(in["order_price"], 70000);
    EXPECT_EQ(in["jumun_condition"], c.condition);
    Run();
    // A failed ASSERT ends the whole test, so the cases after it are not run; the trace names the
    // code that failed.
    ASSERT_EQ(reply.calls, 1);
    EXPECT_FALSE(reply.error) << reply.text;
  }
}

// The number at the end of the message is also expected under "on" as an integer. The reply is
// logged once under the general tag and once under the order tag.
TEST_F(DsoOrdersTest, AnAcceptedOrderCarriesItsNumberAndIsLoggedTwice) {
  Reply reply;
  Requests().RequestOrder(kAcc, kPwd, "111110", "01", TOrderReqType::ortMesu, 71000, 10,
                          TMoneyType::mCash, "", Capture(reply));
  Run();
  ASSERT_EQ(reply.calls, 1);
  EXPECT_EQ(reply.resp["msg"], "주문이 정상 접수되었습니다. 주문번호:10001");
  EXPECT_EQ(reply.resp["on"], 10001);
  ASSERT_EQ(LoggedWith("쿠오렐", "[TRequestOrder]").size(), 1u);
  ASSERT_EQ(Logged("주문").size(), 1u);
  // The logged text and the callback's copy have to match to the last character. That includes the
  // key order, which ordered_json keeps as inserted.
  EXPECT_EQ(Logged("주문")[0], "[TRequestOrder]================> " + reply.resp.dump());
  // The closing quote belongs to the search: a bare 0000 also occurs inside amounts such as
  // 50000000, while a JSON string ending in the password still matches.
  for (const auto& line : logs_) EXPECT_EQ(line.text.find(kPwd + std::string("\"")), std::string::npos);
}

// The setting has to reach the new order, the modify and the cancel alike, so one request of each
// is sent after the change.
TEST_F(DsoOrdersTest, TheAccountTypeCodeIsASetting) {
  DSO::SetQuorelAccountTypeCode("A02020002");
  const int orderNo = PlaceBuy();
  EXPECT_EQ(In("100001")["gds_acnt_tp"], "A02020002");
  Reply modify;
  Reply cancel;
  // Auto fill closes the first order; a second one stays open long enough for both.
  Requests().RequestOrder(kAcc, kPwd, "111110", "01", TOrderReqType::ortMesu, 70000, 10,
                          TMoneyType::mCash, "", nullptr);
  // Numbers are worked out ahead of the replies: PlaceBuy() got 10001, the second buy takes 10002
  // and the modify 10003, which is the order that the cancel then names.
  Requests().RequestModifyOrder(kAcc, kPwd, "111110", "01", orderNo + 1, 70500, 5, Capture(modify));
  Requests().RequestCancelOrder(kAcc, kPwd, "111110", orderNo + 2, Capture(cancel));
  EXPECT_EQ(In("100003")["gds_acnt_tp"], "A02020002");
  EXPECT_EQ(In("100004")["gds_acnt_tp"], "A02020002");
  Run();
  // Only the answers are counted here; whether the broker accepts the two is checked in a test of
  // its own.
  EXPECT_EQ(modify.calls, 1);
  EXPECT_EQ(cancel.calls, 1);
}

// Orders 10077 and 10078 are never placed, so the sent fields can be checked for each market
// without an open order, and both requests end in the same refusal.
TEST_F(DsoOrdersTest, ModifyAndCancelSendTheOriginalOrderAndTheMarketCode) {
  struct Case {
    const char* code;
    int marketCode;
  };
  // Market class "1", "11" and "16"; an unknown stock has no code and gets 0.
  const Case kCases[] = {{"111110", 1}, {"211110", 11}, {"311110", 16}, {"999999", 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    Reply modify;
    Requests().RequestModifyOrder(kAcc, kPwd, c.code, "I2", 10077, 70500, 5, Capture(modify));
    nlohmann::json in = In("100003");
    EXPECT_EQ(in["acnt_aid"], kAcc);
    EXPECT_EQ(in["gds_acnt_tp"], "A01010001");
    EXPECT_EQ(in["passwd"], kPwd);
    EXPECT_EQ(in["meme_gubun"], "I2");  // the contract-type code as it is
    // The order number is passed as an int but sent as text, unlike the count and the price.
    EXPECT_EQ(in["org_order_no"], "10077");
    EXPECT_EQ(in["order_cnt"], 5);
    EXPECT_EQ(in["order_price"], 70500);
    EXPECT_EQ(in["time_gubun"], "1");
    // A modify sends "2" here and a cancel "4", besides going out under different ids.
    EXPECT_EQ(in["mod_can_gubun"], "2");
    EXPECT_EQ(in["jong_code"], c.code);
    EXPECT_EQ(in["jang_gubun"], c.marketCode);
    // The letter still yields the condition, although meme_gubun keeps the whole code "I2" and is
    // not reduced to "05" as in a new order.
    EXPECT_EQ(in["jumun_condition"], "01");

    Reply cancel;
    Requests().RequestCancelOrder(kAcc, kPwd, c.code, 10078, Capture(cancel));
    in = In("100004");
    EXPECT_EQ(in["org_order_no"], "10078");
    EXPECT_EQ(in["time_gubun"], "1");
    EXPECT_EQ(in["mod_can_gubun"], "4");
    EXPECT_EQ(in["jang_gubun"], c.marketCode);
    // RequestCancelOrder takes no contract type, so the key is absent rather than empty.
    EXPECT_FALSE(in.contains("meme_gubun"));
    Run();
    // No such open order: the broker's refusal completes both.
    for (const Reply* reply : {&modify, &cancel}) {
      // Both requests were under way at once; each must be answered exactly once, through its own
      // callback.
      ASSERT_EQ(reply->calls, 1);
      EXPECT_TRUE(reply->error);
      EXPECT_EQ(reply->code, 201);
      EXPECT_EQ(reply->text, "원주문이 존재하지 않습니다.");
    }
  }
}

// The numbers run through the whole test: buy 10001, modify 10002, second buy 10003, cancel 10004.
// Adding or removing an accepted request shifts all that follow.
TEST_F(DsoOrdersTest, ModifyAndCancelOfAnOpenOrderAreAccepted) {
  Reply buy;
  Requests().RequestOrder(kAcc, kPwd, "111110", "01", TOrderReqType::ortMesu, 70000, 10,
                          TMoneyType::mCash, "", Capture(buy));
  Reply modify;
  // Sent before Run(), while the buy is still open. Running first would let the automatic fill
  // close the order, and the modify would be refused.
  Requests().RequestModifyOrder(kAcc, kPwd, "111110", "01", 10001, 70500, 10, Capture(modify));
  Run();
  ASSERT_EQ(modify.calls, 1);
  EXPECT_FALSE(modify.error) << modify.text;
  EXPECT_EQ(modify.resp["on"], 10002);
  EXPECT_EQ(modify.className, "TRequestModifyOrder");
  // The cancel gets an open order of its own, because the Run() above has already let the first
  // one move on.
  Reply buy2;
  Requests().RequestOrder(kAcc, kPwd, "111110", "01", TOrderReqType::ortMesu, 70000, 1,
                          TMoneyType::mCash, "", Capture(buy2));
  Reply cancel;
  Requests().RequestCancelOrder(kAcc, kPwd, "111110", 10003, Capture(cancel));
  Run();
  ASSERT_EQ(cancel.calls, 1);
  EXPECT_FALSE(cancel.error) << cancel.text;
  EXPECT_EQ(cancel.resp["on"], 10004);
  // One line each for buy, modify, buy and cancel.
  EXPECT_EQ(Logged("주문").size(), 4u);
}

// Cash orders share one class for both sides, while credit orders have a class and an id per side:
// 101001 for the buy and 101002 for the sell. Their fields differ too, so each is checked
// separately.
TEST_F(DsoOrdersTest, TheMoneyTypeAndSideChooseTheOrderClass) {
  Reply creditBuy;
  auto buy = Requests().RequestOrder(kAcc, kPwd, "111110", "I1", TOrderReqType::ortMesu, 71000,
                                     2, TMoneyType::mCredit, "20260105", Capture(creditBuy));
  ASSERT_TRUE(buy);
  EXPECT_EQ(buy->ClassName(), "TRequest101001");
  nlohmann::json in = In("101001");
  EXPECT_EQ(in["acnt_aid"], kAcc);
  EXPECT_EQ(in["passwd"], kPwd);
  // "I1" is split as in a cash order, into kind "01" here and condition "01" below.
  EXPECT_EQ(in["meme_gubun"], "01");
  EXPECT_EQ(in["credit_gubun"], "01");
  EXPECT_EQ(in["jong_code"], "111110");
  EXPECT_EQ(in["jang_gubun"], "0");
  EXPECT_EQ(in["order_cnt"], 2);
  EXPECT_EQ(in["order_price"], 71000);
  EXPECT_EQ(in["jumun_condition"], "01");
  EXPECT_FALSE(in.contains("gds_acnt_tp"));
  // The loan date given by the caller is dropped for a buy; the sell below sends the same date.
  EXPECT_FALSE(in.contains("loan_date"));

  Reply creditSell;
  auto sell = Requests().RequestOrder(kAcc, kPwd, "111120", "05", TOrderReqType::ortMedo, 132000,
                                      3, TMoneyType::mCredit, "20260105", Capture(creditSell));
  ASSERT_TRUE(sell);
  EXPECT_EQ(sell->ClassName(), "TRequest101002");
  in = In("101002");
  // The sell's counterpart to the "01" that the buy sends.
  EXPECT_EQ(in["credit_gubun"], "11");
  EXPECT_EQ(in["loan_date"], "20260105");
  EXPECT_EQ(in["onoff_gubun"], 0);
  EXPECT_EQ(in["jumun_condition"], "00");

  Run();
  for (const Reply* reply : {&creditBuy, &creditSell}) {
    ASSERT_EQ(reply->calls, 1);
    EXPECT_FALSE(reply->error) << reply->text;
    // The message sits in an array of its own, without an order number.
    ASSERT_TRUE(reply->resp["OutBlock1"].is_array());
    // With start position 0, rfind can match only at the beginning, so a result of 0 means that
    // the text starts with this phrase.
    EXPECT_EQ(reply->resp["OutBlock1"][0]["msg"].get<std::string>().rfind("주문이 정상 접수", 0), 0u);
    EXPECT_FALSE(reply->resp.contains("on"));
  }
  // Unlike cash orders, accepted credit orders write no line under the order tag.
  EXPECT_TRUE(Logged("주문").empty());

  // A credit modify creates nothing and sends nothing.
  const int sent = Sent();
  Reply none;
  // The result is an empty pointer, which a caller has to test before use. The callback is not
  // called either, so nobody may wait for it.
  EXPECT_FALSE(Requests().RequestOrder(kAcc, kPwd, "111110", "01", TOrderReqType::ortModify,
                                       71000, 1, TMoneyType::mCredit, "", Capture(none)));
  Run();
  EXPECT_EQ(Sent(), sent);
  EXPECT_EQ(none.calls, 0);
}

// A refusal can come from the simulator's own password check, from a scripted error notice or from
// a scripted time-out. The first two share code 201 and differ in text; the time-out has code 104.
TEST_F(DsoOrdersTest, RefusedOrdersCompleteWithTheBrokersError) {
  struct Case {
    const char* name;
    const char* password;
    // Null leaves the simulator to its normal behaviour.
    const char* script;
    int code;
    // Null means that the text is not compared.
    const char* text;
  };
  const Case kCases[] = {
      {"wrong password", "9999", nullptr, 201, nullptr},
      {"scripted error", kPwd, R"({"result": "error", "message": "주문 불가 종목"})", 201,
       "주문 불가 종목"},
      {"time-out", kPwd, R"({"result": "timeout", "delayMs": 100})", 104,
       "응답 시간이 초과되었습니다."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A script serves a single request, so it is used up by the order below and does not reach the
    // next case.
    if (c.script) sim_.Script("100001", c.script);
    Reply reply;
    Requests().RequestOrder(kAcc, c.password, "111110", "01", TOrderReqType::ortMesu, 71000, 1,
                            TMoneyType::mCash, "", Capture(reply));
    // The time-out notice is delayed by 100 ms; with less time its case would end without an
    // answer.
    Run(100);
    ASSERT_EQ(reply.calls, 1);
    EXPECT_TRUE(reply.error);
    EXPECT_EQ(reply.code, c.code);
    if (c.text) {
      EXPECT_EQ(reply.text, c.text);
    }
    // A refused order has no "on" key at all, not a zero.
    EXPECT_FALSE(reply.resp.contains("on"));
  }
}

// A null callback must not stop the processing of a reply or an error, and the request still has
// to leave the active list.
TEST_F(DsoOrdersTest, ARequestWithoutCallbackCompletesSilently) {
  // The queue lets go of finished requests, so the returned pointers are kept: without a callback
  // they are the way to the results.
  auto order = Requests().RequestOrder(kAcc, kPwd, "111110", "01", TOrderReqType::ortMesu, 71000,
                                       1, TMoneyType::mCash, "", nullptr);
  auto balance = Requests().Request202021(kAcc, kPwd, false, nullptr);
  // Set before the call, because the request is sent inside it.
  sim_.Script("210006", R"({"result": "error", "message": "조회 실패"})");
  auto open = Requests().Request210006(kAcc, kPwd, nullptr);
  Run();
  EXPECT_TRUE(order->IsReqDone());
  EXPECT_EQ(order->RespJO()["on"], 10001);
  EXPECT_TRUE(balance->IsReqDone());
  EXPECT_TRUE(open->IsError());
  EXPECT_EQ(Requests().ActiveList().Count(), 0);
}

// ---- account queries ----------------------------------------------------------------------------

TEST_F(DsoOrdersTest, TheBalanceQuerySendsTheFeeChoiceAndNoPassword) {
  // One flag drives two opposite fields: with the fee included entry_fee is 0 and eval_fee 1,
  // without it 1 and 0.
  struct Case {
    bool includeFee;
    int entryFee;
    int evalFee;
  };
  for (const Case& c : {Case{true, 0, 1}, Case{false, 1, 0}}) {
    SCOPED_TRACE(c.includeFee);
    Requests().Request202021(kAcc, kPwd, c.includeFee, nullptr);
    const nlohmann::json in = In("202021");
    // The account goes out twice, under both keys.
    EXPECT_EQ(in["kyejwa"], kAcc);
    EXPECT_EQ(in["acnt_aid"], kAcc);
    // The password is an argument of the call but not a field of this query.
    EXPECT_FALSE(in.contains("passwd"));
    EXPECT_EQ(in["entry_fee"], c.entryFee);
    EXPECT_EQ(in["eval_fee"], c.evalFee);
    for (const char* zero : {"gubun", "sise_tp", "add_loan", "unlist_tp"}) EXPECT_EQ(in[zero], 0);
    EXPECT_EQ(in["tot_qty_tp"], 1);
    Run();
  }
}

// Two accounts are queried at once, one with a position and one without, so the replies must also
// reach the right callbacks.
TEST_F(DsoOrdersTest, TheBalanceReplyHoldsTheSummaryAndOneRowPerPosition) {
  Reply reply;
  Requests().Request202021(kAcc, kPwd, false, Capture(reply));
  Reply empty;
  Requests().Request202021("201234567802", "1111", false, Capture(empty));
  Run();
  ASSERT_EQ(reply.calls, 1);
  EXPECT_EQ(reply.resp["d1_dt"], "20260106");
  EXPECT_EQ(reply.resp["d2_dt"], "20260107");
  // JSON numbers compare by value, so these checks hold whether an amount was stored as an integer
  // or as a double.
  EXPECT_EQ(reply.resp["dpo"], 50000000.0);
  // 20 shares at the book price of 128000 make 2560000; at the current price of 132000 they make
  // the 2640000 below.
  EXPECT_EQ(reply.resp["tot_book_amt"], 2560000.0);
  EXPECT_EQ(reply.resp["tot_eval_amt"], 2640000.0);
  ASSERT_EQ(reply.resp["+"].size(), 1u);
  const auto& row = reply.resp["+"][0];
  EXPECT_EQ(row["stk_code"], "111120");
  EXPECT_EQ(row["stk_name"], "111120/대양반도체");
  EXPECT_EQ(row["jangbu_price"], 128000.0);
  EXPECT_EQ(row["curju_price"], 132000.0);
  EXPECT_EQ(row["cur_qty_cnt"], 20.0);
  EXPECT_EQ(row["medo_cnt"], 20.0);
  EXPECT_EQ(row["m_gubun"], "현금");
  // The position was bought for cash, so its loan date is all zeros.
  EXPECT_EQ(row["loan_date"], "00000000");
  // The code and, in the next field, the bare name are stored apart, so readers need not split
  // "111120/대양반도체" themselves.
  EXPECT_EQ(row["#"], "111120");
  EXPECT_EQ(row["@"], "대양반도체");
  EXPECT_EQ(row["signal"], nlohmann::ordered_json::object());
  // An account without positions still has the (empty) row array.
  ASSERT_EQ(empty.calls, 1);
  // Readers can loop over the rows without first testing for the key.
  ASSERT_TRUE(empty.resp["+"].is_array());
  EXPECT_TRUE(empty.resp["+"].empty());
}

TEST_F(DsoOrdersTest, OpenOrdersAndTodaysOrdersListTheAccountsOrders) {
  Requests().RequestOrder(kAcc, kPwd, "111110", "01", TOrderReqType::ortMesu, 70000, 10,
                          TMoneyType::mCash, "", nullptr);
  // Both are answered with the order still open: its fill arrives after the replies.
  Reply open;
  Requests().Request210006(kAcc, kPwd, Capture(open));
  const nlohmann::json in = In("210006");
  EXPECT_EQ(in["acnt_aid"], kAcc);
  EXPECT_EQ(in["passwd"], kPwd);
  EXPECT_EQ(in["order_gubun"], "1");
  Run();
  ASSERT_EQ(open.calls, 1);
  // The single open order is the buy above, with all 10 shares still unfilled.
  ASSERT_EQ(open.resp["+"].size(), 1u);
  const auto& row = open.resp["+"][0];
  // ordered_json keeps the order of insertion, so this fails if another field is stored before the
  // code.
  EXPECT_EQ(row.begin().key(), "#");
  EXPECT_EQ(row["#"], "111110");
  EXPECT_EQ(row["order_no"], "10001");
  EXPECT_EQ(row["jong_code"], "111110/한빛전자");
  EXPECT_EQ(row["order_price"], 70000);
  EXPECT_EQ(row["order_cnt"], 10);
  EXPECT_EQ(row["non_contract_cnt"], 10);
  EXPECT_EQ(row["jang_gubun"], 1);
  EXPECT_EQ(row["credit_gubun"], "보통");

  // Today's orders, now filled; the target row of the request's stock is copied under "<<".
  struct Case {
    const char* code;
    int target;
    // Whether a row is copied depends on both the stock and the number: 111110 with 10001 finds
    // the order, while an unknown number, an empty stock or a target of 0 finds nothing.
    bool copied;
  };
  const Case kCases[] = {{"111110", 10001, true}, {"111110", 10009, false}, {"", 10001, false},
                         {"111110", 0, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.code) + "/" + std::to_string(c.target));
    Reply today;
    const platform::TDateTime day = platform::EncodeDate(2026, 1, 5);
    // The two zeros arrive as order_gubun and search_gubun.
    Requests().Request210016(kAcc, kPwd, 0, 0, c.code, day, c.target, nullptr, Capture(today));
    const nlohmann::json in16 = In("210016");
    EXPECT_EQ(in16["jong_code"], c.code);
    EXPECT_EQ(in16["date"], "20260105");
    EXPECT_EQ(in16["order_gubun"], 0);
    EXPECT_EQ(in16["search_gubun"], 0);
    Run();
    ASSERT_EQ(today.calls, 1);
    // The bought amount after the fill: 10 shares at 70000.
    EXPECT_EQ(today.resp["mesu_yakjeong_amt"], 700000.0);
    ASSERT_EQ(today.resp["+"].size(), 1u);
    const auto& r = today.resp["+"][0];
    EXPECT_EQ(r["order_no"], "10001");
    EXPECT_EQ(r["contract_cnt_hide"], 10);
    EXPECT_EQ(r["#"], "111110");
    EXPECT_EQ(today.resp.contains("<<"), c.copied);
    if (c.copied) {
      // The copy is compared with the finished row, including the "#" added to it.
      EXPECT_EQ(today.resp["<<"], r);
    }
  }
}

// In this form the stock comes from "ic" of the caller's JSON and the date from the clock.
TEST_F(DsoOrdersTest, TodaysOrdersWithoutArgumentsAskForTodayAndTheCallersStock) {
  nlohmann::ordered_json jo = {{"ic", "111110"}, {"tag", 7}};
  Reply reply;
  auto request = Requests().Request210016(kAcc, kPwd, &jo, Capture(reply));
  // "tag" means nothing to the query, but it stays on the request, where the callback can find it
  // again.
  EXPECT_EQ(request->JO(), jo);
  EXPECT_EQ(In("210016")["jong_code"], "111110");
  EXPECT_EQ(In("210016")["date"], platform::FormatDateTime("yyyymmdd", platform::Date()));
  Requests().Request210016(kAcc, kPwd, nullptr, nullptr);
  // Without JSON the stock is sent as an empty text; In() now shows the second request.
  EXPECT_EQ(In("210016")["jong_code"], "");
  Run();
  EXPECT_EQ(reply.calls, 1);
}

TEST_F(DsoOrdersTest, TheTargetOrderOfTodaysFillsTellsWhetherItIsCredit) {
  // Unlike a script, this reply stays in force and serves all four requests of the loop. Its
  // second number, " 0009002", has a blank and leading zeros, and target 9002 must still match it,
  // so the numbers cannot be compared as text.
  sim_.SetReply("201001", R"({
    "OutBlock1": {"mesu_yakjeong_amt": 710000, "medo_yakjeong_amt": 5, "buy_qty_cnt": 10,
                  "sell_qty_cnt": 1},
    "OutBlock2": [
      {"ord_no": "9001", "stk_code": "111110", "mdfy_tp_gubun": "보통", "non_deal_qty_cnt": 0},
      {"ord_no": " 0009002", "stk_code": "111120", "mdfy_tp_gubun": "유통융자", "non_deal_qty_cnt": 3},
      {"ord_no": "9003", "stk_code": "111130", "mdfy_tp_gubun": "보통", "non_deal_qty_cnt": 0}]})");
  struct Case {
    int target;
    size_t rows;
    // Taken from the target row alone: target 9999 reads past the credit row of 9002 and still
    // gives false.
    bool credit;
  };
  // The target row ends the reading; without a match or a target every row is read.
  const Case kCases[] = {{9002, 2, true}, {9001, 1, false}, {9999, 3, false}, {0, 3, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.target);
    Reply reply;
    // The call returns the base type, while TargetIsCredit() is reached through the concrete
    // class; a failed cast gives null and stops at the ASSERT.
    auto request = std::dynamic_pointer_cast<DSO::TRequest201001>(
        Requests().Request201001(kAcc, kPwd, "111120", c.target, Capture(reply)));
    ASSERT_TRUE(request);
    const nlohmann::json in = In("201001");
    EXPECT_EQ(in["acnt_aid"], kAcc);
    EXPECT_EQ(in["passwd"], kPwd);
    EXPECT_EQ(in["jong_code"], "111120");
    EXPECT_EQ(in["date"], platform::FormatDateTime("yyyymmdd", platform::Date()));
    Run();
    ASSERT_EQ(reply.calls, 1);
    EXPECT_EQ(reply.resp["mesu_yakjeong_amt"], 710000.0);
    EXPECT_EQ(reply.resp["sell_qty_cnt"], 1);
    // Target 9001 ends the reading at a row of 111110 although 111120 was asked for, so here the
    // order number decides without the stock.
    EXPECT_EQ(reply.resp["+"].size(), c.rows);
    EXPECT_EQ(request->TargetIsCredit(), c.credit);
  }
}

TEST_F(DsoOrdersTest, TradeHistoryAndProfitByDayReadTheirReplies) {
  Reply history;
  // This query takes no password, unlike the profit query below.
  Requests().Request201007(kAcc, platform::EncodeDate(2026, 1, 5), "1", "111110", Capture(history));
  nlohmann::json in = In("201007");
  EXPECT_EQ(in["acnt_aid"], kAcc);
  EXPECT_EQ(in["date"], "20260105");
  EXPECT_EQ(in["qry_tp"], "1");
  EXPECT_EQ(in["jong_code"], "111110");

  Reply profit;
  Requests().Request205020(kAcc, kPwd, platform::EncodeDate(2026, 1, 2),
                           platform::EncodeDate(2026, 1, 5), Capture(profit));
  in = In("205020");
  EXPECT_EQ(in["passwd"], kPwd);
  EXPECT_EQ(in["start_date"], "20260102");
  EXPECT_EQ(in["end_date"], "20260105");
  Run();

  ASSERT_EQ(history.calls, 1);
  ASSERT_EQ(history.resp["+"].size(), 1u);
  const auto& row = history.resp["+"][0];
  EXPECT_EQ(row["cntr_uv_price"], 71000);
  EXPECT_EQ(row["settle_amt"], 710106.0);
  EXPECT_EQ(row["date"], 20260105);
  // This amount stays text, while the settlement amount and even the date are stored as numbers.
  EXPECT_EQ(row["eja_amt"], "0");
  EXPECT_EQ(row["#"], "111110");

  ASSERT_EQ(profit.calls, 1);
  EXPECT_EQ(profit.resp["totprofit"], 15000.0);
  // 1.07 has no exact binary form, so the comparison allows for rounding in the last digits.
  EXPECT_DOUBLE_EQ(profit.resp["totpf_rate"].get<double>(), 1.07);
  EXPECT_FALSE(profit.resp.contains("+"));
  // The prefix reaches into the JSON, so "totdaegeum" has to be the first field stored in the
  // reply.
  const auto lines = LoggedWith("쿠오렐", "[TRequest205020]================> {\"totdaegeum\"");
  EXPECT_EQ(lines.size(), 1u);
}

// The credit flag becomes "00" or "01", and the stock is looked up for its market code: 311110
// gives 16, and the unknown 999999 gives 0.
TEST_F(DsoOrdersTest, TheOrderableAmountQueryTakesTheCreditKindAndMarketCode) {
  struct Case {
    const char* code;
    bool credit;
    const char* cdt;
    int jang;
  };
  const Case kCases[] = {{"111110", false, "00", 1}, {"311110", true, "01", 16},
                         {"999999", false, "00", 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    Reply reply;
    auto request = Requests().Request215001(kAcc, kPwd, c.credit, c.code, Capture(reply));
    // It only asks for an amount, yet it is queued with the type of an order.
    EXPECT_EQ(request->ReqType(), Rq::TReqType::rtOrder);
    // The derived values are in the request's own JSON as well as in the sent fields, under the
    // same keys.
    EXPECT_EQ(request->JO()["cdt_tp"], c.cdt);
    EXPECT_EQ(request->JO()["jang_gubun"], c.jang);
    EXPECT_EQ(request->JO()["sawon_gubun"], 0);
    const nlohmann::json in = In("215001");
    EXPECT_EQ(in["acnt_aid"], kAcc);
    EXPECT_EQ(in["passwd"], kPwd);
    EXPECT_EQ(in["jong_code"], c.code);
    EXPECT_EQ(in["cdt_tp"], c.cdt);
    EXPECT_EQ(in["jang_gubun"], c.jang);
    EXPECT_EQ(in["sawon_gubun"], 0);
    Run();
    ASSERT_EQ(reply.calls, 1);
    EXPECT_EQ(reply.resp["margin_amt"], 50000000.0);
    EXPECT_EQ(reply.resp["max_amt"], 50000000.0);
  }
  // The second form reads the same six values from the caller's JSON.
  nlohmann::ordered_json jo = {{"acnt_aid", kAcc}, {"passwd", kPwd}, {"jong_code", "211110"},
                               {"cdt_tp", "01"},   {"jang_gubun", 11}, {"sawon_gubun", 0}};
  // Built and queued by hand, with the market code supplied by the caller instead of looked up
  // from the stock.
  Requests().Request(std::make_shared<DSO::TRequest215001>(jo, nullptr));
  const nlohmann::json in = In("215001");
  EXPECT_EQ(in["jong_code"], "211110");
  EXPECT_EQ(in["cdt_tp"], "01");
  EXPECT_EQ(in["jang_gubun"], 11);
  Run();
}

TEST_F(DsoOrdersTest, AccountQueriesCompleteWithTheErrorOfTheirNotice) {
  struct Case {
    const char* dsoId;
    // Hides the differing arguments of the queries, so that the loop needs only a callback to make
    // any of them.
    std::function<Rq::TRequestPtr(Rq::TRequestResponseEvent)> make;
  };
  const platform::TDateTime day = platform::EncodeDate(2026, 1, 5);
  // Only the lambdas that use `day` capture something; kAcc and kPwd are constants at namespace
  // scope and need no capture.
  const Case kCases[] = {
      {"202021", [](auto cb) { return Requests().Request202021(kAcc, kPwd, true, cb); }},
      {"210006", [](auto cb) { return Requests().Request210006(kAcc, kPwd, cb); }},
      {"210016", [](auto cb) { return Requests().Request210016(kAcc, kPwd, nullptr, cb); }},
      {"201001", [](auto cb) { return Requests().Request201001(kAcc, kPwd, nullptr, cb); }},
      {"201007", [day](auto cb) { return Requests().Request201007(kAcc, day, "1", "", cb); }},
      {"205020", [day](auto cb) { return Requests().Request205020(kAcc, kPwd, day, day, cb); }},
      {"215001", [](auto cb) { return Requests().Request215001(kAcc, kPwd, false, "111110", cb); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.dsoId);
    sim_.Script(c.dsoId, R"({"result": "error", "message": "조회할 내역이 없습니다."})");
    Reply reply;
    auto request = c.make(Capture(reply));
    // Guards the table itself: with a wrong id the script would wait for another request and this
    // one would succeed.
    EXPECT_EQ(request->DSOId(), c.dsoId);
    Run();
    ASSERT_EQ(reply.calls, 1);
    EXPECT_TRUE(reply.error);
    EXPECT_EQ(reply.code, 201);
    EXPECT_EQ(reply.text, "조회할 내역이 없습니다.");
    // Done means that a reply was processed, so after an error it stays false; code that waits for
    // the end has to look at IsError() too.
    EXPECT_FALSE(request->IsReqDone());
  }
}

// Checks the splitting of codes directly, without a session. "f2" gives kind "05" but condition
// "00", since only the kind ignores case; "I" alone and the empty text come back unchanged with
// condition "00".
TEST(DsoOrderKindTest, RealOrderKindsAndConditions) {
  struct Case {
    const char* code;
    const char* kind;
    const char* condition;
  };
  const Case kCases[] = {{"01", "01", "00"}, {"I1", "01", "01"}, {"F1", "01", "02"},
                         {"05", "05", "00"}, {"I2", "05", "01"}, {"f2", "05", "00"},
                         {"12", "12", "00"}, {"I3", "12", "01"}, {"06", "06", "00"},
                         {"I", "I", "00"},   {"", "", "00"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(DSO::RealMemeGubun(c.code), c.kind);
    EXPECT_EQ(DSO::JumunCondition(c.code), c.condition);
  }
}

}  // namespace
