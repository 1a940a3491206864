/*
 * Checks a single stock item: its positional JSON forms, the values it derives from prices,
 * averages and highs, and the methods that update it. Most tests fill an item from a StockSpec
 * through FullElement(), then set a candle, an average or a high table and compare the derived
 * results. That order matters, because the results combine the base price from the JSON with what
 * was set afterwards. Log lines and recorded messages show the side effects.
 */
#include "app/foundation/data/stock_item.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "app/foundation/app_messages.h"
#include "app/foundation/data/day_ma_items.h"
#include "app/foundation/data/tests/stock_master_test_support.h"

namespace {

using namespace stock_master_test;
using Data::Types::TCandleValueType;

class StockItemTest : public StockMasterTest {
 protected:
  // A stock with today's candle O/H/L/C.
  static void SetCandle(TStockItem& item, int o, int h, int l, int c) {
    // The 1000ull factor makes the product unsigned 64-bit, so a large price cannot overflow int.
    item.SetCandle(Data::Types::TCandle::Create(Today(), o, h, l, c, 1000, 1000ull * c));
  }
};

// Builds a finance record with a single detail row, so a count of 1 shows where it landed. Of the
// period types used here, 1 fills the yearly data, 0 the quarterly data, and 2 neither.
TJsonArray FinanceArray(int periodType) {
  Data::Types::TFinanceData data;
  data.PeriodType = static_cast<Data::Types::TFinanceDataPeriodType>(periodType);
  Data::Types::TFinanceDataDetail detail;
  detail.DateText = "2025/12";
  detail.SalesAmt = 100;
  detail.BizProfit = -5;
  data.UpdateArrays({detail});
  return data.ToJA();
}

// ----- Positional forms -----

TEST_F(StockItemTest, FullFormFillsTheRecordsItCarries) {
  TStockItem item("005930", nullptr);
  // FullElement() supplies positions 0 to 14 and the six additions take 15 to 20. The meaning
  // comes from the position alone, so the order of the push_back calls must not change.
  TJsonArray ja = FullElement(StockSpec{"005930", "삼성전자", 50000, 55000, 5969782});
  ja.push_back(FinanceArray(1));                                 // 15 yearly finance
  ja.push_back(JA(R"(["005930", 46027, 1, 2, 3, 4, 5])"));       // 16 investor flows
  ja.push_back(JA("[1767225600, 54000]"));                       // 17 golden cross
  ja.push_back(JA("[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]"));       // 18 stock finance
  ja.push_back(JA("[1767139200, 53000]"));                       // 19 dead cross
  ja.push_back(JA("[70, 80, 46027, 60, 46026, 5]"));             // 20 scores
  ASSERT_EQ(ja.size(), 21u);
  ASSERT_TRUE(item.FromJA(ja));
  EXPECT_EQ(item.StockName(), "삼성전자");
  EXPECT_EQ(item.StockExtra().CS, 5969782);
  EXPECT_EQ(item.FinanceDataYear().GetDataCount(), 1);
  // Values are picked by position as well: F is 2, the fourth element of its array, PER is 3, the
  // third, and SPScore is 80, the second.
  EXPECT_EQ(item.SPData().F, 2);
  EXPECT_EQ(item.GoldenCrossData().MA5x20C, 54000);
  EXPECT_EQ(item.StockFinanceData().PER, 3);
  EXPECT_EQ(item.DeadCrossData().MA5x20C, 53000);
  EXPECT_EQ(item.StockScoreData().SPScore, 80);

  // The yearly finance data are written empty, so they do not come back.
  const TJsonArray written = item.ToJA();
  EXPECT_EQ(written[15], TJsonArray::array());
  TStockItem copy("005930", nullptr);
  ASSERT_TRUE(copy.FromJA(written));
  EXPECT_EQ(copy.FinanceDataYear().GetDataCount(), 0);
  // Writing the copy again gives the same array, so apart from the yearly data nothing is lost in
  // a round trip.
  EXPECT_EQ(copy.ToJA(), written);

  // Thirteen elements: only the stock data; the other records keep their values.
  ASSERT_TRUE(item.FromJA(StockData(StockSpec{"005930", "새이름", 1000}).ToJA()));
  EXPECT_EQ(item.StockName(), "새이름");
  EXPECT_EQ(item.GoldenCrossData().MA5x20C, 54000);
}

TEST_F(StockItemTest, FullFormOfFewerThan13ElementsChangesNothing) {
  TStockItem item("005930", nullptr);
  ASSERT_TRUE(item.FromJA(FullElement(StockSpec{"005930", "삼성전자", 50000})));
  TJsonArray shortForm = StockData(StockSpec{"005930", "다른이름", 1}).ToJA();
  // Cuts the stock data from 13 elements to 12. Name and base price differ from those already in
  // the item, so even a partly applied read would show.
  shortForm.erase(shortForm.size() - 1);
  EXPECT_FALSE(item.FromJA(shortForm));
  EXPECT_EQ(item.StockCode(), "005930");
  EXPECT_EQ(item.StockName(), "삼성전자");
  EXPECT_EQ(item.StockData().SP, 50000);
}

TEST_F(StockItemTest, SimpleAndCompactForms) {
  TStockItem item("005930", nullptr);
  ASSERT_TRUE(item.FromJA(FullElement(StockSpec{"005930", "삼성전자", 50000, 0, 100})));
  Data::Types::TStockScoreData score;
  score.ChartScore = 7;
  item.SetStockScoreData(score);

  TStockItem simple("005930", nullptr);
  // The chart score of 7 travels in the simple form, which is why it is set before writing.
  ASSERT_TRUE(simple.FromSimpleJA(item.ToSimpleJA()));
  EXPECT_EQ(simple.ToSimpleJA(), item.ToSimpleJA());
  EXPECT_EQ(simple.StockScoreData().ChartScore, 7);

  // The simple reader clears what a shorter array does not carry.
  ASSERT_TRUE(simple.FromSimpleJA(JA("[]")));
  // An empty array is a successful read, and it wipes even the code given to the constructor.
  EXPECT_EQ(simple.StockCode(), "");
  EXPECT_EQ(simple.StockScoreData().ChartScore, 0);

  // The compact form carries just the code inside a nested array. Once the item is an ETF, it
  // writes an empty array instead.
  EXPECT_EQ(item.ToCompactJson(), R"([["005930"]])");
  item.SetIsETF(true);
  EXPECT_EQ(item.ToCompactJson(), "[]");
  TStockItem compact("000000", nullptr);
  ASSERT_TRUE(compact.FromCompactJA(JA(R"([["005930"]])")));
  EXPECT_EQ(compact.StockCode(), "005930");
  EXPECT_EQ(compact.StockName(), "");
}

// ----- Derived values -----

TEST_F(StockItemTest, BasePriceOfZeroMakesRatesZeroAndIsLogged) {
  TStockItem item("005930", nullptr);
  ASSERT_TRUE(item.FromJA(FullElement(StockSpec{"005930", "삼성전자", 0, 55000})));
  // An average for 5 is present, so the cvNone below comes from the base price of 0 and not from a
  // missing average.
  item.DayMAItem()->AddOrUpdate(5, std::vector<double>{54000});
  EXPECT_FALSE(item.IsDataValid());
  EXPECT_EQ(item.ChangeRatePercnt(), 0);
  EXPECT_EQ(item.ChangeRatePercnt(56000), 0);
  EXPECT_EQ(item.CompareMA(5), TCandleValueType::cvNone);
  // Several derived values are read above, but together they leave one log line.
  ASSERT_EQ(Logs("_기준가오류").size(), 1u);
  EXPECT_EQ(Logs("_기준가오류")[0], "기준가오류|삼성전자|005930|SP=0|ChangeRate=0.00");
}

TEST_F(StockItemTest, MovingAverageAgainstTodaysCandle) {
  TStockItem item("005930", nullptr);
  ASSERT_TRUE(item.FromJA(FullElement(StockSpec{"005930", "삼성전자", 50000})));
  SetCandle(item, 100, 120, 90, 110);
  struct Case {
    double ma;
    TCandleValueType candle, open;
  };
  // The candle has open 100, high 120, low 90. CompareMA() takes low to high as inside, with the
  // high included: 130 gives cvLess, 120 and 95 cvInCandle, 80 cvGreat. Against the open, 95
  // already gives cvGreat because the open of 100 lies above it. An average of 0 counts as none.
  const Case kCases[] = {{130, TCandleValueType::cvLess, TCandleValueType::cvLess},
                         {120, TCandleValueType::cvInCandle, TCandleValueType::cvInCandle},
                         {95, TCandleValueType::cvInCandle, TCandleValueType::cvGreat},
                         {80, TCandleValueType::cvGreat, TCandleValueType::cvGreat},
                         {0, TCandleValueType::cvNone, TCandleValueType::cvNone}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.ma);
    // The last value is the current average and the one before it the previous, so GetPrevMA()
    // returns 1 whatever the case sets.
    item.DayMAItem()->AddOrUpdate(20, std::vector<double>{1, c.ma});
    EXPECT_EQ(item.CompareMA(20), c.candle);
    EXPECT_EQ(item.CompareOpenPriceMA(20), c.open);
  }
  EXPECT_EQ(item.GetPrevMA(20), 1);
  EXPECT_EQ(item.CompareMA(60), TCandleValueType::cvNone);
}

