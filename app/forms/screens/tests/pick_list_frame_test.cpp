// The pick-list frame: the chart rotation on the virtual clock over a bare tree (both end rules),
// then on the chart-capture screen fed by the loopback data server: rows opening the chart,
// manual clicks stopping the rotation, the count and the search, the connection texts of the
// two rules, the bounds keys, the width cap and the administrator's test tick.
#include "app/forms/screens/pick_list_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/client/client_messages.h"
#include "app/client/proto_client.h"
#include "app/forms/form_accessor.h"
#include "app/forms/screens/chart_rotation.h"
#include "app/forms/screens/pick_list_forms.h"
#include "app/forms/screens/tests/screens_test_support.h"
#include "app/foundation/data/logic_items.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/ui/form_size_pos_qt.h"
#include "app/foundation/ui/spin_edit.h"
#include "app/views/total_pickup_vst.h"
#include "app/views/vp_logic_vst.h"
#include "platform/message_manager.h"
#include "platform/qt/virtual_tree.h"
#include "platform/timer.h"

namespace {

using platform::qt::PVirtualNode;
using platform::qt::TVirtualStringTree;
using screens_test::ScreensTest;
using screens_test::TestStock;
using screens_test::VPItem;

const std::vector<TestStock> kStocks = {
    {"005930", "삼성전자"}, {"000660", "SK하이닉스"}, {"035420", "NAVER"}};

// ----- The rotation over a bare tree -----

class ChartRotationTest : public forms_test::FormsTest {
 protected:
  // rows: the tree's row count; the focus changes are recorded by row index (-1: none).
  void Make(int rows, TRotationEnd end) {
    for (int i = 0; i < rows; ++i) tree_.AddChild(nullptr);
    tree_.Events().OnFocusChanged = [this](platform::qt::TBaseVirtualTree*, PVirtualNode node,
                                           platform::qt::TColumnIndex) {
      focus_.push_back(node == nullptr ? -1 : static_cast<int>(node->Index));
    };
    edit_.ValueOptions().MinValue = 1;
    edit_.ValueOptions().MaxValue = 1800;
    edit_.SetValueAsInteger(3);
    rotation_ = std::make_unique<TChartRotation>([this] { return &tree_; }, &edit_, &start_, &stop_,
                                                 end, 1800);
  }

