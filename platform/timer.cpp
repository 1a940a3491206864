#include "platform/timer.h"

#include "platform/thread_check.h"

namespace platform {

Timer::Timer(MessageLoop* loop) : loop_(loop ? loop : MessageLoop::Current()) {}

Timer::~Timer() {
  // A stopped timer may outlive its loop (singletons freed after a test's loop): only a running
  // one touches the loop.
  if (!id_ || !loop_) return;
  TAVU_DCHECK_LOOP_THREAD(loop_);
  loop_->KillTimer(id_);
}

void Timer::SetEnabled(bool enabled) {
  TAVU_DCHECK_LOOP_THREAD(loop_);
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Update();
}

void Timer::SetInterval(int ms) {
  TAVU_DCHECK_LOOP_THREAD(loop_);
  if (ms == interval_ms_) return;
  interval_ms_ = ms;
  Update();
}

void Timer::SetOnTimer(std::function<void()> handler) {
  TAVU_DCHECK_LOOP_THREAD(loop_);
  on_timer_ = std::move(handler);
  Update();
}

void Timer::Update() {
  if (!loop_) return;
  if (id_) {
    loop_->KillTimer(id_);
    id_ = 0;
  }
  if (!enabled_ || interval_ms_ <= 0 || !on_timer_) return;
  id_ = loop_->StartTimer(std::chrono::milliseconds(interval_ms_), [this] {
    // The handler may disable, retune or destroy this timer: touch nothing after the call.
    auto handler = on_timer_;
    handler();
  });
}

}  // namespace platform
