#pragma once
// Shared by the tool windows' tests: a small stock master, the member websocket of the loopback
// application server with user "u1" signed in, and the frames the windows sent.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "app/client/jo_client_core.h"
#include "app/client/member_protocols.h"
#include "app/client/server_settings.h"
#include "app/forms/chart_main.h"
#include "app/forms/tests/forms_test_app.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/event_bus_ex.h"
#include "platform/date_time.h"
#include "platform/dialogs.h"
#include "platform/qt/virtual_tree.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/run_until.h"

namespace chart_tools_test {

inline constexpr char kUser[] = "u1";

struct TToolStock {
  const char* Code;
  const char* Name;
  int Close;
};
// 005930 and 000660 are the codes the server's default search answer names.
inline constexpr TToolStock kToolStocks[] = {
    {"000001", "가나", 105},  {"000002", "다라", 15500},     {"000003", "마바", 2070},
    {"000004", "사아", 7000}, {"005930", "삼성전자", 70000}, {"000660", "하이닉스", 120000}};

inline TJsonArray ToolMasterJA() {
  const double today = platform::Date() + 0.4;
  TJsonArray master = TJsonArray::array();
  for (const TToolStock& stock : kToolStocks) {
    const int c = stock.Close;
    TJsonArray ja = TJsonArray::array({stock.Code, stock.Name,
                                       TJsonArray::array({today, c, c, c, c, 1000, 105000}), 1, c,
                                       c, c, c, 0, 0, 0, 0, 0});
    ja.push_back(TJsonArray::array({120, 0, 120, 1735689600, 80, 0, 80, 0}));
    master.push_back(std::move(ja));
  }
  return master;
}

// Connects the member websocket to server's and signs kUser in; false when either does not
// happen in time.
inline bool SignInToMemberServer(platform::MessageLoop& loop,
                                 tavu_testing::LoopbackAppServer& server) {
  ServerSettings().Host = "127.0.0.1";
  ServerSettings().MemberWebSocketPort = server.MemberPort();
  JOClientCore().SetActive(true);
  if (!tavu_testing::RunUntil(loop, [] { return JOClientCore().IsConnected(); })) return false;
  int logins = 0;
  const int listener = 0;
  EventBusEx().Subscribe<Protocols::TLoginResp>(
      &listener, [&](const TEventBusEx<Protocols::TLoginResp>&) { ++logins; });
  TEventBusEx<>::Post(Protocols::TLoginReq::Create(kUser, "None", false,
                                                   OpenApi::Types::TOpenApiType::oatKiwoom));
  const bool signedIn = tavu_testing::RunUntil(loop, [&] { return logins == 1; });
  EventBusEx().Unregister(&listener);
  return signedIn;
}

class MemberFixture : public forms_test::FormsTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.IsRunning());
    dialogs_ = std::make_shared<platform::HeadlessDialogs>();
    platform::SetDialogs(dialogs_);
    ASSERT_TRUE(StockItems().FromJA(ToolMasterJA()));
    ASSERT_TRUE(SignInToMemberServer(loop_.Loop(), server_));
  }
  void TearDown() override {
    JOClientCore().SetActive(false);
    platform::SetDialogs(nullptr);
  }

  template <class Condition>
  bool Wait(Condition&& condition) {
    return tavu_testing::RunUntil(loop_.Loop(), std::forward<Condition>(condition));
  }
  // The data objects ("d") of the member frames of a code, in arrival order.
  std::vector<nlohmann::json> Sent(int code) const {
    std::vector<nlohmann::json> sent;
    for (const std::string& frame : server_.MemberFrames()) {
      const auto parsed = nlohmann::json::parse(frame, nullptr, false);
      if (parsed.is_object() && parsed.value("c", 0) == code) {
        sent.push_back(parsed.value("d", nlohmann::json()));
      }
    }
    return sent;
  }
  // The frames of a code, whole.
  std::vector<nlohmann::json> Frames(int code) const {
    std::vector<nlohmann::json> frames;
    for (const std::string& frame : server_.MemberFrames()) {
      const auto parsed = nlohmann::json::parse(frame, nullptr, false);
      if (parsed.is_object() && parsed.value("c", 0) == code) frames.push_back(parsed);
    }
    return frames;
  }
  bool WaitSent(int code, size_t count) {
    return Wait([&] { return Frames(code).size() >= count; });
  }
  // The focused row's place in the tree, -1 without one.
  static int FocusedRow(const platform::qt::TVirtualStringTree& tree) {
    int row = 0;
    for (auto node = tree.GetFirst(); node != nullptr; node = tree.GetNext(node), ++row) {
      if (node == tree.FocusedNode()) return row;
    }
    return -1;
  }
  // The stock of the chart window that opens charts (the last activated one, else the first).
  static std::string ShownChartCode() {
    if (TChartForm* form = ChartCore().GetLastActivatedChartForm()) return form->StockCode();
    const std::vector<TChartForm*> forms = ChartCore().Forms();
    return forms.empty() ? std::string() : forms.front()->StockCode();
  }

  std::shared_ptr<platform::HeadlessDialogs> dialogs_;
  tavu_testing::LoopbackAppServer server_;
};

}  // namespace chart_tools_test
