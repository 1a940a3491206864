#pragma once
// Plain records the client core and the windows exchange with the application server outside the
// market data: the data-server login request and answer, push notices, chart markers, the change
// type of every keyed collection, and the helpers that build MQTT topics and convert sector codes.
// Each record reads and writes its own wire form. Readers clear the record first and read nothing
// from a value that is no array (or object) or is too short; an element of the wrong kind raises
// EJsonConvertError (json_convert.h) to the caller.
//
// TLoginReqWS and TLoginRespWS carry the user's password: their array and JSON forms are the wire
// form only and are never written to a log.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "platform/message_manager.h"

// The wire carries the ordinals of these enumerations.
enum class TItemChangeType { icAdd = 0, icUpdate = 1, icRemove = 2 };
enum class TDeviceType { dtPC = 0, dtAndroid = 1, dtIOS = 2 };
enum class TLoginResultWSType { lrFail = 0, lrSuccess = 1 };
enum class TLoginResultWSFailType {
  lfNone = 0,
  lfInvaild = 1,
  lfAlreadExists = 2,
  lfVersionInvalid = 3
};
enum class TProdType { ptTavu = 0, ptQuomdar = 1, ptKivoHTS = 2 };
enum class TPushMsgType { pmtNone = 0, pmtCp = 1, pmtXp = 2, pmtLiveStream = 3 };
enum class TIndexChartMarketType { imKOSPI = 0, imKOSDAQ = 1 };

struct TDeviceTypeHelper {
  // "PC", "android", "ios"; empty for an ordinal outside the enumeration.
  static std::string ToText(TDeviceType deviceType);
};

// The login request to the data server: [LoginId, LoginPwd, ForceLogin, ClientGuid, ClientVer,
// DeviceType].
struct TLoginReqWS {
  std::string LoginId;
  std::string LoginPwd;
  bool ForceLogin = false;
  std::string ClientGuid;
  std::string ClientVer;
  int DeviceType = 0;  // a TDeviceType ordinal

  static TLoginReqWS Create(std::string loginId, std::string loginPwd, bool forceLogin,
                            std::string clientGuid, std::string clientVer, int deviceType);
  void Clear() { *this = TLoginReqWS(); }
  // Needs 5 elements; DeviceType only from a sixth.
  void FromJA(const TJsonArray& dataJA);
  void ToJA(TJsonArray& dataJA) const;
  TJsonArray ToJA() const;
  std::string ToJson() const;
};

// The data server's answer to the login: [LoginId, LoginPwd, LoginResultType,
// LoginResultFailType, ExtraJson].
struct TLoginRespWS {
  std::string LoginId;
  std::string LoginPwd;
  TLoginResultWSType LoginResultType = TLoginResultWSType::lrFail;
  TLoginResultWSFailType LoginResultFailType = TLoginResultWSFailType::lfNone;
  std::string ExtraJson;  // a JSON object as text, or empty

  void Clear() { *this = TLoginRespWS(); }
  // Needs 4 elements; ExtraJson only from a fifth.
  void FromJA(const TJsonArray& dataJA);
  void ToJA(TJsonArray& dataJA) const;
  TJsonArray ToJA() const;
  std::string ToJson() const;
  bool IsLoginSuccess() const { return LoginResultType == TLoginResultWSType::lrSuccess; }
  // ExtraJson re-written compact when it holds a JSON object; empty otherwise and on any failure.
  std::string ExtraJsonText() const;
};

// A push notice of the server: [Title, DataText, UserId, GroupName, PushTime].
struct TPushData {
  std::string UserId;
  std::string Title;
  std::string DataText;
  std::string GroupName;
  platform::TDateTime PushTime = 0;  // local

  void Clear() { *this = TPushData(); }
  // Title and DataText from 2 elements; UserId, GroupName and PushTime only from 5.
  void FromJA(const TJsonArray& dataJA);
  // Clears; reads the text when it is a JSON array.
  void FromJAText(std::string_view jaText);
  // Clears; reads {"UserId", "Title", "DataText", "GroupName", "PushTime"} when the text is a
  // JSON object. PushTime there is "yyyy-mm-dd hh:nn:ss"; a text that is no date-time gives 0.
  void FromJOText(std::string_view joText);
  // PushTime is written as ISO 8601 in UTC with milliseconds and "Z".
  void ToJA(TJsonArray& dataJA) const;
  TJsonArray ToJA() const;
};

// A notice for the client's own notification windows, as the object
// {"mt", "tt", "ms", "ci", "cn", "ei", "en", "is"}.
struct TPushMsgInfo {
  TPushMsgType MsgType = TPushMsgType::pmtNone;
  std::string Title;
  std::string Msg;
  std::string CpId;
  std::string CpName;
  std::string ExpId;
  std::string ExpName;

  static TPushMsgInfo Create(TPushMsgType msgType, std::string title, std::string msg,
                             std::string cpId, std::string cpName, std::string expId,
                             std::string expName, bool isStartUp);
  void Clear() { *this = TPushMsgInfo(); }
  bool IsStartUp() const { return FIsStartUp; }
  // IsLocalPush always follows as its negation.
  void SetIsStartUp(bool value) {
    FIsStartUp = value;
    FIsLocalPush = !value;
  }
  bool IsLocalPush() const { return FIsLocalPush; }

  // Nothing for a value that is no object; a missing member reads as 0, empty or false.
  void FromJO(const TJsonObject& jo);
  // Reads the text when it is a JSON object.
  void FromJson(std::string_view json);
  void ToJO(TJsonObject& jo) const;
  TJsonObject ToJO() const;
  std::string ToJson(bool compact) const;

 private:
  bool FIsStartUp = false;
  bool FIsLocalPush = true;
};

// A marker on a chart.
struct TChartMarkerData {
  platform::TDateTime DT = 0;
  int64_t Value = 0;
  std::string Text;

  static TChartMarkerData Create(platform::TDateTime dt, int64_t value, std::string text) {
    return TChartMarkerData{dt, value, std::move(text)};
  }
  void Clear() { *this = TChartMarkerData(); }
  bool IsValid() const { return DT > 0 && Value > 0; }
};
using PChartMarkerData = TChartMarkerData*;

// Sent by the publish/subscribe (MQTT) clients through the default message manager.
class TMsgPubSubClientConnected : public platform::TMessageBase {};
class TMsgPubSubClientDisconnected : public platform::TMessageBase {};

// "/" for an empty text, the text itself when it ends in "/", else the text and "/".
std::string IncludeTrailingSlash(std::string_view text);
std::string LiveStreamTopic(std::string_view suffix);  // "ls/" + suffix
std::string TopPicksTopic(std::string_view suffix);    // "TPI/" + suffix
std::string KWFilterTopic(std::string_view id);        // "kwfs/" + id
std::string KWFilterTopicFilter(std::string_view id);  // "kwfs/<id>/#"
// Sector codes: "0001" <-> "01", "1001" <-> "001"; anything else gives an empty text.
std::string ToShortUpCode(std::string_view code);
std::string ToLongUpCode(std::string_view code);
