// The keyword search windows against the loopback member websocket: the five-window limit and
// the names, the texts that send nothing, the box's list, answers for another window, the
// history list and its user column, the chart rotation.
#include "app/forms/chart_tools/search_stock_keyword_form.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include <iterator>
#include <string>
#include <vector>

#include "app/forms/chart_tools/tests/member_fixture.h"
#include "app/forms/screens/chart_rotation.h"
#include "app/foundation/data/shared_lists.h"
#include "app/foundation/my_settings.h"
#include "app/views/search_keyword_history_vst.h"
#include "app/views/search_stock_vst.h"
#include "platform/qt/virtual_tree.h"

namespace {

using Json = nlohmann::json;

// Drives the search windows through their widgets and checks what reaches the member server, which
// messages pop up and which rows appear. The base fixture has a user signed in before each test
// body, so a text typed into the combo box leaves as command 200 and the answer fills the result
// list of a window. Frames and rows arrive asynchronously, so tests wait for them before
// asserting; silence is shown by letting a later frame arrive and counting what came before it.
// The history list and the user level live outside the windows, so the tests that change them set
// them back.
class SearchStockKeywordFormTest : public chart_tools_test::MemberFixture {
 protected:
  // The search records the server received: {UserId, FormId, SearchText}.
  std::vector<Json> Searches() const {
    std::vector<Json> searches;
    for (const Json& frame : Frames(200)) {
      // The record is JSON text inside the frame's "t" member, so it needs a second parse. A frame
      // without "t" yields an empty object, and unreadable text a discarded value instead of an
      // exception.
      searches.push_back(Json::parse(frame.value("t", "{}"), nullptr, false));
    }
    return searches;
  }
  static void Type(TSearchStockKeywordForm& form, const std::string& text) {
    // Replaces the whole text, so successive calls do not append to one another.
    form.SearchComboBox()->setEditText(QString::fromStdString(text));
    QTest::keyClick(form.SearchComboBox(), Qt::Key_Return);  // the box keeps the focus
  }
  static std::vector<std::string> BoxItems(const TSearchStockKeywordForm& form) {
    std::vector<std::string> items;
    for (int i = 0; i < form.SearchComboBox()->count(); ++i) {
      items.push_back(form.SearchComboBox()->itemText(i).toStdString());
    }
    return items;
  }
};

TEST_F(SearchStockKeywordFormTest, SixthWindowIsRefusedAndNamesFollowTheOpenWindows) {
  std::vector<TSearchStockKeywordForm*> forms;
  for (int i = 0; i < TSearchStockKeywordForm::kMaxFormCount; ++i) {
    forms.push_back(TSearchStockKeywordForm::ShowNewForm());
    ASSERT_NE(forms.back(), nullptr);
  }
  EXPECT_EQ(TSearchStockKeywordForm::FormCount(), 5);
  EXPECT_EQ(forms[0]->FormId(), "SearchStockKeywordForm");
  // Names count from zero and the first window carries no suffix, so the fifth is _4.
  EXPECT_EQ(forms[4]->FormId(), "SearchStockKeywordForm_4");
  EXPECT_EQ(forms[4]->objectName().toStdString(), "SearchStockKeywordForm_4");
  EXPECT_EQ(TSearchStockKeywordForm::ShowNewForm(), nullptr);
  ASSERT_EQ(dialogs_->Messages().size(), 1u);
  EXPECT_EQ(dialogs_->Messages()[0].text, TSearchStockKeywordForm::kTooManyText);
  EXPECT_EQ(dialogs_->Messages()[0].timeoutMs, TSearchStockKeywordForm::kMessageMs);
  forms[1]->close();
  RunDeferredDeletes();
  EXPECT_EQ(TSearchStockKeywordForm::FormCount(), 4);
  // With the second window gone, _4 is still in use although only four windows are open. A name
  // built from the count would clash; the gap at _1 is filled instead.
  TSearchStockKeywordForm* again = TSearchStockKeywordForm::NewForm();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->FormId(), "SearchStockKeywordForm_1");
}

