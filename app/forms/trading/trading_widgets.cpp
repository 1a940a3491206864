/*
 * Builds and updates the widgets of an order window. The New... functions create named children of
 * a given parent, the Fit... functions size them from their font, and the setters then bring
 * values and colours into them. The coloured number setters differ only in where the direction
 * comes from and leave the formatting to SetLabelValue. DesignList lays out a list's columns, and
 * PostToLoop defers work to the message loop.
 */
#include "app/forms/trading/trading_widgets.h"

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <algorithm>

#include "app/foundation/ui/label_texts.h"
#include "app/foundation/ui/spin_edit.h"
#include "app/foundation/ui/ui_utils.h"
#include "platform/message_loop.h"
#include "platform/qt/virtual_tree.h"

namespace TavuTradingUi {

namespace {

// The editor's own margins and caret around its text.
constexpr int kEditorTextMargin = 8;
// The small buttons take their caption's width and this, not the style's default push-button
// width, which would squeeze the panel's captions.
constexpr int kSmallButtonPadding = 12;
// Keeps buttons with a one-character caption wide enough to click.
constexpr int kSmallButtonMinWidth = 22;

}  // namespace

// QColor::name() gives "#rrggbb", the form that the style sheets in TabStyle need.
QString RgbName(unsigned rgb) { return QColor(QRgb(rgb)).name(); }

// Given a parent, Qt deletes the label together with it, so callers must not free it themselves.
// The same holds for the other New... functions.
QLabel* NewLabel(QWidget* parent, const char* name, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(name);
  return label;
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(name);
  // A click then leaves the keyboard focus where it was, for example in the box being edited.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

TSpTBXSpinEdit* NewSpinEdit(QWidget* parent, const char* name) {
  auto* edit = new TSpTBXSpinEdit(parent);
  edit->setObjectName(name);
  // SetBoxValue clamps to this same range, so the two must change together.
  edit->ValueOptions().MinValue = 0;
  edit->ValueOptions().MaxValue = kMaxBoxValue;
  edit->SetValueAsInteger(0);
  edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return edit;
}

QWidget* NewPanel(QWidget* parent, const char* name) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  return panel;
}

void FitButtonToCaption(QPushButton* button) {
  // A caption 30 pixels wide gives 42, one of 5 pixels gives the minimum of 22. The width is
  // fixed, so a later change of caption or font needs another call.
  button->setFixedWidth(std::max(
      kSmallButtonMinWidth, button->fontMetrics().horizontalAdvance(button->text()) +
                                kSmallButtonPadding));
}

// Asks the style for the size of a spin box around a text of this width, since frame and step
// buttons differ between styles. Only the minimum width is set, so a layout may still stretch the
// box.
void FitBoxTo(QAbstractSpinBox* box, const char* longest) {
  QStyleOptionSpinBox option;
  option.initFrom(box);
  option.frame = box->hasFrame();
  option.buttonSymbols = box->buttonSymbols();
  option.subControls =
      QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp |
      QStyle::SC_SpinBoxDown;
  const QFontMetrics metrics = box->fontMetrics();
  const QSize text(metrics.horizontalAdvance(QString::fromLatin1(longest)) + kEditorTextMargin,
                   metrics.height());
  box->setMinimumWidth(
      box->style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, box).width());
}

int64_t BoxValue(const TSpTBXSpinEdit* box) {
  return box != nullptr ? static_cast<int64_t>(box->ValueAsInteger()) : 0;
}

void SetBoxValue(TSpTBXSpinEdit* box, int64_t value) {
  if (box == nullptr) return;
  // Clamping has to come before the cast to int: 3,000,000,000 becomes 1,000,000,000 here, whereas
  // the cast alone could not hold it.
  const int64_t clamped = std::clamp<int64_t>(value, 0, kMaxBoxValue);
  if (BoxValue(box) != clamped) box->SetValueAsInteger(static_cast<int>(clamped));
}

