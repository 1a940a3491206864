/*
 * Keeps the number in options_.Value and the text of the line edit in step. In an integer box
 * every change of the text, typed or set by code, passes through TextChanged, which stores the
 * number read and writes the text back with separators; a float box leaves the text as typed and
 * reads its number on demand. Keys and buttons meet in UpClick and DownClick, which raise the
 * handler, step, and show the result through ShowText.
 */
#include "app/foundation/ui/spin_edit.h"

#include "app/foundation/ui/spin_edit_text.h"
#include "platform/format.h"
#include "platform/qt/qt_text.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>
#include <cmath>
#include <limits>

using platform::qt::ToQString;

namespace {

// Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. The clamp comes before the cast because
// casting a double outside the int range is undefined: 3e9 gives 2147483647. NaN and the
// infinities give 0.
int ToInt(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp(std::trunc(value), static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}

}  // namespace

TSpTBXSpinEdit::TSpTBXSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
  // Set before the signal is connected, so this first text does not run through TextChanged.
  lineEdit()->setText(QStringLiteral("0"));
  connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) { TextChanged(text); });
}

int TSpTBXSpinEdit::ValueAsInteger() const {
  return foundation_ui::ReadIntegerText(text().toStdString(), ToInt(options_.Value));
}

void TSpTBXSpinEdit::SetValueAsInteger(int value) {
  options_.Value = value;
  ShowText(ValueText(value));
}

double TSpTBXSpinEdit::ValueAsExtended() const { return foundation_ui::ReadFloatText(text().toStdString()); }

void TSpTBXSpinEdit::SetValueAsExtended(double value) {
  options_.Value = value;
  ShowText(ValueText(value));
}

std::string TSpTBXSpinEdit::ValueText(double value) const {
  if (options_.ValueType == TSpinValueType::Integer) return platform::Format("%.0n", ToInt(value));
  return platform::Format("%.*n", options_.Decimal, value);
}

QSize TSpTBXSpinEdit::sizeHint() const {
  // The abstract box knows no values of its own and would leave room for one blank alone.
  ensurePolished();
  const QFontMetrics metrics(fontMetrics());
  int width = metrics.horizontalAdvance(lineEdit()->text());
  if (options_.MaxValue > options_.MinValue) {
    for (const double limit : {options_.MinValue, options_.MaxValue}) {
      // With limits 1 and 1800 and a 3 shown, the width is that of "1,800", so the box need not
      // grow while stepping.
      width = std::max(width, metrics.horizontalAdvance(ToQString(ValueText(limit))));
    }
  }
  width += metrics.horizontalAdvance(QLatin1Char(' ')) + 2;  // a blank and the caret
  QStyleOptionSpinBox option;
  initStyleOption(&option);
  return style()->sizeFromContents(QStyle::CT_SpinBox, &option,
                                   QSize(width, lineEdit()->sizeHint().height()), this);
}

QSize TSpTBXSpinEdit::minimumSizeHint() const { return sizeHint(); }

void TSpTBXSpinEdit::UpClick() {
  // The handler still reads the old value. Step reads the box only afterwards, so a value set by
  // the handler is the one that is stepped.
  if (on_up_click_) on_up_click_(this);
  Step(1);
}

void TSpTBXSpinEdit::DownClick() {
  if (on_down_click_) on_down_click_(this);
  Step(-1);
}

void TSpTBXSpinEdit::stepBy(int steps) {
  // Only the sign counts: a request for 10 steps moves by one Increment and raises the handler
  // once.
  if (steps > 0) UpClick();
  if (steps < 0) DownClick();
}

QAbstractSpinBox::StepEnabled TSpTBXSpinEdit::stepEnabled() const {
  if (isReadOnly()) return StepNone;
  return StepUpEnabled | StepDownEnabled;
}

void TSpTBXSpinEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
    if (!isReadOnly()) event->key() == Qt::Key_Up ? UpClick() : DownClick();
    // Accepted in a read-only box too, so the key never goes on to the parent.
    event->accept();
    return;
  }
  QAbstractSpinBox::keyPressEvent(event);
}

void TSpTBXSpinEdit::Step(int direction) {
  const bool isInteger = options_.ValueType == TSpinValueType::Integer;
  double value = (isInteger ? ValueAsInteger() : ValueAsExtended()) + direction * options_.Increment;
  // Limits act on stepping alone; a typed number beyond them stays until the next step pulls it
  // into the range.
  if (options_.MaxValue > options_.MinValue) value = std::clamp(value, options_.MinValue, options_.MaxValue);
  if (isInteger) {
    SetValueAsInteger(ToInt(value));
  } else {
    SetValueAsExtended(value);
  }
}

void TSpTBXSpinEdit::TextChanged(const QString& text) {
  // The setText below raises textChanged again; the flag stops that inner call.
  if (reformatting_ || options_.ValueType != TSpinValueType::Integer) return;
  QLineEdit* edit = lineEdit();
  const std::string typed = text.toStdString();
  const int caret = static_cast<int>(text.left(edit->cursorPosition()).toUtf8().size());
  const foundation_ui::TIntegerEdit result =
      foundation_ui::ReformatIntegerEdit(typed, caret, ToInt(options_.Value));
  options_.Value = result.value;
  if (result.text == typed) return;
  reformatting_ = true;
  edit->setText(ToQString(result.text));
  // Typing 5 after "1,234" gives "1,2345" with the caret at 6, behind five digits; the new text
  // "12,345" has its fifth digit end at 6. Set after setText, which moves the caret to the end.
  edit->setCursorPosition(result.caret);
  reformatting_ = false;
}

void TSpTBXSpinEdit::ShowText(const std::string& text) {
  QLineEdit* edit = lineEdit();
  edit->setText(ToQString(text));  // an integer box reads it back through TextChanged
  edit->setCursorPosition(static_cast<int>(edit->text().size()));
  updateGeometry();  // a longer text may need more room
}
