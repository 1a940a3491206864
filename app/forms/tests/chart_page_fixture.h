#pragma once
// Support of the stock chart tests: the fixture stock chart page served by the loopback HTTP
// server, the calls the page recorded, and the chart requests seen at the loopback application
// server's data websocket. Header-only; the test program defines TAVU_CHART_PAGES_DIR.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/client/client_core.h"
#include "app/client/proto_client.h"
#include "app/client/server_settings.h"
#include "platform/qt/web_view.h"
#include "testing/page_script.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/peers/loopback_http_server.h"
#include "testing/run_until.h"
#include "testing/virtual_loop.h"

namespace forms_test {

// The fixture page at path; it records every call and posts its settings when asked.
inline void ServeStockChartPage(tavu_testing::LoopbackHttpServer& http, const std::string& path) {
  http.ServePageFile(path, TAVU_CHART_PAGES_DIR "/real_index_Chart.html");
}

// What the page was called with, in order (not an array while no page answers).
inline nlohmann::json PageCalls(platform::qt::TEdgeBrowser& browser) {
  return nlohmann::json::parse(tavu_testing::RunPageScript(browser, "calls"), nullptr, false);
}

// "232", "228", ..., "addMarker": the commands of the calls.
inline std::vector<std::string> PageCallNames(const nlohmann::json& calls) {
  std::vector<std::string> names;
  for (const nlohmann::json& call : calls) {
    names.push_back(call[0] == "processApp2Web" ? std::to_string(call[1].get<int>())
                                                : call[0].get<std::string>());
  }
  return names;
}

// The client core connected to server's data websocket; false when it did not connect in time.
inline bool ConnectDataWebSocket(tavu_testing::LoopbackAppServer& server,
                                 tavu_testing::VirtualLoop& loop) {
  ServerSettings().Host = "127.0.0.1";
  ServerSettings().DataWebSocketPort = server.Port();
  ClientCore().SetActive(true);
  return tavu_testing::RunUntil(loop.Loop(), [] { return ProtoClient().IsConnected(); });
}

// The day-candle (54) and data-item (194) requests the server received, compact, without what
// the client core sends of its own.
inline std::vector<std::string> ChartRequestFrames(const tavu_testing::LoopbackAppServer& server) {
  std::vector<std::string> frames;
  for (const std::string& frame : server.Frames()) {
    if (frame.rfind("[54,", 0) == 0 || frame.rfind("[194,", 0) == 0) {
      frames.push_back(nlohmann::json::parse(frame).dump());
    }
  }
  return frames;
}

}  // namespace forms_test
