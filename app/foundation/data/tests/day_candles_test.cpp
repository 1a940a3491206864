#include "app/foundation/data/day_candles.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/foundation/app_messages.h"
#include "app/foundation/data/tests/stock_master_test_support.h"
#include "platform/files.h"

namespace {

using namespace stock_master_test;
using Data::Types::TDayCandle;

constexpr int kLow = 2147483647;

TDayCandle Candle(uint32_t dayU, int o, int h, int l, int c) {
  TDayCandle candle;
  candle.Update(UnixSecToDateTime(dayU), o, h, l, c, 100, 1000);
  return candle;
}

TJsonArray ChartJA(uint32_t dayU, int close) {
  return Candle(dayU, close, close, close, close).ToChartJA();
}

// `count` weekdays ending at `last`, oldest first.
std::vector<uint32_t> Weekdays(platform::TDateTime last, int count) {
  std::vector<uint32_t> days;
  for (platform::TDateTime day = platform::DateOf(last); static_cast<int>(days.size()) < count;
       day -= 1) {
    const int dayOfWeek = platform::DayOfWeek(day);
    if (dayOfWeek != 1 && dayOfWeek != 7) {
      days.insert(days.begin(), static_cast<uint32_t>(DateToUnixSec(day)));
    }
  }
  return days;
}

class DayCandlesTest : public StockMasterTest {
 protected:
  // A series of weekday candles up to today, closes given oldest first.
  void Fill(TDayCandles& series, const std::vector<int>& closes) {
    const std::vector<uint32_t> days = Weekdays(Today(), static_cast<int>(closes.size()));
    TJsonArray list = TJsonArray::array();
    for (size_t i = 0; i < closes.size(); ++i) list.push_back(ChartJA(days[i], closes[i]));
    series.UpdateList(list);
  }

