/*
 * Tests the day charts of the two market indices and of the sectors. The index charts come from a
 * fixed table, while sector charts are created on demand by UpjongChartCore(), which turns a data
 * id into a market and a code. Days reach a list either as a whole list through FromJA or singly
 * through ProcessItemChange, and the two paths filter differently. ToChartJA then sorts the stored
 * days and writes them as chart points, and the tests watch the messages, the log and the changed
 * flag along the way.
 */
#include "app/foundation/data/index_day_charts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/tests/server_lists_test_support.h"

namespace {

using namespace Data::Items;
using lists_test::ChangeRecorder;
using lists_test::JA;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The virtual clock's today: 2026-01-05 (day 46027).
constexpr double kChartToday = 46027;

// One day as the data server sends it: [[T, O, H, L, C, V, M]].
TJsonArray Day(double date, int o, int h, int l, int c, uint64_t v) {
  // The inner array is the candle and the outer one is the item around it, so a whole list of days
  // has three levels. Prices are integers in hundredths: 250000 becomes 2500.0 in the chart.
  TJsonArray candle = TJsonArray::array({date, o, h, l, c, v, 0});
  return TJsonArray::array({candle});
}

// Gives the keys in stored order without sorting them, so a test can see where a day sits in the
// list.
std::vector<std::string> Keys(const TCompositeIndexChartItems& list) {
  std::vector<std::string> keys;
  for (const auto& item : list.ToArray())
    keys.push_back(TCompositeIndexChartTraits::Key(item->Data()));
  return keys;
}

class IndexDayChartsTest : public lists_test::ListsTest {};

TEST_F(IndexDayChartsTest, TableNamesTheTwoIndexCharts) {
  struct Expected {
    int dataId;
    const char* name;
    const char* file;
    const char* upCode;
    const char* upName;
    TMarketType market;
  };
  const Expected kExpected[] = {
      {80, "KOSPI 지수 일봉", "data/80.json", "0001", "KOSPI", TMarketType::mtKOSPI},
      {82, "KODAQ 지수 일봉", "data/82.json", "1001", "KOSDAQ", TMarketType::mtKOSDAQ},
  };
  const auto rows = IndexCharts();
  ASSERT_EQ(rows.size(), std::size(kExpected));
  for (size_t i = 0; i < rows.size(); ++i) {
    const Expected& e = kExpected[i];
    SCOPED_TRACE(e.dataId);
    EXPECT_EQ(rows[i].DataId, e.dataId);
    TCompositeIndexChartItems& list = rows[i].Items();
    EXPECT_EQ(list.DataId(), e.dataId);
    EXPECT_EQ(list.DataName(), e.name);
    EXPECT_EQ(list.FileName(), folder_.Path() / e.file);
    EXPECT_EQ(list.MaxItemCount(), 400);
    EXPECT_EQ(list.UpCode(), e.upCode);
    EXPECT_EQ(list.UpName(), e.upName);
    EXPECT_EQ(list.MarketType(), e.market);
  }
  // The named accessors must return the very objects of the table rows; otherwise a change routed
  // through the table would not reach the code that uses the accessor.
  EXPECT_EQ(&KospiIndexChartItems(), &rows[0].Items());
  EXPECT_EQ(&KosdaqIndexChartItems(), &rows[1].Items());
}

TEST_F(IndexDayChartsTest, SectorDataIdsFromAndToMarketAndCode) {
  struct ToId {
    const char* code;
    TMarketType market;
    int dataId;
  };
  // The id is a base for the market plus the number in the code: 10000 + 150 for KOSPI, 11000 + 1
  // for KOSDAQ. Leading zeros do not count. A number of zero or below, text that is not a number,
  // or no market gives -1.
  const ToId kToIds[] = {
      {"01", TMarketType::mtKOSPI, 10001},  {"001", TMarketType::mtKOSDAQ, 11001},
      {"150", TMarketType::mtKOSPI, 10150}, {"0", TMarketType::mtKOSPI, -1},
      {"5", TMarketType::mtNone, -1},       {"1a", TMarketType::mtKOSPI, -1},
      {"-3", TMarketType::mtKOSDAQ, -1},
  };
  for (const ToId& c : kToIds) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(TUpjongChartCore::GetDataId(c.code, c.market), c.dataId);
  }

