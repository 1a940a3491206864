/*
 * Drives a real TVirtualStringTree through its public calls, synthesized Qt events and grabbed
 * images, and checks row order, updates, events and pixels. The fixture builds a new tree for each
 * test, and its text and comparison handlers answer from the TestRow kept in the node, so a test
 * makes rows with Add, acts on the tree and reads the order back with Ids. Tests that depend on an
 * exposed window call ShowTree first, then aim the mouse or a drag with RowCenter. The painting
 * tests grab the viewport instead and look at single pixels or count dark columns.
 */
#include "platform/qt/virtual_tree.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/qt_app.h"

TAVU_QT_TEST_APP();

namespace platform::qt {
namespace {

// The data kept in each node. Id only names a row and is never compared, so it shows where a sort
// has put the row; Key alone decides the order. Text and Static are the two texts that column 0
// can paint.
struct TestRow {
  int Id = 0;
  int Key = 0;
  std::string Text;
  std::string Static;
};

// Both are in pixels, and tests work out positions from them: the second row starts at y = 20, and
// the middle of column 1 is at 80 + 40 = 120.
constexpr int kColumnWidth = 80;
constexpr int kRowHeight = 20;

// Lets Qt run its delayed layouts and paints, a bounded number of rounds.
void Settle() {
  // Handling one event may post another, such as a paint after a layout, so a single round might
  // stop halfway. The fixed bound keeps a widget that goes on posting from hanging the test.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Each test starts from three columns of equal width and no rows, with text in column 0 alone.
class VirtualTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_ = std::make_unique<TVirtualStringTree>();
    // Comes before any Add, because Add writes straight into the TestRow that GetNodeData returns,
    // and GetNodeData answers null for a type that does not fit the declared size.
    tree_->SetNodeDataSize(sizeof(TestRow));
    tree_->SetDefaultNodeHeight(kRowHeight);
    // Starts from an empty set, so filtered rows stay hidden until a test includes
    // toShowFilteredNodes.
    tree_->SetPaintOptions({});
    tree_->SetStringOptions({TVTStringOption::toShowStaticText});
    tree_->Header().SetOptions(
        {TVTHeaderOption::hoVisible, TVTHeaderOption::hoColumnResize, TVTHeaderOption::hoDrag});
    for (int i = 0; i < 3; ++i) {
      TVirtualTreeColumn& column = tree_->Header().Columns().Add();
      column.SetText("C" + std::to_string(i));
      column.SetWidth(kColumnWidth);
    }
    tree_->SetDefaultText("");
    tree_->Events().OnGetText = [](TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column,
                          TVSTTextType type, std::string& text) {
      const TestRow* row = sender->GetNodeData<TestRow>(node);
      // Columns 1 and 2 leave with the text untouched. The painting and spanning tests count on
      // these cells having nothing to paint.
      if (row == nullptr || column != 0) return;
      text = type == TVSTTextType::ttNormal ? row->Text : row->Static;
    };
    tree_->Events().OnCompareNodes = [this](TBaseVirtualTree* sender, PVirtualNode a,
                                            PVirtualNode b, TColumnIndex column, int& result) {
      // Counted before the check, so the first comparison is number 1: with throw_at_ at 4, three
      // comparisons answer and the fourth throws. The count is not reset between sorts, so
      // throw_at_ counts from the start of the test.
      ++compares_;
      if (throw_at_ > 0 && compares_ == throw_at_) throw std::runtime_error("comparison failed");
      // A negative column makes all rows equal. Otherwise the sign of the difference orders the
      // pair: keys 1 and 2 give -1, so a goes first. The subtraction suits the small keys used
      // here; keys far apart could overflow an int.
      result = column < 0
                   ? 0
                   : sender->GetNodeData<TestRow>(a)->Key - sender->GetNodeData<TestRow>(b)->Key;
    };
    // 260 pixels wide, which leaves 20 beyond the last column. The owner-drawn header test samples
    // that strip at x = 245.
    tree_->resize(3 * kColumnWidth + 20, 200);
  }

  // Appends a top-level row and fills its data in place. The key has no effect until SortTree
  // runs, so rows stay in the order of the calls. The returned pointer keeps naming the same row
  // when a sort moves it, and is good until the node is deleted.
  PVirtualNode Add(int id, int key, std::string text = {}) {
    const PVirtualNode node = tree_->AddChild(nullptr);
    TestRow* row = tree_->GetNodeData<TestRow>(node);
    row->Id = id;
    row->Key = key;
    row->Text = std::move(text);
    return node;
  }

  // Walks the siblings at the top level in their present order; children added below a node are
  // not listed.
  std::vector<int> Ids() {
    std::vector<int> ids;
    for (PVirtualNode node = tree_->GetFirstChild(nullptr); node;
         node = tree_->GetNextSibling(node))
      ids.push_back(tree_->GetNodeData<TestRow>(node)->Id);
    return ids;
  }

