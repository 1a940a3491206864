// The order window's company page, stock lists and links: the company page from the loopback
// HTTP server as a table of pages, a stalled page, the watch toggle against the loopback member
// websocket, the filter over the lists with row clicks, the tabs, and the chart and portal
// actions through the recording opener.

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/client/client_core.h"
#include "app/client/jo_client_core.h"
#include "app/client/proto_client.h"
#include "app/client/server_settings.h"
#include "app/forms/chart_tools/tests/member_fixture.h"
#include "app/forms/simple_chart/simple_chart_form.h"
#include "app/forms/tests/chart_page_fixture.h"
#include "app/forms/trading/tavu_trading_form.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/app_messages.h"
#include "app/foundation/data/watch_stock_items.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/sys_utils.h"
#include "platform/date_time.h"
#include "platform/dialogs.h"
#include "platform/qt/virtual_tree.h"
#include "platform/qt/web_view.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/page_script.h"
#include "testing/peers/loopback_http_server.h"
#include "testing/run_until.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace {

using tavu_testing::LoopbackHttpServer;

using chart_tools_test::kUser;
// The trailing slash lets a bare file name be appended, and the company page test also uses the
// constant as the prefix that each recorded request path must have.
constexpr char kInfoFolder[] = "/TAVU/DataFiles/StockInfo/";

// One row of the stock master; ListMasterJA adds the same price figures to each.
struct TListStock {
  const char* Code;
  const char* Name;
};
// The code 999990, which some tests choose, is left out on purpose so that it stands for a stock
// without a master entry. The names differ in full, so the filter text "다라" picks out 000002
// alone.
constexpr TListStock kListStocks[] = {{"000001", "가나"}, {"000002", "다라"},
                                      {"000003", "마바"}, {"000004", "사아"},
                                      {"000005", "자차"}, {"000006", "카타"},
                                      {"000007", "파하"}, {"005930", "삼성전자"}};

// Builds the master as positional rows, so a value's place in the array is its meaning and
// inserting one would shift all that follow.
TJsonArray ListMasterJA() {
  const double today = platform::Date() + 0.4;
  TJsonArray master = TJsonArray::array();
  for (const TListStock& stock : kListStocks) {
    TJsonArray ja = TJsonArray::array({stock.Code, stock.Name,
                                       TJsonArray::array({today, 1000, 1000, 1000, 1000, 10, 1}),
                                       1, 1000, 1000, 1300, 700, 0, 0, 0, 0, 0});
    // Comes after the thirteen values above and so becomes the row's fourteenth element, at index
    // 13.
    ja.push_back(TJsonArray::array({120, 0, 120, 1735689600, 80, 0, 80, 0}));
    master.push_back(std::move(ja));
  }
  return master;
}

// A real picture padded to exactly bytes (the reader stops at the picture's end).
std::string PngOfSize(size_t bytes) {
  // A tiny one-colour picture encodes to far fewer bytes than the sizes asked for, which leaves
  // room for padding up to an exact length.
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  std::string png = data.toStdString();
  // A picture longer than the wanted size would be cut by the resize below and no longer decode,
  // so this reports it as a failure of the helper and not of the form.
  EXPECT_LE(png.size(), bytes);
  png.resize(bytes, '\0');
  return png;
}

