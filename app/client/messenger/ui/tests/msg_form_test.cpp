/*
 * Tests the messenger window end to end against loopback servers: a test page stands in for the
 * real one and records the calls the window makes to it. Input goes in as broadcast messages, web
 * messages from the page or direct calls on the form. The results are read from the recorded page
 * calls, the log, the HTTP requests and the frames the servers received. The fixture sets up
 * servers, settings and log capture before a test and takes windows, listeners and log hook down
 * afterwards. Much of this arrives asynchronously, so tests wait for a visible effect before they
 * check it.
 */
#include "app/client/messenger/ui/msg_form.h"

#include <gtest/gtest.h>

#include <Magick++.h>

#include <QApplication>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/client/member_websocket_client.h"
#include "app/client/messenger/messenger_client.h"
#include "app/client/messenger/messenger_messages.h"
#include "app/client/messenger/messenger_msg_items_core.h"
#include "app/client/messenger/messenger_settings.h"
#include "app/client/messenger/messenger_utils.h"
#include "app/client/messenger/ui/msg_form_core.h"
#include "app/client/messenger/ui/msg_image_viewer_form.h"
#include "app/client/messenger/ui/msg_links.h"
#include "app/client/messenger/ui/msg_upload.h"
#include "app/client/server_settings.h"
#include "app/foundation/my_log.h"
#include "app/foundation/ui/toast_form.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/qt/web_view.h"
#include "platform/singletons.h"
#include "testing/page_script.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/peers/loopback_http_server.h"
#include "testing/qt_app.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace Items = Shared::Data::Items;

namespace {

using tavu_testing::LoopbackHttpServer;
using Json = nlohmann::json;

TAVU_QT_TEST_APP();

// The first two repeat the colours in the style sheet of kMsgPage. The layout test compares a
// pixel for exact equality, so a change in one place needs the same change in the other.
const QColor kPageBackground(250, 250, 250);
const QColor kMsgColor(30, 120, 200);
const QColor kTitleColor(40, 60, 110);

// The messenger page of our own: `tavuMsg` records every call (the message objects decoded) for
// the test to read by script, draws each message as a block, and post() sends a web message.
constexpr const char* kMsgPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><style>
  html, body { margin: 0; height: 100%; background: rgb(250, 250, 250); }
  .msg { height: 40px; margin: 4px; background: rgb(30, 120, 200); }
</style><script>
  window.calls = [];
  function decode(b64) { return JSON.parse(decodeURIComponent(escape(atob(b64)))); }
  function list() { return document.getElementById('list'); }
  window.tavuMsg = {
    clear: function () { calls.push(['clear']); list().innerHTML = ''; },
    beginUpdate: function () { calls.push(['beginUpdate']); },
    addMsg: function (b64, inList) {
      calls.push(['addMsg', decode(b64), inList]);
      var block = document.createElement('div'); block.className = 'msg'; list().appendChild(block);
    },
    endUpdate: function () { calls.push(['endUpdate']); },
    scrollDown: function () { calls.push(['scrollDown']); },
    delMsg: function (b64) { calls.push(['delMsg', decode(b64)]); }
  };
  function post(object) {
    chrome.webview.postMessage(btoa(unescape(encodeURIComponent(JSON.stringify(object)))));
  }
</script></head><body><div id="list"></div>
  <a id="away" href="/elsewhere.html">away</a></body></html>)";

// showImage only records the address and loads no picture, so the viewer test needs no image on
// the server.
constexpr const char* kViewerPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
  window.calls = [];
  window.imageViewer = { showImage: function (url) { calls.push(url); } };
</script></head><body></body></html>)";

constexpr const char* kUploadAnswer =
    R"([["CP1","E1","2026-12-16T00:00:00.000Z","up.png"],"up.png","http://h/_imgs_/up.png"])";

// The system browser and the desktop's file opener: what is handed to them is recorded.
class Desktop : public QObject {
  Q_OBJECT

 public:
  // URL handlers are registered with Qt for the whole process, and the slot is named as text. This
  // needs Q_OBJECT, the slot section and the moc include at the end, as a mismatch would not fail
  // to compile.
  Desktop() {
    QDesktopServices::setUrlHandler("http", this, "open");
    QDesktopServices::setUrlHandler("https", this, "open");
    messenger_ui::SetOpenLocalFileProc(
        [this](const std::filesystem::path& file) { files.push_back(file); });
  }
  // Both registrations hold a pointer to this object, so they must be undone before it goes away.
  ~Desktop() override {
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
    messenger_ui::SetOpenLocalFileProc(nullptr);
  }
  std::vector<std::string> opened;
  std::vector<std::filesystem::path> files;

 public slots:
  void open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }
};

// The id appears in the title as well, which keeps messages apart in a failure report.
TMessengerMsg Msg(int64_t id, TMessengerMsgType type, const std::string& cpId,
                  const std::string& chId) {
  TMessengerMsg msg;
  msg.InfoData.MsgId = id;
  msg.InfoData.MsgType = type;
  msg.InfoData.CpId = cpId;
  msg.InfoData.ChId = chId;
  msg.MsgData.Title = "제목 " + std::to_string(id);
  msg.MsgData.Body = "본문";
  msg.MsgData.Date = platform::Now();
  return msg;
}

