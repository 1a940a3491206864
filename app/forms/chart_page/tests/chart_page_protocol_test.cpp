/*
 * Checks the exact texts and JSON exchanged with the chart pages, mostly by comparing whole
 * strings so that key order, number form and escaping all count. Day points are dated relative to
 * the clock through DaySeconds, because the code under test drops points by today's date. The
 * address test changes the process-wide command line override and therefore clears it at its start
 * and end. The tests of reading start from values that a wrong write or a missing reset would
 * reveal.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "app/forms/chart_page/chart_page_protocol.h"
#include "app/foundation/data/daily_series_lists.h"
#include "app/foundation/data/data_types.h"
#include "app/foundation/data/stock_item.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace ChartPage {
namespace {

// Midnight of the day that many days from today, in Unix seconds: 0 is today, -1 yesterday, 1
// tomorrow. Fixed dates would change sides of the "after today" rule as time passes.
int64_t DaySeconds(int daysFromToday) {
  return platform::DateTimeToUnix(platform::Date() + daysFromToday);
}

// The close lands at index 4 and the constant 77 at index 6, the two places the chart test looks
// at to see that a point's values keep their positions.
TJsonArray DayPoint(int64_t t, int close) {
  return TJsonArray::array({t, 100, 120, 90, close, 5000, 77});
}

class ChartPageProtocolTest : public ::testing::Test {
 protected:
  tavu_testing::VirtualLoop loop_;
};

// Of the six points two are kept, three are malformed and tomorrow's is dropped without being
// counted.
TEST_F(ChartPageProtocolTest, StockChartKeepsKeyOrderDropsTomorrowAndCountsMalformedPoints) {
  const TJsonArray candles = TJsonArray::array({
      DayPoint(DaySeconds(-1), 110),
      TJsonArray::array({DaySeconds(-1), 1, 2}),  // too short
      TJsonArray::array({DaySeconds(-1), "1", 2, 3, 4, 5, 6}),  // a text
      TJsonArray::array({1e300, 1, 2, 3, 4, 5, 6}),  // no time: would overflow in milliseconds
      DayPoint(DaySeconds(0), 115),
      DayPoint(DaySeconds(1), 999),
  });
  Data::Types::TNewHighPriceData newHigh;
  newHigh.W26DateU = 1700000000;
  newHigh.W52DateU = 1600000000;
  const TJsonArray ui = TJsonArray::array({{{"k", 1}}});
  // Starts at a count that cannot occur, so the check also proves that the function wrote it.
  int malformed = -1;
  const TJsonObject payload = StockChartJO("005930", "삼성전자", candles, newHigh, &ui, &malformed);

  EXPECT_EQ(malformed, 3);
  std::string keys;
  // Joins the keys in stored order; comparing the joined text catches a moved key, which separate
  // lookups by name would miss.
  for (const auto& [key, value] : payload.items()) keys += key + " ";
  EXPECT_EQ(keys, "# @ + W26H W52H W00H UI ");
  ASSERT_EQ(payload["+"].size(), 2u);
  EXPECT_EQ(payload["+"][0][0].get<int64_t>(), DaySeconds(-1) * 1000);
  EXPECT_EQ(payload["+"][1][0].get<int64_t>(), DaySeconds(0) * 1000);
  EXPECT_EQ(payload["+"][1][4], 115);
  EXPECT_EQ(payload["+"][1][6], 77);
  EXPECT_EQ(payload["W26H"], "1700000000000");
  EXPECT_EQ(payload["W52H"], "1600000000000");
  EXPECT_EQ(payload["W00H"], "0");
  // The page gets these times as text, so the type is checked as well as the value.
  EXPECT_TRUE(payload["W00H"].is_string());

  const TJsonObject withoutUi = StockChartJO("005930", "삼성전자", candles, newHigh, nullptr);
  EXPECT_FALSE(withoutUi.contains("UI"));
}

TEST_F(ChartPageProtocolTest, IndexPayloadsCarryTheMarketAndTheirOwnSettingsKey) {
  // The second point lies two days ahead and must be absent from the expected text, leaving a
  // single point under "+".
  const TJsonArray points = TJsonArray::array(
      {TJsonArray::array({DaySeconds(-2), 2500.5, 2510.25, 2490, 2505.75, 100}),
       TJsonArray::array({DaySeconds(2), 1, 1, 1, 1, 1})});
  const TJsonArray ui = TJsonArray::array({1});
  const TJsonObject chart = IndexChartJO("KOSPI", "코스피", points, &ui);
  // The expected text is parsed and dumped again so that both sides are written by the same
  // serializer; the comparison then covers key order and values, with 2490 staying an integer.
  EXPECT_EQ(chart.dump(), TJsonObject::parse(R"({"#":"KOSPI","@":"코스피","+":[[)" +
                                             std::to_string(DaySeconds(-2) * 1000) +
                                             R"(,2500.5,2510.25,2490,2505.75,100]],"UIJISU":[1]})")
                              .dump());

  // The live point of an index goes only on its own day.
  EXPECT_TRUE(IndexRealtimeJO("KOSDAQ", points[0]).is_null());
  const TJsonObject live =
      IndexRealtimeJO("KOSDAQ", TJsonArray::array({DaySeconds(0), 1, 2, 3, 4, 5}));
  EXPECT_EQ(live["#"], "KOSDAQ");
  EXPECT_EQ(live["+"][0].get<int64_t>(), DaySeconds(0) * 1000);
}

TEST_F(ChartPageProtocolTest, RealtimePointIsThePointItselfAndNothingAfterToday) {
  const TJsonObject tick = StockRealtimeJO("005930", DayPoint(DaySeconds(0), 123));
  EXPECT_EQ(tick.dump(), R"({"#":"005930","+":[)" + std::to_string(DaySeconds(0) * 1000) +
                             R"(,100,120,90,123,5000,77]})");
  // Two different causes, a date after today and a wrong number of values, give the same null
  // result.
  EXPECT_TRUE(StockRealtimeJO("005930", DayPoint(DaySeconds(1), 123)).is_null());
  EXPECT_TRUE(StockRealtimeJO("005930", TJsonArray::array({1, 2})).is_null());
}

TEST_F(ChartPageProtocolTest, ExtraSeriesRunFromTheLastValueToTheFirst) {
  Data::Items::TExtChartValues values;
  values.StockCode = "005930";
  values.Arrays.push_back({.T = 100, .SPK = 1, .SPKAcc = 2, .FHoldings = 3});
  values.Arrays.push_back({.T = 200, .SPK = 4, .SPKAcc = 5, .FHoldings = 6});
  // T = 200 comes first as 200000, followed by FHoldings 6, SPK 4 and SPKAcc 5. The output order
  // differs from the order in which the fields are set above, so a swap would show.
  EXPECT_EQ(StockExtChartJO("005930", "삼성전자", values).dump(),
            R"({"#":"005930","@":"삼성전자","+":[[200000,6,4,5],[100000,3,1,2]]})");

  Data::Items::TDailyJisuSPData flows;
  Data::Types::TJisuSPData older;
  older.T = platform::EncodeDate(2026, 12, 14);
  older.K = -12.5;
  Data::Types::TJisuSPData newer = older;
  // Half a day added makes this noon; the expected T below is midnight of the same date, which
  // shows that the time of day is cut.
  newer.T = platform::EncodeDate(2026, 12, 15) + 0.5;
  newer.K = 30;
  flows.FDataArray = {older, newer};
  const TJsonObject index = IndexExtChartJO("KOSPI", "코스피", flows);
  ASSERT_EQ(index["+"].size(), 2u);
  EXPECT_EQ(index["+"][0][0].get<int64_t>(),
            platform::DateTimeToUnix(platform::EncodeDate(2026, 12, 15)) * 1000);
  EXPECT_EQ(index["+"][0][1], 0);
  EXPECT_EQ(index["+"][0][2], 30);
  EXPECT_EQ(index["+"][1][2], -12.5);
  EXPECT_EQ(index["+"][1][3], 0);
}

TEST_F(ChartPageProtocolTest, SummaryHasFifteenNumbersTruncatedAndZeroWithoutAnItem) {
  // Covers the null item: the payload keeps its full length instead of leaving "SI" out.
  EXPECT_EQ(StockSummaryJO("999999", nullptr).dump(),
            R"({"#":"999999","SI":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})");

  TStockItem item("005930", nullptr);
  // Starts from the item's own data and changes some fields, so the rest keep the values the item
  // was created with.
  Data::Types::TStockData data = item.StockData();
  data.S = "005930";
  data.N = "삼성전자";
  data.SP = 100000;
  data.MT = Data::Types::TMarketType::mtKOSDAQ;
  item.SetStockData(data);
  Data::Types::TStockExtra extra;
  extra.CS = 2000000000;  // thousands of shares: 2e9 * 1000 * 100000 won = 2e9 of 100 million
  extra.CP = 1234567890123;
  extra.FP = 7;
  extra.CDS = 1.5;
  item.SetStockExtra(extra);
  Data::Types::TStockFinanceData finance;
  finance.PER = 12.349;
  finance.ROE = -3.999;
  finance.SPLS = 0.29;
  finance.DEBT = 45.678;
  item.SetStockFinanceData(finance);

  const TJsonArray si = StockSummaryJA(&item);
  ASSERT_EQ(si.size(), kStockSummaryCount);
  // Separates truncation from rounding: 12.349 would round to 12.35, and -3.999 would round to
  // -4.00 but is cut towards zero to -3.99.
  EXPECT_DOUBLE_EQ(si[0].get<double>(), 12.34);
  EXPECT_DOUBLE_EQ(si[1].get<double>(), -3.99);
  for (int i = 2; i < 6; ++i) EXPECT_EQ(si[i], 0) << i;
  EXPECT_EQ(si[6], 200);  // market cap / 10,000,000, integer division
  // 0.29 * 100 is slightly below 29 in binary floating point, so a plain cut would give 0.28. The
  // test requires 0.29.
  EXPECT_DOUBLE_EQ(si[7].get<double>(), 0.29);
  EXPECT_DOUBLE_EQ(si[8].get<double>(), 45.67);
  // Larger than 32 bits can hold, so a narrowing on the way would change it.
  EXPECT_EQ(si[9], 1234567890123);
  EXPECT_EQ(si[10], 2);
  EXPECT_EQ(si[11], 7);
  EXPECT_DOUBLE_EQ(si[12].get<double>(), 1.5);
  EXPECT_EQ(si[13], 0);
  EXPECT_EQ(si[14], 0);
}

TEST_F(ChartPageProtocolTest, ScriptTextsQuoteWhatTheyEmbed) {
  TJsonObject payload = TJsonObject::object();
  payload["#"] = "005930";
  EXPECT_EQ(App2WebScriptJO(kCmdChart, payload), R"(processApp2Web(232, {"#":"005930"}))");

  struct Case {
    const char* text;
    const char* literal;
  };
  // The expected side holds the literal as script source, enclosing quotes included. The
  // apostrophe is escaped even between double quotes, and the Hangul passes through unescaped.
  const Case kCases[] = {
      {"plain 한글", R"("plain 한글")"},
      {R"(a"b)", R"("a\"b")"},
      {R"(a'b)", R"("a\'b")"},
      {R"(back\slash)", R"("back\\slash")"},
      {"two\nlines\r", R"("two\nlines\r")"},
      {"bell\x07", R"("bell\u0007")"},
      {"sep\xE2\x80\xA8par\xE2\x80\xA9", R"("sep\u2028par\u2029")"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ScriptStringLiteral(c.text, '"'), c.literal);
  }

  TChartMarkerData marker;
  // A fresh marker has both DT and Value at 0, and each must be above 0 to be valid.
  EXPECT_FALSE(marker.IsValid());
  marker.DT = platform::EncodeDate(2026, 12, 1);
  marker.Value = 71000;
  marker.Text = "매수\"\n\\";
  ASSERT_TRUE(marker.IsValid());
  EXPECT_EQ(AddMarkerScript(marker),
            "aw.addMarker(" +
                std::to_string(platform::DateTimeToUnix(platform::EncodeDate(2026, 12, 1)) * 1000) +
                R"(, 71000, "매수\"\n\\");)");

  // The JSON's own escapes survive the literal: the page parses exactly the JSON text.
  const TJsonArray tree = TJsonArray::parse(R"([{"n":"it's \"q\" \\ x\ny"}])");
  const TJsonObject options = {{"ct", 1}};
  // A quote inside the JSON text is already \" and becomes \\\" in the literal: the backslash is
  // doubled and the quote gets its own. The apostrophe, which JSON leaves alone, gets a backslash
  // here because the literal is in single quotes.
  EXPECT_EQ(LoadDataScript(tree, options),
            R"(loadData('[{\"n\":\"it\'s \\\"q\\\" \\\\ x\\ny\"}]', '{\"ct\":1}');)");

  const TJsonArray items = TJsonArray::parse(R"([["0900",1.5]])");
  // Unlike the tree, the items are embedded as a bare array, and the call ends without a
  // semicolon.
  EXPECT_EQ(LoadItemsScript(1, &items), R"(loadItems(1, [["0900",1.5]]))");
  EXPECT_EQ(LoadItemsScript(3, nullptr), "loadItems(3, [])");
}

TEST_F(ChartPageProtocolTest, PageAddressesDefeatCachingAndTheCommandLineReplacesStockPages) {
  // The 42 milliseconds show only in the tree map's stamp, padded to 042; the other stamps stop at
  // the second or the minute.
  const platform::TDateTime now = platform::EncodeDateTime(2026, 12, 16, 9, 5, 7, 42);
  const std::string host = "http://charts.example:8088";
  // The override is shared by the whole process, so the default addresses can be checked only once
  // it is empty.
  SetCommandLineChartURL("");
  EXPECT_EQ(StockChartURL(host, now),
            host + "/Tavu/Chart/real_index_Chart.html?ver=20261216090507");
  EXPECT_EQ(SimpleChartURL(host, now),
            host + "/Tavu/Chart/real_index_Chart_tavu.html?ver=20261216090507");
  EXPECT_EQ(IndexChartURL(host, now), host + "/Tavu/Chart/real_Jisu_Chart.html?ver=20261216090507");
  EXPECT_EQ(TreeMapURL(host, "A b/1", now),
            host + "/Tavu/treemap.html?chart=A%20b%2F1&ts=20261216090507042");
  EXPECT_EQ(IndexMChartURL(host, now), host + "/Tavu/Chart/IndexMChart.html?0905");
  EXPECT_EQ(IndexSPMChartURL(host, 1, now), host + "/Tavu/Chart/IndexSPMChart.html?mt=1&ts=0905");

  struct Case {
    const char* argument;
    bool overrides;
  };
  const Case kCases[] = {{"http://127.0.0.1:9/x.html?a=1", true},
                         {"https://h/y.html", true},
                         {"HTTP://h/y.html", false},
                         {"-demo", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.argument);
    SetCommandLineChartURL(c.argument);
    // One comparison serves both kinds of case: the address equals the argument exactly when the
    // argument is expected to override.
    EXPECT_EQ(StockChartURL(host, now) == c.argument, c.overrides);
    EXPECT_EQ(SimpleChartURL(host, now) == c.argument, c.overrides);
    EXPECT_NE(IndexChartURL(host, now), c.argument);
  }
  // Cleared again, since the last argument is only one of several that leave it empty and later
  // tests share the store.
  SetCommandLineChartURL("");
}

TEST_F(ChartPageProtocolTest, WebMessagesGiveTheirArrayOrChangeNothing) {
  struct Case {
    std::string message;
    TWebMessageRead read;
  };
  // "[1,2]" is valid JSON yet counts as wmNotJson, because the message has to be an object. The
  // last case is over the limit since its text alone fills kMaxWebMessageBytes before the
  // surrounding JSON is added.
  const Case kCases[] = {
      {R"({"UI":[{"a":1},2]})", TWebMessageRead::wmRead},
      {R"("{\"UI\":[3]}")", TWebMessageRead::wmRead},  // a posted string holding the object
      {"not json", TWebMessageRead::wmNotJson},
      {"[1,2]", TWebMessageRead::wmNotJson},
      {R"({"UI":{"a":1}})", TWebMessageRead::wmNoArray},
      {R"({"UIJISU":[1]})", TWebMessageRead::wmNoArray},
      {R"({"UI":[")" + std::string(kMaxWebMessageBytes, 'x') + R"("]})",
       TWebMessageRead::wmTooLarge},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message.substr(0, 40));
    // The marker value shows whether a failed read touched the caller's array.
    TJsonArray array = TJsonArray::array({"kept"});
    EXPECT_EQ(ReadWebMessageArray(c.message, "UI", array), c.read);
    if (c.read != TWebMessageRead::wmRead) {
      EXPECT_EQ(array, TJsonArray::array({"kept"}));
    }
  }
  TJsonArray array;
  ASSERT_EQ(ReadWebMessageArray(R"({"UI":[{"b":2,"a":1}]})", "UI", array), TWebMessageRead::wmRead);
  EXPECT_EQ(array.dump(), R"([{"b":2,"a":1}])");  // stored as sent
}

TEST_F(ChartPageProtocolTest, SettingsFilesAreWrittenCompactAndMalformedOnesAreReported) {
  tavu_testing::TempFolder folder;
  // The "data" folder is not created by the test, so the write below succeeds only if the function
  // makes it.
  const auto file = folder.Path() / "data" / "ChartUiSettings.json";
  TJsonArray read;
  // Set to true beforehand: a missing file must reset it, not merely leave it alone.
  bool malformed = true;
  EXPECT_FALSE(ReadSettingsArrayFile(file, read, &malformed));
  EXPECT_FALSE(malformed);

  // The spaces must vanish while "z" stays before "a", so the file is compact but its keys are not
  // sorted.
  ASSERT_TRUE(WriteSettingsArrayFile(file, TJsonArray::parse(R"([ {"z": 1, "a": [ 2 ]} ])")));
  std::string text;
  ASSERT_TRUE(platform::ReadTextFile(file, text));
  EXPECT_EQ(text, R"([{"z":1,"a":[2]}])");
  ASSERT_TRUE(ReadSettingsArrayFile(file, read, &malformed));
  EXPECT_EQ(read.dump(), text);

  // Valid JSON of the wrong kind, which must be reported as malformed just like text that does not
  // parse.
  ASSERT_TRUE(platform::WriteTextFile(file, R"({"not":"an array"})"));
  EXPECT_FALSE(ReadSettingsArrayFile(file, read, &malformed));
  EXPECT_TRUE(malformed);
}

}  // namespace
}  // namespace ChartPage
