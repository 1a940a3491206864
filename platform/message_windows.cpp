#include "platform/message_windows.h"

#include <map>
#include <mutex>
#include <set>

#include "platform/exceptions.h"

namespace platform {
namespace {

struct Window {
  uintptr_t id = 0;
  MessageLoop* loop = nullptr;
  WndMethod method;
  std::string class_name;
  std::atomic<bool> alive{true};
  std::map<uintptr_t, TimerId> timers;  // loop thread only
};

void Deliver(Window& window, WindowMessage& message) {
  if (!window.alive) return;
  RunGuarded("WindowMessage", [&] { window.method(message); });
}

// Process-wide table of the windows; ids are never reused.
class Registry {
 public:
  static Registry& Instance() {
    static Registry* registry = new Registry;  // outlives every static loop
    return *registry;
  }

  HWND Add(std::shared_ptr<Window> window, std::string title) {
    std::scoped_lock lock(mutex_);
    window->id = next_id_++;
    const HWND handle = reinterpret_cast<HWND>(window->id);
    if (watched_loops_.insert(window->loop).second) {
      MessageLoop* loop = window->loop;
      loop->AddDestructionHook([this, loop] { ForgetLoop(loop); });
    }
    const uintptr_t id = window->id;
    entries_[id] = Entry{std::move(window), std::move(title)};
    return handle;
  }

  std::shared_ptr<Window> Find(HWND handle) {
    std::scoped_lock lock(mutex_);
    auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
    return it == entries_.end() ? nullptr : it->second.window;
  }

  std::shared_ptr<Window> Remove(HWND handle) {
    std::scoped_lock lock(mutex_);
    auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == entries_.end()) return nullptr;
    auto window = std::move(it->second.window);
    entries_.erase(it);
    window->alive = false;
    return window;
  }

  HWND FindByName(std::string_view class_name, std::string_view title) {
    std::scoped_lock lock(mutex_);
    for (const auto& [id, entry] : entries_) {
      if (!class_name.empty() && entry.window->class_name != class_name) continue;
      if (!title.empty() && entry.title != title) continue;
      return reinterpret_cast<HWND>(id);
    }
    return nullptr;
  }

  // Runs `fn` with the window while the registry is locked, so that its loop cannot be destroyed
  // in between. False when the window does not exist.
  template <class Fn>
  bool WithWindow(HWND handle, Fn&& fn) {
    std::scoped_lock lock(mutex_);
    auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == entries_.end()) return false;
    fn(it->second.window);
    return true;
  }

  std::vector<HWND> All() {
    std::scoped_lock lock(mutex_);
    std::vector<HWND> handles;
    for (const auto& [id, entry] : entries_) handles.push_back(reinterpret_cast<HWND>(id));
    return handles;
  }

  bool Title(HWND handle, std::string* read, const std::string* write) {
    std::scoped_lock lock(mutex_);
    auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == entries_.end()) return false;
    if (read) *read = it->second.title;
    if (write) it->second.title = *write;
    return true;
  }

 private:
  struct Entry {
    std::shared_ptr<Window> window;
    std::string title;
  };

  // A loop that goes away takes its windows with it, so no post reaches a freed loop.
  void ForgetLoop(MessageLoop* loop) {
    std::scoped_lock lock(mutex_);
    watched_loops_.erase(loop);
    std::erase_if(entries_, [loop](const auto& item) {
      if (item.second.window->loop != loop) return false;
      item.second.window->alive = false;
      return true;
    });
  }

  std::mutex mutex_;  // guards everything below
  uintptr_t next_id_ = 0x10000;
  std::map<uintptr_t, Entry> entries_;
  std::set<MessageLoop*> watched_loops_;
};

}  // namespace

HWND AllocateHWnd(WndMethod method, std::string className, std::string title) {
  MessageLoop* loop = MessageLoop::Current();
  if (!loop || !method) return nullptr;
  auto window = std::make_shared<Window>();
  window->loop = loop;
  window->method = std::move(method);
  window->class_name = std::move(className);
  return Registry::Instance().Add(std::move(window), std::move(title));
}

void DeallocateHWnd(HWND handle) {
  auto window = Registry::Instance().Remove(handle);
  if (!window) return;
  for (const auto& [id, timer] : window->timers) window->loop->KillTimer(timer);
  window->timers.clear();
}

bool IsWindow(HWND handle) { return Registry::Instance().Find(handle) != nullptr; }

bool PostMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam,
                 std::unique_ptr<MessagePayload> payload) {
  std::shared_ptr<MessagePayload> owned = std::move(payload);
  return Registry::Instance().WithWindow(handle, [&](const std::shared_ptr<Window>& window) {
    window->loop->Post([window, msg, wParam, lParam, owned] {
      WindowMessage message{msg, wParam, lParam, 0, owned.get()};
      Deliver(*window, message);
    });
  });
}

LRESULT SendMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam, MessagePayload* payload) {
  auto window = Registry::Instance().Find(handle);
  if (!window) return 0;
  WindowMessage message{msg, wParam, lParam, 0, payload};
  if (window->loop->IsLoopThread()) {
    Deliver(*window, message);
    return message.Result;
  }
  window->loop->Synchronize([&] { Deliver(*window, message); });
  return message.Result;
}

bool SetTimer(HWND handle, uintptr_t id, UINT elapseMs) {
  auto window = Registry::Instance().Find(handle);
  if (!window || !window->loop->IsLoopThread()) return false;
  auto existing = window->timers.find(id);
  if (existing != window->timers.end()) window->loop->KillTimer(existing->second);
  std::weak_ptr<Window> weak = window;
  window->timers[id] = window->loop->StartTimer(std::chrono::milliseconds(elapseMs), [weak, id] {
    auto target = weak.lock();
    if (!target) return;
    WindowMessage message{WM_TIMER, id, 0, 0, nullptr};
    Deliver(*target, message);
  });
  return true;
}

bool KillTimer(HWND handle, uintptr_t id) {
  auto window = Registry::Instance().Find(handle);
  if (!window || !window->loop->IsLoopThread()) return false;
  auto it = window->timers.find(id);
  if (it == window->timers.end()) return false;
  window->loop->KillTimer(it->second);
  window->timers.erase(it);
  return true;
}

HWND FindWindow(std::string_view className, std::string_view title) {
  return Registry::Instance().FindByName(className, title);
}

std::vector<HWND> EnumWindows() { return Registry::Instance().All(); }

std::string GetClassName(HWND handle) {
  auto window = Registry::Instance().Find(handle);
  return window ? window->class_name : std::string();
}

std::string GetWindowText(HWND handle) {
  std::string title;
  Registry::Instance().Title(handle, &title, nullptr);
  return title;
}

bool SetWindowText(HWND handle, std::string title) {
  return Registry::Instance().Title(handle, nullptr, &title);
}

}  // namespace platform
