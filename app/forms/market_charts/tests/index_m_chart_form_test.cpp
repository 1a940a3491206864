// The index minute window: the lists it asks the loopback application server for, and the
// series it sends the fixture minute pages on loads, changes and cleared data.
#include "app/forms/market_charts/index_m_chart_form.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/client/client_core.h"
#include "app/client/client_messages.h"
#include "app/client/proto_client.h"
#include "app/client/server_settings.h"
#include "app/forms/form_accessor.h"
#include "app/forms/market_charts/tests/market_charts_test_support.h"
#include "app/forms/tests/forms_test_app.h"
#include "app/foundation/data/login_push_types.h"
#include "app/foundation/data/shared_data_items.h"
#include "platform/message_manager.h"
#include "platform/qt/virtual_tree.h"
#include "platform/qt/web_view.h"
#include "testing/page_script.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/peers/loopback_http_server.h"
#include "testing/qt_app.h"
#include "testing/run_until.h"

namespace {

using Json = nlohmann::json;
namespace Items = Shared::Data::Items;

class IndexMChartFormTest : public forms_test::FormsTest {
 protected:
  template <class Condition>
  bool Wait(Condition&& condition) {
    return tavu_testing::ProcessEventsUntil(std::forward<Condition>(condition),
                                            tavu_testing::kPageWaitLimit, &loop_.Loop());
  }
  static Json Calls(platform::qt::TEdgeBrowser& browser, platform::MessageLoop* loop) {
    return Json::parse(tavu_testing::RunPageScript(browser, "calls", loop), nullptr, false);
  }
};

TEST_F(IndexMChartFormTest, ShowingAsksOnlyForTheListsNotLoadedAlsoAfterReopening) {
  tavu_testing::LoopbackAppServer server;
  ASSERT_TRUE(server.IsRunning());
  ServerSettings().Host = "127.0.0.1";
  ServerSettings().DataWebSocketPort = server.Port();
  ClientCore().SetActive(true);
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [] { return ProtoClient().IsConnected(); }));
  Items::MChartDataItemsKospi().SetIsLoaded(true);
  Items::IndexSPMChartItemsKospi().SetIsLoaded(true);
  const std::set<int> ownLists = {510, 512, 232, 234, 120, 236};
  const auto requests = [&] {
    std::vector<std::string> frames;
    for (const std::string& frame : server.Frames()) {
      const Json ja = Json::parse(frame, nullptr, false);
      if (ja.is_array() && ja.size() == 2 && ja[0] == 190 && ja[1].is_array() &&
          ownLists.count(ja[1][0].get<int>()) > 0) {
        frames.push_back(ja.dump());
      }
    }
    return frames;
  };
  server.ClearFrames();

  IndexMChartForm().ShowForm();
  const std::vector<std::string> first = {"[190,[512,0]]", "[190,[234,0]]", "[190,[120,400]]",
                                          "[190,[236,400]]"};
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] { return requests().size() >= 4; }));
  EXPECT_EQ(requests(), first);

  IndexMChartForm().close();
  RunDeferredDeletes();
  EXPECT_EQ(ExistingForm<TIndexMChartForm>(), nullptr);
  Items::MChartDataItemsKosdaq().SetIsLoaded(true);
  server.ClearFrames();
  IndexMChartForm().ShowForm();
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] { return requests().size() >= 3; }));
  EXPECT_EQ(requests(),
            (std::vector<std::string>{"[190,[234,0]]", "[190,[120,400]]", "[190,[236,400]]"}));

  // A new connection of the data channel asks again, for the minute lists only.
  server.ClearFrames();
  platform::TMessageManager::DefaultManager().SendMessage(nullptr, TMsgPubSubClientConnected());
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] { return !requests().empty(); }));
  EXPECT_EQ(requests(), std::vector<std::string>{"[190,[234,0]]"});
  ClientCore().SetActive(false);
}

