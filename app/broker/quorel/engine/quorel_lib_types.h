#pragma once
// Enumerations and order tables of the Quorel back end, shared by the session, the request queue
// and the request classes. Plain values; no state.

#include <array>
#include <string_view>

namespace OpenApi::Libs::Quorel::Lib::Types {

enum class TMarketStatus { msNone, msOpened, msSHogaTime, msClosed };  // msSHogaTime: closing auction
enum class TSendErrType { setUnknown, setLimit };  // setLimit: the library's request-count limit
enum class TOrderType { otBid, otAsk };
enum class TOrderReqType { ortMesu, ortMedo, ortModify };
enum class TStockMarketType { smKospi, smKosdaq };

// DSO ids of the orders by TOrderReqType.
inline constexpr std::array<std::string_view, 3> kCashOrderDSOIds = {"100001", "100002", "100003"};
inline constexpr std::array<std::string_view, 3> kCreditOrderDSOIds = {"101001", "101002",
                                                                        "100003"};

}  // namespace OpenApi::Libs::Quorel::Lib::Types