  struct FromId {
    int dataId;
    const char* code;
    TMarketType market;
  };
  // The way back subtracts the base and pads with zeros, to two digits for KOSPI and three for
  // KOSDAQ: 10005 gives "05", 11005 gives "005". KOSPI ends at 10999 and KOSDAQ takes the rest up
  // to 19999, so 19999 - 11000 gives the four-digit "8999". Ids outside 10000 to 19999 give an
  // empty code and mtNone.
  const FromId kFromIds[] = {
      {10005, "05", TMarketType::mtKOSPI},    {11005, "005", TMarketType::mtKOSDAQ},
      {10150, "150", TMarketType::mtKOSPI},   {10000, "00", TMarketType::mtKOSPI},
      {10999, "999", TMarketType::mtKOSPI},   {11000, "000", TMarketType::mtKOSDAQ},
      {19999, "8999", TMarketType::mtKOSDAQ}, {20000, "", TMarketType::mtNone},
      {9999, "", TMarketType::mtNone},        {82, "", TMarketType::mtNone},
  };
  for (const FromId& c : kFromIds) {
    SCOPED_TRACE(c.dataId);
    EXPECT_EQ(TUpjongChartCore::GetUpCode(c.dataId), c.code);
    EXPECT_EQ(TUpjongChartCore::GetUpMarketType(c.dataId), c.market);
  }
}

TEST_F(IndexDayChartsTest, SectorChartsAreCreatedOnceByCode) {
  TUpjongChartCore& core = UpjongChartCore();
  TCompositeIndexChartItems* first = core.AddOrUpdate(10001);
  ASSERT_NE(first, nullptr);
  // A second call with the same id must return the same list, since callers may still hold the
  // first pointer.
  EXPECT_EQ(core.AddOrUpdate(10001), first);
  EXPECT_EQ(first->DataId(), 10001);
  EXPECT_EQ(first->UpCode(), "01");
  EXPECT_EQ(first->MarketType(), TMarketType::mtKOSPI);
  EXPECT_EQ(first->DataName(), "");
  EXPECT_EQ(first->UpName(), "");
  EXPECT_EQ(first->MaxItemCount(), 400);
  EXPECT_EQ(core.ChartItems(10001), first);
  EXPECT_EQ(core.ChartItems("01"), first);

  // Keyed by code text alone: a KOSDAQ request for "01" finds the KOSPI list.
  EXPECT_EQ(core.AddOrUpdate("01", TMarketType::mtKOSDAQ), first);

  // Sector number 0 still gets a list, under the code "00" or "000", but that list reports -1 and
  // not the id used to create it.
  TCompositeIndexChartItems* zero = core.AddOrUpdate(10000);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->UpCode(), "00");
  EXPECT_EQ(zero->DataId(), -1);
  TCompositeIndexChartItems* kosdaqZero = core.AddOrUpdate(11000);
  ASSERT_NE(kosdaqZero, nullptr);
  EXPECT_EQ(kosdaqZero->UpCode(), "000");
  EXPECT_EQ(kosdaqZero->DataId(), -1);

  // Ids outside the sector range give a null pointer, which callers have to check for. 80 belongs
  // to the KOSPI index chart, not to a sector.
  EXPECT_EQ(core.AddOrUpdate(20000), nullptr);
  EXPECT_EQ(core.AddOrUpdate(80), nullptr);
}

