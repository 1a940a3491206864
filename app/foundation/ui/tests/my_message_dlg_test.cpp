#include "app/foundation/ui/my_message_dlg.h"

#include "app/foundation/ui/message_box_type.h"
#include "app/foundation/ui/tests/qt_test_app.h"
#include "platform/qt/qt_dialogs.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

using namespace foundation_ui;
using platform::DialogButtons;
using platform::DialogIcon;
using platform::DialogResult;

class MyMessageDlgTest : public ::testing::Test {
 protected:
  // The installed dialogs are shared by the whole program, so they are taken out before the next
  // test.
  void TearDown() override { platform::SetDialogs(nullptr); }

  std::shared_ptr<platform::HeadlessDialogs> InstallHeadless() {
    // Shared with the platform, so the test can queue answers and read the records while the boxes
    // use the same object.
    auto headless = std::make_shared<platform::HeadlessDialogs>();
    platform::SetDialogs(headless);
    return headless;
  }

  static QStringList ButtonTexts(QWidget* dialog) {
    QStringList texts;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) texts << button->text();
    return texts;
  }
  static QPushButton* Button(QWidget* dialog, const char* text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == QString::fromUtf8(text)) return button;
    }
    // Callers assert on the result, so a missing or renamed button fails the test instead of
    // crashing it.
    return nullptr;
  }

  ui_test::ModalDriver driver_;
};

TEST_F(MyMessageDlgTest, TimedBoxClosesByItselfWithTheTimeOutId) {
  platform::SetDialogs(std::make_shared<platform::qt::QtDialogs>());
  driver_.WhenModalShown([](QWidget*) {});  // only the safety net: the box must close by itself
  // The 50 ms are far below the driver's 5000 ms, so GaveUp() stays false unless the box fails to
  // close itself.
  const DialogResult answer = TMyMessageDlg::MessageDlg("잠시 후 닫힙니다.", "알림", 50);
  EXPECT_EQ(static_cast<int>(answer), IDTIMEOUT);
  EXPECT_FALSE(driver_.GaveUp());
}

TEST_F(MyMessageDlgTest, SystemBoxesPassTheirTextsFlagsAndTimeOut) {
  auto headless = InstallHeadless();
  // Only the first call has an answer queued; the answers to the later ones are not looked at.
  headless->QueueMessageAnswer(DialogResult::Yes);
  EXPECT_EQ(TMyMessageDlg::MessageBox("주문하시겠습니까?", "확인", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2),
            DialogResult::Yes);
  MyMessageDlg().MessageDlg("날짜가 변경되어 종료합니다.", "알림", 3000);
  TMyMessageDlg::MessageDlg(nullptr, "소유 창", "알림", 1000);
  TMyMessageDlg::MessageDlg("재시도할까요?", "오류", MB_RETRYCANCEL | MB_ICONHAND, 500);
  TMyMessageDlg::ShowMessage("완료", nullptr, "Tavu");

  struct Expected {
    const char* text;
    const char* caption;
    DialogButtons buttons;
    DialogIcon icon;
    // Counted from 0, so MB_DEFBUTTON2 is 1 and a call without such a flag gives 0.
    int defaultButton;
    int timeoutMs;
  };
  const Expected kExpected[] = {
      {"주문하시겠습니까?", "확인", DialogButtons::YesNo, DialogIcon::Question, 1, 0},
      {"날짜가 변경되어 종료합니다.", "알림", DialogButtons::Ok, DialogIcon::Information, 0, 3000},
      {"소유 창", "알림", DialogButtons::Ok, DialogIcon::Information, 0, 1000},
      {"재시도할까요?", "오류", DialogButtons::RetryCancel, DialogIcon::Error, 0, 500},
      {"완료", "Tavu", DialogButtons::Ok, DialogIcon::Information, 0, 0},
  };
  const auto messages = headless->Messages();
  // Must stop the test on a mismatch, because the loop runs over the messages and uses the same
  // index in kExpected.
  ASSERT_EQ(messages.size(), std::size(kExpected));
  for (size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(kExpected[i].text);
    EXPECT_EQ(messages[i].text, kExpected[i].text);
    EXPECT_EQ(messages[i].caption, kExpected[i].caption);
    EXPECT_EQ(messages[i].buttons, kExpected[i].buttons);
    EXPECT_EQ(messages[i].icon, kExpected[i].icon);
    EXPECT_EQ(messages[i].defaultButton, kExpected[i].defaultButton);
    EXPECT_EQ(messages[i].timeoutMs, kExpected[i].timeoutMs);
  }
}

