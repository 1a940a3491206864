#include "platform/data_changes.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/message_loop.h"
#include "platform/task_runner.h"

namespace platform {
namespace {

struct Waiter {
  TaskRunner runner;
  std::function<void()> wake;
};

// The count and whether anyone waits for it to move are sequentially consistent with each
// other: a change and a wait that race see at least one of the other's writes.
std::atomic<uint64_t> g_data_changes{0};
std::atomic<bool> g_waiting{false};

std::mutex& WaitersMutex() {
  static auto* mutex = new std::mutex;  // used until the very end of the process
  return *mutex;
}
// Guarded by WaitersMutex().
std::vector<Waiter>& Waiters() {
  static auto* waiters = new std::vector<Waiter>;
  return *waiters;
}

void WakeWaiters() {
  std::vector<Waiter> woken;
  {
    std::scoped_lock lock(WaitersMutex());
    woken.swap(Waiters());
    g_waiting.store(false);
  }
  // Posted outside the lock: a post wakes the loop, whose driver must not wait for a waiter.
  for (Waiter& waiter : woken) waiter.runner.Post(std::move(waiter.wake));
}

}  // namespace

uint64_t DataChangeCount() { return g_data_changes.load(); }

void NoteDataChange() {
  g_data_changes.fetch_add(1);
  if (g_waiting.load()) WakeWaiters();
}

void WakeOnDataChange(uint64_t seen, std::function<void()> wake) {
  MessageLoop* loop = MessageLoop::Current();
  if (loop == nullptr || !wake) return;
  {
    std::scoped_lock lock(WaitersMutex());
    Waiters().push_back({loop->GetTaskRunner(), std::move(wake)});
    g_waiting.store(true);
  }
  if (g_data_changes.load() != seen) WakeWaiters();
}

}  // namespace platform