TEST_F(IndexDayChartsTest, PushedChangeForAMissingSectorCreatesNothing) {
  TUpjongChartCore& core = UpjongChartCore();
  // A push does not create a list: the day is dropped until AddOrUpdate has made the sector's
  // list, after which the same push is stored.
  core.ProcessItemChange(10002, TItemChangeType::icAdd, Day(kChartToday, 1, 2, 1, 2, 5), "");
  EXPECT_EQ(core.ChartItems(10002), nullptr);

  TCompositeIndexChartItems* list = core.AddOrUpdate(10002);
  core.ProcessItemChange(10002, TItemChangeType::icAdd, Day(kChartToday, 1, 2, 1, 2, 5), "");
  EXPECT_THAT(Keys(*list), ElementsAre("2026-01-05"));
}

TEST_F(IndexDayChartsTest, WholeListDropsFutureAndInvalidDaysPushedDaysStay) {
  TCompositeIndexChartItems& list = KospiIndexChartItems();
  ChangeRecorder recorder(kKospiIndexChartDataId);
  TJsonArray whole = TJsonArray::array();
  whole.push_back(Day(kChartToday - 1, 250000, 251000, 249000, 250500, 1000));
  whole.push_back(Day(kChartToday + 1, 250000, 251000, 249000, 250500, 1000));  // tomorrow
  whole.push_back(Day(kChartToday, 250000, 251000, 249000, 250500, 0));         // no volume
  ASSERT_TRUE(list.FromJA(whole));
  EXPECT_THAT(Keys(list), ElementsAre("2026-01-04"));
  // The days are first added and then filtered, so subscribers see an add and later a remove for a
  // day that does not stay. The removals follow the stored order: the future day, then the day
  // without volume.
  EXPECT_THAT(recorder.events, ElementsAre("add:2026-01-04", "add:2026-01-06", "add:2026-01-05",
                                           "remove:2026-01-06", "remove:2026-01-05"));

  // Days pushed one by one skip that filter, so both come back and the count rises from 1 to 3.
  list.ProcessItemChange(TItemChangeType::icAdd, whole[1], "");
  list.ProcessItemChange(TItemChangeType::icAdd, whole[2], "");
  EXPECT_EQ(list.Count(), 3);

  // The chart leaves out the future day, not the one without volume.
  EXPECT_EQ(list.ToChartJA().dump(),
            "[[1767484800,2500.0,2510.0,2490.0,2505.0,1000],"
            "[1767571200,2500.0,2510.0,2490.0,2505.0,0]]");
}

TEST_F(IndexDayChartsTest, ChartIsSortedOldestFirstSilently) {
  TCompositeIndexChartItems& list = KosdaqIndexChartItems();
  for (const double date : {kChartToday, kChartToday - 3, kChartToday - 1}) {
    list.ProcessItemChange(TItemChangeType::icAdd, Day(date, 1000, 1100, 900, 1050, 7), "");
  }
  // The adds above would leave the list marked as changed; with the flag cleared and the recorder
  // created only now, whatever shows up later comes from ToChartJA itself.
  list.SetIsChanged(false);
  ChangeRecorder recorder(kKosdaqIndexChartDataId);
  lists_test::LogRecorder log;

  const TJsonArray chart = list.ToChartJA();
  ASSERT_EQ(chart.size(), 3u);
  EXPECT_LT(chart[0][0].get<int64_t>(), chart[1][0].get<int64_t>());
  EXPECT_LT(chart[1][0].get<int64_t>(), chart[2][0].get<int64_t>());
  // The sort reorders the stored list and not just the output, so positions taken before the call
  // may point to other days afterwards.
  EXPECT_THAT(Keys(list), ElementsAre("2026-01-02", "2026-01-04", "2026-01-05"));
  EXPECT_THAT(recorder.events, IsEmpty());
  EXPECT_FALSE(list.IsChanged());
  // One line is logged for each of the three points, with the close as stored: 1050, not 10.5.
  EXPECT_THAT(log.Lines(),
              ElementsAre("지수차트_데이터|2026-01-02|1050", "지수차트_데이터|2026-01-04|1050",
                          "지수차트_데이터|2026-01-05|1050"));
}

