/*
 * Checks the path of stock data from fixed-width master records to the stock list, and the sell
 * signals kept beside it. MasterLine builds a record's bytes and ParseMasterRecord turns them into
 * a TMasterData; the tests look at that result directly, through a master file loaded from disk,
 * or through a stock it is set on. QuoralMaster(), Stocks() and HtsData() are reached through
 * global functions, so the expected counts hold only if no entries are left from an earlier test.
 */
#include "app/hts/stocks.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/foundation/my_log.h"
#include "app/hts/hts_data.h"
#include "app/hts/master_file.h"
#include "app/hts/tests/master_fixture.h"
#include "platform/files.h"
#include "platform/singletons.h"
#include "testing/temp_folder.h"

namespace {

using hts_test::MasterLine;
using Hts::Quorel::MasterFile::ParseMasterRecord;
using Hts::Quorel::MasterFile::QuoralMaster;
using Hts::Quorel::MasterFile::TMasterData;
using Hts::Stocks::Stocks;
using Hts::Stocks::TStock;

class HtsStocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MyDebug().SetOnLog([this](TMyLog*, int, std::string_view message, std::string_view tag) {
      // Only this tag is kept, so that warnings_ can be compared as a whole without other log
      // lines getting in.
      if (tag == "이상종목_경고") warnings_.emplace_back(message);
    });
  }
  void TearDown() override { platform::ResetForTesting(); }

  std::filesystem::path ApiFolder() const { return folder_.Path() / "Quorel"; }
  // Load gets ApiFolder() and the table lies below it in table/master.tbl, so the folder has to be
  // made before the file.
  void WriteMaster(const std::vector<std::string>& lines) {
    ASSERT_TRUE(platform::ForceDirectories(ApiFolder() / "table"));
    ASSERT_TRUE(platform::WriteFileAtomic(ApiFolder() / "table" / "master.tbl",
                                          hts_test::MasterFileBytes(lines)));
  }

  tavu_testing::TempProgramFolder folder_;
  std::vector<std::string> warnings_;
};

TEST_F(HtsStocksTest, AMasterLineIsReadByByteOffset) {
  MasterLine line;
  line.gubun = "11";
  line.code = "111115";
  line.stdCode = "KR7111115002";
  line.name = "한빛전자우선주이름이아주긴종목";  // 30 bytes in CP949
  line.etp = "F";
  line.prior = "1";
  line.stdPrice = "00071000";
  line.ulPrice = "00092300";
  line.dlPrice = "00049700";
  line.shares = "5969782550";  // beyond 32 bits
  line.managed = "Y";
  line.state = "3";
  // Bytes after the record are ignored, so a longer line does not disturb the last fields.
  const TMasterData data = ParseMasterRecord(line.Bytes() + "past the record");
  EXPECT_EQ(data.Gubun, "11");
  EXPECT_EQ(data.MarketType, 1);
  EXPECT_EQ(data.StockCode, "111115");
  EXPECT_EQ(data.StdStockCode, "KR7111115002");
  EXPECT_EQ(data.StockName, "한빛전자우선주이름이아주긴종목");
  // The type is a letter or digit in the record and a number afterwards: "F" becomes 2, and "8"
  // becomes 1 in the next test.
  EXPECT_EQ(data.ETPType, 2);
  // The flag "1" counts here because the code ends in 5; the same flag on a code ending in 0 is
  // refused below.
  EXPECT_TRUE(data.IsPriorStock);
  // Leading zeros are padding, not an octal mark: "00071000" is 71000.
  EXPECT_EQ(data.StdPrice, 71000);
  EXPECT_EQ(data.ULPrice, 92300);
  EXPECT_EQ(data.DLPrice, 49700);
  EXPECT_EQ(data.StockTotalCount, 5969782550);
  EXPECT_TRUE(data.IsManaged);
  EXPECT_FALSE(data.IsSuspended);
  EXPECT_EQ(data.StockState, 3);
}

