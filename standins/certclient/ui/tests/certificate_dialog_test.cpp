/*
 * Drives the certificate dialog as a user would, with real clicks and key strokes, on three
 * levels: the widget itself, the Choose interface, and the certificate client that opens the
 * window on its own. The first test also compares rendered pictures to prove that Hangul names are
 * drawn with real glyphs. The other two call functions that block while the dialog is open, so
 * they queue the user's answer before making the call.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "platform/text.h"
#include "standins/certclient/ui/certificate_dialog.h"
#include "testing/peers/brokerserver/test_certificates.h"
#include "testing/qt_app.h"
#include "testing/temp_folder.h"

TAVU_QT_TEST_APP();

namespace {

using certclient::CertificateChoiceDialog;

const std::string kUser = "CN=홍길동()0012345,OU=QZS,O=CrossCert,C=KR";
const std::string kOther = "CN=김철수()0099999,OU=QZS,O=OtherIssuer,C=KR";

// The first row's picture where its text's Hangul name stands.
QImage NamePart(CertificateChoiceDialog& dialog) {
  QListWidget* list = dialog.List();
  // The viewport is grabbed rather than the whole list, because visualItemRect gives its rectangle
  // in viewport coordinates.
  const QImage shot = list->viewport()->grab().toImage();
  const QRect row = list->visualItemRect(list->item(0));
  const QFontMetrics metrics(list->font());
  const int start = row.left() + metrics.horizontalAdvance(QStringLiteral("CN=")) + 2;
  const int width = metrics.horizontalAdvance(QStringLiteral("홍길동"));
  return shot.copy(QRect(start, row.top(), width, row.height()));
}

// Counts the pixels darker than mid-grey, so an empty picture on a light background gives 0 and
// drawn text gives a count that grows with its strokes.
int DarkPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
  return n;
}

TEST(CertificateDialogTest, ListsTheDnsInHangulAndTakesTheChoiceAndPassword) {
  CertificateChoiceDialog dialog({kUser, kOther}, "");
  dialog.resize(520, 320);
  dialog.show();
  // The picture and the clicks below depend on the final layout, so the window has to be on screen
  // first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  ASSERT_EQ(dialog.List()->count(), 2);
  EXPECT_EQ(dialog.List()->item(0)->text().toStdString(), kUser);
  EXPECT_EQ(dialog.PasswordEntry()->echoMode(), QLineEdit::Password);

  // The name is drawn as Hangul glyphs, not as the boxes of characters no font has.
  dialog.List()->clearSelection();
  // With no current row the highlight is gone, so it cannot add dark pixels or hide a difference
  // between the two pictures. It also puts the dialog in the state in which Ok must be disabled,
  // which is checked further down.
  dialog.List()->setCurrentRow(-1);
  const QImage hangul = NamePart(dialog);
  CertificateChoiceDialog missing({"CN=\U0010FFFD\U0010FFFD\U0010FFFD()0012345"}, "");
  missing.resize(520, 320);
  missing.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&missing));
  missing.List()->setCurrentRow(-1);
  const QImage boxes = NamePart(missing);
  // Two checks are needed: the count rules out an empty picture, and the comparison rules out a
  // row of placeholder boxes, which would have enough dark pixels too.
  EXPECT_GT(DarkPixels(hangul), 20) << tavu_testing::SaveFailedPicture(hangul, "hangul");
  EXPECT_NE(hangul, boxes) << tavu_testing::SaveFailedPicture(boxes, "boxes");
  EXPECT_FALSE(dialog.OkButton()->isEnabled());

  // The user picks the second certificate and types the password.
  QTest::mouseClick(dialog.List()->viewport(), Qt::LeftButton, {},
                    dialog.List()->visualItemRect(dialog.List()->item(1)).center());
  EXPECT_EQ(dialog.SelectedIndex(), 1);
  EXPECT_TRUE(dialog.OkButton()->isEnabled());
  QTest::keyClicks(dialog.PasswordEntry(), "other-pass");
  QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
  // The click on Ok closes the dialog but does not destroy it, so its result and the typed
  // password can still be read.
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.TakePassword(), "other-pass");
  EXPECT_TRUE(dialog.PasswordEntry()->text().isEmpty());
}

TEST(CertificateDialogTest, TheInterfaceAnswersWhatTheUserDid) {
  struct Case {
    const char* name;
    bool accept;
    bool answered;
  };
  for (const Case c : {Case{"accepted", true, true}, Case{"cancelled", false, false}}) {
    SCOPED_TRACE(c.name);
    certclient::QtCertificateDialog ui;
    // The modal dialog runs its own loop: answer it from a call queued into that loop.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
          auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
          // A failed ASSERT returns from the lambda alone, not from the test.
          ASSERT_NE(dialog, nullptr);
          auto* entry = dialog->findChild<QLineEdit*>();
          QTest::keyClicks(entry, "pw");
          if (c.accept) {
            dialog->accept();
          } else {
            dialog->reject();
          }
        },
        Qt::QueuedConnection);
    // Starting at -1 lets the cancelled case show that Choose left index alone; a start of 0 would
    // look the same as a chosen first row.
    int index = -1;
    std::string password;
    // The error text is not empty here, so this also runs the dialog with its error label visible.
    EXPECT_EQ(ui.Choose({kUser}, "인증서 비밀번호가 올바르지 않습니다.", index, password),
              c.answered);
    EXPECT_EQ(index, c.answered ? 0 : -1);
    EXPECT_EQ(password, c.answered ? "pw" : "");
  }
}

// The host installs no dialog of its own: in a Qt program the certificate client shows its own
// window, as the real client library does.
TEST(CertificateDialogTest, InAQtHostTheClientShowsItsOwnChoiceWindow) {
  tavu_testing::TempFolder folder;
  tavu_testing::TestCertificates certificates(folder.Path() / "store");
  const tavu_testing::TestCertificates::User user = certificates.AddUser("a-user", "user-pass");
  sk_standin_SetStoreFolder(certificates.Store().c_str());
  certclient::SetCertificateDialog(nullptr);
  SK_CERT_CONTEXT context{};
  ASSERT_EQ(sk_if_cert_InitContextApp(&context, 0, 0), 0);
  sk_if_SetWrongPasswordLimit(1);

  struct Case {
    const char* name;
    bool accept;
    const char* answer;
  };
  for (const Case c : {Case{"chosen", true, "result=ok"}, Case{"cancelled", false, "result=nok"}}) {
    SCOPED_TRACE(c.name);
    // Filled inside the lambda and compared after the call, because the dialog is expected to be
    // gone by then.
    QStringList shown;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
          auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
          ASSERT_NE(dialog, nullptr);
          auto* list = dialog->findChild<QListWidget*>();
          for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
          QTest::keyClicks(dialog->findChild<QLineEdit*>(), "user-pass");
          if (c.accept) {
            dialog->accept();
          } else {
            dialog->reject();
          }
        },
        Qt::QueuedConnection);
    auto area = std::make_unique<SK_RESULT_AREA>();
    const char16_t* answer = SS_SetMatchedContextExt(area.get(), "", "", "", kSkMatchChoose);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(platform::Utf16ToUtf8(answer), c.answer);
    // Both cases must list exactly the one user added above, so a cancelled choice has to show the
    // same window as an accepted one.
    EXPECT_EQ(shown, QStringList{QString::fromStdString(user.subject)});
    if (c.accept) {
      // The subject comes back in CP949, so it is converted before the comparison with the UTF-8
      // text.
      EXPECT_EQ(platform::Cp949ToUtf8(area->szSubjectDN), user.subject);
    } else {
      EXPECT_EQ(sk_if_GetLastErrorCode(), kSkErrorCancelled);
    }
  }
  // Takes back the store folder set at the start, before certificates and folder go out of scope.
  sk_standin_SetStoreFolder(nullptr);
}

}  // namespace
