/*
 * Shows order notifications as toasts and keeps a countdown value for each. A window always builds
 * two pages, message and close-all, and its mode selects one of them. New puts windows on the
 * stack, and OnWindowsChanged runs a shared timer for as long as a window is open; each tick
 * writes the remaining time into the progress bars. The client core reaches the stack only through
 * a small forwarder, which has to be installed once by InstallNotificationWindowStack.
 */
#include "app/forms/notification_windows.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "app/foundation/ui/ui_utils.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/singletons.h"
#include "platform/timer.h"

namespace {

using OpenApi::Types::TOrderType;

constexpr char kCloseAllCaption[] = "모두 닫기";
constexpr int kTimeoutBarHeight = 2;

// Sells in blue, buys in red, anything else in black.
int OrderTypeUpDownCode(TOrderType orderType) {
  switch (orderType) {
    case TOrderType::otSell:
      return 1;
    case TOrderType::otBuy:
      return 2;
    default:
      return 0;
  }
}

QLabel* NewNotiLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The installed stack of the client core: the process-wide window stack.
class TNotificationWindowForwarder final : public INotificationStack {
 public:
  // Looks the stack up on each call and keeps no pointer to it. Whoever owns the forwarder can
  // therefore release it without touching the stack.
  void New(const TNotiData& notiData) override { NotificationWindowStack().New(notiData); }
};

}  // namespace

TNotificationWindow::TNotificationWindow(bool isCloseAllMode, const TNotiData& notiData)
    : TToastWindowBase(isCloseAllMode), FNotiData(notiData) {
  setObjectName("NotificationWindow");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);

  FPageControl = new QStackedWidget(this);
  FPageControl->setObjectName("PageControl");
  layout->addWidget(FPageControl, 1);

  FMessageGrid = new QWidget(FPageControl);
  FMessageGrid->setObjectName("MessageGrid");
  // The grid and its four labels share one filter, because a press on a label has to be told apart
  // from a press on the area around it.
  FMessageGrid->installEventFilter(this);
  auto* grid = new QGridLayout(FMessageGrid);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(0);
  FTitleLabel = NewNotiLabel("TitleLabel", FMessageGrid);
  FTitleLabel->setFixedWidth(kTitleWidth);
  FTitleLabel->setAlignment(Qt::AlignCenter);
  // The title spans the three rows on the left, with one detail line beside it in each row.
  grid->addWidget(FTitleLabel, 0, 0, 3, 1);
  static constexpr const char* kDetailNames[] = {"Detail1Label", "Detail2Label", "Detail3Label"};
  for (int row = 0; row < 3; ++row) {
    FDetailLabels[row] = NewNotiLabel(kDetailNames[row], FMessageGrid);
    grid->addWidget(FDetailLabels[row], row, 1);
  }
  for (QLabel* label : {FTitleLabel, FDetailLabels[0], FDetailLabels[1], FDetailLabels[2]}) {
    label->installEventFilter(this);
  }
  FPageControl->addWidget(FMessageGrid);

  auto* closeAllPage = new QWidget(FPageControl);
  closeAllPage->setObjectName("CloseAllPage");
  auto* closeAllLayout = new QVBoxLayout(closeAllPage);
  closeAllLayout->setContentsMargins(2, 2, 2, 2);
  FCloseAllButton = new QPushButton(QString::fromUtf8(kCloseAllCaption), closeAllPage);
  FCloseAllButton->setObjectName("CloseAllButton");
  FCloseAllButton->setFocusPolicy(Qt::NoFocus);
  closeAllLayout->addWidget(FCloseAllButton);
  FPageControl->addWidget(closeAllPage);
  connect(FCloseAllButton, &QPushButton::clicked, this, [this] {
    // The stack is asked for when the click comes. A window without one ignores the click.
    if (TToastStackBase* stack = Stack()) stack->CloseAll(false);
  });

  FTimeoutProgressBar = new QProgressBar(this);
  FTimeoutProgressBar->setObjectName("TimeoutProgressBar");
  FTimeoutProgressBar->setFixedHeight(kTimeoutBarHeight);
  FTimeoutProgressBar->setTextVisible(false);
  FTimeoutProgressBar->setVisible(false);
  layout->addWidget(FTimeoutProgressBar);

  if (isCloseAllMode) {
    SetCloseTimeout(0);
    // Index 0 is the message page and 1 the close-all page, following the order in which they were
    // added above.
    FPageControl->setCurrentIndex(1);
    // The hidden message page must not make the window taller.
    FMessageGrid->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setFixedSize(kClientWidth, kCloseAllHeight);
  } else {
    SetCloseTimeout(kMessageTimeoutMs);
    FPageControl->setCurrentIndex(0);
    setFixedSize(kClientWidth, kClientHeight);
    // The bar counts in milliseconds and starts full, so UpdateTimeoutBars can write the remaining
    // time without converting it.
    FTimeoutProgressBar->setRange(0, kMessageTimeoutMs);
    FTimeoutProgressBar->setValue(kMessageTimeoutMs);
  }
  // Runs in both modes. A close-all window made with empty data fills the labels of its hidden
  // page, which does no harm to what is seen.
  const int code = OrderTypeUpDownCode(FNotiData.OrderType);
  SetLabelUpDownText(FTitleLabel, code, FNotiData.TitleText, false, true, false);
  SetLabelUpDownText(FDetailLabels[0], code, FNotiData.DetailText1, false, true, false);
  SetLabelUpDownText(FDetailLabels[1], code, FNotiData.DetailText2, false, true, false);
  SetLabelUpDownText(FDetailLabels[2], code, FNotiData.DetailText3, false, true, false);
}

