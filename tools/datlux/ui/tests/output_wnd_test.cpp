/*
 * Checks the smaller widgets of the tool one by one: the output pane with its three logs, the
 * image button and the multi-column tree. None of them needs the broker library, so the tests
 * create the widgets directly, and only the log test needs a virtual clock for its time stamps.
 * Button checks compare painted pixels with a strip drawn in known colours, and tree checks
 * compare column widths with font metrics, so they hold for whatever font is in use.
 */
#include "tools/datlux/ui/output_wnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest/QTest>

#include "platform/date_time.h"
#include "testing/qt_app.h"
#include "testing/virtual_loop.h"
#include "tools/datlux/ui/column_tree.h"
#include "tools/datlux/ui/image_button.h"

TAVU_QT_TEST_APP();

namespace {

using datlux::COutputWnd;

QStringList Lines(const QListWidget* list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
  return lines;
}

// Compares the whole text including the & mark, as copy and clear share the letter C. Gives null
// when no entry matches, and the callers use the result unchecked, so the text must match exactly.
QAction* ActionOf(QMenu* menu, const char* text) {
  for (QAction* action : menu->actions()) {
    if (action->text() == QString::fromUtf8(text)) return action;
  }
  return nullptr;
}

TEST(OutputWndTest, TabsAndTheFirstLogLine) {
  tavu_testing::VirtualLoop loop(
      platform::DateTimeToSystemTime(platform::EncodeDateTime(2026, 12, 16, 9, 5, 7, 0)));
  COutputWnd pane;
  ASSERT_EQ(pane.Tabs()->count(), 3);
  EXPECT_EQ(pane.Tabs()->tabPosition(), QTabWidget::South);
  EXPECT_EQ(pane.Tabs()->tabText(0), QString::fromUtf8("메세지"));
  EXPECT_EQ(pane.Tabs()->tabText(1), QString::fromUtf8("조회TR로그"));
  EXPECT_EQ(pane.Tabs()->tabText(2), QString::fromUtf8("실시간TR로그"));
  // The second argument picks the prefix: 0 writes the time alone, 1 a system message, 2 an error.
  // The third picks the list.
  pane.AddLog(u"첫 줄", 0, datlux::kMessageList);
  pane.AddLog(u"조회", 1, datlux::kQueryLog);
  pane.AddLog(u"오류", 2, datlux::kRealTimeLog);
  // Lists 3 and -1 do not exist. Such lines are dropped, which the full comparison of all three
  // lists below confirms.
  pane.AddLog(u"어디에도", 0, 3);
  pane.AddLog(u"어디에도", 0, -1);
  EXPECT_EQ(Lines(pane.List(0)),
            (QStringList{QString::fromUtf8("** 쿠오렐증권 Open API 개발 지원툴 닷럭스(Datlux) **"),
                         QString::fromUtf8("[2026-12-16 09:05:07] 첫 줄")}));
  EXPECT_EQ(Lines(pane.List(1)), QStringList{QString::fromUtf8("[시스템 메시지:2026-12-16 09:05:07] 조회")});
  EXPECT_EQ(Lines(pane.List(2)), QStringList{QString::fromUtf8("[오류 메시지:2026-12-16 09:05:07] 오류")});
}

TEST(OutputWndTest, PopupClearsCopiesAndHides) {
  QMainWindow frame;
  auto* pane = new COutputWnd(&frame);
  frame.addDockWidget(Qt::BottomDockWidgetArea, pane);
  frame.show();
  pane->AddLog(u"a", 0, 0);
  pane->AddLog(u"b", 0, 0);
  pane->AddLog(u"q", 0, 1);
  datlux::COutputList* messages = pane->List(0);
  // Item 0 is the banner, so "a" and "b" are items 1 and 2, and the copied text equals the lines
  // from index 1 joined by line breaks.
  messages->item(1)->setSelected(true);
  messages->item(2)->setSelected(true);

  // The caller owns the menu, and triggering its actions directly avoids opening it.
  std::unique_ptr<QMenu> menu(messages->CreatePopup(nullptr));
  ActionOf(menu.get(), "복사(&C)")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), Lines(messages).mid(1).join('\n'));

  // "지우기" empties only the list it was opened on.
  ActionOf(menu.get(), "지우기(&C)")->trigger();
  // The banner goes as well, and it is not written again.
  EXPECT_EQ(messages->count(), 0);
  EXPECT_EQ(pane->List(1)->count(), 1);

  ActionOf(menu.get(), "숨기기(&H)")->trigger();
  EXPECT_FALSE(pane->isVisible());
}

// A strip of three 10 x 8 images in red, green and blue with a mask-coloured corner.
QPixmap Strip() {
  QImage image(30, 8, QImage::Format_RGB32);
  const QColor colors[] = {Qt::red, Qt::green, Qt::blue};
  QPainter painter(&image);
  for (int i = 0; i < 3; ++i) painter.fillRect(i * 10, 0, 10, 8, colors[i]);
  // Painted after the coloured areas, so that the 2 x 2 corner of each image really holds the mask
  // colour.
  for (int i = 0; i < 3; ++i) painter.fillRect(i * 10, 0, 2, 2, datlux::ButtonMaskColor());
  return QPixmap::fromImage(image);
}