Items::TCPExpertData Expert(const std::string& cpId, const std::string& expId) {
  Items::TCPExpertData data;
  data.CpId = cpId;
  data.ExpId = expId;
  data.ExpName = "김전문";
  data.CpName = "테스트증권";
  return data;
}
// An empty expert id makes the data stand for the company itself. The window title then carries
// CpName instead of ExpName.
Items::TCPExpertData Company(const std::string& cpId) { return Expert(cpId, ""); }

// log_ and its mutex are declared last and so destroyed first, while the logger may call from
// another thread. TearDown therefore has to remove the log hook before the members go.
class MsgFormTest : public ::testing::Test {
 protected:
  // The servers are checked first because the ports they listen on are written into the settings
  // further down.
  void SetUp() override {
    ASSERT_TRUE(http_.IsRunning());
    ASSERT_TRUE(app_.IsRunning());
    platform::ResetForTesting();
    dialogs_ = std::make_shared<platform::HeadlessDialogs>();
    platform::SetDialogs(dialogs_);
    ServerSettings().Host = "127.0.0.1";
    ServerSettings().HttpPort = static_cast<uint16_t>(http_.Port());
    ServerSettings().MemberWebSocketPort = app_.MemberPort();
    // The settings object belongs to the fixture and is handed over by address. A test can
    // therefore read back from settings_ what the messenger stored.
    MessengerSettings().Init(&settings_, nullptr);
    const auto html = [](const char* body) {
      LoopbackHttpServer::TReply reply;
      reply.Body = body;
      reply.ContentType = "text/html; charset=utf-8";
      return reply;
    };
    http_.SetReply("/TAVU/msg/msg.html", html(kMsgPage));
    http_.SetReply("/TAVU/msg/viewer.html", html(kViewerPage));
    http_.SetReply("/elsewhere.html", html("elsewhere"));
    // Uploads get this one answer until a test sets another for the same path, as the upload test
    // does for its last file.
    LoopbackHttpServer::TReply answer;
    answer.Body = kUploadAnswer;
    http_.SetReply("/TAVU/_imgs_/_upload_/", answer);
    // The logger hands over a view, so the text is copied into log_ under the lock.
    MyDebug().SetOnLog([this](TMyLog*, int, std::string_view message, std::string_view) {
      std::scoped_lock lock(log_mutex_);
      log_.emplace_back(message);
    });
  }

