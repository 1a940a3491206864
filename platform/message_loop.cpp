#include "platform/message_loop.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/exceptions.h"
#include "platform/thread_check.h"

namespace platform {
namespace {

thread_local MessageLoop* t_current_loop = nullptr;

constexpr Duration kMinimumInterval = std::chrono::milliseconds(1);

// Completion of a Synchronize call: signalled when the posted task has run or was dropped.
struct SyncState {
  std::mutex mutex;  // guards done and ok
  std::condition_variable changed;
  bool done = false;
  bool ok = false;
};

// Destroyed with the posted task, whether it ran or not.
struct SyncSignal {
  explicit SyncSignal(std::shared_ptr<SyncState> s) : state(std::move(s)) {}
  ~SyncSignal() {
    std::scoped_lock lock(state->mutex);
    state->done = true;
    state->changed.notify_all();
  }
  std::shared_ptr<SyncState> state;
};

// "MessageLoop", or "MessageLoop|file:line" of the post.
std::string Where(const SourceLocation& from) {
  std::string where = "MessageLoop";
  if (from.line() == 0) return where;
  where += '|';
  where += from.file_name();
  where += ':';
  where += std::to_string(from.line());
  return where;
}

}  // namespace

MessageLoop::MessageLoop(Clock& clock)
    : clock_(clock),
      thread_(std::this_thread::get_id()),
      link_(std::make_shared<detail::LoopLink>(this, static_cast<detail::LoopPostTarget*>(this))) {
  if (!t_current_loop) {
    t_current_loop = this;
    is_current_ = true;
  }
  clock_.AddListener(this);
}

MessageLoop::~MessageLoop() {
  {
    // Waits for a post under way through a task runner; none comes after.
    std::scoped_lock lock(link_->mutex);
    link_->loop = nullptr;
    link_->target = nullptr;
  }
  clock_.RemoveListener(this);
  std::vector<std::function<void()>> hooks;
  {
    std::scoped_lock lock(mutex_);
    hooks.swap(destruction_hooks_);
  }
  for (auto& hook : hooks) RunGuarded("MessageLoop.Destroy", hook);

  // Dropped work is destroyed outside the lock: its captures may post or signal waiters.
  std::deque<Immediate> posted;
  std::map<Key, Scheduled> scheduled;
  {
    std::scoped_lock lock(mutex_);
    posted.swap(posted_);
    scheduled.swap(scheduled_);
    timers_.clear();
    wake_ = nullptr;
  }
  posted.clear();
  scheduled.clear();
  if (is_current_) t_current_loop = nullptr;
}

MessageLoop* MessageLoop::Current() { return t_current_loop; }

TaskRunner TaskRunner::For(MessageLoop* loop) {
  return loop != nullptr ? loop->GetTaskRunner() : TaskRunner();
}

void MessageLoop::Post(Task task) { PostFrom(std::move(task), Duration::zero(), From{}); }

void MessageLoop::PostDelayed(Task task, Duration delay) {
  PostFrom(std::move(task), delay, From{});
}

void MessageLoop::PostFrom(Task task, Duration delay, From from) {
  std::scoped_lock lock(mutex_);
  if (delay > Duration::zero()) {
    Schedule(Key{clock_.Monotonic() + delay, next_sequence_++},
             Scheduled{std::move(task), 0, Duration{0}, false, from});
    WakeLocked();
    return;
  }
  // A queue with work in it has its wake-up on the way, or a loop that is still taking work: a
  // burst of posts costs one wake-up.
  const bool was_empty = posted_.empty();
  posted_.push_back({Key{clock_.Monotonic(), next_sequence_++}, std::move(task), from});
  if (was_empty || sleeping_) WakeLocked();
}

TimerId MessageLoop::StartTimer(Duration interval, Task task, TimerKind kind) {
  interval = std::max(interval, kMinimumInterval);
  std::scoped_lock lock(mutex_);
  const TimerId id = next_timer_++;
  Key key{clock_.Monotonic() + interval, next_sequence_++};
  timers_[id] = key;
  Schedule(key, Scheduled{std::move(task), id, interval, kind == TimerKind::Periodic});
  WakeLocked();
  return id;
}

bool MessageLoop::KillTimer(TimerId id) {
  std::scoped_lock lock(mutex_);
  auto it = timers_.find(id);
  if (it == timers_.end()) return false;
  scheduled_.erase(it->second);
  timers_.erase(it);
  return true;
}

bool MessageLoop::IsTimerActive(TimerId id) const {
  std::scoped_lock lock(mutex_);
  return timers_.count(id) != 0;
}

bool MessageLoop::Synchronize(const Task& task) {
  if (IsLoopThread()) return RunGuarded("MessageLoop.Synchronize", task);

  auto state = std::make_shared<SyncState>();
  auto signal = std::make_shared<SyncSignal>(state);
  Post([task, signal] {
    const bool ok = RunGuarded("MessageLoop.Synchronize", task);
    std::scoped_lock lock(signal->state->mutex);
    signal->state->ok = ok;
  });
  signal.reset();
  std::unique_lock lock(state->mutex);
  state->changed.wait(lock, [&] { return state->done; });
  return state->ok;
}

void MessageLoop::Quit() {
  std::scoped_lock lock(mutex_);
  quit_ = true;
  WakeLocked();
}

bool MessageLoop::QuitRequested() const {
  std::scoped_lock lock(mutex_);
  return quit_;
}

void MessageLoop::Run() {
  TAVU_DCHECK_LOOP_THREAD(*this);
  for (;;) {
    ProcessDue();
    std::unique_lock lock(mutex_);
    if (quit_) break;
    auto earliest = EarliestLocked();
    const Duration now = clock_.Monotonic();
    if (earliest && earliest->due <= now) continue;
    const uint64_t seen = next_sequence_;
    auto something_new = [&] { return quit_ || next_sequence_ != seen; };
    const bool timed = earliest && clock_.AdvancesByItself();
    const auto until = std::chrono::steady_clock::now() +
                       (timed ? earliest->due - now : Duration::zero());
    // A post wakes the loop only while sleeping_ is set; whoever wakes it clears the flag.
    while (!something_new()) {
      sleeping_ = true;
      if (!timed) {
        work_arrived_.wait(lock);
      } else if (work_arrived_.wait_until(lock, until) == std::cv_status::timeout) {
        sleeping_ = false;
        break;
      }
      sleeping_ = false;
    }
  }
  std::scoped_lock lock(mutex_);
  quit_ = false;
}

size_t MessageLoop::ProcessDue() {
  TAVU_DCHECK_LOOP_THREAD(*this);
  uint64_t limit;
  {
    std::scoped_lock lock(mutex_);
    limit = next_sequence_;
  }
  size_t ran = 0;
  Task task;
  From from;
  while (TakeDue(clock_.Monotonic(), limit, task, from)) {
    try {
      task();
    } catch (...) {
      ReportException(Where(from), std::current_exception());
    }
    task = nullptr;
    ++ran;
    if (QuitRequested()) break;
  }
  return ran;
}

bool MessageLoop::WaitForWork(std::chrono::steady_clock::time_point until) {
  std::unique_lock lock(mutex_);
  const uint64_t seen = next_sequence_;
  auto arrived = [&] { return !posted_.empty() || next_sequence_ != seen; };
  // As in Run(): a post wakes the loop only while sleeping_ is set.
  while (!arrived()) {
    sleeping_ = true;
    const bool timedOut = work_arrived_.wait_until(lock, until) == std::cv_status::timeout;
    sleeping_ = false;
    if (timedOut) break;
  }
  return arrived();
}

std::optional<Duration> MessageLoop::NextDeadline() {
  std::scoped_lock lock(mutex_);
  auto earliest = EarliestLocked();
  if (!earliest) return std::nullopt;
  return earliest->due;
}

void MessageLoop::SetWakeUp(std::function<void()> wake) {
  TAVU_DCHECK_LOOP_THREAD(*this);
  std::scoped_lock lock(mutex_);
  wake_ = std::move(wake);
  WakeLocked();
}

void MessageLoop::AddDestructionHook(std::function<void()> hook) {
  std::scoped_lock lock(mutex_);
  destruction_hooks_.push_back(std::move(hook));
}

void MessageLoop::Schedule(Key key, Scheduled item) { scheduled_.emplace(key, std::move(item)); }

std::optional<MessageLoop::Key> MessageLoop::EarliestLocked() const {
  std::optional<Key> earliest;
  if (!posted_.empty()) earliest = posted_.front().key;
  if (!scheduled_.empty() && (!earliest || scheduled_.begin()->first < *earliest)) {
    earliest = scheduled_.begin()->first;
  }
  return earliest;
}

bool MessageLoop::TakeDue(Duration now, uint64_t limit, Task& out, From& from) {
  std::scoped_lock lock(mutex_);
  const bool posted_first =
      !posted_.empty() && (scheduled_.empty() || posted_.front().key < scheduled_.begin()->first);
  if (posted_first) {
    const Key key = posted_.front().key;
    if (key.due > now || key.sequence >= limit) return false;
    out = std::move(posted_.front().task);
    from = posted_.front().from;
    posted_.pop_front();
    return true;
  }
  if (scheduled_.empty()) return false;
  auto it = scheduled_.begin();
  if (it->first.due > now || it->first.sequence >= limit) return false;
  Scheduled item = std::move(it->second);
  const Key key = it->first;
  scheduled_.erase(it);
  from = item.from;
  if (!item.timer) {
    out = std::move(item.task);
    return true;
  }
  if (!item.periodic) {
    timers_.erase(item.timer);
    out = std::move(item.task);
    return true;
  }
  // A periodic timer keeps its rhythm; after a stall of the real clock it fires once and waits
  // a full interval, as window timers do.
  Duration next = key.due + item.interval;
  if (next <= now) next = now + item.interval;
  const Key next_key{next, next_sequence_++};
  timers_[item.timer] = next_key;
  out = item.task;
  scheduled_.emplace(next_key, std::move(item));
  return true;
}

// Under mutex_, so that a thread that posts is done with the loop once it releases the lock.
void MessageLoop::WakeLocked() {
  if (sleeping_) {
    sleeping_ = false;
    work_arrived_.notify_one();  // only the loop thread waits here
  }
  if (wake_) wake_();
}

}  // namespace platform
