// The composite-index window: the chart, live and flow payloads it gives the fixture index page,
// the header and up/down counts, one window per market and the counted sector channel.
#include "app/forms/market_charts/comp_index_chart_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "app/client/client_core.h"
#include "app/client/mqtt_client.h"
#include "app/client/proto_client.h"
#include "app/client/server_settings.h"
#include "app/forms/form_registry.h"
#include "app/forms/market_charts/tests/market_charts_test_support.h"
#include "app/forms/screen_bindings.h"
#include "app/forms/tests/forms_test_app.h"
#include "app/foundation/data/daily_series_lists.h"
#include "app/foundation/data/index_day_charts.h"
#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/shared_lists.h"
#include "app/foundation/my_settings.h"
#include "platform/date_time.h"
#include "platform/qt/virtual_tree.h"
#include "platform/qt/web_view.h"
#include "testing/page_script.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/peers/loopback_http_server.h"
#include "testing/qt_app.h"
#include "testing/run_until.h"

namespace {

using Json = nlohmann::json;
using Data::Types::TMarketType;
namespace CompIndexItems = Data::Items;

// count days of the index ending at lastDay, as the data server sends the whole list.
TJsonArray IndexDays(double lastDay, int count) {
  // The days run oldest first: i falls from count - 1 to 0, so the last row is lastDay itself.
  // With count 11 the fifth field goes from 251010 down to 251000. Each row is wrapped in an array
  // of its own.
  TJsonArray days = TJsonArray::array();
  for (int i = count - 1; i >= 0; --i) {
    days.push_back(TJsonArray::array(
        {TJsonArray::array({lastDay - i, 250000, 252000, 249000, 251000 + i, 900, 0})}));
  }
  return days;
}

// Shared setup: a local HTTP server stands in for the chart host and the item lists start empty.
// The lists are shared by the whole process, so without the clearing a test would see the rows of
// the one before.
class CompIndexChartFormTest : public forms_test::FormsTest {
 protected:
  CompIndexChartFormTest() {
    market_charts_test::ServeFixturePage(http_, "/Tavu/Chart/real_Jisu_Chart.html",
                                         "index_chart.html");
    market_charts_test::ServeFixturePage(http_, "/Tavu/treemap.html", "treemap.html");
    // Must be set before a window opens, so that the window's pages come from the local server.
    ServerSettings().ChartHost = http_.Url("");
    for (TCustomItemsBase* list :
         std::initializer_list<TCustomItemsBase*>{
             &CompIndexItems::KospiIndexChartItems(), &CompIndexItems::KosdaqIndexChartItems(),
             &CompIndexItems::DailyJisuSPItems(), &CompIndexItems::CompositeIndexItems(),
             &CompIndexItems::Shared::TodayCompIndexItems()}) {
      list->Clear(true);
    }
  }
  ~CompIndexChartFormTest() override {
    for (auto market : {TMarketType::mtKOSPI, TMarketType::mtKOSDAQ}) {
      // Form gives null for a market whose window was not opened or is already closed.
      if (TCompIndexChartForm2* form = CompIndexChartFormCore().Form(market)) form->close();
    }
    // The closed windows are really deleted here, while the chart host is still set and http_, a
    // member destroyed after this body, is still running.
    RunDeferredDeletes();
    ServerSettings().ChartHost.clear();
  }

  // Runs the event loop until the condition holds or the page limit passes, and returns whether it
  // held. Page scripts and deferred sends need the loop to turn.
  template <class Condition>
  bool Wait(Condition&& condition) {
    return tavu_testing::ProcessEventsUntil(std::forward<Condition>(condition),
                                            tavu_testing::kPageWaitLimit, &loop_.Loop());
  }
  // Reads the page's calls variable, where each entry is a pair of message number and payload.
  // Text that does not parse gives a discarded value instead of an exception.
  Json Calls(TCompIndexChartForm2& form) {
    return Json::parse(tavu_testing::RunPageScript(*form.EdgeBrowser(), "calls", &loop_.Loop()),
                       nullptr, false);
  }
  // Uses EXPECT because ASSERT cannot return from a function with a result. After a timeout the
  // test goes on with a page that is not loaded.
  TCompIndexChartForm2& OpenLoaded(TMarketType market) {
    TCompIndexChartForm2* form = CompIndexChartFormCore().ShowForm(market);
    EXPECT_TRUE(Wait([&] { return form->WebView2PageLoaded(); }));
    return *form;
  }

