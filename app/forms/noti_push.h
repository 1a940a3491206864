#pragma once
// The push toasts: TNotiPushForm shows one notice (TPushMsgInfo) under a yellow top bar, or is
// the stack's close-all window; TNotiPushStack (NotiPushStack()) stacks them like the fill
// toasts, updates positions after the current event and closes a notice after 60 s. A click on
// a notice's text or picture closes it and then sends TMsgNotiPushClick. UI thread only.

#include "app/foundation/data/login_push_types.h"
#include "app/forms/toast_stack.h"

class QLabel;
class QPushButton;

class TNotiPushForm final : public TToastWindowBase {
 public:
  static constexpr int kClientWidth = 359;
  static constexpr int kClientHeight = 108;
  static constexpr int kCloseAllHeight = 30;
  static constexpr int kMessageTimeoutMs = 60000;
  static constexpr unsigned kTopBarColor = 0xFFEE32;
  static constexpr int kMsgImageSize = 48;
  static constexpr int kLiveStreamImage = 1;

  TNotiPushForm(bool isCloseAllMode, const TPushMsgInfo& pushMsgInfo);

  const TPushMsgInfo& PushMsgInfo() const { return FPushMsgInfo; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMessage();
  void BuildCloseAll();
  // Closes, then sends the notice's click after the current event.
  void ClickMessage();

  TPushMsgInfo FPushMsgInfo;
  QLabel* FTitleLabel = nullptr;
  QLabel* FTimeLabel = nullptr;
  QLabel* FCloseImage = nullptr;
  QLabel* FMsgImage = nullptr;
  QLabel* FBodyLabel = nullptr;
};

class TNotiPushStack final : public TToastStackBase {
 public:
  static constexpr int kAnimationId = 111;

  TNotiPushStack();
  ~TNotiPushStack() override;

  TNotiPushForm* New(const TPushMsgInfo& pushMsgInfo, bool isCloseAllMode);
  TNotiPushForm* New(const TPushMsgInfo& pushMsgInfo);
  TNotiPushForm* New(bool isCloseAllMode);

 protected:
  TToastWindowBase* CreateCloseAllWindow() override;
};

// The process-wide push stack, made on first use and freed at finalization.
TNotiPushStack& NotiPushStack();
