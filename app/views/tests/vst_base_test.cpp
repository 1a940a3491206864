/*
 * Tests the common base of the list views through TKeyVST, a minimal list whose rows hold one
 * integer key. The base attaches to a designed tree, takes over sorting, checking, key handling,
 * column layouts and fonts, and refreshes itself with a timer that rests when there is nothing to
 * do. Most tests build such a list on the fixture's six-column tree, step the virtual clock and
 * count comparisons or viewport paints. The static helpers for texts, colours, time windows and
 * cell drawing are tested without a tree.
 */
#include "app/views/vst_base.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/foundation/data/data_types.h"
#include "app/views/tests/views_test_support.h"
#include "platform/data_changes.h"
#include "platform/message_manager.h"
#include "platform/qt/virtual_tree.h"
#include "testing/qt_app.h"
#include "testing/virtual_loop.h"

namespace {

using namespace std::chrono_literals;
using platform::qt::TSortDirection;
using platform::qt::TVirtualStringTree;

struct KeyRow {
  int Key = 0;
};

// A list over rows with one key, counting its comparisons and what its checks saw.
class TKeyVST final : public TVSTBase {
 public:
  using TVSTBase::FRefreshNodeDic;
  using TVSTBase::TVSTBase;

  // Counts the calls of the compare method, which is how a test sees whether a sort took place.
  int compares = 0;
  bool throwOnCompare = false;
  // One entry for each check callback: whether the list was in a bulk check at that moment.
  std::vector<bool> checkingAllSeen;

 protected:
  // Tells the tree how many bytes to reserve in each node; GetNodeData<KeyRow> relies on this
  // size.
  void VSTGetNodeDataSize(TBaseVirtualTree*, int& size) override { size = sizeof(KeyRow); }
  void VSTCompareNodes(TBaseVirtualTree* sender, PVirtualNode a, PVirtualNode b, TColumnIndex,
                       int& result) override {
    ++compares;
    if (throwOnCompare) throw std::runtime_error("broken key");
    // The ascending order, whatever the header says; the direction is applied outside this method,
    // as the descending results below show. The keys in use are small, so the difference cannot
    // overflow.
    result = sender->GetNodeData<KeyRow>(a)->Key - sender->GetNodeData<KeyRow>(b)->Key;
  }
  void VSTChecked(TBaseVirtualTree*, PVirtualNode) override {
    checkingAllSeen.push_back(IsCheckingAll());
  }
};

class VSTBaseTest : public views_test::ViewsTest {
 protected:
  using PVirtualNode = platform::qt::PVirtualNode;

  VSTBaseTest() {
    for (int i = 0; i < 6; ++i) {
      platform::qt::TVirtualTreeColumn& column = tree_.Header().Columns().Add();
      column.SetWidth(80);
    }
    tree_.Header().SetOptions({platform::qt::TVTHeaderOption::hoVisible,
                               platform::qt::TVTHeaderOption::hoDrag,
                               platform::qt::TVTHeaderOption::hoColumnResize});
    // Set before a list is attached, because the list records the sort it finds in its
    // constructor.
    tree_.Header().SetSortColumn(5);
    tree_.Header().SetSortDirection(TSortDirection::sdDescending);
    // Turned on here so that a test can see the list turn them off.
    tree_.SetPaintOptions({platform::qt::TVTPaintOption::toShowHorzGridLines,
                           platform::qt::TVTPaintOption::toShowVertGridLines});
    tree_.resize(500, 300);
  }

  // The row stays where it was added until a sort runs, so Keys shows whether one did.
  PVirtualNode Add(int key) {
    const PVirtualNode node = tree_.AddChild(nullptr);
    tree_.GetNodeData<KeyRow>(node)->Key = key;
    return node;
  }
  std::vector<int> Keys() {
    std::vector<int> keys;
    for (PVirtualNode node = tree_.GetFirst(); node; node = tree_.GetNext(node))
      keys.push_back(tree_.GetNodeData<KeyRow>(node)->Key);
    return keys;
  }

