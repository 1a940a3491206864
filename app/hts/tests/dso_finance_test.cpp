/*
 * Checks how financial figures travel from scripted replies into result objects, the running
 * ranking dictionary and the period cache. The ranking is read page by page into one dictionary
 * supplied by the caller, with continuation data and a request id handed from one request to the
 * next. Quarterly results come as one request per item, and the amounts meet in the cache under
 * their period text, so the chained form goes through three requests before it calls back. The
 * fixture's helpers build rows and read or fill that cache.
 */
#include "app/hts/dso/finance_requests.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/hts/finance_cache.h"
#include "app/hts/tests/dso_fixture.h"

namespace {

using hts_test::DsoFixture;
using nlohmann::json;
namespace DSO = Hts::Quorel::Requests::DSO;
using DSO::TFinanceDataDetail;
using Hts::Quorel::Requests::Requests;
using Hts::Quorel::Requests::TRequest;

class HtsFinanceRequestsTest : public DsoFixture {
 protected:
  // ROE and saleadd carry a third decimal: the first must be cut to two, the second must pass
  // unchanged. PER is left to the caller, and jongname holds code and name joined by a slash.
  static json RankRow(const std::string& code, double per) {
    return {{"jongname", code + "/종목" + code},
            {"per", per},
            {"roe", 12.345},
            {"loanvol", 7},
            {"saleadd", 3.456}};
  }

  // The periods of a stock in the finance cache.
  static DSO::TFinanceDataDetailDicCore::TDetailDic Cached(const std::string& code) {
    DSO::TFinanceDataDetailDicCore::TDetailDic copy;
    // The dictionary is only handed to the callback, so a copy is made there and returned;
    // changing the copy does not touch the cache.
    DSO::FinanceDataDetailDicCore().ExecDic(code, [&](auto& dic) { copy = dic; });
    return copy;
  }

  static void Cache(const std::string& code, const std::vector<TFinanceDataDetail>& details) {
    // Entries are keyed by DateText: an existing period is overwritten, others already cached
    // stay.
    DSO::FinanceDataDetailDicCore().ExecDic(code, [&](auto& dic) {
      for (const auto& d : details) dic[d.DateText] = d;
    });
  }