void SetWidgetColour(QWidget* widget, unsigned rgb) {
  if (widget == nullptr) return;
  QPalette palette = widget->palette();
  // Which role paints the background depends on the kind of widget: Window for plain panels, Base
  // for entry fields, Button for push buttons. All three are set so that one function serves them
  // all.
  palette.setColor(QPalette::Window, QColor(QRgb(rgb)));
  palette.setColor(QPalette::Base, QColor(QRgb(rgb)));
  palette.setColor(QPalette::Button, QColor(QRgb(rgb)));
  // A plain child widget does not paint its palette background without this.
  widget->setAutoFillBackground(true);
  widget->setPalette(palette);
}

// Unlike SetText and SetWidgetColour, this needs a label that is not null.
void SetFontRgb(QLabel* label, unsigned rgb) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor(QRgb(rgb)));
  label->setPalette(palette);
}

void SetText(QLabel* label, const std::string& text) {
  if (label != nullptr && label->text() != ToQ(text)) label->setText(ToQ(text));
}

void SetCompared(QLabel* label, double value, double reference, int decimals,
                 std::string_view suffix, bool plus) {
  // The direction comes from value against reference; SetSigned takes it from the value alone, and
  // SetPlain passes 0 for no direction.
  SetLabelValue(label, CompareUpDown(value, reference), value, decimals, plus, false, suffix, false,
                true);
}

void SetSigned(QLabel* label, double value, int decimals, std::string_view suffix, bool plus) {
  SetLabelValue(label, ValueUpDown(value), value, decimals, plus, false, suffix, false, true);
}

void SetPlain(QLabel* label, double value, int decimals, std::string_view suffix) {
  SetLabelValue(label, 0, value, decimals, false, false, suffix, false, false);
}

void SetChangeMark(QLabel* label, double change) {
  // Only the sign is handed on, so a change of 350 and one of 5 give the same mark.
  SetLabelSignedInt(label,
                    change > 0   ? 1
                    : change < 0 ? -1
                                 : 0,
                    QColor(QRgb(kRiseColor)), QColor(QRgb(kFallColor)));
  // Has to follow the call above, so that an unchanged price leaves the label empty whatever was
  // set for 0.
  if (change == 0) label->clear();
}

void DesignList(platform::qt::TVirtualStringTree& tree, int columnCount, const TListColumn* visible,
                size_t visibleCount) {
  using platform::qt::TVTColumnOption;
  using platform::qt::TVTHeaderOption;
  auto& columns = tree.Header().Columns();
  // Starts from nothing, so a repeated call does not append a second set of columns.
  columns.Clear();
  for (int i = 0; i < columnCount; ++i) {
    auto& column = columns.Add();
    auto options = column.Options();
    options.Exclude(TVTColumnOption::coVisible);
    column.SetOptions(options);
  }
  int position = 0;
  for (size_t i = 0; i < visibleCount; ++i) {
    const TListColumn& design = visible[i];
    // Index must be below columnCount, as only that many columns were added above.
    auto& column = columns[design.Index];
    column.SetText(design.Caption);
    column.SetWidth(design.Width);
    auto options = column.Options();
    options.Include(TVTColumnOption::coVisible);
    column.SetOptions(options);
    // The position follows the order of the array while the column index stays: entries with the
    // indexes 5 and 2 appear first and second but are still addressed as 5 and 2.
    column.SetPosition(position++);
  }
  tree.Header().SetOptions({TVTHeaderOption::hoVisible});
  tree.SetDefaultNodeHeight(22);
}

QString TabStyle(bool selected, unsigned selectedColor) {
  if (selected) {
    return QString(
               "QLabel { font-weight: bold; color: %1; border: 0; border-bottom: 2px solid %1; }")
        .arg(RgbName(selectedColor));
  }
  return QString("QLabel { font-weight: bold; color: %1; border: 0; border-bottom: 1px solid %2; }")
      .arg(RgbName(kTabTextColor), RgbName(kTabBorderColor));
}

// With a loop the task runs after this call has returned, so whatever it captures must live until
// then. Without one it has finished before the return, so callers must not count on the delay.
void PostToLoop(std::function<void()> task) {
  if (platform::MessageLoop* loop = platform::MessageLoop::Current()) {
    loop->Post(std::move(task));
  } else {
    task();
  }
}

}  // namespace TavuTradingUi