  TVirtualStringTree tree_;
};

TEST_F(VSTBaseTest, ANewWrapperRecordsTheDesignedSortAndDrawsNoGridLines) {
  TKeyVST list(&tree_);
  EXPECT_EQ(list.LastSortColumnIndex(), 5);
  EXPECT_EQ(list.LastSortDirection(), TSortDirection::sdDescending);
  EXPECT_FALSE(tree_.PaintOptions().Contains(platform::qt::TVTPaintOption::toShowHorzGridLines));
  EXPECT_FALSE(tree_.PaintOptions().Contains(platform::qt::TVTPaintOption::toShowVertGridLines));
  // TKeyVST supplies no texts, so this is the base's answer for a cell.
  EXPECT_EQ(tree_.Text(Add(1), 2), "");
  EXPECT_EQ(list.NodeCount(), 1u);
}

TEST(VSTBaseFormatTest, GetCommaValueTextFormatsWithFixedSeparators) {
  struct Case {
    double value;
    int decimals;
    bool hideZero;
    const char* postfix;
    bool plus, symbol;
    const char* expected;
  };
  // Some rules to read from the rows: a plain 100 with "%" loses its decimals while 12.3 keeps
  // two; a symbol takes the place of the sign, so -5 becomes ▼5; negative decimals fall back to
  // two.
  const Case kCases[] = {
      {1234567.891, 2, false, "", false, false, "1,234,567.89"},
      {0, 2, true, "", false, false, ""},
      {100, 2, false, "%", false, false, "100%"},
      {12.3, 2, false, "%", true, false, "+12.30%"},
      {-5, 0, false, "", true, true, "▼5"},
      {-5, 0, false, "", true, false, "-5"},
      {5, 0, false, "", false, true, "▲5"},
      {1234.5, -1, false, "", false, false, "1,234.50"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(
        TVSTBase::GetCommaValueText(c.value, c.decimals, c.hideZero, c.postfix, c.plus, c.symbol),
        c.expected);
  }
  // The second decimals apply below 10^-decimals, so to every negative value.
  EXPECT_EQ(TVSTBase::GetCommaValueText(0.004, 2, 4, false, "", false), "0.0040");
  // With 0 first decimals the limit is 10^0 = 1. Since -1234.5 is below it, the second decimals
  // apply and two are shown.
  EXPECT_EQ(TVSTBase::GetCommaValueText(-1234.5, 0, 2, false, "", false), "-1,234.50");
  // 12 is not below 10^-2, so the first decimals apply.
  EXPECT_EQ(TVSTBase::GetCommaValueText(12.0, 2, 4, false, "", false), "12.00");
  // Whole numbers without decimals, others with two.
  EXPECT_EQ(TVSTBase::GetCommaValueText(3000.0, false, "", true), "+3,000");
  EXPECT_EQ(TVSTBase::GetCommaValueText(3000.25, false, "원", false), "3,000.25원");
}

TEST(VSTBaseColourTest, BlendTakesAPercentageRoundedToEven) {
  struct Case {
    platform::TColor c1, c2;
    uint8_t a;
    platform::TColor expected;
  };
  // The percentage is the share of the first colour: 100 gives it unchanged, 0 gives the second.
  // At 50 the weight is 127 of 255, so a channel of 0 against 255 ends at 255 - 127 = 128, or
  // 0x80.
  const Case kCases[] = {
      {0x000000FF, 0x00FFFFFF, 50, 0x008080FF},  // 50 * 2.55 is just below 127.5: a = 127
      {0x000000FF, 0x00FFFFFF, 100, 0x000000FF},
      {0x000000FF, 0x00FFFFFF, 0, 0x00FFFFFF},
      {TVSTBase::kRiseColor, 0x00FFFFFF, 100, TVSTBase::kRiseColor},
      {0x00E3FAFF, 0x00FFFFFF, 100, 0x00E3FAFF},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.a);
    EXPECT_EQ(TVSTBase::Blend(c.c1, c.c2, c.a), c.expected);
  }
}

TEST(VSTBaseTimingTest, RemainPercentFadeColourAndTimeWindows) {
  struct Remain {
    int elapsed, total, scale, expected;
  };
  // What is left is a share of the scale: half the time gone leaves 50 of 100 or 25 of 50. A scale
  // of 255 is held at 100, and a total of 0 gives 100 without a division.
  const Remain kRemains[] = {
      {0, 60000, 100, 100},   {30000, 60000, 100, 50}, {60000, 60000, 100, 0},
      {90000, 60000, 100, 0},  // beyond the total: nothing left, never a wrapped strong value
      {10, 0, 100, 100},      {0, 1000, 255, 100},     {500, 1000, 50, 25},
  };
  for (const Remain& r : kRemains) {
    SCOPED_TRACE(r.elapsed);
    EXPECT_EQ(TVSTBase::CalcRemainPercent(r.elapsed, r.total, static_cast<uint8_t>(r.scale)),
              r.expected);
  }
  const platform::TColor strong = platform::clWhite;
  const platform::TColor normal = 0x00800080;
  struct Fade {
    int elapsed;
    platform::TColor expected;
  };
  // The colour switches in one step, not gradually. At 35,400 of 60,000 ms exactly 41 % is left
  // and the strong colour still holds; one millisecond later less than 41 % is left and the normal
  // colour is used.
  const Fade kFades[] = {
      {0, strong}, {35400, strong}, {35401, normal}, {59999, normal}, {70000, normal}};
  for (const Fade& f : kFades) {
    SCOPED_TRACE(f.elapsed);
    EXPECT_EQ(TVSTBase::GetFadeFontColor(f.elapsed, 60000, strong, normal), f.expected);
  }

  // These tests have no fixture, so the virtual clock that Now() reads is set up here.
  tavu_testing::VirtualLoop loop;
  const platform::TDateTime start = platform::Now();
  loop.Advance(500ms);
  // The third argument delays the window. 500 ms after the start, 1000 with no delay contains the
  // moment, a delay of 600 has not begun, and 100 after a delay of 400 ends exactly there, with
  // the end included.
  EXPECT_TRUE(TVSTBase::IsTimeWithin(start, 1000, 0));
  EXPECT_FALSE(TVSTBase::IsTimeWithin(start, 1000, 600));
  EXPECT_TRUE(TVSTBase::IsTimeWithin(start, 100, 400));
  EXPECT_FALSE(TVSTBase::IsTimeWithin(platform::Now(), 1000, 0));  // 0 ms ago
  EXPECT_FALSE(TVSTBase::IsTimeWithin(1, 1000, 0));                // no time
  loop.Advance(600ms);
  // 500 + 600 = 1100 ms have passed.
  EXPECT_FALSE(TVSTBase::IsTimeWithinOneSecond(start));
  EXPECT_EQ(TVSTBase::CalcChangePercent(10000, 10500), 5.0);
  // A base price of 0 answers 0 instead of dividing by it.
  EXPECT_EQ(TVSTBase::CalcChangePercent(0, 10500), 0.0);
}

TEST_F(VSTBaseTest, TheLayoutExampleMovesColumnsSkipsIndexNineAndKeepsFixedWidths) {
  // Three columns replace the fixture's six, so index 9 of the layout names no column.
  tree_.Header().Columns().Clear();
  for (int i = 0; i < 3; ++i) tree_.Header().Columns().Add().SetWidth(80);
  platform::qt::TVirtualTreeColumn& fixedWidth = tree_.Header().Columns()[1];
  // Without this option the column counts as fixed, and a layout may move it but not change its
  // width.
  fixedWidth.SetOptions(fixedWidth.Options().Exclude(platform::qt::TVTColumnOption::coResizable));
  TKeyVST list(&tree_);
  int headerChanges = 0;
  // Counts the callbacks, to show that loading a layout is not reported as a change made by the
  // user.
  list.SetOnHeaderChanged([&](TVSTBase::TBaseVirtualTree*) { ++headerChanges; });
  const char* kLayout =
      R"({"0": {"ColIdx":0,"Width":120,"ColPos":2}, "1": {"ColIdx":1,"Width":50,"ColPos":0},
                            "9": {"ColIdx":9,"Width":10,"ColPos":1}})";

  ASSERT_TRUE(list.LoadColumns(std::string_view(kLayout), true));
  const auto& columns = tree_.Header().Columns();
  // Column 1 goes to the front and column 0 to the end. Column 2 is not in the layout and takes
  // the place left between them.
  EXPECT_EQ(columns[0].Position(), 2);
  EXPECT_EQ(columns[1].Position(), 0);
  EXPECT_EQ(columns[2].Position(), 1);
  EXPECT_EQ(columns[0].Width(), 80);  // widths ignored

  ASSERT_TRUE(list.LoadColumns(std::string_view(kLayout), false));
  EXPECT_EQ(columns[0].Width(), 120);
  EXPECT_EQ(columns[1].Width(), 80);  // not resizable
  EXPECT_EQ(headerChanges, 0);
  EXPECT_FALSE(list.DisableEvents());

  TJsonObject saved = TJsonObject::object();
  list.SaveColumns(saved);
  // The fixed column is saved with its real width of 80, not with the 50 the layout asked for.
  EXPECT_EQ(saved.dump(),
            R"({"0":{"ColIdx":0,"Width":120,"ColPos":2},"1":{"ColIdx":1,"Width":80,"ColPos":0},)"
            R"("2":{"ColIdx":2,"Width":80,"ColPos":1}})");

  // Entries with a bad width or a missing member are skipped; text that is no layout answers false.
  ASSERT_TRUE(list.LoadColumns(
      std::string_view(R"({"2": {"ColIdx":2,"Width":-5,"ColPos":0}, "0": {"ColIdx":0,"ColPos":0},)"
                       R"( "1": {"ColIdx":2,"Width":99999,"ColPos":0}})"),
      false));
  // None of the three entries may take effect: one has a negative width, one has no width, and one
  // asks column 2 for a width of 99999. The earlier positions therefore still stand, although the
  // call itself succeeds.
  EXPECT_EQ(columns[2].Position(), 1);
  EXPECT_EQ(columns[0].Position(), 2);
  EXPECT_FALSE(list.LoadColumns(std::string_view("not json"), false));
  // Valid JSON, but a string where an object is expected.
  EXPECT_FALSE(list.LoadColumns(TJsonObject("text"), false));
  // The failed loads too must release the event lock and the tree update they may have begun.
  EXPECT_FALSE(list.DisableEvents());
  EXPECT_EQ(tree_.UpdateCount(), 0);
}

