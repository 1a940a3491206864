/*
 * Generates a repeatable stock market from a seed and prices its stocks at a given moment.
 * MakeStocks builds a list, Stocks keeps one list per seed for the life of the process, and
 * FindStock hands out pointers into those kept lists. PriceAt stores nothing: it hashes seed, code
 * and time into smooth noise around the base price, so separate readers agree without sharing
 * state.
 */
#include "standins/universe/demo_universe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>

namespace demo_universe {

namespace {

// 20 x 15 x 10 names, one per generated stock.
constexpr const char* kNameHeads[] = {"한국", "대한", "동방", "서울", "부산", "미래", "세종",
                                      "태평", "신성", "한빛", "대성", "동원", "삼화", "금강",
                                      "백두", "한라", "청구", "우리", "새한", "제일"};
constexpr const char* kNameCores[] = {"전자", "화학", "제약",   "건설", "바이오",
                                      "산업", "통신", "에너지", "식품", "물산",
                                      "중공업", "정밀", "소재", "기계", "해운"};
constexpr const char* kNameTails[] = {"",       "홀딩스",     "테크",     "시스템",     "글로벌",
                                      "엔지니어링", "솔루션", "머티리얼즈", "인더스트리", "네트웍스"};

// The stocks the simulated brokers' own scenarios name: they keep their names and prices here,
// so that their fills, positions and books agree with the master.
struct Fixed {
  const char* code;
  const char* stdCode;
  const char* name;
  Market market;
  int64_t price;
  bool etf;
};
constexpr Fixed kFixed[] = {
    {"005930", "KR7005930003", "삼성전자", Market::Kospi, 70000, false},
    {"000660", "KR7000660001", "SK하이닉스", Market::Kospi, 120000, false},
    {"111110", "KR7111110003", "한빛전자", Market::Kospi, 71000, false},
    {"111120", "KR7111120002", "대양반도체", Market::Kospi, 132000, false},
    {"111130", "KR7111130001", "누리포털", Market::Kospi, 198000, false},
    {"411110", "KR7411110000", "미래 코스피200", Market::Kospi, 35500, true},
    {"511110", "KR7511110009", "한빛전자 콜 ELW", Market::Kospi, 150, false},
    {"035720", "KR7035720002", "카카오", Market::Kosdaq, 50000, false},
    {"211110", "KR7211110002", "가람바이오", Market::Kosdaq, 45000, false},
    {"211120", "KR7211120001", "별빛게임즈", Market::Kosdaq, 38000, false},
    {"311110", "KR7311110001", "소담식품", Market::Kosdaq, 5200, false},
};

// The standard code's check digit: letters become two digits (A = 10), then the doubling sum
// taken from the right.
char CheckDigit(const std::string& body) {
  // Example: KR700593000 becomes 2027700593000. Doubling every second digit from the right,
  // starting with the last, and adding the digits of each product gives 37, so the check digit is
  // 3, as in KR7005930003.
  std::string digits;
  for (char c : body) {
    if (c >= 'A' && c <= 'Z') digits += std::to_string(c - 'A' + 10);
    else digits += c;
  }
  int sum = 0;
  bool twice = true;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it, twice = !twice) {
    int value = (*it - '0') * (twice ? 2 : 1);
    sum += value / 10 + value % 10;
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string StdCode(const std::string& code) {
  const std::string body = "KR7" + code + "00";
  return body + CheckDigit(body);
}

// Scrambles the bits by steps that can each be undone, so different inputs never give the same
// output. Unsigned overflow wraps and is part of the mixing.
uint64_t Mix(uint64_t value) {
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

// A value in [-1, 1] for one knot of one layer of one stock.
double Knot(uint64_t stockKey, int layer, int64_t index) {
  const uint64_t h = Mix(stockKey ^ Mix(static_cast<uint64_t>(layer) * 0x10001ull ^
                                        static_cast<uint64_t>(index)));
  // The shift keeps 53 bits, which a double holds exactly; divided by 2^52 they lie in [0, 2), so
  // the result stays just below 1.
  return static_cast<double>(h >> 11) / static_cast<double>(1ull << 52) - 1.0;
}

}  // namespace

// A limit belongs to the higher band: 1999 gives 1, 2000 gives 5. The result is never 0, so
// callers may divide by it.
int64_t PriceUnit(int64_t price) {
  if (price < 2000) return 1;
  if (price < 5000) return 5;
  if (price < 20000) return 10;
  if (price < 50000) return 50;
  if (price < 200000) return 100;
  return 500;
}

std::vector<Stock> MakeStocks(uint32_t seed) {
  // One generator serves the shuffle first and the prices after it, so adding, dropping or moving
  // a draw changes the later results for a given seed.
  std::mt19937 random(seed);
  std::vector<std::string> names;
  for (const char* head : kNameHeads) {
    for (const char* core : kNameCores) {
      for (const char* tail : kNameTails) names.push_back(std::string(head) + core + tail);
    }
  }
  std::shuffle(names.begin(), names.end(), random);
  std::uniform_int_distribution<int64_t> price(1000, 150000);
  // By market, then code.
  std::map<std::pair<int, std::string>, Stock> byCode;
  for (int i = 0; i < kGeneratedCount; ++i) {
    const bool kospi = i < kGeneratedCount / 2;
    const int n = kospi ? i : i - kGeneratedCount / 2;
    char code[8];
    // KOSPI codes run from 000010 to 015000 and KOSDAQ codes from 200010 to 215000, whatever the
    // seed.
    std::snprintf(code, sizeof code, "%06d", (kospi ? 0 : 200000) + (n + 1) * 10);
    Stock stock;
    stock.code = code;
    stock.stdCode = StdCode(stock.code);
    stock.name = names[static_cast<size_t>(i) % names.size()];
    stock.market = kospi ? Market::Kospi : Market::Kosdaq;
    const int64_t raw = price(random);
    // Rounds down to the grid: 43217 has unit 50 and becomes 43200. Each band starts at a multiple
    // of its own unit, so the rounded price stays in its band.
    stock.basePrice = raw - raw % PriceUnit(raw);
    byCode[{static_cast<int>(stock.market), stock.code}] = std::move(stock);
  }
  for (const Fixed& fixed : kFixed) {
    // A generated stock may already hold a fixed code, as with 005930. Clearing both markets keeps
    // the code from being listed twice if the two disagree on the market.
    for (int market : {1, 2}) byCode.erase({market, fixed.code});
    byCode[{static_cast<int>(fixed.market), fixed.code}] =
        Stock{fixed.code, fixed.stdCode, fixed.name, fixed.market, fixed.price, fixed.etf};
  }
  std::vector<Stock> stocks;
  stocks.reserve(byCode.size());
  for (auto& [key, stock] : byCode) stocks.push_back(std::move(stock));
  return stocks;
}

const std::vector<Stock>& Stocks(uint32_t seed) {
  if (seed != kDefaultSeed) {
    // Other seeds are for tests and tools: made once per seed and kept.
    static std::mutex mutex;  // guards others
    static std::map<uint32_t, std::vector<Stock>> others;
    std::scoped_lock lock(mutex);
    auto found = others.find(seed);
    // Generating under the lock makes a seed's list only once even when threads ask together. Map
    // nodes do not move, so references returned earlier survive new seeds.
    if (found == others.end()) found = others.emplace(seed, MakeStocks(seed)).first;
    return found->second;
  }
  static const std::vector<Stock> stocks = MakeStocks(kDefaultSeed);
  return stocks;
}

const Stock* FindStock(std::string_view code, uint32_t seed) {
  // Built at the first call, whatever its seed, and only read afterwards. std::less<> lets a
  // string_view be looked up without making a string.
  static const auto index = [] {
    std::map<std::string, size_t, std::less<>> byCode;
    const std::vector<Stock>& stocks = Stocks(kDefaultSeed);
    for (size_t i = 0; i < stocks.size(); ++i) byCode.emplace(stocks[i].code, i);
    return byCode;
  }();
  const std::vector<Stock>& stocks = Stocks(seed);
  if (seed == kDefaultSeed) {
    const auto found = index.find(code);
    return found == index.end() ? nullptr : &stocks[found->second];
  }
  const auto found =
      std::find_if(stocks.begin(), stocks.end(), [&](const Stock& s) { return s.code == code; });
  return found == stocks.end() ? nullptr : &*found;
}

int64_t PriceAt(const Stock& stock, uint32_t seed, int64_t unixMs) {
  // Three layers of smoothly joined random knots: a quick wobble, a drift over minutes and one
  // over the session; 5 % at most together.
  struct Layer {
    int64_t steps;
    double share;
  };
  constexpr Layer kLayers[] = {{5, 0.005}, {60, 0.015}, {900, 0.03}};
  const uint64_t stockKey = Mix(static_cast<uint64_t>(seed) << 32 ^
                                static_cast<uint64_t>(std::strtoull(stock.code.c_str(), nullptr, 10)));
  const int64_t step = unixMs / kPriceStepMs;
  double offset = 0;
  for (int layer = 0; layer < 3; ++layer) {
    const int64_t period = kLayers[layer].steps;
    const int64_t knot = step / period;
    const double t = static_cast<double>(step % period) / static_cast<double>(period);
    // Eases from one knot to the next with a flat slope at both ends, so segments join without a
    // kink. In the first layer step 7 gives knot 1, t = 0.4 and eased = 0.352.
    const double eased = t * t * (3 - 2 * t);
    const double value =
        Knot(stockKey, layer, knot) * (1 - eased) + Knot(stockKey, layer, knot + 1) * eased;
    offset += value * kLayers[layer].share;
  }
  // The unit of the base price is kept even when the moving price enters another band.
  const int64_t unit = PriceUnit(stock.basePrice);
  const double raw = static_cast<double>(stock.basePrice) * (1.0 + offset);
  // Base 70000 with offset 0.0123 gives 70861, which is 708.61 units and rounds to 70900.
  const int64_t units = std::llround(raw / static_cast<double>(unit));
  return std::max<int64_t>(unit, units * unit);
}

}  // namespace demo_universe
