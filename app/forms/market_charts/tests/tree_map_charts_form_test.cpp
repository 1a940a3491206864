// The market board: its tiles and their refresh on the fixture page, the popup of a title, the
// full-screen switch and the countdown before the opening.
#include "app/forms/market_charts/tree_map_charts_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QTest>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "app/client/client_messages.h"
#include "app/forms/market_charts/tests/market_charts_test_support.h"
#include "app/forms/market_charts/tree_map_chart_form.h"
#include "app/forms/tests/forms_test_app.h"
#include "app/foundation/data/stock_themes.h"
#include "app/foundation/my_settings.h"
#include "platform/date_time.h"
#include "platform/message_manager.h"

namespace {

using Data::Types::TMarketTimeType;

class TreeMapChartsFormTest : public forms_test::FormsTest {
 protected:
  TreeMapChartsFormTest() {
    EXPECT_TRUE(StockItems().FromJA(market_charts_test::MasterJA()));
    EXPECT_TRUE(StockThemesCore().FromOrgJO(
        {{"theme1", {{"n", "실적테마"}, {"t", 1}, {"+", {{"반도체", {"삼성전자"}}}}}}}));
  }

  template <class Condition>
  bool Wait(Condition&& condition) {
    return tavu_testing::ProcessEventsUntil(std::forward<Condition>(condition),
                                            tavu_testing::kPageWaitLimit, &loop_.Loop());
  }

  static void SendMarketTime(TMarketTimeType type, int secsToOpening) {
    Data::Types::TMarketTimeData data;
    data.SetDefault();
    const platform::TDateTime serverTime = platform::IncSecond(data.OpenTime, -secsToOpening);
    platform::TMessageManager::DefaultManager().SendMessage(
        nullptr, TMsgMarketTimeType(type, data, serverTime));
  }
};

TEST_F(TreeMapChartsFormTest, TheBoardShowsEightTilesAndRefreshesThemAllEveryTwoSeconds) {
  market_charts_test::TreeMapPageServer server;
  ASSERT_TRUE(server.IsRunning());
  TTreeMapChartsForm& board = TreeMapChartsFormB();
  EXPECT_EQ(board.windowTitle().toStdString(), "증시전광판B-TAVU ");
  board.ShowForm();
  ASSERT_EQ(board.Tiles().size(), 8u);
  EXPECT_EQ(board.Tiles()[0]->Params().ChartTitle, "코스피 시가총액 상위");
  EXPECT_EQ(board.Tiles()[4]->Params().ChartTitle, "실적테마");
  EXPECT_EQ(board.Tiles()[4]->Params().ChartType, TTreeMapChartType::ctTheme);

  ASSERT_TRUE(Wait([&] {
    for (TTreeMapChartForm* tile : board.Tiles()) {
      if (!tile->WebView2PageLoaded()) return false;
    }
    return true;
  }));
  const auto callCounts = [&] {
    std::vector<size_t> counts;
    for (TTreeMapChartForm* tile : board.Tiles()) {
      counts.push_back(market_charts_test::PageCalls(*tile, &loop_.Loop()).size());
    }
    return counts;
  };
  ASSERT_TRUE(Wait([&] { return callCounts() == std::vector<size_t>(8, 1); }));
  AdvanceMs(TTreeMapChartsForm::kAutoChartDataLoadIntervalMs);
  ASSERT_TRUE(Wait([&] { return callCounts() == std::vector<size_t>(8, 2); }));
  const nlohmann::json theme = market_charts_test::PageCalls(*board.Tiles()[4], &loop_.Loop());
  EXPECT_EQ(theme[1][1][0]["children"][0]["tid"], "반도체");

  board.close();
  RunDeferredDeletes();
  EXPECT_EQ(ExistingTreeMapChartsForm(TTreeMapChartsType::tmTypeB), nullptr);
}

TEST_F(TreeMapChartsFormTest, ATitleOpensItsPopupOverTheDimmedGridAndTheSameTitleClosesIt) {
  TTreeMapChartsForm& board = TreeMapChartsFormA();
  board.ShowForm();
  board.ShowPopup("없는 제목");
  EXPECT_EQ(board.PopupChartForm(), nullptr);

  board.ShowPopup("수급포착");
  ASSERT_NE(board.PopupChartForm(), nullptr);
  EXPECT_EQ(board.PopupChartForm()->Params().MaxCount, 30);
  EXPECT_TRUE(board.PopupChartForm()->Params().IsPopupMode);
  EXPECT_TRUE(board.PopupBasePanel()->isVisible());
  EXPECT_TRUE(board.IsGridDimmed());

  // Another title replaces it; a theme tile shows 14.
  board.ShowPopup("실적테마");
  ASSERT_NE(board.PopupChartForm(), nullptr);
  EXPECT_EQ(board.PopupChartForm()->Params().MaxCount, 14);

  board.ShowPopup("실적테마");
  EXPECT_EQ(board.PopupChartForm(), nullptr);
  EXPECT_FALSE(board.PopupBasePanel()->isVisible());
  EXPECT_FALSE(board.IsGridDimmed());

  // The popup's close button calls its title event, which closes it.
  board.ShowPopup("거래량 상위");
  ASSERT_NE(board.PopupChartForm(), nullptr);
  board.PopupChartForm()->PopupCloseButton()->click();
  EXPECT_EQ(board.PopupChartForm(), nullptr);
  EXPECT_FALSE(board.IsGridDimmed());
}

TEST_F(TreeMapChartsFormTest, TwoTogglesWithinASecondSwitchOnceAndF12ForcesNormal) {
  TTreeMapChartsForm& board = TreeMapChartsFormA();
  board.ShowForm();
  MySettings().SetIsTreemapChartFormFulllscreen(false);
  QAction* toggle = board.Action("acToggleFullScreen");
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::Key_F11));

  toggle->trigger();
  AdvanceMs(999);
  toggle->trigger();
  EXPECT_TRUE(MySettings().IsTreemapChartFormFulllscreen());
  EXPECT_TRUE(board.windowFlags().testFlag(Qt::FramelessWindowHint));
  loop_.RunPending();
  loop_.RunPending();
  EXPECT_TRUE(board.isMaximized());

  // Past the second since the last switch.
  AdvanceMs(2);
  toggle->trigger();
  EXPECT_FALSE(MySettings().IsTreemapChartFormFulllscreen());
  AdvanceMs(1001);
  toggle->trigger();
  EXPECT_TRUE(MySettings().IsTreemapChartFormFulllscreen());

  board.Action("acForceNormalScreen")->trigger();
  EXPECT_FALSE(MySettings().IsTreemapChartFormFulllscreen());
  EXPECT_FALSE(board.windowFlags().testFlag(Qt::FramelessWindowHint));
  loop_.RunPending();
  EXPECT_FALSE(board.isMaximized());
  // The setting went to the file.
  const TMySettings stored;
  EXPECT_FALSE(stored.IsTreemapChartFormFulllscreen());
}

