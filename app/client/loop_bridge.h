#pragma once
// The token between a network library's threads and the client that lives on a UI loop
// (folder-internal). The library's threads queue their events here; one task on the loop takes
// every event that waits, so a burst costs one hand-over, not one per event. The client detaches
// itself before it goes, and the bridge forgets a loop that goes first, so neither side is
// reached after its end. A derived bridge is made with std::make_shared and says how an event
// reaches the client.
//
// The bytes of the data events waiting are bounded: a network thread that would queue past
// MaxWaitingBytes waits until the loop has taken what waits, so it reads nothing meanwhile and the
// peer is held back by the transport's own flow control. Nothing queued is dropped.

#include <condition_variable>
#include <cstddef>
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

  // The bound of the data bytes waiting for the loop (kDefaultMaxWaitingBytes unless set).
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

 protected:
  // Any thread: the event waits for the loop in arrival order. `bytes` (of a data event) count
  // against the bound: a network thread waits here while the bound is reached. The loop's own
  // thread never waits, nor does anyone once the client or the loop is gone.
  void Queue(Event event, size_t bytes = 0) {
    std::unique_lock lock(mutex_);
    if (bytes > 0) {
      drained_.wait(lock, [this] {
        return client_ == nullptr || loop_ == nullptr ||
               WaitingBytesLocked() < max_waiting_bytes_ || loop_->IsLoopThread();
      });
    }
    if (client_ == nullptr || loop_ == nullptr) return;
    pending_bytes_ += bytes;
    pending_.push_back(std::move(event));
    if (pending_.size() > 1) return;  // a drain is on its way
    loop_->Post([self = this->shared_from_this()] { self->Drain(); });
  }

  // On the loop: hands one event to the client.
  virtual void Deliver(Client& client, Event& event) = 0;

 private:
  size_t WaitingBytesLocked() const { return pending_bytes_ + delivering_bytes_; }

  Client* CurrentClient() const {
    std::scoped_lock lock(mutex_);
    return client_;
  }

  void Drain() {
    std::vector<Event> batch;
    size_t batchBytes = 0;
    {
      std::scoped_lock lock(mutex_);
      batch.swap(pending_);
      batchBytes = std::exchange(pending_bytes_, 0);
      delivering_bytes_ += batchBytes;
    }
    // The batch's bytes count until it has been handed over, then the network may read on.
    struct Release {
      LoopBridge& bridge;
      size_t bytes;
      ~Release() {
        {
          std::scoped_lock lock(bridge.mutex_);
          bridge.delivering_bytes_ -= bytes;
        }
        bridge.drained_.notify_all();
      }
    } release{*this, batchBytes};
    for (Event& event : batch) {
      Client* client = CurrentClient();
      if (client == nullptr) return;  // destroyed by a handler of an earlier event
      // A handler's failure costs its own event only, not the rest of the batch.
      try {
        Deliver(*client, event);
      } catch (const std::exception& e) {
        MyDebug().DebugOutput(deliver_name_ + "|" + e.what(), false, true, "Exception");
      } catch (...) {
        MyDebug().DebugOutput(deliver_name_ + "|unknown exception", false, true, "Exception");
      }
    }
  }

  mutable std::mutex mutex_;  // guards client_, loop_, pending_ and the byte counts
  std::condition_variable drained_;  // the bytes waiting fell, or the client or the loop went
  std::vector<Event> pending_;
  size_t pending_bytes_ = 0;     // of the data events in pending_
  size_t delivering_bytes_ = 0;  // of the batches being handed over (nested loops run several)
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
  void Deliver(Client&, std::monostate&) override {}
};

}  // namespace client_detail