TEST_F(SearchStockKeywordFormTest, BlankAndOneCharacterTextsSendNothing) {
  TSearchStockKeywordForm& form = *TSearchStockKeywordForm::ShowNewForm();
  struct Case {
    const char* text;
    size_t messages;
  };
  // The counts are cumulative, since the messages are not cleared between cases. Blank texts add
  // none. "가" is three bytes in UTF-8 yet too short, so characters are counted, and " a " is too
  // short once trimmed.
  const Case kCases[] = {{"", 0}, {"   ", 0}, {"가", 1}, {" a ", 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Type(form, c.text);
    EXPECT_EQ(dialogs_->Messages().size(), c.messages);
  }
  EXPECT_EQ(dialogs_->Messages().back().text, TSearchStockKeywordForm::kTooShortText);
  EXPECT_EQ(dialogs_->Messages().back().timeoutMs, TSearchStockKeywordForm::kMessageMs);
  Type(form, " 원통형 배터리 ");
  ASSERT_TRUE(WaitSent(200, 1));
  const Json search = Searches().front();
  EXPECT_EQ(search.value("UserId", ""), chart_tools_test::kUser);
  EXPECT_EQ(search.value("FormId", ""), form.FormId());
  EXPECT_EQ(search.value("SearchText", ""), "원통형 배터리");
  // The valid search left after the four refused texts, so a single frame here means that none of
  // them was sent. The outer blanks were trimmed and the inner one kept.
  EXPECT_EQ(Frames(200).size(), 1u);
}

TEST_F(SearchStockKeywordFormTest, SearchingATextAgainMovesItToTheTop) {
  TSearchStockKeywordForm& form = *TSearchStockKeywordForm::ShowNewForm();
  for (const char* text : {"배터리", "반도체", "배터리"}) Type(form, text);
  EXPECT_EQ(BoxItems(form), (std::vector<std::string>{"배터리", "반도체"}));
  EXPECT_EQ(form.SearchComboBox()->currentIndex(), 0);
  EXPECT_EQ(form.LastSearchText(), "배터리");
  // The box merges repeated texts but the sending does not: three searches go out for two list
  // entries.
  ASSERT_TRUE(WaitSent(200, 3));
}

TEST_F(SearchStockKeywordFormTest, AnswerReachesOnlyTheWindowItNames) {
  TSearchStockKeywordForm& first = *TSearchStockKeywordForm::ShowNewForm();
  TSearchStockKeywordForm& second = *TSearchStockKeywordForm::ShowNewForm();
  Type(second, "반도체");
  ASSERT_TRUE(Wait([&] { return second.VST()->TotalCount() == 2; }));
  // Runs what is still queued, so that an answer wrongly handed to the first window would show
  // before its count is read.
  loop_.RunPending();
  EXPECT_EQ(first.VST()->TotalCount(), 0u);
  // The labels are refreshed by a timer and not by the answer itself, so virtual time has to pass
  // its interval first.
  AdvanceMs(TSearchStockKeywordForm::kVisibleNodeCountIntervalMs);
  EXPECT_EQ(second.VisibleNodeCountLabel()->text().toStdString(), "2");
  EXPECT_EQ(first.VisibleNodeCountLabel()->text().toStdString(), "0");
}

TEST_F(SearchStockKeywordFormTest, HistoryClickLoadsItsCodesWithoutARequest) {
  using Data::Items::Shared::SearchKeywordHistoryItems;
  using Data::Items::Shared::TSearchKeywordHistoryItems;
  // The history is shared beyond this window; a leftover entry would break the wait for exactly
  // one row.
  SearchKeywordHistoryItems().Clear(true);
  TSearchStockKeywordForm& form = *TSearchStockKeywordForm::ShowNewForm();
  // A search of another user, as the data server hands it on.
  Data::Items::Shared::TSearchKeywordHistoryData entry;
  entry.TimeStamp = platform::Now();
  entry.Keyword = "반도체";
  entry.ResultCount = 2;
  entry.UserId = "other";
  entry.ResultArrays = {"005930", "000660"};
  TJsonArray ja = TJsonArray::array();
  TSearchKeywordHistoryItems::ItemToJA(entry, ja);
  // The entry goes in as its array form plus key, the way an incoming change does, so the view has
  // to pick it up by itself.
  ASSERT_TRUE(SearchKeywordHistoryItems().ProcessItemChange(
      TItemChangeType::icAdd, ja, TSearchKeywordHistoryItems::ItemKey(entry)));
  ASSERT_TRUE(Wait([&] { return form.HistoryVST()->TotalCount() == 1; }));
  platform::qt::TVirtualStringTree& history = *form.HistoryVST();
  const platform::qt::PVirtualNode node = history.GetFirst();
  // The click must land inside the cell of column 1, so its centre is computed from the node's
  // rectangle and sent to the viewport, which receives the tree's mouse events.
  const platform::TRect rect = history.GetDisplayRect(node, 1);
  QTest::mouseClick(history.viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2));
  EXPECT_EQ(form.SearchComboBox()->currentText().toStdString(), "반도체");
  // Both rows come from the codes stored in the entry, "005930" and "000660".
  EXPECT_EQ(form.VST()->TotalCount(), 2u);
  // A round trip of another command proves no search went out before it.
  JOClientCore().SendWatchStocksItems(chart_tools_test::kUser, 5100);
  ASSERT_TRUE(WaitSent(2001, 1));
  EXPECT_TRUE(Frames(200).empty());
  SearchKeywordHistoryItems().Clear(true);
}