TEST_F(TreeMapChartsFormTest, TheCountdownBeforeTheOpeningCountsDownOverTheDimmedGrid) {
  forms_test::LogRecorder log;
  TTreeMapChartsForm& board = TreeMapChartsFormA();
  board.resize(800, 500);
  board.ShowForm();
  const QImage before = board.grab().toImage();

  SendMarketTime(TMarketTimeType::mtPreOpen05, 200);
  ASSERT_TRUE(board.CountDownPanel()->isVisible());
  EXPECT_EQ(board.CountDownMsgLabel()->text().toStdString(), "장 시작 준비");
  EXPECT_EQ(board.CountDownTimeLabel()->text().toStdString(), "00:03:20");
  EXPECT_TRUE(board.IsGridDimmed());
  EXPECT_TRUE(log.Contains("카운트다운", "카운트다운|TimeTypeName=mtPreOpen05|TimeType=2|"));

  // The panel's dark face over the greyed-out grid: a tile shows through at a tenth over the
  // board's background, whatever lies under the tiles' opaque busy covers.
  const QImage shot = board.grab().toImage();
  const QPoint centre = board.CountDownPanel()->geometry().center();
  EXPECT_EQ(shot.pixelColor(centre.x(), board.CountDownPanel()->geometry().bottom() - 4),
            QColor(0x1E, 0x1E, 0x2E));
  const QPoint corner(10, 10);
  const QColor tile = before.pixelColor(corner);
  const QColor background = board.palette().color(QPalette::Window);
  const auto dimmed = [&](int tileChannel, int backgroundChannel) {
    const double opacity = TTreeMapChartsForm::kDimmedOpacity;
    return static_cast<int>(tileChannel * opacity + backgroundChannel * (1 - opacity) + 0.5);
  };
  const QColor expected(dimmed(tile.red(), background.red()),
                        dimmed(tile.green(), background.green()),
                        dimmed(tile.blue(), background.blue()));
  const QColor got = shot.pixelColor(corner);
  EXPECT_NEAR(got.red(), expected.red(), 2);
  EXPECT_NEAR(got.green(), expected.green(), 2);
  EXPECT_NEAR(got.blue(), expected.blue(), 2);

  AdvanceMs(1000);
  EXPECT_EQ(board.CountDownTimeLabel()->text().toStdString(), "00:03:19");
  AdvanceMs(198000);
  EXPECT_EQ(board.CountDownTimeLabel()->text().toStdString(), "00:00:01");
  AdvanceMs(1000);
  EXPECT_FALSE(board.CountDownPanel()->isVisible());
  EXPECT_FALSE(board.IsGridDimmed());
  EXPECT_TRUE(log.Contains("카운트다운", "카운트다운|감추기|TimeTypeName=mtPreOpen05|"));

  // Escape hides it too.
  board.Action("acShowCountDown20")->trigger();
  EXPECT_EQ(board.CountdownSecs(), 300u);
  QTest::keyClick(&board, Qt::Key_Escape);
  EXPECT_FALSE(board.CountDownPanel()->isVisible());
}

TEST_F(TreeMapChartsFormTest, OnlyANearOpeningStartsACountdown) {
  struct Case {
    TMarketTimeType type;
    int secs;
    bool shows;
    const char* message;
  };
  const Case kCases[] = {
      {TMarketTimeType::mtPreOpen10, 601, true, "개장 전입니다."},
      {TMarketTimeType::mtPreOpen10, 602, false, ""},
      {TMarketTimeType::mtPreOpen05, 301, true, "장 시작 준비"},
      {TMarketTimeType::mtPreOpen05, 302, false, ""},
      {TMarketTimeType::mtOpen, 10, false, ""},
  };
  TTreeMapChartsForm& board = TreeMapChartsFormA();
  board.ShowForm();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.secs);
    board.HideCountDown();
    SendMarketTime(c.type, c.secs);
    EXPECT_EQ(board.CountDownPanel()->isVisible(), c.shows);
    if (c.shows) {
      EXPECT_EQ(board.CountDownMsgLabel()->text().toStdString(), c.message);
      EXPECT_EQ(board.CountdownSecs(), static_cast<unsigned>(c.secs));
    }
  }
  // Any other type hides a showing countdown.
  SendMarketTime(TMarketTimeType::mtPreOpen05, 100);
  SendMarketTime(TMarketTimeType::mtOpen, 0);
  EXPECT_FALSE(board.CountDownPanel()->isVisible());
}

}  // namespace
