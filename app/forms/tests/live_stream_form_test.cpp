// The live-stream window against a list page of our own on the loopback HTTP server (it records
// every call it gets and posts the chosen broadcast when the test asks) and the loopback member
// websocket: page first or data first, one request for all experts, pushed changes, the player's
// navigation and the addresses and messages it refuses.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSplitter>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "app/client/jo_client_core.h"
#include "app/client/server_settings.h"
#include "app/forms/live_stream_form.h"
#include "app/forms/tests/forms_test_app.h"
#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/user_info.h"
#include "app/foundation/sys_utils.h"
#include "platform/dialogs.h"
#include "platform/message_manager.h"
#include "platform/qt/web_view.h"
#include "testing/page_script.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/peers/loopback_http_server.h"
#include "testing/qt_app.h"

namespace {

namespace SDI = Shared::Data::Items;
using Json = nlohmann::json;
using tavu_testing::LoopbackHttpServer;

// Each function appends one entry to window.calls, with the function's short name first and its
// argument, if it has one, second. The tests read that array back to see what the form ran in the
// page and in which order. post() goes the other way, from the page to the form.
constexpr const char* kListPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
  window.calls = [];
  function addStreamItems(item) { calls.push(['add', item]); }
  function selectFirstItem() { calls.push(['first']); }
  function removeStreamItem(id) { calls.push(['remove', id]); }
  function post(message) { chrome.webview.postMessage(message); }
</script></head><body>list</body></html>)";

constexpr const char* kPlayerPage = "<!DOCTYPE html><html><body>player</body></html>";

// Builds a broadcast whose fields serialize in the order id, expert, address, title, date, state;
// the tests index into that array, for example [3] for the title.
SDI::TLiveStreamData Stream(int id, const std::string& expId, const std::string& title,
                            SDI::TLiveStreamState state = SDI::TLiveStreamState::lsLive) {
  SDI::TLiveStreamData stream;
  stream.StreamId = id;
  stream.ExpId = expId;
  stream.Url = "http://127.0.0.1/none";
  stream.Title = title;
  stream.DateText = "2026-12-16";
  stream.State = state;
  return stream;
}

class LiveStreamFormTest : public forms_test::FormsTest {
 protected:
  LiveStreamFormTest() {
    // EXPECT rather than ASSERT, since gtest's fatal assertions return from the function and
    // cannot be used in a constructor.
    EXPECT_TRUE(http_.IsRunning());
    dialogs_ = std::make_shared<platform::HeadlessDialogs>();
    platform::SetDialogs(dialogs_);
    // The settings take the ports the two loopback servers really got, and must be in place before
    // the client is activated below.
    ServerSettings().Host = "127.0.0.1";
    ServerSettings().HttpPort = static_cast<uint16_t>(http_.Port());
    ServerSettings().MemberWebSocketPort = server_.MemberPort();
    LoopbackHttpServer::TReply list;
    list.Body = kListPage;
    list.ContentType = "text/html; charset=utf-8";
    http_.SetReply("/TAVU/LiveStream/index.html", list);
    LoopbackHttpServer::TReply player;
    player.Body = kPlayerPage;
    player.ContentType = "text/html; charset=utf-8";
    http_.SetReply("/player.html", player);
    TUserInfoData user;
    user.UserId = "user1";
    user.ExpId = "E1,E2";
    ExtraDataCore().SetUserInfoData(user);
    // Addresses meant for the external browser end up in opened_ and report success, so no real
    // browser starts. The lambda captures this and is therefore removed in the destructor.
    SetWebOpener([this](std::string_view url) {
      opened_.emplace_back(url);
      return true;
    });
    // The tests give the broadcasts themselves.
    server_.SetMemberAnswer(2155, {});
    JOClientCore().SetActive(true);
    EXPECT_TRUE(Wait([] { return JOClientCore().IsConnected(); }));
  }
  ~LiveStreamFormTest() override {
    // The client is stopped first, while server_ still exists: members are destroyed only after
    // this body, and the base fixture frees leftover windows after that.
    JOClientCore().SetActive(false);
    SetWebOpener({});
    platform::SetDialogs(nullptr);
  }

