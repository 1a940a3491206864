#include "platform/singletons.h"

#include "platform/exceptions.h"

#include <utility>
#include <vector>

namespace platform {

namespace {

struct Finalizer {
  std::string name;
  std::function<void()> finalize;
};

struct Registry {
  std::mutex mutex;  // guards finalizers
  std::vector<Finalizer> finalizers;
};

// Never destroyed, so that registrations from static destructors at exit stay harmless.
Registry& TheRegistry() {
  static auto* registry = new Registry;
  return *registry;
}

}  // namespace

void RegisterFinalizer(std::string name, std::function<void()> finalize) {
  if (!finalize) return;
  Registry& registry = TheRegistry();
  std::scoped_lock lock(registry.mutex);
  registry.finalizers.push_back({std::move(name), std::move(finalize)});
}

void FinalizeSingletons() {
  Registry& registry = TheRegistry();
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

void ResetForTesting() { FinalizeSingletons(); }

}  // namespace platform