  tavu_testing::LoopbackHttpServer http_;
};

TEST_F(CompIndexChartFormTest, TenPointsSendNothingElevenSendTheChartWithTheSectorFlows) {
  const double today = platform::Date();
  // Flows for sector "01", newest day first: 250 today and -40 yesterday in the third field.
  ASSERT_TRUE(CompIndexItems::DailyJisuSPItems().FromJA(Json::parse(
      "[[\"01\", [[" + std::to_string(today) + ", 1, 250, 2], [" + std::to_string(today - 1) +
      ", 1, -40, 2]]]]")));
  TCompIndexChartForm2& form = OpenLoaded(TMarketType::mtKOSPI);

  // Ten days are one short of what the window draws, so neither the stored chart text nor the page
  // gets anything.
  ASSERT_TRUE(CompIndexItems::KospiIndexChartItems().FromJA(IndexDays(today, 10)));
  EXPECT_TRUE(form.ChartJsonText().empty());
  EXPECT_EQ(Calls(form), Json::array());

  ASSERT_TRUE(CompIndexItems::KospiIndexChartItems().FromJA(IndexDays(today, 11)));
  Json calls;
  // Waits for at least two calls, then the check below demands exactly two, so a surplus call
  // already recorded fails the test.
  ASSERT_TRUE(Wait([&] {
    calls = Calls(form);
    return calls.size() >= 2;
  }));
  ASSERT_EQ(calls.size(), 2u);
  // Message 232 carries the chart: "#" the market, "@" the name shown and "+" the points.
  EXPECT_EQ(calls[0][0], 232);
  EXPECT_EQ(calls[0][1]["#"], "KOSPI");
  EXPECT_EQ(calls[0][1]["@"], "코스피");
  EXPECT_EQ(calls[0][1]["+"].size(), 11u);
  // No page settings were received in this test, so the chart carries none.
  EXPECT_FALSE(calls[0][1].contains("UIJISU"));
  EXPECT_EQ(calls[1][0], 236);
  // The flows from the last day to the first: [T in ms, 0, K, 0].
  ASSERT_EQ(calls[1][1]["+"].size(), 2u);
  // The list had today's 250 first; the page gets it last, after yesterday's -40.
  EXPECT_EQ(calls[1][1]["+"][0][2], -40);
  EXPECT_EQ(calls[1][1]["+"][1][2], 250);
  EXPECT_EQ(form.windowTitle().toStdString(), "코스피 차트");
  EXPECT_EQ(form.UpjongCodeMRU().size(), 0u);  // "01" is no sector of the sector list
}

TEST_F(CompIndexChartFormTest, OnlyALivePointOfTodayGoesToThePage) {
  const double today = platform::Date();
  TCompIndexChartForm2& form = OpenLoaded(TMarketType::mtKOSPI);
  // The list ends yesterday, so today's row can arrive below as a new point.
  ASSERT_TRUE(CompIndexItems::KospiIndexChartItems().FromJA(IndexDays(today - 1, 11)));
  // The chart call must be in before the changes start, so that it is calls[0] and the live point
  // calls[1].
  ASSERT_TRUE(Wait([&] { return Calls(form).size() >= 1; }));

  // An update to yesterday's row, which must not reach the page. It comes before today's row, so a
  // wrongly sent call would show up ahead of the expected one.
  CompIndexItems::KospiIndexChartItems().ProcessItemChange(
      TItemChangeType::icUpdate,
      TJsonArray::array({TJsonArray::array({today - 1, 250000, 252000, 249000, 260000, 950, 0})}),
      "");
  CompIndexItems::KospiIndexChartItems().ProcessItemChange(
      TItemChangeType::icAdd,
      TJsonArray::array({TJsonArray::array({today, 251000, 253000, 250000, 252500, 100, 0})}),
      "");
  Json calls;
  ASSERT_TRUE(Wait([&] {
    calls = Calls(form);
    return calls.size() >= 2;
  }));
  // Exactly two calls, the chart and today's point, show that yesterday's update was held back.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1][0], 234);
  EXPECT_EQ(calls[1][1]["#"], "KOSPI");
  // List values are in hundredths: 252500 in the row becomes 2525 on the page.
  EXPECT_EQ(calls[1][1]["+"][4], 2525);
}

TEST_F(CompIndexChartFormTest, HeaderAndUpDownCountsFollowTheIndexLists) {
  TCompIndexChartForm2* form = CompIndexChartFormCore().ShowForm(TMarketType::mtKOSDAQ);
  EXPECT_TRUE(form->UpDownPanel()->isHidden());
  // Changes count once the window shows its own sector's chart.
  ASSERT_TRUE(CompIndexItems::KosdaqIndexChartItems().FromJA(IndexDays(platform::Date(), 11)));
  // The KOSDAQ index is found by its code "1001", the first field. The value 855.5 and the change
  // 10.5 appear in the header with two decimals.
  ASSERT_TRUE(CompIndexItems::CompositeIndexItems().FromJA(Json::parse(
      R"([["1001", 850, 860, 840, 855.5, 46027, 1.234, 10.5, "코스닥", 100]])")));
  // The rise count 1234 with its 12 and the fall count 567 with its 3 feed the two count labels.
  // The sixth field, 1000, is the volume that makes the row valid.
  ASSERT_TRUE(CompIndexItems::Shared::TodayCompIndexItems().FromJA(Json::parse(
      R"([["1001", "코스닥", 855.5, 10.5, 1.23, 1000, 1, 1234, 12, 50, 567, 3, 0, 0, 0]])")));
  EXPECT_EQ(form->CompositeIndexValueLabel()->text().toStdString(), "855.50");
  EXPECT_EQ(form->CompositeIndexChangeLabel()->text().toStdString(), "▲10.50");
  EXPECT_EQ(form->CompositeIndexCRLabel()->text().toStdString(), "+1.23%");
  EXPECT_FALSE(form->UpDownPanel()->isHidden());
  // The thousands are grouped, so 1234 reads 1,234, and the second number of each pair stands in
  // brackets after an arrow.
  EXPECT_EQ(form->UpLabel()->text().toStdString(), "상승 1,234(↑ 12)");
  EXPECT_EQ(form->DownLabel()->text().toStdString(), "하락 567(↓ 3)");

  // An index without volume is not valid: the counts go.
  ASSERT_TRUE(CompIndexItems::Shared::TodayCompIndexItems().FromJA(Json::parse(
      R"([["1001", "코스닥", 855.5, 10.5, 1.23, 0, 1, 1234, 12, 50, 567, 3, 0, 0, 0]])")));
  // The same index again with volume 0, now as a single-item change. A change passes the bare row
  // and its key, not a list of rows.
  CompIndexItems::Shared::TodayCompIndexItems().ProcessItemChange(
      TItemChangeType::icUpdate,
      Json::parse(R"(["1001", "코스닥", 855.5, 10.5, 1.23, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0])"), "1001");
  EXPECT_TRUE(form->UpDownPanel()->isHidden());
}

TEST_F(CompIndexChartFormTest, OneWindowPerMarketAndTheCountedChannelFollowsTheSector) {
  TMQTTClient& mqtt = MQTTClient();
  TCompIndexChartForm2* kospi = CompIndexChartFormCore().ShowForm(TMarketType::mtKOSPI);
  // The channel code is the market digit, 0 for KOSPI or 1 for KOSDAQ, followed by the sector code
  // filled up to three digits: "01" gives "0001" and "012" gives "1012".
  EXPECT_EQ(kospi->LastJisuUpCode(), "0001");
  EXPECT_EQ(mqtt.ChannelRefCount("0001"), 1);
  TCompIndexChartForm2* kosdaq = CompIndexChartFormCore().ShowForm(TMarketType::mtKOSDAQ);
  EXPECT_NE(kosdaq, kospi);
  EXPECT_EQ(CompIndexChartFormCore().Count(), 2);
  EXPECT_EQ(mqtt.ChannelRefCount("1001"), 1);
  // A second ShowForm for the same market returns the existing window, so neither the window count
  // nor the channel count rises.
  EXPECT_EQ(CompIndexChartFormCore().ShowForm(TMarketType::mtKOSPI), kospi);
  EXPECT_EQ(CompIndexChartFormCore().Count(), 2);
  EXPECT_EQ(mqtt.ChannelRefCount("0001"), 1);  // bringing forward counts nothing again

  // Changing the sector moves the count: the old channel drops to 0 and the new one rises to 1.
  // Both are checked, since a missed release would show up only in the old channel.
  kospi->SelectUpjong({TMarketType::mtKOSPI, "05", "음식료품"});
  EXPECT_EQ(mqtt.ChannelRefCount("0001"), 0);
  EXPECT_EQ(mqtt.ChannelRefCount("0005"), 1);
  kosdaq->SelectUpjong({TMarketType::mtKOSDAQ, "012", "제조"});
  EXPECT_EQ(mqtt.ChannelRefCount("1001"), 0);
  EXPECT_EQ(mqtt.ChannelRefCount("1012"), 1);

  // Closing gives the count back, so a reopened window counts from zero again.
  kospi->close();
  // The channel is checked after the deferred deletes have run, because the window object can
  // outlive close().
  RunDeferredDeletes();
  EXPECT_EQ(mqtt.ChannelRefCount("0005"), 0);
  EXPECT_EQ(CompIndexChartFormCore().Count(), 1);
  EXPECT_EQ(CompIndexChartFormCore().Form(TMarketType::mtKOSPI), nullptr);
  CompIndexChartFormCore().ShowForm(TMarketType::mtKOSPI);
  EXPECT_EQ(mqtt.ChannelRefCount("0001"), 1);
}

TEST_F(CompIndexChartFormTest, ALoadedSectorGoesOnTopOfTheRecentSectors) {
  // The first field is the market, 1 for KOSPI and 2 for KOSDAQ, so "012" is a real sector but not
  // one of this KOSPI window.
  ASSERT_TRUE(CompIndexItems::UpjongItems().FromJA(
      Json::parse(R"([[1, "05", "음식료품"], [1, "07", "섬유의복"], [2, "012", "제조"]])")));
  TCompIndexChartForm2* form = CompIndexChartFormCore().ShowForm(TMarketType::mtKOSPI);
  // A KOSDAQ code or a code of the wrong length selects nothing.
  for (const char* text : {"012", "5"}) {
    // Typing alone is enough to select: no button or key press follows, and the requested sector
    // changes as soon as the text is a valid code.
    form->UpjongComboBox()->setEditText(QString::fromUtf8(text));
    EXPECT_EQ(form->ReqUpjongItem().Code, "01") << text;
  }
  form->UpjongComboBox()->setEditText("05");
  EXPECT_EQ(form->ReqUpjongItem().Code, "05");
  EXPECT_EQ(form->ReqUpjongItem().Name, "음식료품");
  CompIndexItems::UpjongChartCore().AddOrUpdate("05", "음식료품", "05", TMarketType::mtKOSPI);
  // The list id is 10000 plus the channel code as a number: KOSPI sector "05" has channel "0005",
  // hence 10005.
  CompIndexItems::TCompositeIndexChartItems* sector = CompIndexItems::UpjongChartCore().ChartItems(10005);
  ASSERT_NE(sector, nullptr);
  ASSERT_TRUE(sector->FromJA(IndexDays(platform::Date(), 11)));
  // The sector enters the recent list once its chart has loaded; the name label and the chart
  // title change with it.
  EXPECT_EQ(form->UpjongCodeMRU(), std::vector<std::string>{"05"});
  EXPECT_EQ(form->UpjongNameLabel()->text().toStdString(), "음식료품");
  EXPECT_EQ(Json::parse(form->ChartJsonText())["@"], "음식료품");
}

TEST_F(CompIndexChartFormTest, PageSettingsGoWithTheNextChartAndTheSidePanelFlipsItsSetting) {
  // The panel takes its starting state from this setting, so it is set before the window opens.
  MySettings().SetShowKOSPIStockInfo(true);
  TCompIndexChartForm2& form = OpenLoaded(TMarketType::mtKOSPI);
  EXPECT_TRUE(form.SidePanelOpen());
  EXPECT_EQ(form.SidePanelButton()->toolTip().toStdString(), "매매동향 닫기");
  // One click closes the panel, stores the new state and turns the tooltip into the opposite
  // action.
  form.SidePanelButton()->click();
  EXPECT_FALSE(form.SidePanelOpen());
  EXPECT_FALSE(MySettings().ShowKOSPIStockInfo());
  EXPECT_EQ(form.SidePanelButton()->toolTip().toStdString(), "매매동향 펼치기");

  form.SelectTab(1);
  EXPECT_EQ(form.TabIndex(), 1);
  // The colour marks the selected tab. indexOf gives -1 when it is absent, so tab 1 must have it
  // and tab 0 must not.
  EXPECT_NE(form.TabLabel(1)->styleSheet().indexOf("#0D87FF"), -1);
  EXPECT_EQ(form.TabLabel(0)->styleSheet().indexOf("#0D87FF"), -1);

  // The market's largest companies below the chart, on their loaded page.
  EXPECT_EQ(form.ChartForm()->Params().ChartTitle, "코스피 시가총액 상위");
  EXPECT_EQ(form.ChartForm()->Params().MaxCount, 14);
  EXPECT_TRUE(Wait([&] { return form.ChartForm()->WebView2PageLoaded(); }));

  // Settings sent by the page are kept and go out with the next chart as "UIJISU".
  form.DoWebMessage(R"({"UI": [{"ma": 5}]})");
  // Text that is not JSON is ignored: the settings received just before must survive it.
  form.DoWebMessage("not json");
  ASSERT_TRUE(CompIndexItems::KospiIndexChartItems().FromJA(IndexDays(platform::Date(), 11)));
  EXPECT_EQ(Json::parse(form.ChartJsonText())["UIJISU"], Json::parse(R"([{"ma": 5}])"));
}

// The side panel's two lists have their columns, and rows from the sector's flows and the
// market's money data.
TEST_F(CompIndexChartFormTest, TheSidePanelListsShowTheSectorsFlowsAndTheMarketsMoney) {
  const double today = platform::Date();
  // The raw string needs the js delimiter because the name ends in a bracket followed by a quote,
  // which would close a plain raw string early.
  ASSERT_TRUE(CompIndexItems::UpjongItems().FromJA(Json::parse(R"js([[1, "01", "종합(KOSPI)"]])js")));
  // Two days of flows for sector "01", which become the two rows expected in the first list.
  ASSERT_TRUE(CompIndexItems::DailyJisuSPItems().FromJA(Json::parse(
      "[[\"01\", [[" + std::to_string(today) + ", 120000, -25000, -95000], [" +
      std::to_string(today - 1) + ", -4000, 3000, 1000]]]]")));
  ASSERT_TRUE(CompIndexItems::KospiStockIndexDataItems().FromJA(Json::parse(
      R"([[1, "2026-12-17", 2612.5, 12.5, 0.48, 500000, 9000000, 1, 2, 3, 4, 5, 6, 7, 8]])")));
  TCompIndexChartForm2& form = OpenLoaded(TMarketType::mtKOSPI);
  struct Case {
    const char* name;
    int columns;
    uint32_t rows;
  };
  // Column and row counts by tree name: two flow days give 2 rows, one money row gives 1.
  for (const Case& c : {Case{"DailyJisuSPVST", 6, 2}, Case{"StockIndexDataVST", 7, 1}}) {
    SCOPED_TRACE(c.name);
    auto* tree = form.findChild<platform::qt::TVirtualStringTree*>(c.name);
    ASSERT_NE(tree, nullptr);
    // Stops the test on a wrong count, since the next check reads column 0.
    ASSERT_EQ(tree->Header().Columns().Count(), c.columns);
    EXPECT_EQ(tree->Header().Columns()[0].Text(), "날짜");
    ASSERT_EQ(tree->RootNodeCount(), c.rows);
    EXPECT_FALSE(tree->Text(tree->GetFirst(), 0).empty());
  }
  auto* flows = form.findChild<platform::qt::TVirtualStringTree*>("DailyJisuSPVST");
  EXPECT_FALSE(flows->Text(flows->GetFirst(), 2).empty());  // the foreigners
  // The fixture's constructor does not clear these two lists, so the test empties them itself to
  // keep its rows out of later tests.
  CompIndexItems::UpjongItems().Clear(true);
  CompIndexItems::KospiStockIndexDataItems().Clear(true);
}

TEST_F(CompIndexChartFormTest, ChoosingASectorAsksForItsChartAndTheDailyFlows) {
  tavu_testing::LoopbackAppServer server;
  ASSERT_TRUE(server.IsRunning());
  ServerSettings().Host = "127.0.0.1";
  ServerSettings().DataWebSocketPort = server.Port();
  // Starts the connection, so the server address and port must already be set.
  ClientCore().SetActive(true);
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [] { return ProtoClient().IsConnected(); }));
  // Keeps the data requests: frames of the form [190, payload], returned as the payload's text.
  // Frames that do not parse or have another shape are skipped.
  const auto requests = [&] {
    std::vector<std::string> frames;
    for (const std::string& frame : server.Frames()) {
      const Json ja = Json::parse(frame, nullptr, false);
      if (ja.is_array() && ja.size() == 2 && ja[0] == 190) frames.push_back(ja[1].dump());
    }
    return frames;
  };
  // Drops what was sent while connecting, so the requests counted next come from opening the
  // window.
  server.ClearFrames();
  TCompIndexChartForm2* form = CompIndexChartFormCore().ShowForm(TMarketType::mtKOSDAQ);
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] { return requests().size() >= 2; }));
  // The index chart is asked for with 0 as its second number, the daily flows with 400.
  EXPECT_EQ(requests()[0], "[82,0]");
  EXPECT_EQ(requests()[1], "[120,400]");
  server.ClearFrames();
  form->SelectUpjong({TMarketType::mtKOSDAQ, "012", "제조"});
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] { return requests().size() >= 2; }));
  // Sector "012" of KOSDAQ has channel "1012", so its list id is 10000 + 1012 = 11012. The whole
  // list is compared, so an extra or reordered request fails.
  EXPECT_EQ(requests(), (std::vector<std::string>{"[11012,0]", "[120,400]"}));
  ClientCore().SetActive(false);
}

TEST_F(CompIndexChartFormTest, TheScreenOpensTheWindowOfItsMarket) {
  BindBuiltScreens();
  // The argument "2" picks the KOSDAQ window, the same number that marks KOSDAQ in the sector
  // rows.
  EXPECT_TRUE(FormRegistry().Open("TCompIndexChartForm2", "2"));
  TCompIndexChartForm2* kosdaq = CompIndexChartFormCore().Form(TMarketType::mtKOSDAQ);
  ASSERT_NE(kosdaq, nullptr);
  EXPECT_EQ(FormRegistry().WindowClassOf(*kosdaq), "TCompIndexChartForm2");
  // The open-window row of the window names its market.
  EXPECT_EQ(FormRegistry().Binding("TCompIndexChartForm2")->Kind(*kosdaq), "2");
  // "0" names no market, so the count stays at the one KOSDAQ window.
  FormRegistry().Open("TCompIndexChartForm2", "0");
  EXPECT_EQ(CompIndexChartFormCore().Count(), 1);
}

}  // namespace
