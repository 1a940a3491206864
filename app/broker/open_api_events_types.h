/*
 * Holds the data that the posting helpers of the event bus fill in and the handlers read. Every
 * scalar member has a default, so a partly filled record still has known values. The login answers
 * of the broker and the remote server embed the request they belong to. The Create functions take
 * strings by value and move them into the record, while JSON objects are carried as borrowed
 * pointers.
 */
#pragma once
// Payload records of the broker event bus: login requests and answers of the broker and the
// remote (member-server) login, the real-time registration request, websocket commands, settings
// and value changes. Plain values. Records with passwords write them redacted into JSON (for
// logs) and never read them back from JSON.

#include <cstdint>
#include <string>
#include <utility>

#include "app/broker/open_api_types.h"
#include "app/foundation/json_types.h"

namespace OpenApi::Events::Types {

using OpenApi::Types::TCreditTradeType;
using OpenApi::Types::TExtraLevel;
using OpenApi::Types::TOpenApiType;
using OpenApi::Types::TUserLevel;
using OpenApi::Types::TUserType;

// Masking takes place in to_json; code that reads the members gets the real passwords.
struct TLoginReqHTS {
  std::string UserId;
  std::string UserPwd;
  std::string CertPwd;
  TOpenApiType OpenApiType = TOpenApiType::oatNone;
};

// A fresh answer counts as failed although its ErrorCode is 0, so test IsSuccess and not the code.
struct TLoginRespHTS {
  TLoginReqHTS LoginReq;
  bool IsSuccess = false;
  int ErrorCode = 0;
  std::string FailText;
  std::string HTSLoginUserId;
};

struct TLoginReqRemote {
  std::string FullUserId;
  bool IsForce = false;
  TUserType UserType = TUserType::utNone;
  TOpenApiType OpenApiType = TOpenApiType::oatNone;
  std::string UserPwd;
};

struct TLoginRespRemote {
  TLoginReqRemote LoginReq;
  bool IsSuccess = false;
  bool IsAlreadyExists = false;
  // Separate from LoginReq.UserType, which is the type sent with the request; the two may differ.
  TUserType UserType = TUserType::utNone;
  TUserLevel UserLevel = TUserLevel::ulNone;
  int UserGroupId = 0;
  int64_t UserMaxTradeAmtLimit = 0;
  int64_t UserMaxTradeAmt = 0;
  int64_t UserMaxPerStockAmt = 0;
  bool UserDisabled = false;
  bool UserUnpaidAmtEnabled = false;
  double UserBuyMultipleRatio = 0;
  std::string TCPServerHost;
  // Sixteen bits cover the whole TCP port range, 0 to 65535.
  uint16_t TCPServerPort = 0;
  std::string ExtJOText;
  TExtraLevel ExtraLevel = TExtraLevel::elNone;
  bool IsCreditOrderEnabled = false;
  // Agrees with the default above it: credit orders off, cash only, until an answer says
  // otherwise.
  TCreditTradeType CreditTradeType = TCreditTradeType::CashOnly;
  bool TraderPrioritySellEnabled = false;
  bool TraderPriorityBuyEnabled = false;
  int BuyModRate = 0;
  bool IsDiscretionaryAccountTrader = false;
};

// Unlike the other two answers, it carries no request and has no JSON converters declared here.
struct TLoginRespFinal {
  bool IsSuccess = false;
  bool IsAlreadyExists = false;
  std::string FailText;
};

struct TCoreApiRegRealtimeItemCode {
  std::string ItemCode;
  bool IsRegister = false;

  static TCoreApiRegRealtimeItemCode Create(std::string itemCode, bool isRegister) {
    return {std::move(itemCode), isRegister};
  }
};

// Copying the record copies the DataJO pointer and not the object, so a copy kept after delivery
// must not rely on it.
struct TWSCSendCmd {
  int MainCmd = 0;
  int SubCmd = 0;
  int64_t CmdWParam = 0;
  int64_t CmdLParam = 0;
  std::string CmdParamText;
  std::string CmdParamText2;
  bool Encrypt = false;
  bool Compress = false;
  TJsonObject* DataJO = nullptr;  // the poster's

  static TWSCSendCmd Create(int mainCmd, int subCmd, int64_t cmdWParam, int64_t cmdLParam,
                            std::string cmdParamText, std::string cmdParamText2, bool encrypt,
                            bool compress, TJsonObject* dataJO) {
    // Filled by position: the two int64_t values and the two texts could be exchanged without a
    // compile error, so keep the member order.
    return {
        mainCmd, subCmd,   cmdWParam, cmdLParam, std::move(cmdParamText), std::move(cmdParamText2),
        encrypt, compress, dataJO};
  }
};

// Names its target by ChannelId where TWSCSendCmd has MainCmd, and has a single text, which keeps
// the name CmdParamText2. The rules for DataJO are the same.
struct TWSCPublishChannelCmd {
  std::string ChannelId;
  int SubCmd = 0;
  int64_t CmdWParam = 0;
  int64_t CmdLParam = 0;
  std::string CmdParamText2;
  bool Encrypt = false;
  bool Compress = false;
  TJsonObject* DataJO = nullptr;  // the poster's

  static TWSCPublishChannelCmd Create(std::string channelId, int subCmd, int64_t cmdWParam,
                                      int64_t cmdLParam, std::string cmdParamText2, bool encrypt,
                                      bool compress, TJsonObject* dataJO) {
    return {std::move(channelId),     subCmd,  cmdWParam, cmdLParam,
            std::move(cmdParamText2), encrypt, compress,  dataJO};
  }
};

// Reading the field of the wrong type gives an empty or zero value and no error.
struct TMySettingsEvent {
  int Key = 0;
  std::string ValueS;
  int64_t ValueI = 0;
  double ValueF = 0;
  bool ValueB = false;
};

// SubCmd decides where the value is. The named posts with sub-commands 10 to 20 put it in WParam;
// sub-command 22 puts it in ParamText1 and leaves WParam at 0.
struct TValueChangedEvent {
  std::string TargetUserId;
  int SubCmd = 0;
  int64_t WParam = 0;
  int64_t LParam = 0;
  std::string ParamText1;
  std::string ParamText2;
};

// JSON for logs: UserPwd and CertPwd are written as "***" when set (empty stays empty) and are
// not read back.
void to_json(TJsonBaseObject& j, const TLoginReqHTS& v);
void from_json(const TJsonBaseObject& j, TLoginReqHTS& v);
void to_json(TJsonBaseObject& j, const TLoginRespHTS& v);
void from_json(const TJsonBaseObject& j, TLoginRespHTS& v);
void to_json(TJsonBaseObject& j, const TLoginReqRemote& v);
void from_json(const TJsonBaseObject& j, TLoginReqRemote& v);
void to_json(TJsonBaseObject& j, const TLoginRespRemote& v);
void from_json(const TJsonBaseObject& j, TLoginRespRemote& v);

}  // namespace OpenApi::Events::Types
