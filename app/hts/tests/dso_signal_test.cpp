#include "app/hts/dso/signal_requests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/hts/tests/dso_fixture.h"
#include "platform/date_time.h"
#include "platform/format.h"

namespace {

using hts_test::DsoFixture;
using nlohmann::json;
namespace DSO = Hts::Quorel::Requests::DSO;
using Hts::Quorel::Requests::Requests;
using Hts::Quorel::Requests::TRequest;

class HtsSignalRequestsTest : public DsoFixture {
 protected:
  // Fixes the year at 2026, so Day(1, 5) matches the reply text "2026/01/05" and the outgoing text
  // "20260105".
  static platform::TDateTime Day(int month, int day) {
    return platform::EncodeDate(2026, month, day);
  }
};

TEST_F(HtsSignalRequestsTest, StockFlowsKeepTheLaterRowOfADateSkipNonDatesAndListNewestFirst) {
  // Only the date and two of the flow columns vary. The fractions in "debirate" and "volume" are
  // there to show how decimals are cut.
  const auto row = [](const char* date, double fore, double fore1) {
    return json{{"date", date},      {"fore", fore},   {"ki", 2.0},          {"fore1", fore1},
                {"fore2", 0.5},      {"curjuka", 5100}, {"debi", -30},       {"debirate", -0.589},
                {"volume", 12345.9}, {"prog", 7.0}};
  };
  // Of these four rows two survive: 2 January occurs twice and its second row replaces the first,
  // and the row whose date is a word is dropped.
  Reply("323036", {{"OutBlock2", json::array({row("2026/01/02", 1, 1), row("2026/01/05", 2, 2),
                                              row("장중", 9, 9), row("2026/01/02", 3, 3)})}});
  auto flows = Send(std::make_shared<DSO::TRequest323036>(20, 1, "111110", 0, 1, 0, "",
                                                          "20260105", Recorder()));
  const auto& days = flows->ResultArrays();
  ASSERT_EQ(days.size(), 2u);
  // The reply lists 2 January before 5 January, so this order comes from sorting by date and not
  // from the order of arrival.
  EXPECT_EQ(days[0].T, Day(1, 5));
  EXPECT_EQ(days[1].T, Day(1, 2));
  EXPECT_DOUBLE_EQ(days[1].F, 3);  // the later row of the same date
  // M is the sum of two columns: "fore1" 3 plus "fore2" 0.5 gives 3.5.
  EXPECT_DOUBLE_EQ(days[1].M, 3.5);
  EXPECT_DOUBLE_EQ(days[0].K, 2);
  EXPECT_DOUBLE_EQ(days[0].PR, 7);
  EXPECT_EQ(days[0].C, 5100);
  EXPECT_EQ(days[0].CH, -30);
  // The rate is cut toward zero after two decimals: -0.589 becomes -0.58, where rounding would
  // give -0.59. The volume loses its fraction the same way, 12345.9 becoming 12345.
  EXPECT_DOUBLE_EQ(days[0].CR, -0.58);
  EXPECT_EQ(days[0].V, 12345);
  EXPECT_EQ(done_.size(), 1u);
  EXPECT_EQ(flows->ReqJO()["jongcode"], "111110");
  EXPECT_EQ(In("323036")["enddate"], "20260105");
  EXPECT_EQ(In("323036")["readcount"], 20);
}

TEST_F(HtsSignalRequestsTest, TheBuilderOfStockFlowsAsksForTheStocksMarketWithoutAStartDate) {
  Reply("323036", {{"OutBlock2", json::array()}});
  // Starts as true so that a callback that never runs fails the test, just as an error would.
  bool failed = true;
  ASSERT_TRUE(Requests().Request323036(30, "111110", 1, 0, 2, Day(1, 5),
                                       [&](TRequest* r) { failed = r->IsError(); }));
  Run();
  EXPECT_FALSE(failed);
  const json in = In("323036");
  // The caller passes no market. The builder looks it up from the stock code, so the expected
  // value comes from the same lookup.
  EXPECT_EQ(in["jang_gubun"], lib_->GetJangCode("111110"));
  EXPECT_EQ(in["startdate"], "");
  EXPECT_EQ(in["enddate"], "20260105");
  EXPECT_EQ(in["meme_gubun"], 2);
}

// The row without a readable date is skipped, so its 99.0 must not show up in the list or in the
// record.
TEST_F(HtsSignalRequestsTest, FourGroupFlowsTakeTheLastRowAsTheirRecord) {
  Reply("323038",
        {{"OutBlock2",
          json::array({{{"date", "2026/01/05"}, {"for_sun", 12.7}, {"ki_sun", -4.9}},
                       {{"date", "없음"}, {"for_sun", 99.0}},
                       {{"date", "2026/01/02"}, {"for_sun", 8.2}, {"ant_sun", 3.0}}})}});
  auto flows = Send(std::make_shared<DSO::TRequest323038>(10, "111110", Day(1, 5), Recorder()));
  ASSERT_EQ(flows->ResultArray().size(), 2u);
  EXPECT_EQ(flows->ResultArray()[0].T, Day(1, 5));
  // Values are cut toward zero to whole numbers: 12.7 becomes 12 and -4.9 becomes -4, not -5.
  EXPECT_DOUBLE_EQ(flows->ResultArray()[0].F, 12);
  EXPECT_DOUBLE_EQ(flows->ResultArray()[0].K, -4);
  // The last row taken, an older date than the first.
  EXPECT_EQ(flows->SPData().T, Day(1, 2));
  EXPECT_EQ(flows->SPData().S, "111110");
  // Only the last row carries "ant_sun", so the 3 proves that the record was filled from that row.
  EXPECT_DOUBLE_EQ(flows->SPData().R, 3);
  const json in = In("323038");
  EXPECT_EQ(in["sun_gubun"], 1);
  EXPECT_EQ(in["day_gubun"], 0);
  EXPECT_EQ(in["startdate"], "");
  EXPECT_EQ(in["enddate"], "20260105");
}

TEST_F(HtsSignalRequestsTest, IndexFlowsReadTheFirstSixtyRows) {
  json rows = json::array();
  // 75 rows exceed the 60 that are read. Each row carries its own index as "foresun" and the
  // negated index as "gigwansun", so a value tells which row it came from.
  for (int i = 0; i < 75; ++i) {
    // Newest first, one day apart.
    const platform::TDateTime day = Day(3, 31) - i;
    rows.push_back({{"date", platform::FormatDateTime("yyyy/mm/dd", day)},
                    {"foresun", i},
                    {"gigwansun", -i},
                    {"jisujuka", 2501.237},
                    {"money", 10.129},
                    {"volume", 3.5}});
  }
  Reply("324008", {{"OutBlock2", rows}});
  auto flows =
      Send(std::make_shared<DSO::TRequest324008>(1, "001", "20260331", 0, 100, Recorder()));
  const auto& days = flows->ResultArray();
  // The limit belongs to the reading side: the request still asks for 100 rows, as the "readcount"
  // check below shows. The last row kept is index 59, dated 59 days before 31 March.
  ASSERT_EQ(days.size(), 60u);
  EXPECT_EQ(days.front().T, Day(3, 31));
  EXPECT_EQ(days.back().T, Day(3, 31) - 59);
  EXPECT_DOUBLE_EQ(days.back().F, 59);
  EXPECT_DOUBLE_EQ(days.back().K, -59);
  // Two decimals are kept and the rest is cut: 2501.237 becomes 2501.23 and 10.129 becomes 10.12,
  // where rounding would give 2501.24 and 10.13.
  EXPECT_DOUBLE_EQ(days[0].jisujuka, 2501.23);
  EXPECT_DOUBLE_EQ(days[0].money, 10.12);
  EXPECT_DOUBLE_EQ(days[0].volume, 3.5);
  // The sector code goes out as a number, so "001" loses its leading zeros.
  EXPECT_EQ(In("324008")["upcode"], 1);
  EXPECT_EQ(In("324008")["readcount"], 100);

  // A sector code that is not a number goes out as -1.
  Send(std::make_shared<DSO::TRequest324008>(1, "K1", "20260331", 0, 100, Recorder()));
  EXPECT_EQ(In("324008")["upcode"], -1);
}

TEST_F(HtsSignalRequestsTest, TheRankingGathersTwoPagesAndTheLaterPageWins) {
  // Both page requests write into this one dictionary through a pointer, so it has to outlive
  // them.
  DSO::TSPDataDic ranking;
  struct Page {
    int reqId = 0, nextReqId = 0, nextKey = 0;
    bool done = false;
    size_t ownRows = 0;
  };
  std::vector<Page> pages;
  // Copies the paging state while the callback runs, since a builder returns only a bool and no
  // request to look at later. The cast holds only because this callback is given to
  // Request323040General alone.
  const auto record = [&](TRequest* r) {
    auto* page = static_cast<DSO::TRequest323040Genral*>(r);
    pages.push_back({r->ReqId(), r->NextReqId(), page->NextKey(), r->IsReqDone(),
                     page->RequestDic().size()});
  };
  // "next" 1 together with a key in "NextBlock1" announces a further page. The second stock comes
  // again on that page with another value.
  Reply("323040", {{"OutBlock1", json::array({{{"next", 1}, {"edate", "20260105"}}})},
                   {"NextBlock1", json::array({{{"bytekey", 77}}})},
                   {"OutBlock2", json::array({{{"jongcode", "111110"}, {"for_sun", 1.5}},
                                              {{"jongcode", "111120"}, {"for_sun", 2.0}}})}});
  // The count is taken before the request, so the check after it compares against the calls made
  // up to here.
  const int releases = sim_.Calls("QZA_ReleaseData");
  // The pair -1 and 0 asks for a first page. A following page passes the id and key that the page
  // before it reported.
  ASSERT_TRUE(Requests().Request323040General(&ranking, Day(1, 5), 2, 1, -1, 0, record));
  Run();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_FALSE(pages[0].done);
  // While pages remain, the next request id equals the page's own id, so the follow-up continues
  // the same library request. After the last page it is -1.
  EXPECT_EQ(pages[0].nextReqId, pages[0].reqId);
  EXPECT_EQ(pages[0].nextKey, 77);
  // The library keeps the page's data for the next one.
  EXPECT_EQ(sim_.Calls("QZA_ReleaseData"), releases);
  EXPECT_EQ(sim_.State()["lastReleaseData"], 0);
  const json first = In("323040");
  EXPECT_EQ(first["jang_gubun"], 0);
  EXPECT_EQ(first["sun_gubun"], 2);
  EXPECT_EQ(first["day_gubun"], 1);
  EXPECT_EQ(first["startdate"], "20260105");
  std::vector<int> excepts;
  for (const char* field : {"except1", "except2", "except3", "except4", "except5", "except6"}) {
    excepts.push_back(first[field].get<int>());
  }
  // The six exclusion flags are not arguments of the builder call; it sends this fixed pattern.
  EXPECT_EQ(excepts, (std::vector<int>{1, 1, 0, 0, 1, 1}));

  // "next" 0 ends the ranking. Stock 111120 returns with 5.25 in place of 2.0, and 111130 is new.
  Reply("323040", {{"OutBlock1", json::array({{{"next", 0}, {"edate", "20260105"}}})},
                   {"OutBlock2", json::array({{{"jongcode", "111120"}, {"for_sun", 5.25}},
                                              {{"jongcode", "111130"}, {"mem_sun", -1.0}}})}});
  ASSERT_TRUE(Requests().Request323040General(&ranking, Day(1, 5), 2, 1, pages[0].nextReqId,
                                              pages[0].nextKey, record));
  Run();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(pages[1].done);
  EXPECT_EQ(pages[1].nextReqId, -1);
  // The request's own dictionary holds just the two rows of its page, while the shared one has
  // grown to three stocks.
  EXPECT_EQ(pages[1].ownRows, 2u);
  // The key from the first reply has to travel back in the input's "NextBlock1", otherwise the
  // library could not tell where to continue.
  EXPECT_EQ(sim_.Inputs("323040")["NextBlock1"][0]["bytekey"], 77);
  ASSERT_EQ(ranking.size(), 3u);
  EXPECT_DOUBLE_EQ(ranking["111110"].F, 1.5);
  EXPECT_DOUBLE_EQ(ranking["111120"].F, 5.25);
  EXPECT_DOUBLE_EQ(ranking["111130"].M, -1.0);
  EXPECT_EQ(ranking["111130"].T, Day(1, 5));
  EXPECT_EQ(ranking["111130"].S, "111130");
}

TEST_F(HtsSignalRequestsTest, TheRankingReadFromItsDocumentAsksTheSame) {
  // This request is never sent, so it needs neither a dictionary nor a callback. It only supplies
  // the document from which the second request is built.
  DSO::TRequest323040Genral typed(nullptr, Day(1, 5), 0, 2, 1, 0, 1, 0, "", 1000, 1, 0, 0, 0, 0,
                                  0, 1, 1, 0, 0, 1, 1, 0, 0, 0, -1, 0, nullptr);
  Reply("323040", {{"OutBlock2", json::array()}});
  auto fromJO = Send(std::make_shared<DSO::TRequest323040Genral>(typed.ReqJO(), Recorder()));
  // Equal documents show that writing the request out and reading it back loses no field.
  EXPECT_EQ(fromJO->ReqJO(), typed.ReqJO());
  EXPECT_EQ(fromJO->Date(), Day(1, 5));
  EXPECT_EQ(In("323040")["curjuka"], 1000);
  EXPECT_EQ(In("323040")["enddate"], "20260105");
  EXPECT_EQ(fromJO->ReqType(), Hts::Quorel::Requests::TReqType::rtEtc);
  // The page's data must outlive the reply for a following page, so this request does not release
  // it by itself.
  EXPECT_FALSE(fromJO->AutoReleseData());
}

TEST_F(HtsSignalRequestsTest, SignalsOfOneStockGatherUnderItsCode) {
  const auto row = [](const char* name, int price) {
    return json{{"jongname", name}, {"basedate", "20260105"}, {"fightjuka", price},
                {"sellrate", 1.25}, {"signal", "B"}};
  };
  // The code is the part of "jongname" before the slash. The first and third rows share 111110 and
  // end up in one list, in the order they arrived.
  Reply("308005", {{"OutBlock1", json::array({{{"next", 0x100}}})},
                   {"OutBlock2", json::array({row("111110/한빛전자", 100), row("111120/새솔", 200),
                                              row("111110/한빛전자", 300)})}});
  auto signals = Send(std::make_shared<DSO::TRequest308005>(3, "", Recorder()));
  const TJsonObject& resp = signals->RespJO();
  ASSERT_EQ(resp["111110"].size(), 2u);
  // The code is added to each row under "#", while "jongname" keeps its full text.
  EXPECT_EQ(resp["111110"][0]["#"], "111110");
  EXPECT_EQ(resp["111110"][0]["fightjuka"], 100);
  EXPECT_EQ(resp["111110"][1]["fightjuka"], 300);
  EXPECT_EQ(resp["111110"][1]["jongname"], "111110/한빛전자");
  EXPECT_DOUBLE_EQ(resp["111110"][1]["sellrate"].get<double>(), 1.25);
  EXPECT_EQ(resp["111120"].size(), 1u);
  EXPECT_EQ(In("308005")["dummy"], 3);
  EXPECT_EQ(signals->ReqType(), Hts::Quorel::Requests::TReqType::rtTodayPick);
  // Count is the number of rows received, 3, not the number of stocks, 2.
  EXPECT_TRUE(LoggedWith("DSO_TODAYPICKS", "--------------> 매매시그널 수신|유형=3|Count=3"));
  std::string raw = "신호=3|테스트|";
  // Builds the separator that ends the raw log entry: 49 pairs, 98 characters.
  for (int i = 0; i < 49; ++i) raw += "-=";
  EXPECT_TRUE(LoggedWith("DSO_TODAYPICKS_RAW", raw));
  // Only the low byte of "next" announces a further page, which is never asked for.
  EXPECT_FALSE(AnyLogContains("매매시그널-NEXT"));
  // The low byte of 0x101 is 1, so the notice is logged, whereas 0x100 has a low byte of 0. This
  // reply has no rows at all, yet the request still completes and counts as the second one done.
  Reply("308005", {{"OutBlock1", json::array({{{"next", 0x101}}})}});
  Send(std::make_shared<DSO::TRequest308005>(3, "", Recorder()));
  EXPECT_TRUE(AnyLogContains("매매시그널-NEXT !!!!"));
  EXPECT_EQ(done_.size(), 2u);
}

TEST_F(HtsSignalRequestsTest, TheIntradayEstimateAsksForTheStocksMarketAndReadsEveryRow) {
  Reply("323037", {{"OutBlock1", json::array({{{"seq", "1"}, {"fore", 1.5}, {"curjuka", 100}},
                                              {{"seq", "2"}, {"tuja", -2.5}}})}});
  // The builder takes this dictionary but the request leaves it empty; the rows are found only in
  // the response document.
  DSO::TSPDataDic unread;
  TJsonObject rows;
  ASSERT_TRUE(Requests().Request323037(&unread, "111110", [&](TRequest* r) {
    rows = r->RespJO()["OutBlock1"];
  }));
  Run();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["seq"], "1");
  EXPECT_DOUBLE_EQ(rows[0]["fore"].get<double>(), 1.5);
  EXPECT_EQ(rows[0]["curjuka"], 100);
  EXPECT_DOUBLE_EQ(rows[1]["tuja"].get<double>(), -2.5);
  EXPECT_EQ(In("323037")["jang_gubun"], lib_->GetJangCode("111110"));
  EXPECT_EQ(In("323037")["vol_gubun"], 0);
  EXPECT_TRUE(unread.empty());
}

