/*
 * Keeps a process-wide table of windows and routes messages to their methods on the loop of the
 * thread that allocated them. A posted message travels through that loop's queue; a sent one is a
 * direct call on the loop's thread and a blocking Synchronize from another. Removing a window
 * clears its alive flag, which Deliver tests before calling the method, so messages still queued
 * for it are dropped. The registry's mutex guards the table and the window tree, and is taken
 * before a loop's own lock.
 */
#include "platform/message_windows.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "platform/exceptions.h"

namespace platform {
namespace {

// Shared by the registry entry and the tasks posted to it, so it can outlive its entry. The fields
// other than alive and timers are set before the window is published in the table and stay
// unchanged, so they are read without the registry's lock.
struct Window {
  uintptr_t id = 0;
  MessageLoop* loop = nullptr;
  WndMethod method;
  std::string class_name;
  // Atomic because it is cleared under the registry's lock but read by Deliver without it.
  std::atomic<bool> alive{true};
  // From the caller's timer id to the id the loop gave out.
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
    // Only the first window of a loop gets true here, so a loop has one hook however many windows
    // it owns. ForgetLoop erases the pointer again, so a later loop at the same address gets its
    // own hook.
    if (watched_loops_.insert(window->loop).second) {
      MessageLoop* loop = window->loop;
      loop->AddDestructionHook([this, loop] { ForgetLoop(loop); });
    }
    // Read before the move below, which leaves window null.
    const uintptr_t id = window->id;
    Entry entry;
    entry.window = std::move(window);
    entry.title = std::move(title);
    entries_[id] = std::move(entry);
    return handle;
  }

  // The pointer keeps the Window object alive after the lock is released, but not its place in the
  // table: it may be removed meanwhile, which alive then shows.
  std::shared_ptr<Window> Find(HWND handle) {
    std::scoped_lock lock(mutex_);
    auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
    return it == entries_.end() ? nullptr : it->second.window;
  }

  // Removes the window and its descendants, children before their parent.
  std::vector<std::shared_ptr<Window>> Remove(HWND handle) {
    std::scoped_lock lock(mutex_);
    std::vector<std::shared_ptr<Window>> removed;
    const uintptr_t id = reinterpret_cast<uintptr_t>(handle);
    auto it = entries_.find(id);
    if (it == entries_.end()) return removed;
    // Only the root has to leave its parent's child list; the lists of its descendants go with
    // their entries.
    Detach(id, it->second);
    RemoveTree(id, removed);
    return removed;
  }

  // An empty class name or title matches any. Parent 0 searches the top-level windows in the order
  // of their ids, another parent its direct children in child order. A nonzero `after` resumes
  // behind that window.
  HWND FindByName(uintptr_t parent, uintptr_t after, std::string_view class_name,
                  std::string_view title) {
    std::scoped_lock lock(mutex_);
    auto matches = [&](uintptr_t id) {
      const Entry& entry = entries_.at(id);
      return (class_name.empty() || entry.window->class_name == class_name) &&
             (title.empty() || entry.title == title);
    };
    if (parent == 0) {
      // upper_bound does not need `after` to exist still: the search goes on at the next higher
      // id. Among children, an `after` that is not in the list ends the search with null.
      auto it = after ? entries_.upper_bound(after) : entries_.begin();
      for (; it != entries_.end(); ++it) {
        if (it->second.parent == 0 && matches(it->first)) return reinterpret_cast<HWND>(it->first);
      }
      return nullptr;
    }
    auto owner = entries_.find(parent);
    if (owner == entries_.end()) return nullptr;
    const auto& children = owner->second.children;
    auto it = children.begin();
    if (after) {
      it = std::find(children.begin(), children.end(), after);
      if (it == children.end()) return nullptr;
      ++it;
    }
    for (; it != children.end(); ++it) {
      if (matches(*it)) return reinterpret_cast<HWND>(*it);
    }
    return nullptr;
  }

  bool SetParent(uintptr_t id, uintptr_t parent) {
    std::scoped_lock lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return false;
    if (parent != 0) {
      if (!entries_.contains(parent)) return false;
      // Walks from the new parent up to its root and refuses if it meets the window itself. With B
      // a child of A, SetParent(A, B) visits B, then A, and fails. A cycle would keep this walk
      // and RemoveTree from ending.
      for (uintptr_t up = parent; up != 0; up = entries_.at(up).parent) {
        if (up == id) return false;
      }
    }
    // Must come before parent is overwritten, since Detach finds the old owner through it. Setting
    // the same parent again moves the window to the end of the child list.
    Detach(id, it->second);
    it->second.parent = parent;
    if (parent != 0) entries_.at(parent).children.push_back(id);
    return true;
  }

