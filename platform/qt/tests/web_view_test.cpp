/*
 * Runs a TEdgeBrowser against an HTTP server on the loopback address and checks page creation,
 * navigation, scripts, messages and painting. The fixture's callbacks append what they are told to
 * created_, completions_ and messages_. Results arrive through the Qt event loop, so a test sets
 * the server's replies, starts an action and waits with ProcessEventsUntil until a record has
 * grown. RequestsFor then asks the server what was really fetched, which tells a cancelled or
 * cached navigation from one that went out.
 */
#include "platform/qt/web_view.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/page_script.h"
#include "testing/peers/loopback_http_server.h"
#include "testing/qt_app.h"

namespace platform::qt {
namespace {

TAVU_QT_TEST_APP();

using tavu_testing::LoopbackHttpServer;
using tavu_testing::ProcessEventsUntil;

// The body goes in unescaped, so a test can pass scripts and markup. The charset is named in both
// the header and the page, since several tests compare Korean text.
LoopbackHttpServer::TReply Html(std::string body) {
  LoopbackHttpServer::TReply reply;
  reply.Body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" +
               std::move(body) + "</body></html>";
  reply.ContentType = "text/html; charset=utf-8";
  return reply;
}

// The end of one navigation. A failed one still carries the address that was asked for.
struct Completion {
  bool success;
  std::string uri;
};

// A browser with its events recorded, over a loopback server.
class WebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so no test waits for a server
    // that is not there.
    ASSERT_TRUE(server_.IsRunning());
    browser_.resize(400, 300);
    browser_.SetOnCreateWebViewCompleted([this](bool success) { created_.push_back(success); });
    browser_.SetOnNavigationCompleted([this](bool success, const std::string& uri) {
      completions_.push_back({success, uri});
    });
    browser_.SetOnWebMessageReceived([this](const std::string& text, bool wasString) {
      // wasString tells a posted string from any other value, which arrives as JSON text.
      messages_.emplace_back(text, wasString);
    });
  }

  // Navigates and waits for the navigation's end; false when it never ended.
  bool Load(const std::string& uri) {
    // Waiting for growth, not for a first entry, lets a test load several pages in turn. A test
    // that replaces the completion handler must go on filling completions_, or this wait cannot
    // see the end.
    const size_t before = completions_.size();
    browser_.Navigate(uri);
    return ProcessEventsUntil([&] { return completions_.size() > before; });
  }

  // The answer is JSON, so a string result comes with its quotes: the path /first.html is compared
  // with "\"/first.html\"".
  std::string Run(const std::string& script) {
    return tavu_testing::RunPageScript(browser_, script);
  }

  // Counts all messages since the start of the test, not just those after the call.
  bool WaitForMessages(size_t count) {
    return ProcessEventsUntil([&] { return messages_.size() >= count; });
  }

  // Compares the whole path and counts from the server's start, so requests of earlier loads in
  // the same test are included.
  size_t RequestsFor(const std::string& path) const {
    size_t n = 0;
    for (const auto& request : server_.Requests()) n += request.Path == path ? 1 : 0;
    return n;
  }

  // Declared before the browser, so it is destroyed after it and is there for as long as the
  // browser lives.
  LoopbackHttpServer server_;
  TEdgeBrowser browser_;
  std::vector<bool> created_;
  std::vector<Completion> completions_;
  std::vector<std::pair<std::string, bool>> messages_;
};

TEST_F(WebViewTest, MakesThePageOnceAndReportsItFromTheEventLoop) {
  EXPECT_FALSE(browser_.WebViewCreated());
  browser_.CreateWebView();
  EXPECT_TRUE(browser_.WebViewCreated());
  EXPECT_TRUE(created_.empty());  // never inside the call
  ASSERT_TRUE(ProcessEventsUntil([&] { return !created_.empty(); }));
  EXPECT_EQ(created_, std::vector<bool>{true});

  browser_.CreateWebView();
  // Creation is not counted: after two CreateWebView calls one close is enough.
  browser_.CloseWebView();
  EXPECT_FALSE(browser_.WebViewCreated());
  EXPECT_EQ(browser_.LocationURL(), "");
}

