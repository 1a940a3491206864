/*
 * Runs two modal dialogs, each through a static ShowForm that fills the form, blocks in exec(),
 * copies out what was entered, deletes the form and only then calls the callback. The callback
 * therefore works on copies and never on a live dialog. A dialog that is already visible is raised
 * instead, and that call returns the cancel result without using its callback. The price dialog
 * also cancels itself when it loses activation, and its box recomputes the step size before every
 * step.
 */
#include "app/forms/chart_tools/watch_stock_dialogs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/forms/chart_tools/tool_form_widgets.h"
#include "app/forms/form_accessor.h"
#include "app/foundation/data/stock_item.h"
#include "app/foundation/hoga_helper.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/text.h"

namespace {

constexpr char kBlankCaption[] = "빈줄 설정";
constexpr char kBlankLabel[] = "빈줄 문자열";
constexpr char kPriceLabel[] = "매수가";

// Integer halves of the size differences, as the windows place their dialogs.
void CentreOn(QWidget& dialog, const QWidget* base) {
  // Without a base the dialog is not moved from here.
  if (base == nullptr) return;
  const QPoint origin = base->mapToGlobal(QPoint(0, 0));
  // For a base at x 100 that is 900 wide and a dialog 300 wide, x becomes 100 + 600 / 2 = 400. A
  // dialog larger than its base gets a negative offset and overlaps it on both sides.
  dialog.move(origin.x() + (base->width() - dialog.width()) / 2,
              origin.y() + (base->height() - dialog.height()) / 2);
}

}  // namespace

// ----- TWatchStocksBlankSettingsForm -----

TWatchStocksBlankSettingsForm::TWatchStocksBlankSettingsForm() {
  setObjectName("WatchStocksBlankSettingsForm");
  setWindowTitle(QString::fromUtf8(kBlankCaption));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QString::fromUtf8(kBlankLabel), this));
  FBlankEdit = new QLineEdit(this);
  FBlankEdit->setObjectName("BlankEdit");
  // The line edit also cuts text set from code to this length, so a longer stored text is
  // shortened when the dialog opens.
  FBlankEdit->setMaxLength(kMaxBlankTextLength);
  row->addWidget(FBlankEdit, 1);
  layout->addLayout(row);
  const chart_tools_detail::TDialogButtons buttons =
      chart_tools_detail::AddDialogButtons(this, layout);
  FOkButton = buttons.OkButton;
  FCancelButton = buttons.CancelButton;
}

// The callback runs for cancel as well, with the text as it stood, so it has to check the result
// before using the text.
int TWatchStocksBlankSettingsForm::ShowForm(QWidget* baseWinControl, const std::string& blankText,
                                            TCallback callback) {
  // Checked before SingleForm is asked, so that a dialog still inside exec() is neither refilled
  // nor run a second time.
  if (TWatchStocksBlankSettingsForm* showing = ExistingWatchStocksBlankSettingsForm();
      showing != nullptr && showing->isVisible()) {
    showing->raise();
    return kWatchDialogCancel;
  }
  TWatchStocksBlankSettingsForm& form = SingleForm<TWatchStocksBlankSettingsForm>();
  CentreOn(form, baseWinControl);
  form.FBlankEdit->setText(QString::fromStdString(platform::Trim(blankText)));
  // Esc and the title bar end exec() with 0, which is mapped to kWatchDialogCancel here.
  const int result = form.exec() == kWatchDialogOk ? kWatchDialogOk : kWatchDialogCancel;
  // Read before the delete below, since the edit box goes with the form.
  const std::string text = platform::Trim(form.FBlankEdit->text().toStdString());
  delete &form;
  if (callback) callback(text, result);
  return result;
}

TWatchStocksBlankSettingsForm* ExistingWatchStocksBlankSettingsForm() {
  return ExistingForm<TWatchStocksBlankSettingsForm>();
}

// ----- TWatchStockPriceBox -----

TWatchStockPriceBox::TWatchStockPriceBox(QWidget* parent) : QSpinBox(parent) {
  setRange(0, TWatchStockBuyAvgPriceForm::kMaxPrice);
  setGroupSeparatorShown(true);
  setAlignment(Qt::AlignRight);
}

