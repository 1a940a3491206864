/*
 * Turns the login and order-answer records into JSON and back, and joins an order answer's texts
 * into one message. The login record is converted by hand because its two passwords need special
 * treatment, while the others use the shared macro.
 */
#include "app/broker/open_api_core_records.h"

#include "app/broker/open_api_json.h"
#include "platform/text.h"

namespace OpenApi::Core {

using OpenApi::Json::RedactedSecret;

std::string TRequestOrderRespParams::FinalMsg() const {
  if (IsSuccess) return platform::Trim(Msg);
  // Trim works on the ends only, so with an empty ErrorMsg, "A" and "B" give "A  B" with two
  // blanks between.
  return platform::Trim(Msg + " " + ErrorMsg + " " + ErrorMsg2);
}

void to_json(TJsonBaseObject& j, const TLoginInfo& v) {
  j = TJsonBaseObject{{"UserId", v.UserId},
                      {"UserPwd", RedactedSecret(v.UserPwd)},
                      {"CertPwd", RedactedSecret(v.CertPwd)},
                      {"ServerType", v.ServerType},
                      {"IsAutoLoginByUI", v.IsAutoLoginByUI},
                      {"CertLoginEnabled", v.CertLoginEnabled},
                      {"ForceRealServer", v.ForceRealServer}};
}

void from_json(const TJsonBaseObject& j, TLoginInfo& v) {
  // A missing key resets its field to the default, while both passwords in v stay as they were.
  const TLoginInfo defaults;
  v.UserId = j.value("UserId", defaults.UserId);
  v.ServerType = j.value("ServerType", defaults.ServerType);
  v.IsAutoLoginByUI = j.value("IsAutoLoginByUI", defaults.IsAutoLoginByUI);
  v.CertLoginEnabled = j.value("CertLoginEnabled", defaults.CertLoginEnabled);
  v.ForceRealServer = j.value("ForceRealServer", defaults.ForceRealServer);
}

OPENAPI_JSON_DEFINE(THTSLoginInfo, UserId, UserName)
OPENAPI_JSON_DEFINE(TLoginResult, IsSuccess, ErrorCode, ErrorMsg)
OPENAPI_JSON_DEFINE(TRequestOrderRespParams, IsSuccess, OrderNo, Msg, ErrorCode, ErrorCodeText,
                    ErrorMsg, ErrorMsg2)

}  // namespace OpenApi::Core
