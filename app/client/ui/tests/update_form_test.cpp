/*
 * Runs the real update window against a local HTTP server and checks what the user ends up with:
 * the modal result, the recorded message boxes and the file in the program folder. The server is
 * given its reply first, then ShowForm blocks in a nested Qt event loop until the download or a
 * click closes the window. Whatever must happen while it is open is therefore queued beforehand,
 * through timers or a modal driver. The expectations after ShowForm read the state that the closed
 * window leaves behind.
 */
#include "app/client/ui/update_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>

#include "app/client/update_client.h"
#include "app/foundation/ui/tests/qt_test_app.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_loop.h"
#include "platform/qt/loop_driver.h"
#include "platform/singletons.h"
#include "testing/peers/loopback_http_server.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using tavu_testing::LoopbackHttpServer;

// Spelled out again rather than shared with the window's code, so a change of the wording or of
// its "\r\n" there fails these tests.
constexpr char kFailedText[] =
    "업데이트 파일을 정상적으로 다운로드하지 못하였습니다.\r\n잠시 후 프로그램을 재실행해주시기 "
    "바랍니다.";
// Decimal megabytes: 3 * kMB is 3000000 bytes, the figure that the progress bar's maximum is
// compared with.
constexpr int kMB = 1000000;

// The window over a real-clock platform loop driven by Qt, the loopback server with the
// installer, the program folder in a temporary folder and the message boxes recorded.
class UpdateFormTest : public ::testing::Test {
 protected:
  UpdateFormTest() {
    platform::SetDialogs(dialogs_);
    // A window that waits for nothing is closed rather than hanging the test.
    safety_.setSingleShot(true);
    // Closing a dialog counts as rejecting it, so a stuck ShowForm returns mrCancel and a test
    // that expects mrOk fails. The timer runs inside the modal event loop too, which is why it can
    // reach a window that blocks the test body.
    QObject::connect(&safety_, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    safety_.start(20000);
  }
  // This body runs before the members are destroyed, so the recorder is unhooked and the platform
  // state reset while the loop, its driver and the server still exist.
  ~UpdateFormTest() override {
    platform::SetDialogs(nullptr);
    platform::ResetForTesting();
  }

  // Only the body and its type are overwritten; the status, cut or missing length that a test set
  // in `reply` is kept. A second call replaces the reply under the same path, so each case of a
  // loop gets its own.
  std::string ServeInstaller(int size, LoopbackHttpServer::TReply reply = {}) {
    reply.Body = std::string(static_cast<size_t>(size), 'i');
    reply.ContentType = "application/octet-stream";
    server_.SetReply("/files/setup.exe", reply);
    return server_.Url("/files/setup.exe");
  }
  std::vector<platform::MessageBoxRequest> Messages() const { return dialogs_->Messages(); }

  tavu_testing::TempProgramFolder program_;
  // Must stay above driver_, which is built on it: members are constructed in this order and
  // destroyed in reverse, so the driver goes before its loop.
  platform::MessageLoop loop_;
  platform::qt::LoopDriver driver_{loop_};
  LoopbackHttpServer server_;
  std::shared_ptr<platform::HeadlessDialogs> dialogs_ = std::make_shared<platform::HeadlessDialogs>();
  QTimer safety_;
};

TEST_F(UpdateFormTest, TheWindowIsASmallDialogThatStaysOnTop) {
  TUpdateForm form(&loop_);
  EXPECT_EQ(form.windowTitle().toStdString(), "업데이트");
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(form.DownProgressBar()->objectName(), "DownProgressBar");
  EXPECT_EQ(form.CancelButton()->text().toStdString(), "취소");
  EXPECT_EQ(form.OkButton()->text().toStdString(), "업데이트 실행");
  // The form is never shown here, so isVisible() would be false for every child; isVisibleTo tells
  // whether the button itself is hidden.
  EXPECT_FALSE(form.OkButton()->isVisibleTo(&form));
  EXPECT_FALSE(form.OkButton()->isEnabled());
  EXPECT_TRUE(form.OkButton()->isDefault());
  EXPECT_FALSE(form.StartTimer()->isActive());
  EXPECT_NE(form.findChild<QLabel*>(), nullptr);
  EXPECT_EQ(form.findChild<QLabel*>()->text().toStdString(), "다운로드 진행:");
}

TEST_F(UpdateFormTest, AWholeInstallerClosesWithOkAndTellsWhereItLies) {
  const std::string url = ServeInstaller(3 * kMB);
  TUpdateForm form(&loop_);
  QString titleWhileShowing;
  // Queued now but run only inside ShowForm's event loop, by which time the title has been set.
  QTimer::singleShot(0, &form, [&] { titleWhileShowing = form.windowTitle(); });

  EXPECT_EQ(form.ShowForm("TAVU ", url, "http://h/notice", 0), mrOk);

  // Two spaces: the product name "TAVU " brings its own trailing one and the format "%s 업데이트" adds
  // another.
  EXPECT_EQ(titleWhileShowing.toStdString(), "TAVU  업데이트");
  EXPECT_TRUE(form.Success());
  // With 0 passed as the expected size, the total comes from the reply: 3000000 announced and
  // 3000000 read leave the bar full.
  EXPECT_EQ(form.DownProgressBar()->maximum(), 3 * kMB);
  EXPECT_EQ(form.DownProgressBar()->value(), 3 * kMB);
  const fs::path file = program_.Path() / "_update_" / "setup.exe";
  EXPECT_TRUE(platform::FileExists(file));
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "알림");
  EXPECT_EQ(messages[0].text, "업데이트 파일을 다운로드하였습니다.\r\n" + file.string());
}

