// The demo universe: one list per seed, codes unique, prices on the tick grid, the moving price
// the same for every reader and near the base, and the stocks the simulated brokers' own
// scenarios name listed alike.

#include "standins/universe/demo_universe.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

using demo_universe::Market;
using demo_universe::Stock;

// A missing or broken file does not pass quietly: the parser throws on empty or malformed text,
// which fails the calling test.
nlohmann::json ReadScenario(const std::string& standin) {
  std::ifstream in(std::string(TAVU_STANDINS_DIR) + "/" + standin + "/default_scenario.json");
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str());
}

TEST(DemoUniverse, OneSeedGivesOneListOfUniqueCodesOnTheTickGrid) {
  const auto& stocks = demo_universe::Stocks();
  EXPECT_GE(stocks.size(), static_cast<size_t>(demo_universe::kGeneratedCount));
  // Made afresh instead of taken from the cache, so the loop compares two separate runs of the
  // generator.
  const auto again = demo_universe::MakeStocks(demo_universe::kDefaultSeed);
  ASSERT_EQ(again.size(), stocks.size());
  std::set<std::string> codes;
  int kosdaq = 0;
  for (size_t i = 0; i < stocks.size(); ++i) {
    const Stock& s = stocks[i];
    SCOPED_TRACE(s.code);
    EXPECT_EQ(again[i].code, s.code);
    EXPECT_EQ(again[i].name, s.name);
    EXPECT_EQ(again[i].basePrice, s.basePrice);
    EXPECT_TRUE(codes.insert(s.code).second);
    EXPECT_EQ(s.code.size(), 6u);
    EXPECT_EQ(s.stdCode.size(), 12u);
    EXPECT_EQ(s.stdCode.substr(3, 6), s.code);
    EXPECT_FALSE(s.name.empty());
    EXPECT_GT(s.basePrice, 0);
    EXPECT_EQ(s.basePrice % demo_universe::PriceUnit(s.basePrice), 0);
    // Compares addresses: the lookup has to point into the kept list, not at an equal copy.
    EXPECT_EQ(demo_universe::FindStock(s.code), &s);
    kosdaq += s.market == Market::Kosdaq;
  }
  // 1500 KOSDAQ stocks are generated, and the fixed ones bring the count to 1502.
  EXPECT_GT(kosdaq, 1000);
  // Generated codes end in 0 and stop at 215000, and no fixed stock has this code.
  EXPECT_EQ(demo_universe::FindStock("999999"), nullptr);
  // Another seed, other names and prices over the same codes.
  const auto& other = demo_universe::Stocks(7);
  ASSERT_EQ(other.size(), stocks.size());
  int same = 0;
  // Codes do not depend on the seed, so index i is the same code in both lists. The fixed stocks
  // match for every seed; the others match only by chance.
  for (size_t i = 0; i < other.size(); ++i) same += other[i].basePrice == stocks[i].basePrice;
  EXPECT_LT(same, 100);
}

TEST(DemoUniverse, TheMovingPriceIsTheSameForEveryReaderNearTheBaseAndMovesByFewUnits) {
  constexpr int64_t kStart = 1'790'000'000'000;  // a moment in 2026
  // 2000 seconds, enough to pass at least two knots of the slowest layer, which lie 900 steps
  // apart.
  constexpr int kSteps = 2000;
  // A fixed stock, the first and the last generated code, and the cheapest fixed stock, whose unit
  // is 1.
  for (const char* code : {"005930", "000010", "215000", "511110"}) {
    SCOPED_TRACE(code);
    const Stock* stock = demo_universe::FindStock(code);
    ASSERT_NE(stock, nullptr);
    const int64_t unit = demo_universe::PriceUnit(stock->basePrice);
    std::set<int64_t> seen;
    int64_t last = demo_universe::PriceAt(*stock, 1, kStart);
    for (int step = 0; step < kSteps; ++step) {
      const int64_t at = kStart + step * demo_universe::kPriceStepMs;
      const int64_t price = demo_universe::PriceAt(*stock, 1, at);
      // kStart is a whole second, so the last millisecond of the step must still give the same
      // price.
      EXPECT_EQ(price, demo_universe::PriceAt(*stock, 1, at + demo_universe::kPriceStepMs - 1));
      EXPECT_EQ(price % unit, 0);
      // Rounding to the grid can go past 5 %, hence the extra unit: for a base of 70000 this
      // allows 3600.
      EXPECT_LE(std::abs(price - stock->basePrice), stock->basePrice / 20 + unit);
      // The three layers together move less than 0.4 % of the base per step, so 0.5 % is enough
      // for dear stocks. For cheap ones the rounding dominates and three units apply: a base of
      // 150 allows 3.
      EXPECT_LE(std::abs(price - last), std::max<int64_t>(stock->basePrice / 200, 3 * unit));
      seen.insert(price);
      last = price;
    }
    EXPECT_GT(seen.size(), 3u);  // it moves
  }
}

TEST(DemoUniverse, TheStocksTheBrokersScenariosNameAreListedAlike) {
  struct Named {
    std::string standin, code, name;
    Market market;
    int64_t price;  // the scenario's quote
  };
  std::vector<Named> named;
  const nlohmann::json quorel = ReadScenario("quorelapi");
  EXPECT_TRUE(quorel.value("universe", false));
  // Key "0" stands for KOSPI; any other key is taken as KOSDAQ.
  for (const auto& [market, list] : quorel["markets"].items()) {
    for (const auto& s : list) {
      named.push_back({"quorelapi", s["code"], s["name"],
                       market == "0" ? Market::Kospi : Market::Kosdaq, s["price"]});
    }
  }
  const nlohmann::json kiwoom = ReadScenario("khopenapi");
  EXPECT_TRUE(kiwoom.value("universe", false));
  for (const auto& [market, list] : kiwoom["codeLists"].items()) {
    for (const auto& s : list) {
      named.push_back({"khopenapi", s["code"], s["name"],
                       market == "0" ? Market::Kospi : Market::Kosdaq, s["price"]});
    }
  }
  const nlohmann::json kyobo = ReadScenario("kyobocontrol");
  EXPECT_TRUE(kyobo.value("universe", false));
  for (const auto& s : kyobo["stocks"]) {
    const Stock* listed = demo_universe::FindStock(s["code"].get<std::string>());
    if (!s.contains("fids")) {
      // Without its own fields a stock quotes as the universe does: it need only be listed there.
      EXPECT_NE(listed, nullptr) << s["code"];
      continue;
    }
    // No market is read from this scenario, so the listed one is filled in and the market check
    // below cannot fail for these entries. The KOSPI fallback only completes the record until the
    // null check reports the stock.
    named.push_back({"kyobocontrol", s["code"], s["fids"]["2"],
                     listed ? listed->market : Market::Kospi,
                     std::stoll(s["fids"]["4"].get<std::string>())});
  }
  // Keeps the loop below from passing merely because the scenarios yielded next to nothing.
  ASSERT_GT(named.size(), 10u);
  for (const Named& n : named) {
    SCOPED_TRACE(n.standin + " " + n.code);
    const Stock* stock = demo_universe::FindStock(n.code);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->name, n.name);
    EXPECT_EQ(stock->market, n.market);
    EXPECT_EQ(stock->basePrice, n.price);
  }
}

}  // namespace