TEST_F(MyMessageDlgTest, StandardDialogShowsKoreanButtonsAndLowersWindowsOnTop) {
  QWidget onTop(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
  onTop.show();
  bool loweredWhileShown = false;
  // Runs while MessageDlg below is still waiting, so the locals captured by reference are alive.
  driver_.WhenModalShown([&](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("확인"));
    EXPECT_EQ(ButtonTexts(dialog), (QStringList{"예", "아니오", "취소"}));
    QPushButton* no = Button(dialog, "아니오");
    // A failure leaves only this lambda, with the dialog still open; the driver's safety net then
    // closes it and GaveUp() reports it.
    ASSERT_NE(no, nullptr);
    EXPECT_TRUE(no->isDefault());
    // Changing the window flags hides a Qt widget, so the test asks that the window is still
    // visible as well as no longer on top.
    loweredWhileShown = onTop.isVisible() && !onTop.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    no->click();
  });
  const TModalResult answer = TMyMessageDlg::MessageDlg(
      "저장할까요?", TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}, 0,
      TMsgDlgBtn::mbNo);
  EXPECT_EQ(answer, mrNo);
  EXPECT_FALSE(driver_.GaveUp());
  EXPECT_TRUE(loweredWhileShown);
  EXPECT_TRUE(onTop.isVisible());
  // The lowering lasts only as long as the dialog; the flag has to be back once the answer is
  // given.
  EXPECT_TRUE(onTop.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(MyMessageDlgTest, HelpKeepsTheDialogOpenAndEscapePressesTheCancelButton) {
  auto headless = InstallHeadless();
  driver_.WhenModalShown([](QWidget* dialog) {
    QPushButton* help = Button(dialog, "도움말");
    ASSERT_NE(help, nullptr);
    // The help text goes to the headless dialogs, so it is recorded and opens no second modal
    // window.
    help->click();
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  const TModalResult answer = TMyMessageDlg::MessageDlg("도움말 확인", TMsgDlgType::mtInformation,
                                                        {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbHelp}, 0, TMsgDlgBtn::mbOK);
  // With no cancel button in the set, Escape answers with the OK button.
  EXPECT_EQ(answer, mrOk);
  EXPECT_FALSE(driver_.GaveUp());
  const auto messages = headless->Messages();
  // Just the help message is recorded: the dialog itself does not pass through the platform
  // dialogs.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "도움말");
  EXPECT_EQ(messages[0].text, "도움말 없음");
}

TEST_F(MyMessageDlgTest, ClosingTheWindowAnswersCancel) {
  // Neither button is pressed and the set has no cancel button, yet the answer is mrCancel.
  driver_.WhenModalShown([](QWidget* dialog) { dialog->close(); });
  EXPECT_EQ(TMyMessageDlg::MessageDlg("닫기", TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0,
                                      TMsgDlgBtn::mbYes),
            mrCancel);
  EXPECT_FALSE(driver_.GaveUp());
}

TEST_F(MyMessageDlgTest, ToolkitStandardButtonsShowTheKoreanTexts) {
  // Comes before the box is made, since its standard buttons get their texts on creation.
  InstallKoreanDialogTexts();
  InstallKoreanDialogTexts();  // once is enough; again changes nothing
  QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                       QDialogButtonBox::No | QDialogButtonBox::Abort | QDialogButtonBox::Retry |
                       QDialogButtonBox::Ignore | QDialogButtonBox::Help | QDialogButtonBox::YesToAll |
                       QDialogButtonBox::NoToAll);
  // Abort and Cancel share one text, so the buttons are looked up by their role and not by what
  // they show.
  const std::pair<QDialogButtonBox::StandardButton, const char*> kCases[] = {
      {QDialogButtonBox::Ok, "확인"},       {QDialogButtonBox::Cancel, "취소"},
      {QDialogButtonBox::Yes, "예"},        {QDialogButtonBox::No, "아니오"},
      {QDialogButtonBox::Abort, "취소"},    {QDialogButtonBox::Retry, "재시도"},
      {QDialogButtonBox::Ignore, "무시"},   {QDialogButtonBox::Help, "도움말"},
      {QDialogButtonBox::YesToAll, "모두 선책"}, {QDialogButtonBox::NoToAll, "모두 취소"},
  };
  for (const auto& [button, text] : kCases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(box.button(button)->text(), QString::fromUtf8(text));
  }
}

}  // namespace
