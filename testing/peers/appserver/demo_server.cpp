#include "testing/peers/appserver/demo_server.h"

#include <mosquitto.h>
#include <zlib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/peers/appserver/demo_lists.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/peers/appserver/member_answers.h"
#include "standins/universe/demo_universe.h"
#include "testing/peers/loopback_http_server.h"

namespace tavu_testing {

namespace {

using Json = nlohmann::json;

constexpr char kTimestampPath[] = "/_TAVU/timestamp";
constexpr char kCheckUpdatePath[] = "/_TAVU/UpdateHttpService.CheckUpdate2";
constexpr char kLivePlayerPath[] = "/TAVU/LiveStream/player.html";
// The live streams the member server lists (2155 -> 2156): the demo's own player page.
constexpr int kLiveStreamRequest = 2155;
constexpr int kLiveStreamAnswer = 2156;
// The member login and the user's information, which name the user's expert.
constexpr int kMemberLogin = 101;
constexpr int kSelectUserInfo = 125;
// The stock search (member code 200 -> 202) and the most stocks it answers with.
constexpr int kReqSearchStock = 200;
constexpr size_t kSearchResultLimit = 100;
// The messenger's lists (member codes 216 -> 217, 212 -> 213) and what they hold.
constexpr int kReqExpertList = 212;
constexpr int kExpertList = 213;
constexpr int kReqCompanyList = 216;
constexpr int kCompanyList = 217;
constexpr char kDemoCompanyId[] = "CP1";
constexpr char kDemoCompanyName[] = "데모증권";
constexpr std::pair<const char*, const char*> kDemoExperts[] = {{"E1", "전문가1"},
                                                                 {"E2", "전문가2"}};
// The pages of the web windows, each speaking its window's calls: the stock and index charts,
// the tree maps of the market board, the minute charts, the live-stream list and its player, the
// messenger and its picture viewer, and the brokers' login page. The maker's web site, which the
// login window shows beside its fields, is here too: its home page, and one page standing in for
// the site's pages that the program links to.
constexpr std::pair<const char*, const char*> kPages[] = {
    {"home.html", "/"},
    {"site_page.html", "/theme/s007/index/company_01.php"},
    {"site_page.html", "/theme/s007/index/privacy_view.php"},
    {"site_page.html", "/theme/s007/index/qrmanage.php"},
    {"site_page.html", "/theme/s007/index/leave.php"},
    {"site_page.html", "/bbs/board.php"},
    {"real_index_Chart.html", "/Tavu/Chart/real_index_Chart.html"},
    {"real_index_Chart.html", "/Tavu/Chart/real_index_Chart_tavu.html"},
    {"real_index_Chart.html", "/Tavu/Chart/real_Jisu_Chart.html"},
    {"treemap.html", "/Tavu/treemap.html"},
    {"series.html", "/Tavu/Chart/IndexMChart.html"},
    {"series.html", "/Tavu/Chart/IndexSPMChart.html"},
    {"live_stream.html", "/TAVU/LiveStream/index.html"},
    {"live_player.html", kLivePlayerPath},
    {"msg.html", "/TAVU/msg/msg.html"},
    {"viewer.html", "/TAVU/msg/viewer.html"},
    {"api_login.html", "/AIProgram/APILogin.html"}};
constexpr const char* kDataFiles[] = {"TopStock.ini",   "MobileMenu.ini", "MobileAd.ini",
                                      "StockScore.ini", "Theme_1.ini",    "Theme_2.ini",
                                      "Theme_3.ini",    "Theme_4.ini",    "StockComp.ini",
                                      "PcAD.ini"};
// A data-item request of one stock (194: [DataId, code, ExtraI]).
constexpr int kReqDataItem = 194;
// The company pages, one a stock.
constexpr char kStockInfoFolder[] = "/TAVU/DataFiles/StockInfo/";
// The requests of the first data whose answers are lists (demo_lists.h generates them).
constexpr int kListRequests[] = {150, 160, 200, 210, 215};

// The messenger's rooms: the demo company's market briefing (no channel id) and one room per
// expert; the list of a room (member 2102 -> 2104) and its new messages (2101 under the topic).
constexpr int kReqMsgList = 2102;
constexpr int kMsgList = 2104;
constexpr int kMsgAdded = 2101;
constexpr const char* kMessengerTopic = "/msg/root/";
enum class DemoRoomType { MarketConditions = 0, Expert = 1 };
struct DemoRoom {
  const char* chId;
  const char* chName;
  DemoRoomType type;
};
constexpr DemoRoom kDemoRooms[] = {{"", "시황", DemoRoomType::MarketConditions},
                                   {"E1", "전문가1", DemoRoomType::Expert},
                                   {"E2", "전문가2", DemoRoomType::Expert}};
// The messages a room's list holds before any was published, an hour apart.
constexpr int kRoomHistory = 5;
constexpr int kRoomHistoryStepSec = 3600;
// The list keeps the newest published messages only.
constexpr size_t kMessengerHistoryLimit = 200;

constexpr const char* kTickTopic = "smpl/sise";
constexpr const char* kStockTopic = "CS";
constexpr const char* kPushTopic = "/push/alluser";
constexpr int kRecvPushList = 159;
constexpr int kReconnectWaitMs = 1000;
constexpr int kConnectTimeoutSec = 3;
constexpr int kKeepAliveSec = 60;

struct Stock {
  std::string code;
  std::string name;
  int market = 1;  // 1 KOSPI, 2 KOSDAQ
  int64_t basePrice = 0;
  int64_t open = 0, high = 0, low = 0, close = 0;
  uint64_t volume = 0, amount = 0;
  const demo_universe::Stock* universe = nullptr;
};

using demo_universe::PriceUnit;

int64_t UnixMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The local midnight before `unixMs`, in Unix milliseconds: the demo's trading day runs from it.
int64_t DayStartMs(int64_t unixMs) {
  const std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  constexpr int64_t kDayMs = 86400000;
  const int64_t offsetMs = static_cast<int64_t>(local.tm_gmtoff) * 1000;
  return (unixMs + offsetMs) / kDayMs * kDayMs - offsetMs;
}

// The day's candle up to `unixMs`, as the universe's price moved since the day began: opened at
// the day's first price, its high and low those of the path sampled every ten minutes and now,
// and a volume that grows with the day's minutes at a rate of the stock's own.
void TradeTheDaySoFar(Stock& stock, uint32_t seed, int64_t unixMs) {
  constexpr int64_t kSampleMs = 600000;
  const demo_universe::Stock& u = *stock.universe;
  const int64_t dayStart = DayStartMs(unixMs);
  stock.open = stock.high = stock.low = demo_universe::PriceAt(u, seed, dayStart);
  for (int64_t at = dayStart + kSampleMs; at < unixMs; at += kSampleMs) {
    const int64_t price = demo_universe::PriceAt(u, seed, at);
    stock.high = std::max(stock.high, price);
    stock.low = std::min(stock.low, price);
  }
  stock.close = demo_universe::PriceAt(u, seed, unixMs);
  stock.high = std::max(stock.high, stock.close);
  stock.low = std::min(stock.low, stock.close);
  std::mt19937 random(seed ^ static_cast<uint32_t>(std::strtoul(u.code.c_str(), nullptr, 36)));
  const uint64_t perMinute = std::uniform_int_distribution<uint64_t>(200, 20000)(random);
  const uint64_t minutes = static_cast<uint64_t>((unixMs - dayStart) / 60000) + 1;
  stock.volume = perMinute * minutes;
  stock.amount = stock.volume * static_cast<uint64_t>((stock.open + stock.close) / 2);
}

// The universe's stocks: at the moment `unixMs` with the day's candle so far, or with no `unixMs`
// at their base prices and nothing traded.
std::vector<Stock> MakeStocks(uint32_t seed, int64_t unixMs) {
  std::vector<Stock> stocks;
  for (const demo_universe::Stock& u : demo_universe::Stocks(seed)) {
    Stock& stock = stocks.emplace_back();
    stock.code = u.code;
    stock.name = u.name;
    stock.market = static_cast<int>(u.market);
    stock.basePrice = u.basePrice;
    stock.universe = &u;
    stock.open = stock.high = stock.low = stock.close = u.basePrice;
    if (unixMs > 0) TradeTheDaySoFar(stock, seed, unixMs);
  }
  return stocks;
}

std::vector<DemoListStock> ListStocks(const std::vector<Stock>& stocks) {
  std::vector<DemoListStock> listed;
  listed.reserve(stocks.size());
  for (const Stock& stock : stocks) {
    listed.push_back({stock.code, stock.market, stock.basePrice, stock.basePrice});
  }
  return listed;
}

// The lists' stocks at the universe's prices of this moment, so that the rankings name stocks
// that moved the way the ranking says.
std::shared_ptr<const std::vector<DemoListStock>> PricedListStocks(
    const std::vector<DemoListStock>& listed, uint32_t seed) {
  // `listed` is the universe of `seed` in its own order (MakeStocks).
  const std::vector<demo_universe::Stock>& universe = demo_universe::Stocks(seed);
  auto priced = std::make_shared<std::vector<DemoListStock>>(listed);
  const int64_t nowMs = UnixMs();
  for (size_t i = 0; i < priced->size() && i < universe.size(); ++i) {
    (*priced)[i].price = demo_universe::PriceAt(universe[i], seed, nowMs);
  }
  return priced;
}

// Days since 1899-12-30 in local time, as the program's date-times.
double NowDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return 25569.0 + (static_cast<double>(now) + static_cast<double>(local.tm_gmtoff)) / 86400.0;
}

// Local time as "YYYY-MM-DD HH:NN:SS", the date-time text of the push list.
std::string NowLocalText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// "YYYY-MM-DD" of the local day.
std::string DateOnlyText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

std::string NowIsoUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
  return text;
}

