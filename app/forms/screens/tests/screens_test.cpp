// The screens built on the pick-list frame, fed by the loopback data server: the new-high
// screen's duplicate choice and its per-tab search, what a change of tab does to the rotation,
// the TOP 100 screen's operating-margin list and status bar, the theme screens and their
// registry, and the expert screens with their registries and window names.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/client/mqtt_client.h"
#include "app/client/proto_client.h"
#include "app/client/server_settings.h"
#include "app/forms/form_registry.h"
#include "app/forms/screens/expert_pick_forms.h"
#include "app/forms/screens/pick_list_forms.h"
#include "app/forms/screens/pick_list_frame.h"
#include "app/forms/screens/rank_logic_form.h"
#include "app/forms/screens/screens_binding.h"
#include "app/forms/screens/stock_theme_form.h"
#include "app/forms/screens/tests/screens_test_support.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/stock_themes.h"
#include "app/foundation/data/user_info.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/ui/form_size_pos_qt.h"
#include "app/views/custom_stock_vst.h"
#include "app/views/hprice_vst.h"
#include "app/views/stock_comp_vst.h"
#include "app/views/stock_theme_vst.h"
#include "app/views/top_picks_vst.h"
#include "app/views/vst_base.h"
#include "platform/files.h"
#include "platform/qt/virtual_tree.h"
#include "testing/mosquitto_broker.h"

