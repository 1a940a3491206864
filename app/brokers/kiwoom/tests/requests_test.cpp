// The TR request queue on the virtual clock and the request classes against the stand-in control.

#include "app/brokers/kiwoom/requests.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/broker/open_api_libs_types.h"
#include "app/brokers/kiwoom/item_codes.h"
#include "app/brokers/kiwoom/tests/kiwoom_test_support.h"

namespace {

using kiwoom_test::kAcctNo;
using nlohmann::json;
using OpenApi::Libs::KH::ItemCodes::TCodeItems;
using OpenApi::Libs::KH::Requests::TRequest;
using OpenApi::Libs::KH::Requests::TRequestOrder;
using OpenApi::Libs::KH::Requests::TRequests;

// Each test starts with a connected control. Queries counts only CommRqData calls, so a test sees
// how many queries really left the queue, while orders are counted under their own entry point.
class KiwoomQueueTest : public kiwoom_test::KiwoomFixture {
 protected:
  void SetUp() override {
    KiwoomFixture::SetUp();
    Connect();
  }
  TRequests& Queue() { return TRequests::Instance(); }
  int Queries() const { return sim_.Calls("KHOpenAPI_CommRqData"); }
  // A request that records its answer.
  OpenApi::Libs::KH::Requests::TRequestEvent Record(std::vector<std::string>* answered) {
    // The callback keeps only the pointer, so the vector must outlive the request. The tests
    // declare it first and run the loop before it goes out of scope.
    return [answered](TRequest* request) { answered->push_back(request->TRName()); };
  }
};

TEST_F(KiwoomQueueTest, AccountQueriesAreSpacedByMoreThan399Ms) {
  std::vector<std::string> answered;
  Queue().RequestOPW00018(kAcctNo, "2", Record(&answered));
  Queue().RequestOPW00004(kAcctNo, Record(&answered));
  Run();
  EXPECT_EQ(Queries(), 1);
  EXPECT_TRUE(Queue().IsPumpTimerArmed());  // waits for its moment, no polling
  // 399 and 1 add up to 400 ms after the first send: the second query is still held at 399 and
  // leaves at 400.
  Run(399);
  EXPECT_EQ(Queries(), 1);
  Run(1);
  EXPECT_EQ(Queries(), 2);
  // Answers arrive in the order of the requests, and an answered request is counted neither as
  // waiting nor as active.
  EXPECT_EQ(answered, (std::vector<std::string>{"OPW00018", "OPW00004"}));
  EXPECT_EQ(Queue().WaitCount(), 0u);
  EXPECT_EQ(Queue().ActiveCount(), 0u);
}

TEST_F(KiwoomQueueTest, AQuoteWaitsBehindAPacedAccountQueryButLeavesWithAnOrder) {
  Queue().RequestOPW00018(kAcctNo, "2", nullptr);
  Queue().RequestOPW00018(kAcctNo, "2", nullptr);
  Queue().RequestOPT10001("A005930", nullptr);
  Run(399);
  EXPECT_EQ(Queries(), 1);  // first in first out: the quote waits too
  // At 400 ms the second account query leaves and the quote follows in the same step, so the count
  // goes from 1 to 3. The quote was held by its place in the queue, not by a pace of its own.
  Run(1);
  EXPECT_EQ(Queries(), 3);

  // A quote and an order have paces of their own.
  Run(1000);
  // The second that has passed clears the earlier spacing. Both requests then leave in one run:
  // the quote makes the fourth query, and the order goes through SendOrder and leaves that count
  // alone.
  Queue().RequestOPT10001("A005930", nullptr);
  Queue().RequestOrder(kAcctNo, 1, "005930", 1, 70000, "00", "0", nullptr);
  Run();
  EXPECT_EQ(Queries(), 4);
  EXPECT_EQ(sim_.Calls("KHOpenAPI_SendOrder"), 1);
}

TEST_F(KiwoomQueueTest, AnOverloadedQueryIsSentAgainWithItsInputsWithoutANewTimeStamp) {
  std::vector<std::string> answered;
  Queue().RequestOPW00018(kAcctNo, "2", Record(&answered));
  Run();
  // Scripted after the first answer, so the refusal meets the second query only. Its resend is the
  // third call and succeeds.
  sim_.Script("OPW00018", {{"result", "error"}, {"code", -200}});
  Queue().RequestOPW00018(kAcctNo, "2", Record(&answered));
  Run(400);
  EXPECT_EQ(Queries(), 2);  // refused at 400 ms
  EXPECT_EQ(sim_.State()["lastRequest"]["inputs"].size(), 4u);
  Run(99);
  EXPECT_EQ(Queries(), 2);
  Run(1);  // 100 ms later, not 400 ms after the refusal
  EXPECT_EQ(Queries(), 3);
  // The resend carries the inputs again, so the request has to keep them until it is answered.
  EXPECT_EQ(sim_.State()["lastRequest"]["inputs"][0], json::array({"계좌번호", kAcctNo}));
  // Three sends give two answers: the overload refusal is handled inside the queue and does not
  // reach the callback.
  EXPECT_EQ(answered.size(), 2u);
}

TEST_F(KiwoomQueueTest, ARefusedSendIsAnsweredWithTheControlsCodeAndText) {
  struct Case {
    int code;
    const char* text;
  };
  const Case kCases[] = {{-201, "전문작성초기화실패"}, {-301, "계좌비밀번호없음"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    sim_.Script("*", {{"result", "error"}, {"code", c.code}});
    // The optional tells a callback that did not run from one that ran with empty texts.
    std::optional<std::pair<std::string, std::string>> answer;
    Queue().RequestOPT10001(
        "A005930", [&](TRequest* r) { answer.emplace(r->RespErrorCode(), r->RespMessage()); });
    Run(1000);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->first, std::to_string(c.code));
    EXPECT_EQ(answer->second, c.text);
    // A refused request must leave the active list too, otherwise it would wait for a reply that
    // does not come.
    EXPECT_EQ(Queue().ActiveCount(), 0u);
  }
}

TEST_F(KiwoomQueueTest, ScreenNumbersWrapAfter199) {
  std::string last;
  // The 199th number is "199", so counting starts at "1". Zero appears only after the wrap, which
  // makes the range 0 to 199.
  for (int i = 0; i < 199; ++i) last = Queue().NewScrNo();
  EXPECT_EQ(last, "199");
  EXPECT_EQ(Queue().NewScrNo(), "0");
  EXPECT_EQ(Queue().NewScrNo(), "1");
}

TEST_F(KiwoomQueueTest, RepliesForUnknownOrClearedRequestsChangeNothing) {
  int answers = 0;
  Queue().RequestOPW00018(kAcctNo, "2", [&](TRequest*) { ++answers; });
  // The name matches no request, so the real one stays active even though the TR code is the same.
  Queue().ProcessResponse("1", "no-such-name", "OPW00018", "", "0", 0, "", "", "");
  EXPECT_EQ(Queue().ActiveCount(), 1u);
  // Clearing drops the request before its reply is delivered. The late reply then finds no match,
  // and the callback with its reference to answers is not run.
  Queue().ClearRequests();  // the reply is already on its way
  Run();
  EXPECT_EQ(answers, 0);
  EXPECT_EQ(Queue().ActiveCount(), 0u);
}

class KiwoomRequestsTest : public KiwoomQueueTest {
 protected:
  // Sends the request and runs until it is answered.
  template <class Fn>
  TRequest* Answer(Fn send) {
    // Reset first, so that null afterwards means this request had no callback, even when a test
    // calls Answer several times.
    answered_ = nullptr;
    answer_ = json();
    send([this](TRequest* r) {
      answered_ = r;
      // The JSON is copied while the request is at hand. The tests compare answered_ with null and
      // read the content from answer_.
      answer_ = r->RespJO();
    });
    Run(1000);
    return answered_;
  }
  // The inputs as the control received them, in order, each a pair of name and value.
  json Inputs() const { return sim_.State()["lastRequest"]["inputs"]; }

