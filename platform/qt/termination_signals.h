#pragma once
// The signals that ask a program to end, handed to the Qt event loop of the thread that installs
// them, so that the program can end as its user would end it (closing its windows, saving what it
// keeps) instead of being cut off where it stands: SIGTERM (the desktop session's end, kill),
// SIGINT (Ctrl+C in its terminal) and SIGHUP (its terminal closed).
//
// The first of them calls `end` from the event loop. From then on each of them has its default
// action again, so a second one ends the process at once, should the first end hang. A signal
// that was ignored when the object was made (SIGINT of a shell's background job, SIGHUP under
// nohup) stays ignored. The signal handler itself only writes the signal's number into a pipe.
// One object at a time per process; GUI thread, with the application object made.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace platform::qt {

class TerminationSignals final : public QObject {
 public:
  explicit TerminationSignals(std::function<void(int signal)> end, QObject* parent = nullptr);
  // Gives back the dispositions it replaced.
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // Whether the handler took each of the signals (false for one that stays ignored, and when the
  // pipe could not be made).
  bool Handles(int signal) const;

  // "SIGTERM", "SIGINT" or "SIGHUP"; "signal" for any other.
  static const char* Name(int signal);

 private:
  void Read();

  std::function<void(int)> end_;
  int read_fd_ = -1;
  int write_fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  bool ended_ = false;
};

}  // namespace platform::qt
