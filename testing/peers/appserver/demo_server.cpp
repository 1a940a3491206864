#include "testing/peers/appserver/demo_server.h"

#include <mosquitto.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/peers/appserver/demo_lists.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/peers/appserver/member_answers.h"
#include "testing/peers/loopback_http_server.h"

namespace tavu_testing {

namespace {

using Json = nlohmann::json;

constexpr char kTimestampPath[] = "/_TAVU/timestamp";
constexpr char kCheckUpdatePath[] = "/_TAVU/UpdateHttpService.CheckUpdate2";
constexpr std::pair<const char*, const char*> kChartPages[] = {
    {"real_index_Chart.html", "/Tavu/Chart/real_index_Chart.html"},
    {"real_index_Chart.html", "/Tavu/Chart/real_index_Chart_tavu.html"}};
constexpr const char* kDataFiles[] = {"TopStock.ini",   "MobileMenu.ini", "MobileAd.ini",
                                      "StockScore.ini", "Theme_1.ini",    "Theme_2.ini",
                                      "Theme_3.ini",    "Theme_4.ini",    "StockComp.ini",
                                      "PcAD.ini"};
// The requests of the first data whose answers are lists (demo_lists.h generates them).
constexpr int kListRequests[] = {150, 160, 200, 210, 215};

constexpr const char* kTickTopic = "smpl/sise";
constexpr const char* kStockTopic = "CS";
constexpr const char* kPushTopic = "/push/alluser";
// The pushes go to every user: their group, as the push list names it.
constexpr const char* kPushGroupId = "ALL";
constexpr const char* kPushGroupName = "전체";
constexpr size_t kPushListLimit = 100;
constexpr int kReconnectWaitMs = 1000;
constexpr int kConnectTimeoutSec = 3;
constexpr int kKeepAliveSec = 60;

// 20 x 15 x 10 names, one per stock.
constexpr const char* kNameHeads[] = {"한국", "대한", "동방", "서울", "부산", "미래", "세종",
                                      "태평", "신성", "한빛", "대성", "동원", "삼화", "금강",
                                      "백두", "한라", "청구", "우리", "새한", "제일"};
constexpr const char* kNameCores[] = {"전자", "화학", "제약",   "건설", "바이오",
                                      "산업", "통신", "에너지", "식품", "물산",
                                      "중공업", "정밀", "소재", "기계", "해운"};
constexpr const char* kNameTails[] = {"",       "홀딩스",     "테크",     "시스템",     "글로벌",
                                      "엔지니어링", "솔루션", "머티리얼즈", "인더스트리", "네트웍스"};

struct Stock {
  std::string code;
  std::string name;
  int market = 1;  // 1 KOSPI, 2 KOSDAQ
  int64_t basePrice = 0;
  int64_t open = 0, high = 0, low = 0, close = 0;
  uint64_t volume = 0, amount = 0;
  int trend = 0;  // +1 it only rises, -1 it only falls, 0 either
};

// The stock's price unit of the exchange's tick-size table, simplified.
int64_t PriceUnit(int64_t price) {
  if (price < 2000) return 1;
  if (price < 5000) return 5;
  if (price < 20000) return 10;
  if (price < 50000) return 50;
  if (price < 200000) return 100;
  return 500;
}

std::vector<Stock> MakeStocks(uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::string> names;
  for (const char* head : kNameHeads) {
    for (const char* core : kNameCores) {
      for (const char* tail : kNameTails) names.push_back(std::string(head) + core + tail);
    }
  }
  std::shuffle(names.begin(), names.end(), random);
  std::uniform_int_distribution<int64_t> price(1000, 150000);
  std::vector<Stock> stocks(DemoAppServer::kStockCount);
  for (size_t i = 0; i < stocks.size(); ++i) {
    Stock& stock = stocks[i];
    const bool kospi = i < stocks.size() / 2;
    const size_t n = kospi ? i : i - stocks.size() / 2;
    char code[8];
    std::snprintf(code, sizeof code, "%06zu", (kospi ? 0 : 200000) + (n + 1) * 10);
    stock.code = code;
    stock.name = names[i % names.size()];
    stock.market = kospi ? 1 : 2;
    const int64_t raw = price(random);
    stock.basePrice = raw - raw % PriceUnit(raw);
    stock.open = stock.high = stock.low = stock.close = stock.basePrice;
  }
  return stocks;
}

// The stock codes of a list answer's records ([answer, [[code, ...], ...]]); `path` leads to the
// records.
std::vector<std::string> ListedCodes(const std::string& answer, std::initializer_list<int> path) {
  Json records = Json::parse(answer, nullptr, /*allow_exceptions=*/false);
  for (int index : path) {
    if (!records.is_array() || records.size() <= static_cast<size_t>(index)) return {};
    records = records[static_cast<size_t>(index)];
  }
  std::vector<std::string> codes;
  if (!records.is_array()) return codes;
  for (const Json& record : records) {
    if (record.is_array() && !record.empty() && record[0].is_string())
      codes.push_back(record[0].get<std::string>());
  }
  return codes;
}

std::vector<DemoListStock> ListStocks(const std::vector<Stock>& stocks);

// The stocks of the rise ranking (answer 212) have risen and only rise, those of the decline
// ranking (DataId 140) have fallen and only fall, so that each ranking lists what its name says.
void SetTrends(std::vector<Stock>& stocks, uint32_t seed, double today, std::mt19937& random) {
  const std::vector<DemoListStock> listed = ListStocks(stocks);
  constexpr int kRiseRequest = 210;
  constexpr int kDeclineDataId = 140;
  const auto rise = DemoListAnswer(kRiseRequest, listed, seed, today);
  const std::vector<std::string> risers = rise ? ListedCodes(*rise, {1}) : std::vector<std::string>{};
  const std::vector<std::string> decliners =
      ListedCodes(DemoDataItemsAnswer(kDeclineDataId, listed, seed, today), {1, 1});
  std::uniform_int_distribution<int> percent(1, 15);
  const auto move = [&](const std::vector<std::string>& codes, int trend) {
    for (Stock& stock : stocks) {
      if (std::find(codes.begin(), codes.end(), stock.code) == codes.end()) continue;
      const int64_t unit = PriceUnit(stock.basePrice);
      const int64_t units = std::max<int64_t>(1, stock.basePrice * percent(random) / 100 / unit);
      stock.trend = trend;
      stock.close = stock.basePrice + trend * units * unit;
      stock.high = std::max(stock.basePrice, stock.close);
      stock.low = std::min(stock.basePrice, stock.close);
    }
  };
  move(risers, 1);
  move(decliners, -1);
}

std::vector<DemoListStock> ListStocks(const std::vector<Stock>& stocks) {
  std::vector<DemoListStock> listed;
  listed.reserve(stocks.size());
  for (const Stock& stock : stocks) listed.push_back({stock.code, stock.market, stock.basePrice});
  return listed;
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

std::string MasterFrame(const std::vector<Stock>& stocks) {
  Json master = Json::array();
  for (const Stock& stock : stocks) master.push_back(Json::array({StockData(stock, 0)}));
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

// The pushes sent so far, newest first, for the push-list answers of the member server's thread.
class PushLog {
 public:
  void Add(const std::string& title, const std::string& body) {
    std::scoped_lock lock(mutex_);
    notices_.insert(notices_.begin(), Json{{"gi", kPushGroupId},
                                           {"gn", kPushGroupName},
                                           {"pti", title},
                                           {"ptx", body},
                                           {"pt", NowLocalText()}});
    if (notices_.size() > kPushListLimit) notices_.erase(notices_.end() - 1);
  }
  std::string Text() const {
    std::scoped_lock lock(mutex_);
    return notices_.dump();
  }

 private:
  mutable std::mutex mutex_;  // guards notices_
  Json notices_ = Json::array();
};

}  // namespace

struct DemoAppServer::State {
  explicit State(DemoServerOptions o)
      : options(std::move(o)), stocks(MakeStocks(options.Seed)), random(options.Seed) {}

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
  uint64_t pushes = 0;
  std::shared_ptr<PushLog> pushLog = std::make_shared<PushLog>();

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
  std::uniform_int_distribution<int> steps(-3, 3);
  std::uniform_int_distribution<uint64_t> traded(1, 500);
  const double now = NowDateTime();
  for (int i = 0; i < options.StocksPerTick; ++i) {
    Stock& s = stocks[pick(random)];
    const int64_t unit = PriceUnit(s.close);
    const int step = steps(random);
    const int64_t moved = s.close + (s.trend == 0 ? step : s.trend * std::abs(step)) * unit;
    // Within the day's limits of 30 % around the base price.
    s.close = std::clamp(moved, s.basePrice * 7 / 10, s.basePrice * 13 / 10);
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
  if (options.TicksPerPush > 0 && tick % options.TicksPerPush == 0) {
    ++pushes;
    const std::string title = "데모 알림";
    const std::string body = "모의 서버의 " + std::to_string(pushes) + "번째 알림입니다.";
    // Listed before it goes out, so that a list asked for on its arrival holds it.
    pushLog->Add(title, body);
    // [Title, DataText, UserId, GroupName, PushTime]
    connection.Send(kPushTopic, Publish(kPushTopic, 300,
                                        Json::array({title, body, "", kPushGroupName, NowIsoUtc()})));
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

  const double fixedToday = options.Today;
  const auto today = [fixedToday] { return fixedToday != 0 ? fixedToday : NowDateTime(); };
  SetTrends(state.stocks, options.Seed, today(), state.random);
  const std::string master = MasterFrame(state.stocks);
  state.app->SetDataAnswer(290, [](const std::string& request) {
    return std::vector<std::string>{LoginAnswer(request)};
  });
  state.app->SetDataAnswer(26, [master](const std::string&) { return std::vector<std::string>{master}; });
  // The answers run on the server's thread: they read a copy of the stocks made here.
  auto listStocks = std::make_shared<const std::vector<DemoListStock>>(ListStocks(state.stocks));
  const uint32_t seed = options.Seed;
  for (int request : kListRequests) {
    state.app->SetDataAnswer(request, [request, listStocks, seed, today](const std::string&) {
      return std::vector<std::string>{*DemoListAnswer(request, *listStocks, seed, today())};
    });
  }
  state.app->SetDataAnswer(190, [listStocks, seed, today](const std::string& request) {
    const int dataId = FirstDataValue(request);
    if (dataId < 0) return std::vector<std::string>{};
    return std::vector<std::string>{DemoDataItemsAnswer(dataId, *listStocks, seed, today())};
  });

  // The push list names the pushes sent so far; none before the first.
  state.app->SetMemberAnswer(159, [pushLog = state.pushLog](const std::string& request) {
    return std::vector<std::string>{RecvPushListAnswer(request, pushLog->Text())};
  });

  auto candleStocks = std::make_shared<const std::vector<Stock>>(state.stocks);
  state.app->SetDataAnswer(54, [candleStocks, seed](const std::string& request) {
    std::string answer = DayCandlesAnswer(request, *candleStocks, seed);
    return answer.empty() ? std::vector<std::string>{} : std::vector<std::string>{answer};
  });
  // The stand-in chart page: it draws the closes it is given.
  for (const auto& [file, path] : kChartPages) {
    state.http->ServePageFile(path, std::string(TAVU_APPSERVER_PAGES_DIR) + "/" + file);
  }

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

std::string DemoAppServer::StockMasterFrame(uint32_t seed) { return MasterFrame(MakeStocks(seed)); }

}  // namespace tavu_testing