TEST_F(IndexDayChartsTest, EmptyChartAppendsAndLogsNothing) {
  lists_test::LogRecorder log;
  TJsonArray ja = TJsonArray::array();
  KospiIndexChartItems().ToChartJA(ja);
  EXPECT_TRUE(ja.empty());
  EXPECT_THAT(log.Lines(), IsEmpty());
}

TEST_F(IndexDayChartsTest, ChartPointNeedsADateAndAnOpen) {
  TCompositeIndexChartData day;
  // The open is 0 here, so no point is written. The next call has an open but no date, and the
  // third passes an empty item pointer; these are skipped too. With both date and open set, the
  // point appears and 7 becomes 0.07.
  day.Candle = Data::Types::TCandle::Create(kChartToday, 0, 10, 5, 8, 3, 0);
  TJsonArray ja = TJsonArray::array();
  TCompositeIndexChartItems::ToItemChartItemJA(day, ja);
  day.Candle.O = 7;
  day.Candle.T = 0;
  TCompositeIndexChartItems::ToItemChartItemJA(day, ja);
  TCompositeIndexChartItems::ToItemChartItemJA(TCompositeIndexChartItems::ItemPtr(), ja);
  EXPECT_TRUE(ja.empty());
  day.Candle.T = kChartToday;
  TCompositeIndexChartItems::ToItemChartItemJA(day, ja);
  EXPECT_EQ(ja.dump(), "[[1767571200,0.07,0.1,0.05,0.08,3]]");
}

TEST_F(IndexDayChartsTest, The401stDayRemovesTheFirstStoredNotTheOldest) {
  TCompositeIndexChartItems& list = KospiIndexChartItems();
  list.ProcessItemChange(TItemChangeType::icAdd, Day(kChartToday - 5, 1, 2, 1, 2, 1), "");
  for (int i = 0; i < 400; ++i) {
    // One of the 400 rounds is left out, so 399 days join the one added before the loop and the
    // list is exactly at its limit of 400.
    if (i == 5) continue;
    list.ProcessItemChange(TItemChangeType::icAdd, Day(kChartToday - 1000 + i, 1, 2, 1, 2, 1), "");
  }
  ASSERT_EQ(list.Count(), 400);
  ChangeRecorder recorder(kKospiIndexChartDataId);
  list.ProcessItemChange(TItemChangeType::icAdd, Day(kChartToday - 2, 1, 2, 1, 2, 1), "");
  EXPECT_EQ(list.Count(), 400);
  // 2025-12-31 was stored first and goes, although 2023-04-11 is much older. The add is announced
  // before the remove, so a subscriber can briefly count 401 days.
  EXPECT_THAT(recorder.events, ElementsAre("add:2026-01-03", "remove:2025-12-31"));
  EXPECT_EQ(TCompositeIndexChartTraits::Key(list.Items(0)->Data()), "2023-04-11");
}

TEST_F(IndexDayChartsTest, DayReadsItsCandleFromOneNestedArray) {
  // The date may be text as well as a number, and the trailing M may be missing. An empty array
  // gives a cleared day with T = 0, while an element that is not an array raises.
  const auto day = TCompositeIndexChartTraits::FromJA(JA(R"([["2026-01-05T00:00:00",1,2,3,4,5]])"));
  EXPECT_EQ(TCompositeIndexChartTraits::Key(day), "2026-01-05");
  EXPECT_EQ(day.Candle.C, 4);
  EXPECT_EQ(TCompositeIndexChartTraits::FromJA(JA("[]")).Candle.T, 0);
  EXPECT_THROW(TCompositeIndexChartTraits::FromJA(JA(R"([5])")), EJsonConvertError);
}

}  // namespace