// Runs the trading window against two loopback servers, one for HTTP pages and one for the app
// protocol, on a virtual clock. SetUp loads the master and signs in before a test opens a form,
// and the helpers then script server answers and drive the loop until the window has caught up.
class TradingListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app_server_.IsRunning());
    ASSERT_TRUE(http_.IsRunning());
    dialogs_ = std::make_shared<platform::HeadlessDialogs>();
    platform::SetDialogs(dialogs_);
    ASSERT_TRUE(StockItems().FromJA(ListMasterJA()));
    // The loopback server's port is known only at run time, so the settings must point to it
    // before a form fetches its first page.
    ServerSettings().HttpPort = static_cast<uint16_t>(http_.Port());
    ASSERT_TRUE(chart_tools_test::SignInToMemberServer(loop_.Loop(), app_server_));
  }
  void TearDown() override {
    // The windows go first, while the cores and singletons they work with still exist. A test may
    // have opened one layout or both, and deleting a null pointer does nothing.
    for (auto type : {TTavuTradingFormType::stComplex, TTavuTradingFormType::stSimple}) {
      delete ExistingTavuTradingForm(type);
    }
    JOClientCore().SetActive(false);
    ClientCore().SetActive(false);
    // An opener set by a test may hold a reference to that test's local variables, which are
    // already gone here, so it must be dropped.
    SetWebOpener({});
    platform::ResetForTesting();
    platform::SetDialogs(nullptr);
  }

  // Runs the loop until the condition holds and returns false if it did not come true, so callers
  // check the result before relying on the state.
  template <class Condition>
  bool Wait(Condition&& condition) {
    return tavu_testing::RunUntil(loop_.Loop(), std::forward<Condition>(condition));
  }
  void AdvanceMs(int ms) { loop_.Advance(std::chrono::milliseconds(ms)); }

  // The body goes out byte for byte, so a test picks the text encoding by the bytes it passes and
  // separately picks whether the content type names a charset.
  void ServePage(const std::string& code, const std::string& body, const char* contentType) {
    LoopbackHttpServer::TReply reply;
    reply.Body = body;
    reply.ContentType = contentType;
    http_.SetReply(kInfoFolder + code + ".html", std::move(reply));
  }
  // The size is the exact body length, which lets a test stand on either side of the form's size
  // limit.
  void ServePicture(const std::string& name, size_t bytes) {
    LoopbackHttpServer::TReply reply;
    reply.Body = PngOfSize(bytes);
    reply.ContentType = "image/png";
    http_.SetReply(kInfoFolder + name, std::move(reply));
  }
  size_t PageRequests() const {
    size_t count = 0;
    for (const auto& request : http_.Requests()) {
      // Picture fetches are left out, so the count tells how many company pages were asked for.
      if (request.Path.ends_with(".html")) ++count;
    }
    return count;
  }
  // The stock change, its 100 ms delay and the page's fetches to their end.
  void ChangeAndLoad(TTavuTradingForm& form, const std::string& code) {
    // The form counts as loading from the change itself, before the delay has passed and a request
    // has gone out. Without that, the wait below could end at once.
    form.ChangeStockCode(code, false);
    EXPECT_TRUE(form.StockInfoLoading());
    AdvanceMs(TTavuTradingForm::kLoadStockInfoPageIntervalMs);
    // A failed ASSERT leaves this helper but not the test that called it, so later checks in that
    // test still run and may fail as well.
    ASSERT_TRUE(Wait([&] { return !form.StockInfoLoading(); }));
    loop_.RunPending();
  }

  // The first watch list as the member server answers it: rows [idx, code, ...].
  void LoadWatchList(const std::vector<std::string>& codes) {
    // Each row carries its own position first: the codes 000002 and 000001 give
    // [0,"000002",0,"",0,0,""],[1,"000001",0,"",0,0,""]. The watch toggle test expects these same
    // arrays back in its remove requests.
    std::string rows;
    for (size_t i = 0; i < codes.size(); ++i) {
      if (!rows.empty()) rows += ",";
      rows += "[" + std::to_string(i) + ",\"" + codes[i] + "\",0,\"\",0,0,\"\"]";
    }
    // The rows are captured by value because the server calls this answer after the function's
    // local string may be gone.
    app_server_.SetMemberAnswer(2001, [rows](const std::string&) {
      return std::vector<std::string>{tavu_testing::LoopbackAppServer::MemberFrame(
          2001, "", R"({"result":true,">>":{"uid":"u1","did":5100},"+":[)" + rows + "]}")};
    });
    JOClientCore().SendWatchStocksItems(kUser, 5100);
    auto* list = Shared::Data::Items::WatchStockItemsCore().Items(5100);
    ASSERT_NE(list, nullptr);
    // Counts rows and not distinct codes, so a list that holds a stock twice is complete only with
    // both rows.
    ASSERT_TRUE(Wait([&] { return list->Count() == static_cast<int>(codes.size()); }));
  }
  // Gives the requests with this code in the order the server received them, parsed so that tests
  // can look into their "d" part.
  std::vector<nlohmann::json> Sent(int code) const {
    std::vector<nlohmann::json> sent;
    for (const std::string& frame : app_server_.MemberFrames()) {
      // With exceptions switched off, a frame that is not JSON parses to a discarded value, which
      // fails the object test below and is skipped.
      const auto parsed = nlohmann::json::parse(frame, nullptr, false);
      if (parsed.is_object() && parsed.value("c", 0) == code) sent.push_back(parsed);
    }
    return sent;
  }
  // Gives null when the form has no tree of that name, which the filter test uses to check that
  // the lists exist.
  static platform::qt::TVirtualStringTree* Tree(TTavuTradingForm& form, const char* name) {
    return form.findChild<platform::qt::TVirtualStringTree*>(name);
  }
  // The names of the watch list's shown rows.
  static std::vector<std::string> VisibleNames(TTavuTradingForm& form) {
    std::vector<std::string> names;
    platform::qt::TVirtualStringTree* tree = Tree(form, "WatchStockVST");
    for (auto node = tree->GetFirstVisible(); node != nullptr; node = tree->GetNextVisible(node))
      names.push_back(tree->Text(node, 0));
    return names;
  }

  // Members are built in this order and destroyed in reverse: the temporary folder is there before
  // the rest, and both servers go before the loop.
  tavu_testing::TempProgramFolder folder_;
  tavu_testing::VirtualLoop loop_;
  std::shared_ptr<platform::HeadlessDialogs> dialogs_;
  tavu_testing::LoopbackAppServer app_server_;
  LoopbackHttpServer http_;
};