TEST_F(StockItemTest, WeekHighComparesTodaysHighOnlyForAHighSetToday) {
  TStockItem item("005930", nullptr);
  ASSERT_TRUE(item.FromJA(FullElement(StockSpec{"005930", "삼성전자", 50000})));
  SetCandle(item, 100, 130, 90, 110);
  Data::Types::TNewHighPriceData table;
  table.W52 = 120;
  table.W52Low = 80;
  table.W52DateU = DayU(2026, 1, 5);
  item.SetNewHighPriceData(table);
  EXPECT_EQ(item.GetW52Type(), TCandleValueType::cvGreat);  // high 130 > 120
  EXPECT_TRUE(item.IsW52NewHighPrice());
  // Close 110 and low 80 give 30; the range is 130 - 80 = 50, so the ratio is 0.6.
  EXPECT_DOUBLE_EQ(item.GetW52Ratio(), 30.0 / 50);          // top is today's high

  // With the high set on an earlier day, the close is compared instead of today's high. The stored
  // 120 also stays the top of the range although today reached 130, which gives 30 / (120 - 80) =
  // 0.75.
  table.W52DateU = DayU(2026, 1, 2);
  item.SetNewHighPriceData(table);
  EXPECT_EQ(item.GetW52Type(), TCandleValueType::cvLess);   // close 110 < 120
  EXPECT_FALSE(item.IsW52NewHighPrice());
  EXPECT_DOUBLE_EQ(item.GetW52Ratio(), 30.0 / 40);
  EXPECT_EQ(item.GetW26Type(), TCandleValueType::cvNone);   // no 26-week high
}