// Both screening requests run through the same checks. They differ in their field list and in the
// one field named by ownKind.
TEST_F(HtsSignalRequestsTest, ScreeningListsWriteEveryFieldOfTheirDocumentAndKeepTheLogicIndex) {
  struct Case {
    const char* dsoId;
    const char* ownKind;
    const std::vector<const char*>& fields;
  };
  for (const Case& c : {Case{"336200", "gubunprofit", DSO::TRequest336200::Fields()},
                        Case{"336203", "gubunym", DSO::TRequest336203::Fields()}}) {
    SCOPED_TRACE(c.dsoId);
    // Numbers as texts read too; "trend2" is missing and goes out as 0.
    const TJsonObject document = {
        {"condnum", 4}, {"conds", "A&B"}, {c.ownKind, 2}, {"except6", "1"}, {"curjuka", 5000}};
    Reply(c.dsoId, {{"OutBlock1", json::array({{{"next", 1}, {"querytime", "101500"}}})},
                    {"OutBlock2", json::array({{{"jongname", "111110/한빛전자"}, {"rate", 2.5}},
                                               {{"jongname", "111120/새솔"}, {"std", 7}}})}});
    // Filled inside the callback and checked after Run, because the builder gives the test no
    // request to hold.
    TJsonObject reqJO, resp;
    std::pair<int, int> kept;
    std::string className;
    const auto keep = [&](TRequest* r) {
      reqJO = r->ReqJO();
      resp = r->RespJO();
      // The cast goes to the base class shared by both requests, so one callback serves either
      // case.
      auto* screening = static_cast<DSO::TRequestScreening*>(r);
      kept = {screening->TradeLogicIndex(), screening->SignalVolume()};
      className = r->ClassName();
    };
    ASSERT_TRUE(c.dsoId == std::string("336200")
                    ? Requests().Request336200(5, 1200, document, keep)
                    : Requests().Request336203(5, 1200, document, keep));
    Run();
    // The two condition fields are not part of Fields() and are added by hand. The list is then
    // sorted to match the order in which InKeys returns the names.
    std::vector<std::string> expected = {"condnum", "conds"};
    expected.insert(expected.end(), c.fields.begin(), c.fields.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(InKeys(c.dsoId), expected);
    const json in = In(c.dsoId);
    EXPECT_EQ(in["condnum"], 4);
    EXPECT_EQ(in["conds"], "A&B");
    EXPECT_EQ(in[c.ownKind], 2);
    EXPECT_EQ(in["except6"], 1);
    EXPECT_EQ(in["curjuka"], 5000);
    EXPECT_EQ(in["trend2"], 0);
    // The request's document stays as the caller gave it: "except6" is still the text "1" and
    // "trend2" is still absent. Converting and filling in happen only in the outgoing input.
    EXPECT_EQ(reqJO, document);
    // The logic index 5 and the volume 1200 are carried on the request, so the callback can tell
    // which logic the answer belongs to.
    EXPECT_EQ(kept, (std::pair<int, int>{5, 1200}));
    EXPECT_EQ(className, std::string("TRequest") + c.dsoId);
    EXPECT_EQ(resp["OutBlock1"][0]["next"], 1);
    ASSERT_EQ(resp["OutBlock2"].size(), 2u);
    EXPECT_EQ(resp["OutBlock2"][0]["jongname"], "111110/한빛전자");
    EXPECT_EQ(resp["OutBlock2"][1]["std"], 7);
  }
}

TEST_F(HtsSignalRequestsTest, BuildersQueueNothingOutsideTheServiceHours) {
  SetHour(3);
  DSO::TSPDataDic dic;
  const TJsonObject document = TJsonObject::object();
  // The calls are wrapped in lambdas so that they run in the loop below, after the hour is set,
  // and so that one of them can be repeated later. They capture dic and document by reference.
  const std::vector<std::pair<const char*, std::function<bool()>>> builders = {
      {"308005", [&] { return Requests().Request308005(1, "111110", Recorder()); }},
      {"323036",
       [&] { return Requests().Request323036(1, "111110", 0, 0, 0, Day(1, 5), nullptr); }},
      {"323037", [&] { return Requests().Request323037(nullptr, "111110", nullptr); }},
      {"323038", [&] { return Requests().Request323038(1, "111110", Day(1, 5), nullptr); }},
      {"323040",
       [&] { return Requests().Request323040General(&dic, Day(1, 5), 1, 1, -1, 0, nullptr); }},
      {"324008", [&] { return Requests().Request324008(1, "001", "20260105", 0, 1, nullptr); }},
      {"336200", [&] { return Requests().Request336200(0, 0, document, nullptr); }},
      {"336203", [&] { return Requests().Request336203(0, 0, document, nullptr); }},
  };
  for (const auto& [dsoId, build] : builders) {
    EXPECT_FALSE(build()) << dsoId;
  }
  // A refused request must leave no trace, neither waiting nor active.
  EXPECT_EQ(Requests().WaitingList().Count(), 0);
  EXPECT_EQ(Requests().ActiveCount(), 0);
  SetHour(8);
  // The same call with the same arguments now succeeds, so it was the hour that made it fail
  // before.
  EXPECT_TRUE(builders[0].second());
}

}  // namespace