  static TFinanceDataDetail Period(const std::string& date, double sales, bool forecast = false) {
    TFinanceDataDetail d;
    d.DateText = date;
    d.SalesAmt = sales;
    d.IsForecast = forecast;
    return d;
  }
};

TEST_F(HtsFinanceRequestsTest, TheRostersOfACompanyReadEveryRow) {
  Reply("333003", {{"OutBlock1", json::array({{{"acc_ym", "202412"}}})},
                   {"OutBlock2", json::array({{{"title_nm", "대표이사"},
                                               {"nm", "김한빛"},
                                               {"stk_cnt", 1200},
                                               {"carr", "前 한빛전자 부사장"}},
                                              {{"title_nm", "사외이사"}, {"nm", "이가람"}}})}});
  auto officers = Send(std::make_shared<DSO::TRequest333003>("111110", 20, Recorder()));
  const auto& executives = officers->ResultData();
  EXPECT_EQ(executives.StockCode, "111110");
  EXPECT_EQ(executives.acc_ym, "202412");
  ASSERT_EQ(executives.details.size(), 2u);
  EXPECT_EQ(executives.details[0].stk_cnt, 1200);
  EXPECT_EQ(executives.details[0].carr, "前 한빛전자 부사장");
  EXPECT_EQ(executives.details[1].stk_cnt, 0);
  EXPECT_EQ(In("333003")["stk_cd"], "111110");
  EXPECT_EQ(In("333003")["readcnt"], 20);

  Reply("333007", {{"OutBlock1", json::array({{{"acc_ym", "202409"}}})},
                   {"OutBlock2", json::array({{{"kor_nm", "김한빛"},
                                               {"rel", "본인"},
                                               {"stkhldr_tp", "개인"},
                                               {"noml_stk_cnt", 5000},
                                               {"noml_stk_rt", 12.349},
                                               {"prio_stk_cnt", 10},
                                               {"prio_stk_rt", 0.019}}})}});
  auto holders = Send(std::make_shared<DSO::TRequest333007>("111110", 10, Recorder()));
  ASSERT_EQ(holders->ResultData().details.size(), 1u);
  const auto& holder = holders->ResultData().details[0];
  EXPECT_EQ(holders->ResultData().acc_ym, "202409");
  EXPECT_EQ(holder.stkhldr_tp, "개인");
  EXPECT_EQ(holder.noml_stk_cnt, 5000);
  // Percentages are cut, not rounded: 12.349 gives 12.34, where rounding would give 12.35, and
  // 0.019 gives 0.01.
  EXPECT_DOUBLE_EQ(holder.noml_stk_rt, 12.34);
  EXPECT_DOUBLE_EQ(holder.prio_stk_rt, 0.01);
  EXPECT_EQ(done_.size(), 2u);
}

TEST_F(HtsFinanceRequestsTest, TheRankingPagesOnAndEndsAtAStockAlreadyCollected) {
  // Both requests write into this one dictionary, and its contents decide where the ranking ends,
  // so it has to outlive them and be passed to each page.
  DSO::TStockFinanceDic total;
  Reply("334001",
        {{"OutBlock1", json::array({RankRow("111110", 8.129), RankRow("111120", 9.0)})},
         {"OutBlock2", json::array({{{"next", 1}}})},
         {"NextBlock1", json::array({{{"seq", 2}, {"shtcode", "111120"}, {"gubunreate", 1.25}}})}});
  auto first = Send(std::make_shared<DSO::TRequest334001>(
      total, 3, 1, 2, 0, DSO::TFinanceRankNextData{}, -1, Recorder()));
  EXPECT_TRUE(first->NextExists());
  EXPECT_FALSE(first->IsReqDone());
  // The next page has to be asked under the id of this one, so the request hands on its own id.
  EXPECT_EQ(first->NextReqId(), first->ReqId());
  EXPECT_EQ(first->NextData().NextSeq, 2);
  EXPECT_EQ(first->NextData().NextShtCode, "111120");
  EXPECT_DOUBLE_EQ(first->NextData().NextGubunRate, 1.25);
  EXPECT_EQ(sim_.Inputs("334001").count("NextBlock1"), 0u);
  EXPECT_EQ(sim_.State()["lastReleaseData"], 0);
  ASSERT_EQ(total.size(), 2u);
  EXPECT_DOUBLE_EQ(total["111110"].PER, 8.12);
  EXPECT_DOUBLE_EQ(total["111110"].ROE, 12.34);
  EXPECT_DOUBLE_EQ(total["111110"].SaleAdd, 3.456);  // not cut
  EXPECT_EQ(total["111110"].LoanVol, 7);

  // The next page stores its new stocks and stops at the third row, although "next" says more.
  Reply("334001",
        {{"OutBlock1", json::array({RankRow("111130", 1), RankRow("111140", 2),
                                    RankRow("111110", 99), RankRow("111150", 3)})},
         {"OutBlock2", json::array({{{"next", 1}}})},
         {"NextBlock1", json::array({{{"seq", 6}, {"shtcode", "111150"}, {"gubunreate", 0.5}}})}});
  // The second request takes both the position and the id from the first; the position reaches the
  // server in NextBlock1, which the first page did not send.
  auto second = Send(std::make_shared<DSO::TRequest334001>(total, 3, 1, 2, 0, first->NextData(),
                                                           first->NextReqId(), Recorder()));
  const json next = sim_.Inputs("334001")["NextBlock1"][0];
  EXPECT_EQ(next["seq"], 2);
  EXPECT_EQ(next["shtcode"], "111120");
  // The rate arrives as "gubunreate" but goes out as "gubunrate"; the two spellings belong to the
  // reply and the request and cannot be swapped.
  EXPECT_DOUBLE_EQ(next["gubunrate"].get<double>(), 1.25);
  // Rows are read in order: 111130 and 111140 are stored, then 111110 is already in total and
  // reading stops before 111150. NextReqId returns to -1, as there is no further page to ask for.
  EXPECT_TRUE(second->IsEnded());
  EXPECT_FALSE(second->NextExists());
  EXPECT_TRUE(second->IsReqDone());
  EXPECT_EQ(second->NextReqId(), -1);
  EXPECT_EQ(second->ResultDic().size(), 2u);
  EXPECT_EQ(total.size(), 4u);
  EXPECT_DOUBLE_EQ(total["111110"].PER, 8.12);  // the collected stock keeps its first page
  EXPECT_EQ(total.count("111150"), 0u);
  EXPECT_EQ(done_.size(), 2u);
}

TEST_F(HtsFinanceRequestsTest, OneStocksRatiosOnlyFromARowOfThatStock) {
  struct Case {
    std::string rowCode;
    bool valid;
    double per;
  };
  // The row for 111120 must be refused although its figures are readable, since 111110 was asked
  // for; the values then stay 0. The matching row gives 8.12, cut from 8.129.
  for (const Case& c : std::vector<Case>{{"111110", true, 8.12}, {"111120", false, 0}}) {
    Reply("334001", {{"OutBlock1", json::array({RankRow(c.rowCode, 8.129)})}});
    auto ratios = Send(std::make_shared<DSO::TRequest334001Stock>("111110", Recorder()));
    EXPECT_EQ(ratios->IsDataValid(), c.valid) << c.rowCode;
    EXPECT_NEAR(ratios->StockFinanceData().PER, c.per, 1e-6) << c.rowCode;
    EXPECT_EQ(ratios->StockFinanceData().LoanVol, c.valid ? 7 : 0) << c.rowCode;
  }
  EXPECT_EQ(InKeys("334001"), (std::vector<std::string>{"formgubun", "gubun", "gubun2", "gubun3",
                                                        "janggubun", "jongcode"}));
  EXPECT_EQ(In("334001")["gubun3"], 1);
  EXPECT_EQ(In("334001")["jongcode"], "111110");
  EXPECT_EQ(done_.size(), 2u);
}

TEST_F(HtsFinanceRequestsTest, TheEstimateComesFromTheFirstColumnThatHoldsAYear) {
  // The first digit of a grid name is the figure, such as 1 for sales and 3 for net profit, and
  // the second is the column: grid12 is the sales of column 2.
  const json grid = json::array({{{"grid11", 100.0},
                                  {"grid21", 10.0},
                                  {"grid31", 5.0},
                                  {"grid12", 200.0},
                                  {"grid22", 20.0},
                                  {"grid32", 6.0}}});
  struct Case {
    json years;
    std::string date;
    double sales, net;
  };
  // A header's last two digits plus one give the year: "2023/24" becomes 2000 + 24 + 1 = 2025 from
  // column 1. In the second case the empty first header moves the choice to column 2, where "24"
  // gives 2025 with the amounts 200 and 6. In the third case no header holds a year: a word, 0, an
  // empty text and a negative number are passed over.
  for (const Case& c : std::vector<Case>{
           {{{"yy", "2023/24"}, {"yy1", "25"}}, "2025", 100, 5},
           {{{"yy", ""}, {"yy1", "24"}}, "2025", 200, 6},
           {{{"yy", "합계"}, {"yy1", "0"}, {"yy2", ""}, {"yy3", "-3"}}, "", 0, 0},
       }) {
    Reply("333013", {{"OutBlock1", json::array({c.years})}, {"OutBlock2", grid}});
    auto screen =
        Send(std::make_shared<DSO::TRequest333013>(DSO::TGrowthScreenInputs{}, Recorder()));
    if (c.date.empty()) {
      EXPECT_TRUE(screen->ResultArrays().empty()) << c.years.dump();
      continue;
    }
    ASSERT_EQ(screen->ResultArrays().size(), 1u) << c.years.dump();
    const TFinanceDataDetail& d = screen->ResultArrays()[0];
    EXPECT_EQ(d.DateText, c.date);
    EXPECT_TRUE(d.IsForecast);
    EXPECT_DOUBLE_EQ(d.SalesAmt, c.sales);
    EXPECT_DOUBLE_EQ(d.NetProfit, c.net);
  }
}

TEST_F(HtsFinanceRequestsTest, AmountTextsOfTheQuarterlyResults) {
  struct Case {
    std::string text;
    double value;
    bool estimate;
  };
  // Amounts are divided by 100 and cut to one decimal: "(1,234)" loses its comma, gives 12.34 and
  // then 12.3, and the round brackets mark an estimate. The tag in double braces is removed, so
  // 2,345 gives 23.4 and no estimate. A text that is not a whole number, such as "12.5", gives 0.
  for (const Case& c : std::vector<Case>{{"(1,234)", 12.3, true},
                                         {"-250", -2.5, false},
                                         {"{{잠정}} 2,345", 23.4, false},
                                         {"12.5", 0, false},
                                         {"N/A", 0, false},
                                         {"", 0, false}}) {
    bool estimate = false;
    EXPECT_DOUBLE_EQ(DSO::TRequest337012::ReadAmount(c.text, estimate), c.value) << c.text;
    EXPECT_EQ(estimate, c.estimate) << c.text;
  }
}

TEST_F(HtsFinanceRequestsTest, QuarterlyResultsFillOnePeriodEntryPerItem) {
  // Column 1 has no date, so its value "77" has no period to go to. The last column, datee, holds
  // the estimate.
  const json periods = json::array({{{"date0", "2024/12"}, {"date1", ""}, {"datee", "2025/03"}}});
  Reply("337012", {{"OutBlock1", periods},
                   {"OutBlock2", json::array({{{"jongname", "111110/한빛전자"},
                                               {"value0", "1,000"},
                                               {"value1", "77"},
                                               {"valuee", "(1,100)"}}})}});
  // The second argument picks the item: 0 fills SalesAmt, 1 BizProfit. An answer is added to the
  // period entries left by the previous one, so "1,000" and "-250" end up together in 2024/12 as
  // 10.0 and -2.5.
  Send(std::make_shared<DSO::TRequest337012>("111110", 0, 0, 0, 1, Recorder()));
  Reply(
      "337012",
      {{"OutBlock1", periods},
       {"OutBlock2",
        json::array({{{"jongname", "111110/한빛전자"}, {"value0", "-250"}, {"valuee", "300"}}})}});
  Send(std::make_shared<DSO::TRequest337012>("111110", 1, 0, 0, 1, Recorder()));
  // A reply without a stock name stores nothing.
  Reply("337012", {{"OutBlock1", periods},
                   {"OutBlock2", json::array({{{"jongname", ""}, {"value0", "999"}}})}});
  Send(std::make_shared<DSO::TRequest337012>("111110", 2, 0, 0, 1, Recorder()));

  const auto cached = Cached("111110");
  ASSERT_EQ(cached.size(), 2u);  // the empty period is skipped
  EXPECT_DOUBLE_EQ(cached.at("2024/12").SalesAmt, 10.0);
  EXPECT_DOUBLE_EQ(cached.at("2024/12").BizProfit, -2.5);
  EXPECT_FALSE(cached.at("2024/12").IsForecast);
  EXPECT_DOUBLE_EQ(cached.at("2025/03").SalesAmt, 11.0);
  EXPECT_DOUBLE_EQ(cached.at("2025/03").BizProfit, 3.0);
  // The second answer gives "300" without brackets for this period; it must not reset the flag set
  // by "(1,100)".
  EXPECT_TRUE(cached.at("2025/03").IsForecast);  // an estimate stays one
  EXPECT_EQ(cached.at("2025/03").NetProfit, 0);
  EXPECT_EQ(In("337012")["itemgbn"], 2);
  EXPECT_EQ(In("337012")["exptgbn"], 1);
  EXPECT_EQ(done_.size(), 3u);
}

TEST_F(HtsFinanceRequestsTest, TheShownPeriodsAreTheNearestEstimatesAndTheLatestActuals) {
  struct Case {
    int estimates, actuals;
    std::vector<std::string> shown;  // first, second, last
    size_t count;
  };
  // At most ten periods are shown, newest first. In the second case nine places go to actuals and
  // the nearest estimate takes the tenth, so 2024/09 is left out. With only five actuals there is
  // room for both estimates, which gives 7.
  for (const Case& c : std::vector<Case>{{0, 12, {"2023/12", "2023/09", "2021/09"}, 10},
                                         {2, 12, {"2024/06", "2023/12", "2021/12"}, 10},
                                         {2, 5, {"2024/09", "2024/06", "2022/12"}, 7}}) {
    // The sums 12, 14 and 7 give the codes 111122, 111124 and 111117, so no case finds the cached
    // periods of another.
    const std::string code = "1111" + std::to_string(10 + c.estimates + c.actuals);
    std::vector<TFinanceDataDetail> details;
    // Actual quarters back from 2023/12, estimates forward from 2024/06; one empty entry.
    for (int i = 0; i < c.actuals; ++i) {
      const int month = 12 - 3 * (i % 4);
      details.push_back(Period(platform::Format("%d/%.2d", 2023 - i / 4, month), 1 + i));
    }
    for (int i = 0; i < c.estimates; ++i) {
      details.push_back(Period(platform::Format("2024/%.2d", 6 + 3 * i), 50, true));
    }
    // This would be the newest period, so it would come first if entries without amounts were not
    // left out.
    details.push_back(Period("2025/03", 0));
    Cache(code, details);
    const auto shown = DSO::TRequest337012(code, 0, 0, 0, 1, nullptr).ResultArrays();
    ASSERT_EQ(shown.size(), c.count) << code;
    EXPECT_EQ(shown[0].DateText, c.shown[0]) << code;
    EXPECT_EQ(shown[1].DateText, c.shown[1]) << code;
    EXPECT_EQ(shown.back().DateText, c.shown[2]) << code;
  }
}

TEST_F(HtsFinanceRequestsTest, StatementsNeedSalesOperatingAndNetProfit) {
  const auto row = [](const char* name, double first) {
    // value1 to value10 rise by 1 and carry .129, so that column order and the cut to two decimals
    // can both be seen: with first = 10, value10 is 19.129 and must give 19.12.
    json r{{"name", name}};
    for (int i = 1; i <= 10; ++i) r["value" + std::to_string(i)] = first + i - 1 + 0.129;
    return r;
  };
  const json dates1 = json::array({{{"date1", "2024/12"},
                                    {"date2", "2024/09"},
                                    {"date3", "2024/06"},
                                    {"date4", "2024/03"},
                                    {"date5", "2023/12"}}});
  const json dates3 = json::array({{{"date6", "2023/09"},
                                    {"date7", "2023/06"},
                                    {"date8", "2023/03"},
                                    {"date9", "2022/12"},
                                    {"date10", "2022/09"}}});

  // No net profit: invalid, the summary line and the missing net-profit line.
  Reply("337021", {{"OutBlock1", dates1},
                   {"OutBlock3", dates3},
                   {"OutBlock2", json::array({row("매출액", 100), row("영업이익", 10)})}});
  auto partial = Send(std::make_shared<DSO::TRequest337021>("111110", 0, 0, 0, Recorder()));
  EXPECT_FALSE(partial->IsValid());
  const auto missing = Logged("재무조회_누락");
  // One summary line plus one line for the missing figure, which here is net profit alone.
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_TRUE(missing[0].starts_with("StockName=")) << missing[0];
  EXPECT_NE(missing[0].find("|StockCode=111110|RowCount=2|"), std::string::npos) << missing[0];
  EXPECT_TRUE(missing[1].starts_with("-->누락|당기순이익|StockName=")) << missing[1];

  // "영업손익" is the operating profit; a cost-of-sales row is never taken, even one that names
  // net profit.
  logs_.clear();
  Reply("337021",
        {{"OutBlock1", dates1},
         {"OutBlock3", dates3},
         {"OutBlock2", json::array({row("매출액(수익)", 100), row("영업손익", 10),
                                    row("당기순이익", 4), row("당기순이익 대비 매출원가", 900)})}});
  auto full = Send(std::make_shared<DSO::TRequest337021>("111110", 0, 1, 0, Recorder()));
  EXPECT_TRUE(full->IsValid());
  EXPECT_TRUE(Logged("재무조회_누락").empty());
  const auto& data = full->FinaceData();
  EXPECT_EQ(data.PeriodType, ::Data::Types::TFinanceDataPeriodType::ftYear);
  EXPECT_EQ(data.Values[0].DateText, "2024/12");
  EXPECT_EQ(data.Values[9].DateText, "2022/09");
  EXPECT_DOUBLE_EQ(data.Values[0].SalesAmt, 100.12);
  EXPECT_DOUBLE_EQ(data.Values[9].BizProfit, 19.12);
  // 4.12 comes from the third row; the fourth also contains the words for net profit and would
  // have given 900.12.
  EXPECT_DOUBLE_EQ(data.Values[0].NetProfit, 4.12);
  EXPECT_GT(data.Values[0].BizProfitPercnt, 0);  // derived once valid
  EXPECT_EQ(InKeys("337021"),
            (std::vector<std::string>{"congbn", "datagbn", "jongcode", "setlgbn"}));
}

class HtsFinanceChainsTest : public HtsFinanceRequestsTest {
 protected:
  void QuarterReply(const char* value) {
    Reply(
        "337012",
        {{"OutBlock1", json::array({{{"date0", "2024/09"}, {"date1", "2024/12"}}})},
         {"OutBlock2",
          json::array({{{"jongname", "111110/한빛전자"}, {"value0", value}, {"value1", value}}})}});
  }
};

TEST_F(HtsFinanceChainsTest, TheAnnualEstimateAsksWithTheGridFlagsOnly) {
  Reply("333013", {{"OutBlock1", json::array({{{"yy", "2024/25"}}})},
                   {"OutBlock2", json::array({{{"grid11", 300.0}}})}});
  std::vector<std::pair<std::string, size_t>> seen;
  ASSERT_TRUE(Requests().Request333013_AnnualForecast(
      "111110", [&](const std::string& code, const std::vector<TFinanceDataDetail>& arrays) {
        seen.emplace_back(code, arrays.size());
        ASSERT_EQ(arrays.size(), 1u);
        EXPECT_EQ(arrays[0].DateText, "2026");
        EXPECT_DOUBLE_EQ(arrays[0].SalesAmt, 300.0);
      }));
  Run();
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, size_t>>{{"111110", 1}}));
  const json in = In("333013");
  // The full set of inputs goes out even though the question needs only the four grid flags and
  // the stock code; unused ones such as finance are sent as 0.
  EXPECT_EQ(in.size(), 35u);
  for (const char* grid : {"grid1", "grid2", "grid3", "grid4"}) EXPECT_EQ(in[grid], 1) << grid;
  EXPECT_EQ(in["jongcode"], "111110");
  EXPECT_EQ(in["finance"], 0);
  EXPECT_EQ(in["cherate"], 0.0);
  EXPECT_EQ(sim_.Calls("QZA_SetTRFieldDouble"), 1);  // the one double input
}

