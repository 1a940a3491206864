/*
 * Turns the broker enumerations into JSON strings and back, and gives .cpp files a macro that
 * generates a record's conversion pair. The JSON library finds to_json/from_json by
 * argument-dependent lookup, so the enumeration tables sit in OpenApi::Types beside their enums,
 * and OPENAPI_JSON_DEFINE has to be expanded in the record's own namespace. Its functions are not
 * inline, so one source file expands it per record. Reading starts from a default-constructed
 * record: an absent key takes that record's value, while a present key of the wrong JSON type
 * makes the library throw. Enum fields inside such records go through the tables here.
 */
#pragma once
// JSON of the broker layer's records, for the sources that define their to_json/from_json: the
// enumerations as identifier texts, a definer for records written member by member, and the
// redaction of secrets. Heavy (the whole JSON library): include it in .cpp files only.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/broker/open_api_types.h"
#include "app/foundation/json_types.h"

// Defines (not inline) the to_json/from_json declared in a header: members named as declared, a
// missing member read as the record's default.
#define OPENAPI_JSON_DEFINE(Type, ...)                                                      \
  void to_json(::nlohmann::ordered_json& nlohmann_json_j, const Type& nlohmann_json_t) {    \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))                \
  }                                                                                         \
  void from_json(const ::nlohmann::ordered_json& nlohmann_json_j, Type& nlohmann_json_t) {  \
    const Type nlohmann_json_default_obj{};                                                 \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_FROM_WITH_DEFAULT, __VA_ARGS__)) \
  }

namespace OpenApi::Types {

// In these tables the first pair doubles as the fallback in both directions: the library uses it
// for a text or a value it cannot find, without throwing. Reading "oatOther" therefore yields
// oatNone, but an unknown contract text yields ctLimit, an unknown money text mCash and an unknown
// credit text CashOnly, which are ordinary values and not "none" markers. Keep the first pair
// first when adding members, and add a pair for each new enumerator, otherwise it is written as
// the first one's text. The texts are the stored form, so renaming one makes earlier JSON read
// back as the fallback.
NLOHMANN_JSON_SERIALIZE_ENUM(TOpenApiType, {{TOpenApiType::oatNone, "oatNone"},
                                            {TOpenApiType::oatQuorel, "oatQuorel"},
                                            {TOpenApiType::oatKiwoom, "oatKiwoom"},
                                            {TOpenApiType::oatKyobo, "oatKyobo"}})
NLOHMANN_JSON_SERIALIZE_ENUM(TOpenApiServerType, {{TOpenApiServerType::stNone, "stNone"},
                                                  {TOpenApiServerType::stProd, "stProd"},
                                                  {TOpenApiServerType::stMock, "stMock"},
                                                  {TOpenApiServerType::stDev, "stDev"}})
NLOHMANN_JSON_SERIALIZE_ENUM(TMarketType, {{TMarketType::mtNone, "mtNone"},
                                           {TMarketType::mtKospi, "mtKospi"},
                                           {TMarketType::mtKosdaq, "mtKosdaq"},
                                           {TMarketType::mtETF, "mtETF"},
                                           {TMarketType::mtKonex, "mtKonex"}})
NLOHMANN_JSON_SERIALIZE_ENUM(TOrderType, {{TOrderType::otNone, "otNone"},
                                          {TOrderType::otSell, "otSell"},
                                          {TOrderType::otBuy, "otBuy"},
                                          {TOrderType::otModify, "otModify"},
                                          {TOrderType::otCancel, "otCancel"}})
NLOHMANN_JSON_SERIALIZE_ENUM(TOrderContractType,
                             {{TOrderContractType::ctLimit, "ctLimit"},
                              {TOrderContractType::ctMarket, "ctMarket"},
                              {TOrderContractType::ctLimit_Cond, "ctLimit_Cond"},
                              {TOrderContractType::ctLimit_Market, "ctLimit_Market"},
                              {TOrderContractType::ctLimit_BestOrder, "ctLimit_BestOrder"},
                              {TOrderContractType::ctIOC_Limit, "ctIOC_Limit"},
                              {TOrderContractType::ctIOC_Market, "ctIOC_Market"},
                              {TOrderContractType::ctIOC_Limit_Market, "ctIOC_Limit_Market"},
                              {TOrderContractType::ctFOK_Limit, "ctFOK_Limit"},
                              {TOrderContractType::ctFOK_Market, "ctFOK_Market"},
                              {TOrderContractType::ctFOK_Limit_Market, "ctFOK_Limit_Market"},
                              {TOrderContractType::ctBeforeOpened, "ctBeforeOpened"},
                              {TOrderContractType::ctAfterClosed1, "ctAfterClosed1"},
                              {TOrderContractType::ctAfterClosed2, "ctAfterClosed2"}})
NLOHMANN_JSON_SERIALIZE_ENUM(TUserType, {{TUserType::utNone, "utNone"},
                                         {TUserType::utFollower, "utFollower"},
                                         {TUserType::utTrader, "utTrader"}})
NLOHMANN_JSON_SERIALIZE_ENUM(TUserLevel, {{TUserLevel::ulNone, "ulNone"},
                                          {TUserLevel::ulNormal, "ulNormal"},
                                          {TUserLevel::ulAdmin, "ulAdmin"}})
NLOHMANN_JSON_SERIALIZE_ENUM(TExtraLevel, {{TExtraLevel::elNone, "elNone"},
                                           {TExtraLevel::elSuperAdmin, "elSuperAdmin"}})
NLOHMANN_JSON_SERIALIZE_ENUM(TRTOrderStatus, {{TRTOrderStatus::rosRequest, "rosRequest"},
                                              {TRTOrderStatus::rosConfirm, "rosConfirm"},
                                              {TRTOrderStatus::rosChekeyol, "rosChekeyol"}})
NLOHMANN_JSON_SERIALIZE_ENUM(TMoneyType,
                             {{TMoneyType::mCash, "mCash"}, {TMoneyType::mCredit, "mCredit"}})
NLOHMANN_JSON_SERIALIZE_ENUM(TCreditTradeType, {{TCreditTradeType::CashOnly, "CashOnly"},
                                                {TCreditTradeType::CreditOnly, "CreditOnly"},
                                                {TCreditTradeType::ByMoneyType, "ByMoneyType"}})

}  // namespace OpenApi::Types

namespace OpenApi::Json {

// A password as a log may show it: whether one was given, never what it is.
inline std::string RedactedSecret(std::string_view secret) {
  // The mark has a fixed length, so a 4-character and a 20-character password both come out as
  // three asterisks and the log does not reveal the length either. An empty input stays empty,
  // which is how a reader tells that no password was given. The result cannot be turned back into
  // the password, so use it for display and not for JSON that is loaded again.
  return secret.empty() ? std::string() : std::string("***");
}

}  // namespace OpenApi::Json