  template <class Condition>
  bool Wait(Condition&& condition) {
    // Passes the fixture's own loop along with the condition, so work queued there can run while
    // the page and the sockets are being waited for.
    return tavu_testing::ProcessEventsUntil(std::forward<Condition>(condition),
                                            tavu_testing::kPageWaitLimit, &loop_.Loop());
  }
  static void LoadStreams(const std::vector<SDI::TLiveStreamData>& streams) {
    // Fills the shared list directly, as an array of item arrays, so the tests decide when data
    // arrives without the server sending any.
    TJsonArray ja = TJsonArray::array();
    for (const auto& stream : streams) ja.push_back(stream.ToJA());
    SDI::LiveStreamItems().FromJA(ja);
  }
  static Json Calls(TLiveStreamForm& form) {
    // Parsing without exceptions gives a discarded value for unreadable text; it is not an array,
    // so WaitCalls simply tries again.
    return Json::parse(tavu_testing::RunPageScript(*form.ListBrowser(), "calls"), nullptr, false);
  }
  // Waits until the page holds `count` calls and returns them.
  Json WaitCalls(TLiveStreamForm& form, size_t count) {
    Json calls;
    Wait([&] {
      calls = Calls(form);
      return calls.is_array() && calls.size() >= count;
    });
    // The result of Wait is not checked: after a timeout the last calls read are returned, and the
    // caller's comparison shows what is absent.
    return calls;
  }
  int LiveStreamRequests() const {
    int n = 0;
    for (const std::string& frame : server_.MemberFrames()) {
      const auto parsed = Json::parse(frame, nullptr, false);
      // The object check comes first because value() throws on any other JSON type. Code 2155 is
      // the request the constructor gave an empty answer to.
      if (parsed.is_object() && parsed.value("c", 0) == 2155) ++n;
    }
    return n;
  }
  // Announces a change through the in-process message manager, the way a form hears of it, without
  // a trip through the server and without editing LiveStreamItems() here.
  static void Push(TItemChangeType type, const SDI::TLiveStreamData& stream) {
    const TJsonArray ja = stream.ToJA();
    platform::TMessageManager::DefaultManager().SendMessage(
        nullptr, TMsgCustomItemChange(SDI::kLiveStreamDataId, stream.Key(), type, ja));
  }
  void PostFromPage(TLiveStreamForm& form, const std::string& messageJs) {
    // messageJs is pasted in as JavaScript source, so JSON text becomes an object or array and
    // "'not json'" becomes a string. The trailing true gives the script a result, as post()
    // returns nothing.
    tavu_testing::RunPageScript(*form.ListBrowser(), "post(" + messageJs + "); true", &loop_.Loop());
  }

  // Counts the logged page messages, whether or not the form acted on them. A refused message
  // changes nothing visible, so this is what a test can wait for.
  int ReceivedMessages() const {
    int n = 0;
    for (const std::string& line : log_.Lines()) {
      n += line.find("EdgeBrowserWebMessageReceived|MsgTxt=") != std::string::npos ? 1 : 0;
    }
    return n;
  }

  // Declared first, so it records from before the servers start until after they are gone.
  forms_test::LogRecorder log_;
  LoopbackHttpServer http_;
  tavu_testing::LoopbackAppServer server_;
  std::shared_ptr<platform::HeadlessDialogs> dialogs_;
  std::vector<std::string> opened_;
};

// The calls a freshly filled page should hold: one "add" for each stream in the given order, then
// a single "first". Two streams thus make three entries.
Json ExpectedCalls(const std::vector<SDI::TLiveStreamData>& streams) {
  Json calls = Json::array();
  for (const auto& stream : streams) {
    calls.push_back(Json::array({"add", Json::parse(stream.ToJA().dump())}));
  }
  calls.push_back(Json::array({"first"}));
  return calls;
}

