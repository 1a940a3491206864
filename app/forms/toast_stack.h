#pragma once
// The design the two toast stacks share: borderless windows that never take the focus, slide up
// from the bottom right of the work area, stack above each other (newest at the bottom, the one
// close-all window on top) and close themselves after their time-out. A stack lists its windows
// without owning them: a removed window frees itself after the current event. Time-outs and the
// stacks' timers run on the thread's platform::MessageLoop, position animations on Qt's. UI
// thread only.

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/weak_ptr.h"

class QPropertyAnimation;
namespace platform {
class Timer;
}

class TToastStackBase;

// Position animations by id: starting one under an id keeps it there until it ends or the id's
// pending animations are cancelled.
class TAnimationRegistry {
 public:
  // Animates target's geometry to `to` with the back easing curve.
  void AnimateBounds(int id, QWidget* target, const QRect& to, int durationMs);
  void Cancel(int id);
  // Every pending animation of target, whatever its id.
  void CancelTarget(const QWidget* target);
  int PendingCount(int id) const;

 private:
  std::map<int, std::vector<QPointer<QPropertyAnimation>>> FPending;
};

TAnimationRegistry& AnimationRegistry();

class TToastWindowBase : public QWidget {
 public:
  static constexpr int kMaxCloseTimeout = 2147483646;

  explicit TToastWindowBase(bool isCloseAllMode);
  ~TToastWindowBase() override;

  bool IsCloseAllMode() const { return FIsCloseAllMode; }
  bool IsClosed() const { return FClosed; }
  int CloseTimeout() const { return FCloseTimeout; }
  // Milliseconds since the window was made, on the loop's clock.
  int ElapsedMs() const;
  // Stores a changed time-out (capped) and rearms the delayed close; 0 never closes by itself.
  void SetCloseTimeout(int ms);
  TToastStackBase* Stack() const { return FStack; }
  void SetStack(TToastStackBase* stack) { FStack = stack; }
  // Marks the window closed and asks its stack to remove it.
  void Close();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // The one-pixel grey frame that stands for the drop shadow.
  void paintEvent(QPaintEvent* event) override;

 private:
  void UpdateCloseTimeout();

  int FCloseTimeout = 0;
  bool FClosed = false;
  bool FIsCloseAllMode;
  TToastStackBase* FStack = nullptr;
  platform::Duration FStartTime{};
  std::unique_ptr<platform::Timer> FCloseDelay;
};

// The work area toasts stack in and the bottom edge of its monitor.
struct TToastWorkArea {
  QRect Area;
  int MonitorBottom = 0;
};

class TToastStackBase {
 public:
  using TWorkAreaProvider = std::function<TToastWorkArea()>;

  static constexpr int kInPositionAnimationDuration = 1000;
  static constexpr int kSpacing = 4;
  // The share of the work area's height the stack stays below.
  static constexpr double kRoomLimit = 0.7;

  // queuedUpdates: Add runs UpdatePositions after the current event instead of inside.
  TToastStackBase(int animationId, bool queuedUpdates);
  virtual ~TToastStackBase();
  TToastStackBase(const TToastStackBase&) = delete;
  TToastStackBase& operator=(const TToastStackBase&) = delete;

  void Add(TToastWindowBase* window);
  void NewCloseAllWindow();
  void UpdatePositions();
  void RemoveWindow(TToastWindowBase* window);
  // Takes a window that is being destroyed out of the list.
  void ForgetWindow(TToastWindowBase* window);
  void CloseAll(bool animate);

  const std::vector<TToastWindowBase*>& Windows() const { return FList; }
  // Where the window was last sent; an empty rectangle for a window not listed.
  QRect TargetGeometry(const TToastWindowBase* window) const;
  // The screen that shows the main window by default.
  void SetWorkAreaProvider(TWorkAreaProvider provider) { FWorkAreaProvider = std::move(provider); }
  TToastWorkArea WorkArea() const;

 protected:
  virtual TToastWindowBase* CreateCloseAllWindow() = 0;
  // After a window was listed and after the positions were updated.
  virtual void OnWindowsChanged() {}
  // Tells the destructor of the derived stack to close its windows first.
  void BeginDestroy();
  bool IsDestroying() const { return FIsDestroying; }

 private:
  void RemoveWindow(TToastWindowBase* window, bool release);
  void ReleaseWindow(TToastWindowBase* window);

  int FAnimationId;
  bool FQueuedUpdates;
  bool FInUpdating = false;
  bool FIsDestroying = false;
  std::vector<TToastWindowBase*> FList;
  std::map<const TToastWindowBase*, QRect> FTargets;
  TWorkAreaProvider FWorkAreaProvider;
  // Queued updates do nothing once the stack begins its destruction.
  platform::WeakFactory<TToastStackBase> FWeak{this};
};
