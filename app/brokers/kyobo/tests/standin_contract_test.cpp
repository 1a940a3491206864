// What the stand-in control answers, read by the record layouts the requests use: the TRs of the
// account, the paged positions and orders, the quote and master queries, and orders with their
// replies and real-time notices.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/brokers/kyobo/real_data_man.h"
#include "app/brokers/kyobo/record_view.h"
#include "app/brokers/kyobo/request_custom.h"
#include "app/brokers/kyobo/tests/kyobo_sim_fixture.h"
#include "standins/universe/demo_universe.h"

namespace {

using kyobo_testing::KyoboCommAgentTest;
using OpenApi::Libs::Kyobo::Data::Common::TOrderTriggerType;
using OpenApi::Libs::Kyobo::RealData::Man::RealDataMan;
using OpenApi::Libs::Kyobo::Records::TRecordView;
using OpenApi::Libs::Kyobo::Request::RequestMan;
using OpenApi::Libs::Kyobo::Request::Custom::TCustomOrderRequest;
using OpenApi::Libs::Kyobo::Request::Custom::TCustomRequest;
using OpenApi::Libs::Kyobo::Request::Custom::TCustomTRRequest;
using OpenApi::Libs::Kyobo::Request::Custom::TFidRows;

// Copies of what one TR reply carried, so a test can still read them after the request has been
// handed over to the request manager.
struct TrAnswer {
  std::string data;
  std::string prevNext;
  std::string errorCode;
  std::string message;
};

// A TR with a given input record that keeps its reply.
class RawTr final : public TCustomTRRequest {
 public:
  // The input record is `size` bytes, and tests fill it with WriteField(offset, length, value). A
  // prevNext of 0 asks for the first page, 1 for the page after the key in the record. The reply
  // is written through `answer` while the loop runs, so the pointer must stay valid until then.
  RawTr(const std::string& trCode, size_t size, std::optional<TrAnswer>* answer, int prevNext = 0)
      : TCustomTRRequest(&RequestMan(), trCode, "1", "", nullptr), answer_(answer) {
    SetInputSize(size);
    FPrevNext = prevNext;
  }
  void ProcessResponse(int, const std::string&, const std::string& data, int dataLength,
                       const std::string& preNext, const std::string& errorCode,
                       const std::string& message, const std::string&) override {
    // The tests cut the data at fixed offsets, so the stated length has to agree with the bytes
    // handed over.
    EXPECT_EQ(static_cast<size_t>(dataLength), data.size());
    *answer_ = TrAnswer{data, preNext, errorCode, message};
  }

 private:
  std::optional<TrAnswer>* answer_;
};

// One reply to an order. StandInOrder appends these to a vector, so the tests can check the number
// of replies as well as their content.
struct OrderReply {
  std::string trCode;
  std::string data;
  std::string errorCode;
};

// An order of 005930 that keeps its reply; a price of 0 orders at the market.
class StandInOrder final : public TCustomOrderRequest {
 public:
  // Type 1 sells, 2 buys and 4 cancels. A type above 2 refers to order 10001, the number the first
  // order of a test gets, so such an order only makes sense after another one. The price also
  // picks the quote code: 71000 goes with "00", 0 with "03".
  StandInOrder(const std::string& token, int orderType, std::vector<OrderReply>* replies,
               int qty = 2, int price = 71000)
      : TCustomOrderRequest(&RequestMan(), "12345678901", token, "005930", orderType, 0,
                            price > 0 ? "00" : "03", 0, qty, price, orderType > 2 ? "10001" : "",
                            TOrderTriggerType::ottNone, false, "", 0, "", nullptr),
        replies_(replies) {}
  void ProcessResponse(int, const std::string& trCode, const std::string& data, int,
                       const std::string&, const std::string& errorCode, const std::string&,
                       const std::string&) override {
    replies_->push_back({trCode, data, errorCode});
  }