  Recorder<TMsgNewHighPriceData> newHighs_;
};

// ----- TStockDayCandles -----

TEST_F(DayCandlesTest, StockCandlesKeepOneCandlePerDay) {
  TStockDayCandles candles;
  candles.AddOrUpdate(Candle(DayU(2026, 1, 5), 100, 110, 90, 105));
  candles.AddOrUpdate(Candle(DayU(2026, 1, 5), 100, 120, 90, 115));
  candles.AddOrUpdate(Candle(DayU(2026, 1, 2), 90, 95, 85, 92));
  ASSERT_EQ(candles.Count(), 2);
  EXPECT_EQ(candles.Items(0)->T(), DayU(2026, 1, 2));
  EXPECT_EQ(candles.GetLastItem(0)->C, 115);
  EXPECT_EQ(candles.GetLastItem(0)->H, 120);
  EXPECT_FALSE(candles.GetLastItem(2));
  EXPECT_TRUE(candles.GetItemByDateTime(Today(14)));
  EXPECT_FALSE(candles.Find(DayU(2026, 1, 1)));
  // A chart array shorter than six values would be a candle of day 0.
  EXPECT_FALSE(candles.AddOrUpdate(JA("[1767571200, 1, 2]")));
  EXPECT_EQ(candles.Count(), 2);
}

TEST_F(DayCandlesTest, RisingCandlesAboveAValue) {
  TStockDayCandles candles;
  // Oldest to newest: rising to 1200, falling, rising to 1100, rising to 1050.
  const std::vector<uint32_t> days = Weekdays(Today(), 4);
  candles.AddOrUpdate(Candle(days[0], 1100, 1200, 1100, 1200));
  candles.AddOrUpdate(Candle(days[1], 1200, 1200, 1000, 1000));
  candles.AddOrUpdate(Candle(days[2], 1000, 1100, 1000, 1100));
  candles.AddOrUpdate(Candle(days[3], 1010, 1050, 1000, 1050));
  EXPECT_EQ(candles.GetCountGreatPlusCandle(3, 1000), 2);
  EXPECT_EQ(candles.GetCountGreatPlusCandle(1, 1000), 1);
  EXPECT_EQ(candles.GetCountGreatPlusCandle(3, 1060), 0);
  EXPECT_EQ(candles.GetCountGreatPlusCandle(0, 1000), 0);
  EXPECT_TRUE(candles.IsGreatPlusCandle(2, 1000));
  EXPECT_FALSE(candles.IsGreatPlusCandle(3, 1000));
}

// ----- TDayCandles -----

TEST_F(DayCandlesTest, ChartCandlesOfTheFutureAndOfWeekendsAreIgnored) {
  clock_.SetLocal(platform::EncodeDateTime(2026, 1, 9, 10, 0, 0, 0));  // a Friday
  TDayCandles series("005930", nullptr);
  struct Case {
    const char* name;
    uint32_t day;
    bool kept;
  };
  const Case kCases[] = {{"next Monday", DayU(2026, 1, 12), false},
                         {"last Saturday", DayU(2026, 1, 3), false},
                         {"last Sunday", DayU(2026, 1, 4), false},
                         {"today", DayU(2026, 1, 9), true},
                         {"Monday", DayU(2026, 1, 5), true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    series.Update(ChartJA(c.day, 100), false);
    EXPECT_EQ(series.Find(c.day).has_value(), c.kept);
  }
  series.Update(JA("[1767916800, 1]"), false);  // too short
  EXPECT_EQ(series.Count(), 2);
  EXPECT_EQ(series.TA(), (std::vector<uint32_t>{DayU(2026, 1, 5), DayU(2026, 1, 9)}));
}

TEST_F(DayCandlesTest, SeriesKeepsTheNewest1300Candles) {
  TDayCandles series("005930", nullptr);
  std::vector<int> closes(1301);
  for (size_t i = 0; i < closes.size(); ++i) closes[i] = 1000 + static_cast<int>(i);
  Fill(series, closes);
  ASSERT_EQ(series.Count(), 1300);
  EXPECT_EQ(series.Items(0)->C, 1001);
  EXPECT_EQ(series.LastDayCandle()->C, 2300);
  EXPECT_EQ(series.CA().size(), 1300u);
}

TEST_F(DayCandlesTest, WholeListReplacesTheSeriesAndAnnouncesItsEnd) {
  TDayCandlesCore core;
  std::vector<std::string> events;
  core.SetOnDayCandleChange([&](TDayCandleChangeType type, const std::string& code,
                                const TDayCandle& candle, TDayCandles&) {
    events.push_back(std::to_string(static_cast<int>(type)) + ":" + code + ":" +
                     std::to_string(candle.C));
  });
  Recorder<TMsgDayCandlesBatchUpdateDone> done;
  const std::vector<uint32_t> days = Weekdays(Today(), 3);
  TJsonArray first = TJsonArray::array();
  first.push_back(ChartJA(days[0], 10));
  first.push_back(ChartJA(days[1], 11));
  core.UpdateList("005930", first);
  TJsonArray second = TJsonArray::array();
  second.push_back(ChartJA(days[1], 21));
  second.push_back(ChartJA(days[2], 22));
  events.clear();
  core.UpdateList("005930", second);
  EXPECT_EQ(events,
            (std::vector<std::string>{"1:005930:21", "0:005930:22", "2:005930:10"}));
  ASSERT_EQ(done.Count(), 2u);
  EXPECT_EQ(done.Messages()[1].Value(), "005930");
  const auto series = core.Find("005930");
  ASSERT_TRUE(series);
  EXPECT_EQ(series->CA(), (std::vector<double>{21, 22}));
  EXPECT_EQ(core.GetLastDayCandleDate("005930"), platform::DateOf(Today()));
  EXPECT_EQ(core.GetLastDayCandleDate("000660"), 0);
}

TEST_F(DayCandlesTest, NewHighTableOverWeeksAndDays) {
  TDayCandles series("005930", nullptr);
  // About a year of weekdays; the closes rise to a peak 30 weeks ago, then fall; the newest
  // week has a bounce.
  const int count = 260;
  std::vector<int> closes(count);
  for (int i = 0; i < count; ++i) closes[static_cast<size_t>(i)] = 5000 - std::abs(i - 110) * 10;
  closes[count - 1] = 4500;
  closes[count - 3] = 4500;  // a tie: the newer one is kept
  Fill(series, closes);
  const std::vector<uint32_t> days = Weekdays(Today(), count);
  const auto t = series.NewHighPriceData();
  EXPECT_EQ(t.W52, 5000);
  EXPECT_EQ(t.W52DateU, days[110]);
  EXPECT_EQ(t.W260, 5000);
  EXPECT_EQ(t.D7, 4500);
  EXPECT_EQ(t.D7DateU, days[count - 1]);
  EXPECT_EQ(t.D22Low, closes[count - 2]);
  EXPECT_GT(t.W26, 0);
  EXPECT_LT(t.W26, 5000);  // the peak lies beyond 26 weeks
  EXPECT_EQ(newHighs_.Count(), 1u);
  EXPECT_EQ(newHighs_.Messages()[0].StockCode, "005930");
  EXPECT_EQ(newHighs_.Messages()[0].NewHighPriceData.W52, 5000);

  series.CalcNewHighPriceData();  // unchanged: not announced again
  EXPECT_EQ(newHighs_.Count(), 1u);
}

TEST_F(DayCandlesTest, ShortSeriesHasNoWeekTables) {
  TDayCandles series("005930", nullptr);
  Fill(series, std::vector<int>(40, 100));  // eight weeks
  const auto t = series.NewHighPriceData();
  EXPECT_EQ(t.W26, 0);
  EXPECT_EQ(t.W52, 0);
  EXPECT_EQ(t.W260, 0);
  EXPECT_EQ(t.W26Low, kLow);
  EXPECT_EQ(t.W52Low, kLow);
  EXPECT_EQ(t.W26DateU, 0u);
  EXPECT_EQ(t.D22, 100);  // the newest of equal closes
  EXPECT_EQ(t.D22DateU, DayU(2026, 1, 5));

  TDayCandles six("000660", nullptr);
  Fill(six, std::vector<int>(6, 100));
  EXPECT_EQ(six.NewHighPriceData().D7, 0);  // fewer than 7 candles
  EXPECT_EQ(six.NewHighPriceData().D7Low, kLow);
}

TEST_F(DayCandlesTest, HighSetTodayMovesOnlyAfterTheSession) {
  TDayCandles series("005930", nullptr);
  std::vector<int> closes(120, 100);
  closes.back() = 150;  // today's close is the 26- and 52-week high
  Fill(series, closes);
  ASSERT_EQ(series.NewHighPriceData().W26, 150);
  ASSERT_EQ(series.NewHighPriceData().W26DateU, DayU(2026, 1, 5));
  newHighs_.Clear();
  const TDayCandle higher = Candle(DayU(2026, 1, 5), 100, 160, 100, 160);

  clock_.SetLocal(15, 35, 0, 0);  // still in the session
  series.CheckNewHighPriceData(higher);
  EXPECT_EQ(series.NewHighPriceData().W26, 150);
  EXPECT_EQ(newHighs_.Count(), 0u);

  clock_.SetLocal(15, 35, 1, 0);
  series.CheckNewHighPriceData(higher);
  EXPECT_EQ(series.NewHighPriceData().W26, 160);
  EXPECT_EQ(series.NewHighPriceData().W52, 160);
  EXPECT_EQ(newHighs_.Count(), 1u);
}

TEST_F(DayCandlesTest, TickUpdatesTheCandleOfItsDay) {
  TDayCandlesCore core;
  core.Update(Tick("005930", 100, 10));
  core.Update(Tick("005930", 110, 20, Today(10, 5)));
  const auto series = core.Find("005930");
  ASSERT_TRUE(series);
  ASSERT_EQ(series->Count(), 1);
  EXPECT_EQ(series->LastDayCandle()->C, 110);
  EXPECT_EQ(series->CA(), std::vector<double>{110});
  EXPECT_TRUE(core.IsChanged());
}

// ----- The store's files -----

TEST_F(DayCandlesTest, SaveWritesOneFilePerStockAndRefusesOtherCodes) {
  const std::vector<uint32_t> days = Weekdays(Today(), 2);
  {
    TDayCandlesCore core;
    core.Update("005930", ChartJA(days[0], 100), false);
    core.Update("005930", ChartJA(days[1], 101), false);
    core.Update("../evil", ChartJA(days[1], 1), false);
    ASSERT_TRUE(core.CheckSave());
    EXPECT_FALSE(core.IsChanged());
    ASSERT_EQ(Logs("Warning").size(), 1u);
    EXPECT_NE(Logs("Warning")[0].find("../evil"), std::string::npos);
  }
  const auto folder = platform::ProgramFile("data\\DayCandleds\\");
  EXPECT_EQ(ReadFile(folder / "005930.json"),
            R"({"005930":[)" + ChartJA(days[0], 100).dump() + "," + ChartJA(days[1], 101).dump() +
                "]}");
  EXPECT_FALSE(platform::FileExists(platform::ProgramFile("data\\evil.json")));
  EXPECT_FALSE(platform::FileExists(platform::ProgramFile("evil.json")));

  TDayCandlesCore loaded;
  loaded.Load();
  EXPECT_EQ(loaded.Count(), 1);
  EXPECT_EQ(loaded.Find("005930")->CA(), (std::vector<double>{100, 101}));
  EXPECT_FALSE(loaded.DisableEvent());
}

TEST_F(DayCandlesTest, OlderSingleFileBecomesPerStockFiles) {
  const std::vector<uint32_t> days = Weekdays(Today(), 1);
  WriteFile("data\\candles_day.json",
            R"({"005930":[)" + ChartJA(days[0], 100).dump() + R"(],"000660":[]})");
  TDayCandlesCore core;
  core.Load();
  EXPECT_EQ(core.Count(), 1);
  EXPECT_TRUE(platform::FileExists(platform::ProgramFile("data\\DayCandleds\\005930.json")));
  EXPECT_FALSE(platform::FileExists(core.FileName()));
}

TEST_F(DayCandlesTest, CheckSaveKeepsTheChangedFlagWhenAFileCannotBeWritten) {
  BlockFolder("data\\daycandleds");
  TDayCandlesCore core;
  core.Update("005930", ChartJA(DayU(2026, 1, 5), 100), false);
  EXPECT_FALSE(core.CheckSave());
  EXPECT_TRUE(core.IsChanged());
  EXPECT_FALSE(Logs("Exception").empty());
}

}  // namespace
