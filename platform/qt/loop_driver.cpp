#include "platform/qt/loop_driver.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdint>

namespace platform::qt {

LoopDriver::LoopDriver(MessageLoop& loop, QObject* parent) : QObject(parent), loop_(loop) {
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  notifier_ = new QSocketNotifier(wake_fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    uint64_t count;
    while (read(wake_fd_, &count, sizeof count) == sizeof count) {
    }
    Pump();
  });
  deadline_.setSingleShot(true);
  deadline_.setTimerType(Qt::PreciseTimer);
  connect(&deadline_, &QTimer::timeout, this, [this] { Pump(); });

  const int fd = wake_fd_;
  loop_.SetWakeUp([fd] {
    const uint64_t one = 1;
    // A full counter still wakes the reader, so a failed write loses nothing.
    [[maybe_unused]] auto written = write(fd, &one, sizeof one);
  });
}

LoopDriver::~LoopDriver() {
  loop_.SetWakeUp(nullptr);
  delete notifier_;
  notifier_ = nullptr;
  close(wake_fd_);
}

void LoopDriver::Pump() {
  loop_.ProcessDue();
  if (loop_.QuitRequested()) {
    // Unconditional: quit() would first ask every window to close, and one that refuses would
    // keep the loop running.
    QCoreApplication::exit(0);
    return;
  }
  ArmTimer();
}

void LoopDriver::ArmTimer() {
  auto next = loop_.NextDeadline();
  if (!next) {
    deadline_.stop();
    return;
  }
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - loop_.GetClock().Monotonic());
  deadline_.start(static_cast<int>(std::max<int64_t>(wait.count(), 0)));
}

}  // namespace platform::qt
