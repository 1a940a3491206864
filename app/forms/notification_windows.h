#pragma once
// The fill toasts: TNotificationWindow shows one order fill (a title cell and three lines coloured
// by the order's side) or, as the stack's one close-all window, the "모두 닫기" button;
// TNotificationStack (NotificationWindowStack()) stacks them, closes a fill toast after 10 s and
// moves the hidden time-out bars every 33 ms. Installed as the client core's NotificationStack().
// UI thread only.

#include <memory>

#include "app/client/notification_stack.h"
#include "app/forms/toast_stack.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class TNotificationStack;

class TNotificationWindow final : public TToastWindowBase {
 public:
  static constexpr int kClientWidth = 238;
  static constexpr int kClientHeight = 72;
  static constexpr int kCloseAllHeight = 30;
  static constexpr int kMessageTimeoutMs = 10000;
  static constexpr int kTitleWidth = 70;

  TNotificationWindow(bool isCloseAllMode, const TNotiData& notiData);

  const TNotiData& NotiData() const { return FNotiData; }
  QProgressBar* TimeoutProgressBar() const { return FTimeoutProgressBar; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TNotiData FNotiData;
  QStackedWidget* FPageControl = nullptr;
  QWidget* FMessageGrid = nullptr;
  QLabel* FTitleLabel = nullptr;
  QLabel* FDetailLabels[3] = {};
  QPushButton* FCloseAllButton = nullptr;
  QProgressBar* FTimeoutProgressBar = nullptr;
};

class TNotificationStack final : public TToastStackBase, public INotificationStack {
 public:
  static constexpr int kAnimationId = 123;
  static constexpr int kTimeoutProgressMs = 33;

  TNotificationStack();
  ~TNotificationStack() override;

  TNotificationWindow* New(const TNotiData& notiData, bool isCloseAllMode);
  void New(const TNotiData& notiData) override;
  TNotificationWindow* New(bool isCloseAllMode);

  bool ProgressTimerRunning() const;
  // Sets every message window's bar to its time left.
  void UpdateTimeoutBars();

 protected:
  TToastWindowBase* CreateCloseAllWindow() override;
  void OnWindowsChanged() override;

 private:
  std::unique_ptr<platform::Timer> FTimeoutProgressTimer;
};

// The process-wide fill stack, made on first use and freed at finalization.
TNotificationStack& NotificationWindowStack();
// Makes the fill stack the client core's NotificationStack().
void InstallNotificationWindowStack();