 private:
  std::vector<OrderReply>* replies_;
};

class KyoboStandIn : public KyoboCommAgentTest {
 protected:
  // The login comes first, then the control turns the account password into the token that the
  // account TRs and the orders carry in place of the clear text.
  void SetUp() override {
    LogIn();
    token_ = Agent().CommAgent()->Encrypt(1, "1234");
  }

  // Sends one TR and runs the loop until its reply is in. `answer` must be the same object the
  // request was built with. It is emptied first, so that a reply left from an earlier TR cannot
  // pass for the new one. With no reply the test is marked failed and an empty TrAnswer comes
  // back, which spares the caller from reading an empty optional.
  TrAnswer Send(std::unique_ptr<RawTr> request, std::optional<TrAnswer>& answer) {
    answer.reset();
    RequestMan().Add(std::move(request));
    loop_.RunPending();
    EXPECT_TRUE(answer);
    return answer.value_or(TrAnswer{});
  }

  static constexpr const char* kAccount = "12345678901";
  std::string token_;
};

TEST_F(KyoboStandIn, AccountSummaryAndProfitNeedTheEncryptedPassword) {
  std::optional<TrAnswer> answer;
  // 43 bytes are the 11 of the account number and the 32 of the token.
  auto summary = std::make_unique<RawTr>("SACA314Q1", 43, &answer);
  summary->WriteField(0, 11, kAccount);
  summary->WriteField(11, 32, token_);
  const TrAnswer reply = Send(std::move(summary), answer);
  // A fatal check, because the reads below use offsets that hold only for a record of this size.
  ASSERT_EQ(reply.data.size(), 880u);
  const TRecordView r(reply.data);
  EXPECT_EQ(r.Int(26, 18), 5000000);   // nxdy_dprv
  EXPECT_EQ(r.Int(124, 18), 4800000);  // n2dy_dprv
  EXPECT_EQ(r.Int(196, 18), 5100000);  // dprv
  EXPECT_EQ(r.Int(214, 18), 7200000);  // fngd_vltn_amt
  EXPECT_EQ(r.Int(394, 18), 4700000);  // wtmn_able_cash_amt
  EXPECT_EQ(r.Int(412, 18), 4900000);  // oder_able_cash_amt

  auto wrong = std::make_unique<RawTr>("SACA314Q1", 43, &answer);
  wrong->WriteField(0, 11, kAccount);
  wrong->WriteField(11, 32, "1234");  // the clear password is no token
  const TrAnswer refused = Send(std::move(wrong), answer);
  EXPECT_TRUE(refused.data.empty());
  EXPECT_FALSE(refused.errorCode.empty());

  // The account and the token fill bytes 0 to 42, two dates of 8 follow at 43 and 51, and a
  // one-byte choice stands at 59. The remaining 22 of the 82 bytes are not written.
  auto profit = std::make_unique<RawTr>("SACZ118Q1", 82, &answer);
  profit->WriteField(0, 11, kAccount);
  profit->WriteField(11, 32, token_);
  profit->WriteField(43, 8, "20261201");
  profit->WriteField(51, 8, "20261216");
  profit->WriteField(59, 1, "1");
  const TrAnswer profits = Send(std::move(profit), answer);
  // The last field read below starts at 158 and is 5 wide, so it ends exactly at byte 163.
  ASSERT_EQ(profits.data.size(), 163u);
  const TRecordView p(profits.data);
  EXPECT_DOUBLE_EQ(p.Real(18, 18), 1500000);
  EXPECT_DOUBLE_EQ(p.Real(72, 18), 120000);
  EXPECT_DOUBLE_EQ(p.Real(126, 14), 7.87);
  EXPECT_EQ(p.Int(158, 5), 3);
}

TEST_F(KyoboStandIn, PositionsComeInPagesWithANextKey) {
  // With a page size of 1 the two positions must arrive on two pages. The second has its own
  // credit code and buying date, which makes it recognisable in the key that the first page
  // returns.
  sim_.module->Bind<int32_t(const char*)>("KYSIM_LoadScenario")(R"({
    "user": {"id": "kyobouser", "name": "김교보"}, "pageSize": 1,
    "accounts": [{"no": "12345678901", "password": "1234"}],
    "positions": [
      {"acno": "12345678901", "itms_code": "A005930", "itms_name": "삼성전자",
       "cncd_base_crbl_qnty": 3, "vltn_amt": 10, "crdt_dtcd": "00", "slng_able_qnty": 3},
      {"acno": "12345678901", "itms_code": "A000660", "itms_name": "SK하이닉스",
       "cncd_base_crbl_qnty": 1, "crdt_dtcd": "03", "byng_date": "20261201"}]})");
  std::optional<TrAnswer> answer;
  auto first = std::make_unique<RawTr>("SACA609Q1", 44, &answer);
  first->WriteField(0, 11, kAccount);
  const TrAnswer page1 = Send(std::move(first), answer);
  // A head of 53 bytes, one position record of 618 and a next key of 33.
  ASSERT_EQ(page1.data.size(), 53u + 618u + 33u);
  const TRecordView head(page1.data);
  EXPECT_EQ(head.Text(0, 11), kAccount);
  EXPECT_EQ(head.Int(48, 5), 1);
  const TRecordView rec(std::string_view(page1.data).substr(53, 618));
  EXPECT_EQ(rec.Text(32, 12), "A005930");
  EXPECT_EQ(rec.Text(44, 100), "삼성전자");
  EXPECT_EQ(rec.Int(181, 18), 3);
  EXPECT_EQ(rec.Int(451, 18), 10);
  EXPECT_EQ(rec.Int(585, 15), 3);
  // The next key has five fields of 1, 12, 2, 8 and 10 bytes, together 33. It already describes
  // the position that opens the next page, here the one with code 03 bought on 20261201.
  const TRecordView next(std::string_view(page1.data).substr(53 + 618));
  EXPECT_EQ(next.Text(13, 2), "03");
  EXPECT_EQ(next.Text(15, 8), "20261201");

