/*
 * Checks how the tiles of the chart page are filled from the shared stock, ranking, market cap and
 * theme collections, and how the two boards are put together. Each test loads a small stock master
 * first, adds records that refer to those stocks, runs a source function into a TTreeMapChartData
 * and compares order, sizes or names. The collections are shared by the whole process, so the
 * fixture resets them after every test. Records for stocks outside the master are mixed in to show
 * that they are skipped.
 */
#include "app/forms/chart_page/tree_map_sources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/foundation/data/logic_items.h"
#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/stock_item.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/stock_themes.h"
#include "platform/date_time.h"
#include "platform/singletons.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace ChartPage {
namespace {

// Serves both ranking record types, which share the field FStockCode; the other fields keep their
// defaults.
template <class T>
T CodeRecord(const std::string& code) {
  T data;
  data.FStockCode = code;
  return data;
}

Shared::Data::Items::TTopMarketCapData CapRecord(const std::string& code, uint64_t marketCap) {
  Shared::Data::Items::TTopMarketCapData data;
  data.StockCode = code;
  data.MarketCap = marketCap;
  return data;
}

// Six digits with leading zeros make the text order of the codes equal to their number order,
// which the tie checks rely on.
std::string TileCode(int i) {
  char code[16];
  std::snprintf(code, sizeof(code), "%06d", i);
  return code;
}

// Stock i closes at 1000 + closes[i] on a base of 1000 with volume volumes[i].
TJsonArray MasterJA(const std::vector<int>& closes, const std::vector<int>& volumes) {
  const double today = platform::Date() + 0.4;
  TJsonArray master = TJsonArray::array();
  for (size_t i = 0; i < closes.size(); ++i) {
    const int close = 1000 + closes[i];
    master.push_back(
        TJsonArray::array({TileCode(static_cast<int>(i) + 1), "종목" + std::to_string(i + 1),
                           TJsonArray::array({today, 1000, close, close, close, volumes[i], 1}), 1,
                           1000, 1000, 1300, 700, 0, 0, 0, 0, 0}));
  }
  return master;
}

// Reads StockItem without a null check, so it suits stock, volume and market cap data but not
// themes, which carry no stock.
std::vector<std::string> TileCodes(const TTreeMapChartData& data) {
  std::vector<std::string> codes;
  data.Iterate([&](const std::string&, const TTreeMapChartData::TItems& items) {
    for (const auto& item : items) codes.push_back(item.StockItem->StockCode());
  });
  return codes;
}

class TreeMapSourcesTest : public ::testing::Test {
 protected:
  // The body of a destructor runs before the members are destroyed, so the shared objects are
  // reset while the program folder and the loop still exist.
  ~TreeMapSourcesTest() override { platform::ResetForTesting(); }

