/*
 * Builds the header controls, status bar and button row that windows embed, and ties a list's
 * rotation to the header. AddListHeaderControls must run first, because MakeListRotation takes the
 * struct it returns. The widgets belong to their Qt parent and are handed back as plain pointers,
 * while the rotation belongs to the caller through a unique_ptr. Nothing here follows the
 * connection state: the status text is worked out afresh at each ShowServerStatus call.
 */
#include "app/forms/chart_tools/tool_form_widgets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/client/proto_client.h"
#include "app/client/ui/main_dm.h"
#include "app/forms/screens/chart_rotation.h"
#include "app/foundation/ui/spin_edit.h"

namespace chart_tools_detail {

namespace {

constexpr int kMinRotationSeconds = 1;
constexpr int kMaxRotationSeconds = 1800;
constexpr int kDefaultRotationSeconds = 3;
constexpr char kConnectedText[] = "서버 접속 정상";
constexpr char kDisconnectedText[] = "서버 접속 끊김";

// The dialogs' answers: "확인" 1, "취소" 2.
constexpr int kOkResult = 1;
// Not the same as QDialog::Rejected, which is 0 and is what Esc gives, so a caller has to test for
// 1 instead of comparing with this value.
constexpr int kCancelResult = 2;

// The play and stop pictures of the data module's multimedia images, as the pick lists show them.
constexpr int kPlayImage = 0;
constexpr int kStopImage = 1;

QPushButton* NamedButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(name);
  return button;
}

QPushButton* ImageButton(QWidget* parent, const char* name, int image) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  button->setIcon(MainDM().MultiMediaImageList().Icon(image));
  return button;
}

}  // namespace

TListHeaderControls AddListHeaderControls(QWidget* parent, QHBoxLayout* layout) {
  TListHeaderControls controls;
  layout->addWidget(new QLabel(QString::fromUtf8("종목수:"), parent));
  controls.CountLabel = new QLabel(parent);
  controls.CountLabel->setObjectName("VisibleNodeCountLabel");
  layout->addWidget(controls.CountLabel);
  controls.StartButton = ImageButton(parent, "StartChartButton", kPlayImage);
  layout->addWidget(controls.StartButton);
  controls.StopButton = ImageButton(parent, "StopChartButton", kStopImage);
  controls.StopButton->setEnabled(false);
  layout->addWidget(controls.StopButton);
  controls.IntervalBox = new TSpTBXSpinEdit(parent);
  controls.IntervalBox->setObjectName("IntervalEdit");
  // A reference into the box itself, so the writes below configure it directly. The limits are in
  // place before the first value is set.
  TSpinValueOptions& options = controls.IntervalBox->ValueOptions();
  options.ValueType = TSpinValueType::Integer;
  options.Increment = 1;
  options.MinValue = kMinRotationSeconds;
  options.MaxValue = kMaxRotationSeconds;
  controls.IntervalBox->SetValueAsInteger(kDefaultRotationSeconds);
  layout->addWidget(controls.IntervalBox);
  return controls;
}

std::unique_ptr<TChartRotation> MakeListRotation(const TListHeaderControls& controls,
                                                 platform::qt::TVirtualStringTree* tree) {
  // The tree pointer is captured by the lambda and handed out on every call, so the tree has to
  // outlive the rotation.
  auto rotation = std::make_unique<TChartRotation>(
      [tree] { return tree; }, controls.IntervalBox, controls.StartButton, controls.StopButton,
      TRotationEnd::reStopsAtEnd, kMaxRotationSeconds);
  TChartRotation* target = rotation.get();
  // Both handlers hold a raw pointer to the rotation, and their connections last as long as the
  // buttons, not the rotation. The owner must therefore not let a click arrive after destroying
  // it.
  QObject::connect(controls.StartButton, &QPushButton::clicked, controls.StartButton,
                   [target] { target->Start(); });
  QObject::connect(controls.StopButton, &QPushButton::clicked, controls.StopButton,
                   [target] { target->Stop(); });
  return rotation;
}

QStatusBar* AddStatusBar(QWidget* parent, QVBoxLayout* layout) {
  auto* statusBar = new QStatusBar(parent);
  statusBar->setObjectName("StatusBar");
  statusBar->setSizeGripEnabled(false);
  // Appended at the end of the layout, so a window calls this after adding its list to get the bar
  // at the bottom.
  layout->addWidget(statusBar);
  return statusBar;
}

void ShowServerStatus(QStatusBar* statusBar) {
  // No timeout is passed, so the text stays until the next message replaces it.
  statusBar->showMessage(
      QString::fromUtf8(ProtoClient().IsConnected() ? kConnectedText : kDisconnectedText));
}

TDialogButtons AddDialogButtons(QDialog* dialog, QVBoxLayout* layout) {
  TDialogButtons buttons;
  auto* row = new QHBoxLayout;
  // The stretch takes up the free width and pushes both buttons to the right edge.
  row->addStretch(1);
  buttons.OkButton = NamedButton(dialog, "OkButton", "확인");
  buttons.CancelButton = NamedButton(dialog, "CancelButton", "취소");
  row->addWidget(buttons.OkButton);
  row->addWidget(buttons.CancelButton);
  layout->addLayout(row);
  // done() hides the dialog and makes a running exec() return the given number.
  QObject::connect(buttons.OkButton, &QPushButton::clicked, dialog,
                   [dialog] { dialog->done(kOkResult); });
  QObject::connect(buttons.CancelButton, &QPushButton::clicked, dialog,
                   [dialog] { dialog->done(kCancelResult); });
  return buttons;
}

}  // namespace chart_tools_detail
