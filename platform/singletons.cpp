/*
 * Keeps a process-wide stack of finalizers behind one mutex: RegisterFinalizer pushes at the back,
 * FinalizeSingletons pops from the back and runs what it took. After BeginShutdown has set the
 * flag, registrations also leave their name in a second list, which CreatedDuringShutdown copies
 * out. ResetForTesting drains the stack, then clears flag and list.
 */
#include "platform/singletons.h"

#include "platform/exceptions.h"
#include "platform/shutdown.h"

#include <utility>
#include <vector>

namespace platform {

namespace {

struct Finalizer {
  std::string name;
  std::function<void()> finalize;
};

struct FinalizerRegistry {
  std::mutex mutex;  // guards finalizers, shutting_down and created_late
  std::vector<Finalizer> finalizers;
  bool shutting_down = false;
  std::vector<std::string> created_late;
};

// Never destroyed, so that registrations from static destructors at exit stay harmless.
FinalizerRegistry& TheRegistry() {
  static auto* registry = new FinalizerRegistry;
  return *registry;
}

}  // namespace

void RegisterFinalizer(std::string name, std::function<void()> finalize) {
  if (!finalize) return;
  FinalizerRegistry& registry = TheRegistry();
  std::scoped_lock lock(registry.mutex);
  // Copies the name before the next statement moves it away. The late registration is still
  // queued, so its object gets freed too.
  if (registry.shutting_down) registry.created_late.push_back(name);
  registry.finalizers.push_back({std::move(name), std::move(finalize)});
}

void BeginShutdown() {
  FinalizerRegistry& registry = TheRegistry();
  std::scoped_lock lock(registry.mutex);
  registry.shutting_down = true;
}

std::vector<std::string> CreatedDuringShutdown() {
  FinalizerRegistry& registry = TheRegistry();
  std::scoped_lock lock(registry.mutex);
  return registry.created_late;
}

void FinalizeSingletons() {
  FinalizerRegistry& registry = TheRegistry();
  // The back is read afresh each round, so what a finalizer registers runs next, ahead of older
  // entries.
  for (;;) {
    Finalizer last;
    {
      std::scoped_lock lock(registry.mutex);
      if (registry.finalizers.empty()) return;
      last = std::move(registry.finalizers.back());
      registry.finalizers.pop_back();
    }
    // Outside the lock: a finalizer may create or register again.
    RunGuarded("Finalize " + last.name, last.finalize);
  }
}

void ResetForTesting() {
  // Comes before the lock, because FinalizeSingletons takes the same non-recursive mutex, and
  // before the clearing, because finalizers may still add late names.
  FinalizeSingletons();
  FinalizerRegistry& registry = TheRegistry();
  std::scoped_lock lock(registry.mutex);
  registry.shutting_down = false;
  registry.created_late.clear();
}

}  // namespace platform