  TRequest* answered_ = nullptr;
  json answer_;
};

TEST_F(KiwoomRequestsTest, BalanceInputsInOrderAndRowsWithAStockNumber) {
  sim_.Reply("OPW00018", {{"record", "계좌평가결과"},
                          {"fields", {{"총매입금액", "1100000"}, {"총수익률(%)", "1234"}}},
                          {"rows",
                           {{{"종목번호", "A000660"}, {"보유수량", "10"}, {"수익률(%)", "12.34"}},
                            {{"종목번호", ""}, {"보유수량", "5"}}}}});
  ASSERT_NE(Answer([&](auto cb) { Queue().RequestOPW00018(kAcctNo, "2", cb); }), nullptr);
  // The comparison covers order as well as content, including the two inputs that are sent empty.
  EXPECT_EQ(Inputs(), json::parse(R"([["계좌번호","8012345611"],["비밀번호",""],
                                      ["비밀번호입력매체구분",""],["조회구분","2"]])"));
  // Numeric texts become numbers. The total rate "1234" is scaled to 12.34, while the row's
  // "12.34" already has its decimals and stays as it is.
  EXPECT_EQ(answer_["총매입금액"], 1100000);
  EXPECT_DOUBLE_EQ(answer_["총수익률(%)"].get<double>(), 12.34);
  // Two rows were sent, but the one with an empty stock number is dropped. The other gains a short
  // code without the leading letter and keeps the original number beside it.
  ASSERT_EQ(answer_["+"].size(), 1u);
  EXPECT_EQ(answer_["+"][0]["종목코드"], "000660");
  EXPECT_EQ(answer_["+"][0]["종목번호"], "A000660");
  EXPECT_DOUBLE_EQ(answer_["+"][0]["수익률(%)"].get<double>(), 12.34);
}

TEST_F(KiwoomRequestsTest, OrderBookNamesOfLevelsOneSixAndTen) {
  // The field names follow no single pattern: level 1 has names without a digit, level 6 mixes two
  // spellings, and level 10 uses one of them throughout. These three levels cover the variants.
  sim_.Reply("OPT10004", {{"record", "주식호가"},
                          {"fields",
                           {{"매도최우선호가", "+70100"},
                            {"매도최우선잔량", "11"},
                            {"매수최우선호가", "-70000"},
                            {"매수최우선잔량", "12"},
                            {"매도6차선호가", "+70600"},
                            {"매도6우선잔량", "61"},
                            {"매수6우선호가", "-69500"},
                            {"매수6우선잔량", "62"},
                            {"매도10차선호가", "+71000"},
                            {"매도10차선잔량", "101"},
                            {"매수10차선호가", "-69100"},
                            {"매수10차선잔량", "102"},
                            {"호가잔량기준시간", "093015"}}}});
  ASSERT_NE(Answer([&](auto cb) { Queue().RequestOPT10004("005930", cb); }), nullptr);
  // The reply is written to the shared order book, so the result is looked up there by stock code
  // instead of in the answer.
  auto lines = OpenApi::Libs::Types::HogaMan().FindHogaLines("005930");
  ASSERT_NE(lines, nullptr);
  struct Case {
    int level;
    int64_t sellPrice, sellVol, buyPrice, buyVol;
  };
  const Case kCases[] = {
      {1, 70100, 11, 70000, 12}, {6, 70600, 61, 69500, 62}, {10, 71000, 101, 69100, 102}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(lines->SellHogaLine(c.level - 1)->Data().Price, c.sellPrice);
    EXPECT_EQ(lines->SellHogaLine(c.level - 1)->Data().Vol, c.sellVol);
    EXPECT_EQ(lines->BuyHogaLine(c.level - 1)->Data().Price, c.buyPrice);
    EXPECT_EQ(lines->BuyHogaLine(c.level - 1)->Data().Vol, c.buyVol);
  }
  EXPECT_TRUE(lines->IsFromTR());
}

TEST_F(KiwoomRequestsTest, ProfitRateOnlyWithABuyTotal) {
  const struct {
    const char* totalBuy;
    bool hasRate;
  } kCases[] = {{"0", false}, {"1000000", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.totalBuy);
    sim_.Reply("OPT10074", {{"record", "일자별실현손익"},
                            {"fields", {{"총매수금액", c.totalBuy}, {"실현손익", "50000"}}}});
    ASSERT_NE(Answer([&](auto cb) {
                Queue().RequesttOPT10074(kAcctNo, platform::EncodeDate(2026, 1, 5),
                                         platform::EncodeDate(2026, 1, 6), cb);
              }),
              nullptr);
    // The rate is profit over buy total in percent: 50000 / 1000000 * 100 = 5.0. With a total of 0
    // there is nothing to divide by, so the key is left out.
    EXPECT_EQ(answer_.contains("수익률_계산"), c.hasRate);
    if (c.hasRate) {
      EXPECT_DOUBLE_EQ(answer_["수익률_계산"].get<double>(), 5.0);
    }
  }
  EXPECT_EQ(Inputs()[1], json::array({"시작일자", "20260105"}));
  EXPECT_EQ(Inputs()[2], json::array({"종료일자", "20260106"}));
}

TEST_F(KiwoomRequestsTest, AQuoteOfAStockOutsideTheCodeListCallsNoCallback) {
  // The callback is skipped, which Answer reports as null, yet the request still has to leave the
  // active list.
  EXPECT_EQ(Answer([&](auto cb) { Queue().RequestOPT10001("A999999", cb); }), nullptr);
  EXPECT_EQ(Queue().ActiveCount(), 0u);

  ASSERT_NE(TCodeItems::Instance().Item("005930"), nullptr);  // filled at connection
  ASSERT_NE(Answer([&](auto cb) { Queue().RequestOPT10001("A005930", cb); }), nullptr);
  EXPECT_EQ(Inputs(), json::array({json::array({"종목코드", "A005930"})}));
  // The reply updates the shared item of the code list, which is found by the code without its
  // leading letter.
  auto item = TCodeItems::Instance().Item("005930");
  EXPECT_EQ(item->FPR, 70000);
  EXPECT_EQ(item->FLP, 69300);  // absolute value of "-69300"
  EXPECT_EQ(item->FMasterJO["#"], "005930");
}

TEST_F(KiwoomRequestsTest, AnOrderReplyKeepsItsNumber) {
  std::string rqName, inputName;
  int orderNo = 0;
  Queue().RequestOrder(kAcctNo, 1, "005930", 3, 70000, "00", "0", [&](TRequest* r) {
    rqName = r->RQName();
    inputName = r->ReqJO().value("rn", "");
    // The cast relies on RequestOrder handing its callback a TRequestOrder. The number is read
    // both from that field and from the answer JSON, and the two must agree.
    orderNo = static_cast<TRequestOrder*>(r)->FOrderNo;
    answer_ = r->RespJO();
  });
  Run();
  const json order = sim_.State()["orders"].back();
  EXPECT_EQ(order["rqName"], rqName);
  // The request name is also stored among the inputs, and the control saw the same name, so an
  // order can be traced back to its request.
  EXPECT_EQ(inputName, rqName);
  EXPECT_EQ(order["orgOrderNo"], "0");
  EXPECT_EQ(orderNo, 7001);
  EXPECT_EQ(answer_["on"], 7001);
}

}  // namespace
