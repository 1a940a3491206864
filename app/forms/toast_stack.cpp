/*
 * Keeps a column of focus-free windows at the bottom right of the work area and moves them with
 * shared animations. Add lists a window, parks it below the monitor and leads to UpdatePositions,
 * which adds or drops the close-all window and sends each open window to its slot. A time-out,
 * Escape or a close event goes through Close to RemoveWindow, which lays out the rest again. The
 * order of FList decides the slots, and FTargets holds where each listed window was last sent. A
 * derived stack calls BeginDestroy in its own destructor.
 */
#include "app/forms/toast_stack.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "app/forms/main_window.h"
#include "app/foundation/sys_utils.h"
#include "platform/message_loop.h"
#include "platform/singletons.h"
#include "platform/timer.h"

namespace {

const QColor kToastFrameColor(160, 160, 160);

// The registry may already be gone when toasts go at finalization.
void CancelAnimationsOf(const QWidget* window) {
  if (auto* registry = platform::Singleton<TAnimationRegistry>::TryInstance()) {
    registry->CancelTarget(window);
  }
}

// The start time and ElapsedMs both read this clock, so a difference means something only between
// readings from the same source.
platform::Duration LoopNow() {
  platform::MessageLoop* loop = platform::MessageLoop::Current();
  return loop != nullptr ? loop->GetClock().Monotonic() : platform::DefaultClock().Monotonic();
}

}  // namespace

// ----- Animations -----

void TAnimationRegistry::AnimateBounds(int id, QWidget* target, const QRect& to, int durationMs) {
  // The target is also the parent, so the animation dies with its window and the QPointer in
  // FPending turns null. No start value is set: Qt takes the geometry at the start, so a window
  // caught in mid-slide moves on from where it is.
  auto* animation = new QPropertyAnimation(target, "geometry", target);
  animation->setDuration(durationMs);
  animation->setEndValue(to);
  animation->setEasingCurve(QEasingCurve::OutBack);
  auto& pending = FPending[id];
  std::erase_if(pending, [](const QPointer<QPropertyAnimation>& a) { return a.isNull(); });
  pending.emplace_back(animation);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TAnimationRegistry::Cancel(int id) {
  const auto it = FPending.find(id);
  if (it == FPending.end()) return;
  // Taken out of the map before stopping, because stop() emits signals: a handler that starts or
  // cancels animations can't disturb the list being walked.
  const auto pending = std::move(it->second);
  FPending.erase(it);
  for (const QPointer<QPropertyAnimation>& animation : pending) {
    if (animation) animation->stop();  // deletes it
  }
}

void TAnimationRegistry::CancelTarget(const QWidget* target) {
  for (auto& [id, pending] : FPending) {
    for (QPointer<QPropertyAnimation>& animation : pending) {
      if (animation && animation->targetObject() == target) animation->stop();
    }
    std::erase_if(pending, [](const QPointer<QPropertyAnimation>& a) { return a.isNull(); });
  }
}

int TAnimationRegistry::PendingCount(int id) const {
  const auto it = FPending.find(id);
  if (it == FPending.end()) return 0;
  return static_cast<int>(std::count_if(it->second.begin(), it->second.end(),
                                        [](const auto& a) { return !a.isNull(); }));
}

TAnimationRegistry& AnimationRegistry() {
  return platform::Singleton<TAnimationRegistry>::Instance();
}

// ----- The window -----

TToastWindowBase::TToastWindowBase(bool isCloseAllMode)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      FIsCloseAllMode(isCloseAllMode),
      FStartTime(LoopNow()) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
}

TToastWindowBase::~TToastWindowBase() {
  // ReleaseWindow clears FStack, so a released window makes no call here. One deleted while still
  // listed takes itself out, or the stack would keep a dangling pointer.
  if (TToastStackBase* stack = std::exchange(FStack, nullptr)) stack->ForgetWindow(this);
}

int TToastWindowBase::ElapsedMs() const {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(LoopNow() - FStartTime).count());
}

void TToastWindowBase::SetCloseTimeout(int ms) {
  ms = std::clamp(ms, 0, kMaxCloseTimeout);
  // Setting the value already armed must not restart the countdown.
  if (ms == FCloseTimeout && FCloseDelay) return;
  FCloseTimeout = ms;
  UpdateCloseTimeout();
}

