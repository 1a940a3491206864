#include "app/hts/dso/market_requests.h"
#include "app/hts/dso/chart_requests.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/hts/stocks.h"
#include "app/hts/tests/dso_fixture.h"
#include "platform/date_time.h"

namespace {

using hts_test::DsoFixture;
using nlohmann::json;
namespace DSO = Hts::Quorel::Requests::DSO;
using Hts::Quorel::Requests::Requests;
using Hts::Quorel::Requests::TRequest;

class HtsMarketRequestsTest : public DsoFixture {};

// The managed flag needs the exact section name: "관리" sets it, while the longer "관리종목" does not.
// The code ending in 5 is flagged as preferred, the one ending in 0 is not. The name is the part
// of jongname after the slash.
TEST_F(HtsMarketRequestsTest, TheQuoteFlagsPreferredSharesManagedIssuesAndItsShortSellRatio) {
  struct Case {
    std::string code, buname;
    int prevVolume;
    bool ip, im;
    double psp;
  };
  // The ratio is sellbefvolume over the previous volume in percent: 250 / 1000 gives 25.0 and 250
  // / 400 gives 62.5. A previous volume of 0 has to give 0.0, not a division by zero.
  for (const Case& c : std::vector<Case>{{"111115", "", 1000, true, false, 25.0},
                                         {"123450", "관리", 0, false, true, 0.0},
                                         {"123450", "관리종목", 400, false, false, 62.5}}) {
    Reply("300001", {{"OutBlock1", json::array({{{"jongname", c.code + "/시험종목"},
                                                 {"buname", c.buname},
                                                 {"standardjuka", 1000},
                                                 {"startjuka", 1000},
                                                 {"highjuka", 1100},
                                                 {"lowjuka", 990},
                                                 {"curjuka", 1050},
                                                 {"volume", 10},
                                                 {"prevvolume", c.prevVolume}}})},
                     {"OutBlock4", json::array({{{"sellbefvolume", 250}}})}});
    auto quote = Send(std::make_shared<DSO::TRequest300001>(c.code, Recorder()));
    EXPECT_EQ(quote->StockData().IP, c.ip) << c.code;
    EXPECT_EQ(quote->StockData().IM, c.im) << c.buname;
    EXPECT_DOUBLE_EQ(quote->StockExtra().PSP, c.psp) << c.prevVolume;
    EXPECT_EQ(quote->StockData().N, "시험종목");
    EXPECT_TRUE(quote->IsCandleValid());
  }
  EXPECT_EQ(In("300001")["outflag"], "N");
  EXPECT_EQ(In("300001")["tsflag"], "0");
}

// ProcessError is called directly on a request that was never queued, so the single entry in done_
// comes from the error path alone.
TEST_F(HtsMarketRequestsTest, AFailedQuoteNotifiesOnce) {
  auto quote = std::make_shared<DSO::TRequest300001>("111110", Recorder());
  quote->ProcessError(201, "오류");
  EXPECT_EQ(done_.size(), 1u);
}

// Rows come newest first. The sector form collects candles until the date changes: two rows of 5
// January are kept, the row of 2 January ends the reading, and the fourth row is never reached.
TEST_F(HtsMarketRequestsTest, SectorMinuteCandlesKeepTheFirstDayOnly) {
  Reply("402001", {{"OutBlock2", json::array({
                                     {{"basedate", "20260105"}, {"basetime", "100000"},
                                      {"startjuka", 100}, {"highjuka", 110}, {"lowjuka", 90},
                                      {"lastjuka", 105}, {"volume", 5.0}},
                                     {{"basedate", "20260105"}, {"basetime", "95900"},
                                      {"startjuka", 100}, {"highjuka", 110}, {"lowjuka", 90},
                                      {"lastjuka", 105}, {"volume", 5.0}},
                                     {{"basedate", "20260102"}, {"basetime", "153000"},
                                      {"startjuka", 100}, {"highjuka", 110}, {"lowjuka", 90},
                                      {"lastjuka", 105}, {"volume", 5.0}},
                                     {{"basedate", "2026010"}, {"basetime", "153000"}},
                                 })}});
  std::vector<platform::TDateTime> times;
  auto up = Send(std::make_shared<DSO::TRequest402001Up>(
      ::Data::Types::TMarketType::mtKOSDAQ, "001", 1, platform::Now(), 10,
      [&](const std::string&, platform::TDateTime t, int32_t, int32_t, int32_t, int32_t, int64_t,
          int index, int count) {
        times.push_back(t);
        EXPECT_EQ(count, 4);
        // The index counts down because the newest row is read first: with four rows the callbacks
        // get 3, 2 and 1.
        EXPECT_EQ(index, 4 - static_cast<int>(times.size()));
      },
      nullptr, Recorder()));
  ASSERT_EQ(up->CandleList().size(), 2u);
  // The basetime "95900" has only five digits and must still be read as 09:59:00.
  EXPECT_EQ(up->CandleList()[1].T, platform::EncodeDate(2026, 1, 5) + platform::EncodeTime(9, 59, 0, 0));
  ASSERT_EQ(times.size(), 3u);  // the callback saw the first row of the second day
  EXPECT_EQ(In("402001")["timeuint"], "001M");
  // The market picks the janggubun input: KOSDAQ writes 4 here, while the KOSPI requests further
  // down write 3.
  EXPECT_EQ(In("402001")["janggubun"], 4);
  EXPECT_EQ(done_.size(), 1u);

  // The stock form hands every row on; a row whose date has another length has time 0.
  times.clear();
  // Same reply table, other request type: there is no stop at the day change, so all four rows
  // reach the callback.
  Send(std::make_shared<DSO::TRequest402001>(
      0, "111110", 1, platform::Now(), 10,
      [&](const std::string& code, platform::TDateTime t, int32_t, int32_t, int32_t, int32_t,
          int64_t, int, int) {
        EXPECT_EQ(code, "111110");
        times.push_back(t);
      },
      nullptr, Recorder()));
  ASSERT_EQ(times.size(), 4u);
  // "2026010" has seven characters instead of eight, so the row is still delivered but carries
  // time 0.
  EXPECT_EQ(times[3], 0);
  // The stock code is padded on the left with zeros to twelve characters.
  EXPECT_EQ(In("402001")["jongcode"], "000000111110");
  // done_ still holds the completion of the sector request, so this one adds the second entry.
  EXPECT_EQ(done_.size(), 2u);
}

// The rows mix two days and are out of order on purpose. Only 5 January may remain, sorted by
// time, so 0901 comes before 0902 although it was sent later.
TEST_F(HtsMarketRequestsTest, CompositeMinuteCandlesKeepTheNewestDayInTimeOrder) {
  const auto row = [](const char* date, const char* time, int close) {
    return json{{"basedate", date}, {"basetime", time}, {"startjuka", 100}, {"highjuka", 200},
                {"lowjuka", 50}, {"lastjuka", close}, {"volume", 7.0}, {"money", 9.0}};
  };
  Reply("402001", {{"OutBlock2", json::array({row("20260102", "1530", 1), row("20260105", "0902", 2),
                                              row("20260105", "0901", 3),
                                              row("20260102", "1529", 4)})}});
  std::vector<double> closes;
  auto jisu = Send(std::make_shared<DSO::TRequest402001Jisu>(
      ::Data::Types::TMarketType::mtKOSPI, 1, 10,
      [&](TRequest*, const TJsonObject& item) { closes.push_back(item["c"].get<double>()); },
      Recorder()));
  // Closes are scaled by 1/100: the 0901 row with 3 becomes 0.03 and the 0902 row with 2 becomes
  // 0.02.
  EXPECT_EQ(closes, (std::vector<double>{0.03, 0.02}));
  EXPECT_EQ(jisu->ResultJA()[0]["t"], "0901");
  EXPECT_EQ(In("402001")["jongcode"], "01");
  EXPECT_EQ(In("402001")["janggubun"], 3);
  EXPECT_EQ(done_.size(), 1u);
}

// Today is 5 January, so the row of the 6th is dropped as a future day and the row of the 5th for
// its zero volume.
TEST_F(HtsMarketRequestsTest, SectorDailyCandlesLeaveOutTomorrowAndEmptyVolume) {
  const auto row = [](const char* date, double volume) {
    return json{{"basedate", date}, {"startjuka", 100}, {"highjuka", 200}, {"lowjuka", 50},
                {"lastjuka", 150}, {"volume", volume}};
  };
  Reply("401004", {{"OutBlock1", json::array({row("20260106", 5), row("20260105", 0),
                                              row("20260102", 5), row("20251231", 5)})}});
  auto up = Send(std::make_shared<DSO::TRequest401004Up>(::Data::Types::TMarketType::mtKOSPI, "001",
                                                         platform::Date(), 3, Recorder()));
  // Dropped rows still use up the read count of 3: the 6th, the 5th and the 2nd are read, one
  // candle results, and 31 December is not reached.
  ASSERT_EQ(up->CandleList().size(), 1u);  // the read count stops before the last row
  EXPECT_EQ(up->CandleList()[0].T, platform::EncodeDate(2026, 1, 2));
  EXPECT_EQ(In("401004")["janggubun"], 3);
}

// For a repeated date the first value stays, so the 5th keeps 10 and ignores 20. The six-character
// date "202601" is skipped, leaving 10 and 40.
TEST_F(HtsMarketRequestsTest, ForeignHoldingsKeepOneValuePerDayNewestFirst) {
  Reply("400029", {{"OutBlock1", json::array({{{"basedate", "20260105"}, {"holdvol", 10.0}},
                                              {{"basedate", "20260105"}, {"holdvol", 20.0}},
                                              {{"basedate", "202601"}, {"holdvol", 30.0}},
                                              {{"basedate", "20260102"}, {"holdvol", 40.0}}})}});
  auto holdings = Send(std::make_shared<DSO::TRequest400029>("111110", platform::Date(), 10,
                                                             Recorder()));
  ASSERT_EQ(holdings->Arrays().size(), 2u);
  EXPECT_EQ(holdings->Arrays()[0].FHoldings, 10);
  EXPECT_EQ(holdings->Arrays()[1].FHoldings, 40);
  EXPECT_EQ(In("400029")["jongcode"], "000000111110");
  EXPECT_EQ(In("400029")["enddate"], "20260105");
}

TEST_F(HtsMarketRequestsTest, PreparingTheAveragesQueuesThirtyDailyPricesUpToToday) {
  Hts::Stocks::TStock stock(nullptr, "111110", "한빛전자");
  stock.PrepareMA();
  const DSO::TRequest301004* queued = nullptr;
  // The request may still be waiting or already be active at this point, so both lists are
  // searched.
  for (const auto* list : {&Requests().WaitingList(), &Requests().ActiveList()}) {
    for (const auto& request : list->Items()) {
      if (const auto* daily = dynamic_cast<const DSO::TRequest301004*>(request.get())) queued = daily;
    }
  }
  // The pointer is borrowed from the queue's lists, so its fields are checked before Run lets the
  // request finish.
  ASSERT_NE(queued, nullptr);
  EXPECT_EQ(queued->StockCode(), "111110");
  EXPECT_EQ(queued->DestDate(), platform::Date());
  EXPECT_EQ(queued->ReadCount(), 30);
  // The request is queued without a completion callback, so running it must cope with an empty
  // one.
  EXPECT_FALSE(queued->OnRequestResponse());
  Run();
  EXPECT_EQ(In("301004")["searchdate"], "20260105");
}

TEST_F(HtsMarketRequestsTest, ProgramTradingOfKosdaqFillsTheKosdaqHalfOfTheStatus) {
  Reply("325001", {{"OutBlock1", json::array({{{"medogum", 1}, {"mesugum", 2}},
                                              {{"medogum", 30}, {"mesugum", 40}}})}});
  auto program = Send(std::make_shared<DSO::TRequest325001>(
      Hts::Quorel::Lib::Types::TStockMarketType::smKosdaq, Recorder()));
  EXPECT_EQ(program->RespJO()["*"], 1);
  EXPECT_EQ(program->RespJO()["+"].size(), 2u);
  // The values of the second row are the ones that end up in the status, 30 in dd and 40 in ds.
  // The pd and ps half stays at -1 because a KOSDAQ request must not touch it.
  EXPECT_EQ(lib_->ProgramTradeGeneralStatus().dump(), R"({"pd":-1,"ps":-1,"dd":30,"ds":40})");
}

TEST_F(HtsMarketRequestsTest, TheTradingValueAverageIsKeptOnAStockOfTheList) {
  Reply("313001", {{"OutBlock1", json::array({{{"prevhigh", 1100}, {"prev2last", 1000},
                                               {"avgmoney", 5000000.0}}})}});
  auto unknown = Send(std::make_shared<DSO::TRequest313001>("999990", Recorder()));
  // A code outside the stock list leaves the response empty and does not call the callback, so the
  // single completion counted below belongs to the known stock.
  EXPECT_TRUE(done_.empty());
  EXPECT_TRUE(unknown->RespJO().empty());
  auto known = Send(std::make_shared<DSO::TRequest313001>("111110", Recorder()));
  ASSERT_EQ(done_.size(), 1u);
  const Hts::Stocks::TStockPtr stock = Hts::Stocks::Stocks().Find("111110");
  ASSERT_NE(stock, nullptr);
  // The rate is the previous high against the close before it: (1100 - 1000) / 1000 is 10 percent.
  // The average of 5000000 is kept divided by 100000, giving 50.
  EXPECT_DOUBLE_EQ(stock->PreDayRatePercent(), 10.0);
  EXPECT_DOUBLE_EQ(stock->Avg3dVolHM(), 50.0);
}

TEST_F(HtsMarketRequestsTest, DailyCandlesArriveOldestFirstAndAreGoneAfterTheCallback) {
  Reply("401001", {{"OutBlock1", json::array({{{"basedate", "20260105"}, {"startjuka", 1},
                                               {"highjuka", 2}, {"lowjuka", 1}, {"lastjuka", 2}},
                                              {{"basedate", "20260102"}, {"startjuka", 3},
                                               {"highjuka", 4}, {"lowjuka", 3}, {"lastjuka", 4}}})}});
  std::vector<int> opens;
  auto request = std::make_shared<DSO::TRequest401001>("111110", platform::Date(), 10,
                                                       [&](TRequest* r) {
    // The candles have to be read inside the callback, since the list is empty once the request is
    // done. The reply is newest first, the list oldest first, hence the opens 3 and 1.
    for (const auto& c : static_cast<DSO::TRequest401001*>(r)->DayCandleList()) {
      opens.push_back(c->O);
    }
  });
  Send(request);
  EXPECT_EQ(opens, (std::vector<int>{3, 1}));
  EXPECT_TRUE(request->DayCandleList().empty());
  EXPECT_EQ(In("401001")["jongcode"], "000000111110");
  auto adjusted = std::make_shared<DSO::TRequest301004>("111110", platform::Date(), 30, nullptr);
  EXPECT_EQ(adjusted->NextReqId(), 1);
}

class HtsViChainTest : public DsoFixture {
 protected:
  void ViReplies() {
    // The stand-in answers one table per id: the static and the dynamic step read the same rows.
    Reply("332008", {{"OutBlock2", json::array({{{"jongname", "111110/한빛전자"},
                                                 {"vi_price", 75000},
                                                 {"vi_grate", 3.456},
                                                 {"curjuka", 74900},
                                                 {"standardjuka", 71000},
                                                 {"time_in", "09:10:11"},
                                                 {"time_out", "09:12:11"}}})}});
  }
};

// One call runs a static and then a dynamic step and reports once, with the rows of both. The
// callback receives the request of the second step, whose vi_gubun is 1.
TEST_F(HtsViChainTest, BothViKindsArriveInOrderAndASecondCallWaits) {
  ViReplies();
  std::vector<DSO::TRealtimeVIData> seen;
  int calls = 0;
  ASSERT_TRUE(Requests().Request332008All([&](TRequest* r) {
    ++calls;
    auto* vi = static_cast<DSO::TRequest332008*>(r);
    EXPECT_EQ(vi->Vi_gubun(), 1);
    // Copies the rows out, so they can be checked after the chain has ended.
    seen = *vi->List();
  }));
  EXPECT_TRUE(Requests().IsRequest332008Working());
  // While a chain is working a further call is refused and its callback is dropped, which is why
  // calls stays at 1.
  EXPECT_FALSE(Requests().Request332008All([&](TRequest*) { ++calls; }));
  Run();
  Run();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(Requests().IsRequest332008Working());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].StockCode, "111110");
  EXPECT_EQ(seen[0].VIType, ::Data::Items::Shared::TRealtimeVIType::rviStatic);
  EXPECT_EQ(seen[1].VIType, ::Data::Items::Shared::TRealtimeVIType::rviDynamic);
  EXPECT_EQ(seen[0].VIPrice, 75000);
  // The rate is cut to two decimals, not rounded: 3.456 gives 3.45, where rounding would give
  // 3.46.
  EXPECT_DOUBLE_EQ(seen[0].VIDispRate, 3.45);
  EXPECT_EQ(seen[0].TimeInText(), "09:10:11");
  EXPECT_EQ(In("332008")["jongcode"], "0000000");
  EXPECT_EQ(In("332008")["vi_gubun"], 1);
}