// Loads one page per stock through the same form, so each case also has to replace what the case
// before it left, such as the picture of 000001 when 000002 follows.
TEST_F(TradingListsTest, CompanyPageShowsTheReadTextAndThePictureOrTheFallback) {
  const std::string korean = "회사 소개 – 반도체";
  // The page holds a run of five non-breaking spaces but no rule of its own, so the "<hr/>"
  // expected for it must come from the form's rewriting of the text.
  ServePage("000001", "<p>" + korean + "</p>&nbsp; &nbsp;&nbsp;&nbsp;&nbsp;<img src=\"big.png\">",
            "text/html; charset=utf-8");
  // UTF-8 text without a charset in the header, to be told apart from the CP949 page of 000004,
  // which has the same header. Both must come out as readable Korean.
  ServePage("000002", "<p>작은 그림</p><img src=\"small.png\">", "text/html");
  ServePage("000003", "<p>그림 없음</p>", "text/html");
  ServePage("000004", platform::Utf8ToCp949("<p>" + korean + "</p>"), "text/html");
  // This picture and the next share the file name of the large one that is served, but one names
  // another host and the other climbs out of the folder. Both must end in the fallback without a
  // fetch from there.
  ServePage("000005", "<p>밖</p><img src=\"http://other.test/big.png\">", "text/html");
  ServePage("000006", "<p>위</p><img src=\"../big.png\">", "text/html");
  // The two sizes pin the limit: 1024 bytes are enough for a picture to be shown, while 1023 bytes
  // give the fallback.
  ServePicture("big.png", 1024);
  ServePicture("small.png", 1023);
  TTavuTradingForm& form = TavuTradingFormComplex();
  struct Case {
    const char* code;
    const char* shows;  // in the shown text
    bool picture;
  };
  const Case kCases[] = {
      {"000001", "<hr/>", true},           {"000002", "작은 그림", false},
      {"000003", "그림 없음", false},       {"000004", "반도체", false},
      {"000005", "밖", false},             {"000006", "위", false},
  };
  for (const Case& c : kCases) {
    // All cases share the checks below, so the code is added to a failure message to tell which
    // stock it was.
    SCOPED_TRACE(c.code);
    ChangeAndLoad(form, c.code);
    EXPECT_NE(form.StockInfoHtml().find(c.shows), std::string::npos) << form.StockInfoHtml();
    EXPECT_EQ(form.StockPictureShown(), c.picture);
    // The fallback image is hidden exactly when the page's picture is shown.
    EXPECT_EQ(form.findChild<QLabel*>("ATImage")->isHidden(), c.picture);
  }
  EXPECT_EQ(form.StockInfoHtml().find("&nbsp;"), std::string::npos);
  // Only file names of the page's folder were fetched.
  for (const auto& request : http_.Requests()) {
    EXPECT_TRUE(request.Path.starts_with(kInfoFolder)) << request.Path;
    EXPECT_EQ(request.Path.find(".."), std::string::npos);
  }

  // An empty answer leaves the page shown before; without a master entry nothing is fetched.
  ServePage("000007", "", "text/html");
  // The last case was 000006, so this is its page, and the empty answer for 000007 must not
  // replace it.
  const std::string before = form.StockInfoHtml();
  ChangeAndLoad(form, "000007");
  EXPECT_EQ(form.StockInfoHtml(), before);
  const size_t requests = PageRequests();
  form.ChangeStockCode("999990", false);
  // The delay is let pass here too; otherwise the missing request would only show that the timer
  // had not fired yet.
  AdvanceMs(TTavuTradingForm::kLoadStockInfoPageIntervalMs);
  loop_.RunPending();
  EXPECT_FALSE(form.StockInfoLoading());
  EXPECT_EQ(PageRequests(), requests);
}

