// The request queue: the send loop and its limit of twenty in flight, the reply dispatch, the
// failed send and a reply handler that throws.

#include "app/brokers/kyobo/request_custom.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/brokers/kyobo/tests/kyobo_test_support.h"

namespace {

using OpenApi::Libs::Kyobo::Request::RequestMan;
using OpenApi::Libs::Kyobo::Request::TRequestMan;
using OpenApi::Libs::Kyobo::Data::Common::TOrderTriggerType;
using OpenApi::Libs::Kyobo::Request::Custom::TCustomFIDRequest;
using OpenApi::Libs::Kyobo::Request::Custom::TCustomOrderRequest;
using OpenApi::Libs::Kyobo::Request::Custom::TCustomRequest;
using OpenApi::Libs::Kyobo::Request::Custom::TCustomTRRequest;
using OpenApi::Libs::Kyobo::Request::Custom::TFidRows;

// A TR request whose send answers the id it is given (0 or less: refused), without a control.
class FakeTr final : public TCustomTRRequest {
 public:
  // The handler keeps only the pointer, so the vector must outlive the request. Each completion
  // adds one "code|message" entry, so the size of the vector is the number of completions.
  FakeTr(TRequestMan& queue, int id, std::vector<std::string>* seen, bool throws = false)
      : TCustomTRRequest(&queue, "TEST001", "1", "",
                         [seen](TCustomRequest& request) {
                           seen->push_back(request.FRespErrorCode + "|" + request.FRespMessage);
                         }),
        id_(id),
        throws_(throws) {}

  // The id stored here is the key by which the queue later matches a reply, so requests in flight
  // together need different ids.
  bool ProcessRequest() override {
    FReqId = id_;
    return FReqId > 0;
  }
  void ProcessResponse(int reqId, const std::string& trCode, const std::string& data, int,
                       const std::string&, const std::string& errorCode, const std::string&,
                       const std::string&) override {
    // Thrown before the response event, so a throwing request leaves no entry in the seen list.
    if (throws_) throw std::runtime_error("bad reply");
    // Both fields must be set before DoResponseEvent, because the handler reads them from the
    // request.
    FRespErrorCode = errorCode;
    FRespMessage = data;
    DoResponseEvent();
  }

 private:
  int id_;
  bool throws_;
};

class KyoboQueue : public kyobo_testing::KyoboTest {
 protected:
  void Add(int id, bool throws = false) {
    RequestMan().Add(std::make_unique<FakeTr>(RequestMan(), id, &seen_, throws));
  }
  // Hands the reply straight to the queue without the loop, so whatever a test sees right after it
  // was done inside ProcessTRResponse.
  void Reply(int id, const std::string& data = "ok") {
    RequestMan().ProcessTRResponse(id, "TEST001", data, static_cast<int>(data.size()), "0",
                                   "0000", "", "");
  }

  std::vector<std::string> seen_;
};

TEST_F(KyoboQueue, TwentyInFlightAndEachReplyLetsOneMoreGo) {
  for (int id = 1; id <= 25; ++id) Add(id);
  EXPECT_EQ(RequestMan().ActiveCount(), 0);  // sending waits for the queue's message
  loop_.RunPending();
  EXPECT_EQ(RequestMan().ActiveCount(), 20);
  EXPECT_EQ(RequestMan().Count(), 5);
  // GetItems indexes the waiting requests, not those in flight: five wait, so 0 to 4 exist and 5
  // gives null.
  ASSERT_NE(RequestMan().GetItems(0), nullptr);
  EXPECT_EQ(RequestMan().GetItems(5), nullptr);

  // Each reply frees one place and the oldest waiting request takes it: reply 1 lets 21 go, reply
  // 5 lets 25 go.
  for (int id = 1; id <= 5; ++id) {
    Reply(id);
    loop_.RunPending();
    EXPECT_EQ(RequestMan().ActiveCount(), 20) << id;
    EXPECT_NE(RequestMan().GetItemsByReqId(20 + id), nullptr);
  }
  // Ids 6 to 25 are the twenty still in flight, and nothing waits behind them any more.
  for (int id = 6; id <= 25; ++id) Reply(id);
  loop_.RunPending();
  EXPECT_EQ(RequestMan().ActiveCount(), 0);
  EXPECT_EQ(RequestMan().Count(), 0);
  EXPECT_EQ(seen_.size(), 25u);
}

TEST_F(KyoboQueue, RepliesToClearedOrUnknownRequestsAreIgnored) {
  Add(7);
  loop_.RunPending();
  // Clear also forgets a request already sent, without calling its handler, so the late reply to 7
  // finds no owner.
  RequestMan().Clear();
  Reply(7);
  Reply(99);
  loop_.RunPending();
  EXPECT_TRUE(seen_.empty());

  // An unknown id still lets a waiting request out.
  Add(8);
  // The loop has not run since Add(8), so it is this reply that sends the request and not the
  // queue's own message.
  Reply(99);
  EXPECT_NE(RequestMan().GetItemsByReqId(8), nullptr);
}

// The queue completes a refused request itself with error code -1, and ProcessResponse is not
// involved. A refusal takes no place in flight and does not stop the loop: 0 and -5 fail, and 3
// still goes out.
TEST_F(KyoboQueue, ARefusedSendCompletesAsFailedAndIsFreed) {
  Add(0);
  Add(-5);
  Add(3);
  loop_.RunPending();
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0], "-1|전송 실패");
  EXPECT_EQ(seen_[1], "-1|전송 실패");
  EXPECT_EQ(RequestMan().ActiveCount(), 1);
}

