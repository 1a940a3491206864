#pragma once
// The units' finalization: process-wide objects register a finalizer when they are created, and
// FinalizeSingletons() runs the finalizers at shut-down in reverse order of registration, each
// once, so an object is freed before the objects it was built on.
//
// Singleton<T>::Instance() creates the object on first use (thread-safe) and registers its
// destruction. After finalization the old object is gone for good: TryInstance() answers null
// and Instance() creates a fresh object with a new registration (freed by the next
// FinalizeSingletons, also when that is the one running). T's constructor may use other
// singletons but not Singleton<T> itself.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <typeinfo>

namespace platform {

// `name` says what is freed (for diagnostics). Safe on any thread.
void RegisterFinalizer(std::string name, std::function<void()> finalize);

// Runs every registered finalizer, the last registered first; finalizers registered while it runs
// run too. An exception from a finalizer is reported (platform::ReportException) and the rest
// still run. Without registrations it does nothing.
void FinalizeSingletons();

// Finalizes everything, so that the next test starts without process-wide objects.
void ResetForTesting();

template <class T>
class Singleton {
 public:
  static T& Instance() {
    if (T* existing = instance_.load(std::memory_order_acquire)) return *existing;
    std::scoped_lock lock(mutex_);
    if (T* existing = instance_.load(std::memory_order_relaxed)) return *existing;
    T* created = new T();
    instance_.store(created, std::memory_order_release);
    RegisterFinalizer(typeid(T).name(), &Singleton::Destroy);
    return *created;
  }

  // The object if it exists; never creates it.
  static T* TryInstance() { return instance_.load(std::memory_order_acquire); }
  static bool Exists() { return TryInstance() != nullptr; }

  // Frees the object now, when it exists: a shut-down that frees objects in an order of its own.
  // The registration stays and then frees nothing. An exception of a destructor declared
  // noexcept(false) reaches the caller.
  static void Free() { Destroy(); }

 private:
  static void Destroy() {
    T* doomed;
    {
      std::scoped_lock lock(mutex_);
      doomed = instance_.exchange(nullptr, std::memory_order_acq_rel);
    }
    delete doomed;  // outside the lock: the destructor may ask for other singletons
  }

  static inline std::mutex mutex_;  // serialises creation and destruction of the instance
  static inline std::atomic<T*> instance_{nullptr};
};

}  // namespace platform
