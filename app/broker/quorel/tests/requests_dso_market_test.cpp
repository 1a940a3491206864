/*
 * Runs the market-data queries of the Quorel broker against the scripted simulator `sim_` and
 * checks both directions of the exchange. A test sets its canned replies, creates requests through
 * `Requests()`, reads the JSON input that was sent with `In()`, and then calls `Run()` so that the
 * replies are delivered. Results come back by three routes: the callback made by `Capture()`, the
 * order book held by `HogaMan()`, and the execution events on the event bus. The order-book query
 * uses the last two, so the fixture records them for the tests to inspect.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "app/broker/che_items.h"
#include "app/broker/open_api_core_factory.h"
#include "app/broker/open_api_events.h"
#include "app/broker/open_api_libs_types.h"
#include "app/broker/trade_items.h"
#include "app/broker/quorel/tests/requests_dso_test_support.h"
#include "platform/date_time.h"
#include "platform/format.h"

namespace {

using namespace dso_test;
using OpenApi::Data::CheItems::TCheItemsData;
using OpenApi::Events::OpenApiEvents;
using OpenApi::Events::TOpenApiEvent;
using OpenApi::Libs::Quorel::Lib::Types::TStockMarketType;
using OpenApi::Libs::Types::HogaMan;
using OpenApi::Libs::Types::THogaLinesPtr;

// Formats the platform date on each call instead of keeping a value, so the result follows the
// test clock when a test moves it to another day.
std::string Today() { return platform::FormatDateTime("yyyymmdd", platform::Date()); }

// Adds recorders for the two outputs of query 300002 that bypass the request callback: execution
// events and order-book change notices.
class DsoMarketTest : public DsoFixture {
 protected:
  void SetUp() override {
    DsoFixture::SetUp();
    // Subscribes with `this` as the owner, the same key that `TearDown()` passes to
    // `Unregister()`. The event's data is copied into the vector, so it can be checked after the
    // handler has returned.
    OpenApiEvents().Subscribe<TOpenApiEvent<TCheItemsData>>(
        this, [this](const TOpenApiEvent<TCheItemsData>& event) { executions_.push_back(event.Data()); });
    // Keeps the pointer that was handed over, not a copy of the book, so a test can compare it
    // with the one `HogaMan()` returns.
    QuorelLib().OnHogaLinesChange = [this](const THogaLinesPtr& book) { books_.push_back(book); };
  }
  void TearDown() override {
    // Unregisters before the base teardown because the handler captures `this`. An event arriving
    // after the fixture is gone would write to a destroyed vector.
    OpenApiEvents().Unregister(this);
    DsoFixture::TearDown();
  }

  // One element per posted event, not per execution. The single executions are in the `Arrays`
  // member of each element, which may be empty.
  std::vector<TCheItemsData> executions_;
  // One element per change notice, in order of arrival.
  std::vector<THogaLinesPtr> books_;
};

// Sends six queries for each stock and compares the market code in their input. The field is
// called `jang` in some queries and `janggubun` in others, and the code chosen for the same stock
// can differ between them.
TEST_F(DsoMarketTest, PriceQueriesSendTheMarketCodeOfTheStock) {
  // The expected market code for each group of queries. The groups differ in their default for an
  // unknown stock and in how they send code 16.
  struct Case {
    const char* code;
    int price;   // 300001, 300002, 300008: default 1, 16 sent as 11
    int daily;   // 301004: default 0
    int other;   // 313001, 401001: default 1
  };
  // The third row separates the groups: 311110 goes out as 16 in the daily and other queries but
  // as 11 in the price queries. The last two rows have no market code, so each group falls back to
  // its own default: 1, 0 and 1.
  const Case kCases[] = {{"111110", 1, 1, 1},
                         {"211110", 11, 11, 11},
                         {"311110", 11, 16, 16},
                         {"999999", 1, 0, 1},   // not in the stock master: no number
                         {"511110", 1, 0, 1}};  // a class the master skips
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    Requests().Request300001(c.code, "N", "0", nullptr);
    Requests().Request300002(c.code, "N", "0", nullptr);
    Requests().Request300008(c.code, true, nullptr);
    Requests().Request301004(c.code, platform::EncodeDate(2026, 1, 2), 20, nullptr);
    Requests().Request313001(c.code, nullptr);
    Requests().Request401001(c.code, platform::Date(), 60, nullptr);
    // These two queries share the same input fields, so one set of checks serves both.
    for (const char* dso : {"300001", "300002"}) {
      const nlohmann::json in = In(dso);
      EXPECT_EQ(in["jang"], c.price) << dso;
      EXPECT_EQ(in["jongcode"], c.code) << dso;
      EXPECT_EQ(in["outflag"], "N") << dso;
      EXPECT_EQ(in["tsflag"], "0") << dso;
    }
    EXPECT_EQ(In("300008")["jang"], c.price);
    EXPECT_EQ(In("300008")["outflag"], "N");
    EXPECT_EQ(In("301004")["janggubun"], c.daily);
    EXPECT_EQ(In("313001")["jang"], c.other);
    EXPECT_EQ(In("313001")["jongcode"], c.code);
    EXPECT_EQ(In("401001")["janggubun"], c.other);
    // Lets this stock's requests finish before the next pass sends the same query ids again.
    Run();
  }
}

// Reads one stock through two queries. 300001 is checked by a few values, 300008 by its full list
// of keys as well.
TEST_F(DsoMarketTest, TheCurrentPriceAndItsTableAreRead) {
  Reply price;
  Requests().Request300001("111110", "N", "0", Capture(price));
  Reply table;
  auto request = Requests().Request300008("111110", true, Capture(table));
  EXPECT_EQ(request->ReqType(), Rq::TReqType::rtSise);
  Run();
  ASSERT_EQ(price.calls, 1);
  EXPECT_EQ(price.resp["curjuka"], 71000);
  EXPECT_EQ(price.resp["debi"], 500);
  EXPECT_EQ(price.resp["medohoka"], 71100);
  EXPECT_EQ(price.resp["mesuhoka"], 71000);
  // The rate is a floating-point number, so it is compared within a tolerance; the whole-number
  // prices are compared exactly.
  EXPECT_NEAR(price.resp["debirate"].get<double>(), 0.71, 1e-6);
  // An empty text still has to be present as a field: a missing key would give JSON null, which is
  // not equal to "".
  EXPECT_EQ(price.resp["kwunbae"], "");

  ASSERT_EQ(table.calls, 1);
  // The const reference matters: `[]` on a non-const JSON object inserts a missing key, which
  // would alter the key list compared below.
  const auto& r = table.resp;
  // The exact keys in their exact order, ending with "#", which carries the stock code. A missing,
  // extra or moved key fails the comparison.
  const std::vector<std::string> kKeys = {
      "curjuka",  "curjuka_sign",  "startjuka",    "startjuka_sign", "highjuka", "highjuka_sign",
      "lowjuka",  "lowjuka_sign",  "medohoka",     "medohoka_sign",  "mesuhoka", "mesuhoka_sign",
      "debirate", "time",          "debi",         "nowvol",         "chegyulrate",
      "mesusumvolume", "medosumvolume", "upjuka",  "upjuka_sign",    "downjuka", "downjuka_sign",
      "standardjuka", "volume",    "money",        "monrate",        "prevlastjuka", "vigubun",
      "vihigh",   "vilow",         "viprice",      "vitime",         "viauto",   "#"};
  std::vector<std::string> keys;
  for (const auto& item : r.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, kKeys);
  EXPECT_EQ(r["curjuka"], 71000);
  EXPECT_EQ(r["curjuka_sign"], 2);
  EXPECT_EQ(r["lowjuka_sign"], 5);
  EXPECT_EQ(r["medohoka"], 71100);
  EXPECT_EQ(r["upjuka_sign"], 1);
  EXPECT_EQ(r["downjuka_sign"], 4);
  EXPECT_EQ(r["time"], "10:15:30");
  EXPECT_EQ(r["nowvol"], 12);
  EXPECT_NEAR(r["chegyulrate"].get<double>(), 105.3, 1e-4);
  EXPECT_EQ(r["prevlastjuka"], 70500);
  EXPECT_EQ(r["vigubun"], "0");
  EXPECT_EQ(r["#"], "111110");
}

// Follows one 300002 reply into its two destinations. The request's own result object stays empty,
// so a caller has to take the data from the book or from the event.
TEST_F(DsoMarketTest, TheOrderBookQueryFillsTheBookAndPostsTheExecutions) {
  auto request = Requests().Request300002("111110", "N", "0", nullptr);
  Run();
  EXPECT_TRUE(request->IsReqDone());
  EXPECT_TRUE(request->RespJO().empty());

  const THogaLinesPtr book = HogaMan().FindHogaLines("111110");
  ASSERT_TRUE(book);
  EXPECT_TRUE(book->IsFromTR());
  EXPECT_EQ(book->Data.ItemCode, "111110");
  // The whole "10:15:30", not a text cut to its buffer.
  EXPECT_DOUBLE_EQ(book->Data.Time, platform::EncodeTime(10, 15, 30, 0));
  EXPECT_EQ(book->Data.TotalVolSell, 11665);
  EXPECT_EQ(book->Data.TotalVolBuy, 13845);
  // Levels count from 0, so index 0 is the first row on each side and index 9 the tenth.
  EXPECT_EQ(book->SellHogaLine(0)->Data().Price, 71100);
  EXPECT_EQ(book->SellHogaLine(0)->Data().PriceChange, 2);
  EXPECT_EQ(book->SellHogaLine(0)->Data().Vol, 1000);
  EXPECT_EQ(book->SellHogaLine(9)->Data().Price, 72000);
  EXPECT_EQ(book->BuyHogaLine(0)->Data().Price, 71000);
  EXPECT_EQ(book->BuyHogaLine(5)->Data().PriceChange, 5);
  EXPECT_EQ(book->BuyHogaLine(9)->Data().Vol, 1569);
  // The whole reply causes a single change notice, not one per level, and the listener receives
  // the same object that the manager holds.
  ASSERT_EQ(books_.size(), 1u);
  EXPECT_EQ(books_[0], book);

  // Both executions of the reply arrive in one event, which names the stock once for the whole
  // group and again in each entry.
  ASSERT_EQ(executions_.size(), 1u);
  const TCheItemsData& data = executions_[0];
  EXPECT_EQ(data.StockCode, "111110");
  ASSERT_EQ(data.Arrays.size(), 2u);
  const auto& first = data.Arrays[0];
  EXPECT_EQ(first.ItemCode, "111110");
  EXPECT_EQ(first.ItemName, "");  // no broker core
  EXPECT_EQ(first.StdPrice, 0);
  EXPECT_EQ(first.CurrPrice, 71000);
  EXPECT_EQ(first.Change, 500);
  EXPECT_EQ(first.CVolume, 12);
  // An execution's time includes the day, while the book's `Time` checked above is the time of day
  // alone.
  EXPECT_DOUBLE_EQ(first.CheTime, platform::Date() + platform::EncodeTime(10, 15, 30, 0));
  EXPECT_TRUE(first.IsFromTR);
  EXPECT_EQ(data.Arrays[1].CurrPrice, 70900);
}

// The counterpart of the empty name and zero base price in the previous test: here a current core
// exists and holds the stock.
TEST_F(DsoMarketTest, TheExecutionsTakeNameAndBasePriceFromTheCurrentCore) {
  using namespace OpenApi::Core::Factory;
  auto* core = TOpenApiCoreMan::Instance().OpenApiCore(OpenApi::Types::TOpenApiType::oatNone,
                                                       OpenApi::Types::TOpenApiServerType::stProd);
  // Precondition for the rest: name and base price come from the current core, so an item added to
  // any other core would not be found.
  ASSERT_EQ(CurrentOpenApiCore(), core);
  auto item = std::make_shared<OpenApi::Data::TradeItems::TTradeItem>();
  item->SetCode("111110");
  item->SetName("한빛전자");
  item->SetStdPrice(70500);
  // The item is registered before the query is sent, so it is there when the executions are built.
  core->TradeItems()->Add(item);
  Requests().Request300002("111110", "N", "0", nullptr);
  Run();
  ASSERT_EQ(executions_.size(), 1u);
  ASSERT_FALSE(executions_[0].Arrays.empty());
  EXPECT_EQ(executions_[0].Arrays[0].ItemName, "한빛전자");
  EXPECT_EQ(executions_[0].Arrays[0].StdPrice, 70500);
}

// Each side of a row is judged by itself: a zero price makes its volume zero as well, while the
// other side of the same row is still read.
TEST_F(DsoMarketTest, BookRowsReadAVolumeOnlyBesideAPrice) {
  // Twelve rows for a book of ten levels: three with data, seven empty, then two surplus ones. The
  // part of the key after the bar ties the reply to this stock.
  sim_.SetReply("300002|211110", R"({
    "OutBlock6": {"hokatime": "garbage", "medotot": 5, "mesutot": 6, "dongsi": 1},
    "OutBlock1": [
      {"medohoka": 0, "medovol": 500, "mesuhoka": 45000, "mesuvol": 300, "_attr": {"mesuhoka": 5}},
      {"medohoka": 0, "medovol": 9, "mesuhoka": 0, "mesuvol": 9},
      {"medohoka": 45100, "medovol": 7, "mesuhoka": 0, "mesuvol": 8},
      {}, {}, {}, {}, {}, {}, {}, {"medohoka": 1, "medovol": 1}, {"medohoka": 2, "medovol": 2}]})");
  Requests().Request300002("211110", "N", "0", nullptr);
  Run();
  const THogaLinesPtr book = HogaMan().FindHogaLines("211110");
  ASSERT_TRUE(book);
  EXPECT_EQ(book->Data.Time, 0);  // an unreadable time
  EXPECT_EQ(book->Data.DongsiType, OpenApi::Libs::Types::TDongsiType::dtDonsi);
  struct Case {
    int level;
    int64_t sellPrice, sellVol, buyPrice, buyVol;
  };
  // Level 0 drops the sell volume 500 because its price is 0 but keeps 300 at 45000 on the buy
  // side. Level 1 loses both volumes, and level 2 keeps 7 at 45100 but drops the buy volume 8.
  const Case kCases[] = {{0, 0, 0, 45000, 300}, {1, 0, 0, 0, 0}, {2, 45100, 7, 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(book->SellHogaLine(c.level)->Data().Price, c.sellPrice);
    EXPECT_EQ(book->SellHogaLine(c.level)->Data().Vol, c.sellVol);
    EXPECT_EQ(book->BuyHogaLine(c.level)->Data().Price, c.buyPrice);
    EXPECT_EQ(book->BuyHogaLine(c.level)->Data().Vol, c.buyVol);
  }
  // The 5 comes from the row's "_attr" object, which holds it under the name of the price field it
  // belongs to.
  EXPECT_EQ(book->BuyHogaLine(0)->Data().PriceChange, 5);
  // Rows beyond the book's ten levels change nothing.
  EXPECT_EQ(book->SellHogaLine(9)->Data().Price, 0);
  // The reply has no execution rows, yet the event is still posted once, with an empty array.
  EXPECT_EQ(executions_.size(), 1u);
  EXPECT_TRUE(executions_[0].Arrays.empty());
}

// With an empty stock code there is no book to fill, so no book is added and no change notice is
// sent. The executions do not depend on the code and are still posted.
TEST_F(DsoMarketTest, AnOrderBookQueryWithoutStockPostsOnlyTheExecutions) {
  // Taken before the query so that the check measures growth; books the manager already holds do
  // not disturb it.
  const int books = HogaMan().Count();
  Requests().Request300002("", "N", "0", nullptr);
  Run();
  EXPECT_EQ(HogaMan().Count(), books);
  EXPECT_TRUE(books_.empty());
  ASSERT_EQ(executions_.size(), 1u);
  EXPECT_EQ(executions_[0].Arrays.size(), 2u);
}

// One query asks for several stocks, with a semicolon after each code, and the reply has one row
// per stock.
TEST_F(DsoMarketTest, ListQuotesAreReadPerListedItem) {
  Reply reply;
  Requests().Request309002("111110;211110;", Capture(reply));
  EXPECT_EQ(In("309002")["jongcodelist"], "111110;211110;");
  Run();
  ASSERT_EQ(reply.calls, 1);
  ASSERT_EQ(reply.resp["OutBlock1"].size(), 2u);
  // The second row belongs to the second code in the list.
  const auto& row = reply.resp["OutBlock1"][1];
  EXPECT_EQ(row["jongcode"], "211110");
  EXPECT_EQ(row["jongname"], "가람바이오");
  EXPECT_EQ(row["curjuka"], 45000);
  EXPECT_EQ(row.size(), 6u + 40u);
  EXPECT_EQ(row["mesuvol10"], 0);
  // The second form takes the list from the caller's JSON.
  nlohmann::ordered_json jo = {{"jongcodelist", "111130;"}};
  // Built directly rather than through a `Requests()` helper, so it has to be handed to
  // `Request()` before anything is sent.
  auto request = std::make_shared<DSO::TRequest309002>(jo, nullptr);
  EXPECT_EQ(request->Jongcodelist(), "111130;");
  Requests().Request(request);
  EXPECT_EQ(In("309002")["jongcodelist"], "111130;");
  Run();
}

// Creates the request on one day and sends it on the next, to show that the end date is decided
// when it is sent.
TEST_F(DsoMarketTest, DailyCandlesAskUpToTheDayOfSending) {
  Reply reply;
  auto request = std::make_shared<DSO::TRequest401001>("111110", platform::Date(), 60,
                                                        Capture(reply));
  const std::string created = Today();
  // Moves the loop's clock past midnight between creating and sending the request.
  loop_.Clock().SetSystemTime(loop_.Clock().SystemNow() + std::chrono::hours(24));
  // Guards the test itself: if the date had not changed, the `enddate` check below would pass
  // whichever day was used.
  ASSERT_NE(Today(), created);
  Requests().Request(request);
  const nlohmann::json in = In("401001");
  EXPECT_EQ(in["enddate"], Today());
  // The code is sent padded with leading zeros to twelve characters, while the result's "#" has
  // the plain six.
  EXPECT_EQ(in["jongcode"], "000000111110");
  EXPECT_EQ(in["linkgb"], 0);
  EXPECT_EQ(in["startdate"], 0);
  EXPECT_EQ(in["readcount"], 60);
  Run();
  ASSERT_EQ(reply.calls, 1);
  EXPECT_EQ(reply.resp["#"], "111110");
  ASSERT_EQ(reply.resp["+"].size(), 2u);
  const auto& row = reply.resp["+"][0];
  EXPECT_EQ(row["basedate"], "20260105");
  // The fields differ in type: the opening price is a number, but the last price and the volume
  // are text. A reader of these rows has to handle both.
  EXPECT_EQ(row["startjuka"], 70600.0);
  EXPECT_EQ(row["lastjuka"], "71000");
  EXPECT_EQ(row["volume"], "1523400");
}

// Regroups a flat list of signals by stock. The key is the part of `jongname` before the slash, so
// the three rows become an array of two for 111110 and one of one for 211110.
TEST_F(DsoMarketTest, TradeSignalsGoToOneArrayPerItem) {
  sim_.SetReply("308005", R"({
    "OutBlock1": {"next": 256},
    "OutBlock2": [
      {"jongname": "111110/한빛전자", "fightjuka": 70700, "signal": "매수", "currate": 0.5},
      {"jongname": "211110/가람바이오", "fightjuka": 44000, "signal": "매도"},
      {"jongname": "111110/한빛전자", "fightjuka": 70900, "signal": "매도"}]})");
  Reply reply;
  auto request = Requests().Request308005(3, "111110", Capture(reply));
  EXPECT_EQ(request->ReqType(), Rq::TReqType::rtTodayPick);
  EXPECT_EQ(In("308005")["dummy"], 3);
  EXPECT_EQ(In("308005")["shtcode"], "111110");
  Run();
  ASSERT_EQ(reply.calls, 1);
  ASSERT_EQ(reply.resp["111110"].size(), 2u);
  ASSERT_EQ(reply.resp["211110"].size(), 1u);
  // This is the third row of the reply: the order of arrival is kept within a stock, although
  // another stock's row came between.
  const auto& row = reply.resp["111110"][1];
  EXPECT_EQ(row.begin().key(), "#");
  EXPECT_EQ(row["#"], "111110");
  EXPECT_EQ(row["fightjuka"], 70900);
  EXPECT_EQ(row["signal"], "매도");
  // The reply has no such field; it is filled in as an empty text.
  EXPECT_EQ(row["selldate"], "");
  EXPECT_EQ(reply.resp["211110"][0]["jongname"], "211110/가람바이오");
  // Count is the number of rows received, 3, not the number of stocks, which is 2.
  EXPECT_EQ(LoggedWith("쿠오렐", "-------------->"),
            std::vector<std::string>{"--------------> 매매시그널 수신|유형=3|Count=3"});
}

// The result names its market under "*" even when the reply is empty, so a callback can tell which
// market has no rows.
TEST_F(DsoMarketTest, ProgramTradingKeepsTheMarketTypeAlsoWithoutRows) {
  struct Case {
    TStockMarketType market;
    const char* blocks;
    int value;
    size_t rows;
  };
  // A null `blocks` leaves the simulator's own reply in place, which has one row; "{}" replaces it
  // with a reply without any blocks.
  const Case kCases[] = {{TStockMarketType::smKospi, nullptr, 0, 1},
                         {TStockMarketType::smKosdaq, "{}", 1, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    if (c.blocks) sim_.SetReply("325001", c.blocks);
    Reply reply;
    Requests().Request325001(c.market, Capture(reply));
    EXPECT_EQ(In("325001")["stkcode"], c.value);
    EXPECT_EQ(In("325001")["stddate"], Today());
    Run();
    ASSERT_EQ(reply.calls, 1);
    EXPECT_EQ(reply.resp["*"], c.value);
    // Checked apart from the size, since "+" has to be an array even with no rows.
    ASSERT_TRUE(reply.resp["+"].is_array());
    EXPECT_EQ(reply.resp["+"].size(), c.rows);
    if (c.rows) {
      EXPECT_EQ(reply.resp["+"][0]["sunmesugum"], 400);
    }
  }
}

// These queries call back when they finish but leave their result object empty, so a callback
// learns of completion and gets no rows.
TEST_F(DsoMarketTest, IndexQueriesCompleteWithoutKeepingRows) {
  std::vector<std::string> classes;
  // Serves both queries and notes the class of each finished request, which gives the number of
  // callbacks as well as their order.
  auto record = [&](TRequest* request) {
    classes.push_back(request->ClassName());
    EXPECT_TRUE(request->RespJO().empty());
  };
  Requests().Request311003(record);
  EXPECT_EQ(In("311003")["janggubun"], 1);  // KOSPI, then KOSDAQ
  Requests().Request701001(record);
  EXPECT_EQ(In("701001")["dummy"], 0);
  Run();
  // The single call to `Request311003` appears twice because it sends one request per market, each
  // with its own callback.
  EXPECT_EQ(classes,
            (std::vector<std::string>{"TRequest311003", "TRequest311003", "TRequest701001"}));
}

TEST_F(DsoMarketTest, FuturesStrengthIsReadRowByRow) {
  Reply reply;
  // The caller passes nothing but the callback; the inputs checked below are set by the request
  // itself.
  auto request = Requests().Request306107(Capture(reply));
  EXPECT_EQ(request->ReqType(), Rq::TReqType::rtChart);
  EXPECT_EQ(In("306107")["readcount"], 1);
  EXPECT_EQ(In("306107")["stkcode"], 6);
  Run();
  ASSERT_EQ(reply.calls, 1);
  ASSERT_EQ(reply.resp["+"].size(), 1u);
  EXPECT_EQ(reply.resp["+"][0]["basetime"], "1000");
  EXPECT_EQ(reply.resp["+"][0]["techvalue"], 52);
}

// Both searches take their inputs from one JSON object, but each picks its own fields and sends
// them in its own order, not in the order of the object.
TEST_F(DsoMarketTest, ConditionSearchesSendTheirFieldsInOrder) {
  // Holds fields for both searches, so each has one that it must leave out. `curjuka` is text here
  // and goes out as the number 5000.
  nlohmann::ordered_json jo = {{"condnum", 3},     {"conds", "A&B"}, {"gubunprofit", 1},
                               {"gubunym", 202512}, {"curjuka", "5000"}, {"trend2", 2}};
  struct Case {
    const char* dsoId;
    std::vector<std::string> firstFields;
    const char* absent;
  };
  const Case kCases[] = {
      {"336200", {"condnum", "conds", "gubunprofit", "gubunvol", "gubunvol2", "gubunprofit2",
                  "isfilter"}, "gubunym"},
      {"336203", {"condnum", "conds", "gubunym", "isfilter"}, "gubunprofit"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.dsoId);
    Reply reply;
    Rq::TRequestPtr request = std::string(c.dsoId) == "336200"
                                  ? Requests().Request336200(4, 1000, jo, Capture(reply))
                                  : Requests().Request336203(4, 1000, jo, Capture(reply));
    // The two searches share this base class, which keeps the logic index and signal volume on the
    // request for whoever handles the result.
    const auto* search = dynamic_cast<DSO::TRequestConditionSearch*>(request.get());
    ASSERT_TRUE(search);
    EXPECT_EQ(search->TradeLogicIndex(), 4);
    EXPECT_EQ(search->SignalVolume(), 1000);
    const auto& inputs = request->Inputs();
    ASSERT_GE(inputs.size(), c.firstFields.size());
    for (size_t i = 0; i < c.firstFields.size(); ++i) EXPECT_EQ(inputs[i].Field, c.firstFields[i]);
    EXPECT_EQ(inputs.back().Field, "trend2");
    // The 24 counts the common fields from `isfilter` to `trend2`. Since `isfilter` is also in
    // `firstFields`, one is subtracted: 7 - 1 + 24 = 30 inputs for 336200 and 4 - 1 + 24 = 27 for
    // 336203.
    EXPECT_EQ(inputs.size(), c.firstFields.size() - 1 + 24);
    const nlohmann::json in = In(c.dsoId);
    EXPECT_EQ(in["condnum"], 3);
    EXPECT_EQ(in["conds"], "A&B");
    EXPECT_EQ(in["curjuka"], 5000);
    EXPECT_EQ(in["trend2"], 2);
    // A common field that the caller's JSON lacks is still sent, with the value 0.
    EXPECT_EQ(in["except6"], 0);
    EXPECT_FALSE(in.contains(c.absent));
    Run();
    ASSERT_EQ(reply.calls, 1);
    ASSERT_EQ(reply.resp["OutBlock1"].size(), 1u);
    ASSERT_EQ(reply.resp["OutBlock2"].size(), 1u);
    EXPECT_EQ(reply.resp["OutBlock1"][0]["querytime"], "10:15:30");
    EXPECT_EQ(reply.resp["OutBlock2"][0]["std"], std::string(c.dsoId) == "336200" ? 70500 : 44460);
  }
  // The second form keeps the fields in its JSON under the same keys.
  DSO::TConditionFields fields;
  fields.Condnum = 9;
  fields.Conds = "X";
  fields.Gubunym = 7;
  DSO::TRequest336203 request(fields, nullptr);
  EXPECT_EQ(request.JO()["condnum"], 9);
  EXPECT_EQ(request.JO()["conds"], "X");
  EXPECT_EQ(request.JO()["gubunym"], 7);
  // The struct form also writes just the fields of its own query, so the one belonging to 336200
  // is absent.
  EXPECT_FALSE(request.JO().contains("gubunprofit"));
}

// On a normal reply these two queries finish without calling back, so a caller must not wait for
// the callback. An error notice does reach it, as the next test shows.
TEST_F(DsoMarketTest, AdjustedPricesAndTradeValueAreSentAndNeverAnswered) {
  int calls = 0;
  auto daily = Requests().Request301004("111110", platform::EncodeDate(2026, 1, 2), 20,
                                        [&](TRequest*) { ++calls; });
  EXPECT_EQ(daily->NextReqId(), 1);
  const nlohmann::json in = In("301004");
  // The date argument is sent as yyyymmdd text.
  EXPECT_EQ(in["searchdate"], "20260102");
  EXPECT_EQ(in["daygubun"], 1);
  EXPECT_EQ(in["querygubun"], 0);
  EXPECT_EQ(in["bpquery"], 1);
  Requests().Request313001("111110", [&](TRequest*) { ++calls; });
  Run(30000);
  EXPECT_EQ(calls, 0);
  // The requests have left the active list, so the missing callbacks do not mean that they are
  // still pending.
  EXPECT_EQ(Requests().ActiveList().Count(), 0);
}

// Scripts the same error notice for one query after another and expects one callback each,
// including the queries that stay silent on success.
TEST_F(DsoMarketTest, EveryQueryCompletesWithTheErrorOfItsNotice) {
  using Make = std::function<Rq::TRequestPtr(Rq::TRequestResponseEvent)>;
  // Pairs a query id with a function that sends the query, so calls with different arguments can
  // run through one loop.
  struct Case {
    const char* dsoId;
    Make make;
  };
  const Case kCases[] = {
      {"300001", [](auto cb) { return Requests().Request300001("111110", "N", "0", cb); }},
      {"300002", [](auto cb) { return Requests().Request300002("111110", "N", "0", cb); }},
      {"300008", [](auto cb) { return Requests().Request300008("111110", false, cb); }},
      {"301004", [](auto cb) { return Requests().Request301004("111110", 46000, 5, cb); }},
      {"306107", [](auto cb) { return Requests().Request306107(cb); }},
      {"308005", [](auto cb) { return Requests().Request308005(1, "111110", cb); }},
      {"309002", [](auto cb) { return Requests().Request309002("111110;", cb); }},
      {"313001", [](auto cb) { return Requests().Request313001("111110", cb); }},
      {"325001", [](auto cb) { return Requests().Request325001(TStockMarketType::smKospi, cb); }},
      {"336200", [](auto cb) { return Requests().Request336200(0, 0, {}, cb); }},
      {"336203", [](auto cb) { return Requests().Request336203(0, 0, {}, cb); }},
      {"401001", [](auto cb) { return Requests().Request401001("111110", 46000, 5, cb); }},
      {"701001", [](auto cb) { return Requests().Request701001(cb); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.dsoId);
    sim_.Script(c.dsoId, R"({"result": "error", "message": "조회 불가"})");
    Reply reply;
    // The request is held beyond `Run()` so that its state can still be read afterwards.
    auto request = c.make(Capture(reply));
    Run();
    ASSERT_EQ(reply.calls, 1);
    EXPECT_TRUE(reply.error);
    EXPECT_EQ(reply.code, 201);
    EXPECT_EQ(reply.text, "조회 불가");
    // The done flag marks success, not completion: it stays false here although the callback has
    // run.
    EXPECT_FALSE(request->IsReqDone());
  }
  // Query 300002 was among the failed ones; an error must not post an execution event, not even an
  // empty one.
  EXPECT_TRUE(executions_.empty());
}

// A successful reply without any blocks is not an error: the callback still runs, and result
// arrays exist but are empty.
TEST_F(DsoMarketTest, EmptyRepliesGiveEmptyRowsAndNoCrash) {
  struct Case {
    const char* dsoId;
    // The array that must be present and empty, or null where no array is checked.
    const char* arrayKey;
    std::function<Rq::TRequestPtr(Rq::TRequestResponseEvent)> make;
  };
  const Case kCases[] = {
      {"300001", nullptr, [](auto cb) { return Requests().Request300001("111110", "N", "0", cb); }},
      {"300008", nullptr, [](auto cb) { return Requests().Request300008("111110", false, cb); }},
      {"306107", "+", [](auto cb) { return Requests().Request306107(cb); }},
      {"308005", nullptr, [](auto cb) { return Requests().Request308005(1, "111110", cb); }},
      {"336200", "OutBlock2", [](auto cb) { return Requests().Request336200(0, 0, {}, cb); }},
      {"336203", "OutBlock1", [](auto cb) { return Requests().Request336203(0, 0, {}, cb); }},
      {"401001", "+", [](auto cb) { return Requests().Request401001("111110", 46000, 5, cb); }},
      {"325001", "+", [](auto cb) { return Requests().Request325001(TStockMarketType::smKospi, cb); }},
      {"201001", "+", [](auto cb) { return Requests().Request201001("201234567801", "0000", nullptr, cb); }},
      {"201007", "+", [](auto cb) { return Requests().Request201007("201234567801", 46000, "1", "", cb); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.dsoId);
    sim_.SetReply(c.dsoId, "{}");
    Reply reply;
    c.make(Capture(reply));
    Run();
    ASSERT_EQ(reply.calls, 1);
    EXPECT_FALSE(reply.error);
    // Without an array key, a single callback free of error is all that is required.
    if (!c.arrayKey) continue;
    ASSERT_TRUE(reply.resp[c.arrayKey].is_array());
    EXPECT_TRUE(reply.resp[c.arrayKey].empty());
  }
  // The order book query with no blocks still posts (no executions) and marks the book.
  sim_.SetReply("300002", "{}");
  Requests().Request300002("111110", "N", "0", nullptr);
  Run();
  ASSERT_EQ(executions_.size(), 1u);
  EXPECT_TRUE(executions_[0].Arrays.empty());
  // The book can be found even though the reply had no blocks, and its totals read as zero.
  EXPECT_EQ(HogaMan().FindHogaLines("111110")->Data.TotalVolSell, 0);
}

}  // namespace
