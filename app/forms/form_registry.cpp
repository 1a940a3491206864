/*
 * Keeps a map from window class name to the callbacks that open and recognise that screen, and
 * answers lookups on it. Opening and the showing test both go through Binding, and an unknown
 * class or an unset callback gives false instead of an error.
 */
#include "app/forms/form_registry.h"

#include <utility>

#include "platform/qt/gui_thread_check.h"
#include "platform/singletons.h"

void TFormRegistry::Bind(std::string_view windowClass, TScreenBinding binding) {
  TAVU_DCHECK_GUI_THREAD();
  FBindings.insert_or_assign(std::string(windowClass), std::move(binding));
}

void TFormRegistry::Unbind(std::string_view windowClass) {
  TAVU_DCHECK_GUI_THREAD();
  if (auto it = FBindings.find(windowClass); it != FBindings.end()) FBindings.erase(it);
}

bool TFormRegistry::IsBound(std::string_view windowClass) const {
  TAVU_DCHECK_GUI_THREAD();
  const TScreenBinding* binding = Binding(windowClass);
  // An entry without an opener counts as not bound, although Binding still returns it.
  return binding != nullptr && binding->Open;
}

const TScreenBinding* TFormRegistry::Binding(std::string_view windowClass) const {
  TAVU_DCHECK_GUI_THREAD();
  auto it = FBindings.find(windowClass);
  // Points into the map, so it is valid only until that class is unbound.
  return it != FBindings.end() ? &it->second : nullptr;
}

bool TFormRegistry::Open(std::string_view windowClass, const std::string& arg) const {
  TAVU_DCHECK_GUI_THREAD();
  const TScreenBinding* binding = Binding(windowClass);
  if (binding == nullptr || !binding->Open) return false;
  // A copy: the opener may bind or unbind screens.
  const auto open = binding->Open;
  open(arg);
  return true;
}

bool TFormRegistry::IsShowing(std::string_view windowClass, const std::string& arg) const {
  TAVU_DCHECK_GUI_THREAD();
  const TScreenBinding* binding = Binding(windowClass);
  if (binding == nullptr || !binding->IsShowing) return false;
  const auto isShowing = binding->IsShowing;
  return isShowing(arg);
}

std::string TFormRegistry::WindowClassOf(const QWidget& form) const {
  TAVU_DCHECK_GUI_THREAD();
  for (const auto& [windowClass, binding] : FBindings) {
    // Entries are tried in name order and the first match wins, which matters if one window class
    // derives from another.
    if (binding.IsInstance && binding.IsInstance(form)) return windowClass;
  }
  return {};
}

TFormRegistry& FormRegistry() { return platform::Singleton<TFormRegistry>::Instance(); }
