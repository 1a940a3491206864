#include "app/foundation/data/day_ma_items.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/foundation/app_messages.h"
#include "app/foundation/data/tests/stock_master_test_support.h"
#include "platform/files.h"

namespace {

using namespace stock_master_test;

// The data part of a stock: [[days], [closes], [[period, [values]], ...]].
TJsonArray Data(const std::vector<uint32_t>& days, const std::vector<double>& closes,
                const std::vector<std::pair<int, std::vector<double>>>& series) {
  TJsonArray seriesJA = TJsonArray::array();
  for (const auto& [period, values] : series) seriesJA.push_back(TJsonArray{period, values});
  return TJsonArray{days, closes, seriesJA};
}

TJsonArray Element(const std::string& code, const TJsonArray& data) {
  return TJsonArray{code, data};
}

std::vector<uint32_t> Days(int count) {
  std::vector<uint32_t> days;
  for (int i = 0; i < count; ++i) days.push_back(DayU(2026, 1, 5) - (count - 1 - i) * 86400u);
  return days;
}

std::vector<double> Closes(int count) {
  std::vector<double> closes;
  for (int i = 0; i < count; ++i) closes.push_back(1000 + i);
  return closes;
}

class DayMAItemsTest : public StockMasterTest {
 protected:
  Recorder<TMsgDayMAItemChange> changes_;
  Recorder<TMsgDayMAItemsLoaded> loaded_;
};

TEST_F(DayMAItemsTest, StockKeepsTheNewestFiveDaysAndCloses) {
  struct Case {
    int count;
    std::vector<uint32_t> days;
  };
  const std::vector<uint32_t> twelve = Days(12);
  const Case kCases[] = {{12, std::vector<uint32_t>(twelve.end() - 5, twelve.end())},
                         {3, Days(3)}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.count);
    TDayMAItem item("005930", nullptr);
    ASSERT_TRUE(item.FromJA(Data(Days(c.count), Closes(c.count), {{5, {1, 2, 3}}})));
    EXPECT_EQ(item.TA(), c.days);
    EXPECT_EQ(item.CALen(), static_cast<int>(c.days.size()));
    EXPECT_EQ(item.CA().back(), 1000 + c.count - 1);
    EXPECT_TRUE(item.IsValid());
  }
}

TEST_F(DayMAItemsTest, MismatchedDaysAndClosesDropTheNewItem) {
  TDayMAItems items;
  TJsonArray ja = TJsonArray::array();
  ja.push_back(Element("005930", Data(Days(3), Closes(2), {{5, {1, 2}}})));
  ja.push_back(Element("000660", Data(Days(2), Closes(2), {{5, {1, 2}}})));
  ASSERT_TRUE(items.FromJA(ja));
  EXPECT_FALSE(items.Find("005930"));
  EXPECT_TRUE(items.Find("000660"));
  ASSERT_EQ(Logs("Warning").size(), 1u);
  EXPECT_NE(Logs("Warning")[0].find("[TDayMAItems] 이평데이터|이상|FromJA|Item="), std::string::npos);
  EXPECT_EQ(Logs("TDayMAItems").size(), 1u);
  EXPECT_EQ(loaded_.Count(), 1u);
  EXPECT_TRUE(items.IsLoaded());

  // Held: days and closes emptied, its series kept.
  TDayMAItem held("005930", nullptr);
  ASSERT_TRUE(held.FromJA(Data(Days(2), Closes(2), {{5, {1, 2}}})));
  ASSERT_TRUE(held.FromJA(Data(Days(2), Closes(1), {{5, {7, 8, 9}}})));
  EXPECT_EQ(held.TALen(), 0);
  EXPECT_EQ(held.GetLastMA(5), 2);
}

TEST_F(DayMAItemsTest, SeriesKeepsTheNewest1300Values) {
  std::vector<double> values(1500);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i);
  TMAItem series(5);
  series.FromJA(TJsonArray{5, values});
  ASSERT_EQ(series.Count(), 1300);
  EXPECT_EQ(series.Value(0), 200);
  EXPECT_EQ(series.LastValue(), 1499);
  EXPECT_EQ(series.ToJA(2).dump(), "[[5,[1498.0,1499.0]]]");
}

TEST_F(DayMAItemsTest, AverageLookups) {
  TDayMAItem item("005930", nullptr);
  ASSERT_TRUE(item.FromJA(Data(Days(3), Closes(3), {{5, {10, 11, 12}}, {20, {1, 2}}})));
  EXPECT_EQ(item.GetPrePrevMA(20), 0);
  EXPECT_EQ(item.GetPrevMA(20), 1);
  EXPECT_EQ(item.GetLastMA(60), 0);
  const TMAValue newest = item.GetLastMA(5, 0);
  EXPECT_EQ(newest.T, Days(3).back());
  EXPECT_EQ(newest.Value, 12);
  EXPECT_EQ(item.GetLastMA(5, 2).Value, 10);
  EXPECT_EQ(item.GetLastMA(5, 3).T, 0u);
  EXPECT_EQ(item.GetLastMA(20, 0).T, 0u);  // two values for three days
  EXPECT_EQ(item.GetLastMA(20, 0).Value, 0);
}