TEST_F(UpdateFormTest, EveryFailedDownloadShowsTheFailureMessageAndClosesWithCancel) {
  struct Case {
    const char* what;
    int bytes;
    int64_t updateFileSize;
    LoopbackHttpServer::TReply reply;
  };
  LoopbackHttpServer::TReply cut;
  cut.CutAfter = kMB;
  LoopbackHttpServer::TReply unsized;
  unsized.NoContentLength = true;
  LoopbackHttpServer::TReply missing;
  missing.Status = 404;
  // Each row breaks one condition. With an expected size of 0, 1000000 bytes are refused although
  // the 3000000 of the test above pass; 4999999 against 5000000 shows that one missing byte is
  // enough; the cut reply stops after 1000000 of 3000000 bytes. The unsized and 404 replies carry
  // a body of the size that passes elsewhere, so only the missing length or the status can fail
  // them.
  const Case kCases[] = {
      {"1 MB without a size", kMB, 0, {}},
      {"5000000 announced, 4999999 sent", 4999999, 5000000, {}},
      {"cut off", 3 * kMB, 3 * kMB, cut},
      {"no content length", 3 * kMB, 0, unsized},
      {"status 404", 3 * kMB, 0, missing},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string url = ServeInstaller(c.bytes, c.reply);
    TUpdateForm form(&loop_);
    // The recorder keeps the messages of the earlier cases, so each case checks for exactly one
    // more.
    const size_t before = Messages().size();

    EXPECT_EQ(form.ShowForm("TAVU ", url, "", c.updateFileSize), mrCancel);

    EXPECT_FALSE(form.Success());
    EXPECT_FALSE(form.OkButton()->isEnabled());
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), before + 1);
    EXPECT_EQ(messages.back().text, kFailedText);
    EXPECT_EQ(messages.back().caption, "알림");
  }
  // Checked once after all the cases: none of them may leave a file under the installer's final
  // name.
  EXPECT_FALSE(fs::exists(program_.Path() / "_update_" / "setup.exe"));
}