TEST_F(IndexMChartFormTest, ALoadClearsThePagesSeriesBeforeSendingThemAgain) {
  tavu_testing::LoopbackHttpServer http;
  ASSERT_TRUE(http.IsRunning());
  market_charts_test::ServeFixturePage(http, "/Tavu/Chart/IndexMChart.html", "series.html");
  market_charts_test::ServeFixturePage(http, "/Tavu/Chart/IndexSPMChart.html", "series.html");
  ServerSettings().ChartHost = http.Url("");

  TIndexMChartForm& form = IndexMChartForm();
  form.ShowForm();
  loop_.RunPending();
  // Each page gets its series once loaded: two on the index page, four on a flow page.
  ASSERT_TRUE(Wait([&] { return Calls(*form.KospiSPBrowser(), &loop_.Loop()).size() == 4; }));
  ASSERT_TRUE(Wait([&] { return Calls(*form.KosdaqSPBrowser(), &loop_.Loop()).size() == 4; }));
  ASSERT_TRUE(Wait([&] { return Calls(*form.IndexMChartBrowser(), &loop_.Loop()).size() == 2; }));

  ASSERT_TRUE(Items::IndexSPMChartItemsKospi().FromJA(
      Json::parse(R"([["09:01", 10, 20, 30], ["09:00", 1, 2, 3]])")));
  Json calls;
  ASSERT_TRUE(Wait([&] {
    calls = Calls(*form.KospiSPBrowser(), &loop_.Loop());
    return calls.size() >= 12;
  }));
  for (int series = 0; series < 4; ++series) {
    EXPECT_EQ(calls[4 + series], Json::array({series, Json::array()}));
  }
  // Sorted by time: foreigners, institutions, individuals, then the index line.
  EXPECT_EQ(calls[8], Json::parse(R"([0, [["0900", 1], ["0901", 10]]])"));
  EXPECT_EQ(calls[9], Json::parse(R"([1, [["0900", 3], ["0901", 30]]])"));
  EXPECT_EQ(calls[10], Json::parse(R"([2, [["0900", 2], ["0901", 20]]])"));
  EXPECT_EQ(calls[11][0], 3);
  // The KOSDAQ page is not touched.
  EXPECT_EQ(Calls(*form.KosdaqSPBrowser(), &loop_.Loop()).size(), 4u);

  platform::TMessageManager::DefaultManager().SendMessage(nullptr, TMsgClearData());
  ASSERT_TRUE(Wait([&] {
    calls = Calls(*form.IndexMChartBrowser(), &loop_.Loop());
    return calls.size() >= 4;
  }));
  EXPECT_EQ(calls[2], Json::array({0, Json::array()}));
  EXPECT_EQ(calls[3], Json::array({1, Json::array()}));
  ServerSettings().ChartHost.clear();
}

// The summary above the index chart: its columns, a row per market and the index of the summary
// list.
TEST_F(IndexMChartFormTest, TheSummaryShowsItsColumnsAndTheIndexOfEachRow) {
  ASSERT_TRUE(Items::IndexSPSimpleItems().FromJA(
      Json::parse(R"([[1, 2612.5, 12.5, 0.48, 100, -200, 2600, 2620, 2598, 2600]])")));
  TIndexMChartForm& form = IndexMChartForm();
  form.ShowForm();
  loop_.RunPending();
  auto* tree = form.findChild<platform::qt::TVirtualStringTree*>("VST");
  ASSERT_NE(tree, nullptr);
  ASSERT_GT(tree->Header().Columns().Count(), 1);
  EXPECT_EQ(tree->Header().Columns()[0].Text(), "시장");
  ASSERT_EQ(tree->RootNodeCount(), 6u);
  EXPECT_EQ(tree->Text(tree->GetFirst(), 0), "코스피지수");
  EXPECT_EQ(tree->Text(tree->GetFirst(), 1), "2,612.50");
  // The flow pages beside the index page.
  EXPECT_GT(form.KospiSPBrowser()->width(), form.width() / 4);
  EXPECT_GT(form.IndexMChartBrowser()->width(), form.width() / 2);
  form.close();
  Items::IndexSPSimpleItems().Clear(true);
}

}  // namespace