  // Reads one relation of a window under the lock; 0 when the window does not exist.
  template <class Fn>
  uintptr_t Relation(uintptr_t id, Fn&& fn) {
    std::scoped_lock lock(mutex_);
    auto it = entries_.find(id);
    return it == entries_.end() ? 0 : fn(it->second);
  }

  uintptr_t NextSibling(uintptr_t id) {
    std::scoped_lock lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return 0;
    if (it->second.parent == 0) {
      // Top-level windows are in no child list; their order is that of the ids, so entries with a
      // parent are skipped.
      for (auto next = std::next(it); next != entries_.end(); ++next) {
        if (next->second.parent == 0) return next->first;
      }
      return 0;
    }
    const auto& siblings = entries_.at(it->second.parent).children;
    auto self = std::find(siblings.begin(), siblings.end(), id);
    return (self == siblings.end() || std::next(self) == siblings.end()) ? 0 : *std::next(self);
  }

  // Either pointer may be null to leave out that half. With both given, read receives the value
  // from before the write.
  bool Enabled(uintptr_t id, bool* read, const bool* write) {
    std::scoped_lock lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return false;
    if (read) *read = it->second.enabled;
    if (write) it->second.enabled = *write;
    return true;
  }

  // Runs `fn` with the window while the registry is locked, so that its loop cannot be destroyed
  // in between. False when the window does not exist.
  template <class Fn>
  bool WithWindow(HWND handle, Fn&& fn) {
    std::scoped_lock lock(mutex_);
    auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == entries_.end()) return false;
    // The destructor of the loop has to pass ForgetLoop, which waits for this lock, so
    // window->loop is valid while fn runs. Work posted in that gap is dropped with the loop's
    // pending work. fn must not call the registry: the mutex is not recursive.
    fn(it->second.window);
    return true;
  }

  std::vector<HWND> TopLevel() {
    std::scoped_lock lock(mutex_);
    std::vector<HWND> handles;
    for (const auto& [id, entry] : entries_) {
      if (entry.parent == 0) handles.push_back(reinterpret_cast<HWND>(id));
    }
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
  // Links go both ways: a window with a nonzero parent is listed once in that parent's children.
  // SetParent, Remove and ForgetLoop keep both sides in step, and the lookups with at() rely on
  // it.
  struct Entry {
    std::shared_ptr<Window> window;
    std::string title;
    uintptr_t parent = 0;
    std::vector<uintptr_t> children;  // in child order
    bool enabled = true;
  };

  void Detach(uintptr_t id, const Entry& entry) {
    if (entry.parent == 0) return;
    auto owner = entries_.find(entry.parent);
    if (owner != entries_.end()) std::erase(owner->second.children, id);
  }

  // Depth first: window 1 with children 2 and 3 gives 2, 3, 1 in removed.
  void RemoveTree(uintptr_t id, std::vector<std::shared_ptr<Window>>& removed) {
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    const std::vector<uintptr_t> children = it->second.children;
    for (uintptr_t child : children) RemoveTree(child, removed);
    it = entries_.find(id);
    it->second.window->alive = false;
    removed.push_back(std::move(it->second.window));
    entries_.erase(it);
  }

  // A loop that goes away takes its windows with it, so no post reaches a freed loop.
  void ForgetLoop(MessageLoop* loop) {
    std::scoped_lock lock(mutex_);
    watched_loops_.erase(loop);
    // Goes by loop and not by tree: children that live on another loop stay, and become top-level
    // windows below.
    std::erase_if(entries_, [loop](const auto& item) {
      if (item.second.window->loop != loop) return false;
      item.second.window->alive = false;
      return true;
    });
    // Windows of other loops may have had parents or children on this one.
    for (auto& [id, entry] : entries_) {
      if (entry.parent != 0 && !entries_.contains(entry.parent)) entry.parent = 0;
      std::erase_if(entry.children, [this](uintptr_t child) { return !entries_.contains(child); });
    }
  }

  std::mutex mutex_;  // guards everything below
  // Starts above 0, which stands for no window and no parent.
  uintptr_t next_id_ = 0x10000;
  std::map<uintptr_t, Entry> entries_;
  std::set<MessageLoop*> watched_loops_;
};

}  // namespace