void TToastWindowBase::UpdateCloseTimeout() {
  FCloseDelay.reset();  // the pending delay goes with its timer
  if (FCloseTimeout <= 0) return;
  FCloseDelay = std::make_unique<platform::Timer>();
  FCloseDelay->SetInterval(FCloseTimeout);
  // One shot: the timer is switched off before Close. Close leaves the deletion to deleteLater, so
  // the timer outlives its own callback.
  FCloseDelay->SetOnTimer([this] {
    FCloseDelay->SetEnabled(false);
    Close();
  });
}

void TToastWindowBase::Close() {
  // Set first, so that UpdatePositions gives this window no slot and closeEvent doesn't start a
  // second close.
  FClosed = true;
  if (FStack != nullptr) {
    FStack->RemoveWindow(this);
    return;
  }
  deleteLater();
}

void TToastWindowBase::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    Close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TToastWindowBase::closeEvent(QCloseEvent* event) {
  // The stack decides what closing means.
  event->ignore();
  if (!FClosed) Close();
}

void TToastWindowBase::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  painter.setPen(kToastFrameColor);
  // A one-pixel pen draws one pixel beyond the rectangle's width and height, so a 300 by 80 window
  // needs 299 by 79 to keep the right and bottom lines inside.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ----- The stack -----

TToastStackBase::TToastStackBase(int animationId, bool queuedUpdates)
    : FAnimationId(animationId), FQueuedUpdates(queuedUpdates) {
  // Made first, so that it is freed after the stack.
  AnimationRegistry();
}

TToastStackBase::~TToastStackBase() {
  // Queued updates are dropped before the list is torn down. The derived part is already gone
  // here, so OnWindowsChanged is the empty base version; only a BeginDestroy in the derived
  // destructor reaches the override.
  FWeak.InvalidateWeakPtrs();
  BeginDestroy();
}

void TToastStackBase::BeginDestroy() {
  if (FIsDestroying) return;
  // Set before closing, so that Add refuses new windows and UpdatePositions does nothing while the
  // list empties.
  FIsDestroying = true;
  CloseAll(false);
}

TToastWorkArea TToastStackBase::WorkArea() const {
  if (FWorkAreaProvider) return FWorkAreaProvider();
  QScreen* screen = nullptr;
  if (IMainWindow* main = ExistingMainWindow()) screen = main->MainScreen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  return {screen->availableGeometry(), screen->geometry().bottom() + 1};
}

QRect TToastStackBase::TargetGeometry(const TToastWindowBase* window) const {
  const auto it = FTargets.find(window);
  return it != FTargets.end() ? it->second : QRect();
}

void TToastStackBase::Add(TToastWindowBase* window) {
  if (window == nullptr || FIsDestroying) return;
  const TToastWorkArea workArea = WorkArea();
  // Make room: the stack stays below its share of the work area.
  const int areaHeight = std::max(1, workArea.Area.height());
  // The new window's height stands for every listed one, the close-all window included. With an
  // area 1000 high and toasts of 96, each takes 100: with five listed the share is 0.6 and nothing
  // goes; with six it reaches 0.7 and the oldest ordinary toast leaves.
  const double share = static_cast<double>(FList.size() + 1) * (window->height() + kSpacing) /
                       areaHeight;
  if (share >= kRoomLimit) {
    const auto oldest = std::find_if(FList.begin(), FList.end(),
                                     [](const TToastWindowBase* w) { return !w->IsCloseAllMode(); });
    if (oldest != FList.end()) RemoveWindow(*oldest);
  }
  window->SetStack(this);
  if (window->IsCloseAllMode()) {
    // The front of FList is the top slot, and UpdatePositions looks for the close-all window
    // there.
    FList.insert(FList.begin(), window);
  } else {
    FList.push_back(window);
  }
  // QRect::right() is the last column inside, hence the + 1: an area 1920 wide from 0 and a toast
  // of 300 give x = 1620.
  const QRect start(workArea.Area.right() + 1 - window->width(), workArea.MonitorBottom,
                    window->width(), window->height());
  window->setGeometry(start);
  FTargets[window] = start;
  window->show();
  OnWindowsChanged();
  if (!FQueuedUpdates) {
    UpdatePositions();
    return;
  }
  AsyncCallEx(0, FWeak.Bind([this] { UpdatePositions(); }));
}

