// The my-page window and the push notice window as real widgets: the stay-on-top switch and its
// settings file, the refresh on user-information changes, the requests at creation and at every
// show against the loopback member websocket, the height rule; the notice's texts, links and
// empty date.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "app/client/client_messages.h"
#include "app/client/jo_client_core.h"
#include "app/client/server_settings.h"
#include "app/forms/main_form.h"
#include "app/forms/my_page_form.h"
#include "app/forms/push_notice_form.h"
#include "app/forms/tests/forms_test_app.h"
#include "app/foundation/data/user_info.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/sys_utils.h"
#include "platform/date_time.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_manager.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/qt_app.h"
#include "testing/run_until.h"

namespace {

// Fixture for both windows: dialogs are headless, screens are recorders, and web addresses land in
// opened_ instead of a browser.
class WindowsTest : public forms_test::FormsTest {
 protected:
  WindowsTest() {
    dialogs_ = std::make_shared<platform::HeadlessDialogs>();
    platform::SetDialogs(dialogs_);
    forms_test::BindRecordingScreens(calls_);
    // Returning true reports the address as opened. The lambda holds this, so it must not outlive
    // the fixture.
    SetWebOpener([this](std::string_view url) {
      opened_.emplace_back(url);
      return true;
    });
  }
  // Withdraws the opener before the members it writes to are destroyed, and takes the headless
  // dialogs out again.
  ~WindowsTest() override {
    SetWebOpener({});
    platform::SetDialogs(nullptr);
  }

  // Replaces the stored user record. For a page that is already open, the test sends the change
  // message itself afterwards.
  static void SetUser(const std::string& id, const std::string& name, const std::string& expName) {
    TUserInfoData user;
    user.UserId = id;
    user.UserName = name;
    user.ExpName = expName;
    ExtraDataCore().SetUserInfoData(user);
  }
  // Reads the file and not the settings in memory, so a toggle that was never saved is noticed. A
  // missing key counts as false; an empty text makes the parse throw, which fails the test.
  static bool StoredStayOnTop() {
    std::string text;
    EXPECT_TRUE(platform::ReadTextFile(MySettings().SettingsFileName(), text));
    return nlohmann::json::parse(text).value("MenubarStayOnTopEnabled", false);
  }

