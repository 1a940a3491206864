#include "tools/datlux/ui/main_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QTabWidget>
#include <QTimer>
#include <QWebEngineView>

#include "platform/files.h"
#include "platform/text.h"
#include "tools/datlux/ui/datlux_view.h"
#include "tools/datlux/ui/image_button.h"
#include "tools/datlux/ui/logout_dlg.h"
#include "tools/datlux/ui/output_wnd.h"
#include "tools/datlux/ui/qt_text.h"
#include "tools/datlux/ui/tests/datlux_test_support.h"
#include "tools/datlux/ui/tr_tree_view.h"

namespace {

using datlux::CChildFrame;
using datlux::CMainFrame;

class MainFrameTest : public datlux_testing::DatluxFixture {
 protected:
  MainFrameTest() {
    // The file is stored in code page 949. It declares three values but leaves out number 2, which
    // gives the tests a value that is covered and yet empty.
    platform::WriteTextFile(folder_.Path() / "code_value.dat",
                            platform::Utf8ToCp949("[CODE_VALUE]\r\nCOUNT=3\r\n1=1:파일값\r\n3=3:셋\r\n"));
    std::filesystem::create_directories(folder_.Path() / "help");
    platform::WriteTextFile(folder_.Path() / "help" / "index.html",
                            "<html><head><title>Datlux help</title></head><body>API</body></html>");
    // After a login: the API initialised, its notices to the login's window until the frame
    // takes them.
    EXPECT_EQ(datlux::TheApiDll().Initial(u"", login_.Handle(), u"", datlux::kMessageBase, 1),
              1000);
  }
  // Flattens a tree to the root's text and then one line per group, such as "국내주식: [100001]현금매수".
  // A group without entries ends at its colon.
  QStringList Tree(const QTreeWidget* tree) {
    QStringList lines;
    const QTreeWidgetItem* root = tree->topLevelItem(0);
    lines << root->text(0);
    for (int g = 0; g < root->childCount(); ++g) {
      QString line = root->child(g)->text(0) + ":";
      for (int i = 0; i < root->child(g)->childCount(); ++i) line += " " + root->child(g)->child(i)->text(0);
      lines << line;
    }
    return lines;
  }
  QStringList Messages(const CMainFrame& frame) {
    QStringList lines;
    const QListWidget* list = frame.OutputPane()->List(datlux::kMessageList);
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
  }

