#pragma once
// A handle for posting work to a MessageLoop from any thread, shared by value. It may outlive
// its loop: once the loop's destructor has begun, a post returns false and its task is destroyed
// on the posting thread without running, so a worker never reaches a freed loop. Every post
// records the place it was posted from; an exception that escapes the task is caught on the
// loop and reported (tag "Exception") with that place. A default-constructed handle has no loop
// and posts nothing.

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/source_location.h"

namespace platform {

class MessageLoop;
using Task = std::function<void()>;

namespace detail {
// What a handle calls on its loop, so that the handle needs no more of the loop than this;
// MessageLoop implements it.
class LoopPostTarget {
 public:
  virtual void PostFrom(Task task, Duration delay, SourceLocation from) = 0;

 protected:
  ~LoopPostTarget() = default;
};

// What the handles of one loop share: the loop until its destructor begins.
struct LoopLink {
  LoopLink(MessageLoop* l, LoopPostTarget* t)
      : loop(l), target(t), thread(std::this_thread::get_id()) {}
  // Guards loop and target (the same loop); held across a post, so the loop cannot end inside one.
  std::mutex mutex;
  MessageLoop* loop;
  LoopPostTarget* target;
  const std::thread::id thread;
};
}  // namespace detail

class TaskRunner {
 public:
  TaskRunner() = default;
  // The runner of `loop`, or one that posts nothing for null. Defined with the loop, which owns
  // the link.
  static TaskRunner For(MessageLoop* loop);

  // Queues `task` behind the work queued before it; never runs inside the call. False, with the
  // task not run, when the loop has ended or there is none.
  bool Post(Task task, SourceLocation from = SourceLocation::current()) const;
  // Queues `task` to run once `delay` has passed; false as Post.
  bool PostDelayed(Task task, Duration delay,
                   SourceLocation from = SourceLocation::current()) const;

  // Whether the loop has not begun to end. The answer may change right after the call on any
  // thread but the loop's.
  bool IsAlive() const;
  // True on the loop's thread, whether or not the loop still lives.
  bool IsLoopThread() const;
  // The loop while it lives, else null: for the calls of the loop's own thread (timers) by an
  // object that lives there. Another thread could see the loop end right after, so it never
  // keeps or uses the pointer.
  MessageLoop* LoopWhileAlive() const;

 private:
  friend class MessageLoop;
  explicit TaskRunner(std::shared_ptr<detail::LoopLink> link) : link_(std::move(link)) {}

  std::shared_ptr<detail::LoopLink> link_;
};

}  // namespace platform
