// The TR requests and FID queries: their input records and queries as the stand-in control
// receives them, and their reply handling over byte fixtures (pages, last pages, empty replies,
// order replies) and FID rows.

#include "app/brokers/kyobo/requests.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/brokers/kyobo/data_lists.h"
#include "app/brokers/kyobo/tests/kyobo_sim_fixture.h"
#include "platform/date_time.h"
#include "platform/text.h"

namespace {

namespace Rq = OpenApi::Libs::Kyobo::Request;
using kyobo_testing::KyoboCommAgentTest;
using kyobo_testing::RecordBuilder;
using OpenApi::Libs::Kyobo::Data::Jango::MasterJangos;
using OpenApi::Libs::Kyobo::Data::Jango::WorkingJangos;
using OpenApi::Libs::Kyobo::Data::Miche::MasterMiches;
using Rq::RequestMan;
using Rq::Custom::TCustomRequest;
using Rq::Custom::TCustomTRRequest;

using kyobo_testing::kAccount;
// The plain password. Tests compare records with its encrypted form and check that this text
// itself does not appear in them.
constexpr const char* kSecret = "s3cret!pw";

// A zero-filled record of `size` bytes with the given texts at their offsets.
std::string Zeroed(size_t size, const std::vector<std::pair<size_t, std::string>>& fields) {
  RecordBuilder record(size, '\0');
  for (const auto& [offset, text] : fields) record.Put(offset, text);
  return record.Bytes();
}

// Pads with zeros on the left: 3 at width 5 gives "00003". A value wider than the field is
// returned whole, not cut, so the caller must choose a width that fits.
std::string Padded(long long value, size_t width) {
  std::string text = std::to_string(value);
  return std::string(width > text.size() ? width - text.size() : 0, '0') + text;
}

// The head of a positions page: the account first, and the number of records in the last five of
// its 53 bytes.
std::string PositionsHead(int count) {
  return RecordBuilder(53).Put(0, kAccount).Put(48, Padded(count, 5)).Bytes();
}

// One position record of 618 bytes. Quantity and evaluation are 18-digit fields. A page is built
// by joining the head, these records and the trailer without separators, so each part must keep
// its exact size.
std::string Position(const std::string& code, long long qty, long long eval) {
  return RecordBuilder(618)
      .Put(32, code)
      .Put(181, Padded(qty, 18))
      .Put(451, Padded(eval, 18))
      .Put(556, "00")
      .Bytes();
}

// The trailer with the key of the next page: a flag byte, then code (12 bytes), credit (2), date
// (8) and serial (10), which makes 33. The defaults leave the key blank, which marks the last
// page.
std::string PositionsNext(const std::string& code = "", const std::string& credit = "",
                          const std::string& date = "", const std::string& serial = "") {
  return RecordBuilder(33).Put(0, "1").Put(1, code).Put(13, credit).Put(15, date).Put(23, serial)
      .Bytes();
}

// One order record of 544 bytes with a quantity of 5 in two places. The time is written "93015",
// without a leading zero, so that the reading side has to restore it.
std::string Order(long long orderNo, const std::string& code) {
  return RecordBuilder(544)
      .Put(9, Padded(orderNo, 10))
      .Put(29, code)
      .Put(141, "2")
      .Put(143, Padded(5, 18))
      .Put(233, Padded(5, 18))
      .Put(294, "93015")
      .Bytes();
}

// A page of orders: a five-digit count, the records, then a 42-byte trailer that starts with the
// next order number. Two records make 5 + 1088 + 42 = 1135 bytes.
std::string Orders(const std::vector<std::string>& records, const std::string& nextOrderNo) {
  std::string data = Padded(static_cast<long long>(records.size()), 5);
  for (const auto& record : records) data += record;
  return data + RecordBuilder(42).Put(0, nextOrderNo).Bytes();
}

class KyoboRequests : public KyoboCommAgentTest {
 protected:
  void SetUp() override {
    LogIn();
    // Encrypted after the login, through the same agent the requests use. The expected records
    // below contain this token, so encrypting the same text again has to give the same result.
    token_ = Agent().CommAgent()->Encrypt(1, kSecret);
    // The records leave exactly 32 bytes for it: it starts at offset 11 and the next field at 43.
    ASSERT_EQ(token_.size(), 32u);
  }

