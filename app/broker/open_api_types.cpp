/*
 * Maps the broker enumerations to their display texts and, for order and contract types, back
 * again. The texts share one flat array cut into consecutive sections; a lookup adds the
 * enumerator's ordinal to its section's start, and the reverse search scans one section and casts
 * the position back. Enumerator values, section order and counts therefore have to change
 * together.
 */
#include "app/broker/open_api_types.h"

#include <cstddef>
#include <iterator>

namespace OpenApi::Types {
namespace {

// Every display text of the unit, in this order: broker names, broker keys, order types,
// contract types, server types, money types, connection states.
constexpr std::string_view kTexts[] = {
    // broker names
    "",
    "쿠오렐",
    "키움",
    "교보",
    // broker keys
    "system",
    "quorel",
    "kiwoom",
    "kyobo",
    // order types
    "",
    "매도",
    "매수",
    "정정",
    "취소",
    // contract types
    "지정가",
    "시장가",
    "조건부지정가",
    "최유리지정가",
    "최우선지정가",
    "지정가(IOC)",
    "시장가(IOC)",
    "최유리(IOC)",
    "지정가(FOK)",
    "시장가(FOK)",
    "최유리(FOK)",
    "장전시간외",
    "장후시간외",
    "시간외단일가",
    // server types
    "",
    "운영서버",
    "모의투자",
    "개발서버",
    // money types
    "현금",
    "신용",
    // connection states
    "끊김",
    "연결",
};

constexpr size_t kBrokerCount = 4;
constexpr size_t kOrderTypeCount = 5;
constexpr size_t kContractTypeCount = 14;
constexpr size_t kServerTypeCount = 4;
constexpr size_t kMoneyTypeCount = 2;
constexpr size_t kConnStateCount = 2;

// Each start is the previous start plus the previous count, giving 0, 4, 8, 13, 27, 31 and 33,
// with 35 texts in total.
constexpr size_t kBrokerNames = 0;
constexpr size_t kBrokerKeys = kBrokerNames + kBrokerCount;
constexpr size_t kOrderTypes = kBrokerKeys + kBrokerCount;
constexpr size_t kContractTypes = kOrderTypes + kOrderTypeCount;
constexpr size_t kServerTypes = kContractTypes + kContractTypeCount;
constexpr size_t kMoneyTypes = kServerTypes + kServerTypeCount;
constexpr size_t kConnStates = kMoneyTypes + kMoneyTypeCount;
// Compares totals alone; the order of texts inside a section has to be kept in step with its enum
// by hand.
static_assert(kConnStates + kConnStateCount == std::size(kTexts));

template <class E>
std::string_view TextAt(size_t first, size_t count, E value) {
  const auto ordinal = static_cast<size_t>(value);
  // Without this bound an ordinal past the section would read the next section's text. For otBuy,
  // 2 is below 5, so the entry is 8 + 2 = 10.
  if (ordinal >= count) return {};
  return kTexts[first + ordinal];
}

}  // namespace

std::string_view OpenApiTypeText(TOpenApiType value) {
  return TextAt(kBrokerNames, kBrokerCount, value);
}
std::string_view OpenApiTypeKey(TOpenApiType value) {
  return TextAt(kBrokerKeys, kBrokerCount, value);
}
std::string_view OrderTypeText(TOrderType value) {
  return TextAt(kOrderTypes, kOrderTypeCount, value);
}
std::string_view OrderContractTypeText(TOrderContractType value) {
  return TextAt(kContractTypes, kContractTypeCount, value);
}
std::string_view OpenApiServerTypeText(TOpenApiServerType value) {
  return TextAt(kServerTypes, kServerTypeCount, value);
}
std::string_view MoneyTypeText(TMoneyType value) {
  return TextAt(kMoneyTypes, kMoneyTypeCount, value);
}
std::string_view ConnOpenApiStatusText(TConnOpenApiStatus value) {
  return TextAt(kConnStates, kConnStateCount, value);
}

bool ContractTypeHasPrice(TOrderContractType value) {
  switch (value) {
    case TOrderContractType::ctLimit:
    case TOrderContractType::ctLimit_Cond:
    case TOrderContractType::ctLimit_BestOrder:
    case TOrderContractType::ctIOC_Limit:
    case TOrderContractType::ctFOK_Limit:
      return true;
    // A newly added contract type counts as having no price until it is listed above.
    default:
      return false;
  }
}

bool TryTextToOrderType(std::string_view text, TOrderType& out) {
  for (size_t i = 0; i < kOrderTypeCount; ++i) {
    if (kTexts[kOrderTypes + i] != text) continue;
    // The position within the section is the ordinal: "정정" is found at i = 3, which is otModify.
    // When nothing matches, out keeps its previous value.
    out = static_cast<TOrderType>(i);
    return true;
  }
  return false;
}

bool TryTextToOrderContractType(std::string_view text, TOrderContractType& out) {
  for (size_t i = 0; i < kContractTypeCount; ++i) {
    // Whole texts are compared, so "시장가" gives ctMarket and "시장가(IOC)" gives ctIOC_Market.
    if (kTexts[kContractTypes + i] != text) continue;
    out = static_cast<TOrderContractType>(i);
    return true;
  }
  return false;
}

}  // namespace OpenApi::Types
