/*
 * Exercises the request tab end to end: typed input, the call to the API, the log lines and the
 * tables filled from the answer. The fixture logs in before it builds the main window, and its
 * opener switches the document to the request tab. Tests prepare a reply on the simulated API,
 * click a button, then pump the event loop until the expected row or log line appears. What
 * happens inside the click, such as the request's log lines or a release, is checked without
 * waiting. The last test prepares no reply and lets the broker answer from its own data and clock.
 */
#include "tools/datlux/ui/tr_test_view.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include "platform/text.h"
#include "tools/datlux/ui/datlux_view.h"
#include "tools/datlux/ui/list_ctrl_ex.h"
#include "tools/datlux/ui/main_frame.h"
#include "tools/datlux/ui/output_wnd.h"
#include "tools/datlux/ui/tests/datlux_test_support.h"

namespace {

using datlux::CListCtrlEx;
using datlux::CTRTestView;

// A main window after the login, with the test client's TRs beside the tool's definitions.
class TRTestViewTest : public datlux_testing::DatluxFixture {
 protected:
  // Needs login_ in place, which its member initializer ensures before this body runs. A failed
  // login is recorded with EXPECT, since the ASSERT macros return and cannot be used in a
  // constructor.
  TRTestViewTest() {
    std::filesystem::copy(DATLUX_UI_FIXTURES "/qry", folder_.Path() / "qry",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(LogIn(login_.Handle()));
    frame_ = std::make_unique<datlux::CMainFrame>(Folder(), 0);
    frame_->resize(1000, 800);
    frame_->show();
  }
  // The frame and its views go first, while the login window and the fixture's own members still
  // exist.
  ~TRTestViewTest() override { frame_.reset(); }

  // Remembers the child frame so that a test can close the document itself. A second call replaces
  // the pointer but leaves the earlier document open.
  CTRTestView* Open(const char* file) {
    datlux::CChildFrame* child = frame_->OpenDocumentFile(Folder() + "/qry/" + file);
    child_ = child;
    child->View()->Tabs()->setCurrentIndex(1);
    return child->View()->TestView();
  }
  QStringList Log(int list) const {
    QStringList lines;
    // section() drops everything up to the first "] " and keeps the later ones, so a stamped
    // "[jongcode] : 005932" comes back with its own bracket intact. A line without that separator
    // would come back empty.
    const QListWidget* widget = frame_->OutputPane()->List(list);
    // Without the stamp: "[2026-12-16 09:05:07] " or "[오류 메시지:...] ".
    for (int i = 0; i < widget->count(); ++i) lines << widget->item(i)->text().section("] ", 1);
    return lines;
  }
  static QStringList Column(const CListCtrlEx* list, int column) {
    QStringList cells;
    for (int r = 0; r < list->rowCount(); ++r) cells << list->GetItemText(r, column);
    return cells;
  }

  // Gives the login a window to notify. Its handler ignores what arrives, because the tests look
  // only at the main window.
  datlux::NoticeWindow login_{[](platform::WindowMessage&) {}};
  std::unique_ptr<datlux::CMainFrame> frame_;
  // Not owned. It must not be used once a test has deleted the child.
  datlux::CChildFrame* child_ = nullptr;
};

TEST_F(TRTestViewTest, QueryWithoutNextFlagSendsEveryRowAndFillsTheAnswer) {
  sim_->SetReply("800001", R"({"OutBlock1": [{"name": "삼성전자"}],
                               "OutBlock2": [{"qty": 1}, {"qty": 2}, {"qty": 3}]})");
  CTRTestView* view = Open("dso/DSO800001.qry");
  ASSERT_EQ(view->InputLists().size(), 1u);
  // This TR has no next flag, so the continuation button is hidden and rows can be added. The TR
  // with the flag shows the reverse.
  EXPECT_FALSE(view->NextButton()->isVisibleTo(view));
  EXPECT_TRUE(view->AddRowButton()->isVisibleTo(view));
  EXPECT_EQ(view->InputGroup()->title(), " INPUT" + QString(31, ' '));
  CListCtrlEx* input = view->InputLists()[0];
  // The table opens with one row, so two additions make three.
  view->OnAddRow();
  view->OnAddRow();
  EXPECT_EQ(Column(input, 0), (QStringList{"1", "2", "3"}));
  for (int r = 0; r < 3; ++r) {
    // The rows get 005930, 005931 and 005932, which lets the log check tell the last row from the
    // first.
    input->SetItemText(r, 1, QString("00593%1").arg(r));
    input->SetItemText(r, 2, "s3cr3t");
  }
  view->RequestButton()->click();
  // Without a next flag the request is sent with 1 here. A TR that can be continued sends 0.
  EXPECT_NE(sim_->State().find("\"lastReleaseData\":1"), std::string::npos);
  // The API got the typed secret; the log shows it masked.
  EXPECT_NE(sim_->Inputs("800001").find("s3cr3t"), std::string::npos);
  const QStringList log = Log(datlux::kQueryLog);
  // The log counts rows from 0, while the table's first column counts from 1.
  EXPECT_TRUE(log.contains("** Row Index : [0]"));
  EXPECT_TRUE(log.contains("** Row Index : [2]"));
  EXPECT_TRUE(log.contains("[jongcode] : 005932"));
  // One masked line for each of the three rows. The next check searches every line, so the secret
  // may not slip through in some other form of output either.
  EXPECT_EQ(log.filter("[secret] : ********").size(), 3);
  EXPECT_TRUE(log.filter("s3cr3t").isEmpty());
  // The second block is awaited because its third row shows that the whole answer has been filled
  // in.
  ASSERT_TRUE(RunUntil([&] { return view->OutputLists()[1]->rowCount() == 3; }));
  EXPECT_EQ(Column(view->OutputLists()[0], 1), QStringList{"삼성전자"});
  EXPECT_EQ(Column(view->OutputLists()[1], 0), (QStringList{"1", "2", "3"}));
  EXPECT_EQ(Column(view->OutputLists()[1], 1), (QStringList{"1", "2", "3"}));
  EXPECT_TRUE(Log(datlux::kQueryLog).filter(QString::fromUtf8("응답이 수신되었습니다.")).size() == 1);
}

TEST_F(TRTestViewTest, NextFlagEnablesTheContinuationWhichAppendsVariableRows) {
  sim_->SetReply("800002", R"({"OutBlock1": [{"price": 10}, {"price": 20}],
                               "OutBlock2": [{"gubun": "A"}, {"gubun": "B"}]})");
  CTRTestView* view = Open("dso/DSO800002.qry");
  EXPECT_TRUE(view->NextButton()->isVisibleTo(view));
  // The button is shown from the start but stays disabled until an answer has come.
  EXPECT_FALSE(view->NextButton()->isEnabled());
  EXPECT_FALSE(view->AddRowButton()->isVisibleTo(view));
  view->RequestButton()->click();
  EXPECT_NE(sim_->State().find("\"lastReleaseData\":0"), std::string::npos);
  ASSERT_TRUE(RunUntil([&] { return view->NextButton()->isEnabled(); }));
  // Kept for comparison, since the continuation must run under an id of its own.
  const int first = view->LastRequestId();
  view->NextButton()->click();
  // The simulated API gives the same reply again, so two rows plus two appended rows make four.
  ASSERT_TRUE(RunUntil([&] { return view->OutputLists()[0]->rowCount() == 4; }));
  EXPECT_NE(view->LastRequestId(), first);
  EXPECT_EQ(Column(view->OutputLists()[0], 1), (QStringList{"10", "20", "10", "20"}));
  EXPECT_EQ(Column(view->OutputLists()[0], 0), (QStringList{"1", "2", "3", "4"}));
  // The fixed array is written over, not added to.
  EXPECT_EQ(Column(view->OutputLists()[1], 1), (QStringList{"A", "B"}));
  // A new request releases the kept data of the last one and starts over.
  EXPECT_EQ(sim_->CallCount("QZA_ReleaseData"), 0);
  // Release and reset both happen inside the click. The table is back to one row before the new
  // answer is processed, so no waiting is needed here.
  view->RequestButton()->click();
  EXPECT_EQ(sim_->CallCount("QZA_ReleaseData"), 1);
  EXPECT_EQ(view->OutputLists()[0]->rowCount(), 1);
}