TEST_F(VSTBaseTest, ThePeriodicTickReSortsOnlyOnceTheSortIntervalHasPassedAndSomethingChanged) {
  TKeyVST list(&tree_);
  Add(1);
  Add(2);
  // Ticks come every 500 ms, a sort at most every 30 s. The steps below rest on these numbers:
  // first sort at 0.5 s, change marked at 10 s, sort due from 30.5 s, carried out at 31 s.
  list.SetAutoRefreshSortInterval(30000);
  list.SetAutoRefreshInterval(500);
  list.SetAutoRefreshEnabled(true);
  // Comparisons made while setting up do not count.
  list.compares = 0;

  Advance(500ms);  // the first tick sorts: no sort yet
  // Two rows need exactly one comparison, so one comparison stands for one sort here.
  EXPECT_EQ(list.compares, 1);
  EXPECT_EQ(Keys(), (std::vector<int>{2, 1}));
  Advance(9500ms);
  list.MarkChanged();
  Advance(10s);  // the change painted; until the sort is due the timer rests
  EXPECT_FALSE(list.AutoRefreshTimer().Running());
  Advance(10500ms);  // 30 s after the sort
  EXPECT_EQ(list.compares, 1);
  Advance(500ms);  // the next tick
  EXPECT_EQ(list.compares, 2);
  Advance(60s);  // nothing changed since: the order stands, the timer rests
  EXPECT_EQ(list.compares, 2);
  EXPECT_FALSE(list.AutoRefreshTimer().Running());

  Add(3);  // a row that came is sorted in at the next tick, the interval having passed
  // Adding a row wakes the resting timer without a call to MarkChanged.
  EXPECT_TRUE(list.AutoRefreshTimer().Running());
  Advance(500ms);
  EXPECT_EQ(Keys(), (std::vector<int>{3, 2, 1}));
  // Kept as a variable, as the number of comparisons for three rows depends on the sort algorithm.
  const int sorted = list.compares;

  list.SetAutoSortEnabled(false);
  // The change would make a sort due, so the unchanged count shows that the switch holds it back.
  list.MarkChanged();
  Advance(60s);
  EXPECT_EQ(list.compares, sorted);
  list.SetAutoSortEnabled(true);  // sorts at once
  EXPECT_GT(list.compares, sorted);
}

