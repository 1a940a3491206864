/*
 * Checks four lists whose items hold a code and a series of dated entries, with the data ids 16,
 * 100, 102 and 120. Items arrive as JSON arrays, are turned into records by the traits and are
 * then merged with newer values, either through the list or on a record directly. Recorders
 * collect the change messages, newest-value messages and log lines that this causes. Where values
 * are merged by day, the entry at index 0 is the newest, and the tests supply series in that
 * order.
 */
#include "app/foundation/data/daily_series_lists.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/foundation/data/tests/server_lists_test_support.h"

namespace {

using namespace Data::Items;
using lists_test::ChangeRecorder;
using lists_test::JA;
using lists_test::LogRecorder;
using lists_test::NewestValueRecorder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The virtual clock's today: 2026-01-05 (day 46027).
constexpr double kToday = 46027;

// Only the day and the first figure vary. The fixed 2, 3 and 4 come back in expected messages such
// as [46027.0,5.0,2.0,3.0,4.0].
TJsonArray SimpleJA(double day, double f) { return TJsonArray::array({day, f, 2, 3, 4}); }

TSPSimple Simple(double day, double f) {
  TSPSimple entry;
  entry.FromJA(SimpleJA(day, f));
  return entry;
}

// A DataId 16 item: the entries' days in the order given.
TJsonArray DailySPItemJA(const std::string& code, const std::vector<double>& days) {
  TJsonArray entries = TJsonArray::array();
  for (const double day : days) entries.push_back(SimpleJA(day, 1));
  return TJsonArray::array({code, entries});
}

class DailySeriesListsTest : public lists_test::ListsTest {};

TEST_F(DailySeriesListsTest, TableNamesEveryListWithItsDataIdNameAndFile) {
  struct Expected {
    int dataId;
    const char* name;
    const char* file;
  };
  // Rows are compared by position, so a new list has to be entered here at the same place as in
  // the table. Lists 100 and 102 use a file named after their data id, while 16 and 120 have names
  // of their own.
  const Expected kExpected[] = {
      {16, "일자별 수급", "data/DailySP.json"},
      {100, "수급상세", "data/100.json"},
      {102, "기타차트데이터", "data/102.json"},
      {120, "일자별 지수 업종별 매매동향", "data/DailyJisuSP.json"},
  };
  const auto rows = DailySeriesLists();
  ASSERT_EQ(rows.size(), std::size(kExpected));
  for (size_t i = 0; i < rows.size(); ++i) {
    const Expected& e = kExpected[i];
    SCOPED_TRACE(e.dataId);
    EXPECT_EQ(rows[i].DataId, e.dataId);
    EXPECT_EQ(rows[i].DataName, e.name);
    TCustomItemsBase& list = rows[i].Items();
    EXPECT_EQ(list.DataId(), e.dataId);
    EXPECT_EQ(list.DataName(), e.name);
    EXPECT_EQ(list.MaxItemCount(), kNoItemLimit);
    EXPECT_EQ(list.FileName(), folder_.Path() / e.file);
  }
}

TEST_F(DailySeriesListsTest, ArrayHelpersRefuseIndexesOutsideTheArray) {
  std::vector<int> values = {1, 2, 3};
  // For three values the valid positions are 0 to 2, so -1 and 3 are the nearest ones outside.
  // Inserting also accepts 3, the size, which appends; 4 is refused.
  for (const int index : {-1, 3}) {
    SCOPED_TRACE(index);
    try {
      DeleteSPSimpleAt(values, index);
      ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "Argument out of range");
    }
  }
  EXPECT_THROW(InsertSPSimpleAt(values, 4, 9), std::out_of_range);
  EXPECT_THROW(InsertSPSimpleAt(values, -1, 9), std::out_of_range);
  EXPECT_THAT(values, ElementsAre(1, 2, 3));

  // Starting from 1, 2, 3, the deletion leaves 1, 2, the insertion at 0 gives 0, 1, 2, and the one
  // at 3 equals the size by then and appends 7.
  DeleteSPSimpleAt(values, 2);
  InsertSPSimpleAt(values, 0, 0);
  InsertSPSimpleAt(values, 3, 7);
  EXPECT_THAT(values, ElementsAre(0, 1, 2, 7));
}