TEST_F(StockItemTest, MarketCapUsesTheCloseOrTheBasePrice) {
  TStockItem item("005930", nullptr);
  ASSERT_TRUE(item.FromJA(FullElement(StockSpec{"005930", "삼성전자", 50000, 55000, 1234567})));
  // 1234567 * 1000 * 55000 is 67,901,185,000,000. Divided by a million that is 67901185; divided
  // by a hundred million it is 679011.85, and the fraction is cut off.
  EXPECT_EQ(item.MarketCap(), 679011u);
  EXPECT_EQ(item.MarketCapMillion(), 67901185u);
  // A close of 0 makes the base price of 50000 take its place.
  ASSERT_TRUE(item.FromJA(FullElement(StockSpec{"005930", "삼성전자", 50000, 0, 1234567})));
  EXPECT_EQ(item.MarketCapFull(), 1234567ull * 1000 * 50000);
}

TEST_F(StockItemTest, StateTextsAndClassification) {
  TStockItem item("005930", nullptr);
  TJsonArray ja = FullElement(StockSpec{"005930", "삼성전자", 50000});
  ja[8] = 1;             // managed
  ja[9] = 1;             // suspended
  ja[14][7] = 3;         // ssWarning
  ASSERT_TRUE(item.FromJA(ja));
  // The text has a fixed order, suspended before managed, although the managed flag comes first in
  // the array.
  EXPECT_EQ(item.StockStateText(), "거래정지,관리종목,경고/위험종목");
  // The four checks differ in strictness: the same flagged stock fails the plain and ranking ones
  // but passes the other two. They cannot stand in for one another.
  EXPECT_FALSE(item.IsNormalStock());
  EXPECT_TRUE(item.IsNormalStockEx());
  EXPECT_FALSE(item.IsNormalStockForRanking());
  EXPECT_TRUE(item.IsNormalStockForStockLink());
  ja[14][7] = 9;  // outside the states
  ASSERT_TRUE(item.FromJA(ja));
  EXPECT_EQ(item.StockState(), Data::Types::TStockState::ssNone);
  // The numeric value drops leading zeros, and a code with a letter gives 0.
  EXPECT_EQ(item.StockCodeValue(), 5930);
  EXPECT_EQ(TStockItem("Q12345", nullptr).StockCodeValue(), 0);
}