  void TearDown() override {
    // Deleting one window may delete another that it owns. A QPointer turns null in that case, and
    // deleting null does nothing, so no window is deleted twice.
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (dynamic_cast<TMsgForm*>(w) || dynamic_cast<TMsgImageViewerForm*>(w)) windows.emplace_back(w);
    }
    for (const QPointer<QWidget>& w : windows) delete w.data();
    // Toasts run their timers on the test's loop: gone before it.
    Send(TMsgCloseAllToastForm());
    // No event loop runs at this point, so objects given to deleteLater() are destroyed only
    // because these events are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The listeners hold references to locals of the test body, which has ended. None may stay
    // registered for the next test.
    for (const auto& [type, id] : subscriptions_) {
      platform::TMessageManager::DefaultManager().Unsubscribe(type, id);
    }
    // The hook captures the fixture. It goes only after windows and toasts are closed, so that
    // what they log while closing is still checked below.
    MyDebug().SetOnLog({});
    {
      // The upload password goes nowhere but the request.
      std::scoped_lock lock(log_mutex_);
      for (const std::string& line : log_) {
        EXPECT_EQ(line.find(TMessengerSettings::kDefaultUploadPassword), std::string::npos)
            << line;
      }
    }
    platform::SetDialogs(nullptr);
    platform::ResetForTesting();
  }

  // Returns false when the time limit passes first. Tests wrap it in ASSERT_TRUE where the lines
  // after it would make no sense without the condition. A condition may also fill a local that the
  // test reads afterwards.
  bool WaitFor(const std::function<bool()>& condition) {
    return tavu_testing::ProcessEventsUntil(condition, tavu_testing::kPageWaitLimit,
                                            &vloop_.Loop());
  }
  // Remembers the subscription together with its message type, because TearDown needs both to
  // unsubscribe.
  template <class M>
  void Listen(std::function<void(const M&)> listener) {
    const auto id = platform::TMessageManager::DefaultManager().Subscribe<M>(
        [listener](const void*, const M& message) { listener(message); });
    subscriptions_.emplace_back(typeid(M), id);
  }
  // Tests read the form's toast straight after this call, so they rely on the receivers having run
  // before it returns.
  void Send(const platform::TMessageBase& message) {
    platform::TMessageManager::DefaultManager().SendMessage(nullptr, message);
  }

  // A window shown through the core, its page loaded.
  TMsgForm* Open(bool admin, TMessengerMsgType type, const Items::TCPExpertData& data) {
    // An already open window for the same channel is returned instead of a new one. The load wait
    // uses EXPECT because ASSERT cannot be used in a function that returns a value.
    TMsgForm* form = MsgFormCore().ShowForm(admin, type, data);
    EXPECT_TRUE(WaitFor([form] { return form->WebPageLoaded(); }));
    return form;
  }
  // The page's recorded calls.
  Json Calls(TMsgForm* form) {
    const std::string text =
        tavu_testing::RunPageScript(*form->Browser(), "JSON.stringify(calls)", &vloop_.Loop());
    // The result is parsed twice. The script itself returns JSON text, and the script runner wraps
    // that in a JSON string: the calls [["clear"]] arrive as "[[\"clear\"]]" with the outer quotes
    // included.
    const Json answer = Json::parse(text.empty() ? "null" : text);
    if (!answer.is_string()) return Json::array();  // the page has not loaded yet
    return Json::parse(answer.get<std::string>());
  }
  // Waits until the page recorded a call of that name; then its calls.
  Json WaitForCall(TMsgForm* form, const std::string& name, size_t count = 1) {
    // The calls are fetched anew on each round and returned even when the wait runs out, so the
    // caller's checks then fail on what was really recorded. Since the page keeps its calls from
    // loading onwards, count 2 means the second such call in its life, not two new ones.
    Json calls;
    WaitFor([&] {
      calls = Calls(form);
      size_t found = 0;
      for (const Json& call : calls) found += call[0] == name ? 1 : 0;
      return found >= count;
    });
    return calls;
  }
  // inList is 1 for messages drawn as part of a whole list and 0 for one that arrived singly. The
  // ids keep the order in which the page got them.
  static std::vector<int64_t> AddedIds(const Json& calls, int inList) {
    std::vector<int64_t> ids;
    for (const Json& call : calls) {
      if (call[0] == "addMsg" && call[2] == inList) ids.push_back(call[1]["info"]["msgId"]);
    }
    return ids;
  }
  // The page posts the object as its web messages do.
  void PagePosts(TMsgForm* form, const Json& object) {
    // JSON text is also a valid JavaScript literal, so the object goes into the script without
    // quotes.
    form->Browser()->ExecuteScript("post(" + object.dump() + ");");
  }
  // Skips the base64 step of post(), so a test can send text that the page's own function would
  // never produce. dump() adds the quotes and escapes for the script.
  void PagePostsText(TMsgForm* form, const std::string& text) {
    form->Browser()->ExecuteScript("chrome.webview.postMessage(" + Json(text).dump() + ");");
  }
  // A marker posted after the message shows that the message before it was handled.
  bool PageHandled(TMsgForm* form) {
    // The count is taken before posting because earlier markers stay in the log. On a second use
    // in one test it starts at 1 and waits for 2.
    const size_t before = LogCount("ProcessWebMessages|{\"cmd\":999}");
    PagePosts(form, {{"cmd", 999}});
    return WaitFor([&] { return LogCount("ProcessWebMessages|{\"cmd\":999}") > before; });
  }
  // Counts lines that contain the text. A line holding it twice counts once.
  size_t LogCount(const std::string& part) {
    std::scoped_lock lock(log_mutex_);
    size_t count = 0;
    for (const std::string& line : log_) count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
  }
  // The connection goes to the port put into the settings by SetUp. It has to be up before a test
  // looks for request frames in app_.
  bool ConnectMessenger() {
    MessengerClient().SetActive(true);
    return WaitFor([] { return MessengerClient().IsConnected(); });
  }

  // Members are destroyed from the bottom up: desktop_ drops its handlers before the servers and
  // the loop they were used with disappear.
  tavu_testing::TempProgramFolder folder_;
  tavu_testing::VirtualLoop vloop_;
  LoopbackHttpServer http_;
  tavu_testing::LoopbackAppServer app_;
  Desktop desktop_;
  TJsonObject settings_ = TJsonObject::object();
  std::shared_ptr<platform::HeadlessDialogs> dialogs_;
  std::vector<std::pair<std::type_index, platform::TMessageManager::SubscriptionId>> subscriptions_;
  std::mutex log_mutex_;  // guards log_ (the logger may call back on its own thread)
  std::vector<std::string> log_;
};

TEST_F(MsgFormTest, TheChannelIsShownNewestFirstOnceThePageHasLoaded) {
  // The ids are added out of order on purpose. Showing them by reversed arrival would give 2, 3,
  // 1, so only sorting by id gives the expected 3, 2, 1.
  for (int64_t id : {1, 3, 2}) {
    MessengerMsgItemsCore().AddOrUpdate(Msg(id, TMessengerMsgType::mtExpert, "CP1", "E1"));
  }
  // Belongs to another expert of the same company and must not turn up in the list of E1.
  MessengerMsgItemsCore().AddOrUpdate(Msg(9, TMessengerMsgType::mtExpert, "CP1", "E2"));
  // ShowForm is called directly because Open would wait for the page, and the announcement below
  // has to come before that.
  TMsgForm* form = MsgFormCore().ShowForm(false, TMessengerMsgType::mtExpert, Expert("CP1", "E1"));
  EXPECT_EQ(form->windowTitle().toStdString(), "[김전문] 전문가 브리핑 ");
  EXPECT_NE(form->TargetURL().find("/TAVU/msg/msg.html?v="), std::string::npos);
  // The announcement comes before the page has loaded: the list waits for it.
  Send(TMsgMessengerMsgListReceived("CP1", "E1"));
  // scrollDown closes a drawing, so once it is recorded the whole sequence is there: clear,
  // beginUpdate, three addMsg at indexes 2 to 4, endUpdate at 5 and scrollDown at 6.
  const Json calls = WaitForCall(form, "scrollDown");
  ASSERT_GE(calls.size(), 7u);
  EXPECT_EQ(calls[0][0], "clear");
  EXPECT_EQ(calls[1][0], "beginUpdate");
  EXPECT_EQ(AddedIds(calls, 1), (std::vector<int64_t>{3, 2, 1}));
  EXPECT_EQ(calls[5][0], "endUpdate");
  EXPECT_EQ(calls[6][0], "scrollDown");
  // The server has no icon of its own for E1 here, so the default one is named.
  EXPECT_EQ(calls[2][1]["msg"]["msgIcon"], http_.Url("/TAVU/msg/icons/xp.png"));
  // Another channel's announcement changes nothing.
  Send(TMsgMessengerMsgListReceived("CP1", "E2"));
  // Calls add up over the life of the page. The second drawing puts its three ids behind the first
  // three, which makes six.
  Send(TMsgMessengerMsgListReceived("CP1", "E1"));
  EXPECT_EQ(AddedIds(WaitForCall(form, "scrollDown", 2), 1),
            (std::vector<int64_t>{3, 2, 1, 3, 2, 1}));
}

