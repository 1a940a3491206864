#include "app/foundation/ui/spin_edit.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <string>
#include <vector>

namespace {

// Records the keys that reach it: the ones its child did not consume.
class KeyRecorder : public QWidget {
 public:
  std::vector<int> keys;

 protected:
  void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

class SpinEditTest : public ::testing::Test {
 protected:
  void SetUp() override { parent_.show(); }

  std::string Text() const { return edit_->text().toStdString(); }
  int Caret() const { return edit_->findChild<QLineEdit*>()->cursorPosition(); }

  KeyRecorder parent_;
  TSpTBXSpinEdit* edit_ = new TSpTBXSpinEdit(&parent_);
};

TEST_F(SpinEditTest, TypedDigitsShowThousandsSeparatorsWithTheCaretAfterTheLastDigit) {
  edit_->SetValueAsInteger(0);
  QTest::keyClicks(edit_, "1234567");
  EXPECT_EQ(Text(), "1,234,567");
  EXPECT_EQ(Caret(), 9);
  EXPECT_EQ(edit_->ValueAsInteger(), 1234567);
  EXPECT_DOUBLE_EQ(edit_->ValueOptions().Value, 1234567);

  // A digit typed in the middle keeps the caret behind it.
  edit_->findChild<QLineEdit*>()->setCursorPosition(1);
  QTest::keyClicks(edit_, "9");
  EXPECT_EQ(Text(), "19,234,567");
  EXPECT_EQ(Caret(), 2);
  // A letter is no number: the value stays.
  QTest::keyClicks(edit_, "x");
  EXPECT_EQ(Text(), "19,234,567");
  EXPECT_EQ(edit_->ValueAsInteger(), 19234567);
  // Enter and leaving the box keep the text.
  QTest::keyClick(edit_, Qt::Key_Return);
  QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(edit_, &focusOut);
  EXPECT_EQ(Text(), "19,234,567");
}

TEST_F(SpinEditTest, UpAndDownKeysRaiseTheirEventsThenStepAndAreConsumed) {
  std::vector<std::string> events;
  edit_->SetOnUpClick([&](TSpTBXSpinEdit* sender) { events.push_back("up " + std::to_string(sender->ValueAsInteger())); });
  edit_->SetOnDownClick([&](TSpTBXSpinEdit* sender) { events.push_back("down " + std::to_string(sender->ValueAsInteger())); });
  edit_->ValueOptions().Increment = 1;
  edit_->SetValueAsInteger(999);

  QTest::keyClick(edit_, Qt::Key_Up);
  EXPECT_EQ(Text(), "1,000");
  EXPECT_EQ(Caret(), 5);
  QTest::keyClick(edit_, Qt::Key_Down);
  QTest::keyClick(edit_, Qt::Key_Down);
  EXPECT_EQ(Text(), "998");
  EXPECT_EQ(events, (std::vector<std::string>{"up 999", "down 1000", "down 999"}));
  EXPECT_TRUE(parent_.keys.empty());

  // The buttons do the same; limits hold when set.
  edit_->ValueOptions().MinValue = 0;
  edit_->ValueOptions().MaxValue = 998;
  edit_->stepBy(1);
  EXPECT_EQ(Text(), "998");
  EXPECT_EQ(events.back(), "up 998");
}

TEST_F(SpinEditTest, FloatValuesShowTheirDecimalsAndAreNotReformattedWhileTyping) {
  edit_->ValueOptions().ValueType = TSpinValueType::Float;
  edit_->ValueOptions().Decimal = 2;
  edit_->ValueOptions().Increment = 0.5;
  edit_->SetValueAsExtended(1234.5);
  EXPECT_EQ(Text(), "1,234.50");
  EXPECT_EQ(Caret(), 8);
  QTest::keyClick(edit_, Qt::Key_Up);
  EXPECT_EQ(Text(), "1,235.00");
  QTest::keyClicks(edit_, "7");
  EXPECT_EQ(Text(), "1,235.007");
  EXPECT_DOUBLE_EQ(edit_->ValueAsExtended(), 1235.007);
}

// Laid out beside other controls, a box takes the room its widest value needs: the abstract box
// alone gave it the width of a blank, and its digit was cut in half.
TEST_F(SpinEditTest, ALaidOutBoxShowsItsWidestValueWhole) {
  struct Case {
    double min, max;
    int value;
    const char* widest;
  };
  for (const Case& c : {Case{1, 1800, 3, "1,800"}, Case{0, 0, 71000, "71,000"}}) {
    SCOPED_TRACE(c.widest);
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* box = new TSpTBXSpinEdit(&window);
    box->ValueOptions().MinValue = c.min;
    box->ValueOptions().MaxValue = c.max;
    box->SetValueAsInteger(c.value);
    layout->addWidget(box);
    layout->addStretch(1);
    window.resize(600, 40);
    window.show();
    QCoreApplication::processEvents();
    const QLineEdit* edit = box->findChild<QLineEdit*>();
    EXPECT_GE(edit->width(), QFontMetrics(edit->font()).horizontalAdvance(c.widest));
  }
}

}  // namespace
