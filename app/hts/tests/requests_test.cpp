#include "app/hts/requests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "app/hts/accounts.h"
#include "app/hts/quorel_lib.h"
#include "app/hts/tests/hts_lib_fixture.h"

namespace {

using Hts::Quorel::Requests::Requests;
using Hts::Quorel::Requests::TRequest;
using Hts::Quorel::Requests::TRequestGate;
using Hts::Quorel::Requests::TRequests;
using Hts::Quorel::Requests::TReqStatus;

// A current-price query with what the tests need to see: the price it read, whether its reader
// fails (before or after it notified) and whether it leaves the reply unfinished.
class TTestRequest : public TRequest {
 public:
  enum class Reader { kComplete, kThrow, kNotifyThenThrow, kUnfinished };

  // Puts a recognisable password into the request's JSON, so that a test can search the log for
  // it. PrepareRequest writes only the stock code to the input block.
  explicit TTestRequest(std::string code, Reader reader = Reader::kComplete) : FReader(reader) {
    FDSOId = "300001";
    FStockCode = std::move(code);
    (*FReqJO)["jongcode"] = FStockCode;
    (*FReqJO)["passwd"] = "pw-secret-1";
  }
  std::string ClassName() const override { return "TTestRequest"; }
  void PrepareRequest() override {
    Hts::Quorel::QuorelApi().SetTRFieldString(FDSOId, "InBlock1", "jongcode", FStockCode);
  }
  // The price and the finished flag are set before the notification, so that a receiver can read
  // both. The two throwing variants fail on either side of that call, which decides whether the
  // receiver has already been told.
  void ProcessResponse() override {
    if (FReader == Reader::kThrow) throw std::runtime_error("broken reply");
    Price = Hts::Quorel::Lib::QuorelLib().GetTRFieldLongEx(FDSOId, "OutBlock1", "curjuka");
    FIsReqDone = FReader != Reader::kUnfinished;
    NotifyResponse();
    if (FReader == Reader::kNotifyThenThrow) throw std::runtime_error("after notifying");
  }

  int32_t Price = 0;

 private:
  Reader FReader;
};

// What a notification reported. The defaulted comparison lets a whole vector of them be checked at
// once, order included.
struct Completion {
  int seq, reqId, errorCode;
  std::string errorText;
  bool operator==(const Completion&) const = default;
};

class HtsRequestsTest : public hts_test::HtsLibFixture {
 protected:
  // Returns null when the gate refuses the request. A caller that stores the result in a weak_ptr
  // leaves the queue as owner and can see when the request is freed.
  std::shared_ptr<TTestRequest> Queue(TTestRequest::Reader reader = TTestRequest::Reader::kComplete,
                                      TRequestGate gate = TRequestGate::rgNone) {
    auto request = std::make_shared<TTestRequest>("111110", reader);
    request->SetOnRequestResponse([this](TRequest* r) {
      // Copies the values, because the request may be freed soon after it has notified. A second
      // notification would show as an extra entry.
      done_.push_back({r->Seq(), r->ReqId(), r->ErrorCode(), r->ErrorText()});
    });
    if (!Requests().Request(request, gate)) return nullptr;
    return request;
  }
  bool Waiting(const TRequest* request) const { return Requests().WaitingList().Contains(request); }
  bool Active(const TRequest* request) const { return Requests().ActiveList().Contains(request); }