TEST(ImageButtonTest, PaintsTheImageOfItsState) {
  QWidget parent;
  parent.resize(60, 40);
  parent.setStyleSheet("background: white");
  auto* button = new datlux::CPCImageButton(&parent);
  // The 30 x 8 strip holds three states side by side, so the button takes the size of one image,
  // 10 x 8.
  ASSERT_TRUE(button->SetImageStrip(Strip()));
  button->move(10, 10);
  EXPECT_EQ(button->size(), QSize(10, 8));
  parent.show();

  // Every call paints the button anew, so the pixel always belongs to the current state.
  auto pixel = [&](QPoint at) { return button->grab().toImage().pixelColor(at); };
  EXPECT_EQ(button->CurrentImageIndex(), 0);
  EXPECT_EQ(pixel({5, 5}), QColor(Qt::red));
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(15, 15));
  QApplication::sendEvent(button, &enter);
  EXPECT_EQ(button->CurrentImageIndex(), 1);
  EXPECT_EQ(pixel({5, 5}), QColor(Qt::green));
  // Pressed wins over hover: the pointer is still inside, yet the third image is shown.
  button->setDown(true);
  EXPECT_EQ(pixel({5, 5}), QColor(Qt::blue));
  button->setDown(false);
  // Releasing the button does not end the hover; it takes this event to get back to image 0.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(button, &leave);
  EXPECT_EQ(button->CurrentImageIndex(), 0);
  button->setEnabled(false);
  EXPECT_EQ(button->CurrentImageIndex(), 0);

  // The mask colour lets the parent show through.
  const QImage picture = parent.grab().toImage();
  // The button sits at (10, 10), so this is its masked corner (0, 0) and (15, 15) is its point (5,
  // 5).
  EXPECT_TRUE(tavu_testing::PixelIs(picture, {10, 10}, Qt::white, "masked corner"));
  EXPECT_TRUE(tavu_testing::PixelIs(picture, {15, 15}, Qt::red, "disabled image"));
}

TEST(ImageButtonTest, WithoutImagesIsAWhiteButtonThatClicks) {
  datlux::CPCImageButton button;
  button.resize(20, 10);
  button.show();
  int clicks = 0;
  QObject::connect(&button, &QAbstractButton::clicked, &button, [&] { ++clicks; });
  // -1 means that there is no image to paint; the button is then filled white but still clicks.
  EXPECT_EQ(button.CurrentImageIndex(), -1);
  EXPECT_TRUE(tavu_testing::PixelIs(button.grab().toImage(), {5, 5}, Qt::white, "no images"));
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button.IsHover());
}

TEST(ColumnTreeTest, TabbedTextsFillColumnsAndDividersFitTheText) {
  datlux::CColumnTreeCtrl tree;
  tree.resize(200, 150);
  tree.SetColumns({"a", "b", "c"}, {60, 60, 60});
  QTreeWidgetItem* top = tree.InsertItem("InBlock1\tinput\t12");
  QTreeWidgetItem* child = tree.InsertItem(QString("a very long field name\tstring\t4"), top);
  // A text of 200 letters placed below an item that stays collapsed, so it must not widen any
  // column.
  tree.InsertItem(QString(200, 'w') + "\thidden", child);
  tree.show();
  EXPECT_EQ(top->text(1), "input");
  EXPECT_EQ(top->text(2), "12");
  EXPECT_EQ(top->textAlignment(2) & Qt::AlignRight, Qt::AlignRight);

  // Children of collapsed items do not count.
  top->setExpanded(true);
  const QFontMetrics metrics = tree.fontMetrics();
  tree.OnHeaderDividerDoubleClicked(1);
  // The widest visible text in column 1 is "string"; "hidden" belongs to the collapsed level. 20
  // pixels are added as margin.
  EXPECT_EQ(tree.header()->sectionSize(1), metrics.horizontalAdvance("string") + 20);
  // Column 0 also has to hold the tree's indentation, which is two steps for a child of a
  // top-level item.
  tree.OnHeaderDividerDoubleClicked(0);
  EXPECT_EQ(tree.header()->sectionSize(0),
            metrics.horizontalAdvance("a very long field name") + 2 * tree.indentation() + 20);

  // Scrolling right stops at the total width minus the client width.
  tree.header()->resizeSection(2, 400);
  QApplication::processEvents();
  QScrollBar* bar = tree.horizontalScrollBar();
  bar->setValue(100000);
  EXPECT_EQ(bar->value(), tree.TotalWidth() - tree.viewport()->width());
  // Three columns of 20 pixels fit into the client area, so the scroll range must shrink back to
  // nothing.
  tree.SetColumns({"a", "b", "c"}, {20, 20, 20});
  QApplication::processEvents();
  EXPECT_EQ(tree.horizontalScrollBar()->maximum(), 0);
}

}  // namespace