  // Stands in for the login dialog as the first receiver of notices and ignores them all. As a
  // member it is ready before the constructor's body passes its handle to Initial.
  datlux::NoticeWindow login_{[](platform::WindowMessage&) {}};
};

TEST_F(MainFrameTest, CodeValuesOfTheFileComeBeforeTheCodeManager) {
  CMainFrame frame(Folder(), 0);
  EXPECT_EQ(frame.GetCodeValue(1), u"1:파일값");
  EXPECT_EQ(frame.GetCodeValue(2), u"");  // held by the file (COUNT 3), so not asked further
  EXPECT_EQ(frame.GetCodeValue(3), u"3:셋");
  // Number 4 lies above the file's COUNT of 3, so the code manager is asked. 999999 is known to
  // neither source and gives an empty text.
  EXPECT_EQ(frame.GetCodeValue(4), frame.CodeMng().GetCodeValue(4));
  EXPECT_FALSE(frame.GetCodeValue(4).empty());
  EXPECT_EQ(frame.GetCodeValue(999999), u"");
}

TEST_F(MainFrameTest, NoticesGoToTheMessageList) {
  CMainFrame frame(Folder(), 0);
  EXPECT_EQ(frame.windowTitle(), QString::fromUtf8("쿠오렐증권 오픈 API 닷럭스(Datlux) - Ver "));
  sim_->PostSystemNotice(35);
  sim_->PostNotice(5, 0, 104);
  sim_->PostNotice(5, 0, 987654);  // no text: nothing is written
  // Three lines are the banner and the two notices that have a text. ProcessDue then runs what is
  // still due, so a line for the third notice would show up in the comparison.
  ASSERT_TRUE(RunUntil([&] { return Messages(frame).size() >= 3; }));
  loop_.Loop().ProcessDue();
  // The first notice is written as a system message and the second as an error. The times can be
  // compared exactly because they come from the virtual clock.
  EXPECT_EQ(Messages(frame).mid(1),
            (QStringList{QString::fromUtf8("[시스템 메시지:2026-12-16 09:05:07] 재연결되었습니다."),
                         QString::fromUtf8("[오류 메시지:2026-12-16 09:05:07] 응답 시간이 초과되었습니다.")}));
}

TEST_F(MainFrameTest, TreesListTheDefinitionFilesByTheLoginsServer) {
  // This flag leaves the overseas futures group out of the query tree; with flags 0, as in the
  // help page test, that tree has seven groups.
  CMainFrame frame(Folder(), datlux::kServerDomesticProduction);
  EXPECT_EQ(Tree(frame.ClassView()->Tree()),
            (QStringList{"TR목록", "국내주식: [100001]현금매수", "국내선물옵션: [41]", "야간선물옵션:",
                         "해외주식:", "기타: [74]실시간계좌조회"}));
  const QStringList query = Tree(frame.FileView()->Tree());
  EXPECT_EQ(query.last(), QString::fromUtf8("기타: [307015]매수신호"));
  EXPECT_FALSE(query.join("|").contains(QString::fromUtf8("해외선물옵션")));
  EXPECT_TRUE(frame.ClassView()->Tree()->topLevelItem(0)->isExpanded());
  EXPECT_EQ(frame.ClassView()->windowTitle(), QString::fromUtf8("실시간TR(AUTO)"));
  EXPECT_EQ(frame.FileView()->windowTitle(), QString::fromUtf8("조회TR(DSO)"));
}

TEST_F(MainFrameTest, DocumentsShowTheTrTheirFileNames) {
  CMainFrame frame(Folder(), 0);
  // A double click in the query tree opens that TR.
  const auto& record = frame.FileView()->Records().at(u"100001");
  frame.FileView()->OnItemDoubleClicked(record.item);
  // Sub-windows are listed in the order they were created, so the last one is the document just
  // opened.
  CChildFrame* fromTree = dynamic_cast<CChildFrame*>(frame.MdiArea()->subWindowList().last());
  ASSERT_NE(fromTree, nullptr);
  EXPECT_EQ(fromTree->windowTitle(), "DSO100001.qry");
  ASSERT_NE(fromTree->View()->Tabs(), nullptr);
  EXPECT_EQ(fromTree->View()->Tabs()->tabText(2), QString::fromUtf8("샘플코드"));
  EXPECT_EQ(fromTree->View()->Tabs()->tabPosition(), QTabWidget::South);
  EXPECT_EQ(frame.OpenTRCode(), u"100001");

  // A file opened afterwards shows its own TR, not the one chosen in the tree.
  struct Case {
    const char* file;
    const char* caption;
    const char16_t* code;
    int kind;
  };
  // Kind and code come from the file name alone: AUTO41 is kind 1 with code 41, DSO850001 is kind
  // 0. Names without a number become help documents with an empty code, even for a folder the
  // fixture never creates.
  const Case cases[] = {{"qry/auto/AUTO41.qry", "AUTO41.qry", u"41", 1},
                        {"qry/dso/DSO850001.qry", "DSO850001.qry", u"850001", 0},
                        {"qry/dso/readme.qry", "도움말", u"", 0},
                        {"elsewhere/AUTO.qry", "도움말", u"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CChildFrame* child = frame.OpenDocumentFile(Folder() + "/" + c.file);
    EXPECT_EQ(child->windowTitle(), QString::fromUtf8(c.caption));
    EXPECT_EQ(child->View()->TRCode(), c.code);
    EXPECT_EQ(child->View()->TRKind(), c.kind);
  }
  // Opening files by name does not change the TR that was chosen in the tree.
  EXPECT_EQ(frame.OpenTRCode(), u"100001");
  // The four files above were opened after the tree's document, yet the list stays at four entries
  // or fewer, the newest first.
  EXPECT_LE(frame.RecentFiles().size(), 4);
  EXPECT_EQ(frame.RecentFiles().first(), Folder() + "/elsewhere/AUTO.qry");
}

TEST_F(MainFrameTest, SwitchingDocumentsRefillsThePropertyPaneAfterTheFirstActivation) {
  CMainFrame frame(Folder(), 0);
  frame.show();
  CChildFrame* first = frame.OpenDocumentFile(Folder() + "/qry/dso/DSO100001.qry");
  EXPECT_EQ(frame.ActiveTRCode(), u"");  // the first activation fills nothing again
  CChildFrame* second = frame.OpenDocumentFile(Folder() + "/qry/auto/AUTO41.qry");
  // Returning to a document that was active before is what fills the pane, with that document's
  // code and the selection at 0.
  frame.MdiArea()->setActiveSubWindow(first);
  EXPECT_EQ(frame.ActiveTRCode(), u"100001");
  EXPECT_EQ(frame.PropertySelection(), 0);
  frame.MdiArea()->setActiveSubWindow(second);
  EXPECT_EQ(frame.ActiveTRCode(), u"41");
}

TEST_F(MainFrameTest, ExitDialogCancelKeepsTheProgram) {
  CMainFrame frame(Folder(), 0);
  frame.show();
  frame.OnFileNew();
  // The real exit dialog, answered with its Cancel button.
  QString start, end;
  // close() blocks in the exit dialog's own event loop, so the answer has to be queued beforehand;
  // the timer fires inside that loop and finds the dialog as the active modal widget.
  QTimer::singleShot(0, &frame, [&] {
    auto* dialog = dynamic_cast<datlux::CLogoutDlg*>(QApplication::activeModalWidget());
    if (!dialog) return;
    start = dialog->StartText();
    end = dialog->EndText();
    EXPECT_EQ(dialog->size(), QSize(300, 263));
    EXPECT_EQ(dialog->CancelButton()->geometry(), QRect(231, 224, 50, 22));
    dialog->CancelButton()->click();
  });
  EXPECT_FALSE(frame.close());
  EXPECT_TRUE(frame.isVisible());
  EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 1);
  // Both times are the fixture's 09:05:07, because the virtual clock has not moved between the
  // start and the exit.
  EXPECT_EQ(start, QString::fromUtf8("시작시간: 12월 16일 09:05:07"));
  EXPECT_EQ(end, QString::fromUtf8("종료시간: 12월 16일 09:05:07"));

  // Replaces the real dialog with a function whose answer decides whether the window may close.
  frame.SetExitConfirm([](const auto&, const auto&) { return true; });
  EXPECT_TRUE(frame.close());
}

TEST_F(MainFrameTest, NewDocumentWithoutTrShowsTheHelpPage) {
  CMainFrame frame(Folder(), 0);
  frame.resize(1000, 700);
  frame.show();
  CChildFrame* child = frame.OnFileNew();
  EXPECT_EQ(child->windowTitle(), QString::fromUtf8("도움말"));
  ASSERT_NE(child->View()->HelpView(), nullptr);
  QWebEngineView* browser = child->View()->HelpView()->Browser();
  bool loaded = false;
  // Connected before the loop runs, so the end of the load is not missed. The wait also asks for
  // the title, which shows that the fixture's page was loaded and not an error page.
  QObject::connect(browser, &QWebEngineView::loadFinished, &frame, [&](bool ok) { loaded = ok; });
  ASSERT_TRUE(RunUntil([&] { return loaded && browser->title() == "Datlux help"; }));
  EXPECT_EQ(browser->url(), QUrl::fromLocalFile(Folder() + "/help/index.html"));

  // The main window after login, with both trees and the help document.
  frame.ClassView()->Tree()->expandAll();
  frame.FileView()->Tree()->expandAll();
  const QImage picture = frame.grab().toImage();
  EXPECT_FALSE(picture.isNull());
  // The picture is for looking at; only its not being empty is checked.
  picture.save(QDir(QString::fromStdString(::testing::TempDir())).filePath("datlux_main_frame.png"));
  EXPECT_EQ(frame.FileView()->Tree()->topLevelItem(0)->text(0), QString::fromUtf8("TR목록"));
  EXPECT_EQ(frame.FileView()->Tree()->topLevelItem(0)->childCount(), 7);
}

}  // namespace
