#include "testing/peers/appserver/demo_lists.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <random>
#include <string>
#include <utility>

#include "standins/universe/demo_universe.h"

namespace tavu_testing {

namespace {

using Json = nlohmann::json;
using Stocks = std::vector<DemoListStock>;

// How many records a generated list holds.
constexpr size_t kListLength = 20;
constexpr int kIndexChartDays = 20;
constexpr int kIndexDays = 5;
// The visible flag of a logic result; every other field a set of bits.
constexpr int kVisible = 1;

// The generator's own stream: one per list, so that one list does not move another.
std::mt19937 ListRandom(uint32_t seed, int listCode) {
  std::seed_seq sequence{seed, static_cast<uint32_t>(listCode)};
  return std::mt19937(sequence);
}

// `count` different stocks, in a random order.
std::vector<const DemoListStock*> Pick(const Stocks& stocks, std::mt19937& random,
                                       size_t count = kListLength) {
  std::vector<const DemoListStock*> all;
  all.reserve(stocks.size());
  for (const DemoListStock& stock : stocks) all.push_back(&stock);
  std::shuffle(all.begin(), all.end(), random);
  all.resize(std::min(count, all.size()));
  return all;
}

int64_t Between(std::mt19937& random, int64_t low, int64_t high) {
  return std::uniform_int_distribution<int64_t>(low, high)(random);
}

std::string FormatDateTime(double dateTime, const char* format) {
  const auto seconds = static_cast<std::time_t>(std::llround((dateTime - 25569.0) * 86400.0));
  std::tm time{};
  gmtime_r(&seconds, &time);
  char text[32];
  std::strftime(text, sizeof text, format, &time);
  return text;
}
// "YYYY-MM-DD" of a date-time's day.
std::string DateText(double dateTime) { return FormatDateTime(std::floor(dateTime), "%Y-%m-%d"); }
// The date-time as an ISO 8601 text, read as UTC.
std::string IsoText(double dateTime) {
  return FormatDateTime(dateTime, "%Y-%m-%dT%H:%M:%S.000Z");
}
// "HH" separator "MM"
std::string ClockText(int hours, int minutes, const char* separator) {
  const auto twoDigits = [](int value) {
    return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
           static_cast<char>('0' + value % 10);
  };
  return twoDigits(hours) + separator + twoDigits(minutes);
}
// The day's time at `minutes` after 09:00, the market's opening.
double MarketTime(double today, int minutes) {
  constexpr double kOpening = 9.0 / 24.0;
  return std::floor(today) + kOpening + minutes / (24.0 * 60.0);
}

// ----- Records -----

// A stream of its own for a stock (and a day, when given): its figures do not depend on the
// lists it stands in.
std::mt19937 StockRandom(const std::string& code, double day = 0) {
  uint32_t hash = 2166136261u;
  for (const char c : code) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  std::seed_seq sequence{hash, static_cast<uint32_t>(day)};
  return std::mt19937(sequence);
}

// A stock's listed shares in thousands, the first draw of its own stream: the master's extras
// (DemoStockFigures) carry it, and the market cap lists rank by it.
int64_t DrawListedThousands(std::mt19937& random) { return Between(random, 5000, 300000); }
int64_t ListedThousands(const DemoListStock& stock) {
  std::mt19937 random = StockRandom(stock.code);
  return DrawListedThousands(random);
}

// A stock's investor flows of the day: foreigners, institutions, foreign brokerages and
// individuals, net shares.
struct Flows {
  int64_t foreign, institutions, brokerages, individuals;
};
Flows FlowsOf(const DemoListStock& stock, double today) {
  std::mt19937 random = StockRandom(stock.code, std::floor(today));
  Flows flows{};
  flows.foreign = Between(random, -50000, 50000);
  flows.institutions = Between(random, -50000, 50000);
  flows.brokerages = Between(random, -20000, 20000);
  flows.individuals = -(flows.foreign + flows.institutions);
  return flows;
}

// [code, date, F + K, F, K, M, R]
Json SPData(const DemoListStock& stock, double today) {
  const Flows flows = FlowsOf(stock, today);
  return Json::array({stock.code, std::floor(today), flows.foreign + flows.institutions,
                      flows.foreign, flows.institutions, flows.brokerages, flows.individuals});
}

// A price `percent` % away from the base price, on the tick grid.
int64_t PriceNear(int64_t basePrice, int percent) {
  const int64_t price = std::max<int64_t>(basePrice * (100 + percent) / 100, 1);
  const int64_t unit = demo_universe::PriceUnit(price);
  return std::max(unit, price / unit * unit);
}

// [FilterTypes, ExcludeTypes, CondExitTypes, WhiteListTypes, IsVisible]
Json LogicResult(std::mt19937& random) {
  return Json::array({1 << Between(random, 0, 3), 0, 0, 0, kVisible});
}

// ----- Lists of the first data -----

Json SPLogicItems(const Stocks& stocks, std::mt19937& random, double today) {
  Json items = Json::array();
  for (const DemoListStock* stock : Pick(stocks, random)) {
    items.push_back(Json::array({stock->code, SPData(*stock, today), LogicResult(random)}));
  }
  return items;
}

Json VPLogicItems(const Stocks& stocks, std::mt19937& random, double) {
  Json items = Json::array();
  for (const DemoListStock* stock : Pick(stocks, random)) {
    items.push_back(Json::array({stock->code, LogicResult(random)}));
  }
  return items;
}

// [[code], ...]
Json CodeItems(const Stocks& stocks, std::mt19937& random, double) {
  Json items = Json::array();
  for (const DemoListStock* stock : Pick(stocks, random)) items.push_back(Json::array({stock->code}));
  return items;
}

// The change from the base price in 1/10 000, positive when the stock has risen.
int64_t ChangeBp(const DemoListStock& stock) {
  if (stock.basePrice <= 0 || stock.price <= 0) return 0;
  return (stock.price - stock.basePrice) * 10000 / stock.basePrice;
}

// [[code], ...] of the stocks that moved most in the direction `sign`, only those that did.
Json MoverItems(const Stocks& stocks, int sign) {
  std::vector<const DemoListStock*> moved;
  for (const DemoListStock& stock : stocks) {
    if (ChangeBp(stock) * sign > 0) moved.push_back(&stock);
  }
  const size_t count = std::min(kListLength, moved.size());
  std::partial_sort(moved.begin(), moved.begin() + static_cast<std::ptrdiff_t>(count), moved.end(),
                    [sign](const DemoListStock* a, const DemoListStock* b) {
                      return ChangeBp(*a) * sign > ChangeBp(*b) * sign;
                    });
  Json items = Json::array();
  for (size_t i = 0; i < count; ++i) items.push_back(Json::array({moved[i]->code}));
  return items;
}
Json RisenItems(const Stocks& stocks, std::mt19937&, double) { return MoverItems(stocks, 1); }
Json FallenItems(const Stocks& stocks, std::mt19937&, double) { return MoverItems(stocks, -1); }

// Theme groups: [Id, Name, ThemesType, [[ThemeId, [[code], ...]], ...], MarketCaps].
Json StockThemes(const Stocks& stocks, std::mt19937& random, double) {
  struct Group {
    const char* id;
    const char* name;
    int themesType;  // 1 themes, 2 sectors, 3 bio
    const char* themes[3];
  };
  // The theme sets the program's menus open (실적테마, 장기테마, 단기테마, 업종상위).
  static constexpr Group kGroups[] = {
      {"theme1", "실적테마", 1, {"실적 개선", "흑자 전환", "배당 확대"}},
      {"theme2", "장기테마", 1, {"이차전지", "반도체 장비", "인공지능"}},
      {"theme3", "단기테마", 3, {"신약 개발", "진단 키트", "의료 기기"}},
      {"theme4", "업종상위", 2, {"조선", "건설", "유통"}},
  };
  constexpr size_t kStocksPerTheme = 5;
  Json groups = Json::array();
  for (const Group& group : kGroups) {
    Json themes = Json::array();
    for (const char* theme : group.themes) {
      Json members = Json::array();
      for (const DemoListStock* stock : Pick(stocks, random, kStocksPerTheme)) {
        members.push_back(Json::array({stock->code}));
      }
      themes.push_back(Json::array({theme, members}));
    }
    groups.push_back(Json::array({group.id, group.name, group.themesType, themes, 0}));
  }
  return groups;
}

// ----- Data-item lists -----

// [code, rank]
Json RankItems(const Stocks& stocks, std::mt19937& random, double) {
  Json items = Json::array();
  int rank = 0;
  for (const DemoListStock* stock : Pick(stocks, random)) {
    items.push_back(Json::array({stock->code, ++rank}));
  }
  return items;
}

// The two markets' composite indexes and a few sectors. A KOSPI sector's code has two digits, a
// KOSDAQ one's three; the first of each market is the market's own index.
struct Sector {
  int market;
  const char* code;
  const char* name;
  int64_t level;
};
constexpr Sector kSectors[] = {
    {1, "01", "종합(KOSPI)", 2600}, {1, "05", "음식료품", 3900}, {1, "13", "전기전자", 24000},
    {2, "001", "종합(KOSDAQ)", 850}, {2, "024", "제약", 9800},   {2, "029", "IT 부품", 1500},
};
constexpr const Sector& kKospi = kSectors[0];
constexpr const Sector& kKosdaq = kSectors[3];

// The four-digit code the index lists key their items by: "00" before a KOSPI code, "1" before a
// KOSDAQ one.
std::string LongCode(const Sector& sector) {
  return (sector.market == 1 ? "00" : "1") + std::string(sector.code);
}

// The DataId of a sector's day chart: 10000 or 11000 and the code's number.
int SectorChartDataId(const Sector& sector) {
  return (sector.market == 1 ? 10000 : 11000) + std::atoi(sector.code);
}

// [Upcode, O, H, L, C, T, CR, CH, UpName, V]
Json CompositeIndexItems(const Stocks&, std::mt19937& random, double today) {
  Json items = Json::array();
  for (const Sector& sector : kSectors) {
    const double base = static_cast<double>(sector.level);
    const double close = base * (1.0 + static_cast<double>(Between(random, -200, 200)) / 10000.0);
    const double high = std::max(base, close) * 1.003;
    const double low = std::min(base, close) * 0.997;
    const double change = close - base;
    items.push_back(Json::array({LongCode(sector), base, high, low, close, today,
                                 change / base * 100.0, change, sector.name,
                                 static_cast<double>(Between(random, 100000, 900000))}));
  }
  return items;
}

// [MarketType, Code, Name]
Json UpjongItems(const Stocks&, std::mt19937&, double) {
  Json items = Json::array();
  for (const Sector& sector : kSectors) {
    items.push_back(Json::array({sector.market, sector.code, sector.name}));
  }
  return items;
}

// An index or sector over the last days: [[T, O, H, L, C, V, M]] per day, the index values in
// hundredths as the chart lists keep them.
Json IndexChartItems(std::mt19937& random, double today, int64_t level) {
  const int64_t hundredths = level * 100;
  Json items = Json::array();
  int64_t close = hundredths;
  for (int day = kIndexChartDays; day > 0; --day) {
    const int64_t open = close;
    close = std::max<int64_t>(1, open + Between(random, -hundredths / 50, hundredths / 50));
    const uint64_t volume = static_cast<uint64_t>(Between(random, 100000, 900000));
    const uint64_t amount = volume * static_cast<uint64_t>(close / 100);
    items.push_back(Json::array({Json::array({std::floor(today) - day, open,
                                              std::max(open, close) + hundredths / 200,
                                              std::min(open, close) - hundredths / 200, close,
                                              volume, amount})}));
  }
  return items;
}
Json KospiIndexChart(const Stocks&, std::mt19937& random, double today) {
  return IndexChartItems(random, today, kKospi.level);
}
Json KosdaqIndexChart(const Stocks&, std::mt19937& random, double today) {
  return IndexChartItems(random, today, kKosdaq.level);
}

// Each sector's investor flows of the last days and today, in millions of won:
// [code, [[T, F, K, R, nine group flows, index, change, change rate, volume, money]]].
Json DailyJisuSPItems(const Stocks&, std::mt19937& random, double today) {
  constexpr int kGroups = 9;
  Json items = Json::array();
  for (const Sector& sector : kSectors) {
    Json days = Json::array();
    double level = static_cast<double>(sector.level);
    for (int day = kIndexChartDays - 1; day >= 0; --day) {
      const int64_t foreigners = Between(random, -300000, 300000);
      const int64_t institutions = Between(random, -300000, 300000);
      const double change = level * static_cast<double>(Between(random, -150, 150)) / 10000.0;
      Json record = Json::array({std::floor(today) - day, foreigners, institutions,
                                 -(foreigners + institutions)});
      for (int group = 0; group < kGroups; ++group) {
        record.push_back(institutions / kGroups + Between(random, -100, 100));
      }
      const double volume = static_cast<double>(Between(random, 100000, 900000));
      level += change;
      for (double value : {level, change, change / (level - change) * 100.0, volume,
                           volume * level}) {
        record.push_back(value);
      }
      days.push_back(std::move(record));
    }
    items.push_back(Json::array({sector.code, std::move(days)}));
  }
  return items;
}

// The index summary's six rows: [type, index, change, change rate, foreigners, institutions,
// open, high, low, reference], the flows (of the markets and the futures only) in millions.
Json IndexSPSimpleItems(const Stocks&, std::mt19937& random, double) {
  constexpr double kLevels[] = {2600, 850, 345, 21000, 3300, 1380};
  Json items = Json::array();
  for (int type = 1; type <= 6; ++type) {
    const double reference = kLevels[type - 1];
    const double change = reference * static_cast<double>(Between(random, -150, 150)) / 10000.0;
    const double index = reference + change;
    const bool flows = type <= 3;
    items.push_back(Json::array(
        {type, index, change, change / reference * 100.0,
         flows ? Between(random, -300000, 300000) : 0, flows ? Between(random, -300000, 300000) : 0,
         reference * 1.001, std::max(reference, index) * 1.004, std::min(reference, index) * 0.996,
         reference}));
  }
  return items;
}

// A market's index minute by minute from 09:00: [["HHNN", index]], up to the moment when the
// market is open, else the whole session to 15:30.
Json MinuteChartItems(std::mt19937& random, double today, const Sector& index) {
  constexpr int kSessionMinutes = 6 * 60 + 30;
  const int sinceOpening =
      static_cast<int>(std::floor((today - std::floor(today)) * 24.0 * 60.0)) - 9 * 60;
  const int last = sinceOpening >= 0 && sinceOpening < kSessionMinutes ? sinceOpening
                                                                       : kSessionMinutes;
  Json items = Json::array();
  double level = static_cast<double>(index.level);
  for (int minute = 0; minute <= last; ++minute) {
    level += level * static_cast<double>(Between(random, -8, 8)) / 10000.0;
    const int clock = 9 * 60 + minute;
    items.push_back(Json::array({ClockText(clock / 60, clock % 60, ""),
                                 std::round(level * 100.0) / 100.0}));
  }
  return items;
}
Json KospiMinuteChart(const Stocks&, std::mt19937& random, double today) {
  return MinuteChartItems(random, today, kKospi);
}
Json KosdaqMinuteChart(const Stocks&, std::mt19937& random, double today) {
  return MinuteChartItems(random, today, kKosdaq);
}

// A market's indicators of the last days: [MarketType, DateText, Jisu, Debi, DebiRate, Volume,
// Money, Inmoney1 .. Inmoney8].
Json StockIndexItems(std::mt19937& random, double today, const Sector& index) {
  Json items = Json::array();
  for (int day = kIndexDays; day > 0; --day) {
    const double level = static_cast<double>(index.level + Between(random, -50, 50));
    const double change = static_cast<double>(Between(random, -30, 30));
    Json item = Json::array({index.market, DateText(std::floor(today) - day), level, change,
                             change / level * 100.0, Between(random, 100000, 900000),
                             static_cast<double>(Between(random, 1000000, 9000000))});
    for (int group = 0; group < 8; ++group) item.push_back(Between(random, 1, 100000));
    items.push_back(std::move(item));
  }
  return items;
}
Json KospiStockIndex(const Stocks&, std::mt19937& random, double today) {
  return StockIndexItems(random, today, kKospi);
}
Json KosdaqStockIndex(const Stocks&, std::mt19937& random, double today) {
  return StockIndexItems(random, today, kKosdaq);
}

// [Upcode, UpName, jisu, debi, debipercent, volume, volrate, cntup, cnthigh, cntsame, cntdown,
// cntlow, cntjong, fore, ki]
Json TodayCompIndexItems(const Stocks&, std::mt19937& random, double) {
  Json items = Json::array();
  for (const Sector& sector : kSectors) {
    const double level = static_cast<double>(sector.level);
    const double change = static_cast<double>(Between(random, -30, 30));
    Json item = Json::array({LongCode(sector), sector.name, level + change, change,
                             change / level * 100.0,
                             static_cast<double>(Between(random, 100000, 900000)),
                             static_cast<double>(Between(random, 50, 150))});
    // Rising (at the upper limit among them), unchanged, falling (at the lower limit), listed.
    const int64_t up = Between(random, 200, 600);
    const int64_t same = Between(random, 30, 100);
    const int64_t down = Between(random, 200, 600);
    for (int64_t count : {up, Between(random, 0, 10), same, down, Between(random, 0, 5),
                          up + same + down}) {
      item.push_back(count);
    }
    item.push_back(Between(random, -5000, 5000));
    item.push_back(Between(random, -5000, 5000));
    items.push_back(std::move(item));
  }
  return items;
}

// [TimeStamp (ISO 8601 UTC), Keyword, ResultCount, UserId, [codes]]
Json SearchKeywordHistoryItems(const Stocks& stocks, std::mt19937& random, double today) {
  static constexpr const char* kKeywords[] = {"반도체", "이차전지", "바이오", "조선", "배당"};
  constexpr size_t kResults = 5;
  Json items = Json::array();
  int minutes = 0;
  for (const char* keyword : kKeywords) {
    Json codes = Json::array();
    for (const DemoListStock* stock : Pick(stocks, random, kResults)) codes.push_back(stock->code);
    minutes += static_cast<int>(Between(random, 1, 30));
    items.push_back(Json::array({IsoText(MarketTime(today, minutes)), keyword, codes.size(),
                                 "demo-user", codes}));
  }
  return items;
}

// [StockCode, DataType (0 quarter, 1 year), LogicIdx]: the result-surge and turnaround picks.
Json PerfLogicItems(const Stocks& stocks, std::mt19937& random, double) {
  Json items = Json::array();
  int index = 0;
  for (const DemoListStock* stock : Pick(stocks, random)) {
    items.push_back(Json::array({stock->code, Between(random, 0, 1), ++index}));
  }
  return items;
}

// [StockCode, [Idx, DateText, SalesAmt, BizProfit, NetProfit, BizProfitPercnt, BizProfitCR,
// IsForecast]]
Json TopBizProfitsItems(const Stocks& stocks, std::mt19937& random, double today) {
  Json items = Json::array();
  const std::string quarter = FormatDateTime(std::floor(today) - 90, "%Y/%m");
  for (const DemoListStock* stock : Pick(stocks, random)) {
    const double sales = static_cast<double>(Between(random, 1000, 90000));
    const double profit = sales * static_cast<double>(Between(random, 1, 30)) / 100.0;
    items.push_back(Json::array(
        {stock->code, Json::array({0, quarter, sales, profit, profit * 0.8, profit / sales * 100.0,
                                   static_cast<double>(Between(random, 1, 200)), 0})}));
  }
  return items;
}

// [StockCode, VIType, VIPrice, VIDispRate, Price, CH, CR, StdPrice, time in, time out]
Json RealtimeVIItems(const Stocks& stocks, std::mt19937& random, double) {
  Json items = Json::array();
  for (const DemoListStock* stock : Pick(stocks, random)) {
    const int64_t base = stock->basePrice;
    const int64_t price = base + base * Between(random, -10, 10) / 100;
    const int minute = static_cast<int>(Between(random, 0, 50));
    const std::string timeIn = ClockText(10, minute, ":") + ":00";
    const std::string timeOut = ClockText(10, minute + 2, ":") + ":00";
    items.push_back(Json::array({stock->code, Between(random, 0, 1), price,
                                 static_cast<double>(Between(random, 20, 100)) / 10.0, price,
                                 price - base, static_cast<double>(price - base) / base * 100.0,
                                 base, timeIn, timeOut}));
  }
  return items;
}

// [FId, FName, FLink, FTopPicksJson ([[StockCode, LossCutPrice], ...] as text), FIdx]
Json ExpertItems(const Stocks& stocks, std::mt19937& random, double) {
  static constexpr const char* kExperts[] = {"김현수", "이정민", "박서연", "최동욱"};
  constexpr size_t kPicks = 3;
  Json items = Json::array();
  int index = 0;
  for (const char* expert : kExperts) {
    Json picks = Json::array();
    for (const DemoListStock* stock : Pick(stocks, random, kPicks)) {
      picks.push_back(Json::array({stock->code, stock->basePrice * 9 / 10}));
    }
    ++index;
    items.push_back(Json::array({"EXP" + std::to_string(index), expert, "", picks.dump(), index}));
  }
  return items;
}

// [StockCode, MarketCap, No], largest first.
// The market's largest stocks by the master's figures: listed shares times the price of the
// moment, in won.
Json TopMarketCapItems(const Stocks& stocks, int market) {
  std::vector<std::pair<uint64_t, const DemoListStock*>> caps;
  for (const DemoListStock& stock : stocks) {
    if (market != 0 && stock.market != market) continue;
    const int64_t price = stock.price != 0 ? stock.price : stock.basePrice;
    caps.emplace_back(static_cast<uint64_t>(ListedThousands(stock) * 1000 * price), &stock);
  }
  const size_t count = std::min(kListLength, caps.size());
  std::partial_sort(caps.begin(), caps.begin() + static_cast<std::ptrdiff_t>(count), caps.end(),
                    [](const auto& a, const auto& b) { return a.first > b.first; });
  Json items = Json::array();
  for (size_t i = 0; i < count; ++i) {
    items.push_back(Json::array({caps[i].second->code, caps[i].first, static_cast<int>(i) + 1}));
  }
  return items;
}
Json TopMarketCapAll(const Stocks& stocks, std::mt19937&, double) {
  return TopMarketCapItems(stocks, 0);
}
Json TopMarketCapKospi(const Stocks& stocks, std::mt19937&, double) {
  return TopMarketCapItems(stocks, 1);
}
Json TopMarketCapKosdaq(const Stocks& stocks, std::mt19937&, double) {
  return TopMarketCapItems(stocks, 2);
}

// [StockCode, Idx, IsSP, IsChart, IsPerf]
Json TotalPickUpItems(const Stocks& stocks, std::mt19937& random, double) {
  Json items = Json::array();
  int index = 0;
  for (const DemoListStock* stock : Pick(stocks, random)) {
    items.push_back(Json::array({stock->code, ++index, Between(random, 0, 1),
                                 Between(random, 0, 1), Between(random, 0, 1)}));
  }
  return items;
}

// [StockCode, SignalTime, SignalPrice, SignalStdPrice, UnSignalTime]; null: still signalled.
Json TarvelnItems(const Stocks& stocks, std::mt19937& random, double today) {
  Json items = Json::array();
  for (const DemoListStock* stock : Pick(stocks, random)) {
    const int minutes = static_cast<int>(Between(random, 0, 300));
    const int64_t price = stock->basePrice + stock->basePrice * Between(random, 0, 5) / 100;
    items.push_back(Json::array(
        {stock->code, IsoText(MarketTime(today, minutes)), price, stock->basePrice, nullptr}));
  }
  return items;
}

// [StockCode, SignalType (0 signalled, 1 no longer), SignalTime, SignalPrice, SignalStdPrice]
Json TarvelnHistoryItems(const Stocks& stocks, std::mt19937& random, double today) {
  Json items = Json::array();
  for (const DemoListStock* stock : Pick(stocks, random)) {
    const int minutes = static_cast<int>(Between(random, 0, 300));
    const int64_t price = stock->basePrice + stock->basePrice * Between(random, 0, 5) / 100;
    items.push_back(Json::array({stock->code, Between(random, 0, 1),
                                 IsoText(MarketTime(today, minutes)), price, stock->basePrice}));
  }
  return items;
}

// A market's investor flows through the day, every ten minutes: [Time ("HHMM"), fore, ant,
// gigwan] and ten zeros.
Json IndexSPMChartItems(const Stocks&, std::mt19937& random, double) {
  constexpr int kPoints = 12;
  constexpr int kOtherSeries = 10;
  Json items = Json::array();
  int fore = 0;
  int gigwan = 0;
  for (int point = 0; point < kPoints; ++point) {
    const int minutes = 9 * 60 + point * 10;
    const std::string time = ClockText(minutes / 60, minutes % 60, "");
    fore += static_cast<int>(Between(random, -300, 300));
    gigwan += static_cast<int>(Between(random, -300, 300));
    Json item = Json::array({time, fore, -(fore + gigwan), gigwan});
    for (int i = 0; i < kOtherSeries; ++i) item.push_back(0);
    items.push_back(std::move(item));
  }
  return items;
}

// ----- Company data of one stock -----

// The stock's own stream for one kind of data.
std::mt19937 StockRandom(uint32_t seed, int dataId, const std::string& code) {
  std::vector<uint32_t> values{seed, static_cast<uint32_t>(dataId)};
  for (const char c : code) values.push_back(static_cast<unsigned char>(c));
  std::seed_seq sequence(values.begin(), values.end());
  return std::mt19937(sequence);
}

// "YYYY/MM" of the period `back` periods before the last closed one: years end in December,
// quarters in March, June, September and December.
std::string PeriodText(double today, bool quarterly, int back) {
  const std::string year = FormatDateTime(std::floor(today), "%Y");
  const int month = std::stoi(FormatDateTime(std::floor(today), "%m"));
  int y = std::stoi(year);
  int m = 12;
  if (quarterly) {
    // The last quarter that ended before this month.
    int quarter = (month - 1) / 3;  // 0: the previous year's fourth
    if (quarter == 0) {
      --y;
      quarter = 4;
    }
    m = quarter * 3;
    for (int i = 0; i < back; ++i) {
      m -= 3;
      if (m == 0) {
        m = 12;
        --y;
      }
    }
  } else {
    y -= 1 + back;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%04d/%02d", y, m);
  return text;
}

// [code, [PeriodType (0 quarters, 1 years), [[Idx, DateText, Sales, BizProfit, NetProfit,
// BizProfitPercnt, BizProfitCR, IsForecast], ...]]], amounts in 100 million won.
Json CorpPerfItem(const DemoListStock& stock, std::mt19937& random, double today, bool quarterly,
                  int periods) {
  // The company's size follows its price; a quarter is a quarter of a year.
  const double yearSales =
      static_cast<double>(std::max<int64_t>(stock.basePrice / 10, 300)) * Between(random, 5, 40);
  const double sales0 = quarterly ? yearSales / 4 : yearSales;
  Json details = Json::array();
  for (int i = 0; i < periods; ++i) {
    const double sales = std::round(sales0 * (1.0 - 0.05 * i + Between(random, -5, 5) / 100.0));
    const double profit = std::round(sales * Between(random, -3, 20) / 100.0);
    const double net = std::round(profit * 0.75);
    details.push_back(Json::array({i, PeriodText(today, quarterly, i), sales, profit, net,
                                   sales != 0 ? profit / sales * 100.0 : 0.0, 0.0, 0}));
  }
  return Json::array({stock.code, Json::array({quarterly ? 0 : 1, details})});
}

// [code, acc_ym, [[title, name, shares, career], ...]]
Json ExecutivesItem(const DemoListStock& stock, std::mt19937& random, double today) {
  static constexpr const char* kTitles[] = {"대표이사", "사내이사", "사외이사", "감사"};
  static constexpr const char* kNames[] = {"김정호", "이수진", "박민철", "최영희", "정우성",
                                           "한지민", "오세훈", "윤미래"};
  static constexpr const char* kCareers[] = {"前 경영지원본부장", "前 연구소장", "회계법인 파트너",
                                             "前 전략기획실장", "대학교 경영학과 교수"};
  Json details = Json::array();
  std::vector<int> names(std::size(kNames));
  for (size_t i = 0; i < names.size(); ++i) names[i] = static_cast<int>(i);
  std::shuffle(names.begin(), names.end(), random);
  for (size_t i = 0; i < std::size(kTitles); ++i) {
    const int64_t shares = i < 2 ? Between(random, 10000, 2000000) : 0;
    details.push_back(Json::array({kTitles[i], kNames[names[i]], shares,
                                   kCareers[Between(random, 0, static_cast<int64_t>(std::size(kCareers)) - 1)]}));
  }
  return Json::array({stock.code, PeriodText(today, false, 0), details});
}

// [code, acc_ym, [[name, relation, type, common shares, common %, preferred, preferred %], ...]]
Json MajorStockHoldersItem(const DemoListStock& stock, std::mt19937& random, double today) {
  struct Holder {
    const char* name;
    const char* relation;
    const char* type;
  };
  static constexpr Holder kHolders[] = {{"최대주주", "본인", "개인"},
                                        {"특수관계인", "친인척", "개인"},
                                        {"국민연금공단", "-", "기관"},
                                        {"자사주", "-", "법인"}};
  const int64_t total = Between(random, 10, 600) * 1000000;
  double left = 60.0;
  Json details = Json::array();
  for (const Holder& holder : kHolders) {
    const double rate = std::round(left * Between(random, 20, 60)) / 100.0;
    left -= rate;
    details.push_back(Json::array({holder.name, holder.relation, holder.type,
                                   static_cast<int64_t>(static_cast<double>(total) * rate / 100.0),
                                   rate, 0, 0.0}));
  }
  return Json::array({stock.code, PeriodText(today, false, 0), details});
}

// ----- The tables -----

using Generator = Json (*)(const Stocks& stocks, std::mt19937& random, double today);

struct ListAnswer {
  int request;
  int answer;
  Generator generate;
};
constexpr ListAnswer kListAnswers[] = {
    {150, 152, &SPLogicItems}, {160, 162, &VPLogicItems}, {200, 202, &StockThemes},
    {210, 212, &RisenItems},    {215, 216, &CodeItems},
};

struct DataItemsList {
  int dataId;
  Generator generate;
};
constexpr DataItemsList kDataItemsLists[] = {
    {22, &RankItems},                   // stock scores: total
    {24, &RankItems},                   // chart
    {26, &RankItems},                   // investor flows
    {28, &RankItems},                   // change
    {30, &CodeItems},                   // top buys of foreigners and institutions
    {32, &CodeItems},                   // of foreigners
    {34, &CodeItems},                   // of institutions
    {60, &ExpertItems},                 // experts and their top picks
    {80, &KospiIndexChart},             // the markets' day charts
    {82, &KosdaqIndexChart},
    {90, &CompositeIndexItems},         // composite and sector indexes
    {108, &UpjongItems},                // sectors
    {120, &DailyJisuSPItems},           // the sectors' investor flows by day
    {136, &SearchKeywordHistoryItems},  // keyword searches
    {140, &FallenItems},                // top decliners
    {150, &PerfLogicItems},             // result surges
    {152, &PerfLogicItems},             // turnarounds
    {154, &TopBizProfitsItems},         // top operating profits
    {156, &RealtimeVIItems},            // volatility interruptions
    {110, &CodeItems},                  // new highs of 26 weeks, and the stocks near one
    {111, &CodeItems},
    {114, &CodeItems},                  // of 52 weeks
    {115, &CodeItems},
    {116, &CodeItems},                  // of 260 weeks
    {117, &CodeItems},
    {160, &TopMarketCapAll},            // top market capitalisation
    {162, &TopMarketCapKospi},
    {164, &TopMarketCapKosdaq},
    {200, &TodayCompIndexItems},        // today's index summary
    {202, &KospiStockIndex},            // the markets' indicators
    {204, &KosdaqStockIndex},
    {226, &TotalPickUpItems},           // total picks
    {228, &TarvelnItems},               // signals
    {230, &TarvelnHistoryItems},        // their history
    {232, &IndexSPMChartItems},         // the markets' investor flows through the day
    {234, &IndexSPMChartItems},
    {236, &IndexSPSimpleItems},         // the index summary
    {510, &KospiMinuteChart},           // the markets' indexes minute by minute
    {512, &KosdaqMinuteChart},
};

}  // namespace

std::optional<std::string> DemoListAnswer(int requestCode, const Stocks& stocks, uint32_t seed,
                                          double today) {
  for (const ListAnswer& list : kListAnswers) {
    if (list.request != requestCode) continue;
    std::mt19937 random = ListRandom(seed, list.answer);
    return Json::array({list.answer, list.generate(stocks, random, today)}).dump();
  }
  return std::nullopt;
}

std::optional<std::string> DemoStockItemAnswer(int dataId, const std::string& code, int extraI,
                                               const Stocks& stocks, uint32_t seed, double today) {
  constexpr int kDataItem = 198;
  const auto stock = std::find_if(stocks.begin(), stocks.end(),
                                  [&code](const DemoListStock& s) { return s.code == code; });
  if (stock == stocks.end()) return std::nullopt;
  std::mt19937 random = StockRandom(seed, dataId, code);
  // The window asks for as many periods as it shows.
  const int periods = std::clamp(extraI, 1, 10);
  Json item;
  switch (dataId) {
    case 39:
      item = CorpPerfItem(*stock, random, today, false, periods);
      break;
    case 40:
      item = CorpPerfItem(*stock, random, today, true, periods);
      break;
    case 142:
      item = ExecutivesItem(*stock, random, today);
      break;
    case 144:
      item = MajorStockHoldersItem(*stock, random, today);
      break;
    default:
      return std::nullopt;
  }
  return Json::array({kDataItem, Json::array({dataId, code, item, extraI})}).dump();
}

Json DemoStockFigures(const DemoListStock& stock, bool etf, double today) {
  std::mt19937 random = StockRandom(stock.code);
  const auto between = [&random](int64_t low, int64_t high) { return Between(random, low, high); };
  const double day = std::floor(today);
  // Unix seconds of the day `daysAgo` days before today, as the records keep days.
  const auto daySeconds = [day](int64_t daysAgo) {
    return static_cast<int64_t>((day - static_cast<double>(daysAgo) - 25569.0) * 86400.0);
  };

  // [CS (thousands of shares), FP, CP (100 million won), CDS, PSP, SS, ETPType]
  const int64_t shares = DrawListedThousands(random);
  const int64_t faceValue = stock.market == 1 ? 5000 : 500;
  const Json extra = Json::array({shares, faceValue, shares * 1000 * faceValue / 100000000,
                                  between(0, 8), 0, 0, etf ? 1 : 0});
  // [S, T, F, K, M, R]
  const Flows flows = FlowsOf(stock, today);
  const Json investors = Json::array({stock.code, day, flows.foreign, flows.institutions,
                                      flows.brokerages, flows.individuals});
  // [SPLS, DEBT, PER, ROE, PBR, EPS]: ratios in %, times and won.
  const double per = static_cast<double>(between(30, 400)) / 10;
  const int64_t reserve = between(100, 3000);
  const int64_t debt = between(20, 250);
  const double roe = static_cast<double>(between(-50, 250)) / 10;
  const double pbr = static_cast<double>(between(3, 50)) / 10;
  const Json ratios = Json::array(
      {reserve, debt, per, roe, pbr, std::floor(static_cast<double>(stock.basePrice) / per)});
  // Nine pairs of a price and its day: the 26- and 52-week highs and lows, the 22- and 7-day
  // highs and lows and the 260-week high, all beyond the day's price range (5 % of the base).
  const int64_t high52 = between(20, 60);
  const int64_t low52 = -between(20, 45);
  std::vector<std::pair<int64_t, int64_t>> extremes;  // percent from the base, days ago
  extremes.emplace_back(high52 / 2, between(10, 180));
  extremes.emplace_back(high52, between(10, 360));
  extremes.emplace_back(low52 / 2, between(10, 180));
  extremes.emplace_back(low52, between(10, 360));
  extremes.emplace_back(between(6, 12), between(1, 30));
  extremes.emplace_back(-between(6, 12), between(1, 30));
  extremes.emplace_back(between(6, 10), between(1, 7));
  extremes.emplace_back(-between(6, 10), between(1, 7));
  extremes.emplace_back(high52 + between(0, 80), between(10, 1800));
  Json highs = Json::array();
  for (const auto& [percent, daysAgo] : extremes) {
    highs.push_back(PriceNear(stock.basePrice, static_cast<int>(percent)));
    highs.push_back(daySeconds(daysAgo));
  }
  // [ChartScore, SPScore, ScoreDate, StdScore, StdScoreDate, ScoreChange]
  const double chartScore = static_cast<double>(between(200, 990)) / 10;
  const double spScore = static_cast<double>(between(200, 990)) / 10;
  const double stdScore = static_cast<double>(between(200, 990)) / 10;
  const double total = std::trunc((chartScore + spScore) / 2 * 10) / 10;
  const Json scores = Json::array(
      {chartScore, spScore, day, stdScore, day - 1, std::trunc((total - stdScore) * 10) / 10});
  return Json::array({extra, investors, ratios, highs, scores});
}

std::string DemoStockInfoPage(const DemoListStock& stock, const std::string& name,
                              uint32_t seed) {
  std::mt19937 random = StockRandom(seed, 0, stock.code);
  static constexpr const char* kBusinesses[] = {
      "전자부품과 반도체를 만들어 국내외에 판매합니다.", "온라인 서비스와 소프트웨어를 개발합니다.",
      "의약품을 연구하고 생산합니다.", "산업용 기계와 설비를 제조합니다.",
      "식품과 생활용품을 만들어 판매합니다.", "건설과 플랜트 사업을 합니다."};
  const char* market = stock.market == 2 ? "코스닥" : "코스피";
  const std::string business = kBusinesses[Between(random, 0, static_cast<int64_t>(std::size(kBusinesses)) - 1)];
  const int64_t founded = Between(random, 1960, 2015);
  const int64_t employees = Between(random, 50, 20000);
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + name +
         "</title></head>\n<body style=\"font: 12px sans-serif\">\n<h3>" + name + " (" + stock.code +
         ")</h3>\n<p>" + market + " 상장 기업입니다. " + business + "</p>\n<table>\n<tr><td>설립</td><td>" +
         std::to_string(founded) + "년</td></tr>\n<tr><td>임직원</td><td>" +
         std::to_string(employees) + "명</td></tr>\n<tr><td>기준가</td><td>" +
         std::to_string(stock.basePrice) + "원</td></tr>\n</table>\n</body></html>\n";
}

std::string DemoDataItemsAnswer(int dataId, const Stocks& stocks, uint32_t seed, double today) {
  constexpr int kDataItems = 192;
  Json items = Json::array();
  std::mt19937 random = ListRandom(seed, dataId);
  for (const DataItemsList& list : kDataItemsLists) {
    if (list.dataId != dataId) continue;
    items = list.generate(stocks, random, today);
    break;
  }
  // A sector's day chart, as the index chart window asks for it.
  for (const Sector& sector : kSectors) {
    if (SectorChartDataId(sector) == dataId) items = IndexChartItems(random, today, sector.level);
  }
  return Json::array({kDataItems, Json::array({dataId, items})}).dump();
}

}  // namespace tavu_testing
