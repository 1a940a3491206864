// The watch-list editor against the loopback member websocket: every action's command frame
// field by field, the limits that send nothing, the two dialogs, the purchase price sent for
// the row the dialog was opened for while a server push moves the rows, and the chart rotation.
#include "app/forms/chart_tools/watch_stocks_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/client/client_core.h"
#include "app/client/jo_client_core.h"
#include "app/client/member_protocols.h"
#include "app/client/server_settings.h"
#include "app/forms/chart_main.h"
#include "app/forms/chart_tools/tests/member_fixture.h"
#include "app/forms/screens/chart_rotation.h"
#include "app/foundation/ui/spin_edit.h"
#include "app/forms/chart_tools/watch_stock_dialogs.h"
#include "app/forms/stock_pickers.h"
#include "app/forms/tests/forms_test_app.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/watch_stock_items.h"
#include "app/foundation/event_bus_ex.h"
#include "app/views/watch_stock_vst.h"
#include "platform/date_time.h"
#include "platform/dialogs.h"
#include "platform/qt/virtual_tree.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/run_until.h"

namespace {

using Json = nlohmann::json;
using Shared::Data::Items::WatchStockItemsCore;
using tavu_testing::LoopbackAppServer;

// Works the watch-list editor through its actions, dialogs and tree, and compares the frames that
// reach the server. Showing the editor sends 2001, and the server answers with the rows set for
// the test. Edits go out as 2002 to 2007, and the server's answer or push changes the shared items
// from which the rows are read. Where a test gives an edit command an empty answer, the rows stay
// put and later cases start from the same list. Dialogs block the action that opens them, so their
// input is queued before the action is triggered.
constexpr int kWatchList = 5100;
using chart_tools_test::kUser;

// [Idx, StockCode, AvgPrice, Memo, IsHighlighted, NodeType, BlankText]
constexpr char kRowsJson[] = R"([[0,"000001",0,"가나",0,0,""],[1,"",0,"",0,1,"구분선"],)"
                             R"([2,"000002",0,"다라",1,0,""],[3,"000004",9000,"사아",0,0,""]])";

// Adds the prepared list, the shown editor and the handling of modal dialogs to the signed-in
// member fixture.
class WatchStocksFormTest : public chart_tools_test::MemberFixture {
 protected:
  void SetUp() override {
    MemberFixture::SetUp();
    // Must come before the editor is shown, as showing it already asks for the list.
    SetRows(kRowsJson);
  }

  // The server's list answer to the next 2001.
  void SetRows(std::string rowsJson) {
    // The rows are captured by copy because the answer is built later, when a request arrives.
    // Calling this again replaces the rows for the requests that follow.
    server_.SetMemberAnswer(2001, [rowsJson](const std::string&) {
      return std::vector<std::string>{LoopbackAppServer::MemberFrame(
          2001, "",
          std::string(R"({"result":true,">>":{"uid":"u1","did":5100},"+":)") + rowsJson + "}")};
    });
  }
  static Shared::Data::Items::TWatchStockItems& Items() {
    return *WatchStockItemsCore().Items(kWatchList);
  }
  // The editor shown with the server's rows, charts kept shut.
  TWatchStocksForm& ShowEditor(int rows = 4) {
    TWatchStocksForm& form = WatchStocksForm();
    // Set before the form is shown, so that no focus change opens a chart. The tests about charts
    // turn the events back on.
    form.WatchStockVST().SetDisableEvents(true);
    form.ShowForm();
    // Waits for the data and for the tree, since either alone would let a test focus a row that is
    // not there yet. The function returns a value, so a failed wait can only be noted with EXPECT.
    EXPECT_TRUE(Wait([&] {
      return Items().Count() == rows && form.VST()->TotalCount() == static_cast<uint32_t>(rows);
    }));
    return form;
  }
  void Focus(TWatchStocksForm& form, int idx) {
    // A negative index clears the focus.
    form.VST()->SetFocusedNode(idx < 0 ? nullptr : form.WatchStockVST().NodeOfIdx(idx));
    // Brings the actions in line with the new row at once; Qt ignores trigger() on a disabled
    // action.
    form.UpdateEnabled();
  }
  size_t EditFrameCount() const {
    size_t count = 0;
    // Insert is 2002, replace 2003, remove 2004, move 2005, highlight 2006 and purchase price
    // 2007. 2001 only asks for the list and is left out.
    for (int code = 2002; code <= 2007; ++code) count += Sent(code).size();
    return count;
  }
  // Runs `inDialog` once the next modal dialog shows, while `open` runs it.
  static void WhileModal(const std::function<void(QWidget& dialog)>& inDialog) {
    // Call this before triggering the action: the timer fires inside the dialog's own event loop
    // while trigger() is blocked. The callback has to bring the dialog to an end, or trigger()
    // does not return. It is copied into the timer because the reference may be gone by then.
    QTimer::singleShot(0, qApp, [inDialog] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      inDialog(*dialog);
    });
  }
  static void Click(QWidget& dialog, const char* button) {
    auto* target = dialog.findChild<QPushButton*>(button);
    ASSERT_NE(target, nullptr);
    target->click();
  }
};

