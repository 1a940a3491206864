/*
 * Runs a watch-list view on a real tree widget against a loopback member server, from login to
 * painted pixels. SetUp logs in, fetches list 5100 into the shared item collection and then builds
 * the view on top of it. The tests push on one side, with drag events, keys, server answers, ticks
 * or change messages, and read the result on the other: row order, cell text, focus, reported
 * clicks and sent frames. Server answers arrive asynchronously, so the tests wait for them by
 * running the event loop.
 */
#include "app/views/watch_stock_vst.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/client/client_core.h"
#include "app/client/jo_client_core.h"
#include "app/client/member_protocols.h"
#include "app/client/server_settings.h"
#include "app/foundation/event_bus_ex.h"
#include "app/views/tests/views_test_support.h"
#include "platform/qt/virtual_tree.h"
#include "platform/singletons.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/run_until.h"

namespace {

using platform::qt::TVirtualStringTree;
using Shared::Data::Items::WatchStockItemsCore;
using tavu_testing::LoopbackAppServer;

constexpr int kWatchList = 5100;

// The watch list 5100 of the signed-in user "u1", filled by the loopback member server through
// the program's member-service client; the stock master holds the four stocks.
class WatchStockVSTTest : public views_test::ViewsTest {
 protected:
  // Each step needs the one before: the server's port is in the settings before the client
  // connects, the login precedes the list request, and the collection is full before the view
  // loads it.
  void SetUp() override {
    ASSERT_TRUE(server_.IsRunning());
    ServerSettings().Host = "127.0.0.1";
    ServerSettings().MemberWebSocketPort = server_.MemberPort();
    LoadStocks({{"000001", "가나"}, {"000002", "다라"}, {"000003", "마바"},
                {"000004", "사아", 1, 10000, 15500, 9000, 15000}});
    JOClientCore().SetActive(true);
    ASSERT_TRUE(Wait([] { return JOClientCore().IsConnected(); }));
    int logins = 0;
    EventBusEx().Subscribe<Protocols::TLoginResp>(
        this, [&](const TEventBusEx<Protocols::TLoginResp>&) { ++logins; });
    TEventBusEx<>::Post(Protocols::TLoginReq::Create("u1", "None", false,
                                                     OpenApi::Types::TOpenApiType::oatKiwoom));
    ASSERT_TRUE(Wait([&] { return logins == 1; }));
    // The handler refers to the local logins, so it has to be gone before SetUp returns.
    EventBusEx().Unregister(this);
    // The first array element becomes the user id checked next, the same u1 that the server's
    // answers carry.
    ClientCore().ProcessCmd(292, TJsonArray::parse(R"(["u1","",1,0])"));
    ASSERT_EQ(ClientCore().UserId(), "u1");

    // Has to be in place before the request below. A row starts with its key and stock code; the
    // third and fourth values come out as average price and memo. The row with key 1 has no code
    // and is the blank separator.
    server_.SetMemberAnswer(2001, [](const std::string&) {
      return std::vector<std::string>{LoopbackAppServer::MemberFrame(
          2001, "",
          R"({"result":true,">>":{"uid":"u1","did":5100},"+":[)"
          R"([0,"000001",0,"",0,0,""],[1,"",0,"",1,1,"구분선"],)"
          R"([2,"000002",10000,"메모",0,0,""],[3,"000004",10000,"",0,0,""]]})")};
    });
    JOClientCore().SendWatchStocksItems("u1", kWatchList);
    ASSERT_TRUE(Wait([] { return Items().Count() == 4; }));
    tree_.Header().Columns().Clear();
    for (int i = 0; i < TWatchStockVST::kColumnCount; ++i)
      tree_.Header().Columns().Add().SetWidth(60);
    tree_.SetSelectionOptions({platform::qt::TVTSelectionOption::toFullRowSelect,
                               platform::qt::TVTSelectionOption::toRightClickSelect});
    tree_.resize(900, 200);
    list_ = std::make_unique<TWatchStockVST>(&tree_, kWatchList);
    // Records a click as the stock code, or "-" without a stock, and adds "!" when it is manual: a
    // manual click on 000002 would give "000002!".
    list_->SetOnClick([this](const TStockItemPtr& stock, const auto&, bool manual) {
      clicks_.push_back((stock ? stock->StockCode() : std::string("-")) + (manual ? "!" : ""));
    });
    list_->LoadData();
  }
  // The view goes first, while the tree, the client and the shared collection still exist. The
  // singletons are reset last, after the client has been switched off.
  void TearDown() override {
    list_.reset();
    JOClientCore().SetActive(false);
    platform::ResetForTesting();
  }