// The first drawing of a list asks whether its icon is there and draws the default meanwhile;
// the answer draws the list again, with the icon.
TEST_F(MsgFormTest, AListDrawnWhileItsIconWasCheckedIsDrawnAgainWithTheIcon) {
  LoopbackHttpServer::TReply found;
  found.ContentType = "image/png";
  http_.SetReply("/TAVU/msg/icons/xp-E1.png", found);
  MessengerMsgItemsCore().AddOrUpdate(Msg(1, TMessengerMsgType::mtExpert, "CP1", "E1"));
  TMsgForm* form = Open(false, TMessengerMsgType::mtExpert, Expert("CP1", "E1"));
  Send(TMsgMessengerMsgListReceived("CP1", "E1"));
  std::vector<std::string> icons;
  // There was one announcement but two drawings are awaited: the second comes from the form itself
  // once the server has answered for the icon.
  for (const Json& call : WaitForCall(form, "scrollDown", 2)) {
    if (call[0] == "addMsg") icons.push_back(call[1]["msg"]["msgIcon"]);
  }
  EXPECT_EQ(icons, (std::vector<std::string>{http_.Url("/TAVU/msg/icons/xp.png"),
                                             http_.Url("/TAVU/msg/icons/xp-E1.png")}));
}

TEST_F(MsgFormTest, ArrivingMessagesGoToTheirWindowsAndDeletionsNameTheWholeId) {
  TMsgForm* company = Open(false, TMessengerMsgType::mtMarketConditions, Company("CP1"));
  TMsgForm* expert = Open(false, TMessengerMsgType::mtExpert, Expert("CP1", "E1"));
  EXPECT_EQ(company->windowTitle().toStdString(), "[테스트증권] 시황 브리핑 ");
  EXPECT_EQ(MsgFormCore().FormCount(), 2u);
  // Opening the same company again brings the first window forward.
  EXPECT_EQ(MsgFormCore().ShowForm(false, TMessengerMsgType::mtMarketConditions, Company("CP1")),
            company);
  EXPECT_EQ(MsgFormCore().FormCount(), 2u);

  // Message 10 is for the company, 11 for another company, 20 for the open expert and 21 for
  // another expert. Message 30 has no type and goes to both windows although its ids match
  // neither.
  Send(TMsgMessengerMsgAdded("c", Msg(10, TMessengerMsgType::mtMarketConditions, "CP1", "")));
  Send(TMsgMessengerMsgAdded("c", Msg(11, TMessengerMsgType::mtMarketConditions, "CP2", "")));
  Send(TMsgMessengerMsgAdded("c", Msg(20, TMessengerMsgType::mtExpert, "CP1", "E1")));
  Send(TMsgMessengerMsgAdded("c", Msg(21, TMessengerMsgType::mtExpert, "CP1", "E2")));
  Send(TMsgMessengerMsgAdded("c", Msg(30, TMessengerMsgType::mtNone, "CPX", "X")));
  // 2 to the power of 33 is 8589934592. Cut to 32 bits it would become 0, so a narrowing anywhere
  // on the way to the page shows up in the checks.
  const int64_t bigId = int64_t{1} << 33;
  Send(TMsgMessengerMsgDelete(TMessengerMsgDeleteResp{"CP1", "E1", bigId}));
  Send(TMsgMessengerMsgDelete(TMessengerMsgDeleteResp{"CP1", "E2", 5}));

  // Message 11 was sent between 10 and 30, so if it got through it would stand in second place
  // here.
  EXPECT_EQ(AddedIds(WaitForCall(company, "addMsg", 2), 0), (std::vector<int64_t>{10, 30}));
  // The expert window of the same company also shows the company's briefings.
  const Json expertCalls = WaitForCall(expert, "delMsg");
  EXPECT_EQ(AddedIds(expertCalls, 0), (std::vector<int64_t>{10, 20, 30}));
  ASSERT_EQ(expertCalls.back()[0], "delMsg");
  EXPECT_EQ(expertCalls.back()[1], Json::parse(R"({"cpId":"CP1","chId":"E1","msgId":8589934592})"));
  EXPECT_EQ(LogCount("DoMsgMessengerMsgDelete|[\"CP1\",\"E1\",8589934592]"), 1u);

  // The count is waited for because the form may leave the core only after close() has returned.
  company->close();
  ASSERT_TRUE(WaitFor([] { return MsgFormCore().FormCount() == 1; }));
}

