#include "tools/datlux/ui/login_dlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QtTest/QTest>

#include "platform/files.h"
#include "standins/qzasync/sync_program.h"
#include "tools/datlux/ui/datlux_app.h"
#include "tools/datlux/ui/tests/datlux_test_support.h"
#include "tools/datlux/ui/image_button.h"

namespace {

using datlux::CLoginDlg;

class LoginDlgTest : public datlux_testing::DatluxFixture {
 protected:
  // The base fixture is built first, so the program folder and the library link already exist when
  // the settings are read from it.
  LoginDlgTest() : dialog_(datlux::LoadSettings(folder_.Path() / datlux::kSettingsFile)) {
    dialog_.show();
  }
  QLineEdit* Edit(const char* name) { return dialog_.findChild<QLineEdit*>(name); }
  QComboBox* Servers() { return dialog_.findChild<QComboBox*>("serverList"); }
  datlux::CPCImageButton* Connect() {
    return dialog_.findChild<datlux::CPCImageButton*>("connectButton");
  }
  // The entry is chosen before the texts, because it decides whether the certificate field is
  // enabled. setText also fills a disabled field.
  void Type(const QString& user, const QString& password, const QString& cert, int entry) {
    Servers()->setCurrentIndex(entry);
    Edit("userId")->setText(user);
    Edit("password")->setText(password);
    Edit("certPassword")->setText(cert);
  }
  // Gives an empty string while no message box has appeared, so a wait can poll it.
  std::string LastMessage() {
    const auto messages = dialogs_->Messages();
    return messages.empty() ? std::string() : messages.back().text;
  }

  // Destroyed before the base fixture's destructor runs, which uninitialises the API only after
  // the dialog is gone.
  CLoginDlg dialog_;
};

TEST_F(LoginDlgTest, StartsOnTheSimulationServerWithTheCertificateFieldDisabled) {
  EXPECT_EQ(dialog_.size(), QSize(300, 320));
  ASSERT_EQ(Servers()->count(), 4);
  EXPECT_EQ(Servers()->itemText(3), QString::fromUtf8("Global운영서버"));
  EXPECT_EQ(Servers()->currentIndex(), 0);
  EXPECT_FALSE(Edit("certPassword")->isEnabled());
  EXPECT_EQ(Edit("password")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Edit("certPassword")->echoMode(), QLineEdit::Password);
  Servers()->setCurrentIndex(2);
  EXPECT_TRUE(Edit("certPassword")->isEnabled());
  EXPECT_EQ(Connect()->geometry(), QRect(155, 248, 58, 27));

  // The dialog paints its background picture and the status line in amber.
  ASSERT_EQ(datlux::TheApiDll().Initial(u"", dialog_.NoticeHandle(), u"", datlux::kMessageBase, 1),
            1000);
  // The notice is handed straight to the handler, so the status line can be checked without any
  // login.
  dialog_.OnSystemMessage(27);
  EXPECT_EQ(dialog_.StatusText(), QString::fromUtf8("로그인을 시작합니다."));
  const QImage picture = dialog_.grab().toImage();
  const QImage background(":/datlux/login_background.png");
  ASSERT_FALSE(background.isNull());
  EXPECT_TRUE(tavu_testing::PixelIs(picture, {5, 260}, background.pixelColor(5, 260), "background"));
  // Text edges blend with the background, so the scan looks for a single pixel of the exact colour
  // in the status area, x 30 to 269 and y 294 to 311, and stops at the first hit.
  bool amber = false;
  for (int x = 30; x < 270 && !amber; ++x) {
    for (int y = 294; y < 312 && !amber; ++y) amber = picture.pixelColor(x, y) == QColor(255, 214, 52);
  }
  EXPECT_TRUE(amber) << tavu_testing::SaveFailedPicture(picture, "status");
  // Kept for looking at; nothing is checked against it.
  picture.save(QString::fromStdString(::testing::TempDir()) + "/datlux_login.png");
}

TEST_F(LoginDlgTest, SimulationServersTakeTheDummyCertificatePassword) {
  // Each entry gets its own dialog, and the fixture's dialog_ stays idle. Both entries accept a
  // certificate password that is simply "anything".
  for (int entry : {0, 2}) {
    SCOPED_TRACE(entry);
    CLoginDlg dialog(datlux::LoadSettings(folder_.Path() / datlux::kSettingsFile));
    dialog.show();
    dialog.findChild<QComboBox*>("serverList")->setCurrentIndex(entry);
    dialog.findChild<QLineEdit*>("userId")->setText("demo01");
    dialog.findChild<QLineEdit*>("password")->setText("demo1234");
    dialog.findChild<QLineEdit*>("certPassword")->setText("anything");
    // Enter in a field starts the connect step.
    QTest::keyClick(dialog.findChild<QLineEdit*>("password"), Qt::Key_Return);
    // The typed texts are overwritten as soon as the connect step starts: eight characters become
    // twelve X's, so not even the length stays in the field.
    EXPECT_EQ(dialog.findChild<QLineEdit*>("password")->text(), "XXXXXXXXXXXX");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("certPassword")->text(), "XXXXXXXXXXXX");
    EXPECT_FALSE(dialog.findChild<datlux::CPCImageButton*>("connectButton")->isEnabled());
    // A dialog's result is Rejected until it is finished, so this wait cannot pass too early.
    ASSERT_TRUE(RunUntil([&] { return dialog.result() == QDialog::Accepted; }));
    EXPECT_EQ(dialog.ServerFlags(), 0u);
    EXPECT_FALSE(dialog.RestartMark());
    EXPECT_TRUE(dialog.findChild<QLineEdit*>("userId")->text().isEmpty());
    // The state of the simulated broker names no password.
    EXPECT_EQ(sim_->State().find("90817263"), std::string::npos);
    // The API is shared by both rounds and was initialised for this round's dialog, so it is
    // released before that dialog is destroyed and the next one connects.
    datlux::TheApiDll().UnInitial();
  }
}

