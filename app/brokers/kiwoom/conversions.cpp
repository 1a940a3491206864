/*
 * Translates between the control's codes and texts and the program's enumerations, in both
 * directions. The functions hold no state and report an unrecognised value through a default
 * instead of an error, so a caller has to expect none, 0 or a fallback type as an answer.
 * OrderTypesFromText yields the pair of order and original types that KiwoomOrderKind takes for a
 * cancel or modify.
 */
#include "app/brokers/kiwoom/conversions.h"

#include <iterator>
#include <utility>

#include "app/brokers/kiwoom/kh_lib.h"
#include "platform/text.h"

namespace OpenApi::Core::Libs::Kiwoom {

namespace {

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

// A cancel or modify needs the side of the original order: otCancel with otSell gives 4, while an
// original that is neither buy nor sell gives 0.
int KiwoomOrderKind(TOrderType orderType, TOrderType orgOrderType) {
  switch (orderType) {
    case TOrderType::otBuy: return 1;
    case TOrderType::otSell: return 2;
    case TOrderType::otCancel:
      if (orgOrderType == TOrderType::otBuy) return 3;
      return orgOrderType == TOrderType::otSell ? 4 : 0;
    case TOrderType::otModify:
      if (orgOrderType == TOrderType::otBuy) return 5;
      return orgOrderType == TOrderType::otSell ? 6 : 0;
    case TOrderType::otNone: return 0;
  }
  return 0;
}

std::string HogaGbOf(TOrderContractType contractType) {
  // Indexed by the numeric value of TOrderContractType, so the entries must stay in the order of
  // the enumerators' values. Index 1 gives "03"; a value past the 14 entries, or a negative one
  // made huge by the cast, falls back to "00".
  static const char* const kCodes[] = {"00", "03", "05", "06", "07", "10", "13",
                                       "16", "20", "23", "26", "61", "81", "62"};
  const auto index = static_cast<size_t>(contractType);
  return index < std::size(kCodes) ? kCodes[index] : "00";
}

std::string CreditGbOf(TOrderType orderType) {
  if (orderType == TOrderType::otSell) return "99";
  if (orderType == TOrderType::otBuy) return "03";
  return {};
}

std::string CreditLoanDateOf(TOrderType orderType, platform::TDateTime loanDate) {
  return orderType == TOrderType::otSell && loanDate == 0 ? std::string(kNoLoanDate)
                                                          : std::string();
}

TOrderType OrderTypeFromText(std::string_view text) {
  // The side is tested before modify and cancel, so a text holding both, such as "매수취소", gives
  // otBuy.
  if (Contains(text, "매수")) return TOrderType::otBuy;
  if (Contains(text, "매도")) return TOrderType::otSell;
  if (Contains(text, "정정")) return TOrderType::otModify;
  if (Contains(text, "취소")) return TOrderType::otCancel;
  return TOrderType::otNone;
}

TOrderContractType ContractTypeFromText(std::string_view text) {
  using enum TOrderContractType;
  static const std::pair<const char*, TOrderContractType> kTexts[] = {
      {"보통", ctLimit},
      {"시장가", ctMarket},
      {"조건부지정가", ctLimit_Cond},
      {"최유리지정가", ctLimit_Market},
      {"최우선지정가", ctLimit_Market},
      {"보통(IOC)", ctIOC_Limit},
      {"시장가(IOC)", ctIOC_Market},
      {"최유리(IOC)", ctIOC_Limit_Market},
      {"보통(FOK)", ctFOK_Limit},
      {"시장가(FOK)", ctFOK_Market},
      {"최유리(FOK)", ctFOK_Limit_Market},
      {"장후시간외", ctAfterClosed1},
      {"장전시간외", ctBeforeOpened},
      {"시간외단일가", ctAfterClosed2}};
  for (const auto& [name, type] : kTexts) {
    // The whole text has to match, ignoring case, so "보통(IOC)" is not taken for "보통"; a text
    // outside the table ends as ctLimit.
    if (platform::SameText(text, name)) return type;
  }
  return ctLimit;
}

TRTOrderStatus OrderStatusFromText(std::string_view text) {
  if (platform::SameText(text, "확인")) return TRTOrderStatus::rosConfirm;
  if (platform::SameText(text, "체결")) return TRTOrderStatus::rosChekeyol;
  return TRTOrderStatus::rosRequest;
}

// The numbering is the reverse of KiwoomOrderKind, where 1 is buy and 2 is sell.
TOrderType OrderTypeFromSellBuyCode(std::string_view code) {
  if (code == "1") return TOrderType::otSell;
  if (code == "2") return TOrderType::otBuy;
  return TOrderType::otNone;
}

TOrderType ModCancelTypeFromText(std::string_view text) {
  if (Contains(text, "취소")) return TOrderType::otCancel;
  if (Contains(text, "정정")) return TOrderType::otModify;
  return TOrderType::otNone;
}

void OrderTypesFromText(std::string_view orderGubun, std::string_view modCanGubun,
                        TOrderType& orderType, TOrderType& orgOrderType) {
  // A new order has no original, so its side comes out as orderType. Otherwise the side moves to
  // orgOrderType: "매도" with "정정" gives otModify and otSell, which KiwoomOrderKind turns into 6.
  if (modCanGubun.empty() || Contains(modCanGubun, "일반")) {
    orderType = OrderTypeFromText(orderGubun);
    orgOrderType = TOrderType::otNone;
    return;
  }
  orderType = Contains(modCanGubun, "취소")   ? TOrderType::otCancel
              : Contains(modCanGubun, "정정") ? TOrderType::otModify
                                              : TOrderType::otNone;
  orgOrderType = OrderTypeFromText(orderGubun);
}

TMoneyType MoneyTypeFromCreditCode(std::string_view code) {
  return code == "00" ? TMoneyType::mCash : TMoneyType::mCredit;
}

TMoneyType MicheMoneyType(std::string_view orderGubun) {
  return Contains(orderGubun, "신용") ? TMoneyType::mCredit : TMoneyType::mCash;
}

// The default is opposite to MicheMoneyType: an empty or unknown text is credit here and cash
// there.
TMoneyType TodayOrderMoneyType(std::string_view creditGubun) {
  return Contains(creditGubun, "보통매매") ? TMoneyType::mCash : TMoneyType::mCredit;
}

TMarketType MarketTypeFromCodeList(std::string_view market) {
  if (market == "0") return TMarketType::mtKospi;
  if (market == "10") return TMarketType::mtKosdaq;
  return TMarketType::mtNone;
}

std::string KiwoomItemCode(const std::string& itemCode) { return "A" + itemCode; }

std::string SimpleItemCode(const std::string& itemCode) {
  return ::OpenApi::Libs::KH::Lib::TKHOpenApiLib::GetSimpleItemCode(itemCode);
}

std::string AcctNoForDisp(const std::string& acctNo) {
  // The check keeps the substr offsets 4 and 8 in range; characters after the tenth are not shown.
  if (acctNo.size() < 10) return acctNo;
  return acctNo.substr(0, 4) + "-" + acctNo.substr(4, 4) + "-" + acctNo.substr(8, 2);
}

TMarketStatusEx MarketStatusFromCode(std::string_view source) {
  const std::string code = platform::LowerCase(source);
  if (code == "0") return TMarketStatusEx::msBeforeOpen;
  if (code == "3") return TMarketStatusEx::msOpen;
  if (code == "2") return TMarketStatusEx::msDongsiHoga;
  if (code == "4" || code == "8") return TMarketStatusEx::msClose;
  if (code == "a") return TMarketStatusEx::msClose1;
  if (code == "c") return TMarketStatusEx::msClose2;
  if (code == "d") return TMarketStatusEx::msCloseDay;
  return TMarketStatusEx::msNone;
}

TCheType CheTypeFromSignedVolume(int64_t signedVolume) {
  if (signedVolume > 0) return TCheType::ctBuy;
  if (signedVolume < 0) return TCheType::ctSell;
  return TCheType::ctNone;
}

}  // namespace OpenApi::Core::Libs::Kiwoom