  // In viewport coordinates, as mouse and drag events need them. For the second row and column 0
  // in its first place this gives ((0 + 80) / 2, (20 + 40) / 2) = (40, 30).
  QPoint RowCenter(PVirtualNode node, int column = 0) {
    const TRect rect = tree_->GetDisplayRect(node, column);
    return QPoint((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2);
  }

  void ShowTree() {
    tree_->show();
    // A failed ASSERT here leaves only this helper. The test is marked as failed, but its body
    // still goes on after the call.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree_.get()));
    Settle();
  }

  // The tree belongs to the fixture and outlives the locals of a test body, so a handler that
  // captures such locals must not be raised during teardown.
  std::unique_ptr<TVirtualStringTree> tree_;
  int compares_ = 0;
  // 0 turns throwing off; otherwise the number of the comparison that throws.
  int throw_at_ = 0;
};

TEST_F(VirtualTreeTest, ARowKeepsItsCellsAndHitsWhileTheFirstColumnIsHidden) {
  Add(1, 1, "a");
  const PVirtualNode second = Add(2, 2, "b");
  TVTColumnOptions options = tree_->Header().Columns()[0].Options();
  options.Exclude(TVTColumnOption::coVisible);
  // The local options are a copy, so the column stays visible until they are handed back here.
  tree_->Header().Columns()[0].SetOptions(options);
  ShowTree();
  // With column 0 hidden, only column 1 lies to the left, so column 2 starts at 80 and not at 160.
  // The row keeps its usual height and place, and a point just inside the cell must still find the
  // node.
  const TRect cell = tree_->GetDisplayRect(second, 2);
  EXPECT_EQ(cell.Top, kRowHeight);
  EXPECT_EQ(cell.Bottom - cell.Top, kRowHeight);
  EXPECT_EQ(cell.Left, kColumnWidth);  // column 1 now starts the row
  EXPECT_EQ(tree_->GetNodeAt(cell.Left + 1, cell.Top + 1), second);
}

TEST_F(VirtualTreeTest, FilteringHidesRowsAndKeepsIndexesAndCounts) {
  std::vector<PVirtualNode> nodes;
  for (int i = 0; i < 5; ++i) nodes.push_back(Add(i, i));
  tree_->SetIsFiltered(nodes[1], true);
  tree_->SetIsFiltered(nodes[3], true);

  // Filtering changes what is shown, not the structure. Of the five nodes, 1 and 3 are filtered:
  // indexes still run from 0 to 4 without a gap and the root still counts 5, while 3 are visible.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(nodes[i]->Index, static_cast<uint32_t>(i));
  EXPECT_EQ(tree_->RootNodeCount(), 5u);
  EXPECT_EQ(tree_->VisibleCount(), 3u);
  // The Qt view has to agree with the tree's own count, since Qt lays out the rows by its own
  // hidden flags.
  EXPECT_TRUE(tree_->isRowHidden(1, {}));
  EXPECT_EQ(tree_->GetFirstVisible(), nodes[0]);
  // Stepping through visible nodes skips filtered node 1 and lands on node 2.
  EXPECT_EQ(tree_->GetNextVisible(nodes[0]), nodes[2]);

  TVTPaintOptions options = tree_->PaintOptions();
  // Shows the filtered rows without clearing their flags, so turning the option off again could
  // hide the same rows; the last check proves that the flag is still there.
  tree_->SetPaintOptions(options.Include(TVTPaintOption::toShowFilteredNodes));
  EXPECT_EQ(tree_->VisibleCount(), 5u);
  EXPECT_FALSE(tree_->isRowHidden(1, {}));
  EXPECT_TRUE(tree_->IsFiltered(nodes[1]));
}

TEST_F(VirtualTreeTest, SortIsStableAndFocusAndSelectionFollowTheirNodes) {
  const int keys[] = {2, 1, 2, 1, 3};
  std::vector<PVirtualNode> nodes;
  for (int i = 0; i < 5; ++i) nodes.push_back(Add(i, keys[i]));
  tree_->SetFocusedNode(nodes[2]);
  tree_->SetSelected(nodes[2], true);

  // Ids 0 to 4 have the keys 2, 1, 2, 1, 3. Both 1s come first with 1 before 3, then both 2s with
  // 0 before 2, then 4. Node 2 therefore moves from index 2 to index 3.
  tree_->SortTree(0, TSortDirection::sdAscending);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 0, 2, 4}));
  EXPECT_EQ(nodes[2]->Index, 3u);
  EXPECT_EQ(tree_->FocusedNode(), nodes[2]);
  // The Qt current index has to move along with the focused node; left at row 2 it would point at
  // Id 0 after the sort.
  EXPECT_EQ(tree_->currentIndex().row(), 3);
  EXPECT_TRUE(tree_->Selected(nodes[2]));
  EXPECT_FALSE(tree_->Selected(nodes[0]));

  // Descending is not the ascending order reversed. Equal keys keep their order here too, so 0
  // stays before 2 and 1 before 3, where a plain reversal would give 4, 2, 0, 3, 1.
  tree_->SortTree(0, TSortDirection::sdDescending);
  EXPECT_EQ(Ids(), (std::vector<int>{4, 0, 2, 1, 3}));
  // Without a column to sort by, the order must stay as the last sort left it.
  tree_->SortTree(NoColumn, TSortDirection::sdAscending);
  EXPECT_EQ(Ids(), (std::vector<int>{4, 0, 2, 1, 3}));
  EXPECT_EQ(tree_->FocusedNode(), nodes[2]);
}