namespace {

using platform::qt::PVirtualNode;
using platform::qt::TVirtualStringTree;
using screens_test::ScreensTest;
using screens_test::TestStock;

// 066570 is in none of the lists, themes or picks sent below, so the theme rotation test can use
// it as a chart stock that no row could have opened.
const std::vector<TestStock> kScreenStocks = {
    {"005930", "삼성전자"}, {"000660", "SK하이닉스"}, {"035420", "NAVER"}, {"066570", "LG전자"}};

// The column-0 texts of the rows the tree shows, in order.
std::vector<std::string> Shown(TVirtualStringTree& tree) {
  std::vector<std::string> names;
  for (PVirtualNode node = tree.GetFirstVisible(); node != nullptr;
       node = tree.GetNextVisible(node))
    names.push_back(tree.Text(node, 0));
  return names;
}

// Compares whole texts, so a row whose name merely contains the wanted one does not count.
bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// ----- New highs -----

class HPriceFormTest : public ScreensTest {
 protected:
  // 005930 goes into all three lists and is therefore the duplicate. 000660 is only in 114 and
  // 035420 only in 110, which leaves each of those lists a row that the duplicate filter must
  // keep.
  void SetUp() override {
    SendMaster(kScreenStocks);
    SendItems(116, {R"(["005930"])"});
    SendItems(114, {R"(["005930"])", R"(["000660"])"});
    SendItems(110, {R"(["005930"])", R"(["035420"])"});
  }
  static TVirtualStringTree& Tree(THPriceForm& form, int tab) { return *form.List(tab).VST(); }
};

TEST_F(HPriceFormTest, DuplicatesOfTheFiveYearListShowOnlyWithTheBoxTickedAndTheChoiceStays) {
  ASSERT_TRUE(MySettings().HPriceFilterDup());  // the default: the box starts cleared
  THPriceForm* form = &HPriceForm();
  EXPECT_FALSE(form->DupAllowedCheckBox()->isChecked());
  EXPECT_TRUE(Has(Shown(Tree(*form, 0)), "삼성전자"));
  for (int tab : {1, 2}) {
    SCOPED_TRACE(tab);
    EXPECT_FALSE(Has(Shown(Tree(*form, tab)), "삼성전자"));
  }
  // Guards the checks above: a tab that was simply empty would also lack the duplicate.
  EXPECT_TRUE(Has(Shown(Tree(*form, 1)), "SK하이닉스"));

  form->DupAllowedCheckBox()->click();
  // The setting is the inverse of the box: ticking it allows duplicates, so the filter flag turns
  // false.
  EXPECT_FALSE(MySettings().HPriceFilterDup());
  for (int tab : {1, 2}) EXPECT_TRUE(Has(Shown(Tree(*form, tab)), "삼성전자")) << tab;

  form->close();
  // Closing only schedules the deletion. Running it now makes HPriceForm() below build a new
  // window, which has to take its box from the setting; form must not be used until it is
  // reassigned.
  RunDeferredDeletes();
  // The file holds the choice for the next start.
  const TMySettings reread(platform::ProgramFolder(), TMySettings::ProgramName());
  // A second settings object reads the file itself, so a choice kept only in memory would fail
  // here.
  EXPECT_FALSE(reread.HPriceFilterDup());
  form = &HPriceForm();
  EXPECT_TRUE(form->DupAllowedCheckBox()->isChecked());
  EXPECT_TRUE(Has(Shown(Tree(*form, 2)), "삼성전자"));
}

// Tab 0 is active when the text is typed, so it alone takes the filter. Tab 1 gets it on
// activation and tab 2, never activated, stays unfiltered. The filter is held in upper case: "sk"
// becomes "SK".
TEST_F(HPriceFormTest, TheSearchReachesATabOnlyWhenItBecomesActive) {
  THPriceForm& form = HPriceForm();
  form.Frame().SearchBox()->setText("sk");
  EXPECT_EQ(form.List(0).FilterText(), "SK");
  EXPECT_EQ(form.List(1).FilterText(), "");
  form.Frame().PageControl()->setCurrentIndex(1);
  EXPECT_EQ(form.List(1).FilterText(), "SK");
  EXPECT_EQ(form.List(2).FilterText(), "");
}

TEST_F(HPriceFormTest, ATabChangeStopsTheRotationWhereTheScreenSaysSo) {
  struct Case {
    const char* name;
    std::function<TPickListFrame&()> open;
    bool stops;
  };
  // The same steps run on both screens and only the expected outcome differs: new highs must end
  // the rotation on a tab change, TOP 100 must carry on.
  const Case kCases[] = {
      {"new highs", []() -> TPickListFrame& { return HPriceForm().Frame(); }, true},
      {"TOP 100", []() -> TPickListFrame& { return RankLogicForm().Frame(); }, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TPickListFrame& frame = c.open();
    frame.StartButton()->click();
    // Without this the new-high case would pass even if the rotation had never started.
    ASSERT_TRUE(frame.Rotation().IsRunning());
    frame.PageControl()->setCurrentIndex(1);
    EXPECT_EQ(frame.Rotation().IsRunning(), !c.stops);
    // In the TOP 100 case the rotation is still running at this point, so it is ended by hand.
    frame.Rotation().Stop();
  }
}

// ----- TOP 100 -----

class RankLogicFormTest : public ScreensTest {
 protected:
  void SetUp() override { SendMaster(kScreenStocks); }
  // [code, [Idx, DateText, SalesAmt, BizProfit, NetProfit, BizProfitPercnt, BizProfitCR,
  // IsForecast]]
  static std::string BizItem(const std::string& code, double bizProfit, double percent) {
    // std::to_string writes six decimals, which is still a valid JSON number. BizItem("005930",
    // -50, -5) gives ["005930",[0,"2026/09",1000,-50.000000,10,-5.000000,0,0]].
    return "[\"" + code + "\",[0,\"2026/09\",1000," + std::to_string(bizProfit) + ",10," +
           std::to_string(percent) + ",0,0]]";
  }
};

TEST_F(RankLogicFormTest, AnOperatingLossPaintsBothColumnsInTheFallColour) {
  // One loss and one profit: the margins -5 and 12.5 fix the row order, and the profit row serves
  // as the control for the colour check.
  SendItems(154, {BizItem("005930", -50, -5), BizItem("000660", 80, 12.5)});
  TRankLogicForm& form = RankLogicForm();
  form.ShowForm();
  // The margin tab is made current before the wait, so that its tree is the one on screen when the
  // image is taken.
  form.Frame().PageControl()->setCurrentIndex(3);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TVirtualStringTree& tree = *form.TopBizProfitsVST().VST();
  ASSERT_EQ(tree.VisibleCount(), 2u);
  // Sorted by the margin descending: the loss comes last.
  const PVirtualNode loss = tree.GetNextVisible(tree.GetFirstVisible());
  EXPECT_EQ(tree.Text(loss, 0), "삼성전자");
  EXPECT_EQ(tree.Text(loss, 38), "-5.0%");
  // Cell rectangles are used directly as image coordinates, which holds at a device pixel ratio of
  // 1.
  const QImage shot = tree.viewport()->grab().toImage();
  auto hasFallPixels = [&](PVirtualNode node, int column) {
    const platform::TRect cell = tree.GetDisplayRect(node, column);
    for (int y = cell.Top; y < cell.Bottom; ++y) {
      for (int x = cell.Left; x < cell.Right; ++x) {
        // Blue must lead red by more than 60 and green by more than 30. A pixel of 80, 100, 200
        // passes (200 > 140 and 200 > 130), while a grey of 120, 120, 120 fails both.
        const QColor c = shot.pixelColor(x, y);
        // Anti-aliased glyphs of the fall colour (TVSTBase::kFallColor): clearly blue.
        if (c.blue() > c.red() + 60 && c.blue() > c.green() + 30) return true;
      }
    }
    return false;
  };
  for (int column : {36, 38}) {
    SCOPED_TRACE(column);
    EXPECT_TRUE(hasFallPixels(loss, column));
    // The same columns of the profit row must show no such blue, which rules out a match on grid
    // lines or background.
    EXPECT_FALSE(hasFallPixels(tree.GetFirstVisible(), column));
  }
}

TEST_F(RankLogicFormTest, PushedChangesOfTheMarginListAndTheDeclineTabsOrder) {
  SendItems(154, {BizItem("005930", 10, 1)});
  SendItems(140, {R"(["005930"])", R"(["000660"])", R"(["035420"])"});
  TRankLogicForm& form = RankLogicForm();
  TTopBizProfitsVST& biz = form.TopBizProfitsVST();
  // The form already exists, so this tests the pushed change and not the initial load. Action 2
  // removes the item by its code and needs no content; action 1 below carries the whole item.
  SendChange(154, "005930", 2, "[]");
  EXPECT_EQ(biz.VST()->VisibleCount(), 0u);
  SendChange(154, "000660", 1, BizItem("000660", 30, 3));
  ASSERT_EQ(biz.VST()->VisibleCount(), 1u);
  // A row that arrives by a push is stamped for highlighting, so the stamp must be above zero.
  EXPECT_GT(biz.Row(biz.VST()->GetFirst())->HighlightTimeStamp, 0);

  TVirtualStringTree& decline = *form.TopDeclineStockVST().VST();
  EXPECT_EQ(decline.Header().SortColumn(), 5);
  EXPECT_EQ(decline.Header().SortDirection(), platform::qt::TSortDirection::sdAscending);
  EXPECT_EQ(Shown(decline).size(), 3u);
  form.Frame().PageControl()->setCurrentIndex(2);
  // The virtual clock is moved on before the label is read, giving the count time to follow the
  // tab change.
  AdvanceMs(500);
  EXPECT_EQ(form.Frame().CountLabel()->text(), "3");
}

TEST_F(RankLogicFormTest, TheNotePanelKeepsItsTextWidthAndTheDumpOfTheThirdTabIsItsHeader) {
  TRankLogicForm& form = RankLogicForm();
  form.ShowForm();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QLabel* note = form.Frame().StatusPanel(1);
  // The expected width is the text's own width plus a fifth, cut to whole pixels: a text of 201
  // pixels gives 241.
  const int textWidth =
      static_cast<int>(QFontMetrics(note->font()).horizontalAdvance(note->text()) * 1.2);
  // Two window widths show that the note panel keeps its size and panel 0 takes up the difference.
  // With a bar of 500 and a note of 241, panel 0 has to be 259 wide.
  for (int width : {500, 640}) {
    form.resize(width, 600);
    // Lets pending layout work finish before the panel widths are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(note->width(), textWidth) << width;
    EXPECT_EQ(form.Frame().StatusPanel(0)->width(), form.Frame().StatusBar()->width() - textWidth)
        << width;
  }

  form.Frame().PageControl()->setCurrentIndex(2);
  forms_test::LogRecorder log;
  form.Frame().Action(TPickListFrame::kAcSaveDebug)->trigger();
  // The whole log is compared, so any row line after the header would fail the test.
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"디버그_01|=======> CRRankItems Data 시작"});
}

