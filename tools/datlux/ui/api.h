#pragma once
// The one binding of the broker API library for the whole tool (login, main window, test
// clients), loaded from the program folder by absolute path; and a message window whose handler
// hands the API's notices to a widget. User-interface thread only.

#include <functional>

#include "com/binding/quorel_api_dll.h"
#include "platform/message_windows.h"

namespace datlux {

// The API's notices: base 2024 plus 2 (system message), 3 (login) and 5 (error).
inline constexpr int32_t kMessageBase = 2024;
inline constexpr platform::UINT WMU_RECEIVE_SYSTEM_MESSAGE = 2026;
inline constexpr platform::UINT WMU_LOGIN = 2027;
inline constexpr platform::UINT WMU_RECEIVE_ERROR = 2029;
inline constexpr platform::UINT WMU_RECEIVE_DATA = 2030;
inline constexpr platform::UINT WMU_RECEIVE_REAL_DATA = 2031;

quorelcom::CQuorelAPIDll& TheApiDll();

// The text of a result or notice code as the API gives it; `answered` is false when the API
// answers 0 or less.
std::u16string ApiErrorMessage(int32_t code, bool* answered = nullptr);

// While it lives, the binding passes `window` where an export takes a window, so that the answers
// of those calls come to it; the earlier window is restored afterwards.
class ApiWindowScope {
 public:
  explicit ApiWindowScope(platform::HWND window) : previous_(TheApiDll().Window()) {
    TheApiDll().SetWindow(window);
  }
  ~ApiWindowScope() { TheApiDll().SetWindow(previous_); }
  ApiWindowScope(const ApiWindowScope&) = delete;
  ApiWindowScope& operator=(const ApiWindowScope&) = delete;

 private:
  platform::HWND previous_;
};

class NoticeWindow {
 public:
  explicit NoticeWindow(std::function<void(platform::WindowMessage&)> handler);
  ~NoticeWindow();
  NoticeWindow(const NoticeWindow&) = delete;
  NoticeWindow& operator=(const NoticeWindow&) = delete;

  platform::HWND Handle() const { return window_; }

 private:
  platform::HWND window_ = nullptr;
};

}  // namespace datlux