  // To go on, the key is copied field by field into the input behind the account number, so each
  // offset moves by 11: 0 to 11, 1 to 12, 13 to 24, 15 to 26 and 23 to 34. That fills the 44
  // bytes. The last argument marks the request as a continuation.
  auto second = std::make_unique<RawTr>("SACA609Q1", 44, &answer, 1);
  second->WriteField(0, 11, kAccount);
  second->WriteField(11, 1, next.Text(0, 1));
  second->WriteField(12, 12, next.Text(1, 12));
  second->WriteField(24, 2, next.Text(13, 2));
  second->WriteField(26, 8, next.Text(15, 8));
  second->WriteField(34, 10, next.Text(23, 10));
  const TrAnswer page2 = Send(std::move(second), answer);
  const TRecordView rec2(std::string_view(page2.data).substr(53, 618));
  EXPECT_EQ(rec2.Text(32, 12), "A000660");
  const TRecordView last(std::string_view(page2.data).substr(53 + 618));
  EXPECT_EQ(last.Text(13, 2), "");  // the last page
  EXPECT_EQ(last.Text(15, 8), "");
}

TEST_F(KyoboStandIn, OpenOrdersAndTheQuoteQuery) {
  std::optional<TrAnswer> answer;
  auto orders = std::make_unique<RawTr>("SACA073Q2", 80, &answer);
  orders->WriteField(0, 11, kAccount);
  orders->WriteField(11, 1, "%");
  orders->WriteField(12, 1, "2");
  orders->WriteField(23, 1, "0");
  orders->WriteField(36, 1, "1");
  orders->WriteField(37, 1, "2");
  const TrAnswer reply = Send(std::move(orders), answer);
  // A record count of 5 digits, one order record of 544 bytes and a next key of 42.
  ASSERT_EQ(reply.data.size(), 5u + 544u + 42u);
  EXPECT_EQ(reply.data.substr(0, 5), "00001");
  const TRecordView order(std::string_view(reply.data).substr(5, 544));
  EXPECT_EQ(order.Int(9, 10), 901);
  EXPECT_EQ(order.Text(29, 12), "A035720");
  EXPECT_EQ(order.Text(41, 100), "카카오");
  EXPECT_EQ(order.Text(141, 1), "2");
  EXPECT_EQ(order.Int(233, 18), 5);
  EXPECT_EQ(order.Text(294, 9), "093015");
  EXPECT_EQ(order.Text(304, 40), "접수");
  EXPECT_EQ(order.Text(519, 11), kAccount);
  // The key starts at 5 + 544 = 549, and a blank one means that no page follows.
  EXPECT_EQ(TRecordView(std::string_view(reply.data).substr(549)).Text(0, 10), "");

  TFidRows rows;
  // The pairs are the query's input fields and the list names the output fields. Each row then
  // holds its values in the order of that list.
  RequestMan().Add(std::make_unique<kyobo_testing::RowsQuery>(
      "1012", "1234", std::vector<std::pair<std::string, std::string>>{{"9100", "J"}, {"9101", "10121"}},
      std::vector<std::string>{"1", "2", "4"}, &rows));
  loop_.RunPending();
  // The scenario's three stocks, then the rest of the demo universe.
  ASSERT_EQ(rows.size(), demo_universe::Stocks().size());
  EXPECT_EQ(rows[1], (std::vector<std::string>{"000660", "SK하이닉스", "120000"}));
  // The recorded call shows how the query is put together: every input as id=value with a
  // semicolon, the GID after them, then the output ids joined by commas.
  EXPECT_EQ(sim_.CallsNamed("CommFidData").back()["query"],
            "A|9100=J;9101=10121;GID=1012;|1,2,4||0|3000");
}