TEST_F(HtsStocksTest, BadMasterFieldsReadAsEmptyOrZero) {
  struct Case {
    const char* what;
    MasterLine line;
  };
  MasterLine shortLine;
  shortLine.code = "111110";
  shortLine.name = "한빛전자";
  shortLine.stdPrice = "71000";
  shortLine.managed = "Y";
  // The cut takes the last digit of the base price, so 71000 reads as 7100. The fields behind it
  // are gone, which is why the managed flag set above reads as false.
  shortLine.length = 84;  // ends inside the base price
  MasterLine notNumbers;
  notNumbers.code = "111110";
  // A letter inside the number voids the whole field: "12AB" gives 0, not 12.
  notNumbers.stdPrice = "12AB";
  notNumbers.shares = "many";
  notNumbers.state = "X";
  notNumbers.gubun = "99";
  notNumbers.etp = "8";
  notNumbers.prior = "1";  // a code ending in 0 is no preferred stock
  const TMasterData shortData = ParseMasterRecord(shortLine.Bytes());
  EXPECT_EQ(shortData.StockName, "한빛전자");
  EXPECT_EQ(shortData.StdPrice, 7100);  // the digits that are there
  EXPECT_EQ(shortData.ULPrice, 0);
  EXPECT_EQ(shortData.StockTotalCount, 0);
  EXPECT_FALSE(shortData.IsManaged);
  const TMasterData bad = ParseMasterRecord(notNumbers.Bytes());
  EXPECT_EQ(bad.StdPrice, 0);
  EXPECT_EQ(bad.StockTotalCount, 0);
  EXPECT_EQ(bad.StockState, 0);
  EXPECT_EQ(bad.MarketType, 0);
  EXPECT_EQ(bad.ETPType, 1);
  EXPECT_FALSE(bad.IsPriorStock);
  // A name cut inside a two-byte character and bytes that are no CP949 get the one replacement.
  std::string cut = shortLine.Bytes();
  // The byte at offset 26 opens the name, and 0xFF cannot start a CP949 character. The name must
  // then begin with EF BF BD, the UTF-8 form of U+FFFD; rfind with position 0 tests for just that
  // prefix.
  cut[26] = '\xFF';
  EXPECT_EQ(ParseMasterRecord(cut).StockName.rfind("\xEF\xBF\xBD", 0), 0u);
  EXPECT_FALSE(ParseMasterRecord("").IsPresent());
}

TEST_F(HtsStocksTest, TheMasterFileKeepsTheFirstLineOfACode) {
  MasterLine first, second, warned, etf, etn;
  first.code = second.code = "111110";
  first.name = "한빛전자";
  second.name = "둘째줄";
  warned.code = "111120";
  warned.name = "대양반도체";
  warned.state = "2";
  etf.code = "411110";
  etf.etp = "8";
  etn.code = "511110";
  etn.etp = "F";
  // Seven lines give four stocks: the blank line, the empty line and the second 111110 do not
  // count.
  WriteMaster({first.Bytes(), "   ", second.Bytes(), "", warned.Bytes(), etf.Bytes(), etn.Bytes()});
  QuoralMaster().Load(ApiFolder());
  EXPECT_EQ(QuoralMaster().Count(), 4);
  EXPECT_EQ(QuoralMaster().MasterData("111110").StockName, "한빛전자");
  EXPECT_TRUE(QuoralMaster().IsWarnStock("111120"));
  // Comparing the whole list also proves that no other line raised a warning. The text is name,
  // code and state, parted by bars.
  EXPECT_EQ(warnings_, (std::vector<std::string>{"대양반도체|111120|경고상태=2"}));
  EXPECT_TRUE(QuoralMaster().IsETF("411110"));
  EXPECT_TRUE(QuoralMaster().IsETN("511110"));
  EXPECT_TRUE(QuoralMaster().IsETP("511110"));
  EXPECT_FALSE(QuoralMaster().IsETP("111110"));
  // An unknown code gives a record that is not present instead of an error.
  EXPECT_FALSE(QuoralMaster().MasterData("999999").IsPresent());

  // A missing file keeps what was read.
  QuoralMaster().Load(folder_.Path() / "nowhere");
  EXPECT_EQ(QuoralMaster().Count(), 4);
  int visited = 0;
  QuoralMaster().Iterate([&](const std::string&, const TMasterData&) { ++visited; });
  EXPECT_EQ(visited, 4);
}

TEST_F(HtsStocksTest, StockLookupsAddUnknownCodesAsKospiStocks) {
  Hts::Stocks::TStocks& stocks = Stocks();
  EXPECT_FALSE(stocks.Exists("999990"));
  // Asking for the market adds the unknown code, while Exists before it and StockName below do
  // not: the count stays 1 after the lookup of 123456.
  EXPECT_TRUE(stocks.IsKospi("999990"));
  EXPECT_TRUE(stocks.Exists("999990"));
  EXPECT_EQ(stocks.Count(), 1);
  EXPECT_EQ(stocks.StockName("123456"), "");
  EXPECT_EQ(stocks.Count(), 1);

  TStock& stock = stocks.Stock("211110", "가람바이오");
  stock.SetStockJangGubunText("11");
  EXPECT_TRUE(stock.IsKosdaq());
  // "16" is a second text for Kosdaq, and it is kept as given rather than turned into "11".
  stock.SetStockJangGubunText("16");
  EXPECT_TRUE(stock.IsKosdaq());
  EXPECT_EQ(stock.StockJangGubunText(), "16");
  EXPECT_EQ(stocks.StockCode("가람바이오"), "211110");
  // Despite its name, the function returns the code before the slash, and an empty string when
  // there is no slash.
  EXPECT_EQ(Hts::Stocks::TStocks::JongNameToStockName("211110/가람바이오"), "211110");
  EXPECT_EQ(Hts::Stocks::TStocks::JongNameToStockName("가람바이오"), "");

  stocks.Clear();
  EXPECT_EQ(stocks.Count(), 0);
  EXPECT_EQ(stocks.StockCode("가람바이오"), "211110");  // the name dictionary stays
}

