/*
 * Pairs each thread with a flag that the thread raises as its last step; Start and Running first
 * reap the flagged entries, so a finished thread is freed without waiting for the others.
 */
#include "platform/workers.h"

#include <utility>

#include "platform/exceptions.h"

namespace platform {

void Workers::Start(std::function<void(std::stop_token stop)> task) {
  JoinEnded();
  Worker& worker = workers_.emplace_back();
  worker.thread = std::jthread([&worker, task = std::move(task)](std::stop_token stop) {
    RunGuarded("Workers.Task", [&] { task(std::move(stop)); });
    worker.ended.store(true, std::memory_order_release);
  });
}

void Workers::JoinAll() {
  // Every stop request goes out before the first join, so the tasks wind down side by side.
  for (Worker& worker : workers_) worker.thread.request_stop();
  workers_.clear();  // joins
}

size_t Workers::Running() {
  JoinEnded();
  return workers_.size();
}

void Workers::JoinEnded() {
  workers_.remove_if([](Worker& worker) {
    if (!worker.ended.load(std::memory_order_acquire)) return false;
    worker.thread.join();
    return true;
  });
}

}  // namespace platform
