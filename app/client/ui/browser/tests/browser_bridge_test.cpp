/*
 * Drives the browser host against a loopback server: a chart page is loaded into a real page, and
 * the checks read back by script what that page recorded. Two sources of progress meet here. Retry
 * timers and posted window messages run on the virtual loop, which tests advance by hand, while
 * page loads and script answers come in as Qt events, so WaitFor hands that loop to the event
 * helper as well. Tests with a page go through ShowChart, which starts the engine before creating
 * the browser; the others leave out the step whose absence they check. The engine set-up and the
 * browser list are process-wide, so the fixture resets them after each test.
 */
#include "app/client/ui/browser/browser_helper.h"
#include "app/client/ui/browser/web_engine_setup.h"
#include "app/client/ui/browser/web_engine_browser.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/client/browser_messages.h"
#include "app/client/pub_sub_msg_man.h"
#include "platform/files.h"
#include "platform/message_windows.h"
#include "platform/singletons.h"
#include "testing/page_script.h"
#include "testing/peers/loopback_http_server.h"
#include "testing/qt_app.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace {

using namespace std::chrono_literals;
using tavu_testing::LoopbackHttpServer;

TAVU_QT_TEST_APP();

// The system browser: addresses handed to it are recorded instead of opened.
class SystemBrowser : public QObject {
  Q_OBJECT

 public:
  SystemBrowser() {
    // Qt calls the handler by its name, so "open" has to stay a slot with a single QUrl parameter.
    QDesktopServices::setUrlHandler("http", this, "open");
    QDesktopServices::setUrlHandler("https", this, "open");
  }
  ~SystemBrowser() override {
    // The handlers are registered for the whole process, so they are taken back together with the
    // object that serves them.
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
  }
  std::vector<std::string> opened;

 public slots:
  void open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }
};

// A chart page of our own: it records the program's calls for the test to read by script.
constexpr const char* kChartPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
  window.calls = [];
  function processApp2Web(cmd, param) { calls.push([cmd, param]); }
</script></head><body>
  <a id="outside" href="/elsewhere.html">outside</a>
  <a id="inside" href="/TAVU/chart.html">inside</a>
</body></html>)";

// Owns the server, the loop, the parent widget and a window that plays the owning form. A created
// browser becomes a child of parent_ and is held by browser_ too, so it must be destroyed before
// parent_; otherwise it would be deleted twice.
class BrowserBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.IsRunning());
    LoopbackHttpServer::TReply chart;
    chart.Body = kChartPage;
    chart.ContentType = "text/html; charset=utf-8";
    server_.SetReply("/TAVU/chart.html", chart);
    server_.SetReply("/elsewhere.html", chart);
    // Only the message numbers are kept, in order of arrival, which is enough to check what the
    // browser tells its owner and when.
    form_ = platform::AllocateHWnd(
        [this](platform::WindowMessage& message) { notices_.push_back(message.Msg); }, "TForm");
    parent_.resize(400, 300);
  }
  void TearDown() override {
    // Destroying a browser that has a page posts its closing messages to form_, so the browser
    // goes first, the window next and the singletons last.
    browser_.reset();
    platform::DeallocateHWnd(form_);
    platform::ResetForTesting();
  }

  bool WaitFor(const std::function<bool()>& condition) {
    return tavu_testing::ProcessEventsUntil(condition, tavu_testing::kPageWaitLimit, &loop_.Loop());
  }
  // The answer is JSON text: a string comes back with its quotes, and undefined comes back as
  // null.
  std::string Run(const std::string& script) {
    return tavu_testing::RunPageScript(*browser_, script, &loop_.Loop());
  }

  // A started engine and a browser in parent_ showing the chart page.
  void ShowChart(const std::string& path = "/TAVU/chart.html") {
    ASSERT_TRUE(CEFApplicationEx().StartMainProcess());
    browser_ = std::make_unique<TChromiumEx>();
    ASSERT_TRUE(browser_->CreateBrowserEx(form_, &parent_, "chart"));
    bool loaded = false;
    // A failed navigation leaves loaded false, so the wait below runs to its limit and fails the
    // test.
    browser_->SetOnNavigationCompleted([&](bool success, const std::string&) { loaded = success; });
    // The blanks around the address make the trimming in LoadURLEx part of every test that shows a
    // page.
    browser_->LoadURLEx("  " + server_.Url(path) + " ");
    ASSERT_TRUE(WaitFor([&] { return loaded; }));
    // The handler refers to the local variable loaded, so it must not outlive this function.
    browser_->SetOnNavigationCompleted(nullptr);
  }

  // Declared first and therefore destroyed last, after the members that may still use files below
  // it.
  tavu_testing::TempProgramFolder folder_;
  tavu_testing::VirtualLoop loop_;
  LoopbackHttpServer server_;
  QWidget parent_;
  platform::HWND form_ = nullptr;
  std::vector<platform::UINT> notices_;
  std::unique_ptr<TChromiumEx> browser_;
};

