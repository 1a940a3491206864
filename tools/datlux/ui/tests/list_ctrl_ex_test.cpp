/*
 * Drives the editable list through its public calls and through real key, mouse and focus events
 * in a shown window, and checks when a cell edit starts, moves, commits or is dropped. The edit
 * rests on two partners: an editor widget borrowed from the window, and the CMsgHook that watches
 * for input outside that editor while it is registered. Tests begin an edit, change the editor's
 * text, trigger one way of ending it and then read the cell back. Colour lookup and editor
 * placement are checked on the same two-row list.
 */
#include "tools/datlux/ui/list_ctrl_ex.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "testing/qt_app.h"
#include "tools/datlux/ui/msg_hook.h"

namespace {

using datlux::CListCtrlEx;
using datlux::CMsgHook;

// A window with a list of two rows and three columns (row number and two fields), its editor,
// and another edit field outside the list.
class ListCtrlExTest : public ::testing::Test {
 protected:
  // The window is the parent of the list, the other field and the editor, so the raw pointers stay
  // valid only as long as window_ does. The editor starts hidden and outside the layout, because
  // the list places it over a cell.
  ListCtrlExTest() {
    window_ = std::make_unique<QWidget>();
    window_->resize(400, 300);
    auto* layout = new QVBoxLayout(window_.get());
    list_ = new CListCtrlEx(window_.get());
    other_ = new QLineEdit(window_.get());
    other_->setObjectName("other");
    editor_ = new QLineEdit(window_.get());
    editor_->hide();
    layout->addWidget(list_);
    layout->addWidget(other_);
    list_->InsertColumn(0, {}, Qt::AlignHCenter, 30);
    list_->InsertColumn(1, "a", Qt::AlignLeft, 100);
    list_->InsertColumn(2, "b", Qt::AlignLeft, 100);
    // Column c carries the value 10 + c, which the notice repeats: a click in column 2 reports {2,
    // 12}. Column 3 of the colour test skips these calls and so has no column record.
    for (int c = 0; c < 3; ++c) {
      list_->SetColumnDefaultColors(c);
      list_->SetColumnValue(c, 10 + c);
    }
    for (int r = 0; r < 2; ++r) {
      list_->InsertItem(r, QString::number(r + 1));
      list_->SetRowRecord(r);
    }
    list_->DefaultEditInfo().editor = editor_;
    list_->SetOnBeginEditNotify([this](int column, int32_t value) { notices_.push_back({column, value}); });
    // Focus only really moves inside an active window, so the focus tests need this wait before
    // they start.
    window_->show();
    QApplication::setActiveWindow(window_.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get(), 5000));
  }
  ~ListCtrlExTest() override {
    // The editor is the window's; the list leaves it there.
    window_.reset();
  }

  void Key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(target, key, modifiers);
    QApplication::processEvents();  // the list handles the editor's keys posted to it
  }
  // A press delivered straight to the widget, past any open popup.
  static void PressOn(QWidget* widget) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
  }
  // visualRect answers in viewport coordinates, so the click has to go to the viewport and not to
  // the list itself.
  void Click(int row, int column) {
    const QRect cell = list_->visualRect(list_->model()->index(row, column));
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, cell.center());
  }

  std::unique_ptr<QWidget> window_;
  CListCtrlEx* list_ = nullptr;
  QLineEdit* other_ = nullptr;
  QLineEdit* editor_ = nullptr;
  // Column and column value of each notice, in the order they came; the row is not part of a
  // notice.
  std::vector<std::pair<int, int32_t>> notices_;
};

TEST_F(ListCtrlExTest, ClickOnTheRowNumberTellsTheParentAndEditsNothing) {
  Click(1, 0);
  EXPECT_EQ(notices_, (std::vector<std::pair<int, int32_t>>{{0, 10}}));
  EXPECT_FALSE(list_->IsEditing());
  Click(1, 2);
  ASSERT_TRUE(list_->IsEditing());
  EXPECT_EQ(notices_.back(), (std::pair<int, int32_t>{2, 12}));
  EXPECT_TRUE(editor_->isVisible());
  // While a cell is edited the editor is a child of the viewport, so its geometry is in the same
  // coordinates as visualRect.
  EXPECT_EQ(editor_->parentWidget(), list_->viewport());
  EXPECT_TRUE(editor_->hasFocus());
}

