// The stock chart windows: the pool of four and how it picks a window, the request queue against
// the loopback application server's data websocket, linked windows, and the page feed on a
// fixture chart page served by the loopback HTTP server (the calls it records, the settings it
// posts, the line it draws).
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/client/client_core.h"
#include "app/client/client_messages.h"
#include "app/client/proto_client.h"
#include "app/client/server_settings.h"
#include "app/forms/chart_main.h"
#include "app/forms/chart_tools/chart_stock_panels.h"
#include "app/forms/tests/chart_page_fixture.h"
#include "app/forms/tests/forms_test_app.h"
#include "app/foundation/app_messages.h"
#include "app/foundation/data/daily_series_lists.h"
#include "app/foundation/data/stock_item.h"
#include "app/foundation/data/stock_items.h"
#include "platform/date_time.h"
#include "platform/dialogs.h"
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

struct TChartTestStock {
  const char* Code;
  const char* Name;
};
constexpr TChartTestStock kChartStocks[] = {{"005930", "삼성전자"},
                                            {"000660", "SK하이닉스"},
                                            {"035420", "NAVER"},
                                            {"066570", "LG전자"},
                                            {"005380", "현대차"}};

// Builds the stock master the fixture loads, one row for each entry of kChartStocks. Dates count
// in days, so the 0.4 added to today's date stands for 9 hours 36 minutes.
TJsonArray ChartMasterJA() {
  const double today = platform::Date() + 0.4;
  TJsonArray master = TJsonArray::array();
  for (const TChartTestStock& stock : kChartStocks) {
    TJsonArray ja = TJsonArray::array({stock.Code, stock.Name,
                                       TJsonArray::array({today, 100, 110, 90, 105, 1000, 105000}),
                                       1, 100, 100, 130, 70, 0, 0, 0, 0, 0});
    ja.push_back(TJsonArray::array({120, 0, 120, 1735689600, 80, 0, 80, 0}));
    master.push_back(std::move(ja));
  }
  return master;
}

std::string ReadAll(const std::filesystem::path& file) {
  std::string text;
  platform::ReadTextFile(file, text);
  return text;
}

class ChartFormTest : public forms_test::FormsTest {
 protected:
  // The headless dialogs take the place of real message boxes, so a refusal can be read from
  // dialogs_ instead of blocking the test. EXPECT is used because a fatal assertion cannot return
  // from a constructor.
  ChartFormTest() {
    dialogs_ = std::make_shared<platform::HeadlessDialogs>();
    platform::SetDialogs(dialogs_);
    EXPECT_TRUE(StockItems().FromJA(ChartMasterJA()));
  }
  // Both settings are global and outlive the fixture; a chart address set by one test would
  // otherwise reach the windows of the next.
  ~ChartFormTest() override {
    ChartPage::SetCommandLineChartURL("");
    platform::SetDialogs(nullptr);
  }

  // Closes over six days: yesterday's and earlier, today's, and one dated tomorrow.
  static TJsonArray DayCandles() {
    TJsonArray candles = TJsonArray::array();
    // Oldest first: i = 0 is four days ago with close 100, i = 3 is yesterday with 160, and i = 4
    // is today with 120.
    const int closes[] = {100, 140, 110, 160, 120};
    for (int i = 0; i < 5; ++i) {
      const int64_t t = platform::DateTimeToUnix(platform::Date() - 4 + i);
      candles.push_back(TJsonArray::array({t, 100, 170, 90, closes[i], 1000 + i, 7}));
    }
    // The future row has a close of 999, far from the others. The page test counts on it being
    // dropped: six rows go in and five points come out.
    candles.push_back(TJsonArray::array(
        {platform::DateTimeToUnix(platform::Date() + 1), 100, 100, 100, 999, 1, 1}));
    return candles;
  }

  // What the main window does with the day candles of a stock.
  static void DeliverDayCandles(const std::string& code) {
    const TJsonArray candles = DayCandles();
    ChartCore().Iterate([&](TChartForm& form) {
      if (form.StockCode() == code) form.UpdateChartJA(code, StockItems().StockName(code), &candles);
    });
  }

  // Returns the first match in pool order. Two windows can hold the same stock right after a new
  // window is opened, and then the earlier one is found. Null when no window has the stock.
  static TChartForm* FormOf(const std::string& code) {
    for (TChartForm* form : ChartCore().Forms()) {
      if (form->StockCode() == code) return form;
    }
    return nullptr;
  }

