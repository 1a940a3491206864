#include "app/foundation/ui/window_layout.h"

#include <algorithm>

namespace foundation_ui {

TRectPx PlaceToast(const TRectPx& target, int textWidth, int toastHeight) {
  TRectPx toast;
  // Integer arithmetic is the exact Trunc(textWidth * 1.2), free of the binary error of 1.2.
  toast.width = static_cast<int>(static_cast<long long>(textWidth) * 12 / 10);
  toast.height = toastHeight;
  toast.left = target.left + (target.width - toast.width) / 2;
  toast.top = target.top + target.height - target.height / 10 - toastHeight;
  return toast;
}

int TransparencyAlpha(int percent) {
  const int clamped = std::clamp(percent, 0, 100);
  return (100 - clamped) * 255 / 100;
}

}  // namespace foundation_ui
