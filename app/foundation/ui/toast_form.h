#pragma once
// The toast: a small borderless window that stays on top over a target window, shows one line
// and closes by itself. It is shown without taking the focus and frees itself when it closes.
// Its close timer runs on the thread's platform::MessageLoop (a QTimer when the thread has
// none), which must outlive the toast. UI thread only.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "platform/message_manager.h"
#include "platform/message_subscriptions.h"

class QLabel;
class QTimer;
namespace platform {
class Timer;
}

class TToastForm final : public QWidget {
 public:
  // Called from the destructor with the toast being destroyed.
  using TFormDestroyEvent = std::function<void(TToastForm* toast)>;

  explicit TToastForm(QWidget* parent = nullptr);
  ~TToastForm() override;

  // Places the toast over targetForm (the primary screen when null) and shows msg for
  // autoCloseMS milliseconds (0 or less: until closed) with the alpha alphaValue (0 to 255);
  // with closeOtherToasts every other toast closes.
  void ShowForm(QWidget* targetForm, const std::string& msg, int autoCloseMS, int alphaValue,
                bool closeOtherToasts, TFormDestroyEvent formDestroyEvent);

  QLabel* MsgLabel() const { return msg_label_; }
  const std::string& Msg() const { return msg_; }

 private:
  void StartAutoClose(int ms);

  QLabel* msg_label_;
  std::string msg_;
  QPointer<QWidget> target_form_;
  TFormDestroyEvent form_destroy_event_;
  std::unique_ptr<platform::Timer> auto_close_timer_;
  QTimer* auto_close_qtimer_ = nullptr;
  // The close requests of other toasts; they end first in the destructor.
  platform::TMessageSubscriptions subscriptions_;
};

// Every toast but the one carried closes.
class TMsgCloseToastForm final : public platform::TMessage<TToastForm*> {
 public:
  using TMessage::TMessage;
};

// Every toast closes.
class TMsgCloseAllToastForm final : public platform::TMessageBase {};

// A new toast without owner, shown by ShowForm with the same arguments.
TToastForm* ShowToast(QWidget* targetForm, const std::string& msg, int autoCloseMS, int alphaValue,
                      bool closeOtherToasts, TToastForm::TFormDestroyEvent formDestroyEvent = nullptr);