TEST_F(HtsViChainTest, AFailedStepEndsTheChainWithTheFailedRequest) {
  ViReplies();
  // The scripted error is used up by one request, so the second chain below succeeds without any
  // reset.
  sim_.Script("332008", R"({"result": "error"})");
  std::vector<int> codes;
  ASSERT_TRUE(Requests().Request332008All([&](TRequest* r) { codes.push_back(r->ErrorCode()); }));
  Run();
  Run();
  EXPECT_EQ(codes, std::vector<int>{201});
  // A failure must clear the working state too, otherwise every later call would be refused.
  EXPECT_FALSE(Requests().IsRequest332008Working());
  // The next chain runs.
  ASSERT_TRUE(Requests().Request332008All([&](TRequest* r) { codes.push_back(r->ErrorCode()); }));
  Run();
  Run();
  // Each chain reports exactly once: 201 from the failed step, then 0 from the chain that ran
  // through.
  EXPECT_EQ(codes, (std::vector<int>{201, 0}));
}

// Two gates are covered: the checked account password for 202021 and the cancel order, and the
// hour of day for 332008 and 901015. A refused builder returns false.
TEST_F(HtsViChainTest, BuildersStayShutOutsideTheirGates) {
  Hts::Quorel::Accounts::MyAccounts().SetAccPwdChecked(false);
  EXPECT_FALSE(Requests().Request202021(nullptr));
  EXPECT_FALSE(Requests().RequestCancelOrder("111110", "1"));
  Hts::Quorel::Accounts::MyAccounts().SetAccPwdChecked(true);
  EXPECT_TRUE(Requests().Request202021(nullptr));
  // The password is marked as checked again by now, so only the hour, 03:00, can cause the
  // refusals that follow.
  SetHour(3);
  EXPECT_FALSE(Requests().Request332008All(nullptr));
  EXPECT_FALSE(Requests().Request901015("demo01", "1", nullptr));
}

}  // namespace