  // Chosen elsewhere, then its candles arrive; activated at the next millisecond.
  TChartForm* ShowStock(const std::string& code) {
    // ShowForm gives the window its stock at once, but the window stays hidden until the candles
    // arrive, so the delivery must follow. Activating last makes this window the one that later
    // choices go to.
    ChartCore().ShowForm(code);
    DeliverDayCandles(code);
    TChartForm* form = FormOf(code);
    if (form != nullptr) Activate(*form);
    return form;
  }

  // "새창" in the window activated last (its own stock in a second window), then the user
  // changes the new window's stock in its box.
  TChartForm* ShowInNewWindow(const std::string& code) {
    // Needs a window that was activated before, normally through ShowStock, since the source is
    // used without a null check.
    TChartForm* source = ChartCore().GetLastActivatedChartForm();
    // The click does not return the window it takes. It is found afterwards as the one that was
    // hidden here and is visible after the delivery.
    std::vector<TChartForm*> hidden;
    for (TChartForm* form : ChartCore().Forms()) {
      if (!form->isVisible()) hidden.push_back(form);
    }
    source->NewChartFormButton()->click();
    // The new window starts with the source's stock, so it is the source's candles that make it
    // appear; the wanted code is set only after that.
    DeliverDayCandles(source->StockCode());
    for (TChartForm* form : hidden) {
      if (!form->isVisible()) continue;
      Activate(*form);
      form->SetStockCode(code);
      DeliverDayCandles(code);
      return form;
    }
    // Reached when no hidden window became visible, as when all four were already showing.
    return nullptr;
  }

  // Time moves on before the activation, so two activations made through this helper never share a
  // millisecond and the last one is unambiguous.
  void Activate(TChartForm& form) {
    AdvanceMs(1);
    form.FormActivate();
  }

  // One entry for each window in pool order, with "-" for a hidden one, so a single comparison
  // notices a changed stock as well as a window shown or hidden.
  std::vector<std::string> ShownCodes() {
    std::vector<std::string> codes;
    for (TChartForm* form : ChartCore().Forms()) {
      codes.push_back(form->isVisible() ? form->StockCode() : "-");
    }
    return codes;
  }

  std::shared_ptr<platform::HeadlessDialogs> dialogs_;
};