TEST_F(MsgFormTest, PageMessagesDeleteOnlyForAdministratorsAndSendStockLinks) {
  ASSERT_TRUE(ConnectMessenger());
  std::vector<std::string> stockLinks;
  Listen<TMsgStockLink>([&](const TMsgStockLink& m) { stockLinks.push_back(m.Value()); });
  TMsgForm* user = Open(false, TMessengerMsgType::mtExpert, Expert("CP1", "E1"));
  // Command 2 asks for a deletion. A user's window must ignore it without even showing the
  // question.
  PagePosts(user, {{"cmd", 2}, {"msgId", 5}});
  PagePosts(user, {{"cmd", 7}, {"sc", "005930"}});
  // An empty code sends no link, while the next message shows that a code without any command
  // does.
  PagePosts(user, {{"cmd", 7}, {"sc", ""}});
  PagePosts(user, {{"sc", "000660"}});
  // This text cannot be decoded, and the next one decodes to an array instead of an object.
  // Neither may cause a link or a dialog.
  PagePostsText(user, "not base64 !");
  PagePostsText(user, EncodeBase64Text("[1,2]"));
  // The checks below are partly about things that must not happen. They mean something only once
  // all the messages above have been handled.
  ASSERT_TRUE(PageHandled(user));
  EXPECT_TRUE(dialogs_->Messages().empty());
  EXPECT_EQ(stockLinks, (std::vector<std::string>{"005930", "000660"}));
  // The user's window is gone before the administrator's opens on the same channel, so the dialog
  // and the request below can come only from the latter.
  user->close();
  ASSERT_TRUE(WaitFor([] { return MsgFormCore().FormCount() == 0; }));

  TMsgForm* admin = Open(true, TMessengerMsgType::mtExpert, Expert("CP1", "E1"));
  EXPECT_EQ(admin->windowTitle().toStdString(), "[전문가] 김전문 ");
  // The answer is queued in advance because the question is asked while the page's message is
  // being handled.
  dialogs_->QueueMessageAnswer(platform::DialogResult::Yes);
  // The value is 4294967299. Cut to 32 bits it would be 3, a different message.
  const int64_t bigId = (int64_t{1} << 32) + 3;
  PagePosts(admin, {{"cmd", 2}, {"msgId", bigId}});
  ASSERT_TRUE(PageHandled(admin));
  ASSERT_EQ(dialogs_->Messages().size(), 1u);
  EXPECT_EQ(dialogs_->Messages()[0].text, "선택한 메시지를 삭제하시겠습니까?");
  // The request reaches the server some time after the dialog is answered. The list of frames may
  // still be empty, so that is tested before back().
  ASSERT_TRUE(WaitFor([&] {
    const auto frames = app_.MemberFrames();
    return !frames.empty() && TJsonObject::parse(frames.back())["c"] == 2110;
  }));
  EXPECT_EQ(TJsonObject::parse(app_.MemberFrames().back())["d"]["+"].dump(),
            R"(["CP1","E1",4294967299])");
}

TEST_F(MsgFormTest, EachStockOfTheDemoPageLinksToItsOwnCode) {
  // Replaces the page set in SetUp, so it has to come before Open loads it. The recording page has
  // no elements of class stock to click.
  ASSERT_TRUE(http_.ServePageFile("/TAVU/msg/msg.html", TAVU_APPSERVER_PAGES_DIR "/msg.html"));
  std::vector<std::string> stockLinks;
  Listen<TMsgStockLink>([&](const TMsgStockLink& m) { stockLinks.push_back(m.Value()); });
  TMsgForm* form = Open(false, TMessengerMsgType::mtExpert, Expert("CP1", "E1"));
  // The body carries its markup in escaped form, with &lt; and &quot;. The page has to turn that
  // back into elements before there is anything to click.
  const Json message = {
      {"info", {{"cpId", "CP1"}, {"chId", "E1"}, {"msgId", 1}}},
      {"msg",
       {{"msgBody", "&lt;stocklink sc=&quot;005930&quot;&gt;삼성전자&lt;/stocklink&gt;와 "
                    "&lt;stocklink sc=&quot;000660&quot;&gt;SK하이닉스&lt;/stocklink&gt;"}}}};
  form->Browser()->ExecuteScript("tavuMsg.addMsg(" + Json(EncodeBase64Text(message.dump())).dump() +
                                 ", 1);");
  // Clicking both in one go shows that each element keeps its own code, not the code of the last
  // one.
  form->Browser()->ExecuteScript(
      "document.querySelectorAll('.stock').forEach(function (s) { s.click(); });");
  ASSERT_TRUE(WaitFor([&] { return stockLinks.size() == 2; }));
  EXPECT_EQ(stockLinks, (std::vector<std::string>{"005930", "000660"}));
}

