#include "tools/datlux/ui/api.h"

namespace datlux {

quorelcom::CQuorelAPIDll& TheApiDll() {
  static quorelcom::CQuorelAPIDll dll(quorelcom::kQuorelCOMTraits);
  return dll;
}

std::u16string ApiErrorMessage(int32_t code, bool* answered) {
  std::u16string text;
  const int32_t answer = TheApiDll().GetErrorMessage(code, &text);
  // Without a module or the export (13, 12) the empty buffer stands as the text.
  if (answered) *answered = answer > 0;
  return text;
}

NoticeWindow::NoticeWindow(std::function<void(platform::WindowMessage&)> handler)
    : window_(platform::AllocateHWnd(std::move(handler), "DatluxNotice")) {}

NoticeWindow::~NoticeWindow() {
  if (window_) platform::DeallocateHWnd(window_);
}

}  // namespace datlux