// Reads the computed style inside the real browser view, because the page's HTML alone would not
// tell whether its picture tag is displayed.
TEST_F(TradingListsTest, CompanyPageHidesItsOwnPicturesInTheBrowser) {
  ServePage("000001", "<p>글</p><img id=\"own\" src=\"small.png\">", "text/html");
  ServePicture("small.png", 1023);
  TTavuTradingForm& form = TavuTradingFormComplex();
  ChangeAndLoad(form, "000001");
  // Asked again until the page has loaded with its picture tag.
  const std::string script =
      "document.readyState === 'complete' && document.getElementById('own') ? "
      "getComputedStyle(document.getElementById('own')).display : 'missing'";
  std::string display;
  ASSERT_TRUE(tavu_testing::ProcessEventsUntil(
      [&] {
        // Results come back as JSON text, so a string keeps its quotes: a page not ready yet gives
        // "missing" in quotes, and a hidden tag gives "none" in quotes.
        display = tavu_testing::RunPageScript(*form.StockInfoBrowser(), script, &loop_.Loop());
        return display != "\"missing\"" && display != "null" && !display.empty();
      },
      tavu_testing::kPageWaitLimit, &loop_.Loop()))
      << display;
  EXPECT_EQ(display, "\"none\"");
}

TEST_F(TradingListsTest, StalledPageLeavesTheWindowFreeForTheNextStock) {
  LoopbackHttpServer::TReply stalled;
  stalled.Stall = true;
  http_.SetReply(std::string(kInfoFolder) + "000001.html", stalled);
  ServePage("000002", "<p>다음 종목</p>", "text/html");
  TTavuTradingForm& form = TavuTradingFormComplex();
  form.ChangeStockCode("000001", false);
  AdvanceMs(TTavuTradingForm::kLoadStockInfoPageIntervalMs);
  // Waits until the request has reached the server. Changing the stock earlier would test a
  // cancelled delay and not a hanging fetch.
  ASSERT_TRUE(Wait([&] { return PageRequests() == 1; }));
  EXPECT_TRUE(form.StockInfoLoading());

  // The window still takes the next stock while the first page hangs, and shows its page.
  ChangeAndLoad(form, "000002");
  EXPECT_EQ(form.StockCode(), "000002");
  EXPECT_NE(form.StockInfoHtml().find("다음 종목"), std::string::npos);
}