TEST_F(TRTestViewTest, StaleAnswersChangeNothingAndRefusalsLogTheCodesText) {
  sim_->SetReply("800002", R"({"OutBlock1": [{"price": 10}]})");
  CTRTestView* view = Open("dso/DSO800002.qry");
  // The refusal is used up by one request. The second click below gets the prepared reply.
  sim_->Script("800002", R"({"result": "refuse"})");
  view->RequestButton()->click();
  // A refused request leaves the failure code where the id would be. Codes go up to 1000 and
  // request ids lie above that.
  EXPECT_LE(view->LastRequestId(), 1000);
  const QStringList log = Log(datlux::kQueryLog);
  // The second line from the end is read next, so at least two must exist.
  ASSERT_GE(log.size(), 2);
  EXPECT_TRUE(log[log.size() - 2].endsWith(QString::fromUtf8("요청이 실패하였습니다. ***************")));
  EXPECT_TRUE(log.last().startsWith(QString("[%1] ").arg(view->LastRequestId())));
  EXPECT_GT(log.last().size(), 5);
  // The failure code is no request id: nothing is released for it.
  view->RequestButton()->click();
  EXPECT_EQ(sim_->CallCount("QZA_ReleaseData"), 0);
  ASSERT_TRUE(RunUntil([&] { return view->OutputLists()[0]->GetItemText(0, 1) == "10"; }));
  // A marker typed over the 10. Any refill of the table would put the 10 back and reveal itself.
  view->OutputLists()[0]->SetItemText(0, 1, "kept");
  const int lines = frame_->OutputPane()->List(datlux::kQueryLog)->count();
  // An id 7 above the last one belongs to no request of this view, so neither the table nor the
  // log may change.
  platform::SendMessage(view->Handle(), datlux::WMU_RECEIVE_DATA, view->LastRequestId() + 7, 0);
  EXPECT_EQ(view->OutputLists()[0]->GetItemText(0, 1), "kept");
  EXPECT_EQ(frame_->OutputPane()->List(datlux::kQueryLog)->count(), lines);
}