TEST_F(MsgFormTest, PicturesOpenAViewerAndLinksLeaveOnlyForTheWeb) {
  TMsgForm* form = Open(false, TMessengerMsgType::mtMarketConditions, Company("CP1"));
  // The address contains quotes and script text. It reaches showImage unchanged only if it is
  // escaped as a string on its way into the viewer's script.
  const std::string picture = http_.Url("/img/a.png?x=\"');alert(1);//");
  PagePosts(form, {{"img", {{"imgURL", picture}}}});
  TMsgImageViewerForm* viewer = nullptr;
  // The form gives no access to the viewer it opens, so it is looked for among the top-level
  // windows until it exists and has loaded.
  ASSERT_TRUE(WaitFor([&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* v = dynamic_cast<TMsgImageViewerForm*>(w)) viewer = v;
    }
    return viewer != nullptr && viewer->WebPageLoaded();
  }));
  EXPECT_EQ(viewer->windowTitle().toStdString(), "이미지 뷰어-[테스트증권] 시황 브리핑 ");
  std::string shown;
  ASSERT_TRUE(WaitFor([&] {
    shown = tavu_testing::RunPageScript(*viewer->Browser(), "JSON.stringify(calls)",
                                        &vloop_.Loop());
    // "[]" in quotes means that the page is there but showImage has not been called yet. An empty
    // result means that the script gave nothing.
    return shown != "\"[]\"" && !shown.empty();
  }));
  EXPECT_EQ(Json::parse(Json::parse(shown).get<std::string>()), Json::array({picture}));

  // A PDF of the application server is fetched and opened here, an outside one in the browser,
  // any other kind of address nowhere.
  http_.ServePdf("/TAVU/docs/a.pdf", "attachment; filename=\"a.pdf\"");
  // The flag says that the link is not internal, yet the file is fetched here: the address
  // decides, not the flag.
  PagePosts(form, {{"pdf", {{"pdfURL", http_.Url("/TAVU/docs/a.pdf")}, {"pdfIsIntLink", false}}}});
  // The application server's host appears only in the path. It must not make this outside address
  // count as one of the server's own.
  PagePosts(form, {{"pdf", {{"pdfURL", "https://docs.example.com/127.0.0.1/b.pdf"}}}});
  PagePosts(form, {{"pdf", {{"pdfURL", "file:///etc/passwd"}}}});
  PagePosts(form, {{"pdf", {{"pdfURL", "javascript:alert(1)"}, {"pdfIsIntLink", false}}}});
  ASSERT_TRUE(PageHandled(form));
  // The file is handed over only after the download, which may end later than the handling of the
  // page's messages.
  ASSERT_TRUE(WaitFor([&] { return desktop_.files.size() == 1; }));
  EXPECT_EQ(desktop_.files[0].extension(), ".pdf");
  std::ifstream pdf(desktop_.files[0], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(pdf)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, LoopbackHttpServer::SmallPdf());
  std::filesystem::remove(desktop_.files[0]);
  EXPECT_EQ(desktop_.opened, std::vector<std::string>{"https://docs.example.com/127.0.0.1/b.pdf"});
  EXPECT_EQ(LogCount("MsgPdf|Refused|file:///etc/passwd"), 1u);

  // Leaving the page and new windows go to the browser; the page stays.
  form->Browser()->ExecuteScript("document.getElementById('away').click();");
  form->Browser()->ExecuteScript("window.open('https://example.com/new');");
  // One address was opened earlier and two are added by the link and the new window, in the order
  // of the scripts.
  ASSERT_TRUE(WaitFor([&] { return desktop_.opened.size() == 3; }));
  EXPECT_EQ(desktop_.opened[1], http_.Url("/elsewhere.html"));
  EXPECT_EQ(desktop_.opened[2], "https://example.com/new");
  // Only the messenger page defines tavuMsg. Had the link really been followed, elsewhere.html
  // would give "undefined".
  EXPECT_EQ(tavu_testing::RunPageScript(*form->Browser(), "typeof tavuMsg", &vloop_.Loop()),
            "\"object\"");
}