TEST_F(TradingListsTest, WatchToggleAsksTheServerAndTheImageFollowsItsAnswer) {
  // The stock is in the list twice, at rows 0 and 2, so one click has to remove both.
  LoadWatchList({"000002", "000001", "000002"});
  TTavuTradingForm& form = TavuTradingFormComplex();
  form.ChangeStockCode("000002", false);
  // Index 1 is the image for a stock in the watch list, and index 0 the one for a stock outside
  // it.
  EXPECT_EQ(form.WatchStockImageIndex(), 1);
  // The server holds the removals back.
  app_server_.SetMemberAnswer(2004, [](const std::string&) { return std::vector<std::string>{}; });
  QTest::mouseClick(form.findChild<QLabel*>("TradeWatchStockItemImage"), Qt::LeftButton);
  ASSERT_TRUE(Wait([&] { return Sent(2004).size() == 2; }));
  // One remove per row, each as the row's own positional array, from the last row.
  EXPECT_EQ(Sent(2004)[0]["d"]["+"], nlohmann::json::parse(R"([2,"000002",0,"",0,0,""])"));
  EXPECT_EQ(Sent(2004)[1]["d"]["+"], nlohmann::json::parse(R"([0,"000002",0,"",0,0,""])"));
  EXPECT_EQ(Sent(2004)[0]["d"]["did"], 5100);
  EXPECT_EQ(form.WatchStockImageIndex(), 1);  // nothing changes before the answer
  // Plays the withheld answers by echoing each request's data. Row 2 goes first, which leaves row
  // 0 at its place for the second removal, and 000001 remains.
  for (const nlohmann::json& request : Sent(2004)) {
    app_server_.SendMemberText(tavu_testing::LoopbackAppServer::MemberFrame(
        2004, "", R"({"result":true,">>":)" + request["d"].dump() + "}"));
  }
  auto& list = *Shared::Data::Items::WatchStockItemsCore().Items(5100);
  ASSERT_TRUE(Wait([&] { return list.Count() == 1; }));
  EXPECT_EQ(form.WatchStockImageIndex(), 0);

  // Absent: one insert with the row that would come last.
  QTest::mouseClick(form.findChild<QLabel*>("WatchStockItemImage"), Qt::LeftButton);
  ASSERT_TRUE(Wait([&] { return Sent(2002).size() == 1; }));
  // One row is left, at index 0, so the new one is sent with index 1.
  EXPECT_EQ(Sent(2002)[0]["d"]["+"], nlohmann::json::parse(R"([1,"000002",0,"",0,0,""])"));
  // The server's answer adds the row, and with it the image changes.
  ASSERT_TRUE(Wait([&] { return list.Count() == 2; }));
  EXPECT_EQ(form.WatchStockImageIndex(), 1);
}

TEST_F(TradingListsTest, FilterReachesEveryListAndARowClickChangesTheStock) {
  LoadWatchList({"000001", "000002", "000003"});
  TTavuTradingForm& form = TavuTradingFormComplex();
  ASSERT_EQ(VisibleNames(form).size(), 3u);

  // The blanks around the name must not count: the filter still finds the one stock, and the typed
  // text stays as it is.
  form.FilterStockEdit()->setText("  다라 ");
  EXPECT_EQ(VisibleNames(form), std::vector<std::string>{"다라"});
  for (const char* name : {"SPLogicVST", "VPLogicVST", "PFVST", "StockSocreTotalVST",
                           "CorpPerfVST", "MajorStockHoldersVST", "ExecutivesVST"}) {
    EXPECT_NE(Tree(form, name), nullptr) << name;
  }
  // Enter filters again and is swallowed.
  QTest::keyClick(form.FilterStockEdit(), Qt::Key_Return);
  EXPECT_EQ(form.FilterStockEdit()->text().toStdString(), "  다라 ");
  form.FilterStockEdit()->setText("");
  EXPECT_EQ(VisibleNames(form).size(), 3u);

  platform::qt::TVirtualStringTree* tree = Tree(form, "WatchStockVST");
  auto node = tree->GetNextVisible(tree->GetFirstVisible());
  // The row shows a name, so its code is looked up in the master. That keeps the test independent
  // of the order in which the list shows its rows.
  const std::string code = StockItems().StockCode(tree->Text(node, 0));
  ASSERT_FALSE(code.empty());
  // Moving the focus stands in for the click, and the pending work is run before the form's stock
  // is checked.
  tree->SetFocusedNode(node);
  loop_.RunPending();
  EXPECT_EQ(form.StockCode(), code);
}