  std::vector<Completion> done_;
};

TEST_F(HtsRequestsTest, RequestsWaitForTheLoginAndAreSentOldestFirst) {
  auto first = Queue();
  auto second = Queue();
  Run(1000);
  EXPECT_TRUE(Waiting(first.get()) && Waiting(second.get()));
  EXPECT_EQ(first->Status(), TReqStatus::rsWaiting);
  EXPECT_EQ(Requests().GetDSOId(first->Seq()), "300001");
  EXPECT_EQ(Requests().GetStockCode(second->Seq()), "111110");

  ASSERT_TRUE(SignIn());
  Run(500);
  ASSERT_GT(first->ReqId(), 1000);
  // Ids rise with each send, so the smaller one proves that the older request went out first.
  EXPECT_LT(first->ReqId(), second->ReqId());
  Run();
  EXPECT_EQ(done_, (std::vector<Completion>{{first->Seq(), first->ReqId(), 0, ""},
                                            {second->Seq(), second->ReqId(), 0, ""}}));
  EXPECT_EQ(first->Price, 71000);
  // Neither count can be negative, so a sum of 0 means that both lists are empty.
  EXPECT_EQ(Requests().WaitingList().Count() + Requests().ActiveCount(), 0);
  EXPECT_EQ(sim_.Inputs("300001")["InBlock1"][0]["jongcode"], "111110");
}

TEST_F(HtsRequestsTest, ARequestWaitingTwentySecondsIsDroppedOnce) {
  // Without a login this request is never sent, so the limit tested here is that of the waiting
  // list. It runs out at 20 s: still waiting at 19, gone at 20.
  std::weak_ptr<TTestRequest> request = Queue();
  Run(19000);
  EXPECT_TRUE(Waiting(request.lock().get()));
  Run(1000);
  EXPECT_TRUE(request.expired());
  ASSERT_EQ(done_.size(), 1u);
  EXPECT_EQ(done_[0].errorCode, -1);
  EXPECT_EQ(done_[0].errorText, "응답지연");
  EXPECT_FALSE(Logged("지연TR_Wait").empty());
  ASSERT_FALSE(Logged("지연TR").empty());
  EXPECT_EQ(Logged("지연TR").back().rfind("응답이 지연된 요청|Count=1|Total=0|", 0), 0u);
  EXPECT_FALSE(AnyLogContains("pw-secret-1"));
}

TEST_F(HtsRequestsTest, AnUnansweredRequestIsDroppedTwentySecondsAfterSending) {
  ASSERT_TRUE(SignIn());
  sim_.Script("300001", R"({"result": "silent"})");
  std::weak_ptr<TTestRequest> request = Queue();
  // After the login a request is sent at once: it is active although the loop has not run since it
  // was queued.
  ASSERT_TRUE(Active(request.lock().get()));
  EXPECT_EQ(Requests().FirstActiveDSOId(), "300001");
  const int releases = sim_.Calls("QZA_ReleaseData");
  Run(19000);
  EXPECT_EQ(Requests().FirstActiveSeconds(), 19);
  EXPECT_TRUE(done_.empty());
  Run(1000);
  EXPECT_TRUE(request.expired());
  ASSERT_EQ(done_.size(), 1u);
  EXPECT_EQ(done_[0].errorCode, -1);
  EXPECT_EQ(done_[0].errorText, "응답지연");
  // Dropping the request still releases the library's data for it once, although no reply came.
  // The code and text equal those of a request dropped while waiting; only the log category
  // differs.
  EXPECT_EQ(sim_.Calls("QZA_ReleaseData"), releases + 1);
  ASSERT_EQ(Logged("지연TR_Active").size(), 1u);
  EXPECT_EQ(Logged("지연TR_Active")[0].rfind("지연삭제|DSOId=300001|DSODesc=주식현재가|", 0), 0u);
}

TEST_F(HtsRequestsTest, TheGatesKeepBuildersOutUntilTheyOpen) {
  EXPECT_EQ(Queue(TTestRequest::Reader::kComplete, TRequestGate::rgAccount), nullptr);
  Hts::Quorel::Accounts::MyAccounts().SetAccPwdChecked(true);
  EXPECT_NE(Queue(TTestRequest::Reader::kComplete, TRequestGate::rgAccount), nullptr);

  // The service hours open at 07:15 local time.
  const auto msUntil = [](int hour, int minute, int second, int ms) {
    const platform::TDateTime now = platform::TimeOf(platform::Now());
    const platform::TDateTime target = platform::EncodeTime(hour, minute, second, ms);
    int64_t delta = std::llround((target - now) * 86400000.0);
    if (delta <= 0) delta += 86400000;
    return static_cast<int>(delta);
  };
  // Stops one millisecond before the opening, so that the Run(1) below lands exactly on 07:15.
  Run(msUntil(7, 14, 59, 999));
  EXPECT_FALSE(TRequests::IsServiceHours());
  EXPECT_FALSE(TRequests::CanRequestSPTR());
  EXPECT_EQ(Queue(TTestRequest::Reader::kComplete, TRequestGate::rgServiceHours), nullptr);
  Run(1);
  EXPECT_TRUE(TRequests::IsServiceHours());
  EXPECT_NE(Queue(TTestRequest::Reader::kComplete, TRequestGate::rgServiceHours), nullptr);
  // The index queries stay closed at 07:15 although the service hours have begun, so the two
  // checks are not interchangeable.
  EXPECT_FALSE(TRequests::CanRequestJisuSPTR());
  Run(msUntil(9, 0, 0, 0));
  EXPECT_TRUE(TRequests::CanRequestSPTR());
  EXPECT_TRUE(TRequests::CanRequestJisuSPTR());
}

TEST_F(HtsRequestsTest, ARefusedSendEndsTheRequestOnce) {
  ASSERT_TRUE(SignIn());
  sim_.Script("300001", R"({"result": "refuse"})");
  std::weak_ptr<TTestRequest> request = Queue();
  // A second leaves time for another attempt, but a refused send is final: one notification and
  // one error line.
  Run(1000);
  EXPECT_TRUE(request.expired());
  ASSERT_EQ(done_.size(), 1u);
  EXPECT_EQ(done_[0].errorCode, -2);
  EXPECT_EQ(done_[0].errorText, "전송 실패");
  ASSERT_EQ(Logged("DSO_ERROR").size(), 1u);
  EXPECT_EQ(Logged("DSO_ERROR")[0].rfind("전송 실패|ReqType=0|DSOId=300001|StockCode=111110|", 0),
            0u);
  EXPECT_TRUE(AnyLogContains("[TQuorelLib.SendRequest] [300001] 주식현재가 조회 오류가 발생하였습니다"));
}

TEST_F(HtsRequestsTest, TheCountLimitIsWaitedOutNineTimesAndEndsTheRequestAtTheTenth) {
  ASSERT_TRUE(SignIn());
  // One scripted refusal for each of the ten attempts. The first nine put the request back in the
  // waiting list without a notification, and the tenth ends it.
  for (int i = 0; i < 10; ++i) sim_.Script("300001", R"({"result": "limit"})");
  auto request = Queue();
  while (request->LimitErrorCount() < 9) Run(500);
  EXPECT_TRUE(Waiting(request.get()));
  EXPECT_TRUE(done_.empty());
  EXPECT_EQ(Logged("REQUEST").size(), 9u);
  std::weak_ptr<TTestRequest> watched = request;
  // The test held the request to read its error count. It has to let go before the last attempt,
  // or the request could not expire.
  request.reset();
  Run(500);
  EXPECT_TRUE(watched.expired());
  ASSERT_EQ(done_.size(), 1u);
  EXPECT_EQ(done_[0].errorCode, -3);
  EXPECT_EQ(done_[0].errorText, "요청 카운트 오류");
  EXPECT_EQ(Logged("DSO_ERROR").back().rfind("전송 실패|요청 카운트 오류|", 0), 0u);
}

TEST_F(HtsRequestsTest, ErrorNoticesReachTheRequestWithTheirTexts) {
  ASSERT_TRUE(SignIn());
  struct Case {
    const char* script;
    int code;
    const char* head;
    const char* message;
  };
  const Case kCases[] = {
      {R"({"result": "timeout", "delayMs": 0})", 104, "=============> 타임아웃",
       "\"[300001] 주식현재가\" 요청에 대한 응답이 없습니다.(Timeout)"},
      {R"({"result": "error"})", 201, "=============> 요청실패",
       "\"[300001] 주식현재가\" 요청이 실패하였습니다."},
  };
  // The request is held by the test here, so its state can still be read after it has ended.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    done_.clear();
    sim_.Script("300001", c.script);
    auto request = Queue();
    const int reqId = request->ReqId();
    const std::string text = Hts::Quorel::QuorelApi().GetErrorMessage(reqId);
    Run();
    ASSERT_EQ(done_.size(), 1u);
    EXPECT_EQ(done_[0].errorCode, c.code);
    EXPECT_TRUE(request->IsReqDone());
    EXPECT_FALSE(Active(request.get()));
    // Stops at ErrorMsg= because the text after it comes from the library.
    const std::string line = std::string(c.head) + "|Seq=" + std::to_string(request->Seq()) +
                             "|ReqId=" + std::to_string(reqId) +
                             "|DSOId=300001|DSODesc=주식현재가|Msg=" + c.message + "|ErrorMsg=";
    EXPECT_TRUE(AnyLogContains(line));
    EXPECT_FALSE(Logged("Error").empty());
  }
  // Notices of unknown requests and of other kinds change nothing.
  done_.clear();
  sim_.PostNotice(5, 999999, 104);
  sim_.PostNotice(6, 999999, 0);
  sim_.PostNotice(5, 999999, 7);
  Run();
  EXPECT_TRUE(done_.empty());
}