TEST_F(MsgFormTest, MenuItemsSwitchesAndToastsFollowTheChannel) {
  ExpertChannelSettings().PartnerExpId = "E1";
  std::vector<std::pair<int, std::string>> items;
  Listen<TMsgMessengerMenuItem>(
      [&](const TMsgMessengerMenuItem& m) { items.emplace_back(m.Value().MenuItemId, m.Value().ExpId); });
  TMsgForm* form = Open(false, TMessengerMsgType::mtExpert, Expert("CP1", "E1"));
  // Shown without a messenger MQTT connection: the disconnected toast.
  ASSERT_NE(form->ToastForm(), nullptr);
  EXPECT_EQ(form->ToastForm()->Msg(), "서버와 연결이 끊어졌습니다.");

  const QList<QAction*> actions = form->Menu()->actions();
  std::vector<std::string> captions;
  for (QAction* a : actions) captions.push_back(a->text().toStdString());
  EXPECT_EQ(captions,
            (std::vector<std::string>{"라이브방송", "TOP공략주", "종목압축", "전문가 홈"}));
  actions.back()->trigger();
  EXPECT_EQ(items, (std::vector<std::pair<int, std::string>>{{4, "E1"}}));

  // settings_ starts as an empty object, so this checks the default: the alarm is on until it is
  // switched off.
  EXPECT_TRUE(MessengerSettings().IsSoundAlarmEnabled("CP1", "E1"));
  form->ToggleSoundAlarm();
  form->ToggleAutoPopup();
  EXPECT_FALSE(MessengerSettings().IsSoundAlarmEnabled("CP1", "E1"));
  EXPECT_FALSE(MessengerSettings().IsAutoPopupEnabled("CP1", "E1"));
  // The switch is stored at once, under a key made of company id and expert id with a bar after
  // each.
  EXPECT_EQ(settings_["SoundAlarms"]["CP1|E1|"], false);

  // This message also reports failure: with false it must bring the same toast as a lost
  // connection.
  Send(TMsgMessengerConnected(false));
  EXPECT_EQ(form->ToastForm()->Msg(), "서버와 연결이 끊어졌습니다.");
  Send(TMsgMessengerConnected(true));
  ASSERT_NE(form->ToastForm(), nullptr);
  EXPECT_EQ(form->ToastForm()->Msg(), "서버와 연결되었습니다.");
  Send(TMsgMessengerDisconnected());
  EXPECT_EQ(form->ToastForm()->Msg(), "서버와 연결이 끊어졌습니다.");
}

// ----- Uploads -----

std::filesystem::path WritePicture(const std::filesystem::path& folder, const std::string& name,
                                   int width, int height, const char* format) {
  // ImageMagick needs initialising before its first use, and once per process is enough however
  // many tests write pictures.
  static std::once_flag once;
  std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
  Magick::Image picture(Magick::Geometry(width, height), Magick::Color("green"));
  picture.magick(format);
  const std::filesystem::path file = folder / name;
  picture.write(file.string());
  return file;
}

// ping() reads the size without decoding the pixels, which keeps the check cheap for large
// pictures.
std::pair<size_t, size_t> PictureSize(const std::string& bytes) {
  Magick::Blob blob(bytes.data(), bytes.size());
  Magick::Image picture;
  picture.ping(blob);
  return {picture.columns(), picture.rows()};
}

TEST_F(MsgFormTest, UploadsReduceLargePicturesAndSendTheRequestWithTheAccount) {
  TMsgForm* form = Open(true, TMessengerMsgType::mtExpert, Expert("CP1", "E1"));
  const std::filesystem::path pictures = folder_.Path() / "pictures";
  std::filesystem::create_directories(pictures);
  const auto png = WritePicture(pictures, "big.png", 5000, 3000, "PNG");
  const auto gif = WritePicture(pictures, "big.gif", 5000, 3000, "GIF");
  // The temporary stream is closed at the end of the statement, so the file is complete before it
  // is uploaded.
  std::ofstream(pictures / "broken.png") << "no picture";
  std::ofstream(pictures / "notes.txt") << "text";

  // Five uploads follow, of which two are sent: the PNG, reduced, and the GIF, as it is. The
  // broken picture, the text file and the PNG offered as a PDF end without a request.
  form->UploadFile(png, TMsgUploadKind::ukImage, "큰 그림");
  form->UploadFile(gif, TMsgUploadKind::ukImage, "");
  form->UploadFile(pictures / "broken.png", TMsgUploadKind::ukImage, "");
  form->UploadFile(pictures / "notes.txt", TMsgUploadKind::ukImage, "");
  form->UploadFile(png, TMsgUploadKind::ukPDF, "");
  // Uploads that end without a request count as finished too, so the wait is for 5 and not for 2.
  ASSERT_TRUE(WaitFor([&] { return form->UploadsFinished() == 5; }));

  std::vector<LoopbackHttpServer::TRequestRecord> posts;
  for (const auto& request : http_.Requests()) {
    // The server also records the page and icon requests, so only POST requests are kept.
    if (request.Method == "POST") posts.push_back(request);
  }
  ASSERT_EQ(posts.size(), 2u);
  // Sizes are stored by file name, so the test does not depend on which upload arrives first.
  std::map<std::string, std::pair<size_t, size_t>> sizes;
  for (const auto& post : posts) {
    EXPECT_EQ(post.Path, "/TAVU/_imgs_/_upload_/");
    EXPECT_EQ(post.Header("Authorization"),
              "Basic " + EncodeBase64Text(std::string(TMessengerSettings::kDefaultUploadUserName) +
                                          ":" + TMessengerSettings::kDefaultUploadPassword));
    const Json req = Json::parse(post.Header("req_data"));
    EXPECT_EQ(req[0], "CP1");
    EXPECT_EQ(req[1], "E1");
    sizes[req[3].get<std::string>()] = PictureSize(post.Body);
  }
  // The width is limited to 4096 and the height follows: 3000 * 4096 / 5000 is 2457.6, cut to
  // 2457. The GIF has the same size and keeps it.
  EXPECT_EQ(sizes["big.png"], (std::pair<size_t, size_t>{4096, 2457}));
  EXPECT_EQ(sizes["big.gif"], (std::pair<size_t, size_t>{5000, 3000}));
  // The reduced picture is a copy in the program's own temporary folder, and the file the user
  // chose is left alone.
  EXPECT_TRUE(std::filesystem::exists(folder_.Path() / "_temp" / "big.png"));
  EXPECT_EQ(form->LastUploadResp().URL, "http://h/_imgs_/up.png");
  // Only broken.png gets as far as being read as a picture. notes.txt is turned away without this
  // log line.
  EXPECT_EQ(LogCount("The picture cannot be read"), 1u);

  // An answer that is no array changes nothing but the log.
  LoopbackHttpServer::TReply odd;
  odd.Body = R"({"URL":"http://h/other.png"})";
  http_.SetReply("/TAVU/_imgs_/_upload_/", odd);
  form->UploadFile(gif, TMsgUploadKind::ukImage, "");
  ASSERT_TRUE(WaitFor([&] { return form->UploadsFinished() == 6; }));
  // The last good answer stays in place although a later upload has finished.
  EXPECT_EQ(form->LastUploadResp().URL, "http://h/_imgs_/up.png");
  EXPECT_EQ(LogCount("UploadFile|{\"URL\""), 1u);
}