TEST(ChromiumNavigationRuleTest, OnlyAddressesInsideThePageAddressGoAhead) {
  const std::string target = "http://127.0.0.1:8000/TAVU/Chart.html?code=005930";
  const struct {
    bool isPopup;
    const char* url;
    bool allowed;
  } kCases[] = {
      {false, "http://127.0.0.1:8000/TAVU/Chart.html?code=005930", true},
      {false, "HTTP://127.0.0.1:8000/tavu/chart.HTML?CODE=005930", true},
      {false, "  http://127.0.0.1:8000/TAVU/Chart.html ", true},  // a leading part, trimmed
      {false, "http://127.0.0.1:8000/", true},
      {false, "http://127.0.0.1:8000/TAVU/other.html", false},
      {false, "http://evil.example/?http://127.0.0.1:8000/TAVU/Chart.html", false},
      {false, "", false},
      {true, "http://evil.example/", true},  // popups always go ahead
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(TChromiumEx::IsNavigationAllowed(c.isPopup, target, c.url), c.allowed);
  }
}

TEST_F(BrowserBridgeTest, CreationIsRetriedEvery300MsUntilTheEngineRuns) {
  browser_ = std::make_unique<TChromiumEx>();
  EXPECT_FALSE(browser_->CreateBrowserEx(form_, &parent_, "chart"));
  EXPECT_TRUE(browser_->CreateBrowserTimerRunning());
  // The first tick finds the engine still not started, so the attempt fails and the timer stays
  // on, with the next tick due at 600 ms.
  loop_.Advance(300ms);
  EXPECT_FALSE(browser_->WebViewCreated());

  ASSERT_TRUE(CEFApplicationEx().StartMainProcess());
  EXPECT_EQ(CEFApplicationEx().RootPath(), folder_.Path() / "cef");
  // This brings the clock to 599 ms, one short of the second tick; the last millisecond triggers
  // the attempt that succeeds.
  loop_.Advance(299ms);
  EXPECT_FALSE(browser_->WebViewCreated());
  loop_.Advance(1ms);
  EXPECT_TRUE(browser_->WebViewCreated());
  EXPECT_FALSE(browser_->CreateBrowserTimerRunning());
  EXPECT_EQ(browser_->parentWidget(), &parent_);
  // The notice is posted rather than sent, so it reaches the window only once the loop has run.
  ASSERT_TRUE(WaitFor([&] { return !notices_.empty(); }));
  EXPECT_EQ(notices_, std::vector<platform::UINT>{TChromiumEx::kMsgAfterCreated});
}

TEST_F(BrowserBridgeTest, RetryingStopsWhenTheParentIsGone) {
  auto parent = std::make_unique<QWidget>();
  browser_ = std::make_unique<TChromiumEx>();
  EXPECT_FALSE(browser_->CreateBrowserEx(form_, parent.get(), "chart"));
  // The failed attempt returned before reparenting, so the browser is not yet a child of this
  // widget and survives its deletion. The next tick sees the cleared pointer and switches the
  // timer off.
  parent.reset();
  loop_.Advance(300ms);
  EXPECT_FALSE(browser_->CreateBrowserTimerRunning());
  EXPECT_FALSE(browser_->WebViewCreated());
}

