/*
 * Tests the request queue: when requests are sent, how replies and errors find their request, and
 * what ends one that gets no answer. A small request class stands for both queries and orders and
 * appends each completion to outcomes_, so the tests can check the order as well as the result.
 * Before sign-in requests stay in the waiting list; afterwards they move to the active list when
 * sent and leave it when answered, failed or stale. Run() advances the time in milliseconds, and
 * several tests depend on the exact moment of a send pass or a stale check.
 */
#include "app/broker/quorel/requests.h"

#include <gtest/gtest.h>

#include "app/broker/quorel/engine/quorel_api.h"
#include "app/broker/quorel/quorel_lib.h"
#include "testing/quorel/quorel_test_support.h"

namespace {

using OpenApi::Libs::Quorel::Dll::Api::QuorelApi;
using OpenApi::Libs::Quorel::Lib::QuorelLib;
using OpenApi::Libs::Quorel::Lib::TMarketStatus;
namespace Rq = OpenApi::Libs::Quorel::Requests;
using Rq::Requests;
using Rq::TRequest;
using Rq::TRequestPtr;

// A copy of the request's state at the time of its callback; `seq` tells which request it belongs
// to.
struct Outcome {
  int seq = 0;
  bool error = false;
  int code = 0;
  std::string text;
};

// A query of the current price of one stock (300001), or an order (100001 buy, 100004 cancel).
class TTestRequest : public TRequest {
 public:
  // `outcomes` is not owned and may be null; otherwise it has to outlive the request.
  TTestRequest(std::string dsoId, std::string code, std::vector<Outcome>* outcomes)
      : outcomes_(outcomes) {
    FDSOId = std::move(dsoId);
    FStockCode = std::move(code);
    // Asked after the id is in place, as nothing else set so far tells an order from a query.
    FReqType = IsOrder() ? Rq::TReqType::rtOrder : Rq::TReqType::rtSise;
    // Captures the plain pointer, because a shared pointer to itself would keep the request alive
    // for good. SetOnRequestResponse() can replace this callback.
    FOnRequestResponse = [this](TRequest* request) {
      EXPECT_EQ(request, this);
      if (outcomes_) outcomes_->push_back({Seq(), IsError(), ErrorCode(), ErrorMsg()});
    };
  }
  std::string ClassName() const override { return "TTestRequest"; }
  void PrepareRequest() override {
    auto& api = QuorelApi();
    if (!IsOrder()) {
      api.SetTRFieldString(FDSOId, "InBlock1", "jongcode", FStockCode);
      return;
    }
    api.SetTRFieldString(FDSOId, "InBlock1", "acnt_aid", "201234567801");
    api.SetTRFieldString(FDSOId, "InBlock1", "passwd", password);
    api.SetTRFieldString(FDSOId, "InBlock1", "jong_code", FStockCode);
    // A new buy sends "0" here, since origNo is set only for cancels.
    api.SetTRFieldString(FDSOId, "InBlock1", "org_order_no", std::to_string(origNo));
    api.SetTRFieldLong(FDSOId, "InBlock1", "order_cnt", 10);
    api.SetTRFieldLong(FDSOId, "InBlock1", "order_price", 71000);
  }
  void ProcessResponse() override {
    UpdateJOInteger(&RespJO(), FDSOId, "OutBlock1", "curjuka", 0);
    UpdateJOString(&RespJO(), FDSOId, "OutBlock1", "msg", 0);
    // Set before DoResponse(), so that the callback already sees a finished request.
    FIsReqDone = true;
    DoResponse();
  }

  // Both are read in PrepareRequest(), so a test has to change them before it queues the request.
  std::string password = "0000";
  int origNo = 0;

 private:
  std::vector<Outcome>* outcomes_;
};

class RequestsTest : public quorel_test::QuorelFixture {
 protected:
  void SetUp() override {
    QuorelFixture::SetUp();
    Requests();  // the queue's timers count from here
    // Keeps every report, so tests can count them as well as look at the last one.
    Requests().OnStaleRequests = [this](bool staled) { staleReports_.push_back(staled); };
  }

  // The result of the login arrives during Run(), so the state is read only after it.
  bool SignIn() {
    QuorelLib().Login("demo01", "demo1234", "cert5678", false, false);
    Run();
    return QuorelLib().IsLoggedin();
  }