void TToastStackBase::NewCloseAllWindow() { Add(CreateCloseAllWindow()); }

void TToastStackBase::UpdatePositions() {
  if (FInUpdating || FIsDestroying) return;
  // Blocks a nested layout in queued mode. The flag is lowered around the two calls below, because
  // both can lead back here and would otherwise return without doing their work.
  if (FQueuedUpdates) FInUpdating = true;
  struct TResetUpdating {
    bool& flag;
    ~TResetUpdating() { flag = false; }
  } reset{FInUpdating};

  if (!FList.empty() && !FList.front()->IsCloseAllMode()) {
    FInUpdating = false;
    NewCloseAllWindow();
    if (FQueuedUpdates) FInUpdating = true;
  } else if (FList.size() == 1 && FList.front()->IsCloseAllMode()) {
    FInUpdating = false;
    RemoveWindow(FList.front());
    // The nested update on the emptied list has already cancelled the animations and given the
    // notice.
    return;
  }

  std::vector<TToastWindowBase*> open;
  for (auto it = FList.rbegin(); it != FList.rend(); ++it) {
    if (!(*it)->IsClosed()) open.push_back(*it);
  }
  // Without this, an old and a new animation would both set the geometry of the same window.
  AnimationRegistry().Cancel(FAnimationId);
  const TToastWorkArea workArea = WorkArea();
  int top = workArea.Area.bottom() + 1;
  bool first = true;
  for (TToastWindowBase* window : open) {
    // The newest comes first and gets the lowest slot. With an area ending at 1040 and windows 96
    // high, the tops are 940, 840 and 740, each leaving 4 pixels free below the window.
    top -= window->height() + kSpacing;
    const QRect target(workArea.Area.right() + 1 - window->width(), top, window->width(),
                       window->height());
    FTargets[window] = target;
    AnimationRegistry().AnimateBounds(
        FAnimationId, window, target,
        first ? kInPositionAnimationDuration / 2 : kInPositionAnimationDuration);
    first = false;
  }
  OnWindowsChanged();
}

void TToastStackBase::RemoveWindow(TToastWindowBase* window) { RemoveWindow(window, true); }

void TToastStackBase::ForgetWindow(TToastWindowBase* window) { RemoveWindow(window, false); }

void TToastStackBase::RemoveWindow(TToastWindowBase* window, bool release) {
  try {
    const auto it = std::find(FList.begin(), FList.end(), window);
    if (it == FList.end()) return;
    CancelAnimationsOf(window);
    // Read before the window is hidden, which would cost it the activation.
    const bool wasActive = window->isActiveWindow();
    const auto index = it - FList.begin();
    FList.erase(it);
    FTargets.erase(window);
    if (wasActive && !FList.empty()) {
      // The index is from before the erase: removing entry 2 activates entry 1, and removing entry
      // 0 activates the new front.
      FList[index > 0 ? index - 1 : 0]->activateWindow();
    }
    if (release) ReleaseWindow(window);
    UpdatePositions();
  } catch (const std::exception&) {
    // A failed removal leaves the other toasts as they are.
  }
}

void TToastStackBase::ReleaseWindow(TToastWindowBase* window) {
  // Cleared first, since the destructor runs later, perhaps after the stack is gone. Deletion has
  // to wait because the caller may be the window's own Close.
  window->SetStack(nullptr);
  window->hide();
  window->deleteLater();
}

void TToastStackBase::CloseAll(bool animate) {
  // A copy, because closing changes FList. Each window is looked up again: once the last toast has
  // left, UpdatePositions removes the close-all window by itself.
  const std::vector<TToastWindowBase*> windows = FList;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    TToastWindowBase* window = *it;
    const auto listed = std::find(FList.begin(), FList.end(), window);
    if (listed == FList.end()) continue;
    if (animate) {
      window->Close();
      continue;
    }
    // This way passes by RemoveWindow, so nothing is laid out or activated between the windows.
    CancelAnimationsOf(window);
    FList.erase(listed);
    FTargets.erase(window);
    ReleaseWindow(window);
  }
  OnWindowsChanged();
}
