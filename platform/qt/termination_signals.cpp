#include "platform/qt/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <utility>

#include "platform/qt/gui_thread_check.h"

namespace platform::qt {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr size_t kSignalCount = std::size(kSignals);

// What the handler reads: lock-free atomics, which a signal handler may touch.
std::atomic<int> g_write_fd{-1};
std::atomic<bool> g_handled[kSignalCount];
// The dispositions replaced; only the GUI thread reads and writes them.
struct sigaction g_replaced[kSignalCount];

extern "C" void OnTerminationSignal(int signal) {
  const int savedErrno = errno;
  // Each of them takes its default action again: a second signal ends the process.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (g_handled[i].load()) sigaction(kSignals[i], &byDefault, nullptr);
  }
  const int fd = g_write_fd.load();
  if (fd >= 0) {
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal for the loop.
    [[maybe_unused]] const ssize_t written = write(fd, &number, 1);
  }
  errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int signal)> end, QObject* parent)
    : QObject(parent), end_(std::move(end)) {
  TAVU_DCHECK_GUI_THREAD();
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  notifier_ = new QSocketNotifier(read_fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
  g_write_fd.store(write_fd_);

  struct sigaction handler {};
  handler.sa_handler = &OnTerminationSignal;
  handler.sa_flags = SA_RESTART;
  sigemptyset(&handler.sa_mask);
  // One handler at a time: the others wait until it has set them back.
  for (int signal : kSignals) sigaddset(&handler.sa_mask, signal);
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (sigaction(kSignals[i], nullptr, &g_replaced[i]) != 0) continue;
    if (g_replaced[i].sa_handler == SIG_IGN) continue;
    g_handled[i].store(true);
    if (sigaction(kSignals[i], &handler, nullptr) != 0) g_handled[i].store(false);
  }
}

TerminationSignals::~TerminationSignals() {
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (!g_handled[i].exchange(false)) continue;
    sigaction(kSignals[i], &g_replaced[i], nullptr);
  }
  g_write_fd.store(-1);
  delete notifier_;
  if (read_fd_ >= 0) close(read_fd_);
  if (write_fd_ >= 0) close(write_fd_);
}

bool TerminationSignals::Handles(int signal) const {
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] == signal) return write_fd_ >= 0 && g_handled[i].load();
  }
  return false;
}

const char* TerminationSignals::Name(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "signal";
  }
}

void TerminationSignals::Read() {
  unsigned char number = 0;
  int first = 0;
  while (read(read_fd_, &number, 1) == 1) {
    if (first == 0) first = number;
  }
  if (first == 0 || ended_) return;
  ended_ = true;
  if (end_) end_(first);
}

}  // namespace platform::qt