Json Candle(const Stock& s, double time) {
  return Json::array({time, s.open, s.high, s.low, s.close, s.volume, s.amount});
}

// The stock's data in the full form.
Json StockData(const Stock& s, double time) {
  const int64_t upper = s.basePrice * 13 / 10;
  const int64_t lower = s.basePrice * 7 / 10;
  return Json::array({s.code, s.name, Candle(s, time), s.market, s.basePrice, s.basePrice, upper,
                      lower, false, false, false, false, false});
}

// The master in the simple form: [stock data, extras, flows, ratios, highs and lows, scores].
std::string MasterFrame(const std::vector<Stock>& stocks, double today) {
  Json master = Json::array();
  for (const Stock& stock : stocks) {
    // A stock that traded today has the day's candle; its time is the master's moment.
    Json element = Json::array({StockData(stock, stock.volume > 0 ? today : 0)});
    const DemoListStock listed{stock.code, stock.market, stock.basePrice, stock.basePrice};
    const bool etf = stock.universe != nullptr && stock.universe->etf;
    for (Json& record : DemoStockFigures(listed, etf, today)) element.push_back(std::move(record));
    master.push_back(std::move(element));
  }
  return Json::array({27, master}).dump();
}

std::string Publish(const char* channel, int dataCmd, const Json& data) {
  return Json::array({3, channel, dataCmd, data}).dump();
}

