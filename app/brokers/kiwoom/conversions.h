#pragma once
// The values the Kiwoom core gives to and reads from the control (unit OpenApi.Core.Libs.Kiwoom):
// order kinds, contract and credit codes, the control's texts of order states, money and market
// kinds, item codes and account numbers. Plain functions; any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/broker/broker_dates.h"
#include "app/broker/che_items.h"
// Before this file opens OpenApi::Core::Libs, where the core's headers call OpenApi::Libs "Libs";
// it also gives the core's order, contract, money and market-status types.
#include "app/broker/open_api_core.h"
#include "platform/date_time.h"

namespace OpenApi::Core::Libs::Kiwoom {

using OpenApi::Data::CheItems::TCheType;
using OpenApi::Types::TMarketType;
using OpenApi::Types::TRTOrderStatus;

// The loan date the control gives a position or a notice without a loan.
inline constexpr std::string_view kNoLoanDate = "99991231";

// nOrderType of an order: 1 buy, 2 sell, 3/4 cancel of a buy/sell, 5/6 modify, else 0.
int KiwoomOrderKind(TOrderType orderType, TOrderType orgOrderType);
// sHogaGb of a contract type ("00" limit, "03" market, ...).
std::string HogaGbOf(TOrderContractType contractType);
// sCreditGb of a credit order: "99" sell, "03" buy, else empty.
std::string CreditGbOf(TOrderType orderType);
// sLoanDate of a credit order: "99991231" for a sell without a loan date, else empty.
std::string CreditLoanDateOf(TOrderType orderType, platform::TDateTime loanDate);
TOrderType OrderTypeFromText(std::string_view text);
TOrderContractType ContractTypeFromText(std::string_view text);
TRTOrderStatus OrderStatusFromText(std::string_view text);
TOrderType OrderTypeFromSellBuyCode(std::string_view code);
TOrderType ModCancelTypeFromText(std::string_view text);
void OrderTypesFromText(std::string_view orderGubun, std::string_view modCanGubun,
                        TOrderType& orderType, TOrderType& orgOrderType);
// "00" cash, anything else credit (positions and notices).
TMoneyType MoneyTypeFromCreditCode(std::string_view code);
// Open orders: an order kind containing "신용" is credit.
TMoneyType MicheMoneyType(std::string_view orderGubun);
// Today's orders: a credit text containing "보통매매" is cash.
TMoneyType TodayOrderMoneyType(std::string_view creditGubun);
TMarketType MarketTypeFromCodeList(std::string_view market);
using OpenApi::Types::LoanDateFromText;
using OpenApi::Types::TimeFromText;
std::string KiwoomItemCode(const std::string& itemCode);
std::string SimpleItemCode(const std::string& itemCode);
// 1234567890 gives 1234-5678-90; a number shorter than 10 characters stays as it is.
std::string AcctNoForDisp(const std::string& acctNo);
// The market-operation code of FID 215 (any case).
TMarketStatusEx MarketStatusFromCode(std::string_view code);
TCheType CheTypeFromSignedVolume(int64_t signedVolume);

// "20;10;11;..." given with every real-time registration.
inline constexpr const char* kRealRegFidList =
    "20;10;11;12;27;28;15;13;14;16;17;18;25;26;29;30;31;32;228;311;290;691;567;568";

}  // namespace OpenApi::Core::Libs::Kiwoom
