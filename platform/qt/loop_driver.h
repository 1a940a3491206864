#pragma once
// Runs a platform::MessageLoop inside the Qt event loop of the same thread: posted work wakes Qt
// through an eventfd, and one QTimer stands for the loop's next deadline. A Quit() of the loop
// ends the Qt event loop (and any nested in it) without asking the windows to close.

#include <QObject>
#include <QTimer>

#include "platform/message_loop.h"

class QSocketNotifier;

namespace platform::qt {

class LoopDriver final : public QObject {
 public:
  explicit LoopDriver(MessageLoop& loop, QObject* parent = nullptr);
  ~LoopDriver() override;

 private:
  void Pump();
  void ArmTimer();

  MessageLoop& loop_;
  int wake_fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  QTimer deadline_;
};

}  // namespace platform::qt