TEST_F(BrowserBridgeTest, ClosingTellsTheWindowAndLetsItClose) {
  ShowChart();
  // Drops the notice from the creation, so that only the closing messages are compared below.
  notices_.clear();
  EXPECT_FALSE(browser_->FormCanClose());
  browser_->CloseBrowser(true);
  EXPECT_FALSE(browser_->WebViewCreated());
  EXPECT_TRUE(browser_->FormCanClose());
  // Both messages are still queued when CloseBrowser returns. The window thus handles them when
  // FormCanClose already answers true.
  loop_.RunPending();
  EXPECT_EQ(notices_, (std::vector<platform::UINT>{TChromiumEx::kMsgDestroy, platform::WM_CLOSE}));
}

TEST_F(BrowserBridgeTest, FinalizationClosesTheBrowsersStillOpen) {
  ShowChart();
  auto second = std::make_unique<TChromiumEx>();
  ASSERT_TRUE(second->CreateBrowserEx(form_, &parent_, "second"));
  // Frees the browser list, whose destructor closes the pages but leaves the objects alive. Their
  // own destructors later find no list and no page, and so do nothing twice.
  platform::ResetForTesting();
  EXPECT_FALSE(browser_->WebViewCreated());
  EXPECT_FALSE(second->WebViewCreated());
}

TEST_F(BrowserBridgeTest, App2WebRunsOnAReadyPageOnlyAndOnlyWithJson) {
  ShowChart();
  TBrowserHelper helper(browser_.get());
  // The page loaded before the helper followed it: not ready, nothing runs.
  EXPECT_FALSE(helper.DocumentReady());
  // Dropped rather than kept for later: the call does not turn up in the list read after the page
  // is ready.
  helper.App2Web(232, R"({"a":1})");
  EXPECT_EQ(Run("calls"), "[]");

  // Loading through the helper lets it see the load finish, which makes the document ready. The
  // reload also starts the page with an empty calls list.
  helper.LoadURL(server_.Url("/TAVU/chart.html"), false);
  ASSERT_TRUE(WaitFor([&] { return helper.DocumentReady(); }));
  helper.App2Web(232, R"({"a":1})");
  helper.App2Web(228, "alert(1)");  // no JSON: skipped
  helper.App2Web(234, "[1,2]");
  EXPECT_EQ(Run("calls"), R"([[232,{"a":1}],[234,[1,2]]])");

  // Every helper follows the App2Web topic; an empty text stands for {}.
  PubSubMsgManEx().App2Web().SendMessage(nullptr, TMsgApp2Web(260, ""));
  // Index 2, because only the two JSON calls above were recorded before this one.
  EXPECT_EQ(Run("calls[2]"), R"([260,{}])");
}

TEST_F(BrowserBridgeTest, LocalFilesLoadFromTheProgramFolder) {
  ShowChart();
  std::filesystem::create_directories(folder_.Path() / "html");
  platform::WriteTextFile(folder_.Path() / "html" / "local.html", kChartPage);
  TBrowserHelper helper(browser_.get());
  // The backslash and the capital H have to be mapped to the folder as it was created,
  // html/local.html.
  helper.LoadLocalFile("Html\\local.html");
  // Only LoadURLEx sets the page address, so this also shows that the helper loads local files
  // through it.
  EXPECT_EQ(browser_->TargetURL(), "file://" + (folder_.Path() / "html" / "local.html").string());
  ASSERT_TRUE(WaitFor([&] { return helper.DocumentReady(); }));
  EXPECT_EQ(Run("typeof processApp2Web"), R"("function")");
}

TEST_F(BrowserBridgeTest, TheReadyTimerMarksTheDocumentReadyAfterOneSecond) {
  // No browser is attached: the ready timer and the debug switch work without a page.
  TBrowserHelper helper(nullptr);
  helper.EnableDocumentReady();
  loop_.Advance(999ms);
  EXPECT_FALSE(helper.DocumentReady());
  loop_.Advance(1ms);
  EXPECT_TRUE(helper.DocumentReady());

  helper.SetIsDebugMode(true);
  EXPECT_TRUE(helper.RefreshEnabled());
  helper.SetIsDebugMode(false);
  EXPECT_FALSE(helper.RefreshEnabled());
}