TEST_F(TradingListsTest, TabsShowTheirPagesAndHighlightTheChosenOne) {
  TTavuTradingForm& form = TavuTradingFormComplex();
  EXPECT_EQ(form.RightTabIndex(), 0);
  auto* tab = form.findChild<QLabel*>("TabPanel3");
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->text().toStdString(), "실적포착");
  QTest::mouseClick(tab, Qt::LeftButton);
  EXPECT_EQ(form.RightTabIndex(), 3);
  EXPECT_EQ(form.findChild<QStackedWidget*>("RightPageControl")->currentWidget()->objectName(),
            "PerfGoldTabsheet");
  // The highlight is looked for as a colour in the style sheet, where -1 means not found. The
  // first tab must have lost it when the fourth was chosen.
  EXPECT_NE(tab->styleSheet().indexOf("#187cff"), -1);
  EXPECT_EQ(form.findChild<QLabel*>("TabPanel0")->styleSheet().indexOf("#187cff"), -1);

  // The company page takes the chart's place for its picture and lists, with room for rows;
  // the quote page brings the chart back.
  form.show();
  QTest::mouseClick(form.findChild<QLabel*>("InfoTabPanel"), Qt::LeftButton);
  EXPECT_EQ(form.MainTopTabType(), TTavuTradingForm::TMainTopTabType::mtInfo);
  EXPECT_EQ(form.findChild<QStackedWidget*>("MainTopPageControl")->currentWidget()->objectName(),
            "InfoTabSheet");
  auto* topRight = form.findChild<QStackedWidget*>("TopRightPageControl");
  EXPECT_EQ(topRight->currentWidget()->objectName(), "InfoMainRootPanel");
  // Qt posts layout requests to be handled later. Delivering them now gives the lists their final
  // heights before these are measured.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  for (const char* name : {"CorpPerfVST", "MajorStockHoldersVST", "ExecutivesVST"}) {
    SCOPED_TRACE(name);
    // A child widget counts as visible only when its window is shown too, which is why the form
    // was shown above.
    EXPECT_TRUE(Tree(form, name)->isVisible());
    EXPECT_GE(Tree(form, name)->height(), 120);
  }
  EXPECT_FALSE(form.findChild<QWidget*>("ChartMainPanel")->isVisible());
  QTest::mouseClick(form.findChild<QLabel*>("SiseTabPanel"), Qt::LeftButton);
  EXPECT_EQ(topRight->currentWidget()->objectName(), "ChartMainPanel");
  EXPECT_TRUE(form.findChild<QWidget*>("ChartMainPanel")->isVisible());
}

TEST_F(TradingListsTest, PortalActionsOpenTheStocksPagesOnlyWithAMasterEntry) {
  std::vector<std::string> opened;
  // Records each address and reports success, so no browser is opened. The vector is held by
  // reference and must outlive the opener's calls.
  SetWebOpener([&opened](std::string_view url) {
    opened.emplace_back(url);
    return true;
  });
  // The host is changed for this test and put back at its end, so the early part must not return
  // before that line.
  const std::string savedHost = ServerSettings().PortalHost;
  ServerSettings().PortalHost = "https://portal.test";
  TTavuTradingForm& form = TavuTradingFormComplex();
  // Triggers the actions in a fixed order, news, debate, then DART, and the expected addresses
  // below are compared in that same order.
  const auto triggerAll = [&form] {
    for (const char* name : {"acOpenNaverNews", "acOpenNaverDebate", "acOpenNaverDART"})
      form.findChild<QAction*>(name)->trigger();
  };
  form.ChangeStockCode("999990", false);
  triggerAll();
  EXPECT_TRUE(opened.empty());

  form.ChangeStockCode("000004", false);
  triggerAll();
  EXPECT_EQ(opened, (std::vector<std::string>{"https://portal.test/item/news.naver?code=000004",
                                              "https://portal.test/item/board.naver?code=000004",
                                              "https://portal.test/item/dart.naver?code=000004"}));
  ServerSettings().PortalHost = savedHost;
}