TEST_F(WebViewTest, ThePageMayBeClosedFromItsOwnEventAndMadeAgain) {
  server_.SetReply("/page.html", Html("<p>page</p>"));
  // Takes the place of the fixture's handler, so it has to record the completion itself for Load
  // to return.
  browser_.SetOnNavigationCompleted([&](bool success, const std::string& uri) {
    completions_.push_back({success, uri});
    // Runs while the page's own event is still being delivered, so closing must not pull the page
    // away from under the code that raised it.
    browser_.CloseWebView();
  });
  ASSERT_TRUE(Load(server_.Url("/page.html")));
  EXPECT_FALSE(browser_.WebViewCreated());
  // Navigate makes a page when there is none, and the handler set before the close serves the new
  // page too.
  ASSERT_TRUE(Load(server_.Url("/page.html")));  // a new page
  EXPECT_EQ(completions_.size(), 2u);
  EXPECT_TRUE(completions_.back().success);
}

TEST_F(WebViewTest, CreationFailsWhenTheEngineHelperIsMissing) {
  ::setenv("QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess", 1);
  // Creation is tried and fails within this call, so the variable is needed only around it.
  // Removing it at once lets later tests in this process find the real helper.
  browser_.Navigate(server_.Url("/page.html"));
  ::unsetenv("QTWEBENGINEPROCESS_PATH");
  EXPECT_FALSE(browser_.WebViewCreated());
  ASSERT_TRUE(ProcessEventsUntil([&] { return !created_.empty(); }));
  // The failure comes as an event with false, in the same way as a success, and the navigation is
  // dropped without a request.
  EXPECT_EQ(created_, std::vector<bool>{false});
  EXPECT_EQ(RequestsFor("/page.html"), 0u);
}

TEST_F(WebViewTest, NavigationsReportSuccessOrFailureWithTheAddress) {
  server_.SetReply("/page.html", Html("<p>page</p>"));
  LoopbackHttpServer::TReply missing = Html("<p>not here</p>");
  // The server does answer with a page here; the status alone makes the navigation a failure.
  missing.Status = 404;
  server_.SetReply("/missing.html", missing);
  std::string closedPort;
  {
    // The inner server is destroyed at the end of the block, which leaves an address where nothing
    // listens any more.
    LoopbackHttpServer gone;
    closedPort = gone.Url("/page.html");
  }

  ASSERT_TRUE(Load(server_.Url("/page.html")));
  EXPECT_TRUE(completions_.back().success);
  EXPECT_EQ(completions_.back().uri, server_.Url("/page.html"));
  EXPECT_EQ(browser_.LocationURL(), server_.Url("/page.html"));

  ASSERT_TRUE(Load(server_.Url("/missing.html")));
  EXPECT_FALSE(completions_.back().success);

  ASSERT_TRUE(Load(closedPort));
  EXPECT_FALSE(completions_.back().success);
  EXPECT_EQ(completions_.back().uri, closedPort);
  // No built-in error page took the failed page's place.
  EXPECT_EQ(Run("document.documentElement.innerText.indexOf('ERR_') < 0"), "true");
}

