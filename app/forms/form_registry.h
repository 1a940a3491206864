#pragma once
// The screens the program can open, by window class ("TSPLogicForm"): each built screen binds
// its opener here (BindBuiltScreens in screen_table.cpp), together with what the open-windows
// list needs to name a showing window of it. A screen that is not bound is not built: its
// actions are disabled and its OpenForms tokens open nothing. UI thread only.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

class QWidget;

struct TScreenBinding {
  // Shows the screen (created on first use, brought to the front later). `arg` is the action's
  // argument or the token's suffix: a theme id, an expert id, a board type "A"/"B", a layout or
  // market type number; empty for screens without one.
  std::function<void(const std::string& arg)> Open;
  // Whether a window is one of this screen's.
  std::function<bool(const QWidget& form)> IsInstance;
  // The kind a window's token carries (board type, layout, market type, message type number).
  std::function<std::string(const QWidget& form)> Kind;
  // The expert id of a messenger window.
  std::function<std::string(const QWidget& form)> Id;
  // Whether the window that Open(arg) would show is showing; false when not set.
  std::function<bool(const std::string& arg)> IsShowing;
};

// A binding for the window class Form, its kind and id read from the window itself.
template <class Form>
TScreenBinding ScreenBinding(std::function<void(const std::string& arg)> open,
                             std::function<std::string(const Form&)> kind = {},
                             std::function<std::string(const Form&)> id = {}) {
  TScreenBinding binding;
  binding.Open = std::move(open);
  binding.IsInstance = [](const QWidget& form) {
    return dynamic_cast<const Form*>(&form) != nullptr;
  };
  if (kind) {
    binding.Kind = [kind](const QWidget& form) { return kind(dynamic_cast<const Form&>(form)); };
  }
  if (id) {
    binding.Id = [id](const QWidget& form) { return id(dynamic_cast<const Form&>(form)); };
  }
  return binding;
}

class TFormRegistry {
 public:
  // Replaces an earlier binding of the class.
  void Bind(std::string_view windowClass, TScreenBinding binding);
  void Unbind(std::string_view windowClass);
  bool IsBound(std::string_view windowClass) const;
  const TScreenBinding* Binding(std::string_view windowClass) const;

  // Opens the screen; false when it is not built. The opener's exceptions reach the caller.
  bool Open(std::string_view windowClass, const std::string& arg) const;
  // Whether the screen's window for arg is showing; false when it is not built.
  bool IsShowing(std::string_view windowClass, const std::string& arg) const;
  // The window class of a bound screen that the window belongs to; empty when none.
  std::string WindowClassOf(const QWidget& form) const;

 private:
  std::map<std::string, TScreenBinding, std::less<>> FBindings;
};

// The process-wide registry; freed at finalization.
TFormRegistry& FormRegistry();