  // The queue and the test share the request, so it can still be examined after the queue has
  // dropped it.
  std::shared_ptr<TTestRequest> Make(const std::string& dsoId, const std::string& code = "111110") {
    return std::make_shared<TTestRequest>(dsoId, code, &outcomes_);
  }

  int Sent() const { return sim_.Calls("QZA_Request"); }

  std::vector<Outcome> outcomes_;
  std::vector<bool> staleReports_;
};

TEST_F(RequestsTest, RequestsWaitUntilSignedInAndAreSentOldestFirst) {
  auto first = Make("300001", "111110");
  auto second = Make("300002", "111110");
  auto third = Make("300008", "111110");
  for (auto& request : {first, second, third}) Requests().Request(request);
  // Long enough for several 500 ms passes, none of which may send before sign-in.
  Run(2000);
  EXPECT_EQ(Sent(), 0);
  EXPECT_EQ(Requests().WaitingList().Count(), 3);

  ASSERT_TRUE(SignIn());
  EXPECT_EQ(Sent(), 0);  // sent by the next pass, not by the login
  outcomes_.clear();
  Run(500);
  EXPECT_EQ(Sent(), 3);
  // Ids are given out when a request is sent, so rising ids show that the oldest went first.
  EXPECT_LT(first->ReqId(), second->ReqId());
  EXPECT_LT(second->ReqId(), third->ReqId());
  ASSERT_EQ(outcomes_.size(), 3u);
  EXPECT_EQ(outcomes_[0].seq, first->Seq());
  EXPECT_EQ(Requests().ActiveList().Count(), 0);
  EXPECT_EQ(Requests().WaitingList().Count(), 0);
}

TEST_F(RequestsTest, AReplyCompletesTheRequestWithTheDataOfItsId) {
  ASSERT_TRUE(SignIn());
  auto request = Make("300001");
  Requests().Request(request);
  EXPECT_EQ(request->Status(), Rq::TReqStatus::rsActive);
  EXPECT_EQ(Requests().ActiveList().Find(request->ReqId()), request.get());
  EXPECT_TRUE(outcomes_.empty());  // the reply is a later notice
  Run();
  ASSERT_EQ(outcomes_.size(), 1u);
  EXPECT_FALSE(outcomes_[0].error);
  EXPECT_EQ(request->RespJO()["curjuka"], 71000);
  // The data of a reply has to be handed back to the library exactly once.
  EXPECT_EQ(sim_.Calls("QZA_ReleaseData"), 1);
  EXPECT_EQ(Requests().ActiveList().Count(), 0);
  EXPECT_EQ(sim_.Inputs("300001")["InBlock1"][0]["jongcode"], "111110");
}

TEST_F(RequestsTest, NoticesForUnknownRequestIdsAreIgnored) {
  ASSERT_TRUE(SignIn());
  auto request = Make("300001");
  // Without an answer of its own the request stays active, which shows that the two foreign
  // notices did not end it.
  sim_.Script("300001", R"({"result": "silent"})");
  Requests().Request(request);
  sim_.PostNotice(6, 99999, 0);
  sim_.PostNotice(5, 99999, 201);
  Run();
  EXPECT_TRUE(outcomes_.empty());
  EXPECT_EQ(Requests().ActiveList().Count(), 1);
}

TEST_F(RequestsTest, ErrorNoticesCompleteTheRequestWithTheirKind) {
  ASSERT_TRUE(SignIn());
  struct Case {
    const char* script;
    int code;
    const char* text;
    const char* logged;
  };
  // Time-out and error keep their own codes, 104 and 201, while the unknown kind 777 is reported
  // as kErrRequestError with its message kept.
  const Case kCases[] = {
      {R"({"result": "timeout", "delayMs": 3000})", 104, "응답 시간이 초과되었습니다.", "타임아웃"},
      {R"({"result": "error", "message": "주문 불가 종목"})", 201, "주문 불가 종목", "요청실패"},
      // Another kind still ends the request, so that the caller is answered.
      {R"({"result": "kind", "code": 777, "message": "알 수 없음"})", Rq::kErrRequestError,
       "알 수 없음", "요청오류"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.script);
    outcomes_.clear();
    logs_.clear();
    sim_.Script("300001", c.script);
    Requests().Request(Make("300001"));
    // The time-out case is answered only after 3000 ms.
    Run(3000);
    ASSERT_EQ(outcomes_.size(), 1u);
    EXPECT_TRUE(outcomes_[0].error);
    EXPECT_EQ(outcomes_[0].code, c.code);
    EXPECT_EQ(outcomes_[0].text, c.text);
    ASSERT_EQ(Logged("쿠오렐_DSO_FAIL").size(), 1u);
    EXPECT_NE(Logged("쿠오렐_DSO_FAIL")[0].find(c.logged), std::string::npos);
    EXPECT_NE(Logged("쿠오렐_DSO_FAIL")[0].find("DSODesc=주식현재가"), std::string::npos);
    EXPECT_EQ(Requests().ActiveList().Count(), 0);
  }
  // The three cases take 9 s together, too short for another periodic report, which would be due
  // at 32 s.
  EXPECT_EQ(staleReports_.size(), 3u + 1u);  // UpdateStaledState after each, plus the first check
}

TEST_F(RequestsTest, TheEndOfTheRegularSessionInAnErrorClosesTheMarket) {
  ASSERT_TRUE(SignIn());
  // Opened first, so that the change made by the message can be seen.
  QuorelLib().SetMarketStatus(TMarketStatus::msOpened);
  sim_.Script("300001", R"({"result": "error", "message": "정규매매장이 종료되었습니다."})");
  Requests().Request(Make("300001"));
  Run();
  EXPECT_EQ(QuorelLib().MarketStatus(), TMarketStatus::msClosed);
}

// A limit is not a failure: the request stays queued and its callback is not called. The attempts
// come at once, in the next pass and 500 ms later, and the third succeeds because only two
// refusals are scripted.
TEST_F(RequestsTest, ARequestRefusedForTheCountLimitIsRetriedEveryPassUntilItGoesOut) {
  ASSERT_TRUE(SignIn());
  EXPECT_FALSE(Requests().SendPassTimerRunning());  // nothing waits
  sim_.Script("300001", R"({"result": "limit"})");
  sim_.Script("300001", R"({"result": "limit"})");
  auto request = Make("300001");
  Requests().Request(request);
  EXPECT_EQ(Sent(), 1);
  EXPECT_EQ(Requests().WaitingList().Count(), 1);
  Run();  // the pass that the new request asked for
  EXPECT_EQ(Sent(), 2);
  EXPECT_EQ(Requests().WaitingList().Count(), 1);
  Run(499);
  EXPECT_EQ(Sent(), 2);
  Run(1);  // the 500 ms pass
  EXPECT_EQ(Sent(), 3);
  ASSERT_EQ(outcomes_.size(), 1u);
  EXPECT_FALSE(outcomes_[0].error);
  EXPECT_FALSE(Requests().SendPassTimerRunning());
  // Ten more intervals without a send show that the timer has really stopped.
  Run(5000);
  EXPECT_EQ(Sent(), 3);
}

TEST_F(RequestsTest, AnOrderRefusedByTheLibraryIsAnsweredWithASendFailure) {
  ASSERT_TRUE(SignIn());
  sim_.Script("100001", R"({"result": "refuse"})");
  auto order = Make("100001");
  Requests().Request(order);
  // Answered inside Request(), without a Run(): a refused order is not retried, unlike one held
  // back by the limit.
  ASSERT_EQ(outcomes_.size(), 1u);
  EXPECT_TRUE(outcomes_[0].error);
  EXPECT_EQ(outcomes_[0].code, Rq::kErrSendFailed);
  EXPECT_EQ(outcomes_[0].text, "전송 실패: 요청이 거부되었습니다.");
  ASSERT_EQ(Logged("쿠오렐_DSO_FAIL").size(), 1u);
  EXPECT_EQ(Logged("쿠오렐_DSO_FAIL")[0].rfind("전송 실패|ReqType=0|DSOId=100001", 0), 0u);
  EXPECT_EQ(Requests().WaitingList().Count(), 0);
}

TEST_F(RequestsTest, ARequestWithoutAnswerIsDroppedAsStaleAfterTheInterval) {
  ASSERT_TRUE(SignIn());
  sim_.Script("300001", R"({"result": "silent"})");
  Requests().Request(Make("300001"));  // active from 0 ms
  // The three runs add up to 18000 + 1999 + 1 = 20000 ms, so the last one alone crosses the limit.
  Run(18000);
  EXPECT_TRUE(outcomes_.empty());
  Run(1999);
  EXPECT_TRUE(outcomes_.empty());
  Run(1);  // the check at 20 s: exactly the interval counts as stale
  ASSERT_EQ(outcomes_.size(), 1u);
  EXPECT_EQ(outcomes_[0].code, Rq::kErrNoResponse);
  EXPECT_EQ(outcomes_[0].text, "응답 없음");
  EXPECT_TRUE(Requests().IsStaled());
  EXPECT_EQ(staleReports_.back(), true);
  ASSERT_EQ(Logged("쿠오렐_지연").size(), 1u);
  EXPECT_EQ(Logged("쿠오렐_지연")[0].rfind("지연된 요청|StaleCount=1|Total=1|[{\"seq\":", 0), 0u);
  EXPECT_NE(Logged("쿠오렐_지연")[0].find("\"dsoid_desc\":\"주식현재가\""), std::string::npos);
}

// The first check is at 2 s and the next report 30 s later; a third would come at 62 s, after the
// end of the test.
TEST_F(RequestsTest, WithoutStaleRequestsTheStateIsReportedOncePer30Seconds) {
  Run(60000);
  // The first check reports at once (no report yet), then every 1.5 intervals.
  EXPECT_EQ(staleReports_, (std::vector<bool>{false, false}));  // at 2 s and 32 s
}

// Nobody is signed in, so all three wait. The first and third agree in id and stock, and the older
// is answered at once; the second differs in its stock and stays.
TEST_F(RequestsTest, OnlyAnEqualWaitingQueryGivesWayToANewerOne) {
  auto older = Make("300001", "111110");
  auto other = Make("300001", "211110");
  auto newer = Make("300001", "111110");
  for (auto& request : {older, other, newer}) Requests().Request(request);
  ASSERT_EQ(outcomes_.size(), 1u);
  EXPECT_EQ(outcomes_[0].seq, older->Seq());
  EXPECT_EQ(outcomes_[0].code, Rq::kErrSuperseded);
  EXPECT_EQ(outcomes_[0].text, "새 요청으로 대체됨");
  const auto& waiting = Requests().WaitingList().Items();
  ASSERT_EQ(waiting.size(), 2u);
  EXPECT_EQ(waiting[0], newer);  // at the front: sent after every other waiting request
  EXPECT_EQ(waiting[1], other);
}

// Two equal buys are two separate wishes to buy, so the rule that replaces equal queries must not
// apply to orders, and the same holds for equal cancels.
TEST_F(RequestsTest, WaitingOrdersAreNeverDropped) {
  auto buy1 = Make("100001");
  auto buy2 = Make("100001");
  auto cancel1 = Make("100004");
  // The number that the first buy will get once it is sent.
  cancel1->origNo = 10001;
  auto cancel2 = Make("100004");
  cancel2->origNo = 10001;
  for (auto& request : {buy1, buy2, cancel1, cancel2}) Requests().Request(request);
  EXPECT_TRUE(outcomes_.empty());
  EXPECT_EQ(Requests().WaitingList().Count(), 4);
  ASSERT_TRUE(SignIn());
  Run(500);
  EXPECT_LT(buy1->ReqId(), buy2->ReqId());
  EXPECT_LT(buy2->ReqId(), cancel1->ReqId());
  EXPECT_LT(cancel1->ReqId(), cancel2->ReqId());
  ASSERT_EQ(outcomes_.size(), 4u);
  EXPECT_FALSE(outcomes_[0].error);
  EXPECT_FALSE(outcomes_[2].error);  // the first cancel finds the open order
  EXPECT_TRUE(outcomes_[3].error);   // the second finds none, and says so
  EXPECT_EQ(outcomes_[3].text, "원주문이 존재하지 않습니다.");
}

TEST_F(RequestsTest, ALostConnectionAnswersEveryQueuedRequest) {
  ASSERT_TRUE(SignIn());
  sim_.Script("100001", R"({"result": "silent"})");
  auto active = Make("100001");
  Requests().Request(active);
  // Enough refusals to keep the query in the waiting list until the connection is lost, so that
  // both lists hold a request.
  for (int i = 0; i < 5; ++i) sim_.Script("300001", R"({"result": "limit"})");
  auto waiting = Make("300001");
  Requests().Request(waiting);
  ASSERT_EQ(Requests().ActiveList().Count(), 1);
  ASSERT_EQ(Requests().WaitingList().Count(), 1);
  sim_.PostSystemNotice(34);
  Run();
  ASSERT_EQ(outcomes_.size(), 2u);
  // Active requests are answered before waiting ones.
  EXPECT_EQ(outcomes_[0].seq, active->Seq());
  for (const Outcome& outcome : outcomes_) {
    EXPECT_EQ(outcome.code, Rq::kErrDisconnected);
    EXPECT_EQ(outcome.text, "연결 끊김");
  }
  EXPECT_EQ(Requests().ActiveList().Count() + Requests().WaitingList().Count(), 0);
}

// In contrast to a lost connection, Clear() drops requests without telling their callers.
TEST_F(RequestsTest, ClearEndsRequestsWithoutCallbacks) {
  Requests().Request(Make("300001"));
  Requests().Clear();
  EXPECT_EQ(Requests().WaitingList().Count(), 0);
  EXPECT_TRUE(outcomes_.empty());
}

TEST_F(RequestsTest, PasswordsNeverReachADump) {
  ASSERT_TRUE(SignIn());
  auto order = Make("100001");
  // Unlike the default "0000", this text does not occur in the other values, so finding it in a
  // dump means the password itself.
  order->password = "8642";
  order->UpdateReqJO("passwd", "8642");
  order->UpdateReqJO("AccPwd", "8642");
  order->UpdateReqJO("acnt_aid", "201234567801");
  sim_.Script("100001", R"({"result": "error", "message": "주문 거부"})");
  Requests().Request(order);
  Run();
  ASSERT_EQ(outcomes_.size(), 1u);
  const std::string dump = order->InputsText();
  EXPECT_EQ(dump.find("8642"), std::string::npos);
  EXPECT_NE(dump.find("201234567801"), std::string::npos);
  EXPECT_NE(dump.find("\"passwd\":\"****\""), std::string::npos);
  // Masking works by key name, ignores case and goes into nested arrays; "n" shows that other
  // values stay as they are.
  EXPECT_EQ(TRequest::Redacted(nlohmann::ordered_json::parse(
                R"({"a": [{"user_pwd": "1"}], "CertPassword": "2", "pw": "3", "n": 4})"))
                .dump(),
            R"({"a":[{"user_pwd":"****"}],"CertPassword":"****","pw":"****","n":4})");
  order->LogReply(&order->JO(), false, true, "주문");
  for (const quorel_test::LogLine& line : logs_) {
    EXPECT_EQ(line.text.find("8642"), std::string::npos) << line.text;
  }
  // The library itself was given the password.
  EXPECT_EQ(sim_.Inputs("100001")["InBlock1"][0]["passwd"], "8642");
}

TEST_F(RequestsTest, ACallbackMayClearTheQueueOrQueueAgain) {
  ASSERT_TRUE(SignIn());
  auto first = Make("300001");
  std::shared_ptr<TTestRequest> again;
  // Replaces the recording callback. The queue must cope with being emptied and refilled while it
  // is completing `first`, which the test's own pointer keeps alive.
  first->SetOnRequestResponse([&](TRequest*) {
    Requests().Clear();
    again = Make("300002");
    Requests().Request(again);
  });
  Requests().Request(first);
  // One Run() delivers both replies, as `again` is sent from within the callback of `first`.
  Run();
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->IsReqDone());
  EXPECT_EQ(Requests().ActiveList().Count(), 0);
}

TEST(RequestHelpersTest, OrderNumbersAreTakenAfterTheLastColon) {
  struct Case {
    const char* msg;
    int orderNo;
  };
  // The second text has an earlier colon, so only the last one counts; blanks and leading zeros
  // around 12345 are skipped. Without a colon, or without digits after it, the result is 0.
  const Case kCases[] = {
      {"주문이 정상 접수되었습니다. 주문번호:10001", 10001},
      {"[00] 접수: 주문번호:  0000012345  ", 12345},
      {"주문번호 없음", 0},
      {"주문번호: 없음", 0},
      {"", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.msg);
    EXPECT_EQ(TRequest::GetOrderNoFromRespMsg(c.msg), c.orderNo);
  }
}

}  // namespace
