// The order window's simple chart: its requests at the loopback application server's data
// websocket, the feed of the fixture chart page served by the loopback HTTP server, and the page's
// settings kept in the settings object.
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "app/client/client_core.h"
#include "app/client/client_messages.h"
#include "app/forms/chart_page/chart_page_protocol.h"
#include "app/forms/simple_chart/simple_chart_form.h"
#include "app/forms/tests/chart_page_fixture.h"
#include "app/forms/tests/forms_test_app.h"
#include "app/foundation/data/daily_series_lists.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/my_settings.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/message_manager.h"
#include "platform/qt/web_view.h"
#include "testing/page_script.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/peers/loopback_http_server.h"
#include "testing/qt_app.h"
#include "testing/run_until.h"

namespace {

using Json = nlohmann::json;

TJsonArray SimpleChartMasterJA() {
  // Dates count in days, so 0.4 is 9.6 hours: 09:36 today.
  const double today = platform::Date() + 0.4;
  TJsonArray master = TJsonArray::array();
  for (const auto& [code, name] :
       {std::pair{"005930", "삼성전자"}, std::pair{"000660", "SK하이닉스"}}) {
    TJsonArray ja = TJsonArray::array({code, name,
                                       TJsonArray::array({today, 100, 110, 90, 105, 1000, 105000}),
                                       1, 100, 100, 130, 70, 0, 0, 0, 0, 0});
    ja.push_back(TJsonArray::array({120, 0, 120, 1735689600, 80, 0, 80, 0}));
    master.push_back(std::move(ja));
  }
  return master;
}

// Yesterday's and today's candles and one dated tomorrow.
TJsonArray SimpleChartCandles() {
  TJsonArray candles = TJsonArray::array();
  for (int i = -1; i <= 1; ++i) {
    // The fifth value is 119, 120 and 121 for the three days, so the candles differ in more than
    // their date.
    candles.push_back(TJsonArray::array(
        {platform::DateTimeToUnix(platform::Date() + i), 100, 170, 90, 120 + i, 1000, 7}));
  }
  return candles;
}

// Goes through the message manager without a server, so a form gets candles even with no
// connection. The name is looked up in the stock list, which the fixture has to fill first.
void SendDayCandles(const std::string& code) {
  platform::TMessageManager::DefaultManager().SendMessage(
      nullptr, TMsgDayCandles(code, StockItems().StockName(code), SimpleChartCandles()));
}

class SimpleChartFormTest : public forms_test::FormsTest {
 protected:
  SimpleChartFormTest() {
    // Loaded before a form exists, because ChangeStockCode requests nothing for a code the list
    // doesn't know.
    EXPECT_TRUE(StockItems().FromJA(SimpleChartMasterJA()));
    owner_ = std::make_unique<QWidget>();
    owner_->resize(640, 400);
  }
  ~SimpleChartFormTest() override {
    // Deletes the form too, as a child of the owner, while closed_, which its close callback
    // counts in, still exists.
    owner_.reset();
    // The page address is set outside the fixture's objects and would otherwise reach the forms of
    // later tests.
    ChartPage::SetCommandLineChartURL("");
  }

  TSimpleChartForm& MakeForm(const std::string& baseURL) {
    // The owner deletes the form. A second call in one test would leave the first form alive and
    // subscribed, and both would answer the same messages.
    form_ = new TSimpleChartForm(owner_.get(), [this](TSimpleChartForm&) { ++closed_; }, baseURL);
    return *form_;
  }