TEST_F(MsgFormTest, ThePreviewDecidesWhetherAPictureGoes) {
  TMsgForm* form = Open(true, TMessengerMsgType::mtMarketConditions, Company("CP1"));
  const auto png = WritePicture(folder_.Path(), "small.png", 40, 30, "PNG");
  // The preview is modal, and UploadFileWithPreview does not return until it is closed. The click
  // must therefore be scheduled before that call, and the timer then fires inside the dialog's own
  // event loop.
  const auto answerPreview = [this](const char* button, const char* desc) {
    QTimer::singleShot(0, [this, button, desc] {
      WaitFor([] { return QApplication::activeModalWidget() != nullptr; });
      QWidget* preview = QApplication::activeModalWidget();
      // The description is filled in only if the field exists, whereas the button is needed to
      // close the dialog.
      if (auto* edit = preview->findChild<QLineEdit*>("DescEdit")) edit->setText(desc);
      preview->findChild<QPushButton*>(button)->click();
    });
  };
  answerPreview("CancelButton", "버림");
  form->UploadFileWithPreview(png, TMsgUploadKind::ukImage);
  answerPreview("SendButton", "  설명  ");
  form->UploadFileWithPreview(png, TMsgUploadKind::ukImage);
  // A cancelled preview does not count as a finished upload, so the expected number is 1 after two
  // previews.
  ASSERT_TRUE(WaitFor([&] { return form->UploadsFinished() == 1; }));
  size_t posts = 0;
  for (const auto& request : http_.Requests()) posts += request.Method == "POST" ? 1 : 0;
  EXPECT_EQ(posts, 1u);
}

// ----- The picture of both layouts -----

TEST_F(MsgFormTest, UserAndAdministratorLayoutsShowThePageWhereTheyShould) {
  for (int64_t id : {1, 2}) {
    MessengerMsgItemsCore().AddOrUpdate(Msg(id, TMessengerMsgType::mtExpert, "CP1", "E1"));
  }
  for (const bool admin : {false, true}) {
    SCOPED_TRACE(admin ? "administrator" : "user");
    TMsgForm* form = Open(admin, TMessengerMsgType::mtExpert, Expert("CP1", "E1"));
    // A fixed size keeps the sampled points apart: the lowest one lies at x 210 and y 637.
    form->resize(420, 640);
    Send(TMsgMessengerMsgListReceived("CP1", "E1"));
    WaitForCall(form, "scrollDown");
    // Blocks are 40 high with margins of 4 that overlap, so they cover 4 to 44 and 48 to 88 in the
    // page. The heights 20 and 64 fall inside the first and the second.
    const QPoint firstMsg = form->Browser()->mapTo(form, QPoint(20, 20));
    const QPoint secondMsg = form->Browser()->mapTo(form, QPoint(20, 64));
    const QPoint bottom(form->width() / 2, form->height() - 3);
    QImage shot;
    // The page paints some time after its script has run, so the window is captured again until
    // the second message shows. If it never does, the pixel checks below report it.
    WaitFor([&] {
      shot = form->grab().toImage();
      return shot.pixelColor(secondMsg) == kMsgColor;
    });
    const std::string what = admin ? "administrator" : "user";
    EXPECT_TRUE(tavu_testing::PixelIs(shot, QPoint(5, 5), kTitleColor, what + " title"));
    EXPECT_TRUE(tavu_testing::PixelIs(shot, firstMsg, kMsgColor, what + " first message"));
    EXPECT_TRUE(tavu_testing::PixelIs(shot, secondMsg, kMsgColor, what + " second message"));
    if (admin) {
      // The tab bar sits between the title and the page, the input area below it.
      EXPECT_GT(firstMsg.y(), 32 + 10);
      // With the input area at the bottom, this point must show neither of the page's colours.
      EXPECT_NE(shot.pixelColor(bottom), kPageBackground);
      EXPECT_NE(shot.pixelColor(bottom), kMsgColor);
    } else {
      // Two messages do not fill the page, so its bare background has to reach the lower edge of
      // the window.
      EXPECT_TRUE(tavu_testing::PixelIs(shot, bottom, kPageBackground, what + " page to the end"));
    }
    // The next round uses the same channel and has to begin without this window.
    delete form;
  }
}

}  // namespace

#include "msg_form_test.moc"
