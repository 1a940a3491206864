#pragma once
// The token between a network library's threads and the client that lives on a UI loop
// (folder-internal). The library's threads queue their events here; one task on the loop takes
// every event that waits, so a burst costs one hand-over, not one per event. The client detaches
// itself before it goes, and the bridge forgets a loop that goes first, so neither side is
// reached after its end. A derived bridge is made with std::make_shared and says how an event
// reaches the client.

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
        std::scoped_lock lock(self->mutex_);
        self->loop_ = nullptr;
      }
    });
  }

  // After this nothing reaches the client, queued work included.
  void Detach() {
    std::scoped_lock lock(mutex_);
    client_ = nullptr;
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
  // Any thread: the event waits for the loop in arrival order.
  void Queue(Event event) {
    std::scoped_lock lock(mutex_);
    if (client_ == nullptr || loop_ == nullptr) return;
    pending_.push_back(std::move(event));
    if (pending_.size() > 1) return;  // a drain is on its way
    loop_->Post([self = this->shared_from_this()] { self->Drain(); });
  }

  // On the loop: hands one event to the client.
  virtual void Deliver(Client& client, Event& event) = 0;

 private:
  Client* CurrentClient() const {
    std::scoped_lock lock(mutex_);
    return client_;
  }

  void Drain() {
    std::vector<Event> batch;
    {
      std::scoped_lock lock(mutex_);
      batch.swap(pending_);
    }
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

  mutable std::mutex mutex_;  // guards client_, loop_ and pending_
  std::vector<Event> pending_;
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