TEST_F(TRTestViewTest, RealTimePushesOverwriteRowsAndRegistrationsDoNotOutliveTheView) {
  CTRTestView* view = Open("auto/AUTO800003.qry");
  EXPECT_EQ(view->RequestButton()->text(), QString::fromUtf8("실시간등록"));
  EXPECT_FALSE(view->NextButton()->isEnabled());
  view->InputLists()[0]->SetItemText(0, 1, "005930");
  view->InputLists()[0]->SetItemText(0, 2, "4321");
  view->RequestButton()->click();
  // For a real-time TR this button cancels the registration, so it is enabled as soon as there is
  // one.
  EXPECT_TRUE(view->NextButton()->isEnabled());
  // Taken as text while the view exists, so registrations can still be counted after the view is
  // deleted.
  const std::string window = std::to_string(reinterpret_cast<uintptr_t>(view->Handle()));
  auto registrations = [&] {
    const std::string state = sim_->State();
    size_t count = 0;
    // Each search starts one character after the last hit, which finds every registration listed
    // for this window.
    for (size_t at = state.find("\"window\":" + window); at != std::string::npos;
         at = state.find("\"window\":" + window, at + 1)) {
      ++count;
    }
    return count;
  };
  EXPECT_EQ(registrations(), 1u);
  const QStringList log = Log(datlux::kRealTimeLog);
  EXPECT_TRUE(log.contains("[acntpw] : ********"));
  EXPECT_TRUE(log.filter("4321").isEmpty());
  for (int push = 0; push < 2; ++push) {
    sim_->PushAuto("800003", "", R"({"OutBlock1": [{"price": 1}, {"price": 2}, {"price": 3}]})");
    // Waits for one received line after the first push and two after the second, so both pushes
    // have been handled before the table is checked.
    ASSERT_TRUE(RunUntil([&] {
      return Log(datlux::kRealTimeLog).filter(QString::fromUtf8("수신되었습니다.")).size() == push + 1;
    }));
  }
  // Two pushes of three rows leave three rows, not six.
  EXPECT_EQ(Column(view->OutputLists()[0], 0), (QStringList{"1", "2", "3"}));
  EXPECT_EQ(Column(view->OutputLists()[0], 1), (QStringList{"1", "2", "3"}));
  EXPECT_TRUE(Log(datlux::kRealTimeLog).contains("** [OutBlock1] price : 3"));
  // Registering again replaces the view's registration; closing the view releases it.
  view->RequestButton()->click();
  EXPECT_EQ(registrations(), 1u);
  delete child_;
  EXPECT_EQ(registrations(), 0u);
}