TEST_F(LiveStreamFormTest, PageThenDataOrDataThenPageEitherWayFillsThePageOnce) {
  // Quotes and a closing script tag in the title show that the text reaches the page unchanged and
  // does not break the script carrying it.
  const auto first = Stream(1, "E1", "아침 방송 \"특집\" </script>");
  const auto second = Stream(2, "E1", "저녁 방송", SDI::TLiveStreamState::lsVOD);
  const auto other = Stream(3, "E2", "다른 전문가");
  for (const bool pageFirst : {true, false}) {
    SCOPED_TRACE(pageFirst ? "page first" : "data first");
    SDI::LiveStreamItems().Clear(true);
    if (!pageFirst) LoadStreams({first, second, other});
    // Starts the request count at zero for this round; otherwise the request of the page-first
    // round would be counted again in the data-first one.
    server_.ClearMemberFrames();
    TLiveStreamForm* form = LiveStreamFormCore().ShowForm("E1");
    ASSERT_TRUE(Wait([&] { return form->ListWebPageLoaded(); }));
    if (pageFirst) {
      ASSERT_TRUE(Wait([&] { return LiveStreamRequests() == 1; }));
      // The page is loaded and the request is out, but with no data the form must not have called
      // the page yet, not even to select the first item.
      EXPECT_EQ(Calls(*form), Json::array());
      LoadStreams({first, second, other});
    }
    // Three calls, two adds and one first: the broadcast of E2 is in the shared list but must not
    // appear in the window of E1.
    EXPECT_EQ(WaitCalls(*form, 3), ExpectedCalls({first, second}));
    EXPECT_EQ(LiveStreamRequests(), pageFirst ? 1 : 0);
    form->close();
    // Closing only queues the deletion; it has to run here so that the next round gets a new form
    // instead of the old one.
    RunDeferredDeletes();
    EXPECT_EQ(LiveStreamFormCore().GetForm("E1"), nullptr);
  }
}

TEST_F(LiveStreamFormTest, SecondExpertsWindowAfterTheLoadSendsNoSecondRequest) {
  SDI::LiveStreamItems().Clear(true);
  TLiveStreamForm* first = LiveStreamFormCore().ShowForm("E1");
  ASSERT_TRUE(Wait([&] { return LiveStreamRequests() == 1; }));
  const auto frames = server_.MemberFrames();
  // Once the shared list holds data for both experts, the window for E2 can fill itself from it,
  // which is why the request count stays at one below.
  LoadStreams({Stream(1, "E1", "a"), Stream(2, "E2", "b")});
  TLiveStreamForm* second = LiveStreamFormCore().ShowForm("E2");
  EXPECT_NE(first, second);
  ASSERT_TRUE(Wait([&] { return second->ListWebPageLoaded(); }));
  EXPECT_EQ(WaitCalls(*second, 2), ExpectedCalls({Stream(2, "E2", "b")}));
  EXPECT_EQ(LiveStreamRequests(), 1);
  // The one request names all of the user's experts.
  bool named = false;
  for (const std::string& frame : frames) named |= frame.find("E1,E2") != std::string::npos;
  EXPECT_TRUE(named);
  // Caption from the expert list; "LIVE" for an expert without a name.
  EXPECT_EQ(second->windowTitle().toStdString(), "LIVE");
  EXPECT_TRUE(LiveStreamFormCore().IsShowing("E2"));
}

TEST_F(LiveStreamFormTest, ChosenBroadcastPlaysAndPushedChangesReachThePage) {
  SDI::LiveStreamItems().Clear(true);
  LoadStreams({Stream(1, "E1", "a")});
  TLiveStreamForm* form = LiveStreamFormCore().ShowForm("E1");
  ASSERT_TRUE(Wait([&] { return form->ListWebPageLoaded(); }));
  // These two calls, add and first, take indexes 0 and 1, so the pushed changes checked at the end
  // start at index 2.
  ASSERT_EQ(WaitCalls(*form, 2).size(), 2u);

  SDI::TLiveStreamData chosen = Stream(5, "E1", "라이브", SDI::TLiveStreamState::lsLive);
  chosen.Url = http_.Url("/player.html");
  // A page message is an object whose "data" member holds the broadcast in its array form.
  PostFromPage(*form, Json{{"data", Json::parse(chosen.ToJA().dump())}}.dump());
  ASSERT_TRUE(Wait([&] { return form->LiveStreamBrowser()->LocationURL() == chosen.Url; }));
  EXPECT_EQ(form->findChild<QLabel*>("LiveStreamStateLabel")->text().toStdString(),
            "LIVE STREAMING");
  form->ViewWebAction()->trigger();
  EXPECT_EQ(opened_, std::vector<std::string>{chosen.Url});

  // Refused: a script address, a message that is no object, an empty array, no address.
  SDI::TLiveStreamData script = chosen;
  // It keeps id 5, so the id alone could not reveal that it was accepted; the changed state would,
  // by altering the label checked below.
  script.Url = "javascript:alert(1)";
  script.State = SDI::TLiveStreamState::lsVOD;
  for (const std::string& message :
       {Json{{"data", Json::parse(script.ToJA().dump())}}.dump(), std::string("'not json'"),
        std::string("[1,2]"), std::string(R"({"data":[]})"), std::string(R"({"data":"x"})")}) {
    SCOPED_TRACE(message);
    PostFromPage(*form, message);
  }
  PostFromPage(*form, R"({"data":[9,"E1","","t","d",0]})");
  // Seven messages in all: the accepted one, five from the loop and the one with an empty address.
  // Checking earlier could pass merely because some had not arrived.
  ASSERT_TRUE(Wait([&] { return ReceivedMessages() == 7; }));
  EXPECT_EQ(form->LiveStreamBrowser()->LocationURL(), chosen.Url);
  EXPECT_EQ(form->LastStreamData().StreamId, 5);
  EXPECT_EQ(form->findChild<QLabel*>("LiveStreamStateLabel")->text().toStdString(),
            "LIVE STREAMING");

  // A pushed removal of the playing broadcast reaches the page; the player keeps playing.
  Push(TItemChangeType::icRemove, chosen);
  // The lower-case "e1" must still reach the window of E1, so expert ids are compared without
  // regard to case. The next one belongs to E2 and must be ignored.
  Push(TItemChangeType::icAdd, Stream(6, "e1", "새 방송"));
  Push(TItemChangeType::icAdd, Stream(7, "E2", "남의 방송"));
  // Five fields instead of six, with the state left out; the form must drop such an item rather
  // than add it.
  const TJsonArray shortItem = TJsonArray::parse(R"([8,"E1","u","t","d"])");
  platform::TMessageManager::DefaultManager().SendMessage(
      nullptr, TMsgCustomItemChange(SDI::kLiveStreamDataId, "8", TItemChangeType::icAdd, shortItem));
  const Json calls = WaitCalls(*form, 4);
  // Two calls from the initial fill plus the removal of 5 and the addition of 6; the pushes for 7
  // and 8 add nothing.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[2], Json::array({"remove", 5}));
  EXPECT_EQ(calls[3][1][0], 6);
  EXPECT_EQ(form->LiveStreamBrowser()->LocationURL(), chosen.Url);
}