  std::shared_ptr<platform::HeadlessDialogs> dialogs_;
  std::vector<std::string> calls_;
  std::vector<std::string> opened_;
};

TEST_F(WindowsTest, StayOnTopToggledTwiceReturnsTheMainWindowsStyleAndWritesTheSettingsEachTime) {
  TMainForm& main = MainForm();
  // The expected values derive from the starting state, so the test holds whether the setting
  // starts on or off.
  const bool initial = MySettings().MenubarStayOnTopEnabled();
  ASSERT_EQ(main.windowFlags().testFlag(Qt::WindowStaysOnTopHint), initial);
  TMyPageForm& page = MyPageForm();
  page.ShowForm();
  EXPECT_EQ(page.StayOnTopChecked(), initial);

  auto* toggle = page.findChild<QPushButton*>("rkGlassButton3");
  toggle->click();
  // One click has to reach three places: the settings file, the main window's flag and the page's
  // own check mark.
  EXPECT_EQ(StoredStayOnTop(), !initial);
  EXPECT_EQ(main.windowFlags().testFlag(Qt::WindowStaysOnTopHint), !initial);
  EXPECT_EQ(page.StayOnTopChecked(), !initial);
  // The check picture toggles the same way.
  QTest::mouseClick(page.findChild<QLabel*>("StayOnTopCheckImage"), Qt::LeftButton);
  // The second toggle goes through the picture, and everything must be back at the starting value.
  EXPECT_EQ(StoredStayOnTop(), initial);
  EXPECT_EQ(main.windowFlags().testFlag(Qt::WindowStaysOnTopHint), initial);
  EXPECT_EQ(MySettings().MenubarStayOnTopEnabled(), initial);
}

TEST_F(WindowsTest, UserInformationChangeRefreshesIdHintAndExpertAtOnce) {
  SetUser("user1", "홍길동", "");
  TMyPageForm& page = MyPageForm();
  page.ShowForm();
  auto* id = page.findChild<QLabel*>("MyIdLabel");
  auto* expert = page.findChild<QLabel*>("ExpertLabel");
  EXPECT_EQ(id->text().toStdString(), "user1");
  EXPECT_EQ(id->toolTip().toStdString(), "홍길동");
  EXPECT_TRUE(expert->text().isEmpty());  // no assigned expert

  SetUser("user2", "김철수", "김전문");
  // The labels are read straight after this call with no event loop run between, so the refresh
  // has to happen inside SendMessage.
  platform::TMessageManager::DefaultManager().SendMessage(nullptr, TMsgUserInfoData());
  EXPECT_EQ(id->text().toStdString(), "user2");
  EXPECT_EQ(id->toolTip().toStdString(), "김철수");
  EXPECT_EQ(expert->text().toStdString(), "김전문");
}

TEST_F(WindowsTest, MyPageAsksForTheUserAtCreationAndForThePointsAtEveryShow) {
  tavu_testing::LoopbackAppServer server;
  // Host and port are set before the client is activated, so that it connects to the loopback
  // server.
  ServerSettings().Host = "127.0.0.1";
  ServerSettings().MemberWebSocketPort = server.MemberPort();
  JOClientCore().SetActive(true);
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [] { return JOClientCore().IsConnected(); }));
  // Counts the frames received so far whose "c" equals the code. Parsing without exceptions turns
  // a malformed frame into a value that is no object, which is skipped.
  const auto count = [&server](int code) {
    int n = 0;
    for (const std::string& frame : server.MemberFrames()) {
      const auto parsed = nlohmann::json::parse(frame, nullptr, false);
      if (parsed.is_object() && parsed.value("c", 0) == code) ++n;
    }
    return n;
  };
  // Set before the page exists, because the label is checked right after creation and before the
  // first show.
  MySettings().SetCustomerCenterTelNo("1588-0000");
  TMyPageForm* page = &MyPageForm();
  EXPECT_EQ(page->findChild<QLabel*>("CSPhoneNumberLabel")->text().toStdString(),
            "고객센터 1588-0000");
  page->ShowForm();
  // The first show must bring exactly one frame with code 222.
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] { return count(222) == 1; }));
  // The points and referral panels go, and the window shrinks by them after the show.
  loop_.RunPending();
  // Each hidden panel takes its own height and one spacing off the client height, and the extra
  // height is added at the end.
  EXPECT_EQ(page->height(), TMyPageForm::kClientHeight -
                                (TMyPageForm::kPointPanelHeight + TMyPageForm::kPanelSpacing) -
                                (TMyPageForm::kRefCodePanelHeight + TMyPageForm::kPanelSpacing) +
                                TMyPageForm::kExtraHeight);
  EXPECT_TRUE(page->findChild<QWidget*>("PointBasePanel")->isHidden());

  page->close();
  // The page must be gone here, so that the next call creates a new one.
  RunDeferredDeletes();
  EXPECT_EQ(ExistingMyPageForm(), nullptr);
  MyPageForm().ShowForm();
  // The server's frames add up over the whole test, so the second show raises the count from 1 to
  // 2.
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] { return count(222) == 2; }));
  // Takes the client down while the server, a local of this test, still exists.
  JOClientCore().SetActive(false);
}

TEST_F(WindowsTest, MyPageLinksOpenTheMakersPagesInTheBrowser) {
  // Changes one field of a copy and stores it back, which leaves the other page settings as they
  // were.
  TWebPageSettings pages = MySettings().WebPages();
  pages.MakerWebHost = "https://www.maker.test";
  MySettings().SetWebPages(pages);
  TMyPageForm& page = MyPageForm();
  page.findChild<QPushButton*>("rkGlassButton4")->click();
  page.findChild<QPushButton*>("RzLabel3")->click();
  // Each address is the configured host followed by a fixed path, in the order of the clicks. The
  // page need not be shown for this.
  EXPECT_EQ(opened_, (std::vector<std::string>{
                         "https://www.maker.test/bbs/board.php?bo_table=web_notice&page",
                         "https://www.maker.test/theme/s007/index/leave.php"}));
}