TEST_F(DayMAItemsTest, GoldenAndDeadCrosses) {
  struct Case {
    const char* name;
    std::vector<double> a5, a20;
    int goldenDay, deadDay;  // index of the day, -1: none
  };
  const Case kCases[] = {
      {"newest golden wins", {1, 3, 1, 3, 1}, {2, 2, 2, 2, 0.5}, 3, 2},
      {"equal averages are no cross", {2, 2, 3, 3, 3}, {2, 2, 2, 3, 2}, -1, -1},
      {"dead on the newest day", {3, 3, 3, 3, 1}, {2, 2, 2, 2, 2}, -1, 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Recorder<TMsgGoldenCrossDataUpdate> golden;
    Recorder<TMsgDeadCrossDataUpdate> dead;
    TDayMAItem item("005930", nullptr);
    ASSERT_TRUE(item.FromJA(Data(Days(5), Closes(5), {{5, c.a5}, {20, c.a20}})));
    item.CalcGoldenCrossData();
    item.CalcDeadCrossData();
    const auto days = Days(5);
    EXPECT_EQ(item.GoldenCrossData().MA5x20DateU, c.goldenDay < 0 ? 0 : days[c.goldenDay]);
    EXPECT_EQ(item.GoldenCrossData().MA5x20C, c.goldenDay < 0 ? 0 : 1000 + c.goldenDay);
    EXPECT_EQ(item.DeadCrossData().MA5x20DateU, c.deadDay < 0 ? 0 : days[c.deadDay]);
    EXPECT_EQ(golden.Count(), c.goldenDay < 0 ? 0u : 1u);
    EXPECT_EQ(dead.Count(), c.deadDay < 0 ? 0u : 1u);
    item.CalcGoldenCrossData();  // unchanged: not announced again
    EXPECT_EQ(golden.Count(), c.goldenDay < 0 ? 0u : 1u);
  }
}

TEST_F(DayMAItemsTest, WholeListStopsAtAnElementOfTheWrongKind) {
  TDayMAItems items;
  TJsonArray ja = TJsonArray::array();
  ja.push_back(Element("005930", Data(Days(2), Closes(2), {{5, {1, 2}}})));
  ja.push_back(Element("000660", Data(Days(2), Closes(2), {{5, {1, 2}}})));
  ja.push_back(7);
  ja.push_back(Element("035420", Data(Days(2), Closes(2), {{5, {1, 2}}})));
  EXPECT_FALSE(items.FromJA(ja));
  EXPECT_EQ(items.Count(), 2);
  EXPECT_EQ(loaded_.Count(), 0u);
  EXPECT_FALSE(items.IsLoaded());
  ASSERT_EQ(Logs("Exception").size(), 1u);
  EXPECT_EQ(Logs("Exception")[0].rfind("TDayMAItems.FromJA|", 0), 0u);
}

TEST_F(DayMAItemsTest, ChangesAreAnnouncedAndWrittenLastFirst) {
  TDayMAItems items;
  const auto samsung = items.Item("005930");
  EXPECT_EQ(items.Item("005930"), samsung);
  ASSERT_TRUE(items.FromJA("000660", Data(Days(1), Closes(1), {{5, {1}}})));
  ASSERT_TRUE(items.FromJA("000660", Data(Days(1), Closes(1), {{5, {2}}})));
  samsung->AddOrUpdate(5, std::vector<double>{1});
  samsung->AddOrUpdate(5, std::vector<double>{2});  // a changed series marks the item
  samsung->CheckItemUpdateEvent();
  samsung->CheckItemUpdateEvent();  // the mark is gone
  items.Remove("000660");
  std::vector<std::string> texts;
  for (const TMsgDayMAItemChange& m : changes_.Messages()) {
    texts.push_back(std::to_string(static_cast<int>(m.ChangeType)) + ":" + m.Item->StockCode());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"0:005930", "0:000660", "1:000660", "1:005930",
                                             "2:000660"}));

  ASSERT_TRUE(items.FromJA("000660", Data(Days(1), Closes(1), {{5, {3}}})));
  const TJsonArray written = items.ToJA(0);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0][0], "000660");
  EXPECT_EQ(written[1][0], "005930");
}

TEST_F(DayMAItemsTest, FilesOfTheListAndOfOneStock) {
  TDayMAItems items;
  ASSERT_TRUE(items.FromJA("005930", Data(Days(2), Closes(2), {{5, {1, 2, 3, 4, 5, 6}}})));
  ASSERT_TRUE(items.CheckSave(true));
  items.Load();  // reads the file back and keeps a copy of what it loaded
  EXPECT_EQ(ReadFile(platform::ProgramFile("data\\dayma.loaded")),
            ReadFile(items.FileName()));
  EXPECT_EQ(items.Find("005930")->Find(5)->Count(), 5);  // saved with the newest 5

  ASSERT_TRUE(items.Find("005930")->Save());
  EXPECT_EQ(ReadFile(platform::ProgramFile("_dayma\\005930.json")),
            items.Find("005930")->ToJA(5).dump());
  TDayMAItem evil("../../evil", nullptr);
  EXPECT_TRUE(evil.FileName().empty());
  EXPECT_FALSE(evil.Save());
  EXPECT_EQ(Logs("Warning").size(), 1u);
}

TEST_F(DayMAItemsTest, CheckSaveKeepsTheChangedFlagWhenNothingWasWritten) {
  TDayMAItems items;
  items.SetIsChanged(true);
  BlockFolder("blocked");
  items.SetFileName(platform::ProgramFile("blocked\\dayma.json"));
  EXPECT_FALSE(items.CheckSave(false));
  EXPECT_TRUE(items.IsChanged());
  items.SetFileName(platform::ProgramFile("data\\dayma.json"));
  EXPECT_TRUE(items.CheckSave(false));
  EXPECT_FALSE(items.IsChanged());
}

}  // namespace