TEST_F(ChartFormTest, TheFirstShowFormFindsThePoolAndTheWindowShowsWhenItsCandlesArrive) {
  ChartCore().ShowForm("005930");
  const std::vector<TChartForm*> forms = ChartCore().Forms();
  ASSERT_EQ(forms.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(forms[i]->ChartId(), i);
  EXPECT_EQ(forms[0]->StockCode(), "005930");
  EXPECT_FALSE(forms[0]->isVisible());

  // Candles of another stock leave it hidden.
  DeliverDayCandles("000660");
  EXPECT_FALSE(forms[0]->isVisible());
  // Prepare leaves the window fully transparent. It is hidden again so that the delivery below has
  // to both show it and bring the opacity back to 1.
  forms[0]->Prepare();
  EXPECT_EQ(forms[0]->windowOpacity(), 0);
  forms[0]->hide();
  DeliverDayCandles("005930");
  EXPECT_TRUE(forms[0]->isVisible());
  EXPECT_EQ(forms[0]->windowOpacity(), 1);
  EXPECT_NE(forms[0]->ChartJsonText().find(R"("#":"005930","@":"삼성전자")"), std::string::npos);
}

// The header shows the stock's values, every caption and value whole and none over another.
TEST_F(ChartFormTest, HeaderShowsTheValuesWithoutLabelsRunningTogether) {
  TChartForm* form = ShowStock("005930");
  ASSERT_NE(form, nullptr);
  // Lets the timed refresh fill the labels, then delivers the pending layout requests, so the
  // sizes measured below are the settled ones.
  AdvanceMs(1000);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  auto* header = form->findChild<QWidget*>("HeaderPanel");
  ASSERT_NE(header, nullptr);
  for (const char* name : {"V11Label", "V1Label", "V2Label"}) {
    auto* value = header->findChild<QLabel*>(name);
    ASSERT_NE(value, nullptr) << name;
    EXPECT_FALSE(value->text().isEmpty()) << name;
  }
  const QList<QLabel*> labels = header->findChildren<QLabel*>();
  std::vector<std::pair<std::string, QRect>> shown;
  for (const QLabel* label : labels) {
    if (!label->isVisible() || label->text().isEmpty()) continue;
    const std::string text = label->text().toStdString();
    // A label narrower than its minimum size hint would cut its text.
    EXPECT_GE(label->width(), label->minimumSizeHint().width()) << text;
    EXPECT_GE(label->height(), label->fontMetrics().height()) << text;
    // Labels may sit in different panels, so their corners are mapped to the form before the
    // rectangles are compared.
    shown.emplace_back(text, QRect(label->mapTo(form, QPoint(0, 0)), label->size()));
  }
  // Keeps the overlap check meaningful: with few or no labels shown, the loop below would pass
  // without proving anything.
  EXPECT_GE(shown.size(), 17u);
  for (size_t i = 0; i < shown.size(); ++i) {
    // Starting at i + 1 compares each pair once and no label with itself. Rectangles that merely
    // touch do not intersect, so neighbours may stand edge to edge.
    for (size_t j = i + 1; j < shown.size(); ++j) {
      EXPECT_FALSE(shown[i].second.intersects(shown[j].second))
          << shown[i].first << " / " << shown[j].first;
    }
  }
}

TEST_F(ChartFormTest, AStockChosenElsewhereReplacesTheStockOfTheWindowActivatedLast) {
  TChartForm* first = ShowStock("005930");
  TChartForm* second = ShowInNewWindow("000660");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first, second);
  // ShowInNewWindow left the second window activated last. Without this step the next choice would
  // go to that window instead of the first.
  Activate(*first);

  ChartCore().ShowForm("035420");
  EXPECT_EQ(first->StockCode(), "035420");
  EXPECT_EQ(second->StockCode(), "000660");
  EXPECT_EQ(ChartCore().GetLastActivatedChartForm(), first);

  // A name is taken for its code; an unknown text changes nothing.
  Activate(*second);
  ChartCore().ShowForm("LG전자");
  EXPECT_EQ(second->StockCode(), "066570");
  ChartCore().ShowForm("없는종목");
  EXPECT_EQ(second->StockCode(), "066570");
}

TEST_F(ChartFormTest, PushedScoresFinancesAndStockUpdatesShowWithoutATick) {
  TChartForm* form = ShowStock("005930");
  ASSERT_NE(form, nullptr);
  // Lets one timed refresh pass first. Time then stands still for the rest of the test, so a
  // changed label can only come from a message.
  AdvanceMs(TChartForm::kUpdateStockItemUIIntervalMs);
  auto* chartScore = form->findChild<TScoreCellLabel*>("V14Label");
  auto* per = form->findChild<QLabel*>("V20Label");
  ASSERT_NE(chartScore, nullptr);
  ASSERT_NE(per, nullptr);
  const TStockItemPtr item = StockItems().Find("005930");
  const auto send = [](const auto& message) {
    platform::TMessageManager::DefaultManager().SendMessage(nullptr, message);
  };

  // No timer runs from here on: each change shows through its own message.
  Data::Types::TStockFinanceData finance = item->StockFinanceData();
  finance.PER = 12.34;
  item->UpdateStockFinanceData(finance);  // announces the change itself
  EXPECT_EQ(per->text(), "12.34");

  Data::Types::TStockScoreData score = item->StockScoreData();
  score.ChartScore = 61.5;
  item->SetStockScoreData(score);
  // The score is already stored, but the message names another stock, so the label must not show
  // it yet. The same message for 005930 then makes it appear.
  send(TMsgStockScoreChanged("000660"));
  EXPECT_NE(chartScore->Cell().Text, "61.5");
  send(TMsgStockScoreChanged("005930"));
  EXPECT_EQ(chartScore->Cell().Text, "61.5");

  // A value different from 61.5 separates the second route, the item change message, from the
  // score message tested above.
  score.ChartScore = 72.5;
  item->SetStockScoreData(score);
  send(TMsgStockItemChange(TItemChangeType::icUpdate, StockItems().Find("000660")));
  EXPECT_EQ(chartScore->Cell().Text, "61.5");
  send(TMsgStockItemChange(TItemChangeType::icUpdate, item));
  EXPECT_EQ(chartScore->Cell().Text, "72.5");
}

TEST_F(ChartFormTest, WithFourShowingANewWindowIsRefusedAndNoWindowChanges) {
  ShowStock("005930");
  // Each call opens its window from the one opened before, because the helper activates what it
  // opens. The expected order shows that free windows are taken in pool order.
  for (const char* code : {"000660", "035420", "066570"}) ShowInNewWindow(code);
  const std::vector<std::string> before = ShownCodes();
  EXPECT_EQ(before, (std::vector<std::string>{"005930", "000660", "035420", "066570"}));
  EXPECT_FALSE(ChartCore().IsNewChartFormAvailable());

  ChartCore().Forms()[2]->NewChartFormButton()->click();
  // Fatal on purpose, since the next line reads the first message.
  ASSERT_EQ(dialogs_->Messages().size(), 1u);
  EXPECT_EQ(dialogs_->Messages()[0].text, "더 이상 차트를 열 수 없습니다.");
  EXPECT_EQ(ShownCodes(), before);
}

TEST_F(ChartFormTest, AClosedWindowReturnsFreeAndIsReusedHiddenUntilItsCandlesArrive) {
  TChartForm* form = ShowStock("005930");
  ASSERT_NE(form, nullptr);
  form->close();
  // Runs the deletions that closing may have queued. The window belongs to the pool and must
  // survive them, as the same pointer is used for the rest of the test.
  RunDeferredDeletes();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->StockCode(), "");
  EXPECT_EQ(ChartCore().Forms().size(), 4u);

  ChartCore().ShowForm("000660");
  EXPECT_EQ(form->StockCode(), "000660");
  EXPECT_FALSE(form->isVisible());
  DeliverDayCandles("000660");
  EXPECT_TRUE(form->isVisible());

  // The forced close of the window's message window does the same.
  ASSERT_TRUE(platform::PostMessage(form->Handle(), TChartForm::kForceCloseMsg));
  // Posting only queues the message; the window closes when the loop dispatches it here.
  loop_.RunPending();
  EXPECT_TRUE(form->ForceClose());
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->StockCode(), "");
}