TEST_F(WindowsTest, PushNoticeShowsTrimmedTextsAndOpensItsLinksOnlyInTheBrowser) {
  struct Case {
    platform::TDateTime pushTime;
    const char* shown;
  };
  // A push time of 0 gives an empty date. Otherwise hour and minute are padded, so 9 and 5 become
  // "09:05", and the seconds are left out.
  const Case kCases[] = {{0, ""}, {platform::EncodeDateTime(2026, 12, 16, 9, 5, 0, 0), "2026-12-16 09:05"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.shown);
    TPushNoticeForm& form = PushNoticeForm();
    // The window is not closed between the two rows, so the second pass also shows that new texts
    // replace the old ones instead of being added.
    form.ShowForm("전체 공지", "  점검 안내  ", c.pushTime,
                  "  <b>점검</b> 안내 https://maker.test/n?id=1 참고  ");
    EXPECT_EQ(form.findChild<QLabel*>("DTLabel")->text().toStdString(), c.shown);
    EXPECT_EQ(form.findChild<QLabel*>("TitleLabel")->toolTip().toStdString(), "점검 안내");
    EXPECT_EQ(form.findChild<QLabel*>("SenderLabel")->text().toStdString(), "전체 공지");
    auto* body = form.findChild<QTextBrowser*>("NoticeContentsRichEditor");
    // The body is text: its markup is shown, not run.
    EXPECT_EQ(body->toPlainText().toStdString(),
              "<b>점검</b> 안내 https://maker.test/n?id=1 참고");
    // The bare address inside the text has become a link.
    EXPECT_TRUE(body->toHtml().contains("href=\"https://maker.test/n?id=1\""));
  }
  auto* body = PushNoticeForm().findChild<QTextBrowser*>("NoticeContentsRichEditor");
  // Raises the signal directly instead of finding the link on screen. Only the https address may
  // reach the opener; the file address must leave no entry.
  body->anchorClicked(QUrl("https://maker.test/n?id=1"));
  body->anchorClicked(QUrl("file:///etc/passwd"));
  EXPECT_EQ(opened_, std::vector<std::string>{"https://maker.test/n?id=1"});

  PushNoticeForm().close();
  RunDeferredDeletes();
  EXPECT_EQ(ExistingPushNoticeForm(), nullptr);
  // Closing the window leaves an entry for it among the stored forms.
  EXPECT_TRUE(MySettings().FormsJO()->contains(TPushNoticeForm::kFormName));
}

TEST_F(WindowsTest, ArrivingNoticesNeverTakeTheFocusFromTheWindowTheUserTypesIn) {
  QWidget order;
  order.setObjectName("TavuTradingForm_0");
  auto* qty = new QLineEdit(&order);
  order.show();
  order.activateWindow();
  qty->setFocus();
  // Without a truly active window the focus checks below would prove nothing, so the test stops
  // here if activation fails.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&order));
  ASSERT_EQ(QApplication::focusWidget(), qty);
  // The first notice shows the window, the next one finds it showing.
  for (const char* title : {"첫 알림", "둘째 알림"}) {
    SCOPED_TRACE(title);
    PushNoticeForm().ShowForm("전체 공지", title, 0, "본문");
    // Lets pending activation and focus events arrive, so that focus taken late is noticed too.
    QApplication::processEvents();
    EXPECT_TRUE(PushNoticeForm().isVisible());
    EXPECT_EQ(QApplication::activeWindow(), &order);
    EXPECT_EQ(QApplication::focusWidget(), qty);
  }
  PushNoticeForm().close();
  RunDeferredDeletes();
}

}  // namespace