TEST_F(DailySeriesListsTest, DailyFlowsAreSortedNewestFirstAndTrimmedByOnePerSort) {
  std::vector<double> days;
  // 7 and 22 have no common factor, so (i * 7) % 22 yields each offset from 0 to 21 exactly once:
  // 0, 7, 14, 21, 6 and so on.
  for (int i = 0; i < 22; ++i) days.push_back(kToday - ((i * 7) % 22));  // a shuffled order
  TDailySPItems& list = DailySPItems();
  ASSERT_TRUE(list.ProcessItemChange(TItemChangeType::icAdd, DailySPItemJA("005930", days), ""));
  const auto item = list.Item("005930");
  ASSERT_NE(item, nullptr);
  const auto& series = item->Data().FSPArray;
  // Sorting drops at most one entry, the oldest, so 22 received days become 21. The 20 entries
  // seen further down are reached only with the next sort.
  ASSERT_EQ(series.size(), 21u);
  for (size_t i = 0; i < series.size(); ++i) EXPECT_EQ(series[i].T, kToday - i) << i;

  // Today's flows change the newest entry: sorted again, one more entry goes.
  ChangeRecorder changes(kDailySPDataId);
  NewestValueRecorder newest;
  TSPData today;
  today.S = "005930";
  // Half a day past kToday is still the same day, so this replaces the newest entry and does not
  // add another.
  today.T = kToday + 0.5;
  today.F = 100;
  EXPECT_EQ(list.AddOrUpdateFromSPData(today), item);
  EXPECT_EQ(item->Data().FSPArray.size(), 20u);
  EXPECT_EQ(item->Data().FSPArray[0].F, 100);
  EXPECT_EQ(item->Data().FSPArray[0].T, kToday + 0.5);
  EXPECT_THAT(changes.events, ElementsAre("update:005930"));
  // The message carries the whole day, 46027.0, although the stored entry keeps the time and holds
  // 46027.5.
  EXPECT_THAT(newest.messages, ElementsAre("16|005930|[46027.0,100.0,0.0,0.0,0.0]"));

  // Unknown stock, an invalid entry and the same figures again change nothing.
  changes.events.clear();
  // An unknown code returns null and creates no item. The two calls after it return the existing
  // item although nothing changes, so the return value does not tell whether an update took place.
  today.S = "000660";
  EXPECT_EQ(list.AddOrUpdateFromSPData(today), nullptr);
  today.S = "005930";
  EXPECT_EQ(list.AddOrUpdateFromSPData(today), item);
  today.T = 0;
  EXPECT_EQ(list.AddOrUpdateFromSPData(today), item);
  EXPECT_THAT(changes.events, IsEmpty());
  EXPECT_EQ(item->Data().FSPArray.size(), 20u);
}

TEST_F(DailySeriesListsTest, DailyFlowsOfAStockWithoutEntriesAreLeftAlone) {
  TDailySPItems& list = DailySPItems();
  TDailySPData empty;
  empty.FStockCode = "005930";
  const auto item = list.AddOrUpdate(empty);
  TSPData today;
  today.S = "005930";
  today.T = kToday;
  // Today's flows do not start a series: the item is returned, but stays without entries.
  EXPECT_EQ(list.AddOrUpdateFromSPData(today), item);
  EXPECT_TRUE(item->Data().FSPArray.empty());

  // An empty series writes nothing, which reads back as the empty record.
  TJsonArray ja = TJsonArray::array();
  // Not even the code is written for an empty series, so it is lost when such an item is written
  // and read back.
  list.ItemToJAEx("005930", ja, 1);
  EXPECT_EQ(ja.dump(), "[]");
  const TDailySPData back = TDailySPTraits::FromJA(ja);
  EXPECT_EQ(back.FStockCode, "");
}

// One bad entry costs the whole series, including the entry before it, but not the item: the
// change counts as applied and the code is stored. The single log line ends with the series that
// could not be read.
TEST_F(DailySeriesListsTest, MalformedDailyFlowsAreLoggedAndStoredEmpty) {
  LogRecorder log;
  TDailySPItems& list = DailySPItems();
  ASSERT_TRUE(
      list.ProcessItemChange(TItemChangeType::icAdd, JA(R"(["005930",[[46027,1,2,3],"x"]])"), ""));
  const auto item = list.Item("005930");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->Data().FSPArray.empty());
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_THAT(log.Lines()[0], StartsWith("Exception|TDailySPItems.DoItemFromJAFunc|Exception="));
  EXPECT_THAT(log.Lines()[0], HasSubstr(R"(|[[46027,1,2,3],"x"])"));
}

