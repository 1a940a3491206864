#pragma once
// The token between a network library's threads and the client that lives on a UI loop
// (folder-internal). The library's threads queue their events here; one task on the loop takes
// every event that waits, so a burst costs one hand-over, not one per event. The client detaches
// itself before it goes, and the bridge forgets a loop that goes first, so neither side is
// reached after its end. A derived bridge is made with std::make_shared and says how an event
// reaches the client.
//
// What waits is bounded by its whole cost: every event counts its own size and the heap bytes of
// its texts (an empty frame costs as much as its record), and so does work a client defers to
// the loop through PostCountedToClient until it has run. A network thread that would queue past
// MaxWaitingBytes waits until the loop has taken enough, so it reads nothing meanwhile and the
// peer is held back by the transport's own flow control. Nothing queued is dropped.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/foundation/my_log.h"
#include "platform/message_loop.h"

namespace client_detail {

// What may wait for a busy loop before the network stops reading: 64 MB.
inline constexpr size_t kDefaultMaxWaitingBytes = size_t{64} << 20;

// The heap a text holds beyond its own object: none while it fits in place.
inline size_t HeapBytes(const std::string& text) {
  static const size_t inPlace = std::string().capacity();
  return text.capacity() > inPlace ? text.capacity() + 1 : 0;
}

template <class Client, class Event>
class LoopBridge : public std::enable_shared_from_this<LoopBridge<Client, Event>> {
 public:
  // `deliverName` names the delivery in the log line of a handler that throws.
  LoopBridge(Client* client, platform::MessageLoop* loop, std::string deliverName)
      : client_(client), loop_(loop), deliver_name_(std::move(deliverName)) {}
  virtual ~LoopBridge() = default;

  // Forgets the loop when it goes first.
  void WatchLoop() {
    std::scoped_lock lock(mutex_);
    if (loop_ == nullptr) return;
    loop_->AddDestructionHook([weak = this->weak_from_this()] {
      if (auto self = weak.lock()) {
        {
          std::scoped_lock lock(self->mutex_);
          self->loop_ = nullptr;
        }
        self->drained_.notify_all();
      }
    });
  }

  // After this nothing reaches the client, queued work included; a network thread held back is
  // let go.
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
    return WaitingBytesLocked();
  }

  platform::MessageLoop* Loop() const {
    std::scoped_lock lock(mutex_);
    return loop_;
  }

  // Any thread: `fn` runs on the loop with the client after `delay`, unless it was detached by
  // then.
  template <class Fn>
  void PostToClient(Fn&& fn, platform::Duration delay = platform::Duration::zero()) {
    std::scoped_lock lock(mutex_);
    if (client_ == nullptr || loop_ == nullptr) return;
    auto task = [self = this->shared_from_this(), fn = std::forward<Fn>(fn)]() mutable {
      if (Client* client = self->CurrentClient()) fn(*client);
    };
    if (delay > platform::Duration::zero()) {
      loop_->PostDelayed(std::move(task), delay);
    } else {
      loop_->Post(std::move(task));
    }
  }

  // The loop's thread: `fn` runs on the loop with the client after the work posted meanwhile;
  // until then it counts against the bound with `bytes` and its own size, so that network
  // threads wait for it as for queued events.
  template <class Fn>
  void PostCountedToClient(Fn&& fn, size_t bytes) {
    platform::MessageLoop* loop = Loop();
    if (CurrentClient() == nullptr || loop == nullptr) return;
    // Released when the task has run or has been dropped with the loop.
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
    const size_t cost =
        sizeof(platform::Task) + kLoopEntryBytes + sizeof(task) + sizeof(Counted) + bytes;
    {
      std::scoped_lock lock(mutex_);
      waiting_bytes_ += cost;
      counted->cost = cost;
    }
    // Outside the lock: a loop that takes no more work drops the task, which releases its cost.
    // The loop cannot go meanwhile: this is its thread.
    loop->Post(std::move(task));
  }

 protected:
  // Any thread: the event waits for the loop in arrival order. Its whole cost counts against the
  // bound: a network thread waits here while the bound is reached, so what waits exceeds it by
  // one event at most. The loop's own thread never waits, nor does anyone once the client or the
  // loop is gone.
  void Queue(Event event) {
    const size_t cost = sizeof(Entry) + EventHeapBytes(event);
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [this] {
      return client_ == nullptr || loop_ == nullptr || waiting_bytes_ < max_waiting_bytes_ ||
             loop_->IsLoopThread();
    });
    if (client_ == nullptr || loop_ == nullptr) return;
    waiting_bytes_ += cost;
    pending_.push_back(Entry{std::move(event), cost});
    if (pending_.size() > 1) return;  // a drain is on its way
    loop_->Post([self = this->shared_from_this()] { self->Drain(); });
  }

  // The heap bytes an event holds beyond its own record.
  virtual size_t EventHeapBytes(const Event& event) const = 0;

  // On the loop: hands one event to the client.
  virtual void Deliver(Client& client, Event& event) = 0;

 private:
  struct Entry {
    Event event;
    size_t cost;
  };
  // A posted task's place in the loop's queue besides the task itself.
  static constexpr size_t kLoopEntryBytes = 4 * sizeof(void*);

  size_t WaitingBytesLocked() const { return waiting_bytes_; }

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

  void Drain() {
    std::deque<Entry> batch;
    {
      std::scoped_lock lock(mutex_);
      batch.swap(pending_);
    }
    // Each event counts until it has been handed over; then the network may read on. Those left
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
      } catch (const std::exception& e) {
        MyDebug().DebugOutput(deliver_name_ + "|" + e.what(), false, true, "Exception");
      } catch (...) {
        MyDebug().DebugOutput(deliver_name_ + "|unknown exception", false, true, "Exception");
      }
      // What the handler kept of the event counts on its own road now.
      entry.event = Event{};
      left -= entry.cost;
      Release(entry.cost);
    }
  }

  mutable std::mutex mutex_;  // guards client_, loop_, pending_ and the byte counts
  std::condition_variable drained_;  // the bytes waiting fell, or the client or the loop went
  std::deque<Entry> pending_;
  // Of the events queued or being handed over (nested loops run several batches) and of the
  // counted posts not yet run.
  size_t waiting_bytes_ = 0;
  size_t max_waiting_bytes_ = kDefaultMaxWaitingBytes;
  Client* client_;
  platform::MessageLoop* loop_;
  const std::string deliver_name_;
};

// A bridge without events of its own: a worker hands results to the client with PostToClient.
template <class Client>
class LoopPoster final : public LoopBridge<Client, std::monostate> {
 public:
  using LoopBridge<Client, std::monostate>::LoopBridge;

 private:
  size_t EventHeapBytes(const std::monostate&) const override { return 0; }
  void Deliver(Client&, std::monostate&) override {}
};

}  // namespace client_detail
