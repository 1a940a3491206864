/*
 * Applies the text, colour and transparency rules of foundation_ui to Qt widgets, and adds helpers
 * for rounded masks, closing windows and watching combo boxes. The label functions build on each
 * other: a value is formatted, then given its mark and colour, and written only where the label
 * differs. The functions keep no state of their own; what persists is held by the widgets.
 */
#include "app/foundation/ui/ui_utils.h"

#include "app/foundation/ui/label_texts.h"
#include "app/foundation/ui/window_layout.h"
#include "platform/qt/qt_text.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegion>
#include <QTextDocument>
#include <QTextEdit>

#include <vector>

using platform::qt::ToQString;

namespace {

constexpr int kEditTextInset = 5;


void SetFontColour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  // Setting a palette makes the label update, so an unchanged colour is skipped; labels may be
  // refreshed often with the same value.
  if (palette.color(QPalette::WindowText) == colour) return;
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

}  // namespace

void SetLabelUpDownText(QLabel* label, int upDownCode, std::string_view text, bool mark,
                        bool colour, bool emptyIfZero) {
  if (label == nullptr) return;
  foundation_ui::TRgb rgb;
  // With colour off or an unknown code the label keeps the colour it had, which may come from an
  // earlier value.
  if (colour && foundation_ui::UpDownColor(upDownCode, rgb)) SetFontColour(label, QColor(rgb.r, rgb.g, rgb.b));
  const QString shown = ToQString(foundation_ui::LabelUpDownText(upDownCode, text, mark, emptyIfZero));
  if (label->text() != shown) label->setText(shown);
}

// emptyIfZero is used twice: for formatting the number and again for the finished text. Code 2
// with 12.5, one decimal, plus and a percent suffix first gives +12.5%, and then the up mark goes
// in front.
void SetLabelValue(QLabel* label, int upDownCode, double value, int decimals, bool plus,
                   bool emptyIfZero, std::string_view suffix, bool mark, bool colour) {
  SetLabelUpDownText(label, upDownCode, FormatValueText(value, decimals, plus, emptyIfZero, suffix),
                     mark, colour, emptyIfZero);
}

void SetLabelSignedInt(QLabel* label, int value, const QColor& upColour, const QColor& downColour) {
  if (label == nullptr) return;
  label->setText(ToQString(UpDownMarkOfInt(value)));
  SetFontColour(label, value >= 1 ? upColour : value < 0 ? downColour : QColor(Qt::black));
}

void SetWindowTransparency(QWidget* window, bool enable, int percent) {
  if (window == nullptr) return;
  // Disabled means fully opaque whatever the percentage; enabled with 40 gives alpha 153 and so
  // opacity 0.6.
  const int alpha = enable ? foundation_ui::TransparencyAlpha(percent) : 255;
  window->setWindowOpacity(alpha / 255.0);
}

// The mask is a fixed region made from the present size, so it has to be set again after a resize.
void SetRoundRegion(QWidget* control, int cornerWidth, int cornerHeight) {
  if (control == nullptr) return;
  QPainterPath path;
  // The arguments are the full width and height of the corner ellipse, while Qt wants radii: 20
  // becomes 10.
  path.addRoundedRect(control->rect(), cornerWidth / 2.0, cornerHeight / 2.0);
  control->setMask(QRegion(path.toFillPolygon().toPolygon()));
  // Edits also get an inset, so that their text keeps clear of the cut corners. QLineEdit has
  // margins of its own; the other two, which share no common edit class with it, take the margin
  // on their document.
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setTextMargins(kEditTextInset, kEditTextInset, kEditTextInset, kEditTextInset);
  } else if (auto* text = qobject_cast<QTextEdit*>(control)) {
    text->document()->setDocumentMargin(kEditTextInset);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    plain->document()->setDocumentMargin(kEditTextInset);
  }
  control->update();
}

void CloseOtherForms(QWidget* keep) {
  // Collected before anything is closed, since closing one window may free others. A QPointer
  // turns null when that happens.
  std::vector<QPointer<QWidget>> others;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    // Only the program's own windows: no menus, tool tips or windows owned by another window.
    if (window == keep || window->parentWidget() != nullptr) continue;
    const Qt::WindowType type = window->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
    others.emplace_back(window);
  }
  for (auto it = others.rbegin(); it != others.rend(); ++it) {
    if (!*it) continue;  // freed by closing an earlier one
    (*it)->close();
    // close() only hides a window without WA_DeleteOnClose, and a window may refuse it;
    // deleteLater frees it in either case.
    if (*it) (*it)->deleteLater();
  }
}

void WatchEditableBox(QComboBox* box, QObject* filter) {
  box->installEventFilter(filter);
  // The inner line edit receives its own key and focus events, so the filter is needed there too.
  // A box that becomes editable later needs another call.
  if (box->lineEdit() != nullptr) box->lineEdit()->installEventFilter(filter);
}

bool IsEditableBoxEvent(const QComboBox* box, const QObject* watched) {
  // The null check matters because lineEdit() is null for a box that is not editable, and a null
  // watched object would otherwise match it.
  return watched != nullptr && (watched == box || watched == box->lineEdit());
}