void TWatchStockPriceBox::stepBy(int steps) {
  TAVU_DCHECK_GUI_THREAD();
  // The tick is looked up from the value before the step, and one call uses it for all its steps.
  // If the unit at 10,000 were 50, stepBy(2) would give 10,100, even if another unit applied on
  // the way.
  setSingleStep(static_cast<int>(Utils::HogaHelper::THogaHelper::HogaUnit(value(), FIsKospi)));
  QSpinBox::stepBy(steps);
}

// ----- TWatchStockBuyAvgPriceForm -----

TWatchStockBuyAvgPriceForm::TWatchStockBuyAvgPriceForm() {
  setObjectName("WatchStockBuyAvgPriceForm");
  setWindowTitle(QString::fromUtf8(kPriceLabel));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QString::fromUtf8(kPriceLabel), this));
  FStockNameLabel = new QLabel(this);
  FStockNameLabel->setObjectName("StockNameLabel");
  // Keeps Qt from reading a name with markup characters as rich text.
  FStockNameLabel->setTextFormat(Qt::PlainText);
  top->addWidget(FStockNameLabel, 1);
  auto* closeButton = new QPushButton(QStringLiteral("X"), this);
  closeButton->setObjectName("CloseButton");
  top->addWidget(closeButton);
  layout->addLayout(top);
  FPriceBox = new TWatchStockPriceBox(this);
  FPriceBox->setObjectName("PriceEdit");
  layout->addWidget(FPriceBox);
  const chart_tools_detail::TDialogButtons buttons =
      chart_tools_detail::AddDialogButtons(this, layout);
  FOkButton = buttons.OkButton;
  FCancelButton = buttons.CancelButton;
  connect(closeButton, &QPushButton::clicked, this, [this] { done(kWatchDialogCancel); });
}

// Unlike the blank-row dialog, this one calls the callback only for the OK result.
int TWatchStockBuyAvgPriceForm::ShowForm(QWidget* baseWinControl, const TWatchStockData& data,
                                         TCallback callback) {
  if (TWatchStockBuyAvgPriceForm* showing = ExistingWatchStockBuyAvgPriceForm();
      showing != nullptr && showing->isVisible()) {
    showing->raise();
    showing->activateWindow();
    return kWatchDialogCancel;
  }
  TWatchStockBuyAvgPriceForm& form = SingleForm<TWatchStockBuyAvgPriceForm>();
  form.FData = data;
  CentreOn(form, baseWinControl);
  form.FStockItem = StockItems().Find(data.StockCode);
  // An unknown code leaves the name empty and the box on the Kospi ticks, which is also the box's
  // default.
  form.FStockNameLabel->setText(
      QString::fromStdString(form.FStockItem ? form.FStockItem->StockName() : std::string()));
  form.FPriceBox->SetIsKospi(!form.FStockItem || form.FStockItem->IsKospi());
  // An AvgPrice of 0 counts as no purchase price. A row with 68000 opens with 68000, while a row
  // with 0 opens with whatever GetC returns for its code.
  const int64_t price = data.AvgPrice != 0 ? data.AvgPrice : StockItems().GetC(data.StockCode);
  form.FPriceBox->setValue(static_cast<int>(price));
  const int result = form.exec() == kWatchDialogOk ? kWatchDialogOk : kWatchDialogCancel;
  // A typed value outside the range is clamped, not dropped.
  form.FPriceBox->interpretText();
  const int avgPrice = form.FPriceBox->value();
  // FData is part of the form, so the row is copied out before the form is deleted.
  const TWatchStockData row = form.FData;
  delete &form;
  if (result == kWatchDialogOk && callback) callback(row, avgPrice);
  return result;
}

// Closes the dialog with the cancel result once the user activates another window.
void TWatchStockBuyAvgPriceForm::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || !isVisible()) return;
  // Losing activation counts only after the dialog has been active once. Without the flag, an
  // activation change during opening could close it before it was usable.
  if (isActiveWindow()) {
    FWasActive = true;
  } else if (FWasActive) {
    done(kWatchDialogCancel);
  }
}

TWatchStockBuyAvgPriceForm* ExistingWatchStockBuyAvgPriceForm() {
  return ExistingForm<TWatchStockBuyAvgPriceForm>();
}
