#pragma once
// The demo's one market: about 3 000 KOSPI and KOSDAQ stocks with Korean names and base prices,
// and a price per stock that moves with time, all from one seed. The application server's master,
// its ticks and the simulated brokers' code lists and prices read it, so that any stock of the
// master can be traded through any broker and is valued at its own price. No state beyond the
// generated list, which is immutable once made; any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace demo_universe {

enum class Market { Kospi = 1, Kosdaq = 2 };

struct Stock {
  std::string code;      // six digits
  std::string stdCode;   // the 12-character standard code ("KR7" ...)
  std::string name;      // UTF-8
  Market market = Market::Kospi;
  int64_t basePrice = 0;  // the day's reference price, on the tick grid
  bool etf = false;
};

// The seed the demo runs with unless told otherwise.
inline constexpr uint32_t kDefaultSeed = 1;
// How many stocks the generator makes before the fixed ones are added.
inline constexpr int kGeneratedCount = 3000;
// How long one price step lasts: a stock's price changes at most this often.
inline constexpr int64_t kPriceStepMs = 1000;

// The universe of a seed, KOSPI first, in code order per market; the default seed's list is made
// once and kept.
std::vector<Stock> MakeStocks(uint32_t seed);
const std::vector<Stock>& Stocks(uint32_t seed = kDefaultSeed);
// The stock of that code, or null.
const Stock* FindStock(std::string_view code, uint32_t seed = kDefaultSeed);

// The exchange's price unit at a price (simplified tick-size table).
int64_t PriceUnit(int64_t price);

// The stock's price at a moment (milliseconds since the Unix epoch): the same for every reader
// with the same seed, on the tick grid, within 5 % of the base price and moving by a few units
// from one step to the next.
int64_t PriceAt(const Stock& stock, uint32_t seed, int64_t unixMs);

}  // namespace demo_universe
