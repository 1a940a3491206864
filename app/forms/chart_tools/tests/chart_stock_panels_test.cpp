// The chart window's panels: the header values as a table, the score cells by pixel, the side
// and bottom panels with their settings, the watch star against the loopback member websocket,
// the company page from the loopback HTTP server and the portal links.
#include "app/forms/chart_tools/chart_stock_panels.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSplitter>

#include <string>
#include <string_view>
#include <vector>

#include "app/client/server_settings.h"
#include "app/forms/chart_main.h"
#include "app/forms/chart_tools/chart_header_values.h"
#include "app/forms/chart_tools/tests/member_fixture.h"
#include "app/foundation/data/data_types.h"
#include "app/foundation/data/stock_item.h"
#include "app/foundation/data/watch_stock_items.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/sys_utils.h"
#include "app/views/score_band_color.h"
#include "platform/qt/qt_graphics.h"
#include "testing/peers/loopback_http_server.h"

namespace {

using ChartPanels::TValueSign;

// [code, name, [day, O, H, L, C, V, M], market, SP, PC, UP, DP, ...]
TJsonArray PanelStockJA(const char* code, int basePrice, int close, uint64_t volume) {
  const double today = platform::Date() + 0.4;
  // Open, high, low and close all get the same price. The limits are 30 percent either side of the
  // base, multiplied before dividing to keep integer precision: 10000 gives 13000 and 7000.
  TJsonArray ja = TJsonArray::array(
      {code, "테스트", TJsonArray::array({today, close, close, close, close, volume, 1000}), 1,
       basePrice, basePrice, basePrice * 13 / 10, basePrice * 7 / 10, 0, 0, 0, 0, 0});
  ja.push_back(TJsonArray::array({120, 0, 120, 1735689600, 80, 0, 80, 0}));
  return ja;
}

TStockItemPtr LoadPanelStock(const char* code, int basePrice, int close, uint64_t volume) {
  // EXPECT is used because ASSERT works only in functions returning void. The result can therefore
  // be null, and a caller that dereferences it has to check first.
  EXPECT_TRUE(
      StockItems().FromJA(TJsonArray::array({PanelStockJA(code, basePrice, close, volume)})));
  return StockItems().Find(code);
}

using PanelsTest = chart_tools_test::MemberFixture;

TEST_F(PanelsTest, HeaderValuesFollowTheStockAndItsSigns) {
  // A close of 9500 on a base of 10000 is 500 down, or -5.00%, which gives the first two rows of
  // the table their texts and their down sign.
  const TStockItemPtr item = LoadPanelStock("000100", 10000, 9500, 0);
  ASSERT_TRUE(item);
  Data::Types::TSPData sp;
  // One positive, one negative and one zero flow, to cover the up sign, the down sign and the
  // blank text.
  sp.M = 1200;
  sp.F = -300;
  sp.K = 0;
  item->SetSPData(sp);
  Data::Types::TStockFinanceData finance;
  finance.SPLS = 1234.5;
  // Two decimals are shown, so 12.345 is expected as 12.35.
  finance.PER = 12.345;
  item->UpdateStockFinanceData(finance);
  Data::Types::TStockExtra extra;
  extra.CS = 1000;  // thousands of shares
  extra.CP = 50;
  item->SetStockExtra(extra);
  const ChartPanels::THeaderValues header = ChartPanels::BuildHeaderValues(item.get());
  struct Case {
    ChartPanels::THeaderLabel label;
    const char* text;
    TValueSign sign;
  };
  // Large ratios carry no thousands separator (1234.50%) while prices and flows do (1,200).
  const Case kCases[] = {
      {ChartPanels::hlV1, "9,500", TValueSign::vsDown},
      {ChartPanels::hlV2, "-500(-5.00%)", TValueSign::vsDown},
      {ChartPanels::hlV3, "", TValueSign::vsNone},  // no volume
      {ChartPanels::hlV4, "1,200", TValueSign::vsUp},
      {ChartPanels::hlV5, "-300", TValueSign::vsDown},
      {ChartPanels::hlV6, "", TValueSign::vsNone},  // a zero flow
      {ChartPanels::hlV8, "1234.50%", TValueSign::vsNone},
      {ChartPanels::hlV9, "", TValueSign::vsNone},  // a zero ratio
      {ChartPanels::hlV10, "50억", TValueSign::vsNone},
      {ChartPanels::hlV20, "12.35", TValueSign::vsNone},
      {ChartPanels::hlPBR, "0.00", TValueSign::vsNone},  // shown also when 0
  };
  for (const Case& c : kCases) {
    // Names the label in a failure message, since the loop shares its expectations among the rows.
    SCOPED_TRACE(ChartPanels::kHeaderLabelNames[c.label]);
    EXPECT_EQ(header.Values[c.label].Text, c.text);
    EXPECT_EQ(header.Values[c.label].Sign, c.sign);
  }
  EXPECT_FALSE(header.Values[ChartPanels::hlV7].Text.empty());
  EXPECT_FALSE(header.Scores[0].Blank);

  // A base price of 0 leaves every value blank.
  const TStockItemPtr unpriced = LoadPanelStock("000200", 0, 100, 10);
  const ChartPanels::THeaderValues blank = ChartPanels::BuildHeaderValues(unpriced.get());
  for (const ChartPanels::THeaderValue& value : blank.Values) EXPECT_TRUE(value.Text.empty());
  for (const ChartPanels::TScoreCell& cell : blank.Scores) EXPECT_TRUE(cell.Blank);
  // A null item is accepted too and gives blank score cells.
  EXPECT_TRUE(ChartPanels::BuildHeaderValues(nullptr).Scores[0].Blank);
}

TEST_F(PanelsTest, ScoreCellsPaintTheBandOrTheBlankGrey) {
  QWidget host;
  TScoreCellLabel cell(&host);
  cell.resize(60, 20);
  // Despite its name this reads the pixel at (2, 2), close to the top left corner of the 60 by 20
  // cell.
  const auto centre = [&cell] {
    const QImage image = cell.grab().toImage();
    return image.pixelColor(2, 2);
  };
  // Before any SetCell the cell already paints the blank grey.
  EXPECT_EQ(centre(), QColor(0x44, 0x44, 0x44));
  cell.SetCell({false, 72.5, "72.5"});
  // The expected colour comes from ScoreBandColor itself, so the test checks that the cell uses
  // the band and does not fix the palette.
  EXPECT_EQ(centre(), platform::qt::ToQColor(ScoreBandColor(80, 72.5)));
  // A default cell is blank. Setting it after a coloured one shows that the old colour does not
  // linger.
  cell.SetCell({});
  EXPECT_EQ(centre(), QColor(0x44, 0x44, 0x44));
}

class ChartPanelsFormTest : public chart_tools_test::MemberFixture {
 protected:
  // The first window of the pool, made now.
  static TChartForm& NewChart() { return *ChartCore().Forms().front(); }
};

// Builds a real PNG in memory, because the company page test needs bytes that Qt can decode.
// toStdString copies by length, so zero bytes inside the image survive.
std::string SmallPng() {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

TEST_F(ChartPanelsFormTest, SidePanelFollowsTheSettingAfterTwoSecondsAndSavesEachToggle) {
  // The settings are written before the window is made, because the checks right after it expect
  // the saved tab to be in place already.
  MySettings().SetShowStockInfo(true);
  MySettings().SetStockInfoTabIdx(3);
  TChartForm& form = NewChart();
  TChartStockPanels& panels = *form.Panels();
  EXPECT_EQ(panels.StockInfoTabIdx(), 3);                     // the saved tab
  EXPECT_EQ(panels.StockInfoSplitView()->maximumWidth(), 0);  // starts closed
  EXPECT_EQ(panels.StockInfoButton()->text().toStdString(), TChartStockPanels::kClosedGlyph);
  // The stock box's search button shows its magnifier.
  auto* search = form.findChild<QPushButton*>("rkGlassButton1");
  ASSERT_NE(search, nullptr);
  EXPECT_FALSE(search->icon().isNull());
  // The panel opens only after this interval, which is why its width was still 0 above.
  AdvanceMs(TChartForm::kShowStockInfoIntervalMs);
  QPropertyAnimation* animation = panels.StockInfoAnimation();
  // Jumps the animation to its end, so the final width can be checked without waiting for it to
  // play.
  animation->setCurrentTime(animation->duration());
  EXPECT_EQ(panels.StockInfoSplitView()->maximumWidth(), TChartStockPanels::kStockInfoPanelWidth);
  EXPECT_EQ(panels.StockInfoButton()->toolTip().toStdString(), TChartStockPanels::kOpenHint);
  EXPECT_EQ(panels.StockInfoButton()->text().toStdString(), TChartStockPanels::kOpenGlyph);

  panels.StockInfoButton()->click();
  animation->setCurrentTime(animation->duration());
  EXPECT_EQ(panels.StockInfoSplitView()->maximumWidth(), 0);
  EXPECT_FALSE(MySettings().ShowStockInfo());
  // A fresh settings object shows that the toggle reached the stored settings and not just the
  // shared object in memory.
  TMySettings reread;
  EXPECT_FALSE(reread.ShowStockInfo());
  // The hidden earlier toggle flips it too.
  auto* oldButton = form.findChild<QPushButton*>("StockInfoButton_old");
  ASSERT_NE(oldButton, nullptr);
  EXPECT_FALSE(oldButton->isVisible());
  // click() works on a hidden button as long as it is enabled, so the handler can be driven
  // without showing it.
  oldButton->click();
  EXPECT_TRUE(MySettings().ShowStockInfo());

  // Choosing a tab is saved at once, without closing the window.
  panels.SelectStockInfoTab(1);
  EXPECT_EQ(MySettings().StockInfoTabIdx(), 1);
}

TEST_F(ChartPanelsFormTest, BottomPanelFollowsItsSplitterAndKeepsTheDraggedHeight) {
  MySettings().SetSPDetailPanelOpened(true);
  TChartForm& form = NewChart();
  TChartStockPanels& panels = *form.Panels();
  // The window is sized, shown and laid out first, so that the splitter has real sizes to divide.
  form.resize(900, 700);
  form.show();
  form.layout()->activate();
  auto* splitter = form.findChild<QSplitter*>("SPDetailSplitter");
  ASSERT_NE(splitter, nullptr);
  QWidget* panel = panels.SPDetailBasePanel();

  // A drag: the panel takes the new height and it is kept under the window's name.
  QList<int> sizes = splitter->sizes();
  ASSERT_EQ(sizes.size(), 2);
  const int total = sizes[0] + sizes[1];
  // The total is kept and only its split changes, with the second entry being the bottom panel.
  splitter->setSizes({total - 250, 250});
  // Lets the pending resize and layout events run before the height is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(panel->height(), 250);
  const std::string key = form.objectName().toStdString() + "_SPDetailBasePanel";
  // The fallback of 0 makes this fail if no height was saved under the key.
  EXPECT_EQ(MySettings().ControlsJO()->value(key, 0), 250);

  // Closed, only its title stays and the splitter cannot open it; open again, the dragged height.
  EXPECT_EQ(panels.SPDetailButton()->text().toStdString(), TChartStockPanels::kSPDetailOpenGlyph);
  panels.SPDetailButton()->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(panels.SPDetailButton()->text().toStdString(),
            TChartStockPanels::kSPDetailClosedGlyph);
  EXPECT_LT(panel->height(), 250);
  // The maximum is pinned to the closed height, which is what keeps the splitter from pulling the
  // panel open.
  EXPECT_EQ(panel->maximumHeight(), panel->height());
  // Closing must not save the small title height over the dragged one, or reopening would have
  // nothing to return to.
  EXPECT_EQ(MySettings().ControlsJO()->value(key, 0), 250);
  panels.SPDetailButton()->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(panel->height(), 250);
}

TEST_F(ChartPanelsFormTest, StarRemovesEveryStockRowOfTheCodeAndChangesOnTheServersAnswer) {
  // The list arrives with 000002 in rows 0 and 2 and 000001 between them, so removing one code has
  // to find two rows that are not adjacent.
  server_.SetMemberAnswer(2001, [](const std::string&) {
    return std::vector<std::string>{tavu_testing::LoopbackAppServer::MemberFrame(
        2001, "",
        R"({"result":true,">>":{"uid":"u1","did":5100},"+":[)"
        R"([0,"000002",0,"",0,0,""],[1,"000001",0,"",0,0,""],[2,"000002",0,"",0,0,""]]})")};
  });
  JOClientCore().SendWatchStocksItems(chart_tools_test::kUser, 5100);
  auto& list = *Shared::Data::Items::WatchStockItemsCore().Items(5100);
  // The answer comes over the socket, so the rows have to be waited for before the window picks
  // its stock.
  ASSERT_TRUE(Wait([&] { return list.Count() == 3; }));
  TChartForm& form = NewChart();
  form.SetStockCode("000002");
  TChartStockPanels& panels = *form.Panels();
  // Image 1 is the star of a stock that is in the list; 0, checked further down, is that of one
  // that is not.
  EXPECT_EQ(panels.WatchStarImageIndex(), 1);
  // The server holds the removals back: the star stays until it answers.
  server_.SetMemberAnswer(2004, [](const std::string&) { return std::vector<std::string>{}; });
  panels.WatchStar()->click();
  ASSERT_TRUE(WaitSent(2004, 2));
  // The order matters because a removal shifts the rows below it. Taking row 2 first leaves row 0
  // where it was; taking row 0 first would move the other match from 2 to 1.
  EXPECT_EQ(Sent(2004)[0]["+"][0], 2);  // walked from the last row
  EXPECT_EQ(Sent(2004)[1]["+"][0], 0);
  EXPECT_EQ(panels.WatchStarImageIndex(), 1);
  // Sends each held request back inside a successful answer, which is what makes the client remove
  // the row.
  for (const nlohmann::json& request : Sent(2004))
    server_.SendMemberText(tavu_testing::LoopbackAppServer::MemberFrame(
        2004, "", R"({"result":true,">>":)" + request.dump() + "}"));
  // Only the 000001 row is left, and the star changes with it.
  ASSERT_TRUE(Wait([&] { return list.Count() == 1; }));
  EXPECT_EQ(panels.WatchStarImageIndex(), 0);

  // Absent now: one insert at the end.
  panels.WatchStar()->click();
  ASSERT_TRUE(WaitSent(2002, 1));
  // The leading 1 is the insert position: one row remains at index 0, so the end of the list is 1.
  EXPECT_EQ(Sent(2002)[0]["+"], nlohmann::json::parse(R"([1,"000002",0,"",0,0,""])"));
}

TEST_F(ChartPanelsFormTest, CompanyPageDropsTheMetaAndFirstPictureTagsOrShowsTheDefault) {
  tavu_testing::LoopbackHttpServer http;
  // Points the application's page address at the loopback server, so the load below goes there.
  ServerSettings().HttpPort = static_cast<uint16_t>(http.Port());
  tavu_testing::LoopbackHttpServer::TReply page;
  page.ContentType = "text/html";
  // The content type names no charset, so the meta tag decides the decoding. Of the two pictures
  // only the first is removed and fetched; b.png must stay in the text.
  page.Body = R"(<meta charset="utf-8"><p>회사</p><img src="logo.png"><img src="b.png">)";
  // Registered by path alone, although the request adds a '?' and a tick that changes between
  // loads.
  http.SetReply("/TAVU/DataFiles/StockInfo/000001.html", page);
  // This page has no picture tag, so nothing more is fetched and the default picture is expected.
  page.Body = "<p>그림 없음</p>";
  http.SetReply("/TAVU/DataFiles/StockInfo/000002.html", page);
  tavu_testing::LoopbackHttpServer::TReply picture;
  picture.ContentType = "image/png";
  picture.Body = SmallPng();
  http.SetReply("/TAVU/DataFiles/StockInfo/logo.png", picture);
  TChartForm& form = NewChart();
  TChartStockPanels& panels = *form.Panels();
  struct Case {
    const char* code;
    const char* html;
    bool defaultPicture;
  };
  const Case kCases[] = {{"000001", R"(<p>회사</p><img src="b.png">)", false},
                         {"000002", "<p>그림 없음</p>", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    form.SetStockCode(c.code);
    // The page is not requested at the moment the code changes but after this delay, which has to
    // pass first.
    AdvanceMs(TChartForm::kLoadStockInfoWebIntervalMs);
    ASSERT_TRUE(Wait([&] { return panels.StockInfoHtml() == c.html; }));
    ASSERT_TRUE(Wait([&] { return !panels.StockInfoLoading(); }));
    // Loading can be over while the picture's answer still waits on the loop, so the loop is run
    // once more before the picture is checked.
    loop_.RunPending();
    EXPECT_EQ(panels.DefaultPictureShown(), c.defaultPicture);
  }
}

TEST_F(ChartPanelsFormTest, PortalActionsOpenTheStocksPagesAndNothingWithoutAStock) {
  std::vector<std::string> opened;
  // Collects the addresses instead of opening a browser. It holds a reference to a local vector,
  // so it has to be replaced before the test returns.
  SetWebOpener([&opened](std::string_view url) {
    opened.emplace_back(url);
    return true;
  });
  // The server settings are shared with other tests, so the host is put back at the end.
  const std::string savedHost = ServerSettings().PortalHost;
  ServerSettings().PortalHost = "https://portal.test";
  TChartForm& form = NewChart();
  TChartStockPanels& panels = *form.Panels();
  const auto triggerAll = [&panels] {
    for (int i = 0; i < TChartStockPanels::kPortalPageCount; ++i) panels.PortalAction(i)->trigger();
  };
  // Without a stock there is no code to put in the address, so triggering the actions must open
  // nothing.
  triggerAll();  // no stock yet
  EXPECT_TRUE(opened.empty());

  form.SetStockCode("000004");
  triggerAll();
  // Comparing the whole vector fixes the number of pages and their order as well as the addresses.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://portal.test/item/dart.naver?code=000004",
                                              "https://portal.test/item/news.naver?code=000004",
                                              "https://portal.test/item/board.naver?code=000004"}));
  // Action 1 is the news page, matching the second address above.
  EXPECT_EQ(panels.PortalAction(1)->text().toStdString(), "종목뉴스");
  ServerSettings().PortalHost = savedHost;
  // Drops the opener that refers to the local vector.
  SetWebOpener({});
}

}  // namespace