TEST_F(VSTBaseTest, RegisteredNodesRepaintOnEveryTickForTwoSeconds) {
  TKeyVST list(&tree_);
  const PVirtualNode node = Add(1);
  list.AddToRefreshNodeList(node);
  EXPECT_TRUE(list.FRefreshNodeDic.empty());  // only while AutoRefreshNodes is on

  list.SetAutoRefreshNodes(true);
  list.SetAutoRefreshInterval(500);
  list.SetAutoRefreshEnabled(true);
  list.AddToRefreshNodeList(node);
  Advance(1500ms);
  // After three ticks the node is still registered; the one at 2 s drops it.
  EXPECT_EQ(list.FRefreshNodeDic.size(), 1u);
  Advance(500ms);
  EXPECT_TRUE(list.FRefreshNodeDic.empty());
}

// Paints of the shown tree's viewport over a span of the virtual clock.
class VSTBaseRefreshTest : public VSTBaseTest {
 protected:
  void Show(TKeyVST& list) {
    // Puts a stock into the master so that the tick case finds it.
    LoadStocks({{.Code = "005930", .Name = "삼성전자"}});
    for (int i = 0; i < 5; ++i) Add(i);
    list.SetAutoRefreshInterval(500);
    list.SetAutoRefreshEnabled(true);
    tree_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree_));
    // Lets the repaints caused by the load run out; they would otherwise be counted in the first
    // measurement.
    Advance(3s);  // the master's load settles
    QCoreApplication::processEvents();
  }
  uint64_t PaintsOver(platform::Duration span) {
    const uint64_t before = tree_.ViewportPaintCount();
    // Runs in whole steps of 100 ms, so a span that is no multiple is rounded up: 250 ms would run
    // 300.
    for (platform::Duration run{}; run < span; run += 100ms) Advance(100ms);
    // Delivers paints still waiting in Qt's queue, so they are counted in this span and not in the
    // next.
    QCoreApplication::processEvents();
    return tree_.ViewportPaintCount() - before;
  }
};

