#include "platform/qt/font.h"

#include <cstdlib>

namespace platform::qt {

namespace {

constexpr int kScreenDpi = 96;
constexpr int kPointsPerInch = 72;

// MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  const long long half = std::llabs(c) / 2;
  return static_cast<int>(((product < 0) != (c < 0) ? product - half : product + half) / c);
}

}  // namespace

int TFont::Size() const { return -MulDiv(Height, kPointsPerInch, kScreenDpi); }

void TFont::SetSize(int points) { Height = -MulDiv(points, kScreenDpi, kPointsPerInch); }

}  // namespace platform::qt