// The first element of the request's data, -1 without one.
int FirstDataValue(const std::string& request) {
  const Json frame = Json::parse(request, nullptr, /*allow_exceptions=*/false);
  if (!frame.is_array() || frame.size() < 2 || !frame[1].is_array() || frame[1].empty() ||
      !frame[1][0].is_number_integer()) {
    return -1;
  }
  return frame[1][0].get<int>();
}

// [52,[code,[[T,O,H,L,C,V,M],...]]]: 120 generated days up to today for a day-candles request
// [54,[code]]; nothing for a code the demo does not list.
std::string DayCandlesAnswer(const std::string& request, const std::vector<Stock>& stocks,
                             uint32_t seed) {
  const Json frame = Json::parse(request, nullptr, /*allow_exceptions=*/false);
  if (!frame.is_array() || frame.size() < 2 || !frame[1].is_array() || frame[1].empty() ||
      !frame[1][0].is_string()) {
    return {};
  }
  const std::string code = frame[1][0].get<std::string>();
  const auto stock = std::find_if(stocks.begin(), stocks.end(),
                                  [&](const Stock& s) { return s.code == code; });
  if (stock == stocks.end()) return {};
  constexpr int kDays = 120;
  std::mt19937 random(seed ^ static_cast<uint32_t>(std::stoul(code, nullptr, 36)));
  std::uniform_int_distribution<int> step(-30, 30);
  const int64_t unit = PriceUnit(stock->basePrice);
  int64_t close = stock->basePrice;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The day's Unix seconds of local midnight, as the data server sends them.
  const int64_t today = (static_cast<int64_t>(now) + local.tm_gmtoff) / 86400 * 86400;
  Json points = Json::array();
  for (int day = kDays - 1; day >= 0; --day) {
    const int64_t open = close;
    close = std::max<int64_t>(unit, open + step(random) * unit);
    const int64_t high = std::max(open, close) + unit * (1 + step(random) % 3 + 3);
    const int64_t low = std::max<int64_t>(unit, std::min(open, close) - unit * 2);
    const uint64_t volume = 100000 + static_cast<uint64_t>(random() % 900000);
    points.push_back(Json::array(
        {today - day * 86400LL, open, high, low, close, volume, volume * close}));
  }
  return Json::array({52, Json::array({code, points})}).dump();
}

std::string LoginAnswer(const std::string& request) {
  const Json frame = Json::parse(request, nullptr, /*allow_exceptions=*/false);
  std::string userId;
  if (frame.is_array() && frame.size() >= 2 && frame[1].is_array() && !frame[1].empty() &&
      frame[1][0].is_string()) {
    userId = frame[1][0].get<std::string>();
  }
  // Any user succeeds; the server keeps no password to send back.
  return Json::array({292, Json::array({userId, "", 1, 0})}).dump();
}

// The pushes go to every user: their group, as the push list names it.
constexpr char kPushGroupId[] = "ALL";
constexpr char kPushGroupName[] = "전체";
// The push list keeps the newest pushes only.
constexpr size_t kPushListLimit = 100;

struct DemoPush {
  std::string title, body;
  std::string localTime;  // "YYYY-MM-DD HH:NN:SS", as the push list reads its times
  double time = 0;
};

// The pushes sent so far, newest last: the publisher adds, the member listener's thread reads.
class DemoPushHistory {
 public:
  void Add(DemoPush push) {
    std::scoped_lock lock(mutex_);
    pushes_.push_back(std::move(push));
    ++count_;
    if (pushes_.size() > kPushListLimit) pushes_.erase(pushes_.begin());
  }
  size_t Count() const {
    std::scoped_lock lock(mutex_);
    return count_;
  }
  // The records of the push list (159), newest first.
  Json Records() const {
    std::scoped_lock lock(mutex_);
    Json records = Json::array();
    for (auto it = pushes_.rbegin(); it != pushes_.rend(); ++it) {
      records.push_back({{"gi", kPushGroupId}, {"gn", kPushGroupName}, {"pti", it->title},
                         {"ptx", it->body}, {"pt", it->localTime}});
    }
    return records;
  }

 private:
  mutable std::mutex mutex_;  // guards pushes_
  std::vector<DemoPush> pushes_;
  size_t count_ = 0;  // every push sent, also those the list no longer keeps
};

// "YYYY-MM-DDTHH:NN:SS.000Z" of Unix seconds, as the messenger's times travel.
std::string IsoUtc(std::time_t seconds) {
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
  return text;
}