TEST_F(WatchStocksFormTest, ShowingAndAHeaderClickAskForTheListAgain) {
  TWatchStocksForm& form = ShowEditor();
  ASSERT_EQ(Sent(2001).size(), 1u);
  EXPECT_EQ(Sent(2001)[0].value("uid", ""), kUser);
  EXPECT_EQ(Sent(2001)[0].value("did", 0), kWatchList);
  QTest::mouseClick(form.HeaderPanel(), Qt::LeftButton);
  ASSERT_TRUE(WaitSent(2001, 2));
  ASSERT_TRUE(Wait([] { return Items().Count() == 4; }));
  AdvanceMs(TWatchStocksForm::kVisibleNodeCountIntervalMs);
  // Four rows, but three stocks: the blank row is not counted.
  EXPECT_EQ(form.VisibleNodeCountLabel()->text().toStdString(), "3");
}

TEST_F(WatchStocksFormTest, InsertGoesAfterTheFocusedRowOrAtTheEnd) {
  TWatchStocksForm& form = ShowEditor();
  struct Case {
    int focusedIdx;
    int expectedIdx;
  };
  // After row 0 the new index is 1 and after the last row 4. Without a focused row it is the row
  // count, also 4.
  const Case kCases[] = {{0, 1}, {3, 4}, {-1, 4}};
  size_t sent = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.focusedIdx);
    Focus(form, c.focusedIdx);
    // The server keeps the list as it is, so each case starts from the same rows.
    server_.SetMemberAnswer(2002, {});
    WhileModal([](QWidget& chooser) {
      // Typing the full code is enough to choose the stock and close the chooser; no button is
      // pressed.
      QTest::keyClicks(static_cast<TStockSelectForm&>(chooser).StockComboBox()->lineEdit(),
                       "000003");
    });
    form.Action("acInsertStock")->trigger();
    ASSERT_TRUE(WaitSent(2002, ++sent));
    const Json data = Sent(2002).back();
    EXPECT_EQ(data.value("uid", ""), kUser);
    EXPECT_EQ(data.value("did", 0), kWatchList);
    // The name comes from the stock master entry of the typed code. Purchase price, highlight and
    // node type start at 0.
    EXPECT_EQ(data["+"], Json::parse(R"([)" + std::to_string(c.expectedIdx) +
                                     R"(,"000003",0,"마바",0,0,""])"));
  }
}

TEST_F(WatchStocksFormTest, RowActionsSendTheFocusedRow) {
  TWatchStocksForm& form = ShowEditor();
  struct Case {
    const char* action;
    int focusedIdx;
    int code;
    const char* expected;  // the frame's members beside uid and did
  };
  // Highlighting sends the opposite of the row's state: row 2 is highlighted and sends 0, row 0 is
  // not and sends 1. A move names source and target index, here 2 to 1 and 2 to 3.
  const Case kCases[] = {
      {"acRemoveStock", 2, 2004, R"({"+":[2,"000002",0,"다라",1,0,""]})"},
      {"acHighlighted", 2, 2006, R"({"idx":2,"hl":0,"sc":"000002"})"},
      {"acHighlighted", 0, 2006, R"({"idx":0,"hl":1,"sc":"000001"})"},
      {"acMoveUp", 2, 2005, R"({"sc_idx":2,"tg_idx":1})"},
      {"acMoveDown", 2, 2005, R"({"sc_idx":2,"tg_idx":3})"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.action);
    server_.SetMemberAnswer(c.code, {});  // the rows stay as they are
    // Some cases share a command, so each one waits for one frame more than there was before it.
    const size_t before = Sent(c.code).size();
    Focus(form, c.focusedIdx);
    form.Action(c.action)->trigger();
    ASSERT_TRUE(WaitSent(c.code, before + 1));
    Json data = Sent(c.code).back();
    // The members that address the list are dropped, leaving only what the action itself adds.
    // Erasing a key that is not there does nothing.
    data.erase("uid");
    data.erase("did");
    data.erase("gid");
    EXPECT_EQ(data, Json::parse(c.expected));
  }
}

