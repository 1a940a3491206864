/*
 * Converts the login records to and from JSON. The two request types have hand-written converters
 * that mask passwords on the way out and skip them on the way in. The answer types use a macro
 * over their field lists, and their nested LoginReq goes through those same converters.
 */
#include "app/broker/open_api_events_types.h"

#include "app/broker/open_api_json.h"

namespace OpenApi::Events::Types {

using OpenApi::Json::RedactedSecret;

void to_json(TJsonBaseObject& j, const TLoginReqHTS& v) {
  j = TJsonBaseObject{{"UserId", v.UserId},
                      {"UserPwd", RedactedSecret(v.UserPwd)},
                      {"CertPwd", RedactedSecret(v.CertPwd)},
                      {"OpenApiType", v.OpenApiType}};
}

// The password members are not assigned, so v keeps whatever it held there. A missing key resets
// UserId to empty and OpenApiType to oatNone.
void from_json(const TJsonBaseObject& j, TLoginReqHTS& v) {
  v.UserId = j.value("UserId", std::string());
  v.OpenApiType = j.value("OpenApiType", TOpenApiType::oatNone);
}

OPENAPI_JSON_DEFINE(TLoginRespHTS, LoginReq, IsSuccess, ErrorCode, FailText, HTSLoginUserId)

void to_json(TJsonBaseObject& j, const TLoginReqRemote& v) {
  j = TJsonBaseObject{{"FullUserId", v.FullUserId},
                      {"IsForce", v.IsForce},
                      {"UserType", v.UserType},
                      {"OpenApiType", v.OpenApiType},
                      {"UserPwd", RedactedSecret(v.UserPwd)}};
}

void from_json(const TJsonBaseObject& j, TLoginReqRemote& v) {
  // A fresh record supplies the fallbacks, so a missing key resets the field to its initial value
  // instead of keeping the old one.
  const TLoginReqRemote defaults;
  v.FullUserId = j.value("FullUserId", defaults.FullUserId);
  v.IsForce = j.value("IsForce", defaults.IsForce);
  v.UserType = j.value("UserType", defaults.UserType);
  v.OpenApiType = j.value("OpenApiType", defaults.OpenApiType);
}

// A field added to the struct must be listed here too, or it stays out of the JSON.
OPENAPI_JSON_DEFINE(TLoginRespRemote, LoginReq, IsSuccess, IsAlreadyExists, UserType, UserLevel,
                    UserGroupId, UserMaxTradeAmtLimit, UserMaxTradeAmt, UserMaxPerStockAmt,
                    UserDisabled, UserUnpaidAmtEnabled, UserBuyMultipleRatio, TCPServerHost,
                    TCPServerPort, ExtJOText, ExtraLevel, IsCreditOrderEnabled, CreditTradeType,
                    TraderPrioritySellEnabled, TraderPriorityBuyEnabled, BuyModRate,
                    IsDiscretionaryAccountTrader)

}  // namespace OpenApi::Events::Types