// A message of a room about one stock at its price of that moment:
// [[MsgId, TimeStamp, CpId, ChId, MsgType, CpName, ChName], [Title, Date, Icon, Body],
//  OG tag (none), [ImageUrl] (none)].
Json MessengerMsg(int64_t msgId, std::time_t at, const std::string& cpId, const DemoRoom& room,
                  const demo_universe::Stock& stock, uint32_t seed) {
  const int64_t price = demo_universe::PriceAt(stock, seed, static_cast<int64_t>(at) * 1000);
  const double change = stock.basePrice > 0
                            ? static_cast<double>(price - stock.basePrice) * 100.0 /
                                  static_cast<double>(stock.basePrice)
                            : 0.0;
  char rate[16];
  std::snprintf(rate, sizeof rate, "%+.2f%%", change);
  const bool market = room.type == DemoRoomType::MarketConditions;
  const std::string title = market ? "시황 브리핑" : std::string(room.chName) + " 브리핑";
  const std::string body = stock.name + "(" + stock.code + ") " + std::to_string(price) +
                           "원, 기준가 대비 " + rate +
                           (market ? ". 시장 전반의 흐름을 함께 살펴보세요."
                                   : ". 분할 매수 관점에서 지켜봅니다.");
  const std::string time = IsoUtc(at);
  return Json::array({Json::array({msgId, time, cpId, room.chId, static_cast<int>(room.type),
                                   kDemoCompanyName, room.chName}),
                      Json::array({title, time, "", body}),
                      Json::array({"", "", "", "", "", "", 0, 0}), Json::array({""})});
}

// The messages published so far, newest last: the publisher adds, the member listener's thread
// reads.
class DemoMessengerHistory {
 public:
  void Add(const std::string& chId, Json msg) {
    std::scoped_lock lock(mutex_);
    msgs_.emplace_back(chId, std::move(msg));
    if (msgs_.size() > kMessengerHistoryLimit) msgs_.erase(msgs_.begin());
  }
  int64_t NextId() {
    std::scoped_lock lock(mutex_);
    return ++lastId_;
  }
  // The published messages of the room, as the room of the list's company names them.
  Json Messages(const std::string& cpId, const std::string& chId) const {
    std::scoped_lock lock(mutex_);
    Json msgs = Json::array();
    for (const auto& [room, msg] : msgs_) {
      if (room != chId) continue;
      Json copy = msg;
      copy[0][2] = cpId;
      msgs.push_back(std::move(copy));
    }
    return msgs;
  }

 private:
  mutable std::mutex mutex_;  // guards msgs_ and lastId_
  std::vector<std::pair<std::string, Json>> msgs_;
  // The published messages' ids start after those of the rooms' histories.
  int64_t lastId_ = 1000;
};

const DemoRoom* FindRoom(const std::string& chId) {
  for (const DemoRoom& room : kDemoRooms) {
    if (chId == room.chId) return &room;
  }
  return nullptr;
}

// The answer to a room's list request ({"+": [CpId, ChId, LastDate]}): {"cp_id", "ch_id", "+":
// messages}, the room's history of the last hours and what was published since; no messages for
// a room the demo does not have.
std::string MsgListData(const std::string& requestData, const DemoMessengerHistory& history,
                        uint32_t seed) {
  const Json data = Json::parse(requestData, nullptr, /*allow_exceptions=*/false);
  std::string cpId, chId;
  if (data.is_object() && data.contains("+") && data["+"].is_array() && data["+"].size() >= 2 &&
      data["+"][0].is_string() && data["+"][1].is_string()) {
    cpId = data["+"][0].get<std::string>();
    chId = data["+"][1].get<std::string>();
  }
  Json msgs = Json::array();
  if (const DemoRoom* room = FindRoom(chId)) {
    const std::vector<demo_universe::Stock>& stocks = demo_universe::Stocks(seed);
    std::mt19937 random(seed ^ static_cast<uint32_t>(std::hash<std::string>{}(chId)));
    std::uniform_int_distribution<size_t> pick(0, stocks.size() - 1);
    const std::time_t now = std::time(nullptr);
    for (int i = kRoomHistory; i >= 1; --i) {
      msgs.push_back(MessengerMsg(kRoomHistory - i + 1, now - i * kRoomHistoryStepSec, cpId, *room,
                                  stocks[pick(random)], seed));
    }
    for (Json& msg : history.Messages(cpId, chId)) msgs.push_back(std::move(msg));
  }
  return Json{{"cp_id", cpId}, {"ch_id", chId}, {"+", msgs}}.dump();
}

// The experts' condensed lists of the last days (member 2140 -> 2141): [ExpId, RegDate (day
// number), StockCode, StockName, Idx].
constexpr int kReqStockCompEx = 2140;
constexpr int kStockCompEx = 2141;
constexpr int kStockCompDays = 3;
constexpr int kStockCompPerDay = 4;
Json StockCompExItems(uint32_t seed, double today) {
  const std::vector<demo_universe::Stock>& stocks = demo_universe::Stocks(seed);
  std::mt19937 random(seed ^ 0x2140u);
  std::uniform_int_distribution<size_t> pick(0, stocks.size() - 1);
  Json items = Json::array();
  int64_t index = 0;
  for (const auto& [expId, name] : kDemoExperts) {
    for (int day = 0; day < kStockCompDays; ++day) {
      for (int i = 0; i < kStockCompPerDay; ++i) {
        const demo_universe::Stock& stock = stocks[pick(random)];
        items.push_back(Json::array({expId, std::floor(today) - day, stock.code, stock.name, ++index}));
      }
    }
  }
  return items;
}