TEST_F(WatchStocksFormTest, LimitsAndNoOpsSendNothing) {
  TWatchStocksForm& form = ShowEditor();
  // The first row up and the last row down.
  Focus(form, 0);
  // The move actions stay enabled on the edge rows, so it is the action itself that has to send
  // nothing.
  form.Action("acMoveUp")->trigger();
  Focus(form, 3);
  form.Action("acMoveDown")->trigger();
  // Replacing a stock by itself.
  Focus(form, 2);
  WhileModal([](QWidget& chooser) {
    QTest::keyClicks(static_cast<TStockSelectForm&>(chooser).StockComboBox()->lineEdit(), "000002");
  });
  form.Action("acReplaceStock")->trigger();
  // A cancelled blank-row dialog.
  WhileModal([](QWidget& dialog) { Click(dialog, "CancelButton"); });
  form.Action("acInsertBlank")->trigger();
  // A list found full.
  std::string rows = "[";
  // Builds exactly as many rows as the limit allows, all with the same stock.
  for (int i = 0; i < Shared::Data::Items::kMaxWatchStockRows; ++i) {
    rows += (i > 0 ? "," : "") + std::string("[") + std::to_string(i) + R"(,"000001",0,"",0,0,""])";
  }
  SetRows(rows + "]");
  form.Action("acReqWatchStockItems")->trigger();
  ASSERT_TRUE(Wait([] { return Items().Count() == Shared::Data::Items::kMaxWatchStockRows; }));
  const size_t before = dialogs_->Messages().size();
  // No dialog input is queued here: a full list is refused with a message before any dialog opens.
  form.Action("acInsertStock")->trigger();
  form.Action("acInsertBlank")->trigger();
  ASSERT_EQ(dialogs_->Messages().size(), before + 2);
  for (size_t i = before; i < before + 2; ++i) {
    EXPECT_EQ(dialogs_->Messages()[i].text, TWatchStocksForm::kFullText);
    EXPECT_EQ(dialogs_->Messages()[i].timeoutMs, TWatchStocksForm::kMessageMs);
  }
  // A round trip proves that nothing was queued before it.
  JOClientCore().SendWatchStocksItems(kUser, kWatchList);
  // The three requests are the one made on showing, the reload of the full list and the one just
  // sent.
  ASSERT_TRUE(WaitSent(2001, 3));
  EXPECT_EQ(EditFrameCount(), 0u);
}

TEST_F(WatchStocksFormTest, BlankRowsAreInsertedAndReplacedThroughTheDialog) {
  TWatchStocksForm& form = ShowEditor();
  server_.SetMemberAnswer(2002, {});
  Focus(form, 1);
  WhileModal([](QWidget& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>("BlankEdit");
    EXPECT_EQ(edit->text().toStdString(), "구분선");  // the focused row's text
    // Two blanks and 60 letters make 62 characters. The first 50 hold both blanks and 48 letters,
    // and trimming leaves 48; trimming first would have left 50.
    edit->setText(QString::fromStdString("  " + std::string(60, 'x')));
    Click(dialog, "OkButton");
  });
  form.Action("acInsertBlank")->trigger();
  ASSERT_TRUE(WaitSent(2002, 1));
  // Cut at 50 characters, then trimmed.
  EXPECT_EQ(Sent(2002)[0]["+"],
            Json::parse(R"([2,"",0,"",0,1,")" + std::string(48, 'x') + R"("])"));

  WhileModal([](QWidget& dialog) {
    dialog.findChild<QLineEdit*>("BlankEdit")->setText(QString::fromUtf8(" 새 구분 "));
    Click(dialog, "OkButton");
  });
  // Row 1 is still focused, since the insert got an empty answer. It is a blank row, so replacing
  // opens the text dialog and not the stock chooser.
  form.Action("acReplaceStock")->trigger();
  ASSERT_TRUE(WaitSent(2003, 1));
  EXPECT_EQ(Sent(2003)[0]["+"], Json::parse(R"([1,"",0,"",0,1,"새 구분"])"));
  // The server's answer changes the row.
  ASSERT_TRUE(Wait([] {
    const auto item = Items().Item(Shared::Data::Items::TWatchStockItems::Key(1));
    return item && item->Data().BlankText == "새 구분";
  }));
}