  std::unique_ptr<QWidget> owner_;
  TSimpleChartForm* form_ = nullptr;  // a child of owner_
  int closed_ = 0;
};

TEST_F(SimpleChartFormTest, AChangedForcedOrClearedStockIsRequestedAndTheSameCodeIsNot) {
  tavu_testing::LoopbackAppServer server;
  ASSERT_TRUE(server.IsRunning());
  ASSERT_TRUE(forms_test::ConnectDataWebSocket(server, loop_));
  // Drops what connecting has sent, so that the form's own requests are compared.
  server.ClearFrames();
  // No page is served here, and none is needed: the requests go out whether or not the page loads.
  TSimpleChartForm& form = MakeForm("http://127.0.0.1:9/chart.html");

  form.ChangeStockCode("005930", false);
  form.ChangeStockCode("005930", false);  // nothing
  form.ChangeStockCode("999999", false);  // no stock: kept, nothing requested
  EXPECT_EQ(form.StockCode(), "999999");
  EXPECT_FALSE(form.IsValidStockCode());
  form.ChangeStockCode("000660", false);
  // The same code again, but forced, so its requests go out a second time; the loop below expects
  // them twice.
  form.ChangeStockCode("000660", true);
  const auto requestsOf = [](const char* code) {
    // One frame for the day candles and seven for the data items make 8 for each request. Three
    // requests, one for "005930" and two for "000660", make 24. The frames are compared as text,
    // so their order and the compact form of dump both count.
    std::vector<std::string> frames = {Json::array({54, {code}}).dump()};
    for (const auto& [id, extra] : {std::pair{16, 20}, {39, 4}, {40, 5}, {100, 0}, {102, 0},
                                    {142, 0}, {144, 0}}) {
      frames.push_back(Json::array({194, {id, code, extra}}).dump());
    }
    return frames;
  };
  std::vector<std::string> expected = requestsOf("005930");
  for (int i = 0; i < 2; ++i) {
    const std::vector<std::string> again = requestsOf("000660");
    expected.insert(expected.end(), again.begin(), again.end());
  }
  // Waiting for at least the expected number lets the comparison below also catch a frame too
  // many.
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] {
    return forms_test::ChartRequestFrames(server).size() >= expected.size();
  }));
  EXPECT_EQ(forms_test::ChartRequestFrames(server), expected);
  EXPECT_TRUE(form.IsValidStockCode());

  // Cleared data is asked for again within five seconds while the chart shows.
  owner_->show();
  // DoMsgClearData ignores a form that isn't visible, and a child is visible only inside a visible
  // owner, so both are shown before the message.
  form.ShowForm();
  platform::TMessageManager::DefaultManager().SendMessage(nullptr, TMsgClearData());
  // The random delay is at most 4999 ms, so advancing by 5000 passes it whatever was drawn.
  AdvanceMs(TSimpleChartForm::kClearDataReloadSpreadMs);
  const std::vector<std::string> reload = requestsOf("000660");
  expected.insert(expected.end(), reload.begin(), reload.end());
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] {
    return forms_test::ChartRequestFrames(server).size() >= expected.size();
  }));
  EXPECT_EQ(forms_test::ChartRequestFrames(server), expected);
  // Ends the client's side while the local server still exists.
  ClientCore().SetActive(false);
}

// Adds a page served over HTTP to the stocks and the owner, so that these tests can read back the
// commands that reached the page.
class SimpleChartPageTest : public SimpleChartFormTest {
 protected:
  SimpleChartPageTest() {
    EXPECT_TRUE(http_.IsRunning());
    forms_test::ServeStockChartPage(http_, ChartPage::kSimpleChartPath);
    baseURL_ = "http://127.0.0.1:" + std::to_string(http_.Port()) + ChartPage::kSimpleChartPath;
  }

  template <class Condition>
  bool Wait(Condition&& condition) {
    return tavu_testing::ProcessEventsUntil(std::forward<Condition>(condition),
                                            tavu_testing::kPageWaitLimit, &loop_.Loop());
  }
  static Json Calls(TSimpleChartForm& form) { return forms_test::PageCalls(*form.EdgeBrowser()); }
  // The commands of the first count calls or more, once the page has them.
  std::vector<std::string> WaitCallNames(TSimpleChartForm& form, size_t count,
                                         Json* calls = nullptr) {
    Json seen;
    // A timeout isn't reported here. The names seen so far are returned, and the caller's
    // comparison fails with them. The result may not be an array while the page is still loading,
    // hence the check before its size.
    Wait([&] {
      seen = Calls(form);
      return seen.is_array() && seen.size() >= count;
    });
    if (calls != nullptr) *calls = seen;
    return forms_test::PageCallNames(seen);
  }