TEST_F(ChartFormTest, OnlyTheLastActivatedWindowFollowsAStockChangeAndDoesNotEchoIt) {
  TChartForm* first = ShowStock("005930");
  TChartForm* second = ShowInNewWindow("000660");
  Activate(*first);
  std::vector<std::string> announced;
  auto& manager = platform::TMessageManager::DefaultManager();
  // The message manager is global and the handler refers to the local list, so the subscription
  // has to be removed before the test ends.
  const auto id = manager.Subscribe<TMsgStockCodeChanged>(
      [&](const void*, const TMsgStockCodeChanged& m) { announced.push_back(m.Value()); });

  // The recorder hears this message too, so one entry is expected. A second would mean that the
  // window announced the change it was following.
  manager.SendMessage(nullptr, TMsgStockCodeChanged("035420"));
  EXPECT_EQ(first->StockCode(), "035420");
  EXPECT_EQ(second->StockCode(), "000660");
  EXPECT_EQ(announced, std::vector<std::string>{"035420"});  // only the one sent here

  // A window's own change is announced once and followed by nobody else.
  announced.clear();
  Activate(*second);
  second->SetStockCode("066570");
  EXPECT_EQ(announced, std::vector<std::string>{"066570"});
  EXPECT_EQ(first->StockCode(), "035420");
  manager.Unsubscribe(typeid(TMsgStockCodeChanged), id);
}

TEST_F(ChartFormTest, AStockChosenTwiceWithinTenMsIsRequestedOnceInOrder) {
  tavu_testing::LoopbackAppServer server;
  ASSERT_TRUE(server.IsRunning());
  ASSERT_TRUE(forms_test::ConnectDataWebSocket(server, loop_));
  // Drops what was sent while connecting, so the frames compared below stem from the choices made
  // in this test.
  server.ClearFrames();

  ChartCore().ShowForm("005930");
  // Counted from the first choice, the second falls at 5 ms, the check for an empty dictionary at
  // 9 ms, and the last step reaches 10 ms, when the requests go out. The second choice does not
  // start the wait again.
  AdvanceMs(5);
  ChartCore().ShowForm("005930");
  AdvanceMs(4);
  EXPECT_TRUE(ChartCore().StockCodeDic().empty());  // nothing sent before 10 ms
  AdvanceMs(1);
  // The day candles are asked for first, then the data items in this order. ChartRequestFrames
  // writes the frames compactly, so the texts hold no spaces.
  const std::vector<std::string> expected = {
      R"([54,["005930"]])",         R"([194,[16,"005930",20]])", R"([194,[39,"005930",4]])",
      R"([194,[40,"005930",5]])",   R"([194,[100,"005930",0]])", R"([194,[102,"005930",0]])",
      R"([194,[142,"005930",0]])",  R"([194,[144,"005930",0]])"};
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] {
    return forms_test::ChartRequestFrames(server).size() >= expected.size();
  }));
  // The wait above ends at eight frames or more; comparing the whole list also catches a repeated
  // or misplaced request.
  EXPECT_EQ(forms_test::ChartRequestFrames(server), expected);
  ASSERT_EQ(ChartCore().StockCodeDic().size(), 1u);
  EXPECT_EQ(ChartCore().StockCodeDic().begin()->first, "005930");
  // Disconnects the client while the local server still exists; the server is destroyed at the end
  // of the test.
  ClientCore().SetActive(false);
}

