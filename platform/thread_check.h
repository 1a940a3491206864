#pragma once
// Checks of the thread rules that headers state ("the loop's thread", "UI thread only"). In debug
// and sanitizer builds an operation called on the wrong thread writes where it was called to
// stderr and aborts; in a release build (NDEBUG without TAVU_THREAD_CHECKS) the checks are empty
// and a ThreadChecker holds nothing.
//
//   void TWatchList::Add(...) { TAVU_DCHECK_THREAD(FThreadChecker); ... }
//   void Timer::SetEnabled(bool enabled) { TAVU_DCHECK_LOOP_THREAD(loop_); ... }

#include <thread>

#include "platform/source_location.h"

#if !defined(TAVU_THREAD_CHECKS)
#if defined(NDEBUG)
#define TAVU_THREAD_CHECKS 0
#else
#define TAVU_THREAD_CHECKS 1
#endif
#endif

namespace platform {

// What a loop-thread check asks of a loop; MessageLoop implements it.
class LoopThreadQuery {
 public:
  virtual bool IsLoopThread() const = 0;

 protected:
  ~LoopThreadQuery() = default;
};

// Writes "<file>:<line> <function>: <rule>" to stderr and aborts.
[[noreturn]] void ThreadCheckFailed(const char* rule, const SourceLocation& where);

// The thread of an object that has no loop of its own to ask: bound to the thread that made it.
// Declare it [[no_unique_address]] so that it takes no room in a release build.
class ThreadChecker {
 public:
#if TAVU_THREAD_CHECKS
  bool CalledOnValidThread() const { return std::this_thread::get_id() == thread_; }

 private:
  std::thread::id thread_ = std::this_thread::get_id();
#else
  bool CalledOnValidThread() const { return true; }
#endif
};

namespace thread_check_internal {
// A null loop passes: an object made on a thread without a loop has nothing to run on anyway.
void CheckLoopThread(const LoopThreadQuery* loop, const SourceLocation& where);
inline void CheckLoopThread(const LoopThreadQuery& loop, const SourceLocation& where) {
  CheckLoopThread(&loop, where);
}
inline void CheckThread(const ThreadChecker& checker, const SourceLocation& where) {
  if (!checker.CalledOnValidThread()) ThreadCheckFailed("called off the object's thread", where);
}
}  // namespace thread_check_internal

}  // namespace platform

#if TAVU_THREAD_CHECKS
// `loop` is a platform::MessageLoop reference or pointer.
#define TAVU_DCHECK_LOOP_THREAD(loop) \
  ::platform::thread_check_internal::CheckLoopThread((loop), ::platform::SourceLocation::current())
#define TAVU_DCHECK_THREAD(checker) \
  ::platform::thread_check_internal::CheckThread((checker), ::platform::SourceLocation::current())
#else
#define TAVU_DCHECK_LOOP_THREAD(loop) static_cast<void>(sizeof(loop))
#define TAVU_DCHECK_THREAD(checker) static_cast<void>(sizeof(checker))
#endif