  tavu_testing::TempProgramFolder program_;
  tavu_testing::VirtualLoop loop_;
};

TEST_F(TreeMapSourcesTest, StockTilesTakeTheFirstKnownStocksInTheirOrder) {
  // Stocks 1..16: rates from the table; 3 and 5 tie, as 7 and 8 do in volume.
  const std::vector<int> closes = {10, 20, 30, 40, 30, 0,   -10, -20,
                                   50, 60, 70, 80, 90, 100, 110, 5};
  const std::vector<int> volumes = {1, 2, 3, 4, 5, 6, 9, 9, 10, 11, 12, 13, 14, 15, 16, 0};
  ASSERT_TRUE(StockItems().FromJA(MasterJA(closes, volumes)));
  for (int i = 1; i <= 16; ++i) {
    Data::Items::SPLogicItems().AddOrUpdate(CodeRecord<Data::Items::TSPLogicData>(TileCode(i)));
    Data::Items::VolRankLogicItems().AddOrUpdate(
        CodeRecord<Data::Items::TVolRankLogicData>(TileCode(i)));
  }
  Data::Items::SPLogicItems().AddOrUpdate(
      CodeRecord<Data::Items::TSPLogicData>("999999"));  // not in the master

  TTreeMapChartData data;
  AddSPLogicItems(data, kTileMaxCount);
  std::vector<std::string> expected;
  // The highest rate comes first, and stocks 3 and 5, both at 3 %, follow their codes. Fourteen
  // places are filled, so stocks 7 and 8 with their negative rates drop out, and the unknown code
  // takes no place.
  for (int i : {15, 14, 13, 12, 11, 10, 9, 4, 3, 5, 2, 1, 16, 6}) expected.push_back(TileCode(i));
  EXPECT_EQ(TileCodes(data), expected);

  // The source functions add to what is already there, so the data is cleared between two runs.
  data.Clear();
  AddVolRankItems(data, 3);
  EXPECT_EQ(TileCodes(data), (std::vector<std::string>{TileCode(15), TileCode(14), TileCode(13)}));
  data.Clear();
  AddVolRankItems(data, 10);
  // Seven stocks, 9 to 15, have a larger volume, which puts the tied pair at indexes 7 and 8.
  EXPECT_EQ(TileCodes(data)[7], TileCode(7));  // equal volumes: the lower code first
  EXPECT_EQ(TileCodes(data)[8], TileCode(8));
}

TEST_F(TreeMapSourcesTest, MarketCapTilesSizeTheirCompaniesInBasisPointsOfTheirTotal) {
  ASSERT_TRUE(StockItems().FromJA(MasterJA({1, 2, 3, 4}, {1, 1, 1, 1})));
  auto& kospi = Shared::Data::Items::TopMarketCapItemsKospi();
  kospi.AddOrUpdate(CapRecord(TileCode(1), 1000));
  kospi.AddOrUpdate(CapRecord(TileCode(2), 3000));
  kospi.AddOrUpdate(CapRecord(TileCode(3), 3000));
  // Counting this record would raise the total from 7000 to 907000 and shrink the other sizes to
  // almost nothing.
  kospi.AddOrUpdate(CapRecord("999999", 900000));  // unknown: not counted

  TTreeMapChartData data;
  // The flag picks the market: false reads the Kospi collection and true the Kosdaq one.
  AddMarketCapItems(data, false, kKospiMarketCapTitle, kTileMaxCount);
  EXPECT_EQ(TileCodes(data), (std::vector<std::string>{TileCode(2), TileCode(3), TileCode(1)}));
  uint64_t sum = 0;
  std::vector<uint64_t> sizes;
  data.Iterate([&](const std::string& key, const TTreeMapChartData::TItems& items) {
    EXPECT_EQ(key, kKospiMarketCapTitle);
    for (const auto& item : items) {
      sizes.push_back(item.Size);
      sum += item.Size;
    }
  });
  // The known total is 7000: 3000 * 10000 / 7000 is cut to 4285 and 1000 * 10000 / 7000 to 1428.
  EXPECT_EQ(sizes, (std::vector<uint64_t>{4285, 4285, 1428}));
  // Each share is cut downward, so the sum can fall short of 10000, here 9998, but never pass it.
  EXPECT_LE(sum, 10000u);

  // Without market caps every size is 0.
  auto& kosdaq = Shared::Data::Items::TopMarketCapItemsKosdaq();
  // The total is 0 here, so the share cannot be found by dividing; the stock must still appear.
  kosdaq.AddOrUpdate(CapRecord(TileCode(4), 0));
  data.Clear();
  AddMarketCapItems(data, true, kKosdaqMarketCapTitle, kTileMaxCount);
  ASSERT_EQ(data.Count(), 1);
  data.Iterate([](const std::string&, const TTreeMapChartData::TItems& items) {
    EXPECT_EQ(items[0].Size, 0u);
  });
}

TEST_F(TreeMapSourcesTest, ThemeTilesTakeTheBestSevenThemesWithTheirDisplayNames) {
  // Theme k holds stock k alone, so its rate is the stock's.
  ASSERT_TRUE(
      StockItems().FromJA(MasterJA({10, 20, 30, 40, 50, 60, 70, 80, 80}, std::vector<int>(9, 1))));
  TJsonObject themes = TJsonObject::object();
  for (int k = 1; k <= 9; ++k) {
    // Themes 8 and 9 both hold stocks at 8 %, so their order rests on the ids alone.
    const std::string id = k == 8 ? "b(2차)" : k == 9 ? "A(1차)" : "테마" + std::to_string(k);
    themes[id] = TJsonArray::array({"종목" + std::to_string(k)});
  }
  ASSERT_TRUE(
      StockThemesCore().FromOrgJO({{"theme1", {{"n", "실적테마"}, {"t", 1}, {"+", themes}}}}));
  // The calculation runs once stocks and themes are both loaded and before the tiles are read;
  // keep this order when adding data.
  StockThemesCore().ExecuteCalc();

  TTreeMapChartData data;
  AddThemeItems(data, "theme1", kThemeTileMaxCount);
  std::vector<std::string> names;
  std::vector<std::string> ids;
  data.Iterate([&](const std::string& key, const TTreeMapChartData::TItems& items) {
    EXPECT_EQ(key, "theme1");
    for (const auto& item : items) {
      names.push_back(item.Name);
      ids.push_back(item.ThemeItemId);
    }
  });
  // Equal rates: ids ascending with letter case ignored.
  EXPECT_EQ(ids, (std::vector<std::string>{"A(1차)", "b(2차)", "테마7", "테마6", "테마5", "테마4",
                                           "테마3"}));
  EXPECT_EQ(names[0], "A<br>(1차)");
  EXPECT_EQ(names[2], "테마7");

  // BoardTiles is called after the themes are loaded, because the title of a theme tile comes from
  // the loaded theme.
  const std::vector<TTreeMapChartParams> tiles = BoardTiles(TTreeMapChartsType::tmTypeA);
  ASSERT_EQ(tiles.size(), 8u);
  EXPECT_EQ(tiles[4].ChartTitle, "실적테마");
  EXPECT_EQ(tiles[4].ChartId, "theme1");
  EXPECT_EQ(tiles[4].MaxCount, kThemeTileMaxCount);
}

TEST_F(TreeMapSourcesTest, TheBoardsDifferOnlyInTheirFirstTwoTiles) {
  struct Tile {
    const char* title;
    TTreeMapChartType type;
    int maxCount;
  };
  using enum TTreeMapChartType;
  const Tile kA[] = {{"수급포착", ctStocks, 14},
                     {"차트포착", ctStocks, 14},
                     {"상승률 상위", ctStocks, 14},
                     {"거래량 상위", ctVolume, 14}};
  // The market cap tiles are expected with the tile type ctStocks, not ctMarketCap.
  const Tile kB[] = {{"코스피 시가총액 상위", ctStocks, 14},
                     {"코스닥 시가총액 상위", ctStocks, 14},
                     {"상승률 상위", ctStocks, 14},
                     {"거래량 상위", ctVolume, 14}};
  // Taking the array by reference fixes its length, so a table with more or fewer than four rows
  // does not compile.
  const auto check = [](TTreeMapChartsType type, const Tile(&expected)[4]) {
    const std::vector<TTreeMapChartParams> tiles = BoardTiles(type);
    ASSERT_EQ(tiles.size(), 8u);
    for (size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(tiles[i].ChartTitle, expected[i].title);
      EXPECT_EQ(tiles[i].ChartType, expected[i].type);
      EXPECT_EQ(tiles[i].MaxCount, expected[i].maxCount);
      EXPECT_EQ(tiles[i].ChartGroupType, TTreeMapChartGroupType::gtSingle);
      EXPECT_TRUE(tiles[i].Callback);
    }
    for (size_t i = 4; i < 8; ++i) {
      EXPECT_EQ(tiles[i].ChartType, ctTheme);
      // Tiles 4 to 7 map to theme1 to theme4. Their titles are not compared, as this test loads no
      // themes.
      EXPECT_EQ(tiles[i].ChartId, "theme" + std::to_string(i - 3));
    }
  };
  check(TTreeMapChartsType::tmTypeA, kA);
  check(TTreeMapChartsType::tmTypeB, kB);
}

}  // namespace
}  // namespace ChartPage
