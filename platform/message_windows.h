#pragma once
// Message windows: targets addressed by an opaque handle that receive (message, wParam, lParam)
// on the loop of the thread that made them, as hidden windows do. Posting is allowed from any
// thread; a message to a window destroyed before delivery is dropped and its payload freed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_loop.h"

namespace platform {

struct HWND__;
using HWND = HWND__*;
using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;

// Data that travels with a posted message and is freed after delivery (or when it is dropped).
class MessagePayload {
 public:
  virtual ~MessagePayload() = default;
};

template <class T>
class PayloadOf final : public MessagePayload {
 public:
  explicit PayloadOf(T value) : value_(std::move(value)) {}
  const T& Value() const { return value_; }
  T& Value() { return value_; }

 private:
  T value_;
};

struct WindowMessage {
  UINT Msg = WM_NULL;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
  MessagePayload* Payload = nullptr;  // owned by the sender; valid during the call

  template <class T>
  const T* PayloadAs() const {
    auto* typed = dynamic_cast<PayloadOf<T>*>(Payload);
    return typed ? &typed->Value() : nullptr;
  }
};

using WndMethod = std::function<void(WindowMessage&)>;

// Makes a window on the calling thread's loop; null when the thread has no loop.
HWND AllocateHWnd(WndMethod method, std::string className = {}, std::string title = {});
// Destroys the window: its timers stop and messages still queued for it are dropped.
void DeallocateHWnd(HWND window);
bool IsWindow(HWND window);

// Queues the message for the window's loop. False when the window does not exist.
bool PostMessage(HWND window, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0,
                 std::unique_ptr<MessagePayload> payload = nullptr);
// Delivers the message and returns its result: a direct call on the window's thread, a blocking
// hand-off from any other thread. 0 when the window does not exist.
LRESULT SendMessage(HWND window, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0,
                    MessagePayload* payload = nullptr);

// A timer that sends WM_TIMER with wParam = id every `elapseMs`; setting an id again restarts it
// with the new time. Call on the window's thread.
bool SetTimer(HWND window, uintptr_t id, UINT elapseMs);
bool KillTimer(HWND window, uintptr_t id);

// The first top-level window (in order of creation) with that class and title; an empty name
// matches any.
HWND FindWindow(std::string_view className, std::string_view title);
// The top-level windows in order of creation.
std::vector<HWND> EnumWindows();

// Parent and child order, as dialogs and their controls have them. A window made by AllocateHWnd
// is top-level; SetParent moves it to the end of the parent's children (null: top-level again).
// Destroying a window destroys its children first. A window cannot become its own descendant.
bool SetParent(HWND window, HWND parent);
HWND GetParent(HWND window);
HWND GetFirstChild(HWND parent);
HWND GetNextSibling(HWND window);
// The next child of `parent` after `childAfter` (null: from the first) with that class and title;
// a null parent searches the top-level windows. An empty name matches any.
HWND FindWindowEx(HWND parent, HWND childAfter, std::string_view className,
                  std::string_view title);
// Windows start enabled. False when the window does not exist.
bool EnableWindow(HWND window, bool enable);
bool IsWindowEnabled(HWND window);
std::string GetClassName(HWND window);
std::string GetWindowText(HWND window);
bool SetWindowText(HWND window, std::string title);

}  // namespace platform
