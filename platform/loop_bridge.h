#pragma once
// The token between a worker's threads (a network library's readers, a download) and a client
// that lives on a UI loop. The threads queue their events here; one task on the loop takes every
// event that waits, so a burst costs one hand-over, not one per event. The bridge reaches the
// loop only through its TaskRunner: the client detaches itself before it goes, and a loop that
// goes first refuses the bridge's posts, so neither side is reached after its end. A derived
// bridge is made with std::make_shared and says how an event reaches the client.
//
// A producer that knows where its read bursts end says so (HandOver::kAtBurstEnd): its events
// wait until EndBurst(), which posts one task for all of them, so a burst costs one post and at
// most one wake-up of the loop. Otherwise the first event into an empty queue posts the task.
//
// What waits is bounded by its whole cost: every event counts its own size and the heap bytes of
// its texts (an empty frame costs as much as its record), and so does work a client defers to
// the loop through PostCountedToClient until it has run. A producer thread that would queue past
// MaxWaitingBytes hands over what waits and waits until the loop has taken enough, so it reads
// nothing meanwhile and the peer is held back by the transport's own flow control. Nothing
// queued is dropped while the client and the loop live.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>

#include "platform/exceptions.h"
#include "platform/source_location.h"
#include "platform/task_runner.h"

namespace platform {

// What may wait for a busy loop before the producer stops reading: 64 MB.
inline constexpr size_t kDefaultMaxWaitingBytes = size_t{64} << 20;

// The heap a text holds beyond its own object: none while it fits in place.
inline size_t HeapBytes(const std::string& text) {
  static const size_t inPlace = std::string().capacity();
  return text.capacity() > inPlace ? text.capacity() + 1 : 0;
}

// When queued events are handed to the loop: at the first event into an empty queue, or at the
// producer's EndBurst().
enum class HandOver { kEachEvent, kAtBurstEnd };

template <class Client, class Event>
class LoopBridge : public std::enable_shared_from_this<LoopBridge<Client, Event>> {
 public:
  // `deliverName` names the delivery in the report of a handler that throws.
  LoopBridge(Client* client, TaskRunner runner, std::string deliverName,
             HandOver handOver = HandOver::kEachEvent)
      : client_(client),
        runner_(std::move(runner)),
        deliver_name_(std::move(deliverName)),
        hand_over_(handOver) {}
  virtual ~LoopBridge() = default;

  // After this nothing reaches the client, queued work included; a producer held back is let go.
  void Detach() {
    {
      std::scoped_lock lock(mutex_);
      client_ = nullptr;
    }
    drained_.notify_all();
  }

  // The bound of the bytes waiting for the loop (kDefaultMaxWaitingBytes unless set).
  void SetMaxWaitingBytes(size_t bytes) {
    {
      std::scoped_lock lock(mutex_);
      max_waiting_bytes_ = bytes;
    }
    drained_.notify_all();
  }
  size_t WaitingBytes() const {
    std::scoped_lock lock(mutex_);
    return waiting_bytes_;
  }

  const TaskRunner& Runner() const { return runner_; }

  // Any thread: `fn` runs on the loop with the client after `delay`, unless it was detached by
  // then.
  template <class Fn>
  void PostToClient(Fn&& fn, Duration delay = Duration::zero(),
                    SourceLocation from = SourceLocation::current()) {
    if (CurrentClient() == nullptr) return;
    runner_.PostDelayed(
        [self = this->shared_from_this(), fn = std::forward<Fn>(fn)]() mutable {
          if (Client* client = self->CurrentClient()) fn(*client);
        },
        delay, from);
  }

  // The loop's thread: `fn` runs on the loop with the client after the work posted meanwhile;
  // until then it counts against the bound with `bytes` and its own size, so that producers wait
  // for it as for queued events.
  template <class Fn>
  void PostCountedToClient(Fn&& fn, size_t bytes,
                           SourceLocation from = SourceLocation::current()) {
    if (CurrentClient() == nullptr || !runner_.IsAlive()) return;
    // Released when the task has run or has been dropped.
    struct Counted {
      std::shared_ptr<LoopBridge> self;
      size_t cost;
      Counted(std::shared_ptr<LoopBridge> s, size_t c) : self(std::move(s)), cost(c) {}
      Counted(Counted&& other) noexcept : self(std::move(other.self)), cost(other.cost) {}
      Counted(const Counted&) = delete;
      ~Counted() {
        if (self != nullptr) self->Release(cost);
      }
    };
    auto counted = std::make_shared<Counted>(this->shared_from_this(), 0);
    auto task = [counted, fn = std::forward<Fn>(fn)]() mutable {
      if (Client* client = counted->self->CurrentClient()) fn(*client);
    };
    // The posted task, its place in the loop's queue and its captures.
    const size_t cost = sizeof(Task) + kLoopEntryBytes + sizeof(task) + sizeof(Counted) + bytes;
    {
      std::scoped_lock lock(mutex_);
      waiting_bytes_ += cost;
      counted->cost = cost;
    }
    // Outside the lock: a refused or dropped task releases its cost as it goes.
    runner_.Post(std::move(task), from);
  }