// ----- Themes -----

constexpr const char* kThemeTree = R"([
  ["theme1", "실적테마", 1, [["메모리", [["005930"], ["000660"]]], ["플랫폼", [["035420"]]]]]
])";

class StockThemeFormTest : public ScreensTest {
 protected:
  void SetUp() override { SendMaster(kScreenStocks); }
  void SendThemes() {
    server_.SendCommand(202, kThemeTree);
    // The command arrives asynchronously. A window opened before the model holds the set would
    // start with the fallback caption and no rows.
    ASSERT_TRUE(WaitFor([] { return StockThemesCore().Item("theme1") != nullptr; }));
  }
};

TEST_F(StockThemeFormTest, OneWindowPerSetAndTheSecondShowOnlyBringsItForward) {
  SendThemes();
  TStockThemeForm* form = StockThemeFormCore().ShowForm("theme1");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->objectName(), "StockThemeForm_theme1");
  EXPECT_EQ(form->windowTitle(), "실적테마");
  // The count rises only in a show event that the program caused, so 1 here means the rows were
  // loaded once. The same value after the second ShowForm proves that raising a visible window
  // loads nothing.
  EXPECT_EQ(form->LoadCount(), 1);
  EXPECT_TRUE(StockThemeFormCore().IsShowingForm("theme1"));
  EXPECT_EQ(StockThemeFormCore().ShowForm("theme1"), form);
  EXPECT_EQ(form->LoadCount(), 1);
  EXPECT_EQ(StockThemeFormCore().Forms().size(), 1u);

  // A theme the set does not have: nothing is focused.
  StockThemeFormCore().ShowForm("theme1", "없는테마");
  EXPECT_EQ(form->VST().VST()->FocusedNode(), nullptr);

  form->close();
  // The window leaves the registry in its destructor, so the deferred deletion has to run before
  // the lookups below can come back empty.
  RunDeferredDeletes();
  EXPECT_EQ(StockThemeFormCore().Form("theme1"), nullptr);
  EXPECT_FALSE(StockThemeFormCore().IsShowingForm("theme1"));
}