  TVirtualStringTree tree_;
  TSpTBXSpinEdit edit_;
  QToolButton start_;
  QToolButton stop_;
  std::unique_ptr<TChartRotation> rotation_;
  std::vector<int> focus_;
};

TEST_F(ChartRotationTest, StepsDownTheRowsAndEndsAsTheEndRuleSays) {
  struct Case {
    const char* name;
    int rows;
    TRotationEnd end;
    std::vector<int> focusAfterFiveTicks;  // the first step at once, then one per tick
  };
  const Case kCases[] = {
      {"empty list", 0, TRotationEnd::reStopsAtEnd, {}},
      {"stops at end", 3, TRotationEnd::reStopsAtEnd, {0, 1, 2}},
      {"wraps", 3, TRotationEnd::reWraps, {0, 1, 2, -1, 0, 1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    tree_.Clear();
    focus_.clear();
    Make(c.rows, c.end);
    EXPECT_TRUE(start_.isEnabled());
    EXPECT_FALSE(stop_.isEnabled());
    rotation_->Start();
    EXPECT_EQ(focus_.size(), c.rows > 0 ? 1u : 0u);  // the first step runs at once
    EXPECT_FALSE(start_.isEnabled());
    EXPECT_TRUE(stop_.isEnabled());
    for (int tick = 0; tick < 5; ++tick) AdvanceMs(3000);
    EXPECT_EQ(focus_, c.focusAfterFiveTicks);
    EXPECT_TRUE(rotation_->IsRunning());  // also at the end and on an empty list
    rotation_->Stop();
    EXPECT_TRUE(start_.isEnabled());
    EXPECT_FALSE(stop_.isEnabled());
    rotation_.reset();
  }
}

TEST_F(ChartRotationTest, AnIntervalChangeWaitsForTheNextStartAndTypedValuesAreClamped) {
  Make(5, TRotationEnd::reStopsAtEnd);
  rotation_->Start();
  edit_.SetValueAsInteger(10);
  AdvanceMs(3000);
  EXPECT_EQ(focus_, (std::vector<int>{0, 1}));  // still 3 s
  rotation_->Stop();
  rotation_->Start();
  EXPECT_EQ(rotation_->ChartTimer().Interval(), 10000);
  AdvanceMs(9999);
  EXPECT_EQ(focus_.size(), 3u);
  AdvanceMs(1);
  EXPECT_EQ(focus_.size(), 4u);
  rotation_->Stop();

  for (auto [typed, sec] : {std::pair{0, 1}, std::pair{-5, 1}, std::pair{5000, 1800}}) {
    edit_.SetValueAsInteger(typed);
    EXPECT_EQ(rotation_->IntervalSec(), sec) << typed;
  }
}

// ----- The frame on the chart-capture screen -----

class PickListFrameTest : public ScreensTest {
 protected:
  void SetUp() override {
    SendMaster(kStocks);
    SendVPItems({VPItem("005930"), VPItem("000660"), VPItem("035420")});
  }
  TVPLogicForm& Open() {
    TVPLogicForm& form = VPLogicForm();
    form.ShowForm();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    return form;
  }
  static TVirtualStringTree& Tree(TVPLogicForm& form) { return *form.VST().VST(); }
  // The chart-capture list (its own command, 162).
  void SendVPItems(const std::vector<std::string>& items) {
    std::string ja = "[";
    for (const std::string& item : items) ja += (ja.size() > 1 ? "," : "") + item;
    server_.SendCommand(162, ja + "]");
    ASSERT_TRUE(WaitFor([&] {
      return Data::Items::VPLogicItems().Count() == static_cast<int>(items.size());
    }));
  }
};

TEST_F(PickListFrameTest, FocusedRowsOpenTheirChartAndAManualClickOnlyStopsTheRotation) {
  TVPLogicForm& form = Open();
  TPickListFrame& frame = form.Frame();
  TVirtualStringTree& tree = Tree(form);
  ASSERT_EQ(tree.VisibleCount(), 3u);

  frame.StartButton()->click();
  const std::string first = FocusedName(tree);
  EXPECT_EQ(StockItems().StockName(ChartStock()), first);
  AdvanceMs(3000);
  const std::string second = FocusedName(tree);
  EXPECT_NE(second, first);
  EXPECT_EQ(StockItems().StockName(ChartStock()), second);

  // A click on the focused row: the rotation stops, the chart is not opened again.
  SetChartStock("035420");
  ClickRow(tree, tree.FocusedNode());
  EXPECT_FALSE(frame.Rotation().IsRunning());
  EXPECT_TRUE(frame.StartButton()->isEnabled());
  EXPECT_EQ(ChartStock(), "035420");

  // A click on another row opens its chart (the focus change) and the rotation stays stopped.
  ClickRow(tree, tree.GetFirstVisible());
  EXPECT_EQ(StockItems().StockName(ChartStock()), Names(tree).front());
  AdvanceMs(6000);
  EXPECT_EQ(FocusedName(tree), Names(tree).front());
}

TEST_F(PickListFrameTest, TheCountIsTheCollectionsAndTheSearchFiltersTheList) {
  TVPLogicForm& form = Open();
  TPickListFrame& frame = form.Frame();
  EXPECT_EQ(frame.CountLabel()->text(), "3");

  server_.SendCommand(164, R"(["035420",2])");
  ASSERT_TRUE(WaitFor([] { return Data::Items::VPLogicItems().Count() == 2; }));
  EXPECT_EQ(Names(Tree(form)).size(), 2u);
  AdvanceMs(500);
  EXPECT_EQ(frame.CountLabel()->text(), "2");

  frame.SearchBox()->setText("하이닉스");
  EXPECT_EQ(Tree(form).VisibleCount(), 1u);
  EXPECT_EQ(frame.CountLabel()->text(), "2");  // the collection's count, not the shown rows
  frame.SearchBox()->setText("");
  EXPECT_EQ(Tree(form).VisibleCount(), 2u);
}

// The total pick-ups draw the window's check icon in the columns of the logic families that
// picked a stock, and only there.
TEST_F(PickListFrameTest, ThePickUpsShowTheCheckIconWhereAStockWasPicked) {
  SendItems(226, {R"(["005930",1,0,1,0])"});
  ASSERT_TRUE(WaitFor([] { return Shared::Data::Items::TotalPickUpItems().Count() == 1; }));
  TTotalPickupsForm& form = TotalPickupsForm();
  form.ShowForm();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TVirtualStringTree& tree = *form.VST().VST();
  ASSERT_EQ(tree.VisibleCount(), 1u);
  const QImage shot = tree.viewport()->grab().toImage();
  const auto greenPixels = [&](int column) {
    const platform::TRect cell = tree.GetDisplayRect(tree.GetFirstVisible(), column);
    int count = 0;
    for (int y = cell.Top; y < cell.Bottom; ++y) {
      for (int x = cell.Left; x < cell.Right; ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (c.green() > c.red() + 60 && c.green() > c.blue() + 30) ++count;
      }
    }
    return count;
  };
  EXPECT_EQ(greenPixels(9), 0) << "수급";
  EXPECT_GT(greenPixels(10), 10) << "차트";
  EXPECT_EQ(greenPixels(11), 0) << "실적";
}

TEST_F(PickListFrameTest, ConnectionTextsFollowTheirRuleAndAGroupBShowRefreshesEveryScreen) {
  TVPLogicForm& ruleA = Open();
  TSPLogicForm& ruleB = SPLogicForm();  // shows itself: its notice carries the websocket's state
  EXPECT_EQ(ruleA.Frame().StatusText(), TPickListFrame::kConnectedText);
  EXPECT_EQ(ruleB.Frame().StatusText(), TPickListFrame::kConnectedText);

  // Rule A reads the websocket again; rule B believes the message.
  platform::TMessageManager::DefaultManager().SendMessage(nullptr, TMsgWebSocketConnected(false));
  EXPECT_EQ(ruleA.Frame().StatusText(), TPickListFrame::kConnectedText);
  EXPECT_EQ(ruleB.Frame().StatusText(), TPickListFrame::kDisconnectedText);
  TotalPickupsForm();
  EXPECT_EQ(ruleB.Frame().StatusText(), TPickListFrame::kConnectedText);

  DropDataWebSocket();
  EXPECT_EQ(ruleA.Frame().StatusText(), TPickListFrame::kDisconnectedText);
  EXPECT_EQ(ruleB.Frame().StatusText(), TPickListFrame::kDisconnectedText);
  ReconnectDataWebSocket();
  EXPECT_EQ(ruleA.Frame().StatusText(), TPickListFrame::kConnectedText);
  // The client core says True only with the MQTT client connected too, which it is not here.
  EXPECT_EQ(ruleB.Frame().StatusText(), TPickListFrame::kDisconnectedText);
}

TEST_F(PickListFrameTest, BoundsLiveUnderTheWindowsKeyAndTwoScreensAddTheirSuffix) {
  struct Case {
    const char* key;
    std::function<QWidget&()> open;
  };
  const Case kCases[] = {
      {"VPLogicForm", []() -> QWidget& { return VPLogicForm(); }},
      {"SPLogicForm_02", []() -> QWidget& { return SPLogicForm(); }},
      {"TotalPickupsForm_02", []() -> QWidget& { return TotalPickupsForm(); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    TJsonObject* forms = MySettings().FormsJO();
    // A bare-name entry that the suffixed screens must not read.
    QWidget probe;
    probe.setGeometry(40, 50, 400, 300);
    const std::string bare = std::string(c.key).substr(0, std::string(c.key).find("_02"));
    foundation_ui::SaveFormSizePos(&probe, bare, forms);
    probe.setGeometry(60, 70, 500, 350);
    foundation_ui::SaveFormSizePos(&probe, c.key, forms);

    QWidget& form = c.open();
    EXPECT_EQ(form.geometry().width(), 500);
    EXPECT_EQ(form.geometry().height(), 350);
    form.resize(480, 320);
    form.close();
    RunDeferredDeletes();
    probe.setGeometry(0, 0, 10, 10);
    ASSERT_TRUE(foundation_ui::LoadFormSizePos(&probe, c.key, forms));
    EXPECT_EQ(probe.width(), 480);
    if (bare != c.key) {
      ASSERT_TRUE(foundation_ui::LoadFormSizePos(&probe, bare, forms));
      EXPECT_EQ(probe.width(), 400);
    }
  }
}

TEST_F(PickListFrameTest, CtrlF2LiftsTheWidthCapForTheWindowsLife) {
  TVPLogicForm& form = Open();
  EXPECT_EQ(form.maximumWidth(), 620);
  QAction* toggle = form.Frame().Action(TPickListFrame::kAcToggleVSTHeader);
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->shortcut(), QKeySequence("Ctrl+F2"));
  toggle->trigger();
  EXPECT_EQ(form.maximumWidth(), QWIDGETSIZE_MAX);
  EXPECT_TRUE(form.VST().DebugHeaderVisible());
  toggle->trigger();  // the columns hide again, the cap stays lifted
  EXPECT_FALSE(form.VST().DebugHeaderVisible());
  EXPECT_EQ(form.maximumWidth(), QWIDGETSIZE_MAX);
}

TEST_F(PickListFrameTest, OnlyAnAdministratorsTestTickChangesAStock) {
  TSPLogicForm& form = SPLogicForm();
  QAction* test = form.Frame().Action(TPickListFrame::kAcTest);
  const auto volume = [] { return StockItems().Find("005930")->Candle().V; };
  const uint64_t before = volume();
  for (int i = 0; i < 3; ++i) test->trigger();
  EXPECT_EQ(volume(), before);

  MySettings().SetUserLevel(2);
  bool changed = false;
  for (int i = 0; i < 3 && !changed; ++i) {
    test->trigger();
    changed = volume() != before;
  }
  EXPECT_TRUE(changed);
  MySettings().SetUserLevel(0);
}

TEST_F(PickListFrameTest, TheDebugDumpWritesItsThreePassesUnderItsTag) {
  TVPLogicForm& form = Open();
  forms_test::LogRecorder log;
  form.Frame().Action(TPickListFrame::kAcSaveDebug)->trigger();
  std::vector<std::string> headers;
  for (const std::string& line : log.Lines()) {
    if (line.find("=======>") != std::string::npos) headers.push_back(line);
  }
  EXPECT_EQ(headers, (std::vector<std::string>{"디버그_01|=======> VPItems Data 시작",
                                               "디버그_01|=======> VPItems VST 시작",
                                               "디버그_01|=======> VPItems VST에 없는 종목"}));
  EXPECT_TRUE(log.Contains("디버그_01", "|삼성전자|005930|["));
}

}  // namespace