TEST_F(BrowserBridgeTest, Web2AppSendsTheParameterAsAnObjectOrNone) {
  TBrowserHelper helper(nullptr);
  // A missing object and an empty one are different results here: a null ParamJO becomes nullopt,
  // an empty object the text "{}". The text is taken inside the handler, so the checks do not
  // depend on how long the message lives.
  struct Seen {
    int cmd;
    std::optional<std::string> object;
  };
  std::vector<Seen> seen;
  const auto id =
      PubSubMsgManEx().Web2App().Subscribe<TMsgWeb2App>([&](const void*, const TMsgWeb2App& msg) {
        seen.push_back({msg.Cmd, msg.ParamJO ? std::optional<std::string>(msg.ParamJO->dump())
                                             : std::nullopt});
      });
  // Reaches only the Web2App topic's subscribers.
  int onDefault = 0;
  const auto defaultId = platform::TMessageManager::DefaultManager().Subscribe<TMsgWeb2App>(
      [&](const void*, const TMsgWeb2App&) { ++onDefault; });

  // The four parameters cover the cases in turn: empty text, an object with blanks around it,
  // broken JSON, and valid JSON that is no object. The answer is "{}" for each, so only the
  // message tells them apart.
  EXPECT_EQ(helper.Web2App(228, ""), "{}");
  EXPECT_EQ(helper.Web2App(232, R"(  {"code":"005930"} )"), "{}");
  EXPECT_EQ(helper.Web2App(234, R"({"code":)"), "{}");
  EXPECT_EQ(helper.Web2App(236, "[1]"), "{}");
  // Both handlers refer to local variables and must be gone before the test returns.
  PubSubMsgManEx().Web2App().Unsubscribe<TMsgWeb2App>(id);
  platform::TMessageManager::DefaultManager().Unsubscribe<TMsgWeb2App>(defaultId);

  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].cmd, 228);
  EXPECT_FALSE(seen[0].object.has_value());
  EXPECT_EQ(seen[1].object, R"({"code":"005930"})");
  EXPECT_EQ(seen[2].object, "{}");  // malformed: still sent, with an empty object
  EXPECT_EQ(seen[3].object, "{}");
  EXPECT_EQ(onDefault, 0);
}