TEST_F(StockThemeFormTest, AnUnknownSetIsCaptionedThemeUntilF5BringsTheModel) {
  // F5 sends request 200, and the loopback server answers with the command SendThemes() pushes
  // directly, wrapped as [202, tree].
  server_.SetDataAnswer(200, [](const std::string&) {
    return std::vector<std::string>{std::string("[202,") + kThemeTree + "]"};
  });
  TStockThemeForm* form = StockThemeFormCore().ShowForm("theme1");
  EXPECT_EQ(form->windowTitle(), "테마");
  EXPECT_EQ(form->VST().VST()->GetFirst(), nullptr);
  QAction* refresh = form->Frame().Action(TPickListFrame::kAcRefresh);
  EXPECT_EQ(refresh->shortcut(), QKeySequence("F5"));
  refresh->trigger();
  // The window is not shown again in between: the new caption comes from its subscription to the
  // loaded message.
  ASSERT_TRUE(WaitFor([&] { return form->windowTitle() == "실적테마"; }));
}

TEST_F(StockThemeFormTest, TheRotationWalksThemeRowsWithoutOpeningAChart) {
  SendThemes();
  TStockThemeForm* form = StockThemeFormCore().ShowForm("theme1");
  TVirtualStringTree& tree = *form->VST().VST();
  // Expanded so that the row after the first theme is one of its stocks; with collapsed themes the
  // next step would land on another theme.
  tree.FullExpand();
  // A marker that no theme contains: if it is unchanged after the first step, the theme row opened
  // no chart.
  SetChartStock("066570");
  form->Frame().StartButton()->click();
  // The first row is a theme: focused, and no chart.
  ASSERT_NE(tree.FocusedNode(), nullptr);
  EXPECT_EQ(form->VST().Row(tree.FocusedNode())->NodeType,
            Client::VST::StockTheme::TNodeType::ntTheme);
  EXPECT_EQ(ChartStock(), "066570");
  // One rotation step. It moves from the theme to a stock row, and this time the chart has to
  // follow the focus.
  AdvanceMs(3000);
  EXPECT_EQ(form->VST().Row(tree.FocusedNode())->NodeType,
            Client::VST::StockTheme::TNodeType::ntStock);
  EXPECT_EQ(ChartStock(), form->VST().Row(tree.FocusedNode())->StockItem->StockCode());
  form->close();
  // The deferred deletion has not run yet, so form can still be read; the rotation must already
  // have ended at the close itself.
  EXPECT_FALSE(form->Frame().Rotation().IsRunning());
}

