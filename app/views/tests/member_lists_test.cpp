/*
 * Checks the push-message list and the point-history list by what they show: row texts, row order,
 * focus, click callbacks and painted pixels. Push rows travel the whole way: a request is posted
 * on the event bus, the member client talks to a loopback server, and the scripted answer comes
 * back as a bus event that refills the lists. The client must be connected before a request is
 * posted, and a test has to wait for the answer before it reads a tree. Point-history rows skip
 * that path and are handed to the list directly.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/client/jo_client_core.h"
#include "app/client/member_protocols.h"
#include "app/client/server_settings.h"
#include "app/foundation/event_bus_ex.h"
#include "app/views/designs/member_list_designs.h"
#include "app/views/point_history_vst.h"
#include "app/views/push_list_vst.h"
#include "app/views/tests/views_test_support.h"
#include "platform/format.h"
#include "platform/qt/virtual_tree.h"
#include "platform/singletons.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/run_until.h"

namespace {

using platform::qt::TVirtualStringTree;
using tavu_testing::LoopbackAppServer;

// Walks the tree from the first node to the last, so one comparison checks the texts, their order
// and the row count together. An empty tree gives an empty vector.
std::vector<std::string> ColumnTexts(TVirtualStringTree& tree, int column) {
  std::vector<std::string> texts;
  for (auto node = tree.GetFirst(); node; node = tree.GetNext(node))
    texts.push_back(tree.Text(node, column));
  return texts;
}

// The member-service client of the program on the test's loop, against the loopback member
// listener; its push-list answers are set per test.
class MemberListsTest : public views_test::ViewsTest {
 protected:
  MemberListsTest() {
    // The settings must point at the loopback listener before Connect activates the client.
    // server_ is a member, so it is already constructed and its port is known when this body runs.
    ServerSettings().Host = "127.0.0.1";
    ServerSettings().MemberWebSocketPort = server_.MemberPort();
  }
  ~MemberListsTest() override {
    // The client is switched off first, while server_ still exists: members are destroyed after
    // this body has run.
    JOClientCore().SetActive(false);
    platform::ResetForTesting();
  }

  bool Connect() {
    JOClientCore().SetActive(true);
    return tavu_testing::RunUntil(loop_.Loop(), [] { return JOClientCore().IsConnected(); });
  }
  // The server answers the next push-list request with this "d".
  void AnswerPushList(const std::string& dataJson) {
    // dataJson is captured by value because the handler runs later, when a request reaches the
    // server, and the caller's string may be a temporary that is gone by then.
    server_.SetMemberAnswer(159, [dataJson](const std::string&) {
      return std::vector<std::string>{LoopbackAppServer::MemberFrame(
          159, R"({"RecvPushListRequest":{"UserId":"u1"},"RecvPushListResult":"rplSuccess"})",
          dataJson)};
    });
  }
  // Asks as the push window does and waits until `answers` answers arrived.
  bool RequestPushList(const int& answers, int expected) {
    // answers is a reference so that the wait sees the subscriber's increments, while expected is
    // fixed before the request is posted. With 1 answer so far, a caller passes answers + 1 = 2
    // and waits for one more.
    TEventBusEx<>::Post(Protocols::TRecvPushListReq{"u1"});
    return tavu_testing::RunUntil(loop_.Loop(), [&] { return answers >= expected; });
  }

  LoopbackAppServer server_;
};

// Joins the values into the JSON text without escaping, so they must not contain quotes or
// backslashes.
std::string PushJson(const std::string& group, const std::string& title, const std::string& pt) {
  return R"({"gi":"G","gn":")" + group + R"(","pti":")" + title + R"(","ptx":"body of )" + title +
         R"(","pt":")" + pt + R"("})";
}

TEST_F(MemberListsTest, EachAnswerRefillsEveryOpenPushListInAnswerOrder) {
  ASSERT_TRUE(server_.IsRunning());
  ASSERT_TRUE(Connect());
  TVirtualStringTree tree1, tree2;
  DesignPushListVST(tree1);
  DesignPushListVST(tree2);
  TPushListVST list1(&tree1), list2(&tree2);
  std::vector<std::string> clicked;
  list1.SetOnItemClick([&](const TPushListRec& rec) { clicked.push_back(rec.Title); });
  int answers = 0;
  EventBusEx().Subscribe<Protocols::TRecvPushListResp>(
      this, [&](const TEventBusEx<Protocols::TRecvPushListResp>&) { ++answers; });

  const std::string today = platform::FormatDateTime("yyyy-mm-dd", platform::Date());
  // The bare 7 is not an object and yields no row, so four elements give three rows. The group "전체
  // 회원 공지" is shown shortened to "전체", the other two as they were sent.
  AnswerPushList(R"({"+":[)" + PushJson("전체 회원 공지", "A", today + " 09:05:00") + "," +
                 PushJson("테스트증권", "B", "2024-01-02 15:30:00") + ",7," +
                 PushJson("G2", "C", "2024-01-02T00:00:00.000Z") + "]}");
  ASSERT_TRUE(RequestPushList(answers, 1));
  for (TVirtualStringTree* tree : {&tree1, &tree2}) {
    EXPECT_EQ(ColumnTexts(*tree, 1), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(ColumnTexts(*tree, 0), (std::vector<std::string>{"전체", "테스트증권", "G2"}));
    // A time of today is shown as hours and minutes, an older one as its date. The form with T and
    // Z is not taken as a date and ends up as the zero date, 1899-12-30.
    EXPECT_EQ(ColumnTexts(*tree, 2),
              (std::vector<std::string>{"09:05", "2024-01-02", "1899-12-30"}));
    EXPECT_TRUE(tree->Selected(tree->GetFirst()));
    EXPECT_EQ(tree->FocusedNode(), tree->GetFirst());
  }
  // Filling the list focuses its first row, and that focus change is reported through the click
  // callback, once for the whole answer.
  EXPECT_EQ(clicked, std::vector<std::string>{"A"});
  EXPECT_EQ(list1.Row(tree1.GetFirst())->BodyText, "body of A");

  struct Case {
    const char* name;
    std::string data;
    std::vector<std::string> titles;
  };
  // A missing "+" or one that is not an array empties the list left by the answer before. An
  // object whose members have the wrong types still makes a row, with an empty title.
  const Case kCases[] = {
      {"no list", R"({"x":1})", {}},
      {"not an array", R"({"+":{"pti":"X"}})", {}},
      {"members of another type", R"({"+":[{"gn":5,"pti":["X"],"pt":1}]})", {""}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    AnswerPushList(c.data);
    ASSERT_TRUE(RequestPushList(answers, answers + 1));
    EXPECT_EQ(ColumnTexts(tree1, 1), c.titles);
    EXPECT_EQ(ColumnTexts(tree2, 1), c.titles);
  }
  // The row of the last case is still in the tree; its numeric "pt" falls back to the zero date
  // too.
  EXPECT_EQ(ColumnTexts(tree1, 2), std::vector<std::string>{"1899-12-30"});
  // The handler holds a reference to the local counter, so it must leave the bus before the
  // counter goes out of scope.
  EventBusEx().Unregister(this);
}

TEST_F(MemberListsTest, PushListClicksCarryTheRowAndItsHeaderDrawsItsOwnBackground) {
  ASSERT_TRUE(Connect());
  TVirtualStringTree tree;
  DesignPushListVST(tree);
  tree.resize(640, 200);
  TPushListVST list(&tree);
  int answers = 0;
  EventBusEx().Subscribe<Protocols::TRecvPushListResp>(
      this, [&](const TEventBusEx<Protocols::TRecvPushListResp>&) { ++answers; });
  AnswerPushList(R"({"+":[)" + PushJson("G1", "A", "2024-01-02 10:00") + "," +
                 PushJson("G2", "B", "2024-01-03 10:00") + "]}");
  ASSERT_TRUE(RequestPushList(answers, 1));
  // The callbacks are set after the fill, so the focus that the fill puts on row A is not
  // recorded.
  std::vector<std::string> clicks, dblClicks;
  list.SetOnItemClick([&](const TPushListRec& rec) { clicks.push_back(rec.Title); });
  list.SetOnItemDblClick([&](const TPushListRec& rec) { dblClicks.push_back(rec.Title); });
  // Moving the focus counts as the click, and the double click then reports the focused row
  // without adding a second click.
  tree.SetFocusedNode(tree.GetLast());
  tree.Events().OnDblClick(&tree);
  EXPECT_EQ(clicks, std::vector<std::string>{"B"});
  EXPECT_EQ(dblClicks, std::vector<std::string>{"B"});
  tree.Header().Columns()[1].SetWidth(300);
  tree.Events().OnHeaderClick(&tree.Header(), {});  // no sorting by the header
  EXPECT_EQ(ColumnTexts(tree, 1), (std::vector<std::string>{"A", "B"}));

  tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  // Only the header's viewport is grabbed, so its pixels share the coordinates that
  // sectionViewportPosition returns.
  const QImage shot = tree.header()->viewport()->grab().toImage();
  const int headerY = shot.height() / 2;
  // Column 0 is 112 pixels wide and its separator is the last of them: with the section starting
  // at 0, x is 111.
  const int separatorX = tree.header()->sectionViewportPosition(0) + 112 - 1;  // column 0's edge
  EXPECT_EQ(shot.pixelColor(5, headerY), QColor(0xFA, 0xFA, 0xFA));  // left of the caption
  EXPECT_EQ(shot.pixelColor(separatorX, headerY), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(shot.pixelColor(separatorX, 1), QColor(0xFA, 0xFA, 0xFA));  // shortened at the top
  EventBusEx().Unregister(this);
}

TEST_F(MemberListsTest, PointHistoryShowsItsItemsInOrderWithSignColours) {
  TVirtualStringTree tree;
  DesignPointHistoryVST(tree);
  TPointHistoryVST list(&tree);
  Protocols::TPointHistoryItemsData data;
  Protocols::TPointHistoryItemData pay;
  pay.No = 1200;
  pay.OpType = Protocols::TPointOpType::poDeposit;
  pay.Point = 3500;
  pay.ReqPoint = 0;
  pay.DeltaPoint = -1500;
  pay.OpId = "A1";
  pay.OpName = "B";
  pay.OpTime = platform::EncodeDateTime(2026, 3, 4, 5, 6, 7, 0);
  // Only the number is set, so the operation type keeps its default, which the list shows as an
  // empty text.
  Protocols::TPointHistoryItemData none;
  none.No = 2;
  data.AddItem(pay);
  data.AddItem(none);
  list.LoadData(data);

  ASSERT_EQ(tree.RootNodeCount(), 2u);
  const auto first = tree.GetFirst();
  const std::vector<std::string> expected = {"1,200",   "적립", "0 P",  "-1,500 P",
                                             "3,500 P", "A1(B)", "2026-03-04 05:06:07"};
  for (int column = 0; column < 7; ++column) EXPECT_EQ(tree.Text(first, column), expected[column]);
  EXPECT_EQ(tree.Text(tree.GetLast(), 1), "");
  tree.resize(900, 120);
  const QImage shot = tree.grab().toImage();
  // Looks for at least one pixel of exactly this colour in the cell. The cell's rectangle does not
  // count the header, but the shot is of the whole widget, so the header's height is added to the
  // top.
  const auto hasTextIn = [&](int column, QColor color) {
    const platform::TRect r = tree.GetDisplayRect(first, column);
    const int top = r.Top + tree.Header().Height();
    for (int y = top; y < top + (r.Bottom - r.Top); ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (shot.pixelColor(x, y) == color) return true;
    return false;
  };
  const QColor fall(0x18, 0x7C, 0xFF);
  EXPECT_TRUE(hasTextIn(3, fall));
  EXPECT_FALSE(hasTextIn(2, fall));  // 0 keeps the default colour

  tree.Header().SetSortColumn(0);
  tree.Header().SetSortDirection(platform::qt::TSortDirection::sdDescending);
  tree.SortTree(0, platform::qt::TSortDirection::sdDescending);
  EXPECT_EQ(tree.Text(tree.GetFirst(), 0), "1,200");  // header clicks never reorder

  // Loading replaces the rows instead of adding to them, so empty data leaves an empty tree.
  list.LoadData({});
  EXPECT_EQ(tree.RootNodeCount(), 0u);
}

}  // namespace