TEST_F(SearchStockKeywordFormTest, UserColumnIsHiddenForOrdinaryUsersAndTogglesForAdministrators) {
  const auto userColumnVisible = [](const TSearchStockKeywordForm& form) {
    return form.HistoryVST()
        ->Header()
        .Columns()[Client::VST::TSearchKeywordHistoryVST::kUserIdColumn]
        .Options()
        .Contains(platform::qt::TVTColumnOption::coVisible);
  };
  // The level is set before the window is made; each window below is created under its own level.
  MySettings().SetUserLevel(1);
  TSearchStockKeywordForm& ordinary = *TSearchStockKeywordForm::ShowNewForm();
  EXPECT_FALSE(userColumnVisible(ordinary));
  ordinary.ToggleUserIdColumnAction()->trigger();
  EXPECT_FALSE(userColumnVisible(ordinary));

  MySettings().SetUserLevel(2);
  TSearchStockKeywordForm& admin = *TSearchStockKeywordForm::ShowNewForm();
  // The starting state is not assumed: only the change made by the toggle is checked.
  const bool before = userColumnVisible(admin);
  admin.ToggleUserIdColumnAction()->trigger();
  EXPECT_NE(userColumnVisible(admin), before);
  MySettings().SetUserLevel(0);
}

}  // namespace

TEST_F(SearchStockKeywordFormTest, RotationWalksTheResultsAndStaysOnTheLastRowUntilStopped) {
  TSearchStockKeywordForm& form = *TSearchStockKeywordForm::ShowNewForm();
  // Loads the rows directly, without a search. The codes are in the fixture's stock master.
  form.SearchStockVST().LoadData({"000001", "000002", "000003"});
  ASSERT_EQ(form.VST()->TotalCount(), 3u);
  EXPECT_TRUE(form.StartChartButton()->isEnabled());
  EXPECT_FALSE(form.StopChartButton()->isEnabled());

  form.StartChartButton()->click();
  EXPECT_TRUE(form.Rotation().IsRunning());
  EXPECT_FALSE(form.StartChartButton()->isEnabled());
  EXPECT_TRUE(form.StopChartButton()->isEnabled());
  // One step at once, then one per three seconds; past the last row the focus stays there.
  const struct {
    int row;
    const char* chart;
  } steps[] = {{0, "000001"}, {1, "000002"}, {2, "000003"}, {2, "000003"}};
  for (size_t i = 0; i < std::size(steps); ++i) {
    // Start has already taken the first step, so time advances only from the second entry on. The
    // fourth entry repeats the third because no row is left.
    if (i > 0) AdvanceMs(3000);
    EXPECT_EQ(FocusedRow(*form.VST()), steps[i].row) << i;
    EXPECT_EQ(ShownChartCode(), steps[i].chart) << i;
  }
  EXPECT_TRUE(form.Rotation().IsRunning());

  form.StopChartButton()->click();
  EXPECT_FALSE(form.Rotation().IsRunning());
  EXPECT_TRUE(form.StartChartButton()->isEnabled());
  EXPECT_FALSE(form.StopChartButton()->isEnabled());
  // Puts the focus back on the first row and lets two step lengths pass: a timer still running
  // would have moved it to row 2.
  form.VST()->SetFocusedNode(form.VST()->GetFirst());
  AdvanceMs(6000);
  EXPECT_EQ(FocusedRow(*form.VST()), 0);
}