TEST_F(KyoboStandIn, AnOrderIsAnsweredAndNoticed) {
  std::vector<int> events;
  std::vector<std::string> accepted;
  // Both handlers are set before the order goes out, since the notices arrive in the same run of
  // the loop as the reply.
  RealDataMan().SetOnRealDataEvent([&](int id, const nlohmann::ordered_json&) {
    events.push_back(id);
  });
  RealDataMan().SetOnRealDataOrderRequest(
      [&](const std::string& acctNo, const std::string& code, const nlohmann::ordered_json& jo) {
        accepted.push_back(acctNo + "|" + code + "|" + jo["ot"].get<std::string>());
      });
  std::vector<OrderReply> replies;
  RequestMan().Add(std::make_unique<StandInOrder>(token_, 2, &replies));
  loop_.RunPending();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].trCode, "SACA001U1");
  ASSERT_EQ(replies[0].data.size(), 146u);
  // The first order number, which StandInOrder names as the original order when it cancels.
  EXPECT_EQ(TRecordView(replies[0].data).Int(0, 20), 10001);
  // Accepted (160) and, for a stock the scenario fills, filled (162).
  EXPECT_EQ(events, (std::vector<int>{10, 14}));
  // Account, stock code without the leading A, and "b" for a buy.
  EXPECT_EQ(accepted, std::vector<std::string>{"12345678901|005930|b"});

  // Only the events are cleared, so the cancel's notices are checked alone while the replies keep
  // adding up and the cancel's reply is at index 1.
  events.clear();
  RequestMan().Add(std::make_unique<StandInOrder>(token_, 4, &replies));
  loop_.RunPending();
  ASSERT_EQ(replies.size(), 2u);
  // A cancel goes out under another TR code than a new order, and its order number is read from a
  // field of 10 bytes instead of 20.
  EXPECT_EQ(replies[1].trCode, "SACA002U1");
  EXPECT_EQ(TRecordView(replies[1].data).Int(0, 10), 10002);
  EXPECT_EQ(events, (std::vector<int>{10, 18}));  // accepted, then the cancel confirmed

  // The clear password in place of the token: the order gets a reply, but one with an error code
  // and no data.
  RequestMan().Add(std::make_unique<StandInOrder>("1234", 1, &replies));
  loop_.RunPending();
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_TRUE(replies[2].data.empty());
  EXPECT_EQ(replies[2].errorCode, "9002");
  // The refused order counts too, so the refusal comes from the control's side and not from a
  // check before the call.
  const auto orders = sim_.CallsNamed("SendOrder");
  ASSERT_EQ(orders.size(), 3u);
  EXPECT_FALSE(orders[0].contains("accPwd"));
}