TEST_F(DailySeriesListsTest, MalformedSectorFlowsKeepTheCode) {
  LogRecorder log;
  const TDailyJisuSPData data = TDailyJisuSPTraits::FromJA(JA(R"(["001",{"a":1}])"));
  EXPECT_EQ(data.FUpjongCode, "001");
  EXPECT_TRUE(data.FDataArray.empty());
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_THAT(log.Lines()[0],
              StartsWith("Exception|TDailyJisuSPItems.DoItemFromJAFunc|Exception="));
  // This list logs the complete item array, code included, where the daily flows log only the
  // series.
  EXPECT_THAT(log.Lines()[0], HasSubstr(R"(|JA=["001",{"a":1}])"));
}

// The newest-value merge on a series of 20 days, today first.
TEST_F(DailySeriesListsTest, NewestValueMergesByDay) {
  struct Case {
    const char* name;
    TJsonArray value;
    bool changed;
    double newestDay;
    double newestF;
    double oldestDay;
  };
  // An earlier day is ignored. The same day replaces the first entry if a figure differs, and
  // takes over the new time as well. A later day goes in front and pushes out the last entry, so
  // the oldest day moves from kToday - 19 to kToday - 18 and the size stays 20. An array with too
  // few figures changes nothing.
  const Case kCases[] = {
      {"earlier day", SimpleJA(kToday - 1, 9), false, kToday, 1, kToday - 19},
      {"same day, same figures", SimpleJA(kToday, 1), false, kToday, 1, kToday - 19},
      {"same day, new figures", SimpleJA(kToday + 0.25, 9), true, kToday + 0.25, 9, kToday - 19},
      {"later day", SimpleJA(kToday + 1, 9), true, kToday + 1, 9, kToday - 18},
      {"too short", JA("[46028,1]"), false, kToday, 1, kToday - 19},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TDailySPData data;
    data.FStockCode = "A";
    for (int i = 0; i < 20; ++i) data.FSPArray.push_back(Simple(kToday - i, 1));
    // Starts as the opposite of the expected result, so a method that left the flag unwritten
    // would fail in each case.
    bool changed = !c.changed;
    data.UpdateNewestValue(c.value, changed);
    EXPECT_EQ(changed, c.changed);
    ASSERT_EQ(data.FSPArray.size(), 20u);
    EXPECT_EQ(data.FSPArray.front().T, c.newestDay);
    EXPECT_EQ(data.FSPArray.front().F, c.newestF);
    EXPECT_EQ(data.FSPArray.back().T, c.oldestDay);
  }
  // With no newest entry to compare against, the value is dropped and the series stays empty.
  TDailySPData empty;
  bool changed = true;
  empty.UpdateNewestValue(SimpleJA(kToday, 1), changed);
  EXPECT_FALSE(changed);
  EXPECT_TRUE(empty.FSPArray.empty());
}

// `alreadyExists` comes back false even when the series has an entry for that day, so callers can
// rely only on `updated`. Unlike UpdateNewestValue, this merge does not report a later day as an
// update.
TEST_F(DailySeriesListsTest, RecordMergeReportsNoExistingEntryOnEveryPath) {
  NewestValueRecorder newest;
  TDailySPData data;
  data.FStockCode = "A";
  struct Step {
    TSPSimple value;
    bool updated;
  };
  const Step kSteps[] = {{Simple(kToday, 1), false},       // empty series
                         {Simple(kToday, 1), false},       // same figures
                         {Simple(kToday, 5), true},        // replaced
                         {Simple(kToday + 1, 5), false}};  // another day
  for (size_t i = 0; i < std::size(kSteps); ++i) {
    SCOPED_TRACE(i);
    // The first step needs an empty series; the entry that the later steps are compared with is
    // put in directly.
    if (i == 1) data.FSPArray.push_back(Simple(kToday, 1));
    bool alreadyExists = true;
    bool updated = false;
    data.AddOrUpdate(kSteps[i].value, alreadyExists, updated);
    EXPECT_FALSE(alreadyExists);
    EXPECT_EQ(updated, kSteps[i].updated);
  }
  // Only the step that replaces an entry sends a message; the other three are silent.
  EXPECT_THAT(newest.messages, ElementsAre("16|A|[46027.0,5.0,2.0,3.0,4.0]"));
}

// Only the code, the number of entries and the first and last entry are compared. A record that
// differs somewhere in between therefore passes as the same.
TEST_F(DailySeriesListsTest, DailyFlowEqualityLooksAtCodeCountAndBothEnds) {
  TDailySPData a{"A", {Simple(3, 1), Simple(2, 1), Simple(1, 1)}};
  TDailySPData b = a;
  b.FSPArray[1].F = 99;  // the middle does not count
  EXPECT_TRUE(TDailySPTraits::IsSame(a, b));
  b.FSPArray[2].F = 99;
  EXPECT_FALSE(TDailySPTraits::IsSame(a, b));
  b = a;
  b.FStockCode = "B";
  EXPECT_FALSE(TDailySPTraits::IsSame(a, b));
  b = a;
  b.FSPArray.pop_back();
  EXPECT_FALSE(TDailySPTraits::IsSame(a, b));
}

