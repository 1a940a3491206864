#pragma once
// The one guard for callbacks that may arrive after their owner is gone. The owner keeps a
// WeakFactory<T> as its LAST member (so it ends before any state a callback touches) and hands
// out WeakPtr<T>s or callables made by Bind; once the factory is invalidated or destroyed they
// answer null and do nothing.
// Threads: GetWeakPtr, Bind, copying and checking a WeakPtr are race-free from any thread (one
// atomic flag, shared by reference count). Running what the pointer points to is not: the owner
// is destroyed on its own (loop) thread, so only there can nothing change between the check and
// the call. Hence bound callables run on the owner's thread; other threads post them there.

#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>

namespace platform {

template <class T>
class WeakFactory;

namespace detail {
// Shared between a factory and its weak pointers; outlives whichever ends last.
struct WeakFlag {
  std::atomic<bool> valid{true};
};
}  // namespace detail

template <class T>
class WeakPtr {
 public:
  WeakPtr() = default;

  // The owner, or null once it is gone.
  T* get() const { return flag_ && flag_->valid.load(std::memory_order_acquire) ? ptr_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }

 private:
  friend class WeakFactory<T>;
  WeakPtr(std::shared_ptr<const detail::WeakFlag> flag, T* ptr)
      : flag_(std::move(flag)), ptr_(ptr) {}

  std::shared_ptr<const detail::WeakFlag> flag_;
  T* ptr_ = nullptr;
};

template <class T>
class WeakFactory {
 public:
  explicit WeakFactory(T* owner) : owner_(owner) {}
  ~WeakFactory() { InvalidateWeakPtrs(); }
  WeakFactory(const WeakFactory&) = delete;
  WeakFactory& operator=(const WeakFactory&) = delete;

  WeakPtr<T> GetWeakPtr() const { return WeakPtr<T>(flag_, owner_); }

  // fn as a callable that does nothing once the owner is gone. fn returns nothing: a dropped
  // call has no answer to give.
  template <class Fn>
  auto Bind(Fn fn) const {
    return [weak = GetWeakPtr(), fn = std::move(fn)](auto&&... args) {
      static_assert(std::is_void_v<decltype(fn(std::forward<decltype(args)>(args)...))>,
                    "a guarded callback returns nothing");
      if (!weak) return;
      fn(std::forward<decltype(args)>(args)...);
    };
  }

  // From here on every pointer handed out is null, also those handed out later. For an owner
  // whose destructor body must already drop late callbacks.
  void InvalidateWeakPtrs() { flag_->valid.store(false, std::memory_order_release); }
  bool IsValid() const { return flag_->valid.load(std::memory_order_acquire); }

 private:
  T* const owner_;
  const std::shared_ptr<detail::WeakFlag> flag_ = std::make_shared<detail::WeakFlag>();
};

}  // namespace platform
