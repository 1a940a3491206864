// The company page on its own against the loopback HTTP server: scrolling through stocks loads
// only the page of the last, a stock without a master entry loads nothing, and the pick-list and
// account-list tabs hand their choices to the window.

#include "app/forms/trading/stock_info_pane.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/client/server_settings.h"
#include "app/forms/trading/stock_list_tabs.h"
#include "app/forms/trading/trade_info_panel.h"
#include "app/foundation/data/stock_items.h"
#include "platform/date_time.h"
#include "platform/singletons.h"
#include "testing/peers/loopback_http_server.h"
#include "testing/run_until.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace {

using tavu_testing::LoopbackHttpServer;

// Drives the company pane on a virtual clock against a local HTTP server, and two tab panels
// without any server. For the pane, the stock master, the port and one canned page per stock are
// in place before the pane exists. A test then picks a stock, moves the clock past the load pause,
// lets the loader finish and compares the paths the server was asked for with the HTML on show.
// The stock list and the settings are process-wide, so both fixtures reset the singletons after a
// test, once its widgets are gone.
constexpr char kPageFolder[] = "/TAVU/DataFiles/StockInfo/";

TJsonArray TwoStocksMasterJA() {
  // A date counts in days, so 0.4 added to today's date means 09:36 this morning and the prices
  // count as today's.
  const double today = platform::Date() + 0.4;
  TJsonArray master = TJsonArray::array();
  for (const char* code : {"000001", "000002"}) {
    TJsonArray ja = TJsonArray::array({code, std::string("종목") + code,
                                       TJsonArray::array({today, 1000, 1000, 1000, 1000, 10, 1}),
                                       1, 1000, 1000, 1300, 700, 0, 0, 0, 0, 0});
    ja.push_back(TJsonArray::array({120, 0, 120, 1735689600, 80, 0, 80, 0}));
    master.push_back(std::move(ja));
  }
  return master;
}

class StockInfoPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(http_.IsRunning());
    ASSERT_TRUE(StockItems().FromJA(TwoStocksMasterJA()));
    // Stored before the pane is created, so that its page requests go to the loopback server from
    // the start.
    ServerSettings().HttpPort = static_cast<uint16_t>(http_.Port());
    for (const char* code : {"000001", "000002"}) {
      LoopbackHttpServer::TReply reply;
      // The code stands in the body, so the HTML on show tells whose page was loaded.
      reply.Body = std::string("<p>page of ") + code + "</p>";
      reply.ContentType = "text/html";
      http_.SetReply(std::string(kPageFolder) + code + ".html", std::move(reply));
    }
    pane_ = std::make_unique<TStockInfoPane>(nullptr);
    pane_->CreateLoader();
    pane_->LoadData();
  }
  void TearDown() override {
    // The pane goes first, while the singletons it was set up with still exist.
    pane_.reset();
    platform::ResetForTesting();
  }
  void AdvanceMs(int ms) { loop_.Advance(std::chrono::milliseconds(ms)); }
  // Returns false if the pane is still loading when RunUntil gives up. The extra RunPending
  // afterwards delivers what was queued as the load ended, so the caller sees the finished page.
  bool WaitIdle() {
    const bool idle =
        tavu_testing::RunUntil(loop_.Loop(), [&] { return !pane_->StockInfoLoading(); });
    loop_.RunPending();
    return idle;
  }
  // Keeps the order of the server's record and skips requests that are not for an .html page.
  std::vector<std::string> PagePaths() const {
    std::vector<std::string> paths;
    for (const auto& request : http_.Requests()) {
      if (request.Path.ends_with(".html")) paths.push_back(request.Path);
    }
    return paths;
  }
  void Show(const std::string& code) { pane_->SetStock(code, StockItems().Find(code)); }

  tavu_testing::TempProgramFolder folder_;
  tavu_testing::VirtualLoop loop_;
  LoopbackHttpServer http_;
  std::unique_ptr<TStockInfoPane> pane_;
};

