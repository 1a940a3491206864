#include "app/brokers/kyobo/data_common.h"

#include <cmath>

namespace OpenApi::Libs::Kyobo::Data::Common {

void TValueEx::SetValue(int64_t value) {
  FOldValueD = FValueD;
  FOldValueI = FValueI;
  if (value == FValueI) {
    FIsChanged = false;
    return;
  }
  FValueI = value;
  FValueD = static_cast<double>(value);
  FIsChanged = true;
}

void TValueEx::SetValue(double value) {
  FOldValueD = FValueD;
  FOldValueI = FValueI;
  if (value == FValueD && !std::isnan(value)) {
    FIsChanged = false;
    return;
  }
  FValueD = value;
  // A value outside the integer range keeps the old integer rather than overflowing.
  if (std::isfinite(value) && std::fabs(value) < 9.2e18) FValueI = static_cast<int64_t>(value);
  FIsChanged = true;
}

}  // namespace OpenApi::Libs::Kyobo::Data::Common
