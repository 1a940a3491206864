#pragma once
// What the market-chart tests share: a small stock master, the fixture tree-map page on a loopback
// HTTP server as the chart host, and reading the calls the page recorded.

#include <nlohmann/json.hpp>
#include <string>

#include "app/client/server_settings.h"
#include "app/forms/market_charts/tree_map_chart_form.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "testing/page_script.h"
#include "testing/peers/loopback_http_server.h"
#include "testing/qt_app.h"

namespace market_charts_test {

struct TTestStock {
  const char* Code;
  const char* Name;
  int Close;  // on a base of 1000
};
inline constexpr TTestStock kStocks[] = {
    {"005930", "삼성전자", 1020}, {"000660", "SK하이닉스", 950}, {"035420", "NAVER", 1100}};

inline TJsonArray MasterJA() {
  const double today = platform::Date() + 0.4;
  TJsonArray master = TJsonArray::array();
  for (const TTestStock& stock : kStocks) {
    master.push_back(TJsonArray::array(
        {stock.Code, stock.Name,
         TJsonArray::array({today, 1000, stock.Close, stock.Close, stock.Close, 5000, 1}), 1, 1000,
         1000, 1300, 700, 0, 0, 0, 0, 0}));
  }
  return master;
}

// Serves the fixture page file of this folder at path.
inline void ServeFixturePage(tavu_testing::LoopbackHttpServer& http, const std::string& path,
                             const char* file) {
  http.ServePageFile(path, std::string(TAVU_MARKET_CHART_PAGES_DIR "/") + file);
}

// Serves the fixture tree-map page and makes it the chart host while it lives.
class TreeMapPageServer {
 public:
  TreeMapPageServer() {
    ServeFixturePage(http_, "/Tavu/treemap.html", "treemap.html");
    ServerSettings().ChartHost = "http://127.0.0.1:" + std::to_string(http_.Port());
  }
  ~TreeMapPageServer() { ServerSettings().ChartHost.clear(); }
  bool IsRunning() const { return http_.IsRunning(); }

 private:
  tavu_testing::LoopbackHttpServer http_;
};

// The loadData calls the page recorded: [["loadData", tree, options], ...].
inline nlohmann::json PageCalls(TTreeMapChartForm& form, platform::MessageLoop* loop) {
  return nlohmann::json::parse(tavu_testing::RunPageScript(*form.EdgeBrowser(), "calls", loop),
                               nullptr, false);
}

}  // namespace market_charts_test