// ----- The page -----

class ChartPageFeedTest : public ChartFormTest {
 protected:
  // The server's port is known only at run time, so the host setting is filled in here, before a
  // test opens a window.
  ChartPageFeedTest() {
    EXPECT_TRUE(http_.IsRunning());
    forms_test::ServeStockChartPage(http_, "/Tavu/Chart/real_index_Chart.html");
    ServerSettings().ChartHost = "http://127.0.0.1:" + std::to_string(http_.Port());
  }
  ~ChartPageFeedTest() override { ServerSettings().ChartHost.clear(); }

  // Processes events until the condition holds or the page limit runs out, and returns false in
  // the second case. The test's own loop is handed over so that it is served during the wait.
  template <class Condition>
  bool Wait(Condition&& condition) {
    return tavu_testing::ProcessEventsUntil(std::forward<Condition>(condition),
                                            tavu_testing::kPageWaitLimit, &loop_.Loop());
  }
  static Json Calls(TChartForm& form) { return forms_test::PageCalls(*form.EdgeBrowser()); }
  // Returns the last answer even when the limit ran out, so it may be too short or no array at
  // all; the comparison in the test then fails and shows what arrived. The kind is checked first
  // because the page may not answer yet.
  Json WaitCalls(TChartForm& form, size_t count) {
    Json calls;
    Wait([&] {
      calls = Calls(form);
      return calls.is_array() && calls.size() >= count;
    });
    return calls;
  }
  static std::vector<std::string> CallNames(const Json& calls) {
    return forms_test::PageCallNames(calls);
  }

  tavu_testing::LoopbackHttpServer http_;
};

