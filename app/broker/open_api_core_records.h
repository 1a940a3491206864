#pragma once
// The broker core's login and order-answer records, its options and the callback types of its
// requests (the core itself is TOpenApiCore). Plain values. Passwords of a login are written
// redacted into JSON and never read back from it.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "app/broker/open_api_core_types.h"
#include "app/broker/open_api_libs_types.h"
#include "app/broker/open_api_types.h"
#include "app/foundation/json_types.h"

namespace OpenApi::Core {

using OpenApi::Types::TOpenApiServerType;

struct TLoginInfo {
  std::string UserId;
  std::string UserPwd;
  std::string CertPwd;  // certificate password
  TOpenApiServerType ServerType = TOpenApiServerType::stNone;
  bool IsAutoLoginByUI = false;
  bool CertLoginEnabled = false;
  bool ForceRealServer = false;

  static TLoginInfo Create(std::string userId, std::string userPwd, std::string certPwd,
                           TOpenApiServerType serverType, bool isAutoLoginByUI,
                           bool certLoginEnabled, bool forceRealServer) {
    return {std::move(userId), std::move(userPwd), std::move(certPwd), serverType,
            isAutoLoginByUI,   certLoginEnabled,   forceRealServer};
  }
};

// The broker-side user as the back end reports it after login.
struct THTSLoginInfo {
  std::string UserId;
  std::string UserName;
};

// The broker login's result; the member service has a result of its own.
struct TLoginResult {
  bool IsSuccess = false;
  int ErrorCode = 0;
  std::string ErrorMsg;
};

// The answer to every order, modify and cancel request.
struct TRequestOrderRespParams {
  bool IsSuccess = false;
  int OrderNo = 0;
  std::string Msg;
  int ErrorCode = 0;
  std::string ErrorCodeText;
  std::string ErrorMsg;
  std::string ErrorMsg2;

  // Msg trimmed on success; else Msg, ErrorMsg and ErrorMsg2 with a blank between, trimmed.
  std::string FinalMsg() const;
};

struct TOpenApiOptions {
  bool IncludeFee = true;
  bool BlockDealHogaEnabled = false;
};

class TOpenApiCore;

using TOpenApiSimpleEvent = std::function<void(TOpenApiCore* sender)>;
using TOpenApiRequestOrderEvent =
    std::function<void(TOpenApiCore* sender, const TRequestOrderRespParams& resp)>;
using TOpenApiCoreLoginResultEvent = std::function<void(
    TOpenApiCore* sender, const TLoginResult& result, const THTSLoginInfo& htsLoginInfo)>;
using TOpenApiVerifyAcctPWdEvent =
    std::function<void(TOpenApiCore* sender, const Types::TAcctPwdOutParams& outParams)>;
using TOpenApiSimpleJOEvent = std::function<void(TOpenApiCore* sender, TJsonObject* jo)>;
using TOpenApiChartDataEvent =
    std::function<void(TOpenApiCore* sender, const Libs::Types::TChartList& chartList)>;
// No back end answers the buying-power request; the arguments are the stock and its amounts.
using TOpenApiItemBuyAvailAmtEvent =
    std::function<void(TOpenApiCore* sender, const std::string& itemCode, int64_t cashAvailAmt,
                       int64_t creditAvailAmt)>;
using TOpenApiRealtimeItemDataIterator = std::function<void(
    const std::string& itemCode, OpenApi::Types::TRealTimeItemDataType dataType)>;

void to_json(TJsonBaseObject& j, const TLoginInfo& v);
void from_json(const TJsonBaseObject& j, TLoginInfo& v);
void to_json(TJsonBaseObject& j, const THTSLoginInfo& v);
void from_json(const TJsonBaseObject& j, THTSLoginInfo& v);
void to_json(TJsonBaseObject& j, const TLoginResult& v);
void from_json(const TJsonBaseObject& j, TLoginResult& v);
void to_json(TJsonBaseObject& j, const TRequestOrderRespParams& v);
void from_json(const TJsonBaseObject& j, TRequestOrderRespParams& v);

}  // namespace OpenApi::Core