HWND AllocateHWnd(WndMethod method, std::string className, std::string title) {
  MessageLoop* loop = MessageLoop::Current();
  // A window needs a loop to run its method, so a thread without a current loop gets null, as does
  // an empty method.
  if (!loop || !method) return nullptr;
  auto window = std::make_shared<Window>();
  window->loop = loop;
  window->method = std::move(method);
  window->class_name = std::move(className);
  return Registry::Instance().Add(std::move(window), std::move(title));
}

// Works on the list returned by Remove, after the registry's lock is released. An unknown handle
// gives an empty list and nothing happens.
void DeallocateHWnd(HWND handle) {
  for (const auto& window : Registry::Instance().Remove(handle)) {
    for (const auto& [id, timer] : window->timers) window->loop->KillTimer(timer);
    window->timers.clear();
  }
}

bool IsWindow(HWND handle) { return Registry::Instance().Find(handle) != nullptr; }

bool PostMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam,
                 std::unique_ptr<MessagePayload> payload) {
  // The loop copies tasks, as it does for periodic timers, so a captured payload has to be
  // copyable. It is freed with the last copy of the task, whether delivered or dropped.
  std::shared_ptr<MessagePayload> owned = std::move(payload);
  return Registry::Instance().WithWindow(handle, [&](const std::shared_ptr<Window>& window) {
    // True from PostMessage means queued, not delivered: the window may still be removed before
    // the task runs.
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
  // Capturing the local message by reference works because Synchronize returns only once the task
  // has run or was dropped. If it was dropped, Result is still as initialised.
  window->loop->Synchronize([&] { Deliver(*window, message); });
  return message.Result;
}

bool SetTimer(HWND handle, uintptr_t id, UINT elapseMs) {
  auto window = Registry::Instance().Find(handle);
  // timers has no lock of its own, so other threads are turned away.
  if (!window || !window->loop->IsLoopThread()) return false;
  auto existing = window->timers.find(id);
  // Setting an id again replaces its timer; without this the old one would go on firing under the
  // same id.
  if (existing != window->timers.end()) window->loop->KillTimer(existing->second);
  // The loop holds the task for as long as the timer runs, so a strong pointer here would keep the
  // window alive with it.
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
  return Registry::Instance().FindByName(0, 0, className, title);
}

std::vector<HWND> EnumWindows() { return Registry::Instance().TopLevel(); }

namespace {

uintptr_t IdOf(HWND handle) { return reinterpret_cast<uintptr_t>(handle); }
HWND HandleOf(uintptr_t id) { return reinterpret_cast<HWND>(id); }

}  // namespace

bool SetParent(HWND window, HWND parent) {
  return Registry::Instance().SetParent(IdOf(window), IdOf(parent));
}

HWND GetParent(HWND window) {
  // Null both for a top-level window and for one that does not exist.
  return HandleOf(Registry::Instance().Relation(IdOf(window), [](const auto& e) { return e.parent; }));
}

HWND GetFirstChild(HWND parent) {
  return HandleOf(Registry::Instance().Relation(IdOf(parent), [](const auto& e) {
    return e.children.empty() ? uintptr_t{0} : e.children.front();
  }));
}

HWND GetNextSibling(HWND window) { return HandleOf(Registry::Instance().NextSibling(IdOf(window))); }

HWND FindWindowEx(HWND parent, HWND childAfter, std::string_view className,
                  std::string_view title) {
  return Registry::Instance().FindByName(IdOf(parent), IdOf(childAfter), className, title);
}

// Returns whether the window exists, not its former state. The flag is only stored: Deliver does
// not look at it.
bool EnableWindow(HWND window, bool enable) {
  return Registry::Instance().Enabled(IdOf(window), nullptr, &enable);
}

bool IsWindowEnabled(HWND window) {
  bool enabled = false;
  // A window that does not exist counts as disabled.
  return Registry::Instance().Enabled(IdOf(window), &enabled, nullptr) && enabled;
}

std::string GetClassName(HWND handle) {
  auto window = Registry::Instance().Find(handle);
  return window ? window->class_name : std::string();
}

std::string GetWindowText(HWND handle) {
  std::string title;
  // The result is ignored: a missing window reads as an empty title.
  Registry::Instance().Title(handle, &title, nullptr);
  return title;
}

bool SetWindowText(HWND handle, std::string title) {
  return Registry::Instance().Title(handle, nullptr, &title);
}

}  // namespace platform
