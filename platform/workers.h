#pragma once
// Threads an owner starts for blocking work (an HTTP request, a file upload) and keeps: each task
// runs on a thread of its own, and the owner's end (or JoinAll) asks every one to stop and waits
// for it, so no task outlives what it was started for. A task that can end early watches its stop
// token. A task hands its result to the loop by posting (guarded by the owner's WeakFactory or a
// bridge); it never touches loop-thread objects. Start, JoinAll and Running: the owner's thread.

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <stop_token>
#include <thread>

namespace platform {

class Workers {
 public:
  Workers() = default;
  ~Workers() { JoinAll(); }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Runs task on a new thread; the threads of tasks that have ended are joined first.
  void Start(std::function<void(std::stop_token stop)> task);
  // Asks every task started so far to stop and waits for it.
  void JoinAll();
  // The tasks started and not yet joined.
  size_t Running();

 private:
  struct Worker {
    std::atomic<bool> ended{false};  // set by the worker's last step
    std::jthread thread;
  };
  void JoinEnded();

  std::list<Worker> workers_;  // list: a running thread keeps its node's address
};

}  // namespace platform