bool TNotificationWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress) return TToastWindowBase::eventFilter(watched, event);
  // The labels take no clicks; the grid around them closes the toast.
  if (watched == FMessageGrid) Close();
  // Consuming the press matters for the labels: a press that a label ignored would travel on to
  // its parent, the grid, and close the toast. The filter does not look at which button was
  // pressed.
  return true;
}

// ----- The stack -----

TNotificationStack::TNotificationStack()
    : TToastStackBase(kAnimationId, false),
      FTimeoutProgressTimer(std::make_unique<platform::Timer>()) {
  // The timer starts disabled and is switched on by OnWindowsChanged, so it does not tick while
  // there is nothing to count down.
  FTimeoutProgressTimer->SetEnabled(false);
  FTimeoutProgressTimer->SetInterval(kTimeoutProgressMs);
  FTimeoutProgressTimer->SetOnTimer([this] { UpdateTimeoutBars(); });
}

TNotificationStack::~TNotificationStack() {
  // The timer's callback uses this object, so the timer is destroyed before the windows are dealt
  // with. From here on the pointer is null, which OnWindowsChanged and ProgressTimerRunning check
  // for.
  FTimeoutProgressTimer.reset();
  BeginDestroy();
}

// Creates the window and hands it to the base stack through Add. The other overloads end up here,
// with an empty notice or with the message mode filled in.
TNotificationWindow* TNotificationStack::New(const TNotiData& notiData, bool isCloseAllMode) {
  TAVU_DCHECK_GUI_THREAD();
  auto* window = new TNotificationWindow(isCloseAllMode, notiData);
  Add(window);
  return window;
}

// The overload that the forwarder calls. It drops the window pointer that the two-argument form
// returns.
void TNotificationStack::New(const TNotiData& notiData) { New(notiData, false); }

TNotificationWindow* TNotificationStack::New(bool isCloseAllMode) {
  TAVU_DCHECK_GUI_THREAD();
  return New(TNotiData(), isCloseAllMode);
}

TToastWindowBase* TNotificationStack::CreateCloseAllWindow() {
  return new TNotificationWindow(true, TNotiData());
}

bool TNotificationStack::ProgressTimerRunning() const {
  TAVU_DCHECK_GUI_THREAD();
  return FTimeoutProgressTimer && FTimeoutProgressTimer->Enabled();
}

void TNotificationStack::OnWindowsChanged() {
  // Null once destruction has begun, when there is no timer left to switch.
  if (!FTimeoutProgressTimer) return;
  // Closed windows can still be in the list, so its size alone does not tell whether something is
  // open. Two closed windows and one open one keep the timer running, three closed ones stop it.
  const bool anyOpen = std::any_of(Windows().begin(), Windows().end(),
                                   [](const TToastWindowBase* w) { return !w->IsClosed(); });
  FTimeoutProgressTimer->SetEnabled(anyOpen);
}

void TNotificationStack::UpdateTimeoutBars() {
  TAVU_DCHECK_GUI_THREAD();
  for (TToastWindowBase* window : Windows()) {
    if (window->IsCloseAllMode()) continue;
    // The cast relies on every window of this stack other than the close-all one being a
    // TNotificationWindow, which holds for those that New adds.
    auto* noti = static_cast<TNotificationWindow*>(window);
    // With a timeout of 5000 ms and 1200 ms elapsed the bar shows 3800. QProgressBar ignores
    // values below its minimum, so without the clamp a late tick at 5300 ms would leave the last
    // positive value standing instead of 0.
    noti->TimeoutProgressBar()->setValue(
        std::max(0, noti->CloseTimeout() - noti->ElapsedMs()));
  }
}

TNotificationStack& NotificationWindowStack() {
  return platform::Singleton<TNotificationStack>::Instance();
}

// The shared pointer owns only the forwarder, and the window stack remains a process-wide
// singleton. Installing does not create that stack, as the forwarder first asks for it when a
// notice arrives.
void InstallNotificationWindowStack() {
  SetNotificationStack(std::make_shared<TNotificationWindowForwarder>());
}
