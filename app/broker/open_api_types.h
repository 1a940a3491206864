#pragma once
// The broker layer's enumerations (brokers, servers, markets, order sides and kinds, real-time
// kinds, money types, connection states) and their display texts. Plain values; the texts are one
// constant table, safe on any thread.

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace OpenApi::Types {

enum class TOpenApiType { oatNone = 0, oatQuorel = 1, oatKiwoom = 2, oatKyobo = 3 };
enum class TOpenApiServerType { stNone = 0, stProd = 1, stMock = 2, stDev = 3 };
enum class TReqTRType { trJango = 0, trMiche = 1, trDeposit = 2, trHistory = 3 };
enum class TMarketType { mtNone = 0, mtKospi = 1, mtKosdaq = 2, mtETF = 3, mtKonex = 4 };
enum class TOrderType { otNone = 0, otSell = 1, otBuy = 2, otModify = 3, otCancel = 4 };
enum class TOrderContractType {
  ctLimit = 0,
  ctMarket = 1,
  ctLimit_Cond = 2,
  ctLimit_Market = 3,
  ctLimit_BestOrder = 4,
  ctIOC_Limit = 5,
  ctIOC_Market = 6,
  ctIOC_Limit_Market = 7,
  ctFOK_Limit = 8,
  ctFOK_Market = 9,
  ctFOK_Limit_Market = 10,
  ctBeforeOpened = 11,
  ctAfterClosed1 = 12,
  ctAfterClosed2 = 13,
};
enum class TUserType { utNone = 0, utFollower = 1, utTrader = 2 };
// The broker user's level; the member service has a level of its own (Protocols::TUserLevel).
enum class TUserLevel { ulNone = 0, ulNormal = 1, ulAdmin = 2 };
enum class TExtraLevel { elNone = 0, elSuperAdmin = 1 };
enum class TRealTimeDataType {
  rtNone = 0,
  rtMarketStatus = 1,
  rtJango = 2,
  rtOrder = 3,
  rtNews = 4
};
enum class TRealTimeItemDataType { rtiChekyeol = 0, rtiHoga = 1 };
enum class TRTOrderStatus { rosRequest = 0, rosConfirm = 1, rosChekeyol = 2 };
enum class TMoneyType { mCash = 0, mCredit = 1 };
enum class TCreditTradeType { CashOnly = 0, CreditOnly = 1, ByMoneyType = 2 };
enum class TConnOpenApiStatus { oasDisconnected = 0, oasConnected = 1 };
enum class TConnStaleRequestStatus { srNone = 0, srStale = 1 };

// A set of TReqTRType.
class TReqTRTypes {
 public:
  constexpr TReqTRTypes() = default;
  constexpr TReqTRTypes(std::initializer_list<TReqTRType> members) {
    for (TReqTRType m : members) Include(m);
  }
  static constexpr TReqTRTypes All() {
    return {TReqTRType::trJango, TReqTRType::trMiche, TReqTRType::trDeposit, TReqTRType::trHistory};
  }

  constexpr bool Contains(TReqTRType m) const { return (bits_ & Bit(m)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr void Include(TReqTRType m) { bits_ = static_cast<uint8_t>(bits_ | Bit(m)); }
  constexpr void Exclude(TReqTRType m) { bits_ = static_cast<uint8_t>(bits_ & ~Bit(m)); }
  constexpr bool operator==(const TReqTRTypes&) const = default;

 private:
  static constexpr uint8_t Bit(TReqTRType m) {
    return static_cast<uint8_t>(1u << static_cast<unsigned>(m));
  }
  uint8_t bits_ = 0;
};

// Display texts; a value outside its enumeration gives the empty text.
std::string_view OpenApiTypeText(TOpenApiType value);  // "", "쿠오렐", "키움", "교보"
// "system", "quorel", "kiwoom", "kyobo": the broker part of a full user id.
std::string_view OpenApiTypeKey(TOpenApiType value);
std::string_view OrderTypeText(TOrderType value);  // "", "매도", "매수", "정정", "취소"
std::string_view OrderContractTypeText(TOrderContractType value);
std::string_view OpenApiServerTypeText(TOpenApiServerType value);
std::string_view MoneyTypeText(TMoneyType value);                  // "현금", "신용"
std::string_view ConnOpenApiStatusText(TConnOpenApiStatus value);  // "끊김", "연결"

// The order takes a price typed by the user (the order window enables its price box by it).
bool ContractTypeHasPrice(TOrderContractType value);

// The member whose display text is `text` (exact match); false when no member has it. The empty
// text is otNone's.
bool TryTextToOrderType(std::string_view text, TOrderType& out);
bool TryTextToOrderContractType(std::string_view text, TOrderContractType& out);

}  // namespace OpenApi::Types