TEST_F(WatchStocksFormTest, ReplacingAStockSendsTheChosenStockAtTheRowsPlace) {
  TWatchStocksForm& form = ShowEditor();
  Focus(form, 0);
  WhileModal([](QWidget& chooser) {
    QTest::keyClicks(static_cast<TStockSelectForm&>(chooser).StockComboBox()->lineEdit(), "000004");
  });
  form.Action("acReplaceStock")->trigger();
  ASSERT_TRUE(WaitSent(2003, 1));
  // "000004" already stands in row 3, so the same stock may appear twice in a list.
  EXPECT_EQ(Sent(2003)[0]["+"], Json::parse(R"([0,"000004",0,"사아",0,0,""])"));
  ASSERT_TRUE(Wait([] {
    return Items().Item(Shared::Data::Items::TWatchStockItems::Key(0))->Data().StockCode ==
           "000004";
  }));
}

TEST_F(WatchStocksFormTest, PriceDialogProposesTheCloseForARowWithoutPurchasePrice) {
  TWatchStocksForm& form = ShowEditor();
  struct Case {
    int idx;
    int proposed;
    int stepped;  // after one step up: the tick size of the value it starts from
  };
  // Rows 2 and 0 have no purchase price and start from the closes 15500 and 105; row 3 starts from
  // its own 9000 although its close is 7000. One step adds 10 at 15500 and at 9000, but 1 at 105.
  const Case kCases[] = {{2, 15500, 15510}, {3, 9000, 9010}, {0, 105, 106}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.idx);
    Focus(form, c.idx);
    int proposed = 0;
    int stepped = 0;
    WhileModal([&](QWidget& dialog) {
      auto& price = *static_cast<TWatchStockBuyAvgPriceForm&>(dialog).PriceBox();
      proposed = price.value();
      price.stepBy(1);
      stepped = price.value();
      // Cancelling keeps the stepped value out of the list, so each case starts from the row as
      // the server gave it.
      Click(dialog, "CancelButton");
    });
    form.Action("acInputAVGPrice")->trigger();
    EXPECT_EQ(proposed, c.proposed);
    EXPECT_EQ(stepped, c.stepped);
  }
  EXPECT_TRUE(Sent(2007).empty());
  // Not for a blank row.
  Focus(form, 1);
  EXPECT_FALSE(form.Action("acInputAVGPrice")->isEnabled());
}

TEST_F(WatchStocksFormTest, PurchasePriceGoesToTheDialogsRowWhenAPushMovesRows) {
  TWatchStocksForm& form = ShowEditor();
  Focus(form, 2);  // "000002"
  WhileModal([&](QWidget& dialog) {
    // The server moves the first row below it while the dialog is open: the focused row is
    // another one when the dialog closes.
    server_.SendMemberText(LoopbackAppServer::MemberFrame(
        2005, "", R"({"result":true,">>":{"uid":"u1","did":5100,"sc_idx":0,"tg_idx":2}})"));
    // Waits inside the open dialog until the push has been applied, so that index 2 now holds
    // "000001".
    ASSERT_TRUE(Wait([] {
      return Items().Item(Shared::Data::Items::TWatchStockItems::Key(2))->Data().StockCode ==
             "000001";
    }));
    // Focuses the row now at index 2, so code that read the focused row on closing would send
    // "000001".
    Focus(form, 2);
    auto& price = *static_cast<TWatchStockBuyAvgPriceForm&>(dialog).PriceBox();
    // The thousands separator is accepted and the frame carries the plain number 12345.
    price.Edit()->setText("12,345");
    Click(dialog, "OkButton");
  });
  form.Action("acInputAVGPrice")->trigger();
  ASSERT_TRUE(WaitSent(2007, 1));
  Json data = Sent(2007)[0];
  // Index and code are those of the row for which the dialog was opened, not of the one focused
  // when it closed.
  EXPECT_EQ(data.value("idx", -1), 2);
  EXPECT_EQ(data.value("ap", 0), 12345);
  EXPECT_EQ(data.value("sc", ""), "000002");
}