TEST_F(HtsStocksTest, TickSizesDependOnTheMarket) {
  TStock& kospi = Stocks().Stock("111110", "한빛전자");
  kospi.SetStockJangGubunText("1");
  TStock& kosdaq = Stocks().Stock("211110", "가람바이오");
  kosdaq.SetStockJangGubunText("11");
  struct Case {
    int32_t price, kospiUnit, kosdaqUnit;
  };
  // Each limit belongs to the upper band: 4999 moves in steps of 5, 5000 in steps of 10. The
  // markets part at 100000, where Kosdaq stays at 100 while Kospi goes to 500 and, from 500000, to
  // 1000.
  const Case kCases[] = {{600, 5, 5},           {4999, 5, 5},         {5000, 10, 10},
                         {9999, 10, 10},        {10000, 50, 50},      {49999, 50, 50},
                         {50000, 100, 100},     {60000, 100, 100},    {100000, 500, 100},
                         {499999, 500, 100},    {500000, 1000, 100}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.price);
    EXPECT_EQ(kospi.HogaUnit(c.price), c.kospiUnit);
    // The Kosdaq value goes through the list by code and the Kospi value through the stock itself,
    // so both ways of asking are covered.
    EXPECT_EQ(Stocks().HogaUnit("211110", c.price), c.kosdaqUnit);
  }
}

TEST_F(HtsStocksTest, AStockComputesItsStateFromItsRecordAndPrices) {
  TStock& stock = Stocks().Stock("111110", "한빛전자");
  EXPECT_EQ(stock.ETPType(), 0);
  // With no quotes stored, an index reads as price 0.
  EXPECT_EQ(stock.MesuHogaByIndex(0), 0);
  EXPECT_EQ(stock.MesuHogaByIndex(10), 0);
  stock.Hogas().UpdateMesuHoga(0, 71000, 2, 10, 0);
  EXPECT_EQ(stock.MesuHogaByIndex(0), 71000);
  MasterLine line;
  line.code = "111110";
  line.etp = "8";
  line.state = "1";
  stock.SetMasterData(ParseMasterRecord(line.Bytes()));
  EXPECT_TRUE(stock.IsETP());
  EXPECT_EQ(stock.StockState(), 1);
  stock.SetStdPrice(10000);
  stock.SetStartJuka(10500);
  // The gap is measured from the base price: (10500 - 10000) / 10000 is 5 percent.
  EXPECT_DOUBLE_EQ(stock.GapUpRatePercent(), 5.0);
  EXPECT_FALSE(stock.IsExRights());  // no previous close
  stock.SetPrevLastJuka(12000);
  // The base price of 10000 now differs from the previous close of 12000, which marks the stock as
  // ex-rights. Without a previous close there was nothing to compare.
  EXPECT_TRUE(stock.IsExRights());

  const Hts::Stocks::TDayValue day{"20260105", 70000, 71000, 71500, 69900};
  stock.AddDayValue(&day);
  // A null day is skipped, so the count stays 1.
  stock.AddDayValue(nullptr);
  EXPECT_EQ(stock.GetDayValueCount(), 1);

  Hts::Data::THtsData& data = Hts::Data::HtsData();
  EXPECT_FALSE(data.IsSellSignaled("111110"));
  data.SetSellSignaled("111110", "한빛전자", Hts::Data::TTradeSignalType::tstLumvik, 71000,
                       "10:00:00");
  EXPECT_TRUE(data.IsSellSignaled("111110"));
  // The signals are JSON objects keyed by stock code; the signal type is stored as its number and
  // the time as text.
  EXPECT_EQ(data.RealTimeSellJO()["111110"]["_type"], 2);
  EXPECT_EQ(data.RealTimeSellJO()["111110"]["TI"], "10:00:00");
}

}  // namespace