TEST_F(HtsFinanceChainsTest, TheQuarterChainAsksThreeItemsApartAndClearsTheCache) {
  // A leftover period that must not get into the new result: the cache for the stock is emptied as
  // soon as the chain is requested, before any answer.
  Cache("111110", {Period("2020/03", 5)});
  const int before = sim_.Calls("QZA_Request");
  std::vector<std::vector<TFinanceDataDetail>> results;
  ASSERT_TRUE(Requests().Request337012(
      "111110", [&](const std::string& code, const std::vector<TFinanceDataDetail>& arrays) {
        EXPECT_EQ(code, "111110");
        results.push_back(arrays);
      }));
  EXPECT_TRUE(Cached("111110").empty());
  for (int item = 0; item < 3; ++item) {
    // The reply is scripted before the wait ends because the step sends and reads it at that
    // moment: 249 sends nothing, 1 more sends exactly one request. The values 100, 200 and 300
    // become 1.0, 2.0 and 3.0.
    QuarterReply(std::to_string(100 * (item + 1)).c_str());
    Run(249);
    EXPECT_EQ(sim_.Calls("QZA_Request"), before + item) << item;
    Run(1);
    EXPECT_EQ(sim_.Calls("QZA_Request"), before + item + 1) << item;
    EXPECT_EQ(In("337012")["itemgbn"], item);
  }
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(results[0].size(), 2u);
  EXPECT_EQ(results[0][0].DateText, "2024/12");
  EXPECT_DOUBLE_EQ(results[0][0].SalesAmt, 1.0);
  EXPECT_DOUBLE_EQ(results[0][0].BizProfit, 2.0);
  EXPECT_DOUBLE_EQ(results[0][0].NetProfit, 3.0);
  // The cache is emptied again once the caller has its answer, and a further wait starts no fourth
  // request.
  EXPECT_TRUE(Cached("111110").empty());
  Run(1000);
  EXPECT_EQ(sim_.Calls("QZA_Request"), before + 3);
}

