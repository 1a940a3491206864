/*
 * Checks the tree map's data model in both directions: stocks and themes turned into the JSON tree
 * and load script for the page, and click messages from the page turned back into a kind with its
 * ids. Stocks are built in memory by MakeStock, so the expected rates and sizes follow directly
 * from the numbers in each test. The tree tests fill a TTreeMapChartData first and then convert
 * it, because the smallest and largest measures gathered while filling decide the size of a stock
 * leaf. The message tests separate clicks that are quietly ignored from malformed text that must
 * name a problem.
 */
#include "app/forms/chart_page/tree_map_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/stock_item.h"

namespace ChartPage {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The change comes from close against base: 1020 on a base of 1000 is a change of 20 and a rate of
// 2 %. The same close fills all four prices of the candle.
std::shared_ptr<TStockItem> MakeStock(const std::string& code, const std::string& name, int base,
                                      int close, uint64_t volume) {
  auto stock = std::make_shared<TStockItem>(code, nullptr);
  Data::Types::TStockData data;
  data.S = code;
  data.N = name;
  data.SP = base;
  data.SetCandle(Data::Types::TCandle::Create(45000, close, close, close, close, volume, 0));
  stock->SetStockData(data);
  return stock;
}

TEST(TreeMapStockSizeTest, PlacesTheRateBetweenTheExtremesOrFallsBack) {
  struct Case {
    const char* what;
    double rate, minValue, maxValue;
    int64_t size;
  };
  // First row: the span is (5 + 10) * 100 = 1500 and the position (2 * 5 + 2) * 100 = 1200, so the
  // size is 80. Where the span or position is unusable, the size is (rate + 30) * 100 + 1, as in
  // 2001 for -10. The cleared extremes cancel out to a span of 0 and so take the same way. A rate
  // that is not finite gives 0.
  const Case kCases[] = {
      {"between the extremes", 2, -5, 10, 80},
      {"empty span", -29.99, 0, 0, 2},
      {"rate at the bottom gives C = 0", -10, -5, 10, 2001},
      {"rate not finite", kNaN, -5, 10, 0},
      {"rate infinite", kInf, -5, 10, 0},
      {"minimum not finite", 2, kNaN, 10, 3201},
      {"maximum infinite", 2, -5, kInf, 3201},
      {"no data yet (cleared extremes)", 1, 2147483647.0, -2147483647.0, 3101},
      {"huge rate saturates", 1e300, 0, 0, std::numeric_limits<int64_t>::max()},
      {"huge negative rate saturates", -1e300, 0, 0, std::numeric_limits<int64_t>::min() + 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TreeMapStockSize(c.rate, c.minValue, c.maxValue), c.size);
  }
}

TEST(TreeMapTreeTest, StockLeavesCarryTheStockAndTheirSizeUnderASingleRoot) {
  const auto up = MakeStock("005930", "삼성전자", 1000, 1020, 500);    // +2 %
  const auto down = MakeStock("000660", "SK하이닉스", 1000, 950, 70);  // -5 %
  TTreeMapChartParams params;
  params.ChartId = "tile1";
  params.ChartTitle = "상승률 상위";
  params.ChartType = TTreeMapChartType::ctStocks;
  params.MaxCount = 14;
  // The callback holds up and down by reference, which works because TreeMapLoadScript runs it
  // before returning.
  params.Callback = [&](TTreeMapChartData& data, int maxCount) {
    EXPECT_EQ(maxCount, 14);
    data.AddStockData("상승률 상위", up);
    data.AddStockData("상승률 상위", down);
    // A missing stock still takes a place in the group, but it leaves the extremes alone.
    data.AddStockData("상승률 상위", nullptr);
  };
  TTreeMapChartData data;
  // This call fills data; the extremes and the tree below are read from what it left there.
  const std::string script = TreeMapLoadScript(params, data);
  EXPECT_DOUBLE_EQ(data.MinValue(), -5);
  EXPECT_DOUBLE_EQ(data.MaxValue(), 2);

  const TJsonArray tree = TreeMapTreeJA(params, data);
  ASSERT_EQ(tree.size(), 1u);
  const TJsonObject& root = tree[0];
  EXPECT_EQ(root["id"], "tile1");
  EXPECT_EQ(root["nt"], 0);
  EXPECT_EQ(root["ct"], 0);
  ASSERT_EQ(root["children"].size(), 3u);
  const TJsonObject& leaf = root["children"][0];
  std::string keys;
  for (const auto& [key, value] : leaf.items()) keys += key + " ";
  // The order of the keys is checked too, so TJsonObject has to keep the order of insertion and a
  // reordered assignment in the leaf code fails here.
  EXPECT_EQ(keys, "nt ct name n sc c ch chs cr value size v ");
  EXPECT_EQ(leaf["name"], "삼성전자");
  EXPECT_EQ(leaf["sc"], "005930");
  EXPECT_EQ(leaf["c"], 1020);
  EXPECT_EQ(leaf["ch"], 20);
  EXPECT_EQ(leaf["chs"], "▲");
  EXPECT_DOUBLE_EQ(leaf["cr"].get<double>(), 2);
  // B = 700, C = 1200.
  EXPECT_EQ(leaf["size"], 171);
  EXPECT_EQ(leaf["v"], 500);
  EXPECT_EQ(root["children"][1]["chs"], "▼");
  // A leaf without a stock carries nothing but its node type.
  EXPECT_EQ(root["children"][2], TJsonObject({{"nt", 2}}));
  // The call quotes both texts, so a quote in a name cannot end it.
  EXPECT_EQ(script.rfind("loadData('[{", 0), 0u);
  EXPECT_NE(script.find(R"(', '{\"ct\":0}');)"), std::string::npos);
}

TEST(TreeMapTreeTest, EachItemTypeGivesItsOwnLeaf) {
  const auto stock = MakeStock("035720", "카카오", 40000, 40000, 1234);
  TTreeMapChartData data;
  // Three different keys make three groups, and the multi tree shows them in the order in which
  // they were added.
  data.AddVolumeData("거래량 상위", stock);
  data.AddMarketCapData("코스피 시가총액 상위", stock, 2500);
  data.AddThemeData("theme1", "2차전지(소재)", 3, 77, 1.239,
                    TreeMapThemeDisplayName("2차전지(소재)"));

  TTreeMapChartParams params;
  params.ChartGroupType = TTreeMapChartGroupType::gtMulti;
  const TJsonArray tree = TreeMapTreeJA(params, data);
  const TJsonObject& root = tree[0];
  // A multi root mixes item types, so it names no type of its own; the leaves do.
  EXPECT_FALSE(root.contains("ct"));
  ASSERT_EQ(root["children"].size(), 3u);
  EXPECT_EQ(root["children"][0]["name"], "거래량 상위");
  EXPECT_EQ(root["children"][0]["nt"], 1);

  const TJsonObject& volume = root["children"][0]["children"][0];
  EXPECT_EQ(volume["ct"], 2);
  EXPECT_EQ(volume["size"], 1234);
  // The close equals the base, and a change of 0 has no sign.
  EXPECT_EQ(volume["chs"], "");
  const TJsonObject& cap = root["children"][1]["children"][0];
  EXPECT_EQ(cap["ct"], 3);
  EXPECT_EQ(cap["size"], 2500);
  const TJsonObject& theme = root["children"][2]["children"][0];
  std::string keys;
  for (const auto& [key, value] : theme.items()) keys += key + " ";
  EXPECT_EQ(keys, "nt ct name n tid id value size rank ");
  EXPECT_EQ(theme["name"], "2차전지<br>(소재)");
  // The page shows the name with the break but sends back tid, so tid must stay the plain id.
  EXPECT_EQ(theme["tid"], "2차전지(소재)");
  EXPECT_EQ(theme["id"], "theme1");
  // The value is cut, not rounded: 1.239 becomes 1.23 and not 1.24.
  EXPECT_DOUBLE_EQ(theme["value"].get<double>(), 1.23);
  EXPECT_EQ(theme["rank"], 3);
  // The themes' extremes are their sizes.
  EXPECT_DOUBLE_EQ(data.MinValue(), 77);
  EXPECT_DOUBLE_EQ(data.MaxValue(), 2500);
}

TEST(TreeMapTreeTest, ATreeOfOnlyZeroSizesIsSentWithoutChildren) {
  const auto stock = MakeStock("005930", "삼성전자", 1000, 1000, 0);
  TTreeMapChartData data;
  data.AddVolumeData("a", stock);
  data.AddMarketCapData("b", stock, 0);
  TTreeMapChartParams single;
  single.ChartType = TTreeMapChartType::ctVolume;
  // A single tree joins both groups into one list of leaves. Both sizes are 0 here, so the whole
  // list is left out.
  EXPECT_TRUE(TreeMapTreeJA(single, data)[0]["children"].empty());

  data.AddMarketCapData("c", stock, 5);
  TTreeMapChartParams multi;
  multi.ChartGroupType = TTreeMapChartGroupType::gtMulti;
  const TJsonArray groups = TreeMapTreeJA(multi, data)[0]["children"];
  ASSERT_EQ(groups.size(), 3u);
  // In a multi tree each group is judged alone: the two groups of zero size stay as empty nodes
  // while the third keeps its leaf.
  EXPECT_TRUE(groups[0]["children"].empty());
  EXPECT_TRUE(groups[1]["children"].empty());
  EXPECT_EQ(groups[2]["children"].size(), 1u);
}

TEST(TreeMapTreeTest, ThemeNamesBreakOnlyWithBothParentheses) {
  EXPECT_EQ(TreeMapThemeDisplayName("A(B)"), "A<br>(B)");
  EXPECT_EQ(TreeMapThemeDisplayName("A(B)(C)"), "A<br>(B)<br>(C)");
  // One parenthesis without its partner leaves the name as it is.
  EXPECT_EQ(TreeMapThemeDisplayName("A(B"), "A(B");
  EXPECT_EQ(TreeMapThemeDisplayName("반도체"), "반도체");
}

TEST(TreeMapPageMessageTest, ReadsClicksAndIgnoresWhatIsMalformed) {
  using TKind = TTreeMapPageMessage::TKind;
  struct Case {
    const char* text;
    TKind kind;
    bool problem;
  };
  // The raw strings need the delimiter m because a theme id such as A(B) followed by a quote would
  // end a plain raw string. Rows 0 and 3 are read again by index after the loop, so new rows
  // belong behind them.
  const Case kCases[] = {
      {R"m({"c":1,"d":{"nt":2,"ct":1,"id":"theme1","tid":"A(B)"}})m", TKind::pmThemeClick, false},
      {R"m({"c":1,"d":{"nt":2,"ct":0,"sc":"005930"}})m", TKind::pmStockClick, false},
      {R"m({"c":1,"d":{"nt":2,"ct":3,"sc":"005930"}})m", TKind::pmStockClick, false},
      // The object form of a posted string.
      {R"m("{\"c\":2,\"d\":{\"name\":\"상승률 상위\"}}")m", TKind::pmTitleClick, false},
      {R"m({"c":1,"d":{"nt":1,"ct":0,"sc":"005930"}})m", TKind::pmIgnored, false},
      {R"m({"c":1,"d":{"nt":2,"ct":9,"sc":"005930"}})m", TKind::pmIgnored, false},
      {R"m({"c":3,"d":{}})m", TKind::pmIgnored, false},
      {"not json", TKind::pmIgnored, true},
      {R"m({"d":{"name":"x"}})m", TKind::pmIgnored, true},
      {R"m({"c":2})m", TKind::pmIgnored, true},
      {R"m({"c":"2","d":{"name":"x"}})m", TKind::pmIgnored, true},
      {R"m({"c":2,"d":{"name":5}})m", TKind::pmIgnored, true},
      {R"m({"c":1,"d":{"nt":2,"ct":0,"sc":5930}})m", TKind::pmIgnored, true},
      {R"m({"c":1,"d":{"nt":2,"ct":1,"id":"theme1"}})m", TKind::pmIgnored, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const TTreeMapPageMessage message = ReadTreeMapPageMessage(c.text);
    EXPECT_EQ(message.Kind, c.kind);
    // A click on a group node, an unknown chart type or an unknown command is ignored without a
    // problem text; missing or wrongly typed fields must give one.
    EXPECT_EQ(!message.Problem.empty(), c.problem);
  }
  const TTreeMapPageMessage theme = ReadTreeMapPageMessage(kCases[0].text);
  EXPECT_EQ(theme.ThemesId, "theme1");
  EXPECT_EQ(theme.ThemeItemId, "A(B)");
  EXPECT_EQ(ReadTreeMapPageMessage(kCases[3].text).Title, "상승률 상위");
}

}  // namespace
}  // namespace ChartPage