TEST_F(BrowserBridgeTest, ThePageCallsWeb2AppWithTwoArgumentsOnly) {
  struct Call {
    int cmd;
    std::string params;
    std::optional<std::string> object;
  };
  std::vector<Call> calls;
  CEFApplicationEx().SetOnWeb2App(
      [&](int cmd, const std::string& params, const TJsonObject* paramJO) {
        // paramJO is valid during the call only, so its content is copied out as text here.
        calls.push_back(
            {cmd, params, paramJO ? std::optional<std::string>(paramJO->dump()) : std::nullopt});
      });
  ShowChart();
  EXPECT_EQ(Run("web2app(232, '{\"a\":1}')"), R"("Cmd=232, Params={\"a\":1}")");
  // With three arguments or one, the page function returns undefined before it contacts the
  // program.
  EXPECT_EQ(Run("web2app(7, 'x', 'extra')"), "null");
  EXPECT_EQ(Run("web2app(9)"), "null");
  EXPECT_EQ(Run("web2app(228, 'not json')"), R"("Cmd=228, Params=not json")");
  // web2app answers the page at once, while the call to the program follows over the channel. The
  // second entry being command 228 shows that 7 and 9 were not sent in between.
  ASSERT_TRUE(WaitFor([&] { return calls.size() == 2; }));
  EXPECT_EQ(calls[0].cmd, 232);
  EXPECT_EQ(calls[0].params, R"({"a":1})");
  EXPECT_EQ(calls[0].object, R"({"a":1})");
  EXPECT_EQ(calls[1].cmd, 228);
  EXPECT_FALSE(calls[1].object.has_value());
}

TEST_F(BrowserBridgeTest, ExecFunctionReachesTheRegisteredCallback) {
  std::vector<std::pair<std::string, std::string>> results;
  CEFApplicationEx().SetOnExecFuncResult([&](const std::string& name, const std::string& result) {
    results.emplace_back(name, result);
  });
  ShowChart();

  // Nothing registered yet: not handled.
  EXPECT_FALSE(CEFApplicationEx().ProcessMessageReceived("execfunction", 1, ""));

  Run(R"(window.execCalls = [];
    register(function (cmd, params) { execCalls.push([cmd, params]); return 'done ' + cmd; });
    register(1, 2);)");  // two arguments: not handled, the first callback stays
  // The registration reaches the program over the channel; one probe once it has.
  bool probed = false;
  // The probe returns false until the registration has arrived and true once its script is handed
  // to the page. The flag then stops further probes, so a single answer has to be cleared before
  // the real command.
  ASSERT_TRUE(WaitFor([&] {
    if (!probed) probed = CEFApplicationEx().ProcessMessageReceived("execfunction", 0, "probe");
    return !results.empty();
  }));
  results.clear();

  // The quotes and brackets would end a script string if the text were pasted in unescaped. It
  // must reach the callback unchanged, as data.
  browser_->ExecCmdByMsg(232, R"({"a":"'); alert(1); ('"})");
  ASSERT_TRUE(WaitFor([&] { return !results.empty(); }));
  // The result is JSON text, so the returned string keeps its quotes.
  EXPECT_EQ(results[0], (std::pair<std::string, std::string>{"execfunction", "\"done 232\""}));
  EXPECT_EQ(Run("execCalls[execCalls.length - 1]"), R"([232,"{\"a\":\"'); alert(1); ('\"}"])");
  EXPECT_FALSE(CEFApplicationEx().ProcessMessageReceived("other", 1, ""));

  // A callback without an answer hands nothing on.
  Run("register(function () {});");
  // The new callback replaces the old one inside the page. The program already knows this page, so
  // there is no registration to wait for.
  results.clear();
  browser_->ExecCmdByMsg(1, "{}");
  // Serves as a barrier: this script is run after the command's, so its answer is expected after
  // any answer the command could give.
  EXPECT_EQ(Run("'flushed'"), R"("flushed")");
  EXPECT_TRUE(results.empty());
}

TEST_F(BrowserBridgeTest, ExecCmdByMsgWithoutAPageSendsNothing) {
  browser_ = std::make_unique<TChromiumEx>();
  // Returns before anything reaches CEFApplicationEx(), so neither an engine nor a window is
  // needed.
  browser_->ExecCmdByMsg(232, "{}");  // logged only
  EXPECT_FALSE(browser_->WebViewCreated());
}

TEST_F(BrowserBridgeTest, PopupsOpenInTheSystemBrowserAndOtherSchemesNowhere) {
  SystemBrowser system;
  ShowChart();
  Run("window.open('/TAVU/popup.html'); window.open('javascript:alert(1)');"
      "window.open('file:///etc/passwd'); window.open('https://example.com/news');");
  // The allowed addresses are the first and the last of the four, so the two refused ones have
  // already been dealt with when the second is recorded.
  ASSERT_TRUE(WaitFor([&] { return system.opened.size() == 2; }));
  EXPECT_EQ(system.opened[0], server_.Url("/TAVU/popup.html"));
  EXPECT_EQ(system.opened[1], "https://example.com/news");
  EXPECT_EQ(Run("location.pathname"), R"("/TAVU/chart.html")");
}

TEST_F(BrowserBridgeTest, NavigationsOutsideThePageAddressAreCancelled) {
  // The query matters: the inside link lacks it and so is a leading part of this page address,
  // which lets it through.
  ShowChart("/TAVU/chart.html?code=005930");
  std::vector<std::string> completed;
  browser_->SetOnNavigationCompleted(
      [&](bool, const std::string& uri) { completed.push_back(uri); });
  // The refused link is clicked first; had it gone through, its address would show up in completed
  // or in the server's requests.
  Run("document.getElementById('outside').click()");
  Run("document.getElementById('inside').click()");
  ASSERT_TRUE(WaitFor([&] { return !completed.empty(); }));
  EXPECT_EQ(completed, std::vector<std::string>{server_.Url("/TAVU/chart.html")});
  size_t elsewhere = 0;
  // Adds one for each matching request; zero means the navigation was stopped before it reached
  // the server.
  for (const auto& request : server_.Requests()) elsewhere += request.Path == "/elsewhere.html";
  EXPECT_EQ(elsewhere, 0u);
}

}  // namespace

#include "browser_bridge_test.moc"