TEST_F(ListCtrlExTest, EnterAndTabWalkOverTheRowNumbersAndCommitAtTheEnd) {
  // The walk starts on the last column of row 0. Tab stores "x" in (0, 2), passes (1, 0) because
  // the row number is not editable, and lands on (1, 1).
  ASSERT_EQ(list_->BeginEdit(0, 2), 1);
  editor_->setText("x");
  Key(editor_, Qt::Key_Tab);  // past column 0 to column 1 of the next row
  EXPECT_EQ(list_->GetItemText(0, 2), "x");
  EXPECT_EQ(list_->EditRow(), 1);
  EXPECT_EQ(list_->EditColumn(), 1);
  Key(editor_, Qt::Key_Tab);
  EXPECT_EQ(list_->EditColumn(), 2);
  editor_->setText("last");
  Key(editor_, Qt::Key_Return);  // on the last cell: commits and closes
  EXPECT_FALSE(list_->IsEditing());
  EXPECT_FALSE(editor_->isVisible());
  EXPECT_EQ(list_->GetItemText(1, 2), "last");
  // Ending the edit also takes the editor off the shared hook, so no registration is left behind.
  EXPECT_EQ(CMsgHook::RegisteredCount(), 0u);
}

TEST_F(ListCtrlExTest, EscapeCancelsAndFocusElsewhereCommits) {
  ASSERT_EQ(list_->BeginEdit(0, 1), 1);
  editor_->setText("dropped");
  Key(editor_, Qt::Key_Escape);
  EXPECT_FALSE(list_->IsEditing());
  EXPECT_EQ(list_->GetItemText(0, 1), "");

  ASSERT_EQ(list_->BeginEdit(0, 1), 1);
  editor_->setText("kept");
  // No events are processed between this call and the checks, so the commit has to happen within
  // the focus change itself.
  other_->setFocus();
  EXPECT_FALSE(list_->IsEditing());
  EXPECT_EQ(list_->GetItemText(0, 1), "kept");
}

TEST_F(ListCtrlExTest, FocusIntoTheEditorsOwnChildOrItsOpenPopupKeepsTheEdit) {
  // An editable combo box is the hard case for "outside the editor": its edit part is a child
  // widget, and its list opens as a separate popup.
  auto* combo = new QComboBox(window_.get());
  combo->setEditable(true);
  combo->addItems({"1", "2"});
  combo->hide();
  list_->DefaultEditInfo().editor = combo;
  ASSERT_EQ(list_->BeginEdit(0, 1), 1);
  combo->lineEdit()->setFocus();  // the edit part is a child of the editor
  EXPECT_TRUE(list_->IsEditing());
  combo->showPopup();
  // The hook notices the popup while events run, so the test polls for the suspended state, for 5
  // seconds at most, before it touches the other field.
  ASSERT_TRUE(tavu_testing::ProcessEventsUntil([&] { return list_->Hook().Suspended(); },
                                               std::chrono::milliseconds(5000)));
  other_->setFocus();
  PressOn(other_);
  EXPECT_TRUE(list_->IsEditing());  // suspended while the list is open
  combo->hidePopup();
  ASSERT_TRUE(tavu_testing::ProcessEventsUntil([&] { return !list_->Hook().Suspended(); },
                                               std::chrono::milliseconds(5000)));
  // The same press that was ignored during the suspension now ends the edit, which shows that the
  // hook is watching again.
  PressOn(other_);
  EXPECT_FALSE(list_->IsEditing());
}

TEST_F(ListCtrlExTest, TwoListsShareOneFilterAndDestroyingAnEditorUnregistersIt) {
  auto* second = new CListCtrlEx(window_.get());
  EXPECT_TRUE(CMsgHook::Installed());
  // The first list still needs the filter, so destroying the second one must not remove it.
  delete second;
  EXPECT_TRUE(CMsgHook::Installed());
  auto* doomed = new QLineEdit(window_.get());
  list_->DefaultEditInfo().editor = doomed;
  ASSERT_EQ(list_->BeginEdit(0, 1), 1);
  EXPECT_EQ(CMsgHook::RegisteredCount(), 1u);
  // The default editor is switched back before the delete, so that the list's edit settings do not
  // keep a pointer to the destroyed widget.
  list_->DefaultEditInfo().editor = editor_;
  delete doomed;
  EXPECT_EQ(CMsgHook::RegisteredCount(), 0u);
  EXPECT_EQ(list_->Hook().Editor(), nullptr);
}