TEST_F(StockInfoPaneTest, ScrollingThroughStocksLoadsOnlyTheLastPage) {
  Show("000001");
  // Loading already counts during the pause, before a request is sent. That is why WaitIdle can
  // wait on it.
  EXPECT_TRUE(pane_->StockInfoLoading());
  AdvanceMs(TStockInfoPane::kLoadStockInfoPageIntervalMs / 2);
  Show("000002");  // within the pause: the first page is never asked for
  // The clock now stands one and a half intervals after the first choice and a full one after the
  // second, so a pause counted from either is over.
  AdvanceMs(TStockInfoPane::kLoadStockInfoPageIntervalMs);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(PagePaths(), std::vector<std::string>{std::string(kPageFolder) + "000002.html"});
  EXPECT_NE(pane_->StockInfoHtml().find("page of 000002"), std::string::npos);
  EXPECT_FALSE(pane_->StockPictureShown());  // the page names no picture: the fallback
}

TEST_F(StockInfoPaneTest, AStockWithoutAMasterEntryLoadsNothingAndKeepsThePageShown) {
  Show("000001");
  AdvanceMs(TStockInfoPane::kLoadStockInfoPageIntervalMs);
  ASSERT_TRUE(WaitIdle());
  const std::string shown = pane_->StockInfoHtml();
  ASSERT_FALSE(shown.empty());
  pane_->SetStock("999990", nullptr);
  // That nothing is requested can only be seen after the moment a request would have gone out, so
  // the full pause passes here too.
  AdvanceMs(TStockInfoPane::kLoadStockInfoPageIntervalMs);
  loop_.RunPending();
  EXPECT_FALSE(pane_->StockInfoLoading());
  EXPECT_EQ(PagePaths().size(), 1u);
  EXPECT_EQ(pane_->StockInfoHtml(), shown);
}

// ----- the tabs beside it -----

class TradingTabsTest : public ::testing::Test {
 protected:
  // The panels are locals of the test bodies, so they are destroyed before this reset.
  void TearDown() override { platform::ResetForTesting(); }

  tavu_testing::TempProgramFolder folder_;
  tavu_testing::VirtualLoop loop_;
};

TEST_F(TradingTabsTest, PickListTabsSwitchThemselvesAndHandTheFilterOnAsTypedAndOnEnter) {
  TStockListTabs tabs(nullptr, 5100);
  tabs.CreateLists();
  std::vector<std::string> filters;
  tabs.SetOnFilter([&](const std::string& text) { filters.push_back(text); });
  tabs.show();
  for (int index : {3, 0, 4}) {
    QTest::mouseClick(tabs.findChild<QLabel*>(QString("TabPanel%1").arg(index)), Qt::LeftButton);
    EXPECT_EQ(tabs.TabIndex(), index);
  }
  tabs.SelectTab(TStockListTabs::kTabCount);  // no such tab: stays
  EXPECT_EQ(tabs.TabIndex(), 4);
  // Each key hands on the whole text so far, and Return hands on the unchanged text again: "a",
  // "ab", "ab".
  QTest::keyClicks(tabs.FilterEdit(), "ab");
  QTest::keyClick(tabs.FilterEdit(), Qt::Key_Return);
  EXPECT_EQ(filters, (std::vector<std::string>{"a", "ab", "ab"}));
}

TEST_F(TradingTabsTest, AccountTabsAskTheWindowAndShowOnlyWhatItChooses) {
  // The width is the base of the last check: (460 - 4) / 3 gives 152 pixels a tab.
  TTradeInfoPanel panel(nullptr, 460);
  panel.CreateLists();
  std::vector<TTradeInfoTabType> asked;
  panel.SetOnTabClick([&](TTradeInfoTabType type) { asked.push_back(type); });
  panel.show();
  auto* pages = panel.findChild<QStackedWidget*>("TradeInfoPageControl");
  // Showing a tab from code does not call the click handler: asked holds only tiMiche after the
  // click below.
  panel.ShowTab(TTradeInfoTabType::tiJango);
  ASSERT_EQ(pages->currentWidget()->objectName(), "JangoVST");
  QTest::mouseClick(panel.findChild<QLabel*>("MicheTabPanel"), Qt::LeftButton);
  EXPECT_EQ(asked, std::vector<TTradeInfoTabType>{TTradeInfoTabType::tiMiche});
  EXPECT_EQ(pages->currentWidget()->objectName(), "JangoVST");  // the window decides
  panel.ShowTab(TTradeInfoTabType::tiMiche);
  EXPECT_EQ(pages->currentWidget()->objectName(), "MicheVST");
  EXPECT_NE(panel.MicheVST(), nullptr);
  // Each tab takes a third of the column, its borders aside.
  EXPECT_EQ(panel.findChild<QLabel*>("TodayTradeTabPanel")->width(), (460 - 4) / 3);
}

}  // namespace