// The experts' top picks (member 2145 -> 2146): [ExpId, StockCode, StockName, StopLossPrice, Idx],
// the stop-loss a tenth below the base price, on the price grid.
constexpr int kReqTopPicksEx = 2145;
constexpr int kTopPicksEx = 2146;
constexpr int kTopPicksPerExpert = 5;
Json TopPicksExItems(uint32_t seed) {
  const std::vector<demo_universe::Stock>& stocks = demo_universe::Stocks(seed);
  std::mt19937 random(seed ^ 0x2145u);
  std::uniform_int_distribution<size_t> pick(0, stocks.size() - 1);
  Json items = Json::array();
  int64_t index = 0;
  for (const auto& [expId, name] : kDemoExperts) {
    for (int i = 0; i < kTopPicksPerExpert; ++i) {
      const demo_universe::Stock& stock = stocks[pick(random)];
      const int64_t stop = stock.basePrice * 9 / 10;
      const int64_t unit = PriceUnit(stop);
      items.push_back(Json::array({expId, stock.code, stock.name, stop / unit * unit, ++index}));
    }
  }
  return items;
}

// The messenger's pictures: the company's, each expert's, the defaults
// the client falls back to and the market briefing's, each a disc of its own colour.
constexpr char kIconFolder[] = "/TAVU/msg/icons/";
constexpr int kIconSize = 32;

void AppendBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void AppendPngChunk(std::string& out, const char* type, const std::string& data) {
  AppendBigEndian(out, static_cast<uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  out += typed;
  AppendBigEndian(out, static_cast<uint32_t>(
                           crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                 static_cast<uInt>(typed.size()))));
}