TEST_F(VSTBaseRefreshTest, AListWhoseDataDidNotChangeIsNotRepaintedByItsRefresh) {
  TKeyVST list(&tree_);
  Show(list);
  list.SetAutoRefreshSortInterval(1000);  // the re-sorts of an unchanged order paint nothing
  // Sixty sort intervals pass, yet a sort that leaves the order as it was must not touch the
  // viewport.
  EXPECT_EQ(PaintsOver(60s), 0u);
  EXPECT_FALSE(list.IsRefreshDue());
}

TEST_F(VSTBaseRefreshTest, ARowChangedInPlaceRepaintsOnTheNextTickAndAFlashWhileItRuns) {
  TKeyVST list(&tree_);
  Show(list);
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  // Four ways for a list to learn of a change. The second and fourth do not name the list at all,
  // so it must notice changes made elsewhere.
  const Case kCases[] = {
      {"marked by the list", [&] { list.MarkChanged(); }},
      {"a message sent", [] { views_test::Send(platform::TMessage<int>(1)); }},
      {"a change stamp", [&] { list.ChangeStamp(); }},
      {"a stock's tick", [this] { Tick("005930", 10300, 2000); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The cases share one list, so each has to begin with the effects of the one before it
    // finished.
    ASSERT_EQ(PaintsOver(5s), 0u);
    EXPECT_FALSE(list.AutoRefreshTimer().Running());  // a quiet list rests its timer
    c.change();
    // The change itself wakes the timer, before the clock has moved.
    EXPECT_TRUE(list.IsRefreshDue());
    EXPECT_EQ(PaintsOver(500ms), 1u);  // the next tick
    // Then on every tick while a changed figure may flash, once more after it, then no more.
    const uint64_t flashing = PaintsOver(2s);
    // The bounds come from the effect's length divided by the 500 ms tick. The two extra paints
    // allowed cover a tick at the edge and the closing one that removes the flash.
    EXPECT_GE(flashing, static_cast<uint64_t>(TVSTBase::kMinChangeEffectMs / 500));
    EXPECT_LE(flashing, static_cast<uint64_t>(TVSTBase::kMinChangeEffectMs / 500 + 2));
    EXPECT_EQ(PaintsOver(10s), 0u);
    EXPECT_FALSE(list.AutoRefreshTimer().Running());
  }
}

TEST_F(VSTBaseRefreshTest, AHighlightKeepsTheRefreshPaintingUntilItEnds) {
  TKeyVST list(&tree_);
  Show(list);
  // Announces an effect of this length without changing a row.
  list.EffectStamp(TVSTBase::kHighlightEffectMs);
  // 60 s at one paint per 500 ms makes 120.
  EXPECT_EQ(PaintsOver(60s), 120u);  // every tick of the fade
  EXPECT_LE(PaintsOver(1s), 1u);     // the faded state
  EXPECT_EQ(PaintsOver(30s), 0u);
}

TEST_F(VSTBaseTest, DraggingOrResizingAColumnRaisesOnHeaderChangedUnlessEventsAreDisabled) {
  TKeyVST list(&tree_);
  std::vector<TVSTBase::TBaseVirtualTree*> senders;
  list.SetOnHeaderChanged([&](TVSTBase::TBaseVirtualTree* sender) { senders.push_back(sender); });
  tree_.Header().Columns()[1].SetWidth(100);
  tree_.header()->moveSection(3, 2);  // a user's drag
  // One call for the new width and one for the move, each with the tree as sender.
  EXPECT_EQ(senders, (std::vector<TVSTBase::TBaseVirtualTree*>{&tree_, &tree_}));

  list.SetDisableEvents(true);
  tree_.Header().Columns()[1].SetWidth(90);
  tree_.header()->moveSection(2, 3);
  EXPECT_EQ(senders.size(), 2u);
}

TEST_F(VSTBaseTest, CheckAllNodesIsSeenAsOneBulkChange) {
  TKeyVST list(&tree_);
  for (int i = 0; i < 3; ++i) Add(i);
  list.CheckAllNodes(true);
  // The bulk flag is already up at the first callback and still up at the last, so a list can tell
  // one bulk change from three single ones.
  EXPECT_EQ(list.checkingAllSeen, (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(list.IsCheckingAll());
  for (PVirtualNode node = tree_.GetFirst(); node; node = tree_.GetNext(node))
    EXPECT_TRUE(list.IsNodeChecked(node));
  list.SetNodeChecked(tree_.GetFirst(), false);
  // A single change runs without the flag.
  EXPECT_EQ(list.checkingAllSeen.back(), false);
  // The first row is now unchecked and the last one checked: unchecked comes first.
  EXPECT_EQ(list.CompareNodeCheckState(tree_.GetFirst(), tree_.GetLast()), -1);
}

TEST_F(VSTBaseTest, TheMoveOperationsMoveTheFocusThroughPostedKeys) {
  TKeyVST list(&tree_);
  std::vector<PVirtualNode> nodes;
  for (int i = 0; i < 30; ++i) nodes.push_back(Add(i));
  tree_.show();
  tree_.SetFocusedNode(nodes[0]);
  // The keys are posted, not handled at once, so the focus moves only when the events are
  // processed.
  list.MoveDown();
  list.MoveDown();
  QCoreApplication::processEvents();
  EXPECT_EQ(list.FocusedNode(), nodes[2]);
  list.MoveUp();
  QCoreApplication::processEvents();
  EXPECT_EQ(list.FocusedNode(), nodes[1]);
  list.MovePageDown();
  QCoreApplication::processEvents();
  // Kept loose, because the length of a page depends on how many rows fit the viewport.
  EXPECT_GT(list.FocusedNode()->Index, 5u);
  uint16_t key = platform::qt::VK_PRIOR;
  list.ProcessKeyboardDown(&tree_, key, {});
  QCoreApplication::processEvents();
  // Page up goes through the key handler this time and has to undo exactly the page moved before.
  EXPECT_EQ(list.FocusedNode(), nodes[1]);
}

TEST_F(VSTBaseTest, ChangeFontScalesRowsAndColumnsWithTheFontSize) {
  tree_.SetDefaultNodeHeight(24);
  TKeyVST list(&tree_);
  const PVirtualNode node = Add(1);
  // Doubling the font size doubles the measures: row height 24 to 48, column width 80 to 160.
  list.ChangeFont("맑은 고딕", 18);  // from 9 points
  EXPECT_EQ(tree_.Font().Name, "맑은 고딕");
  EXPECT_EQ(tree_.Font().Size(), 18);
  EXPECT_EQ(tree_.DefaultNodeHeight(), 48u);
  // Rows that already exist are scaled as well, not just the default for new ones.
  EXPECT_EQ(tree_.NodeHeight(node), 48u);
  EXPECT_EQ(tree_.Header().Columns()[0].Width(), 160);
  EXPECT_EQ(tree_.UpdateCount(), 0);
}

TEST_F(VSTBaseTest, ASortThatFailsIsLoggedAndLeavesTheRows) {
  TKeyVST list(&tree_);
  for (int key : {3, 1, 2}) Add(key);
  list.throwOnCompare = true;
  list.SortVST(true);
  // The exception must not leave SortVST, and the rows keep the order they were added in.
  EXPECT_EQ(Keys(), (std::vector<int>{3, 1, 2}));
  list.throwOnCompare = false;
  list.SortVST(true);
  // The failure leaves nothing blocked: the next sort works, descending as the header says.
  EXPECT_EQ(Keys(), (std::vector<int>{3, 2, 1}));
}

// Pixels of a 100 x 24 cell that the drawing changed.
int PaintedPixels(const std::function<void(TVSTBase::TCanvas*)>& draw) {
  QImage image(100, 24, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The inner scope ends the painter before the image is read.
    QPainter painter(&image);
    TVSTBase::TCanvas canvas(painter);
    draw(&canvas);
  }
  int painted = 0;
  // Adds one for each pixel that is no longer white, so 0 means nothing visible was drawn.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) painted += image.pixel(x, y) != QColor(Qt::white).rgb();
  return painted;
}

TEST(VSTBaseDrawingTest, AHighMarkNeedsALimitAboveZero) {
  const platform::TRect cell{0, 0, 100, 24};
  // Varies only the limit, so the difference between nothing and something drawn comes from it
  // alone.
  auto mark = [&](double ul) {
    return PaintedPixels([&](TVSTBase::TCanvas* canvas) {
      TVSTBase::DrawCellHighMark(canvas, cell, 5.0, 10.0, ul, 0, TVSTBase::kRiseColor, 4, true,
                                 100);
    });
  };
  EXPECT_EQ(mark(0), 0);
  EXPECT_EQ(mark(-3), 0);
  EXPECT_GT(mark(20), 0);
  // The same check for the overload that takes prices and a largest percentage.
  auto percentMark = [&](int maxPercnt) {
    return PaintedPixels([&](TVSTBase::TCanvas* canvas) {
      TVSTBase::DrawCellHighMark(canvas, cell, 12000, 13000, maxPercnt, 5.0, 0,
                                 TVSTBase::kRiseColor, 4, true, 100);
    });
  };
  EXPECT_EQ(percentMark(0), 0);
  EXPECT_GT(percentMark(30), 0);
  // No canvas, no drawing and no failure.
  TVSTBase::DrawCellHighMark(nullptr, cell, 5.0, 10.0, 20.0, 0, 0, 4, true, 100);
  // A null canvas has to be turned away before the empty stock data is used for a scale.
  TVSTBase::DrawW52Range(nullptr, cell, 0, 0, Data::Types::TStockData(), 1, 1);
}

TEST(VSTBaseDrawingTest, TheFiftyTwoWeekScaleTopsAtTodaysHighAboveTheHigh) {
  Data::Types::TStockData data;
  // Today's high is 150 and the close 140. The 52-week values passed below are 120 and 50, so
  // today's high lies above the recorded one.
  data.SetCandle(Data::Types::TCandle::Create(45000, 100, 150, 90, 140, 10, 1400));
  QImage image(100, 24, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    TVSTBase::TCanvas canvas(painter);
    // The scale therefore has to run from 50 to 150. With 120 at its top, today's prices would
    // fall beyond its right end.
    TVSTBase::DrawW52Range(&canvas, platform::TRect{0, 0, 100, 24}, 0x0000FF00, 0x00D2D2D2, data,
                           120, 50);
  }
  // Inner runs from 6 to 94: the box ends at the right end of the scale, today's high.
  EXPECT_TRUE(tavu_testing::PixelIs(image, QPoint(93, 10), QColor(0, 255, 0),
                                    "box at the top of the scale"));
  // Beyond 94, where the inner area ends, the background must be untouched.
  EXPECT_TRUE(tavu_testing::PixelIs(image, QPoint(97, 12), Qt::white, "right of the base line"));
}

}  // namespace