TEST_F(StockThemeFormTest, OnlyAnAdministratorEmptiesTheStockMaster) {
  SendThemes();
  TStockThemeForm* form = StockThemeFormCore().ShowForm("theme1");
  QAction* clear = form->findChild<QAction*>(TStockThemeForm::kAcClearStockItems);
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(clear->shortcut(), QKeySequence("Alt+F1"));
  // The action fires for an ordinary user too, but its handler checks the user level and leaves
  // the master alone.
  clear->trigger();
  EXPECT_EQ(StockItems().Count(), static_cast<int>(kScreenStocks.size()));
  MySettings().SetUserLevel(2);
  clear->trigger();
  EXPECT_EQ(StockItems().Count(), 0);
  // MySettings() is shared, so the level is put back for whatever runs afterwards.
  MySettings().SetUserLevel(0);
}

// ----- Experts -----

class ExpertPickFormsTest : public ScreensTest {
 protected:
  void SetUp() override {
    SendMaster(kScreenStocks);
    // The expert collections come from the member server; loaded here as it loads them.
    Load(Shared::Data::Items::ExpertExItems(), R"([["E1","가나다",""],["E2","라마바",""]])");
    // E1 gets two picks and E2 one, so the row count alone tells which expert a window shows. The
    // fourth value is the stop-loss price that a later test expects as "9,000".
    Load(Shared::Data::Items::TopPicksExItems(),
         R"([["E1","005930","삼성전자",9000,1],["E1","000660","SK하이닉스",150000,2],)"
         R"(["E2","035420","NAVER",200000,1]])");
    TUserInfoData user;
    user.UserId = "user1";
    // Makes E1 the user's own expert, the one a window falls back to when it is asked for with an
    // empty id.
    user.ExpId = "E1";
    ExtraDataCore().SetUserInfoData(user);
  }
  template <class TItems>
  static void Load(TItems& items, const char* json) {
    items.FromJA(TJsonArray::parse(json));
  }
};

TEST_F(ExpertPickFormsTest, AShowingWindowKeepsItsExpertAndTwoExpertsGetTwoNames) {
  TTopPicksForm* first = TopPicksFormCore().ShowForm("E1");
  EXPECT_EQ(first->windowTitle(), "TOP공략주-가나다 전문가");
  EXPECT_EQ(first->objectName(), "TopPicksForm");
  EXPECT_EQ(first->VST().VST()->VisibleCount(), 2u);
  // Called on the window itself and not through the registry: while it is showing, another
  // expert's id must not change its content.
  first->ShowForm("E2");
  EXPECT_EQ(first->ExpId(), "E1");

  TTopPicksForm* second = TopPicksFormCore().ShowForm("E2");
  ASSERT_NE(second, first);
  // The first window is still open under the plain name, so the second one gets a numbered suffix.
  EXPECT_EQ(second->objectName(), "TopPicksForm_1");
  EXPECT_EQ(second->VST().VST()->VisibleCount(), 1u);
  // Its own bounds key.
  second->resize(333, 222);
  second->close();
  RunDeferredDeletes();
  QWidget probe;
  ASSERT_TRUE(foundation_ui::LoadFormSizePos(&probe, "TopPicksForm_1", MySettings().FormsJO()));
  EXPECT_EQ(probe.width(), 333);
  // The first window has not been closed, so nothing was saved under the plain key. An entry here
  // would mean that the second window had written to the wrong one.
  EXPECT_FALSE(foundation_ui::LoadFormSizePos(&probe, "TopPicksForm", MySettings().FormsJO()));

  // An unknown expert: an empty name in the caption.
  TTopPicksForm* unknown = TopPicksFormCore().ShowForm("E9");
  // E9 is in neither collection: the window still opens, with nothing between the caption's fixed
  // parts and no rows.
  EXPECT_EQ(unknown->windowTitle(), "TOP공략주- 전문가");
  EXPECT_EQ(unknown->VST().VST()->GetFirst(), nullptr);
}