  static Shared::Data::Items::TWatchStockItems& Items() {
    return *WatchStockItemsCore().Items(kWatchList);
  }
  // Runs the fixture's loop until the condition holds; the callers assert on the result, so a
  // condition that is not met ends the test there.
  template <class Condition>
  bool Wait(Condition&& condition) {
    return tavu_testing::RunUntil(loop_.Loop(), std::forward<Condition>(condition));
  }
  // Reads the records in tree order, not the cell text, so the blank row shows up as an empty
  // string.
  std::vector<std::string> Codes() {
    std::vector<std::string> codes;
    for (auto node = tree_.GetFirst(); node; node = tree_.GetNext(node))
      codes.push_back(list_->Row(node)->Item->Data().StockCode);
    return codes;
  }
  // Null when the row is past the end.
  platform::qt::PVirtualNode NodeAt(int row) {
    auto node = tree_.GetFirst();
    for (int i = 0; i < row && node; ++i) node = tree_.GetNext(node);
    return node;
  }
  // Drags the focused row onto the point.
  void DropAt(QPoint pos) {
    // The mime data is asked for without naming a row, so callers set the focused node beforehand.
    // The events hold a plain pointer to the data, which therefore has to outlive all three;
    // sendEvent delivers each one before it returns.
    std::unique_ptr<QMimeData> data(tree_.model()->mimeData({}));
    QDragEnterEvent enter(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree_.viewport(), &enter);
    QDragMoveEvent move(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree_.viewport(), &move);
    QDropEvent drop(QPointF(pos), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree_.viewport(), &drop);
  }
  QPoint CenterOf(int row) {
    // Measured in column 0, so the point lies in that column and not in the middle of the whole
    // row.
    const platform::TRect r = tree_.GetDisplayRect(NodeAt(row), 0);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  // The member frames of the move command sent so far.
  std::vector<std::string> MoveFrames() {
    std::vector<std::string> moves;
    // Matches the command number in the frame's text, so frames of other commands are passed over.
    for (const std::string& frame : server_.MemberFrames())
      if (frame.find(R"("c":2005)") != std::string::npos) moves.push_back(frame);
    return moves;
  }

  LoopbackAppServer server_;
  TVirtualStringTree tree_;
  // Built with the address of tree_, so it is declared after it and destroyed before it.
  std::unique_ptr<TWatchStockVST> list_;
  std::vector<std::string> clicks_;
};

TEST_F(WatchStockVSTTest, ADropAsksTheServerAndTheAnswerMovesAndFocusesTheRow) {
  // The server holds its answer back.
  server_.SetMemberAnswer(2005, [](const std::string&) { return std::vector<std::string>{}; });
  const std::vector<std::string> before = {"000001", "", "000002", "000004"};
  ASSERT_EQ(Codes(), before);
  tree_.SetFocusedNode(NodeAt(3));
  // Drops what the focus change itself may have reported; the check further down is about the drop
  // and the answer.
  clicks_.clear();
  DropAt(CenterOf(0));
  ASSERT_TRUE(Wait([&] { return !MoveFrames().empty(); }));
  const auto request = nlohmann::json::parse(MoveFrames().front());
  // The payload may come as an object or as a string holding JSON; both are read alike.
  const auto data = request["d"].is_string() ? nlohmann::json::parse(request["d"].get<std::string>())
                                             : request["d"];
  EXPECT_EQ(data["sc_idx"], 3);
  EXPECT_EQ(data["tg_idx"], 0);
  EXPECT_EQ(Codes(), before);  // nothing moves before the answer

  // Source 3 and target 0 take 000004 from the last place to the first and push the other three
  // down by one.
  server_.SendMemberText(LoopbackAppServer::MemberFrame(
      2005, "", R"({"result":true,">>":{"uid":"u1","did":5100,"sc_idx":3,"tg_idx":0}})"));
  ASSERT_TRUE(Wait([&] { return Codes().front() == "000004"; }));
  EXPECT_EQ(Codes(), (std::vector<std::string>{"000004", "000001", "", "000002"}));
  EXPECT_EQ(tree_.FocusedNode(), tree_.GetFirst());
  EXPECT_TRUE(tree_.Selected(tree_.GetFirst()));
  // Focusing the moved row must not be reported as a click.
  EXPECT_TRUE(clicks_.empty());

  const size_t sent = MoveFrames().size();
  tree_.SetFocusedNode(NodeAt(1));
  DropAt(CenterOf(1));                                      // onto itself
  DropAt(QPoint(CenterOf(3).x(), CenterOf(3).y() + 100));  // below the last row
  // Gives a frame sent by mistake the chance to go out before the count is compared.
  loop_.RunPending();
  EXPECT_EQ(MoveFrames().size(), sent);
}

TEST_F(WatchStockVSTTest, TheOrderIsTheUsersWhateverTheHeaderSays) {
  tree_.Events().OnHeaderClick(&tree_.Header(), {0, 0, {}, {}, 4, {}});
  EXPECT_EQ(tree_.Header().SortColumn(), platform::qt::NoColumn);
  // Half a second past the auto-sort interval, so a timed sort would have disturbed the order by
  // now.
  Advance(std::chrono::milliseconds(TWatchStockVST::kAutoRefreshSortIntervalMs + 500));
  EXPECT_EQ(Codes(), (std::vector<std::string>{"000001", "", "000002", "000004"}));

  struct Case {
    int row;
    const char* avgPrice;
    const char* profit;
    const char* memo;
  };
  // 000002 closes at 10,200 (+2.00 %), 000004 at 15,000; the blank row shows no text.
  const Case kCases[] = {{0, " ", " ", " "}, {1, "", "", ""}, {2, "10,000", "+2.00%", "메모"},
                         {3, "10,000", "+50.00%", " "}};
  // Row 0 has average price 0 and no memo and shows a single space, where the blank row 1 shows an
  // empty string. Profit is measured against the average price: (15,000 - 10,000) / 10,000 is
  // +50.00 %.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(tree_.Text(NodeAt(c.row), TWatchStockVST::kAvgPriceColumn), c.avgPrice);
    EXPECT_EQ(tree_.Text(NodeAt(c.row), TWatchStockVST::kProfitColumn), c.profit);
    EXPECT_EQ(tree_.Text(NodeAt(c.row), TWatchStockVST::kMemoColumn), c.memo);
  }
  // (5,000 - 10,000) / 10,000 gives -50.00 %; the tick alone has to change the text, without a
  // reload.
  Tick("000004", 5000, 10);
  EXPECT_EQ(tree_.Text(NodeAt(3), TWatchStockVST::kProfitColumn), "-50.00%");
}

TEST_F(WatchStockVSTTest, EscClearsTheFocusAndARightClickSelectsWithoutAClick) {
  tree_.show();
  // The selection relies on toRightClickSelect, set in SetUp.
  QTest::mouseClick(tree_.viewport(), Qt::RightButton, {}, CenterOf(2));
  EXPECT_TRUE(tree_.Selected(NodeAt(2)));
  EXPECT_TRUE(clicks_.empty());
  tree_.SetFocusedNode(NodeAt(2));
  clicks_.clear();
  QTest::keyClick(&tree_, Qt::Key_Escape);
  EXPECT_EQ(tree_.FocusedNode(), nullptr);
  EXPECT_EQ(tree_.SelectedCount(), 0u);
  // Escape reports one click that has no stock and is not manual, hence the lone "-".
  EXPECT_EQ(clicks_, std::vector<std::string>{"-"});
}

TEST_F(WatchStockVSTTest, AHighlightedBlankRowIsMarkedAcrossTheVisibleColumns) {
  const QImage shot = tree_.viewport()->grab().toImage();
  const platform::TRect row = tree_.GetDisplayRect(NodeAt(1), platform::qt::NoColumn);
  const QColor yellow(0xFF, 0xF3, 0x23);
  int visibleRight = 0;
  for (int c = 0; c < TWatchStockVST::kColumnCount; ++c)
    if (tree_.Header().Columns()[c].Options().Contains(platform::qt::TVTColumnOption::coVisible))
      visibleRight = std::max(visibleRight, tree_.GetDisplayRect(NodeAt(1), c).Right);
  EXPECT_EQ(shot.pixelColor(row.Left + 3, row.Top + 2), yellow);
  // The columns may reach beyond the picture, so the probe is held to its width. Three pixels in
  // from the edge falls inside the mark, which starts two pixels in.
  EXPECT_EQ(shot.pixelColor(std::min(visibleRight, shot.width()) - 3, row.Top + 2), yellow);
  EXPECT_NE(shot.pixelColor(row.Left + 1, row.Top + 2), yellow);  // 2 pixels inside
}

TEST_F(WatchStockVSTTest, RemovalsGoByTheMessagesKeyAndTheMastersRemovalKeepsTheRow) {
  // A removal whose row array is too short still names its row by key.
  platform::TMessageManager::DefaultManager().SendMessage(
      nullptr, TMsgCustomItemChange(kWatchList, "2", TItemChangeType::icRemove,
                                    TJsonArray::parse("[2]")));
  // Key "2" is the leading value of the 000002 record, enough to find the row.
  EXPECT_EQ(Codes(), (std::vector<std::string>{"000001", "", "000004"}));
  platform::TMessageManager::DefaultManager().SendMessage(
      nullptr, TMsgCustomItemChange(kWatchList, "9", TItemChangeType::icUpdate,
                                    TJsonArray::array()));  // not in the collection
  EXPECT_EQ(tree_.RootNodeCount(), 3u);

  LoadStocks({{"000004", "사아"}});  // the master drops 000001
  EXPECT_EQ(tree_.RootNodeCount(), 3u);
  // The row outlives its stock in the master, so it has to let go of the stock and live on its own
  // record.
  EXPECT_EQ(list_->Row(tree_.GetFirst())->StockItem, nullptr);
  EXPECT_EQ(tree_.Text(tree_.GetFirst(), 0), "");  // shown as a code the master does not know
}

}  // namespace
