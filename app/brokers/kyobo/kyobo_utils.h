#pragma once
// Code conversions of the Kyobo back end (TUtils) and the helper that reads the broker's change
// codes (TKyoboHelper). Class operations without state; any thread.

#include <string>
#include <string_view>

#include "app/broker/open_api_types.h"
#include "app/brokers/kyobo/data_common.h"

namespace OpenApi::Libs::Kyobo::Utils {

using Data::Common::TValueSignType;
using OpenApi::Types::TOrderType;

class TUtils {
 public:
  // "+" up, "-" down, else none.
  static TValueSignType GetSignType(std::string_view signText);
  // Down when the standard value is above the value, up when below.
  static TValueSignType GetSignType(double stdValue, double value);
  // The arrow of the broker's change code: "1"/"A" "↑ ", "2"/"6" "▲", "5"/"8" "▼", "4"/"B" "↓".
  static std::string GetChangeGBSymbol(std::string_view changeGB);
  // "93000" and "093000" give "09:30:00"; any other text is returned unchanged.
  static std::string GetDisplayTimeText(std::string_view time);
  static TOrderType GetOrderType(std::string_view text);
  static TOrderType GetOrderType(int value);
  static int GetOrderType(TOrderType value) { return static_cast<int>(value); }
};

}  // namespace OpenApi::Libs::Kyobo::Utils

namespace OpenApi::Libs::Kyobo::Helper {

using Data::Common::TChekyeolGb;
using Data::Common::TValueSignType;

class TKyoboHelper {
 public:
  // "4", "5", "8", "B" down; "1", "2", "6", "A" up; else none.
  static TValueSignType GetValueSignType(std::string_view changeGB);
  // The execution side of a change code: down is a sell, up a buy.
  static TChekyeolGb GetChekyeolGB(std::string_view text);
};

}  // namespace OpenApi::Libs::Kyobo::Helper