TEST_F(ExpertPickFormsTest, ClosingAWindowAskedWithAnEmptyIdLeavesNoEntryBehind) {
  TTopPicksForm* form = TopPicksFormCore().ShowForm("");
  EXPECT_EQ(form->ExpId(), "E1");
  // The registry files the window under the id it was asked for, "", although the window itself
  // reports E1.
  EXPECT_EQ(TopPicksFormCore().Find(""), form);
  form->close();
  RunDeferredDeletes();
  // Removal has to find the entry even though its key differs from ExpId(). A leftover would hold
  // a pointer to a deleted window, which the next ShowForm("") would pick up.
  EXPECT_EQ(TopPicksFormCore().Count(), 0u);
  TTopPicksForm* again = TopPicksFormCore().ShowForm("");
  EXPECT_TRUE(again->isVisible());
}

TEST_F(ExpertPickFormsTest, TheStopLossShowsAndTheRotationWrapsAtTheEnd) {
  TTopPicksForm* form = TopPicksFormCore().ShowForm("E1");
  TVirtualStringTree& tree = *form->VST().VST();
  const PVirtualNode first = tree.GetFirstVisible();
  EXPECT_EQ(tree.Text(first, 38), "9,000");
  form->Frame().StartButton()->click();
  // With two rows the focus is on row 0 at once, on row 1 after 3 s, on none after 6 s and back on
  // row 0 after 9 s. The step without focus is part of the wrap.
  AdvanceMs(3000);
  EXPECT_EQ(tree.FocusedNode(), tree.GetLastVisible());
  AdvanceMs(3000);
  EXPECT_EQ(tree.FocusedNode(), nullptr);
  AdvanceMs(3000);
  EXPECT_EQ(tree.FocusedNode(), first);
}

TEST_F(ExpertPickFormsTest, TheCondensedListShowsTitleRowsAndTheReopeningUsesTheSingleWindow) {
  Load(Shared::Data::Items::StockCompExItems(), R"([["E1",46000,"005930","삼성전자",1]])");
  // The window class has to be bound before the form registry can open it by name.
  BindPickListScreens(FormRegistry());
  ASSERT_TRUE(FormRegistry().Open("TStockCompForm", ""));
  TStockCompForm& single = StockCompForm();
  EXPECT_TRUE(single.isVisible());
  EXPECT_EQ(single.windowTitle(), "종목압축-가나다 전문가");
  // An empty id opens the single window, which the per-expert registry does not count.
  EXPECT_EQ(StockCompFormCore().Count(), 0u);
  TVirtualStringTree& tree = *single.VST().VST();
  const PVirtualNode title = tree.GetFirst();
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(single.VST().Row(title)->NodeType, Client::VST::StockComp::TNodeType::ntTitle);
  ASSERT_NE(tree.GetFirstChild(title), nullptr);
  // Title rows are parents and are left out of the count: the tree holds a title and a stock, and
  // the result is 1.
  EXPECT_EQ(single.VST().StockCount(), 1);
  EXPECT_EQ(single.Frame().StatusPanel(1)->text(), "3주가 지난 목록은 삭제됩니다.");

  // The expert menu's id goes to the registry: a second window beside the single one.
  ASSERT_TRUE(FormRegistry().Open("TStockCompForm", "E1"));
  EXPECT_EQ(StockCompFormCore().Count(), 1u);
  // Both windows show E1, yet they are separate objects, and the second gets the suffix because
  // the single window has the plain name.
  EXPECT_NE(StockCompFormCore().Find("E1"), &single);
  EXPECT_EQ(StockCompFormCore().Find("E1")->objectName(), "StockCompForm_1");
}

}  // namespace