TEST_F(DailySeriesListsTest, ExtraChartKeepsTheLast600ReceivedValues) {
  TJsonArray values = TJsonArray::array();
  // Values run upwards from 1 to 750 and are kept in the order received. The last 600 begin at 750
  // - 600 + 1 = 151, whose second figure is 1510.
  for (int i = 1; i <= 750; ++i) values.push_back(TJsonArray::array({i, i * 10, 0, 0}));
  // This list nests code and values in one inner array, [[code, values]], unlike the daily flows
  // with [code, entries]. It is written back in the same nested form.
  TJsonArray item = TJsonArray::array({TJsonArray::array({"005930", values})});
  TExtChartItems& list = ExtChartItems();
  ASSERT_TRUE(list.ProcessItemChange(TItemChangeType::icAdd, item, ""));
  const auto& series = list.Item("005930")->Data().Arrays;
  ASSERT_EQ(series.size(), 600u);
  EXPECT_EQ(series.front().T, 151u);
  EXPECT_EQ(series.front().SPK, 1510);
  EXPECT_EQ(series.back().T, 750u);

  TJsonArray back = TJsonArray::array();
  list.ItemToJA(std::string("005930"), back);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0][0], "005930");
  EXPECT_EQ(back[0][1][0].dump(), "[151,1510,0,0]");
}

