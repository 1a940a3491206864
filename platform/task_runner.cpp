#include "platform/task_runner.h"

namespace platform {

bool TaskRunner::Post(Task task, SourceLocation from) const {
  return PostDelayed(std::move(task), Duration::zero(), from);
}

// A task that is not taken is destroyed by the caller after the lock is released: its captures
// may post again.
bool TaskRunner::PostDelayed(Task task, Duration delay, SourceLocation from) const {
  if (!link_) return false;
  std::scoped_lock lock(link_->mutex);
  if (link_->target == nullptr) return false;
  link_->target->PostFrom(std::move(task), delay, from);
  return true;
}

bool TaskRunner::IsAlive() const {
  if (!link_) return false;
  std::scoped_lock lock(link_->mutex);
  return link_->loop != nullptr;
}

bool TaskRunner::IsLoopThread() const {
  return link_ && link_->thread == std::this_thread::get_id();
}

MessageLoop* TaskRunner::LoopWhileAlive() const {
  if (!link_) return nullptr;
  std::scoped_lock lock(link_->mutex);
  return link_->loop;
}

}  // namespace platform