TEST_F(LiveStreamFormTest, ListButtonCollapsesTheListAndTheScriptsAreSerializedValues) {
  TLiveStreamForm* form = LiveStreamFormCore().ShowForm("E1");
  EXPECT_TRUE(form->IsListOpen());
  form->findChild<QWidget*>("SplitViewButton")->setFocus();
  form->SetListOpen(false);
  EXPECT_FALSE(form->IsListOpen());
  EXPECT_EQ(form->findChild<QWidget*>("SplitViewButton")->property("imageIndex").toInt(),
            TLiveStreamForm::kListClosedImage);
  // Pasted into a script as it is, this title would end its string and run alert; as a serialized
  // value it stays plain text.
  const auto stream = Stream(1, "E1", "\");alert(1);//");
  const std::string script = TLiveStreamForm::AddStreamItemsScript(stream);
  // The prefix "addStreamItems(" has 15 characters and the ending ");" has 2, so dropping 17 in
  // total leaves just the argument. That it parses as JSON proves it is one complete value.
  const std::string argument = script.substr(15, script.size() - 17);
  EXPECT_EQ(script.substr(0, 15), "addStreamItems(");
  EXPECT_EQ(Json::parse(argument)[3], "\");alert(1);//");
  EXPECT_EQ(TLiveStreamForm::RemoveStreamItemScript(stream), "removeStreamItem(1);");
}

// Laid out at 120 pixels per inch, the window is shown at the program's 96: 1519 x 960 at design
// would not fit a 1366 x 768 screen.
TEST_F(LiveStreamFormTest, TheWindowIsItsDesignScaledFrom120To96PixelsPerInch) {
  TLiveStreamForm* form = LiveStreamFormCore().ShowForm("E1");
  EXPECT_EQ(form->size(), QSize(1215, 768));
  EXPECT_EQ(form->font().pixelSize(), 12);
  EXPECT_EQ(form->findChild<QWidget*>("RzPanel1")->height(), 32);
  const auto* split = form->findChild<QSplitter*>("SplitView");
  EXPECT_EQ(split->sizes().front(), 456);
  form->resize(1400, 768);  // the list keeps its width, the player takes the rest
  // Delivers the pending layout events, so that the splitter has its new sizes before they are
  // read.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(split->sizes().front(), 456);
  // Of the 1400 pixels, 944 remain beside the list; the looser bound leaves room for the splitter
  // handle, yet exceeds the 759 available at the original width of 1215.
  EXPECT_GT(split->sizes().back(), 900);
}

}  // namespace