TEST_F(HtsFinanceChainsTest, AFailingQuarterStepStillAnswersTheCaller) {
  QuarterReply("100");
  std::vector<std::vector<TFinanceDataDetail>> results;
  ASSERT_TRUE(Requests().Request337012(
      "111110", [&](const std::string&, const std::vector<TFinanceDataDetail>& arrays) {
        results.push_back(arrays);
      }));
  Run(250);
  // Only the second step gets this error. The third reads the earlier reply again, which is why
  // NetProfit is 1.0 while BizProfit stays 0.
  sim_.Script("337012", R"({"result": "error"})");
  Run(250);
  Run(250);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(results[0].size(), 2u);
  EXPECT_DOUBLE_EQ(results[0][0].SalesAmt, 1.0);
  EXPECT_EQ(results[0][0].BizProfit, 0);  // the failed item is missing
  EXPECT_DOUBLE_EQ(results[0][0].NetProfit, 1.0);
  EXPECT_TRUE(Cached("111110").empty());
}

TEST_F(HtsFinanceChainsTest, FinanceBuildersKeepTheServiceHours) {
  DSO::TStockFinanceDic total;
  // At hour 3 the four builders refuse with false; at hour 10 the same ranking request is
  // accepted.
  SetHour(3);
  EXPECT_FALSE(Requests().Request337012("111110", nullptr));
  EXPECT_FALSE(Requests().Request333013_AnnualForecast("111110", nullptr));
  EXPECT_FALSE(Requests().Request334001(total, 1, 2, {}, -1, nullptr));
  EXPECT_FALSE(Requests().Request337021("111110", 0, 0, 0, nullptr));
  SetHour(10);
  Reply("334001", {{"OutBlock1", json::array({RankRow("111110", 1)})}});
  EXPECT_TRUE(Requests().Request334001(total, 1, 2, {}, -1, nullptr));
  Run();
  EXPECT_EQ(In("334001")["janggubun"], 3);
  EXPECT_EQ(In("334001")["formgubun"], 0);
}

}  // namespace