TEST_F(TradingListsTest, EmbeddedChartFollowsTheWindowsStockFromTheLastOrTheDefault) {
  TTavuTradingForm& form = TavuTradingFormComplex();
  ASSERT_NE(form.SimpleChartForm(), nullptr);
  EXPECT_EQ(form.SimpleChartForm()->parentWidget()->objectName(), "ChartMainPanel");
  // No last stock has been stored in this test yet, so the chart starts with the default.
  EXPECT_EQ(form.SimpleChartForm()->StockCode(), TTavuTradingForm::kDefaultStockCode);
  form.ChangeStockCode("000003", false);
  EXPECT_EQ(form.SimpleChartForm()->StockCode(), "000003");

  // A new master: the chart takes the window's last stock again.
  MySettings().SetLastTavuTradingStockCode("000004");
  platform::TMessageManager::DefaultManager().SendMessage(nullptr, TMsgStockItemsReceived());
  EXPECT_EQ(form.SimpleChartForm()->StockCode(), "000004");

  // Closed, the window forgets it; the simple layout has none.
  form.SimpleChartForm()->close();
  EXPECT_EQ(form.SimpleChartForm(), nullptr);
  // A stock change after the chart was closed must get by without it.
  form.ChangeStockCode("000005", false);
  EXPECT_EQ(TavuTradingFormSimple().SimpleChartForm(), nullptr);
}

// The window is made at the login, before the data link is up: the chart's first requests are
// lost, and the master that arrives over the link asks for the stock again, until its candles
// have come.
TEST_F(TradingListsTest, TheEmbeddedChartAsksAgainForTheCandlesItsFirstRequestsLost) {
  // Fixes the stock the chart will ask for, so that the requests can be counted by an exact frame.
  MySettings().SetLastTavuTradingStockCode(TTavuTradingForm::kDefaultStockCode);
  TTavuTradingForm& form = TavuTradingFormComplex();
  ASSERT_NE(form.SimpleChartForm(), nullptr);
  // Connected after the window was made, because the test needs the chart's first requests to find
  // no link.
  ASSERT_TRUE(forms_test::ConnectDataWebSocket(app_server_, loop_));
  const auto candleRequests = [this] {
    size_t count = 0;
    for (const std::string& frame : forms_test::ChartRequestFrames(app_server_)) {
      // Frames are compared as whole text, a request for 000001 being [54,["000001"]], so requests
      // for other stocks are not counted.
      if (frame == nlohmann::json::array({54, {TTavuTradingForm::kDefaultStockCode}}).dump()) {
        ++count;
      }
    }
    return count;
  };
  // The link coming up does not bring the lost requests back; the master message below does.
  EXPECT_EQ(candleRequests(), 0u);

  platform::TMessageManager::DefaultManager().SendMessage(nullptr, TMsgStockItemsReceived());
  EXPECT_TRUE(Wait([&] { return candleRequests() == 1; }));

  // With its candles, a new master asks for nothing more.
  platform::TMessageManager::DefaultManager().SendMessage(
      nullptr, TMsgDayCandles(TTavuTradingForm::kDefaultStockCode, "",
                              TJsonArray::array({TJsonArray::array({1, 1, 1, 1, 1, 1, 1})})));
  // A single candle for the chart's own stock is enough for its data to count as loaded.
  EXPECT_TRUE(form.SimpleChartForm()->IsChartDataLoaded());
  platform::TMessageManager::DefaultManager().SendMessage(nullptr, TMsgStockItemsReceived());
  // A request sent after it arrives after it: once it is there, nothing else came.
  ProtoClient().SendReqDayCandles("000001");
  EXPECT_TRUE(Wait([&] {
    const std::vector<std::string> frames = forms_test::ChartRequestFrames(app_server_);
    return !frames.empty() && frames.back() == nlohmann::json::array({54, {"000001"}}).dump();
  }));
  // Still the one request from before the candles came, so the second master message added none.
  EXPECT_EQ(candleRequests(), 1u);
}

}  // namespace