// A kIconSize square PNG (8-bit RGBA) of a disc of `rgb` on a clear ground, its rim smoothed.
std::string DiscPng(uint32_t rgb) {
  std::string rows;
  const double centre = (kIconSize - 1) / 2.0;
  for (int y = 0; y < kIconSize; ++y) {
    rows += '\0';  // no filter
    for (int x = 0; x < kIconSize; ++x) {
      const double distance = std::hypot(x - centre, y - centre);
      const double cover = std::clamp(kIconSize / 2.0 - distance, 0.0, 1.0);
      rows += static_cast<char>((rgb >> 16) & 0xFF);
      rows += static_cast<char>((rgb >> 8) & 0xFF);
      rows += static_cast<char>(rgb & 0xFF);
      rows += static_cast<char>(std::lround(cover * 255));
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(packedSize, '\0');
  if (compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
               reinterpret_cast<const Bytef*>(rows.data()),
               static_cast<uLong>(rows.size())) != Z_OK) {
    return {};
  }
  packed.resize(packedSize);
  std::string header;
  AppendBigEndian(header, kIconSize);
  AppendBigEndian(header, kIconSize);
  // 8 bits a channel, RGBA, deflate, no filter, no interlace.
  header += std::string("\x08\x06\x00\x00\x00", 5);
  std::string png = "\x89PNG\r\n\x1a\n";
  AppendPngChunk(png, "IHDR", header);
  AppendPngChunk(png, "IDAT", packed);
  AppendPngChunk(png, "IEND", {});
  return png;
}

void ServeIcon(LoopbackHttpServer& http, const std::string& file, uint32_t rgb) {
  LoopbackHttpServer::TReply reply;
  reply.ContentType = "image/png";
  reply.Body = DiscPng(rgb);
  http.SetReply(kIconFolder + file, std::move(reply));
}

// The stock search over `named` (code, name): the stocks whose names hold every word of `text`,
// or whose code it is, at most kSearchResultLimit of them.
std::vector<std::string> SearchStocks(const std::vector<std::pair<std::string, std::string>>& named,
                                      const std::string& text) {
  std::vector<std::string> words;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  std::vector<std::string> codes;
  if (words.empty()) return codes;
  for (const auto& stock : named) {
    const auto holds = [&stock](const std::string& word) {
      return stock.second.find(word) != std::string::npos;
    };
    const bool found = (words.size() == 1 && stock.first == words[0]) ||
                       std::all_of(words.begin(), words.end(), holds);
    if (found) codes.push_back(stock.first);
    if (codes.size() == kSearchResultLimit) break;
  }
  return codes;
}

// The publisher's connection to the broker (MQTT 3.1.1, clean session), used from the publisher's
// thread only: the library's reads, writes and keep-alive happen in Service, between ticks.
class DemoPublisherConnection {
 public:
  DemoPublisherConnection() {
    static const int initialized = mosquitto_lib_init();
    (void)initialized;
  }
  ~DemoPublisherConnection() {
    if (client_ == nullptr) return;
    if (acknowledged_ == 0 && !lost_) mosquitto_disconnect(client_);
    mosquitto_destroy(client_);
  }
  DemoPublisherConnection(const DemoPublisherConnection&) = delete;
  DemoPublisherConnection& operator=(const DemoPublisherConnection&) = delete;

  // Connects and waits for the broker's acknowledgement, at most `timeout`.
  bool Open(const DemoServerOptions& options, const std::string& clientId,
            std::chrono::seconds timeout, int keepAliveSec) {
    client_ = mosquitto_new(clientId.c_str(), true, this);
    if (client_ == nullptr) return false;
    mosquitto_connect_callback_set(client_, [](mosquitto*, void* self, int rc) {
      static_cast<DemoPublisherConnection*>(self)->acknowledged_ = rc;
    });
    mosquitto_disconnect_callback_set(client_, [](mosquitto*, void* self, int) {
      static_cast<DemoPublisherConnection*>(self)->lost_ = true;
    });
    if (mosquitto_username_pw_set(client_, options.MQTTUserName.c_str(),
                                  options.MQTTPassword.c_str()) != MOSQ_ERR_SUCCESS ||
        mosquitto_connect(client_, options.MQTTHost.c_str(), options.MQTTPort, keepAliveSec) !=
            MOSQ_ERR_SUCCESS) {
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (acknowledged_ < 0 && !lost_ && std::chrono::steady_clock::now() < deadline) {
      if (mosquitto_loop(client_, 100, 1) != MOSQ_ERR_SUCCESS) lost_ = true;
    }
    return acknowledged_ == 0 && !lost_;
  }

  bool Send(const char* topic, const std::string& text) {
    return mosquitto_publish(client_, nullptr, topic, static_cast<int>(text.size()), text.data(),
                             0, false) == MOSQ_ERR_SUCCESS;
  }

  // Does the network work that waits without waiting itself; false once the connection is gone.
  bool Service() {
    if (!lost_ && mosquitto_loop(client_, 0, 1) != MOSQ_ERR_SUCCESS) lost_ = true;
    return !lost_;
  }

 private:
  mosquitto* client_ = nullptr;
  int acknowledged_ = -1;  // the acknowledgement's code, -1 before it
  bool lost_ = false;
};

}  // namespace

struct DemoAppServer::State {
  explicit State(DemoServerOptions o)
      : options(std::move(o)), stocks(MakeStocks(options.Seed, UnixMs())), random(options.Seed) {}

  void Publisher();
  std::unique_ptr<DemoPublisherConnection> Connect();
  void Tick(DemoPublisherConnection& connection);
  // Waits up to `ms`; false when stopping.
  bool Wait(int ms) {
    std::unique_lock lock(mutex);
    return !stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
  }

  DemoServerOptions options;
  std::vector<Stock> stocks;  // the publisher's thread only, once started
  std::mt19937 random;        // the publisher's thread only
  std::unique_ptr<LoopbackAppServer> app;
  std::unique_ptr<LoopbackHttpServer> http;
  std::thread publisher;
  std::atomic<uint64_t> ticks{0};
  std::atomic<bool> connected{false};
  std::shared_ptr<DemoPushHistory> pushHistory = std::make_shared<DemoPushHistory>();
  std::shared_ptr<DemoMessengerHistory> messengerHistory = std::make_shared<DemoMessengerHistory>();
  size_t nextRoom = 0;  // the publisher's thread only

  std::mutex mutex;  // guards stopping
  std::condition_variable stopped;
  bool stopping = false;
};

std::unique_ptr<DemoPublisherConnection> DemoAppServer::State::Connect() {
  std::uniform_int_distribution<int> digit(0, 9);
  std::string clientId = "appserver_demo_";
  for (int i = 0; i < 8; ++i) clientId += static_cast<char>('0' + digit(random));
  auto connection = std::make_unique<DemoPublisherConnection>();
  const bool opened =
      connection->Open(options, clientId, std::chrono::seconds(kConnectTimeoutSec), kKeepAliveSec);
  return opened ? std::move(connection) : nullptr;
}

void DemoAppServer::State::Tick(DemoPublisherConnection& connection) {
  std::uniform_int_distribution<size_t> pick(0, stocks.size() - 1);
  std::uniform_int_distribution<uint64_t> traded(1, 500);
  const double now = NowDateTime();
  const int64_t nowMs = UnixMs();
  for (int i = 0; i < options.StocksPerTick; ++i) {
    Stock& s = stocks[pick(random)];
    // The universe's price of the moment, which the brokers' fills and balances also read.
    s.close = demo_universe::PriceAt(*s.universe, options.Seed, nowMs);
    s.high = std::max(s.high, s.close);
    s.low = std::min(s.low, s.close);
    const uint64_t volume = traded(random);
    s.volume += volume;
    s.amount += volume * static_cast<uint64_t>(s.close);
    if (!connection.Send(kTickTopic,
              Publish("/sise/fast/", 40, Json::array({s.code, Candle(s, now)})))) {
      return;
    }
  }
  const uint64_t tick = ++ticks;
  if (options.TicksPerStockChange > 0 && tick % options.TicksPerStockChange == 0) {
    const Stock& s = stocks[pick(random)];
    connection.Send(kStockTopic, Publish(kStockTopic, 24, Json::array({1, s.code, StockData(s, now)})));
  }
  if (options.TicksPerMessengerMsg > 0 && tick % options.TicksPerMessengerMsg == 0) {
    const DemoRoom& room = kDemoRooms[nextRoom++ % std::size(kDemoRooms)];
    const Stock& s = stocks[pick(random)];
    Json msg = MessengerMsg(messengerHistory->NextId(), std::time(nullptr), kDemoCompanyId, room,
                            *s.universe, options.Seed);
    const std::string channel = std::string(kMessengerTopic) + kDemoCompanyId + "/" + room.chId;
    connection.Send(channel.c_str(), Publish(channel.c_str(), kMsgAdded, msg));
    messengerHistory->Add(room.chId, std::move(msg));
  }
  if (options.TicksPerPush > 0 && tick % options.TicksPerPush == 0) {
    // [Title, DataText, UserId, GroupName, PushTime]; the member server's push list keeps it.
    DemoPush push;
    push.title = "데모 알림";
    push.body = "모의 서버의 " + std::to_string(pushHistory->Count() + 1) + "번째 알림입니다.";
    push.time = now;
    push.localTime = NowLocalText();
    connection.Send(kPushTopic,
                    Publish(kPushTopic, 300,
                            Json::array({push.title, push.body, "", kPushGroupName, push.time})));
    pushHistory->Add(std::move(push));
  }
}

void DemoAppServer::State::Publisher() {
  std::unique_ptr<DemoPublisherConnection> connection;
  while (true) {
    if (connection == nullptr || !connection->Service()) {
      connection = Connect();
      connected = connection != nullptr;
      if (!connected) {
        if (!Wait(kReconnectWaitMs)) break;
        continue;
      }
    }
    Tick(*connection);
    if (!Wait(options.TickIntervalMs)) break;
  }
  connected = false;
  // Says goodbye to the broker and frees the library client.
  connection.reset();
}

DemoAppServer::DemoAppServer(DemoServerOptions options)
    : state_(std::make_unique<State>(std::move(options))) {}

DemoAppServer::~DemoAppServer() {
  {
    std::scoped_lock lock(state_->mutex);
    state_->stopping = true;
  }
  state_->stopped.notify_all();
  if (state_->publisher.joinable()) state_->publisher.join();
}

bool DemoAppServer::Start() {
  State& state = *state_;
  const DemoServerOptions& options = state.options;
  state.app = std::make_unique<LoopbackAppServer>(options.DataPort, options.MemberPort);
  if (!state.app->IsRunning()) {
    error_ = "the data or the member websocket could not listen on port " +
             std::to_string(options.DataPort) + " or " + std::to_string(options.MemberPort);
    return false;
  }
  state.http = std::make_unique<LoopbackHttpServer>(options.HttpPort);
  if (!state.http->IsRunning()) {
    error_ = "the HTTP server could not listen on port " + std::to_string(options.HttpPort);
    return false;
  }

  const std::string master =
      MasterFrame(state.stocks, options.Today != 0 ? options.Today : NowDateTime());
  state.app->SetDataAnswer(290, [](const std::string& request) {
    return std::vector<std::string>{LoginAnswer(request)};
  });
  state.app->SetDataAnswer(26, [master](const std::string&) { return std::vector<std::string>{master}; });
  // The answers run on the server's thread: they read a copy of the stocks made here.
  auto listStocks = std::make_shared<const std::vector<DemoListStock>>(ListStocks(state.stocks));
  const uint32_t seed = options.Seed;
  const double fixedToday = options.Today;
  const auto today = [fixedToday] { return fixedToday != 0 ? fixedToday : NowDateTime(); };
  for (int request : kListRequests) {
    state.app->SetDataAnswer(request, [request, listStocks, seed, today](const std::string&) {
      return std::vector<std::string>{
          *DemoListAnswer(request, *PricedListStocks(*listStocks, seed), seed, today())};
    });
  }
  state.app->SetDataAnswer(190, [listStocks, seed, today](const std::string& request) {
    const int dataId = FirstDataValue(request);
    if (dataId < 0) return std::vector<std::string>{};
    return std::vector<std::string>{
        DemoDataItemsAnswer(dataId, *PricedListStocks(*listStocks, seed), seed, today())};
  });

  state.app->SetDataAnswer(kReqDataItem, [listStocks, seed, today](const std::string& request) {
    const Json frame = Json::parse(request, nullptr, /*allow_exceptions=*/false);
    if (!frame.is_array() || frame.size() < 2 || !frame[1].is_array() || frame[1].size() < 3 ||
        !frame[1][0].is_number_integer() || !frame[1][1].is_string() ||
        !frame[1][2].is_number_integer()) {
      return std::vector<std::string>{};
    }
    const std::optional<std::string> answer =
        DemoStockItemAnswer(frame[1][0].get<int>(), frame[1][1].get<std::string>(),
                            frame[1][2].get<int>(), *listStocks, seed, today());
    return answer ? std::vector<std::string>{*answer} : std::vector<std::string>{};
  });
  for (size_t i = 0; i < state.stocks.size() && i < listStocks->size(); ++i) {
    LoopbackHttpServer::TReply page;
    page.ContentType = "text/html; charset=UTF-8";
    page.Body = DemoStockInfoPage((*listStocks)[i], state.stocks[i].name, seed);
    state.http->SetReply(kStockInfoFolder + state.stocks[i].code + ".html", std::move(page));
  }

  // The demo's user follows one expert, whose room, picks and lists the windows open.
  const std::map<int, LoopbackAppServer::TMemberAnswer> userAnswers =
      DefaultMemberAnswers(kDemoExperts[0].first);
  for (const int code : {kMemberLogin, kSelectUserInfo}) {
    state.app->SetMemberAnswer(code, userAnswers.at(code));
  }

  // The push list answers with the demo's own pushes.
  state.app->SetMemberAnswer(kRecvPushList, PushListAnswer([history = state.pushHistory] {
                               return history->Records().dump();
                             }));

  auto candleStocks = std::make_shared<const std::vector<Stock>>(state.stocks);
  state.app->SetDataAnswer(54, [candleStocks, seed](const std::string& request) {
    std::string answer = DayCandlesAnswer(request, *candleStocks, seed);
    return answer.empty() ? std::vector<std::string>{} : std::vector<std::string>{answer};
  });
  for (const auto& [file, path] : kPages) {
    state.http->ServePageFile(path, std::string(TAVU_APPSERVER_PAGES_DIR) + "/" + file);
  }
  // [StreamId, ExpId, Url, Title, DateText, State (0 live), ExpName]: one stream of the user's
  // expert, on the demo's own player page.
  const std::string player =
      "http://127.0.0.1:" + std::to_string(state.http->Port()) + kLivePlayerPath;
  const Json streams = Json::array(
      {Json::array({1, "E1", player, "모의 라이브 방송", DateOnlyText(), 0, "전문가1"})});
  state.app->SetMemberAnswer(kLiveStreamRequest, ItemsAnswer(kLiveStreamAnswer, streams.dump()));
  // The messenger's company and expert lists: the user's company and its experts, as the member
  // server's user record names them.
  const Json companies = {{"result", true},
                          {"+", Json::array({{{"ID", kDemoCompanyId}, {"NAME", kDemoCompanyName}}})}};
  state.app->SetMemberAnswer(kReqCompanyList, RecordAnswer(kCompanyList, companies.dump()));
  Json experts = {{"result", true}, {"+", Json::array()}};
  for (const auto& [id, name] : kDemoExperts) {
    experts["+"].push_back({{"CP_ID", kDemoCompanyId}, {"EXP_ID", id}, {"EXP_NM", name},
                            {"CP_NM", kDemoCompanyName}, {"EXP_HOMEURL", ""}});
  }
  state.app->SetMemberAnswer(kReqExpertList, RecordAnswer(kExpertList, experts.dump()));
  ServeIcon(*state.http, std::string("cp-") + kDemoCompanyId + ".png", 0x2F6DB5);
  constexpr uint32_t kExpertColours[] = {0x2E9E5B, 0xD9822B};
  for (size_t i = 0; i < std::size(kDemoExperts); ++i) {
    ServeIcon(*state.http, std::string("xp-") + kDemoExperts[i].first + ".png",
              kExpertColours[i % std::size(kExpertColours)]);
  }
  ServeIcon(*state.http, "cp.png", 0x7A8594);
  ServeIcon(*state.http, "xp.png", 0x9AA3AE);
  ServeIcon(*state.http, "mc.png", 0xC8453B);
  auto named = std::make_shared<std::vector<std::pair<std::string, std::string>>>();
  for (const Stock& stock : state.stocks) named->emplace_back(stock.code, stock.name);
  state.app->SetMemberAnswer(kReqSearchStock,
                             SearchStockAnswer([named](const std::string& searchText) {
                               return SearchStocks(*named, searchText);
                             }));
  state.app->SetMemberAnswer(kReqStockCompEx,
                             ItemsAnswer(kStockCompEx, StockCompExItems(seed, today()).dump()));
  state.app->SetMemberAnswer(kReqTopPicksEx, ItemsAnswer(kTopPicksEx, TopPicksExItems(seed).dump()));
  state.app->SetMemberAnswer(
      kReqMsgList, DataAnswer(kMsgList, [history = state.messengerHistory, seed](const std::string& data) {
        return MsgListData(data, *history, seed);
      }));

  LoopbackHttpServer::TReply timestamp;
  timestamp.Body = std::to_string(std::time(nullptr));
  state.http->SetReply(kTimestampPath, timestamp);
  LoopbackHttpServer::TReply noUpdate;
  noUpdate.ContentType = "application/json; charset=UTF-8";
  noUpdate.Body =
      Json{{"result", Json::array({false, "", "", Json{{"ServerTime", NowIsoUtc()}}.dump()})}}.dump();
  state.http->SetReply(kCheckUpdatePath, noUpdate);
  for (const char* file : kDataFiles) state.http->ServeDataFile(file, "");

  if (options.MQTTPort != 0) state.publisher = std::thread([&state] { state.Publisher(); });
  return true;
}

uint16_t DemoAppServer::DataPort() const { return state_->app ? state_->app->Port() : 0; }
uint16_t DemoAppServer::MemberPort() const { return state_->app ? state_->app->MemberPort() : 0; }
uint16_t DemoAppServer::HttpPort() const {
  return state_->http ? static_cast<uint16_t>(state_->http->Port()) : 0;
}
uint64_t DemoAppServer::TickCount() const { return state_->ticks; }
bool DemoAppServer::PublisherConnected() const { return state_->connected; }

int DemoAppServer::StockCount(uint32_t seed) {
  return static_cast<int>(demo_universe::Stocks(seed).size());
}

std::string DemoAppServer::StockMasterFrame(uint32_t seed, double today) {
  return MasterFrame(MakeStocks(seed, 0), today != 0 ? today : NowDateTime());
}

}  // namespace tavu_testing