// ----- The new-high channel on a real broker -----

namespace mqtt_case {

class HPriceChannelTest : public ScreensTest {
 protected:
  // The broker gets the same account the client will log in with, and it logs subscriptions and
  // unsubscriptions, which ChannelLog() reads back.
  HPriceChannelTest()
      : account_(TMQTTAccountSettings::Defaults()),
        broker_(account_.UserName, account_.Password,
                "log_type subscribe\nlog_type unsubscribe\n") {}
  void SetUp() override {
    ASSERT_TRUE(broker_.Start()) << broker_.Error();
    TMQTTClient& mqtt = MQTTClient();
    mqtt.SetServerHost("127.0.0.1");
    mqtt.SetServerPort(broker_.Port());
    mqtt.SetUserName(account_.UserName);
    mqtt.SetPassword(account_.Password);
    mqtt.SetActive(true);
    ASSERT_TRUE(WaitFor([&] { return mqtt.IsConnected(); }));
  }
  // Runs before the fixture's members are destroyed, so the client is off by the time the broker
  // goes away.
  void TearDown() override { MQTTClient().SetActive(false); }

  // Subscriptions ("S") and unsubscriptions ("U") of the channel, in the broker's order.
  std::string ChannelLog() const {
    // Opened anew on each call, so repeated polling sees the lines the broker has written since.
    std::ifstream in(broker_.LogFile());
    std::string marks;
    for (std::string line; std::getline(in, line);) {
      if (line.find(THPriceForm::kChannel) == std::string::npos) continue;
      // A subscription line has the QoS 0 in front of the channel name and an unsubscription line
      // does not. Lines ending in " 0 channel" and then "channel" alone would give "SU".
      marks +=
          line.find(std::string(" 0 ") + THPriceForm::kChannel) != std::string::npos ? 'S' : 'U';
    }
    return marks;
  }

  // Members are initialized in the order of their declaration, and the broker's constructor reads
  // account_, so account_ has to stay first.
  TMQTTAccountSettings account_;
  tavu_testing::MosquittoBroker broker_;
};

TEST_F(HPriceChannelTest, TheChannelIsTakenAgainAfterAReconnectionAndLeftAtClose) {
  THPriceForm& form = HPriceForm();
  // An exact match: the new window subscribes once, not twice.
  ASSERT_TRUE(WaitFor([&] { return ChannelLog() == "S"; })) << ChannelLog();
  // Rule C starts as rule A.
  EXPECT_EQ(form.Frame().StatusText(), TPickListFrame::kConnectedText);

  broker_.Stop();
  ASSERT_TRUE(WaitFor([] { return !MQTTClient().IsConnected(); }));
  EXPECT_EQ(form.Frame().StatusText(), "실시간 서버 연결 끊김");
  // The client keeps the port set in SetUp, so the reconnection relies on the broker coming back
  // on that same port.
  ASSERT_TRUE(broker_.Start()) << broker_.Error();
  // At most ten rounds. Each moves the virtual clock by 5 s so that retry timers can fire, then
  // waits for the connection; the wait's result is ignored because the loop condition checks the
  // state again.
  for (int i = 0; i < 10 && !MQTTClient().IsConnected(); ++i) {
    AdvanceMs(5000);
    WaitFor([] { return MQTTClient().IsConnected(); });
  }
  ASSERT_TRUE(MQTTClient().IsConnected());
  // A restarted broker logs afresh.
  ASSERT_TRUE(WaitFor([&] { return ChannelLog().find('S') != std::string::npos; })) << ChannelLog();
  // This is where rule C parts from rule A: after a reconnection the text is cleared and does not
  // return to the connected text.
  EXPECT_EQ(form.Frame().StatusText(), "");

  form.close();
  // The log is only searched for the unsubscription once the closed window has really been
  // deleted.
  RunDeferredDeletes();
  ASSERT_TRUE(WaitFor([&] { return ChannelLog().find('U') != std::string::npos; })) << ChannelLog();
}

}  // namespace mqtt_case