TEST_F(LoginDlgTest, FailedLoginEmptiesTheFieldsAndLeavesTheServerListUsable) {
  Type("demo01", "demo1234", "wrong", 1);
  dialog_.OnConnect();
  // The flags are already set when OnConnect returns, before the broker has answered. Entry 1
  // gives 0x10, the simulation entries 0 and 2 give 0.
  EXPECT_EQ(dialog_.ServerFlags(), 0x10u);
  ASSERT_TRUE(RunUntil([&] { return !LastMessage().empty(); }));
  EXPECT_EQ(LastMessage(), "로그인요청이 실패하였습니다.\n\n인증서 비밀번호가 일치하지 않습니다.");
  EXPECT_TRUE(Edit("userId")->text().isEmpty());
  EXPECT_TRUE(Edit("password")->text().isEmpty());
  EXPECT_TRUE(Connect()->isEnabled());
  EXPECT_TRUE(Servers()->isEnabled());

  // The user picks the simulation entry: its dummy password signs in. The API keeps the server it
  // was initialised with; the flags follow the entry.
  Type("demo01", "demo1234", "", 0);
  EXPECT_FALSE(Edit("certPassword")->isEnabled());
  dialog_.OnConnect();
  EXPECT_EQ(dialog_.ServerFlags(), 0u);
  ASSERT_TRUE(RunUntil([&] { return dialog_.result() == QDialog::Accepted; }));
  // Two connects, but only the first one initialises the API; the second goes straight to the
  // login call.
  EXPECT_EQ(sim_->CallCount("QZA_Initial"), 1);
  EXPECT_EQ(sim_->CallCount("QZA_Login"), 2);
}