TEST_F(DailySeriesListsTest, ExtraChartNewestValueComparesDayNumbers) {
  TExtChartValues data;
  data.StockCode = "A";
  // Days are plain numbers of the form 20260105 here, so a greater number is a later day. 20260104
  // is ignored although it would fit between the two entries, and 20260106 goes in front and
  // pushes out 20260102.
  data.Arrays = {{20260105, 1, 0, 0}, {20260102, 1, 0, 0}};
  bool changed = false;
  data.UpdateNewestValue(JA("[20260104,5,0,0]"), changed);
  EXPECT_FALSE(changed);
  data.UpdateNewestValue(JA("[20260105,5,0,0]"), changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(data.Arrays[0].SPK, 5);
  data.UpdateNewestValue(JA("[20260106,6,0,0]"), changed);
  EXPECT_TRUE(changed);
  ASSERT_EQ(data.Arrays.size(), 2u);
  EXPECT_EQ(data.Arrays[0].T, 20260106u);
  EXPECT_EQ(data.Arrays[1].T, 20260105u);
}

TEST_F(DailySeriesListsTest, DetailedFlowsAnnounceANewNewestEntryOnReplacement) {
  NewestValueRecorder newest;
  TSPDetails data;
  data.StockCode = "A";
  TSPDetail today;
  today.FromJA(JA("[46027,1,2,3]"));
  // The same one-entry series is handed over twice, and the two calls together must send exactly
  // one message.
  data.UpdateArrays({today});
  data.UpdateArrays({today});
  ASSERT_EQ(newest.messages.size(), 1u);
  EXPECT_THAT(newest.messages[0], StartsWith("100|A|[46027.0,1.0,2.0,3.0,"));

  // Equality of the series only: the codes are not compared.
  TSPDetails other = data;
  // A different code does not make the records differ; changing F in the first entry does.
  other.StockCode = "B";
  EXPECT_TRUE(data.IsSame(other));
  other.Arrays[0].F = 7;
  EXPECT_TRUE(data.IsChanged(other));

  // The item is one nested element holding code and series.
  TJsonArray ja = TJsonArray::array();
  TSPDetailTraits::ToJA(data, ja);
  ASSERT_EQ(ja.size(), 1u);
  const TSPDetails back = TSPDetailTraits::FromJA(ja);
  EXPECT_EQ(back.StockCode, "A");
  EXPECT_TRUE(back.IsSame(data));
  EXPECT_EQ(data.LastestData().T, kToday);
  // Without entries the result is a default entry with day 0, so callers can tell by T that there
  // is no data.
  EXPECT_EQ(TSPDetails().LastestData().T, 0);
}

// Builds an entry of 18 figures in which only the moment and the first figure vary, so differences
// between two entries come from `t` and `f` alone.
TJsonArray JisuJA(double t, double f) {
  return TJsonArray::array({t, f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2500, 1, 0.1, 5, 6});
}

TEST_F(DailySeriesListsTest, SectorFlowsAnnounceEachReadItemsNewestEntry) {
  NewestValueRecorder newest;
  TDailyJisuSPItems& list = DailyJisuSPItems();
  TJsonArray whole = TJsonArray::array();
  // "01" has one entry and "001" has none. Reading the list announces the newest entry of the
  // first only, as there is nothing to send for the second.
  whole.push_back(TJsonArray::array({"01", TJsonArray::array({JisuJA(kToday, 100)})}));
  whole.push_back(TJsonArray::array({"001", TJsonArray::array()}));
  ASSERT_TRUE(list.FromJA(whole));
  ASSERT_EQ(newest.messages.size(), 1u);
  EXPECT_THAT(newest.messages[0], StartsWith("120|01|[46027.0,100.0,"));

  // The market type selects the item by its code, "01" for mtKOSPI and "001" for mtKOSDAQ. A type
  // without a code gives null.
  EXPECT_EQ(list.GetItemByMarketType(TMarketType::mtKOSPI)->Data().FUpjongCode, "01");
  EXPECT_EQ(list.GetItemByMarketType(TMarketType::mtKOSDAQ)->Data().FUpjongCode, "001");
  EXPECT_EQ(list.GetItemByMarketType(TMarketType::mtNone), nullptr);
  // The sector without entries writes nothing.
  TJsonArray ja = TJsonArray::array();
  list.ItemToJAEx("001", ja, 0);
  EXPECT_EQ(ja.dump(), "[]");
}

// With two entries each, F values of 1 and 9 still count as equal and only the code can make a
// difference. From three entries on figures are compared, among them those at index 1, the last
// but one.
TEST_F(DailySeriesListsTest, SectorFlowEqualityNeedsThreeEntriesToLookAtFigures) {
  const auto entry = [](double t, double f) {
    TJisuSPData e;
    e.FromJA(JisuJA(t, f));
    return e;
  };
  TDailyJisuSPData a{"01", {entry(2, 1), entry(1, 1)}};
  TDailyJisuSPData b{"01", {entry(2, 9), entry(1, 9)}};
  EXPECT_TRUE(TDailyJisuSPTraits::IsSame(a, b));
  b.FUpjongCode = "02";
  EXPECT_FALSE(TDailyJisuSPTraits::IsSame(a, b));

  a.FDataArray = {entry(3, 1), entry(2, 1), entry(1, 1)};
  b = a;
  b.FDataArray[1].F = 9;  // the last but one counts
  EXPECT_FALSE(TDailyJisuSPTraits::IsSame(a, b));
}

TEST_F(DailySeriesListsTest, SectorFlowNewestValueCarriesUpdateTimesOnlyForTheSameMoment) {
  const auto series = [](double t) {
    return TDailyJisuSPTraits::FromJA(
        TJsonArray::array({"01", TJsonArray::array({JisuJA(t, 1250)})}));
  };
  // 0.375 of a day is 09:00. At exactly that moment F goes from 1250 to 1310 and receives an
  // update time, while K is unchanged and keeps 0. A value from 0.4, later on the same day,
  // replaces the entry without any update time.
  TDailyJisuSPData same = series(kToday + 0.375);
  bool changed = false;
  same.UpdateNewestValue(JisuJA(kToday + 0.375, 1310), changed);
  EXPECT_TRUE(changed);
  EXPECT_GT(same.FDataArray[0].UpdateTimeF, 0);
  EXPECT_EQ(same.FDataArray[0].UpdateTimeK, 0);

  TDailyJisuSPData later = series(kToday + 0.375);
  later.UpdateNewestValue(JisuJA(kToday + 0.4, 1310), changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(later.FDataArray[0].UpdateTimeF, 0);
  EXPECT_EQ(later.FDataArray[0].F, 1310);
}

TEST_F(DailySeriesListsTest, SectorFlowOfADayNotInTheSeriesIsEmpty) {
  TDailyJisuSPData data = TDailyJisuSPTraits::FromJA(
      TJsonArray::array({"01", TJsonArray::array({JisuJA(kToday, 100), JisuJA(kToday - 1, 50)})}));
  // The time of day is ignored in the search: noon of the previous day finds that day's entry with
  // 50. For a day that is missing, the result is an empty entry and not the nearest one.
  EXPECT_EQ(data.GetData(kToday - 1 + 0.5).F, 50);
  const TJisuSPData none = data.GetData(kToday - 2);
  EXPECT_EQ(none.T, 0);
  EXPECT_EQ(none.F, 0);
  EXPECT_EQ(none.jisujuka, 0);
}

}  // namespace