TEST_F(VirtualTreeTest, AComparisonThatThrowsLeavesEveryNodeInPlace) {
  // Keys fall from 10 to 5, so an ascending sort would reverse all the rows and even a partly
  // applied one would show in Ids.
  for (int i = 0; i < 6; ++i) Add(i, 10 - i);
  // Sorting six rows takes at least five comparisons, so the fourth is sure to be reached.
  throw_at_ = 4;
  EXPECT_THROW(tree_->SortTree(0, TSortDirection::sdAscending), std::runtime_error);
  EXPECT_EQ(Ids(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  // Checks the Index fields as well as the links between nodes, since a sort cut short could leave
  // the two out of step.
  int index = 0;
  for (PVirtualNode node = tree_->GetFirst(); node; node = tree_->GetNext(node))
    EXPECT_EQ(node->Index, index++);
}

TEST_F(VirtualTreeTest, NestedUpdatesPaintOnceAtTheOutermostEnd) {
  Add(0, 0, "first");
  ShowTree();
  // Read only after ShowTree has settled, so the paints of the first showing are not counted.
  const uint64_t before = tree_->ViewportPaintCount();

  // Two begins need two ends. Everything up to the outer end, two added rows, a filter and a sort,
  // must come out as a single paint.
  tree_->BeginUpdate();
  tree_->BeginUpdate();
  const PVirtualNode added = Add(1, 5, "second");
  Add(2, 3, "third");
  tree_->SetIsFiltered(added, true);
  tree_->SortTree(0, TSortDirection::sdAscending);
  // Brings the nesting from two down to one. Settle then gives a paint requested too early the
  // chance to happen before the count is compared.
  tree_->EndUpdate();
  Settle();
  EXPECT_EQ(tree_->ViewportPaintCount(), before);
  tree_->EndUpdate();
  Settle();
  EXPECT_EQ(tree_->ViewportPaintCount(), before + 1);

  // An update that changes nothing paints nothing.
  tree_->BeginUpdate();
  // Ends an update with no change inside, so the count must stay at before + 1.
  tree_->EndUpdate();
  Settle();
  EXPECT_EQ(tree_->ViewportPaintCount(), before + 1);
}

TEST_F(VirtualTreeTest, ClearAndDeleteFreeEveryNodeOnce) {
  std::vector<PVirtualNode> freed;
  // Records the pointers to compare them later; they must not be read once their nodes are freed.
  tree_->Events().OnFreeNode = [&](TBaseVirtualTree*, PVirtualNode node) { freed.push_back(node); };
  const PVirtualNode first = Add(0, 0);
  const PVirtualNode second = Add(1, 0);
  tree_->AddChild(first);
  tree_->AddChild(first);
  tree_->AddChild(second);
  Add(2, 0);

  // Frees first and its two children, three nodes in all, and second moves up to index 0. Clear
  // then frees second, its one child and the last row, which brings the total to six.
  tree_->DeleteNode(first);
  EXPECT_EQ(freed.size(), 3u);
  EXPECT_EQ(freed.back(), first);  // its children go first
  EXPECT_EQ(second->Index, 0u);
  tree_->Clear();
  EXPECT_EQ(freed.size(), 6u);
  // A set drops duplicates, so equal sizes mean that no node was reported twice. All nodes were
  // made before the first deletion, so a reused address cannot be mistaken for a repeat.
  EXPECT_EQ(std::set<PVirtualNode>(freed.begin(), freed.end()).size(), freed.size());
  EXPECT_EQ(tree_->RootNodeCount(), 0u);
  // Clearing an empty tree is allowed and reports nothing more.
  tree_->Clear();
  EXPECT_EQ(freed.size(), 6u);

  // A tree that goes with its nodes raises nothing for them.
  bool raised = false;
  auto other = std::make_unique<TVirtualStringTree>();
  other->AddChild(nullptr);
  other->Events().OnFreeNode = [&](TBaseVirtualTree*, PVirtualNode) { raised = true; };
  other.reset();
  EXPECT_FALSE(raised);
}

TEST_F(VirtualTreeTest, ClearEventsLetsGoOfEveryHandlerAndTheirCaptures) {
  // Handlers hold a share of one token: clearing must destroy every one of them, the first and
  // the last declared included, not only set some to nothing.
  const auto token = std::make_shared<int>(0);
  TVirtualStringTreeEvents& events = tree_->Events();
  events.OnGetNodeDataSize = [token](TBaseVirtualTree*, int&) {};
  events.OnClick = [token](TBaseVirtualTree*) {};
  events.OnResize = [token](TBaseVirtualTree*) {};
  events.OnShortenString = [token](TBaseVirtualTree*, TCanvas*, PVirtualNode, TColumnIndex,
                                   const std::string&, int, std::string&, bool&) {};
  // The local token and one copy in each of the four handlers make 5 shares.
  ASSERT_EQ(token.use_count(), 5);
  int clicks = 0;
  // Set apart from the token: it only counts clicks, so the click further down can show that the
  // handler is really gone.
  events.OnNodeClick = [&clicks](TBaseVirtualTree*, const THitInfo&) { ++clicks; };
  tree_->ClearEvents();
  // Only the test's own share is left, so the captures were destroyed and not merely made
  // unreachable.
  EXPECT_EQ(token.use_count(), 1);
  // The handlers installed by SetUp go as well, not just those of this test.
  EXPECT_FALSE(tree_->Events().OnGetText);
  EXPECT_FALSE(tree_->Events().OnNodeClick);
  // A cleared tree still works: a click on a row reaches nobody.
  const PVirtualNode node = Add(0, 0);
  ShowTree();
  // The tree focuses the clicked row by its own handling, which needs no handler to be set.
  QTest::mouseClick(tree_->viewport(), Qt::LeftButton, {}, RowCenter(node));
  EXPECT_EQ(tree_->FocusedNode(), node);
  EXPECT_EQ(clicks, 0);
}

TEST_F(VirtualTreeTest, KeyStrokesPostedToTheTreeMoveItsFocus) {
  std::vector<PVirtualNode> nodes;
  for (int i = 0; i < 4; ++i) nodes.push_back(Add(i, i));
  ShowTree();
  int focusChanges = 0;
  // Set before the first SetFocusedNode, so that this change is counted too.
  tree_->Events().OnFocusChanged = [&](TBaseVirtualTree*, PVirtualNode, TColumnIndex) {
    ++focusChanges;
  };
  tree_->SetFocusedNode(nodes[0]);

  tree_->PostKeyStroke(VK_DOWN);
  tree_->PostKeyStroke(VK_DOWN);
  EXPECT_EQ(tree_->FocusedNode(), nodes[0]);  // posted, not yet delivered
  Settle();
  EXPECT_EQ(tree_->FocusedNode(), nodes[2]);
  EXPECT_TRUE(tree_->Selected(nodes[2]));
  // One change comes from SetFocusedNode and one from each of the two down keys.
  EXPECT_EQ(focusChanges, 3);

  // A key set to 0 by OnKeyDown is consumed before the tree's own handling.
  tree_->Events().OnKeyDown = [](TBaseVirtualTree*, uint16_t& key, TShiftState) { key = 0; };
  // Had the key not been consumed, this would move the focus up to nodes[1].
  tree_->PostKeyStroke(VK_UP);
  Settle();
  EXPECT_EQ(tree_->FocusedNode(), nodes[2]);
}

TEST_F(VirtualTreeTest, ASynthesizedDropReachesOnDragDropWithItsTargetAndMode) {
  for (int i = 0; i < 3; ++i) Add(i, i);
  ShowTree();
  const PVirtualNode target = tree_->GetNext(tree_->GetFirst());
  std::vector<TDropMode> overModes;
  // A drag is accepted only if this handler says so; dragAndDrop checks the answer through
  // move.isAccepted().
  tree_->Events().OnDragOver = [&](TBaseVirtualTree*, QObject*, TShiftState, TDragState,
                                   const TPoint&, TDropMode mode, uint32_t&, bool& accept) {
    overModes.push_back(mode);
    accept = mode != TDropMode::dmNowhere;
  };
  int drops = 0;
  QObject* dropSource = nullptr;
  TDropMode dropMode = TDropMode::dmNowhere;
  PVirtualNode dropTarget = nullptr;
  tree_->Events().OnDragDrop = [&](TBaseVirtualTree* sender, QObject* source, const QMimeData*,
                          const std::vector<std::string>&, TShiftState, const TPoint&, uint32_t&,
                          TDropMode mode) {
    ++drops;
    dropSource = source;
    dropMode = mode;
    dropTarget = sender->DropTargetNode();
  };

  // The caller owns what mimeData returns, while the drag events only borrow it, so it has to live
  // through both drags below.
  std::unique_ptr<QMimeData> data(tree_->model()->mimeData({}));
  // A drag that enters the tree, moves to pos and drops there.
  auto dragAndDrop = [&](QPoint pos) {
    // sendEvent delivers before it returns, so no event loop round is needed. The order of enter,
    // move and drop is that of a real drag.
    QDragEnterEvent enter(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree_->viewport(), &enter);
    QDragMoveEvent move(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree_->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(pos), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree_->viewport(), &drop);
  };
  const QPoint center = RowCenter(target);
  dragAndDrop(center);
  EXPECT_EQ(drops, 1);
  // The data was made by the tree's own model, and the drop names the tree as its source.
  EXPECT_EQ(dropSource, tree_.get());
  EXPECT_EQ(dropMode, TDropMode::dmOnNode);
  EXPECT_EQ(dropTarget, target);
  EXPECT_EQ(Ids(), (std::vector<int>{0, 1, 2}));  // the tree moves nothing itself

  // Where the pointer lies in the row chooses the mode. The target starts at y = 20, so y = 21 is
  // at its upper edge and means above it, while the centre at y = 30 meant on the node.
  dragAndDrop(QPoint(center.x(), tree_->GetDisplayRect(target, 0).Top + 1));
  EXPECT_EQ(drops, 2);
  EXPECT_EQ(dropMode, TDropMode::dmAbove);
}

TEST_F(VirtualTreeTest, AHintWithMarkupIsShownAsText) {
  const PVirtualNode node = Add(0, 0, "row");
  tree_->SetShowHint(true);
  // Qt shows a tooltip that looks like rich text as formatted text, so a hint taken from data has
  // to be escaped to appear as written.
  tree_->Events().OnGetHint = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex,
                                 TVTTooltipLineBreakStyle&, std::string& hint) {
    hint = "<b>삼성</b> & <a href='x'>link</a>";
  };
  ShowTree();
  const QPoint pos = RowCenter(node);
  QHelpEvent help(QEvent::ToolTip, pos, tree_->viewport()->mapToGlobal(pos));
  QApplication::sendEvent(tree_->viewport(), &help);

  const QString shown = QToolTip::text();
  // The apostrophe may come as an entity or bare. The angle brackets and the ampersand must be
  // escaped in either case.
  EXPECT_TRUE(shown.contains("&lt;b&gt;삼성&lt;/b&gt; &amp; &lt;a href=&#x27;x&#x27;&gt;") ||
              shown.contains("&lt;b&gt;삼성&lt;/b&gt; &amp; &lt;a href='x'&gt;"))
      << shown.toStdString();
  EXPECT_FALSE(shown.contains("<b>"));
  // The tooltip is shared by the whole application, so it is taken down before the next test.
  QToolTip::hideText();
}

TEST_F(VirtualTreeTest, TheHeaderSortsNothingItselfAndRaisesItsEvents) {
  // Keys 3, 2, 1 are out of order, so a header click that sorted by itself would turn the Ids into
  // 2, 1, 0.
  for (int i = 0; i < 3; ++i) Add(i, 3 - i);
  ShowTree();
  std::vector<TColumnIndex> clicked, resized;
  std::vector<std::pair<TColumnIndex, int>> dragged;
  tree_->Events().OnHeaderClick = [&](TVTHeader*, const TVTHeaderHitInfo& info) {
    clicked.push_back(info.Column);
  };
  tree_->Events().OnColumnResize = [&](TVTHeader*, TColumnIndex column) {
    resized.push_back(column);
  };
  tree_->Events().OnHeaderDragged = [&](TVTHeader*, TColumnIndex column, int oldPosition) {
    dragged.emplace_back(column, oldPosition);
  };
  QHeaderView* header = tree_->header();

  // x = 80 + 40 = 120 is the middle of column 1, well away from the dividers, where a press would
  // start a resize.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(kColumnWidth + kColumnWidth / 2, 5));
  EXPECT_EQ(clicked, std::vector<TColumnIndex>{1});
  EXPECT_EQ(Ids(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(tree_->Header().SortColumn(), NoColumn);

  header->resizeSection(1, 120);  // as a user's drag of the divider
  tree_->Header().Columns()[2].SetWidth(60);
  // Unlike a move, a width change raises its event from either side, the header's or the code's.
  EXPECT_EQ(resized, (std::vector<TColumnIndex>{1, 2}));
  EXPECT_EQ(tree_->Header().Columns()[1].Width(), 120);

  // moveSection takes visual positions, not column indexes. The two agree until this first move,
  // so 2 names column 2 here, and the event reports that column with its old position 2.
  header->moveSection(2, 1);  // as a user's drag of column 2 before column 1
  EXPECT_EQ(dragged, (std::vector<std::pair<TColumnIndex, int>>{{2, 2}}));
  EXPECT_EQ(tree_->Header().Columns()[2].Position(), 1);
  tree_->Header().Columns()[2].SetPosition(2);  // code moves raise nothing
  EXPECT_EQ(dragged.size(), 1u);
  EXPECT_EQ(header->visualIndex(2), 2);

  TVirtualTreeColumn& fixed = tree_->Header().Columns()[0];
  fixed.SetOptions(fixed.Options().Include(TVTColumnOption::coFixed));
  // A fixed column refuses the move: it stays in place and no drag is reported.
  header->moveSection(0, 2);
  EXPECT_EQ(header->visualIndex(0), 0);
  EXPECT_EQ(fixed.Position(), 0);
  EXPECT_EQ(dragged.size(), 1u);
}

TEST_F(VirtualTreeTest, CellPaintingFollowsTheRowAndStaysInItsCell) {
  const PVirtualNode node = Add(0, 0, "x");
  std::vector<std::string> events;
  tree_->Events().OnBeforeItemPaint = [&](TBaseVirtualTree*, TCanvas*, PVirtualNode, const TRect&,
                                          bool&) { events.push_back("item"); };
  tree_->Events().OnBeforeCellPaint = [&](TBaseVirtualTree*, TCanvas*, PVirtualNode,
                                          TColumnIndex column, TVTCellPaintMode mode, const TRect&,
                                          TRect&) {
    // The event has other modes besides painting, and only painting belongs in the recorded order.
    if (mode == TVTCellPaintMode::cpmPaint) events.push_back("before" + std::to_string(column));
  };
  tree_->Events().OnPaintText = [&](TBaseVirtualTree*, TCanvas*, PVirtualNode, TColumnIndex column,
                           TVSTTextType type) {
    events.push_back((type == TVSTTextType::ttNormal ? "text" : "static") + std::to_string(column));
  };
  tree_->Events().OnAfterCellPaint = [&](TBaseVirtualTree*, TCanvas* canvas, PVirtualNode,
                                TColumnIndex column, const TRect& cell) {
    events.push_back("after" + std::to_string(column));
    if (column != 0) return;
    // The brush reaches 50 pixels to the left and 200 to the right of the cell, so the neighbours
    // stay white only if the canvas is clipped to the cell.
    canvas->Brush.Color = clRed;  // far beyond the cell
    canvas->FillRect(TRect{cell.Left - 50, cell.Top - 50, cell.Right + 200, cell.Bottom + 50});
  };
  tree_->Events().OnAfterItemPaint = [&](TBaseVirtualTree*, TCanvas*, PVirtualNode, const TRect&) {
    events.push_back("done");
  };
  tree_->GetNodeData<TestRow>(node)->Static = "s";
  tree_->Header().Columns()[0].SetPosition(1);  // display order 1, 0, 2

  // grab paints before it returns, so no window has to be shown and the events are complete on the
  // next line. The exact list also shows that the row was painted once.
  const QImage image = tree_->viewport()->grab().toImage();
  // Columns 1 and 2 have no text to paint.
  EXPECT_EQ(events, (std::vector<std::string>{"item", "before1", "after1", "before0", "text0",
                                              "static0", "after0", "before2", "after2", "done"}));
  // Column 0 now stands second, from x = 80 to 160. The samples lie at x = 82 inside, 165 to the
  // right and 75 to the left, and at y = 22 in the row below.
  const TRect cell = tree_->GetDisplayRect(node, 0);
  EXPECT_TRUE(tavu_testing::PixelIs(image, QPoint(cell.Left + 2, cell.Top + 2), Qt::red, "inside"));
  EXPECT_TRUE(tavu_testing::PixelIs(image, QPoint(cell.Right + 5, cell.Top + 2), Qt::white,
                                    "right neighbour"));
  EXPECT_TRUE(tavu_testing::PixelIs(image, QPoint(cell.Left - 5, cell.Top + 2), Qt::white,
                                    "left neighbour"));
  EXPECT_TRUE(
      tavu_testing::PixelIs(image, QPoint(cell.Left + 2, cell.Bottom + 2), Qt::white, "row below"));
}

// Columns [first, last) of the image's row band that hold a dark pixel.
int DarkColumns(const QImage& image, int left, int right, int top, int bottom) {
  int count = 0;
  for (int x = left; x < right; ++x) {
    for (int y = top; y < bottom; ++y) {
      // Grey runs from 0 to 255, so this takes the darker half. The break counts a pixel column
      // once however many dark pixels it holds, which makes the result a width and not an area.
      if (qGray(image.pixel(x, y)) < 128) {
        ++count;
        break;
      }
    }
  }
  return count;
}

TEST_F(VirtualTreeTest, ALongTextSpansIntoEmptyCellsOnlyWithAutoSpan) {
  // Far too narrow for sixteen wide letters, so the text has to be cut off or run on into column
  // 1, which now starts at x = 30.
  tree_->Header().Columns()[0].SetWidth(30);
  const PVirtualNode node = Add(0, 0, "WWWWWWWWWWWWWWWW");
  const TRect next = tree_->GetDisplayRect(node, 1);

  QImage image = tree_->viewport()->grab().toImage();
  EXPECT_EQ(DarkColumns(image, next.Left, next.Right, next.Top, next.Bottom), 0);

  tree_->SetAutoOptions(tree_->AutoOptions().Include(TVTAutoOption::toAutoSpanColumns));
  image = tree_->viewport()->grab().toImage();
  // The text must cover a fair part of the neighbour's 80 pixels; a stray pixel at the border
  // would not do.
  EXPECT_GT(DarkColumns(image, next.Left, next.Right, next.Top, next.Bottom), 20);
}

TEST_F(VirtualTreeTest, AStaticTextSitsBesideALeftTextAndAtTheLeftOfARightText) {
  const PVirtualNode node = Add(0, 0, "11");
  tree_->GetNodeData<TestRow>(node)->Static = "WW";
  const TRect cell = tree_->GetDisplayRect(node, 0);
  // 80 / 4 = 20 pixels at either end of the cell, enough to tell which side a text stands on
  // without knowing the font's exact widths.
  const int quarter = cell.Width() / 4;

  QImage image = tree_->viewport()->grab().toImage();
  EXPECT_GT(DarkColumns(image, cell.Left, cell.Left + quarter, cell.Top, cell.Bottom), 0);
  // Both texts stand together at the left, so the last quarter stays blank.
  EXPECT_EQ(DarkColumns(image, cell.Right - quarter, cell.Right, cell.Top, cell.Bottom), 0);

  // Now the two texts part: the number goes to the right edge and the static text keeps to the
  // left one.
  tree_->Header().Columns()[0].SetAlignment(TAlignment::taRightJustify);
  image = tree_->viewport()->grab().toImage();
  EXPECT_GT(DarkColumns(image, cell.Left, cell.Left + quarter, cell.Top, cell.Bottom),
            0);  // the static text
  EXPECT_GT(DarkColumns(image, cell.Right - quarter, cell.Right, cell.Top, cell.Bottom),
            0);  // the number
}

TEST_F(VirtualTreeTest, TheEmptyListMessageShowsOnlyWithoutRows) {
  tree_->SetEmptyListMessage("코넥스 호가는 당분간 지원하지 않습니다.");
  QImage image = tree_->viewport()->grab().toImage();
  EXPECT_GT(DarkColumns(image, 0, 120, 0, kRowHeight), 10);
  // This row has no text of its own, so dark pixels found after it would be left over from the
  // message.
  Add(0, 0);
  image = tree_->viewport()->grab().toImage();
  EXPECT_EQ(DarkColumns(image, 0, 120, 0, kRowHeight), 0);
}

TEST_F(VirtualTreeTest, AutoFitSetsTheColumnsOfTheRangeToTheirWidestText) {
  Add(0, 0, "a much longer text than the caption");
  Add(1, 0, "short");
  // The two zeros are the first and last column of the range, so column 1 must keep its width.
  tree_->Header().AutoFitColumns(false, TSmartAutoFitType::smaUseColumnOption, 0, 0);
  // One pixel is enough, as the image only gives the canvas a painter to measure text with.
  QImage image(1, 1, QImage::Format_RGB32);
  QPainter painter(&image);
  TCanvas canvas(painter);
  const int textWidth = canvas.TextWidth("a much longer text than the caption");
  // The width must hold the text with a margin on both sides, and the upper bound of four margins
  // keeps the fit from being too generous.
  EXPECT_GE(tree_->Header().Columns()[0].Width(), textWidth + 2 * tree_->TextMargin());
  EXPECT_LE(tree_->Header().Columns()[0].Width(), textWidth + 4 * tree_->TextMargin());
  EXPECT_EQ(tree_->Header().Columns()[1].Width(), kColumnWidth);  // outside the range
}

TEST_F(VirtualTreeTest, AnOwnerDrawnHeaderPaintsTheElementsItAsksFor) {
  tree_->Header().SetOptions(tree_->Header().Options().Include(TVTHeaderOption::hoOwnerDraw));
  std::vector<bool> overlays;
  tree_->Events().OnHeaderDrawQueryElements = [](TVTHeader*, THeaderPaintInfo&,
                                        THeaderPaintElements& elements) {
    // Asking for the overlay brings a separate draw call for it, which the handler below tells
    // apart by its elements.
    elements = {THeaderPaintElement::hpeBackground, THeaderPaintElement::hpeOverlay};
  };
  tree_->Events().OnAdvancedHeaderDraw = [&](TVTHeader*, THeaderPaintInfo& info,
                                    THeaderPaintElements elements) {
    if (elements.Contains(THeaderPaintElement::hpeOverlay)) {
      overlays.push_back(info.Column != nullptr);
      return;
    }
    // The canvas colour holds blue in the high byte: 0x00281EE2 is red E2, green 1E and blue 28,
    // the QColor expected below. Column is null for the area beyond the last column.
    info.TargetCanvas->Brush.Color = info.Column ? 0x00281EE2 : clYellow;
    info.TargetCanvas->FillRect(info.PaintRectangle);
  };
  ShowTree();
  // Showing the tree has already painted the header, so the record starts anew and counts a single
  // paint: three columns and one area beyond them.
  overlays.clear();
  const QImage image = tree_->header()->viewport()->grab().toImage();
  EXPECT_TRUE(tavu_testing::PixelIs(image, QPoint(kColumnWidth / 2, 2), QColor(0xE2, 0x1E, 0x28),
                                    "column"));
  EXPECT_TRUE(tavu_testing::PixelIs(image, QPoint(3 * kColumnWidth + 5, 2), Qt::yellow,
                                    "beyond the columns"));
  EXPECT_EQ(std::count(overlays.begin(), overlays.end(), true), 3);
  EXPECT_EQ(std::count(overlays.begin(), overlays.end(), false), 1);
}

TEST_F(VirtualTreeTest, ARightPressMarksTheRightButtonBeforeTheFocusMoves) {
  Add(0, 0);
  const PVirtualNode second = Add(1, 0);
  ShowTree();
  std::vector<bool> rightDown;
  tree_->Events().OnFocusChanging = [&](TBaseVirtualTree* sender, PVirtualNode, PVirtualNode,
                                        TColumnIndex, TColumnIndex, bool&) {
    // Reads the state at the moment the focus is about to move, which is when a handler would need
    // to know which button caused it.
    rightDown.push_back(sender->TreeStates().Contains(TVirtualTreeState::tsRightButtonDown));
  };
  QTest::mousePress(tree_->viewport(), Qt::RightButton, {}, RowCenter(second));
  // Exactly one entry: the press moves the focus once, with the button already marked.
  EXPECT_EQ(rightDown, std::vector<bool>{true});
  EXPECT_EQ(tree_->FocusedNode(), second);
  QTest::mouseRelease(tree_->viewport(), Qt::RightButton, {}, RowCenter(second));
  EXPECT_FALSE(tree_->TreeStates().Contains(TVirtualTreeState::tsRightButtonDown));
}

TEST_F(VirtualTreeTest, ChecksAskBeforeTheyChange) {
  const PVirtualNode node = Add(0, 0);
  std::vector<std::string> events;
  bool allow = false;
  tree_->Events().OnChecking = [&](TBaseVirtualTree*, PVirtualNode, TCheckState&, bool& allowed) {
    events.push_back("checking");
    allowed = allow;
  };
  tree_->Events().OnChecked = [&](TBaseVirtualTree*, PVirtualNode) { events.push_back("checked"); };
  tree_->SetCheckState(node, TCheckState::csCheckedNormal);
  // A refused change leaves the state as it was and raises no OnChecked, which is why the final
  // list has two checking entries but a single checked.
  EXPECT_EQ(tree_->CheckState(node), TCheckState::csUncheckedNormal);
  allow = true;
  tree_->SetCheckState(node, TCheckState::csCheckedNormal);
  EXPECT_EQ(tree_->CheckState(node), TCheckState::csCheckedNormal);
  EXPECT_EQ(events, (std::vector<std::string>{"checking", "checking", "checked"}));
}

TEST_F(VirtualTreeTest, NodeDataIsCheckedAgainstTheDeclaredSizeAndType) {
  // Has the size of TestRow but is another type, so a check of the size alone would let it
  // through.
  struct SameSize {
    char bytes[sizeof(TestRow)];
  };
  const PVirtualNode node = Add(7, 0);
  EXPECT_EQ(tree_->GetNodeData<TestRow>(node)->Id, 7);
  // Each mismatch, and a null node, gives null instead of a pointer to the wrong data.
  EXPECT_EQ(tree_->GetNodeData<int>(node), nullptr);
  EXPECT_EQ(tree_->GetNodeData<SameSize>(node), nullptr);
  EXPECT_EQ(tree_->GetNodeData<TestRow>(nullptr), nullptr);
}

}  // namespace
}  // namespace platform::qt
