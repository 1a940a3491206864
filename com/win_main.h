#pragma once
// CWinMain: the hidden notification window of an initialised automation object. It carries the
// API library's binding and turns the library's notices into the object's events. It lives on
// the thread that initialised the object (the apartment thread) and takes no lock.

#include <cstdint>
#include <string>
#include <vector>

#include "com/automation.h"
#include "com/binding/quorel_api_dll.h"
#include "platform/message_windows.h"

namespace quorelcom {

// The notices of the API library, from its message base.
inline constexpr int32_t kMessageBase = 2024;
inline constexpr platform::UINT WMU_RECEIVE_SYSTEM_MESSAGE = 2026;
inline constexpr platform::UINT WMU_LOGIN = 2027;
inline constexpr platform::UINT WMU_LOGOUT = 2028;
inline constexpr platform::UINT WMU_RECEIVE_ERROR = 2029;
inline constexpr platform::UINT WMU_RECEIVE_DATA = 2030;
inline constexpr platform::UINT WMU_RECEIVE_REAL_DATA = 2031;

// Event dispatch ids, the same on both event interfaces.
inline constexpr int32_t kEventLogin = 1;
inline constexpr int32_t kEventReceiveError = 2;
inline constexpr int32_t kEventReceiveData = 3;
inline constexpr int32_t kEventReceiveRealData = 4;
inline constexpr int32_t kEventReceiveSystemMessage = 5;

// The longest system notice text read, in UTF-16 characters.
inline constexpr size_t kMaxSystemMessageChars = 4096;

// The object the window fires its events to.
class CWinMainOwner {
 public:
  virtual void FireEvent(int32_t dispid, const std::vector<Variant>& argsLastFirst) = 0;

 protected:
  ~CWinMainOwner() = default;
};

// The DSO or AUTO id of a notice block from byte 12, ended by a zero or by the 26th character:
// UTF-16 when `wide` (the library was asked for Unicode texts), else 8-bit text in code page 949;
// empty for a null block.
std::u16string NoticeBlockId(const void* block, bool wide);

class CWinMain {
 public:
  explicit CWinMain(const ComTraits& traits);
  ~CWinMain();
  CWinMain(const CWinMain&) = delete;
  CWinMain& operator=(const CWinMain&) = delete;

  // Makes the hidden window ("STATIC", the build's title) on the calling thread's loop.
  bool Create();
  void SetOwner(CWinMainOwner* owner) { owner_ = owner; }
  platform::HWND Handle() const { return window_; }
  bool HasWindow() const { return platform::IsWindow(window_); }

  int32_t Initial(const std::u16string& url, const std::u16string& path);
  // Always 1000.
  int32_t UnInitial();
  void SetConfig(int32_t key, int32_t value);
  // Runs the window's destroy handling and frees the window.
  void DestroyWindow();

  CQuorelAPIDll& Dll() { return dll_; }

 private:
  void WindowProc(platform::WindowMessage& message);
  void OnLogin(platform::WPARAM wParam, platform::LPARAM lParam);
  void OnReceiveSystemMessage(platform::WPARAM wParam, platform::LPARAM lParam);
  void OnReceiveError(platform::WPARAM wParam, platform::LPARAM lParam);
  void OnReceiveData(int32_t dispid, platform::WPARAM wParam, platform::LPARAM lParam);
  void OnDestroy();

  const ComTraits& traits_;
  CQuorelAPIDll dll_;
  CWinMainOwner* owner_ = nullptr;
  platform::HWND window_ = nullptr;
  int32_t keep_loaded_ = 0;  // QuorelCOM: set by the configuration pair (555, 1)
  int32_t initialized_ = 0;  // global build: set by Initial, cleared by UnInitial
};

}  // namespace quorelcom