TEST_F(UpdateFormTest, AFolderThatCannotBeMadeFailsAsWell) {
  // An ordinary file takes the folder's name, so the download has nowhere to write although the
  // server would deliver a good installer.
  ASSERT_TRUE(platform::WriteTextFile(program_.Path() / "_update_", "in the way"));
  TUpdateForm form(&loop_);
  EXPECT_EQ(form.ShowForm("TAVU ", ServeInstaller(3 * kMB), "", 0), mrCancel);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].text, kFailedText);
}

TEST_F(UpdateFormTest, WithoutAnAddressTheWindowWaitsForCancel) {
  TUpdateForm form(&loop_);
  ui_test::ModalDriver driver;
  // Starts as true so that the check below also fails if the callback never runs.
  bool timerStarted = true;
  driver.WhenModalShown([&](QWidget*) {
    timerStarted = form.StartTimer()->isActive();
    form.CancelButton()->click();
  });

  EXPECT_EQ(form.ShowForm("TAVU ", "", "", 0), mrCancel);

  EXPECT_FALSE(driver.GaveUp());
  EXPECT_FALSE(timerStarted);
  EXPECT_TRUE(Messages().empty());
  // No request at all reached the server, so the empty address did not even cause an attempt.
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(UpdateFormTest, CancelStopsTheDownloadWithoutAFailureMessage) {
  LoopbackHttpServer::TReply stall;
  stall.Stall = true;
  server_.SetReply("/files/setup.exe", stall);
  TUpdateForm form(&loop_);
  QTimer poll;
  // Cancel is clicked only after the server has seen the request, so the abort meets a transfer
  // that is under way, not a start timer that is still waiting. The stalled reply keeps the
  // download from finishing first.
  QObject::connect(&poll, &QTimer::timeout, &form, [&] {
    if (!server_.Requests().empty()) form.CancelButton()->click();
  });
  poll.start(5);

  EXPECT_EQ(form.ShowForm("TAVU ", server_.Url("/files/setup.exe"), "", 0), mrCancel);
  poll.stop();
  // The aborted transfer ends later; it must not speak up.
  QEventLoop wait;
  // Keeps the event loop turning for 1.5 seconds after the window has closed, so that a late end
  // of the transfer is delivered and would show its message if the window did not ignore it.
  QTimer::singleShot(1500, &wait, &QEventLoop::quit);
  wait.exec();

  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(form.Download().Running());
}

TEST_F(UpdateFormTest, TheUpdateCheckOpensTheWindowAlsoWhenOutJsonIsNoObject) {
  const std::string url = ServeInstaller(3 * kMB);
  LoopbackHttpServer::TReply timestamp;
  timestamp.Body = "135791357913";
  server_.SetReply("/_TAVU/timestamp", timestamp);
  LoopbackHttpServer::TReply answer;
  // Gives {"result":[true,"<url>","","[]"]}: the last entry is a string holding a JSON array where
  // an object is usual, so it supplies no file size and the window must still open.
  answer.Body = R"({"result":[true,")" + url + R"(","","[]"]})";
  server_.SetReply("/_TAVU/UpdateHttpService.CheckUpdate2", answer);
  TUpdateForm form(&loop_);
  TModalResult shown = mrNone;
  TUpdateClient client(&loop_);
  client.SetShowUpdateForm([&](const std::string& productName, const std::string& downUrl,
                               const std::string& noticeUrl, int64_t updateFileSize) {
    // ShowForm blocks inside the client's callback, so Execute returns only after the window has
    // closed, and `shown` can be checked straight afterwards.
    shown = form.ShowForm(productName, downUrl, noticeUrl, updateFileSize);
  });

  EXPECT_TRUE(client.Execute("127.0.0.1", server_.Port(), "_TAVU", "TAVU ", "TAVU", "1.14.11.0", "*"));

  EXPECT_TRUE(client.UpdateNeeded());
  EXPECT_EQ(shown, mrOk);
  EXPECT_TRUE(platform::FileExists(program_.Path() / "_update_" / "setup.exe"));
}

}  // namespace
