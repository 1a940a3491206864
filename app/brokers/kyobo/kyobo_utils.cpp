/*
 * Turns the broker's short codes and bare time texts into the core's enums and display texts. An
 * unknown code gives the none value or an empty string instead of an error. The change codes are
 * listed twice, once for the arrow and once for the sign, and the execution side follows from the
 * sign, so a new code belongs in both lists.
 */
#include "app/brokers/kyobo/kyobo_utils.h"

namespace OpenApi::Libs::Kyobo::Utils {

TValueSignType TUtils::GetSignType(std::string_view signText) {
  if (signText == "+") return TValueSignType::vsUp;
  if (signText == "-") return TValueSignType::vsDown;
  return TValueSignType::vsNone;
}

TValueSignType TUtils::GetSignType(double stdValue, double value) {
  // Equal values, or a NaN on either side, fail both comparisons and give none.
  if (stdValue > value) return TValueSignType::vsDown;
  if (stdValue < value) return TValueSignType::vsUp;
  return TValueSignType::vsNone;
}

std::string TUtils::GetChangeGBSymbol(std::string_view changeGB) {
  if (changeGB == "1" || changeGB == "A") return "↑ ";
  if (changeGB == "2" || changeGB == "6") return "▲";
  if (changeGB == "5" || changeGB == "8") return "▼";
  if (changeGB == "4" || changeGB == "B") return "↓";
  return {};
}

std::string TUtils::GetDisplayTimeText(std::string_view time) {
  std::string text(time);
  // The length alone decides: 90512 becomes 090512 and then 09:05:12.
  if (text.size() == 5) text.insert(text.begin(), '0');
  if (text.size() != 6) return text;
  return text.substr(0, 2) + ":" + text.substr(2, 2) + ":" + text.substr(4, 2);
}

TOrderType TUtils::GetOrderType(std::string_view text) {
  if (text.size() != 1 || text[0] < '1' || text[0] > '4') return TOrderType::otNone;
  return GetOrderType(text[0] - '0');
}

TOrderType TUtils::GetOrderType(int value) {
  // The range is checked before the cast, so 0 or 5 gives otNone and not an enum value outside 1
  // to 4.
  if (value < 1 || value > 4) return TOrderType::otNone;
  return static_cast<TOrderType>(value);
}

}  // namespace OpenApi::Libs::Kyobo::Utils

namespace OpenApi::Libs::Kyobo::Helper {

TValueSignType TKyoboHelper::GetValueSignType(std::string_view changeGB) {
  if (changeGB == "4" || changeGB == "5" || changeGB == "8" || changeGB == "B") {
    return TValueSignType::vsDown;
  }
  if (changeGB == "1" || changeGB == "2" || changeGB == "6" || changeGB == "A") {
    return TValueSignType::vsUp;
  }
  return TValueSignType::vsNone;
}

TChekyeolGb TKyoboHelper::GetChekyeolGB(std::string_view text) {
  switch (GetValueSignType(text)) {
    case TValueSignType::vsDown:
      return TChekyeolGb::cgSell;
    case TValueSignType::vsUp:
      return TChekyeolGb::cgBuy;
    case TValueSignType::vsNone:
      break;
  }
  return TChekyeolGb::cgNone;
}

}  // namespace OpenApi::Libs::Kyobo::Helper
