/*
 * Tests the helpers that write to real widgets: label text and colour, window opacity, rounded
 * masks and closing other windows. The label test reuses one label throughout, so each step also
 * shows what the previous one left behind, and its order matters.
 */
#include "app/foundation/ui/ui_utils.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {

// Reads the palette role that the label helpers set.
QColor FontColour(const QLabel& label) { return label.palette().color(QPalette::WindowText); }

TEST(UiUtilsTest, LabelValueGetsTextMarkAndColourOfItsCode) {
  QLabel label;
  SetLabelValue(&label, 2, 12.5, 1, true, false, "%", true, true);
  EXPECT_EQ(label.text(), QString::fromUtf8("▲+12.5%"));
  EXPECT_EQ(FontColour(label), QColor(255, 0, 0));

  // The mark is switched off, so the minus comes from the value and only the colour comes from
  // code 1.
  SetLabelValue(&label, 1, -3, 0, true, false, "", false, true);
  EXPECT_EQ(label.text(), QString::fromUtf8("-3"));
  EXPECT_EQ(FontColour(label), QColor(0, 0, 255));

  SetLabelUpDownText(&label, 7, "0", true, true, true);  // unknown code: colour stays
  EXPECT_EQ(label.text(), "");
  EXPECT_EQ(FontColour(label), QColor(0, 0, 255));

  SetLabelSignedInt(&label, -4, Qt::magenta, Qt::darkGreen);
  EXPECT_EQ(label.text(), QString::fromUtf8("▼"));
  EXPECT_EQ(FontColour(label), QColor(Qt::darkGreen));
  // Zero belongs to neither direction: the mark is removed and the colour returns to black,
  // whatever the two colours passed.
  SetLabelSignedInt(&label, 0, Qt::magenta, Qt::darkGreen);
  EXPECT_EQ(label.text(), "");
  EXPECT_EQ(FontColour(label), QColor(Qt::black));
}

TEST(UiUtilsTest, TransparencyAndRoundRegion) {
  QWidget window;
  window.resize(100, 40);
  SetWindowTransparency(&window, true, 40);
  EXPECT_NEAR(window.windowOpacity(), 153 / 255.0, 0.005);
  SetWindowTransparency(&window, false, 40);
  EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);

  QLineEdit edit;
  edit.resize(120, 30);
  SetRoundRegion(&edit, 20, 20);
  // A corner ellipse of 20 has radius 10 around (10, 10); (1, 1) is about 12.7 away and so
  // outside.
  EXPECT_FALSE(edit.mask().contains(QPoint(1, 1)));
  EXPECT_TRUE(edit.mask().contains(QPoint(60, 15)));
  EXPECT_EQ(edit.textMargins(), QMargins(5, 5, 5, 5));
}

TEST(UiUtilsTest, CloseOtherFormsFreesEveryOtherTopLevelWindow) {
  QWidget keep;
  keep.show();
  QPointer<QWidget> shown = new QWidget;
  shown->show();
  // Never shown, yet still a top-level window, so it must be freed too.
  QPointer<QWidget> hidden = new QWidget;
  QPointer<QDialog> owned = new QDialog(&keep);  // belongs to the kept window
  owned->show();

  CloseOtherForms(&keep);
  // The windows are freed by deferred deletion, which no running event loop delivers here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(shown);
  EXPECT_FALSE(hidden);
  EXPECT_TRUE(owned);
  EXPECT_TRUE(keep.isVisible());
}

}  // namespace