  tavu_testing::LoopbackHttpServer http_;
  std::string baseURL_;
};

TEST_F(SimpleChartPageTest, ItsOwnCandlesShowTheChildAndTheLoadedPageGetsChartNewHighsAndSummary) {
  owner_->show();
  TSimpleChartForm& form = MakeForm(baseURL_);
  EXPECT_EQ(form.WebChartURL().rfind(baseURL_ + "?ver=", 0), 0u);
  // The 5 is the length of "?ver=" and the 14 that of the value after it.
  EXPECT_EQ(form.WebChartURL().size(), baseURL_.size() + 5 + 14);
  form.ChangeStockCode("005930", false);

  // Another stock's candles are not the chart's.
  SendDayCandles("000660");
  // UpdateChartJA left before ShowForm, so the form is neither shown nor given a text.
  EXPECT_TRUE(form.isHidden());
  EXPECT_TRUE(form.ChartJsonText().empty());

  // The handler runs within the send, so the form's state can be checked right after it without a
  // wait.
  SendDayCandles("005930");
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.IsChartDataLoaded());
  EXPECT_EQ(form.geometry(), owner_->rect());  // borderless, filling the owner
  EXPECT_FALSE(form.WebView2PageLoaded());    // held until the page reports its load
  ASSERT_TRUE(Wait([&] { return form.WebView2PageLoaded(); }));
  EXPECT_EQ(form.EdgeBrowser()->LocationURL(), form.WebChartURL());
  Json calls;
  // The order is that of LoadChart: 232 the chart, 228 the new highs, 260 the summary. No extra
  // series has arrived yet, so there is no 236.
  EXPECT_EQ(WaitCallNames(form, 3, &calls), (std::vector<std::string>{"232", "228", "260"}));
  // Element 2 of each recorded call is its payload.
  const Json& chart = calls[0][2];
  EXPECT_EQ(chart["#"], "005930");
  EXPECT_EQ(chart["+"].size(), 2u);  // tomorrow's point never reaches the page
  EXPECT_EQ(chart["UI"], Json::array());  // always present
  EXPECT_EQ(calls[2][2]["SI"].size(), 15u);
  // The retry stopped with the load: time passing sends nothing again.
  AdvanceMs(5 * TSimpleChartForm::kDeferLoadIntervalMs);
  // The 500 ms that passed are five retry intervals, so a timer still running would have added
  // calls.
  EXPECT_EQ(Calls(form).size(), 3u);

  // Extra values while showing go at once.
  forms_test::LogRecorder log;
  Data::Items::TExtChartValues values;
  values.StockCode = "005930";
  values.Arrays.push_back({.T = 1000, .SPK = 1, .SPKAcc = 2, .FHoldings = 3});
  // The subscription ignores extra values for a form that isn't visible, so this has to happen
  // before the close below.
  platform::TMessageManager::DefaultManager().SendMessage(nullptr,
                                                          TMsgExtChartItemReceived(values));
  EXPECT_EQ(WaitCallNames(form, 4).back(), "236");
  // The text ends after the count because the values that follow it are cut to a limit in the log.
  EXPECT_TRUE(log.Contains("기타차트", "차트|기타차트|005930|삼성전자|Count=1|"));

  // Closed, it hides and tells its owner; shown again it reloads and is fed all it kept.
  form.close();
  EXPECT_TRUE(form.isHidden());
  EXPECT_EQ(closed_, 1);
  form.ShowForm();
  // The show event has already started the reload and cleared the flag, with no event loop needed
  // in between.
  EXPECT_FALSE(form.WebView2PageLoaded());
  ASSERT_TRUE(Wait([&] { return form.WebView2PageLoaded(); }));
  // The new page starts its own list of calls, so four are seen and not eight. The extra series is
  // a kept text by now and comes last.
  EXPECT_EQ(WaitCallNames(form, 4), (std::vector<std::string>{"232", "228", "260", "236"}));
}