TEST_F(TRTestViewTest, TheShippedBrokerAnswersAQuoteAndFeedsItsRegistrationOnItsOwnClock) {
  // A stock of the broker's own code list, whatever it holds.
  std::u16string code;
  // Stops the test unless the call returns 1000, because everything below depends on the code it
  // fills in.
  ASSERT_EQ(datlux::TheApiDll().GetCodeInfoByIndex(3, 0, 0, &code), 1000);
  ASSERT_FALSE(code.empty());

  CTRTestView* quote = Open("dso/DSO300001.qry");
  quote->InputLists()[0]->SetItemText(0, 1, QString::fromStdU16String(code));
  quote->RequestButton()->click();
  ASSERT_TRUE(RunUntil([&] {
    return Log(datlux::kQueryLog).filter(QString::fromUtf8("응답이 수신되었습니다.")).size() == 1;
  }));
  // The tool names the blocks in lower case; the broker's tables name them as it writes them.
  for (int column = 1; column <= 5; ++column) {
    // Names the column in the failure message, which would otherwise look the same for all five.
    SCOPED_TRACE(column);
    EXPECT_FALSE(quote->OutputLists()[0]->GetItemText(0, column).isEmpty());
  }

  CTRTestView* feed = Open("auto/AUTO11.qry");
  feed->InputLists()[0]->SetItemText(0, 1, QString::fromStdU16String(code));
  feed->RequestButton()->click();
  // A value up to 1000 would be a refusal, and no push would ever follow.
  ASSERT_GT(feed->LastRequestId(), 1000);
  const auto received = [&] {
    return Log(datlux::kRealTimeLog).filter(QString::fromUtf8("수신되었습니다.")).size();
  };
  // Nothing drives the broker but its clock.
  for (int tick = 1; tick <= 2; ++tick) {
    // One second of the loop's clock brings one push. The loop waits for each before advancing
    // again, so the count rises by exactly one.
    loop_.Advance(std::chrono::milliseconds(1000));
    ASSERT_TRUE(RunUntil([&] { return received() == tick; })) << tick;
  }
  EXPECT_EQ(feed->OutputLists()[0]->GetItemText(0, 1), QString::fromStdU16String(code));
  EXPECT_FALSE(feed->OutputLists()[0]->GetItemText(0, 2).isEmpty());
  // Released, the registration is fed no more.
  feed->NextButton()->click();
  loop_.Advance(std::chrono::milliseconds(3000));
  // There is nothing to wait for when no push is expected, so the pending work is simply run.
  // Three seconds would have brought three more lines.
  loop_.RunPending();
  EXPECT_EQ(received(), 2);
}

}  // namespace