TEST_F(LoginDlgTest, RefusedLoginKeepsTheUserId) {
  sim_->ScriptLogin(R"({"result": "refuse"})");
  Type("demo01", "demo1234", "", 0);
  // The refusal comes back from the login call itself, so the message is there without running a
  // loop. Unlike a login that fails later, it leaves the user id in place.
  dialog_.OnConnect();
  EXPECT_EQ(LastMessage(), "로그인요청이 실패하였습니다.\n\n요청이 거부되었습니다.");
  EXPECT_EQ(Edit("userId")->text(), "demo01");
  EXPECT_TRUE(Edit("password")->text().isEmpty());
  EXPECT_TRUE(Edit("certPassword")->text().isEmpty());
  EXPECT_TRUE(Connect()->isEnabled());
  // Rejected is also the value before a dialog has ended, so the visibility check below is what
  // shows that it is still open.
  EXPECT_EQ(dialog_.result(), QDialog::Rejected);
  EXPECT_TRUE(dialog_.isVisible());
}

TEST_F(LoginDlgTest, NoLoginAnswerHasItsOwnText) {
  Type("demo01", "demo1234", "", 0);
  dialog_.OnConnect();
  // The answer is passed in directly. Code 104 has a general text too, which the main window
  // writes to its message list, but the login dialog replaces it with a request to try again.
  dialog_.OnLogin(1, 104);
  EXPECT_EQ(LastMessage(),
            "로그인요청이 실패하였습니다.\n\n서버로부터 로그인 응답이 없습니다. 다시 시도하여 주십시오.");
}

TEST_F(LoginDlgTest, RestartNoticeEndsTheDialogAndRestartsThroughTheSyncProgram) {
  // The answer is delayed by 60000 ms, six times the 10000 ms that RunUntil allows, so the
  // acceptance has to come from the restart notice.
  sim_->ScriptLogin(R"({"result": "success", "delayMs": 60000})");
  Type("demo01", "demo1234", "", 0);
  dialog_.OnConnect();
  // The login is still pending when the notice comes.
  sim_->PostSystemNotice(26);
  ASSERT_TRUE(RunUntil([&] { return dialog_.result() == QDialog::Accepted; }));
  // Accepted alone would look like a successful login; this mark tells the caller to restart
  // instead.
  EXPECT_TRUE(dialog_.RestartMark());
  EXPECT_EQ(dialog_.StatusText(), QString::fromUtf8("모듈 변경에 따른 재시작 필요"));

  std::filesystem::path started;
  std::vector<std::string> arguments;
  // The launcher is passed in, so the test records the program and its arguments and starts no
  // process. Returning true reports a successful start.
  datlux::CDatluxApp::Restart([&](const std::filesystem::path& program,
                                  const std::vector<std::string>& args) {
    started = program;
    arguments = args;
    return true;
  });
  EXPECT_EQ(LastMessage(), "재실행이 필요한 파일이 업데이트되어 닷럭스(Datlux)를 재실행합니다.");
  EXPECT_EQ(started.filename(), "QZASync");
  ASSERT_EQ(arguments.size(), 1u);
  // The sync program as it ships reads the running program back from its arguments.
  EXPECT_EQ(qzasync::ParseExeArgument(arguments), platform::ExecutablePath());
  // Restart has to let go of the API library as well, not only start the other program.
  EXPECT_FALSE(datlux::TheApiDll().IsLoaded());
}

TEST_F(LoginDlgTest, ApiThatCannotBeInitialisedEndsTheDialogNamingTheMissingFile) {
  // The newest temporary folder takes over as program folder, so the library is looked for in this
  // empty one. It has to exist before OnConnect, which is where the API gets loaded.
  tavu_testing::TempProgramFolder empty;
  Type("demo01", "demo1234", "", 0);
  dialog_.OnConnect();
  EXPECT_EQ(dialog_.result(), QDialog::Rejected);
  EXPECT_EQ(LastMessage(),
            "쿠오렐 Open API가 초기화에 실패하였습니다.\n실행환경을 확인하시고 재실행하시기 바랍니다."
            "\n\n불러올 수 없는 파일: " +
                (empty.Path() / "libQuorelAPI.so").string());
}

}  // namespace