TEST_F(SimpleChartPageTest, ThePagesSettingsReplaceTheChartArrayAndAreWrittenWithTheNextSave) {
  owner_->show();
  TSimpleChartForm& form = MakeForm(baseURL_);
  form.ChangeStockCode("005930", false);
  SendDayCandles("005930");
  ASSERT_TRUE(Wait([&] { return form.WebView2PageLoaded(); }));
  *MySettings().ChartUIJA() = Json::array({"old"});

  // The settings were set to "old" after the load, so the match awaited below can only come from
  // this post. The apostrophe in the value checks that quotes survive the way from the page.
  tavu_testing::RunPageScript(*form.EdgeBrowser(), R"(postSettings([{"zoom":3,"k":"a'b"}]); 1)",
                              &loop_.Loop());
  const TJsonArray posted = TJsonArray::parse(R"([{"zoom":3,"k":"a'b"}])");
  ASSERT_TRUE(Wait([&] { return *MySettings().ChartUIJA() == posted; }));
  // The settings array is read when a chart text is built, so new candles are needed before the
  // posted one shows up in it.
  SendDayCandles("005930");
  EXPECT_EQ(TJsonArray::parse(form.ChartJsonText())["UI"], posted);
  ASSERT_TRUE(MySettings().SaveToFile());
  std::string saved;
  // Reads the file back instead of the settings object, which would hold the array even if nothing
  // had been written.
  ASSERT_TRUE(platform::ReadTextFile(MySettings().SettingsFileName(), saved));
  EXPECT_EQ(TJsonArray::parse(saved)["ChartUI"], posted);
}

TEST_F(SimpleChartFormTest, MessagesThatAreNotJsonOrCarryNoSettingsArrayChangeNothing) {
  TSimpleChartForm& form = MakeForm("http://127.0.0.1:9/chart.html");
  // None of the messages below carries this value, so any replacement would show.
  const Json before = Json::array({{{"keep", 1}}});
  *MySettings().ChartUIJA() = before;
  forms_test::LogRecorder log;
  // Five ways to be refused: no JSON, "UI" as an object, no "UI", an array at the top, and too
  // long a text. The last is well-formed and has its "UI" array, but the 11 characters around the
  // x's take it over the limit, so only its size rules it out.
  for (const std::string& message :
       {std::string("not json"), std::string(R"({"UI":{"a":1}})"), std::string(R"({"X":[1]})"),
        std::string(R"([1,2])"),
        R"({"UI":[")" + std::string(ChartPage::kMaxWebMessageBytes, 'x') + R"("]})"}) {
    // Cut to 20 characters, so that a failure doesn't print the whole oversized message.
    SCOPED_TRACE(message.substr(0, 20));
    form.DoWebMessage(message);
    EXPECT_EQ(*MySettings().ChartUIJA(), before);
  }
  // Only the oversized message is logged; the other four are dropped silently.
  EXPECT_TRUE(log.Contains("차트", "WebMessage|ignored"));
}

TEST_F(SimpleChartFormTest, TheProgramsFirstArgumentReplacesThePageAddressAsItStands) {
  const std::string url = "http://127.0.0.1:9/Tavu/Chart/own.html?x=1";
  // Has to precede MakeForm, because the form builds its address once, in the constructor. The
  // address brings its own query, so the comparison also shows that no "?ver=" is added.
  ChartPage::SetCommandLineChartURL(url);
  EXPECT_EQ(MakeForm("http://127.0.0.1:9/chart.html").WebChartURL(), url);
}

}  // namespace