TEST_F(KyoboQueue, AnOrderFoundInvalidAtSendingIsLoggedAndCompletesAsFailed) {
  auto order = std::make_unique<TCustomOrderRequest>(
      &RequestMan(), "12345678901", "token", "005930", 2, 0, "00", 0, 1, 71000, "",
      TOrderTriggerType::ottNone, false, "", 0, "",
      [this](TCustomRequest& request) { seen_.push_back(request.FRespMessage); });
  RequestMan().Add(std::move(order));
  // The flag is cleared only after Add, since Add drops a request that is already invalid.
  // Ownership has moved to the queue, so the order is reached through GetItems.
  RequestMan().GetItems(0)->FIsValid = false;
  loop_.RunPending();
  EXPECT_EQ(seen_, std::vector<std::string>{"전송 실패"});
  EXPECT_TRUE(Logged("TCustomOrderRequest.Execute|IsValid=0|주문처리가 비정상처리 되었습니다."));
  // The order carries the text "token" as its second argument, and the log line must not show it.
  EXPECT_FALSE(Logged("token"));
}

// An invalid request is dropped without its handler being called, so a caller that waits for an
// answer gets none.
TEST_F(KyoboQueue, AnInvalidRequestIsNeverQueued) {
  auto request = std::make_unique<FakeTr>(RequestMan(), 4, &seen_);
  request->FIsValid = false;
  RequestMan().Add(std::move(request));
  loop_.RunPending();
  EXPECT_EQ(RequestMan().ActiveCount(), 0);
  EXPECT_TRUE(seen_.empty());
}

TEST_F(KyoboQueue, AThrowingReplyIsLoggedFreedAndTheQueueGoesOn) {
  Add(1, /*throws=*/true);
  loop_.RunPending();
  // Request 2 is left waiting on purpose: it can only go out while the reply to 1 is being
  // handled, which shows that the exception does not break the send loop.
  Add(2);
  Reply(1);
  EXPECT_EQ(RequestMan().GetItemsByReqId(1), nullptr);
  EXPECT_NE(RequestMan().GetItemsByReqId(2), nullptr);
  const auto lines = LogLines("Exception=bad reply");
  ASSERT_EQ(lines.size(), 1u);
  // rfind with position 0 is a prefix test: the line must begin with "Exception:".
  EXPECT_EQ(lines[0].rfind("Exception:", 0), 0u);
}

TEST_F(KyoboQueue, AnEmptyFidReplyFreesTheRequestWithoutItsHandling) {
  class FakeFid final : public TCustomFIDRequest {
   public:
    FakeFid(TRequestMan& queue, int* handled)
        : TCustomFIDRequest(&queue, "1012", "1234", nullptr), handled_(handled) {}
    bool ProcessRequest() override {
      FReqId = 11;
      return true;
    }
    void ProcessResponse(const std::string&, const TFidRows& rows, const std::string&,
                         const std::string&, const std::string&, const std::string&) override {
      *handled_ += static_cast<int>(rows.size());
    }

   private:
    int* handled_;
  };
  // The counter lives outside the request because the queue destroys the request once its reply is
  // done.
  int handled = 0;
  RequestMan().Add(std::make_unique<FakeFid>(RequestMan(), &handled));
  loop_.RunPending();
  // A null row pointer is the empty reply. The request leaves the queue without ProcessResponse
  // being called.
  RequestMan().ProcessFIDResponse(11, "1012", nullptr, "", "", "", "");
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(RequestMan().ActiveCount(), 0);

  // Id 11 can be used again because the first request is already gone.
  RequestMan().Add(std::make_unique<FakeFid>(RequestMan(), &handled));
  loop_.RunPending();
  const TFidRows rows = {{"005930"}, {"000660"}};
  RequestMan().ProcessFIDResponse(11, "1012", &rows, "", "", "", "");
  EXPECT_EQ(handled, 2);
}

TEST(KyoboTrInput, FieldsAreZeroFilledAndCutToTheirWidth) {
  tavu_testing::VirtualLoop loop;
  TRequestMan queue;
  std::vector<std::string> seen;
  FakeTr request(queue, 1, &seen);
  request.SetInputSize(12);
  request.WriteField(0, 1, "1");
  request.WriteField(1, 5, "12345678");
  request.WriteField(6, 4, "ab");
  // The record holds 12 bytes, so from offset 10 only two fit and "xyz" becomes "xy". Before that,
  // "12345678" was cut to its width of 5, and "ab" left two zero bytes of its 4.
  request.WriteField(10, 5, "xyz");  // cut at the record's end
  // The length is given explicitly because the text contains zero bytes and would otherwise end
  // after "ab".
  EXPECT_EQ(request.FInputData, std::string("112345ab\0\0xy", 12));
  EXPECT_EQ(request.FInputDataLen, 12);
}

TEST(KyoboFidQuery, KeyPartsKeepTheirPlaceAndAnEmptyValueRemovesOne) {
  tavu_testing::VirtualLoop loop;
  TRequestMan queue;
  TCustomFIDRequest request(&queue, "1000", "", nullptr);
  request.AddQueryPart("9030", "005930");
  request.AddQueryPart("9100", "J");
  // A repeated key replaces the value where it stands, so 9030 stays first and the list does not
  // grow.
  request.AddQueryPart("9030", "000660");
  ASSERT_EQ(request.FKeyPartList.size(), 2u);
  EXPECT_EQ(request.FKeyPartList[0].second, "000660");
  request.AddQueryPart("9100", "");
  EXPECT_EQ(request.FKeyPartList.size(), 1u);
}

}  // namespace