TEST_F(HtsRequestsTest, AFailingReaderIsLoggedWithoutPasswordsAndEndsTheRequestOnce) {
  ASSERT_TRUE(SignIn());
  Queue(TTestRequest::Reader::kThrow);
  Run();
  ASSERT_EQ(done_.size(), 1u);
  EXPECT_EQ(done_[0].errorCode, -4);
  ASSERT_EQ(Logged("Exception").size(), 1u);
  const std::string line = Logged("Exception")[0];
  // The log line includes the request's JSON, which holds the password, so the password has to be
  // taken out before writing.
  EXPECT_EQ(line.rfind("ProcessResponse|DSOId=300001|ReqJO=", 0), 0u);
  EXPECT_NE(line.find("Exception=broken reply"), std::string::npos);
  EXPECT_EQ(line.find("pw-secret-1"), std::string::npos);
  EXPECT_FALSE(AnyLogContains("pw-secret-1"));

  done_.clear();
  Queue(TTestRequest::Reader::kNotifyThenThrow);
  Run();
  ASSERT_EQ(done_.size(), 1u);
  // The receiver was already told of success when the reader failed, so no second notification
  // with -4 may follow. The request must still leave the active list.
  EXPECT_EQ(done_[0].errorCode, 0);
  EXPECT_EQ(Requests().ActiveCount(), 0);
}

TEST_F(HtsRequestsTest, AnUnfinishedReplyIsFreedWithoutReleasingItsData) {
  ASSERT_TRUE(SignIn());
  const int releases = sim_.Calls("QZA_ReleaseData");
  // A reader that leaves the finished flag unset still notifies and is freed, but its data is not
  // released. The finished request below adds the one release.
  std::weak_ptr<TTestRequest> unfinished = Queue(TTestRequest::Reader::kUnfinished);
  Run();
  EXPECT_TRUE(unfinished.expired());
  EXPECT_EQ(sim_.Calls("QZA_ReleaseData"), releases);
  std::weak_ptr<TTestRequest> finished = Queue();
  Run();
  EXPECT_TRUE(finished.expired());
  EXPECT_EQ(sim_.Calls("QZA_ReleaseData"), releases + 1);
  EXPECT_EQ(done_.size(), 2u);
}

}  // namespace
