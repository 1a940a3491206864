/*
 * Drives a real main window over definitions copied into a temporary folder and checks that the
 * summary tree, the property pane and the sample code agree on one opened TR. A test opens a
 * definition through the fixture, gets its view back and acts on one side, the tree or the pane,
 * then reads the other. Tree and pane share one entry list and meet by index into it, so the
 * checks compare indexes and item pointers. The view's tabs are chosen by number: 1 is the request
 * tab and 2 the sample code.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "platform/files.h"
#include "platform/text.h"
#include "tools/datlux/core/sample_code.h"
#include "tools/datlux/ui/datlux_view.h"
#include "tools/datlux/ui/list_ctrl_ex.h"
#include "tools/datlux/ui/main_frame.h"
#include "tools/datlux/ui/properties_wnd.h"
#include "tools/datlux/ui/tests/datlux_test_support.h"
#include "tools/datlux/ui/tr_code_view.h"
#include "tools/datlux/ui/tr_info_view.h"
#include "tools/datlux/ui/tr_test_view.h"

namespace {

using datlux::CPropertiesWnd;

// The literals are UTF-8, so Korean text goes through here before it is compared with a widget's
// QString.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A main window over the tool's definitions, the sample TRs and a code-value file.
class TRDocumentTest : public datlux_testing::DatluxFixture {
 protected:
  // The definitions and the code-value file are written before the frame is constructed on the
  // folder.
  TRDocumentTest() {
    // Both sources land in the same qry folder. With overwrite_existing, a file present in both
    // ends up as the second source's copy.
    for (const char* fixtures : {DATLUX_FIXTURES "/sample", DATLUX_UI_FIXTURES "/qry"}) {
      std::filesystem::copy(fixtures, folder_.Path() / "qry",
                            std::filesystem::copy_options::recursive |
                                std::filesystem::copy_options::overwrite_existing);
    }
    // Code value 3 is the order quantity's of DSO100001.
    platform::WriteTextFile(
        folder_.Path() / "code_value.dat",
        platform::Utf8ToCp949("[CODE_VALUE]\r\nCOUNT=3\r\n3=1=매수;2=a^0b;=빈키;4=;\r\n"));
    frame_ = std::make_unique<datlux::CMainFrame>(Folder(), 0);
    frame_->resize(1100, 800);
    frame_->show();
  }

  // The result of opening is dereferenced at once, so the path must be one for which the main
  // window returns a child frame. A definition that cannot be loaded still yields one, with an
  // empty view.
  datlux::CDatluxView* Open(const char* file) {
    return frame_->OpenDocumentFile(Folder() + "/qry/" + file)->View();
  }
  // Column 1 is the value column, column 0 the name. The row must exist, because child() returns
  // null past the end.
  QString Value(int group, int row) const {
    return frame_->PropertiesWnd()->Group(group)->child(row)->text(1);
  }
  // Joins name and value with "=", so a value that itself holds the sign gives two of them, as in
  // "2=a=b".
  QStringList ValueGroup() const {
    QStringList lines;
    QTreeWidgetItem* group = frame_->PropertiesWnd()->Group(CPropertiesWnd::kValueGroup);
    for (int i = 0; i < group->childCount(); ++i) {
      lines << group->child(i)->text(0) + "=" + group->child(i)->text(1);
    }
    return lines;
  }

  // A member of the derived class is destroyed before its base, so the window is gone before the
  // fixture's folder.
  std::unique_ptr<datlux::CMainFrame> frame_;
};

TEST_F(TRDocumentTest, SummaryTreeAndEntriesOfAQueryTR) {
  datlux::CDatluxView* view = Open("dso/DSO100001.qry");
  datlux::CTRInfoView* tree = view->InfoView();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* root = tree->topLevelItem(0);
  EXPECT_EQ(root->text(0), "100001");
  ASSERT_EQ(root->childCount(), 4);
  EXPECT_EQ(root->child(1)->text(1), U("[array:가변]"));
  EXPECT_TRUE(root->child(1)->isExpanded());
  EXPECT_EQ(tree->headerItem()->text(3), U("설명"));
  const auto& entries = tree->Entries();
  ASSERT_FALSE(entries.empty());
  // Entries run depth first: 0 is the TR, 1 its first block, 2 that block's first field. The
  // leading spaces show the depth, one for a block and three for a field.
  EXPECT_EQ(entries[1]->strText, platform::Utf8ToUtf16(" InBlock1 (Block) 입력블록"));
  EXPECT_EQ(entries[2]->strText.substr(0, 3), u"   ");
  // The pane lists them and shows the TR.
  CPropertiesWnd* pane = frame_->PropertiesWnd();
  EXPECT_EQ(pane->EntryList()->count(), static_cast<int>(entries.size()));
  EXPECT_EQ(pane->EntryList()->currentIndex(), 0);
  EXPECT_EQ(Value(CPropertiesWnd::kTRGroup, 3), "1");
  EXPECT_EQ(Value(CPropertiesWnd::kTRGroup, 4), "2");
  EXPECT_EQ(Value(CPropertiesWnd::kTRGroup, 5), "Yes");
  // The chosen entry is the TR itself, which has no field and therefore no code values.
  EXPECT_TRUE(ValueGroup().isEmpty());
}

TEST_F(TRDocumentTest, PaneRefillsOnlyTheGroupsWhoseObjectChanged) {
  datlux::CDatluxView* view = Open("dso/DSO100001.qry");
  CPropertiesWnd* pane = frame_->PropertiesWnd();
  const auto& entries = view->InfoView()->Entries();
  // Entries of the TR and of blocks carry a null pRule and are skipped. The first field of that
  // name wins. A missing name gives -1, which must not be used as an index, so callers pass names
  // the definition holds.
  auto indexOf = [&](const char16_t* name) {
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i]->pRule && entries[i]->pRule->m_strName == name) return static_cast<int>(i);
    }
    return -1;
  };
  // Choosing a field in the tree selects it in the pane.
  view->InfoView()->setCurrentItem(entries[indexOf(u"ordqty")]->hItem);
  EXPECT_EQ(pane->EntryList()->currentIndex(), indexOf(u"ordqty"));
  EXPECT_EQ(Value(CPropertiesWnd::kFieldGroup, 0), "ordqty");
  // Of the four items in code value 3, two survive: "1=매수" stays as it is and "2=a^0b" becomes
  // "2=a=b", since ^0 stands for the equals sign inside a value. The item without a key and the
  // item without a value are dropped.
  EXPECT_EQ(ValueGroup(), (QStringList{U("1=매수"), "2=a=b"}));
  // The counters are read after the first choice, so the comparisons below measure the second
  // choice alone.
  const int trFills = pane->FillCount(CPropertiesWnd::kTRGroup);
  const int blockFills = pane->FillCount(CPropertiesWnd::kBlockGroup);
  const int fieldFills = pane->FillCount(CPropertiesWnd::kFieldGroup);
  pane->EntryList()->setCurrentIndex(indexOf(u"acntno"));  // the same block's other field
  EXPECT_EQ(pane->FillCount(CPropertiesWnd::kTRGroup), trFills);
  EXPECT_EQ(pane->FillCount(CPropertiesWnd::kBlockGroup), blockFills);
  // Both fields sit in the same block of the same TR, so one more fill of the field group is the
  // whole cost of the change.
  EXPECT_EQ(pane->FillCount(CPropertiesWnd::kFieldGroup), fieldFills + 1);
  EXPECT_TRUE(ValueGroup().isEmpty());
  // And the pane's choice selects the tree's item.
  EXPECT_EQ(view->InfoView()->currentItem(), entries[indexOf(u"acntno")]->hItem);
  // A fixed array shows its count.
  for (size_t i = 0; i < entries.size(); ++i) {
    // Kind 2 restricts the match to the block's own entry. Its fields carry the same pBlock and
    // would match by name too.
    if (entries[i]->nKind == 2 && entries[i]->pBlock->m_strName == u"OutBlock2") {
      pane->SelectEntry(static_cast<int>(i));
    }
  }
  EXPECT_EQ(Value(CPropertiesWnd::kBlockGroup, 3), U("고정배열"));
  EXPECT_EQ(Value(CPropertiesWnd::kBlockGroup, 4), "5");
  // A block entry has no field, so the field group's values go blank instead of keeping those of
  // acntno.
  EXPECT_EQ(Value(CPropertiesWnd::kFieldGroup, 0), "");
  // The description follows the chosen property.
  pane->Grid()->setCurrentItem(pane->Group(CPropertiesWnd::kTRGroup)->child(0));
  EXPECT_EQ(pane->Description()->text(), U("TR를 구분하는 번호입니다."));
}

TEST_F(TRDocumentTest, ClosingTheListedDocumentEmptiesThePane) {
  datlux::CChildFrame* child = frame_->OpenDocumentFile(Folder() + "/qry/dso/DSO100001.qry");
  CPropertiesWnd* pane = frame_->PropertiesWnd();
  ASSERT_GT(pane->EntryList()->count(), 0);
  // Deleting the child frame destroys its summary view, whose destructor takes its entry list back
  // from the pane. Without that the pane would keep a pointer to freed entries.
  delete child;
  EXPECT_EQ(pane->Entries(), nullptr);
  EXPECT_EQ(pane->EntryList()->count(), 0);
  pane->ShowEntry(1);  // nothing left to show
}

// With no format, the summary view builds no rows and hands none to the request and code views,
// yet it still gives the pane its empty list.
TEST_F(TRDocumentTest, UnloadableDefinitionLeavesEverythingEmpty) {
  datlux::CDatluxView* view = Open("dso/DSO555555.qry");
  EXPECT_EQ(view->InfoView()->topLevelItemCount(), 0);
  EXPECT_EQ(frame_->PropertiesWnd()->EntryList()->count(), 0);
  EXPECT_TRUE(view->TestView()->InputLists().empty());
  EXPECT_TRUE(view->TestView()->OutputLists().empty());
  view->Tabs()->setCurrentIndex(2);
  EXPECT_TRUE(view->CodeView()->Box(1024)->toPlainText().isEmpty());
  EXPECT_TRUE(view->CodeView()->Box(1026)->toPlainText().isEmpty());
}

TEST_F(TRDocumentTest, SampleCodeIsWrittenOnceAndCopied) {
  datlux::CDatluxView* view = Open("dso/DSO700001.qry");
  datlux::CTRCodeView* code = view->CodeView();
  view->Tabs()->setCurrentIndex(2);
  const QString cpp = code->Box(1024)->toPlainText();
  ASSERT_FALSE(cpp.isEmpty());
  QString expected;
  // Rebuilds the text the way the view does, with a line feed after every line including the last.
  for (const std::u16string& line : code->Lines().cppInput) {
    expected += QString::fromStdU16String(line) + '\n';
  }
  EXPECT_EQ(cpp, expected);
  view->Tabs()->setCurrentIndex(0);
  view->Tabs()->setCurrentIndex(2);
  // Leaving the tab and coming back must not append the lines a second time.
  EXPECT_EQ(code->Box(1024)->toPlainText(), cpp);
  code->Tabs()->setCurrentIndex(datlux::CTRCodeView::kHeaderTab);
  EXPECT_EQ(code->UpperLabel()->text(), "[Header]");
  // Visibility is asked relative to the code view, so the answer does not depend on the windows
  // above it.
  EXPECT_FALSE(code->CopyLowerButton()->isVisibleTo(code));
  EXPECT_TRUE(code->Box(1026)->isVisibleTo(code));
  code->CopyUpperButton()->click();
  EXPECT_TRUE(QApplication::clipboard()->text().contains("#pragma pack( push, 1 )"));
  // Stops the test here if no message was shown, because back() on an empty list is undefined.
  ASSERT_FALSE(dialogs_->Messages().empty());
  EXPECT_EQ(dialogs_->Messages().back().text,
            "사용하시는 개발툴에 붙여넣기(Ctrl + v)하시면\nstruct가 복사됩니다.");
  code->Tabs()->setCurrentIndex(datlux::CTRCodeView::kCsTab);
  EXPECT_EQ(code->UpperLabel()->text(), U("[입력코드]"));
  code->CopyLowerButton()->click();
  EXPECT_TRUE(QApplication::clipboard()->text().contains(U("가져옵합니다.")));
  EXPECT_EQ(dialogs_->Messages().back().text,
            "사용하시는 개발툴에 붙여넣기(Ctrl + v)하시면\n출력코드가 복사됩니다.");
}

TEST_F(TRDocumentTest, ScreenshotsOfTheThreeTabsAfterARequest) {
  ASSERT_TRUE(LogIn(frame_->NoticeHandle()));
  sim_->SetReply("800001", R"({"OutBlock1": [{"name": "NAME"}],
                               "OutBlock2": [{"qty": 1}, {"qty": 2}]})");
  datlux::CDatluxView* view = Open("dso/DSO800001.qry");
  view->Tabs()->setCurrentIndex(1);
  datlux::CTRTestView* test = view->TestView();
  // Column 0 holds the row number, so the first input field is column 1.
  test->InputLists()[0]->SetItemText(0, 1, "005930");
  test->RequestButton()->click();
  // The answer arrives through the event loop, so the test pumps it until the first cell is
  // filled.
  ASSERT_TRUE(RunUntil([&] { return test->OutputLists()[0]->GetItemText(0, 1) == "NAME"; }));
  for (int tab = 0; tab < 3; ++tab) {
    view->Tabs()->setCurrentIndex(tab);
    // Lets the events queued by the tab change run before the window is drawn into the picture.
    QApplication::processEvents();
    const QImage picture = frame_->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    picture.save(QString::fromStdString(::testing::TempDir()) + QString("datlux_tab%1.png").arg(tab));
  }
  // Two rows in the reply's OutBlock2 give two table rows, and they are still there after the walk
  // through the tabs.
  EXPECT_EQ(test->OutputLists()[1]->rowCount(), 2);
  EXPECT_FALSE(view->CodeView()->Box(1026)->toPlainText().isEmpty());
}

}  // namespace