TEST_F(KyoboStandIn, AFillMovesThePositionAndPaysFromTheCash) {
  // The scenario holds 10 of 005930 bought at 70,000, quoted at 70,000, with 4,900,000 orderable.
  struct Step {
    int orderType;  // 2 buys, 1 sells
    int qty;
    int price;  // 0: at the market
    long long heldQty;  // 0: no position any more
    long long boughtAmt;
    long long orderableCash;
  };
  // The steps build on each other. Buying 2 at 71,000 costs 142,000: cash 4,900,000 to 4,758,000,
  // cost 700,000 to 842,000. Selling 4 at the market brings 4 x 70,000 = 280,000 and leaves 8/12
  // of the cost, 561,333 without the fraction. The last step sells 8 at 72,000 and brings 576,000,
  // so the cash ends at 5,614,000.
  const Step kSteps[] = {{2, 2, 71000, 12, 842000, 4758000},
                         {1, 4, 0, 8, 561333, 5038000},
                         {1, 9, 72000, 0, 0, 5614000}};  // only the 8 held are sold
  std::vector<OrderReply> replies;
  std::optional<TrAnswer> answer;
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.qty);
    RequestMan().Add(std::make_unique<StandInOrder>(token_, step.orderType, &replies, step.qty,
                                             step.price));
    loop_.RunPending();

    auto positions = std::make_unique<RawTr>("SACA609Q1", 44, &answer);
    positions->WriteField(0, 11, kAccount);
    const TrAnswer list = Send(std::move(positions), answer);
    std::optional<TRecordView> held;
    // Walks the 618-byte records behind the 53-byte head. The 33-byte next key at the end is
    // shorter than a record, so the bound stops before it.
    for (size_t at = 53; at + 618 <= list.data.size(); at += 618) {
      const TRecordView rec(std::string_view(list.data).substr(at, 618));
      if (rec.Text(32, 12) == "A005930") held = rec;
    }
    if (step.heldQty == 0) {
      EXPECT_FALSE(held);
    } else {
      ASSERT_TRUE(held);
      EXPECT_EQ(held->Int(181, 18), step.heldQty);
      EXPECT_EQ(held->Int(585, 15), step.heldQty);  // all of it may be sold
      EXPECT_EQ(held->Int(199, 18), step.boughtAmt);
      // The value follows the quote of 70,000 and not the price of the order: 12 held give 840,000
      // although the last 2 cost 71,000 each.
      EXPECT_EQ(held->Int(451, 18), step.heldQty * 70000);
    }

    auto summary = std::make_unique<RawTr>("SACA314Q1", 43, &answer);
    summary->WriteField(0, 11, kAccount);
    summary->WriteField(11, 32, token_);
    const TrAnswer account = Send(std::move(summary), answer);
    const TRecordView cash(account.data);
    EXPECT_EQ(cash.Int(412, 18), step.orderableCash);  // oder_able_cash_amt
    // The scenario starts with 5,100,000 against 4,900,000 orderable, and this gap of 200,000 has
    // to stay the same through every fill.
    EXPECT_EQ(cash.Int(196, 18), step.orderableCash + 200000);  // dprv moves as much
  }
}

}  // namespace