TEST_F(ChartPageFeedTest, TheLoadedPageGetsTheChartThenNewHighsSummaryMarkerAndExtraSeries) {
  // The first argument of the program replaces the page's address as it stands.
  const std::string url = ServerSettings().ChartHost + "/Tavu/Chart/real_index_Chart.html?own=1";
  // Set before ShowForm, so the window takes this address. The query part tells it apart from the
  // address of the page served by the fixture.
  ChartPage::SetCommandLineChartURL(url);
  forms_test::LogRecorder log;
  ChartPage::TChartMarkerData marker;
  marker.DT = platform::Date() - 1;
  marker.Value = 140;
  // Quotes and a backslash would break a script call that pasted the text in unescaped.
  marker.Text = R"(매수 "1차" \ 끝)";
  ChartCore().ShowForm("005930", &marker);
  TChartForm* form = FormOf("005930");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->WebChartURL(), url);
  // Seven rows in all: five usable, one dated tomorrow and one with two fields. Five points must
  // remain.
  TJsonArray candles = DayCandles();
  candles.push_back(TJsonArray::array({1, 2}));  // malformed: skipped and logged
  form->UpdateChartJA("005930", "삼성전자", &candles);
  EXPECT_FALSE(form->WebView2PageLoaded());  // held until the page reports its load
  EXPECT_TRUE(log.Contains("차트", "skipped 1 malformed"));

  ASSERT_TRUE(Wait([&] { return form->WebView2PageLoaded(); }));
  EXPECT_EQ(form->EdgeBrowser()->LocationURL(), url);
  // Wait for all four calls, since the page records them after its load has been reported.
  Json calls = WaitCalls(*form, 4);
  ASSERT_EQ(CallNames(calls), (std::vector<std::string>{"232", "228", "260", "addMarker"}));
  // A recorded call holds the function's name, then the command number, then the data at index 2.
  // For addMarker, index 2 is the value and index 3 the text.
  const Json& chart = calls[0][2];
  ASSERT_EQ(chart["+"].size(), 5u);  // tomorrow's point never reaches the page
  // Index 4 is today's candle. The page gets milliseconds, so the Unix seconds are multiplied by
  // 1000.
  EXPECT_EQ(chart["+"][4][0].get<int64_t>(), platform::DateTimeToUnix(platform::Date()) * 1000);
  EXPECT_EQ(chart["W00H"], "0");
  EXPECT_EQ(calls[2][2]["SI"].size(), 15u);
  EXPECT_EQ(calls[3][2], marker.Value);
  EXPECT_EQ(calls[3][3], marker.Text);  // exactly the text, quotes and backslash included

  // The page draws the closes as a line, in red on white.
  form->resize(800, 500);
  // Drawing may finish after the calls are recorded, so new pictures are taken until a red pixel
  // turns up. Looking at every second pixel both ways reads a quarter of the picture, and the
  // loose colour limits allow for blended line edges.
  ASSERT_TRUE(Wait([&] {
    const QImage shot = form->EdgeBrowser()->grab().toImage();
    for (int y = 0; y < shot.height(); y += 2) {
      for (int x = 0; x < shot.width(); x += 2) {
        const QColor c = shot.pixelColor(x, y);
        if (c.red() > 200 && c.green() < 60 && c.blue() < 60) return true;
      }
    }
    return false;
  }));

  // Extra values while showing go at once.
  Data::Items::TExtChartValues values;
  values.StockCode = "005930";
  values.Arrays.push_back({.T = 1000, .SPK = 1, .SPKAcc = 2, .FHoldings = 3});
  platform::TMessageManager::DefaultManager().SendMessage(nullptr,
                                                          TMsgExtChartItemReceived(values));
  // Four calls were there before, so a fifth shows that the message alone reached the page, with
  // no new candles.
  calls = WaitCalls(*form, 5);
  EXPECT_EQ(CallNames(calls).back(), "236");
  EXPECT_TRUE(log.Contains("기타차트", "차트|기타차트|005930|삼성전자|Count=1|"));

  // The page's settings go to the file and come back with the next chart.
  tavu_testing::RunPageScript(*form->EdgeBrowser(), R"(postSettings([{"zoom":3,"k":"a'b"}]); 1)",
                              &loop_.Loop());
  // The page posts its settings asynchronously, so the file may appear some time after the script
  // has returned.
  ASSERT_TRUE(Wait([&] { return platform::FileExists(form->ChartSettingsFileName()); }));
  EXPECT_EQ(ReadAll(form->ChartSettingsFileName()), R"([{"zoom":3,"k":"a'b"}])");
  // The chart text is built anew with each delivery, and that is when the saved settings come in.
  DeliverDayCandles("005930");
  EXPECT_NE(form->ChartJsonText().find(R"("UI":[{"zoom":3,"k":"a'b"}])"), std::string::npos);

  // Reopened, the page is loaded again and fed everything kept, extra series last.
  form->close();
  // The marker is passed again with the new choice, and its call is expected again below.
  ChartCore().ShowForm("005930", &marker);
  DeliverDayCandles("005930");
  EXPECT_FALSE(form->WebView2PageLoaded());
  ASSERT_TRUE(Wait([&] { return form->WebView2PageLoaded(); }));
  WaitCalls(*form, 5);
  // The list starts over with the reloaded page, so exactly these five calls are expected and none
  // from the first showing.
  EXPECT_EQ(CallNames(Calls(*form)),
            (std::vector<std::string>{"232", "228", "260", "addMarker", "236"}));
}

TEST_F(ChartPageFeedTest, MalformedOrOversizedMessagesAndSettingsFilesChangeNothing) {
  forms_test::LogRecorder log;
  ChartCore().ShowForm("005930");
  TChartForm* form = FormOf("005930");
  ASSERT_NE(form, nullptr);
  // Three ways to be refused: text that is no JSON, a UI value that is an object instead of an
  // array, and a well-formed message that is too long. In the last, the filler alone reaches the
  // limit and the 11 characters around it go past.
  for (const std::string& message :
       {std::string("not json"), std::string(R"({"UI":{"a":1}})"),
        R"({"UI":[")" + std::string(ChartPage::kMaxWebMessageBytes, 'x') + R"("]})"}) {
    form->DoWebMessage(message);
  }
  EXPECT_FALSE(platform::FileExists(form->ChartSettingsFileName()));
  EXPECT_TRUE(log.Contains("차트", "WebMessage|ignored"));

  // Written before the delivery, because the settings file is read while the chart text is built.
  // The broken content must be left out and logged, and the chart still made.
  ASSERT_TRUE(platform::WriteTextFile(form->ChartSettingsFileName(), "{broken"));
  DeliverDayCandles("005930");
  EXPECT_EQ(form->ChartJsonText().find("\"UI\""), std::string::npos);
  EXPECT_TRUE(log.Contains("차트", "ChartUiSettings|malformed"));
}

}  // namespace