  // Calls the request directly and not through the queue, so a request can be a local variable
  // that the queue does not own. Follow-up pages still land in RequestMan().
  template <class T>
  void Reply(T& request, const std::string& trCode, const std::string& data) {
    request.ProcessResponse(1, trCode, data, static_cast<int>(data.size()), "0", "", "", "");
  }

  // A handler that only counts. A request that goes on to a further page leaves the count
  // unchanged, so it shows whether the answer was given.
  Rq::Custom::TCustomRequestResponseEvent Count() {
    return [this](TCustomRequest&) { ++answers_; };
  }

  std::string token_;
  int answers_ = 0;
};

TEST_F(KyoboRequests, InputRecordsAreZeroFilledFieldsAtTheirOffsets) {
  const platform::TDateTime start = platform::EncodeDate(2026, 12, 1);
  const platform::TDateTime end = platform::EncodeDate(2026, 12, 16);
  struct Case {
    const char* what;
    // A factory and not a finished request, so each one is built inside the loop under its own
    // trace. The lambdas capture the key and the dates by reference, so those must live as long as
    // the table.
    std::function<std::unique_ptr<TCustomTRRequest>()> make;
    std::string expected;
    int prevNext;
  };
  // The same key goes to the first-page and the next-page case. With "0" it is ignored and its
  // fields stay zero; with "1" it fills the bytes from offset 12.
  Rq::TJangoNextKey key{"1", "A005930", "00", "20261201", "0000000002"};
  const Case kCases[] = {
      {"password check", [&] { return std::make_unique<Rq::TRequestTRSAAA000Q7>(
                                   &RequestMan(), kAccount, kSecret, true, false, nullptr); },
       Zeroed(52, {{0, "1"}, {1, kAccount}, {12, token_}}), 0},
      {"account summary", [&] { return std::make_unique<Rq::TRequesTRSACA314Q1AccInfo>(
                                    &RequestMan(), kAccount, kSecret, nullptr); },
       Zeroed(43, {{0, kAccount}, {11, token_}}), 0},
      {"positions, first page", [&] { return std::make_unique<Rq::TRequestTRSACA609Q1>(
                                          &RequestMan(), kAccount, kSecret, "0", key, nullptr); },
       Zeroed(44, {{0, kAccount}}), 0},
      {"positions, next page", [&] { return std::make_unique<Rq::TRequestTRSACA609Q1>(
                                         &RequestMan(), kAccount, kSecret, "1", key, nullptr); },
       Zeroed(44, {{0, kAccount}, {11, "1"}, {12, "A005930"}, {24, "00"}, {26, "20261201"},
                   {34, "0000000002"}}),
       1},
      {"open orders, first page", [&] { return std::make_unique<Rq::TRequestTRSACA073Q2Miche>(
                                            &RequestMan(), kAccount, kSecret, "0", "", nullptr); },
       Zeroed(80, {{0, kAccount}, {11, "%"}, {12, "2"}, {23, "0"}, {36, "1"}, {37, "2"}}), 0},
      {"open orders, from an order number",
       [&] { return std::make_unique<Rq::TRequestTRSACA073Q2Miche>(&RequestMan(), kAccount,
                                                                   kSecret, "1", "901", nullptr); },
       Zeroed(80, {{0, kAccount}, {11, "7"}, {12, "2"}, {23, "0"}, {36, "1"}, {37, "2"},
                   {38, "901"}}),
       1},
      {"today's orders", [&] { return std::make_unique<Rq::TRequestTRSACA073Q2TodayTrade>(
                                   &RequestMan(), kAccount, kSecret, "", "", nullptr); },
       Zeroed(80, {{0, kAccount}, {11, "%"}, {12, "0"}, {23, "0"}, {36, "1"}, {37, "2"}}), 0},
      {"profit summary", [&] { return std::make_unique<Rq::TRequestTRSACZ118Q1>(
                                   &RequestMan(), kAccount, kSecret, start, end, nullptr); },
       Zeroed(82, {{0, kAccount}, {11, token_}, {43, "20261201"}, {51, "20261216"}, {59, "1"}}),
       0},
      {"profit summary of one stock",
       [&] { return std::make_unique<Rq::TRequestTRSACZ118Q1>(&RequestMan(), kAccount, kSecret,
                                                              start, end, nullptr, "005930"); },
       Zeroed(82, {{0, kAccount}, {11, token_}, {43, "20261201"}, {51, "20261216"}, {59, "1"},
                   {60, "005930"}, {72, "1"}}),
       0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto request = c.make();
    // The whole record is compared, zero bytes included, so a stray byte in an unused field or a
    // shifted offset fails as well.
    EXPECT_EQ(request->FInputData, c.expected);
    EXPECT_EQ(request->FInputDataLen, static_cast<int>(c.expected.size()));
    EXPECT_EQ(request->FPrevNext, c.prevNext);
    EXPECT_EQ(request->FDestination, "1");
    EXPECT_EQ(request->FScreenNo, "");
    // This holds for every case, also for the requests that take the password but have no token in
    // their record.
    EXPECT_EQ(request->FInputData.find(kSecret), std::string::npos);
  }
}

TEST_F(KyoboRequests, PositionsSkipEmptyOnesAndTakeThePriceFromTheEvaluation) {
  Rq::TRequestTRSACA609Q1 request(&RequestMan(), kAccount, kSecret, "0", {}, Count());
  // Of three records one survives: A000660 has quantity 0, and the third has no code. The price of
  // the first is its evaluation divided by its quantity in whole numbers, 10 / 3 = 3.
  Reply(request, "SACA609Q1",
        PositionsHead(3) + Position("A005930", 3, 10) + Position("A000660", 0, 0) +
            Position("", 5, 500) + PositionsNext());
  EXPECT_EQ(answers_, 1);
  ASSERT_EQ(MasterJangos().Count(), 1);
  // The leading "A" of the broker's code is removed before it is stored.
  EXPECT_EQ(MasterJangos().Items(0)->FStockCode, "005930");
  EXPECT_EQ(MasterJangos().Items(0)->FCurrPrice, 3);
  // The reply fills the master list only, and the working list stays as it was.
  EXPECT_EQ(WorkingJangos().Count(), 0);

  // A page without positions and without a next key empties the master.
  Rq::TRequestTRSACA609Q1 empty(&RequestMan(), kAccount, kSecret, "0", {}, Count());
  // A page that says it has zero records is a valid answer and replaces the list. A reply with no
  // bytes at all is different and leaves the list alone.
  Reply(empty, "SACA609Q1", PositionsHead(0) + PositionsNext());
  EXPECT_EQ(answers_, 2);
  EXPECT_EQ(MasterJangos().Count(), 0);
}

TEST_F(KyoboRequests, PositionPagesFollowTheNextKeyUntilItRepeats) {
  Rq::TRequestTRSACA609Q1 first(&RequestMan(), kAccount, kSecret, "0", {}, Count());
  Reply(first, "SACA609Q1",
        PositionsHead(1) + Position("A005930", 10, 710000) +
            PositionsNext("A000660", "00", "20261202", "0000000001"));
  // A page that names a next key does not answer yet, since the caller should be called once,
  // after the last page.
  EXPECT_EQ(answers_, 0);
  EXPECT_EQ(MasterJangos().Count(), 0);  // only after the last page
  // The follow-up request is queued but not sent, because the loop has not run, so its input can
  // be inspected here.
  ASSERT_EQ(RequestMan().Count(), 1);
  auto* next = dynamic_cast<TCustomTRRequest*>(RequestMan().GetItems(0));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->FPrevNext, 1);
  // Offset 12 is the code field of the next key, and the code keeps its "A" when it goes back to
  // the broker.
  EXPECT_EQ(next->FInputData.substr(12, 7), "A000660");

  // The broker answers with the key it was asked with: that page is the last.
  Rq::TRequestTRSACA609Q1 second(&RequestMan(), kAccount, kSecret, "1",
                                 {"1", "A000660", "00", "20261202", "0000000001"}, Count());
  Reply(second, "SACA609Q1",
        PositionsHead(1) + Position("A000660", 3, 546000) +
            PositionsNext("A000660", "00", "20261202", "0000000001"));
  EXPECT_EQ(answers_, 1);
  // The rows of the repeated page still count. The first page's row came from another request
  // object, so rows collected so far are held outside the single request.
  EXPECT_EQ(MasterJangos().Count(), 2);
  EXPECT_EQ(RequestMan().Count(), 1);  // nothing more was queued
  // Stopping at a repeated key prevents an endless chain of the same page, and the log says why it
  // stopped.
  EXPECT_TRUE(Logged("같은 다음키"));
}

TEST_F(KyoboRequests, AnEmptyReplyStillAnswersAndChangesNoList) {
  Rq::TRequestTRSACA609Q1 filled(&RequestMan(), kAccount, kSecret, "0", {}, Count());
  Reply(filled, "SACA609Q1", PositionsHead(1) + Position("A005930", 3, 10) + PositionsNext());
  // The list is filled first, so that an unwanted clearing by the empty replies would show.
  ASSERT_EQ(MasterJangos().Count(), 1);

  Rq::TRequestTRSACA609Q1 positions(&RequestMan(), kAccount, kSecret, "0", {}, Count());
  Rq::TRequestTRSACA073Q2Miche miches(&RequestMan(), kAccount, kSecret, "0", "", Count());
  Rq::TRequesTRSACA314Q1AccInfo summary(&RequestMan(), kAccount, kSecret, Count());
  Rq::TRequestTRSACZ118Q1 profit(&RequestMan(), kAccount, kSecret, 0, 0, Count());
  Rq::TRequestTRSAAA000Q7 check(&RequestMan(), kAccount, kSecret, true, true, Count());
  Reply(positions, "SACA609Q1", "");
  Reply(miches, "SACA073Q2", "");
  Reply(summary, "SACA314Q1", "");
  Reply(profit, "SACZ118Q1", "");
  Reply(check, "SAAA000Q7", "");
  // One answer from the filled request and one from each of the five empty ones.
  EXPECT_EQ(answers_, 6);
  EXPECT_EQ(MasterJangos().Count(), 1);
  for (const TCustomTRRequest* request :
       std::vector<const TCustomTRRequest*>{&positions, &miches, &summary, &profit, &check}) {
    // FHasData is how a handler can tell an answer without data from one with an empty result.
    EXPECT_FALSE(request->FHasData);
  }
  EXPECT_TRUE(summary.RespJO().empty());
  // Without data the password must not count as verified, although the handler is still called.
  EXPECT_FALSE(check.FIsAcctPwdVerified);
}

TEST_F(KyoboRequests, OpenOrderPagesEndAtABlankZeroOrRepeatedOrderNumber) {
  struct Case {
    const char* what;
    std::string sentOrderNo;
    std::string nextOrderNo;
    bool continues;
  };
  const Case kCases[] = {
      {"blank", "", "", false},
      {"all zeros", "", "0000000000", false},
      {"a further order", "", "0000000902", true},
      {"the order just sent", "902", "0000000902", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The cases share the queue, the master list and the counter. Without this reset the follow-up
    // page queued by the third case would be counted in the fourth.
    RequestMan().Clear();
    MasterMiches().Clear();
    answers_ = 0;
    // A first page is asked with "0" and no order number, a further one with "1" and the number to
    // go on from.
    Rq::TRequestTRSACA073Q2Miche request(&RequestMan(), kAccount, kSecret,
                                         c.sentOrderNo.empty() ? "0" : "1", c.sentOrderNo,
                                         Count());
    Reply(request, "SACA073Q2", Orders({Order(901, "A035720"), Order(902, "A005930")},
                                       c.nextOrderNo));
    EXPECT_EQ(RequestMan().Count(), c.continues ? 1 : 0);
    EXPECT_EQ(answers_, c.continues ? 0 : 1);
    // The master is filled only when the last page is in. The fourth case still gives 2, although
    // the third left its page unfinished, as both carry the same two order numbers.
    EXPECT_EQ(MasterMiches().Count(), c.continues ? 0 : 2);
  }
  ASSERT_EQ(MasterMiches().Count(), 2);
  // The record holds "0000000901", but the list is searched by the number without its leading
  // zeros.
  const auto miche = MasterMiches().Find("901");
  ASSERT_NE(miche, nullptr);
  EXPECT_EQ(miche->FStockCode, "035720");
  EXPECT_EQ(miche->FMicheQty, 5);
  // The five digits "93015" are read as 09:30:15.
  EXPECT_EQ(miche->FOrdTimeTextDisp, "09:30:15");
}

TEST_F(KyoboRequests, OrderRepliesCarryTheNumberOrAreLoggedAbnormal) {
  struct Case {
    const char* trCode;
    std::string data;
    int orderType;
    const char* log;  // part of the order log line
    long long orderNo;  // -1: no "on"
  };
  // The order number is written with twenty digits for SACA001U1 and ten for SACA002U1, and both
  // are read from the start of the record. Text that is no number logs as abnormal with -1, while
  // an empty reply logs the message in place of the number.
  const Case kCases[] = {
      {"SACA001U1", RecordBuilder(146).Put(0, "00000000000000010001").Bytes(), 2,
       "|정상|구분:매수|주문번호:10001|", 10001},
      {"SACA002U1", RecordBuilder(136).Put(0, "0000010002").Bytes(), 4,
       "|정상|구분:취소|주문번호:10002|", 10002},
      {"SACA001U1", RecordBuilder(146).Put(0, "no digits").Bytes(), 1,
       "|비정상|구분:매도|주문번호:-1|", -1},
      {"SACA001U1", "", 3, "|비정상|구분:정정|메시지:", -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.log);
    // Cleared for each case, so that a line from an earlier order cannot satisfy the check.
    log_.clear();
    nlohmann::ordered_json answer;
    Rq::TRequestOrder order(&RequestMan(), kAccount, token_, "005930", c.orderType, 1, "2", 0, 1,
                            71000, "0", Rq::Custom::TOrderTriggerType::ottNone, false, "", 0, "",
                            [&answer](TCustomRequest& request) { answer = request.RespJO(); });
    order.ProcessResponse(7, c.trCode, c.data, static_cast<int>(c.data.size()), "0", "",
                          "주문이 접수되었습니다.", "");
    EXPECT_TRUE(Logged(c.log));
    // The broker's message reaches the caller in the abnormal cases too. What tells them apart in
    // the answer is the missing "on".
    EXPECT_EQ(answer["Msg"], "주문이 접수되었습니다.");
    EXPECT_EQ(answer["ErrorCode"], "");
    if (c.orderNo < 0) {
      EXPECT_FALSE(answer.contains("on"));
    } else {
      EXPECT_EQ(answer["on"], c.orderNo);
    }
  }
  // Another TR code only answers.
  nlohmann::ordered_json answer = nlohmann::ordered_json::object();
  Rq::TRequestOrder other(&RequestMan(), kAccount, token_, "005930", 2, 1, "2", 0, 1, 71000, "0",
                          Rq::Custom::TOrderTriggerType::ottNone, false, "", 0, "",
                          [&answer](TCustomRequest& request) { answer = request.RespJO(); });
  other.ProcessResponse(8, "OTHER", "x", 1, "0", "", "", "");
  EXPECT_TRUE(answer.empty());
  // Covers the lines written since the last clear, by the final case of the loop and this request:
  // the encrypted password must not be logged either.
  EXPECT_TRUE(LogLines(token_).empty());
}

TEST_F(KyoboRequests, QuoteQueriesAskByCodeAndMarketKind) {
  struct Case {
    const char* code;
    const char* query;
  };
  const Case kCases[] = {
      {"005930", "S|9030=005930;9100=J;GID=1000;|"},
      {"999999", "S|9030=999999;GID=1000;|"},  // no market kind: 9030 alone
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    // No handler is needed, since only the query that reaches the control is checked. It is sent
    // when the loop runs, and the latest call is then the last in the list.
    RequestMan().AddFID1000(c.code, nullptr);
    loop_.RunPending();
    const std::string query = sim_.CallsNamed("CommFidData").back()["query"];
    // Only the beginning is compared: the key parts in the order they were added, with the GID
    // last. The list of requested fields follows it and is not checked here.
    EXPECT_EQ(query.substr(0, std::string(c.query).size()), c.query);
  }
  // The number of calls is taken before, as looking at the latest call would only find the query
  // of the previous request.
  const size_t calls = sim_.CallsNamed("CommFidData").size();
  RequestMan().AddFID1000("", nullptr);  // nothing is queued for an empty code
  loop_.RunPending();
  EXPECT_EQ(sim_.CallsNamed("CommFidData").size(), calls);

  RequestMan().AddFID1012(nullptr);
  loop_.RunPending();
  const std::string master = sim_.CallsNamed("CommFidData").back()["query"];
  // The 31 characters are the whole key part plus the first requested FID, 1.
  EXPECT_EQ(master.substr(0, 31), "A|9100=J;9101=10121;GID=1012;|1");
  EXPECT_EQ(master.substr(master.size() - 8), "||0|3000");
}

TEST_F(KyoboRequests, FidRowsBecomeObjectsKeyedByFidNumber) {
  const auto& quote = Rq::FID1000List();
  ASSERT_EQ(quote.size(), 88u);
  std::vector<std::string> row;
  // Each value names its own column, so an object entry shows which column it was read from.
  for (size_t i = 0; i < quote.size(); ++i) row.push_back("v" + std::to_string(i));
  nlohmann::ordered_json jo;
  Rq::FidRowToObject(quote, row, jo);
  // 88 columns give 87 keys, because a key written twice is overwritten and not added.
  EXPECT_EQ(jo.size(), 87u);
  EXPECT_EQ(jo["266"], "v81");  // FID 266 stands twice: its later place
  // The object is started afresh on each call: none of the 87 keys of the previous row remain, and
  // columns missing from the row get no entry.
  Rq::FidRowToObject(quote, {"005930", "삼성전자"}, jo);  // a short row fills what it has
  EXPECT_EQ(jo.dump(), R"({"1":"005930","2":"삼성전자"})");

  // Master rows: one object per code, later rows of a code winning; rows without a code skipped.
  const auto& fids = Rq::FID1012MasterList();
  ASSERT_EQ(fids.size(), 43u);
  // Builds a row of full width with only three texts set, so that their positions match those in
  // the FID list.
  auto rowOf = [&fids](const std::string& code, const std::string& name, const std::string& price) {
    std::vector<std::string> texts(fids.size());
    texts[0] = code;
    texts[1] = name;
    texts[4] = price;  // FID 4
    return texts;
  };
  nlohmann::ordered_json answer;
  Rq::TRequestFID1012Master master(&RequestMan(),
                                   [&answer](TCustomRequest& r) { answer = r.RespJO(); });
  // Three rows give one object: the second has no code, and the third has the code of the first,
  // so its price 71000 replaces 70000.
  master.ProcessResponse("1012", {rowOf("005930", "삼성전자", "70000"), rowOf("", "없음", "1"),
                                  rowOf("005930", "삼성전자", "71000")},
                         "0", "", "", "");
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer["005930"]["4"], "71000");
  EXPECT_EQ(answer["005930"]["2"], "삼성전자");
}

TEST_F(KyoboRequests, AFidReplyWithoutRowsStillAnswers) {
  // Makes the control answer the next request without rows. The reply then takes the whole way
  // through queue and loop, unlike the tests that call ProcessResponse directly.
  sim_.ScriptRequest(R"({"result": "empty"})");
  int answered = 0;
  // Starts with an entry in it, so that finding it empty afterwards proves the handler has
  // replaced it.
  nlohmann::ordered_json answer = {{"x", 1}};
  RequestMan().AddFID1000("005930", [&](TCustomRequest& request) {
    ++answered;
    answer = request.RespJO();
  });
  loop_.RunPending();
  // The handler must run exactly once, so that a caller waiting for the quote is released even
  // when there is none.
  EXPECT_EQ(answered, 1);
  EXPECT_TRUE(answer.empty());
}

}  // namespace
