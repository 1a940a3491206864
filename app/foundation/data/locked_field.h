#pragma once
// The plain get and set of a field that its owner's lock guards: the copy out and the store in
// are made under that lock. The lock stays the owner's (one per object, often reentrant), so the
// owner's own code keeps using the field directly while it holds the lock.

#include <mutex>
#include <utility>

template <class Mutex, class T>
T LockedGet(Mutex& lock, const T& field) {
  std::scoped_lock guard(lock);
  return field;
}

template <class Mutex, class T, class U>
void LockedSet(Mutex& lock, T& field, U&& value) {
  std::scoped_lock guard(lock);
  field = std::forward<U>(value);
}