TEST_F(ListCtrlExTest, ReadOnlyRecordsAndMissingEditorsStartNoEdit) {
  // Three separate reasons for BeginEdit to answer 0: a read-only column, row 5 in a list of two
  // rows, and no editor to show. The last one uses column 1, as column 2 is still read-only.
  list_->ColumnRecord(2)->edit.readOnly = 1;
  EXPECT_EQ(list_->BeginEdit(0, 2), 0);
  EXPECT_EQ(list_->BeginEdit(5, 1), 0);
  list_->DefaultEditInfo().editor = nullptr;
  EXPECT_EQ(list_->BeginEdit(0, 1), 0);
  EXPECT_FALSE(list_->IsEditing());
}

TEST_F(ListCtrlExTest, DeletedEditRowEndsWithoutWriting) {
  ASSERT_EQ(list_->BeginEdit(1, 1), 1);
  editor_->setText("gone");
  // The edited row 1 disappears under the open editor, leaving row 0 alone. EndEdit must then
  // close the edit without putting "gone" into the row that remains.
  list_->removeRow(1);
  list_->EndEdit(1);
  EXPECT_FALSE(list_->IsEditing());
  EXPECT_EQ(list_->rowCount(), 1);
  EXPECT_EQ(list_->GetItemText(0, 1), "");
}

TEST_F(ListCtrlExTest, CellColoursComeFromCellThenRowThenColumnThenTheList) {
  auto* delegate = static_cast<datlux::CListCtrlExDelegate*>(list_->itemDelegate());
  // Colours hold red in the lowest byte: 0x0000FF is QColor(255, 0, 0) and 0x00FFFF is yellow. The
  // first argument is the background, the second the text.
  list_->SetDefaultColors(0x00FF00, 0x0000FF);
  list_->InsertColumn(3, "plain", Qt::AlignLeft, 50);  // no column record
  list_->SetItemText(0, 3, "p");
  CListCtrlEx::ItemData* row = list_->RowRecord(0);
  row->background = 0xFF0000;  // blue
  auto cell = std::make_unique<CListCtrlEx::CellInfo>();
  cell->column = 2;
  cell->text = 0x00FFFF;  // yellow text, background from the list
  row->cells.push_back(std::move(cell));
  struct Case {
    int row, column;
    QColor background, text;
  };
  // A level that sets only one of the two colours takes the other from the list, not from the next
  // level. Cell (0, 2) therefore gets the list's green and not the row's blue, and (0, 1) gets the
  // list's red text although its column has black.
  const Case cases[] = {
      {0, 2, QColor(0, 255, 0), QColor(255, 255, 0)},  // the cell's text, the list's background
      {0, 1, QColor(0, 0, 255), QColor(255, 0, 0)},    // the row's background, the list's text
      {1, 1, Qt::white, Qt::black},                    // the column's defaults
      {1, 3, QColor(0, 255, 0), QColor(255, 0, 0)},    // nothing but the list's own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
    list_->SetItemText(c.row, c.column, "t");
    const QStyleOptionViewItem option = delegate->OptionFor(list_->model()->index(c.row, c.column));
    EXPECT_EQ(option.backgroundBrush.color(), c.background);
    EXPECT_EQ(option.palette.color(QPalette::Text), c.text);
  }
}

TEST_F(ListCtrlExTest, WideCellIsScrolledToItsLeftEdgeAndTheEditorStopsShortOfTheEdge) {
  // Columns 0 and 1 take 30 + 100 = 130 pixels, so the cell starts right of the viewport's edge
  // until BeginEdit scrolls to it.
  list_->setColumnWidth(2, 2000);
  ASSERT_EQ(list_->BeginEdit(0, 2), 1);
  const QRect cell = list_->visualRect(list_->model()->index(0, 2));
  EXPECT_EQ(cell.left(), 0);
  // QRect::right() is the last pixel inside the rectangle, hence the + 1. The editor ends 4 pixels
  // before the viewport does, not at the end of the 2000 pixel cell.
  EXPECT_EQ(editor_->geometry().right() + 1, list_->viewport()->width() - 4);
}

TEST_F(ListCtrlExTest, AMenuShownOutsideTheEditorCommits) {
  ASSERT_EQ(list_->BeginEdit(0, 1), 1);
  editor_->setText("menu");
  QMenu menu(window_.get());
  menu.addAction("x");
  // popup() returns at once, unlike exec(), so the checks run with the menu still open and show
  // that its appearance alone commits.
  menu.popup(QPoint(0, 0));
  EXPECT_FALSE(list_->IsEditing());
  EXPECT_EQ(list_->GetItemText(0, 1), "menu");
  menu.close();
}

}  // namespace
