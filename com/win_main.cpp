/*
 * Turns the messages that the API library posts to a hidden window into events for the owning
 * object. WindowProc picks a handler by message number; the handler copies the text out of the
 * message and hands it to the owner's FireEvent with the arguments in last-first order, or drops
 * the notice when no owner is set. Create has to run before Initial, because Initial passes the
 * window's handle and the message base to the library. The build's traits decide whether
 * destroying the window also uninitialises the library and whether it can be kept loaded.
 */
#include "com/win_main.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"

namespace quorelcom {

namespace {

constexpr const char* kWindowClass = "STATIC";
constexpr int32_t kUnicodeFlag = 1;
constexpr int32_t kKeepLoadedKey = 555;
constexpr int32_t kLoginSuccess = 2;
constexpr const char16_t* kUnknownError = u"알수없는 오류가 발생하였습니다.";

// Keeps the low 32 bits as a signed number, so a WPARAM of 0xFFFFFFFF becomes -1.
int32_t AsLong(uintptr_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
int32_t AsLong(intptr_t value) { return static_cast<int32_t>(value); }

// The limit is tested before the character is read, so text[maxChars] is not touched even when no
// zero ends the text.
std::u16string BoundedText(const char16_t* text, size_t maxChars) {
  if (!text) return {};
  size_t length = 0;
  while (length < maxChars && text[length] != u'\0') ++length;
  return std::u16string(text, length);
}

}  // namespace

std::u16string NoticeBlockId(const void* block, bool wide) {
  if (!block) return {};
  const char* id = static_cast<const char*>(block) + kNoticeIdOffset;
  if (wide) {
    char16_t text[kNoticeIdMaxChars];
    std::memcpy(text, id, sizeof(text));  // the block need not be aligned for UTF-16
    return BoundedText(text, kNoticeIdMaxChars);
  }
  // memchr finds no zero when the id fills its whole field; the length is then the field's size.
  const void* end = std::memchr(id, '\0', kNoticeIdMaxBytes);
  const size_t length = end ? static_cast<const char*>(end) - id : kNoticeIdMaxBytes;
  return platform::Cp949ToUtf16(std::string_view(id, length));
}

CWinMain::CWinMain(const ComTraits& traits) : traits_(traits), dll_(traits) {}

CWinMain::~CWinMain() {
  if (window_) platform::DeallocateHWnd(window_);
}

bool CWinMain::Create() {
  window_ = platform::AllocateHWnd([this](platform::WindowMessage& m) { WindowProc(m); },
                                   kWindowClass, traits_.windowTitle);
  return window_ != nullptr;
}

int32_t CWinMain::Initial(const std::u16string& url, const std::u16string& path) {
  // Set before the library answers and whatever it answers, so a later UnInitial still reaches the
  // library after a failed start.
  if (traits_.uninitialisesOnDestroy) initialized_ = 1;
  return dll_.Initial(url, window_, path, kMessageBase, kUnicodeFlag);
}

int32_t CWinMain::UnInitial() {
  if (traits_.uninitialisesOnDestroy) {
    // Clearing the flag first lets only one call through when the host's UnInitial is followed by
    // the one from OnDestroy.
    if (initialized_) {
      initialized_ = 0;
      dll_.UnInitial();
    }
    return kApiOk;
  }
  // Nothing clears keep_loaded_: after SetConfig(555, 1) a later SetConfig(555, 0) does not leave
  // this path.
  if (keep_loaded_) {
    dll_.UnInitialKeepingLoaded();
    return kApiOk;
  }
  dll_.UnInitial();
  return kApiOk;
}

void CWinMain::SetConfig(int32_t key, int32_t value) {
  if (traits_.hasKeepLoadedFlag && key == kKeepLoadedKey && value == 1) keep_loaded_ = 1;
  dll_.SetConfig(key, value);
}

void CWinMain::DestroyWindow() {
  if (!platform::IsWindow(window_)) return;
  // Must come before the window is freed, so that the library is uninitialised while the handle it
  // was given still exists.
  OnDestroy();
  platform::DeallocateHWnd(window_);
}

void CWinMain::OnDestroy() {
  if (traits_.uninitialisesOnDestroy) UnInitial();
}

void CWinMain::WindowProc(platform::WindowMessage& message) {
  switch (message.Msg) {
    case WMU_LOGIN:
      OnLogin(message.WParam, message.LParam);
      break;
    case WMU_RECEIVE_SYSTEM_MESSAGE:
      OnReceiveSystemMessage(message.WParam, message.LParam);
      break;
    case WMU_RECEIVE_ERROR:
      OnReceiveError(message.WParam, message.LParam);
      break;
    case WMU_RECEIVE_DATA:
      OnReceiveData(kEventReceiveData, message.WParam, message.LParam);
      break;
    case WMU_RECEIVE_REAL_DATA:
      OnReceiveData(kEventReceiveRealData, message.WParam, message.LParam);
      break;
    case platform::WM_CLOSE:
      DestroyWindow();
      break;
    default:
      // Messages without a case, WMU_LOGOUT among them, leave with Result untouched; only handled
      // ones get 0.
      return;
  }
  message.Result = 0;
}

void CWinMain::OnLogin(platform::WPARAM wParam, platform::LPARAM lParam) {
  if (!owner_) return;
  // WParam 2 means success and LParam is then not read. Otherwise LParam holds the error code, and
  // the host sees (code, text), because the list is written last argument first.
  if (AsLong(wParam) == kLoginSuccess) {
    owner_->FireEvent(kEventLogin, {std::u16string(), kLoginSuccess});
    return;
  }
  const int32_t code = AsLong(lParam);
  std::u16string text;
  // A code without a text still reaches the host, with the general text.
  if (dll_.GetErrorMessage(code, &text) <= 0) text = kUnknownError;
  owner_->FireEvent(kEventLogin, {text, code});
}

void CWinMain::OnReceiveSystemMessage(platform::WPARAM wParam, platform::LPARAM lParam) {
  if (!owner_) return;
  const auto* text = reinterpret_cast<const char16_t*>(lParam);
  owner_->FireEvent(kEventReceiveSystemMessage,
                    {BoundedText(text, kMaxSystemMessageChars), AsLong(wParam)});
}

void CWinMain::OnReceiveError(platform::WPARAM wParam, platform::LPARAM lParam) {
  if (!owner_) return;
  const int32_t code = AsLong(lParam);
  std::u16string text;
  const int32_t answer = dll_.GetErrorMessage(code, &text);
  // An answer of zero or less means that no text was found for the code.
  if (answer <= 0) text = kUnknownError;
  owner_->FireEvent(kEventReceiveError, {text, code, AsLong(wParam)});
}

// Serves both data notices; only dispid tells them apart, 3 for data and 4 for real data.
void CWinMain::OnReceiveData(int32_t dispid, platform::WPARAM wParam, platform::LPARAM lParam) {
  if (!owner_) return;
  // The library was asked for UTF-16 texts at its initialisation.
  owner_->FireEvent(dispid, {NoticeBlockId(reinterpret_cast<const void*>(lParam),
                                           kUnicodeFlag != 0),
                             AsLong(wParam)});
}

}  // namespace quorelcom