TEST_F(WatchStocksFormTest, TypedPriceOutsideTheRangeIsClamped) {
  TWatchStocksForm& form = ShowEditor();
  Focus(form, 3);
  WhileModal([](QWidget& dialog) {
    auto& price = *static_cast<TWatchStockBuyAvgPriceForm&>(dialog).PriceBox();
    price.Edit()->selectAll();
    // The selected text is replaced and not extended. Eleven nines do not fit a 32-bit int.
    QTest::keyClicks(price.Edit(), "99999999999");
    Click(dialog, "OkButton");
  });
  form.Action("acInputAVGPrice")->trigger();
  ASSERT_TRUE(WaitSent(2007, 1));
  // Only the range is checked and not the exact figure; a positive value also rules out a wrap to
  // a negative number.
  EXPECT_LE(Sent(2007)[0].value("ap", 0), TWatchStockBuyAvgPriceForm::kMaxPrice);
  EXPECT_GT(Sent(2007)[0].value("ap", 0), 0);
}

TEST_F(WatchStocksFormTest, EnablingFollowsTheFocusedRow) {
  TWatchStocksForm& form = ShowEditor();
  Focus(form, -1);
  for (const char* name : {"acReplaceStock", "acRemoveStock", "acHighlighted", "acMoveUp",
                           "acMoveDown", "acInputAVGPrice"}) {
    EXPECT_FALSE(form.Action(name)->isEnabled()) << name;
  }
  Focus(form, 0);
  // The move actions are included although row 0 cannot go up: enabling depends on having a stock
  // row focused, not on its position.
  for (const char* name : {"acReplaceStock", "acRemoveStock", "acHighlighted", "acMoveUp",
                           "acMoveDown", "acInputAVGPrice"}) {
    EXPECT_TRUE(form.Action(name)->isEnabled()) << name;
  }
}

TEST_F(WatchStocksFormTest, FocusedStockRowOpensItsChart) {
  TWatchStocksForm& form = ShowEditor();
  form.WatchStockVST().SetDisableEvents(false);
  Focus(form, 1);  // a blank row opens nothing
  // The blank row must not even bring the chart core into being.
  EXPECT_EQ(ExistingChartCore(), nullptr);
  Focus(form, 3);
  ASSERT_NE(ExistingChartCore(), nullptr);
  bool shown = false;
  // Looks at every chart window, so it does not matter which one took the stock.
  ChartCore().Iterate([&](TChartForm& chart) { shown = shown || chart.StockCode() == "000004"; });
  EXPECT_TRUE(shown);
}

TEST_F(WatchStocksFormTest, RotationWalksEveryRowAndABlankRowKeepsTheChart) {
  TWatchStocksForm& form = ShowEditor();
  form.WatchStockVST().SetDisableEvents(false);
  // Two seconds per step, matching the 2000 ms advanced in the loop below.
  form.IntervalBox()->SetValueAsInteger(2);
  // The play and stop pictures, as the pick lists show them.
  for (QAbstractButton* button : {form.StartChartButton(), form.StopChartButton()}) {
    EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
  }
  form.StartChartButton()->click();
  ASSERT_TRUE(form.Rotation().IsRunning());
  // The walk also stops on the blank row 1, where the chart keeps "000001" from the row before.
  // The last entry repeats row 3, as nothing follows it.
  const struct {
    int row;
    const char* chart;
  } steps[] = {{0, "000001"}, {1, "000001"}, {2, "000002"}, {3, "000004"}, {3, "000004"}};
  for (size_t i = 0; i < std::size(steps); ++i) {
    // The first step is taken by the click on start, so no time passes before it is checked.
    if (i > 0) AdvanceMs(2000);
    EXPECT_EQ(FocusedRow(*form.VST()), steps[i].row) << i;
    EXPECT_EQ(ShownChartCode(), steps[i].chart) << i;
  }
  form.StopChartButton()->click();
  EXPECT_FALSE(form.Rotation().IsRunning());
  EXPECT_TRUE(form.StartChartButton()->isEnabled());
}

}  // namespace