// ----- Writers -----

TEST_F(StockItemTest, FinanceDataByPeriodType) {
  TStockItem item("005930", nullptr);
  // Period type 2 is accepted with true yet stores nothing, so the return value does not tell
  // whether data were kept.
  EXPECT_TRUE(item.UpdateFinanceData(FinanceArray(2)));
  EXPECT_EQ(item.FinanceDataQuarter().GetDataCount(), 0);
  EXPECT_EQ(item.FinanceDataYear().GetDataCount(), 0);
  EXPECT_TRUE(item.UpdateFinanceData(FinanceArray(0)));
  EXPECT_EQ(item.FinanceDataQuarter().GetDataCount(), 1);
  EXPECT_EQ(item.FinanceDataYear().GetDataCount(), 0);
}

TEST_F(StockItemTest, StockFinanceChangeIsAnnouncedOnce) {
  // The recorder has to exist before the first update, or that announcement would be missed. The
  // second update carries equal data and stays silent.
  Recorder<TMsgStockFinanceDataChanged> changed;
  TStockItem item("005930", nullptr);
  Data::Types::TStockFinanceData data;
  data.PER = 12.5;
  item.UpdateStockFinanceData(data);
  item.UpdateStockFinanceData(data);
  ASSERT_EQ(changed.Count(), 1u);
  EXPECT_EQ(changed.Messages()[0].Value(), "005930");
}

TEST_F(StockItemTest, TickUpdatesTodaysCandlesAndLogsAnotherDay) {
  TStockItem item("005930", nullptr);
  ASSERT_TRUE(item.FromJA(FullElement(StockSpec{"005930", "삼성전자", 50000})));
  item.UpdateCheData(Tick("005930", 51000, 10, Today(9, 1)));
  item.UpdateCheData(Tick("005930", 52000, 20, Today(9, 2)));
  ASSERT_EQ(item.DayCandles().Count(), 1);
  EXPECT_EQ(item.DayCandles().Items(0)->C, 52000);
  // The volume is 20, the second tick's own figure, not the sum of 10 and 20. Both ticks fall on
  // one day and share a candle whose close becomes 52000.
  EXPECT_EQ(item.LastDayCandle().V, 20u);
  EXPECT_TRUE(Logs("체결시간_오류").empty());

  const platform::TDateTime yesterday = platform::EncodeDateTime(2026, 1, 2, 15, 0, 0, 0);
  // The late tick is logged but still becomes the current candle. Its own day gets a second candle
  // placed before today's, so GetLastItem(0) keeps returning the close of 52000.
  item.UpdateCheData(Tick("005930", 49000, 5, yesterday));
  EXPECT_EQ(Logs("체결시간_오류").size(), 1u);
  EXPECT_EQ(item.Candle().C, 49000);  // applied all the same
  EXPECT_EQ(item.DayCandles().Count(), 2);
  EXPECT_EQ(item.DayCandles().GetLastItem(0)->C, 52000);  // still oldest first
}

TEST_F(StockItemTest, CandleGeometry) {
  TStockItem item("005930", nullptr);
  ASSERT_TRUE(item.FromJA(FullElement(StockSpec{"005930", "삼성전자", 100})));
  // The body runs from 100 to 110. The upper tail is 130 - 110 = 20, half of the full height 130 -
  // 90 = 40, hence 50 percent. The high of 130 counts as tail, while 110, the body's edge, does
  // not.
  SetCandle(item, 100, 130, 90, 110);  // up
  EXPECT_EQ(item.CandleBodyTop(), 110);
  EXPECT_EQ(item.CandleBodyHeight(), 10);
  EXPECT_EQ(item.CandleTopTailHeight(), 20);
  EXPECT_EQ(item.CandleBottomTail(), 10);
  EXPECT_DOUBLE_EQ(item.CandleTopTailPercent(), 50);
  EXPECT_DOUBLE_EQ(item.CandleTopTailChangeRatePercnt(), 30);
  EXPECT_TRUE(item.IsInCandleTail(130));
  EXPECT_FALSE(item.IsInCandleTail(110));
  // With open and close swapped, the body top comes from the open, and the lower tail is measured
  // from the close: 100 - 90 = 10.
  SetCandle(item, 110, 130, 90, 100);  // down
  EXPECT_EQ(item.CandleBodyTop(), 110);
  EXPECT_EQ(item.CandleBottomTail(), 10);
}

}  // namespace