TEST_F(WebViewTest, PostedStringsArriveAsTheyAreOtherValuesAsJson) {
  // The first messages go before the channel is up; they arrive in order all the same.
  server_.SetReply("/post.html", Html(R"(<script>
    chrome.webview.postMessage('eyJjbWQiOjd9');
    chrome.webview.postMessage({a: [1, '한글'], b: null});
    chrome.webview.postMessage(5);
    setTimeout(function () {
      chrome.webview.postMessage('"quoted"');
      chrome.webview.postMessage(undefined);
      chrome.webview.postMessage(true);
    }, 200);
  </script>)"));
  ASSERT_TRUE(Load(server_.Url("/post.html")));
  // Three messages are sent while the page is parsed and three more 200 ms later.
  ASSERT_TRUE(WaitForMessages(6));
  // A posted string keeps its own quotes and is marked true. Other values come as JSON text marked
  // false, and undefined, which JSON cannot express, comes as null.
  const std::vector<std::pair<std::string, bool>> expected = {
      {"eyJjbWQiOjd9", true}, {R"({"a":[1,"한글"],"b":null})", false},
      {"5", false},           {"\"quoted\"", true},
      {"null", false},        {"true", false}};
  EXPECT_EQ(messages_, expected);
}

TEST_F(WebViewTest, ScriptDialogsReturnAtOnceAndNeverBlockThePage) {
  server_.SetReply("/alert.html", Html(R"(<script>
    alert('알림');
    var confirmed = confirm('sure?');
    var answer = prompt('name?', 'x');
    chrome.webview.postMessage('after ' + confirmed + ' ' + answer);
  </script>)"));
  ASSERT_TRUE(Load(server_.Url("/alert.html")));
  // The message is posted after all three dialogs, so a dialog that waited for a user would make
  // this wait fail.
  ASSERT_TRUE(WaitForMessages(1));
  // confirm answers as if cancelled, and prompt gives null and not its default 'x'.
  EXPECT_EQ(messages_[0].first, "after false null");
}

TEST_F(WebViewTest, TheNavigationFilterSeesEveryNavigationAndCancels) {
  server_.SetReply("/first.html", Html(R"(<a id="go" href="/second.html">go</a>)"));
  server_.SetReply("/second.html", Html("<p>second</p>"));
  std::vector<TNavigationStartingArgs> seen;
  bool refuseSecond = true;
  browser_.SetOnNavigationStarting([&](const TNavigationStartingArgs& args, bool& cancel) {
    seen.push_back(args);
    // Captured by reference, so changing refuseSecond later changes the filter already in place.
    cancel = refuseSecond && args.Uri.ends_with("/second.html");
  });
  ASSERT_TRUE(Load(server_.Url("/first.html")));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().Uri, server_.Url("/first.html"));
  EXPECT_TRUE(seen.back().IsMainFrame);
  EXPECT_FALSE(seen.back().IsRedirected);

  // Both counts are taken before the click, so the waits below react only to what the click
  // causes.
  const size_t completed = completions_.size();
  const size_t starts = seen.size();
  browser_.ExecuteScript("document.getElementById('go').click()");
  ASSERT_TRUE(ProcessEventsUntil([&] { return seen.size() > starts; }));
  EXPECT_EQ(seen.back().Uri, server_.Url("/second.html"));
  EXPECT_EQ(Run("location.pathname"), "\"/first.html\"");
  // A cancelled navigation reports no completion, so Load would wait in vain here; the test waits
  // for the filter call instead.
  EXPECT_EQ(completions_.size(), completed);
  EXPECT_EQ(RequestsFor("/second.html"), 0u);

  refuseSecond = false;
  browser_.ExecuteScript("document.getElementById('go').click()");
  ASSERT_TRUE(ProcessEventsUntil([&] { return completions_.size() > completed; }));
  EXPECT_EQ(browser_.LocationURL(), server_.Url("/second.html"));
}

TEST_F(WebViewTest, NewWindowsAreReportedAndNeverOpened) {
  server_.SetReply("/opener.html", Html(R"(<a id="blank" href="/popup2.html" target="_blank">x</a>
    <script>window.open('/popup1.html');</script>)"));
  server_.SetReply("/popup1.html", Html("popup"));
  server_.SetReply("/popup2.html", Html("popup"));
  std::vector<std::string> requested;
  browser_.SetOnNewWindowRequested([&](const std::string& uri, bool& handled) {
    requested.push_back(uri);
    handled = true;
  });
  ASSERT_TRUE(Load(server_.Url("/opener.html")));
  // The first request comes from the script in the page, the second from a click on a link with a
  // target. Both ways of opening a window must reach the same callback.
  ASSERT_TRUE(ProcessEventsUntil([&] { return requested.size() == 1; }));
  browser_.ExecuteScript("document.getElementById('blank').click()");
  ASSERT_TRUE(ProcessEventsUntil([&] { return requested.size() == 2; }));
  EXPECT_EQ(requested[0], server_.Url("/popup1.html"));
  EXPECT_EQ(requested[1], server_.Url("/popup2.html"));

  // Nothing loaded the popups, and this page stayed.
  EXPECT_EQ(Run("location.pathname"), "\"/opener.html\"");
  EXPECT_EQ(RequestsFor("/popup1.html") + RequestsFor("/popup2.html"), 0u);
}

TEST_F(WebViewTest, ScriptsAnswerJsonAndFailuresAnswerNull) {
  server_.SetReply("/page.html", Html(""));
  std::optional<std::string> beforePage;
  // Asked before any page exists. Load then runs the event loop, so a late answer would have had
  // its chance to arrive before the check.
  browser_.ExecuteScript("1", [&](const std::string& json) { beforePage = json; });
  ASSERT_TRUE(Load(server_.Url("/page.html")));
  EXPECT_FALSE(beforePage.has_value());  // no page: nothing runs

  EXPECT_EQ(Run("1 + 1"), "2");
  // The result is a string that ends in a quote, and the JSON form escapes that quote.
  EXPECT_EQ(Run("'삼성' + \"\\\"\""), "\"삼성\\\"\"");
  // The parentheses make the braces an object; without them the script would be read as a block.
  EXPECT_EQ(Run("({a: [true, null], b: 'x'})"), R"({"a":[true,null],"b":"x"})");
  EXPECT_EQ(Run("undefined"), "null");
  // A thrown error and a script that cannot be parsed give the same null as undefined, so a caller
  // cannot tell them apart by the answer.
  EXPECT_EQ(Run("throw new Error('x')"), "null");
  EXPECT_EQ(Run("this is not javascript"), "null");
}

TEST_F(WebViewTest, ATextPageResolvesItsAddressesAgainstTheBase) {
  server_.SetReply("/folder/style.css", [] {
    LoopbackHttpServer::TReply reply;
    reply.Body = "p { display: none !important; }";
    reply.ContentType = "text/css";
    return reply;
  }());
  const size_t before = completions_.size();
  // The page itself is never fetched; only its relative style.css is, which the base address turns
  // into /folder/style.css.
  browser_.NavigateToString(
      "<html><head><link rel=stylesheet href=\"style.css\"></head><body><p id=x>삼성</p></body>"
      "</html>",
      server_.Url("/folder/page.html"));
  ASSERT_TRUE(ProcessEventsUntil([&] { return completions_.size() > before; }));
  EXPECT_EQ(Run("document.getElementById('x').textContent"), "\"삼성\"");
  // The computed style shows that the sheet was applied, not merely requested.
  EXPECT_EQ(Run("getComputedStyle(document.getElementById('x')).display"), "\"none\"");
  EXPECT_EQ(RequestsFor("/folder/style.css"), 1u);
}

TEST_F(WebViewTest, ClearingTheCacheFetchesCachedPagesAgain) {
  LoopbackHttpServer::TReply cached = Html("<p>cached</p>");
  // Lets the engine reuse the page for an hour without asking the server.
  cached.Headers = {{"Cache-Control", "max-age=3600"}};
  server_.SetReply("/cached.html", cached);
  server_.SetReply("/other.html", Html("<p>other</p>"));

  ASSERT_TRUE(Load(server_.Url("/cached.html")));
  // Going elsewhere in between makes the next load a new visit, since navigating to the address
  // already shown may be treated as a reload.
  ASSERT_TRUE(Load(server_.Url("/other.html")));
  ASSERT_TRUE(Load(server_.Url("/cached.html")));
  EXPECT_EQ(RequestsFor("/cached.html"), 1u);  // the second visit came from the cache

  // Navigations right after the clear wait for it (one started during it would never end).
  browser_.ClearBrowserCache();
  ASSERT_TRUE(Load(server_.Url("/other.html")));
  ASSERT_TRUE(Load(server_.Url("/cached.html")));
  // One request before the clear and one after it.
  EXPECT_EQ(RequestsFor("/cached.html"), 2u);
}

TEST_F(WebViewTest, AFailedPageProcessIsReportedWithItsKind) {
  std::vector<TWebProcessFailedKind> failures;
  browser_.SetOnProcessFailed([&](TWebProcessFailedKind kind) { failures.push_back(kind); });
  server_.SetReply("/page.html", Html(""));
  ASSERT_TRUE(Load(server_.Url("/page.html")));
  // Chromium ends its render process on purpose at this address. Navigate is used and not Load, as
  // the test waits for the failure event and not for a completion.
  browser_.Navigate("chrome://crash");
  ASSERT_TRUE(ProcessEventsUntil([&] { return !failures.empty(); }));
  EXPECT_EQ(failures[0], TWebProcessFailedKind::RenderProcessExited);
  // Pins the number as well as the name, so a reordered enum fails here.
  EXPECT_EQ(static_cast<int>(failures[0]), 1);
}

// Answers the page; its slot is published over the channel.
class Probe : public QObject {
  Q_OBJECT

 public:
  std::vector<std::string> calls;

 public slots:
  // The page can call this because it is a public slot known to Qt's meta-object system; the .moc
  // include at the end supplies that for a class declared in a .cpp file. The returned string
  // becomes the value of the page's promise.
  QString hello(const QString& who) {
    calls.push_back(who.toStdString());
    return QStringLiteral("hi ") + who;
  }
};

TEST_F(WebViewTest, DocumentScriptsRunFirstAndReachHostObjects) {
  Probe probe;
  browser_.AddHostObjectToScript("probe", &probe);
  // Document scripts run in the order they were added and before the page's own, so the page can
  // already read preset.
  browser_.AddScriptToExecuteOnDocumentCreated("window.preset = 'set before the page';");
  browser_.AddScriptToExecuteOnDocumentCreated(R"(
    throw new Error('a failing script does not stop the next');)");
  browser_.AddScriptToExecuteOnDocumentCreated(R"(
    chrome.webview.whenHostObjectsReady(function (objects) {
      objects.probe.hello('page').then(function (answer) {
        chrome.webview.postMessage(answer);
      });
    });)");
  server_.SetReply("/host.html", Html(R"(<script>
    chrome.webview.postMessage(String(window.preset));</script>)"));
  ASSERT_TRUE(Load(server_.Url("/host.html")));
  // The page's own script posts first. The second message has to go to the probe and back, so it
  // follows.
  ASSERT_TRUE(WaitForMessages(2));
  EXPECT_EQ(messages_[0].first, "set before the page");
  EXPECT_EQ(messages_[1].first, "hi page");
  EXPECT_EQ(probe.calls, std::vector<std::string>{"page"});
}

TEST_F(WebViewTest, ThePageIsPaintedIntoTheWidget) {
  server_.SetReply("/red.html", Html(R"(<style>html, body { margin: 0; height: 100%;
    background: rgb(226, 30, 40); }</style>)"));
  browser_.show();
  ASSERT_TRUE(Load(server_.Url("/red.html")));
  const QPoint middle(browser_.width() / 2, browser_.height() / 2);
  const QColor red(226, 30, 40);
  // The engine paints a frame or two after the load ends.
  QImage shot;
  // The result is not checked, because PixelIs judges the last shot either way and fails if the
  // colour never came.
  ProcessEventsUntil([&] {
    shot = browser_.grab().toImage();
    return shot.pixelColor(middle) == red;
  });
  EXPECT_TRUE(tavu_testing::PixelIs(shot, middle, red, "page"));
}

TEST_F(WebViewTest, ThePageOffersNoContextMenu) {
  browser_.CreateWebView();
  const QList<QWidget*> children = browser_.findChildren<QWidget*>();
  bool found = false;
  for (QWidget* child : children) {
    // Matches by class name over children at any depth, so the test needs no header of the web
    // engine.
    if (QString(child->metaObject()->className()) != QStringLiteral("QWebEngineView")) continue;
    found = true;
    EXPECT_EQ(child->contextMenuPolicy(), Qt::NoContextMenu);
  }
  // Without this the test would pass when no view was found and no policy was checked.
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace platform::qt

#include "web_view_test.moc"