 protected:
  // Any thread: the event waits for the loop in arrival order. Its whole cost counts against the
  // bound: a producer waits here while the bound is reached, so what waits exceeds it by one
  // event at most. The loop's own thread never waits, nor does anyone once the client or the
  // loop is gone.
  void Queue(Event event) {
    const size_t cost = sizeof(Entry) + EventHeapBytes(event);
    std::unique_lock lock(mutex_);
    if (waiting_bytes_ >= max_waiting_bytes_ && !runner_.IsLoopThread()) {
      // What waits must be on its way before the producer waits for the loop to take it.
      HandOverLocked(lock);
      drained_.wait(lock, [this] {
        return client_ == nullptr || loop_gone_ || waiting_bytes_ < max_waiting_bytes_;
      });
    }
    if (client_ == nullptr || loop_gone_) return;
    waiting_bytes_ += cost;
    pending_.push_back(Entry{std::move(event), cost});
    if (hand_over_ == HandOver::kEachEvent) HandOverLocked(lock);
  }

  // The producer's thread: the events queued since the last hand-over go to the loop in one
  // task. Cheap when none wait.
  void EndBurst() {
    std::unique_lock lock(mutex_);
    HandOverLocked(lock);
  }

  // The heap bytes an event holds beyond its own record.
  virtual size_t EventHeapBytes(const Event& event) const = 0;

  // On the loop: hands one event to the client.
  virtual void Deliver(Client& client, Event& event) = 0;

  // On the loop: a handler of `Deliver` threw; reported as the loop reports a task's exception.
  virtual void DeliverFailed(const std::string& deliverName, std::exception_ptr error) {
    ReportException(deliverName, error);
  }

 private:
  struct Entry {
    Event event;
    size_t cost;
  };
  // A posted task's place in the loop's queue besides the task itself.
  static constexpr size_t kLoopEntryBytes = 4 * sizeof(void*);

  // Destroyed with the drain task: when the loop refused or dropped it, what waited will never
  // be taken, and producers are let go.
  struct DrainCall {
    std::shared_ptr<LoopBridge> self;
    bool ran = false;
    explicit DrainCall(std::shared_ptr<LoopBridge> s) : self(std::move(s)) {}
    DrainCall(DrainCall&& other) noexcept : self(std::move(other.self)), ran(other.ran) {}
    DrainCall(const DrainCall&) = delete;
    ~DrainCall() {
      if (self != nullptr && !ran) self->LoopGone();
    }
  };

  // Posts the drain unless one is on its way or nothing waits. The lock is released around the
  // post: a refused task is destroyed at once, and its DrainCall takes the lock.
  void HandOverLocked(std::unique_lock<std::mutex>& lock) {
    if (pending_.empty() || drain_posted_ || loop_gone_) return;
    drain_posted_ = true;
    lock.unlock();
    auto call = std::make_shared<DrainCall>(this->shared_from_this());
    runner_.Post([call] {
      call->ran = true;
      call->self->Drain();
    });
    call.reset();
    lock.lock();
  }

  Client* CurrentClient() const {
    std::scoped_lock lock(mutex_);
    return client_;
  }

  void Release(size_t cost) {
    {
      std::scoped_lock lock(mutex_);
      waiting_bytes_ -= cost;
    }
    drained_.notify_all();
  }

  void LoopGone() {
    std::deque<Entry> dropped;
    {
      std::scoped_lock lock(mutex_);
      loop_gone_ = true;
      dropped.swap(pending_);
      for (const Entry& entry : dropped) waiting_bytes_ -= entry.cost;
    }
    drained_.notify_all();
  }

  void Drain() {
    std::deque<Entry> batch;
    {
      std::scoped_lock lock(mutex_);
      batch.swap(pending_);
      drain_posted_ = false;
    }
    // Each event counts until it has been handed over; then the producer may read on. Those left
    // when a handler destroyed the client count no more either.
    size_t left = 0;
    for (const Entry& entry : batch) left += entry.cost;
    struct ReleaseRest {
      LoopBridge& bridge;
      size_t& bytes;
      ~ReleaseRest() { bridge.Release(bytes); }
    } releaseRest{*this, left};
    for (Entry& entry : batch) {
      Client* client = CurrentClient();
      if (client == nullptr) return;  // destroyed by a handler of an earlier event
      // A handler's failure costs its own event only, not the rest of the batch.
      try {
        Deliver(*client, entry.event);
      } catch (...) {
        DeliverFailed(deliver_name_, std::current_exception());
      }
      // What the handler kept of the event counts on its own road now.
      entry.event = Event{};
      left -= entry.cost;
      Release(entry.cost);
    }
  }

  mutable std::mutex mutex_;  // guards client_, pending_, the flags and the byte counts
  std::condition_variable drained_;  // the bytes waiting fell, or the client or the loop went
  std::deque<Entry> pending_;
  // Of the events queued or being handed over (nested loops run several batches) and of the
  // counted posts not yet run.
  size_t waiting_bytes_ = 0;
  size_t max_waiting_bytes_ = kDefaultMaxWaitingBytes;
  bool drain_posted_ = false;  // a drain task is queued on the loop and has not begun
  bool loop_gone_ = false;     // the loop refused or dropped a drain
  Client* client_;
  const TaskRunner runner_;
  const std::string deliver_name_;
  const HandOver hand_over_;
};

// A bridge without events of its own: a worker hands results to the client with PostToClient.
template <class Client>
class LoopPoster final : public LoopBridge<Client, std::monostate> {
 public:
  LoopPoster(Client* client, TaskRunner runner, std::string deliverName)
      : LoopBridge<Client, std::monostate>(client, std::move(runner), std::move(deliverName)) {}

 private:
  size_t EventHeapBytes(const std::monostate&) const override { return 0; }
  void Deliver(Client&, std::monostate&) override {}
};

}  // namespace platform
